#pragma once
// A text that switches on like a neon sign: every glyph flickers on its own from an "off" look
// through a dim "mid" look to the text's colour and width. The flicker of each glyph is a walk of
// a seeded generator over the steps, from the looks and values taken at Init; "Neon" (0 to 1)
// picks the step, so a driven "Neon" plays the flicker and scrubbing replays it exactly. The
// looks of a step are worked out as the text is drawn (no table is kept: it took "EvalSteps" + 1
// looks a glyph), and the glyph scene is dropped past the held bound like any text's and built
// again when next drawn. The whole text is drawn.
#include "effects/fxText/fxText.h"

#include <cstdint>
#include <vector>

class fxTextNeon : public fxText
{
public:
    explicit fxTextNeon(fxDescriptor* pDescriptor);
    ~fxTextNeon() override;

    void Init() override;
    void Render() override;

    // Takes the looks, the steps and the seed the flicker is made of (at Init).
    void TakeFlicker();
    // The look of every glyph at step nStep (inside 0.._nSteps), in glyph order: red, green,
    // blue, width.
    std::vector<glm::vec4> LooksAt(int nStep) const;
    // A glyph's scene and "EvalSteps" + 1 looks, as when each glyph kept all its looks: the cut of
    // a long neon text stays where it was.
    size_t CharacterBytes(std::string* psNote = nullptr) const override;
    // The step "Neon" picks, inside 0.._nSteps.
    int CurrentStep() const;

    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);
    static fxDescriptor* RegisterAttributes();

    float _fNeon = 0.f;
    int32_t _nSeedInitial = 0;
    bool _bSeedPerPath = true;
    static constexpr int kMaxEvalSteps = 1000; // bound of "EvalSteps"
    int _nEvalSteps = 100;
    float _fEvalVariation = 0.3f;
    float _fEvalThreshold = 0.75f;
    glm::vec4 _vColorOff = glm::vec4(0.f, 0.f, 0.5f, 1.f);
    glm::vec4 _vColorMid = glm::vec4(0.f, 0.f, 0.75f, 1.f);
    float _fThicknessOff = 0.25f;
    float _fThicknessMid = 0.3f;
    int _nChar = 0;
    int _nSteps = 1;

private:
    // What the flicker is made of, taken at Init: the three looks (colour and width), the ramp's
    // threshold, the jumps' variation, the first seed and whether it runs on from glyph to glyph.
    struct Flicker
    {
        glm::vec4 vOff{0.f}, vMid{0.f}, vOn{0.f};
        float fThreshold = 0.f, fVariation = 0.f;
        uint32_t nSeed = 0;
        bool bSeedPerPath = true;
    };
    Flicker _Flicker;
    // One step of the generator from nSeed: a jump in [-fVariation, fVariation).
    static float Jump(uint32_t& nSeed, float fVariation);
};
