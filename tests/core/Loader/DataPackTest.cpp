// The data file reader. Every scenario that mounts builds its archive in a working folder of
// its own (rvTest::TempWorkDir), which the next read mounts.
#include "ArchiveFixture.h"
#include "Loader/rvDataPack.h"
#include "Loader/rvSharedYield.h"
#include "rvDataPath.h"
#include "rvMessage.h"

#include <physfs.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <cstring>
#include <memory>
#include <type_traits>

namespace
{
std::string AsString(const uint8_t* p, int n)
{
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

std::string ReadStream(FILE* f)
{
    std::string s;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        s.append(buf, n);
    return s;
}

// Text that zip deflates (the readers get encrypted, compressed entries).
std::string LongText()
{
    std::string s;
    for (int i = 0; i < 200; ++i)
        s += "line " + std::to_string(i) + " of a compressible text\n";
    return s;
}
// Sets the uncompressed size the archive records for one entry, in its local header and in the
// central directory (as a hostile archive would).
void SetDeclaredSize(std::string& zip, const std::string& name, uint32_t size)
{
    struct
    {
        std::string sig;
        size_t nameLength, name, uncompressed;
    } const headers[] = {{std::string("PK\x03\x04", 4), 26, 30, 22}, {std::string("PK\x01\x02", 4), 28, 46, 24}};
    for (const auto& h : headers)
    {
        bool found = false;
        for (size_t at = zip.find(h.sig); at != std::string::npos && !found; at = zip.find(h.sig, at + 1))
        {
            uint16_t n = 0;
            std::memcpy(&n, &zip[at + h.nameLength], 2);
            if (zip.compare(at + h.name, n, name) != 0) continue;
            std::memcpy(&zip[at + h.uncompressed], &size, 4);
            found = true;
        }
        ASSERT_TRUE(found) << name;
    }
}

// The most memory this process has held so far, in bytes.
int64_t PeakBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return int64_t(usage.ru_maxrss) * 1024;
}

// Reads an entry that declares 1.58 GB but holds a few bytes, in every way the reader offers:
// each read fails, and none of them holds the declared size in memory first.
void ExpectLyingEntryFailsCheaply(const char* path)
{
    rvDataPack* pack = rvDataPack::GetInstance();
    ASSERT_TRUE(pack->IsMounted());
    ASSERT_EQ(PHYSFS_exists(path), 1);
    const int64_t before = PeakBytes();
    int size = -1;
    std::unique_ptr<uint8_t[]> bytes(pack->ReadAll(rvDataPath(path), size));
    EXPECT_FALSE(bytes);
    EXPECT_EQ(size, 0);
    std::vector<char> v = {'x'};
    EXPECT_FALSE(pack->ReadInto(rvDataPath(path), v));
    EXPECT_EQ(v, std::vector<char>{'x'});
    EXPECT_EQ(pack->OpenAsFILE(rvDataPath(path)), nullptr);
    EXPECT_LT(PeakBytes() - before, int64_t(64) << 20);
}

constexpr uint32_t kLyingSize = 1580000000u;
} // namespace

// One spelling of a data path: "." and empty parts dropped, ".." taken back over the part before it
// (whether or not that folder exists), a backslash read as "/"; refused, with its reason, when it
// does not name a file inside Data/.
TEST(DataPack, EveryPathIsSpelledOneWay)
{
    const struct
    {
        std::string in;
        const char* key; // the archive key and disk path, or null: refused
        const char* why; // when refused
    } cases[] = {
        {"Data/img/x.png", "Data/img/x.png", nullptr},
        {"./Data/img/x.png", "Data/img/x.png", nullptr},
        {"Data/img/./x.png", "Data/img/x.png", nullptr},
        {"Data//img//x.png", "Data/img/x.png", nullptr},
        {"Data/img/nodir/../x.png", "Data/img/x.png", nullptr},
        {"Data/img/a/b/../../x.png", "Data/img/x.png", nullptr},
        {".\\Data\\img\\x.png", "Data/img/x.png", nullptr},
        {"Data/..x/a", "Data/..x/a", nullptr}, // a name that begins with dots
        {"Data/...", "Data/...", nullptr},
        {"Data/a:b c", "Data/a:b c", nullptr},
        {"", nullptr, kNoFilePathWhy},
        {std::string("Data/img/x.png\0.txt", 19), nullptr, kZeroBytePathWhy},
        {std::string("\0", 1), nullptr, kZeroBytePathWhy},
        {"/Data/seq/a.seq", nullptr, kAbsolutePathWhy},
        {"/tmp/./a//b.glb", nullptr, kAbsolutePathWhy},
        {"//server/Data/x", nullptr, kAbsolutePathWhy},
        {"\\etc\\passwd", nullptr, kAbsolutePathWhy},
        {"/../x", nullptr, kAbsolutePathWhy},
        {"../x", nullptr, kClimbingPathWhy},
        {"Data/../../x", nullptr, kClimbingPathWhy},
        {"./..", nullptr, kClimbingPathWhy},
        {"..\\x", nullptr, kClimbingPathWhy},
        {"Data/../o.mp3", nullptr, kOutsideDataPathWhy},
        {"Data/img/../../o.mp3", nullptr, kOutsideDataPathWhy},
        {"o.mp3", nullptr, kOutsideDataPathWhy},
        {"data/img/x.png", nullptr, kOutsideDataPathWhy}, // the folder is "Data", case and all
        {"DATA/img/x.png", nullptr, kOutsideDataPathWhy},
        {" Data/img/x.png", nullptr, kOutsideDataPathWhy},
        {"~/Data/x", nullptr, kOutsideDataPathWhy},
        {"C:/Data/x", nullptr, kOutsideDataPathWhy},
        {".", nullptr, kOutsideDataPathWhy},
        {"Data/..", nullptr, kOutsideDataPathWhy},
        {"Data/img/", nullptr, kFolderPathWhy},
        {"Data/img/x.png/", nullptr, kFolderPathWhy},
        {"Data/img/x.png/.", nullptr, kFolderPathWhy},
        {"Data/img/x.png/..", nullptr, kFolderPathWhy},
        {"Data/img\\", nullptr, kFolderPathWhy},
        {"Data", nullptr, kFolderPathWhy},
        {"./Data/", nullptr, kFolderPathWhy},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rvQuoted(c.in));
        const rvDataPath path(c.in);
        EXPECT_EQ(path.IsUsable(), c.key != nullptr);
        EXPECT_EQ(path.Named(), c.in);
        EXPECT_EQ(path.ArchiveKey(), c.key ? c.key : "");
        EXPECT_EQ(path.DiskPath(), c.key ? c.key : "");
        EXPECT_STREQ(path.Why(), c.key ? "" : c.why);
        // The key is its own spelling: read again, it names the same file.
        if (c.key)
        {
            EXPECT_EQ(rvDataPath(path.ArchiveKey()).ArchiveKey(), c.key);
        }
    }
    EXPECT_STREQ(rvDataPath(static_cast<const char*>(nullptr)).Why(), kNoFilePathWhy);
    EXPECT_STREQ(rvDataPath().Why(), kNoFilePathWhy);
}

// A literal of the program's own is a name as written, all of it: a zero byte inside it is part of
// the name and refuses it, as one inside a name read from a file does. A char buffer filled at run
// time is no literal, and does not become a path unasked.
TEST(DataPack, ALiteralIsAPathWhole)
{
    const struct
    {
        rvDataPath path;
        std::string named;
        const char* why;
    } cases[] = {
        {"Data/img/x.png", "Data/img/x.png", ""},
        {"Data/a\0b.png", std::string("Data/a\0b.png", 12), kZeroBytePathWhy},
        {"Data/img/x.png\0", std::string("Data/img/x.png\0", 15), kZeroBytePathWhy},
        {"\0Data/x", std::string("\0Data/x", 7), kZeroBytePathWhy},
        {"", "", kNoFilePathWhy},
        {"/etc/passwd", "/etc/passwd", kAbsolutePathWhy},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rvQuoted(c.named));
        EXPECT_EQ(c.path.Named(), c.named);
        EXPECT_STREQ(c.path.Why(), c.why);
    }
    static_assert(std::is_convertible<const char(&)[15], rvDataPath>::value, "a literal is a path");
    EXPECT_FALSE((std::is_convertible<char(&)[64], rvDataPath>::value)) << "a char buffer converts unasked";
    EXPECT_FALSE((std::is_constructible<rvDataPath, char(&)[64]>::value)) << "a char buffer makes a path";
    EXPECT_FALSE((std::is_convertible<const char*, rvDataPath>::value)) << "a C string converts unasked";
    char buffer[64] = "Data/img/x.png";
    EXPECT_EQ(rvDataPath(std::string(buffer)).ArchiveKey(), "Data/img/x.png"); // asked, it reads to its zero
}

