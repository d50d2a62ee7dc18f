/*
 * Checks a tree of polylines, its simplification, drawing, file format and display output. Each
 * node holds lines and child nodes. Drawing sends each line as a strip to an output sink (here
 * Recorder), with a style call before it. A node's lines go before its children's, and a node's
 * matrix is applied to its points. The first half drives the tree through that sink and through a
 * saved byte string compared node by node. The second half swaps in a real display as the current
 * one, so calls without a sink land in its point buffer.
 */
#include "VectorScene/VectorScene.h"
#include "VectorScene/VectorSceneOutput.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
// Records what a scene sends: strips of points and the style set before each call.
struct Recorder : VectorSceneOutput
{
    // One inner vector per StripBegin..StripEnd pair: StripBegin opens a new one holding its
    // point, and StripTo appends to the last one.
    std::vector<std::vector<glm::vec3>> strips;
    // One entry per SetStyle call, so the count shows how many lines were styled even when no
    // strip follows.
    std::vector<glm::vec4> styles; // rgb + width
    // Catches badly nested calls: a StripBegin while a strip is open, or a StripTo or StripEnd
    // with none open, fails the running test.
    bool open = false;
    void SetStyle(float r, float g, float b, float w) override { styles.emplace_back(r, g, b, w); }
    void StripBegin(const glm::vec3& p) override
    {
        EXPECT_FALSE(open);
        open = true;
        strips.push_back({p});
    }
    void StripTo(const glm::vec3& p) override
    {
        EXPECT_TRUE(open);
        strips.back().push_back(p);
    }
    void StripEnd() override
    {
        EXPECT_TRUE(open);
        open = false;
    }
};

// Counts Update calls, so a test can tell which transforms a tree walk reached and how often.
struct CountingTransform : rvTransform
{
    int nUpdates = 0;
    void Update() override { ++nUpdates; }
};

// Adds one line to the node and feeds it the points in order; the length and box tests rely on
// AddPoint updating them as each point arrives.
VectorSceneLine* AddPolyline(VectorScene& node, std::initializer_list<glm::vec3> pts)
{
    VectorSceneLine* pLine = node.AddLine();
    for (const glm::vec3& p : pts)
        pLine->AddPoint(p);
    return pLine;
}

// The ASSERT on size leaves only this helper, not the calling test; the coordinates are then
// compared one by one with a tolerance of 1e-5, and the index is named on failure.
void ExpectStrip(const std::vector<glm::vec3>& got, std::initializer_list<glm::vec3> want)
{
    ASSERT_EQ(got.size(), want.size());
    size_t i = 0;
    for (const glm::vec3& w : want)
    {
        EXPECT_NEAR(got[i].x, w.x, 1e-5f) << "point " << i;
        EXPECT_NEAR(got[i].y, w.y, 1e-5f) << "point " << i;
        EXPECT_NEAR(got[i].z, w.z, 1e-5f) << "point " << i;
        ++i;
    }
}

// Saves into an anonymous temporary file and reads the bytes back, so the tests see exactly what
// SaveBinary writes.
std::string SaveToString(const VectorScene& scene)
{
    FILE* f = tmpfile();
    EXPECT_NE(f, nullptr);
    EXPECT_TRUE(scene.SaveBinary(f));
    // The file starts empty, so the position after writing is the number of bytes written; rewind
    // is needed before reading them.
    long n = ftell(f);
    rewind(f);
    std::string bytes(size_t(n), '\0');
    EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
    return bytes;
}

// Compares points exactly, the cached length and box, and then recurses into the children pairwise
// in order; transforms and styles are not compared.
void ExpectSameTree(const VectorScene& a, const VectorScene& b)
{
    ASSERT_EQ(a._apLines.size(), b._apLines.size());
    for (size_t i = 0; i < a._apLines.size(); ++i)
    {
        const VectorSceneLine& la = *a._apLines[i];
        const VectorSceneLine& lb = *b._apLines[i];
        ASSERT_EQ(la._aPoints.size(), lb._aPoints.size());
        for (size_t k = 0; k < la._aPoints.size(); ++k)
            EXPECT_EQ(la._aPoints[k], lb._aPoints[k]);
        EXPECT_FLOAT_EQ(la._fLength, lb._fLength);
        EXPECT_EQ(la._vMin, lb._vMin);
        EXPECT_EQ(la._vMax, lb._vMax);
    }
    ASSERT_EQ(a._apChildren.size(), b._apChildren.size());
    for (size_t i = 0; i < a._apChildren.size(); ++i)
        ExpectSameTree(*a._apChildren[i], *b._apChildren[i]);
}
} // namespace

