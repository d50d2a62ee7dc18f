/*
 * Implements the behaviour every effect shares: a four-step lifecycle, the per-frame time step,
 * attribute drivers, and the JSON form of attribute values and drivers. SetState walks one state
 * at a time between DemoStoped and EffectStarted, calling the virtual hooks (Init,
 * OnSequenceStart, OnEffectStart and their reverses) in a fixed order; Update may only run once
 * the sequence has started. Each frame, Update turns a pending seek or delta into local time, lets
 * every driver apply, refreshes the vector scene and calls Render. Drivers live in
 * _apAttribDrivers, and SetDriver and LoadDrivers keep at most one per attribute. Edits of start,
 * end or name reach the owning sequence through ValueWritten.
 */
#include "Factory/fxBase.h"

#include "Factory/AttribDesc.h"
#include "Factory/Drivers/DriverFactory.h"
#include "Factory/Drivers/KeyFrameDriver.h"
#include "Factory/Drivers/NoneDriver.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvBound.h"
#include "Factory/rvJson.h"
#include "Loader/rvRehearsalKey.h"
#include "Sequencer/rvSequence.h"
#include "Sequencer/rvSimulationTicks.h"
#include "rvAssert.h"
#include "rvMessage.h"
#include "rvRandom.h"
#include "rvStop.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_set>

// The effect whose Render is running; Update sets it around Render and restores it afterwards.
fxBase* fxBase::_pCurrentEffect = nullptr;
// Set from outside; while it is null, neither Update nor EvaluateAt refreshes a vector scene.
void (*fxBase::_pfnUpdateVectorScene)(VectorScene* pScene) = nullptr;

void* fxBase::operator new(size_t nSize)
{
    void* p = ::operator new(nSize);
    // An effect made with new starts zero-filled, so members without an initializer read as zero.
    // An effect made any other way gets no such clearing.
    std::memset(p, 0, nSize);
    return p;
}

void fxBase::operator delete(void* p)
{
    ::operator delete(p);
}

fxBase::fxBase(fxDescriptor* pDescriptor) : _pDescriptor(pDescriptor)
{
    // The name starts as the class name, or empty when there is no descriptor.
    _sName = pDescriptor ? pDescriptor->_sClassName : std::string();
    _eState = State_DemoStoped;
}

void fxBase::SetStart(int nStart)
{
    // An unchanged value returns before ValueWritten, so setting the same start does not make the
    // sequence revise.
    if (_nStart == nStart) return;
    _nStart = nStart;
    ValueWritten(&_nStart);
}

void fxBase::SetEnd(int nEnd)
{
    if (_nEnd == nEnd) return;
    _nEnd = nEnd;
    ValueWritten(&_nEnd);
}

unsigned fxBase::SeedOfItem() const
{
    // The seed starts from the name. For any other item, each timeline level on the way up mixes
    // in the item's index at that level. Example: an effect at index 2 of a timeline owned by an
    // effect at index 0 of the top timeline gets rvCounterSeed(rvCounterSeed(name seed, 2), 0). A
    // second top-level effect of the same name gets its own index mixed in, so the two seeds
    // differ.
    unsigned nSeed = rvSeedOfName(_sName);
    const fxBase* pItem = this;
    // The first of its name in a top-level timeline keeps its name's seed.
    if (!_pSequence || (!_pSequence->_pParentEffect && _pSequence->FindEffect(_sName) == this)) return nSeed;
    for (; pItem && pItem->_pSequence; pItem = pItem->_pSequence->_pParentEffect)
    {
        const std::vector<fxBase*>& apItems = pItem->_pSequence->_apEffects;
        const auto it = std::find(apItems.begin(), apItems.end(), pItem);
        nSeed = rvCounterSeed(nSeed, uint64_t(it - apItems.begin()));
    }
    return nSeed;
}

void fxBase::SetName(const std::string& sName)
{
    if (_sName == sName) return;
    _sName = sName;
    ValueWritten(&_sName);
}

void fxBase::ValueWritten(const void* pValue)
{
    // Only start, end and name reach the sequence; no other written value makes it revise.
    if (_pSequence && (pValue == &_nStart || pValue == &_nEnd || pValue == &_sName)) _pSequence->Revise();
}

void fxBase::Edited()
{
    std::vector<rvSimulationTicks*> apClocks;
    // Every simulation clock of the effect forgets its past before the OnEdited hook runs.
    SimulationClocks(apClocks);
    for (rvSimulationTicks* pClock : apClocks)
        pClock->Forget();
    OnEdited();
}

