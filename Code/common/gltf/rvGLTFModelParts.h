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

// A buffer of a model as its load describes it and reads it beside the parser (rvGLTFModel.cpp).
struct rvGLTFBufferRead
{
    std::shared_ptr<const rvGLTFBytes> pBytes; // shared with every model naming the same file
    uint64_t nLength = 0;                      // the model's "byteLength": at most the bytes held
    // The file beside the model that holds it (unusable for a data URI or a binary's chunk): first
    // looked at (its key and size as opened, sFileKey empty when it cannot be), read once the model
    // is not refused.
    rvDataPath file;
    std::string sFileKey;
    uint64_t nFileBytes = 0;

    // What it uploads: the key of its GL buffer and its bytes, all of them (a data URI's decoded, a
    // file's whole, whatever the "byteLength"); a file not read yet by its key and size as looked
    // at. The one description of the buffer, which the bound of all models is summed by before
    // any file is read and which the upload sends. Empty (no key) for bytes that cannot be used.
    rvGLTFBuffers::Source Source() const
    {
        if (!pBytes) return {sFileKey, nullptr, sFileKey.empty() ? 0 : nFileBytes};
        if (!pBytes->bUsable) return {};
        return {pBytes->sKey, pBytes->aBytes.data(), uint64_t(pBytes->aBytes.size())};
    }
};

struct rvGLTFModel::Parsed : rvSharedAsset
{
    // What every model of the parse shares is keyed by: its model file's key (from the opening its
    // text is read from) and the key of each buffer file it read, so that a file changed on the
    // disk (one of them rewritten, in place or renamed over) is another load's.
    std::string sShareKey;
    // The buffers that read each buffer file, one for each name a file was read by.
    std::vector<size_t> aFilesRead;
    // Whether every buffer file it read is still the same file at each of those names (a parse held
    // is reused only then).
    bool FilesUnchanged() const;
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
