#include "rvPlaySchedule.h"
#include "rvMessageShared.h"

#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using Kind = rvMessageCounter::Kind;

// How long a kind that keeps coming waits between two count lines (seconds).
constexpr double kPlayCountInterval = 1.0;

struct PlayMessages
{
    int nScopes = 0;
    double fNow = 0.0;       // when the current frame began
    double fSecond = -1e300; // when the current second of play began
    rvMessageBudget frame{std::numeric_limits<size_t>::max(), kMaxPlayBytesAFrame};
    rvMessageBudget second{kMaxPlayLinesASecond, kMaxPlayBytesASecond};
    size_t nWaiting = 0;   // kinds whose first waits for a frame
    size_t nNextCount = 0; // the kind whose count a frame looks at first, so that each has its turn
    rvMessageCounter kinds;
};

// Under the lock. Never destroyed: a message may be said while the process ends.
PlayMessages& Play()
{
    static PlayMessages* s_pPlay = new PlayMessages();
    return *s_pPlay;
}

// True while the frames play and no load runs (under the lock).
bool CountingPlay()
{
    return !rvLoadRuns() && Play().nScopes > 0;
}

// The bytes a message takes on stderr.
size_t LineBytes(rvMessageKind kind, const std::string& text)
{
    return std::char_traits<char>::length(rvMessagePrefix(kind)) + text.size() +
           (!text.empty() && text.back() == '\n' ? 0 : 1);
}

void NoteSaid(PlayMessages& play, rvMessageKind kind, const std::string& text)
{
    const size_t nBytes = LineBytes(kind, text);
    play.frame.Said(nBytes);
    play.second.Said(nBytes);
}

// True when a kind has a line due (all of them at the end of play: bAll): its first, waiting, or its
// others, a second after its last line (at the end of play for a tally to the end).
bool Due(const PlayMessages& play, const Kind& counted, bool bAll)
{
    if (!counted.bSaid) return true;
    return counted.nCount > counted.nCounted &&
           (bAll || (!counted.bToTheEnd && play.fNow - counted.fLastSaid >= kPlayCountInterval));
}

// What is due (under the lock): the firsts that wait, in the order they were met, then the counts,
// from where the last frame stopped, each said while the frame's share and the second's room last.
// Once the second has no room, all that is due is folded into one line, and the second says nothing
// more. bAll: the end of play, a second of its own, where every count is due.
rvMessageLines TakeDue(PlayMessages& play, bool bAll)
{
    rvMessageLines lines;
    if (!bAll && play.second.Folded()) return lines;
    std::vector<Kind>& kinds = play.kinds.Kinds();
    bool bFolding = false;
    // False when the frame's share is spent: the rest waits for the next frame.
    auto take = [&](Kind& counted) -> bool
    {
        if (!Due(play, counted, bAll)) return true;
        if (!bFolding && !bAll && !play.frame.HasRoom()) return false;
        bFolding = bFolding || !play.second.HasRoom();
        if (bFolding)
        {
            if (!counted.bSaid) --play.nWaiting;
            play.second.Fold(counted);
            return true;
        }
        if (!counted.bSaid)
        {
            counted.bSaid = true;
            counted.nCounted = 1;
            counted.fLastSaid = play.fNow;
            --play.nWaiting;
            lines.emplace_back(counted.kind, std::move(counted.sWhole));
            counted.sWhole = std::string();
        }
        else
            lines.emplace_back(counted.kind, play.kinds.TakeCountLine(counted, "while playing", play.fNow));
        NoteSaid(play, lines.back().first, lines.back().second);
        return true;
    };
    for (size_t i = 0; i < kinds.size() && play.nWaiting > 0; ++i)
        if (!kinds[i].bSaid && !take(kinds[i])) return lines;
    if (play.nWaiting > 0 && !bFolding) return lines;
    // The kinds take turns; at the end of play the messages' counts come before the tallies'.
    const size_t nAll = kinds.size(), nFirst = play.nNextCount;
    for (const bool bTallies : {false, true})
    {
        for (size_t n = 0; n < nAll; ++n)
        {
            const size_t i = (nFirst + n) % nAll;
            if (bAll && bool(kinds[i].say) != bTallies) continue;
            const bool bOneByOne = !bFolding;
            if (!take(kinds[i])) return lines;
            if (bOneByOne && !bFolding) play.nNextCount = (i + 1) % nAll;
        }
        if (!bAll) break;
    }
    if (bFolding) play.second.FoldLine("while playing", &lines);
    return lines;
}

