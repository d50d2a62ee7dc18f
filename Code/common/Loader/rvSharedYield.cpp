#include "Loader/rvSharedYield.h"

#include "rvReadFile.h"

#include <filesystem>
#include <system_error>

std::string rvFileYieldKey(const rvDataPath& path, bool bDisk)
{
    // A refused name is read by no one: it keys as written, so that its items share the refusal.
    if (!path.IsUsable()) return "refused:" + path.Named();
    std::error_code err;
    const std::filesystem::path cwd = std::filesystem::current_path(err);
    if (!bDisk) return "archive:" + cwd.string() + ":" + path.ArchiveKey();
    // A file on the disk is the file, not its name: its names in one folder (a link beside it, a
    // hard link, another spelling) share one key. The folder stays in it, as the path spells it: a
    // file may name others beside itself (a model its buffers, an OBJ its materials), and from
    // another folder they are other files. A missing file has no identity: its name keys it.
    const std::string sIdentity = rvFileIdentity(path.DiskPath());
    if (sIdentity.empty()) return "disk:" + (cwd / path.DiskPath()).string();
    return rvDiskFileKey(path, sIdentity);
}

std::string rvDiskFileKey(const rvDataPath& path, const std::string& sIdentity)
{
    std::error_code err;
    const std::string& sPath = path.DiskPath();
    return "disk:" + (std::filesystem::current_path(err) / sPath.substr(0, sPath.find_last_of('/'))).string() +
           "/\n" + sIdentity;
}
