/*
 * Keeps the descriptors of the effect classes in registration order, so a descriptor's index in
 * _apDescriptors is its class id, and builds effects from them by id or by class name. The single
 * Factory becomes _pInstance, and the static JSON and preset functions look classes up through it.
 * Without an instance, EffectFromJson makes nothing and WhyNotMade calls every class unknown.
 * Loading runs file text, then a whole-document parse, then EffectFromJson (create, then values,
 * then drivers); saving runs EffectToJson and writes the result. A failed preset load is reported
 * once, with the reason worked out afresh by WhyNotMade.
 */
#include "Factory/Factory.h"
#include "rvMessage.h"
#include "rvReadFile.h"

#include "Factory/AttribDesc.h"
#include "Factory/Drivers/NoneDriver.h"
#include "Factory/fxBase.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvJson.h"
#include "rvAssert.h"

#include <sstream>

Factory* Factory::_pInstance = nullptr;

#define TIMELINE_RGB(r, g, b) (0xFF000000u | (uint32_t(b) << 16) | (uint32_t(g) << 8) | uint32_t(r))
const uint32_t TIMELINE_COLORS[TIMELINE_COLOR_COUNT] = {
    TIMELINE_RGB(214, 160, 144), TIMELINE_RGB(254, 59, 30),   TIMELINE_RGB(161, 44, 50),
    TIMELINE_RGB(250, 47, 122),  TIMELINE_RGB(230, 28, 247),  TIMELINE_RGB(153, 47, 124),
    TIMELINE_RGB(79, 2, 236),    TIMELINE_RGB(45, 105, 203),  TIMELINE_RGB(0, 166, 238),
    TIMELINE_RGB(8, 162, 154),   TIMELINE_RGB(42, 102, 106),  TIMELINE_RGB(74, 73, 87),
    TIMELINE_RGB(142, 123, 164), TIMELINE_RGB(183, 192, 255), TIMELINE_RGB(130, 124, 112),
    TIMELINE_RGB(90, 59, 28),    TIMELINE_RGB(174, 101, 7),   TIMELINE_RGB(247, 170, 48),
    TIMELINE_RGB(244, 234, 92),  TIMELINE_RGB(155, 149, 0),   TIMELINE_RGB(86, 98, 4),
    TIMELINE_RGB(17, 150, 59),   TIMELINE_RGB(81, 225, 19),   TIMELINE_RGB(8, 253, 204),
};
#undef TIMELINE_RGB

Factory::Factory()
{
    // A second Factory would redirect every static look-up to itself; the assert stops it.
    rvAssert(_pInstance == nullptr);
    _pInstance = this;
}

int Factory::Register(fxDescriptor* pDescriptor)
{
    // The id is the index the descriptor is about to occupy: the first registered gets 0, the
    // fifth 4. Nothing checks for a repeated class name, so FindDescriptor finds only the earlier
    // one.
    pDescriptor->_nId = int(_apDescriptors.size());
    _apDescriptors.push_back(pDescriptor);
    return pDescriptor->_nId;
}

fxDescriptor* Factory::GetDescriptor(int nId) const
{
    // Negative and past-the-end ids give null rather than indexing out of the vector.
    if (nId < 0 || nId >= int(_apDescriptors.size())) return nullptr;
    return _apDescriptors[nId];
}

fxBase* Factory::CreateEffect(int nId) const
{
    fxDescriptor* pDescriptor = GetDescriptor(nId);
    // A descriptor without a create function yields null, as does a bad id.
    if (!pDescriptor || !pDescriptor->_pfnCreate) return nullptr;
    return pDescriptor->_pfnCreate(pDescriptor);
}

fxDescriptor* Factory::FindDescriptor(const std::string& sClassName) const
{
    for (fxDescriptor* pDescriptor : _apDescriptors)
    {
        if (pDescriptor->_sClassName == sClassName) return pDescriptor;
    }
    return nullptr;
}

uint32_t Factory::TimelineColor(int nId)
{
    // C++ % keeps the sign of nId, so a negative remainder is shifted up by the count: nId -1
    // gives -1, read as 23; nId 25 gives 1.
    const int i = nId % TIMELINE_COLOR_COUNT;
    return TIMELINE_COLORS[i < 0 ? i + TIMELINE_COLOR_COUNT : i];
}

