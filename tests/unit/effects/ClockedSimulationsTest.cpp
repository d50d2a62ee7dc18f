// The flock, the sea, the attractor and the circuit board on the simulation clock, made small: a
// far first frame runs what a frame's budget affords for what a tick of each costs, an item longer
// than ten minutes keeps moving, a stop asked in the middle of a move ends it, and a move back
// starts from the last snapshot before it and shows what play showed. The ticks a frame runs are
// counted through the values the clock applies at each tick's time.
#include "CollectingDisplayTest.h"
#include "RowPath.h"

#include "Display/rvBufferDisplay.h"
#include "Factory/Drivers/NoneDriver.h"
#include "Factory/fxDescriptor.h"
#include "StopGuard.h"
#include "effects/fxBackCircuit/fxBackCircuit.h"
#include "effects/fxLorenz/fxLorenz.h"
#include "effects/fxSea/fxSea.h"
#include "effects/fxSwarm/fxSwarm.h"

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A driver that gives no value and notes every time it is asked for one: the clock asks for the
// values of a restart's time, of each tick's, and of the frame's after the ticks.
class TimesAsked : public NoneDriver
{
public:
    TimesAsked(fxBase* pEffect, AttribDesc* pAttrib) : NoneDriver(pEffect, pAttrib) {}
    float GetValue(float fTime, bool) override
    {
        aTimes.push_back(fTime);
        return std::numeric_limits<float>::infinity();
    }
    std::vector<float> aTimes;
};

// One of the simulations: how it is made small, and what it shows of itself.
struct Simulation
{
    const char* pszName;
    std::function<fxBase*()> make;
    std::function<rvSimulationTicks&(fxBase&)> ticks;
    std::function<double(fxBase&)> cost;
    std::function<std::vector<float>(fxBase&)> state;
    std::function<size_t(fxBase&)> elements; // boids, waves, dots' room, electrons
};

template <class T> T& As(fxBase& e)
{
    return static_cast<T&>(e);
}

