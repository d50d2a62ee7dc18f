#include "rvWritableDataPath.h"

#include "rvEscape.h"
#include "rvEndsWith.h"
#include "rvFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Links followed from the name at most, as many as the system follows.
const int kMaxLinks = 40;

const char* const kLeadsOut = "leads outside the data folder \"Data/\"";

// The path with every link followed, absolute; empty (errno set) when a part of it is missing.
std::string Real(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return std::string();
    std::string out(real);
    std::free(real);
    return out;
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Where a folder that does not resolve leads: resolved part by part as far as its parts are there,
// the rest (from the first part missing, which nothing on the disk follows) joined as written.
std::string WhereMissing(const std::string& folder)
{
    std::string done = folder[0] == '/' ? "/" : Real(".");
    std::vector<std::string> parts;
    for (const auto& part : std::filesystem::path(folder))
        if (part != "/" && !part.empty()) parts.push_back(part.string());
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const std::string next = Real(Join(done, parts[i]));
        if (next.empty())
        {
            std::filesystem::path rest(done);
            for (; i < parts.size(); ++i)
                rest /= parts[i];
            return rest.lexically_normal().string();
        }
        done = next;
    }
    return done;
}

// True when a resolved path lies inside (or is) the resolved data folder.
bool Inside(const std::string& path, const std::string& data)
{
    if (data == "/") return true;
    return path.compare(0, data.size(), data) == 0 &&
           (path.size() == data.size() || path[data.size()] == '/');
}
} // namespace

rvWritableDataPath::rvWritableDataPath(const rvDataPath& path, const char* pszSuffix, const char* pszWhat)
    : _Path(path), _pszSuffix(pszSuffix), _pszWhat(pszWhat)
{
    Resolve();
}

std::string rvWritableDataPath::Target() const
{
    return _eState == State::Writable ? Join(_sFolder, _sLeaf) : std::string();
}

void rvWritableDataPath::Resolve()
{
    _eState = State::Refused;
    _sFolder.clear();
    _sLeaf.clear();
    const std::string notKind =
        std::string("\"") + _pszSuffix + "\" file: " + _pszWhat + " is written only to one";
    if (!_Path.IsUsable())
    {
        _sWhy = _Path.Why();
        return;
    }
    if (!rvEndsWith(_Path.DiskPath(), _pszSuffix))
    {
        _sWhy = "is not an " + notKind;
        return;
    }
    _eState = State::Unwritable;
    _sData = Real("Data");
    if (_sData.empty())
    {
        _sWhy = std::string("cannot be written: ") + std::strerror(errno);
        return;
    }
    // From the name as written (relative to the working folder), link after link.
    std::string named = _Path.DiskPath();
    for (int links = 0;; ++links)
    {
        const size_t slash = named.rfind('/');
        const std::string folder = slash == 0 ? "/" : named.substr(0, slash);
        const std::string leaf = named.substr(slash + 1);
        const std::string real = Real(folder);
        const int error = errno;
        const std::string where = real.empty() ? WhereMissing(folder) : real;
        if (!Inside(where, _sData))
        {
            // A name that is a link says where its links lead; a name in a folder that leads out
            // (itself a link, or one of its parents), where that folder is.
            _eState = State::Refused;
            _sWhy = links ? std::string("is a link that ") + kLeadsOut + ", to " + rvQuoted(Join(where, leaf))
                          : std::string("lies in a folder that ") + kLeadsOut + ", to " + rvQuoted(where);
            return;
        }
        if (real.empty())
        {
            _sWhy = std::string("cannot be written: ") + std::strerror(error);
            return;
        }
        const std::string at = Join(real, leaf);
        struct stat st;
        const bool there = lstat(at.c_str(), &st) == 0;
        if (!there && errno != ENOENT)
        {
            _sWhy = std::string("cannot be written: ") + std::strerror(errno);
            return;
        }
        if (!there || !S_ISLNK(st.st_mode))
        {
            // The file written: the name's own kind, or the kind a link leads to.
            if (links && !rvEndsWith(leaf, _pszSuffix))
            {
                _eState = State::Refused;
                _sWhy = "is a link to " + rvQuoted(at) + ", not an " + notKind;
                return;
            }
            _eState = State::Writable;
            _sWhy.clear();
            _sFolder = real;
            _sLeaf = leaf;
            return;
        }
        if (links == kMaxLinks)
        {
            _sWhy = std::string("cannot be written: ") + std::strerror(ELOOP);
            return;
        }
        char buf[PATH_MAX];
        const ssize_t n = readlink(at.c_str(), buf, sizeof(buf));
        if (n <= 0 || size_t(n) == sizeof(buf))
        {
            _sWhy = std::string("cannot be written: ") + std::strerror(n < 0 ? errno : ENAMETOOLONG);
            return;
        }
        const std::string link(buf, size_t(n));
        named = link[0] == '/' ? link : Join(real, link);
    }
}

bool rvWritableDataPath::Save(const std::string& bytes, std::string& sWhy) const
{
    // The disk as it is now.
    rvWritableDataPath now(_Path, _pszSuffix, _pszWhat);
    if (now._eState != State::Writable)
    {
        sWhy = now._sWhy;
        return false;
    }
    const int folder = open(now._sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
    {
        sWhy = std::string("cannot be written: ") + std::strerror(errno);
        return false;
    }
    // The folder opened is the one found: a part of its path swapped for a link since is seen
    // here, where the system names the folder it opened.
    char buf[PATH_MAX];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(folder)).c_str(), buf, sizeof(buf) - 1);
    if (n > 0 && !Inside(std::string(buf, size_t(n)), now._sData))
    {
        close(folder);
        sWhy = std::string("lies in a folder that ") + kLeadsOut + ", to " +
               rvQuoted(std::string(buf, size_t(n)));
        return false;
    }
    std::string why;
    const bool saved = rvSaveFileAt(folder, now._sLeaf, bytes, why);
    close(folder);
    if (!saved) sWhy = "cannot be written: " + why;
    return saved;
}
