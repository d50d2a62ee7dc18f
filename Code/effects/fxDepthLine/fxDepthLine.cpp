/*
 * Reads a little-endian depth file, checks it against its header (ParseDepthImage), uploads it as
 * a 16-bit texture (MakeDepthTexture) and draws it over the current buffer as two triangles.
 * LoadDepthTexture reads the bytes from the data pack, and Init reaches it through rvSharedAssets,
 * so the texture and its sample range are made once and shared. Init must run before Render, which
 * draws only when a texture was made.
 */
#include "effects/fxDepthLine/fxDepthLine.h"

#include "Factory/fxDescriptor.h"
#include "Factory/rvEditorHook.h"
#include "Loader/rvLoader.h"
#include "effects/shEffectProgram.h"
#include "rvAssert.h"
#include "rvSceneDisplay.h"
#include "rvMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const char* const fxDepthLine::DepthFile = "./Data/depth.data";

namespace
{
// Two triangles over the buffer: position x, y, then texture u, v (v = 0 at the top).
const float kQuad[6 * 4] = {
    -1.f, 1.f, 0.f, 0.f, -1.f, -1.f, 0.f, 1.f, 1.f, -1.f, 1.f, 1.f,
    -1.f, 1.f, 0.f, 0.f, 1.f,  -1.f, 1.f, 1.f, 1.f, 1.f,  1.f, 0.f,
};

int32_t ReadInt32(const uint8_t* p)
{
    // Little-endian bytes; the memcpy keeps the bit pattern, so a header value of 2^31 or more
    // reads negative and fails the side check.
    uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    int32_t n;
    std::memcpy(&n, &v, 4);
    return n;
}
} // namespace

fxDepthLine::fxDepthLine(fxDescriptor* pDescriptor) : fxBase(pDescriptor) {}

// The program goes with its member (the rvProgram destructor deletes its GL program), the depth
// texture with its last holder.
fxDepthLine::~fxDepthLine()
{
    if (_glVAO) glDeleteVertexArrays(1, &_glVAO);
    if (_glVBO) glDeleteBuffers(1, &_glVBO);
}

bool fxDepthLine::ParseDepthImage(const uint8_t* pData, size_t nSize, DepthImage& out, const char** ppszWhy)
{
    const char* pszWhy = nullptr;
    if (!pData || nSize < 12) pszWhy = "shorter than its header";
    // Each check runs only when the earlier ones passed; with a short header the sides read as 0.
    const int32_t w = pszWhy ? 0 : ReadInt32(pData);
    const int32_t h = pszWhy ? 0 : ReadInt32(pData + 4);
    const int32_t b = pszWhy ? 0 : ReadInt32(pData + 8);
    if (!pszWhy && (w <= 0 || h <= 0 || w > MAX_SIDE || h > MAX_SIDE)) pszWhy = "size out of bounds";
    if (!pszWhy && b != 2) pszWhy = "samples are not 16-bit";
    // At most 8192 × 8192 = 67,108,864 samples, far within 64 bits.
    const uint64_t nSamples = uint64_t(w > 0 ? w : 0) * uint64_t(h > 0 ? h : 0);
    // Compared in samples available, e.g. a 2 × 2 image needs 8 bytes after the header, so 19
    // bytes in all fails; extra trailing bytes are accepted.
    if (!pszWhy && (nSize - 12) / 2 < nSamples) pszWhy = "fewer samples than its header announces";
    if (ppszWhy) *ppszWhy = pszWhy;
    if (pszWhy) return false;

    out.nWidth = w;
    out.nHeight = h;
    out.aSamples.resize(size_t(nSamples));
    out.nMin = 32767;
    out.nMax = 0;
    for (size_t i = 0; i < out.aSamples.size(); ++i)
    {
        // Each sample is two little-endian bytes after the 12-byte header.
        const uint16_t s = uint16_t(pData[12 + 2 * i] | (pData[13 + 2 * i] << 8));
        out.aSamples[i] = s;
        out.nMin = std::min(out.nMin, s);
        out.nMax = std::max(out.nMax, s);
    }
    return true;
}

