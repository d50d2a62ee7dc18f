/*
 * Draws a text that switches on like a neon sign, on top of fxText's glyph scene. Init has fxText
 * build the scene, then TakeFlicker copies the looks, step count, threshold, variation and seed
 * into _Flicker. Each Render rebuilds a dropped scene, turns "Neon" into a step with CurrentStep,
 * and has LooksAt replay the seeded walk to give one look per glyph. It sets each look as the
 * child scene's colour and width before drawing. CharacterBytes keeps the text's cost as if every
 * glyph stored "EvalSteps" + 1 looks.
 */
#include "effects/fxTextNeon/fxTextNeon.h"

#include "Factory/AttribDesc.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvBound.h"
#include "rvAssert.h"
#include "rvSceneDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

fxTextNeon::fxTextNeon(fxDescriptor* pDescriptor) : fxText(pDescriptor) {}

fxTextNeon::~fxTextNeon() = default;

float fxTextNeon::Jump(uint32_t& nSeed, float fVariation)
{
    // Linear congruential step; the product wraps modulo 2^32.
    nSeed = nSeed * 1664525u + 1013904223u;
    // The state's bytes in reverse order give the mantissa of a float in [2, 4).
    const uint32_t s = nSeed;
    const uint32_t swapped = (s >> 24) | ((s >> 8) & 0xFF00u) | ((s << 8) & 0xFF0000u) | (s << 24);
    // The exponent bits of 2.0 with 23 generator bits as mantissa give F in [2, 4).
    const uint32_t bits = 0x40000000u | (swapped & 0x007FFFFFu);
    float F;
    std::memcpy(&F, &bits, sizeof F);
    const float v = fVariation;
    // (F - 2) * 0.5 lies in [0, 1), so the result lies in [-v, v); for example F = 3 gives 0.
    return (F - 2.f) * 0.5f * 2.f * v - v;
}

size_t fxTextNeon::CharacterBytes(std::string* psNote) const
{
    // Bounded as TakeFlicker bounds it, so the cost matches the steps actually walked.
    const int nSteps = rvBoundInt(this, "EvalSteps", _nEvalSteps, 1, kMaxEvalSteps);
    if (psNote) *psNote = " (\"EvalSteps\" " + std::to_string(nSteps) + ")";
    // For example, 100 steps add 101 * 16 = 1616 bytes to each byte's base cost.
    return fxText::CharacterBytes() + size_t(nSteps + 1) * sizeof(glm::vec4);
}

void fxTextNeon::TakeFlicker()
{
    // Taken after fxText::Init built the scene: one child per glyph.
    _nChar = int(_VectorScene._apChildren.size());
    _nSteps = rvBoundInt(this, "EvalSteps", _nEvalSteps, 1, kMaxEvalSteps);
    // Only the colour's red, green and blue are kept; the width goes in the fourth component.
    _Flicker.vOff = glm::vec4(glm::vec3(_vColorOff), _fThicknessOff);
    _Flicker.vMid = glm::vec4(glm::vec3(_vColorMid), _fThicknessMid);
    _Flicker.vOn = glm::vec4(glm::vec3(_vColor), _fThickness);
    _Flicker.fThreshold = _fEvalThreshold;
    _Flicker.fVariation = _fEvalVariation;
    _Flicker.nSeed = uint32_t(_nSeedInitial);
    _Flicker.bSeedPerPath = _bSeedPerPath;
}

std::vector<glm::vec4> fxTextNeon::LooksAt(int nStep) const
{
    std::vector<glm::vec4> aLooks(static_cast<size_t>(_nChar));
    const Flicker& f = _Flicker;
    uint32_t nSeed = f.nSeed;
    for (int i = 0; i < _nChar; ++i)
    {
        // With "SeedPerPath" off, every glyph restarts from the same seed, so all glyphs flicker
        // alike.
        if (!f.bSeedPerPath) nSeed = f.nSeed;
        float p = 0.f;
        glm::vec4 look = f.vOff;
        // A glyph takes a jump at each step until it is on; with the seed running on, the next
        // glyph starts where this one's jumps ended, so its jumps past nStep are taken too.
        for (int j = 0; j <= _nSteps && (p < 1.f || j <= nStep); ++j)
        {
            if (p < 1.f)
            {
                const float r = Jump(nSeed, f.fVariation);
                // p never falls below j / _nSteps, so every glyph is on by the last step; a
                // negative jump only holds it at that floor. For example, with 100 steps, j = 50,
                // p = 0.3 and r = -0.1, p becomes 0.5.
                p = std::max(float(j) / float(_nSteps), p + r);
                // A threshold of 0 or below has no ramp: the glyph is at "mid" at once.
                if (p <= f.fThreshold)
                    look = f.fThreshold > 0.f ? f.vOff + (f.vMid - f.vOff) * (p / f.fThreshold) : f.vMid;
                else if (p < 1.f)
                    look = f.vMid;
                else
                    look = f.vOn;
            }
            // nStep is at most _nSteps and the loop runs at least to nStep, so every glyph gets a
            // look.
            if (j == nStep) aLooks[size_t(i)] = look;
        }
    }
    return aLooks;
}

