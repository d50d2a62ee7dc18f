/*
 * Unit tests for the SVG preparation steps and their helpers. A Drawing parses markup inside a
 * fixed 100 x 100 root with no GL, and each test calls GroupShapes and then BuildParts itself, in
 * that order, before reading the resulting objects, parts and shapes. Other tests cover the fit
 * factor, part transforms and ticks, cubic flattening, and an unloaded base object.
 */
#include "svg/nanoSVGBase.h"
#include "svg/nanoSVGFlatten.h"

#include "rvMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// An object holding a parsed drawing (no GL: the preparation steps run one by one).
struct Drawing : nanoSVGBase
{
    // The viewBox matches the width and height, so shape coordinates stay in user units; the
    // parser is given a writable buffer of the wrapped text at 96 dpi.
    explicit Drawing(const std::string& body)
    {
        std::string text = "<svg width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">" + body + "</svg>";
        _pImage = SvgParse(&text[0], 96.f);
    }
    ~Drawing() { Release(); }
};

// Every rectangle has the same geometry, so part centres and radii can be checked against fixed
// numbers; extra attributes go just before the closing slash.
std::string Rect(const std::string& id, const std::string& extra = "")
{
    return "<rect id=\"" + id + "\" x=\"10\" y=\"20\" width=\"30\" height=\"40\" " + extra + "/>";
}

// Ids are kept in member order, so the comparisons also check the order of members.
std::vector<std::string> MemberIds(const nanoSVGPart* part)
{
    std::vector<std::string> ids;
    for (const SvgShape* s : part->_apMembers)
        ids.push_back(s->_sId);
    return ids;
}
} // namespace

TEST(nanoSVGBase, GroupingNamesAndColours)
{
    // Thirteen shapes are expected to give ten objects. The repeated "A" is its own object because
    // "B" comes between, ENG1.2 and ENG10.1 join ENG1.1, and both id-less shapes make one object.
    Drawing d(Rect("A", "class=\"cls-5\" stroke=\"red\"") + Rect("B", "class=\"cls-9\" stroke=\"red\"") +
              Rect("A") + Rect("ENG1.1") + Rect("ENG1.2") + Rect("ENG10.1") + Rect("Layer_2") +
              Rect("layer_2b") + Rect("PIVOT_x") + Rect("CACHE7") + Rect("CACHE3") +
              Rect("", "class=\"cls-1 cls-2\"") + Rect(""));
    d.GroupShapes();
    // One row per expected object, in drawing order: its name, shape count and the flags its name
    // should set.
    struct
    {
        const char* name;
        size_t shapes;
        bool visible, eng, cache, cache3;
    } want[] = {
        {"A", 1, true, false, false, false},        {"B", 1, true, false, false, false},
        {"A", 1, true, false, false, false},        {"ENG1.1", 3, true, true, false, false},
        {"Layer_2", 1, false, false, false, false}, {"layer_2b", 1, false, false, false, false},
        {"PIVOT_x", 1, false, false, false, false}, {"CACHE7", 1, true, false, true, false},
        {"CACHE3", 1, true, false, true, true},     {"", 2, true, false, false, false},
    };
    ASSERT_EQ(d._apObjects.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i)
    {
        const nanoSVGObject* o = d._apObjects[i];
        EXPECT_EQ(o->_sName, want[i].name) << i;
        EXPECT_EQ(o->_apShapes.size(), want[i].shapes) << i;
        EXPECT_EQ(o->_bVisible, want[i].visible) << i;
        EXPECT_EQ(o->_bEng, want[i].eng) << i;
        EXPECT_EQ(o->_bCache, want[i].cache) << i;
        EXPECT_EQ(o->_bCache3, want[i].cache3) << i;
        // Shapes are marked shown even in hidden objects such as Layer_2 and PIVOT_x.
        for (const SvgShape* s : o->_apShapes)
            EXPECT_TRUE(s->_bShown);
    }
    EXPECT_TRUE(d._bHasCache);
    // Class cls-5 replaces A's red stroke with a class colour, while B's class cls-9 leaves the
    // parsed red.
    const SvgShape* a = d._apObjects[0]->_apShapes[0];
    EXPECT_EQ(a->_Stroke._nColor, 0xffdbedd2u);
    EXPECT_EQ(a->_Stroke._eType, SVG_PAINT_COLOR);
    EXPECT_EQ(d._apObjects[1]->_apShapes[0]->_Stroke._nColor, 0xff0000ffu); // red as the parser packed it
    // The shape is found inside its object, second after ENG1.1.
    EXPECT_EQ(d.FindShape("ENG1.2"), d._apObjects[3]->_apShapes[1]);
    EXPECT_EQ(d.FindShape("nope"), nullptr);

    // The last object obeys the name rules too.
    Drawing last(Rect("X") + Rect("CACHE1"));
    // The final object is checked separately so that handling the last group cannot skip the name
    // rules.
    last.GroupShapes();
    ASSERT_EQ(last._apObjects.size(), 2u);
    EXPECT_TRUE(last._apObjects[1]->_bCache);
    EXPECT_TRUE(last._bHasCache);
}

