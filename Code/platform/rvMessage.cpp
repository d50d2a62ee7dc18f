#include "rvMessage.h"

#include "rvPlaySchedule.h"
#include "rvMessageShared.h"
#include "rvEndsWith.h"
#include "rvUtf8.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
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

namespace
{
void ForgetLastLoad();
} // namespace

void rvForgetFirstTimes()
{
    {
        std::lock_guard<std::mutex> lock(g_firstMutex);
        FirstTimes().clear();
    }
    ForgetLastLoad();
}

// Names and texts as messages show them (rvQuoted, rvEscaped): rvEscape.cpp.

namespace
{
// Kinds told apart per form (format) and count: past them the form's further kinds are counted as
// one, so that values that vary in shape (JSON shown whole) cannot make a line per item again.
constexpr int kMaxKindsOfAForm = 32;
// How much of the first message the count's line repeats.
constexpr size_t kMaxRepeatShownBytes = 300;
// The other values of a kind the count's line names, and how many it tells apart to count them.
constexpr size_t kMaxValuesNamed = 16;
constexpr size_t kMaxValuesCounted = 1024;
// How much of each other value the count's line shows.
constexpr size_t kMaxValueShownBytes = 120;

struct LoadMessages
{
    int nScopes = 0; // a load runs while one lives
    rvMessageBudget budget{kMaxKindsSaidALoad, std::numeric_limits<size_t>::max()};
    rvMessageCounter kinds;
};

// The running load's count, under the lock. Never destroyed: a message may be said while the
// process ends.
LoadMessages& Load()
{
    static LoadMessages* s_pLoad = new LoadMessages();
    return *s_pLoad;
}
// The kinds the last load said, which the play that follows it does not say again.
rvMessageCounter& LastLoad()
{
    static rvMessageCounter* s_pLast = new rvMessageCounter();
    return *s_pLast;
}

void ForgetLastLoad()
{
    std::lock_guard<std::mutex> lock(rvMessageMutex());
    LastLoad() = rvMessageCounter();
}

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool IsWordByte(const std::string& text, size_t i)
{
    return i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_');
}

// A message's kind and values. The values are what a fault names: each quoted name or value (as
// rvQuoted and JSON write them, escapes included) and each number, in the text's order. The kind
// is the text with each value replaced by a mark of its type ($ a quoted one, # a number), so
// that two faults of one kind met in two items differ only in their values. Kept in the kind, as
// part of what the fault is: the words true, false and null (a value of another JSON type is
// another fault), the name of an attribute (a quoted name after "attribute " or a driver's
// "on "), and the number of a named item or driver ("item 3 (\"Ring\", fxCircle)", "driver 0 on
// \"Radius\""), which says where the fault is, not what it names (taken out as #, and no value).
// An item or driver without a name (none follows its number, or "" does) is named by its place:
// "item 3" is then a value of a type of its own (@), so that the count's line locates each.
struct KindAndValues
{
    std::string sKind;
    std::vector<std::string> asValues;
};

KindAndValues KindOf(const std::string& text)
{
    KindAndValues out;
    std::string& kind = out.sKind;
    kind.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        if (c == '"')
        {
            size_t j = i + 1;
            while (j < text.size() && text[j] != '"')
                j += text[j] == '\\' ? 2 : 1;
            j = std::min(j + 1, text.size());
            if (rvEndsWith(kind, "attribute ") || rvEndsWith(kind, "driver # on ") ||
                rvEndsWith(kind, "driver on "))
                kind.append(text, i, j - i);
            else
            {
                kind += '$';
                out.asValues.push_back(text.substr(i, j - i));
            }
            i = j;
            continue;
        }
        // A number starts a word (a digit within a name, as in "fx3D", is part of the name), or
        // follows another and an x ("1920x1080").
        const bool bWordStart = i == 0 || !IsWordByte(text, i - 1) ||
                                (i >= 2 && text[i - 1] == 'x' && IsDigit(text[i - 2]) && IsDigit(c));
        if (bWordStart)
        {
            bool bWord = false;
            for (const char* pszWord : {"true", "false", "null"})
            {
                const size_t n = std::char_traits<char>::length(pszWord);
                if (text.compare(i, n, pszWord) == 0 && !IsWordByte(text, i + n))
                {
                    kind += pszWord;
                    i += n;
                    bWord = true;
                    break;
                }
            }
            if (bWord) continue;
        }
        const bool bSigned =
            (c == '-' || c == '+' || c == '.') && i + 1 < text.size() && IsDigit(text[i + 1]) && bWordStart;
        if (!(IsDigit(c) && bWordStart) && !bSigned)
        {
            kind += c;
            ++i;
            continue;
        }
        const size_t nStart = i;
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
        const char* pszPlace = rvEndsWith(kind, "item ")     ? "item "
                               : rvEndsWith(kind, "driver ") ? "driver "
                                                             : nullptr;
        // An item named after its place ("item 3 (\"Ring\", fxCircle)") is named by its name; a
        // driver by its attribute ("driver 0 on \"Radius\"").
        const bool bNamed = pszPlace && (*pszPlace == 'i' ? text.compare(i, 3, " (\"") == 0 &&
                                                                text.compare(i, 4, " (\"\"") != 0
                                                          : text.compare(i, 5, " on \"") == 0);
        if (pszPlace && !bNamed)
        {
            kind += '@';
            out.asValues.push_back(pszPlace + text.substr(nStart, i - nStart));
            continue;
        }
        kind += '#';
        if (!pszPlace) out.asValues.push_back(text.substr(nStart, i - nStart));
    }
    return out;
}

