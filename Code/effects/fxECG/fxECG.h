#pragma once
// A heart-monitor trace on the current vector display: a synthetic heartbeat (P wave, QRS
// complex, T wave, noisy baseline) sampled every 16 ms into a ring of 200 samples and drawn as a
// sweeping polyline that brightens towards its newest sample, with a white dot at its head. The
// trace moves a sample a tick of its clock (rvSimulationTicks) and carries from frame to frame,
// so a frame at a time shows what a run from the start shows there. "Alpha" steps it through
// further looks: dimmed, bent into the outline of the vector scene ".\Data\fxAnimation.vscene"
// (the drawing bends a copy of the samples), and finally replaced by that scene.
#include "Factory/fxBase.h"
#include "Sequencer/rvSimulationTicks.h"
#include "VectorScene/VectorScene.h"

#include <glm/glm.hpp>
#include <deque>
#include <vector>

class fxECG : public fxBase
{
public:
    static const int RING_SIZE = 200;

    struct Sample
    {
        float _fX;
        float _fValue;
        glm::vec3 _vColor;
    };

    // The generator of the trace and the samples it made (the newest RING_SIZE): its state.
    struct HeartBeat
    {
        void Step(float dt);
        void AddSample(float fValue, const glm::vec3& color);
        // Back to the trace's start: no sample, the first beat _fStart away.
        void Restart();

        float _fStart = 0.967f;
        float _fAtriaStart = 0.0f;
        float _fBeatTime = -0.967f;
        float _fAtriaDuration = 0.2f;
        float _fVentricleDuration = 0.12f;
        float _fRepolarizationDuration = 0.2f;
        float _fBeatLength = 0.52f;
        float _fPause = 0.2f;
        int _nOctaves = 0;
        float _fPersistence = 0.0f;
        bool _bShowAtriaDepolarization = true;
        bool _bShowVentricleDepolarization = true;
        bool _bShowRepolarization = true;
        bool _bSeparateColors = false;
        float _afPartMax[3] = {8.0f, 70.0f, 20.0f};
        std::deque<Sample> _aSamples;
        int _nRing = RING_SIZE; // the samples kept: RING_SIZE, or those the bound leaves room for
    };
    // What a snapshot of the trace holds.
    struct TraceState
    {
        float fBeatTime;
        std::deque<Sample> aSamples;
        size_t Bytes() const { return sizeof(TraceState) + aSamples.size() * sizeof(Sample); }
    };
    // Work units of a tick beside the clock's own: a sample made and the oldest let go.
    static constexpr double kSampleCost = 4.0;

    explicit fxECG(fxDescriptor* pDescriptor);
    ~fxECG() override;

    void OnEffectStart() override;
    void OnEffectStop() override;
    void Render() override;
    void SimulationClocks(std::vector<rvSimulationTicks*>& apClocks) override { apClocks.push_back(&_Ticks); }
    // The trace brought to the local time on its clock: a sample a tick, the pause between beats
    // ("InterBeat", driven) read at each tick's time.
    void Trace();
    // Draws the trace's samples (a copy: the bending changes them) and the figure.
    void Draw();

    // mean + deviation x the first polar-method normal of a freshly seeded mt19937.
    static float Normal(float fMean, float fDeviation);

    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);
    static fxDescriptor* RegisterAttributes();

    float _fPersistence;
    int _nOctaves;
    float _fScale;
    int _nStartVectorScene;
    int _nEndVectorScene;
    float _fAlpha;
    float _fInterBeat;
    bool _bDrawLine;
    HeartBeat _HeartBeat;
    rvSimulationTicks _Ticks;
    rvSimulationTicks::Plan _Run; // what the last frame's ticks did
    VectorScene _VectorScene;

    static const glm::vec3 TRACE_COLOR;
};
