#include "effects/fxSwarm/fxSwarm.h"

#include "Factory/AttribDesc.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvBound.h"
#include "Loader/rvSharedYield.h"
#include "rvAssert.h"
#include "rvEscape.h"
#include "rvRandom.h"
#include "rvSceneDisplay.h"
#include "rvStop.h"
#include "vector_display/vector_display.h"

#include <algorithm>
#include <climits>
#include <cmath>

glm::vec3 RandomPointOnSphere(uint32_t& nState, float fRadius)
{
    const float u1 = rvRandomNext(nState);
    const float u2 = rvRandomNext(nState);
    const float z = 2.0f * u1 - 1.0f;
    const float phi = 6.2831855f * u2;
    const float s = std::sqrt(std::max(1.0f - z * z, 0.0f));
    return glm::vec3(fRadius * s * std::cos(phi), fRadius * s * std::sin(phi), fRadius * z);
}

fxSwarm::fxSwarm(fxDescriptor* pDescriptor) : fxBase(pDescriptor) {}

fxSwarm::~fxSwarm()
{
    _aBoids.clear();
    _aTargets.clear();
    _aSpawnPoints.clear();
}

void fxSwarm::Init()
{
    MakeStart();
    OnEffectStop();
}

void fxSwarm::OnEdited()
{
    // An edit of a value the pre-roll reads makes the start again, so that a move that restarts
    // shows a fresh item with the new values; the flock as it plays goes on where it is.
    if (_eState < State_DemoStarted || FlockKey() == _sStartKey) return;
    const Flock playing{_aBoids, _nRandomState, _fExamined};
    const bool bStartDue = _bStartDue;
    _aBoids.clear(); // the pre-roll starts from no boid, as Init's does
    MakeStart();
    TakeFlock(playing);
    _bStartDue = bStartDue;
}

void fxSwarm::MakeStart()
{
    _nRandomState = uint32_t(_nRandomSeed);
    _aSpawnPoints.clear();
    const int nSpawn = rvBoundInt(this, "SpawnCount", _nSpawnCount, 0, kMaxSpawnPoints);
    for (int i = 0; i < nSpawn; ++i)
    {
        const glm::vec3 p = RandomPointOnSphere(_nRandomState, 1.0f);
        const glm::vec3 v = RandomPointOnSphere(_nRandomState, 10.0f);
        _aSpawnPoints.push_back({_vAquariumSize * p, v});
    }
    // The pre-rolled flock is all the values it reads make of it: items alike share one, made by
    // the first (a flock of 90 boids pre-rolled 60 steps took 15-20 ms an item), held once.
    static rvSharedYields<StartFlock> s_starts;
    _pStart = s_starts.Get(FlockKey(), [this] { return PreRoll(); });
    _sStartKey = FlockKey();
}

std::shared_ptr<const fxSwarm::StartFlock> fxSwarm::PreRoll()
{
    // Its boids (all it asks for, or those the bound leaves room for) with the trails the pre-roll
    // gives them, held by the start.
    auto pStart = std::make_shared<StartFlock>();
    const int nRoomWas = _nBoidRoom;
    const int nAsked = _aSpawnPoints.empty() ? 0 : rvBoundInt(this, "BoidCount", _nBoidCount, 0, kMaxBoids);
    const int nPreRoll = std::min(rvBoundInt(this, "SkipFrames", _nSkipFrames, 0, 2 * kMaxPreRoll + 1) >> 1,
                                  kMaxPreRollBoidSteps / std::max(nAsked, 1));
    const int nTrail = std::min(rvBoundInt(this, "DrawLength", _nDrawLength, 0, kMaxTrail), nPreRoll);
    _nBoidRoom = int(pStart->held.HoldElements(*this, "boids", uint64_t(nAsked), FlockBoidBytes(nTrail)));
    UpdateBoidCount();
    double fExamined = 0.0;
    // A stop asked for (Escape while loading) ends it: the player ends, the start is not played.
    for (int i = 0; i < nPreRoll && fExamined < kMaxPreRollExamined && !rvStop::Requested(); ++i)
    {
        Step(0.033333335f);
        fExamined += _fExamined;
    }
    BuildGrid();
    const double fNext = CountExamined();
    // A copy: the boids and their trails held at their lengths.
    pStart->flock = Flock{std::vector<Boid>(_aBoids), _nRandomState, fNext};
    _aBoids.clear();
    FreeTables();
    _nBoidRoom = nRoomWas;
    return pStart;
}

