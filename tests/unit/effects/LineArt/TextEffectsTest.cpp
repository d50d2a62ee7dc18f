// Vector text and neon text on a geometry-only display: the glyph scene of each font mode, the
// reveal by arc length, the text file, the rebuild rules, colours kept inside the display's range,
// and the neon flicker table.
#include "LineArtFixture.h"

#include "Factory/fxDescriptor.h"
#include "Factory/rvBound.h"
#include "Loader/rvDataPack.h"
#include "Sequencer/rvSequence.h"
#include "rvMessage.h"
#include "effects/fxParticleEmitter/fxParticleEmitter.h"
#include "effects/fxSequence/fxSequence.h"
#include "effects/fxText/fxText.h"
#include "effects/fxTextNeon/fxTextNeon.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

using rvTest::EffectPtr;
using rvTest::Strip;

namespace
{
class TextEffectsTest : public rvTest::LineArtTest
{
protected:
    bool ArchiveWithFont(std::map<std::string, std::string> extra = {})
    {
        extra["Data/Font/Rudovadov.ttf"] = rvTest::ReadBinaryFile(rvTest::kSansPath);
        return Archive(extra);
    }
    // n texts at their own bound, each in its second of seq after the first, loaded in turn.
    std::vector<EffectPtr<fxText>> TextsAtTheirBoundOneAfterAnother(rvSequence& seq, size_t n)
    {
        std::vector<EffectPtr<fxText>> texts;
        for (size_t i = 0; i < n; ++i)
        {
            texts.push_back(New<fxText>());
            fxText& t = *texts.back();
            t._pSequence = &seq;
            t._nStart = 60 * int(i + 1);
            t._nEnd = t._nStart + 60;
            t._bRenderSimplex = true;
            // No glyph: counted at the estimate, built at once.
            t._sText = std::string(fxText::kMaxTextCostBytes / fxText::kGlyphBytes, '\x01');
            t.SetState(State_DemoStarted);
        }
        return texts;
    }
    // Length of glyph j of the scene (its lines, through nothing).
    static float GlyphLength(const fxText& t, size_t j) { return t._VectorScene._apChildren[j]->GetLength(); }
    // The look of glyph i at step j of a neon text at j * glyphs + i, over every step.
    static std::vector<glm::vec4> AllLooks(const fxTextNeon& n)
    {
        std::vector<glm::vec4> looks;
        for (int j = 0; j <= n._nSteps; ++j)
        {
            const std::vector<glm::vec4> step = n.LooksAt(j);
            looks.insert(looks.end(), step.begin(), step.end());
        }
        return looks;
    }
};
} // namespace

TEST_F(TextEffectsTest, StrokeFontRevealIsMeasuredByArcLengthInsideEachGlyph)
{
    auto t = New<fxText>();
    t->_bRenderSimplex = true;
    t->_sText = "Hello World !";
    t->_fFadeIn = 0.f;
    t->_fLODEpsilon = 0.f;
    t->SetState(State_DemoStarted);
    ASSERT_EQ(t->_VectorScene._apChildren.size(), 13u); // the spaces count as empty glyphs
    rvTest::ExpectNoSpareRoom(t->_VectorScene);

    float total = 0.f, first3 = 0.f;
    for (size_t j = 0; j < 13; ++j)
        total += GlyphLength(*t, j);
    first3 = GlyphLength(*t, 0) + GlyphLength(*t, 1);

    struct Case
    {
        float start, end, expected;
    };
    const Case cases[] = {
        {0.f, -1.f, total},                                             // every glyph in full
        {0.f, 2.f, first3},                                             // glyphs 0 and 1 only
        {0.f, 2.5f, first3 + 0.5f * GlyphLength(*t, 2)},                // half of glyph 2 by length
        {1.5f, -1.f, total - first3},                                   // 0 and 1 hidden whole
        {0.f, 0.25f, 0.25f * GlyphLength(*t, 0)},                       // a quarter of "H"
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " end " << c.end);
        t->_fStartChar = c.start;
        t->_fEndChar = c.end;
        Frame(*t, 0.f);
        EXPECT_NEAR(DrawnLength(), c.expected, 1e-3f * total);
    }
}

TEST_F(TextEffectsTest, TextFileKeepsTheTextAttributeAndEveryEditOfTextIsSeen)
{
    ASSERT_TRUE(ArchiveWithFont({{"Data/txt/title.txt", std::string("ZQ4\0ignored", 11)}}));
    auto t = New<fxText>();
    t->_bRenderSimplex = true;
    t->_sText = "abc";
    t->_sTextFile = "Data/txt/title.txt";
    t->SetState(State_DemoStarted);
    EXPECT_EQ(t->_Params._sText, "ZQ4"); // up to the zero byte
    EXPECT_EQ(t->_VectorScene._apChildren.size(), 3u);
    // The attribute is kept, so saving the effect does not lose it.
    EXPECT_EQ(t->_sText, "abc");
    Json::Value saved(Json::objectValue);
    ASSERT_TRUE(Factory::EffectToJson(t.get(), saved));
    EXPECT_EQ(saved["Properties"]["Text"].asString(), "abc");
    t->SetState(State_DemoStoped);

    // Without a file, an edit of the same length is picked up at the next frame.
    t->_sTextFile.clear();
    t->SetState(State_DemoStarted);
    Frame(*t, 0.f);
    const VectorScene* before = t->_VectorScene._apChildren[2];
    const float cLength = before->GetLength();
    t->_sText = "abd";
    Frame(*t, 0.f);
    EXPECT_EQ(t->_Params._sText, "abd");
    EXPECT_NE(t->_VectorScene._apChildren[2]->GetLength(), cLength);
    t->_sText = "abcd";
    Frame(*t, 0.f);
    EXPECT_EQ(t->_VectorScene._apChildren.size(), 4u);

    // A file that cannot be read leaves "Text" in use.
    t->SetState(State_DemoStoped);
    t->_sTextFile = "Data/txt/missing.txt";
    t->SetState(State_DemoStarted);
    EXPECT_EQ(t->_Params._sText, "abcd");
}

