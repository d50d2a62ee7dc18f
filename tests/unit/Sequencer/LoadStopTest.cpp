// A load stopped when asked (rvStop): a signal, or the loading pass's check of the window,
// seen between two items made, two effect Inits and two drivers or key runs of an effect.
#include "ArchiveFixture.h"
#include "Factory/Drivers/KeyFrameDriver.h"
#include "Factory/rvJson.h"
#include "Sequencer/rvSequence.h"
#include "TestClasses.h"
#include "StopGuard.h"
#include "rvStop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace
{
Json::Value FiveProbes()
{
    std::vector<std::string> items;
    for (int i = 0; i < 5; ++i)
        items.push_back(ProbeJson("p" + std::to_string(i), 0, 60));
    std::istringstream text(SeqJson(items));
    Json::Value root;
    EXPECT_TRUE(rvJson::Parse(text, &root));
    return root;
}

// The Inits each probe of the timeline ran, in list order.
std::vector<int> Inits(const rvSequence& seq)
{
    std::vector<int> inits;
    for (fxBase* fx : seq._apEffects)
        inits.push_back(static_cast<fxProbe*>(fx)->Count("Init"));
    return inits;
}

int s_nChecks = 0;
int s_nStopAt = 0;
bool StopAtTheNthCheck()
{
    return ++s_nChecks >= s_nStopAt;
}
} // namespace

TEST(LoadStop, TheLoadingCheckStopsTheLoadBetweenTwoItemsAndTwoInits)
{
    RegisterTestClasses();
    const Json::Value root = FiveProbes();
    // The check is asked before each item is made (checks 1 to 5), then before each Init (6 to 10).
    struct Case
    {
        int stopAt; // the check that says stop, 1 = the first
        std::vector<int> inits; // one per item made
    } cases[] = {
        {1, {}},
        {3, {0, 0}}, // two items made, none initialised
        {6, {0, 0, 0, 0, 0}},
        {8, {1, 1, 0, 0, 0}},
        {99, {1, 1, 1, 1, 1}}, // never: every effect is made and initialised
    };
    for (const Case& c : cases)
    {
        rvStop::Reset();
        s_nChecks = 0;
        s_nStopAt = c.stopAt;
        rvStop::pfnLoadingCheck = &StopAtTheNthCheck;
        rvSequence seq(false);
        seq.LoadItems(root, true);
        EXPECT_EQ(Inits(seq), c.inits) << "stop at check " << c.stopAt;
        // Once it said stop, it is not asked again: the stop holds for the rest of the load.
        EXPECT_EQ(s_nChecks, std::min(c.stopAt, 10)) << "stop at check " << c.stopAt;
        EXPECT_EQ(rvStop::Requested(), c.stopAt <= 10);
        rvStop::pfnLoadingCheck = nullptr;
        seq.Clear(); // drives down only what was started
    }
    rvStop::Reset();
}

// An effect's drivers look at the stop request before each driver, and a key-frame driver every
// few thousand keys: a timeline of long key lists hears a stop within its items.
TEST(LoadStop, TheLoadingCheckStopsAnEffectsDriversAndKeys)
{
    RegisterTestClasses();
    const size_t every = KeyFrameDriver::kKeysBetweenStopChecks;
    Json::Value properties;
    for (const char* attrib : {"FadeIn", "FadeOut"})
    {
        Json::Value driver;
        driver["_attribName"] = attrib;
        driver["_eType"] = 1; // key frames
        for (size_t k = 0; k < 3 * every; ++k)
        {
            Json::Value key;
            key["x"] = double(k) / 60.0;
            key["y"] = 1.0;
            driver["_aKeys"].append(key);
        }
        properties["_apAttribDrivers"].append(driver);
    }
    // Checks: before driver 0 (1), at every `every`-th of its keys (2 to 4), before driver 1 (5),
    // at its keys (6 to 8).
    struct Case
    {
        int stopAt;
        std::vector<size_t> keys; // per driver made
    } cases[] = {
        {1, {}},
        {3, {2 * every - 1}}, // the keys before the second check of driver 0; driver 1 unmade
        {99, {3 * every, 3 * every}},
    };
    for (const Case& c : cases)
    {
        rvStop::Reset();
        s_nChecks = 0;
        s_nStopAt = c.stopAt;
        rvStop::pfnLoadingCheck = &StopAtTheNthCheck;
        std::unique_ptr<fxProbe> probe(fxProbe::Make(0, 60));
        probe->LoadDrivers(properties);
        rvStop::pfnLoadingCheck = nullptr;
        std::vector<size_t> keys;
        for (NoneDriver* driver : probe->_apAttribDrivers)
            keys.push_back(static_cast<KeyFrameDriver*>(driver)->_aKeys.size());
        EXPECT_EQ(keys, c.keys) << "stop at check " << c.stopAt;
    }
    rvStop::Reset();
}

