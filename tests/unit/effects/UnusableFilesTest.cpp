// A file or a name an effect cannot use is said once on stderr, naming it, and the effect goes
// on without it; what it can use is taken without a word.
#include "ArchiveFixture.h"
#include "EffectPtr.h"
#include "Sequencer/rvSequence.h"
#include "effects/fxAsteroid/fxAsteroid.h"
#include "effects/fxBufferDisplay/fxBufferDisplay.h"
#include "effects/fxECG/fxECG.h"
#include "effects/fxObjVectrex/fxObjVectrex.h"
#include "effects/fxParticleEmitter/fxParticleEmitter.h"
#include "effects/fxText/fxText.h"
#include "effects/shEffectProgram.h"
#include "rvSceneDisplay.h"
#include "rvShaderProgram.h"
#include "vector_display/vector_display.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// A text effect with the font, started, stopped, started again and drawn a few frames (each
// frame without a font tries it again).
void ShowText(const char* pszFont)
{
    // The two starts each stop the effect in between, so a missing or bad font is retried after
    // every start and on every frame; the case still expects its message exactly once across all
    // of them.
    auto text = rvTest::NewStoppedOnDelete<fxText>();
    text->_sFont = pszFont;
    for (int start = 0; start < 2; ++start)
    {
        text->SetState(State_DemoStarted);
        for (int frame = 0; frame < 3; ++frame)
            text->Render();
        text->SetState(State_DemoStoped);
    }
}

// Only the start is run, so any message about the recording file has to come from starting the
// effect.
void StartGame(const char* pszRecord)
{
    auto game = rvTest::NewStoppedOnDelete<fxAsteroid>();
    game->_sRecordFile = pszRecord;
    game->SetState(State_DemoStarted);
}

// Loads into a throwaway 2D texture program; the image cases expect false here as well as their
// one message.
bool LoadImage(const char* pszPath)
{
    rvTexColorProgram2D holder;
    return shEffectProgram::LoadDataImage(holder, rvDataPath(pszPath));
}

// A new effect of class T named pszName, added to the timeline.
template <class T> T* Add(rvSequence& seq, const char* pszName)
{
    // The cast relies on T::Create building a T from the attributes T registers.
    T* fx = static_cast<T*>(T::Create(T::RegisterAttributes()));
    fx->_sName = pszName;
    seq.AddEffect(fx);
    return fx;
}

// Starts every effect of a timeline holding a buffer "Screen", a text "Title", and a console
// and an emitter that name `screen` and `source`.
void StartTimeline(const char* screen, const char* source)
{
    rvSequence seq(false);
    Add<fxBufferDisplay>(seq, "Screen");
    Add<fxText>(seq, "Title")->_bRenderSimplex = true;
    fxObjVectrex* console = Add<fxObjVectrex>(seq, "Console");
    console->_bTextured = false;
    console->_sScreenFxBuffer = screen;
    Add<fxParticleEmitter>(seq, "Sparks")->_sSource = source;
    // The effects sit in the order they were added, so index 0 is the "Screen" buffer; it stays
    // unstarted, yet in the "names known" case the console's lookup of "Screen" must still succeed
    // without a message.
    for (fxBase* fx : seq._apEffects)
        if (fx != seq._apEffects[0]) fx->SetState(State_DemoStarted); // the buffer needs GL
    // Every effect is stopped, the unstarted buffer included, before Clear empties the timeline.
    for (fxBase* fx : seq._apEffects)
        fx->SetState(State_DemoStoped);
    seq.Clear();
}
} // namespace

