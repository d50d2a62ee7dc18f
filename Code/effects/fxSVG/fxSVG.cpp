#include "effects/fxSVG/fxSVG.h"

#include "Factory/AttribDesc.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvBound.h"
#include "Loader/rvSharedYield.h"
#include "VectorScene/VectorSceneDisplayOutput.h"
#include "rvAssert.h"
#include "rvSceneDisplay.h"
#include "svg/SvgParser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

struct fxSVG::Drawing
{
    // A child node per shape, a line per path, its kept indices those of _fEpsilon; no transform.
    VectorScene _Scene;
    float _fEpsilon = 0.f;
    // What places the drawing: the first "PIVOT..." path's first point, else the centre of its size.
    bool _bImage = false; // false: the file gave no drawing at all
    bool _bPivot = false;
    glm::vec2 _vPivot = glm::vec2(0.f);
    float _fWidth = 0.f;
    float _fHeight = 0.f;
    // The bytes a copy of the scene holds.
    size_t _nSceneBytes = 0;
    // What the reading said of the file ("is missing", ...), empty when it was whole.
    std::string _sWhy;
};

namespace
{
rvSharedYields<fxSVG::Drawing>& Drawings()
{
    static auto* s_pDrawings = new rvSharedYields<fxSVG::Drawing>();
    return *s_pDrawings;
}

// The scenes the items draw, by file and tolerance (shared while some item holds one).
rvSharedYields<VectorScene>& ShownScenes()
{
    static auto* s_pShown = new rvSharedYields<VectorScene>();
    return *s_pShown;
}

// What a scene shared by items is drawn with: each line's style is the drawing item's colour and
// width, set as the first line asks for its own (so that a scene of no line sets nothing, as
// lines of the item's own would).
class ItemStyleOutput : public VectorSceneOutput
{
public:
    ItemStyleOutput(VectorSceneOutput& out, const glm::vec4& colour, float fWidth)
        : _Out(out), _vColour(colour), _fWidth(fWidth)
    {
    }
    void SetStyle(float, float, float, float) override
    {
        if (_bStyled) return;
        _bStyled = true;
        _Out.SetStyle(_vColour.r, _vColour.g, _vColour.b, _fWidth);
    }
    void StripBegin(const glm::vec3& p) override { _Out.StripBegin(p); }
    void StripTo(const glm::vec3& p) override { _Out.StripTo(p); }
    void StripEnd() override { _Out.StripEnd(); }

private:
    VectorSceneOutput& _Out;
    glm::vec4 _vColour;
    float _fWidth;
    bool _bStyled = false;
};

std::shared_ptr<fxSVG::Drawing> MakeDrawing(const SvgImage* pImage, float fEpsilon)
{
    auto pDrawing = std::make_shared<fxSVG::Drawing>();
    if (!pImage) return pDrawing;
    pDrawing->_bImage = true;
    pDrawing->_fWidth = pImage->_fWidth;
    pDrawing->_fHeight = pImage->_fHeight;
    VectorScene& scene = pDrawing->_Scene;
    for (const SvgShape* pShape = pImage->_pShapes; pShape; pShape = pShape->_pNext)
    {
        VectorScene* pNode = scene.AddChild();
        for (const SvgPath* pPath = pShape->_pPaths; pPath; pPath = pPath->_pNext)
        {
            if (!pDrawing->_bPivot && std::strncmp(pPath->_sId, "PIVOT", 5) == 0)
            {
                pDrawing->_bPivot = true;
                pDrawing->_vPivot = glm::vec2(pPath->_pPoints[0], pPath->_pPoints[1]);
            }
            VectorSceneLine* pLine = pNode->AddLine();
            const float* p = pPath->_pPoints;
            pLine->AddPoint(p[0], p[1], 0.f);
            for (int i = 0; i < pPath->_nPoints - 1; i += 3)
                fxSVG::AddCubicBezier(pLine, p[i * 2], p[i * 2 + 1], p[i * 2 + 2], p[i * 2 + 3], p[i * 2 + 4],
                                      p[i * 2 + 5], p[i * 2 + 6], p[i * 2 + 7], 1.f, 0);
            if (pPath->_bClosed) pLine->AddPoint(p[0], p[1], 0.f);
        }
    }
    // The drawing is kept while items hold it: its lines keep no spare room.
    scene.ShrinkToFit();
    scene.Simplify(fEpsilon);
    pDrawing->_fEpsilon = fEpsilon;
    pDrawing->_nSceneBytes = scene.HeldBytes();
    return pDrawing;
}
} // namespace

