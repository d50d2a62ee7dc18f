// The star field and the aurora horizon on a small "Default" buffer, driven as the timeline drives
// them (one 1/60 s frame). The star field's centre is at pixel (32, 16); its picture is 2 units high.
#include "EffectGLTest.h"
#include "RenderHelpers.h"

#include <cmath>
#include <memory>
#include <vector>

#include <json/json.h>

#include "Factory/AttribDesc.h"
#include "Factory/fxDescriptor.h"
#include "effects/fxHorizonBorealis/fxHorizonBorealis.h"
#include "effects/fxStarField/fxStarField.h"
#include "effects/shEffectProgram.h"
#include "rvSceneDisplay.h"
#include "rvStop.h"

using rvTest::RGBA;

namespace
{
const int kW = 64, kH = 32;

class StarFieldHorizonTest : public rvTest::EffectGLTest<kW, kH>
{
protected:

    // Clears the buffer to (r, 0, 0, 1) and renders one frame; fFadeIn 0 renders at full strength.
    static std::vector<RGBA> ClearAndRender(fxBase& fx, float fFadeIn = 0.0f, unsigned char r = 0)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, rvSceneDisplay::_DefaultBuffer._glFrameBuffer);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(r / 255.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        fx._fFadeIn = fFadeIn;
        fx._fFadeOut = 0.0f;
        rvTest::RenderOnce(fx);
        return rvTest::ReadDefault();
    }
    static float Radius(int x, int y)
    {
        return std::hypot((2.0f * x + 1.0f - kW) / kH, (2.0f * y + 1.0f - kH) / kH);
    }
    static bool Black(const RGBA& p) { return p.r == 0 && p.g == 0 && p.b == 0; }
};

TEST(StarFieldRegistration, SecondCallReturnsTheSameDescriptorWithoutAddingAttributes)
{
    fxDescriptor* d = fxStarField::RegisterAttributes();
    const size_t n = d->_apAttribs.size();
    EXPECT_EQ(n, 25u);
    EXPECT_EQ(fxStarField::RegisterAttributes(), d);
    EXPECT_EQ(d->_apAttribs.size(), n);
}

TEST_F(StarFieldHorizonTest, StarFieldHoleCutsTheCentreAndDebugShowsItWhite)
{
    if (!_window) GTEST_SKIP();
    auto fx = rvTest::NewEffect<fxStarField>();
    fx->_shProgram._nFractalIter1 = 30; // keeps llvmpipe quick
    const std::vector<RGBA> plain = ClearAndRender(*fx);
    fx->_shProgram._fHoleSize = 0.2f;
    fx->_fHoleOpacity = 1.0f;
    const std::vector<RGBA> holed = ClearAndRender(*fx);
    fx->_fHoleOpacity = 0.0f;
    fx->_bHoleDebug = true;
    const std::vector<RGBA> debug = ClearAndRender(*fx);
    int nLit = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
        {
            const size_t i = size_t(y) * kW + x;
            const float r = Radius(x, y);
            nLit += Black(plain[i]) ? 0 : 1;
            if (r < 0.19f)
            {
                EXPECT_TRUE(Black(holed[i])) << x << "," << y;
                EXPECT_EQ(debug[i].r, 255) << x << "," << y;
                EXPECT_EQ(debug[i].g, 255);
            }
            else if (r > 0.81f)
            {
                EXPECT_NEAR(holed[i].g, plain[i].g, 1) << x << "," << y;
                EXPECT_NEAR(debug[i].g, plain[i].g, 1) << x << "," << y;
            }
        }
    EXPECT_GT(nLit, kW * kH / 4); // the star cloud shows
}

// No samples: the cloud is black; only the spiral remains, and only with a radius and an alpha.
TEST_F(StarFieldHorizonTest, StarFieldWithoutSamplesShowsOnlyTheSpiral)
{
    if (!_window) GTEST_SKIP();
    struct Case
    {
        float fSpiral, fAlpha, fFlatness;
        bool bLit;
    } cases[] = {{0.0f, 1.0f, 0.0f, false}, {1.0f, 0.0f, 0.0f, false}, {1.0f, 1.0f, 0.0f, true},
                 {1.0f, 1.0f, 1.0f, true}}; // flatness 1: hard-edged arms, no division by zero
    auto fx = rvTest::NewEffect<fxStarField>();
    fx->_shProgram._nFractalIter1 = 0;
    for (const Case& c : cases)
    {
        fx->_shProgram._fSpiral = c.fSpiral;
        fx->_shProgram._vSpiralColor.a = c.fAlpha;
        fx->_shProgram._fSpiralFlatness = c.fFlatness;
        int nLit = 0;
        for (const RGBA& p : ClearAndRender(*fx)) nLit += Black(p) ? 0 : 1;
        EXPECT_EQ(nLit > 0, c.bLit) << c.fSpiral << " " << c.fAlpha << " " << c.fFlatness;
    }
}

TEST_F(StarFieldHorizonTest, StarFieldBelowFullFadeBlendsOverTheBuffer)
{
    if (!_window) GTEST_SKIP();
    auto fx = rvTest::NewEffect<fxStarField>();
    fx->_shProgram._nFractalIter1 = 0; // black picture
    const std::vector<RGBA> px = ClearAndRender(*fx, 4.0f / 60.0f, 200);
    const float fFade = fx->_shProgram._fFade;
    ASSERT_GT(fFade, 0.0f);
    ASSERT_LT(fFade, 1.0f);
    EXPECT_NEAR(px[0].r, 200.0f * (1.0f - fFade), 2.0f);
    EXPECT_NEAR(px[size_t(kH / 2) * kW + kW / 2].r, 200.0f * (1.0f - fFade), 2.0f);
}

