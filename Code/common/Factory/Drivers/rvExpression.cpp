/*
 * Wraps the muParser library so that user formulas never throw: every parser call is inside
 * try/catch, and a failure becomes false, an error text or NaN. A fixed set of constants and
 * functions is installed by DefineStandard, both in the expression's own parser and in a throwaway
 * probe parser used only to list free variables. The calls must come in order: DefineVar clears
 * the compiled flag, so Compile must follow any new binding before Evaluate returns a number.
 * FirstIdentifiers re-orders collected names by where they first occur in the text.
 */
#include "rvExpression.h"

#include <muParser.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace
{
using value_t = mu::value_type;

value_t FnFloor(value_t v)
{
    return std::floor(v);
}
value_t FnCeil(value_t v)
{
    return std::ceil(v);
}
value_t FnRound(value_t v)
{
    return std::round(v);
}
value_t FnTrunc(value_t v)
{
    return std::trunc(v);
}
value_t FnFract(value_t v)
{
    // Uses floor, not trunc, so the result is always in [0, 1): fract(-1.25) = -1.25 - (-2) =
    // 0.75, not -0.25.
    return v - std::floor(v);
}
value_t FnPow(value_t a, value_t b)
{
    return std::pow(a, b);
}
value_t FnFmod(value_t a, value_t b)
{
    return std::fmod(a, b);
}
value_t FnStep(value_t edge, value_t v)
{
    // A value equal to the edge counts as reached: step(2, 2) is 1.
    return v < edge ? 0.0 : 1.0;
}
value_t FnClamp(value_t v, value_t lo, value_t hi)
{
    // The lower bound is tested first, so with lo > hi a value below lo gives lo. A NaN value
    // fails both comparisons and comes back as NaN.
    return v < lo ? lo : (v > hi ? hi : v);
}
value_t FnIf(value_t c, value_t a, value_t b)
{
    // Any nonzero condition selects a, and so does NaN, since NaN != 0 is true.
    return c != 0.0 ? a : b;
}
value_t FnLerp(value_t a, value_t b, value_t t)
{
    return a + (b - a) * t;
}
value_t FnSmoothstep(value_t e0, value_t e1, value_t v)
{
    // Equal edges would divide by zero; they become a hard step at e0 instead.
    if (e1 == e0) return v < e0 ? 0.0 : 1.0;
    // Example: smoothstep(0, 2, 1) gives t = 0.5 and 0.25 * (3 - 1) = 0.5.
    value_t t = FnClamp((v - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// This must list the same names as the DefineConst calls below, because IsConstantName answers
// from this array and not from the parser.
const char* const s_aConstants[] = {"pi", "epsilon", "inf"};

// Defines what every formula can use; false when the parser refuses something.
bool DefineStandard(mu::Parser& parser)
{
    try
    {
        parser.DefineConst("pi", 3.14159265358979323846);
        parser.DefineConst("epsilon", double(FLT_EPSILON));
        parser.DefineConst("inf", std::numeric_limits<double>::infinity());
        parser.DefineFun("floor", FnFloor);
        parser.DefineFun("ceil", FnCeil);
        parser.DefineFun("round", FnRound);
        parser.DefineFun("trunc", FnTrunc);
        parser.DefineFun("fract", FnFract);
        parser.DefineFun("pow", FnPow);
        parser.DefineFun("fmod", FnFmod);
        parser.DefineFun("step", FnStep);
        parser.DefineFun("clamp", FnClamp);
        parser.DefineFun("if", FnIf);
        parser.DefineFun("lerp", FnLerp);
        parser.DefineFun("smoothstep", FnSmoothstep);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool IsIdentChar(char c)
{
    // The cast to unsigned char keeps isalnum defined for bytes above 127. Such bytes still count
    // only if the current locale calls them alphanumeric.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The position of the first occurrence of each whole identifier in text (a run of identifier
// characters with none on either side), in one walk of the text.
std::unordered_map<std::string, size_t> FirstIdentifiers(const std::string& text)
{
    std::unordered_map<std::string, size_t> first;
    for (size_t i = 0; i < text.size();)
    {
        if (!IsIdentChar(text[i]))
        {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && IsIdentChar(text[i]))
            ++i;
        // emplace does not replace an existing entry, so each name keeps its first position: for
        // "a+b1*a", a maps to 0 and b1 to 2.
        first.emplace(text.substr(start, i - start), start);
    }
    return first;
}
} // namespace

rvExpression::rvExpression() : _pParser(new mu::Parser())
{
    if (!DefineStandard(*_pParser)) _sError = "the standard functions could not be defined";
}

rvExpression::~rvExpression() = default;

bool rvExpression::IsConstantName(const std::string& name)
{
    return std::find(std::begin(s_aConstants), std::end(s_aConstants), name) != std::end(s_aConstants);
}

bool rvExpression::DefineVar(const std::string& name, double* pValue)
{
    if (!pValue) return false;
    // The flag is cleared before the attempt, so even a refused name leaves the expression needing
    // Compile again.
    _bCompiled = false;
    try
    {
        _pParser->DefineVar(name, pValue);
    }
    catch (mu::Parser::exception_type& e)
    {
        _sError = e.GetMsg();
        return false;
    }
    catch (...)
    {
        return false;
    }
    // The set drops repeats, so a name bound twice is listed once, at its first binding.
    if (_bound.insert(name).second) _aBound.push_back(name);
    return true;
}

bool rvExpression::CollectVariables(const std::string& text, std::vector<std::string>& names) const
{
    return CollectVariables(text, _aBound, names);
}

bool rvExpression::CollectVariables(const std::string& text, const std::vector<std::string>& aBound,
                                    std::vector<std::string>& names)
{
    // A separate parser with the same definitions: collecting must not disturb the
    // compiled form of an expression.
    mu::Parser probe;
    if (!DefineStandard(probe)) return false;
    std::vector<std::string> found;
    try
    {
        probe.SetExpr(text);
        // The bound names are never defined on the probe. They are filtered out by the set below
        // instead, and the used-variable map comes back sorted by name, so it is re-ordered by
        // position afterwards.
        const mu::varmap_type& used = probe.GetUsedVar();
        const std::unordered_set<std::string> bound(aBound.begin(), aBound.end());
        for (const auto& entry : used)
            if (bound.count(entry.first) == 0) found.push_back(entry.first);
    }
    catch (...)
    {
        return false;
    }
    // In the order they first appear (one not found as a whole identifier last).
    const std::unordered_map<std::string, size_t> first = FirstIdentifiers(text);
    const auto at = [&first](const std::string& name)
    {
        const auto found = first.find(name);
        // npos is the largest size_t, so a name not found as a whole identifier sorts after all
        // found ones.
        return found == first.end() ? std::string::npos : found->second;
    };
    std::vector<std::pair<size_t, std::string>> byPlace;
    byPlace.reserve(found.size());
    for (std::string& name : found)
        byPlace.emplace_back(at(name), std::move(name));
    std::stable_sort(byPlace.begin(), byPlace.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // names is cleared only here, after every failure point, so a false return leaves the caller's
    // list as it was.
    names.clear();
    for (auto& entry : byPlace)
        names.push_back(std::move(entry.second));
    return true;
}

bool rvExpression::Compile(const std::string& text)
{
    // The text is kept even when compiling fails, so GetText shows the formula that produced
    // GetError's message.
    _sText = text;
    _bCompiled = false;
    _sError.clear();
    try
    {
        _pParser->SetExpr(text);
        // The parser reports syntax errors on the first evaluation: do it now, once.
        _pParser->Eval();
        _bCompiled = true;
    }
    catch (mu::Parser::exception_type& e)
    {
        _sError = e.GetMsg();
    }
    catch (...)
    {
        _sError = "unknown error";
    }
    return _bCompiled;
}

double rvExpression::Evaluate() const
{
    // Evaluate is const and cannot record an error, so failure is reported only as NaN; callers
    // must test the result with isnan or isfinite.
    if (!_bCompiled) return std::numeric_limits<double>::quiet_NaN();
    try
    {
        return _pParser->Eval();
    }
    catch (...)
    {
        return std::numeric_limits<double>::quiet_NaN();
    }
}
