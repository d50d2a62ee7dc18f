#include "Sequencer/rvSequence.h"
#include "Sequencer/rvSimulationTicks.h"
#include "rvMessage.h"
#include "rvNamedList.h"
#include "rvStop.h"

#include "Factory/rvEditorHook.h"

#include "Factory/AttribDesc.h"
#include "Factory/Factory.h"
#include "Factory/fxBase.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvBound.h"
#include "Factory/rvJson.h"
#include "Loader/rvDataPack.h"
#include "rvAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

bool rvSequence::_bLocalKeys = true;

std::string rvSequence::WhyNeverPlays(const fxBase& fx, bool bFromZero)
{
    const bool bReversedOrEmpty = fx._nStart >= fx._nEnd;
    const char* pszWhy = fx._nStart > fx._nEnd        ? "starts after it ends"
                         : fx._nStart == fx._nEnd     ? "ends where it starts"
                         : bFromZero && fx._nEnd <= 0 ? "ends at or before 0, where its timeline starts"
                                                      : nullptr;
    if (!pszWhy) return std::string();
    // A window that holds no time runs its drivers neither in play (only while it holds the time)
    // nor as another effect takes its scene (at its duration, which it lacks, or at the local time
    // 0 where it stands): a driver on its Start or End never moves it. One that only ends before
    // its timeline's first time is run at its duration by a taker, and may be moved so.
    const bool bStartDriven = fx.Drives(&fx._nStart), bEndDriven = fx.Drives(&fx._nEnd);
    if (!bReversedOrEmpty && (bStartDriven || bEndDriven)) return std::string();
    std::string sWhy = std::string(pszWhy) + " (Start " + std::to_string(fx._nStart) + ", End " +
                       std::to_string(fx._nEnd) + " frames); it never plays";
    const char* pszDriven = bStartDriven && bEndDriven ? "\"Start\" and \"End\""
                            : bStartDriven             ? "\"Start\""
                            : bEndDriven               ? "\"End\""
                                                       : nullptr;
    if (pszDriven) sWhy += std::string(", nor does its driver on ") + pszDriven;
    return sWhy;
}

namespace
{
// The times of the timeline an effect plays (NestedTimeline) that its window may show, within
// [fFrom, fTo]; bKnown false when they may move (a driver writes what they follow from).
struct ShownTimes
{
    const rvSequence* pNested = nullptr;
    bool bKnown = false;
    float fAtStart = 0.f, fFrom = 0.f, fTo = 0.f;
};

// The nested timeline starts at its time fAtStart as the window starts and then moves by the
// effect's steps: its time is fAtStart + the local time, which runs TimeScale times as fast as
// the outer timeline's and stays within [0, duration] (a faster scale reaches the duration
// sooner, not further). A scale of 0 holds it at its start. A negative one holds the local time
// at 0 and so the nested timeline at its start too, but a step of it is meant to run the nested
// time backwards: any time before the start is taken as shown. The nested timeline is never set to
// loop, and stops past its length. A window that never plays has no times here (WhyNeverPlays
// names it).
ShownTimes ShownTimesOf(const fxBase* fx)
{
    ShownTimes shown;
    shown.pNested = fx->NestedTimeline(&shown.fAtStart);
    if (!shown.pNested || fx->_eState == State_DemoStoped || fx->_nStart >= fx->_nEnd) return shown;
    if (fx->Drives(&fx->_nStart) || fx->Drives(&fx->_nEnd) || fx->Drives(&fx->_fTimeScale) ||
        fx->NestedStartDriven())
        return shown;
    const float fScale = rvTimeScale(fx);
    shown.bKnown = true;
    shown.fFrom = fScale < 0.f ? -INFINITY : shown.fAtStart;
    shown.fTo = fScale > 0.f ? shown.fAtStart + fx->GetDuration() * std::min(fScale, 1.f) : shown.fAtStart;
    return shown;
}

// Whether the window of an item of a timeline whose shown times are `shown` may hold one of them:
// a window a driver writes may; one that never plays does not. The nested time is a sum of steps,
// each rounded: a frame's time is let past the last time shown. Its first time is set, not summed.
bool MayMeet(const ShownTimes& shown, const fxBase* inner)
{
    if (!rvSequence::WhyNeverPlays(*inner, false).empty()) return false;
    if (!shown.bKnown || inner->Drives(&inner->_nStart) || inner->Drives(&inner->_nEnd)) return true;
    const float fStart = inner->_nStart / 60.0f, fEnd = inner->_nEnd / 60.0f;
    return fStart <= shown.fTo + 1.f / 60.f && fEnd > shown.fFrom;
}

// A time for a message: "0.5 s" (no "-0 s").
std::string Seconds(float f)
{
    char sz[32];
    std::snprintf(sz, sizeof sz, "%g s", double(f + 0.f));
    return sz;
}
} // namespace

