#pragma once
// One SVG drawing as glowing lines: at Init every path becomes a polyline of the effect's vector
// scene (one child node per shape), curves flattened here, the drawing optionally centred on its
// "PIVOT" path and scaled so that its longer side spans 100 units, and the lines simplified for a
// level of detail. Every line is drawn in the effect's one colour and width. The scene is the
// effect's vector scene, so other effects can take the drawing as a shape by instance name.
//
// The items of one file share what its reading makes (the drawing: its flattened, simplified
// lines and what places it), read and parsed once while any of them holds it. The items of one
// file at one tolerance share the scene they draw (the drawing itself at the tolerance it was
// read with, else a copy with the kept indices of theirs), each drawing it with its own colour,
// width and transform: ten items of one huge drawing that play at once hold it once. An item
// whose scene another effect takes (EvaluateAt) draws from then on a copy of its own, which the
// taker reads in the item's place and colours. The scenes held beyond the drawings (the copies)
// are kept by the keeper of held scenes of the SVG items (rvSceneKeeper, bound
// kMaxHeldSceneBytes): holding one lets go of those of items whose windows do not hold the time
// and that no effect reads now (a particle emitter that plays), the oldest first, held again when
// next drawn or taken. A shared copy is counted in full by each item that holds it.
#include "Factory/fxBase.h"
#include "VectorScene/VectorScene.h"
#include "VectorScene/rvSceneKeeper.h"
#include "rvMath.h"

#include <glm/vec4.hpp>
#include <cstddef>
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
    std::shared_ptr<const void> SceneReading() override;

    // What the reading of a file yields (shared by the items of that file).
    struct Drawing;
    // Builds the scene from a parsed drawing (Init's steps after the parse), a drawing of this
    // item's own.
    void BuildScene(const SvgImage* pImage);
    // Holds the scene the items of the file at this item's tolerance draw (made from the drawing
    // when none holds it), within the bound on held scenes.
    void HoldShownScene();
    // Makes the item's own copy of the drawing (the scene another effect takes), within the bound.
    void MakeScene();
    // Lets the held scenes go (held again when next drawn or taken).
    void DropScene();
    // Whether the item holds a scene to draw (shared or its own).
    bool HoldsScene() const { return _pShown || !_VectorScene._apChildren.empty(); }
    // The scene the item draws when no effect has taken its own (null until held).
    const VectorScene* ShownScene() const { return _pShown.get(); }
    // The drawings held by some item now (one per file in use).
    static size_t DrawingsHeld();
    // The bytes the scenes of all items hold now beyond their drawings.
    static size_t HeldSceneBytes();
    static rvSceneKeeper& HeldScenes();
    // Simplifies every line of the own copy with "LOD Epsilon" and records it in the root.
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

    // The bound on the bytes of all items' scenes that holding one keeps to (scenes of items drawn
    // now and scenes taken by other effects are kept beyond it): HeldScenes()._nMaxBytes. An item
    // of the usual drawing holds about 40 kB.
    static constexpr size_t kMaxHeldSceneBytes = size_t(16) << 20;

private:
    // Sets pivot and scale from the drawing when "Auto Transform" is on.
    void Place();
    // Holds what the shown scene and the own copy hold beyond the drawing.
    void TakeHold();
    // The scene drawn, shared by the items of the file at the tolerance _fShownEpsilon, and the
    // bytes it holds beyond the drawing (0 for the drawing's own scene).
    std::shared_ptr<const VectorScene> _pShown;
    float _fShownEpsilon = 0.f;
    size_t _nShownBytes = 0;
    // What the file is known by among the shared drawings (set at Init).
    std::string _sFileKey;
    rvSceneKeeper::Hold _SceneHold;
    // Another effect took the scene: the item draws its own copy, made when drawn or taken.
    bool _bTaken = false;
};
