// What a glTF model holds that the reader cannot use, each named for its cause with its place:
// accessors, sparse parts, primitive modes and URIs, on small models written by the tests.
#include "gltf/rvGLTFModel.h"

#include "StopGuard.h"
#include "TestSupport.h"
#include "gltf/rvGLTFUri.h"
#include "rvEscape.h"
#include "rvStop.h"

#include <json/json.h>
#include <tiny_gltf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// The bytes of the models' one buffer, in views by the accessors of BaseModel:
//   0: 3 float positions (0,0,0) (1,0,0) (0,1,0)      4: sparse values (5,6,7) (8,9,10) (11,12,13)
//   1: unsigned short indices 0 1 2                     5: 3 unsigned short positions
//   2: (the indices, packed in 8 bytes: view 7)         6: a copy of view 0, 7: of view 1 (primitive 1's)
//   3: sparse indices as unsigned shorts 1 2 0 7        8: 3 float indices, 9: 2 float key times 0 1
std::string Buffer()
{
    std::string s;
    auto f = [&](float v) { s.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); };
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) // 0
        f(v);
    for (uint16_t v : {0, 1, 2, 0}) // 36
        u16(v);
    for (uint16_t v : {1, 2, 0, 7}) // 44
        u16(v);
    for (float v : {5.f, 6.f, 7.f, 8.f, 9.f, 10.f, 11.f, 12.f, 13.f}) // 52
        f(v);
    for (uint16_t v : {0, 0, 0, 1, 0, 0, 0, 1, 0, 0}) // 88
        u16(v);
    for (float v : {0.f, 1.f, 2.f, 0.f, 1.f}) // 108
        f(v);
    return s; // 128 bytes
}

