#pragma once
// The rehearsal of a timeline behind the loading bar: the frames to play so that the driver meets
// the show's states before the show (the plan), and their play within a budget of wall time.
// GL-free: the loading pass (rvLoader::End) begins and presents the frames around it.
//
// The plan sees every effect of the timeline and of the timelines nested in it, each by what it
// says it is to a rehearsal (fxBase::SetsTheStage, MakesSound, NestedTimeline). Only what plays is
// rehearsed: windows that end by 0 s, empty windows, effects that are heard and effects that set
// the stage give no visit of their own (those that set the stage play in every frame whose time
// their window holds). Of the effects whose first frames meet the same states (their first-use
// key: their class, their switches and names, the numbers that choose a state, whether they fade
// in, the render target and the look they are drawn with), only the first to play is visited, two
// frames after its start (a fade-in blends) and, when its fade-in is not over by then, half a
// second after it (the fade is over), neither past its window's middle; a window that starts
// before 0 s counts from 0 s. A visit within a frame after a frame's time, in a window that holds
// that time, is played in that frame. The other effects' first frames are followed up after those
// (two frames after their start): an effect of a kind met before may still meet states of its own
// (its textures' formats and sizes, its blending). A copy of an effect met before (the same class,
// attributes and drivers but for its name, window and fades, drawn with the same stage) gets none.
// An effect nested in a timeline effect is visited at the time of the outer timeline its start
// comes at (as the timeline effect's time scale and start bring it there, within its window).
#include "Loader/rvRehearsalKey.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class AttribDesc;
class fxBase;
class fxDescriptor;
class rvSequence;
class rvVariable;

namespace rvRehearsal
{
// A frame: the time it plays (seconds of the timeline planned) and the effects it draws there
// besides those that set the stage, sorted (as rvSequence::RehearseAt takes them); the timeline
// effects whose nested timelines hold some of them are among them.
struct Frame
{
    float fTime = 0.f;
    std::vector<const fxBase*> apItems;
};

struct Plan
{
    std::vector<Frame> aFirstUses; // the first use of each kind, in time order
    std::vector<Frame> aFollowUps; // the other effects' first frames, those where most start first
    bool bStopped = false;         // a stop was asked for while planning: no frames
};

// The plan of a timeline. The stop request (rvStop::Requested) is looked at every few hundred
// effects; once it is set planning ends with an empty plan. pKeys, when given, receives the
// first-use key of every effect that plays and sets no stage (comparable with the plan's others).
Plan MakePlan(const rvSequence& timeline, std::map<const fxBase*, std::string>* pKeys = nullptr);

// What tells an effect from a copy of it: its class, every attribute value of its own (numbers
// included; fxBase's name, window and fades left out, its "TimeScale" and "Debug" kept) and its
// drivers, each by all it saves (NoneDriver::AppendKey: a key's id aside). Keys compare within one
// KeyTexts. Each value in a key (here and in the plan's) ends where its own bytes say, a tag of its
// type then a fixed width or a count, so that effects whose values differ never share a key.
std::string CopyKey(const fxBase* fx, KeyTexts& texts);

// How frames are played: the clock the budget is read on (seconds), and what a frame is drawn
// between: begin runs before the frame, end after it with the fraction of the plan played (false
// ends the play).
struct Player
{
    double fBudget = 5.0;
    std::function<double()> pfnClock;
    std::function<void()> pfnBeginFrame;
    std::function<bool(float fDone)> pfnEndFrame;
};

// Plays the plan's frames, first uses then follow-ups, until the budget is spent: the budget and
// the stop request are looked at before each frame and between the items of a frame (a frame of
// many heavy items ends early). Returns the frames begun. The effects are left where the last
// frame left them.
size_t Play(rvSequence& timeline, const Plan& plan, const Player& player);

// What a rehearsal changes besides the effects' own state (which a stop takes back) and the
// buffers' (rvKeptBuffer): rand()'s state, the values effects publish (rvVariable), the attribute
// values of every effect of the timeline and of the timelines nested in it, and what each effect
// keeps across frames beyond those (fxBase::KeepForRehearsal). Kept when made, put back by
// PutBack, so that play draws and reads what it would have without the rehearsal.
class Keeper
{
public:
    explicit Keeper(const rvSequence& timeline);
    ~Keeper();
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;
    void PutBack();

private:
    struct KeptVariable
    {
        rvVariable* pVariable;
        float fValue;
    };
    // An effect's attribute values: its class's leaves (one list a class), their numbers and
    // strings from these places on in _aNumbers and _asStrings (those kept apart left out when the
    // effect has made none of them).
    struct KeptEffect
    {
        fxBase* pEffect;
        const std::vector<const AttribDesc*>* pLeaves;
        size_t nNumbers, nStrings;
        bool bApartAbsent; // the effect had made none of its values kept apart: none of them is kept
    };
    union Number
    {
        float f;
        int n;
    };
    char _acRandom[256] = {};
    char* _pKeptRandom = nullptr;
    std::vector<KeptVariable> _aVariables;
    std::map<const fxDescriptor*, std::vector<const AttribDesc*>> _mLeaves;
    std::vector<KeptEffect> _aEffects;
    std::vector<Number> _aNumbers;
    std::vector<std::string> _asStrings;
    std::vector<std::function<void()>> _apfnPutBack;
};
} // namespace rvRehearsal
