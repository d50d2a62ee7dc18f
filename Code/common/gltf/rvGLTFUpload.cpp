// A glTF model's primitives: checked against what their files hold, uploaded into vertex arrays
// over the GL buffers their files share, and drawn.
#include "rvGLTFModelParts.h"

#include "Loader/rvSharedAssets.h"
#include "rvStop.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
using AccessorView = rvGLTFView;

// The first value at or past nLimit among every component of the first nElements of an accessor of
// unsigned integers, read in order; -1 when there is none (nHighest: the highest value read).
template <typename T>
int64_t FirstAtOrPast(const AccessorView& v, size_t nElements, uint64_t nLimit, uint64_t& nHighest)
{
    for (size_t i = 0; i < nElements; ++i)
        for (int c = 0; c < v.components; ++c)
        {
            T value;
            std::memcpy(&value, v.data + i * v.stride + size_t(c) * sizeof(T), sizeof(T));
            if (value >= nLimit) return int64_t(value);
            nHighest = std::max<uint64_t>(nHighest, value);
        }
    return -1;
}

int64_t FirstAtOrPast(const AccessorView& v, size_t nElements, uint64_t nLimit, uint64_t& nHighest)
{
    switch (v.componentType)
    {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return FirstAtOrPast<uint8_t>(v, nElements, nLimit, nHighest);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return FirstAtOrPast<uint16_t>(v, nElements, nLimit, nHighest);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        return FirstAtOrPast<uint32_t>(v, nElements, nLimit, nHighest);
    default:
        return -1;
    }
}

// The poses a primitive's JOINTS values may name, and how a message says them.
struct JointLimit
{
    size_t nCount = 0;
    std::string sSaid; // "the 2 joints of skin 0"
};

// Why drawing a primitive would make the GPU read past what its file holds, "" when it would not: an
// index at or past the vertices of its POSITION (positions), an attribute or morph target holding
// fewer than the vertices drawn, a JOINTS value past joints. The indices (indices, when the primitive
// has them) and the joints are read once each.
std::string WhyReadsPast(const tinygltf::Model& m, const rvGLTFAccessors& accessors,
                         const tinygltf::Primitive& src, const AccessorView& positions,
                         const AccessorView& indices, const JointLimit& joints)
{
    const auto accessor = [](int n) { return "accessor " + std::to_string(n) + ": "; };
    size_t nDrawn = positions.count;
    if (indices.ok)
    {
        uint64_t nHighest = 0;
        const int64_t bad = FirstAtOrPast(indices, indices.count, positions.count, nHighest);
        if (bad >= 0)
            return accessor(src.indices) + "index " + std::to_string(bad) + " is past the " +
                   std::to_string(positions.count) + " vertices";
        nDrawn = size_t(nHighest) + 1;
    }
    const auto holds = [&](int n, const std::string& sWhat, AccessorView& v)
    {
        std::string why;
        v = accessors.View(m, n, &why);
        if (v.ok) why = accessors.WhyNotAttribute(sWhat, n, v);
        if (!why.empty()) return why;
        // A vertex at an infinity (or NaN) has no place: the primitive's bounds and faces with it
        // are none.
        const int64_t nBad = rvGLTFFirstNotFinite(v);
        if (nBad >= 0)
            return accessor(n) + sWhat + " element " + std::to_string(nBad) +
                   " holds a number that is not finite";
        if (v.count < nDrawn)
            return accessor(n) + sWhat + " holds " + std::to_string(v.count) + " of the " +
                   std::to_string(nDrawn) + " vertices drawn";
        return std::string();
    };
    // Joints move a vertex by their weights: JOINTS_n and WEIGHTS_n come together.
    for (const auto& attribute : src.attributes)
    {
        const std::string& sName = attribute.first;
        const bool bJoints = sName.compare(0, 7, "JOINTS_") == 0;
        if (!bJoints && sName.compare(0, 8, "WEIGHTS_") != 0) continue;
        const std::string sOther = (bJoints ? "WEIGHTS_" : "JOINTS_") + sName.substr(bJoints ? 7 : 8);
        if (!src.attributes.count(sOther)) return sName + " without " + sOther;
    }
    AccessorView v;
    for (const auto& attribute : src.attributes)
    {
        std::string why = holds(attribute.second, attribute.first, v);
        if (!why.empty()) return why;
        // The joints the model uploads (four unsigned bytes or shorts a vertex) index the poses.
        if (attribute.first.compare(0, 7, "JOINTS_") != 0 || v.components != 4 ||
            (v.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
             v.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT))
            continue;
        uint64_t nHighest = 0;
        const int64_t bad = FirstAtOrPast(v, nDrawn, joints.nCount, nHighest);
        if (bad >= 0)
            return accessor(attribute.second) + "joint " + std::to_string(bad) + " is past " + joints.sSaid;
    }
    for (size_t t = 0; t < src.targets.size(); ++t)
        for (const auto& attribute : src.targets[t])
        {
            std::string why =
                holds(attribute.second, "morph target " + std::to_string(t) + "'s " + attribute.first, v);
            if (!why.empty()) return why;
        }
    return std::string();
}
} // namespace

