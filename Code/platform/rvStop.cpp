#include "rvStop.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <ctime>

namespace rvStop
{
namespace
{
// Written by the signal handler (on whichever thread the signal lands), read by the main thread.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");
// When the first signal was noted, in nanoseconds of the monotonic clock.
std::atomic<int64_t> g_firstSignalNs{0};
static_assert(std::atomic<int64_t>::is_always_lock_free, "the handler needs a lock-free time");
bool g_bLoadingStopped = false;

// The monotonic clock in nanoseconds (clock_gettime may be called from a handler).
int64_t NowNs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + int64_t(now.tv_nsec);
}

extern "C" void OnStopSignal(int signal)
{
    int none = 0;
    if (g_signal.compare_exchange_strong(none, signal))
    {
        g_firstSignalNs.store(NowNs());
        return;
    }
    // A repeat while the stop is under way: ignored soon after the first, else the process ends
    // by the default action (the signal is blocked while the handler runs, so it lands on return).
    // (A first signal whose time is not yet stored came just now.)
    const int64_t first = g_firstSignalNs.load();
    if (first == 0 || double(NowNs() - first) < fForcedExitAfterSeconds * 1e9) return;
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}
} // namespace

bool (*pfnLoadingCheck)() = nullptr;
double fForcedExitAfterSeconds = kForcedExitAfterSeconds;

void InstallSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    // The handler stays for every signal (no SA_RESETHAND): a repeat must not end the process
    // before the first stop has written what it writes.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int Signal()
{
    return g_signal.load();
}

int ExitStatusForSignal(int signal)
{
    return 128 + signal;
}

bool Requested()
{
    if (Signal()) return true;
    if (!g_bLoadingStopped && pfnLoadingCheck) g_bLoadingStopped = pfnLoadingCheck();
    return g_bLoadingStopped;
}

void Reset()
{
    g_signal.store(0);
    g_firstSignalNs.store(0);
    g_bLoadingStopped = false;
}
} // namespace rvStop
