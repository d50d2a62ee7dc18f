#pragma once
// What the parts of the glTF model reader share, not for its users: rvGLTFModel.cpp reads a model's
// file and parses it, rvGLTFNumbers.cpp checks the numbers and references of its JSON before the
// parser reads it, rvGLTFScene.cpp walks its scene and poses, animates and skins its nodes, and
// rvGLTFUpload.cpp checks and uploads its primitives and draws them.

#include "rvGLTFAccessor.h"
#include "rvGLTFBuffers.h"
#include "rvGLTFModel.h"

#include <tiny_gltf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Json
{
class Value;
}

// A buffer of a model as read beside the parser (rvGLTFModel.cpp).
struct rvGLTFBufferRead
{
    std::shared_ptr<const rvGLTFBytes> pBytes; // shared with every model naming the same file
    uint64_t nLength = 0;                      // the model's "byteLength": at most the bytes held
};

struct rvGLTFModel::Parsed : rvSharedAsset
{
    tinygltf::Model data;
    std::vector<std::pair<int, std::string>> aImageWhy;   // images that cannot be read: index, URI and why
    std::map<std::pair<int, int>, std::string> aBadModes; // mesh and primitive: a mode none of glTF's
    rvGLTFAccessors accessors;
    std::vector<std::pair<std::string, std::string>> aDropped; // references taken out: place, what is said
    std::vector<rvGLTFBufferRead> aBuffers; // by index: the bytes read beside the parser
};

struct rvGLTFModel::Upload : rvSharedAsset
{
    std::vector<Primitive> aPrimitives;
    // The buffers their vertex arrays draw from, deleted after them (with the file's last upload).
    std::shared_ptr<const rvGLTFBuffers> pBuffers;
    ~Upload(); // deletes the vertex arrays
};

// The references between a model's nodes, meshes, skins, cameras, scenes and animations that the
// parser would hold otherwise than the file writes them (in an int: 4294967296 as mesh 0; -1 as
// none; 2.5 or "2" refused or dropped), or that name what no later check names (a skin, camera,
// joint, skeleton or material past its list), taken out of root before the parser reads it, each
// noted in aDropped by its place and what is said of it, as text (what root was read from) writes
// it ("node 3 mesh 4294967296 is out of range"). A node goes without its mesh, skin or camera, a
// scene or node without the root or child, a skin without its skeleton and a joint is none (the
// others keep their numbers), a channel is skipped, and the model's first scene is shown. A
// reference past its list the parser holds as written is left to the checks of the load, which
// name it so; the accessors' numbers are rvGLTFAccessors::TakeApart's.
void rvGLTFDropBadReferences(Json::Value& root, const std::string& text,
                             std::vector<std::pair<std::string, std::string>>& aDropped);
