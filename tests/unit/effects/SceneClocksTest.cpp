// The scene effects whose state carries from frame to frame, on their clock (rvSimulationTicks):
// the heart trace, the eye layers' travel, the SVG machine's gears, the logo's rays and the
// runner's sequence of clips. For each: a first move far past the start does a frame's budget of
// ticks at most; a long item keeps moving; a stop asked mid-move ends it; a move back finds the
// state a run from the start finds (from the start, or a snapshot). And what each does of its
// own: driven values read at each tick's time, the heart trace carried (not made again) from frame
// to frame, its drawing bending a copy of the samples.
#include "LineArt/LineArtFixture.h"
#include "StopGuard.h"

#include "Factory/Drivers/KeyFrameDriver.h"
#include "Factory/fxDescriptor.h"
#include "Sequencer/rvSimulationTicks.h"
#include "effects/fxAnimation/fxAnimation.h"
#include "effects/fxBBC/fxBBC.h"
#include "effects/fxECG/fxECG.h"
#include "effects/nanoSVGScene/nanoSVGScene.h"
#include "effects/rvEyesUniverse/rvEyesUniverse.h"
#include "rvRandom.h"
#include "rvStop.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using rvTest::EffectPtr;
using Plan = rvSimulationTicks::Plan;

namespace
{
// A 100 x 100 logo for the rays' morph: a zigzag of 100 segments in one quarter, room for every
// ray there (no row is drawn at random: a morph built twice is the same).
std::string Logo()
{
    std::string d = "M55 55";
    for (int i = 1; i <= 100; ++i)
        d += (i % 2 ? " L95 " : " L55 ") + std::to_string(55.0 + 0.4 * i);
    return "<svg width=\"100\" height=\"100\"><path d=\"" + d + "\"/></svg>";
}
// A machine of two gears.
const char* const kMachine = R"(<svg width="100" height="100">
    <rect id="ENG1.1" x="10" y="10" width="20" height="20"/>
    <rect id="ENG2.1" x="70" y="10" width="20" height="20"/>
    <path id="PIVOT" d="M50 50 L51 50"/></svg>)";

// One of the effects, seen through its clock: brought to a local time, what its last run did, and
// its state as numbers.
struct Sim
{
    virtual ~Sim() = default;
    virtual void At(float t) = 0;
    virtual const rvSimulationTicks& Ticks() const = 0;
    virtual Plan Run() const = 0;
    virtual std::vector<float> State() const = 0;
};

template <class T> struct SimOf : Sim
{
    EffectPtr<T> e;
    std::function<void(T&)> advance;
    std::function<std::vector<float>(const T&)> state;
    void At(float t) override
    {
        e->_fTime = t;
        advance(*e);
    }
    const rvSimulationTicks& Ticks() const override { return e->_Ticks; }
    Plan Run() const override { return e->_Run; }
    std::vector<float> State() const override { return state(*e); }
};

class SceneClocksTest : public rvTest::LineArtTest
{
protected:
    void SetUp() override
    {
        LineArtTest::SetUp();
        rvClockSeedFixed() = 4242u; // the rays' items take their heights from it
        ASSERT_TRUE(Archive({{"Data/svg/ZQ4_logo_v1_low.svg", Logo()}, {"Data/svg/machine.svg", kMachine}}));
    }
    void TearDown() override
    {
        rvClockSeedFixed() = 0;
        LineArtTest::TearDown();
    }

