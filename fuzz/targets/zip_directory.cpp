// The data archive's central directory, read at mount for the checksum of every entry: any bytes
// as an archive, read through a FILE over memory as the mount reads the file on disk.
#include "FuzzTarget.h"

#include "Loader/rvDataPack.h"

#include <cstdio>
#include <string>
#include <unordered_map>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return 0;
    std::unordered_map<std::string, uint32_t> checksums;
    rvDataPack::ReadEntryChecksums(f, size, checksums);
    std::fclose(f);
    return 0;
}
