#include "ArchiveFixture.h"
#include "DefaultBuffer.h"
#include "Factory/Factory.h"
#include "Factory/rvJson.h"
#include "effects/fxAsteroid/fxAsteroid.h"
#include "effects/fxBufferDisplay/fxBufferDisplay.h"
#include "effects/fxCamera/fxCamera.h"
#include "effects/fxSequence/fxSequence.h"
#include "Factory/fxBase.h"
#include "GLTestContext.h"
#include "Loader/rvLoader.h"
#include "Sequencer/rvSequence.h"
#include "StopGuard.h"
#include "vector_display/vector_display.h"
#include "rvSceneDisplay.h"
#include "rvStop.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <vector>

#include <sys/resource.h>

using rvTest::GLTest;

TEST_F(GLTest, LoadingBarAtHalf)
{
    rvTest::RenderTarget rt(1000, 1000);
    rt.Bind();
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    rvLoader::DrawBar(0.5f);
    rt.SavePNG(rvTest::BinaryPath("loading-bar-half.png"));
    // From the top: frame 490..510 x 250..750, inside 491..509 x 251..749, fill 492..508 x 252..500.
    // Pixel rows are counted from the bottom (row 999 - top row).
    auto white = [&](int x, int y) { return rt.Pixel(x, y).r == 255 && rt.Pixel(x, y).b == 255; };
    auto black = [&](int x, int y) { return rt.Pixel(x, y).r == 0 && rt.Pixel(x, y).b == 0; };
    EXPECT_TRUE(white(400, 500)) << "fill";
    EXPECT_TRUE(white(499, 500)) << "fill reaches half of 0.496";
    EXPECT_TRUE(black(501, 500)) << "unfilled inside";
    EXPECT_TRUE(black(700, 500)) << "unfilled inside";
    EXPECT_TRUE(black(400, 508)) << "black rim above the fill";
    EXPECT_TRUE(white(250, 500)) << "left frame";
    EXPECT_TRUE(white(749, 500)) << "right frame";
    EXPECT_TRUE(white(600, 509)) << "top frame";
    EXPECT_TRUE(white(600, 490)) << "bottom frame";
    EXPECT_TRUE(black(100, 500)) << "outside";
    EXPECT_TRUE(black(500, 700)) << "outside";

    // Empty (a total of 0 gives no fill) and full: the fill ends one pixel inside the black rim.
    glClear(GL_COLOR_BUFFER_BIT);
    rvLoader::DrawBar(0.f);
    EXPECT_TRUE(black(253, 500)) << "no fill";
    EXPECT_TRUE(white(250, 500)) << "frame drawn";
    glClear(GL_COLOR_BUFFER_BIT);
    rvLoader::DrawBar(1.f);
    EXPECT_TRUE(white(747, 500)) << "fill reaches 0.748";
    EXPECT_TRUE(black(748, 500)) << "black rim";
    EXPECT_TRUE(white(749, 500)) << "right frame";
    rvLoader::Release();
}

namespace
{
rvTest::RGBA DefaultPixel(float fx, float fyFromTop)
{
    const rvBufferDisplay& def = rvSceneDisplay::_DefaultBuffer;
    rvTest::RGBA px{};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, def._glFrameBuffer);
    glReadPixels(int(fx * def._nWidth), int((1.f - fyFromTop) * def._nHeight), 1, 1, GL_RGBA,
                 GL_UNSIGNED_BYTE, &px);
    return px;
}
} // namespace

