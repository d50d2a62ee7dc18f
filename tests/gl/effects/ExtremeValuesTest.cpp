// Every registered effect class against extreme values. Each class starts from an item of the
// demo's own timelines (its files, models and pictures from the data archive; a class the demo
// does not use starts from its defaults) with its drivers taken away, so that the values set
// here stay. The cases of a class:
//  - the item as the demo has it, drivers and all;
//  - each numeric attribute (every int, time, enum and float leaf, its class's and its
//    ancestors', the count and every element of an array) set in turn to each extreme, once
//    before Init (a value read from a file) and once between frames (a value a driver writes);
//    ints get real large values (INT_MAX, 2^24, ...), not the INT_MIN a cast of 1e30 gives;
//  - each string and file attribute set to an empty text, a missing file, a folder, a file of
//    the wrong kind, bytes that are not UTF-8 and a long text;
//  - every numeric attribute at one extreme at once, and every array full with its elements at
//    an extreme.
// Each case plays several frames on a small target, from a clean GL state, and fails when a
// frame leaves a GL error or hands GL a value that is not finite (a float uniform, or a point of
// the vector display as it is uploaded). A case that stalls or takes memory past the budget ends
// the process naming the case. The classes are spread over shards (one test each) so that a
// parallel ctest runs them side by side; each shard prints its classes' times, the cases that
// took over 2 s, and its peak resident memory.
#include "EffectGLTest.h"
#include "TestSupport.h"
#include "Watchdog.h"

#include "Factory/AttribDesc.h"
#include "Factory/Factory.h"
#include "Factory/fxBase.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvJson.h"
#include "Display/rvBufferDisplay.h"
#include "rvNumeric.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{
const int kW = 96, kH = 54;
const float kStep = 1.f / 30.f;
const int kShards = 12;
// Frames each case plays: the first one initialises and starts the effect.
const int kFrames = 3;
// One case (Init and its frames) that runs longer than this has stalled (a sanitized build is
// given four times as long). The dearest bounded cases seen, on llvmpipe on a machine loaded to
// 40 runnable tasks: fxLorenz with every value at its largest 52 s, fxSea
// with 2^31 waves asked for 32 s.
#if defined(__SANITIZE_ADDRESS__)
const double kCaseBudgetSeconds = 4 * 120.0;
#else
const double kCaseBudgetSeconds = 120.0;
#endif
// Resident memory the process may reach at any time (the window, the data archive, the
// largest buffers an effect may make).
const long kMemoryBudgetBytes = 1536L << 20;

const float kInf = std::numeric_limits<float>::infinity();
#if defined(__SANITIZE_ADDRESS__)
// The sanitized build runs each case several times slower: there the values that reach the
// overflows and the non-numbers (the largest, a non-number, the most negative) stand for the rest,
// which the ordinary build tries.
const float kFloats[] = {1e30f, std::numeric_limits<float>::quiet_NaN(), -kInf};
const int kInts[] = {-1, INT_MAX, INT_MIN};
#else
const float kFloats[] = {0.f, -1.f, 1e6f, -1e30f, 1e30f, std::numeric_limits<float>::quiet_NaN(), kInf, -kInf};
const int kInts[] = {0, -1, 1 << 16, 1 << 24, INT_MAX, INT_MIN};
#endif
const std::string kStrings[] = {"",
                                "Data/none/missing.png",
                                "Data",
                                "Data/txt/BootSequenceScreen.txt",
                                "\xff\xfe\x80 not UTF-8 \xc3",
                                std::string(4096, 'W')};

// ---------------------------------------------------------------------------------------------
// What reaches GL: every float uniform and every upload of a vector display's points is checked
// on the way (GL's entry points are function pointers, wrapped here for the whole process).

std::string g_sNonFinite; // the first value of the running case that was not finite

void NoteFloats(const char* pszWhat, const float* p, size_t n)
{
    if (g_sNonFinite.empty() && p && !rvAllFinite(p, n)) g_sNonFinite = pszWhat;
}

