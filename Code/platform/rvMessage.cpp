#include "rvMessage.h"

#include "rvUtf8.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
std::mutex g_firstMutex;
// Never destroyed: a message may be said while the process ends.
std::set<std::string>& FirstTimes()
{
    static std::set<std::string>* s_pKeys = new std::set<std::string>();
    return *s_pKeys;
}
} // namespace

bool rvFirstTime(const std::string& key)
{
    std::lock_guard<std::mutex> lock(g_firstMutex);
    return FirstTimes().insert(key).second;
}

void rvForgetFirstTimes()
{
    std::lock_guard<std::mutex> lock(g_firstMutex);
    FirstTimes().clear();
}

std::string rvQuoted(const std::string& s)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (size_t i = 0; i < s.size();)
    {
        if (out.size() > kMaxQuotedBytes) return out + "...";
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = rvUtf8Length(s, i);
        if (n > 1)
            out.append(s, i, n);
        else if (n == 0)
            out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
        else if (c == '"' || c == '\\')
            out += std::string("\\") + char(c);
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F)
            out += std::string("\\u00") + kHex[c >> 4] + kHex[c & 15];
        else
            out += char(c);
        i += n > 0 ? n : 1;
    }
    return out + '"';
}

namespace
{
struct Tally
{
    rvMessageKind kind;
    std::function<std::string(size_t)> say;
    size_t nCount;
};

// A kind of message said during a load: the first one said in full, the others counted.
struct Repeat
{
    rvMessageKind kind;
    // The first message's first line, cut to kMaxRepeatShownBytes.
    std::string sFirst;
    size_t nCount;
    // The kinds of one form past kMaxKindsOfAForm, counted together.
    bool bOther;
};
// Kinds told apart per form (format) and load: past them the form's further kinds are counted as
// one, so that values that vary in shape (JSON shown whole) cannot make a line per item again.
constexpr int kMaxKindsOfAForm = 32;
// How much of the first message the count's line repeats.
constexpr size_t kMaxRepeatShownBytes = 300;

struct LoadMessages
{
    std::vector<std::pair<std::string, Tally>> tallies; // in the order the keys were first met
    std::vector<Repeat> repeats;                         // in the order the kinds were first said
    std::unordered_map<std::string, size_t> repeatOfKey; // kind's key -> index in repeats
    std::unordered_map<std::string, int> kindsOfForm;    // form's key -> kinds told apart
};

std::mutex g_tallyMutex;
int g_nTallyScopes = 0;
// Never destroyed: a message may be said while the process ends.
LoadMessages& Load()
{
    static LoadMessages* s_pLoad = new LoadMessages();
    return *s_pLoad;
}

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool IsWordByte(const std::string& text, size_t i)
{
    return i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_');
}

// The message with the values it names taken out: each quoted name or value (as rvQuoted and
// JSON write them, escapes included), each number and each word true, false and null becomes #.
// Two faults of one kind met in two items differ only in those.
std::string KindOf(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        if (c == '"')
        {
            size_t j = i + 1;
            while (j < text.size() && text[j] != '"')
                j += text[j] == '\\' ? 2 : 1;
            out += '#';
            i = j + 1;
            continue;
        }
        if (i == 0 || !IsWordByte(text, i - 1))
        {
            bool bWord = false;
            for (const char* pszWord : {"true", "false", "null"})
            {
                const size_t n = std::char_traits<char>::length(pszWord);
                if (text.compare(i, n, pszWord) == 0 && !IsWordByte(text, i + n))
                {
                    out += '#';
                    i += n;
                    bWord = true;
                    break;
                }
            }
            if (bWord) continue;
        }
        const bool bSigned = (c == '-' || c == '+' || c == '.') && i + 1 < text.size() && IsDigit(text[i + 1]) &&
                             (i == 0 || !IsWordByte(text, i - 1));
        if (!IsDigit(c) && !bSigned)
        {
            out += c;
            ++i;
            continue;
        }
        for (++i; i < text.size() && (IsDigit(text[i]) || text[i] == '.'); ++i)
        {
        }
        if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
        {
            size_t j = i + 1;
            if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
            if (j < text.size() && IsDigit(text[j]))
                for (i = j; i < text.size() && IsDigit(text[i]); ++i)
                {
                }
        }
        out += '#';
    }
    return out;
}

// The first line of a message that is not empty, cut after a character past kMaxRepeatShownBytes.
std::string FirstLineShown(const std::string& text)
{
    const size_t nStart = std::min(text.find_first_not_of('\n'), text.size());
    const size_t nLine = std::min(text.find('\n', nStart), text.size());
    size_t n = nStart;
    while (n < nLine && n - nStart < kMaxRepeatShownBytes)
    {
        const size_t nChar = rvUtf8Length(text, n);
        n += nChar > 0 ? nChar : 1;
    }
    return text.substr(nStart, std::min(n, nLine) - nStart) + (n < nLine ? "..." : "");
}

// A message's form (its kind and format) and the key of its kind within a load: the form with the
// text's values taken out, or, past kMaxKindsOfAForm kinds of its form (told apart in
// kindsOfForm), the form's key for its further kinds (*pbOther set).
std::string FormOf(rvMessageKind kind, const char* format)
{
    return std::string(1, char('0' + int(kind))) + (format ? format : "");
}

template <typename IndexOfKey>
std::string KeyOf(const std::string& sForm, const std::string& text, const IndexOfKey& indexOfKey,
                  std::unordered_map<std::string, int>& kindsOfForm, bool* pbOther)
{
    std::string sKey = sForm + '\0' + KindOf(text);
    *pbOther = false;
    if (indexOfKey.find(sKey) == indexOfKey.end() && kindsOfForm[sForm] >= kMaxKindsOfAForm)
    {
        sKey = sForm + '\1';
        *pbOther = true;
    }
    return sKey;
}

// False when the message (standing for nCount of its kind) is more of a kind already said in the
// running load: it is then counted, not said. Outside a load, true.
bool SayDuringLoad(rvMessageKind kind, const char* format, const std::string& text, size_t nCount)
{
    std::lock_guard<std::mutex> lock(g_tallyMutex);
    if (g_nTallyScopes == 0) return true;
    LoadMessages& load = Load();
    const std::string sForm = FormOf(kind, format);
    bool bOther = false;
    const std::string sKey = KeyOf(sForm, text, load.repeatOfKey, load.kindsOfForm, &bOther);
    const auto found = load.repeatOfKey.find(sKey);
    if (found != load.repeatOfKey.end())
    {
        load.repeats[found->second].nCount += nCount;
        return false;
    }
    if (!bOther) ++load.kindsOfForm[sForm];
    load.repeatOfKey.emplace(sKey, load.repeats.size());
    load.repeats.push_back(Repeat{kind, FirstLineShown(text), nCount, bOther});
    return true;
}
} // namespace

rvTallyScope::rvTallyScope()
{
    std::lock_guard<std::mutex> lock(g_tallyMutex);
    ++g_nTallyScopes;
}

rvTallyScope::~rvTallyScope()
{
    LoadMessages said;
    {
        std::lock_guard<std::mutex> lock(g_tallyMutex);
        if (--g_nTallyScopes > 0) return;
        std::swap(said, Load());
    }
    for (const Repeat& repeat : said.repeats)
        if (repeat.nCount > 1)
            rvReport(repeat.kind, "%zu more %s in the load, not said one by one; the first: %s", repeat.nCount - 1,
                     repeat.bOther ? "of the same form (past its first kinds)" : "like it", repeat.sFirst.c_str());
    for (const auto& entry : said.tallies)
        rvReport(entry.second.kind, "%s", entry.second.say(entry.second.nCount).c_str());
}

void rvTally(const std::string& key, rvMessageKind kind, const std::function<std::string(size_t nCount)>& say)
{
    {
        std::lock_guard<std::mutex> lock(g_tallyMutex);
        if (g_nTallyScopes > 0)
        {
            auto& tallies = Load().tallies;
            for (auto& entry : tallies)
                if (entry.first == key)
                {
                    ++entry.second.nCount;
                    return;
                }
            tallies.push_back({key, Tally{kind, say, 1}});
            return;
        }
    }
    if (rvFirstTime("tally\n" + key)) rvReport(kind, "%s", say(1).c_str());
}

const char* rvMessagePrefix(rvMessageKind kind)
{
    return kind == rvMessageKind::Error ? "morvane: error: " : "morvane: warning: ";
}

namespace
{
// The innermost holder of messages (rvHeldMessages), null when none holds.
rvHeldMessages* g_pHolder = nullptr;

void WriteLine(rvMessageKind kind, const std::string& text)
{
    std::string line = rvMessagePrefix(kind) + text;
    if (line.back() != '\n') line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

// A message said, standing for nCount of its kind: counted by the running load's kinds, and
// written unless one of its kind was. Outside a load the others are said as a count.
void SayText(rvMessageKind kind, const char* format, const std::string& text, size_t nCount = 1)
{
    if (!SayDuringLoad(kind, format, text, nCount)) return;
    WriteLine(kind, text);
    if (nCount == 1) return;
    {
        std::lock_guard<std::mutex> lock(g_tallyMutex);
        if (g_nTallyScopes > 0) return; // the load counted them
    }
    WriteLine(kind, std::to_string(nCount - 1) + " more like it, not said one by one; the first: " +
                        FirstLineShown(text));
}
} // namespace

void rvReportV(rvMessageKind kind, const char* format, va_list args)
{
    // Formatted first, so that the line goes out in one write even from several threads.
    std::string text;
    if (format)
    {
        va_list copy;
        va_copy(copy, args);
        const int n = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (n > 0)
        {
            text.assign(size_t(n) + 1, '\0');
            std::vsnprintf(text.data(), text.size(), format, args);
            text.resize(size_t(n));
        }
    }
    {
        std::lock_guard<std::mutex> lock(g_tallyMutex);
        if (g_pHolder)
        {
            g_pHolder->Hold(kind, format ? format : "", std::move(text), 1);
            return;
        }
    }
    SayText(kind, format, text);
}

rvHeldMessages::rvHeldMessages()
{
    std::lock_guard<std::mutex> lock(g_tallyMutex);
    _pOuter = g_pHolder;
    g_pHolder = this;
}

rvHeldMessages::~rvHeldMessages()
{
    Drop();
}

void rvHeldMessages::StopHolding()
{
    std::lock_guard<std::mutex> lock(g_tallyMutex);
    if (!_bHolding) return;
    _bHolding = false;
    // Holders live in scopes: the one that stops holding is the innermost.
    if (g_pHolder == this) g_pHolder = _pOuter;
}

void rvHeldMessages::Drop()
{
    StopHolding();
    _aHeld.clear();
    _mHeldOfKind.clear();
    _mKindsOfForm.clear();
}

// Under g_tallyMutex.
void rvHeldMessages::Hold(rvMessageKind kind, const std::string& sFormat, std::string sText, size_t nCount)
{
    const std::string sForm = FormOf(kind, sFormat.c_str());
    bool bOther = false;
    const std::string sKey = KeyOf(sForm, sText, _mHeldOfKind, _mKindsOfForm, &bOther);
    const auto found = _mHeldOfKind.find(sKey);
    if (found != _mHeldOfKind.end())
    {
        _aHeld[found->second].nCount += nCount;
        return;
    }
    if (!bOther) ++_mKindsOfForm[sForm];
    _mHeldOfKind.emplace(sKey, _aHeld.size());
    _aHeld.push_back({kind, sFormat, std::move(sText), nCount});
}

void rvHeldMessages::Release()
{
    StopHolding();
    std::vector<Held> held;
    {
        std::lock_guard<std::mutex> lock(g_tallyMutex);
        held.swap(_aHeld);
        _mHeldOfKind.clear();
        _mKindsOfForm.clear();
        // An outer holder takes them, to say them in turn.
        if (g_pHolder)
        {
            for (Held& h : held)
                g_pHolder->Hold(h.kind, h.sFormat, std::move(h.sText), h.nCount);
            return;
        }
    }
    for (const Held& h : held)
        SayText(h.kind, h.sFormat.empty() ? nullptr : h.sFormat.c_str(), h.sText, h.nCount);
}

void rvReport(rvMessageKind kind, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    rvReportV(kind, format, args);
    va_end(args);
}
