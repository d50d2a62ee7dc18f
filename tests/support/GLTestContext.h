#pragma once
// A hidden GLFW window with the context the program's start-up hints give
// (on Mesa: a 4.5 compatibility context), and a small render target to read back.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct GLFWwindow;

namespace rvTest
{
struct RGBA
{
    uint8_t r, g, b, a;
};

// Opens (once per process) the hidden window and makes its context current.
// Returns null when no display is available.
GLFWwindow* SharedWindow();

// An RGBA8 + depth/stencil framebuffer object of a given size.
class RenderTarget
{
public:
    RenderTarget(int width, int height);
    ~RenderTarget();
    void Bind() const; // binds the FBO and sets the viewport to its size
    std::vector<RGBA> Read() const;
    RGBA Pixel(int x, int y) const; // y counted from the bottom row, as GL does
    bool SavePNG(const std::string& path) const;
    int Width() const { return _w; }
    int Height() const { return _h; }
    GLuint Framebuffer() const { return _fbo; }
    GLuint ColorTexture() const { return _color; }

private:
    int _w, _h;
    GLuint _fbo = 0, _color = 0, _depth = 0;
};

// Puts the shared context back to the state a new context starts in (no program, buffer,
// texture or framebuffer bound; blending, depth and stencil tests off; full masks; viewport of
// the window), whatever the test before left bound or enabled.
void ResetGLState();

// Puts the camera of "Default" back to the one it is made with (the free camera's orbit, the
// demo camera's position, rotation, scale, field of view and one asked for from the next frame,
// the background): a test that moves it leaves nothing to the next.
void ResetDefaultCamera();

// Fixture for tests that render: skips when no display, starts and ends each test with the
// context and the camera of "Default" reset (ResetGLState, ResetDefaultCamera), checks for GL
// errors after each test.
class GLTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    GLFWwindow* _window = nullptr;
};
} // namespace rvTest
