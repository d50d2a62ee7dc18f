#include "rvGLTFModelParts.h"

#include "Loader/rvLoader.h"
#include "Loader/rvSharedAssets.h"
#include "Factory/rvJson.h"
#include "rvBesidePath.h"
#include "rvDataPath.h"
#include "rvEscape.h"
#include "rvGLTFAccessor.h"
#include "rvGLTFNumbers.h"
#include "rvGLTFUri.h"
#include "rvMessage.h"
#include "rvNamedList.h"
#include "rvReadFile.h"
#include "rvStop.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstdint>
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
// The external files a model names (the URIs of its buffers and images that are no data URIs) are
// looked up from its JSON before the parser runs, by the rule of a file named beside another
// (rvPathBeside): a URI is decoded as RFC 3986 decodes it ("%20" a blank, "+" a plus; a "%" that is
// not followed by two hex digits refuses it), then named relative to the model's folder. A buffer
// is read here (its data URI decoded, a binary's chunk taken), an image (never drawn) only opened.
// The parser is handed no file and no byte: each buffer it reads is an empty data URI, and the
// bytes of buffer i are handed to the accessors by index (rvGLTFAccessors::SetBuffer); what is read
// of a buffer is held in an rvGLTFBufferRead.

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
    // What the load uploads: the model's bound on GL (0: it uploads nothing) and the attributes its
    // program reads besides the positions ("NORMAL"; "TEXCOORD_" and the like, any set).
    uint64_t nMaxGLBytes = 0;
    std::vector<std::string> aReadAttributes;
};

// Why a load ends without a fault of its file.
const char* const kStoppedWhy = "was not loaded: a stop was asked for";

