#include "SharedBufferModel.h"

#include <json/json.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace rvTest
{
void SharedBufferModel::Write(const std::string& sPath, std::string* psBuffer) const
{
    std::string bytes;
    const auto put = [&](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
    const int nRim = nVertices > 2 ? nVertices - 1 : 1;
    for (int i = 0; i < nIndices; ++i)
    {
        const int k = i / 3, corner = i % 3;
        const uint32_t index = corner == 0 ? 0u : uint32_t(1 + (k + corner - 1) % nRim);
        put(&index, 4);
    }
    for (int c = 0; c < nCopies; ++c)
        for (int v = 0; v < nVertices; ++v)
        {
            const float a = 6.2831853f * float(v - 1) / float(nRim);
            const float p[3] = {v == 0 ? 0.0f : 0.9f * std::cos(a), v == 0 ? 0.0f : 0.9f * std::sin(a), 0.0f};
            put(p, sizeof p);
        }

    const std::filesystem::path path(sPath);
    const std::string sBin = path.stem().string() + ".bin";
    Json::Value root;
    root["asset"]["version"] = "2.0";
    root["buffers"][0]["uri"] = sBin;
    root["buffers"][0]["byteLength"] = Json::UInt64(bytes.size());
    const auto view = [&](size_t offset, size_t length)
    {
        Json::Value v;
        v["buffer"] = 0;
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
    view(0, IndexBytes());
    accessor(0, 5125, nIndices, "SCALAR");
    for (int c = 0; c < nCopies; ++c)
    {
        view(IndexBytes() + size_t(c) * VertexBytes(), VertexBytes());
        accessor(1 + c, 5126, nVertices, "VEC3");
    }
    if (bAlias) accessor(1, 5126, nVertices, "VEC3");
    for (int m = 0; m < nMeshes; ++m)
    {
        Json::Value mesh;
        for (int p = 0; p < nPrimitives; ++p)
        {
            Json::Value prim;
            prim["indices"] = 0;
            prim["attributes"]["POSITION"] = bAlias && (m + p) % 2 == 1 ? 1 + nCopies : 1 + m % nCopies;
            if (bNormals) prim["attributes"]["NORMAL"] = prim["attributes"]["POSITION"];
            mesh["primitives"].append(prim);
        }
        root["meshes"].append(mesh);
        Json::Value node;
        node["mesh"] = m;
        root["nodes"].append(node);
        root["scenes"][0]["nodes"].append(m);
    }
    root["scene"] = 0;

    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(sPath, std::ios::binary) << Json::FastWriter().write(root);
    std::ofstream((path.parent_path() / sBin).string(), std::ios::binary) << bytes;
    if (psBuffer) *psBuffer = bytes;
}
} // namespace rvTest
