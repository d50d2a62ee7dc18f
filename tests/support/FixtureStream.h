#pragma once
// The audio fixtures lie in tests/data, outside any Data/ folder. A test or a bench plays one as the
// program plays music, as a data file (rvAudio::StreamCreateDataFile): the fixture is linked into
// the Data/ folder of a working folder of its own (each test runs in one; a bench enters an
// rvTest::TempWorkDir first) and opened from there. Nothing opens a disk path that has not passed
// the data path's rule.
#include "rvAudio.h"
#include "rvDataPath.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace rvTest
{
// Opens the fixture at sPath (a path on the disk, rvTest::SourcePath's) as the data file
// "Data/Audio/fixtures/<its name>" of the working folder, linked there on first use.
inline rvAudio::Handle OpenFixtureStream(rvAudio& audio, const std::string& sPath, uint32_t nFlags,
                                         std::string* psWhy = nullptr)
{
    namespace fs = std::filesystem;
    const fs::path data = fs::path("Data/Audio/fixtures") / fs::path(sPath).filename();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(data, ec)))
    {
        fs::create_directories(data.parent_path(), ec);
        fs::create_symlink(fs::absolute(sPath, ec), data, ec);
    }
    return audio.StreamCreateDataFile(rvDataPath(data.string()), nFlags, psWhy);
}
} // namespace rvTest