// The archive and the disk read a name alike: each spelling reads the same file from both (the
// archive's bytes from the archive, the disk's from the disk) and keys one shared asset, or is
// refused by both with the same reason. A name outside Data/ is opened by neither, even where a
// file lies there; a link a user put inside Data/ is followed.
TEST(DataPackMount, SpellingsOfAPathReadTheSameFile)
{
    rvTest::TempWorkDir dir;
    const std::map<std::string, std::string> files = {
        {"Data/img/x.png", "x"}, {"Data/link/y.txt", "y"}, {"o.mp3", "beside Data"}, {"data/img/x.png", "x"}};
    std::map<std::string, std::string> archive;
    for (const auto& [name, content] : files)
        archive[name] = "archive " + content;
    ASSERT_TRUE(rvTest::BuildArchive(dir, archive));
    for (const auto& [name, content] : files)
        if (name != "Data/link/y.txt") dir.WriteFile(name, "disk " + content);
    dir.WriteFile("elsewhere/y.txt", "disk y");
    ASSERT_EQ(symlink("../elsewhere", (dir.Path() + "/Data/link").c_str()), 0);
    rvDataPack* pack = rvDataPack::GetInstance();
    ASSERT_TRUE(pack->IsMounted());

    const std::string absolute = dir.Path() + "/Data/img/x.png"; // there, but not named inside Data/
    const struct
    {
        std::string path;
        const char* file; // the file read, or null
        const char* why;  // when nothing is read
    } cases[] = {
        {"Data/img/x.png", "Data/img/x.png", nullptr},
        {"./Data/img/x.png", "Data/img/x.png", nullptr},
        {"Data/img/./x.png", "Data/img/x.png", nullptr},
        {"Data//img//x.png", "Data/img/x.png", nullptr},
        {"Data/img/nodir/../x.png", "Data/img/x.png", nullptr},
        {"Data\\img\\x.png", "Data/img/x.png", nullptr},
        {".\\Data\\img\\x.png", "Data/img/x.png", nullptr},
        {"Data/link/y.txt", "Data/link/y.txt", nullptr},
        {"", nullptr, kNoFilePathWhy},
        {"Data/img/y.png", nullptr, "is missing"},
        {"Data/img", nullptr, "is a folder"},
        {"Data/img/x.png/", nullptr, kFolderPathWhy},
        {"Data/img/x.png/..", nullptr, kFolderPathWhy},
        {std::string("Data/img/x.png\0.txt", 19), nullptr, kZeroBytePathWhy},
        {absolute, nullptr, kAbsolutePathWhy},
        {"/Data/img/x.png", nullptr, kAbsolutePathWhy},
        {"Data/../o.mp3", nullptr, kOutsideDataPathWhy},
        {"o.mp3", nullptr, kOutsideDataPathWhy},
        {"data/img/x.png", nullptr, kOutsideDataPathWhy},
        {"../Data/img/x.png", nullptr, kClimbingPathWhy},
        {"Data/../../Data/img/x.png", nullptr, kClimbingPathWhy},
    };
    for (const bool disk : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(disk ? "disk: " : "archive: ") + rvQuoted(c.path));
            int size = -1;
            std::string why = "left over";
            std::unique_ptr<uint8_t[]> bytes(pack->ReadAll(c.path, size, disk, &why));
            if (c.file)
            {
                ASSERT_TRUE(bytes) << why;
                EXPECT_EQ(AsString(bytes.get(), size), (disk ? "disk " : "archive ") + files.at(c.file));
                EXPECT_EQ(why, "");
                EXPECT_EQ(rvFileYieldKey(rvDataPath(c.path), disk), rvFileYieldKey(rvDataPath(c.file), disk));
            }
            else
            {
                EXPECT_FALSE(bytes);
                EXPECT_EQ(size, 0);
                EXPECT_EQ(why, c.why);
                EXPECT_NE(rvFileYieldKey(c.path, disk), rvFileYieldKey("Data/img/x.png", disk));
            }
        }
}

TEST(DataPackMount, EncryptedEntriesNeedThePasswordSuffix)
{
    rvTest::TempWorkDir dir;
    const std::string text = LongText();
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/txt/a.txt", text}, {"Data/txt/empty.txt", ""}}));
    rvDataPack* pack = rvDataPack::GetInstance();
    ASSERT_TRUE(pack->IsMounted());
    EXPECT_EQ(pack->_sPassword, rvTest::kArchivePassword);

    // Without the suffix PhysicsFS refuses the encrypted entry; with it, it decrypts.
    EXPECT_EQ(PHYSFS_openRead("Data/txt/a.txt"), nullptr);
    std::vector<char> v;
    ASSERT_TRUE(pack->ReadInto("Data/txt/a.txt", v));
    EXPECT_EQ(std::string(v.begin(), v.end()), text);

    FILE* f = pack->OpenAsFILE("./Data/txt/a.txt");
    ASSERT_TRUE(f);
    EXPECT_EQ(ReadStream(f), text);
    std::fclose(f);

    // An empty entry is an empty array and an empty stream, not a failure.
    int size = -1;
    std::unique_ptr<uint8_t[]> bytes(pack->ReadAll("Data/txt/empty.txt", size));
    EXPECT_TRUE(bytes);
    EXPECT_EQ(size, 0);
    f = pack->OpenAsFILE("Data/txt/empty.txt");
    ASSERT_TRUE(f);
    EXPECT_EQ(ReadStream(f), "");
    std::fclose(f);
}

TEST(DataPackMount, WrongPasswordFailsCleanly)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/txt/a.txt", LongText()}}, "not the password"));
    rvDataPack* pack = rvDataPack::GetInstance();
    ASSERT_TRUE(pack->IsMounted());

    int size = -1;
    std::unique_ptr<uint8_t[]> bytes(pack->ReadAll("Data/txt/a.txt", size));
    EXPECT_FALSE(bytes);
    EXPECT_EQ(size, 0);
    std::vector<uint8_t> v = {1, 2, 3};
    EXPECT_FALSE(pack->ReadInto("Data/txt/a.txt", v));
    EXPECT_EQ(v, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(pack->OpenAsFILE("Data/txt/a.txt"), nullptr);
}

TEST(DataPackMount, MissingEntryLeavesTheVectorUntouched)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/txt/a.txt", "abc"}}));
    rvDataPack* pack = rvDataPack::GetInstance();
    std::vector<uint8_t> v = {9, 8, 7};
    EXPECT_FALSE(pack->ReadInto("Data/txt/missing.txt", v));
    EXPECT_EQ(v, (std::vector<uint8_t>{9, 8, 7}));
    std::vector<char> c = {'x'};
    EXPECT_FALSE(pack->ReadInto("", c));
    EXPECT_EQ(c, std::vector<char>{'x'});
    EXPECT_EQ(pack->OpenAsFILE("Data/txt/missing.txt"), nullptr);
}

TEST(DataPackMount, ForceOSReadsTheDiskAndNeverFallsBack)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/only-in-archive.txt", "archive"}}));
    dir.WriteFile("Data/x.data", "disk bytes");
    rvDataPack* pack = rvDataPack::GetInstance();
    ASSERT_TRUE(pack->IsMounted());

    int size = -1;
    std::unique_ptr<uint8_t[]> bytes(pack->ReadAll("./Data/x.data", size, true));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(AsString(bytes.get(), size), "disk bytes");

    // A disk file is never found through the archive, an archive entry never on the disk.
    bytes.reset(pack->ReadAll("Data/x.data", size, false));
    EXPECT_FALSE(bytes);
    std::vector<uint8_t> v = {1};
    EXPECT_FALSE(pack->ReadInto("Data/only-in-archive.txt", v, true));
    EXPECT_EQ(v, std::vector<uint8_t>{1});
    EXPECT_TRUE(pack->ReadInto("Data/only-in-archive.txt", v, false));
    EXPECT_EQ(std::string(v.begin(), v.end()), "archive");
}

// A disk read takes a regular file of at most kMaxDiskFileBytes only, and says why it took none:
// a FIFO is not waited on (its open would block until a writer came; should it, the alarm ends
// the test instead of hanging the suite), a device is not read until memory runs out, a sparse
// file past the bound costs nothing.
TEST(DataPackMount, DiskReadsTakeBoundedRegularFilesOnly)
{
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/x.data", "disk");
    ASSERT_EQ(mkfifo("Data/fifo.data", 0600), 0);
    ASSERT_EQ(mkdir("Data/folder.data", 0700), 0);
    dir.WriteFile("Data/big.data", "");
    ASSERT_EQ(truncate("Data/big.data", off_t(256 << 20) + 1), 0); // sparse: no block written
    ASSERT_EQ(symlink("loop.data", "Data/loop.data"), 0);
    ASSERT_EQ(symlink("/dev/zero", "Data/zero.data"), 0); // a link inside Data/ is followed
    rvDataPack* pack = rvDataPack::GetInstance();
    struct Case
    {
        std::string path;
        const char* why;
    };
    const Case cases[] = {
        {"Data/fifo.data", "is not a regular file"},
        {"Data/zero.data", "is not a regular file"},
        {"Data/folder.data", "is a folder"},
        {"Data/big.data", "is larger than 268435456 bytes"},
        {"Data/loop.data", "is a loop of symbolic links"},
        {"Data/none.data", "is missing"},
        {std::string("Data/x.data\0.bak", 16), "has a zero byte in its name"},
    };
    alarm(60);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::vector<uint8_t> v = {7};
        std::string why;
        EXPECT_FALSE(pack->ReadInto(c.path, v, true, &why));
        EXPECT_EQ(v, std::vector<uint8_t>{7});
        EXPECT_EQ(why, c.why);
        int size = -1;
        std::unique_ptr<uint8_t[]> bytes(pack->ReadAll(c.path, size, true, &why));
        EXPECT_FALSE(bytes);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(why, c.why);
    }
    alarm(0);
    std::vector<uint8_t> v;
    std::string why = "not set";
    EXPECT_TRUE(pack->ReadInto("Data/x.data", v, true, &why));
    EXPECT_EQ(std::string(v.begin(), v.end()), "disk");
    EXPECT_EQ(why, "");
}

// The archive is opened by PhysicsFS, whose open of a FIFO would wait for a writer for ever.
TEST(DataPackMount, ArchiveThatIsAFifoIsNotWaitedOn)
{
    rvTest::TempWorkDir dir;
    ASSERT_EQ(mkdir("Data", 0700), 0);
    ASSERT_EQ(mkfifo(rvDataPack::ArchivePath(), 0600), 0);
    alarm(60);
    rvDataPack* pack = rvDataPack::GetInstance();
    alarm(0);
    EXPECT_FALSE(pack->IsMounted());
    EXPECT_EQ(pack->_sMountError, "is not a regular file");
}

