#include "Loader/rvDataPack.h"

#include "rvReadFile.h"

#include <physfs.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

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

// The CRC-32 of zip (reflected, polynomial 0xEDB88320), continued from crc over n more bytes.
uint32_t Crc32(uint32_t crc, const void* data, size_t n)
{
    static const auto table = []
    {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    crc = ~crc;
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t Le(const uint8_t* p, int nBytes)
{
    uint32_t v = 0;
    for (int i = nBytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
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

void rvDataPack::ReadEntryChecksums(FILE* f, uint64_t nBytes, std::unordered_map<std::string, uint32_t>& checksums)
{
    checksums.clear();
    // The end record (22 bytes) is followed by a comment of at most 65535 bytes.
    const uint64_t nTail = std::min<uint64_t>(nBytes, 22 + 65535);
    std::vector<uint8_t> tail(static_cast<size_t>(nTail));
    if (nTail < 22 || fseeko(f, off_t(nBytes - nTail), SEEK_SET) != 0 ||
        std::fread(tail.data(), 1, tail.size(), f) != tail.size())
        return;
    size_t end = tail.size() - 22 + 1;
    while (end-- > 0 && std::memcmp(&tail[end], "PK\x05\x06", 4) != 0)
    {
    }
    if (end == SIZE_MAX) return;
    const uint64_t nEntries = Le(&tail[end + 10], 2);
    const uint64_t nDirBytes = Le(&tail[end + 12], 4);
    const uint64_t nDirAt = Le(&tail[end + 16], 4);
    const uint64_t nEndAt = nBytes - nTail + end;
    // zip64 marks these fields with all ones; its archives are read unchecked.
    if (nEntries == 0xFFFF || nDirAt == 0xFFFFFFFF || nDirAt > nEndAt || nDirBytes > nEndAt - nDirAt) return;
    std::vector<uint8_t> dir(static_cast<size_t>(nDirBytes));
    if (fseeko(f, off_t(nDirAt), SEEK_SET) != 0 || std::fread(dir.data(), 1, dir.size(), f) != dir.size()) return;
    std::unordered_map<std::string, uint32_t> found;
    size_t at = 0;
    for (uint64_t i = 0; i < nEntries; ++i)
    {
        if (dir.size() - at < 46 || std::memcmp(&dir[at], "PK\x01\x02", 4) != 0) return;
        const size_t nName = Le(&dir[at + 28], 2), nExtra = Le(&dir[at + 30], 2), nComment = Le(&dir[at + 32], 2);
        if (dir.size() - at - 46 < nName + nExtra + nComment) return;
        found[std::string(reinterpret_cast<const char*>(&dir[at + 46]), nName)] = Le(&dir[at + 16], 4);
        at += 46 + nName + nExtra + nComment;
    }
    checksums.swap(found);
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
    pack->_aEntryChecksums.clear();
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
    {
        ReadEntryChecksums(archive, nArchiveBytes, _aEntryChecksums);
        std::fclose(archive);
    }
    else if (nErr != ENODEV && nErr != EISDIR && nErr != ELOOP)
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
    PHYSFS_Stat stat;
    if (!PHYSFS_isInit() || name.empty() || !PHYSFS_stat(name.c_str(), &stat))
    {
        _sWhy = "is missing";
        return false;
    }
    if (stat.filetype == PHYSFS_FILETYPE_DIRECTORY)
    {
        _sWhy = "is a folder";
        return false;
    }
    // The entry is there: from here on every failure is damage to the archive (the password is
    // the program's own, so a refused one means a damaged encryption header).
    // PhysicsFS's reason is added where its call failed.
    const auto damaged = [this](const char* how, bool bPhysfsFailed = false)
    {
        const PHYSFS_ErrorCode code = bPhysfsFailed ? PHYSFS_getLastErrorCode() : PHYSFS_ERR_OK;
        const char* physfs = code != PHYSFS_ERR_OK ? PHYSFS_getErrorByCode(code) : nullptr;
        _sWhy = std::string("is damaged in the archive \"") + kArchivePath + "\" (" + how +
                (physfs && *physfs ? std::string(": ") + physfs : std::string()) + ")";
        return false;
    };
    std::string key = name;
    key.erase(0, key.find_first_not_of('/'));
    const auto checksum = _aEntryChecksums.find(key);
    if (!_sPassword.empty()) name += kPasswordSeparator + _sPassword;

    PHYSFS_getLastErrorCode(); // clears the code an earlier call left
    PhysFile file{PHYSFS_openRead(name.c_str())};
    if (!file.f) return damaged("it cannot be opened", true);
    // The length an entry declares is only a claim: no entry inflates to more than the deflate
    // ratio allows of the whole archive, and the buffer grows with the bytes that really arrive,
    // so a lying entry costs what its data holds, not what it says.
    const PHYSFS_sint64 length = PHYSFS_fileLength(file.f);
    if (length < 0 || length > INT_MAX || length > MaxEntryBytes(_nArchiveBytes))
        return damaged("its length is more than the archive can hold");
    if (uint64_t(length) > nMaxBytes)
    {
        _sWhy = "is larger than " + std::to_string(nMaxBytes) + " bytes";
        return false;
    }
    const size_t total = static_cast<size_t>(length);
    Vec read;
    read.reserve(std::min(total, kReadChunk));
    uint32_t crc = 0;
    while (read.size() < total)
    {
        const size_t at = read.size();
        const size_t n = std::min(kReadChunk, total - at);
        read.resize(at + n);
        // A truncated or corrupt entry (or a wrong password that slipped past the check
        // byte) delivers fewer bytes than its length: that is a failed read.
        if (PHYSFS_readBytes(file.f, read.data() + at, n) != static_cast<PHYSFS_sint64>(n))
            return damaged("its data ends early or does not inflate", true);
        crc = Crc32(crc, read.data() + at, n);
    }
    if (checksum != _aEntryChecksums.end() && checksum->second != crc)
        return damaged("its checksum does not match");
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
    if (path.find('\0') != std::string::npos)
    {
        _sWhy = "has a zero byte in its name";
        return false;
    }
    const bool ok = forceOS ? ReadDisk(path, bytes, nMaxBytes) : ReadArchive(path, bytes, nMaxBytes);
    if (ok) _sWhy = bytes.empty() ? "is empty" : "";
    return ok;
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

FILE* rvDataPack::OpenAsFILE(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* out = nullptr;
    if (Read(path, bytes, false))
    {
        out = std::tmpfile();
        // A temporary file that cannot be made or filled is a failed read.
        if (out && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
        {
            std::fclose(out);
            out = nullptr;
        }
        if (out)
            std::rewind(out);
        else
            _sWhy = std::string("cannot be copied to a temporary file: ") + std::strerror(errno);
    }
    Report(path, false, out ? static_cast<int>(bytes.size()) : 0);
    return out;
}
