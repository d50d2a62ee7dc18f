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

// The first tick whose time is at or after t (t from 0 on).
inline long DumpTickAtOrAfter(float t)
{
    long tick = long(std::floor(double(t) * double(kDumpTicksPerSecond)));
    while (DumpTickTime(tick) < t)
        ++tick;
    while (tick > 0 && DumpTickTime(tick - 1) >= t)
        --tick;
    return tick;
}

// The step a timeline at `now` takes on its way to the frame at `target`: to the next coarse tick
// while that stays two seconds short of the target's tick, else to the next tick; the step lands
// on the tick's time exactly when the timeline adds it to `now` in single precision.
inline float NextDumpStep(float now, float target)
{
    long tick = DumpTickAtOrAfter(now);
    if (DumpTickTime(tick) > now) --tick; // the last tick at or before now
    const long coarse = (tick / kDumpTicksPerCoarseStep + 1) * kDumpTicksPerCoarseStep;
    const long next = coarse <= DumpTickAtOrAfter(target) - kDumpFineTicks ? coarse : tick + 1;
    const float to = DumpTickTime(next);
    float step = to - now;
    for (int i = 0; i < 4 && now + step != to; ++i)
        step = std::nextafter(step, now + step < to ? INFINITY : -INFINITY);
    return step;
}
} // namespace rvBench