fxSVG::fxSVG(fxDescriptor* pDescriptor)
    : fxBase(pDescriptor),
      _SceneHold(HeldScenes(), [this] { return _eState == State_EffectStarted; }, [this] { DropScene(); })
{
    _VectorScene._pTransform = &_Transform;
    _pVectorScene = &_VectorScene;
    _pTransform = &_Transform;
}

fxSVG::~fxSVG()
{
    DropScene();
}

rvSceneKeeper& fxSVG::HeldScenes()
{
    static auto* s_pKeeper = new rvSceneKeeper(kMaxHeldSceneBytes);
    return *s_pKeeper;
}

size_t fxSVG::DrawingsHeld()
{
    return Drawings().Held();
}

size_t fxSVG::HeldSceneBytes()
{
    return HeldScenes().HeldBytes();
}

void fxSVG::AddCubicBezier(VectorSceneLine* pLine, float x1, float y1, float x2, float y2, float x3, float y3,
                           float x4, float y4, float fTolerance, int nLevel)
{
    if (nLevel > 12) return;
    const float x12 = (x1 + x2) * 0.5f, y12 = (y1 + y2) * 0.5f;
    const float x23 = (x2 + x3) * 0.5f, y23 = (y2 + y3) * 0.5f;
    const float x34 = (x3 + x4) * 0.5f, y34 = (y3 + y4) * 0.5f;
    const float x123 = (x12 + x23) * 0.5f, y123 = (y12 + y23) * 0.5f;
    const float x234 = (x23 + x34) * 0.5f, y234 = (y23 + y34) * 0.5f;
    const float x1234 = (x123 + x234) * 0.5f, y1234 = (y123 + y234) * 0.5f;
    const float dx = x4 - x1, dy = y4 - y1;
    const float dd = dx * dx + dy * dy;
    float t = (x1234 - x1) * dx + (y1234 - y1) * dy;
    if (dd != 0.f) t /= dd;
    t = std::min(std::max(t, 0.f), 1.f);
    const float ex = x1234 - (x1 + t * dx), ey = y1234 - (y1 + t * dy);
    const float e = ex * ex + ey * ey;
    // A curve with a point that is not a finite number (from a hostile file) adds nothing.
    if (!std::isfinite(e)) return;
    if (e > fTolerance * fTolerance)
    {
        AddCubicBezier(pLine, x1, y1, x12, y12, x123, y123, x1234, y1234, fTolerance, nLevel + 1);
        AddCubicBezier(pLine, x1234, y1234, x234, y234, x34, y34, x4, y4, fTolerance, nLevel + 1);
    }
    else
        pLine->AddPoint(x4, y4, 0.f);
}

float fxSVG::LODEpsilon() const
{
    return rvBoundFloat(this, "LOD Epsilon", _fLODEpsilon, 0.f, VectorScene::kMaxEpsilon, 0.f);
}

void fxSVG::Simplify()
{
    const float fEpsilon = LODEpsilon();
    for (VectorScene* pChild : _VectorScene._apChildren)
        pChild->Simplify(fEpsilon);
    for (VectorSceneLine* pLine : _VectorScene._apLines)
        pLine->Simplify(fEpsilon);
    _VectorScene._fEpsilon = fEpsilon;
}

void fxSVG::Place()
{
    if (!_bAutoTransform || !_pDrawing || !_pDrawing->_bImage) return;
    const Drawing& d = *_pDrawing;
    _Transform._vPivot.x = d._bPivot ? d._vPivot.x : d._fWidth * 0.5f;
    _Transform._vPivot.y = d._bPivot ? d._vPivot.y : d._fHeight * 0.5f;
    const float fLonger = std::max(d._fWidth, d._fHeight);
    // A drawing without a size keeps the loaded scale.
    if (fLonger > 0.f)
    {
        const float s = 100.f / fLonger;
        _Transform._vScale = glm::vec3(s, s, 1.f);
    }
}

