#pragma once
// A sea of short-lived waves on the vector display. Each wave is a line along x on the plane at
// "SeaLevel" with a crest that runs from one end to the other over the wave's life, growing and
// sinking with its age; brightness and width peak at the crest. Waves are born at random places
// and sizes within a box and replaced when they die, so that "WaveCount" stay alive. The sea moves
// on the ticks of rvSimulationTicks from the effect's start for as long as its item lasts, driven
// values read at each tick's time, drawing its numbers from a generator seeded by its name. It
// never forgets (the generator carries every birth): the clock keeps snapshots of its waves and
// generator for moves back, and a tick costs its waves and their births (TickCost).
#include "Factory/fxBase.h"
#include "Sequencer/rvSimulationTicks.h"

#include <glm/glm.hpp>
#include <vector>

struct fxSeaWave
{
    float x, y, z;     // centre before "SeaLevel" is added
    float fHalfLength; // half the length along x
    float fAmplitude;
    float fAge;  // seconds, 0 at birth
    float fLife; // seconds
};

class fxSea : public fxBase
{
public:
    // Bounds on what a stored file or a driver may ask of one frame.
    static constexpr int MAX_WAVES = 4096;
    static constexpr int MAX_RESOLUTION = 4096;

    explicit fxSea(fxDescriptor* pDescriptor);
    ~fxSea() override;

    void Render() override;
    void SimulationClocks(std::vector<rvSimulationTicks*>& apClocks) override { apClocks.push_back(&_Ticks); }
    void OnEffectStart() override;
    void OnEffectStop() override;

    // Appends one wave, drawing 24 values from the sea's generator in a fixed order.
    void SpawnWave();
    // Dead waves go (keeping the order) and new ones are born until "WaveCount" live (as many as
    // the room held for them).
    void Refill();
    // Holds the room of nWanted waves (and of those alive, when more) in the clock's account (the
    // simulations' bound) until the stop, and returns how many of them fit: past the bound the sea
    // has the waves that fit, named once.
    int HoldWaves(int nWanted);
    // The sea at its start: no wave, the generator at its seed.
    void Restart();
    // One tick: the sea refilled, then every wave a tick older.
    void Tick();
    // What a tick costs the clock, in its work units: each wave aged, each birth (its 24 numbers)
    // at the share of the waves a tick gives birth to.
    double TickCost() const;
    static constexpr double kWaveUnits = 0.1;
    static constexpr double kBirthUnits = 6.0;
    // A unit value in [0, 1) from four bytes, the first the lowest.
    static float Unit(unsigned b0, unsigned b1, unsigned b2, unsigned b3);

    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);
    static fxDescriptor* RegisterAttributes();

    float _fThickness;
    glm::vec4 _vColor;
    int _nWaveCount;
    int _nWaveResolution;
    float _fSeaLevel;
    glm::vec3 _vSeaDimensions;
    glm::vec2 _vWaveDimensionMin;
    glm::vec2 _vWaveDimensionMax;
    float _fWaveLifeMin;
    float _fWaveLifeMax;
    std::vector<fxSeaWave> _aWaves;
    rvSimulationTicks _Ticks;
    unsigned _nRandomState = 0;
    // The waves and the generator: a snapshot of the sea.
    struct State
    {
        std::vector<fxSeaWave> aWaves;
        unsigned nRandomState = 0;
        size_t Bytes() const { return sizeof(State) + aWaves.size() * sizeof(fxSeaWave); }
    };

private:
    // Draws a wave's strip (bPoints false: leaves the display's colour and thickness as drawing it
    // would, and makes no point).
    void DrawWave(struct vector_display* pDisplay, const fxSeaWave& wave, const glm::vec4& color, bool bPoints) const;
};