// The first line of a message that is not empty, cut after a character past nMaxBytes.
std::string FirstLineShown(const std::string& text, size_t nMaxBytes = kMaxRepeatShownBytes)
{
    const size_t nStart = std::min(text.find_first_not_of('\n'), text.size());
    const size_t nLine = std::min(text.find('\n', nStart), text.size());
    size_t n = nStart;
    while (n < nLine && n - nStart < nMaxBytes)
    {
        const size_t nChar = rvUtf8Length(text, n);
        n += nChar > 0 ? nChar : 1;
    }
    return text.substr(nStart, std::min(n, nLine) - nStart) + (n < nLine ? "..." : "");
}

// What tells a message of a kind from the others of its kind: its values, and for the kinds of a
// form counted together (bOther) its kind too.
size_t ValuesKey(const KindAndValues& parsed, bool bOther)
{
    std::string sKey = bOther ? parsed.sKind + '\1' : std::string();
    for (const std::string& sValue : parsed.asValues)
        sKey += sValue + '\0';
    return std::hash<std::string>()(sKey);
}

// A message's form (its kind and format) and the key of its kind within a load: the form with the
// text's values taken out, or, past kMaxKindsOfAForm kinds of its form (told apart in
// kindsOfForm), the form's key for its further kinds (*pbOther set).
std::string FormOf(rvMessageKind kind, const char* format)
{
    return std::string(1, char('0' + int(kind))) + (format ? format : "");
}

} // namespace

