/*
 * Gives every driver its base behaviour: the persistent members are registered at construction,
 * GetValue returns +infinity ("no value"), and Apply turns a finite value into the attribute's own
 * type. The name and letter tables are indexed by the DriverType code. The window title joins the
 * attribute name and the effect's address, so each effect gets its own window.
 */
#include "Factory/Drivers/NoneDriver.h"
#include "Factory/rvEditorHook.h"

#include "Factory/AttribDesc.h"
#include "Factory/fxBase.h"
#include "Loader/rvRehearsalKey.h"
#include "rvAssert.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
// Both tables have exactly DRIVER_MAX entries in enum order, so a type code indexes them directly;
// a new DriverType needs an entry in each, at the same place.
const char* const s_apszDriverNames[NoneDriver::DRIVER_MAX] = {"None",  "Keyframe",   "Sinus", "Triangle",
                                                               "Noise", "Expression", "Bass",  "Variable"};
const char* const s_apszDriverLetters[NoneDriver::DRIVER_MAX] = {" ", "K", "S", "T", "N", "E", "B", "V"};
} // namespace

NoneDriver::NoneDriver(fxBase* pEffect, AttribDesc* pAttribDesc)
    : rvpersist(pAttribDesc ? pAttribDesc->_sName : std::string()), _eRequestedType(DRIVER_NONE),
      _eType(DRIVER_NONE), _pAttribDesc(pAttribDesc), _pEffect(pEffect),
      _attribName(pAttribDesc ? pAttribDesc->_sName : std::string())
{
    AddInt("_eType", &_eType);
    AddString("_attribName", &_attribName);
    AddFloat("_fMin", &_fMin);
    AddFloat("_fMax", &_fMax);
    AddFloat("_fPeriod", &_fPeriod);
    AddFloat("_fPhase", &_fPhase);
}

float NoneDriver::GetValue(float /*fTime*/, bool /*bHistory*/)
{
    // The base class, and any driver that does not override GetValue, therefore never changes its
    // attribute: Apply's finite check returns before writing.
    return std::numeric_limits<float>::infinity();
}

bool NoneDriver::HasData()
{
    return true;
}

bool NoneDriver::HasKeyAt(float /*fTime*/)
{
    return false;
}

void NoneDriver::Apply()
{
    rvAssert(_pAttribDesc && _pEffect);
    const float v = GetValue(_pEffect->_fTime, false);
    // +infinity is "no value". Any other value that is not finite (a formula that does not
    // evaluate, an overflow) is treated the same way: it must never reach an int or a bool.
    if (!std::isfinite(v)) return;
    switch (_pAttribDesc->_eType)
    {
    case TYPE_FLOAT:
        _pAttribDesc->SetFloat(_pEffect, v);
        break;
    case TYPE_INT:
    case TYPE_TIME:
    case TYPE_ENUM:
        // The double conversion happens before rounding, so RoundToInt does the
        // half-away-from-zero rounding and the clamping for every int-like kind, including time
        // and enum.
        _pAttribDesc->SetInt(_pEffect, AttribDesc::RoundToInt(double(v)));
        break;
    case TYPE_BOOL:
        // The test is strictly greater than 0.5 on the magnitude: 0.5 gives false, 0.51 and -0.7
        // give true.
        _pAttribDesc->SetBool(_pEffect, std::fabs(v) > 0.5f);
        break;
    default:
        rvAssert(false);
    }
}

const char* NoneDriver::GetDriverName(int eDriverType)
{
    rvAssert(eDriverType >= 0 && eDriverType < DRIVER_MAX);
    return s_apszDriverNames[eDriverType];
}

const char* NoneDriver::GetDriverLetter(int eDriverType)
{
    rvAssert(eDriverType >= 0 && eDriverType < DRIVER_MAX);
    return s_apszDriverLetters[eDriverType];
}

void NoneDriver::DrawSettings() {}

void NoneDriver::AppendKey(std::string& key, rvRehearsal::KeyTexts& texts) const
{
    rvRehearsal::AddMembers(*this, key, texts);
}

std::string NoneDriver::WindowTitle() const
{
    char szEffect[32];
    // The pointer is formatted into a fixed buffer with snprintf, so an over-long pointer text is
    // cut off rather than overrunning it; the part from "##" on only distinguishes windows and is
    // not part of the visible title.
    std::snprintf(szEffect, sizeof(szEffect), "##%p", static_cast<const void*>(_pEffect));
    return _attribName + szEffect;
}

void NoneDriver::DrawWindow()
{
    rvEditorHook<&NoneDriver::DrawWindow>::Call(*this);
}
