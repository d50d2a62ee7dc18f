// The swarm on a vector display that only collects geometry: its attribute table, the seeded
// generator's bit layout, replay of a seed frame by frame, the grid across cell borders and the
// blind cone, the grid's neighbours against all pairs', the push, the walls, the counts that
// change while it runs, and the ticks: the flock at a time whatever frames led there (its far
// frames, long items, stops and moves back: ClockedSimulationsTest.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CollectingDisplayTest.h"
#include "Factory/Drivers/NoneDriver.h"
#include "Sequencer/rvSimulationMemory.h"
#include "effects/fxSwarm/fxSwarm.h"
#include "rvMessage.h"
#include "rvRandom.h"

namespace
{
using SwarmPtr = rvTest::EffectPtr<fxSwarm>;

class SwarmTest : public rvTest::CollectingDisplayTest
{
protected:
    static SwarmPtr NewSwarm() { return rvTest::NewStoppedOnDelete<fxSwarm>(); }
    // A swarm with no boids of its own, for hand-placed ones.
    static SwarmPtr EmptySwarm()
    {
        SwarmPtr s = NewSwarm();
        s->_nBoidCount = 0;
        s->_nSpawnCount = 0;
        s->SetState(State_DemoStarted);
        s->_nBoidCount = 1000; // keeps whatever is placed: there is no spawn point to add from
        return s;
    }
    static fxSwarm::Boid At(glm::vec3 p, glm::vec3 v = glm::vec3(0.0f))
    {
        fxSwarm::Boid b;
        b._vPos = p;
        b._vVelocity = v;
        return b;
    }
};
} // namespace

TEST_F(SwarmTest, RegistersItsAttributesInOrder)
{
    fxDescriptor* d = fxSwarm::RegisterAttributes();
    EXPECT_EQ(rvTest::TheFactory()->FindDescriptor("fxSwarm"), d);
    const std::pair<const char*, int> rows[] = {
        {"RandomSeed", TYPE_INT},         {"SkipFrames", TYPE_INT},          {"_Separator_", TYPE_SEPARATOR},
        {"AquariumSize", TYPE_VEC3},      {"AquariumCenter", TYPE_VEC3},     {"BoidCount", TYPE_INT},
        {"SpawnCount", TYPE_INT},         {"_Separator_", TYPE_SEPARATOR},   {"ColorMin", TYPE_COLOR4},
        {"ColorMax", TYPE_COLOR4},        {"Thickness", TYPE_FLOAT},         {"DrawLength", TYPE_INT},
        {"_Separator_", TYPE_SEPARATOR},  {"WallForce", TYPE_FLOAT},         {"PerceptionRadius", TYPE_FLOAT},
        {"SeparationWeight", TYPE_FLOAT}, {"AlignmentWeight", TYPE_FLOAT},   {"CohesionWeight", TYPE_FLOAT},
        {"SteeringWeight", TYPE_FLOAT},   {"BlindspotAngleDeg", TYPE_FLOAT}, {"MaxAcceleration", TYPE_FLOAT},
        {"MaxVelocity", TYPE_FLOAT},
    };
    ASSERT_EQ(d->_apAttribs.size(), sizeof(rows) / sizeof(rows[0]));
    for (size_t i = 0; i < d->_apAttribs.size(); ++i)
    {
        EXPECT_EQ(d->_apAttribs[i]->_sName, rows[i].first);
        EXPECT_EQ(d->_apAttribs[i]->_eType, rows[i].second) << rows[i].first;
    }
    EXPECT_FLOAT_EQ(d->FindAttrib("MaxVelocity")->_pRange->_max.f, 30.0f);
    EXPECT_FLOAT_EQ(d->FindAttrib("BlindspotAngleDeg")->_pRange->_max.f, 180.0f);
    EXPECT_EQ(d->FindAttrib("BoidCount")->_pRange->_max.i, 300);
    SwarmPtr s = NewSwarm();
    EXPECT_EQ(s->_vAquariumSize, glm::vec3(70.0f, 50.0f, 50.0f));
    EXPECT_EQ(s->_nBoidCount, 150);
    EXPECT_EQ(s->_nDrawLength, 15);
    EXPECT_FLOAT_EQ(s->_fPerceptionRadius, 20.0f);
    EXPECT_FLOAT_EQ(s->_fAlignmentWeight, 0.2f);
    EXPECT_EQ(s->_eSeparationMode, fxSwarm::DISTANCE_INVERSE_SQUARED);
}

