// The asteroid game without a window: its attribute table, the fixed steps with catch-up, the
// replay of an input file (straight through and across a jump: the same state at the same
// steps), the live-input latch and the recording, rocks (spawn, bounce, crack, explode), the
// bounds on bullets and bursts, and the game with its particles at a time whatever frames led
// there, each burst drawing numbers of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "CollectingDisplayTest.h"
#include "Factory/Drivers/NoneDriver.h"
#include "Sequencer/rvSequence.h"
#include "StopGuard.h"
#include "TestSupport.h"
#include "VectorScene/VectorSceneLine.h"
#include "effects/fxAsteroid/fxAsteroid.h"
#include "effects/fxParticleEmitter/fxParticleEmitter.h"
#include "rvClipper.h"
#include "rvMessage.h"
#include "rvRandom.h"
#include "rvStop.h"

namespace
{
using GamePtr = rvTest::EffectPtr<fxAsteroid>;

// Live input for the tests: what the keyboard "holds" now.
uint8_t g_nHeld = 0;
uint8_t HeldKeys()
{
    return g_nHeld;
}

class AsteroidTest : public rvTest::CollectingDisplayTest
{
protected:
    void SetUp() override
    {
        CollectingDisplayTest::SetUp();
        g_nHeld = 0;
        _pfnSaved = fxAsteroid::_pfnPollInput;
        fxAsteroid::_pfnPollInput = &HeldKeys;
    }
    void TearDown() override
    {
        fxAsteroid::_pfnPollInput = _pfnSaved;
        CollectingDisplayTest::TearDown();
    }
    // A game that reads no file and runs long enough, with the given input bytes.
    static GamePtr NewGame(const std::vector<uint8_t>& inputs = {})
    {
        GamePtr g = rvTest::NewStoppedOnDelete<fxAsteroid>();
        g->_sRecordFile = "no/such/file.input";
        g->_nEnd = 60 * 600;
        g->SetState(State_DemoStarted);
        g->_aInputs = inputs;
        return g;
    }
    // Step 0 run, then no rock on the field and none to come for a long while.
    void StartWithoutRocks(fxAsteroid& g)
    {
        g._fRockSpawnTimer = 1000.0f;
        Frame(g, 0.0f);
        for (fxAsteroid::Rock* r : g._apRocks)
            delete r;
        g._apRocks.clear();
        g._fRockSpawnTimer = 1000.0f;
    }
    // The committed recording of the demo's game.
    static std::vector<uint8_t> DemoInput()
    {
        std::ifstream f(std::string(MORVANE_SOURCE_DIR) + "/Data/input/Asteroid.input", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // A rock whose outline is a regular polygon of the given radius at (x, y).
    static fxAsteroid::Rock* RockAt(fxAsteroid& g, float x, float y, float r, int sides = 64)
    {
        auto* rock = new fxAsteroid::Rock();
        rock->_Transform._vPosition = glm::vec2(x, y);
        VectorSceneLine outline;
        for (int i = 0; i <= sides; ++i)
        {
            const float a = 6.2831855f * float(i % sides) / float(sides);
            outline.AddPoint(x + r * std::cos(a), y + r * std::sin(a), 0.0f);
        }
        g.BuildRockFromOutline(outline, *rock);
        rock->_Transform.Update();
        g._apRocks.push_back(rock);
        return rock;
    }
    static double OutlineArea(const fxAsteroid::Rock& r)
    {
        const std::vector<glm::vec3>& p = r._VectorScene._apLines[0]->_aPoints;
        rvClipper::Path path;
        for (const glm::vec3& q : p)
            path.push_back(rvClipper::ToPoint(q.x, q.y));
        return std::fabs(rvClipper::Area(path)) / 10000.0;
    }

    fxAsteroid::InputPollFn _pfnSaved = nullptr;
};

// What a replay is compared on: the ship, every rock and the score.
struct GameState
{
    glm::vec2 ship, shipVelocity;
    float heading, dead;
    int score, frame;
    std::vector<glm::vec4> rocks; // position, radius, rotation
    bool operator==(const GameState& o) const
    {
        return ship == o.ship && shipVelocity == o.shipVelocity && heading == o.heading && dead == o.dead &&
               score == o.score && frame == o.frame && rocks == o.rocks;
    }
};

GameState StateOf(const fxAsteroid& g)
{
    GameState s{
        g.GetShipPos(), g._vShipVelocity, g.GetShipHeading(), g._fDeadTimer, g._nScore, g._nFrame, {}};
    for (const fxAsteroid::Rock* r : g._apRocks)
        s.rocks.push_back(glm::vec4(r->_Transform._vPosition, r->_fRadius, r->_Transform._fRotation));
    return s;
}
} // namespace

TEST_F(AsteroidTest, RegistersItsAttributesInOrderWithDefaults)
{
    fxDescriptor* d = fxAsteroid::RegisterAttributes();
    EXPECT_EQ(rvTest::TheFactory()->FindDescriptor("fxAsteroid"), d);
    const std::pair<const char*, int> rows[] = {
        {"RandomSeed", TYPE_INT},
        {"PosInit", TYPE_VEC3},
        {"ScreenSize", TYPE_VEC2},
        {"RecordInputs", TYPE_BOOL},
        {"RecordFile", TYPE_FILE},
        {"Ship/Rot Speed", TYPE_FLOAT},
        {"Ship/Move Speed Max", TYPE_FLOAT},
        {"Ship/Acceleration", TYPE_FLOAT},
        {"Ship/Friction", TYPE_FLOAT},
        {"Ship/ShootCooldown", TYPE_FLOAT},
        {"Ship/BulletSpeed", TYPE_FLOAT},
        {"Ship/BulletRadius", TYPE_FLOAT},
        {"Draw/Ship Radius", TYPE_FLOAT},
        {"Draw/Ship RadiusBot", TYPE_FLOAT},
        {"Draw/Ship Angle1", TYPE_FLOAT},
        {"Draw/Ship Angle2", TYPE_FLOAT},
        {"Draw/Thickness", TYPE_FLOAT},
        {"Draw/Ship Color", TYPE_COLOR4},
        {"Draw/Reactor Color Start", TYPE_COLOR4},
        {"Draw/Reactor Color End", TYPE_COLOR4},
        {"Draw/Bullet Color", TYPE_COLOR4},
        {"Score/Transform", TYPE_TRANSFORM_2D},
        {"Score/Color", TYPE_COLOR4},
        {"Score/Size", TYPE_FLOAT},
        {"Astro/Radius", TYPE_FLOAT},
        {"Astro/Resol", TYPE_INT},
        {"Astro/Spawn Radius", TYPE_FLOAT},
        {"BuildShip", TYPE_BUTTON},
    };
    ASSERT_EQ(d->_apAttribs.size(), sizeof(rows) / sizeof(rows[0]));
    for (size_t i = 0; i < d->_apAttribs.size(); ++i)
    {
        EXPECT_EQ(d->_apAttribs[i]->_sName, rows[i].first);
        EXPECT_EQ(d->_apAttribs[i]->_eType, rows[i].second) << rows[i].first;
    }
    EXPECT_EQ(d->FindAttrib("RecordFile")->_sFilter, ".input");
    GamePtr g = rvTest::NewStoppedOnDelete<fxAsteroid>();
    EXPECT_EQ(d->FindAttrib("RecordFile")->GetString(g.get()), "Data/input/Asteroid.input");
    EXPECT_FLOAT_EQ(d->FindAttrib("Score/Size")->GetFloat(g.get()), 5.0f);
    EXPECT_FLOAT_EQ(d->FindAttrib("Ship/Rot Speed")->GetFloat(g.get()), 200.0f);
    EXPECT_FLOAT_EQ(d->FindAttrib("Ship/Friction")->GetFloat(g.get()), 0.03f);
    EXPECT_FLOAT_EQ(d->FindAttrib("Astro/Spawn Radius")->GetFloat(g.get()), 120.0f);
    EXPECT_EQ(g->_ScoreTransform._vPosition, glm::vec2(0.0f, 50.0f));
    EXPECT_EQ(g->_vScreenSize, glm::vec2(100.0f, 60.0f));
    // The button rebuilds the ship outline: five corners and the nose again.
    d->FindAttrib("BuildShip")->GetButton(g.get())(g.get());
    ASSERT_EQ(g->_ShipScene._apLines.size(), 1u);
    EXPECT_EQ(g->_ShipScene._apLines[0]->_aPoints.size(), 6u);
    EXPECT_EQ(g->_ShipScene._apLines[0]->_aPoints[0], glm::vec3(0.0f, 4.0f, 0.0f));
}

TEST_F(AsteroidTest, FixedStepsCatchUpAndZeroLengthSteps)
{
    GamePtr g = NewGame();
    Frame(*g, 0.0f); // step 0: the zero-length step at start creates the first rock
    EXPECT_EQ(g->_nFrame, 0);
    ASSERT_EQ(g->_apRocks.size(), 1u);
    // Seed 0: the first draw 0.9018016 places it on the spawn circle of radius 120.
    const float a = 0.9018016f * 6.2831855f - 3.1415927f;
    EXPECT_NEAR(glm::length(g->_apRocks[0]->_Transform._vPosition), 120.0f, 1.5f);
    EXPECT_NEAR(std::atan2(g->_apRocks[0]->_Transform._vPosition.y, g->_apRocks[0]->_Transform._vPosition.x),
                a, 0.1f);
    EXPECT_FALSE(g->_apRocks[0]->_bEntered);

    // Two sixtieths in one frame: two steps of 1/60; a paused frame: no step.
    const glm::vec2 p0 = g->_apRocks[0]->_Transform._vPosition;
    Frame(*g, 2.0f / 60.0f);
    EXPECT_EQ(g->_nFrame, 2);
    const glm::vec2 p2 = g->_apRocks[0]->_Transform._vPosition;
    EXPECT_NEAR(glm::length(p2 - p0), 2.0f / 60.0f * glm::length(g->_apRocks[0]->_vVelocity), 1e-3f);
    Frame(*g, 0.0f);
    EXPECT_EQ(g->_nFrame, 2);
    EXPECT_EQ(g->_apRocks[0]->_Transform._vPosition, p2);
    // Backwards: the game plays again from its start to the time asked.
    Frame(*g, 1.0f);
    g->_fSeekTime = 0.5f;
    g->_fPendingDelta = 0.0f;
    g->Update();
    EXPECT_EQ(g->_nFrame, 30);
    GamePtr h = NewGame();
    FramesAt(*h, {0.5f});
    EXPECT_TRUE(StateOf(*g) == StateOf(*h));
}

TEST_F(AsteroidTest, TheRecordedGameReplaysIdenticallyStraightThroughAndAcrossAJump)
{
    const std::vector<uint8_t> input = DemoInput();
    ASSERT_GE(input.size(), 900u) << "Data/input/Asteroid.input";
    const int checks[] = {60, 300, 600, 900};
    std::vector<GameState> straight, again, jumped;
    for (int run = 0; run < 3; ++run)
    {
        GamePtr g = NewGame(input);
        std::vector<GameState>& out = run == 0 ? straight : (run == 1 ? again : jumped);
        // A frame at each step's time (sums of 1/60 in float fall short of a step's time by more
        // than the clock takes for a hair within these 900 frames).
        const auto frameAt = [&](int nStep) { FramesAt(*g, {float(nStep / 60.0)}); };
        frameAt(0);
        int step = 0;
        for (int c : checks)
        {
            if (run == 2 && c == 300)
            {
                // Local time jumps from step 60 to step 300 in one frame: the missing steps
                // all run in it.
                frameAt(c);
                step = c;
            }
            for (; step < c; ++step)
                frameAt(step + 1);
            ASSERT_EQ(g->_nFrame, c);
            out.push_back(StateOf(*g));
        }
    }
    for (size_t i = 0; i < straight.size(); ++i)
    {
        EXPECT_TRUE(straight[i] == again[i]) << "step " << checks[i];
        EXPECT_TRUE(straight[i] == jumped[i]) << "step " << checks[i];
    }
    // The recorded pilot plays: it cracks rocks and scores.
    EXPECT_GT(straight.back().score, 500);
}

TEST_F(AsteroidTest, LiveInputTakesOverForTheRestOfTheRunAndIsRecorded)
{
    // Recorded: turn left for every step.
    GamePtr g = NewGame(std::vector<uint8_t>(600, fxAsteroid::INPUT_LEFT));
    g->_bRecordInputs = true;
    Frame(*g, 0.0f);
    for (int i = 0; i < 30; ++i)
        Frame(*g, 1.0f / 60.0f);
    EXPECT_NEAR(g->GetShipHeading(), 30.0f / 60.0f * 200.0f, 1e-3f);
    EXPECT_FALSE(g->_bLiveInput);
    // A key: live input from now on; released, the input is 0, never the recording again.
    g_nHeld = fxAsteroid::INPUT_RIGHT | fxAsteroid::INPUT_LEFT; // both cancel
    Frame(*g, 1.0f / 60.0f);
    EXPECT_TRUE(g->_bLiveInput);
    g_nHeld = 0;
    const float heading = g->GetShipHeading();
    for (int i = 0; i < 10; ++i)
        Frame(*g, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(g->GetShipHeading(), heading);
    EXPECT_EQ(g->_aInputs[31], fxAsteroid::INPUT_RIGHT | fxAsteroid::INPUT_LEFT);
    EXPECT_EQ(g->_aInputs[35], 0);
    EXPECT_EQ(g->_aInputs[20], fxAsteroid::INPUT_LEFT);

    // Stopping writes one byte per step, beside the file first.
    std::filesystem::create_directories("Data/input");
    const std::string path = "Data/input/asteroid_record_test.input";
    g->_sRecordFile = path;
    g->SetState(State_DemoStarted);
    const std::string saved = rvTest::ReadFileBytes(path);
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.end()), g->_aInputs);
    for (const auto& e : std::filesystem::directory_iterator("Data/input")) // no temporary left
        EXPECT_EQ(e.path().filename().string(), "asteroid_record_test.input") << e.path();

