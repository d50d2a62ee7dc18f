#include "Loader/rvDataPack.h"

#include "rvDataPath.h"
#include "rvReadFile.h"

#include <physfs.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

namespace
{
// The sizes of zip's records and the marks of their fields.
const size_t kEndRecord = 22, kZip64Locator = 20, kZip64EndRecord = 56, kCentralRecord = 46, kLocalHeader = 30;
const uint64_t kLargestCentralRecord = kCentralRecord + 3 * 65535; // a name, an extra field, a comment
const uint32_t kAllOnes32 = 0xFFFFFFFFu;                          // "the zip64 field holds it"
const uint16_t kFlagEncrypted = 1, kFlagSizesFollow = 8;
const uint16_t kMethodAes = 99;
const char* const kRepackHint = "; make it again with tools/pack-data";
const size_t kEncryptionHeader = 12;
// How far a name is shown in a message.
const size_t kShownName = 120;

uint64_t Le64(const uint8_t* p)
{
    return uint64_t(Le(p + 4, 4)) << 32 | Le(p, 4);
}

std::string Shown(const std::string& name)
{
    std::string s = name.size() > kShownName ? name.substr(0, kShownName) + "..." : name;
    std::replace(s.begin(), s.end(), '\0', '?');
    return '"' + s + '"';
}

// Reads forward through a region of the archive in pieces: a record at a time is handed out, at most
// kWindow bytes (or the record's size) are held.
class Cursor
{
public:
    Cursor(rvDataPack::ReadAtFn readAt, void* source, uint64_t at, uint64_t end)
        : _readAt(readAt), _source(source), _at(at), _end(end)
    {
    }
    uint64_t Left() const { return _end - _at; }
    uint64_t At() const { return _at; }
    // The next n bytes (null when the region or the file ends first); Skip moves past them.
    const uint8_t* Peek(size_t n)
    {
        if (n > Left()) return nullptr;
        if (_at < _bufAt || _at + n > _bufAt + _buf.size())
        {
            const size_t nRead = size_t(std::min<uint64_t>(Left(), std::max(n, kWindow)));
            _buf.resize(nRead);
            _bufAt = _at;
            if (!_readAt(_source, _at, _buf.data(), nRead))
            {
                _buf.clear();
                return nullptr;
            }
        }
        return &_buf[size_t(_at - _bufAt)];
    }
    void Skip(size_t n) { _at += n; }

private:
    static constexpr size_t kWindow = size_t(1) << 16;
    rvDataPack::ReadAtFn _readAt;
    void* _source;
    uint64_t _at, _end;
    std::vector<uint8_t> _buf;
    uint64_t _bufAt = 0;
};

// The zip64 extended information of an extra field: each of the fields that hold all ones is read
// from it, in zip's order (size, stored size, local header offset). False when one is not there.
bool ReadZip64Fields(const uint8_t* extra, size_t nExtra, std::initializer_list<uint64_t*> fields)
{
    bool needed = false;
    for (uint64_t* f : fields)
        needed |= *f == kAllOnes32;
    if (!needed) return true;
    for (size_t at = 0; at + 4 <= nExtra;)
    {
        const uint32_t id = Le(extra + at, 2), n = Le(extra + at + 2, 2);
        if (n > nExtra - at - 4) return false;
        if (id == 1)
        {
            size_t k = at + 4;
            for (uint64_t* f : fields)
            {
                if (*f != kAllOnes32) continue;
                if (k + 8 > at + 4 + n) return false;
                *f = Le64(extra + k);
                k += 8;
            }
            return true;
        }
        at += 4 + n;
    }
    return false;
}
} // namespace

