#pragma once
// The clock of a simulation whose state carries from frame to frame (particles, a flock, a game's
// bursts, a travel summed from a driven speed): it advances on ticks of a fixed length counted
// from its effect's start, never by the frame's own time, so that the state a frame shows at a
// local time is the same at any frame rate and after any run of frames that led there.
//
// A frame asks for its local time (Run); the clock puts the state where the ticks start from and
// runs them: tick n covers the local times [n, n + 1) / kPerSecond, and the state after tick n - 1
// is what a frame at a time in tick n shows (a caller that draws between ticks may carry its
// picture on by the remainder, never its state). Before each tick the values of its time (its
// end) are applied (Steps::at: an effect's drivers), and the frame's own after the run.
//
// What one frame's simulations do is bounded, whatever the frame asks (a start hours before the
// timeline's 0, a seek, a move back, a long life or a large count, any number of simulations,
// nested or not): they share kFrameBudget work units a frame (an rvSimulationFrame open around the
// frame; outside one, each run has its own), a tick costing kTickCost plus what Steps::cost says
// (its elements: particles, dots, boids by their neighbours) of the state the ticks run from. A
// frame's simulation work is at most the budget plus one tick of one simulation (its head, below).
//  - Play (a move forward of at most kPlayTicks, five seconds) runs the ticks due, as many as the
//    simulation's share of the frame buys. One that finds the frame's budget spent runs no tick and
//    falls behind the clock, by kMaxLagTicks at most: past that it slips (the ticks between are not
//    run). It says so once on stderr, with its cause: it waits for its turn among the frame's
//    simulations, or its ticks due cost more than a whole frame may spend, or a tick of it alone
//    does (it moves a tick a frame at most, on its turn); play says the first simulation of a cause
//    at once and the others' count at its end. A slow frame thus never makes the next one slower
//    than the budget. The frame serves first those that waited longest (rvSimulationFrame), so every
//    simulation of a frame still moves, however many there are.
//  - Any other move (back, far forward, the first frame) starts from the nearest place the state
//    can be had exactly and runs the rest (ChooseStart): the state where it is (forward), a
//    snapshot (kept every kSnapshotTicks of local time as the item plays, from states run from the
//    start, bounded in count and bytes, thinned to every other one when full), an empty state
//    nMemory ticks before the time (a simulation that forgets: its state depends on its last
//    nMemory ticks only), or the start. When none of those is in reach of the budget, the state
//    starts afresh (its start) at the earliest tick the budget reaches before the time asked: a
//    far first move shows the simulation as if its item had started that long before, not the
//    whole history.
//  - The ticks run in all are not capped: every simulation moves for as long as its item lasts.
//  - A stop asked for (rvStop::Requested) is looked at every kStopCheckTicks ticks: the run ends
//    there and the state stays where the ticks reached.
// No table grows with the ticks: the snapshots are the only memory of the past. They count in the
// bound of what the simulations hold together (rvSimulationMemory): one that does not fit is not
// kept, and those kept are dropped when elements need their room (a move back then runs from an
// earlier place).
#include "rvSimulationMemory.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class rvSimulationFrame;

// A copy of a simulation's state (a snapshot), made and read back by the simulation itself.
class rvSimulationSnapshot
{
public:
    virtual ~rvSimulationSnapshot() = default;
};

// A snapshot holding a value of the simulation's own type.
template <class T> class rvSnapshotOf : public rvSimulationSnapshot
{
public:
    explicit rvSnapshotOf(T value) : state(std::move(value)) {}
    T state;
    // The value of a snapshot its simulation made as an rvSnapshotOf<T>.
    static const T& Of(const rvSimulationSnapshot& snapshot)
    {
        return static_cast<const rvSnapshotOf<T>&>(snapshot).state;
    }
};

class rvSimulationTicks
{
public:
    static constexpr long kPerSecond = 60;
    static constexpr double kStep = 1.0 / double(kPerSecond);
    // What the simulations of one frame may do in all, in work units: a unit is about one element
    // moved by one tick (a particle aged and moved, a dot stepped, a boid against one neighbour),
    // so the budget is about a tenth of a second of ticks on this machine, and covers every
    // simulation of the demo asked alone at any of its times.
    static constexpr double kFrameBudget = 4.0e6;
    // What a tick costs beside its elements: the loop, the values of its time applied.
    static constexpr double kTickCost = 32.0;
    // The ticks a move forward may span and still be play (a frame the software renderer took
    // seconds to draw); a longer one is a seek.
    static constexpr long kPlayTicks = 5 * kPerSecond;
    // How far a simulation that cannot keep up may fall behind the clock before it slips.
    static constexpr long kMaxLagTicks = kPerSecond / 2;
    // A snapshot every so many ticks of local time (5 s), at first: when the snapshots pass
    // kMaxSnapshots or kMaxSnapshotBytes, every other one goes and the spacing doubles.
    static constexpr long kSnapshotTicks = 5 * kPerSecond;
    static constexpr size_t kMaxSnapshots = 48;
    static constexpr size_t kMaxSnapshotBytes = size_t(64) << 20;
    // The stop request is looked at every so many ticks.
    static constexpr long kStopCheckTicks = 64;