std::string rvSequence::WhyShowsNoneOfItsTimeline(const fxBase& fx)
{
    const ShownTimes shown = ShownTimesOf(&fx);
    if (!shown.bKnown) return std::string();
    // Where the items that may play do, for the message: the first start, the last end.
    float fFirst = INFINITY, fLast = -INFINITY;
    for (const fxBase* pInner : shown.pNested->_apEffects)
    {
        if (MayMeet(shown, pInner)) return std::string();
        if (!WhyNeverPlays(*pInner, false).empty()) continue;
        fFirst = std::min(fFirst, pInner->_nStart / 60.0f);
        fLast = std::max(fLast, pInner->_nEnd / 60.0f);
    }
    if (!(fFirst <= fLast)) return std::string();
    // Past its length the nested timeline stops: the times shown end there.
    const float fLength = shown.pNested->_nFrameMax / 60.0f;
    const float fTo = std::max(std::min(shown.fTo, fLength), shown.fFrom);
    const std::string sTimes = shown.fFrom == -INFINITY ? "at " + Seconds(fTo) + " and before"
                               : shown.fFrom == fTo
                                   ? "only at " + Seconds(fTo) + (fTo >= fLength ? ", its end" : "")
                                   : "from " + Seconds(shown.fFrom) + " to " + Seconds(fTo);
    char szScale[32];
    std::snprintf(szScale, sizeof szScale, "%g", double(rvTimeScale(&fx)));
    return "its window (Start " + std::to_string(fx._nStart) + ", End " + std::to_string(fx._nEnd) +
           " frames, TimeScale " + szScale + ") shows timeline " + rvQuoted(shown.pNested->_sFile) + " " +
           sTimes + ", where none of its items plays (they play from " + Seconds(fFirst) + " to " +
           Seconds(fLast) + "); it plays nothing";
}

bool rvSequence::MayPlay(const fxBase& fx, bool bFromZero)
{
    if (!WhyNeverPlays(fx, bFromZero).empty()) return false;
    const ShownTimes shown = ShownTimesOf(&fx);
    if (!shown.pNested || fx._eState == State_DemoStoped) return true;
    return std::any_of(shown.pNested->_apEffects.begin(), shown.pNested->_apEffects.end(),
                       [&](const fxBase* pInner)
                       { return MayMeet(shown, pInner) && MayPlay(*pInner, false); });
}

namespace
{
// Why no effect of a top-level timeline (nRead items read, effects made from them) can ever
// play (MayPlay), for its refusal: "3 read: 1 not made, 2 whose window never plays";
// empty when one may.
std::string WhyNothingPlays(const std::vector<fxBase*>& effects, int nRead)
{
    int nWindows = 0, nShowNone = 0, nNested = 0;
    for (const fxBase* fx : effects)
    {
        if (rvSequence::MayPlay(*fx, true)) return std::string();
        if (!rvSequence::WhyNeverPlays(*fx, true).empty())
            ++nWindows;
        else if (!rvSequence::WhyShowsNoneOfItsTimeline(*fx).empty())
            ++nShowNone;
        else
            ++nNested;
    }
    std::string sWhy = std::to_string(nRead) + " read";
    const char* pszLead = ": ";
    const auto add = [&](int n, const std::string& sWhat)
    {
        if (n == 0) return;
        sWhy += pszLead + std::to_string(n) + " " + sWhat;
        pszLead = ", ";
    };
    add(nRead - int(effects.size()), "not made");
    add(nWindows, "whose window never plays");
    add(nShowNone, nShowNone == 1 ? "whose window shows none of its nested timeline"
                                  : "whose windows show none of their nested timelines");
    add(nNested, nNested == 1 ? "nested timeline that plays nothing" : "nested timelines that play nothing");
    return sWhy;
}

// Where an item of a timeline file is, for what its load says: "timeline "a.seq": item 3".
std::string ItemPlace(const std::string& file, int nItem)
{
    return "timeline " + rvQuoted(file) + ": item " + std::to_string(nItem);
}

// The local time an Update with this pending delta arrives at (fxBase::Update's step).
float LocalTimeAfter(const fxBase* fx, float pending)
{
    const float delta = pending * rvTimeScale(fx);
    const float t = fx->_fTime + delta;
    return std::min(std::max(t, 0.f), std::max(fx->GetDuration(), 0.f));
}
} // namespace

rvSequence::rvSequence(bool showEditor) : _bShowEditor(showEditor) {}

rvSequence::~rvSequence()
{
    // The effects are neither driven down nor deleted here: an owner that must release them
    // calls Clear first. File browsers the editor window still has open go with it.
    CloseBrowsers();
}

void rvSequence::Clear()
{
    // Taken down last made first: what an effect made (its programs, the values it publishes) is
    // then last in the lists that keep them, where leaving costs nothing; a timeline of tens of
    // thousands of effects went in time growing with their square.
    for (auto fx = _apEffects.rbegin(); fx != _apEffects.rend(); ++fx)
    {
        (*fx)->SetState(State_DemoStoped);
        delete *fx;
    }
    _apList.clear();
    _anSelected.clear();
    _nFrameMax = 0;
    Revise();
}

