/*
 * Runs a small Asteroids-style game as a scene effect on a vector display: a ship steered by a
 * five-bit input mask, bullets with particle trails, rocks that spawn, bounce, wrap and split, and
 * a score drawn as text. Play moves in fixed steps. Advance hands Step, Restart, Save and Restore
 * to the simulation tick runner, so every value a step changes is either reset by ResetGame or
 * carried in Saved. All randomness comes from _nRandomState and from burst seeds counted off
 * _nRandomSeed. Input is polled live or replayed from the bytes of an ".input" file read at Init,
 * and it is recorded back per step when RecordInputs is set; only the first loaded item per file
 * saves its recording. Rocks and emitters reserve their bytes against the simulations' account
 * through HoldState and GiveState, anything that does not fit is not made, and Draw renders the
 * result once per frame.
 */
#include "effects/fxAsteroid/fxAsteroid.h"

#include "Factory/AttribDesc.h"
#include "Factory/Drivers/Noise.h"
#include "Factory/fxDescriptor.h"
#include "Font/rvTextBuilder.h"
#include "Loader/rvLoader.h"
#include "effects/fxParticleEmitter/fxParticleEmitter.h"
#include "rvAssert.h"
#include "rvClipper.h"
#include "rvMessage.h"
#include "rvRandom.h"
#include "rvSceneDisplay.h"
#include "rvWritableDataPath.h"
#include "vector_display/vector_display.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <map>

namespace
{
// Length of each game step after step 0, in seconds (one sixtieth); each tick puts it in
// _fStepDelta, so motion depends on the step count and not on the frame rate.
const float kStep = 0.016666668f;
// Longest input file used, in steps (about 19 hours at 60 per second).
const size_t kMaxInputBytes = size_t(1) << 22;

// v / |v|, or the fallback when v has no length.
glm::vec2 Normalized(const glm::vec2& v, const glm::vec2& fallback = glm::vec2(0.0f, 1.0f))
{
    const float l = glm::length(v);
    // A zero-length vector returns the fallback instead of dividing by zero; SplitRock passes a
    // zero fallback so a piece whose centre matches the old centre gets no push.
    return l > 0.0f ? v / l : fallback;
}

// Every emitter of the game advances a tick in each of the game's steps (StepOwned) and is drawn
// once per frame, in Draw. Its particles past the simulations' bound name the game.
fxParticleEmitter* NewEmitter(const fxBase* pGame)
{
    // Every emitter of the game, whether reactor, explosion, trail or burst, is made through here
    // from the shared emitter descriptor.
    auto* e = static_cast<fxParticleEmitter*>(fxParticleEmitter::Create(fxParticleEmitter::GetDescriptor()));
    e->_pOwner = pGame;
    return e;
}

void DeleteEmitter(fxParticleEmitter* e)
{
    // Null is accepted, so bullet slots that never fired and so have no trail can be passed in a
    // loop.
    if (!e) return;
    e->SetState(State_DemoStoped);
    delete e;
}

// The emitter settings of a burst that no longer emits once started.
void SetBurst(fxParticleEmitter* e, float fFadeIn, float fFadeOut, int nEnd, int nInitial)
{
    e->_fFadeIn = fFadeIn;
    e->_fFadeOut = fFadeOut;
    e->SetEnd(nEnd);
    e->_nInitialCount = nInitial;
    e->_nEmission = 0;
}

// Every rock the game removes goes through here, its outline cleared before the object is deleted.
void DeleteRock(fxAsteroid::Rock* pRock)
{
    pRock->_VectorScene.Clear();
    delete pRock;
}

// A recording is written only to an ".input" file inside Data/ (rvWritableDataPath).
const char* const kRecordSuffix = ".input";
const char* const kRecording = "a recording";

rvWritableDataPath RecordPath(const std::string& sNamed)
{
    // Init builds this path to claim the file and SaveInputs builds it again to write, so both see
    // the same target and the same refusal.
    return rvWritableDataPath(rvDataPath(sNamed), kRecordSuffix, kRecording);
}

// The items that record to each file (its resolved path), in the order they were loaded: the
// first one's recording is saved there.
std::map<std::string, std::vector<fxAsteroid*>>& Recorders()
{
    // A function-local static, so it exists before any item's Init uses it. ClaimRecordFile pushes
    // onto it and ReleaseRecordFile erases, removing a file's key when its last item leaves.
    static std::map<std::string, std::vector<fxAsteroid*>> s_recorders;
    return s_recorders;
}
} // namespace

// Bytes charged for each emitter the game makes beyond the reactor and explosion: the pointer slot
// plus the emitter object. Its particles are not part of this charge.
const uint64_t fxAsteroid::kEmitterBytes = sizeof(fxParticleEmitter*) + sizeof(fxParticleEmitter);

// ------------------------------------------------------------------------------- input

fxAsteroid::InputPollFn fxAsteroid::_pfnPollInput = &fxAsteroid::PollDefaultInput;

// The reactor and explosion emitters are made once here and live until the destructor, unlike
// trails and bursts, which ClearField deletes.
fxAsteroid::fxAsteroid(fxDescriptor* pDescriptor) : fxBase(pDescriptor)
{
    _ScoreTransform._vPosition = glm::vec2(0.0f, 50.0f);
    _ScoreText._fSize = 5.0f;
    _ScoreText._fScale = 1.0f;
    _ScoreText._fDotSize = 0.1f;
    _ScoreText._bRenderOutline = true;
    _ScoreText._fFontScale = 1.0f;
    _pReactor = NewEmitter(this);
    _pExplosion = NewEmitter(this);
}

// Frees everything the item still owns. Trails of slots that never fired are null and are skipped
// by DeleteEmitter.
fxAsteroid::~fxAsteroid()
{
    DeleteEmitter(_pReactor);
    DeleteEmitter(_pExplosion);
    for (Rock* pRock : _apRocks)
        DeleteRock(pRock);
    for (Bullet& b : _aBullets)
        DeleteEmitter(b._pTrail);
    for (fxParticleEmitter* e : _apEmitters)
        DeleteEmitter(e);
    _ScoreScene.Clear();
    _ShipScene.Clear();
}

// Sets _nInput for step _nFrame. A nonzero live poll wins and latches _bLiveInput, which stops
// replay until ResetGame clears it; otherwise the recorded byte of this frame is used when there
// is one. Only the low five bits are kept, so a stored 0x3F replays as 0x1F.
void fxAsteroid::ReadInput()
{
    _nInput = _pfnPollInput ? uint8_t(_pfnPollInput() & 0x1F) : 0;
    if (_nInput != 0)
        _bLiveInput = true;
    else if (!_bLiveInput && _nFrame >= 0 && size_t(_nFrame) < _aInputs.size())
        _nInput = uint8_t(_aInputs[size_t(_nFrame)] & 0x1F);
    // When recording, each step stores the byte it used at index _nFrame, padding with zeros if
    // frames were skipped; frames at or past kMaxInputBytes are not stored.
    if (_bRecordInputs && _nFrame >= 0 && size_t(_nFrame) < kMaxInputBytes)
    {
        if (_aInputs.size() < size_t(_nFrame) + 1) _aInputs.resize(size_t(_nFrame) + 1, 0);
        _aInputs[size_t(_nFrame)] = _nInput;
    }
}

// ------------------------------------------------------------------------------- lifecycle

void fxAsteroid::Init()
{
    _pReactor->SetState(State_DemoStarted);
    std::vector<uint8_t> data;
    rvDataPack* pack = rvDataPack::GetInstance();
    std::string why;
    // The whole recording is read into memory once; all later replay and recording work on
    // _aInputs.
    const bool read = pack->ReadInto(_sRecordFile, data, false, &why);
    // A recording run makes the file; any other run without it replays nothing.
    if ((!read || data.empty()) && !_bRecordInputs)
        rvReport(rvMessageKind::Warning, "fxAsteroid: %s %s; the game runs without its recorded input",
                 rvQuoted(_sRecordFile).c_str(), why.c_str());
    if (read)
    {
        // A longer file is cut to the recording bound, the same bound recording keeps, so replay
        // reads no byte past what a recording could write.
        if (data.size() > kMaxInputBytes) data.resize(kMaxInputBytes);
        _aInputs.swap(data);
    }
    // A name the recording may not be written to, and another item that records to the same file,
    // are said with the load, whether or not play reaches the item's window.
    if (!_bRecordInputs) return;
    const rvWritableDataPath path = RecordPath(_sRecordFile);
    // The claim is made only for a path that may be written; a refused name is reported by
    // RecordFileUsable and the item then saves nothing.
    if (RecordFileUsable(path)) ClaimRecordFile(path.Target());
}

