// The tunnel of rings on a real context: the chain recycles its rings in order as the depth
// travels, and the geometry stage's edge distances light the ring outlines.
#include "EffectGLTest.h"
#include "RenderHelpers.h"

#include "Factory/Drivers/ExpressionDriver.h"
#include "Factory/fxDescriptor.h"
#include "Sequencer/rvSimulationTicks.h"
#include "StopGuard.h"
#include "rvRandom.h"
#include "rvStop.h"

#include "effects/fxTunnelPattern3d/fxTunnelPattern3d.h"
#include "rvSceneDisplay.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
using Ring = fxTunnelPattern3d::PTS_CIRCLE;
const int kSize = 128;

class TunnelPattern3dTest : public rvTest::EffectGLTest<kSize, kSize>
{
protected:
    void SetUp() override
    {
        EffectGLTest::SetUp();
        if (!_window) return;
        // A camera at the origin looking down -z: the view's [2][2] is 1, so the depth decreases.
        rvBufferDisplay& b = rvSceneDisplay::_DefaultBuffer;
        b._mView = glm::mat4(1.0f);
        b._mViewProjection = glm::perspective(glm::radians(60.0f), 1.0f, 1.0f, 1000.0f);
    }

    static std::vector<Ring*> Chain(const fxTunnelPattern3d& fx)
    {
        std::vector<Ring*> rings;
        for (TLS_LIST_ELEMENT* e = fx._lCircles._pHead; e; e = e->_pNext)
            rings.push_back(static_cast<Ring*>(e));
        return rings;
    }
    // The chain's invariants: the ring count, touching depth intervals, consecutive ring numbers.
    static void ExpectChain(const fxTunnelPattern3d& fx, int nCount)
    {
        const std::vector<Ring*> rings = Chain(fx);
        ASSERT_EQ(int(rings.size()), nCount);
        for (size_t i = 0; i + 1 < rings.size(); ++i)
        {
            EXPECT_EQ(rings[i]->zmax, rings[i + 1]->zmin) << i;
            EXPECT_EQ(rings[i]->index + 1, rings[i + 1]->index) << i;
            EXPECT_LT(rings[i]->zmin, rings[i]->zmax) << i;
        }
    }
    static void Step(fxTunnelPattern3d& fx, float dt = 1.0f / 60.0f)
    {
        fx._fPendingDelta = dt;
        fx.Update();
    }
};

TEST_F(TunnelPattern3dTest, RingsAreRecycledInOrderAsTheDepthTravels)
{
    if (!_window) GTEST_SKIP() << "no display";
    auto fx = rvTest::NewEffect<fxTunnelPattern3d>();
    fx->_fFadeIn = fx->_fFadeOut = 0.0f;
    fx->_Design._nCircleCount = 8;
    fx->_Design._fStepz = 10.0f;
    fx->_fMainSpeed = 600.0f; // ten units, one ring, per frame
    fx->SetState(State_EffectStarted);
    Step(*fx);
    ExpectChain(*fx, 8);
    int nHead = Chain(*fx).front()->index;
    for (int frame = 0; frame < 6; ++frame)
    {
        Step(*fx);
        ExpectChain(*fx, 8);
        // The camera moves towards the head: one ring a frame leaves the tail for the head.
        EXPECT_EQ(Chain(*fx).front()->index, nHead - 1) << frame;
        nHead = Chain(*fx).front()->index;
        const std::vector<Ring*> rings = Chain(*fx);
        EXPECT_LE(rings.front()->zmin, fx->_fOffsetZ);
        EXPECT_GE(rings.back()->zmax, fx->_fOffsetZ);
    }
    // Standing still, the chain keeps the camera's ring at position half + 1 from the head.
    fx->_fMainSpeed = 0.0f;
    for (int frame = 0; frame < 10; ++frame)
        Step(*fx);
    ExpectChain(*fx, 8);
    const std::vector<Ring*> rings = Chain(*fx);
    int nHolding = -1;
    for (size_t i = 0; i < rings.size() && nHolding < 0; ++i)
        if (rings[i]->zmin <= fx->_fOffsetZ && fx->_fOffsetZ <= rings[i]->zmax) nHolding = int(i);
    EXPECT_EQ(nHolding, 8 / 2 + 1);
    fx->SetState(State_DemoStoped);
}

