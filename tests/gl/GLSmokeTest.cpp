#include "GLTestContext.h"

#include "Display/rvBufferDisplay.h"
#include "rvSceneDisplay.h"

using rvTest::GLTest;

TEST_F(GLTest, ContextIsCompatibilityProfileWithModernGL)
{
    GLint major = 0, minor = 0, mask = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    EXPECT_GE(major * 10 + minor, 43) << "geometry shaders, FBOs and GLSL 430 are needed";
    EXPECT_FALSE(mask & GL_CONTEXT_CORE_PROFILE_BIT);
}

TEST_F(GLTest, ClearAndReadBackAPixel)
{
    rvTest::RenderTarget rt(16, 8);
    rt.Bind();
    glClearColor(1.f, 0.5f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(4, 2, 1, 1);
    glClearColor(0.f, 0.f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    rvTest::RGBA bg = rt.Pixel(0, 0), dot = rt.Pixel(4, 2);
    EXPECT_EQ(bg.r, 255);
    EXPECT_NEAR(bg.g, 128, 1);
    EXPECT_EQ(bg.b, 0);
    EXPECT_EQ(dot.b, 255);
    EXPECT_EQ(dot.r, 0);
}

// What one test leaves on the shared context reaches none after it: a program deleted while it was
// in use (the scene display's shutdown deletes the vector display's programs so) would stay
// current, and the next glUseProgram of its name fail; blending and masks would change every
// picture drawn next; a field of view asked for from the next frame would reach the next test.
TEST_F(GLTest, ResetLeavesNoProgramStateOrCameraToTheNextTest)
{
    const GLuint program = glCreateProgram();
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    const char* source = "#version 330\nvoid main() { gl_Position = vec4(0.0); }\n";
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    glLinkProgram(program);
    glUseProgram(program);
    glDeleteShader(shader);
    glDeleteProgram(program);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_STENCIL_TEST);
    rvBufferDisplay& d = rvSceneDisplay::_DefaultBuffer;
    d.SetFovFromNextFrame(2.2f);
    d._vPosition = glm::vec3(1.f, 2.f, 3.f);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    ASSERT_EQ(GLuint(current), program); // deleted, still current

    rvTest::ResetGLState();
    rvTest::ResetDefaultCamera();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ZERO);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
    const rvBufferDisplay fresh;
    EXPECT_EQ(d._fNextFov, fresh._fNextFov);
    EXPECT_EQ(d._fFov, fresh._fFov);
    EXPECT_EQ(d._vPosition, fresh._vPosition);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
