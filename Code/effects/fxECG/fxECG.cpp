/*
 * Generates and draws a scrolling heart-monitor trace. HeartBeat::Step makes one sample per call
 * from where the beat time falls: an atrial bump, a three-part ventricular spike, a repolarization
 * wave, or baseline noise between beats. AddSample appends each sample to a bounded deque whose x
 * advances by one and wraps at 200. Trace drives Step through the effect's tick clock with
 * restart, snapshot and restore callbacks, so a seek replays or restores the samples. Draw renders
 * a copy of the deque as polyline strips that are dimmed, bent onto a loaded vector-scene outline
 * or hidden as Alpha rises.
 */
#include "effects/fxECG/fxECG.h"

#include "Display/rvBufferDisplay.h"
#include "Factory/AttribDesc.h"
#include "Factory/Drivers/Noise.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvEditorHook.h"
#include "Loader/rvDataPack.h"
#include "VectorScene/VectorSceneLine.h"
#include "rvAssert.h"
#include "rvMessage.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"

#include <algorithm>
#include <cmath>

// Colour of every sample unless _bSeparateColors is on, and the base of the figure's tint in Draw.
const glm::vec3 fxECG::TRACE_COLOR(0.4745098f, 0.9372549f, 0.5882353f);

namespace
{
const float TWO_PI = 6.2831855f;
const float PI = 3.1415927f;
// Shifts sample x (0..199) to display x -100..99 in Draw.
const float ORIGIN_X = -100.0f;
// The first result of the polar method on the first two outputs of mt19937 seeded with 5489.
const float NORMAL_FACTOR = 0.25316101f;
} // namespace

// No randomness: the result depends only on the arguments, so Normal(70, 2) is always 70 + 2 x
// 0.25316101 = 70.506 and every beat has the same peak heights.
float fxECG::Normal(float fMean, float fDeviation)
{
    return fMean + fDeviation * NORMAL_FACTOR;
}

void fxECG::HeartBeat::Restart()
{
    _aSamples.clear();
    // A negative beat time makes Step emit baseline noise for _fStart seconds before the first P
    // wave at t = 0; with the default 0.967 the first beat begins after 0.967 s.
    _fBeatTime = -_fStart;
}

void fxECG::HeartBeat::AddSample(float fValue, const glm::vec3& color)
{
    // Trims to one below _nRing before appending, so the deque never exceeds _nRing; if the bound
    // shrank since the last call several old samples go at once, and _nRing <= 0 empties it and
    // adds nothing.
    while (!_aSamples.empty() && _aSamples.size() >= size_t(_nRing))
        _aSamples.pop_front();
    if (_nRing <= 0) return;
    // Each sample sits one unit right of the newest and wraps at 200, so 199 is followed by 0 and
    // Draw breaks the strip there; the first sample after a Restart is at 0.
    const float x = _aSamples.empty() ? 0.0f : float(std::fmod(double(_aSamples.back()._fX) + 1.0, 200.0));
    _aSamples.push_back(Sample{x, fValue, color});
}

