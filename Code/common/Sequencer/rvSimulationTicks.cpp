#include "rvSimulationTicks.h"

#include <algorithm>
#include <cmath>

long rvSimulationTicks::TickAt(double fTime)
{
    // A time summed from float frame steps lands a little either side of a tick's start: within a
    // thousandth of a tick it is taken as on it.
    const double dTick = std::floor(fTime * double(kPerSecond) + 1e-3);
    if (!(dTick > 0.0)) return 0;
    return long(std::min(dTick, 1e15));
}

rvSimulationTicks::Plan rvSimulationTicks::To(double fTime)
{
    // Tick n is run by a frame at a time in tick n + 1 or later: the state a frame shows is the one
    // after the ticks that ended by its time.
    long nTarget = TickAt(fTime);
    Plan plan;
    if (_nMemory > 0)
    {
        plan.nFirst = _nDone;
        if (nTarget < _nDone || nTarget - _nDone > _nMemory)
        {
            plan.bRestart = true;
            plan.nFirst = std::max(0L, nTarget - _nMemory);
        }
    }
    else
    {
        nTarget = std::min(nTarget, std::max(_nMaxTicks, 0L));
        plan.nFirst = _nDone;
        if (nTarget < _nDone)
        {
            plan.bRestart = true;
            plan.nFirst = 0;
        }
    }
    plan.nEnd = std::max(nTarget, plan.nFirst);
    _nDone = plan.nEnd;
    return plan;
}
