#include "OBJ_Loader.h"
#include "TestSupport.h"
#include "rvBesidePath.h"
#include "rvDataPath.h"
#include "rvEscape.h"
#include "rvStop.h"

#include "ArchiveFixture.h" // tests/unit/Loader

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace
{
const glm::vec3 kColor(0.2f, 0.4f, 0.6f);

std::vector<uint32_t> FaceRun(uint32_t base, uint32_t n)
{
    std::vector<uint32_t> r{n};
    for (uint32_t i = 0; i < n; ++i)
        r.push_back(base + i);
    return r;
}
} // namespace

TEST(OBJ_Text, KeywordsSplittingAndIndices)
{
    EXPECT_EQ(OBJ_KeywordOf(" \tusemtl  red  "), "usemtl");
    EXPECT_EQ(OBJ_KeywordOf("   "), "");
    EXPECT_EQ(OBJ_TextAfterKeyword("mtllib  my file.mtl \t"), "my file.mtl");
    EXPECT_EQ(OBJ_TextAfterKeyword("o"), "");
    struct
    {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"1//3", {"1", "", "3"}}, {"a b ", {"a", "b"}}, {"", {}}, {"/", {""}}, {"x", {"x"}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> out{"stale"};
        OBJ_SplitText(c.text, out, c.text[0] == '1' || c.text[0] == '/' ? '/' : ' ');
        EXPECT_EQ(out, c.pieces) << c.text;
    }
    EXPECT_EQ(OBJ_ResolveIndex(1, 5), 0);
    EXPECT_EQ(OBJ_ResolveIndex(-1, 5), 4);
    EXPECT_EQ(OBJ_ResolveIndex(-3, 5), 2);
}

TEST(OBJ_Loader, ReadsMeshesRunsAndMaterials)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(
        dir, {{"Data/meshes/scene.obj", rvTest::ReadFixture("tests/data/obj/scene.obj")},
              {"Data/meshes/scene.mtl", rvTest::ReadFixture("tests/data/obj/scene.mtl")}}));
    OBJ_Loader loader;
    ASSERT_TRUE(loader.ReadObjFile("./Data/meshes/scene.obj", kColor, 0.7f));

    // A_2 (faces under red), A (under blue), B.
    ASSERT_EQ(loader._aMeshes.size(), 3u);
    const OBJ_Mesh& a2 = loader._aMeshes[0];
    EXPECT_EQ(a2._sName, "A_2");
    EXPECT_EQ(loader._aMeshes[1]._sName, "A");
    EXPECT_EQ(loader._aMeshes[2]._sName, "B");

    // The pentagon stays one run of five; the triangle follows.
    std::vector<uint32_t> want = FaceRun(0, 5);
    const std::vector<uint32_t> tri = FaceRun(5, 3);
    want.insert(want.end(), tri.begin(), tri.end());
    EXPECT_EQ(a2._aIndices, want);
    ASSERT_EQ(a2._aVertices.size(), 8u);
    ASSERT_EQ(a2._aPoints.size(), 8u);
    EXPECT_EQ(a2._aPoints[4].x, 0.5f);
    EXPECT_EQ(a2._aPoints[4].y, 1.5f);
    EXPECT_EQ(a2._aPoints[4].r, kColor.r);
    EXPECT_EQ(a2._aPoints[4].b, kColor.b);
    EXPECT_EQ(a2._aPoints[4].thickness, 0.7f);
    EXPECT_EQ(a2._aPoints[4].flags, 0);

    // -5/1 -4/2 -3/3: the first three positions, texture coordinates, the face normal
    // (p0 - p1) x (p2 - p1) = (-1, 0, 0) x (0, 1, 0) = (0, 0, -1).
    const OBJ_Vertex& c = a2._aVertices[7];
    EXPECT_EQ(c._vPosition, glm::vec3(1, 1, 0));
    EXPECT_EQ(c._vTexCoord, glm::vec2(1, 1));
    EXPECT_EQ(c._vNormal, glm::vec3(0, 0, -1));
    // Position//normal: the listed normal, no texture coordinate; the full form: all three.
    EXPECT_EQ(loader._aMeshes[1]._aVertices[1]._vNormal, glm::vec3(0, 0, 1));
    EXPECT_EQ(loader._aMeshes[1]._aVertices[1]._vTexCoord, glm::vec2(0, 0));
    EXPECT_EQ(loader._aMeshes[2]._aVertices[1]._vTexCoord, glm::vec2(1, 0));
    EXPECT_EQ(loader._aMeshes[2]._aVertices[1]._vNormal, glm::vec3(0, 0, 1));

    // The file-wide runs index the file-wide corners.
    EXPECT_EQ(loader._aVertices.size(), 14u);
    EXPECT_EQ(loader._aIndices.size(), 6u + 4 + 4 + 4);
    EXPECT_EQ(loader._aIndices[14], 3u);
    EXPECT_EQ(loader._aIndices[15], 11u);

    // Materials: two Ks numbers are ignored, "newmtl" alone is "none".
    ASSERT_EQ(loader._aMaterials.size(), 3u);
    const OBJ_Material& red = loader._aMaterials[0];
    EXPECT_EQ(red._vDiffuse, glm::vec3(1, 0, 0));
    EXPECT_EQ(red._vAmbient, glm::vec3(0.1f));
    EXPECT_EQ(red._vSpecular, glm::vec3(0));
    EXPECT_EQ(red._fSpecularExponent, 10.f);
    EXPECT_EQ(red._fOpticalDensity, 1.5f);
    EXPECT_EQ(red._fDissolve, 0.75f);
    EXPECT_EQ(red._nIllum, 2);
    EXPECT_EQ(red._sMapDiffuse, "textures/red diffuse.png");
    EXPECT_EQ(red._sMapBump, "bump.png");
    EXPECT_EQ(loader._aMaterials[2]._sName, "none");
    EXPECT_EQ(a2._Material._sName, "red");
    EXPECT_EQ(loader._aMeshes[1]._Material._sName, "blue");
    EXPECT_EQ(loader._aMeshes[2]._Material._sName, "blue"); // still in force for B
}