std::string Base64(const std::string& in)
{
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3)
    {
        uint32_t n = uint32_t(uint8_t(in[i])) << 16;
        if (i + 1 < in.size()) n |= uint32_t(uint8_t(in[i + 1])) << 8;
        if (i + 2 < in.size()) n |= uint32_t(uint8_t(in[i + 2]));
        for (size_t k = 0; k < 4; ++k)
            out += i + k <= in.size() ? kDigits[(n >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

Json::Value View(int offset, int length)
{
    Json::Value v;
    v["buffer"] = 0;
    v["byteOffset"] = offset;
    v["byteLength"] = length;
    return v;
}

Json::Value Accessor(int view, int componentType, int count, const char* type)
{
    Json::Value a;
    a["bufferView"] = view;
    a["componentType"] = componentType;
    a["count"] = count;
    a["type"] = type;
    return a;
}

// One mesh of two primitives: 0 a good triangle, 1 a copy of it on accessors 2 and 3 and views 6 and
// 7 of its own (what the cases change).
Json::Value BaseModel()
{
    Json::Value r;
    r["asset"]["version"] = "2.0";
    r["scenes"][0]["nodes"][0] = 0;
    r["nodes"][0]["mesh"] = 0;
    Json::Value& primitives = r["meshes"][0]["primitives"];
    primitives[0]["attributes"]["POSITION"] = 0;
    primitives[0]["indices"] = 1;
    primitives[1]["attributes"]["POSITION"] = 2;
    primitives[1]["indices"] = 3;
    const int views[][2] = {{0, 36},  {36, 6}, {36, 8}, {44, 8},   {52, 36},
                            {88, 18}, {0, 36}, {36, 6}, {108, 12}, {120, 8}};
    for (const auto& v : views)
        r["bufferViews"].append(View(v[0], v[1]));
    r["accessors"].append(Accessor(0, 5126, 3, "VEC3"));
    r["accessors"].append(Accessor(1, 5123, 3, "SCALAR"));
    r["accessors"].append(Accessor(6, 5126, 3, "VEC3"));
    r["accessors"].append(Accessor(7, 5123, 3, "SCALAR"));
    const std::string bin = Buffer();
    r["buffers"][0]["byteLength"] = int(bin.size());
    r["buffers"][0]["uri"] = "data:application/octet-stream;base64," + Base64(bin);
    return r;
}

Json::Value Sparse(int count, int indicesOffset, int valuesOffset)
{
    Json::Value s;
    s["count"] = count;
    s["indices"]["bufferView"] = 3;
    s["indices"]["byteOffset"] = indicesOffset;
    s["indices"]["componentType"] = 5123;
    s["values"]["bufferView"] = 4;
    s["values"]["byteOffset"] = valuesOffset;
    return s;
}

// A value the model is written with as text spells it (1e3, 1e0): the writer would spell the
// number it holds ("1000.0").
Json::Value Raw(const char* pszText)
{
    return Json::Value(std::string("=raw=") + pszText);
}

// Loads root written to Data/f.gltf (no GL); what it said on stderr.
std::string LoadSaid(rvGLTFModel& model, const Json::Value& root, bool* pbLoaded)
{
    rvTest::TempWorkDir dir;
    // A string Raw made is written as its text (a number as no writer writes it: 1e3, -0).
    std::string text = Json::FastWriter().write(root);
    for (size_t at; (at = text.find("\"=raw=")) != std::string::npos;)
        text.erase(text.find('"', at + 1), 1).erase(at, 6);
    dir.WriteFile("Data/f.gltf", text);
    model._bUpload = false;
    testing::internal::CaptureStderr();
    *pbLoaded = model.Load("Data/f.gltf");
    return testing::internal::GetCapturedStderr();
}

// The floats of accessor n as the model reads them.
std::vector<float> Floats(const rvGLTFModel& model, int n)
{
    const tinygltf::Model& m = *model._pData;
    const tinygltf::Accessor& a = m.accessors.at(size_t(n));
    const tinygltf::BufferView& v = m.bufferViews.at(size_t(a.bufferView));
    const size_t nComponents = a.type == TINYGLTF_TYPE_VEC3 ? 3 : 1;
    std::vector<float> out(a.count * nComponents);
    const auto bytes = model.BufferBytes(v.buffer);
    EXPECT_LE(v.byteOffset + a.byteOffset + out.size() * 4, bytes.second);
    std::memcpy(out.data(), bytes.first + v.byteOffset + a.byteOffset, out.size() * 4);
    return out;
}
} // namespace

namespace
{
// A change to the good model: its JSON, primitive 1, its positions and its indices.
using Edit = std::function<void(Json::Value& r, Json::Value& prim, Json::Value& pos, Json::Value& idx)>;

// Loads the good model changed by edit: said is what is named of primitive 1 (after "mesh 0
// primitive 1: "; empty: it is drawn and nothing is said), and primitive 0 is drawn.
void ExpectPrimitiveOneSaid(const char* pszName, const Edit& edit, const std::string& said);

// A view on a second buffer (a data URI) holding these floats: its number.
int FloatsView(Json::Value& r, const std::vector<float>& values)
{
    const std::string bytes(reinterpret_cast<const char*>(values.data()), values.size() * 4);
    r["buffers"][1]["byteLength"] = int(bytes.size());
    r["buffers"][1]["uri"] = "data:;base64," + Base64(bytes);
    Json::Value view = View(0, int(bytes.size()));
    view["buffer"] = 1;
    r["bufferViews"].append(view);
    return int(r["bufferViews"].size() - 1);
}

// Every vertex of mesh 0 on joint 0 of its skin, weighed 1: each primitive's JOINTS_0 and WEIGHTS_0,
// in buffer nBuffer (a data URI), on views and accessors added after the others.
void OnJointZero(Json::Value& r, int nBuffer)
{
    std::string bytes(60, '\0'); // 3 weights (1, 0, 0, 0) of floats, then 3 joints (0, 0, 0, 0) of bytes
    const float fOne = 1.0f;
    for (size_t v = 0; v < 3; ++v)
        std::memcpy(&bytes[v * 16], &fOne, 4);
    r["buffers"][nBuffer]["byteLength"] = int(bytes.size());
    r["buffers"][nBuffer]["uri"] = "data:;base64," + Base64(bytes);
    const int nView = int(r["bufferViews"].size()), n = int(r["accessors"].size());
    r["bufferViews"][nView] = View(0, 48);
    r["bufferViews"][nView + 1] = View(48, 12);
    for (int k = 0; k < 2; ++k)
        r["bufferViews"][nView + k]["buffer"] = nBuffer;
    r["accessors"][n] = Accessor(nView, 5126, 3, "VEC4");
    r["accessors"][n + 1] = Accessor(nView + 1, 5121, 3, "VEC4");
    for (Json::Value& prim : r["meshes"][0]["primitives"])
    {
        prim["attributes"]["WEIGHTS_0"] = n;
        prim["attributes"]["JOINTS_0"] = n + 1;
    }
}

// Accessor 4: three normals of bytes (normalized or not), on view 8 (4 bytes apart), primitive 1's.
void ByteNormals(Json::Value& r, Json::Value& p, bool bNormalized)
{
    r["bufferViews"][8]["byteStride"] = 4;
    r["accessors"][4] = Accessor(8, 5120, 3, "VEC3");
    r["accessors"][4]["normalized"] = bNormalized;
    p["attributes"]["NORMAL"] = 4;
}
} // namespace

// Each case changes primitive 1 of the good model: it is not drawn and named once with its place and
// cause, and primitive 0 is drawn.
TEST(GLTFModel, EachUnusableAccessorIsNamedForItsCause)
{
    const struct
    {
        const char* name;
        Edit edit;
        std::string said; // after "mesh 0 primitive 1: "; empty: drawn, nothing said
    } cases[] = {
        {"as it is", [](Json::Value&, Json::Value&, Json::Value&, Json::Value&) {}, ""},
        {"float indices",
         [](Json::Value&, Json::Value&, Json::Value&, Json::Value& i) { i = Accessor(8, 5126, 3, "SCALAR"); },
         "accessor 3: indices of type float; only unsigned byte, short and int are read"},
        {"unsigned int indices",
         [](Json::Value&, Json::Value&, Json::Value&, Json::Value& i) { i = Accessor(8, 5125, 3, "SCALAR"); },
         "accessor 3: index 1065353216 is past the 3 vertices"},
        {"signed indices",
         [](Json::Value&, Json::Value&, Json::Value&, Json::Value& i) { i["componentType"] = 5122; },
         "accessor 3: indices of type short; only unsigned byte, short and int are read"},
        {"VEC3 indices",
         [](Json::Value&, Json::Value&, Json::Value&, Json::Value& i)
         {
             i["type"] = "VEC3";
             i["count"] = 1;
         },
         "accessor 3: indices of type VEC3; only SCALAR is read"},
        {"indices with a stride",
         [](Json::Value& r, Json::Value&, Json::Value&, Json::Value&)
         {
             r["bufferViews"][7]["byteStride"] = 4;
             r["bufferViews"][7]["byteLength"] = 10;
         },
         "accessor 3: indices 4 bytes apart (the byteStride of buffer view 7); indices are read packed"},
        // GL reads an index from a multiple of its size.
        {"indices from an odd byte",
         [](Json::Value& r, Json::Value&, Json::Value&, Json::Value&)
         { r["bufferViews"][7]["byteOffset"] = 37; },
         "accessor 3: indices of unsigned short from byte 37 of its buffer; indices are read from a multiple "
         "of their 2 bytes"},
        {"unsigned byte indices from an odd byte",
         [](Json::Value& r, Json::Value&, Json::Value&, Json::Value& i)
         {
             r["bufferViews"][7]["byteOffset"] = 37;
             i["componentType"] = 5121;
         },
         ""},
        // Joints move a vertex by their weights.
        {"joints without weights",
         [](Json::Value& r, Json::Value& p, Json::Value&, Json::Value&)
         {
             r["accessors"][4] = Accessor(4, 5121, 3, "VEC4");
             p["attributes"]["JOINTS_0"] = 4;
         },
         "JOINTS_0 without WEIGHTS_0"},
        {"weights without joints",
         [](Json::Value& r, Json::Value& p, Json::Value&, Json::Value&)
         {
             r["accessors"][4] = Accessor(4, 5126, 2, "VEC4");
             p["attributes"]["WEIGHTS_1"] = 4;
         },
         "WEIGHTS_1 without JOINTS_1"},
        // A vertex at an infinity or NaN has no place: its primitive is not drawn.
        {"a position at an infinity",
         [](Json::Value& r, Json::Value&, Json::Value& a, Json::Value&) {
             a = Accessor(FloatsView(r, {0, 0, 0, 1, 0, 0, 0, -INFINITY, 0}), 5126, 3, "VEC3");
         },
         "accessor 2: POSITION element 2 holds a number that is not finite"},
        {"a normal of NaN",
         [](Json::Value& r, Json::Value& p, Json::Value&, Json::Value&)
         {
             r["accessors"][4] =
                 Accessor(FloatsView(r, {0, 0, 1, std::nanf(""), 0, 1, 0, 0, 1}), 5126, 3, "VEC3");
             p["attributes"]["NORMAL"] = 4;
         },
         "accessor 4: NORMAL element 1 holds a number that is not finite"},
        {"stride below the element",
         [](Json::Value& r, Json::Value&, Json::Value&, Json::Value&)
         { r["bufferViews"][6]["byteStride"] = 4; },
         "accessor 2: the byteStride 4 of buffer view 6 is smaller than its elements of 12 bytes"},
        {"no such accessor",
         [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&) { p["attributes"]["POSITION"] = 99; },
         "accessor 99 is out of range"},
        {"no such view",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["bufferView"] = 99; },
         "accessor 2: buffer view 99 is out of range"},
        {"view past the buffer",
         [](Json::Value& r, Json::Value&, Json::Value&, Json::Value&)
         { r["bufferViews"][6]["byteOffset"] = 100; },
         "accessor 2: buffer view 6 (36 bytes from byte 100) reaches past buffer 0 of 128 bytes"},
        {"elements past the view",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["count"] = 4; },
         "accessor 2: its 4 elements of 12 bytes from byte 0 reach past buffer view 6 of 36 bytes"},
        {"doubles",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["componentType"] = 5130; },
         "accessor 2: its component type 5130 is none of glTF's"},
        {"no elements", [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["count"] = 0; },
         "accessor 2: it holds no elements (a count of 0)"},
        // The first index past the vertices is named as an index, not by the attributes it would read.
        {"index equal to the vertices",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["count"] = 2; },
         "accessor 3: index 2 is past the 2 vertices"},
        {"texture coordinates of unsigned ints",
         [](Json::Value& r, Json::Value& p, Json::Value&, Json::Value&)
         {
             r["accessors"][4] = Accessor(8, 5125, 1, "VEC2");
             p["attributes"]["TEXCOORD_0"] = 4;
         },
         "accessor 4: TEXCOORD_0 of type unsigned int; only float, byte and short attributes are read"},
        {"normalized floats",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["normalized"] = true; },
         "accessor 2: POSITION of normalized float; only bytes and shorts are normalized"},
        {"quantized positions unasked",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a = Accessor(5, 5123, 3, "VEC3"); },
         "accessor 2: POSITION of type unsigned short needs KHR_mesh_quantization, which the model does not "
         "use"},
        // Quantized attributes start each element on four bytes, as KHR_mesh_quantization pads them.
        {"quantized positions",
         [](Json::Value& r, Json::Value&, Json::Value& a, Json::Value&)
         {
             a = Accessor(6, 5123, 3, "VEC3");
             r["bufferViews"][6]["byteStride"] = 8;
             r["extensionsUsed"].append("KHR_mesh_quantization");
             r["extensionsRequired"].append("KHR_mesh_quantization");
         },
         ""},
        {"quantized positions of shorts 6 bytes apart",
         [](Json::Value& r, Json::Value&, Json::Value& a, Json::Value&)
         {
             a = Accessor(5, 5123, 3, "VEC3");
             r["extensionsUsed"].append("KHR_mesh_quantization");
         },
         "accessor 2: POSITION elements 6 bytes apart; vertex attributes are read 4-byte aligned"},
        {"quantized positions of bytes 3 bytes apart",
         [](Json::Value& r, Json::Value&, Json::Value& a, Json::Value&)
         {
             a = Accessor(5, 5120, 3, "VEC3");
             r["extensionsUsed"].append("KHR_mesh_quantization");
         },
         "accessor 2: POSITION elements 3 bytes apart; vertex attributes are read 4-byte aligned"},
        {"quantized positions from byte 2",
         [](Json::Value& r, Json::Value&, Json::Value& a, Json::Value&)
         {
             a = Accessor(6, 5123, 3, "VEC3");
             a["byteOffset"] = 2;
             r["bufferViews"][6]["byteStride"] = 8;
             r["extensionsUsed"].append("KHR_mesh_quantization");
         },
         "accessor 2: POSITION from byte 2 of its buffer; vertex attributes are read 4-byte aligned"},
        {"normalized byte normals",
         [](Json::Value& r, Json::Value& p, Json::Value&, Json::Value&)
         {
             ByteNormals(r, p, true);
             r["extensionsUsed"].append("KHR_mesh_quantization");
         },
         ""},
        {"byte normals not normalized",
         [](Json::Value& r, Json::Value& p, Json::Value&, Json::Value&)
         {
             ByteNormals(r, p, false);
             r["extensionsUsed"].append("KHR_mesh_quantization");
         },
         "accessor 4: NORMAL of byte; only float and normalized byte and short normals are read"},
        {"byte normals unasked",
         [](Json::Value& r, Json::Value& p, Json::Value&, Json::Value&) { ByteNormals(r, p, true); },
         "accessor 4: NORMAL of type byte needs KHR_mesh_quantization, which the model does not use"},
        {"quantized positions of ints",
         [](Json::Value& r, Json::Value& p, Json::Value& a, Json::Value&)
         {
             a = Accessor(6, 5125, 3, "VEC3");
             p.removeMember("indices");
             r["extensionsUsed"].append("KHR_mesh_quantization");
         },
         "accessor 2: POSITION of type unsigned int; only float, byte and short positions are read"},
        {"mode 7", [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&) { p["mode"] = 7; },
         "mode 7 is none of glTF's (0 to 6)"},
        {"mode -1", [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&) { p["mode"] = -1; },
         "mode -1 is negative"},
        {"mode past an int",
         [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&)
         { p["mode"] = Json::Int64(99999999999); },
         "mode 99999999999 is none of glTF's (0 to 6)"},
        {"mode a text", [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&) { p["mode"] = "4"; },
         "mode \"4\" is a string, not a number"},
        {"mode 1", [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&) { p["mode"] = 1; }, ""},
        // Sparse parts: read, and bounded as every accessor is.
        {"sparse",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["sparse"] = Sparse(2, 0, 0); }, ""},
        {"sparse alone",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&)
         {
             a.removeMember("bufferView");
             a["sparse"] = Sparse(2, 0, 0);
         },
         ""},
        {"zeros",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a.removeMember("bufferView"); }, ""},
        {"sparse index past the elements",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["sparse"] = Sparse(1, 6, 0); },
         "accessor 2: sparse index 7 is past its 3 elements"},
        {"sparse indices that fall",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["sparse"] = Sparse(2, 2, 0); },
         "accessor 2: sparse index 0 follows 2 (they increase)"},
        {"sparse indices that repeat", // the zeros of position 0 as two indices 0
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&)
         {
             a["sparse"] = Sparse(2, 0, 0);
             a["sparse"]["indices"]["bufferView"] = 0;
         },
         "accessor 2: sparse index 0 follows 0 (they increase)"},
        {"sparse values on a view with a stride",
         [](Json::Value& r, Json::Value&, Json::Value& a, Json::Value&)
         {
             a["sparse"] = Sparse(2, 0, 0);
             r["bufferViews"][4]["byteStride"] = 12;
         },
         "accessor 2: sparse values: buffer view 4 has a byteStride of 12; a sparse part is read packed"},
        {"sparse indices on a view with a stride",
         [](Json::Value& r, Json::Value&, Json::Value& a, Json::Value&)
         {
             a["sparse"] = Sparse(2, 0, 0);
             r["bufferViews"][3]["byteStride"] = 4;
         },
         "accessor 2: sparse indices: buffer view 3 has a byteStride of 4; a sparse part is read packed"},
        // Indices with no buffer view (which the parser alone would refuse the model for): zeros,
        // or zeros and a sparse part, (1, 2) at 1 and 2.
        {"indices of zeros",
         [](Json::Value&, Json::Value&, Json::Value&, Json::Value& i) { i.removeMember("bufferView"); }, ""},
        {"sparse indices alone",
         [](Json::Value&, Json::Value&, Json::Value&, Json::Value& i)
         {
             i.removeMember("bufferView");
             i["sparse"] = Sparse(2, 0, 2);
             i["sparse"]["values"]["bufferView"] = 1;
         },
         ""},
        {"indices out of range",
         [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&) { p["indices"] = 99; },
         "accessor 99 is out of range"},
        {"indices of a view out of range",
         [](Json::Value&, Json::Value&, Json::Value&, Json::Value& i) { i["bufferView"] = 99; },
         "accessor 3: buffer view 99 is out of range"},
        {"sparse values past their view",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["sparse"] = Sparse(2, 0, 24); },
         "accessor 2: sparse values: its 2 elements of 12 bytes from byte 24 reach past buffer view 4 of 36 "
         "bytes"},
        {"sparse indices past their view",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["sparse"] = Sparse(3, 4, 0); },
         "accessor 2: sparse indices: its 3 elements of 2 bytes from byte 4 reach past buffer view 3 of 8 "
         "bytes"},
        {"sparse indices of floats",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&)
         {
             a["sparse"] = Sparse(2, 0, 0);
             a["sparse"]["indices"]["componentType"] = 5126;
         },
         "accessor 2: sparse indices of type float; only unsigned byte, short and int are read"},
        {"sparse of no values",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["sparse"] = Sparse(0, 0, 0); },
         "accessor 2: its sparse part holds 0 values; one of 3 elements holds 1 to 3"},
        {"sparse of four billion",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&)
         {
             a.removeMember("bufferView");
             a["count"] = Json::UInt64(4000000000u);
             a["sparse"] = Sparse(2, 0, 0);
         },
         "accessor 2: its 4000000000 elements of 12 bytes take the reader past the 268435456 bytes it holds "
         "for sparse accessors and those with no buffer view"},
    };
    for (const auto& c : cases)
        ExpectPrimitiveOneSaid(c.name, c.edit, c.said);
}

