#pragma once
// Tunnel of rings: the camera flies through an endless chain of rings along z, drawn as a glowing
// wireframe by shTunnelPattern3d. A fixed number of rings surrounds the camera: as the travelled
// depth advances, the ring at one end of the chain is regenerated (new random variation, the
// "Next" shape) and moved to the other end. Each band between two neighbouring rings is one
// triangle strip in a vertex buffer of its own.
//
// A ring's shape is the sum of the live main shape ("Main/Form": 0 line, 1 circle, 2 square, mixed
// between) and the ring's own shape fixed when it was generated ("Next/Form"), both deformed by
// periodic patterns (point number and ring number modulo 8) and random variation.
#include "Factory/fxBase.h"
#include "List.h"
#include "Sequencer/rvSimulationTicks.h"
#include "effects/fxTunnelPattern3d/shTunnelPattern3d.h"

#include <glm/glm.hpp>

#include <vector>

class fxTunnelPattern3d : public fxBase
{
public:
    static constexpr int MAX_CIRCLES = 128;
    static constexpr int MAX_POINTS = 129; // points of a ring: intervals + 1
    static constexpr int VERTEX_BYTES = 100;
    static constexpr int BAND_BYTES = MAX_POINTS * 2 * VERTEX_BYTES; // 25,800

    // One point of a ring shape.
    struct FORM_POINT
    {
        glm::vec2 tgt; // tangent step, along increasing point number on the line and the circle
        glm::vec2 rad; // inward normal, a quarter of the radius long
        glm::vec2 off; // position in the ring plane
        glm::vec3 var; // variation along tgt, along rad, along the axis (in ring depths)
    };
    typedef FORM_POINT FORM[MAX_POINTS];

    // A ring of the chain; depth interval [zmin, zmax].
    class PTS_CIRCLE : public TLS_LIST_ELEMENT
    {
    public:
        glm::vec2 offset = glm::vec2(0.0f);
        float zmin = 0.0f, zmax = 0.0f;
        float explosion = 0.0f;
        int index = 0; // ring number, may be negative
        FORM pts = {};
    };

    // The design values, side by side; a change rebuilds forms and chain.
    struct DESIGN
    {
        int _nCircleCount = 64;
        int _nPointPerCircle = 64;
        float _fStepz = 10.0f;
        float _fRadius = 20.0f;
        bool operator!=(const DESIGN& o) const
        {
            return _nCircleCount != o._nCircleCount || _nPointPerCircle != o._nPointPerCircle ||
                   _fStepz != o._fStepz || _fRadius != o._fRadius;
        }
    };

    explicit fxTunnelPattern3d(fxDescriptor* pDescriptor);
    ~fxTunnelPattern3d() override;

    void OnEffectStart() override;
    void OnEffectStop() override;
    void Init() override;
    void Render() override;
    void SimulationClocks(std::vector<rvSimulationTicks*>& apClocks) override { apClocks.push_back(&_Ticks); }

