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
// for every step of the first ten hours on this grid (not on every grid: on one of 25 ticks a second
// the step from tick 1 to tick 5 misses by a rounding).
inline float NextDumpStep(float now, float target)
{
    long tick = DumpTickAtOrAfter(now);
    if (DumpTickTime(tick) > now) --tick; // the last tick at or before now
    const long coarse = (tick / kDumpTicksPerCoarseStep + 1) * kDumpTicksPerCoarseStep;
    const long next = coarse <= DumpTickAtOrAfter(target) - kDumpFineTicks ? coarse : tick + 1;
    return DumpTickTime(next) - now;
}
} // namespace rvBench
