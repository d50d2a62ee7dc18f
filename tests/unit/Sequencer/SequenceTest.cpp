// The timeline's per-frame pass, its moves and its queries, on probe effects.
#include "Factory/AttribDesc.h"
#include "Factory/Drivers/KeyFrameDriver.h"
#include "Sequencer/rvSequence.h"
#include "TestClasses.h"
#include "TestSupport.h"
#include "rvStop.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// A playing timeline, started the way the player starts its main timeline.
struct Timeline
{
    rvSequence seq{false};
    ~Timeline() { seq.Clear(); }

    fxProbe* Add(int start, int end, const std::string& name = "probe")
    {
        fxProbe* p = fxProbe::Make(start, end, name);
        seq.AddEffect(p);
        p->SetState(State_DemoStarted);
        p->SetState(State_SequenceStarted);
        return p;
    }
    void Play()
    {
        seq._fTime = 0.f;
        seq._bPlaying = true;
    }
    // Places the play head without playing and runs one pass.
    void At(float t)
    {
        seq._bPlaying = false;
        seq._fTime = t;
        seq.Update(0.f);
    }
};
} // namespace

TEST(Sequence, WindowIsStartIncludedEndExcluded)
{
    Timeline tl;
    fxProbe* fx = tl.Add(60, 120);
    fxProbe* empty = tl.Add(90, 90);
    fxProbe* reversed = tl.Add(100, 80);
    const struct
    {
        float t;
        bool inside;
    } cases[] = {
        {std::nextafter(1.f, 0.f), false},
        {60 / 60.0f, true},
        {1.5f, true},
        {std::nextafter(2.f, 0.f), true},
        {120 / 60.0f, false},
        {0.f, false},
        {5.f, false},
    };
    for (const auto& c : cases)
    {
        tl.At(c.t);
        EXPECT_EQ(fx->_eState == State_EffectStarted, c.inside) << "t=" << c.t;
        EXPECT_EQ(empty->_eState, State_SequenceStarted) << "End == Start never runs, t=" << c.t;
        EXPECT_EQ(reversed->_eState, State_SequenceStarted) << "End < Start never runs, t=" << c.t;
    }
    EXPECT_EQ(empty->_nRenders + reversed->_nRenders, 0);
}

TEST(Sequence, EnteringEffectCatchesUpToTheTimeSinceItsStart)
{
    Timeline tl;
    fxProbe* fx = tl.Add(60, 600);
    tl.Play();
    tl.seq.Update(1.5f);
    EXPECT_EQ(fx->_eState, State_EffectStarted);
    EXPECT_EQ(fx->Count("FxStart"), 1);
    EXPECT_FLOAT_EQ(fx->_fRenderedAt, 0.5f);
    tl.seq.Update(0.25f);
    EXPECT_FLOAT_EQ(fx->_fRenderedAt, 0.75f);
}

TEST(Sequence, EndWithoutLoopStopsAtTheLastFrame)
{
    Timeline tl;
    fxProbe* a = tl.Add(0, 60);
    fxProbe* b = tl.Add(30, 45);
    tl.Play();
    for (int i = 0; i < 4; ++i)
        tl.seq.Update(0.25f);
    // Exactly at the end: still playing (the end is passed only when strictly greater).
    EXPECT_FLOAT_EQ(tl.seq._fTime, 1.0f);
    EXPECT_TRUE(tl.seq._bPlaying);
    tl.seq.Update(0.25f);
    EXPECT_FALSE(tl.seq._bPlaying);
    EXPECT_EQ(tl.seq._fTime, 1.0f);
    EXPECT_EQ(a->_eState, State_DemoStarted);
    EXPECT_EQ(b->_eState, State_DemoStarted);
    tl.seq.Update(0.25f); // stays put
    EXPECT_EQ(tl.seq._fTime, 1.0f);
}