void fxAsteroid::Kill()
{
    // Leaving the file's list lets the next item recording to the same file become the one whose
    // recording is saved.
    ReleaseRecordFile();
}

void fxAsteroid::OnEffectStart()
{
    // The tick runner and the game are reset, and the flag makes the next Advance run step 0
    // before any tick.
    _Ticks.Reset();
    ResetGame();
    _bFirstStep = true;
}

// Puts back every value a step changes, seeding the random state from RandomSeed, so the same seed
// and input bytes replay the same game. It frees no rocks or emitters; Restart calls ClearField
// before it.
void fxAsteroid::ResetGame()
{
    _fRockSpawnTimer = 0.0f;
    _fShootTimer = 0.0f;
    _fDeadTimer = 0.0f;
    _nFrame = 0;
    _fStepDelta = 0.0f;
    SetScore(0);
    _nRandomState = uint32_t(_nRandomSeed);
    // The burst count starts again from zero, so each StartBurst in a replay hands out the same
    // seeds in the same order.
    _nBursts = 0;
    BuildShip();
    _ShipTransform._vPosition = glm::vec2(_vPosInit.x, _vPosInit.y);
    _ShipTransform._fRotation = 0.0f;
    _vShipVelocity = glm::vec2(0.0f);
    // The first step reads its forward direction from the matrix: a fresh run starts from the
    // same one whatever the previous run left.
    _ShipTransform.Update();
    _ShipScene.CopyMatrix(_ShipTransform, false);
    // The reactor is restarted as burst 0, taking the first counted seed.
    StartBurst(_pReactor);
    // After ClearField has cleared the vector, resizing gives the configured number of fresh
    // bullet slots.
    _aBullets.resize(size_t(_nBulletSlots));
    _bLiveInput = false;
    // Reserves what the reset game holds before any step adds rocks or emitters.
    HoldWholeState();
}

void fxAsteroid::OnEffectStop()
{
    // Written when the window's play ends, or the player ends while it plays (its timeline drives
    // the effects down); never by the loading pass's rehearsal.
    if (_bRecordInputs && !_bRehearsing) SaveInputs();
    ClearField();
    // Swapping with an empty vector frees the slots' capacity as well, which clear() would keep;
    // StateBytes counts that capacity.
    std::vector<Bullet>().swap(_aBullets);
    _pReactor->LetParticlesGo();
    _pExplosion->LetParticlesGo();
    // Nothing is held any more, so the count goes to zero to match the released account.
    _nStateHeld = 0;
    _Ticks.Held().Release();
}

// Deletes every rock, trail and burst emitter and stops the reactor. The reactor and explosion
// objects stay. The final re-hold counts what is left, mostly the bullet vector's capacity, which
// clear() keeps.
void fxAsteroid::ClearField()
{
    _pReactor->SetState(State_SequenceStarted);
    for (Rock* pRock : _apRocks)
        DeleteRock(pRock);
    _apRocks.clear();
    for (Bullet& b : _aBullets)
        DeleteEmitter(b._pTrail);
    _aBullets.clear();
    for (fxParticleEmitter* e : _apEmitters)
        DeleteEmitter(e);
    _apEmitters.clear();
    HoldWholeState();
}

uint64_t fxAsteroid::RockBytes(const Rock& rock)
{
    // A rock's charge is its pointer slot and object, with the outline counted by what its scene
    // holds; the scene member's own size is taken out so it is not counted twice.
    return sizeof(Rock*) + sizeof(Rock) - sizeof(VectorScene) + rock._VectorScene.HeldBytes();
}

uint64_t fxAsteroid::StateBytes() const
{
    // The reactor's and the explosion's emitters are the item's own, made with it: only their
    // particles count (held by each).
    uint64_t nBytes = _aBullets.capacity() * sizeof(Bullet);
    for (const Bullet& b : _aBullets)
        nBytes += b._pTrail ? kEmitterBytes : 0;
    for (const Rock* pRock : _apRocks)
        nBytes += RockBytes(*pRock);
    return nBytes + _apEmitters.size() * kEmitterBytes;
}

// Asks the account for nMore bytes on top of what is held. On a short grant, the old amount is
// reserved again, the refusal is reported, and false tells the caller not to make the object. For
// example, with 1000 held and 300 asked, any grant below 1300 puts the reservation back to 1000.
bool fxAsteroid::HoldState(uint64_t nMore)
{
    rvSimulationMemory::Account& held = _Ticks.Held();
    const uint64_t nWanted = _nStateHeld + nMore;
    if (held.Reserve(nWanted) >= nWanted)
    {
        _nStateHeld = nWanted;
        return true;
    }
    held.Reserve(_nStateHeld);
    held.Refused(*this, kStateWhat, nWanted, _nStateHeld);
    return false;
}

void fxAsteroid::GiveState(uint64_t nLess)
{
    // Clamped so that giving back more than is held leaves zero instead of wrapping the unsigned
    // count.
    _nStateHeld -= std::min(nLess, _nStateHeld);
    _Ticks.Held().Reserve(_nStateHeld);
}

void fxAsteroid::HoldWholeState()
{
    // What the game holds now, whatever came before (a restart, a snapshot put back): held as far
    // as the bound leaves room, the game named once when it holds more.
    const uint64_t nBytes = StateBytes();
    // Unlike HoldState, this keeps whatever part the account grants rather than falling back to
    // the previous amount.
    _nStateHeld = _Ticks.Held().Reserve(nBytes);
    if (_nStateHeld < nBytes) _Ticks.Held().Refused(*this, kStateWhat, nBytes, _nStateHeld);
}

// Copies the loaded inputs into the returned closure and marks rehearsal, during which
// OnEffectStop does not save. Calling the closure puts the loaded bytes back, discarding whatever
// the rehearsal's steps recorded, and ends rehearsal.
std::function<void()> fxAsteroid::KeepForRehearsal()
{
    _bRehearsing = true;
    // The steps of the rehearsal's frames record what they read: play records and replays from
    // the bytes the load read.
    return [this, inputs = _aInputs]() mutable
    {
        // The lambda is mutable so its copy can be swapped in without another copy.
        _aInputs.swap(inputs);
        _bRehearsing = false;
    };
}

bool fxAsteroid::RecordFileUsable(const rvWritableDataPath& path)
{
    if (!path.IsRefused()) return true;
    // A refusal is reported only when the refused name differs from the last one reported, so
    // repeated loads or saves under one name report it once.
    if (_osRefusalSaid != _sRecordFile)
    {
        ReportUnusableFile("RecordFile", _sRecordFile, path.Why().c_str(), "the recording is not saved");
        _osRefusalSaid = _sRecordFile;
    }
    return false;
}

void fxAsteroid::ClaimRecordFile(const std::string& sTarget)
{
    // Leaves any earlier file first, so an item sits on at most one list. The front of a list is
    // the item whose recording is saved.
    ReleaseRecordFile();
    if (sTarget.empty()) return; // not written (its folder is missing): the save says why
    std::vector<fxAsteroid*>& recorders = Recorders()[sTarget];
    recorders.push_back(this);
    _sRecordTarget = sTarget;
    const fxAsteroid* pKept = recorders.front();
    if (pKept == this) return;
    // Said once for each pair of names (an item loaded again names the same pair).
    const std::string sPair = pKept->_sName + '\0' + pKept->_sRecordFile + '\0' + _sRecordFile;
    // The names are joined with NUL characters, so pairs such as "ab","c" and "a","bc" never
    // compare equal.
    if (_osSharingSaid == sPair) return;
    _osSharingSaid = sPair;
    const std::string sKept = "fxAsteroid " + rvQuoted(pKept->_sName);
    std::string sWhy = "is the file " + sKept + " records to";
    if (pKept->_sRecordFile != _sRecordFile) sWhy += " (as " + rvQuoted(pKept->_sRecordFile) + ")";
    ReportUnusableFile("RecordFile", _sRecordFile, sWhy.c_str(),
                       ("the recording of " + sKept + " is kept, this one's is not saved").c_str());
}

