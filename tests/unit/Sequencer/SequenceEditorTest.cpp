// The timeline editor window: its keys driven through a headless UI, and its commands
// (clone, import, placement, key jumps) on probe effects.
#include "Factory/AttribDesc.h"
#include "Factory/Factory.h"
#include "FileBrowser/rvFileBrowser.h"
#include "Factory/Drivers/KeyFrameDriver.h"
#include "Factory/fxDescriptor.h"
#include "Sequencer/ImCurveEdit.h"
#include "Sequencer/ImSequencer.h"
#include "Sequencer/rvCurveEdit.h"
#include "Sequencer/rvSequence.h"
#include "TestClasses.h"
#include "TestSupport.h"

#include <cmath>
#include <fstream>

namespace
{
// Key codes that index ImGuiIO::KeysDown; the constructor maps ImGui's navigation keys to them
// through io.KeyMap, so the sequencer's key checks see the keys that Frame sets down. Letter
// shortcuts ('K', 'S', 'F') are pressed by their character code instead.
enum Key
{
    Key_Left = 263,
    Key_Right = 262,
    Key_Up = 265,
    Key_Down = 264,
    Key_Home = 268,
    Key_End = 269,
    Key_Delete = 261,
    Key_Space = 32,
    Key_Enter = 257
};

// A timeline with its editor shown, probes a [60,120], b [200,300], c [400,600].
struct Editor
{
    // Declared first, so it is constructed before seq and destroyed after it; the timeline's
    // editor always has a live headless context.
    rvTest::ImGuiHeadless gui{1920.f, 1080.f};
    rvSequence seq{true};
    // Counts probe destructors: each probe made by Add points its _pDeleted here, so a test can
    // tell how many effects the timeline destroyed.
    int deleted = 0;

    // Registers the test classes and resets the sequencer and curve editor state before any frame
    // is drawn. Probes are only queued in pending here; Start puts them on the timeline.
    Editor()
    {
        RegisterTestClasses();
        ImSequencer::ResetState();
        ImCurveEdit::ResetState();
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_LeftArrow] = Key_Left;
        io.KeyMap[ImGuiKey_RightArrow] = Key_Right;
        io.KeyMap[ImGuiKey_UpArrow] = Key_Up;
        io.KeyMap[ImGuiKey_DownArrow] = Key_Down;
        io.KeyMap[ImGuiKey_Home] = Key_Home;
        io.KeyMap[ImGuiKey_End] = Key_End;
        io.KeyMap[ImGuiKey_Delete] = Key_Delete;
        io.KeyMap[ImGuiKey_Space] = Key_Space;
        io.KeyMap[ImGuiKey_Enter] = Key_Enter;
        for (const char* name : {"a", "b", "c"})
            Add(name);
        // The timeline is still empty, so Fx reads pending: a keeps Make's window [60,120], b
        // becomes [200,300] and c [400,600].
        Fx(1)->SetStart(200);
        Fx(1)->SetEnd(300);
        Fx(2)->SetStart(400);
        Fx(2)->SetEnd(600);
    }
    ~Editor()
    {
        // Runs before the members are destroyed, so deleted is still alive when Clear destroys the
        // probes.
        seq._bShowEditor = false;
        seq.Clear();
    }
    fxProbe* Add(const char* name)
    {
        fxProbe* p = fxProbe::Make(60, 120, name);
        p->_pDeleted = &deleted;
        pending.push_back(p);
        return p;
    }
    fxProbe* Fx(int i)
    {
        // Before Start the timeline holds no effects, so every index falls through to pending in
        // Add order.
        return i < (int)seq._apEffects.size() ? static_cast<fxProbe*>(seq._apEffects[i]) : pending[i];
    }
    void Start()
    {
        // Added in Add order, so the rows read a, b, c (then d when a test adds one).
        for (fxProbe* p : pending)
            seq.AddEffect(p);
        pending.clear();
    }
    std::string Names()
    {
        std::string s;
        // Names are single letters, so the joined string shows the row order, e.g. "acb" after b
        // and c swap.
        for (fxBase* fx : seq._apEffects)
            s += fx->_sName;
        return s;
    }
    // One frame of the window with a key (or none) going down, then one with it up.
    void Press(int key, bool ctrl = false)
    {
        // The shortcut acts on the down frame; the up frame releases the key with Ctrl still held
        // as given.
        Frame(key, ctrl);
        Frame(-1, ctrl);
    }
    // A browser put into a slot as its button would (inside the window), then a name typed
    // into its box and Enter. The window is not refocused meanwhile: the popup keeps the focus.
    void Browse(rvFileBrowser** slot, const char* title, const char* filter, const char* start,
                const char* name)
    {
        Open(slot, title, filter, start);
        // The characters are queued before the next frame, which feeds them to the name box; Enter
        // then confirms, and a last frame lets the window act on the result, which the tests read
        // as a cleared slot.
        for (const char* c = name; *c; ++c)
            ImGui::GetIO().AddInputCharacter((unsigned int)*c);
        Frame(-1, false, 0.f, false);
        Frame(Key_Enter, false, 0.f, false);
        Frame(-1, false, 0.f, false);
    }
    // Opens a browser and lets its name box take the keyboard.
    void Open(rvFileBrowser** slot, const char* title, const char* filter, const char* start)
    {
        // The "###" prefix makes ImGui identify the window by "Sequencer" alone, so the browser is
        // created inside a window of that ID.
        gui.NewFrame();
        ImGui::Begin("###Sequencer");
        *slot = new rvFileBrowser(title, filter, start);
        ImGui::End();
        seq.DrawWindow(0.f);
        gui.EndFrame();
        // An unfocused frame lets the browser's name box take the keyboard before any key is
        // pressed.
        Frame(-1, false, 0.f, false);
    }
    void Frame(int key, bool ctrl, float dt = 0.f, bool focus = true)
    {
        ImGuiIO& io = ImGui::GetIO();
        // Every key is released each frame, so a key is down only in the frame it is passed to.
        for (bool& down : io.KeysDown)
            down = false;
        if (key >= 0) io.KeysDown[key] = true;
        io.KeyCtrl = ctrl;
        // Cleared before drawing, so after the frame _bSeek shows only what this frame's keys did.
        seq._bSeek = false;
        gui.NewFrame();
        // Focus makes the window's shortcuts live; Browse and Open pass false so the popup keeps
        // the keyboard.
        if (focus) ImGui::SetNextWindowFocus();
        seq.DrawWindow(dt);
        gui.EndFrame();
    }
    std::vector<fxProbe*> pending;
};
} // namespace

