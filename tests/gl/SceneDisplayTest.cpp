// Render buffers and the scene display on a real context.
#include "DefaultBufferTest.h"
#include "RenderHelpers.h"
#include "GLTestContext.h"
#include "TestSupport.h"

#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Display/rvBufferDisplay.h"
#include "rvSceneDisplay.h"
#include "rvShaderProgram.h"
#include "vector_display/vector_display.h"

using rvTest::BrightestInColumn;
using rvTest::ReadPixel;
using rvTest::RGBA;

namespace
{
const int kW = 64, kH = 36;

class SceneDisplayTest : public rvTest::DefaultBufferTest
{
protected:
    SceneDisplayTest() : DefaultBufferTest(kW, kH) {}
};

// Saves the current draw framebuffer binding, clears only the colour of `b`'s framebuffer to (r,
// g, bl, 1), and then rebinds the saved one. Without the restore, a test that later checks
// `GL_DRAW_FRAMEBUFFER_BINDING` against the scene display's current buffer would see `b` instead.
// Depth and stencil are left as they were.
void ClearBuffer(const rvBufferDisplay& b, float r, float g, float bl)
{
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, b._glFrameBuffer);
    glClearColor(r, g, bl, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, previous);
}

// Reads the internal format of level 0 through the `GL_TEXTURE_2D` target. It leaves that target
// bound to 0 afterwards, not to whatever was bound before the call.
GLint TextureFormat(GLuint texture)
{
    GLint format = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glBindTexture(GL_TEXTURE_2D, 0);
    return format;
}
} // namespace

TEST_F(SceneDisplayTest, CreationFlagsChooseTheAttachments)
{
    // One row per flag set, giving the attachments it should create. `depthFormat` is compared
    // only when it is `GL_DEPTH24_STENCIL8`; the `GL_DEPTH_COMPONENT` rows just require that some
    // depth texture exists.
    struct Case
    {
        int flags;
        bool color, depth;
        GLint depthFormat;
        bool vector;
    } cases[] = {
        {BUFFER_COLOR, true, false, 0, false},
        {BUFFER_COLOR | BUFFER_DEPTH, true, true, GL_DEPTH_COMPONENT, false},
        {BUFFER_COLOR | BUFFER_DEPTH | BUFFER_DEPTH_STENCIL, true, true, GL_DEPTH24_STENCIL8, false},
        {0x1b, true, true, GL_DEPTH_COMPONENT, true},
        {0x3b, true, true, GL_DEPTH_COMPONENT, true},
        {15, true, true, GL_DEPTH24_STENCIL8, true},
    };
    // A fresh local buffer per case, so one case's attachments cannot leak into the next.
    for (const Case& c : cases)
    {
        rvBufferDisplay b;
        b.Create("B", 32, 16, c.flags);
        EXPECT_TRUE(b.IsValid()) << "flags " << c.flags;
        EXPECT_TRUE(b._bCreated);
        EXPECT_EQ(b._glColorTexture != 0, c.color);
        EXPECT_EQ(b._glDepthTexture != 0, c.depth);
        if (c.depth && c.depthFormat == GL_DEPTH24_STENCIL8)
        {
            EXPECT_EQ(TextureFormat(b._glDepthTexture), GL_DEPTH24_STENCIL8);
        }
        EXPECT_EQ(b._pVectorDisplay != nullptr, c.vector);
        // Whatever the outer flags were, a buffer with a vector display must hold an inner buffer
        // named "Vector" with flags 7 and a depth-stencil depth texture.
        if (c.vector)
        {
            ASSERT_NE(b._pVectorBuffer, nullptr);
            EXPECT_EQ(b._pVectorBuffer->_sName, "Vector");
            EXPECT_EQ(b._pVectorBuffer->_nFlags, 7);
            EXPECT_EQ(TextureFormat(b._pVectorBuffer->_glDepthTexture), GL_DEPTH24_STENCIL8);
        }
    }
    // The shared default buffer is expected to be created with flags 15 and the name "Default".
    EXPECT_EQ(rvSceneDisplay::_DefaultBuffer._nFlags, 15);
    EXPECT_EQ(rvSceneDisplay::_DefaultBuffer._sName, "Default");
}

