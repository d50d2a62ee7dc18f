#include "rvGLTFAccessor.h"

#include "Factory/rvJson.h"
#include "rvGLTFNumbers.h"
#include "rvReadFile.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

const size_t rvGLTFAccessors::kMaxResolvedBytes = size_t(kMaxDiskFileBytes);

namespace
{
int ComponentSize(int type)
{
    switch (type)
    {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return 2;
    case TINYGLTF_COMPONENT_TYPE_INT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return 4;
    default:
        return 0;
    }
}

int ComponentCount(int type)
{
    switch (type)
    {
    case TINYGLTF_TYPE_SCALAR:
        return 1;
    case TINYGLTF_TYPE_VEC2:
        return 2;
    case TINYGLTF_TYPE_VEC3:
        return 3;
    case TINYGLTF_TYPE_VEC4:
    case TINYGLTF_TYPE_MAT2:
        return 4;
    case TINYGLTF_TYPE_MAT3:
        return 9;
    case TINYGLTF_TYPE_MAT4:
        return 16;
    default:
        return 0;
    }
}

const char* TypeName(int type)
{
    switch (type)
    {
    case TINYGLTF_TYPE_SCALAR:
        return "SCALAR";
    case TINYGLTF_TYPE_VEC2:
        return "VEC2";
    case TINYGLTF_TYPE_VEC3:
        return "VEC3";
    case TINYGLTF_TYPE_VEC4:
        return "VEC4";
    case TINYGLTF_TYPE_MAT2:
        return "MAT2";
    case TINYGLTF_TYPE_MAT3:
        return "MAT3";
    case TINYGLTF_TYPE_MAT4:
        return "MAT4";
    default:
        return "unknown";
    }
}

bool IsUnsignedIndex(int type)
{
    return type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE || type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
           type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
}

std::string N(uint64_t n)
{
    return std::to_string(n);
}

// v as the file writes it, with why it cannot be used: its fault, or pszOtherwise when it is a
// whole number.
std::string Said(const rvGLTFKeptText& written, const Json::Value& v,
                 const char* pszOtherwise = "is out of range")
{
    return rvGLTFNumberSaid(v, written, pszOtherwise);
}

// Whether v names an index the parser holds as written (one of an int's).
bool HeldAsIndex(const Json::Value& v)
{
    return rvGLTFNumberOf(v).WholeUpTo(INT_MAX);
}

// Why a byte count (an offset or a stride) the file writes as v is none, or "" (absent or whole).
std::string WhyNotBytes(const rvGLTFKeptText& written, const char* pszName, const Json::Value& v)
{
    const rvGLTFNumber number = rvGLTFNumberOf(v);
    if (number.bAbsent || number.bWhole) return std::string();
    return std::string("its ") + pszName + " of " + written.Of(v) + " " + number.pszWhy;
}

// Why buffer view n of m, as its JSON v writes it, cannot be read from, or "": the numbers the
// parser does not hold as written.
std::string WhyNotViewAsWritten(const rvGLTFKeptText& written, const Json::Value& v, size_t n)
{
    const std::string sView = "buffer view " + N(n) + ": ";
    const Json::Value& buffer = rvJson::Member(v, "buffer");
    if (!HeldAsIndex(buffer)) return sView + "buffer " + Said(written, buffer);
    for (const char* pszName : {"byteOffset", "byteStride"})
    {
        const std::string why = WhyNotBytes(written, pszName, rvJson::Member(v, pszName));
        if (!why.empty()) return sView + why;
    }
    return std::string();
}

// A window of nCount elements of nElem bytes from byte nOffset of buffer view nView: their first
// byte into *ppData and the bytes from one to the next into *pnStride (the view's byteStride, or
// nElem when bPacked or it has none). Returns why they are not all inside it and its buffer, or "".
// bytes: the model's buffers as the accessors read them; aViewWhy: why each buffer view cannot be
// read from as the file writes it ("": it can; none past it).
std::string Window(const tinygltf::Model& m, const rvGLTFAccessors& bytes,
                   const std::vector<std::string>& aViewWhy, int nView, size_t nOffset, size_t nElem,
                   size_t nCount, bool bPacked, const unsigned char** ppData, size_t* pnStride)
{
    if (nView < 0 || size_t(nView) >= m.bufferViews.size())
        return "buffer view " + std::to_string(nView) + " is out of range";
    if (size_t(nView) < aViewWhy.size() && !aViewWhy[size_t(nView)].empty()) return aViewWhy[size_t(nView)];
    const tinygltf::BufferView& bv = m.bufferViews[size_t(nView)];
    const std::string sView = "buffer view " + N(size_t(nView));
    if (bv.buffer < 0 || size_t(bv.buffer) >= m.buffers.size())
        return sView + ": buffer " + std::to_string(bv.buffer) + " is out of range";
    const rvGLTFAccessors::Bytes buffer = bytes.Buffer(m, bv.buffer);
    const size_t nBuffer = buffer.n;
    if (bv.byteOffset > nBuffer || bv.byteLength > nBuffer - bv.byteOffset)
        return sView + " (" + N(bv.byteLength) + " bytes from byte " + N(bv.byteOffset) +
               ") reaches past buffer " + N(size_t(bv.buffer)) + " of " + N(nBuffer) + " bytes";
    const size_t nStride = !bPacked && bv.byteStride ? bv.byteStride : nElem;
    if (nStride < nElem)
        return "the byteStride " + N(nStride) + " of " + sView + " is smaller than its elements of " +
               N(nElem) + " bytes";
    if (nOffset > bv.byteLength || nElem > bv.byteLength - nOffset ||
        nCount - 1 > (bv.byteLength - nOffset - nElem) / nStride)
        return "its " + N(nCount) + " elements of " + N(nElem) + " bytes" +
               (nStride != nElem ? ", " + N(nStride) + " apart," : std::string()) + " from byte " +
               N(nOffset) + " reach past " + sView + " of " + N(bv.byteLength) + " bytes";
    *ppData = buffer.p + bv.byteOffset + nOffset;
    *pnStride = nStride;
    return std::string();
}

// Why the elements of an accessor (its component type and type) cannot be read, or "".
std::string WhyNotElements(const tinygltf::Accessor& acc)
{
    if (!ComponentSize(acc.componentType))
        return "its component type " + rvGLTFComponentName(acc.componentType) + " is none of glTF's";
    if (!ComponentCount(acc.type)) return "its type is none of glTF's";
    if (acc.count == 0) return "it holds no elements (a count of 0)";
    return std::string();
}

// Why the accessor the file writes as a (its JSON) cannot be read, or "": the numbers of its own
// the parser does not hold as written, and a component type none of glTF's (the parser is handed
// another for one it refuses the model for: rvGLTFParserStandIns).
std::string WhyNotAsWritten(const rvGLTFKeptText& written, const Json::Value& a)
{
    const Json::Value& type = rvJson::Member(a, "componentType");
    const rvGLTFNumber component = rvGLTFNumberOf(type);
    if (component.bWhole && (component.n > INT_MAX || !ComponentSize(int(component.n))))
        return "its component type " + written.Of(type) + " is none of glTF's";
    // One with no buffer view is zeros: a view of null or -1 is a fault, not none.
    const Json::Value& view = rvJson::Member(a, "bufferView");
    if (!rvGLTFNumberOf(view).bAbsent && !HeldAsIndex(view)) return "buffer view " + Said(written, view);
    return WhyNotBytes(written, "byteOffset", rvJson::Member(a, "byteOffset"));
}

// The sparse indices or values of an accessor the file writes as part (its JSON): nCount elements
// of nElem bytes, their first byte into *ppData; why they cannot be read, or "".
std::string SparseWindow(const tinygltf::Model& m, const rvGLTFAccessors& bytes,
                         const std::vector<std::string>& aViewWhy, const rvGLTFKeptText& written,
                         const Json::Value& part, size_t nElem, size_t nCount, const unsigned char** ppData)
{
    const Json::Value& view = rvJson::Member(part, "bufferView");
    if (!HeldAsIndex(view)) return "buffer view " + Said(written, view);
    const Json::Value& offset = rvJson::Member(part, "byteOffset");
    std::string why = WhyNotBytes(written, "byteOffset", offset);
    if (!why.empty()) return why;
    // A sparse part is read packed: a byteStride on its view is none of glTF's.
    const int nView = int(rvGLTFNumberOf(view).n);
    if (nView >= 0 && size_t(nView) < m.bufferViews.size() && m.bufferViews[size_t(nView)].byteStride)
        return "buffer view " + std::to_string(nView) + " has a byteStride of " +
               N(m.bufferViews[size_t(nView)].byteStride) + "; a sparse part is read packed";
    size_t nUnused = 0;
    return Window(m, bytes, aViewWhy, nView, size_t(rvGLTFNumberOf(offset).n), nElem, nCount,
                  true, ppData, &nUnused);
}

// Reads the elements of acc (no buffer view, or a sparse part; a its JSON) to the end of out; why
// it cannot, or "" (out is then as it was).
std::string ReadApart(const tinygltf::Model& m, const rvGLTFAccessors& bytes,
                      const std::vector<std::string>& aViewWhy, const rvGLTFKeptText& written,
                      const tinygltf::Accessor& acc, const Json::Value& a, std::vector<unsigned char>& out)
{
    std::string why = WhyNotElements(acc);
    if (!why.empty()) return why;
    const size_t nElem = size_t(ComponentSize(acc.componentType)) * size_t(ComponentCount(acc.type));
    if (acc.count > (rvGLTFAccessors::kMaxResolvedBytes - out.size()) / nElem)
        return "its " + N(acc.count) + " elements of " + N(nElem) + " bytes take the reader past the " +
               N(rvGLTFAccessors::kMaxResolvedBytes) +
               " bytes it holds for sparse accessors and those with no buffer view";
    const unsigned char* pBase = nullptr;
    size_t nStride = 0;
    if (acc.bufferView >= 0)
    {
        why = Window(m, bytes, aViewWhy, acc.bufferView, acc.byteOffset, nElem, acc.count, false, &pBase,
                     &nStride);
        if (!why.empty()) return why;
    }
    const auto& sparse = acc.sparse;
    const unsigned char* pIndices = nullptr;
    const unsigned char* pValues = nullptr;
    const int nIndexSize = ComponentSize(sparse.indices.componentType);
    size_t nSparse = 0;
    if (sparse.isSparse)
    {
        const Json::Value& jSparse = rvJson::Member(a, "sparse");
        const Json::Value& jCount = rvJson::Member(jSparse, "count");
        const rvGLTFNumber count = rvGLTFNumberOf(jCount);
        if (!count.bWhole) return "its sparse count of " + Said(written, jCount);
        if (count.n < 1 || count.n > acc.count)
            return "its sparse part holds " + N(count.n) + " values; one of " + N(acc.count) +
                   " elements holds 1 to " + N(acc.count);
        nSparse = size_t(count.n);
        const Json::Value& jIndices = rvJson::Member(jSparse, "indices");
        const Json::Value& type = rvJson::Member(jIndices, "componentType");
        if (!HeldAsIndex(type) || !IsUnsignedIndex(sparse.indices.componentType))
            return "sparse indices of type " +
                   (HeldAsIndex(type) ? rvGLTFComponentName(sparse.indices.componentType)
                                      : written.Of(type)) +
                   "; only unsigned byte, short and int are read";
        why = SparseWindow(m, bytes, aViewWhy, written, jIndices, size_t(nIndexSize), nSparse, &pIndices);
        if (!why.empty()) return "sparse indices: " + why;
        why = SparseWindow(m, bytes, aViewWhy, written, rvJson::Member(jSparse, "values"), nElem, nSparse,
                           &pValues);
        if (!why.empty()) return "sparse values: " + why;
    }

    const size_t nAt = out.size();
    out.resize(nAt + acc.count * nElem, 0); // zeros without a buffer view
    unsigned char* pOut = out.data() + nAt;
    for (size_t i = 0; pBase && i < acc.count; ++i)
        std::memcpy(pOut + i * nElem, pBase + i * nStride, nElem);
    uint64_t nLast = 0;
    for (size_t k = 0; pIndices && k < nSparse; ++k)
    {
        uint64_t nIndex = 0;
        if (nIndexSize == 1)
            nIndex = pIndices[k];
        else if (nIndexSize == 2)
        {
            uint16_t n16;
            std::memcpy(&n16, pIndices + 2 * k, 2);
            nIndex = n16;
        }
        else
        {
            uint32_t n32;
            std::memcpy(&n32, pIndices + 4 * k, 4);
            nIndex = n32;
        }
        if (nIndex >= acc.count)
            why = "sparse index " + N(nIndex) + " is past its " + N(acc.count) + " elements";
        else if (k > 0 && nIndex <= nLast)
            why = "sparse index " + N(nIndex) + " follows " + N(nLast) + " (they increase)";
        if (!why.empty())
        {
            out.resize(nAt);
            return why;
        }
        std::memcpy(pOut + nIndex * nElem, pValues + k * nElem, nElem);
        nLast = nIndex;
    }
    return std::string();
}
} // namespace