    template <class T>
    std::unique_ptr<Sim> Make(const std::function<void(T&)>& setUp, const std::function<void(T&)>& advance,
                              const std::function<std::vector<float>(const T&)>& state)
    {
        auto p = std::make_unique<SimOf<T>>();
        p->e = New<T>();
        p->e->_nEnd = 60 * 60 * 60 * 24 * 365; // a year
        setUp(*p->e);
        p->advance = advance;
        p->state = state;
        return p;
    }

    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<Sim>()> make;
    };
    std::vector<Case> Cases()
    {
        return {
            {"heart trace",
             [this]
             {
                 return Make<fxECG>([](fxECG& e) { e._fInterBeat = 0.44f; }, [](fxECG& e) { e.Trace(); },
                                    [](const fxECG& e)
                                    {
                                        std::vector<float> v{e._HeartBeat._fBeatTime};
                                        for (const fxECG::Sample& s : e._HeartBeat._aSamples)
                                            v.insert(v.end(), {s._fX, s._fValue});
                                        return v;
                                    });
             }},
            {"eye layers",
             [this]
             {
                 return Make<rvEyesUniverse>(
                     [](rvEyesUniverse& e)
                     {
                         e._aLayers[0]._bDraw = false;
                         e._afSpeed[0] = 7.f;
                         e._afSpeed[1] = -3.f;
                     },
                     [](rvEyesUniverse& e) { e.Travel(); },
                     [](const rvEyesUniverse& e)
                     { return std::vector<float>{float(e._Travel.ad[0]), float(e._Travel.ad[1])}; });
             }},
            {"machine gears",
             [this]
             {
                 return Make<nanoSVGScene>(
                     [](nanoSVGScene& s)
                     {
                         s._sFile = "Data/svg/machine.svg";
                         s.Init();
                         s.ApplyGearSettings();
                         // (the loader steps a part or not at random: each said here)
                         s._SVG._apParts[0]->_fSpeed = 0.01f;
                         s._SVG._apParts[0]->_bStepped = false;
                         s._SVG._apParts[1]->_fSpeed = -0.003f;
                         s._SVG._apParts[1]->_bStepped = true;
                         s._SVG._apParts[1]->_fPeriod = 0.7f;
                     },
                     [](nanoSVGScene& s) { s.TurnParts(); },
                     [](const nanoSVGScene& s)
                     {
                         std::vector<float> v;
                         for (const nanoSVGPart* p : s._SVG._apParts)
                             v.insert(v.end(), {p->_vAngles.z, p->_vHeldAngles.z, p->_fTimer});
                         return v;
                     });
             }},
            {"logo rays",
             [this]
             {
                 return Make<fxBBC>(
                     [](fxBBC& b)
                     {
                         b._nItemCount = 4;
                         b._fItemRadius = 2.f;
                         b._fLenghtSpeed = 10.f; // the morph from 3 s on
                         b._fRadBySec = 0.5f;
                         b.SetState(State_DemoStarted);
                     },
                     [](fxBBC& b) { b.AdvanceTo(b._fTime); },
                     [](const fxBBC& b)
                     {
                         std::vector<float> v{float(b._nPhase), b._fLength, b._fShrink, b._fRadius, b._fAngle,
                                              b._Morph._fSpeed};
                         if (b._nPhase == 2) // the morph before its phase is not drawn
                             for (const morphNodeSequence::MorphNode& n : b._Morph._aMorphNodes)
                                 v.insert(v.end(), {n._v.x, n._v.y});
                         return v;
                     });
             }},
            {"runner's clips",
             [this]
             {
                 return Make<fxAnimation>(
                     [](fxAnimation& a)
                     {
                         // Four clips of 0.8 to 1.4 s: the sequence runs 0, 3 (five times), 1 ...
                         a._Model._aAnimations.resize(4);
                         for (size_t i = 0; i < 4; ++i)
                             a._Model._aAnimations[i]._fEnd = 0.8f + 0.2f * float(i);
                     },
                     [](fxAnimation& a) { a.PlayClips(); },
                     [](const fxAnimation& a)
                     {
                         return std::vector<float>{float(a._nAnimation), float(a._nRepeatCount), a._fAnimTime,
                                                   a._Model._fBlend};
                     });
             }},
        };
    }
};

// The largest number of ticks a frame's budget affords.
const long kMostTicks = long(rvSimulationTicks::kFrameBudget / rvSimulationTicks::kTickCost);
} // namespace

// An item starting ten million seconds before the frame: one frame's budget of ticks from a state
// started afresh before the time (not a sum from the start), then play goes on a tick a frame.
TEST_F(SceneClocksTest, AFarStartRunsAFramesBudgetAtMost)
{
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Sim> sim = c.make();
        {
            rvSimulationFrame frame;
            sim->At(1e7f);
            EXPECT_LT(rvSimulationFrame::Left(), rvSimulationTicks::kFrameBudget); // the work is counted
        }
        const Plan far = sim->Run();
        EXPECT_EQ(far.eStart, Plan::kAfresh);
        EXPECT_GT(far.Count(), 0);
        EXPECT_LE(far.Count(), kMostTicks);
        EXPECT_EQ(sim->Ticks().Done(), rvSimulationTicks::TickAt(1e7));
        sim->At(1e7f + 1.f);
        EXPECT_EQ(sim->Run().eStart, Plan::kGoOn);
        EXPECT_EQ(sim->Run().Count(), rvSimulationTicks::kPerSecond);
    }
}