// A process that reads the data of more than one folder (the tests): after Unmount the next read
// mounts the archive of the working folder of that moment; the pack stays the same object.
TEST(DataPackMount, UnmountLetsTheNextReadMountTheArchiveFoundThen)
{
    rvDataPack* pack = rvDataPack::GetInstance();
    std::vector<char> v;
    {
        rvTest::TempWorkDir dir;
        ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/a.txt", "first"}}));
        ASSERT_TRUE(pack->ReadInto("Data/a.txt", v));
        EXPECT_EQ(std::string(v.begin(), v.end()), "first");
        // Another archive in its place: still the mounted one until it is let go of.
        ASSERT_EQ(std::remove(rvDataPack::ArchivePath()), 0);
        ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/a.txt", "second"}, {"Data/b.txt", "b"}}));
        EXPECT_FALSE(pack->ReadInto("Data/b.txt", v));
        rvDataPack::Unmount();
        EXPECT_FALSE(pack->IsMounted());
        EXPECT_EQ(rvDataPack::GetInstance(), pack);
        ASSERT_TRUE(pack->ReadInto("Data/a.txt", v));
        EXPECT_EQ(std::string(v.begin(), v.end()), "second");
        EXPECT_TRUE(pack->ReadInto("Data/b.txt", v));
    }
    // Back in a folder without an archive: nothing is read, and the mount says why.
    EXPECT_FALSE(pack->ReadInto("Data/a.txt", v));
    EXPECT_FALSE(pack->IsMounted());
    EXPECT_FALSE(pack->_sMountError.empty());
}

TEST(DataPackMount, NoArchiveReadsNothingButTheDiskStillWorks)
{
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/x.data", "disk");
    rvDataPack* pack = rvDataPack::GetInstance();
    EXPECT_FALSE(pack->IsMounted());
    EXPECT_TRUE(pack->_sPassword.empty());
    EXPECT_EQ(pack->_sMountError, "is missing"); // the open's own reason: the path is not opened again
    std::vector<uint8_t> v = {5};
    EXPECT_FALSE(pack->ReadInto("Data/x.data", v));
    EXPECT_EQ(v, std::vector<uint8_t>{5});
    EXPECT_TRUE(pack->ReadInto("Data/x.data", v, true));
    EXPECT_EQ(v.size(), 4u);
    // The mount is not tried again once the archive appears.
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/a.txt", "a"}}));
    EXPECT_FALSE(rvDataPack::GetInstance()->ReadInto("Data/a.txt", v));
}

// An entry whose recorded length is longer than what its data inflates to reads short:
// that is a failed read, never a buffer with an uninitialised tail.
TEST(DataPackMount, ShortEntryIsAFailedRead)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/txt/a.txt", LongText()}}));
    std::string zip = dir.ReadFile("Data/Morvane-ZQ4.sts");
    auto bump = [&zip](const std::string& sig, size_t sizeOffset)
    {
        size_t at = zip.find(sig);
        ASSERT_NE(at, std::string::npos);
        uint32_t v;
        std::memcpy(&v, &zip[at + sizeOffset], 4);
        if (v)
        {
            v += 100;
            std::memcpy(&zip[at + sizeOffset], &v, 4);
        }
    };
    bump(std::string("PK\x03\x04", 4), 22); // local header: uncompressed size
    bump(std::string("PK\x01\x02", 4), 24); // central directory: uncompressed size
    dir.WriteFile("Data/Morvane-ZQ4.sts", zip);

    rvDataPack* pack = rvDataPack::GetInstance();
    ASSERT_TRUE(pack->IsMounted());
    ASSERT_EQ(PHYSFS_exists("Data/txt/a.txt"), 1);
    int size = -1;
    std::unique_ptr<uint8_t[]> bytes(pack->ReadAll("Data/txt/a.txt", size));
    EXPECT_FALSE(bytes);
    EXPECT_EQ(size, 0);
    std::vector<uint8_t> v = {1};
    EXPECT_FALSE(pack->ReadInto("Data/txt/a.txt", v));
    EXPECT_EQ(v, std::vector<uint8_t>{1});
    EXPECT_EQ(pack->OpenAsFILE("Data/txt/a.txt"), nullptr);
}

// A tiny archive whose one entry declares far more than the archive could inflate to: refused
// from the declared size alone, before any buffer is made.
TEST(DataPackMount, EntryLongerThanTheArchiveCouldHoldIsRefused)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/a.txt", "abc"}}));
    std::string zip = dir.ReadFile("Data/Morvane-ZQ4.sts");
    ASSERT_LT(zip.size(), 512u);
    SetDeclaredSize(zip, "Data/a.txt", kLyingSize);
    dir.WriteFile("Data/Morvane-ZQ4.sts", zip);
    ExpectLyingEntryFailsCheaply("Data/a.txt");
}

// In an archive large enough that the claim is possible, the read still costs only the bytes that
// arrive; the other entries read whole.
TEST(DataPackMount, EntryThatReadsShortOfAHugeClaimCostsOnlyItsBytes)
{
    rvTest::TempWorkDir dir;
    std::string noise(3u << 20, '\0');
    uint32_t state = 12345;
    for (char& c : noise)
    {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/a.txt", "abc"}, {"Data/noise.bin", noise}}));
    std::string zip = dir.ReadFile("Data/Morvane-ZQ4.sts");
    ASSERT_GT(rvDataPack::MaxEntryBytes(int64_t(zip.size())), int64_t(kLyingSize));
    SetDeclaredSize(zip, "Data/a.txt", kLyingSize);
    dir.WriteFile("Data/Morvane-ZQ4.sts", zip);
    ExpectLyingEntryFailsCheaply("Data/a.txt");
    std::vector<char> v;
    ASSERT_TRUE(rvDataPack::GetInstance()->ReadInto("Data/noise.bin", v));
    EXPECT_TRUE(std::equal(v.begin(), v.end(), noise.begin(), noise.end()));
}

// The reason a read gives is the one the read itself found, for every way an entry can fail; an
// archive damaged in its middle names the damaged entry as damaged (the check PhysicsFS does not
// make: a stored entry reads whole with wrong bytes, and so may a deflated one), and the other
// entries read as before.
TEST(DataPackMount, EveryReadSaysWhyItGaveNothingAndDamageIsNamed)
{
    rvTest::TempWorkDir dir;
    std::string noise(4096, '\0'); // zip stores what does not deflate
    uint32_t state = 777;
    for (char& c : noise)
    {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    const std::string text = LongText();
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/txt/a.txt", text},
                                           {"Data/txt/deflated.txt", text},
                                           {"Data/bin/stored.bin", noise},
                                           {"Data/txt/empty.txt", ""},
                                           {"Data/z.bin", noise}}));
    std::string zip = dir.ReadFile("Data/Morvane-ZQ4.sts");
    ASSERT_TRUE(rvTest::DamageEntry(zip, "Data/txt/deflated.txt"));
    ASSERT_TRUE(rvTest::DamageEntry(zip, "Data/bin/stored.bin"));
    dir.WriteFile("Data/Morvane-ZQ4.sts", zip);
    rvDataPack* pack = rvDataPack::GetInstance();
    ASSERT_TRUE(pack->IsMounted());

    const std::string damaged = std::string("is damaged in the archive \"") + rvDataPack::ArchivePath() + "\" (";
    const struct
    {
        std::string path;
        std::string why; // a prefix of _sWhy; "" for a read that gave bytes
        const std::string* bytes;
    } cases[] = {
        {"Data/txt/a.txt", "", &text},
        {"Data/z.bin", "", &noise},
        {"Data/txt/deflated.txt", damaged, nullptr},
        {"Data/bin/stored.bin", damaged + "its checksum does not match); make it again with tools/pack-data", nullptr},
        {"Data/txt/empty.txt", "is empty", nullptr},
        {"Data/txt/none.txt", "is missing", nullptr},
        {"Data/txt", "is a folder", nullptr},
        {"", "is missing", nullptr},
        {std::string("Data/txt/a.txt\0.bak", 19), "has a zero byte in its name", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::vector<char> v = {'x'};
        std::string why;
        const bool read = pack->ReadInto(c.path, v, false, &why);
        EXPECT_EQ(why.compare(0, c.why.size(), c.why), 0) << why;
        EXPECT_EQ(why.empty(), c.why.empty()) << why;
        if (c.bytes)
            EXPECT_EQ(std::string(v.begin(), v.end()), *c.bytes);
        else
            EXPECT_EQ(v.empty(), read); // an empty entry reads as empty, a failed read changes nothing
        // Every way of reading says the same.
        int size = -1;
        why = "not set";
        std::unique_ptr<uint8_t[]> bytes(pack->ReadAll(c.path, size, false, &why));
        EXPECT_EQ(why.compare(0, c.why.size(), c.why), 0) << why;
        why = "not set";
        FILE* f = pack->OpenAsFILE(c.path, &why);
        EXPECT_EQ(why.compare(0, c.why.size(), c.why), 0) << why;
        if (f) std::fclose(f);
    }
}

namespace
{
// A stop asked for at the nth time the read asks (never when 0), and how often it was asked.
int g_nStopAt = 0, g_nAsked = 0;
bool StopAtTheNthAsking()
{
    return ++g_nAsked == g_nStopAt;
}
} // namespace