// The commands that move or delete effects: the length over every effect.
void rvSequence::UpdateFrameMax()
{
    int frameMax = 0;
    for (fxBase* fx : _apEffects)
        frameMax = std::max(frameMax, fx->_nEnd);
    _nFrameMax = frameMax;
}

// The timeline wants the effect at local time (t - S) x TimeScale, within [0, duration].
// fxBase::Update multiplies the pending delta by TimeScale, so the delta written is divided by
// it and nudged by single-precision steps towards the one that lands on the target. Where no
// delta can (the products skip the target's neighbourhood), the local time is set to the
// target after the update, a difference of a rounding step: the local time never drifts.
void rvSequence::StepEffect(fxBase* fx, float t)
{
    const float start = fx->_nStart / 60.0f;
    const float duration = std::max(fx->GetDuration(), 0.f);
    const float scale = rvTimeScale(fx);
    const float target = std::min(std::max((t - start) * scale, 0.f), duration);
    if (_bSeek)
    {
        fx->_fSeekTime = std::round(target * 60.f) / 60.f;
        fx->Update();
        return;
    }
    float pending = target - fx->_fTime;
    if (scale != 0.f)
    {
        pending /= scale;
        for (int i = 0; i < 4; ++i)
        {
            const float reached = LocalTimeAfter(fx, pending);
            if (reached == target) break;
            pending = std::nextafter(pending, (reached < target) == (scale > 0.f) ? INFINITY : -INFINITY);
        }
    }
    fx->_fPendingDelta = pending;
    fx->Update();
    if (scale != 0.f && fx->_eState == State_EffectStarted) fx->_fTime = target;
}

void rvSequence::Seek(float time)
{
    _fTime = time;
    _bSeekPending = true;
}

void rvSequence::Update(float dt)
{
    _bSeek = _bSeekPending;
    _bSeekPending = false;
    if (_bShowEditor) DrawWindow(dt);
    if (_bPlaying) _fTime += dt;

    // The pass indexes first what changed since the last frame (attribute editor, drivers,
    // loads); what changed during it (drivers on Start and End) is indexed before the end is
    // looked at. The simulations of the frame share one budget, a nested timeline's with its
    // parent's.
    rvSimulationFrame simulations;
    UpdateEffects(_fTime);
    RefreshIndex();
    if (_bPlaying && _fTime > _nFrameMax / 60.0f)
    {
        _bPlaying = false;
        for (fxBase* fx : _apEffects)
            fx->SetState(State_DemoStarted);
        _fTime = _nFrameMax / 60.0f;
        if (_bLoop)
        {
            _fTime = 0.f;
            _bPlaying = true;
            for (fxBase* fx : _apEffects)
                fx->SetState(State_SequenceStarted);
        }
    }
}

void rvSequence::RefreshIndex()
{
    if (_nIndexedRevision != _nRevision)
    {
        _aIndexed.resize(_apEffects.size());
        _anRunning.clear();
        for (size_t i = 0; i < _apEffects.size(); ++i)
        {
            const fxBase* fx = _apEffects[i];
            _aIndexed[i] = {fx->_nStart, fx->_nEnd};
            if (fx->_eState == State_EffectStarted) _anRunning.push_back(int(i));
        }
        _Index.Build(_aIndexed);
        _nIndexedRevision = _nRevision;
    }
    _nFrameMax = _Index.MaxEnd(0) > 0 ? _Index.MaxEnd(0) : 0;
}

std::vector<fxBase*> rvSequence::RunningEffects() const
{
    std::vector<fxBase*> running;
    const bool listed = _nIndexedRevision == _nRevision;
    const size_t n = listed ? _anRunning.size() : _apEffects.size();
    for (size_t k = 0; k < n; ++k)
    {
        const size_t i = listed ? size_t(_anRunning[k]) : k;
        if (i < _apEffects.size() && _apEffects[i]->_eState == State_EffectStarted)
            running.push_back(_apEffects[i]);
    }
    return running;
}

