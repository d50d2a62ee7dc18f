// The timeline's per-frame pass, its moves and its queries, on probe effects.
#include "Factory/AttribDesc.h"
#include "Factory/Drivers/KeyFrameDriver.h"
#include "Sequencer/rvSequence.h"
#include "TestClasses.h"
#include "TestSupport.h"
#include "rvSceneDisplay.h"

#include <cmath>
#include <map>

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

// A probe of a class of its own: its first frames meet other states than another class's. The
// class has a number, "Size": probes that differ in it are not copies of each other.
fxProbe* AddOfKind(Timeline& tl, const char* kind, int start, int end, const std::string& name, float size = 0.f)
{
    // Held for the whole process, as the factory holds the registered classes' descriptors.
    static auto* s_kinds = new std::map<std::string, fxDescriptor*>();
    fxDescriptor*& d = (*s_kinds)[kind];
    if (!d)
    {
        d = new fxDescriptor(fxBase::GetDescriptor(), kind, &fxProbe::Create);
        d->Add(TYPE_FLOAT, "Size", rvOffsetOf<fxProbe>(&fxProbe::_fSize));
    }
    fxProbe* p = static_cast<fxProbe*>(fxProbe::Create(d));
    p->_nStart = start;
    p->_nEnd = end;
    p->_sName = name;
    p->_fSize = size;
    tl.seq.AddEffect(p);
    p->SetState(State_DemoStarted);
    p->SetState(State_SequenceStarted);
    return p;
}

std::string Describe(const std::vector<rvSequence::RehearsalFrame>& frames)
{
    std::string s;
    for (const rvSequence::RehearsalFrame& f : frames)
    {
        s += std::to_string(f.fTime * 60.f) + ":";
        for (int i : f.anItems)
            s += " " + std::to_string(i);
        s += "\n";
    }
    return s;
}

void ExpectFrames(const std::vector<rvSequence::RehearsalFrame>& frames,
                  const std::vector<std::pair<float, std::vector<int>>>& expected)
{
    SCOPED_TRACE(Describe(frames));
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t i = 0; i < frames.size(); ++i)
    {
        EXPECT_NEAR(frames[i].fTime * 60.f, expected[i].first, 1e-3f) << "frame " << i;
        EXPECT_EQ(frames[i].anItems, expected[i].second) << "frame " << i;
    }
}

// The rehearsal behind the loading bar plays what plays, each kind of first use once: the first
// effect of a kind to play is visited two frames into its window and, while it still fades in
// then, half a second in (at most its middle, a window that starts before 0 s counted from 0 s);
// what never plays, what is heard and what sets the stage get no visit of their own.
TEST(Sequence, RehearsalVisitsTheFirstOfEachKindToPlay)
{
    RegisterTestClasses();
    Timeline tl;
    AddOfKind(tl, "kindA", 300, 900, "a late");                 // 0: a kind met earlier by item 1
    AddOfKind(tl, "kindA", 60, 600, "a");                       // 1: frames 62 and 90
    AddOfKind(tl, "kindB", -120, -60, "before 0 s");            // 2: never plays
    AddOfKind(tl, "kindC", -60, 60, "across 0 s");              // 3: from 0 s: frames 2 and 30
    AddOfKind(tl, "kindD", 200, 200, "empty");                  // 4
    fxProbe* music = AddOfKind(tl, "kindE", 0, 600, "music");   // 5
    music->_bSound = true;
    fxProbe* fadeless = AddOfKind(tl, "kindA", 400, 500, "a"); // 6: no fade-in: a kind of its own, one visit
    fadeless->_fFadeIn = 0.f;
    Json::Value camera;
    camera["Class"] = "fxCamera";
    camera["Properties"]["Name"] = "camera";
    camera["Properties"]["Start"] = 0;
    camera["Properties"]["End"] = 600;
    fxBase* stage = Factory::EffectFromJson(camera, "test");
    ASSERT_NE(stage, nullptr);
    tl.seq.AddEffect(stage); // 7
    ExpectFrames(tl.seq.RehearsalFrames(), {{2.f, {3}}, {30.f, {3}}, {62.f, {1}}, {90.f, {1}}, {402.f, {6}}});

    // A visit plays the effects it names and those that set the stage; the rest is stopped, and
    // what is heard is never started. The play head stays.
    // The camera draws into the current buffer's matrices: "Default", without GL.
    rvSceneDisplay::_pCurrentBuffer = &rvSceneDisplay::_DefaultBuffer;
    tl.seq._fTime = 7.f;
    tl.seq.RehearseAt(62.f / 60.f, {1});
    fxProbe* a = static_cast<fxProbe*>(tl.seq._apEffects[1]);
    fxProbe* late = static_cast<fxProbe*>(tl.seq._apEffects[0]);
    EXPECT_EQ(a->_eState, State_EffectStarted);
    EXPECT_NEAR(a->_fRenderedAt, 2.f / 60.f, 1e-5f);
    EXPECT_EQ(stage->_eState, State_EffectStarted) << "the stage is set in every visit";
    EXPECT_EQ(music->_eState, State_SequenceStarted);
    tl.seq.RehearseAt(402.f / 60.f, {6});
    EXPECT_EQ(fadeless->_eState, State_EffectStarted);
    EXPECT_EQ(a->_eState, State_SequenceStarted) << "left behind: stopped";
    EXPECT_EQ(a->Count("FxStop"), 1);
    EXPECT_EQ(late->_eState, State_SequenceStarted) << "its window holds the time, but it is not visited";
    EXPECT_EQ(late->_nRenders, 0);
    EXPECT_EQ(music->_nRenders, 0);
    EXPECT_EQ(music->Count("FxStart"), 0);
    EXPECT_FLOAT_EQ(tl.seq._fTime, 7.f);
    EXPECT_FALSE(tl.seq._bPlaying);
    tl.seq.Clear();
    rvSceneDisplay::_pCurrentBuffer = nullptr;
}