std::string Factory::WhyNotMade(const Json::Value& json)
{
    if (!json.isObject())
        return rvJson::Shown(json) + " is not an effect (an object with \"Class\" and \"Properties\")";
    const Json::Value& cls = rvJson::Member(json, "Class");
    if (cls.isNull()) return "the effect class is missing (no \"Class\")";
    if (!cls.isString())
        return "the effect class is missing (\"Class\" is " + rvJson::Shown(cls) + ", not a name)";
    const std::string sClassName = cls.asString();
    if (sClassName.empty()) return "the effect class is missing (\"Class\" is empty)";
    // Without an instance every class reads as unknown.
    const fxDescriptor* pDescriptor = _pInstance ? _pInstance->FindDescriptor(sClassName) : nullptr;
    if (!pDescriptor) return "effect class " + rvQuoted(sClassName) + " is unknown";
    // A row of the table of classes without its registration: the code is not in this build.
    return "effect class " + rvQuoted(sClassName) +
           " is not built into this player (the class is listed, its code is not); a player built with it "
           "plays it";
}

fxBase* Factory::EffectFromJson(const Json::Value& json, const std::string& sWhere)
{
    if (!_pInstance) return nullptr;
    std::string sClassName;
    // Nothing is reported here: callers that need a reason ask WhyNotMade, which tells the failing
    // cases apart.
    rvJson::ReadString(rvJson::Member(json, "Class"), &sClassName);
    fxDescriptor* pDescriptor = _pInstance->FindDescriptor(sClassName);
    if (!pDescriptor || !pDescriptor->_pfnCreate) return nullptr;
    fxBase* pEffect = pDescriptor->_pfnCreate(pDescriptor);
    if (!pEffect) return nullptr;
    const Json::Value& properties = rvJson::Member(json, "Properties");
    // Values go first and drivers second. A freshly created effect is stopped, so LoadDrivers asks
    // for no restart.
    pEffect->LoadValues(properties, sWhere);
    pEffect->LoadDrivers(properties, sWhere);
    return pEffect;
}

bool Factory::EffectToJson(fxBase* pEffect, Json::Value& json)
{
    json["Class"] = pEffect->_pDescriptor->_sClassName;
    Json::Value& properties = json["Properties"];
    // Properties is reset to an empty object, so a reused json keeps no attributes from an earlier
    // save.
    properties = Json::Value(Json::objectValue);
    // The class's own attributes first, then its parent's: a name that a derived class
    // shares with a base class ends up with the base attribute's value, which is the one
    // that reading finds.
    for (fxDescriptor* pLevel = pEffect->_pDescriptor; pLevel; pLevel = pLevel->_pParent)
    {
        for (AttribDesc* pAttrib : pLevel->_apAttribs)
            fxBase::SaveValue(pEffect, properties, pAttrib);
    }
    // The driver list is written only when there are drivers, under the key that LoadDrivers reads
    // and LoadValues skips.
    if (!pEffect->_apAttribDrivers.empty())
    {
        Json::Value& drivers = properties["_apAttribDrivers"];
        drivers = Json::Value(Json::arrayValue);
        for (NoneDriver* pDriver : pEffect->_apAttribDrivers)
        {
            Json::Value element(Json::objectValue);
            pDriver->Save(element);
            drivers.append(element);
        }
    }
    // Always true; a write failure can surface only from the file write in SavePreset.
    return true;
}

fxBase* Factory::LoadPreset(const std::string& sPath)
{
    // Every preset that gives no effect is named here, once: the editor's import, the effect
    // tester and a clone say nothing more.
    const std::string sPreset = "preset " + rvQuoted(sPath);
    std::string text, sWhy;
    // The read is capped at kMaxDiskFileBytes; sWhy carries the read's own reason into the single
    // message.
    if (!rvReadRegularFile(sPath, kMaxDiskFileBytes, text, &sWhy))
    {
        rvReport(rvMessageKind::Error, "%s %s; not loaded\n", sPreset.c_str(), sWhy.c_str());
        return nullptr;
    }
    std::istringstream in(text);
    // The whole document or nothing: a cut file must not make a half-loaded effect.
    Json::Value root;
    std::string sReason;
    if (!rvJson::Parse(in, &root, &sReason))
    {
        rvReport(rvMessageKind::Error, "%s is not a whole JSON document: %s\n", sPreset.c_str(),
                 sReason.c_str());
        return nullptr;
    }
    // sPreset is passed on so that value and driver warnings name this file.
    fxBase* pEffect = EffectFromJson(root, sPreset);
    if (!pEffect)
        rvReport(rvMessageKind::Error, "%s: %s; not loaded\n", sPreset.c_str(), WhyNotMade(root).c_str());
    return pEffect;
}

bool Factory::SavePreset(fxBase* pEffect, const std::string& sPath)
{
    Json::Value root(Json::objectValue);
    EffectToJson(pEffect, root);
    // The result reported is that of the file write alone.
    return rvJson::SaveFile(sPath, root);
}
