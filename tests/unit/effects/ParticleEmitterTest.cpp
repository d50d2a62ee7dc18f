// The particle emitter on a vector display that only collects geometry (no GL needed): its
// attribute table, the byte layout of its random numbers, the emission carry and cap, the
// particle motion, the removal of the dead that keeps particles and their lines in step, the
// emission shape taken from another effect of the timeline, and the ticks: the particles at a
// time whatever frames led there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "CollectingDisplayTest.h"
#include "Factory/Drivers/NoneDriver.h"
#include "Factory/Drivers/SinusDriver.h"
#include "Sequencer/rvSequence.h"
#include "Sequencer/rvSimulationMemory.h"
#include "StopGuard.h"
#include "VectorScene/VectorScene.h"
#include "VectorScene/VectorSceneLine.h"
#include "effects/fxParticleEmitter/fxParticleEmitter.h"
#include "effects/fxSequence/fxSequence.h"
#include "rvMessage.h"
#include "rvRandom.h"
#include "rvStop.h"

namespace
{
// An effect whose shape is one line from (20, 0, 0) to (30, 0, 0).
class SegmentEffect : public fxBase
{
public:
    explicit SegmentEffect(fxDescriptor* d) : fxBase(d)
    {
        VectorSceneLine* l = _Scene.AddLine();
        l->AddPoint(20.0f, 0.0f, 0.0f);
        l->AddPoint(30.0f, 0.0f, 0.0f);
        _pVectorScene = &_Scene;
    }
    VectorScene _Scene;
};

using EmitterPtr = rvTest::EffectPtr<fxParticleEmitter>;

class ParticleEmitterTest : public rvTest::CollectingDisplayTest
{
protected:
    void SetUp() override
    {
        CollectingDisplayTest::SetUp();
        std::srand(7);
    }

    static EmitterPtr NewEmitter()
    {
        EmitterPtr e = rvTest::NewStoppedOnDelete<fxParticleEmitter>();
        e->_nEnd = 6000;
        e->_fFadeIn = e->_fFadeOut = 0.0f;
        return e;
    }

    // Every particle i is drawn by line i: a segment ending at the particle.
    static void ExpectLinesFollowParticles(const fxParticleEmitter& e)
    {
        ASSERT_EQ(e._aParticles.size(), e._VectorScene._apLines.size());
        for (size_t i = 0; i < e._aParticles.size(); ++i)
        {
            const VectorSceneLine* l = e._VectorScene._apLines[i];
            ASSERT_EQ(l->_aPoints.size(), 2u) << i;
            EXPECT_EQ(l->_aPoints[1], e._aParticles[i]._vPos) << i;
        }
    }
};

struct AttribRow
{
    const char* name;
    int type;
    float min, max;
};
} // namespace

