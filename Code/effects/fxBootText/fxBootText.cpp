/*
 * Types a text file onto the current render buffer with pauses written into the file. LoadText
 * fetches a shared TEXT per path, built once by Parse into the shown characters, the offsets where
 * lines start and timed release states. Init and each OnEffectStart call LoadText. Render maps
 * scaled time to a state with StateAt, builds the shown lines with VisibleLines and LinePiece, and
 * draws each in the font stash, with a blinking cursor after the newest one. _pText is replaced
 * only by usable text, so a failed load keeps what was shown.
 */
#include "effects/fxBootText/fxBootText.h"

#include "Factory/AttribDesc.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvBound.h"
#include "Loader/rvDataPack.h"
#include "rvAssert.h"
#include "rvMessage.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"

#include <algorithm>
#include <climits>
#include <cmath>

// Starts with an empty TEXT so _pText is never null.
fxBootText::fxBootText(fxDescriptor* pDescriptor) : fxBase(pDescriptor), _pText(std::make_shared<TEXT>()) {}

fxBootText::~fxBootText() = default;

void fxBootText::Init()
{
    _shCursor.Prepare(); // compiled in the loading pass, not by the first frame
    _pFont = rvSharedGL::TextStash(_sFont);
    // Read with the other files of the loading pass too; each start takes it again (another file
    // when "Text" changed).
    LoadText(_sTextFile);
}

void fxBootText::OnEffectStart()
{
    LoadText(_sTextFile);
}

void fxBootText::SetText(const uint8_t* pBytes, size_t nSize)
{
    // A private TEXT not shared with other items, replacing the current one.
    auto pText = std::make_shared<TEXT>();
    Parse(pBytes, nSize, pText->text, pText->lineToText, pText->states);
    pText->bUsable = true;
    _pText = std::move(pText);
}

void fxBootText::Parse(const uint8_t* pBytes, size_t nSize, std::string& sText, std::vector<int>& aLineToText,
                       std::vector<STATE>& aStates)
{
    sText.clear();
    aLineToText.assign(1, 0);
    aStates.clear();
    float fDelay = 0.0f;
    int nLine = 0, nColumn = 0, nRun = 0;
    for (size_t i = 0; i < nSize; ++i)
    {
        const uint8_t c = pBytes[i];
        // The length check keeps a lone 0xC2 at the very end as a text byte.
        if (c == 0xC2 && i + 1 < nSize && pBytes[i + 1] == 0xA6)
        {
            ++nRun;
            ++i;
            continue;
        }
        if (nRun > 0) // the run ended: what came before it is released
        {
            aStates.push_back({fDelay, nLine, nColumn});
            fDelay += 0.1f * float(nRun);
            nRun = 0;
        }
        // CR is dropped after the run check, so it still ends a run, but it takes no column.
        if (c == '\r') continue;
        if (c == '\n')
        {
            ++nLine;
            nColumn = 0;
            // Newlines are not stored, so a line runs from its start up to the next line's start.
            aLineToText.push_back(int(sText.size()));
            continue;
        }
        sText.push_back(char(c));
        ++nColumn;
    }
    if (nRun > 0) aStates.push_back({fDelay, nLine, nColumn});
}

bool fxBootText::LoadText(const std::string& sPath)
{
    // Unusable: not read, holding a zero byte, or too long. An empty file is usable (shows its
    // nothing) but named.
    std::shared_ptr<const TEXT> pText = rvSharedAssets::Get<TEXT>(
        "boot text", sPath, false, std::to_string(MAX_TEXT_BYTES),
        [&]
        {
            // Any refusal leaves text empty and sets sWhy; only bytes that pass every check are
            // parsed.
            auto p = std::make_shared<TEXT>();
            const rvSharedAssets::FileBytes file = rvSharedAssets::ReadFile(sPath, false);
            if (!file.bUsable || file.aBytes.empty())
                p->sWhy = file.bUsable ? "is empty" : file.sWhy;
            else if (std::find(file.aBytes.begin(), file.aBytes.end(), uint8_t(0)) != file.aBytes.end())
                p->sWhy = "is not a text (it holds a zero byte)";
            else if (file.aBytes.size() > MAX_TEXT_BYTES)
                p->sWhy = "is larger than " + std::to_string(MAX_TEXT_BYTES) + " bytes";
            else
                Parse(file.aBytes.data(), file.aBytes.size(), p->text, p->lineToText, p->states);
            // An empty but readable file has a reason yet stays usable.
            p->bUsable = p->sWhy.empty() || (file.bUsable && file.aBytes.empty());
            return p;
        });
    // Held even when unusable; _pText keeps the last usable one.
    _pAsked = pText;
    // FirstToName limits the report to once per shared asset.
    if (!pText->sWhy.empty() && !sPath.empty() && pText->FirstToName())
        ReportUnusableFile("Text", sPath, pText->sWhy.c_str(), "no text is shown");
    if (!pText->bUsable) return false;
    _pText = pText;
    return !_pText->text.empty();
}

