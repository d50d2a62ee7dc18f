#pragma once
// Vector text: the text of "Text" (or of a ".txt" file read at Init) laid out as one scene node
// per glyph, from the stroke font "Simplex" or from a TrueType font drawn as outlines, dot rows or
// pixel runs, and revealed glyph by glyph from "StartChar" to "EndChar", the last glyph drawn
// along its strokes. The scene is the effect's vector scene, so other effects can take the text
// as a shape by instance name.
#include "Factory/fxBase.h"
#include "Font/rvTextParams.h"
#include "VectorScene/VectorScene.h"
#include "VectorScene/rvSceneKeeper.h"
#include "rvMath.h"

#include <glm/vec4.hpp>
#include <cstdint>
#include <string>
#include <vector>

class rvFont;
class rvSequence;

class fxText : public fxBase
{
public:
    explicit fxText(fxDescriptor* pDescriptor);
    ~fxText() override;

    void Init() override;
    void Render() override;
    // Taken by another effect: the scene is built again if it was let go.
    void OnSceneTaken() override;
    // The scene is kept while an effect that reads it over frames keeps this.
    std::shared_ptr<const void> SceneReading() override;

    // Rebuilds the glyph scene when the font, the text, "Size", "LOD Epsilon" or a TrueType mode
    // changed since the last build.
    void BuildGlyphScene();
    // Picks the stroke font or the TrueType font of "Font" and asks for a rebuild.
    void SelectFont();
    // The text to lay out: the file of "TextFile" when it can be read, else "Text".
    void TakeText();

    // Every byte of the text becomes a glyph scene in each TrueType mode that is on (one for the
    // stroke font; the glyphs are ASCII), so a text costs memory (and loading time) by its length:
    // about kGlyphBytes a byte and scene, plus what a derived effect keeps per byte
    // (CharacterBytes); and every glyph is drawn with its glow in each decay step, every frame
    // (in the demo's scenes under llvmpipe 4,096 glyphs took 0.4 s a frame, 2,048 0.2 s). A text
    // costs at most kMaxTextCostBytes, and the text effects shown at once together at most
    // kMaxAllTextsCostBytes (twenty texts of 128 MB each took 2 to 5 GB and seconds a frame):
    // before the scene is built BoundText cuts a longer text to the bytes it may still cost, on a
    // UTF-8 character boundary, and the first cut of a class is said once on stderr, naming the
    // effect, the value and the bound that cut it; the texts the shared budget leaves empty are
    // counted, and said once per load with their count (rvTally). A few hundred characters load
    // whole in every effect and mode. The shared budget is spent by the most that the other texts
    // cost at one time of this one's window (CostShownWithThis): captions shown one after another
    // each have all of it, and a caption over captions that follow each other is left what the
    // largest of them leaves, whichever comes first in the list.
    static constexpr size_t kGlyphBytes = 4096;
    static constexpr size_t kMaxTextCostBytes = size_t(4) << 20;
    static constexpr size_t kMaxAllTextsCostBytes = size_t(8) << 20;
    // What the scenes of all texts may hold at once, shown or not: past it, a text about to take
    // its share first drops the scenes of texts whose windows do not hold the time and that no
    // other effect reads now (a particle emitter that plays), the longest held first (each is
    // built again when it is next drawn or read), so that any number of texts shown one after
    // another fits in memory, those another effect takes among them. The texts' keeper of held
    // scenes (rvSceneKeeper) does it.
    static constexpr size_t kMaxHeldTextsCostBytes = 32 * kMaxAllTextsCostBytes;
    static rvSceneKeeper& HeldScenes();
    // Bytes one byte of text costs; psNote (when given) names the values other than the modes
    // that make the cost.
    virtual size_t CharacterBytes(std::string* psNote = nullptr) const;
    // The bytes of text one effect may cost alone.
    size_t MaxCharacters() const;
    void BoundText();
    // A window moved since the last BoundText (an edit): the text is taken and bounded again
    // when that may change its cut.
    void BoundAgainIfMoved();
    // What the texts of all text effects alive cost together, and what this one's costs of it.
    static size_t AllTextsCostBytes();
    // The most that the texts of the other effects cost at one time of this one's window; called
    // while this one holds no share.
    size_t CostShownWithThis() const;
    // Whether two effects are ever shown at once: their windows overlap in the innermost timeline
    // both are played in (a nested timeline's effect stands there for the timeline effect that
    // plays it, over its whole window); effects of no common timeline are taken as shown at once.
    static bool ShownTogether(const fxBase* pA, const fxBase* pB);
    size_t TextCostBytes() const { return _SceneHold.Bytes(); }
    // "Color" times the fade factor, each channel kept inside 0..1.
    glm::vec4 FadedColor() const;

    static fxDescriptor* GetDescriptor();
    static fxBase* Create(fxDescriptor* pDescriptor);
    static fxDescriptor* RegisterAttributes();

    VectorScene _VectorScene;
    rvTransform3D _Transform;
    glm::vec4 _vColor;
    float _fThickness;
    std::string _sFont;
    rvTextParams _Params;
    bool _bPrevOutline = true, _bPrevDot = false, _bPrevLines = false;
    float _fPrevSize = 0.f;
    float _fStartChar = 0.f;
    float _fEndChar = -1.f;
    float _fLODEpsilon = 0.1f;
    std::string _sTextFile;
    std::string _sText;
    bool _bRenderSimplex = false;
    rvFont* _pFont = nullptr;
    bool _bDirty = true;
    // The last "Font" that could not be used: named once on stderr, not every frame that tries it.
    std::string _sUnusableFont;
    // Whether _Params._sText came from "TextFile" (then "Text" is not followed).
    bool _bTextFromFile = false;
    // The "Text" last laid out, before BoundText cut it, known by its length and hash: an edit of
    // "Text" is seen against them (a copy of a long text was held by each text for that alone).
    size_t _nTakenTextBytes = 0, _nTakenTextHash = 0;
    // Lays out "Text" (TakeText's step for it), and whether s is the "Text" last laid out.
    void TakeTextAttribute();
    bool IsTakenText(const std::string& s) const;
    // What the text came from, for the message of a cut: "\"Text\"" or the file's name quoted.
    std::string _sTextWhat;

private:
    // Gives this effect's share of the texts' common budget back.
    void ReleaseTextCost();
    // Takes a share of nBytes (after giving back the one held), counted at the windows of now.
    void ChargeTextCost(size_t nBytes);
    // This text's share of what all texts hold (its estimated cost), in the keeper of held scenes.
    rvSceneKeeper::Hold _SceneHold;
    // Where the share is counted: the window of this text, then of each timeline effect that
    // plays its timeline, in the timeline it stands in (empty while the text holds no share).
    struct ChargedWindow
    {
        const rvSequence* pTimeline;
        int nStart, nEnd;
    };
    std::vector<ChargedWindow> _aChargedWindows;
    // Drops the glyph scene and the share of a text not drawn now; built again when next drawn.
    void DropScene();
    // The window the text was last bounded in: moved (in the editor), the text is bounded again.
    int _nBoundStart = 0, _nBoundEnd = 0;
    // Whether the last BoundText left the text empty for the shared budget (counted then).
    bool _bLeftEmpty = false;
    // Whether the last BoundText cut the text (or left it empty) for the shared budget.
    bool _bSharedCut = false;
};
