// A glTF model's scene: its node tree walked and its meshes uploaded on the way, its skins and
// animations read, and its nodes posed, sampled and cross-faded.
#include "rvGLTFModelParts.h"

#include "Loader/rvSharedAssets.h"
#include "rvStop.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
using AccessorView = rvGLTFView;

std::string Shown(float f)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%g", double(f));
    return sz;
}

// An accessor's elements as a message names them ("VEC3 of float").
std::string ElementsOf(const tinygltf::Model& m, int n)
{
    const tinygltf::Accessor& acc = m.accessors[size_t(n)];
    return std::string(rvGLTFTypeName(acc.type)) + " of " + rvGLTFComponentName(acc.componentType);
}

glm::quat ToQuat(const glm::vec4& v)
{
    return glm::quat(v.w, v.x, v.y, v.z);
}

glm::vec4 FromQuat(const glm::quat& q)
{
    return glm::vec4(q.x, q.y, q.z, q.w);
}

// The interval k of a sampler holding time t, and the fraction f of t in it.
bool IntervalAt(const rvGLTFModel::Sampler& s, size_t k, float t, float& f)
{
    const float t0 = s._aTimes[k], t1 = s._aTimes[k + 1];
    if (!(t0 <= t && t <= t1)) return false;
    f = (t - t0) / (t1 - t0);
    if (!(f > 0.0f)) f = 0.0f;
    return f <= 1.0f;
}

// The sampler's value in interval k at fraction f, by the channel's path.
glm::vec4 Interpolate(const rvGLTFModel::Sampler& s, size_t k, float f, int path)
{
    const glm::vec4& a = s._aValues[k];
    const glm::vec4& b = s._aValues[k + 1];
    if (s._eInterpolation == rvGLTFModel::INTERP_STEP) return f >= 1.0f ? b : a;
    switch (path)
    {
    case rvGLTFModel::PATH_TRANSLATION:
    case rvGLTFModel::PATH_SCALE:
        return glm::mix(a, b, f);
    case rvGLTFModel::PATH_ROTATION:
        return FromQuat(glm::slerp(ToQuat(a), ToQuat(b), f));
    default:
        return a;
    }
}

// The key of a channel's node and path in Animation::_channelsOf.
uint64_t ChannelKey(const rvGLTFModel::Channel& ch)
{
    return uint64_t(uint32_t(ch._pTarget->_nIndex)) << 8 | uint64_t(uint8_t(ch._ePath));
}

bool Usable(const rvGLTFModel::Sampler& s)
{
    return s._aTimes.size() >= 2 && s._aTimes.size() <= s._aValues.size();
}

int PathOf(const std::string& path)
{
    if (path == "translation") return rvGLTFModel::PATH_TRANSLATION;
    if (path == "rotation") return rvGLTFModel::PATH_ROTATION;
    if (path == "scale") return rvGLTFModel::PATH_SCALE;
    if (path == "weights") return rvGLTFModel::PATH_WEIGHTS;
    return rvGLTFModel::PATH_INVALID;
}

