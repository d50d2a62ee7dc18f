// The numbers and references of a glTF model's JSON, read before the parser reads it.
#include "rvGLTFNumbers.h"

#include "Factory/rvJson.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

rvGLTFNumber rvGLTFNumberOf(const Json::Value& v)
{
    rvGLTFNumber number;
    switch (v.type())
    {
    case Json::nullValue:
        // A member not found is the null of no text; a null written out has its place in the text.
        number.bAbsent = v.getOffsetLimit() <= v.getOffsetStart();
        if (!number.bAbsent) number.pszWhy = "is null, not a number";
        break;
    case Json::intValue:
        number.bWhole = v.asLargestInt() >= 0;
        if (number.bWhole)
            number.n = uint64_t(v.asLargestInt());
        else
            number.pszWhy = "is negative";
        break;
    case Json::uintValue:
        number.bWhole = true;
        number.n = v.asLargestUInt();
        break;
    case Json::realValue:
    {
        // 2^64, the first whole number an unsigned 64-bit count does not hold.
        const double d = v.asDouble(), dPast = 18446744073709551616.0;
        if (!std::isfinite(d) || d >= dPast)
            number.pszWhy = "is past 18446744073709551615";
        else if (d != std::floor(d))
            number.pszWhy = d < 0 ? "is negative" : "is not a whole number";
        else if (d < 0)
            number.pszWhy = "is negative";
        else
        {
            // -0.0 and 0.0 alike.
            number.bWhole = true;
            number.n = uint64_t(d);
        }
        break;
    }
    case Json::stringValue:
        number.pszWhy = "is a string, not a number";
        break;
    case Json::booleanValue:
        number.pszWhy = "is a boolean, not a number";
        break;
    default:
        number.pszWhy = "is not a number";
        break;
    }
    return number;
}

std::string rvGLTFNumberSaid(const Json::Value& v, const std::string& text, const char* pszOtherwise)
{
    const rvGLTFNumber number = rvGLTFNumberOf(v);
    return rvJson::Written(v, text) + " " + (number.bWhole || number.bAbsent ? pszOtherwise : number.pszWhy);
}

namespace
{
using rvJson::Member;

// An integer field of a model's JSON, and whether the parser refuses the whole model for a fault of
// its form (bRequired; an unsigned one, bUnsigned, for a negative integer too).
struct Field
{
    const char* pszKey;
    bool bRequired = false;
    bool bUnsigned = false;
};

// Where a field lies ("accessor 3 sparse indices "), made into text only when a fault is named: a
// model may hold millions of places.
struct Place
{
    const Place* pOuter = nullptr;
    const char* pszWhat = nullptr; // null: the model's root
    int64_t nIndex = -1;           // -1: none

    std::string Said() const
    {
        if (!pszWhat) return std::string();
        std::string s = (pOuter ? pOuter->Said() : std::string()) + pszWhat;
        if (nIndex >= 0) s += " " + std::to_string(nIndex);
        return s + " ";
    }
};

// The integer fields of a model's JSON, walked in one place.
class NumberWalk
{
public:
    NumberWalk(Json::Value& root, const std::string& text) : m_Root(root), m_Text(text) {}

