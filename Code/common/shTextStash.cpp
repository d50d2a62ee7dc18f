/*
 * Wraps one text-stash context. Create allocates a zeroed GL back-end record and gives it, with
 * five render callbacks and a 512-pixel atlas whose origin is top-left, to TextStashCreate.
 * LoadFont copies a font from the data pack into memory that the stash takes over. Begin reads the
 * viewport, writes a pixel projection into the back-end record and sets blending; SetSize,
 * SetColor and DrawText then turn viewport fractions into pixels. Create runs lazily from LoadFont
 * or Begin, and the other methods assert that it has run.
 */
#include "shTextStash.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Loader/rvDataPack.h"
#include "TextStashGL.h"
#include "rvAssert.h"
#include "rvMessage.h"

namespace
{
// Width and height of the glyph atlas in pixels, passed to TextStashCreate.
constexpr int kAtlasSize = 512;

// Column-major template of the pixel projection: (px, py) from the top-left corner lands at
// (2 px / w - 1, 1 - 2 py / h); Begin writes the two scales.
const float kProjectionTemplate[16] = {1.f, 0.f, 0.f, 0.f, 0.f,  -1.f, 0.f,  0.f,
                                       0.f, 0.f, 2.f, 0.f, -1.f, 1.f,  -1.f, 1.f};
} // namespace

shTextStash::~shTextStash()
{
    // rvSharedTextStash clears _fs beforehand when no GL context is current, so this deletion
    // happens only when GL calls may be made.
    if (_fs) TextStashDelete(_fs);
    _fs = nullptr;
}

// Create must run at most once per stash. A failed calloc leaves gl null, skips TextStashCreate
// and trips the final assert.
void shTextStash::Create()
{
    // clang-format off
    rvAssert(!_fs);
    // clang-format on
    TextStashGLContext* gl = static_cast<TextStashGLContext*>(std::calloc(1, sizeof(TextStashGLContext)));
    TextStashParams params;
    params.width = kAtlasSize;
    params.height = kAtlasSize;
    params.flags = TEXTSTASH_ORIGIN_TOPLEFT;
    // userPtr is how Begin later reaches the back-end record to write its projection matrix.
    params.userPtr = gl;
    params.renderCreate = TextStashGLCreate;
    params.renderResize = TextStashGLResize;
    params.renderUpdate = TextStashGLUpdate;
    params.renderDraw = TextStashGLDraw;
    params.renderDelete = TextStashGLDelete;
    _fs = gl ? TextStashCreate(params) : nullptr;
    rvAssert(_fs);
}

bool shTextStash::LoadFont(const rvDataPath& path)
{
    if (!_fs) Create();
    rvAssert(_fs);
    // The index is reset first, so a failed load leaves no earlier font for Begin to select.
    _nFontIndex = -1;
    rvDataPack* pack = rvDataPack::GetInstance();
    std::vector<unsigned char> bytes;
    std::string why;
    if (!pack->ReadInto(path, bytes, false, &why) || bytes.empty())
    {
        rvReport(rvMessageKind::Warning, "font %s %s; its text is not drawn", rvQuoted(path.Named()).c_str(),
                 why.c_str());
        return false;
    }
    // The stash owns the bytes it is given (freed with free()).
    unsigned char* data = static_cast<unsigned char*>(std::malloc(bytes.size()));
    // A failed allocation returns false with no report, and with the index already -1.
    if (!data) return false;
    std::memcpy(data, bytes.data(), bytes.size());
    _nFontIndex = TextStashAddFontMem(_fs, path.Named().c_str(), data, int(bytes.size()));
    if (_nFontIndex == -1)
        rvReport(rvMessageKind::Warning,
                 "font %s is not a usable TrueType font (cut short or corrupt); its text is not drawn",
                 rvQuoted(path.Named()).c_str());
    return _nFontIndex != -1;
}

void shTextStash::Begin()
{
    if (!_fs) Create();
    rvAssert(_fs);
    glGetIntegerv(GL_VIEWPORT, _viewport);
    // A viewport side of zero or less is taken as 1, so the two scales stay finite.
    const float w = float(_viewport[2] > 0 ? _viewport[2] : 1);
    const float h = float(_viewport[3] > 0 ? _viewport[3] : 1);
    TextStashGLContext* gl = static_cast<TextStashGLContext*>(_fs->params.userPtr);
    for (int i = 0; i < 16; ++i)
        gl->projMat[i] = kProjectionTemplate[i];
    // Only the two scales change. With w = 800, x = 400 maps to 2*400/800 - 1 = 0; the negative y
    // scale makes pixel rows grow downward.
    gl->projMat[0] = 2.f / w;
    gl->projMat[5] = -2.f / h;

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    // GL_TEXTURE_2D is an enable only outside the core profile; enabling it in a core context
    // raises an error.
    if ((mask & GL_CONTEXT_CORE_PROFILE_BIT) == 0) glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    // The font chosen at LoadFont is set again at every Begin, and is -1 when none was loaded.
    TextStashGetState(_fs)->font = _nFontIndex;
    _drawing = true;
}

void shTextStash::SetSize(float size)
{
    rvAssert(_fs);
    // Size is a fraction of the viewport width read at Begin: 0.05 at 800 pixels gives 40-pixel
    // glyphs.
    TextStashGetState(_fs)->size = size * float(_viewport[2]);
}

void shTextStash::SetColor(float r, float g, float b, float a)
{
    rvAssert(_fs);
    // Each channel is scaled by 255, truncated and kept to one byte: 1.0 gives 255, 0.5 gives 127.
    const unsigned int ir = unsigned(int(r * 255.f)) & 255u;
    const unsigned int ig = unsigned(int(g * 255.f)) & 255u;
    const unsigned int ib = unsigned(int(b * 255.f)) & 255u;
    const unsigned int ia = unsigned(int(a * 255.f)) & 255u;
    // Packed with red in the lowest byte and alpha in the highest.
    TextStashGetState(_fs)->color = ir | (ig << 8) | (ib << 16) | (ia << 24);
}

float shTextStash::DrawText(float x, float y, const char* text)
{
    // Null or empty text returns the pen where it started, before the assert, so this case needs
    // no Begin.
    if (!text || !*text) return x;
    // clang-format off
    rvAssert(_fs && _drawing);
    // clang-format on
    if (_viewport[2] <= 0 || _viewport[3] <= 0) return x;
    const float w = float(_viewport[2]), h = float(_viewport[3]);
    // Fractions become pixels, and the returned pen becomes a fraction of the width again: x 0.1
    // at w 800 draws at 80, and a pen ending at 240 returns 0.3.
    return TextStashDrawText(_fs, x * w, y * h, text) / w;
}

void shTextStash::End()
{
    _drawing = false;
}
