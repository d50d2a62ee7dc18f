#include "rvSimulationTicks.h"

#include "rvMessage.h"
#include "rvStop.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// What a simulation of a frame asked, for the turns of the next one.
struct Asking
{
    rvSimulationTicks* pClock;
    uint64_t nSerial;
    double fUnits;
    long nWaited;
};

// What outlives a frame: the frame open (its outermost rvSimulationFrame), how many were opened,
// and what the simulations of this frame and of the last one asked.
struct Turns
{
    rvSimulationFrame* pOpen = nullptr;
    uint64_t nFrames = 0;
    std::vector<Asking> aThis, aLast;
};

Turns& TheTurns()
{
    // Never destroyed: a clock may go as the process ends.
    static Turns* s_pTurns = new Turns();
    return *s_pTurns;
}
} // namespace

rvSimulationFrame::rvSimulationFrame() : _eRole(TheTurns().pOpen ? kNested : kOuter)
{
    if (_eRole == kNested) return;
    Turns& turns = TheTurns();
    turns.pOpen = this;
    _nFrame = ++turns.nFrames;
    // The turns: those that waited longest first, then the older; each reserved what it asked
    // while the budget lasts. A reservation is the clock's, of this frame's number: it lapses as
    // the frame ends.
    std::vector<Asking>& aOrder = turns.aLast;
    std::sort(aOrder.begin(), aOrder.end(), [](const Asking& a, const Asking& b)
              { return a.nWaited != b.nWaited ? a.nWaited > b.nWaited : a.nSerial < b.nSerial; });
    double fLeft = rvSimulationTicks::kFrameBudget;
    for (const Asking& a : aOrder)
    {
        if (!(fLeft > 0.0)) break;
        const double fUnits = std::min(std::max(a.fUnits, 0.0), fLeft);
        rvSimulationTicks& clock = *a.pClock;
        if (!Holds(clock))
        {
            clock._nReservedIn = _nFrame;
            clock._fReserved = 0.0;
            ++_nReserved;
        }
        clock._fReserved += fUnits;
        _fReserved += fUnits;
        fLeft -= fUnits;
    }
    _fFree = fLeft;
    _nHead = aOrder.empty() ? 0 : aOrder.front().nSerial;
    turns.aThis.clear();
}

rvSimulationFrame::~rvSimulationFrame()
{
    if (_eRole != kOuter) return;
    Turns& turns = TheTurns();
    turns.aLast.swap(turns.aThis);
    turns.aThis.clear();
    turns.pOpen = nullptr;
}

double rvSimulationFrame::Left()
{
    const rvSimulationFrame* pOpen = TheTurns().pOpen;
    return pOpen ? pOpen->_fFree + pOpen->_fReserved : rvSimulationTicks::kFrameBudget;
}

rvSimulationFrame& rvSimulationFrame::OpenOr(rvSimulationFrame& alone)
{
    rvSimulationFrame* pOpen = TheTurns().pOpen;
    return pOpen ? *pOpen : alone;
}

double rvSimulationFrame::Unreserve(rvSimulationTicks& clock)
{
    clock._nReservedIn = 0;
    // The last one given up leaves nothing reserved, whatever the sums' rounding left.
    _fReserved = --_nReserved > 0 ? _fReserved - clock._fReserved : 0.0;
    return clock._fReserved;
}

double rvSimulationFrame::Allowance(const rvSimulationTicks& clock) const
{
    return _fFree + (Holds(clock) ? clock._fReserved : 0.0);
}

void rvSimulationFrame::Spend(rvSimulationTicks& clock, double fUnits)
{
    if (_eRole == kAlone) return;
    // The reservation is spent first; what is left of it goes to the others.
    double fHad = _fFree;
    if (Holds(clock)) fHad += Unreserve(clock);
    _fFree = std::max(fHad - fUnits, 0.0);
}

bool rvSimulationFrame::ExtraTick(const rvSimulationTicks& clock)
{
    if (_eRole == kAlone) return true;
    if (_nHead == 0) _nHead = clock._nSerial;
    if (_nHead != clock._nSerial || _bExtraTaken) return false;
    _bExtraTaken = true;
    return true;
}

void rvSimulationFrame::Asked(rvSimulationTicks& clock, double fUnits)
{
    if (_eRole != kAlone) TheTurns().aThis.push_back({&clock, clock._nSerial, fUnits, clock._nWaited});
}

size_t rvSimulationFrame::Sharing() const
{
    if (_eRole == kAlone) return 1;
    const Turns& turns = TheTurns();
    return std::max({turns.aThis.size(), turns.aLast.size(), size_t(1)});
}

