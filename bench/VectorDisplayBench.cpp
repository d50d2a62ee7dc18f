// Cost of one vector-display frame: flush (upload, decay ring, line and triangle passes,
// glow, composition) plus presenting the result, at 1280x720 and 1920x1080, as it grows with
// the segments per frame and the decay steps drawn. Runs on the GL of the test window
// (Mesa llvmpipe under Xvfb); each iteration ends with glFinish so GPU time is counted.
#include "GLTestContext.h"

#include "rvStop.h"
#include "vector_display/vector_display.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
vector_display_camera g_benchCamera;
void BenchCamera(vector_display_camera* out)
{
    *out = g_benchCamera;
}

// Segments in strips of 100 across the screen, a few triangles and dots.
void AddGeometry(vector_display* vd, int segments, int frame)
{
    const int perStrip = 100;
    const int strips = (segments + perStrip - 1) / perStrip;
    for (int s = 0; s < strips; ++s)
    {
        float y = -50.f + 100.f * float(s) / float(strips);
        vector_display_strip_begin(vd, -90.f, y, 0.f);
        for (int i = 1; i <= perStrip; ++i)
        {
            float x = -90.f + 1.8f * float(i);
            vector_display_strip_to(vd, x, y + 3.f * std::sin(x * 0.2f + float(frame) * 0.1f), 0.f);
        }
        vector_display_strip_end(vd);
    }
    glm::vec3 a(-10.f, -10.f, 5.f), b(10.f, -10.f, 5.f), c(0.f, 10.f, 5.f);
    for (int i = 0; i < 16; ++i)
        vector_display_add_triangle(vd, &a, &b, &c);
    for (int i = 0; i < 64; ++i)
    {
        vector_display_point p(-80.f + 2.5f * float(i), -55.f, 0.f);
        vector_display_add_dot(vd, &p);
    }
}

// A display drawing into inner, of the given decay steps, the bench camera's view set; null (the
// benchmark skipped) when it cannot be set up.
vector_display* OpenDisplay(benchmark::State& state, rvTest::RenderTarget& inner, int steps,
                            const glm::mat4& viewProjection)
{
    vector_display* vd = nullptr;
    vector_display_create(&vd, inner.Width(), inner.Height());
    if (vector_display_setup(vd, inner.Framebuffer(), inner.ColorTexture()) != 0)
    {
        state.SkipWithError("vector display set-up failed");
        vector_display_destroy(vd);
        return nullptr;
    }
    vd->settings.decay_steps = float(steps);
    g_benchCamera.fov = 1.0472f;
    g_benchCamera.view_projection = viewProjection;
    g_benchCamera.back_color = glm::vec3(0.f);
    vector_display_set_camera_source(&BenchCamera);
    return vd;
}

void BM_VectorDisplayFlushPresent(benchmark::State& state)
{
    const int W = int(state.range(0)), H = int(state.range(1));
    const int segments = int(state.range(2));
    const int steps = int(state.range(3));
    if (!rvTest::SharedWindow())
    {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    {
        rvTest::RenderTarget inner(W, H), target(W, H);
        vector_display* vd = OpenDisplay(state, inner, steps,
                                         glm::perspectiveFov(1.0472f, float(W), float(H), 0.01f, 1000.f) *
                                             glm::translate(glm::mat4(1.f), glm::vec3(0.f, 0.f, -100.f)));
        if (!vd) return;

        int frame = 0;
        auto runFrame = [&]
        {
            target.Bind();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            AddGeometry(vd, segments, frame++);
            vector_display_draw(vd, nullptr, true);
            // Present: the finished picture onto the window's framebuffer.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, target.Framebuffer());
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, W, H, 0, 0, 64, 64, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            glFinish();
            g_step = (g_step + 1) % VECTOR_DISPLAY_MAX_DECAY_STEPS;
        };
        for (int i = 0; i < VECTOR_DISPLAY_MAX_DECAY_STEPS; ++i) // fill the ring
            runFrame();
        for (auto _ : state)
            runFrame();
        state.counters["segments"] = double(segments);
        state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);

        vector_display_set_camera_source(nullptr);
        vector_display_destroy(vd);
    }
    g_step = 0;
}
// What a stop waits for while a frame of many triangles goes up: the longest time between two looks
// at the stop request (from the flush's start to the first look too), and the frame's upload (the
// flush's start to the first draw's look), as the triangles per frame and the decay steps drawn
// grow (a step recorded after one that fades can fill its storage again), or with no storage to
// fill again. The look before the first draw says stop: nothing is drawn (the glow still runs);
// 1920x1080.
struct StopGaps
{
    static std::chrono::steady_clock::time_point start, last;
    static double longest;
    static int looks, stopAt;
    static bool Look()
    {
        const auto now = std::chrono::steady_clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        return ++looks == stopAt;
    }
};
std::chrono::steady_clock::time_point StopGaps::start, StopGaps::last;
double StopGaps::longest = 0.0;
int StopGaps::looks = 0, StopGaps::stopAt = 0;