void fxECG::HeartBeat::Step(float dt)
{
    _fBeatTime += dt;
    float t = _fBeatTime;
    // Phase boundaries come from the durations; with the defaults P0 = 0, P1 = 0.2, Q1 = 0.32 and
    // T1 = 0.52, matching _fBeatLength. A disabled phase falls through to the next test or to
    // baseline.
    const float P0 = _fAtriaStart;
    const float P1 = P0 + _fAtriaDuration;
    const float Q1 = P1 + _fVentricleDuration;
    const float T1 = Q1 + _fRepolarizationDuration;
    if (_bShowAtriaDepolarization && P0 <= t && t <= P1)
    {
        const float c = t - P0;
        // sin(x + PI) is -sin(x), so in the first half f is negative and v = -f rises to about
        // 5.25, while in the second half (1 - f) x 0.2 dips to about -0.85. Example: c = 0.05 of
        // 0.2 s gives f = -5.253, v = 5.253 plus noise.
        const float f = Normal(5.0f, 1.0f) * std::sin(TWO_PI / _fAtriaDuration * c + PI);
        const float v = (f < 0.0f ? -f : (1.0f - f) * 0.2f) + noise1D(c * 5.0f, _nOctaves, _fPersistence);
        AddSample(v, _bSeparateColors ? glm::vec3(1, 0, 1) : TRACE_COLOR);
    }
    else if (_bShowVentricleDepolarization && P1 <= t && t <= Q1)
    {
        const float b = t - P1, D = _fVentricleDuration;
        float v;
        // Three equal thirds, each linear in the time left D - b: a small dip, a tall spike and a
        // negative dip. Example with D = 0.12 at b = 0.05 (second third): 70.506 x 0.07 x 10 =
        // 49.35.
        if (b <= D / 3.0f)
            v = (D - b) * Normal(_afPartMax[0], 2.0f) * 10.0f / -6.0f;
        else if (b < 2.0f * D / 3.0f)
            v = Normal(_afPartMax[1], 2.0f) * (D - b) * 10.0f;
        else
            v = Normal(_afPartMax[2], 2.0f) * (D - b) * 10.0f / -3.0f;
        AddSample(v, _bSeparateColors ? glm::vec3(0, 1, 1) : TRACE_COLOR);
    }
    else if (_bShowRepolarization && Q1 <= t && t <= T1)
    {
        const float c = t - Q1;
        // Mirror of the atrial wave: while sin is positive, (1 - h) x 0.2 falls to about -1.5,
        // then -h rises to about 8.5.
        const float h = Normal(8.0f, 2.0f) * std::sin(TWO_PI / _fRepolarizationDuration * c);
        const float v = (h > 0.0f ? (1.0f - h) * 0.2f : -h) + noise1D(c * 5.0f, _nOctaves, _fPersistence);
        AddSample(v, _bSeparateColors ? glm::vec3(1, 1, 0) : TRACE_COLOR);
    }
    else
    {
        // The cycle restarts only from this baseline branch: once t passes _fBeatLength + _fPause
        // (0.52 + 0.2 = 0.72 s by default, though Trace writes InterBeat into _fPause), beat time
        // returns to 0 and the next step begins a P wave.
        if (t > _fBeatLength + _fPause)
        {
            _fBeatTime = 0.0f;
            t = 0.0f;
        }
        AddSample(noise1D(t * 5.0f, _nOctaves, _fPersistence), TRACE_COLOR);
    }
}

// These noise values are the editor window's; HeartBeat keeps its own copies (0 octaves, 0
// persistence) until that window copies them over. The range 62..156 picks the outline points the
// bending reads.
fxECG::fxECG(fxDescriptor* pDescriptor)
    : fxBase(pDescriptor), _fPersistence(0.4f), _nOctaves(4), _fScale(1.0f), _nStartVectorScene(62),
      _nEndVectorScene(156), _fAlpha(0.0f), _fInterBeat(0.0f), _bDrawLine(false)
{
    const char* const pszFigure = ".\\Data\\fxAnimation.vscene";
    int nSize = 0;
    rvDataPack* pack = rvDataPack::GetInstance();
    std::string why;
    uint8_t* pData = pack->ReadAll(rvDataPath(pszFigure), nSize, false, &why);
    const char* pCursor = reinterpret_cast<const char*>(pData);
    // The scene loads whole or not at all.
    if (!pData)
        rvReport(rvMessageKind::Warning, "fxECG: \"%s\" %s; no figure is drawn", pszFigure, why.c_str());
    else if (!_VectorScene.LoadBinary(pCursor, pCursor + nSize))
        rvReport(rvMessageKind::Warning, "fxECG: \"%s\" is not a whole vector scene; no figure is drawn",
                 pszFigure);
    // The buffer from ReadAll is owned here and freed on success and failure alike; delete[] on
    // null does nothing.
    delete[] pData;
}

// _VectorScene is a member: it goes with the object, before the fxBase part.
fxECG::~fxECG() = default;

void fxECG::OnEffectStart()
{
    // The restart puts beat time back to -_fStart with no samples, and _Run is cleared so no
    // previous frame's plan carries over.
    if (rvSceneDisplay::_pCurrentBuffer) rvSceneDisplay::_pCurrentBuffer->_fFov = 1.0471967f;
    _HeartBeat.Restart();
    _Ticks.Reset();
    _Run = rvSimulationTicks::Plan();
}

void fxECG::OnEffectStop()
{
    // The samples' room is given back; the next start begins a trace of its own.
    std::deque<Sample>().swap(_HeartBeat._aSamples);
    _Ticks.Reset();
    _Ticks.Held().Release();
}

void fxECG::Render()
{
    // The hook runs first so values changed in the window this frame are in place before Trace
    // steps the generator; Trace runs before Draw so the drawn samples reach the current time.
    rvEditorHook<&fxECG::Render>::Call(*this); // the "ECG" debug window (fxECGEditor.cpp)
    Trace();
    Draw();
}

