// The rehearsal's plan and its put-back at the size of a long show, without a window:
//
//   build/morvane_bench --benchmark_filter=Rehearsal
//
// The timeline: the demo's own items again and again, each round later in time (and one item in
// ten with a number of its own, so that not every later item copies an earlier one), 50,000 items
// (the argument) not initialised. The plan (rvRehearsal::MakePlan) of it; then the put-back's keep
// and put-back (rvRehearsal::Keeper) of it with six published values (rvVariable) an item. The
// target: plan and put-back together well under a second.
#include "Factory/Factory.h"
#include "Factory/fxBase.h"
#include "Factory/rvJson.h"
#include "Factory/Drivers/rvVariable.h"
#include "Loader/rvRehearsal.h"
#include "Sequencer/rvSequence.h"
#include "TestSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Fills the timeline with n items of the demo's timeline, round after round, each round starting
// where the last ended. False when the demo's timeline cannot be read.
bool FillWithTheDemo(rvSequence& timeline, size_t n)
{
    if (!Factory::_pInstance) new Factory();
    Factory::_pInstance->RegisterAll();
    std::istringstream text(rvTest::ReadFileBytes(rvTest::SourcePath("Data/seq/_DemoFull_.seq")));
    Json::Value root;
    if (!rvJson::Parse(text, &root, nullptr) || !root["Items"].isArray() || root["Items"].empty())
        return false;
    const Json::Value& items = root["Items"];
    int length = 0;
    for (const Json::Value& item : items)
        length = std::max(length, item["Properties"]["End"].asInt());
    std::vector<fxBase*> made;
    for (size_t i = 0; made.size() < n; ++i)
    {
        Json::Value item = items[Json::ArrayIndex(i % items.size())];
        Json::Value& properties = item["Properties"];
        const int shift = int(i / items.size()) * length;
        properties["Start"] = properties["Start"].asInt() + shift;
        properties["End"] = properties["End"].asInt() + shift;
        if (i % 10 == 0) properties["FadeIn"] = 1.0 + double(i % 7) / 8.0;
        if (i % 10 == 5) properties["TimeScale"] = 1.0 + double(i % 3) / 4.0;
        fxBase* fx = Factory::EffectFromJson(item, "bench");
        if (!fx) continue;
        fx->_pSequence = &timeline;
        made.push_back(fx);
    }
    timeline.ExchangeEffects(std::move(made));
    return true;
}
} // namespace

static void BM_RehearsalPlan(benchmark::State& state)
{
    rvSequence timeline(false);
    if (!FillWithTheDemo(timeline, size_t(state.range(0))))
    {
        state.SkipWithError("the demo's timeline cannot be read");
        return;
    }
    size_t frames = 0;
    for (auto _ : state)
    {
        const rvRehearsal::Plan plan = rvRehearsal::MakePlan(timeline);
        frames = plan.aFirstUses.size() + plan.aFollowUps.size();
        benchmark::DoNotOptimize(frames);
    }
    state.counters["frames"] = double(frames);
    timeline.Clear();
}
BENCHMARK(BM_RehearsalPlan)->Arg(196)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_RehearsalKeepAndPutBack(benchmark::State& state)
{
    rvSequence timeline(false);
    if (!FillWithTheDemo(timeline, size_t(state.range(0))))
    {
        state.SkipWithError("the demo's timeline cannot be read");
        return;
    }
    std::vector<std::unique_ptr<rvVariable>> variables;
    for (size_t i = 0; i < 6 * timeline._apEffects.size(); ++i)
        variables.push_back(std::make_unique<rvVariable>("v" + std::to_string(i)));
    for (auto _ : state)
    {
        rvRehearsal::Keeper keeper(timeline);
        keeper.PutBack();
    }
    state.counters["values"] = double(variables.size());
    while (!variables.empty())
        variables.pop_back();
    timeline.Clear();
}
BENCHMARK(BM_RehearsalKeepAndPutBack)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
