#pragma once
// The pacing of a heavy frame: the GPU work an item queues is waited for before the item after
// next is stepped, so that a stop asked for leaves at most the work of two items queued. A
// software renderer otherwise takes a heavy frame's work whole (twenty star fields: seconds) and
// answers the first call that needs it (a texture sampled, the buffers swapped, the context's
// end) only once all of it is done. The play's heavy frames and every frame of the loading pass's
// rehearsal are paced so.
namespace rvGpuQueue
{
// A wait is cut into pieces of this many seconds; the stop is asked for between two.
constexpr double kPiece = 0.05;

// Waits for the GPU work queued before the last mark (a mark is set now when there is none), in
// pieces of kPiece, asking pfnStopAsked after each piece that did not see the work done. True when
// it said stop first: the mark is then dropped, and the work left queued is not waited for.
// Otherwise a new mark is set, so that the next wait waits for the work queued until now: the
// work of the item stepped next runs while the CPU steps the one after.
bool Wait(bool (*pfnStopAsked)());

// Drops the mark (a heavy frame's end, or the end of the paced frames).
void Drop();
} // namespace rvGpuQueue