// The wrapper of one entry point: it checks, then calls what the pointer held before with the
// pointer put back for the call (the first call of an entry point resolves it only when it
// finds its own stub there, and then calls through the pointer), and takes the resolved
// function for the next calls.
#define RV_WATCH(name, params, args, check)                                                                  \
    decltype(epoxy_##name) s_real_##name = nullptr;                                                           \
    void EPOXY_CALLSPEC Watch_##name params                                                                   \
    {                                                                                                         \
        check;                                                                                                \
        epoxy_##name = s_real_##name;                                                                         \
        s_real_##name args;                                                                                   \
        s_real_##name = epoxy_##name;                                                                         \
        epoxy_##name = &Watch_##name;                                                                         \
    }

#define RV_FLOATS(...)                                                                                       \
    {                                                                                                         \
        const float v[] = {__VA_ARGS__};                                                                      \
        NoteFloats("a float uniform", v, sizeof v / sizeof v[0]);                                             \
    }

RV_WATCH(glUniform1f, (GLint l, GLfloat a), (l, a), RV_FLOATS(a))
RV_WATCH(glUniform2f, (GLint l, GLfloat a, GLfloat b), (l, a, b), RV_FLOATS(a, b))
RV_WATCH(glUniform3f, (GLint l, GLfloat a, GLfloat b, GLfloat c), (l, a, b, c), RV_FLOATS(a, b, c))
RV_WATCH(glUniform4f, (GLint l, GLfloat a, GLfloat b, GLfloat c, GLfloat d), (l, a, b, c, d), RV_FLOATS(a, b, c, d))
RV_WATCH(glUniform2fv, (GLint l, GLsizei n, const GLfloat* p), (l, n, p),
         NoteFloats("a vec2 uniform", p, size_t(std::max(n, 0)) * 2))
RV_WATCH(glUniform4fv, (GLint l, GLsizei n, const GLfloat* p), (l, n, p),
         NoteFloats("a vec4 uniform", p, size_t(std::max(n, 0)) * 4))
RV_WATCH(glUniformMatrix4fv, (GLint l, GLsizei n, GLboolean t, const GLfloat* p), (l, n, t, p),
         NoteFloats("a matrix uniform", p, size_t(std::max(n, 0)) * 16))
RV_WATCH(glProgramUniformMatrix4fv, (GLuint o, GLint l, GLsizei n, GLboolean t, const GLfloat* p), (o, l, n, t, p),
         NoteFloats("a matrix uniform", p, size_t(std::max(n, 0)) * 16))

// The points of a vector display as they are uploaded (the display's own arrays: other
// buffers hold integers as well).
void NotePoints(const void* data, GLsizeiptr size)
{
    for (const vector_display* d : {rvSceneDisplay::_pCurrentDisplay, rvSceneDisplay::_DefaultBuffer._pVectorDisplay})
        if (d && data && data == d->points)
            for (GLsizeiptr i = 0; i < size / GLsizeiptr(sizeof(vector_display_point)); ++i)
            {
                const vector_display_point& p = d->points[i];
                const float v[] = {p.x, p.y, p.z, p.r, p.g, p.b, p.thickness};
                NoteFloats("a point of the vector display", v, 7);
            }
}
RV_WATCH(glBufferData, (GLenum t, GLsizeiptr n, const void* p, GLenum u), (t, n, p, u), NotePoints(p, n))

#define RV_INSTALL(name)                                                                                     \
    s_real_##name = epoxy_##name;                                                                             \
    epoxy_##name = &Watch_##name

void WatchGL()
{
    if (s_real_glBufferData) return;
    RV_INSTALL(glUniform1f);
    RV_INSTALL(glUniform2f);
    RV_INSTALL(glUniform3f);
    RV_INSTALL(glUniform4f);
    RV_INSTALL(glUniform2fv);
    RV_INSTALL(glUniform4fv);
    RV_INSTALL(glUniformMatrix4fv);
    RV_INSTALL(glProgramUniformMatrix4fv);
    RV_INSTALL(glBufferData);
}

// GL's state as a fresh context has it (what the program sets at start), so that no class
// inherits what the one before left bound or enabled.
void ResetGLState()
{
    glUseProgram(0);
    glBindVertexArray(0);
    for (GLenum target : {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_UNIFORM_BUFFER, GL_PIXEL_UNPACK_BUFFER,
                          GL_PIXEL_PACK_BUFFER})
        glBindBuffer(target, 0);
    GLint nUnits = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &nUnits);
    for (GLint i = 0; i < std::min(nUnits, 32); ++i)
    {
        glActiveTexture(GLenum(GL_TEXTURE0 + i));
        for (GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY})
            glBindTexture(target, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_STENCIL_TEST, GL_SCISSOR_TEST,
                       GL_POLYGON_OFFSET_FILL, GL_PROGRAM_POINT_SIZE, GL_LINE_SMOOTH, GL_MULTISAMPLE})
        glDisable(cap);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBlendEquation(GL_FUNC_ADD);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glStencilMask(~0u);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLineWidth(1.f);
    glPointSize(1.f);
    glPolygonOffset(0.f, 0.f);
    while (glGetError() != GL_NO_ERROR)
    {
    }
}