// A read asks for a stop before each megabyte of an archive entry: asked for, the read ends there
// (nothing given, the vector as it was, the stop said); never asked for, it reads the entry whole.
TEST(DataPackMount, AStopAskedForEndsAnArchiveReadBetweenItsMegabytes)
{
    rvTest::TempWorkDir dir;
    std::string noise(3u << 20, '\0'); // stored: three megabytes to read
    uint32_t state = 4242;
    for (char& c : noise)
    {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/noise.bin", noise}}));
    rvDataPack* pack = rvDataPack::GetInstance();
    ASSERT_TRUE(pack->IsMounted());
    const struct
    {
        int nStopAt;
        bool read;
        int nAsked;
        const char* why;
    } cases[] = {
        {2, false, 2, "was not read whole: a stop was asked for"},
        {1, false, 1, "was not read whole: a stop was asked for"},
        {0, true, 3, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("stop at " + std::to_string(c.nStopAt));
        g_nStopAt = c.nStopAt;
        g_nAsked = 0;
        std::string v = "x";
        bool stopped = !c.read;
        std::string why = "not set";
        EXPECT_EQ(pack->ReadStoppable("Data/noise.bin", v, &StopAtTheNthAsking, &stopped, &why), c.read);
        EXPECT_EQ(stopped, !c.read);
        EXPECT_EQ(g_nAsked, c.nAsked);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(v, c.read ? noise : "x");
    }
}

namespace
{
// Archives written by hand, in forms the packer never writes (zip64, sizes after the data) or
// with records that lie: every entry stored, encrypted as zip -P encrypts it.
struct ZipForm
{
    ZipForm(bool zip64_ = false, bool sizesFollow_ = false, std::string comment_ = "")
        : zip64(zip64_), sizesFollow(sizesFollow_), comment(std::move(comment_))
    {
    }
    bool zip64;       // zip64 extra fields, a zip64 end record and its locator
    bool sizesFollow; // CRC and sizes after each entry's data (zeros in its local header)
    std::string comment;
    uint16_t localVersion = 0;   // the version needed in the local headers, when not the directory's
    bool endRecordHolds = false; // a zip64 end record's values held in the end record too, where they fit
    bool zip64Records = true;    // with zip64: its end record and locator (not needed where all fits)
    bool emptyExtraFirst = false; // an extra field of no bytes before each zip64 extra field
    bool deflated = false;        // method 8, each entry's bytes in one stored block of deflate
};

void Put(std::string& out, uint64_t v, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        out += char(v >> (8 * i));
}

uint32_t Crc(const std::string& s)
{
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : s)
    {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// Traditional PKWARE encryption of an entry's bytes behind its 12-byte header, whose last byte
// is the check byte.
std::string Encrypt(const std::string& data, uint8_t check)
{
    uint32_t k0 = 0x12345678u, k1 = 0x23456789u, k2 = 0x34567890u;
    // The keys step with the CRC's table, as zip defines it.
    const auto crcStep = [](uint32_t crc, uint8_t b)
    {
        uint32_t c = (crc ^ b) & 0xFF;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        return (crc >> 8) ^ c;
    };
    const auto step = [&](uint8_t c)
    {
        k0 = crcStep(k0, c);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = crcStep(k2, uint8_t(k1 >> 24));
    };
    for (char c : std::string(rvTest::kArchivePassword))
        step(uint8_t(c));
    const std::string plain = std::string(11, '\x5a') + char(check) + data;
    std::string out(plain.size(), '\0');
    for (size_t i = 0; i < plain.size(); ++i)
    {
        const uint32_t k = uint16_t(k2 | 2); // the product in unsigned arithmetic
        out[i] = char(uint8_t(plain[i]) ^ uint8_t((k * (k ^ 1)) >> 8));
        step(uint8_t(plain[i]));
    }
    return out;
}

std::string WriteZip(const std::vector<std::pair<std::string, std::string>>& entries, const ZipForm& form = {})
{
    std::string out, central;
    for (const auto& [name, data] : entries)
    {
        const uint32_t crc = Crc(data);
        // A stored block of deflate: its mark (the last block, not compressed), its length and that
        // length's complement, its bytes.
        std::string block;
        Put(block, 1, 1);
        Put(block, data.size(), 2);
        Put(block, ~data.size() & 0xFFFF, 2);
        const std::string& stored = form.deflated ? block + data : data;
        const std::string body = Encrypt(stored, form.sizesFollow ? 0 : uint8_t(crc >> 24));
        const uint64_t at = out.size();
        const uint16_t flags = form.sizesFollow ? 9 : 1;
        std::string extra;
        if (form.emptyExtraFirst) Put(extra, 0xCAFE, 4); // its id, no bytes
        if (form.zip64)
        {
            Put(extra, 1, 2);
            Put(extra, 16, 2);
            Put(extra, form.sizesFollow ? 0 : data.size(), 8);
            Put(extra, form.sizesFollow ? 0 : body.size(), 8);
        }
        Put(out, 0x04034B50, 4);
        Put(out, form.localVersion ? form.localVersion : form.zip64 ? 45 : 20, 2);
        Put(out, flags, 2);
        Put(out, form.deflated ? 8 : 0, 2);
        Put(out, 0x210000, 4);  // 1980-01-01 00:00
        Put(out, form.sizesFollow ? 0 : crc, 4);
        const uint64_t nLocalSize = form.zip64 ? 0xFFFFFFFFu : form.sizesFollow ? 0 : 1;
        Put(out, nLocalSize == 1 ? body.size() : nLocalSize, 4);
        Put(out, nLocalSize == 1 ? data.size() : nLocalSize, 4);
        Put(out, name.size(), 2);
        Put(out, extra.size(), 2);
        out += name + extra + body;
        if (form.sizesFollow)
        {
            Put(out, 0x08074B50, 4);
            Put(out, crc, 4);
            Put(out, body.size(), form.zip64 ? 8 : 4);
            Put(out, data.size(), form.zip64 ? 8 : 4);
        }
        std::string cextra;
        if (form.emptyExtraFirst) Put(cextra, 0xCAFE, 4);
        if (form.zip64)
        {
            Put(cextra, 1, 2);
            Put(cextra, 24, 2);
            Put(cextra, data.size(), 8);
            Put(cextra, body.size(), 8);
            Put(cextra, at, 8);
        }
        Put(central, 0x02014B50, 4);
        Put(central, 0x031E, 2);
        Put(central, form.zip64 ? 45 : 20, 2);
        Put(central, flags, 2);
        Put(central, form.deflated ? 8 : 0, 2);
        Put(central, 0x210000, 4);
        Put(central, crc, 4);
        Put(central, form.zip64 ? 0xFFFFFFFFu : body.size(), 4);
        Put(central, form.zip64 ? 0xFFFFFFFFu : data.size(), 4);
        Put(central, name.size(), 2);
        Put(central, cextra.size(), 2);
        Put(central, 0, 6); // comment, disk, internal attributes
        Put(central, 0100644u << 16, 4);
        Put(central, form.zip64 ? 0xFFFFFFFFu : at, 4);
        central += name + cextra;
    }
    const uint64_t dirAt = out.size();
    out += central;
    const bool zip64Records = form.zip64 && form.zip64Records;
    if (zip64Records)
    {
        const uint64_t recordAt = out.size();
        Put(out, 0x06064B50, 4);
        Put(out, 44, 8);
        Put(out, 45, 2);
        Put(out, 45, 2);
        Put(out, 0, 8); // this disk, the directory's disk
        Put(out, entries.size(), 8);
        Put(out, entries.size(), 8);
        Put(out, central.size(), 8);
        Put(out, dirAt, 8);
        Put(out, 0x07064B50, 4);
        Put(out, 0, 4);
        Put(out, recordAt, 8);
        Put(out, 1, 4);
    }
    // A plain count is written in its 16 bits, whatever it is.
    const bool allOnes = zip64Records && !form.endRecordHolds;
    const uint64_t nEntries = allOnes ? 0xFFFF : std::min<uint64_t>(entries.size(), zip64Records ? 0xFFFF : 0xFFFFFFFF);
    Put(out, 0x06054B50, 4);
    Put(out, 0, 4);
    Put(out, nEntries, 2);
    Put(out, nEntries, 2);
    Put(out, allOnes ? 0xFFFFFFFFu : central.size(), 4);
    Put(out, allOnes ? 0xFFFFFFFFu : dirAt, 4);
    Put(out, form.comment.size(), 2);
    return out + form.comment;
}

// Where the record of name starts: its central one, or its local header.
size_t RecordOf(const std::string& zip, const std::string& name, bool central)
{
    const std::string sig = central ? std::string("PK\x01\x02", 4) : std::string("PK\x03\x04", 4);
    const size_t nameAt = central ? 46 : 30;
    for (size_t at = zip.find(sig); at != std::string::npos; at = zip.find(sig, at + 1))
        if (zip.compare(at + nameAt, name.size(), name) == 0) return at;
    return std::string::npos;
}

void Set32(std::string& zip, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        zip[at + size_t(i)] = char(v >> (8 * i));
}

uint32_t Get32(const std::string& zip, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(zip[at + size_t(i)]);
    return v;
}

// Mounts zip as the archive of a working folder of its own and reads path: its bytes, or its reason.
struct ReadOutcome
{
    bool read = false;
    std::string bytes, why, mountError;
};
ReadOutcome ReadFromArchive(const std::string& zip, const std::string& path)
{
    rvTest::TempWorkDir dir;
    dir.WriteFile(rvDataPack::ArchivePath(), zip);
    rvDataPack* pack = rvDataPack::GetInstance();
    ReadOutcome out;
    std::vector<char> v;
    out.read = pack->ReadInto(path, v, false, &out.why);
    out.bytes.assign(v.begin(), v.end());
    out.mountError = pack->_sMountError;
    return out;
}

const std::string kTimeline = "Data/seq/_DemoFull_.seq";
const std::string kTimelineText = "{\"Items\": [], \"note\": \"a timeline of the demo\"}";
const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"Data/a.txt", "the first entry"}, {kTimeline, kTimelineText}, {"Data/z.txt", "the last entry"}};

// The entries of kEntries and more, each a few bytes, to nEntries in all.
std::vector<std::pair<std::string, std::string>> ManyEntries(size_t nEntries)
{
    std::vector<std::pair<std::string, std::string>> many = kEntries;
    for (size_t i = 0; many.size() < nEntries; ++i)
        many.push_back({"Data/n/" + std::to_string(i % 256) + "/" + std::to_string(i), std::to_string(i)});
    return many;
}

// zip64 as other writers write it: local headers of version 20 under a directory of 45, and an end
// record that holds what fits of the zip64 end record's values (Python's zipfile).
ZipForm Zip64OfOtherWriters()
{
    ZipForm form(true);
    form.localVersion = 20;
    form.endRecordHolds = true;
    return form;
}

// zip64 extra fields (their sizes and offsets all ones in the headers) without the zip64 end record
// and its locator, which only a count or an offset past 32 bits needs; or after an empty extra field.
ZipForm Zip64ExtraFields(bool zip64Records, bool emptyExtraFirst)
{
    ZipForm form(true);
    form.zip64Records = zip64Records;
    form.emptyExtraFirst = emptyExtraFirst;
    return form;
}
} // namespace

// Forms of zip the packer does not write but the reader takes: each entry is read back whole and
// checked, a zip64 directory of more entries than a plain one can count too.
TEST(DataPackForms, ZipFormsTheReaderTakesReadBackChecked)
{
    const std::vector<std::pair<std::string, std::string>> many = ManyEntries(70003);
    ZipForm localVersion45(false);
    localVersion45.localVersion = 45;
    const struct
    {
        const char* what;
        std::string zip;
    } cases[] = {
        {"plain", WriteZip(kEntries)},
        {"zip64", WriteZip(kEntries, {true, false, ""})},
        {"sizes after the data", WriteZip(kEntries, {false, true, ""})},
        {"zip64, sizes after the data", WriteZip(kEntries, {true, true, ""})},
        {"zip64 of 70000 entries", WriteZip(many, {true, false, ""})},
        {"a comment", WriteZip(kEntries, {false, false, "made by hand"})},
        // What PhysicsFS calls corrupted, read through the reader's view of the archive.
        {"local headers of another version than the directory's", WriteZip(kEntries, localVersion45)},
        {"zip64 of other writers", WriteZip(kEntries, Zip64OfOtherWriters())},
        // PhysicsFS takes the sizes of these for all ones: it is shown the extra fields' values.
        {"zip64 extra fields, no zip64 end record", WriteZip(kEntries, Zip64ExtraFields(false, false))},
        {"zip64 extra fields after an empty one, no zip64 end record", WriteZip(kEntries, Zip64ExtraFields(false, true))},
        {"zip64 extra fields after an empty one", WriteZip(kEntries, Zip64ExtraFields(true, true))},
        // A plain end record holds a count of 65535 (all ones) as it is.
        {"65535 entries, no zip64", WriteZip(ManyEntries(65535))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ReadOutcome out = ReadFromArchive(c.zip, kTimeline);
        EXPECT_TRUE(out.read) << out.why << out.mountError;
        EXPECT_EQ(out.bytes, kTimelineText);
        // An entry damaged in its data is named, not read with the wrong bytes.
        if (c.zip.size() > (1u << 20)) continue;
        std::string damaged = c.zip;
        damaged[RecordOf(damaged, kTimeline, false) + 30 + kTimeline.size() + 40] ^= 1;
        const ReadOutcome bad = ReadFromArchive(damaged, kTimeline);
        EXPECT_FALSE(bad.read);
        EXPECT_NE(bad.why.find("is damaged in the archive"), std::string::npos) << bad.why;
    }
}

// A directory record that lies about its entry is named as damage, with how, whatever PhysicsFS
// makes of it (it finds no such entry when its local header differs).
TEST(DataPackForms, RecordsThatLieAreNamedAsDamage)
{
    const std::string zip = WriteZip(kEntries);
    const size_t central = RecordOf(zip, kTimeline, true), local = RecordOf(zip, kTimeline, false);
    const uint32_t nStored = Get32(zip, central + 20), nSize = Get32(zip, central + 24), crc = Get32(zip, central + 16);
    const struct
    {
        const char* what;
        std::vector<std::pair<size_t, uint32_t>> set; // offset, value
        const char* how;
    } cases[] = {
        {"local offset 0", {{central + 42, 0}}, "the directory points to the local header of another entry"},
        {"local offset past the directory", {{central + 42, uint32_t(zip.size())}}, "points to no local header"},
        {"sizes 1000 times", {{central + 20, nStored * 1000}, {central + 24, nSize * 1000}}, "its sizes differ"},
        {"size one byte more", {{central + 24, nSize + 1}}, "its sizes differ"},
        {"sizes 2 GB", {{central + 20, 1u << 31}, {central + 24, 1u << 31}}, "its sizes differ"},
        {"checksum one bit off", {{central + 16, crc ^ 1}}, "checksum differs from the directory's"},
        {"sizes one byte more in both headers",
         {{central + 20, nStored + 1}, {central + 24, nSize + 1}, {local + 18, nStored + 1}, {local + 22, nSize + 1}},
         "run past the next entry"},
        {"size one byte more in both headers", {{central + 24, nSize + 1}, {local + 22, nSize + 1}},
         "is not what its"},
        {"checksum one bit off in both headers", {{central + 16, crc ^ 1}, {local + 14, crc ^ 1}},
         "its checksum does not match"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string lying = zip;
        for (const auto& [at, v] : c.set)
            Set32(lying, at, v);
        const ReadOutcome out = ReadFromArchive(lying, kTimeline);
        EXPECT_FALSE(out.read);
        EXPECT_EQ(out.why.rfind(std::string("is damaged in the archive \"") + rvDataPack::ArchivePath() + "\" (", 0), 0u)
            << out.why;
        EXPECT_NE(out.why.find(c.how), std::string::npos) << out.why;
        const std::string again = "; make it again with tools/pack-data";
        EXPECT_EQ(out.why.substr(out.why.size() - std::min(out.why.size(), again.size())), again);
        // The other entries read as before.
        EXPECT_TRUE(ReadFromArchive(lying, "Data/z.txt").read);
    }

    // A deflated entry that declares more than its data inflates to reads short, a failure PhysicsFS
    // gives no reason for: none is added (not the one its open leaves behind, "not found").
    ZipForm deflatedForm;
    deflatedForm.deflated = true;
    std::string deflated = WriteZip(kEntries, deflatedForm);
    const ReadOutcome whole = ReadFromArchive(deflated, kTimeline);
    EXPECT_TRUE(whole.read) << whole.why;
    EXPECT_EQ(whole.bytes, kTimelineText);
    for (const size_t at : {RecordOf(deflated, kTimeline, false) + 22, RecordOf(deflated, kTimeline, true) + 24})
        Set32(deflated, at, Get32(deflated, at) + 100);
    EXPECT_EQ(ReadFromArchive(deflated, kTimeline).why,
              std::string("is damaged in the archive \"") + rvDataPack::ArchivePath() +
                  "\" (its data ends early or does not inflate); make it again with tools/pack-data");
}

namespace
{
// The archive of the working folder made sparse: zip's bytes at its start, then a hole to nBytes,
// ending in an end record (22 bytes) that names a directory of nDirBytes at dirAt of nEntries.
void WriteSparseArchive(const rvTest::TempWorkDir& dir, const std::string& zip, uint64_t nBytes, uint16_t nEntries,
                        uint32_t nDirBytes, uint32_t dirAt)
{
    dir.WriteFile(rvDataPack::ArchivePath(), zip);
    ASSERT_EQ(truncate(rvDataPack::ArchivePath(), off_t(nBytes - 22)), 0);
    std::string end;
    Put(end, 0x06054B50, 4);
    Put(end, 0, 4);
    Put(end, nEntries, 2);
    Put(end, nEntries, 2);
    Put(end, nDirBytes, 4);
    Put(end, dirAt, 4);
    Put(end, 0, 2);
    std::ofstream(rvDataPack::ArchivePath(), std::ios::binary | std::ios::app) << end;
}
} // namespace

// An archive that cannot be mounted says why, true to what is wrong with it, and every read says
// the archive could not be opened; what it claims is never read whole.
TEST(DataPackForms, ArchivesThatCannotBeMountedSayWhy)
{
    const std::string zip = WriteZip(kEntries);
    std::string fakes;
    while (fakes.size() + 22 <= 65535)
        fakes += zip.substr(zip.size() - 22);
    fakes.resize(65535, 'x');
    std::string fakeComment = zip;
    fakeComment[fakeComment.size() - 2] = char(0xFF);
    fakeComment[fakeComment.size() - 1] = char(0xFF);
    fakeComment += fakes;
    const struct
    {
        const char* what;
        std::string zip;
        const char* why;
    } cases[] = {
        {"cut by one byte", zip.substr(0, zip.size() - 1),
         "it is cut short or damaged: its directory's end record runs past"},
        {"cut in its directory", zip.substr(0, zip.size() - 40), "it is not a zip archive, or it is damaged or cut short"},
        {"cut in an entry", zip.substr(0, 50), "it is not a zip archive, or it is damaged or cut short"},
        {"a comment of false end records", fakeComment, "its comment holds a false end record"},
        {"bytes after its end record", zip + "trailing", "its directory's end record does not end the file"},
        {"no zip", "just some text that is long enough to be looked at", "it is not a zip archive"},
        {"an entry named twice", WriteZip({kEntries[0], kEntries[1], kEntries[1]}), "names \"Data/seq/_DemoFull_.seq\" twice"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ReadOutcome out = ReadFromArchive(c.zip, kTimeline);
        EXPECT_FALSE(out.read);
        EXPECT_NE(out.mountError.find(c.why), std::string::npos) << out.mountError;
        EXPECT_EQ(out.why, std::string("cannot be read: the data archive \"") + rvDataPack::ArchivePath() +
                               "\" cannot be opened; " + out.mountError + "; make it again with tools/pack-data");
    }

    // Directories that claim far more than they hold, in sparse archives of gigabytes: named
    // without reading what they claim.
    const struct
    {
        const char* what;
        uint64_t nBytes;
        uint16_t nEntries;
        uint32_t nDirBytes;
        const char* why;
    } huge[] = {
        {"4 GB for 3 entries", (uint64_t(1) << 32) + 100, 3, 0xFFFFFF00u, "cannot hold the 3 entries"},
        {"1 GB for 65534 entries", (uint64_t(1) << 30) + 100, 65534, 1u << 30, "larger than the reader takes"},
    };
    for (const auto& c : huge)
    {
        SCOPED_TRACE(c.what);
        rvTest::TempWorkDir dir;
        WriteSparseArchive(dir, zip, c.nBytes, c.nEntries, c.nDirBytes, 30);
        const int64_t before = PeakBytes();
        rvDataPack* pack = rvDataPack::GetInstance();
        EXPECT_FALSE(pack->IsMounted());
        EXPECT_NE(pack->_sMountError.find(c.why), std::string::npos) << pack->_sMountError;
        EXPECT_LT(PeakBytes() - before, int64_t(64) << 20);
    }
}

// Entries of forms the reader does not take say so, not that they are damaged or missing.
TEST(DataPackForms, EntriesOfFormsTheReaderDoesNotTakeSaySo)
{
    rvTest::TempWorkDir dir;
    dir.WriteFile("stage/" + kTimeline, kTimelineText);
    const std::string stage = "cd '" + dir.Path() + "/stage' && zip -q -X ";
    ASSERT_EQ(std::system((stage + "../plain.zip " + kTimeline).c_str()), 0);
    ASSERT_EQ(std::system((stage + "- " + kTimeline + " | cat > ../plain-piped.zip").c_str()), 0);
    // AES marks its entries with method 99 (the method it compressed with is in its extra field).
    std::string aes = WriteZip(kEntries);
    for (const size_t at : {RecordOf(aes, kTimeline, false) + 8, RecordOf(aes, kTimeline, true) + 10})
        aes[at] = 99;
    const struct
    {
        const char* what;
        std::string zip;
        const char* why;
    } cases[] = {
        {"not encrypted", dir.ReadFile("plain.zip"), "is not encrypted in the archive"},
        {"not encrypted, to a pipe", dir.ReadFile("plain-piped.zip"), "is not encrypted in the archive"},
        {"encrypted with AES", aes, "is encrypted in the archive \"Data/Morvane-ZQ4.sts\" in a way the reader does "
                                    "not take (AES)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ReadOutcome out = ReadFromArchive(c.zip, kTimeline);
        EXPECT_FALSE(out.read);
        EXPECT_NE(out.why.find(c.why), std::string::npos) << out.why;
        EXPECT_EQ(out.why.find("compressed"), std::string::npos) << out.why;
    }
}

// Info-ZIP's zip -P sets flag bit 3 (sizes after the data) on every entry it encrypts, written to a
// file (the local header holds them too) or to a pipe (it does not: zeros, or for an entry stored
// its size in place of the stored size, and a value of zip's own in place of the CRC); zip -fz
// writes zip64 (to a file: to a pipe, zip 3.0 writes an end record that marks zip64 without the
// zip64 records, which no reader reads); zip -A moves the offsets of an archive with bytes before
// it (a self-extracting one). Each reads back whole.
TEST(DataPackForms, ArchivesOfInfoZipReadBack)
{
    rvTest::TempWorkDir dir;
    dir.WriteFile("stage/" + kTimeline, kTimelineText);
    dir.WriteFile("stage/Data/a.txt", LongText());
    const std::string zip = "cd '" + dir.Path() + "/stage' && zip -q -X -P '" + rvTest::kArchivePassword + "' ";
    const std::string names = " " + kTimeline + " Data/a.txt";
    const struct
    {
        const char* what;
        std::string command;
    } cases[] = {
        {"to a file", zip + "../out.zip" + names},
        {"zip64 to a file", zip + "-fz ../out.zip" + names},
        {"to a pipe", zip + "-" + names + " | cat > ../out.zip"},
        {"stored, to a file", zip + "-0 ../out.zip" + names},
        {"stored, to a pipe", zip + "-0 -" + names + " | cat > ../out.zip"},
        {"bytes before it, its offsets moved",
         zip + "../in.zip" + names + " && (head -c 1000 /dev/zero; cat ../in.zip) > ../out.zip && zip -q -A ../out.zip"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::remove((dir.Path() + "/out.zip").c_str());
        ASSERT_EQ(std::system(c.command.c_str()), 0);
        const std::string archive = dir.ReadFile("out.zip");
        const std::pair<std::string, std::string> entries[] = {{kTimeline, kTimelineText}, {"Data/a.txt", LongText()}};
        for (const auto& [path, text] : entries)
        {
            const ReadOutcome out = ReadFromArchive(archive, path);
            EXPECT_TRUE(out.read) << out.why << out.mountError;
            EXPECT_EQ(out.bytes, text);
        }
    }
}

// An entry of 2 GB, stored whole (in a sparse archive), is larger than the reader takes: a limit
// of the reader, not damage.
TEST(DataPackForms, EntryOf2GBIsALimitOfTheReader)
{
    rvTest::TempWorkDir dir;
    std::string zip = WriteZip({{kTimeline, std::string(64, 'x')}});
    const size_t central = RecordOf(zip, kTimeline, true), dataAt = 30 + kTimeline.size();
    const uint32_t nSize = 1u << 31, dirAt = uint32_t(dataAt + 12 + nSize);
    for (size_t at : {size_t(0) + 18, central + 20})
    {
        Set32(zip, at, nSize + 12);
        Set32(zip, at + 4, nSize);
    }
    std::string directory = zip.substr(central);
    Set32(directory, directory.size() - 6, dirAt); // the end record's directory offset
    dir.WriteFile(rvDataPack::ArchivePath(), zip.substr(0, dataAt + 12 + 64));
    ASSERT_EQ(truncate(rvDataPack::ArchivePath(), off_t(dirAt)), 0);
    std::ofstream(rvDataPack::ArchivePath(), std::ios::binary | std::ios::app) << directory;
    std::vector<char> v;
    std::string why;
    EXPECT_FALSE(rvDataPack::GetInstance()->ReadInto(kTimeline, v, false, &why));
    EXPECT_EQ(why, std::string("is larger than the reader takes (2 GB) in the archive \"") + rvDataPack::ArchivePath() +
                       "\"");
}

namespace
{
const std::string kRepack = "; make it again with tools/pack-data";

// An archive of entries as the packer's fixture makes it (Info-ZIP's zip -P: every entry with its
// sizes after its data, in its local header too, and in a data descriptor).
std::string InfoZipArchive(const std::vector<std::pair<std::string, std::string>>& entries)
{
    rvTest::TempWorkDir dir;
    const std::map<std::string, std::string> named(entries.begin(), entries.end());
    EXPECT_TRUE(rvTest::BuildArchive(dir, named));
    return dir.ReadFile(rvDataPack::ArchivePath());
}

// The same written to a pipe (zeros or the size for the stored size, zip's own value for the CRC in
// each local header), its entries deflated or stored (zip -0).
std::string PipedInfoZipArchive(const std::vector<std::pair<std::string, std::string>>& entries, bool stored)
{
    rvTest::TempWorkDir dir;
    std::string names;
    for (const auto& [name, content] : entries)
    {
        dir.WriteFile("stage/" + name, content);
        names += " '" + name + "'";
    }
    const std::string command = "cd '" + dir.Path() + "/stage' && zip -q -X -P '" + rvTest::kArchivePassword + "' " +
                                (stored ? "-0 " : "") + "-" + names + " | cat > ../out.zip";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return dir.ReadFile("out.zip");
}

// A reason names damage as a user reads it: "damaged", what is damaged, the remedy last, and no
// parentheses inside parentheses.
void ExpectNamedAsDamage(const std::string& why)
{
    EXPECT_NE(why.find("damaged"), std::string::npos) << why;
    EXPECT_GE(why.size(), kRepack.size());
    EXPECT_EQ(why.substr(why.size() - std::min(why.size(), kRepack.size())), kRepack) << why;
    int depth = 0, deepest = 0;
    for (const char c : why)
        deepest = std::max(deepest, depth += c == '(' ? 1 : c == ')' ? -1 : 0);
    EXPECT_LE(deepest, 1) << why;
    for (const char* form : {"does not take", "split", "is missing"})
        EXPECT_EQ(why.find(form), std::string::npos) << why;
}

// Where the parts of an entry of a zip start: its local header, its data (after the encryption
// header's 12 bytes: its data), its data descriptor and its directory record.
struct EntryParts
{
    size_t local, data, descriptor, central;
};
EntryParts PartsOf(const std::string& zip, const std::string& name)
{
    EntryParts p{};
    p.local = RecordOf(zip, name, false);
    p.central = RecordOf(zip, name, true);
    const size_t nName = uint8_t(zip[p.local + 26]) | uint8_t(zip[p.local + 27]) << 8;
    const size_t nExtra = uint8_t(zip[p.local + 28]) | uint8_t(zip[p.local + 29]) << 8;
    p.data = p.local + 30 + nName + nExtra;
    p.descriptor = p.data + Get32(zip, p.central + 20);
    return p;
}

void Set16(std::string& zip, size_t at, uint16_t v)
{
    zip[at] = char(v);
    zip[at + 1] = char(v >> 8);
}
} // namespace

// Each writer's form of local header, as the directory and the data descriptor of one entry sum it up
// (deflated, or stored, its sizes after its data: Info-ZIP's time 0x8A26 and CRC): each is taken where
// its writer writes it and nowhere else. Without flag bit 3 the local header holds what the directory
// holds; a form taken for another method, or a mixture of two forms, is no writer's.
TEST(DataPackForms, EachWritersFormOfLocalHeaderIsTakenWhereItWritesIt)
{
    using Form = rvDataPack::LocalForm;
    rvDataPack::ZipEntry deflated;
    deflated.nStored = 59, deflated.nSize = 47, deflated.nCrc = 0xDE3ED6AFu, deflated.nFlags = 9,
    deflated.nMethod = 8, deflated.nTime = 0x8A26;
    rvDataPack::ZipEntry stored = deflated;
    stored.nMethod = 0;
    rvDataPack::ZipEntry noDescriptor = deflated;
    noDescriptor.nFlags = 1;
    const uint32_t zips = 0x8A260000u; // Info-ZIP's value: its time in the high 16 bits
    const auto form = [](const char* writer)
    {
        for (size_t i = 0; i < rvDataPack::kLocalFormCount; ++i)
            if (std::strstr(rvDataPack::kLocalForms[i].name, writer)) return &rvDataPack::kLocalForms[i];
        ADD_FAILURE() << "no form of " << writer;
        return static_cast<const Form*>(nullptr);
    };
    const Form* none = nullptr;
    const struct
    {
        const char* what;
        const rvDataPack::ZipEntry& entry;
        rvDataPack::LocalHeader local;
        const Form* want;
    } cases[] = {
        {"as the directory", deflated, {0xDE3ED6AFu, 59, 47, 0x8A26}, form("tools/pack-data")},
        {"as the directory, without flag bit 3", noDescriptor, {0xDE3ED6AFu, 59, 47, 0x8A26}, form("tools/pack-data")},
        {"zeros", deflated, {0, 0, 0, 0x8A26}, form("zeros")},
        {"zeros, without flag bit 3", noDescriptor, {0, 0, 0, 0x8A26}, none},
        {"bsdtar, stored", stored, {0, 59, 47, 0x8A26}, form("bsdtar, stored")},
        {"bsdtar, without flag bit 3", noDescriptor, {0, 59, 47, 0x8A26}, none},
        {"Info-ZIP to a pipe", deflated, {zips, 0, 47, 0x8A26}, form("and the size (Info-ZIP to a pipe)")},
        {"Info-ZIP to a pipe, without flag bit 3", noDescriptor, {zips, 0, 47, 0x8A26}, none},
        {"Info-ZIP from a pipe", deflated, {zips, 0, 0, 0x8A26}, form("from a pipe")},
        {"Info-ZIP stored to a pipe", stored, {zips, 47, 47, 0x8A26}, form("stored to a pipe")},
        // The size in place of the stored size is zip's for an entry it stores, never one it deflates.
        {"Info-ZIP's stored form, for a deflated entry", deflated, {zips, 47, 47, 0x8A26}, none},
        // zip's value is made of the time both headers hold; the low byte of one may differ.
        {"zip's value, the local time's low byte other", deflated, {zips, 0, 47, 0x8A27}, form("and the size (Info-ZIP to a pipe)")},
        {"zip's value of neither time", deflated, {0x8A270000u, 0, 47, 0x8A26}, none},
        {"zip's value with low bits", deflated, {zips | 1, 0, 47, 0x8A26}, none},
        {"another CRC", deflated, {0xDE3ED6AEu, 59, 47, 0x8A26}, none},
        {"another stored size", deflated, {0xDE3ED6AFu, 58, 47, 0x8A26}, none},
        {"bsdtar, deflated (Info-ZIP to a pipe, not encrypted)",
         deflated,
         {0, 0, 47, 0x8A26},
         form("bsdtar, deflated")},
        {"a CRC of 0 with the size for the stored size", stored, {0, 47, 47, 0x8A26}, none},
        {"zip's value with the sizes", deflated, {zips, 59, 47, 0x8A26}, none},
    };
    for (const auto& c : cases)
    {
        const Form* got = rvDataPack::LocalFormOf(c.entry, c.local);
        EXPECT_EQ(got, c.want) << c.what << ": " << (got ? got->name : "none");
    }
}

// A time in the directory that differs from its local header's, in an archive of zip to a pipe:
// the byte the password is checked by is named as the time that differs (not as a checksum); the
// rest of the time and the date nobody checks, and the entry reads whole, as unzip reads it.
TEST(DataPackForms, TimesDifferOnlyInTheByteThePasswordIsCheckedBy)
{
    const std::string piped = PipedInfoZipArchive(kEntries, false);
    const EntryParts t = PartsOf(piped, kTimeline);
    for (const size_t at : {t.central + 12, t.central + 14, t.central + 15, t.local + 10})
    {
        std::string changed = piped;
        changed[at] ^= 1;
        const ReadOutcome out = ReadFromArchive(changed, kTimeline);
        EXPECT_TRUE(out.read) << "byte " << at - t.central << ": " << out.why;
        EXPECT_EQ(out.bytes, kTimelineText);
    }
    for (const size_t at : {t.central + 13, t.local + 11})
    {
        std::string changed = piped;
        changed[at] ^= 1;
        const ReadOutcome out = ReadFromArchive(changed, kTimeline);
        EXPECT_FALSE(out.read);
        EXPECT_NE(out.why.find("its local header's time differs from the directory's in the byte its password is "
                               "checked by"),
                  std::string::npos)
            << out.why;
        ExpectNamedAsDamage(out.why);
    }
}

// Damage to an archive of zip -P (every entry with a data descriptor) or to its zip64 records is
// named as damage, with what is damaged and the remedy; never as a form the reader does not take,
// a split archive or a missing timeline.
TEST(DataPackForms, DamageIsNamedAsDamageWithTheRemedy)
{
    const std::string zip = InfoZipArchive(ManyEntries(30));
    const EntryParts t = PartsOf(zip, kTimeline);
    ASSERT_EQ(zip.compare(t.descriptor, 4, "PK\x07\x08"), 0);
    const size_t end = zip.size() - 22, dirAt = Get32(zip, end + 16);
    size_t third = dirAt;
    for (int i = 0; i < 2; ++i)
        third = zip.find(std::string("PK\x01\x02", 4), third + 1);
    const std::string zip64 = WriteZip(kEntries, ZipForm(true));
    const size_t end64 = zip64.rfind(std::string("PK\x06\x06", 4)), eocd64 = zip64.size() - 22;
    const std::string piped = PipedInfoZipArchive(kEntries, false), pipedStored = PipedInfoZipArchive(kEntries, true);
    const size_t p = RecordOf(piped, kTimeline, false), ps = RecordOf(pipedStored, kTimeline, false);
    const struct
    {
        const char* what;
        const std::string& base;
        std::function<void(std::string&)> damage;
        const char* how;
    } cases[] = {
        {"local header's checksum", zip, [&](std::string& z) { z[t.local + 14] ^= 1; }, "local header's checksum"},
        {"local header's stored size", zip, [&](std::string& z) { z[t.local + 18] ^= 1; }, "its sizes differ"},
        {"local header's size", zip, [&](std::string& z) { z[t.local + 22] ^= 1; }, "its sizes differ"},
        // Written to a pipe, the local header holds what zip knew beforehand: still checked, each
        // field named for itself.
        {"local header's stored size, to a pipe", piped, [&](std::string& z) { z[p + 18] ^= 1; }, "its sizes differ"},
        {"local header's size, to a pipe", piped, [&](std::string& z) { z[p + 22] ^= 1; }, "its sizes differ"},
        {"local header's checksum, to a pipe", piped, [&](std::string& z) { z[p + 14] ^= 1; },
         "local header's checksum"},
        {"local header's stored size, stored to a pipe", pipedStored, [&](std::string& z) { z[ps + 18] ^= 1; },
         "its sizes differ"},
        {"local header's checksum, stored to a pipe", pipedStored, [&](std::string& z) { z[ps + 17] ^= 1; },
         "local header's checksum"},
        // The directory's checksum with a stored size of 0: the checksum agrees, the stored size is
        // what differs (a writer that knew the checksum knew the sizes).
        {"local header's stored size 0, its checksum the directory's", zip,
         [&](std::string& z) { Set32(z, t.local + 18, 0); },
         "its sizes differ between its local header, 47 bytes and 0 stored"},
        {"local header's checksum the directory's, to a pipe", piped,
         [&](std::string& z) { Set32(z, p + 14, Get32(z, RecordOf(z, kTimeline, true) + 16)); },
         "its sizes differ between its local header, 47 bytes and 0 stored"},
        {"directory's checksum", zip, [&](std::string& z) { z[t.central + 16] ^= 1; }, "local header's checksum"},
        {"directory's stored size", zip, [&](std::string& z) { z[t.central + 20] ^= 1; }, "its sizes differ"},
        {"directory's size", zip, [&](std::string& z) { z[t.central + 24] ^= 1; }, "its sizes differ"},
        {"encryption header's check byte", zip, [&](std::string& z) { z[t.data + 11] ^= 1; },
         "its encryption header does not match the password"},
        {"data descriptor's checksum", zip, [&](std::string& z) { z[t.descriptor + 4] ^= 1; },
         "its data descriptor's checksum or sizes differ"},
        {"directory record's disk", zip, [&](std::string& z) { z[t.central + 34] ^= 1; }, "puts it on disk 1"},
        {"end record's count", zip, [&](std::string& z) { z[end + 10] ^= 1; },
         "its end record counts 30 entries on its disk but 31 in all"},
        {"end record counting 1 entry", zip, [&](std::string& z) { Set16(z, end + 8, 1), Set16(z, end + 10, 1); },
         "its directory holds more records than the 1 its end record counts"},
        {"end record counting no entries", zip,
         [&](std::string& z) { Set16(z, end + 8, 0), Set16(z, end + 10, 0), Set32(z, end + 12, 0); },
         "bytes before its end record"},
        {"end record counting no entries right before it", zip,
         [&](std::string& z)
         { Set16(z, end + 8, 0), Set16(z, end + 10, 0), Set32(z, end + 12, 0), Set32(z, end + 16, uint32_t(end)); },
         "its end record counts no entries, but"},
        {"100 zero bytes before the end record", zip, [&](std::string& z) { z.insert(end, 100, '\0'); },
         "ends 100 bytes before its end record"},
        {"zip64 end record's count", zip64, [&](std::string& z) { z[end64 + 32] ^= 1; },
         "its zip64 end record counts 3 entries on its disk but 2 in all"},
        {"end record's count in zip64", zip64, [&](std::string& z) { z[eocd64 + 10] ^= 1; },
         "its end record counts 65535 entries on its disk but 65534 in all"},
        // Both of its counts alike, but neither zip64's all ones nor the zip64 count's low bits.
        {"end record's counts in zip64", zip64, [&](std::string& z) { Set16(z, eocd64 + 8, 1), Set16(z, eocd64 + 10, 1); },
         "its end record counts 1 entries but its zip64 end record 3"},
        {"zip64 locator's count of disks", zip64, [&](std::string& z) { z[eocd64 - 20 + 16] ^= 1; },
         "its zip64 locator counts no disks"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string damaged = c.base;
        c.damage(damaged);
        const ReadOutcome out = ReadFromArchive(damaged, kTimeline);
        EXPECT_FALSE(out.read);
        EXPECT_NE(out.why.find(c.how), std::string::npos) << out.why;
        ExpectNamedAsDamage(out.why);
    }
    // A record of the directory that is no record: the archive's message in full.
    std::string damaged = zip;
    damaged[third + 2] ^= 1;
    EXPECT_EQ(ReadFromArchive(damaged, kTimeline).why,
              std::string("cannot be read: the data archive \"") + rvDataPack::ArchivePath() +
                  "\" cannot be opened; it is damaged: its directory's record 3 of 30 is not a directory record" +
                  kRepack);
}

namespace
{
void ExpectEveryFlippedHeaderBitReadsWholeOrIsNamedAsDamage(const std::string& zip)
{
    const EntryParts t = PartsOf(zip, kTimeline);
    const size_t end = zip.size() - 22;
    std::vector<size_t> bytes;
    for (size_t at = t.local; at < t.data + 12; ++at)
        bytes.push_back(at);
    for (size_t at = t.descriptor; at < t.descriptor + 16; ++at)
        bytes.push_back(at);
    for (size_t at = t.central; at < t.central + 46; ++at)
        bytes.push_back(at);
    for (size_t at = end; at < zip.size(); ++at)
        if (at < end + 4 || at >= end + 8) bytes.push_back(at);
    int nRead = 0, nDamaged = 0;
    for (const size_t at : bytes)
        for (const int bit : {0, 7})
        {
            SCOPED_TRACE("byte " + std::to_string(at) + " bit " + std::to_string(bit));
            std::string damaged = zip;
            damaged[at] = char(damaged[at] ^ (1 << bit));
            const ReadOutcome out = ReadFromArchive(damaged, kTimeline);
            if (out.read)
            {
                EXPECT_EQ(out.bytes, kTimelineText);
                ++nRead;
                continue;
            }
            ExpectNamedAsDamage(out.why);
            ++nDamaged;
        }
    EXPECT_GT(nDamaged, nRead);
}
} // namespace

// One bit flipped anywhere in the headers of a zip -P archive's timeline (written to a file, to a
// pipe, stored to a pipe), its data descriptor, its encryption header or the end record: the
// timeline reads whole (the bit was not one a reader uses) or is named as damaged. Only the bits of
// its name in the directory are left out: they name another entry, and the timeline is missing
// indeed; and the end record's disk numbers, which say the archive is split.
TEST(DataPackForms, EveryFlippedHeaderBitReadsWholeOrIsNamedAsDamage)
{
    for (const std::string& zip :
         {InfoZipArchive(kEntries), PipedInfoZipArchive(kEntries, false), PipedInfoZipArchive(kEntries, true)})
        ExpectEveryFlippedHeaderBitReadsWholeOrIsNamedAsDamage(zip);
}

// bsdtar --format zip with ZipCrypto sets flag bit 3 and writes a CRC of 0 in each local header;
// an entry stored has its sizes filled in, one deflated only its size (the stored size 0: it is
// not known before the data). The fixtures were made by bsdtar 3.6.2, --options
// zip:encryption=zipcrypt,zip:compression=store (or deflate), of Data/a.txt and the timeline.
// Each entry reads whole; a flipped data byte is still named as damage.
TEST(DataPackForms, ArchivesOfBsdtarReadBack)
{
    const struct
    {
        const char* file;
        bool bStoredSizeKnown; // the local header holds the stored size, or 0
    } cases[] = {
        {"tests/data/zip/bsdtar-stored-zipcrypto.zip", true},
        {"tests/data/zip/bsdtar-deflated-zipcrypto.zip", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string zip = rvTest::ReadFixture(c.file);
        ASSERT_FALSE(zip.empty());
        const EntryParts t = PartsOf(zip, kTimeline);
        // The form read: a CRC of 0 before the data, the size, and the stored size if known.
        ASSERT_EQ(Get32(zip, t.local + 14), 0u);
        ASSERT_EQ(Get32(zip, t.local + 18), c.bStoredSizeKnown ? Get32(zip, t.central + 20) : 0u);
        ASSERT_EQ(Get32(zip, t.local + 22), Get32(zip, t.central + 24));
        ASSERT_EQ(zip[t.central + 10], c.bStoredSizeKnown ? 0 : 8); // the method
        for (const auto& [path, text] :
             {std::pair<std::string, std::string>{kTimeline, kTimelineText},
              std::pair<std::string, std::string>{"Data/a.txt", "the first entry"}})
        {
            const ReadOutcome out = ReadFromArchive(zip, path);
            EXPECT_TRUE(out.read) << out.why << out.mountError;
            EXPECT_EQ(out.bytes, text);
        }
        std::string damaged = zip;
        damaged[t.data + 20] ^= 1;
        const ReadOutcome out = ReadFromArchive(damaged, kTimeline);
        EXPECT_FALSE(out.read);
        EXPECT_NE(out.why.find("its checksum does not match"), std::string::npos) << out.why;
        ExpectNamedAsDamage(out.why);
    }
}

// Bytes before an archive that its offsets do not count (a self-extracting program, the offsets
// left as they were) are skipped as unzip skips them: the directory lies that many bytes later
// than its end record says (or, in zip64, its zip64 end record later than its locator says), and so
// does every entry. Damage behind them is still named.
TEST(DataPackForms, BytesBeforeAnArchiveAreSkipped)
{
    std::string program(1 << 20, '\0');
    uint32_t state = 99;
    for (char& c : program)
    {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    for (const bool zip64 : {false, true})
    {
        SCOPED_TRACE(zip64 ? "zip64" : "plain");
        const std::string zip = zip64 ? WriteZip(kEntries, ZipForm(true)) : InfoZipArchive(kEntries);
        // Where the records after the directory start: bytes put there follow the directory.
        const size_t nAfterDirectory = zip64 ? 22 + 20 + 56 : 22;
        const struct
        {
            const char* what;
            std::string prefix;
        } cases[] = {
            {"1,000 bytes", program.substr(0, 1000)},
            {"1 MB", program},
            {"the archive's entries", zip.substr(0, RecordOf(zip, kEntries[0].first, true))},
            {"a false local header", std::string("PK\x03\x04", 4) + program.substr(0, 200)},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.what);
            const std::string prefixed = c.prefix + zip;
            for (const auto& [path, text] : kEntries)
            {
                const ReadOutcome out = ReadFromArchive(prefixed, path);
                EXPECT_TRUE(out.read) << out.why << out.mountError;
                EXPECT_EQ(out.bytes, text);
            }
            std::string damaged = prefixed;
            damaged[c.prefix.size() + PartsOf(zip, kTimeline).data + 14] ^= 1;
            ReadOutcome out = ReadFromArchive(damaged, kTimeline);
            EXPECT_FALSE(out.read);
            ExpectNamedAsDamage(out.why);
            // Bytes after the directory too: no directory record where the count of both would put it.
            damaged = prefixed;
            damaged.insert(damaged.size() - nAfterDirectory, 100, '\0');
            out = ReadFromArchive(damaged, kTimeline);
            EXPECT_FALSE(out.read);
            EXPECT_NE(out.mountError.find("bytes before its " + std::string(zip64 ? "zip64 " : "") + "end record"),
                      std::string::npos)
                << out.mountError;
        }
    }
    // A zip64 end record whose directory offset counts the bytes before it, but whose locator does
    // not: the archive reader would move the directory again.
    const std::string zip64 = WriteZip(kEntries, ZipForm(true));
    std::string moved = program.substr(0, 1000) + zip64;
    const size_t record = moved.rfind(std::string("PK\x06\x06", 4));
    Set32(moved, record + 48, Get32(moved, record + 48) + 1000);
    const ReadOutcome out = ReadFromArchive(moved, kTimeline);
    EXPECT_FALSE(out.read);
    EXPECT_EQ(out.mountError, "it is damaged: its zip64 end record lies 1000 bytes after where its locator says, but "
                              "its directory, which ends where that record starts, lies 0 bytes after where that "
                              "record says");
    ExpectNamedAsDamage(out.why);
}
