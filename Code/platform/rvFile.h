#pragma once
// Saving a file without ever destroying the one already there: the bytes go to a temporary
// file beside the target, of a name no other save uses (two saves of one file at once each
// write their own, and the last rename wins whole), every write and the close are checked, and
// only then is the temporary file renamed over the target. The new file keeps the old one's
// mode; a symbolic link at the path stays a link and the file it leads to is replaced (links
// that lead round in a loop are refused); a read-only file is not replaced. On any failure the
// temporary file is removed, the target keeps its old bytes and false is returned, the cause
// reported on stderr or, with psWhy given, put there for a caller that names the file in words of
// its own (nothing is said then). The temporary file's name is the file's own, cut short where
// its suffix would pass the file system's limit of a name: a name that is legal can be saved.
#include <string>

bool rvSaveFile(const std::string& path, const std::string& bytes, std::string* psWhy = nullptr);

// The same save into the file named sLeaf (a name, no "/") of a folder open as nFolder, which
// stays open: the temporary file is made in that folder (never through a link) and renamed there,
// so that a link put at sLeaf is replaced, not followed. False with the cause in sWhy (nothing is
// said). For a writer that has found the folder itself (rvWritableDataPath).
bool rvSaveFileAt(int nFolder, const std::string& sLeaf, const std::string& bytes, std::string& sWhy);
