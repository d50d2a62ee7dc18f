#include "effects/fxParticleEmitter/fxParticleEmitter.h"

#include "Factory/AttribDesc.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvBound.h"
#include "Sequencer/rvSequence.h"
#include "rvAssert.h"
#include "rvMessage.h"
#include "rvRandom.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

const size_t fxParticleEmitter::kParticleBytes = sizeof(Particle) + sizeof(VectorSceneLine*) + sizeof(VectorSceneLine) +
                                                 2 * sizeof(glm::vec3) + 2 * 16 + 2 * 2 * sizeof(vector_display_point);

fxParticleEmitter::fxParticleEmitter(fxDescriptor* pDescriptor) : fxBase(pDescriptor) {}

fxParticleEmitter::~fxParticleEmitter()
{
    _aParticles.clear();
    _VectorScene.Clear();
}

float fxParticleEmitter::RandomRange(unsigned& nState, float fMin, float fMax)
{
    const uint32_t r1 = uint32_t(rand_r(&nState)) % 255u;
    const uint32_t r2 = uint32_t(rand_r(&nState)) % 255u;
    const uint32_t r3 = uint32_t(rand_r(&nState)) % 255u;
    const uint32_t r4 = uint32_t(rand_r(&nState)) % 255u;
    const uint32_t n = r1 + 256u * r2 + 65536u * r3 + 16777216u * r4;
    const float u = float(n) * (1.0f / 4294967296.0f);
    return fMin + u * (fMax - fMin);
}

void fxParticleEmitter::Init()
{
    _bSourceFound = false;
    if (_sSource.empty() || !_pSequence) return;
    fxBase* pSource = _pSequence->FindEffect(_sSource);
    if (!pSource)
        ReportNoEffectNamed("Source", _sSource, nullptr); // the particles start around "Pos"
    else if (const char* pszWhy = WhyNotASource(pSource))
        ReportUnusableEffectName("Source", _sSource, pszWhy); // around "Pos" too
    else
        _bSourceFound = true; // its scene is read as the emitter plays
}

void fxParticleEmitter::SourceNames(std::vector<std::string>& aNames) const
{
    aNames.push_back(_sSource);
}

bool fxParticleEmitter::RefreshSource()
{
    // Owners that hand a scene over directly name no source.
    if (_sSource.empty() || !_pSequence) return true;
    fxBase* pSource = _pSequence->FindEffect(_sSource);
    if (pSource && WhyNotASource(pSource)) pSource = nullptr; // said at Init
    if (pSource)
    {
        // Read each frame: a scene let go is made again, and kept while the emitter plays.
        _pSourceScene = pSource->EvaluateAt(-1.0f);
        _SourceReading = pSource->SceneReading();
        _bSourceFound = true;
        return true;
    }
    // The pointer would dangle: a source that went away stops the emission; one that was never
    // there leaves the particles around "Pos".
    _pSourceScene = nullptr;
    _SourceReading.reset();
    return !_bSourceFound;
}

void fxParticleEmitter::SetSeed(uint32_t nSeed)
{
    _nSeed = nSeed;
    _bSeedGiven = true;
}

void fxParticleEmitter::OnEffectStart()
{
    // Its own numbers from its start, seeded by its item: what it shows does not depend on what
    // else drew numbers before it (how many frames the demo had run until then, at what rate).
    if (!_bSeedGiven) _nSeed = SeedOfItem();
    _Ticks.Reset();
    Restart(0);
}

void fxParticleEmitter::OnEffectStop()
{
    // Stopped, the emitter reads its source no more: the source's scene may be let go. A timeline's
    // item lets its particles and their lines go too (its start begins empty), and their room is
    // given back; an emitter another effect owns (in no timeline) may still be stepped and drawn by
    // it (the reactor's flame dies out after the ship): it keeps the room of its particles alive
    // only, or none when none is (a bullet's trail waiting for its next shot).
    _SourceReading.reset();
    if (_pSequence || _aParticles.empty())
    {
        LetParticlesGo();
        return;
    }
    _aParticles.shrink_to_fit();
    ParticleRoom(0);
}

void fxParticleEmitter::LetParticlesGo()
{
    std::vector<Particle>().swap(_aParticles);
    _VectorScene.Clear();
    std::vector<VectorSceneLine*>().swap(_VectorScene._apLines);
    _bLinesStale = true;
    _Ticks.Held().Release();
}