// The little-endian word at byte at of a text.
uint32_t WordAt(std::string_view text, size_t at)
{
    const auto byte = [&](size_t n) { return uint32_t(static_cast<unsigned char>(text[at + n])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// A model's JSON as a load holds it: one text, the file as read (a binary model's JSON chunk alone,
// once its binary chunk is copied out), cut in one place (Take): when it holds long data URIs, they
// are read from it where they lie and the JSON parsed is the text without them (rvGLTFCutDataUris).
// Its views point into it: it is neither copied nor moved.
class ModelText
{
public:
    ModelText() = default;
    ModelText(const ModelText&) = delete;
    ModelText& operator=(const ModelText&) = delete;

    // Takes the file as read (left empty), a binary model's chunk into file.pChunk. Returns why it
    // cannot be read as a model's JSON, kStoppedWhy when a stop was heard while it was cut, or empty.
    std::string Take(std::string& read, ModelFile& file, bool bBinary);
    // The JSON that is parsed, whose places the values parsed from it count from (rvGLTFWritten).
    const std::string& Parsed() const { return m_bCut ? m_cut.sText : m_sRead; }
    // Parses it into *pRoot (rvGLTFParseJson): whether it parses, else why, at the place of its fault
    // as the file has it (when long data URIs were cut from it, in the text as read, held apart);
    // *pbPastDouble tells whether it holds a number past what a double holds.
    bool Parse(Json::Value* pRoot, std::string* pWhy, bool* pbPastDouble);
    // The characters of a string the JSON parsed holds, a data URI cut from it included (empty for
    // a value that is not a string).
    std::string_view StringOf(const Json::Value& value) const;
    // The text as read goes when it is not what is parsed (its data URIs read); all of it goes.
    void DropUris();
    void Drop();

private:
    std::string m_sRead;
    rvGLTFCutJson m_cut;
    bool m_bCut = false; // what is parsed is m_cut.sText
};

std::string_view ModelText::StringOf(const Json::Value& value) const
{
    if (!value.isString()) return std::string_view();
    if (!m_cut.uris.empty())
    {
        // The parser counts its offsets from the text after a byte order mark.
        const size_t nBase = m_cut.sText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        const auto cut = m_cut.uris.find(nBase + size_t(value.getOffsetStart()));
        if (cut != m_cut.uris.end()) return cut->second;
    }
    const char* pszBegin = nullptr;
    const char* pszEnd = nullptr;
    value.getString(&pszBegin, &pszEnd);
    return std::string_view(pszBegin, size_t(pszEnd - pszBegin));
}

bool ModelText::Parse(Json::Value* pRoot, std::string* pWhy, bool* pbPastDouble)
{
    if (rvGLTFParseJson(m_bCut ? m_cut.sText : m_sRead, pRoot, pWhy, pbPastDouble)) return true;
    // A text that does not parse is named by the place of its fault as the file has it.
    if (m_bCut) rvGLTFParseJson(m_sRead, pRoot, pWhy, pbPastDouble);
    return false;
}

void ModelText::DropUris()
{
    if (!m_bCut) return;
    m_cut.uris.clear();
    std::string().swap(m_sRead);
}

void ModelText::Drop()
{
    m_bCut = false;
    m_cut.uris.clear();
    std::string().swap(m_cut.sText);
    std::string().swap(m_sRead);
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

// The index a JSON value holds when it is one below nCount, else -1.
int64_t IndexIn(const Json::Value& value, uint64_t nCount)
{
    return value.isUInt64() && value.asUInt64() < nCount ? int64_t(value.asUInt64()) : -1;
}

// Describes each buffer of the model before any file is read, into aBuffers by index: a binary's
// chunk and a data URI are held (the URI decoded: what it uploads is all it holds), a file beside the
// model is looked at (its key and size as opened; one named by many buffers once) and read later.
// What cannot be used is left for the read to name. Returns kStoppedWhy when a stop was heard while
// a data URI was decoded, else empty.
std::string DescribeBuffers(const Json::Value& root, const ModelText& text, const ModelFile& file, bool bBinary,
                            std::vector<rvGLTFBufferRead>& aBuffers)
{
    using rvJson::Member;
    const Json::Value& buffers = Member(root, "buffers");
    std::unordered_map<std::string, size_t> lookedAt; // a file's path: the buffer that looked at it
    for (Json::ArrayIndex i = 0; buffers.isArray() && i < buffers.size(); ++i)
    {
        const std::string_view sUri = text.StringOf(Member(buffers[i], "uri"));
        rvGLTFBufferRead& read = aBuffers.emplace_back();
        if (bBinary && sUri.empty())
            read.pBytes = file.pChunk;
        else if (rvGLTFUriScheme(sUri) == "data")
        {
            auto p = std::make_shared<rvGLTFBytes>();
            p->sKey = file.sKey + "\ndata URI of buffer " + std::to_string(i);
            bool bStopped = false;
            p->bUsable = rvGLTFDataUriBytes(sUri, &p->aBytes, &p->sWhy, file.nMaxDataUriBytes, &bStopped);
            if (bStopped) return kStoppedWhy;
            read.pBytes = p;
        }
        else if (!sUri.empty())
        {
            std::string why;
            const rvBesidePath beside = UriBeside(file.path, std::string(sUri), &why);
            if (!why.empty()) continue;
            read.file = beside.path;
            const auto looked = lookedAt.emplace(beside.path.DiskPath(), size_t(i));
            if (!looked.second)
            {
                read.sFileKey = aBuffers[looked.first->second].sFileKey;
                read.nFileBytes = aBuffers[looked.first->second].nFileBytes;
            }
            else
                read.sFileKey = rvGLTFBytes::FileKey(beside.path, &read.nFileBytes);
        }
    }
    return std::string();
}

// Why the model cannot be drawn for what all models ask of GL (a phrase after its name), or empty:
// what the buffers its meshes draw from (through their primitives' indices and the attributes the
// program reads) would add to the GL buffers of all models, summed before any file is read by the
// description the upload sends (rvGLTFBufferRead::Source): a file by its size as looked at, a data
// URI by the bytes it decodes to, a binary's chunk as read, each key once; one whose GL buffer is
// held already adds nothing. Past the room the bound of all models leaves
// (rvGLTFBuffers::SharedBound), the model is refused unread, unless its own bound (nMaxGLBytes)
// would leave some of them out: its upload then says.
std::string PastSharedBound(const Json::Value& root, const ModelFile& file,
                            const std::vector<rvGLTFBufferRead>& aBuffers)
{
    using rvJson::Member;
    if (file.nMaxGLBytes == 0) return std::string();
    const Json::Value& views = Member(root, "bufferViews");
    const Json::Value& accessors = Member(root, "accessors");
    const uint64_t nBuffers = aBuffers.size();
    // The buffers drawn from, by index.
    std::vector<bool> drawn(size_t(nBuffers), false);
    const auto draws = [&](const Json::Value& accessor)
    {
        const int64_t a = IndexIn(accessor, accessors.isArray() ? accessors.size() : 0);
        const int64_t v = a < 0 ? -1 : IndexIn(Member(accessors[Json::ArrayIndex(a)], "bufferView"),
                                                views.isArray() ? views.size() : 0);
        const int64_t b = v < 0 ? -1 : IndexIn(Member(views[Json::ArrayIndex(v)], "buffer"), nBuffers);
        if (b >= 0) drawn[size_t(b)] = true;
    };
    const auto read = [&](const std::string& name)
    {
        for (const std::string& s : file.aReadAttributes)
            if (s.back() == '_' ? name.compare(0, s.size(), s) == 0 : name == s) return true;
        return name == "POSITION";
    };
    for (const Json::Value& mesh : Member(root, "meshes"))
        for (const Json::Value& primitive : Member(mesh, "primitives"))
        {
            draws(Member(primitive, "indices"));
            const Json::Value& attributes = Member(primitive, "attributes");
            if (!attributes.isObject()) continue;
            for (const std::string& name : attributes.getMemberNames())
                if (read(name)) draws(attributes[name]);
        }
    uint64_t nNeeded = 0;
    std::unordered_set<std::string> counted; // keys
    const auto add = [&](uint64_t n) { nNeeded = n > UINT64_MAX - nNeeded ? UINT64_MAX : nNeeded + n; };
    for (size_t i = 0; i < aBuffers.size(); ++i)
    {
        if (!drawn[i]) continue;
        const rvGLTFBuffers::Source source = aBuffers[i].Source();
        // What cannot be read is named by the read.
        if (source.sKey.empty() || source.nBytes == 0 || !counted.insert(source.sKey).second ||
            rvGLTFGLBuffer::Held(source.sKey, source.nBytes))
            continue;
        add(source.nBytes);
    }
    const uint64_t nHeld = rvGLTFBuffers::SharedBytes(), nBound = rvGLTFBuffers::SharedBound();
    if (nNeeded > file.nMaxGLBytes || (nHeld <= nBound && nNeeded <= nBound - nHeld)) return std::string();
    return "needs GL buffers of " + std::to_string(nNeeded) +
           " bytes, which would take what all glTF models ask of GL past " + std::to_string(nBound) +
           " bytes (they hold " + std::to_string(nHeld) + ")";
}

// What a model's JSON says that the parser would let pass or name in its own words. Returns why the
// model is not read (a phrase after its name; kStoppedWhy when a stop was heard), or empty: its
// buffers are then read into aBuffers, by index, the images that cannot be read in aImageWhy, and
// the primitives whose "mode" is none of glTF's (0 to 6) in aBadModes, by mesh and primitive, as
// written with why ("7 is none of glTF's (0 to 6)", "4.5 is not a whole number").
std::string CheckModelJson(const Json::Value& root, const ModelText& text, const ModelFile& file,
                           bool bBinary, std::vector<rvGLTFBufferRead>& aBuffers,
                           std::vector<std::pair<int, std::string>>& aImageWhy,
                           std::map<std::pair<int, int>, std::string>& aBadModes)
{
    const rvDataPath& model = file.path;
    using rvJson::Member;
    if (!root.isObject()) return "is not a glTF model: its JSON is not an object";
    const Json::Value& version = Member(Member(root, "asset"), "version");
    const std::string sVersion =
        version.isString() ? version.asString() : rvGLTFWritten(version, text.Parsed());
    if (version.isNull()) return "is not a glTF model: its \"asset\" has no \"version\"";
    if (!version.isString() || sVersion.compare(0, 2, "2.") != 0)
        return "is glTF " + rvEscaped(sVersion) + "; only 2.0 is read";
    const Json::Value& minVersion = Member(Member(root, "asset"), "minVersion");
    if (!minVersion.isNull() && !(minVersion.isString() && minVersion.asString() == "2.0"))
        return "needs glTF " +
               (minVersion.isString() ? rvEscaped(minVersion.asString())
                                      : rvGLTFWritten(minVersion, text.Parsed())) +
               "; only 2.0 is read";

    // Each extension it needs and the reader does not take is named once, the first sixteen by name.
    rvNamedList needed;
    for (const Json::Value& extension : Member(root, "extensionsRequired"))
        if (!extension.isString() || !TakesExtension(extension.asString()))
            needed.Add(extension.isString() ? rvJson::Shown(extension)
                                            : rvGLTFWritten(extension, text.Parsed()));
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
        // A mode the parser cannot read as an int it takes for triangles: each is kept as written,
        // with why.
        for (Json::ArrayIndex k = 0; k < primitives.size(); ++k)
        {
            const Json::Value& mode = Member(primitives[k], "mode");
            const rvGLTFNumber number = rvGLTFNumberOf(mode);
            if (!number.bAbsent && !number.WholeUpTo(6))
                aBadModes[{int(i), int(k)}] = rvGLTFNumberSaid(mode, text.Parsed(), "is none of glTF's (0 to 6)");
        }
    }

    std::string sWhy = DescribeBuffers(root, text, file, bBinary, aBuffers);
    if (sWhy.empty()) sWhy = PastSharedBound(root, file, aBuffers);
    if (!sWhy.empty()) return sWhy;
    // The buffers together hold at most what one model file may (a file named by many buffers,
    // read once, counts once).
    uint64_t nRead = 0;
    std::unordered_set<const rvGLTFBytes*> counted;
    const Json::Value& buffers = Member(root, "buffers");
    for (Json::ArrayIndex i = 0; buffers.isArray() && i < buffers.size(); ++i)
    {
        const std::string_view sUri = text.StringOf(Member(buffers[i], "uri"));
        rvGLTFBufferRead& read = aBuffers[i];
        std::string why;
        // A binary model's buffer without a URI is its own chunk.
        const bool bChunk = bBinary && sUri.empty();
        if (sUri.empty() && !bBinary)
            return "cannot be used: its buffer " + std::to_string(i) + " names no file (no \"uri\")";
        const std::string sPlace =
            bChunk ? "buffer " + std::to_string(i) + " (the binary's chunk)" : "buffer " + rvQuoted(sUri);
        if (read.pBytes && !read.pBytes->bUsable)
            why = read.pBytes->sWhy; // a data URI that does not decode
        else if (!read.pBytes && !bChunk)
        {
            // A file, read now that the model is not refused (its reason the name's when it names none).
            if (!read.file.IsUsable())
                UriBeside(model, std::string(sUri), &why);
            else
                read.pBytes = rvGLTFBytes::OfFile(read.file);
            if (read.pBytes && read.pBytes->bStopped) return kStoppedWhy;
            if (read.pBytes && !read.pBytes->bUsable) why = read.pBytes->sWhy;
        }
        if (why.empty() && !read.pBytes) why = "holds nothing (the binary has no chunk but its JSON)";
        const uint64_t nHeld = why.empty() ? read.pBytes->aBytes.size() : 0;
        // A file longer than the buffer holds the buffer first.
        const Json::Value& length = Member(buffers[i], "byteLength");
        const rvGLTFNumber nLength = rvGLTFNumberOf(length);
        if (why.empty() && !nLength.bWhole)
            why = nLength.bAbsent ? "has no \"byteLength\""
                                  : "has a \"byteLength\" of " + rvGLTFWritten(length, text.Parsed()) +
                                        ", which " + nLength.pszWhy;
        else if (why.empty() && nLength.n > nHeld)
            why = "holds " + std::to_string(nHeld) + " bytes, fewer than its \"byteLength\" of " +
                  std::to_string(nLength.n);
        if (why.empty()) read.nLength = nLength.n;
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
        const std::string_view uri = text.StringOf(value);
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

// Why a file is no binary model with a JSON chunk (which lies at byte 20, of the length the word at
// byte 12 gives), or empty.
std::string BinaryJson(std::string_view bytes)
{
    const auto word = [&](size_t at) { return WordAt(bytes, at); };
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
    return std::string();
}

// The binary chunk of a binary model, the chunk after its JSON when it is one (its bytes copied
// out of the file's, keyed by the model's file), into *ppChunk (null when there is none); why the
// file cannot be read, or empty. The file's checks of BinaryJson are made.
std::string BinaryChunk(std::string_view bytes, const std::string& sModelKey,
                        std::shared_ptr<const rvGLTFBytes>* ppChunk)
{
    const auto word = [&](uint64_t at) { return WordAt(bytes, size_t(at)); };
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
    const auto* pChunk = reinterpret_cast<const unsigned char*>(bytes.data()) + nAt + 8;
    p->aBytes.assign(pChunk, pChunk + nChunk);
    p->bUsable = true;
    *ppChunk = p;
    return std::string();
}

// The JSON the parser reads: the model's as checked, each buffer an empty data URI (the reader
// hands their bytes to the accessors itself, by index), no image (none is drawn), and what the parser
// would refuse the model for where the reader names it stood in for (rvGLTFParserStandIns; bPastDouble:
// the model holds a number past what a double holds).
std::string ParserJson(Json::Value& root, bool bPastDouble)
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
    const rvGLTFParserStandIns standIns(root, bPastDouble);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, root);
}

std::string ModelText::Take(std::string& read, ModelFile& file, bool bBinary)
{
    m_sRead.swap(read);
    if (bBinary)
    {
        std::string why = BinaryJson(m_sRead);
        if (why.empty()) why = BinaryChunk(m_sRead, file.sKey, &file.pChunk);
        if (!why.empty())
        {
            Drop();
            return why;
        }
        // The JSON chunk alone is kept.
        m_sRead.resize(20 + size_t(WordAt(m_sRead, 12)));
        m_sRead.erase(0, 20);
        m_sRead.shrink_to_fit();
    }
    if (!rvGLTFCutDataUris(m_sRead, &m_cut))
    {
        Drop();
        return kStoppedWhy;
    }
    m_bCut = !m_cut.uris.empty();
    return std::string();
}

// Parses a model from its file as read (left empty): its JSON checked first (CheckModelJson) and its
// buffers read into aBuffers, what the parser would refuse the model for though the reader reads it
// taken out of the JSON (rvGLTFAccessors::TakeApart), then the parser, then its accessors read from
// what it holds, the buffers and the JSON (rvGLTFAccessors::Resolve). Returns why it is not read, or
// empty; the images that cannot be read go to aImageWhy, the primitives of a mode none of glTF's to
// aBadModes, the references the parser would hold otherwise than the file writes them to aDropped
// (rvGLTFDropBadReferences). The text goes as soon as what is read from it is held apart.
std::string ParseModel(tinygltf::Model& model, std::string& read, ModelFile& file,
                       std::vector<rvGLTFBufferRead>& aBuffers,
                       std::vector<std::pair<int, std::string>>& aImageWhy,
                       std::map<std::pair<int, int>, std::string>& aBadModes, rvGLTFAccessors& accessors,
                       std::vector<std::pair<std::string, std::string>>& aDropped)
{
    if (read.size() > 0x7fffffffu) return "is larger than the reader takes (2 GB)";
    const bool bBinary = read.compare(0, 4, "glTF") == 0;
    ModelText text;
    std::string why = text.Take(read, file, bBinary);
    if (!why.empty()) return why;
    Json::Value root;
    bool bPastDouble = false;
    if (!text.Parse(&root, &why, &bPastDouble)) return "is not a glTF model: " + why;
    // Every number is read as JSON has it before anything else reads it.
    why = rvGLTFReadNumbers(root, text.Parsed(), bPastDouble, aDropped);
    if (!why.empty()) return why;
    why = CheckModelJson(root, text, file, bBinary, aBuffers, aImageWhy, aBadModes);
    if (!why.empty()) return why;
    text.DropUris();
    // What the parser reads: the JSON as checked, what it would refuse the model for though the
    // reader reads it taken out (rvGLTFAccessors::TakeApart), its buffers and images as ParserJson
    // leaves them.
    rvGLTFDropBadReferences(root, text.Parsed(), aDropped);
    accessors.TakeApart(root, text.Parsed());
    text.Drop();
    const std::string sParsed = ParserJson(root, bPastDouble);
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

} // namespace

bool rvGLTFModel::Parsed::FilesUnchanged() const
{
    for (const size_t b : aFilesRead)
        if (!aBuffers[b].pBytes->StillAt(aBuffers[b].file)) return false;
    return true;
}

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
    // One opening of the file keys its parse and is what is read: a file rewritten meanwhile never
    // mixes what was read of it before into what is read after. A parse held is the load's only
    // while every buffer file it read is still the same file; what the load shares besides (the
    // buffers, the meshes, the keys) is keyed by the parse's files, the buffer files included.
    uint64_t nSize = 0;
    std::string sOpenWhy, sIdentity;
    FILE* pFile = path.IsUsable() ? rvOpenRegularFile(path.DiskPath(), kMaxDiskFileBytes, &nSize, &sOpenWhy,
                                                      &sIdentity)
                                  : nullptr;
    const std::string sModelKey = pFile ? rvDiskFileKey(path, sIdentity) : rvFileYieldKey(path, true);
    _sParseShape = std::to_string(_nMaxDataUriBytes);
    std::shared_ptr<const Parsed> parsed = rvSharedAssets::GetByKey<Parsed>(
        "glTF file", sModelKey, _sParseShape, [](const Parsed& held) { return held.FilesUnchanged(); },
        [&]
        {
            auto p = std::make_shared<Parsed>();
            std::string bytes;
            std::string sWhy = path.IsUsable() ? sOpenWhy : path.Why();
            bool bStopped = false;
            const bool bRead =
                pFile && rvReadOpenedFile(pFile, nSize, bytes, &sWhy, &rvStop::Requested, &bStopped);
            pFile = nullptr;
            if (bStopped) sWhy = kStoppedWhy;
            rvLoader::Progress(int(std::min<size_t>(bytes.size(), 0x7fffffff)));
            ModelFile file;
            file.sKey = sModelKey;
            file.path = path;
            // Its folder as the path spells it once its "." and ".." parts are taken out.
            file.dir = path.DiskPath().substr(0, path.DiskPath().find_last_of('/'));
            file.nMaxDataUriBytes = _nMaxDataUriBytes;
            if (_bUpload) file.nMaxGLBytes = std::max<uint64_t>(_nMaxGLBytes, 1);
            const std::pair<int32_t, const char*> aRead[] = {
                {_nNormalLocation, "NORMAL"}, {_nTexCoordLocation, "TEXCOORD_"},
                {_nJointsLocation, "JOINTS_"}, {_nWeightsLocation, "WEIGHTS_"}};
            for (const auto& attribute : aRead)
                if (attribute.first >= 0) file.aReadAttributes.push_back(attribute.second);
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
            // Each buffer file once by each name it was read by, in the order first named.
            p->sShareKey = sModelKey;
            std::unordered_set<std::string> names;
            for (size_t b = 0; b < p->aBuffers.size(); ++b)
                if (p->aBuffers[b].file.IsUsable() && names.insert(p->aBuffers[b].file.DiskPath()).second)
                {
                    p->aFilesRead.push_back(b);
                    p->sShareKey += "\n" + p->aBuffers[b].pBytes->sKey;
                }
            return p;
        });
    if (pFile) std::fclose(pFile); // the parse was held: nothing read
    if (!parsed->bUsable)
    {
        _sError = parsed->sWhy;
        return false;
    }
    _sFileKey = parsed->sShareKey;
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
                        source = parsed->aBuffers[b].Source(); // as the bound of all models counted it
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