TEST(Sequence, LoopRestartsAtZeroThroughDemoStarted)
{
    Timeline tl;
    fxProbe* a = tl.Add(0, 60);
    tl.seq._bLoop = true;
    tl.Play();
    for (int i = 0; i < 4; ++i)
        tl.seq.Update(0.3f); // 1.2 s: passes the end once
    EXPECT_TRUE(tl.seq._bPlaying);
    EXPECT_EQ(a->Count("SeqStop"), 1);
    EXPECT_EQ(a->Count("SeqStart"), 2);
    EXPECT_EQ(a->_eState, State_SequenceStarted);
    EXPECT_EQ(tl.seq._fTime, 0.f); // the overshoot is dropped
    tl.seq.Update(0.1f);
    EXPECT_EQ(a->_eState, State_EffectStarted);
    EXPECT_FLOAT_EQ(a->_fRenderedAt, 0.1f);
}

TEST(Sequence, SeekSnapsToAWholeFrameAndClampsToTheEffect)
{
    Timeline tl;
    fxProbe* fx = tl.Add(60, 180);
    tl.At(1.2f);
    ASSERT_EQ(fx->_eState, State_EffectStarted);

    tl.seq.Seek(1.5f + 0.004f); // local 0.504 s -> frame 30
    tl.seq.Update(0.f);
    ASSERT_EQ(fx->_afSeeks.size(), 1u);
    EXPECT_EQ(fx->_fTime, 30 / 60.f);

    fx->_fTimeScale = 2.f; // local 1.5 x 2 = 3 s, clamped to the 2 s duration
    tl.seq.Seek(2.5f);
    tl.seq.Update(0.f);
    EXPECT_EQ(fx->_fTime, 2.f);

    tl.seq.Seek(0.5f); // before Start: leaves the running state, no seek handed over
    tl.seq.Update(0.f);
    EXPECT_EQ(fx->_eState, State_SequenceStarted);
    EXPECT_EQ(fx->_afSeeks.size(), 2u);

    tl.seq.Update(0.f); // a seek lasts one update
    EXPECT_FALSE(tl.seq._bSeek);
}

// The scaled local time lands exactly on (t - Start) x TimeScale every frame, for any scale.
TEST(Sequence, TimeScaleLandsExactlyOnItsTarget)
{
    for (float scale : {0.3f, 0.5f, 1.f, 2.5f, 3.f, 7.f})
    {
        Timeline tl;
        fxProbe* fx = tl.Add(30, 630);
        fx->_fTimeScale = scale;
        tl.Play();
        for (int frame = 0; frame < 300; ++frame)
        {
            tl.seq.Update(1.f / 60.f);
            if (fx->_eState != State_EffectStarted) continue;
            const float start = 30 / 60.0f;
            const float want = std::min(std::max((tl.seq._fTime - start) * scale, 0.f), fx->GetDuration());
            ASSERT_EQ(fx->_fTime, want) << "scale " << scale << " frame " << frame;
        }
        EXPECT_NEAR(fx->_fTime, std::min((5.f - 0.5f) * scale, 10.f), 1e-3) << scale;
    }
}

// The length (what the widget draws, where play ends) follows a window changed after the windows
// were indexed, however it changed: through its attribute (the attribute editor, a driver) or the
// effect's setters.
TEST(Sequence, LengthFollowsStartAndEndChanges)
{
    fxBase::RegisterAttributes();
    Timeline tl;
    fxProbe* a = tl.Add(0, 60);
    EXPECT_EQ(tl.seq.LastFrame(), 60);
    tl.At(0.f); // the windows indexed
    a->_pDescriptor->FindAttrib("End")->SetInt(a, 120);
    EXPECT_EQ(tl.seq.LastFrame(), 120);
    tl.Play();
    tl.seq.Update(1.5f); // past the old end: keeps playing
    EXPECT_TRUE(tl.seq._bPlaying);
    EXPECT_EQ(a->_eState, State_EffectStarted);
    a->SetEnd(100);
    EXPECT_EQ(tl.seq.LastFrame(), 100);
    a->SetEnd(120);

    fxProbe* b = tl.Add(0, 30);
    b->SetEnd(250);
    // At the last frame a move to the right applies nothing; it never goes backwards.
    EXPECT_EQ(tl.seq.MoveItem(1, 50), 0);
    EXPECT_EQ(b->_nStart, 0);
    EXPECT_EQ(b->_nEnd, 250);
    EXPECT_EQ(tl.seq.MoveItem(0, 500), 130);
    EXPECT_EQ(a->_nEnd, 250);
    tl.seq.DeleteItem(1);
    EXPECT_EQ(tl.seq.LastFrame(), 250);
}

