// What a glTF model asks of GL: one buffer per file its bytes come from, however many meshes,
// primitives, views and models draw it; a bound on the bytes of a model and on those of all models;
// a stop heard while it loads and while it draws.
#include "gltf/rvGLTFBuffers.h"
#include "gltf/rvGLTFModel.h"
#include "rvReadFile.h"

#include "GLTestContext.h"
#include "SharedBufferModel.h"
#include "StopGuard.h"
#include "TestSupport.h"

#include <json/json.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The distinct GL buffers the primitives of a model draw from, with the primitives that have a
// vertex array.
std::map<GLuint, int> BuffersDrawn(const rvGLTFModel& model, int* pnDrawn)
{
    std::map<GLuint, int> buffers;
    *pnDrawn = 0;
    for (const rvGLTFModel::Mesh* mesh : model._apMeshes)
        for (const rvGLTFModel::Primitive* prim : mesh->_apPrimitives)
            if (prim->_nVertexArray)
            {
                ++*pnDrawn;
                ++buffers[prim->_nPositionBuffer];
                ++buffers[prim->_nIndexBuffer];
            }
    return buffers;
}

// Where attribute `location` of a primitive's vertex array reads its buffer: its first byte and
// the bytes from one vertex to the next.
std::pair<uint64_t, int> AttributeAt(const rvGLTFModel::Primitive* prim, GLuint location)
{
    glBindVertexArray(prim->_nVertexArray);
    void* pOffset = nullptr;
    GLint nStride = 0;
    glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pOffset);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &nStride);
    glBindVertexArray(0);
    return {uint64_t(reinterpret_cast<uintptr_t>(pOffset)), nStride};
}

std::string BufferBytes(GLuint buffer)
{
    GLint nSize = 0;
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &nSize);
    std::string bytes(size_t(nSize), '\0');
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, nSize, &bytes[0]);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return bytes;
}
} // namespace

class GLTFSharedUploadGL : public rvTest::GLTest
{
};

