#pragma once
// Reading a file from the disk when, and only when, it is a regular file of a bounded size.
//
// A path a data file names may lead anywhere: to a FIFO (whose open blocks until some writer
// comes, so the loading pass would never see Escape or a signal), to a device such as /dev/zero
// (read until memory runs out), to a folder, or to a sparse file of gigabytes. Every read from
// the disk goes through here: the path is opened without waiting, looked at through the open
// descriptor (so it cannot be swapped between the check and the read), and read only when it is
// a regular file of at most the caller's bound.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The largest file read whole from the disk (a model, an effect's data, a preset, a settings file).
constexpr uint64_t kMaxDiskFileBytes = uint64_t(256) << 20;

// Opens path for reading when it is a regular file of at most nMaxBytes bytes; *pnSize is set to
// its size. Returns the stream (the caller closes it), or null and why not in *psWhy (a phrase:
// "is missing", "is a folder", "is not a regular file" (a FIFO, a device), "is a loop of symbolic
// links", "is larger than 268435456 bytes", or "cannot be opened: " and the system's reason) and
// errno (ENODEV: not a regular file, EISDIR, EFBIG: too large, or the system's error: ENOENT for
// a path that leads nowhere, ELOOP...).
//
// *psIdentity (when given) is set to what tells the file opened apart (rvFileIdentity), read from
// the descriptor opened: the file whose bytes the stream reads, whatever name or link led to it.
FILE* rvOpenRegularFile(const std::string& path, uint64_t nMaxBytes, uint64_t* pnSize, std::string* psWhy = nullptr,
                        std::string* psIdentity = nullptr);

// What tells a file on the disk apart from every other and from itself before a change:
// "<device>:<inode>:<size>:<modification time>:<change time>" (times to the nanosecond). Every name
// of one file (a symbolic or hard link, another spelling) has the same; a file rewritten has
// another, also one rewritten in place with its size and modification time kept (its change time
// moves), and one renamed over it (another inode). Empty when nothing is at the path. It looks at the path (following its links): rvOpenRegularFile gives the
// identity of the file it opened, which cannot change between the look and the read.
std::string rvFileIdentity(const std::string& path);

// Reads the nSize bytes of a stream rvOpenRegularFile opened into bytes and closes it; false (bytes
// untouched, the reason in *psWhy: "cannot be read", "became shorter while it was read") otherwise.
// pfnStop, when given, is asked between two pieces of kReadPieceBytes: once it says stop, the read
// ends (false, *pbStopped set), so a long read hears a stop within it.
constexpr size_t kReadPieceBytes = size_t(16) << 20;
bool rvReadOpenedFile(FILE* pFile, uint64_t nSize, std::vector<uint8_t>& bytes, std::string* psWhy = nullptr,
                      bool (*pfnStop)() = nullptr, bool* pbStopped = nullptr);
bool rvReadOpenedFile(FILE* pFile, uint64_t nSize, std::string& bytes, std::string* psWhy = nullptr,
                      bool (*pfnStop)() = nullptr, bool* pbStopped = nullptr);

// The phrase rvOpenRegularFile gives for its errno nErr ("is missing" for ENOENT...).
std::string rvWhyNotOpened(int nErr, uint64_t nMaxBytes = UINT64_MAX);

// Reads such a file whole into bytes; false (bytes untouched, the reason in *psWhy) otherwise,
// also when it does not read whole (cut while read: errno is then 0).
bool rvReadRegularFile(const std::string& path, uint64_t nMaxBytes, std::vector<uint8_t>& bytes,
                       std::string* psWhy = nullptr);
bool rvReadRegularFile(const std::string& path, uint64_t nMaxBytes, std::vector<char>& bytes,
                       std::string* psWhy = nullptr);
bool rvReadRegularFile(const std::string& path, uint64_t nMaxBytes, std::string& bytes, std::string* psWhy = nullptr);