    void BuildDesign();
    void GenerateCircle(PTS_CIRCLE* pCircle, int nIndex, float fZmin, float fZmax);
    void MixForms(FORM& out, const FORM& a, const FORM& b, float t) const;
    void DrawTunnel();
    // The driver of "Main/Speed" when its value is a function of the time, else null (the music's
    // level, a value another effect publishes, no driver: the value the speed has now).
    NoneDriver* TimedSpeedDriver() const;
    // The speed at local time t: its driver's value there when a function of time drives it,
    // else the value it has now.
    float SpeedAt(float t) const;
    // The depth travelled from the start to local time t at "Main/Speed": the same at t whatever
    // frames led there (a frame rate, a dump's steps, a seek), so the rings stand where the time
    // says. Summed in double precision on the ticks of _Ticks (a sixtieth of a second each), for
    // as long as the item lasts; a move back starts from the clock's nearest snapshot of the sum.
    // A first move further than a frame's budget reaches sums from there on: the depth is the
    // travel of the ticks the budget reaches, as if the item had started that long before.
    double TravelAt(float t);
    // The travel of one tick: a sixtieth of a second at the speed of its middle (the speed's
    // driver read there: _pTickSpeed, found once a frame).
    double TickTravel(long nTick) const;
    // Work units of a tick beside the clock's own: a speed driver's value read (an expression's,
    // about a tenth of a microsecond).
    static constexpr double kDrivenSpeedCost = 4.0;
    // The frame's travel and depth (_fOffsetZ) at the local time, fAlongView the depth a unit of
    // travel makes along the camera's view.
    void UpdateDepth(float fAlongView);
    // Keeps the camera's ring at its place in the chain, moving as many rings as that takes; a
    // camera past the whole chain (a seek) has the chain built again around it.
    void RecycleRings();
    // Where the camera's ring stands in a chain of nCount rings, from 0 at the head: one past the
    // middle (the last ring of a chain of two).
    static int CameraRingPosition(int nCount);
    // The time of the first tick of the travel grid at which the camera stood at depth fDepth or
    // past it, within this frame's ticks (or the tick after them): a function of the depth alone,
    // whatever frames led there.
    float TimeAtDepth(float fDepth);
    // Makes ring nIndex at its place with the values of the time the camera reached fBirthDepth.
    void GenerateRingAt(PTS_CIRCLE* pRing, int nIndex, float fBirthDepth);
    // out = the form selected by f (0 line, 1 circle, 2 square, between: mixed).
    void SelectForm(FORM& out, float f) const;
    // The design with its values bounded to what the buffers hold; false when it cannot be drawn.
    bool UsableDesign(DESIGN& out) const;

    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);
    static fxDescriptor* RegisterAttributes();

    DESIGN _Design;
    DESIGN _DesignBuilt;
    float _fMainSpeed = 20.0f;
    glm::vec3 _vMainPosition = glm::vec3(0.0f);
    glm::vec3 _vMainRotation = glm::vec3(0.0f);
    float _fMainForm = 1.0f;
    float _afMainPatternWeight[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float _fMainSpectrer = 0.0f;
    float _fMainExplosion = 0.0f;
    glm::vec2 _vNextOffset = glm::vec2(0.0f);
    float _fNextForm = 1.0f;
    float _afNextPatternWeight[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 _vNextVariation = glm::vec3(0.0f);
    float _fNextExplosion = 0.0f;
    bool _bClearDepth = false;

    glm::vec4 _aPatternTables[4][8];
    glm::vec4 _aMainPattern[8];
    FORM _aForms[3];
    FORM _aMainForm;
    float _fOffsetZ = 0.0f;
    // The depth travelled as a function of the local time (TravelAt): its clock, the sum of the
    // whole ticks it ran (the state its snapshots hold), and the distance at the last frame's time.
    rvSimulationTicks _Ticks;
    rvSimulationTicks::Plan _Run; // what the last frame's ticks did
    double _dTravelTicks = 0.0;
    double _dTravelled = 0.0;
    NoneDriver* _pTickSpeed = nullptr; // TimedSpeedDriver(), for this frame's ticks
    // This frame's travel: where it started, the depth a unit of travel makes along the camera's
    // view, and the travel at each tick it ran from _nFrameFirstTick on (the ticks of one frame:
    // as many as its budget affords at most).
    double _fFrameFromTravel = 0.0;
    float _fFrameAlongView = 0.0f;
    long _nFrameFirstTick = 0;
    std::vector<double> _adFrameTicks;
    unsigned _nRingSeed = 0; // each ring's variation is drawn from it and the ring's index
    glm::mat4 _mViewProjection = glm::mat4(1.0f);
    TLS_LIST _lCircles;
    GLuint _glVertexBuffers[MAX_CIRCLES] = {};
    int _nRingRoom = MAX_CIRCLES; // the rings (and their bands' buffers) the bound held at the start
    GLuint _glUniformBuffer = 0;
    GLuint _glVertexArray = 0;
    shTunnelPattern3d _shProgram;
};