TEST(VectorSceneLine, NewLineDefaultsLengthAndBox)
{
    VectorScene root;
    VectorSceneLine* pLine = root.AddLine();
    EXPECT_EQ(pLine->_vColor, glm::vec4(1.f));
    EXPECT_FLOAT_EQ(pLine->_fWidth, 0.3f);
    EXPECT_EQ(pLine->_fLength, 0.f);
    // A new line has an empty box until its first point; after one point, min and max both equal
    // that point's x and y.
    EXPECT_TRUE(pLine->HasEmptyBox());
    EXPECT_EQ(pLine->_pColor, nullptr);
    EXPECT_EQ(pLine->_pWidth, nullptr);

    pLine->AddPoint(2.f, -1.f, 7.f);
    EXPECT_FALSE(pLine->HasEmptyBox());
    EXPECT_EQ(pLine->_vMin, glm::vec2(2.f, -1.f));
    EXPECT_EQ(pLine->_vMax, glm::vec2(2.f, -1.f));

    VectorSceneLine* p2 = AddPolyline(root, {{0, 0, 0}, {3, 4, 0}, {3, 4, 12}});
    // The first segment is a 3-4-5 triangle, so 5, plus 12 straight up, gives 17; the box ignores
    // z, so it stays from (0,0) to (3,4).
    EXPECT_FLOAT_EQ(p2->_fLength, 17.f);
    EXPECT_EQ(p2->_vMin, glm::vec2(0.f, 0.f));
    EXPECT_EQ(p2->_vMax, glm::vec2(3.f, 4.f));
    // The root's length covers all of its lines: 0 for the one-point line plus 17.
    EXPECT_FLOAT_EQ(root.GetLength(), 17.f);
}

// Simplify only records the indices it keeps in _aIndices; the points stay, as the size check
// below shows.
TEST(VectorSceneLine, SimplifyTable)
{
    struct Case
    {
        const char* name;
        std::vector<glm::vec3> pts;
        float epsilon;
        std::vector<int32_t> kept;
    };
    // Twenty points on y = 2x, all on the chord between the ends, so only indices 0 and 19 survive
    // at epsilon 0.
    std::vector<glm::vec3> straight;
    for (int i = 0; i < 20; ++i)
        straight.emplace_back(float(i), 2.f * float(i), 0.f);
    // A point is kept only when its distance is strictly above epsilon. Zigzag trace: against the
    // chord (0,0)-(6,0), points 3 and 5 both lie 5 away, and the lower index 3 wins. Between 0 and
    // 3, point 2 lies 10/sqrt(34), about 1.7, from the chord, so it stays, while point 1 at 0.01
    // goes. Between 3 and 5, point 4 lies exactly on the chord and goes.
    const Case cases[] = {
        {"empty", {}, 0.f, {}},
        {"one point", {{1, 2, 3}}, 0.f, {0}},
        {"two points", {{0, 0, 0}, {5, 5, 5}}, 0.f, {0, 1}},
        {"collinear at epsilon 0", straight, 0.f, {0, 19}},
        {"distance equal to epsilon is dropped", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 1.f, {0, 2}},
        {"distance above epsilon is kept", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 0.99f, {0, 1, 2}},
        // End points with the same x and y: interior points measured in 3D from the first one.
        {"closed line uses 3D distance", {{0, 0, 0}, {1, 0, 0}, {0, 0, 3}, {0, 0, 0}}, 2.f, {0, 2, 3}},
        // Points 1 and 2 both lie 1 from the chord: the lower index is split on first.
        {"tie picks the lower index", {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}}, 0.5f, {0, 1, 3}},
        {"zigzag keeps its corners",
         {{0, 0, 0}, {1, 0.01f, 0}, {2, 0, 0}, {3, 5, 0}, {4, 0, 0}, {5, -5, 0}, {6, 0, 0}},
         0.1f,
         {0, 2, 3, 5, 6}},
    };
    for (const Case& c : cases)
    {
        VectorScene root;
        VectorSceneLine* pLine = root.AddLine();
        for (const glm::vec3& p : c.pts)
            pLine->AddPoint(p);
        // A fresh scene per case, so no case sees another's points or indices.
        pLine->Simplify(c.epsilon);
        EXPECT_EQ(pLine->_aIndices, c.kept) << c.name;
        EXPECT_EQ(pLine->_aPoints.size(), c.pts.size()) << c.name;
    }
}

