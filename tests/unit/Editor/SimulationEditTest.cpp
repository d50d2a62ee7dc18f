// An edit in the editor makes a simulation forget what it made with the old values: after an
// attribute's row, a key moved in the curve editor, a driver's type changed, or a window's Start
// moved in the timeline, a move back shows what a fresh item with the new values shows at that
// time, never a snapshot of the old values played on with the new ones.
#include "../effects/CollectingDisplayTest.h"
#include "EditorUI.h"

#include "Factory/AttribDesc.h"
#include "Factory/Drivers/KeyFrameDriver.h"
#include "Factory/Drivers/SinusDriver.h"
#include "Factory/fxDescriptor.h"
#include "Sequencer/rvCurveEdit.h"
#include "Sequencer/rvSequence.h"
#include "effects/fxLorenz/fxLorenz.h"
#include "effects/fxSea/fxSea.h"
#include "effects/fxSwarm/fxSwarm.h"

#include <functional>
#include <vector>

namespace
{
class SimulationEditTest : public rvTest::CollectingDisplayTest
{
protected:
    // Played from its start to fTo in frames of a sixtieth: snapshots are taken on the way.
    void PlayTo(fxBase& e, float fTo)
    {
        for (int f = 1; f <= int(fTo * 60.0f); ++f)
            Frame(e, 1.0f / 60.0f);
    }
public:
    rvTest::EditorUI ui;
};

fxSwarm* NewFlock(int nSeed)
{
    fxSwarm* s = static_cast<fxSwarm*>(fxSwarm::Create(fxSwarm::RegisterAttributes()));
    s->_nRandomSeed = nSeed;
    s->_nBoidCount = 30;
    s->_nSpawnCount = 3;
    s->_nDrawLength = 4;
    s->_vAquariumSize = glm::vec3(20.0f);
    s->_nEnd = 60 * 60;
    s->_fFadeIn = s->_fFadeOut = 0.0f;
    return s;
}

std::vector<float> FlockState(const fxSwarm& s)
{
    std::vector<float> v;
    for (const fxSwarm::Boid& b : s._aBoids)
        v.insert(v.end(), {b._vPos.x, b._vPos.y, b._vPos.z, b._vVelocity.x, float(b._aTrail.size())});
    return v;
}

// A sea whose wave count is keyed: 20 waves at 0 s, nLater at 20 s.
fxSea* NewSea(float fLater)
{
    fxSea* s = static_cast<fxSea*>(fxSea::Create(fxSea::RegisterAttributes()));
    s->_nEnd = 60 * 60;
    s->_fFadeIn = s->_fFadeOut = 0.0f;
    KeyFrameDriver* pKeys =
        static_cast<KeyFrameDriver*>(s->SetDriver(s->_pDescriptor->FindAttrib("WaveCount"), NoneDriver::DRIVER_KEYFRAME));
    pKeys->AddKey(0.0f, 20.0f);
    pKeys->AddKey(20.0f, fLater);
    return s;
}

std::vector<float> SeaState(const fxSea& s)
{
    std::vector<float> v{float(s._nRandomState)};
    for (const fxSeaWave& w : s._aWaves)
        v.insert(v.end(), {w.x, w.z, w.fAge, w.fLife});
    return v;
}
} // namespace

// The flock's seed typed up by one through its row ("+" of the integer field): its pre-rolled start
// is made again, and a move back shows the flock a fresh item of that seed shows.
TEST_F(SimulationEditTest, AnAttributesRowThenAMoveBackShowsAFreshItemWithTheNewValue)
{
    rvTest::EffectPtr<fxSwarm> s(NewFlock(5));
    PlayTo(*s, 12.0f);
    ASSERT_GT(s->_Ticks.Snapshots(), 0u);
    AttribDesc* pSeed = s->_pDescriptor->FindAttrib("RandomSeed");
    ASSERT_NE(pSeed, nullptr);
    ImVec2 field, max;
    const auto row = [&]
    {
        ImGui::Columns(2);
        pSeed->DrawUI(s.get());
        field = rvTest::EditorUI::LastItemCentre();
        max = ImGui::GetItemRectMax();
        ImGui::Columns(1);
    };
    ui.Frame(row);
    ui.Click(ImVec2(max.x - ImGui::GetFrameHeight() * 0.5f, field.y), row);
    ASSERT_EQ(s->_nRandomSeed, 6);

    FramesAt(*s, {7.0f});
    rvTest::EffectPtr<fxSwarm> fresh(NewFlock(6));
    FramesAt(*fresh, {7.0f});
    ASSERT_FALSE(FlockState(*fresh).empty());
    EXPECT_EQ(FlockState(*s), FlockState(*fresh));
}

// A sea whose wave count swings between 10 and 30 waves, by a sine of default settings.
fxSea* NewSwingingSea()
{
    fxSea* s = static_cast<fxSea*>(fxSea::Create(fxSea::RegisterAttributes()));
    s->_nEnd = 60 * 60;
    s->_fFadeIn = s->_fFadeOut = 0.0f;
    NoneDriver* pSine = s->SetDriver(s->_pDescriptor->FindAttrib("WaveCount"), NoneDriver::DRIVER_SINUS);
    pSine->_fMin = 10.0f;
    pSine->_fMax = 30.0f;
    return s;
}