// A load adds its items one by one: the end follows each item added (without a walk over the
// list), and a cleared timeline starts again from 0.
TEST(Sequence, TheEndIsKeptAsItemsAreAdded)
{
    rvSequence seq(false);
    const struct
    {
        int end;
        int frameMax; // after the item is added
    } adds[] = {{120, 120}, {60, 120}, {300, 300}, {-10, 300}};
    for (const auto& add : adds)
    {
        seq.AddEffect(fxProbe::Make(0, add.end));
        EXPECT_EQ(seq._nFrameMax, add.frameMax) << "an item ending at " << add.end;
    }
    seq.Clear();
    EXPECT_EQ(seq._nFrameMax, 0);
    seq.AddEffect(fxProbe::Make(0, 30));
    EXPECT_EQ(seq._nFrameMax, 30);
    seq.Clear();
}

TEST(Sequence, MovesClampToTheTimeline)
{
    Timeline tl;
    fxProbe* a = tl.Add(100, 200);
    tl.Add(0, 400);
    const struct
    {
        const char* what;
        int (rvSequence::*move)(int, int);
        int delta, applied, start, end;
    } cases[] = {
        {"start far left", &rvSequence::MoveItemStart, -1000, -100, 0, 200},
        {"start far right", &rvSequence::MoveItemStart, 1000, 99, 199, 200},
        {"end far left", &rvSequence::MoveItemEnd, -1000, -99, 100, 101},
        {"end far right", &rvSequence::MoveItemEnd, 1000, 200, 100, 400},
        {"move far left", &rvSequence::MoveItem, -1000, -100, 0, 100},
        {"move far right", &rvSequence::MoveItem, 1000, 200, 300, 400},
    };
    for (const auto& c : cases)
    {
        a->SetStart(100);
        a->SetEnd(200);
        EXPECT_EQ((tl.seq.*c.move)(0, c.delta), c.applied) << c.what;
        EXPECT_EQ(a->_nStart, c.start) << c.what;
        EXPECT_EQ(a->_nEnd, c.end) << c.what;
    }
    EXPECT_EQ(tl.seq.MoveItem(7, 10), 0);
    EXPECT_EQ(tl.seq.MoveItemStart(-1, 10), 0);

    tl.seq._fTime = 1.5f;
    a->SetStart(100);
    a->SetEnd(200);
    EXPECT_EQ(tl.seq.MoveItemToTime(0), -10);
    EXPECT_EQ(a->_nStart, 90);
    EXPECT_EQ(a->_nEnd, 190);
}

TEST(Sequence, MoveInListStopsAtTheEndsAndKeepsTheSelection)
{
    Timeline tl;
    fxProbe* a = tl.Add(0, 10, "a");
    tl.Add(0, 10, "b");
    fxProbe* c = tl.Add(0, 10, "c");
    tl.seq._anSelected = {0, 2};
    EXPECT_EQ(tl.seq.MoveItemInList(0, 5, true), 2);
    EXPECT_EQ(tl.seq._apEffects[2], a);
    EXPECT_EQ(tl.seq._anSelected, (std::vector<int>{2, 1})); // still a and c
    EXPECT_EQ(tl.seq._apEffects[1], c);
    EXPECT_EQ(tl.seq.MoveItemInList(2, -9, false), -2);
    EXPECT_EQ(tl.seq._apEffects[0], a);
    EXPECT_EQ(tl.seq._anSelected, (std::vector<int>{2, 1}));
}

