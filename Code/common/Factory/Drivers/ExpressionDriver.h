#pragma once
// A user formula of the local time "x" and of free variables set with sliders.
#include "Factory/Drivers/NoneDriver.h"
#include "Factory/Drivers/rvExpression.h"

#include <memory>
#include <string>
#include <vector>

class ExpressionDriver : public NoneDriver
{
public:
    struct UserVar
    {
        std::string _sName;
        float _fValue = 0.0f;
    };

    // What a formula text reads (ExpressionDriver.cpp).
    struct CollectedNames;

    // The compiled form of one formula text for one list of user variable names, shared by
    // every driver of that text and those names (a timeline's copies of an item share their
    // formulas): it goes with its last user. The formula reads its values by address from the
    // slots below, which every user fills with its own time and sliders right before each
    // evaluation (GetValue).
    struct CompiledExpression
    {
        rvExpression _expression;
        mutable double _x = 0.0;
        // One per user variable, in the order of the users' _aUserVars (the same names);
        // its size is fixed once bound.
        mutable std::vector<double> _aUserValues;
        // The free variables of the text, kept while a form of the text is in use so that
        // the next driver of the same text does not read it again.
        std::shared_ptr<const CollectedNames> _pNames;
    };

    ExpressionDriver(fxBase* pEffect, AttribDesc* pAttribDesc);
    ~ExpressionDriver() override;

    // Registered members, then "nVarCount" and "Vars": [{"name", "value"}, ...]; the formula is
    // compiled at once, and one that does not compile or reads a name none of the stored
    // variables has is put in _asLoadProblems.
    void Load(const Json::Value& json) override;
    void Save(Json::Value& json) override;
    // Registered members, then the variables as Save writes them: their count, each name and value.
    void AppendKey(std::string& key, rvRehearsal::KeyTexts& texts) const override;
    // The formula at x = fTime; compiled only when its text has changed. A formula that does
    // not compile, or a result that is not finite, gives no value (+infinity): the attribute
    // keeps its value. A result that is not finite is named, once per driver and formula.
    float GetValue(float fTime, bool bHistory) override;
    void DrawSettings() override;
    void EditorDrawSettings(); // the body of DrawSettings, in the editor library (DriversEditor.cpp)
    void DrawHelpLink();

    // How many times a formula was compiled (for the editor's checks and the tests): every
    // compile asked for counts, also one served by a form another driver already holds.
    int GetCompileCount() const { return _nCompileCount; }

    // How many compiled forms are in use now, by all drivers together.
    static size_t GetSharedFormCount();

    std::string _sExpression;
    std::vector<UserVar> _aUserVars;

private:
    void Compile();
    std::shared_ptr<const CompiledExpression> _pCompiled;
    int _nCompileCount = 0;
    // The formula whose result was last said not to be finite (each formula said once).
    std::string _sNotFiniteSaid;
};
