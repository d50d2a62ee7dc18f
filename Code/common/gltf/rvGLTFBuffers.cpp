#include "rvGLTFBuffers.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

rvGLTFBuffers::rvGLTFBuffers(uint64_t nMaxBytes) : nMaxBytes(nMaxBytes) {}

rvGLTFBuffers::~rvGLTFBuffers()
{
    std::vector<GLuint> names;
    for (const auto& buffer : _buffers)
        names.push_back(buffer.second);
    if (!names.empty()) glDeleteBuffers(GLsizei(names.size()), names.data());
}

uint64_t rvGLTFBuffers::BytesToAdd(const Span* pSpans, size_t nSpans) const
{
    uint64_t nAdded = 0;
    for (size_t i = 0; i < nSpans; ++i)
    {
        bool bSeen = _buffers.count(pSpans[i]) > 0;
        for (size_t j = 0; j < i && !bSeen; ++j)
            bSeen = !(pSpans[j] < pSpans[i]) && !(pSpans[i] < pSpans[j]);
        if (!bSeen) nAdded += pSpans[i].nBytes;
    }
    return nAdded;
}

bool rvGLTFBuffers::Fit(const Span* pSpans, size_t nSpans) const
{
    const uint64_t nAdded = BytesToAdd(pSpans, nSpans);
    return _nBytes <= nMaxBytes && nAdded <= nMaxBytes - _nBytes;
}

uint32_t rvGLTFBuffers::Buffer(const Span& span, const unsigned char* pBytes) const
{
    const auto found = _buffers.find(span);
    if (found != _buffers.end()) return found->second;
    if (!Fit(&span, 1) || span.nBytes == 0 || span.nBytes > uint64_t(PTRDIFF_MAX)) return 0;
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    // Uploaded through the copy target: neither a vertex array's index buffer nor the array
    // buffer bound changes.
    GLint nBound = 0;
    glGetIntegerv(GL_COPY_WRITE_BUFFER_BINDING, &nBound);
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(span.nBytes), pBytes, GL_STATIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, GLuint(nBound));
    if (glGetError() != GL_NO_ERROR)
    {
        glDeleteBuffers(1, &name);
        return 0;
    }
    _buffers.emplace(span, name);
    _nBytes += span.nBytes;
    return name;
}
