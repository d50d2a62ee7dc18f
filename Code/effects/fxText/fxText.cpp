#include "effects/fxText/fxText.h"

#include "Factory/AttribDesc.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvBound.h"
#include "Factory/rvJson.h"
#include "Font/rvFont.h"
#include "Font/rvFontManager.h"
#include "Font/rvTextBuilder.h"
#include "Loader/rvLoader.h"
#include "Sequencer/rvSequence.h"
#include "rvAssert.h"
#include "rvMessage.h"
#include "rvSceneDisplay.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_map>
#include <vector>

fxText::fxText(fxDescriptor* pDescriptor)
    : fxBase(pDescriptor), _vColor(0.f, 0.5f, 1.f, 1.f), _fThickness(0.35f), _sFont("Data/Font/Rudovadov.ttf"),
      _sText("Hello World !\nWhat's up ?"),
      _SceneHold(HeldScenes(), [this] { return _eState == State_EffectStarted; }, [this] { DropScene(); })
{
    _Params._fSize = 20.f;
    _Params._fScale = 1.f;
    _Params._fDotSize = 0.1f;
    _Params._bRenderOutline = true;
    _Params._bRenderDot = false;
    _Params._bRenderLines = false;
    _Params._fFontScale = 1.f;
    _VectorScene._pTransform = &_Transform;
    _pVectorScene = &_VectorScene;
    _pTransform = &_Transform;
}

fxText::~fxText()
{
    ReleaseTextCost();
    _VectorScene.Clear();
}

void fxText::SelectFont()
{
    rvFontManager* pFonts = rvFontManager::GetInstance();
    std::string why;
    _pFont = _bRenderSimplex ? pFonts->GetDefaultFont() : pFonts->GetFont(_sFont, &why);
    _bDirty = true;
    if (!_pFont && _sFont != _sUnusableFont)
    {
        _sUnusableFont = _sFont;
        ReportUnusableFile("Font", _sFont, why.c_str(), "the text is not drawn");
    }
}

size_t fxText::CharacterBytes(std::string*) const
{
    // Each TrueType mode makes its own scene of every glyph; the stroke font makes one.
    const bool bSimplex = _pFont && _pFont->_bSimplex;
    const int nModes = bSimplex ? 1 : int(_Params._bRenderOutline) + int(_Params._bRenderDot) + int(_Params._bRenderLines);
    return kGlyphBytes * size_t(std::max(nModes, 1));
}

size_t fxText::MaxCharacters() const
{
    return kMaxTextCostBytes / std::max<size_t>(CharacterBytes(), 1);
}