void fxTextNeon::Init()
{
    fxText::Init();
    TakeFlicker();
}

int fxTextNeon::CurrentStep() const
{
    // For example, "Neon" 0.5 with 100 steps gives step 50, and "Neon" 1 gives step 100, the last.
    const float s = _fNeon * float(_nSteps);
    // A non-finite "Neon" (from a driver) shows the first step.
    if (!std::isfinite(s)) return 0;
    return std::min(std::max(int(s), 0), _nSteps);
}

void fxTextNeon::Render()
{
    // A scene dropped for the held bound is built again, of the same text, as it is drawn.
    if (_bDirty)
    {
        BuildGlyphScene();
        // The count is refreshed so the loops below index only existing children.
        _nChar = int(_VectorScene._apChildren.size());
    }
    const float fFade = GetFade();
    const std::vector<glm::vec4> aLooks = LooksAt(CurrentStep());
    rvAssert(_VectorScene._apChildren.size() == size_t(_nChar));
    vector_display* _pCurrentDisplay = rvSceneDisplay::_pCurrentDisplay;
    rvAssert(_pCurrentDisplay);
    for (int i = 0; i < _nChar; ++i)
    {
        const glm::vec4& look = aLooks[size_t(i)];
        // The fade scales only red, green and blue; alpha is always 1.
        const glm::vec4 color(glm::vec3(look) * fFade, 1.f);
        VectorScene* pGlyph = _VectorScene._apChildren[size_t(i)];
        pGlyph->SetColor(color);
        pGlyph->SetWidth(look.w);
    }
    for (VectorSceneLine* pLine : _VectorScene._apLines)
        pLine->Draw(_VectorScene.GetTransform());
    for (VectorScene* pGlyph : _VectorScene._apChildren)
        pGlyph->Draw();
}

fxDescriptor* fxTextNeon::GetDescriptor()
{
    static fxDescriptor* s_pDescriptor =
        new fxDescriptor(fxText::GetDescriptor(), "fxTextNeon", &fxTextNeon::Create);
    return s_pDescriptor;
}

fxBase* fxTextNeon::Create(fxDescriptor* pDescriptor)
{
    return new fxTextNeon(pDescriptor);
}

fxDescriptor* fxTextNeon::RegisterAttributes()
{
    // The base attributes are registered first, so the inherited ones are present.
    fxText::RegisterAttributes();
    fxDescriptor* d = GetDescriptor();
    // Registration runs once; later calls return the filled descriptor.
    if (!d->_apAttribs.empty()) return d;
    d->Add(TYPE_FLOAT, "Neon", rvOffsetOf<fxTextNeon>(&fxTextNeon::_fNeon))->SetRange(0.f, 1.f);
    d->Add(TYPE_INT, "EvalSteps", rvOffsetOf<fxTextNeon>(&fxTextNeon::_nEvalSteps))->SetIntRange(1, 100);
    d->Add(TYPE_FLOAT, "EvalVariation", rvOffsetOf<fxTextNeon>(&fxTextNeon::_fEvalVariation))->SetRange(0.1f, 1.f);
    d->Add(TYPE_FLOAT, "EvalThreshold", rvOffsetOf<fxTextNeon>(&fxTextNeon::_fEvalThreshold))->SetRange(0.1f, 1.f);
    d->Add(TYPE_INT, "SeedInitial", rvOffsetOf<fxTextNeon>(&fxTextNeon::_nSeedInitial));
    d->Add(TYPE_BOOL, "SeedPerPath", rvOffsetOf<fxTextNeon>(&fxTextNeon::_bSeedPerPath));
    d->Add(TYPE_COLOR4, "ColorOff", rvOffsetOf<fxTextNeon>(&fxTextNeon::_vColorOff));
    d->Add(TYPE_FLOAT, "ThicknessOff", rvOffsetOf<fxTextNeon>(&fxTextNeon::_fThicknessOff))->SetRange(0.f, 1.f);
    d->Add(TYPE_COLOR4, "ColorMid", rvOffsetOf<fxTextNeon>(&fxTextNeon::_vColorMid));
    d->Add(TYPE_FLOAT, "ThicknessMid", rvOffsetOf<fxTextNeon>(&fxTextNeon::_fThicknessMid))->SetRange(0.f, 1.f);
    return d;
}
