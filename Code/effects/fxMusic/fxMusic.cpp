#include "effects/fxMusic/fxMusic.h"

#include "Factory/AttribDesc.h"
#include "Factory/Drivers/BassDriver.h"
#include "Factory/fxDescriptor.h"
#include "Loader/rvSharedAssets.h"
#include "Sequencer/rvSequence.h"
#include "rvAudio.h"

#include <algorithm>
#include <cstdio>

uint32_t fxMusic::_hMusicChannel = 0;
bool fxMusic::_bTimelineDrivesMusic = false;

namespace
{
constexpr int AUDIO_FREQUENCY = 44100;

uint32_t GetMusicChannel()
{
    return fxMusic::_hMusicChannel;
}

// The audio-level driver reads the level of the shared music channel.
void PublishMusicChannel()
{
    BassDriver::SetLevelSource({&GetMusicChannel, nullptr});
}
} // namespace

fxMusic::fxMusic(fxDescriptor* pDescriptor) : fxBase(pDescriptor)
{
    // The shared channel is left alone: another music effect may be playing it.
}

fxMusic::~fxMusic()
{
    Release();
}

fxMusic::SharedStream::~SharedStream()
{
    if (!h) return;
    rvAudio& audio = rvAudio::Get();
    audio.Stop(h);
    audio.StreamFree(h);
    if (_hMusicChannel == h) _hMusicChannel = 0;
}

void fxMusic::Open()
{
    Release();
    rvAudio& audio = rvAudio::Get();
    audio.Init(-1, AUDIO_FREQUENCY); // a repeated call fails harmlessly
    PublishMusicChannel();
    // One stream per file (and audio layer) for every music effect that names it: 2,000 of them
    // open, decode and hold what one does.
    char sLayer[32];
    std::snprintf(sLayer, sizeof(sLayer), "%p", static_cast<void*>(&audio));
    // The file the key names: every spelling of it opens the same file, and one outside Data/ none.
    const rvDataPath path(_sFile);
    _pShared = rvSharedAssets::Get<SharedStream>("music stream", path, true, sLayer,
                                                 [&]
                                                 {
                                                     auto shared = std::make_shared<SharedStream>();
                                                     shared->h = audio.StreamCreateDataFile(
                                                         path, rvAudio::Flag_Loop, &shared->sWhy);
                                                     return std::shared_ptr<const SharedStream>(shared);
                                                 });
    _hStream = _pShared->h;
    if (!_hStream)
    {
        ReportUnusableFile("MP3 File", _sFile, _pShared->sWhy.c_str(), "nothing is heard");
        return;
    }
    _hMusicChannel = _hStream;
}

void fxMusic::Release()
{
    if (!_pShared) return;
    if (_pShared->pPlacedBy == this) _pShared->pPlacedBy = nullptr;
    _pShared.reset(); // the last holder stops and releases the stream
    _hStream = 0;
}

void fxMusic::Place() const
{
    if (_pShared) _pShared->pPlacedBy = this;
}

void fxMusic::PositionAt(float fLocalTime)
{
    rvAudio& audio = rvAudio::Get();
    audio.SetPosition(_hStream, audio.SecondsToBytes(_hStream, double(_fStartOffset) + double(fLocalTime)));
}

void fxMusic::Init()
{
    Open();
}

void fxMusic::Kill()
{
    Release();
}

void fxMusic::OnEffectStart()
{
    if (!_hStream) return;
    rvAudio& audio = rvAudio::Get();
    audio.Play(_hStream, true);
    PositionAt(0.0f);
    audio.Pause(_hStream);
    Place();
    // A re-initialisation (a new file, drivers loaded, "ReInit") passes through here with the
    // local time reset; the caller brings it back in its next update, and Render follows.
    _bRepositionPending = _bReInit;
}

void fxMusic::OnEffectStop()
{
    // A shared stream placed by another effect plays on for it.
    if (!_hStream || (_pShared->pPlacedBy && _pShared->pPlacedBy != this)) return;
    rvAudio::Get().Stop(_hStream);
    _pShared->pPlacedBy = nullptr;
}

void fxMusic::Render()
{
    if (!_hStream) return;
    rvAudio& audio = rvAudio::Get();
    if (_bRepositionPending && _fDeltaTime != 0.0f)
    {
        // The local time is known again after a re-initialisation: the music goes there and
        // resumes with the next moving frame.
        _bRepositionPending = false;
        PositionAt(_fTime);
        audio.Pause(_hStream);
        Place();
        return;
    }
    if (_fDeltaTime == 0.0f || _fVolume <= 0.0f)
    {
        audio.Pause(_hStream);
        return;
    }
    if (_bTimelineDrivesMusic) PositionAt(_fTime);
    audio.Play(_hStream, false);
}

