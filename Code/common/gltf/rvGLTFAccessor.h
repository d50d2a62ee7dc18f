#pragma once
// The accessors of a parsed glTF model as the model reader reads them: each a checked window on its
// elements, or the cause it cannot be read ("accessor 3: buffer view 7 is out of range"). An accessor
// with no buffer view (zeros) or with a sparse part (values that replace some of its elements) is
// read once into a buffer of its own, so that every reader after sees plain elements.

#include "rvGLTFNumbers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace tinygltf
{
class Model;
}
namespace Json
{
class Value;
}

// A window on an accessor's elements inside its buffer (ok false: none).
struct rvGLTFView
{
    const unsigned char* data = nullptr;
    size_t stride = 0;
    size_t elemSize = 0;
    size_t count = 0;
    size_t offset = 0; // of its first element in its buffer
    int componentType = 0;
    int components = 0;
    bool normalized = false;
    bool ok = false;

    float Float(size_t i, int c) const
    {
        float v = 0.0f;
        std::memcpy(&v, data + i * stride + size_t(c) * 4, 4);
        return v;
    }
};

class rvGLTFAccessors
{
public:
    // The bytes of a buffer of the model (none: p null, n 0).
    struct Bytes
    {
        const unsigned char* p = nullptr;
        size_t n = 0;
    };
    // The bytes of buffer b read beside the parser (a file's, shared with the other models naming
    // it; a data URI's; a binary's chunk), held by the caller while the accessors are read: the
    // parser's own buffer b is then not read. Set before Resolve.
    void SetBuffer(size_t b, Bytes bytes);
    // Buffer b of m as the accessors read it: the bytes set for it, else the parser's (those Resolve
    // read apart); none when out of range.
    Bytes Buffer(const tinygltf::Model& m, int b) const;

    // The bytes the accessors read into buffers of their own may hold together.
    static const size_t kMaxResolvedBytes;

    // Takes out of a model's JSON, before the parser reads it, each primitive's "indices" the parser
    // would refuse the whole model for or read as other than the file writes it: an accessor with no
    // buffer view (zeros, or a sparse part alone: read by Resolve), one of no buffer view of the
    // file, one out of range, or a number the parser holds otherwise (4294967296 as 0). Resolve
    // gives them back. Every other accessor a primitive's attribute or morph target, a skin's
    // inverseBindMatrices or an animation sampler's input or output names by a number the parser
    // holds otherwise (past an int, negative, fractional, not a number) or past the accessors is
    // given a number past them, which View names as text (what root was read from) writes it, for
    // its fault (rvGLTFNumberSaid). Returns whether root changed.
    bool TakeApart(Json::Value& root, const std::string& text);

    // Gives back what TakeApart took out of root (the JSON m was parsed from), then gives each
    // accessor of m with no buffer view or with a sparse part a buffer view of its own (in one
    // buffer appended to m's) holding its elements: those of its buffer view, or zeros, with its
    // sparse values in the places its sparse indices name. The numbers of the accessors and buffer
    // views are read as root writes them, not as the parser holds them. An accessor that cannot be
    // read keeps its cause (View says it) and is left as it was.
    void Resolve(tinygltf::Model& m, const Json::Value& root);

    // A window on accessor n of m (resolved), or one not ok with the cause in *psWhy, said with
    // the accessor ("accessor 3 is out of range", "accessor 3: buffer view 7 is out of range").
    rvGLTFView View(const tinygltf::Model& m, int n, std::string* psWhy = nullptr) const;

    // Why accessor n of m (its window v, ok) cannot be a primitive's indices, "" when it can:
    // indices are scalars of unsigned bytes, shorts or ints, packed, and at most what one draw takes.
    std::string WhyNotIndices(const tinygltf::Model& m, int n, const rvGLTFView& v) const;

    // Why accessor n (its window v, ok) cannot be a primitive's attribute sName, "" when it can:
    // only bytes and shorts are normalized, positions are floats unless the model uses
    // KHR_mesh_quantization (then bytes or shorts too), normals and tangents floats unless it uses
    // it (then normalized bytes or shorts too), and each element starts on four bytes.
    std::string WhyNotAttribute(const std::string& sName, int n, const rvGLTFView& v) const;

private:
    std::vector<Bytes> _aBuffers; // by buffer, as set
    // A primitive's indices TakeApart took out: its accessor (-1: a number the parser does not hold),
    // as the file writes it with why it cannot be used (rvGLTFNumberSaid).
    struct Taken
    {
        int nMesh = 0;
        int nPrimitive = 0;
        int nAccessor = -1;
        std::string sWritten;
    };
    std::vector<Taken> _aTaken;
    std::map<int, std::string> _aWrittenPast;     // accessors past m's given back: as written, and why
    std::vector<std::string> _aViewWhy;           // why each buffer view of the file cannot be read from
    std::unordered_map<int, std::string> _whyNot; // accessors Resolve could not read, with why
    rvGLTFKeptText _written; // the numbers of the accessors and buffer views as written, for Resolve
    bool _bQuantized = false;                     // the model uses KHR_mesh_quantization
};

// The name of a component type as a message says it ("unsigned short"; its number, "5130", for one
// glTF has not).
std::string rvGLTFComponentName(int componentType);
// The first element of a window of floats (ok) that holds a number that is not finite (NaN or an
// infinity), or -1 (none, or not of floats).
int64_t rvGLTFFirstNotFinite(const rvGLTFView& v);

// The name of an accessor's type as glTF writes it ("VEC3"; "unknown" for one glTF has not).
const char* rvGLTFTypeName(int type);
