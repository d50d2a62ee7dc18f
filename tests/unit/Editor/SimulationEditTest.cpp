// An edit in the editor makes a simulation forget what it made with the old values. One table of
// every path of the editor that changes what a simulation ticks on, each driven as the user drives
// it (its widget in a headless frame where it is one, its timeline command where it is the
// timeline's): the item plays 9 s (a snapshot at 5 s), is edited, plays on to 11 s (a snapshot at
// 10 s is taken only from states of a run from the start), and a move back to 10.5 s shows what a
// fresh item with the new values shows there, never a snapshot of the old values played on. The
// paths that change nothing a simulation ticks on keep its snapshots.
#include "../effects/CollectingDisplayTest.h"
#include "EditorUI.h"

#include "Factory/AttribDesc.h"
#include "Factory/Drivers/KeyFrameDriver.h"
#include "Factory/Drivers/SinusDriver.h"
#include "Factory/Factory.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvEditorHook.h"
#include "Factory/rvJson.h"
#include "Sequencer/rvCurveEdit.h"
#include "Sequencer/rvSequence.h"
#include "Sequencer/rvSimulationTicks.h"
#include "effects/fxAnimation/fxAnimation.h"
#include "effects/fxECG/fxECG.h"
#include "effects/fxLorenz/fxLorenz.h"
#include "effects/fxSea/fxSea.h"
#include "effects/fxSequence/fxSequence.h"
#include "effects/fxSwarm/fxSwarm.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The items of a row's timeline, one of them watched. Nested timelines are emptied with it.
struct Timeline
{
    rvSequence seq{false};
    fxBase* pWatched = nullptr;
    fxBase* Add(fxBase* fx)
    {
        seq.AddEffect(fx);
        return fx;
    }
    int IndexOf(const fxBase* fx) const
    {
        for (size_t i = 0; i < seq._apEffects.size(); ++i)
            if (seq._apEffects[i] == fx) return int(i);
        return -1;
    }
    ~Timeline()
    {
        for (fxBase* fx : seq._apEffects)
            if (fxSequence* pNest = dynamic_cast<fxSequence*>(fx)) pNest->_Sequence.Clear();
        seq.Clear();
    }
};

rvSimulationTicks& ClockOf(fxBase& e)
{
    std::vector<rvSimulationTicks*> apClocks;
    e.SimulationClocks(apClocks);
    rvAssert(apClocks.size() == 1);
    return *apClocks[0];
}

template <class T> T* New()
{
    T* e = static_cast<T*>(T::Create(T::RegisterAttributes()));
    e->_nEnd = 60 * 60;
    e->_fFadeIn = e->_fFadeOut = 0.0f;
    return e;
}

fxSwarm* NewFlock(int nSeed)
{
    fxSwarm* s = New<fxSwarm>();
    s->_nRandomSeed = nSeed;
    s->_nBoidCount = 30;
    s->_nSpawnCount = 3;
    s->_nDrawLength = 4;
    s->_vAquariumSize = glm::vec3(20.0f);
    return s;
}

// A sea whose wave count is keyed: 20 waves at 0 s, fLater at 20 s.
fxSea* NewSea(float fLater)
{
    fxSea* s = New<fxSea>();
    KeyFrameDriver* pKeys =
        static_cast<KeyFrameDriver*>(s->SetDriver(s->_pDescriptor->FindAttrib("WaveCount"), NoneDriver::DRIVER_KEYFRAME));
    pKeys->AddKey(0.0f, 20.0f);
    pKeys->AddKey(20.0f, fLater);
    return s;
}

// A sea whose wave count swings between 10 and 30 waves, by a sine of default settings.
fxSea* NewSwingingSea()
{
    fxSea* s = New<fxSea>();
    NoneDriver* pSine = s->SetDriver(s->_pDescriptor->FindAttrib("WaveCount"), NoneDriver::DRIVER_SINUS);
    pSine->_fMin = 10.0f;
    pSine->_fMax = 30.0f;
    return s;
}

