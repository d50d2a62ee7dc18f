#pragma once
// When the messages said while the frames play go out (rvMessage.h tells what is said of them): the
// first of a kind at once while the frame's share and the second's room last, else at the start of a
// later frame; a kind's count line at most once a second; what a second cannot say one by one folded
// into one line; and at the end of play every count left.
#include "rvMessage.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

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
// said nothing of for a second, while the frame's share and the second's room last; once the
// second has no room, what is due is folded into one line. Nothing outside play.
void rvPlayFrame(double fNow);
// What one frame of play writes at most of its messages.
constexpr size_t kMaxPlayBytesAFrame = 4096;
// What play says one by one a second (firsts and counts).
constexpr size_t kMaxPlayLinesASecond = 6;
constexpr size_t kMaxPlayBytesASecond = 12288;

// Between the counting of messages (rvMessage.cpp) and play's schedule (rvPlaySchedule.cpp).

// The lock every count of messages is kept under (the load's, the holders', play's).
std::mutex& rvMessageMutex();
// True while a load runs (under the lock).
bool rvLoadRuns();
// The kinds the last load said one by one (under the lock).
const rvMessageCounter& rvLastLoadSaid();
// Writes the lines on stderr, each at once.
void rvWriteMessageLines(const rvMessageLines& lines);

enum class rvPlaySaid
{
    NotPlaying, // said as outside play
    Now,        // the first of its kind: said now
    Counted,    // counted, or waiting for a frame
};
// A message said while playing, standing for nCount of its kind (the others naming what pNamed
// says): the first of its kind is said now while the frame and the second have room (the firsts
// that wait were met when they had none), else it waits. Takes the lock.
rvPlaySaid rvSayDuringPlay(rvMessageKind kind, const char* format, const std::string& text, size_t nCount,
                           const rvNamedValues* pNamed);
// A case of an rvTally key while playing: counted (bCount), or its first, said now, noted (its
// others' line then waits a second). Nothing outside play; false when the case is to be said as a
// message (past the keys play keeps). Takes the lock.
bool rvTallyDuringPlay(const std::string& key, rvMessageKind kind, const std::string& sName,
                       const std::function<std::string(size_t, const std::string&)>& say, bool bCount);
