/*
 * Keeps a tree of nodes that own their heap-allocated lines and child nodes and free them through
 * Clear. A node's transform is either a borrowed pointer spread down the tree by SetTransform, or
 * its own matrix copied in by CopyMatrix; GetTransform prefers the borrowed one. Style setters,
 * simplification and length sums walk the whole subtree, and lengths drive partial drawing and
 * point lookup. The binary format stores, per node, a line count, each line's point count and xyz
 * floats, then a child count followed by the children in the same layout. Loading is
 * bounds-checked into a temporary node, and its content moves into this one only on success.
 */
#include "VectorScene/VectorScene.h"

#include "Factory/fxBase.h"
#include "VectorScene/VectorSceneOutput.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

// This is the hook the effect base calls each frame, so an effect's scene refreshes its borrowed
// transforms without calling UpdateTransforms itself.
void VectorScene::UpdateEffectScene(VectorScene* pScene)
{
    pScene->UpdateTransforms();
}

namespace
{
// The effect base refreshes an effect's vector scene every frame through this hook. Any effect
// holding a scene links this file (the destructor lives here), so the hook is set before use.
const bool s_bHooked = (fxBase::_pfnUpdateVectorScene = &VectorScene::UpdateEffectScene, true);
} // namespace

// Deleting each child runs this destructor again, so the whole subtree is freed from the root.
VectorScene::~VectorScene()
{
    Clear();
}

// The node owns the returned line; Clear or the destructor deletes it, so callers must not.
VectorSceneLine* VectorScene::AddLine(int nReserve)
{
    VectorSceneLine* pLine = new VectorSceneLine(nReserve);
    _apLines.push_back(pLine);
    return pLine;
}

VectorScene* VectorScene::AddChild()
{
    VectorScene* pChild = new VectorScene();
    _apChildren.push_back(pChild);
    return pChild;
}

void VectorScene::Clear()
{
    for (VectorSceneLine* pLine : _apLines)
        delete pLine;
    _apLines.clear();
    for (VectorScene* pChild : _apChildren)
        delete pChild;
    _apChildren.clear();
}

void VectorScene::SetColor(const glm::vec4& color)
{
    for (VectorSceneLine* pLine : _apLines)
    {
        pLine->_vColor = color;
        pLine->_pColor = nullptr;
    }
    for (VectorScene* pChild : _apChildren)
        pChild->SetColor(color);
}

void VectorScene::SetWidth(float fWidth)
{
    for (VectorSceneLine* pLine : _apLines)
    {
        pLine->_fWidth = fWidth;
        pLine->_pWidth = nullptr;
    }
    for (VectorScene* pChild : _apChildren)
        pChild->SetWidth(fWidth);
}

// A null pointer changes nothing rather than clearing the lines' width pointers; SetWidth is what
// drops them.
void VectorScene::SetWidthPointer(const float* pWidth)
{
    if (!pWidth) return;
    for (VectorSceneLine* pLine : _apLines)
        pLine->_pWidth = pWidth;
    for (VectorScene* pChild : _apChildren)
        pChild->SetWidthPointer(pWidth);
}

// The pointer is borrowed, not owned. Because GetTransform checks it before any own matrix,
// setting it overrides a matrix copied in earlier.
void VectorScene::SetTransform(rvTransform* pTransform)
{
    if (!pTransform) return;
    _pTransform = pTransform;
    for (VectorScene* pChild : _apChildren)
        pChild->SetTransform(pTransform);
}

// Every node in the subtree gets a copy of source's matrix and loses its borrowed pointer, so
// later changes to source no longer move the scene. With bUpdate, source is refreshed first so the
// copied matrix is current.
void VectorScene::CopyMatrix(rvTransform& source, bool bUpdate)
{
    if (bUpdate) source.Update();
    std::vector<VectorScene*> stack{this};
    while (!stack.empty())
    {
        VectorScene* pNode = stack.back();
        stack.pop_back();
        pNode->_Transform._mMatrix = source._mMatrix;
        pNode->_pTransform = nullptr;
        pNode->_bOwnMatrix = true;
        stack.insert(stack.end(), pNode->_apChildren.begin(), pNode->_apChildren.end());
    }
}

