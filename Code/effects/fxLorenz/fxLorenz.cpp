/*
 * Animates a flock of dots along the Lorenz equations and draws them on the current vector
 * display. Init fixes the generator, the dots' room and the start dots. It also samples up to
 * three other effects' final shapes into prepared dots, then saves the generator so every start
 * replays the same. Render hands the tick clock four callbacks: return to that start, one tick, a
 * snapshot of what a tick changes, and a restore from one. It then draws each dot. Each tick
 * releases prepared dots, spawns new ones at a steady rate with a fractional carry, and takes one
 * Euler step per dot.
 */
#include "effects/fxLorenz/fxLorenz.h"

#include "Factory/rvEditorHook.h"

#include "Factory/AttribDesc.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvBound.h"
#include "Sequencer/rvSequence.h"
#include "VectorScene/VectorScene.h"
#include "rvAssert.h"
#include "rvEscape.h"
#include "rvRandom.h"
#include "rvSceneDisplay.h"

#include <algorithm>
#include <cstdio>

// Transfer starts at 0, so Tick skips this input until it is raised; the dot list stays null until
// PrepareInput fills it.
fxLorenz::Input::Input()
    : _fTransfer(0.0f), _nPoints(1000), _fAccelerationMin(0.3f), _fAccelerationRnd(0.3f),
      _fThicknessFactori(1.0f), _fThicknessFactorf(1.0f), _pDots(nullptr), _nNext(0), _nPrepared(0)
{
}

// Sigma 10, rho 28 and beta 8/3 are the classic Lorenz parameters; a seed of 0 makes Init take a
// clock seed instead.
fxLorenz::fxLorenz(fxDescriptor* pDescriptor)
    : fxBase(pDescriptor), _nCountStart(100), _nCountMax(20000), _nSpawnPerSec(2000), _fSpawnRange(175.0f),
      _vDotColor(1.0f), _fDotThickness(0.2f), _vPos(0.0f), _fDefaultZ(-200.0f), _vSize(1.0f), _fSigma(10.0f),
      _fRho(28.0f), _fBeta(8.0f / 3.0f), _fSpeed(0.2f), _nSpawned(0), _fSpawnCarry(0.0f), _nSeed(0)
{
}

fxLorenz::~fxLorenz()
{
    // FreeInput nulls each pointer, so inputs already freed by Kill are not deleted twice.
    for (Input& input : _aInputs)
        FreeInput(input);
}

int fxLorenz::Rand15()
{
    // minstd_rand draws stay below 2^31; the low 8 bits are dropped and 15 bits kept, giving 0 to
    // 32767.
    return int((_Random() >> 8) & 0x7FFF);
}

void fxLorenz::FreeInput(Input& input)
{
    delete[] input._pDots;
    input._pDots = nullptr;
    input._nNext = 0;
    input._nPrepared = 0;
}

fxLorenz::SpawnLook fxLorenz::CurrentLook() const
{
    return SpawnLook{_fSpawnRange, _vDotColor, _fDotThickness, _fSpeed};
}

void fxLorenz::SpawnDot(float fTargetThickness, const SpawnLook& look)
{
    // Rand15 / 16383 - 1 runs from -1 (draw 0) to about 1.00006 (draw 32767); a draw of 16383
    // gives 0. The three draws come before the room check, so the generator advances the same
    // whether or not the dot fits.
    const float u1 = Rand15() / 16383.0f - 1.0f;
    const float u2 = Rand15() / 16383.0f - 1.0f;
    const float u3 = Rand15() / 16383.0f - 1.0f;
    if (_aDots.size() >= _nRoom) return; // no room: dropped
    Dot d;
    d._Point = vector_display_point(look.fRange * u3, look.fRange * u2, look.fRange * u1, look.vColor.r,
                                    look.vColor.g, look.vColor.b, 0, look.fThickness);
    // A blend of 1 means Tick never eases this dot's thickness, and a fade-in of 0 makes it start
    // black and brighten over one second of ticks.
    d._fThicknessBlend = 1.0f;
    d._fFadeIn = 0.0f;
    d._fSpeed = look.fSpeed;
    d._fAcceleration = 0.0f;
    d._fTargetThickness = fTargetThickness;
    _aDots.push_back(d);
}