    // What a simulation gives its clock: restart and tick it must; the others it may.
    struct Steps
    {
        // The state back to its start (what Init left, the generator at its seed), to run from
        // tick nFirst on: 0 at the item's start; later for a simulation that forgets, started
        // empty its memory before the time, or after a far move.
        std::function<void(long nFirst)> restart;
        // Runs tick n.
        std::function<void(long n)> tick;
        // Work units of one tick beside kTickCost (none: 1); read from the state the ticks run
        // from (after a restore or a restart).
        std::function<double()> cost;
        // The values of a local time applied (an effect's drivers): before each tick at its end's
        // time, and at the frame's own time after the run, whatever it did.
        std::function<void(double fTime)> at;
        // A copy of the state and its size in bytes (nBytes), and the state put back from one:
        // a simulation that never forgets gives them so that a move back is bounded.
        std::function<std::shared_ptr<const rvSimulationSnapshot>(size_t& nBytes)> save;
        std::function<void(const rvSimulationSnapshot&)> restore;
        // Who the simulation is, for the message of one that falls behind.
        std::function<std::string()> name;
    };

    // What the last run did.
    struct Plan
    {
        enum Start
        {
            kGoOn,    // from where the state was
            kRestore, // from a snapshot
            kRestart, // from the start (nFirst 0), or empty nMemory ticks before the time
            kAfresh,  // from the start at the earliest tick the budget reaches (not exact)
        };
        Start eStart = kGoOn;
        bool bRestart = false; // the state was put back to its start (kRestart, kAfresh)
        long nFirst = 0;       // the first tick run
        long nEnd = 0;         // one past the last run
        bool bStopped = false; // a stop ended it before nEnd reached the time
        bool bPlay = false;    // a move forward of kPlayTicks at most: the ticks due, as afforded
        long Count() const { return nEnd - nFirst; }
    };

    // Where the state stands when a frame asks for a time: what the choice of a start reads.
    struct Stand
    {
        bool bStarted = false; // a run was made since the start (Reset)
        long nDone = 0;        // the next tick to run
        bool bExact = true;    // the state is that of a run from the start
        long nMemory = 0;      // the ticks a simulation that forgets remembers (0: it never forgets)
        long nSnapshot = -1;   // the last snapshot at or before the time asked (-1: none)
    };
    // Where a run to tick nTarget starts when nAfford ticks are in reach of the budget: play from
    // where the state is, or the nearest exact place (the state where it is, a snapshot, an empty
    // state nMemory ticks before, the start), or afresh at the earliest tick the budget reaches.
    // Sets eStart, bRestart, nFirst and bPlay.
    static Plan ChooseStart(const Stand& stand, long nTarget, long nAfford);
    // The first tick from which the state is that of a run from the start once its history was let
    // go at nTick (started afresh there, or slipped): at once at the start, nMemory ticks on for a
    // simulation that forgets, never for one that does not (LONG_MAX).
    static long ExactFrom(long nTick, long nMemory);
    // A restart's place: empty nMemory ticks before nTarget for a simulation that forgets, else the
    // start (tick 0); from the earliest tick in reach (kAfresh) when nAfford ticks do not reach it.
    // Sets eStart, bRestart and nFirst.
    static void PlaceRestart(Plan& plan, long nTarget, long nMemory, long nAfford);

    explicit rvSimulationTicks(long nMemory = 0);
    // Gone, it is no one's turn: its reservation is free for the others.
    ~rvSimulationTicks();
    rvSimulationTicks(const rvSimulationTicks&) = delete;
    rvSimulationTicks& operator=(const rvSimulationTicks&) = delete;

    // The tick a local time falls in: floor(fTime * kPerSecond), 0 before the start (and for a
    // time that is not a number); a time a hair below a tick's start (summed float steps, a float's
    // spacing an hour into an item) counts as on it.
    static long TickAt(double fTime);
    // The time of a tick's start.
    static double TimeOf(long nTick) { return double(nTick) * kStep; }

    // Brings the state to local time fTime as said above.
    Plan Run(double fTime, const Steps& steps);
    // The same with a restart and a tick only (no snapshots, a unit's cost a tick).
    template <class Restart, class Tick> Plan Run(double fTime, Restart fnRestart, Tick fnTick)
    {
        Steps steps;
        steps.restart = [&fnRestart](long) { fnRestart(); };
        steps.tick = [&fnTick](long n) { fnTick(n); };
        return Run(fTime, steps);
    }

