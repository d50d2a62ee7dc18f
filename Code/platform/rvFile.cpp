#include "rvFile.h"

#include "rvFollowLinks.h"
#include "rvMessage.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Creates a temporary file of a name no other save (of this or another process) uses, beside
// the file leaf in the open folder; never through a link planted there (O_EXCL, O_NOFOLLOW). The
// name is the file's own with a suffix, the file's cut short where the two would pass the folder's
// limit of a name's length (a legal name stays savable). The mode is 0666 less the umask, as a new
// file would get. Its descriptor, or -1 with errno set.
int CreateUniqueTemp(int folder, const std::string& leaf, std::string& temp)
{
    static std::atomic<unsigned> s_counter{0};
    const unsigned long long seed =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<unsigned long long>(getpid()) << 32);
    const long limit = fpathconf(folder, _PC_NAME_MAX);
    const size_t nameMax = limit > 0 ? static_cast<size_t>(limit) : 255;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        char suffix[64];
        std::snprintf(suffix, sizeof(suffix), ".%d-%u-%llx.saving", static_cast<int>(getpid()), s_counter++,
                      (seed * 6364136223846793005ull + static_cast<unsigned>(attempt)) >> 40);
        const size_t suffixSize = std::strlen(suffix);
        temp = leaf.substr(0, nameMax > suffixSize ? nameMax - suffixSize : 0) + suffix;
        const int fd =
            openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
        {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool Fail(const std::string& path, const char* cause, std::string* psWhy)
{
    if (psWhy)
    {
        *psWhy = cause;
        return false;
    }
    rvReport(rvMessageKind::Error, "cannot save %s: %s\n", rvQuoted(path).c_str(), cause);
    return false;
}
} // namespace

bool rvSaveFileAt(int nFolder, const std::string& sLeaf, const std::string& bytes, std::string& sWhy)
{
    struct stat st;
    const bool exists = fstatat(nFolder, sLeaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // A read-only file is not replaced behind its owner's back (root's access() ignores the
    // mode bits, hence both tests). access() names other causes itself: a read-only file
    // system (EROFS) is not a read-only file.
    if (exists && S_ISREG(st.st_mode))
    {
        const bool readOnly = (st.st_mode & 0222) == 0;
        if (readOnly || faccessat(nFolder, sLeaf.c_str(), W_OK, 0) != 0)
        {
            sWhy = readOnly || errno == EACCES ? "the file is read-only" : std::strerror(errno);
            return false;
        }
    }

    std::string temp;
    const int fd = CreateUniqueTemp(nFolder, sLeaf, temp);
    if (fd < 0)
    {
        sWhy = std::strerror(errno);
        return false;
    }
    int error = 0;
    if (exists && S_ISREG(st.st_mode))
    {
        // The new file keeps the old one's owner where that is allowed (root saving a user's
        // file), and its mode.
        if ((st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd, st.st_uid, st.st_gid) != 0 &&
            errno != EPERM)
            error = errno;
        if (!error && fchmod(fd, st.st_mode & 07777) != 0) error = errno;
    }
    if (!error && !WriteAll(fd, bytes)) error = errno;
    // On the disk before the rename: a crash right after it must not leave an empty file.
    if (!error && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    // Renamed within the folder: a link put at the file's name meanwhile is replaced, not followed.
    if (!error && renameat(nFolder, temp.c_str(), nFolder, sLeaf.c_str()) != 0) error = errno;
    if (!error) return true;
    unlinkat(nFolder, temp.c_str(), 0);
    sWhy = std::strerror(error ? error : EIO);
    return false;
}

bool rvSaveFile(const std::string& path, const std::string& bytes, std::string* psWhy)
{
    // The file written: the path itself, or the file a symbolic link at the path leads to (the link
    // stays a link). Links that lead round in a loop are refused with the system's reason.
    const rvLinkStep target = rvFollowLinks(path);
    if (target.nError) return Fail(path, std::strerror(target.nError), psWhy);
    if (target.sLeaf.empty()) return Fail(path, std::strerror(EISDIR), psWhy);
    const int folder = open(target.sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return Fail(path, std::strerror(errno), psWhy);
    std::string why;
    const bool saved = rvSaveFileAt(folder, target.sLeaf, bytes, why);
    close(folder);
    return saved || Fail(path, why.c_str(), psWhy);
}