std::string rvDataPack::ReadDirectory(ReadAtFn readAt, void* source, uint64_t nBytes, ZipDirectory& dir)
{
    dir = ZipDirectory();
    // The end record (22 bytes) is followed by a comment of at most 65535 bytes.
    const uint64_t nTail = std::min<uint64_t>(nBytes, kEndRecord + 65535);
    std::vector<uint8_t> tail(static_cast<size_t>(nTail));
    if (nTail > 0 && !readAt(source, nBytes - nTail, tail.data(), tail.size())) return "it cannot be read";
    // The end record is the one whose comment ends the file; a mark after it is a false one (in its
    // comment), which the archive reader would take for the real one.
    size_t end = SIZE_MAX, nMarks = 0;
    bool bLastCut = false; // the last mark's record, with its comment, runs past the file's end
    for (size_t at = tail.size() >= 4 ? tail.size() - 4 + 1 : 0; at-- > 0 && end == SIZE_MAX;)
    {
        if (std::memcmp(&tail[at], "PK\x05\x06", 4) != 0) continue;
        const uint64_t nRecord = at + kEndRecord <= tail.size() ? kEndRecord + Le(&tail[at + 20], 2) : kEndRecord;
        if (nMarks++ == 0) bLastCut = at + nRecord > tail.size();
        if (at + nRecord == tail.size()) end = at;
    }
    if (end == SIZE_MAX)
        return !nMarks ? "it is not a zip archive, or it is damaged or cut short: the end record of its directory is "
                         "not there"
               : bLastCut ? "it is cut short or damaged: its directory's end record runs past the end of the file"
                          : "it is damaged or has bytes added: its directory's end record does not end the file";
    if (nMarks > 1)
        return "it is written in a form the reader does not take: its comment holds a false end record of a "
               "directory";
    const uint8_t* rec = &tail[end];
    const uint64_t nEndAt = nBytes - nTail + end;
    uint64_t nEntries = Le(rec + 10, 2), nDirBytes = Le(rec + 12, 4), nDirAt = Le(rec + 16, 4);
    // zip64: a locator right before the end record leads to the zip64 end record, which holds the
    // counts and offsets (the end record's own may be all ones).
    uint64_t nDirEnd = nEndAt;
    uint8_t locator[kZip64Locator];
    const bool zip64 = nEndAt >= kZip64Locator && readAt(source, nEndAt - kZip64Locator, locator, kZip64Locator) &&
                       std::memcmp(locator, "PK\x06\x07", 4) == 0;
    // Only the disk numbers say that an archive is split; a disk of all ones is zip64's "see the
    // zip64 end record".
    const auto disk = [zip64](uint64_t n, uint64_t allOnes) { return n != 0 && !(zip64 && n == allOnes); };
    bool spanned = disk(Le(rec + 4, 2), 0xFFFF) || disk(Le(rec + 6, 2), 0xFFFF);
    // Both counts of one disk's archive are the same number; a count that differs is damaged.
    const auto countsDiffer = [](const char* record, uint64_t onDisk, uint64_t total)
    {
        return "it is damaged: its " + std::string(record) + " counts " + std::to_string(onDisk) +
               " entries on its disk but " + std::to_string(total) + " in all";
    };
    const uint64_t nEntriesOnDisk = Le(rec + 8, 2);
    // Bytes before a zip64 archive that its offsets do not count: its zip64 end record lies right
    // before its locator, that many bytes after where the locator puts it (as the archive reader
    // finds it).
    uint64_t nZip64Prefix = 0;
    if (zip64)
    {
        uint64_t nZip64At = Le64(locator + 8);
        uint8_t rec64[kZip64EndRecord];
        const auto isRecord = [&](uint64_t at)
        {
            return at <= nEndAt - kZip64Locator && nEndAt - kZip64Locator - at >= kZip64EndRecord &&
                   readAt(source, at, rec64, kZip64EndRecord) && std::memcmp(rec64, "PK\x06\x06", 4) == 0;
        };
        const uint64_t nRightBefore = nEndAt - kZip64Locator - std::min(nEndAt - kZip64Locator, uint64_t(kZip64EndRecord));
        if (!isRecord(nZip64At) && nZip64At < nRightBefore && isRecord(nRightBefore))
        {
            nZip64Prefix = nRightBefore - nZip64At;
            nZip64At = nRightBefore;
        }
        if (!isRecord(nZip64At)) return "it is damaged: its zip64 end record is not where its locator says";
        spanned |= Le(locator + 4, 4) != 0 || Le(locator + 16, 4) > 1 || Le(rec64 + 16, 4) != 0 ||
                   Le(rec64 + 20, 4) != 0;
        if (Le(locator + 16, 4) == 0) return "it is damaged: its zip64 locator counts no disks";
        if (spanned) return "it is written in a form the reader does not take: it is split over several files";
        if (nEntriesOnDisk != nEntries) return countsDiffer("end record", nEntriesOnDisk, nEntries);
        nEntries = Le64(rec64 + 32);
        if (Le64(rec64 + 24) != nEntries) return countsDiffer("zip64 end record", Le64(rec64 + 24), nEntries);
        // The end record's count is zip64's all ones, or the count itself (some writers keep its
        // low 16 bits).
        if (nEntriesOnDisk != 0xFFFF && nEntriesOnDisk != (nEntries & 0xFFFF))
            return "it is damaged: its end record counts " + std::to_string(nEntriesOnDisk) +
                   " entries but its zip64 end record " + std::to_string(nEntries);
        nDirBytes = Le64(rec64 + 40);
        nDirAt = Le64(rec64 + 48);
        nDirEnd = nZip64At;
    }
    else
    {
        // Without a locator, all ones are values: 65,535 entries fit in the end record.
        if (spanned) return "it is written in a form the reader does not take: it is split over several files";
        if (nEntriesOnDisk != nEntries) return countsDiffer("end record", nEntriesOnDisk, nEntries);
    }
    if (nDirAt > nDirEnd || nDirBytes > nDirEnd - nDirAt)
    {
        if (!zip64 && (nEntries == 0xFFFF || nDirBytes == kAllOnes32 || nDirAt == kAllOnes32))
            return "it is damaged: its end record marks a zip64 directory, but no zip64 locator is there";
        return "it is cut short or damaged: its directory of " + std::to_string(nDirBytes) + " bytes at " +
               std::to_string(nDirAt) + " does not lie before its " + (zip64 ? "zip64 " : "") + "end record at " +
               std::to_string(nDirEnd);
    }
    // Each record takes 46 bytes at least and 46 + 3 * 65535 at most.
    const uint64_t nFewestRecords = nDirBytes / kLargestCentralRecord + (nDirBytes % kLargestCentralRecord != 0);
    if (nEntries < nFewestRecords || nEntries > nDirBytes / kCentralRecord)
        return "it is damaged: its directory of " + std::to_string(nDirBytes) + " bytes cannot hold the " +
               std::to_string(nEntries) + " entries its end record counts";
    if (nDirBytes > kMaxDirectoryBytes)
        return "its directory of " + std::to_string(nDirBytes) + " bytes is larger than the reader takes (" +
               std::to_string(kMaxDirectoryBytes >> 20) + " MB)";
    // The directory ends where the (zip64) end record begins. Bytes between them are bytes added
    // before the archive (a self-extracting program) that its offsets do not count, as the archive
    // reader takes them too: every offset moves by their count, and a directory record must be
    // there. Otherwise they are bytes added after the directory. In zip64 its zip64 end record lies
    // as many bytes later than its locator says: the archive reader moves the directory by that count.
    const uint64_t nPrefix = nDirEnd - nDirAt - nDirBytes;
    if (nZip64Prefix != 0 && nPrefix != nZip64Prefix)
        return "it is damaged: its zip64 end record lies " + std::to_string(nZip64Prefix) +
               " bytes after where its locator says, but its directory, which ends where that record starts, lies " +
               std::to_string(nPrefix) + " bytes after where that record says";
    uint8_t mark[4];
    if (nPrefix != 0 && (!zip64 || nPrefix == nZip64Prefix) && nEntries != 0 &&
        readAt(source, nDirAt + nPrefix, mark, sizeof mark) && std::memcmp(mark, "PK\x01\x02", 4) == 0)
        nDirAt += nPrefix;
    if (nDirAt + nDirBytes != nDirEnd)
        return "it is damaged: its directory of " + std::to_string(nDirBytes) + " bytes at " + std::to_string(nDirAt) +
               " ends " + std::to_string(nDirEnd - nDirAt - nDirBytes) + " bytes before its " +
               (zip64 ? "zip64 " : "") + "end record";
    // An archive of no entries holds no data either.
    if (nEntries == 0 && nDirAt != 0)
        return "it is damaged: its end record counts no entries, but " + std::to_string(nDirAt) +
               " bytes lie before its directory";

    ZipDirectory found;
    found.nDirAt = nDirAt;
    found.nPrefix = nPrefix;
    found.entries.reserve(size_t(nEntries));
    found.localOffsets.reserve(size_t(nEntries));
    Cursor cursor(readAt, source, nDirAt, nDirAt + nDirBytes);
    for (uint64_t i = 0; i < nEntries; ++i)
    {
        const std::string which = "its directory's record " + std::to_string(i + 1) + " of " + std::to_string(nEntries);
        const uint8_t* p = cursor.Peek(kCentralRecord);
        if (!p || std::memcmp(p, "PK\x01\x02", 4) != 0)
            return "it is damaged: " + which + (p ? " is not a directory record" : " is cut short");
        const size_t nName = Le(p + 28, 2), nExtra = Le(p + 30, 2), nComment = Le(p + 32, 2);
        const size_t nRecord = kCentralRecord + nName + nExtra + nComment;
        if (!(p = cursor.Peek(nRecord))) return "it is damaged: " + which + " runs past the directory";
        ZipEntry e;
        e.nVersion = uint16_t(Le(p + 6, 2));
        e.nFlags = uint16_t(Le(p + 8, 2));
        e.nMethod = uint16_t(Le(p + 10, 2));
        e.nTime = uint16_t(Le(p + 12, 2));
        e.nCrc = Le(p + 16, 4);
        e.nStored = Le(p + 20, 4);
        e.nSize = Le(p + 24, 4);
        e.nLocalAt = Le(p + 42, 4);
        std::string name(reinterpret_cast<const char*>(p + kCentralRecord), nName);
        const uint64_t nRecordAt = cursor.At();
        const std::pair<uint64_t*, size_t> fields[] = {{&e.nStored, 20}, {&e.nSize, 24}, {&e.nLocalAt, 42}};
        if (!ReadZip64Fields(p + kCentralRecord + nName, nExtra, {&e.nSize, &e.nStored, &e.nLocalAt}))
            return "it is damaged: the record of " + Shown(name) + " in its directory lacks its zip64 sizes";
        for (const auto& [field, at] : fields)
            if (Le(p + at, 4) == kAllOnes32 && *field < kAllOnes32)
                found.zip64Fields.emplace_back(nRecordAt + at, uint32_t(*field));
        // Offsets in the file count the bytes before the archive.
        e.nLocalAt = e.nLocalAt > UINT64_MAX - found.nPrefix ? UINT64_MAX : e.nLocalAt + found.nPrefix;
        // The end record put the directory on the one disk there is: so are its entries.
        if (Le(p + 34, 2) != 0 && Le(p + 34, 2) != 0xFFFF)
            return "it is damaged: the record of " + Shown(name) + " in its directory puts it on disk " +
                   std::to_string(Le(p + 34, 2)) + " of an archive of one";
        found.localOffsets.push_back(e.nLocalAt);
        // Two records of one name: which one a read would get is not known.
        if (found.entries.count(name)) return "it is damaged: its directory names " + Shown(name) + " twice";
        found.entries.emplace(std::move(name), e);
        cursor.Skip(nRecord);
    }
    // The records fill the directory: an entry past the count would be one no read can reach.
    if (cursor.Left() > 0)
    {
        const uint8_t* p = cursor.Peek(4);
        return "it is damaged: " +
               (p && std::memcmp(p, "PK\x01\x02", 4) == 0
                    ? "its directory holds more records than the " + std::to_string(nEntries) + " its end record counts"
                    : "its directory has " + std::to_string(cursor.Left()) + " bytes after its last record");
    }
    std::sort(found.localOffsets.begin(), found.localOffsets.end());
    dir = std::move(found);
    return std::string();
}