    // What a simulation that forgets remembers, in ticks, for the runs after this (its particles'
    // longest life may be a driven value); 0 for one that never forgets.
    void SetMemory(long nMemory) { _nMemory = nMemory > 0 ? nMemory : 0; }
    long Memory() const { return _nMemory; }
    // Back at the start: nothing run, no snapshot. What it said stays said: a stop (the loading
    // pass's rehearsal ends with one) and a start again do not say its falling behind twice.
    void Reset();
    // The states made so far are of values that no longer hold (an edit in the editor): the
    // snapshots go and the state is no longer that of a run from the start, so the next move
    // runs from the start (or afresh, or empty its memory before the time) with the values as
    // they are now; play goes on from the state where it is. A simulation that forgets is exact
    // again once its memory has passed.
    void Forget();
    // Ticks run so far (the next tick to run).
    long Done() const { return _nDone; }
    // Whether the state is that of a run from the start (not started afresh, not slipped).
    bool Exact() const { return _nDone >= _nExactAt; }
    // Ticks the clock is behind the last time asked (a simulation that cannot keep up).
    long Behind() const { return _nBehind; }
    // The snapshots kept, their bytes, and their spacing in ticks.
    size_t Snapshots() const { return _aSnapshots.size(); }
    size_t SnapshotBytes() const { return size_t(_Held.Snapshots()); }
    long SnapshotSpacing() const { return _nSpacing; }
    // The ticks a run may afford at a cost a tick (with kTickCost), from the budget left.
    static long Affordable(double fCost);
    // The same from fUnits.
    static long AffordableIn(double fUnits, double fCost);
    // The simulation's share of what the simulations hold together: its snapshots, counted by the
    // clock, and its elements, reserved by the simulation (and given back when it stops).
    rvSimulationMemory::Account& Held() { return _Held; }

private:
    friend class rvSimulationFrame;
    struct Snapshot
    {
        long nTick = 0;
        size_t nBytes = 0;
        std::shared_ptr<const rvSimulationSnapshot> pState;
    };
    void Keep(const Steps& steps);
    const Snapshot* Nearest(long nTarget) const;
    // A run in four steps, the frame's budget read once before them (fAllowed: what this
    // simulation may spend of it). Choose: where the ticks start from, by the cost of a tick of the
    // state where it is (fCost, set). Enter: the state put there (a snapshot restored, or
    // restarted); returns what a tick of it costs (a restart is placed again by the start's cost,
    // which may reach another tick). Play: the ticks the allowance buys at that cost (the frame's
    // head one more), and the values of the frame's own time. Account: the work spent from the
    // frame, what it asked for the next frame's turns, how far behind it is (slipping past
    // kMaxLagTicks), said once.
    Plan Choose(long nTarget, double fAllowed, const Steps& steps, double& fCost);
    double Enter(Plan& plan, long nTarget, double fAllowed, double fCost, const Steps& steps);
    void Play(Plan& plan, long nTarget, double fTime, double fAllowed, double fCost, rvSimulationFrame& frame,
              const Steps& steps);
    void Account(const Plan& plan, long nTarget, double fCost, rvSimulationFrame& frame, const Steps& steps);
    // The state at its start, to run from tick nFirst: the values of that time applied first.
    void Restart(long nFirst, const Steps& steps);
    // Says once that it falls behind, with why: nDue ticks were due from its first, a tick cost
    // fTickCost, nSharing simulations share the frame.
    void Say(const Steps& steps, long nDue, double fTickCost, size_t nSharing);
    void DropSnapshots();

    // Who a simulation is to the frame's budget: a number of its own.
    static uint64_t NextSerial();
    const uint64_t _nSerial = NextSerial();
    long _nWaited = 0;
    // What the frame numbered _nReservedIn reserved for it, and has not been spent.
    double _fReserved = 0.0;
    uint64_t _nReservedIn = 0;
    long _nMemory;
    long _nDone = 0;
    long _nExactAt = 0; // the state is that of a run from the start from this tick on
    bool _bStarted = false;
    long _nBehind = 0;
    bool _bSaidBehind = false;
    long _nSpacing = kSnapshotTicks;
    std::vector<Snapshot> _aSnapshots; // by tick
    rvSimulationMemory::Account _Held;
};

// The bytes a simulation's state holds: what its Bytes() says, else its size.
template <class State> auto rvStateBytes(const State& state, int) -> decltype(size_t(state.Bytes()))
{
    return state.Bytes();
}
template <class T> size_t rvStateBytes(const std::vector<T>& state, int)
{
    return sizeof(state) + state.size() * sizeof(T);
}
template <class State> size_t rvStateBytes(const State&, long)
{
    return sizeof(State);
}

