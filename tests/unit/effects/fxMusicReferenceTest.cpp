// The reference music: finding the part in the full-demo timeline and the music under it.
#include "ArchiveFixture.h"
#include "../Sequencer/TestClasses.h"
#include "RecordingAudio.h"
#include "effects/fxMusicReference/fxMusicReference.h"

#include "Factory/AttribDesc.h"
#include "Factory/fxDescriptor.h"
#include "Sequencer/rvSequence.h"
#include "effects/fxSequence/fxSequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
// Effects of a full-demo timeline, made directly (never initialised).
class DemoEffects
{
public:
    // Owns every effect added through Part, Music or Add, and deletes each one directly without
    // any state change first.
    ~DemoEffects()
    {
        for (fxBase* p : _apEffects)
            delete p;
    }
    // Adds a timeline entry that names a nested part by its sequence path. The reference matches
    // this path as an exact string, as the lookup cases show.
    void Part(const std::string& sFile, int nStart, int nEnd)
    {
        fxSequence::RegisterAttributes();
        auto* p = static_cast<fxSequence*>(fxSequence::Create(fxSequence::GetDescriptor()));
        p->_sSequenceFile = sFile;
        Add(p, nStart, nEnd);
    }
    // Returns the music so that a test can set its tempo fields after placing it.
    fxMusic* Music(const std::string& sFile, int nStart, int nEnd)
    {
        fxMusic::RegisterAttributes();
        auto* p = static_cast<fxMusic*>(fxMusic::Create(fxMusic::GetDescriptor()));
        p->_sFile = sFile;
        Add(p, nStart, nEnd);
        return p;
    }
    // Start and End are in frames, which these tests read at 60 a second, so 1200 is 20 s.
    void Add(fxBase* p, int nStart, int nEnd)
    {
        p->_nStart = nStart;
        p->_nEnd = nEnd;
        _apEffects.push_back(p);
    }
    std::vector<fxBase*> _apEffects;
};

// The reference spans 3600 frames (one minute) from nStart. Once it takes over, its start in
// seconds becomes _fPrevStart, so 120 frames gives 2.0.
std::unique_ptr<fxMusicReference> MakeReference(int nStart = 0)
{
    std::unique_ptr<fxMusicReference> p(
        static_cast<fxMusicReference*>(fxMusicReference::Create(fxMusicReference::GetDescriptor())));
    p->_nStart = nStart;
    p->_nEnd = nStart + 3600;
    return p;
}

// Builds one effect entry of a sequence file. The "MP3 File" key is the attribute name that
// fxMusic registers, and Start and End are in frames.
std::string MusicJson(const std::string& sClass, const std::string& sFile, int nStart, int nEnd)
{
    return "{ \"Class\" : \"" + sClass + "\", \"Properties\" : { \"MP3 File\" : \"" + sFile +
           "\", \"TempoBpm\" : 125.0, \"Start\" : " + std::to_string(nStart) +
           ", \"End\" : " + std::to_string(nEnd) + " } }";
}
} // namespace

TEST(MusicReference, PlaysTheDemoMusicFromWhereThePartBegins)
{
    DemoEffects demo;
    demo.Part("Data/seq/Other.seq", 0, 1200);
    demo.Part("Data/seq/Part1.seq", 1200, 2400);
    fxMusic* pMusic = demo.Music("Data/Audio/Demo.mp3", 600, 9000);
    pMusic->_fTempoBpm = 125.0f;
    pMusic->_fTempoShift = -2.0f;
    pMusic->_nTempoMesures = 8;

    auto p = MakeReference(120);
    // Part1 starts at 1200 frames and the music at 600, so the reference plays the music from
    // (1200 - 600) / 60 = 10 s. The tempo fields are copied from the demo's music.
    ASSERT_TRUE(p->TakeOverFrom(demo._apEffects, "Data/seq/Part1.seq"));
    EXPECT_FLOAT_EQ(p->_fStartOffset, 10.0f);
    EXPECT_EQ(p->_sFile, "Data/Audio/Demo.mp3");
    EXPECT_EQ(p->_fTempoBpm, 125.0f);
    EXPECT_EQ(p->_fTempoShift, -2.0f);
    EXPECT_EQ(p->_nTempoMesures, 8);
    EXPECT_FLOAT_EQ(p->_fPrevStart, 2.0f);
}

