#include "effects/fxBBC/fxBBC.h"

#include "Factory/AttribDesc.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvBound.h"
#include "effects/Morph/morphEdgeSequence.h"
#include "rvAssert.h"
#include "rvMessage.h"
#include "rvRandom.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kFullTurn = 6.282185482f;

// A height in [0, 1] from rand() reduced to 0 ... 32767 whatever the library's RAND_MAX.
float RandomHeight()
{
    return float(std::rand() & 0x7FFF) / 32767.f;
}

glm::vec3 Map(const glm::mat4& m, float x, float y)
{
    return glm::vec3(m * glm::vec4(x, y, 0.f, 1.f));
}

void Segment(vector_display* display, const glm::vec3& a, const glm::vec3& b)
{
    vector_display_strip_begin(display, a.x, a.y, a.z);
    vector_display_strip_to(display, b.x, b.y, b.z);
    vector_display_strip_end(display);
}

// The points of an item's spiral after its centre, step apart: up to the first at or past a
// full turn.
int SpiralCount(float step)
{
    int j = 1;
    while (float(j) * step < kFullTurn)
        ++j;
    return j;
}

// The ray of a point: its direction from the centre, its distance and its outer end's.
struct Ray
{
    glm::vec3 u;
    float d, L;
};

Ray RayOf(const glm::vec3& p, const glm::vec3& vCenter, float fLength)
{
    const glm::vec3 rel = p - vCenter;
    const float d = std::sqrt(rel.x * rel.x + rel.y * rel.y + rel.z * rel.z);
    return {d > 0.f ? rel / d : glm::vec3(0.f), d, 5.f * p.z + fLength - 5.f};
}

// Every point of the ring of items: each item's centre, then its spiral turned by fAngle.
template <class F>
void ForEachPoint(const std::vector<glm::vec3>& aItems, int nSpiral, float fAngle, float fRadius, F&& f)
{
    const float step = kTwoPi / float(nSpiral);
    const int nCount = SpiralCount(step);
    for (const glm::vec3& c : aItems)
    {
        f(c);
        for (int j = 1; j <= nCount; ++j)
        {
            const float a = float(j) * step;
            f(glm::vec3(std::sin(a - fAngle) * fRadius + c.x, c.y - std::cos(a - fAngle) * fRadius,
                        0.05f * float(j - 1) * step + c.z));
        }
    }
}
} // namespace

fxBBC::fxBBC(fxDescriptor* pDescriptor) : fxBase(pDescriptor) {}

fxBBC::~fxBBC() = default;

void fxBBC::Init()
{
    std::srand(rvClockSeed());
    RestartRays();
    BuildItems(true);
    _Morph._bShowWindow = true;
    _aMorphNodes.clear();
    _aMorphEdges.clear();
    _Morph._paSourceNodes = &_aMorphNodes;
    _Morph._paSourceEdges = &_aMorphEdges;
    _Morph._SVGDest.Release();
    _Morph._SVGDest.Load(_sFile);
    // The logo is bounded as every morphed shape is (a drawing of 400,000 segments took gigabytes).
    morphEdgeSequence::LimitEdges(_Morph._SVGDest, _sFile.c_str(), 2.f * nanoSVG2Edge::PIECE_GAP);
    _fStartAngle = _fAngle;
    _fStartMorphSpeed = _Morph._fSpeed;
    _Ticks.Reset();
}

void fxBBC::OnEffectStop()
{
    // A stop takes the rays back to their beginning for the next start: growing from the ring Init
    // placed (the items keep the heights Init drew), the logo's morph not begun.
    RestartAll();
    _aMorphNodes.clear();
    _aMorphEdges.clear();
    _Ticks.Reset();
    _Run = rvSimulationTicks::Plan();
}

void fxBBC::RestartAll()
{
    RestartRays();
    _fAngle = _fStartAngle;
    _Morph._fSpeed = _fStartMorphSpeed; // the morph is built again where the rays gather
}

void fxBBC::RestartRays()
{
    _fLength = 20.f;
    _fShrink = 0.f;
    _nPhase = 0;
    _fRadius = _fRadiusInit;
}

void fxBBC::Kill()
{
    std::vector<glm::vec3>().swap(_aItems);
    std::vector<glm::vec3>().swap(_aMorphNodes);
    std::vector<glm::vec3>().swap(_aMorphEdges);
    _Ticks.Reset();
    _Ticks.Held().Release();
    _Morph._SVGSource.Release();
    _Morph._SVGDest.Release();
}