std::string fxSwarm::FlockKey() const
{
    std::string key;
    const auto add = [&key](const auto& value)
    { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    add(_nRandomSeed);
    add(_nSpawnCount);
    add(_vAquariumSize);
    add(_fWallForce);
    add(_nBoidCount);
    add(_nDrawLength);
    add(_nSkipFrames);
    add(_fPerceptionRadius);
    add(_fSeparationWeight);
    add(_fAlignmentWeight);
    add(_fCohesionWeight);
    add(_fSteeringWeight);
    add(_fBlindspotAngleDeg);
    add(_fMaxAcceleration);
    add(_fMaxVelocity);
    add(_eSeparationMode);
    add(_eTargetMode);
    for (const glm::vec3& target : _aTargets)
        add(target);
    return key;
}

void fxSwarm::TakeFlock(const Flock& flock)
{
    _bStartDue = false;
    const size_t nTaken = std::min(flock.aBoids.size(), size_t(std::max(_nBoidRoom, 0)));
    _aBoids.assign(flock.aBoids.begin(), flock.aBoids.begin() + std::ptrdiff_t(nTaken));
    _nRandomState = flock.nRandomState;
    _fExamined = flock.fExamined;
}

void fxSwarm::OnEffectStop()
{
    // Stopped, the flock lets its boids and its tables go and gives their room back: every start
    // plays from the start Init made, the same each time.
    std::vector<Boid>().swap(_aBoids);
    FreeTables();
    _nRandomState = _pStart->flock.nRandomState;
    _fExamined = _pStart->flock.fExamined;
    _bStartDue = true;
    _Ticks.Reset();
    _Ticks.Held().Release();
    _nBoidRoom = kMaxBoids;
}

void fxSwarm::Kill()
{
    std::vector<Boid>().swap(_aBoids);
    FreeTables();
    _pStart.reset();
    _Ticks.Held().Release();
}

void fxSwarm::FreeTables()
{
    _Grid = Grid();
    std::vector<Neighbour>().swap(_aNeighbours);
    std::vector<int>().swap(_aCellOf);
    std::vector<int>().swap(_aCellNext);
}

size_t fxSwarm::FlockBoidBytes(int nTrail)
{
    return sizeof(Boid) + size_t(std::max(nTrail, 0)) * sizeof(glm::vec3);
}

size_t fxSwarm::BoidBytes(int nTrail)
{
    // In the grid: its index and its cell (and their copy, sparse), its cell's place, and the flat
    // cells it may add to the table (twice); in the steering: a neighbour (the list grows by doubling).
    // Drawn, its strip: a point on the vector display for it and each point of its trail, and their
    // copy for GL, so that the bound bounds what a frame draws of the flocks too.
    const size_t nDrawn = 2 * (size_t(std::max(nTrail, 0)) + 1) * sizeof(vector_display_point);
    return FlockBoidBytes(nTrail) + (8 + 2 * size_t(kFlatCellsPerBoid)) * sizeof(int) + 2 * sizeof(Neighbour) +
           nDrawn;
}

size_t fxSwarm::GridBytes()
{
    return 2 * (size_t(kMinFlatCells) + 1) * sizeof(int);
}

void fxSwarm::HoldBoids()
{
    const int nWanted = std::max(rvBoundInt(this, "BoidCount", _nBoidCount, 0, kMaxBoids), int(_aBoids.size()));
    const uint64_t nEach = BoidBytes(rvBoundInt(this, "DrawLength", _nDrawLength, 0, kMaxTrail));
    const uint64_t nGot = _Ticks.Held().HoldElements(*this, "boids", uint64_t(nWanted), nEach, GridBytes());
    _nBoidRoom = int(std::min(nGot, uint64_t(kMaxBoids)));
}

void fxSwarm::Render()
{
    HoldBoids();
    // The clock starts from the state a stop left: the start, taken once its room is held.
    if (_bStartDue) TakeFlock(_pStart->flock);
    rvSimulationTicks::Steps steps = rvSimulationSteps<Flock>(
        *this, [this](long) { TakeFlock(_pStart->flock); }, [this](long) { Step(float(rvSimulationTicks::kStep)); },
        [this] { return Flock{_aBoids, _nRandomState, _fExamined}; },
        [this](const Flock& flock) { TakeFlock(flock); });
    steps.cost = [this] { return TickCost(); };
    _Ticks.Run(_fTime, steps);
    Draw();
}

size_t fxSwarm::Flock::Bytes() const
{
    size_t nBytes = sizeof(Flock) + aBoids.size() * sizeof(Boid);
    for (const Boid& b : aBoids)
        nBytes += b._aTrail.size() * sizeof(glm::vec3);
    return nBytes;
}

double fxSwarm::TickCost() const
{
    const double fBoids =
        double(std::max(_aBoids.size(), size_t(rvBoundInt(this, "BoidCount", _nBoidCount, 0, kMaxBoids))));
    const double fTrail = double(rvBoundInt(this, "DrawLength", _nDrawLength, 0, kMaxTrail));
    return _fExamined * kExaminedUnits + fBoids * (kBoidUnits + fTrail * kTrailPointUnits);
}

void fxSwarm::UpdateBoidCount()
{
    const size_t nWanted = size_t(std::min(rvBoundInt(this, "BoidCount", _nBoidCount, 0, kMaxBoids), _nBoidRoom));
    // Without a spawn point there is nowhere to spawn from: no boid is added.
    const int nPoints = int(_aSpawnPoints.size());
    // Held at the count asked at once (what the bound counts), not doubled as they come.
    if (nPoints > 0 && _aBoids.capacity() < nWanted) _aBoids.reserve(nWanted);
    while (_aBoids.size() < nWanted && nPoints > 0)
    {
        const float u = rvRandomNext(_nRandomState);
        // The spawn count of the last Init, or the list's own size once "SpawnCount" has changed
        // since, so that the index stays inside the list.
        const int nCount = _nSpawnCount == nPoints ? _nSpawnCount : nPoints;
        const int index = std::min(int(u * float(nCount - 1)), nPoints - 1);
        const glm::vec3 a = RandomPointOnSphere(_nRandomState, 5.0f);
        const glm::vec3 b = RandomPointOnSphere(_nRandomState, 5.0f);
        Boid boid;
        boid._vPos = _aSpawnPoints[size_t(index)]._vPos + a;
        boid._vVelocity = _aSpawnPoints[size_t(index)]._vVelocity + b;
        _aBoids.push_back(std::move(boid));
    }
    if (_aBoids.size() > nWanted)
    {
        _aBoids.resize(nWanted);
        _aBoids.shrink_to_fit();
    }
}

void fxSwarm::PushTrail(std::vector<glm::vec3>& aTrail, const glm::vec3& p, size_t nTrail)
{
    // The newest first, nTrail at most, held in nTrail points exactly (what the bound counts): a
    // trail that grows takes its whole length at once, one shortened gives the rest back.
    if (aTrail.size() > nTrail)
    {
        aTrail.resize(nTrail);
        aTrail.shrink_to_fit();
    }
    if (nTrail == 0) return;
    if (aTrail.size() < nTrail)
    {
        if (aTrail.capacity() < nTrail) aTrail.reserve(nTrail);
        aTrail.push_back(p);
    }
    std::copy_backward(aTrail.begin(), aTrail.end() - 1, aTrail.end());
    aTrail[0] = p;
}

void fxSwarm::Step(float dt)
{
    UpdateBoidCount();
    _fBlindspotCos = std::cos(_fBlindspotAngleDeg * 6.2831855f / 360.0f);
    Steer();
    const size_t nTrail = size_t(rvBoundInt(this, "DrawLength", _nDrawLength, 0, kMaxTrail));
    for (Boid& b : _aBoids)
    {
        b._vVelocity += dt * b._vAcceleration;
        const float fSpeed = glm::length(b._vVelocity);
        if (fSpeed > _fMaxVelocity) b._vVelocity = b._vVelocity * (1.0f / fSpeed) * _fMaxVelocity;
        b._vPos += dt * b._vVelocity;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float p = b._vPos[axis];
            const float fOver = std::fabs(p) - _vAquariumSize[axis];
            if (fOver > 0.0f)
            {
                const float fSign = p > 0.0f ? 1.0f : (p < 0.0f ? -1.0f : 0.0f);
                b._vVelocity[axis] -= fSign * fOver * fOver * _fWallForce * dt;
            }
        }
        PushTrail(b._aTrail, b._vPos, nTrail);
    }
}

