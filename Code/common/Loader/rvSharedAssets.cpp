/*
 * Reads a file's bytes through the data pack and decodes images to RGBA8, refusing them by their
 * header size before any pixel is decoded. Image keys the shared cache by the file and a shape
 * string built from the flip flag and both bounds. Its make step reads the file and passes the
 * bytes to DecodeImage, and a failed read keeps the reader's reason.
 */
#include "Loader/rvSharedAssets.h"

#include "Loader/rvDataPack.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>

namespace rvSharedAssets
{
FileBytes ReadFile(const rvDataPath& path, bool bDisk)
{
    FileBytes file;
    // bUsable is the reader's own result, and sWhy is handed to the reader for its reason.
    file.bUsable = rvDataPack::GetInstance()->ReadInto(path, file.aBytes, bDisk, &file.sWhy);
    return file;
}

namespace
{
// The format whose signature leads the bytes (those the decoder reads that have one), or null.
const char* SignedImageFormat(const uint8_t* data, size_t size)
{
    static const struct
    {
        unsigned char abSignature[10];
        size_t nLength;
        const char* pszFormat;
    } kSignatures[] = {
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, 8, "PNG"},
        {{0xFF, 0xD8, 0xFF}, 3, "JPEG"},
        {{'G', 'I', 'F', '8'}, 4, "GIF"},
        {{'B', 'M'}, 2, "BMP"},
        {{'8', 'B', 'P', 'S'}, 4, "PSD"},
        {{'#', '?', 'R', 'A', 'D', 'I', 'A', 'N', 'C', 'E'}, 10, "HDR"},
    };
    // This is used only to word the error when the header cannot be read. The first signature the
    // bytes start with names the format, and the length test keeps memcmp inside the buffer.
    for (const auto& s : kSignatures)
        if (size >= s.nLength && std::memcmp(data, s.abSignature, s.nLength) == 0) return s.pszFormat;
    return nullptr;
}
} // namespace

void DecodeImage(const uint8_t* pBytes, size_t nSize, bool bFlipRows, int nMaxSide, int64_t nMaxPixels,
                 rvSharedImage& out, const char* pszSideBound)
{
    // Reset first, so every early return leaves out unusable, at 0x0, with no pixels and only sWhy
    // set.
    out.bUsable = false;
    out.nWidth = out.nHeight = 0;
    out.aPixels.clear();
    if (!pBytes || nSize == 0)
    {
        out.sWhy = "is empty";
        return;
    }
    // The decoder takes an int length, so a larger buffer is passed clamped to the int maximum.
    const int nBytes = int(std::min<size_t>(nSize, 0x7fffffff));
    // The size is read from the header first: a few hundred bytes of PNG may claim 20000 x 20000
    // pixels, which the decoder would fill (1.6 GB) before anything refused them.
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(pBytes, nBytes, &w, &h, &n))
    {
        const char* pszFormat = SignedImageFormat(pBytes, nSize);
        out.sWhy = pszFormat
                       ? std::string("is a damaged ") + pszFormat + " (its header cannot be read)"
                       : "is not in an image format the player reads (PNG, JPEG, GIF, BMP, TGA, PSD, HDR, "
                         "PIC or PNM)";
        return;
    }
    // With the default bounds (4096, 4096*4096), a 5000x100 image fails on its side. With nMaxSide
    // 8192, a 5000x4000 image (20,000,000 pixels) fails on the pixel count, and the message
    // follows the bound it broke.
    if (w <= 0 || h <= 0 || w > nMaxSide || h > nMaxSide || int64_t(w) * int64_t(h) > nMaxPixels)
    {
        const std::string sSize = "is " + std::to_string(w) + "x" + std::to_string(h) + " pixels, more than ";
        out.sWhy = w > nMaxSide || h > nMaxSide
                       ? sSize + "the " + std::to_string(nMaxSide) + " " + pszSideBound
                       : sSize + "the " + std::to_string(nMaxPixels) + " pixels an image may have";
        return;
    }
    // Four channels are asked for whatever the file holds, so each row below is w * 4 bytes.
    uint8_t* pPixels = stbi_load_from_memory(pBytes, nBytes, &w, &h, &n, 4);
    if (!pPixels)
    {
        out.sWhy =
            std::string("is damaged or cut short (the decoder stopped: ") + stbi_failure_reason() + ")";
        return;
    }
    const size_t nRow = size_t(w) * 4;
    // When flipped, source row y lands at row h-1-y: with h = 3, row 0 goes to row 2.
    out.aPixels.resize(nRow * size_t(h));
    // Rows turned here, not by the decoder's switch, which all its callers share.
    for (int y = 0; y < h; ++y)
        std::memcpy(&out.aPixels[nRow * size_t(bFlipRows ? h - 1 - y : y)], pPixels + nRow * size_t(y), nRow);
    stbi_image_free(pPixels);
    out.nWidth = w;
    out.nHeight = h;
    out.bUsable = true;
    out.sWhy.clear();
}

Ptr<rvSharedImage> Image(const rvDataPath& path, bool bDisk, bool bFlipRows, int nMaxSide, int64_t nMaxPixels)
{
    // Requests that differ only in flip or bounds get separate cache entries for the same file.
    const std::string sShape = std::string(bFlipRows ? "flipped " : "upright ") + std::to_string(nMaxSide) +
                               " " + std::to_string(nMaxPixels);
    return Get<rvSharedImage>("image", path, bDisk, sShape,
                              [&]
                              {
                                  // A failed read still returns an asset, unusable and carrying
                                  // the reader's reason, so it is shared like a decoded one.
                                  auto p = std::make_shared<rvSharedImage>();
                                  FileBytes file = ReadFile(path, bDisk);
                                  if (!file.bUsable)
                                      p->sWhy = file.sWhy;
                                  else
                                      DecodeImage(file.aBytes.data(), file.aBytes.size(), bFlipRows, nMaxSide,
                                                  nMaxPixels, *p);
                                  return p;
                              });
}
} // namespace rvSharedAssets
