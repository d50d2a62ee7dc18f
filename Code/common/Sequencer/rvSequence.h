#pragma once
// The timeline: an ordered list of effects, a play head in seconds, play, pause, loop and seek,
// and the per-frame pass that moves every effect in and out of its running state. It reads and
// writes timeline files (".seq": {"Items": [effect objects]}) and is the model of the timeline
// widget.
#include "Sequencer/ImCurveEditPoint.h"
#include "Sequencer/ImSequencerInterface.h"
#include "Sequencer/rvWindowIndex.h"

#include <json/json.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class fxBase;
class rvCurveEdit;
class rvFileBrowser;

class rvSequence : public ImSequencer::SequenceInterface
{
public:
    explicit rvSequence(bool showEditor);
    ~rvSequence() override;
    rvSequence(const rvSequence&) = delete;
    rvSequence& operator=(const rvSequence&) = delete;

    // Every effect, in list order, to State_DemoStoped and deleted; list and selection emptied.
    void Clear();
    // The per-frame pass: editor window, time step, effect windows [Start, End), end and loop. A
    // pass visits the effects whose window holds the time and those it left running, in list
    // order (an index of the windows finds them): its cost follows the effects that play, not the
    // length of the list.
    void Update(float dt);
    // Moves the revision: every change to the list, or to an effect's window (Start, End) or name.
    // The index of the windows and that of the names are built again when the revision they were
    // built at differs. The timeline's own commands (adds, deletes, moves, loads) move it, and so do
    // an effect's SetStart, SetEnd and SetName and the writes of their attributes (the attribute
    // editor's rows, drivers, a load's values), which reach it through the effect's _pSequence.
    void Revise() { ++_nRevision; }
    // The effects in State_EffectStarted, in list order, found among those the last pass left
    // running (every effect when the list changed since): what a frame asks of the playing
    // effects costs what they are, not the list.
    std::vector<fxBase*> RunningEffects() const;
    // Reads a ".seq" from the data archive. False (timeline and file name untouched) when the
    // file is missing, empty or not a JSON object, and when a stop is asked for (rvStop) while its
    // items are parsed. With itemsRequired (the timeline a run plays) a timeline that makes no
    // effect (no items, or none that could be made) is refused with an error; otherwise one with
    // no items loads, named by a warning. With itemsRequired and reset, a timeline none of whose
    // effects can ever play (MayPlay: each window never holds a time, WhyNeverPlays, shows none of
    // the nested timeline it plays, WhyShowsNoneOfItsTimeline, or shows only items of it that
    // never play) is refused with an error too, once its effects have started (a nested timeline is
    // read as its effect starts, and a window that shows none of it is named then): the timeline is
    // then left empty, its file name untouched.
    bool LoadSequence(const std::string& path, bool reset, bool itemsRequired = false);
    // What may ever play: the rule by which a load names an item that never plays and refuses a
    // timeline of nothing else.
    // Why an effect's window (Start, End) as it stands never holds a time of its timeline: it starts
    // after it ends or where it ends, or (bFromZero: a timeline whose time never goes below 0, as a
    // top-level one) it ends at or before 0. Empty when it may play. A driver on Start or End keeps
    // the last one playable (it may move the window as another effect takes this one's scene,
    // fxBase::EvaluateAt), never a reversed or empty window: such a window runs no driver.
    static std::string WhyNeverPlays(const fxBase& fx, bool bFromZero);
    // Why an effect's window never shows a time of the timeline it plays (fxBase::NestedTimeline,
    // once read) at which an item of that timeline may play: the times it shows follow from the
    // window, the nested timeline's time at the start and TimeScale, and no item's window that may
    // play (WhyNeverPlays) meets them. Empty when one may, when the effect plays no timeline or has
    // read none, when its window never plays (WhyNeverPlays names it), when no item of the nested
    // timeline may play at any time (each was named), and when a driver writes what those times
    // follow from (Start, End, TimeScale, fxBase::NestedStartDriven) or an item's Start or End: they
    // may move.
    static std::string WhyShowsNoneOfItsTimeline(const fxBase& fx);
    // Whether an effect may ever play: its window may (WhyNeverPlays), and the timeline it plays, if
    // it has read one, holds an item that may play at a time the window shows.
    static bool MayPlay(const fxBase& fx, bool bFromZero);
    // Makes the effects of root's "Items". Each item's JSON is freed as soon as its effect is
    // made: a timeline of many items never holds both its whole JSON and all its effects (pass
    // the root with std::move where the caller is done with it).
    void LoadItems(Json::Value root, bool reset);
    bool SaveSequence(const std::string& path);
    // Appends, moves the last frame to the effect's End when that is later, and sets the effect's
    // timeline; returns the index.
    int AddEffect(fxBase* pEffect);
    // Puts apEffects in place of the list as they are (none started, stopped, deleted or given this
    // timeline) and returns the list it held: for an owner that takes the effects over (the
    // player's shutdown leaves them to the system) or a bench that puts probes among them.
    std::vector<fxBase*> ExchangeEffects(std::vector<fxBase*> apEffects);
    // The first effect whose instance name equals name, or null. An index of the names finds it
    // (built again after the revision moved): effects that look another up each frame cost what
    // they are, not the list.
    fxBase* FindEffect(const std::string& name);
    int PrevBoundary(int frame);
    int NextBoundary(int frame);
    // Moves the play head by a jump: the next Update hands the running effects a seek target
    // (snapped to a whole frame) instead of a delta.
    void Seek(float time);
    // A jump is waiting for the next Update.
    bool SeekPending() const { return _bSeekPending; }
    // The editor window; built each Update while _bShowEditor is set.
    void DrawWindow(float dt);
    // A frame of a rehearsal (rvRehearsal), played before the timeline plays: every effect whose
    // window holds t and that sets the stage (fxBase::SetsTheStage) or is one of `items` (sorted)
    // is started and brought there as play brings it, every other one is stopped, and effects that
    // are heard (fxBase::MakesSound) stay stopped; a nested timeline that plays is played the same
    // way (RehearseNested). goOn (when given) is asked before each effect that plays: once it
    // answers false the frame ends there. The play head, the play state and the editor are left alone.
    void RehearseAt(float t, const std::vector<const fxBase*>& items, const std::function<bool()>& goOn = {});
    // While a frame of a rehearsal of this timeline plays: plays `inner` (the timeline an effect of
    // this one plays) at its time t as a frame of the same rehearsal, and returns true. Outside one
    // it does nothing and returns false.
    bool RehearseNested(rvSequence& inner, float t) const;