// Past ten minutes (past a minute for the rays) every one still moves: two seconds of play at 60
// frames a second from 700 s run a tick a frame and change the state.
TEST_F(SceneClocksTest, ALongItemKeepsMoving)
{
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Sim> sim = c.make();
        sim->At(700.f);
        ASSERT_EQ(sim->Ticks().Done(), 700 * rvSimulationTicks::kPerSecond);
        std::vector<float> before = sim->State();
        int nChanged = 0;
        for (int n = 1; n <= 120; ++n)
        {
            sim->At(float(700.0 + (n + 0.5) / 60.0)); // between ticks: a float there is 6e-5 s apart

            EXPECT_EQ(sim->Run().Count(), 1) << n;
            const std::vector<float> now = sim->State();
            nChanged += now != before;
            before = now;
        }
        EXPECT_GE(nChanged, 60);
        EXPECT_EQ(sim->Ticks().Done(), 702 * rvSimulationTicks::kPerSecond);
    }
}

// A stop asked during a long move (Escape, SIGTERM) ends it at the clock's next look.
TEST_F(SceneClocksTest, AStopAskedMidMoveEndsIt)
{
    rvTest::StopGuard guard;
    static int s_nAsked;
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Sim> sim = c.make();
        s_nAsked = 0;
        rvStop::pfnLoadingCheck = []() { return ++s_nAsked >= 3; };
        sim->At(1e6f);
        rvStop::pfnLoadingCheck = nullptr;
        rvStop::Reset();
        EXPECT_TRUE(sim->Run().bStopped);
        EXPECT_EQ(sim->Run().Count(), 3 * rvSimulationTicks::kStopCheckTicks);
    }
}

// A move back finds the state a run from the start finds at its time: before the first snapshot
// from the start, after it from the snapshot (each must be put back: skipping the restart or the
// restore leaves the state of the later time).
TEST_F(SceneClocksTest, AMoveBackFindsTheStateOfARunFromTheStart)
{
    struct Back
    {
        float t;
        Plan::Start eStart;
    } backs[] = {{7.5f, Plan::kRestore}, {3.f, Plan::kRestart}, {0.5f, Plan::kRestart}, {11.f, Plan::kRestore}};
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Sim> played = c.make();
        for (int n = 0; n <= 120; ++n)
            played->At(0.1f * float(n));
        ASSERT_GT(played->Ticks().Snapshots(), 0u);
        for (const Back& b : backs)
        {
            SCOPED_TRACE(b.t);
            played->At(b.t);
            EXPECT_EQ(played->Run().eStart, b.eStart);
            std::unique_ptr<Sim> fresh = c.make();
            fresh->At(b.t);
            EXPECT_EQ(played->State(), fresh->State());
            played->At(12.f); // forward again for the next move back
        }
    }
}

// The eye layers' speeds are read at each tick's time: a speed keyed at 5 until 2 s and 20 after,
// seeked to 4 s, has moved 5 x 2 + 20 x 2 (not the frame's 20 over the whole way).
TEST_F(SceneClocksTest, EyeLayersTravelAtTheSpeedOfEachTicksTime)
{
    auto e = New<rvEyesUniverse>();
    e->_aLayers[0]._bDraw = false;
    auto* keys = static_cast<KeyFrameDriver*>(
        e->SetDriver(e->_pDescriptor->FindAttrib("Speed0"), NoneDriver::DRIVER_KEYFRAME));
    ASSERT_NE(keys, nullptr);
    keys->_eInterpolation = KeyFrameDriver::INTERPOLATION_NONE;
    keys->AddKey(0.f, 5.f);
    keys->AddKey(2.005f, 20.f); // between the ends of ticks 119 and 120
    keys->AddKey(100.f, 20.f);
    FrameAt(*e, 4.f);
    EXPECT_NEAR(e->_Travel.ad[0], 5.0 * 2.0 + 20.0 * 2.0, 1e-9);
    EXPECT_EQ(e->_afSpeed[0], 20.f); // the frame's own value after the ticks
    // Back and forth: the same.
    FrameAt(*e, 1.f);
    EXPECT_NEAR(e->_Travel.ad[0], 5.0, 1e-9);
    FrameAt(*e, 4.f);
    EXPECT_NEAR(e->_Travel.ad[0], 50.0, 1e-9);
}