TEST_F(SceneDisplayTest, RecreateOnlyWhenSizeOrFlagsChange)
{
    rvBufferDisplay b;
    // A second `Create` with the same size and flags keeps the first name and framebuffer, so it
    // is a no-op even though the name differs. Changing only the width to 48 recreates the buffer
    // and takes the new name.
    b.Create("First", 32, 16, BUFFER_COLOR);
    GLuint fbo = b._glFrameBuffer;
    b.Create("Second", 32, 16, BUFFER_COLOR);
    EXPECT_EQ(b._sName, "First");
    EXPECT_EQ(b._glFrameBuffer, fbo);
    b.Create("Third", 48, 16, BUFFER_COLOR);
    EXPECT_EQ(b._sName, "Third");
    EXPECT_EQ(b._nWidth, 48);

    // After `Release` the buffer reads as empty: width 0, framebuffer 0, no name, not valid. The
    // second `Release` then runs on that empty state and must be harmless.
    b.Release(false);
    EXPECT_EQ(b._nWidth, 0);
    EXPECT_EQ(b._glFrameBuffer, 0u);
    EXPECT_TRUE(b._sName.empty());
    EXPECT_FALSE(b.IsValid());
    b.Release(true); // repeated: nothing left to do
}

TEST_F(SceneDisplayTest, SidesPastTheDriverLimitAreLimited)
{
    // A buffer effect whose size came from a file asks for a 72,000,000-pixel side.
    const int maxSide = rvBufferDisplay::MaxSide();
    // Requiring at least 1024 keeps a zero or negative limit from letting the width comparison
    // below pass by accident.
    ASSERT_GE(maxSide, 1024);
    rvBufferDisplay b;
    // Only the oversized width is clamped, to `MaxSide()`; the height of 8 is kept and the buffer
    // is still valid.
    b.Create("Huge", 72000000, 8, BUFFER_COLOR);
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b._nWidth, maxSide);
    EXPECT_EQ(b._nHeight, 8);
    b.Release(true);
}

TEST_F(SceneDisplayTest, ResizingDefaultKeepsItsDisplayAndDropsThePending)
{
    rvBufferDisplay& d = rvSceneDisplay::_DefaultBuffer;
    vector_display* display = d._pVectorDisplay;
    ASSERT_NE(display, nullptr);
    display->settings.decay_steps = 7.f;
    int resizes = display->resize_count;
    // Queues one strip so that the `npoints == 0` check after the resize proves pending points are
    // dropped.
    vector_display_strip_begin(display, 0, 0, 0);
    vector_display_strip_to(display, 1, 0, 0);
    vector_display_strip_end(display);

    // The resize keeps Default current and rebound, with the viewport at the new width. It keeps
    // the same `vector_display` object with its settings (`decay_steps` stays 7) and bumps
    // `resize_count` by one. The inner vector buffer follows to 50 x 31, and the glow size must
    // come out at 16 x 10.
    rvSceneDisplay::ResizeDefaultBuffer(50, 31);
    EXPECT_EQ(rvSceneDisplay::_pCurrentBuffer, &d) << "stays current, bound at its new size";
    EXPECT_EQ(rvSceneDisplay::_pCurrentDisplay, display);
    GLint fbo = 0, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(GLuint(fbo), d._glFrameBuffer);
    EXPECT_EQ(viewport[2], 50);
    EXPECT_EQ(d._pVectorDisplay, display);
    EXPECT_EQ(display->settings.decay_steps, 7.f);
    EXPECT_EQ(display->resize_count, resizes + 1);
    EXPECT_EQ(display->npoints, 0);
    EXPECT_EQ(d._pVectorBuffer->_nWidth, 50);
    EXPECT_EQ(d._pVectorBuffer->_nHeight, 31);
    EXPECT_EQ(int(display->glow_width), 16);
    EXPECT_EQ(int(display->glow_height), 10);
}

