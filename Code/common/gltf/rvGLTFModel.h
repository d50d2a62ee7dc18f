#pragma once
// A glTF 2.0 model in memory and on the GPU: the node tree of one scene, skins,
// animations sampled (or cross-faded) at a time, per-mesh joint matrices, and every
// primitive uploaded into a vertex array (but one that cannot be drawn as its file says, or whose
// draw would read past what its file holds: named for its cause and not drawn; a model left with
// no primitive to draw is refused). The caller binds its program before Draw and
// writes the attribute locations its program uses before Load. The models of one file share
// what does not change (rvSharedAssets): the file parsed, its GL buffers (one per file it reads its
// buffers from, shared with every model naming that file: rvGLTFBuffers), the vertex arrays of
// each mesh (for the same attribute locations) and the animations' keys; each keeps its own pose.
// What a model asks of GL in all is bounded (_nMaxGLBytes): a primitive past the bound is named and
// not drawn; what all models ask together is bounded too (rvGLTFBuffers::kMaxSharedGLBytes): a
// model past it is refused, its reason naming the bound. A stop asked for (rvStop::Requested, looked at
// before each mesh and primitive) ends the load: the model is left empty.

#include "rvDataPath.h"
#include "rvGLTFUri.h"
#include "rvNamedList.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tinygltf
{
class Model;
struct Primitive;
} // namespace tinygltf
class rvGLTFBuffers;

class rvGLTFModel
{
public:
    enum
    {
        MAX_JOINTS = 128
    };
    // What one model may ask of GL by default, in bytes (its buffers: it makes no texture); what
    // all of them may ask together is rvGLTFBuffers::kMaxSharedGLBytes.
    static constexpr uint64_t kMaxGLBytes = uint64_t(256) << 20;
    // What a data URI may hold by default, decoded.
    static constexpr uint64_t kMaxDataUriBytes = kGLTFMaxDataUriBytes;
    // Channel paths.
    enum
    {
        PATH_INVALID = 0,
        PATH_TRANSLATION = 1,
        PATH_ROTATION = 2,
        PATH_SCALE = 3,
        PATH_WEIGHTS = 4
    };
    // How a sampler moves between its keys.
    enum
    {
        INTERP_LINEAR = 0,
        INTERP_STEP = 1,
        INTERP_CUBICSPLINE = 2
    };

    struct Skin;

    // The buffers are the files' (rvGLTFBuffers): one GL buffer holds one file's bytes whole, the
    // same name in every primitive and model that draws from that file (an attribute reads it from
    // the offset its vertex array says, the indices from _nIndexOffset); 0 for an attribute the
    // primitive does not upload.
    struct Primitive
    {
        uint32_t _nVertexArray = 0;
        uint32_t _nIndexBuffer = 0;
        uint32_t _nPositionBuffer = 0;
        uint32_t _nNormalBuffer = 0;
        uint32_t _nJointsBuffer = 0;
        uint32_t _nWeightsBuffer = 0;
        uint32_t _nTexCoordBuffer = 0;
        uint32_t _eIndexType = 0; // GL type of the indices, 0 without an index accessor
        int32_t _nIndexCount = 0;
        int32_t _nVertexCount = 0; // drawn as arrays when there are no indices
        uint32_t _eMode = 4;       // GL primitive mode (glTF modes match GL's)
        uint64_t _nIndexOffset = 0; // of the first index in _nIndexBuffer, in bytes
        // What glDrawElements is handed for the first index.
        const void* IndexOffset() const { return reinterpret_cast<const void*>(uintptr_t(_nIndexOffset)); }
    };

    // The primitives of one mesh of a file as uploaded, shared by every model of that file loaded
    // with the same attribute locations (their GL objects deleted with the last).
    struct Upload;

    struct Mesh
    {
        std::vector<const Primitive*> _apPrimitives; // _pUpload's
        std::shared_ptr<const Upload> _pUpload;
        glm::mat4 _mWorld = glm::mat4(1.0f);
        std::vector<glm::mat4> _amJoints; // _nJoints of them, none for a mesh without a skin
        int32_t _nJoints = 0;
    };