void fxECG::Trace()
{
    // The trace never forgets (a beat starts when the last one and its pause have passed): a move
    // back starts from the clock's nearest snapshot, a first move further than the frame's budget
    // reaches from the trace's start that far before the time.
    rvSimulationTicks::Steps steps = rvSimulationSteps<TraceState>(
        *this, [this](long) { _HeartBeat.Restart(); },
        [this](long)
        {
            // Written before every tick because the window's interBeat slider writes _fPause
            // directly; during ticks the attribute value wins.
            _HeartBeat._fPause = _fInterBeat;
            _HeartBeat.Step(float(rvSimulationTicks::kStep));
        },
        [this] { return TraceState{_HeartBeat._fBeatTime, _HeartBeat._aSamples}; },
        [this](const TraceState& state)
        {
            // A snapshot holds the beat time and the whole deque; restoring both lets Step resume
            // exactly where the snapshot was taken.
            _HeartBeat._fBeatTime = state.fBeatTime;
            _HeartBeat._aSamples = state.aSamples;
        });
    // Cost per tick for the clock's budget: 4 plus one per attribute driver, e.g. 6 with two
    // drivers.
    steps.cost = [this]() { return kSampleCost + double(_apAttribDrivers.size()); }; // and its drivers
    // The ring and the copy the drawing bends, held in the simulations' bound: past it the trace
    // keeps the samples that fit, named once.
    _HeartBeat._nRing =
        int(_Ticks.Held().HoldElements(*this, "samples", uint64_t(RING_SIZE), 2 * sizeof(Sample)));
    _Run = _Ticks.Run(double(_fTime), steps);
    // Between frames _fPause holds InterBeat again, whatever the slider wrote.
    _HeartBeat._fPause = _fInterBeat;
}