TEST(OBJ_Loader, MalformedLinesAreSkippedAndTruncationsAreSafe)
{
    const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 2\nv x 1 1\nvt 1\nvt 0  1\nvn 0 0\n"
                             "f 1 2\nf 1 2 4\nf 0 1 2\nf 1 2 -4\nf 1/3 2/3 3/3\nf 1/ 2 3\nf a b c\n"
                             "f 1 2 3 1/2/3/4\ng\nf 3 2 1";
    rvTest::TempWorkDir dir;
    std::map<std::string, std::string> entries{
        {"Data/meshes/bad.obj", text},
        {"Data/meshes/nomtl.obj", "mtllib missing.mtl\nmtllib x.txt\nf 1 2 3\n"},
        {"Data/meshes/plain.mtl", "Kd 1 2 3\n"}};
    for (size_t n = 0; n < text.size(); n += 3)
        entries["Data/meshes/cut" + std::to_string(n) + ".obj"] = text.substr(0, n);
    ASSERT_TRUE(rvTest::BuildArchive(dir, entries));

    OBJ_Loader loader;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loader.ReadObjFile("Data/meshes/bad.obj", kColor, 1.f));
    // The lines that cannot be read are said once, and apart the faces that name what is not there.
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "morvane: warning: OBJ \"Data/meshes/bad.obj\": 6 lines cannot be read: line 4 \"v 1 2\" (has fewer "
        "than three numbers), line 5 \"v x 1 1\" (has fewer than three numbers), line 8 \"vn 0 0\" (has "
        "fewer "
        "than three numbers), line 9 \"f 1 2\" (has fewer than three corners), line 15 \"f a b c\" (has "
        "an "
        "index that is not a whole number) and line 16 \"f 1 2 3 1/2/3/4\" (has a corner \"1/2/3/4\" of 4 "
        "slots, not v, v/vt, v//vn or v/vt/vn); they are skipped\n"
        "morvane: warning: OBJ \"Data/meshes/bad.obj\": 4 faces name what was not read before them: line 10 "
        "(vertex 4 of 3), line 11 (vertex 0 of 3), line 12 (vertex -4 of 3) and line 13 (texture coordinate "
        "3 "
        "of 2); they are skipped\n");
    // Kept: "f 1/ 2 3" (no piece after a final '/': position only) and the last line without a
    // newline; every other face line names something that was never read or cannot be read.
    ASSERT_EQ(loader._aMeshes.size(), 1u);
    EXPECT_EQ(loader._aMeshes[0]._sName, "");
    EXPECT_EQ(loader._aIndices, (std::vector<uint32_t>{3, 0, 1, 2, 3, 3, 4, 5}));
    EXPECT_EQ(loader._aVertices[0]._vPosition, glm::vec3(0, 0, 0));
    EXPECT_EQ(loader._aVertices[3]._vPosition, glm::vec3(0, 1, 0));

    for (size_t n = 0; n < text.size(); n += 3)
    {
        OBJ_Loader cut;
        cut.ReadObjFile("Data/meshes/cut" + std::to_string(n) + ".obj", kColor, 1.f);
        for (const OBJ_Mesh& m : cut._aMeshes)
            for (size_t i = 0; i < m._aIndices.size(); i += m._aIndices[i] + 1)
                for (uint32_t k = 1; k <= m._aIndices[i]; ++k)
                    ASSERT_LT(m._aIndices[i + k], m._aVertices.size());
    }

    // Libraries that are missing or not ".mtl" add nothing; the faces still load.
    EXPECT_FALSE(loader.ReadObjFile("Data/meshes/nomtl.obj", kColor, 1.f));
    EXPECT_TRUE(loader._aMaterials.empty());
    EXPECT_TRUE(loader._aMeshes.empty()); // its face names positions that were never read

    // A library without "newmtl" gives one unnamed material.
    EXPECT_TRUE(loader.ReadMaterialLibrary("Data/meshes/x.obj", "plain.mtl"));
    ASSERT_EQ(loader._aMaterials.size(), 1u);
    EXPECT_EQ(loader._aMaterials[0]._vDiffuse, glm::vec3(1, 2, 3));
    EXPECT_FALSE(loader.ReadMaterialLibrary("Data/meshes/x.obj", "plain.txt"));

    // A wrong extension changes nothing; a missing file empties everything.
    ASSERT_TRUE(loader.ReadObjFile("Data/meshes/bad.obj", kColor, 1.f));
    EXPECT_FALSE(loader.ReadObjFile("Data/meshes/bad.OBJ", glm::vec3(1.f), 2.f));
    EXPECT_EQ(loader._aMeshes.size(), 1u);
    EXPECT_FALSE(loader.ReadObjFile("Data/meshes/missing.obj", kColor, 1.f));
    EXPECT_TRUE(loader._aMeshes.empty());
    EXPECT_TRUE(loader._aVertices.empty());
}