// Times are frames at 60 per second and c ends the timeline at frame 600. Left at frame 0 and
// Right at 600 stay put, Home gives 0 and End 600, and with Ctrl these keys leave the time alone;
// a seek is flagged only when the frame changes.
TEST(SequenceEditor, TransportKeysMoveThePlayHead)
{
    const struct
    {
        int frame, key;
        bool ctrl;
        int expected;
    } cases[] = {
        {0, Key_Left, false, 0},      {10, Key_Left, false, 9},   {10, Key_Left, true, 10},
        {600, Key_Right, false, 600}, {10, Key_Right, false, 11}, {300, Key_Home, false, 0},
        {300, Key_End, false, 600},   {300, Key_Home, true, 300}, {10, Key_Right, true, 10},
        {300, Key_End, true, 300},
    };
    for (const auto& c : cases)
    {
        Editor e;
        e.Start();
        e.seq._fTime = c.frame / 60.f;
        e.Frame(c.key, c.ctrl);
        EXPECT_FLOAT_EQ(e.seq._fTime, c.expected / 60.f) << c.frame << " key " << c.key << " ctrl " << c.ctrl;
        EXPECT_EQ(e.seq._bSeek, c.expected != c.frame) << c.frame << " key " << c.key;
    }
}

// 10 s is frame 600, the end: Space there rewinds to 0 and plays without flagging a seek; at 2 s,
// while playing, Space pauses and keeps the time.
TEST(SequenceEditor, SpaceRestartsAFinishedTimeline)
{
    Editor e;
    e.Start();
    e.seq._fTime = 10.f; // the end
    e.Press(Key_Space);
    EXPECT_TRUE(e.seq._bPlaying);
    EXPECT_EQ(e.seq._fTime, 0.f);
    EXPECT_FALSE(e.seq._bSeek);
    e.seq._fTime = 2.f;
    e.Press(Key_Space);
    EXPECT_FALSE(e.seq._bPlaying);
    EXPECT_EQ(e.seq._fTime, 2.f);
}

