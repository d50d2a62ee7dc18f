/*
 * Drives effects through frames and looks at what they drew, for the rendering tests. RenderOnce
 * updates a single effect on a fixed step, PlayFrame runs a list of effects the way the player
 * does between BeginFrame and PresentFrame, and ReadDefault, ProjectToDefault, CountDiffering and
 * Brightest turn the "Default" buffer and render targets into pixels and positions to compare.
 * AddHorizontalLine and Strips feed and inspect a vector display.
 */
#include "RenderHelpers.h"

#include "Factory/fxBase.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"

#include <cstdlib>

namespace rvTest
{
void RenderOnce(fxBase& fx)
{
    fx.SetState(State_EffectStarted);
    // The step is set after starting and before Update, which takes it.
    fx._fPendingDelta = 1.0f / 60.0f;
    fx.Update();
    fx.SetState(State_DemoStoped);
}

void PlayFrame(GLFWwindow* window, const std::vector<std::unique_ptr<fxBase>>& effects, float dt)
{
    rvSceneDisplay::BeginFrame(window);
    for (const auto& e : effects)
    {
        // An effect started this frame gets no dt: its first Update runs with whatever pending
        // delta starting left.
        if (e->_eState != State_EffectStarted)
            e->SetState(State_EffectStarted);
        else
            e->_fPendingDelta = dt;
        e->Update();
    }
    rvSceneDisplay::PresentFrame(false);
}

// Unlike RenderTarget::Read, leaves the read framebuffer bound to that of "Default" and pack
// alignment at 1.
std::vector<RGBA> ReadDefault()
{
    const rvBufferDisplay& b = rvSceneDisplay::_DefaultBuffer;
    std::vector<RGBA> px(size_t(b._nWidth) * b._nHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, b._glFrameBuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, b._nWidth, b._nHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// Alpha is ignored, and only the length both share is compared; with a tolerance of 2, (10,20,30)
// against (13,20,30) counts one pixel.
int CountDiffering(const std::vector<RGBA>& a, const std::vector<RGBA>& b, int nTolerance)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += std::abs(int(a[i].r) - int(b[i].r)) > nTolerance ||
             std::abs(int(a[i].g) - int(b[i].g)) > nTolerance ||
             std::abs(int(a[i].b) - int(b[i].b)) > nTolerance;
    return n;
}

// Divides clip space by w and maps -1..1 to 0..size: an NDC x of 0 on a width of 64 gives 32.
glm::vec2 ProjectToDefault(const glm::vec3& p)
{
    const rvBufferDisplay& b = rvSceneDisplay::_DefaultBuffer;
    const glm::vec4 c = b._mViewProjection * glm::vec4(p, 1.0f);
    return glm::vec2((c.x / c.w * 0.5f + 0.5f) * b._nWidth, (c.y / c.w * 0.5f + 0.5f) * b._nHeight);
}

// Scans from the bottom row up; on a tie the pixel found first stays, and an all-black square
// gives {0,0,0,0}.
RGBA Brightest(const RenderTarget& t, glm::vec2 at, int r)
{
    RGBA best{0, 0, 0, 0};
    for (int y = int(at.y) - r; y <= int(at.y) + r; ++y)
        for (int x = int(at.x) - r; x <= int(at.x) + r; ++x)
        {
            const RGBA p = t.Pixel(x, y);
            if (p.r + p.g + p.b > best.r + best.g + best.b) best = p;
        }
    return best;
}

void AddHorizontalLine(vector_display* d)
{
    vector_display_set_rgb(d, 1.f, 1.f, 1.f);
    d->settings.thickness = 4.f;
    vector_display_strip_begin(d, -30.f, 0.f, 0.f);
    vector_display_strip_to(d, 30.f, 0.f, 0.f);
    vector_display_strip_end(d);
}

// Each start marker opens a new list and end markers are skipped, so every drawn point must follow
// some start marker.
std::vector<std::vector<glm::vec2>> Strips(const vector_display* d)
{
    std::vector<std::vector<glm::vec2>> strips;
    for (int i = 0; i < d->npoints; ++i)
    {
        const vector_display_point& p = d->points[i];
        if (p.flags & PTF_LINE_STRIPSTART)
            strips.emplace_back();
        else if (!(p.flags & PTF_LINE_STRIPEND))
            strips.back().push_back({p.x, p.y});
    }
    return strips;
}
} // namespace rvTest
