#pragma once
// The GL buffers a glTF file's primitives draw from, one set for the file, shared by every model,
// mesh and primitive loaded from it (rvSharedAssets): one GL buffer per distinct span of the
// file's bytes (an accessor's elements, from its first byte to the end of its last), made on the
// first ask, whichever primitives name it after. What a model asks of GL thus grows with the
// distinct data its file holds, not with how often its meshes and primitives name it.
//
// The set holds at most nMaxBytes in all: a primitive whose new spans would pass that bound is not
// uploaded (its model draws without it, and names it). The model uploads no textures (it draws no
// materials), so its buffers are all it asks of GL.
#include "Loader/rvSharedAssets.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>

class rvGLTFBuffers : public rvSharedAsset
{
public:
    // A span of one of the file's buffers.
    struct Span
    {
        int nBuffer = -1;
        uint64_t nStart = 0;
        uint64_t nBytes = 0;
        bool operator<(const Span& o) const
        {
            return std::tie(nBuffer, nStart, nBytes) < std::tie(o.nBuffer, o.nStart, o.nBytes);
        }
    };

    explicit rvGLTFBuffers(uint64_t nMaxBytes);
    ~rvGLTFBuffers(); // the GL buffers go with the set (on the GL thread)
    rvGLTFBuffers(const rvGLTFBuffers&) = delete;
    rvGLTFBuffers& operator=(const rvGLTFBuffers&) = delete;

    // The bytes that uploading the spans given (alike ones counted once) would add to the set.
    uint64_t BytesToAdd(const Span* pSpans, size_t nSpans) const;
    // Whether the spans given fit in what the set may still hold.
    bool Fit(const Span* pSpans, size_t nSpans) const;
    // The GL buffer holding a span's bytes (pBytes: its first), uploaded on the first ask; 0 when it
    // would pass the bound or GL could not hold it. The buffers bound are left as they were.
    uint32_t Buffer(const Span& span, const unsigned char* pBytes) const;

    size_t Count() const { return _buffers.size(); } // the GL buffers made
    uint64_t Bytes() const { return _nBytes; }       // the bytes they hold
    const uint64_t nMaxBytes;

private:
    // Filled on the GL thread as the primitives of the file's models ask for their spans.
    mutable std::map<Span, uint32_t> _buffers;
    mutable uint64_t _nBytes = 0;
};