// A negative epsilon (a value from a file) reads as 0: a straight run keeps its ends, a corner
// stays. Split at a run's own end, the simplifier would loop and grow its stack for good: the
// child process is given seconds and a memory limit, and must end by itself.
TEST(VectorSceneLineDeathTest, SimplifyWithANegativeEpsilonEnds)
{
    // The lambda runs in the death test's child process. alarm(10) kills the child with SIGALRM if
    // it loops, and the 1 GiB address-space limit stops an ever-growing stack. Either way, a hang
    // fails the exit-code check instead of the whole run.
    const auto simplify = []
    {
        alarm(10);
#if !defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer reserves far more address space than this limit, so the limit is set
        // only without it.
        const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
        setrlimit(RLIMIT_AS, &limit);
#endif
        VectorScene root;
        VectorSceneLine* pStraight = root.AddLine();
        for (int i = 0; i < 5; ++i)
            pStraight->AddPoint(float(i), 0.f, 0.f);
        pStraight->Simplify(-1.f);
        VectorSceneLine* pCorner = root.AddLine();
        for (const glm::vec3& p : {glm::vec3(0, 0, 0), glm::vec3(1, 1, 0), glm::vec3(2, 0, 0)})
            pCorner->AddPoint(p);
        pCorner->Simplify(-1.f);
        // At an effective epsilon of 0, the five collinear points keep their two ends and the
        // corner keeps all three points.
        const bool ok = pStraight->_aIndices == std::vector<int32_t>{0, 4} &&
                        pCorner->_aIndices == std::vector<int32_t>{0, 1, 2};
        // Test failures inside the child are not reported to the parent, so the outcome travels in
        // the exit code.
        std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(simplify(), ::testing::ExitedWithCode(0), "");
}

TEST(VectorScene, SimplifyRecordsEpsilonAndDrawSimplifiedUsesKeptPoints)
{
    VectorScene root;
    AddPolyline(root, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}});
    VectorScene* pChild = root.AddChild();
    AddPolyline(*pChild, {{0, 0, 0}, {1, 0, 0}});

    Recorder before;
    root.DrawSimplified(before);
    // Before any Simplify there are no kept indices: each of the two lines still gets its style
    // call, but no strip.
    EXPECT_TRUE(before.strips.empty()); // never simplified: nothing but the style
    EXPECT_EQ(before.styles.size(), 2u);

    // Simplify walks the whole tree and stores the epsilon on every node, the child included.
    root.Simplify(0.01f);
    EXPECT_EQ(root._fEpsilon, 0.01f);
    EXPECT_EQ(pChild->_fEpsilon, 0.01f);
    Recorder out;
    root.DrawSimplified(out);
    ASSERT_EQ(out.strips.size(), 2u);
    // (1,0,0) lies on the chord from (0,0,0) to (2,0,0), so it is dropped; the child's two-point
    // line cannot lose anything.
    ExpectStrip(out.strips[0], {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}});
    ExpectStrip(out.strips[1], {{0, 0, 0}, {1, 0, 0}});
}

TEST(VectorScene, DrawUsesPointersAndEffectiveTransformDepthFirst)
{
    VectorScene root;
    VectorSceneLine* pA = AddPolyline(root, {{0, 0, 0}, {1, 0, 0}});
    VectorScene* pChild = root.AddChild();
    AddPolyline(*pChild, {{0, 1, 0}, {0, 2, 0}});
    AddPolyline(*pChild, {{5, 5, 5}}); // one point: style only
    AddPolyline(root, {{3, 3, 3}, {4, 4, 4}});

    glm::vec4 color(0.5f, 0.25f, 0.f, 1.f);
    float width = 2.f;
    // The line keeps a pointer rather than a copy, so changes made to color and width before Draw
    // show in the output.
    pA->_pColor = &color;
    root.SetWidthPointer(&width);
    rvTransform shift;
    shift._mMatrix = glm::translate(glm::mat4(1.f), glm::vec3(10.f, 0.f, 0.f));
    // The child draws through its own matrix, which moves its points by +10 in x; the root's lines
    // are drawn as given.
    pChild->_Transform = shift;
    pChild->_bOwnMatrix = true;

    color.g = 0.75f; // read at draw time
    width = 4.f;
    Recorder out;
    root.Draw(out);
    ASSERT_EQ(out.strips.size(), 3u);
    ExpectStrip(out.strips[0], {{0, 0, 0}, {1, 0, 0}});
    ExpectStrip(out.strips[1], {{3, 3, 3}, {4, 4, 4}}); // the node's lines before its children
    ExpectStrip(out.strips[2], {{10, 1, 0}, {10, 2, 0}});
    // Four styles for four lines: the one-point child line gets its style but no strip, which is
    // why there are only three strips.
    ASSERT_EQ(out.styles.size(), 4u);
    EXPECT_EQ(out.styles[0], glm::vec4(0.5f, 0.75f, 0.f, 4.f));
    // The second root line has no colour pointer, so its default white is used, but the width
    // pointer set on the root reaches it too.
    EXPECT_EQ(out.styles[1], glm::vec4(1.f, 1.f, 1.f, 4.f));

    // SetColor and SetWidth on the root clear the lines' pointers, so the stored values, width 0
    // included, are what get drawn.
    root.SetColor(glm::vec4(0.f, 1.f, 0.f, 1.f));
    root.SetWidth(0.f);
    EXPECT_EQ(pA->_pColor, nullptr);
    EXPECT_EQ(pA->_pWidth, nullptr);
    Recorder out2;
    root.Draw(out2);
    EXPECT_EQ(out2.styles[0], glm::vec4(0.f, 1.f, 0.f, 0.f));
}

