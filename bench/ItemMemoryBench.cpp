// Memory and loading of timelines of many items, each measured in a process of its own (under
// Xvfb):
//
//   build/morvane_bench --benchmark_filter=ItemMemory   (every effect class, 400 items: minutes)
//   build/morvane_bench --benchmark_filter=ItemLoad     (10,000 and 100,000 items, minutes)
//
// This program starts itself again (MORVANE_BENCH_ITEMS="KINDS COUNT PER_WINDOW" set, see
// BenchMain.cpp) in the repository root, and that process does what the player does up to its
// first frame, on a timeline made in memory: the window at 1280x720, "Default", the effect
// classes, the loading pass (rvLoader, the warm-up and rehearsal included) over the timeline, then
// the first frame and nine more. It reports its resident size before the load and after it, its
// peak, the load's and the frames' times.
//
// ItemMemory/C/N: N items of the effect class of row C of the class table (EffectRegistrationTable),
// each in a window of its own, as tools/item-cost.py writes them (--timeline-only): copies of the
// demo's first item of the class, with the demo's displays and buffers that item is drawn with.
// Reported beyond a run of one item (what the load makes once is not the items'): the resident
// growth per further item ("kB_per_item"), the peak's ("peak_kB_per_item"), and the load's time
// against one item's ("load_x"). ItemLoad/K/N: N items of the first K light kinds in turn (each the
// demo's first item of its class, drivers kept), ten to a window: load and first-frame seconds, the
// mean of the next frames, the growth per item and the peak.
#include "BenchProcStatus.h"
#include "Factory/Factory.h"
#include "Factory/fxBase.h"
#include "Factory/rvJson.h"
#include "Loader/rvLoader.h"
#include "Sequencer/rvSequence.h"
#include "TestSupport.h"
#include "rvMainWindow.h"
#include "rvSceneDisplay.h"

#include <epoxy/gl.h>

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
// The light kinds, in the order a count of kinds takes them (tools/make-stress-seq.py's order).
const char* const kLightKinds[] = {"fxCircle",      "fxSVG",       "fxText",     "fxBackGrid",
                                   "fxBasicShader2d", "fxJoyDivision", "fxStarField", "fxLinePath",
                                   "fxTextNeon",    "fxECG",       "fxBBC",      "fxImage"};
constexpr int kKindCount = int(sizeof kLightKinds / sizeof kLightKinds[0]);

double Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The timeline of `count` items of one class as tools/item-cost.py writes it (run in the repository
// root, where the items run is).
bool MakeClassItems(const std::string& className, int count, Json::Value& root)
{
    const std::string command =
        "python3 tools/item-cost.py '" + className + "' " + std::to_string(count) + " --timeline-only";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    std::string text;
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;)
        text.append(chunk, n);
    if (pclose(p) != 0) return false;
    std::istringstream in(text);
    return rvJson::Parse(in, &root, nullptr) && root["Items"].isArray();
}

// The timeline: `count` items of the given kinds in turn, `perWindow` to a window of 30 frames.
// Each is the demo's first item of its class, renamed, its reference to another item left out.
bool MakeItems(const std::vector<std::string>& kinds, int count, int perWindow, Json::Value& root)
{
    std::istringstream text(rvTest::ReadFileBytes(rvTest::SourcePath("Data/seq/_DemoFull_.seq")));
    Json::Value demo;
    if (!rvJson::Parse(text, &demo, nullptr) || !demo["Items"].isArray()) return false;
    std::map<std::string, Json::Value> templates;
    for (const Json::Value& item : demo["Items"])
        templates.emplace(item["Class"].asString(), item);
    for (const std::string& kind : kinds)
        if (!templates.count(kind)) return false;
    Json::Value& items = root["Items"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < count; ++i)
    {
        Json::Value item = templates[kinds[size_t(i) % kinds.size()]];
        Json::Value& properties = item["Properties"];
        properties.removeMember("FX Buffer");
        const int start = (i / perWindow) * 30;
        properties["Name"] = "item" + std::to_string(i);
        properties["Start"] = start;
        properties["End"] = start + 30;
        properties["FadeIn"] = 0.0;
        properties["FadeOut"] = 0.0;
        items.append(item);
    }
    return true;
}

struct ItemRun
{
    long beforeKb = 0, afterKb = 0, peakKb = 0;
    double loadS = 0., firstFrameS = 0., frameS = 0.;
};

// Runs this program in its items mode in the repository root; false when it failed.
bool RunItems(const std::string& kinds, int count, int perWindow, ItemRun& out)
{
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    exe[n] = 0;
    const std::string command = "cd '" + rvTest::SourcePath("") + "' && SDL_AUDIODRIVER=dummy MORVANE_BENCH_ITEMS='" +
                                kinds + " " + std::to_string(count) + " " + std::to_string(perWindow) + "' '" +
                                std::string(exe) + "' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    const int got = std::fscanf(p, "items %ld %ld %ld %lf %lf %lf", &out.beforeKb, &out.afterKb, &out.peakKb,
                                &out.loadS, &out.firstFrameS, &out.frameS);
    const int status = pclose(p);
    return got == 6 && status == 0;
}