int fxBootText::StateAt(float g) const
{
    int s = -1;
    const std::vector<STATE>& aStates = _pText->states;
    // Delays only grow in Parse, so the first later state ends the search. With times {0, 0.2}, g
    // = 0.1 gives 0 and g = -1 gives -1.
    for (size_t i = 0; i < aStates.size() && aStates[i].time <= g; ++i)
        s = int(i);
    return s;
}

std::string fxBootText::LinePiece(int nLine, int nMaxBytes) const
{
    const std::vector<int>& aLineToText = _pText->lineToText;
    if (nLine < 0 || nLine >= int(aLineToText.size()) || nMaxBytes <= 0) return std::string();
    const size_t nBegin = size_t(aLineToText[size_t(nLine)]);
    const size_t nEnd =
        nLine + 1 < int(aLineToText.size()) ? size_t(aLineToText[size_t(nLine) + 1]) : _pText->text.size();
    if (nBegin >= nEnd) return std::string();
    return _pText->text.substr(nBegin, std::min(nEnd - nBegin, size_t(nMaxBytes)));
}

std::vector<std::string> fxBootText::VisibleLines(const STATE& s) const
{
    std::vector<std::string> lines;
    // Lines before the first take no room, so the loop starts at the first line that exists.
    const int nLineMax = rvBoundInt(this, "NbLineMax", _nNbLineMax, 0, INT_MAX); // INT_MIN - 1 is no int
    for (int k = std::min(nLineMax - 1, s.line); k >= 0; --k)
    {
        std::string piece = LinePiece(s.line - k, k == 0 ? s.column : 999);
        if (!piece.empty()) lines.push_back(std::move(piece));
    }
    return lines;
}

