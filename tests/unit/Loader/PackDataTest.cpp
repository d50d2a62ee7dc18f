// The data packer (tools/pack-data) run on a small Data tree: every entry encrypted,
// readable by the player's reader, and a progress table that counts the start-up reads.
#include "ArchiveFixture.h"
#include "Loader/rvLoader.h"
#include "TestSupport.h"

#include <physfs.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <unistd.h>

namespace
{
std::string Output(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// A demo timeline with a nested one that includes itself (the player refuses that) and
// names two files, a disk file read with forceOS, and a file nothing reads.
struct DataTree
{
    const std::string demo =
        "{ \"Items\" : [ { \"Class\" : \"fxSequence\", \"Properties\" : { \"Name\" : \"part\", "
        "\"Sequence File\" : \"./Data/seq/part.seq\" } },\n"
        "{ \"Class\" : \"fxSVG\", \"Properties\" : { \"File\" : \"Data\\\\svg\\\\a.svg\", \"Name\" : \"x\" } "
        "} ] }\n";
    const std::string part = "{ \"Items\" : [ { \"Class\" : \"fxSequence\", \"Properties\" : { \"Sequence "
                             "File\" : \"Data/seq/part.seq\" } },\r\n"
                             "{ \"Class\" : \"fxImage\", \"Properties\" : { \"Image\" : \"Data/img/b.png\", "
                             "\"Cloud\" : \"Data/pts.data\" } } ] }\r\n";

    explicit DataTree(const rvTest::TempWorkDir& dir)
    {
        dir.WriteFile("Data/seq/_DemoFull_.seq", demo);
        dir.WriteFile("Data/seq/part.seq", part);
        dir.WriteFile("Data/svg/a.svg", std::string(100, 's'));
        dir.WriteFile("Data/img/b.png", std::string(50, 'p'));
        dir.WriteFile("Data/pts.data", std::string(30, 'd'));
        dir.WriteFile("Data/txt/unused.txt", std::string(1000, 'u'));
    }
    // The bytes of the files the timelines name.
    int NamedTotal() const { return static_cast<int>(demo.size() + part.size()) + 100 + 50 + 30; }
};

const std::string kPack = "python3 '" + rvTest::SourcePath("tools/pack-data") + "' --root . --no-assets";

// The progress table's total, read with unzip.
int TableTotal()
{
    const std::string table = Output(
        "unzip -p -P 'Nine grey herons wait beside the river.' Data/Morvane-ZQ4.sts Data/csv/zq4out.csv");
    return rvTest::ProgressTotalOf(table);
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
} // namespace

TEST(PackData, EncryptsEveryEntryAndCountsTheStartupReads)
{
    rvTest::TempWorkDir dir;
    const DataTree tree(dir);
    const int expected = tree.NamedTotal();

    const std::string& pack = kPack;
    ASSERT_EQ(std::system(pack.c_str()), 0);
    const std::string archive = "Data/Morvane-ZQ4.sts";
    ASSERT_TRUE(std::filesystem::exists(archive));

    // unzip sees every entry encrypted.
    std::istringstream names(Output("unzip -Z1 " + archive));
    std::vector<std::string> entries;
    for (std::string line; std::getline(names, line);)
        entries.push_back(line);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(
        Count(Output("unzip -Z -v " + archive), "file security status:                           encrypted"),
        6);

    // The reader mounts it: without the password suffix nothing opens, with it everything reads.
    rvDataPack* reader = rvDataPack::GetInstance();
    ASSERT_TRUE(reader->IsMounted());
    for (const std::string& name : entries)
    {
        EXPECT_EQ(PHYSFS_openRead(name.c_str()), nullptr) << name;
        std::vector<char> v;
        EXPECT_TRUE(reader->ReadInto(name, v)) << name;
        if (name == "Data/seq/part.seq")
        {
            EXPECT_EQ(std::string(v.begin(), v.end()), tree.part);
        }
    }
    FILE* table = reader->OpenAsFILE("Data/csv/zq4out.csv");
    ASSERT_TRUE(table);
    rvLoader::_nTotal = 0;
    rvLoader::AddTable(table);
    std::fclose(table);
    EXPECT_EQ(rvLoader::_nTotal, expected);
    EXPECT_EQ(TableTotal(), expected);

    // Nothing changed: the archive is left alone. Rebuilt from scratch: the same bytes.
    const auto stamp = std::filesystem::last_write_time(archive);
    const std::string bytes = dir.ReadFile(archive);
    ASSERT_EQ(std::system(pack.c_str()), 0);
    EXPECT_EQ(std::filesystem::last_write_time(archive), stamp);
    std::filesystem::remove(archive);
    ASSERT_EQ(std::system(pack.c_str()), 0);
    EXPECT_EQ(dir.ReadFile(archive), bytes);
}

// A recording of a real loading pass counts what the player read, at the files' current
// sizes, while the timelines stay as they were recorded; then the named files count again.
TEST(PackData, RecordedReadsMakeTheTableWhileTheTimelinesMatch)
{
    rvTest::TempWorkDir dir;
    const DataTree tree(dir);
    std::string digest = Output(kPack + " --timeline-digest");
    digest.erase(digest.find_last_not_of("\n") + 1);
    ASSERT_EQ(digest.size(), 64u);
    dir.WriteFile("Data/csv/startup-reads.csv", "# timelines " + digest +
                                                    "\n./Data/seq/_DemoFull_.seq;1;archive\n"
                                                    "Data\\svg\\a.svg;1;archive\n"
                                                    "Data/pts.data;1;disk\n"
                                                    "Data/txt/gone.txt;7;archive\n");
    ASSERT_EQ(std::system(kPack.c_str()), 0);
    EXPECT_EQ(TableTotal(), static_cast<int>(tree.demo.size()) + 100 + 30);
    EXPECT_EQ(Output("unzip -Z1 Data/Morvane-ZQ4.sts").find("startup-reads"), std::string::npos);

    dir.WriteFile("Data/seq/part.seq", tree.part + " ");
    ASSERT_EQ(std::system(kPack.c_str()), 0);
    EXPECT_EQ(TableTotal(), tree.NamedTotal() + 1);
}

// Classes that read a fixed file at Init count it without naming it: the atlas text's font and
// the ocean's image once for all the effects of the class (they share them), the basic scene's
// font once (the font manager keeps it), a missing font not at all, and the eye layers each
// effect shows ("Draw N", the first layer when not said), once per effect.
TEST(PackData, FixedFilesOfAClassCountAsItsEffectsReadThem)
{
    rvTest::TempWorkDir dir;
    const std::string demo =
        "{ \"Items\" : [ { \"Class\" : \"fxTextStash\", \"Properties\" : { \"Name\" : \"a\" } },\n"
        "{ \"Class\" : \"fxTextStash\", \"Properties\" : { \"Name\" : \"b\" } },\n"
        "{ \"Class\" : \"fxBasicScene\", \"Properties\" : { \"Name\" : \"c\" } },\n"
        "{ \"Class\" : \"fxBasicScene\", \"Properties\" : { \"Name\" : \"d\" } },\n"
        "{ \"Class\" : \"fxOcean\", \"Properties\" : { \"Name\" : \"e\" } },\n"
        "{ \"Class\" : \"fxOcean\", \"Properties\" : { \"Name\" : \"f\" } },\n"
        "{ \"Class\" : \"rvEyesUniverse\", \"Properties\" : { \"Name\" : \"g\", \"Draw 0\" : false, "
        "\"Draw 2\" : true } },\n"
        "{ \"Class\" : \"rvEyesUniverse\", \"Properties\" : { \"Name\" : \"h\" } } ] }\n";
    dir.WriteFile("Data/seq/_DemoFull_.seq", demo);
    dir.WriteFile("Data/Font/DroidSerif-Regular.ttf", std::string(300, 'f'));
    dir.WriteFile("Data/img/Shadertoy/Pebbles512.png", std::string(40, 'p'));
    const char* const layers[] = {"1", "2", "3", "4C", "5C"};
    for (int i = 0; i < 5; ++i)
        dir.WriteFile(std::string("Data/svg/EyesUniverse_low/Eyes_Universe_PRW") + layers[i] + ".svg",
                      std::string(size_t(1000 + i), 's'));
    ASSERT_EQ(std::system(kPack.c_str()), 0);
    const int eyes = 1002 + 1000; // "g" shows layer 2, "h" layer 0
    EXPECT_EQ(TableTotal(), static_cast<int>(demo.size()) + 300 + 40 + eyes);
    dir.WriteFile("Data/Font/Rudovadov.ttf", std::string(70, 'r'));
    ASSERT_EQ(std::system(kPack.c_str()), 0);
    EXPECT_EQ(TableTotal(), static_cast<int>(demo.size()) + 300 + 40 + eyes + 70);
}

// The model effects count the files they read by a fixed name: the runner from the disk once for
// the figure effects that share it, the depth image from the archive, the OBJ scene's material
// library beside it and its camera file from the disk; a model missing from the disk counts nothing.
TEST(PackData, ModelEffectsCountTheirFixedAndNamedFiles)
{
    rvTest::TempWorkDir dir;
    const std::string demo =
        "{ \"Items\" : [ { \"Class\" : \"fxAnimation\", \"Properties\" : { \"Name\" : \"a\" } },\n"
        "{ \"Class\" : \"fxStencilTest\", \"Properties\" : { \"Name\" : \"b\" } },\n"
        "{ \"Class\" : \"fxDepthLine\", \"Properties\" : { \"Name\" : \"c\" } },\n"
        "{ \"Class\" : \"fxObjLoader\", \"Properties\" : { \"Name\" : \"d\", \"OBJ\" : "
        "\"./Data/meshes/3vEdizScene.obj\" } } ] }\n";
    const std::string obj = "mtllib 3vEdizScene.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    dir.WriteFile("Data/seq/_DemoFull_.seq", demo);
    dir.WriteFile("Data/meshes/3vEdizScene.obj", obj);
    dir.WriteFile("Data/meshes/3vEdizScene.mtl", std::string(40, 'm'));
    dir.WriteFile("Data/depth.data", std::string(500, 'd'));
    dir.WriteFile("Data/meshes/3vEdizCamera.gltf", std::string(90, 'c'));
    ASSERT_EQ(std::system(kPack.c_str()), 0);
    const int named = static_cast<int>(demo.size() + obj.size()) + 40 + 500 + 90;
    EXPECT_EQ(TableTotal(), named);
    dir.WriteFile("Data/meshes/RunningMan.glb", std::string(1000, 'g'));
    ASSERT_EQ(std::system(kPack.c_str()), 0);
    EXPECT_EQ(TableTotal(), named + 1000);
}

// Thirteen timelines, each including the next four times: the player reads the last one 4^12
// times, and the table counts every read, one line per timeline. The packer walks each timeline
// once; a walk per inclusion would open the files millions of times, so the run is stopped at
// the first timeline opened a fourth time (once each to walk it, for the digest, into the archive).
TEST(PackData, SharedNestedTimelinesAreWalkedOnce)
{
    rvTest::TempWorkDir dir;
    const int levels = 13;
    long long expected = 0, times = 1;
    for (int k = 0; k < levels; ++k, times *= 4)
    {
        const std::string name = k ? "Data/seq/t" + std::to_string(k) + ".seq" : "Data/seq/_DemoFull_.seq";
        std::string items;
        for (int i = 0; k + 1 < levels && i < 4; ++i)
            items += std::string(i ? ",\n" : "") + "{ \"Class\" : \"fxSequence\", \"Properties\" : { "
                     "\"Sequence File\" : \"Data/seq/t" + std::to_string(k + 1) + ".seq\" } }";
        const std::string text = "{ \"Items\" : [ " + items + " ] }\n";
        dir.WriteFile(name, text);
        expected += times * static_cast<long long>(text.size());
    }
    dir.WriteFile("count-opens.py", "import builtins, collections, runpy, sys\n"
                                    "opened = collections.Counter()\n"
                                    "real_open = builtins.open\n"
                                    "def counting_open(path, *args, **kwargs):\n"
                                    "    if str(path).endswith('.seq'):\n"
                                    "        opened[str(path)] += 1\n"
                                    "        if opened[str(path)] > 3:\n"
                                    "            sys.exit('opened a fourth time: ' + str(path))\n"
                                    "    return real_open(path, *args, **kwargs)\n"
                                    "builtins.open = counting_open\n"
                                    "sys.argv = sys.argv[1:]\n"
                                    "runpy.run_path(sys.argv[0], run_name='__main__')\n");
    ASSERT_EQ(std::system(("python3 count-opens.py '" + rvTest::SourcePath("tools/pack-data") +
                           "' --root . --no-assets")
                              .c_str()),
              0);

    const std::string table = Output(
        "unzip -p -P 'Nine grey herons wait beside the river.' Data/Morvane-ZQ4.sts Data/csv/zq4out.csv");
    std::istringstream lines(table);
    long long total = 0;
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        if (count) total += std::stoll(line.substr(line.find(';') + 1));
    EXPECT_EQ(count, 1 + levels);
    EXPECT_EQ(total, expected);
}

// Timelines the packer cannot follow end in one line each, never in a traceback: a chain of 1,000
// nested timelines is followed to its end (every one counted); a timeline that is not JSON, one
// that includes a missing timeline and two that include each other are named once and the archive
// is made; a file that cannot be read (a link to nothing) stops the packer with one line, no archive.
TEST(PackData, TimelinesItCannotFollowEndInOneLine)
{
    auto nest = [](const std::string& file)
    {
        return "{ \"Items\" : [ { \"Class\" : \"fxSequence\", \"Properties\" : { \"Sequence File\" : \"" +
               file + "\" } } ] }\n";
    };
    const std::string demo = "Data/seq/_DemoFull_.seq";
    std::map<std::string, std::string> chain;
    long long chainBytes = 0;
    for (int k = 0; k < 1000; ++k)
    {
        const std::string text =
            k < 999 ? nest("Data/seq/t" + std::to_string(k + 1) + ".seq") : "{ \"Items\" : [] }";
        chain[k ? "Data/seq/t" + std::to_string(k) + ".seq" : demo] = text;
        chainBytes += static_cast<long long>(text.size());
    }
    const struct Case
    {
        const char* what;
        std::map<std::string, std::string> files;
        std::string said; // the one line on stderr, "" for none
        bool packed;
    } cases[] = {
        {"a chain of 1,000", chain, "", true},
        {"not JSON",
         {{demo, nest("Data/seq/bad.seq")}, {"Data/seq/bad.seq", "{ \"Items\" : [ oops"}},
         "pack-data: warning: timeline Data/seq/bad.seq: it is not JSON (Expecting value: line 1 column 15 "
         "(char 14)); the files it names are not counted",
         true},
        {"missing",
         {{demo, nest("./Data/seq/gone.seq")}},
         "pack-data: warning: timeline Data/seq/_DemoFull_.seq includes \"./Data/seq/gone.seq\", which is "
         "not a packed file; nothing of it is counted",
         true},
        {"a loop",
         {{demo, nest("Data/seq/a.seq")},
          {"Data/seq/a.seq", nest("Data/seq/b.seq")},
          {"Data/seq/b.seq", nest("Data/seq/a.seq")}},
         "pack-data: warning: timeline Data/seq/b.seq includes Data/seq/a.seq, a timeline it lies in (a "
         "loop): the player does not load it there; counted once",
         true},
        {"a link to nothing",
         {{demo, nest("Data/seq/gone.seq")}},
         "pack-data: cannot use Data/seq/gone.seq: it is a symbolic link to nothing; the archive is left as "
         "it was",
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rvTest::TempWorkDir dir;
        for (const auto& [name, text] : c.files)
            dir.WriteFile(name, text);
        if (!c.packed)
        {
            ASSERT_EQ(symlink("nowhere.seq", "Data/seq/gone.seq"), 0);
        }
        const std::string said = Output(kPack + " 2>&1 >/dev/null");
        EXPECT_EQ(said, c.said.empty() ? "" : c.said + "\n");
        EXPECT_EQ(std::filesystem::exists("Data/Morvane-ZQ4.sts"), c.packed);
        if (c.files.size() == chain.size())
        {
            EXPECT_EQ(TableTotal(), chainBytes);
        }
    }
}