TEST(MusicReference, LookupCases)
{
    struct Case
    {
        const char* sName;
        std::string sPartInDemo;
        int nMusicStart, nMusicEnd;
        bool bFound;
        float fOffset;
    };
    // Paths are compared as exact strings, and overlap is strict: music that ends exactly at the
    // part's Start, or starts at its End, is no match. Music that starts inside the part gives a
    // negative difference, which is clamped to 0.
    const Case aCases[] = {
        {"same path", "Data/seq/Part1.seq", 600, 9000, true, 10.0f},
        {"a leading ./ is another path", "./Data/seq/Part1.seq", 600, 9000, false, 0.0f},
        {"backslashes are another path", "Data\\seq\\Part1.seq", 600, 9000, false, 0.0f},
        {"music ending at the part's Start does not overlap", "Data/seq/Part1.seq", 0, 1200, false, 0.0f},
        {"music starting at the part's End does not overlap", "Data/seq/Part1.seq", 2400, 3000, false, 0.0f},
        {"music starting inside the part plays from 0", "Data/seq/Part1.seq", 1800, 9000, true, 0.0f},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        DemoEffects demo;
        demo.Part(c.sPartInDemo, 1200, 2400);
        demo.Music("Data/Audio/Demo.mp3", c.nMusicStart, c.nMusicEnd);
        auto p = MakeReference();
        EXPECT_EQ(p->TakeOverFrom(demo._apEffects, "Data/seq/Part1.seq"), c.bFound);
        EXPECT_FLOAT_EQ(p->_fStartOffset, c.fOffset);
        // When nothing is found, the reference keeps its default file and a zero offset.
        EXPECT_EQ(p->_sFile, c.bFound ? "Data/Audio/Demo.mp3" : fxMusic::DEFAULT_FILE);
    }
}

TEST(MusicReference, TheFirstOverlappingPlainMusicIsTaken)
{
    DemoEffects demo;
    demo.Part("Data/seq/Part1.seq", 1200, 2400);
    // A music reference in the demo is not a music of the demo.
    auto* pRef = fxMusicReference::Create(fxMusicReference::GetDescriptor());
    static_cast<fxMusic*>(pRef)->_sFile = "Data/Audio/Ref.mp3";
    // This reference covers the part but is skipped. Early ends at 600, before the part's 1200, so
    // First wins over Second as the next overlapping plain music in list order, giving (1200 -
    // 900) / 60 = 5 s.
    demo.Add(pRef, 0, 9000);
    demo.Music("Data/Audio/Early.mp3", 0, 600);
    demo.Music("Data/Audio/First.mp3", 900, 9000);
    demo.Music("Data/Audio/Second.mp3", 0, 9000);
    auto p = MakeReference();
    ASSERT_TRUE(p->TakeOverFrom(demo._apEffects, "Data/seq/Part1.seq"));
    EXPECT_EQ(p->_sFile, "Data/Audio/First.mp3");
    EXPECT_FLOAT_EQ(p->_fStartOffset, 5.0f);
}

TEST(MusicReference, MovingItsStartShiftsTheOffset)
{
    rvTest::RecordingAudio audio;
    DemoEffects demo;
    demo.Part("Data/seq/Part1.seq", 1200, 2400);
    demo.Music("Data/Audio/Demo.mp3", 600, 9000);
    auto p = MakeReference(0);
    p->SetState(State_SequenceStarted); // no timeline: Init opens nothing
    ASSERT_TRUE(p->TakeOverFrom(demo._apEffects, "Data/seq/Part1.seq"));
    p->SetState(State_EffectStarted);
    // Moving the reference 60 frames later moves it 1 s further into the music. At the next Update
    // with a non-zero time step, the offset grows from 10 to 11 and the remembered start from 0 to
    // 1 s.
    p->_nStart += 60;
    p->_fPendingDelta = 1.0f / 60;
    p->Update();
    EXPECT_FLOAT_EQ(p->_fStartOffset, 11.0f);
    EXPECT_FLOAT_EQ(p->_fPrevStart, 1.0f);
    // Releases the stream before the reference is destroyed.
    p->SetState(State_DemoStoped);
}