    // A file that cannot be written is named with the item, not lost silently: a folder that is
    // missing, links that lead round in a loop (followed a bounded number of times).
    g->_sName = "game";
    std::filesystem::create_symlink("loop.input", "Data/input/loop.input");
    for (const auto& [name, cause] : {std::pair<std::string, int>{"Data/no/such/dir/x.input", ENOENT},
                                      std::pair<std::string, int>{"Data/input/loop.input", ELOOP}})
    {
        g->_sRecordFile = name;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(g->SaveInputs());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rvTest::CountOf(err, "fxAsteroid \"game\": \"RecordFile\" file " + rvQuoted(name) +
                                           " cannot be written: " + std::strerror(cause) +
                                           "; the recording is not saved"),
                  1u)
            << err;
    }
    EXPECT_EQ(std::filesystem::read_symlink("Data/input/loop.input"), "loop.input");
}

namespace
{
// Every file below a folder and what it holds ("/" for a folder, "-> " and where it leads for a
// symbolic link, which is not followed).
std::map<std::string, std::string> FilesBelow(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        files[e.path().string()] = e.is_symlink() ? "-> " + std::filesystem::read_symlink(e.path()).string()
                                   : e.is_directory() ? "/"
                                                      : rvTest::ReadFileBytes(e.path().string());
    return files;
}

// Makes each file with its bytes, and its folders.
void WriteFiles(const std::map<std::string, std::string>& files)
{
    for (const auto& [file, bytes] : files)
    {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
}

// Makes each symbolic link (its name, where it leads).
void MakeLinks(const std::map<std::string, std::string>& links)
{
    for (const auto& [link, to] : links)
        std::filesystem::create_symlink(to, link);
}
} // namespace

// A recording is written only to an ".input" file inside Data/: any other name is named once, at
// load, with the item and its reason (however often the game stops after), and nothing is written
// anywhere: the user's files beside Data/ and outside it, the archive and a timeline's file keep
// their bytes and no file is made above, beside or outside Data/. A folder unpacked from an
// archive may hold links: a name whose folder or whose own links lead out of Data/ (resolved,
// also when the last link leads to no file) is refused with where it leads.
TEST_F(AsteroidTest, ARecordingIsWrittenOnlyToAnInputFileInsideData)
{
    namespace fs = std::filesystem;
    const std::string root = fs::canonical(fs::current_path()).string();
    WriteFiles({{"work/o.txt", "a user's notes"},
                {"work/o.input", "a user's game"},
                {"work/Data/Morvane-ZQ4.sts", "PK archive"},
                {"work/Data/x.json", "{\"Items\": []}"},
                {"outside/user.input", "a user's other game"},
                {"outside/input/Asteroid.input", "a user's recording"}});
    fs::create_directories("work/Data/links");
    MakeLinks({{"work/Data/links/lf.input", root + "/outside/user.input"}, // a file outside
               {"work/Data/out", "../../outside"},                         // a folder outside
               {"work/Data/links/rc.input", "../../x.input"},              // a dangling climb
               {"work/Data/links/abs.input", root + "/outside/new.input"}, // a dangling absolute one
               {"work/Data/input", root + "/outside/input"},               // Data/input itself
               {"work/Data/links/chain.input", "lf.input"},
               {"work/Data/links/gone.input", root + "/outside/no/dir/x.input"},
               {"work/Data/links/json.input", "../x.json"},
               {"work/Data/links/dir.input", "../links/"}});
    const std::map<std::string, std::string> before = FilesBelow(root);
    rvTest::EnterFolder work(root + "/work");
    ASSERT_TRUE(work.Entered());

    const char* const notInput = "is not an \".input\" file: a recording is written only to one";
    const std::string linkOut = "is a link that leads outside the data folder \"Data/\", to ";
    const std::string folderOut = "lies in a folder that leads outside the data folder \"Data/\", to ";
    const struct
    {
        std::string name;
        std::string why;
    } cases[] = {
        {"o.txt", kOutsideDataPathWhy},
        {"o.input", kOutsideDataPathWhy},
        {"../x.input", kClimbingPathWhy},
        {"Data/../x.input", kOutsideDataPathWhy},
        {root + "/x.input", kAbsolutePathWhy},
        {"Data/Morvane-ZQ4.sts", notInput},
        {"Data/x.json", notInput},
        {"Data/input", notInput}, // a folder
        {"Data/input/x.input/", kFolderPathWhy},
        {std::string("Data/input/a\0b.input", 20), kZeroBytePathWhy},
        {"Data/links/lf.input", linkOut + rvQuoted(root + "/outside/user.input")},
        {"Data/out/x.input", folderOut + rvQuoted(root + "/outside")},
        {"Data/links/rc.input", linkOut + rvQuoted(root + "/work/x.input")},
        {"Data/links/abs.input", linkOut + rvQuoted(root + "/outside/new.input")},
        {"Data/input/Asteroid.input", folderOut + rvQuoted(root + "/outside/input")},
        {"Data/links/chain.input", linkOut + rvQuoted(root + "/outside/user.input")},
        {"Data/links/gone.input", linkOut + rvQuoted(root + "/outside/no/dir/x.input")},
        {"Data/links/json.input",
         "is a link to " + rvQuoted(root + "/work/Data/x.json") + ", not an " + (notInput + 10)},
        {"Data/links/dir.input",
         "is a link to " + rvQuoted(root + "/work/Data/links/") + ", not an " + (notInput + 10)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rvQuoted(c.name));
        auto g = rvTest::NewStoppedOnDelete<fxAsteroid>();
        g->_sName = "game";
        g->_bRecordInputs = true;
        g->_sRecordFile = c.name;
        g->_nEnd = 600;
        testing::internal::CaptureStderr();
        g->SetState(State_DemoStarted);
        const std::string atLoad = testing::internal::GetCapturedStderr();
        const std::string said = "morvane: warning: fxAsteroid \"game\": \"RecordFile\" file " +
                                 rvQuoted(c.name) + " " + c.why + "; the recording is not saved\n";
        EXPECT_EQ(atLoad, said);

        testing::internal::CaptureStderr();
        for (int run = 0; run < 2; ++run)
        {
            g_nHeld = fxAsteroid::INPUT_FIRE;
            for (int i = 0; i < 5; ++i)
                Frame(*g, i ? 1.0f / 60.0f : 0.0f);
            g->SetState(State_DemoStarted);
        }
        EXPECT_FALSE(g->SaveInputs());
        g.reset();
        const std::string later = testing::internal::GetCapturedStderr();
        EXPECT_EQ(later, "") << "the refusal is said once";
        EXPECT_EQ(FilesBelow(root), before);
    }
}

// Links that stay inside Data/ are written through (the file a link leads to gets the recording,
// also one not there yet, and the link stays a link), and "Data" itself may be a link to a folder
// elsewhere (another disk): its folders are inside it. A name as long as the system allows is
// written too (its temporary file's name is cut to the limit). Nothing else is made or changed.
TEST_F(AsteroidTest, ARecordingIsWrittenThroughLinksThatStayInsideData)
{
    namespace fs = std::filesystem;
    const std::string root = fs::canonical(fs::current_path()).string();
    const std::string longName = "Data/input/" + std::string(250 - 6, 'n') + ".input";
    const struct
    {
        const char* what;
        std::string name;
        std::string file; // the file written, below root
    } cases[] = {
        {"a link inside to a file inside", "Data/input/in.input", "work/Data/kept/target.input"},
        {"a dangling link inside to inside", "Data/input/new.input", "work/Data/kept/new.input"},
        {"Data a link to another folder", "Data/input/x.input", "store/Data/input/x.input"},
        {"a name of 250 bytes", longName, "work/Data/input/" + longName.substr(11)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(root + "/work");
        fs::remove_all(root + "/store");
        WriteFiles({{"work/Data/kept/target.input", "an old recording"}, {"store/Data/input/.keep", ""}});
        fs::create_directories("work/Data/input");
        MakeLinks({{"work/Data/input/in.input", "../kept/target.input"},
                   {"work/Data/input/new.input", root + "/work/Data/kept/new.input"},
                   {"work/Other", "../store/Data"}});
        if (c.file.rfind("store/", 0) == 0)
        {
            fs::rename("work/Data", "work/Unused");
            fs::rename("work/Other", "work/Data");
        }
        std::map<std::string, std::string> expected = FilesBelow(root);
        rvTest::EnterFolder work(root + "/work");
        ASSERT_TRUE(work.Entered());
        auto g = rvTest::NewStoppedOnDelete<fxAsteroid>();
        g->_sName = "game";
        g->_bRecordInputs = true;
        g->_sRecordFile = c.name;
        testing::internal::CaptureStderr();
        g->SetState(State_DemoStarted);
        g->_aInputs = {1, 2, 3, 0, 16};
        EXPECT_TRUE(g->SaveInputs());
        g.reset();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        expected[root + "/" + c.file] = std::string("\1\2\3\0\20", 5);
        EXPECT_EQ(FilesBelow(root), expected);
    }
}

// Two items that record to one file (by one name, or through a link): the one loaded later is
// named at load with the one loaded first, whose recording is kept; its own stop saves nothing. Said
// once for each pair of names, however often an item is loaded again; the file is free for the
// next once the first goes.
TEST_F(AsteroidTest, TwoItemsRecordingToOneFileAreNamedAtLoad)
{
    std::filesystem::create_directories("Data/input");
    std::filesystem::create_symlink("x.input", "Data/input/l.input");
    std::vector<GamePtr> games;
    for (const char* name : {"first", "second", "third", "elsewhere"})
    {
        games.push_back(rvTest::NewStoppedOnDelete<fxAsteroid>());
        games.back()->_sName = name;
        games.back()->_bRecordInputs = true;
        games.back()->_sRecordFile = "Data/input/x.input";
    }
    games[1]->_sRecordFile = "Data/input/l.input";
    games[3]->_sRecordFile = "Data/input/y.input";
    testing::internal::CaptureStderr();
    for (GamePtr& g : games)
        g->SetState(State_DemoStarted);
    // Loaded again (an edit of its file): the same pair is not said again.
    games[2]->SetState(State_DemoStoped);
    games[2]->SetState(State_DemoStarted);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string kept = "the recording of fxAsteroid \"first\" is kept, this one's is not saved\n";
    EXPECT_EQ(err,
              "morvane: warning: fxAsteroid \"second\": \"RecordFile\" file \"Data/input/l.input\" is the "
              "file fxAsteroid \"first\" records to (as \"Data/input/x.input\"); " +
                  kept +
                  "morvane: warning: fxAsteroid \"third\": \"RecordFile\" file \"Data/input/x.input\" is the "
                  "file fxAsteroid \"first\" records to; " +
                  kept);

    for (size_t i = 0; i < games.size(); ++i)
        games[i]->_aInputs = std::vector<uint8_t>(i + 1, uint8_t(i));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(games[1]->SaveInputs());
    EXPECT_TRUE(games[0]->SaveInputs());
    EXPECT_FALSE(games[2]->SaveInputs());
    EXPECT_TRUE(games[3]->SaveInputs());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(rvTest::ReadFileBytes("Data/input/x.input"), std::string(1, '\0'));
    EXPECT_EQ(rvTest::ReadFileBytes("Data/input/y.input"), std::string(4, '\3'));
    // The first gone, the second (the next loaded) records there.
    games[0].reset();
    EXPECT_TRUE(games[1]->SaveInputs());
    EXPECT_FALSE(games[2]->SaveInputs());
    EXPECT_EQ(rvTest::ReadFileBytes("Data/input/x.input"), std::string(2, '\1'));
}

// Recording inside Data/: the file is written when the window's play ends, and when the player
// ends while it plays (its timeline driven down), with the input of every step it played, and
// under the one spelling of its name.
TEST_F(AsteroidTest, ARecordingInsideDataIsWrittenWhenItsPlayEnds)
{
    std::filesystem::create_directories("Data/input");
    const struct
    {
        const char* what;
        const char* name;
        const char* file;
        bool cleared;
    } cases[] = {
        {"its window ends", "./Data//input/test-xyz.input", "Data/input/test-xyz.input", false},
        {"the player ends while it plays", "Data/input/nodir/../end.input", "Data/input/end.input", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_nHeld = fxAsteroid::INPUT_LEFT; // every step's input
        rvSequence seq(false);
        auto* g = static_cast<fxAsteroid*>(fxAsteroid::Create(fxAsteroid::GetDescriptor()));
        g->_sName = "game";
        g->_nStart = 6;
        g->_nEnd = 36;
        g->_bRecordInputs = true;
        g->_sRecordFile = c.name;
        seq.AddEffect(fxBase::Create(fxBase::GetDescriptor())); // the timeline goes on past the game
        seq._apEffects.back()->_nEnd = 120;
        seq.AddEffect(g);
        for (fxBase* fx : seq._apEffects)
            fx->SetState(State_SequenceStarted);
        seq._bPlaying = true;
        seq._fTime = 0.0f;
        for (int frame = 0; frame < 20; ++frame)
            seq.Update(1.0f / 60.0f);
        ASSERT_EQ(g->_eState, State_EffectStarted);
        EXPECT_FALSE(std::filesystem::exists(c.file)) << "written while it plays";
        std::vector<uint8_t> played;
        if (c.cleared)
        {
            played = g->_aInputs;
            seq.Clear();
        }
        else
        {
            for (int frame = 0; frame < 30; ++frame)
                seq.Update(1.0f / 60.0f);
            EXPECT_EQ(g->_eState, State_SequenceStarted);
            played = g->_aInputs;
        }
        const std::string saved = rvTest::ReadFileBytes(c.file);
        EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.end()), played);
        EXPECT_GE(played.size(), c.cleared ? 14u : 30u);
        EXPECT_EQ(std::count(played.begin(), played.end(), fxAsteroid::INPUT_LEFT),
                  std::ptrdiff_t(played.size()));
        seq.Clear();
        std::remove(c.file);
    }
}

TEST_F(AsteroidTest, ABulletCracksARockIntoPiecesThatKeepItsArea)
{
    GamePtr g = NewGame();
    Frame(*g, 0.0f);
    for (fxAsteroid::Rock* r : g->_apRocks)
        delete r;
    g->_apRocks.clear();
    fxAsteroid::Rock* rock = RockAt(*g, 30.0f, 10.0f, 10.0f);
    rock->_vVelocity = glm::vec2(1.0f, 0.0f);
    const double area = OutlineArea(*rock);
    ASSERT_NEAR(area, 313.0, 2.0);
    fxAsteroid::Bullet b;
    b._vPos = glm::vec2(21.0f, 10.0f);
    g->SplitRock(0, b, glm::vec2(1.0f, 0.0f));
    // Two halves (the strip cut out is 0.02 wide), each a new generation that drifts apart.
    ASSERT_EQ(g->_apRocks.size(), 2u);
    double sum = 0.0;
    for (const fxAsteroid::Rock* r : g->_apRocks)
    {
        sum += OutlineArea(*r);
        EXPECT_EQ(r->_nGeneration, 1);
        EXPECT_GE(r->_fRadius, 5.0f);
    }
    EXPECT_NEAR(sum, area, 1.5);
    EXPECT_GT(glm::dot(g->_apRocks[0]->_vVelocity - g->_apRocks[1]->_vVelocity,
                       g->_apRocks[0]->_Transform._vPosition - g->_apRocks[1]->_Transform._vPosition),
              0.0f);
    // The score takes the parent's area rounded down to a multiple of 10; sparks fly.
    EXPECT_EQ(g->_nScore, 10 * (int(area) / 10));
    EXPECT_EQ(g->_apEmitters.size(), 1u);

    // A rock of area 60 or less explodes and scores 4 x its area, rounded down to tens.
    g->_nScore = 0;
    for (fxAsteroid::Rock* r : g->_apRocks)
        delete r;
    g->_apRocks.clear();
    fxAsteroid::Rock* small = RockAt(*g, 0.0f, 0.0f, 4.0f);
    const double smallArea = OutlineArea(*small);
    g->SplitRock(0, b, glm::vec2(1.0f, 0.0f));
    EXPECT_TRUE(g->_apRocks.empty());
    EXPECT_EQ(g->_nScore, 10 * (int(4.0 * smallArea) / 10));
}

TEST_F(AsteroidTest, RocksBounceAndCoincidentRocksStayFinite)
{
    GamePtr g = NewGame();
    Frame(*g, 0.0f);
    for (fxAsteroid::Rock* r : g->_apRocks)
        delete r;
    g->_apRocks.clear();
    g->_fRockSpawnTimer = 100.0f;
    // Head on, equal radii: v and -v become -0.8v and 0.8v.
    fxAsteroid::Rock* p = RockAt(*g, -5.0f, 0.0f, 6.0f);
    fxAsteroid::Rock* q = RockAt(*g, 5.0f, 0.0f, 6.0f);
    p->_vVelocity = glm::vec2(10.0f, 0.0f);
    q->_vVelocity = glm::vec2(-10.0f, 0.0f);
    g->_fStepDelta = 0.0f;
    g->UpdateRocks();
    EXPECT_NEAR(p->_vVelocity.x, -8.0f, 1e-4f);
    EXPECT_NEAR(q->_vVelocity.x, 8.0f, 1e-4f);
    // Overlapping but already parting: unchanged.
    g->UpdateRocks();
    EXPECT_NEAR(p->_vVelocity.x, -8.0f, 1e-4f);
    // On one point: no normal, no NaN.
    q->_Transform._vPosition = p->_Transform._vPosition;
    q->_vVelocity = p->_vVelocity;
    g->UpdateRocks();
    EXPECT_FALSE(std::isnan(p->_vVelocity.x + q->_vVelocity.x + p->_vVelocity.y + q->_vVelocity.y));
}

TEST_F(AsteroidTest, BulletSlotsAndBurstsAreBounded)
{
    // No cooldown and fire held: a shot in every step, far more than 64 in flight would need.
    GamePtr g = NewGame(std::vector<uint8_t>(400, fxAsteroid::INPUT_FIRE | fxAsteroid::INPUT_LEFT));
    g->_fShootCooldown = 0.0f;
    g->_fBulletSpeed = 10.0f;
    Frame(*g, 0.0f);
    for (int i = 0; i < 120; ++i)
        Frame(*g, 1.0f / 60.0f);
    int busy = 0;
    for (const fxAsteroid::Bullet& b : g->_aBullets)
        busy += b._fTimer >= 0.0f ? 1 : 0;
    EXPECT_EQ(g->_aBullets.size(), 64u);
    EXPECT_EQ(busy, 64);

    // Bursts: at most the limit in flight; finished ones are released.
    GamePtr h = NewGame();
    Frame(*h, 0.0f);
    for (int i = 0; i < 200; ++i)
        h->SpawnSparks(glm::vec2(0.0f), glm::vec2(1.0f, 0.0f));
    EXPECT_EQ(int(h->_apEmitters.size()), fxAsteroid::kMaxEmitters);
    for (int i = 0; i < 120; ++i)
        Frame(*h, 1.0f / 60.0f);
    EXPECT_LT(h->_apEmitters.size(), 3u);
}

TEST_F(AsteroidTest, BurstsAdvancePerStepButAreDrawnOncePerFrame)
{
    // Sparks: ten particles that live 0.5 s. A frame that catches up four steps draws each
    // particle once (two points each plus the strip ends), and ages them by the four steps.
    GamePtr g = NewGame();
    StartWithoutRocks(*g);
    g->SpawnSparks(glm::vec2(0.0f, -30.0f), glm::vec2(5.0f, -30.0f));
    ASSERT_EQ(g->_apEmitters.size(), 1u);
    const fxParticleEmitter* e = g->_apEmitters[0];
    Frame(*g, 4.0f / 60.0f);
    EXPECT_NEAR(e->_aParticles[0]._fAge, 4.0f / 60.0f, 1e-5f);
    int near = 0;
    for (int i = 0; i < _pDisplay->npoints; ++i)
        near += (_pDisplay->points[i].flags & PTF_LINE_STRIPSTART) && _pDisplay->points[i].y < -20.0f ? 1 : 0;
    EXPECT_EQ(near, 10);
}

// The reactor flame, the bullet trails and the ship's explosion keep the game's time: a frame that
// catches up four steps ages them by the four steps, as the bursts are.
TEST_F(AsteroidTest, ShipParticlesAdvanceInEveryStep)
{
    const float kStep = 1.0f / 60.0f;
    GamePtr g = NewGame(std::vector<uint8_t>(60, fxAsteroid::INPUT_FIRE | fxAsteroid::INPUT_THRUST));
    StartWithoutRocks(*g);
    Frame(*g, 4.0f * kStep);
    EXPECT_NEAR(g->_pReactor->_fTime, 4.0f * kStep, 1e-5f);
    ASSERT_GE(g->_aBullets.size(), 1u);
    ASSERT_GE(g->_aBullets[0]._fTimer, 0.0f);
    EXPECT_NEAR(g->_aBullets[0]._pTrail->_fTime, 4.0f * kStep, 1e-5f); // fired in step 0

    // A rock on the ship: it dies in the next step; the explosion then runs through the three
    // steps after it, as the dead timer does.
    RockAt(*g, g->GetShipPos().x, g->GetShipPos().y, 5.0f);
    Frame(*g, 4.0f * kStep);
    ASSERT_GT(g->_fDeadTimer, 0.0f);
    EXPECT_NEAR(g->_pExplosion->_fTime, 3.0f * kStep, 1e-5f);
    EXPECT_NEAR(g->_fDeadTimer, 3.0f - 3.0f * kStep, 1e-5f);
}

// A rock that reaches the ship: the ship explodes where it was hit and is gone for three seconds,
// waiting at its start place, still, facing up, deaf to the keys; then it is drawn and flies again.
TEST_F(AsteroidTest, TheShipHitByARockExplodesThereAndComesBackAtTheStartThreeSecondsLater)
{
    g_nHeld = fxAsteroid::INPUT_THRUST | fxAsteroid::INPUT_LEFT; // held all along
    GamePtr g = NewGame();
    const glm::vec2 start(-30.0f, -10.0f);
    g->_vPosInit = glm::vec3(start, 0.0f);
    StartWithoutRocks(*g);
    for (int i = 0; i < 90; ++i)
        Frame(*g, 1.0f / 60.0f);
    const glm::vec2 hit = g->GetShipPos();
    ASSERT_GT(glm::length(hit - start), 4.0f * g->_fShipRadius);
    RockAt(*g, hit.x, hit.y, 5.0f);
    // Display points within the ship's reach of a place.
    auto drawnNear = [&](const glm::vec2& p)
    {
        int n = 0;
        for (int i = 0; i < _pDisplay->npoints; ++i)
            n += glm::length(glm::vec2(_pDisplay->points[i].x, _pDisplay->points[i].y) - p) <
                 1.5f * g->_fShipRadius;
        return n;
    };
    int nSteps = 0;
    bool bHeld = true, bHidden = true;
    while (nSteps < 170)
    {
        Frame(*g, 1.0f / 60.0f);
        ++nSteps;
        bHeld = bHeld && g->GetShipPos() == start && g->GetShipHeading() == 0.0f &&
                g->_vShipVelocity == glm::vec2(0.0f) && g->_fDeadTimer > 0.0f;
        if (nSteps <= 10) bHidden = bHidden && drawnNear(start) == 0;
    }
    const glm::vec2 burst(g->_pExplosion->_vPos);
    for (int i = 0; i < 20; ++i)
        Frame(*g, 1.0f / 60.0f);
    EXPECT_TRUE(bHeld && bHidden && glm::length(burst - hit) < g->_fShipRadius + 5.0f &&
                g->_fDeadTimer <= 0.0f && g->GetShipHeading() > 0.0f &&
                glm::length(g->GetShipPos() - start) > 0.0f && drawnNear(g->GetShipPos()) > 0)
        << bHeld << bHidden << " burst " << glm::length(burst - hit) << " timer " << g->_fDeadTimer
        << " heading " << g->GetShipHeading() << " drawn " << drawnNear(g->GetShipPos());
}

TEST_F(AsteroidTest, ColoursAboveOneAreDrawnAtFullIntensity)
{
    GamePtr g = NewGame(std::vector<uint8_t>(60, fxAsteroid::INPUT_FIRE | fxAsteroid::INPUT_THRUST));
    g->_vShipColor = g->_vBulletColor = g->_vScoreColor = glm::vec4(2.0f, 3.0f, 4.0f, 2.0f);
    g->_vReactorColorStart = glm::vec4(5.0f);
    for (int i = 0; i < 30; ++i)
        Frame(*g, 1.0f / 60.0f);
    // The display clamps what it is given: the ship, its shots and the score at white.
    int nWhite = 0;
    for (int i = 0; i < _pDisplay->npoints; ++i)
    {
        const vector_display_point& p = _pDisplay->points[i];
        EXPECT_LE(std::max({p.r, p.g, p.b}), 1.0f) << i;
        nWhite += p.r == 1.0f && p.g == 1.0f && p.b == 1.0f ? 1 : 0;
    }
    EXPECT_GT(nWhite, 0);
}

TEST_F(AsteroidTest, StepZeroRunsWhereverTheFirstFrameFalls)
{
    // The timeline may start the game with a local time past 0: step 0 (the zero-length one,
    // with input byte 0) still runs first, so the run matches one started exactly on time.
    const std::vector<uint8_t> input = DemoInput();
    GamePtr exact = NewGame(input), late = NewGame(input);
    Frame(*exact, 0.0f);
    for (int i = 0; i < 120; ++i)
        Frame(*exact, 1.0f / 60.0f);
    Frame(*late, 2.0f / 60.0f);
    for (int i = 0; i < 59; ++i)
        Frame(*late, 2.0f / 60.0f);
    EXPECT_EQ(late->_nFrame, 120);
    EXPECT_TRUE(StateOf(*exact) == StateOf(*late));
}

namespace
{
// Every particle of the game's emitters (the reactor, the explosion, the trails, the bursts).
std::vector<float> ParticlesOf(const fxAsteroid& g)
{
    std::vector<float> v;
    const auto add = [&v](const fxParticleEmitter* e)
    {
        v.push_back(float(e->_aParticles.size()));
        for (const fxParticleEmitter::Particle& p : e->_aParticles)
            v.insert(v.end(), {p._vPos.x, p._vPos.y, p._vVelocity.x, p._fAge, p._vColor.g});
    };
    add(g._pReactor);
    add(g._pExplosion);
    for (const fxAsteroid::Bullet& b : g._aBullets)
        if (b._pTrail) add(b._pTrail);
    for (const fxParticleEmitter* e : g._apEmitters)
        add(e);
    return v;
}
} // namespace

// The recorded game and its particles at a local time are the same whatever frames led there: at
// 24, 60 and 144 frames a second, uneven frames, asked alone, after a seek back (it plays again
// from its start) and after a jump.
TEST_F(AsteroidTest, TheGameAndItsParticlesAtATimeDoNotDependOnTheFramesThatLedThere)
{
    const std::vector<uint8_t> input = DemoInput();
    GameState firstState;
    std::vector<float> first;
    for (const RunUp& r : RunUpsTo(9.0f))
    {
        SCOPED_TRACE(r.pszName);
        GamePtr g = NewGame(input);
        FramesAt(*g, r.aTimes);
        ASSERT_EQ(g->_nFrame, 540);
        const std::vector<float> v = ParticlesOf(*g);
        if (first.empty())
        {
            first = v;
            firstState = StateOf(*g);
            // The recorded pilot has cracked rocks: sparks and explosions fly, trails follow.
            EXPECT_GT(g->_nScore, 0);
            EXPECT_GT(g->_nBursts, 10u);
        }
        EXPECT_TRUE(StateOf(*g) == firstState);
        ASSERT_EQ(v.size(), first.size());
        EXPECT_EQ(v, first);
    }
}

// A driven value of the game is read at the time of each step: the ship turning at a driven speed
// faces the same way at a time whatever frames led there.
TEST_F(AsteroidTest, EachStepReadsTheDrivenValuesOfItsTime)
{
    fxDescriptor* d = fxAsteroid::RegisterAttributes();
    float fFirst = 0.0f;
    for (const RunUp& r : RunUpsTo(2.0f))
    {
        SCOPED_TRACE(r.pszName);
        GamePtr g = NewGame(std::vector<uint8_t>(200, fxAsteroid::INPUT_LEFT));
        g->_fRockSpawnTimer = 1000.0f;
        NoneDriver* pDriver = g->SetDriver(d->FindAttrib("Ship/Rot Speed"), NoneDriver::DRIVER_SINUS);
        ASSERT_NE(pDriver, nullptr);
        pDriver->_fMin = 0.0f;
        pDriver->_fMax = 300.0f;
        pDriver->_fPeriod = 0.9f;
        FramesAt(*g, r.aTimes);
        if (fFirst == 0.0f) fFirst = g->GetShipHeading();
        EXPECT_GT(fFirst, 10.0f);
        EXPECT_EQ(g->GetShipHeading(), fFirst);
    }
}

// Each burst of the game draws its numbers from the game's seed and its own number: two bursts of
// sparks at one place scatter unlike, and the same game gives the same bursts again.
TEST_F(AsteroidTest, TwoBurstsOfTheGameDifferInPattern)
{
    const auto sparks = [this](int nSeed)
    {
        GamePtr g = NewGame();
        g->_nRandomSeed = nSeed;
        StartWithoutRocks(*g);
        g->SpawnSparks(glm::vec2(0.0f, -30.0f), glm::vec2(5.0f, -30.0f));
        g->SpawnSparks(glm::vec2(0.0f, -30.0f), glm::vec2(5.0f, -30.0f));
        std::vector<std::vector<glm::vec3>> bursts;
        for (const fxParticleEmitter* e : g->_apEmitters)
        {
            bursts.emplace_back();
            for (const fxParticleEmitter::Particle& p : e->_aParticles)
                bursts.back().push_back(p._vVelocity);
        }
        return bursts;
    };
    const std::vector<std::vector<glm::vec3>> a = sparks(0);
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(a[0].size(), 10u);
    EXPECT_NE(a[0], a[1]);
    EXPECT_EQ(sparks(0), a);
    EXPECT_NE(sparks(1)[0], a[0]);
}

// The recorded game asked far into its item (its start hours before the timeline's 0): the frame
// runs the steps a frame's budget buys from a fresh game, not every step from the start, and the
// game plays on from there, a step a frame; a stop asked meanwhile ends the move at the clock's
// next check.
TEST_F(AsteroidTest, AFarStartRunsTheStepsAFramesBudgetBuysAndHearsAStop)
{
    const std::vector<uint8_t> input = DemoInput();
    for (float fStart : {3600.0f, 1.0e6f})
    {
        SCOPED_TRACE(fStart);
        GamePtr g = NewGame(input);
        g->_nEnd = 1 << 30;
        FramesAt(*g, {0.0f});
        g->_fTime = fStart;
        const rvSimulationTicks::Plan plan = g->Advance();
        EXPECT_EQ(plan.eStart, rvSimulationTicks::Plan::kAfresh);
        EXPECT_EQ(plan.nEnd, rvSimulationTicks::TickAt(fStart));
        EXPECT_GT(plan.Count(), 60);
        EXPECT_LE(double(plan.Count()) * (rvSimulationTicks::kTickCost + fxAsteroid::kStepCost),
                  rvSimulationTicks::kFrameBudget);
        EXPECT_EQ(g->_nFrame, plan.nEnd);
        EXPECT_FALSE(g->_apRocks.empty());
        const GameState before = StateOf(*g);
        g->_fTime = fStart + 0.25f; // a float holds no finer step a million seconds in
        EXPECT_EQ(g->Advance().Count(), 15);
        EXPECT_FALSE(StateOf(*g) == before);
    }

    rvTest::StopGuard guard;
    static int s_nAsked = 0;
    s_nAsked = 0;
    rvStop::pfnLoadingCheck = []() { return ++s_nAsked >= 2; };
    GamePtr g = NewGame(input);
    FramesAt(*g, {0.0f});
    g->_fTime = 100.0f;
    const rvSimulationTicks::Plan plan = g->Advance();
    EXPECT_TRUE(plan.bStopped);
    EXPECT_EQ(plan.Count(), 2 * rvSimulationTicks::kStopCheckTicks);
    EXPECT_EQ(g->_nFrame, plan.nEnd);
}

// A far move costs its steps from the game it runs them from: a field crowded with rocks (their
// pairs dear) moved hours on starts afresh where a fresh game asked alone there starts, not as
// near the time as the crowded field's cost would have bought.
TEST_F(AsteroidTest, AFarMoveIsCostedFromTheGameItRunsFrom)
{
    const std::vector<uint8_t> input = DemoInput();
    GamePtr crowded = NewGame(input), alone = NewGame(input);
    for (fxAsteroid* g : {crowded.get(), alone.get()})
    {
        g->_nEnd = 1 << 30;
        FramesAt(*g, {0.0f});
    }
    for (int i = 0; i < 600; ++i)
        RockAt(*crowded, float(i % 40) * 3.0f - 60.0f, float(i / 40) * 3.0f - 20.0f, 1.0f, 6);
    ASSERT_LT(rvSimulationTicks::Affordable(crowded->StepCost()), 100);
    crowded->_fTime = alone->_fTime = 3600.0f;
    const rvSimulationTicks::Plan plan = crowded->Advance();
    const rvSimulationTicks::Plan planAlone = alone->Advance();
    EXPECT_EQ(plan.eStart, rvSimulationTicks::Plan::kAfresh);
    EXPECT_EQ(plan.nFirst, planAlone.nFirst);
    EXPECT_GT(plan.Count(), 100);
    EXPECT_TRUE(StateOf(*crowded) == StateOf(*alone));
}

// The game keeps snapshots of itself as it plays: a move back restores the nearest one before the
// time (rocks, ship, bullets, score and every emitter's particles) and plays the rest, and shows
// what the game asked alone there shows; past ten minutes it still moves a step a frame.
TEST_F(AsteroidTest, AMoveBackRestoresASnapshotOfTheWholeGame)
{
    const std::vector<uint8_t> input = DemoInput();
    GamePtr g = NewGame(input);
    std::vector<float> aTimes;
    for (int i = 0; i <= 14 * 60; ++i)
        aTimes.push_back(float(i / 60.0));
    FramesAt(*g, aTimes);
    EXPECT_EQ(g->_Ticks.Snapshots(), 2u);
    g->_fTime = 10.25f;
    const rvSimulationTicks::Plan back = g->Advance();
    EXPECT_EQ(back.eStart, rvSimulationTicks::Plan::kRestore);
    EXPECT_EQ(back.nFirst, 10 * 60);
    EXPECT_EQ(back.Count(), 15);
    GamePtr alone = NewGame(input);
    FramesAt(*alone, {10.25f});
    // The recorded pilot has scored; a burst of the snapshot's time still flies, trails follow.
    EXPECT_GT(alone->_nScore, 0);
    EXPECT_FALSE(alone->_apEmitters.empty());
    EXPECT_GT(alone->_nBursts, 5u);
    EXPECT_TRUE(StateOf(*g) == StateOf(*alone));
    EXPECT_EQ(ParticlesOf(*g), ParticlesOf(*alone));
    EXPECT_EQ(g->_nBursts, alone->_nBursts);
    // And plays on as the game does: rocks made, cracked and scored from the generator restored.
    std::vector<float> aOn;
    for (int i = 1; i <= 16; ++i)
        aOn.push_back(10.25f + 0.25f * float(i));
    FramesAt(*g, aOn);
    GamePtr later = NewGame(input);
    FramesAt(*later, {14.25f});
    EXPECT_TRUE(StateOf(*g) == StateOf(*later));
    EXPECT_EQ(ParticlesOf(*g), ParticlesOf(*later));

    g->_fTime = 650.0f;
    g->Advance();
    for (int i = 1; i <= 8; ++i)
    {
        const GameState before = StateOf(*g);
        g->_fTime = 650.0f + 0.25f * float(i);
        EXPECT_EQ(g->Advance().Count(), 15) << i;
        EXPECT_FALSE(StateOf(*g) == before) << i;
    }
}
