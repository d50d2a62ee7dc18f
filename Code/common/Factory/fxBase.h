#pragma once
// Base class of every effect: the four-state lifecycle that the timeline drives, the
// per-frame update (local time, seek, attribute drivers, vector-scene refresh, Render), the
// effect's own attributes, its attribute drivers, and its values and drivers as JSON.

#include <cstddef>
#include <functional>
#include <json/json.h>
#include <memory>
#include <string>
#include <vector>

class AttribDesc;
class fxDescriptor;
class NoneDriver;
class rvSequence;
class rvSimulationTicks;
class rvTransform;
class VectorScene;

enum EffectState
{
    State_DemoStoped = 0,      // constructed, no resources
    State_DemoStarted = 1,     // initialised: files loaded, GPU resources built
    State_SequenceStarted = 2, // the timeline runs, the time lies outside the effect's window
    State_EffectStarted = 3    // the time lies inside [Start, End): updates and renders
};

class fxBase
{
public:
    explicit fxBase(fxDescriptor* pDescriptor);
    // Effects are deleted only in State_DemoStoped (asserted).
    virtual ~fxBase();

    // Lifecycle operations, in this slot order; all do nothing here.
    virtual void Init() {}
    virtual void Kill() {}
    virtual void OnSequenceStart() {}
    virtual void OnSequenceStop() {}
    virtual void OnEffectStart() {}
    virtual void OnEffectStop() {}
    virtual void Render() {}
    virtual void Seek(float /*fDelta*/, float /*fNewTime*/, float /*fRequestedTime*/) {}
    virtual void OnAttribChanged(AttribDesc* /*pAttrib*/) {}
    // The clocks of the simulations this effect runs (rvSimulationTicks), added to apClocks: none
    // by default. An edit makes them forget the states made with the old values (Edited).
    virtual void SimulationClocks(std::vector<rvSimulationTicks*>& /*apClocks*/) {}
    // Called by Edited once the clocks forgot: what else the effect made from its values for its
    // simulation's start (a pre-rolled flock) is made again from the values as they are now.
    virtual void OnEdited() {}
    // The names of the effects of its timeline this effect takes a shape from ("Source"); none by
    // default. Followed to find a reference that leads back to the effect that makes it.
    virtual void SourceNames(std::vector<std::string>& /*aNames*/) const {}
    // Called as another effect takes this effect's vector scene (EvaluateAt): an effect that may
    // let its scene go while it is not drawn makes it here when it was let go (the scene is there
    // for the read, and may be let go after it).
    virtual void OnSceneTaken() {}
    // What an effect that reads this effect's scene over frames (a particle emitter as it plays)
    // keeps while it does, reading it again each frame: the scene is kept meanwhile, drawn or not.
    // Null (the default) for an effect that never lets its scene go.
    virtual std::shared_ptr<const void> SceneReading() { return nullptr; }
    // True for an effect that is heard (the music): a rehearsal of the timeline leaves it stopped.
    virtual bool MakesSound() const { return false; }
    // What an effect is to the effects after it in its timeline while its window holds the time:
    // nothing (the default), the camera they see (Stage_Camera), the look they are drawn with
    // (Stage_Look: a vector display's settings, its blending among them), the render target they
    // draw into (Stage_Target), or "Default" made the target again (Stage_DefaultTarget). A
    // rehearsal of the timeline (rvRehearsal) plays an effect that sets the stage in every frame
    // whose time its window holds, and tells the others apart by the target and the look.
    enum StageRole
    {
        Stage_None,
        Stage_Camera,
        Stage_Look,
        Stage_Target,
        Stage_DefaultTarget
    };
    virtual StageRole SetsTheStage() const { return Stage_None; }
    // The timeline this effect plays as it renders, and (pfTimeAtStart, when given) that timeline's
    // time at this effect's local time 0; null (the default) for an effect that plays none. Followed
    // by what walks every effect of a timeline, such as the loading pass's rehearsal.
    virtual const rvSequence* NestedTimeline(float* /*pfTimeAtStart*/) const { return nullptr; }
    // True when a driver writes what the nested timeline's time at this effect's start comes from
    // (fxSequence's "Time Seek"): the timeline may then start anywhere. False by default.
    virtual bool NestedStartDriven() const { return false; }
    // Keeps what frames leave in this effect beyond what a stop takes back (a held pose, a buffer's
    // camera and picture) and returns what puts it back; an empty function (the default) for an
    // effect that keeps nothing across frames but its attribute values.
    virtual std::function<void()> KeepForRehearsal() { return {}; }