void fxAsteroid::ReleaseRecordFile()
{
    // An item that never claimed a file, such as a non-recording item or one with a refused path,
    // has nothing to release.
    if (_sRecordTarget.empty()) return;
    const auto it = Recorders().find(_sRecordTarget);
    rvAssert(it != Recorders().end());
    std::vector<fxAsteroid*>& recorders = it->second;
    // While _sRecordTarget is set the item is in that list, so find succeeds; an emptied list is
    // erased so the map holds only claimed files.
    recorders.erase(std::find(recorders.begin(), recorders.end(), this));
    if (recorders.empty()) Recorders().erase(it);
    _sRecordTarget.clear();
}

bool fxAsteroid::SaveInputs()
{
    const rvWritableDataPath path = RecordPath(_sRecordFile);
    if (!RecordFileUsable(path)) return false;
    // Another item loaded before this one records to the file: its recording is kept (said at
    // load).
    if (!_sRecordTarget.empty() && Recorders().at(_sRecordTarget).front() != this) return false;
    // Written beside the file and renamed over it: a failed save keeps the old recording.
    std::string why;
    // The bytes go out as-is, one per recorded step, with the frame number as the index.
    if (path.Save(std::string(_aInputs.begin(), _aInputs.end()), why)) return true;
    ReportUnusableFile("RecordFile", _sRecordFile, why.c_str(), "the recording is not saved");
    return false;
}

// ------------------------------------------------------------------------------- stepping

void fxAsteroid::Render()
{
    // Each frame runs as many game steps as the frame's time calls for, then draws the outcome
    // once.
    Advance();
    Draw();
}

rvSimulationTicks::Plan fxAsteroid::Advance()
{
    if (_bFirstStep)
    {
        // Step 0, the zero-length step at effect start, runs whatever local time the first frame
        // brings (the timeline starts an effect up to a frame late): a replay does not depend on
        // where the first frame falls.
        _bFirstStep = false;
        StepZero();
    }
    // Tick n is step n + 1: it reads the input byte of that step and the driven values of its
    // time (its end).
    rvSimulationTicks::Steps steps = rvSimulationSteps<Game>(
        *this, [this](long nFirst) { Restart(nFirst); },
        [this](long n)
        {
            // Tick n becomes frame n + 1, clamped so tick counts past INT_MAX cannot overflow the
            // int frame; every tick is a full step.
            _nFrame = int(std::min(n + 1, long(INT_MAX)));
            _fStepDelta = kStep;
            Step();
        },
        [this] { return Save(); }, [this](const Game& game) { Restore(game); });
    // The cost estimate goes to the runner together with the step callbacks.
    steps.cost = [this]() { return StepCost(); };
    // The runner receives the effect's local time and the callbacks above, which it uses to
    // restart, step, snapshot and restore the game.
    return _Ticks.Run(_fTime, steps);
}

// Rebuilds the game as at effect start, including step 0, then sets _nFrame to the frame the
// runner restarts from.
void fxAsteroid::Restart(long nFirst)
{
    ClearField();
    ResetGame();
    StepZero();
    _nFrame = int(std::min(nFirst, long(INT_MAX)));
}

// Step 0 has zero length: it reads frame 0's input and runs every update without moving anything
// or ticking emitters. Because the spawn timer is zero after a reset, it already spawns the first
// rock.
void fxAsteroid::StepZero()
{
    _fStepDelta = 0.0f;
    Step();
}

void fxAsteroid::Step()
{
    // The ship updates first, so a shot fired this step also moves in UpdateBullets this step.
    // Rocks update last, so the ship and bullets are tested against rock positions from the
    // previous step.
    ReadInput();
    UpdateShip();
    UpdateBullets();
    UpdateRocks();
    // The reactor flame, the bullet trails and the bursts advance a tick in every step of the
    // game's time (the ship's explosion in UpdateShip), not in step 0, so they keep the game's
    // time; they are drawn once per frame, in Draw.
    if (_fStepDelta > 0.0f)
    {
        _pReactor->StepOwned();
        for (Bullet& b : _aBullets)
            if (b._fTimer >= 0.0f) b._pTrail->StepOwned();
        for (fxParticleEmitter* e : _apEmitters)
            if (e->_eState == State_EffectStarted) e->StepOwned();
    }
    // Finished bursts are deleted in every step, including step 0, and their bytes are given back.
    ReleaseFinishedEmitters();
}

// Estimated work of one step. Rocks count squared for the pair test, each live bullet tests every
// rock, and a charge is added per particle and per emitter, with the reactor and explosion always
// counted as two emitters. For example, 4 rocks and 2 live bullets with 10 trail particles each
// give kStepCost + 16 + 2·5 + kParticleCost·(20 + reactor and explosion particles) +
// kEmitterCost·4.
double fxAsteroid::StepCost() const
{
    const double fRocks = double(_apRocks.size());
    double fBullets = 0.0, fParticles = 0.0, fEmitters = 2.0;
    for (const Bullet& b : _aBullets)
    {
        if (b._fTimer < 0.0f) continue;
        fBullets += 1.0;
        fParticles += double(b._pTrail->_aParticles.size());
    }
    for (const fxParticleEmitter* e : _apEmitters)
        fParticles += double(e->_aParticles.size());
    fEmitters += fBullets + double(_apEmitters.size());
    fParticles += double(_pReactor->_aParticles.size() + _pExplosion->_aParticles.size());
    return kStepCost + fRocks * fRocks + fBullets * (1.0 + fRocks) +
           fxParticleEmitter::kParticleCost * fParticles + kEmitterCost * fEmitters;
}

namespace
{
// A copy of a rock, its outline and matrix with it.
fxAsteroid::Rock* CopyRock(const fxAsteroid::Rock& r)
{
    auto* pCopy = new fxAsteroid::Rock();
    pCopy->_bEntered = r._bEntered;
    pCopy->_VectorScene.CopyFrom(r._VectorScene);
    pCopy->_Transform = r._Transform;
    // The matrix is copied into the new scene from the copied transform, so the copy draws where
    // the original did without another Update.
    pCopy->_VectorScene.CopyMatrix(pCopy->_Transform, false);
    pCopy->_vVelocity = r._vVelocity;
    pCopy->_fRotSpeed = r._fRotSpeed;
    pCopy->_nGeneration = r._nGeneration;
    pCopy->_fRadius = r._fRadius;
    return pCopy;
}
} // namespace

// What a step carries to the next: every value the steps change, each emitter whole.
struct fxAsteroid::Saved
{
    Saved() = default;
    // Not copyable, because it owns its rocks and the destructor deletes them once; snapshots are
    // shared through the Game's pointer instead.
    Saved(const Saved&) = delete;
    Saved& operator=(const Saved&) = delete;
    ~Saved()
    {
        for (Rock* pRock : apRocks)
            DeleteRock(pRock);
    }
    float fRockSpawnTimer = 0.0f, fShootTimer = 0.0f, fDeadTimer = 0.0f;
    int nFrame = 0, nScore = 0;
    uint32_t nRandomState = 0;
    uint64_t nBursts = 0;
    bool bLiveInput = false;
    uint8_t nInput = 0;
    glm::vec2 vShipVelocity = glm::vec2(0.0f);
    rvTransform2D ShipTransform;
    std::vector<Rock*> apRocks; // owned
    std::vector<Bullet> aBullets; // their trails below, by slot
    // One entry per bullet slot, null where the slot has no trail.
    std::vector<std::shared_ptr<const fxParticleEmitter::Owned>> aTrails;
    std::shared_ptr<const fxParticleEmitter::Owned> pReactor, pExplosion;
    std::vector<std::shared_ptr<const fxParticleEmitter::Owned>> aEmitters;
};