// A text file past the reader's bound (every character would become a glyph scene: 9.6 MB took
// 8.3 GB) is refused with a warning naming it, before any of its bytes is read, and "Text" is
// shown instead.
TEST_F(TextEffectsTest, TextFileLongerThanTheBoundIsRefusedByNameUnread)
{
    const size_t bound = rvDataPack::kMaxTextBytes;
    ASSERT_TRUE(ArchiveWithFont({{"Data/txt/huge.txt", std::string(bound + 1, 'x')}}));
    static std::vector<std::pair<std::string, int>> s_aReads;
    s_aReads.clear();
    auto* pfnOld = rvDataPack::_pfnReport;
    rvDataPack::_pfnReport = [](const std::string& path, int bytes, bool) { s_aReads.emplace_back(path, bytes); };
    auto t = New<fxText>();
    t->_bRenderSimplex = true;
    t->_sText = "abc";
    t->_sTextFile = "Data/txt/huge.txt";
    testing::internal::CaptureStderr();
    t->SetState(State_DemoStarted);
    const std::string err = testing::internal::GetCapturedStderr();
    rvDataPack::_pfnReport = pfnOld;
    EXPECT_NE(err.find("morvane: warning: fxText \"fxText\": \"TextFile\" file \"Data/txt/huge.txt\" is larger than "
                       "1048576 bytes; \"Text\" is shown instead"),
              std::string::npos)
        << err;
    EXPECT_EQ(t->_Params._sText, "abc");
    EXPECT_EQ(t->_VectorScene._apChildren.size(), 3u);
    // Nothing was read: the entry's length was looked at first.
    ASSERT_EQ(s_aReads.size(), 1u);
    EXPECT_EQ(s_aReads[0], std::make_pair(std::string("Data/txt/huge.txt"), 0));
}

// Every character becomes a glyph scene in each TrueType mode that is on (one for the stroke
// font), and fxTextNeon keeps "EvalSteps" + 1 looks of 16 bytes per character besides: a text may
// cost 128 MB at 4 KB a glyph scene. A longer text, inline or from a file, is cut to what it may
// cost and the cut said once per class, naming the effect and the value; a few hundred
// characters load whole, whatever the steps.
TEST_F(TextEffectsTest, LongTextsAreCutToWhatTheyMayCostAndSaidOnce)
{
    const size_t nFile = 40000;
    ASSERT_TRUE(ArchiveWithFont({{"Data/txt/long.txt", std::string(nFile, 'y')}}));
    struct Case
    {
        bool neon;
        int steps;
        bool trueType; // outline, dots and lines of the TrueType font, else the stroke font
        size_t chars;
        bool file;
        size_t shown; // 4 MiB / (4096 x scenes + (steps + 1) x 16 for neon)
        const char* said;
    };
    rvForgetFirstTimes();
    const Case cases[] = {
        {false, 0, false, 700000, false, 1024,
         "fxText \"fxText\": \"Text\" has 700000 bytes; at 4096 bytes a glyph it would take 2734 MB, more "
         "than 4 "
         "MB"},
        {false, 0, false, 1024, false, 1024, nullptr},
        {false, 0, false, nFile, true, 1024, nullptr}, // said once for the class already
        {false, 0, true, 12000, false, 341, nullptr},
        {true, 100, false, 700000, false, 734,
         "fxTextNeon \"fxTextNeon\": \"Text\" has 700000 bytes; at 5712 bytes a glyph (\"EvalSteps\" 100)"},
        {true, 1000, false, 40000, false, 208, nullptr},
        {true, 1000, false, nFile, true, 208, nullptr},
        {true, 1000, false, 200, false, 200, nullptr},
        {true, 100000, false, 40000, false, 208, nullptr}, // the steps' own bound counts
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.neon ? "fxTextNeon" : "fxText") << " steps " << c.steps
                                        << (c.trueType ? " TrueType, " : ", ") << c.chars
                                        << (c.file ? " characters from a file" : " characters"));
        EffectPtr<fxText> t = c.neon ? EffectPtr<fxText>(New<fxTextNeon>()) : New<fxText>();
        if (c.neon) static_cast<fxTextNeon*>(t.get())->_nEvalSteps = c.steps;
        t->_bRenderSimplex = !c.trueType;
        t->_Params._bRenderDot = t->_Params._bRenderLines = c.trueType;
        t->_Params._fSize = 4.f; // small glyphs: few dots and lines
        (c.file ? t->_sTextFile : t->_sText) = c.file ? "Data/txt/long.txt" : std::string(c.chars, 'y');
        testing::internal::CaptureStderr();
        t->SetState(State_DemoStarted);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(t->_Params._sText.size(), c.shown);
        EXPECT_EQ(t->_VectorScene._apChildren.size(), c.shown * (c.trueType ? 3 : 1));
        if (c.neon)
        {
            const fxTextNeon& n = static_cast<fxTextNeon&>(*t);
            EXPECT_EQ(n.LooksAt(n._nSteps).size(), c.shown);
            EXPECT_EQ(n._nSteps, std::min(c.steps, fxTextNeon::kMaxEvalSteps));
        }
        if (c.said)
        {
            EXPECT_NE(err.find(std::string("morvane: warning: ") + c.said), std::string::npos) << err;
            EXPECT_NE(err.find("the first " + std::to_string(c.shown) + " bytes are shown"), std::string::npos) << err;
        }
        else
            EXPECT_EQ(err.find("bytes;"), std::string::npos) << err;
    }
}

// A cut falls on a UTF-8 character boundary (at most three bytes are given back: stray
// continuation bytes are cut at the bound itself), and the message counts bytes, which the cost follows,
// and characters: 40,001 characters of a two-byte script are 80,001 bytes.
TEST_F(TextEffectsTest, LongTextsAreCutOnACharacterBoundary)
{
    const std::string e2 = "\xC3\xA9", e3 = "\xE2\x82\xAC", e4 = "\xF0\x9F\x98\x80";
    auto repeat = [](const std::string& s, size_t n)
    {
        std::string r;
        for (size_t i = 0; i < n; ++i)
            r += s;
        return r;
    };
    const size_t own = fxText::kMaxTextCostBytes / fxText::kGlyphBytes;
    ASSERT_EQ(own % 12, 4u); // so that the cut falls where the table says
    const struct
    {
        std::string text;
        size_t back; // bytes given back from the bound
    } cases[] = {
        {"a" + repeat(e2, 40000), 1},
        {repeat(e2, 40000), 0},
        {"ab" + repeat(e3, 20000), 2},
        {"ab" + repeat(e4, 10000), 2},
        {"a" + repeat(e4, 10000), 3},
        {repeat("\x80", 40000), 0}, // no character starts near the bound: the bound itself
    };
    rvForgetFirstTimes();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 8));
        auto t = New<fxText>();
        t->_bRenderSimplex = true;
        t->_sText = c.text;
        testing::internal::CaptureStderr();
        t->SetState(State_DemoStarted);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(t->_Params._sText, c.text.substr(0, own - c.back));
        if (&c == &cases[0])
        {
            EXPECT_EQ(err, "morvane: warning: fxText \"fxText\": \"Text\" has 80001 bytes (40001 characters); at "
                           "4096 bytes a glyph it would take 312 MB, more than 4 MB: the first " +
                               std::to_string(own - 1) + " bytes are shown\n");
        }
    }
}

