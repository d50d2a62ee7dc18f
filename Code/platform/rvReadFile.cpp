#include "rvReadFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void Say(std::string* psWhy, std::string why)
{
    if (psWhy) *psWhy = std::move(why);
}

template <class Bytes> bool ReadWhole(const std::string& path, uint64_t nMaxBytes, Bytes& bytes, std::string* psWhy)
{
    uint64_t nSize = 0;
    FILE* f = rvOpenRegularFile(path, nMaxBytes, &nSize, psWhy);
    if (!f) return false;
    Bytes read(static_cast<size_t>(nSize), 0);
    const size_t n = nSize > 0 ? std::fread(&read[0], 1, read.size(), f) : 0;
    const bool bError = std::ferror(f) != 0;
    std::fclose(f);
    if (bError || n != read.size())
    {
        Say(psWhy, bError ? "cannot be read" : "became shorter while it was read");
        errno = 0;
        return false;
    }
    bytes.swap(read);
    return true;
}
} // namespace

FILE* rvOpenRegularFile(const std::string& path, uint64_t nMaxBytes, uint64_t* pnSize, std::string* psWhy)
{
    if (pnSize) *pnSize = 0;
    // O_NONBLOCK: opening a FIFO must not wait for a writer. It is taken off again before the
    // stream reads, so a regular file reads as usual.
    const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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
    FILE* f = fd >= 0 && nErr == 0 ? fdopen(fd, "rb") : nullptr;
    if (f)
    {
        if (pnSize) *pnSize = uint64_t(st.st_size);
        return f;
    }
    if (nErr == 0) nErr = errno;
    if (fd >= 0) close(fd);
    Say(psWhy, rvWhyNotOpened(nErr, nMaxBytes));
    errno = nErr;
    return nullptr;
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