fxBase::~fxBase()
{
    // An effect must be stopped before it is deleted, so Kill has already run by then.
    rvAssert(_eState == State_DemoStoped);
    ClearDrivers();
    // -1 lies outside every state and marks the object as destroyed.
    _eState = -1;
}

// ---------------------------------------------------------------------------------------
// Lifecycle and time

void fxBase::SetState(int eTarget)
{
    // Moves one state per pass. Going from DemoStoped to EffectStarted calls Init, then
    // OnSequenceStart, then OnEffectStart; going back calls OnEffectStop, OnSequenceStop and Kill
    // in that order.
    while (_eState < eTarget)
    {
        switch (_eState)
        {
        case State_DemoStoped:
            Init();
            _eState = State_DemoStarted;
            break;
        case State_DemoStarted:
            OnSequenceStart();
            _eState = State_SequenceStarted;
            break;
        case State_SequenceStarted:
            // Times are reset first, so the drivers applied next evaluate at local time 0 and
            // OnEffectStart sees those driven values.
            _fDeltaTime = 0.0f;
            _fTime = 0.0f;
            _fPendingDelta = 0.0f;
            // The state is already EffectStarted while the drivers apply and OnEffectStart runs.
            _eState = State_EffectStarted;
            ApplyDrivers();
            OnEffectStart();
            break;
        default:
            // A state outside the four, such as the -1 a destructor leaves, is asserted against
            // here.
            rvAssert(false);
        }
    }
    while (_eState > eTarget)
    {
        switch (_eState)
        {
        case State_EffectStarted:
            OnEffectStop();
            _eState = State_SequenceStarted;
            break;
        case State_SequenceStarted:
            OnSequenceStop();
            _eState = State_DemoStarted;
            break;
        case State_DemoStarted:
            Kill();
            _eState = State_DemoStoped;
            break;
        default:
            rvAssert(false);
        }
    }
}

void fxBase::Update()
{
    rvAssert(_eState == State_EffectStarted || _eState == State_SequenceStarted);

    // A pending ReInit is carried out before time moves. The effect is taken fully down through
    // Kill and brought back to the state it was in, which replays Init and the start hooks and
    // reapplies the drivers at time 0.
    if (_bReInit)
    {
        const int eState = _eState;
        SetState(State_DemoStoped);
        SetState(eState);
        _bReInit = false;
    }

    // The local end; an End before Start gives an empty window rather than a negative time.
    const float fEnd = std::max(GetDuration(), 0.0f);
    // A seek time of zero or more is a pending seek; -1 means none.
    const bool bSeek = _fSeekTime >= 0.0f;
    const float fSeekTime = _fSeekTime;
    float fDelta;
    if (bSeek)
    {
        fDelta = _fSeekTime - _fTime; // a jump is not scaled by TimeScale
        _fPendingDelta = fDelta;
    }
    else
    {
        fDelta = _fPendingDelta * rvTimeScale(this);
    }
    _fDeltaTime = fDelta;
    // After a seek the local time is the clamped target itself: the sum old + (target - old)
    // can miss it by a rounding step, and key highlighting and navigation compare exactly.
    const float fNewTime = bSeek ? _fSeekTime : _fTime + fDelta;
    // Example: time 1.0, seek 3.5, duration 3.0. The delta is 2.5, the time is clamped to 3.0, and
    // Seek receives 2.5, 3.0 and the unclamped 3.5.
    _fTime = std::min(std::max(fNewTime, 0.0f), fEnd);

    if (bSeek) Seek(_fPendingDelta, _fTime, fSeekTime);
    // _fSeekTime is still set here, so a seek applies the drivers even when the jump is zero.
    // Without a seek, drivers run only while time is moving.
    if (_fPendingDelta != 0.0f || _fSeekTime >= 0.0f) ApplyDrivers();
    _fSeekTime = -1.0f;

    // The scene is refreshed after the drivers, so it reflects this frame's driven values.
    if (_pVectorScene && _pfnUpdateVectorScene) _pfnUpdateVectorScene(_pVectorScene);

    // An Update nested in another effect's Render (a timeline inside an effect) hands the
    // current effect back to that Render when it returns.
    fxBase* const pOuter = _pCurrentEffect;
    _pCurrentEffect = this;
    Render();
    _pCurrentEffect = pOuter;
}

float fxBase::GetFade() const
{
    return GetFadeAt(_fTime);
}

