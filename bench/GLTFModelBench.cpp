// Cost of loading a glTF model that names one file by many images (a hostile or careless file):
// each image's file is looked up, opened once and handed to the parser by its name, so the load
// grows with the images named, not with their square.
//
//   build/morvane_bench --benchmark_filter=GLTF
#include "TestSupport.h"
#include "gltf/rvGLTFModel.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// One triangle (its buffer a data URI) and nImages images naming "pic.png".
std::string ModelOfImages(size_t nImages)
{
    std::string json = R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
                       R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
                       R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
                       R"("bufferViews":[{"buffer":0,"byteLength":36}],)"
                       R"("buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,)" +
                       std::string(48, 'A') + R"("}],"images":[)";
    for (size_t i = 0; i < nImages; ++i)
        json += i ? R"(,{"uri":"pic.png"})" : R"({"uri":"pic.png"})";
    return json + "]}";
}
} // namespace

// A model of range(0) images naming one file, loaded whole (parsed each time: no model holds it).
static void BM_GLTFLoadImagesNamingOneFile(benchmark::State& state)
{
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/pic.png", "not read as a picture");
    dir.WriteFile("Data/images.gltf", ModelOfImages(size_t(state.range(0))));
    for (auto _ : state)
    {
        rvGLTFModel model;
        model._bUpload = false;
        if (!model.Load("Data/images.gltf")) state.SkipWithError(model._sError.c_str());
        benchmark::DoNotOptimize(model._pData);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GLTFLoadImagesNamingOneFile)->Arg(10000)->Arg(400000)->Unit(benchmark::kMillisecond);
