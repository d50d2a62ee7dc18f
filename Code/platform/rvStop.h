#pragma once
// Stopping the player when it is asked to: SIGINT (Ctrl+C) and SIGTERM, and a window close or
// Escape. Every one takes the path of the demo's own end: the loading pass stops between two of
// its steps (a file read, an item made, an effect's Init, drivers and keys), a frame of play
// between two of its items, the frame loop at the end of its frame, then the timeline is driven
// down (music closed, GPU resources released) and main returns.
namespace rvStop
{
// Installs handlers for SIGINT and SIGTERM that only note the signal, and stay installed. A
// signal that comes again soon after the first is ignored: `timeout` sends SIGTERM to the player
// and again to its process group, and the stop under way must still write what it writes (the
// frame log). One that comes kForcedExitAfterSeconds or more after the first (a user pressing
// Ctrl+C again at a player stuck in its shutdown) ends the process at once by the signal's
// default action. Call before SDL's audio starts: SDL leaves handlers that are already there in
// place.
void InstallSignalHandlers();

// How long after the first stop signal a repeat of one ends the process rather than being ignored.
constexpr double kForcedExitAfterSeconds = 3.0;

// The wait the handler uses in place of kForcedExitAfterSeconds (tests shorten it); read in the
// handler, so a plain value.
extern double fForcedExitAfterSeconds;

// The first SIGINT or SIGTERM noted since the start (or the last Reset), 0 while none.
int Signal();

// The exit status of a run stopped by that signal: 128 + its number (130, 143), as a shell
// reports a program the signal ended.
int ExitStatusForSignal(int signal);

// The program's own check, run by Requested: set by the player for the length of the loading
// pass and, another one, while the frames play, it handles the window's events (time-gated: it is
// called between many small steps) and says whether the window was asked to close or Escape was
// pressed. Null: only signals stop a load.
extern bool (*pfnLoadingCheck)();

// Whether the load going on should stop: a signal arrived, or the loading check said so (once
// it did, it stays so). Called between the steps of a load.
bool Requested();

// Forgets the signal and the loading check's answer (tests).
void Reset();
} // namespace rvStop
