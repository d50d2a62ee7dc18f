#pragma once
// The frame dump's clock (BM_DemoFrameDump): a grid of twentieths of a second, fixed from the
// demo's start. The timeline moves a quarter of a second at a time (on the grid's multiples of
// five) until it is within two seconds of the next time asked, then a twentieth at a time to the
// first tick at or after it, where that time's frame is taken. The times a frame's run-up passes
// through are the grid's own, whatever other times are asked, and each is reached exactly: a time
// summed from thousands of equal steps drifts by rounding (144 s asked alone was shown at
// 144.0001 s, after every 2 s from 80 s at 144.004 s, either side of a kick). No GL here, so the
// tests run the clock as the dump does.
#include <cmath>
#include <cstdio>
#include <string>

namespace rvBench
{
constexpr long kDumpTicksPerSecond = 20, kDumpTicksPerCoarseStep = 5,
               kDumpFineTicks = 2 * kDumpTicksPerSecond;

// The time of a tick, as the timeline holds it (single precision).
inline float DumpTickTime(long tick)
{
    return float(double(tick) / double(kDumpTicksPerSecond));
}

// The first tick whose time is at or after t (t from 0 to six days, where every tick's time is a
// float of its own). t times 20 is exact in double precision, so its floor is the last tick whose
// exact time is at or before t, and that tick's float is too. Where it is below t (t off the grid,
// or a tick's float that rounds down: 0.35 s, tick 7, floors to 6) the next tick is the first: its
// exact time is past t, its float at or after it.
inline long DumpTickAtOrAfter(float t)
{
    const long tick = long(std::floor(double(t) * double(kDumpTicksPerSecond)));
    return DumpTickTime(tick) < t ? tick + 1 : tick;
}

// The step a timeline at `now` takes on its way to the frame at `target`: to the next coarse tick
// while that stays two seconds short of the target's tick, else to the next tick. From a tick's
// time (the timeline starts at 0 and each step lands on a tick), the difference of the two times
// lands on the next one exactly when the timeline adds it to `now` in single precision: so it does
// for every step of the first ten hours on this grid, of any length (not on every grid: on one of 25
// ticks a second the step from tick 1 to tick 5 misses by a rounding).
// nCoarseTicks: the run-up's coarse step in ticks (a quarter of a second by default).
inline float NextDumpStep(float now, float target, long nCoarseTicks = kDumpTicksPerCoarseStep)
{
    long tick = DumpTickAtOrAfter(now);
    if (DumpTickTime(tick) > now) --tick; // the last tick at or before now
    const long coarse = (tick / nCoarseTicks + 1) * nCoarseTicks;
    const long next = coarse <= DumpTickAtOrAfter(target) - kDumpFineTicks ? coarse : tick + 1;
    return DumpTickTime(next) - now;
}

// How the timeline reaches each time asked (MORVANE_FRAME_RUNUP): by default one run from the start
// in coarse steps of a quarter of a second; "alone": each time from a new start, the timeline
// jumping at once to the fine steps' first tick; "every:S": one run from the start in steps of S
// seconds; "from:B:S": each time from a new start, jumping to B seconds before it, then in steps of S
// seconds. Every way ends with the same twentieths over the last two seconds at least. An unusable
// value gives bUsable false.
struct RunUp
{
    bool bUsable = true;
    bool bRestart = false; // each time from a new start of the timeline
    long nJumpTicks = -1;  // with bRestart: ticks before the time the first step lands on
    long nCoarseTicks = kDumpTicksPerCoarseStep;
};

inline RunUp ReadRunUp(const char* psz)
{
    RunUp r;
    if (!psz || !*psz) return r;
    double a = 0.0, b = 0.0;
    char tail = 0;
    auto ticks = [](double s) { return long(std::lround(s * double(kDumpTicksPerSecond))); };
    if (std::string(psz) == "alone")
    {
        r.bRestart = true;
        r.nJumpTicks = kDumpFineTicks;
    }
    else if (std::sscanf(psz, "every:%lf%c", &a, &tail) == 1 && a >= 0.05 && a <= 600.0)
        r.nCoarseTicks = ticks(a);
    else if (std::sscanf(psz, "from:%lf:%lf%c", &a, &b, &tail) == 2 && a >= 2.0 && a <= 600.0 && b >= 0.05 &&
             b <= 600.0)
    {
        r.bRestart = true;
        r.nJumpTicks = ticks(a);
        r.nCoarseTicks = ticks(b);
    }
    else
        r.bUsable = false;
    return r;
}
} // namespace rvBench