// The heart trace goes on from frame to frame: a frame of play runs one tick (the trace is not made
// again from the start) and gives the trace a run from the start gives.
TEST_F(SceneClocksTest, TheHeartTraceGoesOnFromFrameToFrame)
{
    auto e = New<fxECG>();
    e->_nEnd = 60 * 60 * 60;
    e->_fInterBeat = 0.44f;
    FrameAt(*e, 600.f);
    EXPECT_EQ(e->_Run.Count(), 600 * rvSimulationTicks::kPerSecond);
    const std::deque<fxECG::Sample> before = e->_HeartBeat._aSamples;
    Frame(*e, 1.f / 60.f);
    EXPECT_EQ(e->_Run.Count(), 1);
    const std::deque<fxECG::Sample>& now = e->_HeartBeat._aSamples;
    ASSERT_EQ(now.size(), size_t(fxECG::RING_SIZE));
    for (size_t i = 0; i + 1 < now.size(); ++i)
        ASSERT_EQ(now[i]._fValue, before[i + 1]._fValue) << i;
    auto fresh = New<fxECG>();
    fresh->_nEnd = e->_nEnd;
    fresh->_fInterBeat = 0.44f;
    FrameAt(*fresh, e->_fTime);
    ASSERT_EQ(fresh->_HeartBeat._aSamples.size(), now.size());
    for (size_t i = 0; i < now.size(); ++i)
        ASSERT_EQ(fresh->_HeartBeat._aSamples[i]._fValue, now[i]._fValue) << i;
}

// Bent into the figure's outline ("Alpha" past 0.7), the trace draws bent values, and its own
// samples stay as the generator made them: the frames after go on from them.
TEST_F(SceneClocksTest, TheHeartTraceIsBentInItsDrawingOnly)
{
    auto e = New<fxECG>();
    // An outline of 200 points along x (99 down to -100) at height 3: the bending reads points S..E.
    VectorScene* pChild = e->_VectorScene.AddChild();
    pChild->AddLine(1);
    VectorSceneLine* pOutline = pChild->AddLine(200);
    for (int i = 0; i < 200; ++i)
        pOutline->AddPoint(99.f - float(i), 3.f, 0.f);
    e->_nStartVectorScene = 10;
    e->_nEndVectorScene = 190;
    e->_fInterBeat = 0.44f;
    e->_fAlpha = 0.75f; // bent, the figure not drawn yet
    FrameAt(*e, 5.f);
    const std::vector<rvTest::Strip> drawn = Strips();
    const std::deque<fxECG::Sample> samples = e->_HeartBeat._aSamples;
    auto plain = New<fxECG>();
    plain->_fInterBeat = 0.44f;
    FrameAt(*plain, 5.f);
    ASSERT_EQ(samples.size(), plain->_HeartBeat._aSamples.size());
    int nOwn = 0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        ASSERT_EQ(samples[i]._fValue, plain->_HeartBeat._aSamples[i]._fValue) << i;
        nOwn += samples[i]._fValue != 3.f && samples[i]._fValue != 0.f;
    }
    EXPECT_GT(nOwn, 10);
    // What was drawn is bent: the trace's points at height 0 or 3 (scale 1), but where a strip
    // begins at a sample the sweep has not bent yet.
    int nBent = 0, nOther = 0;
    for (const rvTest::Strip& s : drawn)
        for (const glm::vec3& p : s._aPoints)
            if (s._fThickness < 0.5f) (p.y == 0.f || p.y == 3.f ? nBent : nOther) += 1;
    EXPECT_GT(nBent, 150);
    EXPECT_LE(nOther, 4);
}
