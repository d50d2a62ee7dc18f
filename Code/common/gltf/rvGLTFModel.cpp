#include "rvGLTFModel.h"
#include "rvGLTFBuffers.h"

#include "Loader/rvLoader.h"
#include "Loader/rvSharedAssets.h"
#include "Factory/rvJson.h"
#include "rvBesidePath.h"
#include "rvDataPath.h"
#include "rvEscape.h"
#include "rvGLTFAccessor.h"
#include "rvGLTFUri.h"
#include "rvMessage.h"
#include "rvNamedList.h"
#include "rvReadFile.h"
#include "rvStop.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <tiny_gltf.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace
{
// A model file or external buffer is read from the disk when it is a regular file of at most
// kMaxDiskFileBytes (a device such as /dev/zero would be read until memory runs out, a FIFO
// waited on for ever) and its path lies inside Data/ (rvDataPath); otherwise nothing is read, and
// *psWhy says why.
bool ReadDiskFile(const rvDataPath& path, std::vector<unsigned char>& out, std::string* psWhy = nullptr)
{
    out.clear();
    if (!path.IsUsable())
    {
        if (psWhy) *psWhy = path.Why();
        return false;
    }
    return rvReadRegularFile(path.DiskPath(), kMaxDiskFileBytes, out, psWhy);
}

// The external files a model names (the URIs of its buffers and images that are no data URIs) are
// looked up from its JSON before the parser runs, by the rule of a file named beside another
// (rvPathBeside): a URI is decoded as RFC 3986 decodes it ("%20" a blank, "+" a plus; a "%" that is
// not followed by two hex digits refuses it), then named relative to the model's folder. A buffer
// is read here (its data URI decoded, a binary's chunk taken), an image (never drawn) only opened.
// The parser is handed no file and no byte: each buffer it reads is an empty data URI, and the
// bytes of buffer i are handed to the accessors by index (rvGLTFAccessors::SetBuffer).
struct BufferRead
{
    std::shared_ptr<const rvGLTFBytes> pBytes; // shared with every model naming the same file
    uint64_t nLength = 0;                      // the model's "byteLength": at most the bytes held
};

// What reading a model's buffers takes from its file: the key of this load's look at it (what
// everything the load shares is keyed by), its path and folder, a binary's chunk (or null) and the
// bound on what a data URI holds.
struct ModelFile
{
    std::string sKey;
    rvDataPath path;
    std::string dir;
    std::shared_ptr<const rvGLTFBytes> pChunk;
    uint64_t nMaxDataUriBytes = kGLTFMaxDataUriBytes;
    // The data URIs taken out of the JSON before it was parsed (rvGLTFCutDataUris), or null.
    const rvGLTFCutJson* pCut = nullptr;
};

// The characters of a string the model's JSON holds, a data URI taken out of it before the parse
// included (empty for a value that is not a string): a view into the JSON or the text as read.
std::string_view UriOf(const Json::Value& uri, const ModelFile& file)
{
    if (!uri.isString()) return std::string_view();
    if (file.pCut)
    {
        // The parser counts its offsets from the text after a byte order mark.
        const size_t nBase = file.pCut->sText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        const auto cut = file.pCut->uris.find(nBase + size_t(uri.getOffsetStart()));
        if (cut != file.pCut->uris.end()) return cut->second;
    }
    const char* pszBegin = nullptr;
    const char* pszEnd = nullptr;
    uri.getString(&pszBegin, &pszEnd);
    return std::string_view(pszBegin, size_t(pszEnd - pszBegin));
}

// Why a load ends without a fault of its file.
const char* const kStoppedWhy = "was not loaded: a stop was asked for";

// The bytes of a file beside a model, read once for every model that names it while one holds
// them: keyed by the file's own path and identity, not by the model's.
std::shared_ptr<const rvGLTFBytes> FileBytes(const rvDataPath& path)
{
    const std::string sKey = rvFileYieldKey(path, true);
    return rvSharedAssets::GetByKey<rvGLTFBytes>("glTF buffer file", sKey, "",
                                                 [&]
                                                 {
                                                     auto p = std::make_shared<rvGLTFBytes>();
                                                     p->sKey = sKey;
                                                     p->bUsable = ReadDiskFile(path, p->aBytes, &p->sWhy);
                                                     if (!p->bUsable && p->sWhy.empty())
                                                         p->sWhy = "cannot be read";
                                                     return p;
                                                 });
}

// The file an external URI names beside the model, with why it cannot be read (empty when it can):
// its path (up to a "?" or "#") decoded, and a URI of a scheme refused. A "data:" URI is not handed
// here.
rvBesidePath UriBeside(const rvDataPath& model, const std::string& uri, std::string* psWhy)
{
    const std::string sScheme = rvGLTFUriScheme(uri);
    if (!sScheme.empty())
    {
        *psWhy = "is of the scheme " + rvQuoted(sScheme + ":") +
                 ", which the reader does not take (only files beside the model and data URIs)";
        return rvBesidePath();
    }
    std::string name;
    const std::string sPath = rvGLTFUriPath(uri);
    const size_t nBad = rvGLTFDecodeUri(sPath, false, &name);
    if (nBad != std::string::npos)
    {
        *psWhy = "has a bad percent escape " + rvQuoted(sPath.substr(nBad, 3)) +
                 " (a \"%\" is followed by two hex digits)";
        return rvBesidePath();
    }
    if (name.empty())
    {
        *psWhy = "names no file (its path is empty)";
        return rvBesidePath();
    }
    rvBesidePath beside = rvPathBeside(model, name);
    *psWhy = beside.IsUsable() ? std::string() : beside.pszWhy;
    return beside;
}

// The extensions the reader takes when a model needs them: it draws no materials, textures or
// lights, so an extension that changes only those changes nothing it draws.
bool TakesExtension(const std::string& name)
{
    static const char* const s_apszTaken[] = {"KHR_texture_transform", "KHR_texture_basisu",
                                              "EXT_texture_webp", "KHR_lights_punctual",
                                              "KHR_mesh_quantization"};
    if (name.compare(0, 14, "KHR_materials_") == 0) return true;
    for (const char* pszTaken : s_apszTaken)
        if (name == pszTaken) return true;
    return false;
}

// What the reader draws otherwise than the file means when an optional extension it does not take is
// used, or null when it draws the same: a compression (KHR_draco_mesh_compression,
// EXT_meshopt_compression) leaves a model its plain data when optional, and materials, textures and
// lights are not drawn.
const char* ChangesDrawing(const std::string& name)
{
    if (name == "EXT_mesh_gpu_instancing") return "each mesh it instances is drawn once, at its node";
    if (name == "KHR_animation_pointer") return "the animation channels that go through it are not played";
    return nullptr;
}

// What a model's JSON says that the parser would let pass or name in its own words. Returns why the
// model is not read (a phrase after its name; kStoppedWhy when a stop was heard), or empty: its
// buffers are then read into aBuffers, by index, the images that cannot be read in aImageWhy, and
// the primitives whose "mode" is none of glTF's (0 to 6) in aBadModes, by mesh and primitive, as
// written.
std::string CheckModelJson(const Json::Value& root, const ModelFile& file, bool bBinary,
                           std::vector<BufferRead>& aBuffers,
                           std::vector<std::pair<int, std::string>>& aImageWhy,
                           std::map<std::pair<int, int>, std::string>& aBadModes)
{
    const rvDataPath& model = file.path;
    using rvJson::Member;
    if (!root.isObject()) return "is not a glTF model: its JSON is not an object";
    const Json::Value& version = Member(Member(root, "asset"), "version");
    const std::string sVersion = version.isString() ? version.asString() : rvJson::Shown(version);
    if (version.isNull()) return "is not a glTF model: its \"asset\" has no \"version\"";
    if (!version.isString() || sVersion.compare(0, 2, "2.") != 0)
        return "is glTF " + rvEscaped(sVersion) + "; only 2.0 is read";
    const Json::Value& minVersion = Member(Member(root, "asset"), "minVersion");
    if (!minVersion.isNull() && !(minVersion.isString() && minVersion.asString() == "2.0"))
        return "needs glTF " +
               (minVersion.isString() ? rvEscaped(minVersion.asString()) : rvJson::Shown(minVersion)) +
               "; only 2.0 is read";

    // Each extension it needs and the reader does not take is named once, the first sixteen by name.
    rvNamedList needed;
    for (const Json::Value& extension : Member(root, "extensionsRequired"))
        if (!extension.isString() || !TakesExtension(extension.asString()))
            needed.Add(rvJson::Shown(extension));
    if (needed.Count() == 1)
        return "needs the extension " + needed.First() + ", which the reader does not take";
    if (needed.Count() > 1)
        return "needs " + std::to_string(needed.Count()) +
               " extensions the reader does not take: " + needed.Said();

    const Json::Value& meshes = Member(root, "meshes");
    if (!meshes.isNull() && !meshes.isArray()) return "is not a glTF model: its \"meshes\" is not a list";
    for (Json::ArrayIndex i = 0; i < meshes.size(); ++i)
    {
        const Json::Value& primitives = Member(meshes[i], "primitives");
        if (!primitives.isArray())
            return "is not a glTF model: the \"primitives\" of its mesh " + std::to_string(i) +
                   " are not a list";
        // A mode the parser cannot read as an int it takes for triangles: each is kept as written.
        for (Json::ArrayIndex k = 0; k < primitives.size(); ++k)
        {
            const Json::Value& mode = Member(primitives[k], "mode");
            const bool bInteger = mode.type() == Json::intValue || mode.type() == Json::uintValue;
            if (!mode.isNull() && !(bInteger && mode.asLargestInt() >= 0 && mode.asLargestInt() <= 6))
                aBadModes[{int(i), int(k)}] = rvJson::Shown(mode);
        }
    }

    // The buffers together hold at most what one model file may (a file named by many buffers,
    // read once, counts once).
    uint64_t nRead = 0;
    std::unordered_set<const rvGLTFBytes*> counted;
    const Json::Value& buffers = Member(root, "buffers");
    for (Json::ArrayIndex i = 0; buffers.isArray() && i < buffers.size(); ++i)
    {
        const std::string_view sUri = UriOf(Member(buffers[i], "uri"), file);
        BufferRead& read = aBuffers.emplace_back();
        std::string why;
        // A binary model's buffer without a URI is its own chunk.
        const bool bChunk = bBinary && sUri.empty();
        if (sUri.empty() && !bBinary)
            return "cannot be used: its buffer " + std::to_string(i) + " names no file (no \"uri\")";
        const std::string sPlace =
            bChunk ? "buffer " + std::to_string(i) + " (the binary's chunk)" : "buffer " + rvQuoted(sUri);
        if (bChunk)
            read.pBytes = file.pChunk;
        else if (rvGLTFUriScheme(sUri) == "data")
        {
            auto p = std::make_shared<rvGLTFBytes>();
            p->sKey = file.sKey + "\ndata URI of buffer " + std::to_string(i);
            bool bStopped = false;
            p->bUsable = rvGLTFDataUriBytes(sUri, &p->aBytes, &why, file.nMaxDataUriBytes, &bStopped);
            if (bStopped) return kStoppedWhy;
            read.pBytes = p;
        }
        else
        {
            const rvBesidePath beside = UriBeside(model, std::string(sUri), &why);
            if (why.empty()) read.pBytes = FileBytes(beside.path);
            if (read.pBytes && !read.pBytes->bUsable) why = read.pBytes->sWhy;
        }
        if (why.empty() && !read.pBytes) why = "holds nothing (the binary has no chunk but its JSON)";
        const uint64_t nHeld = why.empty() ? read.pBytes->aBytes.size() : 0;
        // A file longer than the buffer holds the buffer first.
        const Json::Value& length = Member(buffers[i], "byteLength");
        if (why.empty() && !length.isUInt64())
            why = length.isNull()
                      ? "has no \"byteLength\""
                      : "has a \"byteLength\" of " + rvJson::Shown(length) + ", not a count of bytes";
        else if (why.empty() && length.asUInt64() > nHeld)
            why = "holds " + std::to_string(nHeld) + " bytes, fewer than its \"byteLength\" of " +
                  std::to_string(length.asUInt64());
        if (why.empty()) read.nLength = length.asUInt64();
        if (why.empty() && counted.insert(read.pBytes.get()).second) nRead += nHeld;
        if (why.empty() && nRead > kMaxDiskFileBytes)
            why = "takes the model's buffers past " + std::to_string(kMaxDiskFileBytes) + " bytes";
        if (!why.empty()) return "cannot be used: its " + sPlace + " " + why;
    }

    const Json::Value& images = Member(root, "images");
    // Many images may name one URI: it is looked up and its file opened once.
    std::unordered_map<std::string_view, std::string> byUri; // why
    for (Json::ArrayIndex i = 0; images.isArray() && i < images.size(); ++i)
    {
        const Json::Value& value = Member(images[i], "uri");
        if (!value.isString() || !Member(images[i], "bufferView").isNull()) continue;
        const std::string_view uri = UriOf(value, file);
        std::string why;
        const auto known = byUri.find(uri);
        if (known != byUri.end())
            why = known->second;
        else if (rvGLTFUriScheme(uri) == "data")
        {
            std::vector<unsigned char> bytes;
            bool bStopped = false;
            rvGLTFDataUriBytes(uri, &bytes, &why, file.nMaxDataUriBytes, &bStopped);
            if (bStopped) return kStoppedWhy;
        }
        else
        {
            const rvBesidePath beside = UriBeside(model, std::string(uri), &why);
            uint64_t nSize = 0;
            FILE* pFile = why.empty()
                              ? rvOpenRegularFile(beside.path.DiskPath(), kMaxDiskFileBytes, &nSize, &why)
                              : nullptr;
            if (pFile)
                std::fclose(pFile);
            else if (why.empty())
                why = "cannot be read";
        }
        if (known == byUri.end()) byUri.emplace(uri, why);
        if (!why.empty()) aImageWhy.emplace_back(int(i), rvQuoted(uri) + " " + why);
    }
    return std::string();
}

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
void DropBadReferences(Json::Value& root, const std::string& text,
                       std::vector<std::pair<std::string, std::string>>& aDropped)
{
    using rvJson::Member;
    const auto count = [&](const char* pszList)
    {
        const Json::Value& list = Member(root, pszList);
        return list.isArray() ? uint64_t(list.size()) : 0;
    };
    const uint64_t nNodes = count("nodes"), nMeshes = count("meshes"), nSkins = count("skins"),
                   nCameras = count("cameras"), nScenes = count("scenes"), nMaterials = count("materials");
    // Whether v, where it names one of nCount, is dropped: it is not a whole number the parser holds
    // as written, or (bPast) lies past them.
    const auto bad = [](const Json::Value& v, uint64_t nCount, bool bPast)
    {
        const bool bHeld = (v.type() == Json::intValue || v.type() == Json::uintValue) && v.isInt() &&
                           v.asInt() >= 0;
        return !bHeld || (bPast && uint64_t(v.asInt()) >= nCount);
    };
    const auto said = [&](const std::string& sWhere, const char* pszWhat, const Json::Value& v)
    {
        const std::string sPlace = sWhere + pszWhat + " " + rvJson::Written(v, text);
        aDropped.emplace_back(sPlace, sPlace + " is out of range");
    };
    // Drops the member of object that names one of nCount badly.
    const auto member = [&](Json::Value& object, const char* pszKey, uint64_t nCount, bool bPast,
                            const std::string& sWhere, const char* pszWhat)
    {
        const Json::Value& v = Member(object, pszKey);
        if (v.isNull() || !bad(v, nCount, bPast)) return;
        said(sWhere, pszWhat, v);
        object.removeMember(pszKey);
    };
    // Drops the elements of object's list that name one of nCount badly (or, bNone, makes them -1:
    // the others keep their places).
    const auto list = [&](Json::Value& object, const char* pszKey, uint64_t nCount, bool bPast, bool bNone,
                          const std::string& sWhere, const char* pszWhat)
    {
        if (!Member(object, pszKey).isArray()) return;
        Json::Value& items = object[pszKey];
        Json::Value kept(Json::arrayValue);
        bool bDropped = false;
        for (Json::Value& item : items)
            if (!bad(item, nCount, bPast))
                kept.append(item);
            else
            {
                said(sWhere, pszWhat, item);
                bDropped = true;
                if (bNone) kept.append(-1);
            }
        if (bDropped) items.swap(kept);
    };
    if (root.isMember("scene")) member(root, "scene", nScenes, false, "", "scene");
    for (Json::ArrayIndex i = 0; i < nScenes; ++i)
        if (root["scenes"][i].isObject())
            list(root["scenes"][i], "nodes", nNodes, false, false, "scene " + std::to_string(i) + " ", "node");
    for (Json::ArrayIndex i = 0; i < nNodes; ++i)
    {
        Json::Value& node = root["nodes"][i];
        if (!node.isObject()) continue;
        const std::string sNode = "node " + std::to_string(i) + " ";
        list(node, "children", nNodes, false, false, sNode, "child");
        member(node, "mesh", nMeshes, false, sNode, "mesh");
        member(node, "skin", nSkins, true, sNode, "skin");
        member(node, "camera", nCameras, true, sNode, "camera");
    }
    for (Json::ArrayIndex i = 0; i < nMeshes; ++i)
        for (Json::ArrayIndex k = 0; root["meshes"][i]["primitives"].isArray() &&
                                     k < root["meshes"][i]["primitives"].size(); ++k)
            if (root["meshes"][i]["primitives"][k].isObject())
                member(root["meshes"][i]["primitives"][k], "material", nMaterials, true,
                       "mesh " + std::to_string(i) + " primitive " + std::to_string(k) + " ", "material");
    for (Json::ArrayIndex i = 0; i < nSkins; ++i)
    {
        Json::Value& skin = root["skins"][i];
        if (!skin.isObject()) continue;
        const std::string sSkin = "skin " + std::to_string(i) + " ";
        list(skin, "joints", nNodes, true, true, sSkin, "joint");
        member(skin, "skeleton", nNodes, true, sSkin, "skeleton");
    }
    for (Json::ArrayIndex a = 0; a < count("animations"); ++a)
    {
        Json::Value& animation = root["animations"][a];
        if (!Member(animation, "channels").isArray()) continue;
        // A channel whose sampler or node the parser would hold otherwise is skipped whole (the
        // parser takes neither as absent).
        Json::Value kept(Json::arrayValue);
        Json::ArrayIndex c = 0;
        for (Json::Value& channel : animation["channels"])
        {
            const std::string sChannel = "animation " + std::to_string(a) + " channel " + std::to_string(c++) + " ";
            const Json::Value& sampler = Member(channel, "sampler");
            const Json::Value& node = Member(Member(channel, "target"), "node");
            if (!sampler.isNull() && bad(sampler, 0, false))
                said(sChannel, "sampler", sampler);
            else if (!node.isNull() && bad(node, 0, false))
                said(sChannel, "node", node);
            else
                kept.append(channel);
        }
        if (kept.size() != animation["channels"].size()) animation["channels"].swap(kept);
    }
}

// File access for the glTF parser: none (it is handed no file: its buffers are empty data URIs and
// it reads no image), nothing expanded, nothing written.
bool FsFileExists(const std::string&, void*)
{
    return false;
}
std::string FsExpandFilePath(const std::string& path, void*)
{
    return path;
}
bool FsReadWholeFile(std::vector<unsigned char>*, std::string*, const std::string&, void*)
{
    return false;
}
bool FsWriteWholeFile(std::string*, const std::string&, const std::vector<unsigned char>&, void*)
{
    return false;
}
// Images are not used by the model: they are kept undecoded.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
               void*)
{
    return true;
}

