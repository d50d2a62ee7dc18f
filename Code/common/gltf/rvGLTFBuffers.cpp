/*
 * Reads glTF buffer files into byte blocks shared by file identity, and uploads buffer bytes into
 * GL buffers shared by key and size across all models. Process-wide counters track the count and
 * bytes of usable shared GL buffers against SharedBound. Each rvGLTFBuffers gives the buffers of
 * one file (one key) a single slot, uploads a slot only when Buffer first asks for it, and refuses
 * when the model's own nMaxBytes would be passed. Once a slot holds a GL buffer, later calls
 * return the same GL name.
 */
#include "rvGLTFBuffers.h"

#include "rvReadFile.h"
#include "rvStop.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Only Get (on a usable upload) and the destructor change these two, so they cover every live
// usable GL buffer of every model.
std::atomic<size_t> s_nSharedCount{0};
std::atomic<uint64_t> s_nSharedBytes{0};
// Only grows: the bytes each successful OfFile read added.
std::atomic<uint64_t> s_nFileBytesRead{0};

const char* const kFileBytesKind = "glTF buffer file";
const char* const kGLBufferKind = "glTF GL buffer";
// A GL buffer is filled this much at a time.
const uint64_t kUploadPieceBytes = uint64_t(16) << 20;

// The key of a buffer file by its identity (rvOpenRegularFile).
std::string KeyOf(const std::string& sIdentity)
{
    // An identity "abc" gives the key "file:abc", the key OfFile shares bytes by and that StillAt
    // compares.
    return "file:" + sIdentity;
}
} // namespace

// The file is opened before the lookup, because its identity is what makes the key.
std::shared_ptr<const rvGLTFBytes> rvGLTFBytes::OfFile(const rvDataPath& path)
{
    uint64_t nSize = 0;
    std::string sWhy, sIdentity;
    FILE* pFile = path.IsUsable()
                      ? rvOpenRegularFile(path.DiskPath(), kMaxDiskFileBytes, &nSize, &sWhy, &sIdentity)
                      : nullptr;
    if (!pFile)
    {
        // Nothing to share: the reason is the name's or the open's.
        auto p = std::make_shared<rvGLTFBytes>();
        // An unusable path gives its own reason, and an open that failed without a reason gives
        // "cannot be read".
        p->sWhy = path.IsUsable() ? (sWhy.empty() ? "cannot be read" : sWhy) : path.Why();
        return p;
    }
    const std::string sKey = KeyOf(sIdentity);
    bool bMade = false;
    // When bytes with this key already exist, the maker is not run and those shared bytes come
    // back.
    auto bytes = rvSharedAssets::GetByKey<rvGLTFBytes>(kFileBytesKind, sKey, "",
                                                       [&]
                                                       {
                                                           bMade = true;
                                                           auto p = std::make_shared<rvGLTFBytes>();
                                                           p->sKey = sKey;
                                                           p->bUsable = rvReadOpenedFile(pFile, nSize, p->aBytes,
                                                                                         &p->sWhy, &rvStop::Requested,
                                                                                         &p->bStopped);
                                                           if (p->bUsable) s_nFileBytesRead += p->aBytes.size();
                                                           return p;
                                                       });
    // When the maker ran, pFile was handed to rvReadOpenedFile and is not closed here.
    if (!bMade) std::fclose(pFile);
    return bytes;
}

// Gives the key OfFile would use, plus the size through pnSize, without reading the file; the
// result is empty when the path cannot be opened.
std::string rvGLTFBytes::FileKey(const rvDataPath& path, uint64_t* pnSize)
{
    std::string sIdentity;
    FILE* pFile =
        path.IsUsable() ? rvOpenRegularFile(path.DiskPath(), kMaxDiskFileBytes, pnSize, nullptr, &sIdentity) : nullptr;
    if (!pFile) return std::string();
    std::fclose(pFile);
    return KeyOf(sIdentity);
}

bool rvGLTFBytes::StillAt(const rvDataPath& path) const
{
    // A file replaced at the same path has a new identity, so its key no longer matches the bytes
    // held.
    return path.IsUsable() && KeyOf(rvFileIdentity(path.DiskPath())) == sKey;
}

