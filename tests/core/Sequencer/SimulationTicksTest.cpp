#include "Sequencer/rvSimulationTicks.h"
#include "StopGuard.h"
#include "rvMessage.h"
#include "rvPlaySchedule.h"
#include "rvStop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <deque>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace
{
// A toy simulation: each tick gives birth to one particle named by its tick, which lives nLife
// ticks; a flock-like one (nLife 0) keeps every particle.
struct Births
{
    long nLife;
    std::deque<long> live;
    rvSimulationTicks ticks;
    explicit Births(long nLifeTicks) : nLife(nLifeTicks), ticks(nLifeTicks) {}
    long nRun = 0;

    // As an effect runs it: the plan to the time, run (a restart empties, each tick in order).
    void To(double fTime)
    {
        ticks.Run(
            fTime, [this]() { live.clear(); },
            [this](long n)
            {
                while (nLife > 0 && !live.empty() && live.front() <= n - nLife)
                    live.pop_front();
                live.push_back(n);
                ++nRun;
            });
    }
};

// A simulation that never forgets, with snapshots: its state is a hash of every tick run since
// its start and of the value of each tick's time (a driven speed), so that a state is the run
// from the start only if every tick was run once, in order, at its own time.
struct Mixer
{
    uint64_t nState = 0;
    double fValue = 0.0;   // the value of the time last applied
    double fCost = 1.0;    // work units a tick
    double fRestartCost = -1.0; // the cost a restart leaves (negative: as it was)
    std::string sName = "the mixer";
    size_t nBytes = 64;    // what a snapshot says it holds
    bool bSnapshots = true;
    long nRun = 0, nRestored = 0;
    std::vector<long> aFirst; // the first tick of each restart
    rvSimulationTicks ticks;

    static uint64_t Mix(uint64_t h, uint64_t v)
    {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h * 0xff51afd7ed558ccdull;
    }
    // The state a run from the start reaches at tick nEnd.
    static uint64_t Expected(long nEnd)
    {
        uint64_t h = 0;
        for (long n = 0; n < nEnd; ++n)
            h = Mix(h, uint64_t(n) * 31 + uint64_t(std::llround(rvSimulationTicks::TimeOf(n + 1) * 1000.0)));
        return h;
    }

    rvSimulationTicks::Steps Steps()
    {
        rvSimulationTicks::Steps steps;
        steps.restart = [this](long nFirst)
        {
            nState = 0;
            if (fRestartCost >= 0.0) fCost = fRestartCost;
            aFirst.push_back(nFirst);
        };
        steps.tick = [this](long n)
        {
            nState = Mix(nState, uint64_t(n) * 31 + uint64_t(std::llround(fValue * 1000.0)));
            ++nRun;
        };
        steps.cost = [this]() { return fCost; };
        steps.at = [this](double fTime) { fValue = fTime; };
        if (bSnapshots)
        {
            steps.save = [this](size_t& n)
            {
                n = nBytes;
                return std::make_shared<rvSnapshotOf<uint64_t>>(nState);
            };
            steps.restore = [this](const rvSimulationSnapshot& s)
            {
                nState = rvSnapshotOf<uint64_t>::Of(s);
                ++nRestored;
            };
        }
        steps.name = [this]() { return sName; };
        return steps;
    }
    rvSimulationTicks::Plan To(double fTime) { return ticks.Run(fTime, Steps()); }
    // Plays from the time it is at to fTo in frames of fStep.
    void Play(double fFrom, double fTo, double fStep)
    {
        for (double t = fFrom; t < fTo; t += fStep)
            To(t);
        To(fTo);
    }
};

std::vector<double> Steps(double fFrom, double fTo, double fStep)
{
    std::vector<double> times;
    for (double t = fFrom; t < fTo; t += fStep)
        times.push_back(t);
    times.push_back(fTo);
    return times;
}
} // namespace

TEST(SimulationTicks, TheStateAtATimeDoesNotDependOnTheFramesThatLedThere)
{
    const double fAsked = 37.25;
    for (long nLife : {0L, 1L, 90L})
    {
        std::deque<long> first;
        const std::vector<std::vector<double>> runs = {
            {fAsked},                          // asked alone
            Steps(0.0, fAsked, 2.0),           // every 2 s from the start
            Steps(fAsked - 30.0, fAsked, 0.5), // every 0.5 s from 30 s before
            Steps(0.0, fAsked, 1.0 / 24.0),
            Steps(0.0, fAsked, 1.0 / 144.0),
            {50.0, 3.0, fAsked}, // a seek back and on
        };
        for (size_t r = 0; r < runs.size(); ++r)
        {
            Births sim(nLife);
            for (double t : runs[r])
                sim.To(t);
            if (r == 0) first = sim.live;
            ASSERT_FALSE(sim.live.empty()) << "life " << nLife << ", run " << r;
            EXPECT_EQ(sim.live, first) << "life " << nLife << ", run " << r;
            EXPECT_EQ(sim.live.back(), 37 * 60 + 15 - 1) << "life " << nLife << ", run " << r;
            if (nLife > 0)
            {
                EXPECT_EQ(sim.live.size(), size_t(nLife));
            }
        }
    }
}

