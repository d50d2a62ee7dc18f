#pragma once
// Logo circles: a ring of small turning spirals ("items") around a centre, every point of which
// shoots a ray away from the centre. Three phases: the rays grow (0); they retract while their
// segments are recorded as a graph of nodes and edges (1); that graph is morphed node by node
// into the ZQ4 logo (2). The rays move on the ticks of their clock (rvSimulationTicks, a sixtieth
// of a second each, counted from the effect's start) for as long as the item lasts, so what they
// show at a local time does not depend on the frames that led there.
#include "Factory/fxBase.h"
#include "Sequencer/rvSimulationTicks.h"
#include "effects/Morph/morphNodeSequence.h"
#include "rvMath.h"

#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

class fxBBC : public fxBase
{
public:
    explicit fxBBC(fxDescriptor* pDescriptor);
    ~fxBBC() override;

    void Init() override;
    void Kill() override;
    void OnEffectStop() override;
    // The rays' first phase: short, on the ring at its first radius.
    void RestartRays();
    void Render() override;
    void SimulationClocks(std::vector<rvSimulationTicks*>& apClocks) override { apClocks.push_back(&_Ticks); }

    // Places the item centres: bCreate makes the ring (with a random height per item), otherwise
    // the existing items are moved to the current radius and spacing.
    void BuildItems(bool bCreate);
    // Draws what one point shows in the current phase.
    void DrawItemPoint(const glm::vec3& p);
    // Points of one item's spiral at the current radius (the centre not counted).
    int SpiralPoints() const;
    // The rays brought to the local time fTime on their clock, with the values of each tick's time
    // (drivers applied there): a move back starts from the clock's nearest snapshot, a first move
    // further than the frame's budget reaches from the rays' start that far before the time.
    void AdvanceTo(float fTime);
    // One tick: the phase's motion, then its change decided at the tick's end.
    void Tick();
    // The rays and the morph back at their start (the clock's restart).
    void RestartAll();
    // Work units of a tick beside the clock's own: the ring's points while it grows (a step for
    // each) and the morph's entries and nodes (its rows step each of them).
    double TickCost() const;

    // What a snapshot of the rays holds: the phase's values, the morph once it is built.
    struct RayState
    {
        int nPhase;
        float fLength, fShrink, fRadius, fAngle;
        std::shared_ptr<const morphNodeSequence::State> pMorph; // in the morph's phase (2)
        size_t Bytes() const;
    };

    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);
    static fxDescriptor* RegisterAttributes();

    int _nPhase = 0;
    rvSimulationTicks _Ticks;
    rvSimulationTicks::Plan _Run; // what the last frame's ticks did
    static constexpr int kMaxItems = 1000; // bound of "Item Count"
    // What a point of an item's spiral holds once recorded: its ray's two nodes and edge, and the
    // morph's nodes, edge and row entries made of them.
    static constexpr size_t kPointBytes = 4 * sizeof(glm::vec3) + 2 * sizeof(morphNodeSequence::MorphNode) +
                                          2 * sizeof(glm::vec2) + 2 * sizeof(morphNodeSequence::RowEntry) +
                                          2 * sizeof(int);
    int _nItemCount = 1;
    float _fRadiusInit = 9.f;
    float _fRadiusTarget = 40.f;
    float _fRadius = 9.f;
    glm::vec3 _vCenter = glm::vec3(0.f);
    float _fRadiusSpeed = 0.f;
    float _fRadBySec = 0.f;
    float _fAngle = 0.f;
    float _fStartAngle = 0.f, _fStartMorphSpeed = 0.f; // as Init left them
    float _fItemRadius = 0.f;
    std::vector<glm::vec3> _aItems;
    float _fLength = 20.f;
    float _fShrink = 0.f;
    float _fLenghtSpeed = 0.f;
    std::string _sFile = "Data/svg/ZQ4_logo_v1_low.svg";
    rvTransform3D _Transform;
    morphNodeSequence _Morph;
    std::vector<glm::vec3> _aMorphNodes;
    std::vector<glm::vec3> _aMorphEdges;
};
