#include "Loader/rvRehearsal.h"

#include "Factory/AttribDesc.h"
#include "Factory/Drivers/NoneDriver.h"
#include "Factory/Drivers/rvVariable.h"
#include "Factory/fxBase.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvBound.h"
#include "Sequencer/rvSequence.h"
#include "rvStop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <unordered_set>

namespace
{
// The stop request is looked at once every this many effects of a pass over the plan's effects.
const size_t kStopCheckEvery = 256;

// An effect of the timeline or of a timeline nested in it, in the order a frame draws them (an
// effect nested in a timeline effect right after it), its window in the planned timeline's seconds.
struct Entry
{
    const fxBase* pEffect;
    int nParent;        // the entry of the timeline effect it is nested in; -1 for the timeline's own
    float fStart, fEnd; // from 0 s on, within its parent's; empty when it never plays
};

// Every effect of a timeline and of the timelines nested in it. An effect of a timeline whose
// times map to the planned timeline's as t = fOffset + fScale * (its own time) plays within
// [fFrom, fTo). False when a stop was asked for.
bool Collect(const rvSequence& timeline, int nParent, float fOffset, float fScale, float fFrom, float fTo,
             std::vector<Entry>& entries)
{
    for (const fxBase* fx : timeline._apEffects)
    {
        if (entries.size() % kStopCheckEvery == kStopCheckEvery - 1 && rvStop::Requested()) return false;
        const float s = fx->_nStart / 60.0f, e = fx->_nEnd / 60.0f;
        const int self = int(entries.size());
        entries.push_back(
            {fx, nParent, std::max(fOffset + fScale * s, fFrom), std::min(fOffset + fScale * e, fTo)});
        float fInnerAtStart = 0.f;
        const rvSequence* inner = fx->NestedTimeline(&fInnerAtStart);
        const Entry& entry = entries.back();
        if (!inner || !(entry.fStart < entry.fEnd)) continue;
        // Its own time runs TimeScale times as fast as its timeline's, from fInnerAtStart at its start.
        const float scale = rvTimeScale(fx);
        if (!(scale > 0.f)) continue; // a timeline held or run backwards: no time of it is planned
        const float innerScale = fScale / scale;
        const float innerOffset = fOffset + fScale * s - innerScale * fInnerAtStart;
        if (!std::isfinite(innerScale) || !std::isfinite(innerOffset)) continue;
        if (!Collect(*inner, self, innerOffset, innerScale, entry.fStart, entry.fEnd, entries)) return false;
    }
    return true;
}

// The effect that set a kind of stage last (in the order a frame draws) over each time: segment
// starts mapped to the entry that holds the segment (-1: none). Setting a window covers what it
// holds; each segment is made once and removed once.
class StageMap
{
public:
    void Set(float fFrom, float fTo, int entry)
    {
        if (!(fFrom < fTo)) return;
        Split(fTo);
        Split(fFrom);
        _m.erase(_m.find(fFrom), _m.find(fTo));
        _m[fFrom] = entry;
    }
    int At(float t) const
    {
        auto it = _m.upper_bound(t);
        return it == _m.begin() ? -1 : std::prev(it)->second;
    }

private:
    void Split(float t)
    {
        if (_m.find(t) == _m.end()) _m[t] = At(t);
    }
    std::map<float, int> _m;
};

// An attribute's value: numbers exactly, strings by their number among the plan's texts.
void AddValue(const fxBase* fx, const AttribDesc* attrib, std::string& key, rvRehearsal::KeyTexts& texts)
{
    if (attrib->IsBool())
        rvRehearsal::AddSwitch(key, attrib->GetBool(fx));
    else if (attrib->IsInt())
        rvRehearsal::AddInt(key, int32_t(attrib->GetInt(fx)));
    else if (attrib->IsFloat())
        rvRehearsal::AddNumber(key, attrib->GetFloat(fx));
    else if (attrib->IsString())
        rvRehearsal::AddText(key, attrib->GetString(fx), texts);
}

// The switches and names of an attribute and its children (bools, enums, strings and files), and
// its numbers where it chooses a state (AttribDesc::_bChoosesState) or all is asked for.
void AddAttribute(const fxBase* fx, const AttribDesc* attrib, bool numbers, std::string& key,
                  rvRehearsal::KeyTexts& texts)
{
    numbers = numbers || attrib->_bChoosesState;
    if (!attrib->_apChildren.empty())
    {
        for (const AttribDesc* child : attrib->_apChildren)
            AddAttribute(fx, child, numbers, key, texts);
        return;
    }
    if (attrib->IsBool() || attrib->_eType == TYPE_ENUM || attrib->IsString() ||
        (numbers && attrib->IsDrivable()))
        AddValue(fx, attrib, key, texts);
}

// The class, its switches and names and the numbers that choose a state, of its own classes and
// of fxBase (whose name, window and fades choose none).
std::string OwnKey(const fxBase* fx, rvRehearsal::KeyTexts& texts)
{
    if (!fx || !fx->_pDescriptor) return std::string();
    std::string key;
    rvRehearsal::AddBytes(key, fx->_pDescriptor->_sClassName);
    for (const fxDescriptor* d = fx->_pDescriptor; d; d = d->_pParent)
        for (const AttribDesc* attrib : d->_apAttribs)
            if (d != fxBase::GetDescriptor() || attrib->_bChoosesState)
                AddAttribute(fx, attrib, false, key, texts);
    return key;
}

// Where and when an effect plays, which a copy of it does elsewhere: its name, window and fades.
bool PlaceOfACopy(const fxBase* fx, const AttribDesc* attrib)
{
    const void* value = attrib->ValuePtr(fx);
    return value == &fx->_sName || value == &fx->_nStart || value == &fx->_nEnd || value == &fx->_fFadeIn ||
           value == &fx->_fFadeOut;
}

// The values of an attribute and its children, as a save writes them, but where and when it plays.
void AddLeaves(const fxBase* fx, const AttribDesc* attrib, std::string& key, rvRehearsal::KeyTexts& texts)
{
    for (const AttribDesc* child : attrib->_apChildren)
        AddLeaves(fx, child, key, texts);
    if (!attrib->_apChildren.empty() || PlaceOfACopy(fx, attrib)) return;
    // A driver with data stands for the value, as a save writes it: a mark in the value's place.
    NoneDriver* driver = fx->FindDriver(attrib);
    if (driver && driver->HasData())
        key += 'd';
    else
        AddValue(fx, attrib, key, texts);
}

// Every effect of a timeline and of the timelines nested in it.
void CollectEffects(fxBase* effect, std::vector<fxBase*>& effects)
{
    effects.push_back(effect);
    if (const rvSequence* nested = effect->NestedTimeline(nullptr))
        for (fxBase* inner : nested->_apEffects)
            CollectEffects(inner, effects);
}

// The leaves of an effect's attributes that a frame may change: values and names.
void CollectAttributes(const AttribDesc* attrib, std::vector<const AttribDesc*>& leaves)
{
    if (attrib->_apChildren.empty())
    {
        if (attrib->IsDrivable() || attrib->IsString()) leaves.push_back(attrib);
        return;
    }
    for (const AttribDesc* child : attrib->_apChildren)
        CollectAttributes(child, leaves);
}

struct Visit
{
    float fTime;
    int nEntry;
};

// Visits in time order made frames: a visit within a frame after a frame's time, in a window that
// holds that time, is played in that frame. Each frame holds its effects and the timeline effects
// they are nested in.
std::vector<rvRehearsal::Frame> FramesOf(std::vector<Visit> visits, const std::vector<Entry>& entries)
{
    std::stable_sort(visits.begin(), visits.end(),
                     [](const Visit& a, const Visit& b) { return a.fTime < b.fTime; });
    std::vector<rvRehearsal::Frame> frames;
    for (const Visit& v : visits)
    {
        rvRehearsal::Frame* last = frames.empty() ? nullptr : &frames.back();
        if (!last || v.fTime - last->fTime >= 1.0f / 60.0f || last->fTime < entries[size_t(v.nEntry)].fStart)
        {
            frames.push_back({v.fTime, {}});
            last = &frames.back();
        }
        for (int e = v.nEntry; e >= 0; e = entries[size_t(e)].nParent)
            last->apItems.push_back(entries[size_t(e)].pEffect);
    }
    for (rvRehearsal::Frame& frame : frames)
    {
        std::sort(frame.apItems.begin(), frame.apItems.end());
        frame.apItems.erase(std::unique(frame.apItems.begin(), frame.apItems.end()), frame.apItems.end());
    }
    return frames;
}
} // namespace