TEST(Sequence, QueriesByNameSelectionAndBoundaries)
{
    Timeline tl;
    fxProbe* first = tl.Add(100, 200, "twin");
    tl.Add(50, 300, "twin");
    tl.Add(50, 300, "other");
    EXPECT_EQ(tl.seq.FindEffect("twin"), first);
    EXPECT_EQ(tl.seq.FindEffect("twi"), nullptr);
    EXPECT_EQ(tl.seq.GetFirstSelected({0, 1, 2}), 1); // ties: the earlier entry wins
    EXPECT_EQ(tl.seq.GetLastSelected({2, 0, 1}), 2);
    EXPECT_EQ(tl.seq.GetFirstSelected({}), -1);
    EXPECT_EQ(tl.seq.PrevBoundary(100), 50);
    EXPECT_EQ(tl.seq.PrevBoundary(50), 0);
    EXPECT_EQ(tl.seq.NextBoundary(100), 200);
    EXPECT_EQ(tl.seq.NextBoundary(300), 300);
    const int *start = nullptr, *end = nullptr;
    tl.seq.ItemBar(0, &start, &end, nullptr, nullptr);
    EXPECT_EQ(start, &first->_nStart);
    EXPECT_EQ(end, &first->_nEnd);
    EXPECT_STREQ(tl.seq.ItemLabel(2), "other");
}

// Looked up by an index of the names: each change the list or a name goes through after a lookup
// is seen by the next one, as a walk of the list would see it, whether the effect renamed is
// selected or not.
TEST(Sequence, FindingByNameFollowsRenamesAndListChanges)
{
    fxBase::RegisterAttributes();
    Timeline tl;
    fxProbe* a = tl.Add(0, 10, "a");
    fxProbe* b = tl.Add(0, 10, "b");
    fxProbe* c = tl.Add(0, 10, "a");
    AttribDesc* name = a->_pDescriptor->FindAttrib("Name");
    ASSERT_EQ(tl.seq.FindEffect("a"), a);

    // Renamed through the attribute (the attribute editor's row, a rehearsal putting values back),
    // none of them selected.
    ASSERT_TRUE(tl.seq._anSelected.empty());
    name->SetString(c, "c");
    EXPECT_EQ(tl.seq.FindEffect("c"), c);
    name->SetString(a, "b"); // now before the other "b"
    EXPECT_EQ(tl.seq.FindEffect("b"), a);
    EXPECT_EQ(tl.seq.FindEffect("a"), nullptr); // its old name found at an effect renamed since
    name->SetString(a, "a");
    EXPECT_EQ(tl.seq.FindEffect("a"), a);
    // Selected or not makes no difference.
    tl.seq._anSelected = {0};
    c->SetName("a");
    a->SetName("q");
    tl.seq._anSelected.clear();
    EXPECT_EQ(tl.seq.FindEffect("a"), c);
    EXPECT_EQ(tl.seq.FindEffect("q"), a);
    a->SetName("a");
    c->SetName("c");

    EXPECT_EQ(tl.seq.FindEffect("b"), b); // indexed at its place
    tl.seq.MoveItemInList(1, -1, false);  // b first
    EXPECT_EQ(tl.seq.FindEffect("b"), b);
    b->SetName("a");
    EXPECT_EQ(tl.seq.FindEffect("a"), b);
    tl.seq.DeleteItem(0);
    EXPECT_EQ(tl.seq.FindEffect("a"), a);
    // A delete and an add that leave the list's length and storage as they were.
    tl.seq.DeleteItem(0);
    fxProbe* d = tl.Add(0, 10, "d");
    EXPECT_EQ(tl.seq.FindEffect("d"), d);
    EXPECT_EQ(tl.seq.FindEffect("c"), c);
}

