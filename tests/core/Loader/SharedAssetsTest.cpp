// What items read alike is read once: one object for every request of a file and shape, a changed
// file read again, a failed read shared and named once, decoded pixels kept upright or turned.
#include "ArchiveFixture.h"
#include "Loader/rvSharedAssets.h"

#include <stb_image_write.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct Text : rvSharedAsset
{
    std::string sText;
};

// The text of a disk file as a shared asset, counting the reads made.
rvSharedAssets::Ptr<Text> TextOf(const std::string& sPath, const std::string& sShape, int& nReads)
{
    return rvSharedAssets::Get<Text>("test text", sPath, true, sShape,
                                     [&]
                                     {
                                         ++nReads;
                                         auto p = std::make_shared<Text>();
                                         const rvSharedAssets::FileBytes f =
                                             rvSharedAssets::ReadFile(sPath, true);
                                         p->bUsable = f.bUsable;
                                         p->sWhy = f.sWhy;
                                         p->sText.assign(f.aBytes.begin(), f.aBytes.end());
                                         return p;
                                     });
}

// A PNG of w x h RGBA pixels, each (x, y, 7, 255).
std::string Png(int w, int h)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.insert(pixels.end(), {(unsigned char)x, (unsigned char)y, 7, 255});
    std::string png;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size)
        { static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size)); },
        &png, w, h, 4, pixels.data(), w * 4);
    return png;
}
} // namespace

TEST(SharedAssets, OneFileIsReadOnceForAllItsHoldersAndAgainOnceChanged)
{
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/a.txt", "first");
    int nReads = 0;
    auto a = TextOf("Data/a.txt", "", nReads);
    auto b = TextOf("./Data/a.txt", "", nReads); // the same file named otherwise
    EXPECT_EQ(a, b);
    EXPECT_EQ(nReads, 1);
    EXPECT_EQ(a->sText, "first");
    auto shaped = TextOf("Data/a.txt", "another shape", nReads); // made otherwise: another asset
    EXPECT_NE(shaped, a);
    EXPECT_EQ(nReads, 2);

    // A file changed on the disk is another file; its former holders keep what they had.
    dir.WriteFile("Data/a.txt", "second, longer");
    auto c = TextOf("Data/a.txt", "", nReads);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->sText, "second, longer");
    EXPECT_EQ(a->sText, "first");
    EXPECT_EQ(nReads, 3);

    // Once every holder has let go, the next request reads it again.
    a.reset();
    b.reset();
    c.reset();
    shaped.reset();
    EXPECT_EQ(rvSharedAssets::Held<Text>(), 0u);
    auto d = TextOf("Data/a.txt", "", nReads);
    EXPECT_EQ(nReads, 4);
    EXPECT_EQ(rvSharedAssets::Held<Text>(), 1u);
}

// A disk file is the file, not its name: a link beside it, a hard link and another spelling read
// the one asset of its folder; a copy of the same bytes is another file, and so is the file named
// from another folder (what it names beside itself lies there). Changed in place (its size the
// same, its time another), it is another file for every name.
TEST(SharedAssets, EveryNameOfOneFileInItsFolderIsOneFile)
{
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/m/a.txt", "first");
    dir.WriteFile("Data/m/copy.txt", "first");
    ASSERT_EQ(symlink("a.txt", "Data/m/link.txt"), 0);
    ASSERT_EQ(link("Data/m/a.txt", "Data/m/hard.txt"), 0);
    ASSERT_EQ(symlink("m", "Data/n"), 0);
    const struct
    {
        const char* pszName;
        bool bShared; // with "Data/m/a.txt"
    } cases[] = {{"./Data/m/a.txt", true},   {"Data/m/link.txt", true}, {"Data/m/hard.txt", true},
                 {"Data/m/copy.txt", false}, {"Data/n/a.txt", false}};
    int nReads = 0;
    const auto a = TextOf("Data/m/a.txt", "", nReads);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const int nBefore = nReads;
        const auto named = TextOf(c.pszName, "", nReads);
        EXPECT_EQ(named == a, c.bShared);
        EXPECT_EQ(nReads - nBefore, c.bShared ? 0 : 1);
        EXPECT_EQ(named->sText, "first");
    }

    dir.WriteFile("Data/m/a.txt", "other");
    const auto when = std::filesystem::last_write_time("Data/m/a.txt");
    std::filesystem::last_write_time("Data/m/a.txt", when + std::chrono::seconds(1));
    const auto changed = TextOf("Data/m/hard.txt", "", nReads);
    EXPECT_NE(changed, a);
    EXPECT_EQ(changed->sText, "other");
    EXPECT_EQ(TextOf("Data/m/link.txt", "", nReads), changed);
    EXPECT_EQ(a->sText, "first");
}

TEST(SharedAssets, AFailedReadIsSharedAndNamedOnce)
{
    rvTest::TempWorkDir dir;
    int nReads = 0;
    auto a = TextOf("Data/missing.txt", "", nReads);
    auto b = TextOf("Data/missing.txt", "", nReads);
    EXPECT_EQ(a, b);
    EXPECT_EQ(nReads, 1);
    EXPECT_FALSE(a->bUsable);
    EXPECT_EQ(a->sWhy, "is missing");
    EXPECT_TRUE(a->FirstToName());
    EXPECT_FALSE(b->FirstToName());
    EXPECT_FALSE(a->FirstToName());
}

TEST(SharedAssets, ImagesAreDecodedOnceUprightOrTurnedAndBounded)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(
        rvTest::BuildArchive(dir, {{"Data/img/p.png", Png(3, 2)}, {"Data/img/bad.png", "no picture"}}));
    const auto upright = rvSharedAssets::Image("Data/img/p.png", false, false, 16);
    const auto turned = rvSharedAssets::Image("Data/img/p.png", false, true, 16);
    ASSERT_TRUE(upright->bUsable) << upright->sWhy;
    ASSERT_TRUE(turned->bUsable) << turned->sWhy;
    EXPECT_EQ(upright, rvSharedAssets::Image("Data/img/p.png", false, false, 16));
    EXPECT_NE(upright, turned);
    EXPECT_EQ(upright->nWidth, 3);
    EXPECT_EQ(upright->nHeight, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            EXPECT_EQ(upright->Pixel(x, y)[0], x);
            EXPECT_EQ(upright->Pixel(x, y)[1], y);
            EXPECT_EQ(turned->Pixel(x, y)[1], 1 - y);
            EXPECT_EQ(turned->Pixel(x, y)[2], 7);
        }

    const struct
    {
        const char* pszPath;
        int nMaxSide;
        int64_t nMaxPixels;
        const char* pszWhy;
    } cases[] = {
        {"Data/img/none.png", 16, 100, "is missing"},
        {"Data/img/bad.png", 16, 100,
         "is not in an image format the player reads (PNG, JPEG, GIF, BMP, TGA, PSD, HDR, PIC or PNM)"},
        {"Data/img/p.png", 2, 100, "is 3x2 pixels, more than the 2 a side an image may have"},
        {"Data/img/p.png", 16, 5, "is 3x2 pixels, more than the 5 pixels an image may have"},
    };
    for (const auto& c : cases)
    {
        const auto image = rvSharedAssets::Image(rvDataPath(c.pszPath), false, false, c.nMaxSide, c.nMaxPixels);
        EXPECT_FALSE(image->bUsable) << c.pszPath;
        EXPECT_TRUE(image->aPixels.empty()) << c.pszPath;
        EXPECT_EQ(image->sWhy, c.pszWhy);
    }
}