rvGLTFModel::Upload::~Upload()
{
    for (Primitive& p : aPrimitives)
        if (p._nVertexArray) glDeleteVertexArrays(1, &p._nVertexArray);
}

std::shared_ptr<const rvGLTFModel::Upload> rvGLTFModel::UploadMesh(int meshIndex, int skinIndex)
{
    // What the primitives of the mesh cannot use is noted by the model that uploads them.
    const std::string sShape = std::to_string(meshIndex) + " " + std::to_string(skinIndex) + " " +
                               std::to_string(_nJointPoses) + " " + std::to_string(_bUpload) + " " +
                               std::to_string(_nPositionLocation) + " " + std::to_string(_nNormalLocation) +
                               " " + std::to_string(_nTexCoordLocation) + " " +
                               std::to_string(_nJointsLocation) + " " + std::to_string(_nWeightsLocation);
    std::shared_ptr<const Upload> upload = rvSharedAssets::GetByKey<Upload>(
        "glTF mesh", _sFileKey, sShape + " " + std::to_string(_nMaxGLBytes) + " " + _sParseShape,
        [&]
        {
            auto p = std::make_shared<Upload>();
            p->pBuffers = _pBuffers;
            const size_t count = _pData->meshes[size_t(meshIndex)].primitives.size();
            p->aPrimitives.resize(count);
            p->bUsable = true;
            for (size_t k = 0; k < count && p->bUsable; ++k)
                if (k > 0 && rvStop::Requested())
                    p->bUsable = false; // cut short: the model that made it lets it go
                else
                    BuildPrimitive(meshIndex, int(k), skinIndex, p->aPrimitives[k]);
            return p;
        });
    if (!upload->bUsable) _bStopped = true;
    return upload;
}

void rvGLTFModel::BuildPrimitive(int meshIndex, int primitiveIndex, int skinIndex, Primitive& primitive)
{
    const tinygltf::Primitive& src = _pData->meshes[size_t(meshIndex)].primitives[size_t(primitiveIndex)];
    Primitive* prim = &primitive;
    ++_nPrimitivesBuilt;
    prim->_eMode = (src.mode >= TINYGLTF_MODE_POINTS && src.mode <= TINYGLTF_MODE_TRIANGLE_FAN)
                       ? uint32_t(src.mode)
                       : uint32_t(TINYGLTF_MODE_TRIANGLES);

    const rvGLTFAccessors& accessors = _pParsed->accessors;
    auto position = src.attributes.find("POSITION");
    AccessorView positions;
    std::string sPositionsWhy, sIndicesWhy;
    if (position != src.attributes.end())
        positions = accessors.View(*_pData, position->second, &sPositionsWhy);
    if (positions.ok && positions.components == 3) prim->_nVertexCount = int32_t(positions.count);

    AccessorView indices;
    if (src.indices >= 0)
    {
        indices = accessors.View(*_pData, src.indices, &sIndicesWhy);
        if (indices.ok) sIndicesWhy = accessors.WhyNotIndices(*_pData, src.indices, indices);
        if (sIndicesWhy.empty())
        {
            prim->_eIndexType = uint32_t(indices.componentType);
            prim->_nIndexCount = int32_t(indices.count);
        }
        else
            indices.ok = false;
    }
    // Before anything is uploaded: a primitive that cannot be drawn as its file says, or whose
    // drawing would read past what its file holds, is not drawn, and said with the first cause
    // (once: its upload is shared).
    std::string sWhy;
    const auto badMode = _pParsed->aBadModes.find({meshIndex, primitiveIndex});
    if (badMode != _pParsed->aBadModes.end())
        sWhy = "mode " + badMode->second;
    else if (position == src.attributes.end())
        sWhy = "has no POSITION";
    else if (!positions.ok)
        sWhy = sPositionsWhy;
    else if (!sIndicesWhy.empty())
        sWhy = sIndicesWhy;
    else if (positions.components != 3)
        sWhy = "accessor " + std::to_string(position->second) + ": POSITION is not a VEC3";
    else if (positions.ok && (src.indices < 0 || indices.ok))
    {
        JointLimit joints;
        joints.nCount = size_t(std::max(_nJointPoses, 0));
        joints.sSaid = "the " + std::to_string(joints.nCount) + " joint poses drawn";
        if (skinIndex >= 0 && _pData->skins[size_t(skinIndex)].joints.size() < joints.nCount)
        {
            joints.nCount = _pData->skins[size_t(skinIndex)].joints.size();
            joints.sSaid =
                "the " + std::to_string(joints.nCount) + " joints of skin " + std::to_string(skinIndex);
        }
        // Primitives that name the same accessors, checked against the same joints, read them once
        // (the names are given by their lengths first: no two lists spell alike).
        std::string sChecked = std::to_string(src.indices) + " " + joints.sSaid;
        const auto named = [&](const std::string& sName, int nAccessor)
        { sChecked += " " + std::to_string(sName.size()) + ":" + sName + "=" + std::to_string(nAccessor); };
        for (const auto& attribute : src.attributes)
            named(attribute.first, attribute.second);
        for (size_t t = 0; t < src.targets.size(); ++t)
        {
            sChecked += " target " + std::to_string(t);
            for (const auto& attribute : src.targets[t])
                named(attribute.first, attribute.second);
        }
        const auto checked = _aReadsPast.find(sChecked);
        if (checked != _aReadsPast.end())
            sWhy = checked->second;
        else
            sWhy = _aReadsPast[sChecked] = WhyReadsPast(*_pData, accessors, src, positions, indices, joints);
    }
    if (!sWhy.empty())
    {
        const std::string sPlace =
            "mesh " + std::to_string(meshIndex) + " primitive " + std::to_string(primitiveIndex);
        Unusable(sPlace, sPlace + ": " + sWhy);
    }
    if (!sWhy.empty() || !positions.ok || (src.indices >= 0 && !indices.ok))
    {
        // Nothing to draw (what cannot be read was said where it was found).
        prim->_eIndexType = 0;
        prim->_nIndexCount = 0;
        prim->_nVertexCount = 0;
        return;
    }
    if (_bUpload)
        UploadPrimitive(
            src, "mesh " + std::to_string(meshIndex) + " primitive " + std::to_string(primitiveIndex), *prim);
}

