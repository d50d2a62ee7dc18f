// What a glTF model asks of GL: one buffer per distinct data of its file, however many meshes,
// primitives and models draw it; a bound on the bytes in all; a stop heard while it loads and
// while it draws.
#include "gltf/rvGLTFModel.h"

#include "GLTestContext.h"
#include "SharedBufferModel.h"
#include "StopGuard.h"
#include "TestSupport.h"

#include <csignal>
#include <cstring>
#include <map>
#include <string>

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

            // Two buffers, holding the file's bytes once: the indices, then the positions.
            ASSERT_EQ(buffers.size(), 2u);
            EXPECT_EQ(model.GLBuffers(), 2u);
            EXPECT_EQ(other.GLBuffers(), 2u);
            EXPECT_EQ(model.GLBytes(), uint64_t(file.size()));
            const rvGLTFModel::Primitive* prim = model._apMeshes[0]->_apPrimitives[0];
            EXPECT_EQ(BufferBytes(prim->_nIndexBuffer), file.substr(0, shape.IndexBytes()));
            EXPECT_EQ(BufferBytes(prim->_nPositionBuffer), file.substr(shape.IndexBytes()));
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
        for (const auto& buffer : buffers)
            EXPECT_FALSE(glIsBuffer(buffer.first));
    }
}

// The bound on what a model asks of GL: three meshes of distinct positions beside their shared
// indices. A bound they reach exactly uploads all, also when each primitive names its positions as
// its normals too (counted once); one byte less leaves the last out, named once with why; a bound
// below the first primitive leaves nothing to draw: the model is refused, its reason naming the
// first with why and the others by place. The model draws what it holds.
TEST_F(GLTFSharedUploadGL, PrimitivesPastTheBoundAreNamedOnceAndNotDrawn)
{
    rvTest::SharedBufferModel shape;
    shape.nMeshes = 3;
    shape.nCopies = 3;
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
        EXPECT_EQ(BuffersDrawn(model, &nDrawn).size(), 2u);
        EXPECT_EQ(nDrawn, nAll);
    }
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