namespace
{
// The shares of one timeline: each text that holds one and whose way up passes through the
// timeline counts there at the window of its effect in it (itself, or the timeline effect that
// plays its own). What matters of a window is the most that is shown at one time in it: the
// largest sum, over its frames, of the shares whose windows hold the frame. It is read from a
// tree over the frames (2^32 of them, held sparse) whose nodes keep what was added over their
// whole range and the largest sum inside it: a window's add and its query cost 32 steps, so a
// load of n texts costs n log n, not n squared (20,000 captions took 7 s).
class WindowedShares
{
public:
    void Add(int nStart, int nEnd, int64_t nCost)
    {
        _nTotal += nCost;
        if (nStart >= nEnd) return; // an empty window is shown at no time
        if (_aNodes.empty()) _aNodes.resize(2); // node 0 stands for none, 1 is the root
        AddOver(1, 0, kLastPlace, Place(nStart), Place(nEnd - 1), nCost);
    }
    // The most the shares hold at one frame of [nStart, nEnd).
    int64_t MostAtOnce(int nStart, int nEnd) const
    {
        if (nStart >= nEnd || _aNodes.empty()) return 0;
        return MostOver(1, 0, kLastPlace, Place(nStart), Place(nEnd - 1));
    }
    int64_t Total() const { return _nTotal; }
    size_t _nShares = 0;

private:
    struct Node
    {
        int64_t nAdded = 0; // over the node's whole range
        int64_t nMost = 0;  // the largest sum at one frame of the range, nAdded with it
        uint32_t aChild[2] = {0, 0};
    };
    static constexpr uint64_t kLastPlace = 0xFFFFFFFFu;
    // A frame's place in the tree, 0 to 2^32 - 1 in the frames' order.
    static uint64_t Place(int nFrame) { return uint64_t(uint32_t(nFrame) ^ 0x80000000u); }
    int64_t MostOf(uint32_t nNode) const { return nNode ? _aNodes[nNode].nMost : 0; }
    void AddOver(uint32_t nNode, uint64_t nLo, uint64_t nHi, uint64_t nFrom, uint64_t nTo, int64_t nCost)
    {
        if (nFrom <= nLo && nHi <= nTo)
        {
            _aNodes[nNode].nAdded += nCost;
            _aNodes[nNode].nMost += nCost;
            return;
        }
        const uint64_t nMid = nLo + (nHi - nLo) / 2;
        for (int k = 0; k < 2; ++k)
        {
            const uint64_t lo = k ? nMid + 1 : nLo, hi = k ? nHi : nMid;
            if (nTo < lo || hi < nFrom) continue;
            if (!_aNodes[nNode].aChild[k])
            {
                _aNodes[nNode].aChild[k] = uint32_t(_aNodes.size());
                _aNodes.emplace_back(); // may move the nodes: indices only across it
            }
            AddOver(_aNodes[nNode].aChild[k], lo, hi, nFrom, nTo, nCost);
        }
        Node& n = _aNodes[nNode];
        n.nMost = n.nAdded + std::max(MostOf(n.aChild[0]), MostOf(n.aChild[1]));
    }
    int64_t MostOver(uint32_t nNode, uint64_t nLo, uint64_t nHi, uint64_t nFrom, uint64_t nTo) const
    {
        if (!nNode) return 0; // nothing was added over this range
        const Node& n = _aNodes[nNode];
        if (nFrom <= nLo && nHi <= nTo) return n.nMost;
        const uint64_t nMid = nLo + (nHi - nLo) / 2;
        int64_t nMost = std::numeric_limits<int64_t>::min();
        if (nFrom <= nMid) nMost = std::max(nMost, MostOver(n.aChild[0], nLo, nMid, nFrom, nTo));
        if (nTo > nMid) nMost = std::max(nMost, MostOver(n.aChild[1], nMid + 1, nHi, nFrom, nTo));
        return n.nAdded + nMost;
    }
    std::vector<Node> _aNodes;
    int64_t _nTotal = 0;
};

// The shares of every timeline that holds some. Never freed: a text may give its share back as
// the process ends.
std::unordered_map<const rvSequence*, WindowedShares>& SharesByTimeline()
{
    static auto* s_pShares = new std::unordered_map<const rvSequence*, WindowedShares>();
    return *s_pShares;
}

// A size in the unit that shows it: bytes under a KB, KB under a MB, MB above, with three
// significant digits rounded down and no trailing zeros ("4.01 MB", "19.5 MB", "312 MB", "8 MB"),
// so that a size just past a bound does not read as the bound.
std::string ShownSize(size_t nBytes)
{
    if (nBytes < 1024) return std::to_string(nBytes) + (nBytes == 1 ? " byte" : " bytes");
    const bool bMB = nBytes >= (size_t(1) << 20);
    const size_t nUnit = bMB ? size_t(1) << 20 : size_t(1) << 10;
    const size_t nWhole = nBytes / nUnit;
    const size_t nScale = nWhole >= 100 ? 1 : nWhole >= 10 ? 10 : 100;
    const size_t nScaled = nBytes * nScale / nUnit; // texts are bounded: no overflow
    std::string sValue = std::to_string(nScaled / nScale);
    std::string sFraction = std::to_string(nScale + nScaled % nScale).substr(1); // leading zeros kept
    while (!sFraction.empty() && sFraction.back() == '0')
        sFraction.pop_back();
    if (!sFraction.empty()) sValue += "." + sFraction;
    return sValue + (bMB ? " MB" : " KB");
}

bool IsUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The UTF-8 characters of a text: its bytes that do not continue a character.
size_t CountCharacters(const std::string& s)
{
    return size_t(std::count_if(s.begin(), s.end(), [](char c) { return !IsUtf8Continuation(c); }));
}
} // namespace

