#pragma once
// Every error and warning the program reports goes through rvReport: one line (or more, for a
// compiler log) on stderr, never stdout, with one prefix scheme:
//
//   morvane: error: <text>
//   morvane: warning: <text>
//
// A text that already ends with a newline gets no second one. Used by the platform stand-ins,
// the engine and the program alike.
//
// While a load runs (an rvTallyScope lives), each kind of message is said once: the first of a
// kind in full, the others counted, and at the end of the outermost load one line per kind met
// more than once gives their count, the other values they name (each distinct one once: the first
// sixteen, then how many more) and the first one's (first) line:
//
//   morvane: warning: 3 more like it in the load, not said one by one (also (item 1, "fxBar"),
//   item 2 and (item 3, "fxBaz")); the first: timeline "t.seq": item 0: effect class "fxFoo" is
//   unknown; skipped
//
// A message's values are what its fault names: each quoted name or value ("...", as rvQuoted and
// JSON write them) and each number. Its kind is the message's kind (error, warning), its format
// and its text with each value replaced by a mark of its type (quoted, number); kept in the kind
// as part of what the fault is: the words true, false and null, the name of an attribute (a
// quoted name after "attribute " or a driver's "on "), and the place of a named item or driver
// ("item 3 (\"Ring\", fxCircle)", "driver 0 on \"Radius\"": the number taken out, and no value).
// An item or driver without a name (none follows its number, or "" does) is named by its place:
// "item 3" is then a value, of a type of its own (a named and a nameless item are two kinds), so
// that the count line locates each: `(also item 2, item 5 and 3 more)`. A value that differs in several
// places is named with them in parentheses; the values the count line names are the ones that
// differ from the first's. A format tells at most 32 kinds apart per load; its further kinds are
// counted together (values of ever new shapes, a JSON value shown whole, do not make a line each),
// each of them named by its line. Of each kind 1024 distinct values are told apart at most (past
// them: "at least N more").
//
// While the frames play (an rvPlayScope lives, outside a load: rvPlaySchedule.h), each kind of
// message is said once in the same way, the first of a kind in full and the others counted; a kind
// that keeps coming gives one count line at most once a second (rvPlayFrame), and the end of play
// says what is left:
//
//   morvane: warning: 99999 more like it while playing, not said one by one (also "b", "c" and
//   1 more); the first: fxCircle "a": driver on "FadeIn": expression "0/0" gives NaN at x = 0, ...
//
// A frame writes at most kMaxPlayBytesAFrame bytes of them (a line begun within goes out whole):
// the first of a kind met past them waits for a later frame, and the counts take the rest, so that
// no frame waits for stderr however many faults it meets. Outside a load and play every message is
// said.
//
// However many kinds there are, what is said one by one is bounded in all: a load says at most
// kMaxKindsSaidALoad kinds one by one (each its first at once and its count at the end), and play at
// most kMaxPlayLinesASecond lines (firsts and counts alike, in turn) and kMaxPlayBytesASecond bytes
// a second, and as many more at its end. What does not fit is folded into one line that says how
// many kinds and faults it holds, and each kind folded counts from there (its next count line says
// only those met since, so that every fault is counted once):
//
//   morvane: warning: ... and 988 more kinds, 4940 faults, while playing, not said one by one
//
// The load and each second and frame of play keep these bounds in one type (rvMessageBudget). A load
// and play each keep the counts of rvMessageCounter::kMaxTallies rvTally keys; the cases of further
// keys are said as messages (in their words for a count of 1), counted by their kinds, so that a load
// of ever new keys holds a bounded few.
//
// The play that follows a load counts the kinds the load said one by one as said (the player's
// loading pass and its frames: a fault said while loading is not said again, its others in play
// counted). So a load writes at most 2 * 12 + 1 lines of its messages, and play at most 7 lines and
// 12 kB a second (a line begun within goes out whole; a fold line besides), whatever the number of
// kinds. The player's loading pass, its rehearsal of the first frames included, is one load
// (rvLoader::End opens one of its own too).
#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "rvEscape.h" // rvQuoted, rvEscaped: what a message names, as it shows it

enum class rvMessageKind
{
    Error,
    Warning,
};

// Prefix of a kind: "morvane: error: " or "morvane: warning: ".
const char* rvMessagePrefix(rvMessageKind kind);