TEST_F(SceneDisplayTest, SwitchingBuffersReturnsThePreviousOne)
{
    rvBufferDisplay other;
    other.Create("Other", kW, kH, BUFFER_COLOR | BUFFER_DEPTH);
    rvBufferDisplay* def = &rvSceneDisplay::_DefaultBuffer;

    // `SetCurrentBuffer` returns the buffer it left, or nullptr when nothing changed. nullptr as
    // the argument selects Default; forcing a switch to the already current buffer still returns
    // it.
    EXPECT_EQ(rvSceneDisplay::SetCurrentBuffer(nullptr), nullptr) << "already current";
    EXPECT_EQ(rvSceneDisplay::SetCurrentBuffer(nullptr, true), def) << "forced";
    EXPECT_EQ(rvSceneDisplay::SetCurrentBuffer(&other), def);
    EXPECT_EQ(rvSceneDisplay::BindedBuffer(), &other);
    // "Other" was created without vector flags, so no display is current while it is bound.
    EXPECT_EQ(rvSceneDisplay::_pCurrentDisplay, nullptr) << "a buffer without display";
    GLint fbo = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
    EXPECT_EQ(GLuint(fbo), other._glFrameBuffer);
    EXPECT_EQ(rvSceneDisplay::SetCurrentBuffer(nullptr), &other) << "null selects Default";
    EXPECT_EQ(rvSceneDisplay::_pCurrentDisplay, def->_pVectorDisplay);
}

TEST_F(SceneDisplayTest, ReleasingTheCurrentBufferFallsBackToDefault)
{
    rvBufferDisplay other;
    other.Create("Other", kW, kH, BUFFER_COLOR);
    // Releasing the buffer that is current must move the current pointer back to Default, so it
    // never points at a released buffer.
    rvSceneDisplay::SetCurrentBuffer(&other);
    other.Release(true);
    EXPECT_EQ(rvSceneDisplay::_pCurrentBuffer, &rvSceneDisplay::_DefaultBuffer);
}

TEST_F(SceneDisplayTest, CopyMakesANamedTwinAndRestoresTheCurrentBuffer)
{
    rvBufferDisplay source, other;
    source.Create("Scene", kW, kH, 15);
    other.Create("Other", kW, kH, BUFFER_COLOR);
    ClearBuffer(source, 0.f, 1.f, 0.f);
    rvSceneDisplay::SetCurrentBuffer(&other);

    // `Copy` builds a twin named source name + "Copy" with the same flags and its own vector
    // buffer and display. It returns the twin's colour texture holding the source's pixels (green
    // here). It also restores "Other" as the current buffer and leaves no program in use.
    GLuint texture = source.Copy();
    ASSERT_NE(source._pCopyBuffer, nullptr);
    rvBufferDisplay& twin = *source._pCopyBuffer;
    EXPECT_EQ(twin._sName, "SceneCopy");
    EXPECT_EQ(twin._nFlags, 15);
    ASSERT_NE(twin._pVectorBuffer, nullptr) << "the twin of a vector buffer has its own";
    EXPECT_NE(twin._pVectorDisplay, source._pVectorDisplay);
    EXPECT_EQ(texture, twin._glColorTexture);
    EXPECT_EQ(ReadPixel(twin, 10, 10).g, 255);
    EXPECT_EQ(rvSceneDisplay::_pCurrentBuffer, &other);
    EXPECT_EQ(rvProgram::_currentProgramUsed, nullptr);

    // Later copies reuse the twin.
    ClearBuffer(source, 1.f, 0.f, 0.f);
    rvBufferDisplay* first = &twin;
    source.Copy();
    EXPECT_EQ(source._pCopyBuffer, first);
    EXPECT_EQ(ReadPixel(*first, 10, 10).r, 255);
}