int fxParticleEmitter::ParticleRoom(int nWanted)
{
    const uint64_t nHold = uint64_t(std::max(nWanted, int(_aParticles.size())));
    const uint64_t nGot = _Ticks.Held().HoldElements(_pOwner ? *_pOwner : *this, "particles", nHold, kParticleBytes);
    return int(std::min(uint64_t(nWanted), nGot));
}

void fxParticleEmitter::Render()
{
    if (_bDebug)
    {
        vector_display* _pCurrentDisplay = rvSceneDisplay::_pCurrentDisplay;
        rvAssert(_pCurrentDisplay);
        vector_display_set_rgb(_pCurrentDisplay, 1.0f, 1.0f, 1.0f);
        vector_display_draw_circle(_pCurrentDisplay, _vPos.x, _vPos.y, 0.0f, _fRadius, 64);
    }
    AdvanceTo(_fTime);
    DrawParticles();
}

namespace
{
float BoundedLife(const fxParticleEmitter* e, const char* pszAttrib, float fLife)
{
    // A life that is not a number is none: the particle goes at its first tick.
    return rvBoundFloat(e, pszAttrib, fLife, 0.0f, fxParticleEmitter::kMaxLifeTime, 0.0f);
}
} // namespace

void fxParticleEmitter::BoundLives()
{
    _fLifeLo = BoundedLife(this, "LifeTime Min", _fLifeTimeMin);
    _fLifeHi = BoundedLife(this, "LifeTime Max", _fLifeTimeMax);
}

long fxParticleEmitter::MemoryTicks() const
{
    // Born in a tick, a particle is aged at every tick after it and dies once its age reaches its
    // life: two ticks more than the longest life cover the rounding of the summed ages.
    const float fNow = std::max(BoundedLife(this, "LifeTime Min", _fLifeTimeMin),
                                BoundedLife(this, "LifeTime Max", _fLifeTimeMax));
    const double fLongest = std::max(double(fNow), double(_fLongestLife));
    return long(std::ceil(fLongest * double(rvSimulationTicks::kPerSecond))) + 2;
}

double fxParticleEmitter::TickCost() const
{
    const double fRate =
        double(rvBoundInt(this, "Emission", _nEmission, 0, kMaxParticles * int(rvSimulationTicks::kPerSecond))) /
        double(rvSimulationTicks::kPerSecond);
    const double fMax = double(rvBoundInt(this, "Particle Max", _nParticleMax, 0, kMaxParticles));
    // Kept alive: the rate over the longest life, "Particle Max" at most; born a tick: the rate's
    // share, or once full as many as die (the kept over their life).
    const double fLifeTicks = double(std::max(MemoryTicks() - 2, 1L));
    const double fKept = std::min(fRate * fLifeTicks, fMax);
    const double fEmitted = std::min(std::ceil(fRate), fKept / fLifeTicks);
    return kParticleCost * std::max(double(_aParticles.size()), fKept) + kBirthCost * fEmitted;
}

rvSimulationTicks::Plan fxParticleEmitter::AdvanceTo(float fTime)
{
    _Ticks.SetMemory(MemoryTicks());
    rvSimulationTicks::Steps steps = rvSimulationSteps<Carried>(
        *this, [this](long nFirst) { Restart(nFirst); },
        [this](long n)
        {
            _nTick = n;
            Tick();
        },
        [this]
        {
            Carried carried;
            SaveCarried(carried);
            return carried;
        },
        [this](const Carried& carried) { RestoreCarried(carried); });
    // Each tick sees the values of its own time (its end), and its fade (Steps::at).
    steps.cost = [this]() { return TickCost(); };
    // Particles that live longer than the snapshots' spacing: a move back restores one (those
    // kept while the life was that long stay of use when it is shorter).
    if (_Ticks.Memory() <= rvSimulationTicks::kSnapshotTicks) steps.save = nullptr;
    return _Ticks.Run(fTime, steps);
}