// All text effects alive share one budget (twenty at their own bound took 2.3 GB): a text is cut
// to what is left of it, the cut said once per class with the bound that made it, and what an
// effect held is given back when it is rebuilt or deleted.
TEST_F(TextEffectsTest, AllTextsShareOneBudget)
{
    const size_t own = fxText::kMaxTextCostBytes / fxText::kGlyphBytes;
    ASSERT_EQ(fxText::kMaxAllTextsCostBytes, 2 * fxText::kMaxTextCostBytes);
    ASSERT_EQ(fxText::AllTextsCostBytes(), 0u);
    // Control bytes have no glyph of the stroke font: they count at the estimate and cost nothing.
    auto make = [this](size_t bytes, char c = '\x01')
    {
        auto t = New<fxText>();
        t->_bRenderSimplex = true;
        t->_sText = std::string(bytes, c);
        t->SetState(State_DemoStarted);
        return t;
    };
    auto a = make(own), b = make(own - 1000);
    EXPECT_EQ(b->_Params._sText.size(), own - 1000);
    EXPECT_EQ(fxText::AllTextsCostBytes(), a->TextCostBytes() + b->TextCostBytes());
    rvForgetFirstTimes();
    testing::internal::CaptureStderr();
    auto c = make(5000, 'y');
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c->_Params._sText.size(), 1000u);
    EXPECT_EQ(c->_VectorScene._apChildren.size(), 1000u);
    EXPECT_EQ(err,
              "morvane: warning: fxText \"fxText\": \"Text\" has 5000 bytes; at 4096 bytes a glyph it would "
              "take 19.5 MB, more than the 3.9 MB left of the 8 MB texts shown at once share: the first 1000 "
              "bytes are "
              "shown\n");
    EXPECT_EQ(fxText::AllTextsCostBytes(), fxText::kMaxAllTextsCostBytes);
    // A rebuild gives back what the effect held before it takes again.
    Frame(*c, 0.f);
    EXPECT_EQ(c->_Params._sText.size(), 1000u);
    b->_sText = "short";
    Frame(*b, 0.f);
    c->_sText = std::string(900, 'z');
    Frame(*c, 0.f);
    EXPECT_EQ(c->_Params._sText.size(), 900u);
    EXPECT_EQ(fxText::AllTextsCostBytes(), a->TextCostBytes() + size_t(905) * fxText::kGlyphBytes);
    // Started again without a usable font, an effect holds no scene and no share.
    c->_bRenderSimplex = false;
    c->_sFont = "Data/Font/missing.ttf";
    testing::internal::CaptureStderr();
    c->Init();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(c->TextCostBytes(), 0u);
    EXPECT_EQ(fxText::AllTextsCostBytes(), a->TextCostBytes() + b->TextCostBytes());
    a.reset();
    b.reset();
    c.reset();
    EXPECT_EQ(fxText::AllTextsCostBytes(), 0u);
}

// Texts the shared budget leaves empty (two texts at their own bound spend it) are counted, once
// per effect, and said once at the end of the load with their count, each named; outside a load,
// the first is said when it comes.
TEST_F(TextEffectsTest, TextsTheBudgetLeavesEmptyAreSaidOncePerLoadWithTheirCount)
{
    const size_t own = fxText::kMaxTextCostBytes / fxText::kGlyphBytes;
    std::string items;
    for (int i = 0; i < 6; ++i)
        items += std::string(i ? ", " : "") + R"({"Class": "fxText", "Properties": {"Name": "t)" + std::to_string(i) +
                 R"(", "Render Simplex": true, "Text": ")" + std::string(own, 'y') + "\"}}";
    const Json::Value root = rvTest::ParseJson("{\"Items\": [" + items + "]}");
    const std::string sBudget = "the 8 MB texts shown at once share is spent by the texts shown with ";
    rvForgetFirstTimes();
    rvSequence seq(false);
    testing::internal::CaptureStderr();
    seq.LoadItems(root, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvane: warning: 4 text effects show no text: " + sBudget +
                  "them (the first: fxText \"t2\") (also \"t3\", \"t4\" and \"t5\"); shorter texts, or fewer at "
                  "once, fit\n");
    ASSERT_EQ(seq.ItemCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<fxText*>(seq._apEffects[size_t(i)])->_Params._sText.size(), i < 2 ? own : 0u) << i;

    // Past the load: an effect left empty again is not counted again, a new one is said alone.
    testing::internal::CaptureStderr();
    fxText* t2 = static_cast<fxText*>(seq._apEffects[2]);
    t2->_sText = "again";
    Frame(*t2, 0.f);
    auto late = New<fxText>();
    late->_bRenderSimplex = true;
    late->SetState(State_DemoStarted);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvane: warning: fxText \"fxText\" shows no text: " + sBudget +
                  "it; shorter texts, or fewer at once, fit\n");
    late.reset();
    seq.Clear();
    EXPECT_EQ(fxText::AllTextsCostBytes(), 0u);
}

// The sizes of a cut's message are shown in the unit their figure needs: a few glyphs left of
// the budget are KB, not "0 MB".
TEST_F(TextEffectsTest, ACutNamesItsSizesInTheUnitTheyNeed)
{
    const size_t own = fxText::kMaxTextCostBytes / fxText::kGlyphBytes;
    auto make = [this](size_t bytes)
    {
        auto t = New<fxText>();
        t->_bRenderSimplex = true;
        t->_sText = std::string(bytes, 'y');
        t->SetState(State_DemoStarted);
        return t;
    };
    auto a = make(own), b = make(own - 3);
    rvForgetFirstTimes();
    testing::internal::CaptureStderr();
    auto c = make(5);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "morvane: warning: fxText \"fxText\": \"Text\" has 5 bytes; at 4096 bytes a glyph it would take 20 "
        "KB, "
        "more than the 12 KB left of the 8 MB texts shown at once share: the first 3 bytes are shown\n");
    EXPECT_EQ(c->_Params._sText.size(), 3u);
}