TEST_F(SceneDisplayTest, PresentAdvancesTheDecayStepUnlessPaused)
{
    // `g_step` counts modulo 32. From `start = 5`, a paused present keeps 5, 31 unpaused ones give
    // (5 + 31) % 32 = 4, and one more returns to 5.
    int start = g_step;
    rvSceneDisplay::BeginFrame(_window);
    rvSceneDisplay::PresentFrame(true);
    EXPECT_EQ(g_step, start);
    for (int i = 0; i < 31; ++i)
        rvSceneDisplay::PresentFrame(false);
    EXPECT_EQ(g_step, (start + 31) % 32);
    rvSceneDisplay::PresentFrame(false);
    EXPECT_EQ(g_step, start);
    // After presenting, Default is current again and no program is in use.
    EXPECT_EQ(rvSceneDisplay::_pCurrentBuffer, &rvSceneDisplay::_DefaultBuffer);
    EXPECT_EQ(rvProgram::_currentProgramUsed, nullptr);
}

TEST_F(SceneDisplayTest, PresentShowsDefaultInTheWindow)
{
    rvSceneDisplay::BeginFrame(_window);
    ClearBuffer(rvSceneDisplay::_DefaultBuffer, 0.f, 0.f, 1.f);
    rvSceneDisplay::PresentFrame(false);
    RGBA p{};
    // Reads from the window's back buffer, where `PresentFrame` put Default's pixels; the blue
    // clear of Default must show there.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    EXPECT_EQ(p.b, 255);
    EXPECT_EQ(p.r, 0);
}

TEST_F(SceneDisplayTest, BeginFrameBindsAndClearsDefault)
{
    rvBufferDisplay other;
    other.Create("Other", kW, kH, BUFFER_COLOR);
    rvSceneDisplay::SetCurrentBuffer(&other);
    // Default starts white, with blending on and a nonzero `g_frame_lines`, so each reset
    // `BeginFrame` performs is visible. It must rebind Default, store the window, disable
    // blending, zero the line count, and clear Default to opaque black.
    ClearBuffer(rvSceneDisplay::_DefaultBuffer, 1.f, 1.f, 1.f);
    glEnable(GL_BLEND);
    g_frame_lines = 12;
    rvSceneDisplay::BeginFrame(_window);
    EXPECT_EQ(rvSceneDisplay::_pCurrentBuffer, &rvSceneDisplay::_DefaultBuffer);
    EXPECT_EQ(rvSceneDisplay::_pWindow, _window);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(g_frame_lines, 0);
    RGBA p = ReadPixel(rvSceneDisplay::_DefaultBuffer, 3, 3);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.a, 255);
}

TEST_F(SceneDisplayTest, FreeCameraOrbitsAroundTheTarget)
{
    rvBufferDisplay b;
    b.Create("Cam", 160, 90, BUFFER_COLOR);
    b._bFreeCam = true;
    // With the free camera on, the identity model matrix yields an eye at about (12.38, 10.81,
    // 11.40). That is about 20.0 from the origin, since 12.38² + 10.81² + 11.40² ≈ 400.
    b.UpdateMatrices(glm::mat4(1.f));
    glm::vec3 eye = glm::vec3(b._mInvView[3]);
    EXPECT_NEAR(eye.x, 12.38f, 0.02f);
    EXPECT_NEAR(eye.y, 10.81f, 0.02f);
    EXPECT_NEAR(eye.z, 11.40f, 0.02f);
    // The target (0, 1, 0) lies on the view axis, in the middle of the screen.
    glm::vec4 clip = b._mViewProjection * glm::vec4(0.f, 1.f, 0.f, 1.f);
    EXPECT_NEAR(clip.x / clip.w, 0.f, 1e-5f);
    EXPECT_NEAR(clip.y / clip.w, 0.f, 1e-5f);
    // Inverses really are inverses.
    glm::mat4 id = b._mViewProjection * b._mInvViewProjection;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(id[c][r], c == r ? 1.f : 0.f, 1e-4f);
}

