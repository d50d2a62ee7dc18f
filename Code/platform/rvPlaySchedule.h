#pragma once
// When the messages said while the frames play go out (rvMessage.h tells what is said of them): the
// first of a kind at once while the frame's share and the second's room last, else at the start of a
// later frame; a kind's count line at most once a second; what a second cannot say one by one folded
// into one line; and at the end of play every count left.
#include "rvMessage.h"

#include <cstddef>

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
