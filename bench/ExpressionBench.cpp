// Cost of reading the free variables of a long formula (the longest the parser takes, 20,000
// bytes, of about 2,500 distinct names): the names are ordered by where each first appears, found
// in one walk of the text.
#include "Factory/Drivers/rvExpression.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

static void BM_CollectVariablesOfALongFormula(benchmark::State& state)
{
    std::string text = "x";
    for (int i = 0; text.size() + 8 < 20000; ++i)
        text += "+v" + std::to_string(i);
    for (auto _ : state)
    {
        std::vector<std::string> names;
        if (!rvExpression::CollectVariables(text, {"x"}, names))
            state.SkipWithError("the formula was not read");
        benchmark::DoNotOptimize(names.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CollectVariablesOfALongFormula)->Unit(benchmark::kMillisecond);