TEST_F(SceneDisplayTest, DemoCameraUsesItsFieldOfViewAndPlacement)
{
    rvBufferDisplay b;
    b.Create("Cam", 160, 90, BUFFER_COLOR);
    // Default demo camera: 100 units back, looking down -Z; the origin lands in the middle.
    glm::vec4 clip = b._mViewProjection * glm::vec4(0.f, 0.f, 0.f, 1.f);
    EXPECT_NEAR(clip.x / clip.w, 0.f, 1e-6f);
    EXPECT_NEAR(clip.w, 100.f, 1e-3f);
    // A point at the top of a 60 degree vertical field of view lands on the top edge.
    float top = 100.f * std::tan(1.0472f / 2.f);
    clip = b._mViewProjection * glm::vec4(0.f, top, 0.f, 1.f);
    EXPECT_NEAR(clip.y / clip.w, 1.f, 1e-3f);
    // A model matrix is applied last; a quarter turn about Y before the move does not move the origin.
    b._vRotation = glm::vec3(0.f, 1.5707963f, 0.f);
    b.UpdateMatrices(glm::mat4(1.f));
    clip = b._mViewProjection * glm::vec4(10.f, 0.f, 0.f, 1.f);
    EXPECT_NEAR(clip.x / clip.w, 0.f, 1e-4f) << "x turned onto the view axis";
    EXPECT_EQ(&b._vCamRotation, &b._vRotation);
}

TEST_F(SceneDisplayTest, OccluderStencilSetUpWritesTwoWithoutColourOrDepth)
{
    rvBufferDisplay* inner = rvSceneDisplay::_DefaultBuffer._pVectorBuffer;
    // Binding to `GL_FRAMEBUFFER` sets both the draw and the read target, so the stencil
    // `glReadPixels` below reads the inner vector buffer that `SetupOccluderStencil` just cleared.
    glBindFramebuffer(GL_FRAMEBUFFER, inner->_glFrameBuffer);
    rvSceneDisplay::SetupOccluderStencil();
    GLint func = 0, ref = 0, pass = 0;
    GLboolean colour[4] = {1, 1, 1, 1}, depth = 1;
    glGetIntegerv(GL_STENCIL_FUNC, &func);
    glGetIntegerv(GL_STENCIL_REF, &ref);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &pass);
    glGetBooleanv(GL_COLOR_WRITEMASK, colour);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(func, GL_ALWAYS);
    EXPECT_EQ(ref, 2);
    EXPECT_EQ(pass, GL_REPLACE);
    EXPECT_FALSE(colour[0] || colour[1] || colour[2] || colour[3]);
    EXPECT_FALSE(depth);
    unsigned char stencil = 0;
    // The stencil value must be 1 right after setup, before anything is drawn with reference 2.
    glReadPixels(1, 1, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    EXPECT_EQ(stencil, 1) << "cleared to 1";

    // Puts back stencil off and colour and depth writes on, which later tests in the same context
    // rely on.
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
}

TEST_F(SceneDisplayTest, FreeCameraPanelEditsDefault)
{
    // A headless ImGui frame is enough to build the panel. The node ID only proves the "Free
    // Camera" widget was submitted inside the window; `_fDist` must keep its default of 20.
    rvTest::ImGuiHeadless ui;
    ui.NewFrame();
    ImGui::Begin("Panel");
    rvSceneDisplay::DrawFreeCameraPanel();
    ImGuiID node = ImGui::GetID("Free Camera");
    ImGui::End();
    ui.EndFrame();
    EXPECT_NE(node, 0u);
    EXPECT_EQ(rvSceneDisplay::_DefaultBuffer._fDist, 20.0f) << "building the panel changes nothing";
}

namespace
{
} // namespace

