// The glTF model runtime without a window: scene graph, sampling, cross-fades, joint
// matrices and failed loads, on the fixtures written by tools/make-gltf-fixtures.py.
#include "gltf/rvGLTFModel.h"
#include "GLTFNodeChain.h"
#include "rvBesidePath.h"
#include "rvDataPath.h"
#include "rvEscape.h"

#include "TestSupport.h"

#include <json/json.h>
#include <tiny_gltf.h>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
const glm::vec3 kZ(0.0f, 0.0f, 1.0f);
enum
{
    kHip = 1,
    kKnee = 2,
    kBody = 3,
    kStray = 4
};

std::string Fixture(const std::string& name)
{
    return rvTest::SourcePath("tests/data/gltf/" + name);
}

// Loads a model without touching the GPU. A fixture of the source tree is copied into the
// working folder's "Data/gltf/" first, with the buffer the text fixtures name beside it: models are
// read from inside Data/ only.
bool LoadModel(rvGLTFModel& model, const std::string& path)
{
    model._bUpload = false;
    const std::string fixtures = rvTest::SourcePath("tests/data/gltf/");
    if (path.compare(0, fixtures.size(), fixtures) != 0) return model.Load(path);
    std::error_code ec;
    std::filesystem::create_directories("Data/gltf", ec);
    for (const std::string& name : {path.substr(fixtures.size()), std::string("skinned.bin")})
        std::filesystem::copy_file(fixtures + name, "Data/gltf/" + name,
                                   std::filesystem::copy_options::overwrite_existing, ec);
    return model.Load("Data/gltf/" + path.substr(fixtures.size()));
}

void ExpectVec(const glm::vec3& got, const glm::vec3& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

void ExpectMat(const glm::mat4& got, const glm::mat4& want)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(got[c][r], want[c][r], 1e-5f) << "column " << c << " row " << r;
}

// The knee turns about Z only: the angle in degrees its quaternion gives (sign-free).
float KneeAngle(rvGLTFModel& model)
{
    const glm::quat q = model.FindNode(kKnee)->_qRotation;
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    return glm::degrees(2.0f * std::atan2(std::fabs(q.z), std::fabs(q.w)));
}

// Accessors of floats, each on a buffer view of its own of buffer 0, appended to root's.
struct FloatAccessor
{
    int offset, length, count;
    const char* type;
};
void AddFloatAccessors(Json::Value& root, const std::vector<FloatAccessor>& accessors)
{
    for (const FloatAccessor& a : accessors)
    {
        Json::Value& view = root["bufferViews"].append(Json::Value(Json::objectValue));
        view["buffer"] = 0;
        view["byteOffset"] = a.offset;
        view["byteLength"] = a.length;
        Json::Value& accessor = root["accessors"].append(Json::Value(Json::objectValue));
        accessor["bufferView"] = int(root["bufferViews"].size() - 1);
        accessor["componentType"] = 5126;
        accessor["count"] = a.count;
        accessor["type"] = a.type;
    }
}

// One vertex on joint 0 of its skin, weighed 1: primitive 0 of mesh 0's JOINTS_0 and WEIGHTS_0, their
// five floats (the weights, then the joints' four bytes of 0) put after bin's.
void OneVertexOnJointZero(Json::Value& root, std::vector<float>& bin)
{
    const int nOffset = int(bin.size() * 4);
    bin.insert(bin.end(), {1, 0, 0, 0, 0});
    const int n = int(root["accessors"].size());
    AddFloatAccessors(root, {{nOffset, 16, 1, "VEC4"}, {nOffset + 16, 4, 1, "VEC4"}});
    root["accessors"][n + 1]["componentType"] = 5121;
    root["meshes"][0]["primitives"][0]["attributes"]["WEIGHTS_0"] = n;
    root["meshes"][0]["primitives"][0]["attributes"]["JOINTS_0"] = n + 1;
}

// Linear blend skinning of one vertex with the mesh's joint matrices.
glm::vec3 Skin(const rvGLTFModel::Mesh& mesh, glm::vec3 v, glm::ivec4 joints, glm::vec4 weights)
{
    glm::vec4 out(0.0f);
    for (int i = 0; i < 4; ++i)
        out += weights[i] * (mesh._amJoints[joints[i]] * glm::vec4(v, 1.0f));
    return glm::vec3(out);
}
} // namespace

TEST(GLTFModel, BuildsTheSceneFromTextAndBinaryFiles)
{
    for (const char* file : {"skinned.gltf", "skinned.glb"})
    {
        SCOPED_TRACE(file);
        rvGLTFModel model;
        ASSERT_TRUE(LoadModel(model, Fixture(file)));
        EXPECT_TRUE(model._bLoaded);
        ASSERT_NE(model._pData, nullptr);

        // Children before their parent; the node outside the scene is not built.
        ASSERT_EQ(model._apNodes.size(), 4u);
        const int order[] = {kKnee, kHip, kBody, 0};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(model._apNodes[size_t(i)]->_nIndex, order[i]);
        ASSERT_EQ(model._apRoots.size(), 1u);
        rvGLTFModel::Node* root = model._apRoots[0];
        ASSERT_EQ(root->_apChildren.size(), 2u);
        EXPECT_EQ(root->_apChildren[0]->_nIndex, kHip);
        EXPECT_EQ(model.FindNode(kKnee)->_pParent, model.FindNode(kHip));
        EXPECT_EQ(model.FindNode(kStray), nullptr);

        // The root is given by a matrix: it is kept, and the mesh below it sees it.
        const glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5)), glm::vec3(2.0f));
        ExpectMat(root->_mLocal, m);
        rvGLTFModel::Node* body = model.FindNode(kBody);
        ASSERT_NE(body->_pMesh, nullptr);
        ExpectMat(body->_pMesh->_mWorld, m);
        ExpectMat(model.ComputeWorldMatrix(model.FindNode(kKnee)),
                  m * glm::translate(glm::mat4(1.0f), glm::vec3(0, 3, 0)) *
                      glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), kZ));

        ASSERT_EQ(model._apMeshes.size(), 1u);
        ASSERT_EQ(model._apMeshes[0]->_apPrimitives.size(), 1u);
        const rvGLTFModel::Primitive* prim = model._apMeshes[0]->_apPrimitives[0];
        EXPECT_EQ(prim->_nIndexCount, 6);
        EXPECT_EQ(prim->_eIndexType, 5123u); // GL_UNSIGNED_SHORT
        EXPECT_EQ(prim->_nVertexCount, 4);
        EXPECT_EQ(prim->_nVertexArray, 0u); // nothing uploaded

        ASSERT_EQ(model._aAnimations.size(), 2u);
        EXPECT_STREQ(model._aAnimations[0]._szName, "Bend");
        EXPECT_STREQ(model._aAnimations[1]._szName, "Anim:1");
        EXPECT_EQ(model._aAnimations[0]._fStart, 0.0f);
        EXPECT_EQ(model._aAnimations[0]._fEnd, 2.0f);
        EXPECT_EQ(model._aAnimations[0]._aChannels.size(), 2u); // the stray node's channel dropped
        ASSERT_EQ(model._aSkins.size(), 1u);
        EXPECT_STREQ(model._aSkins[0]._szName, "Skin:0");
        EXPECT_EQ(body->_pSkin, &model._aSkins[0]);
        EXPECT_EQ(body->_pMesh->_nJoints, 2);

        // Load poses the model with animation 0 at one second.
        ExpectVec(model.FindNode(kHip)->_vTranslation, glm::vec3(0, 2, 0));
        EXPECT_NEAR(KneeAngle(model), 90.0f, 1e-3f);
    }
}

