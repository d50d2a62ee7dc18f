#pragma once
// Between the counting of messages (rvMessage.cpp) and play's schedule (rvPlaySchedule.cpp), and
// private to those two: no other file includes it.
#include "rvMessage.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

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
// others' line then waits a second, or the end of play: bToTheEnd). Nothing outside play; false when
// the case is to be said as a message (past the keys play keeps). Takes the lock.
bool rvTallyDuringPlay(const std::string& key, rvMessageKind kind, const std::string& sName,
                       const std::function<std::string(size_t, const std::string&)>& say, bool bCount,
                       bool bToTheEnd);
