/*
 * Sets up the timeline tests: registers the factory's effect classes and the probe once per
 * process, and builds probe, nested-timeline and whole-timeline JSON as strings for the loader to
 * read.
 */
#pragma once
// Registers every effect class, then the probe, for the timeline tests that load ".seq" files.
#include "Factory/Factory.h"
#include "ProbeEffect.h"
#include "effects/fxSequence/fxSequence.h"

inline void RegisterTestClasses()
{
    // The static flag makes later calls return at once, so the probe is registered only on the
    // first call.
    static bool s_bDone = false;
    if (s_bDone) return;
    s_bDone = true;
    if (!Factory::_pInstance) new Factory();
    Factory::_pInstance->RegisterAll();
    Factory::_pInstance->Register(fxProbe::GetDescriptor());
}

inline std::string ProbeJson(const std::string& name, int start, int end)
{
    return "{ \"Class\" : \"fxProbe\", \"Properties\" : { \"Name\" : \"" + name +
           "\", \"Start\" : " + std::to_string(start) + ", \"End\" : " + std::to_string(end) + " } }";
}

// sMore: further properties, each with its comma before it (", \"TimeScale\" : 2").
inline std::string NestedJson(const std::string& name, const std::string& file, int start, int end,
                              const std::string& sMore = "")
{
    return "{ \"Class\" : \"fxSequence\", \"Properties\" : { \"Name\" : \"" + name +
           "\", \"Sequence File\" : \"" + file + "\", \"Start\" : " + std::to_string(start) +
           ", \"End\" : " + std::to_string(end) + sMore + " } }";
}

// eol follows each piece and a comma follows each item but the last; items a and b give
// "{\n\"Items\" : [\na,\nb\n]\n}\n".
inline std::string SeqJson(const std::vector<std::string>& items, const char* eol = "\n")
{
    std::string s = std::string("{") + eol + "\"Items\" : [" + eol;
    for (size_t i = 0; i < items.size(); ++i)
        s += items[i] + (i + 1 < items.size() ? "," : "") + eol;
    return s + "]" + eol + "}" + eol;
}