// An attractor whose speed is keyed from 60 at fKeysAt to 10 ten seconds later.
fxLorenz* NewAttractor(float fKeysAt)
{
    fxLorenz* l = New<fxLorenz>();
    l->_nSeed = 99;
    l->_nCountStart = 50;
    l->_nCountMax = 400;
    l->_nSpawnPerSec = 60;
    l->_fSpawnRange = 20.0f; // where the Euler steps of a speed of 60 stay finite
    KeyFrameDriver* pKeys = static_cast<KeyFrameDriver*>(
        l->SetDriver(l->_pDescriptor->FindAttrib("Lorentz/Speed"), NoneDriver::DRIVER_KEYFRAME));
    pKeys->AddKey(fKeysAt, 60.0f);
    pKeys->AddKey(fKeysAt + 10.0f, 10.0f);
    return l;
}

// The runner's four clips of 0.8 to 1.4 s (no model: the sequence of clips alone).
fxAnimation* NewRunner()
{
    fxAnimation* a = New<fxAnimation>();
    a->_Model._aAnimations.resize(4);
    for (size_t i = 0; i < 4; ++i)
    {
        a->_Model._aAnimations[i]._fEnd = 0.8f + 0.2f * float(i);
        std::snprintf(a->_Model._aAnimations[i]._szName, sizeof(a->_Model._aAnimations[i]._szName), "clip%d",
                      int(i));
    }
    return a;
}

// What a simulation ticked to, as numbers, whatever its class.
std::vector<float> StateOf(const fxBase& e)
{
    std::vector<float> v;
    if (const fxSwarm* s = dynamic_cast<const fxSwarm*>(&e))
        for (const fxSwarm::Boid& b : s->_aBoids)
            v.insert(v.end(), {b._vPos.x, b._vPos.y, b._vPos.z, b._vVelocity.x, float(b._aTrail.size())});
    if (const fxSea* s = dynamic_cast<const fxSea*>(&e))
    {
        v.push_back(float(s->_nRandomState));
        for (const fxSeaWave& w : s->_aWaves)
            v.insert(v.end(), {w.x, w.z, w.fAge, w.fLife});
    }
    if (const fxLorenz* l = dynamic_cast<const fxLorenz*>(&e))
        for (const fxLorenz::Dot& d : l->_aDots)
            v.insert(v.end(), {d._Point.x, d._Point.y, d._Point.z});
    if (const fxECG* h = dynamic_cast<const fxECG*>(&e))
    {
        v.push_back(h->_HeartBeat._fBeatTime);
        for (const fxECG::Sample& s : h->_HeartBeat._aSamples)
            v.insert(v.end(), {s._fX, s._fValue, s._vColor.x});
    }
    if (const fxAnimation* a = dynamic_cast<const fxAnimation*>(&e))
        v = {float(a->_nAnimation), float(a->_nRepeatCount), a->_fAnimTime, a->_Model._fBlend};
    return v;
}

// The values that are no attributes, carried from the edited item to the fresh one.
void CarryOwnValues(const fxBase& edited, fxBase& fresh)
{
    if (const fxLorenz* l = dynamic_cast<const fxLorenz*>(&edited)) static_cast<fxLorenz&>(fresh)._nSeed = l->_nSeed;
    if (const fxECG* h = dynamic_cast<const fxECG*>(&edited))
    {
        fxECG::HeartBeat& b = static_cast<fxECG&>(fresh)._HeartBeat;
        b._fPersistence = h->_HeartBeat._fPersistence;
        b._nOctaves = h->_HeartBeat._nOctaves;
        b._bShowAtriaDepolarization = h->_HeartBeat._bShowAtriaDepolarization;
        b._bShowVentricleDepolarization = h->_HeartBeat._bShowVentricleDepolarization;
        b._bShowRepolarization = h->_HeartBeat._bShowRepolarization;
        b._bSeparateColors = h->_HeartBeat._bSeparateColors;
        for (int i = 0; i < 3; ++i)
            b._afPartMax[i] = h->_HeartBeat._afPartMax[i];
    }
    if (const fxAnimation* a = dynamic_cast<const fxAnimation*>(&edited))
    {
        fxAnimation& f = static_cast<fxAnimation&>(fresh);
        f._Model._aAnimations = a->_Model._aAnimations;
        f._fBlendDuration = a->_fBlendDuration;
        f._bLOOP = a->_bLOOP;
        f._bAutoBlending = a->_bAutoBlending;
        // The clip the edited one stood at was saved with it; a start plays from the first.
        f._nAnimation = 0;
    }
}

