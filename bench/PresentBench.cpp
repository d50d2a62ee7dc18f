// The present stage and the floor of a frame, at the demo's two window sizes, and a dump of demo
// frames at fixed times for comparing the pictures of two builds.
//
//   build/morvane_bench --benchmark_filter='Present|EmptyFrame'
//   MORVANE_FRAME_DIR=/tmp/frames build/morvane_bench --benchmark_filter=DemoFrameDump
//
// BM_PresentStage: "Default" holds a drawn picture and its vector display a typical set of lines;
// the time is the present alone (the display's flush: decay ring, glow, composition; then the copy
// to the window), ended by glFinish.
// BM_EmptyFrame: a whole frame with nothing drawn. Its glow argument: 1 leaves one dot pending, so
// the flush, the glow and the composition run over a black picture; 0 does the same with the glow
// off (brightness 0); -1 leaves nothing pending (the flush returns at once).
// BM_Glow: the glow and the composition alone (vector_display_glow of the "Default" display onto
// "Default"), as effects with a glow of their own call it.
// The counter cpu_ms is the CPU time of the benchmark's thread per iteration: with LP_NUM_THREADS=0
// llvmpipe draws on that thread, so it is the rendering work, steady on a loaded machine.
// BM_DemoFrameDump (only with MORVANE_FRAME_DIR set): plays the committed demo timeline and writes
// the window's picture at twelve times spread over the demo and three in its most involved
// sections as binary PPM files "frame-NN.ppm", numbered in time order, with "frames.txt" that
// lists each frame's name and time ("frame-03.ppm 39.375 s") (MORVANE_FRAME_SIZE=WxH,
// default 1280x720, each side 1 to 4096, BenchFrameSize.h; MORVANE_FRAME_TIMES="t1,t2,..." in
// seconds for frames at other times, e.g. around the cuts: all of them, the numbers wider past 100
// frames; MORVANE_FRAME_TIMES="every:S" for a frame every S seconds of the whole demo). A size it refuses, a time that is not one of the demo, a frame not written, or a vector
// display that could not be set up (its lines missing from the frames) is named on stderr, and the
// run fails (morvane_bench exits 1).
// MORVANE_FRAME_RUNUP says how the timeline reaches each time (BenchFrameClock.h: "alone",
// "every:S", "from:B:S"; by default one run from the start).
// The timeline moves in steps of 1/4 s, and of 1/20 s
// for the two seconds before each time, so the decay trails and the effects' own motion are those
// of a played demo while a run takes minutes, not a quarter of an hour. The steps lie on one grid
// from the demo's start and each lands on its time exactly: the frame at a time is the same
// whatever other times are asked (BenchFrameClock.h). The run is the same in
// every build: the effects that seed their random numbers from the clock take one fixed seed
// (rvClockSeed), the wall clock is set to the timeline's time before each frame, and the music is
// silent unless MORVANE_FRAME_MUSIC=1 asks for it (tools/update-readme-frames does).
// tools/compare-frames.py compares two such directories; tools/frame-check.sh does the whole
// before/after run.
#include "BenchFrame.h"
#include "BenchFrameClock.h"
#include "BenchFrameSize.h"
#include "GLTestContext.h"
#include "TestSupport.h"

#include "Factory/Factory.h"
#include "Factory/fxBase.h"
#include "Loader/rvLoader.h"
#include "Sequencer/rvSequence.h"
#include "effects/fxMusic/fxMusic.h"
#include "rvAudio.h"
#include "rvMessage.h"
#include "rvRandom.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

void Close()
{
    rvSceneDisplay::Shutdown();
    glfwSetWindowSize(rvTest::SharedWindow(), 64, 64);
}

// A few hundred segments in strips across the view of the default camera, as a vector effect adds.
void AddLines(vector_display* d, int frame)
{
    vector_display_set_rgb(d, 0.5f, 1.f, 0.7f);
    d->settings.thickness = 0.6f;
    for (int strip = 0; strip < 8; ++strip)
    {
        const float y = -30.f + 8.f * float(strip);
        vector_display_strip_begin(d, -70.f, y, 0.f);
        for (int i = 1; i <= 40; ++i)
            vector_display_strip_to(d, -70.f + 3.5f * float(i),
                                    y + 3.f * std::sin(0.3f * float(i + frame + strip)), 0.f);
        vector_display_strip_end(d);
    }
}

// A picture in "Default" as a full-screen effect leaves it: a clear to a colour.
void DrawBackground()
{
    glClearColor(0.1f, 0.05f, 0.2f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
}

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1.0e6;
}

