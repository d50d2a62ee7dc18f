// The nested timeline effect: a ".seq" played inside another timeline at its offset.
// Each TEST mounts its own fixture archive, in a working folder of its own.
#include "ArchiveFixture.h"
#include "Sequencer/rvSequence.h"
#include "Sequencer/rvSimulationTicks.h"
#include "TestClasses.h"
#include "effects/rvEyesUniverse/rvEyesUniverse.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"

#include <algorithm>

namespace
{
// The main timeline of the player, loaded from the archive and started.
struct MainTimeline
{
    rvSequence seq{false};
    explicit MainTimeline(const std::string& file)
    {
        EXPECT_TRUE(seq.LoadSequence(file, true));
        seq._fTime = 0.f;
        seq._bPlaying = true;
        for (fxBase* fx : seq._apEffects)
            fx->SetState(State_SequenceStarted);
    }
    ~MainTimeline() { seq.Clear(); }
    fxSequence* Nested(int i) { return static_cast<fxSequence*>(seq._apEffects[i]); }
};
} // namespace

TEST(NestedSequence, PlaysTheInnerTimelineAtItsOffset)
{
    RegisterTestClasses();
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(
        dir, {{"Data/seq/main.seq",
               SeqJson({NestedJson("part", "Data\\\\seq\\\\inner.seq", 60, 300), ProbeJson("keep", 0, 600)})},
              {"Data/seq/inner.seq", SeqJson({ProbeJson("inner", 30, 90)})}}));
    MainTimeline main("Data/seq/main.seq");
    fxSequence* part = main.Nested(0);
    ASSERT_EQ(part->_Sequence.ItemCount(), 1);
    EXPECT_EQ(part->_Sequence._pParentEffect, part);
    fxProbe* inner = static_cast<fxProbe*>(part->_Sequence._apEffects[0]);
    EXPECT_EQ(inner->_eState, State_DemoStarted);

    main.seq.Update(1.0f); // the outer bar starts: nested time 0
    EXPECT_EQ(part->_eState, State_EffectStarted);
    EXPECT_TRUE(part->_Sequence._bPlaying);
    EXPECT_EQ(inner->_eState, State_SequenceStarted);
    main.seq.Update(0.75f); // nested 0.75 s: inside the inner bar [0.5, 1.5), local 0.25
    EXPECT_FLOAT_EQ(part->_Sequence._fTime, 0.75f);
    EXPECT_EQ(inner->_eState, State_EffectStarted);
    EXPECT_FLOAT_EQ(inner->_fRenderedAt, 0.25f);

    main.seq._bPlaying = false; // paused: the nested timeline still renders, without advancing
    const int renders = inner->_nRenders;
    main.seq.Update(0.5f);
    EXPECT_EQ(inner->_nRenders, renders + 1);
    EXPECT_FLOAT_EQ(part->_Sequence._fTime, 0.75f);
    main.seq._bPlaying = true;

    main.seq.Update(1.f); // nested 1.75 s: past its end, it stops and rests
    EXPECT_FALSE(part->_Sequence._bPlaying);
    EXPECT_EQ(inner->_eState, State_DemoStarted);

    main.seq.Update(2.5f); // the outer bar ends at 5 s
    EXPECT_EQ(part->_eState, State_SequenceStarted);
    EXPECT_EQ(inner->_eState, State_DemoStarted);

    fxSequence::SyncDuration(part);
    EXPECT_EQ(part->_nEnd, 60 + 90);
}

TEST(NestedSequence, TimeSeekStartsInsideAndStopsPastTheEnd)
{
    RegisterTestClasses();
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(
        dir, {{"Data/seq/main.seq", SeqJson({NestedJson("late", "Data/seq/inner.seq", 0, 600),
                                             NestedJson("early", "Data/seq/inner.seq", 0, 600)})},
              {"Data/seq/inner.seq", SeqJson({ProbeJson("inner", 30, 90)})}}));
    MainTimeline main("Data/seq/main.seq");
    main.Nested(0)->_fTimeSeek = 10.f; // beyond the nested length: starts at its end
    main.Nested(1)->_fTimeSeek = -1.f; // 0 or less: starts at 0
    main.seq.Update(0.f);
    EXPECT_FLOAT_EQ(main.Nested(0)->_Sequence._fTime, 1.5f);
    EXPECT_EQ(main.Nested(1)->_Sequence._fTime, 0.f);
    main.seq.Update(1.f / 60.f);
    EXPECT_FALSE(main.Nested(0)->_Sequence._bPlaying);
    EXPECT_TRUE(main.Nested(1)->_Sequence._bPlaying);
}