float fxBase::GetFadeAt(float fTime) const
{
    // Fade-in wins when the two windows overlap, and a zero fade turns that side off. Example:
    // duration 10, both fades 2: time 1 gives 0.5, time 9 gives 1 - (9 - 8) / 2 = 0.5, time 5
    // gives 1.
    const float fSpan = GetDuration();
    float fFade = 1.0f;
    if (_fFadeIn != 0.0f && fTime < _fFadeIn)
        fFade = fTime / _fFadeIn;
    else if (_fFadeOut != 0.0f && fTime > fSpan - _fFadeOut)
        fFade = 1.0f - (fTime - (fSpan - _fFadeOut)) / _fFadeOut;
    // Not a number (a fade of infinity): nothing shown.
    return fFade > 0.0f ? fFade : 0.0f;
}

void fxBase::ReportNoEffectNamed(const char* pszAttrib, const std::string& sName, const char* pszClass) const
{
    // The name is looked up again to pick the reason: the effect itself, an effect of another
    // class (when a class was asked for), or no effect of that name.
    const fxBase* pFound = _pSequence ? _pSequence->FindEffect(sName) : nullptr;
    std::string why;
    if (pFound == this)
        why = "the effect itself";
    else if (pFound && pszClass)
        why = "which is " +
              (pFound->_pDescriptor ? pFound->_pDescriptor->_sClassName : std::string("another class")) +
              ", not " + pszClass;
    else
        why = std::string("but its timeline has no ") + (pszClass ? pszClass : "effect") + " of that name";
    ReportUnusableEffectName(pszAttrib, sName, why.c_str());
}

void fxBase::ReportUnusableEffectName(const char* pszAttrib, const std::string& sName,
                                      const char* pszWhy) const
{
    rvReport(rvMessageKind::Warning, "%s %s: \"%s\" names %s, %s; not used",
             _pDescriptor ? _pDescriptor->_sClassName.c_str() : "effect", rvQuoted(_sName).c_str(), pszAttrib,
             rvQuoted(sName).c_str(), pszWhy);
}

const char* fxBase::WhyNotASource(const fxBase* pOther) const
{
    if (pOther == this) return "the effect itself";
    // Without another effect, or a timeline to resolve names in, there is nothing to object to; a
    // null result means no objection.
    if (!pOther || !_pSequence) return nullptr;
    // Every effect reached from pOther by names, each once (a loop that does not pass here ends).
    std::vector<const fxBase*> reached{pOther};
    std::unordered_set<const fxBase*> seen{pOther};
    std::vector<std::string> names;
    // Breadth-first walk over source names starting at pOther. Reaching this effect means that
    // taking pOther as a source would close a loop.
    for (size_t i = 0; i < reached.size(); ++i)
    {
        names.clear();
        reached[i]->SourceNames(names);
        for (const std::string& name : names)
        {
            // An empty name points nowhere, so it is skipped rather than looked up.
            const fxBase* pNext = name.empty() ? nullptr : _pSequence->FindEffect(name);
            if (pNext == this) return "which takes its shape back from this effect (a loop)";
            // seen keeps each effect queued once, so a loop that avoids this effect cannot make
            // the walk endless.
            if (pNext && seen.insert(pNext).second) reached.push_back(pNext);
        }
    }
    return nullptr;
}

void fxBase::ReportUnusableFile(const char* pszAttrib, const std::string& sPath, const char* pszWhy,
                                const char* pszThen) const
{
    rvReport(rvMessageKind::Warning, "%s %s: \"%s\" file %s %s; %s",
             _pDescriptor ? _pDescriptor->_sClassName.c_str() : "effect", rvQuoted(_sName).c_str(), pszAttrib,
             rvQuoted(sPath).c_str(), pszWhy, pszThen);
}

VectorScene* fxBase::EvaluateAt(float fTime)
{
    // OnSceneTaken runs on every call that has a scene, even when the time asks for no
    // re-evaluation.
    if (_pVectorScene) OnSceneTaken();
    // A negative time, or NaN (the test is written so that NaN fails it), returns the scene as it
    // is.
    if (!_pVectorScene || !(fTime >= 0.0f)) return _pVectorScene;
    if (fTime == _fTime) return _pVectorScene;
    // The local time is swapped in only while the drivers and the scene update run, then restored.
    const float fSaved = _fTime;
    _fTime = fTime;
    ApplyDrivers();
    if (_pfnUpdateVectorScene) _pfnUpdateVectorScene(_pVectorScene);
    _fTime = fSaved;
    return _pVectorScene;
}

// ---------------------------------------------------------------------------------------
// Drivers