const Simulation kSimulations[] = {
    {"flock",
     []
     {
         fxSwarm* s = static_cast<fxSwarm*>(fxSwarm::Create(fxSwarm::RegisterAttributes()));
         s->_nBoidCount = 30;
         s->_nSpawnCount = 3;
         s->_nDrawLength = 4;
         s->_vAquariumSize = glm::vec3(20.0f);
         s->SetState(State_EffectStarted);
         return static_cast<fxBase*>(s);
     },
     [](fxBase& e) -> rvSimulationTicks& { return As<fxSwarm>(e)._Ticks; },
     [](fxBase& e) { return As<fxSwarm>(e).TickCost(); },
     [](fxBase& e)
     {
         std::vector<float> v;
         for (const fxSwarm::Boid& b : As<fxSwarm>(e)._aBoids)
             v.insert(v.end(), {b._vPos.x, b._vPos.y, b._vPos.z, b._vVelocity.x, float(b._aTrail.size())});
         return v;
     },
     [](fxBase& e) { return size_t(As<fxSwarm>(e)._nBoidCount); }},
    {"sea",
     []
     {
         fxSea* s = static_cast<fxSea*>(fxSea::Create(fxSea::RegisterAttributes()));
         s->_nWaveCount = 20;
         s->SetState(State_EffectStarted);
         return static_cast<fxBase*>(s);
     },
     [](fxBase& e) -> rvSimulationTicks& { return As<fxSea>(e)._Ticks; },
     [](fxBase& e) { return As<fxSea>(e).TickCost(); },
     [](fxBase& e)
     {
         std::vector<float> v{float(As<fxSea>(e)._nRandomState)};
         for (const fxSeaWave& w : As<fxSea>(e)._aWaves)
             v.insert(v.end(), {w.x, w.z, w.fAge, w.fLife});
         return v;
     },
     [](fxBase& e) { return size_t(As<fxSea>(e)._nWaveCount); }},
    {"attractor",
     []
     {
         fxLorenz* l = static_cast<fxLorenz*>(fxLorenz::Create(fxLorenz::RegisterAttributes()));
         l->_nSeed = 99;
         l->_nCountStart = 50;
         l->_nCountMax = 400;
         l->_nSpawnPerSec = 60;
         l->SetState(State_EffectStarted);
         return static_cast<fxBase*>(l);
     },
     [](fxBase& e) -> rvSimulationTicks& { return As<fxLorenz>(e)._Ticks; },
     [](fxBase& e) { return As<fxLorenz>(e).TickCost(); },
     [](fxBase& e)
     {
         std::vector<float> v{float(As<fxLorenz>(e)._nSpawned)};
         for (const fxLorenz::Dot& d : As<fxLorenz>(e)._aDots)
             v.insert(v.end(), {d._Point.x, d._Point.y, d._Point.z, d._fFadeIn});
         return v;
     },
     [](fxBase& e) { return As<fxLorenz>(e)._aDots.capacity(); }},
    {"circuit board",
     []
     {
         fxBackCircuit* c = static_cast<fxBackCircuit*>(fxBackCircuit::Create(fxBackCircuit::RegisterAttributes()));
         const std::string png = rvTest::RowPath();
         EXPECT_TRUE(c->LoadPath(reinterpret_cast<const uint8_t*>(png.data()), int(png.size())));
         c->_nRandomState = 5;
         c->_nElectronCount = 4;
         c->_vSpeed01 = glm::vec2(7.0f, 23.0f);
         c->FitElectronCount();
         c->_vStartElectrons = c->_vElectrons;
         c->_nStartRandomState = c->_nRandomState;
         return static_cast<fxBase*>(c);
     },
     [](fxBase& e) -> rvSimulationTicks& { return As<fxBackCircuit>(e)._Ticks; },
     [](fxBase& e) { return As<fxBackCircuit>(e).TickCost(); },
     [](fxBase& e)
     {
         const fxBackCircuit& c = As<fxBackCircuit>(e);
         std::vector<float> v{c._vPixelScroll.x, c._vUVScroll.x};
         for (const fxBackCircuit::ELECTRON& x : c._vElectrons)
             v.insert(v.end(), {x._vPos.x, x._vPos.y, x._vPrevPos.x});
         return v;
     },
     [](fxBase& e) { return As<fxBackCircuit>(e)._vElectrons.size(); }},
};

class ClockedSimulationsTest : public rvTest::CollectingDisplayTest
{
protected:
    void SetUp() override
    {
        CollectingDisplayTest::SetUp();
        _Buffer._nWidth = 320;
        _Buffer._nHeight = 180;
        _pSavedBuffer = rvSceneDisplay::_pCurrentBuffer;
        rvSceneDisplay::_pCurrentBuffer = &_Buffer;
    }
    void TearDown() override
    {
        rvSceneDisplay::_pCurrentBuffer = _pSavedBuffer;
        CollectingDisplayTest::TearDown();
    }
    // The simulation made, an hour long without fades, with a driver that counts what it is asked.
    rvTest::EffectPtr<fxBase> Make(const Simulation& sim)
    {
        rvTest::EffectPtr<fxBase> e(sim.make());
        e->_nEnd = 60 * 60 * 60;
        e->_fFadeIn = e->_fFadeOut = 0.0f;
        AttribDesc* pAttrib = e->_pDescriptor->FindAttrib("FadeIn");
        EXPECT_NE(pAttrib, nullptr);
        _pAsked = new TimesAsked(e.get(), pAttrib);
        e->_apAttribDrivers.push_back(_pAsked);
        return e;
    }
    // A frame at local time t; the ticks it ran: the times asked, less the frame's own after its
    // ticks and, for a frame that put the state back to its start (bRestart), the restart's.
    long At(fxBase& e, float t, bool bRestart = false)
    {
        _pDisplay->npoints = 0;
        _pDisplay->ndots = 0;
        _pAsked->aTimes.clear();
        e._fTime = t;
        e.Render();
        const long nAsked = long(_pAsked->aTimes.size());
        return nAsked == 0 ? 0 : nAsked - 1 - (bRestart ? 1 : 0);
    }
    TimesAsked* _pAsked = nullptr;
    rvBufferDisplay _Buffer;
    rvBufferDisplay* _pSavedBuffer = nullptr;
};
} // namespace

