#include "rvSimulationTicks.h"

#include "rvMessage.h"
#include "rvStop.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// The frame open (rvSimulationFrame): how deep, and what it has left.
int s_nFrameDepth = 0;
double s_fFrameLeft = rvSimulationTicks::kFrameBudget;
} // namespace

rvSimulationFrame::rvSimulationFrame() : _bOuter(s_nFrameDepth == 0)
{
    if (_bOuter) s_fFrameLeft = rvSimulationTicks::kFrameBudget;
    ++s_nFrameDepth;
}

rvSimulationFrame::~rvSimulationFrame()
{
    --s_nFrameDepth;
}

double rvSimulationFrame::Left()
{
    return s_nFrameDepth > 0 ? s_fFrameLeft : rvSimulationTicks::kFrameBudget;
}

void rvSimulationFrame::Spend(double fUnits)
{
    if (s_nFrameDepth > 0) s_fFrameLeft = std::max(s_fFrameLeft - fUnits, 0.0);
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
    const double fTick = kTickCost + fCost;
    return long(std::floor(rvSimulationFrame::Left() / fTick));
}

rvSimulationTicks::rvSimulationTicks(long nMemory) : _nMemory(nMemory)
{
    // Elements that need the snapshots' room take it: the snapshots go, the spacing stays.
    _Held.OnShed([this] { DropSnapshots(); });
}

void rvSimulationTicks::DropSnapshots()
{
    _Held.GiveSnapshot(_nSnapshotBytes);
    _nSnapshotBytes = 0;
    _aSnapshots.clear();
}

void rvSimulationTicks::Reset()
{
    _nDone = 0;
    _nExactAt = 0;
    _bStarted = false;
    _nBehind = 0;
    _bSaidBehind = false;
    _nSpacing = kSnapshotTicks;
    DropSnapshots();
}

void rvSimulationTicks::Forget()
{
    _nExactAt = _nMemory > 0 ? _nDone + _nMemory : LONG_MAX;
    _nSpacing = kSnapshotTicks;
    DropSnapshots();
}

const rvSimulationTicks::Snapshot* rvSimulationTicks::Nearest(long nTarget, long nAfter) const
{
    // The last snapshot at or before the target, if it is past nAfter.
    auto it = std::upper_bound(_aSnapshots.begin(), _aSnapshots.end(), nTarget,
                               [](long n, const Snapshot& s) { return n < s.nTick; });
    if (it == _aSnapshots.begin()) return nullptr;
    --it;
    return it->nTick > nAfter ? &*it : nullptr;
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
    _nSnapshotBytes += snap.nBytes;
    _aSnapshots.insert(it, std::move(snap));
    // Full: every other one goes (those off the doubled spacing), until they fit.
    while ((_aSnapshots.size() > kMaxSnapshots || _nSnapshotBytes > kMaxSnapshotBytes) && _nSpacing < LONG_MAX / 4)
    {
        _nSpacing *= 2;
        const long nSpacing = _nSpacing;
        auto end = std::remove_if(_aSnapshots.begin(), _aSnapshots.end(),
                                  [nSpacing](const Snapshot& s) { return s.nTick % nSpacing != 0; });
        for (auto gone = end; gone != _aSnapshots.end(); ++gone)
        {
            _nSnapshotBytes -= gone->nBytes;
            _Held.GiveSnapshot(gone->nBytes);
        }
        _aSnapshots.erase(end, _aSnapshots.end());
    }
}

rvSimulationTicks::Plan rvSimulationTicks::Run(double fTime, const Steps& steps)
{
    const long nTarget = TickAt(fTime);
    // What a tick costs: a cost that is not a number counts as the whole budget (a tick a frame).
    double fCost = steps.cost ? steps.cost() : 1.0;
    if (!(fCost >= 0.0) || fCost > kFrameBudget) fCost = kFrameBudget;
    const double fTickCost = kTickCost + fCost;
    const long nAfford = Affordable(fCost);

    Plan plan;
    plan.nFirst = _nDone;
    const bool bPlay = _bStarted && nTarget >= _nDone && nTarget - _nDone <= kPlayTicks;
    _bStarted = true;
    long nEnd = nTarget;
    if (bPlay)
    {
        // Play: the ticks due, as many as the frame may spend (one at least, so that it moves).
        nEnd = _nDone + std::min(nTarget - _nDone, std::max(nAfford, 1L));
    }
    else
    {
        // A move: from the nearest place the state is had exactly, in reach of the budget.
        long nFrom = LONG_MIN;
        if (nTarget >= _nDone && Exact()) nFrom = _nDone, plan.eStart = Plan::kGoOn;
        const Snapshot* pSnap = Nearest(nTarget, nFrom == LONG_MIN ? -1 : nFrom);
        if (pSnap) nFrom = pSnap->nTick, plan.eStart = Plan::kRestore;
        const long nRestart = _nMemory > 0 ? std::max(nTarget - _nMemory, 0L) : 0L;
        if (nRestart > nFrom)
        {
            nFrom = nRestart;
            plan.eStart = Plan::kRestart;
            pSnap = nullptr;
        }
        if (nTarget - nFrom > nAfford)
        {
            nFrom = std::max(nTarget - std::max(nAfford, 0L), 0L);
            plan.eStart = nFrom == 0 ? Plan::kRestart : Plan::kAfresh;
            pSnap = nullptr;
        }
        plan.nFirst = nFrom;
        if (plan.eStart == Plan::kRestore)
        {
            steps.restore(*pSnap->pState);
            _nExactAt = 0;
        }
        else if (plan.eStart == Plan::kRestart || plan.eStart == Plan::kAfresh)
        {
            plan.bRestart = true;
            // Started empty at nFrom, a simulation that forgets is exact again once its memory has
            // passed; one that never forgets is exact only from its start.
            _nExactAt = nFrom == 0 ? 0 : (_nMemory > 0 ? nFrom + _nMemory : LONG_MAX);
            if (steps.at) steps.at(TimeOf(nFrom));
            steps.restart(nFrom);
        }
        _nDone = nFrom;
    }

    const long nFirst = _nDone;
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
    if (steps.at && (plan.bRestart || _nDone > nFirst)) steps.at(fTime);
    rvSimulationFrame::Spend(fTickCost * double(_nDone - nFirst));
    plan.nEnd = _nDone;

    // Behind the clock in play: by kMaxLagTicks at most, then the ticks between are let go.
    _nBehind = bPlay && !plan.bStopped ? nTarget - _nDone : 0;
    if (_nBehind > kMaxLagTicks)
    {
        _nDone = nTarget - kMaxLagTicks;
        _nBehind = kMaxLagTicks;
        _nExactAt = _nMemory > 0 ? _nDone + _nMemory : LONG_MAX;
    }
    if (_nBehind > 0 && !_bSaidBehind)
    {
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
    return plan;
}
