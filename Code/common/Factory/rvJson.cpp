#include "rvJson.h"

#include "rvFile.h"
#include "rvUtf8.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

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

size_t Utf8Prefix(const std::string& s, size_t nMaxBytes)
{
    if (nMaxBytes >= s.size()) return s.size();
    // A character is at most 4 bytes: at most 3 of its continuation bytes (10xxxxxx) lie past
    // a cut inside it.
    size_t n = nMaxBytes;
    for (int i = 0; i < 3 && n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80; ++i)
        --n;
    return (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80 ? nMaxBytes : n;
}

std::string Shown(const Json::Value& v)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    std::string s = Json::writeString(builder, v);
    if (s.size() <= 40) return s;
    size_t n = Utf8Prefix(s, 37);
    // An escape cut short ("\u00", a lone "\") is left out whole. Backslashes appear only in
    // escapes; the last one before the cut starts an escape when it ends an odd run of them.
    const size_t nSlash = s.rfind('\\', n - 1);
    if (nSlash != std::string::npos && nSlash + 6 > n)
    {
        size_t nRun = nSlash;
        while (nRun > 0 && s[nRun - 1] == '\\')
            --nRun;
        const size_t nEscape = nSlash + 1 < s.size() && s[nSlash + 1] == 'u' ? 6 : 2;
        if ((nSlash - nRun) % 2 == 0 && nSlash + nEscape > n) n = nSlash;
    }
    return s.substr(0, n) + "...";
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

// The byte offset of the reader's "line L, column C" (both from 1; a line ends at "\n", "\r\n" or
// "\r", as the reader counts them), or the end of the text.
size_t OffsetOf(const std::string& text, int nLine, int nColumn)
{
    size_t i = 0;
    for (int n = 1; n < nLine && i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++n;
    return std::min(text.size(), i + size_t(std::max(nColumn - 1, 0)));
}

// The value of the four hexadecimal digits at text[i], or -1.
int Hex4(const std::string& text, size_t i)
{
    if (i + 4 > text.size()) return -1;
    int n = 0;
    for (size_t k = i; k < i + 4; ++k)
    {
        const char c = text[k];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) return -1;
        n = n * 16 + d;
    }
    return n;
}

// The first fault of encoding that the reader lets pass, with its place: bytes that are not UTF-8
// (anywhere: in strings, comments or between values), and in a string a "\u" escape of a surrogate
// that is not half of a pair (the reader makes an encoded surrogate of a lone low one, and a
// character of the high one with whatever escape follows it). The text is looked at up to nLimit,
// where the reader stopped, and a string that starts before it to its end: the reader names a
// fault inside a string at the string's start. Empty when there is none.
std::string EncodingFault(const std::string& text, size_t nLimit)
{
    enum class In
    {
        Code,
        String,
        LineComment,
        BlockComment
    };
    In eIn = In::Code;
    auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
    auto fault = [&](size_t i, const std::string& sWhy) { return Position(text, i) + ": " + sWhy; };
    for (size_t i = 0; i < text.size();)
    {
        if (eIn == In::Code && i > nLimit) break;
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80)
        {
            const char* pszWhy = nullptr;
            const size_t n = rvUtf8Length(text, i, &pszWhy);
            if (n == 0)
            {
                // The lead byte and the continuation bytes after it, in hexadecimal.
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
                std::string sBytes = hex;
                for (size_t k = i + 1; k < i + 4 && (static_cast<unsigned char>(at(k)) & 0xC0) == 0x80; ++k)
                {
                    std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(at(k)));
                    sBytes += hex;
                }
                return fault(i, std::string("invalid UTF-8: ") + pszWhy + " (" + sBytes + ")");
            }
            i += n;
            continue;
        }
        switch (eIn)
        {
        case In::Code:
            if (c == '"')
                eIn = In::String;
            else if (c == '/' && (at(i + 1) == '/' || at(i + 1) == '*'))
                eIn = at(++i) == '/' ? In::LineComment : In::BlockComment;
            break;
        case In::String:
            if (c == '"')
                eIn = In::Code;
            else if (c == '\\' && at(i + 1) == 'u')
            {
                const int n = Hex4(text, i + 2);
                const bool bHigh = n >= 0xD800 && n <= 0xDBFF, bLow = n >= 0xDC00 && n <= 0xDFFF;
                if (bLow)
                    return fault(i,
                                 text.substr(i, 6) + " is a low surrogate with no high surrogate before it");
                if (bHigh)
                {
                    const int nNext = at(i + 6) == '\\' && at(i + 7) == 'u' ? Hex4(text, i + 8) : -1;
                    if (nNext < 0xDC00 || nNext > 0xDFFF)
                        return fault(i, text.substr(i, 6) +
                                            " is a high surrogate with no low surrogate after it");
                    i += 6; // the pair's low half
                }
                i += n >= 0 ? 5 : 1;
            }
            else if (c == '\\' && static_cast<unsigned char>(at(i + 1)) < 0x80)
                ++i; // an escaped quote or backslash does not end the string
            break;
        case In::LineComment:
            if (c == '\n' || c == '\r') eIn = In::Code;
            break;
        case In::BlockComment:
            if (c == '*' && at(i + 1) == '/')
            {
                eIn = In::Code;
                ++i;
            }
            break;
        }
        ++i;
    }
    return std::string();
}

