/*
 * Opens a path only when it is a regular file no larger than a given bound, and reads an opened
 * file whole, giving in each case the same phrases of why it failed. rvReadRegularFile goes
 * through ReadWhole: rvOpenRegularFile checks the file through its own descriptor and hands back a
 * stream and its size, and ReadOpened reads exactly that size and closes the stream.
 * rvFileIdentity and the identity from an open give one string, so a caller can compare the two to
 * tell whether the file changed since it was read.
 */
#include "rvReadFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The reason is optional: nothing is written when the caller passed no string.
void Say(std::string* psWhy, std::string why)
{
    if (psWhy) *psWhy = std::move(why);
}

// Two stats give the same string only when device, inode, size and both times match.
std::string IdentityOf(const struct stat& st)
{
    // The change time too: a rewrite in place that keeps the size and puts the modification time
    // back (touch -d, a copy keeping times) still moves it, and no user can set it.
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

// f is closed on every path, so the caller never closes it after this call. bytes is replaced only
// on success and is left as it was after a failure or a stop.
template <class Bytes>
bool ReadOpened(FILE* f, uint64_t nSize, Bytes& bytes, std::string* psWhy, bool (*pfnStop)() = nullptr,
                bool* pbStopped = nullptr)
{
    if (pbStopped) *pbStopped = false;
    // Its room is taken as it is read, a piece at a time (a stop looked for between two): the first
    // piece is not kept waiting while the whole is filled.
    const size_t nWhole = static_cast<size_t>(nSize);
    // Without a stop function the whole size is read in one piece, so a stop can never come
    // between pieces.
    const size_t nPiece = pfnStop ? kReadPieceBytes : nWhole;
    Bytes read;
    read.reserve(nWhole);
    size_t n = 0;
    while (n < nWhole)
    {
        // n > 0: at least the first piece is always read before a stop is looked for.
        if (pfnStop && n > 0 && pfnStop())
        {
            std::fclose(f);
            if (pbStopped) *pbStopped = true;
            Say(psWhy, "was not read: a stop was asked for");
            errno = 0;
            return false;
        }
        const size_t nWant = std::min(nPiece, nWhole - n);
        read.resize(n + nWant);
        const size_t nGot = std::fread(&read[n], 1, nWant, f);
        n += nGot;
        // A short fread ends the loop; ferror then tells a read error apart from a file that
        // shrank after it was sized.
        if (nGot != nWant) break;
    }
    const bool bError = std::ferror(f) != 0;
    std::fclose(f);
    if (bError || n != nWhole)
    {
        Say(psWhy, bError ? "cannot be read" : "became shorter while it was read");
        // errno is cleared so that the reason is carried by psWhy alone.
        errno = 0;
        return false;
    }
    bytes.swap(read);
    return true;
}

template <class Bytes> bool ReadWhole(const std::string& path, uint64_t nMaxBytes, Bytes& bytes, std::string* psWhy)
{
    uint64_t nSize = 0;
    FILE* f = rvOpenRegularFile(path, nMaxBytes, &nSize, psWhy);
    // When the open fails, it has already set psWhy, and ReadOpened is not called.
    return f && ReadOpened(f, nSize, bytes, psWhy);
}
} // namespace

FILE* rvOpenRegularFile(const std::string& path, uint64_t nMaxBytes, uint64_t* pnSize, std::string* psWhy,
                        std::string* psIdentity)
{
    if (pnSize) *pnSize = 0;
    if (psIdentity) psIdentity->clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer. It is taken off again before the
    // stream reads, so a regular file reads as usual.
    const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // An empty path counts as missing without a call to open; otherwise errno is open's reason.
    int nErr = path.empty() ? ENOENT : errno;
    struct stat st;
    if (fd >= 0)
    {
        nErr = 0;
        if (fstat(fd, &st) != 0)
            nErr = errno;
        else if (!S_ISREG(st.st_mode))
            nErr = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        else if (st.st_size < 0 || uint64_t(st.st_size) > nMaxBytes)
            nErr = EFBIG;
        else
        {
            const int flags = fcntl(fd, F_GETFL);
            if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) nErr = errno;
        }
    }
    // On success the stream owns fd; on failure fd is still open and is closed below.
    FILE* f = fd >= 0 && nErr == 0 ? fdopen(fd, "rb") : nullptr;
    if (f)
    {
        if (pnSize) *pnSize = uint64_t(st.st_size);
        if (psIdentity) *psIdentity = IdentityOf(st);
        return f;
    }
    // nErr is 0 here only when fdopen failed, so its errno becomes the reason.
    if (nErr == 0) nErr = errno;
    if (fd >= 0) close(fd);
    Say(psWhy, rvWhyNotOpened(nErr, nMaxBytes));
    // errno is left as the reason, so a caller without psWhy can still call rvWhyNotOpened on it.
    errno = nErr;
    return nullptr;
}

std::string rvFileIdentity(const std::string& path)
{
    struct stat st;
    // stat follows links, so the identity is the target's; an empty path or a failed stat gives
    // "".
    return !path.empty() && stat(path.c_str(), &st) == 0 ? IdentityOf(st) : std::string();
}

bool rvReadOpenedFile(FILE* pFile, uint64_t nSize, std::vector<uint8_t>& bytes, std::string* psWhy,
                      bool (*pfnStop)(), bool* pbStopped)
{
    return ReadOpened(pFile, nSize, bytes, psWhy, pfnStop, pbStopped);
}

bool rvReadOpenedFile(FILE* pFile, uint64_t nSize, std::string& bytes, std::string* psWhy, bool (*pfnStop)(),
                      bool* pbStopped)
{
    return ReadOpened(pFile, nSize, bytes, psWhy, pfnStop, pbStopped);
}

std::string rvWhyNotOpened(int nErr, uint64_t nMaxBytes)
{
    switch (nErr)
    {
    case ENODEV: return "is not a regular file";
    case EISDIR: return "is a folder";
    case EFBIG: return "is larger than " + std::to_string(nMaxBytes) + " bytes";
    case ENOENT: return "is missing";
    case ELOOP: return "is a loop of symbolic links";
    default: return std::string("cannot be opened: ") + std::strerror(nErr);
    }
}

bool rvReadRegularFile(const std::string& path, uint64_t nMaxBytes, std::vector<uint8_t>& bytes, std::string* psWhy)
{
    return ReadWhole(path, nMaxBytes, bytes, psWhy);
}

bool rvReadRegularFile(const std::string& path, uint64_t nMaxBytes, std::vector<char>& bytes, std::string* psWhy)
{
    return ReadWhole(path, nMaxBytes, bytes, psWhy);
}

bool rvReadRegularFile(const std::string& path, uint64_t nMaxBytes, std::string& bytes, std::string* psWhy)
{
    return ReadWhole(path, nMaxBytes, bytes, psWhy);
}