// Where a file lies is asked first, then what it is called: a path a data file may not have is
// refused as such, whatever its extension. A material library is named as its .obj file writes
// it, with that file, and with the cause it is not read.
TEST(OBJ_Loader, RefusalsNameTheirCause)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(
        rvTest::BuildArchive(dir, {{"Data/x.mtl", "Kd 1 1 1\n"},
                                   {"Data/meshes/notes.txt", "Kd 1 1 1\n"},
                                   {"Data/meshes/lib.mtl", "Kd 1 1 1\n"},
                                   {"Data/meshes/wide.mtl", std::string("\xff\xfeK\0d\0 \0001\0", 10)}}));
    dir.WriteFile("outside.mtl", "Kd 1 1 1\n");
    const struct
    {
        const char* path;
        const char* why;
    } files[] = {
        {"/etc/passwd", kAbsolutePathWhy},      {"/tmp/x.obj", kAbsolutePathWhy},
        {"../x.obj", kClimbingPathWhy},         {"Data/../etc/passwd", kOutsideDataPathWhy},
        {"Data/meshes/", kFolderPathWhy},       {"Data/meshes/x.OBJ", "is not an \".obj\" file"},
        {"Data/meshes/none.obj", "is missing"},
    };
    for (const auto& f : files)
    {
        OBJ_Loader loader;
        std::string why;
        EXPECT_FALSE(loader.ReadObjFile(f.path, kColor, 1.f, &why));
        EXPECT_EQ(why, f.why) << f.path;
    }

    const struct
    {
        const char* named;
        std::string said; // after "OBJ \"Data/meshes/m.obj\": material library "
    } libraries[] = {
        {"../../../etc/passwd", std::string("\"../../../etc/passwd\" ") + kClimbingPathWhy},
        {"../../outside.mtl", std::string("\"../../outside.mtl\" ") + kOutsideDataPathWhy},
        {"/etc/x.mtl", std::string("\"/etc/x.mtl\" ") + kAbsolutePathWhy},
        {"notes.txt", "\"notes.txt\" is not a \".mtl\" file"},
        {"none.mtl", "\"none.mtl\" is missing"},
        {"../x.mtl", std::string("\"../x.mtl\" ") + kOutsideNamingFolderWhy},
        {"../meshes/lib.mtl", ""},
        {"sub/../lib.mtl", ""},
        {"wide.mtl", "\"wide.mtl\" is UTF-16 little-endian text, not UTF-8"},
    };
    for (const auto& l : libraries)
    {
        OBJ_Loader loader;
        testing::internal::CaptureStderr();
        loader.ReadObjText(std::string("mtllib ") + l.named + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
                           "Data/meshes/m.obj", kColor, 1.f);
        const std::string err = testing::internal::GetCapturedStderr();
        if (l.said.empty())
        {
            EXPECT_EQ(err, "") << l.named;
            EXPECT_EQ(loader._aMaterials.size(), 1u) << l.named;
        }
        else
            EXPECT_EQ(rvTest::CountOf(err, "OBJ \"Data/meshes/m.obj\": material library " + l.said +
                                               "; its materials are not used\n"),
                      1u)
                << err;
    }
}