// A binary model's JSON chunk, into *psJson; why the file cannot be read as one, or empty.
std::string BinaryJson(const std::vector<unsigned char>& bytes, std::string* psJson)
{
    auto word = [&](size_t at)
    {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    if (bytes.size() < 12) return "is a glTF binary cut short (" + std::to_string(bytes.size()) + " bytes)";
    if (word(4) == 1) return "is glTF 1.0; only 2.0 is read";
    if (word(4) != 2) return "is a glTF binary of version " + std::to_string(word(4)) + "; only 2 is read";
    if (bytes.size() < 20 || word(8) > bytes.size())
        return "is a glTF binary cut short: its header says " + std::to_string(word(8)) +
               " bytes, the file holds " + std::to_string(bytes.size());
    if (word(16) != 0x4E4F534Au) return "is not a glTF model: its binary's first chunk is not JSON";
    if (uint64_t(word(12)) + 20 > word(8))
        return "is not a glTF model: its JSON chunk of " + std::to_string(word(12)) +
               " bytes reaches past its " + std::to_string(word(8)) + " bytes";
    psJson->assign(reinterpret_cast<const char*>(bytes.data()) + 20, word(12));
    return std::string();
}

// The binary chunk of a binary model, the chunk after its JSON when it is one (its bytes copied
// out of the file's, keyed by the model's file), into *ppChunk (null when there is none); why the
// file cannot be read, or empty. The file's checks of BinaryJson are made.
std::string BinaryChunk(const std::vector<unsigned char>& bytes, const std::string& sModelKey,
                        std::shared_ptr<const rvGLTFBytes>* ppChunk)
{
    auto word = [&](uint64_t at)
    {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    const uint64_t nLength = word(8), nAt = 20 + uint64_t(word(12));
    if (nAt == nLength) return std::string(); // no chunk but the JSON
    if (nAt + 8 > nLength)
        return "is a glTF binary cut short: " + std::to_string(nLength - nAt) +
               " bytes follow its JSON chunk, fewer than a chunk's header of 8";
    const uint64_t nChunk = word(nAt);
    if (word(nAt + 4) != 0x004E4942u) return std::string(); // a chunk of another kind: not read
    if (nChunk > nLength - nAt - 8)
        return "is a glTF binary cut short: its binary chunk of " + std::to_string(nChunk) +
               " bytes reaches past its " + std::to_string(nLength) + " bytes";
    auto p = std::make_shared<rvGLTFBytes>();
    p->sKey = sModelKey + "\nbinary chunk";
    p->aBytes.assign(bytes.begin() + std::ptrdiff_t(nAt + 8),
                     bytes.begin() + std::ptrdiff_t(nAt + 8 + nChunk));
    p->bUsable = true;
    *ppChunk = p;
    return std::string();
}

// The JSON the parser reads: the model's as checked, each buffer an empty data URI (the reader
// hands their bytes to the accessors itself, by index) and no image (none is drawn).
std::string ParserJson(Json::Value& root)
{
    if (root.isMember("buffers"))
    {
        Json::Value& buffers = root["buffers"];
        if (!buffers.isArray())
            root.removeMember("buffers");
        else
            for (Json::Value& buffer : buffers)
            {
                buffer = Json::Value(Json::objectValue);
                buffer["byteLength"] = 1; // the parser takes no empty buffer
                buffer["uri"] = "data:application/octet-stream;base64,AA==";
            }
    }
    root.removeMember("images");
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, root);
}

// Parses a model: its JSON checked first (CheckModelJson) and its buffers read into aBuffers, what
// the parser would refuse the model for though the reader reads it taken out of the JSON
// (rvGLTFAccessors::TakeApart), then the parser, then its accessors read from what it holds, the
// buffers and the JSON (rvGLTFAccessors::Resolve). Returns why it is not read, or empty; the images that
// cannot be read go to aImageWhy, the primitives of a mode none of glTF's to aBadModes, the references the
// parser would hold otherwise than the file writes them to aDropped (DropBadReferences). The file's bytes go
// as soon as what is read from them is held apart.
std::string ParseModel(tinygltf::Model& model, std::vector<unsigned char>& bytes, ModelFile& file,
                       std::vector<BufferRead>& aBuffers, std::vector<std::pair<int, std::string>>& aImageWhy,
                       std::map<std::pair<int, int>, std::string>& aBadModes, rvGLTFAccessors& accessors,
                       std::vector<std::pair<std::string, std::string>>& aDropped)
{
    if (bytes.size() > 0x7fffffffu) return "is larger than the reader takes (2 GB)";
    const bool bBinary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    std::string sJson, why;
    if (bBinary)
    {
        why = BinaryJson(bytes, &sJson);
        if (why.empty()) why = BinaryChunk(bytes, file.sKey, &file.pChunk);
        std::vector<unsigned char>().swap(bytes);
        if (!why.empty()) return why;
    }
    // The long data URIs are read from the text as read, the rest parsed without them; a text that
    // does not parse is parsed as read, for the place of its fault as the file has it.
    const std::string_view whole =
        bBinary ? std::string_view(sJson) : std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    rvGLTFCutJson cut;
    if (!rvGLTFCutDataUris(whole, &cut)) return kStoppedWhy;
    if (cut.uris.empty() && !bBinary)
    {
        sJson.assign(whole);
        std::vector<unsigned char>().swap(bytes);
    }
    const std::string& sParsedJson = cut.uris.empty() ? sJson : cut.sText;
    file.pCut = cut.uris.empty() ? nullptr : &cut;
    Json::Value root;
    if (!rvJson::ParseString(sParsedJson, &root, &why))
    {
        if (file.pCut) rvJson::ParseString(std::string(whole), &root, &why);
        return "is not a glTF model: " + why;
    }
    why = CheckModelJson(root, file, bBinary, aBuffers, aImageWhy, aBadModes);
    file.pCut = nullptr;
    if (!why.empty()) return why;
    // The text as read goes once the URIs taken out of it are read.
    std::vector<unsigned char>().swap(bytes);
    if (!cut.uris.empty()) std::string().swap(sJson);
    cut.uris.clear();
    // What the parser reads: the JSON as checked, what it would refuse the model for though the
    // reader reads it taken out (rvGLTFAccessors::TakeApart), its buffers and images as ParserJson
    // leaves them.
    DropBadReferences(root, sParsedJson, aDropped);
    accessors.TakeApart(root, sParsedJson);
    std::string().swap(sJson);
    std::string().swap(cut.sText);
    const std::string sParsed = ParserJson(root);
    if (sParsed.size() > 0x7fffffffu) return "is larger than the reader takes (2 GB)";
    // Resolve reads the accessors' and buffer views' numbers as the file writes them: the rest goes.
    Json::Value written(Json::objectValue);
    for (const char* pszName : {"accessors", "bufferViews"})
        if (root.isMember(pszName)) written[pszName].swap(root[pszName]);
    root = Json::Value();
    const std::string& dir = file.dir;
    std::string err;
    try
    {
        tinygltf::TinyGLTF loader;
        loader.SetImageLoader(SkipImage, nullptr);
        loader.SetFsCallbacks({FsFileExists, FsExpandFilePath, FsReadWholeFile, FsWriteWholeFile, nullptr});
        std::string warn;
        const bool bParsed = loader.LoadASCIIFromString(&model, &err, &warn, sParsed.data(),
                                                        static_cast<unsigned int>(sParsed.size()), dir);
        if (bParsed)
        {
            for (size_t b = 0; b < aBuffers.size() && b < model.buffers.size(); ++b)
                accessors.SetBuffer(b, {aBuffers[b].pBytes->aBytes.data(), size_t(aBuffers[b].nLength)});
            accessors.Resolve(model, written);
            return std::string();
        }
    }
    catch (...)
    {
        err = "the parser gave up";
    }
    while (!err.empty() && (err.back() == '\n' || err.back() == ' '))
        err.pop_back();
    // The parser's reason may repeat what the file holds (a name, a URI).
    return err.empty() ? "is not a glTF model" : "is not a glTF model: " + rvEscaped(err);
}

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
        if (v.count < nDrawn)
            return accessor(n) + sWhat + " holds " + std::to_string(v.count) + " of the " +
                   std::to_string(nDrawn) + " vertices drawn";
        return std::string();
    };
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

