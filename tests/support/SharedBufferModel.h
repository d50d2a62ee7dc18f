#pragma once
// A glTF model written for the tests and benchmarks of uploads: one buffer, its bytes named by
// many meshes and primitives.
#include <cstddef>
#include <string>

namespace rvTest
{
// The model's shape. The buffer holds nIndices indices (unsigned 32 bits: a fan of triangles
// about vertex 0) then nCopies blocks of nVertices positions (a disc of radius 0.9 about the
// origin in z = 0, the same in every block). Accessor 0 holds the indices, accessor 1 + c the
// positions of block c, each in a buffer view of its own; with bAlias, one more accessor names
// the bytes of block 0 again. Primitive p of mesh m draws accessor 0 and the positions of block
// m % nCopies (those of the alias instead when bAlias and m + p is odd), with bNormals as its
// NORMAL too. Each mesh is drawn by a node of its own, every node in the scene.
struct SharedBufferModel
{
    int nMeshes = 1;
    int nPrimitives = 1;
    int nVertices = 100;
    int nIndices = 300;
    int nCopies = 1;
    bool bAlias = false;
    bool bNormals = false;
    // Each block of positions, and the indices, in a buffer and file of its own ("<name>.bin" the
    // indices, "<name>-<c>.bin" block c), not all in one.
    bool bFilePerBlock = false;

    size_t IndexBytes() const { return size_t(nIndices) * 4; }
    size_t VertexBytes() const { return size_t(nVertices) * 12; } // of one block
    size_t BufferBytes() const { return IndexBytes() + size_t(nCopies) * VertexBytes(); }
    // Writes the model to sPath (relative to the working folder, folders made) and its buffer
    // beside it, "<name>.bin". The buffer's bytes go to *psBuffer when given.
    void Write(const std::string& sPath, std::string* psBuffer = nullptr) const;
    // Writes the model alone to sPath, its buffer named sBin (a file beside it, one buffer), and
    // returns the buffer's bytes: a model naming a file another wrote.
    std::string WriteNaming(const std::string& sPath, const std::string& sBin) const;
};
} // namespace rvTest
