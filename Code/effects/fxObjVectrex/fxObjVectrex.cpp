/*
 * Draws a box built from fixed vertex and face tables on the current vector display, optionally
 * textured with one shared picture, with a named buffer effect's image shown on its screen. Init
 * builds local vertices and points in the effect's colour and thickness, turns the screen UV
 * attributes into bytes and looks up the buffer effect. Render then moves the points by the
 * transform every frame, submits the side faces as fans and draws the front and base as mapped or
 * plain quads. BuildPoints, PlacePoints and Mapped are static, so other effects can build, place
 * and map points the same way.
 */
#include "effects/fxObjVectrex/fxObjVectrex.h"

#include "Factory/AttribDesc.h"
#include "Factory/fxDescriptor.h"
#include "effects/fxBufferDisplay/fxBufferDisplay.h"
#include "rvAssert.h"
#include "rvSceneDisplay.h"
#include "rvSharedGL.h"
#include "rvShaderProgram.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const s_pszUnitImage = "Data/img/ZQ4-Unit.png";

// Vertices 0 to 9: body; 10 to 17: base; 18 to 25: the block between them; 26 to 29: the screen,
// 10 units in front of the body's front face.
const float s_aUnitVertices[30][3] = {
    {-500, 200, -500}, {500, 200, -500},  {500, 1200, -500}, {-500, 1200, -500}, {-500, 1200, 200},
    {500, 1200, 200},  {-500, 900, 500},  {500, 900, 500},   {-500, 200, 500},   {500, 200, 500},
    {-500, 0, -500},   {500, 0, -500},    {500, 150, -500},  {-500, 150, -500},  {-500, 0, 500},
    {500, 0, 500},     {500, 150, 500},   {-500, 150, 500},  {-400, 100, -400},  {400, 100, -400},
    {400, 300, -400},  {-400, 300, -400}, {-400, 100, 400},  {400, 100, 400},    {400, 300, 400},
    {-400, 300, 400},  {-400, 330, -510}, {400, 330, -510},  {400, 1130, -510},  {-400, 1130, -510},
};

// Polygons as runs: a count, then that many vertex indices; a count of 0 ends the table. The
// fronts of the body (0, 1, 2, 3) and of the base (10, 11, 12, 13) are drawn by Render.
const unsigned s_aUnitFaces[] = {5, 1,  2,  5,  7,  9,  4, 3,  4,  5,  2,  4, 5,  4,  6,  7,  4, 9,  7,  6,
                                 8, 5,  0,  8,  6,  4,  3, 4,  0,  1,  9,  8, 4,  11, 12, 16, 15, 4, 13, 17,
                                 16, 12, 4, 15, 16, 17, 14, 4, 14, 17, 13, 10, 4, 14, 10, 11, 15, 4, 18, 21,
                                 20, 19, 4, 19, 20, 24, 23, 4, 23, 24, 25, 22, 4, 22, 25, 21, 18, 0};

// Turns a 0..1 attribute into a byte by truncation: 0.2 gives int(51.0) = 51 and 1.0 gives 255.
// Values outside the range are clamped. NaN and infinity give 0, because clamp passes NaN through
// and converting NaN to int is undefined.
int ToByte(float a)
{
    if (!std::isfinite(a)) return 0;
    return int(std::clamp(a, 0.0f, 1.0f) * 255.0f);
}
} // namespace

fxObjVectrex::fxObjVectrex(fxDescriptor* pDescriptor) : fxBase(pDescriptor)
{
    _Transform._vScale = glm::vec3(0.01f);
    _Transform.Update();
}

fxObjVectrex::~fxObjVectrex() = default;

// The program is created on the first call and shared by every instance. s_pictureGoes hands
// rvSharedGL a callback that releases its image, while the object stays for a later load.
rvTexColorProgram2D& fxObjVectrex::Picture()
{
    static rvTexColorProgram2D* s_pPicture = new rvTexColorProgram2D();
    static const rvSharedGL::ClassWide s_pictureGoes([] { s_pPicture->Release(); });
    return *s_pPicture;
}

// Local vertices get w = 1 so that the transform's translation applies to them. The points start
// at the untransformed table positions and carry the colour and thickness until PlacePoints moves
// them. Both vectors are resized to nCount, so calling again replaces what was there.
void fxObjVectrex::BuildPoints(const float (*pVertices)[3], int nCount, const glm::vec3& vColor, float fThickness,
                               std::vector<glm::vec4>& aVertices, std::vector<vector_display_point>& aPoints)
{
    aVertices.resize(size_t(nCount));
    aPoints.resize(size_t(nCount));
    for (int i = 0; i < nCount; ++i)
    {
        aVertices[size_t(i)] = glm::vec4(pVertices[i][0], pVertices[i][1], pVertices[i][2], 1.0f);
        aPoints[size_t(i)] = vector_display_point(pVertices[i][0], pVertices[i][1], pVertices[i][2], vColor.r,
                                                  vColor.g, vColor.b, 0, fThickness);
    }
}