rvMessageCounter::Kind* rvMessageCounter::Count(rvMessageKind kind, const std::string& sFormat,
                                                const std::string& sText, size_t nCount,
                                                const rvNamedValues* pNamed)
{
    // The key of its kind: its form with the text's values taken out, or, past kMaxKindsOfAForm
    // kinds of its form, the form's key for its further kinds.
    const std::string sForm = FormOf(kind, sFormat.c_str());
    std::string sKey = sForm + '\0' + KindOf(sText).sKind;
    bool bOther = false;
    if (_mKindOfKey.find(sKey) == _mKindOfKey.end() && _mKindsOfForm[sForm] >= kMaxKindsOfAForm)
    {
        sKey = sForm + '\1';
        bOther = true;
    }
    const auto found = _mKindOfKey.find(sKey);
    if (found != _mKindOfKey.end())
    {
        Kind& counted = _aKinds[found->second];
        counted.nCount += nCount;
        if (pNamed)
            counted.named.Merge(sText, *pNamed, bOther);
        else
            counted.named.Add(sText, bOther);
        return nullptr;
    }
    if (!bOther) ++_mKindsOfForm[sForm];
    _mKindOfKey.emplace(sKey, _aKinds.size());
    _aKinds.emplace_back();
    Kind& counted = _aKinds.back();
    counted.kind = kind;
    counted.sFormat = sFormat;
    counted.sFirst = FirstLineShown(sText);
    counted.bOther = bOther;
    counted.nCount = nCount;
    counted.named.Start(sText, bOther);
    if (pNamed) counted.named.Merge(sText, *pNamed, bOther);
    return &counted;
}

rvMessageCounter::Kind*
rvMessageCounter::Tally(const std::string& sKey, rvMessageKind kind, const std::string& sName,
                        const std::function<std::string(size_t, const std::string&)>& say, bool* pbNew)
{
    // A tally's key cannot be a message's: those hold a \0 or a \1.
    const auto found = _mKindOfKey.find(sKey);
    *pbNew = found == _mKindOfKey.end();
    if (*pbNew && _nTallies >= kMaxTallies) return nullptr;
    if (*pbNew)
    {
        ++_nTallies;
        _mKindOfKey.emplace(sKey, _aKinds.size());
        _aKinds.emplace_back();
        _aKinds.back().kind = kind;
    }
    Kind& counted = *pbNew ? _aKinds.back() : _aKinds[found->second];
    // The first case since its last line gives the words and the name the others are told from.
    if (counted.nCount++ == counted.nCounted)
    {
        counted.say = say;
        counted.sFirstName = sName;
        counted.named.Start(sName, false);
    }
    else
        counted.named.Add(sName, false);
    return &counted;
}

void rvMessageCounter::TakeSaid(const rvMessageCounter& other)
{
    for (const auto& entry : other._mKindOfKey)
    {
        const Kind& said = other._aKinds[entry.second];
        if (said.say || !said.bSaid || !_mKindOfKey.emplace(entry.first, _aKinds.size()).second) continue;
        if (!said.bOther) ++_mKindsOfForm[entry.first.substr(0, entry.first.find('\0'))];
        _aKinds.emplace_back();
        Kind& kind = _aKinds.back();
        kind.kind = said.kind;
        kind.sFormat = said.sFormat;
        kind.sFirst = said.sFirst;
        kind.bOther = said.bOther;
        kind.bSaid = true;
        kind.nCount = kind.nCounted = 1;
        kind.named.Start(said.sFirst, said.bOther);
    }
}

std::string rvMessageCounter::TakeCountLine(Kind& counted, const char* pszWhen, double fNow)
{
    const size_t nOthers = counted.nCount - counted.nCounted;
    std::string sLine = counted.say
                            ? counted.say(nOthers, counted.named.Said(counted.sFirstName))
                            : std::to_string(nOthers) + " more " +
                                  (counted.bOther ? "of the same form (past its first kinds)" : "like it") +
                                  " " + pszWhen + ", not said one by one" +
                                  counted.named.Said(counted.sFirst) + "; the first: " + counted.sFirst;
    counted.nCounted = counted.nCount;
    counted.fLastSaid = fNow;
    if (!counted.say) counted.named.Start(counted.sFirst, counted.bOther);
    return sLine;
}

void rvNamedValues::Start(const std::string& sFirst, bool bOther)
{
    _anSeen.clear();
    _asShown.clear();
    _bPastCount = false;
    _anSeen.insert(ValuesKey(KindOf(sFirst), bOther));
}

