// The glTF model on the GPU: uploaded buffers, a skinned draw, and release.
#include "gltf/rvGLTFModel.h"

#include "GLTFNodeChain.h"
#include "GLTestContext.h"
#include "TestSupport.h"

#include <json/json.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
GLuint Compile(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    if (log[0]) std::fprintf(stderr, "%s\n", log);
    return shader;
}

// A program of the vertex shader given drawing white.
GLuint WhiteProgram(const char* vs)
{
    const char* fs = R"(#version 430
out vec4 oColor;
void main() { oColor = vec4(1.0); })";
    GLuint program = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    if (log[0]) std::fprintf(stderr, "%s\n", log);
    glDeleteShader(v);
    glDeleteShader(f);
    return program;
}

// Positions at 0, joints at 1, weights at 2; two joint matrices; the model's units
// scaled into clip space.
GLuint SkinProgram()
{
    return WhiteProgram(R"(#version 430
layout(location = 0) in vec3 aPosition;
layout(location = 1) in uvec4 aJoints;
layout(location = 2) in vec4 aWeights;
uniform mat4 uJoints[2];
void main()
{
    mat4 skin = aWeights.x * uJoints[aJoints.x] + aWeights.y * uJoints[aJoints.y];
    vec4 p = skin * vec4(aPosition, 1.0);
    gl_Position = vec4(p.x * 0.4, p.y * 0.4 - 0.9, 0.0, 1.0);
})");
}

int LitPixels(const rvTest::RenderTarget& rt)
{
    int lit = 0;
    for (const rvTest::RGBA& p : rt.Read())
        lit += p.r > 128;
    return lit;
}
} // namespace

class GLTFModelGL : public rvTest::GLTest
{
};

TEST_F(GLTFModelGL, UploadsPrimitivesAndDrawsTheSkinnedMesh)
{
    GLuint buffer = 0;
    {
        rvGLTFModel model;
        model._nPositionLocation = 0;
        model._nJointsLocation = 1;
        model._nWeightsLocation = 2;
        model._nTexCoordLocation = 3;
        ASSERT_TRUE(model.Load(rvTest::SourceInData("tests/data/gltf/skinned.glb", "Data/skinned.glb")));
        const rvGLTFModel::Primitive* prim = model._apMeshes.at(0)->_apPrimitives.at(0);
        ASSERT_NE(prim->_nVertexArray, 0u);

        // Two texture-coordinate sets: the second one is the one the vertex array reads (from its
        // place in the file's buffer).
        float uv[8] = {};
        void* pOffset = nullptr;
        glBindVertexArray(prim->_nVertexArray);
        glGetVertexAttribPointerv(3, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pOffset);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, prim->_nTexCoordBuffer);
        glGetBufferSubData(GL_ARRAY_BUFFER, GLintptr(reinterpret_cast<uintptr_t>(pOffset)), sizeof(uv), uv);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        EXPECT_EQ(uv[0], 9.0f);
        EXPECT_EQ(uv[7], 6.0f);

        rvTest::RenderTarget rt(64, 64);
        rt.Bind();
        GLuint program = SkinProgram();
        glUseProgram(program);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        auto drawAt = [&](float t)
        {
            model.SampleAnimation(0, t);
            const rvGLTFModel::Mesh* mesh = model._apMeshes[0];
            glUniformMatrix4fv(glGetUniformLocation(program, "uJoints"), mesh->_nJoints, GL_FALSE,
                               &mesh->_amJoints[0][0][0]);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            model.Draw();
        };
        // At the start the mesh stands in its bind pose, its base on y = 0 (pixel row 9
        // holds y = 0.5); at one second the hip has lifted it by one.
        drawAt(0.0f);
        EXPECT_GT(LitPixels(rt), 20);
        EXPECT_GT(rt.Pixel(32, 9).r, 128);
        drawAt(1.0f);
        EXPECT_GT(LitPixels(rt), 20);
        EXPECT_LT(rt.Pixel(32, 9).r, 128);
        glUseProgram(0);
        glDeleteProgram(program);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        buffer = prim->_nPositionBuffer;
        EXPECT_TRUE(glIsBuffer(buffer));
    }
    EXPECT_FALSE(glIsBuffer(buffer)); // released with the model
}

