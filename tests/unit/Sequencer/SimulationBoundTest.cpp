// Every byte a simulation holds is held through its account in the bound of what the simulations
// hold together (rvSimulationMemory), whatever its class: one table of the simulation classes, each
// an item at its bounds (reduced sizes) and its accounts, each with a walk of the state it holds,
// made from the state itself (its elements, their tables, every list at its capacity). Alone, each
// account holds at least what its state takes; together past a lowered bound, they hold the bound
// at most and those past it are named; stopped, each gives back all but what it keeps from its
// Init.
#include "../effects/CollectingDisplayTest.h"
#include "Sequencer/rvSequence.h"
#include "Sequencer/rvSimulationMemory.h"
#include "VectorScene/VectorSceneLine.h"
#include "effects/fxAsteroid/fxAsteroid.h"
#include "effects/fxParticleEmitter/fxParticleEmitter.h"
#include "effects/fxSwarm/fxSwarm.h"
#include "rvMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
// What one account of an item holds (its elements' bytes, from the ledger) beside what the state
// it holds them for takes, counted from the state itself (lists at their capacity).
struct Part
{
    std::string sWhat;
    uint64_t nBytes = 0;
    uint64_t nHeld = 0;
    bool bKept = false; // made by Init and kept while the item is stopped (a flock's start)
};

// A simulation class in the table.
struct Simulation
{
    const char* pszName;
    // An item at its bounds, reduced, not started; copies of other numbers are items of their own
    // (their seed: nothing made at Init is shared).
    std::function<rvTest::EffectPtr<fxBase>(int nCopy)> make;
    // Its accounts, each with the state it holds.
    std::function<std::vector<Part>(const fxBase&)> parts;
};

template <class T> const T& As(const fxBase& e)
{
    return static_cast<const T&>(e);
}

template <class T> uint64_t CapacityBytes(const std::vector<T>& a)
{
    return uint64_t(a.capacity()) * sizeof(T);
}

// An emitter's particles and the lines that draw them, held by the emitter's account.
Part Particles(const fxParticleEmitter& e)
{
    return {"particles", CapacityBytes(e._aParticles) + e._VectorScene.HeldBytes() - sizeof(VectorScene),
            const_cast<fxParticleEmitter&>(e)._Ticks.Held().Elements()};
}

// A flock's boids with their trails.
uint64_t BoidsBytes(const std::vector<fxSwarm::Boid>& aBoids)
{
    uint64_t n = CapacityBytes(aBoids);
    for (const fxSwarm::Boid& b : aBoids)
        n += CapacityBytes(b._aTrail);
    return n;
}

// The game's live keys: turning, thrusting and firing all the time, so that its bullets, trails,
// cracked rocks and bursts come.
uint8_t Firing()
{
    return fxAsteroid::INPUT_FIRE | fxAsteroid::INPUT_LEFT | fxAsteroid::INPUT_THRUST;
}