// The encoding of a text in UTF-16 or UTF-32, told by its byte order mark or, without one, by
// the zero bytes of its first character (ASCII in any JSON text); null for anything else.
const char* WideEncoding(const std::string& text)
{
    auto at = [&](size_t i) { return i < text.size() ? int(static_cast<unsigned char>(text[i])) : -1; };
    if (at(0) == 0xFF && at(1) == 0xFE)
        return at(2) == 0 && at(3) == 0 ? "UTF-32 little-endian" : "UTF-16 little-endian";
    if (at(0) == 0xFE && at(1) == 0xFF) return "UTF-16 big-endian";
    if (at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF) return "UTF-32 big-endian";
    // A character of UTF-16 in a text of two or three bytes: 00 xx or xx 00 (xx not zero).
    if (text.size() < 4)
        return text.size() < 2 || (at(0) == 0) == (at(1) == 0) ? nullptr
               : at(0) == 0                                    ? "UTF-16 big-endian"
                                                               : "UTF-16 little-endian";
    // Zero bytes among the first four (bit i for byte i): 00 00 00 xx, xx 00 00 00, 00 xx 00 xx
    // or xx 00 xx 00.
    unsigned nZeros = 0;
    for (size_t i = 0; i < 4; ++i)
        nZeros |= at(i) == 0 ? 1u << i : 0u;
    switch (nZeros)
    {
    case 0x7:
        return "UTF-32 big-endian";
    case 0xE:
        return "UTF-32 little-endian";
    case 0x5:
        return "UTF-16 big-endian";
    case 0xA:
        return "UTF-16 little-endian";
    default:
        return nullptr;
    }
}
} // namespace

namespace
{
// The reader of Parse: comments not collected, nothing after the document, nesting bounded (by
// fewer levels for a value that lies that deep in the whole text).
std::unique_ptr<Json::CharReader> NewReader(int nDepthAbove = 0)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["failIfExtra"] = true;
    builder["stackLimit"] = s_nDepthLimit - nDepthAbove;
    return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}
} // namespace

bool Parse(std::istream& in, Json::Value* pRoot, std::string* pError)
{
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (const char* pszWide = WideEncoding(text))
    {
        if (pError) *pError = std::string("line 1, column 1: the text is ") + pszWide + ", not UTF-8";
        return false;
    }
    // A UTF-8 byte order mark is skipped here rather than by the reader, so that the offsets the
    // reader gives count from the same byte as the places in messages.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::unique_ptr<Json::CharReader> reader = NewReader();
    std::string errors;
    std::string reason;
    size_t nStop = text.size(); // where the reader stopped
    try
    {
        if (reader->parse(text.data(), text.data() + text.size(), pRoot, &errors))
        {
            // The reader takes a zero byte for the end of the text: one after the document is
            // trailing data like any other.
            const size_t nZero = text.find('\0', size_t(std::max<ptrdiff_t>(pRoot->getOffsetLimit(), 0)));
            if (nZero != std::string::npos)
            {
                reason = Position(text, nZero) + ": Extra non-whitespace after JSON value.";
                nStop = nZero;
            }
        }
        else
        {
            // The reader's first message reads "* Line L, Column C\n  <reason>\n".
            int nLine = 0, nColumn = 0, nUsed = 0;
            if (std::sscanf(errors.c_str(), "* Line %d, Column %d%n", &nLine, &nColumn, &nUsed) == 2)
            {
                const size_t nStart = errors.find_first_not_of(" \n", size_t(nUsed));
                const size_t nEnd = errors.find('\n', nStart);
                reason = "line " + std::to_string(nLine) + ", column " + std::to_string(nColumn) + ": " +
                         (nStart == std::string::npos ? std::string() : errors.substr(nStart, nEnd - nStart));
                nStop = OffsetOf(text, nLine, nColumn);
            }
            else
                reason = errors.empty() ? std::string("unknown error") : errors;
        }
    }
    catch (const std::exception&)
    {
        // Thrown only past the nesting limit; what was built so far is kept.
        nStop = TooDeepAt(text);
        reason =
            Position(text, nStop) + ": more than " + std::to_string(s_nDepthLimit) + " levels of nesting";
    }
    // A fault of encoding where the reader got to comes first: it is what the reader stumbled on,
    // or a text it took although it is not one.
    const std::string sEncoding = EncodingFault(text, nStop);
    if (!sEncoding.empty()) reason = sEncoding;
    if (reason.empty()) return true;
    if (pError) *pError = reason;
    return false;
}