// The forms of a local header the reader takes: each a writer's, tried in this order. An entry
// whose CRC and sizes follow its data (flag bit 3) has them in its data descriptor and the
// directory; its local header holds them too when it was written to a file (zip -P goes back to
// fill them in), or what its writer knew beforehand. Any other local header is damage.
const rvDataPack::LocalForm rvDataPack::kLocalForms[] = {
    {"as the directory (tools/pack-data, zip to a file)", false, LocalForm::Directory, LocalForm::Directory,
     LocalForm::Directory, false},
    {"zeros (sizes after the data)", true, LocalForm::Zero, LocalForm::Zero, LocalForm::Zero, false},
    {"a CRC of 0 and the sizes (bsdtar, stored)", true, LocalForm::Zero, LocalForm::Directory,
     LocalForm::Directory, false},
    {"a CRC of 0 and the size (bsdtar, deflated; Info-ZIP to a pipe, not encrypted)", true, LocalForm::Zero,
     LocalForm::Zero, LocalForm::Directory, false},
    {"zip's value and the size (Info-ZIP to a pipe)", true, LocalForm::ZipsValue, LocalForm::Zero,
     LocalForm::Directory, false},
    {"zip's value and zeros (Info-ZIP from a pipe to a pipe)", true, LocalForm::ZipsValue, LocalForm::Zero,
     LocalForm::Zero, false},
    {"zip's value and the size for both sizes (Info-ZIP stored to a pipe)", true, LocalForm::ZipsValue,
     LocalForm::Size, LocalForm::Directory, true},
};
const size_t rvDataPack::kLocalFormCount = sizeof kLocalForms / sizeof kLocalForms[0];