void rvSimulationFrame::Forget(rvSimulationTicks& clock)
{
    Turns& turns = TheTurns();
    if (rvSimulationFrame* pOpen = turns.pOpen)
    {
        if (pOpen->Holds(clock)) pOpen->_fFree += pOpen->Unreserve(clock);
        if (pOpen->_nHead == clock._nSerial) pOpen->_nHead = 0;
    }
    for (std::vector<Asking>* pAsked : {&turns.aThis, &turns.aLast})
        pAsked->erase(std::remove_if(pAsked->begin(), pAsked->end(),
                                     [&clock](const Asking& a) { return a.pClock == &clock; }),
                      pAsked->end());
}

rvSimulationTicks::~rvSimulationTicks()
{
    rvSimulationFrame::Forget(*this);
}

uint64_t rvSimulationTicks::NextSerial()
{
    static uint64_t s_nSerial = 0;
    return ++s_nSerial;
}

long rvSimulationTicks::TickAt(double fTime)
{
    // A time summed from float frame steps lands a little either side of a tick's start (900
    // frames of 1/60 fall 0.003 of a tick short; a float's spacing at an hour is 0.015 of one):
    // within a fiftieth of a tick it is taken as on it.
    const double dTick = std::floor(fTime * double(kPerSecond) + 0.02);
    if (!(dTick > 0.0)) return 0;
    return long(std::min(dTick, 1e15));
}

long rvSimulationTicks::Affordable(double fCost)
{
    return AffordableIn(rvSimulationFrame::Left(), fCost);
}

long rvSimulationTicks::AffordableIn(double fUnits, double fCost)
{
    const double fTicks = std::floor(std::max(fUnits, 0.0) / (kTickCost + fCost));
    return fTicks < 1e15 ? long(fTicks) : long(1e15);
}

long rvSimulationTicks::ExactFrom(long nTick, long nMemory)
{
    if (nTick <= 0) return 0;
    return nMemory > 0 && nTick < LONG_MAX - nMemory ? nTick + nMemory : LONG_MAX;
}

rvSimulationTicks::Plan rvSimulationTicks::ChooseStart(const Stand& stand, long nTarget, long nAfford)
{
    Plan plan;
    plan.nFirst = stand.nDone;
    plan.bPlay = stand.bStarted && nTarget >= stand.nDone && nTarget - stand.nDone <= kPlayTicks;
    if (plan.bPlay) return plan;
    // A move: from the nearest place the state is had exactly (where it is, a snapshot, a restart),
    // in reach of the budget; else a restart from the earliest tick in reach.
    long nFrom = -1;
    if (nTarget >= stand.nDone && stand.bExact) nFrom = stand.nDone, plan.eStart = Plan::kGoOn;
    if (stand.nSnapshot > nFrom && stand.nSnapshot <= nTarget) nFrom = stand.nSnapshot, plan.eStart = Plan::kRestore;
    Plan restart;
    PlaceRestart(restart, nTarget, stand.nMemory, nAfford);
    if (nFrom < restart.nFirst) return restart;
    plan.nFirst = nFrom;
    return plan;
}

void rvSimulationTicks::PlaceRestart(Plan& plan, long nTarget, long nMemory, long nAfford)
{
    plan.eStart = Plan::kRestart;
    plan.bRestart = true;
    plan.nFirst = nMemory > 0 ? std::max(nTarget - nMemory, 0L) : 0L;
    nAfford = std::max(nAfford, 0L);
    if (nTarget - plan.nFirst <= nAfford) return;
    plan.eStart = Plan::kAfresh;
    plan.nFirst = nTarget - nAfford;
}

rvSimulationTicks::rvSimulationTicks(long nMemory) : _nMemory(nMemory)
{
    // Elements that need the snapshots' room take it: the snapshots go, the spacing stays.
    _Held.OnShed([this] { DropSnapshots(); });
}

void rvSimulationTicks::DropSnapshots()
{
    _Held.GiveSnapshot(_Held.Snapshots());
    _aSnapshots.clear();
}

void rvSimulationTicks::Reset()
{
    _nDone = 0;
    _nExactAt = 0;
    _nWaited = 0;
    _bStarted = false;
    _nBehind = 0;
    _nSpacing = kSnapshotTicks;
    DropSnapshots();
}

void rvSimulationTicks::Forget()
{
    _nExactAt = _nMemory > 0 ? _nDone + _nMemory : LONG_MAX;
    _nSpacing = kSnapshotTicks;
    DropSnapshots();
}

const rvSimulationTicks::Snapshot* rvSimulationTicks::Nearest(long nTarget) const
{
    // The last snapshot at or before the target.
    auto it = std::upper_bound(_aSnapshots.begin(), _aSnapshots.end(), nTarget,
                               [](long n, const Snapshot& s) { return n < s.nTick; });
    return it == _aSnapshots.begin() ? nullptr : &*--it;
}