// Deep-copies the game into a shared Saved and sums its bytes: rocks by object and scene, and
// emitters by the size SaveOwned reports through nEmitterBytes.
fxAsteroid::Game fxAsteroid::Save() const
{
    auto p = std::make_shared<Saved>();
    size_t nEmitterBytes = 0;
    size_t nBytes = sizeof(Saved);
    p->fRockSpawnTimer = _fRockSpawnTimer;
    p->fShootTimer = _fShootTimer;
    p->fDeadTimer = _fDeadTimer;
    p->nFrame = _nFrame;
    p->nScore = _nScore;
    p->nRandomState = _nRandomState;
    p->nBursts = _nBursts;
    p->bLiveInput = _bLiveInput;
    p->nInput = _nInput;
    p->vShipVelocity = _vShipVelocity;
    p->ShipTransform = _ShipTransform;
    for (const Rock* pRock : _apRocks)
    {
        p->apRocks.push_back(CopyRock(*pRock));
        nBytes += sizeof(Rock) + pRock->_VectorScene.HeldBytes();
    }
    p->aBullets = _aBullets;
    for (const Bullet& b : _aBullets)
    {
        p->aTrails.push_back(b._pTrail ? b._pTrail->SaveOwned(nEmitterBytes) : nullptr);
        nBytes += sizeof(Bullet) + nEmitterBytes;
    }
    // The reactor and explosion are saved whole as well, since their particles and timing are part
    // of what a step carries.
    p->pReactor = _pReactor->SaveOwned(nEmitterBytes);
    nBytes += nEmitterBytes;
    p->pExplosion = _pExplosion->SaveOwned(nEmitterBytes);
    nBytes += nEmitterBytes;
    for (const fxParticleEmitter* e : _apEmitters)
    {
        p->aEmitters.push_back(e->SaveOwned(nEmitterBytes));
        nBytes += nEmitterBytes;
    }
    // The snapshot is paired with its byte count for the runner.
    return Game{std::move(p), nBytes};
}

// Clears the field first, so nothing of the current game survives. Rocks are copied again so the
// snapshot stays intact for later restores. Trails and bursts come back as new emitters filled
// from the saved state, and the reactor and explosion are restored in place.
void fxAsteroid::Restore(const Game& game)
{
    const Saved& s = *game.pSaved;
    ClearField();
    _fRockSpawnTimer = s.fRockSpawnTimer;
    _fShootTimer = s.fShootTimer;
    _fDeadTimer = s.fDeadTimer;
    _nFrame = s.nFrame;
    SetScore(s.nScore);
    _nRandomState = s.nRandomState;
    _nBursts = s.nBursts;
    _bLiveInput = s.bLiveInput;
    _nInput = s.nInput;
    _vShipVelocity = s.vShipVelocity;
    _ShipTransform = s.ShipTransform;
    _ShipScene.CopyMatrix(_ShipTransform, false);
    for (const Rock* pRock : s.apRocks)
        _apRocks.push_back(CopyRock(*pRock));
    _aBullets = s.aBullets;
    for (size_t i = 0; i < _aBullets.size(); ++i)
    {
        // The copied slots still point at the trails that existed at save time, which ClearField
        // may have deleted, so each pointer is replaced before use.
        _aBullets[i]._pTrail = nullptr;
        if (!s.aTrails[i]) continue;
        _aBullets[i]._pTrail = NewEmitter(this);
        _aBullets[i]._pTrail->RestoreOwned(*s.aTrails[i]);
    }
    _pReactor->RestoreOwned(*s.pReactor);
    _pExplosion->RestoreOwned(*s.pExplosion);
    for (const auto& pEmitter : s.aEmitters)
    {
        _apEmitters.push_back(NewEmitter(this));
        _apEmitters.back()->RestoreOwned(*pEmitter);
    }
    // The restored game may hold more or less than the one it replaced, so the whole amount is
    // held again.
    HoldWholeState();
}

// The field spans -_vScreenSize to +_vScreenSize on each axis, widened by the margin so an object
// is fully out before it reappears on the far side. For example, with a size of 100 and a margin
// of 5, an x of -106 becomes 104.
void fxAsteroid::Wrap(glm::vec2& vPos, float fMargin) const
{
    const float X = _vScreenSize.x + fMargin, Y = _vScreenSize.y + fMargin;
    if (vPos.x < -X) vPos.x += 2.0f * X;
    if (vPos.x > X) vPos.x -= 2.0f * X;
    if (vPos.y < -Y) vPos.y += 2.0f * Y;
    if (vPos.y > Y) vPos.y -= 2.0f * Y;
}

void fxAsteroid::UpdateShip()
{
    rvAssert(rvSceneDisplay::_pCurrentDisplay);
    const float dt = _fStepDelta;
    // Forward is the matrix's second column, the local +y where BuildShip puts the nose, taken
    // from the previous step's Update; ResetGame updates the matrix so a new run starts from the
    // same forward.
    const glm::vec2 fwd(_ShipTransform._mMatrix[1][0], _ShipTransform._mMatrix[1][1]);
    if (_fDeadTimer > 0.0f)
    {
        // The explosion runs from the step after the one that made it.
        _fDeadTimer -= dt;
        if (dt > 0.0f) _pExplosion->StepOwned();
    }
    else
    {
        float& fHeading = _ShipTransform._fRotation;
        // Left raises the rotation and right lowers it; holding both cancels out.
        if (_nInput & INPUT_LEFT) fHeading += dt * _fShipRotSpeed;
        if (_nInput & INPUT_RIGHT) fHeading -= dt * _fShipRotSpeed;

        fxParticleEmitter* r = _pReactor;
        r->_fFadeIn = r->_fFadeOut = 0.0f;
        r->SetEnd(999999);
        r->_nEmission = 0;
        r->_vColorStart = _vReactorColorStart;
        r->_vColorEnd = _vReactorColorEnd;
        r->_fRadius = 0.5f;
        r->_fSegmentLength = 0.3f;
        r->_fLifeTimeMin = 0.1f;
        r->_fLifeTimeMax = 0.3f;
        r->_fSpread = 40.0f;
        r->_fGravityMin = r->_fGravityMax = 0.0f;
        r->_fTangentialAccelMin = r->_fTangentialAccelMax = 0.0f;

        glm::vec2& vPos = _ShipTransform._vPosition;
        if (_nInput & INPUT_THRUST)
        {
            _vShipVelocity += dt * _fShipAcceleration * fwd;
            const float fSpeed = glm::length(_vShipVelocity);
            // The speed is capped by scaling, so the direction is kept. For example, with a cap of
            // 30 and a speed of 40 the velocity is scaled by 0.75.
            if (fSpeed > _fShipMoveSpeedMax) _vShipVelocity *= _fShipMoveSpeedMax / fSpeed;
            // Emission is set only in steps with thrust; the line above puts it back to 0 in every
            // living step, so the flame stops in the step thrust is let go.
            r->_nEmission = 150;
        }
        // After a death the reactor is stopped, and it restarts here on the first living step with
        // a new counted seed.
        if (r->_eState != State_EffectStarted) StartBurst(r);
        const float s = glm::length(_vShipVelocity);
        // The drag is quadratic, because the slowdown is velocity times speed. For example, with a
        // friction of 1, a speed of 10 and a step of 1/60, the velocity loses a sixth of itself,
        // leaving about 8.33.
        _vShipVelocity += dt * _fShipFriction * (-_vShipVelocity) * s;
        vPos += dt * _vShipVelocity;
        Wrap(vPos, _fShipRadius);
        // The flame sits _fShipRadiusBot behind the moved ship's centre, along forward.
        r->_vPos = glm::vec3(vPos - _fShipRadiusBot * fwd, 0.0f);
        r->_fDirection = fHeading - 90.0f;

        // The cooldown counts down in every living step, so holding fire shoots once per
        // _fShootCooldown; the cooldown also restarts when no slot is free or the trail's bytes
        // are refused.
        _fShootTimer -= dt;
        if ((_nInput & INPUT_FIRE) && _fShootTimer <= 0.0f)
        {
            _fShootTimer = _fShootCooldown;
            // With every slot in flight the shot is refused.
            auto it = std::find_if(_aBullets.begin(), _aBullets.end(),
                                   [](const Bullet& b) { return b._fTimer < 0.0f; });
            // A slot's first shot makes its trail, within the simulations' bound.
            if (it != _aBullets.end() && (it->_pTrail || HoldState(kEmitterBytes)))
            {
                Bullet& b = *it;
                // The shot leaves from the nose, _fShipRadius ahead, at the bullet speed along
                // forward; the ship's own velocity is not added.
                b._vPos = vPos + _fShipRadius * fwd;
                b._vVelocity = _fBulletSpeed * fwd;
                b._fTimer = 0.0f;
                b._bDying = false;
                if (!b._pTrail) b._pTrail = NewEmitter(this);
                fxParticleEmitter* t = b._pTrail;
                t->_fFadeIn = t->_fFadeOut = 0.0f;
                t->SetEnd(999999);
                t->_nEmission = 200;
                t->_vColorStart = _vShipColor * 0.5f;
                t->_vColorEnd = glm::vec4(0.0f);
                t->_fRadius = 0.25f;
                t->_fSegmentLength = 0.25f;
                t->_fLifeTimeMin = 0.15f;
                t->_fLifeTimeMax = 0.3f;
                t->_fSpread = 360.0f;
                t->_fSpeedMin = 1.0f;
                t->_fSpeedMax = 5.0f;
                t->_fGravityMin = t->_fGravityMax = 0.0f;
                t->_fTangentialAccelMin = -10.0f;
                t->_fTangentialAccelMax = 10.0f;
                StartBurst(t);
            }
        }

        const size_t nRocks = _apRocks.size();
        for (size_t i = 0; i < nRocks; ++i)
        {
            const Rock& rock = *_apRocks[i];
            const glm::vec2 d = vPos - rock._Transform._vPosition;
            const float fReach = _fShipRadius + rock._fRadius;
            // The hit test compares squared distances against the sum of the radii; written as a
            // negated "greater than", so a NaN distance also counts as no hit.
            if (!(fReach * fReach > glm::dot(d, d))) continue;
            // On a hit the explosion runs for three seconds from the impact point, the ship goes
            // back to its start position, still and at rotation 0, and the reactor is stopped.
            _fDeadTimer = 3.0f;
            fxParticleEmitter* e = _pExplosion;
            e->SetState(State_DemoStoped);
            const glm::vec2 dir = Normalized(d);
            e->_pSourceScene = &_ShipScene;
            SetBurst(e, 0.2f, 0.5f, 120, 150);
            e->_bRadialEmission = true;
            e->_vColorStart = _vShipColor;
            e->_vColorEnd = glm::vec4(0.0f);
            e->_fRadius = 0.0f;
            e->_fSegmentLength = 1.0f;
            e->_fLifeTimeMin = 0.5f;
            e->_fLifeTimeMax = 2.0f;
            // The direction runs from the rock towards the ship, converted from radians to
            // degrees.
            e->_fDirection = std::atan2(dir.y, dir.x) * 57.29578f;
            e->_fSpread = 180.0f;
            e->_fSpeedMin = 20.0f;
            e->_fSpeedMax = 40.0f;
            e->_fGravityMin = e->_fGravityMax = 0.0f;
            e->_fTangentialAccelMin = e->_fTangentialAccelMax = 0.0f;
            e->_fRadialAccelMin = e->_fRadialAccelMax = 0.0f;
            e->_fFriction = 0.95f;
            e->_vPos = glm::vec3(vPos, 0.0f);
            StartBurst(e);
            vPos = glm::vec2(_vPosInit.x, _vPosInit.y);
            fHeading = 0.0f;
            _vShipVelocity = glm::vec2(0.0f);
            r->_nEmission = 0;
            r->SetState(State_SequenceStarted);
        }
    }
    // The matrix is updated in every step, alive or dead, so the next step's forward and the drawn
    // ship both follow the transform.
    _ShipTransform.Update();
    _ShipScene.CopyMatrix(_ShipTransform, false);
}