namespace
{
// The first form of the table local is written in; with bCrc false, its CRC aside.
const rvDataPack::LocalForm* FormOf(const rvDataPack::ZipEntry& e, const rvDataPack::LocalHeader& local,
                                    bool bCrc)
{
    using LocalForm = rvDataPack::LocalForm;
    // zip's value is made of its time, which the local header and the directory both hold: either
    // will do (the low byte of the other may differ, which nothing checks).
    const auto holds = [&](LocalForm::Holds h, uint64_t value, uint64_t directory)
    {
        switch (h)
        {
        case LocalForm::Directory:
            return value == directory;
        case LocalForm::Zero:
            return value == 0;
        case LocalForm::Size:
            return value == e.nSize;
        case LocalForm::ZipsValue:
            return value == uint32_t(local.nTime) << 16 || value == uint32_t(e.nTime) << 16;
        }
        return false;
    };
    const bool bSizesFollow = (e.nFlags & kFlagSizesFollow) != 0;
    for (const LocalForm& f : rvDataPack::kLocalForms)
        if ((!f.bSizesFollow || bSizesFollow) && (!f.bStoredOnly || e.nMethod == 0) &&
            (!bCrc || holds(f.crc, local.nCrc, e.nCrc)) && holds(f.stored, local.nStored, e.nStored) &&
            holds(f.size, local.nSize, e.nSize))
            return &f;
    return nullptr;
}
} // namespace

const rvDataPack::LocalForm* rvDataPack::LocalFormOf(const ZipEntry& e, const LocalHeader& local)
{
    return FormOf(e, local, true);
}