// The shared budget is spent only by texts shown at once. Captions each alone in its own second
// all show whole and nothing is said, however many there are (400 of 31 bytes cost 48 MB, six
// budgets); texts whose windows overlap still share it (the test above).
TEST_F(TextEffectsTest, CaptionsShownOneAtATimeEachHaveTheWholeBudget)
{
    const size_t nCaptions = 400, nBytes = 31;
    std::string items;
    for (size_t i = 0; i < nCaptions; ++i)
        items += std::string(i ? ", " : "") + R"({"Class": "fxText", "Properties": {"Name": "c)" + std::to_string(i) +
                 R"(", "Start": )" + std::to_string(60 * i) + R"(, "End": )" + std::to_string(60 * (i + 1)) +
                 R"(, "Render Simplex": true, "Text": ")" + std::string(nBytes, 'y') + "\"}}";
    const Json::Value root = rvTest::ParseJson("{\"Items\": [" + items + "]}");
    ASSERT_GT(nCaptions * nBytes * fxText::kGlyphBytes, 6 * fxText::kMaxAllTextsCostBytes);
    rvForgetFirstTimes();
    rvSequence seq(false);
    testing::internal::CaptureStderr();
    seq.LoadItems(root, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(seq.ItemCount(), int(nCaptions));
    size_t nWhole = 0;
    for (fxBase* fx : seq._apEffects)
        nWhole += static_cast<fxText*>(fx)->_VectorScene._apChildren.size() == nBytes;
    EXPECT_EQ(nWhole, nCaptions);
    seq.Clear();
    EXPECT_EQ(fxText::AllTextsCostBytes(), 0u);
}

// The shared budget is spent by the most the other texts cost at one time of a text's window, so
// list order does not decide what shows. A 1,024-byte caption (4 MB) over three 800-byte captions
// (3.2 MB each) that follow each other: at most 7.2 MB is shown at once, and all show whole in
// either order. An 8 MB caption over 400 one-second captions is cut to its own 4 MB bound in
// either order, and the short captions all show.
TEST_F(TextEffectsTest, CaptionsOverCaptionsShowTheSameInEitherListOrder)
{
    struct Caption
    {
        size_t nBytes;
        int nStart, nEnd;
        size_t nShown;
    };
    std::vector<Caption> overThree = {{1024, 0, 180, 1024}};
    for (int i = 0; i < 3; ++i)
        overThree.push_back({800, 60 * i, 60 * (i + 1), 800});
    std::vector<Caption> overMany = {{2048, 0, 60 * 400, 1024}};
    for (int i = 0; i < 400; ++i)
        overMany.push_back({31, 60 * i, 60 * (i + 1), 31});
    ASSERT_EQ(1024 * fxText::kGlyphBytes, fxText::kMaxTextCostBytes);
    for (const auto* pCase : {&overThree, &overMany})
        for (const bool bLongLast : {false, true})
        {
            std::vector<Caption> captions = *pCase;
            if (bLongLast) std::rotate(captions.begin(), captions.begin() + 1, captions.end());
            std::string items;
            for (size_t i = 0; i < captions.size(); ++i)
                items += std::string(i ? ", " : "") + R"({"Class": "fxText", "Properties": {"Name": "c)" +
                         std::to_string(i) + R"(", "Start": )" + std::to_string(captions[i].nStart) +
                         R"(, "End": )" + std::to_string(captions[i].nEnd) +
                         R"(, "Render Simplex": true, "Text": ")" + std::string(captions[i].nBytes, 'y') + "\"}}";
            const Json::Value root = rvTest::ParseJson("{\"Items\": [" + items + "]}");
            rvForgetFirstTimes();
            rvSequence seq(false);
            testing::internal::CaptureStderr();
            seq.LoadItems(root, true);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(err.find("shows no text"), std::string::npos) << err;
            ASSERT_EQ(seq.ItemCount(), int(captions.size()));
            for (size_t i = 0; i < captions.size(); ++i)
                EXPECT_EQ(static_cast<fxText*>(seq._apEffects[i])->_Params._sText.size(), captions[i].nShown)
                    << captions.size() << " captions, the long one " << (bLongLast ? "last" : "first")
                    << ": caption " << i;
            seq.Clear();
        }
    EXPECT_EQ(fxText::AllTextsCostBytes(), 0u);
}

// Two texts are shown together when their windows overlap in the innermost timeline both are
// played in; a text of a nested timeline stands there for the timeline effect that plays it.
TEST_F(TextEffectsTest, TextsAreShownTogetherWhenTheirWindowsOverlapInTheTimelineTheyShare)
{
    rvSequence top(false);
    auto nested = New<fxSequence>();
    nested->_pSequence = &top;
    nested->_Sequence._pParentEffect = nested.get();
    nested->_nStart = 600; // ten seconds of the top timeline, from its tenth
    nested->_nEnd = 1200;
    auto a = New<fxText>(), b = New<fxText>();
    const struct
    {
        const char* what;
        rvSequence *seqA, *seqB;
        int startA, endA, startB, endB;
        bool together;
    } cases[] = {
        {"one after the other", &top, &top, 0, 60, 60, 120, false},
        {"one frame in common", &top, &top, 0, 61, 60, 120, true},
        {"one inside the other", &top, &top, 0, 600, 100, 120, true},
        {"an empty window", &top, &top, 60, 60, 0, 120, false},
        {"nested, during the timeline effect", &nested->_Sequence, &top, 0, 60, 1100, 1300, true},
        {"nested, before the timeline effect", &nested->_Sequence, &top, 0, 60, 0, 600, false},
        {"nested, after the timeline effect", &top, &nested->_Sequence, 1200, 1300, 0, 60, false},
        {"both nested: their own windows", &nested->_Sequence, &nested->_Sequence, 0, 60, 60, 120, false},
        {"no timeline in common", nullptr, &top, 0, 60, 600, 660, true},
    };
    const auto place = [](fxText& t, rvSequence* pSeq, int start, int end)
    {
        t._pSequence = pSeq;
        t._nStart = start;
        t._nEnd = end;
    };
    for (const auto& c : cases)
    {
        place(*a, c.seqA, c.startA, c.endA);
        place(*b, c.seqB, c.startB, c.endB);
        EXPECT_EQ(fxText::ShownTogether(a.get(), b.get()), c.together) << c.what;
        EXPECT_EQ(fxText::ShownTogether(b.get(), a.get()), c.together) << c.what << ", the other way";
    }
    a->_pSequence = b->_pSequence = nullptr;
}

