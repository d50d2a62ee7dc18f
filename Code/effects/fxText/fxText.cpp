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
#include <map>
#include <unordered_map>
#include <vector>

fxText::fxText(fxDescriptor* pDescriptor)
    : fxBase(pDescriptor), _vColor(0.f, 0.5f, 1.f, 1.f), _fThickness(0.35f), _sFont("Data/Font/Rudovadov.ttf"),
      _sText("Hello World !\nWhat's up ?")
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
// What the glyph scenes of every text effect alive are estimated to cost.
size_t s_nAllTextsCostBytes = 0;

// The shares of one timeline: each text that holds one and whose way up passes through the
// timeline counts there at the window of its effect in it (itself, or the timeline effect that
// plays its own). The sum of the shares whose windows overlap a window is read from two Fenwick
// trees over the frames, of the shares by their end and by their start, held sparse: a load of
// n texts costs n log n, not n squared (20,000 captions took 7 s).
class WindowedShares
{
public:
    void Add(int nStart, int nEnd, int64_t nCost)
    {
        _nTotal += nCost;
        if (nStart >= nEnd) return; // an empty window overlaps none
        _nWindowed += nCost;
        AddAt(_aByEnd, nEnd, nCost);
        AddAt(_aByStart, nStart, nCost);
    }
    // The shares whose windows overlap [nStart, nEnd): all, less those that end before it
    // starts and those that start after it ends.
    int64_t Overlapping(int nStart, int nEnd) const
    {
        if (nStart >= nEnd) return 0;
        return _nWindowed - SumUpTo(_aByEnd, nStart) - (_nWindowed - SumUpTo(_aByStart, nEnd - 1));
    }
    int64_t Total() const { return _nTotal; }
    size_t _nShares = 0;

private:
    using Tree = std::unordered_map<uint64_t, int64_t>;
    // A frame's place in the trees, 1 to 2^32.
    static uint64_t Place(int nFrame) { return uint64_t(uint32_t(nFrame) ^ 0x80000000u) + 1; }
    static void AddAt(Tree& tree, int nFrame, int64_t nCost)
    {
        for (uint64_t i = Place(nFrame); i <= (uint64_t(1) << 32); i += i & (~i + 1))
            tree[i] += nCost;
    }
    // The shares at frames up to nFrame.
    static int64_t SumUpTo(const Tree& tree, int nFrame)
    {
        int64_t nSum = 0;
        for (uint64_t i = Place(nFrame); i > 0; i -= i & (~i + 1))
        {
            const auto it = tree.find(i);
            if (it != tree.end()) nSum += it->second;
        }
        return nSum;
    }
    Tree _aByEnd, _aByStart;
    int64_t _nTotal = 0, _nWindowed = 0;
};

// The texts that hold a share, by the order they took it: those whose scenes may be dropped, and
// those a walk to make room found playing (a text plays over many frames; set aside, it is not
// walked past again and again). Never freed, as below.
struct Holders
{
    std::map<uint64_t, fxText*> droppable, playing;
    uint64_t nTaken = 0;
};
Holders& TheHolders()
{
    static auto* s_pHolders = new Holders();
    return *s_pHolders;
}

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

size_t fxText::AllTextsCostBytes()
{
    return s_nAllTextsCostBytes;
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
    // Along this text's way up, the shares whose innermost timeline in common with it is the
    // timeline of the step, at a window overlapping this step's: at each timeline above the
    // first, those counted through this way's own timeline effect (the shares of the timeline
    // below) are taken off, being already seen there. Shares of no timeline in common count whole.
    const auto& shares = SharesByTimeline();
    int64_t nCost = 0, nBelow = 0;
    const rvSequence* pOutermost = nullptr;
    for (const fxBase* a = this; a && a->_pSequence; a = a->_pSequence->_pParentEffect)
    {
        const auto it = shares.find(a->_pSequence);
        if (it != shares.end()) nCost += it->second.Overlapping(a->_nStart, a->_nEnd);
        if (a->_nStart < a->_nEnd) nCost -= nBelow;
        nBelow = it != shares.end() ? it->second.Total() : 0;
        pOutermost = a->_pSequence;
    }
    const auto it = pOutermost ? shares.find(pOutermost) : shares.end();
    nCost += int64_t(s_nAllTextsCostBytes) - (it != shares.end() ? it->second.Total() : 0);
    return size_t(std::max<int64_t>(nCost, 0));
}

void fxText::ReleaseTextCost()
{
    auto& shares = SharesByTimeline();
    for (const ChargedWindow& w : _aChargedWindows)
    {
        const auto it = shares.find(w.pTimeline);
        if (it == shares.end()) continue;
        it->second.Add(w.nStart, w.nEnd, -int64_t(_nTextCostBytes));
        if (--it->second._nShares == 0) shares.erase(it);
    }
    _aChargedWindows.clear();
    if (_nTextCostBytes > 0) (_bHeldPlaying ? TheHolders().playing : TheHolders().droppable).erase(_nHeldSince);
    s_nAllTextsCostBytes -= _nTextCostBytes;
    _nTextCostBytes = 0;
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
        rvTally("text budget", rvMessageKind::Warning,
                [sFirst](size_t nCount)
                {
                    const std::string sBudget = "the " + ShownSize(kMaxAllTextsCostBytes) +
                                                " texts shown at once share is spent by the texts shown with ";
                    return (nCount == 1 ? sFirst + " shows no text: " + sBudget + "it"
                                        : std::to_string(nCount) + " text effects show no text: " + sBudget +
                                              "them (the first: " + sFirst + ")") +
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
    }
    ChargeTextCost(sText.size() * nBytes);
}

void fxText::ChargeTextCost(size_t nBytes)
{
    ReleaseTextCost();
    // Room is made by the scenes of texts not drawn now, the longest held first.
    Holders& holders = TheHolders();
    const auto noRoom = [nBytes] { return s_nAllTextsCostBytes + nBytes > kMaxHeldTextsCostBytes; };
    if (noRoom())
    {
        // The texts set aside as playing that stopped since go back in their place.
        for (auto it = holders.playing.begin(); it != holders.playing.end();)
        {
            if (it->second->_eState == State_EffectStarted)
            {
                ++it;
                continue;
            }
            it->second->_bHeldPlaying = false;
            holders.droppable.insert(*it);
            it = holders.playing.erase(it);
        }
    }
    while (noRoom() && !holders.droppable.empty())
    {
        const auto it = holders.droppable.begin();
        fxText* pHeld = it->second;
        if (pHeld->_eState != State_EffectStarted)
        {
            pHeld->DropScene();
            continue;
        }
        pHeld->_bHeldPlaying = true;
        holders.playing.insert(*it);
        holders.droppable.erase(it);
    }
    _nTextCostBytes = nBytes;
    s_nAllTextsCostBytes += nBytes;
    if (nBytes == 0) return;
    _nHeldSince = ++holders.nTaken;
    _bHeldPlaying = false;
    holders.droppable.emplace(_nHeldSince, this);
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
    const size_t nHeld = _nTextCostBytes;
    ReleaseTextCost();
    if (!_bSharedCut && CostShownWithThis() + nHeld <= kMaxAllTextsCostBytes)
    {
        ChargeTextCost(nHeld);
        return;
    }
    if (_bTextFromFile)
        TakeText();
    else
        _sTakenText = _Params._sText = _sText;
    _bDirty = true;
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
        _sTakenText = _Params._sText = _sText;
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
    if (!_bTextFromFile && _sText != _sTakenText)
    {
        _sTakenText = _Params._sText = _sText;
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