// Every number is read and named as the file writes it, not as the parser holds it (in an int,
// 4000000000 is -294967296 and 4294967299 is 3; where it takes a size, -12 or 2.5 is 0): each
// case changes primitive 1 of the good model, named once with its cause.
TEST(GLTFModel, NumbersAreNamedAsTheFileWritesThem)
{
    constexpr Json::UInt64 kPastInt = 4294967299u; // 3 in an int
    const struct
    {
        const char* name;
        Edit edit;
        std::string said;
    } cases[] = {
        {"sparse count past an int",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&)
         {
             a["sparse"] = Sparse(2, 0, 0);
             a["sparse"]["count"] = Json::UInt64(4000000000u);
         },
         "accessor 2: its sparse part holds 4000000000 values; one of 3 elements holds 1 to 3"},
        {"sparse count of the largest unsigned",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&)
         {
             a["sparse"] = Sparse(2, 0, 0);
             a["sparse"]["count"] = Json::UInt64(18446744073709551615u);
         },
         "accessor 2: its sparse part holds 18446744073709551615 values; one of 3 elements holds 1 to 3"},
        {"sparse count below zero",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&)
         {
             a["sparse"] = Sparse(2, 0, 0);
             a["sparse"]["count"] = Json::Int64(-4294967294); // 2 in an int
         },
         "accessor 2: its sparse count of -4294967294 is negative"},
        {"sparse indices from the largest offset",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&)
         {
             a["sparse"] = Sparse(2, 0, 0);
             a["sparse"]["indices"]["byteOffset"] = Json::Int64(9223372036854775807);
         },
         "accessor 2: sparse indices: its 2 elements of 2 bytes from byte 9223372036854775807 reach past "
         "buffer view 3 of 8 bytes"},
        {"sparse values from below zero",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["sparse"] = Sparse(2, 0, -12); },
         "accessor 2: sparse values: its byteOffset of -12 is negative"},
        {"sparse values from a fraction",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&)
         {
             a["sparse"] = Sparse(2, 0, 0);
             a["sparse"]["values"]["byteOffset"] = 2.5;
         },
         "accessor 2: sparse values: its byteOffset of 2.5 is not a whole number"},
        {"sparse indices on a view past an int",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&)
         {
             a["sparse"] = Sparse(2, 0, 0);
             a["sparse"]["indices"]["bufferView"] = kPastInt;
         },
         "accessor 2: sparse indices: buffer view 4294967299 is out of range"},
        {"sparse indices of a type past an int",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&)
         {
             a["sparse"] = Sparse(2, 0, 0);
             a["sparse"]["indices"]["componentType"] = Json::UInt64(4294972419u); // 5123 in an int
         },
         "accessor 2: sparse indices of type 4294972419; only unsigned byte, short and int are read"},
        {"a view past an int",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&)
         { a["bufferView"] = Json::UInt64(4294967302u); }, // 6 in an int
         "accessor 2: buffer view 4294967302 is out of range"},
        {"a view of a fraction",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["bufferView"] = 6.5; },
         "accessor 2: buffer view 6.5 is not a whole number"},
        {"an offset below zero",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["byteOffset"] = -12; },
         "accessor 2: its byteOffset of -12 is negative"},
        {"a view from below zero",
         [](Json::Value& r, Json::Value&, Json::Value&, Json::Value&)
         { r["bufferViews"][6]["byteOffset"] = -36; },
         "accessor 2: buffer view 6: its byteOffset of -36 is negative"},
        {"a view of a stride below zero",
         [](Json::Value& r, Json::Value&, Json::Value&, Json::Value&)
         { r["bufferViews"][6]["byteStride"] = -12; },
         "accessor 2: buffer view 6: its byteStride of -12 is negative"},
        {"a view of a buffer past an int",
         [](Json::Value& r, Json::Value&, Json::Value&, Json::Value&)
         { r["bufferViews"][6]["buffer"] = Json::UInt64(4294967296u); }, // 0 in an int
         "accessor 2: buffer view 6: buffer 4294967296 is out of range"},
        {"indices past an int",
         [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&) { p["indices"] = kPastInt; },
         "accessor 4294967299 is out of range"},
        {"indices below zero", // no indices, to the parser
         [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&) { p["indices"] = -1; },
         "accessor -1 is negative"},
        {"indices written 1e2", // 100.0 as the number is held
         [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&) { p["indices"] = Raw("1e2"); },
         "accessor 1e2 is out of range"},
        {"a POSITION past an int",
         [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&)
         { p["attributes"]["POSITION"] = Json::UInt64(4294967296u); }, // 0 in an int
         "accessor 4294967296 is out of range"},
        {"a NORMAL written 1e3",
         [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&)
         { p["attributes"]["NORMAL"] = Raw("1e3"); },
         "accessor 1e3 is out of range"},
        {"a TEXCOORD_0 of a string",
         [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&)
         { p["attributes"]["TEXCOORD_0"] = "2"; },
         "accessor \"2\" is a string, not a number"},
        {"a morph target below zero",
         [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&) { p["targets"][0]["POSITION"] = -1; },
         "accessor -1 is negative"},
        // Said as written once the text is gone (the accessors are read after the parser): the
        // double the JSON holds would say 9.9999999999999998e-17, 4.5 and 4294967296.
        {"an offset written 0.0000000000000001",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&)
         { a["byteOffset"] = Raw("0.0000000000000001"); },
         "accessor 2: its byteOffset of 0.0000000000000001 is not a whole number"},
        {"a view written 6.5e0",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["bufferView"] = Raw("6.5e0"); },
         "accessor 2: buffer view 6.5e0 is not a whole number"},
        {"a view's buffer written 4.294967296e9",
         [](Json::Value& r, Json::Value&, Json::Value&, Json::Value&)
         { r["bufferViews"][6]["buffer"] = Raw("4.294967296e9"); },
         "accessor 2: buffer view 6: buffer 4.294967296e9 is out of range"},
        {"a view's stride written -1.2E1",
         [](Json::Value& r, Json::Value&, Json::Value&, Json::Value&)
         { r["bufferViews"][6]["byteStride"] = Raw("-1.2E1"); },
         "accessor 2: buffer view 6: its byteStride of -1.2E1 is negative"},
        {"sparse indices of a type written 4.294972419e9",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&)
         {
             a["sparse"] = Sparse(2, 0, 0);
             a["sparse"]["indices"]["componentType"] = Raw("4.294972419e9"); // 5123 in an int
         },
         "accessor 2: sparse indices of type 4.294972419e9; only unsigned byte, short and int are read"},
        {"sparse values from -0.5e1",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&)
         {
             a["sparse"] = Sparse(2, 0, 0);
             a["sparse"]["values"]["byteOffset"] = Raw("-0.5e1");
         },
         "accessor 2: sparse values: its byteOffset of -0.5e1 is negative"},
        // A component type none of glTF's, which the parser refuses the whole model for, in ours.
        {"a component type of 0",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["componentType"] = 0; },
         "accessor 2: its component type 0 is none of glTF's"},
        {"indices of a component type past an int",
         [](Json::Value&, Json::Value&, Json::Value&, Json::Value& i)
         { i["componentType"] = Json::UInt64(4294972419u); }, // 5123 in an int
         "accessor 3: its component type 4294972419 is none of glTF's"},
        {"a component type of 5130.0 (the parser's double)",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["componentType"] = Raw("5130.0"); },
         "accessor 2: its component type 5130.0 is none of glTF's"},
    };
    for (const auto& c : cases)
        ExpectPrimitiveOneSaid(c.name, c.edit, c.said);

    // The references between nodes, meshes, skins, cameras, scenes and animations: each dropped and
    // named once as written, the rest of the model loaded (node 0 draws both primitives).
    const auto addAnimation = [](Json::Value& r)
    {
        r["accessors"][4] = Accessor(9, 5126, 2, "SCALAR"); // key times 0 and 1
        r["accessors"][4]["min"][0] = 0;
        r["accessors"][4]["max"][0] = 1;
        r["accessors"][5] = Accessor(0, 5126, 2, "VEC3");
        r["animations"][0]["samplers"][0]["input"] = 4;
        r["animations"][0]["samplers"][0]["output"] = 5;
        for (int c = 0; c < 2; ++c)
        {
            r["animations"][0]["channels"][c]["sampler"] = 0;
            r["animations"][0]["channels"][c]["target"]["node"] = 0;
            r["animations"][0]["channels"][c]["target"]["path"] = c == 0 ? "translation" : "scale";
        }
    };
    using Model = rvGLTFModel;
    // Node 0 skinned by joints 0 and 1 (both itself), every vertex of its mesh on joint 0.
    const auto addSkin = [](Json::Value& r)
    {
        OnJointZero(r, 1);
        r["nodes"][0]["skin"] = 0;
        r["skins"][0]["joints"][0] = 0;
        r["skins"][0]["joints"][1] = 0;
    };
    // Node 0 draws mesh 0 and has a child, node 1, drawing it too, and node 1 a child, node 2, too:
    // node 1 given by a matrix (the identity) and these of its parts.
    const auto matrixAnd = [](Json::Value& r, std::initializer_list<const char*> parts)
    {
        r["nodes"][0]["children"][0] = 1;
        r["nodes"][1]["mesh"] = 0;
        r["nodes"][1]["children"][0] = 2;
        r["nodes"][2]["mesh"] = 0;
        for (int i = 0; i < 16; ++i)
            r["nodes"][1]["matrix"][i] = i % 5 == 0 ? 1 : 0;
        for (const char* pszPart : parts)
            for (int i = 0; i < (std::string(pszPart) == "rotation" ? 4 : 3); ++i)
                r["nodes"][1][pszPart][i] = i == 3 || std::string(pszPart) == "scale" ? 1 : 0;
    };
    // A node whose pose is not known draws nothing, nor what hangs from it.
    const auto unposed = [](Model& m)
    { return m._apNodes.size() == 2 && m.FindNode(1) && !m.FindNode(1)->_pMesh && !m.FindNode(2); };
    const struct
    {
        const char* name;
        std::function<void(Json::Value&)> edit;
        std::string said; // after "glTF "Data/f.gltf": "
        std::function<bool(Model&)> loaded;
    } references[] = {
        {"a scene past an int", [](Json::Value& r) { r["scene"] = Json::UInt64(4294967296u); },
         "scene 4294967296 is out of range", [](Model& m) { return m._apRoots.size() == 1; }},
        {"a root written 5e-1", [](Json::Value& r) { r["scenes"][0]["nodes"][1] = Raw("5e-1"); },
         "scene 0 node 5e-1 is not a whole number", [](Model& m) { return m._apRoots.size() == 1; }},
        {"a scene of no nodes, not shown",
         [](Json::Value& r) { r["scenes"][1]["nodes"] = Json::Value(Json::arrayValue); },
         "scene 1 has no nodes", [](Model& m) { return m._apRoots.size() == 1; }},
        {"a node of a matrix and a translation", [&](Json::Value& r) { matrixAnd(r, {"translation"}); },
         "node 1 has both a matrix and a translation: where it lies is not known", unposed},
        {"a node of a matrix and all three parts",
         [&](Json::Value& r) {
             matrixAnd(r, {"translation", "rotation", "scale"});
         },
         "node 1 has both a matrix and a translation, a rotation and a scale: where it lies is not known",
         unposed},
        {"a node of a matrix alone", [&](Json::Value& r) { matrixAnd(r, {}); }, "",
         [](Model& m) { return m._apNodes.size() == 3 && m.FindNode(1)->_pMesh && m.FindNode(2); }},
        {"a skin on a mesh of no joints and weights",
         [](Json::Value& r)
         {
             r["nodes"][0]["skin"] = 0;
             r["skins"][0]["joints"][0] = 0;
         },
         "node 0 skin 0: mesh 0 has no JOINTS_0 and WEIGHTS_0 for it to move",
         [](Model& m) { return !m.FindNode(0)->_pSkin && m._aSkins.size() == 1; }},
        {"a skin on a mesh of joints and weights", addSkin, "",
         [](Model& m) { return m.FindNode(0)->_pSkin == &m._aSkins.at(0); }},
        {"a child below zero", [](Json::Value& r) { r["nodes"][0]["children"][0] = -1; },
         "node 0 child -1 is negative", [](Model& m) { return m._apNodes.size() == 1; }},
        {"a mesh past an int",
         [](Json::Value& r)
         {
             r["nodes"][0]["children"][0] = 1;
             r["nodes"][1]["mesh"] = Json::UInt64(4294967296u); // mesh 0 in an int
         },
         "node 1 mesh 4294967296 is out of range",
         [](Model& m) { return m._apNodes.size() == 2 && m.FindNode(1) && !m.FindNode(1)->_pMesh; }},
        {"a mesh of null",
         [](Json::Value& r)
         {
             r["nodes"][0]["children"][0] = 1;
             r["nodes"][1]["mesh"] = Json::Value();
         },
         "node 1 mesh null is null, not a number",
         [](Model& m) { return m._apNodes.size() == 2 && m.FindNode(1) && !m.FindNode(1)->_pMesh; }},
        {"a skin of a boolean", [](Json::Value& r) { r["nodes"][0]["skin"] = true; },
         "node 0 skin true is a boolean, not a number", [](Model& m) { return !m.FindNode(0)->_pSkin; }},
        {"a skin past its list", [](Json::Value& r) { r["nodes"][0]["skin"] = 3; },
         "node 0 skin 3 is out of range", [](Model& m) { return !m.FindNode(0)->_pSkin; }},
        {"a camera of a string", [](Json::Value& r) { r["nodes"][0]["camera"] = "0"; },
         "node 0 camera \"0\" is a string, not a number", [](Model&) { return true; }},
        {"a material of a fraction", [](Json::Value& r) { r["meshes"][0]["primitives"][0]["material"] = 0.5; },
         "mesh 0 primitive 0 material 0.5 is not a whole number", [](Model&) { return true; }},
        {"a joint past an int",
         [&](Json::Value& r)
         {
             addSkin(r);
             r["skins"][0]["joints"][1] = Json::UInt64(4294967296u);
         },
         "skin 0 joint 4294967296 is out of range",
         [](Model& m)
         {
             const auto& joints = m._aSkins.at(0)._apJoints;
             return joints.size() == 2 && joints[0] == m.FindNode(0) && !joints[1];
         }},
        {"a skeleton below zero",
         [&](Json::Value& r)
         {
             addSkin(r);
             r["skins"][0]["skeleton"] = -1;
         },
         "skin 0 skeleton -1 is negative", [](Model& m) { return m._aSkins.at(0)._apJoints.size() == 2; }},
        {"inverse bind matrices past an int",
         [&](Json::Value& r)
         {
             addSkin(r);
             r["skins"][0]["inverseBindMatrices"] = Json::UInt64(4294967296u);
         },
         "skin 0: accessor 4294967296 is out of range",
         [](Model& m) { return m._aSkins.at(0)._amInverseBind.empty() && m.FindNode(0)->_pSkin; }},
        {"a channel's sampler written 1e-1",
         [&](Json::Value& r)
         {
             addAnimation(r);
             r["animations"][0]["channels"][1]["sampler"] = Raw("1e-1");
         },
         "animation 0 channel 1 sampler 1e-1 is not a whole number",
         [](Model& m) { return m._aAnimations.at(0)._aChannels.size() == 1; }},
        {"a channel's node past an int",
         [&](Json::Value& r)
         {
             addAnimation(r);
             r["animations"][0]["channels"][1]["target"]["node"] = Json::UInt64(4294967296u);
         },
         "animation 0 channel 1 node 4294967296 is out of range",
         [](Model& m) { return m._aAnimations.at(0)._aChannels.size() == 1; }},
        {"a sampler's input below zero",
         [&](Json::Value& r)
         {
             addAnimation(r);
             r["animations"][0]["samplers"][0]["input"] = -1;
         },
         "animation 0 sampler 0: accessor -1 is negative",
         [](Model& m) { return m._aAnimations.at(0)._pSamplers->at(0)._aTimes.empty(); }},
        {"a sampler's output of a fraction",
         [&](Json::Value& r)
         {
             addAnimation(r);
             r["animations"][0]["samplers"][0]["output"] = 5.5;
         },
         "animation 0 sampler 0: accessor 5.5 is not a whole number",
         [](Model& m) { return m._aAnimations.at(0)._pSamplers->at(0)._aValues.empty(); }},
    };
    for (const auto& c : references)
    {
        SCOPED_TRACE(c.name);
        Json::Value root = BaseModel();
        c.edit(root);
        rvGLTFModel model;
        bool bLoaded = false;
        const std::string err = LoadSaid(model, root, &bLoaded);
        ASSERT_TRUE(bLoaded) << model._sError;
        EXPECT_EQ(err, c.said.empty()
                           ? std::string()
                           : "morvane: warning: glTF \"Data/f.gltf\": " + c.said + "; drawn without it\n");
        ASSERT_TRUE(model.FindNode(0) && model.FindNode(0)->_pMesh);
        for (const auto* prim : model.FindNode(0)->_pMesh->_apPrimitives)
            EXPECT_EQ(prim->_nIndexCount, 3);
        EXPECT_TRUE(c.loaded(model));
    }
}