// The whole path: the table arms the bar, a read of half the total draws a frame whose
// fill covers half the bar.
TEST_F(GLTest, LoadingBarDrawsAfterEachReadWhileArmed)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/csv/zq4out.csv", "a;100;x\nb;200;y\nc;300\n"},
                                           {"Data/txt/a.txt", std::string(150, 'a')}}));
    SetUpDefaultBuffer(_window);
    rvLoader::Begin(_window);
    ASSERT_TRUE(rvLoader::IsArmed());
    EXPECT_EQ(rvLoader::_nTotal, 300);
    EXPECT_EQ(rvLoader::_nLoaded, 0);

    std::vector<uint8_t> v;
    ASSERT_TRUE(rvDataPack::GetInstance()->ReadInto("Data/txt/a.txt", v));
    EXPECT_EQ(rvLoader::_nLoaded, 150);
    // The reads fill the bar's first half: half of them, its first quarter.
    EXPECT_EQ(DefaultPixel(0.3f, 0.5f).r, 255) << "filled";
    EXPECT_EQ(DefaultPixel(0.45f, 0.5f).r, 0) << "not yet filled";
    EXPECT_EQ(DefaultPixel(0.1f, 0.5f).r, 0) << "outside";

    // Once disarmed, reads are neither counted nor drawn.
    rvLoader::End();
    EXPECT_FALSE(rvLoader::IsArmed());
    glBindFramebuffer(GL_FRAMEBUFFER, rvSceneDisplay::_DefaultBuffer._glFrameBuffer);
    glClearColor(0.f, 0.f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(rvDataPack::GetInstance()->ReadInto("Data/txt/a.txt", v));
    EXPECT_EQ(rvLoader::_nLoaded, 150);
    EXPECT_EQ(DefaultPixel(0.4f, 0.5f).b, 255) << "no frame drawn after End";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    rvLoader::Release();
    rvSceneDisplay::Shutdown();
}

// Reads redraw the bar at most 30 times a second, by the bar's clock: a read within a thirtieth
// of a second of the last redraw is counted and runs the stop check, but draws nothing.
TEST_F(GLTest, LoadingBarRedrawsAtMostThirtyTimesASecond)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/csv/zq4out.csv", "a;300;x\n"}}));
    SetUpDefaultBuffer(_window);
    static double s_fNow = 0.0;
    static int s_nChecks = 0;
    s_nChecks = 0;
    struct PutBack // the bar's own clock, also after a failed assertion
    {
        ~PutBack() { rvLoader::pfnClock = &glfwGetTime; }
    } putBack;
    rvLoader::pfnClock = [] { return s_fNow; };
    rvTest::StopGuard stopGuard; // the check, also after a failed assertion
    rvStop::pfnLoadingCheck = [] { return ++s_nChecks < 0; };
    rvLoader::Begin(_window);
    ASSERT_TRUE(rvLoader::IsArmed());
    const struct
    {
        double at;
        bool drawn;
    } reads[] = {
        {10.0, true},   // the first read of the pass
        {10.02, false}, // a fiftieth of a second after it
        {10.034, true}, // past a thirtieth
        {10.05, false}, // a sixtieth after that redraw
        {10.1, true},
    };
    int n = 0;
    for (const auto& read : reads)
    {
        s_fNow = read.at;
        glBindFramebuffer(GL_FRAMEBUFFER, rvSceneDisplay::_DefaultBuffer._glFrameBuffer);
        glClearColor(0.f, 0.f, 1.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        rvLoader::Progress(10);
        ++n;
        EXPECT_EQ(rvLoader::_nLoaded, 10 * n) << "at " << read.at;
        EXPECT_EQ(s_nChecks, n) << "at " << read.at;
        EXPECT_EQ(DefaultPixel(0.4f, 0.5f).b, read.drawn ? 0 : 255) << "at " << read.at << ": the bar's black inside over the blue";
    }
    rvLoader::End();
    rvLoader::Release();
    rvSceneDisplay::Shutdown();
}