// ---------------------------------------------------------------------------------------------
// The demo's items: the first item of each class in the committed timelines.

std::map<std::string, Json::Value> DemoItems()
{
    std::map<std::string, Json::Value> items;
    DIR* dir = opendir(rvTest::SourcePath("Data/seq").c_str());
    if (!dir) return items;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
    {
        const std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".seq") == 0) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        std::ifstream in(rvTest::SourcePath("Data/seq/" + name));
        Json::Value root;
        if (!rvJson::Parse(in, &root)) continue;
        for (const Json::Value& item : root["Items"])
        {
            const std::string sClass = item["Class"].asString();
            if (!items.count(sClass)) items[sClass] = item;
        }
    }
    return items;
}

// ---------------------------------------------------------------------------------------------
// Attributes

struct Leaves
{
    std::vector<const AttribDesc*> numeric, strings, arrays;
};

void Collect(const std::vector<AttribDesc*>& list, Leaves& out)
{
    for (const AttribDesc* p : list)
    {
        if (p->_eType == TYPE_ARRAY) out.arrays.push_back(p);
        if (!p->_apChildren.empty())
            Collect(p->_apChildren, out);
        else if (p->IsInt() || p->IsFloat())
            out.numeric.push_back(p);
        else if (p->IsString())
            out.strings.push_back(p);
    }
}

// The leaves of a class, its ancestors' first.
Leaves LeavesOf(const fxDescriptor* d)
{
    std::vector<const fxDescriptor*> chain;
    for (; d; d = d->_pParent)
        chain.insert(chain.begin(), d);
    Leaves out;
    for (const fxDescriptor* c : chain)
        Collect(c->_apAttribs, out);
    return out;
}

// The extremes of a numeric attribute, as floats for a float and as ints for an int.
struct Extreme
{
    float f;
    int n;
};

std::vector<Extreme> ExtremesFor(const AttribDesc* p)
{
    std::vector<Extreme> values;
    if (p->IsFloat())
        for (float f : kFloats)
            values.push_back({f, 0});
    else
        for (int n : kInts)
            values.push_back({0.f, n});
    return values;
}

void SetExtreme(const AttribDesc* p, fxBase* e, const Extreme& v)
{
    if (p->IsFloat())
        p->SetFloat(e, v.f);
    else
        p->SetInt(e, v.n);
}

std::string ValueText(const AttribDesc* p, const Extreme& v)
{
    char s[32];
    if (p->IsFloat())
        std::snprintf(s, sizeof s, "%g", double(v.f));
    else
        std::snprintf(s, sizeof s, "%d", v.n);
    return s;
}

std::string Shown(const std::string& s)
{
    return s.size() > 40 ? std::to_string(s.size()) + " characters" : "\"" + s + "\"";
}

class ExtremeValues : public rvTest::EffectGLTest<kW, kH>, public ::testing::WithParamInterface<int>
{
protected:
    // One frame of dt: the effect started first when it is not (Init, then its start). GL's
    // errors and the values handed to GL are checked for the case.
    void Frame(fxBase* e, const std::string& sCase)
    {
        rvSceneDisplay::BeginFrame(this->_window);
        if (e->_eState != State_EffectStarted) e->SetState(State_EffectStarted);
        e->_fPendingDelta = kStep;
        e->Update();
        rvSceneDisplay::PresentFrame(false);
        for (GLenum error; (error = glGetError()) != GL_NO_ERROR;)
            ADD_FAILURE() << sCase << ": GL error 0x" << std::hex << error;
        if (!g_sNonFinite.empty())
        {
            ADD_FAILURE() << sCase << ": " << g_sNonFinite << " is not finite";
            g_sNonFinite.clear();
        }
    }

    // A new effect of the class, from the demo's item (its drivers kept or taken away), starting
    // at the first frame.
    fxBase* New(fxDescriptor* d, bool bDrivers)
    {
        Json::Value item = _Item;
        item["Class"] = d->_sClassName;
        Json::Value& props = item["Properties"];
        if (!bDrivers) props.removeMember("_apAttribDrivers");
        props["Start"] = 0;
        props["End"] = 60 * 60;
        fxBase* e = Factory::EffectFromJson(item);
        if (!e)
        {
            ADD_FAILURE() << d->_sClassName << ": the demo's item cannot be made";
            e = d->_pfnCreate(d);
        }
        return e;
    }
    void Delete(fxBase* e)
    {
        e->SetState(State_DemoStoped);
        delete e;
        rvSceneDisplay::SetCurrentBuffer(nullptr, true);
    }