// Ctrl+Down on row 1 swaps b and c ("acb") and the selection follows to row 2. With rows {2,1}
// ("b" and "c"), Ctrl+Up moves both one row up to "cba" and the selection becomes {1,0}, keeping
// its order.
TEST(SequenceEditor, UpAndDownMoveTheSelectionAndWithCtrlTheEffects)
{
    Editor e;
    e.Start();
    e.seq._anSelected = {0};
    e.Press(Key_Up); // already the first row
    EXPECT_EQ(e.seq._anSelected, std::vector<int>{0});
    e.Press(Key_Down);
    EXPECT_EQ(e.seq._anSelected, std::vector<int>{1});
    EXPECT_EQ(e.Names(), "abc");
    e.Press(Key_Down, true);
    EXPECT_EQ(e.seq._anSelected, std::vector<int>{2});
    EXPECT_EQ(e.Names(), "acb");
    e.Press(Key_Down, true); // already the last row
    EXPECT_EQ(e.Names(), "acb");
    // Two adjacent rows move up together.
    e.seq._anSelected = {2, 1};
    e.Press(Key_Up, true);
    EXPECT_EQ(e.Names(), "cba");
    EXPECT_EQ(e.seq._anSelected, (std::vector<int>{1, 0}));
}

// Rows 1, 3 and 0 are b, d and a; row 3 is listed twice yet deleted once, so three destructors run
// and only c is left.
TEST(SequenceEditor, DeleteRemovesEverySelectedEffectOnce)
{
    Editor e;
    e.Add("d");
    e.Start();
    e.seq._pExportEffect = e.seq._apEffects[3];
    e.seq._anSelected = {1, 3, 0, 3};
    e.Press(Key_Delete);
    EXPECT_EQ(e.Names(), "c");
    EXPECT_EQ(e.deleted, 3);
    EXPECT_TRUE(e.seq._anSelected.empty());
    EXPECT_EQ(e.seq._pExportEffect, nullptr); // its pending export is dropped
}

// K writes a key at b's local time 0.5 s into its FadeIn driver. Ctrl+S saves to _sFile and starts
// a 3 s banner that a 0.5 s frame lowers to 2.5.
TEST(SequenceEditor, KKeysTheSelectedEffectsAndCtrlSSaves)
{
    rvTest::TempWorkDir dir;
    Editor e;
    e.Start();
    fxProbe* b = e.Fx(1);
    auto* keys = static_cast<KeyFrameDriver*>(
        b->SetDriver(b->_pDescriptor->FindAttrib("FadeIn"), NoneDriver::DRIVER_KEYFRAME));
    b->_fTime = 0.5f;
    e.seq._anSelected = {1};
    e.Press('K');
    ASSERT_EQ(keys->_aKeys.size(), 1u);
    EXPECT_FLOAT_EQ(keys->_aKeys[0]._fTime, 0.5f);

    e.seq._sFile = "saved.seq";
    e.Press('S'); // S alone does nothing
    EXPECT_FALSE(std::ifstream("saved.seq").good());
    e.Press('S', true);
    EXPECT_TRUE(std::ifstream("saved.seq").good());
    EXPECT_EQ(e.seq._fSavedTimer, 3.f);
    e.Frame(-1, false, 0.5f);
    EXPECT_EQ(e.seq._fSavedTimer, 2.5f);

    e.seq._fSavedTimer = 0.f;
    e.seq._sFile = "missing/dir/saved.seq";
    e.Press('S', true); // a failed save shows its own banner, not "Saved"
    EXPECT_EQ(e.seq._fSavedTimer, 0.f);
    EXPECT_EQ(e.seq._fSaveFailedTimer, 3.f);
}