TEST(nanoSVGBase, ClassColourReplacesAGradientStroke)
{
    // The class's colour and a gradient share the paint's storage: the gradient is released, not
    // overwritten (the release would then free the colour as a pointer).
    Drawing d("<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/></linearGradient>" +
              Rect("A", "class=\"cls-3\" stroke=\"url(#g)\" fill=\"url(#g)\""));
    // Precondition: the parser really produced a gradient stroke to be replaced.
    ASSERT_EQ(d._pImage->_pShapes->_Stroke._eType, SVG_PAINT_LINEAR_GRADIENT);
    d.GroupShapes();
    const SvgShape* a = d._pImage->_pShapes;
    EXPECT_EQ(a->_Stroke._eType, SVG_PAINT_COLOR);
    EXPECT_EQ(a->_Stroke._nColor, 0xff6393cdu);
    EXPECT_EQ(a->_Fill._eType, SVG_PAINT_LINEAR_GRADIENT); // the fill keeps its gradient
}

TEST(nanoSVGBase, PartsFollowGroupsVariantsAndMembers)
{
    // Each case gives the rectangle ids in drawing order, the expected members of each part and
    // each part's name. In the first case, ENG1.1 and ENG1.2 form one part named ENG1.2, the first
    // of them drawn. In the third case ENG1.3 is left out, and in the fourth case the duplicate
    // ENG1.1 and ENG10.1 are left out.
    struct
    {
        std::vector<std::string> ids;
        std::vector<std::vector<std::string>> parts;
        std::vector<std::string> names;
    } cases[] = {
        {{"ENG1.1-2", "ENG2.1", "ENG1.2", "ENG1.1"},
         {{"ENG1.1", "ENG1.2"}, {"ENG1.1-2"}, {"ENG2.1"}},
         {"ENG1.2", "ENG1.1-2", "ENG2.1"}},
        {{"ENG1.2", "ENG2.1"}, {}, {}},
        {{"ENG1.1", "ENG1.3"}, {{"ENG1.1"}}, {"ENG1.1"}},
        {{"ENG1.1", "ENG1.1", "ENG10.1"}, {{"ENG1.1"}}, {"ENG1.1"}},
        {{"A", "B"}, {}, {}},
    };
    for (const auto& c : cases)
    {
        std::string body;
        for (const std::string& id : c.ids)
            body += Rect(id);
        Drawing d(body);
        d.GroupShapes();
        d.BuildParts();
        ASSERT_EQ(d._apParts.size(), c.parts.size()) << body;
        for (size_t i = 0; i < c.parts.size(); ++i)
        {
            EXPECT_EQ(MemberIds(d._apParts[i]), c.parts[i]) << body;
            EXPECT_EQ(d._apParts[i]->_sName, c.names[i]) << body;
            for (const SvgShape* s : d._apParts[i]->_apMembers)
            {
                EXPECT_EQ(s->_pPart, d._apParts[i]);
                EXPECT_EQ(s, d.FindShape(s->_sId)); // of shapes of one id, the first
            }
            // Every member is the 30 x 40 rectangle at (10, 20).
            EXPECT_NEAR(d._apParts[i]->_vPivot.x, 25.f, 1e-4);
            EXPECT_NEAR(d._apParts[i]->_vPivot.y, 40.f, 1e-4);
            // Centre (10 + 15, 20 + 20) = (25, 40); the radius is half of the 50 diagonal of a 30
            // x 40 rectangle.
            EXPECT_NEAR(d._apParts[i]->_fRadius, 25.f, 1e-4);
            EXPECT_EQ(d._apParts[i]->_fPeriod, 1.f);
        }
    }
}

TEST(nanoSVGBase, PartWithoutPointsKeepsAZeroCircle)
{
    // A lone moveto gives the part no points, yet the part is still built.
    Drawing d("<path id=\"ENG1.1\" d=\"M5 5\"/>");
    d.GroupShapes();
    d.BuildParts();
    ASSERT_EQ(d._apParts.size(), 1u);
    EXPECT_EQ(d._apParts[0]->_vPivot, glm::vec3(0.f));
    EXPECT_EQ(d._apParts[0]->_fRadius, 0.f);
}

TEST(nanoSVGBase, FitFactor)
{
    EXPECT_NEAR(nanoSVGBase::ComputeFitFactor(100.f, 50.f, 1920.f, 1080.f), 237.5f / 1920.f, 1e-6);
    EXPECT_NEAR(nanoSVGBase::ComputeFitFactor(50.f, 50.f, 1920.f, 1080.f), 0.0868056f, 1e-6);
}