TEST_F(SwarmTest, GeneratorTakesTheStateBytesInReverseOrder)
{
    // Seed 0: states 0x3C6EF35F, 0x47502932, 0xD1CCF6E9. For the first: low byte 0x3C, middle
    // 0x6E, top 7 bits 0xF3 & 0x7F = 0x73: m = 0x736E3C = 7564860, u = m / 2^23.
    uint32_t s = 0;
    EXPECT_FLOAT_EQ(rvRandomNext(s), 7564860.0f / 8388608.0f);
    EXPECT_EQ(s, 0x3C6EF35Fu);
    EXPECT_FLOAT_EQ(rvRandomNext(s), 2707527.0f / 8388608.0f);
    EXPECT_FLOAT_EQ(rvRandomNext(s), 7785681.0f / 8388608.0f);

    // The first spawn point of seed 0: z = 2*u1 - 1, phi = 2 pi u2, scaled by the box.
    SwarmPtr w = NewSwarm();
    w->SetState(State_DemoStarted);
    ASSERT_EQ(w->_aSpawnPoints.size(), 10u);
    const float z = 2.0f * 7564860.0f / 8388608.0f - 1.0f, phi = 6.2831855f * 2707527.0f / 8388608.0f;
    const float r = std::sqrt(1.0f - z * z);
    EXPECT_NEAR(w->_aSpawnPoints[0]._vPos.x, 70.0f * r * std::cos(phi), 1e-4f);
    EXPECT_NEAR(w->_aSpawnPoints[0]._vPos.y, 50.0f * r * std::sin(phi), 1e-4f);
    EXPECT_NEAR(w->_aSpawnPoints[0]._vPos.z, 50.0f * z, 1e-4f);
    EXPECT_EQ(w->_pStart->flock.aBoids.size(), 150u);
}

TEST_F(SwarmTest, ASeedReplaysTheSameFlockFrameByFrame)
{
    SwarmPtr a = NewSwarm(), b = NewSwarm(), c = NewSwarm();
    a->_nRandomSeed = b->_nRandomSeed = 42;
    c->_nRandomSeed = 43;
    a->_nSkipFrames = b->_nSkipFrames = c->_nSkipFrames = 21; // ten pre-roll steps
    for (int f = 0; f < 90; ++f)
    {
        const float dt = (f % 3 == 0) ? 0.02f : 1.0f / 60.0f;
        Frame(*a, dt);
        Frame(*b, dt);
        Frame(*c, dt);
        ASSERT_EQ(a->_aBoids.size(), b->_aBoids.size());
        for (size_t i = 0; i < a->_aBoids.size(); ++i)
        {
            ASSERT_EQ(a->_aBoids[i]._vPos, b->_aBoids[i]._vPos) << "frame " << f << " boid " << i;
            ASSERT_EQ(a->_aBoids[i]._vVelocity, b->_aBoids[i]._vVelocity);
        }
    }
    EXPECT_NE(a->_aBoids[0]._vPos, c->_aBoids[0]._vPos);
    // Kill then Init starts the flock again from the seed.
    const glm::vec3 first = a->_aBoids[5]._vPos;
    SwarmPtr d = NewSwarm();
    d->_nRandomSeed = 42;
    d->_nSkipFrames = 21;
    Frame(*d, 0.0f);
    a->SetState(State_DemoStoped);
    Frame(*a, 0.0f);
    ASSERT_EQ(a->_aBoids.size(), 150u);
    EXPECT_EQ(a->_aBoids[5]._vPos, d->_aBoids[5]._vPos);
    EXPECT_NE(a->_aBoids[5]._vPos, first);
}