TEST(OBJ_Loader, ObjectLinesNameMeshes)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(
        dir, {{"Data/meshes/ab.obj", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\no A\r\nf 1 2 3\r\ng B\r\n"
                                     "f 3 2 1\r\ngroup\r\ng C\r\nf 1 2 3\r\n\r\n"}}));
    OBJ_Loader loader;
    ASSERT_TRUE(loader.ReadObjFile("Data/meshes/ab.obj", kColor, 1.f));
    ASSERT_EQ(loader._aMeshes.size(), 3u);
    EXPECT_EQ(loader._aMeshes[0]._sName, "A"); // the first face joins the first object
    EXPECT_EQ(loader._aMeshes[0]._aIndices.size(), 8u);
    EXPECT_EQ(loader._aMeshes[1]._sName, "B");
    EXPECT_EQ(loader._aMeshes[2]._sName, "C");
}

static std::string Face(size_t n)
{
    std::string f = "f";
    for (size_t i = 0; i < n; ++i)
        f += " " + std::to_string(i % 3 + 1);
    return f + "\n";
}

// One face is one fan of the display, and every corner costs a vertex and a point in three lists
// (one face of 3,000,000 corners took 1.3 GB): a face of more corners than the bound is skipped,
// and all such faces said in one message with the line of the first; one at the bound is kept
// whole.
TEST(OBJ_Loader, FaceOfMoreCornersThanTheBoundIsSkippedAndSaidOnce)
{
    const size_t bound = OBJ_Loader::kMaxFaceCorners;
    ASSERT_EQ(bound, 4096u);
    const std::string text =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\n" + Face(bound) + Face(bound + 1) + Face(100000) + "f 3 2 1\n";
    OBJ_Loader loader;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loader.ReadObjText(text, "Data/meshes/long.obj", kColor, 1.f));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(loader._aMeshes.size(), 1u);
    EXPECT_EQ(loader._aVertices.size(), bound + 3);
    EXPECT_EQ(loader._aIndices.size(), bound + 1 + 4);
    EXPECT_EQ(loader._aIndices[bound + 1], 3u); // the last face follows the first
    EXPECT_EQ(err,
              "morvane: warning: OBJ \"Data/meshes/long.obj\": 2 faces have more than 4096 corners: line 5 "
              "(4097 corners) and line 6 (100000 corners); they are skipped\n");
}

// Two bytes of text ("1 ") make a corner, and a corner costs about 150 bytes in the reader and a
// triangle of the display every frame (500 faces at the face bound, 4 MB, took 2 to 3.4 GB and
// 1.7 s a frame): the faces of a file together keep at most kMaxModelCorners corners. A face that
// would pass the budget is skipped and a smaller one after it may still fit; the skipped faces
// are said once, with the line of the first (lines end in "\n", "\r\n" or a lone "\r", blank ones
// counted).
TEST(OBJ_Loader, FacesPastTheModelsCornerBudgetAreSkippedAndSaidOnceWithTheirLine)
{
    const size_t face = OBJ_Loader::kMaxFaceCorners, budget = OBJ_Loader::kMaxModelCorners;
    ASSERT_EQ(budget % face, 0u);
    std::string text = "v 0 0 0\r\nv 1 0 0\rv 0 1 0\n\n"; // lines 1 to 4
    size_t line = 4;
    for (size_t i = 0; i + 1 < budget / face; ++i, ++line)
        text += Face(face);
    text += Face(face - 3); // 3 corners short of the budget
    text += "f 1 2 3 1\n";  // one corner too many
    const size_t overLine = line + 2;
    text += "\r\n" + Face(face + 1); // too long for a face, said apart
    const size_t longLine = line + 4;
    text += "f 3 2 1\n"; // fits exactly
    text += "f 1 2 3\n"; // past the budget
    OBJ_Loader loader;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loader.ReadObjText(text, "m.obj", kColor, 1.f));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(loader._aMeshes.size(), 1u);
    EXPECT_EQ(loader._aVertices.size(), budget);
    EXPECT_EQ(loader._aMeshes[0]._aPoints.size(), budget);
    ASSERT_EQ(loader._aIndices.size(), budget + budget / face + 1);
    EXPECT_EQ(loader._aIndices[budget + budget / face - 3], 3u); // the last run is the triangle
    EXPECT_EQ(err, "morvane: warning: OBJ \"m.obj\": 1 face has more than 4096 corners: line " +
                       std::to_string(longLine) + " (4097 corners); it is skipped\n" +
                       "morvane: warning: OBJ \"m.obj\": 2 faces would take the model past " +
                       std::to_string(budget) + " corners: line " + std::to_string(overLine) + " and line " +
                       std::to_string(longLine + 2) + "; they are skipped\n");
}