void rvSequence::UpdateEffects(float t)
{
    RefreshIndex();
    // The effects to visit, in list order: those whose window holds t, and those the last pass
    // left running (which stop here when their window no longer holds it). Every other effect is
    // outside its window and not running: a walk of the whole list would do nothing with it.
    _anFound.clear();
    _Index.Query(t, _anFound);
    _anVisit.clear();
    std::set_union(_anFound.begin(), _anFound.end(), _anRunning.begin(), _anRunning.end(),
                   std::back_inserter(_anVisit));
    _anRunning.clear();
    const Rehearsal* rehearsal = _pRehearsal;
    for (size_t k = 0; k < _anVisit.size(); ++k)
    {
        const size_t i = size_t(_anVisit[k]);
        // A pass that ends early (in play a stop asked for during a long frame leaves the items
        // after it unstepped; a rehearsal's frame may end between two effects, its budget spent)
        // keeps the effects it did not reach in the running list: the next pass looks at them.
        const auto leaveRest = [&]
        { _anRunning.insert(_anRunning.end(), _anVisit.begin() + std::ptrdiff_t(k), _anVisit.end()); };
        if (!rehearsal && rvStop::Requested())
        {
            leaveRest();
            break;
        }
        // Positions are the list's as indexed; an effect's step that changed the list (which
        // moves the revision) leaves the ones past its end.
        if (i >= _apEffects.size()) continue;
        fxBase* fx = _apEffects[i];
        const float S = fx->_nStart / 60.0f;
        const float E = fx->_nEnd / 60.0f;
        bool inside = t >= S && t < E;
        if (inside && rehearsal)
            inside = !fx->MakesSound() &&
                     (std::binary_search(rehearsal->apItems.begin(), rehearsal->apItems.end(), fx) ||
                      fx->SetsTheStage() != fxBase::Stage_None);
        if (inside)
        {
            if (rehearsal && rehearsal->pfnGoOn && !rehearsal->pfnGoOn())
            {
                leaveRest();
                break;
            }
            if (fx->_eState != State_EffectStarted) fx->SetState(State_EffectStarted);
        }
        else if (fx->_eState == State_EffectStarted)
            fx->SetState(State_SequenceStarted);
        if (inside && fx->_eState == State_EffectStarted) StepEffect(fx, t);
        // Its drivers (applied on its start and each step) may have moved its window: that
        // moved the revision, and the next pass indexes the windows again.
        if (fx->_eState == State_EffectStarted) _anRunning.push_back(int(i));
    }
}

void rvSequence::RehearseAt(float t, const std::vector<const fxBase*>& items,
                            const std::function<bool()>& goOn)
{
    const bool seek = _bSeek;
    _bSeek = false;
    const Rehearsal rehearsal{items, goOn};
    _pRehearsal = &rehearsal;
    // A step of the rehearsal is a frame: its simulations share a frame's budget.
    rvSimulationFrame simulations;
    UpdateEffects(t);
    _pRehearsal = nullptr;
    _bSeek = seek;
}

bool rvSequence::RehearseNested(rvSequence& inner, float t) const
{
    if (!_pRehearsal) return false;
    inner.RehearseAt(t, _pRehearsal->apItems, _pRehearsal->pfnGoOn);
    return true;
}