void fxParticleEmitter::Restart(long nFirstTick)
{
    _aParticles.clear();
    _bLinesStale = true;
    _vPrevPos = _vPos;
    _nTick = nFirstTick;
    BoundLives();
    _fLongestLife = std::max(_fLifeLo, _fLifeHi);
    if (nFirstTick != 0) return;
    // The burst at the start draws numbers of its own, apart from every tick's.
    _nRandomState = rvCounterSeed(_nSeed, ~uint64_t(0));
    const bool bEmit = RefreshSource();
    const int nInitial = rvBoundInt(this, "InitialCount", _nInitialCount, 0, kMaxParticles);
    const int nMax = rvBoundInt(this, "Particle Max", _nParticleMax, 0, kMaxParticles);
    const int nRoom = ParticleRoom(std::max(nInitial, nMax));
    // The room held, taken at once: 100,000 particles are not copied as the list doubles.
    _aParticles.reserve(size_t(nRoom));
    for (int i = 0; bEmit && i < std::min(nInitial, nRoom); ++i)
        Emit();
}

void fxParticleEmitter::Tick()
{
    _nRandomState = rvCounterSeed(_nSeed, uint64_t(_nTick));
    UpdateParticles(float(rvSimulationTicks::kStep));
    const bool bEmit = RefreshSource();
    BoundLives();
    _fLongestLife = std::max({_fLongestLife, _fLifeLo, _fLifeHi});
    // The tick's share of the rate: the whole particles due by its end less those due by its
    // start, so that the count does not depend on the ticks run before it.
    const int64_t nRate =
        rvBoundInt(this, "Emission", _nEmission, 0, kMaxParticles * int(rvSimulationTicks::kPerSecond));
    const int64_t n = _nTick, nPer = rvSimulationTicks::kPerSecond;
    const int nCount = int((n + 1) * nRate / nPer - n * nRate / nPer);
    const int nMax = ParticleRoom(rvBoundInt(this, "Particle Max", _nParticleMax, 0, kMaxParticles));
    for (int i = 0; bEmit && i < nCount && int(_aParticles.size()) < nMax; ++i)
        Emit();
    _vPrevPos = _vPos;
    ++_nTick;
}

void fxParticleEmitter::StepOwned()
{
    // The tick fades as a tick of a timeline's emitter does: at its end's time.
    _fTime = std::min(float(rvSimulationTicks::TimeOf(_nTick + 1)), std::max(GetDuration(), 0.0f));
    Tick();
}

void fxParticleEmitter::SaveCarried(Carried& c) const
{
    c.aParticles = _aParticles;
    c.vPrevPos = _vPrevPos;
    c.fLineFade = _fLineFade;
    c.fLineSegment = _fLineSegment;
    c.fLongestLife = _fLongestLife;
}

void fxParticleEmitter::RestoreCarried(const Carried& c)
{
    _aParticles = c.aParticles;
    _vPrevPos = c.vPrevPos;
    _fLineFade = c.fLineFade;
    _fLineSegment = c.fLineSegment;
    _fLongestLife = c.fLongestLife;
    _bLinesStale = true;
}

struct fxParticleEmitter::Owned
{
    Carried carried;
    int eState = State_DemoStoped;
    float fTime = 0.0f, fFadeIn = 0.0f, fFadeOut = 0.0f;
    int nStart = 0, nEnd = 0;
    uint32_t nSeed = 0;
    bool bSeedGiven = false;
    long nTick = 0;
    VectorScene* pSourceScene = nullptr;
    glm::vec3 vPos = glm::vec3(0.0f);
    int nParticleMax = 0, nInitialCount = 0, nEmission = 0;
    bool bRadialEmission = false;
    float fRadius = 0.0f, fLifeTimeMin = 0.0f, fLifeTimeMax = 0.0f, fDirection = 0.0f, fSegmentLength = 0.0f,
          fSpread = 0.0f, fSpeedMin = 0.0f, fSpeedMax = 0.0f, fGravityMin = 0.0f, fGravityMax = 0.0f,
          fRadialAccelMin = 0.0f, fRadialAccelMax = 0.0f, fTangentialAccelMin = 0.0f, fTangentialAccelMax = 0.0f,
          fFriction = 0.0f;
    glm::vec4 vColorStart = glm::vec4(0.0f), vColorEnd = glm::vec4(0.0f);
};

