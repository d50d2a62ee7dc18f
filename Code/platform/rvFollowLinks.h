#pragma once
// The file a name leads to through the symbolic links at its end, as the system follows them: link
// after link, each relative one read from the folder of its link, at most kMaxFollowedLinks of them
// (as many as the system follows). The folder of each name on the way is resolved (every link in it
// followed) before anything in it is read, and a caller may look at each step and end the walk
// there (a writer that keeps within one folder). The last link may lead to no file yet: the walk
// ends at the name it gives. The one walk of every save (rvSaveFile, rvWritableDataPath).
#include <functional>
#include <string>

// Links followed from a name at most, as many as the system follows.
constexpr int kMaxFollowedLinks = 40;

struct rvLinkStep
{
    std::string sFolderNamed; // the name's folder as written, or as the link before gives it
    std::string sFolder;      // that folder resolved, absolute; empty when it does not resolve
    std::string sLeaf;        // the name in that folder (empty for a name spelled as a folder)
    int nLinks = 0;           // the links followed to reach this name
    int nError = 0;           // why the walk ended here short of its file (an errno), or 0
    bool bStopped = false;    // the caller ended the walk here
};

// The last step of the walk from sPath: the file it leads to (or the name a last link gives, no
// file yet), the step where it failed (nError: a folder missing, ELOOP past the bound, a link that
// cannot be read), or the one the caller stopped at. visit, when given, sees every step once its
// folder is resolved (or found missing: sFolder empty, nError set) and before the name in it is
// read; false ends the walk there.
rvLinkStep rvFollowLinks(const std::string& sPath,
                         const std::function<bool(const rvLinkStep&)>& visit = nullptr);

// The path with every link followed, absolute; empty (errno set) when a part of it is missing.
std::string rvRealPath(const std::string& sPath);
// A name in a folder: "a" and "b" give "a/b", "/" and "b" give "/b".
std::string rvJoinPath(const std::string& sFolder, const std::string& sName);
