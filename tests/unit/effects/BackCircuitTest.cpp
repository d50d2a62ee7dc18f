// The circuit background's electrons, without a window: the path picture is decoded from PNG bytes
// made here, the electrons walk it, and the real pictures of the data folder are checked for what
// the effect relies on.
#include "TestSupport.h"

#include "Display/rvBufferDisplay.h"
#include "effects/fxBackCircuit/fxBackCircuit.h"
#include "rvSceneDisplay.h"
#include "vector_display/vector_display.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
typedef fxBackCircuit::ELECTRON Electron;

struct Picture
{
    int w, h;
    std::vector<uint8_t> rgba; // top row first
    Picture(int width, int height) : w(width), h(height), rgba(size_t(width) * height * 4, 0)
    {
        for (size_t i = 3; i < rgba.size(); i += 4)
            rgba[i] = 255;
    }
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b)
    {
        uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
    // An 8-connected line of trace pixels from a to b (45-degree or axis-aligned).
    void Line(int ax, int ay, int bx, int by)
    {
        const int sx = (bx > ax) - (bx < ax), sy = (by > ay) - (by < ay);
        for (int x = ax, y = ay;; x += sx, y += sy)
        {
            Set(x, y, 255, 0, 0);
            if (x == bx && y == by) break;
        }
    }
    std::string Png() const
    {
        std::string out;
        stbi_write_png_to_func([](void* ctx, void* data, int size)
                               { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
                               &out, w, h, 4, rgba.data(), w * 4);
        return out;
    }
};

// A closed loop with 45-degree corners; its top side runs hidden between x 12 and 19, and one
// magenta entry lies on its bottom side.
Picture Loop()
{
    Picture p(32, 32);
    const int corners[][2] = {{6, 4}, {25, 4}, {27, 6}, {27, 25}, {25, 27}, {6, 27}, {4, 25}, {4, 6}, {6, 4}};
    for (int i = 0; i + 1 < 9; ++i)
        p.Line(corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1]);
    for (int x = 12; x <= 19; ++x)
        p.Set(x, 4, 255, 255, 255);
    p.Set(15, 27, 255, 0, 255);
    return p;
}

std::unique_ptr<fxBackCircuit> Circuit(const Picture& picture, int nElectrons, unsigned nSeed)
{
    std::unique_ptr<fxBackCircuit> fx(
        static_cast<fxBackCircuit*>(fxBackCircuit::Create(fxBackCircuit::RegisterAttributes())));
    const std::string png = picture.Png();
    EXPECT_TRUE(fx->LoadPath(reinterpret_cast<const uint8_t*>(png.data()), int(png.size())));
    fx->_nRandomState = nSeed;
    for (int i = 0; i < nElectrons; ++i)
    {
        Electron e;
        fx->SpawnElectron(e, 2);
        fx->_vElectrons.push_back(e);
    }
    fx->_fDeltaTime = 1.0f / 60.0f;
    // What a stop and a move back take the board back to.
    fx->_nElectronCount = nElectrons;
    fx->_vStartElectrons = fx->_vElectrons;
    fx->_nStartRandomState = fx->_nRandomState;
    return fx;
}

void Walk(fxBackCircuit& fx, int nSteps, const std::function<void(const Electron&)>& check = nullptr)
{
    for (int s = 0; s < nSteps; ++s)
        for (Electron& e : fx._vElectrons)
        {
            fx.MoveElectron(e, fx._fDeltaTime);
            if (check) check(e);
        }
}

const uint8_t* At(const Picture& p, int x, int y)
{
    return &p.rgba[(size_t((y % p.h + p.h) % p.h) * p.w + size_t((x % p.w + p.w) % p.w)) * 4];
}
} // namespace

TEST(BackCircuit, EntryPointsFollowTheTracesNextToTheMagentaPixel)
{
    auto fx = Circuit(Loop(), 0, 1);
    // The entry at (15, 27) has trace neighbours to its left and right, two pixels each way.
    ASSERT_EQ(fx->EntryPoints().size(), 4u);
    for (const Electron& e : fx->EntryPoints())
    {
        EXPECT_EQ(e._vPos, glm::vec2(15.0f, 27.0f));
        EXPECT_EQ(std::abs(e._vDir.x), 1.0f);
        EXPECT_FALSE(e._bVisible);
    }
}