// Why channel ch of anim (its channels before it listed) is not played, "" when it is: its
// sampler's values (accessor nOutput of m) are not of its path's type, its node is given by a
// matrix, or an earlier channel moves the same.
std::string WhyNotPlayed(const tinygltf::Model& m, const rvGLTFAccessors& accessors,
                         const rvGLTFModel::Animation& anim, const rvGLTFModel::Channel& ch, int nOutput)
{
    const char* const pszPath = ch._ePath == rvGLTFModel::PATH_TRANSLATION ? "translation"
                                : ch._ePath == rvGLTFModel::PATH_ROTATION  ? "rotation"
                                : ch._ePath == rvGLTFModel::PATH_SCALE     ? "scale"
                                                                           : nullptr;
    if (!pszPath) return std::string(); // weights, or a path glTF has not: nothing is moved
    const std::string sNode = "node " + std::to_string(ch._pTarget->_nIndex);
    // A translation or a scale takes three numbers, a rotation four.
    const int nComponents = ch._ePath == rvGLTFModel::PATH_ROTATION ? 4 : 3;
    const AccessorView out = accessors.View(m, nOutput);
    if (out.ok && out.components != nComponents)
        return "accessor " + std::to_string(nOutput) + ": keys of type " + ElementsOf(m, nOutput) +
               " for the " + pszPath + " of " + sNode + "; only VEC" + std::to_string(nComponents) +
               " is read";
    // A node given by a matrix is not posed by its parts.
    if (m.nodes[size_t(ch._pTarget->_nIndex)].matrix.size() == 16)
        return sNode + " is given by a matrix; only one of a translation, rotation and scale is moved";
    const auto same = anim._channelsOf.find(ChannelKey(ch));
    if (same != anim._channelsOf.end() && !same->second.empty())
        return "moves the " + std::string(pszPath) + " of " + sNode +
               " as an earlier channel does; the first is played";
    return std::string();
}

glm::vec4 RestValue(const rvGLTFModel::Node* node, int path)
{
    switch (path)
    {
    case rvGLTFModel::PATH_TRANSLATION:
        return glm::vec4(node->_vRestTranslation, 0.0f);
    case rvGLTFModel::PATH_ROTATION:
        return FromQuat(node->_qRestRotation);
    case rvGLTFModel::PATH_SCALE:
        return glm::vec4(node->_vRestScale, 0.0f);
    default:
        return glm::vec4(1.0f);
    }
}
} // namespace

void rvGLTFModel::UpdatePose()
{
    // Every local matrix first, so that no joint sees a parent posed a frame late; then every world
    // matrix from the roots down, each once (_apNodes lists a node after its children: read
    // backwards, a parent comes before them); then the joints of every mesh.
    for (Node* node : _apNodes)
        ComputeLocalMatrix(node);
    for (auto it = _apNodes.rbegin(); it != _apNodes.rend(); ++it)
        (*it)->_mWorld = (*it)->_pParent ? (*it)->_pParent->_mWorld * (*it)->_mLocal : (*it)->_mLocal;
    for (Node* node : _apNodes)
        if (node->_pMesh) UpdateMesh(node);
}

void rvGLTFModel::BuildScene(const std::vector<int>& aRoots)
{
    // The tree is walked with a stack of its own, not by recursion: a file may chain any number of
    // nodes. A node is made when it is reached, its children are walked in order, then its mesh is
    // uploaded and the node listed (after its children: _apNodes).
    struct Step
    {
        Node* node;
        size_t nNextChild;
    };
    std::vector<bool> built(_pData->nodes.size(), false);
    std::vector<Step> stack;
    for (int root : aRoots)
    {
        if (Node* node = MakeNode(root, nullptr, built)) stack.push_back({node, 0});
        while (!stack.empty())
        {
            Step& step = stack.back();
            const std::vector<int>& aChildren = _pData->nodes[size_t(step.node->_nIndex)].children;
            if (step.nNextChild < aChildren.size())
            {
                Node* parent = step.node;
                const int child = aChildren[step.nNextChild++];
                if (Node* node = MakeNode(child, parent, built)) stack.push_back({node, 0});
                continue;
            }
            FinishNode(step.node);
            stack.pop_back();
        }
    }
}

