#include "Loader/rvSharedYield.h"

#include "Loader/rvDataPack.h"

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
        rvDataPack::NormalizePath(entry);
        entry.erase(0, entry.find_first_not_of('/'));
        return "archive:" + cwd.string() + ":" + entry;
    }
    // A path with a zero byte is refused by the reader; it keys as given.
    std::string key =
        "disk:" + (sPath.find('\0') == std::string::npos ? (cwd / sPath).lexically_normal().string() : sPath);
    struct stat st;
    if (sPath.find('\0') == std::string::npos && ::stat(sPath.c_str(), &st) == 0)
        key += ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
               std::to_string(st.st_mtim.tv_nsec);
    return key;
}