TEST(BackCircuit, ElectronsStayOnTracesAndAreHiddenOnHiddenRuns)
{
    const Picture loop = Loop();
    auto fx = Circuit(loop, 40, 3);
    int nHiddenSeen = 0, nVisibleSeen = 0;
    Walk(*fx, 600,
         [&](const Electron& e)
         {
             // Never more than a pixel away from a trace pixel of the path picture.
             const int x = int(e._vPos.x), y = int(e._vPos.y);
             bool bNear = false;
             for (int dy = -1; dy <= 1; ++dy)
                 for (int dx = -1; dx <= 1; ++dx)
                     bNear |= At(loop, x + dx, y + dy)[0] >= 155;
             EXPECT_TRUE(bNear) << e._vPos.x << ", " << e._vPos.y;
             // Well inside the hidden run an electron is never drawn.
             if (y == 4 && x >= 14 && x <= 17)
             {
                 EXPECT_FALSE(e._bVisible) << x;
                 ++nHiddenSeen;
             }
             else if (e._bVisible)
                 ++nVisibleSeen;
         });
    EXPECT_GT(nHiddenSeen, 0);
    EXPECT_GT(nVisibleSeen, 1000);
}

// A display and a buffer of 320x180 current for the board's frames (put back when it goes).
struct Screen
{
    Screen()
    {
        vector_display_create(&pDisplay, 64, 36);
        buffer._nWidth = 320;
        buffer._nHeight = 180;
        rvSceneDisplay::_pCurrentDisplay = pDisplay;
        rvSceneDisplay::_pCurrentBuffer = &buffer;
    }
    ~Screen()
    {
        rvSceneDisplay::_pCurrentDisplay = nullptr;
        rvSceneDisplay::_pCurrentBuffer = pSavedBuffer;
        vector_display_destroy(pDisplay);
    }
    vector_display* pDisplay = nullptr;
    rvBufferDisplay buffer;
    rvBufferDisplay* const pSavedBuffer = rvSceneDisplay::_pCurrentBuffer;
};