rvSceneKeeper& fxText::HeldScenes()
{
    // Never freed: a text may give its share back as the process ends.
    static auto* s_pKeeper = new rvSceneKeeper(kMaxHeldTextsCostBytes);
    return *s_pKeeper;
}

size_t fxText::AllTextsCostBytes()
{
    return HeldScenes().HeldBytes();
}

bool fxText::ShownTogether(const fxBase* pA, const fxBase* pB)
{
    // Each effect's way up: itself in its timeline, then the timeline effect that plays that
    // timeline in its own, and so on. The first timeline of A's way that B's way meets is the
    // innermost both are played in. Timelines nest by ownership (a timeline effect holds its
    // timeline), so neither way loops.
    for (const fxBase* a = pA; a && a->_pSequence; a = a->_pSequence->_pParentEffect)
        for (const fxBase* b = pB; b && b->_pSequence; b = b->_pSequence->_pParentEffect)
            if (a->_pSequence == b->_pSequence)
                return std::max(a->_nStart, b->_nStart) < std::min(a->_nEnd, b->_nEnd);
    return true;
}

size_t fxText::CostShownWithThis() const
{
    // Along this text's way up, the most that the shares whose innermost timeline in common with
    // it is the timeline of the step hold at one time of this step's window: at each timeline
    // above the first, those counted through this way's own timeline effect (the shares of the
    // timeline below, held over the whole window) are taken off, being already seen there. Shares
    // of no timeline in common count whole.
    const auto& shares = SharesByTimeline();
    int64_t nCost = 0, nBelow = 0;
    const rvSequence* pOutermost = nullptr;
    for (const fxBase* a = this; a && a->_pSequence; a = a->_pSequence->_pParentEffect)
    {
        const auto it = shares.find(a->_pSequence);
        if (it != shares.end()) nCost += it->second.MostAtOnce(a->_nStart, a->_nEnd);
        if (a->_nStart < a->_nEnd) nCost -= nBelow;
        nBelow = it != shares.end() ? it->second.Total() : 0;
        pOutermost = a->_pSequence;
    }
    const auto it = pOutermost ? shares.find(pOutermost) : shares.end();
    nCost += int64_t(AllTextsCostBytes()) - (it != shares.end() ? it->second.Total() : 0);
    return size_t(std::max<int64_t>(nCost, 0));
}

void fxText::ReleaseTextCost()
{
    auto& shares = SharesByTimeline();
    for (const ChargedWindow& w : _aChargedWindows)
    {
        const auto it = shares.find(w.pTimeline);
        if (it == shares.end()) continue;
        it->second.Add(w.nStart, w.nEnd, -int64_t(TextCostBytes()));
        if (--it->second._nShares == 0) shares.erase(it);
    }
    _aChargedWindows.clear();
    _SceneHold.Release();
}

void fxText::OnSceneTaken()
{
    // A scene let go is built again for the read (a text without a font has none).
    BuildGlyphScene();
}

std::shared_ptr<const void> fxText::SceneReading()
{
    return _SceneHold.Reading();
}

void fxText::DropScene()
{
    _VectorScene.Clear();
    ReleaseTextCost();
    _bDirty = true;
}

