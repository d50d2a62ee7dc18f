// The one rule for a file a data file names beside itself (glTF buffers and images, OBJ material
// libraries): relative to the naming file's folder, never from the disk's root, out of Data/ or out
// of that folder.
#include "rvBesidePath.h"

#include <gtest/gtest.h>

TEST(BesidePath, NamesRelativeToTheNamingFilesFolderAndRefusesTheRest)
{
    const struct
    {
        const char* namer;
        const char* name;
        const char* key; // the file read, when usable
        const char* why; // else
    } cases[] = {
        {"Data/m/model.gltf", "a.bin", "Data/m/a.bin", nullptr},
        {"./Data/m/x/../model.gltf", "a.bin", "Data/m/a.bin", nullptr},
        {"Data/m/model.gltf", "sub/a.bin", "Data/m/sub/a.bin", nullptr},
        {"Data/m/model.gltf", "nodir/../a.bin", "Data/m/a.bin", nullptr},
        {"Data/m/model.gltf", "../m/a.bin", "Data/m/a.bin", nullptr},
        {"Data/m/model.gltf", "sub\\a.bin", "Data/m/sub/a.bin", nullptr},
        {"Data/m/model.gltf", "a+b c.bin", "Data/m/a+b c.bin", nullptr},
        {"Data/model.obj", "lib.mtl", "Data/lib.mtl", nullptr},
        {"Data/m/model.gltf", "../a.bin", nullptr, kOutsideNamingFolderWhy},
        {"Data/m/model.gltf", "../mm/a.bin", nullptr, kOutsideNamingFolderWhy},
        {"Data/m/model.gltf", "..", nullptr, kFolderPathWhy},
        {"Data/m/model.gltf", "sub/", nullptr, kFolderPathWhy},
        {"Data/m/model.gltf", "../../a.bin", nullptr, kOutsideDataPathWhy},
        {"Data/m/model.gltf", "../../../a.bin", nullptr, kClimbingPathWhy},
        {"Data/m/model.gltf", "/etc/passwd", nullptr, kAbsolutePathWhy},
        {"Data/m/model.gltf", "\\etc\\passwd", nullptr, kAbsolutePathWhy},
        {"Data/m/model.gltf", "", nullptr, kNoFilePathWhy},
        {"m/model.gltf", "a.bin", nullptr, kNoFilePathWhy}, // the naming file is no data file
        {"m/model.gltf", "/etc/x", nullptr, kAbsolutePathWhy},
    };
    for (const auto& c : cases)
    {
        const rvBesidePath beside = rvPathBeside(rvDataPath(std::string(c.namer)), c.name);
        EXPECT_EQ(beside.IsUsable(), c.key != nullptr) << c.namer << " " << c.name;
        if (c.key)
            EXPECT_EQ(beside.path.DiskPath(), c.key) << c.name;
        else
            EXPECT_STREQ(beside.pszWhy, c.why) << c.namer << " " << c.name;
    }
    const rvBesidePath zero = rvPathBeside(rvDataPath("Data/m/model.gltf"), std::string("a\0b.bin", 7));
    EXPECT_STREQ(zero.pszWhy, kZeroBytePathWhy);
}