// A primitive whose draw would read past what its file holds (accessors.gltf, from
// tools/make-gltf-fixtures.py: a good cube, mesh k alone in scene k, every mesh in the last) is not
// uploaded nor drawn, and no GL error follows; the good cube (and its half that holds the faces along
// z) is drawn the same alone or beside them: those faces cover [-1, 1] squared, halved into clip
// space, the middle 32 x 32 pixels of 64.
TEST_F(GLTFModelGL, PrimitivesThatWouldReadPastTheirAccessorsAreNotDrawn)
{
    Json::Value root;
    Json::Reader().parse(rvTest::ReadFileBytes(rvTest::SourcePath("tests/data/gltf/accessors.gltf")), root);
    const int nAll = int(root["scenes"].size()) - 1;
    const int nHalf = nAll - 1; // its faces along z, with short attributes that hold them
    rvTest::TempWorkDir dir;
    rvTest::RenderTarget rt(64, 64);
    rt.Bind();
    GLuint program = WhiteProgram(R"(#version 430
layout(location = 0) in vec3 aPosition;
layout(location = 1) in uvec4 aJoints;
layout(location = 2) in vec4 aWeights;
layout(location = 3) in vec3 aNormal;
layout(location = 4) in vec2 aTexCoord;
void main()
{
    // Every attribute read, so that a short one would be read past its end.
    float any = float(aJoints.x + aJoints.y) * 0.0 + (aWeights.x + aNormal.x + aTexCoord.x) * 0.0;
    gl_Position = vec4(aPosition.xy * 0.5 + any, 0.0, 1.0);
})");
    glUseProgram(program);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    for (int scene = 0; scene <= nAll; ++scene)
    {
        SCOPED_TRACE(testing::Message() << "scene " << scene);
        const bool bCube = scene == 0 || scene == nHalf; // alone, and nothing said
        root["scene"] = scene;
        const std::string path = "Data/scene" + std::to_string(scene) + ".gltf";
        dir.WriteFile(path, Json::FastWriter().write(root));
        rvGLTFModel model;
        model._nPositionLocation = 0;
        model._nJointsLocation = 1;
        model._nWeightsLocation = 2;
        model._nNormalLocation = 3;
        model._nTexCoordLocation = 4;
        model._nJointPoses = 65;
        testing::internal::CaptureStderr();
        const bool bLoaded = model.Load(rvDataPath(path));
        const std::string err = testing::internal::GetCapturedStderr();
        // A scene whose one mesh cannot be drawn has nothing to draw: refused with why.
        ASSERT_EQ(bLoaded, bCube || scene == nAll) << model._sError;
        if (!bLoaded)
        {
            EXPECT_EQ(model._sError.compare(0, 26, "has no primitive to draw ("), 0) << model._sError;
            EXPECT_EQ(err, "");
            EXPECT_TRUE(model._apMeshes.empty());
            continue;
        }
        EXPECT_EQ(err.empty(), bCube) << err;
        int uploaded = 0;
        for (const rvGLTFModel::Mesh* mesh : model._apMeshes)
            for (const rvGLTFModel::Primitive* prim : mesh->_apPrimitives)
                uploaded += prim->_nVertexArray != 0;
        EXPECT_EQ(uploaded, scene == nAll ? 2 : bCube ? 1 : 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        model.Draw();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(LitPixels(rt), bCube || scene == nAll ? 32 * 32 : 0);
        if (bCube || scene == nAll)
        {
            EXPECT_GT(rt.Pixel(16, 16).r, 128);
            EXPECT_GT(rt.Pixel(47, 47).r, 128);
            EXPECT_LT(rt.Pixel(15, 15).r, 128);
            EXPECT_LT(rt.Pixel(48, 48).r, 128);
        }
    }
    glUseProgram(0);
    glDeleteProgram(program);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Two accessors from one byte of a buffer with different lengths (three and four vertices), each
// drawn by a primitive: the first the lower-left triangle of a square, the second (indices from
// byte 6 of their view) the upper-right one through the fourth vertex, which only the longer
// accessor holds. Both are drawn from one GL buffer: the whole square is lit.
TEST_F(GLTFModelGL, AccessorsFromOneByteOfDifferentLengthsAreDrawnWhole)
{
    rvTest::TempWorkDir dir;
    std::string bin;
    const float corners[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    bin.append(reinterpret_cast<const char*>(corners), sizeof corners);
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    bin.append(reinterpret_cast<const char*>(indices), sizeof indices);
    dir.WriteFile("Data/square.bin", bin);
    dir.WriteFile("Data/square.gltf",
                  R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":2},
                                 {"attributes":{"POSITION":1},"indices":3}]}],
        "buffers":[{"uri":"square.bin","byteLength":60}],
        "bufferViews":[{"buffer":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12}],
        "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},
                     {"bufferView":0,"componentType":5126,"count":4,"type":"VEC3"},
                     {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"},
                     {"bufferView":1,"byteOffset":6,"componentType":5123,"count":3,"type":"SCALAR"}]})");
    rvGLTFModel model;
    model._nPositionLocation = 0;
    ASSERT_TRUE(model.Load(rvDataPath("Data/square.gltf"))) << model._sError;
    EXPECT_EQ(model.GLBuffers(), 1u);
    rvTest::RenderTarget rt(16, 16);
    rt.Bind();
    GLuint program = WhiteProgram(R"(#version 430
layout(location = 0) in vec3 aPosition;
void main() { gl_Position = vec4(aPosition, 1.0); })");
    glUseProgram(program);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    model.Draw();
    EXPECT_EQ(LitPixels(rt), 16 * 16);
    EXPECT_GT(rt.Pixel(1, 1).r, 128);   // the first triangle's
    EXPECT_GT(rt.Pixel(14, 14).r, 128); // the second's, through the fourth vertex
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glUseProgram(0);
    glDeleteProgram(program);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// A quad whose index accessor has no buffer view, only a sparse part over zeros (indices 0 1 2 0 2