void rvSimulationTicks::Keep(const Steps& steps)
{
    auto it = std::lower_bound(_aSnapshots.begin(), _aSnapshots.end(), _nDone,
                               [](const Snapshot& s, long n) { return s.nTick < n; });
    if (it != _aSnapshots.end() && it->nTick == _nDone) return;
    Snapshot snap;
    snap.nTick = _nDone;
    snap.pState = steps.save(snap.nBytes);
    if (!snap.pState || snap.nBytes > kMaxSnapshotBytes || !_Held.TakeSnapshot(snap.nBytes)) return;
    _aSnapshots.insert(it, std::move(snap));
    // Full: every other one goes (those off the doubled spacing), until they fit.
    while ((_aSnapshots.size() > kMaxSnapshots || _Held.Snapshots() > kMaxSnapshotBytes) && _nSpacing < LONG_MAX / 4)
    {
        _nSpacing *= 2;
        const long nSpacing = _nSpacing;
        auto end = std::remove_if(_aSnapshots.begin(), _aSnapshots.end(),
                                  [nSpacing](const Snapshot& s) { return s.nTick % nSpacing != 0; });
        for (auto gone = end; gone != _aSnapshots.end(); ++gone)
            _Held.GiveSnapshot(gone->nBytes);
        _aSnapshots.erase(end, _aSnapshots.end());
    }
}

namespace
{
// What a tick costs beside kTickCost: a cost that is not a number counts as the whole budget (a
// tick a frame).
double CostOf(const rvSimulationTicks::Steps& steps)
{
    const double fCost = steps.cost ? steps.cost() : 1.0;
    return fCost >= 0.0 && fCost <= rvSimulationTicks::kFrameBudget ? fCost : rvSimulationTicks::kFrameBudget;
}
} // namespace

void rvSimulationTicks::Restart(long nFirst, const Steps& steps)
{
    if (steps.at) steps.at(TimeOf(nFirst));
    steps.restart(nFirst);
}

double rvSimulationTicks::Enter(Plan& plan, long nTarget, double fAllowed, double fCost, const Steps& steps)
{
    if (plan.eStart == Plan::kRestore)
    {
        // Held here: a restore that takes room for its elements may shed the snapshots.
        const std::shared_ptr<const rvSimulationSnapshot> pState = Nearest(plan.nFirst)->pState;
        steps.restore(*pState);
        _nExactAt = 0;
        return CostOf(steps);
    }
    if (!plan.bRestart) return fCost;
    // Restarted, a tick costs what one of the start does: the restart is placed again by that cost
    // (the earliest tick in reach may be another) and made there. A restart's state hardly depends
    // on its first tick, so its cost is read once.
    Restart(plan.nFirst, steps);
    fCost = CostOf(steps);
    const long nPlaced = plan.nFirst;
    PlaceRestart(plan, nTarget, _nMemory, AffordableIn(fAllowed, fCost));
    if (plan.nFirst != nPlaced)
    {
        Restart(plan.nFirst, steps);
        fCost = CostOf(steps);
    }
    _nExactAt = ExactFrom(plan.nFirst, _nMemory);
    return fCost;
}

rvSimulationTicks::Plan rvSimulationTicks::Run(double fTime, const Steps& steps)
{
    // The frame open, or a run's own outside one; what this simulation may spend of it, read once.
    rvSimulationFrame alone(rvSimulationFrame::kAlone);
    rvSimulationFrame& frame = rvSimulationFrame::OpenOr(alone);
    const double fAllowed = frame.Allowance(*this);
    const long nTarget = TickAt(fTime);
    double fCost = 0.0;
    Plan plan = Choose(nTarget, fAllowed, steps, fCost);
    fCost = Enter(plan, nTarget, fAllowed, fCost, steps);
    Play(plan, nTarget, fTime, fAllowed, fCost, frame, steps);
    Account(plan, nTarget, fCost, frame, steps);
    return plan;
}

rvSimulationTicks::Plan rvSimulationTicks::Choose(long nTarget, double fAllowed, const Steps& steps, double& fCost)
{
    Stand stand;
    stand.bStarted = _bStarted;
    stand.nDone = _nDone;
    stand.bExact = Exact();
    stand.nMemory = _nMemory;
    if (const Snapshot* pSnap = steps.restore ? Nearest(nTarget) : nullptr) stand.nSnapshot = pSnap->nTick;
    fCost = CostOf(steps);
    _bStarted = true;
    return ChooseStart(stand, nTarget, AffordableIn(fAllowed, fCost));
}

