#include "Loader/rvDataPack.h"
#include "Sequencer/rvSequence.h"
#include "rvAssert.h"
#include "rvMessage.h"
#include "rvPlatform.h"
#include "rvStop.h"
#include "TestSupport.h"

#include <imgui.h>

#include <gtest/gtest-spi.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>

TEST(Platform, CommandLineJoinsArgumentsWithBlanks)
{
    char a0[] = "/usr/bin/morvane", a1[] = "720p", a2[] = "x";
    char* argv[] = {a0, a1, a2};
    rvPlatform::SetCommandLine(3, argv);
    EXPECT_EQ(rvPlatform::GetCommandLine(), "/usr/bin/morvane 720p x");
    rvPlatform::SetCommandLine(1, argv);
    EXPECT_EQ(rvPlatform::GetCommandLine(), "/usr/bin/morvane");
}

TEST(Platform, UniqueIdsIncrease)
{
    int64_t a = rvPlatform::NextUniqueId();
    int64_t b = rvPlatform::NextUniqueId();
    EXPECT_GT(b, a);
}

TEST(Platform, DataRootIsTheFirstFolderThatHoldsTheDemo)
{
    rvTest::TempWorkDir dir;
    const std::string t = dir.Path();
    dir.WriteFile("repo/Data/Morvane-ZQ4.sts", "archive");
    dir.WriteFile("repo/build/morvane", "program");
    dir.WriteFile("elsewhere/morvane", "a copy of the program");
    dir.WriteFile("other/notes.txt", "");
    dir.WriteFile("unrelated/Data/Audio/e2e.mp3", ""); // a data folder without the demo
    dir.WriteFile("empty/Data/.keep", "");
    dir.WriteFile("loose/Data/seq/_DemoFull_.seq", "{}"); // the demo timeline on disk, no archive
    dir.WriteFile("fake/Data/Morvane-ZQ4.sts/x", "");      // a folder, not the archive
    dir.WriteFile("fake/build/morvane", "");
    dir.WriteFile("notadir/Data", "a file where the folder would be");
    // Archives that are no regular file, beside the demo timeline of an unpacked checkout.
    dir.WriteFile("fifo/Data/seq/_DemoFull_.seq", "{}");
    ASSERT_EQ(mkfifo((t + "/fifo/Data/Morvane-ZQ4.sts").c_str(), 0600), 0);
    dir.WriteFile("zero/Data/seq/_DemoFull_.seq", "{}");
    ASSERT_EQ(symlink("/dev/zero", (t + "/zero/Data/Morvane-ZQ4.sts").c_str()), 0);
    ASSERT_EQ(mkdir((t + "/loop").c_str(), 0700), 0);
    ASSERT_EQ(symlink("Data", (t + "/loop/Data").c_str()), 0); // "Data" leads to itself
    dir.WriteFile("dangling/Data/.keep", "");
    ASSERT_EQ(symlink("gone.sts", (t + "/dangling/Data/Morvane-ZQ4.sts").c_str()), 0);
    const std::string none;
    const std::string archive = "/Data/Morvane-ZQ4.sts";
    struct Case
    {
        std::string cwd, exe, source, root;
        std::vector<std::string> skipped = {}; // "<path> <why>", in order (none when left out)
    } cases[] = {
        {t + "/repo", t + "/repo/build/morvane", none, t + "/repo"},       // from the root, as ./run.sh runs it
        {t + "/other", t + "/repo/build/morvane", none, t + "/repo"},      // from another folder
        {t + "/repo/build", t + "/repo/build/morvane", none, t + "/repo"}, // from the build folder
        {t + "/other", t + "/repo/morvane", none, t + "/repo"},            // built into the root itself
        {t + "/unrelated", t + "/repo/build/morvane", none, t + "/repo"},  // a Data folder of something else
        {t + "/empty", t + "/repo/build/morvane", none, t + "/repo"},
        {t + "/loose", t + "/repo/build/morvane", none, t + "/repo"},      // the packed archive first
        {t + "/other", t + "/loose/build/morvane", t + "/repo", t + "/repo"},
        {t + "/loose", t + "/elsewhere/morvane", none, t + "/loose"},      // no archive anywhere
        {t + "/other", t + "/elsewhere/morvane", none, ""},                // nowhere
        {t + "/other", t + "/fake/build/morvane", none, "", {t + "/fake" + archive + " is a folder"}},
        {t + "/notadir", t + "/repo/build/morvane", none, t + "/repo", {t + "/notadir/Data is not a folder"}},
        {t + "/dangling", t + "/repo/build/morvane", none, t + "/repo",
         {t + "/dangling" + archive + " is a symbolic link that leads nowhere"}},
        // What is there but cannot be used is named, once for each folder, and passed by.
        {t + "/fifo", t + "/repo/build/morvane", none, t + "/repo", {t + "/fifo" + archive + " is not a regular file"}},
        {t + "/zero", t + "/repo/build/morvane", none, t + "/repo", {t + "/zero" + archive + " is not a regular file"}},
        {t + "/loop", t + "/repo/build/morvane", none, t + "/repo",
         {t + "/loop" + archive + " is a loop of symbolic links"}},
        {t + "/loop", t + "/fake/build/morvane", t + "/repo", t + "/repo",
         {t + "/loop" + archive + " is a loop of symbolic links", t + "/fake" + archive + " is a folder"}},
        // With no archive anywhere, the timeline of the folder taken for it: its archive's mount
        // names what is wrong with it; other folders are named.
        {t + "/fifo", t + "/elsewhere/morvane", none, t + "/fifo"},
        {t + "/loop", t + "/zero/build/morvane", none, t + "/zero",
         {t + "/loop" + archive + " is a loop of symbolic links"}},
        {"", t + "/repo/build/morvane", none, t + "/repo"}, // working folder unknown
        // Built outside the repository (cmake -B elsewhere): the tree it was configured from.
        {t + "/other", t + "/elsewhere/morvane", t + "/repo", t + "/repo"},
        {t + "/unrelated", t + "/elsewhere/morvane", t + "/repo", t + "/repo"},
        {t + "/other", t + "/elsewhere/morvane", t + "/fake", "", {t + "/fake" + archive + " is a folder"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cwd + " " + c.exe + " " + c.source);
        std::vector<rvPlatform::SkippedData> skipped;
        EXPECT_EQ(rvPlatform::FindDataRoot(c.cwd, c.exe, c.source, nullptr, &skipped), c.root);
        std::vector<std::string> said;
        for (const rvPlatform::SkippedData& s : skipped)
            said.push_back(s.sPath + " " + s.sWhy);
        EXPECT_EQ(said, c.skipped);
    }

    // Found nowhere: every folder looked at, in order.
    std::vector<std::string> tried;
    EXPECT_EQ(rvPlatform::FindDataRoot(t + "/unrelated", t + "/elsewhere/morvane", t + "/fake", &tried), "");
    std::vector<std::string> expected = {t + "/unrelated", t + "/elsewhere"};
    for (std::string up = t; up.size() > 1; up.resize(up.rfind('/')))
        expected.push_back(up);
    expected.push_back("/");
    expected.push_back(t + "/fake");
    EXPECT_EQ(tried, expected);
    // Each folder once: started from the program's own folder.
    EXPECT_EQ(rvPlatform::FindDataRoot(t + "/elsewhere", t + "/elsewhere/morvane", t + "/elsewhere", &tried), "");
    expected.erase(expected.begin());
    expected.pop_back();
    EXPECT_EQ(tried, expected);

    EXPECT_EQ(rvPlatform::WorkingDirectory(), t);
    EXPECT_NE(rvPlatform::ExecutablePath().find("unit_tests"), std::string::npos);
    // This test program lies in its build folder: the tree it was configured from, which holds
    // the demo; a program elsewhere gets none.
    EXPECT_EQ(rvPlatform::BuildSourceTree(rvPlatform::ExecutablePath()), MORVANE_SOURCE_DIR);
    EXPECT_EQ(rvPlatform::BuildSourceTree(t + "/elsewhere/morvane"), "");
}

// An archive the user may not read is passed by and named, as the reader would find it when it
// opened it; the good one beside the program is played. Run as root (who reads any file), the
// search is made as another user.
TEST(Platform, DataRootPassesByAnArchiveTheUserCannotRead)
{
    rvTest::TempWorkDir dir;
    const std::string t = dir.Path();
    dir.WriteFile("repo/Data/Morvane-ZQ4.sts", "archive");
    dir.WriteFile("repo/build/morvane", "program");
    dir.WriteFile("here/Data/Morvane-ZQ4.sts", "archive no one may read");
    ASSERT_EQ(chmod((t + "/here/Data/Morvane-ZQ4.sts").c_str(), 0), 0);
    for (const char* folder : {"", "/repo", "/repo/Data", "/repo/build", "/here", "/here/Data"})
        ASSERT_EQ(chmod((t + folder).c_str(), 0755), 0);
    std::vector<rvPlatform::SkippedData> skipped;
    const uid_t user = geteuid();
    if (user == 0)
    {
        ASSERT_EQ(seteuid(65534), 0); // nobody
    }
    const std::string root = rvPlatform::FindDataRoot(t + "/here", t + "/repo/build/morvane", "", nullptr, &skipped);
    if (user == 0)
    {
        ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_EQ(root, t + "/repo");
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].sPath + " " + skipped[0].sWhy,
              t + "/here/Data/Morvane-ZQ4.sts cannot be opened: Permission denied");
}

