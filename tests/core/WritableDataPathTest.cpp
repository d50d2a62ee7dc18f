// The write rule of a file a data file names: only inside Data/, also when a folder beside it
// shares the start of its name, and also while a folder on the way is swapped for a link out of it.
// Every save walks a name's links the same way, to the same bound.
#include "TestSupport.h"
#include "rvEscape.h"
#include "rvFile.h"
#include "rvWritableDataPath.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include <fcntl.h>

namespace
{
namespace fs = std::filesystem;

const std::string kLeadsOut = "leads outside the data folder \"Data/\", to ";

// Every file and folder below a folder, with what each file holds and where each link leads.
std::map<std::string, std::string> Below(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        files[e.path().string()] = e.is_symlink()     ? "-> " + fs::read_symlink(e.path()).string()
                                   : e.is_directory() ? "/"
                                                      : rvTest::ReadFileBytes(e.path().string());
    return files;
}

rvWritableDataPath Recording(const std::string& name)
{
    return rvWritableDataPath(rvDataPath(name), ".input", "a recording");
}
} // namespace

// "Data-other" beside "Data" starts as "Data" does, but is not inside it: a name that leads there,
// by a link at the name or a folder that is a link, is refused with where it leads, and nothing
// there is made or changed.
TEST(WritableDataPath, ASiblingFolderNamedLikeDataIsOutside)
{
    rvTest::TempWorkDir dir;
    const std::string root = fs::canonical(".").string();
    dir.WriteFile("Data-other/x.input", "a user's recording");
    dir.WriteFile("Data/kept.input", "");
    fs::create_symlink("../Data-other/x.input", "Data/file.input");
    fs::create_symlink("../Data-other/new.input", "Data/new.input");
    fs::create_symlink(root + "/Data-other/y.input", "Data/abs.input");
    fs::create_symlink("../Data-other", "Data/dir");
    fs::create_symlink("file.input", "Data/chain.input");
    const auto before = Below(root + "/Data-other");
    const struct
    {
        const char* name;
        std::string why;
    } cases[] = {
        {"Data/file.input", "is a link that " + kLeadsOut + rvQuoted(root + "/Data-other/x.input")},
        {"Data/new.input", "is a link that " + kLeadsOut + rvQuoted(root + "/Data-other/new.input")},
        {"Data/abs.input", "is a link that " + kLeadsOut + rvQuoted(root + "/Data-other/y.input")},
        {"Data/chain.input", "is a link that " + kLeadsOut + rvQuoted(root + "/Data-other/x.input")},
        {"Data/dir/x.input", "lies in a folder that " + kLeadsOut + rvQuoted(root + "/Data-other")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const rvWritableDataPath path = Recording(c.name);
        EXPECT_TRUE(path.IsRefused());
        EXPECT_EQ(path.Why(), c.why);
        std::string why;
        EXPECT_FALSE(path.Save("new", why));
        EXPECT_EQ(why, c.why);
    }
    EXPECT_EQ(Below(root + "/Data-other"), before);
    // The data folder's own file is written.
    std::string why;
    EXPECT_TRUE(Recording("Data/kept.input").Save("new", why)) << why;
    EXPECT_EQ(dir.ReadFile("Data/kept.input"), "new");
}

// A folder on the way to the file ("Data/a", the parent of the file's folder) swapped for a link
// out of Data/ and back again, over and over, while the file is saved again and again: a save lands
// in Data/a/b or fails, never in the folder outside that the link leads to.
TEST(WritableDataPath, AFolderSwappedForALinkOutWhileSavingLeadsNothingOut)
{
    rvTest::TempWorkDir dir;
    fs::create_directories("Data/a/b");
    fs::create_directories("out/b");
    fs::create_symlink("../out", "Data/swap");
    const rvWritableDataPath path = Recording("Data/a/b/x.input");
    ASSERT_FALSE(path.IsRefused()) << path.Why();

    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper(
        [&]
        {
            while (!stop)
            {
                // One exchange where the file system has it; else out of the way and back.
                if (renameat2(AT_FDCWD, "Data/a", AT_FDCWD, "Data/swap", RENAME_EXCHANGE) != 0)
                {
                    std::rename("Data/a", "Data/real");
                    std::rename("Data/swap", "Data/a");
                    std::rename("Data/a", "Data/swap");
                    std::rename("Data/real", "Data/a");
                }
                ++swaps;
            }
        });
    int saved = 0, failed = 0;
    for (int i = 0; i < 400; ++i)
    {
        std::string why;
        if (path.Save("save " + std::to_string(i), why))
            ++saved;
        else
            ++failed;
    }
    stop = true;
    swapper.join();
    EXPECT_TRUE(fs::is_empty("out/b"));
    EXPECT_EQ(std::distance(fs::directory_iterator("out"), fs::directory_iterator()), 1);
    EXPECT_GT(swaps.load(), 10);
    EXPECT_GT(saved, 0);
    EXPECT_GT(failed, 0);
}

// The same swap held still between the two steps of a save, the finding of the folder and the
// write into it (SaveAsFound): whichever folder on the way became a link since, out of Data/ or to
// another folder inside it, the write follows no link. It fails, named where the folder leads now,
// and nothing is made anywhere; the next save asks the disk again; once the folder is back the
// write lands where it was found.
TEST(WritableDataPath, AFolderSwappedForALinkAfterItWasFoundIsNotFollowed)
{
    const struct
    {
        const char* swapped; // the folder made a link
        const char* link;    // where the link leads, from its folder
        bool out;            // the link leads outside Data/
    } cases[] = {
        {"Data/a", "../out", true},
        {"Data/a/b", "../../out/b", true},
        {"Data/a", "inner", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.swapped);
        rvTest::TempWorkDir dir;
        const std::string root = fs::canonical(".").string();
        fs::create_directories("Data/a/b");
        fs::create_directories("Data/inner/b");
        fs::create_directories("out/b");
        const rvWritableDataPath path = Recording("Data/a/b/x.input");
        ASSERT_FALSE(path.IsRefused()) << path.Why();

        const std::string moved = std::string(c.swapped) + "-moved";
        fs::rename(c.swapped, moved);
        fs::create_symlink(c.link, c.swapped);
        const auto before = Below(root);
        std::string why;
        EXPECT_FALSE(path.SaveAsFound("found", why));
        EXPECT_EQ(why, c.out ? "lies in a folder that " + kLeadsOut + rvQuoted(root + "/out/b")
                             : std::string("cannot be written: ") + std::strerror(ENOTDIR));
        EXPECT_EQ(Below(root), before);

        // Asked again, the disk as it is now: refused where it leads out, written through a link
        // that stays inside.
        why.clear();
        EXPECT_EQ(path.Save("again", why), !c.out) << why;
        EXPECT_EQ(fs::exists("out/b/x.input"), false);
        EXPECT_EQ(fs::exists("Data/inner/b/x.input"), !c.out);

        fs::remove(c.swapped);
        fs::rename(moved, c.swapped);
        why.clear();
        EXPECT_TRUE(path.SaveAsFound("found", why)) << why;
        EXPECT_EQ(dir.ReadFile("Data/a/b/x.input"), "found");
    }
}

// A name that is a chain of links is followed as far as the system follows one, 40 links, and no
// further, by a person's save and a data file's alike: a longer chain is a loop's failure, and
// nothing is written.
TEST(WritableDataPath, EverySaveFollowsFortyLinksAndNoMore)
{
    for (const int links : {40, 41})
    {
        SCOPED_TRACE(links);
        rvTest::TempWorkDir dir;
        fs::create_directories("Data");
        for (int i = 0; i < links; ++i)
            fs::create_symlink(std::to_string(i + 1) + ".input", "Data/" + std::to_string(i) + ".input");
        const std::string end = "Data/" + std::to_string(links) + ".input";

        std::string why;
        const bool data = Recording("Data/0.input").Save("data", why);
        EXPECT_EQ(data, links == 40);
        EXPECT_EQ(why, data ? "" : std::string("cannot be written: ") + std::strerror(ELOOP));
        EXPECT_EQ(fs::exists(end) ? dir.ReadFile(end) : "", data ? "data" : "");

        why.clear();
        const bool own = rvSaveFile("Data/0.input", "own", &why);
        EXPECT_EQ(own, links == 40);
        EXPECT_EQ(why, own ? "" : std::strerror(ELOOP));
        EXPECT_EQ(fs::exists(end) ? dir.ReadFile(end) : "", own ? "own" : "");
    }
}
