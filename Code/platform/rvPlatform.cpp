#include "rvPlatform.h"
#include "rvAssert.h"
#include "rvMessage.h"
#include "rvReadFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace rvPlatform
{
namespace
{
std::string g_commandLine;
std::atomic<int64_t> g_uniqueId{0};
// What makes a folder the data root: the archive, or the demo timeline beside it on disk.
const char* const kDataArchive = "Data/Morvane-ZQ4.sts";
const char* const kDemoTimeline = "Data/seq/_DemoFull_.seq";
} // namespace

void AssertFailed(const char* expr, const char* file, int line)
{
    rvReport(rvMessageKind::Error, "Assertion failed: %s, file %s, line %d", expr, file, line);
    std::abort();
}

void SetCommandLine(int argc, char** argv)
{
    g_commandLine.clear();
    for (int i = 0; i < argc; ++i)
    {
        if (i) g_commandLine += ' ';
        g_commandLine += argv[i];
    }
}

const std::string& GetCommandLine()
{
    return g_commandLine;
}

void MessageBox(const char* text, const char* caption)
{
    const bool bCaption = caption && *caption;
    rvReport(rvMessageKind::Error, "%s%s%s", bCaption ? caption : "", bCaption ? ": " : "", text ? text : "");
}

bool OpenWebPage(const std::string& url)
{
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return false;
    // xdg-open hands the page to the browser and returns quickly; reap it so no zombie stays.
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int64_t NextUniqueId()
{
    return ++g_uniqueId;
}

std::string ExecutablePath()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

std::string WorkingDirectory()
{
    char path[PATH_MAX];
    return getcwd(path, sizeof(path)) ? std::string(path) : std::string();
}

namespace
{
// Whether path is a regular file the program can read: yes, no (nothing there, or a path through a
// file), or "unusable" with why (something else is there: a FIFO, a device, a folder, a loop of
// links, a link that leads nowhere, a file it may not read).
enum class Probe
{
    File,
    Absent,
    Unusable,
};

Probe ProbeFile(const std::string& path, std::string& why)
{
    // stat, not open: a device is never opened by the search. A regular file is opened as its
    // reader opens it, so a file the user may not read is found here and not by the reader.
    struct stat st;
    int nErr = stat(path.c_str(), &st) == 0 ? (S_ISREG(st.st_mode) ? 0 : S_ISDIR(st.st_mode) ? EISDIR : ENODEV)
                                            : errno;
    if (nErr == 0)
    {
        uint64_t nBytes = 0;
        FILE* f = rvOpenRegularFile(path, UINT64_MAX, &nBytes, &why);
        if (f)
        {
            std::fclose(f);
            return Probe::File;
        }
        return Probe::Unusable;
    }
    if (nErr == ENOENT && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    {
        why = "is a symbolic link that leads nowhere";
        return Probe::Unusable;
    }
    if (nErr == ENOENT || nErr == ENOTDIR) return Probe::Absent;
    why = rvWhyNotOpened(nErr);
    return Probe::Unusable;
}
} // namespace

std::string BuildSourceTree(const std::string& executable)
{
#if defined(MORVANE_SOURCE_DIR) && defined(MORVANE_BINARY_DIR)
    // Only for the program in its own build folder: a copy elsewhere, or an installed one, does
    // not read the tree of the machine it was built on.
    char resolved[PATH_MAX];
    const std::string build = std::string(realpath(MORVANE_BINARY_DIR, resolved) ? resolved : MORVANE_BINARY_DIR) + "/";
    if (executable.compare(0, build.size(), build) == 0) return MORVANE_SOURCE_DIR;
#else
    (void)executable;
#endif
    return std::string();
}

std::string FindDataRoot(const std::string& workingDirectory, const std::string& executable,
                         const std::string& sourceTree, std::vector<std::string>* tried,
                         std::vector<SkippedData>* skipped)
{
    // The working directory, the folders above the executable nearest first ("/a/b/morvane":
    // "/a/b", "/a", "/"), then the source tree of the build.
    std::vector<std::string> candidates;
    if (!workingDirectory.empty()) candidates.push_back(workingDirectory);
    std::string folder = executable;
    for (size_t slash = folder.rfind('/'); slash != std::string::npos; slash = folder.rfind('/'))
    {
        folder.resize(slash);
        candidates.push_back(folder.empty() ? "/" : folder);
    }
    if (!sourceTree.empty()) candidates.push_back(sourceTree);
    std::vector<std::string> folders;
    for (const std::string& root : candidates)
        if (std::find(folders.begin(), folders.end(), root) == folders.end()) folders.push_back(root);
    if (tried) *tried = folders;
    if (skipped) skipped->clear();
    // The packed archive anywhere first: an unpacked checkout in the working folder does not hide
    // the archive beside the program. A folder is named as skipped once, and not at all when it
    // is taken for its timeline (the archive's mount then says what is wrong with it).
    std::vector<SkippedData> found;
    std::vector<size_t> foundIn;
    std::string root;
    for (const char* what : {kDataArchive, kDemoTimeline})
    {
        const char* pszWhat = what == kDataArchive ? "data archive" : "demo timeline";
        for (size_t i = 0; i < folders.size() && root.empty(); ++i)
        {
            const std::string data = (folders[i] == "/" ? std::string() : folders[i]) + "/Data";
            const std::string path = data + (what + 4);
            std::string why;
            const Probe probe = ProbeFile(path, why);
            const bool named = std::find(foundIn.begin(), foundIn.end(), i) != foundIn.end();
            struct stat st;
            if (probe == Probe::File)
                root = folders[i];
            else if (probe == Probe::Unusable && !named)
            {
                found.push_back({pszWhat, path, why});
                foundIn.push_back(i);
            }
            else if (probe == Probe::Absent && !named && stat(data.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            {
                // "Data" is there, but no folder (a file, a device, a FIFO): named as what it is.
                found.push_back({"data folder", data, "is not a folder"});
                foundIn.push_back(i);
            }
        }
    }
    if (skipped)
        for (size_t k = 0; k < found.size(); ++k)
            if (folders[foundIn[k]] != root) skipped->push_back(found[k]);
    return root;
}
} // namespace rvPlatform