// The tunnel at a time is the same whatever steps led there: a player at 60 frames a second, one
// at 4 (a quarter of a second a frame runs past two rings at the kick's speed), or uneven frames.
// The speed pulses on every beat as the demo's rings do and the rings' form turns from circle to
// square; the travelled depth, the chain of rings (their numbers, depths, variations and forms)
// and the picture agree.
TEST_F(TunnelPattern3dTest, TheTunnelAtATimeDoesNotDependOnTheStepsThatLedThere)
{
    if (!_window) GTEST_SKIP() << "no display";
    const std::vector<std::vector<float>> runs = {
        std::vector<float>(180, 1.0f / 60.0f),
        std::vector<float>(12, 0.25f),
        {0.1f, 0.45f, 0.05f, 0.7f, 0.2f, 0.3f, 0.6f, 0.1f, 0.5f},
    };
    struct Outcome
    {
        float fOffset;
        std::vector<int> indices;
        std::vector<float> zmins, variations, forms;
        std::vector<rvTest::RGBA> px;
    };
    std::vector<Outcome> outcomes;
    rvClockSeedFixed() = 4242u; // the rings' variation is drawn from the seed of the effect's start
    for (const std::vector<float>& steps : runs)
    {
        auto fx = rvTest::NewEffect<fxTunnelPattern3d>();
        fx->_fFadeIn = fx->_fFadeOut = 0.0f;
        fx->_Design._nCircleCount = 16;
        fx->_Design._fStepz = 8.0f;
        fx->_vNextVariation = glm::vec3(0.0f, 0.3f, 0.0f);
        auto* d = static_cast<ExpressionDriver*>(
            fx->SetDriver(fx->_pDescriptor->FindAttrib("Main/Speed"), NoneDriver::DRIVER_EXPRESSION));
        d->_sExpression = "40 + 30*exp(-4*fract(x/0.48))";
        // Each ring takes the form of the time the camera reached its place: circle to square.
        static_cast<ExpressionDriver*>(
            fx->SetDriver(fx->_pDescriptor->FindAttrib("Next/Form"), NoneDriver::DRIVER_EXPRESSION))
            ->_sExpression = "1 + 0.5*(1 - cos(x*pi/1.92))";
        fx->SetState(State_EffectStarted);
        for (size_t i = 0; i + 1 < steps.size(); ++i)
            Step(*fx, steps[i]);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Step(*fx, 3.0f - fx->_fTime); // the steps' sum, without its rounding
        EXPECT_EQ(fx->_fTime, 3.0f);
        Outcome o{fx->_fOffsetZ, {}, {}, {}, {}, rvTest::ReadDefault()};
        for (const Ring* r : Chain(*fx))
        {
            o.indices.push_back(r->index);
            o.zmins.push_back(r->zmin);
            o.variations.push_back(r->pts[3].var.y);
            o.forms.push_back(r->pts[5].off.x);
        }
        outcomes.push_back(o);
        fx->SetState(State_DemoStoped);
    }
    rvClockSeedFixed() = 0;
    // The depth: 40 units a second and the pulses' share, towards -z.
    EXPECT_LT(outcomes[0].fOffset, -130.0f);
    for (size_t k = 1; k < outcomes.size(); ++k)
    {
        const Outcome &a = outcomes[0], &b = outcomes[k];
        EXPECT_NEAR(b.fOffset, a.fOffset, 1e-3f) << k;
        EXPECT_EQ(b.indices, a.indices) << k;
        EXPECT_EQ(b.zmins, a.zmins) << k;
        EXPECT_EQ(b.variations, a.variations) << k;
        for (size_t i = 0; i < a.forms.size() && i < b.forms.size(); ++i)
            EXPECT_NEAR(b.forms[i], a.forms[i], 1e-4f) << k << " ring " << i;
        ASSERT_EQ(b.px.size(), a.px.size());
        EXPECT_EQ(rvTest::CountDiffering(a.px, b.px, 2), 0) << k;
    }
}