void fxBBC::BuildItems(bool bCreate)
{
    // "Item Count" bounds the ring at 1 item at least (a count of 0 would space items infinitely).
    const int nItems = rvBoundInt(this, "Item Count", _nItemCount, 1, kMaxItems);
    const float step = kTwoPi / float(nItems);
    if (bCreate)
    {
        // The items, with the rays and the morph the most points of their spirals make, are held in
        // the simulations' bound from Init to Kill: past it the ring has the items that fit (none
        // when none does), named once.
        const uint64_t nItemBytes = sizeof(glm::vec3) + uint64_t(SpiralCount(kTwoPi / 16.f) + 1) * kPointBytes;
        const int nMade = int(_Ticks.Held().HoldElements(*this, "items", uint64_t(nItems), nItemBytes));
        _aItems.clear();
        _aItems.shrink_to_fit();
        _aItems.reserve(size_t(nMade));
        for (int i = 0; i < nMade; ++i)
        {
            const float a = float(i) * step;
            _aItems.emplace_back(std::sin(a) * _fRadius + _vCenter.x, _vCenter.y - std::cos(a) * _fRadius,
                                 RandomHeight());
        }
        return;
    }
    for (size_t i = 0; i < _aItems.size(); ++i)
    {
        const float a = float(i) * step;
        _aItems[i].x = std::sin(a) * _fRadius + _vCenter.x;
        _aItems[i].y = _vCenter.y - std::cos(a) * _fRadius;
    }
}

int fxBBC::SpiralPoints() const
{
    const float k = _fRadius / _fRadiusTarget * 12.f;
    // A radius or target that gives no finite count draws the smallest item.
    const int nK = std::isfinite(k) ? int(std::min(std::max(k, 0.f), 16.f)) : 16;
    return nK < 16 ? 16 - nK : 1;
}

void fxBBC::DrawItemPoint(const glm::vec3& p)
{
    vector_display* display = rvSceneDisplay::_pCurrentDisplay;
    const glm::mat4& M = _Transform._mMatrix;
    const Ray r = RayOf(p, _vCenter, _fLength);
    if (_nPhase == 0)
    {
        Segment(display, Map(M, p.x, p.y), Map(M, r.L * r.u.x, r.L * r.u.y));
        return;
    }
    const glm::vec3 dot = Map(M, p.x, p.y);
    Segment(display, dot, dot);
    if (_nPhase == 1)
    {
        const float inner = r.d - _fShrink;
        Segment(display, Map(M, inner * r.u.x, inner * r.u.y), Map(M, r.L * r.u.x, r.L * r.u.y));
    }
}

void fxBBC::AdvanceTo(float fTime)
{
    rvSimulationTicks::Steps steps = rvSimulationSteps<RayState>(
        *this, [this](long) { RestartAll(); }, [this](long) { Tick(); },
        [this]
        {
            RayState state{_nPhase, _fLength, _fShrink, _fRadius, _fAngle, nullptr};
            if (_nPhase == 2) state.pMorph = std::make_shared<morphNodeSequence::State>(_Morph.Save());
            return state;
        },
        [this](const RayState& state)
        {
            _nPhase = state.nPhase;
            _fLength = state.fLength;
            _fShrink = state.fShrink;
            _fRadius = state.fRadius;
            _fAngle = state.fAngle;
            if (state.pMorph)
                _Morph.Restore(*state.pMorph);
            else
                _Morph._fSpeed = _fStartMorphSpeed; // before the morph's phase, as it starts
        });
    steps.cost = [this]() { return TickCost() + double(_apAttribDrivers.size()); }; // and its drivers
    _Run = _Ticks.Run(double(fTime), steps);
}

size_t fxBBC::RayState::Bytes() const
{
    return sizeof(RayState) + (pMorph ? pMorph->Bytes() : 0);
}

double fxBBC::TickCost() const
{
    // A point's growth step or a morph node's move is a few nanoseconds: a quarter of a unit. The
    // ring grows by its points while short of its target; the morph steps its entries and nodes,
    // as many as it holds once built, before that as many as its source and the logo will give.
    const double fPoints = double(_aItems.size()) * double(SpiralCount(kTwoPi / float(SpiralPoints())) + 1);
    const double fGrowth = _nPhase == 0 && _fRadius <= _fRadiusTarget ? fPoints : 0.0;
    const double fEdges = _Morph._nEdgeCurrent > 0 ? double(_Morph._nEdgeCurrent)
                                                   : fPoints + double(_Morph._SVGDest._nEdges);
    const double fNodes = _Morph._nEdgeCurrent > 0 ? double(_Morph._aMorphNodes.size()) : 2.0 * fEdges;
    return 0.25 * (fGrowth + fEdges + fNodes);
}

