#include "rvDataPath.h"

#include <algorithm>
#include <vector>

const char* const kNoFilePathWhy = "is missing";
const char* const kZeroBytePathWhy = "has a zero byte in its name";
const char* const kAbsolutePathWhy = "is an absolute path: a data file is named inside \"Data/\"";
const char* const kClimbingPathWhy = "climbs above the folder it starts from with \"..\"";
const char* const kOutsideDataPathWhy = "lies outside the data folder \"Data/\"";
const char* const kFolderPathWhy = "names a folder, not a file";

namespace
{
// The data folder, as the first part of every data path.
const char* const kDataFolder = "Data";
} // namespace

rvDataPath::rvDataPath() : _pszWhy(kNoFilePathWhy) {}

bool rvDataPath::IsAbsolute() const
{
    return _pszWhy == kAbsolutePathWhy;
}

rvDataPath::rvDataPath(const char* pszNamed) : rvDataPath(std::string(pszNamed ? pszNamed : "")) {}

rvDataPath::rvDataPath(const std::string& sNamed) : _sNamed(sNamed)
{
    // A zero byte first: anything after it would be lost to the system's calls.
    if (sNamed.find('\0') != std::string::npos)
    {
        _pszWhy = kZeroBytePathWhy;
        return;
    }
    if (sNamed.empty())
    {
        _pszWhy = kNoFilePathWhy;
        return;
    }
    // A backslash separates as "/" does, on the disk as in the archive: timelines written on
    // Windows read the same file everywhere, and "..\\" climbs as "../" does.
    std::string path = sNamed;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path[0] == '/')
    {
        _pszWhy = kAbsolutePathWhy;
        return;
    }
    // "." and empty parts dropped, each ".." taken back over the part before it (the names are
    // not asked of the disk).
    std::vector<std::string> parts;
    std::string last;
    for (size_t at = 0; at <= path.size();)
    {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        last = path.substr(at, end - at);
        at = end + 1;
        if (last.empty() || last == ".") continue;
        if (last != "..")
            parts.push_back(last);
        else if (parts.empty())
        {
            _pszWhy = kClimbingPathWhy;
            return;
        }
        else
            parts.pop_back();
    }
    if (parts.empty() || parts[0] != kDataFolder)
    {
        _pszWhy = kOutsideDataPathWhy;
        return;
    }
    // Spelled as a folder: its last part is "", "." or "..", or it is the data folder itself.
    if (last.empty() || last == "." || last == ".." || parts.size() == 1)
    {
        _pszWhy = kFolderPathWhy;
        return;
    }
    for (size_t i = 0; i < parts.size(); ++i)
        _sNormal += (i ? "/" : "") + parts[i];
}
