#pragma once
// The timeline: an ordered list of effects, a play head in seconds, play, pause, loop and seek,
// and the per-frame pass that moves every effect in and out of its running state. It reads and
// writes timeline files (".seq": {"Items": [effect objects]}) and is the model of the timeline
// widget.
#include "Sequencer/ImCurveEditPoint.h"
#include "Sequencer/ImSequencerInterface.h"

#include <json/json.h>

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
    // The per-frame pass: editor window, time step, effect windows [Start, End), end and loop.
    void Update(float dt);
    // Reads a ".seq" from the data archive. False (timeline and file name untouched) when the
    // file is missing, empty or not a JSON object, and when a stop is asked for (rvStop) while its
    // items are parsed.
    bool LoadSequence(const std::string& path, bool reset);
    void LoadItems(const Json::Value& root, bool reset);
    bool SaveSequence(const std::string& path);
    // Appends, moves the last frame to the effect's End when that is later, and sets the effect's
    // timeline; returns the index.
    int AddEffect(fxBase* pEffect);
    // The first effect whose instance name equals name, or null.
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
    // A frame of a rehearsal (rvLoader::End): the time it plays and the effects it draws there
    // besides those that set the stage (indices into _apEffects, in list order).
    struct RehearsalFrame
    {
        float fTime = 0.f;
        std::vector<int> anItems;
    };
    // The frames of a rehearsal, in time order. Only what plays is rehearsed: windows that end by
    // 0 s, empty windows, effects that are heard and effects that set the stage give none (the
    // last play in every frame whose time their window holds). Of the effects whose first frames
    // meet the same states (FirstUseKey), only the first to play is rehearsed, two frames after
    // its start (a fade-in blends) and, when its fade-in is not over by then, half a second after it
    // (the fade is over), neither past its window's middle; a window that starts before 0 s counts
    // from 0 s. A time within a frame after a frame's time, in a window that holds that time, is
    // played in that frame.
    // pFollowUps, when given, receives the frames of the other effects' first frames (two frames
    // after their start, made frames as above), those where most effects start first: an effect of
    // a kind met before may still meet states of its own (its textures' formats and sizes, its
    // blending), which a loading pass plays after the frames above while its budget lasts. A copy
    // of an effect met before (the same class, attributes and drivers but for its name, window
    // and fades, drawing into the same target) gets none: it meets nothing new.
    std::vector<RehearsalFrame> RehearsalFrames(std::vector<RehearsalFrame>* pFollowUps = nullptr) const;
    // What an effect's first frames meet, as the rehearsal tells them apart: its class, its own
    // switches and names (bool, enum, string and file attributes, numbers left out), whether it
    // fades in, and the render target it draws into at time t (the class and switches of the last
    // effect before it in the list that makes a target current, its window holding t).
    std::string FirstUseKey(int index, float t) const;
    // A frame of a rehearsal, played before the timeline plays: every effect whose window holds t
    // and that sets the stage or is one of `items` is started and brought there as play brings
    // it, every other one is stopped, and effects that are heard (fxBase::MakesSound) stay
    // stopped. The play head, the play state and the editor are left alone.
    void RehearseAt(float t, const std::vector<int>& items);
    // True for an effect that sets the stage for the effects after it in the list: the render
    // target they draw into (fxBufferDisplay, fxBufferDefault), its camera (fxCamera) or its look
    // (fxVectorDisplay). A rehearsal plays it in every frame whose time its window holds.
    static bool SetsTheStage(const fxBase* fx);
    // True for a stage effect that makes a render target current (fxBufferDisplay, fxBufferDefault).
    static bool SetsTheTarget(const fxBase* fx);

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
    void ItemBar(int index, int** start, int** end, int* type, unsigned int* colour) override;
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
    std::vector<fxBase*> _apEffects;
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
    bool _bSeekPending = false;
    // While LoadItems initialises its effects, the first effect of each name: an Init that looks
    // another effect up by name (FindEffect) walks no list.
    std::unordered_map<std::string, fxBase*> _mFirstOfName;
    bool _bNamesIndexed = false;
    void AssertIndex(int index) const;
    bool ValidIndex(int index) const { return index >= 0 && index < (int)_apEffects.size(); }
    void UpdateFrameMax();
    void CompensateKeys(fxBase* fx, int applied);
    // Steps one running effect to its target local time.
    void StepEffect(fxBase* fx, float t);
    // Starts the effects whose window holds t and steps them there, stops the others; in play a
    // stop asked for (rvStop::Requested, looked at before each item) leaves the rest. In a
    // rehearsal (`rehearsed` given, one flag per effect) only the flagged effects and those that set
    // the stage play, and effects that are heard are stopped.
    void UpdateEffects(float t, const std::vector<char>* rehearsed);
};
