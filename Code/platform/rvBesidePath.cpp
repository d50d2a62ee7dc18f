#include "rvBesidePath.h"

const char* const kOutsideNamingFolderWhy = "lies outside the model's folder";

rvBesidePath rvPathBeside(const rvDataPath& namer, const std::string& sName)
{
    rvBesidePath beside;
    // A name from the disk's root names no file beside another, whatever it is joined to.
    const rvDataPath alone(sName);
    if (sName.empty() || alone.IsAbsolute() || !namer.IsUsable())
    {
        beside.pszWhy = alone.IsAbsolute() ? kAbsolutePathWhy : kNoFilePathWhy;
        return beside;
    }
    // The naming file's folder as its path spells it ("Data/m"): every usable path has one.
    const std::string& sNamer = namer.DiskPath();
    const std::string sFolder = sNamer.substr(0, sNamer.find_last_of('/'));
    beside.path = rvDataPath(sFolder + "/" + sName);
    const std::string& sKey = beside.path.DiskPath();
    if (!beside.path.IsUsable())
        beside.pszWhy = beside.path.Why();
    else if (sKey.size() <= sFolder.size() + 1 || sKey.compare(0, sFolder.size(), sFolder) != 0 ||
             sKey[sFolder.size()] != '/')
        beside.pszWhy = kOutsideNamingFolderWhy;
    return beside;
}
