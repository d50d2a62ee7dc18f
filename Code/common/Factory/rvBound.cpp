/*
 * Clamps attribute values of an effect into a range and returns the value used. An out-of-range
 * value is reported through rvReport, with the class, the quoted name, the value, the range and
 * the replacement. Whether to report is decided by rvFirstTime on a key made of the class name and
 * the attribute name. Effects of one class therefore share that key.
 */
#include "Factory/rvBound.h"

#include "Factory/fxBase.h"
#include "Factory/fxDescriptor.h"
#include "rvMessage.h"

#include <cmath>
#include <string>

namespace
{
std::string ClassOf(const fxBase* pEffect)
{
    // Without an effect or a descriptor, messages and keys use "effect" as the class.
    return pEffect && pEffect->_pDescriptor ? pEffect->_pDescriptor->_sClassName : std::string("effect");
}

void WarnOnce(const fxBase* pEffect, const char* pszAttrib, double fValue, double fMin, double fMax, double fUsed)
{
    if (!rvFirstBoundWarning(pEffect, pszAttrib)) return;
    rvReport(rvMessageKind::Warning, "%s %s: \"%s\" %g is out of %g..%g; %g is used",
             ClassOf(pEffect).c_str(), rvQuoted(pEffect ? pEffect->_sName : std::string()).c_str(), pszAttrib,
             fValue, fMin, fMax, fUsed);
}
} // namespace

bool rvFirstBoundWarning(const fxBase* pEffect, const char* pszAttrib)
{
    return rvFirstTime("bound\n" + ClassOf(pEffect) + '\n' + pszAttrib);
}

int rvBoundInt(const fxBase* pEffect, const char* pszAttrib, int n, int nMin, int nMax)
{
    // A value below the range gets nMin and one above gets nMax: 12 in 0..10 gives 10.
    if (n >= nMin && n <= nMax) return n;
    const int nUsed = n < nMin ? nMin : nMax;
    WarnOnce(pEffect, pszAttrib, double(n), double(nMin), double(nMax), double(nUsed));
    return nUsed;
}

float rvBoundFloat(const fxBase* pEffect, const char* pszAttrib, float f, float fMin, float fMax, float fNaN)
{
    if (f >= fMin && f <= fMax) return f;
    // NaN fails both comparisons, so it takes fNaN rather than a bound.
    const float fUsed = std::isnan(f) ? fNaN : (f < fMin ? fMin : fMax);
    WarnOnce(pEffect, pszAttrib, double(f), double(fMin), double(fMax), double(fUsed));
    return fUsed;
}

int rvBoundFloatToInt(const fxBase* pEffect, const char* pszAttrib, float f, int nMin, int nMax)
{
    // Every float in [nMin, nMax + 1) truncates to an int within [nMin, nMax].
    if (double(f) >= double(nMin) && double(f) < double(nMax) + 1.0) return int(f);
    // With the range 0..9, 9.7 truncates to 9 and passes, and 10.0 gives 9 with a warning. NaN
    // takes nMin.
    const int nUsed = std::isnan(f) || double(f) < double(nMin) ? nMin : nMax;
    WarnOnce(pEffect, pszAttrib, double(f), double(nMin), double(nMax), double(nUsed));
    return nUsed;
}

float rvTimeScale(const fxBase* pEffect)
{
    // NaN becomes 1, and the scale is limited to plus or minus kMaxTimeScale.
    return rvBoundFloat(pEffect, "TimeScale", pEffect->_fTimeScale, -kMaxTimeScale, kMaxTimeScale, 1.f);
}