std::shared_ptr<const fxParticleEmitter::Owned> fxParticleEmitter::SaveOwned(size_t& nBytes) const
{
    auto o = std::make_shared<Owned>();
    SaveCarried(o->carried);
    o->eState = _eState;
    o->fTime = _fTime;
    o->fFadeIn = _fFadeIn;
    o->fFadeOut = _fFadeOut;
    o->nStart = _nStart;
    o->nEnd = _nEnd;
    o->nSeed = _nSeed;
    o->bSeedGiven = _bSeedGiven;
    o->nTick = _nTick;
    o->pSourceScene = _pSourceScene;
    o->vPos = _vPos;
    o->nParticleMax = _nParticleMax;
    o->nInitialCount = _nInitialCount;
    o->nEmission = _nEmission;
    o->bRadialEmission = _bRadialEmission;
    o->fRadius = _fRadius;
    o->fLifeTimeMin = _fLifeTimeMin;
    o->fLifeTimeMax = _fLifeTimeMax;
    o->fDirection = _fDirection;
    o->fSegmentLength = _fSegmentLength;
    o->fSpread = _fSpread;
    o->fSpeedMin = _fSpeedMin;
    o->fSpeedMax = _fSpeedMax;
    o->fGravityMin = _fGravityMin;
    o->fGravityMax = _fGravityMax;
    o->fRadialAccelMin = _fRadialAccelMin;
    o->fRadialAccelMax = _fRadialAccelMax;
    o->fTangentialAccelMin = _fTangentialAccelMin;
    o->fTangentialAccelMax = _fTangentialAccelMax;
    o->fFriction = _fFriction;
    o->vColorStart = _vColorStart;
    o->vColorEnd = _vColorEnd;
    nBytes = sizeof(Owned) + _aParticles.size() * sizeof(Particle);
    return o;
}

void fxParticleEmitter::RestoreOwned(const Owned& o)
{
    // Its state walked there first (a start runs its lifecycle), then what it held put back.
    SetState(o.eState);
    RestoreCarried(o.carried);
    _fTime = o.fTime;
    _fFadeIn = o.fFadeIn;
    _fFadeOut = o.fFadeOut;
    _nStart = o.nStart;
    _nEnd = o.nEnd;
    _nSeed = o.nSeed;
    _bSeedGiven = o.bSeedGiven;
    _nTick = o.nTick;
    _pSourceScene = o.pSourceScene;
    _vPos = o.vPos;
    _nParticleMax = o.nParticleMax;
    _nInitialCount = o.nInitialCount;
    _nEmission = o.nEmission;
    _bRadialEmission = o.bRadialEmission;
    _fRadius = o.fRadius;
    _fLifeTimeMin = o.fLifeTimeMin;
    _fLifeTimeMax = o.fLifeTimeMax;
    _fDirection = o.fDirection;
    _fSegmentLength = o.fSegmentLength;
    _fSpread = o.fSpread;
    _fSpeedMin = o.fSpeedMin;
    _fSpeedMax = o.fSpeedMax;
    _fGravityMin = o.fGravityMin;
    _fGravityMax = o.fGravityMax;
    _fRadialAccelMin = o.fRadialAccelMin;
    _fRadialAccelMax = o.fRadialAccelMax;
    _fTangentialAccelMin = o.fTangentialAccelMin;
    _fTangentialAccelMax = o.fTangentialAccelMax;
    _fFriction = o.fFriction;
    _vColorStart = o.vColorStart;
    _vColorEnd = o.vColorEnd;
}

void fxParticleEmitter::DrawParticles()
{
    rvAssert(rvSceneDisplay::_pCurrentDisplay);
    if (_bLinesStale) MakeLines();
    _VectorScene.Draw();
}

fxParticleEmitter::Particle& fxParticleEmitter::AddParticle()
{
    _aParticles.push_back(Particle{});
    return _aParticles.back();
}

void fxParticleEmitter::UpdateParticles(float dt)
{
    _bLinesStale = true;
    _fLineFade = GetFade();
    _fLineSegment = _fSegmentLength;
    // Above 1 the power below has a negative base: every velocity would become NaN.
    const float fFriction = std::min(_fFriction, 1.0f);
    // The living keep their order (that of their births): a run restarted before a far time holds
    // them in the order a run from the start does.
    size_t nKept = 0;
    for (size_t j = 0; j < _aParticles.size(); ++j)
    {
        _aParticles[j]._fAge += dt;
        if (_aParticles[j]._fAge >= _aParticles[j]._fLifeTime) continue;
        if (nKept != j) _aParticles[nKept] = _aParticles[j];
        ++nKept;
    }
    _aParticles.resize(nKept);
    const float k = fFriction != 0.0f ? 1.0f - std::pow(1.0f - fFriction, dt) : 0.0f;
    for (Particle& p : _aParticles)
    {
        glm::vec3 d = p._vPos - _vPos;
        const float fLen = glm::length(d);
        d = fLen != 0.0f ? d / fLen : glm::vec3(0.0f);
        const float r = p._fRadialAccel, t = p._fTangentialAccel, g = p._fGravity;
        p._vVelocity.x += dt * (d.x * r - d.y * t);
        p._vVelocity.y += dt * (d.y * r + d.x * t) + dt * g;
        p._vVelocity.z += dt * (d.z * r + d.z * t);
        if (fFriction != 0.0f) p._vVelocity += (glm::vec3(0.0f) - p._vVelocity) * k;
        p._vPos += p._vVelocity * dt;
        const float s = p._fAge / p._fLifeTime;
        p._vColor = _vColorStart + (_vColorEnd - _vColorStart) * s;
    }
}

