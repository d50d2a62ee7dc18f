// The effects that integrate a simulation move on fixed ticks from their start: the state a frame
// shows at a time is the same whatever frames led there (slow frames, a stall, a move back run
// again from the start; the flock in tests/unit/effects/SwarmTest.cpp). And the logo circles' morph
// (whose rays move on their own ticks, tests/gl/effects/LineArt/LineArtPixelTest.cpp): its speed,
// its pivot and a colour that shows.
#include "LineArt/LineArtFixture.h"

#include "effects/fxBBC/fxBBC.h"
#include "effects/fxECG/fxECG.h"
#include "effects/fxLorenz/fxLorenz.h"
#include "effects/fxSea/fxSea.h"

#include <functional>

using rvTest::EffectPtr;
using rvTest::Strip;

namespace
{
// A 100 x 100 drawing for the morph's destination: a square round the centre.
const char* const kLogo = R"(<svg width="100" height="100"><path d="M40 40 L60 40 L60 60 L40 60 Z"/></svg>)";

class SimulationTimeTest : public rvTest::LineArtTest
{
protected:
    // The state of a simulation after the given frames, as numbers to compare.
    template <class T>
    std::vector<float> After(const std::vector<float>& aFrames, const std::function<void(T&)>& setUp,
                             const std::function<std::vector<float>(const T&)>& read)
    {
        EffectPtr<T> e = New<T>();
        e->_fFadeIn = e->_fFadeOut = 0.f;
        e->_nEnd = 60 * 60;
        setUp(*e);
        Frame(*e, 0.f);
        for (float dt : aFrames)
            Frame(*e, dt);
        return read(*e);
    }
    // Logo circles of four items, a minute long, without fades, rays growing at fLengthSpeed.
    EffectPtr<fxBBC> NewLogoCircles(float fLengthSpeed)
    {
        EffectPtr<fxBBC> b = New<fxBBC>();
        b->_fFadeIn = b->_fFadeOut = 0.f;
        b->_nEnd = 60 * 60;
        b->_nItemCount = 4;
        b->_fItemRadius = 2.f;
        b->_fLenghtSpeed = fLengthSpeed;
        return b;
    }
    // A simulation on fixed ticks: the state at a time is the same whatever frames led there.
    template <class T>
    void ExpectSameStateAtTime(const std::function<void(T&)>& setUp,
                               const std::function<std::vector<float>(const T&)>& read)
    {
        struct Case
        {
            const char* what;
            std::vector<float> a, b;
        } cases[] = {
            {"a frame of 2.5 fps", {0.4f}, std::vector<float>(4, 0.1f)},
            {"a frame of 5 fps, then a fast one", {0.2f, 0.05f}, {0.1f, 0.1f, 0.05f}},
            {"a stall runs all its ticks", {3.f}, std::vector<float>(30, 0.1f)},
            {"24 and 144 frames a second", std::vector<float>(48, 1.f / 24.f),
             std::vector<float>(288, 1.f / 144.f)},
            {"a move back runs from the start", {0.1f, 2.f, -1.5f}, {0.6f}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            const std::vector<float> a = After<T>(c.a, setUp, read), b = After<T>(c.b, setUp, read);
            ASSERT_EQ(a.size(), b.size());
            ASSERT_GT(a.size(), 1u);
            for (size_t i = 0; i < a.size(); ++i)
                ASSERT_NEAR(a[i], b[i], 1e-4f * (1.f + std::abs(b[i]))) << "value " << i;
        }
    }
};
} // namespace

TEST_F(SimulationTimeTest, AFrameOnTicksShowsTheStateOfItsTime)
{
    {
        SCOPED_TRACE("attractor");
        ExpectSameStateAtTime<fxLorenz>(
            [](fxLorenz& l) { l._nSeed = 1234; },
            [](const fxLorenz& l)
            {
                std::vector<float> v{float(l._aDots.size())};
                for (const fxLorenz::Dot& d : l._aDots)
                    v.insert(v.end(), {d._Point.x, d._Point.y, d._Point.z, d._fFadeIn});
                return v;
            });
    }
    {
        SCOPED_TRACE("sea");
        ExpectSameStateAtTime<fxSea>([](fxSea& s) { s._nWaveCount = 40; },
                                     [](const fxSea& s)
                                     {
                                         std::vector<float> v{float(s._aWaves.size())};
                                         for (const fxSeaWave& w : s._aWaves)
                                             v.insert(v.end(), {w.x, w.z, w.fAge, w.fLife});
                                         return v;
                                     });
    }
    {
        SCOPED_TRACE("heart trace");
        ExpectSameStateAtTime<fxECG>(
            [](fxECG&) {},
            [](const fxECG& e)
            {
                std::vector<float> v{float(e._HeartBeat._aSamples.size()), e._HeartBeat._fBeatTime};
                for (const fxECG::Sample& x : e._HeartBeat._aSamples)
                    v.insert(v.end(), {x._fX, x._fValue});
                return v;
            });
    }
}

// The recorded rays gather into the logo at the morph's speed: in a frame of a sixtieth of a second
// each node covers the speed's share of its way (the speed starts at ten a second and compounds
// tick by tick), about the transform's pivot, in a colour that shows.
TEST_F(SimulationTimeTest, LogoGathersAtItsSpeedAboutThePivotInAVisibleColour)
{
    ASSERT_TRUE(Archive({{"Data/svg/ZQ4_logo_v1_low.svg", kLogo}}));
    EffectPtr<fxBBC> b = NewLogoCircles(10.f);
    b->_Transform._vPivot = glm::vec3(3.f, -2.f, 0.f);
    Frame(*b, 0.f);
    for (int i = 0; i < 1000 && b->_nPhase != 2; ++i)
        Frame(*b, 0.1f);
    ASSERT_EQ(b->_nPhase, 2);
    const morphNodeSequence& m = b->_Morph;
    // Where each moving node is, and where it goes.
    struct Move
    {
        int node;
        glm::vec2 from, to;
    };
    // A node moves once a frame, towards the target of the first entry (in row order) that has it.
    std::vector<Move> moves;
    std::vector<bool> abSeen(m._aMorphNodes.size(), false);
    auto add = [&](float fNode, float fDest)
    {
        const int n = int(fNode), d = int(fDest);
        if (abSeen[size_t(n)]) return;
        abSeen[size_t(n)] = true;
        moves.push_back({n, m._aMorphNodes[size_t(n)]._v, m._aDestNodes[size_t(d)]});
    };
    for (int r = 0; r < morphNodeSequence::kRows; ++r)
        for (int i = 0; i < m._nRows[r]; ++i)
        {
            const int t = m._aRowTarget[r][size_t(i)];
            if (t < 0) continue;
            const morphNodeSequence::RowEntry& e = m._aRows[r][size_t(i)];
            const morphNodeSequence::RowEntry& d = m._aDestRows[r][size_t(t)];
            add(e._fNode1, d._fNode1);
            add(e._fNode2, d._fNode2);
        }
    ASSERT_FALSE(moves.empty());
    const float dt = 1.f / 60.f, fSpeed = m._fSpeed;
    EXPECT_GE(fSpeed, 10.f);
    EXPECT_LT(fSpeed, 12.f);
    Frame(*b, dt);
    EXPECT_FLOAT_EQ(m._fSpeed, fSpeed * (1.f + dt));
    int nChecked = 0;
    for (const Move& mv : moves)
    {
        if (glm::length(mv.to - mv.from) < 1e-3f) continue;
        const glm::vec2 at = m._aMorphNodes[size_t(mv.node)]._v;
        const float share = glm::length(at - mv.from) / glm::length(mv.to - mv.from);
        EXPECT_NEAR(share, fSpeed * dt, 1e-4f) << "node " << mv.node;
        ++nChecked;
    }
    EXPECT_GT(nChecked, 0);
    EXPECT_EQ(m._SVGSource._vPivot, b->_Transform._vPivot);
    // The logo's lines (the items are dots now) are at least as bright as the rings were
    // (0.4, 0.4, 0.9).
    int nLines = 0;
    for (const Strip& s : Strips())
    {
        if (s.Length() < 1e-3f) continue;
        EXPECT_GE(s._vColor.r + s._vColor.g + s._vColor.b, 1.7f - 1e-4f);
        ++nLines;
    }
    EXPECT_GT(nLines, 0);
}

// The logo circles at a time asked after a later one (a seek back, the editor's scrub) are what a
// play from the start to that time shows: the ticks run again from the start.
TEST_F(SimulationTimeTest, LogoCirclesSoughtBackAreAsPlayedFromTheStart)
{
    ASSERT_TRUE(Archive({{"Data/svg/ZQ4_logo_v1_low.svg", kLogo}}));
    auto state = [](const fxBBC& b)
    {
        return std::vector<float>{float(b._nPhase), b._fRadius, b._fLength,
                                  b._fShrink,       b._fAngle,  b._Morph._fSpeed};
    };
    std::vector<float> aAt[2];
    for (int k = 0; k < 2; ++k)
    {
        EffectPtr<fxBBC> b = NewLogoCircles(20.f);
        b->_fRadiusSpeed = 0.05f;
        b->_fRadBySec = 1.f;
        if (k == 1) FrameAt(*b, 3.f); // past the morph's start
        FrameAt(*b, 1.f);             // in the rays' retreat
        aAt[k] = state(*b);
    }
    EXPECT_EQ(aAt[0][0], 1.f);
    EXPECT_EQ(aAt[1], aAt[0]);
}
