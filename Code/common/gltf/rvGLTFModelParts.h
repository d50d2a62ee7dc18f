#pragma once
// What the parts of the glTF model reader share, not for its users: rvGLTFModel.cpp reads a model's
// file and parses it, rvGLTFNumbers.cpp checks the numbers and references of its JSON before the
// parser reads it, rvGLTFScene.cpp walks its scene and poses, animates and skins its nodes, and
// rvGLTFUpload.cpp checks and uploads its primitives and draws them.

#include "rvGLTFAccessor.h"
#include "rvGLTFBuffers.h"
#include "rvGLTFModel.h"
#include "rvGLTFNumbers.h"

#include <tiny_gltf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
    std::map<std::pair<int, int>, std::string> aBadModes; // mesh and primitive: a mode not glTF's, why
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