uint64_t rvGLTFBytes::FileBytesRead()
{
    return s_nFileBytesRead;
}

uint64_t& rvGLTFBuffers::SharedBound()
{
    // Returned by reference so that callers can change the bound all shared GL buffers are held
    // under.
    static uint64_t s_nBound = kMaxSharedGLBytes;
    return s_nBound;
}

size_t rvGLTFBuffers::SharedCount()
{
    return s_nSharedCount;
}

uint64_t rvGLTFBuffers::SharedBytes()
{
    return s_nSharedBytes;
}

bool rvGLTFGLBuffer::Held(const std::string& sKey, uint64_t nBytes)
{
    // Only looks: unlike Get, it never uploads.
    const auto p = rvSharedAssets::FindByKey<rvGLTFGLBuffer>(kGLBufferKind, sKey, std::to_string(nBytes));
    return p && p->bUsable;
}

rvSharedAssets::Ptr<rvGLTFGLBuffer> rvGLTFGLBuffer::Get(const std::string& sKey, const unsigned char* pBytes,
                                                        uint64_t nBytes)
{
    return rvSharedAssets::GetByKey<rvGLTFGLBuffer>(
        kGLBufferKind, sKey, std::to_string(nBytes),
        [&]
        {
            auto p = std::make_shared<rvGLTFGLBuffer>();
            const uint64_t nHeld = s_nSharedBytes, nBound = rvGLTFBuffers::SharedBound();
            // nHeld is checked against nBound first so that the subtraction cannot wrap; with a
            // bound of 100, 90 held and 20 asked, 20 > 10 is refused.
            if (nHeld > nBound || nBytes > nBound - nHeld)
            {
                p->sWhy = "needs a GL buffer of " + std::to_string(nBytes) +
                          " bytes, which would take what all glTF models ask of GL past " +
                          std::to_string(nBound) + " bytes (they hold " + std::to_string(nHeld) + ")";
                p->bPastShared = true;
                return p;
            }
            if (nBytes == 0 || nBytes > uint64_t(PTRDIFF_MAX))
            {
                p->sWhy = "has a buffer of " + std::to_string(nBytes) + " bytes, which GL cannot hold";
                return p;
            }
            // Uploaded through the copy target: neither a vertex array's index buffer nor the array
            // buffer bound changes. Whether GL holds it is read from its size, not from the error
            // flags, which other code may have raised and will look at.
            GLint nBound0 = 0;
            // The copy-write binding is saved here so it can be restored once the upload is done.
            glGetIntegerv(GL_COPY_WRITE_BUFFER_BINDING, &nBound0);
            GLuint name = 0;
            glGenBuffers(1, &name);
            glBindBuffer(GL_COPY_WRITE_BUFFER, name);
            glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(nBytes), nullptr, GL_STATIC_DRAW);
            GLint64 nMade = 0;
            // A size other than nBytes means GL did not make the store, and the loop below then
            // does nothing.
            glGetBufferParameteri64v(GL_COPY_WRITE_BUFFER, GL_BUFFER_SIZE, &nMade);
            // Filled in pieces, a stop looked for between them: a long upload hears it within.
            bool bStopped = false;
            // For 40 MiB, pieces start at 0, 16 and 32 MiB, the last one 8 MiB long; a stop is
            // looked for before the second and third.
            for (uint64_t at = 0; uint64_t(nMade) == nBytes && at < nBytes && !bStopped; at += kUploadPieceBytes)
            {
                bStopped = at > 0 && rvStop::Requested();
                if (!bStopped)
                    glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(at),
                                    GLsizeiptr(std::min<uint64_t>(kUploadPieceBytes, nBytes - at)), pBytes + at);
            }
            glBindBuffer(GL_COPY_WRITE_BUFFER, GLuint(nBound0));
            // A buffer that was only partly filled is deleted rather than kept.
            if (uint64_t(nMade) != nBytes || bStopped)
            {
                glDeleteBuffers(1, &name);
                p->sWhy = bStopped ? "was not uploaded: a stop was asked for"
                                   : "has a buffer of " + std::to_string(nBytes) + " bytes, which GL could not hold";
                return p;
            }
            p->nName = name;
            p->nBytes = nBytes;
            p->bUsable = true;
            // Counted only here, for usable buffers, matching the destructor, which acts only when
            // nName is set.
            ++s_nSharedCount;
            s_nSharedBytes += nBytes;
            return p;
        });
}