TEST(SimulationTicks, EachTickSeesTheValuesOfItsOwnTimeAndTheFrameItsOwnAfter)
{
    // Asked alone, in frames, and after a move back to a snapshot: the same state, each tick
    // having read its own time; the frame's time is applied last.
    const double fAsked = 12.34;
    const uint64_t nExpected = Mixer::Expected(rvSimulationTicks::TickAt(fAsked));
    Mixer alone;
    alone.To(fAsked);
    EXPECT_EQ(alone.nState, nExpected);
    EXPECT_EQ(alone.fValue, fAsked);
    Mixer played;
    played.Play(0.0, 30.0, 1.0 / 30.0);
    played.To(fAsked);
    EXPECT_EQ(played.nRestored, 1);
    EXPECT_EQ(played.nState, nExpected);
}

TEST(SimulationTicks, AFarMoveRunsWhatTheBudgetAffordsFromAStateItCanHave)
{
    struct Case
    {
        const char* pszWhat;
        long nMemory;
        double fCost;
        double fTime;
        rvSimulationTicks::Plan::Start eStart;
        bool bExact;
    };
    const long nLong = 10 * 60 * 60 * rvSimulationTicks::kPerSecond; // a life of ten hours
    const Case cases[] = {
        {"never forgets, in reach", 0, 1.0, 600.0, rvSimulationTicks::Plan::kGoOn, true},
        {"never forgets, 1e7 s", 0, 1.0, 1e7, rvSimulationTicks::Plan::kAfresh, false},
        {"never forgets, costly, 60 s", 0, 1e5, 60.0, rvSimulationTicks::Plan::kAfresh, false},
        {"forgets, 1e7 s", 120, 1.0, 1e7, rvSimulationTicks::Plan::kRestart, true},
        {"forgets, a life past the budget", nLong, 1e3, 1e7, rvSimulationTicks::Plan::kAfresh, false},
        {"a cost that is not a number", 0, std::nan(""), 100.0, rvSimulationTicks::Plan::kAfresh, false},
    };
    for (const Case& c : cases)
    {
        Mixer sim;
        sim.ticks.SetMemory(c.nMemory);
        sim.fCost = c.fCost;
        const rvSimulationTicks::Plan plan = sim.To(c.fTime);
        const long nTarget = rvSimulationTicks::TickAt(c.fTime);
        const double fCost = std::isnan(c.fCost) ? rvSimulationTicks::kFrameBudget : c.fCost;
        EXPECT_EQ(plan.eStart, c.eStart) << c.pszWhat;
        EXPECT_EQ(sim.ticks.Exact(), c.bExact) << c.pszWhat;
        EXPECT_EQ(sim.ticks.Done(), nTarget) << c.pszWhat;
        EXPECT_LE(double(sim.nRun) * (rvSimulationTicks::kTickCost + fCost), rvSimulationTicks::kFrameBudget)
            << c.pszWhat;
        // The state starts at the earliest tick in reach: the same one whatever came before.
        EXPECT_EQ(plan.nFirst, nTarget - sim.nRun) << c.pszWhat;
        EXPECT_EQ(sim.aFirst, plan.bRestart ? std::vector<long>{plan.nFirst} : std::vector<long>{}) << c.pszWhat;
        Mixer other;
        other.ticks.SetMemory(c.nMemory);
        other.fCost = c.fCost;
        other.To(c.fTime * 0.5);
        other.To(c.fTime);
        EXPECT_EQ(other.nState, sim.nState) << c.pszWhat;
    }
}

TEST(SimulationTicks, AMoveBackCostsAtMostASnapshotsTicks)
{
    Mixer sim;
    sim.Play(0.0, 200.0, 1.0 / 20.0);
    EXPECT_EQ(sim.ticks.Snapshots(), size_t(200 * rvSimulationTicks::kPerSecond / rvSimulationTicks::kSnapshotTicks));
    struct Move
    {
        double fTo;
        rvSimulationTicks::Plan::Start eStart;
    };
    // Back, back again, and forward to a time already played.
    for (const Move& m : {Move{97.3, rvSimulationTicks::Plan::kRestore}, Move{3.0, rvSimulationTicks::Plan::kRestart},
                          Move{151.0, rvSimulationTicks::Plan::kRestore}, Move{152.0, rvSimulationTicks::Plan::kGoOn}})
    {
        const long nBefore = sim.nRun;
        const rvSimulationTicks::Plan plan = sim.To(m.fTo);
        EXPECT_EQ(plan.eStart, m.eStart) << m.fTo;
        EXPECT_LE(sim.nRun - nBefore, rvSimulationTicks::kSnapshotTicks) << m.fTo;
        EXPECT_EQ(sim.nState, Mixer::Expected(rvSimulationTicks::TickAt(m.fTo))) << m.fTo;
    }
    // A state started afresh far from the start is not kept: a move back within what was played
    // after it starts afresh again, as the time asked alone does.
    Mixer far, alone;
    far.Play(1e7, 1e7 + 20.0, 0.5);
    EXPECT_EQ(far.ticks.Snapshots(), 0u);
    EXPECT_EQ(far.To(1e7 + 12.0).eStart, rvSimulationTicks::Plan::kAfresh);
    alone.To(1e7 + 12.0);
    EXPECT_EQ(far.nState, alone.nState);
    // Without snapshots the same move back starts from the start.
    Mixer bare;
    bare.bSnapshots = false;
    bare.Play(0.0, 200.0, 1.0);
    EXPECT_EQ(bare.To(97.3).eStart, rvSimulationTicks::Plan::kRestart);
}

