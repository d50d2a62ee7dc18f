#pragma once
// A guard for programs that run many cases in one process (the extreme-value table, the fuzz
// replays): a thread that ends the process when the case being run exceeds its time or the
// process's resident memory exceeds a budget, naming the case. A stalled or runaway case cannot
// be stopped any other way, and without the guard it would eat the machine for minutes before the
// test's own timeout says anything. Header only: the fuzz replays link the core alone.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace rvTest
{
// The process's resident memory in bytes (0 when it cannot be read).
inline long ResidentBytes()
{
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * sysconf(_SC_PAGESIZE);
}

class Watchdog
{
public:
    // pszWho starts the message ("extreme values", "fuzz replay seq_play").
    Watchdog(const char* pszWho, double fCaseSeconds, long nMemoryBytes)
        : _sWho(pszWho), _fCaseSeconds(fCaseSeconds), _nMemoryBytes(nMemoryBytes), _thread([this] { Run(); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _bStop = true;
        }
        _wake.notify_all();
        _thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void Begin(const std::string& sCase)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _sCase = sCase;
        _tStart = std::chrono::steady_clock::now();
    }
    // The same check as the thread's, now (after a case too short for the thread to see).
    void Check()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        Judge();
    }
    // The highest resident memory seen so far.
    long PeakBytes()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _nPeak;
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        while (!_bStop)
        {
            _wake.wait_for(lock, std::chrono::milliseconds(20));
            Judge();
        }
    }
    // Called with the mutex held.
    void Judge()
    {
        const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - _tStart).count();
        const long nBytes = ResidentBytes();
        if (nBytes > _nPeak) _nPeak = nBytes;
        if (fSeconds <= _fCaseSeconds && nBytes <= _nMemoryBytes) return;
        std::fprintf(stderr, "%s: %s: %.1f s (budget %.0f s), %ld MiB resident (budget %ld MiB): over the budget\n",
                     _sWho.c_str(), _sCase.c_str(), fSeconds, _fCaseSeconds, nBytes >> 20, _nMemoryBytes >> 20);
        std::fflush(stderr);
        std::_Exit(3);
    }

    std::string _sWho;
    double _fCaseSeconds;
    long _nMemoryBytes;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _bStop = false;
    long _nPeak = 0;
    std::string _sCase = "start";
    std::chrono::steady_clock::time_point _tStart = std::chrono::steady_clock::now();
    std::thread _thread;
};
} // namespace rvTest