void fxAsteroid::UpdateBullets()
{
    rvAssert(rvSceneDisplay::_pCurrentDisplay);
    const float dt = _fStepDelta;
    for (Bullet& b : _aBullets)
    {
        // A negative timer marks a free slot. A flying bullet has a timer of 0, and a dying one
        // counts down from 2 seconds so its trail can fade before the slot is reused.
        if (b._fTimer < 0.0f) continue;
        b._vPos += dt * b._vVelocity;
        fxParticleEmitter* t = b._pTrail;
        t->_vPos = glm::vec3(b._vPos, 0.0f);
        t->_fDirection = 0.0f;
        if (b._bDying)
        {
            b._fTimer -= dt;
            // When the dying time runs out, the slot becomes free and its trail is stopped; the
            // trail emitter stays with the slot for the next shot.
            if (b._fTimer < 0.0f) t->SetState(State_SequenceStarted);
            continue;
        }
        bool bHit = false;
        // Only bullets inside the field test rocks; a bullet outside dies instead of wrapping.
        if (std::fabs(b._vPos.x) <= _vScreenSize.x && std::fabs(b._vPos.y) <= _vScreenSize.y)
        {
            const size_t nRocks = _apRocks.size();
            for (size_t i = 0; i < nRocks; ++i)
            {
                const Rock& rock = *_apRocks[i];
                const glm::vec2 d = b._vPos - rock._Transform._vPosition;
                if (rock._fRadius * rock._fRadius > glm::dot(d, d))
                {
                    // Only the first rock hit splits. SplitRock moves the last rock into index i
                    // and appends pieces, so the loop breaks rather than go on with an index count
                    // it has made stale.
                    SplitRock(int(i), b, Normalized(b._vVelocity));
                    bHit = true;
                    break;
                }
            }
        }
        else
            bHit = true; // left the field
        if (bHit)
        {
            b._bDying = true;
            b._vVelocity = glm::vec2(0.0f);
            b._fTimer = 2.0f;
            t->_nEmission = 0;
        }
    }
}

// ------------------------------------------------------------------------------- rocks

float fxAsteroid::NextRandom()
{
    // All game randomness draws from _nRandomState, which Save and Restore carry, so a restored
    // step draws the same numbers.
    return rvRandomNext(_nRandomState);
}

void fxAsteroid::UpdateRocks()
{
    const float dt = _fStepDelta;
    _fRockSpawnTimer -= dt;
    // A rock is added every 3 seconds while there are at most 10, so spawning alone can bring the
    // count to 11; splits can add more.
    if (_apRocks.size() <= 10 && _fRockSpawnTimer <= 0.0f)
    {
        SpawnRock();
        _fRockSpawnTimer = 3.0f;
    }
    for (Rock* pRock : _apRocks)
    {
        glm::vec2& p = pRock->_Transform._vPosition;
        if (_bDebug)
        {
            vector_display* _pCurrentDisplay = rvSceneDisplay::_pCurrentDisplay;
            rvAssert(_pCurrentDisplay);
            vector_display_set_rgb(_pCurrentDisplay, 0.9f, 0.1f, 0.1f);
            vector_display_draw_circle(_pCurrentDisplay, p.x, p.y, 0.0f, pRock->_fRadius, 64);
        }
        // A new rock spawns outside the field and flies in. It is not wrapped until its centre has
        // once been inside, so it is not sent away before it arrives.
        if (pRock->_bEntered)
            Wrap(p, pRock->_fRadius);
        else if (std::fabs(p.x) <= _vScreenSize.x && std::fabs(p.y) <= _vScreenSize.y)
            pRock->_bEntered = true;
    }
    const size_t n = _apRocks.size();
    for (size_t j = 0; j < n; ++j)
    {
        // Each pair is visited in both orders; the second visit sees the velocities the first
        // visit set.
        for (size_t k = 0; k < n; ++k)
        {
            if (j == k) continue;
            Rock& p = *_apRocks[j];
            Rock& q = *_apRocks[k];
            const glm::vec2 delta = p._Transform._vPosition - q._Transform._vPosition;
            const float fDist2 = glm::dot(delta, delta);
            const float fReach = p._fRadius + q._fRadius;
            // Rocks on one point have no normal between them: they pass through each other.
            if (!(fReach * fReach > fDist2) || fDist2 == 0.0f) continue;
            const glm::vec2 sep = (p._Transform._vPosition + 0.01f * p._vVelocity) -
                                  (q._Transform._vPosition + 0.01f * q._vVelocity);
            // Both centres are advanced 0.01 s by their velocities. If that does not bring them
            // closer, the pair is already separating and is left alone, so overlapping rocks do
            // not flip their velocities back and forth.
            if (glm::dot(sep, sep) > fDist2) continue;
            const glm::vec2 nrm = delta / std::sqrt(fDist2);
            const glm::vec2 tan(-nrm.y, nrm.x);
            // Mass is taken as the radius squared.
            const float mp = p._fRadius * p._fRadius, mq = q._fRadius * q._fRadius;
            const float np = glm::dot(p._vVelocity, nrm), tp = glm::dot(p._vVelocity, tan);
            const float nq = glm::dot(q._vVelocity, nrm), tq = glm::dot(q._vVelocity, tan);
            // A one-dimensional elastic exchange along the normal with restitution 0.8, keeping
            // the tangential parts. For equal masses np2 = 0.8·nq and nq2 = 0.8·np: the rocks swap
            // their normal speeds at 80%.
            const float np2 = 0.8f * ((mp - mq) * np + 2.0f * mq * nq) / (mp + mq);
            const float nq2 = 0.8f * ((mq - mp) * nq + 2.0f * mp * np) / (mp + mq);
            p._vVelocity = tp * tan + np2 * nrm;
            q._vVelocity = tq * tan + nq2 * nrm;
        }
    }
    for (Rock* pRock : _apRocks)
    {
        // Motion comes after all collisions, so every pair is judged on the same positions.
        pRock->_Transform._vPosition += dt * pRock->_vVelocity;
        pRock->_Transform._fRotation += dt * pRock->_fRotSpeed;
        pRock->_Transform.Update();
        pRock->_VectorScene.CopyMatrix(pRock->_Transform, false);
    }
}