rvGLTFModel::Node* rvGLTFModel::MakeNode(int index, Node* parent, std::vector<bool>& built)
{
    // A node listed twice (or a cycle in the children) is built once.
    if (index < 0 || size_t(index) >= built.size())
    {
        Unusable("node", index, "is out of range");
        return nullptr;
    }
    if (built[size_t(index)])
    {
        Unusable("node", index, "is reached twice (a cycle, or a child of two parents)");
        return nullptr;
    }
    built[size_t(index)] = true;
    const tinygltf::Node& src = _pData->nodes[size_t(index)];

    Node* node = new Node;
    node->_nIndex = index;
    node->_pParent = parent;
    node->_nSkin = (src.skin >= 0 && size_t(src.skin) < _pData->skins.size()) ? src.skin : -1;
    // A skin moves the vertices of its mesh by their joints and weights: on a mesh where no primitive
    // has them it moves nothing, and the mesh is drawn as it is (a mesh of no primitives draws nothing
    // to move).
    if (node->_nSkin >= 0 && src.mesh >= 0 && size_t(src.mesh) < _pData->meshes.size())
    {
        const auto& aPrimitives = _pData->meshes[size_t(src.mesh)].primitives;
        const bool bSkinned =
            std::any_of(aPrimitives.begin(), aPrimitives.end(),
                        [](const tinygltf::Primitive& p)
                        { return p.attributes.count("JOINTS_0") && p.attributes.count("WEIGHTS_0"); });
        if (!aPrimitives.empty() && !bSkinned)
        {
            const std::string sNode = "node " + std::to_string(index);
            Unusable(sNode + " skin", sNode + " skin " + std::to_string(src.skin) + ": mesh " +
                                          std::to_string(src.mesh) +
                                          " has no JOINTS_0 and WEIGHTS_0 for it to move");
            node->_nSkin = -1;
        }
    }
    if (src.matrix.size() == 16)
    {
        for (int i = 0; i < 16; ++i)
            glm::value_ptr(node->_mLocal)[i] = float(src.matrix[size_t(i)]);
        node->_bMatrix = true;
    }
    else
    {
        if (src.translation.size() == 3)
            node->_vTranslation = glm::vec3(src.translation[0], src.translation[1], src.translation[2]);
        if (src.rotation.size() == 4)
            node->_qRotation = glm::quat(float(src.rotation[3]), float(src.rotation[0]),
                                         float(src.rotation[1]), float(src.rotation[2]));
        if (src.scale.size() == 3) node->_vScale = glm::vec3(src.scale[0], src.scale[1], src.scale[2]);
        ComputeLocalMatrix(node);
    }
    node->_vRestTranslation = node->_vTranslation;
    node->_qRestRotation = node->_qRotation;
    node->_vRestScale = node->_vScale;
    return node;
}

void rvGLTFModel::FinishNode(Node* node)
{
    const tinygltf::Node& src = _pData->nodes[size_t(node->_nIndex)];
    if (src.mesh >= 0 && size_t(src.mesh) >= _pData->meshes.size())
        Unusable("mesh", src.mesh, "is out of range");
    if (!_bStopped && src.mesh >= 0 && size_t(src.mesh) < _pData->meshes.size() && rvStop::Requested())
        _bStopped = true;
    if (!_bStopped && src.mesh >= 0 && size_t(src.mesh) < _pData->meshes.size())
    {
        Mesh* mesh = new Mesh;
        mesh->_pUpload = UploadMesh(src.mesh, node->_nSkin);
        for (const Primitive& p : mesh->_pUpload->aPrimitives)
            mesh->_apPrimitives.push_back(&p);
        _apMeshes.push_back(mesh);
        node->_pMesh = mesh;
    }

    _apNodes.push_back(node);
    if (node->_pParent)
        node->_pParent->_apChildren.push_back(node);
    else
        _apRoots.push_back(node);
}

struct rvGLTFModel::Keys : rvSharedAsset
{
    std::vector<std::vector<Sampler>> aaSamplers; // by animation
    std::vector<glm::vec2> aRanges;               // first and last key time, by animation
};

