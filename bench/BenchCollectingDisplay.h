#pragma once
// The vector display of the benchmarks that need no window: it only collects geometry, made
// current for the life of the object.
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"

namespace rvBench
{
struct CollectingDisplay
{
    CollectingDisplay()
    {
        vector_display_create(&_p, 640, 360);
        rvSceneDisplay::_pCurrentDisplay = _p;
    }
    ~CollectingDisplay()
    {
        rvSceneDisplay::_pCurrentDisplay = nullptr;
        vector_display_destroy(_p);
    }
    CollectingDisplay(const CollectingDisplay&) = delete;
    CollectingDisplay& operator=(const CollectingDisplay&) = delete;
    vector_display* _p = nullptr;
};
} // namespace rvBench