void fxAsteroid::SpawnRock()
{
    Rock* pRock = new Rock();
    const float R = _fAstroRadius;
    // A stored resolution below 3 has no outline, a huge one no end.
    const int N = std::min(std::max(_nAstroResol, 3), 4096);
    // The spawn point lies on the circle of _fAstroSpawnRadius, at angle a in radians.
    const float a = NextRandom() * 6.2831855f - 3.1415927f;
    pRock->_Transform._vPosition = _fAstroSpawnRadius * glm::vec2(std::cos(a), std::sin(a));
    pRock->_Transform._fRotation = 75.0f;
    // The noise input is shifted by the current rock count, so the outline depends on how many
    // rocks exist at spawn time.
    const float k = 10.0f * float(_apRocks.size());
    VectorSceneLine outline(N + 1);
    pRock->_Transform.Update();
    const glm::mat4& M = pRock->_Transform._mMatrix;
    for (int i = 0; i <= N; ++i)
    {
        const float m = float(i) / float(N);
        const float theta = m * 6.2831855f;
        const float r1 = 0.7f * R + 0.3f * R * noise1D((10.0f * m + k) * 0.5f + 5.5f, 3, 0.5f);
        const float r2 = 0.7f * R + 0.3f * R * noise1D((10.0f * m + k - 10.0f) * 0.5f + 5.5f, 3, 0.5f);
        // r blends from r1 at m = 0 to r2 at m = 1. At i = N, r2's input is (10 + k - 10)·0.5 +
        // 5.5, the same as r1's input at i = 0, and θ = 2π points the same way as 0, so the last
        // point meets the first and the outline closes.
        const float r = r1 + (r2 - r1) * m;
        // Points are placed in world space through the spawn matrix; BuildRockFromOutline takes
        // them back into local space.
        const glm::vec4 w = M * glm::vec4(r * std::cos(theta), r * std::sin(theta), 0.0f, 1.0f);
        outline.AddPoint(w.x, w.y, w.z);
    }
    BuildRockFromOutline(outline, *pRock);
    // The velocity points opposite the spawn direction a, which is back across the field, turned
    // by (2·NextRandom() − 1)·0.52 radians, at a speed of 15 plus up to 5 times NextRandom().
    const float t = (2.0f * NextRandom() - 1.0f) * 0.52359879f + a;
    const float s = NextRandom() * 5.0f + 15.0f;
    pRock->_vVelocity = glm::vec2(-s * std::cos(t), -s * std::sin(t));
    pRock->_fRotSpeed = NextRandom() * 100.0f - 50.0f;
    pRock->_bEntered = false;
    pRock->_nGeneration = 0;
    // Past the simulations' bound the rock does not come.
    if (!HoldState(RockBytes(*pRock)))
    {
        DeleteRock(pRock);
        return;
    }
    _apRocks.push_back(pRock);
}

// Re-centres an outline given in world space: the centre of its bounding box becomes the rock's
// local origin, the points are stored relative to it in local space, and the position moves by the
// same offset in world space, so the shape stays where it was drawn. The radius is half the larger
// box side; an empty box gives a centre of 0 and a radius of 0.
void fxAsteroid::BuildRockFromOutline(const VectorSceneLine& outline, Rock& rock)
{
    rock._Transform.Update();
    const glm::mat4 M = rock._Transform._mMatrix;
    const glm::mat4 Minv = glm::inverse(M);
    rock._VectorScene.Clear();
    VectorSceneLine* pLine = rock._VectorScene.AddLine(int(outline._aPoints.size()));
    pLine->_fWidth = _fThickness;
    pLine->_pWidth = nullptr;
    const bool bEmpty = outline.HasEmptyBox();
    const glm::vec2 c = bEmpty ? glm::vec2(0.0f) : (outline._vMin + outline._vMax) * 0.5f;
    const glm::vec4 lc = Minv * glm::vec4(c, 0.0f, 1.0f);
    for (const glm::vec3& P : outline._aPoints)
    {
        const glm::vec4 l = Minv * glm::vec4(P, 1.0f) - lc;
        pLine->AddPoint(l.x, l.y, l.z);
    }
    // w = 0 applies only the matrix's linear part to the offset, not its translation.
    const glm::vec4 shift = M * glm::vec4(lc.x, lc.y, lc.z, 0.0f);
    rock._Transform._vPosition += glm::vec2(shift.x, shift.y);
    const glm::vec2 size = bEmpty ? glm::vec2(0.0f) : outline._vMax - outline._vMin;
    rock._fRadius = 0.5f * std::max(size.x, size.y);
}

