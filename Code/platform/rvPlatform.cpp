#include "rvPlatform.h"
#include "rvAssert.h"
#include "rvMessage.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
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
bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
                         const std::string& sourceTree, std::vector<std::string>* tried)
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
    if (tried) tried->clear();
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const std::string& root = candidates[i];
        if (std::find(candidates.begin(), candidates.begin() + i, root) != candidates.begin() + i) continue;
        const std::string base = root == "/" ? std::string() : root;
        if (IsFile(base + "/" + kDataArchive) || IsFile(base + "/" + kDemoTimeline)) return root;
        if (tried) tried->push_back(root);
    }
    return std::string();
}
} // namespace rvPlatform