// Returns null when the node has neither a borrowed transform nor its own matrix.
rvTransform* VectorScene::GetTransform()
{
    if (_pTransform) return _pTransform;
    return _bOwnMatrix ? &_Transform : nullptr;
}

const rvTransform* VectorScene::GetTransform() const
{
    if (_pTransform) return _pTransform;
    return _bOwnMatrix ? &_Transform : nullptr;
}

// A child whose resolved transform equals this node's, including both being null, is not descended
// into, so a shared transform is updated only once here.
void VectorScene::UpdateTransforms()
{
    if (_pTransform) _pTransform->Update();
    const rvTransform* pMine = GetTransform();
    for (VectorScene* pChild : _apChildren)
        if (pChild->GetTransform() != pMine) pChild->UpdateTransforms();
}

void VectorScene::Simplify(float fEpsilon)
{
    _fEpsilon = fEpsilon;
    for (VectorSceneLine* pLine : _apLines)
        pLine->Simplify(fEpsilon);
    for (VectorScene* pChild : _apChildren)
        pChild->Simplify(fEpsilon);
}

void VectorScene::ShrinkToFit()
{
    _apLines.shrink_to_fit();
    _apChildren.shrink_to_fit();
    for (VectorSceneLine* pLine : _apLines)
        pLine->ShrinkToFit();
    for (VectorScene* pChild : _apChildren)
        pChild->ShrinkToFit();
}

// Appends deep copies to whatever this node already holds. Each child's epsilon is copied, but
// this node's own epsilon and transform are not.
void VectorScene::CopyFrom(const VectorScene& source)
{
    _apLines.reserve(_apLines.size() + source._apLines.size());
    for (const VectorSceneLine* pLine : source._apLines)
    {
        VectorSceneLine* pCopy = new VectorSceneLine(*pLine);
        _apLines.push_back(pCopy);
        // A copied list takes its source's count, not its room.
        pCopy->ShrinkToFit();
    }
    _apChildren.reserve(_apChildren.size() + source._apChildren.size());
    for (const VectorScene* pChild : source._apChildren)
    {
        VectorScene* pCopy = AddChild();
        pCopy->_fEpsilon = pChild->_fEpsilon;
        pCopy->CopyFrom(*pChild);
    }
}

// This is an estimate that counts vector capacities rather than sizes; a line's other storage is
// counted only through sizeof.
size_t VectorScene::HeldBytes() const
{
    size_t n = sizeof(VectorScene) + _apLines.capacity() * sizeof(VectorSceneLine*) +
               _apChildren.capacity() * sizeof(VectorScene*);
    for (const VectorSceneLine* pLine : _apLines)
        n += sizeof(VectorSceneLine) + pLine->_aPoints.capacity() * sizeof(glm::vec3) +
             pLine->_aIndices.capacity() * sizeof(int32_t);
    for (const VectorScene* pChild : _apChildren)
        n += pChild->HeldBytes();
    return n;
}

// Each node passes its own resolved transform to its lines, so children draw with theirs, not
// their parent's.
void VectorScene::Draw(VectorSceneOutput& out) const
{
    const rvTransform* pT = GetTransform();
    for (const VectorSceneLine* pLine : _apLines)
        pLine->Draw(out, pT);
    for (const VectorScene* pChild : _apChildren)
        pChild->Draw(out);
}

void VectorScene::DrawSimplified(VectorSceneOutput& out) const
{
    const rvTransform* pT = GetTransform();
    for (const VectorSceneLine* pLine : _apLines)
        pLine->DrawSimplified(out, pT);
    for (const VectorScene* pChild : _apChildren)
        pChild->DrawSimplified(out);
}