TEST(PlatformDeathTest, AssertionReportsExpressionFileAndLine)
{
    int x = 1;
    EXPECT_DEATH(rvAssert(x == 2), "Assertion failed: x == 2, file .*PlatformTest\\.cpp, line [0-9]+");
}

TEST(Platform, MessagesGoToStderrWithOnePrefixScheme)
{
    struct Case
    {
        std::function<void()> report;
        const char* expected;
    } cases[] = {
        {[] { rvReport(rvMessageKind::Error, "Glfw Error %d: %s", 7, "no"); },
         "morvane: error: Glfw Error 7: no\n"},
        {[] { rvReport(rvMessageKind::Warning, "%s\n", "no"); },
         "morvane: warning: no\n"}, // no second newline
        {[] { rvReport(rvMessageKind::Error, "%s", ""); }, "morvane: error: \n"},
        {[] { rvReport(rvMessageKind::Error, "log:\n%s", "no"); }, "morvane: error: log:\nno\n"},
    };
    for (const Case& c : cases)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        c.report();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    // The message box of the platforms without one is an error line with its caption.
    testing::internal::CaptureStderr();
    rvPlatform::MessageBox("Can't play file\n(error code: 2)", "");
    rvPlatform::MessageBox("text", "Title");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvane: error: Can't play file\n(error code: 2)\nmorvane: error: Title: text\n");
}