    // Instances are zero-filled before their constructor runs, so members a derived
    // constructor does not set start at zero.
    static void* operator new(size_t nSize);
    static void operator delete(void* p);

    // Walks one state at a time towards the target, one lifecycle operation per step.
    void SetState(int eTarget);
    // The per-frame step; only in State_SequenceStarted or State_EffectStarted.
    void Update();
    // Fade factor at the local time from FadeIn and FadeOut, never below 0.
    float GetFade() const;
    // The same at local time fTime (a simulation's tick).
    float GetFadeAt(float fTime) const;
    // Names on stderr an attribute of this effect ("Source", "ScreenFxBuffer") whose value names no
    // effect of the right class (pszClass, or any effect when null) in its timeline, and why: none of
    // that name, this effect itself, or one of another class. Called where the name is looked up at
    // Init, so once per load.
    void ReportNoEffectNamed(const char* pszAttrib, const std::string& sName, const char* pszClass) const;
    // The same for a name this effect cannot use for another reason (pszWhy: "the effect itself",
    // "an fxText, not an fxBufferDisplay").
    void ReportUnusableEffectName(const char* pszAttrib, const std::string& sName, const char* pszWhy) const;
    // Why this effect cannot take a shape from pOther, found by a name of its own: "the effect
    // itself", or one that names this effect back through its SourceNames (directly or through
    // others), whose shape would be made from this effect's; null when it can.
    const char* WhyNotASource(const fxBase* pOther) const;
    // Names on stderr a file an attribute of this effect names ("File", "TextFile") that gives it
    // nothing to use, why (its read's reason: "is missing", ...) and what it does instead
    // (pszThen: "nothing is drawn"). Called where the file is read, so once per load or start.
    void ReportUnusableFile(const char* pszAttrib, const std::string& sPath, const char* pszWhy,
                            const char* pszThen) const;
    // The vector scene with attribute values of local time t (t < 0: scene only), taken by another
    // effect (OnSceneTaken).
    VectorScene* EvaluateAt(float fTime);
    // True when a driver writes the value (a member of this effect).
    bool Drives(const void* pValue) const;
    // The seed of the effect's own numbers (a simulation that must replay identically): its name's
    // (rvSeedOfName) for the first item of that name in a top-level timeline, and for an effect in
    // no timeline; for any other item (one whose name an item before it has, such as a second
    // unnamed one, or one inside a nested timeline) the name's seed mixed with the item's place:
    // its index in its timeline and that of every nested-timeline item that holds it, up to the
    // top. Two unnamed items, and the items of one nested timeline played by two items, draw
    // numbers of their own; a named top-level item draws those its name gives.
    unsigned SeedOfItem() const;
    // Local end: (End - Start) / 60 seconds.
    float GetDuration() const { return float((double(_nEnd) - double(_nStart)) / 60.0); }
    // The window (_nStart, _nEnd) and the name (_sName) are what the effect's timeline indexes:
    // they are written through these, or through their attributes (AttribDesc's setters, the
    // attribute editor's rows), which move the timeline's revision (rvSequence::Revise) when the
    // value changes. A write straight to the members is not seen by the timeline's indexes.
    void SetStart(int nStart);
    void SetEnd(int nEnd);
    void SetName(const std::string& sName);
    // A value of this effect was written in place (an attribute's row in the editor): its
    // timeline is told when it is the window or the name.
    void ValueWritten(const void* pValue);
    // The editor changed this effect: an attribute's row, a driver (its type, its settings, its
    // keys), its Start or End, its place in its timeline. Its simulations forget the states they
    // made with the old values (rvSimulationTicks::Forget), so that the next move shows what a
    // fresh item with the new values shows at that time; play goes on from where it is, with the
    // new values. Only the editor's paths call it: a load, a driver's write and a rehearsal
    // putting values back are no edits.
    void Edited();