GLuint fxDepthLine::MakeDepthTexture(const std::vector<uint8_t>& bytes, uint16_t& min, uint16_t& max)
{
    DepthImage image;
    const char* pszWhy = nullptr;
    if (!ParseDepthImage(bytes.data(), bytes.size(), image, &pszWhy))
    {
        rvReport(rvMessageKind::Warning, "fxDepthLine: \"%s\" cannot be used: %s; nothing is drawn",
                 DepthFile, pszWhy);
        return 0;
    }
    GLint nMaxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &nMaxSize);
    // The driver's own limit can be below MAX_SIDE.
    if (image.nWidth > nMaxSize || image.nHeight > nMaxSize)
    {
        rvReport(rvMessageKind::Warning,
                 "fxDepthLine: \"%s\" is %dx%d samples, larger than the %d a side a texture can be; nothing "
                 "is drawn",
                 DepthFile, image.nWidth, image.nHeight, int(nMaxSize));
        return 0;
    }
    min = image.nMin;
    max = image.nMax;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows of 16-bit samples need not be 4-byte aligned (a width of 3 gives 6-byte rows); 4 is put
    // back afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R16, image.nWidth, image.nHeight, 0, GL_RED, GL_UNSIGNED_SHORT,
                 image.aSamples.data());
    rvUploadMipmaps(GL_R16, GL_RED, image.aSamples.data(), image.nWidth, image.nHeight, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

GLuint fxDepthLine::LoadDepthTexture(uint16_t& min, uint16_t& max)
{
    std::vector<uint8_t> bytes;
    rvDataPack* pack = rvDataPack::GetInstance();
    std::string why;
    // On failure why says what went wrong; a warning names the file and 0 is returned.
    if (!pack->ReadInto(rvDataPath(DepthFile), bytes, false, &why))
    {
        rvReport(rvMessageKind::Warning, "fxDepthLine: %s %s; nothing is drawn", rvQuoted(DepthFile).c_str(), why.c_str());
        return 0;
    }
    return MakeDepthTexture(bytes, min, max);
}

void fxDepthLine::Init()
{
    // The full-screen vertex source: "aPos" and "aTexCoords" in, "fragCoord" in pixels out.
    _DepthProgram.Create(shEffectProgram::FullScreenVertexSource, rvQuadDepthProgram::FragmentSource,
                         nullptr);

    // Made once and kept on a second Init; the quad data is uploaded again.
    if (!_glVAO) glGenVertexArrays(1, &_glVAO);
    if (!_glVBO) glGenBuffers(1, &_glVBO);
    glBindVertexArray(_glVAO);
    glBindBuffer(GL_ARRAY_BUFFER, _glVBO);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Attribute 0 is position and 1 the texture coordinates, 16 bytes a vertex, the latter at byte
    // 8.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);

    _pDepth = rvSharedAssets::Get<DepthTexture>("depth map", rvDataPath(DepthFile), false, "",
                                                [&]
                                                {
                                                    auto p = std::make_shared<DepthTexture>();
                                                    // Runs only when the shared asset is not already
                                                    // made, so the file is read and reported once.
                                                    p->nTexture = LoadDepthTexture(p->nMin, p->nMax);
                                                    p->bUsable = p->nTexture != 0;
                                                    return p;
                                                });
    _glDepthTexture = _pDepth->nTexture;
    // When the file is unusable, the window keeps the member defaults 32767 and 0.
    if (_pDepth->bUsable)
    {
        _nDepthMin = _pDepth->nMin;
        _nDepthMax = _pDepth->nMax;
    }
    _DepthProgram._fZNear = float(_nDepthMin);
    _DepthProgram._fZFar = float(_nDepthMax);
}

void fxDepthLine::Render()
{
    // Called first, so the settings window shows even when nothing is drawn.
    DrawSettings();
    if (!_glDepthTexture) return; // no depth image: named when the effect started
    rvAssert(rvSceneDisplay::_pCurrentDisplay);
    rvAssert(rvSceneDisplay::_pCurrentBuffer);
    _DepthProgram.Use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _glDepthTexture);
    glBindVertexArray(_glVAO);
    // Six vertices, the two triangles of kQuad.
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    _DepthProgram.Unuse();
}

fxBase* fxDepthLine::Create(fxDescriptor* pDescriptor)
{
    return new fxDepthLine(pDescriptor);
}

// The editor window (fxDepthLineEditor.cpp); nothing without the editor.
void fxDepthLine::DrawSettings()
{
    rvEditorHook<&fxDepthLine::DrawSettings>::Call(*this);
}