std::string rvRehearsal::CopyKey(const fxBase* fx, KeyTexts& texts)
{
    if (!fx || !fx->_pDescriptor) return std::string();
    std::string key;
    AddBytes(key, fx->_pDescriptor->_sClassName);
    for (const fxDescriptor* d = fx->_pDescriptor; d; d = d->_pParent)
        for (const AttribDesc* attrib : d->_apAttribs)
            AddLeaves(fx, attrib, key, texts);
    // Each driver by all it saves, a mark before it.
    for (const NoneDriver* driver : fx->_apAttribDrivers)
    {
        key += 'D';
        driver->AppendKey(key, texts);
    }
    return key;
}

rvRehearsal::Plan rvRehearsal::MakePlan(const rvSequence& timeline,
                                        std::map<const fxBase*, std::string>* pKeys)
{
    Plan plan;
    std::vector<Entry> entries;
    if (!Collect(timeline, -1, 0.f, 1.f, 0.f, std::numeric_limits<float>::infinity(), entries))
    {
        plan.bStopped = true;
        return plan;
    }

    // One pass in the order a frame draws: each effect's first-use key, with the render target and
    // the look made current before it (in that order) whose windows hold its first frame.
    struct Planned
    {
        int nEntry;
        float fFirst, fSettled;
        std::string sKey;
    };
    std::vector<Planned> planned;
    // The keys name the effects' strings by number: a caption's long text is not copied into them.
    KeyTexts texts;
    StageMap targets, looks;
    std::vector<std::string> stageKeys(entries.size());
    auto stageKey = [&](int entry) -> const std::string&
    {
        static const std::string s_none;
        if (entry < 0) return s_none;
        std::string& key = stageKeys[size_t(entry)];
        if (key.empty()) key = OwnKey(entries[size_t(entry)].pEffect, texts);
        return key;
    };
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (i % kStopCheckEvery == kStopCheckEvery - 1 && rvStop::Requested())
        {
            plan.bStopped = true;
            return plan;
        }
        const Entry& entry = entries[i];
        const fxBase* fx = entry.pEffect;
        switch (fx->SetsTheStage())
        {
        case fxBase::Stage_Target:
            targets.Set(entry.fStart, entry.fEnd, int(i));
            continue;
        case fxBase::Stage_DefaultTarget:
            targets.Set(entry.fStart, entry.fEnd, -1);
            continue;
        case fxBase::Stage_Look:
            looks.Set(entry.fStart, entry.fEnd, int(i));
            continue;
        case fxBase::Stage_Camera:
            continue;
        case fxBase::Stage_None:
            break;
        }
        float fInnerAtStart = 0.f;
        if (fx->MakesSound() || fx->NestedTimeline(&fInnerAtStart) || !(entry.fStart < entry.fEnd)) continue;
        const float S = entry.fStart, half = (entry.fEnd - S) / 2.0f;
        // Two frames in (a fade-in blends) and, while the fade-in is not over then, half a second in.
        const float first = S + std::min(2.0f / 60.0f, half), settled = S + std::min(0.5f, half);
        // Its own key, whether it fades in, and the keys of the render target ("Default" where no
        // effect sets one) and of the look, each whole.
        const int target = targets.At(first);
        std::string key;
        AddBytes(key, OwnKey(fx, texts));
        AddSwitch(key, fx->_fFadeIn > 0.f);
        AddBytes(key, target < 0 ? std::string("Default") : stageKey(target));
        AddBytes(key, stageKey(looks.At(first)));
        planned.push_back({int(i), first, settled, std::move(key)});
    }

    // Then in the order they first play: the first of each key is visited, the others followed up
    // unless they copy an effect met before.
    std::stable_sort(planned.begin(), planned.end(),
                     [&entries](const Planned& a, const Planned& b)
                     { return entries[size_t(a.nEntry)].fStart < entries[size_t(b.nEntry)].fStart; });
    std::vector<Visit> visits, followUps;
    std::unordered_set<std::string> keys, copies;
    for (size_t i = 0; i < planned.size(); ++i)
    {
        if (i % kStopCheckEvery == kStopCheckEvery - 1 && rvStop::Requested())
        {
            plan.bStopped = true;
            return plan;
        }
        const Planned& p = planned[i];
        const fxBase* fx = entries[size_t(p.nEntry)].pEffect;
        // A copy of an effect already visited, into the same target, meets nothing new.
        const bool copy = !copies.insert(p.sKey + "\n" + CopyKey(fx, texts)).second;
        const bool seen = !keys.insert(p.sKey).second;
        if (pKeys) (*pKeys)[fx] = p.sKey;
        if (seen)
        {
            if (!copy) followUps.push_back({p.fFirst, p.nEntry});
            continue;
        }
        visits.push_back({p.fFirst, p.nEntry});
        if (fx->_fFadeIn > p.fFirst - entries[size_t(p.nEntry)].fStart)
            visits.push_back({p.fSettled, p.nEntry});
    }
    plan.aFirstUses = FramesOf(std::move(visits), entries);
    // The frames where most effects start come first: a section's start, where a cut brings in
    // many at once, before a lone effect's entry.
    plan.aFollowUps = FramesOf(std::move(followUps), entries);
    std::stable_sort(plan.aFollowUps.begin(), plan.aFollowUps.end(),
                     [](const Frame& a, const Frame& b) { return a.apItems.size() > b.apItems.size(); });
    return plan;
}

