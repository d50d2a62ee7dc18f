#include "rvWritableDataPath.h"

#include "rvEscape.h"
#include "rvEndsWith.h"
#include "rvFile.h"
#include "rvFollowLinks.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{
const char* const kLeadsOut = "leads outside the data folder \"Data/\"";

// Where a folder that does not resolve leads: resolved part by part as far as its parts are there,
// the rest (from the first part missing, which nothing on the disk follows) joined as written.
std::string WhereMissing(const std::string& folder)
{
    std::string done = folder[0] == '/' ? "/" : rvRealPath(".");
    std::vector<std::string> parts;
    for (const auto& part : std::filesystem::path(folder))
        if (part != "/" && !part.empty()) parts.push_back(part.string());
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const std::string next = rvRealPath(rvJoinPath(done, parts[i]));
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

// Where a folder leads now: resolved, or as far as its parts are there.
std::string WhereNow(const std::string& folder)
{
    const std::string real = rvRealPath(folder);
    return real.empty() ? WhereMissing(folder) : real;
}

// True when a resolved path lies inside (or is) the resolved data folder.
bool Inside(const std::string& path, const std::string& data)
{
    if (data == "/") return true;
    return path.compare(0, data.size(), data) == 0 &&
           (path.size() == data.size() || path[data.size()] == '/');
}

// Opens a folder found inside the data folder (both resolved) from the data folder down, a folder
// at a time and never through a link: a folder on the way swapped for a link since it was found is
// not opened, wherever the link leads. Its descriptor, or -1 with errno set.
int OpenBelow(const std::string& data, const std::string& folder)
{
    int fd = open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t at = data == "/" ? 1 : data.size() + 1; fd >= 0 && at < folder.size();)
    {
        size_t end = folder.find('/', at);
        if (end == std::string::npos) end = folder.size();
        const int next =
            openat(fd, folder.substr(at, end - at).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        close(fd);
        errno = error;
        fd = next;
        at = end + 1;
    }
    return fd;
}
} // namespace

rvWritableDataPath::rvWritableDataPath(const rvDataPath& path, const char* pszSuffix, const char* pszWhat)
    : _Path(path), _pszSuffix(pszSuffix), _pszWhat(pszWhat)
{
    Resolve();
}

std::string rvWritableDataPath::Target() const
{
    return _eState == State::Writable ? rvJoinPath(_sFolder, _sLeaf) : std::string();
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
    _sData = rvRealPath("Data");
    if (_sData.empty())
    {
        _sWhy = std::string("cannot be written: ") + std::strerror(errno);
        return;
    }
    // From the name as written (relative to the working folder), link after link, each folder on
    // the way inside Data/ before anything in it is asked of the disk.
    const rvLinkStep end = rvFollowLinks(
        _Path.DiskPath(),
        [this](const rvLinkStep& step)
        {
            const std::string where = step.sFolder.empty() ? WhereMissing(step.sFolderNamed) : step.sFolder;
            if (Inside(where, _sData)) return true;
            // A name that is a link says where its links lead; a name in a folder that leads out
            // (itself a link, or one of its parents), where that folder is.
            _sWhy = step.nLinks
                        ? std::string("is a link that ") + kLeadsOut + ", to " +
                              rvQuoted(rvJoinPath(where, step.sLeaf))
                        : std::string("lies in a folder that ") + kLeadsOut + ", to " + rvQuoted(where);
            return false;
        });
    if (end.bStopped)
    {
        _eState = State::Refused;
        return;
    }
    if (end.nError)
    {
        _sWhy = std::string("cannot be written: ") + std::strerror(end.nError);
        return;
    }
    // The file written: the name's own kind, or the kind a link leads to.
    if (end.nLinks && !rvEndsWith(end.sLeaf, _pszSuffix))
    {
        _eState = State::Refused;
        _sWhy = "is a link to " + rvQuoted(rvJoinPath(end.sFolder, end.sLeaf)) + ", not an " + notKind;
        return;
    }
    _eState = State::Writable;
    _sWhy.clear();
    _sFolder = end.sFolder;
    _sLeaf = end.sLeaf;
}

bool rvWritableDataPath::Save(const std::string& bytes, std::string& sWhy) const
{
    // The disk as it is now.
    return rvWritableDataPath(_Path, _pszSuffix, _pszWhat).SaveAsFound(bytes, sWhy);
}

bool rvWritableDataPath::SaveAsFound(const std::string& bytes, std::string& sWhy) const
{
    if (_eState != State::Writable)
    {
        sWhy = _sWhy;
        return false;
    }
    const int folder = OpenBelow(_sData, _sFolder);
    if (folder < 0)
    {
        // A folder swapped for a link out of Data/ since it was found is named as found at load.
        const int error = errno;
        const std::string where = WhereNow(_sFolder);
        sWhy = Inside(where, _sData)
                   ? std::string("cannot be written: ") + std::strerror(error)
                   : std::string("lies in a folder that ") + kLeadsOut + ", to " + rvQuoted(where);
        return false;
    }
    std::string why;
    const bool saved = rvSaveFileAt(folder, _sLeaf, bytes, why);
    close(folder);
    if (!saved) sWhy = "cannot be written: " + why;
    return saved;
}
