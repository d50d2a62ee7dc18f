#include "rvMessage.h"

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

void rvForgetFirstTimes()
{
    std::lock_guard<std::mutex> lock(g_firstMutex);
    FirstTimes().clear();
}

// Names and texts as messages show them (rvQuoted, rvEscaped): rvEscape.cpp.

namespace
{
struct Tally
{
    rvMessageKind kind;
    std::function<std::string(size_t, const std::string&)> say;
    size_t nCount;
    std::string sFirstName; // what the first case names, and what the others name besides it
    rvNamedValues named;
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
    rvNamedValues named;
};
// Kinds told apart per form (format) and load: past them the form's further kinds are counted as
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

bool EndsWith(const std::string& s, const char* pszEnd)
{
    const size_t n = std::char_traits<char>::length(pszEnd);
    return s.size() >= n && s.compare(s.size() - n, n, pszEnd) == 0;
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
            if (EndsWith(kind, "attribute ") || EndsWith(kind, "driver # on ") ||
                EndsWith(kind, "driver on "))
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
        const char* pszPlace = EndsWith(kind, "item ")     ? "item "
                               : EndsWith(kind, "driver ") ? "driver "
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

template <typename IndexOfKey>
std::string KeyOf(const std::string& sForm, const std::string& sKind, const IndexOfKey& indexOfKey,
                  std::unordered_map<std::string, int>& kindsOfForm, bool* pbOther)
{
    std::string sKey = sForm + '\0' + sKind;
    *pbOther = false;
    if (indexOfKey.find(sKey) == indexOfKey.end() && kindsOfForm[sForm] >= kMaxKindsOfAForm)
    {
        sKey = sForm + '\1';
        *pbOther = true;
    }
    return sKey;
}

// Counts a message (standing for nCount of its kind, the others naming what pNamed says) by the
// kinds of a load, a holder or play (Counted has nCount and named): in its kind's entry when there
// is one (null returned), else in a new one that make(bOther) makes, added in the order the kinds
// were first met, and returned.
template <typename Counted, typename Make>
Counted* CountByKind(std::vector<Counted>& counted, std::unordered_map<std::string, size_t>& indexOfKey,
                     std::unordered_map<std::string, int>& kindsOfForm, const std::string& sForm,
                     const std::string& text, size_t nCount, const rvNamedValues* pNamed, const Make& make)
{
    bool bOther = false;
    const std::string sKey = KeyOf(sForm, KindOf(text).sKind, indexOfKey, kindsOfForm, &bOther);
    const auto found = indexOfKey.find(sKey);
    if (found != indexOfKey.end())
    {
        Counted& kind = counted[found->second];
        kind.nCount += nCount;
        if (pNamed)
            kind.named.Merge(text, *pNamed, bOther);
        else
            kind.named.Add(text, bOther);
        return nullptr;
    }
    if (!bOther) ++kindsOfForm[sForm];
    indexOfKey.emplace(sKey, counted.size());
    counted.push_back(make(bOther));
    Counted& kind = counted.back();
    kind.named.Start(text, bOther);
    if (pNamed) kind.named.Merge(text, *pNamed, bOther);
    return &kind;
}
} // namespace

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

namespace
{
// False when the message (standing for nCount of its kind, the others naming what named says) is
// more of a kind already said in the running load: it is then counted, not said. Outside a load,
// true.
bool SayDuringLoad(rvMessageKind kind, const char* format, const std::string& text, size_t nCount,
                   const rvNamedValues* pNamed)
{
    std::lock_guard<std::mutex> lock(g_tallyMutex);
    if (g_nTallyScopes == 0) return true;
    LoadMessages& load = Load();
    const auto make = [&](bool bOther) { return Repeat{kind, FirstLineShown(text), nCount, bOther, {}}; };
    return CountByKind(load.repeats, load.repeatOfKey, load.kindsOfForm, FormOf(kind, format), text, nCount,
                       pNamed, make) != nullptr;
}
} // namespace

namespace
{
// A kind of message said while playing: the first said in full (at once, or by the first frame with
// room for it), the others counted till their line.
struct PlayKind
{
    rvMessageKind kind;
    std::string sWaiting; // the first message whole, while it waits for a frame to say it
    std::string sFirst;   // its first line, as the count's line repeats it
    bool bSaid;
    bool bOther;         // the kinds of one form past kMaxKindsOfAForm, counted together
    size_t nCount;       // met, the first included
    size_t nCounted;     // said: the first and those of the count lines
    rvNamedValues named; // what those since the last line name
    double fLastSaid;    // when the kind's last line was said
};

// An rvTally key met while playing: its cases counted since its last line (the say and name of the
// first of them), said in its own words.
struct PlayTally
{
    std::string sKey;
    Tally tally;
    double fLastSaid;
};
// rvTally keys told apart while playing; the cases of further keys are said as messages, counted by
// their kinds.
constexpr size_t kMaxPlayTallies = 64;
// How long a kind that keeps coming waits between two count lines (seconds).
constexpr double kPlayCountInterval = 1.0;

struct PlayMessages
{
    int nScopes = 0;
    double fNow = 0.0;           // when the current frame began
    size_t nFrameBytes = 0;      // written in the current frame
    size_t nWaiting = 0;         // kinds whose first waits for a frame
    size_t nNextCount = 0;       // the kind whose count a frame looks at first, so that each has its turn
    std::vector<PlayKind> kinds; // in the order the kinds were first met
    std::unordered_map<std::string, size_t> kindOfKey; // kind's key -> index in kinds
    std::unordered_map<std::string, int> kindsOfForm;  // form's key -> kinds told apart
    std::vector<PlayTally> tallies;
};

// Under g_tallyMutex. Never destroyed: a message may be said while the process ends.
PlayMessages& Play()
{
    static PlayMessages* s_pPlay = new PlayMessages();
    return *s_pPlay;
}

// True while the frames play and no load runs (under g_tallyMutex).
bool CountingPlay()
{
    return g_nTallyScopes == 0 && Play().nScopes > 0;
}

// The bytes a message takes on stderr.
size_t LineBytes(rvMessageKind kind, const std::string& text)
{
    return std::char_traits<char>::length(rvMessagePrefix(kind)) + text.size() +
           (!text.empty() && text.back() == '\n' ? 0 : 1);
}

std::string PlayCountLine(const PlayKind& said)
{
    return std::to_string(said.nCount - said.nCounted) + " more " +
           (said.bOther ? "of the same form (past its first kinds)" : "like it") +
           " while playing, not said one by one" + said.named.Said(said.sFirst) +
           "; the first: " + said.sFirst;
}

std::string TallyLine(const Tally& tally)
{
    return tally.say(tally.nCount, tally.named.Said(tally.sFirstName));
}

using Lines = std::vector<std::pair<rvMessageKind, std::string>>;

// The lines of a kind due in this frame (all of them at the end of play: bAll), taken from it.
void TakeDue(PlayMessages& play, PlayKind& said, bool bAll, Lines* pLines)
{
    if (!said.bSaid)
    {
        said.bSaid = true;
        said.nCounted = 1;
        --play.nWaiting;
        said.fLastSaid = play.fNow;
        pLines->emplace_back(said.kind, std::move(said.sWaiting));
        said.sWaiting = std::string();
        play.nFrameBytes += LineBytes(said.kind, pLines->back().second);
        if (!bAll) return;
    }
    if (said.nCount == said.nCounted || (!bAll && play.fNow - said.fLastSaid < kPlayCountInterval)) return;
    pLines->emplace_back(said.kind, PlayCountLine(said));
    play.nFrameBytes += LineBytes(said.kind, pLines->back().second);
    said.nCounted = said.nCount;
    said.named.Start(said.sFirst, said.bOther);
    said.fLastSaid = play.fNow;
}

void TakeDue(PlayMessages& play, PlayTally& counted, bool bAll, Lines* pLines)
{
    Tally& tally = counted.tally;
    if (tally.nCount == 0 || (!bAll && play.fNow - counted.fLastSaid < kPlayCountInterval)) return;
    pLines->emplace_back(tally.kind, TallyLine(tally));
    play.nFrameBytes += LineBytes(tally.kind, pLines->back().second);
    tally.nCount = 0;
    counted.fLastSaid = play.fNow;
}

// What is due in this frame, within what a frame writes (under g_tallyMutex): the firsts that wait,
// in the order they were met, then the counts, from where the last frame stopped.
Lines TakeDueInFrame(PlayMessages& play)
{
    Lines lines;
    auto roomLeft = [&play] { return play.nFrameBytes < kMaxPlayBytesAFrame; };
    for (size_t i = 0; i < play.kinds.size() && play.nWaiting > 0 && roomLeft(); ++i)
        if (!play.kinds[i].bSaid) TakeDue(play, play.kinds[i], false, &lines);
    if (play.nWaiting > 0) return lines;
    // The kinds and then the tallies, as one round.
    const size_t nAll = play.kinds.size() + play.tallies.size(), nFirst = play.nNextCount;
    for (size_t n = 0; n < nAll && roomLeft(); ++n)
    {
        const size_t i = (nFirst + n) % nAll;
        if (i < play.kinds.size())
            TakeDue(play, play.kinds[i], false, &lines);
        else
            TakeDue(play, play.tallies[i - play.kinds.size()], false, &lines);
        play.nNextCount = (i + 1) % nAll;
    }
    return lines;
}

enum class PlaySaid
{
    NotPlaying, // said as outside play
    Now,        // the first of its kind: said now
    Counted,    // counted, or waiting for a frame
};

// A message said while playing, standing for nCount of its kind (the others naming what pNamed
// says): the first of its kind is said now while the frame has room (the firsts that wait were met
// when it had none), else it waits.
PlaySaid SayDuringPlay(rvMessageKind kind, const char* format, const std::string& text, size_t nCount,
                       const rvNamedValues* pNamed)
{
    std::lock_guard<std::mutex> lock(g_tallyMutex);
    if (!CountingPlay()) return PlaySaid::NotPlaying;
    PlayMessages& play = Play();
    const auto make = [&](bool bOther)
    { return PlayKind{kind, std::string(), FirstLineShown(text), false, bOther, nCount, 0, {}, play.fNow}; };
    PlayKind* pNew = CountByKind(play.kinds, play.kindOfKey, play.kindsOfForm, FormOf(kind, format), text,
                                 nCount, pNamed, make);
    if (!pNew) return PlaySaid::Counted;
    if (play.nFrameBytes < kMaxPlayBytesAFrame)
    {
        pNew->bSaid = true;
        pNew->nCounted = 1;
        play.nFrameBytes += LineBytes(kind, text);
        return PlaySaid::Now;
    }
    pNew->sWaiting = text;
    ++play.nWaiting;
    return PlaySaid::Counted;
}

// A case of an rvTally key while playing: counted (bCount), or its first, said now, noted (its others'
// line then waits a second). Nothing outside play; false when the case is to be said as a message
// (past the keys play tells apart).
bool TallyDuringPlay(const std::string& key, rvMessageKind kind, const std::string& sName,
                     const std::function<std::string(size_t, const std::string&)>& say, bool bCount)
{
    std::lock_guard<std::mutex> lock(g_tallyMutex);
    if (!CountingPlay()) return true;
    PlayMessages& play = Play();
    auto found = std::find_if(play.tallies.begin(), play.tallies.end(),
                              [&key](const PlayTally& counted) { return counted.sKey == key; });
    if (found == play.tallies.end())
    {
        if (play.tallies.size() >= kMaxPlayTallies) return !bCount;
        // Its first said before play: the others' line is due at once.
        const double fLastSaid = bCount ? -std::numeric_limits<double>::infinity() : play.fNow;
        play.tallies.push_back(PlayTally{key, Tally{kind, say, 0, sName, {}}, fLastSaid});
        found = play.tallies.end() - 1;
    }
    if (!bCount) return true;
    Tally& tally = found->tally;
    if (tally.nCount++ == 0)
    {
        tally.say = say;
        tally.sFirstName = sName;
        tally.named.Start(sName, false);
    }
    else
        tally.named.Add(sName, false);
    return true;
}

void WriteLines(const Lines& lines);

// The end of the outermost play (one scope left, which ends): what waits and every count, said.
void EndPlay()
{
    Lines lines;
    {
        std::lock_guard<std::mutex> lock(g_tallyMutex);
        PlayMessages& play = Play();
        if (play.nScopes == 0) return;
        if (--play.nScopes > 0) return;
        for (PlayKind& said : play.kinds)
            TakeDue(play, said, true, &lines);
        for (PlayTally& tally : play.tallies)
            TakeDue(play, tally, true, &lines);
        play = PlayMessages();
    }
    WriteLines(lines);
}

// A process that ends inside play (exit() from a library) says what is left.
void EndPlayAtExit()
{
    {
        std::lock_guard<std::mutex> lock(g_tallyMutex);
        if (Play().nScopes == 0) return;
        Play().nScopes = 1;
    }
    EndPlay();
}
} // namespace

rvPlayScope::rvPlayScope()
{
    static const bool s_bAtExit = std::atexit(&EndPlayAtExit) == 0;
    (void)s_bAtExit;
    std::lock_guard<std::mutex> lock(g_tallyMutex);
    ++Play().nScopes;
}

rvPlayScope::~rvPlayScope()
{
    EndPlay();
}

void rvPlayFrame(double fNow)
{
    Lines lines;
    {
        std::lock_guard<std::mutex> lock(g_tallyMutex);
        PlayMessages& play = Play();
        if (play.nScopes == 0) return;
        play.fNow = fNow;
        play.nFrameBytes = 0;
        lines = TakeDueInFrame(play);
    }
    WriteLines(lines);
}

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
            rvReport(repeat.kind, "%zu more %s in the load, not said one by one%s; the first: %s",
                     repeat.nCount - 1, repeat.bOther ? "of the same form (past its first kinds)" : "like it",
                     repeat.named.Said(repeat.sFirst).c_str(), repeat.sFirst.c_str());
    for (const auto& entry : said.tallies)
    {
        const Tally& tally = entry.second;
        rvReport(tally.kind, "%s", TallyLine(tally).c_str());
    }
}