TEST(GLTFModel, SamplesLinearSlerpAndStepKeysWithClampedTime)
{
    rvGLTFModel model;
    ASSERT_TRUE(LoadModel(model, Fixture("skinned.glb")));
    struct
    {
        unsigned anim;
        float time;
        glm::vec3 hip;
        float kneeAngle;     // animation 0 only
        glm::vec3 kneeScale; // animation 1 only
        bool ended;
    } cases[] = {
        {0, 1.5f, {0, 3, 0}, 135.0f, {}, false}, // halfway between keys 1 and 2
        {0, 0.5f, {0, 1.5f, 0}, 45.0f, {}, false},
        {0, 3.0f, {0, 4, 0}, 180.0f, {}, true},        // clamped to the end
        {0, -1.0f, {0, 1, 0}, 0.0f, {}, false},        // clamped to the start
        {1, 0.5f, {0.5f, 1, 0}, -1, {1, 1, 1}, false}, // STEP holds key 0
        {1, 0.999f, {0.999f, 1, 0}, -1, {1, 1, 1}, false},
        {1, 1.0f, {1, 1, 0}, -1, {2, 2, 2}, true}, // ... until the next key
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "animation " << c.anim << " at " << c.time);
        EXPECT_EQ(model.SampleAnimation(c.anim, c.time), c.ended);
        ExpectVec(model.FindNode(kHip)->_vTranslation, c.hip);
        if (c.kneeAngle >= 0)
            EXPECT_NEAR(KneeAngle(model), c.kneeAngle, 1e-3f);
        else
            ExpectVec(model.FindNode(kKnee)->_vScale, c.kneeScale);
    }

    // An invalid index reports the end and changes nothing.
    const glm::vec3 before = model.FindNode(kHip)->_vTranslation;
    EXPECT_TRUE(model.SampleAnimation(2, 0.5f));
    EXPECT_TRUE(model.SampleAnimation(~0u, 0.5f));
    ExpectVec(model.FindNode(kHip)->_vTranslation, before);
}

TEST(GLTFModel, JointMatricesSkinVertices)
{
    rvGLTFModel model;
    ASSERT_TRUE(LoadModel(model, Fixture("skinned.gltf")));
    rvGLTFModel::Node* body = model.FindNode(kBody);
    const rvGLTFModel::Mesh& mesh = *body->_pMesh;
    const rvGLTFModel::Skin& skin = model._aSkins[0];

    for (float t : {1.0f, 2.0f})
    {
        SCOPED_TRACE(t);
        model.SampleAnimation(0, t);
        const glm::mat4 invWorld = glm::inverse(model.ComputeWorldMatrix(body));
        for (int j = 0; j < 2; ++j)
            ExpectMat(mesh._amJoints[j], invWorld * model.ComputeWorldMatrix(skin._apJoints[size_t(j)]) *
                                             skin._amInverseBind[size_t(j)]);
    }

    // At one second the hip sits at y = 2 and the knee is turned 90 degrees: the tip
    // vertex (0,3,0) on the knee swings to (-1,3,0); the foot vertex follows the hip.
    model.SampleAnimation(0, 1.0f);
    ExpectVec(Skin(mesh, {0, 3, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}), {-1, 3, 0});
    ExpectVec(Skin(mesh, {0.5f, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}), {0.5f, 1, 0});
    ExpectVec(Skin(mesh, {0, 2, 0}, {0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}), {0, 3, 0});
    // At two seconds the knee is turned over: the tip folds back down to y = 4.
    model.SampleAnimation(0, 2.0f);
    ExpectVec(Skin(mesh, {0, 3, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}), {0, 4, 0});
}