fxSwarm::CellKey fxSwarm::CellOf(const glm::vec3& p) const
{
    const float c = _fCellSize;
    return CellKey{std::round(p.x / c), std::round(p.y / c), std::round(p.z / c)};
}

bool fxSwarm::WholeCell(const CellKey& key, int* aCell)
{
    const float af[3] = {key.x, key.y, key.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        // Not a number fails both tests.
        if (!(af[axis] >= -float(kMaxCell) && af[axis] <= float(kMaxCell))) return false;
        aCell[axis] = int(af[axis]);
    }
    return true;
}

std::pair<int, int> fxSwarm::Grid::Find(int x, int y, int z) const
{
    if (bFlat)
    {
        const int ax = x - aLow[0], ay = y - aLow[1], az = z - aLow[2];
        if (ax < 0 || ay < 0 || az < 0 || ax >= aCount[0] || ay >= aCount[1] || az >= aCount[2]) return {0, 0};
        const size_t nCell = (size_t(az) * size_t(aCount[1]) + size_t(ay)) * size_t(aCount[0]) + size_t(ax);
        return {aStart[nCell], aStart[nCell + 1]};
    }
    // Sparse: the entries sorted by cell (z, y, x), each cell's by boid.
    const auto less = [this](int nEntry, const int (&aKey)[3])
    {
        const int* c = &aCells[size_t(nEntry) * 3];
        return c[2] != aKey[2] ? c[2] < aKey[2] : (c[1] != aKey[1] ? c[1] < aKey[1] : c[0] < aKey[0]);
    };
    const int aKey[3] = {x, y, z};
    int lo = 0, hi = int(aBoids.size());
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        if (less(mid, aKey))
            lo = mid + 1;
        else
            hi = mid;
    }
    int end = lo;
    while (end < int(aBoids.size()) && aCells[size_t(end) * 3] == x && aCells[size_t(end) * 3 + 1] == y &&
           aCells[size_t(end) * 3 + 2] == z)
        ++end;
    return {lo, end};
}