// The wave count's driving edited: the key at 20 s moved from 20 to 5 waves in the curve editor,
// the driver of a count keyed from 20 to 5 made "None" in its window (the count then stays where the
// keys last put it), or a sine's settings drawn anew by its window's "Random Values": a move back
// shows the sea a fresh item with those values shows.
TEST_F(SimulationEditTest, AKeyOrADriverChangedThenAMoveBackShowsAFreshItem)
{
    struct Case
    {
        const char* pszName;
        std::function<fxSea*()> make;
        std::function<void(SimulationEditTest&, fxSea&)> edit;
        // A fresh item with the values the edit left in the edited one.
        std::function<fxSea*(const fxSea& edited)> fresh;
    } const kCases[] = {
        {"a key moved in the curve editor", [] { return NewSea(20.0f); },
         [](SimulationEditTest&, fxSea& s)
         {
             rvCurveEdit curves;
             curves._pEffect = &s;
             curves.MovePoint(0, 1, ImVec2(20.0f * 60.0f, 5.0f));
         },
         [](const fxSea&) { return NewSea(5.0f); }},
        {"the driver's type changed in its window", [] { return NewSea(5.0f); },
         [](SimulationEditTest&, fxSea& s)
         {
             s._apAttribDrivers[0]->_eRequestedType = NoneDriver::DRIVER_NONE;
             s.ApplyDriverTypeChanges();
         },
         [](const fxSea& edited)
         {
             fxSea* s = NewSea(5.0f);
             s->ClearDrivers();
             s->_nWaveCount = edited._nWaveCount;
             return s;
         }},
        {"a setting changed in the driver's window", [] { return NewSwingingSea(); },
         [](SimulationEditTest& t, fxSea& s)
         {
             NoneDriver* pSine = s._apAttribDrivers[0];
             pSine->_bWindowOpen = true;
             const auto windows = [&s] { s.ApplyDriverTypeChanges(); };
             t.ui.Frame(windows);
             const std::string sTitle = pSine->WindowTitle();
             const float fPeriod = static_cast<SinusDriver*>(pSine)->_Period[0];
             t.ui.Click(rvTest::EditorUI::LastButtonOf(sTitle.c_str()), windows); // "Random Values"
             EXPECT_NE(static_cast<SinusDriver*>(pSine)->_Period[0], fPeriod);
             pSine->_bWindowOpen = false;
         },
         [](const fxSea& edited)
         {
             fxSea* s = NewSwingingSea();
             Json::Value settings;
             edited._apAttribDrivers[0]->Save(settings);
             s->_apAttribDrivers[0]->Load(settings);
             return s;
         }},
    };
    for (const Case& c : kCases)
    {
        rvTest::EffectPtr<fxSea> s(c.make());
        PlayTo(*s, 12.0f);
        ASSERT_GT(s->_Ticks.Snapshots(), 0u) << c.pszName;
        c.edit(*this, *s);
        FramesAt(*s, {7.0f});
        rvTest::EffectPtr<fxSea> fresh(c.fresh(*s));
        FramesAt(*fresh, {7.0f});
        EXPECT_EQ(SeaState(*s), SeaState(*fresh)) << c.pszName;
    }
}

// The attractor's Start moved later in the timeline with its keys kept at their timeline times
// (global keys: its speed's keys come earlier in its local time): a move back shows a fresh item of
// that window and those keys, not a snapshot made with the old ones played on.
TEST_F(SimulationEditTest, AStartMovedInTheTimelineThenAMoveBackShowsAFreshItem)
{
    const auto newAttractor = [](int nStart, float fKeysAt)
    {
        fxLorenz* l = static_cast<fxLorenz*>(fxLorenz::Create(fxLorenz::RegisterAttributes()));
        l->_nSeed = 99;
        l->_nCountStart = 50;
        l->_nCountMax = 400;
        l->_nSpawnPerSec = 60;
        l->_fSpawnRange = 20.0f; // where the Euler steps of a speed of 60 stay finite
        l->_nStart = nStart;
        l->_nEnd = 60 * 60;
        l->_fFadeIn = l->_fFadeOut = 0.0f;
        KeyFrameDriver* pKeys = static_cast<KeyFrameDriver*>(
            l->SetDriver(l->_pDescriptor->FindAttrib("Lorentz/Speed"), NoneDriver::DRIVER_KEYFRAME));
        pKeys->AddKey(fKeysAt, 60.0f);
        pKeys->AddKey(fKeysAt + 10.0f, 10.0f);
        return l;
    };
    struct LocalKeys
    {
        LocalKeys() { rvSequence::_bLocalKeys = false; }
        ~LocalKeys() { rvSequence::_bLocalKeys = true; }
    } const globalKeys;
    rvSequence seq(false);
    fxLorenz* l = newAttractor(0, 0.0f);
    const int index = seq.AddEffect(l);
    l->_pSequence = &seq;
    PlayTo(*l, 12.0f);
    ASSERT_GT(l->_Ticks.Snapshots(), 0u);
    ASSERT_EQ(seq.MoveItemStart(index, 180), 180);
    FramesAt(*l, {6.0f});

    rvTest::EffectPtr<fxLorenz> fresh(newAttractor(180, -3.0f));
    FramesAt(*fresh, {6.0f});
    const auto dots = [](const fxLorenz& a)
    {
        std::vector<float> v;
        for (const fxLorenz::Dot& d : a._aDots)
            v.insert(v.end(), {d._Point.x, d._Point.y, d._Point.z});
        return v;
    };
    ASSERT_FALSE(dots(*fresh).empty());
    EXPECT_EQ(dots(*l), dots(*fresh));
    seq.Clear();
}