// The indices and the positions are each uploaded once, whether 2,000 meshes, 1,000 primitives of
// one mesh or two accessors of the same bytes name them, and a second model of the file (other
// attribute locations: other vertex arrays) draws from the same buffers; they go with the last.
TEST_F(GLTFSharedUploadGL, EachDistinctDataIsUploadedOnceWhicheverPrimitivesNameIt)
{
    struct Case
    {
        const char* pszName;
        int nMeshes, nPrimitives;
        bool bAlias;
    };
    const Case cases[] = {{"one buffer drawn by 2,000 meshes", 2000, 1, false},
                          {"one buffer drawn by 1,000 primitives of one mesh", 1, 1000, false},
                          {"two accessors of the same bytes", 20, 3, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        rvTest::SharedBufferModel shape;
        shape.nMeshes = c.nMeshes;
        shape.nPrimitives = c.nPrimitives;
        shape.bAlias = c.bAlias;
        std::string file;
        shape.Write("Data/shared.gltf", &file);
        std::map<GLuint, int> buffers;
        {
            rvGLTFModel model, other;
            model._nPositionLocation = 0;
            other._nPositionLocation = 1;
            testing::internal::CaptureStderr();
            ASSERT_TRUE(model.Load(rvDataPath("Data/shared.gltf"))) << model._sError;
            ASSERT_TRUE(other.Load(rvDataPath("Data/shared.gltf"))) << other._sError;
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

            int nDrawn = 0, nOtherDrawn = 0;
            buffers = BuffersDrawn(model, &nDrawn);
            EXPECT_EQ(nDrawn, c.nMeshes * c.nPrimitives);
            EXPECT_EQ(BuffersDrawn(other, &nOtherDrawn), buffers);
            EXPECT_EQ(nOtherDrawn, nDrawn);
            EXPECT_NE(model._apMeshes[0]->_apPrimitives[0]->_nVertexArray,
                      other._apMeshes[0]->_apPrimitives[0]->_nVertexArray);

            // One buffer, holding the file's bytes once: the indices from its first byte, the
            // positions after them.
            ASSERT_EQ(buffers.size(), 1u);
            EXPECT_EQ(model.GLBuffers(), 1u);
            EXPECT_EQ(other.GLBuffers(), 1u);
            EXPECT_EQ(model.GLBytes(), uint64_t(file.size()));
            const rvGLTFModel::Primitive* prim = model._apMeshes[0]->_apPrimitives[0];
            EXPECT_EQ(BufferBytes(prim->_nIndexBuffer), file);
            EXPECT_EQ(prim->_nIndexOffset, 0u);
            EXPECT_EQ(AttributeAt(prim, 0).first, shape.IndexBytes());
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
        for (const auto& buffer : buffers)
            EXPECT_FALSE(glIsBuffer(buffer.first));
    }
}

// The bound on what a model asks of GL: three meshes of distinct positions (each in a file of its
// own) beside their shared indices (in another). A bound they reach exactly uploads all, also when each
// primitive names its positions as its normals too (counted once); one byte less leaves the last out, named
// once with why; a bound below the first primitive leaves nothing to draw: the model is refused, its reason
// naming the first with why and the others by place. The model draws what it holds.
TEST_F(GLTFSharedUploadGL, PrimitivesPastTheBoundAreNamedOnceAndNotDrawn)
{
    rvTest::SharedBufferModel shape;
    shape.nMeshes = 3;
    shape.nCopies = 3;
    shape.bFilePerBlock = true;
    const uint64_t nAll = shape.BufferBytes(); // 1,200 bytes of indices, three blocks of 1,200
    const uint64_t nFirst = shape.IndexBytes() + shape.VertexBytes();
    struct Case
    {
        uint64_t nBound;
        bool bNormals;
        int nDrawn;
        uint64_t nHeld;
        const char* pszFirstNamed; // "" for none
    };
    const Case cases[] = {
        {nAll, false, 3, nAll, ""},
        {nAll, true, 3, nAll, ""},
        {nAll - 1, false, 2, nAll - shape.VertexBytes(), "mesh 2 primitive 0: its 1200 bytes"},
        {nFirst - 1, false, 0, 0, "mesh 0 primitive 0: its 2400 bytes"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "bound " << c.nBound << (c.bNormals ? ", normals" : ""));
        shape.bNormals = c.bNormals;
        shape.Write("Data/bound.gltf");
        rvGLTFModel model;
        model._nPositionLocation = 0;
        model._nNormalLocation = 1;
        model._nMaxGLBytes = c.nBound;
        testing::internal::CaptureStderr();
        const bool bLoaded = model.Load(rvDataPath("Data/bound.gltf"));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(bLoaded, c.nDrawn > 0) << model._sError;
        // What is left out is said on stderr by a model that loads, in the reason of one refused.
        const std::string err = bLoaded ? said : model._sError + "\n";
        if (!bLoaded)
        {
            EXPECT_EQ(said, "");
        }
        int nDrawn = 0;
        BuffersDrawn(model, &nDrawn);
        EXPECT_EQ(nDrawn, c.nDrawn);
        EXPECT_EQ(model.GLBytes(), c.nHeld);
        EXPECT_LE(model.GLBytes(), c.nBound);
        if (c.bNormals)
        {
            const rvGLTFModel::Primitive* prim = model._apMeshes.at(0)->_apPrimitives.at(0);
            EXPECT_EQ(prim->_nNormalBuffer, prim->_nPositionBuffer);
        }
        if (!*c.pszFirstNamed)
        {
            EXPECT_EQ(err, "");
            continue;
        }
        EXPECT_EQ(rvTest::CountOf(err, "\n"), 1u) << err;
        EXPECT_EQ(rvTest::CountOf(err, c.pszFirstNamed), 1u) << err;
        EXPECT_EQ(rvTest::CountOf(err, "past " + std::to_string(c.nBound) + " bytes"), 1u) << err;
        EXPECT_EQ(rvTest::CountOf(err, "drawn without it"), bLoaded ? 1u : 0u) << err;
        if (c.nDrawn == 0)
        {
            EXPECT_NE(err.find("has no primitive to draw"), std::string::npos) << err;
            EXPECT_NE(err.find("(and 2 more: mesh 1 primitive 0 and mesh 2 primitive 0)"), std::string::npos)
                << err;
        }
        for (const rvGLTFModel::Mesh* mesh : model._apMeshes)
            for (const rvGLTFModel::Primitive* prim : mesh->_apPrimitives)
                EXPECT_EQ(prim->_nVertexArray ? 0 : prim->_nIndexCount + prim->_nVertexCount, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// A file's bytes are read and uploaded once, into one GL buffer, whatever models name it: twenty
// model files naming one ".bin" (and one naming it twice, as two buffers) draw from one buffer
// holding it whole, the only one made, which goes with the last of them. Two models naming two
// files of the same bytes are two buffers.
TEST_F(GLTFSharedUploadGL, ModelsNamingOneFileDrawFromOneGLBuffer)
{
    rvTest::TempWorkDir dir;
    ASSERT_EQ(rvGLTFBuffers::SharedCount(), 0u);
    rvTest::SharedBufferModel shape;
    std::string bin;
    shape.Write("Data/a/first.gltf", &bin);
    const int kModels = 20;
    for (int m = 1; m < kModels; ++m)
        shape.WriteNaming("Data/a/m" + std::to_string(m) + ".gltf", "first.bin");
    // The same file named by buffers 0 and 1 (its blocks of positions read through the second).
    Json::Value twice;
    Json::Reader().parse(dir.ReadFile("Data/a/first.gltf"), twice);
    twice["buffers"][1] = twice["buffers"][0];
    twice["bufferViews"][1]["buffer"] = 1;
    dir.WriteFile("Data/a/twice.gltf", Json::FastWriter().write(twice));
    dir.WriteFile("Data/b/copy.bin", bin);
    shape.WriteNaming("Data/b/copy.gltf", "copy.bin");

    GLuint name = 0;
    {
        std::vector<std::unique_ptr<rvGLTFModel>> models;
        for (int m = 0; m <= kModels; ++m)
        {
            const std::string path = m == 0         ? "Data/a/first.gltf"
                                     : m == kModels ? "Data/a/twice.gltf"
                                                    : "Data/a/m" + std::to_string(m) + ".gltf";
            models.push_back(std::make_unique<rvGLTFModel>());
            models.back()->_nPositionLocation = 0;
            ASSERT_TRUE(models.back()->Load(rvDataPath(path))) << path << ": " << models.back()->_sError;
        }
        name = models[0]->_apMeshes.at(0)->_apPrimitives.at(0)->_nPositionBuffer;
        for (const auto& model : models)
        {
            const rvGLTFModel::Primitive* prim = model->_apMeshes.at(0)->_apPrimitives.at(0);
            EXPECT_EQ(prim->_nPositionBuffer, name);
            EXPECT_EQ(prim->_nIndexBuffer, name);
            EXPECT_EQ(model->GLBuffers(), 1u);
            EXPECT_EQ(model->GLBytes(), uint64_t(bin.size()));
        }
        EXPECT_EQ(rvGLTFBuffers::SharedCount(), 1u);
        EXPECT_EQ(rvGLTFBuffers::SharedBytes(), uint64_t(bin.size()));
        EXPECT_EQ(BufferBytes(name), bin);

        rvGLTFModel copy;
        copy._nPositionLocation = 0;
        ASSERT_TRUE(copy.Load(rvDataPath("Data/b/copy.gltf"))) << copy._sError;
        EXPECT_NE(copy._apMeshes.at(0)->_apPrimitives.at(0)->_nPositionBuffer, name);
        EXPECT_EQ(rvGLTFBuffers::SharedCount(), 2u);
        EXPECT_EQ(rvGLTFBuffers::SharedBytes(), 2 * uint64_t(bin.size()));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    EXPECT_FALSE(glIsBuffer(name));
    EXPECT_EQ(rvGLTFBuffers::SharedCount(), 0u);
    EXPECT_EQ(rvGLTFBuffers::SharedBytes(), 0u);
}

// Two attributes interleaved in one view (positions and normals, 24 bytes a vertex) and the
// indices in another view of the same buffer: one GL buffer, each attribute reading it from its
// own first byte with the view's stride, the indices from theirs.
TEST_F(GLTFSharedUploadGL, InterleavedAttributesOfOneViewAreOneGLBuffer)
{
    rvTest::TempWorkDir dir;
    std::string bin(16, '\0'); // the vertices from byte 16
    const float vertices[3][6] = {{-1, -1, 0, 0, 0, 1}, {1, -1, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 1}};
    bin.append(reinterpret_cast<const char*>(vertices), sizeof vertices);
    const uint16_t indices[4] = {0, 1, 2, 0};
    bin.append(reinterpret_cast<const char*>(indices), sizeof indices);
    dir.WriteFile("Data/i.bin", bin);
    dir.WriteFile("Data/i.gltf", R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"indices":2}]}],
        "buffers":[{"uri":"i.bin","byteLength":96}],
        "bufferViews":[{"buffer":0,"byteOffset":16,"byteLength":72,"byteStride":24},
                       {"buffer":0,"byteOffset":88,"byteLength":8}],
        "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},
                     {"bufferView":0,"byteOffset":12,"componentType":5126,"count":3,"type":"VEC3"},
                     {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}]})");
    rvGLTFModel model;
    model._nPositionLocation = 0;
    model._nNormalLocation = 1;
    ASSERT_TRUE(model.Load(rvDataPath("Data/i.gltf"))) << model._sError;
    const rvGLTFModel::Primitive* prim = model._apMeshes.at(0)->_apPrimitives.at(0);
    EXPECT_EQ(model.GLBuffers(), 1u);
    EXPECT_EQ(model.GLBytes(), uint64_t(bin.size()));
    EXPECT_EQ(prim->_nNormalBuffer, prim->_nPositionBuffer);
    EXPECT_EQ(prim->_nIndexBuffer, prim->_nPositionBuffer);
    EXPECT_EQ(BufferBytes(prim->_nPositionBuffer), bin);
    EXPECT_EQ(AttributeAt(prim, 0), std::make_pair(uint64_t(16), 24));
    EXPECT_EQ(AttributeAt(prim, 1), std::make_pair(uint64_t(28), 24));
    EXPECT_EQ(prim->_nIndexOffset, 88u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

namespace
{
// Puts the bound of all models back as a test found it.
struct SharedBoundGuard
{
    const uint64_t nWas = rvGLTFBuffers::SharedBound();
    ~SharedBoundGuard() { rvGLTFBuffers::SharedBound() = nWas; }
};

// A model's buffer with its positions mirrored (from byte nPositions on, each float's sign turned).
std::string Mirrored(std::string bin, size_t nPositions)
{
    for (size_t at = nPositions + 3; at < bin.size(); at += 4)
        bin[at] = char(bin[at] ^ 0x80);
    return bin;
}

// Loads a model drawing its positions (location 0).
bool LoadPositions(rvGLTFModel& model, const std::string& path)
{
    model._nPositionLocation = 0;
    return model.Load(rvDataPath(path));
}

// The GL buffer the first primitive of a model draws its positions from.
GLuint PositionsFrom(const rvGLTFModel& model)
{
    return model._apMeshes.at(0)->_apPrimitives.at(0)->_nPositionBuffer;
}
} // namespace

// What all models ask of GL together is bounded: with room for two and a half models' files, the
// first two of three distinct models load and the third is refused before its file is read, its
// reason naming the bound and what it needs (what the caller says); a model naming a file held
// already costs nothing and loads; once the first model and its sharer are gone, the third loads.
TEST_F(GLTFSharedUploadGL, ModelsPastTheBoundOfAllModelsAreRefusedTheOthersDrawn)
{
    SharedBoundGuard guard;
    rvTest::TempWorkDir dir;
    ASSERT_EQ(rvGLTFBuffers::SharedBytes(), 0u);
    rvTest::SharedBufferModel shape;
    const uint64_t nFile = shape.BufferBytes();
    for (const char* path : {"Data/m0.gltf", "Data/m1.gltf", "Data/m2.gltf"})
        shape.Write(path);
    shape.WriteNaming("Data/again.gltf", "m0.bin");
    rvGLTFBuffers::SharedBound() = nFile * 5 / 2;
    const auto load = [](rvGLTFModel& model, const char* path)
    {
        model._nPositionLocation = 0;
        return model.Load(rvDataPath(path));
    };
    auto first = std::make_unique<rvGLTFModel>(), again = std::make_unique<rvGLTFModel>();
    rvGLTFModel second, third;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(load(*first, "Data/m0.gltf")) << first->_sError;
    EXPECT_TRUE(load(second, "Data/m1.gltf")) << second._sError;
    const uint64_t nRead = rvGLTFBytes::FileBytesRead();
    EXPECT_FALSE(load(third, "Data/m2.gltf"));
    EXPECT_EQ(rvGLTFBytes::FileBytesRead(), nRead);
    EXPECT_TRUE(load(*again, "Data/again.gltf")) << again->_sError;
    EXPECT_EQ(rvGLTFBytes::FileBytesRead(), nRead);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // the caller names the one refused
    EXPECT_EQ(third._sError, "needs GL buffers of " + std::to_string(nFile) +
                                 " bytes, which would take what all glTF models ask of GL past " +
                                 std::to_string(nFile * 5 / 2) + " bytes (they hold " +
                                 std::to_string(2 * nFile) + ")");
    EXPECT_TRUE(third._apMeshes.empty());
    EXPECT_EQ(third.GLBuffers(), 0u);
    EXPECT_EQ(rvGLTFBuffers::SharedCount(), 2u);
    EXPECT_EQ(rvGLTFBuffers::SharedBytes(), 2 * nFile);
    int nDrawn = 0;
    BuffersDrawn(second, &nDrawn);
    EXPECT_EQ(nDrawn, 1);

    first.reset();
    EXPECT_EQ(rvGLTFBuffers::SharedBytes(), 2 * nFile); // its file is still drawn by the other
    again.reset();
    EXPECT_EQ(rvGLTFBuffers::SharedBytes(), nFile);
    EXPECT_TRUE(load(third, "Data/m2.gltf")) << third._sError;
    EXPECT_EQ(rvGLTFBuffers::SharedBytes(), 2 * nFile);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A buffer file is the file, whatever name a model reaches it by: with room for one and a half of
// it, models naming it by its name, a symbolic link beside it, a hard link and a link in another
// folder draw from one GL buffer, its bytes read once; a model naming a copy (another file of the
// same bytes) is refused before its copy is read. Rewritten in place (its size the same, its time
// another), the file is another: a model loaded then draws the new bytes from a GL buffer of its
// own, while the one loaded before keeps the old.
TEST_F(GLTFSharedUploadGL, EveryNameOfOneBufferFileIsOneUpload)
{
    SharedBoundGuard guard;
    rvTest::TempWorkDir dir;
    ASSERT_EQ(rvGLTFBuffers::SharedBytes(), 0u);
    rvTest::SharedBufferModel shape;
    std::string bin;
    shape.Write("Data/a/x.gltf", &bin);
    ASSERT_EQ(symlink("x.bin", "Data/a/sym.bin"), 0);
    ASSERT_EQ(link("Data/a/x.bin", "Data/a/hard.bin"), 0);
    std::filesystem::create_directories("Data/b");
    ASSERT_EQ(symlink("../a/x.bin", "Data/b/far.bin"), 0);
    std::filesystem::copy_file("Data/a/x.bin", "Data/a/copy.bin");
    const struct
    {
        const char* pszModel;
        const char* pszBin;
    } names[] = {{"Data/a/sym.gltf", "sym.bin"}, {"Data/a/hard.gltf", "hard.bin"}, {"Data/b/far.gltf", "far.bin"}};
    for (const auto& n : names)
        shape.WriteNaming(n.pszModel, n.pszBin);
    shape.WriteNaming("Data/a/copy.gltf", "copy.bin");
    rvGLTFBuffers::SharedBound() = bin.size() * 3 / 2;
    const auto load = [](rvGLTFModel& model, const std::string& path)
    {
        model._nPositionLocation = 0;
        return model.Load(rvDataPath(path));
    };
    const auto drawnFrom = [](const rvGLTFModel& model)
    { return model._apMeshes.at(0)->_apPrimitives.at(0)->_nPositionBuffer; };

    const uint64_t nRead = rvGLTFBytes::FileBytesRead();
    auto first = std::make_unique<rvGLTFModel>();
    ASSERT_TRUE(load(*first, "Data/a/x.gltf")) << first->_sError;
    const GLuint name = drawnFrom(*first);
    for (const auto& n : names)
    {
        SCOPED_TRACE(n.pszModel);
        rvGLTFModel model;
        ASSERT_TRUE(load(model, n.pszModel)) << model._sError;
        EXPECT_EQ(drawnFrom(model), name);
        EXPECT_EQ(rvGLTFBuffers::SharedCount(), 1u);
        EXPECT_EQ(rvGLTFBuffers::SharedBytes(), uint64_t(bin.size()));
        EXPECT_EQ(rvGLTFBytes::FileBytesRead() - nRead, uint64_t(bin.size()));
    }
    rvGLTFModel copy;
    EXPECT_FALSE(load(copy, "Data/a/copy.gltf"));
    EXPECT_NE(copy._sError.find("past " + std::to_string(bin.size() * 3 / 2) + " bytes"), std::string::npos)
        << copy._sError;
    EXPECT_EQ(rvGLTFBytes::FileBytesRead() - nRead, uint64_t(bin.size()));

    rvGLTFBuffers::SharedBound() = bin.size() * 5 / 2;
    const std::string changed = Mirrored(bin, shape.IndexBytes());
    std::ofstream("Data/a/x.bin", std::ios::binary | std::ios::in) << changed; // in place: one inode
    std::filesystem::last_write_time("Data/a/x.bin",
                                     std::filesystem::last_write_time("Data/a/x.bin") + std::chrono::seconds(1));
    rvGLTFModel later;
    ASSERT_TRUE(load(later, "Data/a/hard.gltf")) << later._sError;
    EXPECT_NE(drawnFrom(later), name);
    EXPECT_EQ(BufferBytes(drawnFrom(later)), changed);
    EXPECT_EQ(BufferBytes(name), bin);
    EXPECT_EQ(rvGLTFBuffers::SharedCount(), 2u);
    first.reset();
    EXPECT_FALSE(glIsBuffer(name));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A buffer file changed on the disk while a model of its .gltf is held is read anew, whether it is
// rewritten in place with its size and time kept or another file is renamed over it: the next load
// of that .gltf, and of another naming the file, draw the new bytes (read again once) from a GL
// buffer of their own, while the model held draws the old until it goes; the loads after them share
// the new. Unchanged, the file is not read again: a second model of the .gltf draws from the held
// buffer.
TEST_F(GLTFSharedUploadGL, ABufferFileChangedWhileItsModelIsHeldIsReadAnew)
{
    for (const rvTest::FileChange how : {rvTest::FileChange::InPlaceTimeKept, rvTest::FileChange::RenamedOver})
    {
        SCOPED_TRACE(how == rvTest::FileChange::InPlaceTimeKept ? "rewritten in place" : "renamed over");
        rvTest::TempWorkDir dir;
        ASSERT_EQ(rvGLTFBuffers::SharedCount(), 0u);
        rvTest::SharedBufferModel shape;
        std::string bin;
        shape.Write("Data/x.gltf", &bin);
        shape.WriteNaming("Data/y.gltf", "x.bin");
        auto held = std::make_unique<rvGLTFModel>();
        ASSERT_TRUE(LoadPositions(*held, "Data/x.gltf")) << held->_sError;
        const GLuint old = PositionsFrom(*held);
        uint64_t nRead = rvGLTFBytes::FileBytesRead();
        {
            rvGLTFModel same;
            ASSERT_TRUE(LoadPositions(same, "Data/x.gltf")) << same._sError;
            EXPECT_EQ(PositionsFrom(same), old);
            EXPECT_EQ(rvGLTFBytes::FileBytesRead(), nRead);
        }

        const std::string changed = Mirrored(bin, shape.IndexBytes());
        ASSERT_TRUE(rvTest::ChangeFile("Data/x.bin", changed, how));
        rvGLTFModel later, other;
        ASSERT_TRUE(LoadPositions(later, "Data/x.gltf")) << later._sError;
        ASSERT_TRUE(LoadPositions(other, "Data/y.gltf")) << other._sError;
        EXPECT_NE(PositionsFrom(later), old);
        EXPECT_EQ(PositionsFrom(other), PositionsFrom(later));
        EXPECT_EQ(BufferBytes(PositionsFrom(later)), changed);
        const std::pair<const unsigned char*, size_t> read = later.BufferBytes(0); // as its parse holds it
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.first), read.second), changed);
        EXPECT_EQ(BufferBytes(old), bin);
        EXPECT_EQ(rvGLTFBytes::FileBytesRead() - nRead, uint64_t(bin.size()));
        EXPECT_EQ(rvGLTFBuffers::SharedCount(), 2u);
        // The new parse is the one the next loads share, the old one staying with the model held.
        rvGLTFModel third;
        ASSERT_TRUE(LoadPositions(third, "Data/x.gltf")) << third._sError;
        EXPECT_EQ(third._pParsed, later._pParsed);
        EXPECT_NE(third._pParsed, held->_pParsed);
        held.reset();
        EXPECT_FALSE(glIsBuffer(old));
        EXPECT_EQ(rvGLTFBuffers::SharedCount(), 1u);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// A data URI is counted by the bytes it holds, which its GL buffer holds, and once: one holding more
// than its "byteLength" (the model's buffer, then as many zeros) is refused before it is uploaded
// when those bytes pass the bound of all models, though its "byteLength" fits, and loads when they
// fit; parsed again (another bound on data URIs) while the first model holds its GL buffer, the
// model costs nothing more and draws from that buffer.
TEST_F(GLTFSharedUploadGL, ADataUriIsCountedOnceByTheBytesItHolds)
{
    SharedBoundGuard guard;
    rvTest::TempWorkDir dir;
    ASSERT_EQ(rvGLTFBuffers::SharedBytes(), 0u);
    rvTest::SharedBufferModel shape;
    std::string bytes;
    shape.Write("Data/x.gltf", &bytes);
    bytes += std::string(bytes.size(), '\0');
    std::string uri = "data:application/octet-stream,";
    for (const unsigned char c : bytes)
    {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        uri += hex;
    }
    shape.WriteNaming("Data/d.gltf", uri);
    const uint64_t nHeld = bytes.size();

    rvGLTFBuffers::SharedBound() = nHeld - 1;
    rvGLTFModel first;
    EXPECT_FALSE(LoadPositions(first, "Data/d.gltf"));
    EXPECT_EQ(first._sError, "needs GL buffers of " + std::to_string(nHeld) +
                                 " bytes, which would take what all glTF models ask of GL past " +
                                 std::to_string(nHeld - 1) + " bytes (they hold 0)");
    rvGLTFBuffers::SharedBound() = nHeld;
    ASSERT_TRUE(LoadPositions(first, "Data/d.gltf")) << first._sError;
    EXPECT_EQ(first.GLBytes(), nHeld);
    EXPECT_EQ(BufferBytes(PositionsFrom(first)), bytes);

    rvGLTFModel again;
    again._nMaxDataUriBytes = nHeld;
    ASSERT_TRUE(LoadPositions(again, "Data/d.gltf")) << again._sError;
    EXPECT_NE(again._pParsed, first._pParsed);
    EXPECT_EQ(PositionsFrom(again), PositionsFrom(first));
    EXPECT_EQ(rvGLTFBuffers::SharedCount(), 1u);
    EXPECT_EQ(rvGLTFBuffers::SharedBytes(), nHeld);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

namespace
{
int s_nChecks = 0;
int s_nStopAt = 0;
bool s_bSignal = false;
// The loading pass's check: counts its calls and asks for the stop at the s_nStopAt-th, by its
// answer or by a SIGTERM.
bool CountingCheck()
{
    if (++s_nChecks != s_nStopAt) return false;
    if (!s_bSignal) return true;
    std::raise(SIGTERM);
    return false;
}
} // namespace

// The stop is looked at before each mesh and each primitive: a load left alone asks about once a
// mesh or primitive; one stopped (by the loading check, or a SIGTERM) at the fifth ask builds no
// more primitive, leaves the model empty and names nothing, and the next load (no stop) makes all.
TEST_F(GLTFSharedUploadGL, AStopAskedWhileLoadingEndsTheLoadEarly)
{
    rvTest::StopGuard stopGuard;
    rvStop::InstallSignalHandlers();
    struct Case
    {
        const char* pszName;
        int nMeshes, nPrimitives;
        bool bSignal;
    };
    const Case cases[] = {{"2,000 meshes, the check says stop", 2000, 1, false},
                          {"1,000 primitives of one mesh, the check says stop", 1, 1000, false},
                          {"2,000 meshes, a SIGTERM", 2000, 1, true},
                          {"1,000 primitives of one mesh, a SIGTERM", 1, 1000, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        rvTest::SharedBufferModel shape;
        shape.nMeshes = c.nMeshes;
        shape.nPrimitives = c.nPrimitives;
        shape.Write("Data/stop.gltf");
        const int nAll = c.nMeshes * c.nPrimitives;
        rvStop::Reset();
        rvStop::pfnLoadingCheck = &CountingCheck;
        s_nChecks = 0;
        s_nStopAt = 0;
        {
            rvGLTFModel model;
            model._nPositionLocation = 0;
            ASSERT_TRUE(model.Load(rvDataPath("Data/stop.gltf"))) << model._sError;
            EXPECT_GE(s_nChecks, nAll - 1);
            EXPECT_LE(s_nChecks, nAll + 1);
        }

        s_nChecks = 0;
        s_nStopAt = 5;
        s_bSignal = c.bSignal;
        rvGLTFModel model;
        model._nPositionLocation = 0;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(model.Load(rvDataPath("Data/stop.gltf")));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(rvStop::Requested());
        EXPECT_EQ(rvStop::Signal(), c.bSignal ? SIGTERM : 0);
        EXPECT_NE(model._sError.find("a stop was asked for"), std::string::npos) << model._sError;
        EXPECT_LE(model._nPrimitivesBuilt, 5);
        EXPECT_TRUE(model._apMeshes.empty());
        EXPECT_FALSE(model._bLoaded);
        EXPECT_EQ(model.GLBuffers(), 0u);

        rvStop::Reset();
        s_nStopAt = 0;
        ASSERT_TRUE(model.Load(rvDataPath("Data/stop.gltf"))) << model._sError;
        EXPECT_EQ(model._nPrimitivesBuilt, nAll);
        int nDrawn = 0;
        EXPECT_EQ(BuffersDrawn(model, &nDrawn).size(), 1u);
        EXPECT_EQ(nDrawn, nAll);
    }
}

// A long buffer file is read and uploaded in pieces, the stop looked for between two: a model whose
// file is three pieces (32 MB and a byte, zeros: degenerate triangles) asks twice while it is read,
// once before its mesh and twice while it is uploaded. Stopped while it is read or uploaded, the
// load ends: the model is left empty, no GL buffer is held, nothing is named; the next load makes it
// all.
TEST_F(GLTFSharedUploadGL, AStopAskedWhileALongFileIsReadOrUploadedEndsTheLoad)
{
    rvTest::StopGuard stopGuard;
    rvTest::TempWorkDir dir;
    const uint64_t nBytes = 2 * uint64_t(kReadPieceBytes) + 1;
    const uint64_t nIndices = 3 * 1000, nVertices = (nBytes - 4 * nIndices) / 12;
    dir.WriteFile("Data/long.gltf", R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":1},"indices":0}]}],
        "buffers":[{"uri":"long.bin","byteLength":)" + std::to_string(nBytes) + R"(}],
        "bufferViews":[{"buffer":0,"byteLength":)" + std::to_string(4 * nIndices) + R"(},
                       {"buffer":0,"byteOffset":)" + std::to_string(4 * nIndices) + R"(,"byteLength":)" +
                                  std::to_string(12 * nVertices) + R"(}],
        "accessors":[{"bufferView":0,"componentType":5125,"count":)" + std::to_string(nIndices) + R"(,"type":"SCALAR"},
                     {"bufferView":1,"componentType":5126,"count":)" + std::to_string(nVertices) + R"(,"type":"VEC3"}]})");
    dir.WriteFile("Data/long.bin", "");
    ASSERT_EQ(truncate("Data/long.bin", off_t(nBytes)), 0); // sparse: no block written
    rvStop::pfnLoadingCheck = &CountingCheck;
    s_bSignal = false;
    rvGLTFModel model;
    model._nPositionLocation = 0;
    for (const int nStopAt : {1, 4})
    {
        SCOPED_TRACE(testing::Message() << "stop at look " << nStopAt);
        rvStop::Reset();
        s_nChecks = 0;
        s_nStopAt = nStopAt;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(model.Load(rvDataPath("Data/long.gltf")));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(s_nChecks, nStopAt);
        EXPECT_EQ(model._sError, "was not loaded: a stop was asked for");
        EXPECT_TRUE(model._apMeshes.empty());
        EXPECT_EQ(rvGLTFBuffers::SharedCount(), 0u);
    }
    rvStop::Reset();
    s_nChecks = 0;
    s_nStopAt = 0;
    ASSERT_TRUE(model.Load(rvDataPath("Data/long.gltf"))) << model._sError;
    EXPECT_EQ(s_nChecks, 5);
    EXPECT_EQ(model.GLBytes(), nBytes);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A draw hears the stop between two primitives: the 100 triangles of each of ten primitives are
// drawn when none is asked for, those of the first five only when the fifth look asks for it,
// whether the primitives are the meshes' or one mesh's.
TEST_F(GLTFSharedUploadGL, AStopAskedWhileDrawingEndsTheDrawBetweenPrimitives)
{
    rvTest::StopGuard stopGuard;
    struct Case
    {
        const char* pszName;
        int nMeshes, nPrimitives;
    };
    const Case cases[] = {{"10 meshes", 10, 1}, {"10 primitives of one mesh", 1, 10}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        rvTest::SharedBufferModel shape;
        shape.nMeshes = c.nMeshes;
        shape.nPrimitives = c.nPrimitives;
        shape.Write("Data/draw.gltf");
        rvStop::Reset();
        rvStop::pfnLoadingCheck = nullptr;
        rvGLTFModel model;
        model._nPositionLocation = 0;
        ASSERT_TRUE(model.Load(rvDataPath("Data/draw.gltf"))) << model._sError;
        const GLuint64 nTriangles = GLuint64(shape.nIndices / 3);

        GLuint query = 0;
        glGenQueries(1, &query);
        const auto drawn = [&]
        {
            glBeginQuery(GL_PRIMITIVES_GENERATED, query);
            model.Draw();
            glEndQuery(GL_PRIMITIVES_GENERATED);
            GLuint64 n = 0;
            glGetQueryObjectui64v(query, GL_QUERY_RESULT, &n);
            return n;
        };
        rvStop::pfnLoadingCheck = &CountingCheck;
        s_nChecks = 0;
        s_nStopAt = 0;
        s_bSignal = false;
        EXPECT_EQ(drawn(), 10 * nTriangles);
        s_nChecks = 0;
        s_nStopAt = 5;
        EXPECT_EQ(drawn(), 5 * nTriangles);
        glDeleteQueries(1, &query);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}