    // True when a timeline file path (as a reader would resolve it) is this timeline's file
    // or the file of a timeline that contains it through nested timeline effects.
    bool IncludesFile(const std::string& path) const;

    // ImSequencer::SequenceInterface
    int FirstFrame() override;
    int LastFrame() override;
    int ItemCount() override;
    int TypeCount() override;
    int TypeIndexOf(const char* name) override;
    const char* TypeName(int type) override;
    const char* ItemLabel(int index) override;
    void ItemBar(int index, const int** start, const int** end, int* type, unsigned int* colour) override;
    int AddItem(int type) override;
    void DeleteItem(int index) override;
    void CloneItem(int index) override;
    int MoveItemToTime(int index) override;
    int MoveItem(int index, int delta) override;
    int MoveItemInList(int index, int places, bool keepSelection) override;
    int MoveItemStart(int index, int delta) override;
    int MoveItemEnd(int index, int delta) override;
    int GetFirstSelected(const std::vector<int>& selection) override;
    int GetLastSelected(const std::vector<int>& selection) override;
    void CopyItems() override;
    void PasteItems() override;

    int _nFrameMin = 0;
    int _nFrameMax = 0; // the largest End over the effects
    float _fTime = 0.f; // the play head, seconds
    bool _bPlaying = false;
    bool _bLoop = false;
    bool _bSeek = false; // the time was set by a jump during this update
    bool _bShowEditor;
    std::vector<int> _anSelected; // most recently selected first
    bool _bTimelineExpanded = true;
    int _nFirstFrame = 0;
    std::string _sFile = "Data/seq";
    fxBase* _pExportEffect = nullptr;
    float _fSavedTimer = 0.f;
    float _fSaveFailedTimer = 0.f; // the banner after a failed save (the old file is kept)

private:
    std::vector<fxBase*> _apList;

public:
    // The effects in list order, to read: the list changes only through the timeline's commands
    // (AddEffect, DeleteItem, MoveItemInList, Clear, the loads, ExchangeEffects), which move the
    // revision.
    const std::vector<fxBase*>& _apEffects{_apList};
    fxBase* _pParentEffect = nullptr; // the nested timeline effect that owns this timeline
    // What the timelines nested in this one made during its load, kept on the top-level timeline
    // (LoadItems starts it again): the effects in all, and whether an include was refused for
    // passing the bound on them (said once).
    struct NestedLoad
    {
        int nEffects = 0;
        bool bRefused = false;
    };
    NestedLoad _NestedLoad;