// printf-style message of the given kind on stderr, flushed at once.
void rvReport(rvMessageKind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same with the arguments of a variadic caller.
void rvReportV(rvMessageKind kind, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

// True the first time a key is asked for in this process: a message said once per process (not
// once per frame or per effect) asks with its own key. Safe from any thread.
bool rvFirstTime(const std::string& key);
// Forgets every key asked for, and the kinds the last load said, so that each message is said
// again (the tests: each test is run as a process of its own would run it).
void rvForgetFirstTimes();

// Cases of one kind that a load may meet many times, said once with their count. While a load
// runs (an rvTallyScope lives; scopes nest, and the outermost one's end says what was counted),
// rvTally counts a case of its key and says nothing; at the end each key is said once, kind and
// text from the first case's say, called with the count (a key is one of the kinds the load says
// one by one, or is folded with those past them). Outside a load a case is said at once,
// with a count of 1, the first time its key is met in the process (rvFirstTime); while the frames
// play the others are counted and said with their count (rvPlayScope). Past the keys a load or play
// keeps (rvMessageCounter::kMaxTallies), a case is said as a message of its words for a count of 1.
class rvTallyScope
{
public:
    rvTallyScope();
    ~rvTallyScope();
    rvTallyScope(const rvTallyScope&) = delete;
    rvTallyScope& operator=(const rvTallyScope&) = delete;
};
void rvTally(const std::string& key, rvMessageKind kind,
             const std::function<std::string(size_t nCount)>& say);
// The same for cases that each name what they are about (sName, `fxText "t2"`): say is also
// given what the others name besides the first (` (also "t3", "t4" and 3 more)`, or "" when they
// name nothing else), as a load's count of a kind names them.
void rvTally(const std::string& key, rvMessageKind kind, const std::string& sName,
             const std::function<std::string(size_t nCount, const std::string& sAlso)>& say);
// The same for cases that keep coming for as long as the frames play, each of something new (items
// that come and go, each met once): play says the first at once and the others' count at its end
// only, not once a second, so that a play of any length says them in two lines.
void rvTallyToTheEnd(const std::string& key, rvMessageKind kind, const std::string& sName,
                     const std::function<std::string(size_t nCount, const std::string& sAlso)>& say);

// The kinds a load says one by one (rvMessageBudget).
constexpr size_t kMaxKindsSaidALoad = 12;

// The kinds the running load keeps (its messages' and its tallies'), 0 outside a load: bounded
// however many kinds and keys it meets (the tests look).
size_t rvLoadKindsKept();

// What the other messages of a kind name besides the first (their values, as a load's kinds take
// them out), told apart up to a bound: the first several kept to be named, the others counted.
class rvNamedValues
{
public:
    // Starts again, with the first message of the kind (bOther: of the kinds of a form counted
    // together, told apart by kind too).
    void Start(const std::string& sFirst, bool bOther);
    // One more message of the kind.
    void Add(const std::string& sText, bool bOther);
    // The messages of a kind counted elsewhere (sFirst, then those other names).
    void Merge(const std::string& sFirst, const rvNamedValues& other, bool bOther);
    // ` (also "fxBar", "fxBaz" and 3 more)`: the values in which the others differ from the first
    // (sFirst), each distinct one once, the first several named; "" when they name nothing else.
    std::string Said(const std::string& sFirst) const;

private:
    std::unordered_set<size_t> _anSeen; // the distinct values met, the first's included
    std::vector<std::string> _asShown;  // the first line of the first of each, the first several
    bool _bPastCount = false;           // more were met than _anSeen tells apart
};

// The count of messages by kinds that a load, a holder of messages and play each keep: the first of
// a kind kept (said, or to be said), the others counted and what they name told apart
// (rvNamedValues); an rvTally key is a kind of its own, said in its own words. What is said of the
// kinds, and when, is its keeper's (rvMessage.cpp).
class rvMessageCounter
{
public:
    struct Kind
    {
        rvMessageKind kind = rvMessageKind::Warning;
        std::string sFormat; // the first's format ("" when it had none)
        std::string sWhole;  // the first message whole, while it waits to be said
        std::string sFirst;  // its first line, as the count's line repeats it
        bool bOther = false; // the kinds of one form past the first several, counted together
        bool bSaid = false;  // its first said, or folded
        size_t nCount = 0;   // met, the first included
        size_t nCounted = 0; // said: the first, and those of its count lines and folds
        rvNamedValues named; // what those since its last line name
        double fLastSaid = 0.0;
        // An rvTally key's words, and what the first case since its last line names.
        std::function<std::string(size_t nCount, const std::string& sAlso)> say;
        std::string sFirstName;
        bool bToTheEnd = false; // an rvTallyToTheEnd key: its count waits for the end of play
    };
    // Counts a message that stands for nCount of its kind (the others naming what pNamed says): in
    // its kind when one was met (null returned), else in a new kind, returned.
    Kind* Count(rvMessageKind kind, const std::string& sFormat, const std::string& sText, size_t nCount,
                const rvNamedValues* pNamed);
    // The rvTally keys one count keeps: the cases of further keys are said as messages.
    static constexpr size_t kMaxTallies = 64;
    // Counts a case of an rvTally key, naming sName, in its kind (*pbNew set when new); null past
    // kMaxTallies keys (the case not counted).
    Kind* Tally(const std::string& sKey, rvMessageKind kind, const std::string& sName,
                const std::function<std::string(size_t, const std::string&)>& say, bool* pbNew);
    // The line that says a kind's others since its last line (pszWhen: "in the load", "while
    // playing"), and notes them said.
    std::string TakeCountLine(Kind& counted, const char* pszWhen, double fNow);
    // Takes in the kinds another count said (messages, not tallies), as said here with nothing
    // left to count.
    void TakeSaid(const rvMessageCounter& other);
    std::vector<Kind>& Kinds() { return _aKinds; }
    bool Empty() const { return _aKinds.empty(); }

private:
    std::vector<Kind> _aKinds;                           // in the order the kinds were first met
    std::unordered_map<std::string, size_t> _mKindOfKey; // kind's key -> index in _aKinds
    std::unordered_map<std::string, int> _mKindsOfForm;  // kinds told apart per form
    size_t _nTallies = 0;
};

// Lines of messages to write, each with its kind.
using rvMessageLines = std::vector<std::pair<rvMessageKind, std::string>>;

// What a phase of the messages may say one by one, and what it folds: a load the firsts of
// kMaxKindsSaidALoad kinds, a second of play kMaxPlayLinesASecond lines and kMaxPlayBytesASecond
// bytes, a frame of play kMaxPlayBytesAFrame bytes. A line begun while there is room goes out whole
// (the bound is looked at before a line, not within it). Once there is none, the kinds that have a
// line due are folded (Fold) into one line of how many kinds and faults (FoldLine), and the phase
// says nothing more one by one till it starts again (Start).
class rvMessageBudget
{
public:
    constexpr rvMessageBudget(size_t nMaxLines, size_t nMaxBytes)
        : _nMaxLines(nMaxLines), _nMaxBytes(nMaxBytes)
    {
    }
    // Room for one more line one by one.
    bool HasRoom() const { return !_bFolded && _nLines < _nMaxLines && _nBytes < _nMaxBytes; }
    // A line of nBytes said one by one.
    void Said(size_t nBytes)
    {
        ++_nLines;
        _nBytes += nBytes;
    }
    // Takes a kind's unsaid messages into the fold: they are said from here on. Its last line stays
    // when it was: a kind folded has its turn in the next second as much as the others.
    void Fold(rvMessageCounter::Kind& folded);
    // The fold's line, when it holds any (pszWhen: "in the load", "while playing"); the phase says
    // nothing more one by one.
    void FoldLine(const char* pszWhen, rvMessageLines* pLines);
    bool Folded() const { return _bFolded; }
    // Starts again from nothing.
    void Start() { *this = rvMessageBudget(_nMaxLines, _nMaxBytes); }

private:
    size_t _nMaxLines, _nMaxBytes;
    size_t _nLines = 0, _nBytes = 0; // said one by one
    size_t _nFoldedKinds = 0, _nFoldedFaults = 0;
    rvMessageKind _foldKind = rvMessageKind::Warning; // an error when one folded is
    bool _bFolded = false;
};

// While one lives, what rvReport is asked to say is kept instead: a load that makes its effects
// while it still reads its file says what they met once the file is known to read (Release), and
// nothing of a file it then refuses (the holder ends unreleased). Messages are kept by kinds, as a
// load counts them (the first of a kind whole, the others counted), so that a file of millions of
// faulty items holds a few lines; released inside a load (an rvTallyScope lives), they are said and
// counted as if said then, in the order their kinds were first met. Holders nest, the innermost one
// holding; a holder released inside another hands its messages to it.
class rvHeldMessages
{
public:
    rvHeldMessages();
    ~rvHeldMessages(); // what is still held is dropped
    rvHeldMessages(const rvHeldMessages&) = delete;
    rvHeldMessages& operator=(const rvHeldMessages&) = delete;
    // Holds no more of what is said from now on; what is held stays, to be released or dropped.
    void StopHolding();
    // Says what is held, and holds no more.
    void Release();
    // Drops what is held, and holds no more.
    void Drop();

private:
    rvMessageCounter _held;
    rvHeldMessages* _pOuter = nullptr;
    bool _bHolding = true;
    friend void rvReportV(rvMessageKind, const char*, va_list);
};