void rvNamedValues::Add(const std::string& sText, bool bOther)
{
    const size_t nKey = ValuesKey(KindOf(sText), bOther);
    if (_anSeen.count(nKey)) return;
    if (_anSeen.size() >= kMaxValuesCounted)
    {
        _bPastCount = true;
        return;
    }
    _anSeen.insert(nKey);
    if (_asShown.size() < kMaxValuesNamed) _asShown.push_back(FirstLineShown(sText));
}

void rvNamedValues::Merge(const std::string& sFirst, const rvNamedValues& other, bool bOther)
{
    Add(sFirst, bOther);
    for (const std::string& sText : other._asShown)
        Add(sText, bOther);
    for (size_t nKey : other._anSeen)
    {
        if (_anSeen.count(nKey)) continue;
        if (_anSeen.size() >= kMaxValuesCounted)
        {
            _bPastCount = true;
            break;
        }
        _anSeen.insert(nKey);
    }
    _bPastCount = _bPastCount || other._bPastCount;
}

std::string rvNamedValues::Said(const std::string& sFirst) const
{
    if (_anSeen.size() <= 1 && !_bPastCount) return "";
    const KindAndValues first = KindOf(sFirst);
    std::string sSaid = " (also ";
    for (size_t i = 0; i < _asShown.size(); ++i)
    {
        const KindAndValues other = KindOf(_asShown[i]);
        std::string sShown;
        size_t nShown = 0;
        if (other.sKind == first.sKind)
        {
            // The values in which it differs from the first.
            for (size_t v = 0; v < other.asValues.size(); ++v)
                if (v >= first.asValues.size() || other.asValues[v] != first.asValues[v])
                {
                    sShown += (nShown++ ? ", " : "") + other.asValues[v];
                    if (sShown.size() > kMaxValueShownBytes) break;
                }
        }
        if (nShown == 0)
        {
            // A kind of its own, counted with the first's form (or one that differs past its first
            // line): its line.
            sShown = _asShown[i];
            nShown = 2;
        }
        sShown = FirstLineShown(sShown, kMaxValueShownBytes);
        if (i > 0)
            sSaid += i + 1 == _asShown.size() && _anSeen.size() - 1 == _asShown.size() ? " and " : ", ";
        sSaid += nShown > 1 ? "(" + sShown + ")" : sShown;
    }
    const size_t nMore = _anSeen.size() - 1 - _asShown.size();
    if (nMore > 0 || _bPastCount)
        sSaid += std::string(" and ") + (_bPastCount ? "at least " : "") + std::to_string(nMore) + " more";
    return sSaid + ")";
}

void rvMessageBudget::Fold(rvMessageCounter::Kind& folded)
{
    ++_nFoldedKinds;
    _nFoldedFaults += folded.nCount - folded.nCounted;
    if (folded.kind == rvMessageKind::Error) _foldKind = rvMessageKind::Error;
    folded.bSaid = true;
    folded.sWhole = std::string();
    folded.nCounted = folded.nCount;
    if (!folded.say) folded.named.Start(folded.sFirst, folded.bOther);
}

void rvMessageBudget::FoldLine(const char* pszWhen, rvMessageLines* pLines)
{
    _bFolded = true;
    if (_nFoldedKinds > 0)
        pLines->emplace_back(_foldKind, "... and " + std::to_string(_nFoldedKinds) + " more kinds, " +
                                            std::to_string(_nFoldedFaults) + " faults, " + pszWhen +
                                            ", not said one by one");
}

