#include "ExpressionDriver.h"
#include "Factory/AttribDesc.h"
#include "Factory/fxBase.h"
#include "Factory/fxDescriptor.h"
#include "Factory/rvEditorHook.h"

#include "Factory/rvJson.h"
#include "Loader/rvRehearsalKey.h"
#include "Loader/rvSharedYield.h"
#include "rvMessage.h"
#include "rvPlatform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

struct ExpressionDriver::CollectedNames
{
    bool _bRead = false;              // false: the text does not parse far enough to tell
    std::vector<std::string> _aNames; // its free variables besides "x", in order of appearance
};

namespace
{
// The free variables collected per formula text, and the compiled forms per text and user
// variable names: each held while a driver uses it (rvSharedYields keeps weak references).
rvSharedYields<ExpressionDriver::CollectedNames>& CollectedTexts()
{
    static rvSharedYields<ExpressionDriver::CollectedNames> s_names;
    return s_names;
}

rvSharedYields<ExpressionDriver::CompiledExpression>& CompiledForms()
{
    static rvSharedYields<ExpressionDriver::CompiledExpression> s_forms;
    return s_forms;
}

// The key of a compiled form: every name with its length before it (names read from a file
// may hold any character), then the text.
std::string FormKey(const std::string& sText, const std::vector<ExpressionDriver::UserVar>& aVars)
{
    std::string sKey;
    for (const ExpressionDriver::UserVar& v : aVars)
        sKey += std::to_string(v._sName.size()) + ":" + v._sName;
    return sKey + "|" + sText;
}

// Compiles sText with "x" and the user variables aVars bound to the form's own slots. Names
// the formula cannot take as variables ("x", the constants, a name twice, possible only from a
// file) are left unbound.
std::shared_ptr<const ExpressionDriver::CompiledExpression>
MakeForm(const std::string& sText, const std::vector<ExpressionDriver::UserVar>& aVars,
         std::shared_ptr<const ExpressionDriver::CollectedNames> pNames)
{
    auto pForm = std::make_shared<ExpressionDriver::CompiledExpression>();
    pForm->_pNames = std::move(pNames);
    rvExpression& expr = pForm->_expression;
    expr.DefineVar("x", &pForm->_x);
    pForm->_aUserValues.assign(aVars.size(), 0.0);
    std::unordered_set<std::string> bound{"x"};
    for (size_t i = 0; i < aVars.size(); ++i)
    {
        const std::string& sName = aVars[i]._sName;
        if (rvExpression::IsConstantName(sName) || bound.count(sName) > 0) continue;
        if (expr.DefineVar(sName, &pForm->_aUserValues[i])) bound.insert(sName);
    }
    expr.Compile(sText);
    return pForm;
}
} // namespace

ExpressionDriver::ExpressionDriver(fxBase* pEffect, AttribDesc* pAttribDesc)
    : NoneDriver(pEffect, pAttribDesc)
{
    AddString("_sExpression", &_sExpression);
}

ExpressionDriver::~ExpressionDriver() = default;

size_t ExpressionDriver::GetSharedFormCount()
{
    return CompiledForms().Held();
}

void ExpressionDriver::Compile()
{
    ++_nCompileCount;
    const std::string& sText = _sExpression;

    // Free variables: new ones get a slider at 0, vanished ones lose theirs, the others
    // keep their values and order. A text that cannot be read leaves the list alone.
    std::shared_ptr<const CollectedNames> pNames =
        CollectedTexts().Get(sText,
                             [&sText]
                             {
                                 auto p = std::make_shared<CollectedNames>();
                                 p->_bRead = rvExpression::CollectVariables(sText, {"x"}, p->_aNames);
                                 return std::shared_ptr<const CollectedNames>(std::move(p));
                             });
    if (pNames->_bRead)
    {
        const std::vector<std::string>& aNames = pNames->_aNames;
        std::unordered_set<std::string> held;
        for (const UserVar& v : _aUserVars)
            held.insert(v._sName);
        for (const std::string& sName : aNames)
            if (held.insert(sName).second) _aUserVars.push_back({sName, 0.0f});
        const std::unordered_set<std::string> named(aNames.begin(), aNames.end());
        _aUserVars.erase(std::remove_if(_aUserVars.begin(), _aUserVars.end(),
                                        [&](const UserVar& v) { return named.count(v._sName) == 0; }),
                         _aUserVars.end());
    }

    // The form of this text and these names, compiled by the first driver that asks for it.
    _pCompiled =
        CompiledForms().Get(FormKey(sText, _aUserVars), [&] { return MakeForm(sText, _aUserVars, pNames); });
}