// A pass asked to stop (a close request, or rvStop: a signal, the program's check) draws no
// more frames of the bar but still counts the read; the load ends at its next step and the
// program after its shutdown (the e2e tests follow it to the exit code).
TEST_F(GLTest, AStoppedLoadingPassDrawsNoMoreFrames)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/csv/zq4out.csv", "a;100;x\n"}}));
    SetUpDefaultBuffer(_window);
    static bool s_bStop = false;
    rvTest::StopGuard stopGuard; // the check, also after a failed assertion
    struct Case
    {
        const char* what;
        bool close, check;
    } cases[] = {{"close request", true, false}, {"stop check", false, true}, {"neither", false, false}};
    for (const Case& c : cases)
    {
        rvStop::Reset();
        rvLoader::Begin(_window);
        ASSERT_TRUE(rvLoader::IsArmed());
        glfwSetWindowShouldClose(_window, c.close ? GLFW_TRUE : GLFW_FALSE);
        s_bStop = c.check;
        rvStop::pfnLoadingCheck = [] { return s_bStop; };
        glBindFramebuffer(GL_FRAMEBUFFER, rvSceneDisplay::_DefaultBuffer._glFrameBuffer);
        glClearColor(0.f, 0.f, 1.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        rvLoader::Progress(60);
        EXPECT_EQ(rvLoader::_nLoaded, 60) << c.what;
        const bool stopped = c.close || c.check;
        EXPECT_EQ(DefaultPixel(0.4f, 0.5f).r, stopped ? 0 : 255) << c.what << ": the bar's fill (white) over the blue";
        rvStop::pfnLoadingCheck = nullptr;
        glfwSetWindowShouldClose(_window, GLFW_FALSE);
        rvLoader::End();
    }
    rvLoader::Release();
    rvSceneDisplay::Shutdown();
}

// A recording run keeps every read of the armed pass (without a table too), writes them at
// End and ends the process with 0.
TEST_F(GLTest, RecordingRunWritesTheReadsAndExits)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/txt/a.txt", std::string(150, 'a')}}));
    dir.WriteFile("Data/x.data", "disk");
    const std::string record = rvTest::BinaryPath("recorded-reads.csv");
    std::remove(record.c_str());
    SetUpDefaultBuffer(_window);
    setenv("MORVANE_RECORD_LOADING", record.c_str(), 1);
    rvLoader::Begin(_window);
    ASSERT_TRUE(rvLoader::IsArmed());
    std::vector<uint8_t> v;
    rvDataPack* pack = rvDataPack::GetInstance();
    ASSERT_TRUE(pack->ReadInto("./Data/txt/a.txt", v));
    EXPECT_FALSE(pack->ReadInto("Data/txt/missing.txt", v));
    int size = 0;
    delete[] pack->ReadAll("Data/x.data", size, true);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(rvLoader::End(), ::testing::ExitedWithCode(0), "");
    unsetenv("MORVANE_RECORD_LOADING");
    rvLoader::End();

    std::FILE* f = std::fopen(record.c_str(), "rb");
    ASSERT_TRUE(f);
    std::string text(256, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    EXPECT_EQ(text, "./Data/txt/a.txt;150;archive\nData/x.data;4;disk\n");
    rvSceneDisplay::Shutdown();
}

// A recording that cannot be written (a full disk, here a limit on the file size) keeps the
// previous recording whole, says why on stderr and ends with 1.
TEST_F(GLTest, FailedRecordingKeepsTheOldOneAndSaysSo)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/txt/a.txt", std::string(150, 'a')}}));
    // Outside the temporary folder: the death test's child runs the test again in a folder of
    // its own.
    const std::string record = rvTest::BinaryPath("failed-recording.csv");
    const std::string old = "Data/txt/old.txt;99;archive\n";
    std::FILE* f = std::fopen(record.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs(old.c_str(), f);
    std::fclose(f);
    SetUpDefaultBuffer(_window);
    setenv("MORVANE_RECORD_LOADING", record.c_str(), 1);
    rvLoader::Begin(_window);
    ASSERT_TRUE(rvLoader::IsArmed());
    // 300 reads make a recording of 7.5 KB; the limit leaves room for the death test's own
    // capture of stderr.
    std::vector<uint8_t> v;
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(rvDataPack::GetInstance()->ReadInto("Data/txt/a.txt", v));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto endWithFullDisk = []
    {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        rvLoader::End();
    };
    EXPECT_EXIT(endWithFullDisk(), ::testing::ExitedWithCode(1),
                "morvane: error: cannot save \".*failed-recording.csv\": File too large");
    unsetenv("MORVANE_RECORD_LOADING");
    rvLoader::End();
    EXPECT_EQ(rvTest::ReadFileBytes(record), old);
    rvSceneDisplay::Shutdown();
}

