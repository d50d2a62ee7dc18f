#include "Loader/rvDataPack.h"

#include "rvReadFile.h"

#include <physfs.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace
{
const char* const kProgramName = "Morvane-ZQ4";
const char* const kArchivePath = "Data/Morvane-ZQ4.sts";
const char* const kArchivePassword = "Nine grey herons wait beside the river.";
const char* const kPasswordSeparator = "$";
// Entries are read in pieces of this size, the buffer growing with what arrives.
const size_t kReadChunk = size_t(1) << 20;
// Deflate turns at most 1032 bytes out of one stored byte; other methods store less densely.
const int64_t kMaxInflateRatio = 1032;

// Every read ends here: the count goes to whoever listens (the loading bar).
void Report(const std::string& path, bool forceOS, int bytes)
{
    if (rvDataPack::_pfnReport) rvDataPack::_pfnReport(path, bytes, forceOS);
}

// Frees a PhysicsFS handle on every path out of a read.
struct PhysFile
{
    PHYSFS_File* f;
    ~PhysFile()
    {
        if (f) PHYSFS_close(f);
    }
};
} // namespace

int64_t rvDataPack::MaxEntryBytes(int64_t archiveBytes)
{
    if (archiveBytes <= 0) return INT_MAX;
    return archiveBytes > INT_MAX / kMaxInflateRatio ? INT_MAX : archiveBytes * kMaxInflateRatio;
}

void (*rvDataPack::_pfnReport)(const std::string& path, int bytes, bool disk) = nullptr;

// ---------------------------------------------------------------------------------------------
// rvDataPack
// ---------------------------------------------------------------------------------------------

namespace
{
// Guards the mount: the first read of any thread mounts the archive, the others wait for it.
std::mutex g_mountMutex;
std::atomic<rvDataPack*> g_pInstance{nullptr};
} // namespace

rvDataPack* rvDataPack::GetInstance()
{
    static rvDataPack* s_pInstance = []
    {
        rvDataPack* pack = new rvDataPack();
        g_pInstance = pack;
        return pack;
    }();
    s_pInstance->MountIfNeeded();
    return s_pInstance;
}

void rvDataPack::Unmount()
{
    std::lock_guard<std::mutex> lock(g_mountMutex);
    if (PHYSFS_isInit()) PHYSFS_deinit();
    rvDataPack* pack = g_pInstance;
    if (!pack) return;
    pack->_sPassword.clear();
    pack->_sMountError.clear();
    pack->_sWhy.clear();
    pack->_nArchiveBytes = 0;
    pack->_bMountTried = false;
}

void rvDataPack::MountIfNeeded()
{
    if (_bMountTried) return;
    std::lock_guard<std::mutex> lock(g_mountMutex);
    if (_bMountTried) return;
    Mount();
    _bMountTried = true;
}

void rvDataPack::Mount()
{
    if (!PHYSFS_isInit()) PHYSFS_init(kProgramName);
    // PhysicsFS opens the archive with a plain open, which would wait for ever on a FIFO:
    // it is given a regular file only.
    std::string sNotRegular;
    uint64_t nArchiveBytes = 0;
    FILE* archive = rvOpenRegularFile(kArchivePath, UINT64_MAX, &nArchiveBytes, &sNotRegular);
    const int nErr = errno;
    if (archive)
        std::fclose(archive);
    else if (nErr != ENODEV && nErr != EISDIR)
        sNotRegular.clear(); // PhysicsFS names these itself
    if (sNotRegular.empty() && PHYSFS_isInit() && PHYSFS_mount(kArchivePath, nullptr, 1))
    {
        _sPassword = kArchivePassword;
        _nArchiveBytes = static_cast<int64_t>(std::min<uint64_t>(nArchiveBytes, INT64_MAX));
    }
    else if (!sNotRegular.empty())
        _sMountError = sNotRegular;
    else
    {
        // Kept for the caller that cannot go on without the archive (the player names it).
        const char* why = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
        _sMountError = why && *why ? why : "cannot be mounted";
    }
}

const char* rvDataPack::ArchivePath()
{
    return kArchivePath;
}

void rvDataPack::NormalizePath(std::string& path)
{
    if (path.empty()) return;
    if (path[0] == '.') path.erase(0, 1);
    for (char& c : path)
        if (c == '\\') c = '/';
}

