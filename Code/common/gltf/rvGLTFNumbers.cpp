// The numbers and references of a glTF model's JSON, checked before the parser reads it.
#include "rvGLTFModelParts.h"

#include "Factory/rvJson.h"

#include <cstdint>
#include <string>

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
    // as written, or (bPast) lies past them.
    const auto bad = [](const Json::Value& v, uint64_t nCount, bool bPast)
    {
        const bool bHeld = (v.type() == Json::intValue || v.type() == Json::uintValue) && v.isInt() &&
                           v.asInt() >= 0;
        return !bHeld || (bPast && uint64_t(v.asInt()) >= nCount);
    };
    const auto said = [&](const std::string& sWhere, const char* pszWhat, const Json::Value& v)
    {
        const std::string sPlace = sWhere + pszWhat + " " + rvJson::Written(v, text);
        aDropped.emplace_back(sPlace, sPlace + " is out of range");
    };
    // Drops the member of object that names one of nCount badly.
    const auto member = [&](Json::Value& object, const char* pszKey, uint64_t nCount, bool bPast,
                            const std::string& sWhere, const char* pszWhat)
    {
        const Json::Value& v = Member(object, pszKey);
        if (v.isNull() || !bad(v, nCount, bPast)) return;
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
            list(root["scenes"][i], "nodes", nNodes, false, false, "scene " + std::to_string(i) + " ", "node");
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
        for (Json::ArrayIndex k = 0; root["meshes"][i]["primitives"].isArray() &&
                                     k < root["meshes"][i]["primitives"].size(); ++k)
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
            const std::string sChannel = "animation " + std::to_string(a) + " channel " + std::to_string(c++) + " ";
            const Json::Value& sampler = Member(channel, "sampler");
            const Json::Value& node = Member(Member(channel, "target"), "node");
            if (!sampler.isNull() && bad(sampler, 0, false))
                said(sChannel, "sampler", sampler);
            else if (!node.isNull() && bad(node, 0, false))
                said(sChannel, "node", node);
            else
                kept.append(channel);
        }
        if (kept.size() != animation["channels"].size()) animation["channels"].swap(kept);
    }
}