void fxECG::Draw()
{
    vector_display* _pCurrentDisplay = rvSceneDisplay::_pCurrentDisplay;
    rvAssert(_pCurrentDisplay);
    rvBufferDisplay* _pCurrentBuffer = rvSceneDisplay::_pCurrentBuffer;
    rvAssert(_pCurrentBuffer);
    const float A = _fAlpha;

    // Above 0.8 the figure is tinted by k = min(1, (A - 0.6)^2): A = 1.0 gives 0.16 and k reaches
    // 1 at A = 1.6.
    if (A > 0.8f)
    {
        const float s = A - 0.8f + 0.2f;
        const float k = std::min(1.0f, s * s);
        const glm::vec4 color(TRACE_COLOR * k, 1.0f);
        for (VectorSceneLine* l : _VectorScene._apLines)
        {
            l->_vColor = color;
            l->_pColor = nullptr;
        }
        for (VectorScene* c : _VectorScene._apChildren)
            c->SetColor(color);
        const rvTransform* pTransform = _VectorScene.GetTransform();
        for (VectorSceneLine* l : _VectorScene._apLines)
            l->Draw(pTransform);
        for (VectorScene* c : _VectorScene._apChildren)
            c->Draw();
    }
    _pCurrentDisplay->current_thickness = 0.3f;

    static const std::vector<glm::vec3> s_empty;
    const std::vector<glm::vec3>* pRef = &s_empty;
    // The bending outline is the second line of the first child; a scene that failed to load or
    // lacks it leaves the empty list, which disables bending.
    if (!_VectorScene._apChildren.empty() && _VectorScene._apChildren[0]->_apLines.size() > 1)
        pRef = &_VectorScene._apChildren[0]->_apLines[1]->_aPoints;
    const std::vector<glm::vec3>& p = *pRef;

    const int count = int(_HeartBeat._aSamples.size());
    // At exactly A = 2 only the figure shows; fewer than two samples make no segment.
    if (A == 2.0f || count < 2) return;
    // The bending writes the values it draws: into a copy, the trace's own samples go on.
    std::vector<Sample> aSamples(_HeartBeat._aSamples.begin(), _HeartBeat._aSamples.end());

    // c dims the whole trace: full at A = 0, half at 0.5, and from A = 1 on the trace is drawn
    // with zero colour.
    float c = std::min(1.0f, A);
    bool bOpen = false;
    const int S = _nStartVectorScene, E = _nEndVectorScene;
    // The bending reads points S..E; a range outside the outline (set in the editor window) or
    // reversed leaves the trace unbent rather than reading past the list.
    const bool bBend = A > 0.7f && int(p.size()) > E && S >= 0 && S < E;
    for (int i = 1; i < count; ++i)
    {
        Sample& cur = aSamples[size_t(i)];
        const Sample& prev = aSamples[size_t(i - 1)];
        const float x = cur._fX + ORIGIN_X;
        // Wrap from 199 back to 0: the strip ends and this sample only starts the next one, so no
        // line crosses the screen.
        if (cur._fX < prev._fX)
        {
            if (bOpen) vector_display_strip_end(_pCurrentDisplay);
            bOpen = false;
            continue;
        }
        if (bBend)
        {
            // The outline must run with x decreasing from S to E: samples outside (p[E].x, p[S].x)
            // go flat, others take the y of the first outline point at or left of them.
            if (x >= p[size_t(S)].x || x <= p[size_t(E)].x)
                cur._fValue = 0.0f;
            else
                for (int j = S; j < E; ++j)
                    if (x >= p[size_t(j)].x)
                    {
                        cur._fValue = p[size_t(j)].y;
                        break;
                    }
        }
        else if (A == 0.699f)
            c = 0.2f;
        if (_bDrawLine) c = 0.0f;
        if (!bOpen)
        {
            vector_display_strip_begin(_pCurrentDisplay, prev._fX + ORIGIN_X, prev._fValue * _fScale + 0.0f,
                                       0.0f);
            bOpen = true;
        }
        // Brightness grows with the square of the position: with 200 samples, sample 100 gets 0.25
        // and the newest nearly 1, times (1 - c).
        const float r = float(i) / float(count);
        const float m = std::min(1.0f, r * r) * (1.0f - c);
        vector_display_set_rgb(_pCurrentDisplay, m * cur._vColor.r, m * cur._vColor.g, m * cur._vColor.b);
        // At the newest sample the strip closes for a white circle of radius 0.4 at the head, then
        // reopens at the previous sample so the strip_to below still draws the last segment.
        if (i == count - 1)
        {
            vector_display_strip_end(_pCurrentDisplay);
            vector_display_set_rgb(_pCurrentDisplay, 1.0f, 1.0f, 1.0f);
            _pCurrentDisplay->current_thickness = 1.0f;
            vector_display_draw_circle(_pCurrentDisplay, x, cur._fValue * _fScale, 0.0f, 0.4f, 10);
            vector_display_set_rgb(_pCurrentDisplay, m * cur._vColor.r, m * cur._vColor.g, m * cur._vColor.b);
            vector_display_strip_begin(_pCurrentDisplay, prev._fX + ORIGIN_X, prev._fValue * _fScale, 0.0f);
        }
        vector_display_strip_to(_pCurrentDisplay, x, cur._fValue * _fScale, 0.0f);
    }
    if (bOpen) vector_display_strip_end(_pCurrentDisplay);
}

fxDescriptor* fxECG::GetDescriptor()
{
    // Built on first call and kept for the program's life, with fxBase's descriptor as base and
    // Create as factory.
    static fxDescriptor* s_pDescriptor = new fxDescriptor(fxBase::GetDescriptor(), "fxECG", &fxECG::Create);
    return s_pDescriptor;
}

fxBase* fxECG::Create(fxDescriptor* pDescriptor)
{
    return new fxECG(pDescriptor);
}

fxDescriptor* fxECG::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    if (!d->_apAttribs.empty()) return d; // already registered
    // Alpha's 0..2 range spans Draw's steps: dimming up to 1, bending above 0.7, the figure above
    // 0.8 and the trace hidden at 2.
    d->Add(TYPE_FLOAT, "Alpha", rvOffsetOf<fxECG>(&fxECG::_fAlpha))->SetRange(0.0f, 2.0f);
    d->Add(TYPE_FLOAT, "InterBeat", rvOffsetOf<fxECG>(&fxECG::_fInterBeat))->SetRange(0.1f, 2.0f);
    d->Add(TYPE_BOOL, "DrawLine", rvOffsetOf<fxECG>(&fxECG::_bDrawLine));
    // _HeartBeat's offset plus _fStart's offset inside it lets the attribute write the generator's
    // field directly; each Restart reads it.
    d->Add(TYPE_FLOAT, "Start",
           rvOffsetOf<fxECG>(&fxECG::_HeartBeat) + rvOffsetOf<HeartBeat, HeartBeat>(&HeartBeat::_fStart))
        ->SetRange(0.0f, 2.0f);
    return d;
}