TEST(NestedSequence, ATimelineIncludingItselfIsRefused)
{
    RegisterTestClasses();
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(
        dir,
        {{"Data/seq/self.seq",
          SeqJson({NestedJson("me", "./Data/seq/self.seq", 0, 60), ProbeJson("p", 0, 60)})},
         {"Data/seq/a.seq", SeqJson({NestedJson("to-b", "Data/seq/b.seq", 0, 60)})},
         {"Data/seq/b.seq", SeqJson({NestedJson("to-a", "Data/seq/a.seq", 0, 60), ProbeJson("p", 0, 60)})}}));
    // Each refusal is named once on stderr, with the effect and the timeline.
    {
        testing::internal::CaptureStderr();
        MainTimeline main("Data/seq/self.seq"); // directly
        EXPECT_EQ(
            testing::internal::GetCapturedStderr(),
            "morvane: warning: fxSequence \"me\": timeline \"./Data/seq/self.seq\" would include itself; "
            "not loaded\n");
        EXPECT_EQ(main.Nested(0)->_Sequence.ItemCount(), 0);
        EXPECT_EQ(main.seq.ItemCount(), 2);
    }
    {
        testing::internal::CaptureStderr();
        MainTimeline main("Data/seq/a.seq"); // through another timeline
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "morvane: warning: fxSequence \"to-a\": timeline \"Data/seq/a.seq\" would include itself; "
                  "not loaded\n");
        rvSequence& b = main.Nested(0)->_Sequence;
        ASSERT_EQ(b.ItemCount(), 2);
        EXPECT_EQ(static_cast<fxSequence*>(b._apEffects[0])->_Sequence.ItemCount(), 0);
        main.seq.Update(0.5f);
    }
    {
        // An effect outside any timeline (as the effect tester holds it) refuses as well.
        fxSequence* alone = static_cast<fxSequence*>(fxSequence::Create(fxSequence::GetDescriptor()));
        alone->_sSequenceFile = "Data/seq/self.seq";
        alone->SetState(State_EffectStarted);
        ASSERT_EQ(alone->_Sequence.ItemCount(), 2);
        EXPECT_EQ(static_cast<fxSequence*>(alone->_Sequence._apEffects[0])->_Sequence.ItemCount(), 0);
        alone->SetState(State_DemoStoped);
        delete alone;
    }
}

// The effects nested timelines make are bounded over a whole load of the top-level timeline:
// past the bound each include is refused, the first refusal named once (its name quoted as read:
// n"1); a new load counts anew.
TEST(NestedSequence, IncludesPastTheBoundOnNestedEffectsAreRefused)
{
    RegisterTestClasses();
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(
        dir, {{"Data/seq/main.seq", SeqJson({NestedJson("n0", "Data/seq/mid.seq", 0, 60),
                                             NestedJson("n\\\"1", "Data/seq/mid.seq", 0, 60),
                                             NestedJson("n2", "Data/seq/mid.seq", 0, 60), ProbeJson("p", 0, 60)})},
              {"Data/seq/mid.seq", SeqJson({NestedJson("leaf", "Data/seq/leaf.seq", 0, 60), ProbeJson("m", 0, 60)})},
              {"Data/seq/leaf.seq", SeqJson({ProbeJson("a", 0, 60), ProbeJson("b", 0, 60)})}}));
    struct PutBack // the bound of the process, also after a failed assertion
    {
        int bound = fxSequence::_nMaxNestedEffects;
        ~PutBack() { fxSequence::_nMaxNestedEffects = bound; }
    } putBack;
    fxSequence::_nMaxNestedEffects = 4; // n0 makes 4: its mid timeline's 2 and their leaf's 2
    const std::string said =
        "morvane: warning: fxSequence \"n\\\"1\": timeline \"Data/seq/mid.seq\" not loaded: the timelines nested in "
        "\"Data/seq/main.seq\" have made 4 effects, the most one load makes is 4; no more nested timelines are "
        "loaded\n";
    {
        testing::internal::CaptureStderr();
        MainTimeline main("Data/seq/main.seq");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), said);
        ASSERT_EQ(main.Nested(0)->_Sequence.ItemCount(), 2);
        EXPECT_EQ(static_cast<fxSequence*>(main.Nested(0)->_Sequence._apEffects[0])->_Sequence.ItemCount(), 2);
        EXPECT_EQ(main.Nested(1)->_Sequence.ItemCount(), 0);
        EXPECT_EQ(main.Nested(2)->_Sequence.ItemCount(), 0);
        EXPECT_EQ(main.seq.ItemCount(), 4);
        main.seq.Update(0.5f); // plays on

        testing::internal::CaptureStderr();
        ASSERT_TRUE(main.seq.LoadSequence("Data/seq/main.seq", true)); // a load of its own
        EXPECT_EQ(testing::internal::GetCapturedStderr(), said);
        EXPECT_EQ(main.Nested(0)->_Sequence.ItemCount(), 2);
        EXPECT_EQ(main.Nested(1)->_Sequence.ItemCount(), 0);
    }
}

