// The frame dump's clock: the frame at a time is taken at the same time, after the same run-up,
// whatever other times are asked, and every time the timeline passes through is a tick's, summed
// exactly as the timeline sums its steps.
#include "../../bench/BenchFrameClock.h"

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
