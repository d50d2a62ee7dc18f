#pragma once
// The one spelling of a data file's path, and the one rule of where a data file may lie.
//
// Timelines, models and other data files name their files as their authors wrote them:
// "Data/img/x.png", "./Data/img/x.png", "Data//img//x.png", "Data/img/./x.png",
// "Data\\img\\x.png" or "Data/img/nodir/../x.png" all name the file "Data/img/x.png". A name is
// parsed once into an rvDataPath, and every reader of a data file (from the archive or from the
// disk) and every key of a shared asset takes that value: the archive and the disk read the same
// file for it, and the items that name it share it.
//
// A data file lies inside the data folder "Data/" of the working folder: the spelled path's
// first part is "Data" (as written, case and all). Anything else is refused with its reason and
// never opened: an absolute path ("/etc/passwd"), one that leaves Data/ ("Data/../o.mp3",
// "Music/o.mp3", "data/o.mp3") or climbs above where it starts ("../x"), a name holding a zero
// byte (which a system call would read cut short, as another file), an empty name, and one
// spelled as a folder (a trailing "/", "/." or "/..", or "Data" itself). The names are not asked
// of the disk ("nodir" need not exist): a symbolic link a user put inside Data/ is theirs and is
// followed when the file is opened.
//
// Files a user picks in the editor (presets, settings) are not data a timeline names: they keep
// their paths as given and do not come through here.
#include <cstddef>
#include <string>

class rvDataPath
{
public:
    // Names no file (refused as "is missing").
    rvDataPath();
    // The path named by a timeline or data file, as written.
    rvDataPath(const std::string& sNamed);
    // A name of the program's own, written in its code as a literal ("Data/img/x.png"): all of it
    // but the closing zero, so that a zero byte inside it is part of the name and refuses it
    // ("Data/a\0b.png" names no file, not "Data/a").
    template <size_t N> rvDataPath(const char (&aszNamed)[N]) : rvDataPath(std::string(aszNamed, N - 1)) {}
    // A char buffer filled at run time (read from a file, printed into) is not a literal: its
    // length is not its size, and it does not become a data path unasked. A std::string of it
    // does.
    template <size_t N> rvDataPath(char (&aszNamed)[N]) = delete;
    // A name the program holds as a C string (a constant of its own). Null names no file. Explicit:
    // a name read from a file is a std::string, and its c_str() would end at a zero byte it holds,
    // naming another file, so no reader takes one unasked.
    explicit rvDataPath(const char* pszNamed);

    // True when the name lies inside Data/ and may be read.
    bool IsUsable() const { return _pszWhy == nullptr; }
    // True when the name is written from the disk's root ("/dev/zero"): refused, and it names no
    // file beside another either, whatever folder a reader would join it to.
    bool IsAbsolute() const;
    // The name as written, for messages and for what a read reports.
    const std::string& Named() const { return _sNamed; }
    // The archive entry of the file ("Data/img/x.png"); empty when refused.
    const std::string& ArchiveKey() const { return _sNormal; }
    // The file on the disk, relative to the working folder: the same spelling as the key.
    const std::string& DiskPath() const { return _sNormal; }
    // Why the name is refused, for a message "<file> <why>"; empty when it is usable.
    const char* Why() const { return _pszWhy ? _pszWhy : ""; }

private:
    std::string _sNamed;
    std::string _sNormal;
    const char* _pszWhy = nullptr;
};

// The reasons of a refused name, for a message "<file> <why>".
extern const char* const kNoFilePathWhy;      // "" (and a null name)
extern const char* const kZeroBytePathWhy;    // "Data/a\0b.png"
extern const char* const kAbsolutePathWhy;    // "/etc/passwd"
extern const char* const kClimbingPathWhy;    // "../x", "Data/../../x"
extern const char* const kOutsideDataPathWhy; // "Data/../o.mp3", "x.png", "data/x.png"
extern const char* const kFolderPathWhy;      // "Data/x/", "Data/x/.", "Data"