void fxSwarm::BuildGrid()
{
    if (_fPerceptionRadius == 0.0f) _fPerceptionRadius = 1.0f;
    const float fRadius = rvBoundFloat(this, "PerceptionRadius", _fPerceptionRadius, -kMaxPerceptionRadius,
                                       kMaxPerceptionRadius, 1.0f);
    _fCellSize = std::max(std::fabs(fRadius), kMinCellSize);

    // Each boid's cell, and the box of cells round them.
    Grid& g = _Grid;
    const int nBoids = int(_aBoids.size());
    g.aCells.resize(size_t(nBoids) * 3);
    int aLow[3] = {kMaxCell, kMaxCell, kMaxCell}, aHigh[3] = {-kMaxCell, -kMaxCell, -kMaxCell};
    int nIn = 0;
    for (int i = 0; i < nBoids; ++i)
    {
        int* c = &g.aCells[size_t(i) * 3];
        if (!WholeCell(CellOf(_aBoids[size_t(i)]._vPos), c))
        {
            c[0] = INT_MIN; // in no cell
            continue;
        }
        ++nIn;
        for (int axis = 0; axis < 3; ++axis)
        {
            aLow[axis] = std::min(aLow[axis], c[axis]);
            aHigh[axis] = std::max(aHigh[axis], c[axis]);
        }
    }
    long nCells = nIn > 0 ? 1 : 0;
    const long nMaxFlat = std::max(kMinFlatCells, kFlatCellsPerBoid * long(nBoids));
    for (int axis = 0; axis < 3 && nIn > 0; ++axis)
    {
        g.aLow[axis] = aLow[axis];
        g.aCount[axis] = aHigh[axis] - aLow[axis] + 1;
        nCells = nCells <= nMaxFlat ? nCells * long(g.aCount[axis]) : nCells;
    }
    if (nIn == 0) g.aCount[0] = g.aCount[1] = g.aCount[2] = 0;

    g.bFlat = nCells <= nMaxFlat;
    g.aBoids.clear();
    if (g.bFlat)
    {
        // A counting sort by cell, each cell's boids in their order.
        g.aStart.assign(size_t(nCells) + 1, 0);
        std::vector<int>& aCellOf = _aCellOf;
        aCellOf.assign(size_t(nBoids), -1);
        for (int i = 0; i < nBoids; ++i)
        {
            const int* c = &g.aCells[size_t(i) * 3];
            if (c[0] == INT_MIN) continue;
            const int nCell = ((c[2] - g.aLow[2]) * g.aCount[1] + (c[1] - g.aLow[1])) * g.aCount[0] + (c[0] - g.aLow[0]);
            aCellOf[size_t(i)] = nCell;
            ++g.aStart[size_t(nCell) + 1];
        }
        for (size_t n = 1; n < g.aStart.size(); ++n)
            g.aStart[n] += g.aStart[n - 1];
        g.aBoids.resize(size_t(nIn));
        std::vector<int>& aNext = _aCellNext;
        aNext.assign(g.aStart.begin(), g.aStart.end() - (g.aStart.empty() ? 0 : 1));
        for (int i = 0; i < nBoids; ++i)
            if (aCellOf[size_t(i)] >= 0) g.aBoids[size_t(aNext[size_t(aCellOf[size_t(i)])]++)] = i;
        g.aCells.clear();
    }
    else
    {
        // Too many cells for a flat grid (boids far apart in small cells): the cells that hold a
        // boid, sorted (z, y, x), each cell's boids in their order.
        for (int i = 0; i < nBoids; ++i)
            if (g.aCells[size_t(i) * 3] != INT_MIN) g.aBoids.push_back(i);
        const std::vector<int> aCells = g.aCells;
        std::stable_sort(g.aBoids.begin(), g.aBoids.end(),
                         [&aCells](int a, int b)
                         {
                             const int* p = &aCells[size_t(a) * 3];
                             const int* q = &aCells[size_t(b) * 3];
                             return p[2] != q[2] ? p[2] < q[2] : (p[1] != q[1] ? p[1] < q[1] : p[0] < q[0]);
                         });
        for (size_t n = 0; n < g.aBoids.size(); ++n)
            for (int axis = 0; axis < 3; ++axis)
                g.aCells[n * 3 + size_t(axis)] = aCells[size_t(g.aBoids[n]) * 3 + size_t(axis)];
        g.aCells.resize(g.aBoids.size() * 3);
    }
}