// A fresh timeline of the edited one's items as they are now (their saved values, those that are
// no attributes carried), in their order.
void FreshFromSaved(const Timeline& edited, Timeline& fresh)
{
    for (fxBase* fx : edited.seq._apEffects)
    {
        Json::Value json;
        ASSERT_TRUE(Factory::EffectToJson(fx, json));
        fxBase* f = Factory::EffectFromJson(json);
        ASSERT_NE(f, nullptr);
        CarryOwnValues(*fx, *f);
        fresh.Add(f);
        if (fx == edited.pWatched) fresh.pWatched = f;
    }
}

// Two nested timelines of a sea each, in an outer one: the sea of the first is watched.
fxSea* AddNestedSea(Timeline& t, const char* pszNest)
{
    fxSequence* pNest = New<fxSequence>();
    pNest->_sName = pszNest;
    pNest->_Sequence._pParentEffect = pNest;
    t.Add(pNest);
    fxSea* s = NewSea(4.0f);
    pNest->_Sequence.AddEffect(s);
    return s;
}

class SimulationEditTest : public rvTest::CollectingDisplayTest
{
protected:
    void SetUp() override
    {
        CollectingDisplayTest::SetUp();
        rvSequence::_bLocalKeys = true;
    }
    void TearDown() override
    {
        rvSequence::_bLocalKeys = true;
        CollectingDisplayTest::TearDown();
    }

public:
    // A frame at local time t: the heart trace and the runner's clips are brought there on their
    // clocks (their drawing needs a buffer and a model), the others through a whole frame.
    void To(fxBase& e, float t)
    {
        if (fxECG* h = dynamic_cast<fxECG*>(&e))
        {
            h->_fTime = t;
            h->Trace();
        }
        else if (fxAnimation* a = dynamic_cast<fxAnimation*>(&e))
        {
            a->_fTime = t;
            a->PlayClips();
        }
        else
            FramesAt(e, {t});
    }
    // Frames of a sixtieth from fFrom to fTo.
    void Play(fxBase& e, float fFrom, float fTo)
    {
        for (int f = int(fFrom * 60.0f) + 1; f <= int(fTo * 60.0f); ++f)
            To(e, float(f) / 60.0f);
    }
    // The centre of the widget labelled szLabel in the window szWindow, found by hovering down the
    // window's first column; (-1, -1) when none is found.
    ImVec2 Find(const char* szWindow, const char* szLabel, const std::function<void()>& body)
    {
        ImGuiIO& io = ImGui::GetIO();
        for (int i = 0; i < 3; ++i) // a new window takes the size of what it holds
            ui.Frame(body);
        ImGuiWindow* w = ImGui::FindWindowByName(szWindow);
        if (!w) return ImVec2(-1, -1);
        const ImGuiID id = w->GetID(szLabel);
        const ImVec2 pos = w->Pos, size = w->Size;
        for (float y = pos.y; y < pos.y + size.y; y += 3.0f)
        {
            io.MousePos = ImVec2(w->DC.CursorStartPos.x + 6.0f, y);
            ui.Frame(body);
            if (ImGui::GetCurrentContext()->HoveredId == id) return io.MousePos;
        }
        return ImVec2(-1, -1);
    }
    // The mouse pressed at a point, moved by dx while held, and released.
    void Drag(ImVec2 pos, float dx, const std::function<void()>& body)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pos;
        io.MouseDown[0] = true;
        ui.Frame(body);
        io.MousePos = ImVec2(pos.x + dx, pos.y);
        ui.Frame(body);
        ui.Frame(body);
        io.MouseDown[0] = false;
        ui.Frame(body);
    }
    // Item k of the open popup: "Open window", a separator, then the driver types.
    static ImVec2 PopupItem(int k)
    {
        const float lh = ImGui::GetTextLineHeight(), sp = ImGui::GetStyle().ItemSpacing.y;
        ImGuiWindow* w = ImGui::GetCurrentContext()->OpenPopupStack.back().Window;
        const float y = w->DC.CursorStartPos.y + k * (lh + sp) + (k >= 1 ? sp : 0.0f) + lh * 0.5f;
        return ImVec2(w->DC.CursorStartPos.x + 10.0f, y);
    }
    // The driver menu of an attribute's row, item k chosen.
    void ChooseInDriverMenu(fxBase& e, const char* pszAttrib, int k)
    {
        AttribDesc* pAttrib = e._pDescriptor->FindAttrib(pszAttrib);
        ASSERT_NE(pAttrib, nullptr);
        ImVec2 start;
        const auto row = [&]
        {
            ImGui::Columns(2);
            start = ImGui::GetCursorScreenPos();
            pAttrib->DrawUI(&e);
            ImGui::Columns(1);
        };
        ui.Frame(row);
        ui.Click(ImVec2(start.x + 4.0f, start.y + 4.0f), row); // the driver button
        ui.Frame(row);                                         // the menu laid out
        ui.Click(PopupItem(k), row);
    }
    // The same along the line at height y.
    ImVec2 FindAlong(const char* szWindow, const char* szLabel, float y, const std::function<void()>& body)
    {
        ImGuiIO& io = ImGui::GetIO();
        ImGuiWindow* w = ImGui::FindWindowByName(szWindow);
        if (!w) return ImVec2(-1, -1);
        const ImGuiID id = w->GetID(szLabel);
        for (float x = w->Pos.x; x < w->Pos.x + w->Size.x; x += 6.0f)
        {
            io.MousePos = ImVec2(x, y);
            ui.Frame(body);
            if (ImGui::GetCurrentContext()->HoveredId == id) return io.MousePos;
        }
        return ImVec2(-1, -1);
    }
    // A click on the widget labelled szLabel of an effect's window, drawn by body.
    void ClickInWindow(const char* szWindow, const char* szLabel, const std::function<void()>& body)
    {
        const ImVec2 at = Find(szWindow, szLabel, body);
        ASSERT_GE(at.x, 0.0f) << szLabel;
        ui.Click(at, body);
    }

    rvTest::EditorUI ui;
};