// Animation 0's third channel moves the stray node: a node of the file outside the scene drawn moves
// nothing drawn and is dropped unsaid (a valid file), a node past the file's is named.
TEST(GLTFModel, AChannelOnANodeOutsideTheSceneIsDroppedUnsaid)
{
    const struct
    {
        int node;
        const char* said;
    } cases[] = {
        {kStray, ""},
        {9, "morvane: warning: glTF \"Data/f.gltf\": animated node 9 is out of range; drawn without it\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.node);
        Json::Value root;
        Json::Reader().parse(rvTest::ReadFileBytes(Fixture("skinned.gltf")), root);
        ASSERT_EQ(root["animations"][0]["channels"][2]["target"]["node"].asInt(), kStray);
        root["animations"][0]["channels"][2]["target"]["node"] = c.node;
        rvTest::TempWorkDir dir;
        dir.WriteFile("Data/skinned.bin", rvTest::ReadFileBytes(Fixture("skinned.bin")));
        dir.WriteFile("Data/f.gltf", Json::FastWriter().write(root));
        rvGLTFModel model;
        testing::internal::CaptureStderr();
        const bool bLoaded = LoadModel(model, "Data/f.gltf");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        ASSERT_TRUE(bLoaded) << model._sError;
        ASSERT_EQ(model._aAnimations.size(), 2u);
        EXPECT_EQ(model._aAnimations[0]._aChannels.size(), 2u);
    }
}

TEST(GLTFModel, JointOutsideTheSceneKeepsItsPlace)
{
    // The hip joint is replaced by the stray node: the knee stays joint 1 with its own
    // inverse-bind matrix, so vertex joint indices still point at the right bone.
    Json::Value root;
    Json::Reader().parse(rvTest::ReadFileBytes(Fixture("skinned.gltf")), root);
    root["skins"][0]["joints"][0] = kStray;
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/skinned.bin", rvTest::ReadFileBytes(Fixture("skinned.bin"))); // beside the model
    dir.WriteFile("Data/stray.gltf", Json::FastWriter().write(root));

    rvGLTFModel model;
    ASSERT_TRUE(LoadModel(model, "Data/stray.gltf"));
    const rvGLTFModel::Skin& skin = model._aSkins[0];
    ASSERT_EQ(skin._apJoints.size(), 2u);
    EXPECT_EQ(skin._apJoints[0], nullptr);
    EXPECT_EQ(skin._apJoints[1], model.FindNode(kKnee));
    rvGLTFModel::Node* body = model.FindNode(kBody);
    EXPECT_EQ(body->_pMesh->_nJoints, 2);
    ExpectMat(body->_pMesh->_amJoints[0], glm::mat4(1.0f));
    ExpectMat(body->_pMesh->_amJoints[1], glm::inverse(model.ComputeWorldMatrix(body)) *
                                              model.ComputeWorldMatrix(model.FindNode(kKnee)) *
                                              skin._amInverseBind[1]);
}

TEST(GLTFModel, CrossFadeHoldsThenBlendsThenHandsOver)
{
    rvGLTFModel model;
    ASSERT_TRUE(LoadModel(model, Fixture("skinned.glb")));
    // A = "Bend" (0..2 s), B = animation 1 (0..1 s), blend over one second. Called in
    // order: the factor carries from call to call.
    struct
    {
        float x;
        bool over;
        float blend;
        glm::vec3 hip;
        glm::vec3 knee;
    } steps[] = {
        {1.4f, false, 0.0f, {0, 2.8f, 0}, {0, 1, 0}},    // A alone
        {1.75f, false, 0.5f, {0, 2.25f, 0}, {0, 1, 0}},  // half of A (0,3.5,0), half of B at its start
        {2.2f, false, 1.0f, {0.2f, 1, 0}, {0, 1.2f, 0}}, // B alone, 0.2 s in
        {2.5f, true, 0.0f, {0.5f, 1, 0}, {0, 1.5f, 0}},  // over: the caller continues with B
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.x);
        EXPECT_EQ(model.SampleBlendedAnimation(0, 1, s.x, 1.0f), s.over);
        EXPECT_FLOAT_EQ(model._fBlend, s.blend);
        ExpectVec(model.FindNode(kHip)->_vTranslation, s.hip);
        // A does not move the knee's translation: the blend starts from its rest value,
        // not from a made-up (1,1,1).
        ExpectVec(model.FindNode(kKnee)->_vTranslation, s.knee);
    }
    EXPECT_TRUE(model.SampleBlendedAnimation(0, 2, 1.0f, 1.0f));
    EXPECT_TRUE(model.SampleBlendedAnimation(5, 0, 1.0f, 1.0f));
}

TEST(GLTFModel, BadFilesFailCleanlyAndLeaveTheModelEmpty)
{
    rvTest::TempWorkDir dir;
    const std::string gltf = rvTest::ReadFileBytes(Fixture("skinned.gltf"));
    const std::string glb = rvTest::ReadFileBytes(Fixture("skinned.glb"));
    dir.WriteFile("Data/nobin.gltf", gltf); // its "skinned.bin" is not beside it
    dir.WriteFile("Data/empty.gltf", "");
    dir.WriteFile("Data/broken.gltf", gltf.substr(0, gltf.size() / 2));
    dir.WriteFile("Data/garbage.glb", "glTF\x02\0\0\0garbage");
    dir.WriteFile("Data/short.glb", glb.substr(0, 20));
    dir.WriteFile("Data/bigjson.glb",
                  glb.substr(0, 12) + std::string("\xff\xff\xff\x7f", 4) + glb.substr(16));
    const std::string files[] = {"Data/missing.glb", "Data/empty.gltf",       "Data/broken.gltf",
                                 "Data/nobin.gltf",  "Data/garbage.glb",      "Data/short.glb",
                                 "Data/bigjson.glb", Fixture("truncated.glb")};
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        rvGLTFModel model;
        ASSERT_TRUE(LoadModel(model, Fixture("skinned.glb"))); // a failed load also drops the last model
        EXPECT_FALSE(LoadModel(model, file));
        EXPECT_EQ(model._pData, nullptr);
        EXPECT_FALSE(model._bLoaded);
        EXPECT_TRUE(model._apNodes.empty() && model._apRoots.empty() && model._apMeshes.empty());
        EXPECT_TRUE(model._aSkins.empty() && model._aAnimations.empty());
        EXPECT_TRUE(model.SampleAnimation(0, 1.0f));
        EXPECT_TRUE(model.SampleBlendedAnimation(0, 1, 1.0f, 1.0f));
    }
}