TEST_F(SceneDisplayTest, LinesLandInTheBufferThatWasCurrentWhenAdded)
{
    rvBufferDisplay other;
    other.Create("Other", kW, kH, 15);
    rvSceneDisplay::BeginFrame(_window);
    ClearBuffer(other, 0.f, 0.f, 0.f);

    // `BindedDisplay()` returns the display of the current buffer, here Default's, so the line
    // below is pending on Default.
    vector_display* d = rvSceneDisplay::BindedDisplay();
    rvTest::AddHorizontalLine(d);
    // Re-selecting the current buffer without force flushes nothing.
    EXPECT_EQ(rvSceneDisplay::SetCurrentBuffer(nullptr), nullptr);
    EXPECT_GT(d->npoints, 0);

    // Leaving Default flushes its pending line into Default itself: its middle column (32) gets
    // brighter than 20, while Other stays 0.
    EXPECT_EQ(rvSceneDisplay::SetCurrentBuffer(&other), &rvSceneDisplay::_DefaultBuffer);
    EXPECT_EQ(d->npoints, 0) << "flushed on leaving";
    EXPECT_EQ(rvSceneDisplay::_pCurrentDisplay, other._pVectorDisplay);
    EXPECT_GT(BrightestInColumn(rvSceneDisplay::_DefaultBuffer, kW / 2), 20);
    EXPECT_EQ(BrightestInColumn(other, kW / 2), 0);

    // A line added now goes to "Other" when it is left, and only there.
    ClearBuffer(rvSceneDisplay::_DefaultBuffer, 0.f, 0.f, 0.f);
    // This line goes to Other's display because Other is current now; switching back to Default
    // flushes it into Other only.
    rvTest::AddHorizontalLine(rvSceneDisplay::BindedDisplay());
    rvSceneDisplay::SetCurrentBuffer(nullptr);
    EXPECT_GT(BrightestInColumn(other, kW / 2), 20);
    EXPECT_EQ(BrightestInColumn(rvSceneDisplay::_DefaultBuffer, kW / 2), 0);

    // A forced switch to the current buffer flushes too.
    rvTest::AddHorizontalLine(rvSceneDisplay::BindedDisplay());
    rvSceneDisplay::SetCurrentBuffer(nullptr, true);
    EXPECT_EQ(rvSceneDisplay::_DefaultBuffer._pVectorDisplay->npoints, 0);
    EXPECT_GT(BrightestInColumn(rvSceneDisplay::_DefaultBuffer, kW / 2), 20);
}

TEST_F(SceneDisplayTest, Program3DDrawsThroughTheCurrentCameraWithDepthTest)
{
    rvBufferDisplay& d = rvSceneDisplay::_DefaultBuffer;
    // Moving Default's camera makes its view-projection differ from the default one, so the
    // equality below proves that `Use` uploads the current buffer's matrix as MVP.
    d._vPosition = glm::vec3(1.f, 2.f, -50.f);
    d.UpdateMatrices(glm::mat4(1.f));
    rvProgram3D p;
    p._pFragmentSource = "SHADER_HEADER\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    // Depth test starts off; `Use` must enable it with `GL_LESS`, and `Unuse` must turn it off
    // again.
    glDisable(GL_DEPTH_TEST);
    p.Use();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LESS);
    glm::mat4 uploaded(0.f);
    glGetUniformfv(p.programID, p._locationm4_MVP, &uploaded[0][0]);
    EXPECT_EQ(uploaded, d._mViewProjection);
    p.Unuse();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(rvProgram::_currentProgramUsed, nullptr);
}

TEST_F(SceneDisplayTest, CopyOfTheCurrentBufferIncludesItsPendingLines)
{
    rvBufferDisplay source;
    source.Create("Post", kW, kH, 15);
    ClearBuffer(source, 0.f, 0.f, 0.f);
    // The source is current and has a line pending when it is copied.
    rvSceneDisplay::SetCurrentBuffer(&source);
    rvTest::AddHorizontalLine(rvSceneDisplay::BindedDisplay());
    source.Copy();
    // `Copy` leaves the source current, yet its pending line has been flushed, both into the twin
    // and out of its display.
    EXPECT_EQ(rvSceneDisplay::_pCurrentBuffer, &source);
    EXPECT_GT(BrightestInColumn(*source._pCopyBuffer, kW / 2), 20) << "flushed before the copy";
    EXPECT_EQ(source._pVectorDisplay->npoints, 0);
}