// The depth of a long item (1,300 s) whose speed a driver swings between 10 and 70 units a
// second: a function of the time alone, in double precision. At 24 and at 144 frames a second the
// depth only ever moves one way and is the same at every whole second; a seek back from the end
// finds the depth the run found there, and a seek forward from the start the end's.
TEST_F(TunnelPattern3dTest, ALongItemsDepthIsOneMonotoneFunctionOfTime)
{
    if (!_window) GTEST_SKIP() << "no display";
    const int kSeconds = 1300;
    auto run = [&](int nPerSecond, std::vector<double>& adSeconds)
    {
        auto fx = rvTest::NewEffect<fxTunnelPattern3d>();
        fx->SetEnd(kSeconds * 60 + 60);
        static_cast<ExpressionDriver*>(
            fx->SetDriver(fx->_pDescriptor->FindAttrib("Main/Speed"), NoneDriver::DRIVER_EXPRESSION))
            ->_sExpression = "40 + 30*sin(x*1.7)";
        fx->SetState(State_EffectStarted);
        double dLast = 0.0;
        bool bMonotone = true;
        for (long n = 0; n <= long(kSeconds) * nPerSecond; ++n)
        {
            fx->_fTime = float(double(n) / double(nPerSecond));
            fx->ApplyDrivers();
            fx->UpdateDepth(-1.0f);
            const double d = double(fx->_fOffsetZ);
            if (d > dLast) bMonotone = false;
            dLast = d;
            if (n % nPerSecond == 0) adSeconds.push_back(d);
        }
        EXPECT_TRUE(bMonotone) << nPerSecond << " frames a second";
        // Seeks: back to 700 s, then from the start's side to the end.
        fx->_fTime = 700.0f;
        fx->UpdateDepth(-1.0f);
        EXPECT_EQ(double(fx->_fOffsetZ), adSeconds[700]) << nPerSecond;
        fx->_fTime = 0.0f;
        fx->UpdateDepth(-1.0f);
        EXPECT_EQ(fx->_fOffsetZ, 0.0f);
        fx->_fTime = float(kSeconds);
        fx->UpdateDepth(-1.0f);
        EXPECT_EQ(double(fx->_fOffsetZ), adSeconds[kSeconds]) << nPerSecond;
        fx->SetState(State_DemoStoped);
    };
    std::vector<double> a24, a144;
    run(24, a24);
    run(144, a144);
    ASSERT_EQ(a24.size(), a144.size());
    for (size_t s = 0; s < a24.size(); ++s)
        if (a24[s] != a144[s])
        {
            ADD_FAILURE() << "at " << s << " s: " << a24[s] << " at 24 frames a second, " << a144[s]
                          << " at 144";
            break;
        }
    // 40 units a second on average, the sine's share small: about 52,000 units.
    EXPECT_NEAR(a24.back(), -40.0 * kSeconds, 100.0);
}

// An item starting ten million seconds before the frame (the speed driven, 40 units a second and
// a sine's share): the first frame sums one frame's budget of ticks from no travel (the depth they
// make, as if the item had started that long before), keeps those ticks only, and builds its
// chain there; play then sums a second's 60 ticks. A stop asked during such a move ends it.
TEST_F(TunnelPattern3dTest, AFarStartSumsAFramesBudgetOfTicks)
{
    if (!_window) GTEST_SKIP() << "no display";
    using Plan = rvSimulationTicks::Plan;
    const float T = 1e7f;
    auto make = []()
    {
        auto fx = rvTest::NewEffect<fxTunnelPattern3d>();
        fx->_fFadeIn = fx->_fFadeOut = 0.0f;
        fx->SetEnd(60 * 20000000);
        static_cast<ExpressionDriver*>(
            fx->SetDriver(fx->_pDescriptor->FindAttrib("Main/Speed"), NoneDriver::DRIVER_EXPRESSION))
            ->_sExpression = "40 + 30*sin(x*1.7)";
        fx->SetState(State_EffectStarted);
        return fx;
    };
    auto fx = make();
    fx->_fSeekTime = T;
    fx->Update();
    const Plan far = fx->_Run;
    EXPECT_EQ(far.eStart, Plan::kAfresh);
    EXPECT_GT(far.Count(), 0);
    EXPECT_LE(far.Count(), long(rvSimulationTicks::kFrameBudget / rvSimulationTicks::kTickCost));
    EXPECT_EQ(fx->_Ticks.Done(), rvSimulationTicks::TickAt(T));
    EXPECT_EQ(fx->_adFrameTicks.size(), size_t(far.Count() + 1));
    // The travel of the ticks run: 40 a second, the sine's share within 2 x 30 / 1.7, and the
    // tick's part of the frame's time (none here: 1e7 s is on a tick).
    EXPECT_NEAR(-double(fx->_fOffsetZ), 40.0 * double(far.Count()) / 60.0, 40.0);
    ExpectChain(*fx, fx->_Design._nCircleCount);
    Step(*fx, 1.0f);
    EXPECT_EQ(fx->_Run.eStart, Plan::kGoOn);
    EXPECT_EQ(fx->_Run.Count(), rvSimulationTicks::kPerSecond);
    EXPECT_EQ(fx->_adFrameTicks.size(), size_t(rvSimulationTicks::kPerSecond + 1));
    ExpectChain(*fx, fx->_Design._nCircleCount);
    fx->SetState(State_DemoStoped);

    rvTest::StopGuard guard;
    static int s_nAsked;
    s_nAsked = 0;
    rvStop::pfnLoadingCheck = []() { return ++s_nAsked >= 3; };
    auto stopped = make();
    stopped->_fTime = T;
    stopped->UpdateDepth(-1.0f);
    EXPECT_TRUE(stopped->_Run.bStopped);
    EXPECT_EQ(stopped->_Run.Count(), 3 * rvSimulationTicks::kStopCheckTicks);
    stopped->SetState(State_DemoStoped);
}