// The growth per item is the run's beyond a run of one item of the same kinds, per further item:
// what the load makes once (the copy of "Default", the vector display's programs, a kind's program)
// is not counted against the items.
void Report(benchmark::State& state, const ItemRun& run, const ItemRun& one, int count)
{
    const double further = double(std::max(1, count - 1));
    state.counters["kB_per_item"] = double((run.afterKb - run.beforeKb) - (one.afterKb - one.beforeKb)) / further;
    state.counters["peak_kB_per_item"] = double(run.peakKb - one.peakKb) / further;
    state.counters["load_x"] = run.loadS / std::max(one.loadS, 1e-6);
    state.counters["peak_MB"] = double(run.peakKb) / 1024.;
    state.counters["load_s"] = run.loadS;
    state.counters["first_frame_s"] = run.firstFrameS;
    state.counters["frame_ms"] = run.frameS * 1e3;
}
} // namespace

// The items mode: the load and the first frames, then the figures on stdout.
int rvBenchItemsChild()
{
    char kindsText[256] = {};
    int count = 0, perWindow = 1;
    if (std::sscanf(std::getenv("MORVANE_BENCH_ITEMS"), "%255s %d %d", kindsText, &count, &perWindow) != 3 ||
        count < 0 || perWindow < 1)
        return 2;
    // A count of light kinds, or the name of one class.
    std::vector<std::string> kinds;
    const int nKinds = std::atoi(kindsText);
    for (int k = 0; k < nKinds && k < kKindCount; ++k)
        kinds.emplace_back(kLightKinds[k]);
    if (!glfwInit()) return 3;
    rvMain::ApplyWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(1280, 720, "morvane-bench-items", nullptr, nullptr);
    if (!window) return 3;
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    rvSceneDisplay::ResizeDefaultBuffer(1280, 720);
    rvSceneDisplay::SetCurrentBuffer(&rvSceneDisplay::_DefaultBuffer);
    new Factory();
    Factory::_pInstance->RegisterAll();
    // The resident size before the timeline's JSON is made: the load frees each item's JSON once
    // its effect is made (the effects take that heap over), so the growth counts the JSON's heap
    // the load keeps, as the player's reading of a file would.
    glFinish();
    const long before = rvBench::StatusKilobytes("VmRSS");
    Json::Value root;
    if (!(nKinds > 0 ? MakeItems(kinds, count, perWindow, root) : MakeClassItems(kindsText, count, root))) return 4;

    // Left to the process's end, as the player leaves its timeline.
    auto* timeline = new rvSequence(false);
    glFinish();
    const double started = Now();
    rvLoader::Begin(window);
    timeline->LoadItems(std::move(root), true);
    rvLoader::End(timeline);
    glFinish();
    const double loaded = Now();
    timeline->_fTime = 0.f;
    timeline->_bPlaying = true;
    for (fxBase* effect : timeline->_apEffects)
        effect->SetState(State_SequenceStarted);
    double frameStart = loaded, firstFrame = 0.;
    for (int frame = 0; frame < 10; ++frame)
    {
        rvSceneDisplay::BeginFrame(window);
        timeline->Update(1.f / 60.f);
        rvSceneDisplay::PresentFrame(false);
        glfwSwapBuffers(window);
        glFinish();
        if (frame == 0)
        {
            firstFrame = Now() - frameStart;
            frameStart = Now();
        }
    }
    const double frames = (Now() - frameStart) / 9.;
    const long after = rvBench::StatusKilobytes("VmRSS");
    std::printf("items %ld %ld %ld %.6f %.6f %.6f\n", before, after, rvBench::StatusKilobytes("VmHWM"), loaded - started,
                firstFrame, frames);
    std::fflush(stdout);
    _exit(0); // no tear-down: the measure is taken
}

namespace
{
// One items run (see above) as the benchmark's one iteration, its figures as counters.
void MeasureItems(benchmark::State& state, const std::string& kinds, int count, int perWindow)
{
    ItemRun run, one;
    for (auto _ : state)
        if (!getenv("DISPLAY") || !RunItems(kinds, count, perWindow, run) || !RunItems(kinds, 1, perWindow, one))
        {
            state.SkipWithError(getenv("DISPLAY") ? "the items run failed" : "no display");
            return;
        }
    Report(state, run, one, count);
}
} // namespace

static void BM_ItemMemory(benchmark::State& state)
{
    const char* pszClass = EffectRegistrationTable().pRows[state.range(0)].pszClassName;
    state.SetLabel(pszClass);
    MeasureItems(state, pszClass, int(state.range(1)), 1);
}
BENCHMARK(BM_ItemMemory)
    ->ArgsProduct({benchmark::CreateDenseRange(0, EffectRegistrationTable().nCount - 1, 1), {400}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

static void BM_ItemLoad(benchmark::State& state)
{
    MeasureItems(state, std::to_string(state.range(0)), int(state.range(1)), 10);
}
BENCHMARK(BM_ItemLoad)->Args({10, 10000})->Args({10, 100000})->Unit(benchmark::kSecond)->Iterations(1);
