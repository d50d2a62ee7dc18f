// The clocked simulations at their bounds, without GL: the flock of 2,000 boids over a minute of
// play at 60 and at 10 frames a second (its frames' times should stay flat: a flock that cannot
// keep up falls behind the clock, it never asks more of the next frame), its far first frame and a
// move back; frames of 50 and 100 such flocks, flat and nested, within one budget; and what a work unit of the clock (rvSimulationTicks) costs in each of the flock, the
// sea, the attractor and the circuit board at their bounds, which the clock's budget assumes to be
// about 25 ns (kFrameBudget units a tenth of a second).
#include "TestSupport.h"
#include "effects/fxBackCircuit/fxBackCircuit.h"
#include "effects/fxLorenz/fxLorenz.h"
#include "effects/fxSea/fxSea.h"
#include "effects/fxSwarm/fxSwarm.h"
#include "rvSceneDisplay.h"
#include "Display/rvBufferDisplay.h"
#include "vector_display/vector_display.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <numeric>
#include <optional>
#include <vector>

namespace
{
// A collecting display (and a buffer for the board's sizes) made current for the life of the object.
struct Display
{
    Display()
    {
        vector_display_create(&_p, 640, 360);
        rvSceneDisplay::_pCurrentDisplay = _p;
        _Buffer._nWidth = 1280;
        _Buffer._nHeight = 720;
        _pSavedBuffer = rvSceneDisplay::_pCurrentBuffer;
        rvSceneDisplay::_pCurrentBuffer = &_Buffer;
    }
    ~Display()
    {
        rvSceneDisplay::_pCurrentDisplay = nullptr;
        rvSceneDisplay::_pCurrentBuffer = _pSavedBuffer;
        vector_display_destroy(_p);
    }
    vector_display* _p = nullptr;
    rvBufferDisplay _Buffer;
    rvBufferDisplay* _pSavedBuffer = nullptr;
};

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The processor time of this thread, in seconds: what a unit costs, whatever else the machine runs.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The flock at its bound: 2,000 boids, otherwise its defaults, an item of an hour.
fxSwarm* LargestFlock()
{
    auto* s = static_cast<fxSwarm*>(fxSwarm::Create(fxSwarm::RegisterAttributes()));
    s->_nBoidCount = fxSwarm::kMaxBoids;
    s->_nEnd = 60 * 60 * 60;
    s->SetState(State_EffectStarted);
    return s;
}

void Stop(fxBase* e)
{
    e->SetState(State_DemoStoped);
    delete e;
}

// One frame as the timeline makes it: the frame's budget open, the effect at its local time.
double FrameAt(fxBase& e, vector_display* pDisplay, float fTime)
{
    const auto t0 = std::chrono::steady_clock::now();
    rvSimulationFrame frame;
    pDisplay->npoints = 0;
    pDisplay->ndots = 0;
    e._fSeekTime = fTime;
    e.Update();
    return Seconds(t0);
}
} // namespace

// A minute of play of the largest flock at range(0) frames a second: the times of its frames, those
// of its first and last ten seconds, and how far it is behind the clock at the end.
static void BM_FlockMinuteOfPlay(benchmark::State& state)
{
    Display display;
    const int nPerSecond = int(state.range(0));
    for (auto _ : state)
    {
        fxSwarm* s = LargestFlock();
        std::vector<double> aMs;
        for (int i = 1; i <= 60 * nPerSecond; ++i)
            aMs.push_back(1e3 * FrameAt(*s, display._p, float(double(i) / nPerSecond)));
        const auto mean = [](std::vector<double>::const_iterator a, std::vector<double>::const_iterator b)
        { return a == b ? 0.0 : std::accumulate(a, b, 0.0) / double(b - a); };
        state.counters["first_10s_ms"] = mean(aMs.begin(), aMs.begin() + 10 * nPerSecond);
        state.counters["last_10s_ms"] = mean(aMs.end() - 10 * nPerSecond, aMs.end());
        state.counters["behind_ticks"] = double(s->_Ticks.Behind());
        std::sort(aMs.begin(), aMs.end());
        state.counters["frame_median_ms"] = aMs[aMs.size() / 2];
        state.counters["frame_worst_ms"] = aMs.back();
        Stop(s);
    }
}
BENCHMARK(BM_FlockMinuteOfPlay)->Arg(60)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