// Items whose pre-roll reads the same values share the flock it makes (made once, by the first);
// each value the pre-roll reads, changed alone, gives an item a flock of its own.
TEST_F(SwarmTest, ItemsAlikeShareThePreRolledFlockAndEveryValueItReadsTellsThemApart)
{
    using Change = std::function<void(fxSwarm&)>;
    const auto made = [](const Change& change)
    {
        SwarmPtr s = NewSwarm();
        s->_nBoidCount = 30;
        s->_nSkipFrames = 7; // three pre-roll steps
        change(*s);
        s->SetState(State_DemoStarted);
        return s;
    };
    SwarmPtr base = made([](fxSwarm&) {});
    // What only the drawing reads does not part them.
    SwarmPtr alike = made(
        [](fxSwarm& s)
        {
            s._vColorMin = glm::vec4(1.0f);
            s._fThickness = 2.0f;
            s._vAquariumCenter = glm::vec3(5.0f);
        });
    ASSERT_TRUE(base->_pStart);
    EXPECT_EQ(alike->_pStart, base->_pStart);
    Frame(*base, 0.0f);
    Frame(*alike, 0.0f);
    ASSERT_EQ(alike->_aBoids.size(), 30u);
    EXPECT_EQ(alike->_aBoids[7]._vPos, base->_aBoids[7]._vPos);
    EXPECT_EQ(alike->_aBoids[7]._aTrail, base->_aBoids[7]._aTrail);
    const std::pair<const char*, Change> changes[] = {
        {"RandomSeed", [](fxSwarm& s) { s._nRandomSeed = 9; }},
        {"SpawnCount", [](fxSwarm& s) { s._nSpawnCount = 4; }},
        {"AquariumSize", [](fxSwarm& s) { s._vAquariumSize.z = 20.0f; }},
        {"WallForce", [](fxSwarm& s) { s._fWallForce = 0.5f; }},
        {"BoidCount", [](fxSwarm& s) { s._nBoidCount = 31; }},
        {"DrawLength", [](fxSwarm& s) { s._nDrawLength = 3; }},
        {"SkipFrames", [](fxSwarm& s) { s._nSkipFrames = 9; }},
        {"PerceptionRadius", [](fxSwarm& s) { s._fPerceptionRadius = 12.0f; }},
        {"SeparationWeight", [](fxSwarm& s) { s._fSeparationWeight = 2.0f; }},
        {"AlignmentWeight", [](fxSwarm& s) { s._fAlignmentWeight = 0.4f; }},
        {"CohesionWeight", [](fxSwarm& s) { s._fCohesionWeight = 0.5f; }},
        {"SteeringWeight", [](fxSwarm& s) { s._fSteeringWeight = 0.5f; }},
        {"BlindspotAngleDeg", [](fxSwarm& s) { s._fBlindspotAngleDeg = 10.0f; }},
        {"MaxAcceleration", [](fxSwarm& s) { s._fMaxAcceleration = 5.0f; }},
        {"MaxVelocity", [](fxSwarm& s) { s._fMaxVelocity = 5.0f; }},
        {"SeparationMode", [](fxSwarm& s) { s._eSeparationMode = fxSwarm::DISTANCE_LINEAR; }},
        {"TargetMode", [](fxSwarm& s) { s._eTargetMode = fxSwarm::DISTANCE_SQUARED; }},
        {"Targets", [](fxSwarm& s) { s._aTargets = {glm::vec3(1.0f)}; }},
    };
    for (const auto& change : changes)
    {
        SwarmPtr other = made(change.second);
        EXPECT_NE(other->_pStart, base->_pStart) << change.first;
    }
    // A stop takes an item back to the shared flock.
    Frame(*alike, 0.1f);
    ASSERT_NE(alike->_aBoids[7]._vPos, base->_aBoids[7]._vPos);
    alike->SetState(State_DemoStarted);
    Frame(*alike, 0.0f);
    EXPECT_EQ(alike->_aBoids[7]._vPos, base->_aBoids[7]._vPos);
}

