// Reading whole files from the disk: regular files of a bounded size only. A FIFO is never waited
// on (its open blocks until a writer comes): should a read wait, the alarm ends the test process
// instead of hanging the suite.
#include "Factory/Factory.h"
#include "Factory/rvpersist.h"
#include "TestSupport.h"
#include "rvReadFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

TEST(ReadRegularFile, TakesARegularFileWithinItsBoundAndSaysWhyNot)
{
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/a.txt", "abc");
    dir.WriteFile("Data/empty.txt", "");
    ASSERT_EQ(mkfifo("Data/fifo", 0600), 0);
    ASSERT_EQ(mkdir("Data/folder", 0700), 0);
    ASSERT_EQ(symlink("loop-b", "Data/loop-a"), 0); // each link names the other
    ASSERT_EQ(symlink("loop-a", "Data/loop-b"), 0);
    ASSERT_EQ(symlink("nowhere", "Data/dangling"), 0);
    struct Case
    {
        const char* path;
        uint64_t bound;
        const char* bytes; // null: refused
        const char* why;
    };
    const Case cases[] = {
        {"Data/a.txt", 16, "abc", ""},
        {"Data/a.txt", 3, "abc", ""}, // at the bound
        {"Data/a.txt", 2, nullptr, "is larger than 2 bytes"},
        {"Data/empty.txt", 0, "", ""},
        {"Data/fifo", 16, nullptr, "is not a regular file"},
        {"/dev/zero", UINT64_MAX, nullptr, "is not a regular file"},
        {"Data/folder", 16, nullptr, "is a folder"},
        {"Data/missing", 16, nullptr, "is missing"},
        {"", 16, nullptr, "is missing"},
        {"Data/dangling", 16, nullptr, "is missing"},
        {"Data/loop-a", 16, nullptr, "is a loop of symbolic links"},
        {"Data/loop-a/x", 16, nullptr, "is a loop of symbolic links"},
        {"Data/a.txt/x", 16, nullptr, "cannot be opened: Not a directory"},
    };
    alarm(60);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "\"" << c.path << "\" within " << c.bound);
        std::string bytes = "old", why = "old";
        EXPECT_EQ(rvReadRegularFile(c.path, c.bound, bytes, &why), c.bytes != nullptr);
        EXPECT_EQ(bytes, c.bytes ? c.bytes : "old");
        EXPECT_EQ(why, c.bytes ? "old" : c.why);
    }
    alarm(0);
}

// The editor's presets and settings files are read from the disk too: one that cannot be used is
// not waited on, changes nothing and is named once (a settings file that is not there yet, the
// usual first start, is not).
TEST(ReadRegularFile, PresetsAndSettingsAreNotWaitedOnAndNamed)
{
    rvTest::TempWorkDir dir;
    ASSERT_EQ(mkdir("Data", 0700), 0);
    // Each kind of file under a preset's name and under a settings file's name.
    for (const char* ext : {".fx", ".json"})
    {
        const std::string e = ext;
        ASSERT_EQ(mkfifo(("Data/fifo" + e).c_str(), 0600), 0);
        ASSERT_EQ(mkdir(("Data/folder" + e).c_str(), 0700), 0);
        dir.WriteFile("Data/big" + e, "");
        ASSERT_EQ(truncate(("Data/big" + e).c_str(), off_t(256 << 20) + 1), 0); // sparse: no block written
        ASSERT_EQ(symlink(("loop" + e).c_str(), ("Data/loop" + e).c_str()), 0);
    }
    const struct
    {
        std::string name; // the preset "Data/<name>.fx", the settings "./Data/<name>.json"
        const char* why;
    } cases[] = {
        {"fifo", "is not a regular file"},
        {"folder", "is a folder"},
        {"big", "is larger than 268435456 bytes"},
        {"loop", "is a loop of symbolic links"},
        {"missing", "is missing"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        alarm(60);
        EXPECT_EQ(Factory::LoadPreset("Data/" + c.name + ".fx"), nullptr);
        alarm(0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "morvane: error: preset \"Data/" + c.name + ".fx\" " + c.why + "; not loaded\n");

        rvpersist settings(c.name);
        int n = 7;
        settings.AddInt("n", &n);
        testing::internal::CaptureStderr();
        alarm(60);
        settings.LoadFile();
        alarm(0);
        EXPECT_EQ(n, 7);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.name == "missing" ? std::string()
                                      : "morvane: error: settings file \"./Data/" + c.name + ".json\" " + c.why +
                                            "; the settings are not read\n");
    }
    // A preset of a class no one registered, or of none, is named too; regular files still load.
    dir.WriteFile("Data/unknown.fx", "{\"Class\": \"fxNoSuchEffect\", \"Properties\": {}}");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Factory::LoadPreset("Data/unknown.fx"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvane: error: preset \"Data/unknown.fx\": effect class \"fxNoSuchEffect\" is unknown; not loaded\n");
    dir.WriteFile("Data/noclass.fx", "{\"Properties\": {}}");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Factory::LoadPreset("Data/noclass.fx"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvane: error: preset \"Data/noclass.fx\": the effect class is missing (no \"Class\"); not loaded\n");
    rvpersist settings("probe");
    int n = 7;
    settings.AddInt("n", &n);
    dir.WriteFile("Data/probe.json", "{\"probe\": {\"n\": 3}}");
    testing::internal::CaptureStderr();
    settings.LoadFile();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(n, 3);
}

