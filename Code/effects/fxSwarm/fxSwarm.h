#pragma once
// A flock of boids in a box (the aquarium), each drawn as a glowing trail of its latest
// positions. Boids steer by separation from, alignment with and cohesion towards the neighbours
// they see (within the perception radius, outside a blind cone behind them); the walls push
// back softly once a boid has left the box, and overlapping boids are pushed apart. A flat grid
// of cells as large as the perception radius, made again each step, limits the search to the 27
// cells round a boid. All randomness comes from the effect's seeded generator, so a seed always
// gives the same flock.
//
// The flock moves on ticks of a sixtieth of a second from its start (rvSimulationTicks), from the
// flock its pre-roll made: a frame shows the flock after the ticks that ended by its time,
// whatever frames led there, for as long as its item lasts. A flock never forgets: the clock keeps
// snapshots of it (the boids and the generator) for moves back, and a tick costs the boids it
// looks at (TickCost), so that a far move stays within a frame's budget. Driven values are read
// at the time of each tick.
//
// Every byte it holds counts in the bound of what the simulations hold together
// (rvSimulationMemory): its boids, their trails and the tables of its steps (the grid, the
// neighbours) while it plays, through its clock's account: a flock that finds less room left than
// its "BoidCount" asks flies with the boids that fit, named once on stderr; stopped, it lets them
// go and gives their room back. The pre-rolled start, shared by the items alike, holds its own
// room, once whatever the items that share it: made past the bound, it has the boids that fit.
#include "Factory/fxBase.h"
#include "Sequencer/rvSimulationTicks.h"