// A message said once per process asks with its own key; forgetting starts every key afresh.
TEST(Platform, FirstTimeIsTrueOncePerKeyUntilForgotten)
{
    EXPECT_TRUE(rvFirstTime("probe: a"));
    EXPECT_FALSE(rvFirstTime("probe: a"));
    EXPECT_TRUE(rvFirstTime("probe: b"));
    EXPECT_FALSE(rvFirstTime("probe: a"));
    rvForgetFirstTimes();
    EXPECT_TRUE(rvFirstTime("probe: a"));
    EXPECT_TRUE(rvFirstTime("probe: b"));
}

// A test run whole in one binary starts as it would in a process of its own: an empty working
// folder of its own, rand() as at start-up, every message to be said again; the folder it came
// from is entered again afterwards and its own removed.
TEST(TestSupport, EachTestStartsFromAFreshStateAndComesBack)
{
    namespace fs = std::filesystem;
    const fs::path before = fs::current_path();
    static rvTest::FreshStateListener s_Listener; // static: reached by the failure check below
    std::srand(99);
    (void)rvFirstTime("probe: said");
    const bool bLocalKeys = rvSequence::_bLocalKeys;
    rvSequence::_bLocalKeys = !bLocalKeys;
    rvStop::pfnLoadingCheck = [] { return true; };
    rvDataPack::_pfnReport = [](const std::string&, int, bool) {};
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    s_Listener.OnTestStart(test);
    EXPECT_EQ(rvSequence::_bLocalKeys, bLocalKeys);
    EXPECT_FALSE(rvStop::Requested());
    EXPECT_EQ(rvDataPack::_pfnReport, nullptr);
    const fs::path own = fs::current_path();
    EXPECT_NE(own, before);
    EXPECT_TRUE(fs::is_empty(own));
    const int first = std::rand();
    std::srand(1);
    EXPECT_EQ(first, std::rand());
    EXPECT_TRUE(rvFirstTime("probe: said"));
    s_Listener.OnTestEnd(test);
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(fs::exists(own));

    // A test that moves to another working folder and stays there fails.
    s_Listener.OnTestStart(test);
    EXPECT_NONFATAL_FAILURE(
        {
            fs::current_path(fs::temp_directory_path());
            s_Listener.OnTestEnd(*testing::UnitTest::GetInstance()->current_test_info());
        },
        "the test left the working folder");
    EXPECT_EQ(fs::current_path(), before);
}

// A folder entered for a scope is left at its end; one that cannot be entered changes nothing.
TEST(TestSupport, EnterFolderComesBack)
{
    namespace fs = std::filesystem;
    const fs::path before = fs::current_path();
    {
        const rvTest::EnterFolder source(rvTest::SourcePath(""));
        EXPECT_TRUE(source.Entered());
        EXPECT_TRUE(fs::exists("Data/seq/_DemoFull_.seq"));
    }
    EXPECT_EQ(fs::current_path(), before);
    const rvTest::EnterFolder none(rvTest::SourcePath("no such folder"));
    EXPECT_FALSE(none.Entered());
    EXPECT_EQ(fs::current_path(), before);
}

TEST(TestSupport, HeadlessImGuiBuildsAWindow)
{
    rvTest::ImGuiHeadless gui;
    gui.NewFrame();
    bool open = ImGui::Begin("Probe");
    ImGui::Text("hello");
    ImGui::End();
    gui.EndFrame();
    EXPECT_TRUE(open);
}

TEST(TestSupport, TempWorkDirIsCurrentAndRemoved)
{
    std::string path;
    {
        rvTest::TempWorkDir dir;
        path = dir.Path();
        dir.WriteFile("Data/a.txt", "abc");
        EXPECT_EQ(dir.ReadFile("Data/a.txt"), "abc");
        FILE* f = fopen("./Data/a.txt", "rb");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    FILE* f = fopen((path + "/Data/a.txt").c_str(), "rb");
    EXPECT_EQ(f, nullptr);
}