namespace
{
using Kind = rvMessageCounter::Kind;

// False when the message (standing for nCount of its kind, the others naming what named says) is
// not to be said now in the running load: more of a kind already said, or of a kind past those a
// load says one by one (folded at its end). Outside a load, true.
bool SayDuringLoad(rvMessageKind kind, const char* format, const std::string& text, size_t nCount,
                   const rvNamedValues* pNamed)
{
    std::lock_guard<std::mutex> lock(rvMessageMutex());
    LoadMessages& load = Load();
    if (load.nScopes == 0) return true;
    Kind* pNew = load.kinds.Count(kind, format ? format : "", text, nCount, pNamed);
    if (!pNew || !load.budget.HasRoom()) return false;
    load.budget.Said(0); // a load bounds the kinds it says, not their bytes
    pNew->bSaid = true;
    pNew->nCounted = 1;
    return true;
}

// The lines that end a load: the count of each kind said one by one (the messages' first, then the
// tallies'), and one line for the kinds past them.
rvMessageLines EndOfLoad(LoadMessages& load)
{
    rvMessageLines lines;
    for (const bool bTallies : {false, true})
        for (Kind& counted : load.kinds.Kinds())
        {
            if (bool(counted.say) != bTallies) continue;
            if (!counted.bSaid)
                load.budget.Fold(counted);
            else if (counted.nCount > counted.nCounted)
                lines.emplace_back(counted.kind, load.kinds.TakeCountLine(counted, "in the load", 0.0));
        }
    load.budget.FoldLine("in the load", &lines);
    return lines;
}

// The end of the outermost load (one scope left, which ends): its counts, said.
void EndLoad()
{
    rvMessageLines lines;
    {
        std::lock_guard<std::mutex> lock(rvMessageMutex());
        if (Load().nScopes == 0 || --Load().nScopes > 0) return;
        LoadMessages load;
        std::swap(load, Load());
        // The kinds said one by one, before the end folds the others.
        LastLoad() = rvMessageCounter();
        LastLoad().TakeSaid(load.kinds);
        lines = EndOfLoad(load);
    }
    rvWriteMessageLines(lines);
}

// A process that ends inside a load (a recording run of the loading pass) says its counts.
void EndLoadAtExit()
{
    {
        std::lock_guard<std::mutex> lock(rvMessageMutex());
        if (Load().nScopes == 0) return;
        Load().nScopes = 1;
    }
    EndLoad();
}
} // namespace

rvTallyScope::rvTallyScope()
{
    static const bool s_bAtExit = std::atexit(&EndLoadAtExit) == 0;
    (void)s_bAtExit;
    std::lock_guard<std::mutex> lock(rvMessageMutex());
    ++Load().nScopes;
}

rvTallyScope::~rvTallyScope()
{
    EndLoad();
}

void rvTally(const std::string& key, rvMessageKind kind, const std::function<std::string(size_t nCount)>& say)
{
    rvTally(key, kind, std::string(), [say](size_t nCount, const std::string&) { return say(nCount); });
}

namespace
{
void Tally(const std::string& key, rvMessageKind kind, const std::string& sName,
           const std::function<std::string(size_t nCount, const std::string& sAlso)>& say, bool bToTheEnd)
{
    bool bPastKept = false;
    {
        std::lock_guard<std::mutex> lock(rvMessageMutex());
        LoadMessages& load = Load();
        if (load.nScopes > 0)
        {
            bool bNew = false;
            Kind* pCounted = load.kinds.Tally(key, kind, sName, say, &bNew);
            // A key is one of the kinds a load says one by one, or is folded.
            if (pCounted && bNew && load.budget.HasRoom())
            {
                load.budget.Said(0);
                pCounted->bSaid = true;
            }
            bPastKept = !pCounted;
            if (!bPastKept) return;
        }
    }
    if (!bPastKept && rvFirstTime("tally\n" + key))
    {
        rvReport(kind, "%s", say(1, std::string()).c_str());
        rvTallyDuringPlay(key, kind, sName, say, false, bToTheEnd);
    }
    else if (bPastKept || !rvTallyDuringPlay(key, kind, sName, say, true, bToTheEnd))
        rvReport(kind, "%s", say(1, std::string()).c_str()); // past the keys kept: counted by its kind
}
} // namespace

void rvTally(const std::string& key, rvMessageKind kind, const std::string& sName,
             const std::function<std::string(size_t nCount, const std::string& sAlso)>& say)
{
    Tally(key, kind, sName, say, false);
}