#include <glm/glm.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class fxSwarm : public fxBase
{
public:
    enum DistanceMode
    {
        DISTANCE_LINEAR = 0,
        DISTANCE_INVERSE = 1,
        DISTANCE_SQUARED = 2,
        DISTANCE_INVERSE_SQUARED = 3
    };

    struct Boid
    {
        glm::vec3 _vPos = glm::vec3(0.0f);
        std::vector<glm::vec3> _aTrail; // newest first
        glm::vec3 _vVelocity = glm::vec3(0.0f);
        glm::vec3 _vAcceleration = glm::vec3(0.0f);
        float _fRadius = 1.5f;
    };
    struct SpawnPoint
    {
        glm::vec3 _vPos;
        glm::vec3 _vVelocity;
    };
    struct Neighbour
    {
        Boid* _pBoid;
        glm::vec3 _vDirection;
        float _fDistance;
    };
    // A cell of the grid: three whole numbers held as floats (a position over the cell's side,
    // rounded).
    struct CellKey
    {
        float x, y, z;
    };
    // The boids by cell, made again each step: for each cell of the box round the boids (or, when
    // that box would hold too many cells, for each cell that has a boid, sorted) the boids in it,
    // by their index in the flock. A boid whose cell is not a finite number within kMaxCell of
    // the origin is in no cell.
    struct Grid
    {
        bool bFlat = true;
        int aLow[3] = {0, 0, 0};   // the box's first cell
        int aCount[3] = {0, 0, 0}; // its cells along each axis
        std::vector<int> aStart;   // flat: where each cell's boids start in aBoids, and the end
        std::vector<int> aBoids;   // indices into the flock, cell after cell
        std::vector<int> aCells;   // sparse: the cell of each entry of aBoids, three numbers each
        // Where the boids of a cell are in aBoids: [first, second).
        std::pair<int, int> Find(int x, int y, int z) const;
    };

    explicit fxSwarm(fxDescriptor* pDescriptor);
    ~fxSwarm() override;

    void Init() override;
    void OnEdited() override;
    void Kill() override;
    void OnEffectStop() override;
    void Render() override;
    void SimulationClocks(std::vector<rvSimulationTicks*>& apClocks) override { apClocks.push_back(&_Ticks); }

    void Step(float dt);
    // p put at the head of a trail of nTrail points at most.
    static void PushTrail(std::vector<glm::vec3>& aTrail, const glm::vec3& p, size_t nTrail);
    void UpdateBoidCount();
    // What a boid holds with a trail of nTrail points in a flock (a start, a snapshot): itself and
    // its trail.
    static size_t FlockBoidBytes(int nTrail);
    // What a boid of a playing flock holds, counted in the simulations' bound: that, its entries in
    // the grid and the steering's tables, and the points that draw it.
    static size_t BoidBytes(int nTrail);
    // What the grid of a playing flock holds whatever its boids (its least flat table, twice: the
    // cells' starts and the places being filled).
    static size_t GridBytes();
    // Reserves the room of the boids the flock asks for (and of those it has, when more) for the
    // ticks of the frame, with its grid's; the boids that fit are kept in _nBoidRoom.
    void HoldBoids();
    // The grid's and the steering's tables let go.
    void FreeTables();
    // Every value the pre-roll reads, as bytes: a flock's key among the flocks items share.
    std::string FlockKey() const;
    // The grid made from the boids where they are, then every boid's acceleration from what it
    // sees (counted in _fExamined).
    void Steer();
    void BuildGrid();
    void ComputeAcceleration(Boid& boid);
    void GatherNeighbours(const Boid& boid, int x, int y, int z, std::vector<Neighbour>& aNeighbours);
    // The boids of the 27 cells round every boid, as the next step would look at them.
    double CountExamined() const;
    // What a tick costs the clock, in its work units (rvSimulationTicks): each boid looked at by
    // another, each boid moved, its trail shifted.
    double TickCost() const;
    void Draw() const;
    CellKey CellOf(const glm::vec3& p) const;
    // The whole cell of a key, false for one that is not a finite number within kMaxCell.
    static bool WholeCell(const CellKey& key, int* aCell);
    // The weight of a distance under a distance-weight code.
    static float DistanceWeight(int eMode, float d);

    // Bounds on what stored values may ask for: boids, spawn points, trail points, pre-roll steps.
    // The pre-roll is also bounded by its work: boids times steps, and the boids its steps looked
    // at (a flock in one cell looks at boids squared a step: 5 steps of the largest flock).
    static constexpr int kMaxBoids = 2000;
    static constexpr int kMaxSpawnPoints = 1000;
    static constexpr int kMaxTrail = 1000;
    static constexpr int kMaxPreRoll = 3000;
    static constexpr int kMaxPreRollBoidSteps = 200000;
    static constexpr double kMaxPreRollExamined = 2.0e7;
    static constexpr float kMaxPerceptionRadius = 10000.0f;
    // Cells further from the origin than this (along an axis) hold no boid: a boid there is far
    // outside any box and sees nothing.
    static constexpr int kMaxCell = 1 << 20;
    // A flat grid has at most this many cells, or kFlatCellsPerBoid a boid; past that the cells
    // that hold a boid are sorted.
    static constexpr long kMinFlatCells = 1 << 15;
    static constexpr long kFlatCellsPerBoid = 8;
    // Work units (rvSimulationTicks) of a boid looked at by another, of a boid moved, and of a
    // trail point shifted: measured on the flock at its bounds (bench/FlockBench.cpp).
    static constexpr double kExaminedUnits = 0.75;
    static constexpr double kBoidUnits = 4.0;
    static constexpr double kTrailPointUnits = 0.015;
    static constexpr float kMinCellSize = 0.01f;

    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);
    static fxDescriptor* RegisterAttributes();

    int _nRandomSeed = 0;
    uint32_t _nRandomState = 0;
    glm::vec4 _vColorMin = glm::vec4(0.2f, 0.6f, 0.6f, 1.0f);
    glm::vec4 _vColorMax = glm::vec4(0.2f, 0.2f, 0.7f, 1.0f);
    float _fThickness = 0.5f;
    glm::vec3 _vAquariumSize = glm::vec3(70.0f, 50.0f, 50.0f);
    glm::vec3 _vAquariumCenter = glm::vec3(0.0f);
    float _fWallForce = 0.1f;
    int _nBoidCount = 150;
    int _nDrawLength = 15;
    int _nSkipFrames = 0;
    float _fPerceptionRadius = 20.0f;
    float _fSeparationWeight = 3.0f;
    float _fAlignmentWeight = 0.2f;
    float _fCohesionWeight = 1.0f;
    float _fSteeringWeight = 1.0f;
    float _fBlindspotAngleDeg = 40.0f;
    float _fMaxAcceleration = 30.0f;
    float _fMaxVelocity = 20.0f;
    int _nSpawnCount = 10;
    std::vector<SpawnPoint> _aSpawnPoints;
    int _eSeparationMode = DISTANCE_INVERSE_SQUARED;
    std::vector<glm::vec3> _aTargets;
    int _eTargetMode = DISTANCE_LINEAR;
    std::vector<Boid> _aBoids;
    // The flock and its generator: what Init made (its pre-roll included), which every start
    // plays from again; and the snapshots the clock keeps. With the boids the next step will look
    // at.
    struct Flock
    {
        std::vector<Boid> aBoids;
        uint32_t nRandomState = 0;
        double fExamined = 0.0;
        // The boids with their trails.
        size_t Bytes() const;
    };
    // The pre-rolled start, shared by the items whose pre-roll reads the same values (FlockKey),
    // with the room it holds in the simulations' bound (once, whatever the items that share it).
    struct StartFlock
    {
        Flock flock;
        rvSimulationMemory::Account held;
    };
    std::shared_ptr<const StartFlock> _pStart;
    // The start made from the values as they are: the boids the bound leaves it room for, moved by
    // the pre-roll ("SkipFrames"), and their generator.
    std::shared_ptr<const StartFlock> PreRoll();
    std::string _sStartKey; // the values _pStart was made from (FlockKey)
    // The spawn points and the pre-rolled start made from the values as they are (Init, an edit).
    void MakeStart();
    // The flock, its generator and its count of boids looked at, taken from a start or a snapshot:
    // its first boids, as many as the flock holds the room of (_nBoidRoom).
    void TakeFlock(const Flock& flock);
    rvSimulationTicks _Ticks; // the ticks run since the start
    Grid _Grid;
    std::vector<Neighbour> _aNeighbours; // those of the boid being steered
    std::vector<int> _aCellOf, _aCellNext; // the grid's making: each boid's cell, each cell's next place
    double _fExamined = 0.0;             // boids looked at by the last step (or the next)
    float _fBlindspotCos = 0.0f;
    float _fCellSize = 20.0f; // side of the spatial hash's cells: |PerceptionRadius| bounded
    int _nBoidRoom = kMaxBoids; // the boids the simulations' bound leaves the flock on its clock
    bool _bStartDue = false;    // stopped: the flock is its start, taken at the next frame
};

// A point on the sphere of the given radius from two draws of the generator.
glm::vec3 RandomPointOnSphere(uint32_t& nState, float fRadius);