TEST(GLTFModel, BuffersAreReadOnlyFromInsideTheModelsFolder)
{
    // The model lies in "Data/m/"; a buffer URI may name a file there, and nothing else: not a file
    // above it, not an absolute path, not a device that never ends.
    Json::Value root;
    Json::Reader().parse(rvTest::ReadFileBytes(Fixture("skinned.gltf")), root);
    rvTest::TempWorkDir dir;
    const std::string bin = rvTest::ReadFileBytes(Fixture("skinned.bin"));
    dir.WriteFile("Data/m/skinned.bin", bin);
    dir.WriteFile("Data/outside.bin", bin);
    dir.WriteFile("outside-data.bin", bin);
    dir.WriteFile("Data/m/folder.bin/x", bin);
    dir.WriteFile("Data/m/a+b.bin", bin);
    dir.WriteFile("Data/m/c d.bin", bin);
    dir.WriteFile("Data/m/long.bin", bin + "tail");
    dir.WriteFile("Data/m/short.bin", bin.substr(0, 10));
    const std::string outside = kOutsideNamingFolderWhy;
    const struct
    {
        std::string uri;
        bool loads;
        std::string why; // a buffer refused: why, after its URI (empty: the parser's own words)
    } cases[] = {
        {"skinned.bin", true, ""},
        {"../outside.bin", false, outside},
        {"../m/skinned.bin", true, ""},
        {"/dev/zero", false, kAbsolutePathWhy},
        {Fixture("skinned.bin"), false, kAbsolutePathWhy}, // a file outside the folder, from the disk's root
        {"../../../../../../../../dev/zero", false, kClimbingPathWhy},
        {"../../outside-data.bin", false, kOutsideDataPathWhy}, // there, beside Data/
        {"missing.bin", false, "is missing"},
        {"folder.bin", false, "is a folder"},
        {"", false, ""}, // said apart: it names no file
        // A URI is decoded as RFC 3986 says: "+" is a plus, "%20" a blank; a "%" that starts no escape
        // is named as such, not read as a zero byte.
        {"a+b.bin", true, ""},
        {"a%2Bb.bin", true, ""},
        {"a%2bb.bin", true, ""},
        {"c%20d.bin", true, ""},
        {"c+d.bin", false, "is missing"},
        {"a%20b.bin", false, "is missing"},
        {"g%zz.bin", false, "has a bad percent escape \"%zz\" (a \"%\" is followed by two hex digits)"},
        {"g%2.bin", false, "has a bad percent escape \"%2.\" (a \"%\" is followed by two hex digits)"},
        {"g%", false, "has a bad percent escape \"%\" (a \"%\" is followed by two hex digits)"},
        {"g%00.bin", false, kZeroBytePathWhy},
        {"..%2Foutside.bin", false, outside},
        // A file longer than its buffer gives the buffer its first bytes; a shorter one is named.
        {"long.bin", true, ""},
        {"short.bin", false,
         "holds 10 bytes, fewer than its \"byteLength\" of " + std::to_string(bin.size())},
        // Spellings of the file in the folder name it, whether or not the folders they pass exist.
        {"./skinned.bin", true, ""},
        {".//skinned.bin", true, ""},
        {"nodir/../skinned.bin", true, ""},
        {"nodir/../../m/./skinned.bin", true, ""},
        {"nodir/../../outside.bin", false, outside},
    };
    for (const auto& c : cases)
    {
        root["buffers"][0]["uri"] = c.uri;
        dir.WriteFile("Data/m/model.gltf", Json::FastWriter().write(root));
        rvGLTFModel model;
        EXPECT_EQ(LoadModel(model, "Data/m/model.gltf"), c.loads) << c.uri;
        // The buffer is named as written, with the cause the file is not read for.
        if (!c.why.empty())
        {
            EXPECT_EQ(model._sError, "cannot be used: its buffer " + rvQuoted(c.uri) + " " + c.why) << c.uri;
        }
        else if (!c.loads)
        {
            EXPECT_EQ(model._sError, "cannot be used: its buffer 0 names no file (no \"uri\")");
        }
    }

    // Two URIs the parser would both read as "a b.bin" are each their own file.
    root["buffers"][1]["uri"] = "a%20b.bin";
    root["buffers"][1]["byteLength"] = 4;
    root["buffers"][0]["uri"] = "a+b.bin";
    dir.WriteFile("Data/m/a b.bin", "four");
    dir.WriteFile("Data/m/model.gltf", Json::FastWriter().write(root));
    rvGLTFModel model;
    ASSERT_TRUE(LoadModel(model, "Data/m/model.gltf")) << model._sError;
    ASSERT_EQ(model._pData->buffers.size(), 2u);
    EXPECT_EQ(model.BufferBytes(0).second, bin.size());
    const auto four = model.BufferBytes(1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(four.first), four.second), "four");
}

// Images are not drawn by the model, but one it names that cannot be read is said, with its URI and
// why, and the model loads; a data URI of 300,000 characters that cannot be decoded keeps the
// model's reason short (the URI is cut where it is named).
TEST(GLTFModel, ImagesThatCannotBeReadAreNamedAndLongReasonsAreCut)
{
    Json::Value root;
    Json::Reader().parse(rvTest::ReadFileBytes(Fixture("skinned.gltf")), root);
    root["buffers"][0]["uri"] = "skinned.bin";
    root.removeMember("animations"); // one animates a node of no scene, said as the images are
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/m/skinned.bin", rvTest::ReadFileBytes(Fixture("skinned.bin")));
    dir.WriteFile("Data/m/pic.png", "not read as a picture");
    dir.WriteFile("Data/outside.png", "there");
    dir.WriteFile("Data/m/a+b.png", "there");
    const struct
    {
        std::vector<std::string> uris;
        std::string said; // on stderr, once; empty: nothing
    } cases[] = {
        {{"pic.png"}, ""},
        {{"../outside.png"}, "image 0 \"../outside.png\" lies outside the model's folder; drawn without it"},
        {{"pic.png", "/etc/passwd"}, std::string("image 1 \"/etc/passwd\" ") + kAbsolutePathWhy + "; drawn"},
        {{"none.png", "../../../x.png"},
         "image 0 \"none.png\" is missing (and 1 more: image 1); drawn without it"},
        {{"../../x.png"}, std::string("image 0 \"../../x.png\" ") + kOutsideDataPathWhy},
        {{"a+b.png"}, ""},
        {{"pic%2Epng", "p%zz.png"}, "image 1 \"p%zz.png\" has a bad percent escape \"%zz\""},
    };
    for (const auto& c : cases)
    {
        root["images"] = Json::arrayValue;
        for (const std::string& uri : c.uris)
            root["images"].append(Json::Value(Json::objectValue))["uri"] = uri;
        dir.WriteFile("Data/m/model.gltf", Json::FastWriter().write(root));
        rvGLTFModel model;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(LoadModel(model, "Data/m/model.gltf")) << model._sError;
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.said.empty())
        {
            EXPECT_EQ(err, "") << c.uris[0];
        }
        else
        {
            EXPECT_EQ(rvTest::CountOf(err, c.said), 1u) << err;
        }
    }

    root.removeMember("images");
    root["buffers"][0]["uri"] = "data:application/octet-stream;base64," + std::string(300000, 'A') + "*";
    dir.WriteFile("Data/m/long.gltf", Json::FastWriter().write(root));
    rvGLTFModel model;
    EXPECT_FALSE(LoadModel(model, "Data/m/long.gltf"));
    EXPECT_EQ(model._sError.compare(0, 26, "cannot be used: its buffer"), 0) << model._sError.substr(0, 100);
    EXPECT_NE(model._sError.find("holds \"*\" at character 300001"), std::string::npos) << model._sError;
    EXPECT_LT(model._sError.size(), 500u);
}