// The end of the outermost play (one scope left, which ends): what waits and every count, said.
void EndPlay()
{
    rvMessageLines lines;
    {
        std::lock_guard<std::mutex> lock(rvMessageMutex());
        PlayMessages& play = Play();
        if (play.nScopes == 0) return;
        if (--play.nScopes > 0) return;
        play.second.Start();
        lines = TakeDue(play, true);
        play = PlayMessages();
    }
    rvWriteMessageLines(lines);
}

// A process that ends inside play (exit() from a library) says what is left.
void EndPlayAtExit()
{
    {
        std::lock_guard<std::mutex> lock(rvMessageMutex());
        if (Play().nScopes == 0) return;
        Play().nScopes = 1;
    }
    EndPlay();
}
} // namespace

rvPlaySaid rvSayDuringPlay(rvMessageKind kind, const char* format, const std::string& text, size_t nCount,
                           const rvNamedValues* pNamed)
{
    std::lock_guard<std::mutex> lock(rvMessageMutex());
    if (!CountingPlay()) return rvPlaySaid::NotPlaying;
    PlayMessages& play = Play();
    Kind* pNew = play.kinds.Count(kind, format ? format : "", text, nCount, pNamed);
    if (!pNew) return rvPlaySaid::Counted;
    pNew->fLastSaid = play.fNow;
    if (play.nWaiting == 0 && play.frame.HasRoom() && play.second.HasRoom())
    {
        pNew->bSaid = true;
        pNew->nCounted = 1;
        NoteSaid(play, kind, text);
        return rvPlaySaid::Now;
    }
    pNew->sWhole = text;
    ++play.nWaiting;
    return rvPlaySaid::Counted;
}

bool rvTallyDuringPlay(const std::string& key, rvMessageKind kind, const std::string& sName,
                       const std::function<std::string(size_t, const std::string&)>& say, bool bCount,
                       bool bToTheEnd)
{
    std::lock_guard<std::mutex> lock(rvMessageMutex());
    if (!CountingPlay()) return true;
    PlayMessages& play = Play();
    bool bNew = false;
    Kind* pCounted = play.kinds.Tally(key, kind, sName, say, &bNew);
    if (!pCounted) return !bCount;
    if (bNew)
    {
        pCounted->bSaid = true;
        pCounted->bToTheEnd = bToTheEnd;
        // Its first said before play: the others' line is due at once.
        pCounted->fLastSaid = bCount ? -std::numeric_limits<double>::infinity() : play.fNow;
    }
    // The case said now is none of the others.
    if (!bCount) --pCounted->nCount;
    return true;
}

rvPlayScope::rvPlayScope()
{
    static const bool s_bAtExit = std::atexit(&EndPlayAtExit) == 0;
    (void)s_bAtExit;
    std::lock_guard<std::mutex> lock(rvMessageMutex());
    if (Play().nScopes++ == 0) Play().kinds.TakeSaid(rvLastLoadSaid());
}

rvPlayScope::~rvPlayScope()
{
    EndPlay();
}

void rvPlayFrame(double fNow)
{
    rvMessageLines lines;
    {
        std::lock_guard<std::mutex> lock(rvMessageMutex());
        PlayMessages& play = Play();
        if (play.nScopes == 0) return;
        play.fNow = fNow;
        play.frame.Start();
        if (fNow - play.fSecond >= 1.0)
        {
            play.fSecond = fNow;
            play.second.Start();
        }
        lines = TakeDue(play, false);
    }
    rvWriteMessageLines(lines);
}