void fxText::BoundText()
{
    ReleaseTextCost();
    _nBoundStart = _nStart;
    _nBoundEnd = _nEnd;
    std::string& sText = _Params._sText;
    const size_t nBytes = CharacterBytes();
    const size_t nLeft = kMaxAllTextsCostBytes - std::min(CostShownWithThis(), kMaxAllTextsCostBytes);
    const size_t nOwn = MaxCharacters(), nShared = nLeft / std::max<size_t>(nBytes, 1);
    const size_t nMax = std::min(nOwn, nShared);
    // A text the shared budget leaves empty is counted, once per effect, and the count said once
    // per load: hundreds of texts past the budget give one line.
    const bool bLeftEmpty = nMax == 0 && !sText.empty();
    if (bLeftEmpty && !_bLeftEmpty)
    {
        const std::string sFirst =
            (_pDescriptor ? _pDescriptor->_sClassName : std::string("fxText")) + " " + rvQuoted(_sName);
        rvTally("text budget", rvMessageKind::Warning, sFirst,
                [sFirst](size_t nCount, const std::string& sAlso)
                {
                    const std::string sBudget = "the " + ShownSize(kMaxAllTextsCostBytes) +
                                                " texts shown at once share is spent by the texts shown with ";
                    return (nCount == 1 ? sFirst + " shows no text: " + sBudget + "it"
                                        : std::to_string(nCount) + " text effects show no text: " + sBudget +
                                              "them (the first: " + sFirst + ")" + sAlso) +
                           "; shorter texts, or fewer at once, fit";
                });
    }
    _bLeftEmpty = bLeftEmpty;
    _bSharedCut = sText.size() > nShared && nShared < nOwn;
    if (sText.size() > nMax)
    {
        // The cut falls before a character that it would split.
        const size_t nCut = rvJson::Utf8Prefix(sText, nMax);
        if (!bLeftEmpty && rvFirstBoundWarning(this, "Text"))
        {
            std::string sNote;
            CharacterBytes(&sNote);
            const size_t nChars = CountCharacters(sText);
            const std::string sChars =
                nChars == sText.size() ? std::string() : " (" + std::to_string(nChars) + " characters)";
            const std::string sBound = nOwn <= nShared ? ShownSize(kMaxTextCostBytes)
                                                       : "the " + ShownSize(nLeft) + " left of the " +
                                                             ShownSize(kMaxAllTextsCostBytes) +
                                                             " texts shown at once share";
            rvReport(rvMessageKind::Warning,
                     "%s %s: %s has %zu bytes%s; at %zu bytes a glyph%s it would take %s, more than %s: "
                     "the first %zu bytes are shown",
                     _pDescriptor ? _pDescriptor->_sClassName.c_str() : "fxText", rvQuoted(_sName).c_str(),
                     _sTextWhat.c_str(), sText.size(), sChars.c_str(), nBytes, sNote.c_str(),
                     ShownSize(sText.size() * nBytes).c_str(), sBound.c_str(), nCut);
        }
        sText.resize(nCut);
        // The text is kept cut: the room of the rest goes (2,000 texts of 100 KB in one window
        // held 200 MB of it).
        sText.shrink_to_fit();
    }
    ChargeTextCost(sText.size() * nBytes);
}

void fxText::ChargeTextCost(size_t nBytes)
{
    ReleaseTextCost();
    // Room is made by the scenes of texts not drawn now and not read, the longest held first.
    _SceneHold.Take(nBytes);
    if (nBytes == 0) return;
    auto& shares = SharesByTimeline();
    for (const fxBase* a = this; a && a->_pSequence; a = a->_pSequence->_pParentEffect)
    {
        _aChargedWindows.push_back({a->_pSequence, a->_nStart, a->_nEnd});
        WindowedShares& timeline = shares[a->_pSequence];
        timeline.Add(a->_nStart, a->_nEnd, int64_t(nBytes));
        ++timeline._nShares;
    }
}

void fxText::BoundAgainIfMoved()
{
    if (_nStart == _nBoundStart && _nEnd == _nBoundEnd) return;
    _nBoundStart = _nStart;
    _nBoundEnd = _nEnd;
    // The share is counted at the new windows; the text is taken and bounded again when the
    // shared budget cut it (it may fit now) or when the texts now shown with it leave it less
    // than it holds.
    const size_t nHeld = TextCostBytes();
    ReleaseTextCost();
    if (!_bSharedCut && CostShownWithThis() + nHeld <= kMaxAllTextsCostBytes)
    {
        ChargeTextCost(nHeld);
        return;
    }
    if (_bTextFromFile)
        TakeText();
    else
        TakeTextAttribute();
    _bDirty = true;
}

