#pragma once
// The audio fixtures lie in tests/data, outside any Data/ folder. The audio layer's own tests and
// benches play them where they lie, through the layer's open of a disk path, which the program
// reaches only through StreamCreateDataFile (and its path rule).
#include "rvAudio.h"

#include <cstdint>
#include <string>

namespace rvTest
{
inline rvAudio::Handle OpenFixtureStream(rvAudio& audio, const std::string& sPath, uint32_t nFlags,
                                         std::string* psWhy = nullptr)
{
    struct Opener : rvAudio
    {
        static Handle Open(rvAudio& a, const char* pszPath, uint32_t nFlags, std::string* psWhy)
        {
            Handle (rvAudio::*pfnOpen)(const char*, uint32_t, std::string*) = &Opener::StreamCreateFile;
            return (a.*pfnOpen)(pszPath, nFlags, psWhy);
        }
    };
    return Opener::Open(audio, sPath.c_str(), nFlags, psWhy);
}
} // namespace rvTest