// A stop request (Escape or a window close while the loading pass runs, a signal) ends a long
// text where it is seen, so the player can end at once.
TEST(OBJ_Loader, StopRequestEndsALongText)
{
    std::string text;
    for (int i = 0; i < 300000; ++i)
        text += "v 0 0 0\n";
    text += "v 1 0 0\nv 0 1 0\nf -1 -2 -3\n";
    static int s_nChecks = 0;
    s_nChecks = 0;
    rvStop::Reset();
    rvStop::pfnLoadingCheck = [] { return ++s_nChecks >= 2; };
    OBJ_Loader loader;
    const bool bRead = loader.ReadObjText(text, "m.obj", kColor, 1.f);
    rvStop::pfnLoadingCheck = nullptr;
    rvStop::Reset();
    EXPECT_FALSE(bRead);
    EXPECT_TRUE(loader._aMeshes.empty());
    EXPECT_EQ(s_nChecks, 2); // looked at every 65,536 lines, not every line
    // Without the request the same text is read whole.
    EXPECT_TRUE(loader.ReadObjText(text, "m.obj", kColor, 1.f));
    EXPECT_EQ(loader._aVertices.size(), 3u);
}

// A face that names a vertex, texture coordinate or normal not read before it (an index of 0, past
// the list, past the int range, a forward reference) is skipped; all such faces are said once,
// each with its line and its first such index as the file writes it.
TEST(OBJ_Loader, FacesNamingWhatIsNotThereAreCountedAndSaidOnce)
{
    std::string cube;
    for (int i = 0; i < 8; ++i)
        cube += "v " + std::to_string(i & 1) + " " + std::to_string(i >> 1 & 1) + " " +
                std::to_string(i >> 2) + "\n";
    cube += "vt 0 0\nvt 1 0\nvn 0 0 1\n";
    std::string many, manySaid; // 20 faces: 16 named, the rest counted
    for (int i = 0; i < 20; ++i)
    {
        many += "f 1 2 " + std::to_string(9 + i) + "\n";
        if (i < 16)
            manySaid += (i == 0 ? "" : ", ") + std::string("line ") + std::to_string(12 + i) + " (vertex " +
                        std::to_string(9 + i) + " of 8)";
    }
    const std::string one = "1 face names what was not read before it: ";
    const struct
    {
        std::string faces;
        std::string said; // after "OBJ \"Data/m.obj\": ", before "; ... skipped"
    } cases[] = {
        {"f 12 1 2\n", one + "line 12 (vertex 12 of 8)"},
        {"f 1 2 3\nf 0 1 2\nf 1 2 12\n",
         "2 faces name what was not read before them: line 13 (vertex 0 of 8) and line 14 (vertex 12 of 8)"},
        {"f -9 1 2\n", one + "line 12 (vertex -9 of 8)"},
        {"f +9 1 2\n", one + "line 12 (vertex +9 of 8)"},
        {"f 1/3 2/1 3/1\n", one + "line 12 (texture coordinate 3 of 2)"},
        {"f 1//2 2//1 3//1\n", one + "line 12 (normal 2 of 1)"},
        // Past the int range: named as written, not as the largest int.
        {"f 2147483648 1 2\n", one + "line 12 (vertex 2147483648 of 8)"},
        {"f 1 2 4294967297\n", one + "line 12 (vertex 4294967297 of 8)"},
        {"f -2147483649 1 2\n", one + "line 12 (vertex -2147483649 of 8)"},
        {"f 1 2 100000000000000000000000000000\n",
         one + "line 12 (vertex 100000000000000000000000000000 of 8)"},
        {"f 1/2147483648 2/1 3/1\n", one + "line 12 (texture coordinate 2147483648 of 2)"},
        {many, "20 faces name what was not read before them: " + manySaid + " and 4 more"},
        {"f 1 2 3\n", ""},
    };
    for (const auto& c : cases)
    {
        OBJ_Loader loader;
        testing::internal::CaptureStderr();
        loader.ReadObjText(cube + c.faces, "Data/m.obj", kColor, 1.f);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.said.empty())
        {
            EXPECT_EQ(err, "") << c.faces;
            EXPECT_EQ(loader._aIndices.size(), 4u);
            continue;
        }
        EXPECT_EQ(err, "morvane: warning: OBJ \"Data/m.obj\": " + c.said +
                           (c.said.rfind(one, 0) == 0 ? "; it is skipped\n" : "; they are skipped\n"));
    }
}