void rvGLTFModel::LoadAnimations()
{
    // The keys are read once for every model of the file; what they cannot use is noted by the
    // model that reads them.
    const std::shared_ptr<const Keys> keys = rvSharedAssets::GetByKey<Keys>(
        "glTF keys", _sFileKey, _sParseShape,
        [&]
        {
            auto p = std::make_shared<Keys>();
            for (const tinygltf::Animation& src : _pData->animations)
            {
                std::vector<Sampler>& samplers = p->aaSamplers.emplace_back();
                float start = FLT_MAX, end = -FLT_MAX;
                for (const tinygltf::AnimationSampler& ss : src.samplers)
                {
                    const std::string sPlace = "animation " + std::to_string(p->aaSamplers.size() - 1) +
                                               " sampler " + std::to_string(samplers.size());
                    Sampler& s = samplers.emplace_back();
                    std::string why;
                    const AccessorView in = _pParsed->accessors.View(*_pData, ss.input, &why);
                    if (!in.ok) Unusable(sPlace, sPlace + ": " + why);
                    // Key times are floats, one a key: of another type the sampler is not played.
                    const bool bTimes =
                        in.components == 1 && in.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT;
                    if (in.ok && !bTimes)
                        Unusable(sPlace, sPlace + ": accessor " + std::to_string(ss.input) +
                                             ": key times of type " + ElementsOf(*_pData, ss.input) +
                                             "; only SCALAR of float is read");
                    if (in.ok && bTimes)
                        for (size_t i = 0; i < in.count; ++i)
                        {
                            const float t = in.Float(i, 0);
                            if (!std::isfinite(t))
                            {
                                Unusable(sPlace, sPlace + ": accessor " + std::to_string(ss.input) +
                                                     ": key time " + std::to_string(i) +
                                                     " holds a number that is not finite");
                                s._aTimes.clear();
                                break;
                            }
                            // Key times increase (a sparse part may have put one out of order): a
                            // sampler whose times do not is not played.
                            if (i > 0 && !(t > s._aTimes.back()))
                            {
                                Unusable(sPlace, sPlace + ": accessor " + std::to_string(ss.input) +
                                                     ": key time " + Shown(t) + " follows " +
                                                     Shown(s._aTimes.back()) + " (they increase)");
                                s._aTimes.clear();
                                break;
                            }
                            s._aTimes.push_back(t);
                        }
                    for (const float t : s._aTimes)
                    {
                        start = std::min(start, t);
                        end = std::max(end, t);
                    }
                    if (ss.interpolation == "STEP") s._eInterpolation = INTERP_STEP;
                    if (ss.interpolation == "CUBICSPLINE") s._eInterpolation = INTERP_CUBICSPLINE;
                    // A cubic spline joins two keys or more.
                    if (s._eInterpolation == INTERP_CUBICSPLINE && s._aTimes.size() == 1)
                    {
                        Unusable(sPlace, sPlace + ": accessor " + std::to_string(ss.input) +
                                             ": 1 key time; a CUBICSPLINE takes 2 or more");
                        s._aTimes.clear();
                    }
                    const AccessorView out = _pParsed->accessors.View(*_pData, ss.output, &why);
                    if (in.ok && !out.ok) Unusable(sPlace, sPlace + ": " + why);
                    if (!out.ok || out.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT ||
                        (out.components != 3 && out.components != 4))
                        continue;
                    // Cubic-spline keys come as (in-tangent, value, out-tangent): the values are
                    // kept and joined linearly.
                    const size_t first = s._eInterpolation == INTERP_CUBICSPLINE ? 1 : 0;
                    const size_t step = s._eInterpolation == INTERP_CUBICSPLINE ? 3 : 1;
                    // Each key time has its value (three with a cubic spline): more or fewer, and
                    // which value goes with which time is not known; the sampler is not played.
                    if (!s._aTimes.empty() && out.count != s._aTimes.size() * step)
                    {
                        Unusable(sPlace, sPlace + ": accessor " + std::to_string(ss.output) + ": holds " +
                                             std::to_string(out.count) +
                                             (out.count == 1 ? " value" : " values") + " for " +
                                             std::to_string(s._aTimes.size()) + " key times" +
                                             (step == 3 ? " (three a key time with CUBICSPLINE)" : ""));
                        s._aTimes.clear();
                        continue;
                    }
                    // A value at an infinity (or NaN) would take its node nowhere.
                    const int64_t nBad = rvGLTFFirstNotFinite(out);
                    if (!s._aTimes.empty() && nBad >= 0)
                    {
                        Unusable(sPlace, sPlace + ": accessor " + std::to_string(ss.output) + ": value " +
                                             std::to_string(nBad) + " holds a number that is not finite");
                        s._aTimes.clear();
                        continue;
                    }
                    for (size_t i = first; i < out.count; i += step)
                        s._aValues.emplace_back(out.Float(i, 0), out.Float(i, 1), out.Float(i, 2),
                                                out.components == 4 ? out.Float(i, 3) : 0.0f);
                }
                if (start > end) start = end = 0.0f; // no key times at all
                p->aRanges.emplace_back(start, end);
            }
            p->bUsable = true;
            return p;
        });
    for (size_t a = 0; a < _pData->animations.size() && a < keys->aaSamplers.size(); ++a)
    {
        const tinygltf::Animation& src = _pData->animations[a];
        _aAnimations.emplace_back();
        Animation& anim = _aAnimations.back();
        if (src.name.empty())
            std::snprintf(anim._szName, sizeof(anim._szName), "Anim:%d", int(_aAnimations.size() - 1));
        else
            std::snprintf(anim._szName, sizeof(anim._szName), "%s", src.name.c_str());
        anim._pSamplers = std::shared_ptr<const std::vector<Sampler>>(keys, &keys->aaSamplers[a]);
        anim._fStart = keys->aRanges[a].x;
        anim._fEnd = keys->aRanges[a].y;
        const size_t nSamplers = anim._pSamplers->size();
        for (const tinygltf::AnimationChannel& sc : src.channels)
        {
            Node* target = FindNode(sc.target_node);
            if (sc.sampler < 0 || size_t(sc.sampler) >= nSamplers)
                Unusable("animation sampler", sc.sampler, "is out of range");
            else if (!target && sc.target_node >= 0 && size_t(sc.target_node) >= _pData->nodes.size())
                Unusable("animated node", sc.target_node, "is out of range");
            // A node of the file outside the scene drawn moves nothing drawn: its channels are dropped
            // unsaid (a file may animate the nodes of all its scenes).
            if (!target || sc.sampler < 0 || size_t(sc.sampler) >= nSamplers) continue;
            Channel ch;
            ch._ePath = PathOf(sc.target_path);
            ch._pTarget = target;
            ch._nSampler = sc.sampler;
            const std::string sWhy =
                WhyNotPlayed(*_pData, _pParsed->accessors, anim, ch, src.samplers[size_t(sc.sampler)].output);
            if (!sWhy.empty())
            {
                const std::string sPlace = "animation " + std::to_string(a) + " channel " +
                                           std::to_string(&sc - src.channels.data());
                Unusable(sPlace, sPlace + ": " + sWhy);
                continue;
            }
            anim._channelsOf[ChannelKey(ch)].push_back(anim._aChannels.size());
            anim._aChannels.push_back(ch);
        }
    }
}