// Unlike Draw, the single given transform is used for the whole subtree, and every node's own
// transform is ignored.
void VectorScene::DrawThrough(VectorSceneOutput& out, const rvTransform* pTransform, bool bSimplified) const
{
    for (const VectorSceneLine* pLine : _apLines)
        if (bSimplified)
            pLine->DrawSimplified(out, pTransform);
        else
            pLine->Draw(out, pTransform);
    for (const VectorScene* pChild : _apChildren)
        pChild->DrawThrough(out, pTransform, bSimplified);
}

// fFrom and fTo are fractions of this node's own line length. For lines totalling 10 with fFrom
// 0.2 and fTo 0.5, s is 2 and e is 5, so a line spanning 4 to 8 draws its local 0 to 1. Child j
// instead gets the range shifted by j: with 0.5 and 1.5, only child 1 draws, with −0.5 to 0.5.
void VectorScene::DrawFraction(VectorSceneOutput& out, float fFrom, float fTo) const
{
    float fTotal = 0.f;
    for (const VectorSceneLine* pLine : _apLines)
        fTotal += pLine->_fLength;
    const float s = fFrom * fTotal, e = fTo * fTotal;
    const rvTransform* pT = GetTransform();
    float c = 0.f;
    for (const VectorSceneLine* pLine : _apLines)
    {
        const float g = c + pLine->_fLength;
        if (c < e && s < g) pLine->DrawRange(out, pT, std::max(0.f, s - c), std::min(pLine->_fLength, e - c));
        c = g;
    }
    for (size_t j = 0; j < _apChildren.size(); ++j)
    {
        const float fj = float(j);
        if (fFrom <= fj && fj <= fTo) _apChildren[j]->DrawFraction(out, fFrom - fj, fTo - fj);
    }
}

// Unlike DrawFraction, this sums the lengths of children too.
float VectorScene::GetLength() const
{
    float fLength = 0.f;
    for (const VectorSceneLine* pLine : _apLines)
        fLength += pLine->_fLength;
    for (const VectorScene* pChild : _apChildren)
        fLength += pChild->GetLength();
    return fLength;
}

namespace
{
// Finds the point at length s in a subtree; false when s lies outside it.
bool FindPointAtLength(const VectorScene& node, float s, VectorScenePoint& out)
{
    float c = 0.f;
    for (const VectorSceneLine* pLine : node._apLines)
    {
        const float g = c + pLine->_fLength;
        // A line without points has no point to give; it is passed over.
        if (!pLine->_aPoints.empty() && c <= s && s <= g)
        {
            // s − c is the distance into this line, and the point goes through this node's
            // transform.
            out = pLine->PointAtLength(node.GetTransform(), s - c);
            return true;
        }
        c = g;
    }
    // Children come after all of this node's lines in length order. At a shared boundary, the
    // first line or child that yields a point wins.
    for (const VectorScene* pChild : node._apChildren)
    {
        const float g = c + pChild->GetLength();
        if (c <= s && s <= g && FindPointAtLength(*pChild, s - c, out)) return true;
        c = g;
    }
    return false;
}
} // namespace

// An empty scene, a NaN, or a length outside 0 to GetLength() gives the default point.
VectorScenePoint VectorScene::PointAtLength(float fLength) const
{
    VectorScenePoint pt; // origin, colour (1, 1, 1), fourth float 0, width 0.5
    if (FindPointAtLength(*this, fLength, pt)) return pt;
    return VectorScenePoint();
}

// ---- ".vscene" files ----