void BM_VectorDisplayUploadStopGap(benchmark::State& state)
{
    const int W = 1920, H = 1080;
    const int triangles = int(state.range(0));
    const int steps = int(state.range(1));
    const bool fresh = state.range(2) != 0;
    if (!rvTest::SharedWindow())
    {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    {
        rvTest::RenderTarget inner(W, H), target(W, H);
        vector_display* vd = OpenDisplay(state, inner, steps, glm::mat4(1.f));
        if (!vd) return;
        rvStop::pfnLoadingCheck = &StopGaps::Look;
        // One look between two steps of 262,144 triangles, then the first draw's.
        StopGaps::stopAt = (triangles + (1 << 18) - 1) / (1 << 18);

        double longest = 0.0, upload = 0.0;
        auto runFrame = [&](bool timed)
        {
            const glm::vec3 a(-0.5f, -0.5f, 0.f), b(0.5f, -0.5f, 0.f), c(0.f, 0.5f, 0.f);
            if (timed) state.PauseTiming();
            for (int i = 0; i < triangles; ++i)
                vector_display_add_triangle(vd, &a, &b, &c);
            if (fresh) vector_display_buffers_delete(&vd->buffers);
            if (timed) state.ResumeTiming();
            target.Bind();
            StopGaps::looks = 0;
            StopGaps::longest = 0.0;
            StopGaps::start = StopGaps::last = std::chrono::steady_clock::now();
            vector_display_draw(vd, nullptr, true);
            glFinish();
            rvStop::Reset();
            longest = std::max(longest, StopGaps::longest);
            upload += std::chrono::duration<double, std::milli>(StopGaps::last - StopGaps::start).count();
            g_step = (g_step + 1) % VECTOR_DISPLAY_MAX_DECAY_STEPS;
        };
        for (int i = 0; i < steps + 1; ++i) // fill the ring, and one step fades
            runFrame(false);
        longest = upload = 0.0;
        for (auto _ : state)
            runFrame(true);
        state.counters["longest_gap_ms"] = longest;
        state.counters["upload_ms"] = upload / double(state.iterations());
        state.counters["MB"] = double(triangles) * sizeof(vector_display_triangle) / 1e6;

        rvStop::pfnLoadingCheck = nullptr;
        rvStop::Reset();
        vector_display_set_camera_source(nullptr);
        vector_display_destroy(vd);
    }
    g_step = 0;
}
} // namespace

// Triangles per frame, decay steps drawn (a ring of 4 x 200 MB at most), fresh: 1 when the ring's
// storage is deleted before each frame (every piece allocated anew, as in the first frames).
BENCHMARK(BM_VectorDisplayUploadStopGap)
    ->ArgNames({"triangles", "steps", "fresh"})
    ->Args({1 << 21, 1, 0})
    ->Args({1 << 21, 4, 0})
    ->Args({1 << 21, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6)
    ->UseRealTime();

// Resolution, segments per frame, decay steps drawn.
BENCHMARK(BM_VectorDisplayFlushPresent)
    ->ArgNames({"w", "h", "segments", "steps"})
    ->Args({1280, 720, 2000, 10})
    ->Args({1920, 1080, 2000, 10})
    ->Args({1280, 720, 200, 10})
    ->Args({1280, 720, 20000, 10})
    ->Args({1280, 720, 2000, 1})
    ->Args({1280, 720, 2000, 32})
    ->Args({1920, 1080, 2000, 32})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