TEST_F(ParticleEmitterTest, RegistersItsAttributesInOrderWithDefaults)
{
    fxDescriptor* d = fxParticleEmitter::RegisterAttributes();
    EXPECT_EQ(rvTest::TheFactory()->FindDescriptor("fxParticleEmitter"), d);
    const AttribRow rows[] = {
        {"Source", TYPE_STRING, 0, 0},
        {"Pos", TYPE_VEC3, -50, 50},
        {"Radius", TYPE_FLOAT, 0, 20},
        {"ColorStart", TYPE_COLOR4, 0, 0},
        {"ColorEnd", TYPE_COLOR4, 0, 0},
        {"InitialCount", TYPE_INT, 0, 1000},
        {"Emission", TYPE_INT, 0, 1000},
        {"Particle Max", TYPE_INT, 0, 10000},
        {"LifeTime Min", TYPE_FLOAT, 0.01f, 5},
        {"LifeTime Max", TYPE_FLOAT, 0.01f, 5},
        {"RadialEmission", TYPE_BOOL, 0, 0},
        {"Segment Length", TYPE_FLOAT, 0.01f, 10},
        {"Direction", TYPE_FLOAT, -180, 180},
        {"Spread", TYPE_FLOAT, 0, 360},
        {"Speed Min", TYPE_FLOAT, 0, 50},
        {"Speed Max", TYPE_FLOAT, 0, 50},
        {"Gravity Min", TYPE_FLOAT, -100, 100},
        {"Gravity Max", TYPE_FLOAT, -100, 100},
        {"Radial Accel Min", TYPE_FLOAT, -10, 10},
        {"Radial Accel Max", TYPE_FLOAT, -10, 10},
        {"Tangential Accel Min", TYPE_FLOAT, -10, 10},
        {"Tangential Accel Max", TYPE_FLOAT, -10, 10},
        {"Friction", TYPE_FLOAT, 0, 1},
    };
    ASSERT_EQ(d->_apAttribs.size(), sizeof(rows) / sizeof(rows[0]));
    for (size_t i = 0; i < d->_apAttribs.size(); ++i)
    {
        const AttribDesc* a = d->_apAttribs[i];
        EXPECT_EQ(a->_sName, rows[i].name);
        EXPECT_EQ(a->_eType, rows[i].type) << rows[i].name;
        if (rows[i].type == TYPE_FLOAT)
        {
            ASSERT_NE(a->_pRange, nullptr) << rows[i].name;
            EXPECT_FLOAT_EQ(a->_pRange->_min.f, rows[i].min) << rows[i].name;
            EXPECT_FLOAT_EQ(a->_pRange->_max.f, rows[i].max) << rows[i].name;
        }
        if (rows[i].type == TYPE_INT)
        {
            ASSERT_NE(a->_pRange, nullptr) << rows[i].name;
            EXPECT_EQ(a->_pRange->_max.i, int(rows[i].max)) << rows[i].name;
        }
    }
    auto e = NewEmitter();
    auto f = [&](const char* n) { return d->FindAttrib(n)->GetFloat(e.get()); };
    EXPECT_FLOAT_EQ(f("Radius"), 0.5f);
    EXPECT_FLOAT_EQ(f("LifeTime Max"), 3.0f);
    EXPECT_FLOAT_EQ(f("Direction"), 90.0f);
    EXPECT_FLOAT_EQ(f("Gravity Max"), -20.0f);
    EXPECT_FLOAT_EQ(f("Tangential Accel Min"), -10.0f);
    EXPECT_EQ(d->FindAttrib("Emission")->GetInt(e.get()), 250);
    EXPECT_EQ(d->FindAttrib("Particle Max")->GetInt(e.get()), 1000);
    EXPECT_EQ(e->_vColorStart, glm::vec4(0.9f, 0.5f, 0.1f, 1.0f));
    EXPECT_EQ(e->_vColorEnd, glm::vec4(0.3f, 0.1f, 0.1f, 1.0f));
}

TEST_F(ParticleEmitterTest, RandomRangeBuildsFourBytesFromTheRuntimeGenerator)
{
    // rand_r from the state 1 on this C runtime: 476707713, 1186278907, 505671508, 2137716191.
    // Modulo 255 the bytes are 3, 37, 133, 191: n = 3 + 256*37 + 65536*133 + 16777216*191 =
    // 3213174019, u = n / 2^32 = 0.7481254.
    unsigned nState = 1;
    EXPECT_NEAR(fxParticleEmitter::RandomRange(nState, 0.0f, 1.0f), 0.7481254f, 1e-6f);
    nState = 1;
    EXPECT_NEAR(fxParticleEmitter::RandomRange(nState, 10.0f, -10.0f), 10.0f - 20.0f * 0.7481254f, 1e-5f);
    // Bytes never reach 255, so u stays below 0.99608.
    nState = 3;
    for (int i = 0; i < 2000; ++i)
    {
        const float u = fxParticleEmitter::RandomRange(nState, 0.0f, 1.0f);
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 0.99609f);
    }
}

TEST_F(ParticleEmitterTest, ItsParticlesDoNotDependOnTheNumbersDrawnBeforeIt)
{
    // Two runs of one emitter, the C runtime's generator drawn from between the frames of one (as
    // the effects played before it draw, more at a higher frame rate): the same particles. Another
    // name draws other numbers; a start again draws the same.
    auto play = [this](const char* pszName, int nDrawsBetween, bool bRestart)
    {
        auto e = NewEmitter();
        e->_sName = pszName;
        e->_nInitialCount = 20;
        for (int f = 0; f < 30; ++f)
        {
            for (int i = 0; i < nDrawsBetween; ++i)
                (void)std::rand();
            if (bRestart && f == 15) e->OnEffectStart();
            Frame(*e, 1.0f / 60.0f);
        }
        std::vector<float> v;
        for (const fxParticleEmitter::Particle& p : e->_aParticles)
            v.insert(v.end(), {p._vPos.x, p._vPos.y, p._vPos.z, p._fLifeTime});
        return v;
    };
    const std::vector<float> a = play("Sparks", 0, false);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(play("Sparks", 37, false), a);
    EXPECT_NE(play("Embers", 0, false), a);
    EXPECT_EQ(play("Sparks", 0, true), play("Sparks", 11, true));
}