// What the texts shown with a text cost is read from trees kept per timeline. At each timeline of
// the text's way up, it is the most that the texts whose innermost timeline in common with it is
// that one cost at one frame of the text's window there (each text at the window of its effect
// there), summed over the way; texts of no timeline in common count whole. The model sweeps the
// frames, wherever the texts stand (three timelines, one nested in the next, and none) and
// whatever their windows (empty ones too).
TEST_F(TextEffectsTest, TheCostOfTheTextsShownWithATextIsTheMostAtOneTime)
{
    rvSequence top(false);
    auto outer = New<fxSequence>(), inner = New<fxSequence>();
    outer->_pSequence = &top;
    outer->_Sequence._pParentEffect = outer.get();
    outer->_nStart = 100;
    outer->_nEnd = 400;
    inner->_pSequence = &outer->_Sequence;
    inner->_Sequence._pParentEffect = inner.get();
    inner->_nStart = 50;
    inner->_nEnd = 150;
    rvSequence* timelines[] = {&top, &outer->_Sequence, &inner->_Sequence, nullptr};
    std::mt19937 random(7);
    const auto place = [&](fxText& t)
    {
        t._pSequence = timelines[random() % 4];
        t._nStart = int(random() % 600);
        t._nEnd = t._nStart + int(random() % 200) - 20; // now and then empty
    };
    std::vector<EffectPtr<fxText>> texts;
    for (int i = 0; i < 40; ++i)
    {
        texts.push_back(New<fxText>());
        fxText& t = *texts.back();
        place(t);
        t._bRenderSimplex = true;
        t._sText = std::string(size_t(1 + i % 3), 'y');
        t.SetState(State_DemoStarted);
        ASSERT_EQ(t.TextCostBytes(), t._sText.size() * fxText::kGlyphBytes);
    }
    auto probe = New<fxText>();
    for (int k = 0; k < 200; ++k)
    {
        place(*probe);
        size_t expected = 0;
        // Each text at the first timeline of the probe's way that its own way meets.
        std::vector<std::vector<std::pair<const fxBase*, size_t>>> atStep(4);
        for (const auto& t : texts)
        {
            size_t nStep = 0;
            bool bMet = false;
            for (const fxBase* a = probe.get(); a && a->_pSequence && !bMet; a = a->_pSequence->_pParentEffect, ++nStep)
                for (const fxBase* b = t.get(); b && b->_pSequence && !bMet; b = b->_pSequence->_pParentEffect)
                    if ((bMet = b->_pSequence == a->_pSequence)) atStep[nStep].emplace_back(b, t->TextCostBytes());
            if (!bMet) expected += t->TextCostBytes();
        }
        size_t nStep = 0;
        for (const fxBase* a = probe.get(); a && a->_pSequence; a = a->_pSequence->_pParentEffect, ++nStep)
        {
            size_t nMost = 0;
            for (int f = a->_nStart; f < a->_nEnd; ++f)
            {
                size_t nAt = 0;
                for (const auto& [pEffect, nCost] : atStep[nStep])
                    nAt += pEffect->_nStart <= f && f < pEffect->_nEnd ? nCost : 0;
                nMost = std::max(nMost, nAt);
            }
            expected += nMost;
        }
        ASSERT_EQ(probe->CostShownWithThis(), expected)
            << "probe " << k << " in timeline " << (std::find(timelines, timelines + 4, probe->_pSequence) - timelines)
            << " at " << probe->_nStart << ".." << probe->_nEnd;
    }
}

// Texts shown one after another may together pass what all scenes may hold at once: a text
// taking its share drops the scenes of the texts not drawn now, the longest held first, and each
// is built whole again when it is next drawn; a text being drawn keeps its scene.
TEST_F(TextEffectsTest, ScenesOfTextsNotDrawnAreDroppedPastWhatAllMayHold)
{
    const size_t own = fxText::kMaxTextCostBytes / fxText::kGlyphBytes;
    const size_t fit = fxText::kMaxHeldTextsCostBytes / fxText::kMaxTextCostBytes;
    rvSequence seq(false);
    std::vector<EffectPtr<fxText>> texts;
    const auto make = [&]()
    {
        texts.push_back(New<fxText>());
        fxText& t = *texts.back();
        t._pSequence = &seq;
        t._nStart = 60 * int(texts.size());
        t._nEnd = t._nStart + 60;
        t._bRenderSimplex = true;
        t._sText = std::string(own, '\x01'); // no glyph: counted at the estimate, built at once
        t.SetState(State_DemoStarted);
    };
    const auto holding = [&]()
    {
        std::vector<size_t> held;
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i]->TextCostBytes() > 0) held.push_back(i);
        return held;
    };
    make();
    Frame(*texts[0], 0.f); // drawn all along: held longest, never dropped
    for (size_t i = 1; i < fit + 3; ++i)
        make();
    EXPECT_EQ(fxText::AllTextsCostBytes(), fxText::kMaxHeldTextsCostBytes);
    const std::vector<size_t> held = holding();
    ASSERT_EQ(held.size(), fit);
    EXPECT_EQ(held[0], 0u);
    EXPECT_EQ(held[1], 4u); // the three held longest after it dropped
    EXPECT_EQ(texts[1]->_Params._sText.size(), own); // the text is kept, to be built again

    Frame(*texts[1], 0.f); // drawn: built whole again, in place of the longest held not drawn
    EXPECT_EQ(texts[1]->TextCostBytes(), own * fxText::kGlyphBytes);
    EXPECT_EQ(texts[0]->TextCostBytes(), own * fxText::kGlyphBytes);
    EXPECT_EQ(texts[4]->TextCostBytes(), 0u);
    EXPECT_EQ(fxText::AllTextsCostBytes(), fxText::kMaxHeldTextsCostBytes);

    // Stopped, the text held longest is the first dropped again (room made past it while it played
    // did not lose its place).
    texts[0]->SetState(State_DemoStarted);
    make();
    EXPECT_EQ(texts[0]->TextCostBytes(), 0u);
    EXPECT_EQ(texts[5]->TextCostBytes(), own * fxText::kGlyphBytes);
    EXPECT_EQ(fxText::AllTextsCostBytes(), fxText::kMaxHeldTextsCostBytes);
    for (auto& t : texts)
        t->_pSequence = nullptr;
}