// 3 from zeros and the values 1 2 2 3 at 1 2 4 5: a model the parser alone refuses), and whose
// mesh hangs at the end of a chain of 100,000 nodes (each a step of 1 along z, the root -100000
// back): drawn over [-0.5, 0.5] squared of clip space, the middle 32 x 32 pixels of 64.
TEST_F(GLTFModelGL, SparseIndicesWithNoBufferViewAreDrawnAtTheEndOfADeepChain)
{
    const int kNodes = 100000;
    std::string bin;
    const auto f = [&](float v) { bin.append(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { bin.append(reinterpret_cast<const char*>(&v), 2); };
    for (float v : {-0.5f, -0.5f, 0.0f, 0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.0f, -0.5f, 0.5f, 0.0f}) // 0
        f(v);
    for (uint16_t v : {1, 2, 4, 5}) // 48: sparse indices
        u16(v);
    for (uint16_t v : {1, 2, 2, 3}) // 56: sparse values
        u16(v);
    Json::Value root;
    root["asset"]["version"] = "2.0";
    rvTest::GLTFNodeChain(root, kNodes, {0, 0, float(1 - kNodes)}, {0, 0, 1});
    root["nodes"][kNodes - 1]["mesh"] = 0;
    root["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 0;
    root["meshes"][0]["primitives"][0]["indices"] = 1;
    const int views[][2] = {{0, 48}, {48, 8}, {56, 8}};
    for (const auto& v : views)
    {
        Json::Value& view = root["bufferViews"].append(Json::Value(Json::objectValue));
        view["buffer"] = 0;
        view["byteOffset"] = v[0];
        view["byteLength"] = v[1];
    }
    root["accessors"][0]["bufferView"] = 0;
    root["accessors"][0]["componentType"] = 5126;
    root["accessors"][0]["count"] = 4;
    root["accessors"][0]["type"] = "VEC3";
    Json::Value& indices = root["accessors"][1];
    indices["componentType"] = 5123;
    indices["count"] = 6;
    indices["type"] = "SCALAR";
    indices["sparse"]["count"] = 4;
    indices["sparse"]["indices"]["bufferView"] = 1;
    indices["sparse"]["indices"]["componentType"] = 5123;
    indices["sparse"]["values"]["bufferView"] = 2;
    root["buffers"][0]["byteLength"] = int(bin.size());
    root["buffers"][0]["uri"] = "quad.bin";
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/quad.bin", bin);
    dir.WriteFile("Data/quad.gltf", Json::FastWriter().write(root));

    rvTest::RenderTarget rt(64, 64);
    rt.Bind();
    GLuint program = WhiteProgram(R"(#version 430
layout(location = 0) in vec3 aPosition;
uniform mat4 uWorld;
void main() { gl_Position = vec4((uWorld * vec4(aPosition, 1.0)).xyz, 1.0); })");
    glUseProgram(program);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    {
        rvGLTFModel model;
        model._nPositionLocation = 0;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(model.Load(rvDataPath("Data/quad.gltf"))) << model._sError;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        const rvGLTFModel::Mesh& mesh = *model._apMeshes.at(0);
        EXPECT_EQ(mesh._apPrimitives.at(0)->_nIndexCount, 6);
        EXPECT_EQ(mesh._mWorld[3], glm::vec4(0, 0, 0, 1));
        glUniformMatrix4fv(glGetUniformLocation(program, "uWorld"), 1, GL_FALSE, &mesh._mWorld[0][0]);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        model.Draw();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(LitPixels(rt), 32 * 32);
        EXPECT_GT(rt.Pixel(16, 16).r, 128);
        EXPECT_GT(rt.Pixel(47, 47).r, 128);
        EXPECT_GT(rt.Pixel(16, 47).r, 128);
        EXPECT_GT(rt.Pixel(47, 16).r, 128);
    }
    glUseProgram(0);
    glDeleteProgram(program);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