TEST_F(ParticleEmitterTest, TheRateCarriesItsFractionAndStopsAtTheCap)
{
    auto e = NewEmitter();
    e->_fLifeTimeMin = e->_fLifeTimeMax = 100.0f;
    std::vector<int> counts;
    size_t before = 0;
    for (int f = 0; f < 7; ++f)
    {
        Frame(*e, 1.0f / 60.0f);
        counts.push_back(int(e->_aParticles.size() - before));
        before = e->_aParticles.size();
    }
    // 250 per second at 60 frames: 4.1667 per frame, the fraction carried to the sixth.
    EXPECT_EQ(counts, (std::vector<int>{4, 4, 4, 4, 4, 5, 4}));

    // The initial burst ignores the cap; the rate adds nothing while the cap is reached.
    auto b = NewEmitter();
    b->_nInitialCount = 500;
    b->_nParticleMax = 100;
    b->_fLifeTimeMin = b->_fLifeTimeMax = 100.0f;
    Frame(*b, 0.0f);
    EXPECT_EQ(b->_aParticles.size(), 500u);
    Frame(*b, 0.5f);
    EXPECT_EQ(b->_aParticles.size(), 500u);
}

TEST_F(ParticleEmitterTest, DyingParticlesLeaveWithTheirLines)
{
    auto e = NewEmitter();
    e->_nEmission = 0;
    e->_nInitialCount = 50;
    e->_fLifeTimeMin = 0.05f;
    e->_fLifeTimeMax = 1.0f;
    Frame(*e, 0.0f);
    size_t alive = e->_aParticles.size();
    ASSERT_EQ(alive, 50u);
    int frames = 0;
    while (!e->_aParticles.empty() && frames < 200)
    {
        Frame(*e, 1.0f / 60.0f);
        ++frames;
        EXPECT_LE(e->_aParticles.size(), alive);
        alive = e->_aParticles.size();
        for (const fxParticleEmitter::Particle& p : e->_aParticles)
            EXPECT_LT(p._fAge, p._fLifeTime);
        ExpectLinesFollowParticles(*e);
        // Each live particle is drawn: two points per line.
        EXPECT_EQ(_pDisplay->npoints > 0, alive > 0);
    }
    EXPECT_TRUE(e->_aParticles.empty());
    EXPECT_TRUE(e->_VectorScene._apLines.empty());
    EXPECT_LE(frames, 61);
}

TEST_F(ParticleEmitterTest, MotionFollowsAccelerationsFrictionAndColour)
{
    // One particle, emitted straight along +x at speed 10 ("Spread" 0, "Direction" 0), with
    // gravity -20 and no other force.
    auto e = NewEmitter();
    e->_nEmission = 0;
    e->_nInitialCount = 1;
    e->_fRadius = 0.0f;
    e->_fSpread = 0.0f;
    e->_fDirection = 0.0f;
    e->_fSpeedMin = e->_fSpeedMax = 10.0f;
    e->_fGravityMin = e->_fGravityMax = -20.0f;
    e->_fTangentialAccelMin = e->_fTangentialAccelMax = 0.0f;
    e->_fLifeTimeMin = e->_fLifeTimeMax = 2.0f;
    e->_vColorStart = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
    e->_vColorEnd = glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
    Frame(*e, 0.0f);
    ASSERT_EQ(e->_aParticles.size(), 1u);
    EXPECT_NEAR(e->_aParticles[0]._vVelocity.x, 10.0f, 1e-5f);
    EXPECT_NEAR(e->_aParticles[0]._vVelocity.y, 0.0f, 1e-5f);

    Frame(*e, 0.5f);
    const fxParticleEmitter::Particle& p = e->_aParticles[0];
    // Thirty ticks of a sixtieth: v = (10, -10) after them; each tick moves by its new velocity,
    // so y = -20 / 60^2 x (1 + 2 + ... + 30).
    EXPECT_NEAR(p._vVelocity.y, -10.0f, 1e-4f);
    EXPECT_NEAR(p._vPos.x, 5.0f, 1e-4f);
    EXPECT_NEAR(p._vPos.y, -20.0f / 3600.0f * 465.0f, 1e-4f);
    // A quarter of the life: a quarter of the way to the end colour; the segment has length 1
    // and trails along the velocity.
    EXPECT_NEAR(p._vColor.r, 0.75f, 1e-5f);
    EXPECT_NEAR(p._vColor.a, 0.75f, 1e-5f);
    const VectorSceneLine* l = e->_VectorScene._apLines[0];
    EXPECT_NEAR(glm::length(l->_aPoints[1] - l->_aPoints[0]), 1.0f, 1e-5f);
    EXPECT_GT(l->_aPoints[1].x, l->_aPoints[0].x);

    // A frame at the same time changes nothing; one back shows the particle as it was then.
    const glm::vec3 pos = p._vPos;
    Frame(*e, 0.0f);
    EXPECT_EQ(e->_aParticles[0]._vPos, pos);
    Frame(*e, -0.25f);
    EXPECT_NEAR(e->_aParticles[0]._vPos.y, -20.0f / 3600.0f * 120.0f, 1e-4f);
    EXPECT_NEAR(e->_aParticles[0]._fAge, 0.25f, 1e-5f);

    // Friction 1 stops the particle in any tick; above 1 it is held at 1 instead of turning the
    // velocity into NaN.
    for (float fFriction : {1.0f, 1.5f})
    {
        e->_fFriction = fFriction;
        e->_aParticles[0]._vVelocity = glm::vec3(3.0f, 4.0f, 0.0f);
        e->_aParticles[0]._fGravity = 0.0f;
        Frame(*e, 1.0f / 60.0f);
        EXPECT_EQ(e->_aParticles[0]._vVelocity, glm::vec3(0.0f)) << fFriction;
        EXPECT_FALSE(std::isnan(e->_aParticles[0]._vPos.x)) << fFriction;
    }
}