// A neon text holds its scene like any text: dropped past what all may hold when it is not drawn,
// it is built again as it is next drawn, and draws the very strips it drew (each glyph's flicker
// at the same step, the same colours and widths).
TEST_F(TextEffectsTest, ADroppedNeonTextIsBuiltAgainAndDrawsTheSameStrips)
{
    const size_t fit = fxText::kMaxHeldTextsCostBytes / fxText::kMaxTextCostBytes;
    rvSequence seq(false);
    auto n = New<fxTextNeon>();
    n->_pSequence = &seq;
    n->_nEnd = 60;
    n->_bRenderSimplex = true;
    n->_sText = "ZQ4 NEON";
    n->_nSeedInitial = 40;
    n->_fNeon = 0.3f; // glyphs at several looks
    n->_fFadeIn = 0.f;
    Frame(*n, 0.f);
    const std::vector<Strip> drawn = Strips();
    ASSERT_FALSE(drawn.empty());
    const size_t nCost = n->TextCostBytes();
    n->SetState(State_DemoStarted); // its window is over

    std::vector<EffectPtr<fxText>> later = TextsAtTheirBoundOneAfterAnother(seq, fit);
    EXPECT_EQ(n->TextCostBytes(), 0u);
    EXPECT_TRUE(n->_VectorScene._apChildren.empty());

    Frame(*n, 0.f);
    EXPECT_EQ(n->TextCostBytes(), nCost);
    const std::vector<Strip> again = Strips();
    ASSERT_EQ(again.size(), drawn.size());
    for (size_t k = 0; k < drawn.size(); ++k)
    {
        EXPECT_EQ(again[k]._aPoints, drawn[k]._aPoints) << k;
        EXPECT_EQ(again[k]._vColor, drawn[k]._vColor) << k;
        EXPECT_EQ(again[k]._fThickness, drawn[k]._fThickness) << k;
    }
    n->_pSequence = nullptr;
    for (auto& t : later)
        t->_pSequence = nullptr;
}

// A text whose scene another effect reads as it plays (a particle emitter whose source it is)
// keeps its scene past what all texts may hold while the emitter plays, though its window is
// over: the texts that follow drop others' scenes, not its, and the emitter emits on its outline.
// Stopped, the emitter reads it no more: the next text lets the scene go, and a load of the
// emitter does not build it; playing again, the emitter has it built again and emits on it.
TEST_F(TextEffectsTest, ATakenTextSceneIsKeptWhileItsTakerPlays)
{
    const size_t own = fxText::kMaxTextCostBytes / fxText::kGlyphBytes;
    const size_t fit = fxText::kMaxHeldTextsCostBytes / fxText::kMaxTextCostBytes;
    rvSequence seq(false);
    auto t = New<fxText>();
    t->_sName = "Taken";
    t->_pSequence = &seq;
    t->_nEnd = 60;
    t->_bRenderSimplex = true;
    t->_sText = "ZQ4";
    t->_Params._fSize = 10.f;
    auto e = New<fxParticleEmitter>();
    e->_pSequence = &seq;
    e->_sSource = "Taken";
    e->_fRadius = 0.f;
    e->_fSpeedMin = e->_fSpeedMax = 0.f;
    e->_fGravityMin = e->_fGravityMax = 0.f;
    e->_fTangentialAccelMin = e->_fTangentialAccelMax = 0.f;
    e->_fLifeTimeMin = e->_fLifeTimeMax = 100.f;
    e->_nInitialCount = 20; // emitted as it starts
    e->_nEnd = 6000;
    seq.ExchangeEffects({t.get(), e.get()});
    t->SetState(State_DemoStarted);
    e->SetState(State_DemoStarted);
    const size_t nGlyphs = t->_VectorScene._apChildren.size(), nCost = t->TextCostBytes();
    ASSERT_EQ(nGlyphs, 3u);
    Frame(*t, 0.f);
    t->SetState(State_DemoStarted); // its window is over

    // The particles start on the glyphs' strokes: inside the text's box, not at the emitter's place.
    glm::vec2 vMin(1e9f), vMax(-1e9f);
    for (const VectorScene* pGlyph : t->_VectorScene._apChildren)
        for (const VectorSceneLine* pLine : pGlyph->_apLines)
            for (const glm::vec3& p : pLine->_aPoints)
            {
                const glm::vec4 q = t->_Transform._mMatrix * glm::vec4(p, 1.f);
                vMin = glm::min(vMin, glm::vec2(q));
                vMax = glm::max(vMax, glm::vec2(q));
            }
    ASSERT_LT(vMin.x, vMax.x);
    e->_vPos = glm::vec3(vMax.x + 50.f, 0.f, 0.f); // far from the text
    const auto expectOnTheText = [&](size_t nAtLeast)
    {
        ASSERT_GE(e->_aParticles.size(), nAtLeast);
        for (const fxParticleEmitter::Particle& p : e->_aParticles)
        {
            EXPECT_GE(p._vPos.x, vMin.x - 0.01f);
            EXPECT_LE(p._vPos.x, vMax.x + 0.01f);
        }
    };

    Frame(*e, 0.f); // plays: reads the text's scene
    expectOnTheText(20u);
    std::vector<EffectPtr<fxText>> later = TextsAtTheirBoundOneAfterAnother(seq, fit + 1);
    EXPECT_EQ(t->TextCostBytes(), nCost);
    EXPECT_EQ(t->_VectorScene._apChildren.size(), nGlyphs);
    EXPECT_EQ(later.front()->TextCostBytes(), 0u); // room was made, by others
    EXPECT_EQ(fxText::AllTextsCostBytes(),
              fxText::kMaxHeldTextsCostBytes + nCost - own * fxText::kGlyphBytes);
    Frame(*e, 0.1f);
    expectOnTheText(25u);

    // Stopped: the scene is let go for the next text drawn, and a load of the emitter leaves it so.
    e->SetState(State_DemoStarted);
    Frame(*later.front(), 0.f);
    EXPECT_EQ(t->TextCostBytes(), 0u);
    EXPECT_EQ(fxText::AllTextsCostBytes(), fxText::kMaxHeldTextsCostBytes);
    e->SetState(State_DemoStoped);
    e->SetState(State_DemoStarted);
    EXPECT_TRUE(t->_VectorScene._apChildren.empty());

    Frame(*e, 0.f); // plays again: the scene is built again for it, as it was
    EXPECT_EQ(t->TextCostBytes(), nCost);
    EXPECT_EQ(t->_VectorScene._apChildren.size(), nGlyphs);
    expectOnTheText(20u);
    seq.ExchangeEffects({});
    for (auto& l : later)
        l->_pSequence = nullptr;
}

