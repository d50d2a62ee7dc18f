#pragma once
// The one spelling of a data file's path.
//
// Timelines, presets and models name their files as their authors wrote them: "Data/img/x.png",
// "./Data/img/x.png", "Data//img//x.png", "Data/img/./x.png" or "Data/img/nodir/../x.png" all name
// the file "Data/img/x.png". Every read of a data file (from the archive or from the disk) and every
// key of a shared asset takes the path in this one spelling, so that each of them reads the same
// file and the items that name it share it.
#include <string>

// The path with its "." and empty parts dropped and each ".." taken back over the part before it
// (the names are not asked of the disk: "nodir" need not exist); a leading "/" (a path from the
// disk's root) is kept, a trailing one dropped. False, and out empty, when a ".." climbs above
// where the path starts ("../x", "Data/../../x"): such a path names no data file. "", "." and
// "Data/.." give "" (no file).
bool rvNormalDataPath(const std::string& path, std::string& out);

// What a read says of a path rvNormalDataPath refuses, for a message "<file> <why>".
extern const char* const kClimbingPathWhy;
