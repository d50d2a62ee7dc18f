// What a vector display holds for items that all draw at once: frames of many circles (64 segments
// each, as fxCircle draws them) flushed at the demo's ten decay steps until the ring is full, then the
// points a frame keeps, the points the decay steps hold together (VECTOR_DISPLAY_MAX_HELD_POINTS),
// the GL storage of their pieces and the process's resident growth over the frames. Ten steps of
// 100,000 circles held 3 GB of storage; a frame that large now keeps no trail of older frames.
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/morvane_bench --benchmark_filter=HeldPoints
#include "BenchProcStatus.h"
#include "GLTestContext.h"

#include "vector_display/vector_display.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
vector_display_camera g_heldCamera;
void HeldCamera(vector_display_camera* out)
{
    *out = g_heldCamera;
}

// Resident size of the process in MB (VmRSS), 0 where it cannot be read.
double ResidentMB()
{
    const long kb = rvBench::StatusKilobytes("VmRSS");
    return kb < 0 ? 0.0 : double(kb) / 1024.0;
}

void BM_VectorDisplayHeldPoints(benchmark::State& state)
{
    const int circles = int(state.range(0));
    if (!rvTest::SharedWindow())
    {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    const double before = ResidentMB();
    rvTest::RenderTarget inner(640, 360), target(640, 360);
    vector_display* vd = nullptr;
    vector_display_create(&vd, inner.Width(), inner.Height());
    if (vector_display_setup(vd, inner.Framebuffer(), inner.ColorTexture()) != 0)
    {
        state.SkipWithError("vector display set-up failed");
        vector_display_destroy(vd);
        return;
    }
    g_heldCamera.fov = 1.0472f;
    g_heldCamera.view_projection = glm::mat4(0.01f);
    g_heldCamera.view_projection[3][3] = 1.f;
    g_heldCamera.back_color = glm::vec3(0.f);
    vector_display_set_camera_source(&HeldCamera);
    int kept = 0;
    for (auto _ : state)
    {
        for (int frame = 0; frame < 12; ++frame)
        {
            target.Bind();
            for (int i = 0; i < circles; ++i)
                vector_display_draw_circle(vd, float(i % 200) - 100.f, float(i / 200 % 100) - 50.f, 0.f, 2.f, 64);
            kept = vd->npoints;
            vector_display_draw(vd, nullptr, true);
            glFinish();
            g_step = (g_step + 1) % VECTOR_DISPLAY_MAX_DECAY_STEPS;
        }
    }
    double held = 0.0, storage = 0.0;
    for (int step = 0; step < VECTOR_DISPLAY_MAX_DECAY_STEPS; ++step)
    {
        held += double(vd->buffers.npoints_step[step]);
        for (const vector_display_piece& piece : vd->buffers.pointpieces[step])
            storage += double(piece.held) * sizeof(vector_display_point) + double(piece.windowsheld) * 16.0;
    }
    state.counters["points_a_frame"] = double(kept);
    state.counters["points_held"] = held;
    state.counters["storage_MB"] = storage / (1024.0 * 1024.0);
    state.counters["resident_growth_MB"] = ResidentMB() - before;
    vector_display_set_camera_source(nullptr);
    vector_display_destroy(vd);
    g_step = 0;
}
} // namespace

BENCHMARK(BM_VectorDisplayHeldPoints)->Arg(20000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