std::string rvDataPack::CheckEntry(ReadAtFn readAt, void* source, const ZipDirectory& dir, const std::string& name,
                                   const ZipEntry& e)
{
    // The entry's bytes end where the next entry's local header starts, or the directory does.
    const auto next = std::upper_bound(dir.localOffsets.begin(), dir.localOffsets.end(), e.nLocalAt);
    const uint64_t nBound = next != dir.localOffsets.end() ? std::min(*next, dir.nDirAt) : dir.nDirAt;
    uint8_t h[kLocalHeader];
    if (e.nLocalAt >= dir.nDirAt || dir.nDirAt - e.nLocalAt < kLocalHeader ||
        !readAt(source, e.nLocalAt, h, kLocalHeader) || std::memcmp(h, "PK\x03\x04", 4) != 0)
        return "the directory points to no local header of it, at " + std::to_string(e.nLocalAt);
    const size_t nName = Le(h + 26, 2), nExtra = Le(h + 28, 2);
    const uint64_t nDataAt = e.nLocalAt + kLocalHeader + nName + nExtra;
    std::vector<uint8_t> tail(nName + nExtra);
    if (nDataAt > nBound || !readAt(source, e.nLocalAt + kLocalHeader, tail.data(), tail.size()))
        return "its local header runs into what follows it";
    const std::string localName(reinterpret_cast<const char*>(tail.data()), nName);
    if (localName != name)
        return "the directory points to the local header of another entry, " + Shown(localName);
    if (Le(h + 8, 2) != e.nMethod || (Le(h + 6, 2) & kFlagEncrypted) != (e.nFlags & kFlagEncrypted))
        return "its local header's method or encryption differs from the directory's";
    uint64_t nStored = Le(h + 18, 4), nSize = Le(h + 22, 4);
    if (!ReadZip64Fields(tail.data() + nName, nExtra, {&nSize, &nStored}))
        return "its local header lacks its zip64 sizes";
    const uint16_t nLocalTime = uint16_t(Le(h + 10, 2));
    const bool bSizesFollow = (e.nFlags & kFlagSizesFollow) != 0;
    // With its sizes after its data, an entry's encryption header is checked against the high byte
    // of its time (its CRC is not known beforehand): the archive reader takes the directory's, unzip
    // the local header's. The rest of the time is checked by no one.
    if (bSizesFollow && (e.nFlags & kFlagEncrypted) && nLocalTime >> 8 != e.nTime >> 8)
        return "its local header's time differs from the directory's in the byte its password is checked by";
    const LocalHeader local{Le(h + 14, 4), nStored, nSize, nLocalTime};
    const LocalForm* form = LocalFormOf(e, local);
    if (!form)
    {
        // Named for the field that no form explains: the CRC, when a form holds the sizes and the CRC
        // is not the directory's. A local header that holds the directory's CRC was written by one
        // who knew it, and so the sizes: those are what differ (a stored size of 0 beside it).
        if (local.nCrc != e.nCrc && FormOf(e, local, false))
            return "its local header's checksum differs from the directory's";
        return "its sizes differ between its local header, " + std::to_string(nSize) + " bytes and " +
               std::to_string(nStored) + " stored, and the directory, " + std::to_string(e.nSize) + " and " +
               std::to_string(e.nStored);
    }
    // A writer that set the flag but wrote no descriptor leaves the next entry right after the data;
    // its local header must then hold all three.
    const bool bNoDescriptor = bSizesFollow && form == &kLocalForms[0] && nBound - nDataAt == e.nStored;
    if (e.nStored > nBound - nDataAt)
        return "its " + std::to_string(e.nStored) + " stored bytes run past " +
               (nBound == dir.nDirAt ? std::string("the directory's start") : std::string("the next entry"));
    if (bSizesFollow && !bNoDescriptor)
    {
        // The descriptor after the data: a mark (optional), the CRC, the stored size and the size,
        // of 4 bytes each or, in zip64, of 8. Any of these forms that agrees with the directory will
        // do: whichever the writer chose, an undamaged one agrees.
        uint8_t d[24];
        const size_t nRoom = size_t(std::min<uint64_t>(sizeof d, nBound - nDataAt - e.nStored));
        if (nRoom < 12 || !readAt(source, nDataAt + e.nStored, d, nRoom))
            return "its data descriptor is not there after its data";
        bool bAgrees = false;
        for (const size_t at : {size_t(0), size_t(4)})
        {
            if (at == 4 && std::memcmp(d, "PK\x07\x08", 4) != 0) continue;
            for (const size_t w : {size_t(4), size_t(8)})
                bAgrees |= at + 4 + 2 * w <= nRoom && Le(d + at, 4) == e.nCrc &&
                           (w == 4 ? Le(d + at + 4, 4) : Le64(d + at + 4)) == e.nStored &&
                           (w == 4 ? Le(d + at + 4 + w, 4) : Le64(d + at + 4 + w)) == e.nSize;
        }
        if (!bAgrees) return "its data descriptor's checksum or sizes differ from the directory's";
    }
    const uint64_t nHeader = (e.nFlags & kFlagEncrypted) ? kEncryptionHeader : 0;
    if (e.nStored < nHeader) return "its stored bytes are fewer than its encryption header";
    const uint64_t nData = e.nStored - nHeader;
    if ((e.nMethod == 0 && nData != e.nSize) ||
        (e.nMethod == 8 && e.nSize / uint64_t(kMaxInflateRatio) > nData))
        return "its size of " + std::to_string(e.nSize) + " bytes is not what its " + std::to_string(nData) +
               " stored bytes " + (e.nMethod == 0 ? "hold" : "can inflate to");
    return std::string();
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
    pack->_nArchiveBytes = 0;
    pack->_directory = ZipDirectory();
    if (pack->_pArchive) std::fclose(pack->_pArchive);
    pack->_pArchive = nullptr;
    pack->_bArchiveRefused = false;
    pack->_bArchiveDamaged = false;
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

namespace
{
// Reads nBytes at offset at of a file without moving a shared position: reads of several threads
// may check their entries at once.
bool PreadAll(int fd, uint64_t at, void* out, size_t nBytes)
{
    for (size_t done = 0; done < nBytes;)
    {
        if (at + done > uint64_t(INT64_MAX)) return false;
        const ssize_t n = pread(fd, static_cast<uint8_t*>(out) + done, nBytes - done, off_t(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool ReadFileAt(void* source, uint64_t at, void* out, size_t nBytes)
{
    return PreadAll(fileno(static_cast<FILE*>(source)), at, out, nBytes);
}

// The archive as PhysicsFS reads it: the very file whose directory ReadDirectory read (a
// descriptor of its own, not the path opened again), with each entry's local header as the
// directory has it. CheckEntry makes sure the two agree before PhysicsFS reads an entry; PhysicsFS
// compares them again, more narrowly than zip allows: the version needed to extract (writers of
// zip64 set it in one header only) and the CRC and sizes of an entry whose sizes follow its data (a
// writer to a pipe leaves a value of its own there). Both are shown as the directory's (the
// version) or as zip's "after the data" (zeros). PhysicsFS reads zip64 extra fields only in an
// archive with a zip64 end record, which one whose offsets and counts fit needs not have: the
// directory's fields that say "in the zip64 extra field" are shown with the values it holds.
struct CheckedArchive
{
    int fd = -1;
    uint64_t nBytes = 0;
    // Each entry's local header that lies before the directory, by offset, with its version.
    std::vector<std::pair<uint64_t, uint16_t>> headers;
    // The directory's 4-byte fields shown with another value, by offset (ZipDirectory::zip64Fields).
    std::vector<std::pair<uint64_t, uint32_t>> fields;
    ~CheckedArchive()
    {
        if (fd >= 0) close(fd);
    }
};

// One PhysicsFS stream over the archive (PhysicsFS duplicates it for every open entry). PhysicsFS
// reads a directory a field at a time: the bytes are read ahead in a window.
struct CheckedStream
{
    std::shared_ptr<const CheckedArchive> archive;
    uint64_t at = 0;
    std::vector<uint8_t> window;
    uint64_t windowAt = 0;
};

const size_t kLocalVersionAt = 4, kLocalCrcAt = 14, kLocalNameLengthAt = 26;
const size_t kStreamWindow = size_t(1) << 16;

// Reads n bytes at offset from of the archive into out, as PhysicsFS is to see them.
bool ReadChecked(const CheckedArchive& a, uint64_t from, uint8_t* out, size_t n)
{
    if (!PreadAll(a.fd, from, out, n)) return false;
    // The headers whose version, CRC or sizes lie in [from, from + n).
    const uint64_t to = from + n;
    auto h = std::lower_bound(a.headers.begin(), a.headers.end(), from,
                              [](const std::pair<uint64_t, uint16_t>& x, uint64_t v)
                              { return x.first + kLocalNameLengthAt <= v; });
    for (; h != a.headers.end() && h->first + kLocalVersionAt < to; ++h)
        for (uint64_t i = std::max(from, h->first + kLocalVersionAt); i < std::min(to, h->first + kLocalNameLengthAt);
             ++i)
        {
            const uint64_t k = i - h->first;
            if (k < kLocalVersionAt + 2)
                out[i - from] = uint8_t(h->second >> (8 * (k - kLocalVersionAt)));
            else if (k >= kLocalCrcAt)
                out[i - from] = 0;
        }
    auto f = std::lower_bound(a.fields.begin(), a.fields.end(), from,
                              [](const std::pair<uint64_t, uint32_t>& x, uint64_t v) { return x.first + 4 <= v; });
    for (; f != a.fields.end() && f->first < to; ++f)
        for (uint64_t i = std::max(from, f->first); i < std::min(to, f->first + 4); ++i)
            out[i - from] = uint8_t(f->second >> (8 * (i - f->first)));
    return true;
}

PHYSFS_sint64 StreamRead(PHYSFS_Io* io, void* buf, PHYSFS_uint64 len)
{
    CheckedStream& s = *static_cast<CheckedStream*>(io->opaque);
    const CheckedArchive& a = *s.archive;
    if (s.at >= a.nBytes) return 0;
    const size_t n = size_t(std::min<uint64_t>({len, a.nBytes - s.at, uint64_t(INT64_MAX)}));
    uint8_t* out = static_cast<uint8_t*>(buf);
    if (n >= kStreamWindow)
    {
        if (!ReadChecked(a, s.at, out, n)) return -1;
    }
    else
    {
        if (s.at < s.windowAt || s.at + n > s.windowAt + s.window.size())
        {
            s.window.resize(size_t(std::min<uint64_t>(kStreamWindow, a.nBytes - s.at)));
            s.windowAt = s.at;
            if (!ReadChecked(a, s.at, s.window.data(), s.window.size()))
            {
                s.window.clear();
                return -1;
            }
        }
        std::memcpy(out, s.window.data() + (s.at - s.windowAt), n);
    }
    s.at += n;
    return PHYSFS_sint64(n);
}

PHYSFS_sint64 StreamWrite(PHYSFS_Io*, const void*, PHYSFS_uint64)
{
    return -1;
}

int StreamSeek(PHYSFS_Io* io, PHYSFS_uint64 offset)
{
    CheckedStream& s = *static_cast<CheckedStream*>(io->opaque);
    if (offset > s.archive->nBytes) return 0;
    s.at = offset;
    return 1;
}

PHYSFS_sint64 StreamTell(PHYSFS_Io* io)
{
    return PHYSFS_sint64(static_cast<CheckedStream*>(io->opaque)->at);
}

PHYSFS_sint64 StreamLength(PHYSFS_Io* io)
{
    return PHYSFS_sint64(static_cast<CheckedStream*>(io->opaque)->archive->nBytes);
}

PHYSFS_Io* NewStream(const std::shared_ptr<const CheckedArchive>& archive, uint64_t at);

PHYSFS_Io* StreamDuplicate(PHYSFS_Io* io)
{
    const CheckedStream& s = *static_cast<CheckedStream*>(io->opaque);
    return NewStream(s.archive, s.at);
}

int StreamFlush(PHYSFS_Io*)
{
    return 1;
}

void StreamDestroy(PHYSFS_Io* io)
{
    delete static_cast<CheckedStream*>(io->opaque);
    delete io;
}

PHYSFS_Io* NewStream(const std::shared_ptr<const CheckedArchive>& archive, uint64_t at)
{
    PHYSFS_Io* io = new PHYSFS_Io{};
    io->version = 0;
    io->opaque = new CheckedStream{archive, at, {}, 0};
    io->read = &StreamRead;
    io->write = &StreamWrite;
    io->seek = &StreamSeek;
    io->tell = &StreamTell;
    io->length = &StreamLength;
    io->duplicate = &StreamDuplicate;
    io->flush = &StreamFlush;
    io->destroy = &StreamDestroy;
    return io;
}

// The stream PhysicsFS mounts for an archive of nBytes open as file, whose directory is dir; null
// when the file cannot be opened again.
PHYSFS_Io* CheckedArchiveStream(FILE* file, uint64_t nBytes, const rvDataPack::ZipDirectory& dir)
{
    auto archive = std::make_shared<CheckedArchive>();
    archive->fd = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
    if (archive->fd < 0) return nullptr;
    archive->nBytes = nBytes;
    archive->headers.reserve(dir.entries.size());
    for (const auto& [name, e] : dir.entries)
        if (e.nLocalAt < dir.nDirAt && dir.nDirAt - e.nLocalAt >= kLocalHeader)
            archive->headers.emplace_back(e.nLocalAt, e.nVersion);
    std::sort(archive->headers.begin(), archive->headers.end());
    archive->fields = dir.zip64Fields;
    std::sort(archive->fields.begin(), archive->fields.end());
    return NewStream(archive, 0);
}
} // namespace

void rvDataPack::Mount()
{
    if (!PHYSFS_isInit()) PHYSFS_init(kProgramName);
    // PhysicsFS is given the file opened here (a regular file only: a plain open would wait for
    // ever on a FIFO) whose directory this reader has read whole: the directory is the one thing
    // PhysicsFS reads of a hostile archive at its mount, and each entry is checked against it
    // before PhysicsFS reads the entry. The path is never opened again, so what PhysicsFS reads is
    // what was checked.
    uint64_t nArchiveBytes = 0;
    FILE* archive = rvOpenRegularFile(kArchivePath, UINT64_MAX, &nArchiveBytes, &_sMountError);
    const int nErr = errno;
    if (!archive)
    {
        // Something is there that cannot be read: the reads say so, not that their file is missing.
        _bArchiveRefused = nErr != ENOENT && nErr != ENOTDIR;
        return;
    }
    ZipDirectory directory;
    _sMountError = ReadDirectory(&ReadFileAt, archive, nArchiveBytes, directory);
    if (_sMountError.empty() && PHYSFS_isInit())
    {
        // PhysicsFS reads the file read here, through the stream (which it destroys at the unmount).
        PHYSFS_Io* io = CheckedArchiveStream(archive, nArchiveBytes, directory);
        PHYSFS_getLastErrorCode(); // the reason of a failed mount is its own
        if (io && PHYSFS_mountIo(io, kArchivePath, nullptr, 1))
        {
            _sPassword = kArchivePassword;
            _nArchiveBytes = static_cast<int64_t>(std::min<uint64_t>(nArchiveBytes, INT64_MAX));
            _directory = std::move(directory);
            _pArchive = archive;
            return;
        }
        if (io) io->destroy(io);
    }
    std::fclose(archive);
    _bArchiveRefused = true;
    _bArchiveDamaged = true;
    if (_sMountError.empty())
    {
        // Kept for the caller that cannot go on without the archive (the player names it).
        const PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
        const char* why = code != PHYSFS_ERR_OK ? PHYSFS_getErrorByCode(code) : nullptr;
        const bool bReason = why && *why;
        _sMountError = std::string("the archive reader (PhysicsFS) cannot mount it") + (bReason ? ": " : "") +
                       (bReason ? why : "");
    }
}

const char* rvDataPack::ArchivePath()
{
    return kArchivePath;
}

template <class Vec>
bool rvDataPack::ReadArchive(const std::string& key, Vec& bytes, size_t nMaxBytes, std::string& why,
                             bool (*pfnStop)(), bool* pbStopped)
{
    std::string name = key;
    const auto entry = _directory.entries.find(key);
    PHYSFS_Stat stat;
    if (!IsMounted() && !_sMountError.empty() && _bArchiveRefused)
    {
        // What is wrong with the archive's bytes is said with the remedy; what the system says of
        // the path follows the archive's name ("is not a regular file", "cannot be opened: ...").
        const std::string archive = std::string("cannot be read: the data archive \"") + kArchivePath + "\" ";
        why = _bArchiveDamaged ? archive + "cannot be opened; " + _sMountError + kRepackHint : archive + _sMountError;
        return false;
    }
    if (entry == _directory.entries.end())
    {
        // Not an entry of the archive: a folder (zip names folders only in its entries' names), or
        // nothing.
        const bool folder =
            IsMounted() && PHYSFS_stat(name.c_str(), &stat) && stat.filetype == PHYSFS_FILETYPE_DIRECTORY;
        why = folder ? "is a folder" : "is missing";
        return false;
    }
    // The entry is there: from here on every failure is damage to the archive (the password is
    // the program's own, so a refused one means a damaged encryption header), or a form of zip the
    // reader does not take. PhysicsFS's reason is added where its call failed.
    const std::string archive = std::string("the archive \"") + kArchivePath + "\"";
    const std::string again = kRepackHint;
    const auto damaged = [&](const std::string& how, PHYSFS_ErrorCode code = PHYSFS_ERR_OK)
    {
        const char* physfs = code != PHYSFS_ERR_OK ? PHYSFS_getErrorByCode(code) : nullptr;
        why = "is damaged in " + archive + " (" + how + (physfs && *physfs ? std::string(": ") + physfs : "") + ")" +
              again;
        return false;
    };
    const ZipEntry& e = entry->second;
    const std::string how = CheckEntry(&ReadFileAt, _pArchive, _directory, key, e);
    if (!how.empty()) return damaged(how);
    if (!(e.nFlags & kFlagEncrypted))
    {
        why = "is not encrypted in " + archive + " as tools/pack-data encrypts it" + again;
        return false;
    }
    // AES marks its entries with a method of its own (the one it encrypted stays in its extra field).
    if (e.nMethod == kMethodAes)
    {
        why = "is encrypted in " + archive + " in a way the reader does not take (AES), not as tools/pack-data "
              "encrypts it" + again;
        return false;
    }
    if (e.nMethod != 0 && e.nMethod != 8)
    {
        why = "is compressed in " + archive + " by a method the reader does not take (" + std::to_string(e.nMethod) +
              ")" + again;
        return false;
    }
    if (e.nSize > uint64_t(INT_MAX))
    {
        why = "is larger than the reader takes (2 GB) in " + archive;
        return false;
    }
    if (e.nSize > nMaxBytes)
    {
        why = "is larger than " + std::to_string(nMaxBytes) + " bytes";
        return false;
    }
    if (!_sPassword.empty()) name += kPasswordSeparator + _sPassword;

    PHYSFS_getLastErrorCode(); // clears the code an earlier call left
    PhysFile file{PHYSFS_openRead(name.c_str())};
    if (!file.f)
    {
        // The password is the program's own: an encryption header that refuses it is damaged.
        const PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
        if (code == PHYSFS_ERR_BAD_PASSWORD) return damaged("its encryption header does not match the password");
        return damaged("it cannot be opened", code);
    }
    // The length an entry declares is only a claim: no entry inflates to more than the deflate
    // ratio allows of the whole archive, and the buffer grows with the bytes that really arrive,
    // so a lying entry costs what its data holds, not what it says. It doubles, and takes the
    // declared length once a quarter of it has arrived: a long entry's bytes move once, before
    // half of them are there (doubled to the end, a 271 MB timeline held 256 MB twice while they
    // moved), and a lying entry reserves at most four times what its data holds.
    const PHYSFS_sint64 length = PHYSFS_fileLength(file.f);
    if (length < 0 || length > MaxEntryBytes(_nArchiveBytes))
        return damaged("its length is more than the archive can hold");
    if (uint64_t(length) != e.nSize) return damaged("the archive reader gives it another length than the directory");
    const size_t total = static_cast<size_t>(length);
    Vec read;
    read.reserve(std::min(total, kReadChunk));
    uint32_t crc = 0;
    while (read.size() < total)
    {
        if (pfnStop && pfnStop())
        {
            if (pbStopped) *pbStopped = true;
            why = "was not read whole: a stop was asked for";
            return false;
        }
        const size_t at = read.size();
        const size_t n = std::min(kReadChunk, total - at);
        if (at + n > read.capacity())
            read.reserve(2 * read.capacity() >= total / 2 ? total : 2 * read.capacity());
        read.resize(at + n);
        // A truncated or corrupt entry (or a wrong password that slipped past the check
        // byte) delivers fewer bytes than its length: that is a failed read. Its reason is the one
        // this read left, not one an earlier call left (the open looks the name up before it
        // takes the password off it).
        PHYSFS_getLastErrorCode();
        if (PHYSFS_readBytes(file.f, read.data() + at, n) != static_cast<PHYSFS_sint64>(n))
            return damaged("its data ends early or does not inflate", PHYSFS_getLastErrorCode());
        crc = Crc32(crc, read.data() + at, n);
    }
    if (crc != e.nCrc) return damaged("its checksum does not match");
    bytes.swap(read);
    return true;
}

template <class Vec>
bool rvDataPack::ReadDisk(const std::string& path, Vec& bytes, size_t nMaxBytes, std::string& why)
{
    // Regular files only, of at most kMaxDiskFileBytes: a FIFO or a device is not waited on.
    const uint64_t nBound = std::min<uint64_t>(std::min<uint64_t>(kMaxDiskFileBytes, INT_MAX), nMaxBytes);
    return rvReadRegularFile(path, nBound, bytes, &why);
}

template <class Vec>
bool rvDataPack::Read(const rvDataPath& path, Vec& bytes, bool forceOS, size_t nMaxBytes, std::string& why,
                      bool (*pfnStop)(), bool* pbStopped)
{
    why.clear();
    MountIfNeeded(); // a pack held across an Unmount mounts again at its next read
    // A name outside Data/ (or with a zero byte, which would be opened cut short) is opened by
    // neither the archive nor the disk: both refuse it alike.
    if (!path.IsUsable())
    {
        why = path.Why();
        return false;
    }
    const bool ok = forceOS ? ReadDisk(path.DiskPath(), bytes, nMaxBytes, why)
                            : ReadArchive(path.ArchiveKey(), bytes, nMaxBytes, why, pfnStop, pbStopped);
    if (ok) why = bytes.empty() ? "is empty" : "";
    return ok;
}

namespace
{
// Where a read's reason goes when its caller did not ask for it.
std::string& Why(std::string* psWhy, std::string& local)
{
    return psWhy ? *psWhy : local;
}
} // namespace

uint8_t* rvDataPack::ReadAll(const rvDataPath& path, int& size, bool forceOS, std::string* psWhy)
{
    size = 0;
    std::vector<uint8_t> bytes;
    std::string local;
    if (!Read(path, bytes, forceOS, SIZE_MAX, Why(psWhy, local)))
    {
        Report(path.Named(), forceOS, 0);
        return nullptr;
    }
    uint8_t* out = new uint8_t[bytes.size()];
    if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), out);
    size = static_cast<int>(bytes.size());
    Report(path.Named(), forceOS, size);
    return out;
}

bool rvDataPack::ReadInto(const rvDataPath& path, std::vector<uint8_t>& data, bool forceOS,
                          std::string* psWhy)
{
    std::string local;
    bool ok = Read(path, data, forceOS, SIZE_MAX, Why(psWhy, local));
    Report(path.Named(), forceOS, ok ? static_cast<int>(data.size()) : 0);
    return ok;
}

bool rvDataPack::ReadInto(const rvDataPath& path, std::vector<char>& data, bool forceOS, std::string* psWhy)
{
    return ReadBounded(path, data, SIZE_MAX, forceOS, psWhy);
}

bool rvDataPack::ReadStoppable(const rvDataPath& path, std::string& text, bool (*pfnStop)(), bool* pbStopped,
                               std::string* psWhy)
{
    *pbStopped = false;
    std::string local;
    const bool ok = Read(path, text, false, SIZE_MAX, Why(psWhy, local), pfnStop, pbStopped);
    Report(path.Named(), false, ok ? static_cast<int>(text.size()) : 0);
    return ok;
}

bool rvDataPack::ReadBounded(const rvDataPath& path, std::vector<char>& data, size_t nMaxBytes, bool forceOS,
                             std::string* psWhy)
{
    std::string local;
    bool ok = Read(path, data, forceOS, nMaxBytes, Why(psWhy, local));
    Report(path.Named(), forceOS, ok ? static_cast<int>(data.size()) : 0);
    return ok;
}

FILE* rvDataPack::OpenAsFILE(const rvDataPath& path, std::string* psWhy)
{
    std::vector<uint8_t> bytes;
    std::string local;
    std::string& why = Why(psWhy, local);
    FILE* out = nullptr;
    if (Read(path, bytes, false, SIZE_MAX, why))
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
            why = std::string("cannot be copied to a temporary file: ") + std::strerror(errno);
    }
    Report(path.Named(), false, out ? static_cast<int>(bytes.size()) : 0);
    return out;
}