std::string rvGLTFComponentName(int componentType)
{
    switch (componentType)
    {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
        return "byte";
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return "unsigned byte";
    case TINYGLTF_COMPONENT_TYPE_SHORT:
        return "short";
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return "unsigned short";
    case TINYGLTF_COMPONENT_TYPE_INT:
        return "int";
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        return "unsigned int";
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return "float";
    default:
        return std::to_string(componentType);
    }
}

int64_t rvGLTFFirstNotFinite(const rvGLTFView& v)
{
    if (!v.ok || v.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) return -1;
    for (size_t i = 0; i < v.count; ++i)
        for (int c = 0; c < v.components; ++c)
            if (!std::isfinite(v.Float(i, c))) return int64_t(i);
    return -1;
}

const char* rvGLTFTypeName(int type)
{
    return TypeName(type);
}

void rvGLTFAccessors::SetBuffer(size_t b, Bytes bytes)
{
    static const unsigned char s_none = 0; // what an empty buffer points at: set, and holding nothing
    if (_aBuffers.size() <= b) _aBuffers.resize(b + 1);
    _aBuffers[b] = bytes.p ? bytes : Bytes{&s_none, 0};
}

rvGLTFAccessors::Bytes rvGLTFAccessors::Buffer(const tinygltf::Model& m, int b) const
{
    if (b < 0 || size_t(b) >= m.buffers.size()) return Bytes();
    if (size_t(b) < _aBuffers.size() && _aBuffers[size_t(b)].p) return _aBuffers[size_t(b)];
    return Bytes{m.buffers[size_t(b)].data.data(), m.buffers[size_t(b)].data.size()};
}