void rvTallyToTheEnd(const std::string& key, rvMessageKind kind, const std::string& sName,
                     const std::function<std::string(size_t nCount, const std::string& sAlso)>& say)
{
    Tally(key, kind, sName, say, true);
}

size_t rvLoadKindsKept()
{
    std::lock_guard<std::mutex> lock(rvMessageMutex());
    return Load().kinds.Kinds().size();
}

std::mutex& rvMessageMutex()
{
    // Never destroyed: a message may be said while the process ends.
    static std::mutex* s_pMutex = new std::mutex();
    return *s_pMutex;
}

bool rvLoadRuns()
{
    return Load().nScopes > 0;
}

const rvMessageCounter& rvLastLoadSaid()
{
    return LastLoad();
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

// A message said, standing for nCount of its kind (the others naming what pNamed says): counted by
// the running load's kinds, and written unless one of its kind was. Outside a load the others are
// said as a count.
void SayText(rvMessageKind kind, const char* format, const std::string& text, size_t nCount = 1,
             const rvNamedValues* pNamed = nullptr)
{
    if (!SayDuringLoad(kind, format, text, nCount, pNamed)) return;
    const rvPlaySaid play = rvSayDuringPlay(kind, format, text, nCount, pNamed);
    if (play == rvPlaySaid::Counted) return;
    WriteLine(kind, text);
    if (nCount == 1 || play == rvPlaySaid::Now) return;
    {
        std::lock_guard<std::mutex> lock(rvMessageMutex());
        if (Load().nScopes > 0) return; // the load counted them
    }
    const std::string sFirst = FirstLineShown(text);
    WriteLine(kind, std::to_string(nCount - 1) + " more like it, not said one by one" +
                        (pNamed ? pNamed->Said(sFirst) : std::string()) + "; the first: " + sFirst);
}
} // namespace

void rvWriteMessageLines(const rvMessageLines& lines)
{
    for (const auto& line : lines)
        WriteLine(line.first, line.second);
}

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
        std::lock_guard<std::mutex> lock(rvMessageMutex());
        if (g_pHolder)
        {
            Kind* pNew = g_pHolder->_held.Count(kind, format ? format : "", text, 1, nullptr);
            if (pNew) pNew->sWhole = std::move(text);
            return;
        }
    }
    SayText(kind, format, text);
}

rvHeldMessages::rvHeldMessages()
{
    std::lock_guard<std::mutex> lock(rvMessageMutex());
    _pOuter = g_pHolder;
    g_pHolder = this;
}

rvHeldMessages::~rvHeldMessages()
{
    Drop();
}

void rvHeldMessages::StopHolding()
{
    std::lock_guard<std::mutex> lock(rvMessageMutex());
    if (!_bHolding) return;
    _bHolding = false;
    // Holders live in scopes: the one that stops holding is the innermost.
    if (g_pHolder == this) g_pHolder = _pOuter;
}

void rvHeldMessages::Drop()
{
    StopHolding();
    _held = rvMessageCounter();
}

void rvHeldMessages::Release()
{
    StopHolding();
    rvMessageCounter held;
    {
        std::lock_guard<std::mutex> lock(rvMessageMutex());
        std::swap(held, _held);
        // An outer holder takes them, to say them in turn.
        if (g_pHolder)
        {
            for (Kind& h : held.Kinds())
            {
                Kind* pNew = g_pHolder->_held.Count(h.kind, h.sFormat, h.sWhole, h.nCount, &h.named);
                if (pNew) pNew->sWhole = std::move(h.sWhole);
            }
            return;
        }
    }
    for (const Kind& h : held.Kinds())
        SayText(h.kind, h.sFormat.empty() ? nullptr : h.sFormat.c_str(), h.sWhole, h.nCount, &h.named);
}

void rvReport(rvMessageKind kind, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    rvReportV(kind, format, args);
    va_end(args);
}