void fxSwarm::Steer()
{
    BuildGrid();
    _fExamined = 0.0;
    for (Boid& b : _aBoids)
        ComputeAcceleration(b);
}

double fxSwarm::CountExamined() const
{
    double fExamined = 0.0;
    for (const Boid& b : _aBoids)
    {
        int c[3];
        if (!WholeCell(CellOf(b._vPos), c)) continue;
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                for (int k = -1; k <= 1; ++k)
                {
                    const std::pair<int, int> r = _Grid.Find(c[0] + i, c[1] + j, c[2] + k);
                    fExamined += double(r.second - r.first);
                }
    }
    return fExamined;
}

void fxSwarm::GatherNeighbours(const Boid& boid, int x, int y, int z, std::vector<Neighbour>& aNeighbours)
{
    const std::pair<int, int> r = _Grid.Find(x, y, z);
    _fExamined += double(r.second - r.first);
    const float fSpeed = glm::length(boid._vVelocity);
    // Surely out of reach: further than the radius by more than a rounding (the exact test follows).
    const float fFar = _fPerceptionRadius * _fPerceptionRadius * 1.0001f;
    for (int n = r.first; n < r.second; ++n)
    {
        Boid* o = &_aBoids[size_t(_Grid.aBoids[size_t(n)])];
        if (o == &boid) continue;
        const glm::vec3 d = o->_vPos - boid._vPos;
        if (glm::dot(d, d) > fFar) continue;
        const float fDist = glm::length(d);
        if (fDist > _fPerceptionRadius) continue;
        const float fBehind =
            fDist != 0.0f && fSpeed != 0.0f ? -glm::dot(d, boid._vVelocity) / (fSpeed * fDist) : 0.0f;
        if (fSpeed != 0.0f && fBehind >= _fBlindspotCos) continue;
        // Two boids on the same point have no direction between them; the separation gives them one.
        const glm::vec3 vDir = fDist != 0.0f ? d * (1.0f / fDist) : glm::vec3(0.0f);
        aNeighbours.push_back({o, vDir, fDist});
    }
}