// The kind of a first use: the class and its switches, the fade-in, and the render target made
// current before it in the list while it starts.
TEST(Sequence, RehearsalTellsKindsByTheTargetTheyDrawInto)
{
    RegisterTestClasses();
    Timeline tl;
    auto add = [&tl](const char* cls, int start, int end, bool clear) {
        Json::Value item;
        item["Class"] = cls;
        item["Properties"]["Name"] = std::string(cls) + std::to_string(start);
        item["Properties"]["Start"] = start;
        item["Properties"]["End"] = end;
        if (std::string(cls) == "fxBufferDisplay") item["Properties"]["Clear"] = clear;
        fxBase* fx = Factory::EffectFromJson(item, "test");
        tl.seq.AddEffect(fx);
        return fx;
    };
    AddOfKind(tl, "kindA", 0, 60, "a in Default");             // 0
    add("fxBufferDisplay", 60, 240, true);                      // 1
    AddOfKind(tl, "kindA", 60, 120, "a in a buffer");          // 2
    AddOfKind(tl, "kindA", 120, 180, "a in the same buffer");  // 3
    add("fxBufferDefault", 180, 240, false);                   // 4
    AddOfKind(tl, "kindA", 180, 240, "a back in Default");     // 5
    add("fxBufferDisplay", 240, 300, false);                   // 6
    AddOfKind(tl, "kindA", 240, 300, "a in a buffer kept");    // 7
    EXPECT_EQ(tl.seq.FirstUseKey(2, 1.1f), tl.seq.FirstUseKey(3, 2.1f));
    EXPECT_NE(tl.seq.FirstUseKey(0, 0.1f), tl.seq.FirstUseKey(2, 1.1f));
    EXPECT_EQ(tl.seq.FirstUseKey(0, 0.1f), tl.seq.FirstUseKey(5, 3.1f));
    EXPECT_NE(tl.seq.FirstUseKey(2, 1.1f), tl.seq.FirstUseKey(7, 4.1f)) << "a buffer cleared or not";
    ExpectFrames(tl.seq.RehearsalFrames(), {{2.f, {0}}, {30.f, {0}}, {62.f, {2}}, {90.f, {2}}, {242.f, {7}},
                                            {270.f, {7}}});
}

