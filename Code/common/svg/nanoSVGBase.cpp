/*
 * Loads an SVG drawing and prepares it for display. The file is parsed at 96 dpi and a warning is
 * reported when it cannot be used, or is only partly usable. PrepareImage then sets up the image
 * in a fixed order. It computes the half sizes and a fit factor for the bound display buffer, and
 * finds the pivot. It groups consecutive shapes into named objects and applies name rules to each.
 * It collects ENG-numbered shapes into parts, each with an enclosing circle. Finally it
 * tessellates the objects marked CACHE with the GLU tessellator and uploads them to GL buffers.
 * Release frees the parsed image, the GL buffers, the objects and the parts together.
 */
#include "svg/nanoSVGBase.h"
#include "rvMessage.h"

#include "rvSceneDisplay.h"
#include "svg/EnclosingBall.h"
#include "svg/nanoSVGFlatten.h"

#include <epoxy/gl.h>
#include <GL/glu.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace
{
// A class attribute value and the packed colour that GroupShapes gives the strokes of shapes with
// that class.
struct ClassColor
{
    const char* sClass;
    uint32_t nWord;
};

const ClassColor kClassColors[] = {
    {"cls-1", 0xffb7e0d4u}, {"cls-2", 0xff9ad8dbu}, {"cls-3", 0xff6393cdu}, {"cls-4", 0xffa6d8bbu},
    {"cls-5", 0xffdbedd2u}, {"cls-6", 0xff436ab3u}, {"cls-7", 0xff3dc7f4u}, {"cls-8", 0xff5276bau},
};

// A string shorter than the prefix fails, because compare then sees fewer characters than the
// prefix has.
bool StartsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Run once an object's shapes are all gathered. A CACHE prefix marks the object for triangulation
// and sets hasCache. PIVOT, or Layer_2 in any case, hides it. The exact name CACHE3, which also
// matches CACHE, reverses its two rings in TriangulateObject.
void ApplyNameRules(nanoSVGObject* object, bool& hasCache)
{
    const std::string& name = object->_sName;
    if (StartsWith(name, "CACHE"))
    {
        object->_bCache = true;
        hasCache = true;
    }
    if (StartsWith(name, "PIVOT")) object->_bVisible = false;
    if (StartsWithNoCase(name, "Layer_2")) object->_bVisible = false;
    if (name == "CACHE3") object->_bCache3 = true;
}

// ---------------------------------------------------------------------------------------------
// Triangulation with the GLU tessellator: triangles only, indices into the ring points (points
// the tessellator adds at crossings are appended).
// ---------------------------------------------------------------------------------------------

struct Tessellation
{
    std::vector<glm::vec2> vertices;
    std::vector<GLdouble> coords; // 3 per vertex, kept alive for the tessellator
    std::vector<uint32_t> indices;
    std::vector<intptr_t> extra; // combined vertices, as indices
    bool failed = false;
};

void TessBegin(GLenum, void*) {}
void TessEdgeFlag(GLboolean, void*) {} // its presence makes the tessellator emit triangles only
void TessEnd(void*) {}
// The vertex data carries the point's index cast to a pointer, not an address, so the indices
// refer to Tessellation::vertices.
void TessVertex(void* vertex, void* data)
{
    static_cast<Tessellation*>(data)->indices.push_back(uint32_t(reinterpret_cast<intptr_t>(vertex)));
}
void TessError(GLenum, void* data)
{
    static_cast<Tessellation*>(data)->failed = true;
}
// A point made where contours cross is appended to the vertices and reported by its new index.
// Neighbours and weights are ignored because only positions are kept.
void TessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data)
{
    Tessellation* t = static_cast<Tessellation*>(data);
    t->vertices.emplace_back(float(coords[0]), float(coords[1]));
    *out = reinterpret_cast<void*>(intptr_t(t->vertices.size() - 1));
}