void fxText::TakeTextAttribute()
{
    _Params._sText = _sText;
    _nTakenTextBytes = _sText.size();
    _nTakenTextHash = std::hash<std::string>()(_sText);
}

bool fxText::IsTakenText(const std::string& s) const
{
    return s.size() == _nTakenTextBytes && std::hash<std::string>()(s) == _nTakenTextHash;
}

void fxText::TakeText()
{
    _bTextFromFile = false;
    std::vector<char> bytes;
    rvDataPack* pPack = rvDataPack::GetInstance();
    // A file past the bound is refused before it is read.
    std::string why;
    const bool bRead =
        !_sTextFile.empty() && pPack->ReadBounded(_sTextFile, bytes, rvDataPack::kMaxTextBytes, false, &why);
    if (!_sTextFile.empty() && (!bRead || bytes.empty()))
        ReportUnusableFile("TextFile", _sTextFile, why.c_str(),
                           bRead ? "no text is shown" : "\"Text\" is shown instead");
    if (bRead)
    {
        // The file's bytes up to the first zero byte, if any; "Text" keeps its own value so that
        // saving the effect does not lose it.
        const char* p = bytes.data();
        _Params._sText.assign(p, std::find(p, p + bytes.size(), '\0'));
        _sTextWhat = rvQuoted(_sTextFile);
        _bTextFromFile = true;
    }
    else
    {
        TakeTextAttribute();
        _sTextWhat = "\"Text\"";
    }
    _bDirty = true;
}

void fxText::Init()
{
    SelectFont();
    TakeText();
    BuildGlyphScene();
}

void fxText::BuildGlyphScene()
{
    const float fEpsilon = rvBoundFloat(this, "LOD Epsilon", _fLODEpsilon, 0.f, VectorScene::kMaxEpsilon, 0.f);
    if (!_bDirty && _Params._bRenderOutline == _bPrevOutline && _Params._bRenderDot == _bPrevDot &&
        _Params._bRenderLines == _bPrevLines && _Params._fSize == _fPrevSize && fEpsilon == _VectorScene._fEpsilon)
        return;
    _VectorScene.Clear();
    if (!_pFont) ReleaseTextCost(); // no scene is held
    if (_pFont)
    {
        BoundText();
        if (_pFont->_bSimplex)
            BuildTextSimplex(_Params, &_VectorScene, _vColor);
        else
        {
            if (_Params._bRenderOutline) BuildTextOutline(_pFont, _Params, &_VectorScene, _vColor);
            if (_Params._bRenderDot) BuildTextDots(_pFont, _Params, &_VectorScene, _vColor);
            if (_Params._bRenderLines) BuildTextLines(_pFont, _Params, &_VectorScene, _vColor);
        }
        _VectorScene._pTransform = &_Transform;
        _VectorScene.SetTransform(&_Transform);
        _VectorScene.SetWidthPointer(&_fThickness);
        // Kept until the text changes: its lines keep no spare room.
        _VectorScene.ShrinkToFit();
        for (VectorScene* pGlyph : _VectorScene._apChildren)
            pGlyph->Simplify(fEpsilon);
        for (VectorSceneLine* pLine : _VectorScene._apLines)
            pLine->Simplify(fEpsilon);
        _VectorScene._fEpsilon = fEpsilon;
    }
    _bPrevOutline = _Params._bRenderOutline;
    _bPrevDot = _Params._bRenderDot;
    _bPrevLines = _Params._bRenderLines;
    _fPrevSize = _Params._fSize;
    _bDirty = false;
}

glm::vec4 fxText::FadedColor() const
{
    return _vColor * GetFade();
}