// The outer effect's TimeScale speeds its nested timeline up: nested time = scaled local time.
TEST(NestedSequence, TimeScaleSpeedsTheNestedTimeline)
{
    RegisterTestClasses();
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(
        dir, {{"Data/seq/main.seq", SeqJson({NestedJson("part", "Data/seq/inner.seq", 0, 600)})},
              {"Data/seq/inner.seq", SeqJson({ProbeJson("inner", 0, 900)})}}));
    MainTimeline main("Data/seq/main.seq");
    fxSequence* part = main.Nested(0);
    part->_fTimeScale = 3.f;
    for (int frame = 0; frame < 120; ++frame)
    {
        main.seq.Update(1.f / 60.f);
        ASSERT_EQ(part->_Sequence._fTime, part->_fTime) << frame;
    }
    EXPECT_NEAR(part->_Sequence._fTime, 6.f, 1e-3);
}

// A nested timeline's simulations are the frame's: two nested timelines that start ten days into
// their eye layers (a far move each) do one frame's budget of ticks between them, in play and in a
// rehearsal's frame alike; play then goes on with the ticks due in each.
TEST(NestedSequence, NestedSimulationsShareTheFramesBudget)
{
    RegisterTestClasses();
    rvTest::TempWorkDir dir;
    const std::string sSeek = ", \"Time Seek\" : 864000";
    ASSERT_TRUE(rvTest::BuildArchive(
        dir, {{"Data/seq/main.seq", SeqJson({NestedJson("a", "Data/seq/inner.seq", 0, 600, sSeek),
                                             NestedJson("b", "Data/seq/inner.seq", 0, 600, sSeek)})},
              {"Data/seq/inner.seq",
               SeqJson({"{ \"Class\" : \"rvEyesUniverse\", \"Properties\" : { \"Name\" : \"eyes\", "
                        "\"Start\" : 0, \"End\" : 60000000, \"Draw 0\" : false, \"Speed0\" : 7 } }"})}}));
    vector_display* pDisplay = nullptr;
    vector_display_create(&pDisplay, 64, 64);
    rvSceneDisplay::_pCurrentDisplay = pDisplay;
    const long nFrameTicks = rvSimulationTicks::Affordable(0.0); // the eyes' ticks cost the clock's own
    const long nTarget = rvSimulationTicks::TickAt(864000.0);
    for (const bool bRehearsal : {false, true})
    {
        SCOPED_TRACE(bRehearsal ? "a rehearsal's frame" : "play");
        MainTimeline main("Data/seq/main.seq");
        auto eyes = [&main](int i)
        {
            EXPECT_EQ(main.Nested(i)->_Sequence.ItemCount(), 1);
            return static_cast<rvEyesUniverse*>(main.Nested(i)->_Sequence._apEffects[0]);
        };
        if (bRehearsal)
        {
            std::vector<const fxBase*> apItems = {main.Nested(0), main.Nested(1), eyes(0), eyes(1)};
            std::sort(apItems.begin(), apItems.end());
            main.seq.RehearseAt(0.f, apItems);
        }
        else
            main.seq.Update(0.f);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(eyes(i)->_eState, State_EffectStarted) << i;
            EXPECT_EQ(eyes(i)->_Ticks.Done(), nTarget) << i;
        }
        EXPECT_EQ(eyes(0)->_Run.Count() + eyes(1)->_Run.Count(), nFrameTicks);
        if (bRehearsal) continue;
        main.seq.Update(0.25f); // (floats 864,000 s in are 1/16 s apart)
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(eyes(i)->_Run.Count(), 15) << i;
    }
    rvSceneDisplay::_pCurrentDisplay = nullptr;
    vector_display_destroy(pDisplay);
}