// A model the reader does not take is refused with the cause, before the parser runs: another version
// of glTF (as text or binary), an extension it needs that the reader does not take, meshes whose
// primitives are no list, and a model with nothing to draw. Nothing of the parser's words.
TEST(GLTFModel, ModelsTheReaderDoesNotTakeAreNamed)
{
    Json::Value skinned;
    Json::Reader().parse(rvTest::ReadFileBytes(Fixture("skinned.gltf")), skinned);
    skinned["buffers"][0]["uri"] = "skinned.bin";
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/m/skinned.bin", rvTest::ReadFileBytes(Fixture("skinned.bin")));
    // Each named once, the first sixteen by name.
    Json::Value extensions200;
    std::string sFirstSixteen;
    for (int i = 0; i < 200; ++i)
    {
        extensions200.append("EXT_unknown_" + std::to_string(i));
        extensions200.append("EXT_unknown_" + std::to_string(i));
        if (i < 16)
            sFirstSixteen += std::string(i > 0 ? ", " : "") + "\"EXT_unknown_" + std::to_string(i) + "\"";
    }
    auto glb = [](uint32_t version, const std::string& json)
    {
        auto word = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
        return "glTF" + word(version) + word(uint32_t(20 + json.size())) + word(uint32_t(json.size())) +
               "JSON" + json;
    };
    const struct
    {
        const char* name;
        std::function<void(Json::Value&)> change; // of the skinned model
        std::string bytes;                        // or the file's bytes whole
        std::string why;                          // empty: loads
        bool needsPrimitives;
    } cases[] = {
        {"as it is", [](Json::Value&) {}, "", "", true},
        {"glTF 1.0", [](Json::Value& r) { r["asset"]["version"] = "1.0"; }, "",
         "is glTF 1.0; only 2.0 is read", true},
        {"1.0 meshes",
         {},
         R"({"asset":{"version":"1.0"},"meshes":{"m":{"primitives":[{"attributes":{}}]}}})",
         "is glTF 1.0; only 2.0 is read",
         true},
        {"version 3", [](Json::Value& r) { r["asset"]["version"] = "3.0"; }, "",
         "is glTF 3.0; only 2.0 is read", true},
        {"version a number", [](Json::Value& r) { r["asset"]["version"] = 1; }, "",
         "is glTF 1; only 2.0 is read", true},
        {"no version", [](Json::Value& r) { r.removeMember("asset"); }, "",
         "is not a glTF model: its \"asset\" has no \"version\"", true},
        {"minVersion 2.1", [](Json::Value& r) { r["asset"]["minVersion"] = "2.1"; }, "",
         "needs glTF 2.1; only 2.0 is read", true},
        {"minVersion 2.0", [](Json::Value& r) { r["asset"]["minVersion"] = "2.0"; }, "", "", true},
        {"binary of version 1",
         {},
         glb(1, R"({"asset":{"version":"1.0"}})"),
         "is glTF 1.0; only 2.0 is read",
         true},
        {"binary of version 3", {}, glb(3, "{}"), "is a glTF binary of version 3; only 2 is read", true},
        {"binary of glTF 1.0 JSON",
         {},
         glb(2, R"({"asset":{"version":"1.0"}})"),
         "is glTF 1.0; only 2.0 is read",
         true},
        {"draco", [](Json::Value& r) { r["extensionsRequired"].append("KHR_draco_mesh_compression"); }, "",
         "needs the extension \"KHR_draco_mesh_compression\", which the reader does not take", true},
        {"200 unknown, each twice", [&](Json::Value& r) { r["extensionsRequired"] = extensions200; }, "",
         "needs 200 extensions the reader does not take: " + sFirstSixteen + " and 184 more", true},
        {"materials only",
         [](Json::Value& r)
         {
             r["extensionsRequired"].append("KHR_materials_unlit");
             r["extensionsRequired"].append("KHR_texture_transform");
         },
         "", "", true},
        {"not a name", [](Json::Value& r) { r["extensionsRequired"].append(7); }, "",
         "needs the extension 7, which the reader does not take", true},
        // Numbers as the file writes them, one past what a double holds too.
        {"version 2e0", {}, R"({"asset":{"version":2e0}})", "is glTF 2e0; only 2.0 is read", true},
        {"minVersion 1e400", {}, R"({"asset":{"version":"2.0","minVersion":1e400}})",
         "needs glTF 1e400; only 2.0 is read", true},
        {"an extension -0.5e1", {}, R"({"asset":{"version":"2.0"},"extensionsRequired":[-0.5e1]})",
         "needs the extension -0.5e1, which the reader does not take", true},
        {"primitives an object",
         [](Json::Value& r) { r["meshes"][0]["primitives"] = r["meshes"][0]["primitives"][0]; }, "",
         "is not a glTF model: the \"primitives\" of its mesh 0 are not a list", true},
        {"meshes an object", [](Json::Value& r) { r["meshes"] = Json::Value(Json::objectValue); }, "",
         "is not a glTF model: its \"meshes\" is not a list", true},
        {"no primitive", [](Json::Value& r) { r["meshes"][0]["primitives"] = Json::arrayValue; }, "",
         "has no primitive to draw", true},
        {"no mesh", [](Json::Value& r) { r.removeMember("meshes"); }, "",
         "has no primitive to draw (mesh 0 is out of range)", true},
        {"no scene",
         [](Json::Value& r)
         {
             r.removeMember("scenes");
             r.removeMember("scene");
         },
         "", "has no primitive to draw", true},
        {"a scene of no nodes",
         [](Json::Value& r) { r["scenes"][0]["nodes"] = Json::Value(Json::arrayValue); }, "",
         "has no primitive to draw (scene 0 has no nodes)", true},
        {"nodes alone, asked for", [](Json::Value& r) { r["meshes"][0]["primitives"] = Json::arrayValue; },
         "", "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string bytes = c.bytes;
        if (bytes.empty())
        {
            Json::Value root = skinned;
            c.change(root);
            bytes = Json::FastWriter().write(root);
        }
        const std::string path = bytes.compare(0, 4, "glTF") == 0 ? "Data/m/model.glb" : "Data/m/model.gltf";
        dir.WriteFile(path, bytes);
        rvGLTFModel model;
        model._bNeedsPrimitives = c.needsPrimitives;
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadModel(model, path), c.why.empty());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(model._sError, c.why);
        EXPECT_EQ(model._bLoaded, c.why.empty());
        if (!c.why.empty())
        {
            EXPECT_EQ(err, ""); // the caller says it
        }
        std::remove(path.c_str());
    }
}

