#pragma once
// Where the player may write a file because a data file names it (a game's recording): the one
// rule of a write that follows a timeline, not a person's own action.
//
// The name is first a data path (rvDataPath: inside "Data/" as written) of the one kind of file
// written there (its suffix, ".input"). Then the disk is asked, for the links a folder unpacked
// from an archive may carry: the folder the file goes into, resolved (every link in it followed),
// lies inside the data folder resolved; and a name that is a symbolic link leads, link after link
// (each read as the system reads it, relative to its own folder; a bounded chain), to a file of
// the same kind inside the data folder, also when the last link leads to no file yet. Otherwise
// the name is refused with its reason and where the link or folder leads, and nothing is created
// or changed outside Data/. A link that stays inside Data/ is written through, and "Data" itself
// may be a link to another folder (another disk): inside is inside the folder it leads to.
//
// The write is made in the folder so found, opened from the data folder down a folder at a time,
// never through a link: the temporary file is created there (never through a link) and renamed
// there, so that a link put at the name or a folder swapped for a link meanwhile leads nothing out
// of Data/. The name's links are walked as every save walks them (rvFollowLinks).
//
// The files a person saves in the editor (timelines, presets, settings) are not written through
// here: their saves follow links as the person's own action (rvSaveFile).
#include "rvDataPath.h"

#include <string>

class rvWritableDataPath
{
public:
    // The name as a data file gives it, the suffix of the only files written there (".input") and
    // what is written, for a refusal's words ("a recording"). The disk is asked now.
    rvWritableDataPath(const rvDataPath& path, const char* pszSuffix, const char* pszWhat);

    // False when the name is refused: it or a link leads outside Data/ or to another kind of
    // file. A folder that is missing is not a refusal: it is the write's failure (Save).
    bool IsRefused() const { return _eState == State::Refused; }
    // Why the name is refused or cannot be written, for a message "<file> <why>"; empty when it
    // may be written.
    const std::string& Why() const { return _sWhy; }
    // The file a write would replace: absolute, its folder resolved, for telling that two names
    // lead to one file; empty when the name is refused or cannot be written.
    std::string Target() const;

    // Writes the bytes (the disk is asked again: links may have changed since): true when written;
    // otherwise false with sWhy for a message "<file> <why>" (a refusal as Why() says it, or
    // "cannot be written: <cause>"), nothing said.
    bool Save(const std::string& bytes, std::string& sWhy) const;
    // The write Save makes once it has asked the disk: into the folder as this found it, without
    // asking again. Whatever has changed on the way since, no link is followed: a folder swapped
    // for a link meanwhile fails the write, named where it leads ("lies in a folder that leads
    // outside ..."), and nothing is written. Apart from Save so that the disk can be changed between
    // the finding and the write, as another process may do between Save's two steps.
    bool SaveAsFound(const std::string& bytes, std::string& sWhy) const;

private:
    enum class State
    {
        Writable,
        Refused,
        Unwritable,
    };
    void Resolve();

    rvDataPath _Path;
    const char* _pszSuffix;
    const char* _pszWhat;
    State _eState = State::Writable;
    std::string _sWhy;
    std::string _sData;   // the data folder, resolved
    std::string _sFolder; // the file's folder, resolved
    std::string _sLeaf;   // the file's name in it
};