bool rvSequence::LoadSequence(const std::string& path, bool reset, bool itemsRequired)
{
    // Every failure is named here, once per load: the player ends on its demo timeline's, and
    // plays on past a nested one's.
    // The text is read, rid of its carriage returns and parsed in one place: a timeline of long
    // texts (273 MB) is held once.
    std::string text;
    {
        rvDataPack* pack = rvDataPack::GetInstance();
        std::string why;
        // A long file's read hears a stop (rvStop) too: the load then ends, saying nothing.
        bool stoppedReading = false;
        if (!pack->ReadStoppable(path, text, &rvStop::Requested, &stoppedReading, &why) || text.empty())
        {
            if (stoppedReading) return false;
            rvReport(rvMessageKind::Error, "timeline %s %s\n", rvQuoted(path).c_str(), why.c_str());
            return false;
        }
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    }

    // A file that does not parse (or is not an object) changes nothing: a later save must not
    // overwrite it with a half-read timeline. Its items are parsed one by one, so that a stop asked
    // for (rvStop) is heard within a long file; a stopped load changes nothing either.
    //
    // Each item's effect is made as soon as the item is read, and its JSON let go: the JSON of a
    // long list (several times its text) is never held whole. The effects wait aside until the
    // whole file has read, and what their making said is held till then: a file refused or a load
    // stopped leaves no effect and says nothing of its items.
    Json::Value root;
    std::string sReason;
    std::vector<std::string> asWarnings;
    bool stopped = false;
    bool handed = false;
    MadeItems made;
    made.bFromZero = !_pParentEffect;
    rvHeldMessages heldMessages;
    const bool parsed = rvJson::ParseListHandingElements(
        text, "Items", &root, &sReason, &rvStop::Requested, &stopped, &asWarnings,
        [&](Json::Value& item) { made.Make(item, path); }, &handed);
    text = std::string();
    heldMessages.StopHolding();
    if (!parsed || stopped || !handed)
    {
        // Read whole (or not at all): the effects made from its parts are forgotten, with what
        // they said.
        heldMessages.Drop();
        made.Forget();
    }
    if (!parsed)
    {
        rvReport(rvMessageKind::Error, "timeline %s is not valid JSON: %s\n", rvQuoted(path).c_str(),
                 sReason.c_str());
        return false;
    }
    if (stopped) return false;
    // A warning of a nested timeline, which a load may include many times, is said as the load's
    // other messages are: the first of its kind at once, before what follows from it (a timeline
    // that includes only this one is refused after it), the others counted.
    auto warn = [](const std::string& sWhat) { rvReport(rvMessageKind::Warning, "%s\n", sWhat.c_str()); };
    for (const std::string& sWarning : asWarnings)
        warn("timeline " + rvQuoted(path) + ": " + sWarning);
    // What making the items said comes after what the reading of the file said, as it did when
    // the items were made after it, and is counted by kinds as the rest of the load.
    rvTallyScope tally;
    heldMessages.Release();
    if (!root.isObject())
    {
        rvReport(rvMessageKind::Error, "timeline %s is not a JSON object\n", rvQuoted(path).c_str());
        return false;
    }
    // A timeline without its list of effects is not one either.
    const Json::Value& items = rvJson::Member(root, "Items");
    if (!items.isArray() && !items.isObject())
    {
        // Its members are named (the first sixteen, the rest counted): a name that looks like "Items"
        // but is not shows how it differs.
        rvNamedList members;
        for (const std::string& sName : root.getMemberNames())
            members.AddDistinct(rvQuoted(sName));
        const std::string sMembers = members.Said();
        const std::string sWhy =
            root.isMember("Items")
                ? "has \"Items\" " + rvJson::Shown(items) + ", not a list of effects"
                : "has no \"Items\" (" +
                      (sMembers.empty() ? "no member at all" : "its members: " + sMembers) + ")";
        rvReport(rvMessageKind::Error, "timeline %s %s; not loaded\n", rvQuoted(path).c_str(), sWhy.c_str());
        return false;
    }
    // A text read whole has its effects made here, as those of one read in parts were while it was
    // read: what counts is the effects made, not the items read.
    if (!handed) made.MakeAll(root["Items"], path);
    root = Json::Value();
    // A timeline that makes no effect plays nothing: the one a run plays is refused, another one
    // (nested, opened in the editor to be filled) loads; an empty one is named, each item skipped
    // was. A stop asked for while the items were made is no fault of the file.
    if (made.apEffects.empty() && !rvStop::Requested())
    {
        if (itemsRequired)
        {
            if (made.nCount == 0)
                rvReport(rvMessageKind::Error, "timeline %s has no items: there is nothing to play\n",
                         rvQuoted(path).c_str());
            else
                rvReport(
                    rvMessageKind::Error,
                    "timeline %s: no item could be made (%d read, each named): there is nothing to play\n",
                    rvQuoted(path).c_str(), made.nCount);
            return false;
        }
        if (made.nCount == 0) warn("timeline " + rvQuoted(path) + " has no items; it plays nothing");
    }

    const std::string sFormerFile = _sFile;
    if (path != _sFile) _sFile = path;
    const int nRead = made.nCount;
    TakeItems(made, reset);
    // Effects that are all made but none of which can ever play: the run would play nothing.
    if (itemsRequired && reset && !_apEffects.empty() && !rvStop::Requested())
    {
        const std::string sWhy = WhyNothingPlays(_apEffects, nRead);
        if (!sWhy.empty())
        {
            rvReport(rvMessageKind::Error,
                     "timeline %s: no item can ever play (%s): there is nothing to play\n",
                     rvQuoted(path).c_str(), sWhy.c_str());
            Clear();
            _sFile = sFormerFile;
            return false;
        }
    }
    return true;
}

rvSequence::MadeItems::~MadeItems()
{
    Forget();
}

void rvSequence::MadeItems::Make(const Json::Value& item, const std::string& file)
{
    const std::string sWhere = ItemPlace(file, nCount++);
    if (fxBase* fx = Factory::EffectFromJson(item, sWhere))
    {
        apEffects.push_back(fx);
        anItems.push_back(nCount - 1);
        // Made, but kept out of play by its window: named after what its reading said.
        const std::string sWhy = WhyNeverPlays(*fx, bFromZero);
        if (!sWhy.empty())
            rvReport(rvMessageKind::Warning, "%s: %s\n", fx->LoadLabel(sWhere).c_str(), sWhy.c_str());
    }
    else
    {
        // An item the factory cannot make is skipped, and named.
        rvReport(rvMessageKind::Warning, "%s: %s; skipped\n", sWhere.c_str(),
                 Factory::WhyNotMade(item).c_str());
    }
}

void rvSequence::MadeItems::Forget()
{
    // Made, never started: deleted last made first, as a timeline takes its effects down.
    for (auto fx = apEffects.rbegin(); fx != apEffects.rend(); ++fx)
        delete *fx;
    apEffects.clear();
    anItems.clear();
    nCount = 0;
}

