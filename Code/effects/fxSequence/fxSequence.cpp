#include "effects/fxSequence/fxSequence.h"

#include "Factory/AttribDesc.h"
#include "Factory/fxDescriptor.h"
#include "rvMessage.h"
#include "rvStop.h"

#include <algorithm>

int fxSequence::_nMaxNestedEffects = 100000;

fxSequence::fxSequence(fxDescriptor* pDescriptor) : fxBase(pDescriptor) {}

fxSequence::~fxSequence() = default;

void fxSequence::Init()
{
    _Sequence._pParentEffect = this;
    // A timeline that would include itself, directly or through other nested timelines, is
    // refused: it would load itself forever. The nested timeline then stays empty.
    if (_pSequence && _pSequence->IncludesFile(_sSequenceFile))
    {
        rvReport(rvMessageKind::Warning, "fxSequence %s: timeline %s would include itself; not loaded",
                 rvQuoted(_sName).c_str(), rvQuoted(_sSequenceFile).c_str());
        return;
    }
    if (rvStop::Requested()) return;
    // The effects the nested timelines make are counted on the top-level timeline, over its whole
    // load: past the bound, an include is refused (a timeline that includes another several times
    // at each of many levels would make more effects than any machine holds), said once.
    rvSequence* pTop = _pSequence;
    while (pTop && pTop->_pParentEffect && pTop->_pParentEffect->_pSequence)
        pTop = pTop->_pParentEffect->_pSequence;
    if (pTop && pTop->_NestedLoad.nEffects >= _nMaxNestedEffects)
    {
        if (!pTop->_NestedLoad.bRefused)
            rvReport(rvMessageKind::Warning,
                     "fxSequence %s: timeline %s not loaded: the timelines nested in %s have made %d "
                     "effects, the most one load makes is %d; no more nested timelines are loaded\n",
                     rvQuoted(_sName).c_str(), rvQuoted(_sSequenceFile).c_str(),
                     rvQuoted(pTop->_sFile).c_str(), pTop->_NestedLoad.nEffects, _nMaxNestedEffects);
        pTop->_NestedLoad.bRefused = true;
        return;
    }
    _Sequence.LoadSequence(_sSequenceFile, true);
    if (pTop) pTop->_NestedLoad.nEffects += int(_Sequence._apEffects.size());
}

void fxSequence::Kill()
{
    _Sequence.Clear();
}

void fxSequence::OnEffectStart()
{
    _Sequence._fTime = 0.f;
    _Sequence._bPlaying = true;
    for (fxBase* fx : _Sequence._apEffects)
        fx->SetState(State_SequenceStarted);
    if (_fTimeSeek > 0.f) _Sequence._fTime = std::min(_fTimeSeek, _Sequence.LastFrame() / 60.0f);
}

float fxSequence::StartTime() const
{
    // As OnEffectStart sets it (the length as last computed).
    return _fTimeSeek > 0.f ? std::min(_fTimeSeek, _Sequence._nFrameMax / 60.0f) : 0.f;
}

void fxSequence::OnEffectStop()
{
    _Sequence._bPlaying = false;
    for (fxBase* fx : _Sequence._apEffects)
        fx->SetState(State_DemoStarted);
}

void fxSequence::Render()
{
    // In a rehearsal the nested timeline is brought to its time there.
    if (_pSequence && _pSequence->RehearseNested(_Sequence, StartTime() + _fTime)) return;
    // In play it is at the time of this frame: never a sum of the frames' steps, which would drift
    // with the frame rate.
    if (_Sequence._bPlaying) _Sequence._fTime = StartTime() + _fTime;
    _Sequence.Update(0.0f);
}

const rvSequence* fxSequence::NestedTimeline(float* pfTimeAtStart) const
{
    if (pfTimeAtStart) *pfTimeAtStart = StartTime();
    return &_Sequence;
}

void fxSequence::SyncDuration(fxBase* pEffect)
{
    fxSequence* self = static_cast<fxSequence*>(pEffect);
    // Within the frames a time may hold (the sum of two stored times is no int past them).
    const long long nEnd = (long long)self->_nStart + self->_Sequence.LastFrame();
    self->SetEnd(int(std::min(std::max(nEnd, -(long long)kMaxFrame), (long long)kMaxFrame)));
}

fxDescriptor* fxSequence::GetDescriptor()
{
    static fxDescriptor* s_pDescriptor =
        new fxDescriptor(fxBase::GetDescriptor(), "fxSequence", &fxSequence::Create);
    return s_pDescriptor;
}

fxBase* fxSequence::Create(fxDescriptor* pDescriptor)
{
    return new fxSequence(pDescriptor);
}

fxDescriptor* fxSequence::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    if (!d->_apAttribs.empty()) return d; // already registered
    AttribDesc* file =
        d->Add(TYPE_FILE, "Sequence File", rvOffsetOf<fxSequence>(&fxSequence::_sSequenceFile));
    file->_sFilter = ".seq";
    d->Add(TYPE_BUTTON, "Sync Duration", rvOffsetOf<fxSequence>(&fxSequence::_pfnSyncDuration));
    d->Add(TYPE_FLOAT, "Time Seek", rvOffsetOf<fxSequence>(&fxSequence::_fTimeSeek));
    return d;
}