void fxBBC::Tick()
{
    const float dt = 1.f / float(rvSimulationTicks::kPerSecond);
    if (_nPhase == 0)
    {
        // The radius grows by a step for each point the ring draws, up to the target.
        const float fStep = _fRadiusSpeed * dt;
        for (size_t i = 0; i < _aItems.size() && _fRadiusTarget >= _fRadius && _fRadius + fStep != _fRadius;
             ++i)
            for (int k = SpiralCount(kTwoPi / float(SpiralPoints())); k >= 0 && _fRadiusTarget >= _fRadius;
                 --k)
                _fRadius += fStep;
        _fLength += _fLenghtSpeed * dt;
        if (_fLength >= 0.75f * _fRadiusTarget) _nPhase = 1;
    }
    else if (_nPhase == 1)
    {
        _fLength -= _fLenghtSpeed * dt;
        _fShrink += 2.f * _fLenghtSpeed * dt;
        if (_fLength <= 0.25f * _fRadiusTarget)
        {
            // The rays as they stand at this tick are the graph the logo is morphed from.
            BuildItems(false);
            _aMorphNodes.clear();
            _aMorphEdges.clear();
            ForEachPoint(_aItems, SpiralPoints(), _fAngle, _fItemRadius,
                         [this](const glm::vec3& p)
                         {
                             const Ray r = RayOf(p, _vCenter, _fLength);
                             const float n = float(_aMorphNodes.size());
                             _aMorphNodes.push_back(r.L * r.u);
                             _aMorphNodes.push_back((r.d - _fShrink) * r.u);
                             _aMorphEdges.emplace_back(n, n + 1.f, 0.f);
                         });
            _Morph.Build();
            _nPhase = 2;
        }
    }
    else
    {
        // The morph's speed compounds tick by tick.
        _Morph.Step(dt);
        _Morph._fSpeed *= 1.f + dt;
    }
    _fAngle += _fRadBySec * dt;
}

void fxBBC::Render()
{
    vector_display* _pCurrentDisplay = rvSceneDisplay::_pCurrentDisplay;
    rvAssert(_pCurrentDisplay);
    _Transform.Update();
    AdvanceTo(_fTime);
    BuildItems(false);
    vector_display_set_rgb(_pCurrentDisplay, 0.4f, 0.4f, 0.9f);
    // The spirals turn on between ticks (and over the ticks a clock behind its time has not run).
    const float fAngle = _fAngle + _fRadBySec * (_fTime - float(double(_Ticks.Done()) / double(rvSimulationTicks::kPerSecond)));
    ForEachPoint(_aItems, SpiralPoints(), fAngle, _fItemRadius,
                 [this](const glm::vec3& p) { DrawItemPoint(p); });
    if (_nPhase == 2)
    {
        _Morph._Transform = _Transform;
        // The recorded graph has no pivot of its own: it turns about the transform's.
        _Morph._SVGSource._vPivot = _Transform._vPivot;
        _Morph._SVGSource._mFitMatrix = _Transform._mMatrix;
        _Morph.Render();
    }
}

fxDescriptor* fxBBC::GetDescriptor()
{
    static fxDescriptor* s_pDescriptor = new fxDescriptor(fxBase::GetDescriptor(), "fxBBC", &fxBBC::Create);
    return s_pDescriptor;
}

fxBase* fxBBC::Create(fxDescriptor* pDescriptor)
{
    return new fxBBC(pDescriptor);
}

fxDescriptor* fxBBC::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    if (!d->_apAttribs.empty()) return d;
    d->Add(TYPE_INT, "Item Count", rvOffsetOf<fxBBC>(&fxBBC::_nItemCount))->SetIntRange(1, 16);
    d->Add(TYPE_FLOAT, "Item Radius", rvOffsetOf<fxBBC>(&fxBBC::_fItemRadius))->SetRange(1.f, 10.f);
    d->Add(TYPE_FLOAT, "Radius Init", rvOffsetOf<fxBBC>(&fxBBC::_fRadiusInit))->SetRange(5.f, 1000.f);
    d->Add(TYPE_FLOAT, "Radius Target", rvOffsetOf<fxBBC>(&fxBBC::_fRadiusTarget))->SetRange(5.f, 1000.f);
    d->Add(TYPE_FLOAT, "Radius Speed", rvOffsetOf<fxBBC>(&fxBBC::_fRadiusSpeed))->SetRange(0.f, 6.5f);
    d->Add(TYPE_FLOAT, "Lenght Speed", rvOffsetOf<fxBBC>(&fxBBC::_fLenghtSpeed))->SetRange(0.f, 50.f);
    d->Add(TYPE_FLOAT, "RadBySec", rvOffsetOf<fxBBC>(&fxBBC::_fRadBySec))->SetRange(0.f, 1.f);
    d->Add(TYPE_VEC3, "Center", rvOffsetOf<fxBBC>(&fxBBC::_vCenter))->SetRange(-100.f, 100.f);
    d->Add(TYPE_TRANSFORM_3D, "Transform", rvOffsetOf<fxBBC>(&fxBBC::_Transform));
    return d;
}