void fxMusic::Seek(float /*fDelta*/, float /*fNewTime*/, float /*fRequestedTime*/)
{
    // A stream shared with others is placed by the effects inside their window only.
    if (!_hStream || (_eState != State_EffectStarted && _pShared.use_count() > 1)) return;
    rvAudio& audio = rvAudio::Get();
    audio.Pause(_hStream);
    PositionAt(_fTime);
    audio.Play(_hStream, false);
    _bRepositionPending = false;
    Place();
}

void fxMusic::OnAttribChanged(AttribDesc* pAttrib)
{
    if (!pAttrib || pAttrib->_sName != "Volume" || !_hStream) return;
    rvAudio& audio = rvAudio::Get();
    audio.Pause(_hStream);
    const float fVolume = std::min(std::max(_fVolume, 0.0f), 1.0f);
    audio.SetAttribute(_hStream, rvAudio::Attrib_ChannelVolume, fVolume);
    audio.SetAttribute(_hStream, rvAudio::Attrib_GlobalVolume, fVolume);
    // Resume only inside the effect's window: outside it the stream is stopped and nothing
    // would pause it again.
    if (_fVolume > 0.0f && _eState == State_EffectStarted) audio.Play(_hStream, false);
}

rvTimelineClock::Music fxMusic::TimelineClock(const rvSequence& timeline)
{
    rvTimelineClock::Music clock;
    // Only a running effect tells where its stream is: the running ones are looked at, not the list.
    for (fxBase* pEffect : timeline.RunningEffects())
    {
        const fxMusic* pMusic = dynamic_cast<const fxMusic*>(pEffect);
        // Of the effects sharing a stream, only the one that placed it last tells where it is.
        if (!pMusic || !pMusic->_hStream || pMusic->_eState != State_EffectStarted ||
            pMusic->_fTimeScale != 1.0f || pMusic->_pShared->pPlacedBy != pMusic)
            continue;
        double fSeconds = 0.0;
        if (!rvAudio::Get().GetPlayClock(pMusic->_hStream, clock.bPlaying, fSeconds)) continue;
        clock.fTime = pMusic->_nStart / 60.0 + fSeconds - double(pMusic->_fStartOffset);
        return clock;
    }
    return rvTimelineClock::Music();
}

fxDescriptor* fxMusic::GetDescriptor()
{
    static fxDescriptor* s_pDescriptor =
        new fxDescriptor(fxBase::GetDescriptor(), "fxMusic", &fxMusic::Create);
    return s_pDescriptor;
}

fxBase* fxMusic::Create(fxDescriptor* pDescriptor)
{
    return new fxMusic(pDescriptor);
}

fxDescriptor* fxMusic::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    if (!d->_apAttribs.empty()) return d;
    PublishMusicChannel();
    d->Add(TYPE_FILE, "MP3 File", rvOffsetOf<fxMusic>(&fxMusic::_sFile))->_sFilter = ".mp3";
    d->Add(TYPE_FLOAT, "Radius Left", rvOffsetOf<fxMusic>(&fxMusic::_fRadiusLeft));
    d->Add(TYPE_FLOAT, "Radius Right", rvOffsetOf<fxMusic>(&fxMusic::_fRadiusRight));
    d->Add(TYPE_FLOAT, "Volume", rvOffsetOf<fxMusic>(&fxMusic::_fVolume))->SetRange(0.0f, 1.0f);
    d->Add(TYPE_FLOAT, "TempoBpm", rvOffsetOf<fxMusic>(&fxMusic::_fTempoBpm))->SetRange(0.0f, 150.0f);
    d->Add(TYPE_FLOAT, "TempoShift", rvOffsetOf<fxMusic>(&fxMusic::_fTempoShift))->SetRange(-10.0f, 10.0f);
    d->Add(TYPE_INT, "TempoMesures", rvOffsetOf<fxMusic>(&fxMusic::_nTempoMesures))->SetIntRange(1, 32);
    d->Add(TYPE_BOOL, "TempoMarkers", rvOffsetOf<fxMusic>(&fxMusic::_bTempoMarkers));
    return d;
}
