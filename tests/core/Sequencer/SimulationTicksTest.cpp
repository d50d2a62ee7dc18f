#include "Sequencer/rvSimulationTicks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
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
            EXPECT_EQ(sim.live, first) << "life " << nLife << ", run " << r;
            EXPECT_EQ(sim.live.back(), 37 * 60 + 15 - 1) << "life " << nLife << ", run " << r;
            if (nLife > 0)
            {
                EXPECT_EQ(sim.live.size(), size_t(nLife));
            }
        }
    }
}

TEST(SimulationTicks, AFarMoveCostsAtMostTheMemoryOrTheCap)
{
    // A simulation that forgets runs its memory's ticks, whatever the time asked.
    Births particles(120);
    particles.To(5000.0);
    EXPECT_EQ(particles.nRun, 120);
    particles.To(5000.5);
    EXPECT_EQ(particles.nRun, 150);
    particles.To(4000.0); // back: its memory again
    EXPECT_EQ(particles.nRun, 270);

    // One that never forgets runs from its start to the cap at most, and holds there.
    Births flock(0);
    flock.To(1e9);
    EXPECT_EQ(flock.nRun, rvSimulationTicks::kMaxTicks);
    EXPECT_EQ(flock.ticks.Done(), rvSimulationTicks::kMaxTicks);
    flock.To(2e9);
    EXPECT_EQ(flock.nRun, rvSimulationTicks::kMaxTicks);

    // One whose tick costs more runs fewer; a cap above ten minutes is held at them.
    for (const auto& [nCap, nRun] : {std::pair<long, long>{100, 100}, {0, 0}, {-5, 0},
                                     {10 * rvSimulationTicks::kMaxTicks, rvSimulationTicks::kMaxTicks}})
    {
        Births big(0);
        big.ticks.SetMaxTicks(nCap);
        big.To(1e9);
        big.To(2e9);
        EXPECT_EQ(big.nRun, nRun) << nCap;
    }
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(rvSimulationTicks::TickAt(c.fTime), c.nTick) << c.fTime;
    EXPECT_GT(rvSimulationTicks::TickAt(INFINITY), rvSimulationTicks::kMaxTicks);
}