    // Rewrites the whole numbers; returns the first fault that refuses the model, or empty.
    std::string Read()
    {
        Values(m_Root, {{"scene"}}, Place());
        Each("scenes", "scene", [&](Json::Value& scene, const Place& at) { List(scene, "nodes", at); });
        Each("nodes", "node",
             [&](Json::Value& node, const Place& at)
             {
                 Values(node, {{"camera"}, {"skin"}, {"mesh"}}, at);
                 List(node, "children", at);
             });
        Each("meshes", "mesh",
             [&](Json::Value& mesh, const Place& at)
             {
                 Items(mesh, "primitives", "primitive", at,
                       [&](Json::Value& primitive, const Place& primitiveAt)
                       {
                           Values(primitive, {{"indices"}, {"material"}, {"mode"}}, primitiveAt);
                           AllValues(primitive, "attributes", primitiveAt);
                           Items(primitive, "targets", "target", primitiveAt,
                                 [&](Json::Value& target, const Place&) { AllValues(target, primitiveAt); });
                       });
             });
        Each(
            "accessors", "accessor",
            [&](Json::Value& accessor, const Place& at)
            {
                Values(accessor,
                       {{"bufferView"}, {"byteOffset"}, {"componentType", true, true}, {"count", true, true}},
                       at);
                if (!Member(accessor, "sparse").isObject()) return;
                Json::Value& sparse = accessor["sparse"];
                const Place sparseAt{&at, "sparse"};
                Values(sparse, {{"count", true}}, sparseAt);
                if (Member(sparse, "indices").isObject())
                    Values(sparse["indices"], {{"bufferView", true}, {"byteOffset"}, {"componentType", true}},
                           Place{&sparseAt, "indices"});
                if (Member(sparse, "values").isObject())
                    Values(sparse["values"], {{"bufferView", true}, {"byteOffset"}},
                           Place{&sparseAt, "values"});
            });
        Each("bufferViews", "buffer view",
             [&](Json::Value& view, const Place& at)
             {
                 Values(view,
                        {{"buffer", true},
                         {"byteOffset"},
                         {"byteLength", true, true},
                         {"byteStride"},
                         {"target"}},
                        at);
             });
        Each("buffers", "buffer",
             [&](Json::Value& buffer, const Place& at) { Values(buffer, {{"byteLength"}}, at); });
        Each("skins", "skin",
             [&](Json::Value& skin, const Place& at)
             {
                 Values(skin, {{"inverseBindMatrices"}, {"skeleton"}}, at);
                 List(skin, "joints", at);
             });
        Each("animations", "animation",
             [&](Json::Value& animation, const Place& at)
             {
                 Items(animation, "channels", "channel", at,
                       [&](Json::Value& channel, const Place& channelAt)
                       {
                           Values(channel, {{"sampler"}}, channelAt);
                           if (Member(channel, "target").isObject())
                               Values(channel["target"], {{"node"}}, channelAt);
                       });
                 Items(animation, "samplers", "sampler", at,
                       [&](Json::Value& sampler, const Place& samplerAt) {
                           Values(sampler, {{"input"}, {"output"}}, samplerAt);
                       });
             });
        // What is not drawn is read as the parser reads it, whole numbers as integers too.
        Each("images", "image",
             [&](Json::Value& image, const Place& at) { Values(image, {{"bufferView"}}, at); });
        Each("textures", "texture",
             [&](Json::Value& texture, const Place& at) {
                 Values(texture, {{"sampler"}, {"source"}}, at);
             });
        Each("samplers", "sampler",
             [&](Json::Value& sampler, const Place& at) {
                 Values(sampler, {{"magFilter"}, {"minFilter"}, {"wrapS"}, {"wrapT"}}, at);
             });
        Each("materials", "material",
             [&](Json::Value& material, const Place& at)
             {
                 const auto texture = [&](Json::Value& owner, const char* pszKey)
                 {
                     if (Member(owner, pszKey).isObject())
                         Values(owner[pszKey], {{"index"}, {"texCoord"}}, at);
                 };
                 for (const char* pszKey : {"normalTexture", "occlusionTexture", "emissiveTexture"})
                     texture(material, pszKey);
                 if (!Member(material, "pbrMetallicRoughness").isObject()) return;
                 for (const char* pszKey : {"baseColorTexture", "metallicRoughnessTexture"})
                     texture(material["pbrMetallicRoughness"], pszKey);
             });
        return m_sRefused;
    }

private:
    // Each element of root's list pszList that is an object, with its place ("accessor 3 ").
    template <class Visit> void Each(const char* pszList, const char* pszWhat, Visit visit)
    {
        Items(m_Root, pszList, pszWhat, Place(), visit);
    }
    template <class Visit>
    void Items(Json::Value& owner, const char* pszList, const char* pszWhat, const Place& at, Visit visit)
    {
        if (!Member(owner, pszList).isArray()) return;
        Json::Value& list = owner[pszList];
        for (Json::ArrayIndex i = 0; i < list.size(); ++i)
            if (list[i].isObject()) visit(list[i], Place{&at, pszWhat, int64_t(i)});
    }
    void Values(Json::Value& owner, std::initializer_list<Field> fields, const Place& at)
    {
        for (const Field& field : fields)
            if (owner.isMember(field.pszKey)) Number(owner[field.pszKey], field, at);
    }
    // Every member of owner's object pszKey (a primitive's attributes), or of owner itself.
    void AllValues(Json::Value& owner, const char* pszKey, const Place& at)
    {
        if (Member(owner, pszKey).isObject()) AllValues(owner[pszKey], at);
    }
    void AllValues(Json::Value& object, const Place& at)
    {
        if (!object.isObject()) return;
        for (const std::string& sName : object.getMemberNames())
            Number(object[sName], Field{""}, at);
    }
    void List(Json::Value& owner, const char* pszKey, const Place& at)
    {
        if (!Member(owner, pszKey).isArray()) return;
        for (Json::Value& item : owner[pszKey])
            Number(item, Field{""}, at);
    }
    void Number(Json::Value& v, const Field& field, const Place& at)
    {
        const rvGLTFNumber number = rvGLTFNumberOf(v);
        if (number.bWhole && v.type() == Json::realValue)
        {
            // The integer it is, where the text writes it.
            const ptrdiff_t nStart = v.getOffsetStart(), nLimit = v.getOffsetLimit();
            v = Json::Value(Json::UInt64(number.n));
            v.setOffsetStart(nStart);
            v.setOffsetLimit(nLimit);
            return;
        }
        const bool bInteger = v.type() == Json::intValue || v.type() == Json::uintValue;
        if (number.bWhole || number.bAbsent || !field.bRequired || (bInteger && !field.bUnsigned) ||
            !m_sRefused.empty())
            return;
        m_sRefused = "is not a glTF model: " + at.Said() + field.pszKey + " " + rvJson::Written(v, m_Text) +
                     " " + number.pszWhy;
    }

