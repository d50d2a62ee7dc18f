// Loading a glTF model whose one buffer (100,000 vertices, 300,000 indices of 32 bits: 2.4 MB) is
// drawn by many meshes or by many primitives of one mesh, uploaded on the hidden test window
// (Mesa llvmpipe under Xvfb: GL buffers are CPU memory):
//
//   xvfb-run -a build/morvane_bench --benchmark_filter=GLTFSharedBufferLoad
//
// GLTFSharedBufferLoad/M/P: M meshes of P primitives each, every primitive drawing the same
// indices and positions. Each iteration loads the model from its file and lets it go. Reported:
// the time of a load, what the model asks of GL ("gl_MB", in "gl_buffers") against the file's
// buffer ("gl_per_file": 1 when every distinct data is uploaded once), the heap the loaded model
// holds, its GL buffers' storage with it ("heap_MB": allocated while it is held, against before
// its load) and the process's peak resident size ("peak_MB").
//
// GLTFManyModelsOneFile/N: N model files naming one ".bin" of 10 MB, all held at once: what they ask
// of GL together ("gl_MB", "gl_buffers": one buffer of the file's bytes), the heap they hold with
// their GL buffers ("heap_MB") and the peak resident size.
// GLTFOverlappingViews/N: one model drawing a 1.2 MB buffer through N views, view k from byte 120 k
// to its end: "gl_MB" (the buffer once), "refused" (primitives past the model's bound: none).
// GLTFDataUri/T: a model whose buffer is a base64 data URI of T MB of text: "loaded" (1, or 0 when
// it holds more than a data URI may: 64 MB), the peak resident size of the load, and "unheard_ms":
// the longest it runs without looking for a stop (Escape's longest wait).
// GLTFModelsPastTheBound/N/MB: N models, each naming a ".bin" of MB megabytes of its own (the
// indices, then the positions), loaded one after another and held, as a loading pass loads them,
// with the bound of all models as it is (512 MB): "loaded" and "refused" models, "read_MB" (what the
// process read from files during the loads: /proc/self/io), "load_s" (all the loads), and
// "unheard_ms": the longest the loads run without looking for a stop (Escape's longest wait).
// GLTFHeldModelLoadedAgain/F: a model of F buffer files (the indices in one, the positions in the
// others) held while another model of its file loads, as the items of a timeline naming one model
// do: the time of a load that shares what the held one read, each buffer file looked at again.
// Run each alone for its peak: --benchmark_filter=GLTFManyModelsOneFile/200 and so on.
#include "GLTestContext.h"
#include "SharedBufferModel.h"
#include "StopGuard.h"
#include "TestSupport.h"
#include "gltf/rvGLTFBuffers.h"
#include "gltf/rvGLTFModel.h"

#include <benchmark/benchmark.h>

#include "BenchProcStatus.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A line of /proc/self/status ("VmHWM") in MB, or -1.
double StatusMegabytes(const char* pszField)
{
    const long kb = rvBench::StatusKilobytes(pszField);
    return kb < 0 ? -1.0 : double(kb) / 1024.0;
}

// The bytes the heap holds in use now (small blocks and mapped large ones).
double HeapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Whether the hidden test window is there to upload to (the benchmark is skipped, saying why, when not).
bool HaveWindow(benchmark::State& state)
{
    if (rvTest::SharedWindow()) return true;
    state.SkipWithError("no display: run under xvfb-run");
    return false;
}

// Whether the model loaded from path, its positions at location 0 (the benchmark is skipped, saying
// why, when not).
bool Loaded(benchmark::State& state, rvGLTFModel& model, const std::string& path)
{
    model._nPositionLocation = 0;
    if (model.Load(rvDataPath(path))) return true;
    state.SkipWithError(("the model did not load: " + model._sError).c_str());
    return false;
}