// Measures the rock's local area with the negated shoelace sum. A rock under 3 points or of area
// at most 60 explodes and scores 10·(int(4·area)/10); an area of 37, for example, gives 140. A
// larger rock is cut by a jagged strip along the shot, and the pieces become new rocks.
void fxAsteroid::SplitRock(int nRock, const Bullet& bullet, const glm::vec2& vDir)
{
    Rock* pRock = _apRocks[size_t(nRock)];
    static const std::vector<glm::vec3> s_aNone;
    const std::vector<glm::vec3>& pts =
        pRock->_VectorScene._apLines.empty() ? s_aNone : pRock->_VectorScene._apLines[0]->_aPoints;
    const size_t n = pts.size();
    float fArea = 0.0f;
    if (n >= 3)
    {
        float fSum = 0.0f;
        for (size_t j = 0; j < n; ++j)
        {
            const glm::vec3& a = pts[j == 0 ? n - 1 : j - 1];
            const glm::vec3& b = pts[j];
            fSum += (a.y - b.y) * (b.x + a.x);
        }
        fArea = -0.5f * fSum;
    }
    if (n < 3 || fArea <= 60.0f)
    {
        ExplodeRock(pRock->_VectorScene, pRock->_Transform._vPosition, pRock->_fRadius);
        SetScore(_nScore + 10 * (int(4.0f * fArea) / 10));
    }
    else
    {
        rvClipper::Path subject;
        glm::vec2 C(0.0f);
        // Starts at 1 because each outline ends with a repeat of its first point, so the polygon
        // gets no doubled vertex.
        for (size_t j = 1; j < n; ++j)
        {
            subject.push_back(rvClipper::ToPoint(pts[j].x, pts[j].y));
            C += glm::vec2(pts[j].x, pts[j].y);
        }
        C /= float(n);

        const glm::mat4 M = pRock->_Transform._mMatrix;
        const glm::mat4 Minv = glm::inverse(M);
        const float R = pRock->_fRadius;
        const glm::vec2 h = bullet._vPos;
        // a lies R further along the shot than the hit point h; both are taken into the rock's
        // local space.
        const glm::vec2 a = h + R * vDir;
        const glm::vec2 hl = glm::vec2(Minv * glm::vec4(h, 0.0f, 1.0f));
        const glm::vec2 al = glm::vec2(Minv * glm::vec4(a, 0.0f, 1.0f));
        // The cut direction halves the angle between towards-the-centre and along-the-shot,
        // falling back to along-the-shot when the two cancel. The strip then runs from R behind
        // the hit point to 3R past it.
        const glm::vec2 D = Normalized(Normalized(C - hl) + Normalized(al - hl), Normalized(al - hl));
        const glm::vec2 S = hl - R * D, E = hl + 3.0f * R * D;
        SpawnSparks(h, a);
        glm::vec2 P[20];
        for (int q = 0; q < 20; ++q)
        {
            const float w = 2.0f * NextRandom() - 1.0f;
            // Twenty points along the strip, each pushed sideways by w times the unit side vector.
            P[q] = S + (E - S) * (float(q) / 20.0f) + w * glm::vec2(D.y, -D.x);
        }
        rvClipper::Path clip;
        // The clip polygon goes out along one side of the jagged line and back along the other,
        // each side 1 integer unit (0.01 local) off the line, after scaling by 100 for integer
        // clipping.
        for (int q = 0; q < 20; ++q)
            clip.push_back(rvClipper::Point(rvClipper::Round(100.0 * P[q].x + D.y),
                                            rvClipper::Round(100.0 * P[q].y - D.x)));
        for (int q = 19; q >= 0; --q)
            clip.push_back(rvClipper::Point(rvClipper::Round(100.0 * P[q].x - D.y),
                                            rvClipper::Round(100.0 * P[q].y + D.x)));

        for (const rvClipper::Path& poly : rvClipper::Difference(subject, clip))
        {
            // Area is in scaled units squared, hence the division by 10000; pieces under 20 local
            // units of area are dropped.
            if (rvClipper::Area(poly) / 10000.0 < 20.0 || poly.empty()) continue;
            Rock* pPiece = new Rock();
            VectorSceneLine outline(int(poly.size()) + 1);
            pPiece->_Transform = pRock->_Transform;
            pPiece->_Transform.Update();
            glm::vec2 sum(0.0f);
            for (const rvClipper::Point& pt : poly)
            {
                // Clipper points are scaled back by 100 and taken to world space through the old
                // rock's matrix; the outline is then closed with its first point.
                const glm::vec4 w = M * glm::vec4(float(pt.X) / 100.0f, float(pt.Y) / 100.0f, 0.0f, 1.0f);
                outline.AddPoint(w.x, w.y, w.z);
                sum += glm::vec2(w);
            }
            outline.AddPoint(outline._aPoints[0]);
            BuildRockFromOutline(outline, *pPiece);
            const glm::vec2 f = sum / float(poly.size());
            const glm::vec2 Cw = glm::vec2(M * glm::vec4(C, 0.0f, 1.0f));
            const glm::vec2 e = Normalized(f - Cw, glm::vec2(0.0f));
            // Each piece keeps the parent's velocity plus a push of 4 along e, which points away
            // from the old centre and is mapped through the inverse matrix; its spin varies by up
            // to 10 either way.
            pPiece->_vVelocity = pRock->_vVelocity + 4.0f * glm::vec2(Minv * glm::vec4(e, 0.0f, 0.0f));
            pPiece->_fRotSpeed = pRock->_fRotSpeed + NextRandom() * 20.0f - 10.0f;
            pPiece->_nGeneration = pRock->_nGeneration + 1;
            // A piece with a radius under 5 ends the split: the whole rock explodes and no further
            // pieces are made, while pieces already added stay.
            if (pPiece->_fRadius < 5.0f)
            {
                ExplodeRock(pRock->_VectorScene, pRock->_Transform._vPosition, pRock->_fRadius);
                DeleteRock(pPiece);
                break;
            }
            if (!HoldState(RockBytes(*pPiece)))
            {
                DeleteRock(pPiece);
                continue;
            }
            _apRocks.push_back(pPiece);
        }
        // The score for a split rock is its area rounded down to tens; an area of 123.7, for
        // example, gives 120.
        SetScore(_nScore + 10 * (int(fArea) / 10));
    }
    // The rock hit leaves the list: the last entry takes its index.
    const size_t nLast = _apRocks.size() - 1;
    _apRocks[size_t(nRock)] = _apRocks[nLast];
    _apRocks.pop_back();
    // The bytes to give back are counted before deletion, since RockBytes reads the rock's scene.
    GiveState(RockBytes(*pRock));
    DeleteRock(pRock);
}

// Each burst's seed comes from the game seed and a running count that Save and Restore carry, so a
// replay of the same steps gives each emitter the same seed.
void fxAsteroid::StartBurst(fxParticleEmitter* e)
{
    e->SetSeed(rvCounterSeed(uint32_t(_nRandomSeed), _nBursts++));
    e->SetState(State_EffectStarted);
}

fxParticleEmitter* fxAsteroid::AcquireEmitter()
{
    // Nothing is made past kMaxEmitters or when the bytes cannot be held; callers then skip the
    // burst, and the rest of the game carries on unchanged.
    if (int(_apEmitters.size()) >= kMaxEmitters || !HoldState(kEmitterBytes)) return nullptr;
    fxParticleEmitter* e = NewEmitter(this);
    _apEmitters.push_back(e);
    return e;
}

void fxAsteroid::ReleaseFinishedEmitters()
{
    auto finished = [](fxParticleEmitter* e)
    { return e->_eState == State_EffectStarted && e->_fTime >= e->GetDuration() && e->_aParticles.empty(); };
    // stable_partition keeps live emitters in their order, so stepping and drawing order stay the
    // same from run to run.
    auto it = std::stable_partition(_apEmitters.begin(), _apEmitters.end(),
                                    [&](fxParticleEmitter* e) { return !finished(e); });
    for (auto j = it; j != _apEmitters.end(); ++j)
        DeleteEmitter(*j);
    GiveState(kEmitterBytes * uint64_t(_apEmitters.end() - it));
    _apEmitters.erase(it, _apEmitters.end());
}

void fxAsteroid::ExplodeRock(VectorScene& scene, const glm::vec2& vPos, float fRadius)
{
    fxParticleEmitter* e = AcquireEmitter();
    if (!e) return;
    // The source scene is set only around StartBurst and cleared right after, so the emitter keeps
    // no pointer to a rock that SplitRock then deletes.
    e->_pSourceScene = &scene;
    SetBurst(e, 0.2f, 0.5f, 60, 20);
    e->_bRadialEmission = true;
    e->_vColorStart = _vSparkColor;
    e->_vColorEnd = glm::vec4(0.5f);
    e->_fSegmentLength = 1.5f;
    e->_fLifeTimeMin = 0.5f;
    e->_fLifeTimeMax = 1.0f;
    e->_vPos = glm::vec3(vPos, 0.0f);
    e->_fRadius = fRadius * 0.25f;
    e->_fSpread = 360.0f;
    e->_fSpeedMin = e->_fSpeedMax = 20.0f;
    e->_fGravityMin = e->_fGravityMax = 0.0f;
    e->_fTangentialAccelMin = e->_fTangentialAccelMax = 0.0f;
    e->_fRadialAccelMin = e->_fRadialAccelMax = -20.0f;
    StartBurst(e);
    e->_pSourceScene = nullptr;
}

void fxAsteroid::SpawnSparks(const glm::vec2& vHit, const glm::vec2& vInner)
{
    fxParticleEmitter* e = AcquireEmitter();
    if (!e) return;
    // The segment runs from the hit point to R inside the rock and is local to this call; the
    // source pointer is cleared before it goes away.
    VectorScene segment;
    VectorSceneLine* pLine = segment.AddLine(2);
    pLine->AddPoint(vHit.x, vHit.y, 0.0f);
    pLine->AddPoint(vInner.x, vInner.y, 0.0f);
    e->_pSourceScene = &segment;
    SetBurst(e, 0.25f, 0.25f, 30, 10);
    e->_bRadialEmission = false;
    e->_vColorStart = _vSparkColor;
    e->_vColorEnd = glm::vec4(0.0f);
    e->_fRadius = 0.5f;
    e->_fSegmentLength = 0.5f;
    e->_fLifeTimeMin = e->_fLifeTimeMax = 0.5f;
    e->_fSpread = 360.0f;
    e->_fSpeedMin = 2.0f;
    e->_fSpeedMax = 5.0f;
    e->_fGravityMin = e->_fGravityMax = 0.0f;
    e->_fTangentialAccelMin = -1.0f;
    e->_fTangentialAccelMax = 1.0f;
    e->_vPos = glm::vec3(vHit, 0.0f);
    StartBurst(e);
    e->_pSourceScene = nullptr;
}

// ------------------------------------------------------------------------------- drawing