// DrawRange clips the line to the arc length from..to, putting interpolated points at both cuts.
// For example, 5..15 starts 5 into the first segment at (5,0), keeps the corner at length 10, and
// ends 5 into the second segment at (10,5). The style is sent whenever from < to, even when no
// part of the line falls in the range.
TEST(VectorSceneLine, DrawRangeCases)
{
    // An L: (0,0) -> (10,0) -> (10,10), length 20.
    struct Case
    {
        const char* name;
        float from, to;
        bool styled;
        std::vector<std::vector<glm::vec3>> strips;
    };
    const Case cases[] = {
        {"from >= to draws nothing, not even the style", 5.f, 5.f, false, {}},
        {"whole line when to is beyond the length", 0.f, 100.f, true, {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}}},
        {"across the corner", 5.f, 15.f, true, {{{5, 0, 0}, {10, 0, 0}, {10, 5, 0}}}},
        {"inside one segment", 2.f, 4.f, true, {{{2, 0, 0}, {4, 0, 0}}}},
        {"second segment only", 12.f, 20.f, true, {{{10, 2, 0}, {10, 10, 0}}}},
        {"negative from draws nothing", -1.f, 5.f, true, {}},
        {"from beyond the length draws nothing", 25.f, 30.f, true, {}},
    };
    for (const Case& c : cases)
    {
        VectorScene root;
        VectorSceneLine* pLine = AddPolyline(root, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
        Recorder out;
        // A null transform draws the points untransformed.
        pLine->DrawRange(out, nullptr, c.from, c.to);
        EXPECT_EQ(out.styles.size(), c.styled ? 1u : 0u) << c.name;
        ASSERT_EQ(out.strips.size(), c.strips.size()) << c.name;
        for (size_t i = 0; i < c.strips.size(); ++i)
        {
            SCOPED_TRACE(c.name);
            ASSERT_EQ(out.strips[i].size(), c.strips[i].size());
            for (size_t k = 0; k < c.strips[i].size(); ++k)
                EXPECT_NEAR(glm::length(out.strips[i][k] - c.strips[i][k]), 0.f, 1e-5f);
        }
    }
}

TEST(VectorScene, DrawFractionOfCharactersAndOwnLines)
{
    // Each child gets one vertical stroke of length 10 at x = i, standing for one character.
    auto makeChildren = [](VectorScene& root, int n)
    {
        for (int i = 0; i < n; ++i)
            AddPolyline(*root.AddChild(), {{float(i), 0, 0}, {float(i), 10, 0}});
    };
    {
        // Three characters: two whole, the third up to half its stroke length.
        VectorScene root;
        makeChildren(root, 3);
        Recorder out;
        // Whole units of the fraction count whole children. Here 2.5 draws children 0 and 1 in
        // full and child 2 up to 5 of its 10.
        root.DrawFraction(out, 0.f, 2.5f);
        ASSERT_EQ(out.strips.size(), 3u);
        ExpectStrip(out.strips[0], {{0, 0, 0}, {0, 10, 0}});
        ExpectStrip(out.strips[1], {{1, 0, 0}, {1, 10, 0}});
        ExpectStrip(out.strips[2], {{2, 0, 0}, {2, 5, 0}});
    }
    {
        // From 1.5 to 3 of four: only child 2 whole; child 3 is asked for nothing.
        VectorScene root;
        makeChildren(root, 4);
        Recorder out;
        // The test expects the half of child 1 at the start to draw nothing; only child 2 appears.
        root.DrawFraction(out, 1.5f, 3.f);
        ASSERT_EQ(out.strips.size(), 1u);
        ExpectStrip(out.strips[0], {{2, 0, 0}, {2, 10, 0}});
    }
    {
        // The node's own lines share one arc length: 0.5 of (10 + 30) ends 10 into the second.
        VectorScene root;
        AddPolyline(root, {{0, 0, 0}, {10, 0, 0}});
        AddPolyline(root, {{0, 1, 0}, {30, 1, 0}});
        Recorder out;
        // The own lines are measured as one run of 40. Half of it, 20, takes all of the first line
        // (10) and 10 of the second.
        root.DrawFraction(out, 0.f, 0.5f);
        ASSERT_EQ(out.strips.size(), 2u);
        ExpectStrip(out.strips[0], {{0, 0, 0}, {10, 0, 0}});
        ExpectStrip(out.strips[1], {{0, 1, 0}, {10, 1, 0}});
        Recorder tail;
        // The tail starts 10 into the second line, which is where the first half stopped.
        root.DrawFraction(tail, 0.5f, 1.f);
        ASSERT_EQ(tail.strips.size(), 1u);
        ExpectStrip(tail.strips[0], {{10, 1, 0}, {30, 1, 0}});
    }
}