TEST(Sequence, ClearAndDeleteTakeEffectsDownAndDeleteThem)
{
    rvSequence seq(false);
    int deleted = 0;
    fxProbe* a = fxProbe::Make(0, 60);
    fxProbe* b = fxProbe::Make(0, 90);
    a->_pDeleted = b->_pDeleted = &deleted;
    seq.AddEffect(a);
    seq.AddEffect(b);
    EXPECT_EQ(a->_pSequence, &seq);
    a->SetState(State_EffectStarted);
    seq.DeleteItem(0);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(seq.ItemCount(), 1);
    seq._anSelected = {0};
    ASSERT_EQ(seq.FindEffect("probe"), b);
    seq.Clear();
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(seq._anSelected.empty());
    EXPECT_EQ(seq.FindEffect("probe"), nullptr);
}

TEST(SequenceDeathTest, ProgrammingErrorsAssert)
{
    rvSequence seq(false);
    EXPECT_DEATH(seq.AddEffect(nullptr), "pEffect");
    EXPECT_DEATH(seq.ItemLabel(0), "index>=0");
    EXPECT_DEATH(seq.GetFirstSelected({3}), "fx");
}

// With global keys, moving an effect's Start shifts its keys against the move so that they keep
// their timeline time; with local keys they travel with the effect.
TEST(Sequence, GlobalKeysKeepTheirTimelineTime)
{
    fxBase::RegisterAttributes();
    Timeline tl;
    fxProbe* fx = tl.Add(60, 600);
    tl.Add(0, 1200);
    AttribDesc* fade = fx->_pDescriptor->FindAttrib("FadeIn");
    ASSERT_TRUE(fade);
    KeyFrameDriver* keys = static_cast<KeyFrameDriver*>(fx->SetDriver(fade, NoneDriver::DRIVER_KEYFRAME));
    ASSERT_TRUE(keys);
    keys->AddKey(1.f, 0.5f);

    rvSequence::_bLocalKeys = true;
    EXPECT_EQ(tl.seq.MoveItem(0, 60), 60);
    EXPECT_FLOAT_EQ(keys->_aKeys[0]._fTime, 1.f);

    rvSequence::_bLocalKeys = false;
    EXPECT_EQ(tl.seq.MoveItem(0, 60), 60);
    EXPECT_FLOAT_EQ(keys->_aKeys[0]._fTime, 0.f);
    EXPECT_EQ(tl.seq.MoveItemStart(0, -30), -30);
    EXPECT_FLOAT_EQ(keys->_aKeys[0]._fTime, 0.5f);
    EXPECT_EQ(tl.seq.MoveItemEnd(0, 30), 30); // the end does not move keys
    EXPECT_FLOAT_EQ(keys->_aKeys[0]._fTime, 0.5f);
    tl.seq._fTime = 0.f;
    tl.seq.MoveItemToTime(0); // neither does a jump to the play head
    EXPECT_FLOAT_EQ(keys->_aKeys[0]._fTime, 0.5f);
    rvSequence::_bLocalKeys = true;
}

TEST(Sequence, AddItemCreatesARegisteredClassAtThePlayHeadAfterTheSelection)
{
    RegisterTestClasses();
    Timeline tl;
    tl.Add(0, 60, "a");
    tl.Add(0, 60, "b");
    const int probe = tl.seq.TypeIndexOf("fxProbe");
    ASSERT_GE(probe, 0);
    EXPECT_STREQ(tl.seq.TypeName(probe), "fxProbe");
    EXPECT_EQ(tl.seq.TypeCount(), (int)Factory::_pInstance->_apDescriptors.size());
    EXPECT_EQ(tl.seq.TypeIndexOf("fxSequence"), 9);
    EXPECT_EQ(tl.seq.TypeIndexOf(nullptr), -1);
    EXPECT_EQ(tl.seq.TypeIndexOf("fxNoSuchClass"), -1);

    tl.seq._fTime = 2.f;
    tl.seq._anSelected = {0};
    const int index = tl.seq.AddItem(probe);
    ASSERT_EQ(index, 1);
    fxBase* fx = tl.seq._apEffects[1];
    EXPECT_EQ(fx->_eState, State_DemoStarted);
    EXPECT_EQ(fx->_nStart, 120);
    EXPECT_EQ(fx->_nEnd, 720);
    EXPECT_EQ(tl.seq.LastFrame(), 720);
    EXPECT_EQ(tl.seq._anSelected, std::vector<int>{0});
    unsigned int colour = 0;
    int type = -1;
    tl.seq.ItemBar(1, nullptr, nullptr, &type, &colour);
    EXPECT_EQ(type, probe);
    EXPECT_EQ(colour, TIMELINE_COLORS[probe % 24]);

    // A class whose code is not part of the program creates nothing.
    const int absent = tl.seq.TypeIndexOf("fxCircle");
    if (absent >= 0 && !Factory::_pInstance->_apDescriptors[absent]->_pfnCreate)
    {
        EXPECT_EQ(tl.seq.AddItem(absent), -1);
    }
}

