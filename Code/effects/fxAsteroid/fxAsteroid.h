#pragma once
// An asteroid-shooting game in vector lines: a ship that turns, thrusts and fires, rocks that
// drift into the field, bounce off each other and crack into fragments when hit (the crack is
// cut with Clipper), particle flames, trails, sparks and explosions, and a score in the stroke
// font. The game runs on the simulations' clock (rvSimulationTicks): step 0, a zero-length step at
// its start, then a step of 1/60 s for each tick, so its course depends only on the attributes,
// the seed, the input bytes (one a step) and the steps run: a recorded input file replays exactly,
// and a frame shows the state after the steps of the ticks that ended by its time whatever frames
// led there. The game never forgets: it keeps snapshots of itself (its ship, rocks, bullets and
// every emitter with its particles) as it plays, and a time before the last one restores the
// nearest one before it and plays on from there. A first move further than a frame's budget
// reaches starts the game afresh at the earliest step the budget reaches: the game as if it had
// started then. Its emitters advance a tick in each step, each burst drawing its numbers from a
// seed of its own, made of the game's seed and the burst's number. Live keys or gamepad take over
// for the rest of a run.
//
// Its state counts in the bound of what the simulations hold together (rvSimulationMemory): its
// rocks, its bullets and the emitters it owns through its clock's account, and each emitter's
// particles through the emitter's own (named as the game). A game that finds no room left plays
// without what does not fit (a rock that does not come, a burst not shown, a shot not fired),
// named once on stderr; stopped, it lets its field go and gives the room back.
#include "Factory/fxBase.h"
#include "Font/rvTextParams.h"
#include "Sequencer/rvSimulationTicks.h"
#include "VectorScene/VectorScene.h"
#include "rvMath.h"

#include <glm/glm.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class fxParticleEmitter;
class rvWritableDataPath;

class fxAsteroid : public fxBase
{
public:
    // Input bits of one game step.
    enum InputBits : uint8_t
    {
        INPUT_THRUST = 1,
        INPUT_DOWN = 2,
        INPUT_LEFT = 4,
        INPUT_RIGHT = 8,
        INPUT_FIRE = 16
    };

    struct Bullet
    {
        glm::vec2 _vPos = glm::vec2(0.0f);
        glm::vec2 _vVelocity = glm::vec2(0.0f);
        fxParticleEmitter* _pTrail = nullptr; // owned, made on the slot's first shot
        float _fTimer = -1.0f;                // below 0: the slot is free
        bool _bDying = true;
    };

    struct Rock
    {
        bool _bEntered = false;
        VectorScene _VectorScene; // one closed outline in the rock's frame
        rvTransform2D _Transform;
        glm::vec2 _vVelocity = glm::vec2(0.0f);
        float _fRotSpeed = 0.0f;
        int _nGeneration = 0;
        float _fRadius = 0.0f;
    };

    // Where the game's live input comes from (keyboard and gamepads by default). Returns the
    // input bits pressed now.
    typedef uint8_t (*InputPollFn)();
    static InputPollFn _pfnPollInput;
    static uint8_t PollDefaultInput();

    explicit fxAsteroid(fxDescriptor* pDescriptor);
    ~fxAsteroid() override;

    void Init() override;
    void Kill() override;
    void OnEffectStart() override;
    void OnEffectStop() override;
    void Render() override;
    void SimulationClocks(std::vector<rvSimulationTicks*>& apClocks) override { apClocks.push_back(&_Ticks); }
    // The loading pass's rehearsal steps the game and stops it: what it records is taken back and
    // its stop saves nothing (loading writes nothing).
    std::function<void()> KeepForRehearsal() override;