const Simulation kSimulations[] = {
    {"emitter",
     [](int nCopy)
     {
         // A timeline's emitter (one another effect owns keeps its particles when stopped).
         static rvSequence s_timeline(false);
         auto e = rvTest::NewStoppedOnDelete<fxParticleEmitter>();
         e->_pSequence = &s_timeline;
         e->SetSeed(uint32_t(nCopy));
         e->_nInitialCount = 1500;
         e->_nEmission = 3000;
         e->_nParticleMax = 3000;
         e->_fLifeTimeMin = 1.0f;
         e->_fLifeTimeMax = 2.0f;
         e->_nEnd = 60 * 60;
         return rvTest::EffectPtr<fxBase>(e.release());
     },
     [](const fxBase& e) { return std::vector<Part>{Particles(As<fxParticleEmitter>(e))}; }},
    {"flock",
     [](int nCopy)
     {
         auto s = rvTest::NewStoppedOnDelete<fxSwarm>();
         s->_nRandomSeed = nCopy;
         s->_nBoidCount = 300;
         s->_nDrawLength = 40;
         s->_nSkipFrames = 21;
         s->_nEnd = 60 * 60;
         return rvTest::EffectPtr<fxBase>(s.release());
     },
     [](const fxBase& e)
     {
         fxSwarm& s = const_cast<fxSwarm&>(As<fxSwarm>(e));
         std::vector<Part> aParts{{"boids and their tables",
                                   BoidsBytes(s._aBoids) + CapacityBytes(s._aNeighbours) + CapacityBytes(s._aCellOf) +
                                       CapacityBytes(s._aCellNext) + CapacityBytes(s._Grid.aStart) +
                                       CapacityBytes(s._Grid.aBoids) + CapacityBytes(s._Grid.aCells),
                                   s._Ticks.Held().Elements()}};
         if (s._pStart) aParts.push_back({"start", BoidsBytes(s._pStart->flock.aBoids), s._pStart->held.Elements(), true});
         return aParts;
     }},
    {"game",
     [](int nCopy)
     {
         auto g = rvTest::NewStoppedOnDelete<fxAsteroid>();
         g->_nRandomSeed = nCopy;
         g->_sRecordFile = "no/such/file.input";
         g->_nEnd = 60 * 600;
         g->_fShootCooldown = 0.0f;
         return rvTest::EffectPtr<fxBase>(g.release());
     },
     [](const fxBase& e)
     {
         fxAsteroid& g = const_cast<fxAsteroid&>(As<fxAsteroid>(e));
         // Its rocks, bullets and the emitters it made as it played (the reactor's and the
         // explosion's are the item's own from its making) through its account; each emitter's
         // particles through the emitter's.
         Part state{"rocks, bullets and emitters", CapacityBytes(g._aBullets), g._Ticks.Held().Elements()};
         std::vector<Part> aParts{Particles(*g._pReactor), Particles(*g._pExplosion)};
         for (const fxAsteroid::Rock* pRock : g._apRocks)
             state.nBytes += sizeof(pRock) + sizeof(*pRock) + pRock->_VectorScene.HeldBytes() - sizeof(VectorScene);
         for (const fxAsteroid::Bullet& b : g._aBullets)
             if (b._pTrail)
             {
                 state.nBytes += sizeof(fxParticleEmitter*) + sizeof(fxParticleEmitter);
                 aParts.push_back(Particles(*b._pTrail));
             }
         for (const fxParticleEmitter* pBurst : g._apEmitters)
         {
             state.nBytes += sizeof(fxParticleEmitter*) + sizeof(fxParticleEmitter);
             aParts.push_back(Particles(*pBurst));
         }
         aParts.push_back(state);
         return aParts;
     }},
};

// What the parts of the items take, in all.
uint64_t StateBytes(const std::vector<const fxBase*>& apItems, const std::vector<const Simulation*>& apSims)
{
    uint64_t n = 0;
    for (size_t i = 0; i < apItems.size(); ++i)
        for (const Part& part : apSims[i]->parts(*apItems[i]))
            n += part.nBytes;
    return n;
}

class SimulationBoundTest : public rvTest::CollectingDisplayTest
{
protected:
    void SetUp() override
    {
        CollectingDisplayTest::SetUp();
        _nBoundWas = rvSimulationMemory::Bound();
        _pfnInputWas = fxAsteroid::_pfnPollInput;
        fxAsteroid::_pfnPollInput = &Firing;
        rvForgetFirstTimes();
    }
    void TearDown() override
    {
        rvSimulationMemory::Bound() = _nBoundWas;
        fxAsteroid::_pfnPollInput = _pfnInputWas;
        EXPECT_EQ(rvSimulationMemory::Held(), 0u) << "an item outlived its test";
        CollectingDisplayTest::TearDown();
    }
    // Frames of a thirtieth of a second, all the items in each, until fSeconds; fnEach after each.
    void Play(const std::vector<rvTest::EffectPtr<fxBase>>& apItems, float fSeconds,
              const std::function<void()>& fnEach)
    {
        for (int f = 0; f < int(fSeconds * 30.0f); ++f)
        {
            for (const rvTest::EffectPtr<fxBase>& p : apItems)
                Frame(*p, 1.0f / 30.0f);
            fnEach();
        }
    }
    uint64_t _nBoundWas = 0;
    fxAsteroid::InputPollFn _pfnInputWas = nullptr;
};
} // namespace

