#include "Loader/rvSharedYield.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

std::string rvFileYieldKey(const rvDataPath& path, bool bDisk)
{
    // A refused name is read by no one: it keys as written, so that its items share the refusal.
    if (!path.IsUsable()) return "refused:" + path.Named();
    std::error_code err;
    const std::filesystem::path cwd = std::filesystem::current_path(err);
    if (!bDisk) return "archive:" + cwd.string() + ":" + path.ArchiveKey();
    std::string key = "disk:" + (cwd / path.DiskPath()).string();
    struct stat st;
    if (::stat(path.DiskPath().c_str(), &st) == 0)
        key += ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
               std::to_string(st.st_mtim.tv_nsec);
    return key;
}