namespace
{
// Raw bytes in the host's representation; LoadNode reads them back with memcpy.
bool WriteInt(FILE* pFile, int32_t v)
{
    return fwrite(&v, sizeof(v), 1, pFile) == 1;
}

bool SaveNode(const VectorScene& node, FILE* pFile)
{
    if (!WriteInt(pFile, int32_t(node._apLines.size()))) return false;
    for (const VectorSceneLine* pLine : node._apLines)
    {
        // Only positions are written; widths, colours, indices and transforms are not saved.
        const size_t n = pLine->_aPoints.size();
        if (!WriteInt(pFile, int32_t(n))) return false;
        for (const glm::vec3& p : pLine->_aPoints)
        {
            const float xyz[3] = {p.x, p.y, p.z};
            if (fwrite(xyz, sizeof(float), 3, pFile) != 3) return false;
        }
    }
    if (!WriteInt(pFile, int32_t(node._apChildren.size()))) return false;
    for (const VectorScene* pChild : node._apChildren)
        if (!SaveNode(*pChild, pFile)) return false;
    return true;
}

// Cursor over an in-memory buffer; p ends just past the last byte consumed.
struct Reader
{
    const char* p;
    const char* end;
    size_t Remaining() const { return size_t(end - p); }
    bool ReadCount(int32_t& v)
    {
        if (Remaining() < sizeof(v)) return false;
        std::memcpy(&v, p, sizeof(v));
        p += sizeof(v);
        if (v < 0) v = 0; // a count of 0 or less reads as none
        return true;
    }
};

// Reads one node record into node (which is empty). Children are read recursively up to a depth
// limit, so a malformed file cannot exhaust the stack.
bool LoadNode(VectorScene& node, Reader& r, int depth)
{
    // Depth 0 is the root node.
    if (depth > VectorScene::kMaxLoadDepth) return false;
    int32_t nLines;
    if (!r.ReadCount(nLines)) return false;
    // Every line record takes at least its count.
    if (size_t(nLines) > r.Remaining() / sizeof(int32_t)) return false;
    for (int32_t l = 0; l < nLines; ++l)
    {
        int32_t n;
        if (!r.ReadCount(n)) return false;
        // This check keeps the unchecked memcpy loop below inside the buffer: 100 bytes left allow
        // at most 8 points of 12 bytes.
        if (size_t(n) > r.Remaining() / (3 * sizeof(float))) return false;
        VectorSceneLine* pLine = node.AddLine(n);
        for (int32_t i = 0; i < n; ++i)
        {
            float xyz[3];
            std::memcpy(xyz, r.p, sizeof(xyz));
            r.p += sizeof(xyz);
            pLine->AddPoint(xyz[0], xyz[1], xyz[2]);
        }
    }
    int32_t nChildren;
    if (!r.ReadCount(nChildren)) return false;
    // Every child record takes at least its two counts.
    if (size_t(nChildren) > r.Remaining() / (2 * sizeof(int32_t))) return false;
    for (int32_t c = 0; c < nChildren; ++c)
        if (!LoadNode(*node.AddChild(), r, depth + 1)) return false;
    return true;
}
} // namespace

// A write error partway through returns false and leaves a partial record in the file.
bool VectorScene::SaveBinary(FILE* pFile) const
{
    if (!pFile) return false;
    return SaveNode(*this, pFile);
}

// On failure, both pCursor and this node are left unchanged.
bool VectorScene::LoadBinary(const char*& pCursor, const char* pEnd)
{
    if (!pCursor || !pEnd || pEnd < pCursor) return false;
    Reader r{pCursor, pEnd};
    VectorScene loaded;
    if (!LoadNode(loaded, r, 0)) return false;
    // Ownership moves to this node, appended after its existing content. Clearing the temporary's
    // lists below keeps its destructor from deleting what was moved.
    _apLines.insert(_apLines.end(), loaded._apLines.begin(), loaded._apLines.end());
    _apChildren.insert(_apChildren.end(), loaded._apChildren.begin(), loaded._apChildren.end());
    loaded._apLines.clear();
    loaded._apChildren.clear();
    pCursor = r.p;
    return true;
}