void fxLorenz::Init()
{
    _Random.seed(_nSeed != 0 ? _nSeed : rvClockSeed());
    for (Input& input : _aInputs)
        FreeInput(input);
    _Ticks.Reset();
    _Ticks.Held().Release();
    // The start count is bounded by the max count, so the start dots never exceed the spawn limit.
    const int nCountMax = rvBoundInt(this, "Dot/CountMax", _nCountMax, 0, kMaxDots);
    const int nCountStart = rvBoundInt(this, "Dot/CountStart", _nCountStart, 0, nCountMax);
    // The room of "Dot/CountMax" dots, and of each input's prepared dots below, is held in the
    // simulations' bound: past it the attractor has the room that fits (its spawns beyond it are
    // dropped), the rest of its dots named once.
    _nDotsWanted = 0;
    // The wanted count is zeroed first, so HoldDots counts this Init's dots from nothing.
    _nRoom = size_t(HoldDots(uint64_t(nCountMax)));
    // Swapping with an empty vector frees the old capacity, which clear would keep.
    std::vector<Dot>().swap(_aDots); // a room smaller than an earlier Init's is given back
    _aDots.reserve(_nRoom);
    // The generator is saved before the start spawns, so SpawnStartDots can draw exactly the same
    // dots again.
    _SpawnRandom = _Random;
    _nStartDots = nCountStart;
    _StartLook = CurrentLook();
    SpawnStartDots();
    size_t nPrepared = 0;
    for (Input& input : _aInputs)
    {
        PrepareInput(input);
        nPrepared += size_t(input._nPrepared);
    }
    // What is held is what was made (an input that found nothing gives its room back).
    _Ticks.Held().Reserve(uint64_t(_nRoom + nPrepared) * sizeof(Dot));
    // Saved after all of Init's draws, including the accelerations drawn in PrepareInput; Restart
    // returns here.
    _StartRandom = _Random;
}

void fxLorenz::SpawnStartDots()
{
    _aDots.clear();
    // The start look is the one captured at Init, so later attribute changes do not alter the
    // replayed start dots.
    _Random = _SpawnRandom;
    for (int i = 0; i < _nStartDots; ++i)
        SpawnDot(1.0f, _StartLook);
    _fSpawnCarry = 0.0f;
    // The start dots count toward "Dot/CountMax", so Tick spawns only the remainder.
    _nSpawned = _nStartDots;
}

void fxLorenz::OnEffectStop()
{
    // A stop leaves the attractor as Init made it (its dots and numbers, no input released): every
    // start plays the same. The dots are spawned again as Init spawned them, not kept twice.
    Restart();
    _Ticks.Reset();
}

void fxLorenz::Restart()
{
    // This overwrites the generator with the pre-spawn copy, so the post-Init generator must be
    // restored after it, not before.
    SpawnStartDots();
    _Random = _StartRandom;
    // The prepared arrays are kept; rewinding their indices lets them be released again.
    for (Input& input : _aInputs)
        input._nNext = 0;
}