// A window moved in the editor bounds the text again when that may change its cut: moved over two
// texts that spend the budget it is left empty, moved away it shows whole again.
TEST_F(TextEffectsTest, AMovedWindowBoundsTheTextAgain)
{
    const size_t own = fxText::kMaxTextCostBytes / fxText::kGlyphBytes;
    rvSequence seq(false);
    auto make = [&](int start)
    {
        auto t = New<fxText>();
        t->_pSequence = &seq;
        t->_bRenderSimplex = true;
        t->_sText = std::string(own, 'y');
        t->_nStart = start;
        t->_nEnd = start + 60;
        t->SetState(State_DemoStarted);
        return t;
    };
    auto a = make(0), b = make(0), c = make(60);
    ASSERT_EQ(c->_Params._sText.size(), own);
    rvForgetFirstTimes();
    testing::internal::CaptureStderr();
    c->_nStart = 30; // over a and b
    Frame(*c, 0.f);
    EXPECT_EQ(c->_Params._sText.size(), 0u);
    EXPECT_EQ(c->_VectorScene._apChildren.size(), 0u);
    c->_nStart = 60; // away again
    Frame(*c, 0.f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvane: warning: fxText \"fxText\" shows no text: the 8 MB texts shown at once share is spent by "
              "the texts shown with it; shorter texts, or fewer at once, fit\n");
    EXPECT_EQ(c->_Params._sText.size(), own);
    EXPECT_EQ(c->_VectorScene._apChildren.size(), own);
    for (fxText* t : {a.get(), b.get(), c.get()})
        t->_pSequence = nullptr;
}

// A cut "Text" is not taken again every frame (it differs from what is shown), and an edit of it
// is still followed.
TEST_F(TextEffectsTest, CutTextIsBuiltOnceAndItsEditsAreFollowed)
{
    auto t = New<fxText>();
    t->_bRenderSimplex = true;
    const size_t own = fxText::kMaxTextCostBytes / fxText::kGlyphBytes;
    t->_sText = std::string(own + 5, 'y');
    t->SetState(State_DemoStarted);
    ASSERT_EQ(t->_VectorScene._apChildren.size(), own);
    // A node of the test's own: a rebuild would clear it.
    t->_VectorScene.AddChild();
    Frame(*t, 0.f);
    Frame(*t, 0.f);
    EXPECT_EQ(t->_VectorScene._apChildren.size(), own + 1);
    t->_sText = "ab";
    Frame(*t, 0.f);
    EXPECT_EQ(t->_VectorScene._apChildren.size(), 2u);
}

TEST_F(TextEffectsTest, TrueTypeModesFollowEachOtherAndRebuildOnlyWhenTheShapeChanges)
{
    ASSERT_TRUE(ArchiveWithFont());
    auto t = New<fxText>();
    t->_sText = "A\nB";
    t->SetState(State_DemoStarted);
    ASSERT_NE(t->_pFont, nullptr);
    ASSERT_EQ(t->_VectorScene._apChildren.size(), 2u); // the newline makes no outline glyph
    VectorScene* outlineA = t->_VectorScene._apChildren[0];
    EXPECT_EQ(outlineA->_pTransform, &t->_Transform);
    EXPECT_EQ(outlineA->_apLines[0]->_pWidth, &t->_fThickness);

    // Colour, thickness and the reveal need no rebuild: the nodes stay.
    t->_vColor = glm::vec4(1, 0, 0, 1);
    t->_fThickness = 0.9f;
    t->_fEndChar = 1.f;
    Frame(*t, 0.f);
    EXPECT_EQ(t->_VectorScene._apChildren[0], outlineA);
    const std::vector<Strip> strips = Strips();
    ASSERT_FALSE(strips.empty());
    EXPECT_EQ(strips[0]._fThickness, 0.9f);

    // Outline and dots together: the outline glyphs first, then the dot glyphs.
    t->_Params._bRenderDot = true;
    t->_fEndChar = -1.f;
    Frame(*t, 0.f);
    ASSERT_EQ(t->_VectorScene._apChildren.size(), 4u);
    EXPECT_LT(t->_VectorScene._apChildren[0]->_apLines.size(), t->_VectorScene._apChildren[2]->_apLines.size());
    // A new tolerance rebuilds; all modes off leaves nothing to draw.
    t->_fLODEpsilon = 0.5f;
    Frame(*t, 0.f);
    EXPECT_EQ(t->_VectorScene._apChildren[0]->_fEpsilon, 0.5f);
    t->_Params._bRenderOutline = t->_Params._bRenderDot = false;
    Frame(*t, 0.f);
    EXPECT_TRUE(t->_VectorScene._apChildren.empty());
    EXPECT_EQ(_pDisplay->npoints, 0);

    // A font that cannot be read draws nothing; the stroke font then works.
    t->_sFont = "Data/Font/missing.ttf";
    Frame(*t, 0.f);
    EXPECT_EQ(t->_pFont, nullptr);
    t->_bRenderSimplex = true;
    Frame(*t, 0.f);
    EXPECT_GT(_pDisplay->npoints, 0);
}

TEST_F(TextEffectsTest, ColourFollowsTheFadeAndStaysInsideTheDisplaysRange)
{
    auto t = New<fxText>();
    t->_bRenderSimplex = true;
    t->_sText = "ZQ";
    t->_fFadeIn = 1.f;
    t->_vColor = glm::vec4(2.5f, 0.5f, 1.5f, 1.f); // stored above 1: drawn at full strength
    t->SetState(State_DemoStarted);
    FrameAt(*t, 0.f);
    ASSERT_FALSE(Strips().empty());
    EXPECT_EQ(Strips()[0]._vColor, glm::vec3(0.f)); // drawn in black at the start of the fade-in
    FrameAt(*t, 2.f);
    EXPECT_EQ(Strips()[0]._vColor, glm::vec3(1.f, 0.5f, 1.f));
}