    // One case on a new effect: set, then played for kFrames frames. An exception that leaves an
    // effect fails the test, naming the case.
    template <class Set> void Stored(fxDescriptor* d, const std::string& sCase, Set set)
    {
        _pWatchdog->Begin(sCase);
        const auto tCase = std::chrono::steady_clock::now();
        fxBase* e = New(d, false);
        try
        {
            set(e);
            for (int i = 0; i < kFrames; ++i)
                Frame(e, sCase);
        }
        catch (const std::exception& x)
        {
            ADD_FAILURE() << sCase << ": " << x.what();
        }
        Delete(e);
        _pWatchdog->Check();
        ++_nCases;
        const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tCase).count();
        if (fSeconds > 2.0) std::printf("  slow case: %s: %.1f s\n", sCase.c_str(), fSeconds);
    }

    void PlayClass(fxDescriptor* d)
    {
        const std::string& sClass = d->_sClassName;
        const Leaves leaves = LeavesOf(d);
        const std::string sFrom = _Item.isNull() ? " (defaults)" : " (the demo's item)";
        // A clean start: the scene display made again (its cameras and programs) and GL's state
        // as a new context has it.
        rvSceneDisplay::Shutdown();
        {
            // The camera a class left in "Default" (a camera effect writes it).
            const rvBufferDisplay fresh;
            rvBufferDisplay& b = rvSceneDisplay::_DefaultBuffer;
            b._mProjection = fresh._mProjection;
            b._mView = fresh._mView;
            b._mViewProjection = fresh._mViewProjection;
            b._mInvProjection = fresh._mInvProjection;
            b._mInvView = fresh._mInvView;
            b._mInvViewProjection = fresh._mInvViewProjection;
            b._fFov = fresh._fFov;
            b._fNextFov = fresh._fNextFov;
            b._vPosition = fresh._vPosition;
            b._vRotation = fresh._vRotation;
            b._vScale = fresh._vScale;
            b._fNear = fresh._fNear;
            b._fFar = fresh._fFar;
            b._bFreeCam = fresh._bFreeCam;
        }
        rvSceneDisplay::ResizeDefaultBuffer(kW, kH);
        rvSceneDisplay::SetCurrentBuffer(nullptr, true);
        ResetGLState();

        // As the demo has it.
        {
            const std::string sCase = sClass + sFrom + " with its drivers";
            _pWatchdog->Begin(sCase);
            fxBase* e = New(d, true);
            for (int i = 0; i < kFrames; ++i)
                Frame(e, sCase);
            Delete(e);
            ++_nCases;
        }
        // One numeric attribute at a time, before Init.
        for (const AttribDesc* p : leaves.numeric)
            for (const Extreme& v : ExtremesFor(p))
                Stored(d, sClass + " \"" + p->_sName + "\" = " + ValueText(p, v) + " (stored)",
                       [&](fxBase* e) { SetExtreme(p, e, v); });
        // The same between frames, as a driver writes it; the attribute's own value back after
        // each.
        for (const AttribDesc* p : leaves.numeric)
        {
            const std::string sBase = sClass + " \"" + p->_sName + "\"";
            _pWatchdog->Begin(sBase + " (driven)");
            fxBase* e = New(d, false);
            Frame(e, sBase);
            unsigned char own[4];
            std::memcpy(own, p->ValuePtr(e), sizeof own);
            for (const Extreme& v : ExtremesFor(p))
            {
                const std::string sCase = sBase + " = " + ValueText(p, v) + " (driven)";
                _pWatchdog->Begin(sCase);
                try
                {
                    SetExtreme(p, e, v);
                    Frame(e, sCase);
                    Frame(e, sCase);
                }
                catch (const std::exception& x)
                {
                    ADD_FAILURE() << sCase << ": " << x.what();
                }
                std::memcpy(p->ValuePtr(e), own, sizeof own);
                ++_nCases;
            }
            Delete(e);
        }
        // Strings and file names.
        for (const AttribDesc* p : leaves.strings)
            for (const std::string& s : kStrings)
                Stored(d, sClass + " \"" + p->_sName + "\" = " + Shown(s), [&](fxBase* e) { p->SetString(e, s); });
        // Every numeric attribute at once at each extreme (floats and ints alike), and the two
        // kinds of extreme mixed (every other attribute huge, the others not a number).
        for (size_t k = 0; k < sizeof kFloats / sizeof kFloats[0]; ++k)
            Stored(d, sClass + ": every numeric attribute at its extreme " + std::to_string(k), [&](fxBase* e) {
                for (const AttribDesc* p : leaves.numeric)
                    SetExtreme(p, e, {kFloats[k], kInts[k % (sizeof kInts / sizeof kInts[0])]});
            });
        Stored(d, sClass + ": every other numeric attribute huge, the others not a number", [&](fxBase* e) {
            for (size_t i = 0; i < leaves.numeric.size(); ++i)
                SetExtreme(leaves.numeric[i], e,
                           i % 2 ? Extreme{std::numeric_limits<float>::quiet_NaN(), -1} : Extreme{1e30f, INT_MAX});
        });
        // Arrays: full, every element at an extreme.
        for (const AttribDesc* pArray : leaves.arrays)
            for (float f : {1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(), 0.f})
                Stored(d, sClass + " \"" + pArray->_sName + "\" full, elements at " + std::to_string(f),
                       [&](fxBase* e) {
                           const AttribDesc* pCount = pArray->_apChildren[0];
                           pCount->SetInt(e, pCount->_pRange ? pCount->_pRange->_max.i : INT_MAX);
                           Leaves elements;
                           Collect(std::vector<AttribDesc*>(pArray->_apChildren.begin() + 1, pArray->_apChildren.end()),
                                   elements);
                           for (const AttribDesc* p : elements.numeric)
                               SetExtreme(p, e, {f, f > 0.f ? INT_MAX : -1});
                       });
    }

    Json::Value _Item;
    rvTest::Watchdog* _pWatchdog = nullptr;
    int _nCases = 0;
};