size_t rvRehearsal::Play(rvSequence& timeline, const Plan& plan, const Player& player)
{
    const size_t total = plan.aFirstUses.size() + plan.aFollowUps.size();
    const double start = player.pfnClock();
    const std::function<bool()> goOn = [&player, start]()
    { return player.pfnClock() - start < player.fBudget && !rvStop::Requested(); };
    size_t begun = 0;
    for (const std::vector<Frame>* frames : {&plan.aFirstUses, &plan.aFollowUps})
        for (const Frame& frame : *frames)
        {
            if (!goOn()) return begun;
            ++begun;
            if (player.pfnBeginFrame) player.pfnBeginFrame();
            timeline.RehearseAt(frame.fTime, frame.apItems, goOn);
            const float done =
                std::max(float(begun) / float(total), float((player.pfnClock() - start) / player.fBudget));
            if (player.pfnEndFrame && !player.pfnEndFrame(std::min(done, 1.f))) return begun;
        }
    return begun;
}

rvRehearsal::Keeper::Keeper(const rvSequence& timeline)
{
    _pKeptRandom = initstate(1u, _acRandom, sizeof _acRandom);
    for (rvVariable* variable : rvVariable::GetAll())
        _aVariables.push_back({variable, variable->_fValue});
    std::vector<fxBase*> effects;
    for (fxBase* effect : timeline._apEffects)
        CollectEffects(effect, effects);
    // The records are made at their size (grown by doubling, hundreds of thousands of effects held
    // up to three times what they keep while the numbers moved).
    // Values an effect keeps apart (AttribDesc::Apart) and has not made are not kept: put back, the
    // storage a frame made is let go (700,000 circles kept 120 numbers each of their unmade Arrays).
    size_t nNumbers = 0, nStrings = 0;
    std::vector<char> abApartAbsent(effects.size());
    for (size_t i = 0; i < effects.size(); ++i)
    {
        fxBase* effect = effects[i];
        std::vector<const AttribDesc*>& leaves = _mLeaves[effect->_pDescriptor];
        if (leaves.empty())
            for (const fxDescriptor* d = effect->_pDescriptor; d; d = d->_pParent)
                for (const AttribDesc* attrib : d->_apAttribs)
                    CollectAttributes(attrib, leaves);
        bool absent = true;
        for (const AttribDesc* attrib : leaves)
            absent = absent && (!attrib->_pApart || attrib->ApartAndAbsent(effect));
        abApartAbsent[i] = absent;
        for (const AttribDesc* attrib : leaves)
            if (!(absent && attrib->_pApart))
                ++(attrib->IsBool() || attrib->IsInt() || attrib->IsFloat() ? nNumbers : nStrings);
    }
    _aEffects.reserve(effects.size());
    _aNumbers.reserve(nNumbers);
    _asStrings.reserve(nStrings);
    for (size_t i = 0; i < effects.size(); ++i)
    {
        fxBase* effect = effects[i];
        std::vector<const AttribDesc*>& leaves = _mLeaves[effect->_pDescriptor];
        _aEffects.push_back({effect, &leaves, _aNumbers.size(), _asStrings.size(), abApartAbsent[i] != 0});
        for (const AttribDesc* attrib : leaves)
        {
            if (abApartAbsent[i] && attrib->_pApart) continue;
            Number v{};
            if (attrib->IsBool())
                v.n = attrib->GetBool(effect) ? 1 : 0;
            else if (attrib->IsInt())
                v.n = attrib->GetInt(effect);
            else if (attrib->IsFloat())
                v.f = attrib->GetFloat(effect);
            else
            {
                _asStrings.push_back(attrib->GetString(effect));
                continue;
            }
            _aNumbers.push_back(v);
        }
        if (std::function<void()> putBack = effect->KeepForRehearsal())
            _apfnPutBack.push_back(std::move(putBack));
    }
}