TEST_F(TextEffectsTest, AttributesRoundTripThroughJson)
{
    const Json::Value stored = rvTest::ParseJson(R"({"Class": "fxTextNeon", "Properties": {
        "Name": "Neon", "Text": "ZQ4\nlive", "Size": 12.5, "Render Simplex": true, "EndChar": 2.5,
        "Neon": 0.25, "EvalSteps": 40, "SeedInitial": 7, "SeedPerPath": false, "ColorMid.g": 0.5,
        "Transform.Pos.x": -30.0, "Color.r": 0.75}})");
    EffectPtr<fxBase> loaded(Factory::EffectFromJson(stored));
    ASSERT_NE(loaded, nullptr);
    fxTextNeon& n = static_cast<fxTextNeon&>(*loaded);
    EXPECT_EQ(n._sText, "ZQ4\nlive");
    EXPECT_EQ(n._Params._fSize, 12.5f);
    EXPECT_EQ(n._nEvalSteps, 40);
    EXPECT_FALSE(n._bSeedPerPath);
    EXPECT_EQ(n._Transform._vPosition.x, -30.f);
    Json::Value saved(Json::objectValue);
    ASSERT_TRUE(Factory::EffectToJson(loaded.get(), saved));
    EffectPtr<fxBase> again(Factory::EffectFromJson(saved));
    Json::Value savedAgain(Json::objectValue);
    Factory::EffectToJson(again.get(), savedAgain);
    EXPECT_EQ(savedAgain, saved);
    for (const char* key : {"Font", "TextFile", "StartChar", "LOD Epsilon", "Scale", "Dot Size", "Thickness",
                            "Render Dot", "Render Outline", "Render Lines", "EvalVariation", "EvalThreshold",
                            "ColorOff.b", "ThicknessOff", "ThicknessMid"})
        EXPECT_TRUE(saved["Properties"].isMember(key)) << key;
    EXPECT_EQ(fxTextNeon::GetDescriptor()->_pParent, fxText::GetDescriptor());
}

// A threshold of 0 has no ramp from "off" to "mid": a glyph whose first jump stays at 0 is at "mid"
// at once (a ramp over a zero threshold would divide 0 by 0), and no look is ever "off".
TEST_F(TextEffectsTest, NeonThresholdOfZeroStartsAtMidWithoutARamp)
{
    auto n = New<fxTextNeon>();
    n->_bRenderSimplex = true;
    n->_sText = "ZQ4NEONLIVE";
    n->_fEvalThreshold = 0.f;
    n->_nSeedInitial = 1234;
    n->SetState(State_DemoStarted);
    ASSERT_EQ(n->_nChar, 11);
    const glm::vec4 mid(glm::vec3(n->_vColorMid), n->_fThicknessMid);
    const glm::vec4 on(glm::vec3(n->_vColor), n->_fThickness);
    // Half the first jumps are negative, so some of these eleven glyphs start from 0.
    const std::vector<glm::vec4> looks = AllLooks(*n);
    for (size_t k = 0; k < looks.size(); ++k)
    {
        const glm::vec4& look = looks[k];
        EXPECT_TRUE(look == mid || look == on) << k << ": " << look.x << " " << look.y << " " << look.z << " " << look.w;
    }
}

TEST_F(TextEffectsTest, NeonFlickerTableIsSeededMonotoneAtTheEndAndDrawnWhole)
{
    auto n = New<fxTextNeon>();
    n->_bRenderSimplex = true;
    n->_sText = "NEON";
    n->_fFadeIn = 0.f;
    n->_nSeedInitial = 1234;
    n->_fEndChar = 1.f; // the reveal plays no part
    n->SetState(State_DemoStarted);
    ASSERT_EQ(n->_nChar, 4);
    const std::vector<glm::vec4> looks = AllLooks(*n);
    ASSERT_EQ(looks.size(), size_t(4 * 101));
    const glm::vec4 on(glm::vec3(n->_vColor), n->_fThickness);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(looks[size_t(100 * 4 + i)], on) << i; // the last step is the "on" look

    // The first jump of the generator from seed 1234, worked out by hand: state 1234 * 1664525 +
    // 1013904223 = 0xB6DCDE09 (mod 2^32); bytes reversed 0x09DEDCB6; low 23 bits 0x5EDCB6.
    const float F = 2.f * (1.f + float(0x5EDCB6) / float(1 << 23));
    const float r = (F - 2.f) * 0.5f * 2.f * 0.3f - 0.3f;
    const float p = std::max(0.f, r);
    const glm::vec4 off(0.f, 0.f, 0.5f, 0.25f), mid(0.f, 0.f, 0.75f, 0.3f);
    const glm::vec4 expected = off + (mid - off) * (p / 0.75f);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(looks[0][c], expected[c], 1e-6f);
    // Each glyph's walk starts from the seed the glyph before it left after all its jumps: looks
    // of the later glyphs, as the first build of this flicker (a table of every look) held them.
    const struct
    {
        int glyph, step;
        glm::vec4 look;
    } held[] = {
        {1, 5, {0.f, 0.f, 0.528372824f, 0.255674571f}},  {2, 5, {0.f, 0.f, 0.553034306f, 0.260606855f}},
        {2, 20, {0.f, 0.f, 0.566666663f, 0.26333335f}}, {3, 5, {0.f, 0.f, 0.57640022f, 0.265280038f}},
        {3, 20, {0.f, 0.f, 0.624102592f, 0.274820536f}},
    };
    for (const auto& h : held)
        EXPECT_EQ(n->LooksAt(h.step)[size_t(h.glyph)], h.look) << "glyph " << h.glyph << " step " << h.step;

    // Same seed, same table; "SeedPerPath" off makes every glyph flicker in step.
    auto m = New<fxTextNeon>();
    m->_bRenderSimplex = true;
    m->_sText = "NEON";
    m->_nSeedInitial = 1234;
    m->SetState(State_DemoStarted);
    EXPECT_EQ(AllLooks(*m), looks);
    m->SetState(State_DemoStoped);
    m->_bSeedPerPath = false;
    m->SetState(State_DemoStarted);
    const std::vector<glm::vec4> inStep = AllLooks(*m);
    for (int j = 0; j <= 100; ++j)
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(inStep[size_t(j * 4 + i)], inStep[size_t(j * 4)]);

    // "Neon" 1 draws every glyph of the whole text in the "on" look; the look sets the width.
    n->_fNeon = 1.f;
    Frame(*n, 0.f);
    float lit = 0.f;
    for (const Strip& s : Strips())
    {
        EXPECT_EQ(s._vColor, glm::vec3(n->_vColor));
        EXPECT_EQ(s._fThickness, n->_fThickness);
        lit += s.Length();
    }
    EXPECT_NEAR(lit, n->_VectorScene.GetLength(), 1e-3f * lit);
    // Out-of-range "Neon" values pick the nearest step.
    n->_fNeon = 7.f;
    EXPECT_EQ(n->CurrentStep(), 100);
    n->_fNeon = -1.f;
    EXPECT_EQ(n->CurrentStep(), 0);
}
