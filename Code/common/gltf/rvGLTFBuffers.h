#pragma once
// The bytes glTF models draw from, read and uploaded once whatever models, meshes, primitives and
// views name them (rvSharedAssets):
//
//   rvGLTFBytes     the bytes of a glTF buffer, keyed by the file that holds them: a ".bin" by the
//                   file itself (its device and inode, size and times, from the file opened), by
//                   whatever name, link or hard link models reach it; a data URI or a binary
//                   model's chunk by its model file and place.
//   rvGLTFGLBuffer  one GL buffer holding one rvGLTFBytes whole, under the same key: every model
//                   naming the file draws from it, its views and accessors offsets into it.
//   rvGLTFBuffers   the GL buffers the models of one model file draw from, by buffer index, with
//                   the bound on what they ask of GL (nMaxBytes).
//
// What all models ask of GL together is bounded too: the GL buffers held in the process hold at
// most SharedBound() bytes (kMaxSharedGLBytes unless a test says otherwise); one that would pass it
// is not made, and the model that asked for it is refused and named by its caller. The models
// upload no textures (they draw no materials), so these buffers are all they ask of GL.
#include "Loader/rvSharedAssets.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct rvGLTFBytes : rvSharedAsset
{
    // The bytes of the disk file at path (a usable data path: a buffer a model names beside
    // itself), read once for every model that names the file while one holds them: keyed by the
    // file opened, whatever name led to it, and read from that opening. Unusable, with why, when
    // it cannot be read; bStopped when a stop asked for (rvStop::Requested, looked at between
    // pieces of the read) ended it.
    static std::shared_ptr<const rvGLTFBytes> OfFile(const rvDataPath& path);
    // The key of the disk file at path as OfFile would key it now (empty when it cannot be opened),
    // and its size in *pnSize (when given); nothing is read.
    static std::string FileKey(const rvDataPath& path, uint64_t* pnSize);
    // Whether the file at path is still the one OfFile read these bytes from (the same file, not
    // changed since: rvFileIdentity); it is looked at, not opened.
    bool StillAt(const rvDataPath& path) const;
    // The bytes OfFile has read from files in the process.
    static uint64_t FileBytesRead();

    std::string sKey; // what the GL buffer holding them is keyed by
    std::vector<unsigned char> aBytes;
    bool bStopped = false;
};

class rvGLTFGLBuffer : public rvSharedAsset
{
public:
    // The GL buffer of bytes (bUsable false, with why, when it would take the GL buffers of all
    // models past their bound, or GL could not hold it), made on the GL thread on the first ask of
    // the key and shared by every later one while held. The buffers bound are left as they were;
    // GL errors raised by other code are left for it.
    static rvSharedAssets::Ptr<rvGLTFGLBuffer> Get(const std::string& sKey, const unsigned char* pBytes,
                                                   uint64_t nBytes);

    // Whether the GL buffer of nBytes under sKey is held now (a model asking for it costs nothing).
    static bool Held(const std::string& sKey, uint64_t nBytes);

    rvGLTFGLBuffer() = default;
    ~rvGLTFGLBuffer(); // on the GL thread: the buffer goes, its bytes leave the shared count
    rvGLTFGLBuffer(const rvGLTFGLBuffer&) = delete;
    rvGLTFGLBuffer& operator=(const rvGLTFGLBuffer&) = delete;

    uint32_t nName = 0;
    uint64_t nBytes = 0;
    bool bPastShared = false; // not made: it would pass the bound of all models
};

class rvGLTFBuffers : public rvSharedAsset
{
public:
    // What the GL buffers of all glTF models held in the process may hold together, in bytes (ten
    // distinct models of 200 MB are not four gigabytes of GL: the third is refused).
    static constexpr uint64_t kMaxSharedGLBytes = uint64_t(512) << 20;
    // The bound in force (kMaxSharedGLBytes; tests lower it and put it back).
    static uint64_t& SharedBound();
    // The GL buffers of glTF models held in the process now, and the bytes they hold.
    static size_t SharedCount();
    static uint64_t SharedBytes();

    // One of the model file's buffers as uploaded: its key (its file's) and bytes (held by the
    // model's parse while it uploads).
    struct Source
    {
        std::string sKey;
        const unsigned char* pBytes = nullptr;
        uint64_t nBytes = 0;
    };

    // pKeep: what holds the sources' bytes (the model's parse), held with the set.
    rvGLTFBuffers(std::vector<Source> aSources, uint64_t nMaxBytes, std::shared_ptr<const void> pKeep);
    rvGLTFBuffers(const rvGLTFBuffers&) = delete;
    rvGLTFBuffers& operator=(const rvGLTFBuffers&) = delete;

    // The bytes that uploading the buffers given (by index; alike ones counted once) would add to
    // what the file's models hold (buffers other files' models made count too: the bound is on
    // what these models draw from).
    uint64_t BytesToAdd(const int* pBuffers, size_t nBuffers) const;
    // Whether the buffers given fit in what the file's models may still hold.
    bool Fit(const int* pBuffers, size_t nBuffers) const;
    // The GL buffer of buffer b, made on the first ask; 0 when it would pass the set's bound, or
    // the bound of all models (*pbPastShared set, why in *psWhy) or GL refused it (why in *psWhy).
    uint32_t Buffer(int b, std::string* psWhy, bool* pbPastShared) const;

    size_t Count() const { return _nCount; } // the GL buffers the file's models draw from
    uint64_t Bytes() const { return _nBytes; }
    const uint64_t nMaxBytes;

private:
    std::shared_ptr<const void> _pKeep;
    std::vector<Source> _aSources;
    std::vector<size_t> _aSlotOf; // by buffer: its place in _aHeld (buffers of one file share one)
    // Filled on the GL thread as the primitives of the file's models ask for their buffers.
    mutable std::vector<rvSharedAssets::Ptr<rvGLTFGLBuffer>> _aHeld;
    mutable size_t _nCount = 0;
    mutable uint64_t _nBytes = 0;
};