    void BuildShip();
    static void OnBuildShipButton(fxBase* pEffect);
    // Runs the game steps that bring it to local time _fTime (no drawing), through its clock:
    // a time before the last one restores the nearest snapshot before it (or starts again).
    rvSimulationTicks::Plan Advance();
    // The game at its start (nothing run), step 0 run, the steps numbered from nFirst + 1 on.
    void Restart(long nFirst);
    void Step();
    // Work units of a step (rvSimulationTicks::Steps::cost): its own, every pair of rocks, every
    // bullet against the rocks, and the live particles of its emitters.
    double StepCost() const;
    // A copy of the game's state (its rocks, bullets and emitters, held by the copy), its size in
    // bytes, and the game put back from one.
    struct Saved;
    struct Game
    {
        std::shared_ptr<const Saved> pSaved;
        size_t nBytes = 0;
        size_t Bytes() const { return nBytes; }
    };
    Game Save() const;
    void Restore(const Game& game);
    void ReadInput();
    void UpdateShip();
    void UpdateBullets();
    void UpdateRocks();
    void Draw();
    void Wrap(glm::vec2& vPos, float fMargin) const;
    void SetScore(int nScore);

    // Rocks.
    float NextRandom();
    void SpawnRock();
    void BuildRockFromOutline(const VectorSceneLine& outline, Rock& rock);
    void SplitRock(int nRock, const Bullet& bullet, const glm::vec2& vDir);
    void ExplodeRock(VectorScene& scene, const glm::vec2& vPos, float fRadius);
    void SpawnSparks(const glm::vec2& vHit, const glm::vec2& vInner);
    // A new emitter for a burst, or null when the bursts in flight are at their limit.
    fxParticleEmitter* AcquireEmitter();
    // Starts an emitter of the game (a burst, a trail, the reactor's flame, the ship's explosion)
    // with the seed of the next burst.
    void StartBurst(fxParticleEmitter* e);
    float GetShipHeading() const { return _ShipTransform._fRotation; }
    const glm::vec2& GetShipPos() const { return _ShipTransform._vPosition; }