namespace
{
// An effect that draws a bright horizontal line across "Default" every frame it renders.
class fxLineProbe : public fxBase
{
public:
    explicit fxLineProbe(fxDescriptor* d) : fxBase(d) {}
    void OnEffectStop() override { ++_nStops; }
    void Render() override
    {
        ++_nRenders;
        _afFill.push_back(rvLoader::PassFraction());
        DrawLine();
    }
    static void DrawLine()
    {
        vector_display* display = rvSceneDisplay::BindedDisplay();
        if (!display) return;
        vector_display_set_rgb(display, 1.f, 1.f, 1.f);
        display->settings.thickness = 1.5f;
        vector_display_strip_begin(display, -60.f, 0.f, 0.f);
        vector_display_strip_to(display, 60.f, 0.f, 0.f);
        vector_display_strip_end(display);
    }
    int _nRenders = 0, _nStops = 0;
    std::vector<float> _afFill; // the bar's fill at each render
};

// Pixels with any red in them in the right half of the middle rows of "Default" (the line's).
int LitPixels()
{
    const rvBufferDisplay& def = rvSceneDisplay::_DefaultBuffer;
    const int w = def._nWidth, h = def._nHeight;
    std::vector<rvTest::RGBA> px(size_t(w) * size_t(h));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, def._glFrameBuffer);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int lit = 0;
    for (int y = h / 2 - 8; y < h / 2 + 8; ++y)
        for (int x = w / 2; x < w; ++x)
            lit += px[size_t(y) * size_t(w) + size_t(x)].r > 8;
    return lit;
}

// A frame of play that draws only a dot in the upper left corner: its flush draws the decay of
// earlier frames too (a flush with nothing new draws nothing).
int LitPixelsOfAFrameWithADot(GLFWwindow* window)
{
    rvSceneDisplay::BeginFrame(window);
    const vector_display_point dot(-50.f, 25.f, 0.f, 1.f, 1.f, 1.f, 0, 1.5f);
    vector_display_add_dot(rvSceneDisplay::BindedDisplay(), &dot);
    rvSceneDisplay::PresentFrame(false);
    return LitPixels();
}
} // namespace

// The rehearsal behind the bar plays the timeline's starts but leaves nothing for play to show:
// its effects are stopped as the end of a play stops them, and its lines do not linger in the
// first frame's decay (which an ordinary frame's lines do).
TEST_F(GLTest, RehearsalBehindTheBarLeavesNoTraceInTheFirstFrame)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/csv/zq4out.csv", "a;100;x\n"}}));
    rvSceneDisplay::ResizeDefaultBuffer(320, 180);
    rvSceneDisplay::SetCurrentBuffer(nullptr, true);
    vector_display* display = rvSceneDisplay::_DefaultBuffer._pVectorDisplay;
    ASSERT_NE(display, nullptr);
    const vector_display_settings kept = display->settings;
    display->settings.decay_steps = 8.f;
    display->settings.decay_initial = 0.9f;
    display->settings.decay_final = 0.5f;

    // The control: a frame's line lingers in the next, empty frame.
    rvSceneDisplay::BeginFrame(_window);
    fxLineProbe::DrawLine();
    rvSceneDisplay::PresentFrame(false);
    ASSERT_GT(LitPixels(), 50) << "the line is drawn";
    ASSERT_GT(LitPixelsOfAFrameWithADot(_window), 50) << "and decays over the next frame";
    for (int i = 0; i < 10; ++i)
        LitPixelsOfAFrameWithADot(_window);
    ASSERT_EQ(LitPixels(), 0) << "gone once its decay is over";

    rvSequence timeline(false);
    auto* probe = new fxLineProbe(fxBase::GetDescriptor());
    probe->_nStart = 60;
    probe->_nEnd = 120;
    timeline.AddEffect(probe);
    probe->SetState(State_DemoStarted);
    rvLoader::Begin(_window);
    ASSERT_TRUE(rvLoader::IsArmed());
    rvLoader::End(&timeline);
    EXPECT_EQ(probe->_nRenders, 2) << "two frames of its start rehearsed";
    ASSERT_EQ(probe->_afFill.size(), 2u);
    EXPECT_GT(probe->_afFill[1], probe->_afFill[0]) << "the bar moves with the rehearsal's frames";
    EXPECT_GT(rvLoader::PassFraction(), probe->_afFill[1]) << "and is full at the end";
    EXPECT_EQ(probe->_nStops, 1);
    EXPECT_EQ(probe->_eState, State_DemoStarted) << "left as the end of a play leaves it";
    EXPECT_EQ(timeline._fTime, 0.f);
    EXPECT_EQ(LitPixelsOfAFrameWithADot(_window), 0) << "no decay of the rehearsal in the first frame";

    display->settings = kept;
    timeline.Clear();
    rvLoader::Release();
    rvSceneDisplay::Shutdown();
}