    // The widget's slots and the editor window's commands. ExtraHeight is answered here
    // (rvSequence.cpp); the rest are defined in the editor library (rvSequenceEditor.cpp), the
    // slots and CloseBrowsers through the Editor* bodies below.
    int ExtraHeight(int index) override;
    void ItemDoubleClicked(int index) override;
    void DrawExpandedRow(int index, ImDrawList* draw, const ImRect& bar, const ImRect& custom,
                         const ImRect& legend, const ImRect& clip, const ImRect& legendClip) override;
    void DrawPlainRow(int index, ImDrawList* draw, const ImRect& bar, const ImRect& custom,
                      const ImRect& clip) override;
    void DrawFades(fxBase* fx, const ImRect& bar, ImDrawList* draw);
    enum Placement
    {
        Placement_MoveLeft,
        Placement_MoveRight,
        Placement_SnapLeft,
        Placement_SnapRight
    };
    void JumpToKey(bool next);                           // "K<" / ">K"
    void PlaceSelection(int ePlacement);                 // "<-Move", "Move->", "<-Snap", "Snap->"
    // An item renamed in the editor (its old name given): the items after it that bear either name
    // may have become, or stopped being, the first of their name, whose seed is the name's alone
    // (fxBase::SeedOfItem); their simulations forget what they made (fxBase::Edited).
    void NameEdited(const fxBase* fx, const std::string& sOldName);
    void CloneSelection();                               // "CloneFxs"
    void ImportEffect(fxBase* pEffect);                  // "ImportFx" with a loaded preset
    void AddKeysToSelection();                           // "AddKeys", K
    void DeleteSelection();                              // Delete
    void MoveSelection(int direction, bool moveEffects); // Up (-1) / Down (+1), Ctrl moves effects
    void CloseBrowsers();                                // deletes the open file browsers
    // Bodies of DrawWindow, CloseBrowsers and the drawing slots, in the editor library: those
    // members forward to them through rvEditorHook, so a timeline without an editor linked
    // plays and draws nothing.
    void EditorDrawWindow(float dt);
    void EditorCloseBrowsers();
    void EditorItemDoubleClicked(int index);
    void EditorDrawExpandedRow(int index, ImDrawList* draw, const ImRect& bar, const ImRect& custom,
                               const ImRect& legend, const ImRect& clip, const ImRect& legendClip);
    void EditorDrawPlainRow(int index, ImDrawList* draw, const ImRect& bar, const ImRect& custom,
                            const ImRect& clip);
    // The curve delegate of the expanded rows, made by the editor when it first needs it.
    rvCurveEdit& CurveEdit();
    rvFileBrowser* _pLoadBrowser = nullptr;
    rvFileBrowser* _pSaveAsBrowser = nullptr;
    rvFileBrowser* _pImportBrowser = nullptr;
    rvFileBrowser* _pExportBrowser = nullptr;
    std::unique_ptr<rvCurveEdit, void (*)(rvCurveEdit*)> _CurveEdit{nullptr, nullptr};
    std::vector<ImCurveEdit::CurvePointRef> _aSelectedPoints;

