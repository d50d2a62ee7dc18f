#pragma once
// Particles drawn as short glowing segments trailing along their velocity. They start on a small
// sphere around a point of the path the emitter moved along in the last tick, or of the outline
// of another effect's vector scene (named by "Source"), and move under gravity, a radial and a
// tangential acceleration about the emitter and a friction, fading from a start colour to an end
// colour.
//
// The particles move on the simulations' clock (rvSimulationTicks: ticks of a sixtieth of a
// second from the emitter's start, within the frame's budget of work): a frame shows the state
// after the ticks that ended by its time, whatever frames led there. Each tick draws its numbers
// from the emitter's seed (fxBase::SeedOfItem) and the tick's number, and reads the driven values
// of its own time. A particle lives its "LifeTime Max" at most: the emitter remembers that many
// ticks (the longest life read at its ticks and at the frame's time), so that a frame far from the
// last one runs only the ticks of that longest life from an empty emitter, and finds what a run
// from the start finds (unless "Particle Max" held back particles of the ticks before them); an
// emitter whose particles live longer than a snapshot's spacing keeps snapshots too. A move the
// budget cannot reach (100,000 particles that live minutes) starts empty as late as the budget
// needs: it shows the particles of the last ticks only. A tick costs its live particles (and those
// it emits); their lines are made when the emitter is drawn, not in its ticks. Other effects (the
// asteroid game) own emitters of their own: they write their members directly, seed them
// (SetSeed), start them with SetState, run their ticks with StepOwned and keep them with their
// own state (SaveOwned, RestoreOwned).
//
// Its particles, with the lines that draw them, count in the bound of what the simulations hold
// together (rvSimulationMemory): the emitter holds the room of its "Particle Max" (or of the
// particles alive, when more) from its start to its stop, and one that finds less room left holds
// as many particles as fit, named once on stderr.
#include "Factory/fxBase.h"
#include "Sequencer/rvSimulationTicks.h"
#include "VectorScene/VectorScene.h"