void fxLorenz::PrepareInput(Input& input)
{
    FreeInput(input);
    if (!_pSequence) return;
    static const char* const s_apszNames[] = {"Input0/FxName", "Input1/FxName", "Input2/FxName"};
    static const char* const s_apszPoints[] = {"Input0/Points", "Input1/Points", "Input2/Points"};
    static_assert(sizeof(s_apszPoints) / sizeof(*s_apszPoints) == INPUT_COUNT, "one name per input");
    static_assert(sizeof(s_apszNames) / sizeof(*s_apszNames) == INPUT_COUNT, "one name per input");
    // Pointer difference with the array start gives the input's index 0 to 2, matching the name
    // tables.
    const char* pszName = s_apszNames[&input - _aInputs];
    // An empty name is a deliberately unused input and is not reported.
    if (input._sFxName.empty()) return;
    fxBase* pOther = _pSequence->FindEffect(input._sFxName);
    const char* pszWhy = pOther ? WhyNotASource(pOther) : nullptr;
    if (!pOther)
        ReportNoEffectNamed(pszName, input._sFxName, nullptr);
    else if (pszWhy)
        ReportUnusableEffectName(pszName, input._sFxName, pszWhy);
    if (!pOther || pszWhy) return; // the input releases no dots
    // The other effect is evaluated at its end, so its final shape is sampled.
    VectorScene* pScene = pOther->EvaluateAt(pOther->GetDuration());
    const int nAsked = rvBoundInt(this, s_apszPoints[&input - _aInputs], input._nPoints, 0, kMaxInputPoints);
    if (!pScene || nAsked <= 0) return;
    // Each prepared dot is held twice: itself, and its room in the list.
    const int n = int(HoldDots(2 * uint64_t(nAsked)) / 2);
    if (n <= 0) return;
    // The samples start at length 0 and are spaced evenly: a length of 100 with 4 dots samples at
    // 0, 25, 50 and 75.
    const float fStep = pScene->GetLength() / float(n);
    input._pDots = new Dot[size_t(n)];
    input._nPrepared = n;
    float fDist = 0.0f;
    for (int j = 0; j < n; ++j, fDist += fStep)
    {
        const VectorScenePoint s = pScene->PointAtLength(fDist);
        Dot& d = input._pDots[j];
        d._Point = vector_display_point(s._vPosition.x, s._vPosition.y, s._vPosition.z, s._vColor.r,
                                        s._vColor.g, s._vColor.b, 0, s._fWidth * input._fThicknessFactori);
        // Prepared dots show full colour at once, start at speed 0 and accelerate to the attractor
        // speed; their thickness is eased from the source width towards the target.
        d._fThicknessBlend = 0.0f;
        d._fFadeIn = 1.0f;
        d._fSpeed = 0.0f;
        // With the defaults of 0.3 and 0.3, the acceleration falls between 0.03 and 0.06.
        d._fAcceleration = (Rand15() * input._fAccelerationRnd / 32767.0f + input._fAccelerationMin) * 0.1f;
        d._fTargetThickness = input._fThicknessFactorf * _fDotThickness;
    }
    // The list is reserved for the extra dots, so AddDot can push every released dot.
    _nRoom += size_t(n);
    _aDots.reserve(_nRoom);
    input._nNext = 0;
}

uint64_t fxLorenz::HoldDots(uint64_t nMore)
{
    // This is what the account held before this call, in dots.
    const uint64_t nBefore = _Ticks.Held().Elements() / sizeof(Dot);
    _nDotsWanted += nMore;
    const uint64_t nGot = _Ticks.Held().HoldElements(*this, "dots", _nDotsWanted, sizeof(Dot));
    // Only this call's share is returned: 10000 held before, 2000 more asked and 11000 granted
    // gives 1000. A grant no larger than before gives 0.
    return nGot > nBefore ? std::min(nGot - nBefore, nMore) : 0;
}

void fxLorenz::SourceNames(std::vector<std::string>& aNames) const
{
    // Empty names are listed too, one entry for each input.
    for (const Input& input : _aInputs)
        aNames.push_back(input._sFxName);
}

void fxLorenz::Kill()
{
    // The dots' room goes with the prepared dots, their bytes given back: the next Init holds them again.
    std::vector<Dot>().swap(_aDots);
    // With no room, SpawnDot and AddDot drop every dot until the next Init.
    _nRoom = 0;
    for (Input& input : _aInputs)
        FreeInput(input);
    _Ticks.Reset();
    _Ticks.Held().Release();
}

