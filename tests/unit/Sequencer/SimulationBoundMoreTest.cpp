// The attractor, the sea, the heart trace, the logo circles, the circuit board and the eyes' layers
// hold their elements in the bound of what the simulations hold together (rvSimulationMemory), made
// small: with room for fewer than it asks, an item runs with those that fit, holds no more than the
// bound, is named once, and gives its room back when it stops (or goes), so that it runs whole again
// once the room is there.
#include "../effects/CollectingDisplayTest.h"
#include "../effects/RowPath.h"

#include "Sequencer/rvSimulationMemory.h"
#include "effects/fxBBC/fxBBC.h"
#include "effects/fxBackCircuit/fxBackCircuit.h"
#include "effects/fxECG/fxECG.h"
#include "effects/fxLorenz/fxLorenz.h"
#include "effects/fxSea/fxSea.h"
#include "effects/rvEyesUniverse/rvEyesUniverse.h"
#include "rvMessage.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
template <class T> T& As(fxBase& e)
{
    return static_cast<T&>(e);
}

// One class of simulation, made small: what it asks for, how it comes to hold it, what it runs
// with, and what gives it back.
struct Bounded
{
    const char* pszWhat; // as the message names its elements
    uint64_t nWanted;
    uint64_t nEach; // bytes of one
    uint64_t nFit;  // the elements the lowered bound leaves room for
    std::function<fxBase*()> make;
    std::function<void(fxBase&)> run;
    std::function<uint64_t(fxBase&)> count;
    std::function<void(fxBase&)> stop;
};

// A frame of a sixtieth of a second, the item started first when needed.
void Frame(fxBase& e)
{
    e.SetState(State_EffectStarted);
    e._fPendingDelta = 1.0f / 60.0f;
    e.Update();
}

void Stop(fxBase& e)
{
    e.SetState(State_DemoStoped);
}

const Bounded kBounded[] = {
    // The dots' room, held from Init (a stop keeps it: the next start plays Init's dots) to Kill.
    {"dots", 40, sizeof(fxLorenz::Dot), 25,
     []
     {
         fxLorenz* l = static_cast<fxLorenz*>(fxLorenz::Create(fxLorenz::RegisterAttributes()));
         l->_nSeed = 7;
         l->_nCountStart = 40;
         l->_nCountMax = 40;
         l->_nSpawnPerSec = 600;
         return static_cast<fxBase*>(l);
     },
     Frame, [](fxBase& e) { return uint64_t(As<fxLorenz>(e)._aDots.size()); }, Stop},
    {"waves", 40, sizeof(fxSeaWave), 25,
     []
     {
         fxSea* s = static_cast<fxSea*>(fxSea::Create(fxSea::RegisterAttributes()));
         s->_nWaveCount = 40;
         return static_cast<fxBase*>(s);
     },
     Frame, [](fxBase& e) { return uint64_t(As<fxSea>(e)._aWaves.size()); }, Stop},
    // The ring and the copy the drawing bends, four seconds on (a sample a tick).
    {"samples", fxECG::RING_SIZE, 2 * sizeof(fxECG::Sample), 125,
     [] { return fxECG::Create(fxECG::RegisterAttributes()); },
     [](fxBase& e)
     {
         e.SetState(State_EffectStarted);
         e._fTime = 4.0f;
         As<fxECG>(e).Trace();
     },
     [](fxBase& e) { return uint64_t(As<fxECG>(e)._HeartBeat._aSamples.size()); }, Stop},
    // The items with the rays and the morph of their spirals' most points, from Init to Kill.
    {"items", 40, sizeof(glm::vec3) + 17 * fxBBC::kPointBytes, 25,
     []
     {
         fxBBC* b = static_cast<fxBBC*>(fxBBC::Create(fxBBC::RegisterAttributes()));
         b->_nItemCount = 40;
         return static_cast<fxBase*>(b);
     },
     [](fxBase& e) { As<fxBBC>(e).BuildItems(true); },
     [](fxBase& e) { return uint64_t(As<fxBBC>(e)._aItems.size()); }, [](fxBase& e) { e.Kill(); }},
    // The electrons and those Init left, from Init to Kill.
    {"electrons", 40, 2 * sizeof(fxBackCircuit::ELECTRON), 25,
     []
     {
         fxBackCircuit* c = static_cast<fxBackCircuit*>(fxBackCircuit::Create(fxBackCircuit::RegisterAttributes()));
         c->_nElectronCount = 40;
         return static_cast<fxBase*>(c);
     },
     [](fxBase& e)
     {
         fxBackCircuit& c = As<fxBackCircuit>(e);
         const std::string png = rvTest::RowPath();
         if (!c._pPath)
         {
             EXPECT_TRUE(c.LoadPath(reinterpret_cast<const uint8_t*>(png.data()), int(png.size())));
         }
         c.FitElectronCount();
     },
     [](fxBase& e) { return uint64_t(As<fxBackCircuit>(e)._vElectrons.size()); }, [](fxBase& e) { e.Kill(); }},
    // The layers' travels: with no room the layers stand at their place.
    {"layer travels", 1, sizeof(rvEyesUniverse::Travels), 0,
     []
     {
         rvEyesUniverse* u = static_cast<rvEyesUniverse*>(rvEyesUniverse::Create(rvEyesUniverse::RegisterAttributes()));
         u->_afSpeed[0] = 30.0f;
         return static_cast<fxBase*>(u);
     },
     [](fxBase& e)
     {
         e._fTime = 1.0f;
         As<rvEyesUniverse>(e).Travel();
     },
     [](fxBase& e) { return uint64_t(As<rvEyesUniverse>(e)._Travel.ad[0] > 0.0); },
     [](fxBase& e) { As<rvEyesUniverse>(e).OnEffectStop(); }},
};