// An effect's driver moves its window as it plays (it is applied at the effect's start and at each
// step). Once the effect has stopped, only the index of the windows can find it again: a later
// pass at a time its new window holds, and its old one does not, starts it.
TEST(Sequence, AWindowMovedByADriverIsVisitedWhereItNowLies)
{
    fxBase::RegisterAttributes();
    Timeline tl;
    fxProbe* fx = tl.Add(0, 60, "driven");
    tl.Add(0, 1200, "long");
    auto* keys = static_cast<KeyFrameDriver*>(
        fx->SetDriver(fx->_pDescriptor->FindAttrib("End"), NoneDriver::DRIVER_KEYFRAME));
    ASSERT_TRUE(keys);
    keys->AddKey(0.f, 600.f); // End at 10 s
    tl.At(0.5f);
    ASSERT_EQ(fx->_nEnd, 600);
    tl.At(15.f); // past the window it was given: stopped
    EXPECT_EQ(fx->_eState, State_SequenceStarted);
    tl.At(5.f); // within it, past the one it had
    EXPECT_EQ(fx->_eState, State_EffectStarted);
    EXPECT_EQ(tl.seq.RunningEffects(), (std::vector<fxBase*>{fx, tl.seq._apEffects[1]}));
}

namespace
{
bool AskToStop()
{
    return true;
}
} // namespace

// A pass that ends early (in play a stop asked for during the frame; a rehearsal's frame whose
// budget is spent) keeps the running effects it did not reach among those the next pass visits:
// the next pass stops the one whose window no longer holds the time.
TEST(Sequence, APassEndedEarlyLeavesTheEffectsItDidNotReachToTheNext)
{
    for (const bool rehearsal : {false, true})
    {
        SCOPED_TRACE(rehearsal ? "a rehearsal's budget spent" : "a stop asked for in play");
        Timeline tl;
        fxProbe* a = tl.Add(0, 120, "a");
        fxProbe* b = tl.Add(0, 120, "b");
        fxProbe* gone = tl.Add(0, 60, "gone"); // its window ends at 1 s
        tl.At(0.5f);
        ASSERT_EQ(tl.seq.RunningEffects(), (std::vector<fxBase*>{a, b, gone}));
        if (rehearsal)
        {
            std::vector<const fxBase*> items{a, b, gone};
            std::sort(items.begin(), items.end());
            int asked = 0;
            tl.seq.RehearseAt(1.5f, items, [&] { return ++asked < 2; }); // a steps, then the frame ends
            EXPECT_EQ(asked, 2);
        }
        else
        {
            a->_pfnOnRender = [] { rvStop::pfnLoadingCheck = &AskToStop; };
            tl.At(1.5f);
            a->_pfnOnRender = nullptr;
            rvStop::pfnLoadingCheck = nullptr;
            rvStop::Reset();
        }
        EXPECT_EQ(gone->_eState, State_EffectStarted) << "not reached";
        tl.At(1.5f);
        EXPECT_EQ(gone->_eState, State_SequenceStarted);
        EXPECT_EQ(tl.seq.RunningEffects(), (std::vector<fxBase*>{a, b}));
    }
}