void fxLorenz::AddDot(const Dot& dot)
{
    // A zero size has no inverse: the dot would have no position, so it is not released.
    if (_vSize.x == 0.0f || _vSize.y == 0.0f) return;
    if (_aDots.size() >= _nRoom) return;
    Dot d = dot;
    // This inverts Render's mapping, so the dot is drawn where its source drew it: display x =
    // (posX - y) * sizeX, display y = (x + posY) * sizeY, display z = z + DefaultZ.
    const float X = dot._Point.x, Y = dot._Point.y, Z = dot._Point.z;
    d._Point.x = Y / _vSize.y - _vPos.y;
    d._Point.y = _vPos.x - X / _vSize.x;
    d._Point.z = Z - _fDefaultZ;
    _aDots.push_back(d);
}

void fxLorenz::Render()
{
    vector_display* _pCurrentDisplay = rvSceneDisplay::_pCurrentDisplay;
    rvAssert(_pCurrentDisplay);

    // The dot count goes into the editor's current window when a frame is being built
    // (fxLorenzEditor.cpp).
    rvEditorHook<&fxLorenz::Render>::Call(*this);

    // The attractor at the local time, on the ticks from the effect's start.
    rvSimulationTicks::Steps steps = rvSimulationSteps<State>(
        *this, [this](long) { Restart(); }, [this](long nTick) { Tick(nTick); },
        [this]
        {
            State state{_aDots, _Random, _nSpawned, _fSpawnCarry, {}};
            for (int i = 0; i < INPUT_COUNT; ++i)
                state.anNext[i] = _aInputs[i]._nNext;
            return state;
        },
        [this](const State& state)
        {
            // Assigned into the dots' room, whose size Init set as their limit.
            _aDots.assign(state.aDots.begin(),
                          state.aDots.begin() + std::ptrdiff_t(std::min(state.aDots.size(), _nRoom)));
            _Random = state.random;
            _nSpawned = state.nSpawned;
            _fSpawnCarry = state.fSpawnCarry;
            for (int i = 0; i < INPUT_COUNT; ++i)
                _aInputs[i]._nNext = state.anNext[i];
        });
    steps.cost = [this] { return TickCost(); };
    _Ticks.Run(_fTime, steps);

    // Colour is scaled by the fade-in, capped at 1; position goes through the mapping that AddDot
    // inverts.
    for (const Dot& d : _aDots)
    {
        const float fColor = std::min(d._fFadeIn, 1.0f);
        vector_display_point p((_vPos.x - d._Point.y) * _vSize.x, (d._Point.x + _vPos.y) * _vSize.y,
                               d._Point.z + _fDefaultZ, d._Point.r * fColor, d._Point.g * fColor,
                               d._Point.b * fColor, 0, d._Point.thickness);
        vector_display_add_dot(_pCurrentDisplay, &p);
    }
}

double fxLorenz::TickCost() const
{
    // The dots there may be (their room, which spawns and released inputs fill; Init made it
    // their limit), and a tick's spawns.
    const double fDots = double(_nRoom);
    // The same bound as Tick uses, so the cost matches a tick's largest spawn count.
    const double fSpawns = double(rvBoundInt(this, "Dot/SpawnPerSec", _nSpawnPerSec, 0, kMaxSpawnPerSec)) *
                           rvSimulationTicks::kStep;
    // For example, a room of 20000 dots gives 5000 units, plus the spawns of one step.
    return fDots * kDotUnits + fSpawns * kSpawnUnits;
}