// Ring points are laid end to end, so a ring starting at base has the indices base to base + size
// - 1. Returns false when no tessellator is made or the error callback fired. Under the odd
// winding rule, a region is filled where it lies inside an odd number of rings, so a second ring
// inside the first becomes a hole.
bool TessellateRings(const std::vector<std::vector<glm::vec2>>& rings, Tessellation& t)
{
    for (const auto& ring : rings)
        t.vertices.insert(t.vertices.end(), ring.begin(), ring.end());
    t.coords.resize(t.vertices.size() * 3);
    for (size_t i = 0; i < t.vertices.size(); ++i)
    {
        t.coords[i * 3 + 0] = t.vertices[i].x;
        t.coords[i * 3 + 1] = t.vertices[i].y;
        t.coords[i * 3 + 2] = 0.0;
    }
    GLUtesselator* tess = gluNewTess();
    if (!tess) return false;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(TessBegin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(TessEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(TessVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(TessEnd));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(TessError));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(TessCombine));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    // Every point lies at z = 0, and a fixed normal stops the tessellator from computing one.
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessBeginPolygon(tess, &t);
    size_t base = 0;
    for (const auto& ring : rings)
    {
        gluTessBeginContour(tess);
        for (size_t i = 0; i < ring.size(); ++i)
            gluTessVertex(tess, &t.coords[(base + i) * 3], reinterpret_cast<void*>(intptr_t(base + i)));
        gluTessEndContour(tess);
        base += ring.size();
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    return !t.failed;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// nanoSVGBase
// ---------------------------------------------------------------------------------------------

float nanoSVGBase::ComputeFitFactor(float hw, float hh, float w, float h)
{
    // The limiting axis is chosen by comparing h/hh with w/hw. Take a 100 x 100 drawing (hw = hh =
    // 50) on an 800 x 600 buffer: 12 > 16 fails, so right = 50 + 1.2 * 50 * 800 / 600 = 130, top =
    // 50 - 60 = -10, and the factor is 140 / 800 = 0.175.
    float right, top;
    if (h / hh > w / hw)
    {
        right = hw + 1.2f * hw;
        top = hh - 1.2f * hw * h / w;
    }
    else
    {
        right = hw + 1.2f * hh * w / h;
        top = hh - 1.2f * hh;
    }
    return (right - top) / w;
}

int nanoSVGBase::Load(const rvDataPath& path)
{
    // Callers release first; a forgotten Release must not leak the previous drawing.
    if (_pImage) Release();
    std::string why;
    _pImage = SvgParseFile(path, 96.f, why);
    // Named as every reader names a file it cannot use: what, which, why, and what follows.
    if (!_pImage)
    {
        rvReport(rvMessageKind::Warning, "SVG image %s %s; nothing is drawn", rvQuoted(path.Named()).c_str(),
                 why.c_str());
        return -1;
    }
    // The drawing parsed but is cut short or holds no path; it is still prepared, and Load returns
    // 1.
    if (!why.empty())
        rvReport(rvMessageKind::Warning, "SVG image %s %s; %s", rvQuoted(path.Named()).c_str(), why.c_str(),
                 _pImage->_pShapes ? "what it holds is drawn" : "nothing is drawn");
    // The fit factor uses the currently bound display buffer, so a buffer must be bound before
    // Load.
    rvBufferDisplay* buffer = rvSceneDisplay::BindedBuffer();
    PrepareImage(float(buffer->_nWidth), float(buffer->_nHeight), true);
    return 1;
}

void nanoSVGBase::PrepareImage(float w, float h, bool bUpload)
{
    _fHalfWidth = _pImage->_fWidth * 0.5f;
    _fHalfHeight = _pImage->_fHeight * 0.5f;
    _fFitFactor = ComputeFitFactor(_fHalfWidth, _fHalfHeight, w, h);

    _pPivotPath = nullptr;
    // The first path, in shape order, whose id starts with PIVOT gives the pivot as its start
    // point. Without such a path, the pivot is the drawing's centre.
    for (SvgShape* shape = _pImage->_pShapes; shape && !_pPivotPath; shape = shape->_pNext)
        for (SvgPath* path = shape->_pPaths; path; path = path->_pNext)
            if (std::strncmp(path->_sId, "PIVOT", 5) == 0)
            {
                _pPivotPath = path;
                break;
            }
    _vPivot.x = _pPivotPath ? _pPivotPath->_pPoints[0] : _fHalfWidth;
    _vPivot.y = _pPivotPath ? _pPivotPath->_pPoints[1] : _fHalfHeight;

    // GroupShapes clears each shape's _pPart before BuildParts sets it, and it sets the CACHE
    // marks that Triangulate reads, so the order cannot change.
    GroupShapes();
    BuildParts();
    Triangulate(bUpload);
}

void nanoSVGBase::Release()
{
    if (_pImage)
    {
        SvgDelete(_pImage);
        _pImage = nullptr;
    }
    _pPivotPath = nullptr;
    for (nanoSVGObject* object : _apObjects)
    {
        // GL objects are deleted only for objects that hold a vertex array name.
        if (object->_nVertexArray)
        {
            glDeleteBuffers(1, &object->_nVertexBuffer);
            glDeleteBuffers(1, &object->_nIndexBuffer);
            glDeleteVertexArrays(1, &object->_nVertexArray);
        }
        delete object;
    }
    _apObjects.clear();
    for (nanoSVGPart* part : _apParts)
        delete part;
    _apParts.clear();
}

SvgShape* nanoSVGBase::FindShape(const char* sId) const
{
    if (!_pImage || !sId) return nullptr;
    for (SvgShape* shape = _pImage->_pShapes; shape; shape = shape->_pNext)
        if (std::strcmp(shape->_sId, sId) == 0) return shape;
    return nullptr;
}

void nanoSVGBase::GroupShapes()
{
    _bHasCache = false;
    if (!_pImage) return;
    nanoSVGObject* current = nullptr;
    for (SvgShape* shape = _pImage->_pShapes; shape; shape = shape->_pNext)
    {
        // The class's colour; a gradient stroke gives way to it (the colour shares the gradient's
        // storage, so the gradient is released first).
        for (const ClassColor& c : kClassColors)
            if (std::strcmp(shape->_sClass, c.sClass) == 0)
            {
                // A shape with no stroke keeps the type none and only stores the colour word.
                if (shape->_Stroke._eType == SVG_PAINT_NONE)
                    shape->_Stroke._nColor = c.nWord;
                else
                    SvgSetPaintColor(&shape->_Stroke, c.nWord);
            }

        const std::string id = shape->_sId;
        // "ENG" objects gather every shape whose id shares their first four characters.
        const bool joins = current && (id == current->_sName ||
                                       (current->_bEng && current->_sName.compare(0, 4, id, 0, 4) == 0));
        if (!joins)
        {
            // The finished object gets its name rules before the next one begins.
            if (current) ApplyNameRules(current, _bHasCache);
            current = new nanoSVGObject();
            current->_sName = id;
            current->_bEng = StartsWith(id, "ENG");
            _apObjects.push_back(current);
        }
        current->_apShapes.push_back(shape);
        shape->_pPart = nullptr;
        shape->_bShown = true;
    }
    if (current) ApplyNameRules(current, _bHasCache);
}

nanoSVGPart* nanoSVGBase::AddPart()
{
    nanoSVGPart* part = new nanoSVGPart();
    // Each colour channel lies in [0, 0.999] and the stepped flag is random; both follow the
    // std::rand seed.
    part->_vColor.r = float(std::rand() % 1000) / 1000.f;
    part->_vColor.g = float(std::rand() % 1000) / 1000.f;
    part->_vColor.b = float(std::rand() % 1000) / 1000.f;
    part->_bStepped = std::rand() % 2 == 0;
    _apParts.push_back(part);
    return part;
}

void nanoSVGBase::BuildParts()
{
    // The first shape of each id, as FindShape finds it: a drawing of many parts is indexed once,
    // not walked whole for each name tried.
    std::unordered_map<std::string, SvgShape*> firstOfId;
    if (_pImage)
        for (SvgShape* shape = _pImage->_pShapes; shape; shape = shape->_pNext)
            firstOfId.emplace(shape->_sId, shape);
    const auto find = [&firstOfId](const std::string& id)
    {
        const auto found = firstOfId.find(id);
        return found == firstOfId.end() ? nullptr : found->second;
    };
    nanoSVGPart* part = AddPart();
    // n, m and k number the names tried, as ENG<n>.<m> with -<k> added when k > 1. The search
    // tries ENG1.1, ENG1.2 and so on until a miss, then ENG1.1-2, ENG1.2-2 and so on. A miss at m
    // = 1 moves on to ENG2.1, and a miss at ENG<n>.1 with k = 1 ends the search.
    int n = 1, k = 1, m = 1;
    auto dropCurrent = [&]
    {
        // Discards the newest part, which holds no member, so _apParts never keeps an empty part.
        _apParts.pop_back();
        delete part;
        part = nullptr;
    };
    for (;;)
    {
        const std::string name = "ENG" + std::to_string(n) + "." + std::to_string(m) +
                                 (k == 1 ? std::string() : "-" + std::to_string(k));
        if (SvgShape* shape = find(name))
        {
            part->_apMembers.push_back(shape);
            shape->_pPart = part;
            part->_sName = name;
            part->_bHighlight = false;
            part->_fSpeed = 0.f;
            ++m;
        }
        else if (m > 1)
        {
            // The run for this suffix has members, so its circle is fixed and a fresh part takes
            // the next suffix.
            MinimalEnclosingCircle(part);
            part = AddPart();
            ++k;
            m = 1;
        }
        else if (k > 1)
        {
            // No member carries this suffix, so the empty part is dropped and numbering moves to
            // the next n.
            dropCurrent();
            part = AddPart();
            ++n;
            k = 1;
            m = 1;
        }
        else
        {
            // ENG<n>.1 itself is missing; the search ends, and if ENG1.1 is missing there are no
            // parts at all.
            dropCurrent();
            break;
        }
    }
}

void MinimalEnclosingCircle(nanoSVGPart* pPart)
{
    // Gathers every coordinate of member paths that hold a segment, as x, y pairs; the ball gets 2
    // as its first argument and half as many points as values.
    std::vector<double> points;
    for (const SvgShape* shape : pPart->_apMembers)
        for (const SvgPath* path = shape->_pPaths; path; path = path->_pNext)
        {
            if (path->_nPoints < 2) continue;
            for (int i = 0; i < path->_nPoints * 2; ++i)
                points.push_back(double(path->_pPoints[i]));
        }
    // No point, no circle: the part keeps pivot and radius 0.
    if (points.empty()) return;
    EnclosingBall ball(2, points.data(), points.size() / 2);
    const double* centre = ball.GetCenter();
    pPart->_vPivot = glm::vec3(float(centre[0]), float(centre[1]), 0.f);
    pPart->_fRadius = float(ball.GetRadius());
}

bool nanoSVGBase::TriangulateObject(const nanoSVGObject& object, float fTolerance,
                                    std::vector<glm::vec2>& vertices, std::vector<uint16_t>& indices)
{
    vertices.clear();
    indices.clear();
    std::vector<std::vector<glm::vec2>> rings;
    for (const SvgShape* shape : object._apShapes)
        for (const SvgPath* path = shape->_pPaths; path; path = path->_pNext)
        {
            if (path->_nPoints < 2) continue;
            const float* p = path->_pPoints;
            // Each ring is the start point followed by the flattened points; a closed path repeats
            // its first point at the end.
            std::vector<glm::vec2> ring{glm::vec2(p[0], p[1])};
            for (int i = 0; i + 3 < path->_nPoints; i += 3)
                FlattenCubicToPoints(glm::vec2(p[i * 2], p[i * 2 + 1]), glm::vec2(p[i * 2 + 2], p[i * 2 + 3]),
                                     glm::vec2(p[i * 2 + 4], p[i * 2 + 5]),
                                     glm::vec2(p[i * 2 + 6], p[i * 2 + 7]), fTolerance, 0, ring);
            if (path->_bClosed) ring.push_back(ring.front());
            rings.push_back(std::move(ring));
        }
    // No ring, no mesh.
    if (rings.empty()) return false;
    // Only the object's first two rings are tessellated, and CACHE3 objects pass them in reverse
    // order.
    if (rings.size() > 2) rings.resize(2);
    if (object._bCache3 && rings.size() == 2) std::swap(rings[0], rings[1]);

    Tessellation t;
    if (!TessellateRings(rings, t) || t.indices.empty()) return false;
    // 16-bit indices: a mesh whose points do not fit is left out.
    if (t.vertices.size() > 65536) return false;
    vertices = std::move(t.vertices);
    indices.assign(t.indices.begin(), t.indices.end());
    return true;
}

void nanoSVGBase::Triangulate(bool bUpload)
{
    const float tolerance = 1.5f * _fFitFactor;
    std::vector<glm::vec2> vertices;
    std::vector<uint16_t> indices;
    for (nanoSVGObject* object : _apObjects)
    {
        // Only CACHE objects are triangulated, and they are uploaded only when bUpload is set. A
        // failed triangulation leaves the object with no GL objects.
        if (!object->_bCache || !TriangulateObject(*object, tolerance, vertices, indices) || !bUpload)
            continue;

        glGenBuffers(1, &object->_nVertexBuffer);
        glGenBuffers(1, &object->_nIndexBuffer);
        glGenVertexArrays(1, &object->_nVertexArray);
        glBindVertexArray(object->_nVertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, object->_nVertexBuffer);
        // The stride is 8 bytes, one glm::vec2 of two floats per vertex; each index takes 2 bytes.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * 8), vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, object->_nIndexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
        object->_nIndexCount = int(indices.size());
        object->_eIndexType = GL_UNSIGNED_SHORT;
        // The vertex array is unbound before the element buffer, so the vertex array keeps its
        // index buffer binding.
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}
