#pragma once
// Puts the stop request back as a test found it, also after a failed assertion.
#include "rvStop.h"

#include <signal.h>

namespace rvTest
{
// Keeps the loading pass's check, the handlers of SIGINT and SIGTERM and the wait after which a
// repeated signal ends the process; gives them back, with no signal noted, when it goes.
class StopGuard
{
public:
    StopGuard()
    {
        sigaction(SIGINT, nullptr, &_int);
        sigaction(SIGTERM, nullptr, &_term);
    }
    ~StopGuard()
    {
        sigaction(SIGINT, &_int, nullptr);
        sigaction(SIGTERM, &_term, nullptr);
        rvStop::fForcedExitAfterSeconds = _fForcedExitAfter;
        rvStop::pfnLoadingCheck = _pfnCheck;
        rvStop::Reset();
    }
    StopGuard(const StopGuard&) = delete;
    StopGuard& operator=(const StopGuard&) = delete;

private:
    bool (*_pfnCheck)() = rvStop::pfnLoadingCheck;
    double _fForcedExitAfter = rvStop::fForcedExitAfterSeconds;
    struct sigaction _int = {}, _term = {};
};
} // namespace rvTest