TEST_P(ExtremeValues, EveryClassSurvivesEachExtremeWithCleanGLInput)
{
    if (!_window) GTEST_SKIP() << "no display";
    // The data archive is read from the source tree (the files the demo's items name).
    const rvTest::EnterFolder root(rvTest::SourcePath(""));
    ASSERT_TRUE(root.Entered()) << rvTest::SourcePath("");
    if (!Factory::_pInstance) new Factory();
    Factory::_pInstance->RegisterAll();
    WatchGL();
    const std::map<std::string, Json::Value> demo = DemoItems();
    ASSERT_FALSE(demo.empty()) << "no timeline under Data/seq";
    const int nShard = GetParam();
    // MORVANE_EXTREME_CLASSES="fxLorenz,fxSwarm": only the classes named (to look into one).
    const char* pszOnly = std::getenv("MORVANE_EXTREME_CLASSES");
    const auto tStart = std::chrono::steady_clock::now();
    int nClasses = 0;
    long nPeak = 0;
    {
        rvTest::Watchdog watchdog("extreme values", kCaseBudgetSeconds, kMemoryBudgetBytes);
        _pWatchdog = &watchdog;
        for (fxDescriptor* d : Factory::_pInstance->_apDescriptors)
        {
            if (!d->_pfnCreate || d->_nId % kShards != nShard) continue;
            if (pszOnly && ("," + std::string(pszOnly) + ",").find("," + d->_sClassName + ",") == std::string::npos)
                continue;
            ++nClasses;
            const auto it = demo.find(d->_sClassName);
            _Item = it != demo.end() ? it->second : Json::Value();
            const int nBefore = _nCases;
            const auto tClass = std::chrono::steady_clock::now();
            PlayClass(d);
            std::printf("  %s%s: %d cases, %.2f s, %ld MiB resident\n", d->_sClassName.c_str(),
                        _Item.isNull() ? " (defaults)" : "", _nCases - nBefore,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - tClass).count(),
                        rvTest::ResidentBytes() >> 20);
        }
        nPeak = watchdog.PeakBytes();
        _pWatchdog = nullptr;
    }
    const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    std::printf("shard %d: %d classes, %d cases, %.1f s, peak %ld MiB resident\n", nShard, nClasses, _nCases,
                fSeconds, nPeak >> 20);
    EXPECT_GT(_nCases, 0);
}

INSTANTIATE_TEST_SUITE_P(Shard, ExtremeValues, ::testing::Range(0, kShards));
} // namespace
