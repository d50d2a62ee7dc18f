#include "rvVariable.h"

#include <algorithm>
#include <iterator>

std::vector<rvVariable*>* rvVariable::_apVariables = nullptr;

std::vector<rvVariable*>& rvVariable::Registry()
{
    // Never released: variables of objects that live until the process ends may still
    // unregister during static destruction.
    if (!_apVariables) _apVariables = new std::vector<rvVariable*>();
    return *_apVariables;
}

std::unordered_map<std::string, std::vector<rvVariable*>>& rvVariable::ByName()
{
    // Never released, as the registry.
    static auto* s_pByName = new std::unordered_map<std::string, std::vector<rvVariable*>>();
    return *s_pByName;
}

rvVariable::rvVariable(std::string name) : _sName(std::move(name)), _fValue(0.0f)
{
    Registry().push_back(this);
    ByName()[_sName].push_back(this);
}

rvVariable::~rvVariable()
{
    // Looked for from the end: the variables made last are mostly the first to go (a timeline's
    // effects taken down in reverse), which then costs nothing to find or to erase.
    std::vector<rvVariable*>& list = Registry();
    auto it = std::find(list.rbegin(), list.rend(), this);
    if (it != list.rend()) list.erase(std::next(it).base());
    const auto named = ByName().find(_sName);
    if (named == ByName().end()) return;
    std::vector<rvVariable*>& same = named->second;
    const auto at = std::find(same.rbegin(), same.rend(), this);
    if (at != same.rend()) same.erase(std::next(at).base());
    if (same.empty()) ByName().erase(named);
}

rvVariable* rvVariable::Find(const std::string& name)
{
    const auto named = ByName().find(name);
    return named == ByName().end() ? nullptr : named->second.front();
}