TEST(VectorScene, PointAtLength)
{
    VectorScene root;
    rvTransform2D t;
    t._vPosition = glm::vec2(100.f, 0.f);
    t.Update();
    root.SetTransform(&t);
    VectorSceneLine* pLine = AddPolyline(root, {{0, 0, 0}, {10, 0, 0}});
    pLine->_vColor = glm::vec4(0.2f, 0.4f, 0.6f, 0.8f);
    pLine->_fWidth = 3.f;
    VectorScene* pChild = root.AddChild();
    AddPolyline(*pChild, {{0, 0, 0}, {0, 4, 0}});

    // Length 5 falls inside the root's own line: (5,0,0) moved by the root's translation of 100 in
    // x. The colour keeps rgb but its fourth value becomes 0, and the width is the line's.
    VectorScenePoint p = root.PointAtLength(5.f);
    EXPECT_EQ(p._vPosition, glm::vec3(105.f, 0.f, 0.f));
    EXPECT_EQ(p._vColor, glm::vec4(0.2f, 0.4f, 0.6f, 0.f));
    EXPECT_EQ(p._fWidth, 3.f);
    // The boundary between the line and the child belongs to the line.
    EXPECT_EQ(root.PointAtLength(10.f)._vPosition, glm::vec3(110.f, 0.f, 0.f));
    // Inside the child, which has no transform of its own.
    EXPECT_EQ(root.PointAtLength(12.f)._vPosition, glm::vec3(0.f, 2.f, 0.f));

    // Past the end of the tree: origin, white, fourth float 0, width 0.5.
    VectorScenePoint past = root.PointAtLength(15.f);
    EXPECT_EQ(past._vPosition, glm::vec3(0.f));
    EXPECT_EQ(past._vColor, glm::vec4(1.f, 1.f, 1.f, 0.f));
    EXPECT_EQ(past._fWidth, 0.5f);
    EXPECT_EQ(VectorScene().PointAtLength(0.f)._fWidth, 0.5f);

    // On a single line, outside its length: its first point, transformed.
    EXPECT_EQ(pLine->PointAtLength(&t, 50.f)._vPosition, glm::vec3(100.f, 0.f, 0.f));
    // A line without points gives the untransformed origin with its own style.
    VectorSceneLine* pEmpty = root.AddLine();
    // An empty line gives the origin with the transform not applied, unlike the out-of-range case
    // above.
    EXPECT_EQ(pEmpty->PointAtLength(&t, 0.f)._vPosition, glm::vec3(0.f));
}

TEST(VectorScene, UpdateTransformsVisitsEachDistinctTransformOnce)
{
    CountingTransform shared, other;
    VectorScene root;
    VectorScene* a = root.AddChild();
    VectorScene* b = root.AddChild();
    VectorScene* b1 = b->AddChild();
    root.SetTransform(&shared);
    // SetTransform on the root reaches the children too (a reports &shared below), yet the shared
    // transform is updated once per walk.
    root.UpdateTransforms();
    EXPECT_EQ(shared.nUpdates, 1);

    b1->_pTransform = &other;
    root.UpdateTransforms();
    EXPECT_EQ(shared.nUpdates, 2);
    // Because b uses the root's transform, the walk does not enter its subtree, so b1's own
    // pointer is never reached.
    EXPECT_EQ(other.nUpdates, 0); // b shares the root's transform: its subtree is not visited

    b->_pTransform = nullptr;
    // With a matrix of its own, b now counts as a distinct transform, so the walk goes into its
    // subtree and updates b1's transform.
    b->_bOwnMatrix = true;
    root.UpdateTransforms();
    EXPECT_EQ(shared.nUpdates, 3);
    EXPECT_EQ(other.nUpdates, 1);
    EXPECT_EQ(a->GetTransform(), &shared);
    EXPECT_EQ(b->GetTransform(), &b->_Transform);
}