float ExpressionDriver::GetValue(float fTime, bool /*bHistory*/)
{
    if (!_pCompiled || _pCompiled->_expression.GetText() != _sExpression) Compile();
    // The form may be shared: this driver's time and sliders go into its slots right before
    // it evaluates. Formulas are only ever evaluated on the main thread (the one other thread,
    // the audio decoder's, never reads drivers), so no other user writes between the two.
    const CompiledExpression& c = *_pCompiled;
    c._x = fTime;
    size_t n = std::min(c._aUserValues.size(), _aUserVars.size());
    for (size_t i = 0; i < n; ++i)
        c._aUserValues[i] = _aUserVars[i]._fValue;
    const double fResult = c._expression.Evaluate();
    const float fValue = float(fResult);
    if (std::isfinite(fValue)) return fValue;
    // A compiled formula whose result is no finite number (0/0, 1/0, sqrt(-1), or past the
    // float range) leaves the attribute as it is, said once per driver and formula.
    if (c._expression.IsCompiled() && _sNotFiniteSaid != _sExpression)
    {
        _sNotFiniteSaid = _sExpression;
        const char* pszResult = std::isnan(fResult)       ? "NaN"
                                : !std::isfinite(fResult) ? (fResult < 0.0 ? "-infinity" : "infinity")
                                : fResult < 0.0           ? "a number below the float range"
                                                          : "a number past the float range";
        rvReport(rvMessageKind::Warning,
                 "%s %s: driver on %s: expression %s gives %s at x = %g, not a finite number; the attribute "
                 "keeps its value",
                 _pEffect && _pEffect->_pDescriptor ? _pEffect->_pDescriptor->_sClassName.c_str() : "effect",
                 rvQuoted(_pEffect ? _pEffect->_sName : std::string()).c_str(),
                 rvQuoted(_pAttribDesc ? _pAttribDesc->_sName : std::string()).c_str(),
                 rvQuoted(_sExpression).c_str(), pszResult, double(fTime));
    }
    return std::numeric_limits<float>::infinity();
}

void ExpressionDriver::Save(Json::Value& json)
{
    NoneDriver::Save(json);
    json["nVarCount"] = int(_aUserVars.size());
    Json::Value aVars(Json::arrayValue);
    for (const UserVar& v : _aUserVars)
    {
        Json::Value var(Json::objectValue);
        var["name"] = v._sName;
        var["value"] = rvJson::FloatToJson(v._fValue);
        aVars.append(var);
    }
    json["Vars"] = aVars;
}

void ExpressionDriver::AppendKey(std::string& key, rvRehearsal::KeyTexts& texts) const
{
    NoneDriver::AppendKey(key, texts);
    rvRehearsal::AddList(key, _aUserVars.size());
    for (const UserVar& v : _aUserVars)
    {
        rvRehearsal::AddText(key, v._sName, texts);
        rvRehearsal::AddNumber(key, v._fValue);
    }
}

void ExpressionDriver::Load(const Json::Value& json)
{
    NoneDriver::Load(json);
    int nCount = 0;
    rvJson::ReadInt(rvJson::Member(json, "nVarCount"), &nCount);
    // A count larger than the list that follows would only add unnamed variables.
    const Json::Value& aVars = rvJson::Member(json, "Vars");
    int nStored = aVars.isArray() ? int(std::min<Json::ArrayIndex>(aVars.size(), 1u << 20)) : 0;
    nCount = std::max(0, std::min(nCount, nStored));
    _aUserVars.resize(size_t(nCount));
    for (int i = 0; i < nCount; ++i)
    {
        const Json::Value& var = rvJson::Element(aVars, unsigned(i));
        UserVar& u = _aUserVars[size_t(i)];
        u._sName.clear();
        u._fValue = 0.0f;
        rvJson::ReadString(rvJson::Member(var, "name"), &u._sName);
        rvJson::ReadFloat(rvJson::Member(var, "value"), &u._fValue);
    }
    // The variables may have changed under the compiled formula: bind them again, now, so
    // that a formula that does not compile, or reads a name that is none of its stored
    // variables (it gets a slider at 0), is said while the file is read.
    std::unordered_set<std::string> stored;
    for (const UserVar& v : _aUserVars)
        stored.insert(v._sName);
    Compile();
    if (!_pCompiled->_expression.IsCompiled())
    {
        // The parser's reason may repeat a token of the formula ("Unexpected token \"foo\"").
        std::string sReason = rvEscaped(_pCompiled->_expression.GetError());
        if (!sReason.empty() && sReason.back() == '.') sReason.pop_back(); // the sentence goes on
        _asLoadProblems.push_back("expression " + rvQuoted(_sExpression) + " does not compile: " + sReason +
                                  "; the attribute keeps its value");
        return;
    }
    for (const UserVar& v : _aUserVars)
        if (stored.count(v._sName) == 0)
            _asLoadProblems.push_back("expression " + rvQuoted(_sExpression) + " reads " +
                                      rvQuoted(v._sName) +
                                      ", which is not one of its variables; it reads as 0");
}

void ExpressionDriver::DrawSettings()
{
    rvEditorHook<&ExpressionDriver::DrawSettings>::Call(*this);
}
