// A pass visits only the effects whose window holds its time and those it left running: the
// starts, stops and steps it makes, and their order, are those of a walk over every effect.
#include "Factory/AttribDesc.h"
#include "Sequencer/rvSequence.h"
#include "TestClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// What the effects did, in the order they did it, across the timeline.
std::vector<std::string>* s_pEvents = nullptr;

class fxOrderProbe : public fxProbe
{
public:
    explicit fxOrderProbe(fxDescriptor* d) : fxProbe(d) {}
    void OnEffectStart() override { Note("start"); }
    void OnEffectStop() override { Note("stop"); }
    void Render() override
    {
        fxProbe::Render();
        Note("step");
    }

private:
    void Note(const char* what)
    {
        if (s_pEvents) s_pEvents->push_back(_sName + " " + what);
    }
};

// Collects the events while a test runs; the log is let go also after a failed assertion.
struct EventLog
{
    std::vector<std::string> events;
    EventLog() { s_pEvents = &events; }
    ~EventLog() { s_pEvents = nullptr; }
};

// A step of a scenario: the timeline plays, jumps, is rehearsed, or an effect is edited.
struct Step
{
    enum Kind
    {
        Play,      // Update(value) while playing
        Pause,     // the play head placed at value, one Update without playing
        Seek,      // Seek(value), then Update(0)
        Rehearse,  // RehearseAt(value) with the effects named in `items` (by position)
        MoveStart, // MoveItemStart(item, delta)
        MoveWhole, // MoveItem(item, delta)
        SetWindow, // Start and End set (item, start, end) by the effect's setters, not selected
        Attribs,   // Start and End set through their attributes, as the attribute editor and drivers do
        Delete,    // DeleteItem(item)
        Add,       // a new effect [start, end) appended, lifted to State_SequenceStarted
        Reorder,   // MoveItemInList(item, delta)
    } kind;
    float value = 0.f;
    int item = 0;
    int a = 0, b = 0;
    std::vector<int> items = {};
};

// The walk the pass replaces: every effect in list order, its window [Start, End) computed in
// single precision; the events it makes are written down as the probes write theirs.
struct Reference
{
    std::map<const fxBase*, bool> running;

    void Pass(const rvSequence& seq, float t, std::vector<std::string>& out,
              const std::vector<const fxBase*>* rehearsed = nullptr)
    {
        for (const fxBase* fx : seq._apEffects)
        {
            bool inside = t >= fx->_nStart / 60.0f && t < fx->_nEnd / 60.0f;
            if (inside && rehearsed)
                inside = !fx->MakesSound() &&
                         std::find(rehearsed->begin(), rehearsed->end(), fx) != rehearsed->end();
            bool& on = running[fx];
            if (inside && !on) out.push_back(fx->_sName + " start");
            if (!inside && on) out.push_back(fx->_sName + " stop");
            on = inside;
            if (inside) out.push_back(fx->_sName + " step");
        }
    }
    // Past the end every effect drops to State_DemoStarted.
    void End(const rvSequence& seq, std::vector<std::string>& out)
    {
        for (const fxBase* fx : seq._apEffects)
            if (running[fx]) out.push_back(fx->_sName + " stop");
        running.clear();
    }
};

struct Scenario
{
    const char* what;
    std::vector<std::pair<int, int>> windows;
    std::vector<Step> steps;
};

fxProbe* AddProbe(rvSequence& seq, int start, int end, int n)
{
    fxProbe* p = new fxOrderProbe(fxProbe::GetDescriptor());
    p->_nStart = start;
    p->_nEnd = end;
    p->_sName = "fx" + std::to_string(n);
    seq.AddEffect(p);
    p->SetState(State_DemoStarted);
    p->SetState(State_SequenceStarted);
    return p;
}

void Play(const Scenario& sc)
{
    SCOPED_TRACE(sc.what);
    fxBase::RegisterAttributes(); // "Start" and "End"

    EventLog log;
    rvSequence seq(false);
    struct Cleared
    {
        rvSequence& seq;
        ~Cleared() { seq.Clear(); }
    } cleared{seq};
    int made = 0;
    for (const auto& w : sc.windows)
        AddProbe(seq, w.first, w.second, made++);
    seq._bPlaying = true;
    Reference ref;
    std::vector<std::string> want;
    for (size_t n = 0; n < sc.steps.size(); ++n)
    {
        const Step& s = sc.steps[n];
        fxBase* fx = s.item < int(seq._apEffects.size()) ? seq._apEffects[size_t(s.item)] : nullptr;
        switch (s.kind)
        {
        case Step::Play:
        {
            seq._bPlaying = true;
            const float t = seq._fTime + s.value;
            seq.Update(s.value);
            ref.Pass(seq, t, want);
            if (!seq._bPlaying) ref.End(seq, want);
            break;
        }
        case Step::Pause:
            seq._bPlaying = false;
            seq._fTime = s.value;
            seq.Update(0.f);
            ref.Pass(seq, s.value, want);
            break;
        case Step::Seek:
            seq._bPlaying = false;
            seq.Seek(s.value);
            seq.Update(0.f);
            ref.Pass(seq, s.value, want);
            break;
        case Step::Rehearse:
        {
            std::vector<const fxBase*> items;
            for (int i : s.items)
                items.push_back(seq._apEffects[size_t(i)]);
            std::sort(items.begin(), items.end());
            seq.RehearseAt(s.value, items);
            ref.Pass(seq, s.value, want, &items);
            break;
        }
        case Step::MoveStart:
            seq.MoveItemStart(s.item, s.a);
            break;
        case Step::MoveWhole:
            seq.MoveItem(s.item, s.a);
            break;
        case Step::SetWindow:
            fx->SetStart(s.a);
            fx->SetEnd(s.b);
            break;
        case Step::Attribs:
            fx->_pDescriptor->FindAttrib("Start")->SetInt(fx, s.a);
            fx->_pDescriptor->FindAttrib("End")->SetInt(fx, s.b);
            break;
        case Step::Delete:
            if (fx->_eState == State_EffectStarted) want.push_back(fx->_sName + " stop");
            ref.running.erase(fx);
            seq.DeleteItem(s.item);
            break;
        case Step::Add:
            AddProbe(seq, s.a, s.b, made++);
            break;
        case Step::Reorder:
            seq.MoveItemInList(s.item, s.a, false);
            break;
        }
        ASSERT_EQ(log.events, want) << "after step " << n;
    }
}
} // namespace

