// Saves never destroy the file they replace: a write that fails midway (a size limit on the
// process, no room for the temporary file) leaves the old bytes, and the caller learns it.
#include "Factory/Factory.h"
#include "Factory/fxBase.h"
#include "Factory/rvpersist.h"
#include "Sequencer/rvSequence.h"
#include "TestSupport.h"
#include "rvFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Every fsync of this program is seen here first: the file's size at that moment is kept, then
// the C library's fsync runs.
namespace
{
std::vector<off_t> g_aSyncedSizes;
}
extern "C" int fsync(int fd)
{
    struct stat st
    {
    };
    g_aSyncedSizes.push_back(fstat(fd, &st) == 0 ? st.st_size : -1);
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return real ? real(fd) : 0;
}

namespace
{
const std::string kOld = "old bytes that must survive\n";

// Runs fn in a child process whose files may grow to at most `limit` bytes; its result.
bool InChildWithFileLimit(rlim_t limit, const std::function<bool()>& fn)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead
        const rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        _exit(fn() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::set<std::string> DirNames(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

unsigned ModeOf(const char* path)
{
    struct stat st
    {
    };
    return stat(path, &st) == 0 ? st.st_mode & 07777 : ~0u;
}

class Settings : public rvpersist
{
public:
    Settings() : rvpersist("Settings") { AddString("s", &_s); }
    std::string _s = std::string(4000, 'x');
};
} // namespace

TEST(SaveFile, FailedWritesLeaveTheOldBytes)
{
    rvTest::TempWorkDir dir;
    dir.WriteFile("a.txt", kOld);
    // A write limit below the new size: the write fails midway.
    EXPECT_FALSE(InChildWithFileLimit(64, [] { return rvSaveFile("a.txt", std::string(10000, 'n')); }));
    EXPECT_EQ(dir.ReadFile("a.txt"), kOld);
    EXPECT_EQ(DirNames("."), std::set<std::string>{"a.txt"});
    // A folder with no room for a temporary file (a file in the way of the folder's path).
    dir.WriteFile("d", "");
    EXPECT_FALSE(rvSaveFile("d/a.txt", "new"));
    // A save that succeeds replaces the file and leaves nothing beside it.
    EXPECT_TRUE(InChildWithFileLimit(64, [] { return rvSaveFile("a.txt", "new"); }));
    EXPECT_EQ(dir.ReadFile("a.txt"), "new");
    EXPECT_EQ(DirNames("."), (std::set<std::string>{"a.txt", "d"}));
}

// What stands at or around the target: the mode of the old file is kept (a new file gets 0666
// less the umask), a symbolic link stays a link and the file it leads to gets the bytes, a
// read-only file is refused with a message, and a link planted at the old fixed temporary name
// leads nowhere.
TEST(SaveFile, KeepsModeLinksAndReadOnlyFiles)
{
    rvTest::TempWorkDir dir;
    const mode_t oldMask = umask(022);
    for (const mode_t mode : {0600, 0640, 0755})
    {
        dir.WriteFile("m.txt", kOld);
        chmod("m.txt", mode);
        EXPECT_TRUE(rvSaveFile("m.txt", "new"));
        EXPECT_EQ(ModeOf("m.txt"), mode) << std::oct << mode;
        EXPECT_EQ(dir.ReadFile("m.txt"), "new");
    }
    EXPECT_TRUE(rvSaveFile("fresh.txt", "new"));
    EXPECT_EQ(ModeOf("fresh.txt"), 0644u);
    umask(oldMask);

    // Links: absolute, relative to the link's own folder, a chain, and one to no file yet.
    dir.WriteFile("real.txt", kOld);
    dir.WriteFile("sub/inner.txt", kOld);
    const std::string abs = std::filesystem::absolute("real.txt").string();
    std::filesystem::create_symlink(abs, "abs.lnk");
    std::filesystem::create_symlink("inner.txt", "sub/rel.lnk");
    std::filesystem::create_symlink("sub/rel.lnk", "chain.lnk");
    std::filesystem::create_symlink("later.txt", "dangling.lnk");
    const struct
    {
        const char* link;
        const char* file;
    } links[] = {{"abs.lnk", "real.txt"},
                 {"sub/rel.lnk", "sub/inner.txt"},
                 {"chain.lnk", "sub/inner.txt"},
                 {"dangling.lnk", "later.txt"}};
    for (const auto& l : links)
    {
        const std::string bytes = std::string("through ") + l.link;
        EXPECT_TRUE(rvSaveFile(l.link, bytes)) << l.link;
        EXPECT_TRUE(std::filesystem::is_symlink(l.link)) << l.link;
        EXPECT_EQ(dir.ReadFile(l.file), bytes) << l.link;
    }

    // Read-only: refused, named, kept (root too: the mode bits decide).
    dir.WriteFile("ro.txt", kOld);
    chmod("ro.txt", 0444);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(rvSaveFile("ro.txt", "new"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvane: error: cannot save \"ro.txt\": the file is read-only\n");
    EXPECT_EQ(dir.ReadFile("ro.txt"), kOld);

    // Links that lead round in a loop: refused with the system's reason, both left as they were.
    std::filesystem::create_symlink("loop-b.lnk", "loop-a.lnk");
    std::filesystem::create_symlink("loop-a.lnk", "loop-b.lnk");
    const std::set<std::string> before = DirNames(".");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(rvSaveFile("loop-a.lnk", "new"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvane: error: cannot save \"loop-a.lnk\": " + std::string(std::strerror(ELOOP)) + "\n");
    EXPECT_EQ(std::filesystem::read_symlink("loop-a.lnk"), "loop-b.lnk");
    EXPECT_EQ(std::filesystem::read_symlink("loop-b.lnk"), "loop-a.lnk");
    EXPECT_EQ(DirNames("."), before);

    // A link planted where an older save put its temporary file.
    dir.WriteFile("victim.txt", kOld);
    std::filesystem::create_symlink("victim.txt", "t.txt.saving");
    EXPECT_TRUE(rvSaveFile("t.txt", "new"));
    EXPECT_EQ(dir.ReadFile("victim.txt"), kOld);
    EXPECT_EQ(dir.ReadFile("t.txt"), "new");
}

// A name as long as the file system allows is saved: the temporary file's name, the file's own and
// a suffix, is cut to the limit (it was refused as "File name too long"). Saved into an open folder,
// a link put at the name is replaced, and the file it led to is not touched.
TEST(SaveFile, NamesAtTheLimitAndLinksAtTheNameInAFolder)
{
    rvTest::TempWorkDir dir;
    const long limit = pathconf(".", _PC_NAME_MAX);
    ASSERT_GT(limit, 16);
    for (const size_t size : {size_t(limit), size_t(limit) - 5, size_t(250)})
    {
        const std::string name = std::string(size - 6, 'n') + ".input";
        EXPECT_TRUE(rvSaveFile(name, "new")) << size;
        EXPECT_EQ(dir.ReadFile(name), "new");
        EXPECT_EQ(DirNames("."), (std::set<std::string>{name})) << size;
        std::filesystem::remove(name);
    }

    dir.WriteFile("victim.txt", kOld);
    std::filesystem::create_symlink("victim.txt", "l.txt");
    const int folder = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    std::string why;
    EXPECT_TRUE(rvSaveFileAt(folder, "l.txt", "new", why)) << why;
    close(folder);
    EXPECT_FALSE(std::filesystem::is_symlink("l.txt"));
    EXPECT_EQ(dir.ReadFile("l.txt"), "new");
    EXPECT_EQ(dir.ReadFile("victim.txt"), kOld);
    EXPECT_EQ(DirNames("."), (std::set<std::string>{"l.txt", "victim.txt"}));
}

// A file on a read-only file system is refused with that cause, not as a read-only file. The
// file system is a tmpfs remounted read-only in a child with a mount namespace of its own (and a
// user namespace when not root), so nothing of it is seen outside; skipped where the system
// allows no namespaces.
TEST(SaveFile, ReadOnlyFileSystemIsNamedAsSuch)
{
    rvTest::TempWorkDir dir;
    std::filesystem::create_directory("rofs");
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    const pid_t pid = fork();
    if (pid == 0)
    {
        auto write = [](const char* file, const std::string& text)
        {
            FILE* f = std::fopen(file, "w");
            const bool ok = f && std::fputs(text.c_str(), f) >= 0;
            return f && std::fclose(f) == 0 && ok;
        };
        if (uid != 0 &&
            (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !write("/proc/self/setgroups", "deny") ||
             !write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
             !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")))
            _exit(77);
        if (uid == 0 && unshare(CLONE_NEWNS) != 0) _exit(77);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", "rofs", "tmpfs", 0, nullptr) != 0 || !write("rofs/f.txt", kOld) ||
            mount(nullptr, "rofs", nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            _exit(77);
        const int err = open("rofs.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        const bool saved = rvSaveFile("rofs/f.txt", "new");
        std::ifstream in("rofs/f.txt");
        const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        _exit(!saved && kept == kOld ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a read-only file system";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "saved, or the old bytes lost";
    EXPECT_EQ(dir.ReadFile("rofs.err"),
              "morvane: error: cannot save \"rofs/f.txt\": " + std::string(std::strerror(EROFS)) + "\n");
}

// Two processes saving the same file over and over while a third reads it: every read finds
// one whole version, every save succeeds, and no temporary file is left.
TEST(SaveFile, ConcurrentSavesEachLandWhole)
{
    rvTest::TempWorkDir dir;
    const std::string a(150000, 'a'), b(230000, 'b');
    dir.WriteFile("c.txt", a);
    const int kRounds = 60;
    pid_t writers[2];
    for (int w = 0; w < 2; ++w)
    {
        writers[w] = fork();
        if (writers[w] == 0)
        {
            bool ok = true;
            for (int i = 0; i < kRounds; ++i)
                ok = rvSaveFile("c.txt", w ? b : a) && ok;
            _exit(ok ? 0 : 1);
        }
    }
    int torn = 0, reads = 0, running = 2;
    int status[2] = {0, 0};
    while (running)
    {
        const std::string seen = dir.ReadFile("c.txt");
        ++reads;
        if (seen != a && seen != b) ++torn;
        for (int w = 0; w < 2; ++w)
            if (writers[w] && waitpid(writers[w], &status[w], WNOHANG) == writers[w])
            {
                writers[w] = 0;
                --running;
            }
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    for (int w = 0; w < 2; ++w)
        EXPECT_TRUE(WIFEXITED(status[w]) && WEXITSTATUS(status[w]) == 0) << w;
    const std::string last = dir.ReadFile("c.txt");
    EXPECT_TRUE(last == a || last == b);
    EXPECT_EQ(DirNames("."), std::set<std::string>{"c.txt"});
}

// Every save of the program goes through it: timelines, presets and persisted objects.
TEST(SaveFile, TimelinePresetAndPersistedSavesKeepTheOldFile)
{
    rvTest::TempWorkDir dir;
    std::unique_ptr<fxBase> fx(fxBase::Create(fxBase::GetDescriptor()));
    rvSequence seq(false);
    Settings settings;
    const struct
    {
        const char* path;
        std::function<bool()> save;
    } savers[] = {
        {"t.seq", [&] { return seq.SaveSequence("t.seq"); }},
        {"p.fx", [&] { return Factory::SavePreset(fx.get(), "p.fx"); }},
        {"Data/Settings.json", [&] { return settings.SaveFile(); }},
    };
    for (const auto& s : savers)
    {
        dir.WriteFile(s.path, kOld);
        EXPECT_FALSE(InChildWithFileLimit(16, s.save)) << s.path;
        EXPECT_EQ(dir.ReadFile(s.path), kOld) << s.path;
        EXPECT_TRUE(s.save()) << s.path;
        EXPECT_NE(dir.ReadFile(s.path), kOld) << s.path;
    }
}

// A cut document loads nothing: not half of a persisted object (nor half an effect: see the
// preset round trip of the factory's tests).
TEST(SaveFile, CutDocumentsLoadNothing)
{
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/Settings.json", R"({"Settings": {"s": "half", )");
    Settings settings;
    settings.LoadFile();
    EXPECT_EQ(settings._s, std::string(4000, 'x'));
}

// The new bytes are on the disk before they take the old name (a crash right after the rename
// leaves the new file whole, not empty), and a file root saves for a user stays the user's.
TEST(SaveFile, SyncsTheNewBytesAndKeepsTheOwner)
{
    rvTest::TempWorkDir dir;
    const std::string bytes(5000, 'n');
    g_aSyncedSizes.clear();
    EXPECT_TRUE(rvSaveFile("synced.txt", bytes));
    EXPECT_EQ(g_aSyncedSizes, std::vector<off_t>{off_t(bytes.size())});

    if (geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
    dir.WriteFile("user.txt", kOld);
    ASSERT_EQ(chown("user.txt", 4321, 4322), 0);
    EXPECT_TRUE(rvSaveFile("user.txt", "new"));
    struct stat st
    {
    };
    ASSERT_EQ(stat("user.txt", &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(dir.ReadFile("user.txt"), "new");
}