TEST_F(ParticleEmitterTest, EmissionShapes)
{
    // Radial emission from the emitter's own position: no direction, so no velocity.
    auto r = NewEmitter();
    r->_bRadialEmission = true;
    r->_fRadius = 0.0f;
    r->_nEmission = 0;
    r->_nInitialCount = 3;
    Frame(*r, 0.0f);
    for (const fxParticleEmitter::Particle& p : r->_aParticles)
        EXPECT_EQ(p._vVelocity, glm::vec3(0.0f));

    // Moved by 10 units in one tick: that tick's particles lie along the path.
    auto m = NewEmitter();
    m->_fRadius = 0.0f;
    m->_nEmission = 3600;
    m->_fLifeTimeMin = m->_fLifeTimeMax = 4.0f;
    Frame(*m, 0.0f);
    m->_vPos = glm::vec3(10.0f, 0.0f, 0.0f);
    Frame(*m, 1.0f / 60.0f);
    ASSERT_EQ(m->_aParticles.size(), 60u);
    float lo = 100.0f, hi = -100.0f;
    for (const fxParticleEmitter::Particle& p : m->_aParticles)
    {
        EXPECT_EQ(p._vPos.y, 0.0f);
        lo = std::min(lo, p._vPos.x);
        hi = std::max(hi, p._vPos.x);
    }
    EXPECT_LT(lo, 2.0f);
    EXPECT_GT(hi, 8.0f);
}

TEST_F(ParticleEmitterTest, EmitsOnTheSourceOutlineAndStopsWhenTheSourceIsDeleted)
{
    rvSequence seq(false);
    auto* shape = new SegmentEffect(fxBase::GetDescriptor());
    shape->_sName = "Shape";
    seq.AddEffect(shape);
    auto e = NewEmitter();
    e->_sSource = "Shape";
    e->_fRadius = 0.0f;
    e->_fLifeTimeMin = e->_fLifeTimeMax = 100.0f;
    e->_pSequence = &seq;
    Frame(*e, 0.0f);
    Frame(*e, 0.1f);
    ASSERT_EQ(e->_aParticles.size(), 25u);
    EXPECT_EQ(e->_pSourceScene, &shape->_Scene);
    for (const fxParticleEmitter::Particle& p : e->_aParticles)
    {
        // Emitted on the segment, then moved one step of at most 20 units per second.
        EXPECT_GE(p._vPos.x, 20.0f - 2.1f);
        EXPECT_LE(p._vPos.x, 30.0f + 2.1f);
    }

    // The source goes away: its scene is not touched again and nothing more is emitted.
    seq.ExchangeEffects({});
    shape->SetState(State_DemoStoped);
    delete shape;
    Frame(*e, 0.1f);
    EXPECT_EQ(e->_pSourceScene, nullptr);
    EXPECT_EQ(e->_aParticles.size(), 25u);

    // A source that never existed emits around "Pos".
    auto n = NewEmitter();
    n->_sSource = "Nobody";
    n->_fRadius = 0.0f;
    n->_pSequence = &seq;
    Frame(*n, 0.0f);
    Frame(*n, 0.1f);
    EXPECT_EQ(n->_aParticles.size(), 25u);
}

TEST_F(ParticleEmitterTest, ColoursAboveOneAreDrawnAtFullIntensity)
{
    auto e = NewEmitter();
    e->_vColorStart = e->_vColorEnd = glm::vec4(3.0f, 2.0f, 1.5f, 2.0f);
    e->_nInitialCount = 10;
    Frame(*e, 0.0f);
    Frame(*e, 0.02f);
    // The display clamps what it is given.
    ASSERT_GT(_pDisplay->npoints, 0);
    for (int i = 0; i < _pDisplay->npoints; ++i)
    {
        const vector_display_point& p = _pDisplay->points[i];
        EXPECT_EQ(glm::vec3(p.r, p.g, p.b), glm::vec3(1.0f)) << i;
    }
}

