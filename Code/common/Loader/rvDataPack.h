#pragma once
// The data file reader.
//
// rvDataPack reads every data file of the program whole into memory, from the
// password-protected archive "Data/Morvane-ZQ4.sts" (mounted on first use)
// or, on request, from the disk. Each read is reported through _pfnReport (set by the
// loading bar while it counts a loading pass); the reader itself knows nothing of GL.
#include "rvDataPath.h"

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
    // the file is missing, cannot be read whole, or the path is refused (rvDataPath: empty,
    // outside Data/, with a zero byte, spelled as a folder). forceOS reads the path's disk
    // file (a regular file of at most kMaxDiskFileBytes only: a FIFO or a device is never
    // waited on); otherwise its archive entry only. A refused path is opened by neither.
    //
    // Every read sets *psWhy (when given) to why it gave nothing to use, as the read itself found
    // it, for a message "<file> <why>": after a failed read the path's refusal (rvDataPath::Why),
    // "is missing", "is a folder", "is not a regular file", "is a loop of symbolic links", "is larger than
    // N bytes", "cannot be opened: <the system's reason>", "is damaged in the archive
    // \"Data/Morvane-ZQ4.sts\" (<how>); make it again with tools/pack-data", or the other phrases
    // of an entry the reader cannot take (not encrypted, encrypted with AES, too large); "is empty"
    // after a read of an empty file; empty after a read that gave bytes. The reason belongs to the
    // read: reads on other threads do not touch it.
    uint8_t* ReadAll(const rvDataPath& path, int& size, bool forceOS = false, std::string* psWhy = nullptr);

    // Same, into the caller's vector (resized to the file's length). When nothing
    // could be read the vector is left as it was and false is returned.
    bool ReadInto(const rvDataPath& path, std::vector<uint8_t>& data, bool forceOS = false,
                  std::string* psWhy = nullptr);
    bool ReadInto(const rvDataPath& path, std::vector<char>& data, bool forceOS = false,
                  std::string* psWhy = nullptr);

    // Same as ReadInto, for a file of at most nMaxBytes: a longer one is refused (false, the
    // vector left as it was, *psWhy says so) before any of its bytes is read.
    bool ReadBounded(const rvDataPath& path, std::vector<char>& data, size_t nMaxBytes, bool forceOS = false,
                     std::string* psWhy = nullptr);

    // Same as ReadInto, into a text (a timeline's, parsed where it was read: no copy of a long one
    // is made), with pfnStop asked between the chunks of an archive entry read (a megabyte each):
    // once it says stop, the read ends (false, the text left as it was, *pbStopped set), so a long
    // file read hears a stop within it.
    bool ReadStoppable(const rvDataPath& path, std::string& text, bool (*pfnStop)(), bool* pbStopped,
                       std::string* psWhy = nullptr);

    // An archive file copied into a temporary stream positioned at its start, or null (*psWhy
    // says why, as for ReadAll). The caller closes it.
    FILE* OpenAsFILE(const rvDataPath& path, std::string* psWhy = nullptr);

    // True when the archive was mounted by GetInstance.
    bool IsMounted() const { return !_sPassword.empty(); }

    std::string _sPassword;   // held only while the archive is mounted
    // Why the archive could not be mounted (empty when it was): ReadDirectory's clause, the
    // system's reason ("is missing", "is not a regular file") or PhysicsFS's. Set once, at the mount.
    std::string _sMountError;

    // What the archive's central directory says of one entry.
    struct ZipEntry
    {
        uint64_t nStored = 0;  // its bytes in the archive (compressed, with the encryption header)
        uint64_t nSize = 0;    // its length once read
        uint64_t nLocalAt = 0; // where its local header starts
        uint32_t nCrc = 0;     // the CRC-32 of its bytes once read
        uint16_t nFlags = 0;   // bit 0: encrypted; bit 3: sizes and CRC follow its data
        uint16_t nMethod = 0;  // 0 stored, 8 deflated
        uint16_t nVersion = 0; // the zip version needed to read it
        uint16_t nTime = 0;    // its time of day, as DOS writes it
    };
    // The archive's central directory: every entry by name, and where the entries' bytes end.
    struct ZipDirectory
    {
        std::unordered_map<std::string, ZipEntry> entries;
        std::vector<uint64_t> localOffsets; // every entry's local header, in order
        uint64_t nDirAt = 0;                // the directory's start: every entry's bytes lie before it
        // Bytes before the archive (a self-extracting program) that its offsets do not count: every
        // offset above, and every entry's nLocalAt, is one in the file, with them counted.
        uint64_t nPrefix = 0;
        // The directory's size and offset fields that say "in the zip64 extra field", each at its
        // place in the file with the value the extra field holds for it (those below 4 GB): the
        // archive reader is shown these values in place of the all ones (it looks for zip64 extra
        // fields only in an archive with a zip64 end record).
        std::vector<std::pair<uint64_t, uint32_t>> zip64Fields;
    };
    // Reads nBytes at offset at of an archive into out; false when they are not all there.
    using ReadAtFn = bool (*)(void* source, uint64_t at, void* out, size_t nBytes);
    // Largest central directory the reader takes: far above what the packer writes (about 100 bytes
    // an entry), far below what would press on memory.
    static constexpr uint64_t kMaxDirectoryBytes = uint64_t(64) << 20;
    // Reads the central directory of a zip archive of nBytes bytes (plain or zip64) into dir.
    // Everything read is bounded by the file, by what a directory of its entry count can hold and
    // by kMaxDirectoryBytes; a directory is read a record at a time. The directory ends where the
    // (zip64) end record begins and its records fill it, as many as both counts say. Returns "" when
    // it was read whole, or why the archive cannot be used, a clause for "cannot open the data
    // archive ...: <why>" ("it is cut short: ...", "it is damaged: ...", "it is written in a form
    // the reader does not take: ...", "its directory of N bytes is larger than the reader takes
    // (64 MB)").
    static std::string ReadDirectory(ReadAtFn readAt, void* source, uint64_t nBytes, ZipDirectory& dir);
    // Checks one entry of dir against its local header and its place in the archive (the name, the
    // method, the sizes and CRC, the data before the next entry). Returns "" when they agree, or
    // how they do not ("its local header's checksum differs from the directory's", ...).
    static std::string CheckEntry(ReadAtFn readAt, void* source, const ZipDirectory& dir, const std::string& name,
                                  const ZipEntry& entry);
    // A form of local header the reader takes: what one writer puts there in place of an entry's
    // CRC, stored size and size. Forms that are not the directory's own are taken only for an entry
    // whose CRC and sizes follow its data (flag bit 3).
    struct LocalForm
    {
        enum Holds
        {
            Directory, // what the directory holds
            Zero,
            Size,      // the entry's size
            ZipsValue, // Info-ZIP's value written to a pipe: the entry's time in the high 16 bits
        };
        const char* name; // the form, and whose it is
        bool bSizesFollow;
        Holds crc, stored, size;
        bool bStoredOnly; // for an entry stored, not deflated
    };
    static const LocalForm kLocalForms[];
    static const size_t kLocalFormCount;
    // What an entry's local header holds of these fields.
    struct LocalHeader
    {
        uint32_t nCrc;
        uint64_t nStored, nSize;
        uint16_t nTime; // its time of day, as DOS writes it
    };
    // The first form of kLocalForms local is written in for the entry e, or null: no writer's.
    static const LocalForm* LocalFormOf(const ZipEntry& e, const LocalHeader& local);
    ZipDirectory _directory; // the mounted archive's (empty when none is mounted)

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

    FILE* _pArchive = nullptr;     // the mounted archive, for the checks of its entries
    bool _bArchiveRefused = false; // the archive is there, but could not be mounted (_sMountError)
    bool _bArchiveDamaged = false; // ... for what its bytes hold (a reason to make it again)

    // Reads an archive entry (a disk file) of at most nMaxBytes whole into bytes; false (bytes
    // untouched, why set) on any failure. pfnStop, when given, is asked before each chunk of an
    // archive entry: once it says stop the read ends, *pbStopped set.
    template <class Vec>
    bool ReadArchive(const std::string& key, Vec& bytes, size_t nMaxBytes, std::string& why,
                     bool (*pfnStop)() = nullptr, bool* pbStopped = nullptr);
    template <class Vec> bool ReadDisk(const std::string& path, Vec& bytes, size_t nMaxBytes, std::string& why);
    template <class Vec>
    bool Read(const rvDataPath& path, Vec& bytes, bool forceOS, size_t nMaxBytes, std::string& why,
              bool (*pfnStop)() = nullptr, bool* pbStopped = nullptr);
};
