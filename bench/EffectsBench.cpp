// Frame cost of the grid background and of circles on a 1280x720 "Default" buffer (run under
// Xvfb; on Mesa llvmpipe the GL work is CPU work), the loading of a timeline of many circles
// to its first frame, and a frame of such a timeline where one circle plays at a time. Each
// iteration ends with glFinish, so the time is what the work costs, not what was queued.
#include "BenchFrame.h"
#include "effects/fxBackGrid/fxBackGrid.h"
#include "effects/fxCircle/fxCircle.h"
#include "Factory/Factory.h"
#include "Sequencer/rvSequence.h"
#include "rvSceneDisplay.h"

#include <benchmark/benchmark.h>

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
template <class T> std::unique_ptr<T> Started()
{
    std::unique_ptr<T> e(static_cast<T*>(T::Create(T::RegisterAttributes())));
    e->SetState(State_EffectStarted);
    return e;
}

using rvBench::OpenDefault;

// A timeline of n circles, circle i playing frames [2i, 2i + 2): one plays at a time.
Json::Value TwoFrameCircles(int n)
{
    Json::Value root;
    Json::Value& items = root["Items"];
    for (int i = 0; i < n; ++i)
    {
        Json::Value& item = items[Json::ArrayIndex(i)];
        item["Class"] = "fxCircle";
        item["Properties"]["Name"] = "c" + std::to_string(i);
        item["Properties"]["Start"] = 2 * i;
        item["Properties"]["End"] = 2 * i + 2;
    }
    return root;
}
} // namespace

// The grid background alone: one full-screen pass.
static void BM_BackGridFrame(benchmark::State& state)
{
    if (!OpenDefault(state)) return;
    auto grid = Started<fxBackGrid>();
    for (auto _ : state)
    {
        grid->_fPendingDelta = 1.0f / 60.0f;
        grid->Update();
        glFinish();
    }
    grid->SetState(State_DemoStoped);
    grid.reset();
    rvSceneDisplay::Shutdown();
}
BENCHMARK(BM_BackGridFrame)->Unit(benchmark::kMillisecond);

// A whole frame with the grid and N circles: begin, effects, present (decay, glow, composite).
static void BM_GridAndCirclesFrame(benchmark::State& state)
{
    if (!OpenDefault(state)) return;
    auto grid = Started<fxBackGrid>();
    std::vector<std::unique_ptr<fxCircle>> circles;
    for (int i = 0; i < state.range(0); ++i)
    {
        circles.push_back(Started<fxCircle>());
        circles.back()->_vPos = glm::vec3(float(i % 10) * 8.0f - 40.0f, float(i / 10) * 8.0f - 40.0f, 0.0f);
        circles.back()->_fRadius = 3.0f + float(i % 7);
    }
    for (auto _ : state)
    {
        rvSceneDisplay::BeginFrame(rvTest::SharedWindow());
        grid->_fPendingDelta = 1.0f / 60.0f;
        grid->Update();
        for (auto& c : circles)
        {
            c->_fPendingDelta = 1.0f / 60.0f;
            c->Update();
        }
        rvSceneDisplay::PresentFrame(false);
        glFinish();
    }
    grid->SetState(State_DemoStoped);
    for (auto& c : circles)
        c->SetState(State_DemoStoped);
    grid.reset();
    rvSceneDisplay::Shutdown();
}
BENCHMARK(BM_GridAndCirclesFrame)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// Loading a timeline of N circles, each playing two frames one after the other, to its first
// frame: the items made from their JSON (already parsed), initialised, then one pass of the
// timeline drawn. The time grows with N, not its square: 100,000 items take at most ten times
// what 10,000 take (0.41 s against 0.16 s on an 8-core machine).
static void BM_LoadTwoFrameCircles(benchmark::State& state)
{
    if (!OpenDefault(state)) return;
    if (!Factory::_pInstance) new Factory();
    Factory::_pInstance->RegisterAll();
    const int n = int(state.range(0));
    const Json::Value root = TwoFrameCircles(n);
    for (auto _ : state)
    {
        rvSequence timeline(false);
        rvSceneDisplay::BeginFrame(rvTest::SharedWindow());
        timeline.LoadItems(root, true);
        timeline._bPlaying = true;
        for (fxBase* effect : timeline._apEffects)
            effect->SetState(State_SequenceStarted);
        timeline.Update(1.0f / 60.0f);
        rvSceneDisplay::PresentFrame(false);
        glFinish();
        state.PauseTiming();
        timeline.Clear();
        state.ResumeTiming();
    }
    state.counters["items"] = double(n);
    rvSceneDisplay::Shutdown();
}
BENCHMARK(BM_LoadTwoFrameCircles)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A frame of a timeline of N circles in disjoint two-frame windows, played frame by frame as the
// player plays it: the hidden editor's frame built, the timeline updated (one circle plays), the
// frame presented. A frame costs what the items that play cost, whatever N: the median frame of
// 100,000 items stays near that of 10,000 (a walk of every item each frame made it grow with N).
static void BM_DisjointWindowsFrame(benchmark::State& state)
{
    if (!OpenDefault(state)) return;
    GLFWwindow* window = rvTest::SharedWindow();
    const rvBench::HiddenEditor editor(window);
    if (!Factory::_pInstance) new Factory();
    Factory::_pInstance->RegisterAll();
    const int n = int(state.range(0));
    rvSequence timeline(true);
    timeline._bDrawn = false;
    timeline.LoadItems(TwoFrameCircles(n), true);
    const auto play = [&]
    {
        timeline._fTime = 0.f;
        timeline._bPlaying = true;
        for (fxBase* effect : timeline._apEffects)
            effect->SetState(State_SequenceStarted);
    };
    play();
    for (auto _ : state)
    {
        if (!timeline._bPlaying)
        {
            state.PauseTiming();
            play();
            state.ResumeTiming();
        }
        rvBench::HiddenEditor::Begin();
        rvSceneDisplay::BeginFrame(window);
        timeline.Update(1.0f / 60.0f);
        rvSceneDisplay::PresentFrame(false);
        rvBench::HiddenEditor::End();
        glFinish();
    }
    state.counters["items"] = double(n);
    timeline.Clear();
    rvSceneDisplay::Shutdown();
}
BENCHMARK(BM_DisjointWindowsFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