TEST(UnusableFiles, AreNamedOnceAndUsableOnesSilently)
{
    rvTest::TempWorkDir dir;
    // A real TrueType font read from the system; the test stops if nothing was read, since every
    // font case builds on these bytes.
    const std::string font = rvTest::ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(font.empty());
    std::string noise(4096, '\0'); // zip stores what does not deflate
    uint32_t state = 99;
    // A linear congruential step that wraps mod 2^32 through unsigned overflow, keeping the top 8
    // bits of each state; from seed 99 the first state is 1178692198, whose top byte is 70.
    for (char& c : noise)
    {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    // The broken font is only its first 200 bytes, the damaged entries get their bytes spoiled
    // after packing, the empty recording has no bytes, and the scene and PNG stop after a few
    // header bytes.
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/Font/good.ttf", font},
                                           {"Data/Font/broken.ttf", font.substr(0, 200)},
                                           {"Data/Font/damaged.ttf", font},
                                           {"Data/input/good.input", std::string(30, '\x01')},
                                           {"Data/input/empty.input", ""},
                                           {"Data/fxAnimation.vscene", "\x07\x00\x00\x00 cut"},
                                           {"Data/img/corrupt.png", "\x89PNG\r\n\x1a\n cut short"},
                                           {"Data/img/damaged.png", noise}}));
    // The archive is read back whole, two entries are spoiled in place, and it is written back
    // under the same name the expected messages use.
    std::string zip = dir.ReadFile("Data/Morvane-ZQ4.sts");
    ASSERT_TRUE(rvTest::DamageEntry(zip, "Data/Font/damaged.ttf"));
    ASSERT_TRUE(rvTest::DamageEntry(zip, "Data/img/damaged.png")); // stored: it reads whole, with wrong bytes
    dir.WriteFile("Data/Morvane-ZQ4.sts", zip);
    // Each case pairs a run with a text that must occur exactly once on stderr; a null text means
    // stderr must stay empty.
    const struct
    {
        const char* what;
        std::function<void()> run;
        const char* said; // once on stderr; null: nothing at all
    } cases[] = {
        {"font cut short", [] { ShowText("Data/Font/broken.ttf"); },
         "fxText \"fxText\": \"Font\" file \"Data/Font/broken.ttf\" is not a usable TrueType font; the text "
         "is "
         "not drawn"},
        {"font missing", [] { ShowText("Data/Font/none.ttf"); },
         "\"Font\" file \"Data/Font/none.ttf\" is missing; the text is not drawn"},
        {"font damaged in the archive", [] { ShowText("Data/Font/damaged.ttf"); },
         "\"Font\" file \"Data/Font/damaged.ttf\" is damaged in the archive \"Data/Morvane-ZQ4.sts\" ("},
        {"font usable", [] { ShowText("Data/Font/good.ttf"); }, nullptr},
        {"recording missing", [] { StartGame("Data/input/none.input"); },
         "\"Data/input/none.input\" is missing"},
        {"recording empty", [] { StartGame("Data/input/empty.input"); },
         "\"Data/input/empty.input\" is empty"},
        {"recording usable", [] { StartGame("Data/input/good.input"); }, nullptr},
        {"figure cut short", [] { rvTest::NewStoppedOnDelete<fxECG>(); },
         "fxECG: \".\\Data\\fxAnimation.vscene\" is not a whole vector scene"},
        {"image corrupt", [] { EXPECT_FALSE(LoadImage("Data/img/corrupt.png")); },
         "image \"Data/img/corrupt.png\" is a damaged PNG (its header cannot be read); the effect is drawn "
         "without it"},
        {"image damaged in the archive", [] { EXPECT_FALSE(LoadImage("Data/img/damaged.png")); },
         "image \"Data/img/damaged.png\" is damaged in the archive \"Data/Morvane-ZQ4.sts\" (its checksum does not "
         "match); make it again with tools/pack-data; the effect is drawn without it"},
        {"image missing", [] { EXPECT_FALSE(LoadImage("Data/img/none.png")); },
         "image \"Data/img/none.png\" is missing; the effect is drawn without it"},
        {"screen buffer unknown", [] { StartTimeline("Nowhere", "Title"); },
         "fxObjVectrex \"Console\": \"ScreenFxBuffer\" names \"Nowhere\", but its timeline has no "
         "fxBufferDisplay"},
        {"screen buffer of another class", [] { StartTimeline("Title", "Title"); },
         "\"ScreenFxBuffer\" names \"Title\", which is fxText, not fxBufferDisplay; not used"},
        {"source unknown", [] { StartTimeline("Screen", "Nowhere"); },
         "fxParticleEmitter \"Sparks\": \"Source\" names \"Nowhere\", but its timeline has no effect"},
        {"names known", [] { StartTimeline("Screen", "Title"); }, nullptr},
        {"names empty", [] { StartTimeline("", ""); }, nullptr},
    };
    // Where a usable font draws.
    vector_display* display = nullptr;
    // A 64 x 64 vector display made current before the cases, so the usable font has somewhere to
    // draw; 0 means it was created.
    ASSERT_EQ(vector_display_create(&display, 64, 64), 0);
    rvSceneDisplay::_pCurrentDisplay = display;
    for (const auto& c : cases)
    {
        // Stderr is captured around each case alone, so one case's output cannot count toward
        // another's.
        testing::internal::CaptureStderr();
        c.run();
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.said)
        {
            EXPECT_EQ(rvTest::CountOf(err, c.said), 1u) << c.what << ":\n" << err;
            // Exactly one newline means the expected message is the whole output, written as a
            // single line with nothing else beside it.
            EXPECT_EQ(rvTest::CountOf(err, "\n"), 1u) << c.what << ":\n" << err;
        }
        else
            EXPECT_EQ(err, "") << c.what;
    }
    // The current display is cleared before it is destroyed, so the static never points at a freed
    // display.
    rvSceneDisplay::_pCurrentDisplay = nullptr;
    vector_display_destroy(display);
}