// A float as a message says it: as short as %g writes it ("0.5", "1e+30", "nan").
std::string Shown(float f)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%g", double(f));
    return sz;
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

struct rvGLTFModel::Parsed : rvSharedAsset
{
    tinygltf::Model data;
    std::vector<std::pair<int, std::string>> aImageWhy;   // images that cannot be read: index, URI and why
    std::map<std::pair<int, int>, std::string> aBadModes; // mesh and primitive: a mode none of glTF's
    rvGLTFAccessors accessors;
    std::vector<std::pair<std::string, std::string>> aDropped; // references taken out: place, what is said
    std::vector<BufferRead> aBuffers; // by index: the bytes read beside the parser
};

struct rvGLTFModel::Upload : rvSharedAsset
{
    std::vector<Primitive> aPrimitives;
    // The buffers their vertex arrays draw from, deleted after them (with the file's last upload).
    std::shared_ptr<const rvGLTFBuffers> pBuffers;
    ~Upload()
    {
        for (Primitive& p : aPrimitives)
            if (p._nVertexArray) glDeleteVertexArrays(1, &p._nVertexArray);
    }
};

rvGLTFModel::rvGLTFModel() = default;

rvGLTFModel::~rvGLTFModel()
{
    Release();
}

void rvGLTFModel::Release()
{
    for (Mesh* mesh : _apMeshes)
        delete mesh; // its primitives go with their last model
    for (Node* node : _apNodes)
        delete node;
    _pParsed.reset();
    _pBuffers.reset();
    _aReadsPast.clear();
    _pData = nullptr;
    _apMeshes.clear();
    _apRoots.clear();
    _apNodes.clear();
    _apNodeAt.clear();
    _aSkins.clear();
    _aAnimations.clear();
    _bLoaded = false;
}