#include <glm/glm.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class fxParticleEmitter : public fxBase
{
public:
    struct Particle
    {
        glm::vec4 _vColor;
        glm::vec3 _vPos;
        glm::vec3 _vVelocity;
        float _fGravity;
        float _fRadialAccel;
        float _fTangentialAccel;
        float _fAge;
        float _fLifeTime;
    };
    static_assert(sizeof(Particle) == 15 * sizeof(float), "a particle is 15 contiguous floats");

    explicit fxParticleEmitter(fxDescriptor* pDescriptor);
    ~fxParticleEmitter() override;

    void Init() override;
    void SourceNames(std::vector<std::string>& aNames) const override;
    void OnEffectStart() override;
    void OnEffectStop() override;
    void Render() override;
    void SimulationClocks(std::vector<rvSimulationTicks*>& apClocks) override { apClocks.push_back(&_Ticks); }

    // A value between min and max (either order) from four draws of the C runtime's rand_r on
    // the state given (the emitter's own, seeded for each tick from its seed and the tick).
    static float RandomRange(unsigned& nState, float fMin, float fMax);
    void Emit();
    Particle& AddParticle();
    // Ages and moves the particles by dt; those whose age reaches their life go.
    void UpdateParticles(float dt);

    // The ticks that bring the particles to local time fTime (no drawing), driven values read at
    // each tick's time.
    rvSimulationTicks::Plan AdvanceTo(float fTime);
    // Empty, the next tick to run nFirstTick; at tick 0 the "InitialCount" burst is there.
    void Restart(long nFirstTick);
    // Tick _nTick: ages and moves the particles, then emits the tick's share of "Emission" along
    // the way from the last tick's position.
    void Tick();
    // One tick of an emitter another effect owns and steps: its local time is its ticks' time.
    void StepOwned();
    // Ticks a particle may live: the longest life read at the ticks run since the start (or the
    // restart) and at the values now, two ticks more for the rounding of the summed ages.
    long MemoryTicks() const;
    // Work units of a tick (rvSimulationTicks::Steps::cost): the particles it moves (those a
    // restart's ticks come back to when there are fewer now: the rate over the longest life,
    // "Particle Max" at most) and those it emits (a birth costs more than a move).
    double TickCost() const;
    // The seed of the emitter's numbers: an owner's (SetSeed), else its item's (SeedOfItem).
    void SetSeed(uint32_t nSeed);
    // Draws the live particles on the current vector display, their lines made first when a tick
    // moved them since.
    void DrawParticles();
    // The particles and their lines let go, their room given back.
    void LetParticlesGo();

    // What a tick carries to the next: a snapshot of the emitter on its clock.
    struct Carried
    {
        std::vector<Particle> aParticles;
        glm::vec3 vPrevPos = glm::vec3(0.0f);
        float fLineFade = 0.0f;
        float fLineSegment = 0.0f;
        float fLongestLife = 0.0f;
        size_t Bytes() const { return sizeof(Carried) + aParticles.size() * sizeof(Particle); }
    };
    void SaveCarried(Carried& c) const;
    void RestoreCarried(const Carried& c);
    // An emitter an effect owns, kept whole with that effect's state: what the owner wrote (the
    // settings, its window and fades, its seed, its state), its local time, its next tick and what
    // its ticks carry.
    struct Owned;
    std::shared_ptr<const Owned> SaveOwned(size_t& nBytes) const;
    void RestoreOwned(const Owned& o);

    // Live particles at most, whatever "InitialCount", "Emission" and "Particle Max" ask.
    static constexpr int kMaxParticles = 100000;
    // What a particle holds, counted in the simulations' bound: itself, the line that draws it (the
    // line, its two points, their two allocations and the scene's pointer to it) and what the
    // drawing holds of it (its two points on the vector display and their copy for GL), so that
    // the bound bounds what a frame draws of the particles too.
    static const size_t kParticleBytes;
    // Of nWanted particles, those the emitter may hold: nWanted, or fewer when the simulations'
    // bound leaves less room (the room of the particles alive is kept in any case).
    int ParticleRoom(int nWanted);
    // The longest life a particle is given, in seconds (a longer one, or one that is not a number,
    // is bounded: about eleven days, longer than an item plays).
    static constexpr float kMaxLifeTime = 1.0e6f;
    // Work units of a particle in a tick (its ageing, its move, its colour), and of a particle's
    // birth (its eight numbers of four draws each, its place and its velocity).
    static constexpr double kParticleCost = 1.0;
    static constexpr double kBirthCost = 12.0;

    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);
    static fxDescriptor* RegisterAttributes();

    // The effect that owns the emitter (the asteroid game), named in its place when its particles
    // pass the simulations' bound; null for a timeline's emitter.
    const fxBase* _pOwner = nullptr;
    std::string _sSource;
    VectorScene* _pSourceScene = nullptr; // not owned
    VectorScene _VectorScene;             // one line per live particle, in the order of _aParticles
    glm::vec3 _vPos = glm::vec3(0.0f);
    glm::vec3 _vPrevPos = glm::vec3(0.0f);
    int _nParticleMax = 1000;
    int _nInitialCount = 0;
    unsigned _nRandomState = 0; // the numbers of the tick that runs
    uint32_t _nSeed = 0;        // the emitter's seed, taken at its start
    bool _bSeedGiven = false;   // an owner's seed, not the item's
    long _nTick = 0;            // the next tick to run
    rvSimulationTicks _Ticks;
    int _nEmission = 250;
    bool _bRadialEmission = false;
    float _fRadius = 0.5f;
    float _fLifeTimeMin = 0.1f;
    float _fLifeTimeMax = 3.0f;
    float _fDirection = 90.0f;
    float _fSegmentLength = 1.0f;
    float _fSpread = 30.0f;
    float _fSpeedMin = 10.0f;
    float _fSpeedMax = 20.0f;
    float _fGravityMin = -1.0f;
    float _fGravityMax = -20.0f;
    float _fRadialAccelMin = 0.0f;
    float _fRadialAccelMax = 0.0f;
    float _fTangentialAccelMin = -10.0f;
    float _fTangentialAccelMax = 10.0f;
    float _fFriction = 0.0f;
    glm::vec4 _vColorStart = glm::vec4(0.9f, 0.5f, 0.1f, 1.0f);
    glm::vec4 _vColorEnd = glm::vec4(0.3f, 0.1f, 0.1f, 1.0f);
    std::vector<Particle> _aParticles;
    // The lives a tick gives (its "LifeTime Min" and "LifeTime Max" bounded), and the longest read
    // since the start or the restart.
    float _fLifeLo = 0.0f;
    float _fLifeHi = 0.0f;
    float _fLongestLife = 0.0f;
    // What the lines of the particles are made with: the fade and "Segment Length" of the last tick,
    // and whether a tick moved the particles since their lines were made.
    float _fLineFade = 0.0f;
    float _fLineSegment = 0.0f;
    bool _bLinesStale = true;

    // The named source was found once: when it is gone later, emission stops.
    bool _bSourceFound = false;
    // Kept while the emitter plays: the source keeps its scene meanwhile (SceneReading).
    std::shared_ptr<const void> _SourceReading;

private:
    // Follows the named source while the effect runs (it may be deleted or re-created).
    bool RefreshSource();
    // The lives of the values now ("LifeTime Min", "LifeTime Max", bounded) into _fLifeLo, _fLifeHi.
    void BoundLives();
    // One line per live particle, made from the particle and the last tick's fade and segment
    // length (none for a particle born in the last tick: it has not moved yet).
    void MakeLines();
};
