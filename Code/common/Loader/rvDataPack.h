#pragma once
// The data file reader.
//
// rvDataPack reads every data file of the program whole into memory, from the
// password-protected archive "Data/Morvane-ZQ4.sts" (mounted on first use)
// or, on request, from the disk. Each read is reported through _pfnReport (set by the
// loading bar while it counts a loading pass); the reader itself knows nothing of GL.
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

class rvDataPack
{
public:
    // The pack; the first call creates it and mounts the archive "Data/Morvane-ZQ4.sts" of the
    // working directory of that moment. The pack lives for the process.
    static rvDataPack* GetInstance();

    // Lets go of the mounted archive (PhysicsFS is shut down): the next read (or GetInstance)
    // mounts the archive of the working directory of that moment. The pack stays where it was.
    // For a process that reads the data of more than one folder (the tests, each in a folder of
    // its own); nothing may be reading meanwhile.
    static void Unmount();

    // Reads a whole file into a new array (the caller frees it with delete[]).
    // size is set to 0 first and to the file's length on success. Returns null when
    // the file is missing, cannot be read whole, or the path is empty. forceOS reads
    // the path exactly as given from the disk (a regular file of at most
    // kMaxDiskFileBytes only: a FIFO or a device is never waited on); otherwise from the
    // archive only.
    uint8_t* ReadAll(const std::string& path, int& size, bool forceOS = false);

    // Same, into the caller's vector (resized to the file's length). When nothing
    // could be read the vector is left as it was and false is returned.
    bool ReadInto(const std::string& path, std::vector<uint8_t>& data, bool forceOS = false);
    bool ReadInto(const std::string& path, std::vector<char>& data, bool forceOS = false);

    // Same as ReadInto, for a file of at most nMaxBytes: a longer one is refused (false, the
    // vector left as it was, _sWhy says so) before any of its bytes is read.
    bool ReadBounded(const std::string& path, std::vector<char>& data, size_t nMaxBytes, bool forceOS = false);

    // Why the last read gave nothing to use, as its reader found it, for a message "<file> <why>":
    // after a failed read "is missing", "has a zero byte in its name", "is a folder", "is not a
    // regular file", "is a loop of symbolic links", "is larger than N bytes", "cannot be opened:
    // <the system's reason>" or "is damaged in the archive \"Data/Morvane-ZQ4.sts\" (<how>)";
    // "is empty" after a read of an empty file; empty after a read that gave bytes.
    std::string _sWhy;

    // An archive file copied into a temporary stream positioned at its start, or null.
    // The caller closes it.
    FILE* OpenAsFILE(const std::string& path);

    // Prepares a path for the archive in place: one leading '.' is dropped and every
    // backslash becomes '/'.
    static void NormalizePath(std::string& path);

    // True when the archive was mounted by GetInstance.
    bool IsMounted() const { return !_sPassword.empty(); }

    std::string _sPassword;   // held only while the archive is mounted
    std::string _sMountError; // why the archive could not be mounted (empty when it was)
    // The CRC-32 of every entry, by name, from the archive's central directory: an entry whose
    // bytes differ is damaged, though PhysicsFS reads it without complaint (a stored entry, or a
    // deflated one whose damage still inflates). Empty when the directory could not be read.
    std::unordered_map<std::string, uint32_t> _aEntryChecksums;
    // Reads the central directory of the zip archive f of nBytes bytes into checksums: the CRC-32
    // of every entry by its name. Everything read is bounded by the file; a directory that does not
    // parse (or a zip64 one) leaves the map empty, and entries are then read unchecked.
    static void ReadEntryChecksums(FILE* f, uint64_t nBytes, std::unordered_map<std::string, uint32_t>& checksums);

    // Longest text file an effect reads (a boot screen, a title); a longer one is refused.
    static constexpr size_t kMaxTextBytes = 1u << 20;

    // The most bytes an entry of an archive of this size can hold (its size times deflate's
    // largest ratio, within INT_MAX); INT_MAX when the size is not known.
    static int64_t MaxEntryBytes(int64_t archiveBytes);
    int64_t _nArchiveBytes = 0; // the mounted archive's size on disk (0: not known)

    // The archive's path, for messages.
    static const char* ArchivePath();

    // Told of every read: the path as asked, the bytes read (0 when nothing was read) and
    // whether it came from the disk. Null: reads are not reported.
    static void (*_pfnReport)(const std::string& path, int bytes, bool disk);

private:
    rvDataPack() = default;
    // Mounts the archive of the working directory, or notes in _sMountError why not; once until
    // the next Unmount.
    void MountIfNeeded();
    void Mount();
    std::atomic<bool> _bMountTried{false};
    rvDataPack(const rvDataPack&) = delete;
    rvDataPack& operator=(const rvDataPack&) = delete;

    // Reads an archive entry (a disk file) of at most nMaxBytes whole into bytes; false (bytes
    // untouched, _sWhy set) on any failure.
    template <class Vec> bool ReadArchive(const std::string& path, Vec& bytes, size_t nMaxBytes = SIZE_MAX);
    template <class Vec> bool ReadDisk(const std::string& path, Vec& bytes, size_t nMaxBytes);
    template <class Vec> bool Read(const std::string& path, Vec& bytes, bool forceOS, size_t nMaxBytes = SIZE_MAX);
};