bool rvGLTFAccessors::TakeApart(Json::Value& root, const std::string& text)
{
    _aTaken.clear();
    _aWrittenPast.clear();
    _written = rvGLTFKeptText();
    const Json::Value& accessors = rvJson::Member(root, "accessors");
    // The numbers Resolve names, kept as written: the text goes before it runs.
    for (const Json::Value& accessor : accessors)
    {
        _written.Keep(accessor, {"bufferView", "byteOffset", "componentType"}, text);
        const Json::Value& sparse = rvJson::Member(accessor, "sparse");
        _written.Keep(sparse, {"count"}, text);
        _written.Keep(rvJson::Member(sparse, "indices"), {"bufferView", "byteOffset", "componentType"}, text);
        _written.Keep(rvJson::Member(sparse, "values"), {"bufferView", "byteOffset"}, text);
    }
    for (const Json::Value& view : rvJson::Member(root, "bufferViews"))
        _written.Keep(view, {"buffer", "byteOffset", "byteStride"}, text);
    // An accessor named by a number the parser holds otherwise, or past them, is named past them
    // all, as written and for its fault.
    const Json::ArrayIndex nAccessors = accessors.isArray() ? accessors.size() : 0;
    const auto pastIfNotHeld = [&](Json::Value& v)
    {
        const rvGLTFNumber number = rvGLTFNumberOf(v);
        if (number.bAbsent || (number.WholeUpTo(INT_MAX) && number.n < nAccessors)) return;
        const int n = int(nAccessors) + int(_aWrittenPast.size());
        _aWrittenPast[n] = rvGLTFNumberSaid(v, text);
        v = n;
    };
    const auto pastInValues = [&](Json::Value& object)
    {
        if (!object.isObject()) return;
        for (const std::string& sName : object.getMemberNames())
            pastIfNotHeld(object[sName]);
    };
    for (Json::Value* pList : {rvJson::Member(root, "skins").isArray() ? &root["skins"] : nullptr,
                               rvJson::Member(root, "animations").isArray() ? &root["animations"] : nullptr})
        for (Json::ArrayIndex i = 0; pList && i < pList->size(); ++i)
        {
            Json::Value& item = (*pList)[i];
            if (!item.isObject()) continue;
            if (item.isMember("inverseBindMatrices")) pastIfNotHeld(item["inverseBindMatrices"]);
            if (!rvJson::Member(item, "samplers").isArray()) continue;
            for (Json::Value& sampler : item["samplers"])
                for (const char* pszKey : {"input", "output"})
                    if (sampler.isObject() && sampler.isMember(pszKey)) pastIfNotHeld(sampler[pszKey]);
        }
    const Json::Value& views = rvJson::Member(root, "bufferViews");
    const Json::ArrayIndex nViews = views.isArray() ? views.size() : 0;
    if (!rvJson::Member(root, "meshes").isArray()) return false;
    Json::Value& meshes = root["meshes"];
    for (Json::ArrayIndex i = 0; i < meshes.size(); ++i)
    {
        if (!rvJson::Member(meshes[i], "primitives").isArray()) continue;
        Json::Value& primitives = meshes[i]["primitives"];
        for (Json::ArrayIndex k = 0; k < primitives.size(); ++k)
        {
            if (!primitives[k].isObject()) continue;
            if (primitives[k].isMember("attributes")) pastInValues(primitives[k]["attributes"]);
            if (rvJson::Member(primitives[k], "targets").isArray())
                for (Json::Value& target : primitives[k]["targets"])
                    pastInValues(target);
            const Json::Value& indices = rvJson::Member(primitives[k], "indices");
            const rvGLTFNumber number = rvGLTFNumberOf(indices);
            if (number.bAbsent) continue;
            // What the parser reads as written and finds a buffer view for stays.
            const bool bHeld = number.WholeUpTo(INT_MAX);
            const rvGLTFNumber view = rvGLTFNumberOf(
                rvJson::Member(rvJson::Element(accessors, bHeld ? Json::ArrayIndex(number.n) : 0), "bufferView"));
            if (bHeld && number.n < accessors.size() && view.WholeUpTo(INT_MAX) && view.n < nViews) continue;
            Taken taken;
            taken.nMesh = int(i);
            taken.nPrimitive = int(k);
            taken.nAccessor = bHeld ? int(number.n) : -1;
            taken.sWritten = rvGLTFNumberSaid(indices, text);
            _aTaken.push_back(taken);
            primitives[k].removeMember("indices");
        }
    }
    return !_aTaken.empty() || !_aWrittenPast.empty();
}

