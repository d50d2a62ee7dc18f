#pragma once
// Fixture of the effect tests that need no window: a vector display that only collects geometry,
// made current for the test, and effects that are driven down before they are deleted.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../Factory/EffectTestSupport.h"
#include "EffectPtr.h"
#include "RenderHelpers.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"

namespace rvTest
{
class CollectingDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TheFactory();
        vector_display_create(&_pDisplay, 640, 360);
        rvSceneDisplay::_pCurrentDisplay = _pDisplay;
    }
    void TearDown() override
    {
        rvSceneDisplay::_pCurrentDisplay = nullptr;
        vector_display_destroy(_pDisplay);
    }
    // One frame of dt seconds on an emptied display (the effect is started first when needed).
    void Frame(fxBase& e, float dt)
    {
        _pDisplay->npoints = 0;
        _pDisplay->ndots = 0;
        e.SetState(State_EffectStarted);
        e._fPendingDelta = dt;
        e.Update();
    }
    // A frame at each local time (a seek each), the effect started first when needed.
    void FramesAt(fxBase& e, const std::vector<float>& aTimes)
    {
        for (float t : aTimes)
        {
            _pDisplay->npoints = 0;
            _pDisplay->ndots = 0;
            e.SetState(State_EffectStarted);
            e._fSeekTime = t;
            e.Update();
        }
    }
    // The times of frames that lead to fTo: a name and the times, fTo the last.
    struct RunUp
    {
        const char* pszName;
        std::vector<float> aTimes;
    };
    // Several ways to reach the local time fTo: played from the start at 24, 60 and 144 frames a
    // second and with uneven frames, asked alone, asked after a later time (a seek back) and after
    // a time near the start (a seek forward).
    static std::vector<RunUp> RunUpsTo(float fTo)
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
    // Number of strips drawn since the display was emptied.
    int Strips() const { return int(rvTest::Strips(_pDisplay).size()); }
    vector_display* _pDisplay = nullptr;
};
} // namespace rvTest