TEST_F(TunnelPattern3dTest, HostileDesignValuesAreBoundedOrDrawNothing)
{
    if (!_window) GTEST_SKIP() << "no display";
    struct Case
    {
        int nCount, nPoints;
        float fStep;
        int nExpected; // rings in the chain, -1: nothing built
    };
    const Case cases[] = {{100000, 64, 10.0f, 128}, {-3, 64, 10.0f, 2}, {8, 5000, 10.0f, 8},
                          {8, 64, 0.0f, -1},        {8, 64, NAN, -1},   {8, 64, -5.0f, -1}};
    for (const Case& c : cases)
    {
        auto fx = rvTest::NewEffect<fxTunnelPattern3d>();
        fx->_fFadeIn = fx->_fFadeOut = 0.0f;
        fx->_Design._nCircleCount = c.nCount;
        fx->_Design._nPointPerCircle = c.nPoints;
        fx->_Design._fStepz = c.fStep;
        fx->SetState(State_EffectStarted);
        Step(*fx);
        EXPECT_EQ(fx->_lCircles._nCount, c.nExpected < 0 ? 0 : c.nExpected) << c.nCount << " " << c.fStep;
        fx->SetState(State_DemoStoped);
    }
}

// Two rings of radius 4 (main circle plus ring circle, each half the radius). Standing still at
// depth 0, the chain of two rebalances once in the first frame to [-20, -10] and [-10, 0]; with the
// centring term (the projection's own offset, -2) the band's rings lie 12 and 22 units in front of
// the eye. Only the edges along a ring are lit here: the ring outlines.
TEST_F(TunnelPattern3dTest, EdgeDistancesLightTheRingOutlines)
{
    if (!_window) GTEST_SKIP() << "no display";
    struct Case
    {
        float fAlongRing; // "LINE_INTENSITY".y
        bool bLit;
    };
    for (const Case& c : {Case{1.0f, true}, Case{0.0f, false}})
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        auto fx = rvTest::NewEffect<fxTunnelPattern3d>();
        fx->_fFadeIn = fx->_fFadeOut = 0.0f;
        fx->_Design._nCircleCount = 2;
        fx->_Design._nPointPerCircle = 8;
        fx->_Design._fRadius = 4.0f;
        fx->_fMainSpeed = 0.0f;
        shTunnelPattern3d& s = fx->_shProgram;
        s._vLineIntensity = glm::vec4(0.0f, c.fAlongRing, 0.0f, 1.0f);
        s._fLineBold = 1.0f;
        s._fFogPower = 0.0f;
        s._vLineColor = glm::vec4(1.0f, 0.5f, 0.0f, 1.0f);
        s._vFillColor = glm::vec4(0.0f, 0.0f, 0.25f, 1.0f);
        rvTest::RenderOnce(*fx);
        const std::vector<rvTest::RGBA> px = rvTest::ReadDefault();
        // The brightest red in a 5 x 5 square around a point given in normalised device units.
        auto at = [&](glm::vec2 ndc)
        {
            const int cx = int((ndc.x * 0.5f + 0.5f) * kSize), cy = int((ndc.y * 0.5f + 0.5f) * kSize);
            rvTest::RGBA best{0, 0, 0, 0};
            for (int y = cy - 2; y <= cy + 2; ++y)
                for (int x = cx - 2; x <= cx + 2; ++x)
                    if (px[size_t(y) * kSize + size_t(x)].r >= best.r)
                        best = px[size_t(y) * kSize + size_t(x)];
            return best;
        };
        const float rNear = 4.0f / 12.0f * 1.7320508f, rFar = 4.0f / 22.0f * 1.7320508f; // 1/tan(30 deg)
        // Ring points 0 (top) and 6 (right).
        for (const glm::vec2 dir : {glm::vec2(0.0f, 1.0f), glm::vec2(1.0f, 0.0f)})
        {
            for (const float r : {rNear, rFar})
            {
                const rvTest::RGBA onRing = at(dir * r);
                if (c.bLit)
                {
                    EXPECT_GT(onRing.r, 140) << dir.x << " " << r;
                    EXPECT_GT(onRing.g, 50) << dir.x << " " << r;
                }
                else
                    EXPECT_LT(onRing.r, 30) << dir.x << " " << r;
            }
            // Between the rings the fill colour; inside the far ring and outside the near one, nothing.
            const rvTest::RGBA inBand = at(dir * (rNear + rFar) * 0.5f);
            EXPECT_LT(inBand.r, 30) << dir.x;
            EXPECT_NEAR(inBand.b, 64, 6) << dir.x;
            EXPECT_EQ(at(dir * rFar * 0.5f).b, 0) << dir.x;
            EXPECT_EQ(at(dir * (rNear + 0.2f)).b, 0) << dir.x;
        }
    }
}
} // namespace