// Data/fx must exist for the clone buffer to be written. Clones of rows 0, 1 and 2 go in row order
// after row 2 ("abc" + "abc" + "d") and become the selection {3,4,5}.
TEST(SequenceEditor, ClonesFollowTheLastSelectedRowAndAreSelected)
{
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/fx/keep.txt", "");
    Editor e;
    e.Add("d");
    e.Start();
    e.seq._anSelected = {2, 0, 1};
    e.seq.CloneSelection();
    EXPECT_EQ(e.Names(), "abcabcd");
    EXPECT_EQ(e.seq._anSelected, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(e.seq._apEffects[4]->_nStart, 200); // clones keep their times
    EXPECT_EQ(e.seq._apEffects[5]->_nEnd, 600);
    // The buffer holds the last clone.
    EXPECT_NE(dir.ReadFile("Data/fx/_fxCloned.fx").find("\"c\""), std::string::npos);
}

// The folder has no Data/fx, so the buffer cannot be written: no row is added and the selection is
// cleared.
TEST(SequenceEditor, CloneWithoutAWritableBufferAddsNothing)
{
    // A stale buffer from an earlier clone must not come back as the copy.
    rvTest::TempWorkDir dir;
    Editor e;
    e.Start();
    e.seq._anSelected = {0};
    e.seq.CloneSelection();
    EXPECT_EQ(e.Names(), "abc");
    EXPECT_TRUE(e.seq._anSelected.empty());
}

// d is taken out of pending so Start leaves it off the timeline. Imported after row 0, the front
// of {0,2}, it lands at row 1 and alone is selected; the play head at 5 s is frame 300, and its
// 60-frame length gives an end of 360.
TEST(SequenceEditor, ImportGoesToThePlayHeadAfterTheFrontSelection)
{
    Editor e;
    fxProbe* d = e.Add("d");
    e.pending.pop_back();
    e.Start();
    e.seq._fTime = 5.f;
    e.seq._anSelected = {0, 2};
    e.seq.ImportEffect(d);
    EXPECT_EQ(e.Names(), "adbc");
    EXPECT_EQ(e.seq._anSelected, std::vector<int>{1});
    EXPECT_EQ(d->_nStart, 300);
    EXPECT_EQ(d->_nEnd, 360);
}

// d is [250,260]. SnapLeft moves only starts (b [120,300], d [120,260]), SnapRight only ends (both
// end at 400), and MoveLeft shifts whole windows, so d becomes [60,340].
TEST(SequenceEditor, PlacementSnapsAndMovesTheSelection)
{
    Editor e;
    e.Add("d");
    e.Start();
    e.Fx(3)->SetStart(250);
    e.Fx(3)->SetEnd(260);
    e.seq._anSelected = {3, 1};
    e.seq.PlaceSelection(rvSequence::Placement_SnapLeft); // both starts to 120, a's end
    EXPECT_EQ(e.Fx(1)->_nStart, 120);
    EXPECT_EQ(e.Fx(3)->_nStart, 120);
    EXPECT_EQ(e.Fx(1)->_nEnd, 300);
    e.seq.PlaceSelection(rvSequence::Placement_SnapRight); // both ends to 400, c's start
    EXPECT_EQ(e.Fx(1)->_nEnd, 400);
    EXPECT_EQ(e.Fx(3)->_nEnd, 400);
    e.seq.PlaceSelection(rvSequence::Placement_MoveLeft); // by 120 - 60 = -60 each
    EXPECT_EQ(e.Fx(1)->_nStart, 60);
    EXPECT_EQ(e.Fx(3)->_nStart, 60);
    EXPECT_EQ(e.Fx(3)->_nEnd, 340);
}

TEST(SequenceEditor, KeyJumpsFindTheNearestKeyOfTheSelection)
{
    Editor e;
    e.Start();
    e.seq._fTime = 1.234f;
    e.seq.JumpToKey(true); // nothing selected: the time stays, a seek still happens
    EXPECT_EQ(e.seq._fTime, 1.234f);
    EXPECT_TRUE(e.seq._bSeek);

    fxProbe* b = e.Fx(1);
    auto* keys = static_cast<KeyFrameDriver*>(
        b->SetDriver(b->_pDescriptor->FindAttrib("FadeIn"), NoneDriver::DRIVER_KEYFRAME));
    keys->AddKey(0.5f, 1.f);
    keys->AddKey(1.f, 2.f);
    e.seq._anSelected = {1, 0};
    e.seq._fTime = 4.f;
    b->_fTime = 4.f - 200 / 60.f;
    e.seq.JumpToKey(true);
    EXPECT_NEAR(e.seq._fTime, 200 / 60.f + 1.f, 1e-5f);
    e.seq._fTime = 4.f;
    e.seq.JumpToKey(false);
    EXPECT_NEAR(e.seq._fTime, 200 / 60.f + 0.5f, 1e-5f);
}

// Keys at 2 and 4 make the fitted range reach past both values. The expanded row adds 114 pixels,
// the others none, and row 3 does not exist with three effects, so the call dies with a message
// holding "index".
TEST(SequenceEditor, ExpandedRowFitsAndTogglesItsCurves)
{
    Editor e;
    e.Start();
    fxProbe* b = e.Fx(1);
    auto* keys = static_cast<KeyFrameDriver*>(
        b->SetDriver(b->_pDescriptor->FindAttrib("FadeIn"), NoneDriver::DRIVER_KEYFRAME));
    keys->AddKey(0.f, 2.f);
    keys->AddKey(1.f, 4.f);
    e.seq._apEffects[0]->_bExpanded = true;
    e.seq.ItemDoubleClicked(1);
    EXPECT_FALSE(e.seq._apEffects[0]->_bExpanded); // one expanded row at a time
    EXPECT_TRUE(b->_bExpanded);
    EXPECT_LT(e.seq._CurveEdit->_vRangeMin.y, 2.f);
    EXPECT_GT(e.seq._CurveEdit->_vRangeMax.y, 4.f);
    EXPECT_EQ(e.seq.ExtraHeight(1), 114);
    EXPECT_EQ(e.seq.ExtraHeight(0), 0);
    EXPECT_DEATH(e.seq.ExtraHeight(3), "index");
    // The window draws the expanded row; F refits after a zoom.
    e.Frame(-1, false);
    e.seq._CurveEdit->_vRangeMax.y = 100.f;
    e.Press('F');
    EXPECT_LT(e.seq._CurveEdit->_vRangeMax.y, 5.f);
    e.seq.ItemDoubleClicked(1);
    EXPECT_FALSE(b->_bExpanded);
}

// Data/fx/b.fx is written first so the import browser has a preset named "b" to open. Saving as
// "out" closes the browser and starts the "Saved" banner.
TEST(SequenceEditor, BrowsersSaveAsAndImport)
{
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/fx/keep.txt", "");
    Editor e;
    e.Start();
    ASSERT_TRUE(Factory::SavePreset(e.Fx(1), "Data/fx/b.fx"));

    e.Browse(&e.seq._pSaveAsBrowser, "Save Sequence", ".seq", "", "out");
    EXPECT_EQ(e.seq._pSaveAsBrowser, nullptr);
    EXPECT_NE(e.seq._sFile.find("out.seq"), std::string::npos);
    EXPECT_TRUE(std::ifstream(e.seq._sFile).good());
    EXPECT_EQ(e.seq._fSavedTimer, 3.f);

    e.seq._fTime = 1.f;
    // The play head at 1 s is frame 60; the imported copy becomes row 3, named "b", and is the
    // selection.
    e.Browse(&e.seq._pImportBrowser, "ImportFx", ".fx", "Data/fx", "b");
    EXPECT_EQ(e.seq._pImportBrowser, nullptr);
    EXPECT_EQ(e.Names(), "abcb");
    EXPECT_EQ(e.seq._anSelected, std::vector<int>{3});
    EXPECT_EQ(e.seq._apEffects[3]->_nStart, 60); // at the play head
}

// With the browser open and the window left unfocused, Delete, K, Down and Right reach the name
// box: no row is deleted or keyed, the selection and time stay, and the browser stays open.
TEST(SequenceEditor, KeysTypedIntoABrowserAreNotShortcuts)
{
    rvTest::TempWorkDir dir;
    Editor e;
    e.Start();
    fxProbe* a = e.Fx(0);
    a->SetDriver(a->_pDescriptor->FindAttrib("FadeIn"), NoneDriver::DRIVER_KEYFRAME);
    e.seq._anSelected = {0};
    e.Frame(-1, false); // the "Properties" window is up before the browser opens
    e.Open(&e.seq._pSaveAsBrowser, "Save Sequence", ".seq", "");
    e.Frame(Key_Delete, false, 0.f, false);
    e.Frame('K', false, 0.f, false);
    e.Frame(Key_Down, false, 0.f, false);
    e.Frame(Key_Right, false, 0.f, false);
    EXPECT_EQ(e.Names(), "abc");
    EXPECT_EQ(e.seq._anSelected, std::vector<int>{0});
    EXPECT_TRUE(static_cast<KeyFrameDriver*>(a->_apAttribDrivers[0])->_aKeys.empty());
    EXPECT_EQ(e.seq._fTime, 0.f);
    EXPECT_NE(e.seq._pSaveAsBrowser, nullptr);
}