// What a simulation gives its clock, made of its restart, its tick and its state: take gives a
// copy of the state (a State), put puts one back. The snapshot (a State, of rvStateBytes' size),
// the restore, the name (the simulation's ClassAndName) and the values of a time (Steps::at: the
// effect's drivers applied at it, ApplyDriversAt) follow. What a tick costs (Steps::cost) is set on
// what it returns.
template <class State, class Sim, class Restart, class Tick, class Take, class Put>
rvSimulationTicks::Steps rvSimulationSteps(Sim& sim, Restart restart, Tick tick, Take take, Put put)
{
    rvSimulationTicks::Steps steps;
    steps.restart = std::move(restart);
    steps.tick = std::move(tick);
    steps.save = [take](size_t& nBytes)
    {
        auto pState = std::make_shared<const rvSnapshotOf<State>>(take());
        nBytes = rvStateBytes(pState->state, 0);
        return std::shared_ptr<const rvSimulationSnapshot>(std::move(pState));
    };
    steps.restore = [put](const rvSimulationSnapshot& snapshot) { put(rvSnapshotOf<State>::Of(snapshot)); };
    steps.name = [&sim] { return sim.ClassAndName(); };
    steps.at = [&sim](double fTime) { sim.ApplyDriversAt(float(fTime)); };
    return steps;
}

// The budget of one frame's simulations: open one around a frame (the timeline's update does);
// runs inside it share kFrameBudget. One opened inside another is the same frame. A run is handed
// the frame open (outside one, a frame of its own with the whole budget).
//
// The frame serves its simulations by turns, whatever order they run in (a timeline's order, its
// nested timelines' within it): it remembers what each simulation of the last frame asked
// (Asked: the units that would have brought it to its time) and how many frames in a row it
// waited (ticks due, none run), and as it opens it reserves the budget for them, those that waited
// longest first (a tie: the older simulation first), each what it asked while the budget lasts.
// A simulation may spend its reservation and what no one reserved (Allowance); a simulation
// the last frame did not know spends only the latter. So the one that waited longest is served
// first; one served waits no more, and those behind it move up: with N simulations each is served
// within N frames. The first of those turns (the frame's head; with none, the first simulation
// that asks for it) may run one tick in play that its share does not buy (ExtraTick), so that a
// tick dearer than the budget still moves: a frame's work is at most the budget plus that tick.
class rvSimulationFrame
{
public:
    rvSimulationFrame();
    ~rvSimulationFrame();
    rvSimulationFrame(const rvSimulationFrame&) = delete;
    rvSimulationFrame& operator=(const rvSimulationFrame&) = delete;
    // The work units left to the frame open (kFrameBudget outside one).
    static double Left();

private:
    friend class rvSimulationTicks;
    enum Role
    {
        kOuter,  // the frame
        kNested, // opened inside it: the same frame
        kAlone,  // a run's own, outside a frame
    };
    explicit rvSimulationFrame(Role eRole) : _eRole(eRole) {}
    // The frame open, else alone (a run's own).
    static rvSimulationFrame& OpenOr(rvSimulationFrame& alone);
    // What the clock may spend now: its reservation and what no one reserved.
    double Allowance(const rvSimulationTicks& clock) const;
    // Work done by the clock: taken from its reservation, then from what no one reserved; what is
    // left of its reservation is free for the others after it.
    void Spend(rvSimulationTicks& clock, double fUnits);
    // True once a frame, for the frame's head (alone, always): it may run a tick its share does
    // not buy.
    bool ExtraTick(const rvSimulationTicks& clock);
    // What the clock asked this frame (the units that would bring it to its time, at most the
    // budget) and the frames in a row it has waited, for the next frame's turns.
    void Asked(rvSimulationTicks& clock, double fUnits);
    // The simulations that share the frame: this frame's so far or the last one's, the more.
    size_t Sharing() const;
    // The clock is gone: what it asked and what was reserved for it are forgotten.
    static void Forget(rvSimulationTicks& clock);
    // Whether the clock holds a reservation of this frame not yet spent.
    bool Holds(const rvSimulationTicks& clock) const { return _nFrame != 0 && clock._nReservedIn == _nFrame; }
    // The clock's reservation given up (it holds one): what it was.
    double Unreserve(rvSimulationTicks& clock);

    Role _eRole;
    uint64_t _nFrame = 0;                             // its number (0: alone, or nested)
    double _fFree = rvSimulationTicks::kFrameBudget; // what no one reserved
    double _fReserved = 0.0;                          // reserved and not yet spent
    size_t _nReserved = 0;                            // the clocks that hold it
    uint64_t _nHead = 0;                              // none yet: the first simulation to ask
    bool _bExtraTaken = false;
};