void rvGLTFAccessors::Resolve(tinygltf::Model& m, const Json::Value& root)
{
    _whyNot.clear();
    _bQuantized = std::find(m.extensionsUsed.begin(), m.extensionsUsed.end(), "KHR_mesh_quantization") !=
                  m.extensionsUsed.end();
    // The indices taken out before the parser read the file, given back: one past the accessors by
    // a number of its own past them, said as the file writes it.
    const int nAccessors = int(m.accessors.size());
    for (const Taken& taken : _aTaken)
    {
        if (size_t(taken.nMesh) >= m.meshes.size() ||
            size_t(taken.nPrimitive) >= m.meshes[size_t(taken.nMesh)].primitives.size())
            continue;
        int& n = m.meshes[size_t(taken.nMesh)].primitives[size_t(taken.nPrimitive)].indices;
        n = taken.nAccessor;
        if (n < 0 || n >= nAccessors)
        {
            n = nAccessors + int(_aWrittenPast.size());
            _aWrittenPast[n] = taken.sWritten;
        }
    }
    const Json::Value& views = rvJson::Member(root, "bufferViews");
    _aViewWhy.assign(m.bufferViews.size(), std::string());
    for (size_t i = 0; i < m.bufferViews.size(); ++i)
        _aViewWhy[i] = WhyNotViewAsWritten(_written, rvJson::Element(views, Json::ArrayIndex(i)), i);
    const Json::Value& accessors = rvJson::Member(root, "accessors");
    std::vector<unsigned char> out;
    std::vector<std::pair<size_t, size_t>> aRead; // accessor, first byte in out
    for (size_t i = 0; i < m.accessors.size(); ++i)
    {
        const tinygltf::Accessor& acc = m.accessors[i];
        const Json::Value& a = rvJson::Element(accessors, Json::ArrayIndex(i));
        std::string why = WhyNotAsWritten(_written, a);
        if (why.empty() && acc.bufferView >= 0 && !acc.sparse.isSparse) continue;
        const size_t nAt = out.size();
        if (why.empty()) why = ReadApart(m, *this, _aViewWhy, _written, acc, a, out);
        if (!why.empty())
        {
            _whyNot[int(i)] = "accessor " + N(i) + ": " + why;
            continue;
        }
        aRead.emplace_back(i, nAt);
        out.resize((out.size() + 3) & ~size_t(3), 0); // each from a byte a float may start at
    }
    if (aRead.empty()) return;
    const int nBuffer = int(m.buffers.size());
    m.buffers.emplace_back().data.swap(out);
    for (const auto& read : aRead)
    {
        tinygltf::Accessor& acc = m.accessors[read.first];
        tinygltf::BufferView& bv = m.bufferViews.emplace_back();
        bv.buffer = nBuffer;
        bv.byteOffset = read.second;
        bv.byteLength =
            acc.count * size_t(ComponentSize(acc.componentType)) * size_t(ComponentCount(acc.type));
        acc.bufferView = int(m.bufferViews.size() - 1);
        acc.byteOffset = 0;
        acc.sparse = decltype(acc.sparse)();
    }
}