template <class Vec> bool rvDataPack::ReadArchive(const std::string& path, Vec& bytes, size_t nMaxBytes)
{
    std::string name = path;
    NormalizePath(name);
    if (!PHYSFS_isInit() || name.empty() || !PHYSFS_exists(name.c_str())) return false;
    if (!_sPassword.empty()) name += kPasswordSeparator + _sPassword;

    PhysFile file{PHYSFS_openRead(name.c_str())};
    if (!file.f) return false;
    // The length an entry declares is only a claim: no entry inflates to more than the deflate
    // ratio allows of the whole archive, and the buffer grows with the bytes that really arrive,
    // so a lying entry costs what its data holds, not what it says.
    const PHYSFS_sint64 length = PHYSFS_fileLength(file.f);
    if (length < 0 || length > INT_MAX || length > MaxEntryBytes(_nArchiveBytes)) return false;
    if (uint64_t(length) > nMaxBytes)
    {
        _sWhy = "is larger than " + std::to_string(nMaxBytes) + " bytes";
        return false;
    }
    const size_t total = static_cast<size_t>(length);
    Vec read;
    read.reserve(std::min(total, kReadChunk));
    while (read.size() < total)
    {
        const size_t at = read.size();
        const size_t n = std::min(kReadChunk, total - at);
        read.resize(at + n);
        // A truncated or corrupt entry (or a wrong password that slipped past the check
        // byte) delivers fewer bytes than its length: that is a failed read.
        if (PHYSFS_readBytes(file.f, read.data() + at, n) != static_cast<PHYSFS_sint64>(n)) return false;
    }
    bytes.swap(read);
    return true;
}

template <class Vec> bool rvDataPack::ReadDisk(const std::string& path, Vec& bytes, size_t nMaxBytes)
{
    // Regular files only, of at most kMaxDiskFileBytes: a FIFO or a device is not waited on.
    const uint64_t nBound = std::min<uint64_t>(std::min<uint64_t>(kMaxDiskFileBytes, INT_MAX), nMaxBytes);
    return rvReadRegularFile(path, nBound, bytes, &_sWhy);
}

template <class Vec> bool rvDataPack::Read(const std::string& path, Vec& bytes, bool forceOS, size_t nMaxBytes)
{
    _sWhy.clear();
    MountIfNeeded(); // a pack held across an Unmount mounts again at its next read
    // A name with a zero byte would be opened cut short, as another file.
    if (path.find('\0') != std::string::npos) return false;
    return forceOS ? ReadDisk(path, bytes, nMaxBytes) : ReadArchive(path, bytes, nMaxBytes);
}

uint8_t* rvDataPack::ReadAll(const std::string& path, int& size, bool forceOS)
{
    size = 0;
    std::vector<uint8_t> bytes;
    if (!Read(path, bytes, forceOS))
    {
        Report(path, forceOS, 0);
        return nullptr;
    }
    uint8_t* out = new uint8_t[bytes.size()];
    if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), out);
    size = static_cast<int>(bytes.size());
    Report(path, forceOS, size);
    return out;
}

bool rvDataPack::ReadInto(const std::string& path, std::vector<uint8_t>& data, bool forceOS)
{
    bool ok = Read(path, data, forceOS);
    Report(path, forceOS, ok ? static_cast<int>(data.size()) : 0);
    return ok;
}

bool rvDataPack::ReadInto(const std::string& path, std::vector<char>& data, bool forceOS)
{
    return ReadBounded(path, data, SIZE_MAX, forceOS);
}

bool rvDataPack::ReadBounded(const std::string& path, std::vector<char>& data, size_t nMaxBytes, bool forceOS)
{
    bool ok = Read(path, data, forceOS, nMaxBytes);
    Report(path, forceOS, ok ? static_cast<int>(data.size()) : 0);
    return ok;
}

const char* rvDataPack::WhyUnusable(const std::string& path, bool forceOS)
{
    if (path.find('\0') != std::string::npos) return "has a zero byte in its name";
    if (path.empty()) return "is missing";
    if (forceOS)
    {
        std::error_code error;
        const auto status = std::filesystem::status(path, error);
        if (!std::filesystem::exists(status)) return "is missing";
        if (std::filesystem::is_directory(status)) return "is a folder";
        if (!std::filesystem::is_regular_file(status)) return "is not a regular file";
        const auto size = std::filesystem::file_size(path, error);
        static const std::string sTooLarge = "is larger than " + std::to_string(kMaxDiskFileBytes) + " bytes";
        if (!error && size > kMaxDiskFileBytes) return sTooLarge.c_str();
        return !error && size == 0 ? "is empty" : "cannot be read";
    }
    std::string name = path;
    NormalizePath(name);
    PHYSFS_Stat stat;
    if (!PHYSFS_isInit() || name.empty() || !PHYSFS_stat(name.c_str(), &stat)) return "is missing";
    if (stat.filetype == PHYSFS_FILETYPE_DIRECTORY) return "is a folder";
    return stat.filesize == 0 ? "is empty" : "cannot be read";
}

FILE* rvDataPack::OpenAsFILE(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* out = nullptr;
    MountIfNeeded();
    if (path.find('\0') == std::string::npos && ReadArchive(path, bytes))
    {
        out = std::tmpfile();
        // A temporary file that cannot be made or filled is a failed read.
        if (out && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
        {
            std::fclose(out);
            out = nullptr;
        }
        if (out) std::rewind(out);
    }
    Report(path, false, out ? static_cast<int>(bytes.size()) : 0);
    return out;
}
