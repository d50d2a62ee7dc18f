#pragma once
// The one rule for a file that a data file names beside itself: a glTF model's buffers and images,
// an OBJ model's material libraries.
//
// The name, as the naming file writes it (a URI once its escapes are decoded), is relative to the
// folder of the naming file. It is refused, with its reason and before anything is opened, when it
// is written from the disk's root ("/etc/x.bin"), when it leads out of Data/ or climbs above the
// start of the path (rvDataPath's reasons), and when it leads out of the naming file's folder
// ("../other/x.bin"; "nodir/../x.bin" and "../m/x.bin" from "Data/m/" stay inside). A name that is
// not refused is read as every data file is (a symbolic link a user put inside Data/ is followed),
// and a file that is not there is named with the reason the read found ("is missing").
#include "rvDataPath.h"

#include <string>

// Why a name is refused when it leads out of the naming file's folder.
extern const char* const kOutsideNamingFolderWhy; // "lies outside the model's folder"

struct rvBesidePath
{
    rvDataPath path;              // the file, when usable
    const char* pszWhy = nullptr; // why it is not read; null when it may be
    bool IsUsable() const { return pszWhy == nullptr; }
};

// The file sName names beside the file at namer (a usable data path).
rvBesidePath rvPathBeside(const rvDataPath& namer, const std::string& sName);