NoneDriver* fxBase::CreateDriver(fxBase* pEffect, int eType, AttribDesc* pAttrib)
{
    NoneDriver* pDriver = CreateDriverOfType(eType, pEffect, pAttrib);
    if (pDriver)
    {
        // Both the requested and the current type are set, so ApplyDriverTypeChanges sees no
        // pending change for a new driver.
        pDriver->_eRequestedType = eType;
        pDriver->_eType = eType;
    }
    return pDriver;
}

NoneDriver* fxBase::FindDriver(const AttribDesc* pAttrib) const
{
    if (!pAttrib) return nullptr;
    for (NoneDriver* pDriver : _apAttribDrivers)
    {
        // The first driver on the attribute is returned; SetDriver and LoadDrivers keep at most
        // one per attribute.
        if (pDriver->_pAttribDesc == pAttrib) return pDriver;
    }
    return nullptr;
}

NoneDriver* fxBase::SetDriver(AttribDesc* pAttrib, int eType)
{
    NoneDriver* pCurrent = FindDriver(pAttrib);
    const int eCurrent = pCurrent ? pCurrent->_eType : NoneDriver::DRIVER_NONE;
    // Asking for the type already in place changes nothing and returns the existing driver, or
    // null for none.
    if (eType == eCurrent) return pCurrent;
    if (eType == NoneDriver::DRIVER_NONE)
    {
        DeleteDriver(pCurrent);
        return nullptr;
    }
    if (!pAttrib || !pAttrib->IsDrivable())
        return nullptr; // a driver always drives a bool, int, time, float or enum value

    // The new driver is made before the old one is deleted, so that the old one's window state,
    // attribute name, min, max, period and phase can be carried over.
    NoneDriver* pDriver = CreateDriver(this, eType, pAttrib);
    if (!pDriver) return nullptr;
    if (pCurrent)
    {
        pDriver->_bWindowOpen = pCurrent->_bWindowOpen;
        pDriver->_bVisible = pCurrent->_bVisible;
        pDriver->_attribName = pCurrent->_attribName;
        pDriver->_fMin = pCurrent->_fMin;
        pDriver->_fMax = pCurrent->_fMax;
        pDriver->_fPeriod = pCurrent->_fPeriod;
        pDriver->_fPhase = pCurrent->_fPhase;
        DeleteDriver(pCurrent);
    }
    else if (pAttrib->_pRange)
    {
        // A first driver takes its min and max from the attribute's range when it has one,
        // converting int bounds to float.
        if (pAttrib->IsFloat())
        {
            pDriver->_fMin = pAttrib->_pRange->_min.f;
            pDriver->_fMax = pAttrib->_pRange->_max.f;
        }
        else if (pAttrib->IsInt())
        {
            pDriver->_fMin = float(pAttrib->_pRange->_min.i);
            pDriver->_fMax = float(pAttrib->_pRange->_max.i);
        }
    }
    if (pAttrib->IsBool())
    {
        // A keyframe driver on a bool gets no interpolation, so its value steps from key to key.
        if (KeyFrameDriver* pKeys = dynamic_cast<KeyFrameDriver*>(pDriver))
            pKeys->_eInterpolation = KeyFrameDriver::INTERPOLATION_NONE;
    }
    // The replacement goes to the end of the list, so replacing a driver moves it after the
    // others.
    _apAttribDrivers.push_back(pDriver);
    pDriver->_eRequestedType = eType;
    pDriver->_eType = eType;
    return pDriver;
}

void fxBase::DeleteDriver(NoneDriver* pDriver)
{
    auto it = std::find(_apAttribDrivers.begin(), _apAttribDrivers.end(), pDriver);
    // A driver that is not in the list is left alone and not deleted.
    if (it == _apAttribDrivers.end()) return;
    _apAttribDrivers.erase(it);
    delete pDriver;
}

void fxBase::ClearDrivers()
{
    std::vector<NoneDriver*> apDrivers;
    // The list is emptied before any driver is deleted, so nothing that reaches the effect during
    // a delete finds a freed driver in it.
    apDrivers.swap(_apAttribDrivers);
    for (NoneDriver* pDriver : apDrivers)
        delete pDriver;
}

void fxBase::ApplyDrivers()
{
    for (NoneDriver* pDriver : _apAttribDrivers)
        pDriver->Apply();
}