// A model is named as every data file is: its spellings inside Data/ read it (through a link a user
// put there too), and a path from the disk's root, one that leaves Data/ or climbs above its start
// reads nothing, though the file is there, and says why.
TEST(GLTFModel, ModelsAreReadFromInsideDataOnly)
{
    Json::Value root;
    Json::Reader().parse(rvTest::ReadFileBytes(Fixture("skinned.gltf")), root);
    root["buffers"][0]["uri"] = "skinned.bin";
    rvTest::TempWorkDir dir;
    const std::string bin = rvTest::ReadFileBytes(Fixture("skinned.bin"));
    for (const char* folder : {"Data/m/", "m/", "elsewhere/"})
    {
        dir.WriteFile(std::string(folder) + "skinned.bin", bin);
        dir.WriteFile(std::string(folder) + "model.gltf", Json::FastWriter().write(root));
    }
    ASSERT_EQ(symlink("../elsewhere", (dir.Path() + "/Data/link").c_str()), 0);
    for (const char* path : {"Data/m/model.gltf", "./Data/m/model.gltf", "Data//m//model.gltf",
                             "Data/m/./model.gltf", "Data/m/nodir/../model.gltf", "Data/link/model.gltf"})
    {
        rvGLTFModel model;
        EXPECT_TRUE(LoadModel(model, path)) << path << ": " << model._sError;
    }
    const struct
    {
        std::string path;
        const char* why;
    } refused[] = {
        {dir.Path() + "/Data/m/model.gltf", kAbsolutePathWhy},
        {dir.Path() + "/m/model.gltf", kAbsolutePathWhy},
        {"Data/../m/model.gltf", kOutsideDataPathWhy},
        {"m/model.gltf", kOutsideDataPathWhy},
        {"../Data/m/model.gltf", kClimbingPathWhy},
        {"Data/m/model.gltf/", kFolderPathWhy},
        {std::string("Data/m/model.gltf\0.txt", 22), kZeroBytePathWhy},
    };
    for (const auto& r : refused)
    {
        rvGLTFModel model;
        EXPECT_FALSE(LoadModel(model, r.path)) << r.path;
        EXPECT_EQ(model._sError, r.why) << r.path;
    }
}

TEST(GLTFModel, MalformedReferencesAreSkippedNotFollowed)
{
    // Parses, but points past its arrays, loops its children and overruns its buffer (its second
    // primitive, a point, is drawn).
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/odd.gltf", R"({"asset":{"version":"2.0"},"scene":7,
        "scenes":[{"nodes":[0,0,9]}],
        "nodes":[{"children":[1]},{"children":[0],"mesh":0,"skin":3}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1},{"attributes":{"POSITION":2}}]}],
        "accessors":[{"bufferView":0,"componentType":5126,"count":100,"type":"VEC3"},
                     {"bufferView":0,"componentType":5123,"count":3,"type":"SCALAR","byteOffset":8},
                     {"bufferView":0,"componentType":5126,"count":1,"type":"VEC3"}],
        "bufferViews":[{"buffer":0,"byteLength":12}],
        "buffers":[{"byteLength":12,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAA"}],
        "animations":[{"samplers":[{"input":0,"output":0}],"channels":[{"sampler":4,"target":{"node":1,"path":"translation"}}]}]})");
    rvGLTFModel model;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(LoadModel(model, "Data/odd.gltf"));
    // The first with why, each other by its place, once.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvane: warning: glTF \"Data/odd.gltf\": node 1 skin 3 is out of range (and 6 more: scene 7, "
              "node 0, mesh 0 primitive 0, node 9, animation 0 sampler 0 and animation sampler 4); drawn without "
              "it\n");
    ASSERT_EQ(model._apNodes.size(), 2u);
    const rvGLTFModel::Primitive* prim = model._apMeshes.at(0)->_apPrimitives.at(0);
    EXPECT_EQ(prim->_nIndexCount, 0);
    EXPECT_EQ(prim->_nVertexCount, 0);
    EXPECT_EQ(model.FindNode(1)->_pSkin, nullptr);
    ASSERT_EQ(model._aAnimations.size(), 1u);
    EXPECT_TRUE(model._aAnimations[0]._aChannels.empty());
    EXPECT_EQ(model._aAnimations[0]._fStart, 0.0f);
    EXPECT_EQ(model._aAnimations[0]._fEnd, 0.0f);
    EXPECT_TRUE(model.SampleAnimation(0, 3.0f));
}

TEST(GLTFModel, ManyUnusablePartsAreNamedSixteenByPlaceAndTheRestCounted)
{
    // A scene that names one node drawn and twenty that are not there.
    Json::Value root;
    root["asset"]["version"] = "2.0";
    root["scenes"][0]["nodes"][0] = 0;
    for (int i = 0; i < 20; ++i)
        root["scenes"][0]["nodes"].append(10 + i);
    root["nodes"][0]["mesh"] = 0;
    root["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 0;
    root["accessors"][0] = Json::Value(Json::objectValue);
    root["accessors"][0]["bufferView"] = 0;
    root["accessors"][0]["componentType"] = 5126;
    root["accessors"][0]["count"] = 1;
    root["accessors"][0]["type"] = "VEC3";
    root["bufferViews"][0]["buffer"] = 0;
    root["bufferViews"][0]["byteLength"] = 12;
    root["buffers"][0]["byteLength"] = 12;
    root["buffers"][0]["uri"] = "data:application/octet-stream;base64,AAAAAAAAAAAAAAAA";
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/many.gltf", Json::FastWriter().write(root));
    rvGLTFModel model;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(LoadModel(model, "Data/many.gltf")) << model._sError;
    std::string sOthers;
    for (int i = 11; i <= 26; ++i)
        sOthers += (i > 11 ? ", node " : "node ") + std::to_string(i);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvane: warning: glTF \"Data/many.gltf\": node 10 is out of range (and 19 more: " + sOthers +
                  " and 3 more); drawn without it\n");
}

