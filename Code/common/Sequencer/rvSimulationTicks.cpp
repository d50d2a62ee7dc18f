#include "rvSimulationTicks.h"

#include "rvMessage.h"
#include "rvStop.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

namespace
{
// What a simulation of a frame asked, for the turns of the next one.
struct Asking
{
    uint64_t nSerial;
    double fUnits;
    long nWaited;
};

// The frame open (rvSimulationFrame): how deep, what no one reserved, what is reserved for whom,
// its head, and what its simulations and the last frame's asked.
struct FrameBudget
{
    int nDepth = 0;
    double fFree = rvSimulationTicks::kFrameBudget;
    std::unordered_map<uint64_t, double> mReserved;
    uint64_t nHead = 0; // none yet: the first simulation to run
    bool bExtraTaken = false;
    std::vector<Asking> aThis, aLast;
};

FrameBudget& Frame()
{
    // Never destroyed: a clock may go as the process ends.
    static FrameBudget* s_pFrame = new FrameBudget();
    return *s_pFrame;
}
} // namespace

rvSimulationFrame::rvSimulationFrame() : _bOuter(Frame().nDepth == 0)
{
    FrameBudget& f = Frame();
    ++f.nDepth;
    if (!_bOuter) return;
    // The turns: those that waited longest first, then the older; each reserved what it asked
    // while the budget lasts.
    std::vector<Asking>& aOrder = f.aLast;
    std::sort(aOrder.begin(), aOrder.end(), [](const Asking& a, const Asking& b)
              { return a.nWaited != b.nWaited ? a.nWaited > b.nWaited : a.nSerial < b.nSerial; });
    f.mReserved.clear();
    double fLeft = rvSimulationTicks::kFrameBudget;
    for (const Asking& a : aOrder)
    {
        if (!(fLeft > 0.0)) break;
        const double fUnits = std::min(std::max(a.fUnits, 0.0), fLeft);
        f.mReserved[a.nSerial] += fUnits;
        fLeft -= fUnits;
    }
    f.fFree = fLeft;
    f.nHead = aOrder.empty() ? 0 : aOrder.front().nSerial;
    f.bExtraTaken = false;
    f.aThis.clear();
}

rvSimulationFrame::~rvSimulationFrame()
{
    FrameBudget& f = Frame();
    if (--f.nDepth > 0) return;
    f.aLast.swap(f.aThis);
    f.aThis.clear();
    f.mReserved.clear();
}

double rvSimulationFrame::Left()
{
    const FrameBudget& f = Frame();
    if (f.nDepth == 0) return rvSimulationTicks::kFrameBudget;
    double fLeft = f.fFree;
    for (const auto& reserved : f.mReserved)
        fLeft += reserved.second;
    return fLeft;
}

double rvSimulationFrame::Allowance(uint64_t nSerial)
{
    const FrameBudget& f = Frame();
    if (f.nDepth == 0) return rvSimulationTicks::kFrameBudget;
    const auto it = f.mReserved.find(nSerial);
    return f.fFree + (it != f.mReserved.end() ? it->second : 0.0);
}

void rvSimulationFrame::Spend(uint64_t nSerial, double fUnits)
{
    FrameBudget& f = Frame();
    if (f.nDepth == 0) return;
    // The reservation is spent first; what is left of it goes to the others.
    const auto it = f.mReserved.find(nSerial);
    double fHad = f.fFree;
    if (it != f.mReserved.end())
    {
        fHad += it->second;
        f.mReserved.erase(it);
    }
    f.fFree = std::max(fHad - fUnits, 0.0);
}

bool rvSimulationFrame::ExtraTick(uint64_t nSerial)
{
    FrameBudget& f = Frame();
    if (f.nDepth == 0) return true;
    if (f.nHead == 0) f.nHead = nSerial;
    if (f.nHead != nSerial || f.bExtraTaken) return false;
    f.bExtraTaken = true;
    return true;
}

void rvSimulationFrame::Asked(uint64_t nSerial, double fUnits, long nWaited)
{
    FrameBudget& f = Frame();
    if (f.nDepth > 0) f.aThis.push_back({nSerial, fUnits, nWaited});
}

void rvSimulationFrame::Forget(uint64_t nSerial)
{
    FrameBudget& f = Frame();
    const auto it = f.mReserved.find(nSerial);
    if (it != f.mReserved.end())
    {
        f.fFree += it->second;
        f.mReserved.erase(it);
    }
    for (std::vector<Asking>* pAsked : {&f.aThis, &f.aLast})
        pAsked->erase(std::remove_if(pAsked->begin(), pAsked->end(),
                                     [nSerial](const Asking& a) { return a.nSerial == nSerial; }),
                      pAsked->end());
    if (f.nHead == nSerial) f.nHead = 0;
}