void rvGLTFModel::UploadPrimitive(const tinygltf::Primitive& src, const std::string& sPlace, Primitive& prim)
{
    // What each attribute the program reads draws from (positions always). Sets of texture
    // coordinates, joints and weights use one place each: the last set wins.
    enum
    {
        kPosition,
        kNormal,
        kTexCoord,
        kJoints,
        kWeights,
        kIndices,
        kUses
    };
    struct Use
    {
        AccessorView view;
        int location = -1;
        int components = 0;
        bool integer = false;
        int buffer = -1;     // the file's buffer it reads
        uint64_t offset = 0; // its first byte in it
    };
    Use uses[kUses];
    // Each reads its buffer's GL buffer from its first byte: the buffer is uploaded whole, once.
    const auto place = [&](int accessor, Use& use)
    {
        use.buffer = _pData->bufferViews[size_t(_pData->accessors[size_t(accessor)].bufferView)].buffer;
        use.offset = uint64_t(use.view.data - _pParsed->accessors.Buffer(*_pData, use.buffer).p);
    };
    for (const auto& attribute : src.attributes)
    {
        const std::string& name = attribute.first;
        int slot = -1, location = -1, components = 0;
        bool integer = false;
        if (name == "POSITION")
            slot = kPosition, location = _nPositionLocation, components = 3;
        else if (name == "NORMAL")
            slot = kNormal, location = _nNormalLocation, components = 3;
        else if (name.compare(0, 9, "TEXCOORD_") == 0)
            slot = kTexCoord, location = _nTexCoordLocation, components = 2;
        else if (name.compare(0, 7, "JOINTS_") == 0)
            slot = kJoints, location = _nJointsLocation, components = 4, integer = true;
        else if (name.compare(0, 8, "WEIGHTS_") == 0)
            slot = kWeights, location = _nWeightsLocation, components = 4;
        else
            continue;
        if (location < 0 && slot != kPosition) continue;
        const AccessorView v = _pParsed->accessors.View(*_pData, attribute.second);
        if (!v.ok || v.components != components) continue;
        if (integer && v.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
            v.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT)
            continue;
        Use& use = uses[slot];
        use.view = v;
        use.location = location;
        use.components = components;
        use.integer = integer;
        place(attribute.second, use);
    }
    if (src.indices >= 0)
    {
        uses[kIndices].view = _pParsed->accessors.View(*_pData, src.indices);
        if (uses[kIndices].view.ok) place(src.indices, uses[kIndices]);
    }

    // All of it or nothing: a primitive whose new buffers would take the model past its bound is not
    // drawn (named once, with the others alike).
    int buffers[kUses];
    size_t nBuffers = 0;
    for (const Use& use : uses)
        if (use.view.ok) buffers[nBuffers++] = use.buffer;
    const auto notDrawn = [&]
    {
        prim._eIndexType = 0;
        prim._nIndexCount = 0;
        prim._nVertexCount = 0;
    };
    if (!_pBuffers->Fit(buffers, nBuffers))
    {
        Unusable(sPlace, sPlace + ": its " + std::to_string(_pBuffers->BytesToAdd(buffers, nBuffers)) +
                             " bytes of vertices and indices would take what the model asks of GL past " +
                             std::to_string(_pBuffers->nMaxBytes) + " bytes (it has " +
                             std::to_string(_pBuffers->Bytes()) + ")");
        return notDrawn();
    }
    GLuint names[kUses] = {};
    std::string sWhy;
    bool bPastShared = false;
    for (int u = 0; u < kUses && sWhy.empty(); ++u)
        if (uses[u].view.ok) names[u] = _pBuffers->Buffer(uses[u].buffer, &sWhy, &bPastShared);
    if (bPastShared)
    {
        // The whole model is refused (Load): the first primitive past the bound says why.
        if (_sPastShared.empty()) _sPastShared = sPlace + " " + sWhy;
        return notDrawn();
    }
    if (!sWhy.empty() && rvStop::Requested())
    {
        _bStopped = true; // its upload heard the stop
        return notDrawn();
    }
    if (!sWhy.empty())
    {
        Unusable(sPlace, sPlace + ": GL could not hold its vertices and indices (" + sWhy + ")");
        return notDrawn();
    }
    prim._nPositionBuffer = names[kPosition];
    prim._nNormalBuffer = names[kNormal];
    prim._nTexCoordBuffer = names[kTexCoord];
    prim._nJointsBuffer = names[kJoints];
    prim._nWeightsBuffer = names[kWeights];
    prim._nIndexBuffer = names[kIndices];

    glGenVertexArrays(1, &prim._nVertexArray);
    glBindVertexArray(prim._nVertexArray);
    for (int u = kPosition; u < kIndices; ++u)
    {
        const Use& use = uses[u];
        if (!use.view.ok || use.location < 0) continue;
        glBindBuffer(GL_ARRAY_BUFFER, names[u]);
        const void* pOffset = reinterpret_cast<const void*>(uintptr_t(use.offset));
        if (use.integer)
            glVertexAttribIPointer(GLuint(use.location), use.components, GLenum(use.view.componentType),
                                   GLsizei(use.view.stride), pOffset);
        else
            glVertexAttribPointer(GLuint(use.location), use.components, GLenum(use.view.componentType),
                                  use.view.normalized ? GL_TRUE : GL_FALSE, GLsizei(use.view.stride),
                                  pOffset);
        glEnableVertexAttribArray(GLuint(use.location));
    }
    if (names[kIndices]) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names[kIndices]);
    prim._nIndexOffset = uses[kIndices].offset;
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