TEST(SequenceSelection, SameStartsStopsAndStepsInTheSameOrderAsAWalkOfEveryEffect)
{
    const float f = 1.f / 60.f;
    const Scenario scenarios[] = {
        {"disjoint two-frame windows, played frame by frame",
         {{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 10}},
         std::vector<Step>(11, Step{Step::Play, f})},
        {"overlapping and nested, listed out of order",
         {{30, 90}, {0, 600}, {60, 61}, {10, 40}, {45, 46}},
         {{Step::Pause, 0.f},
          {Step::Pause, 10 / 60.f},
          {Step::Pause, 45 / 60.f},
          {Step::Pause, 46 / 60.f},
          {Step::Pause, 60 / 60.f},
          {Step::Pause, 61 / 60.f},
          {Step::Pause, 89.9f / 60.f},
          {Step::Pause, 1.5f}}},
        {"zero-length and reversed windows never start",
         {{60, 60}, {80, 70}, {50, 70}},
         {{Step::Pause, 1.f}, {Step::Pause, 70 / 60.f}, {Step::Pause, 75 / 60.f}, {Step::Pause, 55 / 60.f}}},
        {"touching windows: the end frame belongs to the next, at the boundary's exact time",
         {{0, 60}, {60, 120}, {120, 180}},
         {{Step::Pause, std::nextafter(1.f, 0.f)},
          {Step::Pause, 1.f},
          {Step::Pause, 2.f},
          {Step::Pause, 3.f}}},
        {"seeks forwards and backwards",
         {{0, 30}, {60, 90}, {120, 180}, {0, 600}},
         {{Step::Seek, 1.1f},
          {Step::Seek, 2.5f},
          {Step::Seek, 0.2f},
          {Step::Seek, 1.2f},
          {Step::Seek, 1.2f},
          {Step::Seek, 11.f},
          {Step::Seek, 0.f}}},
        {"played past the end",
         {{0, 60}, {30, 60}, {50, 55}},
         {{Step::Play, 0.9f}, {Step::Play, 0.1f}, {Step::Play, 0.1f}, {Step::Play, 0.1f}}},
        {"edits of a window through the commands",
         {{0, 60}, {60, 120}, {200, 260}},
         {{Step::Pause, 0.5f},
          {Step::MoveStart, 0, 1, 40},
          {Step::Pause, 0.5f},
          {Step::MoveStart, 1, 1, -40},
          {Step::Pause, 0.5f},
          {Step::MoveStart, 1, 1, -40}, // now holds 0.5 s
          {Step::Pause, 0.5f},
          {Step::MoveWhole, 2, 2, -180},
          {Step::Pause, 0.5f},
          {Step::MoveWhole, 0, 0, 100},
          {Step::Pause, 0.5f},
          {Step::Pause, 2.f}}},
        {"a window set by the effect's setters and through its attributes",
         {{0, 60}, {300, 360}, {400, 460}},
         {{Step::Pause, 0.5f},
          {Step::SetWindow, 0, 1, 0, 40},
          {Step::Pause, 0.5f},
          {Step::Attribs, 0, 2, 20, 31},
          {Step::Pause, 0.5f},
          {Step::Attribs, 0, 2, 400, 460},
          {Step::Pause, 0.5f},
          {Step::SetWindow, 0, 0, 100, 160},
          {Step::Pause, 0.5f},
          {Step::Pause, 2.f}}},
        {"effects added, deleted and reordered while the timeline plays",
         {{0, 120}, {30, 90}, {60, 70}},
         {{Step::Pause, 62 / 60.f},
          {Step::Add, 0, 0, 0, 65},
          {Step::Pause, 62 / 60.f},
          {Step::Reorder, 0, 3, -3},
          {Step::Pause, 63 / 60.f},
          {Step::Delete, 0, 2},
          {Step::Pause, 64 / 60.f},
          {Step::Reorder, 0, 0, 2},
          {Step::Pause, 66 / 60.f},
          {Step::Delete, 0, 0},
          {Step::Pause, 0.5f},
          {Step::Pause, 1.9f}}},
        {"a delete moves the effects after it up the list",
         {{0, 60}, {300, 360}, {100, 200}},
         {{Step::Pause, 0.5f}, {Step::Delete, 0, 0}, {Step::Pause, 2.f}}},
        {"a rehearsal starts its items only, stops the rest, and play goes on from there",
         {{0, 600}, {60, 120}, {90, 200}, {100, 101}},
         {{Step::Pause, 1.7f},
          {Step::Rehearse, 1.6f, 0, 0, 0, {2}},
          {Step::Rehearse, 1.2f, 0, 0, 0, {1, 3}},
          {Step::Rehearse, 100 / 60.f, 0, 0, 0, {0, 3}},
          {Step::Play, 0.f},
          {Step::Pause, 3.f}}},
    };
    for (const Scenario& sc : scenarios)
        Play(sc);
}