namespace
{
void ExpectPrimitiveOneSaid(const char* pszName, const Edit& edit, const std::string& said)
{
    SCOPED_TRACE(pszName);
    Json::Value root = BaseModel();
    edit(root, root["meshes"][0]["primitives"][1], root["accessors"][2], root["accessors"][3]);
    rvGLTFModel model;
    bool bLoaded = false;
    const std::string err = LoadSaid(model, root, &bLoaded);
    ASSERT_TRUE(bLoaded) << model._sError;
    EXPECT_EQ(err, said.empty() ? std::string()
                                : "morvane: warning: glTF \"Data/f.gltf\": mesh 0 primitive 1: " + said +
                                      "; drawn without it\n");
    const auto& prims = model._apMeshes.at(0)->_apPrimitives;
    EXPECT_EQ(prims.at(0)->_nIndexCount, 3);
    const bool bDrawn = prims.at(1)->_nIndexCount > 0 || prims.at(1)->_nVertexCount > 0;
    EXPECT_EQ(bDrawn, said.empty());
}
} // namespace

// JSON has one kind of number: wherever a glTF field is an integer, a number of whole value in any
// spelling is that integer. Each case writes one field of the good model so (primitive 1's unless
// said), and the model is drawn as the good one is: nothing said, primitive 1 of mode mode drawn
// with its three indices on the positions of accessor 2.
TEST(GLTFModel, WholeNumbersInAnySpellingAreThoseIntegers)
{
    const struct
    {
        const char* name;
        Edit edit;
        uint32_t mode; // of primitive 1
    } cases[] = {
        {"node mesh 0.0",
         [](Json::Value& r, Json::Value&, Json::Value&, Json::Value&) { r["nodes"][0]["mesh"] = Raw("0.0"); },
         4},
        {"node mesh 0e0",
         [](Json::Value& r, Json::Value&, Json::Value&, Json::Value&) { r["nodes"][0]["mesh"] = Raw("0e0"); },
         4},
        {"node mesh -0",
         [](Json::Value& r, Json::Value&, Json::Value&, Json::Value&) { r["nodes"][0]["mesh"] = Raw("-0"); },
         4},
        {"scene -0.0 and its root 0E+0",
         [](Json::Value& r, Json::Value&, Json::Value&, Json::Value&)
         {
             r["scene"] = Raw("-0.0");
             r["scenes"][0]["nodes"][0] = Raw("0E+0");
         },
         4},
        {"count 3.0",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["count"] = Raw("3.0"); }, 4},
        {"count 3e0",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["count"] = Raw("3e0"); }, 4},
        {"indices' count 0.3e1",
         [](Json::Value&, Json::Value&, Json::Value&, Json::Value& i) { i["count"] = Raw("0.3e1"); }, 4},
        {"byteOffset 0.0",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["byteOffset"] = Raw("0.0"); }, 4},
        {"componentType 5126.0",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["componentType"] = Raw("5126.0"); },
         4},
        {"indices' componentType 5.123e3",
         [](Json::Value&, Json::Value&, Json::Value&, Json::Value& i)
         { i["componentType"] = Raw("5.123e3"); },
         4},
        {"mode 1.0", [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&) { p["mode"] = Raw("1.0"); },
         1},
        {"mode 4e0", [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&) { p["mode"] = Raw("4e0"); },
         4},
        {"indices 3.0",
         [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&) { p["indices"] = Raw("3.0"); }, 4},
        {"POSITION 2e0",
         [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&)
         { p["attributes"]["POSITION"] = Raw("2e0"); },
         4},
        {"bufferView 6.0",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["bufferView"] = Raw("6.0"); }, 4},
        {"a view's buffer -0, byteOffset 0.0, byteLength 36.0 and byteStride 12.0",
         [](Json::Value& r, Json::Value&, Json::Value&, Json::Value&)
         {
             Json::Value& view = r["bufferViews"][6];
             view["buffer"] = Raw("-0");
             view["byteOffset"] = Raw("0.0");
             view["byteLength"] = Raw("36.0");
             view["byteStride"] = Raw("12.0");
         },
         4},
        {"the buffer's byteLength 1.28e2",
         [](Json::Value& r, Json::Value&, Json::Value&, Json::Value&)
         { r["buffers"][0]["byteLength"] = Raw("1.28e2"); },
         4},
        {"a sparse part of count 1.0, views 3e0 and 4.0, offsets 4.0 and 2.4e1",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&)
         {
             // Position 0 replaced by sparse value 3, (11, 12, 13).
             a["sparse"] = Sparse(1, 4, 0);
             a["sparse"]["count"] = Raw("1.0");
             a["sparse"]["indices"]["bufferView"] = Raw("3e0");
             a["sparse"]["indices"]["byteOffset"] = Raw("4.0"); // index 0
             a["sparse"]["indices"]["componentType"] = Raw("5123.0");
             a["sparse"]["values"]["bufferView"] = Raw("4.0");
             a["sparse"]["values"]["byteOffset"] = Raw("2.4e1");
         },
         4},
    };
    // Each case on its own (a case that fails to load stops there).
    const auto expectDrawn = [](const char* pszName, const Edit& edit, uint32_t mode)
    {
        SCOPED_TRACE(pszName);
        Json::Value root = BaseModel();
        edit(root, root["meshes"][0]["primitives"][1], root["accessors"][2], root["accessors"][3]);
        rvGLTFModel model;
        bool bLoaded = false;
        EXPECT_EQ(LoadSaid(model, root, &bLoaded), "");
        ASSERT_TRUE(bLoaded) << model._sError;
        ASSERT_EQ(model._apMeshes.size(), 1u);
        const auto& prims = model._apMeshes[0]->_apPrimitives;
        ASSERT_EQ(prims.size(), 2u);
        EXPECT_EQ(prims[1]->_nIndexCount, 3);
        EXPECT_EQ(prims[1]->_eMode, mode);
        const bool bSparse = root["accessors"][2].isMember("sparse");
        EXPECT_EQ(Floats(model, 2), bSparse ? std::vector<float>({11, 12, 13, 1, 0, 0, 0, 1, 0})
                                            : std::vector<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    };
    for (const auto& c : cases)
        expectDrawn(c.name, c.edit, c.mode);
}

