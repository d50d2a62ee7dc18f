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
#include "GLTestContext.h"
#include "SharedBufferModel.h"
#include "TestSupport.h"
#include "gltf/rvGLTFModel.h"

#include <benchmark/benchmark.h>

#include "BenchProcStatus.h"

#include <malloc.h>

#include <cstdio>
#include <string>

namespace
{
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

void BM_GLTFSharedBufferLoad(benchmark::State& state)
{
    if (!rvTest::SharedWindow())
    {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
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
        model._nPositionLocation = 0;
        if (!model.Load(rvDataPath("Data/shared.gltf")))
        {
            state.SkipWithError(("the model did not load: " + model._sError).c_str());
            return;
        }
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
} // namespace
