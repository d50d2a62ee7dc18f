// The particle emitter at the bounds of its parameters (100,000 particles, the highest rate), and
// the asteroid game with its emitters, on the simulations' clock, drawing into a vector display
// that only collects geometry:
//  - a minute of play as the player plays it: each frame asks the local time moved on by what the
//    frame before it took (so a slow frame asks more ticks of the next, the spiral the clock's
//    budget stops). Flat frame times: the last ten seconds' mean frame about the first ten's
//    ("flat", 1 when flat), the slowest frame bounded by the budget and the drawing.
//  - a tick of 100,000 particles, drawn or not: what a unit of the budget is worth; a whole GL
//    frame of them.
//  - a far first move (an item 700 s in whose particles live ten minutes: the budget's ticks from
//    an empty emitter; the recorded game 1000 s in: the budget's steps from a fresh game) and a
//    move back and forth (20,000 particles living a minute, the game played a minute: a snapshot
//    restored and at most its spacing of ticks run).
#include "BenchCollectingDisplay.h"
#include "BenchFrame.h"
#include "Sequencer/rvSimulationTicks.h"
#include "TestSupport.h"
#include "effects/fxAsteroid/fxAsteroid.h"
#include "effects/fxParticleEmitter/fxParticleEmitter.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
// An emitter at the bounds: "Particle Max" 100,000, the highest rate, particles living between
// fLifeMin and fLifeMax seconds; started.
fxParticleEmitter* AtTheBounds(float fLifeMin, float fLifeMax)
{
    auto* e = static_cast<fxParticleEmitter*>(fxParticleEmitter::Create(fxParticleEmitter::RegisterAttributes()));
    e->_sName = "Bounds";
    e->_nEnd = 1 << 30;
    e->_fFadeIn = e->_fFadeOut = 0.0f;
    e->_nParticleMax = fxParticleEmitter::kMaxParticles;
    e->_nEmission = fxParticleEmitter::kMaxParticles * int(rvSimulationTicks::kPerSecond);
    e->_fLifeTimeMin = fLifeMin;
    e->_fLifeTimeMax = fLifeMax;
    e->SetState(State_EffectStarted);
    return e;
}

template <class T> void Stop(T* e)
{
    e->SetState(State_DemoStoped);
    delete e;
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One frame of a timeline: the budget of its simulations open, the emitter moved to fTime and
// drawn (what its Update does, without drivers to apply).
rvSimulationTicks::Plan FrameAt(fxParticleEmitter* e, vector_display* pDisplay, float fTime)
{
    rvSimulationFrame frame;
    pDisplay->npoints = 0;
    e->_fTime = fTime;
    const rvSimulationTicks::Plan plan = e->AdvanceTo(fTime);
    e->DrawParticles();
    return plan;
}

// A far first move a run: a fresh simulation (make()) asked at fTime by frameAt, which gives the
// plan it ran; the ticks it ran said.
template <class Make, class FrameFn> void FarMoves(benchmark::State& state, Make make, FrameFn frameAt, float fTime)
{
    long nTicks = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto* p = make();
        state.ResumeTiming();
        nTicks = frameAt(p, fTime).Count();
        state.PauseTiming();
        Stop(p);
        state.ResumeTiming();
    }
    state.counters["ticks"] = double(nTicks);
}

// A move back to fBack and on to fOn a run, from a simulation played past fOn; the ticks each ran
// and the snapshots kept said.
template <class FrameFn>
void MovesBackAndOn(benchmark::State& state, FrameFn frameAt, const rvSimulationTicks& ticks, float fBack, float fOn)
{
    long nBack = 0, nOn = 0;
    for (auto _ : state)
    {
        nBack = frameAt(fBack).Count();
        nOn = frameAt(fOn).Count();
    }
    state.counters["ticks_back"] = double(nBack);
    state.counters["ticks_on"] = double(nOn);
    state.counters["snapshots"] = double(ticks.Snapshots());
    state.counters["snapshot_MB"] = double(ticks.SnapshotBytes()) / double(1 << 20);
}
} // namespace

