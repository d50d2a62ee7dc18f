/*
 * Sets up the GL side of the rendering tests: one hidden window per process whose context stays
 * current for every test, an offscreen framebuffer to draw into and read back, and the resets that
 * put the shared context and the "Default" camera back. GLTest::SetUp gets the window (or skips),
 * drops stale GL errors, then resets both; TearDown checks that the test left no GL error and
 * resets again, so no test inherits state from the one before. RenderTarget's readbacks put back
 * whichever read framebuffer was bound, so they can be called in the middle of drawing.
 */
#include "GLTestContext.h"

#include <GLFW/glfw3.h>

#include "Display/rvBufferDisplay.h"
#include "rvMainWindow.h"
#include "rvSceneDisplay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <stb/stb_image_write.h>

namespace rvTest
{
GLFWwindow* SharedWindow()
{
    static GLFWwindow* window = nullptr;
    // Makes a failed glfwInit or window creation final: later calls return null at once without
    // retrying, so every GL test of the process skips.
    static bool tried = false;
    if (tried)
        return window;
    tried = true;
    // Installed before glfwInit so that errors raised by the initialisation itself are reported
    // too.
    glfwSetErrorCallback(OnGlfwError);
    if (!glfwInit())
        return nullptr;
    // The program's own hints, and hidden.
    rvMain::ApplyWindowHints();
    // Given after the program's hints so that this one is the hint that holds.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window = glfwCreateWindow(64, 64, "morvane-test", nullptr, nullptr);
    if (!window)
        return nullptr;
    glfwMakeContextCurrent(window);
    return window;
}

// Leaves its framebuffer bound and the viewport at its size, so drawing right after construction
// goes into it.
RenderTarget::RenderTarget(int width, int height) : _w(width), _h(height)
{
    glGenTextures(1, &_color);
    glBindTexture(GL_TEXTURE_2D, _color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, _w, _h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenRenderbuffers(1, &_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, _depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, _w, _h);
    glGenFramebuffers(1, &_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depth);
    // A non-fatal check: an incomplete framebuffer fails the test but the object is still built
    // and destroyed as usual.
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    glViewport(0, 0, _w, _h);
}

RenderTarget::~RenderTarget()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &_fbo);
    glDeleteRenderbuffers(1, &_depth);
    glDeleteTextures(1, &_color);
}

void RenderTarget::Bind() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glViewport(0, 0, _w, _h);
}

// Rows come bottom first, as GL returns them.
std::vector<RGBA> RenderTarget::Read() const
{
    std::vector<RGBA> pixels(size_t(_w) * _h);
    GLint prev = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prev);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _fbo);
    // Alignment 1 packs rows with no padding, matching the vector's layout; it is left at 1 until
    // ResetGLState puts back 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _w, _h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Restores the read binding found on entry, so a caller's own framebuffer stays bound for
    // reading.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, prev);
    return pixels;
}

RGBA RenderTarget::Pixel(int x, int y) const
{
    RGBA p{};
    GLint prev = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prev);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, prev);
    return p;
}

// PNG rows run top first while GL's run bottom first, so rows are reversed: with a height of 4, GL
// row 0 becomes PNG row 3.
bool RenderTarget::SavePNG(const std::string& path) const
{
    std::vector<RGBA> px = Read();
    std::vector<RGBA> flipped(px.size());
    for (int y = 0; y < _h; ++y)
        for (int x = 0; x < _w; ++x)
            flipped[size_t(_h - 1 - y) * _w + x] = px[size_t(y) * _w + x];
    return stbi_write_png(path.c_str(), _w, _h, 4, flipped.data(), _w * 4) != 0;
}

void ResetGLState()
{
    // A program deleted while it was in use stays current until another is used: unbinding it
    // lets it go (a later glUseProgram of its name would fail).
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    // Capped at 32 units and walked downwards so that unit 0 is the active one at the end, as in a
    // new context.
    for (GLint unit = std::min(units, 32) - 1; unit >= 0; --unit)
    {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_3D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        glBindSampler(GLuint(unit), 0);
    }
    for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_CULL_FACE, GL_POLYGON_OFFSET_FILL,
                       GL_PROGRAM_POINT_SIZE, GL_LINE_SMOOTH, GL_FRAMEBUFFER_SRGB})
        glDisable(cap);
    // Dithering is on in a new context, so it is enabled here rather than disabled with the
    // others.
    glEnable(GL_DITHER);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBlendColor(0.f, 0.f, 0.f, 0.f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDepthRange(0.0, 1.0);
    glStencilMask(~0u);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLineWidth(1.f);
    glPointSize(1.f);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClearDepth(1.0);
    glClearStencil(0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    // Viewport and scissor take the window's framebuffer size, not any RenderTarget's.
    int w = 0, h = 0;
    glfwGetFramebufferSize(glfwGetCurrentContext(), &w, &h);
    glViewport(0, 0, w, h);
    glScissor(0, 0, w, h);
}

// A default-constructed rvBufferDisplay is the reference; only the fields listed are copied, so
// the rest of "Default" (its framebuffer and size, for instance) stays as it is.
void ResetDefaultCamera()
{
    const rvBufferDisplay fresh;
    rvBufferDisplay& d = rvSceneDisplay::_DefaultBuffer;
    d._fDist = fresh._fDist, d._fYaw = fresh._fYaw, d._fPitch = fresh._fPitch;
    d._fPanX = fresh._fPanX, d._fPanY = fresh._fPanY;
    d._fFov = fresh._fFov, d._fNextFov = fresh._fNextFov, d._fNear = fresh._fNear, d._fFar = fresh._fFar;
    d._vPosition = fresh._vPosition, d._vRotation = fresh._vRotation, d._vScale = fresh._vScale;
    d._vBackColor = fresh._vBackColor, d._bFreeCam = fresh._bFreeCam;
    d._nShot = fresh._nShot;
}

void GLTest::SetUp()
{
    _window = SharedWindow();
    if (!_window)
        GTEST_SKIP() << "no display: run under xvfb-run";
    // glGetError reports one flag per call, so it is called until clear: errors raised before this
    // test are not blamed on it in TearDown.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    ResetGLState();
    ResetDefaultCamera();
}

void GLTest::TearDown()
{
    // A skipped test has no context to check or reset.
    if (!_window)
        return;
    // Read before the reset, so that only errors the test left are counted, not any the reset
    // raises.
    GLenum err = glGetError();
    EXPECT_EQ(err, (GLenum)GL_NO_ERROR) << "GL error left by the test";
    ResetGLState();
    ResetDefaultCamera();
}
} // namespace rvTest