// An opened file says what it is, not what it is named: its name, a symbolic link and a hard link to it
// tell the same identity (as a look at the path does), a copy of its bytes another, and a change of its
// size another.
TEST(ReadRegularFile, AnOpenedFileTellsItselfApartFromItsNames)
{
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/a.bin", "abc");
    dir.WriteFile("Data/copy.bin", "abc");
    ASSERT_EQ(symlink("a.bin", "Data/link.bin"), 0);
    ASSERT_EQ(link("Data/a.bin", "Data/hard.bin"), 0);
    const auto identity = [](const char* path)
    {
        std::string sIdentity = "old";
        uint64_t nSize = 0;
        FILE* f = rvOpenRegularFile(path, 16, &nSize, nullptr, &sIdentity);
        if (f) std::fclose(f);
        EXPECT_EQ(sIdentity, rvFileIdentity(path)) << path;
        return sIdentity;
    };
    const std::string a = identity("Data/a.bin");
    EXPECT_NE(a, "");
    EXPECT_EQ(identity("Data/link.bin"), a);
    EXPECT_EQ(identity("Data/hard.bin"), a);
    EXPECT_NE(identity("Data/copy.bin"), a);
    EXPECT_EQ(identity("Data/missing.bin"), "");
    dir.WriteFile("Data/a.bin", "abcd");
    EXPECT_NE(identity("Data/hard.bin"), a);
}

// A file changed with its size and modification time kept is another file: rewritten in place
// (its change time tells), or another file renamed over its name (its inode tells too). A file
// looked at again unchanged tells the same.
TEST(ReadRegularFile, AFileChangedWithItsSizeAndTimeKeptIsAnother)
{
    rvTest::TempWorkDir dir;
    for (const rvTest::FileChange how : {rvTest::FileChange::InPlaceTimeKept, rvTest::FileChange::RenamedOver})
    {
        SCOPED_TRACE(how == rvTest::FileChange::InPlaceTimeKept ? "rewritten in place" : "renamed over");
        dir.WriteFile("Data/a.bin", "abc");
        const std::string was = rvFileIdentity("Data/a.bin");
        struct stat before = {}, after = {};
        ASSERT_EQ(stat("Data/a.bin", &before), 0);
        EXPECT_EQ(rvFileIdentity("Data/a.bin"), was);
        ASSERT_TRUE(rvTest::ChangeFile("Data/a.bin", "xyz", how));
        ASSERT_EQ(stat("Data/a.bin", &after), 0);
        ASSERT_EQ(after.st_size, before.st_size);
        ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(after.st_ino == before.st_ino, how == rvTest::FileChange::InPlaceTimeKept);
        std::string sIdentity;
        uint64_t nSize = 0;
        FILE* f = rvOpenRegularFile("Data/a.bin", 16, &nSize, nullptr, &sIdentity);
        ASSERT_TRUE(f);
        std::fclose(f);
        EXPECT_NE(sIdentity, was);
        EXPECT_EQ(sIdentity, rvFileIdentity("Data/a.bin"));
    }
}

namespace
{
int s_nAsks = 0, s_nStopAt = 0;
bool StopAtAsk()
{
    return ++s_nAsks == s_nStopAt;
}
} // namespace

// A read that may be stopped asks between its pieces, and ends at the first ask that says stop,
// the bytes left as they were: a file of three pieces (sparse) is asked about twice.
TEST(ReadRegularFile, AStopAskedBetweenPiecesEndsTheRead)
{
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/big.bin", "");
    const uint64_t nBytes = 2 * uint64_t(kReadPieceBytes) + 1;
    ASSERT_EQ(truncate("Data/big.bin", off_t(nBytes)), 0);
    for (const int nStopAt : {0, 1, 2})
    {
        SCOPED_TRACE(testing::Message() << "stop at ask " << nStopAt);
        s_nAsks = 0;
        s_nStopAt = nStopAt;
        uint64_t nSize = 0;
        FILE* f = rvOpenRegularFile("Data/big.bin", nBytes, &nSize);
        ASSERT_TRUE(f);
        std::vector<uint8_t> bytes{1, 2, 3};
        std::string why;
        bool bStopped = true;
        EXPECT_EQ(rvReadOpenedFile(f, nSize, bytes, &why, &StopAtAsk, &bStopped), nStopAt == 0);
        EXPECT_EQ(bStopped, nStopAt != 0);
        EXPECT_EQ(s_nAsks, nStopAt == 0 ? 2 : nStopAt);
        EXPECT_EQ(bytes.size(), nStopAt == 0 ? nBytes : 3u);
        EXPECT_EQ(why, nStopAt == 0 ? "" : "was not read: a stop was asked for");
    }
}