// An item starting a million seconds before the timeline's 0: its first frame runs no more ticks
// than the frame's budget affords at what a tick costs, and shows the state at its own time (started
// afresh, not from the item's start).
TEST_F(ClockedSimulationsTest, AFarFirstFrameRunsWhatTheBudgetAffords)
{
    for (const Simulation& sim : kSimulations)
    {
        SCOPED_TRACE(sim.pszName);
        rvTest::EffectPtr<fxBase> e = Make(sim);
        // A tick costs a tenth of a unit an element at least (a wave aged, the cheapest).
        ASSERT_GT(sim.elements(*e), 0u);
        EXPECT_GE(sim.cost(*e), 0.1 * double(sim.elements(*e)));
        const long nAffordable = rvSimulationTicks::Affordable(sim.cost(*e));
        ASSERT_GT(nAffordable, 0);
        ASSERT_LT(nAffordable, 1000000);
        const long nRun = At(*e, 1.0e6f, true);
        EXPECT_GT(nRun, 0);
        EXPECT_LE(nRun, nAffordable);
        EXPECT_EQ(sim.ticks(*e).Done(), rvSimulationTicks::TickAt(1.0e6));
        EXPECT_FALSE(sim.ticks(*e).Exact());
    }
}

// Ten minutes are nothing special: a frame past them, then two seconds of play, and every one
// has moved.
TEST_F(ClockedSimulationsTest, AnItemLongerThanTenMinutesKeepsMoving)
{
    for (const Simulation& sim : kSimulations)
    {
        SCOPED_TRACE(sim.pszName);
        rvTest::EffectPtr<fxBase> e = Make(sim);
        At(*e, 700.0f);
        const std::vector<float> before = sim.state(*e);
        long nRun = 0;
        for (int i = 1; i <= 120; ++i)
            nRun += At(*e, float(700.0 + i / 60.0));
        EXPECT_EQ(nRun, 120);
        EXPECT_NE(sim.state(*e), before);
    }
}

// A stop (Escape, a signal) asked while a frame moves far: the move ends at the next look, every
// kStopCheckTicks ticks, short of the time.
TEST_F(ClockedSimulationsTest, AStopAskedMidMoveEndsIt)
{
    for (const Simulation& sim : kSimulations)
    {
        SCOPED_TRACE(sim.pszName);
        rvTest::EffectPtr<fxBase> e = Make(sim);
        rvTest::StopGuard guard;
        rvStop::pfnLoadingCheck = [] { return true; };
        EXPECT_EQ(At(*e, 1.0e6f, true), rvSimulationTicks::kStopCheckTicks);
        EXPECT_LT(sim.ticks(*e).Done(), rvSimulationTicks::TickAt(1.0e6));
    }
}

// Twelve seconds of play keep snapshots at 5 and 10 s: a move back to 7 s starts from the one at
// 5 s (two seconds of ticks, not seven) and shows what play showed at 7 s.
TEST_F(ClockedSimulationsTest, AMoveBackStartsFromASnapshotAndShowsWhatPlayShowed)
{
    for (const Simulation& sim : kSimulations)
    {
        SCOPED_TRACE(sim.pszName);
        rvTest::EffectPtr<fxBase> e = Make(sim);
        std::vector<float> played;
        for (int i = 0; i <= 12 * 60; ++i)
        {
            At(*e, float(i / 60.0));
            if (i == 7 * 60) played = sim.state(*e);
        }
        EXPECT_EQ(sim.ticks(*e).Snapshots(), 2u);
        EXPECT_EQ(At(*e, 7.0f), 2 * rvSimulationTicks::kPerSecond);
        EXPECT_EQ(sim.state(*e), played);
    }
}