void fxSVG::DropScene()
{
    _SceneHold.Release();
    _VectorScene.Clear();
    _pShown.reset();
    _nShownBytes = 0;
}

void fxSVG::TakeHold()
{
    // Room is made by the scenes of items not drawn now and not taken, the oldest first.
    _SceneHold.Take(_nShownBytes + (_VectorScene._apChildren.empty() ? 0 : _VectorScene.HeldBytes()));
}

void fxSVG::HoldShownScene()
{
    _pShown.reset();
    _nShownBytes = 0;
    if (!_pDrawing) return;
    const std::shared_ptr<const Drawing> pDrawing = _pDrawing;
    const float fEpsilon = LODEpsilon();
    // The key: the file, then the tolerance's bits (the same value, the same kept indices).
    uint32_t nBits = 0;
    std::memcpy(&nBits, &fEpsilon, sizeof(nBits));
    _pShown = ShownScenes().Get(_sFileKey + "\n" + std::to_string(nBits),
                                [&]
                                {
                                    // At the drawing's tolerance, the drawing's own scene.
                                    if (fEpsilon == pDrawing->_fEpsilon)
                                        return std::shared_ptr<const VectorScene>(pDrawing, &pDrawing->_Scene);
                                    auto pScene = std::make_shared<VectorScene>();
                                    pScene->CopyFrom(pDrawing->_Scene);
                                    pScene->Simplify(fEpsilon);
                                    return std::shared_ptr<const VectorScene>(pScene);
                                });
    _fShownEpsilon = fEpsilon;
    _nShownBytes = _pShown.get() == &pDrawing->_Scene ? 0 : _pShown->HeldBytes();
    TakeHold();
}

void fxSVG::MakeScene()
{
    _VectorScene.Clear();
    if (_pDrawing)
    {
        _VectorScene.CopyFrom(_pDrawing->_Scene);
        _VectorScene._fEpsilon = _pDrawing->_fEpsilon;
        // The shared kept indices are those of the tolerance the drawing was read with.
        if (LODEpsilon() != _pDrawing->_fEpsilon) Simplify();
    }
    _VectorScene._pTransform = &_Transform;
    _VectorScene.SetTransform(&_Transform);
    TakeHold();
}

void fxSVG::BuildScene(const SvgImage* pImage)
{
    DropScene();
    _pDrawing = MakeDrawing(pImage, LODEpsilon());
    // A drawing of its own: shared with no other item.
    _sFileKey = "own:" + std::to_string(reinterpret_cast<uintptr_t>(_pDrawing.get()));
    Place();
    MakeScene();
}

void fxSVG::Init()
{
    DropScene();
    _pDrawing.reset();
    _sFileKey = rvFileYieldKey(_sFile, false);
    // Lengths in physical units are read at the reader's usual resolution: at 0 dots per inch
    // they would measure nothing and the drawing would scale to infinity. What the reading says
    // of the file is said by the item that read it, once for all the items that share it.
    bool bRead = false;
    const float fEpsilon = LODEpsilon();
    _pDrawing = Drawings().Get(_sFileKey,
                               [&]
                               {
                                   bRead = true;
                                   std::string why;
                                   SvgImage* pImage = SvgParseFile(_sFile, kDpi, why);
                                   std::shared_ptr<Drawing> pDrawing = MakeDrawing(pImage, fEpsilon);
                                   pDrawing->_sWhy = why;
                                   SvgDelete(pImage);
                                   return std::shared_ptr<const Drawing>(pDrawing);
                               });
    if (bRead && !_pDrawing->_sWhy.empty())
        ReportUnusableFile("SVG", _sFile, _pDrawing->_sWhy.c_str(),
                           _pDrawing->_Scene._apChildren.empty() ? "nothing is drawn" : "what it holds is drawn");
    Place();
    // The shown scene is held now while the held scenes leave room (else when first drawn); a
    // taken item's own copy when it is next drawn or taken.
    if (!_bTaken && HeldScenes().HasRoomFor(fEpsilon == _pDrawing->_fEpsilon ? 0 : _pDrawing->_nSceneBytes))
        HoldShownScene();
}

