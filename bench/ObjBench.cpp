// Cost of reading an OBJ text whose faces are drawn under many distinct "usemtl" names that no
// library holds: each name is looked up once in a hashed set, and the names are said in one
// message, so the time grows with the names as the text does.
#include "OBJ_Loader.h"
#include "rvMessage.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// A triangle, then range(0) distinct names with a face under each.
std::string ManyMaterials(size_t nNames)
{
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (size_t i = 0; i < nNames; ++i)
        text += "usemtl material" + std::to_string(i) + "\nf 1 2 3\n";
    return text;
}
} // namespace

static void BM_ReadObjWithDistinctMaterialNames(benchmark::State& state)
{
    const std::string text = ManyMaterials(size_t(state.range(0)));
    for (auto _ : state)
    {
        rvHeldMessages held; // the one message of missing materials, dropped
        OBJ_Loader loader;
        if (!loader.ReadObjText(text, "Data/meshes/many.obj", glm::vec3(1.f), 1.f))
            state.SkipWithError("the model was not read");
        benchmark::DoNotOptimize(loader._aMeshes.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadObjWithDistinctMaterialNames)->Arg(10000)->Arg(400000)->Unit(benchmark::kMillisecond);