// A number of an integer field that is not a whole number of 0 to 2^64 - 1 is named for its fault
// (not as out of range: that is said of a whole number past its list), as the file writes it. Where
// the field can go without (a reference, an offset, a mode) what holds it is not drawn or dropped, as
// a reference past its list is; a null or -1 buffer view is such a fault too, never read as none
// (zeros). Where the model cannot go without it (an accessor's count or componentType, a view's
// buffer or byteLength, a sparse part's count and views), the model is refused for it.
TEST(GLTFModel, NumbersOfAnotherFormAreNamedForTheirFault)
{
    const struct
    {
        const char* name;
        Edit edit;
        std::string said;
    } drawnWithout[] = {
        {"a view of null",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["bufferView"] = Json::Value(); },
         "accessor 2: buffer view null is null, not a number"},
        {"a view of -1",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["bufferView"] = -1; },
         "accessor 2: buffer view -1 is negative"},
        {"a view of null with a sparse part",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&)
         {
             a["bufferView"] = Json::Value();
             a["sparse"] = Sparse(2, 0, 0);
         },
         "accessor 2: buffer view null is null, not a number"},
        {"indices on a view of -1",
         [](Json::Value&, Json::Value&, Json::Value&, Json::Value& i) { i["bufferView"] = -1; },
         "accessor 3: buffer view -1 is negative"},
        {"a view of a boolean",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["bufferView"] = true; },
         "accessor 2: buffer view true is a boolean, not a number"},
        {"indices past 2^64",
         [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&) { p["indices"] = Raw("1e20"); },
         "accessor 1e20 is past 18446744073709551615"},
        {"a POSITION of a list",
         [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&)
         { p["attributes"]["POSITION"] = Json::Value(Json::arrayValue); },
         "accessor [] is not a number"},
        {"an offset of a string",
         [](Json::Value&, Json::Value&, Json::Value& a, Json::Value&) { a["byteOffset"] = "0"; },
         "accessor 2: its byteOffset of \"0\" is a string, not a number"},
        {"a mode of a fraction",
         [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&) { p["mode"] = Raw("4.5"); },
         "mode 4.5 is not a whole number"},
        {"a mode of null",
         [](Json::Value&, Json::Value& p, Json::Value&, Json::Value&) { p["mode"] = Json::Value(); },
         "mode null is null, not a number"},
    };
    for (const auto& c : drawnWithout)
        ExpectPrimitiveOneSaid(c.name, c.edit, c.said);

    const struct
    {
        const char* name;
        std::function<void(Json::Value&)> edit;
        std::string why; // the model's reason (its end, after a buffer's URI)
    } refused[] = {
        {"a count of a fraction", [](Json::Value& r) { r["accessors"][2]["count"] = Raw("2.5"); },
         "is not a glTF model: accessor 2 count 2.5 is not a whole number"},
        {"a count below zero", [](Json::Value& r) { r["accessors"][2]["count"] = -3; },
         "is not a glTF model: accessor 2 count -3 is negative"},
        {"a componentType of a string", [](Json::Value& r) { r["accessors"][3]["componentType"] = "5123"; },
         "is not a glTF model: accessor 3 componentType \"5123\" is a string, not a number"},
        {"a view's byteLength below zero", [](Json::Value& r) { r["bufferViews"][6]["byteLength"] = -36; },
         "is not a glTF model: buffer view 6 byteLength -36 is negative"},
        {"a view's buffer of a fraction", [](Json::Value& r) { r["bufferViews"][6]["buffer"] = 0.5; },
         "is not a glTF model: buffer view 6 buffer 0.5 is not a whole number"},
        {"a sparse count of null",
         [](Json::Value& r)
         {
             r["accessors"][2]["sparse"] = Sparse(2, 0, 0);
             r["accessors"][2]["sparse"]["count"] = Json::Value();
         },
         "is not a glTF model: accessor 2 sparse count null is null, not a number"},
        {"sparse values on a view of a boolean",
         [](Json::Value& r)
         {
             r["accessors"][2]["sparse"] = Sparse(2, 0, 0);
             r["accessors"][2]["sparse"]["values"]["bufferView"] = false;
         },
         "is not a glTF model: accessor 2 sparse values bufferView false is a boolean, not a number"},
        {"a buffer's byteLength of a fraction", [](Json::Value& r) { r["buffers"][0]["byteLength"] = 127.5; },
         " has a \"byteLength\" of 127.5, which is not a whole number"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.name);
        Json::Value root = BaseModel();
        c.edit(root);
        rvGLTFModel model;
        bool bLoaded = false;
        LoadSaid(model, root, &bLoaded);
        EXPECT_FALSE(bLoaded);
        // The reason, or its end after a buffer's URI.
        const std::string& err = model._sError;
        EXPECT_EQ(err.substr(err.size() - std::min(err.size(), c.why.size())), c.why) << err;
    }
}

// A number past what a double holds (1e400, -1e400, an integer of 1,000 digits), which the JSON parser
// cannot hold, is read from its own text and named at its place, as the file writes it (a long one cut
// after 37 characters), by the rule of its field: in an integer field the load reads, for its fault
// there (past 18446744073709551615, or negative); anywhere else (a float, a field the load does not
// read) as past what a number holds. What it spoils is not drawn and the rest is; where the model
// cannot go without the field, the model is refused for it.
TEST(GLTFModel, NumbersPastWhatADoubleHoldsAreNamedAtTheirPlace)
{
    const std::string sDigits(1000, '9');
    const struct
    {
        std::string text;
        std::string written; // as messages say it
        const char* pszWhy;  // its fault in an integer field
    } spellings[] = {
        {"1e400", "1e400", "is past 18446744073709551615"},
        {"-1e400", "-1e400", "is negative"},
        {sDigits, std::string(37, '9') + "...", "is past 18446744073709551615"},
        {"-" + sDigits, "-" + std::string(36, '9') + "...", "is negative"},
    };
    const std::string kPast = "is past what a number holds";
    using Said = std::function<std::string(const std::string& written, const std::string& why)>;
    const struct
    {
        const char* name;
        std::function<void(Json::Value& r, const Json::Value& number)> edit;
        Said said; // of the model drawn (after its name); or its reason when refused
        bool bRefused;
        bool bPrimitiveOneDrawn; // of mesh 0 (node 1, a child of node 0 on mesh 0 too, loses it for its pose)
    } fields[] = {
        {"a node's skin (optional)", [](Json::Value& r, const Json::Value& n) { r["nodes"][0]["skin"] = n; },
         [](const std::string& w, const std::string& why) { return "node 0 skin " + w + " " + why; }, false,
         true},
        {"a view's target (not read)",
         [](Json::Value& r, const Json::Value& n) { r["bufferViews"][6]["target"] = n; },
         [&](const std::string& w, const std::string&) { return "buffer view 6 target " + w + " " + kPast; },
         false, true},
        {"a primitive's indices",
         [](Json::Value& r, const Json::Value& n) { r["meshes"][0]["primitives"][1]["indices"] = n; },
         [](const std::string& w, const std::string& why)
         { return "mesh 0 primitive 1: accessor " + w + " " + why; },
         false, false},
        {"an accessor's byteOffset",
         [](Json::Value& r, const Json::Value& n) { r["accessors"][2]["byteOffset"] = n; },
         [](const std::string& w, const std::string& why)
         { return "mesh 0 primitive 1: accessor 2: its byteOffset of " + w + " " + why; },
         false, false},
        {"an accessor's max (a float)",
         [](Json::Value& r, const Json::Value& n) { r["accessors"][0]["max"][2] = n; },
         [&](const std::string& w, const std::string&) { return "accessor 0 max " + w + " " + kPast; }, false,
         true},
        {"a node's translation",
         [](Json::Value& r, const Json::Value& n) { r["nodes"][1]["translation"][1] = n; },
         [&](const std::string& w, const std::string&) { return "node 1 translation " + w + " " + kPast; },
         false, true},
        {"a node's matrix", [](Json::Value& r, const Json::Value& n) { r["nodes"][1]["matrix"][12] = n; },
         [&](const std::string& w, const std::string&) { return "node 1 matrix " + w + " " + kPast; }, false,
         true},
        {"an accessor's count (required)",
         [](Json::Value& r, const Json::Value& n) { r["accessors"][2]["count"] = n; },
         [](const std::string& w, const std::string& why)
         { return "is not a glTF model: accessor 2 count " + w + " " + why; },
         true, false},
    };
    // Node 0 draws mesh 0 and has a child, node 1, drawing it too, and node 1 a child, node 2, too.
    const auto base = []
    {
        Json::Value r = BaseModel();
        r["nodes"][0]["children"][0] = 1;
        r["nodes"][1]["mesh"] = 0;
        r["nodes"][1]["children"][0] = 2;
        r["nodes"][2]["mesh"] = 0;
        for (int i = 0; i < 3; ++i)
            r["nodes"][1]["translation"][i] = 0;
        r["accessors"][0]["max"][0] = 1;
        r["accessors"][0]["max"][1] = 1;
        r["accessors"][0]["max"][2] = 0;
        return r;
    };
    for (const auto& spelling : spellings)
        for (const auto& field : fields)
        {
            SCOPED_TRACE(std::string(field.name) + " of " + spelling.written);
            Json::Value root = base();
            if (std::string(field.name) == "a node's matrix")
            {
                root["nodes"][1].removeMember("translation");
                for (int i = 0; i < 16; ++i)
                    root["nodes"][1]["matrix"][i] = i % 5 == 0 ? 1 : 0;
            }
            field.edit(root, Raw(spelling.text.c_str()));
            rvGLTFModel model;
            bool bLoaded = false;
            const std::string err = LoadSaid(model, root, &bLoaded);
            const std::string said = field.said(spelling.written, spelling.pszWhy);
            if (field.bRefused)
            {
                EXPECT_FALSE(bLoaded);
                EXPECT_EQ(model._sError, said);
                continue;
            }
            ASSERT_TRUE(bLoaded) << model._sError;
            EXPECT_EQ(err, "morvane: warning: glTF \"Data/f.gltf\": " + said + "; drawn without it\n");
            ASSERT_TRUE(model.FindNode(0) && model.FindNode(0)->_pMesh && model.FindNode(1));
            const auto& prims = model.FindNode(0)->_pMesh->_apPrimitives;
            EXPECT_EQ(prims.at(0)->_nIndexCount, 3);
            EXPECT_EQ(prims.at(1)->_nIndexCount, field.bPrimitiveOneDrawn ? 3 : 0);
            // A node whose pose cannot be read draws nothing (its children neither); the rest draws.
            const bool bPose = said.compare(0, 7, "node 1 ") == 0;
            EXPECT_EQ(model.FindNode(1)->_pMesh != nullptr, !bPose);
            EXPECT_EQ(model.FindNode(2) != nullptr, !bPose);
        }

    // One below what a double holds is 0 to the JSON parser, as it is to the validator: nothing said
    // of it, beside one past it too; nor of one in a string before it (its quote escaped).
    Json::Value root = base();
    root["asset"]["generator"] = "a\" 1e400";
    root["accessors"][0]["max"][2] = Raw("1e-400");
    root["nodes"][1]["translation"][0] = Raw("-0.0000000001e-400");
    root["bufferViews"][6]["target"] = Raw("1E+400");
    rvGLTFModel model;
    bool bLoaded = false;
    EXPECT_EQ(LoadSaid(model, root, &bLoaded),
              "morvane: warning: glTF \"Data/f.gltf\": buffer view 6 target 1E+400 " + kPast +
                  "; drawn without it\n");
    EXPECT_TRUE(bLoaded) << model._sError;
}