TEST_F(ParticleEmitterTest, CountsFromAFileAreBounded)
{
    auto e = NewEmitter();
    e->_nInitialCount = 1000000000;
    e->_nParticleMax = 1000000000;
    e->_nEmission = 1000000000;
    e->_fLifeTimeMin = e->_fLifeTimeMax = 100.0f;
    Frame(*e, 0.0f);
    EXPECT_EQ(int(e->_aParticles.size()), fxParticleEmitter::kMaxParticles);
    Frame(*e, 1.0f);
    EXPECT_EQ(int(e->_aParticles.size()), fxParticleEmitter::kMaxParticles);
}

// The particles at a local time are the same whatever frames led there: at 24, 60 and 144 frames
// a second, uneven frames, asked alone, and after a seek back or forward further than a particle
// lives (which runs only the ticks of the longest life). The emitter's direction is driven: each
// tick reads it at its own time.
TEST_F(ParticleEmitterTest, TheParticlesAtATimeDoNotDependOnTheFramesThatLedThere)
{
    fxDescriptor* d = fxParticleEmitter::RegisterAttributes();
    const auto state = [](const fxParticleEmitter& e)
    {
        std::vector<float> v;
        for (const fxParticleEmitter::Particle& p : e._aParticles)
            v.insert(v.end(),
                     {p._vPos.x, p._vPos.y, p._vPos.z, p._vVelocity.x, p._fAge, p._fLifeTime, p._vColor.r});
        return v;
    };
    for (float T : {0.35f, 2.5f})
    {
        std::vector<float> first;
        for (const RunUp& r : RunUpsTo(T))
        {
            SCOPED_TRACE(std::string(r.pszName) + " to " + std::to_string(T));
            auto e = NewEmitter();
            e->_sName = "Sparkler";
            e->_nInitialCount = 30;
            e->_fLifeTimeMin = 0.2f;
            e->_fLifeTimeMax = 0.8f;
            e->_fFriction = 0.3f;
            NoneDriver* pDriver = e->SetDriver(d->FindAttrib("Direction"), NoneDriver::DRIVER_SINUS);
            ASSERT_NE(pDriver, nullptr);
            pDriver->_fMin = -90.0f;
            pDriver->_fMax = 90.0f;
            pDriver->_fPeriod = 0.7f;
            FramesAt(*e, r.aTimes);
            ASSERT_EQ(e->_fTime, T);
            const std::vector<float> v = state(*e);
            if (first.empty()) first = v;
            // 250 a second living 0.5 s on average; the first burst still there early on.
            EXPECT_GT(v.size(), 7u * (T < 0.5f ? 100u : 60u));
            EXPECT_EQ(v, first);
            EXPECT_EQ(e->_VectorScene._apLines.size(), e->_aParticles.size());
        }
    }
}

// Each tick draws its numbers from the emitter's seed and its own number: two ticks emit unlike
// particles, and an emitter seeded by its owner draws apart from one seeded by another seed.
TEST_F(ParticleEmitterTest, EachTickAndEachSeedDrawNumbersOfTheirOwn)
{
    const auto lives = [this](uint32_t nSeed)
    {
        auto e = NewEmitter();
        e->SetSeed(nSeed);
        e->_nEmission = 60; // one particle a tick
        FramesAt(*e, {0.0f, 0.1f});
        std::vector<float> v;
        for (const fxParticleEmitter::Particle& p : e->_aParticles)
            v.push_back(p._fLifeTime);
        return v;
    };
    const std::vector<float> a = lives(1), b = lives(2);
    ASSERT_EQ(a.size(), 6u);
    for (size_t i = 1; i < a.size(); ++i)
        EXPECT_NE(a[i], a[i - 1]) << i;
    EXPECT_NE(a, b);
    EXPECT_EQ(lives(1), a);
}

namespace
{
// The particles, as numbers to compare.
std::vector<float> ParticlesOf(const fxParticleEmitter& e)
{
    std::vector<float> v;
    for (const fxParticleEmitter::Particle& p : e._aParticles)
        v.insert(v.end(), {p._vPos.x, p._vPos.y, p._vVelocity.x, p._fAge, p._fLifeTime});
    return v;
}
} // namespace

