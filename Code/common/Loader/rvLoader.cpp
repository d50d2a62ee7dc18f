#include "Loader/rvLoader.h"

#include "Loader/rvRehearsal.h"

#include "Display/rvBufferDisplay.h"
#include "Display/rvGpuQueue.h"
#include "Factory/fxBase.h"
#include "Sequencer/rvSequence.h"
#include "rvAssert.h"
#include "rvFile.h"
#include "rvMessage.h"
#include "rvSceneDisplay.h"
#include "rvShaderProgram.h"
#include "rvStop.h"
#include "vector_display/vector_display.h"

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const kProgressTable = "Data/csv/zq4out.csv";

GLFWwindow* _window = nullptr;

// Recording run (MORVANE_RECORD_LOADING=<file>): every read of the armed loading pass is
// kept and written to the file by rvLoader::End, which then ends the process with 0. The
// data packer builds the progress table from such a recording.
const char* const kRecordVariable = "MORVANE_RECORD_LOADING";
struct RecordedRead
{
    std::string path;
    int bytes;
    bool disk;
};
std::vector<RecordedRead> s_aRecorded;

// Every read of the data file reader ends here: the count goes to the loading bar.
void Report(const std::string& path, int bytes, bool forceOS)
{
    if (rvLoader::IsArmed() && bytes > 0 && std::getenv(kRecordVariable))
        s_aRecorded.push_back({path, bytes, forceOS});
    rvLoader::Progress(bytes);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// rvLoader
// ---------------------------------------------------------------------------------------------

int rvLoader::_nTotal = 0;
int rvLoader::_nLoaded = 0;

namespace
{
// The bar's flat-colour rectangles; built on first draw.
rvFillColorProgram2D s_BarProgram;

// The bar's fill over the pass: the reads fill the first kReadShare of it, the steps after them
// the rest, of which the warm-up takes kWarmUpShare and the rehearsal what remains.
const float kReadShare = 0.5f;
const float kWarmUpShare = 0.5f;
float s_fStepsDone = 0.f; // 0..1: how far the steps after the reads are

void SetStepsDone(float done)
{
    s_fStepsDone = std::max(s_fStepsDone, std::min(done, 1.f));
}

// The reads redraw the bar at most this often: each redraw swaps the window (a frame of the
// display's rate under vsync), and a pass of thousands of small reads showed nothing else.
const double kBarInterval = 1.0 / 30.0;
double s_fLastRead = 0.0; // when a read last redrew the bar
bool s_bReadDrawn = false; // a read redrew the bar since Begin
} // namespace

double (*rvLoader::pfnClock)() = &glfwGetTime;

void rvLoader::Begin(GLFWwindow* window)
{
    rvAssert(!_window);
    rvDataPack::_pfnReport = &Report;
    s_bReadDrawn = false;
    FILE* table = rvDataPack::GetInstance()->OpenAsFILE(rvDataPath(kProgressTable));
    if (!table)
    {
        // A recording run arms the bar without a table: it is there to measure the pass.
        if (std::getenv(kRecordVariable))
        {
            _nTotal = _nLoaded = 0;
            _window = window;
        }
        return;
    }
    _nTotal = 0;
    _nLoaded = 0;
    s_fStepsDone = 0.f;
    AddTable(table);
    std::fclose(table);
    _window = window;
}

void rvLoader::AddTable(FILE* table)
{
    char line[1024];
    while (std::fgets(line, sizeof(line), table))
    {
        char* first = std::strchr(line, ';');
        if (!first) continue;
        char* second = std::strchr(first + 1, ';');
        if (!second) continue;
        *second = 0;
        // Decimal with leading blanks and a sign; reading stops at the first other character.
        // Each value is brought into int range before it is added: a value near LLONG_MAX would
        // overflow the 64-bit sum itself.
        const long long value = std::clamp<long long>(std::strtoll(first + 1, nullptr, 10), INT_MIN, INT_MAX);
        const long long total = std::clamp<long long>(_nTotal + value, INT_MIN, INT_MAX);
        _nTotal = static_cast<int>(total);
    }
}

void rvLoader::Advance(int bytes)
{
    int room = _nTotal - _nLoaded;
    if (room < 0) room = 0;
    if (bytes < 0) bytes = 0;
    _nLoaded += bytes < room ? bytes : room;
}

float rvLoader::Fraction()
{
    return _nTotal ? static_cast<float>(_nLoaded) / static_cast<float>(_nTotal) : 0.f;
}

float rvLoader::PassFraction()
{
    return kReadShare * Fraction() + (1.f - kReadShare) * s_fStepsDone;
}

bool rvLoader::IsArmed()
{
    return _window != nullptr;
}

void rvLoader::DrawBar(float fraction)
{
    struct Rect
    {
        float r, g, b, a, x, y, w, h;
    };
    const Rect rects[3] = {
        {1, 1, 1, 1, 0.25f, 0.49f, 0.5f, 0.02f},                 // white frame
        {0, 0, 0, 1, 0.251f, 0.491f, 0.498f, 0.018f},            // black inside
        {1, 1, 1, 1, 0.252f, 0.492f, 0.496f * fraction, 0.016f}, // white fill
    };
    for (const Rect& r : rects)
    {
        s_BarProgram.UseWithColor(r.r, r.g, r.b, r.a);
        s_BarProgram.DrawQuad(QUAD_LEFT | QUAD_TOP, r.x, r.y, r.w, r.h);
        s_BarProgram.Unuse();
    }
}

void rvLoader::Progress(int bytes)
{
    if (!_window) return;
    Advance(bytes);
    // A pass asked to stop (a signal, or the program's check of its window: rvStop) or a window
    // asked to close draws no more frames; the load ends at its next step and the program with it.
    if (rvStop::Requested() || glfwWindowShouldClose(_window)) return;
    const double now = pfnClock();
    if (s_bReadDrawn && now - s_fLastRead < kBarInterval) return;
    s_bReadDrawn = true;
    s_fLastRead = now;
    glfwPollEvents();

    int w = 0, h = 0;
    glfwGetFramebufferSize(_window, &w, &h);
    rvBufferDisplay* current = rvSceneDisplay::BindedBuffer();
    const rvBufferDisplay& def = rvSceneDisplay::_DefaultBuffer;
    if ((w != current->_nWidth || h != current->_nHeight) && w != 0 && h != 0 &&
        (w != def._nWidth || h != def._nHeight))
        rvSceneDisplay::ResizeDefaultBuffer(w, h);
    rvSceneDisplay::BeginFrame(_window);
    float fraction = PassFraction();
    glDisable(GL_DEPTH_TEST);
    DrawBar(fraction);
    rvSceneDisplay::PresentFrame(false);
    glfwSwapBuffers(_window);
}

namespace
{
double s_fLastBar = 0.0;
size_t s_nWarmUpPrograms = 0; // the GL programs the warm-up draws, counted at its start
size_t s_nWarmedUp = 0;

// Between two programs of the warm-up: the bar redrawn at most ten times a second (each redraw
// swaps the window), and the pass's stop check.
bool WarmUpStep()
{
    const double now = glfwGetTime();
    if (now - s_fLastBar >= 0.1)
    {
        s_fLastBar = now;
        rvLoader::Progress(0);
    }
    return !rvStop::Requested();
}

// The warm-up's step after each program: the bar's fill follows the programs drawn.
bool WarmedUpOne()
{
    ++s_nWarmedUp;
    if (s_nWarmUpPrograms > 0)
        SetStepsDone(kWarmUpShare * float(s_nWarmedUp) / float(s_nWarmUpPrograms));
    return WarmUpStep();
}

// The vector display's line, dot and triangle programs first draw when a frame draws a line (the
// bar draws none): a display of its own, 8x8, takes those first draws and a glow here, and goes.
void WarmUpVectorDisplay()
{
    rvBufferDisplay buffer;
    buffer.Create("WarmUp", 8, 8, BUFFER_COLOR | BUFFER_DEPTH | BUFFER_DEPTH_STENCIL | BUFFER_VECTOR);
    vector_display* display = buffer._pVectorDisplay;
    if (!display) return;
    buffer.Bind();
    vector_display_strip_begin(display, -1.f, 0.f, 0.f);
    vector_display_strip_to(display, 1.f, 0.f, 0.f);
    vector_display_strip_to(display, 1.f, 1.f, 0.f);
    vector_display_strip_end(display);
    const vector_display_point dot(0.f, 0.f, 0.f);
    vector_display_add_dot(display, &dot);
    const glm::vec3 a(-1.f, -1.f, 0.f), b(1.f, -1.f, 0.f), c(0.f, 1.f, 0.f);
    vector_display_add_triangle(display, &a, &b, &c);
    buffer.Unbind(); // the lines are drawn into the buffer they were added to
    vector_display_glow(display, buffer._glFrameBuffer);
    rvSceneDisplay::SetCurrentBuffer(nullptr, true);
}

// The rehearsal's budget of wall time: past it, loading goes on without the frames left (the
// follow-ups first; the states they would have met are then first met in play). On an 8-core
// machine with the shader cache off the demo's frames take about 3.8 s, with it warm 1.6 s.
const double kRehearsalBudget = 5.0;

// The pass's own stop check (rvStop::pfnLoadingCheck) while the rehearsal's frames run paced.
bool (*s_pfnPassCheck)() = nullptr;

bool PassStopAsked()
{
    return rvStop::Signal() != 0 || (s_pfnPassCheck && s_pfnPassCheck());
}

// The stop check of the rehearsal's frames, run before each item and before each draw of a
// vector display's lines: every frame is paced as play paces a heavy one (rvGpuQueue), the pass's
// check asked between the pieces of the wait. A frame plays first uses, of programs and states
// never drawn, and many effects at once: on a software renderer its work queued whole took
// seconds, waited for by the first call that needed it.
bool RehearsalStopCheck()
{
    return rvGpuQueue::Wait(&PassStopAsked) || PassStopAsked();
}

// Plays the timeline's rehearsal (rvRehearsal) into the buffers it plays into, each frame flushed
// and composited as a frame of play but not swapped (the bar's next redraw covers it) and paced
// (RehearsalStopCheck), until the budget is spent. Every effect is then stopped as the end of a
// play stops it, and what the frames changed besides is put back (rvRehearsal::Keeper, and
// "Default"'s camera and display settings): play starts from the state loading leaves. The bar's
// fill follows the frames played, or the budget spent when that is further.
void Rehearse(rvSequence& timeline)
{
    const rvRehearsal::Plan plan = rvRehearsal::MakePlan(timeline);
    if (plan.bStopped) return;
    rvRehearsal::Keeper keeper(timeline);
    const rvKeptBuffer keptDefault(rvSceneDisplay::_DefaultBuffer);
    rvRehearsal::Player player;
    player.fBudget = kRehearsalBudget;
    player.pfnClock = &glfwGetTime;
    player.pfnBeginFrame = []() { rvSceneDisplay::BeginFrame(_window); };
    player.pfnEndFrame = [](float done) {
        rvSceneDisplay::PresentFrame(false);
        SetStepsDone(kWarmUpShare + (1.f - kWarmUpShare) * done);
        return WarmUpStep();
    };
    s_pfnPassCheck = rvStop::pfnLoadingCheck;
    rvStop::pfnLoadingCheck = &RehearsalStopCheck;
    rvRehearsal::Play(timeline, plan, player);
    rvStop::pfnLoadingCheck = s_pfnPassCheck;
    rvGpuQueue::Drop();
    for (fxBase* effect : timeline._apEffects)
        if (effect->_eState > State_DemoStarted) effect->SetState(State_DemoStarted);
    keeper.PutBack();
    keptDefault.PutBack();
}
} // namespace

void rvLoader::End(rvSequence* pTimeline)
{
    // What the warm-up and the rehearsal's frames say is counted by kinds as a load's messages are
    // (the caller's load, when one runs, counts them with its own).
    rvTallyScope load;
    const bool armed = _window != nullptr;
    const char* record = std::getenv(kRecordVariable);
    // The pass's last step: every program the effects built is drawn once off-screen, so that
    // the driver's first-draw compiles happen behind the bar (a recording run measures reads only).
    if (armed && !record && !rvStop::Requested())
    {
        // The copy a post effect samples "Default" through is made (with its vector buffer) on the
        // first copy: made here, its content replaced by every copy in play.
        if (rvSceneDisplay::_DefaultBuffer._nWidth > 0)
        {
            rvSceneDisplay::_DefaultBuffer.Copy();
            WarmUpVectorDisplay();
        }
        s_fLastBar = glfwGetTime();
        // The programs first: the rehearsal's frames then wait only for what their own states add
        // to a program's first draw.
        const std::vector<rvProgram*> warmed = rvProgram::AllPrograms();
        // Items of one kind share one GL program, which is drawn once.
        s_nWarmUpPrograms = rvProgram::LinkedProgramCount();
        s_nWarmedUp = 0;
        rvProgram::WarmUpAll(&WarmedUpOne);
        SetStepsDone(kWarmUpShare);
        if (pTimeline && !rvStop::Requested()) Rehearse(*pTimeline);
        // The programs the rehearsal's frames made (an effect that builds one as it starts) were
        // drawn by them, under one state: the warm-up's others follow.
        if (!rvStop::Requested()) rvProgram::WarmUpAll(&WarmUpStep, &warmed);
        SetStepsDone(1.f);
    }
    _window = nullptr;
    if (!armed || !record) return;
    // Saved whole or not at all: a failed write keeps the previous recording (and says why).
    std::string text;
    for (const RecordedRead& r : s_aRecorded)
        text += r.path + ";" + std::to_string(r.bytes) + (r.disk ? ";disk\n" : ";archive\n");
    std::exit(rvSaveFile(record, text) ? 0 : 1);
}

void rvLoader::Release()
{
    s_BarProgram.Release();
}