// Sparse values replace the base ones where their indices say, on a buffer view or on zeros, in what
// is drawn and in what is animated.
TEST(GLTFModel, SparseValuesReplaceTheBaseOnes)
{
    Json::Value root = BaseModel();
    root["accessors"][2]["sparse"] = Sparse(2, 0, 0);         // positions 1 and 2 replaced
    root["accessors"].append(Accessor(9, 5126, 2, "SCALAR")); // 4: key times 0 and 1
    root["accessors"][4]["min"][0] = 0;
    root["accessors"][4]["max"][0] = 1;
    Json::Value zeros = Accessor(0, 5126, 2, "VEC3"); // 5: zeros, key 1 replaced by (8, 9, 10)
    zeros.removeMember("bufferView");
    zeros["sparse"] = Sparse(1, 0, 12);
    root["accessors"].append(zeros);
    Json::Value& anim = root["animations"][0];
    anim["samplers"][0]["input"] = 4;
    anim["samplers"][0]["output"] = 5;
    anim["channels"][0]["sampler"] = 0;
    anim["channels"][0]["target"]["node"] = 0;
    anim["channels"][0]["target"]["path"] = "translation";
    rvGLTFModel model;
    bool bLoaded = false;
    EXPECT_EQ(LoadSaid(model, root, &bLoaded), "");
    ASSERT_TRUE(bLoaded) << model._sError;
    EXPECT_EQ(Floats(model, 2), std::vector<float>({0, 0, 0, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(Floats(model, 0), std::vector<float>({0, 0, 0, 1, 0, 0, 0, 1, 0})); // its base kept
    EXPECT_EQ(Floats(model, 5), std::vector<float>({0, 0, 0, 8, 9, 10}));
    model.SampleAnimation(0, 0.5f);
    EXPECT_EQ(model.FindNode(0)->_vTranslation, glm::vec3(4.0f, 4.5f, 5.0f));
}

// A URI is read as RFC 3986 reads it: its path ends at "?" or "#", a scheme other than "data:" is
// named as one the reader does not take, and a data URI holds its bytes percent-escaped or in
// base64 whatever its media type says; a header RFC 2397 does not write (a media type that is not a
// type "/" subtype, a parameter without "=", ";base64" before another parameter) is named as no data
// URI's, its data never read as text.
TEST(GLTFModel, UrisAreReadAsTheirSchemeAndPathSay)
{
    const std::string bin = Buffer();
    std::string escaped;
    for (unsigned char c : bin)
    {
        char hex[4];
        std::snprintf(hex, sizeof(hex), "%%%02X", c);
        escaped += hex;
    }
    const std::string scheme = ", which the reader does not take (only files beside the model and data URIs)";
    const struct
    {
        std::string uri;
        std::string why; // after the buffer's URI; empty: read
    } cases[] = {
        {"p.bin", ""},
        {"p.bin?x=1", ""},
        {"p.bin#part", ""},
        {"q.bin%23f", ""}, // an escaped "#" is part of the name
        {"q.bin#f", "is missing"},
        {"?x=1", "names no file (its path is empty)"},
        {"file:/etc/passwd", "is of the scheme \"file:\"" + scheme},
        {"HTTP://example.com/p.bin", "is of the scheme \"http:\"" + scheme},
        {"data:application/octet-stream," + escaped, ""},
        {"data:," + escaped, ""},
        {"data:;base64," + Base64(bin), ""},
        {"DATA:application/octet-stream;BASE64," + Base64(bin), ""},
        {"data:application/octet-stream;charset=x;base64," + Base64(bin), ""},
        {"data:application/octet-stream;base64;x=y," + Base64(bin),
         "is not a data URI: \";base64\" comes before its parameter \"x=y\" (it comes last)"},
        {"data:;base64;base64," + Base64(bin),
         "is not a data URI: \";base64\" comes before its parameter \"base64\" (it comes last)"},
        {"data:application/octet-stream;x," + escaped, "is not a data URI: its parameter \"x\" has no \"=\""},
        // The media type: none, or a type "/" subtype of tokens.
        {"data:text/plain;charset=US-ASCII," + escaped, ""},
        {"data:model/gltf.binary+x-y;base64," + Base64(bin), ""},
        {"data:octet;base64," + Base64(bin),
         "is not a data URI: its media type \"octet\" is not of the form type/subtype"},
        {"data:a/b/c;base64," + Base64(bin),
         "is not a data URI: its media type \"a/b/c\" is not of the form type/subtype"},
        {"data:application%2Foctet-stream;base64," + Base64(bin),
         "is not a data URI: its media type \"application%2Foctet-stream\" is not of the form type/subtype"},
        {"data:/octet-stream," + escaped,
         "is not a data URI: its media type \"/octet-stream\" is not of the form type/subtype"},
        {"data:application/," + escaped,
         "is not a data URI: its media type \"application/\" is not of the form type/subtype"},
        {"data:appli cation/x," + escaped,
         "is not a data URI: its media type \"appli cation/x\" is not of the form type/subtype"},
        {"data:application/x=y;base64," + Base64(bin),
         "is not a data URI: its media type \"application/x=y\" is not of the form type/subtype"},
        {"data:application/octet-stream;;base64," + Base64(bin),
         "is not a data URI: its parameter \"\" has no \"=\""},
        {"data:;base64,AA*A", "is a data URI whose base64 data holds \"*\" at character 3"},
        {"data:;base64,AAAAA", "is a data URI whose base64 data ends with one digit of a group"},
        {"data:application/octet-stream", "is a data URI with no \",\" before its data"},
        {"data:,%zz", "has a bad percent escape \"%zz\" (a \"%\" is followed by two hex digits)"},
        {"data:,%00%01", "holds 2 bytes, fewer than its \"byteLength\" of 128"},
    };
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/m/p.bin", bin);
    dir.WriteFile("Data/m/q.bin#f", bin);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.uri.substr(0, 60));
        Json::Value root = BaseModel();
        root["buffers"][0]["uri"] = c.uri;
        dir.WriteFile("Data/m/model.gltf", Json::FastWriter().write(root));
        rvGLTFModel model;
        model._bUpload = false;
        EXPECT_EQ(model.Load("Data/m/model.gltf"), c.why.empty());
        if (c.why.empty())
        {
            ASSERT_NE(model._pData, nullptr) << model._sError;
            const auto got = model.BufferBytes(0);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.first), got.second), bin);
        }
        else
        {
            EXPECT_EQ(model._sError, "cannot be used: its buffer " + rvQuoted(c.uri) + " " + c.why);
        }
    }

    // Images by the same rule (named, the model drawn).
    const struct
    {
        std::string uri;
        std::string said; // on stderr; empty: nothing
    } images[] = {
        {"p.bin?v=2", ""},
        {"data:,not%20a%20picture", ""},
        {"file:///p.bin", "image 0 \"file:///p.bin\" is of the scheme \"file:\"" + scheme},
        {"data:;base64,*",
         "image 0 \"data:;base64,*\" is a data URI whose base64 data holds \"*\" at character 1"},
        {"data:png;base64,AAAA",
         "image 0 \"data:png;base64,AAAA\" is not a data URI: its media type \"png\" is not of the form "
         "type/subtype"},
        {"data:image/png;base64;x=y,AAAA",
         "image 0 \"data:image/png;base64;x=y,AAAA\" is not a data URI: \";base64\" comes before its "
         "parameter \"x=y\" (it comes last)"},
    };
    for (const auto& c : images)
    {
        SCOPED_TRACE(c.uri);
        Json::Value root = BaseModel();
        root["images"][0]["uri"] = c.uri;
        dir.WriteFile("Data/m/model.gltf", Json::FastWriter().write(root));
        rvGLTFModel model;
        model._bUpload = false;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(model.Load("Data/m/model.gltf")) << model._sError;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.said.empty()
                      ? std::string()
                      : "morvane: warning: glTF \"Data/m/model.gltf\": " + c.said + "; drawn without it\n");
    }
}

// A data URI holds at most what the model's bound says (counted before anything is decoded: in
// base64, its padding left out; percent-escaped, each escape one byte), and one past it refuses the
// model with the bound named.
TEST(GLTFModel, DataUrisPastTheirBoundAreNamed)
{
    const std::string bin = Buffer(); // 128 bytes
    std::string escaped;
    for (unsigned char c : bin)
    {
        char hex[4];
        std::snprintf(hex, sizeof(hex), "%%%02X", c);
        escaped += hex;
    }
    const std::string base64 = "data:application/octet-stream;base64," + Base64(bin); // "...=="
    const struct
    {
        std::string uri;
        uint64_t nBound;
        bool bLoads;
    } cases[] = {
        {base64, 128, true},
        {base64, 127, false},
        {"data:," + escaped, 128, true},
        {"data:," + escaped, 127, false},
        {base64, kGLTFMaxDataUriBytes, true},
    };
    rvTest::TempWorkDir dir;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.uri.substr(0, 20) << " within " << c.nBound);
        Json::Value root = BaseModel();
        root["buffers"][0]["uri"] = c.uri;
        dir.WriteFile("Data/m.gltf", Json::FastWriter().write(root));
        rvGLTFModel model;
        model._bUpload = false;
        model._nMaxDataUriBytes = c.nBound;
        EXPECT_EQ(model.Load("Data/m.gltf"), c.bLoads) << model._sError;
        if (!c.bLoads)
        {
            EXPECT_EQ(model._sError,
                      "cannot be used: its buffer " + rvQuoted(c.uri) +
                          " is a data URI of 128 bytes, more than the 127 a data URI may hold");
        }
    }
    EXPECT_EQ(rvGLTFModel::kMaxDataUriBytes, uint64_t(64) << 20);
}