void rvGLTFModel::LoadSkins()
{
    _aSkins.resize(_pData->skins.size());
    for (size_t i = 0; i < _pData->skins.size(); ++i)
    {
        const tinygltf::Skin& src = _pData->skins[i];
        Skin& skin = _aSkins[i];
        if (src.name.empty())
            std::snprintf(skin._szName, sizeof(skin._szName), "Skin:%d", int(i));
        else
            std::snprintf(skin._szName, sizeof(skin._szName), "%s", src.name.c_str());
        for (int joint : src.joints)
            skin._apJoints.push_back(FindNode(joint));
        std::string why;
        const AccessorView ibm = _pParsed->accessors.View(*_pData, src.inverseBindMatrices, &why);
        const std::string sSkin = "skin " + std::to_string(i);
        const std::string sAccessor = sSkin + ": accessor " + std::to_string(src.inverseBindMatrices);
        if (ibm.ok && (ibm.components != 16 || ibm.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT))
            why = sAccessor + ": inverse bind matrices of type " +
                  ElementsOf(*_pData, src.inverseBindMatrices) + "; only MAT4 of float is read";
        else if (ibm.ok && ibm.count < src.joints.size())
            why = sAccessor + ": holds " + std::to_string(ibm.count) +
                  (ibm.count == 1 ? " inverse bind matrix for " : " inverse bind matrices for ") +
                  std::to_string(src.joints.size()) + " joints";
        else if (src.inverseBindMatrices >= 0 && !ibm.ok)
            why = sSkin + ": " + why;
        else
            why.clear();
        if (!why.empty())
        {
            // Matrices it cannot read would take each joint's vertices elsewhere: its meshes are
            // drawn in their bind pose (every joint left where it is bound).
            Unusable(sSkin, why);
            skin._apJoints.assign(skin._apJoints.size(), nullptr);
            continue;
        }
        if (ibm.ok)
            for (size_t m = 0; m < ibm.count; ++m)
            {
                glm::mat4 mat;
                for (int c = 0; c < 16; ++c)
                    glm::value_ptr(mat)[c] = ibm.Float(m, c);
                // One that is not finite would take its joint's vertices nowhere: they keep their
                // bind pose.
                bool bFinite = true;
                for (int c = 0; c < 16; ++c)
                    bFinite = bFinite && std::isfinite(glm::value_ptr(mat)[c]);
                if (!bFinite)
                {
                    Unusable("skin " + std::to_string(i), "skin " + std::to_string(i) + ": accessor " +
                                                              std::to_string(src.inverseBindMatrices) +
                                                              ": inverse bind matrix " + std::to_string(m) +
                                                              " holds a number that is not finite");
                    mat = glm::mat4(1.0f);
                }
                skin._amInverseBind.push_back(mat);
            }
    }
}

