#pragma once
// The loading bar.
//
// While armed during the start-up loading pass, rvLoader counts the bytes of every read the
// data file reader reports, pumps window events and redraws a progress bar.
#include "Loader/rvDataPack.h"

#include <cstdio>

struct GLFWwindow;
class rvSequence;

class rvLoader
{
public:
    // Reads the progress table "Data/csv/zq4out.csv" and arms the bar. When the table
    // is missing the bar stays unarmed and the totals keep their values.
    static void Begin(GLFWwindow* window);
    // Called by every read with its byte count (0 when nothing was read): the bytes are counted,
    // the stop check is run and the bar is redrawn, at most 30 times a second (pfnClock). Once
    // the pass is asked to stop (rvStop::Requested) or the window to close, it only counts.
    static void Progress(int bytes);
    // The clock of the bar's redraws, in seconds (glfwGetTime; tests set their own).
    static double (*pfnClock)();
    // Ends the pass. While the bar is armed and no stop was asked for, the first uses of the
    // driver happen behind the bar, so that no frame of the show waits for them: every program
    // built so far is drawn once off-screen (rvProgram::WarmUpAll); then the timeline
    // (when given) is rehearsed, the frames of its plan (rvRehearsal::MakePlan) drawn as play draws
    // them but never shown, within a budget of wall time (looked at before each frame and between
    // the effects of a frame, as the stop request is) past which the frames left are not played;
    // then every effect is stopped as the end of a play leaves it (State_DemoStarted) and what the
    // frames changed besides is put back (rvRehearsal::Keeper: rand()'s state, the values effects
    // publish, the effects' attribute values, what effects keep across frames such as the cameras'
    // held poses and the buffers' cameras, display settings, decay and the picture of a buffer that
    // is not cleared; and "Default"'s camera and display settings); then the programs the frames
    // built are drawn off-screen as the others were. The bar is redrawn meanwhile, its fill moving
    // with the programs and the frames (PassFraction). Then the bar is disarmed (also when Begin
    // found no table: loading then simply went on without a bar). In a recording run (environment variable
    // MORVANE_RECORD_LOADING naming a file) it writes every read of the pass there,
    // "path;bytes;archive|disk" per line, and ends the process with 0 (1 when the file cannot be
    // written).
    static void End(rvSequence* pTimeline = nullptr);

    // Releases the bar's GL program; call while the context still exists.
    static void Release();

    static bool IsArmed();

    // Adds the second field of every line of a progress table to _nTotal.
    static void AddTable(FILE* table);
    // Counts bytes towards the bar: negative counts add nothing, the count stops at the total.
    static void Advance(int bytes);
    // The fraction of the reads done: _nLoaded / _nTotal, 0 when the total is 0.
    static float Fraction();
    // The bar's fill over the whole pass: the reads fill its first half (Fraction), the warm-up
    // and the rehearsal after them the second, step by step; full once an armed pass has ended.
    static float PassFraction();
    // Draws the bar's three rectangles into the bound framebuffer's viewport.
    static void DrawBar(float fraction);

    static int _nTotal;
    static int _nLoaded;
};