namespace
{
// A quick scan of a JSON text, enough to find where its values begin and end: strings, the
// brackets of objects and lists, and the words and numbers between them. It checks no grammar:
// the reader does, on the parts it finds.
struct Scan
{
    const std::string& text;
    size_t at = 0;

    void SkipBlanks()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
    }
    bool Take(char c)
    {
        SkipBlanks();
        if (at >= text.size() || text[at] != c) return false;
        ++at;
        return true;
    }
    // A string from its opening quote; its raw text (escapes as written) in *pRaw.
    bool String(std::string* pRaw)
    {
        if (at >= text.size() || text[at] != '"') return false;
        const size_t begin = ++at;
        while (at < text.size() && text[at] != '"')
            at += text[at] == '\\' ? 2 : 1;
        if (at >= text.size()) return false;
        if (pRaw) pRaw->assign(text, begin, at - begin);
        ++at;
        return true;
    }
    // One value, whatever it holds: a string, an object or a list to its closing bracket, or a
    // word or number to the next delimiter.
    bool Value()
    {
        SkipBlanks();
        if (at >= text.size()) return false;
        if (text[at] == '"') return String(nullptr);
        if (text[at] == '{' || text[at] == '[')
        {
            int depth = 0;
            while (at < text.size())
            {
                const char c = text[at];
                if (c == '"')
                {
                    if (!String(nullptr)) return false;
                    continue;
                }
                ++at;
                if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                    return true;
            }
            return false;
        }
        const size_t begin = at;
        while (at < text.size() && std::strchr(",:]}[{ \t\n\r", text[at]) == nullptr)
            ++at;
        return at > begin;
    }
};

// Where the elements of the top-level object's list `list` lie in text: the list's brackets
// and each element's range. False for a text that is not so simply shaped (no such list, the
// name twice, anything the scan does not expect): it is then read whole.
bool FindListParts(const std::string& text, const char* list, size_t* pOpen, size_t* pClose,
                   std::vector<std::pair<size_t, size_t>>* pParts)
{
    Scan scan{text};
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) scan.at = 3;
    if (!scan.Take('{')) return false;
    bool found = false;
    if (scan.Take('}')) return false;
    do
    {
        std::string name;
        scan.SkipBlanks();
        if (!scan.String(&name) || !scan.Take(':')) return false;
        scan.SkipBlanks();
        if (name != list)
        {
            if (!scan.Value()) return false;
            continue;
        }
        if (found || scan.at >= text.size() || text[scan.at] != '[') return false;
        found = true;
        *pOpen = scan.at++;
        if (!scan.Take(']'))
            do
            {
                scan.SkipBlanks();
                const size_t begin = scan.at;
                if (!scan.Value()) return false;
                pParts->emplace_back(begin, scan.at);
            } while (scan.Take(','));
        if (!scan.Take(']')) return false;
        *pClose = scan.at - 1;
    } while (scan.Take(','));
    return found && scan.Take('}');
}
} // namespace

bool ParseListInParts(const std::string& text, const char* list, Json::Value* pRoot, std::string* pError,
                      bool (*pfnStop)(), bool* pbStopped)
{
    *pbStopped = false;
    size_t nOpen = 0, nClose = 0;
    std::vector<std::pair<size_t, size_t>> aParts;
    auto whole = [&]
    {
        *pRoot = Json::Value();
        std::istringstream in(text);
        return Parse(in, pRoot, pError);
    };
    // A zero byte, or a fault of encoding anywhere, is named by the reading of the whole text, with
    // its place.
    if (text.find('\0') != std::string::npos || !EncodingFault(text, text.size()).empty() ||
        !FindListParts(text, list, &nOpen, &nClose, &aParts))
        return whole();
    // The text without the list's elements, then each element.
    std::istringstream skeleton(text.substr(0, nOpen + 1) + text.substr(nClose));
    if (!Parse(skeleton, pRoot, nullptr) || !pRoot->isObject()) return whole();
    Json::Value& elements = (*pRoot)[list] = Json::Value(Json::arrayValue);
    // The text holds no zero byte, no wide encoding and no fault of encoding: Parse's own checks of
    // a whole text have nothing to add to the reader's on a part, which lies two levels deep (the
    // object, its list).
    const std::unique_ptr<Json::CharReader> reader = NewReader(2);
    for (const std::pair<size_t, size_t>& part : aParts)
    {
        if (pfnStop && pfnStop())
        {
            *pbStopped = true;
            return true;
        }
        Json::Value element;
        std::string errors;
        bool read = false;
        try
        {
            read = reader->parse(text.data() + part.first, text.data() + part.second, &element, &errors);
        }
        catch (const std::exception&)
        {
        }
        if (!read) return whole();
        elements.append(std::move(element));
    }
    return true;
}

bool SaveFile(const std::string& path, const Json::Value& root)
{
    Json::StreamWriterBuilder builder;
    return rvSaveFile(path, Json::writeString(builder, root));
}
} // namespace rvJson