// A minute (range(0) seconds) of play at the bounds; range(1): 0 for particles that live ten
// minutes (100,000 of them moved each tick), 1 for particles that live a tick or two (100,000 die
// and 100,000 are born each tick).
static void BM_EmitterPlayAtTheBounds(benchmark::State& state)
{
    rvBench::CollectingDisplay display;
    const double fPlay = double(state.range(0));
    for (auto _ : state)
    {
        fxParticleEmitter* e = state.range(1) == 0 ? AtTheBounds(600.0f, 600.0f) : AtTheBounds(0.01f, 0.03f);
        std::vector<double> aFrames, aAt;
        double fTime = 0.0, fLast = 1.0 / 60.0;
        long nBehind = 0;
        while (fTime < fPlay)
        {
            fTime += fLast;
            const double t0 = Now();
            FrameAt(e, display._p, float(fTime));
            fLast = Now() - t0;
            aFrames.push_back(fLast);
            aAt.push_back(fTime);
            nBehind = std::max(nBehind, e->_Ticks.Behind());
        }
        // The mean frame of the first and the last ten seconds.
        const auto mean = [&](double fFrom, double fTo)
        {
            double fSum = 0.0;
            int n = 0;
            for (size_t i = 0; i < aFrames.size(); ++i)
                if (aAt[i] >= fFrom && aAt[i] < fTo) fSum += aFrames[i], ++n;
            return n > 0 ? fSum / n : 0.0;
        };
        const double fFirst = mean(1.0, 11.0), fLastTen = mean(fPlay - 10.0, fPlay + 1.0);
        std::vector<double> aSorted = aFrames;
        std::sort(aSorted.begin(), aSorted.end());
        state.counters["frames"] = double(aFrames.size());
        state.counters["median_ms"] = 1e3 * aSorted[aSorted.size() / 2];
        state.counters["p95_ms"] = 1e3 * aSorted[aSorted.size() * 95 / 100];
        state.counters["max_ms"] = 1e3 * aSorted.back();
        state.counters["first10s_ms"] = 1e3 * fFirst;
        state.counters["last10s_ms"] = 1e3 * fLastTen;
        state.counters["flat"] = fFirst > 0.0 ? fLastTen / fFirst : 0.0;
        state.counters["behind_ticks"] = double(nBehind);
        state.counters["particles"] = double(e->_aParticles.size());
        Stop(e);
    }
}
BENCHMARK(BM_EmitterPlayAtTheBounds)
    ->Args({60, 0})
    ->Args({60, 1})
    ->ArgNames({"seconds", "short_lives"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One tick at the bounds and, drawn:1, the making of the particles' lines and their drawing (once
// a frame): what a unit of the budget is worth. short_lives:0, 100,000 particles that live ten
// minutes are moved; short_lives:1, 100,000 die and 100,000 are born (ns_per_unit: the time over
// the units TickCost gives, 25 ns meant).
static void BM_EmitterTickAtTheBounds(benchmark::State& state)
{
    rvBench::CollectingDisplay display;
    fxParticleEmitter* e = state.range(0) == 0 ? AtTheBounds(600.0f, 600.0f) : AtTheBounds(0.01f, 0.01f);
    float fTime = 0.0f;
    e->AdvanceTo(fTime);
    e->AdvanceTo(fTime += 1.0f / 60.0f);
    double fUnits = 0.0;
    for (auto _ : state)
    {
        fUnits += e->TickCost() + rvSimulationTicks::kTickCost;
        e->AdvanceTo(fTime += 1.0f / 60.0f);
        if (state.range(1) != 0)
        {
            display._p->npoints = 0;
            e->DrawParticles();
        }
    }
    state.counters["particles"] = double(e->_aParticles.size());
    state.counters["ns_per_unit"] =
        benchmark::Counter(fUnits / double(state.iterations()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Stop(e);
}
BENCHMARK(BM_EmitterTickAtTheBounds)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->ArgNames({"short_lives", "drawn"})
    ->Unit(benchmark::kMillisecond);

// A far first move: an item 700 s in, its 100,000 particles living ten minutes. The budget's ticks
// from an empty emitter, drawn.
static void BM_EmitterFarMove(benchmark::State& state)
{
    rvBench::CollectingDisplay display;
    FarMoves(
        state, []() { return AtTheBounds(600.0f, 600.0f); },
        [&display](fxParticleEmitter* e, float fTime) { return FrameAt(e, display._p, fTime); }, 700.0f);
}
BENCHMARK(BM_EmitterFarMove)->Unit(benchmark::kMillisecond);

// A move back and forth: 20,000 particles living a minute, played two minutes (a snapshot every
// 5 s), then moved back 17.5 s and on to where it was, each a snapshot restored and the rest run.
static void BM_EmitterMoveBack(benchmark::State& state)
{
    rvBench::CollectingDisplay display;
    fxParticleEmitter* e = AtTheBounds(60.0f, 60.0f);
    e->_nParticleMax = 20000;
    e->_nEmission = 20000;
    for (float t = 0.0f; t <= 120.0f; t += 0.25f)
        FrameAt(e, display._p, t);
    MovesBackAndOn(
        state, [&](float fTime) { return FrameAt(e, display._p, fTime); }, e->_Ticks, 102.5f, 120.0f);
    Stop(e);
}
BENCHMARK(BM_EmitterMoveBack)->Unit(benchmark::kMillisecond);

namespace
{
// The demo's recorded game, started, its item as long as asked.
fxAsteroid* RecordedGame(int nEnd)
{
    const std::string bytes = rvTest::ReadFileBytes(rvTest::SourcePath("Data/input/Asteroid.input"));
    auto* g = static_cast<fxAsteroid*>(fxAsteroid::Create(fxAsteroid::RegisterAttributes()));
    g->_sRecordFile.clear();
    g->_nEnd = nEnd;
    g->SetState(State_DemoStarted);
    g->_aInputs.assign(bytes.begin(), bytes.end());
    g->SetState(State_EffectStarted);
    return g;
}

// One frame of the game at fTime, as FrameAt for the emitter.
rvSimulationTicks::Plan GameFrameAt(fxAsteroid* g, vector_display* pDisplay, float fTime)
{
    rvSimulationFrame frame;
    pDisplay->npoints = 0;
    g->_fTime = fTime;
    const rvSimulationTicks::Plan plan = g->Advance();
    g->Draw();
    return plan;
}
} // namespace

// The recorded game asked 1000 s into its item: the steps the budget buys from a fresh game.
static void BM_AsteroidFarMove(benchmark::State& state)
{
    rvBench::CollectingDisplay display;
    const auto frameAt = [&display](fxAsteroid* g, float fTime) { return GameFrameAt(g, display._p, fTime); };
    FarMoves(
        state,
        [&frameAt]()
        {
            fxAsteroid* g = RecordedGame(1 << 30);
            frameAt(g, 0.0f);
            return g;
        },
        frameAt, 1000.0f);
}
BENCHMARK(BM_AsteroidFarMove)->Unit(benchmark::kMillisecond);

// The recorded game played a minute, a frame every sixtieth, then moved back 7.5 s and on to
// where it was: each a snapshot restored and the rest run.
static void BM_AsteroidMoveBack(benchmark::State& state)
{
    rvBench::CollectingDisplay display;
    fxAsteroid* g = RecordedGame(1 << 30);
    for (int n = 0; n <= 60 * 60; ++n)
        GameFrameAt(g, display._p, float(n / 60.0));
    MovesBackAndOn(
        state, [&](float fTime) { return GameFrameAt(g, display._p, fTime); }, g->_Ticks, 52.5f, 60.0f);
    Stop(g);
}
BENCHMARK(BM_AsteroidMoveBack)->Unit(benchmark::kMillisecond);

// The recorded game's steps without drawing, a step a frame: what a unit of its cost is worth
// (ns_per_unit: the time over the units StepCost gave its steps).
static void BM_AsteroidStepCost(benchmark::State& state)
{
    rvBench::CollectingDisplay display;
    double fUnits = 0.0;
    long nSteps = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        fxAsteroid* g = RecordedGame(1 << 30);
        GameFrameAt(g, display._p, 0.0f);
        state.ResumeTiming();
        for (int n = 1; n < int(g->_aInputs.size()); ++n)
        {
            fUnits += g->StepCost() + rvSimulationTicks::kTickCost;
            g->_fTime = float(n / 60.0);
            g->Advance();
            ++nSteps;
        }
        state.PauseTiming();
        Stop(g);
        state.ResumeTiming();
    }
    state.counters["steps"] = double(nSteps) / double(state.iterations());
    state.counters["units_per_step"] = fUnits / double(nSteps);
    state.counters["ns_per_unit"] =
        benchmark::Counter(fUnits / double(state.iterations()), benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_AsteroidStepCost)->Unit(benchmark::kMillisecond);

// A whole frame on the GL vector display (run under Xvfb; on Mesa llvmpipe the GL work is CPU
// work): 100,000 particles that live ten minutes, a tick, their lines drawn, decay and glow, the
// frame presented and finished. What the drawing of the bounds costs a frame.
static void BM_EmitterGLFrameAtTheBounds(benchmark::State& state)
{
    if (!rvBench::OpenDefault(state)) return;
    fxParticleEmitter* e = AtTheBounds(600.0f, 600.0f);
    rvBench::Frame(e);
    for (auto _ : state)
        rvBench::Frame(e);
    state.counters["particles"] = double(e->_aParticles.size());
    Stop(e);
    rvSceneDisplay::Shutdown();
}
BENCHMARK(BM_EmitterGLFrameAtTheBounds)->Unit(benchmark::kMillisecond);