// A line that cannot be read is named with its number, its start as the file holds it (a zero
// byte shown, not ending it; cut after a whole character) and why; the lines after it are read.
TEST(OBJ_Loader, LinesThatCannotBeReadAreShownAsTheFileHoldsThem)
{
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    std::string c1(2000, '\0'), emoji;
    for (size_t i = 0; i < c1.size(); i += 2)
        c1[i] = '\xc2', c1[i + 1] = '\x85'; // U+0085, a C1 control
    for (int i = 0; i < 300; ++i)
        emoji += "\xf0\x9f\x98\x80"; // U+1F600
    std::string c1Shown, emojiShown;
    for (int i = 0; i < 18; ++i)
        c1Shown += "\\u0085";
    for (int i = 0; i < 10; ++i)
        emojiShown += "\xf0\x9f\x98\x80";
    const struct
    {
        std::string line;              // the fourth line, a face after it
        std::string said;              // after "line 4 "
        bool bInPart = false;          // its numbers read, not skipped
        std::string after = "f 1 2 3"; // a face after it, naming what it adds when read in part
    } cases[] = {
        {"f 3abc 1 2", "\"f 3abc 1 2\" (has an index that is not a whole number)"},
        {"f 1e20 1 2", "\"f 1e20 1 2\" (has an index that is not a whole number)"},
        {"f 1 2.0 3", "\"f 1 2.0 3\" (has an index that is not a whole number)"},
        {"f 1/x 2/1 3/1", "\"f 1/x 2/1 3/1\" (has an index that is not a whole number)"},
        {std::string("f 1 2\0 3", 8), "\"f 1 2\\u0000 3\" (has an index that is not a whole number)"},
        {std::string("f 1 2\0", 6), "\"f 1 2\\u0000\" (has an index that is not a whole number)"},
        {"f\t1\t2", "\"f\\t1\\t2\" (has fewer than three corners)"},
        // A number read would stop at a zero byte: the line is not read, wherever the byte lies.
        {std::string("v 0 0\0 0", 8), "\"v 0 0\\u0000 0\" (holds a zero byte)"},
        {std::string("v 0 0 0 \0", 9), "\"v 0 0 0 \\u0000\" (holds a zero byte)"},
        {std::string("vn 0\0 0 1", 9), "\"vn 0\\u0000 0 1\" (holds a zero byte)"},
        {std::string("vt 0.5\0", 7), "\"vt 0.5\\u0000\" (holds a zero byte)"},
        // A corner is v, v/vt, v//vn or v/vt/vn; one of more slots is named, first or later.
        {"f 1/1/1/1 2 3", "\"f 1/1/1/1 2 3\" (has a corner \"1/1/1/1\" of 4 slots, not v, v/vt, v//vn or "
                          "v/vt/vn)"},
        {"f 1 2 3//// 1", "\"f 1 2 3//// 1\" (has a corner \"3////\" of 4 slots, not v, v/vt, v//vn or "
                          "v/vt/vn)"},
        {"f 1 2 1/2/3/4/5", "\"f 1 2 1/2/3/4/5\" (has a corner \"1/2/3/4/5\" of 5 slots, not v, v/vt, "
                            "v//vn or v/vt/vn)"},
        // Cut after the character that reaches the 40th byte, never inside one.
        {"vn 1 " + c1, "\"vn 1 " + c1Shown + "... (has fewer than three numbers)"},
        {"v " + emoji, "\"v " + emojiShown + "... (has fewer than three numbers)"},
        {"v 1 " + std::string(36, 'x'),
         "\"v 1 " + std::string(36, 'x') + "\" (has fewer than three numbers)"},
        {"v 1 " + std::string(37, 'x'),
         "\"v 1 " + std::string(36, 'x') + "... (has fewer than three numbers)"},
        // What follows a vertex line's numbers and is not a number is named, and its vertex kept
        // (the faces after it name the vertices the file means): a file whose lines are parted by
        // vertical tabs is one "v" line, not a silent one.
        {"v 0 0 0\vv 1 0 0\vv 0 1 0\vf 1 2 3",
         "\"v 0 0 0\\u000bv 1 0 0\\u000bv 0 1 0\\u000bf 1 2 3\" (has a piece \"v\" past its numbers)", true,
         "v 0 0 1\nf 1 2 5"},
        {"v 1 2 3 0.5 0.5 0.5 red", "\"v 1 2 3 0.5 0.5 0.5 red\" (has a piece \"red\" past its numbers)",
         true, "v 0 0 1\nf 1 2 5"},
        {"vn 0 0 1 up", "\"vn 0 0 1 up\" (has a piece \"up\" past its numbers)", true,
         "vn 0 1 0\nf 1//2 2//2 3//2"},
        {"vt 0.5 1 0 1abc", "\"vt 0.5 1 0 1abc\" (has a piece \"1abc\" past its numbers)", true,
         "vt 0 0\nf 1/2 2/2 3/2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rvQuoted(c.line));
        OBJ_Loader loader;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(loader.ReadObjText(tri + c.line + "\n" + c.after + "\n", "m.obj", kColor, 1.f));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "morvane: warning: OBJ \"m.obj\": 1 line " +
                      (c.bInPart
                           ? "is read in part: line 4 " + c.said + "; its numbers are read, the rest is not\n"
                           : "cannot be read: line 4 " + c.said + "; it is skipped\n"));
        EXPECT_EQ(loader._aIndices, FaceRun(0, 3)); // the face after it is read
    }
    // Tabs, vertical tabs and form feeds part the pieces as blanks do, also before the keyword (a
    // form feed that starts a page) and after the last piece; a '#' anywhere starts a comment.
    for (const char blank : {'\t', '\v', '\f'})
    {
        SCOPED_TRACE(int(blank));
        std::string text = "v_0_0 0\n_v 1_0_0_\nv 0 1 0_#_corner\nvt_0.5_1#uv\nvn_0_0_1\n"
                           "f_1/1/1_2//1_3/1/1_#_one_face\n#_the_end\n";
        std::replace(text.begin(), text.end(), '_', blank);
        OBJ_Loader loader;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(loader.ReadObjText(text, "m.obj", kColor, 1.f));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(loader._aIndices, FaceRun(0, 3));
        EXPECT_EQ(loader._aVertices[1]._vPosition, glm::vec3(1, 0, 0));
        EXPECT_EQ(loader._aVertices[2]._vPosition, glm::vec3(0, 1, 0));
        EXPECT_EQ(loader._aVertices[0]._vTexCoord, glm::vec2(0.5f, 1));
        EXPECT_EQ(loader._aVertices[2]._vNormal, glm::vec3(0, 0, 1));
    }
}