void rvGLTFModel::ComputeLocalMatrix(Node* node)
{
    if (node->_bMatrix) return;
    node->_mLocal = glm::translate(glm::mat4(1.0f), node->_vTranslation) * glm::mat4_cast(node->_qRotation) *
                    glm::scale(glm::mat4(1.0f), node->_vScale);
}

glm::mat4 rvGLTFModel::ComputeWorldMatrix(Node* node)
{
    ComputeLocalMatrix(node);
    glm::mat4 world = node->_mLocal;
    for (Node* p = node->_pParent; p; p = p->_pParent)
        world = p->_mLocal * world;
    return world;
}

void rvGLTFModel::UpdateMesh(Node* node)
{
    Mesh* mesh = node->_pMesh;
    mesh->_mWorld = node->_mWorld;
    if (!node->_pSkin) return;
    const Skin& skin = *node->_pSkin;
    const glm::mat4 inverseWorld = glm::inverse(node->_mWorld);
    const size_t count = std::min<size_t>(skin._apJoints.size(), MAX_JOINTS);
    mesh->_amJoints.resize(count);
    for (size_t j = 0; j < count; ++j)
    {
        const glm::mat4 ibm = j < skin._amInverseBind.size() ? skin._amInverseBind[j] : glm::mat4(1.0f);
        mesh->_amJoints[j] =
            skin._apJoints[j] ? inverseWorld * skin._apJoints[j]->_mWorld * ibm : glm::mat4(1.0f);
    }
    mesh->_nJoints = int32_t(count);
}

rvGLTFModel::Node* rvGLTFModel::FindNode(int index)
{
    return index >= 0 && size_t(index) < _apNodeAt.size() ? _apNodeAt[size_t(index)] : nullptr;
}

void rvGLTFModel::ApplyValue(Node* node, int path, const glm::vec4& value)
{
    switch (path)
    {
    case PATH_TRANSLATION:
        node->_vTranslation = glm::vec3(value);
        break;
    case PATH_ROTATION:
        node->_qRotation = ToQuat(value);
        break;
    case PATH_SCALE:
        node->_vScale = glm::vec3(value);
        break;
    default:
        return;
    }
    node->_bMatrix = false; // posed by its parts from now on
}