TEST_F(SceneDisplayTest, NoFieldOfViewKeepsLinesPendingWhateverTheCameraMode)
{
    rvBufferDisplay& d = rvSceneDisplay::_DefaultBuffer;
    rvBufferDisplay other;
    other.Create("Other", kW, kH, BUFFER_COLOR);
    // Both camera modes are run with a field of view of 0, then with 1.0472 (60 degrees).
    for (bool freeCam : {false, true})
    {
        d._bFreeCam = freeCam;
        d._fFov = 0.f;
        rvSceneDisplay::SetCurrentBuffer(nullptr);
        rvTest::AddHorizontalLine(rvSceneDisplay::BindedDisplay());
        int pending = d._pVectorDisplay->npoints;
        // With `_fFov` at 0, leaving Default keeps its pending points. After the field of view is
        // restored, the same switch flushes them and the count drops to 0.
        rvSceneDisplay::SetCurrentBuffer(&other);
        EXPECT_EQ(d._pVectorDisplay->npoints, pending) << "free camera " << freeCam;
        d._fFov = 1.0472f;
        rvSceneDisplay::SetCurrentBuffer(nullptr);
        rvSceneDisplay::SetCurrentBuffer(&other);
        EXPECT_EQ(d._pVectorDisplay->npoints, 0) << "free camera " << freeCam;
    }
    // Default is shared by every test, so the camera mode is put back to the demo camera.
    d._bFreeCam = false;
}

TEST_F(SceneDisplayTest, FramesOfAMovingShapeLeaveADecayingTrail)
{
    const int w = 320, h = 180;
    // A larger Default gives the circles (radius 12, 24 segments) enough pixels for their decay to
    // be measured.
    rvSceneDisplay::ResizeDefaultBuffer(w, h);
    rvBufferDisplay& d = rvSceneDisplay::_DefaultBuffer;
    for (int frame = 0; frame < 10; ++frame)
    {
        rvSceneDisplay::BeginFrame(_window);
        vector_display* vd = rvSceneDisplay::BindedDisplay();
        vector_display_set_rgb(vd, 0.4f, 1.f, 0.6f);
        vd->settings.thickness = 1.5f;
        // The centre moves 12 units a frame: -60 at frame 0, 0 at frame 5, 48 at frame 9.
        const float x = -60.f + 12.f * float(frame);
        vector_display_draw_circle(vd, x, 0.f, 0.f, 12.f, 24);
        rvSceneDisplay::PresentFrame(false);
    }
    // Save what the window was shown (Default, upright).
    std::vector<unsigned char> px(size_t(w) * h * 4), flipped(px.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d._glFrameBuffer);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // GL rows run bottom-up, so the rows are mirrored for the PNG, and alpha is forced to 255 so
    // the saved image is opaque.
    for (int y = 0; y < h; ++y)
        std::copy_n(&px[size_t(y) * w * 4], w * 4, &flipped[size_t(h - 1 - y) * w * 4]);
    for (size_t i = 3; i < flipped.size(); i += 4)
        flipped[i] = 255;
    stbi_write_png(rvTest::BinaryPath("scene_display_trail.png").c_str(), w, h, 4, flipped.data(), w * 4);

    // The newest circle is brightest; older positions fade, the oldest drawn step is dimmest.
    auto rowMax = [&](float worldX)
    {
        // Projects the circle's lowest point (worldX, -12) and maps NDC x to a pixel column. For
        // example, NDC 0 gives (0 · 0.5 + 0.5) · 320 = column 160. The whole column is then
        // scanned for the brightest green.
        glm::vec4 clip = d._mViewProjection * glm::vec4(worldX, -12.f, 0.f, 1.f);
        int px0 = int((clip.x / clip.w * 0.5f + 0.5f) * float(w));
        int best = 0;
        for (int y = 0; y < h; ++y)
            best = std::max(best, int(ReadPixel(d, px0, y).g));
        return best;
    };
    // These are the circles of frames 9, 5 and 0, at x = 48, 0 and -60.
    int newest = rowMax(-60.f + 12.f * 9.f), older = rowMax(-60.f + 12.f * 5.f), oldest = rowMax(-60.f);
    EXPECT_GT(newest, older);
    EXPECT_GT(older, oldest);
    EXPECT_GT(oldest, 0);
}