// A stop heard while a file is read (between its megabytes) or while its items are parsed leaves
// the timeline as it was, and says nothing.
TEST(LoadStop, AStopWhileTheFileIsReadOrItsItemsParsedLeavesTheTimelineAsItWas)
{
    RegisterTestClasses();
    rvTest::TempWorkDir dir;
    // Over two megabytes: three chunks read, a check before each.
    std::vector<std::string> many;
    for (int i = 0; many.size() * 80 < (size_t(5) << 19); ++i)
        many.push_back(ProbeJson("c" + std::to_string(i), 0, 90));
    ASSERT_TRUE(rvTest::BuildArchive(
        dir, {{"Data/seq/a.seq", SeqJson({ProbeJson("a", 0, 60)})},
              // Its first item, made before the stop, would be named: nothing of it is said.
              {"Data/seq/b.seq", SeqJson({"{ \"Class\" : \"fxNoSuchClass\" }", ProbeJson("b1", 0, 90),
                                          ProbeJson("b2", 0, 90)})},
              {"Data/seq/c.seq", SeqJson(many)}}));
    rvSequence seq(false);
    ASSERT_TRUE(seq.LoadSequence("Data/seq/a.seq", true));
    const struct
    {
        const char* path;
        int stopAt;
    } cases[] = {
        {"Data/seq/b.seq", 3}, // one check before its one chunk, then before each item: before item 1
        {"Data/seq/c.seq", 2}, // before its second megabyte
        {"Data/seq/c.seq", 3}, // before its third
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " stopped at check " + std::to_string(c.stopAt));
        rvStop::Reset();
        s_nChecks = 0;
        s_nStopAt = c.stopAt;
        rvStop::pfnLoadingCheck = &StopAtTheNthCheck;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(seq.LoadSequence(c.path, true));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        rvStop::pfnLoadingCheck = nullptr;
        EXPECT_EQ(s_nChecks, c.stopAt);
        ASSERT_EQ(seq.ItemCount(), 1);
        EXPECT_EQ(seq._apEffects[0]->_sName, "a");
        EXPECT_EQ(seq._sFile, "Data/seq/a.seq");
    }
    rvStop::Reset();
    ASSERT_TRUE(seq.LoadSequence("Data/seq/c.seq", true)); // read whole when nothing stops it
    EXPECT_EQ(size_t(seq.ItemCount()), many.size());
    seq.Clear();
    rvStop::Reset();
}

TEST(LoadStop, SigtermIsNotedAndStopsTheLoad)
{
    RegisterTestClasses();
    const Json::Value root = FiveProbes();
    rvTest::StopGuard guard;
    rvStop::InstallSignalHandlers();
    EXPECT_EQ(rvStop::Signal(), 0);
    std::raise(SIGTERM); // noted, not fatal
    EXPECT_EQ(rvStop::Signal(), SIGTERM);
    std::raise(SIGINT); // the first signal is the one kept
    EXPECT_EQ(rvStop::Signal(), SIGTERM);
    EXPECT_EQ(rvStop::ExitStatusForSignal(rvStop::Signal()), 143);
    EXPECT_EQ(rvStop::ExitStatusForSignal(SIGINT), 130);
    rvSequence seq(false);
    seq.LoadItems(root, true);
    EXPECT_TRUE(seq._apEffects.empty()) << "a signal before the load: no item is made";
    seq.Clear();
}

// `timeout` sends SIGTERM to the player and again to its process group: a signal soon after the
// first is ignored (the handler stays), so the stop under way still writes what it writes (the
// frame log); a Ctrl+C at a player stuck in its stop is ignored as well until well after the first.
TEST(LoadStop, ASignalSoonAfterTheFirstIsIgnored)
{
    rvTest::StopGuard guard;
    rvStop::InstallSignalHandlers();
    for (int signal : {SIGTERM, SIGTERM, SIGINT, SIGTERM, SIGINT})
        std::raise(signal);
    EXPECT_EQ(rvStop::Signal(), SIGTERM);
    for (int signal : {SIGINT, SIGTERM})
    {
        struct sigaction now = {};
        sigaction(signal, nullptr, &now);
        EXPECT_NE(now.sa_handler, SIG_DFL) << signal;
    }
}

// A repeat that comes the wait or more after the first (a user pressing Ctrl+C again at a player
// that hangs) ends the process at once, by the signal.
TEST(LoadStopDeathTest, ASignalWellAfterTheFirstEndsTheProcess)
{
    rvTest::StopGuard guard;
    EXPECT_EXIT(
        {
            rvStop::InstallSignalHandlers();
            rvStop::fForcedExitAfterSeconds = 0.0;
            std::raise(SIGINT);
            std::raise(SIGINT);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGINT), "");
}