size_t rvGLTFModel::GLBuffers() const
{
    return _pBuffers ? _pBuffers->Count() : 0;
}

uint64_t rvGLTFModel::GLBytes() const
{
    return _pBuffers ? _pBuffers->Bytes() : 0;
}

std::pair<const unsigned char*, size_t> rvGLTFModel::BufferBytes(int b) const
{
    if (!_pParsed) return {nullptr, 0};
    const rvGLTFAccessors::Bytes bytes = _pParsed->accessors.Buffer(*_pData, b);
    return {bytes.p, bytes.n};
}

void rvGLTFModel::Draw()
{
    // A stop asked for is heard between two draws: a model of many large primitives takes seconds
    // on a software renderer, and the frame it is drawn in is not shown then.
    bool bFirst = true;
    for (Mesh* mesh : _apMeshes)
        for (const Primitive* p : mesh->_apPrimitives)
        {
            if (!p->_nVertexArray) continue;
            if (!bFirst && rvStop::Requested()) return;
            bFirst = false;
            glBindVertexArray(p->_nVertexArray);
            if (p->_nIndexCount > 0)
                glDrawElements(p->_eMode, p->_nIndexCount, p->_eIndexType, p->IndexOffset());
            else if (p->_eIndexType == 0 && p->_nVertexCount > 0)
                glDrawArrays(p->_eMode, 0, p->_nVertexCount);
            glBindVertexArray(0);
        }
}
