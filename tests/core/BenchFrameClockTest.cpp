// The frame dump's clock: the frame at a time is taken at the same time, after the same run-up,
// whatever other times are asked, and every time the timeline passes through is a tick's, summed
// exactly as the timeline sums its steps.
#include "BenchFrameClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct DumpRun
{
    std::vector<float> visited; // the timeline's times, frame by frame
    std::vector<float> shown;   // the time each asked frame was taken at
};

// The dump's loop without the pictures: the timeline adds each step in single precision; a
// time's frame is the first at or after it.
DumpRun Play(const std::vector<float>& times)
{
    DumpRun run;
    float now = 0.f;
    size_t next = 0;
    while (next < times.size())
    {
        now += rvBench::NextDumpStep(now, times[next]);
        run.visited.push_back(now);
        for (; next < times.size() && now >= times[next]; ++next)
            run.shown.push_back(now);
    }
    return run;
}

// The times visited in the two seconds before t.
std::vector<float> RunUp(const DumpRun& run, float t)
{
    std::vector<float> out;
    for (float v : run.visited)
        if (v > t - 2.f && v <= t) out.push_back(v);
    return out;
}

std::vector<float> Every(float from, float to, float step)
{
    std::vector<float> out;
    for (float t = from; t <= to; t += step)
        out.push_back(t);
    return out;
}
} // namespace

TEST(BenchFrameClock, TheFrameAtATimeDoesNotDependOnTheOtherTimesAsked)
{
    const struct
    {
        float t;
        std::vector<float> others;
    } cases[] = {
        {144.f, Every(80.f, 142.f, 2.f)}, // fine steps over a minute before it
        {144.f, Every(2.f, 142.f, 2.f)},
        {144.f, {84.f}},
        {114.4f, Every(100.f, 114.f, 1.f)},
        {39.375f, {10.f, 38.3f, 39.f}}, // another time within its run-up
        {0.1f, {0.05f}},
        {202.4f, Every(1.f, 202.f, 1.f)},
    };
    for (const auto& c : cases)
    {
        const DumpRun alone = Play({c.t});
        std::vector<float> asked = c.others;
        asked.push_back(c.t);
        const DumpRun together = Play(asked);
        ASSERT_EQ(alone.shown.size(), 1u);
        ASSERT_EQ(together.shown.size(), asked.size());
        // Shown at the first tick at or after it, exactly, in both runs.
        EXPECT_EQ(alone.shown[0], rvBench::DumpTickTime(rvBench::DumpTickAtOrAfter(c.t))) << c.t;
        EXPECT_EQ(together.shown.back(), alone.shown[0]) << c.t;
        EXPECT_GE(alone.shown[0], c.t);
        EXPECT_LT(alone.shown[0] - c.t, 0.05f);
        // The same twentieths of a second before it.
        EXPECT_EQ(RunUp(together, c.t), RunUp(alone, c.t)) << c.t;
        EXPECT_EQ(RunUp(alone, c.t).size(), size_t(c.t >= 2.f ? 40 : int(c.t * 20.f + 0.5f))) << c.t;
        // Every time passed through is a tick's, however long the sum.
        for (float v : together.visited)
            ASSERT_EQ(v, rvBench::DumpTickTime(rvBench::DumpTickAtOrAfter(v))) << c.t << " " << v;
    }
}

TEST(BenchFrameClock, MovesAQuarterOfASecondAtATimeFarFromTheTimeAsked)
{
    const DumpRun run = Play({100.f});
    // 0 to 98 by quarters (392 frames), then 40 twentieths to 100.
    EXPECT_EQ(run.visited.size(), 392u + 40u);
    EXPECT_EQ(run.visited[391], 98.f);
    EXPECT_EQ(run.visited.back(), 100.f);
}

// The first tick at or after a time: on the grid, off it, and at a tick whose float rounds below its
// exact time (0.35 s floors to tick 6). From a time off the grid (a timeline that did not start on
// it), the next step goes to the next tick after the last one at or before it.
TEST(BenchFrameClock, FindsTheTickAtOrAfterATimeOnAndOffTheGrid)
{
    const struct
    {
        float t;
        long tick;
    } ticks[] = {{0.f, 0},   {0.05f, 1},     {0.12f, 3},    {0.35f, 7},
                 {0.36f, 8}, {39.375f, 788}, {144.f, 2880}, {3.6f, 72}};
    for (const auto& c : ticks)
        EXPECT_EQ(rvBench::DumpTickAtOrAfter(c.t), c.tick) << c.t;
    const struct
    {
        float now, target, to;
    } steps[] = {{0.12f, 0.3f, 0.15f}, {0.12f, 10.f, 0.25f}, {0.35f, 0.5f, 0.4f}, {0.3f, 10.f, 0.5f}};
    for (const auto& c : steps)
        EXPECT_EQ(c.now + rvBench::NextDumpStep(c.now, c.target), c.to) << c.now << " to " << c.target;
}

// Every step from a tick, fine or coarse, lands on its tick exactly in single precision, over the
// first ten hours: no correction of the step is needed on this grid.
TEST(BenchFrameClock, EveryStepFromATickLandsOnItsTickForTenHours)
{
    long missed = 0, first = -1;
    for (long tick = 0; tick < 10 * 3600 * rvBench::kDumpTicksPerSecond; ++tick)
    {
        const float now = rvBench::DumpTickTime(tick);
        const long coarse = (tick / rvBench::kDumpTicksPerCoarseStep + 1) * rvBench::kDumpTicksPerCoarseStep;
        const float fine = now + rvBench::NextDumpStep(now, rvBench::DumpTickTime(tick + 1));
        const float far = now + rvBench::NextDumpStep(now, rvBench::DumpTickTime(tick + 1000));
        if (fine != rvBench::DumpTickTime(tick + 1) || far != rvBench::DumpTickTime(coarse))
        {
            ++missed;
            if (first < 0) first = tick;
        }
    }
    EXPECT_EQ(missed, 0) << "first from tick " << first;
}
