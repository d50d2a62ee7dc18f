#pragma once
// Plays a whole timeline file inside another timeline: one bar on the outer timeline runs a
// nested rvSequence (no editor) with its own effects, states and time, advanced by the outer
// effect's frame delta.
#include "Factory/fxBase.h"
#include "Sequencer/rvSequence.h"

#include <string>
#include <vector>

class fxSequence : public fxBase
{
public:
    explicit fxSequence(fxDescriptor* pDescriptor);
    ~fxSequence() override;

    void Init() override;
    void Kill() override;
    void OnEffectStart() override;
    void OnEffectStop() override;
    // Steps the nested timeline by the frame's delta; in a frame of a rehearsal of the outer
    // timeline, plays it there as a frame of the same rehearsal (rvSequence::RehearseNested).
    void Render() override;
    // The nested timeline; at local time 0 it is at its start time (StartTime).
    const rvSequence* NestedTimeline(float* pfTimeAtStart) const override;
    // A driver on "Time Seek".
    bool NestedStartDriven() const override { return Drives(&_fTimeSeek); }
    // The nested timeline's time when this effect starts: "Time Seek", within its length.
    float StartTime() const;

    // The effects the timelines nested in one top-level timeline may make in all during its load
    // (rvSequence::_NestedLoad); an include past it is refused. The demo makes a few hundred.
    static int _nMaxNestedEffects;

    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);
    static fxDescriptor* RegisterAttributes();

    // "Sync Duration": End = Start + the nested timeline's last frame.
    static void SyncDuration(fxBase* pEffect);

    std::string _sSequenceFile = "Data/seq/";
    float _fTimeSeek = 0.f; // seconds into the nested timeline at which it starts
    rvSequence _Sequence{false};
    void (*_pfnSyncDuration)(fxBase*) = &fxSequence::SyncDuration;
};
