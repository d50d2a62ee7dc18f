/*
 * Computes each frame's timeline step: it follows the music clock through Step while a finite
 * stream plays, and otherwise falls back to the clamped raw frame time.
 */
#include "Sequencer/rvTimelineClock.h"

#include <algorithm>
#include <cmath>

namespace rvTimelineClock
{
float ClampFrameDelta(float fRawDelta)
{
    return fRawDelta < MaxFrameDelta ? fRawDelta : MaxFrameDelta;
}

float Step(float fTimeline, float fRawDelta, const Music& music)
{
    const bool bFollow = music.bPlaying && std::isfinite(music.fTime) && std::isfinite(fTimeline) &&
                         std::isfinite(fRawDelta) && fRawDelta > 0.f;
    if (!bFollow) return ClampFrameDelta(fRawDelta);

    const double fRaw = fRawDelta;
    const double fGap = music.fTime - (double(fTimeline) + fRaw); // left after the frame's own time
    if (fGap > JumpDistance) return float(music.fTime - double(fTimeline));
    if (fGap < -JumpDistance) return ClampFrameDelta(fRawDelta);

    // At 60 fps the pull is 0.0167 / 0.25 ≈ 0.067. A 0.03 s gap then gives a step of 0.0187 s, and
    // a −0.1 s gap gives 0.01 s, which stays above the 0.0042 s floor.
    const double fPull = std::min(1.0, fRaw / FollowTime);
    const double fStep = std::max(fRaw + fGap * fPull, fRaw * SlowestRate);
    return float(fStep);
}
} // namespace rvTimelineClock