void rvSequence::LoadItems(Json::Value root, bool reset)
{
    rvTallyScope tally; // what making the items says is counted by kinds, as the rest of the load
    MadeItems made;
    made.bFromZero = !_pParentEffect;
    if (root.isObject())
    {
        Json::Value& items = root["Items"];
        if (!items.isArray() && !items.isObject())
            rvReport(rvMessageKind::Warning, "timeline %s: \"Items\" is not a list; the timeline is empty\n",
                     rvQuoted(_sFile).c_str());
        else
            made.MakeAll(items, _sFile);
    }
    TakeItems(made, reset);
}

void rvSequence::MadeItems::MakeAll(Json::Value& items, const std::string& file)
{
    for (Json::Value& item : items)
    {
        // A stop asked for while the items are made leaves the rest of them unmade.
        if (rvStop::Requested()) break;
        Make(item, file);
        // The effect holds what it read: the item's JSON goes now, so that the memory the
        // JSON held is there for the effects still to be made.
        item = Json::Value();
    }
}

void rvSequence::TakeItems(MadeItems& made, bool reset)
{
    // Cases the load meets many times (texts the shared budget leaves empty) are said once, at
    // the end of the outermost load, with their count.
    rvTallyScope tally;
    Clear();
    _NestedLoad = NestedLoad();
    rvAssert(made.anItems.size() == made.apEffects.size());
    _apList.reserve(made.apEffects.size());
    for (fxBase* fx : made.apEffects)
        AddEffect(fx);
    made.apEffects.clear();
    if (reset)
    {
        // A stop asked for during the load (a signal; a window close or Escape while the loading
        // pass runs) is seen between two items made and between two Inits: the effects not yet
        // initialised stay stopped.
        for (size_t i = 0; i < _apEffects.size(); ++i)
        {
            if (rvStop::Requested()) break;
            fxBase* fx = _apEffects[i];
            fx->SetState(State_DemoStarted);
            // A timeline it plays has now read, and what its load found has been said: a window
            // that shows none of it is named after that, unless the load was stopped meanwhile
            // (and left it part read).
            const std::string sWhy = WhyShowsNoneOfItsTimeline(*fx);
            if (!sWhy.empty() && !rvStop::Requested())
                rvReport(rvMessageKind::Warning, "%s: %s\n",
                         fx->LoadLabel(ItemPlace(_sFile, made.anItems[i])).c_str(), sWhy.c_str());
        }
        _fTime = 0.f;
    }
    made.anItems.clear();
}

bool rvSequence::SaveSequence(const std::string& path)
{
    Json::Value root(Json::objectValue);
    root["Items"] = Json::Value(Json::arrayValue);
    for (size_t i = 0; i < _apEffects.size(); ++i)
        Factory::EffectToJson(_apEffects[i], root["Items"][(Json::ArrayIndex)i]);
    return rvJson::SaveFile(path, root);
}

int rvSequence::AddEffect(fxBase* pEffect)
{
    rvAssert(pEffect);
    _apList.push_back(pEffect);
    // The end follows the item added: recomputed over the whole list, a load would cost the
    // square of its length.
    _nFrameMax = std::max(_nFrameMax, pEffect->_nEnd);
    pEffect->_pSequence = this;
    Revise();
    return (int)_apEffects.size() - 1;
}

std::vector<fxBase*> rvSequence::ExchangeEffects(std::vector<fxBase*> apEffects)
{
    _apList.swap(apEffects);
    Revise();
    UpdateFrameMax();
    return apEffects;
}

fxBase* rvSequence::FindEffect(const std::string& name)
{
    if (_nNamedRevision != _nRevision)
    {
        _mFirstOfName.clear();
        _mFirstOfName.reserve(_apEffects.size());
        for (size_t i = 0; i < _apEffects.size(); ++i)
            _mFirstOfName.emplace(_apEffects[i]->_sName, i);
        _nNamedRevision = _nRevision;
    }
    const auto found = _mFirstOfName.find(name);
    return found == _mFirstOfName.end() ? nullptr : _apEffects[found->second];
}

int rvSequence::PrevBoundary(int frame)
{
    int best = _nFrameMin;
    for (fxBase* fx : _apEffects)
        for (int f : {fx->_nStart, fx->_nEnd})
            if (f < frame && f > best) best = f;
    return best;
}

int rvSequence::NextBoundary(int frame)
{
    int best = LastFrame();
    for (fxBase* fx : _apEffects)
        for (int f : {fx->_nStart, fx->_nEnd})
            if (f > frame && f < best) best = f;
    return best;
}