void fxLorenz::Tick(long nTick)
{
    const float dt = float(rvSimulationTicks::kStep);
    for (Input& input : _aInputs)
    {
        if (!input._pDots || input._fTransfer == 0.0f) continue;
        const int nEnd = std::min(input._nPoints, input._nPrepared);
        // All prepared dots up to "/Points" are released in one tick once the transfer is
        // non-zero.
        for (int j = input._nNext; j < nEnd; ++j)
            AddDot(input._pDots[j]);
        // The maximum keeps the index from moving back when "/Points" is lowered, so no dot is
        // released twice.
        input._nNext = std::max(input._nNext, nEnd);
    }
    const int nCountMax = rvBoundInt(this, "Dot/CountMax", _nCountMax, 0, kMaxDots);
    if (_nSpawned < nCountMax)
    {
        const int nPerSec = rvBoundInt(this, "Dot/SpawnPerSec", _nSpawnPerSec, 0, kMaxSpawnPerSec);
        // The fraction carries over between ticks: at 2.5 spawns a tick, h is 2.5 (2 spawned, 0.5
        // kept), then 3.0 (3 spawned, 0 kept), and so on.
        const float h = float(nPerSec) * dt + _fSpawnCarry;
        const int nWhole = int(h);
        _fSpawnCarry = h - float(nWhole);
        // The spawn limit is not overshot: with 19998 spawned of 20000, at most 2 more are
        // spawned.
        const int nCount = std::min(nWhole, nCountMax - _nSpawned);
        for (int i = 0; i < nCount; ++i)
            SpawnDot(_fDotThickness, CurrentLook());
        _nSpawned += nCount;
    }

    // The fade-out spreads the flock, a push a tick at the fade of the tick's time.
    const float fTime = float(rvSimulationTicks::TimeOf(nTick));
    const bool bFadingOut = _fFadeOut != 0.0f && fTime > GetDuration() - _fFadeOut;
    // For example, a fade of 0.8 scales x and y by 1.2 on that tick. The push compounds from tick
    // to tick and leaves z alone.
    const float fPush = bFadingOut ? 2.0f - GetFadeAt(fTime) : 1.0f;
    for (Dot& d : _aDots)
    {
        const float x = d._Point.x * fPush, y = d._Point.y * fPush;
        const float z = d._Point.z;
        if (d._fThicknessBlend < 1.0f)
        {
            d._fThicknessBlend = std::min(d._fThicknessBlend + dt * 0.1f, 1.0f);
            d._Point.thickness += (d._fTargetThickness - d._Point.thickness) * d._fThicknessBlend;
        }
        if (d._fFadeIn < 1.0f) d._fFadeIn = std::min(d._fFadeIn + dt, 1.0f);
        if (d._fSpeed < _fSpeed) d._fSpeed = std::min(d._fSpeed + d._fAcceleration * dt, _fSpeed);

        // One explicit Euler step of dx = sigma(y - x), dy = x(rho - z) - y, dz = xy - beta z,
        // with a step that grows with the dot's speed.
        const float h = d._fSpeed * dt * 0.01f;
        d._Point.x = x + h * _fSigma * (y - x);
        d._Point.y = y + h * ((_fRho - z) * x - y);
        d._Point.z = z + h * (x * y - _fBeta * z);
    }
}

fxDescriptor* fxLorenz::GetDescriptor()
{
    // The descriptor is created once, on the first call, and shared by every instance.
    static fxDescriptor* s_pDescriptor =
        new fxDescriptor(fxBase::GetDescriptor(), "fxLorenz", &fxLorenz::Create);
    return s_pDescriptor;
}

fxBase* fxLorenz::Create(fxDescriptor* pDescriptor)
{
    return new fxLorenz(pDescriptor);
}