void rvSimulationTicks::Play(Plan& plan, long nTarget, double fTime, double fAllowed, double fCost,
                             rvSimulationFrame& frame, const Steps& steps)
{
    const long nFirst = plan.nFirst;
    _nDone = nFirst;
    long nEnd = nFirst + std::min(nTarget - nFirst, AffordableIn(fAllowed, fCost));
    // The frame's head moves in play even when a tick costs more than its share.
    if (plan.bPlay && nEnd == nFirst && nTarget > nFirst && frame.ExtraTick(*this)) nEnd = nFirst + 1;
    for (long n = nFirst; n < nEnd; ++n)
    {
        if (n > nFirst && (n - nFirst) % kStopCheckTicks == 0 && rvStop::Requested())
        {
            plan.bStopped = true;
            break;
        }
        if (steps.at) steps.at(TimeOf(n + 1));
        steps.tick(n);
        _nDone = n + 1;
        if (steps.save && _nDone % _nSpacing == 0 && Exact()) Keep(steps);
    }
    if (steps.at) steps.at(fTime);
    plan.nEnd = _nDone;
}

void rvSimulationTicks::Account(const Plan& plan, long nTarget, double fCost, rvSimulationFrame& frame,
                                const Steps& steps)
{
    const double fTickCost = kTickCost + fCost;
    frame.Spend(*this, fTickCost * double(plan.Count()));
    // What it asked, for the next frame's turns: the units that would have brought it to its time.
    _nWaited = nTarget > plan.nFirst && plan.Count() == 0 ? _nWaited + 1 : 0;
    frame.Asked(*this, std::min(fTickCost * double(nTarget - plan.nFirst), kFrameBudget));

    // Behind the clock: by kMaxLagTicks at most, then the ticks between are let go.
    _nBehind = plan.bStopped ? 0 : nTarget - _nDone;
    if (_nBehind > kMaxLagTicks)
    {
        _nDone = nTarget - kMaxLagTicks;
        _nBehind = kMaxLagTicks;
        _nExactAt = ExactFrom(_nDone, _nMemory);
    }
    if (_nBehind > 0 && !_bSaidBehind) Say(steps, nTarget - plan.nFirst, fTickCost, frame.Sharing());
}

void rvSimulationTicks::Say(const Steps& steps, long nDue, double fTickCost, size_t nSharing)
{
    _bSaidBehind = true;
    const std::string sName = steps.name ? steps.name() : std::string("a simulation");
    // Why, of the frame it first fell behind in: a tick dearer than a frame's whole budget moves
    // only as the frame's head; ticks due that the whole budget does not buy; or the budget spent
    // by the others first (each of many cheap simulations waits for its turn).
    const long nPerFrame = fTickCost <= kFrameBudget ? long(kFrameBudget / fTickCost) : 0;
    // Of several (bEach), the counts of the first's frame are left out: each fell behind in a frame of
    // its own.
    const char* pszKey;
    std::function<std::string(bool)> why;
    if (nPerFrame == 0)
    {
        pszKey = "simulation behind: a tick past the budget";
        why = [nSharing](bool bEach)
        {
            return std::string(bEach ? "a tick of each alone costs more than a frame may spend: each"
                                     : "a tick of it alone costs more than a frame may spend: it") +
                   " moves 1 tick a frame at most, on its turn" +
                   (nSharing > 1 && !bEach ? " among the " + std::to_string(nSharing) + " simulations of the frame"
                                           : std::string());
        };
    }
    else if (nPerFrame < nDue)
    {
        pszKey = "simulation behind: ticks past the budget";
        why = [nSharing, nPerFrame](bool bEach)
        {
            if (bEach) return std::string("the ticks of each cost more than a frame may spend");
            const size_t nOthers = nSharing - 1;
            return "its ticks cost more than a frame may spend (" + std::to_string(nPerFrame) +
                   " ticks a frame at most" +
                   (nOthers > 0 ? ", shared with " + std::to_string(nOthers) + " other simulation" +
                                      (nOthers > 1 ? "s" : "")
                                : std::string()) +
                   ")";
        };
    }
    else
    {
        pszKey = "simulation behind: waits for its turn";
        why = [nSharing](bool bEach)
        {
            return (bEach ? std::string("each waits for its turn among the")
                          : "it waits for its turn among the " + std::to_string(nSharing)) +
                   " simulations that share what a frame may spend";
        };
    }
    // Items that come and go fall behind anew for as long as play lasts: the first is said at once,
    // the others' count at the end.
    rvTallyToTheEnd(pszKey, rvMessageKind::Warning, sName,
                    [sName, why](size_t nCount, const std::string& sAlso)
                    {
                        const std::string sSlower = " moves slower, by half a second at most behind its time";
                        if (nCount == 1) return sName + " falls behind the clock: " + why(false) + "; it" + sSlower;
                        return std::to_string(nCount) + " simulations fall behind the clock (the first: " + sName +
                               ")" + sAlso + ": " + why(true) + "; each" + sSlower;
                    });
}