void fxBase::ApplyDriverTypeChanges()
{
    // Type changes replace or remove drivers, so the walk goes over a copy of the list and
    // skips a driver that an earlier change already destroyed. A driver's window is an edit
    // when what its save writes differs after it was drawn (a setting, a key), or a type is chosen.
    const std::vector<NoneDriver*> apDrivers = _apAttribDrivers;
    bool bEdited = false;
    rvRehearsal::KeyTexts texts;
    std::string sBefore, sAfter;
    for (NoneDriver* pDriver : apDrivers)
    {
        if (std::find(_apAttribDrivers.begin(), _apAttribDrivers.end(), pDriver) == _apAttribDrivers.end())
            continue;
        const bool bOpen = pDriver->_bWindowOpen;
        sBefore.clear();
        // AppendKey writes the driver's saved form into text, so any change the window makes shows
        // up as a difference from the form taken before drawing.
        if (bOpen) pDriver->AppendKey(sBefore, texts);
        pDriver->DrawWindow();
        if (bOpen)
        {
            sAfter.clear();
            pDriver->AppendKey(sAfter, texts);
            bEdited = bEdited || sAfter != sBefore;
        }
        AttribDesc* pAttribDesc = pDriver->_pAttribDesc;
        rvAssert(pAttribDesc);
        if (pDriver->_eRequestedType != pDriver->_eType)
        {
            // A type picked in the window is only requested there and takes effect here: SetDriver
            // replaces the driver, or removes it for DRIVER_NONE.
            SetDriver(pAttribDesc, pDriver->_eRequestedType);
            bEdited = true;
        }
    }
    // Edited runs once, after all the windows, however many of them changed.
    if (bEdited) Edited();
}

namespace
{
float CurrentFrameTime(const fxBase* pEffect)
{
    // Snapping to the frame makes a key on the current frame count as neither next nor previous.
    return KeyFrameDriver::SnapToFrame(pEffect->_fTime);
}
} // namespace

float fxBase::NextKeyTime(fxBase* pEffect, bool* pbFound)
{
    // Each keyframe list is walked in list order and its first key later than the current frame is
    // taken, so the walk relies on keys being kept in time order; the earliest of these wins.
    // Example: current frame 2, keys 1, 3 and 5 on one driver and 2.5 on another give 2.5. With no
    // later key, the result is the duration.
    const float c = CurrentFrameTime(pEffect);
    float fResult = pEffect->GetDuration();
    bool bFound = false;
    for (NoneDriver* pDriver : pEffect->_apAttribDrivers)
    {
        const KeyFrameDriver* pKeys = dynamic_cast<const KeyFrameDriver*>(pDriver);
        // A keyframe driver object whose type is not DRIVER_KEYFRAME is skipped.
        if (!pKeys || pDriver->_eType != NoneDriver::DRIVER_KEYFRAME) continue;
        for (const KeyFrameDriver::Key& key : pKeys->_aKeys)
        {
            if (key._fTime > c)
            {
                bFound = true;
                fResult = std::min(fResult, key._fTime);
                break;
            }
        }
    }
    if (pbFound) *pbFound = bFound;
    return fResult;
}

float fxBase::PrevKeyTime(fxBase* pEffect, bool* pbFound)
{
    // Mirrors NextKeyTime, walking each list from its end: the latest key before the current frame
    // wins, and 0 is returned when there is none.
    const float c = CurrentFrameTime(pEffect);
    float fResult = 0.0f;
    bool bFound = false;
    for (NoneDriver* pDriver : pEffect->_apAttribDrivers)
    {
        const KeyFrameDriver* pKeys = dynamic_cast<const KeyFrameDriver*>(pDriver);
        if (!pKeys || pDriver->_eType != NoneDriver::DRIVER_KEYFRAME) continue;
        for (auto it = pKeys->_aKeys.rbegin(); it != pKeys->_aKeys.rend(); ++it)
        {
            if (it->_fTime < c)
            {
                bFound = true;
                fResult = std::max(fResult, it->_fTime);
                break;
            }
        }
    }
    if (pbFound) *pbFound = bFound;
    return fResult;
}

void fxBase::OffsetKeys(float fDelta)
{
    for (NoneDriver* pDriver : _apAttribDrivers)
    {
        // Unlike key navigation, this shifts every keyframe driver object whatever its _eType.
        if (KeyFrameDriver* pKeys = dynamic_cast<KeyFrameDriver*>(pDriver))
        {
            for (KeyFrameDriver::Key& key : pKeys->_aKeys)
                key._fTime += fDelta;
        }
    }
}

// ---------------------------------------------------------------------------------------
// JSON