// Alone, every byte of its state is held by the account that holds it (its snapshots beside
// them), at every frame; and its state is not empty, or the walk would prove nothing.
TEST_F(SimulationBoundTest, EachSimulationKeepsWithinWhatItHolds)
{
    for (const Simulation& sim : kSimulations)
    {
        SCOPED_TRACE(sim.pszName);
        std::vector<rvTest::EffectPtr<fxBase>> apItems;
        apItems.push_back(sim.make(0));
        const fxBase& item = *apItems[0];
        uint64_t nMost = 0;
        Play(apItems, 3.0f,
             [&]
             {
                 uint64_t nState = 0, nHeld = 0;
                 for (const Part& part : sim.parts(item))
                 {
                     ASSERT_LE(part.nBytes, part.nHeld) << part.sWhat;
                     nState += part.nBytes;
                     nHeld += part.nHeld;
                 }
                 ASSERT_EQ(nHeld, rvSimulationMemory::Held() - rvSimulationMemory::SnapshotBytes());
                 nMost = std::max(nMost, nState);
             });
        EXPECT_GT(nMost, 100000u);
    }
}

// Two items of every class at their bounds, past a bound lowered to about what one of each holds
// alone: what the ledger holds, and what their states take, stay within the bound at every frame;
// those past it run smaller and are named.
TEST_F(SimulationBoundTest, TogetherAtTheirBoundsTheyHoldTheBoundAtMost)
{
    uint64_t nAlone = 0;
    for (const Simulation& sim : kSimulations)
    {
        std::vector<rvTest::EffectPtr<fxBase>> apItems;
        apItems.push_back(sim.make(0));
        uint64_t nMost = 0;
        Play(apItems, 2.0f,
             [&] { nMost = std::max(nMost, rvSimulationMemory::Held() - rvSimulationMemory::SnapshotBytes()); });
        nAlone += nMost;
    }
    rvSimulationMemory::Bound() = nAlone;
    std::vector<rvTest::EffectPtr<fxBase>> apItems;
    std::vector<const fxBase*> apState;
    std::vector<const Simulation*> apSims;
    for (int nCopy = 0; nCopy < 2; ++nCopy)
        for (const Simulation& sim : kSimulations)
        {
            apItems.push_back(sim.make(nCopy));
            apItems.back()->_sName = std::string(sim.pszName) + std::to_string(nCopy);
            apState.push_back(apItems.back().get());
            apSims.push_back(&sim);
        }
    testing::internal::CaptureStderr();
    Play(apItems, 3.0f,
         [&]
         {
             ASSERT_LE(rvSimulationMemory::Held(), rvSimulationMemory::Bound());
             ASSERT_LE(StateBytes(apState, apSims), rvSimulationMemory::Bound());
         });
    const std::string sSaid = testing::internal::GetCapturedStderr();
    EXPECT_NE(sSaid.find("runs with"), std::string::npos) << sSaid;
}

// Stopped (its window ends), an item lets its state go and gives its room back: the ledger holds
// what its Init made and no more (a flock's start, held before and after).
TEST_F(SimulationBoundTest, AStoppedSimulationGivesItsRoomBack)
{
    for (const Simulation& sim : kSimulations)
    {
        SCOPED_TRACE(sim.pszName);
        std::vector<rvTest::EffectPtr<fxBase>> apItems;
        apItems.push_back(sim.make(0));
        fxBase& item = *apItems[0];
        Play(apItems, 1.0f, [] {});
        item.SetState(State_SequenceStarted);
        uint64_t nKept = 0;
        for (const Part& part : sim.parts(item))
        {
            if (part.bKept)
            {
                nKept += part.nBytes;
                continue;
            }
            EXPECT_EQ(part.nBytes, 0u) << part.sWhat;
            EXPECT_EQ(part.nHeld, 0u) << part.sWhat;
        }
        EXPECT_EQ(rvSimulationMemory::Held(), nKept);
        // Played again, it holds as it did.
        Play(apItems, 0.5f, [] {});
        EXPECT_GT(rvSimulationMemory::Held(), nKept);
    }
}