void fxParticleEmitter::MakeLines()
{
    _bLinesStale = false;
    std::vector<VectorSceneLine*>& apLines = _VectorScene._apLines;
    while (apLines.size() > _aParticles.size())
    {
        delete apLines.back();
        apLines.pop_back();
    }
    while (apLines.size() < _aParticles.size())
        _VectorScene.AddLine(2);
    for (size_t i = 0; i < _aParticles.size(); ++i)
    {
        const Particle& p = _aParticles[i];
        VectorSceneLine* pLine = apLines[i];
        pLine->_pColor = nullptr;
        pLine->_fWidth = 0.3f;
        pLine->_aPoints.clear();
        pLine->_fLength = 0.0f;
        pLine->_vMin = glm::vec2(1.0f);
        pLine->_vMax = glm::vec2(-1.0f);
        // Born in the last tick: not moved yet, not drawn.
        if (p._fAge == 0.0f)
        {
            pLine->_vColor = glm::vec4(1.0f);
            continue;
        }
        pLine->_vColor = p._vColor * _fLineFade;
        const float fSpeed = glm::length(p._vVelocity);
        const glm::vec3 vTail = fSpeed != 0.0f ? p._vVelocity / fSpeed * _fLineSegment : glm::vec3(0.0f);
        pLine->AddPoint(p._vPos - vTail);
        pLine->AddPoint(p._vPos);
    }
}

void fxParticleEmitter::Emit()
{
    const float u = RandomRange(_nRandomState, 0.0f, 1.0f);
    glm::vec3 vBase = _vPos + (_vPrevPos - _vPos) * u;
    if (_pSourceScene)
    {
        float fTotal = 0.0f;
        for (const VectorScene* pChild : _pSourceScene->_apChildren)
            fTotal += pChild->GetLength();
        for (const VectorSceneLine* pLine : _pSourceScene->_apLines)
            fTotal += pLine->_fLength;
        const float v = RandomRange(_nRandomState, 0.0f, 1.0f);
        vBase = _pSourceScene->PointAtLength(fTotal * v)._vPosition;
    }
    const float t = RandomRange(_nRandomState, -1.0f, 1.0f);
    const float phi = RandomRange(_nRandomState, 0.0f, 6.2831855f);
    const float s = std::sqrt(std::max(1.0f - t * t, 0.0f));
    const glm::vec3 vPosition = vBase + _fRadius * glm::vec3(std::cos(phi) * s, std::sin(phi) * s, t);

    Particle& p = AddParticle();
    p._fAge = 0.0f;
    p._fLifeTime = RandomRange(_nRandomState, _fLifeLo, _fLifeHi);
    p._vPos = vPosition;
    if (_bRadialEmission)
    {
        const glm::vec3 e = vPosition - _vPos;
        const float fLen2 = glm::dot(e, e);
        p._vVelocity = fLen2 != 0.0f ? e / std::sqrt(fLen2) : glm::vec3(0.0f);
    }
    else
    {
        const float a = (RandomRange(_nRandomState, -_fSpread, _fSpread) * 0.5f + _fDirection) * 0.017453292f;
        p._vVelocity = glm::vec3(std::cos(a), std::sin(a), 0.0f);
    }
    p._vVelocity *= RandomRange(_nRandomState, _fSpeedMin, _fSpeedMax);
    p._fGravity = RandomRange(_nRandomState, _fGravityMin, _fGravityMax);
    p._fRadialAccel = RandomRange(_nRandomState, _fRadialAccelMin, _fRadialAccelMax);
    p._fTangentialAccel = RandomRange(_nRandomState, _fTangentialAccelMin, _fTangentialAccelMax);
}