TEST(VectorScene, CopyMatrixFreezesTheTreeAndClearKeepsTheTransform)
{
    rvTransform2D t;
    t._vPosition = glm::vec2(3.f, 4.f);
    VectorScene root;
    VectorScene* pChild = root.AddChild();
    root.SetTransform(&t);
    // Copies t's matrix into every node's own matrix and drops the transform pointers. Column 3 of
    // a glm matrix is the translation, here (3,4).
    root.CopyMatrix(t, true);
    for (VectorScene* n : {&root, pChild})
    {
        EXPECT_EQ(n->_pTransform, nullptr);
        EXPECT_TRUE(n->_bOwnMatrix);
        EXPECT_EQ(n->_Transform._mMatrix[3], glm::vec4(3.f, 4.f, 0.f, 1.f));
    }
    t._vPosition = glm::vec2(9.f, 9.f);
    t.Update();
    // The copy is independent of t: moving and updating t afterwards leaves the nodes' matrices as
    // they were.
    EXPECT_EQ(root._Transform._mMatrix[3], glm::vec4(3.f, 4.f, 0.f, 1.f));

    root.SetTransform(nullptr); // does nothing
    EXPECT_TRUE(root._bOwnMatrix);
    root.SetTransform(&t);
    root._fEpsilon = 0.5f;
    AddPolyline(root, {{0, 0, 0}, {1, 1, 1}});
    // Clear drops lines and children only; the transform pointer, the own-matrix flag and the
    // epsilon survive.
    root.Clear();
    EXPECT_TRUE(root._apLines.empty());
    EXPECT_TRUE(root._apChildren.empty());
    EXPECT_EQ(root._pTransform, &t);
    EXPECT_TRUE(root._bOwnMatrix);
    EXPECT_EQ(root._fEpsilon, 0.5f);
}

// Layout: int32 line count; for each line an int32 point count and three floats per point; an
// int32 child count; then each child the same way. Here 4 + 4 + 36 + 4, plus 8 for the empty
// child, gives 56.
TEST(VectorSceneFile, LayoutStoresEveryPoint)
{
    VectorScene root;
    AddPolyline(root, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    root.AddChild();
    std::string bytes = SaveToString(root);
    // int32 1, int32 3, 3 points, int32 1 (children), the child's int32 0 and int32 0.
    ASSERT_EQ(bytes.size(), 4u + 4u + 36u + 4u + 4u + 4u);
    int32_t ints[2];
    std::memcpy(ints, bytes.data(), 8);
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], 3);
    float first[3];
    std::memcpy(first, bytes.data() + 8, 12);
    EXPECT_EQ(first[0], 1.f);
    EXPECT_EQ(first[2], 3.f);
}

TEST(VectorSceneFile, RoundTripIsLosslessIncludingOnePointAndEmptyLines)
{
    VectorScene root;
    AddPolyline(root, {{1, 2, 3}, {4, 5, 6}, {-7, 8.5f, 9}});
    AddPolyline(root, {{0.25f, -0.5f, 1e-7f}}); // one point
    root.AddLine();                             // empty
    VectorScene* pChild = root.AddChild();
    AddPolyline(*pChild, {{0, 0, 0}, {3, 4, 0}});
    pChild->AddChild()->AddChild();
    root.AddChild();

    std::string bytes = SaveToString(root);
    VectorScene loaded;
    const char* p = bytes.data();
    // The cursor is passed by reference and ends just past the bytes read.
    ASSERT_TRUE(loaded.LoadBinary(p, bytes.data() + bytes.size()));
    EXPECT_EQ(p, bytes.data() + bytes.size());
    ExpectSameTree(root, loaded);

    // Loading appends: the same buffer twice doubles lines and children.
    p = bytes.data();
    // LoadBinary appends to what the node holds: 3 lines become 6, and 2 children become 4.
    ASSERT_TRUE(loaded.LoadBinary(p, bytes.data() + bytes.size()));
    EXPECT_EQ(loaded._apLines.size(), 6u);
    EXPECT_EQ(loaded._apChildren.size(), 4u);
}

