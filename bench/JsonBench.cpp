// Cost of reading a long timeline text: refusing one whose last byte is not UTF-8 (the check of the
// bytes runs before the reader builds anything), and reading one huge item in parts.
#include "Factory/rvJson.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// Items of key-frame drivers up to about nBytes of text.
std::string LongTimeline(size_t nBytes, size_t nKeysPerItem)
{
    std::string keys;
    for (size_t k = 0; k < nKeysPerItem; ++k)
        keys += std::string(k ? "," : "") + "{\"x\":" + std::to_string(double(k) / 60.0) + ",\"y\":0.5}";
    const std::string item = "{\"Class\":\"fxCircle\",\"Properties\":{\"Name\":\"c\",\"Start\":0,\"End\":600},"
                             "\"_apAttribDrivers\":[{\"_eType\":1,\"_attribName\":\"FadeIn\",\"_aKeys\":[" +
                             keys + "]}]}";
    std::string text = "{\"Items\":[";
    for (size_t i = 0; text.size() + item.size() < nBytes || i == 0; ++i)
        text += (i ? "," : "") + item;
    return text + "]}";
}
} // namespace

// A text of range(0) MB whose last byte is not UTF-8: refused.
static void BM_RefuseTextWithABadLastByte(benchmark::State& state)
{
    const std::string text = LongTimeline(size_t(state.range(0)) << 20, 30000) + "\xFF";
    for (auto _ : state)
    {
        Json::Value root;
        std::string error;
        bool stopped = false;
        const bool read = rvJson::ParseListInParts(text, "Items", &root, &error, nullptr, &stopped);
        if (read) state.SkipWithError("a text with a bad last byte was read");
        benchmark::DoNotOptimize(error.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_RefuseTextWithABadLastByte)->Arg(58)->Unit(benchmark::kMillisecond);

// One item holding a driver of range(0) keys, read in parts (its containers child by child).
static void BM_ParseOneHugeItem(benchmark::State& state)
{
    const std::string text = LongTimeline(0, size_t(state.range(0)));
    for (auto _ : state)
    {
        Json::Value root;
        bool stopped = false;
        if (!rvJson::ParseListInParts(text, "Items", &root, nullptr, nullptr, &stopped))
            state.SkipWithError("the item was not read");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseOneHugeItem)->Arg(100000)->Unit(benchmark::kMillisecond);