void BM_GLTFSharedBufferLoad(benchmark::State& state)
{
    if (!HaveWindow(state)) return;
    rvTest::TempWorkDir dir;
    rvTest::SharedBufferModel shape;
    shape.nMeshes = int(state.range(0));
    shape.nPrimitives = int(state.range(1));
    shape.nVertices = 100000;
    shape.nIndices = 300000;
    shape.Write("Data/shared.gltf");

    double heapHeld = 0.0, glBytes = 0.0, glBuffers = 0.0;
    for (auto _ : state)
    {
        const double heapBefore = HeapMegabytes();
        rvGLTFModel model;
        if (!Loaded(state, model, "Data/shared.gltf")) return;
        glFinish();
        heapHeld = HeapMegabytes() - heapBefore;
        glBytes = double(model.GLBytes());
        glBuffers = double(model.GLBuffers());
    }
    state.counters["gl_MB"] = glBytes / (1024.0 * 1024.0);
    state.counters["gl_buffers"] = glBuffers;
    state.counters["gl_per_file"] = glBytes / double(shape.BufferBytes());
    state.counters["heap_MB"] = heapHeld;
    state.counters["peak_MB"] = StatusMegabytes("VmHWM");
}
BENCHMARK(BM_GLTFSharedBufferLoad)
    ->Args({1, 1})
    ->Args({2000, 1})
    ->Args({1, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_GLTFManyModelsOneFile(benchmark::State& state)
{
    if (!HaveWindow(state)) return;
    rvTest::TempWorkDir dir;
    rvTest::SharedBufferModel shape;
    shape.nIndices = 300000;                                     // 1.2 MB
    shape.nVertices = int((10000000 - shape.IndexBytes()) / 12); // 10 MB in all
    const int nModels = int(state.range(0));
    shape.Write("Data/m/m0.gltf");
    for (int m = 1; m < nModels; ++m)
        shape.WriteNaming("Data/m/m" + std::to_string(m) + ".gltf", "m0.bin");

    double heapHeld = 0.0, glBytes = 0.0, glBuffers = 0.0;
    for (auto _ : state)
    {
        const double heapBefore = HeapMegabytes();
        std::vector<std::unique_ptr<rvGLTFModel>> models;
        for (int m = 0; m < nModels; ++m)
        {
            models.push_back(std::make_unique<rvGLTFModel>());
            if (!Loaded(state, *models.back(), "Data/m/m" + std::to_string(m) + ".gltf")) return;
        }
        glFinish();
        heapHeld = HeapMegabytes() - heapBefore;
        glBytes = double(rvGLTFBuffers::SharedBytes());
        glBuffers = double(rvGLTFBuffers::SharedCount());
    }
    state.counters["gl_MB"] = glBytes / (1024.0 * 1024.0);
    state.counters["gl_buffers"] = glBuffers;
    state.counters["heap_MB"] = heapHeld;
    state.counters["peak_MB"] = StatusMegabytes("VmHWM");
}
BENCHMARK(BM_GLTFManyModelsOneFile)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_GLTFOverlappingViews(benchmark::State& state)
{
    if (!HaveWindow(state)) return;
    rvTest::TempWorkDir dir;
    const int nViews = int(state.range(0));
    const size_t nBytes = 1200000;
    std::string json = R"({"asset":{"version":"2.0"},"buffers":[{"uri":"v.bin","byteLength":1200000}],)";
    std::string views, accessors, primitives;
    for (int k = 0; k < nViews; ++k)
    {
        const size_t nStart = size_t(k) * 120 % nBytes;
        views += std::string(k ? "," : "") + R"({"buffer":0,"byteOffset":)" + std::to_string(nStart) +
                 R"(,"byteLength":)" + std::to_string(nBytes - nStart) + "}";
        accessors += std::string(k ? "," : "") + R"({"bufferView":)" + std::to_string(k) +
                     R"(,"componentType":5126,"type":"VEC3","count":)" +
                     std::to_string((nBytes - nStart) / 12) + "}";
        primitives +=
            std::string(k ? "," : "") + R"({"mode":0,"attributes":{"POSITION":)" + std::to_string(k) + "}}";
    }
    json += R"("bufferViews":[)" + views + R"(],"accessors":[)" + accessors +
            R"(],"meshes":[{"primitives":[)" + primitives +
            R"(]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}]})";
    dir.WriteFile("Data/v.gltf", json);
    dir.WriteFile("Data/v.bin", std::string(nBytes, '\0'));

    double heapHeld = 0.0, glBytes = 0.0, glBuffers = 0.0, refused = 0.0;
    for (auto _ : state)
    {
        const double heapBefore = HeapMegabytes();
        rvGLTFModel model;
        if (!Loaded(state, model, "Data/v.gltf")) return;
        glFinish();
        heapHeld = HeapMegabytes() - heapBefore;
        glBytes = double(model.GLBytes());
        glBuffers = double(model.GLBuffers());
        refused = 0.0;
        for (const rvGLTFModel::Mesh* mesh : model._apMeshes)
            for (const rvGLTFModel::Primitive* prim : mesh->_apPrimitives)
                refused += prim->_nVertexArray == 0;
    }
    state.counters["gl_MB"] = glBytes / (1024.0 * 1024.0);
    state.counters["gl_buffers"] = glBuffers;
    state.counters["refused"] = refused;
    state.counters["heap_MB"] = heapHeld;
}
BENCHMARK(BM_GLTFOverlappingViews)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GLTFHeldModelLoadedAgain(benchmark::State& state)
{
    if (!HaveWindow(state)) return;
    rvTest::TempWorkDir dir;
    rvTest::SharedBufferModel shape;
    shape.nCopies = int(state.range(0)) - 1;
    shape.nMeshes = shape.nCopies;
    shape.bFilePerBlock = true;
    shape.Write("Data/h.gltf");
    rvGLTFModel held;
    if (!Loaded(state, held, "Data/h.gltf")) return;
    for (auto _ : state)
    {
        rvGLTFModel model;
        if (!Loaded(state, model, "Data/h.gltf")) return;
    }
}
BENCHMARK(BM_GLTFHeldModelLoadedAgain)->Arg(2)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_GLTFDataUri(benchmark::State& state)
{
    rvTest::TempWorkDir dir;
    const size_t nText = size_t(state.range(0)) << 20 & ~size_t(3); // base64 digits, whole groups
    std::filesystem::create_directories("Data");
    {
        std::ofstream out("Data/u.gltf", std::ios::binary);
        out << R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)" << nText / 4 * 3
            << R"(,"uri":"data:application/octet-stream;base64,)";
        const std::string chunk(1 << 20, 'A');
        for (size_t n = 0; n < nText; n += chunk.size())
            out.write(chunk.data(), std::streamsize(std::min(chunk.size(), nText - n)));
        out << R"("}],"bufferViews":[{"buffer":0,"byteLength":36}],)"
            << R"("accessors":[{"bufferView":0,"componentType":5126,"type":"VEC3","count":3}],)"
            << R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}],)"
            << R"("scenes":[{"nodes":[0]}]})";
    }
    double loaded = 0.0;
    for (auto _ : state)
    {
        rvGLTFModel model;
        model._bUpload = false;
        loaded = model.Load(rvDataPath("Data/u.gltf")) ? 1.0 : 0.0;
    }
    state.counters["loaded"] = loaded;
    state.counters["peak_MB"] = StatusMegabytes("VmHWM");
    // The longest the load runs without looking for a stop (from its start to its first look, between
    // two, from its last to its end): how long Escape may wait while it reads.
    rvTest::StopGuard guard;
    rvStop::Reset();
    static Clock::time_point s_lastLook;
    static double s_fLongest;
    s_lastLook = Clock::now();
    s_fLongest = 0.0;
    rvStop::pfnLoadingCheck = []
    {
        const Clock::time_point now = Clock::now();
        s_fLongest = std::max(s_fLongest, Milliseconds(now - s_lastLook));
        s_lastLook = now;
        return false;
    };
    rvGLTFModel model;
    model._bUpload = false;
    model.Load(rvDataPath("Data/u.gltf"));
    state.counters["unheard_ms"] = std::max(s_fLongest, Milliseconds(Clock::now() - s_lastLook));
}
// The bytes this process has read from files (through read(2) and the like), or -1.
double ReadMegabytes()
{
    long long n = -1;
    if (FILE* f = std::fopen("/proc/self/io", "r"))
    {
        char line[128];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "rchar: %lld", &n) == 1) break;
        std::fclose(f);
    }
    return n < 0 ? -1.0 : double(n) / (1024.0 * 1024.0);
}