void fxText::Render()
{
    if (!_pFont || _pFont->_bSimplex != _bRenderSimplex || (!_bRenderSimplex && _pFont->_sFile != _sFont))
        SelectFont();
    if (_Params._fSize <= 0.f || !_pFont) return;
    // The content is compared, not only its length, so that any edit of "Text" shows.
    if (!_bTextFromFile && !IsTakenText(_sText))
    {
        TakeTextAttribute();
        _bDirty = true;
    }
    BoundAgainIfMoved();
    BuildGlyphScene();

    vector_display* _pCurrentDisplay = rvSceneDisplay::_pCurrentDisplay;
    rvAssert(_pCurrentDisplay);
    const glm::vec4 color = FadedColor();
    const float fEnd = _fEndChar < 0.f ? float(_VectorScene._apChildren.size()) : _fEndChar;
    for (VectorSceneLine* pLine : _VectorScene._apLines)
    {
        pLine->_vColor = color;
        pLine->_pColor = nullptr;
    }
    for (VectorScene* pGlyph : _VectorScene._apChildren)
        pGlyph->SetColor(color);
    _VectorScene.DrawFraction(_fStartChar, fEnd);
}

fxDescriptor* fxText::GetDescriptor()
{
    static fxDescriptor* s_pDescriptor = new fxDescriptor(fxBase::GetDescriptor(), "fxText", &fxText::Create);
    return s_pDescriptor;
}

fxBase* fxText::Create(fxDescriptor* pDescriptor)
{
    return new fxText(pDescriptor);
}

fxDescriptor* fxText::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    if (!d->_apAttribs.empty()) return d;
    const int nParams = rvOffsetOf<fxText>(&fxText::_Params);
    auto param = [nParams](auto member) { return nParams + rvOffsetOf<rvTextParams, rvTextParams>(member); };
    d->Add(TYPE_FILE, "Font", rvOffsetOf<fxText>(&fxText::_sFont))->_sFilter = ".ttf";
    d->Add(TYPE_STRING, "Text", rvOffsetOf<fxText>(&fxText::_sText))->_bMultiline = true;
    d->Add(TYPE_FILE, "TextFile", rvOffsetOf<fxText>(&fxText::_sTextFile))->_sFilter = ".txt";
    d->Add(TYPE_TRANSFORM_3D, "Transform", rvOffsetOf<fxText>(&fxText::_Transform));
    d->Add(TYPE_FLOAT, "StartChar", rvOffsetOf<fxText>(&fxText::_fStartChar))->SetRange(0.f, 40.f);
    d->Add(TYPE_FLOAT, "EndChar", rvOffsetOf<fxText>(&fxText::_fEndChar))->SetRange(0.f, 40.f);
    d->Add(TYPE_FLOAT, "LOD Epsilon", rvOffsetOf<fxText>(&fxText::_fLODEpsilon))->SetRange(0.f, 1.f);
    d->Add(TYPE_FLOAT, "Size", param(&rvTextParams::_fSize))->SetRange(0.f, 40.f);
    d->Add(TYPE_FLOAT, "Scale", param(&rvTextParams::_fScale))->SetRange(0.05f, 3.f);
    d->Add(TYPE_FLOAT, "Dot Size", param(&rvTextParams::_fDotSize))->SetRange(0.f, 1.f);
    d->Add(TYPE_FLOAT, "Thickness", rvOffsetOf<fxText>(&fxText::_fThickness))->SetRange(0.f, 1.5f);
    d->Add(TYPE_COLOR4, "Color", rvOffsetOf<fxText>(&fxText::_vColor));
    d->Add(TYPE_BOOL, "Render Dot", param(&rvTextParams::_bRenderDot));
    d->Add(TYPE_BOOL, "Render Outline", param(&rvTextParams::_bRenderOutline));
    d->Add(TYPE_BOOL, "Render Lines", param(&rvTextParams::_bRenderLines));
    d->Add(TYPE_BOOL, "Render Simplex", rvOffsetOf<fxText>(&fxText::_bRenderSimplex));
    return d;
}