struct Row
{
    const char* pszPath;
    // Fills the timeline and names the watched item.
    std::function<void(Timeline&)> make;
    std::function<void(SimulationEditTest&, Timeline&)> edit;
    // False for a path that changes nothing the simulation ticks on: its snapshots are kept.
    bool bForgets = true;
    // A fresh timeline with the new values (by default the edited items saved and made again).
    std::function<void(const Timeline& edited, Timeline& fresh)> fresh = FreshFromSaved;
};

const std::vector<Row>& Rows()
{
    static const std::vector<Row> kRows = {
        // The flock's seed typed up by one through its row ("+" of the integer field): its
        // pre-rolled start is made again.
        {"an attribute's row", [](Timeline& t) { t.pWatched = t.Add(NewFlock(5)); },
         [](SimulationEditTest& test, Timeline& t)
         {
             AttribDesc* pSeed = t.pWatched->_pDescriptor->FindAttrib("RandomSeed");
             ImVec2 field, max;
             const auto row = [&]
             {
                 ImGui::Columns(2);
                 pSeed->DrawUI(t.pWatched);
                 field = rvTest::EditorUI::LastItemCentre();
                 max = ImGui::GetItemRectMax();
                 ImGui::Columns(1);
             };
             test.ui.Frame(row);
             test.ui.Click(ImVec2(max.x - ImGui::GetFrameHeight() * 0.5f, field.y), row);
             EXPECT_EQ(static_cast<fxSwarm*>(t.pWatched)->_nRandomSeed, 6);
         }},
        // The unnamed first of two seas named "x" through its row: the second, the first of its name
        // until then, draws the numbers of its place.
        {"an item before it given its name",
         [](Timeline& t)
         {
             t.Add(NewSea(4.0f))->_sName = "";
             t.pWatched = t.Add(NewSea(4.0f));
             t.pWatched->_sName = "x";
         },
         [](SimulationEditTest& test, Timeline& t)
         {
             fxBase* pFirst = t.seq._apEffects[0];
             AttribDesc* pName = pFirst->_pDescriptor->FindAttrib("Name");
             ImVec2 field;
             const auto row = [&]
             {
                 ImGui::Columns(2);
                 pName->DrawUI(pFirst);
                 field = rvTest::EditorUI::LastItemCentre();
                 ImGui::Columns(1);
             };
             test.ui.Frame(row);
             test.ui.Click(field, row);
             rvTest::EditorUI::Type("x");
             test.ui.Frame(row);
             test.ui.Press(257, row); // Enter
             EXPECT_EQ(pFirst->_sName, "x");
         }},
        // The aquarium's height set by a click on its slider in the grouped row.
        {"a grouped row", [](Timeline& t) { t.pWatched = t.Add(NewFlock(5)); },
         [](SimulationEditTest& test, Timeline& t)
         {
             AttribDesc* pSize = t.pWatched->_pDescriptor->FindAttrib("AquariumSize");
             ImVec2 last;
             const auto row = [&]
             {
                 ImGui::Columns(2);
                 pSize->DrawUI(t.pWatched);
                 last = rvTest::EditorUI::LastItemCentre();
                 ImGui::Columns(1);
             };
             test.ui.Frame(row);
             test.ui.Click(last, row);
             EXPECT_NE(static_cast<fxSwarm*>(t.pWatched)->_vAquariumSize, glm::vec3(20.0f));
         }},
        // The keyed wave count made a sine in the driver menu of its row.
        {"the driver menu's type", [](Timeline& t) { t.pWatched = t.Add(NewSea(4.0f)); },
         [](SimulationEditTest& test, Timeline& t)
         {
             test.ChooseInDriverMenu(*t.pWatched, "WaveCount", 1 + NoneDriver::DRIVER_SINUS);
             ASSERT_EQ(t.pWatched->_apAttribDrivers.size(), 1u);
             EXPECT_EQ(t.pWatched->_apAttribDrivers[0]->_eType, NoneDriver::DRIVER_SINUS);
         }},
        // "Open window" of a row without a driver: a key-frame driver without keys, which writes
        // nothing. No edit.
        {"the driver menu's \"Open window\"", [](Timeline& t) { t.pWatched = t.Add(NewFlock(5)); },
         [](SimulationEditTest& test, Timeline& t)
         {
             test.ChooseInDriverMenu(*t.pWatched, "SeparationWeight", 0);
             ASSERT_EQ(t.pWatched->_apAttribDrivers.size(), 1u);
             EXPECT_TRUE(t.pWatched->_apAttribDrivers[0]->_bWindowOpen);
             t.pWatched->_apAttribDrivers[0]->_bWindowOpen = false;
         },
         false},
        // The key at 20 s moved from 4 to 12 waves in the curve editor.
        {"a key moved in the curve editor", [](Timeline& t) { t.pWatched = t.Add(NewSea(4.0f)); },
         [](SimulationEditTest&, Timeline& t)
         {
             rvCurveEdit curves;
             curves._pEffect = t.pWatched;
             curves.MovePoint(0, 1, ImVec2(20.0f * 60.0f, 12.0f));
         }},
        // A key of 5 waves inserted at 3 s in the curve editor.
        {"a key inserted in the curve editor", [](Timeline& t) { t.pWatched = t.Add(NewSea(4.0f)); },
         [](SimulationEditTest&, Timeline& t)
         {
             rvCurveEdit curves;
             curves._pEffect = t.pWatched;
             curves.InsertPoint(0, ImVec2(3.0f * 60.0f, 5.0f));
             EXPECT_EQ(static_cast<KeyFrameDriver*>(t.pWatched->_apAttribDrivers[0])->_aKeys.size(), 3u);
         }},
        // The keyed count's driver made "None" in its window (the count stays where the keys
        // last put it).
        {"the driver's type changed in its window", [](Timeline& t) { t.pWatched = t.Add(NewSea(4.0f)); },
         [](SimulationEditTest&, Timeline& t)
         {
             t.pWatched->_apAttribDrivers[0]->_eRequestedType = NoneDriver::DRIVER_NONE;
             t.pWatched->ApplyDriverTypeChanges();
         }},
        // A sine's settings drawn anew by its window's "Random Values".
        {"a setting changed in the driver's window", [](Timeline& t) { t.pWatched = t.Add(NewSwingingSea()); },
         [](SimulationEditTest& test, Timeline& t)
         {
             NoneDriver* pSine = t.pWatched->_apAttribDrivers[0];
             pSine->_bWindowOpen = true;
             const auto windows = [&t] { t.pWatched->ApplyDriverTypeChanges(); };
             test.ui.Frame(windows);
             const std::string sTitle = pSine->WindowTitle();
             const float fPeriod = static_cast<SinusDriver*>(pSine)->_Period[0];
             test.ui.Click(rvTest::EditorUI::LastButtonOf(sTitle.c_str()), windows); // "Random Values"
             EXPECT_NE(static_cast<SinusDriver*>(pSine)->_Period[0], fPeriod);
             pSine->_bWindowOpen = false;
         }},
        // "AddKeys" (K) with the sea selected: a key of the count as it stands at 9 s (13 waves,
        // where the line between the keys passes 12.8).
        {"\"AddKeys\"", [](Timeline& t) { t.pWatched = t.Add(NewSea(4.0f)); },
         [](SimulationEditTest&, Timeline& t)
         {
             t.seq._anSelected = {0};
             t.seq.AddKeysToSelection();
             EXPECT_EQ(static_cast<KeyFrameDriver*>(t.pWatched->_apAttribDrivers[0])->_aKeys.size(), 3u);
         }},
        // "ClearDrivers" in the row of buttons: the count stays where the sine last put it.
        {"a button of its row", [](Timeline& t) { t.pWatched = t.Add(NewSwingingSea()); },
         [](SimulationEditTest& test, Timeline& t)
         {
             ImVec2 last;
             const auto buttons = [&]
             {
                 fxBase::DrawButtons(t.pWatched, t.pWatched->_pDescriptor);
                 last = rvTest::EditorUI::LastItemCentre(); // "ClearDrivers", the sea has none of its own
             };
             test.ui.Frame(buttons);
             test.ui.Click(last, buttons);
             EXPECT_TRUE(t.pWatched->_apAttribDrivers.empty());
         }},
        // The attractor's Start moved 3 s later with its keys kept at their timeline times
        // (global keys): its speed's keys come earlier in its local time.
        {"its Start moved in the timeline", [](Timeline& t) { t.pWatched = t.Add(NewAttractor(0.0f)); },
         [](SimulationEditTest&, Timeline& t)
         {
             rvSequence::_bLocalKeys = false;
             EXPECT_EQ(t.seq.MoveItemStart(0, 180), 180);
             rvSequence::_bLocalKeys = true;
         }},
        // The attractor's End, 10 s with a fade-out of 5 s that spreads its dots from 5 s on,
        // moved to a minute: it spreads them no more.
        {"its End moved in the timeline",
         [](Timeline& t)
         {
             fxLorenz* l = NewAttractor(0.0f);
             l->_nEnd = 10 * 60;
             l->_fFadeOut = 5.0f;
             t.pWatched = t.Add(l);
             t.Add(New<fxSea>()); // the timeline a minute long
         },
         [](SimulationEditTest&, Timeline& t) { EXPECT_EQ(t.seq.MoveItemEnd(0, 50 * 60), 50 * 60); }},
        // An item moved to the play head keeps its window's length and its keys: no edit.
        {"moved to the play head", [](Timeline& t) { t.pWatched = t.Add(NewSea(4.0f)); },
         [](SimulationEditTest&, Timeline& t)
         {
             t.seq._fTime = 30.0f;
             EXPECT_EQ(t.seq.MoveItemToTime(0), 30 * 60);
         },
         false},
        // Two unnamed seas: the first moved down (Ctrl+Down) draws the numbers of the second place.
        {"moved down in the list",
         [](Timeline& t)
         {
             t.pWatched = t.Add(NewSea(4.0f));
             t.Add(NewSea(4.0f));
         },
         [](SimulationEditTest&, Timeline& t)
         {
             t.seq._anSelected = {0};
             t.seq.MoveSelection(1, true);
             EXPECT_EQ(t.IndexOf(t.pWatched), 1);
         }},
        // The first of two unnamed seas cloned: its clone comes before the second, whose place moves.
        {"a clone put before it",
         [](Timeline& t)
         {
             t.Add(NewSea(4.0f));
             t.pWatched = t.Add(NewSea(4.0f));
         },
         [](SimulationEditTest&, Timeline& t)
         {
             rvTest::TempWorkDir dir;
             dir.WriteFile("Data/fx/keep.txt", "");
             t.seq._anSelected = {0};
             t.seq.CloneSelection();
             EXPECT_EQ(t.IndexOf(t.pWatched), 2);
         }},
        // The first of three unnamed seas deleted: the second becomes the first of its name.
        {"an item before it deleted",
         [](Timeline& t)
         {
             t.Add(NewSea(4.0f));
             t.pWatched = t.Add(NewSea(4.0f));
             t.Add(NewSea(4.0f));
         },
         [](SimulationEditTest&, Timeline& t)
         {
             t.seq._anSelected = {0};
             t.seq.DeleteSelection();
             EXPECT_EQ(t.IndexOf(t.pWatched), 0);
         }},
        // Two nested timelines of a sea each: the first moved down, its sea's seed follows.
        {"the nested timeline that holds it moved in the list",
         [](Timeline& t)
         {
             t.pWatched = AddNestedSea(t, "A");
             AddNestedSea(t, "B");
         },
         [](SimulationEditTest&, Timeline& t)
         {
             t.seq._anSelected = {0};
             t.seq.MoveSelection(1, true);
             EXPECT_EQ(t.seq._apEffects[1]->_sName, "A");
         },
         true,
         [](const Timeline&, Timeline& fresh)
         {
             AddNestedSea(fresh, "B");
             fresh.pWatched = AddNestedSea(fresh, "A");
         }},
        // The heart trace's window: its first part's peak set by a click on its slider.
        {"the heart trace's window",
         [](Timeline& t)
         {
             fxECG* h = New<fxECG>();
             // The noise's values as the window's first frame gives them to the generator.
             h->_HeartBeat._fPersistence = h->_fPersistence;
             h->_HeartBeat._nOctaves = h->_nOctaves;
             t.pWatched = t.Add(h);
         },
         [](SimulationEditTest& test, Timeline& t)
         {
             fxECG& h = static_cast<fxECG&>(*t.pWatched);
             const auto window = [&h] { rvEditorHook<&fxECG::Render>::Call(h); };
             test.ClickInWindow("ECG", "FirstPartMax", window);
             EXPECT_NE(h._HeartBeat._afPartMax[0], 8.0f);
         }},
        // The runner's window: the loop switched on.
        {"the runner's window: the loop", [](Timeline& t) { t.pWatched = t.Add(NewRunner()); },
         [](SimulationEditTest& test, Timeline& t)
         {
             fxAnimation& a = static_cast<fxAnimation&>(*t.pWatched);
             test.ClickInWindow("Animation Settings", "_bLOOP", [&a] { a.DrawSettings(640.0f, 360.0f); });
             EXPECT_TRUE(a._bLOOP);
         }},
        // The runner's window: the blend's duration set by a click on its slider.
        {"the runner's window: the blend", [](Timeline& t) { t.pWatched = t.Add(NewRunner()); },
         [](SimulationEditTest& test, Timeline& t)
         {
             fxAnimation& a = static_cast<fxAnimation&>(*t.pWatched);
             test.ClickInWindow("Animation Settings", "Blend Duration", [&a] { a.DrawSettings(640.0f, 360.0f); });
             EXPECT_NE(a._fBlendDuration, 0.15f);
         }},
        // The runner's window: the clip dragged on (its time back to 0).
        {"the runner's window: the clip", [](Timeline& t) { t.pWatched = t.Add(NewRunner()); },
         [](SimulationEditTest& test, Timeline& t)
         {
             fxAnimation& a = static_cast<fxAnimation&>(*t.pWatched);
             const auto window = [&a] { a.DrawSettings(640.0f, 360.0f); };
             const int nBefore = a._nAnimation;
             const ImVec2 at = test.Find("Animation Settings", "Animation N\xC2\xB0", window);
             ASSERT_GE(at.x, 0.0f);
             test.Drag(at, nBefore == 3 ? -12.0f : 12.0f, window);
             EXPECT_NE(a._nAnimation, nBefore);
         }},
        // The runner's window: the playing clip's end dragged later.
        {"the runner's window: a clip's end", [](Timeline& t) { t.pWatched = t.Add(NewRunner()); },
         [](SimulationEditTest& test, Timeline& t)
         {
             fxAnimation& a = static_cast<fxAnimation&>(*t.pWatched);
             const auto window = [&a] { a.DrawSettings(640.0f, 360.0f); };
             const int nClip = a._nAnimation;
             const float fEnd = a._Model._aAnimations[size_t(nClip)]._fEnd;
             const ImVec2 at = test.Find("Animation Settings", "end time", window);
             ASSERT_GE(at.x, 0.0f);
             test.Drag(at, 30.0f, window);
             EXPECT_GT(a._Model._aAnimations[size_t(nClip)]._fEnd, fEnd);
         }},
        // The runner's window: "Add clip2 to Sequencer", a key of the driven clip at the time, the
        // keys made steps (they were a line).
        {"the runner's window: a clip added to the keys",
         [](Timeline& t)
         {
             fxAnimation* a = NewRunner();
             KeyFrameDriver* pKeys = static_cast<KeyFrameDriver*>(
                 a->SetDriver(a->_pDescriptor->FindAttrib("Animation"), NoneDriver::DRIVER_KEYFRAME));
             pKeys->_eInterpolation = KeyFrameDriver::INTERPOLATION_LINEAR;
             pKeys->AddKey(0.0f, 0.0f);
             pKeys->AddKey(20.0f, 3.0f);
             t.pWatched = t.Add(a);
         },
         [](SimulationEditTest& test, Timeline& t)
         {
             fxAnimation& a = static_cast<fxAnimation&>(*t.pWatched);
             const auto window = [&a] { a.DrawSettings(640.0f, 360.0f); };
             // Its line is the third under the clip's field, its button after the clip's times.
             const ImVec2 clip = test.Find("Animation Settings", "Animation N\xC2\xB0", window);
             ASSERT_GE(clip.x, 0.0f);
             const ImVec2 at = test.FindAlong("Animation Settings", "Add clip2 to Sequencer",
                                              clip.y + 3.0f * ImGui::GetFrameHeightWithSpacing(), window);
             ASSERT_GE(at.x, 0.0f);
             test.ui.Click(at, window);
             EXPECT_EQ(static_cast<KeyFrameDriver*>(a._apAttribDrivers[0])->_aKeys.size(), 3u);
         }},
    };
    return kRows;
}
} // namespace

TEST_F(SimulationEditTest, EveryEditThenAMoveBackShowsAFreshItemWithTheNewValues)
{
    for (const Row& row : Rows())
    {
        SCOPED_TRACE(row.pszPath);
        Timeline edited;
        row.make(edited);
        ASSERT_NE(edited.pWatched, nullptr);
        fxBase& e = *edited.pWatched;
        Play(e, 0.0f, 9.0f);
        const size_t nSnapshots = ClockOf(e).Snapshots();
        ASSERT_GT(nSnapshots, 0u);
        row.edit(*this, edited);
        if (HasFatalFailure()) return;
        if (!row.bForgets) {
            EXPECT_EQ(ClockOf(e).Snapshots(), nSnapshots);
        }
        Play(e, 9.0f, 11.0f);
        To(e, 10.5f);

        Timeline fresh;
        row.fresh(edited, fresh);
        ASSERT_NE(fresh.pWatched, nullptr);
        To(*fresh.pWatched, 10.5f);
        const std::vector<float> freshState = StateOf(*fresh.pWatched);
        ASSERT_FALSE(freshState.empty());
        EXPECT_EQ(StateOf(e), freshState);
    }
}