TEST(GLTFModel, LargeSkinsStopAtTheJointBlockAndCubicKeysUseTheirValues)
{
    // 130 joints (more than a mesh record holds) and a cubic-spline translation whose
    // keys come as (in-tangent, value, out-tangent).
    std::vector<float> bin = {0, 0, 0, 0, 1};
    const float keys[] = {9, 9, 9, 0, 0, 0, 9, 9, 9, 9, 9, 9, 2, 4, 6, 9, 9, 9};
    bin.insert(bin.end(), std::begin(keys), std::end(keys));
    Json::Value root;
    root["asset"]["version"] = "2.0";
    root["scenes"][0]["nodes"][0] = 0;
    root["nodes"][0]["mesh"] = 0;
    root["nodes"][0]["skin"] = 0;
    for (int i = 1; i <= 130; ++i)
    {
        root["nodes"][0]["children"].append(i);
        root["nodes"][i]["name"] = "j";
        root["skins"][0]["joints"].append(i);
    }
    root["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 0;
    AddFloatAccessors(root, {{0, 12, 1, "VEC3"}, {12, 8, 2, "SCALAR"}, {20, 72, 6, "VEC3"}});
    root["accessors"][1]["min"][0] = 0;
    root["accessors"][1]["max"][0] = 1;
    OneVertexOnJointZero(root, bin);
    root["buffers"][0]["byteLength"] = int(bin.size() * 4);
    root["buffers"][0]["uri"] = "large.bin";
    Json::Value& anim = root["animations"][0];
    anim["samplers"][0]["input"] = 1;
    anim["samplers"][0]["output"] = 2;
    anim["samplers"][0]["interpolation"] = "CUBICSPLINE";
    anim["channels"][0]["sampler"] = 0;
    anim["channels"][0]["target"]["node"] = 1;
    anim["channels"][0]["target"]["path"] = "translation";

    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/large.bin", std::string(reinterpret_cast<const char*>(bin.data()), bin.size() * 4));
    dir.WriteFile("Data/large.gltf", Json::FastWriter().write(root));
    rvGLTFModel model;
    ASSERT_TRUE(LoadModel(model, "Data/large.gltf"));
    EXPECT_EQ(model._aSkins.at(0)._apJoints.size(), 130u);
    EXPECT_EQ(model._apMeshes.at(0)->_nJoints, int(rvGLTFModel::MAX_JOINTS));
    ExpectVec(model.FindNode(1)->_vTranslation, {2, 4, 6});
    model.SampleAnimation(0, 0.5f);
    ExpectVec(model.FindNode(1)->_vTranslation, {1, 2, 3});
}

// A primitive whose draw would read past what its file holds is not drawn, and named once with the
// accessor and the first value that would; the rest of the model is drawn. accessors.gltf (from
// tools/make-gltf-fixtures.py) holds a good cube and copies of it with one accessor swapped, mesh k
// alone in scene k and every mesh in the last scene.
TEST(GLTFModel, PrimitivesThatWouldReadPastTheirAccessorsAreNamedAndNotDrawn)
{
    Json::Value root;
    Json::Reader().parse(rvTest::ReadFileBytes(Fixture("accessors.gltf")), root);
    const int nAll = int(root["scenes"].size()) - 1;
    const int kPoses = rvGLTFModel::MAX_JOINTS;
    const struct
    {
        int scene;
        int jointPoses;
        std::string said;       // after the file's name; empty: nothing said
        std::vector<int> drawn; // the index counts of the primitives left to draw
    } cases[] = {
        {0, kPoses, "", {36}},
        {1, kPoses, "mesh 1 primitive 0: accessor 7: index 65535 is past the 24 vertices", {}},
        {2, kPoses, "mesh 2 primitive 0: accessor 8: index 255 is past the 24 vertices", {}},
        {3, kPoses, "mesh 3 primitive 0: accessor 10: NORMAL holds 12 of the 24 vertices drawn", {}},
        {4, kPoses, "mesh 4 primitive 0: accessor 11: TEXCOORD_0 holds 12 of the 24 vertices drawn", {}},
        {5, kPoses, "mesh 5 primitive 0: accessor 13: joint 2 is past the 2 joints of skin 0", {}},
        {6,
         kPoses,
         "mesh 6 primitive 0: accessor 12: morph target 0's POSITION holds 12 of the 24 vertices drawn",
         {}},
        {7, kPoses, "", {36}}, // joint 70 of no skin: a program of 128 poses holds it
        {7, 65, "mesh 7 primitive 0: accessor 14: joint 70 is past the 65 joint poses drawn", {}},
        {8, kPoses, "", {18}}, // indices up to 11: attributes of 12 vertices hold them
        {nAll,
         65,
         "mesh 1 primitive 0: accessor 7: index 65535 is past the 24 vertices (and 6 more: mesh 2 primitive "
         "0, mesh 3 primitive 0, mesh 4 primitive 0, mesh 5 primitive 0, mesh 6 primitive 0 and mesh 7 "
         "primitive 0)",
         {36, 18}},
    };
    rvTest::TempWorkDir dir;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scene " << c.scene << ", " << c.jointPoses << " poses");
        root["scene"] = c.scene;
        const std::string path =
            "Data/scene" + std::to_string(c.scene) + "-" + std::to_string(c.jointPoses) + ".gltf";
        dir.WriteFile(path, Json::FastWriter().write(root));
        // Two models of the file at once share its upload: what it cannot draw is said once.
        rvGLTFModel model, again;
        model._nJointPoses = again._nJointPoses = c.jointPoses;
        testing::internal::CaptureStderr();
        const bool bLoaded = LoadModel(model, path), bAgain = LoadModel(again, path);
        const std::string err = testing::internal::GetCapturedStderr();
        // A model left with nothing to draw is refused with why (its caller says it).
        ASSERT_EQ(bLoaded, !c.drawn.empty()) << model._sError;
        ASSERT_EQ(bAgain, !c.drawn.empty()) << again._sError;
        if (!bLoaded)
        {
            EXPECT_EQ(model._sError, "has no primitive to draw (" + c.said + ")");
            EXPECT_EQ(again._sError, model._sError);
            EXPECT_EQ(err, "");
            continue;
        }
        if (c.said.empty())
        {
            EXPECT_EQ(err, "");
        }
        else
        {
            EXPECT_EQ(rvTest::CountOf(err, "glTF " + rvQuoted(path) + ": " + c.said + "; drawn without it\n"),
                      1u)
                << err;
            EXPECT_EQ(rvTest::CountOf(err, "\n"), 1u) << err;
        }
        std::vector<int> drawn;
        for (const rvGLTFModel::Mesh* mesh : model._apMeshes)
            for (const rvGLTFModel::Primitive* prim : mesh->_apPrimitives)
            {
                if (prim->_nIndexCount == 0)
                {
                    // Nothing left to draw, not even as arrays.
                    EXPECT_EQ(prim->_nVertexCount, 0);
                    EXPECT_EQ(prim->_eIndexType, 0u);
                    continue;
                }
                EXPECT_EQ(prim->_nVertexCount, 24);
                drawn.push_back(prim->_nIndexCount);
            }
        EXPECT_EQ(drawn, c.drawn);
    }

    // Without positions of three components there is nothing to draw.
    root["scene"] = 0;
    for (const char* pszSaid : {"has no POSITION", "accessor 2: POSITION is not a VEC3"})
    {
        Json::Value edited = root;
        Json::Value& attributes = edited["meshes"][0]["primitives"][0]["attributes"];
        if (std::string(pszSaid) == "has no POSITION")
            attributes.removeMember("POSITION");
        else
            attributes["POSITION"] = attributes["TEXCOORD_0"];
        dir.WriteFile("Data/position.gltf", Json::FastWriter().write(edited));
        rvGLTFModel model;
        EXPECT_FALSE(LoadModel(model, "Data/position.gltf"));
        EXPECT_EQ(model._sError,
                  std::string("has no primitive to draw (mesh 0 primitive 0: ") + pszSaid + ")");
    }

    // One mesh on two nodes of two skins is checked against each: the good cube's joint 1 is past a
    // skin of one joint.
    root["skins"].append(Json::Value(Json::objectValue))["joints"].append(root["skins"][0]["joints"][0]);
    Json::Value& node = root["nodes"].append(Json::Value(Json::objectValue));
    node["mesh"] = 0;
    node["skin"] = 1;
    root["scenes"][0]["nodes"].append(int(root["nodes"].size()) - 1);
    dir.WriteFile("Data/skins.gltf", Json::FastWriter().write(root));
    rvGLTFModel model;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(LoadModel(model, "Data/skins.gltf")) << model._sError;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvane: warning: glTF \"Data/skins.gltf\": mesh 0 primitive 0: "
              "accessor 3: joint 1 is past the 1 joints of skin 1; drawn "
              "without it\n");
    ASSERT_EQ(model._apMeshes.size(), 2u);
    EXPECT_EQ(model._apMeshes[0]->_apPrimitives.at(0)->_nIndexCount, 36);
    EXPECT_EQ(model._apMeshes[1]->_apPrimitives.at(0)->_nIndexCount, 0);
}