// The largest flock's first frame range(0) seconds into its item (an item starting that long before
// the timeline's 0), and a move back from 12 s to 7 s after a play to 12 s (a snapshot at 5 s).
static void BM_FlockFarStart(benchmark::State& state)
{
    Display display;
    for (auto _ : state)
    {
        state.PauseTiming();
        fxSwarm* s = LargestFlock();
        state.ResumeTiming();
        FrameAt(*s, display._p, float(state.range(0)));
        state.PauseTiming();
        Stop(s);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FlockFarStart)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

static void BM_FlockMoveBack(benchmark::State& state)
{
    Display display;
    fxSwarm* s = LargestFlock();
    for (int i = 1; i <= 12 * 60; ++i)
        FrameAt(*s, display._p, float(i) / 60.0f);
    state.counters["snapshots"] = double(s->_Ticks.Snapshots());
    for (auto _ : state)
    {
        FrameAt(*s, display._p, 7.0f);
        state.PauseTiming();
        FrameAt(*s, display._p, 12.0f);
        state.ResumeTiming();
    }
    Stop(s);
}
BENCHMARK(BM_FlockMoveBack)->Unit(benchmark::kMillisecond);

// Frames of range(0) flocks at their bound (2,000 boids, no trails) played at 10 frames a second
// for three seconds, range(1) 0: all in the timeline, 1: in nested timelines of five (their frames
// inside the outer one's). The frames' simulations share one budget whatever their number (about a
// tenth of a second and one tick), so a frame costs that and the drawing; the frame serves them by
// turns, so every flock moves within the last second.
static void BM_ManyFlocksFrame(benchmark::State& state)
{
    Display display;
    const size_t nFlocks = size_t(state.range(0));
    const bool bNested = state.range(1) != 0;
    for (auto _ : state)
    {
        std::vector<fxSwarm*> aFlocks;
        for (size_t i = 0; i < nFlocks; ++i)
        {
            aFlocks.push_back(LargestFlock());
            aFlocks.back()->_nDrawLength = 0;
        }
        std::vector<double> aMs;
        std::vector<long> aDoneBefore(nFlocks, 0);
        const int nFrames = 30;
        for (int nFrame = 1; nFrame <= nFrames; ++nFrame)
        {
            if (nFrame == nFrames - 10)
                for (size_t i = 0; i < nFlocks; ++i)
                    aDoneBefore[i] = aFlocks[i]->_Ticks.Done();
            const auto t0 = std::chrono::steady_clock::now();
            rvSimulationFrame frame;
            for (size_t i = 0; i < nFlocks; i += 5)
            {
                std::optional<rvSimulationFrame> nested;
                if (bNested) nested.emplace();
                for (size_t j = i; j < std::min(i + 5, nFlocks); ++j)
                    FrameAt(*aFlocks[j], display._p, float(nFrame) / 10.0f);
            }
            aMs.push_back(1e3 * Seconds(t0));
        }
        size_t nMoved = 0;
        for (size_t i = 0; i < nFlocks; ++i)
            nMoved += aFlocks[i]->_Ticks.Done() > aDoneBefore[i] ? 1 : 0;
        state.counters["first_frame_ms"] = aMs.front();
        std::sort(aMs.begin(), aMs.end());
        state.counters["frame_median_ms"] = aMs[aMs.size() / 2];
        state.counters["frame_worst_ms"] = aMs.back();
        state.counters["moved_last_second"] = double(nMoved);
        for (fxSwarm* s : aFlocks)
            Stop(s);
    }
}
BENCHMARK(BM_ManyFlocksFrame)->Args({50, 0})->Args({50, 1})->Args({100, 1})->Iterations(1)->Unit(benchmark::kSecond);

namespace
{
// The path picture of the data folder, for the board.
fxBackCircuit* LargestBoard()
{
    auto* c = static_cast<fxBackCircuit*>(fxBackCircuit::Create(fxBackCircuit::RegisterAttributes()));
    const std::string png = rvTest::ReadFileBytes(rvTest::SourcePath("Data/img/circuitPath.png"));
    if (!c->LoadPath(reinterpret_cast<const uint8_t*>(png.data()), int(png.size()))) return c;
    c->_nElectronCount = fxBackCircuit::MAX_ELECTRONS;
    c->_vSpeed01 = glm::vec2(120.0f);
    c->FitElectronCount();
    c->_vStartElectrons = c->_vElectrons;
    c->_nStartRandomState = c->_nRandomState;
    return c;
}
} // namespace

// Nanoseconds (of processor time) a work unit of the clock takes, at range(0): 0 the flock (2,000
// boids, its trails at their bound; 4 at their default), 1 the sea (4,096 waves, half of them born each tick), 2 the attractor (100,000
// dots), 3 the circuit board (10,000 electrons): ten seconds of ticks from a state a second in,
// without the drawing.
static void BM_ClockUnit(benchmark::State& state)
{
    Display display;
    fxBase* e = nullptr;
    std::function<double()> cost;
    rvSimulationTicks* pTicks = nullptr;
    switch (state.range(0))
    {
    case 0:
    case 4:
    {
        auto* s = static_cast<fxSwarm*>(fxSwarm::Create(fxSwarm::RegisterAttributes()));
        s->_nBoidCount = fxSwarm::kMaxBoids;
        s->_nDrawLength = state.range(0) == 0 ? fxSwarm::kMaxTrail : 15;
        s->SetState(State_EffectStarted);
        cost = [s] { return s->TickCost(); };
        pTicks = &s->_Ticks;
        e = s;
        break;
    }
    case 1:
    {
        auto* s = static_cast<fxSea*>(fxSea::Create(fxSea::RegisterAttributes()));
        s->_nWaveCount = fxSea::MAX_WAVES;
        s->_fWaveLifeMin = s->_fWaveLifeMax = 1.0f / 30.0f;
        s->SetState(State_EffectStarted);
        cost = [s] { return s->TickCost(); };
        pTicks = &s->_Ticks;
        e = s;
        break;
    }
    case 2:
    {
        auto* l = static_cast<fxLorenz*>(fxLorenz::Create(fxLorenz::RegisterAttributes()));
        l->_nSeed = 1;
        l->_nCountMax = l->_nCountStart = fxLorenz::kMaxDots;
        l->SetState(State_EffectStarted);
        cost = [l] { return l->TickCost(); };
        pTicks = &l->_Ticks;
        e = l;
        break;
    }
    default:
    {
        fxBackCircuit* c = LargestBoard();
        cost = [c] { return c->TickCost(); };
        pTicks = &c->_Ticks;
        e = c;
        break;
    }
    }
    e->_nEnd = 60 * 60 * 60;
    e->_fFadeIn = e->_fFadeOut = 0.0f;
    const auto at = [&](float t)
    {
        display._p->npoints = 0;
        display._p->ndots = 0;
        e->_fTime = t;
        e->Render();
    };
    // Frames of a few ticks each (as many as the budget allows, up to ten), less the same frames
    // drawn again without a tick.
    const auto timed = [&](float t)
    {
        const double t0 = ThreadSeconds();
        at(t);
        return ThreadSeconds() - t0;
    };
    double fUnits = 0.0, fSeconds = 0.0;
    for (auto _ : state)
    {
        pTicks->Reset();
        at(1.0f);
        const long nStep = std::clamp(rvSimulationTicks::Affordable(cost()), 1L, 10L);
        for (long n = 60 + nStep; n <= 660; n += nStep)
        {
            const double fTick = rvSimulationTicks::kTickCost + cost();
            const long nBefore = pTicks->Done();
            const float t = float(rvSimulationTicks::TimeOf(n));
            const double fWith = timed(t);
            fSeconds += fWith - timed(t);
            fUnits += double(pTicks->Done() - nBefore) * fTick;
        }
    }
    state.counters["ns_per_unit"] = fSeconds * 1e9 / fUnits;
    state.counters["units_per_tick"] = cost();
    if (auto* f = dynamic_cast<fxSwarm*>(e)) state.counters["examined"] = f->_fExamined;
    if (auto* c = dynamic_cast<fxBackCircuit*>(e))
    {
        delete c; // never started: no data pack, no texture
        return;
    }
    Stop(e);
}
BENCHMARK(BM_ClockUnit)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);