void BM_GLTFModelsPastTheBound(benchmark::State& state)
{
    if (!HaveWindow(state)) return;
    rvTest::TempWorkDir dir;
    const int nModels = int(state.range(0));
    const size_t nBytes = size_t(state.range(1)) << 20;
    rvTest::SharedBufferModel shape;
    shape.nIndices = int(nBytes * 3 / 10 / 4 / 3 * 3); // 30 % indices, the rest positions
    shape.nVertices = int((nBytes - shape.IndexBytes()) / 12);
    shape.Write("Data/m/m0.gltf");
    // Each model a file of its own (copies: distinct files of the same bytes).
    for (int m = 1; m < nModels; ++m)
    {
        const std::string sName = "m" + std::to_string(m);
        std::filesystem::copy_file("Data/m/m0.bin", "Data/m/" + sName + ".bin");
        shape.WriteNaming("Data/m/" + sName + ".gltf", sName + ".bin");
    }
    rvTest::StopGuard guard;
    rvStop::Reset();
    static Clock::time_point s_lastLook;
    static double s_fLongest;
    rvStop::pfnLoadingCheck = []
    {
        const Clock::time_point now = Clock::now();
        s_fLongest = std::max(s_fLongest, Milliseconds(now - s_lastLook));
        s_lastLook = now;
        return false;
    };
    double loaded = 0.0, readMB = 0.0, seconds = 0.0;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<rvGLTFModel>> models;
        loaded = 0.0;
        const double readBefore = ReadMegabytes();
        const Clock::time_point start = Clock::now();
        s_lastLook = start;
        s_fLongest = 0.0;
        for (int m = 0; m < nModels; ++m)
        {
            models.push_back(std::make_unique<rvGLTFModel>());
            models.back()->_nPositionLocation = 0;
            loaded += models.back()->Load(rvDataPath("Data/m/m" + std::to_string(m) + ".gltf")) ? 1.0 : 0.0;
        }
        glFinish();
        s_fLongest = std::max(s_fLongest, Milliseconds(Clock::now() - s_lastLook));
        seconds = Milliseconds(Clock::now() - start) / 1000.0;
        readMB = ReadMegabytes() - readBefore;
    }
    state.counters["loaded"] = loaded;
    state.counters["refused"] = nModels - loaded;
    state.counters["read_MB"] = readMB;
    state.counters["load_s"] = seconds;
    state.counters["unheard_ms"] = s_fLongest;
    state.counters["peak_MB"] = StatusMegabytes("VmHWM");
}
BENCHMARK(BM_GLTFModelsPastTheBound)
    ->Args({10, 200})
    ->Args({3, 200})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK(BM_GLTFDataUri)->Arg(150)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace
