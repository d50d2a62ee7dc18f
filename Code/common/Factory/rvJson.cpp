#include "rvJson.h"

#include "rvFile.h"
#include "rvMessage.h"
#include "rvUtf8.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <unordered_map>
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
    if (s.size() <= 40) return rvEscaped(s);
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
    // What a terminal obeys, or what shows nothing, escaped after the cut: the cut counts the
    // characters as the file holds them.
    return rvEscaped(s.substr(0, n)) + "...";
}

std::string Written(const Json::Value& v, const std::string& text)
{
    // The reader counts its offsets from the text after a byte order mark.
    const size_t nBase = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    const ptrdiff_t nStart = v.getOffsetStart(), nLimit = v.getOffsetLimit();
    if ((!v.isNumeric() && !v.isString()) || nStart < 0 || nLimit <= nStart || nLimit - nStart > 40 ||
        nBase + size_t(nLimit) > text.size())
        return Shown(v);
    return rvEscaped(text.substr(nBase + size_t(nStart), size_t(nLimit - nStart)));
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
// Containers inside a list read in parts are read child by child down to this depth at most (far
// above any timeline's; the reader checks the nesting limit of what lies deeper).
const size_t s_nSplitDepth = 64;
// Text read in parts between two looks at the stop check inside one element.
const size_t s_nStopCheckBytes = 64 * 1024;
// Keys written twice that are named with their place; the others are counted.
const size_t s_nNamedDuplicates = 10;

bool HasBom(const std::string& text, size_t i)
{
    return text.compare(i, 3, "\xEF\xBB\xBF") == 0;
}

// "line L, column C" of each byte offset in text, counted from nBase (both from 1; a line ends at
// "\n", as the reader counts them once carriage returns are gone). One walk over the text.
std::vector<std::string> Positions(const std::string& text, size_t nBase,
                                   const std::vector<size_t>& anOffsets)
{
    std::vector<size_t> anOrder(anOffsets.size());
    for (size_t i = 0; i < anOrder.size(); ++i)
        anOrder[i] = i;
    std::sort(anOrder.begin(), anOrder.end(),
              [&](size_t a, size_t b) { return anOffsets[a] < anOffsets[b]; });
    std::vector<std::string> asPlaces(anOffsets.size());
    size_t nLine = 1, nLineStart = nBase, i = nBase;
    for (size_t k : anOrder)
    {
        const size_t nOffset = std::min(std::max(anOffsets[k], nBase), text.size());
        for (const char* p; i < nOffset && (p = static_cast<const char*>(
                                                std::memchr(text.data() + i, '\n', nOffset - i))) != nullptr;)
        {
            ++nLine;
            i = size_t(p - text.data()) + 1;
            nLineStart = i;
        }
        i = std::max(i, nOffset);
        asPlaces[k] =
            "line " + std::to_string(nLine) + ", column " + std::to_string(nOffset - nLineStart + 1);
    }
    return asPlaces;
}

std::string Position(const std::string& text, size_t nBase, size_t nOffset)
{
    return Positions(text, nBase, {nOffset})[0];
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

// The string between text[nBegin] and text[nEnd] (its raw text, quotes left out) as the reader
// decodes it; false for an escape it refuses.
bool Decoded(const std::string& text, size_t nBegin, size_t nEnd, std::string* pOut)
{
    pOut->clear();
    for (size_t i = nBegin; i < nEnd;)
    {
        const char c = text[i];
        if (c != '\\')
        {
            const char* p = static_cast<const char*>(std::memchr(text.data() + i, '\\', nEnd - i));
            const size_t nRun = p ? size_t(p - text.data()) : nEnd;
            pOut->append(text, i, nRun - i);
            i = nRun;
            continue;
        }
        if (i + 1 >= nEnd) return false;
        const char e = text[i + 1];
        i += 2;
        switch (e)
        {
        case '"':
        case '\\':
        case '/':
            *pOut += e;
            continue;
        case 'b':
            *pOut += '\b';
            continue;
        case 'f':
            *pOut += '\f';
            continue;
        case 'n':
            *pOut += '\n';
            continue;
        case 'r':
            *pOut += '\r';
            continue;
        case 't':
            *pOut += '\t';
            continue;
        case 'u':
            break;
        default:
            return false;
        }
        long n = i + 4 <= nEnd ? Hex4(text, i) : -1;
        if (n < 0) return false;
        i += 4;
        if (n >= 0xD800 && n <= 0xDBFF)
        {
            const int nLow = i + 6 <= nEnd && text[i] == '\\' && text[i + 1] == 'u' ? Hex4(text, i + 2) : -1;
            if (nLow < 0xDC00 || nLow > 0xDFFF) return false;
            n = 0x10000 + ((n & 0x3FF) << 10) + (nLow & 0x3FF);
            i += 6;
        }
        else if (n >= 0xDC00 && n <= 0xDFFF)
            return false;
        if (n < 0x80)
            *pOut += char(n);
        else if (n < 0x800)
        {
            *pOut += char(0xC0 | (n >> 6));
            *pOut += char(0x80 | (n & 0x3F));
        }
        else if (n < 0x10000)
        {
            *pOut += char(0xE0 | (n >> 12));
            *pOut += char(0x80 | ((n >> 6) & 0x3F));
            *pOut += char(0x80 | (n & 0x3F));
        }
        else
        {
            *pOut += char(0xF0 | (n >> 18));
            *pOut += char(0x80 | ((n >> 12) & 0x3F));
            *pOut += char(0x80 | ((n >> 6) & 0x3F));
            *pOut += char(0x80 | (n & 0x3F));
        }
    }
    return true;
}

// A member or element of a container: its key's raw text (objects) and its value's range.
struct Child
{
    size_t nKey = 0, nKeyEnd = 0;
    size_t nBegin = 0, nEnd = 0;
};

// A container that is read child by child.
struct Container
{
    bool bObject = false;
    size_t nEnd = 0;
    std::vector<Child> aChildren;
};

// A key written again in one object: where, where it was first, and the key.
struct Duplicate
{
    size_t nAt = 0, nFirst = 0;
    std::string sKey;
};

// What one pass of the lexer learns of a text.
struct Lexed
{
    // The first fault of encoding, with its place; empty when there is none.
    std::string sFault;
    // The offset of the first bracket that opens the reader's nesting limit's level (the end of the
    // text when there is none).
    size_t nTooDeep = 0;
    std::vector<Duplicate> aDuplicates; // the first s_nNamedDuplicates
    size_t nDuplicates = 0;
    // The list of the top-level object found once, the text simply shaped around it: its brackets,
    // and each container inside it that is read child by child (the list too), by its opening.
    bool bList = false;
    size_t nListOpen = 0, nListClose = 0;
    std::unordered_map<size_t, Container> mSplit;
};

// The one lexer of a JSON text, in one pass over its bytes: strings with their escapes, comments
// and brackets, as the reader sees them. It finds the faults of encoding the reader lets pass
// (bytes that are not UTF-8 anywhere; in a string a raw control character, or a "\u" escape of a
// surrogate that is not half of a pair; a second byte order mark), names every key written twice
// in one object (keys compared as decoded), and, for a parse in parts, where the elements of the
// top-level object's list lie. It checks the grammar only around what it splits: a container is
// split only when its own brackets, keys, colons and commas are as the reader wants them (no
// comment between a key and its colon, no trailing comma, nothing but blanks in an empty list);
// the reader checks each part, and the text around the list.
class Lexer
{
public:
    // bStructure: brackets, keys and parts are followed too; without, only the faults are looked for.
    Lexer(const std::string& text, size_t nBase, const char* list, size_t nSplitAbove, bool bStructure,
          Lexed* pOut)
        : m_Text(text), m_nBase(nBase), m_pszList(list), m_nSplitAbove(nSplitAbove), m_bStructure(bStructure),
          m_Out(*pOut)
    {
    }

    void Run()
    {
        const std::string& t = m_Text;
        const size_t n = t.size();
        m_Out.nTooDeep = n;
        if (HasBom(t, m_nBase))
        {
            Fault(m_nBase, "a second byte order mark (EF BB BF): one may begin the text, no more");
            return;
        }
        for (size_t i = m_nBase; i < n && m_Out.sFault.empty();)
        {
            const char c = t[i];
            switch (c)
            {
            case ' ':
            case '\t':
            case '\n':
            case '\r':
                ++i;
                break;
            case '"':
                i = String(i);
                break;
            case '{':
            case '[':
                if (m_bStructure) Open(i, c == '{');
                ++i;
                break;
            case '}':
            case ']':
                if (m_bStructure) Close(i, c == '}');
                ++i;
                break;
            case ':':
            case ',':
                if (m_bStructure) Separator(c == ':');
                ++i;
                break;
            default:
                if (c == '/' && i + 1 < n && (t[i + 1] == '*' || t[i + 1] == '/'))
                    i = Comment(i);
                else
                    i = Word(i);
                break;
            }
        }
        if (!m_Out.sFault.empty()) return;
        m_Out.bList = m_bRootOk && m_bRootDone && m_nListKeys == 1 && m_Out.nListClose > m_Out.nListOpen;
        if (!m_Out.bList) m_Out.mSplit.clear();
    }

private:
    enum class Expect
    {
        First, // just after the opening bracket
        Key,
        Colon,
        Value,
        AfterValue,
    };
    struct Key
    {
        std::string s;
        size_t nAt = 0;
        bool bNamed = false;
    };
    struct Frame
    {
        bool bObject = false;
        size_t nOpen = 0;
        bool bWellFormed = true;
        bool bList = false, bRecord = false;
        bool bCommentAfterOpen = false, bCommentAfterKey = false;
        bool bNextIsList = false; // the top-level object: the value that comes is the list's
        Expect eExpect = Expect::First;
        Child current;
        std::vector<Child> aChildren;
        std::vector<Key> aKeys;
        size_t nKeys = 0;
        std::unique_ptr<std::unordered_map<std::string, size_t>> pIndex;
    };

    void Fault(size_t i, const std::string& sWhy)
    {
        if (m_Out.sFault.empty()) m_Out.sFault = Position(m_Text, m_nBase, i) + ": " + sWhy;
    }

    // Checks the UTF-8 character at i (a byte of 0x80 or more); its length, 0 after a fault.
    size_t Character(size_t i)
    {
        const char* pszWhy = nullptr;
        const size_t n = rvUtf8Length(m_Text, i, &pszWhy);
        if (n) return n;
        // The lead byte and the continuation bytes after it, in hexadecimal.
        auto at = [&](size_t k) { return k < m_Text.size() ? static_cast<unsigned char>(m_Text[k]) : 0u; };
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", at(i));
        std::string sBytes = hex;
        for (size_t k = i + 1; k < i + 4 && (at(k) & 0xC0) == 0x80; ++k)
        {
            std::snprintf(hex, sizeof hex, " %02X", at(k));
            sBytes += hex;
        }
        Fault(i, std::string("invalid UTF-8: ") + pszWhy + " (" + sBytes + ")");
        return 0;
    }

    // The frame being read, or null at the top level (and deeper than the frames kept).
    Frame* Top() { return m_nDepth > 0 && m_nUntracked == 0 ? &m_aFrames[m_nDepth - 1] : nullptr; }

    // A value (a string, a word, or a container from its opening bracket) begins at the current
    // level; bGood: it begins as a value can.
    void ValueStarts(size_t nBegin, size_t nEnd, bool bGood)
    {
        if (m_nUntracked) return;
        Frame* f = Top();
        if (!f)
        {
            // The top level holds one object and nothing else.
            m_bRootOk = m_bRootOk && !m_bRootSeen;
            m_bRootSeen = true;
            return;
        }
        const bool bArrayStart = !f->bObject && f->eExpect == Expect::First;
        if (f->eExpect != Expect::Value && !bArrayStart) f->bWellFormed = false;
        if (!bGood) f->bWellFormed = false;
        f->current.nBegin = nBegin;
        f->current.nEnd = nEnd;
        f->eExpect = Expect::AfterValue;
    }

    void Open(size_t i, bool bObject)
    {
        Frame* pParent = Top();
        const bool bList = pParent && m_nDepth == 1 && pParent->bNextIsList && !bObject;
        const bool bRecord = bList || (pParent && pParent->bRecord);
        if (pParent && m_nDepth == 1 && pParent->bNextIsList && bObject) m_bRootOk = false; // not a list
        if (pParent) pParent->bNextIsList = false;
        if (!pParent && m_nDepth == 0) m_bRootObject = bObject;
        ValueStarts(i, i + 1, true);
        if (m_nDepth + 1 >= size_t(s_nDepthLimit) && m_Out.nTooDeep == m_Text.size()) m_Out.nTooDeep = i;
        if (m_nUntracked || m_nDepth >= size_t(s_nDepthLimit) + 1)
        {
            ++m_nUntracked;
            return;
        }
        // (pParent is left behind here: the list of frames may move as it grows.)
        if (m_aFrames.size() <= m_nDepth) m_aFrames.emplace_back();
        Frame& f = m_aFrames[m_nDepth++];
        f.bObject = bObject;
        f.nOpen = i;
        f.bWellFormed = true;
        f.bList = bList;
        f.bRecord = bRecord;
        f.bCommentAfterOpen = f.bCommentAfterKey = f.bNextIsList = false;
        f.eExpect = Expect::First;
        f.current = Child();
        f.aChildren.clear();
        f.nKeys = 0;
        f.pIndex.reset();
    }

    void Close(size_t i, bool bObject)
    {
        if (m_nUntracked)
        {
            --m_nUntracked;
            return;
        }
        if (m_nDepth == 0)
        {
            m_bRootOk = false;
            return;
        }
        Frame& f = m_aFrames[m_nDepth - 1];
        if (f.bObject != bObject) f.bWellFormed = false;
        if (f.eExpect == Expect::AfterValue)
            EndChild(f);
        else if (f.eExpect != Expect::First || (!f.bObject && f.bCommentAfterOpen))
            f.bWellFormed = false;          // a trailing comma, a key without its value, a comment in "[ ]"
        const size_t nDepth = m_nDepth - 1; // the containers around this one
        if (f.bList)
        {
            m_Out.nListOpen = f.nOpen;
            m_Out.nListClose = i;
            if (!f.bWellFormed) m_bRootOk = false;
        }
        if (f.bWellFormed && f.bRecord &&
            (f.bList || (!f.aChildren.empty() && nDepth >= 2 && nDepth < s_nSplitDepth &&
                         i + 1 - f.nOpen > m_nSplitAbove)))
        {
            Container& c = m_Out.mSplit[f.nOpen];
            c.bObject = f.bObject;
            c.nEnd = i + 1;
            c.aChildren = std::move(f.aChildren);
            f.aChildren = std::vector<Child>();
        }
        if (nDepth == 0)
        {
            m_bRootOk = m_bRootOk && f.bWellFormed && m_bRootObject;
            m_bRootDone = true;
        }
        --m_nDepth;
        if (Frame* pParent = Top()) pParent->current.nEnd = i + 1;
    }

    void EndChild(Frame& f)
    {
        if (f.bRecord) f.aChildren.push_back(f.current);
        f.current = Child();
    }

    // A colon (after a key) or a comma (after a member or an element) at the current level.
    void Separator(bool bColon)
    {
        Frame* f = Top();
        if (m_nUntracked) return;
        if (!f)
        {
            m_bRootOk = false;
            return;
        }
        const bool bExpected = bColon ? f->bObject && f->eExpect == Expect::Colon && !f->bCommentAfterKey
                                      : f->eExpect == Expect::AfterValue;
        if (!bExpected)
        {
            f->bWellFormed = false;
            return;
        }
        if (bColon)
        {
            f->eExpect = Expect::Value;
            AddKey(*f);
            return;
        }
        EndChild(*f);
        f->eExpect = f->bObject ? Expect::Key : Expect::Value;
    }

    // The key just read (its colon has come) in f's list of keys; a key written again is named.
    void AddKey(Frame& f)
    {
        if (f.nKeys == f.aKeys.size()) f.aKeys.emplace_back();
        Key& key = f.aKeys[f.nKeys];
        if (!Decoded(m_Text, f.current.nKey, f.current.nKeyEnd, &key.s))
        {
            f.bWellFormed = false;
            if (m_nDepth == 1) m_bRootOk = false;
            return;
        }
        // An object of few keys is searched in order; a larger one through an index.
        const size_t nLinear = 16;
        size_t nFound = f.nKeys;
        if (f.pIndex)
        {
            const auto found = f.pIndex->find(key.s);
            if (found != f.pIndex->end()) nFound = found->second;
        }
        else
            for (size_t k = 0; k < f.nKeys; ++k)
                if (f.aKeys[k].s == key.s)
                {
                    nFound = k;
                    break;
                }
        if (m_nDepth == 1 && key.s == m_pszList)
        {
            ++m_nListKeys;
            f.bNextIsList = true;
        }
        if (nFound < f.nKeys)
        {
            Key& first = f.aKeys[nFound];
            if (!first.bNamed)
            {
                first.bNamed = true;
                if (m_Out.aDuplicates.size() < s_nNamedDuplicates)
                    m_Out.aDuplicates.push_back(Duplicate{f.current.nKey - 1, first.nAt, key.s});
                ++m_Out.nDuplicates;
            }
            return;
        }
        key.nAt = f.current.nKey - 1;
        key.bNamed = false;
        ++f.nKeys;
        if (f.pIndex)
            f.pIndex->emplace(key.s, f.nKeys - 1);
        else if (f.nKeys > nLinear)
        {
            f.pIndex.reset(new std::unordered_map<std::string, size_t>());
            for (size_t k = 0; k < f.nKeys; ++k)
                f.pIndex->emplace(f.aKeys[k].s, k);
        }
    }

    // A string from its opening quote at i; returns the offset after it.
    size_t String(size_t i)
    {
        const std::string& t = m_Text;
        const size_t n = t.size();
        size_t j = i + 1;
        for (;;)
        {
            if (j >= n)
            {
                m_bRootOk = false; // not closed
                return n;
            }
            const unsigned char c = static_cast<unsigned char>(t[j]);
            if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\')
            {
                ++j; // the common case first
                continue;
            }
            if (c == '"') break;
            if (c >= 0x80)
            {
                const size_t nLength = Character(j);
                if (!nLength) return n;
                j += nLength;
            }
            else if (c < 0x20)
            {
                char sz[8];
                std::snprintf(sz, sizeof sz, "U+%04X", unsigned(c));
                Fault(j, std::string("a raw control character (") + sz +
                             ") in a string: JSON writes it as an escape");
                return n;
            }
            else if (c == '\\')
            {
                const unsigned char e = j + 1 < n ? static_cast<unsigned char>(t[j + 1]) : 0;
                if (e == 'u')
                {
                    const int nCode = Hex4(t, j + 2);
                    const bool bHigh = nCode >= 0xD800 && nCode <= 0xDBFF,
                               bLow = nCode >= 0xDC00 && nCode <= 0xDFFF;
                    if (bLow)
                    {
                        Fault(j, t.substr(j, 6) + " is a low surrogate with no high surrogate before it");
                        return n;
                    }
                    if (bHigh)
                    {
                        const int nNext =
                            j + 7 < n && t[j + 6] == '\\' && t[j + 7] == 'u' ? Hex4(t, j + 8) : -1;
                        if (nNext < 0xDC00 || nNext > 0xDFFF)
                        {
                            Fault(j, t.substr(j, 6) + " is a high surrogate with no low surrogate after it");
                            return n;
                        }
                        j += 6; // the pair's low half
                    }
                    j += nCode >= 0 ? 6 : 2;
                }
                else if (e >= 0x20 && e < 0x80)
                    j += 2; // an escaped quote or backslash does not end the string
                else
                    ++j; // what follows is checked as a character of its own
            }
            else
                ++j;
        }
        // A key when an object waits for one; otherwise a value.
        Frame* f = Top();
        if (f && f->bObject && (f->eExpect == Expect::First || f->eExpect == Expect::Key))
        {
            f->current.nKey = i + 1;
            f->current.nKeyEnd = j;
            f->eExpect = Expect::Colon;
            f->bCommentAfterKey = false;
        }
        else
        {
            if (f && m_nDepth == 1 && f->bNextIsList) m_bRootOk = false; // the list's name holds no list
            if (f) f->bNextIsList = false;
            ValueStarts(i, j + 1, true);
        }
        return j + 1;
    }

    // The offset of the first ASCII byte from j at which bEnd(offset, byte) holds, or the end of the
    // text; the characters past ASCII on the way are checked. npos after a fault of encoding.
    template <class End> size_t Until(size_t j, End bEnd)
    {
        const size_t n = m_Text.size();
        while (j < n)
        {
            const char c = m_Text[j];
            if (static_cast<unsigned char>(c) < 0x80)
            {
                if (bEnd(j, c)) return j;
                ++j;
                continue;
            }
            const size_t nLength = Character(j);
            if (!nLength) return std::string::npos;
            j += nLength;
        }
        return n;
    }

    // A comment from its "/" at i; returns the offset after it.
    size_t Comment(size_t i)
    {
        const std::string& t = m_Text;
        const size_t n = t.size();
        const bool bBlock = t[i + 1] == '*';
        size_t j =
            Until(i + 2, [&](size_t k, char c)
                  { return bBlock ? c == '*' && k + 1 < n && t[k + 1] == '/' : c == '\n' || c == '\r'; });
        if (j == std::string::npos) return n;
        if (bBlock && j >= n) m_bRootOk = false; // not closed
        if (bBlock && j < n) j += 2;
        if (Frame* f = Top())
        {
            if (f->eExpect == Expect::First) f->bCommentAfterOpen = true;
            if (f->eExpect == Expect::Colon) f->bCommentAfterKey = true;
        }
        return j;
    }

    // A word or number (or anything else between delimiters) from i; returns the offset after it.
    size_t Word(size_t i)
    {
        const std::string& t = m_Text;
        const size_t n = t.size();
        const size_t j = Until(i,
                               [&](size_t k, char c)
                               {
                                   switch (c)
                                   {
                                   case '{':
                                   case '}':
                                   case '[':
                                   case ']':
                                   case ',':
                                   case ':':
                                   case '"':
                                   case ' ':
                                   case '\t':
                                   case '\n':
                                   case '\r':
                                       return true;
                                   case '/':
                                       return k + 1 < n && (t[k + 1] == '*' || t[k + 1] == '/');
                                   default:
                                       return false;
                                   }
                               });
        if (j == std::string::npos) return n;
        const unsigned char c0 = static_cast<unsigned char>(t[i]);
        const bool bGood = c0 == '-' || (c0 >= '0' && c0 <= '9') || c0 == 't' || c0 == 'f' || c0 == 'n';
        if (Frame* f = Top())
        {
            if (m_nDepth == 1 && f->bNextIsList) m_bRootOk = false; // the list's name holds no list
            f->bNextIsList = false;
        }
        ValueStarts(i, j, bGood);
        return j;
    }

    const std::string& m_Text;
    const size_t m_nBase;
    const char* const m_pszList;
    const size_t m_nSplitAbove;
    const bool m_bStructure;
    Lexed& m_Out;
    std::vector<Frame> m_aFrames;
    size_t m_nDepth = 0;     // frames in use
    size_t m_nUntracked = 0; // brackets open past the frames kept
    bool m_bRootOk = true, m_bRootSeen = false, m_bRootObject = false, m_bRootDone = false;
    size_t m_nListKeys = 0;
};

// The offset of the first byte from i on that does not begin a UTF-8 character, or npos. Runs of
// ASCII are passed eight bytes at a time.
size_t FirstNotUtf8(const std::string& text, size_t i)
{
    const size_t n = text.size();
    while (i < n)
    {
        uint64_t nEight = 0;
        if (i + 8 <= n && (std::memcpy(&nEight, text.data() + i, 8), (nEight & 0x8080808080808080ull) == 0))
        {
            i += 8;
            continue;
        }
        if (static_cast<unsigned char>(text[i]) < 0x80)
        {
            ++i;
            continue;
        }
        const size_t nLength = rvUtf8Length(text, i);
        if (!nLength) return i;
        i += nLength;
    }
    return std::string::npos;
}

// The text lexed from nBase. A text with bytes that are not UTF-8 is only looked at for its first
// fault (that one, or one inside a string before it), cheaply: nothing of it will be read.
Lexed Lex(const std::string& text, size_t nBase, const char* list = "", size_t nSplitAbove = 0)
{
    Lexed lexed;
    const bool bUtf8 = FirstNotUtf8(text, nBase) == std::string::npos;
    Lexer(text, nBase, list, nSplitAbove, bUtf8, &lexed).Run();
    return lexed;
}

// The keys written twice, one message each with its place, then the count of the others.
void DuplicateWarnings(const std::string& text, size_t nBase, const Lexed& lexed,
                       std::vector<std::string>* pWarnings)
{
    if (!pWarnings || lexed.aDuplicates.empty()) return;
    std::vector<size_t> anOffsets;
    for (const Duplicate& d : lexed.aDuplicates)
    {
        anOffsets.push_back(d.nAt);
        anOffsets.push_back(d.nFirst);
    }
    const std::vector<std::string> asPlaces = Positions(text, nBase, anOffsets);
    for (size_t i = 0; i < lexed.aDuplicates.size(); ++i)
        pWarnings->push_back(asPlaces[2 * i] + ": the key " + Shown(Json::Value(lexed.aDuplicates[i].sKey)) +
                             " is written again in one object (first at " + asPlaces[2 * i + 1] +
                             "); the last one is used");
    if (lexed.nDuplicates > lexed.aDuplicates.size())
        pWarnings->push_back(std::to_string(lexed.nDuplicates - lexed.aDuplicates.size()) +
                             " more keys are written again in their objects");
}

// The reader of Parse: comments not collected, nothing after the document, nesting bounded (by
// fewer levels for a value that lies that deep in the whole text).
std::unique_ptr<Json::CharReader> NewReader(size_t nDepthAbove = 0)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["failIfExtra"] = true;
    builder["stackLimit"] = s_nDepthLimit - int(nDepthAbove);
    return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

// Where the text proper begins: after a UTF-8 byte order mark, which is skipped here rather than
// by the reader, so that the offsets the reader gives count from the same byte as the places in
// messages. False, with the reason, for a text in UTF-16 or UTF-32.
bool TextStart(const std::string& text, size_t* pnBase, std::string* pError)
{
    if (const char* pszWide = rvWideEncoding(text))
    {
        if (pError) *pError = std::string("line 1, column 1: the text is ") + pszWide + ", not UTF-8";
        return false;
    }
    *pnBase = HasBom(text, 0) ? 3 : 0;
    return true;
}

// The reader over the whole of a text the lexer found no fault in.
bool ReadWhole(const std::string& text, size_t nBase, const Lexed& lexed, Json::Value* pRoot,
               std::string* pError, std::vector<std::string>* pWarnings)
{
    const std::unique_ptr<Json::CharReader> reader = NewReader();
    const char* const pBegin = text.data() + nBase;
    std::string errors;
    std::string reason;
    try
    {
        if (reader->parse(pBegin, text.data() + text.size(), pRoot, &errors))
        {
            // The reader takes a zero byte for the end of the text: one after the document is
            // trailing data like any other.
            const size_t nZero =
                text.find('\0', nBase + size_t(std::max<ptrdiff_t>(pRoot->getOffsetLimit(), 0)));
            if (nZero != std::string::npos)
                reason = Position(text, nBase, nZero) + ": Extra non-whitespace after JSON value.";
        }
        else
        {
            // The reader's first message reads "* Line L, Column C\n  <reason>\n". Its words are
            // shown as a file's words are: escaped, and cut when long.
            int nLine = 0, nColumn = 0, nUsed = 0;
            if (std::sscanf(errors.c_str(), "* Line %d, Column %d%n", &nLine, &nColumn, &nUsed) == 2)
            {
                const size_t nStart = errors.find_first_not_of(" \n", size_t(nUsed));
                const size_t nEnd = errors.find('\n', nStart);
                reason = "line " + std::to_string(nLine) + ", column " + std::to_string(nColumn) + ": " +
                         (nStart == std::string::npos ? std::string()
                                                      : rvEscaped(errors.substr(nStart, nEnd - nStart)));
            }
            else
                reason = errors.empty() ? std::string("unknown error") : rvEscaped(errors);
        }
    }
    catch (const std::exception&)
    {
        // Thrown only past the nesting limit; what was built so far is kept.
        reason = Position(text, nBase, lexed.nTooDeep) + ": more than " + std::to_string(s_nDepthLimit) +
                 " levels of nesting";
    }
    if (reason.empty())
    {
        DuplicateWarnings(text, nBase, lexed, pWarnings);
        return true;
    }
    if (pError) *pError = reason;
    return false;
}

bool ParseText(const std::string& text, Json::Value* pRoot, std::string* pError,
               std::vector<std::string>* pWarnings)
{
    size_t nBase = 0;
    if (!TextStart(text, &nBase, pError)) return false;
    // The text is checked for faults of encoding first, in one pass without a copy: a fault at the
    // end of a long text is named before the reader builds anything.
    const Lexed lexed = Lex(text, nBase);
    if (!lexed.sFault.empty())
    {
        if (pError) *pError = lexed.sFault;
        return false;
    }
    return ReadWhole(text, nBase, lexed, pRoot, pError, pWarnings);
}

// The elements of a list read part by part (and a large container inside one, child by child),
// with the stop check asked before each element and, inside one, after every s_nStopCheckBytes
// read.
class PartReader
{
public:
    PartReader(const std::string& text, const Lexed& lexed, bool (*pfnStop)())
        : m_Text(text), m_Lexed(lexed), m_pfnStop(pfnStop)
    {
    }

    // The list's elements appended to *pList, or, with onElement, each handed to it as soon as it
    // is read; false when one of them does not read (the text is then read whole).
    bool List(Json::Value* pList, const std::function<void(Json::Value&)>& onElement)
    {
        const Container& list = m_Lexed.mSplit.at(m_Lexed.nListOpen);
        for (const Child& child : list.aChildren)
        {
            if (m_pfnStop && m_pfnStop())
            {
                m_bStopped = true;
                return true;
            }
            m_nSinceCheck = 0;
            Json::Value element;
            if (!Value(child, 2, &element)) return false;
            if (m_bStopped) return true;
            if (onElement)
                onElement(element);
            else
                pList->append(std::move(element));
        }
        return true;
    }

    bool Stopped() const { return m_bStopped; }

private:
    // One value that lies inside nDepth containers.
    bool Value(const Child& part, size_t nDepth, Json::Value* pOut)
    {
        const auto split = m_Lexed.mSplit.find(part.nBegin);
        if (split != m_Lexed.mSplit.end() && split->second.nEnd == part.nEnd)
        {
            const Container& c = split->second;
            *pOut = Json::Value(c.bObject ? Json::objectValue : Json::arrayValue);
            std::string key;
            for (const Child& child : c.aChildren)
            {
                if (m_nSinceCheck >= s_nStopCheckBytes)
                {
                    m_nSinceCheck = 0;
                    if (m_pfnStop && m_pfnStop())
                    {
                        m_bStopped = true;
                        return true;
                    }
                }
                Json::Value value;
                if (!Value(child, nDepth + 1, &value)) return false;
                if (m_bStopped) return true;
                if (!c.bObject)
                    pOut->append(std::move(value));
                else if (Decoded(m_Text, child.nKey, child.nKeyEnd, &key))
                    (*pOut)[key] = std::move(value);
                else
                    return false;
            }
            return true;
        }
        if (m_aReaders.size() <= nDepth) m_aReaders.resize(nDepth + 1);
        if (!m_aReaders[nDepth]) m_aReaders[nDepth] = NewReader(nDepth);
        m_nSinceCheck += part.nEnd - part.nBegin;
        std::string errors;
        try
        {
            return m_aReaders[nDepth]->parse(m_Text.data() + part.nBegin, m_Text.data() + part.nEnd, pOut,
                                             &errors);
        }
        catch (const std::exception&)
        {
            return false;
        }
    }

    const std::string& m_Text;
    const Lexed& m_Lexed;
    bool (*const m_pfnStop)();
    std::vector<std::unique_ptr<Json::CharReader>> m_aReaders; // by the depth of what they read
    size_t m_nSinceCheck = 0;
    bool m_bStopped = false;
};
} // namespace

bool Parse(std::istream& in, Json::Value* pRoot, std::string* pError, std::vector<std::string>* pWarnings)
{
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseText(text, pRoot, pError, pWarnings);
}

bool ParseString(const std::string& text, Json::Value* pRoot, std::string* pError,
                 std::vector<std::string>* pWarnings)
{
    return ParseText(text, pRoot, pError, pWarnings);
}

namespace
{
bool ReadListInParts(const std::string& text, const char* list, Json::Value* pRoot, std::string* pError,
                     bool (*pfnStop)(), bool* pbStopped, std::vector<std::string>* pWarnings,
                     size_t nSplitAbove, const std::function<void(Json::Value&)>& onElement, bool* pbHanded)
{
    *pbStopped = false;
    if (pbHanded) *pbHanded = false;
    *pRoot = Json::Value();
    size_t nBase = 0;
    if (!TextStart(text, &nBase, pError)) return false;
    const Lexed lexed = Lex(text, nBase, list, nSplitAbove);
    if (!lexed.sFault.empty())
    {
        if (pError) *pError = lexed.sFault;
        return false;
    }
    auto whole = [&]
    {
        *pRoot = Json::Value();
        return ReadWhole(text, nBase, lexed, pRoot, pError, pWarnings);
    };
    // A zero byte ends the text for the reader; a text that holds one is read whole.
    if (!lexed.bList || std::memchr(text.data(), '\0', text.size()) != nullptr) return whole();
    // The text without the list's elements, then each element.
    const std::string skeleton =
        text.substr(nBase, lexed.nListOpen + 1 - nBase) + text.substr(lexed.nListClose);
    if (!ParseText(skeleton, pRoot, nullptr, nullptr) || !pRoot->isObject()) return whole();
    Json::Value& elements = (*pRoot)[list] = Json::Value(Json::arrayValue);
    // The text holds no zero byte, no wide encoding and no fault of encoding: Parse's own checks of
    // a whole text have nothing to add to the reader's on a part.
    PartReader reader(text, lexed, pfnStop);
    if (!reader.List(&elements, onElement)) return whole();
    if (pbHanded) *pbHanded = bool(onElement);
    if (reader.Stopped())
    {
        *pbStopped = true;
        return true;
    }
    DuplicateWarnings(text, nBase, lexed, pWarnings);
    return true;
}
} // namespace

bool ParseListInParts(const std::string& text, const char* list, Json::Value* pRoot, std::string* pError,
                      bool (*pfnStop)(), bool* pbStopped, std::vector<std::string>* pWarnings,
                      size_t nSplitAbove)
{
    return ReadListInParts(text, list, pRoot, pError, pfnStop, pbStopped, pWarnings, nSplitAbove, {},
                           nullptr);
}

bool ParseListHandingElements(const std::string& text, const char* list, Json::Value* pRoot,
                              std::string* pError, bool (*pfnStop)(), bool* pbStopped,
                              std::vector<std::string>* pWarnings,
                              const std::function<void(Json::Value&)>& onElement, bool* pbHanded,
                              size_t nSplitAbove)
{
    return ReadListInParts(text, list, pRoot, pError, pfnStop, pbStopped, pWarnings, nSplitAbove, onElement,
                           pbHanded);
}

bool SaveFile(const std::string& path, const Json::Value& root)
{
    Json::StreamWriterBuilder builder;
    return rvSaveFile(path, Json::writeString(builder, root));
}
} // namespace rvJson
