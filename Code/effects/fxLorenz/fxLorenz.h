#pragma once
// Thousands of glowing dots that each follow the Lorenz system and together trace the two-lobed
// attractor on the current vector display. Dots are spawned at random in a cube at a steady rate
// up to a limit and fade in over a second; a spawned dot lives as long as the item, and once the
// spawn counter has reached its limit nothing more is spawned until the next Init (an old
// attractor gathers bright on its wings); during the fade-out the attractor is blown outwards.
// Up to three other effects of the timeline (by instance name) hand over their drawn shape: at
// Init it is sampled into dots, which are released into the attractor when "/Transfer" turns on.
//
// The dots move on the ticks of rvSimulationTicks from the effect's start for as long as its item
// lasts, driven values (the dot count, the rate, the speed) read at each tick's time. The
// attractor never forgets: the clock keeps snapshots of its dots and generator for moves back,
// and a tick costs its dots and births (TickCost). Its dots' room and its prepared dots are held
// from Init to Kill in the simulations' bound (rvSimulationMemory), as much of them as fits.
#include "Factory/fxBase.h"
#include "Sequencer/rvSimulationTicks.h"
#include "vector_display/vector_display.h"

#include <glm/glm.hpp>
#include <random>
#include <string>
#include <vector>

class fxLorenz : public fxBase
{
public:
    static const int INPUT_COUNT = 3;

    struct Dot
    {
        vector_display_point _Point; // position in attractor space, colour, flags 0, thickness
        float _fThicknessBlend;
        float _fFadeIn;
        float _fSpeed;
        float _fAcceleration;
        float _fTargetThickness;
    };

    struct Input
    {
        Input();
        std::string _sFxName;
        float _fTransfer;
        int _nPoints;
        float _fAccelerationMin;
        float _fAccelerationRnd;
        float _fThicknessFactori;
        float _fThicknessFactorf;
        Dot* _pDots;    // prepared at Init, owned, or null
        int _nNext;     // first prepared dot not yet released
        int _nPrepared; // number of dots in _pDots
    };

    explicit fxLorenz(fxDescriptor* pDescriptor);
    ~fxLorenz() override;

    void Init() override;
    void SourceNames(std::vector<std::string>& aNames) const override;
    void Kill() override;
    void OnEffectStop() override;
    void Render() override;
    void SimulationClocks(std::vector<rvSimulationTicks*>& apClocks) override { apClocks.push_back(&_Ticks); }

    // Releases one prepared dot whose position is in display space into the attractor.
    void AddDot(const Dot& dot);

    // Holds nMore dots more in the clock's account (the simulations' bound) beside those held since
    // Init; returns how many of them fit, the attractor named once when fewer.
    uint64_t HoldDots(uint64_t nMore);

    // What a tick costs the clock, in its work units: each dot stepped, each dot spawned.
    double TickCost() const;
    static constexpr double kDotUnits = 0.25;
    static constexpr double kSpawnUnits = 1.0;

    // One 15-bit draw (0 to 32767) of the effect's own generator.
    int Rand15();

    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);
    static fxDescriptor* RegisterAttributes();

    // Bounds of the stored counts: dots spawned in all, dots spawned a second, dots prepared
    // from each input.
    static constexpr int kMaxDots = 100000;
    static constexpr int kMaxSpawnPerSec = 100000;
    static constexpr int kMaxInputPoints = 100000;

    int _nCountStart;
    int _nCountMax;
    int _nSpawnPerSec;
    float _fSpawnRange;
    glm::vec4 _vDotColor;
    float _fDotThickness;
    glm::vec2 _vPos;
    float _fDefaultZ;
    glm::vec2 _vSize;
    float _fSigma;
    float _fRho;
    float _fBeta;
    float _fSpeed;
    int _nSpawned;
    rvSimulationTicks _Ticks; // the ticks from the effect's start
    float _fSpawnCarry;
    Input _aInputs[INPUT_COUNT];
    std::vector<Dot> _aDots;
    // The dots' room: "Dot/CountMax" and each input's prepared dots, as many as the simulations'
    // bound held for them at Init (the list is reserved to it). The dots asked for, each list
    // place and each prepared dot one.
    size_t _nRoom = 0;
    uint64_t _nDotsWanted = 0;

    // Seed of the next Init; 0 takes the calendar time, so that every run differs.
    unsigned _nSeed;
    std::minstd_rand _Random;
    // The values a spawned dot takes: its range, colour, thickness and speed.
    struct SpawnLook
    {
        float fRange;
        glm::vec4 vColor;
        float fThickness;
        float fSpeed;
    };
    // What Init made, which every start plays from again: the generator before its dots were
    // spawned, their count and look (SpawnStartDots makes them again), and the generator after Init.
    std::minstd_rand _SpawnRandom;
    int _nStartDots = 0;
    SpawnLook _StartLook{};
    std::minstd_rand _StartRandom;

    // What a tick changes: the dots, the generator, the spawns and the inputs released (a
    // snapshot of the attractor).
    struct State
    {
        std::vector<Dot> aDots;
        std::minstd_rand random;
        int nSpawned = 0;
        float fSpawnCarry = 0.0f;
        int anNext[INPUT_COUNT] = {};
        size_t Bytes() const { return sizeof(State) + aDots.size() * sizeof(Dot); }
    };

private:
    SpawnLook CurrentLook() const;
    void SpawnDot(float fTargetThickness, const SpawnLook& look);
    // The dots Init spawned, spawned again the same, as the only dots.
    void SpawnStartDots();
    // The attractor as Init left it: its start dots, its generator, no input released.
    void Restart();
    // One tick of the flock: inputs released, dots spawned, each dot moved (tick nTick of the
    // effect's local time).
    void Tick(long nTick);
    void PrepareInput(Input& input);
    static void FreeInput(Input& input);
};