float fxSwarm::DistanceWeight(int eMode, float d)
{
    switch (eMode)
    {
    case DISTANCE_INVERSE:
        return d != 0.0f ? 1.0f / d : 0.0f;
    case DISTANCE_SQUARED:
        return d * d;
    case DISTANCE_INVERSE_SQUARED:
        return d * d != 0.0f ? 1.0f / (d * d) : 0.0f;
    default:
        return d;
    }
}

void fxSwarm::ComputeAcceleration(Boid& boid)
{
    // Those it sees, cell by cell as the grid keeps them.
    std::vector<Neighbour>& aNeighbours = _aNeighbours;
    aNeighbours.clear();
    int c[3];
    if (WholeCell(CellOf(boid._vPos), c))
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                for (int k = -1; k <= 1; ++k)
                    GatherNeighbours(boid, c[0] + i, c[1] + j, c[2] + k, aNeighbours);

    glm::vec3 vSeparation(0.0f), vVelocitySum(0.0f), vPositionSum(0.0f);
    for (Neighbour& n : aNeighbours)
    {
        Boid& o = *n._pBoid;
        glm::vec3 vDir = n._vDirection;
        if (n._fDistance != 0.0f)
            vSeparation -= DistanceWeight(_eSeparationMode, n._fDistance) * n._vDirection;
        else
        {
            const float theta = 6.2831855f * rvRandomNext(_nRandomState);
            const float a = rvRandomNext(_nRandomState);
            const float fZ = std::sqrt(1.0f - a) * (rvRandomNext(_nRandomState) > 0.5f ? -1.0f : 1.0f);
            vDir = glm::vec3(std::cos(theta) * std::sqrt(a), std::sin(theta) * std::sqrt(a), fZ);
            vSeparation += 1000.0f * vDir;
        }
        vVelocitySum += o._vVelocity;
        vPositionSum += o._vPos;
        const float fReach = o._fRadius + boid._fRadius;
        if (n._fDistance < fReach)
        {
            const float k = (fReach - n._fDistance) * 0.5f * 1.5f;
            o._vPos += k * vDir;
            boid._vPos -= k * vDir;
        }
    }

    glm::vec3 t = boid._vPos;
    float h = -1.0f;
    for (const glm::vec3& q : _aTargets)
    {
        const float w = DistanceWeight(_eTargetMode, glm::length(boid._vPos - q));
        if (h < 0.0f || h > w)
        {
            t = q;
            h = w;
        }
    }
    const glm::vec3 vToTarget = t - boid._vPos;
    const float fToTarget = glm::length(vToTarget);
    const glm::vec3 vSteering = fToTarget != 0.0f ? vToTarget / fToTarget * h : glm::vec3(0.0f);

    glm::vec3 vAlignment(0.0f), vCohesion(0.0f);
    if (!aNeighbours.empty())
    {
        const float fN = float(aNeighbours.size());
        vSeparation /= fN;
        vAlignment = vVelocitySum / fN;
        vCohesion = vPositionSum / fN - boid._vPos;
    }
    else
        vSeparation = glm::vec3(0.0f);
    glm::vec3 vAcc = _fSeparationWeight * vSeparation + _fAlignmentWeight * vAlignment +
                     _fCohesionWeight * vCohesion + _fSteeringWeight * vSteering;
    const float fLen = glm::length(vAcc);
    if (fLen > _fMaxAcceleration) vAcc = vAcc / fLen * _fMaxAcceleration;
    boid._vAcceleration = vAcc;
}

void fxSwarm::Draw() const
{
    vector_display* _pCurrentDisplay = rvSceneDisplay::_pCurrentDisplay;
    rvAssert(_pCurrentDisplay);
    if (_fThickness > 0.0f) _pCurrentDisplay->current_thickness = _fThickness;
    const float fFade = GetFade();
    const glm::vec3 c0(_vColorMin), c1(_vColorMax), o(_vAquariumCenter);
    for (size_t i = 0; i < _aBoids.size(); ++i)
    {
        const float t = _nBoidCount > 0 ? float(i) / float(_nBoidCount) : 0.0f;
        vector_display_set_rgb(_pCurrentDisplay, (c0 + (c1 - c0) * t) * fFade);
        const Boid& b = _aBoids[i];
        const glm::vec3 p = b._vPos + o;
        vector_display_strip_begin(_pCurrentDisplay, p.x, p.y, p.z);
        for (const glm::vec3& q : b._aTrail)
            vector_display_strip_to(_pCurrentDisplay, q.x + o.x, q.y + o.y, q.z + o.z);
        vector_display_strip_end(_pCurrentDisplay);
    }
}