namespace
{
// An effect whose frame queues much GPU work (four hundred quads over "Default") and then asks for
// the stop twice, as two bands of a heavy draw or two draws of lines do: whether that work was
// done by the second ask.
class fxQueuedWorkProbe : public fxBase
{
public:
    explicit fxQueuedWorkProbe(fxDescriptor* d) : fxBase(d) {}
    void Render() override
    {
        _fill.UseWithColor(0.5f, 0.5f, 0.5f, 1.f);
        for (int i = 0; i < 400; ++i)
            _fill.DrawQuad(QUAD_LEFT | QUAD_TOP, 0.f, 0.f, 1.f, 1.f);
        _fill.Unuse();
        GLsync work = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        rvStop::Requested();
        rvStop::Requested();
        GLint status = GL_UNSIGNALED;
        glGetSynciv(work, GL_SYNC_STATUS, 1, nullptr, &status);
        glDeleteSync(work);
        _abDone.push_back(status == GL_SIGNALED);
    }
    rvFillColorProgram2D _fill;
    std::vector<bool> _abDone;
};
} // namespace

// The rehearsal's frames are paced as play's heavy frames are: each stop check waits for the GPU
// work queued before the check before it (so a stop leaves little queued work to finish).
TEST_F(GLTest, RehearsalFramesWaitForTheWorkQueuedBeforeEachStopCheck)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/csv/zq4out.csv", "a;100;x\n"}}));
    rvSceneDisplay::ResizeDefaultBuffer(320, 180);
    rvSceneDisplay::SetCurrentBuffer(nullptr, true);
    rvSequence timeline(false);
    auto* probe = new fxQueuedWorkProbe(fxBase::GetDescriptor());
    probe->_nStart = 0;
    probe->_nEnd = 60;
    timeline.AddEffect(probe);
    probe->SetState(State_DemoStarted);
    rvLoader::Begin(_window);
    ASSERT_TRUE(rvLoader::IsArmed());
    rvLoader::End(&timeline);
    ASSERT_FALSE(probe->_abDone.empty()) << "rehearsed";
    for (size_t i = 0; i < probe->_abDone.size(); ++i)
        EXPECT_TRUE(probe->_abDone[i]) << "frame " << i;
    probe->_fill.Release();
    timeline.Clear();
    rvLoader::Release();
    rvSceneDisplay::Shutdown();
}