void fxAsteroid::BuildShip()
{
    // Builds a closed local outline: the nose at (0, R), two back corners at radius R placed by
    // Angle1, two inner corners at radius RadiusBot placed by Angle2, and back to the nose. The
    // angle attributes are in degrees and converted to radians.
    _ShipScene.Clear();
    VectorSceneLine* pLine = _ShipScene.AddLine(6);
    const float R = _fShipRadius, B = _fShipRadiusBot;
    const float a1 = _fShipAngle1 * 0.0174532924f, a2 = _fShipAngle2 * 0.0174532924f;
    pLine->AddPoint(0.0f, R, 0.0f);
    pLine->AddPoint(R * std::sin(a1), -R * std::cos(a1), 0.0f);
    pLine->AddPoint(B * std::sin(a2), -B * std::cos(a2), 0.0f);
    pLine->AddPoint(-B * std::sin(a2), -B * std::cos(a2), 0.0f);
    pLine->AddPoint(-R * std::sin(a1), -R * std::cos(a1), 0.0f);
    pLine->AddPoint(0.0f, R, 0.0f);
    pLine->_fWidth = _fThickness;
    pLine->_vColor = _vShipColor;
}

void fxAsteroid::OnBuildShipButton(fxBase* pEffect)
{
    // Callback of the BuildShip button, so shape edits show without restarting the effect.
    static_cast<fxAsteroid*>(pEffect)->BuildShip();
}

void fxAsteroid::SetScore(int nScore)
{
    _nScore = nScore;
    // The text scene is rebuilt on every change, and its width is tied to _fThickness through a
    // pointer.
    _ScoreText._sText = std::to_string(nScore);
    _ScoreScene.Clear();
    BuildTextSimplex(_ScoreText, &_ScoreScene, _vScoreColor);
    _ScoreScene.SetWidthPointer(&_fThickness);
}

void fxAsteroid::Draw()
{
    vector_display* _pCurrentDisplay = rvSceneDisplay::_pCurrentDisplay;
    rvAssert(_pCurrentDisplay);
    // Drawing only reads the game state, once per frame after Advance. The reactor is always
    // drawn, and while the ship is dead its explosion is drawn in place of the ship.
    _pReactor->DrawParticles();
    if (_fDeadTimer <= 0.0f)
        _ShipScene.Draw();
    else
        _pExplosion->DrawParticles();
    for (const Rock* pRock : _apRocks)
        pRock->_VectorScene.Draw();
    for (Bullet& b : _aBullets)
    {
        if (b._fTimer < 0.0f) continue;
        if (!b._bDying)
        {
            vector_display_set_rgb(_pCurrentDisplay, _vBulletColor.r, _vBulletColor.g, _vBulletColor.b);
            vector_display_draw_circle(_pCurrentDisplay, b._vPos.x, b._vPos.y, 0.0f, _fBulletRadius, 32);
        }
        b._pTrail->DrawParticles();
    }
    for (fxParticleEmitter* e : _apEmitters)
        if (e->_eState == State_EffectStarted) e->DrawParticles();
    _ScoreTransform.Update();
    _ScoreScene.CopyMatrix(_ScoreTransform, false);
    _ScoreScene.Draw();
    if (_bDebug)
    {
        vector_display_set_rgb(_pCurrentDisplay, 1.0f, 0.0f, 0.0f);
        // The debug rectangle shows the field bounds that Wrap and the bullet exit test use.
        vector_display_draw_rect(_pCurrentDisplay, -_vScreenSize.x, -_vScreenSize.y, 2.0f * _vScreenSize.x,
                                 2.0f * _vScreenSize.y);
    }
}

// ------------------------------------------------------------------------------- registration

fxDescriptor* fxAsteroid::GetDescriptor()
{
    // Made once on first use and kept for the program's life.
    static fxDescriptor* s_pDescriptor =
        new fxDescriptor(fxBase::GetDescriptor(), "fxAsteroid", &fxAsteroid::Create);
    return s_pDescriptor;
}

fxBase* fxAsteroid::Create(fxDescriptor* pDescriptor)
{
    return new fxAsteroid(pDescriptor);
}

fxDescriptor* fxAsteroid::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    if (!d->_apAttribs.empty()) return d; // already registered
    using A = fxAsteroid;
    // Each attribute binds an editor name to a member offset, so values load and edit straight
    // into the fields.
    d->Add(TYPE_INT, "RandomSeed", rvOffsetOf<A>(&A::_nRandomSeed));
    d->Add(TYPE_VEC3, "PosInit", rvOffsetOf<A>(&A::_vPosInit))->SetRange(-60.0f, 60.0f);
    d->Add(TYPE_VEC2, "ScreenSize", rvOffsetOf<A>(&A::_vScreenSize))->SetRange(0.0f, 200.0f);
    d->Add(TYPE_BOOL, "RecordInputs", rvOffsetOf<A>(&A::_bRecordInputs));
    // The file filter matches the suffix RecordPath requires for writing.
    d->Add(TYPE_FILE, "RecordFile", rvOffsetOf<A>(&A::_sRecordFile))->_sFilter = ".input";
    d->Add(TYPE_FLOAT, "Ship/Rot Speed", rvOffsetOf<A>(&A::_fShipRotSpeed))->SetRange(0.0f, 180.0f);
    d->Add(TYPE_FLOAT, "Ship/Move Speed Max", rvOffsetOf<A>(&A::_fShipMoveSpeedMax))->SetRange(0.0f, 100.0f);
    d->Add(TYPE_FLOAT, "Ship/Acceleration", rvOffsetOf<A>(&A::_fShipAcceleration))->SetRange(0.0f, 100.0f);
    d->Add(TYPE_FLOAT, "Ship/Friction", rvOffsetOf<A>(&A::_fShipFriction))->SetRange(0.0f, 100.0f);
    d->Add(TYPE_FLOAT, "Ship/ShootCooldown", rvOffsetOf<A>(&A::_fShootCooldown))->SetRange(0.0f, 1.0f);
    d->Add(TYPE_FLOAT, "Ship/BulletSpeed", rvOffsetOf<A>(&A::_fBulletSpeed))->SetRange(10.0f, 200.0f);
    d->Add(TYPE_FLOAT, "Ship/BulletRadius", rvOffsetOf<A>(&A::_fBulletRadius))->SetRange(10.0f, 200.0f);
    d->Add(TYPE_FLOAT, "Draw/Ship Radius", rvOffsetOf<A>(&A::_fShipRadius))->SetRange(0.0f, 50.0f);
    d->Add(TYPE_FLOAT, "Draw/Ship RadiusBot", rvOffsetOf<A>(&A::_fShipRadiusBot))->SetRange(0.0f, 50.0f);
    d->Add(TYPE_FLOAT, "Draw/Ship Angle1", rvOffsetOf<A>(&A::_fShipAngle1))->SetRange(0.0f, 90.0f);
    d->Add(TYPE_FLOAT, "Draw/Ship Angle2", rvOffsetOf<A>(&A::_fShipAngle2))->SetRange(0.0f, 90.0f);
    d->Add(TYPE_FLOAT, "Draw/Thickness", rvOffsetOf<A>(&A::_fThickness))->SetRange(0.0f, 5.0f);
    d->Add(TYPE_COLOR4, "Draw/Ship Color", rvOffsetOf<A>(&A::_vShipColor));
    d->Add(TYPE_COLOR4, "Draw/Reactor Color Start", rvOffsetOf<A>(&A::_vReactorColorStart));
    d->Add(TYPE_COLOR4, "Draw/Reactor Color End", rvOffsetOf<A>(&A::_vReactorColorEnd));
    d->Add(TYPE_COLOR4, "Draw/Bullet Color", rvOffsetOf<A>(&A::_vBulletColor));
    d->Add(TYPE_TRANSFORM_2D, "Score/Transform", rvOffsetOf<A>(&A::_ScoreTransform));
    d->Add(TYPE_COLOR4, "Score/Color", rvOffsetOf<A>(&A::_vScoreColor));
    d->Add(TYPE_FLOAT, "Score/Size",
           rvOffsetOf<A>(&A::_ScoreText) + rvOffsetOf<rvTextParams, rvTextParams>(&rvTextParams::_fSize))
        ->SetRange(0.0f, 10.0f);
    d->Add(TYPE_FLOAT, "Astro/Radius", rvOffsetOf<A>(&A::_fAstroRadius))->SetRange(0.0f, 5.0f);
    d->Add(TYPE_INT, "Astro/Resol", rvOffsetOf<A>(&A::_nAstroResol))->SetIntRange(4, 128);
    d->Add(TYPE_FLOAT, "Astro/Spawn Radius", rvOffsetOf<A>(&A::_fAstroSpawnRadius))->SetRange(0.0f, 150.0f);
    d->Add(TYPE_BUTTON, "BuildShip", rvOffsetOf<A>(&A::_pfnBuildShip));
    return d;
}