void BM_PresentStage(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    if (!rvBench::OpenAtSize(&state, w, h)) return;
    GLFWwindow* window = rvTest::SharedWindow();
    vector_display* d = rvSceneDisplay::_DefaultBuffer._pVectorDisplay;
    int frame = 0;
    double cpu = 0.0;
    // The decay ring filled first, so each step drawn holds lines.
    for (; frame < 32; ++frame)
    {
        rvSceneDisplay::BeginFrame(window);
        DrawBackground();
        AddLines(d, frame);
        rvSceneDisplay::PresentFrame(false);
    }
    glFinish();
    for (auto _ : state)
    {
        rvSceneDisplay::BeginFrame(window);
        DrawBackground();
        AddLines(d, frame++);
        glFinish();
        const Clock::time_point t0 = Clock::now();
        const double c0 = ThreadCpuMs();
        rvSceneDisplay::PresentFrame(false);
        glFinish();
        cpu += ThreadCpuMs() - c0;
        state.SetIterationTime(Ms(t0, Clock::now()) / 1000.0);
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    Close();
}

void BM_EmptyFrame(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const int glow = int(state.range(2));
    if (!rvBench::OpenAtSize(&state, w, h)) return;
    GLFWwindow* window = rvTest::SharedWindow();
    vector_display* d = rvSceneDisplay::_DefaultBuffer._pVectorDisplay;
    d->settings.color_brightness = glow > 0 ? 1.f : 0.f;
    const vector_display_point dot(0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
    const double c0 = ThreadCpuMs();
    for (auto _ : state)
    {
        rvSceneDisplay::BeginFrame(window);
        if (glow >= 0) vector_display_add_dot(d, &dot);
        rvSceneDisplay::PresentFrame(false);
        glFinish();
    }
    state.counters["cpu_ms"] = benchmark::Counter(ThreadCpuMs() - c0, benchmark::Counter::kAvgIterations);
    Close();
}

void BM_Glow(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    if (!rvBench::OpenAtSize(&state, w, h)) return;
    rvBufferDisplay& target = rvSceneDisplay::_DefaultBuffer;
    vector_display* d = target._pVectorDisplay;
    glFinish();
    const double c0 = ThreadCpuMs();
    for (auto _ : state)
    {
        vector_display_glow(d, target._glFrameBuffer);
        glFinish();
    }
    state.counters["cpu_ms"] = benchmark::Counter(ThreadCpuMs() - c0, benchmark::Counter::kAvgIterations);
    Close();
}

// The times of the frames to write, in seconds: MORVANE_FRAME_TIMES="t1,t2,..." (blanks around
// each allowed), else the middles of twelve equal spans of the demo and frames of the sections
// whose drawing is the most involved (the spectrum's bars through the decay ring, the wave lines
// with their occlusion). Every time asked for is taken, however many; an item that is not a time
// in the demo (not a number, not finite, before 0, at or past the end, where nothing is drawn) is
// named in `dropped`, and the dump then writes nothing and fails.
struct DumpTimeList
{
    std::vector<float> times; // in time order
    std::vector<std::string> dropped;
};

DumpTimeList DumpTimes(float length)
{
    DumpTimeList list;
    const char* asked = std::getenv("MORVANE_FRAME_TIMES");
    if (!asked)
    {
        for (int i = 0; i < 12; ++i)
            list.times.push_back(length * (float(i) + 0.5f) / 12.f);
        for (float t : {74.5f, 154.2f, 156.9f})
            if (t < length) list.times.push_back(t);
        std::sort(list.times.begin(), list.times.end());
        return list;
    }
    std::string text(asked);
    // "every:S": a frame every S seconds from the start to the end (S at least 0.05).
    if (text.rfind("every:", 0) == 0)
    {
        char* end = nullptr;
        const float step = std::strtof(text.c_str() + 6, &end);
        if (end == text.c_str() + 6 || *end != '\0' || !(step >= 0.05f) || !std::isfinite(step))
            list.dropped.push_back("\"" + text + "\" is not a step of 0.05 s or more");
        else
            for (long i = 0; float(double(i) * double(step)) < length; ++i)
                list.times.push_back(float(double(i) * double(step)));
        return list;
    }
    size_t begin = 0;
    for (;;)
    {
        const size_t comma = std::min(text.find(',', begin), text.size());
        const std::string item = text.substr(begin, comma - begin);
        const char* p = item.c_str();
        char* end = nullptr;
        const float t = std::strtof(p, &end);
        while (end && *end && std::isspace(static_cast<unsigned char>(*end)))
            ++end;
        char why[96] = "";
        if (end == p || *end != '\0' || !std::isfinite(t))
            std::snprintf(why, sizeof why, "is not a number of seconds");
        else if (t < 0.f)
            std::snprintf(why, sizeof why, "is before the demo's start");
        else if (t >= length)
            std::snprintf(why, sizeof why, "is not before the demo's end (%.3f s)", double(length));
        if (*why)
            list.dropped.push_back("\"" + item + "\" " + why);
        else
            list.times.push_back(t);
        if (comma == text.size()) break;
        begin = comma + 1;
    }
    std::sort(list.times.begin(), list.times.end());
    return list;
}

// "frame-NN.ppm", the number as wide as the largest one of the dump (at least two digits), so
// that the names sort in time order.
std::string FrameName(size_t index, size_t count)
{
    const std::string widest = std::to_string(std::max<size_t>(count, 1) - 1), number = std::to_string(index);
    const size_t width = std::max<size_t>(widest.size(), 2);
    return "/frame-" + std::string(width > number.size() ? width - number.size() : 0, '0') + number + ".ppm";
}

bool g_bFrameDumpFailed = false;

std::string Seconds(float t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", double(t));
    return text;
}

bool WriteWindowPPM(const std::string& path, int w, int h)
{
    std::vector<unsigned char> rgb(size_t(w) * size_t(h) * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    // Rows top first, as the file format has them.
    bool ok = true;
    for (int y = h - 1; y >= 0 && ok; --y)
        ok = std::fwrite(&rgb[size_t(y) * size_t(w) * 3], 1, size_t(w) * 3, f) == size_t(w) * 3;
    return std::fclose(f) == 0 && ok;
}

void BM_DemoFrameDump(benchmark::State& state)
{
    const char* outDir = std::getenv("MORVANE_FRAME_DIR");
    if (!outDir || !*outDir)
    {
        state.SkipWithError("MORVANE_FRAME_DIR not set");
        return;
    }
    int w = 1280, h = 720;
    if (const char* size = std::getenv("MORVANE_FRAME_SIZE"))
    {
        const std::string why = rvBench::ReadFrameSize(size, w, h);
        if (!why.empty())
        {
            std::fprintf(stderr, "morvane_bench: error: MORVANE_FRAME_SIZE %s %s; no frame is written\n",
                         rvQuoted(size).c_str(), why.c_str());
            g_bFrameDumpFailed = true;
            state.SkipWithError("MORVANE_FRAME_SIZE is refused (said on stderr)");
            return;
        }
    }
    const rvBench::RunUp runUp = rvBench::ReadRunUp(std::getenv("MORVANE_FRAME_RUNUP"));
    if (!runUp.bUsable)
    {
        std::fprintf(stderr,
                     "morvane_bench: error: MORVANE_FRAME_RUNUP %s is not \"alone\", \"every:S\" or "
                     "\"from:B:S\" (seconds); no frame is written\n",
                     rvQuoted(std::getenv("MORVANE_FRAME_RUNUP")).c_str());
        g_bFrameDumpFailed = true;
        state.SkipWithError("MORVANE_FRAME_RUNUP is refused (said on stderr)");
        return;
    }
    const std::string out = outDir[0] == '/' ? outDir : rvTest::BinaryPath(outDir);
    mkdir(out.c_str(), 0755);

    rvTest::TempWorkDir dir;
    if (!rvBench::PackCommittedData(dir, state)) return;
    // The music is there (the player's file, on SDL's silent driver) but silent by default: what
    // listens to it would hear what the audio device's clock reached, not the timeline, and differ
    // from run to run. MORVANE_FRAME_MUSIC=1 lets it play, moved to the timeline's time every frame,
    // so that what listens to it (the live spectrum, the level drivers) shows as in the player.
    const char* pszMusic = std::getenv("MORVANE_FRAME_MUSIC");
    const bool bMusic = pszMusic && std::strcmp(pszMusic, "1") == 0;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A vector display that cannot be set up leaves its lines out of every frame: the dump fails.
    const int nFailedDisplays = rvBufferDisplay::FailedDisplays();
    if (!rvBench::OpenAtSize(&state, w, h)) return;
    rvClockSeedFixed() = 1700000000u;
    GLFWwindow* window = rvTest::SharedWindow();
    rvSequence seq(false);
    if (!rvBench::LoadDemo(seq, state)) return;
    if (bMusic)
        fxMusic::_bTimelineDrivesMusic = true;
    else if (fxMusic::_hMusicChannel)
        rvAudio::Get().SetAttribute(fxMusic::_hMusicChannel, rvAudio::Attrib_GlobalVolume, 0.f);
    const DumpTimeList list = DumpTimes(float(seq.LastFrame()) / 60.f);
    const std::vector<float>& times = list.times;
    std::vector<std::string> lost = list.dropped;
    if (lost.empty() && times.empty()) lost.push_back("no time to write a frame at");
    int written = 0;
    // Every frame asked for that is not written is named, and a display missing from the frames;
    // the run fails (exit 1, rvBenchFrameDumpFailed).
    auto fail = [&]()
    {
        std::fprintf(
            stderr,
            "morvane_bench: error: the frame dump is not whole (%d of the %zu frames asked for written):\n",
            written, times.size() + list.dropped.size());
        for (const std::string& why : lost)
            std::fprintf(stderr, "  %s\n", why.c_str());
        g_bFrameDumpFailed = true;
        state.SkipWithError("frames asked for were not written or miss a display (listed on stderr)");
    };
    if (!lost.empty()) fail();
    for (auto _ : state)
    {
        seq._fTime = 0.f;
        seq._bPlaying = true;
        for (fxBase* e : seq._apEffects)
            e->SetState(State_SequenceStarted);
        size_t next = 0;
        size_t started = 0; // the time the timeline last started anew for (a run-up that restarts)
        while (seq._bPlaying && next < times.size())
        {
            float step = rvBench::NextDumpStep(seq._fTime, times[next], runUp.nCoarseTicks);
            if (runUp.bRestart && started != next + 1)
            {
                // From a new start, one jump to the run-up's first tick (or no jump when it is
                // before the demo's start).
                started = next + 1;
                seq._fTime = 0.f;
                seq._bPlaying = true;
                for (fxBase* e : seq._apEffects)
                    e->SetState(State_SequenceStarted);
                const long from = rvBench::DumpTickAtOrAfter(times[next]) - runUp.nJumpTicks;
                step = from > 0 ? rvBench::DumpTickTime(from)
                                : rvBench::NextDumpStep(seq._fTime, times[next], runUp.nCoarseTicks);
            }
            glfwSetTime(double(seq._fTime));
            rvSceneDisplay::BeginFrame(window);
            seq.Update(step);
            rvSceneDisplay::PresentFrame(!seq._bPlaying);
            // Each time's frame is the first at or after it (times closer than a step share one).
            for (; seq._bPlaying && next < times.size() && seq._fTime >= times[next]; ++next)
            {
                const std::string path = out + FrameName(next, times.size());
                if (WriteWindowPPM(path, w, h))
                    ++written;
                else
                    lost.push_back(path + " (" + Seconds(times[next]) + ") could not be written");
            }
        }
        for (; next < times.size(); ++next)
            lost.push_back(Seconds(times[next]) + " was not reached: the timeline stopped before it");
        if (const int failed = rvBufferDisplay::FailedDisplays() - nFailedDisplays)
            lost.push_back(std::to_string(failed) + " vector display" + (failed > 1 ? "s" : "") +
                           " could not be set up (named above): the frames miss what they draw");
        if (!lost.empty()) fail();
    }
    if (lost.empty())
    {
        // Which time each frame shows, for a comparison to say (tools/compare-frames.py).
        std::string list;
        for (size_t i = 0; i < times.size(); ++i)
            list += FrameName(i, times.size()).substr(1) + " " + Seconds(times[i]) + "\n";
        FILE* f = std::fopen((out + "/frames.txt").c_str(), "w");
        const bool listed = f && std::fputs(list.c_str(), f) >= 0;
        if ((f && std::fclose(f) != 0) || !listed)
            std::fprintf(stderr,
                         "morvane_bench: warning: %s/frames.txt could not be written: the frames' times are "
                         "not listed\n",
                         out.c_str());
        std::printf("%d frames at %dx%d written to %s\n", written, w, h, out.c_str());
    }
    state.counters["frames"] = double(written);
    seq.Clear();
    rvLoader::Release();
    Close();
    fxMusic::_bTimelineDrivesMusic = false;
    rvClockSeedFixed() = 0;
}
} // namespace

// True when a frame dump of the run did not write every frame asked for: morvane_bench then exits 1.
bool rvBenchFrameDumpFailed()
{
    return g_bFrameDumpFailed;
}

BENCHMARK(BM_PresentStage)
    ->ArgNames({"w", "h"})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyFrame)
    ->ArgNames({"w", "h", "glow"})
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, -1})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, -1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Glow)
    ->ArgNames({"w", "h"})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoFrameDump)->Iterations(1)->Unit(benchmark::kSecond);