bool rvGLTFModel::SampleAnimation(unsigned index, float time)
{
    if (index >= _aAnimations.size()) return true;
    const Animation& anim = _aAnimations[index];
    const float t = std::max(anim._fStart, std::min(time, anim._fEnd));
    bool applied = false;
    for (const Channel& ch : anim._aChannels)
    {
        const Sampler& s = (*anim._pSamplers)[size_t(ch._nSampler)];
        if (!Usable(s)) continue;
        for (size_t k = 0; k + 1 < s._aTimes.size(); ++k)
        {
            float f = 0.0f;
            if (!IntervalAt(s, k, t, f)) continue;
            ApplyValue(ch._pTarget, ch._ePath, Interpolate(s, k, f, ch._ePath));
            applied = true;
        }
    }
    if (applied) UpdatePose();
    return t >= anim._fEnd;
}

bool rvGLTFModel::SampleChannel(const Animation& anim, const Channel& channel, float time,
                                glm::vec4& value) const
{
    const auto found = anim._channelsOf.find(ChannelKey(channel));
    if (found == anim._channelsOf.end()) return false;
    for (const size_t nChannel : found->second)
    {
        const Channel& ch = anim._aChannels[nChannel];
        const Sampler& s = (*anim._pSamplers)[size_t(ch._nSampler)];
        if (!Usable(s)) continue;
        for (size_t k = 0; k + 1 < s._aTimes.size(); ++k)
        {
            float f = 0.0f;
            if (s._aTimes[k + 1] <= s._aTimes[k] || !IntervalAt(s, k, time, f)) continue;
            value = Interpolate(s, k, f, ch._ePath);
            return true;
        }
    }
    return false;
}

bool rvGLTFModel::SampleBlendedAnimation(unsigned from, unsigned to, float time, float blendDuration)
{
    if (from >= _aAnimations.size() || to >= _aAnimations.size()) return true;
    const Animation& a = _aAnimations[from];
    const Animation& b = _aAnimations[to];
    const float half = blendDuration / 2.0f;
    const float tb = std::max(b._fStart, b._fStart + time - a._fEnd);
    float ta = std::max(a._fStart, time);
    if (ta >= a._fEnd)
    {
        ta = a._fEnd;
        _fBlend = 1.0f;
    }
    else if (ta >= a._fEnd - half)
        _fBlend = std::max(0.0f, std::min(1.0f, 1.0f - (a._fEnd - time) / half));

    if (_fBlend == 0.0f) return SampleAnimation(from, time);

    bool applied = false;
    for (const Channel& ch : b._aChannels)
    {
        const Sampler& s = (*b._pSamplers)[size_t(ch._nSampler)];
        if (!Usable(s)) continue;
        for (size_t k = 0; k + 1 < s._aTimes.size(); ++k)
        {
            float f = 0.0f;
            if (s._aTimes[k + 1] <= s._aTimes[k] || !IntervalAt(s, k, tb, f)) continue;
            const glm::vec4 vb = Interpolate(s, k, f, ch._ePath);
            // A node the left animation does not move starts from its rest pose.
            glm::vec4 va = RestValue(ch._pTarget, ch._ePath);
            SampleChannel(a, ch, ta, va);
            if (ch._ePath == PATH_ROTATION)
                ApplyValue(ch._pTarget, ch._ePath, FromQuat(glm::slerp(ToQuat(va), ToQuat(vb), _fBlend)));
            else
                ApplyValue(ch._pTarget, ch._ePath, va + (vb - va) * _fBlend);
            applied = true;
        }
    }
    if (applied) UpdatePose();
    if (time - (a._fEnd - a._fStart) >= b._fStart + half)
    {
        _fBlend = 0.0f;
        return true;
    }
    return false;
}

void rvGLTFModel::ResetPose()
{
    _fBlend = 0.0f;
    for (Node* node : _apNodes)
        if (node)
        {
            node->_qRotation = node->_qRestRotation;
            node->_vTranslation = node->_vRestTranslation;
            node->_vScale = node->_vRestScale;
        }
    UpdatePose();
}