    Json::Value& m_Root;
    const std::string& m_Text;
    std::string m_sRefused;
};
} // namespace

std::string rvGLTFReadNumbers(Json::Value& root, const std::string& text)
{
    return NumberWalk(root, text).Read();
}

void rvGLTFDropBadReferences(Json::Value& root, const std::string& text,
                             std::vector<std::pair<std::string, std::string>>& aDropped)
{
    using rvJson::Member;
    const auto count = [&](const char* pszList)
    {
        const Json::Value& list = Member(root, pszList);
        return list.isArray() ? uint64_t(list.size()) : 0;
    };
    const uint64_t nNodes = count("nodes"), nMeshes = count("meshes"), nSkins = count("skins"),
                   nCameras = count("cameras"), nScenes = count("scenes"), nMaterials = count("materials");
    // Whether v, where it names one of nCount, is dropped: it is not a whole number the parser holds
    // as written (one of an int's), or (bPast) lies past them.
    const auto bad = [](const Json::Value& v, uint64_t nCount, bool bPast)
    {
        const rvGLTFNumber number = rvGLTFNumberOf(v);
        return !number.WholeUpTo(INT_MAX) || (bPast && number.n >= nCount);
    };
    const auto said = [&](const std::string& sWhere, const char* pszWhat, const Json::Value& v)
    {
        aDropped.emplace_back(sWhere + pszWhat + " " + rvJson::Written(v, text),
                              sWhere + pszWhat + " " + rvGLTFNumberSaid(v, text));
    };
    // Drops the member of object that names one of nCount badly.
    const auto member = [&](Json::Value& object, const char* pszKey, uint64_t nCount, bool bPast,
                            const std::string& sWhere, const char* pszWhat)
    {
        const Json::Value& v = Member(object, pszKey);
        if (rvGLTFNumberOf(v).bAbsent || !bad(v, nCount, bPast)) return;
        said(sWhere, pszWhat, v);
        object.removeMember(pszKey);
    };
    // Drops the elements of object's list that name one of nCount badly (or, bNone, makes them -1:
    // the others keep their places).
    const auto list = [&](Json::Value& object, const char* pszKey, uint64_t nCount, bool bPast, bool bNone,
                          const std::string& sWhere, const char* pszWhat)
    {
        if (!Member(object, pszKey).isArray()) return;
        Json::Value& items = object[pszKey];
        Json::Value kept(Json::arrayValue);
        bool bDropped = false;
        for (Json::Value& item : items)
            if (!bad(item, nCount, bPast))
                kept.append(item);
            else
            {
                said(sWhere, pszWhat, item);
                bDropped = true;
                if (bNone) kept.append(-1);
            }
        if (bDropped) items.swap(kept);
    };
    if (root.isMember("scene")) member(root, "scene", nScenes, false, "", "scene");
    for (Json::ArrayIndex i = 0; i < nScenes; ++i)
        if (root["scenes"][i].isObject())
            list(root["scenes"][i], "nodes", nNodes, false, false, "scene " + std::to_string(i) + " ",
                 "node");
    for (Json::ArrayIndex i = 0; i < nNodes; ++i)
    {
        Json::Value& node = root["nodes"][i];
        if (!node.isObject()) continue;
        const std::string sNode = "node " + std::to_string(i) + " ";
        list(node, "children", nNodes, false, false, sNode, "child");
        member(node, "mesh", nMeshes, false, sNode, "mesh");
        member(node, "skin", nSkins, true, sNode, "skin");
        member(node, "camera", nCameras, true, sNode, "camera");
    }
    for (Json::ArrayIndex i = 0; i < nMeshes; ++i)
        for (Json::ArrayIndex k = 0;
             root["meshes"][i]["primitives"].isArray() && k < root["meshes"][i]["primitives"].size(); ++k)
            if (root["meshes"][i]["primitives"][k].isObject())
                member(root["meshes"][i]["primitives"][k], "material", nMaterials, true,
                       "mesh " + std::to_string(i) + " primitive " + std::to_string(k) + " ", "material");
    for (Json::ArrayIndex i = 0; i < nSkins; ++i)
    {
        Json::Value& skin = root["skins"][i];
        if (!skin.isObject()) continue;
        const std::string sSkin = "skin " + std::to_string(i) + " ";
        list(skin, "joints", nNodes, true, true, sSkin, "joint");
        member(skin, "skeleton", nNodes, true, sSkin, "skeleton");
    }
    for (Json::ArrayIndex a = 0; a < count("animations"); ++a)
    {
        Json::Value& animation = root["animations"][a];
        if (!Member(animation, "channels").isArray()) continue;
        // A channel whose sampler or node the parser would hold otherwise is skipped whole (the
        // parser takes neither as absent).
        Json::Value kept(Json::arrayValue);
        Json::ArrayIndex c = 0;
        for (Json::Value& channel : animation["channels"])
        {
            const std::string sChannel =
                "animation " + std::to_string(a) + " channel " + std::to_string(c++) + " ";
            const Json::Value& sampler = Member(channel, "sampler");
            const Json::Value& node = Member(Member(channel, "target"), "node");
            if (!rvGLTFNumberOf(sampler).bAbsent && bad(sampler, 0, false))
                said(sChannel, "sampler", sampler);
            else if (!rvGLTFNumberOf(node).bAbsent && bad(node, 0, false))
                said(sChannel, "node", node);
            else
                kept.append(channel);
        }
        if (kept.size() != animation["channels"].size()) animation["channels"].swap(kept);
    }
}
