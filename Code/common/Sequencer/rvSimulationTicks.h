#pragma once
// The clock of a simulation whose state carries from frame to frame (particles, a flock, a game's
// bursts): it advances on ticks of a fixed length counted from its effect's start, never by the
// frame's own time, so that the state a frame shows at a local time is the same at any frame rate
// and after any run of frames that led there.
//
// A frame asks for its local time (To); the answer is the ticks to run, [nFirst, nEnd), after
// putting the state back to its start when bRestart says so. Tick n covers the local times
// [n, n + 1) / kPerSecond; the state after tick n - 1 is what a frame at a time in tick n shows
// (a caller that draws between ticks may carry its picture on by At's remainder, never its state).
//
// A frame far from the last one stays bounded in cost:
//  - A simulation that forgets (its state at tick n depends only on the ticks since n - nMemory:
//    particles that live at most so long, each tick drawing its numbers from the seed and the
//    tick's number, not from what earlier ticks drew) is restarted nMemory ticks before the time
//    asked, empty: the same state as a run from the start, at the cost of nMemory ticks.
//  - One that never forgets (nMemory 0: a flock) is run from its start on a move back, and runs
//    at most kMaxTicks ticks in all (or fewer, SetMaxTicks, for one whose tick costs more): past
//    them (ten minutes) its state stays that of the last one.
#include <cstdint>

class rvSimulationTicks
{
public:
    static constexpr long kPerSecond = 60;
    static constexpr long kMaxTicks = 600 * kPerSecond;
    static constexpr double kStep = 1.0 / double(kPerSecond);

    struct Plan
    {
        bool bRestart = false; // put the state back to its start (empty) before running
        long nFirst = 0;       // the first tick to run
        long nEnd = 0;         // one past the last
        long Count() const { return nEnd - nFirst; }
    };

    explicit rvSimulationTicks(long nMemory = 0) : _nMemory(nMemory) {}

    // The tick a local time falls in: floor(fTime * kPerSecond), 0 before the start (and for a
    // time that is not a number); a time a hair below a tick's start (summed float steps) counts as
    // on it.
    static long TickAt(double fTime);
    // The time of a tick's start.
    static double TimeOf(long nTick) { return double(nTick) * kStep; }

    // The ticks that bring the state to local time fTime, from the ticks run so far; the plan is
    // taken as run (Done() is its nEnd).
    Plan To(double fTime);
    // What a simulation that forgets remembers, in ticks, for the plans after this (its particles'
    // longest life may be a driven value); 0 for one that never forgets.
    void SetMemory(long nMemory) { _nMemory = nMemory; }
    // The ticks a simulation that never forgets runs in all, at most kMaxTicks (the default).
    void SetMaxTicks(long nMax) { _nMaxTicks = nMax < kMaxTicks ? nMax : kMaxTicks; }
    // To(fTime), run: fnRestart() when the plan restarts, then fnTick(n) for each of its ticks.
    template <class Restart, class Tick> Plan Run(double fTime, Restart fnRestart, Tick fnTick)
    {
        const Plan plan = To(fTime);
        if (plan.bRestart) fnRestart();
        for (long n = plan.nFirst; n < plan.nEnd; ++n)
            fnTick(n);
        return plan;
    }
    // Back at the start: nothing run.
    void Reset() { _nDone = 0; }
    // Ticks run so far (the next tick to run).
    long Done() const { return _nDone; }

private:
    long _nMemory;
    long _nMaxTicks = kMaxTicks;
    long _nDone = 0;
};