rvRehearsal::Keeper::~Keeper() = default;

void rvRehearsal::Keeper::PutBack()
{
    setstate(_pKeptRandom);
    // Only a variable still registered is put back (one the frames made and let go is gone).
    const std::vector<rvVariable*>& all = rvVariable::GetAll();
    const std::unordered_set<const rvVariable*> registered(all.begin(), all.end());
    for (const KeptVariable& kept : _aVariables)
        if (registered.count(kept.pVariable)) kept.pVariable->_fValue = kept.fValue;
    for (const KeptEffect& kept : _aEffects)
    {
        size_t number = kept.nNumbers, string = kept.nStrings;
        for (const AttribDesc* attrib : *kept.pLeaves)
        {
            if (kept.bApartAbsent && attrib->_pApart)
            {
                if (!attrib->ApartAndAbsent(kept.pEffect)) attrib->_pApart->pfnDrop(kept.pEffect);
                continue;
            }
            if (attrib->IsBool())
                attrib->SetBool(kept.pEffect, _aNumbers[number++].n != 0);
            else if (attrib->IsInt())
                attrib->SetInt(kept.pEffect, _aNumbers[number++].n);
            else if (attrib->IsFloat())
                attrib->SetFloat(kept.pEffect, _aNumbers[number++].f);
            else
                attrib->SetString(kept.pEffect, _asStrings[string++]);
        }
    }
    for (const std::function<void()>& putBack : _apfnPutBack)
        putBack();
}