void rvTally(const std::string& key, rvMessageKind kind, const std::function<std::string(size_t nCount)>& say)
{
    rvTally(key, kind, std::string(), [say](size_t nCount, const std::string&) { return say(nCount); });
}

void rvTally(const std::string& key, rvMessageKind kind, const std::string& sName,
             const std::function<std::string(size_t nCount, const std::string& sAlso)>& say)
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
                    entry.second.named.Add(sName, false);
                    return;
                }
            Tally tally{kind, say, 1, sName, {}};
            tally.named.Start(sName, false);
            tallies.push_back({key, std::move(tally)});
            return;
        }
    }
    if (rvFirstTime("tally\n" + key))
    {
        rvReport(kind, "%s", say(1, std::string()).c_str());
        TallyDuringPlay(key, kind, sName, say, false);
    }
    else if (!TallyDuringPlay(key, kind, sName, say, true))
        rvReport(kind, "%s", say(1, std::string()).c_str()); // past the tallies play tells apart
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

void WriteLines(const Lines& lines)
{
    for (const auto& line : lines)
        WriteLine(line.first, line.second);
}

// A message said, standing for nCount of its kind (the others naming what pNamed says): counted by
// the running load's kinds, and written unless one of its kind was. Outside a load the others are
// said as a count.
void SayText(rvMessageKind kind, const char* format, const std::string& text, size_t nCount = 1,
             const rvNamedValues* pNamed = nullptr)
{
    if (!SayDuringLoad(kind, format, text, nCount, pNamed)) return;
    const PlaySaid play = SayDuringPlay(kind, format, text, nCount, pNamed);
    if (play == PlaySaid::Counted) return;
    WriteLine(kind, text);
    if (nCount == 1 || play == PlaySaid::Now) return;
    {
        std::lock_guard<std::mutex> lock(g_tallyMutex);
        if (g_nTallyScopes > 0) return; // the load counted them
    }
    const std::string sFirst = FirstLineShown(text);
    WriteLine(kind, std::to_string(nCount - 1) + " more like it, not said one by one" +
                        (pNamed ? pNamed->Said(sFirst) : std::string()) + "; the first: " + sFirst);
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
            g_pHolder->Hold(kind, format ? format : "", std::move(text), 1, nullptr);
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
void rvHeldMessages::Hold(rvMessageKind kind, const std::string& sFormat, std::string sText, size_t nCount,
                          const rvNamedValues* pNamed)
{
    const auto make = [&](bool) { return Held{kind, sFormat, sText, nCount, {}}; };
    CountByKind(_aHeld, _mHeldOfKind, _mKindsOfForm, FormOf(kind, sFormat.c_str()), sText, nCount, pNamed,
                make);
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
                g_pHolder->Hold(h.kind, h.sFormat, std::move(h.sText), h.nCount, &h.named);
            return;
        }
    }
    for (const Held& h : held)
        SayText(h.kind, h.sFormat.empty() ? nullptr : h.sFormat.c_str(), h.sText, h.nCount, &h.named);
}

void rvReport(rvMessageKind kind, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    rvReportV(kind, format, args);
    va_end(args);
}