void rvGLTFModel::Unusable(const char* pszWhat, int nIndex, const char* pszWhy)
{
    const std::string sPlace = std::string(pszWhat) + " " + std::to_string(nIndex);
    Unusable(sPlace, sPlace + " " + pszWhy);
}

void rvGLTFModel::Unusable(const std::string& sPlace, const std::string& sSaid)
{
    if (_unusable.Add(sPlace) && _unusable.Count() == 1) _sFirstUnusable = sSaid;
}

bool rvGLTFModel::Load(const rvDataPath& path)
{
    Release();
    _sError.clear();
    _unusable = rvNamedList();
    _sFirstUnusable.clear();
    _path = path;
    _sPastShared.clear();
    // One look at the file keys all the load shares (the parse, the buffers, the meshes, the keys):
    // a file rewritten meanwhile never mixes what was read of it before into what is read after.
    _sFileKey = rvFileYieldKey(path, true);
    _sParseShape = std::to_string(_nMaxDataUriBytes);
    std::shared_ptr<const Parsed> parsed = rvSharedAssets::GetByKey<Parsed>(
        "glTF file", _sFileKey, _sParseShape,
        [&]
        {
            auto p = std::make_shared<Parsed>();
            std::vector<unsigned char> bytes;
            std::string sWhy;
            const bool bRead = ReadDiskFile(path, bytes, &sWhy);
            rvLoader::Progress(int(std::min<size_t>(bytes.size(), 0x7fffffff)));
            ModelFile file;
            file.sKey = _sFileKey;
            file.path = path;
            // Its folder as the path spells it once its "." and ".." parts are taken out.
            file.dir = path.DiskPath().substr(0, path.DiskPath().find_last_of('/'));
            file.nMaxDataUriBytes = _nMaxDataUriBytes;
            if (bytes.empty())
                p->sWhy = bRead ? "is empty" : sWhy;
            else
                p->sWhy = ParseModel(p->data, bytes, file, p->aBuffers, p->aImageWhy, p->aBadModes, p->accessors,
                                     p->aDropped);
            p->bUsable = p->sWhy.empty();
            if (!p->bUsable)
            {
                p->data = tinygltf::Model();
                p->aBuffers.clear();
            }
            return p;
        });
    if (!parsed->bUsable)
    {
        _sError = parsed->sWhy;
        return false;
    }
    _pParsed = parsed;
    _pData = &parsed->data;
    _bStopped = false;
    _nPrimitivesBuilt = 0;
    _aReadsPast.clear();
    if (_bUpload)
    {
        const uint64_t nMax = _nMaxGLBytes;
        _pBuffers = rvSharedAssets::GetByKey<rvGLTFBuffers>(
            "glTF buffers", _sFileKey, std::to_string(nMax) + " " + _sParseShape,
            [&]
            {
                // The file's buffers as read beside the parser, keyed by the files that hold them;
                // those of accessors read apart (rvGLTFAccessors::Resolve) are the model file's.
                std::vector<rvGLTFBuffers::Source> aSources;
                for (size_t b = 0; b < parsed->data.buffers.size(); ++b)
                {
                    rvGLTFBuffers::Source& source = aSources.emplace_back();
                    if (b < parsed->aBuffers.size())
                    {
                        const rvGLTFBytes& bytes = *parsed->aBuffers[b].pBytes;
                        source.sKey = bytes.sKey;
                        source.pBytes = bytes.aBytes.data();
                        source.nBytes = bytes.aBytes.size();
                    }
                    else
                    {
                        source.sKey = _sFileKey + "\nbuffer " + std::to_string(b) + " read apart";
                        source.pBytes = parsed->data.buffers[b].data.data();
                        source.nBytes = parsed->data.buffers[b].data.size();
                    }
                }
                auto p = std::make_shared<rvGLTFBuffers>(std::move(aSources), nMax, parsed);
                p->bUsable = true;
                return p;
            });
    }
    for (const auto& image : parsed->aImageWhy)
        Unusable("image", image.first, image.second.c_str());
    for (const auto& dropped : parsed->aDropped)
        Unusable(dropped.first, dropped.second);
    for (const std::string& sExtension : parsed->data.extensionsUsed)
        if (const char* pszDrawn = ChangesDrawing(sExtension))
            Unusable("extension " + sExtension,
                     "uses the extension " + sExtension + ", which the reader does not take: " + pszDrawn);
    const tinygltf::Model* model = _pData;
    _bLoaded = true;

    int scene = model->defaultScene;
    if (scene >= 0 && size_t(scene) >= model->scenes.size()) Unusable("scene", scene, "is out of range");
    if (scene < 0 || size_t(scene) >= model->scenes.size()) scene = model->scenes.empty() ? -1 : 0;
    if (scene >= 0)
    {
        BuildScene(model->scenes[size_t(scene)].nodes);
    }
    if (_bStopped)
    {
        // No fault of the file: what was made goes (an upload cut short is not shared on).
        _sError = kStoppedWhy;
        Release();
        return false;
    }
    if (!_sPastShared.empty())
    {
        // Past what all models may ask of GL: the model is not drawn, and what it made goes.
        _sError = _sPastShared;
        Release();
        return false;
    }
    _apNodeAt.assign(model->nodes.size(), nullptr);
    for (Node* node : _apNodes)
        _apNodeAt[size_t(node->_nIndex)] = node;
    // Only a primitive left to draw counts (one that cannot be drawn is skipped).
    size_t nPrimitives = 0;
    for (const Mesh* mesh : _apMeshes)
        for (const Primitive* p : mesh->_apPrimitives)
            nPrimitives += p->_nIndexCount > 0 || (p->_eIndexType == 0 && p->_nVertexCount > 0);
    if (nPrimitives == 0 && _bNeedsPrimitives)
    {
        // What could not be used is often why: said with it.
        _sError =
            "has no primitive to draw" + (!_unusable.Empty() ? " (" + UnusableSaid() + ")" : std::string());
        Release();
        return false;
    }
    if (!model->animations.empty()) LoadAnimations();
    LoadSkins();
    for (Node* node : _apNodes)
        if (node->_nSkin >= 0) node->_pSkin = &_aSkins[size_t(node->_nSkin)];

    SampleAnimation(0, 1.0f);
    UpdatePose();
    if (!_unusable.Empty())
        rvReport(rvMessageKind::Warning, "glTF %s: %s; drawn without it", rvQuoted(path.Named()).c_str(),
                 UnusableSaid().c_str());
    return true;
}

