#pragma once
// A named float that an effect publishes for the variable driver.
//
// Every variable enters one process-wide registry when constructed and leaves it when
// destroyed. Names need not be unique: a look-up finds the first variable, in
// construction order, with that name. The registry keeps the variables of each name apart, so a
// look-up (a variable driver's, every frame) costs the same however many effects publish.
#include <string>
#include <unordered_map>
#include <vector>

class rvVariable
{
public:
    explicit rvVariable(std::string name);
    ~rvVariable();
    // The registry holds the variable's address: no copies.
    rvVariable(const rvVariable&) = delete;
    rvVariable& operator=(const rvVariable&) = delete;

    // First registered variable with exactly this name, or null.
    static rvVariable* Find(const std::string& name);
    // The registry, in construction order (created on first use, never released).
    static const std::vector<rvVariable*>& GetAll() { return Registry(); }

    const std::string _sName; // fixed: the registry files the variable under it
    float _fValue = 0.0f;

private:
    static std::vector<rvVariable*>& Registry();
    // The variables of each name, in construction order.
    static std::unordered_map<std::string, std::vector<rvVariable*>>& ByName();
    static std::vector<rvVariable*>* _apVariables;
};