rvGLTFView rvGLTFAccessors::View(const tinygltf::Model& m, int n, std::string* psWhy) const
{
    rvGLTFView v;
    std::string why;
    const auto written = _aWrittenPast.find(n);
    if (written != _aWrittenPast.end())
        why = "accessor " + written->second;
    else if (n < 0 || size_t(n) >= m.accessors.size())
        why = "accessor " + std::to_string(n) + " is out of range";
    else if (_whyNot.count(n))
        why = _whyNot.at(n);
    else
    {
        const tinygltf::Accessor& acc = m.accessors[size_t(n)];
        why = WhyNotElements(acc);
        if (why.empty() && acc.bufferView < 0) why = "it has no buffer view";
        if (why.empty())
        {
            v.elemSize = size_t(ComponentSize(acc.componentType)) * size_t(ComponentCount(acc.type));
            why = Window(m, *this, _aViewWhy, acc.bufferView, acc.byteOffset, v.elemSize, acc.count, false,
                         &v.data, &v.stride);
        }
        if (why.empty())
            v.offset = size_t(v.data - Buffer(m, m.bufferViews[size_t(acc.bufferView)].buffer).p);
        if (!why.empty()) why = "accessor " + std::to_string(n) + ": " + why;
        v.count = acc.count;
        v.componentType = acc.componentType;
        v.components = ComponentCount(acc.type);
        v.normalized = acc.normalized;
    }
    v.ok = why.empty();
    if (psWhy) *psWhy = why;
    return v;
}

