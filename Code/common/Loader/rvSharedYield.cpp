#include "Loader/rvSharedYield.h"

#include "Loader/rvDataPack.h"
#include "rvDataPath.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

std::string rvFileYieldKey(const std::string& sPath, bool bDisk)
{
    std::error_code err;
    const std::filesystem::path cwd = std::filesystem::current_path(err);
    if (!bDisk)
    {
        std::string entry = sPath;
        if (!rvDataPack::NormalizePath(entry)) return "refused archive:" + sPath;
        return "archive:" + cwd.string() + ":" + entry;
    }
    // The file the reader reads: a path with a zero byte, or one that climbs above its start, is
    // refused by it and keys as given.
    std::string normal;
    if (sPath.find('\0') != std::string::npos || !rvNormalDataPath(sPath, normal)) return "refused disk:" + sPath;
    std::string key = "disk:" + (cwd / normal).lexically_normal().string();
    struct stat st;
    if (::stat(normal.c_str(), &st) == 0)
        key += ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
               std::to_string(st.st_mtim.tv_nsec);
    return key;
}