TEST(VectorSceneFile, TruncatedAndMalformedFilesAreRejected)
{
    VectorScene root;
    AddPolyline(root, {{1, 2, 3}, {4, 5, 6}});
    AddPolyline(*root.AddChild(), {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    const std::string bytes = SaveToString(root);

    // Every proper prefix is rejected; nothing is appended and the cursor stays.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        // The buffer has exactly n bytes, so any read past its end is caught by AddressSanitizer.
        std::vector<char> buf(bytes.begin(), bytes.begin() + long(n)); // exact size: ASan sees overreads
        VectorScene node;
        AddPolyline(node, {{9, 9, 9}, {8, 8, 8}});
        const char* begin = buf.data();
        const char* p = begin;
        // A failed load leaves the cursor where it was and the node as it was, keeping its one
        // earlier line and no children.
        EXPECT_FALSE(node.LoadBinary(p, begin + n)) << "prefix of " << n << " bytes";
        EXPECT_EQ(p, begin);
        EXPECT_EQ(node._apLines.size(), 1u);
        EXPECT_TRUE(node._apChildren.empty());
    }

    // Packs int32 values in host byte order, the same order SaveBinary's output is read back in
    // above.
    auto ints = [](std::initializer_list<int32_t> v)
    {
        std::string s(v.size() * 4, '\0');
        std::memcpy(s.data(), v.begin(), s.size());
        return s;
    };
    struct Case
    {
        const char* name;
        std::string data;
        bool ok;
    };
    // 5000 nested nodes, each with 0 lines and 1 child, closed by one node with neither, which is
    // deeper than the loader accepts.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += ints({0, 1});
    deep += ints({0, 0});
    // Counts too large for the remaining bytes are rejected, while negative counts are read as
    // zero and the load succeeds.
    const Case cases[] = {
        {"huge line count", ints({0x7fffffff, 0}), false},
        {"huge point count", ints({1, 0x7fffffff, 0}), false},
        {"huge child count", ints({0, 0x7fffffff}), false},
        {"negative counts read as none", ints({-3, -1}), true},
        {"negative point count reads as an empty line", ints({1, -5, 0}), true},
        {"nesting beyond the limit", deep, false},
    };
    for (const Case& c : cases)
    {
        VectorScene node;
        const char* p = c.data.data();
        EXPECT_EQ(node.LoadBinary(p, c.data.data() + c.data.size()), c.ok) << c.name;
        EXPECT_EQ(p == c.data.data() + c.data.size(), c.ok) << c.name;
    }
    VectorScene node;
    const char* p = nullptr;
    // A null cursor with an empty range is rejected.
    EXPECT_FALSE(node.LoadBinary(p, p));
}

// ---- The scene on a real vector display (geometry collection needs no GL context) ----

#include "Factory/fxBase.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"

namespace
{
// Creates a 64x64 display and installs it as the current one, so Draw() with no sink writes into
// it. TearDown restores the previous display before destroying this one.
struct VectorSceneOnDisplay : ::testing::Test
{
    vector_display* pDisplay = nullptr;
    vector_display* pPrevious = nullptr;
    void SetUp() override
    {
        ASSERT_EQ(vector_display_create(&pDisplay, 64, 64), 0);
        pPrevious = rvSceneDisplay::_pCurrentDisplay;
        rvSceneDisplay::_pCurrentDisplay = pDisplay;
    }
    void TearDown() override
    {
        rvSceneDisplay::_pCurrentDisplay = pPrevious;
        vector_display_destroy(pDisplay);
    }
};
} // namespace

TEST_F(VectorSceneOnDisplay, LinesBecomeStripsWithTheirColourAndAWidthOfZeroKeepsTheThickness)
{
    VectorScene root;
    VectorSceneLine* pA = AddPolyline(root, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    pA->_vColor = glm::vec4(1.f, 0.5f, 0.25f, 1.f);
    pA->_fWidth = 2.f;
    VectorSceneLine* pB = AddPolyline(root, {{5, 5, 5}, {6, 6, 6}});
    pB->_fWidth = 0.f;
    root.Draw();

    // START, 3 points, END, then START, 2 points, END.
    ASSERT_EQ(pDisplay->npoints, 9);
    const vector_display_point* p = pDisplay->points;
    EXPECT_EQ(p[0].flags, PTF_LINE_STRIPSTART);
    EXPECT_EQ(p[4].flags, PTF_LINE_STRIPEND);
    EXPECT_EQ(p[3].x, 1.f);
    EXPECT_EQ(p[3].y, 1.f);
    EXPECT_EQ(p[1].g, 0.5f);
    EXPECT_EQ(p[1].thickness, 2.f);
    // The second line keeps its default white colour; p[6] is its first point after the start
    // marker.
    EXPECT_EQ(p[6].r, 1.f);
    EXPECT_EQ(p[6].b, 1.f);
    EXPECT_EQ(p[6].thickness, 2.f); // width 0: the previous line's thickness stays
    // No strip is left open after Draw.
    EXPECT_EQ(pDisplay->npoints_strip, 0);

    // A range with from >= to leaves the display's colour untouched.
    vector_display_set_rgb(pDisplay, 0.1f, 0.2f, 0.3f);
    // With from equal to to, nothing is sent, not even the colour, so the display keeps 0.1.
    pA->DrawRange(nullptr, 1.f, 1.f);
    EXPECT_EQ(pDisplay->settings.color[0], 0.1f);
    // Over a node without children, the full fraction draws both lines again, adding the same 9
    // points.
    root.DrawFraction(0.f, 1.f);
    EXPECT_EQ(pDisplay->npoints, 18);
}

TEST_F(VectorSceneOnDisplay, TheDisplayAloneClampsColoursAndKeepsPointsFinite)
{
    // The effects hand over colours and places as they have them; the display clamps the colour
    // (the current one and a point's own) and puts a point that is not finite where the one before
    // it lies.
    const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    // Components above 1 are clamped to 1 and those below 0 to 0, and NaN ends at 0, so every
    // point below is red.
    vector_display_set_rgb(pDisplay, 3.f, -2.f, kNaN);
    pDisplay->settings.thickness = kNaN;
    vector_display_strip_begin(pDisplay, 1.f, 2.f, 3.f);
    vector_display_strip_to(pDisplay, kInf, 0.f, 0.f);
    vector_display_strip_to(pDisplay, 4.f, kNaN, 5.f);
    vector_display_strip_end(pDisplay);
    // Five slots: start marker, three points, end marker. The infinite and NaN places are replaced
    // by the point before them, so all five lie at (1,2,3).
    ASSERT_EQ(pDisplay->npoints, 5);
    for (int i = 0; i < 5; ++i)
    {
        const vector_display_point& p = pDisplay->points[i];
        EXPECT_EQ(glm::vec3(p.r, p.g, p.b), glm::vec3(1.f, 0.f, 0.f)) << i;
        EXPECT_EQ(glm::vec3(p.x, p.y, p.z), glm::vec3(1.f, 2.f, 3.f)) << i;
        EXPECT_TRUE(std::isfinite(p.thickness)) << i;
    }
    const vector_display_point given(kNaN, 0.f, 0.f, 2.f, kNaN, -kInf, 0, kInf);
    vector_display_add_dot(pDisplay, &given);
    const vector_display_point& p = pDisplay->points[pDisplay->npoints - 1];
    EXPECT_EQ(glm::vec3(p.r, p.g, p.b), glm::vec3(1.f, 0.f, 0.f));
    EXPECT_EQ(glm::vec3(p.x, p.y, p.z), glm::vec3(1.f, 2.f, 3.f));
    // The dot's own non-finite values are clamped and replaced the same way, and its thickness
    // ends at 0.
    EXPECT_EQ(p.thickness, 0.f);
}

TEST_F(VectorSceneOnDisplay, EffectUpdateRefreshesItsSceneTransforms)
{
    CountingTransform t;
    VectorScene scene;
    scene.AddChild()->AddLine()->AddPoint(1, 2, 3);
    scene.SetTransform(&t);
    // Installed at start-up; set again here because other tests replace the hook.
    fxBase::_pfnUpdateVectorScene = &VectorScene::UpdateEffectScene;
    fxBase* pEffect = fxBase::Create(fxBase::GetDescriptor());
    pEffect->_pVectorScene = &scene;
    pEffect->SetState(State_SequenceStarted);
    // An update of a started effect goes through the hook to the scene and updates its transform
    // once.
    pEffect->Update();
    EXPECT_EQ(t.nUpdates, 1);
    pEffect->SetState(State_DemoStoped);
    delete pEffect;
}

TEST(VectorSceneDeathTest, DrawingNeedsACurrentDisplay)
{
    VectorScene root;
    AddPolyline(root, {{0, 0, 0}, {1, 0, 0}});
    vector_display* pSaved = rvSceneDisplay::_pCurrentDisplay;
    rvSceneDisplay::_pCurrentDisplay = nullptr;
    // Draw with no current display dies with a message naming _pCurrentDisplay. The death runs in
    // a child process, so the parent still restores the saved display afterwards.
    EXPECT_DEATH(root.Draw(), "_pCurrentDisplay");
    rvSceneDisplay::_pCurrentDisplay = pSaved;
}