namespace
{
// What a leaf attribute of this type is stored as.
const char* StoredKind(int eType)
{
    // Used only in load messages, to name the JSON kind that was expected.
    switch (eType)
    {
    case TYPE_BOOL:
        return "a boolean";
    case TYPE_INT:
    case TYPE_TIME:
    case TYPE_ENUM:
        return "an integer";
    case TYPE_FLOAT:
        return "a number";
    default:
        return "a string";
    }
}

// A whole number an int attribute cannot hold: a JSON number without a fraction (-3000000000,
// 1e12, 1e20) past the int range. A fraction, a string or a value not finite is no whole number.
bool WholePastInt(const Json::Value& v)
{
    // A number that fits an int is excluded first. Example: 1e12 is numeric, not an int, finite
    // and whole, so the result is true; 2.5 is not whole, so false.
    if (v.isInt() || !v.isNumeric()) return false;
    const double d = v.asDouble();
    return std::isfinite(d) && d == std::trunc(d);
}
} // namespace

std::string fxBase::LoadLabel(const std::string& sWhere) const
{
    // Gives sWhere, or "effect" when it is empty, followed by the quoted item name and its class
    // in parentheses.
    return (sWhere.empty() ? std::string("effect") : sWhere) + " (" + rvQuoted(_sName) + ", " +
           (_pDescriptor ? _pDescriptor->_sClassName : std::string()) + ")";
}

std::string fxBase::ClassAndName() const
{
    return (_pDescriptor ? _pDescriptor->_sClassName : std::string("effect")) + " " + rvQuoted(_sName);
}

void fxBase::LoadValues(const Json::Value& properties, const std::string& sWhere)
{
    // An absent Properties is silent; any other non-object draws one warning, and no attribute
    // changes.
    if (!properties.isNull() && !properties.isObject())
        rvReport(rvMessageKind::Warning,
                 "%s: \"Properties\" is not an object; every attribute keeps its value\n",
                 LoadLabel(sWhere).c_str());
    if (!properties.isObject() || !_pDescriptor) return;
    // Said once the whole object is read, under the item's name (which is one of the values).
    std::vector<std::string> asProblems;
    for (const std::string& sKey : properties.getMemberNames())
    {
        // The driver list is read by LoadDrivers, not here.
        if (sKey == "_apAttribDrivers") continue;
        const Json::Value& v = properties[sKey];
        // A key that matches no attribute of the class is noted and skipped.
        AttribDesc* pAttrib = _pDescriptor->FindAttrib(sKey);
        if (!pAttrib)
        {
            asProblems.push_back("the class has no attribute " + rvQuoted(sKey) + "; its value is skipped");
            continue;
        }
        // A value of another JSON type than the attribute's is skipped: the attribute keeps
        // its own value.
        bool bTaken = false;
        switch (pAttrib->_eType)
        {
        case TYPE_BOOL:
            if ((bTaken = v.isBool())) pAttrib->SetBool(this, v.asBool());
            break;
        case TYPE_INT:
        case TYPE_TIME:
        case TYPE_ENUM:
            // Only a JSON int is taken, so 3.0 or "3" is refused. A whole number past the int
            // range is told apart below by WholePastInt.
            if ((bTaken = v.isInt())) pAttrib->SetInt(this, v.asInt());
            break;
        case TYPE_FLOAT:
        {
            float f;
            // ReadFloat decides what counts as a number. A value it takes that is not finite still
            // leaves the attribute unchanged, and continue skips the general message.
            if ((bTaken = rvJson::ReadFloat(v, &f)) && !std::isfinite(f))
            {
                // "NaN", "Infinity" (as strings) or a number past the float range: no value
                // the effect can use, named as a value not of the attribute's type is.
                asProblems.push_back("attribute " + rvQuoted(sKey) + ": " + rvJson::Shown(v) +
                                     " is not a finite number; the attribute keeps its value");
                continue;
            }
            if (bTaken) pAttrib->SetFloat(this, f);
            break;
        }
        case TYPE_STRING:
        case TYPE_FILE:
            if ((bTaken = v.isString())) pAttrib->SetString(this, v.asString());
            break;
        // Any other type stores no value of its own; SaveValue writes its children under their own
        // names.
        default:
            asProblems.push_back("attribute " + rvQuoted(sKey) +
                                 " holds no value of its own (its parts are stored under their own names); "
                                 "skipped");
            continue;
        }
        if (!bTaken && pAttrib->IsInt() && WholePastInt(v))
            asProblems.push_back("attribute " + rvQuoted(sKey) + ": " + rvJson::Shown(v) +
                                 " is past the attribute's range (an integer from " + std::to_string(INT_MIN) +
                                 " to " + std::to_string(INT_MAX) + "); the attribute keeps its value");
        else if (!bTaken)
            asProblems.push_back("attribute " + rvQuoted(sKey) + ": " + rvJson::Shown(v) + " is not " +
                                 StoredKind(pAttrib->_eType) + "; the attribute keeps its value");
    }
    for (const std::string& sProblem : asProblems)
        rvReport(rvMessageKind::Warning, "%s: %s\n", LoadLabel(sWhere).c_str(), sProblem.c_str());
}