TEST_F(SwarmTest, NeighboursAreFoundAcrossCellBordersButNotInTheBlindCone)
{
    // Cohesion only: a boid's acceleration is the mean position of what it sees minus its own.
    SwarmPtr s = EmptySwarm();
    s->_fSeparationWeight = s->_fAlignmentWeight = 0.0f;
    s->_fMaxAcceleration = 1000.0f;
    // x / 20 = 1.4 and 1.6: cells 1 and 2, four units apart.
    s->_aBoids = {At({28, 0, 0}), At({32, 0, 0}), At({-30, 0, 0})};
    s->_fBlindspotCos = std::cos(40.0f * 6.2831855f / 360.0f);
    s->Steer();
    EXPECT_EQ(s->CellOf({28, 0, 0}).x, 1.0f);
    EXPECT_EQ(s->CellOf({32, 0, 0}).x, 2.0f);
    EXPECT_EQ(s->_aBoids[0]._vAcceleration, glm::vec3(4, 0, 0));
    EXPECT_EQ(s->_aBoids[1]._vAcceleration, glm::vec3(-4, 0, 0));
    // Beyond the perception radius: nobody in sight.
    EXPECT_EQ(s->_aBoids[2]._vAcceleration, glm::vec3(0.0f));

    // The boid at 28 swims towards -x: the one at 32 is straight behind it and unseen, while
    // that one (at rest) still sees it.
    s->_aBoids[0]._vVelocity = glm::vec3(-5, 0, 0);
    s->Steer();
    EXPECT_EQ(s->_aBoids[0]._vAcceleration, glm::vec3(0.0f));
    EXPECT_EQ(s->_aBoids[1]._vAcceleration, glm::vec3(-4, 0, 0));
    // A blind half-angle of 180 degrees hides everything from a moving boid.
    s->_aBoids[0]._vVelocity = glm::vec3(0, 5, 0);
    s->_fBlindspotCos = std::cos(180.0f * 6.2831855f / 360.0f);
    s->Steer();
    EXPECT_EQ(s->_aBoids[0]._vAcceleration, glm::vec3(0.0f));
}