// A long data URI is taken out of the JSON before the parse and read from the text as read; a
// string with an escape, a byte past ASCII, a short one or one that is no data URI stays. Quotes
// inside strings, escaped or after an escaped "\", do not end them.
TEST(GLTFModel, LongDataUrisAreTakenOutOfTheJsonBeforeItIsParsed)
{
    const std::string data = "data:application/octet-stream;base64," + std::string(kGLTFCutUriBytes, 'A');
    const struct
    {
        const char* what;
        std::string text;
        std::string parsed; // empty: nothing taken out
        std::vector<std::string_view> uris;
    } cases[] = {
        {"a long data URI", "{\"u\":\"" + data + "\"}", "{\"u\":\"data:,\"}", {data}},
        {"two, after a quote escaped", "[\"say \\\"data:\",\"" + data + "\",\"" + data + "\"]",
         "[\"say \\\"data:\",\"data:,\",\"data:,\"]", {data, data}},
        {"after an escaped backslash", "[\"a\\\\\",\"" + data + "\"]", "[\"a\\\\\",\"data:,\"]", {data}},
        {"one byte short", "[\"" + data.substr(0, kGLTFCutUriBytes - 1) + "\"]", "", {}},
        {"with an escape", "[\"" + data + "\\/\"]", "", {}},
        {"with a byte past ASCII", "[\"" + data + "\xc3\xa9\"]", "", {}},
        {"not a data URI", "[\"x" + data + "\"]", "", {}},
        {"inside a string cut short", "[\"" + data, "", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        rvGLTFCutJson cut;
        ASSERT_TRUE(rvGLTFCutDataUris(c.text, &cut));
        EXPECT_EQ(cut.sText, c.parsed);
        std::vector<std::pair<size_t, std::string_view>> uris(cut.uris.begin(), cut.uris.end());
        std::sort(uris.begin(), uris.end());
        ASSERT_EQ(uris.size(), c.uris.size());
        for (size_t i = 0; i < uris.size(); ++i)
        {
            EXPECT_EQ(cut.sText.compare(uris[i].first, 8, "\"data:,\""), 0) << uris[i].first;
            EXPECT_EQ(uris[i].second, c.uris[i]);
            // A view into the text as read, not a copy.
            EXPECT_GE(uris[i].second.data(), c.text.data());
            EXPECT_LE(uris[i].second.data() + uris[i].second.size(), c.text.data() + c.text.size());
        }
    }
}

// A model whose buffer is such a URI reads its bytes from it, a text led by a byte order mark too;
// a fault of the JSON after it is named where the file has it.
TEST(GLTFModel, AModelReadsItsLongDataUriFromTheTextAsRead)
{
    std::string bin = Buffer();
    bin.resize(kGLTFCutUriBytes, '\x17');
    Json::Value root = BaseModel();
    root["buffers"][0]["uri"] = "data:application/octet-stream;base64," + Base64(bin);
    root["buffers"][0]["byteLength"] = Json::UInt64(bin.size());
    const std::string text = Json::FastWriter().write(root);
    rvTest::TempWorkDir dir;
    for (const std::string& lead : {std::string(), std::string("\xEF\xBB\xBF")})
    {
        SCOPED_TRACE(lead.empty() ? "no mark" : "a byte order mark");
        dir.WriteFile("Data/big.gltf", lead + text);
        rvGLTFModel model;
        model._bUpload = false;
        ASSERT_TRUE(model.Load("Data/big.gltf")) << model._sError;
        const auto got = model.BufferBytes(0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.first), got.second), bin);
    }
    // A stray "]" after the last "}" of the one line the writer writes.
    const size_t nEnd = text.rfind('}');
    dir.WriteFile("Data/bad.gltf", text.substr(0, nEnd + 1) + "]");
    rvGLTFModel model;
    model._bUpload = false;
    EXPECT_FALSE(model.Load("Data/bad.gltf"));
    EXPECT_NE(model._sError.find("line 1, column " + std::to_string(nEnd + 2) + ":"), std::string::npos)
        << model._sError;
}

namespace
{
int s_nLooks = 0;
int s_nStopAt = 0;
bool CountingLook()
{
    return ++s_nLooks == s_nStopAt;
}
} // namespace

// A data URI is read in steps that hear a stop: one of 3 MB (4 MB of base64 text) is looked at
// between its steps of 1 MB, four times as it is taken out of the JSON, three as it is counted and
// three as it is decoded, so a load left alone asks twelve times (twice more: before its mesh and its
// second primitive); one stopped at the second ask (taking it out) or the sixth (counting) ends there,
// nothing held, the model unloaded and nothing said (no fault of the file); the next load reads it
// whole.
TEST(GLTFModel, AStopAskedWhileADataUriIsDecodedEndsIt)
{
    rvTest::StopGuard guard;
    std::string bin = Buffer();
    bin.resize(size_t(3) << 20, '\x5a');
    Json::Value root = BaseModel();
    root["buffers"][0]["uri"] = "data:application/octet-stream;base64," + Base64(bin);
    root["buffers"][0]["byteLength"] = Json::UInt64(bin.size());
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/big.gltf", Json::FastWriter().write(root));
    rvStop::Reset();
    rvStop::pfnLoadingCheck = &CountingLook;
    for (int nStopAt : {2, 6, 0})
    {
        SCOPED_TRACE(testing::Message() << "stop at " << nStopAt);
        s_nLooks = 0;
        s_nStopAt = nStopAt;
        rvStop::Reset();
        rvGLTFModel model;
        model._bUpload = false;
        testing::internal::CaptureStderr();
        const bool bLoaded = model.Load("Data/big.gltf");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(bLoaded, nStopAt == 0) << model._sError;
        if (nStopAt)
        {
            EXPECT_EQ(s_nLooks, nStopAt);
            EXPECT_EQ(model._sError, "was not loaded: a stop was asked for");
            EXPECT_FALSE(model._bLoaded);
            continue;
        }
        EXPECT_EQ(s_nLooks, 4 + 3 + 3 + 2);
        const auto got = model.BufferBytes(0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.first), got.second), bin);
    }

    // The decoding alone, stopped at its first step of decoding.
    std::vector<unsigned char> bytes;
    std::string why;
    bool bStopped = false;
    s_nLooks = 0;
    s_nStopAt = 3;
    rvStop::Reset();
    EXPECT_FALSE(rvGLTFDataUriBytes(root["buffers"][0]["uri"].asString(), &bytes, &why, kGLTFMaxDataUriBytes,
                                    &bStopped));
    EXPECT_TRUE(bStopped);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(s_nLooks, 3);
}

// A fault that many primitives share is named once by each place, primitives by mesh and number:
// the first with its cause, sixteen more by place, the rest counted.
TEST(GLTFModel, ManyFaultyPrimitivesAreNamedOnceEachByMeshAndNumber)
{
    Json::Value root = BaseModel();
    Json::Value& primitives = root["meshes"][0]["primitives"];
    root["accessors"][3] = Accessor(8, 5126, 3, "SCALAR"); // float indices
    for (int i = 2; i < 1000; ++i)
        primitives[i] = primitives[1];
    // Drawn by two nodes of two skins: each primitive is checked twice, and named once.
    root["nodes"][1]["mesh"] = 0;
    root["nodes"][1]["skin"] = 0;
    root["skins"][0]["joints"][0] = 0;
    root["scenes"][0]["nodes"][1] = 1;
    OnJointZero(root, 1);
    rvGLTFModel model;
    bool bLoaded = false;
    const std::string err = LoadSaid(model, root, &bLoaded);
    ASSERT_TRUE(bLoaded) << model._sError;
    std::string sPlaces;
    for (int i = 2; i <= 17; ++i)
        sPlaces += "mesh 0 primitive " + std::to_string(i) + ", ";
    EXPECT_EQ(
        err, "morvane: warning: glTF \"Data/f.gltf\": mesh 0 primitive 1: accessor 3: indices of type float; "
             "only unsigned byte, short and int are read (and 998 more: " +
                 sPlaces.substr(0, sPlaces.size() - 2) + " and 982 more); drawn without it\n");
}

