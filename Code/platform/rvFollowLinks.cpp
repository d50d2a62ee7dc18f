/*
 * Walks a path through the symbolic links at its end: each pass splits the name at its last slash,
 * resolves the folder, then lstat's the leaf. A link's target becomes the next name, a relative
 * one joined to the resolved folder. One rvLinkStep is reused across passes, so nLinks counts the
 * links followed.
 */
#include "rvFollowLinks.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

std::string rvRealPath(const std::string& sPath)
{
    char* real = realpath(sPath.c_str(), nullptr);
    if (!real) return std::string();
    std::string out(real);
    std::free(real);
    return out;
}

std::string rvJoinPath(const std::string& sFolder, const std::string& sName)
{
    return sFolder.empty() || sFolder.back() == '/' ? sFolder + sName : sFolder + "/" + sName;
}

rvLinkStep rvFollowLinks(const std::string& sPath, const std::function<bool(const rvLinkStep&)>& visit)
{
    rvLinkStep step;
    std::string named = sPath;
    for (;; ++step.nLinks)
    {
        const size_t slash = named.rfind('/');
        // A name with no slash lies in "."; "/x" gives "/" and "x"; "a/" gives an empty leaf.
        step.sFolderNamed = slash == std::string::npos ? "." : slash == 0 ? "/" : named.substr(0, slash);
        step.sLeaf = slash == std::string::npos ? named : named.substr(slash + 1);
        step.sFolder = rvRealPath(step.sFolderNamed);
        // errno is still realpath's here, since rvRealPath returns at once when it fails.
        step.nError = step.sFolder.empty() ? errno : 0;
        if (visit && !visit(step))
        {
            step.bStopped = true;
            return step;
        }
        if (step.nError) return step;
        const std::string at = rvJoinPath(step.sFolder, step.sLeaf);
        struct stat st;
        if (lstat(at.c_str(), &st) != 0)
        {
            // No file there yet: the walk ends at its name.
            if (errno != ENOENT) step.nError = errno;
            return step;
        }
        if (!S_ISLNK(st.st_mode)) return step;
        if (step.nLinks == kMaxFollowedLinks)
        {
            step.nError = ELOOP;
            return step;
        }
        char buf[PATH_MAX];
        const ssize_t n = readlink(at.c_str(), buf, sizeof(buf));
        // A read that fills the whole buffer may be cut short, so it is refused; readlink adds no
        // terminator, hence the length n.
        if (n <= 0 || size_t(n) == sizeof(buf))
        {
            step.nError = n < 0 ? errno : ENAMETOOLONG;
            return step;
        }
        const std::string link(buf, size_t(n));
        named = link[0] == '/' ? link : rvJoinPath(step.sFolder, link);
    }
}