    struct Node
    {
        glm::quat _qRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f); // (w, x, y, z) ctor: identity
        glm::vec3 _vTranslation = glm::vec3(0.0f);
        glm::vec3 _vScale = glm::vec3(1.0f);
        glm::mat4 _mLocal = glm::mat4(1.0f);
        glm::mat4 _mWorld = glm::mat4(1.0f); // of the last pose (UpdatePose)
        // The pose the file gives (what a cross-fade starts from for channels the left
        // animation does not have).
        glm::quat _qRestRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        glm::vec3 _vRestTranslation = glm::vec3(0.0f);
        glm::vec3 _vRestScale = glm::vec3(1.0f);
        bool _bMatrix = false; // given by a "matrix": _mLocal is kept until an animation poses it
        Node* _pParent = nullptr;
        int32_t _nIndex = -1;
        std::vector<Node*> _apChildren;
        Mesh* _pMesh = nullptr;
        Skin* _pSkin = nullptr;
        int32_t _nSkin = -1;
    };

    struct Skin
    {
        char _szName[256] = {};
        std::vector<glm::mat4> _amInverseBind;
        // One entry per joint of the file's skin; null for a joint outside the loaded scene
        // (it keeps its place so that vertex joint indices stay right).
        std::vector<Node*> _apJoints;
    };

    struct Sampler
    {
        std::vector<float> _aTimes;
        std::vector<glm::vec4> _aValues;
        int32_t _eInterpolation = INTERP_LINEAR;
    };

    struct Channel
    {
        int32_t _ePath = PATH_INVALID;
        Node* _pTarget = nullptr;
        int32_t _nSampler = 0;
    };

    struct Animation
    {
        char _szName[256] = {};
        // The keys, shared by every model of the file (read once with it).
        std::shared_ptr<const std::vector<Sampler>> _pSamplers;
        std::vector<Channel> _aChannels;
        // The channels of each node and path (by the key of both), in order: looked up, not searched.
        std::unordered_map<uint64_t, std::vector<size_t>> _channelsOf;
        float _fStart = 0.0f;
        float _fEnd = 0.0f;
    };

    rvGLTFModel();
    ~rvGLTFModel();
    rvGLTFModel(const rvGLTFModel&) = delete;
    rvGLTFModel& operator=(const rvGLTFModel&) = delete;

    bool Load(const rvDataPath& path);
    // Draws every primitive uploaded; a stop asked for (rvStop::Requested) ends it between two.
    void Draw();
    bool SampleAnimation(unsigned index, float time);
    bool SampleBlendedAnimation(unsigned from, unsigned to, float time, float blendDuration);
    Node* FindNode(int index);
    glm::mat4 ComputeWorldMatrix(Node* node);

    // The file as parsed, shared by every model of the file (read once; rvSharedAssets); null
    // when no model is loaded. Only the pose, the skins and the animations are each model's own.
    struct Parsed;
    struct Keys;
    const tinygltf::Model* _pData = nullptr;
    std::shared_ptr<const Parsed> _pParsed;
    std::vector<Mesh*> _apMeshes;
    std::vector<Node*> _apRoots;
    std::vector<Node*> _apNodes;  // each after its children
    std::vector<Node*> _apNodeAt; // by the file's node index (null: in no scene)
    std::vector<Skin> _aSkins;
    std::vector<Animation> _aAnimations;
    bool _bLoaded = false;
    std::string
        _sError; // why the last Load failed ("is missing", "is glTF 1.0; only 2.0 is read"), for a message
    float _fBlend = 0.0f;
    // Every node back in the pose the file gives, no cross-fade under way (as after Load).
    void ResetPose();
    // When clear, Load builds the scene, skins and animations but makes no GL call
    // (primitives keep GL names 0 and Draw draws nothing); set by default.
    bool _bUpload = true;
    // When set (by default), a model with no primitive in its scene is refused ("has no primitive to
    // draw"); clear it for a model read for its nodes and animations alone (a camera's path).
    bool _bNeedsPrimitives = true;
    int32_t _nPositionLocation = -1;
    int32_t _nWeightsLocation = -1;
    int32_t _nJointsLocation = -1;
    int32_t _nNormalLocation = -1;
    int32_t _nTexCoordLocation = -1;
    // The joint poses the program that draws the model holds (written before Load): a primitive with
    // a JOINTS value at or past them, or past its skin's joints, is not drawn.
    int32_t _nJointPoses = MAX_JOINTS;
    // What the model may ask of GL in all (written before Load; its file's models of one bound share
    // their buffers).
    uint64_t _nMaxGLBytes = kMaxGLBytes;
    // The GL buffers its file's models draw from, and the bytes they hold (0 without an upload);
    // what all models hold together is rvGLTFBuffers::SharedCount() and SharedBytes().
    size_t GLBuffers() const;
    uint64_t GLBytes() const;
    // What a data URI may hold, decoded (written before Load): one past it refuses the model.
    uint64_t _nMaxDataUriBytes = kMaxDataUriBytes;
    // The bytes of the file's buffer b as the model reads them (its first byteLength bytes; those
    // of accessors read apart, past the file's buffers); none (null) when out of range.
    std::pair<const unsigned char*, size_t> BufferBytes(int b) const;
    // The primitives the last Load built (those of meshes its file's other models had uploaded are
    // shared, not built), also when it stopped early.
    int _nPrimitivesBuilt = 0;

