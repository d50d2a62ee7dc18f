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
// While the frames play (an rvPlayScope lives, outside a load), each kind of message is said once in
// the same way, the first of a kind in full and the others counted; a kind that keeps coming gives
// one count line at most once a second (rvPlayFrame), and the end of play says what is left:
//
//   morvane: warning: 99999 more like it while playing, not said one by one (also "b", "c" and
//   1 more); the first: fxCircle "a": driver on "FadeIn": expression "0/0" gives NaN at x = 0, ...
//
// A frame writes at most kMaxPlayBytesAFrame bytes of them (a line begun within goes out whole):
// the first of a kind met past them waits for a later frame, and the counts take the rest, so that
// no frame waits for stderr however many faults it meets. Outside a load and play every message is
// said.
#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
// Forgets every key asked for, so that each message is said again (the tests: each test is run
// as a process of its own would run it).
void rvForgetFirstTimes();

// Cases of one kind that a load may meet many times, said once with their count. While a load
// runs (an rvTallyScope lives; scopes nest, and the outermost one's end says what was counted),
// rvTally counts a case of its key and says nothing; at the end each key is said once, kind and
// text from the first case's say, called with the count. Outside a load a case is said at once,
// with a count of 1, the first time its key is met in the process (rvFirstTime); while the frames
// play the others are counted and said with their count (rvPlayScope).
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

// The frames of a run play while one lives (scopes nest): what is said meanwhile outside a load is
// counted by kinds, as above, and the end of the outermost one says every count left (also from
// exit(), when the process ends while one lives). rvTally's cases are counted too: the first said,
// the others said with their count as a kind's are, in the tally's own words.
class rvPlayScope
{
public:
    rvPlayScope();
    ~rvPlayScope();
    rvPlayScope(const rvPlayScope&) = delete;
    rvPlayScope& operator=(const rvPlayScope&) = delete;
};
// A frame begins at fNow (seconds, of any clock that only goes forward): its writing starts again
// from nothing, the first of each kind that waited is said, then each kind's count that has been
// said nothing of for a second. Nothing outside play.
void rvPlayFrame(double fNow);
// What one frame of play writes at most of its messages.
constexpr size_t kMaxPlayBytesAFrame = 4096;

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
    struct Held
    {
        rvMessageKind kind;
        std::string sFormat;
        std::string sText; // the first of its kind
        size_t nCount;
        rvNamedValues named; // what the others name
    };
    void Hold(rvMessageKind kind, const std::string& sFormat, std::string sText, size_t nCount,
              const rvNamedValues* pNamed);
    std::vector<Held> _aHeld;                             // in the order the kinds were first met
    std::unordered_map<std::string, size_t> _mHeldOfKind; // kind's key -> index in _aHeld
    std::unordered_map<std::string, int> _mKindsOfForm;   // kinds told apart per form
    rvHeldMessages* _pOuter = nullptr;
    bool _bHolding = true;
    friend void rvReportV(rvMessageKind, const char*, va_list);
};
