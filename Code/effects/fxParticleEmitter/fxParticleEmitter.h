#pragma once
// Particles drawn as short glowing segments trailing along their velocity. They start on a small
// sphere around a point of the path the emitter moved along in the last tick, or of the outline
// of another effect's vector scene (named by "Source"), and move under gravity, a radial and a
// tangential acceleration about the emitter and a friction, fading from a start colour to an end
// colour.
//
// The particles move on ticks of a sixtieth of a second from the emitter's start
// (rvSimulationTicks): a frame shows the state after the ticks that ended by its time, whatever
// frames led there. Each tick draws its numbers from the emitter's seed and the tick's number, and
// a particle lives its "LifeTime Max" at most: a frame far from the last one runs only the ticks
// of that longest life, from an empty emitter, and finds what a run from the start finds (unless
// "Particle Max" held back particles of the ticks before them). Driven values are read at the
// time of each tick. Other effects (the asteroid game) own emitters of their own: they write
// their members directly, seed them (SetSeed), start them with SetState and run their ticks with
// StepOwned.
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

    // A value between min and max (either order) from four draws of the C runtime's rand_r on
    // the state given (the emitter's own, seeded for each tick from its seed and the tick).
    static float RandomRange(unsigned& nState, float fMin, float fMax);
    void Emit();
    Particle& AddParticle();
    void UpdateParticles(float dt);

    // The ticks that bring the particles to local time fTime (no drawing), driven values read at
    // each tick's time.
    void AdvanceTo(float fTime);
    // Empty, the next tick to run nFirstTick; at tick 0 the "InitialCount" burst is there.
    void Restart(long nFirstTick);
    // Tick _nTick: ages and moves the particles, then emits the tick's share of "Emission" along
    // the way from the last tick's position.
    void Tick();
    // One tick of an emitter another effect owns and steps: its local time is its ticks' time.
    void StepOwned();
    // Ticks a particle may live, the longest "LifeTime" asks (the ticks a far frame runs), at
    // most rvSimulationTicks::kMaxTicks.
    long MemoryTicks() const;
    // The seed of the emitter's numbers: an owner's (SetSeed), else one made of its name.
    void SetSeed(uint32_t nSeed);
    // Draws the live particles on the current vector display.
    void DrawParticles() const;

    // Live particles at most, whatever "InitialCount", "Emission" and "Particle Max" ask.
    static constexpr int kMaxParticles = 100000;

    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);
    static fxDescriptor* RegisterAttributes();

    std::string _sSource;
    VectorScene* _pSourceScene = nullptr; // not owned
    VectorScene _VectorScene;             // one line per live particle, in the order of _aParticles
    glm::vec3 _vPos = glm::vec3(0.0f);
    glm::vec3 _vPrevPos = glm::vec3(0.0f);
    int _nParticleMax = 1000;
    int _nInitialCount = 0;
    unsigned _nRandomState = 0; // the numbers of the tick that runs
    uint32_t _nSeed = 0;        // the emitter's seed, taken at its start
    bool _bSeedGiven = false;   // an owner's seed, not the name's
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

    // The named source was found once: when it is gone later, emission stops.
    bool _bSourceFound = false;
    // Kept while the emitter plays: the source keeps its scene meanwhile (SceneReading).
    std::shared_ptr<const void> _SourceReading;

private:
    // Follows the named source while the effect runs (it may be deleted or re-created).
    bool RefreshSource();
};