// What the rehearsal's frames change besides the effects' own state is put back: a camera's
// driven values and the pose it holds, the camera it gave "Default", and a buffer that keeps its
// picture from frame to frame: its picture and its display's settings.
TEST_F(GLTest, RehearsalPutsBackTheCamerasAndAKeptBuffer)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/csv/zq4out.csv", "a;100;x\n"}}));
    if (!Factory::_pInstance) new Factory();
    Factory::_pInstance->RegisterAll();
    rvSceneDisplay::ResizeDefaultBuffer(320, 180);
    rvSceneDisplay::SetCurrentBuffer(nullptr, true);
    rvBufferDisplay& def = rvSceneDisplay::_DefaultBuffer;
    const glm::vec3 position = def._vPosition;
    const glm::mat4 view = def._mView;

    // A camera flying in from z = -150 while a line is drawn into a buffer that is not cleared.
    std::istringstream text(R"({"Items": [
        {"Class": "fxCamera", "Properties": {"Name": "Cam", "Start": 0, "End": 120, "_apAttribDrivers": [
            {"_attribName": "CamPosition.z", "_eType": 1, "_eInterpolation": 1,
             "_aKeys": [{"x": 0.0, "y": -150.0, "z": 1.0}, {"x": 2.0, "y": -50.0, "z": 2.0}]}]}},
        {"Class": "fxBufferDisplay", "Properties": {"Name": "Kept", "Start": 0, "End": 120, "Clear": false}}]})");
    Json::Value root;
    ASSERT_TRUE(rvJson::Parse(text, &root, nullptr));
    rvSequence timeline(false);
    timeline.LoadItems(root, true);
    ASSERT_EQ(timeline._apEffects.size(), 2u);
    auto* camera = static_cast<fxCamera*>(timeline._apEffects[0]);
    auto* kept = static_cast<fxBufferDisplay*>(timeline._apEffects[1]);
    auto* probe = new fxLineProbe(fxBase::GetDescriptor());
    probe->_nStart = 0;
    probe->_nEnd = 120;
    timeline.AddEffect(probe);
    probe->SetState(State_DemoStarted);
    const glm::vec3 value = camera->_vCamPosition, held = camera->_vLastPosition;
    ASSERT_TRUE(kept->_Buffer.IsValid());
    ASSERT_NE(kept->_Buffer._pVectorDisplay, nullptr);
    const float thickness = kept->_Buffer._pVectorDisplay->settings.thickness;
    ASSERT_NE(thickness, 1.5f) << "the line's thickness is another";

    rvLoader::Begin(_window);
    ASSERT_TRUE(rvLoader::IsArmed());
    rvLoader::End(&timeline);
    EXPECT_EQ(probe->_nRenders, 2) << "the line drawn into the kept buffer";
    EXPECT_EQ(camera->_vCamPosition, value);
    EXPECT_EQ(camera->_vLastPosition, held);
    EXPECT_EQ(def._vPosition, position);
    EXPECT_EQ(def._mView, view);
    EXPECT_EQ(kept->_Buffer._pVectorDisplay->settings.thickness, thickness);
    const int w = kept->_Buffer._nWidth, h = kept->_Buffer._nHeight;
    std::vector<rvTest::RGBA> px(size_t(w) * size_t(h));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, kept->_Buffer._glFrameBuffer);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    EXPECT_EQ(std::count_if(px.begin(), px.end(), [](const rvTest::RGBA& p) { return p.r + p.g + p.b > 0; }), 0)
        << "the kept buffer's picture is empty again";

    timeline.Clear();
    rvLoader::Release();
    rvSceneDisplay::Shutdown();
}