// The other effects of a kind met before are followed up after the first uses: each gets the frame
// two frames into its window (shared by what starts with it), for a loading pass to play while its
// budget lasts, the frames where most effects start first; what never plays and what copies an
// effect met before (its numbers too) gets none.
TEST(Sequence, RehearsalFollowsUpTheOtherEffectsOfAKind)
{
    Timeline tl;
    AddOfKind(tl, "kindA", 60, 600, "a", 1.f);                 // 0: the kind's first use
    AddOfKind(tl, "kindA", 120, 600, "a again", 2.f);          // 1
    AddOfKind(tl, "kindB", 120, 600, "b", 1.f);                // 2: a kind of its own
    AddOfKind(tl, "kindA", 120, 300, "a beside it", 3.f);      // 3: shares item 1's frame
    AddOfKind(tl, "kindA", -120, -60, "a before 0 s", 4.f);    // 4: never plays
    fxProbe* late = AddOfKind(tl, "kindA", 300, 600, "a late", 5.f); // 5
    AddOfKind(tl, "kindA", 90, 600, "a alone, earlier", 6.f);  // 6: after the frame of two
    AddOfKind(tl, "kindA", 400, 600, "a copy of 0", 1.f);      // 7: copies...
    fxProbe* copy = AddOfKind(tl, "kindA", 420, 600, "a copy of 5", 5.f); // 8
    AddOfKind(tl, "kindA", 440, 460, "a copy of 6", 6.f);      // 9: ...their windows aside
    AddOfKind(tl, "kindA", 480, 600, "a copy of 4", 4.f);      // 10: 4 never played: not a copy
    fxProbe* other = AddOfKind(tl, "kindA", 540, 600, "5 driven otherwise", 5.f); // 11
    // The same keys (each key has an id of its own) on 5 and 8, another value on 11.
    auto drive = [](fxProbe* fx, float value) {
        AttribDesc* size = fx->_pDescriptor->FindAttrib("Size");
        static_cast<KeyFrameDriver*>(fx->SetDriver(size, NoneDriver::DRIVER_KEYFRAME))->AddKey(1.f, value);
    };
    drive(late, 2.f);
    drive(copy, 2.f);
    drive(other, 3.f);
    ASSERT_NE(static_cast<KeyFrameDriver*>(late->_apAttribDrivers[0])->_aKeys[0]._nId,
              static_cast<KeyFrameDriver*>(copy->_apAttribDrivers[0])->_aKeys[0]._nId);
    std::vector<rvSequence::RehearsalFrame> followUps;
    ExpectFrames(tl.seq.RehearsalFrames(&followUps), {{62.f, {0}}, {90.f, {0}}, {122.f, {2}}, {150.f, {2}}});
    ExpectFrames(followUps, {{122.f, {1, 3}}, {92.f, {6}}, {302.f, {5}}, {482.f, {10}}, {542.f, {11}}});
}

// Visits less than a frame apart share a frame; a frame and a half or more apart, each has its own.
TEST(Sequence, RehearsalMergesVisitsWithinAFrame)
{
    struct Case
    {
        int startB, endB;
        std::vector<std::pair<float, std::vector<int>>> expected;
    };
    // Item 0 (kindA, 60..600) is visited at frames 62 and 90.
    const Case cases[] = {
        {62, 63, {{62.f, {0, 1}}, {90.f, {0}}}},          // 62.5: half a frame after 62
        {61, 63, {{62.f, {0, 1}}, {90.f, {0}}}},          // 62: the same time
        {63, 64, {{62.f, {0}}, {63.5f, {1}}, {90.f, {0}}}}, // 63.5: a frame and a half after
        {61, 64, {{62.f, {0, 1}}, {90.f, {0}}}},          // 62.5 (its middle) twice
        {62, 66, {{62.f, {0}}, {64.f, {1}}, {90.f, {0}}}}, // 64: two frames after
        {88, 600, {{62.f, {0}}, {90.f, {0, 1}}, {118.f, {1}}}}, // 90: the same time as item 0's second
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.startB) + ".." + std::to_string(c.endB));
        Timeline tl;
        AddOfKind(tl, "kindA", 60, 600, "a");
        AddOfKind(tl, "kindB", c.startB, c.endB, "b");
        ExpectFrames(tl.seq.RehearsalFrames(), c.expected);
    }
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

TEST(Sequence, LengthFollowsStartAndEndChanges)
{
    Timeline tl;
    fxProbe* a = tl.Add(0, 60);
    EXPECT_EQ(tl.seq.LastFrame(), 60);
    a->_nEnd = 120; // edited in the attribute editor
    EXPECT_EQ(tl.seq.LastFrame(), 120);
    tl.Play();
    tl.seq.Update(1.5f); // past the old end: keeps playing
    EXPECT_TRUE(tl.seq._bPlaying);
    EXPECT_EQ(a->_eState, State_EffectStarted);

    fxProbe* b = tl.Add(0, 30);
    b->_nEnd = 250;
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
        a->_nStart = 100;
        a->_nEnd = 200;
        EXPECT_EQ((tl.seq.*c.move)(0, c.delta), c.applied) << c.what;
        EXPECT_EQ(a->_nStart, c.start) << c.what;
        EXPECT_EQ(a->_nEnd, c.end) << c.what;
    }
    EXPECT_EQ(tl.seq.MoveItem(7, 10), 0);
    EXPECT_EQ(tl.seq.MoveItemStart(-1, 10), 0);

    tl.seq._fTime = 1.5f;
    a->_nStart = 100;
    a->_nEnd = 200;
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
    int *start = nullptr, *end = nullptr;
    tl.seq.ItemBar(0, &start, &end, nullptr, nullptr);
    EXPECT_EQ(start, &first->_nStart);
    EXPECT_EQ(end, &first->_nEnd);
    EXPECT_STREQ(tl.seq.ItemLabel(2), "other");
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
    seq.Clear();
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(seq._anSelected.empty());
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