private:
    // Notes a part of the file that cannot be used ("node 7", "is out of range"; "mesh 2 primitive
    // 0", what it says with its cause): each place once. The first is named on stderr when the load
    // ends with why, the others by their places, the first sixteen of them, and the count of the rest.
    void Unusable(const char* pszWhat, int nIndex, const char* pszWhy);
    void Unusable(const std::string& sPlace, const std::string& sSaid);
    std::string UnusableSaid() const; // the first noted, with the places of the others
    rvNamedList _unusable;            // the places noted
    std::string _sFirstUnusable;

    void Release();
    // The node trees of a scene's roots, walked without recursion (a file may chain any number of
    // nodes): each node made when reached (null: named and skipped), finished after its children.
    void BuildScene(const std::vector<int>& aRoots);
    Node* MakeNode(int index, Node* parent, std::vector<bool>& built);
    void FinishNode(Node* node);
    // skinIndex: the skin of the node the mesh is drawn on, -1 for none.
    void BuildPrimitive(int meshIndex, int primitiveIndex, int skinIndex, Primitive& prim);
    std::shared_ptr<const Upload> UploadMesh(int meshIndex, int skinIndex);
    // Makes the vertex array of a primitive that passed its checks, from the file's buffers.
    void UploadPrimitive(const tinygltf::Primitive& src, const std::string& sPlace, Primitive& prim);
    std::shared_ptr<const rvGLTFBuffers> _pBuffers; // with an upload
    // What the load shares is keyed by: the one look at its file and at each buffer file its parse read
    // (Parsed::sShareKey).
    std::string _sFileKey;
    std::string _sParseShape; // what else than the file shapes its parse (the bound on data URIs)
    std::string _sPastShared; // why the load passed the bound of all models (it is then refused)
    bool _bStopped = false;                         // a stop was heard during the load
    // Why the primitives of the load so far would read past their data, by the accessors they
    // name and the joints they may: checked once however many primitives name them.
    std::map<std::string, std::string> _aReadsPast;
    rvDataPath _path; // of the model loaded
    void LoadAnimations();
    void LoadSkins();
    bool SampleChannel(const Animation& anim, const Channel& channel, float time, glm::vec4& value) const;
    void UpdateMesh(Node* node); // its mesh's world and joint matrices, from the nodes' world matrices
    void UpdatePose();           // all local matrices, then all world matrices, then every mesh
    void ComputeLocalMatrix(Node* node);
    void ApplyValue(Node* node, int path, const glm::vec4& value);
};