// Loading writes nothing: the rehearsal plays the games' first frames, which record their input,
// and stops them, but no recording is saved and what each recorded is taken back (play records
// and replays from the bytes the load read), also for a game whose window starts minutes later.
// Once play stops a game, it saves.
TEST_F(GLTest, RehearsalSavesNoRecordingAndKeepsTheRecordedInput)
{
    rvTest::TempWorkDir dir;
    const std::string recorded(2, char(fxAsteroid::INPUT_LEFT));
    ASSERT_TRUE(rvTest::BuildArchive(
        dir, {{"Data/csv/zq4out.csv", "a;100;x\n"}, {"Data/input/late.input", recorded}}));
    dir.WriteFile("Data/input/.keep", "");
    if (!Factory::_pInstance) new Factory();
    Factory::_pInstance->RegisterAll();
    rvSceneDisplay::ResizeDefaultBuffer(320, 180);
    rvSceneDisplay::SetCurrentBuffer(nullptr, true);

    std::istringstream text(R"({"Items": [
        {"Class": "fxAsteroid", "Properties": {"Name": "Early", "Start": 0, "End": 120,
            "RecordInputs": true, "RecordFile": "Data/input/early.input"}},
        {"Class": "fxAsteroid", "Properties": {"Name": "Late", "Start": 7200, "End": 7500,
            "RecordInputs": true, "RecordFile": "Data/input/late.input"}}]})");
    Json::Value root;
    ASSERT_TRUE(rvJson::Parse(text, &root, nullptr));
    rvSequence timeline(false);
    timeline.LoadItems(root, true);
    ASSERT_EQ(timeline._apEffects.size(), 2u);
    auto* early = static_cast<fxAsteroid*>(timeline._apEffects[0]);
    auto* late = static_cast<fxAsteroid*>(timeline._apEffects[1]);
    ASSERT_TRUE(early->_aInputs.empty());
    ASSERT_EQ(late->_aInputs, std::vector<uint8_t>(recorded.begin(), recorded.end()));

    testing::internal::CaptureStderr();
    rvLoader::Begin(_window);
    ASSERT_TRUE(rvLoader::IsArmed());
    rvLoader::End(&timeline);
    const std::string err = testing::internal::GetCapturedStderr();
    for (fxAsteroid* game : {early, late})
    {
        SCOPED_TRACE(game->_sName);
        EXPECT_GT(game->_nFrame, 0) << "the game's first frames were rehearsed";
        EXPECT_EQ(game->_eState, State_DemoStarted);
    }
    EXPECT_TRUE(early->_aInputs.empty());
    EXPECT_EQ(late->_aInputs, std::vector<uint8_t>(recorded.begin(), recorded.end()));
    EXPECT_EQ(rvTest::CountOf(err, "RecordFile"), 0u) << err;
    EXPECT_FALSE(std::filesystem::exists("Data/input/early.input"));
    EXPECT_FALSE(std::filesystem::exists("Data/input/late.input"));

    late->SetState(State_EffectStarted);
    late->SetState(State_DemoStarted);
    EXPECT_EQ(rvTest::ReadFileBytes("Data/input/late.input"), recorded) << "play's stop saves";

    timeline.Clear();
    rvLoader::Release();
    rvSceneDisplay::Shutdown();
}

// The effects of a nested timeline are kept and put back as the outer timeline's are: the driven
// values and the held pose of a camera that plays inside an fxSequence.
TEST_F(GLTest, RehearsalPutsBackTheEffectsOfANestedTimeline)
{
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/csv/zq4out.csv", "a;100;x\n"}, {"Data/seq/inner.seq", R"({"Items": [
        {"Class": "fxCamera", "Properties": {"Name": "Cam", "Start": 0, "End": 120, "_apAttribDrivers": [
            {"_attribName": "CamPosition.z", "_eType": 1, "_eInterpolation": 1,
             "_aKeys": [{"x": 0.0, "y": -150.0, "z": 1.0}, {"x": 2.0, "y": -50.0, "z": 2.0}]}]}}]})"}}));
    if (!Factory::_pInstance) new Factory();
    Factory::_pInstance->RegisterAll();
    rvSceneDisplay::ResizeDefaultBuffer(320, 180);
    rvSceneDisplay::SetCurrentBuffer(nullptr, true);

    std::istringstream text(R"({"Items": [{"Class": "fxSequence", "Properties": {"Name": "Part", "Start": 0, "End": 120,
        "Sequence File": "Data/seq/inner.seq"}}]})");
    Json::Value root;
    ASSERT_TRUE(rvJson::Parse(text, &root, nullptr));
    rvSequence timeline(false);
    timeline.LoadItems(root, true);
    ASSERT_EQ(timeline._apEffects.size(), 1u);
    const rvSequence& inner = static_cast<fxSequence*>(timeline._apEffects[0])->_Sequence;
    ASSERT_EQ(inner._apEffects.size(), 1u) << "the nested timeline is read";
    auto* camera = static_cast<fxCamera*>(inner._apEffects[0]);
    const glm::vec3 value = camera->_vCamPosition, held = camera->_vLastPosition;

    rvLoader::Begin(_window);
    ASSERT_TRUE(rvLoader::IsArmed());
    rvLoader::End(&timeline);
    EXPECT_EQ(camera->_vCamPosition, value);
    EXPECT_EQ(camera->_vLastPosition, held);

    timeline.Clear();
    rvLoader::Release();
    rvSceneDisplay::Shutdown();
}
