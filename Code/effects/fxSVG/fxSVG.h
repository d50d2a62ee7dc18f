#pragma once
// One SVG drawing as glowing lines: at Init every path becomes a polyline of the effect's vector
// scene (one child node per shape), curves flattened here, the drawing optionally centred on its
// "PIVOT" path and scaled so that its longer side spans 100 units, and the lines simplified for a
// level of detail. Every line is drawn in the effect's one colour and width. The scene is the
// effect's vector scene, so other effects can take the drawing as a shape by instance name.
//
// The items of one file share what its reading makes (the drawing: its flattened, simplified
// lines and what places it), read and parsed once while any of them holds it. Each item draws a
// copy of its own (its colour, width, transform and tolerance are its own). The copies of all
// items together are held within _nMaxHeldSceneBytes: making one lets go of the copies of items
// whose windows do not hold the time (the oldest first), made again from the drawing when next
// drawn; a scene another effect has taken (EvaluateAt) is kept.
#include "Factory/fxBase.h"
#include "VectorScene/VectorScene.h"
#include "rvMath.h"

#include <glm/vec4.hpp>
#include <cstddef>
#include <list>
#include <memory>
#include <string>

struct SvgImage;

class fxSVG : public fxBase
{
public:
    // Resolution for lengths given in physical units (in, cm, mm, pt, pc).
    static constexpr float kDpi = 96.f;

    explicit fxSVG(fxDescriptor* pDescriptor);
    ~fxSVG() override;

    void Init() override;
    void Render() override;
    void OnSceneTaken() override;

    // What the reading of a file yields (shared by the items of that file).
    struct Drawing;
    // Builds the scene from a parsed drawing (Init's steps after the parse), a drawing of this
    // item's own.
    void BuildScene(const SvgImage* pImage);
    // Makes the scene again from the drawing, within the bound on held scenes.
    void MakeScene();
    // Lets the scene go (made again when next drawn or taken).
    void DropScene();
    bool HoldsScene() const { return _bSceneHeld; }
    // The drawings held by some item now (one per file in use).
    static size_t DrawingsHeld();
    // The bytes the scenes of all items hold now.
    static size_t HeldSceneBytes();
    // Simplifies every line with "LOD Epsilon" and records it in the root.
    void Simplify();
    // "LOD Epsilon" within 0..VectorScene::kMaxEpsilon.
    float LODEpsilon() const;
    // Appends the end points of one flattened cubic to the line (de Casteljau halving up to
    // level 12, a piece kept once its middle lies within the tolerance of its chord).
    static void AddCubicBezier(VectorSceneLine* pLine, float x1, float y1, float x2, float y2, float x3, float y3,
                               float x4, float y4, float fTolerance, int nLevel);

    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);
    static fxDescriptor* RegisterAttributes();

    VectorScene _VectorScene;
    rvTransform3D _Transform;
    glm::vec4 _vColor = glm::vec4(0.f, 0.6f, 1.f, 1.f);
    std::string _sFile = "Data/svg/EyesUniverse/Machinery_Of_Time.svg";
    bool _bAutoTransform = true;
    bool _bLODEnabled = true;
    float _fLODEpsilon = 0.1f;
    float _fThickness = 0.5f;

    std::shared_ptr<const Drawing> _pDrawing;

    // The bound on the bytes of all items' scenes that making one keeps to (scenes of items drawn
    // now and scenes taken by other effects are kept beyond it). An item of the usual drawing
    // holds about 40 kB.
    static size_t _nMaxHeldSceneBytes;

private:
    // Sets pivot and scale from the drawing when "Auto Transform" is on.
    void Place();
    bool _bSceneHeld = false;
    bool _bSceneTaken = false;
    size_t _nSceneBytes = 0;
    std::list<fxSVG*>::iterator _itHolder;
};
