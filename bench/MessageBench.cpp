// What faults met while playing write on stderr, when they are of very many kinds:
//
//   build/morvane_bench --benchmark_filter=PlayFaults
//
// 100,000 faults of 1,000 kinds (each kind a form of its own, the format naming it; the values, an
// item's name and a time, differ from fault to fault) met over 2,000 frames of a sixtieth of a
// second (33.3 s of play), 50 a frame, the kinds in turn, said through rvReport while an rvPlayScope
// lives and rvPlayFrame begins each frame, as the player's frame loop does. stderr goes to a file
// meanwhile; the counters are the lines and bytes written in all, a second of play on average and in
// the second that wrote most (the end of play counted as one more second), and the faults the lines
// account for (each first said, each count and fold added up): 100,000 when none is lost. The time is
// what rvReport and rvPlayFrame cost, the writes to the file included.
#include "rvMessage.h"
#include "rvPlaySchedule.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kFrames = 2000;
constexpr int kFaultsAFrame = 50;
constexpr int kKinds = 1000;
constexpr double kFrameSeconds = 1.0 / 60.0;

// stderr written to a temporary file while one lives; Text() reads back what was written.
class StderrToFile
{
public:
    StderrToFile()
    {
        std::fflush(stderr);
        _pFile = std::tmpfile();
        _nSaved = dup(2);
        if (_pFile) dup2(fileno(_pFile), 2);
    }
    ~StderrToFile()
    {
        Restore();
        if (_pFile) std::fclose(_pFile);
    }
    std::string Text()
    {
        Restore();
        std::string text;
        if (!_pFile) return text;
        std::rewind(_pFile);
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, _pFile)) > 0;)
            text.append(buffer, n);
        return text;
    }

private:
    void Restore()
    {
        std::fflush(stderr);
        if (_nSaved < 0) return;
        dup2(_nSaved, 2);
        close(_nSaved);
        _nSaved = -1;
    }
    std::FILE* _pFile = nullptr;
    int _nSaved = -1;
};

// The faults a line accounts for: a first is one; a line that counts stands for its number ("N more
// like it ..." and "... and N more kinds, M faults, ...": M).
size_t FaultsOfLine(const std::string& sLine)
{
    const size_t nKinds = sLine.find(" more kinds, ");
    if (nKinds != std::string::npos) return std::strtoull(sLine.c_str() + nKinds + 13, nullptr, 10);
    const size_t nText = sLine.find(": ", sLine.find(": ") + 2) + 2;
    if (nText < sLine.size() && std::isdigit(static_cast<unsigned char>(sLine[nText])) &&
        sLine.find(" more ", nText) != std::string::npos)
        return std::strtoull(sLine.c_str() + nText, nullptr, 10);
    return 1;
}
} // namespace

static void BM_PlayFaultsOfManyKinds(benchmark::State& state)
{
    std::vector<std::string> asFormats;
    for (int k = 0; k < kKinds; ++k)
        asFormats.push_back("fxKind" + std::to_string(k) +
                            " \"%s\": no value at x = %g; the attribute keeps its own");
    size_t nLines = 0, nBytes = 0, nMostLines = 0, nMostBytes = 0, nFaults = 0;
    for (auto _ : state)
    {
        StderrToFile out;
        std::map<int, size_t> ends; // second -> where its writing ends
        {
            rvPlayScope play;
            for (int f = 0; f < kFrames; ++f)
            {
                rvPlayFrame(f * kFrameSeconds);
                for (int j = 0; j < kFaultsAFrame; ++j)
                {
                    const int n = f * kFaultsAFrame + j;
                    const std::string sName = "item" + std::to_string(n);
                    rvReport(rvMessageKind::Warning, asFormats[size_t(n % kKinds)].c_str(), sName.c_str(),
                             f * kFrameSeconds);
                }
                // Where this frame's writing ends, for the second it belongs to.
                std::fflush(stderr);
                ends[int(f * kFrameSeconds)] = size_t(std::max(off_t(0), lseek(2, 0, SEEK_CUR)));
            }
        }
        const std::string text = out.Text();
        nLines = size_t(std::count(text.begin(), text.end(), '\n'));
        nBytes = text.size();
        nFaults = 0;
        for (size_t n = 0; n < text.size();)
        {
            const size_t nEnd = std::min(text.find('\n', n), text.size());
            nFaults += FaultsOfLine(text.substr(n, nEnd - n));
            n = nEnd + 1;
        }
        // Lines and bytes of each second: from the end of the one before to its own end (the end of
        // play a second of its own).
        size_t nFrom = 0;
        nMostLines = nMostBytes = 0;
        ends[int(kFrames * kFrameSeconds) + 1] = text.size();
        for (const auto& end : ends)
        {
            const size_t nTo = std::min(end.second, text.size());
            if (nTo < nFrom) continue;
            nMostLines = std::max(
                nMostLines, size_t(std::count(text.begin() + long(nFrom), text.begin() + long(nTo), '\n')));
            nMostBytes = std::max(nMostBytes, nTo - nFrom);
            nFrom = nTo;
        }
    }
    const double fSeconds = kFrames * kFrameSeconds;
    state.counters["lines"] = double(nLines);
    state.counters["bytes"] = double(nBytes);
    state.counters["lines_a_second"] = double(nLines) / fSeconds;
    state.counters["bytes_a_second"] = double(nBytes) / fSeconds;
    state.counters["most_lines_a_second"] = double(nMostLines);
    state.counters["most_bytes_a_second"] = double(nMostBytes);
    state.counters["faults_accounted"] = double(nFaults);
}
BENCHMARK(BM_PlayFaultsOfManyKinds)->Unit(benchmark::kMillisecond)->Iterations(1);
