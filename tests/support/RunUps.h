#pragma once
// The frames that may lead a simulation to a local time, for the tests that find it in the same
// state (and picture) whatever frames led there.
#include <vector>

namespace rvTest
{
// The times of frames that lead to a time: a name and the times, the time asked the last.
struct RunUp
{
    const char* pszName;
    std::vector<float> aTimes;
};

// Several ways to reach the local time fTo: played from the start at 24, 60 and 144 frames a
// second and with uneven frames, asked alone, asked after a later time (a seek back) and after a
// time near the start (a seek forward).
inline std::vector<RunUp> RunUpsTo(float fTo)
{
    const auto every = [fTo](const std::vector<double>& aSteps)
    {
        std::vector<float> times{0.0f};
        double t = 0.0;
        for (size_t i = 0; t + aSteps[i % aSteps.size()] < double(fTo); ++i)
        {
            t += aSteps[i % aSteps.size()];
            times.push_back(float(t));
        }
        times.push_back(fTo);
        return times;
    };
    return {
        {"24 fps", every({1.0 / 24.0})},
        {"60 fps", every({1.0 / 60.0})},
        {"144 fps", every({1.0 / 144.0})},
        {"uneven", every({0.031, 0.004, 0.017, 0.052, 0.009, 0.1})},
        {"alone", {fTo}},
        {"after a later time", {fTo + 1.5f, fTo}},
        {"after a jump", {0.0f, 0.3f, fTo}},
    };
}
} // namespace rvTest