    // Writes the recorded input bytes to "RecordFile" (through a temporary file); false, with the
    // item and the reason on stderr, when the name is refused or the file cannot be written. A
    // recording is written only to an ".input" file inside Data/, its folder and links resolved
    // (rvWritableDataPath), so that it never replaces a timeline, a picture, the data archive or a
    // file outside Data/. Of the items loaded that record to one file, the first one's recording is
    // saved: the others are named at load and save nothing.
    bool SaveInputs();

    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);
    static fxDescriptor* RegisterAttributes();

    // What a rock holds, counted in the simulations' bound: itself and its outline.
    static uint64_t RockBytes(const Rock& rock);
    // What the game's state holds beside its emitters' particles: its bullets, its rocks, and the
    // emitters it made as it played.
    uint64_t StateBytes() const;
    // What a game's emitter holds beside its particles (counted by the emitter).
    static const uint64_t kEmitterBytes;
    static constexpr const char* kStateWhat = "bytes of rocks, bullets and bursts";
    // The state's bytes held through the clock's account.
    uint64_t _nStateHeld = 0;
    // Holds nMore bytes more for the state: false (nothing taken, the game named once) when the
    // bound leaves less room.
    bool HoldState(uint64_t nMore);
    // Gives nLess bytes of the state back.
    void GiveState(uint64_t nLess);
    // Holds what the state holds now (after a restart, a snapshot put back, the field cleared).
    void HoldWholeState();

    static constexpr int kBulletSlots = 64;
    // Bursts (sparks, rock explosions) alive at once; a burst past the limit is not shown.
    static constexpr int kMaxEmitters = 96;
    // Work units of a step beside its rocks, bullets and particles (the ship, the input, the
    // emitters' own work, a rock made now and then).
    static constexpr double kStepCost = 50.0;
    // Work units of one of its emitters' ticks beside its particles.
    static constexpr double kEmitterCost = 4.0;

    glm::vec3 _vPosInit = glm::vec3(0.0f);
    float _fShipRotSpeed = 200.0f;
    float _fShipMoveSpeedMax = 100.0f;
    float _fShipAcceleration = 50.0f;
    float _fShipFriction = 0.03f;
    float _fShipRadius = 4.0f;
    float _fShipRadiusBot = 2.0f;
    float _fShipAngle1 = 30.0f;
    float _fShipAngle2 = 20.0f;
    float _fBulletSpeed = 80.0f;
    float _fBulletRadius = 0.3f;
    float _fAstroRadius = 8.0f;
    int _nAstroResol = 64;
    float _fAstroSpawnRadius = 120.0f;
    glm::vec2 _vScreenSize = glm::vec2(100.0f, 60.0f);
    float _fRockSpawnTimer = 0.0f;
    float _fThickness = 0.3f;
    glm::vec4 _vShipColor = glm::vec4(0.26f, 0.38f, 0.75f, 1.0f);
    glm::vec4 _vScoreColor = glm::vec4(0.26f, 0.38f, 0.75f, 1.0f);
    glm::vec4 _vReactorColorStart = glm::vec4(0.78f, 0.71f, 0.23f, 1.0f);
    glm::vec4 _vReactorColorEnd = glm::vec4(0.13f, 0.06f, 0.04f, 1.0f);
    glm::vec4 _vBulletColor = glm::vec4(0.0f, 0.66f, 0.98f, 1.0f);
    glm::vec4 _vSparkColor = glm::vec4(1.0f);
    int _nFrame = 0;
    float _fStepDelta = 0.0f;
    int _nBulletSlots = kBulletSlots;
    float _fShootCooldown = 0.25f;
    float _fShootTimer = 0.0f;
    std::string _sRecordFile = "Data/input/Asteroid.input";
    bool _bRecordInputs = false;
    bool _bLiveInput = false;
    uint8_t _nInput = 0;
    std::vector<uint8_t> _aInputs;
    glm::vec2 _vShipVelocity = glm::vec2(0.0f);
    void (*_pfnBuildShip)(fxBase*) = &fxAsteroid::OnBuildShipButton;
    rvTransform2D _ShipTransform;
    VectorScene _ShipScene;
    float _fDeadTimer = 0.0f;
    fxParticleEmitter* _pExplosion = nullptr;
    fxParticleEmitter* _pReactor = nullptr;
    int _nScore = 0;
    VectorScene _ScoreScene;
    rvTransform2D _ScoreTransform;
    rvTextParams _ScoreText;
    std::vector<Bullet> _aBullets;
    std::vector<Rock*> _apRocks;
    std::vector<fxParticleEmitter*> _apEmitters;
    int _nRandomSeed = 0;
    uint32_t _nRandomState = 0;
    // Emitters started since the game's start: the number of the next burst.
    uint64_t _nBursts = 0;
    // Step 0 has not run yet in this run.
    bool _bFirstStep = false;
    rvSimulationTicks _Ticks;

private:
    // True unless "RecordFile", resolved as path, is refused; then names it on stderr, once for
    // each name the item is given.
    bool RecordFileUsable(const rvWritableDataPath& path);
    // Notes that the item records to the file (its resolved path), and names the item loaded
    // before that records there too, once for each pair of names. Kill lets the file go.
    void ClaimRecordFile(const std::string& sTarget);
    void ReleaseRecordFile();

    // The rehearsal's frames play the item: its stop saves nothing.
    bool _bRehearsing = false;
    // The name whose refusal was said last, so that it is said once, not at every stop.
    std::optional<std::string> _osRefusalSaid;
    // The file the item records to as the load resolved it ("" when it records to none), and the
    // pair of names whose sharing of a file was said last.
    std::string _sRecordTarget;
    std::optional<std::string> _osSharingSaid;

    // The state of a start: the field empty, the score 0, the ship at its place, the reactor lit.
    void ResetGame();
    // Step 0: the zero-length step at the start.
    void StepZero();
    void DestroyEmitter(fxParticleEmitter* pEmitter);
    // Takes the rocks, bullets and bursts off the field and stops the reactor.
    void ClearField();
    // Emitters of _apEmitters that have faded out with no particle left are released.
    void ReleaseFinishedEmitters();
};