    // Drivers.
    static NoneDriver* CreateDriver(fxBase* pEffect, int eType, AttribDesc* pAttrib);
    NoneDriver* SetDriver(AttribDesc* pAttrib, int eType);
    // The first driver of the attribute, or null.
    NoneDriver* FindDriver(const AttribDesc* pAttrib) const;
    void DeleteDriver(NoneDriver* pDriver);
    void ClearDrivers();
    void ApplyDrivers();
    // The local time set to fTime and the drivers applied there: a simulation's tick reads the
    // values of its own time, and the frame's time is put back the same way after its ticks.
    void ApplyDriversAt(float fTime)
    {
        _fTime = fTime;
        ApplyDrivers();
    }
    void ApplyDriverTypeChanges();
    static float NextKeyTime(fxBase* pEffect, bool* pbFound);
    static float PrevKeyTime(fxBase* pEffect, bool* pbFound);
    void OffsetKeys(float fDelta);

    // JSON ("Properties" object of the effect JSON). What cannot be used (a value of the wrong
    // JSON type, a number that is not finite ("NaN", "Infinity" or past the float range), a name
    // the class does not have, a driver that cannot be made or whose
    // settings are malformed) is skipped or mended and said once each through
    // rvReport, led by LoadLabel(sWhere): sWhere names the source ("timeline \"x.seq\": item 3").
    // A load asked to stop (rvStop::Requested, looked at before each driver) makes no more drivers.
    void LoadValues(const Json::Value& properties, const std::string& sWhere = std::string());
    void LoadDrivers(const Json::Value& properties, const std::string& sWhere = std::string());
    // sWhere (or "effect"), then the effect's name and class: `timeline "x.seq": item 3 ("Ring", fxCircle)`.
    std::string LoadLabel(const std::string& sWhere) const;
    // The effect as a message names it: its class, then its name quoted (`fxSwarm "Swarm"`).
    std::string ClassAndName() const;
    static void SaveValue(fxBase* pEffect, Json::Value& properties, AttribDesc* pAttrib);

    // Editor functions (inside an ImGui window): the action buttons of the descriptor and its
    // ancestors as one row (base class first; shortcut keys act while the window has focus),
    // and their property rows under one collapsing header per class, grouped by tree nodes.
    static void DrawButtons(fxBase* pEffect, fxDescriptor* pDescriptor);
    static void DrawProperties(fxBase* pEffect, fxDescriptor* pDescriptor);

    // Class registration.
    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);
    static fxDescriptor* RegisterAttributes();

    // Button callbacks.
    static void OnCreateKeyButton(fxBase* pEffect);
    static void OnReInitButton(fxBase* pEffect);
    static void OnClearDriversButton(fxBase* pEffect);

    fxDescriptor* _pDescriptor;
    rvSequence* _pSequence = nullptr;
    int _eState = -1;
    std::string _sName; // SetName
    int _nStart = 0;    // SetStart
    int _nEnd = 600;    // SetEnd
    float _fFadeIn = 1.0f;
    float _fFadeOut = 1.0f;
    bool _bDebug = false;
    float _fDeltaTime = 0.0f;
    float _fTime = 0.0f;
    float _fTimeScale = 1.0f;
    float _fSeekTime = -1.0f;
    std::vector<NoneDriver*> _apAttribDrivers;
    bool _bReInit = false;
    void (*_pfnCreateKey)(fxBase*) = &fxBase::OnCreateKeyButton;
    void (*_pfnReInit)(fxBase*) = &fxBase::OnReInitButton;
    void (*_pfnClearDrivers)(fxBase*) = &fxBase::OnClearDriversButton;
    bool _bExpanded = false;
    float _fPendingDelta = 0.0f;
    VectorScene* _pVectorScene = nullptr;
    rvTransform* _pTransform = nullptr; // the effect's main transform; not owned

    // The effect whose Render runs, null outside Render.
    static fxBase* _pCurrentEffect;
    // Refreshes the transforms of a vector scene; set by the vector-scene module. While it
    // is null, Update and EvaluateAt leave vector scenes as they are.
    static void (*_pfnUpdateVectorScene)(VectorScene* pScene);
};