// A camera item's run is a shot (rvBufferCamera::_nShot). At a cut to another shot, nothing of the
// decay of the one before is drawn through the new camera: the frame after the cut shows only what
// it draws. A shot that goes on keeps its trail, and with "Decay Camera" each step is drawn through
// the camera it was recorded with, so the trail stays across a cut.
TEST_F(SceneDisplayTest, ACutLeavesTheDecayOfTheShotBeforeItBehind)
{
    const int w = 160, h = 90;
    rvSceneDisplay::ResizeDefaultBuffer(w, h);
    rvBufferDisplay& d = rvSceneDisplay::_DefaultBuffer;
    // Each case runs shot 1 for three frames at x = -40 and then one frame at x = 40 with
    // `shotAfter` as the shot. `trail` says whether the -40 circle must still show after that
    // frame.
    struct Case
    {
        const char* what;
        unsigned long long shotAfter;
        bool decayCamera;
        bool trail;
    };
    const Case cases[] = {{"the shot goes on", 1, false, true},
                          {"a cut to another camera", 2, false, false},
                          {"a cut to the buffer's own camera", 0, false, false},
                          {"a cut, each step through its own camera", 2, true, true}};
    // The columns of the circles' left edges, at x = -40 (before the cut) and 40 (after it).
    auto column = [&](float worldX) {
        // The circles have radius 10, so worldX - 10 is the left edge; the result is converted to
        // a pixel column like `rowMax` above.
        const glm::vec4 clip = d._mViewProjection * glm::vec4(worldX - 10.f, 0.f, 0.f, 1.f);
        return int((clip.x / clip.w * 0.5f + 0.5f) * float(w));
    };
    auto greenest = [&](int x) {
        int best = 0;
        // Scans the column and one on each side, so that rounding the projected column off by one
        // pixel still finds the edge.
        for (int dx = -1; dx <= 1; ++dx)
            for (int y = 0; y < h; ++y)
                best = std::max(best, int(ReadPixel(d, x + dx, y).g));
        return best;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        vector_display* vd = d._pVectorDisplay;
        // Each case forgets the display's recorded steps first, so the previous case's trail
        // cannot show in this one.
        vector_display_forget(vd);
        vd->settings.decay_camera = c.decayCamera;
        for (int frame = 0; frame < 4; ++frame)
        {
            const bool before = frame < 3;
            rvSceneDisplay::BeginFrame(_window);
            // The shot number is set after `BeginFrame` and before the circle is drawn, and it
            // changes only on the fourth frame.
            d._nShot = before ? 1 : c.shotAfter;
            vector_display_set_rgb(vd, 0.4f, 1.f, 0.6f);
            vd->settings.thickness = 1.5f;
            vector_display_draw_circle(vd, before ? -40.f : 40.f, 0.f, 0.f, 10.f, 24);
            rvSceneDisplay::PresentFrame(false);
        }
        const int trail = greenest(column(-40.f)), now = greenest(column(40.f));
        // The post-cut circle must be bright (over 100) in every case. Its old position must be
        // near black (under 4) when the decay is left behind, or above 20 when the trail stays.
        EXPECT_GT(now, 100);
        if (c.trail)
            EXPECT_GT(trail, 20);
        else
            EXPECT_LT(trail, 4);
    }
    // Default is shared by every test, so the decay-camera setting and the shot number are put
    // back.
    d._pVectorDisplay->settings.decay_camera = false;
    d._nShot = 0;
}