// The board at a time is the same whatever frames led there: one slow frame, short ones, frames
// of 24 and of 144 a second, or a move back (which runs the ticks again from the start). The
// electrons are as fast as a tick allows (2 pixels) and choose at random at forks.
TEST(BackCircuit, TheBoardAtATimeIsTheSameWhateverFramesLedThere)
{
    const Picture loop = Loop();
    Screen screen;
    vector_display* const pDisplay = screen.pDisplay;
    const auto walk = [&](const std::vector<float>& aTimes)
    {
        std::unique_ptr<fxBackCircuit> fx = Circuit(loop, 5, 7);
        fx->_vSpeed01 = glm::vec2(120.0f, 120.0f);
        for (Electron& e : fx->_vElectrons)
            e._fSpeed = 120.0f;
        fx->_vStartElectrons = fx->_vElectrons;
        std::vector<float> v;
        for (float t : aTimes)
        {
            fx->_fTime = t;
            pDisplay->npoints = 0;
            fx->Render();
        }
        for (const Electron& e : fx->_vElectrons)
            v.insert(v.end(), {e._vPos.x, e._vPos.y, e._vPrevPos.x, e._vPrevPos.y});
        v.insert(v.end(), {fx->_vPixelScroll.x, fx->_vPixelScroll.y, fx->_vUVScroll.x});
        return v;
    };
    auto frames = [](int nPerSecond, float fTo)
    {
        std::vector<float> a;
        for (int i = 1; float(i) / float(nPerSecond) <= fTo; ++i)
            a.push_back(float(double(i) / double(nPerSecond)));
        return a;
    };
    const std::vector<float> expected = walk(frames(60, 2.0f));
    const struct
    {
        const char* what;
        std::vector<float> times;
    } cases[] = {
        {"one slow frame", {2.0f}},
        {"24 frames a second", frames(24, 2.0f)},
        {"144 frames a second", frames(144, 2.0f)},
        {"a move back", {0.5f, 3.0f, 2.0f}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(walk(c.times), expected) << c.what;
}

// The display keeps a bounded number of points a frame: once the electrons fill it, the copies left
// are not asked for (ten thousand electrons over tiles were millions of dots refused a frame), the
// first past it only; in both draw modes.
TEST(BackCircuit, ElectronsStopAtTheDisplaysPoints)
{
    const Picture loop = Loop();
    Screen screen;
    vector_display* const pDisplay = screen.pDisplay;
    for (int nMode : {0, 1})
    {
        std::unique_ptr<fxBackCircuit> fx = Circuit(loop, 200, 7);
        fx->_eDrawMode = nMode;
        fx->_fTime = 0.5f;
        pDisplay->max_held_points = VECTOR_DISPLAY_MAX_HELD_POINTS;
        pDisplay->npoints = pDisplay->nlines = pDisplay->ndots = 0;
        fx->Render();
        const int nRoomy = pDisplay->npoints;
        ASSERT_GT(nRoomy, 40) << nMode;
        // Room for ten: the eleventh is refused, and nothing after it is asked for.
        pDisplay->npoints = pDisplay->nlines = pDisplay->ndots = 0;
        pDisplay->max_held_points = 40;
        pDisplay->points_refused = 0;
        testing::internal::CaptureStderr();
        fx->Render();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(pDisplay->npoints, 40) << nMode;
        EXPECT_EQ(pDisplay->points_refused, 4) << nMode;
    }
}

TEST(BackCircuit, PathsAreTheSameForTheSameSeed)
{
    auto a = Circuit(Loop(), 30, 42);
    auto b = Circuit(Loop(), 30, 42);
    a->_nRandomState = 5;
    Walk(*a, 300);
    b->_nRandomState = 5;
    Walk(*b, 300);
    for (size_t i = 0; i < a->_vElectrons.size(); ++i)
    {
        EXPECT_EQ(a->_vElectrons[i]._vPos, b->_vElectrons[i]._vPos) << i;
        EXPECT_EQ(a->_vElectrons[i]._vColor, b->_vElectrons[i]._vColor) << i;
    }
}

// Pictures the player may be given: dead ends with one entry shared by all, no entry at all, no
// trace at all. Nothing stops the walk, and every electron is somewhere in the picture.
TEST(BackCircuit, DeadEndsWithoutEntriesOrTracesNeverStopTheWalk)
{
    Picture oneEntry(32, 8);
    oneEntry.Line(2, 3, 12, 3);
    oneEntry.Set(2, 3, 255, 0, 255);
    Picture noEntry(32, 8);
    noEntry.Line(2, 3, 12, 3);
    Picture empty(16, 16);
    for (const Picture* p : {&oneEntry, &noEntry, &empty})
    {
        auto fx = Circuit(*p, 20, 9);
        fx->_vSpeed01 = glm::vec2(100.0f, 120.0f);
        Walk(*fx, 400);
        for (const Electron& e : fx->_vElectrons)
        {
            EXPECT_GE(e._vPos.x, 0.0f);
            EXPECT_LT(e._vPos.x, float(p->w));
        }
    }
    // With a shared entry, electrons that reach the dead end start again from it.
    auto fx = Circuit(oneEntry, 20, 9);
    Walk(*fx, 400);
    int nAtEntry = 0;
    for (const Electron& e : fx->_vElectrons)
        nAtEntry += e._vPos.x < 12.5f && e._vColor != glm::vec3(0.0f);
    EXPECT_GT(nAtEntry, 0);
}

TEST(BackCircuit, PathPicturesThatCannotBeUsedAreRefused)
{
    auto fx = Circuit(Loop(), 0, 1);
    const std::string garbage = "not a picture at all";
    EXPECT_FALSE(fx->LoadPath(reinterpret_cast<const uint8_t*>(garbage.data()), int(garbage.size())));
    EXPECT_FALSE(fx->_pPath);
    // A header that claims 100000 x 100000 pixels is refused before anything is decoded.
    std::string huge = Picture(1, 1).Png();
    const uint8_t side[4] = {0x00, 0x01, 0x86, 0xA0};
    huge.replace(16, 4, reinterpret_cast<const char*>(side), 4);
    huge.replace(20, 4, reinterpret_cast<const char*>(side), 4);
    EXPECT_FALSE(fx->LoadPath(reinterpret_cast<const uint8_t*>(huge.data()), int(huge.size())));
    EXPECT_FALSE(fx->LoadPath(nullptr, 0));
    Electron e;
    fx->SpawnElectron(e, 2); // no picture: nothing happens
    EXPECT_EQ(fx->FindNeighbours(&e, e, 2), 0);
}

// The generated pictures: the same size, traces, hidden runs, entries next to traces.
TEST(BackCircuit, DataPicturesCarryTheColourCode)
{
    const std::string sPath = rvTest::ReadFileBytes(rvTest::SourcePath("Data/img/circuitPath.png"));
    const std::string sBack = rvTest::ReadFileBytes(rvTest::SourcePath("Data/img/circuitBack.png"));
    ASSERT_FALSE(sPath.empty()) << "run tools/gen-console-images";
    int w = 0, h = 0, n = 0, bw = 0, bh = 0;
    ASSERT_TRUE(stbi_info_from_memory(reinterpret_cast<const uint8_t*>(sBack.data()), int(sBack.size()), &bw,
                                      &bh, &n));
    auto fx = std::unique_ptr<fxBackCircuit>(
        static_cast<fxBackCircuit*>(fxBackCircuit::Create(fxBackCircuit::RegisterAttributes())));
    ASSERT_TRUE(fx->LoadPath(reinterpret_cast<const uint8_t*>(sPath.data()), int(sPath.size())));
    w = fx->_imgWidth;
    h = fx->_imgHeight;
    EXPECT_EQ(w, bw);
    EXPECT_EQ(h, bh);
    int nTrace = 0, nHidden = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint8_t* p = fx->PathPixel(x, y);
            nTrace += p[0] >= 155;
            nHidden += p[0] >= 155 && p[2] >= 155 && p[1] > 154;
        }
    EXPECT_GT(nTrace, w * h / 50);
    EXPECT_GT(nHidden, 50);
    EXPECT_GT(fx->EntryPoints().size(), 20u);
}