rvSimulationTicks::~rvSimulationTicks()
{
    rvSimulationFrame::Forget(_nSerial);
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
    // A move: from the nearest place the state is had exactly, in reach of the budget.
    long nFrom = -1;
    if (nTarget >= stand.nDone && stand.bExact) nFrom = stand.nDone, plan.eStart = Plan::kGoOn;
    if (stand.nSnapshot > nFrom && stand.nSnapshot <= nTarget) nFrom = stand.nSnapshot, plan.eStart = Plan::kRestore;
    const long nRestart = stand.nMemory > 0 ? std::max(nTarget - stand.nMemory, 0L) : 0L;
    if (nRestart > nFrom) nFrom = nRestart, plan.eStart = Plan::kRestart;
    if (nTarget - nFrom > nAfford)
    {
        nFrom = std::max(nTarget - std::max(nAfford, 0L), 0L);
        plan.eStart = nFrom == 0 ? Plan::kRestart : Plan::kAfresh;
    }
    plan.nFirst = nFrom;
    plan.bRestart = plan.eStart == Plan::kRestart || plan.eStart == Plan::kAfresh;
    return plan;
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

double rvSimulationTicks::Enter(Plan& plan, long nTarget, double fCost, double fAllowed, const Steps& steps)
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
    // Restarted, the cost is that of the start: the earliest tick in reach is chosen from it. A
    // restart's state hardly depends on its first tick, so once more is enough.
    Stand fresh;
    fresh.nMemory = _nMemory;
    for (int nTry = 0;; ++nTry)
    {
        if (steps.at) steps.at(TimeOf(plan.nFirst));
        steps.restart(plan.nFirst);
        fCost = CostOf(steps);
        if (nTry > 0) break;
        const Plan again = ChooseStart(fresh, nTarget, AffordableIn(fAllowed, fCost));
        if (again.nFirst == plan.nFirst) break;
        plan.eStart = again.eStart;
        plan.nFirst = again.nFirst;
    }
    _nExactAt = ExactFrom(plan.nFirst, _nMemory);
    return fCost;
}

rvSimulationTicks::Plan rvSimulationTicks::Run(double fTime, const Steps& steps)
{
    const long nTarget = TickAt(fTime);
    const double fAllowed = rvSimulationFrame::Allowance(_nSerial);
    Stand stand;
    stand.bStarted = _bStarted;
    stand.nDone = _nDone;
    stand.bExact = Exact();
    stand.nMemory = _nMemory;
    if (const Snapshot* pSnap = steps.restore ? Nearest(nTarget) : nullptr) stand.nSnapshot = pSnap->nTick;
    const double fCostHere = CostOf(steps);
    Plan plan = ChooseStart(stand, nTarget, AffordableIn(fAllowed, fCostHere));
    _bStarted = true;

    // The state where the ticks start from, and what a tick of it costs.
    const double fTickCost = kTickCost + Enter(plan, nTarget, fCostHere, fAllowed, steps);
    _nDone = plan.nFirst;
    const long nFirst = _nDone;
    const long nAfford = AffordableIn(fAllowed, fTickCost - kTickCost);
    long nEnd = nFirst + std::min(nTarget - nFirst, nAfford);
    // The frame's head moves in play even when a tick costs more than its share.
    if (plan.bPlay && nEnd == nFirst && nTarget > nFirst && rvSimulationFrame::ExtraTick(_nSerial)) nEnd = nFirst + 1;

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
    rvSimulationFrame::Spend(_nSerial, fTickCost * double(_nDone - nFirst));
    // What it asked, for the next frame's turns: the units that would have brought it to its time.
    _nWaited = nTarget > nFirst && _nDone == nFirst ? _nWaited + 1 : 0;
    rvSimulationFrame::Asked(_nSerial, std::min(fTickCost * double(nTarget - nFirst), kFrameBudget), _nWaited);

    // Behind the clock: by kMaxLagTicks at most, then the ticks between are let go.
    _nBehind = plan.bStopped ? 0 : nTarget - _nDone;
    if (_nBehind > kMaxLagTicks)
    {
        _nDone = nTarget - kMaxLagTicks;
        _nBehind = kMaxLagTicks;
        _nExactAt = ExactFrom(_nDone, _nMemory);
    }
    if (_nBehind > 0) Say(steps, fTickCost);
    return plan;
}

void rvSimulationTicks::Say(const Steps& steps, double fTickCost)
{
    if (_bSaidBehind) return;
    _bSaidBehind = true;
    const std::string sName = steps.name ? steps.name() : std::string("a simulation");
    const double fPerFrame = kFrameBudget / fTickCost;
    rvTally("simulation behind", rvMessageKind::Warning, sName,
            [sName, fPerFrame](size_t nCount, const std::string& sAlso)
            {
                const std::string sWhy = "its ticks cost more than a frame may spend (" +
                                         std::to_string(long(fPerFrame)) +
                                         " ticks a frame at most, shared with the other simulations of the frame)";
                return (nCount == 1 ? sName + " falls behind the clock: " + sWhy
                                    : std::to_string(nCount) + " simulations fall behind the clock (the first: " +
                                          sName + ")" + sAlso + ": " + sWhy) +
                       "; it moves slower, by half a second at most behind its time";
            });
}