void fxBootText::Render()
{
    rvBufferDisplay* pBuffer = rvSceneDisplay::_pCurrentBuffer;
    vector_display* pDisplay = rvSceneDisplay::_pCurrentDisplay;
    rvAssert(pBuffer);
    rvAssert(pDisplay);
    const float W = float(pBuffer->_nWidth), H = float(pBuffer->_nHeight);
    // The width is derived from Size.y and the buffer's aspect ratio.
    if (W > 0.0f) _vSize.x = _vSize.y * H / W;
    GLuint previousFramebuffer = 0;
    if (_bGlow) previousFramebuffer = vector_display_begin_frame(pDisplay, true);

    const float t = _fTime;
    // Empty text gives -1 and nothing is drawn. The scale stretches or shrinks the file's delays.
    const int nState = _pText->text.empty() ? -1 : StateAt(_fLocalTimeScale * t);
    rvAssert(!_pText->lineToText.empty());
    if (nState >= 0 && _pFont && _pFont->stash._fs && W > 0.0f && H > 0.0f)
    {
        shTextStash& text = _pFont->stash; // each draw sets its own size and colour
        const STATE& s = _pText->states[size_t(nState)];
        // With Size.y 1 and Spacey 1, h is 0.02 and the step is 0.03, so the first line sits at
        // Pos.y + 0.03.
        const float h = 0.02f * _vSize.y;
        const float fStep = (_fSpacey + 0.5f) * h;
        // Capped at 16; zero or fewer passes draw neither text nor cursor.
        const int nPasses = std::min(_nRenderPass, MAX_RENDER_PASSES);
        // The cursor is on in the first half of each period of twice Blink Cursor; with 0.5, it is
        // on while t mod 1 < 0.5.
        const bool bCursorOn =
            _bShowCursor && _fBlinkCursor > 0.0f && std::fmod(t, 2.0f * _fBlinkCursor) < _fBlinkCursor;
        const std::vector<std::string> lines = VisibleLines(s);
        // When the current line has nothing yet, the last drawn piece is an earlier line, so no
        // cursor is drawn.
        const bool bCurrentShown = !LinePiece(s.line, s.column).empty(); // the cursor follows it
        float y = fStep;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            const std::string& piece = lines[i];
            text.Begin();
            text.SetSize(h);
            text.SetColor(_vColor.r, _vColor.g, _vColor.b, _vColor.a);
            float xe = _vPos.x;
            // Every pass draws the same string at the same place; xe is the x where the text
            // ended.
            for (int pass = 0; pass < nPasses; ++pass)
                xe = text.DrawText(_vPos.x, y + _vPos.y, piece.c_str());
            text.End();
            if (i + 1 == lines.size() && bCurrentShown && bCursorOn && nPasses > 0)
            {
                if (!_bCursorQuad)
                {
                    text.Begin();
                    text.SetSize(h);
                    text.SetColor(_vColor.r, _vColor.g, _vColor.b, _vColor.a);
                    for (int pass = 0; pass < nPasses; ++pass)
                        TextStashDrawText(text._fs, W * xe, H * (y + _vPos.y), "_");
                    text.End();
                }
                else
                {
                    _shCursor.UseWithColor(_vColor.r, _vColor.g, _vColor.b, _vColor.a);
                    // A quad half a line wide and one line tall, anchored at its left bottom where
                    // the text ended.
                    _shCursor.DrawQuad(QUAD_LEFT | QUAD_BOTTOM, xe, y + _vPos.y, 0.5f * h, h);
                    _shCursor.Unuse();
                }
            }
            y += fStep;
        }
    }
    // Closes the glow frame begun above, even when no text was drawn.
    if (_bGlow) vector_display_glow(pDisplay, previousFramebuffer);
}

fxDescriptor* fxBootText::GetDescriptor()
{
    static fxDescriptor* s_pDescriptor = new fxDescriptor(fxBase::GetDescriptor(), "fxBootText", &fxBootText::Create);
    return s_pDescriptor;
}

fxBase* fxBootText::Create(fxDescriptor* pDescriptor)
{
    return new fxBootText(pDescriptor);
}

fxDescriptor* fxBootText::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    // Adds the attributes only once.
    if (!d->_apAttribs.empty()) return d;
    typedef fxBootText T;
    d->Add(TYPE_FILE, "Font", rvOffsetOf<T>(&T::_sFont))->_sFilter = ".ttf";
    d->Add(TYPE_FILE, "Text", rvOffsetOf<T>(&T::_sTextFile))->_sFilter = ".txt";
    d->Add(TYPE_VEC2, "Pos", rvOffsetOf<T>(&T::_vPos))->SetRange(-1.0f, 1.0f);
    d->Add(TYPE_VEC2, "Size", rvOffsetOf<T>(&T::_vSize))->SetRange(0.0f, 2.0f);
    d->Add(TYPE_FLOAT, "Spacey", rvOffsetOf<T>(&T::_fSpacey))->SetRange(0.0f, 3.0f);
    d->Add(TYPE_COLOR4, "Color", rvOffsetOf<T>(&T::_vColor));
    d->Add(TYPE_BOOL, "Glow", rvOffsetOf<T>(&T::_bGlow));
    d->Add(TYPE_INT, "NbLineMax", rvOffsetOf<T>(&T::_nNbLineMax));
    d->Add(TYPE_FLOAT, "Local TimeScale", rvOffsetOf<T>(&T::_fLocalTimeScale));
    d->Add(TYPE_BOOL, "Show Cursor", rvOffsetOf<T>(&T::_bShowCursor));
    d->Add(TYPE_FLOAT, "Blink Cursor", rvOffsetOf<T>(&T::_fBlinkCursor))->SetRange(0.0f, 2.0f);
    d->Add(TYPE_BOOL, "Cursor Quad", rvOffsetOf<T>(&T::_bCursorQuad));
    d->Add(TYPE_INT, "Render Pass", rvOffsetOf<T>(&T::_nRenderPass));
    return d;
}