// What the reader does not draw or cannot read is named once, bounded: a file of lines and points
// alone, one in UTF-16, materials no library holds, and the lines of a library that cannot be read.
TEST(OBJ_Loader, WhatIsNotReadOrDrawnIsNamedOnce)
{
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const std::string mapName(100000, 'm');
    rvTest::TempWorkDir dir;
    // A '#' starts a comment in a library too: "blue" is found and its colour read.
    ASSERT_TRUE(rvTest::BuildArchive(
        dir,
        {{"Data/m/lib.mtl", "newmtl red\nKd red 0 0\nKd 0.5\nNs 1abc\nKa 1 1\nillum 2.5\nmap_Kd " + mapName +
                                "\nmap_Ks ok.png\nnewmtl blue # the sea\nKd 0 0 1 # blue\n"}}));
    const struct
    {
        std::string text;
        bool read;
        std::string why; // when not read
        std::string said;
    } cases[] = {
        {tri + "l 1 2\nl 2 3\np 1\n", false, "holds no face (its lines and points are not drawn)", ""},
        {tri, false, "holds no face", ""},
        {tri + "f 1 2 3\np 1\nl 1 2\n", true, "",
         "OBJ \"Data/m/x.obj\": 2 lines and points (\"l\", \"p\") are not drawn: line 5 and line 6; only "
         "faces "
         "are drawn\n"},
        {tri + "l 1 2\nf 1 2 3\n", true, "",
         "OBJ \"Data/m/x.obj\": 1 line or point (\"l\", \"p\") is not drawn: line 4; only faces are drawn\n"},
        // A face that uses a place that is not finite is left out; the others are drawn.
        {tri + "v nan 0 0\nvn 0 inf 0\nv 1 1 1e39\nf 1 2 3\nf 1 2 4\n", true, "",
         "OBJ \"Data/m/x.obj\": 3 vertices or normals are not finite numbers: line 4 \"v nan 0 0\", line 5 "
         "\"vn 0 inf 0\" and line 6 \"v 1 1 1e39\"; the faces that use them are left out\n"},
        {tri + "v nan 0 0\nf 1 2 3\n", true, "",
         "OBJ \"Data/m/x.obj\": 1 vertex or normal is not finite: line 4 \"v nan 0 0\"; the faces that use "
         "it are "
         "left out\n"},
        {std::string("\xff\xfev\0 \0"
                     "0\0",
                     8),
         false, "is UTF-16 little-endian text, not UTF-8", ""},
        {std::string("v\0 \0"
                     "0\0 \0",
                     8),
         false, "is UTF-16 little-endian text, not UTF-8", ""},
        {std::string("\0v\0 ", 4), false, "is UTF-16 big-endian text, not UTF-8", ""},
        {"mtllib lib.mtl\n" + tri + "usemtl blue\nf 1 2 3\nusemtl green\nf 1 2 3\nusemtl " + mapName +
             "\nf 3 2 1\nusemtl green\nusemtl gold\nusemtl grey\nusemtl red\n",
         true, "",
         "OBJ \"Data/m/x.obj\": material library \"lib.mtl\": 5 lines cannot be read: line 2 \"Kd red 0 0\" "
         "(is "
         "not one or three numbers), line 4 \"Ns 1abc\" (is not a number), line 5 \"Ka 1 1\" (is not one or "
         "three numbers), line 6 \"illum 2.5\" (is not a whole number) and line 7 \"map_Kd " +
             mapName.substr(0, 33) +
             "... (names a map longer than 4096 bytes); they are skipped\n"
             "OBJ \"Data/m/x.obj\": 2 materials that \"usemtl\" names are in no library: \"green\" (line 7) "
             "and \"" +
             mapName.substr(0, 40) + "... (line 9); their faces are drawn without them\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rvQuoted(c.text.substr(0, 60)));
        OBJ_Loader loader;
        std::string why;
        testing::internal::CaptureStderr();
        EXPECT_EQ(loader.ReadObjText(c.text, "Data/m/x.obj", kColor, 1.f, &why), c.read);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(why, c.read ? "" : c.why);
        std::string said;
        for (size_t at = 0; at < err.size();)
        {
            const size_t end = err.find('\n', at);
            EXPECT_LT(end - at, 600u); // bounded lines
            said +=
                err.substr(at, end + 1 - at).substr(err.compare(at, 18, "morvane: warning: ") == 0 ? 18 : 0);
            at = end + 1;
        }
        EXPECT_EQ(said, c.said);
    }
    // What a library's lines that read give: a grey from one number, the map after the long one.
    OBJ_Loader loader;
    testing::internal::CaptureStderr();
    loader.ReadMaterialLibrary("Data/m/x.obj", "lib.mtl");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(loader._aMaterials.size(), 2u);
    EXPECT_EQ(loader._aMaterials[0]._vDiffuse, glm::vec3(0.5f));
    EXPECT_EQ(loader._aMaterials[0]._fSpecularExponent, 0.f);
    EXPECT_EQ(loader._aMaterials[0]._vAmbient, glm::vec3(0.f));
    EXPECT_EQ(loader._aMaterials[0]._nIllum, 0);
    EXPECT_EQ(loader._aMaterials[0]._sMapDiffuse, "");
    EXPECT_EQ(loader._aMaterials[0]._sMapSpecular, "ok.png");
    EXPECT_EQ(loader._aMaterials[1]._vDiffuse, glm::vec3(0, 0, 1));
}

// A material "usemtl" names that no library holds is said once, with the line of the first
// "usemtl" its faces follow, and only when faces are drawn under it; a mesh takes the first
// material of its name a library gives.
TEST(OBJ_Loader, MaterialsNoLibraryHoldsAreSaidOnceForTheirFaces)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(
        rvTest::BuildArchive(dir, {{"Data/m/lib.mtl", "newmtl red\nKd 1 0 0\nnewmtl red\nKd 0 1 0\n"}}));
    const std::string head = "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"; // lines 1 to 4
    std::string many, manySaid;
    for (int i = 0; i < 20; ++i)
    {
        many += "usemtl m" + std::to_string(i) + "\nf 1 2 3\n";
        if (i < 16)
            manySaid += (i == 0 ? "\"m" : ", \"m") + std::to_string(i) + "\" (line " +
                        std::to_string(5 + 2 * i) + ")";
    }
    const std::string one = "1 material that \"usemtl\" names is in no library: ";
    const std::string oneEnd = "; its faces are drawn without it";
    const struct
    {
        std::string text; // after the head
        std::string said; // after "OBJ \"Data/m/x.obj\": "
    } cases[] = {
        {"usemtl green\n", ""}, // no face at all
        {"usemtl green\nusemtl red\nf 1 2 3\n", ""},
        {"usemtl green\nf 1 2 3\nusemtl red\n", one + "\"green\" (line 5)" + oneEnd},
        {"usemtl gold\nusemtl green\nf 1 2 3\nusemtl red\nf 1 2 3\nusemtl green\nf 3 2 1\n",
         one + "\"green\" (line 6)" + oneEnd},
        {"f 1 2 3\nusemtl green\nusemtl gold\nf 1 2 3\nusemtl green\nf 1 2 3\n",
         "2 materials that \"usemtl\" names are in no library: \"gold\" (line 7) and \"green\" (line 9); "
         "their faces are drawn without them"},
        {std::string("usemtl re\0d\nf 1 2 3\n", 20), one + "\"re\\u0000d\" (line 5)" + oneEnd},
        {many, "20 materials that \"usemtl\" names are in no library: " + manySaid +
                   " and 4 more; their faces are drawn without them"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rvQuoted(c.text));
        OBJ_Loader loader;
        testing::internal::CaptureStderr();
        loader.ReadObjText(head + c.text, "Data/m/x.obj", kColor, 1.f);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.said.empty() ? "" : "morvane: warning: OBJ \"Data/m/x.obj\": " + c.said + "\n");
    }
    OBJ_Loader loader;
    ASSERT_TRUE(loader.ReadObjText(head + "usemtl red\nf 1 2 3\nusemtl none\nf 1 2 3\n", "Data/m/x.obj",
                                   kColor, 1.f));
    ASSERT_EQ(loader._aMeshes.size(), 2u);
    EXPECT_EQ(loader._aMeshes[0]._Material._sName, "red");
    EXPECT_EQ(loader._aMeshes[0]._Material._vDiffuse, glm::vec3(1, 0, 0));
    EXPECT_EQ(loader._aMeshes[1]._Material._sName, "");
}