bool fxBase::Drives(const void* pValue) const
{
    // Compares the address that each driver's attribute resolves to in this effect with pValue,
    // which tells whether that member is driven.
    return std::any_of(_apAttribDrivers.begin(), _apAttribDrivers.end(),
                       [&](const NoneDriver* pDriver)
                       {
                           const AttribDesc* pAttrib = pDriver->_pAttribDesc;
                           return pAttrib && pAttrib->ValuePtr(this) == pValue;
                       });
}

void fxBase::LoadDrivers(const Json::Value& properties, const std::string& sWhere)
{
    // Existing drivers are removed first, so the loaded list replaces them, even when the JSON has
    // no driver list.
    ClearDrivers();
    const Json::Value& drivers = rvJson::Member(properties, "_apAttribDrivers");
    if (!drivers.isNull() && !drivers.isArray())
        rvReport(rvMessageKind::Warning, "%s: \"_apAttribDrivers\" is not a list; no drivers\n",
                 LoadLabel(sWhere).c_str());
    if (drivers.isArray() && _pDescriptor)
    {
        // nIndex counts every element, refused ones included, so the numbers in messages match
        // positions in the JSON list.
        int nIndex = 0;
        for (const Json::Value& element : drivers)
        {
            // A load asked to stop (rvStop) leaves the drivers after it unmade.
            if (rvStop::Requested()) break;
            const std::string sDriver = "driver " + std::to_string(nIndex++);
            std::string sAttribName;
            int eType = NoneDriver::DRIVER_NONE;
            // Each refusal names the driver and the attribute; the driver is dropped and the
            // attribute keeps its own value.
            std::string sRefused;
            AttribDesc* pAttrib = nullptr;
            if (!rvJson::ReadString(rvJson::Member(element, "_attribName"), &sAttribName))
                sRefused = sDriver + " names no attribute (\"_attribName\" is not a string)";
            else
            {
                const std::string sOn = sDriver + " on " + rvQuoted(sAttribName) + ": ";
                const Json::Value& type = rvJson::Member(element, "_eType");
                pAttrib = _pDescriptor->FindAttrib(sAttribName);
                if (!pAttrib)
                    sRefused = sOn + "the class has no such attribute";
                else if (!pAttrib->IsDrivable())
                    sRefused = sOn + "only a boolean, integer or number attribute can be driven";
                else if (FindDriver(pAttrib))
                    sRefused = sOn + "the attribute has a driver already";
                else if (!type.isInt() || !rvJson::ReadInt(type, &eType) ||
                         eType <= NoneDriver::DRIVER_NONE || eType >= NoneDriver::DRIVER_MAX)
                    sRefused = sOn + "driver type " + rvJson::Shown(type) + " is unknown (1 to 7 are)";
            }
            // The checks run in order: attribute name, attribute found, drivable, not already
            // driven, type in range. A driver is created only when all of them pass.
            NoneDriver* pDriver = sRefused.empty() ? CreateDriver(this, eType, pAttrib) : nullptr;
            if (!pDriver)
            {
                if (sRefused.empty())
                    sRefused = sDriver + ": driver type " + std::to_string(eType) + " makes no driver";
                rvReport(rvMessageKind::Warning, "%s: %s; dropped\n", LoadLabel(sWhere).c_str(),
                         sRefused.c_str());
                continue;
            }
            // Load problems are cleared before and after, so each driver's messages are reported
            // once, under its own number.
            pDriver->_asLoadProblems.clear();
            pDriver->Load(element);
            // The types are set after Load, so the validated type stands whatever Load reads.
            pDriver->_eType = eType;
            pDriver->_eRequestedType = eType;
            _apAttribDrivers.push_back(pDriver);
            for (const std::string& sProblem : pDriver->_asLoadProblems)
                rvReport(rvMessageKind::Warning, "%s: %s on %s: %s\n", LoadLabel(sWhere).c_str(),
                         sDriver.c_str(), rvQuoted(sAttribName).c_str(), sProblem.c_str());
            pDriver->_asLoadProblems.clear();
        }
    }
    // A running effect is flagged to restart on its next Update, so the new drivers go through
    // Init and the start hooks.
    if (_eState > State_DemoStoped) _bReInit = true;
}

