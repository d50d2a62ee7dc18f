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
// The folder the player reads its data from ("Data/..." paths are relative to it): the first of
// the working directory, the folders above the executable (nearest first; build/morvane: the
// repository root) and sourceTree that holds the data archive or the demo timeline; a "Data"
// folder holding neither does not count. Empty when none does; tried, when given, then lists
// the folders looked at, in order.
std::string FindDataRoot(const std::string& workingDirectory, const std::string& executable,
                         const std::string& sourceTree = std::string(),
                         std::vector<std::string>* tried = nullptr);
} // namespace rvPlatform