fxDescriptor* fxLorenz::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    // Returning early keeps repeated calls from adding each attribute twice.
    if (!d->_apAttribs.empty()) return d; // already registered
    d->Add(TYPE_INT, "Dot/CountStart", rvOffsetOf<fxLorenz>(&fxLorenz::_nCountStart))->SetIntRange(0, 500);
    d->Add(TYPE_INT, "Dot/CountMax", rvOffsetOf<fxLorenz>(&fxLorenz::_nCountMax))->SetIntRange(10000, 30000);
    d->Add(TYPE_INT, "Dot/SpawnPerSec", rvOffsetOf<fxLorenz>(&fxLorenz::_nSpawnPerSec))->SetIntRange(0, 500);
    d->Add(TYPE_FLOAT, "Dot/SpawnRange", rvOffsetOf<fxLorenz>(&fxLorenz::_fSpawnRange))
        ->SetRange(0.0f, 500.0f);
    d->Add(TYPE_COLOR4, "Dot/Color", rvOffsetOf<fxLorenz>(&fxLorenz::_vDotColor));
    d->Add(TYPE_FLOAT, "Dot/Thickness", rvOffsetOf<fxLorenz>(&fxLorenz::_fDotThickness))
        ->SetRange(0.0f, 1.0f);
    d->Add(TYPE_VEC2, "Lorentz/Pos", rvOffsetOf<fxLorenz>(&fxLorenz::_vPos))->SetRange(-100.0f, 100.0f);
    d->Add(TYPE_VEC2, "Lorentz/Size", rvOffsetOf<fxLorenz>(&fxLorenz::_vSize))->SetRange(0.0f, 1.0f);
    d->Add(TYPE_FLOAT, "Lorentz/Speed", rvOffsetOf<fxLorenz>(&fxLorenz::_fSpeed))->SetRange(0.0f, 2.0f);
    d->Add(TYPE_FLOAT, "Lorentz/Sigma", rvOffsetOf<fxLorenz>(&fxLorenz::_fSigma))->SetRange(0.0f, 20.0f);
    d->Add(TYPE_FLOAT, "Lorentz/Rho", rvOffsetOf<fxLorenz>(&fxLorenz::_fRho))->SetRange(0.0f, 40.0f);
    d->Add(TYPE_FLOAT, "Lorentz/Beta", rvOffsetOf<fxLorenz>(&fxLorenz::_fBeta))->SetRange(0.0f, 10.0f);
    d->Add(TYPE_FLOAT, "Lorentz/DefaultZ", rvOffsetOf<fxLorenz>(&fxLorenz::_fDefaultZ))
        ->SetRange(-300.0f, 0.0f);

    const int nInputs = rvOffsetOf<fxLorenz>(&fxLorenz::_aInputs);
    for (int n = 0; n < INPUT_COUNT; ++n)
    {
        char prefix[16];
        std::snprintf(prefix, sizeof(prefix), "Input%d", n);
        const std::string p = prefix;
        // Each input's fields are addressed as the array's offset, plus n whole Input elements,
        // plus the member's offset within Input.
        const int base = nInputs + n * int(sizeof(Input));
        d->Add(TYPE_STRING, p + "/FxName", base + rvOffsetOf<Input, Input>(&Input::_sFxName));
        d->Add(TYPE_FLOAT, p + "/Transfer", base + rvOffsetOf<Input, Input>(&Input::_fTransfer))
            ->SetRange(0, 1);
        d->Add(TYPE_INT, p + "/Points", base + rvOffsetOf<Input, Input>(&Input::_nPoints))
            ->SetIntRange(0, 10000);
        d->Add(TYPE_FLOAT, p + "/AccelerationMin", base + rvOffsetOf<Input, Input>(&Input::_fAccelerationMin))
            ->SetRange(0.0f, 1.0f);
        d->Add(TYPE_FLOAT, p + "/AccelerationRnd", base + rvOffsetOf<Input, Input>(&Input::_fAccelerationRnd))
            ->SetRange(0.0f, 1.0f);
        d->Add(TYPE_FLOAT, p + "/ThicknessFactori",
               base + rvOffsetOf<Input, Input>(&Input::_fThicknessFactori))
            ->SetRange(0.0f, 2.0f);
        d->Add(TYPE_FLOAT, p + "/ThicknessFactorf",
               base + rvOffsetOf<Input, Input>(&Input::_fThicknessFactorf))
            ->SetRange(0.0f, 2.0f);
    }
    return d;
}