rvGLTFGLBuffer::~rvGLTFGLBuffer()
{
    if (!nName) return;
    glDeleteBuffers(1, &nName);
    --s_nSharedCount;
    s_nSharedBytes -= nBytes;
}

rvGLTFBuffers::rvGLTFBuffers(std::vector<Source> aSources, uint64_t nMaxBytes,
                             std::shared_ptr<const void> pKeep)
    : nMaxBytes(nMaxBytes), _pKeep(std::move(pKeep)), _aSources(std::move(aSources)),
      _aSlotOf(_aSources.size())
{
    // Buffers of one file (one key) share one slot: one GL buffer.
    std::unordered_map<std::string, size_t> slotOf;
    for (size_t b = 0; b < _aSources.size(); ++b)
    {
        // emplace keeps the first slot made for a key, so later buffers with the same key map to
        // that slot.
        const auto slot = slotOf.emplace(_aSources[b].sKey, _aHeld.size());
        if (slot.second) _aHeld.emplace_back();
        _aSlotOf[b] = slot.first->second;
    }
}

uint64_t rvGLTFBuffers::BytesToAdd(const int* pBuffers, size_t nBuffers) const
{
    uint64_t nAdded = 0;
    for (size_t i = 0; i < nBuffers; ++i)
    {
        const int b = pBuffers[i];
        // Buffers out of range, or whose slot is already held, add nothing.
        if (b < 0 || size_t(b) >= _aSources.size() || _aHeld[_aSlotOf[size_t(b)]]) continue;
        bool bSeen = false;
        for (size_t j = 0; j < i && !bSeen; ++j)
            bSeen = pBuffers[j] >= 0 && size_t(pBuffers[j]) < _aSources.size() &&
                    _aSlotOf[size_t(pBuffers[j])] == _aSlotOf[size_t(b)];
        // A slot is counted once: for {0, 1, 0}, with 0 and 1 of one file, only buffer 0's bytes
        // are added.
        if (!bSeen) nAdded += _aSources[size_t(b)].nBytes;
    }
    return nAdded;
}

bool rvGLTFBuffers::Fit(const int* pBuffers, size_t nBuffers) const
{
    const uint64_t nAdded = BytesToAdd(pBuffers, nBuffers);
    // Written to avoid overflow: the subtraction only runs once _nBytes is known to be within
    // nMaxBytes.
    return _nBytes <= nMaxBytes && nAdded <= nMaxBytes - _nBytes;
}

uint32_t rvGLTFBuffers::Buffer(int b, std::string* psWhy, bool* pbPastShared) const
{
    if (b < 0 || size_t(b) >= _aSources.size()) return 0;
    rvSharedAssets::Ptr<rvGLTFGLBuffer>& held = _aHeld[_aSlotOf[size_t(b)]];
    if (held) return held->nName;
    // The model's budget is checked before the shared one that Get checks.
    if (!Fit(&b, 1)) return 0;
    const Source& source = _aSources[size_t(b)];
    rvSharedAssets::Ptr<rvGLTFGLBuffer> buffer =
        rvGLTFGLBuffer::Get(source.sKey, source.pBytes, source.nBytes);
    // When the upload failed, held stays empty, so a later call asks Get again.
    if (!buffer->bUsable)
    {
        if (psWhy) *psWhy = buffer->sWhy;
        if (pbPastShared) *pbPastShared = buffer->bPastShared;
        return 0;
    }
    held = buffer;
    // These are the model's own count and bytes, which Fit measures against nMaxBytes.
    ++_nCount;
    _nBytes += buffer->nBytes;
    return buffer->nName;
}
