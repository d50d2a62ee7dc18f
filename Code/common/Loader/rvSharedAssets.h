#pragma once
// What items read and make alike, kept once for all of them: the first item that asks for a file
// (as a kind of asset, in a given shape) has it read and made, the others get the same object
// while any item holds it, and it goes with its last holder (rvSharedYields). A timeline's memory
// and loading thus grow with its distinct files, not with its items.
//
//   rvSharedAssets::Get<T>(kind, path, bDisk, shape, make)   any asset: make() -> shared_ptr<T>
//   rvSharedAssets::GetByKey<T>(kind, fileKey, shape, make)  the same, the file's key taken once
//   rvSharedAssets::GetByKey<T>(kind, fileKey, shape, current, make)  held while current(asset)
//   rvSharedAssets::FindByKey<T>(kind, fileKey, shape)       the one held now, or null
//   rvSharedAssets::Image(path, bDisk, bFlipRows, nMaxSide)  decoded RGBA pixels
//   rvSharedAssets::ReadFile(path, bDisk)                    a file's bytes, or why there are none
//
// Assets that hold GL objects (textures made from a file, models uploaded) are made the same way
// by the render layer (rvSharedGL.h), on the GL thread, and deleted there with their last holder.
//
// A file changed on the disk is another file (rvFileYieldKey): the next request reads it again.
// A failed read or making is shared too, so that it is named once however many items meet it
// (rvSharedAsset::FirstToName).
#include "Loader/rvSharedYield.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What every shared asset says of itself: whether it can be used, and why not ("is missing", "is
// damaged ..."), for a message "<file> <why>".
struct rvSharedAsset
{
    bool bUsable = false;
    std::string sWhy;

    // True for the first caller only: the items that share a failed asset name it once.
    bool FirstToName() const { return !_bNamed.exchange(true); }

private:
    mutable std::atomic<bool> _bNamed{false};
};

// Decoded pixels of an image file, RGBA8, rows packed.
struct rvSharedImage : rvSharedAsset
{
    int nWidth = 0, nHeight = 0;
    std::vector<uint8_t> aPixels;

    const uint8_t* Pixel(int x, int y) const
    {
        return &aPixels[(size_t(y) * size_t(nWidth) + size_t(x)) * 4];
    }
};

namespace rvSharedAssets
{
template <class T> using Ptr = std::shared_ptr<const T>;

// The cache of one type of asset (one for the process, never destroyed: items that outlive the
// statics still let go of their assets).
template <class T> rvSharedYields<T>& Cache()
{
    static auto* s_pCache = new rvSharedYields<T>();
    return *s_pCache;
}

// The asset of `pszKind` made from the file whose key (rvFileYieldKey) is sFileKey, in the shape
// sShape, made by make() when no holder has it: for a reader that keys all it makes of one load by
// one look at its file (a file rewritten in between is then never half old, half new).
template <class T, class Make>
Ptr<T> GetByKey(const char* pszKind, const std::string& sFileKey, const std::string& sShape, Make make)
{
    return Cache<T>().Get(std::string(pszKind) + "\n" + sShape + "\n" + sFileKey,
                          [&]() -> Ptr<T> { return make(); });
}

// The same, the asset held taken only while current(const T&) says it still is what make() would
// make: for an asset made from more files than its key names (a model and the buffers it names),
// each looked at again. One no longer current stays with its holders; the next requests get the new.
template <class T, class Current, class Make>
Ptr<T> GetByKey(const char* pszKind, const std::string& sFileKey, const std::string& sShape, Current current,
                Make make)
{
    return Cache<T>().Get(std::string(pszKind) + "\n" + sShape + "\n" + sFileKey, current,
                          [&]() -> Ptr<T> { return make(); });
}

// The asset GetByKey would give now, else null: nothing is made.
template <class T> Ptr<T> FindByKey(const char* pszKind, const std::string& sFileKey, const std::string& sShape)
{
    return Cache<T>().Find(std::string(pszKind) + "\n" + sShape + "\n" + sFileKey);
}

// The asset of `pszKind` made from path (read from the disk when bDisk, else from the archive) in
// the shape sShape (whatever else than the file decides what is made: a flag, a bound), made by
// make() (returning a std::shared_ptr<T> or a Ptr<T>, never null) when no holder has it. make()
// runs under the cache's lock: it must not ask for an asset of the same type.
template <class T, class Make>
Ptr<T> Get(const char* pszKind, const rvDataPath& path, bool bDisk, const std::string& sShape, Make make)
{
    return GetByKey<T>(pszKind, rvFileYieldKey(path, bDisk), sShape, make);
}

// The assets of type T held by some item now.
template <class T> size_t Held()
{
    return Cache<T>().Held();
}

// A file's bytes as the data reader gives them (bUsable: read, maybe empty), else its reason.
struct FileBytes
{
    bool bUsable = false;
    std::vector<uint8_t> aBytes;
    std::string sWhy;
};
FileBytes ReadFile(const rvDataPath& path, bool bDisk);

// The pixels of an image file decoded to RGBA8 (row 0 at the top, or at the bottom when
// bFlipRows), shared by every request of the same file and shape. Unusable, with the reason, when
// the file cannot be read, is not an image, or is larger than nMaxSide a side or than nMaxPixels.
Ptr<rvSharedImage> Image(const rvDataPath& path, bool bDisk, bool bFlipRows, int nMaxSide,
                         int64_t nMaxPixels = int64_t(4096) * 4096);

// Decodes image bytes as Image does, the size read from the header before any pixel. Its reasons:
// "is empty", "is not in an image format the player reads (...)", "is a damaged PNG (its header
// cannot be read)", "is WxH pixels, more than the N <pszSideBound>", "... more than the N pixels
// an image may have", "is damaged or cut short (the decoder stopped: ...)".
void DecodeImage(const uint8_t* pBytes, size_t nSize, bool bFlipRows, int nMaxSide, int64_t nMaxPixels,
                 rvSharedImage& out, const char* pszSideBound = "a side an image may have");
} // namespace rvSharedAssets