// The grid finds what a look at every pair finds: cohesion only, no push (boids of no size), each
// boid's acceleration is the mean of the positions it sees (within the radius, outside the blind
// cone) less its own. In a box of cells (a flat grid), and spread so far in small cells that only
// the cells with a boid are kept (sorted).
TEST_F(SwarmTest, TheGridFindsTheNeighboursEveryPairFinds)
{
    const struct
    {
        const char* what;
        float fRadius;
        glm::vec3 vSpread;
        float fCluster;
        bool bFlat;
    } cases[] = {
        {"a box of cells, longer than high and deep", 20.0f, {70.0f, 20.0f, 45.0f}, 0.0f, true},
        {"pairs far apart, small cells", 0.5f, glm::vec3(1.0e4f), 0.4f, false},
        {"clusters of two either side of the origin", 6.0f, {30.0f, 60.0f, 45.0f}, 5.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SwarmPtr s = EmptySwarm();
        s->_fSeparationWeight = s->_fAlignmentWeight = s->_fSteeringWeight = 0.0f;
        s->_fMaxAcceleration = 1.0e9f;
        s->_fPerceptionRadius = c.fRadius;
        s->_fBlindspotCos = std::cos(40.0f * 6.2831855f / 360.0f);
        uint32_t n = 11;
        const auto unit = [&n] { return 2.0f * rvRandomNext(n) - 1.0f; };
        s->_aBoids.clear();
        for (int i = 0; i < 200; ++i)
        {
            // Every other boid near the last (clusters), or anywhere in the spread.
            const glm::vec3 p = c.fCluster > 0.0f && i % 2 == 1
                                    ? s->_aBoids.back()._vPos + c.fCluster * glm::vec3(unit(), unit(), unit())
                                    : c.vSpread * glm::vec3(unit(), unit(), unit());
            fxSwarm::Boid b = At(p, 3.0f * glm::vec3(unit(), unit(), unit()));
            b._fRadius = 0.0f;
            s->_aBoids.push_back(b);
        }
        const std::vector<fxSwarm::Boid> boids = s->_aBoids;
        s->Steer();
        EXPECT_EQ(s->_Grid.bFlat, c.bFlat);
        int nSeen = 0;
        for (size_t i = 0; i < boids.size(); ++i)
        {
            const fxSwarm::Boid& b = boids[i];
            glm::vec3 vSum(0.0f);
            int nIn = 0;
            for (size_t j = 0; j < boids.size(); ++j)
            {
                const glm::vec3 d = boids[j]._vPos - b._vPos;
                const float fDist = glm::length(d), fSpeed = glm::length(b._vVelocity);
                if (j == i || fDist > c.fRadius || -glm::dot(d, b._vVelocity) / (fSpeed * fDist) >= s->_fBlindspotCos)
                    continue;
                vSum += boids[j]._vPos;
                ++nIn;
            }
            const glm::vec3 expected = nIn > 0 ? vSum / float(nIn) - b._vPos : glm::vec3(0.0f);
            EXPECT_LT(glm::length(s->_aBoids[i]._vAcceleration - expected), 1e-3f * (1.0f + glm::length(b._vPos)))
                << "boid " << i << " sees " << nIn;
            nSeen += nIn;
        }
        EXPECT_GT(nSeen, 50);
        // It looked at the boids of 27 cells round each boid: at least those it saw, at most all.
        EXPECT_GE(s->_fExamined, double(nSeen));
        EXPECT_LE(s->_fExamined, double(boids.size() * boids.size()));
    }
}

// Separation and alignment only: a boid drifting slowly along the diagonal sees one neighbour 4
// units along x moving along y and one 5 units along y moving along x. Separation is the mean of the
// directions away from them weighted by 1 / d^2 (the default mode), alignment the mean of their velocities.
TEST_F(SwarmTest, SeparationAndAlignmentFollowTheirWeights)
{
    SwarmPtr s = EmptySwarm();
    s->_fCohesionWeight = s->_fSteeringWeight = 0.0f;
    s->_fSeparationWeight = 8.0f;
    s->_fAlignmentWeight = 0.5f;
    s->_fMaxAcceleration = 1000.0f;
    s->_aBoids = {At({0, 0, 0}, {0.5f, 0.5f, 0}), At({4, 0, 0}, {0, 3, 0}), At({0, 5, 0}, {2, 0, 0})};
    s->Steer();
    const glm::vec3 separation = -(glm::vec3(1, 0, 0) / 16.0f + glm::vec3(0, 1, 0) / 25.0f) / 2.0f;
    const glm::vec3 alignment = (glm::vec3(0, 3, 0) + glm::vec3(2, 0, 0)) / 2.0f;
    const glm::vec3 expected = 8.0f * separation + 0.5f * alignment;
    EXPECT_LT(glm::length(s->_aBoids[0]._vAcceleration - expected), 1e-5f)
        << s->_aBoids[0]._vAcceleration.x << ", " << s->_aBoids[0]._vAcceleration.y;
}

TEST_F(SwarmTest, PushesApartWallsAndZeroRadius)
{
    // Two boids 2 units apart are each moved 0.75 in the first one's pass and end 3.5 apart.
    SwarmPtr s = EmptySwarm();
    s->_aBoids = {At({0, 0, 0}), At({2, 0, 0})};
    s->Steer();
    EXPECT_FLOAT_EQ(s->_aBoids[0]._vPos.x, -0.75f);
    EXPECT_FLOAT_EQ(s->_aBoids[1]._vPos.x, 2.75f);

    // Two boids on one point get a defined, finite direction and part.
    s->_aBoids = {At({5, 5, 5}), At({5, 5, 5})};
    s->Steer();
    for (const fxSwarm::Boid& b : s->_aBoids)
    {
        EXPECT_FALSE(std::isnan(b._vPos.x + b._vPos.y + b._vPos.z));
        EXPECT_FALSE(std::isnan(b._vAcceleration.x));
    }
    EXPECT_NEAR(glm::length(s->_aBoids[0]._vPos - s->_aBoids[1]._vPos), 4.5f, 1e-4f);

    // A boid that ends 2 units beyond the wall loses 4 * WallForce * dt on that axis.
    s->_aBoids = {At({72, 0, 0})};
    s->Step(0.0f);
    EXPECT_FLOAT_EQ(s->_aBoids[0]._vVelocity.x, 0.0f); // dt 0: no force
    s->_aBoids = {At({71.9f, 0, 0}, {10, 0, 0})};
    s->_fMaxVelocity = 100.0f;
    s->Step(0.01f); // ends at x = 72
    EXPECT_NEAR(s->_aBoids[0]._vVelocity.x, 10.0f - 4.0f * 0.1f * 0.01f, 1e-5f);
    s->_aBoids = {At({0, 0, 0}, {10, 0, 0})};
    s->Step(0.01f);
    EXPECT_FLOAT_EQ(s->_aBoids[0]._vVelocity.x, 10.0f);

    // A perception radius of 0 becomes 1.
    s->_fPerceptionRadius = 0.0f;
    s->Step(0.01f);
    EXPECT_FLOAT_EQ(s->_fPerceptionRadius, 1.0f);
}

TEST_F(SwarmTest, CountsChangedWhileRunningStayInBounds)
{
    // No spawn point: nothing to spawn from, no boid.
    SwarmPtr s = NewSwarm();
    s->_nSpawnCount = 0;
    Frame(*s, 0.02f);
    EXPECT_TRUE(s->_aBoids.empty());

    // "SpawnCount" raised after Init: the spawn index stays inside the list made at Init.
    SwarmPtr r = NewSwarm();
    r->_nSpawnCount = 2;
    r->_nBoidCount = 10;
    Frame(*r, 0.02f);
    r->_nSpawnCount = 20;
    r->_nBoidCount = 300;
    Frame(*r, 0.02f);
    EXPECT_EQ(r->_aBoids.size(), 300u);
    r->_nBoidCount = 40;
    Frame(*r, 0.02f);
    EXPECT_EQ(r->_aBoids.size(), 40u);

    // Trails hold at most "DrawLength" points; 0 draws every boid as a dot.
    for (const fxSwarm::Boid& b : r->_aBoids)
        EXPECT_LE(b._aTrail.size(), 15u);
    r->_nDrawLength = 0;
    Frame(*r, 0.02f);
    EXPECT_TRUE(r->_aBoids[0]._aTrail.empty());
    EXPECT_EQ(_pDisplay->ndots, 40);

    // Colours past 1 are drawn at full intensity instead of stopping on the display's check.
    r->_vColorMin = r->_vColorMax = glm::vec4(2.0f, 3.0f, 4.0f, 1.0f);
    r->_fFadeIn = 0.0f;
    Frame(*r, 0.02f);
    EXPECT_EQ(_pDisplay->points[0].r, 1.0f);
}

TEST_F(SwarmTest, ThePreRollOfTheLargestFlockInOneCellIsBoundedByItsWork)
{
    // Every boid within reach of every other: a step compares them all, so the pre-roll's steps
    // are bounded by boids squared (one trail point each; the trail may hold them all).
    SwarmPtr s = NewSwarm();
    s->_nBoidCount = fxSwarm::kMaxBoids;
    s->_nSkipFrames = 2 * fxSwarm::kMaxPreRoll;
    s->_nDrawLength = fxSwarm::kMaxTrail;
    s->_fPerceptionRadius = fxSwarm::kMaxPerceptionRadius;
    s->SetState(State_DemoStarted);
    const std::vector<fxSwarm::Boid>& aStart = s->_pStart->flock.aBoids;
    ASSERT_EQ(int(aStart.size()), fxSwarm::kMaxBoids);
    EXPECT_EQ(int(aStart[0]._aTrail.size()),
              int(fxSwarm::kMaxPreRollExamined / (double(fxSwarm::kMaxBoids) * fxSwarm::kMaxBoids)));
}

TEST_F(SwarmTest, CountsFromAFileAreBounded)
{
    // Stored values far past the sliders: the flock, the trails and the pre-roll stay bounded.
    SwarmPtr s = NewSwarm();
    s->_nBoidCount = 20;
    s->_nSkipFrames = 2147483647;
    s->_nSpawnCount = 1000000000;
    s->SetState(State_DemoStarted);
    EXPECT_EQ(int(s->_aSpawnPoints.size()), fxSwarm::kMaxSpawnPoints);
    s->_nBoidCount = 1000000000;
    s->_nDrawLength = 1000000000;
    Frame(*s, 0.02f);
    EXPECT_EQ(int(s->_aBoids.size()), fxSwarm::kMaxBoids);
    Frame(*s, 0.02f);
    // The 15 points of the pre-roll plus one per step: nothing is made ahead of need.
    EXPECT_EQ(s->_aBoids[0]._aTrail.size(), 17u);
}

namespace
{
std::vector<float> FlockState(const fxSwarm& s)
{
    std::vector<float> v;
    for (const fxSwarm::Boid& b : s._aBoids)
    {
        v.insert(v.end(), {b._vPos.x, b._vPos.y, b._vPos.z, b._vVelocity.x, b._vVelocity.y, b._vVelocity.z});
        for (const glm::vec3& q : b._aTrail)
            v.push_back(q.x + q.y + q.z);
    }
    return v;
}
} // namespace

// The flock at a local time is the same whatever frames led there: at 24, 60 and 144 frames a
// second, uneven frames, asked alone, after a seek back (it runs again from its pre-rolled start)
// and after a jump. Its cohesion is driven: each tick reads it at its own time.
TEST_F(SwarmTest, TheFlockAtATimeDoesNotDependOnTheFramesThatLedThere)
{
    fxDescriptor* d = fxSwarm::RegisterAttributes();
    std::vector<float> first;
    for (const RunUp& r : RunUpsTo(1.5f))
    {
        SCOPED_TRACE(r.pszName);
        SwarmPtr s = NewSwarm();
        s->_nRandomSeed = 5;
        s->_nBoidCount = 40;
        s->_nSkipFrames = 9; // four pre-roll steps
        s->_vAquariumSize = glm::vec3(20.0f);
        NoneDriver* pDriver = s->SetDriver(d->FindAttrib("CohesionWeight"), NoneDriver::DRIVER_SINUS);
        ASSERT_NE(pDriver, nullptr);
        pDriver->_fMin = 0.0f;
        pDriver->_fMax = 4.0f;
        pDriver->_fPeriod = 0.4f;
        FramesAt(*s, r.aTimes);
        ASSERT_EQ(s->_fTime, 1.5f);
        EXPECT_EQ(s->_Ticks.Done(), 90);
        const std::vector<float> v = FlockState(*s);
        if (first.empty()) first = v;
        ASSERT_EQ(v.size(), first.size());
        EXPECT_EQ(v, first);
    }
}

// Flocks count in the bound of what the simulations hold together (rvSimulationMemory): with room
// for their start (shared, once), their two grids and 30 boids, a second flock of 20 flies with the
// 10 left, named once, the first as it flies alone; stopped, the first gives its room back and a
// restart of the second flies whole.
TEST_F(SwarmTest, AFlockPastTheSimulationsBoundFliesWithTheBoidsThatFit)
{
    const auto flock = []
    {
        SwarmPtr s = NewSwarm();
        s->_nBoidCount = 20;
        s->_nDrawLength = 4;
        return s;
    };
    SwarmPtr alone = flock();
    Frame(*alone, 0.1f);
    const std::vector<fxSwarm::Boid> aAlone = alone->_aBoids;
    alone->SetState(State_DemoStoped);

    struct BoundGuard
    {
        const uint64_t nWas = rvSimulationMemory::Bound();
        ~BoundGuard() { rvSimulationMemory::Bound() = nWas; }
    } guard;
    rvSimulationMemory::Bound() = 20 * fxSwarm::FlockBoidBytes(0) + 2 * fxSwarm::GridBytes() + 30 * fxSwarm::BoidBytes(4);
    rvForgetFirstTimes();
    {
        SwarmPtr first = flock(), second = flock();
        second->_sName = "Late";
        Frame(*first, 0.1f);
        testing::internal::CaptureStderr();
        Frame(*second, 0.1f);
        Frame(*second, 0.1f);
        const std::string sSaid = testing::internal::GetCapturedStderr();
        ASSERT_EQ(first->_aBoids.size(), aAlone.size());
        for (size_t i = 0; i < aAlone.size(); ++i)
            EXPECT_EQ(first->_aBoids[i]._vPos, aAlone[i]._vPos) << i;
        EXPECT_EQ(second->_aBoids.size(), 10u);
        EXPECT_EQ(sSaid, "morvane: warning: fxSwarm \"Late\" runs with 10 of its 20 boids: the simulations of the "
                         "timeline hold " +
                             std::to_string(rvSimulationMemory::Bound()) +
                             " bytes at most together, and the items before it hold the rest\n");
        first->SetState(State_DemoStoped);
        second->SetState(State_DemoStoped);
        Frame(*second, 0.1f);
        EXPECT_EQ(second->_aBoids.size(), 20u);
    }
    EXPECT_EQ(rvSimulationMemory::Held(), 0u);
}
