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
#include <string>

TEST(ReadRegularFile, TakesARegularFileWithinItsBoundAndSaysWhyNot)
{
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/a.txt", "abc");
    dir.WriteFile("Data/empty.txt", "");
    ASSERT_EQ(mkfifo("Data/fifo", 0600), 0);
    ASSERT_EQ(mkdir("Data/folder", 0700), 0);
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
        {"Data/missing", 16, nullptr, "cannot be opened: No such file or directory"},
        {"", 16, nullptr, "cannot be opened: No such file or directory"},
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

// The editor's presets and settings files are read from the disk too.
TEST(ReadRegularFile, PresetsAndSettingsAreNotWaitedOn)
{
    rvTest::TempWorkDir dir;
    ASSERT_EQ(mkdir("Data", 0700), 0);
    ASSERT_EQ(mkfifo("Data/preset.fx", 0600), 0);
    ASSERT_EQ(mkfifo("Data/probe.json", 0600), 0);
    rvpersist settings("probe");
    int n = 7;
    settings.AddInt("n", &n);
    alarm(60);
    EXPECT_EQ(Factory::LoadPreset("Data/preset.fx"), nullptr);
    settings.LoadFile();
    alarm(0);
    EXPECT_EQ(n, 7);
    // A regular file still loads.
    ASSERT_EQ(unlink("Data/probe.json"), 0);
    dir.WriteFile("Data/probe.json", "{\"probe\": {\"n\": 3}}");
    settings.LoadFile();
    EXPECT_EQ(n, 3);
}