std::string rvGLTFModel::UnusableSaid() const
{
    if (_unusable.Count() <= 1) return _sFirstUnusable;
    return _sFirstUnusable + " (and " + std::to_string(_unusable.Count() - 1) +
           " more: " + _unusable.Said(1) + ")";
}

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
        sWhy = "mode " + badMode->second + " is none of glTF's (0 to 6)";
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
                    if (in.ok && in.components == 1 && in.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT)
                        for (size_t i = 0; i < in.count; ++i)
                        {
                            const float t = in.Float(i, 0);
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
                    const AccessorView out = _pParsed->accessors.View(*_pData, ss.output, &why);
                    if (in.ok && !out.ok) Unusable(sPlace, sPlace + ": " + why);
                    if (!out.ok || out.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT ||
                        (out.components != 3 && out.components != 4))
                        continue;
                    // Cubic-spline keys come as (in-tangent, value, out-tangent): the values are
                    // kept and joined linearly.
                    const size_t first = s._eInterpolation == INTERP_CUBICSPLINE ? 1 : 0;
                    const size_t step = s._eInterpolation == INTERP_CUBICSPLINE ? 3 : 1;
                    for (size_t i = first; i < out.count; i += step)
                        s._aValues.emplace_back(out.Float(i, 0), out.Float(i, 1), out.Float(i, 2),
                                                out.components == 4 ? out.Float(i, 3) : 0.0f);
                    // A key time without its value: the sampler is not played (Usable).
                    if (s._aValues.size() < s._aTimes.size())
                        Unusable(sPlace, sPlace + ": accessor " + std::to_string(ss.output) + ": holds values for " +
                                             std::to_string(s._aValues.size()) + " of the " +
                                             std::to_string(s._aTimes.size()) + " key times");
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
        if (src.inverseBindMatrices >= 0 && !ibm.ok)
            Unusable("skin " + std::to_string(i), "skin " + std::to_string(i) + ": " + why);
        if (ibm.ok && ibm.components == 16 && ibm.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT)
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
