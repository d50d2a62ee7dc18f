// The data archive's central directory, read at mount, and each entry's local header, checked
// against it before the entry is read: any bytes as an archive, read from memory as the mount
// reads the file on disk.
#include "FuzzTarget.h"

#include "Loader/rvDataPack.h"

#include <cstring>
#include <string>

namespace
{
struct Bytes
{
    const uint8_t* p;
    size_t n;
};

bool ReadAt(void* source, uint64_t at, void* out, size_t nBytes)
{
    const Bytes& b = *static_cast<const Bytes*>(source);
    if (at > b.n || nBytes > b.n - at) return false;
    if (nBytes) std::memcpy(out, b.p + at, nBytes);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes bytes{data, size};
    rvDataPack::ZipDirectory dir;
    if (!rvDataPack::ReadDirectory(&ReadAt, &bytes, size, dir).empty()) return 0;
    for (const auto& [name, entry] : dir.entries)
        rvDataPack::CheckEntry(&ReadAt, &bytes, dir, name, entry);
    return 0;
}
