#pragma once
// Builds a small encrypted data archive "Data/Morvane-ZQ4.sts" inside a temporary
// working directory, the way the packer does (zip -P).
#include "Loader/rvLoader.h"
#include "TestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace rvTest
{
constexpr const char* kArchivePassword = "Nine grey herons wait beside the river.";

// Writes the entries (archive name -> content) under "stage/" and zips them, every
// entry encrypted with the password. Returns false when zip failed.
inline bool BuildArchive(const TempWorkDir& dir, const std::map<std::string, std::string>& entries,
                         const std::string& password = kArchivePassword)
{
    std::string names;
    for (const auto& [name, content] : entries)
    {
        dir.WriteFile("stage/" + name, content);
        names += " '" + name + "'";
    }
    dir.WriteFile("Data/.keep", "");
    std::string cmd =
        "cd '" + dir.Path() + "/stage' && zip -q -X -P '" + password + "' ../Data/Morvane-ZQ4.sts" + names;
    return std::system(cmd.c_str()) == 0;
}
// Damages one entry of a zip in its middle, as a bad sector or a broken copy would: inverts
// nBytes bytes halfway through the entry's stored (encrypted, compressed) data, and leaves its
// headers and every other entry as they were. False when the archive has no such entry.
inline bool DamageEntry(std::string& zip, const std::string& name, size_t nBytes = 8)
{
    const auto u16 = [&zip](size_t at) { return size_t(uint8_t(zip[at])) | size_t(uint8_t(zip[at + 1])) << 8; };
    const std::string sig("PK\x03\x04", 4);
    for (size_t at = zip.find(sig); at != std::string::npos && at + 30 <= zip.size(); at = zip.find(sig, at + 1))
    {
        const size_t nName = u16(at + 26), nExtra = u16(at + 28);
        if (zip.compare(at + 30, nName, name) != 0) continue;
        const size_t nStored = u16(at + 18) | u16(at + 20) << 16;
        const size_t data = at + 30 + nName + nExtra;
        if (nStored < 2 * nBytes || data + nStored > zip.size()) return false;
        for (size_t i = 0; i < nBytes; ++i)
            zip[data + nStored / 2 + i] = char(~zip[data + nStored / 2 + i]);
        return true;
    }
    return false;
}

// rvLoader::_nTotal after reading a progress table with this text.
inline int ProgressTotalOf(const std::string& text)
{
    FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    rvLoader::_nTotal = 0;
    rvLoader::AddTable(f);
    std::fclose(f);
    return rvLoader::_nTotal;
}
} // namespace rvTest