// The matrix is rebuilt from the transform's current attributes. Only x, y and z of each point are
// rewritten; colour and thickness stay as BuildPoints set them. With only the 0.01 scale, vertex
// (500, 1200, -500) lands at (5, 12, -5). The loop stops at the shorter of the two vectors.
void fxObjVectrex::PlacePoints(rvTransform3D& transform, const std::vector<glm::vec4>& aVertices,
                               std::vector<vector_display_point>& aPoints)
{
    transform.Update();
    for (size_t i = 0; i < aVertices.size() && i < aPoints.size(); ++i)
    {
        const glm::vec4 p = transform._mMatrix * aVertices[i];
        aPoints[i].x = p.x;
        aPoints[i].y = p.y;
        aPoints[i].z = p.z;
    }
}

// The point is taken by value, so the stored one is untouched. u goes into bits 24..31 and v into
// bits 16..23, each masked to a byte, so 256 wraps to 0. For example, u 232 and v 139 add (232 <<
// 24) | (139 << 16) to the flags already set.
vector_display_point fxObjVectrex::Mapped(vector_display_point p, int u, int v, int nExtraFlags)
{
    const unsigned flags = unsigned(p.flags) | unsigned(PTF_TEXTURE_MAPPING | nExtraFlags) |
                           (unsigned(u & 255) << 24) | (unsigned(v & 255) << 16);
    p.flags = int(flags);
    return p;
}

// uv holds two corners' (u, v) bytes. Corners a and d take the right u, b and c the left; a and b
// take the low v, c and d the high; each mirror flag swaps its pair. For example, uv {0, 255, 255,
// 0} unmirrored gives a (255, 0), b (0, 0), c (0, 255) and d (255, 255). The corners reach the
// display in the order a, d, c, b.
void fxObjVectrex::MapQuad(vector_display* pDisplay, int a, int b, int c, int d, const UVRECT& uv, unsigned texture,
                           int nExtraFlags) const
{
    const int uA = uv[0], vA = uv[1], uB = uv[2], vB = uv[3];
    const int uL = _bMirrorU ? uB : uA, uR = _bMirrorU ? uA : uB; // u of b and c, of a and d
    const int vLow = _bMirrorV ? vA : vB, vHigh = _bMirrorV ? vB : vA; // v of a and b, of c and d
    const vector_display_point pa = Mapped(_aPoints[size_t(a)], uR, vLow, nExtraFlags);
    const vector_display_point pb = Mapped(_aPoints[size_t(b)], uL, vLow, nExtraFlags);
    const vector_display_point pc = Mapped(_aPoints[size_t(c)], uL, vHigh, nExtraFlags);
    const vector_display_point pd = Mapped(_aPoints[size_t(d)], uR, vHigh, nExtraFlags);
    vector_display_add_mapped_quad(pDisplay, &pa, &pd, &pc, &pb, texture);
}

// The picture is loaded only by the first textured instance that finds it unloaded, and every
// instance uses it. A load failure names the class and says the console is drawn untextured.
void fxObjVectrex::Init()
{
    rvTexColorProgram2D& picture = Picture();
    if (_bTextured && !picture.IsImageLoaded())
        picture.LoadImageNamed(rvDataPath(s_pszUnitImage), true, "fxObjVectrex",
                               "the console is drawn untextured");
    BuildPoints(s_aUnitVertices, 30, _vColor, _fThickness, _aVertices, _aPoints);
    // v is stored as 255 minus its byte. For example, ScreenUVi (0.1, 0.2) gives u 25 and v 255 -
    // 51 = 204.
    _uvScreen[0] = uint8_t(ToByte(_vScreenUVi.x));
    _uvScreen[1] = uint8_t(255 - ToByte(_vScreenUVi.y));
    _uvScreen[2] = uint8_t(ToByte(_vScreenUVf.x));
    _uvScreen[3] = uint8_t(255 - ToByte(_vScreenUVf.y));
    _pScreenFx = fxBufferDisplay::FindNamed(this, _sScreenFxBuffer);
    // An empty name means no screen and is not reported, and neither is a missing effect when this
    // one has no timeline.
    if (!_pScreenFx && !_sScreenFxBuffer.empty() && _pSequence)
        ReportNoEffectNamed("ScreenFxBuffer", _sScreenFxBuffer, "fxBufferDisplay");
}

