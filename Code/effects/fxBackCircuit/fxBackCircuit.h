#pragma once
// Circuit board background: the picture "Data/img/circuitBack.png" scrolls and tiles over the
// whole height of the current buffer, and electrons run along its traces as glowing dots or short
// segments on the vector display, repeated over every visible tile.
//
// The electrons walk a second picture of the same size, "Data/img/circuitPath.png", that is never
// shown: red >= 155 marks a trace, blue >= 155 a run hidden under a part (the electron moves but is
// not drawn), magenta (red and blue >= 155, green <= 154) the entry points where electrons start
// again after a dead end. The path picture tiles too: electrons leaving one side come back on the
// other. Each step an electron takes the neighbour (within two pixels) whose direction is closest
// to its own, never turning by 90 degrees or more.
#include "Factory/fxBase.h"
#include "Sequencer/rvSimulationTicks.h"
#include "Loader/rvSharedAssets.h"
#include "effects/fxBackCircuit/shBackCircuitObject.h"
#include "rvShaderProgram.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class fxBackCircuit : public fxBase
{
public:
    // An electron, or an entry point (a position and the direction of the trace leaving it).
    struct ELECTRON
    {
        glm::vec2 _vPrevPos = glm::vec2(0.0f); // path pixels, before the last step
        glm::vec2 _vPos = glm::vec2(0.0f);     // path pixels, x to the right, y downwards
        glm::vec2 _vScreenPrev = glm::vec2(0.0f);
        glm::vec2 _vScreenPos = glm::vec2(0.0f);
        glm::vec2 _vDir = glm::vec2(0.0f);
        glm::vec3 _vColor = glm::vec3(0.0f);
        float _fSpeed = 100.0f;
        float _fThickness = 0.5f;
        bool _bVisible = true;
    };
    static constexpr int NEIGHBOUR_BUFFER = 32;
    static constexpr int MAX_ELECTRONS = 10000;
    // Largest path picture decoded (each side), so that a hostile file cannot ask for more memory.
    static constexpr int MAX_IMAGE_SIDE = 8192;

    explicit fxBackCircuit(fxDescriptor* pDescriptor);
    ~fxBackCircuit() override;

    void Init() override;
    void Kill() override;
    void OnEffectStop() override;
    void Render() override;
    void SimulationClocks(std::vector<rvSimulationTicks*>& apClocks) override { apClocks.push_back(&_Ticks); }

    // The path picture decoded (RGBA, row 0 at the top) with its entry points: read once for
    // every item (rvSharedAssets), the electrons of each item its own.
    struct PATH : rvSharedImage
    {
        std::vector<ELECTRON> aEntryPoints;
    };

    // Decodes a path picture (PNG bytes) into a path of this item's own, its entry points found;
    // false, with no picture kept, when the bytes are not an image or the image is larger than
    // MAX_IMAGE_SIDE on a side.
    bool LoadPath(const uint8_t* pBytes, int nSize);
    // The path decoded from PNG bytes (unusable, with why, as LoadPath refuses).
    static std::shared_ptr<PATH> DecodePath(const uint8_t* pBytes, size_t nSize);
    // Finds the entry points of a decoded path picture.
    static void FindEntryPoints(PATH& path);
    const std::vector<ELECTRON>& EntryPoints() const;
    int FindNeighbours(ELECTRON* pOut, const ELECTRON& probe, int nRadius) const;
    static int FindNeighbours(const rvSharedImage& path, ELECTRON* pOut, const ELECTRON& probe, int nRadius);
    void SpawnElectron(ELECTRON& e, int nRadius);
    // One step of dt seconds along the traces.
    void MoveElectron(ELECTRON& e, float dt);
    // One tick (rvSimulationTicks::kStep) of the board: the scroll (fWidth, fHeight: the picture's
    // sides, fView: the view's width in picture pixels) and every electron.
    void Tick(float fWidth, float fHeight, float fView);
    // The electrons, the scroll and the generator as Init left them.
    void Restart();
    // Electrons born or dropped to "Electron/Count".
    void FitElectronCount();
    // A number in 0 ... 32767 from the board's own generator.
    int Rand15();
    void DrawBackground();
    void DrawElectrons();
    glm::vec2 ImageToDisplay(const glm::vec2& p) const;

    // The path pixel at (x, y), wrapped into the picture.
    const uint8_t* PathPixel(int x, int y) const;
    static const uint8_t* PathPixel(const rvSharedImage& path, int x, int y);

    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);
    static fxDescriptor* RegisterAttributes();

    int _nElectronCount = 1000;
    glm::vec3 _vElectronColor0 = glm::vec3(12.0f, 80.0f, 109.0f) / 255.0f;
    glm::vec3 _vElectronColor1 = glm::vec3(66.0f, 118.0f, 125.0f) / 255.0f;
    glm::vec2 _vThickness01 = glm::vec2(0.5f, 2.0f);
    glm::vec2 _vSpeed01 = glm::vec2(10.0f, 100.0f);
    int _eDrawMode = 0; // 0 "Points", 1 "Lines"
    glm::vec3 _vBackColorMul = glm::vec3(1.0f);
    float _fZoom = 1.0f;
    glm::vec2 _vMotion = glm::vec2(-30.0f, 0.0f);
    float _fCalage = 0.096f;

    std::shared_ptr<const PATH> _pPath; // null: no usable path picture
    int _imgWidth = 0, _imgHeight = 0;  // of _pPath
    rvTexColorProgram2D _shImgBack;     // the board's texture shared by every item
    std::vector<ELECTRON> _vElectrons;
    glm::vec2 _vUVScroll = glm::vec2(0.0f);
    glm::vec2 _vPixelScroll = glm::vec2(0.0f);
    // The electrons and the scroll as Init left them, which a stop takes back for the next start.
    std::vector<ELECTRON> _vStartElectrons;
    glm::vec2 _vStartUVScroll = glm::vec2(0.0f), _vStartPixelScroll = glm::vec2(0.0f);
    // The board moves on ticks from the effect's start for as long as its item lasts, driven
    // values read at each tick's time, its numbers from a generator seeded by its name at Init.
    // It never forgets: the clock keeps snapshots of it (State) for moves back, and a tick costs
    // its electrons (TickCost).
    rvSimulationTicks _Ticks;
    struct State
    {
        std::vector<ELECTRON> aElectrons;
        glm::vec2 vUVScroll, vPixelScroll;
        unsigned nRandomState;
        size_t Bytes() const { return sizeof(State) + aElectrons.size() * sizeof(ELECTRON); }
    };
    // What a tick costs the clock, in its work units: each electron's step (its neighbours looked
    // at in the path picture).
    double TickCost() const;
    static constexpr double kElectronUnits = 11.0;
    unsigned _nRandomState = 0, _nStartRandomState = 0;
    glm::vec2 _vectorMin = glm::vec2(0.0f), _vectorMax = glm::vec2(0.0f), _vectorModulo = glm::vec2(0.0f);
    shBackCircuitObjectMapping _shObjectMapping;
    shBackCircuitObjectWireframe _shObjectWireframe;
    // A problem with the pictures has been reported since the last Init.
    bool _bReported = false;
};
