#include "rvJson.h"

#include "rvFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>

namespace rvJson
{
namespace
{
const Json::Value& NullValue()
{
    static const Json::Value s_null;
    return s_null;
}
} // namespace

Json::Value FloatToJson(float f)
{
    if (std::isnan(f)) return Json::Value();
    if (std::isinf(f)) return Json::Value(f > 0 ? "Infinity" : "-Infinity");
    return Json::Value(double(f));
}

bool ReadFloat(const Json::Value& v, float* pOut)
{
    if (v.isNumeric()) // ints and reals
    {
        *pOut = float(v.asDouble());
        return true;
    }
    if (v.isString())
    {
        const std::string s = v.asString();
        if (s == "Infinity" || s == "inf")
            *pOut = std::numeric_limits<float>::infinity();
        else if (s == "-Infinity" || s == "-inf")
            *pOut = -std::numeric_limits<float>::infinity();
        else if (s == "NaN" || s == "nan")
            *pOut = std::numeric_limits<float>::quiet_NaN();
        else
            return false;
        return true;
    }
    return false;
}

bool ReadBool(const Json::Value& v, bool* pOut)
{
    if (v.isBool())
    {
        *pOut = v.asBool();
        return true;
    }
    if (v.isNumeric())
    {
        *pOut = v.asDouble() != 0.0;
        return true;
    }
    return false;
}

bool ReadInt(const Json::Value& v, int* pOut)
{
    if (v.isInt())
    {
        *pOut = v.asInt();
        return true;
    }
    if (v.isInt64())
    {
        const Json::Int64 n = v.asInt64();
        *pOut = n < INT_MIN ? INT_MIN : (n > INT_MAX ? INT_MAX : int(n));
        return true;
    }
    if (v.isUInt64())
    {
        *pOut = INT_MAX; // above the Int64 range
        return true;
    }
    if (v.isDouble())
    {
        const double d = v.asDouble();
        if (std::isnan(d)) return false;
        *pOut = d <= double(INT_MIN) ? INT_MIN : (d >= double(INT_MAX) ? INT_MAX : int(d));
        return true;
    }
    if (v.isBool())
    {
        *pOut = v.asBool() ? 1 : 0;
        return true;
    }
    return false;
}

bool ReadString(const Json::Value& v, std::string* pOut)
{
    if (!v.isString()) return false;
    *pOut = v.asString();
    return true;
}

std::string Shown(const Json::Value& v)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    std::string s = Json::writeString(builder, v);
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}

const Json::Value& Member(const Json::Value& v, const char* pszKey)
{
    if (!v.isObject()) return NullValue();
    const Json::Value* p = v.find(pszKey, pszKey + std::char_traits<char>::length(pszKey));
    return p ? *p : NullValue();
}

const Json::Value& Element(const Json::Value& v, unsigned int nIndex)
{
    if (!v.isArray() || nIndex >= v.size()) return NullValue();
    return v[nIndex];
}

namespace
{
// The reader's own nesting limit; past it the reader throws without saying where.
const int s_nDepthLimit = 1000;

// "line L, column C" of a byte offset in text (both from 1).
std::string Position(const std::string& text, size_t nOffset)
{
    nOffset = std::min(nOffset, text.size());
    size_t nLine = 1, nLineStart = 0;
    for (size_t i = 0; i < nOffset; ++i)
        if (text[i] == '\n')
        {
            ++nLine;
            nLineStart = i + 1;
        }
    return "line " + std::to_string(nLine) + ", column " + std::to_string(nOffset - nLineStart + 1);
}

// Offset of the first bracket outside strings that opens the limit's level, inside which the
// reader gives up (the end of the text when there is none).
size_t TooDeepAt(const std::string& text)
{
    int nDepth = 0;
    bool bInString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (bInString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                bInString = false;
        }
        else if (c == '"')
            bInString = true;
        else if (c == '[' || c == '{')
        {
            if (++nDepth >= s_nDepthLimit) return i;
        }
        else if (c == ']' || c == '}')
            --nDepth;
    }
    return text.size();
}
} // namespace

bool Parse(std::istream& in, Json::Value* pRoot, std::string* pError)
{
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["failIfExtra"] = true;
    builder["stackLimit"] = s_nDepthLimit;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    std::string reason;
    try
    {
        if (reader->parse(text.data(), text.data() + text.size(), pRoot, &errors)) return true;
        // The reader's first message reads "* Line L, Column C\n  <reason>\n".
        int nLine = 0, nColumn = 0, nUsed = 0;
        if (std::sscanf(errors.c_str(), "* Line %d, Column %d%n", &nLine, &nColumn, &nUsed) == 2)
        {
            const size_t nStart = errors.find_first_not_of(" \n", size_t(nUsed));
            const size_t nEnd = errors.find('\n', nStart);
            reason = "line " + std::to_string(nLine) + ", column " + std::to_string(nColumn) + ": " +
                     (nStart == std::string::npos ? std::string() : errors.substr(nStart, nEnd - nStart));
        }
        else
            reason = errors.empty() ? std::string("unknown error") : errors;
    }
    catch (const std::exception&)
    {
        // Thrown only past the nesting limit; what was built so far is kept.
        reason = Position(text, TooDeepAt(text)) + ": more than " + std::to_string(s_nDepthLimit) +
                 " levels of nesting";
    }
    if (pError) *pError = reason;
    return false;
}

bool SaveFile(const std::string& path, const Json::Value& root)
{
    Json::StreamWriterBuilder builder;
    return rvSaveFile(path, Json::writeString(builder, root));
}
} // namespace rvJson