bool rvSequence::IncludesFile(const std::string& path) const
{
    // "./Data\\a.seq" and "Data/a.seq" are one file; a refused name is no file, read by none.
    const rvDataPath name(path);
    if (!name.IsUsable()) return false;
    for (const rvSequence* seq = this; seq;)
    {
        if (rvDataPath(seq->_sFile).ArchiveKey() == name.ArchiveKey()) return true;
        seq = seq->_pParentEffect ? seq->_pParentEffect->_pSequence : nullptr;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Widget interface

void rvSequence::AssertIndex(int index) const
{
    // clang-format off
    rvAssert(index>=0 && index<(int)_apEffects.size());
    // clang-format on
}

int rvSequence::FirstFrame()
{
    return _nFrameMin;
}

int rvSequence::LastFrame()
{
    // The drawn widget's length: the largest End as indexed, or over every effect when the
    // revision moved since the index was built (a pass under way may still be using that index:
    // it is built again by the next one).
    if (_nIndexedRevision == _nRevision)
        _nFrameMax = std::max(_Index.MaxEnd(0), 0);
    else
        UpdateFrameMax();
    return _nFrameMax;
}

int rvSequence::ItemCount()
{
    return (int)_apEffects.size();
}

int rvSequence::TypeCount()
{
    return Factory::_pInstance ? (int)Factory::_pInstance->_apDescriptors.size() : 0;
}

int rvSequence::TypeIndexOf(const char* name)
{
    if (!name || !Factory::_pInstance) return -1;
    const auto& list = Factory::_pInstance->_apDescriptors;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->_sClassName == name) return (int)i;
    return -1;
}

const char* rvSequence::TypeName(int type)
{
    rvAssert(Factory::_pInstance && type >= 0 && type < TypeCount());
    return Factory::_pInstance->_apDescriptors[type]->_sClassName.c_str();
}

const char* rvSequence::ItemLabel(int index)
{
    AssertIndex(index);
    return _apEffects[index]->_sName.c_str();
}

void rvSequence::ItemBar(int index, const int** start, const int** end, int* type, unsigned int* colour)
{
    AssertIndex(index);
    fxBase* fx = _apEffects[index];
    if (start) *start = &fx->_nStart;
    if (end) *end = &fx->_nEnd;
    const int classIndex = fx->_pDescriptor ? fx->_pDescriptor->_nId : 0;
    if (type) *type = classIndex;
    if (colour) *colour = Factory::TimelineColor(classIndex);
}

int rvSequence::AddItem(int type)
{
    rvAssert(Factory::_pInstance && type >= 0 && type < TypeCount());
    fxDescriptor* desc = Factory::_pInstance->_apDescriptors[type];
    fxBase* fx = desc->_pfnCreate ? desc->_pfnCreate(desc) : nullptr;
    if (!fx) return -1;
    // Known to its timeline before Init, so a nested timeline effect sees where it lives.
    fx->_pSequence = this;
    fx->SetState(State_DemoStarted);
    int index = AddEffect(fx);
    MoveItemToTime(index);
    if (!_anSelected.empty())
    {
        int highest = *std::max_element(_anSelected.begin(), _anSelected.end());
        index += MoveItemInList(index, highest - index + 1, true);
    }
    return index;
}

void rvSequence::DeleteItem(int index)
{
    AssertIndex(index);
    fxBase* fx = _apEffects[index];
    fx->SetState(State_DemoStoped);
    delete fx;
    _apList.erase(_apList.begin() + index);
    Revise();
    UpdateFrameMax();
    EditedFrom(index);
}

void rvSequence::CloneItem(int index)
{
    AssertIndex(index);
}

void rvSequence::CompensateKeys(fxBase* fx, int applied)
{
    if (!_bLocalKeys && applied != 0) fx->OffsetKeys(-applied / 60.0f);
    // A window moved in the editor: what its simulations made is of the old one.
    if (applied != 0) fx->Edited();
}

namespace
{
// An item and, through the timeline it nests, every item whose seed its place is mixed into.
void EditedWithNested(fxBase* fx)
{
    fx->Edited();
    if (const rvSequence* pNested = fx->NestedTimeline(nullptr))
        for (fxBase* pItem : pNested->_apEffects)
            EditedWithNested(pItem);
}
} // namespace

void rvSequence::EditedFrom(int index)
{
    for (size_t i = size_t(std::max(index, 0)); i < _apList.size(); ++i)
        EditedWithNested(_apList[i]);
}

void rvSequence::NameEdited(const fxBase* fx, const std::string& sOldName)
{
    // In a nested timeline every item mixes its place into its seed: a name decides nothing there.
    if (_pParentEffect) return;
    const auto it = std::find(_apList.begin(), _apList.end(), fx);
    if (it == _apList.end()) return;
    for (auto i = it + 1; i != _apList.end(); ++i)
        if ((*i)->_sName == sOldName || (*i)->_sName == fx->_sName) (*i)->Edited();
}

int rvSequence::MoveItemToTime(int index)
{
    if (!ValidIndex(index)) return 0;
    fxBase* fx = _apEffects[index];
    const int oldStart = fx->_nStart;
    fx->SetStart((int)std::lround(_fTime * 60.0f));
    fx->SetEnd(fx->_nEnd + fx->_nStart - oldStart);
    UpdateFrameMax();
    // The whole window moves with its keys: its simulations tick on what they did (no edit).
    return fx->_nStart - oldStart;
}

int rvSequence::MoveItem(int index, int delta)
{
    if (!ValidIndex(index)) return 0;
    UpdateFrameMax();
    fxBase* fx = _apEffects[index];
    int applied;
    if (delta < 0)
        applied = std::min(0, std::max(fx->_nStart + delta, _nFrameMin) - fx->_nStart);
    else
        applied = std::max(0, std::min(fx->_nEnd + delta, _nFrameMax) - fx->_nEnd);
    fx->SetStart(fx->_nStart + applied);
    fx->SetEnd(fx->_nEnd + applied);
    CompensateKeys(fx, applied);
    UpdateFrameMax();
    return applied;
}

int rvSequence::MoveItemInList(int index, int places, bool keepSelection)
{
    if (!ValidIndex(index)) return 0;
    const int target = std::clamp(index + places, 0, (int)_apEffects.size() - 1);
    const int step = target > index ? 1 : -1;
    for (int p = index; p != target; p += step)
    {
        const int q = p + step;
        std::swap(_apList[p], _apList[q]);
        Revise();
        if (keepSelection)
            for (int& s : _anSelected)
                s = s == p ? q : s == q ? p : s;
    }
    if (target != index) EditedFrom(std::min(index, target));
    return target - index;
}

int rvSequence::MoveItemStart(int index, int delta)
{
    if (!ValidIndex(index)) return 0;
    fxBase* fx = _apEffects[index];
    const int oldStart = fx->_nStart;
    if (fx->_nStart + delta < _nFrameMin)
        fx->SetStart(_nFrameMin);
    else
        fx->SetStart(std::min(fx->_nStart + delta, fx->_nEnd - 1));
    const int applied = fx->_nStart - oldStart;
    CompensateKeys(fx, applied);
    UpdateFrameMax();
    return applied;
}

int rvSequence::MoveItemEnd(int index, int delta)
{
    if (!ValidIndex(index)) return 0;
    UpdateFrameMax();
    fxBase* fx = _apEffects[index];
    const int oldEnd = fx->_nEnd;
    if (fx->_nEnd + delta < fx->_nStart + 1)
        fx->SetEnd(fx->_nStart + 1);
    else
        fx->SetEnd(std::min(fx->_nEnd + delta, _nFrameMax));
    UpdateFrameMax();
    if (fx->_nEnd != oldEnd) fx->Edited();
    return fx->_nEnd - oldEnd;
}

int rvSequence::GetFirstSelected(const std::vector<int>& selection)
{
    int best = -1;
    for (int i : selection)
    {
        fxBase* fx = ValidIndex(i) ? _apEffects[i] : nullptr;
        rvAssert(fx);
        if (best < 0 || fx->_nStart < _apEffects[best]->_nStart) best = i;
    }
    return best;
}

int rvSequence::GetLastSelected(const std::vector<int>& selection)
{
    int best = -1;
    for (int i : selection)
    {
        fxBase* fx = ValidIndex(i) ? _apEffects[i] : nullptr;
        rvAssert(fx);
        if (best < 0 || fx->_nEnd > _apEffects[best]->_nEnd) best = i;
    }
    return best;
}

void rvSequence::CopyItems() {}

void rvSequence::PasteItems() {}

// ---------------------------------------------------------------------------------------------
// Rows of the timeline widget that need no drawing

int rvSequence::ExtraHeight(int index)
{
    AssertIndex(index);
    const fxBase* fx = _apEffects[index];
    return fx->_bExpanded ? 100 + 14 * int(fx->_apAttribDrivers.size()) : 0;
}

// ---------------------------------------------------------------------------------------------
// The editor half (rvSequenceEditor.cpp, editor library), reached through its hooks: without
// an editor linked a timeline plays and draws nothing.

void rvSequence::DrawWindow(float dt)
{
    rvEditorHook<&rvSequence::DrawWindow>::Call(*this, dt);
}

void rvSequence::CloseBrowsers()
{
    rvEditorHook<&rvSequence::CloseBrowsers>::Call(*this);
}

void rvSequence::ItemDoubleClicked(int index)
{
    rvEditorHook<&rvSequence::ItemDoubleClicked>::Call(*this, index);
}

void rvSequence::DrawExpandedRow(int index, ImDrawList* draw, const ImRect& bar, const ImRect& custom,
                                 const ImRect& legend, const ImRect& clip, const ImRect& legendClip)
{
    rvEditorHook<&rvSequence::DrawExpandedRow>::Call(*this, index, draw, bar, custom, legend, clip,
                                                     legendClip);
}

void rvSequence::DrawPlainRow(int index, ImDrawList* draw, const ImRect& bar, const ImRect& custom,
                              const ImRect& clip)
{
    rvEditorHook<&rvSequence::DrawPlainRow>::Call(*this, index, draw, bar, custom, clip);
}