TEST(MusicReference, InitFindsThePartInTheDemoArchiveButNotInsideANestedTimeline)
{
    RegisterTestClasses();
    rvTest::RecordingAudio audio;
    rvTest::TempWorkDir dir;
    // The part's own entry names Unused.mp3, which the look-up replaces with the demo's file.
    const std::string sPart = SeqJson({MusicJson("fxMusicReference", "Data/Audio/Unused.mp3", 0, 1200)});
    // The archive holds the full demo, which names Part1 at 1200 to 2400 frames beside music from
    // 600. It also holds an outer timeline that nests Part1 at another place.
    ASSERT_TRUE(rvTest::BuildArchive(
        dir, {{"Data/seq/_DemoFull_.seq", SeqJson({NestedJson("part", "Data/seq/Part1.seq", 1200, 2400),
                                                   MusicJson("fxMusic", "Data/Audio/Demo.mp3", 600, 9000)})},
              {"Data/seq/Part1.seq", sPart},
              {"Data/seq/Outer.seq", SeqJson({NestedJson("outer", "Data/seq/Part1.seq", 0, 1200)})}}));

    {
        // The part edited on its own: its music is the demo's, from 10 s.
        rvSequence part(false);
        ASSERT_TRUE(part.LoadSequence("Data/seq/Part1.seq", true));
        ASSERT_EQ(part._apEffects.size(), 1u);
        auto* pRef = static_cast<fxMusicReference*>(part._apEffects[0]);
        // Loading Part1 at top level finds it in _DemoFull_.seq and opens the demo's file, not the
        // one written in the part.
        EXPECT_THAT(audio.Take(), ElementsAre("Init(-1,44100)", "Create(Data/Audio/Demo.mp3,4)"));
        EXPECT_FLOAT_EQ(pRef->_fStartOffset, 10.0f);
        EXPECT_EQ(pRef->_fTempoBpm, 125.0f);
        EXPECT_NE(pRef->_hStream, 0u);
        part.Clear();
        // Clear stops and frees the one stream.
        EXPECT_THAT(audio.Take(), ElementsAre("Stop(7)", "StreamFree(7)"));
    }
    {
        // The same part nested in another timeline opens nothing.
        rvSequence outer(false);
        ASSERT_TRUE(outer.LoadSequence("Data/seq/Outer.seq", true));
        auto* pNested = static_cast<fxSequence*>(outer._apEffects[0]);
        ASSERT_EQ(pNested->_Sequence._apEffects.size(), 1u);
        // Loaded inside Outer, the reference does not look in the demo at all, so no audio call is
        // sent.
        EXPECT_THAT(audio.Take(), IsEmpty());
        EXPECT_EQ(static_cast<fxMusicReference*>(pNested->_Sequence._apEffects[0])->_hStream, 0u);
        outer.Clear();
    }
    {
        // A part that the demo does not name stays silent, without a message.
        rvSequence other(false);
        ASSERT_TRUE(other.LoadSequence("Data/seq/Outer.seq", true));
        // Drops the calls from loading Outer, so that only the new reference's calls are checked.
        audio.Take();
        fxBase* pRef = fxMusicReference::Create(fxMusicReference::GetDescriptor());
        other.AddEffect(pRef);
        testing::internal::CaptureStderr();
        // A reference started in a timeline that the demo does not name finds no music. It must
        // neither open a stream nor write to stderr.
        pRef->SetState(State_DemoStarted);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_THAT(audio.Take(), IsEmpty());
        other.Clear();
    }
    {
        // References to the same part share one look-up in the demo; one to another part, made
        // while they hold theirs, finds nothing.
        rvSequence first(false), second(false), other(false);
        ASSERT_TRUE(first.LoadSequence("Data/seq/Part1.seq", true));
        ASSERT_TRUE(second.LoadSequence("Data/seq/Part1.seq", true));
        auto* pFirst = static_cast<fxMusicReference*>(first._apEffects[0]);
        auto* pSecond = static_cast<fxMusicReference*>(second._apEffects[0]);
        ASSERT_TRUE(pFirst->_pPartMusic);
        // Both references of Part1 point at one shared look-up result, so the second gets the same
        // file and the same 10 s offset.
        EXPECT_EQ(pSecond->_pPartMusic, pFirst->_pPartMusic);
        EXPECT_FLOAT_EQ(pSecond->_fStartOffset, 10.0f);
        EXPECT_EQ(pSecond->_sFile, "Data/Audio/Demo.mp3");
        ASSERT_TRUE(other.LoadSequence("Data/seq/Outer.seq", true));
        audio.Take();
        auto* pOther = static_cast<fxMusicReference*>(fxMusicReference::Create(fxMusicReference::GetDescriptor()));
        other.AddEffect(pOther);
        // While the Part1 references hold the shared look-up, a fresh reference in Outer still
        // finds nothing and keeps stream 0.
        pOther->SetState(State_DemoStarted);
        EXPECT_THAT(audio.Take(), IsEmpty());
        EXPECT_EQ(pOther->_hStream, 0u);
        // The timelines are cleared in the reverse order of loading. The last Take drops the
        // resulting stop and free calls.
        other.Clear();
        second.Clear();
        first.Clear();
        audio.Take();
    }
}