std::string rvGLTFAccessors::WhyNotIndices(const tinygltf::Model& m, int n, const rvGLTFView& v) const
{
    const std::string sAccessor = "accessor " + std::to_string(n) + ": ";
    if (!IsUnsignedIndex(v.componentType))
        return sAccessor + "indices of type " + rvGLTFComponentName(v.componentType) +
               "; only unsigned byte, short and int are read";
    if (v.components != 1)
        return sAccessor + "indices of type " + TypeName(m.accessors[size_t(n)].type) +
               "; only SCALAR is read";
    if (v.stride != v.elemSize)
        return sAccessor + "indices " + N(v.stride) + " bytes apart (the byteStride of buffer view " +
               std::to_string(m.accessors[size_t(n)].bufferView) + "); indices are read packed";
    // GL reads an index from a multiple of its size in the buffer.
    if (v.offset % v.elemSize != 0)
        return sAccessor + "indices of " + rvGLTFComponentName(v.componentType) + " from byte " +
               N(v.offset) + " of its buffer; indices are read from a multiple of their " + N(v.elemSize) +
               " bytes";
    if (v.count > 0x7fffffffu) return sAccessor + N(v.count) + " indices; one draw takes at most 2147483647";
    return std::string();
}

std::string rvGLTFAccessors::WhyNotAttribute(const std::string& sName, int n, const rvGLTFView& v) const
{
    const std::string sAccessor = "accessor " + std::to_string(n) + ": ";
    const bool bInteger32 = v.componentType == TINYGLTF_COMPONENT_TYPE_INT ||
                            v.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    if (v.normalized && (bInteger32 || v.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT))
        return sAccessor + sName + " of normalized " + rvGLTFComponentName(v.componentType) +
               "; only bytes and shorts are normalized";
    const bool bDirection = sName == "NORMAL" || sName == "TANGENT";
    if ((sName == "POSITION" || bDirection) && v.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
    {
        if (!_bQuantized)
            return sAccessor + sName + " of type " + rvGLTFComponentName(v.componentType) +
                   " needs KHR_mesh_quantization, which the model does not use";
        if (!bDirection && bInteger32)
            return sAccessor + sName + " of type " + rvGLTFComponentName(v.componentType) +
                   "; only float, byte and short positions are read";
        // A direction of integers is one of unit length only when normalized.
        if (bDirection && (!v.normalized || (v.componentType != TINYGLTF_COMPONENT_TYPE_BYTE &&
                                             v.componentType != TINYGLTF_COMPONENT_TYPE_SHORT)))
            return sAccessor + sName + " of " + (v.normalized ? "normalized " : "") +
                   rvGLTFComponentName(v.componentType) + "; only float and normalized byte and short " +
                   (sName == "NORMAL" ? "normals" : "tangents") + " are read";
    }
    // Texture coordinates, colours and weights are floats, bytes or shorts, joints unsigned bytes or
    // shorts: GL would read a 32-bit integer as some other number.
    const bool bOfBytesOrShorts = sName.compare(0, 9, "TEXCOORD_") == 0 || sName.compare(0, 6, "COLOR_") == 0 ||
                                  sName.compare(0, 8, "WEIGHTS_") == 0 || sName.compare(0, 7, "JOINTS_") == 0;
    if (bOfBytesOrShorts && bInteger32)
        return sAccessor + sName + " of type " + rvGLTFComponentName(v.componentType) +
               "; only float, byte and short attributes are read";
    // Each element of a vertex attribute starts on four bytes (KHR_mesh_quantization pads a VEC3 of
    // bytes or shorts to it).
    if (v.stride % 4 != 0)
        return sAccessor + sName + " elements " + N(v.stride) + " bytes apart; vertex attributes are " +
               "read 4-byte aligned";
    if (v.offset % 4 != 0)
        return sAccessor + sName + " from byte " + N(v.offset) + " of its buffer; vertex attributes are " +
               "read 4-byte aligned";
    return std::string();
}