// Rows whose ray falls below the horizon are black below the band's centre line; an offset that
// puts the band's centre at the top row lights that row. The picture is opaque at any fade.
// The star field's draw in bands (shEffectProgram::DrawInBands): the viewport's rows bottom up,
// within the scissor box when one is set (kept as it was), the stop request asked for before each
// band after the first; a stop leaves the bands above undrawn.
TEST_F(StarFieldHorizonTest, BandsCoverTheViewportWithinTheScissorAndAStopLeavesTheRest)
{
    if (!_window) GTEST_SKIP();
    static_assert(shEffectProgram::kBandRows == 64, "the cases count bands of 64 rows");
    static int s_nChecks = 0;
    static int s_nStopAt = 0;
    struct Case
    {
        const char* what;
        int nStopAt;   // the check that says stop (-1: none)
        bool bScissor; // a box of columns 4..11 and rows 70..139 set before
        int nChecks;   // the checks asked
        int nLastRow;  // the last row drawn in column 8
    } cases[] = {
        {"whole", -1, false, 2, 149},
        {"stopped before the second band", 1, false, 1, 63},
        {"stopped before the third band", 2, false, 2, 127},
        {"within the box", -1, true, 1, 139},
    };
    rvFillColorProgram2D fill;
    ASSERT_TRUE(fill.Build());
    for (const Case& c : cases)
    {
        rvTest::RenderTarget rt(16, 150);
        rt.Bind();
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (c.bScissor)
        {
            glEnable(GL_SCISSOR_TEST);
            glScissor(4, 70, 8, 70);
        }
        s_nChecks = 0;
        s_nStopAt = c.nStopAt;
        rvStop::pfnLoadingCheck = [] { return ++s_nChecks == s_nStopAt; };
        fill.UseWithColor(1.f, 1.f, 1.f, 1.f);
        const bool drawn = shEffectProgram::DrawInBands(fill);
        fill.Unuse();
        rvStop::pfnLoadingCheck = nullptr;
        rvStop::Reset();
        EXPECT_EQ(drawn, c.nStopAt < 0) << c.what;
        EXPECT_EQ(s_nChecks, c.nChecks) << c.what;
        GLint box[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, c.bScissor) << c.what;
        if (c.bScissor)
        {
            EXPECT_EQ(box[1] * 1000 + box[3], 70 * 1000 + 70) << c.what << ": the box kept";
        }
        glDisable(GL_SCISSOR_TEST);
        const int first = c.bScissor ? 70 : 0;
        for (int y = 0; y < rt.Height(); ++y)
            EXPECT_EQ(rt.Pixel(8, y).r, y >= first && y <= c.nLastRow ? 255 : 0) << c.what << ", row " << y;
        if (c.bScissor)
        {
            EXPECT_EQ(rt.Pixel(2, 100).r, 0) << c.what << ": a column left of the box";
        }
    }
    fill.Release();
}

TEST_F(StarFieldHorizonTest, HorizonGroundIsBlackAndTheBandFollowsTheOffset)
{
    if (!_window) GTEST_SKIP();
    auto fx = rvTest::NewEffect<fxHorizonBorealis>();
    for (float fOffset : {100.0f, 34.5f})
    {
        fx->_shProgram._fHorizonOffset = fOffset;
        const std::vector<RGBA> px = ClearAndRender(*fx, 4.0f / 60.0f, 200);
        for (int y = 0; y < kH / 2; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_TRUE(Black(px[size_t(y) * kW + x])) << fOffset << ": " << x << "," << y;
        int nTopLit = 0;
        for (int x = 0; x < kW; ++x) nTopLit += px[size_t(kH - 1) * kW + x].g >= 5 ? 1 : 0;
        if (fOffset < 50.0f)
            EXPECT_EQ(nTopLit, kW);
        else
            EXPECT_LT(nTopLit, kW / 4); // only stars above the band
    }
}
// Position and roll share one program value; the hole's two attributes live in the effect.
TEST_F(StarFieldHorizonTest, StarFieldValuesSurviveAJsonRoundTrip)
{
    auto a = rvTest::NewEffect<fxStarField>();
    a->_shProgram._vMainTransform = glm::vec3(0.25f, -0.5f, 45.0f);
    a->_shProgram._nFractalIter1 = 12;
    a->_shProgram._vColorMul = glm::vec3(0.1f, 0.2f, -0.3f);
    a->_shProgram._vSpiralColor = glm::vec4(0.5f, 0.25f, 1.0f, 0.75f);
    a->_fHoleOpacity = 0.6f;
    a->_bHoleDebug = true;
    Json::Value props(Json::objectValue);
    for (AttribDesc* pAttrib : fxStarField::RegisterAttributes()->_apAttribs)
        fxBase::SaveValue(a.get(), props, pAttrib);
    auto b = rvTest::NewEffect<fxStarField>();
    b->LoadValues(props);
    EXPECT_EQ(b->_shProgram._vMainTransform, a->_shProgram._vMainTransform);
    EXPECT_EQ(b->_shProgram._nFractalIter1, 12);
    EXPECT_EQ(b->_shProgram._vColorMul, a->_shProgram._vColorMul);
    EXPECT_EQ(b->_shProgram._vSpiralColor, a->_shProgram._vSpiralColor);
    EXPECT_FLOAT_EQ(b->_fHoleOpacity, 0.6f);
    EXPECT_TRUE(b->_bHoleDebug);
}
} // namespace