void fxBase::SaveValue(fxBase* pEffect, Json::Value& properties, AttribDesc* pAttrib)
{
    // An attribute with children stores nothing itself; each child is saved under its own name,
    // recursively.
    if (!pAttrib->_apChildren.empty())
    {
        for (AttribDesc* pChild : pAttrib->_apChildren)
            SaveValue(pEffect, properties, pChild);
        return;
    }
    NoneDriver* pDriver = pEffect->FindDriver(pAttrib);
    if (pDriver && pDriver->HasData()) return; // the driver stands for the value
    switch (pAttrib->_eType)
    {
    case TYPE_BOOL:
        properties[pAttrib->_sName] = pAttrib->GetBool(pEffect);
        break;
    case TYPE_INT:
    case TYPE_TIME:
    case TYPE_ENUM:
        properties[pAttrib->_sName] = pAttrib->GetInt(pEffect);
        break;
    case TYPE_FLOAT:
        // Floats go through FloatToJson rather than a plain double assignment.
        properties[pAttrib->_sName] = rvJson::FloatToJson(pAttrib->GetFloat(pEffect));
        break;
    case TYPE_STRING:
    case TYPE_FILE:
        properties[pAttrib->_sName] = pAttrib->GetString(pEffect);
        break;
    // Other types, such as buttons, write nothing.
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Class registration

fxDescriptor* fxBase::GetDescriptor()
{
    // Made on the first call and not deleted here; it has no parent descriptor and creates plain
    // fxBase objects.
    static fxDescriptor* s_pDescriptor = new fxDescriptor(nullptr, "fxBase", &fxBase::Create);
    return s_pDescriptor;
}

fxBase* fxBase::Create(fxDescriptor* pDescriptor)
{
    return new fxBase(pDescriptor);
}

fxDescriptor* fxBase::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    if (!d->_apAttribs.empty()) return d; // already registered
    // Attributes are added in a fixed order, and EffectToJson saves them in that order. Buttons
    // are bound by offset to function-pointer members.
    AttribDesc* p = d->Add(TYPE_BUTTON, "Create Key", rvOffsetOf<fxBase>(&fxBase::_pfnCreateKey));
    p->_sTooltip = "Create Key at this time\nand for current values\n[K]";
    p->_nShortcutKey = 75; // 'K'
    p = d->Add(TYPE_BUTTON, "ReInit", rvOffsetOf<fxBase>(&fxBase::_pfnReInit));
    p->_sTooltip = "ReInit : Force call kill then Init";
    p = d->Add(TYPE_BUTTON, "ClearDrivers", rvOffsetOf<fxBase>(&fxBase::_pfnClearDrivers));
    p->_sTooltip = "Clear all drivers";
    d->Add(TYPE_STRING, "Name", rvOffsetOf<fxBase>(&fxBase::_sName));
    d->Add(TYPE_FLOAT, "TimeScale", rvOffsetOf<fxBase>(&fxBase::_fTimeScale));
    d->Add(TYPE_TIME, "Start", rvOffsetOf<fxBase>(&fxBase::_nStart));
    d->Add(TYPE_TIME, "End", rvOffsetOf<fxBase>(&fxBase::_nEnd));
    d->Add(TYPE_FLOAT, "FadeIn", rvOffsetOf<fxBase>(&fxBase::_fFadeIn));
    d->Add(TYPE_FLOAT, "FadeOut", rvOffsetOf<fxBase>(&fxBase::_fFadeOut));
    d->Add(TYPE_BOOL, "Debug", rvOffsetOf<fxBase>(&fxBase::_bDebug))->_bChoosesState = true;
    return d;
}

void fxBase::OnCreateKeyButton(fxBase* pEffect)
{
    for (NoneDriver* pDriver : pEffect->_apAttribDrivers)
    {
        if (pDriver->_eType != NoneDriver::DRIVER_KEYFRAME) continue;
        // A key is added on each driver of type DRIVER_KEYFRAME, at the current time.
        if (KeyFrameDriver* pKeys = dynamic_cast<KeyFrameDriver*>(pDriver)) pKeys->AddKeyAtCurrentTime();
    }
}

void fxBase::OnReInitButton(fxBase* pEffect)
{
    // Only a flag: the restart happens in the next Update, before time moves.
    pEffect->_bReInit = true;
}

void fxBase::OnClearDriversButton(fxBase* pEffect)
{
    // The drivers are deleted at once.
    pEffect->ClearDrivers();
}