void fxSVG::OnSceneTaken()
{
    _bTaken = true;
    if (_VectorScene._apChildren.empty() && _pDrawing && !_pDrawing->_Scene._apChildren.empty()) MakeScene();
}

std::shared_ptr<const void> fxSVG::SceneReading()
{
    return _SceneHold.Reading();
}

void fxSVG::Render()
{
    vector_display* _pCurrentDisplay = rvSceneDisplay::_pCurrentDisplay;
    rvAssert(_pCurrentDisplay);
    const glm::vec4 c = _vColor * GetFade();
    if (_bTaken || !_VectorScene._apChildren.empty())
    {
        // The item's own copy, which another effect reads: its colour and width are set on it.
        if (_VectorScene._apChildren.empty()) MakeScene();
        for (VectorSceneLine* pLine : _VectorScene._apLines)
        {
            pLine->_vColor = c;
            pLine->_pColor = nullptr;
            pLine->_fWidth = _fThickness;
            pLine->_pWidth = nullptr;
        }
        for (VectorScene* pChild : _VectorScene._apChildren)
        {
            pChild->SetColor(c);
            pChild->SetWidth(_fThickness);
        }
        if (_bLODEnabled)
        {
            if (_VectorScene._fEpsilon != LODEpsilon()) Simplify();
            _VectorScene.DrawSimplified();
        }
        else
        {
            const rvTransform* pT = _VectorScene.GetTransform();
            for (VectorSceneLine* pLine : _VectorScene._apLines)
                pLine->Draw(pT);
            for (VectorScene* pChild : _VectorScene._apChildren)
                pChild->Draw();
        }
        return;
    }
    // The scene shared by the items of the file at this tolerance, in this item's place and style
    // (a tolerance changed since, in the editor, takes the scene of the new one).
    if (!_pShown || (_bLODEnabled && _fShownEpsilon != LODEpsilon())) HoldShownScene();
    if (!_pShown) return;
    VectorSceneDisplayOutput display(rvSceneDisplay::BindedDisplay());
    ItemStyleOutput out(display, c, _fThickness);
    _pShown->DrawThrough(out, &_Transform, _bLODEnabled);
}

fxDescriptor* fxSVG::GetDescriptor()
{
    static fxDescriptor* s_pDescriptor = new fxDescriptor(fxBase::GetDescriptor(), "fxSVG", &fxSVG::Create);
    return s_pDescriptor;
}

fxBase* fxSVG::Create(fxDescriptor* pDescriptor)
{
    return new fxSVG(pDescriptor);
}

fxDescriptor* fxSVG::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    if (!d->_apAttribs.empty()) return d;
    d->Add(TYPE_TRANSFORM_3D, "Transform", rvOffsetOf<fxSVG>(&fxSVG::_Transform));
    d->Add(TYPE_COLOR4, "Color", rvOffsetOf<fxSVG>(&fxSVG::_vColor));
    d->Add(TYPE_FLOAT, "Thickness", rvOffsetOf<fxSVG>(&fxSVG::_fThickness))->SetRange(0.f, 2.f);
    d->Add(TYPE_FILE, "SVG", rvOffsetOf<fxSVG>(&fxSVG::_sFile))->_sFilter = ".svg";
    d->Add(TYPE_BOOL, "Auto Transform", rvOffsetOf<fxSVG>(&fxSVG::_bAutoTransform));
    d->Add(TYPE_BOOL, "LOD Enabled", rvOffsetOf<fxSVG>(&fxSVG::_bLODEnabled));
    d->Add(TYPE_FLOAT, "LOD Epsilon", rvOffsetOf<fxSVG>(&fxSVG::_fLODEpsilon))->SetRange(0.f, 1.f);
    return d;
}
