/*
 * Writes a small glTF model whose meshes share bytes: a triangle-fan index list, then nCopies
 * identical vertex blocks forming a circle, in one buffer or in one file per block. BufferOf
 * builds the bytes, ModelJson describes them with buffer views and accessors into those bytes, and
 * Write or WriteNaming put the JSON and the bins on disk. Accessor 0 is the indices, accessor 1+c
 * the c-th block, and with bAlias one more accessor reads the first block again.
 */
#include "SharedBufferModel.h"

#include <json/json.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace rvTest
{
namespace
{
// The bytes of the model's buffer: the indices, then every block.
std::string BufferOf(const SharedBufferModel& m)
{
    std::string bytes;
    const auto put = [&](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
    // Vertex 0 is the fan's centre and the others its rim; triangle k joins the centre to rim
    // vertices 1+k%nRim and 1+(k+1)%nRim. With 5 vertices (nRim 4), triangle 3 is 0, 4, 1, closing
    // the fan.
    const int nRim = m.nVertices > 2 ? m.nVertices - 1 : 1;
    for (int i = 0; i < m.nIndices; ++i)
    {
        const int k = i / 3, corner = i % 3;
        const uint32_t index = corner == 0 ? 0u : uint32_t(1 + (k + corner - 1) % nRim);
        put(&index, 4);
    }
    for (int c = 0; c < m.nCopies; ++c)
        for (int v = 0; v < m.nVertices; ++v)
        {
            // Rim vertex v sits at angle (v-1)/nRim of a full turn on a circle of radius 0.9 in
            // the z=0 plane.
            const float a = 6.2831853f * float(v - 1) / float(nRim);
            const float p[3] = {v == 0 ? 0.0f : 0.9f * std::cos(a), v == 0 ? 0.0f : 0.9f * std::sin(a), 0.0f};
            put(p, sizeof p);
        }
    return bytes;
}

// The model's JSON naming its buffers aBins (one, or the indices' then each block's).
std::string ModelJson(const SharedBufferModel& m, const std::vector<std::string>& aBins)
{
    Json::Value root;
    root["asset"]["version"] = "2.0";
    // With more than one bin, each buffer holds only its own part, so its byteLength is that of
    // the indices or of one block.
    const bool bApart = aBins.size() > 1;
    for (size_t b = 0; b < aBins.size(); ++b)
    {
        root["buffers"][Json::ArrayIndex(b)]["uri"] = aBins[b];
        root["buffers"][Json::ArrayIndex(b)]["byteLength"] = Json::UInt64(!bApart  ? m.BufferBytes()
                                                                          : b == 0 ? m.IndexBytes()
                                                                                   : m.VertexBytes());
    }
    const auto view = [&](int nBuffer, size_t offset, size_t length)
    {
        Json::Value v;
        v["buffer"] = nBuffer;
        v["byteOffset"] = Json::UInt64(offset);
        v["byteLength"] = Json::UInt64(length);
        root["bufferViews"].append(v);
    };
    const auto accessor = [&](int nView, int nComponent, int nCount, const char* pszType)
    {
        Json::Value a;
        a["bufferView"] = nView;
        a["componentType"] = nComponent;
        a["count"] = nCount;
        a["type"] = pszType;
        root["accessors"].append(a);
    };
    view(0, 0, m.IndexBytes());
    // 5125 and 5126 are glTF's component types for unsigned 32-bit integers and floats.
    accessor(0, 5125, m.nIndices, "SCALAR");
    for (int c = 0; c < m.nCopies; ++c)
    {
        if (bApart)
            view(1 + c, 0, m.VertexBytes());
        else
            view(0, m.IndexBytes() + size_t(c) * m.VertexBytes(), m.VertexBytes());
        accessor(1 + c, 5126, m.nVertices, "VEC3");
    }
    // A second accessor over view 1, the first block in either layout, so two accessors share the
    // same bytes; it gets index 1+nCopies.
    if (m.bAlias) accessor(1, 5126, m.nVertices, "VEC3");
    for (int k = 0; k < m.nMeshes; ++k)
    {
        Json::Value mesh;
        for (int p = 0; p < m.nPrimitives; ++p)
        {
            Json::Value prim;
            prim["indices"] = 0;
            // With bAlias, primitives where k+p is odd use the alias accessor; the others use
            // block k%nCopies. With 2 copies, mesh 3's first primitive gets accessor 3 with the
            // alias, accessor 2 without.
            prim["attributes"]["POSITION"] = m.bAlias && (k + p) % 2 == 1 ? 1 + m.nCopies : 1 + k % m.nCopies;
            // NORMAL names the same accessor as POSITION, so normals read the same bytes.
            if (m.bNormals) prim["attributes"]["NORMAL"] = prim["attributes"]["POSITION"];
            mesh["primitives"].append(prim);
        }
        root["meshes"].append(mesh);
        Json::Value node;
        node["mesh"] = k;
        root["nodes"].append(node);
        root["scenes"][0]["nodes"].append(k);
    }
    root["scene"] = 0;
    return Json::FastWriter().write(root);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path.string(), std::ios::binary) << bytes;
}
} // namespace

// Bins are named after the model's stem and written beside it; split files cut the bytes at the
// index and block boundaries, while psBuffer always gets the whole buffer.
void SharedBufferModel::Write(const std::string& sPath, std::string* psBuffer) const
{
    const std::string bytes = BufferOf(*this);
    const std::filesystem::path path(sPath);
    const std::string sStem = path.stem().string();
    std::vector<std::string> aBins{sStem + ".bin"};
    if (bFilePerBlock)
    {
        WriteFile(path.parent_path() / aBins[0], bytes.substr(0, IndexBytes()));
        for (int c = 0; c < nCopies; ++c)
        {
            aBins.push_back(sStem + "-" + std::to_string(c) + ".bin");
            WriteFile(path.parent_path() / aBins.back(),
                      bytes.substr(IndexBytes() + size_t(c) * VertexBytes(), VertexBytes()));
        }
    }
    else
        WriteFile(path.parent_path() / aBins[0], bytes);
    WriteFile(path, ModelJson(*this, aBins));
    if (psBuffer) *psBuffer = bytes;
}

// Writes only the JSON, naming sBin as its single buffer, and returns the bytes that bin should
// hold.
std::string SharedBufferModel::WriteNaming(const std::string& sPath, const std::string& sBin) const
{
    WriteFile(sPath, ModelJson(*this, {sBin}));
    return BufferOf(*this);
}
} // namespace rvTest