TEST(SimulationTicks, SnapshotsStayBoundedOverALongItemAndMovesBackStayExact)
{
    // Two hours of play with snapshots of 4 MB: their count and bytes stay in bounds, their
    // spacing grows, and a move back still lands on the state of the run from the start.
    Mixer sim;
    sim.nBytes = size_t(4) << 20;
    sim.Play(0.0, 7200.0, 1.0);
    EXPECT_LE(sim.ticks.Snapshots(), rvSimulationTicks::kMaxSnapshots);
    EXPECT_LE(sim.ticks.SnapshotBytes(), rvSimulationTicks::kMaxSnapshotBytes);
    EXPECT_GE(sim.ticks.Snapshots(), rvSimulationTicks::kMaxSnapshotBytes / sim.nBytes / 2);
    EXPECT_GT(sim.ticks.SnapshotSpacing(), rvSimulationTicks::kSnapshotTicks);
    EXPECT_EQ(sim.ticks.SnapshotSpacing() % rvSimulationTicks::kSnapshotTicks, 0);
    const long nBefore = sim.nRun;
    sim.To(5000.0);
    EXPECT_EQ(sim.nState, Mixer::Expected(rvSimulationTicks::TickAt(5000.0)));
    EXPECT_LE(sim.nRun - nBefore, sim.ticks.SnapshotSpacing());
    // A state too large to keep is not kept.
    Mixer huge;
    huge.nBytes = rvSimulationTicks::kMaxSnapshotBytes + 1;
    huge.Play(0.0, 30.0, 1.0);
    EXPECT_EQ(huge.ticks.Snapshots(), 0u);
}

TEST(SimulationTicks, PlayNeverFreezes)
{
    // Past ten minutes, and hours into an item, every frame of play moves the state on.
    Mixer sim;
    sim.Play(0.0, 700.0, 0.5);
    for (double t : {700.0, 3 * 3600.0})
    {
        if (t > 700.0) sim.To(t);
        const uint64_t nBefore = sim.nState;
        const long nDone = sim.ticks.Done();
        sim.To(t + 0.25);
        EXPECT_NE(sim.nState, nBefore) << t;
        EXPECT_EQ(sim.ticks.Done(), nDone + 15) << t;
    }
}

