// The index of windows: a query finds exactly the windows a walk of the whole list finds.
#include "Sequencer/rvWindowIndex.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// What the timeline's walk of every item decides, window by window.
std::vector<int> Walk(const std::vector<rvWindowIndex::Window>& windows, float t)
{
    // Brute-force reference: a window holds t when start/60 <= t < end/60, so its end frame is
    // excluded and a zero-length or reversed window never holds anything. NaN fails both
    // comparisons and is found nowhere. Indices come back in list order.
    std::vector<int> inside;
    for (size_t i = 0; i < windows.size(); ++i)
        if (t >= windows[i].nStart / 60.0f && t < windows[i].nEnd / 60.0f) inside.push_back(int(i));
    return inside;
}

std::vector<int> Query(const rvWindowIndex& index, float t)
{
    std::vector<int> found;
    // Query appends to the vector it is given, so a fresh vector is passed here.
    index.Query(t, found);
    return found;
}

// The times at and around every boundary of these windows, and a few beyond them.
std::vector<float> Probes(const std::vector<rvWindowIndex::Window>& windows)
{
    // Fixed probes reach beyond every window. NaN and the infinities test the comparisons at their
    // edges.
    std::vector<float> times{-1.f, 0.f, 1e9f, -INFINITY, INFINITY, NAN};
    for (const rvWindowIndex::Window& w : windows)
        for (int f : {w.nStart, w.nEnd})
        {
            const float t = f / 60.0f;
            // For each boundary frame f, this adds t = f/60, the floats just below and above it,
            // and the point half a frame later. For example, f = 60 gives 1.0, its two neighbours,
            // and about 1.0083.
            times.insert(times.end(),
                         {t, std::nextafter(t, -INFINITY), std::nextafter(t, INFINITY), t + 0.5f / 60.f});
        }
    return times;
}
} // namespace

TEST(WindowIndex, FindsWhatAWalkOfEveryWindowFinds)
{
    const struct
    {
        const char* what;
        std::vector<rvWindowIndex::Window> windows;
    } cases[] = {
        {"empty", {}},
        {"one", {{60, 120}}},
        {"disjoint", {{0, 2}, {2, 4}, {10, 12}, {4, 6}}},
        {"touching: the end frame belongs to the next", {{0, 60}, {60, 120}, {120, 180}}},
        {"nested and overlapping", {{0, 600}, {60, 120}, {90, 300}, {100, 110}, {0, 600}}},
        {"a long one first over many short ones",
         {{0, 1000}, {10, 11}, {20, 21}, {30, 31}, {40, 41}, {50, 51}}},
        {"zero length and reversed never hold a time", {{90, 90}, {100, 80}, {0, 0}, {85, 95}}},
        {"same start, list order kept", {{30, 40}, {30, 90}, {30, 31}, {30, 30}}},
        {"negative frames", {{-120, -60}, {-60, 0}, {-1, 1}}},
        {"frames past single precision", {{INT_MAX - 10, INT_MAX}, {16777217, 16777219}, {INT_MIN, INT_MAX}}},
    };
    // Each case builds a fresh index. Every probe must return the same indices, in the same order,
    // as Walk.
    for (const auto& c : cases)
    {
        rvWindowIndex index;
        index.Build(c.windows);
        for (float t : Probes(c.windows))
            EXPECT_EQ(Query(index, t), Walk(c.windows, t)) << c.what << ", t=" << t;
    }
}

TEST(WindowIndex, ManyRandomWindowsAndTheLargestEnd)
{
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round)
    {
        std::vector<rvWindowIndex::Window> windows;
        // n can be 0, so the empty list is covered.
        const int n = int(random() % 300);
        for (int i = 0; i < n; ++i)
        {
            const int start = int(random() % 2000) - 100;
            // Every fourth round uses lengths 0 to 2, giving many zero-length windows. The other
            // rounds use lengths from -20 to 379, which include reversed windows.
            const int length = round % 4 == 0 ? int(random() % 3) : int(random() % 400) - 20;
            windows.push_back({start, start + length});
        }
        rvWindowIndex index;
        index.Build(windows);
        int largest = INT_MIN;
        for (const rvWindowIndex::Window& w : windows)
            largest = std::max(largest, w.nEnd);
        EXPECT_EQ(index.MaxEnd(INT_MIN), largest);
        for (float t : Probes(windows))
            ASSERT_EQ(Query(index, t), Walk(windows, t)) << "round " << round << ", t=" << t;
    }
}

TEST(WindowIndex, AQueryAppendsAndABuildReplaces)
{
    rvWindowIndex index;
    index.Build({{0, 60}, {30, 90}});
    // At 0.75 s both windows hold, and their indices 0 and 1 follow the 7 already in the vector.
    std::vector<int> found{7};
    index.Query(0.75f, found);
    EXPECT_EQ(found, (std::vector<int>{7, 0, 1}));
    // A new Build replaces the old windows. 10.5 s lies in [600/60, 660/60).
    index.Build({{600, 660}});
    EXPECT_EQ(Query(index, 0.75f), std::vector<int>{});
    EXPECT_EQ(Query(index, 10.5f), std::vector<int>{0});
    EXPECT_EQ(index.MaxEnd(-1), 660);
    index.Build({});
    // With no windows, MaxEnd returns its argument.
    EXPECT_EQ(index.MaxEnd(-1), -1);
}