// A chain of 100,000 nodes (each the child of the one before, one step along x) is built, posed
// and skinned without recursion: the mesh at its end, its joints along it, its root animated.
TEST(GLTFModel, ADeepChainOfNodesIsBuiltAndPosed)
{
    const int kNodes = 100000;
    Json::Value root;
    root["asset"]["version"] = "2.0";
    rvTest::GLTFNodeChain(root, kNodes, {0, 0, 0}, {1, 0, 0});
    root["nodes"][kNodes - 1]["mesh"] = 0;
    root["nodes"][kNodes - 1]["skin"] = 0;
    for (int joint : {0, kNodes / 2, kNodes - 1})
        root["skins"][0]["joints"].append(joint);
    root["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 0;
    // Accessor 0: one position (0, 0, 0); 1: key times 0 and 1; 2: root translations (0,0,0), (10,0,0).
    std::vector<float> bin = {0, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0};
    AddFloatAccessors(root, {{0, 12, 1, "VEC3"}, {12, 8, 2, "SCALAR"}, {20, 24, 2, "VEC3"}});
    OneVertexOnJointZero(root, bin);
    root["buffers"][0]["byteLength"] = int(bin.size() * 4);
    root["buffers"][0]["uri"] = "chain.bin";
    Json::Value& anim = root["animations"][0];
    anim["samplers"][0]["input"] = 1;
    anim["samplers"][0]["output"] = 2;
    anim["channels"][0]["sampler"] = 0;
    anim["channels"][0]["target"]["node"] = 0;
    anim["channels"][0]["target"]["path"] = "translation";

    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/chain.bin", std::string(reinterpret_cast<const char*>(bin.data()), bin.size() * 4));
    dir.WriteFile("Data/chain.gltf", Json::FastWriter().write(root));
    rvGLTFModel model;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(LoadModel(model, "Data/chain.gltf")) << model._sError;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(model._apNodes.size(), size_t(kNodes));
    ASSERT_EQ(model._apRoots.size(), 1u);
    EXPECT_EQ(model.FindNode(kNodes - 1)->_pParent, model.FindNode(kNodes - 2));
    EXPECT_EQ(model.FindNode(0)->_apChildren, std::vector<rvGLTFModel::Node*>({model.FindNode(1)}));
    ASSERT_EQ(model._apMeshes.size(), 1u);
    const rvGLTFModel::Mesh& mesh = *model._apMeshes[0];
    EXPECT_EQ(mesh._apPrimitives.at(0)->_nVertexCount, 1);

    // Halfway through the animation the root stands at x = 5: the mesh at 5 + 99999, its joints
    // (bound where they stand) are where they stand against it.
    model.SampleAnimation(0, 0.5f);
    ExpectMat(mesh._mWorld, glm::translate(glm::mat4(1.0f), glm::vec3(5.0f + (kNodes - 1), 0, 0)));
    ExpectMat(model.ComputeWorldMatrix(model.FindNode(kNodes / 2)),
              glm::translate(glm::mat4(1.0f), glm::vec3(5.0f + kNodes / 2, 0, 0)));
    ASSERT_EQ(mesh._nJoints, 3);
    EXPECT_EQ(mesh._amJoints[0][3], glm::vec4(-(kNodes - 1), 0, 0, 1));
    EXPECT_EQ(mesh._amJoints[1][3], glm::vec4(kNodes / 2 - (kNodes - 1), 0, 0, 1));
    EXPECT_EQ(mesh._amJoints[2], glm::mat4(1.0f));
}