TEST(SimulationTicks, ASimulationThatCannotKeepUpFallsBehindByABoundAndSaysSoOnce)
{
    rvForgetFirstTimes();
    // Ticks of which a frame affords three, played at ten frames a second (six ticks due a
    // frame): three a frame, never more, behind by half a second at most; said once.
    Mixer sim;
    sim.fCost = rvSimulationTicks::kFrameBudget / 3.5;
    testing::internal::CaptureStderr();
    long nMost = 0;
    for (int i = 0; i <= 300; ++i)
    {
        const long nBefore = sim.nRun;
        rvSimulationFrame frame;
        sim.To(i * 0.1);
        nMost = std::max(nMost, sim.nRun - nBefore);
        EXPECT_LE(sim.ticks.Behind(), rvSimulationTicks::kMaxLagTicks) << i;
    }
    const std::string sErr = testing::internal::GetCapturedStderr();
    EXPECT_LE(nMost, 3);
    EXPECT_EQ(sim.ticks.Behind(), rvSimulationTicks::kMaxLagTicks);
    EXPECT_GT(sim.ticks.Done(), 30 * rvSimulationTicks::kPerSecond - rvSimulationTicks::kMaxLagTicks - 1);
    EXPECT_FALSE(sim.ticks.Exact());
    EXPECT_NE(sErr.find("the mixer falls behind the clock"), std::string::npos) << sErr;
    EXPECT_EQ(sErr.find("falls behind", sErr.find("falls behind") + 1), std::string::npos) << sErr;

    // One that keeps up is never behind and says nothing.
    Mixer light;
    testing::internal::CaptureStderr();
    for (int i = 0; i <= 300; ++i)
        light.To(i * 0.1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(light.ticks.Behind(), 0);
    EXPECT_TRUE(light.ticks.Exact());
    rvForgetFirstTimes();
}

TEST(SimulationTicks, TheSimulationsOfAFrameShareItsBudget)
{
    // Three far moves in one frame do a frame's work in all; each alone does as much.
    const double fCost = 100.0;
    std::vector<Mixer> sims(3);
    {
        rvSimulationFrame frame;
        rvSimulationFrame nested; // a nested timeline's frame is its parent's
        for (Mixer& sim : sims)
        {
            sim.fCost = fCost;
            sim.To(1e6);
        }
        EXPECT_LT(rvSimulationFrame::Left(), rvSimulationTicks::kTickCost + fCost);
    }
    long nAll = 0;
    for (const Mixer& sim : sims)
        nAll += sim.nRun;
    EXPECT_EQ(nAll, rvSimulationTicks::Affordable(fCost));
    EXPECT_EQ(rvSimulationFrame::Left(), rvSimulationTicks::kFrameBudget);
    Mixer alone;
    alone.fCost = fCost;
    alone.To(1e6);
    EXPECT_EQ(alone.nRun, rvSimulationTicks::Affordable(fCost));
}

TEST(SimulationTicks, AStopEndsALongMove)
{
    rvTest::StopGuard guard;
    static int s_nAsked;
    s_nAsked = 0;
    rvStop::pfnLoadingCheck = []() { return ++s_nAsked >= 3; };
    Mixer sim;
    sim.fCost = 0.0;
    const rvSimulationTicks::Plan plan = sim.To(1e6);
    EXPECT_TRUE(plan.bStopped);
    EXPECT_EQ(sim.nRun, 3 * rvSimulationTicks::kStopCheckTicks);
    EXPECT_EQ(sim.ticks.Done(), plan.nEnd);
}

TEST(SimulationTicks, TimesOnATickAndOutsideTheItem)
{
    struct Case
    {
        double fTime;
        long nTick;
    };
    const Case cases[] = {
        {0.0, 0},        {-5.0, 0},        {std::nan(""), 0}, {1.0 / 60.0, 1},
        {0.999999f, 60}, {1.0 - 1e-3, 59}, {2.5, 150},        {-INFINITY, 0},
        {1.0 - 0.015 / 60.0, 60}, {1.0 - 0.03 / 60.0, 59}, {3599.9999f, 216000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rvSimulationTicks::TickAt(c.fTime), c.nTick) << c.fTime;
    // Frames of a sixtieth summed in a float land on their tick, 900 of them as one.
    float fSum = 0.0f;
    for (int i = 0; i < 900; ++i)
        fSum += 1.0f / 60.0f;
    EXPECT_EQ(rvSimulationTicks::TickAt(fSum), 900);
    EXPECT_GT(rvSimulationTicks::TickAt(INFINITY), 1000000000L);
}

// An edit (Forget): the states made with the old values go. Play goes on from where it is, with
// the new values; the next move runs from the start (or, for a simulation that forgets, empty its
// memory before the time) and shows what a fresh run with the new values shows, never a snapshot
// made with the old ones; one that forgets is exact again once its memory has passed.
TEST(SimulationTicks, AnEditForgetsTheStatesMadeWithTheOldValues)
{
    struct Case
    {
        long nMemory;
        long nFirstBack; // the first tick of the move back to 7 s
    } const kCases[] = {{0, 0}, {6 * 60, 60}};
    for (const Case& c : kCases)
    {
        // A sum of the value each tick adds, over the ticks of its memory when it has one.
        long nValue = 1;
        std::deque<long> added;
        rvSimulationTicks ticks(c.nMemory);
        rvSimulationTicks::Steps steps;
        steps.restart = [&](long) { added.clear(); };
        steps.tick = [&](long)
        {
            added.push_back(nValue);
            if (c.nMemory > 0 && long(added.size()) > c.nMemory) added.pop_front();
        };
        steps.save = [&](size_t& n)
        {
            n = 64;
            return std::make_shared<rvSnapshotOf<std::deque<long>>>(added);
        };
        steps.restore = [&](const rvSimulationSnapshot& s) { added = rvSnapshotOf<std::deque<long>>::Of(s); };
        const auto sum = [&] { return std::accumulate(added.begin(), added.end(), 0L); };
        for (int f = 0; f <= 12 * 60; ++f)
            ticks.Run(f / 60.0, steps);
        ASSERT_GT(ticks.Snapshots(), 0u) << c.nMemory;

        nValue = 2;
        ticks.Forget();
        EXPECT_FALSE(ticks.Exact()) << c.nMemory;
        EXPECT_EQ(ticks.Snapshots(), 0u) << c.nMemory;
        EXPECT_EQ(ticks.Held().Snapshots(), 0u) << c.nMemory; // their room given back
        const long nBefore = sum();
        rvSimulationTicks::Plan plan = ticks.Run(12.5, steps); // play goes on, with the new value
        EXPECT_EQ(plan.eStart, rvSimulationTicks::Plan::kGoOn) << c.nMemory;
        EXPECT_EQ(sum(), c.nMemory > 0 ? nBefore + 30 : nBefore + 2 * 30) << c.nMemory;

        plan = ticks.Run(7.0, steps); // a move back: what a fresh run with the new value shows
        EXPECT_EQ(plan.eStart, rvSimulationTicks::Plan::kRestart) << c.nMemory;
        EXPECT_EQ(plan.nFirst, c.nFirstBack) << c.nMemory;
        EXPECT_EQ(sum(), 2 * (7 * 60 - c.nFirstBack)) << c.nMemory;
        EXPECT_TRUE(ticks.Exact()) << c.nMemory;
        if (c.nMemory == 0) continue;
        // One that forgets is exact again once its memory has passed since the edit.
        ticks.Forget();
        for (int f = 7 * 60 + 1; f < 7 * 60 + c.nMemory; ++f)
            ticks.Run(f / 60.0, steps);
        EXPECT_FALSE(ticks.Exact());
        ticks.Run((7 * 60 + c.nMemory) / 60.0, steps);
        EXPECT_TRUE(ticks.Exact());
    }
}

TEST(SimulationTicks, TheStartOfARunIsChosenFromWhereTheStateStands)
{
    using Plan = rvSimulationTicks::Plan;
    const long nPlay = rvSimulationTicks::kPlayTicks;
    struct Case
    {
        const char* pszWhat;
        rvSimulationTicks::Stand stand;
        long nTarget, nAfford;
        bool bPlay;
        Plan::Start eStart;
        long nFirst;
    };
    // Stand: started, done, exact, memory, snapshot.
    const Case cases[] = {
        {"the first frame: the state Init left", {false, 0, true, 0, -1}, 90, 1000, false, Plan::kGoOn, 0},
        {"the first frame, far", {false, 0, true, 0, -1}, 5000, 1000, false, Plan::kAfresh, 4000},
        {"play of one tick", {true, 100, true, 0, -1}, 101, 0, true, Plan::kGoOn, 100},
        {"play of five seconds", {true, 100, false, 0, -1}, 100 + nPlay, 0, true, Plan::kGoOn, 100},
        {"five seconds and a tick: a move", {true, 100, false, 0, -1}, 101 + nPlay, 1000, false, Plan::kRestart, 0},
        {"five seconds and a tick, exact", {true, 100, true, 0, -1}, 101 + nPlay, 1000, false, Plan::kGoOn, 100},
        {"the same time again", {true, 100, false, 0, -1}, 100, 0, true, Plan::kGoOn, 100},
        {"back to a snapshot", {true, 900, true, 0, 600}, 700, 1000, false, Plan::kRestore, 600},
        {"back before any snapshot", {true, 900, true, 0, -1}, 200, 1000, false, Plan::kRestart, 0},
        {"forward past a snapshot nearer", {true, 100, true, 0, 600}, 700, 1000, false, Plan::kRestore, 600},
        {"forward, the state nearer", {true, 650, true, 0, 600}, 1000, 1000, false, Plan::kGoOn, 650},
        {"forward from an inexact state", {true, 650, false, 0, 600}, 1000, 1000, false, Plan::kRestore, 600},
        {"a snapshot out of reach", {true, 900, true, 0, 600}, 2000, 1000, false, Plan::kAfresh, 1000},
        {"forgets: its memory nearer", {true, 900, true, 120, 600}, 5000, 1000, false, Plan::kRestart, 4880},
        {"forgets: a snapshot nearer", {true, 900, true, 120, 4950}, 5000, 1000, false, Plan::kRestore, 4950},
        {"forgets: its memory past the budget", {true, 0, false, 3000, -1}, 9000, 1000, false, Plan::kAfresh, 8000},
        {"nothing in reach", {true, 900, true, 0, 600}, 5000, 0, false, Plan::kAfresh, 5000},
        {"nothing in reach, play", {true, 900, true, 0, 600}, 960, 0, true, Plan::kGoOn, 900},
    };
    for (const Case& c : cases)
    {
        const Plan plan = rvSimulationTicks::ChooseStart(c.stand, c.nTarget, c.nAfford);
        EXPECT_EQ(plan.bPlay, c.bPlay) << c.pszWhat;
        EXPECT_EQ(plan.eStart, c.eStart) << c.pszWhat;
        EXPECT_EQ(plan.nFirst, c.nFirst) << c.pszWhat;
        EXPECT_EQ(plan.bRestart, c.eStart == Plan::kRestart || c.eStart == Plan::kAfresh) << c.pszWhat;
    }
    // Exact again: at once from the start, after a forgetting simulation's memory, else never.
    EXPECT_EQ(rvSimulationTicks::ExactFrom(0, 0), 0);
    EXPECT_EQ(rvSimulationTicks::ExactFrom(500, 120), 620);
    EXPECT_EQ(rvSimulationTicks::ExactFrom(500, 0), LONG_MAX);
}

TEST(SimulationTicks, PlayRunsFiveSecondsAndNoMoreFromAStateStartedAfresh)
{
    // An item started afresh far into its length plays on for a move of five seconds; a tick more
    // is a move, which starts afresh again (the state is not that of a run from the start).
    for (long nTicks : {rvSimulationTicks::kPlayTicks, rvSimulationTicks::kPlayTicks + 1})
    {
        Mixer sim;
        sim.To(1e7);
        ASSERT_FALSE(sim.ticks.Exact());
        const long nDone = sim.ticks.Done();
        const rvSimulationTicks::Plan plan = sim.To(rvSimulationTicks::TimeOf(nDone + nTicks));
        const bool bPlay = nTicks <= rvSimulationTicks::kPlayTicks;
        EXPECT_EQ(plan.bPlay, bPlay) << nTicks;
        EXPECT_EQ(plan.eStart, bPlay ? rvSimulationTicks::Plan::kGoOn : rvSimulationTicks::Plan::kAfresh) << nTicks;
        EXPECT_EQ(sim.aFirst.size(), bPlay ? 1u : 2u) << nTicks;
    }
}

TEST(SimulationTicks, ManySimulationsShareOneBudgetAndEachStillMoves)
{
    rvForgetFirstTimes();
    // Twelve simulations of which a frame buys three ticks, half of them in a nested timeline,
    // played at sixty frames a second: a frame's work is the budget and one tick at most, each
    // moves within the second, and each falls behind once in the messages, a stop and a start
    // again between (the loading pass's rehearsal ends with one).
    const double fCost = rvSimulationTicks::kFrameBudget / 3.5;
    const double fTick = rvSimulationTicks::kTickCost + fCost;
    std::vector<Mixer> sims(12);
    for (size_t i = 0; i < sims.size(); ++i)
    {
        sims[i].fCost = fCost;
        sims[i].sName = "mixer " + std::to_string(i);
    }
    testing::internal::CaptureStderr();
    {
        rvPlayScope play;
        for (int nRun = 0; nRun < 2; ++nRun)
        {
            for (Mixer& sim : sims)
                sim.ticks.Reset();
            std::vector<long> aDone(sims.size(), 0);
            for (int nFrame = 0; nFrame < 60; ++nFrame)
            {
                long nTicks = 0;
                rvSimulationFrame frame;
                for (size_t i = 0; i < sims.size(); ++i)
                {
                    const long nBefore = sims[i].nRun;
                    std::optional<rvSimulationFrame> nested; // the second half in a nested timeline's
                    if (i >= sims.size() / 2) nested.emplace();
                    sims[i].To(nFrame / 60.0);
                    nTicks += sims[i].nRun - nBefore;
                    aDone[i] = std::max(aDone[i], sims[i].ticks.Done());
                }
                EXPECT_LE(double(nTicks) * fTick, rvSimulationTicks::kFrameBudget + fTick) << nFrame;
            }
            for (size_t i = 0; i < sims.size(); ++i)
                EXPECT_GT(aDone[i], 1) << sims[i].sName << ", run " << nRun;
        }
    }
    const std::string sErr = testing::internal::GetCapturedStderr();
    size_t nSaid = 0;
    for (size_t at = sErr.find("falls behind"); at != std::string::npos; at = sErr.find("falls behind", at + 1))
        ++nSaid;
    EXPECT_EQ(nSaid, 1u) << sErr;
    EXPECT_NE(sErr.find("11 simulations fall behind"), std::string::npos) << sErr;
    rvForgetFirstTimes();
}

TEST(SimulationTicks, AMoveThatLandsOnASnapshotAppliesTheFramesValues)
{
    Mixer sim;
    sim.Play(0.0, 30.0, 0.5);
    const long nRun = sim.nRun;
    const rvSimulationTicks::Plan plan = sim.To(10.0);
    EXPECT_EQ(plan.eStart, rvSimulationTicks::Plan::kRestore);
    EXPECT_EQ(sim.nRun, nRun);
    EXPECT_EQ(sim.fValue, 10.0);
    EXPECT_EQ(sim.nState, Mixer::Expected(600));
}

TEST(SimulationTicks, TheCostOfTicksIsReadFromTheStateTheyRunFrom)
{
    // A state that costs little where it is and much once restarted (a game whose rocks were shot
    // down, its start full of them): a far move runs what the restarted state affords, from the
    // tick a simulation asked alone starts at.
    const double fDear = 1e4;
    Mixer played, alone;
    for (Mixer* p : {&played, &alone})
        p->fRestartCost = fDear;
    played.Play(0.0, 20.0, 0.5);
    played.fCost = 1.0;
    const long nBefore = played.nRun;
    const rvSimulationTicks::Plan plan = played.To(1e6);
    EXPECT_LE(double(played.nRun - nBefore) * (rvSimulationTicks::kTickCost + fDear), rvSimulationTicks::kFrameBudget);
    EXPECT_EQ(played.ticks.Done(), rvSimulationTicks::TickAt(1e6));
    const rvSimulationTicks::Plan planAlone = alone.To(1e6);
    EXPECT_EQ(plan.nFirst, planAlone.nFirst);
    EXPECT_EQ(played.nState, alone.nState);
    // A restore reads the cost of the state restored: dearer than the state moved from, the run
    // stops where it affords and is behind.
    Mixer back;
    back.Play(0.0, 60.0, 0.5);
    back.fCost = 1.0;
    back.fRestartCost = 1.0;
    const long nRun = back.nRun;
    auto steps = back.Steps();
    steps.restore = [&back](const rvSimulationSnapshot& s)
    {
        back.nState = rvSnapshotOf<uint64_t>::Of(s);
        back.fCost = rvSimulationTicks::kFrameBudget / 100.0;
    };
    const rvSimulationTicks::Plan planBack = back.ticks.Run(7.0, steps);
    EXPECT_EQ(planBack.eStart, rvSimulationTicks::Plan::kRestore);
    EXPECT_LE(double(back.nRun - nRun) * (rvSimulationTicks::kTickCost + back.fCost), rvSimulationTicks::kFrameBudget);
    EXPECT_EQ(back.ticks.Behind(), rvSimulationTicks::TickAt(7.0) - back.ticks.Done());
    EXPECT_GT(back.ticks.Behind(), 0);
    // The other way: dear where it is, cheap once restarted. The restart placed afresh by the dear
    // cost is placed again from the start's and reaches the start: a restart from tick 0, exact.
    Mixer cheapStart;
    cheapStart.fCost = 1e5;
    cheapStart.fRestartCost = 1.0;
    const rvSimulationTicks::Plan planStart = cheapStart.To(100.0);
    EXPECT_EQ(planStart.eStart, rvSimulationTicks::Plan::kRestart);
    EXPECT_EQ(planStart.nFirst, 0);
    EXPECT_TRUE(cheapStart.ticks.Exact());
    EXPECT_EQ(cheapStart.nState, Mixer::Expected(rvSimulationTicks::TickAt(100.0)));
    EXPECT_EQ(cheapStart.aFirst, (std::vector<long>{rvSimulationTicks::TickAt(100.0) - rvSimulationTicks::Affordable(1e5), 0}));
}

TEST(SimulationTicks, TicksDearerThanTheBudgetMoveOneAFrameByTurns)
{
    // Three simulations whose tick alone costs more than the frame's budget: a frame runs one
    // tick of one of them (its head's), and each moves in turn.
    std::vector<Mixer> sims(3);
    for (Mixer& sim : sims)
        sim.fCost = 2.0 * rvSimulationTicks::kFrameBudget;
    for (int nFrame = 0; nFrame <= 30; ++nFrame)
    {
        long nTicks = 0;
        rvSimulationFrame frame;
        for (Mixer& sim : sims)
        {
            const long nBefore = sim.nRun;
            sim.To(nFrame / 60.0);
            nTicks += sim.nRun - nBefore;
        }
        EXPECT_LE(nTicks, 1) << nFrame;
    }
    for (const Mixer& sim : sims)
        EXPECT_GE(sim.nRun, 8);
}

namespace
{
// Plays sims from 0 to fTo in frames of fStep, each frame's simulations sharing one budget.
void PlayTogether(std::vector<Mixer>& sims, double fTo, double fStep)
{
    for (double t : Steps(0.0, fTo, fStep))
    {
        rvSimulationFrame frame;
        for (Mixer& sim : sims)
            sim.To(t);
    }
}

// The times "falls behind" or "fall behind" stands in a text.
size_t BehindLines(const std::string& sText)
{
    size_t nLines = 0;
    for (size_t at = sText.find(" behind the clock"); at != std::string::npos;
         at = sText.find(" behind the clock", at + 1))
        ++nLines;
    return nLines;
}
} // namespace

TEST(SimulationTicks, OneThatFallsBehindSaysWhy)
{
    // Why is the first frame's it fell behind in: many cheap simulations of which the budget serves
    // some each frame wait for their turn (each alone would keep up); one whose ticks due cost more
    // than a whole frame runs what the frame buys; one whose single tick does moves a tick a frame
    // on its turn (not "0 ticks a frame").
    const double fBudget = rvSimulationTicks::kFrameBudget;
    struct Case
    {
        const char* pszWhat;
        size_t nSims;
        double fCost, fStep;
        const char* pszSaid;
    };
    const Case cases[] = {
        {"many cheap ones", 12, fBudget / 8.0, 1.0 / 60.0,
         "falls behind the clock: it waits for its turn among the 12 simulations that share what a frame may "
         "spend; it moves slower"},
        {"one alone, its ticks due dearer than a frame", 1, fBudget / 3.5, 0.1,
         "\"mixer 0\" falls behind the clock: its ticks cost more than a frame may spend (3 ticks a frame at "
         "most); it moves slower"},
        {"two, their ticks due dearer than a frame", 2, fBudget / 3.5, 0.1,
         "falls behind the clock: its ticks cost more than a frame may spend (3 ticks a frame at most, shared "
         "with 1 other simulation)"},
        {"one alone, a tick dearer than a frame", 1, 2.0 * fBudget, 0.1,
         "\"mixer 0\" falls behind the clock: a tick of it alone costs more than a frame may spend: it moves 1 "
         "tick a frame at most, on its turn; it moves slower"},
        {"three, a tick dearer than a frame", 3, 2.0 * fBudget, 1.0 / 60.0,
         "falls behind the clock: a tick of it alone costs more than a frame may spend: it moves 1 tick a "
         "frame at most, on its turn among the 3 simulations of the frame"},
    };
    for (const Case& c : cases)
    {
        rvForgetFirstTimes();
        std::vector<Mixer> sims(c.nSims);
        for (size_t i = 0; i < sims.size(); ++i)
        {
            sims[i].fCost = c.fCost;
            sims[i].sName = "\"mixer " + std::to_string(i) + "\"";
        }
        testing::internal::CaptureStderr();
        PlayTogether(sims, 2.0, c.fStep);
        const std::string sErr = testing::internal::GetCapturedStderr();
        EXPECT_NE(sErr.find(c.pszSaid), std::string::npos) << c.pszWhat << "\n" << sErr;
        // Said once, of the first to fall behind, outside play.
        EXPECT_EQ(BehindLines(sErr), 1u) << c.pszWhat << "\n" << sErr;
    }
    rvForgetFirstTimes();
}

TEST(SimulationTicks, ItemsThatComeAndGoSayTheirFallingBehindInTwoLines)
{
    // Play of 30 s at ten frames a second in which a simulation whose tick alone is dearer than a
    // frame starts every tenth of a second and lives a second: each falls behind, play says the first
    // at once and the count of the others at its end, not a line a second.
    rvForgetFirstTimes();
    const double fStep = 0.1;
    const int nFrames = 300, nLife = 10;
    std::deque<std::unique_ptr<Mixer>> live;
    std::vector<int> aStarted;
    size_t nBehind = 0;
    testing::internal::CaptureStderr();
    std::string sWhilePlaying;
    {
        rvPlayScope play;
        for (int nFrame = 0; nFrame < nFrames; ++nFrame)
        {
            rvPlayFrame(nFrame * fStep);
            if (live.size() == size_t(nLife))
            {
                nBehind += live.front()->ticks.Behind() > 0;
                live.pop_front();
                aStarted.erase(aStarted.begin());
            }
            live.push_back(std::make_unique<Mixer>());
            live.back()->fCost = 2.0 * rvSimulationTicks::kFrameBudget;
            live.back()->sName = "\"flock " + std::to_string(nFrame) + "\"";
            aStarted.push_back(nFrame);
            rvSimulationFrame frame;
            for (size_t i = 0; i < live.size(); ++i)
                live[i]->To((nFrame - aStarted[i]) * fStep);
        }
        for (const auto& pSim : live)
            nBehind += pSim->ticks.Behind() > 0;
        sWhilePlaying = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
    }
    const std::string sEnd = testing::internal::GetCapturedStderr();
    EXPECT_GT(nBehind, size_t(nFrames / 2));
    EXPECT_EQ(BehindLines(sWhilePlaying), 1u) << sWhilePlaying;
    EXPECT_NE(sWhilePlaying.find("\"flock 0\" falls behind the clock"), std::string::npos) << sWhilePlaying;
    // The end counts every other one, naming the first of them and some others.
    EXPECT_EQ(BehindLines(sEnd), 1u) << sEnd;
    EXPECT_NE(sEnd.find(std::to_string(nBehind - 1) + " simulations fall behind the clock (the first: \"flock 1\") "
                        "(also \"flock 2\", \"flock 3\", "),
              std::string::npos)
        << sEnd;
    rvForgetFirstTimes();
}

TEST(SimulationTicks, AReservationLastsItsFrame)
{
    // A simulation asked a frame's budget; the next frame reserves it for it, and holds it from the
    // others though it does not run there; the frame after, it has none: two far moves share one
    // budget. One gone gives its reservation back to the others of its frame.
    const double fCost = 100.0;
    const long nBudgetTicks = rvSimulationTicks::Affordable(fCost);
    Mixer a, b;
    a.fCost = b.fCost = fCost;
    {
        rvSimulationFrame frame;
        a.To(1e6);
    }
    {
        rvSimulationFrame frame;
        EXPECT_EQ(rvSimulationFrame::Left(), rvSimulationTicks::kFrameBudget);
        const long nBefore = b.nRun;
        b.To(1e6);
        EXPECT_EQ(b.nRun, nBefore);
        EXPECT_EQ(rvSimulationFrame::Left(), rvSimulationTicks::kFrameBudget);
    }
    {
        rvSimulationFrame frame;
        const long nBefore = a.nRun + b.nRun;
        a.To(2e6);
        b.To(2e6);
        EXPECT_EQ(a.nRun + b.nRun - nBefore, nBudgetTicks);
    }
    {
        rvSimulationFrame nothing; // asked by no one: the next frame reserves nothing
    }
    std::optional<Mixer> gone(std::in_place);
    gone->fCost = fCost;
    {
        rvSimulationFrame frame;
        gone->To(1e6);
        EXPECT_EQ(gone->nRun, nBudgetTicks);
    }
    {
        rvSimulationFrame frame;
        gone.reset();
        EXPECT_EQ(rvSimulationFrame::Left(), rvSimulationTicks::kFrameBudget);
        const long nBefore = b.nRun;
        b.To(3e6);
        EXPECT_EQ(b.nRun - nBefore, nBudgetTicks);
    }
}