    // Key times stay relative to their effect's Start (true) or keep their timeline time (false).
    static bool _bLocalKeys;

private:
    // Effects made from a timeline's items, not yet in a timeline; those still here at the end are
    // deleted.
    struct MadeItems
    {
        MadeItems() = default;
        MadeItems(const MadeItems&) = delete;
        MadeItems& operator=(const MadeItems&) = delete;
        ~MadeItems();
        // Makes the effect of the next item of file (the item's number counts every item met), or
        // names the item it cannot make.
        void Make(const Json::Value& item, const std::string& file);
        // Makes the effects of every item of a list (or object) of items, each item's JSON let go
        // once made; a stop asked for (rvStop) leaves the rest unmade.
        void MakeAll(Json::Value& items, const std::string& file);
        void Forget();
        std::vector<fxBase*> apEffects;
        std::vector<int> anItems; // the item each effect was made from, by its number
        int nCount = 0;
        // The items are a top-level timeline's, whose time never goes below 0: a window that ends
        // at or before 0 never plays, and is named as one that starts after it ends is.
        bool bFromZero = false;
    };
    // The made effects become the timeline's (the old ones taken down first), and with reset are
    // started (State_DemoStarted) in list order, a stop asked for leaving the rest stopped.
    void TakeItems(MadeItems& made, bool reset);
    bool _bSeekPending = false;
    // Moved by every change to the list or to an effect's window or name (Revise); each index keeps
    // the revision it was built at.
    unsigned long long _nRevision = 1;
    // The position of the first effect of each name, built by the first FindEffect after the
    // revision moved.
    std::unordered_map<std::string, size_t> _mFirstOfName;
    unsigned long long _nNamedRevision = 0;
    void AssertIndex(int index) const;
    bool ValidIndex(int index) const { return index >= 0 && index < (int)_apEffects.size(); }
    void UpdateFrameMax(); // over every effect, for the commands that change windows
    void CompensateKeys(fxBase* fx, int applied);
    // The items from index on were moved in the list (their seeds follow their places): their
    // simulations forget what they made (fxBase::Edited).
    void EditedFrom(int index);
    // Steps one running effect to its target local time.
    void StepEffect(fxBase* fx, float t);
    // Starts the effects whose window holds t and steps them there, stops the others; in play a
    // stop asked for (rvStop::Requested, looked at before each item) leaves the rest. In a
    // rehearsal (_pRehearsal set) only its items and those that set the stage play, and effects
    // that are heard are stopped. Only the effects the index finds at t and those left running are
    // visited: no other one has anything to do.
    void UpdateEffects(float t);
    // Builds the index of the windows again when the revision moved since it was built; the
    // running list is then read from the effects' states. Sets _nFrameMax from it.
    void RefreshIndex();
    rvWindowIndex _Index;
    unsigned long long _nIndexedRevision = 0;
    std::vector<rvWindowIndex::Window> _aIndexed; // the windows handed to the index, kept for their storage
    // The positions of the effects left running (State_EffectStarted) by the last pass, ascending.
    std::vector<int> _anRunning;
    // A pass's working lists, kept to spare their allocations.
    std::vector<int> _anFound;
    std::vector<int> _anVisit;
    // The rehearsal frame being played (RehearseAt), null outside one.
    struct Rehearsal
    {
        const std::vector<const fxBase*>& apItems;
        const std::function<bool()>& pfnGoOn;
    };
    const Rehearsal* _pRehearsal = nullptr;
};