fxDescriptor* fxSwarm::GetDescriptor()
{
    static fxDescriptor* s_pDescriptor =
        new fxDescriptor(fxBase::GetDescriptor(), "fxSwarm", &fxSwarm::Create);
    return s_pDescriptor;
}

fxBase* fxSwarm::Create(fxDescriptor* pDescriptor)
{
    return new fxSwarm(pDescriptor);
}

fxDescriptor* fxSwarm::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    if (!d->_apAttribs.empty()) return d; // already registered
    d->Add(TYPE_INT, "RandomSeed", rvOffsetOf<fxSwarm>(&fxSwarm::_nRandomSeed));
    d->Add(TYPE_INT, "SkipFrames", rvOffsetOf<fxSwarm>(&fxSwarm::_nSkipFrames))->SetIntRange(0, 600);
    d->Add(TYPE_SEPARATOR, "_Separator_", 0);
    d->Add(TYPE_VEC3, "AquariumSize", rvOffsetOf<fxSwarm>(&fxSwarm::_vAquariumSize))->SetRange(0.0f, 100.0f);
    d->Add(TYPE_VEC3, "AquariumCenter", rvOffsetOf<fxSwarm>(&fxSwarm::_vAquariumCenter));
    d->Add(TYPE_INT, "BoidCount", rvOffsetOf<fxSwarm>(&fxSwarm::_nBoidCount))->SetIntRange(0, 300);
    d->Add(TYPE_INT, "SpawnCount", rvOffsetOf<fxSwarm>(&fxSwarm::_nSpawnCount))->SetIntRange(0, 20);
    d->Add(TYPE_SEPARATOR, "_Separator_", 0);
    d->Add(TYPE_COLOR4, "ColorMin", rvOffsetOf<fxSwarm>(&fxSwarm::_vColorMin));
    d->Add(TYPE_COLOR4, "ColorMax", rvOffsetOf<fxSwarm>(&fxSwarm::_vColorMax));
    d->Add(TYPE_FLOAT, "Thickness", rvOffsetOf<fxSwarm>(&fxSwarm::_fThickness))->SetRange(0.0f, 1.5f);
    d->Add(TYPE_INT, "DrawLength", rvOffsetOf<fxSwarm>(&fxSwarm::_nDrawLength))->SetIntRange(0, 60);
    d->Add(TYPE_SEPARATOR, "_Separator_", 0);
    d->Add(TYPE_FLOAT, "WallForce", rvOffsetOf<fxSwarm>(&fxSwarm::_fWallForce))->SetRange(0.0f, 0.5f);
    d->Add(TYPE_FLOAT, "PerceptionRadius", rvOffsetOf<fxSwarm>(&fxSwarm::_fPerceptionRadius))
        ->SetRange(0.0f, 50.0f);
    d->Add(TYPE_FLOAT, "SeparationWeight", rvOffsetOf<fxSwarm>(&fxSwarm::_fSeparationWeight))
        ->SetRange(0.0f, 5.0f);
    d->Add(TYPE_FLOAT, "AlignmentWeight", rvOffsetOf<fxSwarm>(&fxSwarm::_fAlignmentWeight))
        ->SetRange(0.0f, 5.0f);
    d->Add(TYPE_FLOAT, "CohesionWeight", rvOffsetOf<fxSwarm>(&fxSwarm::_fCohesionWeight))
        ->SetRange(0.0f, 5.0f);
    d->Add(TYPE_FLOAT, "SteeringWeight", rvOffsetOf<fxSwarm>(&fxSwarm::_fSteeringWeight))
        ->SetRange(0.0f, 5.0f);
    d->Add(TYPE_FLOAT, "BlindspotAngleDeg", rvOffsetOf<fxSwarm>(&fxSwarm::_fBlindspotAngleDeg))
        ->SetRange(0.0f, 180.0f);
    d->Add(TYPE_FLOAT, "MaxAcceleration", rvOffsetOf<fxSwarm>(&fxSwarm::_fMaxAcceleration))
        ->SetRange(0.0f, 30.0f);
    d->Add(TYPE_FLOAT, "MaxVelocity", rvOffsetOf<fxSwarm>(&fxSwarm::_fMaxVelocity))->SetRange(0.0f, 30.0f);
    return d;
}