// What the model's keys, skins and optional extensions hold that the reader does not play or draw
// as the file means is named once with its place and cause; the model is drawn.
TEST(GLTFModel, KeysSkinsAndExtensionsThatChangeWhatIsDrawnAreNamed)
{
    // Accessor 4: key times 0 and 1, in an animation of node 0; 5: translations (5,6,7), (8,9,10).
    const auto animated = [](Json::Value& r)
    {
        r["accessors"][4] = Accessor(9, 5126, 2, "SCALAR");
        r["accessors"][5] = Accessor(4, 5126, 2, "VEC3");
        Json::Value& anim = r["animations"][0];
        anim["samplers"][0]["input"] = 4;
        anim["samplers"][0]["output"] = 5;
        anim["channels"][0]["sampler"] = 0;
        anim["channels"][0]["target"]["node"] = 0;
        anim["channels"][0]["target"]["path"] = "translation";
    };
    // Node 0 skinned by joint 0 (itself), its inverse bind matrix one of a second buffer's.
    const auto skinned = [](Json::Value& r, float fValue)
    {
        std::string matrix;
        for (int c = 0; c < 16; ++c)
        {
            const float v = c == 5 ? fValue : c % 5 == 0 ? 1.0f : 0.0f;
            matrix.append(reinterpret_cast<const char*>(&v), 4);
        }
        r["buffers"][1]["byteLength"] = 64;
        r["buffers"][1]["uri"] = "data:;base64," + Base64(matrix);
        r["bufferViews"][10] = View(0, 64);
        r["bufferViews"][10]["buffer"] = 1;
        r["accessors"][4] = Accessor(10, 5126, 1, "MAT4");
        r["skins"][0]["joints"][0] = 0;
        r["skins"][0]["inverseBindMatrices"] = 4;
        r["nodes"][0]["skin"] = 0;
        OnJointZero(r, 2);
    };
    const struct
    {
        const char* name;
        std::function<void(Json::Value&)> edit;
        std::string said; // after the file's name; empty: nothing
    } cases[] = {
        {"keys", animated, ""},
        {"key times made to fall by a sparse part", // key 0 at time 2 (view 8's float at byte 8)
         [&](Json::Value& r)
         {
             animated(r);
             Json::Value& sparse = r["accessors"][4]["sparse"];
             sparse["count"] = 1;
             sparse["indices"]["bufferView"] = 1;
             sparse["indices"]["componentType"] = 5123;
             sparse["values"]["bufferView"] = 8;
             sparse["values"]["byteOffset"] = 8;
         },
         "animation 0 sampler 0: accessor 4: key time 1 follows 2 (they increase)"},
        {"fewer values than key times",
         [&](Json::Value& r)
         {
             animated(r);
             r["accessors"][5]["count"] = 1;
         },
         "animation 0 sampler 0: accessor 5: holds 1 value for 2 key times"},
        {"key times that repeat", // times 0 and 0 (the zeros of view 0)
         [&](Json::Value& r)
         {
             animated(r);
             r["accessors"][4]["bufferView"] = 0;
         },
         "animation 0 sampler 0: accessor 4: key time 0 follows 0 (they increase)"},
        {"more values than key times",
         [&](Json::Value& r)
         {
             animated(r);
             r["accessors"][5]["count"] = 3;
         },
         "animation 0 sampler 0: accessor 5: holds 3 values for 2 key times"},
        {"a cubic spline of one value a key time",
         [&](Json::Value& r)
         {
             animated(r);
             r["animations"][0]["samplers"][0]["interpolation"] = "CUBICSPLINE";
         },
         "animation 0 sampler 0: accessor 5: holds 2 values for 2 key times (three a key time with "
         "CUBICSPLINE)"},
        {"key times of VEC2",
         [&](Json::Value& r)
         {
             animated(r);
             r["accessors"][4] = Accessor(9, 5126, 1, "VEC2");
         },
         "animation 0 sampler 0: accessor 4: key times of type VEC2 of float; only SCALAR of float is read"},
        {"key times of unsigned bytes",
         [&](Json::Value& r)
         {
             animated(r);
             r["accessors"][4] = Accessor(9, 5121, 2, "SCALAR");
         },
         "animation 0 sampler 0: accessor 4: key times of type SCALAR of unsigned byte; only SCALAR of float "
         "is "
         "read"},
        {"a key time at an infinity",
         [&](Json::Value& r)
         {
             animated(r);
             r["accessors"][4] = Accessor(FloatsView(r, {0.0f, INFINITY}), 5126, 2, "SCALAR");
         },
         "animation 0 sampler 0: accessor 4: key time 1 holds a number that is not finite"},
        {"a key value of NaN",
         [&](Json::Value& r)
         {
             animated(r);
             r["accessors"][5] = Accessor(FloatsView(r, {5, 6, 7, 8, std::nanf(""), 10}), 5126, 2, "VEC3");
         },
         "animation 0 sampler 0: accessor 5: value 1 holds a number that is not finite"},
        {"a cubic spline of one key",
         [&](Json::Value& r)
         {
             animated(r);
             r["accessors"][4]["count"] = 1;
             r["accessors"][5]["count"] = 3;
             r["animations"][0]["samplers"][0]["interpolation"] = "CUBICSPLINE";
         },
         "animation 0 sampler 0: accessor 4: 1 key time; a CUBICSPLINE takes 2 or more"},
        {"translation keys of VEC4",
         [&](Json::Value& r)
         {
             animated(r);
             r["accessors"][5]["type"] = "VEC4";
         },
         "animation 0 channel 0: accessor 5: keys of type VEC4 of float for the translation of node 0; only "
         "VEC3 "
         "is read"},
        {"rotation keys of VEC3",
         [&](Json::Value& r)
         {
             animated(r);
             r["animations"][0]["channels"][0]["target"]["path"] = "rotation";
         },
         "animation 0 channel 0: accessor 5: keys of type VEC3 of float for the rotation of node 0; only "
         "VEC4 "
         "is read"},
        {"a channel moving a node given by a matrix",
         [&](Json::Value& r)
         {
             animated(r);
             for (int i = 0; i < 16; ++i)
                 r["nodes"][0]["matrix"][i] = i % 5 == 0 ? 1.0 : 0.0;
         },
         "animation 0 channel 0: node 0 is given by a matrix; only one of a translation, rotation and scale "
         "is "
         "moved"},
        {"an inverse bind matrix", [&](Json::Value& r) { skinned(r, 2.0f); }, ""},
        // Inverse bind matrices the reader cannot read leave every joint where it is bound.
        {"inverse bind matrices of VEC3",
         [&](Json::Value& r)
         {
             skinned(r, 2.0f);
             r["accessors"][4]["type"] = "VEC3";
         },
         "skin 0: accessor 4: inverse bind matrices of type VEC3 of float; only MAT4 of float is read"},
        {"fewer inverse bind matrices than joints",
         [&](Json::Value& r)
         {
             skinned(r, 2.0f);
             r["skins"][0]["joints"][1] = 0;
         },
         "skin 0: accessor 4: holds 1 inverse bind matrix for 2 joints"},
        {"inverse bind matrices out of range",
         [&](Json::Value& r)
         {
             skinned(r, 2.0f);
             r["skins"][0]["inverseBindMatrices"] = 9;
         },
         "skin 0: accessor 9 is out of range"},
        {"an inverse bind matrix of NaN", [&](Json::Value& r) { skinned(r, std::nanf("")); },
         "skin 0: accessor 4: inverse bind matrix 0 holds a number that is not finite"},
        {"an inverse bind matrix of infinity", [&](Json::Value& r) { skinned(r, INFINITY); },
         "skin 0: accessor 4: inverse bind matrix 0 holds a number that is not finite"},
        {"instancing unasked", [](Json::Value& r) { r["extensionsUsed"].append("EXT_mesh_gpu_instancing"); },
         "uses the extension EXT_mesh_gpu_instancing, which the reader does not take: each mesh it instances "
         "is drawn once, at its node"},
        {"animation pointers unasked",
         [](Json::Value& r) { r["extensionsUsed"].append("KHR_animation_pointer"); },
         "uses the extension KHR_animation_pointer, which the reader does not take: the animation channels "
         "that go through it are not played"},
        // A compression the reader does not take leaves the model its plain data.
        {"draco unasked", [](Json::Value& r) { r["extensionsUsed"].append("KHR_draco_mesh_compression"); },
         ""},
        {"meshopt unasked", [](Json::Value& r) { r["extensionsUsed"].append("EXT_meshopt_compression"); },
         ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Json::Value root = BaseModel();
        c.edit(root);
        rvGLTFModel model;
        bool bLoaded = false;
        const std::string err = LoadSaid(model, root, &bLoaded);
        ASSERT_TRUE(bLoaded) << model._sError;
        EXPECT_EQ(err, c.said.empty()
                           ? std::string()
                           : "morvane: warning: glTF \"Data/f.gltf\": " + c.said + "; drawn without it\n");
        EXPECT_EQ(model._apMeshes.at(0)->_apPrimitives.at(1)->_nIndexCount, 3);
        if (root.isMember("animations"))
        {
            // Keys out of order are not played: the node stays where the file puts it.
            model.SampleAnimation(0, 0.5f);
            EXPECT_EQ(model.FindNode(0)->_vTranslation,
                      c.said.empty() ? glm::vec3(6.5f, 7.5f, 8.5f) : glm::vec3(0.0f));
        }
        if (root.isMember("skins"))
        {
            // A matrix not finite leaves its joint's vertices where they are bound.
            const glm::mat4 joint = model._apMeshes.at(0)->_amJoints.at(0);
            EXPECT_EQ(joint[1][1], c.said.empty() ? 2.0f : 1.0f);
        }
    }
}

// Two channels moving the same node's same path: the first is played, the second named.
TEST(GLTFModel, TwoChannelsOfOneNodeAndPathPlayTheFirst)
{
    Json::Value root = BaseModel();
    root["accessors"][4] = Accessor(9, 5126, 2, "SCALAR"); // key times 0 and 1
    root["accessors"][5] = Accessor(4, 5126, 2, "VEC3");   // (5,6,7), (8,9,10)
    root["accessors"][6] = Accessor(4, 5126, 2, "VEC3");   // (8,9,10), (11,12,13)
    root["accessors"][6]["byteOffset"] = 12;
    Json::Value& anim = root["animations"][0];
    for (int c = 0; c < 2; ++c)
    {
        anim["samplers"][c]["input"] = 4;
        anim["samplers"][c]["output"] = 5 + c;
        anim["channels"][c]["sampler"] = c;
        anim["channels"][c]["target"]["node"] = 0;
        anim["channels"][c]["target"]["path"] = "translation";
    }
    rvGLTFModel model;
    bool bLoaded = false;
    const std::string err = LoadSaid(model, root, &bLoaded);
    ASSERT_TRUE(bLoaded) << model._sError;
    EXPECT_EQ(
        err, "morvane: warning: glTF \"Data/f.gltf\": animation 0 channel 1: moves the translation of node 0 "
             "as an earlier channel does; the first is played; drawn without it\n");
    model.SampleAnimation(0, 0.5f);
    EXPECT_EQ(model.FindNode(0)->_vTranslation, glm::vec3(6.5f, 7.5f, 8.5f));
}

// An index accessor with no buffer view (which the parser alone refuses the model for) is read,
// from a text model and from a binary one: zeros with its sparse values, (1, 2) at 1 and 2.
TEST(GLTFModel, SparseIndicesWithNoBufferViewAreRead)
{
    Json::Value root = BaseModel();
    Json::Value& indices = root["accessors"][3];
    indices.removeMember("bufferView");
    indices["sparse"] = Sparse(2, 0, 2);
    indices["sparse"]["values"]["bufferView"] = 1;
    const std::string sJson = Json::FastWriter().write(root);
    std::string glb = "glTF";
    const auto word = [&](uint32_t n) { glb.append(reinterpret_cast<const char*>(&n), 4); };
    const std::string sChunk = sJson + std::string((4 - sJson.size() % 4) % 4, ' ');
    word(2);
    word(uint32_t(20 + sChunk.size()));
    word(uint32_t(sChunk.size()));
    glb += "JSON" + sChunk;
    rvTest::TempWorkDir dir;
    dir.WriteFile("Data/f.gltf", sJson);
    dir.WriteFile("Data/f.glb", glb);
    for (const char* pszPath : {"Data/f.gltf", "Data/f.glb"})
    {
        SCOPED_TRACE(pszPath);
        rvGLTFModel model;
        model._bUpload = false;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(model.Load(rvDataPath(pszPath))) << model._sError;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        const tinygltf::Model& m = *model._pData;
        ASSERT_EQ(m.meshes.at(0).primitives.at(1).indices, 3);
        const tinygltf::Accessor& a = m.accessors.at(3);
        const tinygltf::BufferView& v = m.bufferViews.at(size_t(a.bufferView));
        uint16_t got[3] = {};
        std::memcpy(got, m.buffers.at(size_t(v.buffer)).data.data() + v.byteOffset + a.byteOffset, 6);
        EXPECT_EQ(std::vector<uint16_t>(got, got + 3), std::vector<uint16_t>({0, 1, 2}));
        EXPECT_EQ(model._apMeshes.at(0)->_apPrimitives.at(1)->_nIndexCount, 3);
    }
}