// However far the first frame falls into an item, and however long its particles live (a life of
// minutes, one past every bound, one that is not a number), the emitter runs what a frame's
// budget buys: about one unit of work a live particle a tick. It still shows the particles of the
// ticks it ran, moving.
TEST_F(ParticleEmitterTest, AFarStartRunsTheTicksAFramesBudgetBuys)
{
    struct Case
    {
        const char* what;
        float fLife;
        float fStart;  // seconds into the item of the first frame
        long nAtLeast; // ticks run
    } cases[] = {
        {"a life of ten minutes, 700 s in", 600.0f, 700.0f, 60},
        {"a life of ten minutes, 1e6 s in", 600.0f, 1.0e6f, 60},
        {"a life past every bound", 1.0e30f, 700.0f, 60},
        // None: nothing outlives the tick after its birth, two ticks are the whole memory.
        {"a life that is not a number", std::nanf(""), 700.0f, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto e = NewEmitter();
        e->_nEnd = 1 << 30;
        e->_nEmission = 60000; // a thousand a tick, up to the cap
        e->_nParticleMax = 5000;
        e->_fLifeTimeMin = e->_fLifeTimeMax = c.fLife;
        e->SetState(State_EffectStarted);
        const rvSimulationTicks::Plan plan = e->AdvanceTo(c.fStart);
        EXPECT_EQ(plan.nEnd, rvSimulationTicks::TickAt(c.fStart));
        EXPECT_GE(plan.Count(), c.nAtLeast);
        // A life that is not a number is none: each tick's particles go at the next.
        const double fLive = std::isnan(c.fLife) ? 1000.0 : 5000.0;
        EXPECT_EQ(double(e->_aParticles.size()), fLive);
        EXPECT_LE(double(plan.Count()) * (fLive + rvSimulationTicks::kTickCost), rvSimulationTicks::kFrameBudget * 1.5);
        // The next frame is play: its ticks, the particles moved (a quarter of a second: a float
        // holds no finer step a million seconds in).
        const std::vector<float> before = ParticlesOf(*e);
        EXPECT_EQ(e->AdvanceTo(c.fStart + 0.25f).Count(), 15);
        EXPECT_NE(ParticlesOf(*e), before);
    }
}

// An item that lasts longer than ten minutes moves all along: frames past them run their ticks,
// and a move back to a time played restores the nearest snapshot (its particles live longer than
// their spacing) and finds what a run from the start finds there.
TEST_F(ParticleEmitterTest, ALongItemMovesAndAMoveBackRestoresASnapshot)
{
    const auto newEmitter = []()
    {
        auto e = NewEmitter();
        e->_sName = "Embers";
        e->_nEnd = 1 << 30;
        e->_nEmission = 30;
        e->_fLifeTimeMin = 8.0f;
        e->_fLifeTimeMax = 40.0f;
        e->_fGravityMin = e->_fGravityMax = 0.0f;
        e->SetState(State_EffectStarted);
        return e;
    };
    auto e = newEmitter();
    for (float t = 0.0f; t < 30.0f; t += 0.25f)
        e->AdvanceTo(t);
    EXPECT_GE(e->_Ticks.Snapshots(), 5u);
    const rvSimulationTicks::Plan back = e->AdvanceTo(17.5f);
    EXPECT_EQ(back.eStart, rvSimulationTicks::Plan::kRestore);
    EXPECT_EQ(back.nFirst, 15 * 60);
    auto alone = newEmitter();
    EXPECT_EQ(alone->AdvanceTo(17.5f).eStart, rvSimulationTicks::Plan::kGoOn);
    ASSERT_FALSE(alone->_aParticles.empty());
    EXPECT_EQ(ParticlesOf(*e), ParticlesOf(*alone));

    // Past ten minutes: each frame its ticks, the particles moving, those born there among them.
    e->AdvanceTo(650.0f);
    for (int i = 1; i <= 8; ++i)
    {
        const std::vector<float> before = ParticlesOf(*e);
        EXPECT_EQ(e->AdvanceTo(650.0f + 0.25f * float(i)).Count(), 15) << i;
        EXPECT_NE(ParticlesOf(*e), before) << i;
    }
    EXPECT_EQ(e->_nTick, 652 * 60);
}

// A driven life is read at each tick's time, and the emitter remembers the longest it read: a move
// back to a time whose life is short still finds the particles born while it was long.
TEST_F(ParticleEmitterTest, AMoveBackFindsTheParticlesOfTheLongestDrivenLife)
{
    fxDescriptor* d = fxParticleEmitter::RegisterAttributes();
    auto e = NewEmitter();
    e->_nEmission = 30;
    e->_fLifeTimeMin = 0.2f;
    // "LifeTime Max" from 20 s at the start down to 0.2 s at 8 s.
    auto* pDriver = static_cast<SinusDriver*>(e->SetDriver(d->FindAttrib("LifeTime Max"), NoneDriver::DRIVER_SINUS));
    ASSERT_NE(pDriver, nullptr);
    pDriver->_fMin = 0.2f;
    pDriver->_fMax = 20.0f;
    pDriver->_Period[0] = 16.0f;
    pDriver->_Phase[0] = 0.25f;
    std::vector<float> aTimes;
    for (int i = 0; i <= 80; ++i)
        aTimes.push_back(float(i / 10.0));
    FramesAt(*e, aTimes);
    const std::vector<float> at8 = ParticlesOf(*e);
    ASSERT_TRUE(std::any_of(e->_aParticles.begin(), e->_aParticles.end(),
                            [](const fxParticleEmitter::Particle& p) { return p._fAge > 6.0f; }));
    FramesAt(*e, {10.0f, 8.0f});
    EXPECT_EQ(ParticlesOf(*e), at8);
}

// A stop asked while a far move runs ends it within a few of the clock's stop checks.
TEST_F(ParticleEmitterTest, AStopEndsAFarMove)
{
    rvTest::StopGuard guard;
    static int s_nAsked = 0;
    s_nAsked = 0;
    rvStop::pfnLoadingCheck = []() { return ++s_nAsked >= 2; };
    auto e = NewEmitter();
    e->_nEnd = 1 << 30;
    e->_fLifeTimeMin = e->_fLifeTimeMax = 300.0f;
    e->SetState(State_EffectStarted);
    const rvSimulationTicks::Plan plan = e->AdvanceTo(200.0f);
    EXPECT_TRUE(plan.bStopped);
    EXPECT_EQ(plan.Count(), 2 * rvSimulationTicks::kStopCheckTicks);
    EXPECT_EQ(e->_nTick, plan.nEnd);
}

// The seed of each item: a named item of the top-level timeline draws the numbers of its name (as
// it always has: the demo's are all such), any other item numbers of its own place. Two unnamed
// emitters, a second item of one name, and one nested timeline played by two items all differ.
TEST_F(ParticleEmitterTest, EachItemDrawsNumbersOfItsOwnPlace)
{
    fxDescriptor* d = fxParticleEmitter::RegisterAttributes();
    fxSequence::RegisterAttributes();
    rvSequence seq(false);
    const auto add = [d](rvSequence& s, const char* pszName)
    {
        auto* e = static_cast<fxParticleEmitter*>(fxParticleEmitter::Create(d));
        if (pszName) e->_sName = pszName;
        e->_nEnd = 600;
        e->_nInitialCount = 20;
        s.AddEffect(e);
        return e;
    };
    fxParticleEmitter* pNamed = add(seq, "Sparks");
    fxParticleEmitter* pUnnamed = add(seq, nullptr);
    fxParticleEmitter* pUnnamed2 = add(seq, nullptr);
    fxParticleEmitter* pSecond = add(seq, "Sparks");
    // Two items playing one nested timeline, its items in each as a load of its file leaves them.
    auto* pPartA = static_cast<fxSequence*>(fxSequence::Create(fxSequence::GetDescriptor()));
    auto* pPartB = static_cast<fxSequence*>(fxSequence::Create(fxSequence::GetDescriptor()));
    seq.AddEffect(pPartA);
    seq.AddEffect(pPartB);
    pPartA->_Sequence._pParentEffect = pPartA;
    pPartB->_Sequence._pParentEffect = pPartB;
    fxParticleEmitter* pInA = add(pPartA->_Sequence, "Sparks");
    fxParticleEmitter* pInB = add(pPartB->_Sequence, "Sparks");
    const struct
    {
        const char* what;
        fxParticleEmitter* e;
    } rows[] = {
        {"named, top level", pNamed},   {"unnamed", pUnnamed}, {"unnamed, the second", pUnnamed2},
        {"a second of a name", pSecond}, {"in a nested timeline", pInA}, {"the same, played again", pInB},
    };
    std::vector<std::vector<float>> aParticles;
    std::vector<uint32_t> aSeeds;
    for (const auto& r : rows)
    {
        Frame(*r.e, 0.1f);
        aParticles.push_back(ParticlesOf(*r.e));
        aSeeds.push_back(r.e->_nSeed);
        ASSERT_EQ(r.e->_aParticles.size(), 20u + 25u) << r.what;
    }
    // The names' own seeds (FNV-1a of the name) where they are kept: the first of a name at the top.
    EXPECT_EQ(aSeeds[0], 0x0285387bu);
    EXPECT_EQ(aSeeds[0], rvSeedOfName("Sparks"));
    EXPECT_EQ(aSeeds[1], rvSeedOfName("fxParticleEmitter"));
    for (size_t i = 0; i < aSeeds.size(); ++i)
        for (size_t j = 0; j < i; ++j)
        {
            EXPECT_NE(aSeeds[i], aSeeds[j]) << rows[i].what << " / " << rows[j].what;
            EXPECT_NE(aParticles[i], aParticles[j]) << rows[i].what << " / " << rows[j].what;
        }
    // The nested timelines were never started (their items were put there by hand): each lets its
    // own go, then the timeline takes down what it holds.
    pPartA->_Sequence.Clear();
    pPartB->_Sequence.Clear();
    seq.Clear();
}

// What the simulations hold together is bounded (rvSimulationMemory), nested timelines included:
// with room for 250 particles, three emitters of 100 (the last in a nested timeline), started in
// turn, hold 100, 100 and 50. The first two are what they are without the bound; the last is named
// once. A stopped emitter gives its room back: a restart of the last then holds its 100.
TEST_F(ParticleEmitterTest, EmittersPastTheSimulationsBoundRunSmaller)
{
    fxDescriptor* d = fxParticleEmitter::RegisterAttributes();
    fxSequence::RegisterAttributes();
    struct Timeline
    {
        rvSequence seq{false};
        fxSequence* pPart = static_cast<fxSequence*>(fxSequence::Create(fxSequence::GetDescriptor()));
        std::vector<fxParticleEmitter*> apEmitters;
        explicit Timeline(fxDescriptor* d)
        {
            const auto add = [this, d](rvSequence& s, const char* pszName)
            {
                auto* e = static_cast<fxParticleEmitter*>(fxParticleEmitter::Create(d));
                e->_sName = pszName;
                e->_nEnd = 600;
                e->_nInitialCount = 60;
                e->_nEmission = 600;
                e->_nParticleMax = 100;
                e->_fLifeTimeMin = e->_fLifeTimeMax = 100.0f;
                s.AddEffect(e);
                apEmitters.push_back(e);
            };
            add(seq, "First");
            add(seq, "Second");
            pPart->_nEnd = 600;
            pPart->_sName = "Part";
            seq.AddEffect(pPart);
            pPart->_Sequence._pParentEffect = pPart;
            add(pPart->_Sequence, "Nested");
            seq._fTime = 0.0f;
            seq._bPlaying = true;
            for (fxBase* fx : seq._apEffects)
                fx->SetState(State_SequenceStarted);
            seq.Update(0.0f);
            seq.Update(0.1f);
        }
        ~Timeline()
        {
            seq.Clear();
            EXPECT_EQ(rvSimulationMemory::Held(), 0u);
        }
    };
    struct BoundGuard
    {
        const uint64_t nWas = rvSimulationMemory::Bound();
        ~BoundGuard() { rvSimulationMemory::Bound() = nWas; }
    } guard;
    std::vector<std::vector<float>> aUnbounded;
    {
        Timeline t(d);
        for (fxParticleEmitter* e : t.apEmitters)
        {
            EXPECT_EQ(e->_aParticles.size(), 100u) << e->_sName;
            aUnbounded.push_back(ParticlesOf(*e));
        }
    }
    rvSimulationMemory::Bound() = 250 * fxParticleEmitter::kParticleBytes;
    rvForgetFirstTimes();
    testing::internal::CaptureStderr();
    {
        Timeline t(d);
        const std::string sSaid = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ParticlesOf(*t.apEmitters[0]), aUnbounded[0]);
        EXPECT_EQ(ParticlesOf(*t.apEmitters[1]), aUnbounded[1]);
        EXPECT_EQ(t.apEmitters[2]->_aParticles.size(), 50u);
        // Said once (the nested timeline, made by hand, names no file of its own: said too).
        const std::string sLine = "morvane: warning: fxParticleEmitter \"Nested\" in fxSequence \"Part\" runs with 50 of its 100 particles: "
                                  "the simulations of the timeline hold " +
                                  std::to_string(rvSimulationMemory::Bound()) +
                                  " bytes at most together, and the items before it hold the rest\n";
        EXPECT_NE(sSaid.find(sLine), std::string::npos) << sSaid;
        EXPECT_EQ(sSaid.find("runs with"), sSaid.rfind("runs with")) << sSaid;
        t.apEmitters[0]->SetState(State_SequenceStarted);
        EXPECT_EQ(rvSimulationMemory::Held(), 150 * fxParticleEmitter::kParticleBytes);
        t.apEmitters[2]->SetState(State_SequenceStarted);
        Frame(*t.apEmitters[2], 0.1f);
        EXPECT_EQ(t.apEmitters[2]->_aParticles.size(), 100u);
    }
}
