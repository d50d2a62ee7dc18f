#pragma once
// Small stand-ins for the operating-system services the program uses.
#include <cstdint>
#include <string>
#include <vector>

namespace rvPlatform
{
// Keeps the program's arguments; called once from main.
void SetCommandLine(int argc, char** argv);
// The whole command line: program path first, then every argument, joined with blanks.
const std::string& GetCommandLine();

// A message box: reported as an error (rvReport), "<caption>: <text>"; never blocks.
void MessageBox(const char* text, const char* caption);
// Opens a web page in the user's browser (xdg-open, detached). Returns false when it could not start.
bool OpenWebPage(const std::string& url);
// A monotonic counter: every call returns a value greater than the one before.
int64_t NextUniqueId();

// The running program's file (/proc/self/exe), and the working directory; empty when unknown.
std::string ExecutablePath();
std::string WorkingDirectory();
// The source tree this program was configured from, when executable is the program in its own
// build folder (a build outside the repository reads the repository's data); else empty.
std::string BuildSourceTree(const std::string& executable);
// A data archive or demo timeline the data-root search found but could not use, and why ("is not
// a regular file", "is a loop of symbolic links", "cannot be opened: Permission denied":
// rvWhyNotOpened's phrases; "is a symbolic link that leads nowhere"), or a "Data" that is no folder
// ("is not a folder").
struct SkippedData
{
    const char* pszWhat; // "data archive", "demo timeline" or "data folder"
    std::string sPath;   // "<folder>/Data/Morvane-ZQ4.sts", "<folder>/Data/seq/_DemoFull_.seq" or "<folder>/Data"
    std::string sWhy;
};

// The folder the player reads its data from ("Data/..." paths are relative to it). The candidates
// are the working directory, the folders above the executable (nearest first; build/morvane: the
// repository root) and sourceTree, each once: the first that holds the data archive (a regular
// file) wins, and only when none does, the first that holds the demo timeline (an unpacked
// checkout); a "Data" folder holding neither does not count. Empty when none does. tried, when
// given, lists the candidates in order; skipped, the archives and timelines that are there but
// cannot be used (no regular file: a FIFO, a device, a folder, a loop of links; a link that
// leads nowhere; a file the user may not read, found by opening it as its reader does) and the
// "Data" that is no folder, at most one for each candidate, in the order they were looked at.
std::string FindDataRoot(const std::string& workingDirectory, const std::string& executable,
                         const std::string& sourceTree = std::string(),
                         std::vector<std::string>* tried = nullptr,
                         std::vector<SkippedData>* skipped = nullptr);
} // namespace rvPlatform