fxDescriptor* fxParticleEmitter::GetDescriptor()
{
    static fxDescriptor* s_pDescriptor =
        new fxDescriptor(fxBase::GetDescriptor(), "fxParticleEmitter", &fxParticleEmitter::Create);
    return s_pDescriptor;
}

fxBase* fxParticleEmitter::Create(fxDescriptor* pDescriptor)
{
    return new fxParticleEmitter(pDescriptor);
}

fxDescriptor* fxParticleEmitter::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    if (!d->_apAttribs.empty()) return d; // already registered
    using E = fxParticleEmitter;
    d->Add(TYPE_STRING, "Source", rvOffsetOf<E>(&E::_sSource));
    d->Add(TYPE_VEC3, "Pos", rvOffsetOf<E>(&E::_vPos))->SetRange(-50.0f, 50.0f);
    d->Add(TYPE_FLOAT, "Radius", rvOffsetOf<E>(&E::_fRadius))->SetRange(0.0f, 20.0f);
    d->Add(TYPE_COLOR4, "ColorStart", rvOffsetOf<E>(&E::_vColorStart));
    d->Add(TYPE_COLOR4, "ColorEnd", rvOffsetOf<E>(&E::_vColorEnd));
    d->Add(TYPE_INT, "InitialCount", rvOffsetOf<E>(&E::_nInitialCount))->SetIntRange(0, 1000);
    d->Add(TYPE_INT, "Emission", rvOffsetOf<E>(&E::_nEmission))->SetIntRange(0, 1000);
    d->Add(TYPE_INT, "Particle Max", rvOffsetOf<E>(&E::_nParticleMax))->SetIntRange(0, 10000);
    d->Add(TYPE_FLOAT, "LifeTime Min", rvOffsetOf<E>(&E::_fLifeTimeMin))->SetRange(0.01f, 5.0f);
    d->Add(TYPE_FLOAT, "LifeTime Max", rvOffsetOf<E>(&E::_fLifeTimeMax))->SetRange(0.01f, 5.0f);
    d->Add(TYPE_BOOL, "RadialEmission", rvOffsetOf<E>(&E::_bRadialEmission));
    d->Add(TYPE_FLOAT, "Segment Length", rvOffsetOf<E>(&E::_fSegmentLength))->SetRange(0.01f, 10.0f);
    d->Add(TYPE_FLOAT, "Direction", rvOffsetOf<E>(&E::_fDirection))->SetRange(-180.0f, 180.0f);
    d->Add(TYPE_FLOAT, "Spread", rvOffsetOf<E>(&E::_fSpread))->SetRange(0.0f, 360.0f);
    d->Add(TYPE_FLOAT, "Speed Min", rvOffsetOf<E>(&E::_fSpeedMin))->SetRange(0.0f, 50.0f);
    d->Add(TYPE_FLOAT, "Speed Max", rvOffsetOf<E>(&E::_fSpeedMax))->SetRange(0.0f, 50.0f);
    d->Add(TYPE_FLOAT, "Gravity Min", rvOffsetOf<E>(&E::_fGravityMin))->SetRange(-100.0f, 100.0f);
    d->Add(TYPE_FLOAT, "Gravity Max", rvOffsetOf<E>(&E::_fGravityMax))->SetRange(-100.0f, 100.0f);
    d->Add(TYPE_FLOAT, "Radial Accel Min", rvOffsetOf<E>(&E::_fRadialAccelMin))->SetRange(-10.0f, 10.0f);
    d->Add(TYPE_FLOAT, "Radial Accel Max", rvOffsetOf<E>(&E::_fRadialAccelMax))->SetRange(-10.0f, 10.0f);
    d->Add(TYPE_FLOAT, "Tangential Accel Min", rvOffsetOf<E>(&E::_fTangentialAccelMin))
        ->SetRange(-10.0f, 10.0f);
    d->Add(TYPE_FLOAT, "Tangential Accel Max", rvOffsetOf<E>(&E::_fTangentialAccelMax))
        ->SetRange(-10.0f, 10.0f);
    d->Add(TYPE_FLOAT, "Friction", rvOffsetOf<E>(&E::_fFriction))->SetRange(0.0f, 1.0f);
    return d;
}