TEST(nanoSVGPart, SteppedAndFreeTransforms)
{
    rvTransform3D parent;
    nanoSVGPart stepped;
    stepped._bStepped = true;
    stepped._vAngles = glm::vec3(0.f, 0.f, 1.f);
    const float timers[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 0.f};
    for (float t : timers)
    {
        stepped.Tick(0.25f);
        stepped.UpdateTransform(parent);
        EXPECT_FLOAT_EQ(stepped._fTimer, t);
        // While the timer runs, the stepped part's transform stays the identity despite its 1 rad
        // z angle; after 1.25 the timer wraps to 0.
        if (t != 0.f)
        {
            EXPECT_EQ(stepped._mTransform, glm::mat4(1.f));
        }
    }
    // After the wrap, the held angles have taken the current angles.
    EXPECT_EQ(stepped._vHeldAngles, stepped._vAngles);

    nanoSVGPart free;
    free._vPivot = glm::vec3(10.f, 0.f, 0.f);
    free._vAngles.z = 1.5707964f;
    free.UpdateTransform(parent);
    // (20, 0) lies 10 to the right of the pivot (10, 0); turning it 90 degrees about the pivot
    // brings it to (10, 10).
    const glm::vec4 p = free._mTransform * glm::vec4(20.f, 0.f, 0.f, 1.f);
    EXPECT_NEAR(p.x, 10.f, 1e-5);
    EXPECT_NEAR(p.y, 10.f, 1e-5);
    // A parent translation of 5 in x shifts the turned point from x 10 to 15.
    parent._mMatrix[3] = glm::vec4(5.f, 0.f, 0.f, 1.f);
    free.UpdateTransform(parent);
    EXPECT_NEAR((free._mTransform * glm::vec4(20.f, 0.f, 0.f, 1.f)).x, 15.f, 1e-5);
    // A tick turns a part by its speed about z.
    free._fSpeed = 0.25f;
    free.Tick(1.f / 60.f);
    free.Tick(1.f / 60.f);
    EXPECT_FLOAT_EQ(free._vAngles.z, 1.5707964f + 0.5f);
}

TEST(nanoSVGFlatten, DistanceAndFlattening)
{
    EXPECT_FLOAT_EQ(DistPointSegmentSq({1, 1}, {0, 0}, {2, 0}), 1.f);
    // The point projects before the segment's start, so the distance is measured to (0, 0): 9 + 16
    // = 25.
    EXPECT_FLOAT_EQ(DistPointSegmentSq({-3, 4}, {0, 0}, {2, 0}), 25.f);
    // A zero-length segment reduces to the distance from its single point.
    EXPECT_FLOAT_EQ(DistPointSegmentSq({3, 4}, {0, 0}, {0, 0}), 25.f);

    std::vector<glm::vec2> line;
    // Collinear control points give only the end point; the start point is never emitted.
    FlattenCubicToPoints({0, 0}, {1, 0}, {2, 0}, {3, 0}, 0.1f, 0, line);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0], glm::vec2(3, 0));

    std::vector<glm::vec2> arc;
    FlattenCubicToPoints({0, 0}, {0, 50}, {100, 50}, {100, 0}, 0.5f, 0, arc);
    EXPECT_GT(arc.size(), 8u);
    EXPECT_EQ(arc.back(), glm::vec2(100, 0));
    // The arc's control points make x rise throughout, so the points must advance strictly in x.
    for (size_t i = 1; i < arc.size(); ++i)
        EXPECT_GT(arc[i].x, arc[i - 1].x);

    // A zero tolerance stops after 12 levels of halving, each remaining piece taken as its
    // chord: at most 8192 points (fewer where float halving lands exactly on the chord), still
    // ending at the curve's end.
    std::vector<glm::vec2> fine;
    FlattenCubicToPoints({0, 0}, {0, 50}, {100, 50}, {100, 0}, 0.f, 0, fine);
    EXPECT_LE(fine.size(), 8192u);
    EXPECT_GT(fine.size(), 4096u);
    EXPECT_EQ(fine.back(), glm::vec2(100, 0));
}

TEST(nanoSVGBase, ReleaseOnAnEmptyObjectAndNullPath)
{
    nanoSVGBase empty;
    // Release must be harmless on an object that never parsed anything.
    empty.Release();
    // The load fails with -1 and leaves the image null, the pivot zero and the fit matrix the
    // identity.
    EXPECT_EQ(empty.Load(rvDataPath()), -1);
    EXPECT_EQ(empty._pImage, nullptr);
    EXPECT_EQ(empty._vPivot, glm::vec3(0.f));
    EXPECT_EQ(empty._mFitMatrix, glm::mat4(1.f));
}