class SimulationBoundMoreTest : public rvTest::CollectingDisplayTest
{
protected:
    void TearDown() override
    {
        rvSimulationMemory::Bound() = _nBoundWas;
        CollectingDisplayTest::TearDown();
    }
    const uint64_t _nBoundWas = rvSimulationMemory::Bound();
};
} // namespace

TEST_F(SimulationBoundMoreTest, PastTheBoundAnItemRunsWithWhatFitsIsNamedOnceAndGivesItBack)
{
    for (const Bounded& b : kBounded)
    {
        SCOPED_TRACE(b.pszWhat);
        ASSERT_EQ(rvSimulationMemory::Held(), 0u);
        rvSimulationMemory::Bound() = (b.nFit + 1) * b.nEach - 1; // one element short of nFit + 1
        rvForgetFirstTimes();
        rvTest::EffectPtr<fxBase> e(b.make());
        e->_sName = "Late";
        testing::internal::CaptureStderr();
        b.run(*e);
        b.run(*e);
        const std::string sSaid = testing::internal::GetCapturedStderr();
        EXPECT_EQ(b.count(*e), b.nFit);
        EXPECT_LE(rvSimulationMemory::Held(), rvSimulationMemory::Bound());
        EXPECT_EQ(sSaid, "morvane: warning: " + rvSimulationMemory::Who(*e) + " runs with " + std::to_string(b.nFit) +
                             " of its " + std::to_string(b.nWanted) + " " + b.pszWhat +
                             ": the simulations of the timeline hold " + std::to_string(rvSimulationMemory::Bound()) +
                             " bytes at most together, and the items before it hold the rest\n");
        b.stop(*e);
        EXPECT_EQ(rvSimulationMemory::Held(), 0u);

        // The room there again, it runs whole.
        rvSimulationMemory::Bound() = _nBoundWas;
        b.run(*e);
        EXPECT_EQ(b.count(*e), b.nWanted);
        b.stop(*e);
        EXPECT_EQ(rvSimulationMemory::Held(), 0u);
    }
}