void fxObjVectrex::Render()
{
    vector_display* pDisplay = rvSceneDisplay::_pCurrentDisplay;
    rvAssert(pDisplay);
    if (_aPoints.size() != 30) return; // not initialised
    // Placing the points every frame lets transform edits and animation show without a new Init.
    PlacePoints(_Transform, _aVertices, _aPoints);
    // Each run is a count followed by that many indices, and the pointer skips count + 1 entries.
    // The first run, 5 then 1, 2, 5, 7, 9, moves it by 6. The terminating 0 stops the loop.
    for (const unsigned* pFace = s_aUnitFaces; *pFace; pFace += *pFace + 1)
        vector_display_add_fan(pDisplay, _aPoints.data(), pFace + 1, *pFace);

    // Looked up each frame, so that a buffer effect removed from the timeline is never reached.
    _pScreenFx = fxBufferDisplay::FindNamed(this, _sScreenFxBuffer);
    // The buffer's texture is used only while that effect is started; otherwise the screen is left
    // out.
    const bool bLive = _pScreenFx && _pScreenFx->_eState == State_EffectStarted;
    const unsigned screenTexture = bLive ? _pScreenFx->_Buffer._glColorTexture : 0;
    // Without its picture the console is drawn as when untextured.
    const bool bTextured = _bTextured && Picture().IsImageLoaded();
    // When textured, the picture covers the front and the base, and the started buffer fills the
    // screen quad 26..29, which sits 10 units in front of the front face. The return keeps the
    // plain quads below from being drawn over them.
    if (bTextured)
    {
        MapQuad(pDisplay, 0, 1, 2, 3, _uvFront, Picture()._glTextureBuffer, 0);
        if (bLive) MapQuad(pDisplay, 26, 27, 28, 29, _uvScreen, screenTexture, PTF_TRIANGLE_DISCARDLINE);
        MapQuad(pDisplay, 10, 11, 12, 13, _uvBase, Picture()._glTextureBuffer, 0);
        return;
    }
    // When untextured, a started buffer is mapped straight onto the front face; the base is always
    // a plain quad.
    if (bLive)
        MapQuad(pDisplay, 0, 1, 2, 3, _uvScreen, screenTexture, 0);
    else
        vector_display_add_quad(pDisplay, &_aPoints[0], &_aPoints[3], &_aPoints[2], &_aPoints[1]);
    vector_display_add_quad(pDisplay, &_aPoints[10], &_aPoints[13], &_aPoints[12], &_aPoints[11]);
}

fxDescriptor* fxObjVectrex::GetDescriptor()
{
    static fxDescriptor* s_pDescriptor =
        new fxDescriptor(fxBase::GetDescriptor(), "fxObjVectrex", &fxObjVectrex::Create);
    return s_pDescriptor;
}

fxBase* fxObjVectrex::Create(fxDescriptor* pDescriptor)
{
    return new fxObjVectrex(pDescriptor);
}

fxDescriptor* fxObjVectrex::RegisterAttributes()
{
    fxDescriptor* d = GetDescriptor();
    // If attributes are already registered, the descriptor is returned as it is, so repeated calls
    // add no duplicates.
    if (!d->_apAttribs.empty()) return d;
    typedef fxObjVectrex T;
    d->Add(TYPE_TRANSFORM_3D, "Transform", rvOffsetOf<T>(&T::_Transform));
    d->Add(TYPE_FLOAT, "Thickness", rvOffsetOf<T>(&T::_fThickness))->SetRange(0.0f, 2.0f);
    d->Add(TYPE_COLOR3, "Color", rvOffsetOf<T>(&T::_vColor));
    d->Add(TYPE_BOOL, "Textured", rvOffsetOf<T>(&T::_bTextured));
    d->Add(TYPE_SEPARATOR, "_Separator_", 0);
    d->Add(TYPE_STRING, "ScreenFxBuffer", rvOffsetOf<T>(&T::_sScreenFxBuffer));
    d->Add(TYPE_VEC2, "ScreenUVi", rvOffsetOf<T>(&T::_vScreenUVi))->SetRange(0.0f, 1.0f);
    d->Add(TYPE_VEC2, "ScreenUVf", rvOffsetOf<T>(&T::_vScreenUVf))->SetRange(0.0f, 1.0f);
    d->Add(TYPE_BOOL, "MirrorU", rvOffsetOf<T>(&T::_bMirrorU));
    d->Add(TYPE_BOOL, "MirrorV", rvOffsetOf<T>(&T::_bMirrorV));
    return d;
}
