// The program classes on a real context: builds, state save/restore, quads, textures, clocks.
#include "GLTestContext.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <cstdio>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "ArchiveFixture.h"
#include "Factory/fxBase.h"
#include "Sequencer/rvSequence.h"
#include "rvShaderProgram.h"

using rvTest::GLTest;
using rvTest::RenderTarget;
using rvTest::RGBA;

namespace
{
// A fragment source that shows a constant colour given by the integer constant RED.
const char* const kConstantFragment = "SHADER_HEADER\n"
                                      "out vec4 fragColor;\n"
                                      "void main() { fragColor = vec4(float(RED), 0.0, 0.0, 1.0); }\n";

// Quad corners as DrawQuad wrote them: clip x/y of the upper-left and lower-right vertices and
// the texture coordinates there.
struct QuadCorners
{
    float x0, y0, x1, y1; // clip space: x0 left, y0 upper edge
    float uL, vT, uR, vB; // u at the left and right, v at the upper and lower edges
};

QuadCorners LastQuad()
{
    const float* v = rvProgram2D::_quadVertices; // (x0,y0) (x0,y1) (x1,y1) (x0,y0) (x1,y1) (x1,y0)
    return {v[0], v[1], v[8], v[9], v[2], v[3], v[10], v[11]};
}

std::string CaptureStderr(const std::function<void()>& body)
{
    testing::internal::CaptureStderr();
    body();
    return testing::internal::GetCapturedStderr();
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::vector<unsigned char> EncodePNG(int w, int h, const std::vector<RGBA>& topDownPixels)
{
    std::vector<unsigned char> png;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size)
        {
            auto* out = static_cast<std::vector<unsigned char>*>(ctx);
            out->insert(out->end(), (unsigned char*)data, (unsigned char*)data + size);
        },
        &png, w, h, 4, topDownPixels.data(), w * 4);
    return png;
}

// A grey picture of w x h pixels, all black: small as a file whatever its size.
std::vector<unsigned char> GreyPNG(int w, int h)
{
    std::vector<unsigned char> pixels(size_t(w) * size_t(h), 0), png;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size)
        {
            auto* out = static_cast<std::vector<unsigned char>*>(ctx);
            out->insert(out->end(), (unsigned char*)data, (unsigned char*)data + size);
        },
        &png, w, h, 1, pixels.data(), w);
    return png;
}

GLuint MakeTexture(int w, int h, const RGBA& color)
{
    std::vector<RGBA> px(size_t(w) * h, color);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return tex;
}
} // namespace

TEST_F(GLTest, DefaultProgramsOfEveryClassBuild)
{
    rvFillColorProgram2D fill;
    rvTexColorProgram2D tex;
    rvTexAlphaProgram2D alpha;
    rvTexDepthProgram2D depth;
    rvProgram3D flat;
    flat._pFragmentSource = "SHADER_HEADER\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    std::string log = CaptureStderr(
        [&]
        {
            EXPECT_TRUE(fill.Build());
            EXPECT_TRUE(tex.Build());
            EXPECT_TRUE(alpha.Build());
            EXPECT_TRUE(depth.Build());
            EXPECT_TRUE(flat.Build());
        });
    EXPECT_EQ(log, "") << "no compile or link message expected";
    EXPECT_GE(fill._location4f_FillColor, 0);
    EXPECT_GE(fill._location4f_vMulColor, 0);
    EXPECT_GE(tex._location4f_vAddColor, 0);
    EXPECT_GE(flat._locationm4_MVP, 0);
    EXPECT_FALSE(fill._bRebuild);
}

TEST_F(GLTest, FailedBuildsAreReportedOnceAndLeaveTheProgramUnbuilt)
{
    struct Case
    {
        const char* vertex;
        const char* fragment;
        const char* message;
    } cases[] = {
        {nullptr, " SHADER_HEADER\nvoid main(){}\n",
         "FRAGMENT shader bad header (must start with SHADER_HEADER)"},
        {nullptr, "SHADER_HEADER\nvoid main() { undefined_call(); }\n",
         "FRAGMENT shader compilation failed\n"},
        {"SHADER_HEADER\nvoid main() { gl_Position = vec4(0) }\n", "SHADER_HEADER\nvoid main(){}\n",
         "VERTEX shader compilation failed\n"},
        // Compiles, but the declared function is defined nowhere: only the link can tell.
        {nullptr, "SHADER_HEADER\nout vec4 c;\nvec4 missing();\nvoid main() { c = missing(); }\n",
         "PROGRAM link failed\n"},
    };
    RenderTarget rt(8, 8);
    rt.Bind();
    for (const Case& c : cases)
    {
        rvProgram2D p;
        p._pVertexSource = c.vertex;
        p._pFragmentSource = c.fragment;
        std::string log = CaptureStderr(
            [&]
            {
                for (int frame = 0; frame < 3; ++frame)
                {
                    p.Use();
                    p.Unuse();
                }
            });
        EXPECT_EQ(Count(log, c.message), 1) << log;
        EXPECT_EQ(p.programID, 0u);
        EXPECT_EQ(p._location1f_iTime, -1);
        EXPECT_EQ(rvProgram::_currentProgramUsed, nullptr);
    }

    rvProgram2D noFragment;
    std::string log = CaptureStderr([&] { EXPECT_FALSE(noFragment.Build()); });
    EXPECT_EQ(Count(log, "FRAGMENT shader is null!"), 1) << log;
}

TEST_F(GLTest, SourceConstantChangeRebuildsOnNextUse)
{
    RenderTarget rt(8, 8);
    rt.Bind();
    rvProgram2D p;
    p._pFragmentSource = kConstantFragment;
    int red = -1;
    for (int value : {1, 0, 1})
    {
        p.SetConstant("RED", &red, value);
        p.Use();
        p.Draw(0);
        p.Unuse();
        EXPECT_EQ(rt.Pixel(4, 4).r, value ? 255 : 0) << "RED = " << value;
    }
    // An unchanged constant does not rebuild: the program name stays.
    GLuint id = p.programID;
    p.SetConstant("RED", &red, 1);
    p.Use();
    p.Unuse();
    EXPECT_EQ(p.programID, id);
}

TEST_F(GLTest, UseSavesAndUnuseRestoresDepthBlendAndCulling)
{
    RenderTarget rt(8, 8);
    rt.Bind();
    rvFillColorProgram2D p;
    const GLenum caps[3] = {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE};
    for (int mask = 0; mask < 8; ++mask)
    {
        for (int i = 0; i < 3; ++i)
            (mask & (1 << i)) ? glEnable(caps[i]) : glDisable(caps[i]);
        p.Use();
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(glIsEnabled(caps[i])) << "mask " << mask << " cap " << i;
        p.Unuse();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(bool(glIsEnabled(caps[i])), bool(mask & (1 << i))) << "mask " << mask << " cap " << i;
    }
    // A capability that was off and that the caller turned on while in use stays on.
    glDisable(GL_BLEND);
    p.Use();
    glEnable(GL_BLEND);
    p.Unuse();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
}

TEST_F(GLTest, NestedUseEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto useTwo = []
    {
        RenderTarget rt(8, 8);
        rt.Bind();
        rvFillColorProgram2D a;
        rvFillColorProgram2D b;
        a.Use();
        b.Use();
    };
    EXPECT_DEATH(useTwo(), "_currentProgramUsed==nullptr");
}

TEST_F(GLTest, FillColorsAndColourModifiersReachThePixels)
{
    RenderTarget rt(8, 8);
    rt.Bind();
    rvFillColorProgram2D p;
    p.Use(); // default opaque red
    p.Draw(0);
    p.Unuse();
    RGBA c = rt.Pixel(3, 3);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);

    p.UseWithColor(0.f, 0.5f, 0.f, 1.f);
    p.SetAddColor(0.f, 0.f, 0.5f); // (fill + add) * mul
    p.SetMulColor(1.f, 2.f, 1.f);
    p.Draw(0);
    p.Unuse();
    c = rt.Pixel(3, 3);
    EXPECT_EQ(c.r, 0);
    EXPECT_EQ(c.g, 255);
    EXPECT_NEAR(c.b, 128, 1);

    // The next Use resets both modifiers.
    p.Use();
    EXPECT_EQ(p._vMulColor, glm::vec4(1.f));
    EXPECT_EQ(p._vAddColor, glm::vec4(0.f));
    p.Draw(0);
    p.Unuse();
    c = rt.Pixel(3, 3);
    EXPECT_NEAR(c.g, 128, 1);
    EXPECT_EQ(c.b, 0);
}

TEST_F(GLTest, QuadPlacementAndTextureCoordinates)
{
    RenderTarget rt(16, 9);
    rt.Bind();
    rvFillColorProgram2D p;
    p.Use();
    struct Case
    {
        int flags;
        float x, y, w, h;
        QuadCorners expect;
    } cases[] = {
        {QUAD_LEFT | QUAD_TOP, 0.f, 0.f, 1.f, 1.f, {-1, 1, 1, -1, 0, 1, 1, 0}},
        {0, 0.5f, 0.5f, 1.f, 1.f, {-1, 1, 1, -1, 0, 1, 1, 0}},
        {QUAD_RIGHT | QUAD_BOTTOM, 1.f, 1.f, 0.5f, 0.5f, {0, 0, 1, -1, 0, 1, 1, 0}},
        {QUAD_LEFT | QUAD_BOTTOM, 0.f, 0.5f, 0.5f, 0.5f, {-1, 1, 0, 0, 0, 1, 1, 0}},
        // Extending a quad that already covers the target changes nothing.
        {QUAD_EXTEND, 0.5f, 0.5f, 1.f, 1.f, {-1, 1, 1, -1, 0, 1, 1, 0}},
        // A centred half-size quad extends over the target with u, v from -0.5 to 1.5.
        {QUAD_EXTEND, 0.5f, 0.5f, 0.5f, 0.5f, {-1, 1, 1, -1, -0.5f, 1.5f, 1.5f, -0.5f}},
    };
    for (const Case& c : cases)
    {
        p.DrawQuad(c.flags, c.x, c.y, c.w, c.h);
        QuadCorners q = LastQuad();
        const float got[8] = {q.x0, q.y0, q.x1, q.y1, q.uL, q.vT, q.uR, q.vB};
        const float want[8] = {c.expect.x0, c.expect.y0, c.expect.x1, c.expect.y1,
                               c.expect.uL, c.expect.vT, c.expect.uR, c.expect.vB};
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-5f) << "flags " << c.flags << " component " << i;
    }

    // Draw covers the target whatever the flags; DrawRectPixels with -1 sizes too.
    for (int flags : {0, int(QUAD_RIGHT | QUAD_BOTTOM), int(QUAD_EXTEND)})
    {
        p.Draw(flags);
        QuadCorners q = LastQuad();
        EXPECT_FLOAT_EQ(q.x0, -1.f);
        EXPECT_FLOAT_EQ(q.x1, 1.f);
        EXPECT_FLOAT_EQ(q.y0, 1.f);
        EXPECT_FLOAT_EQ(q.y1, -1.f);
    }
    p.DrawRectPixels(QUAD_LEFT | QUAD_TOP, 0, 0, -1, -1);
    QuadCorners q = LastQuad();
    EXPECT_FLOAT_EQ(q.x0, -1.f);
    EXPECT_FLOAT_EQ(q.y1, -1.f);
    // 8 x 3 pixels from (4, 3): x 0.25..0.75, y from the top 1/3..2/3.
    p.DrawRectPixels(QUAD_LEFT | QUAD_TOP, 4, 3, 8, 3);
    q = LastQuad();
    EXPECT_NEAR(q.x0, -0.5f, 1e-5f);
    EXPECT_NEAR(q.x1, 0.5f, 1e-5f);
    EXPECT_NEAR(q.y0, 1.f / 3.f, 1e-5f);
    EXPECT_NEAR(q.y1, -1.f / 3.f, 1e-5f);

    // Texture transform: scale about the centre, then offset, then rotation about the moved centre.
    p._vUVScale = glm::vec2(2.f, 2.f);
    p._vUVOffset = glm::vec2(0.25f, 0.f);
    p.DrawQuad(0, 0.5f, 0.5f, 1.f, 1.f);
    q = LastQuad();
    EXPECT_NEAR(q.uL, -0.25f, 1e-5f);
    EXPECT_NEAR(q.uR, 1.75f, 1e-5f);
    EXPECT_NEAR(q.vT, 1.5f, 1e-5f);
    p._vUVScale = glm::vec2(1.f);
    p._vUVOffset = glm::vec2(0.f);
    p._fUVRotation = 3.14159265f / 2.f; // a quarter turn: the upper-left corner (0, 1) goes to (0, 0)
    p.DrawQuad(0, 0.5f, 0.5f, 1.f, 1.f);
    q = LastQuad();
    EXPECT_NEAR(q.uL, 0.f, 1e-5f);
    EXPECT_NEAR(q.vT, 0.f, 1e-5f);
    p.Unuse();

    // And the pixels: the bottom-right quarter only.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    p.UseWithColor(1, 1, 1, 1);
    p.DrawQuad(QUAD_RIGHT | QUAD_BOTTOM, 1.f, 1.f, 0.5f, 0.5f);
    p.Unuse();
    EXPECT_EQ(rt.Pixel(12, 1).r, 255); // bottom right (rows count from the bottom)
    EXPECT_EQ(rt.Pixel(3, 1).r, 0);    // bottom left
    EXPECT_EQ(rt.Pixel(12, 7).r, 0);   // top right
}

TEST_F(GLTest, TextureQuadKeepsTheImageAspect)
{
    RenderTarget rt(160, 90); // 16:9
    rt.Bind();
    GLuint tex = MakeTexture(2, 1, RGBA{0, 255, 0, 255});
    rvTexColorProgram2D p;
    p.UseTexture(tex);
    EXPECT_EQ(p._imageWidth, 2);
    EXPECT_EQ(p._imageHeight, 1);
    p.DrawQuad(QUAD_WIDTH_FROM_HEIGHT, 0.5f, 0.5f, 0.3f, 1.f);
    QuadCorners q = LastQuad();
    EXPECT_NEAR(q.x1 - q.x0, 2.f * 1.125f, 1e-4f); // w = 2 * 9/16
    p.DrawQuad(QUAD_HEIGHT_FROM_WIDTH, 0.5f, 0.5f, 0.5f, 0.3f);
    q = LastQuad();
    EXPECT_NEAR(q.y0 - q.y1, 2.f * (0.5f * 0.5f * 16.f / 9.f), 1e-4f);
    p.Unuse();
    EXPECT_EQ(p._glTextureBuffer, 0u) << "an outside texture is never stored";
    glDeleteTextures(1, &tex);
}

// A picture's size is read from its header and refused before decoding when a side passes the
// driver's largest texture or the whole passes the pixel budget; a refused picture leaves no texture
// (so its effect names it) and no GL error for whoever checks next.
TEST_F(GLTest, ImagesTooLargeForATextureAreRefusedFromTheirHeader)
{
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    ASSERT_GT(maxSide, 0);
    const int budgetSide = 4096; // kMaxImagePixels is a square of this side
    ASSERT_EQ(rvTexColorProgram2D::kMaxImagePixels, int64_t(budgetSide) * budgetSide);
    ASSERT_LT(int64_t(maxSide), rvTexColorProgram2D::kMaxImagePixels);
    struct
    {
        int w, h;
        bool loaded;
    } const cases[] = {
        {maxSide, 1, true},          {1, maxSide, true},      {maxSide + 1, 1, false},
        {1, maxSide + 1, false},     {1000000, 1, false},     {budgetSide, budgetSide, true},
        {budgetSide + 1, budgetSide, false},
    };
    rvTexColorProgram2D p;
    const std::vector<unsigned char> small = GreyPNG(2, 2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        ASSERT_TRUE(p.LoadImageFromMemory(small.data(), int(small.size()), false));
        const std::vector<unsigned char> png = GreyPNG(c.w, c.h);
        EXPECT_EQ(p.LoadImageFromMemory(png.data(), int(png.size()), false), c.loaded);
        EXPECT_EQ(p.IsImageLoaded(), c.loaded);
        EXPECT_EQ(p._glTextureBuffer != 0, c.loaded);
        EXPECT_EQ(p._imageWidth, c.loaded ? c.w : 0);
        EXPECT_EQ(p._imageHeight, c.loaded ? c.h : 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    p.Release();
}

// Programs that load one image file alike share one texture, made once and deleted with the last
// of them; one loaded otherwise (with mipmaps) is another. A file that cannot be used is shared
// too, and named by the first program that meets it only.
TEST_F(GLTest, ProgramsOfOneImageFileShareOneTextureDeletedWithTheLast)
{
    rvTest::TempWorkDir dir;
    const std::vector<unsigned char> png = GreyPNG(8, 4);
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/img/a.png", std::string(png.begin(), png.end())},
                                           {"Data/img/bad.png", "not an image"}}));
    rvTexColorProgram2D a, b, c;
    EXPECT_EQ(a.LoadImage("Data/img/a.png", false), rvImageLoad::Loaded);
    EXPECT_EQ(b.LoadImage("Data/img/a.png", false), rvImageLoad::Loaded);
    EXPECT_EQ(c.LoadImage("Data/img/a.png", true), rvImageLoad::Loaded);
    const GLuint shared = a._glTextureBuffer;
    EXPECT_EQ(b._glTextureBuffer, shared);
    EXPECT_NE(c._glTextureBuffer, shared);
    EXPECT_EQ(b._imageWidth, 8);
    EXPECT_EQ(b._imageHeight, 4);
    a.Release();
    EXPECT_EQ(a._glTextureBuffer, 0u);
    EXPECT_TRUE(glIsTexture(shared)); // b holds it still
    b.LoadImage("Data/img/none.png", false); // another load lets go of it too
    EXPECT_FALSE(b.IsImageLoaded());
    EXPECT_FALSE(glIsTexture(shared));
    EXPECT_TRUE(glIsTexture(c._glTextureBuffer));
    c.Release();

    rvTexColorProgram2D d, e;
    std::string why;
    EXPECT_EQ(d.LoadImage("Data/img/bad.png", false, &why), rvImageLoad::Unusable);
    EXPECT_EQ(why, "is not in an image format the player reads (PNG, JPEG, GIF, BMP, TGA, PSD, HDR, PIC or PNM)");
    EXPECT_EQ(e.LoadImage("Data/img/bad.png", false), rvImageLoad::Unusable);
    EXPECT_TRUE(d.FirstToNameImage());
    EXPECT_FALSE(e.FirstToNameImage());
    EXPECT_EQ(b.LoadImage("Data/img/none.png", false, &why), rvImageLoad::Missing);
    EXPECT_EQ(why, "is missing");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// An image that cannot be made into a texture says which cause was found, for its message.
TEST_F(GLTest, UnusableImagesSayTheCauseFound)
{
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    const std::string side = std::to_string(maxSide + 1);
    std::vector<unsigned char> cut = GreyPNG(64, 64);
    cut.resize(cut.size() / 2);
    const std::string text = "not an image", png = "\x89PNG\r\n\x1a\n cut short";
    const struct
    {
        const char* pszWhat;
        std::vector<unsigned char> bytes;
        std::string sWhy; // or the start of it
    } cases[] = {
        {"unknown format",
         {text.begin(), text.end()},
         "is not in an image format the player reads (PNG, JPEG, GIF, BMP, TGA, PSD, HDR, PIC or PNM)"},
        {"damaged header", {png.begin(), png.end()}, "is a damaged PNG (its header cannot be read)"},
        {"a side too long", GreyPNG(maxSide + 1, 1),
         "is " + side + "x1 pixels, more than the " + std::to_string(maxSide) + " a side the driver takes"},
        {"too many pixels", GreyPNG(4097, 4096),
         "is 4097x4096 pixels, more than the 16777216 pixels an image may have"},
        {"cut short", cut, "is damaged or cut short (the decoder stopped: "},
    };
    rvTexColorProgram2D p;
    for (const auto& c : cases)
    {
        std::string sWhy;
        EXPECT_FALSE(p.LoadImageFromMemory(c.bytes.data(), int(c.bytes.size()), false, &sWhy)) << c.pszWhat;
        EXPECT_EQ(sWhy.substr(0, c.sWhy.size()), c.sWhy) << c.pszWhat;
    }
    p.Release();
}

TEST_F(GLTest, ImagesDecodeBottomRowFirstAndFailedLoadsLeaveNothing)
{
    RenderTarget rt(2, 2);
    rt.Bind();
    // Picture rows top-down: red, blue.
    std::vector<unsigned char> png = EncodePNG(1, 2, {RGBA{255, 0, 0, 255}, RGBA{0, 0, 255, 255}});
    rvTexColorProgram2D p;
    ASSERT_TRUE(p.LoadImageFromMemory(png.data(), int(png.size()), true));
    EXPECT_TRUE(p.IsImageLoaded());
    EXPECT_EQ(p._imageWidth, 1);
    EXPECT_EQ(p._imageHeight, 2);
    p.Use();
    p.Draw(0);
    p.Unuse();
    EXPECT_EQ(rt.Pixel(0, 1).r, 255) << "the picture's top row shows at the top";
    EXPECT_EQ(rt.Pixel(0, 0).b, 255);

    const unsigned char garbage[] = "not an image";
    EXPECT_FALSE(p.LoadImageFromMemory(garbage, sizeof(garbage), false));
    EXPECT_FALSE(p.IsImageLoaded());
    EXPECT_EQ(p._glTextureBuffer, 0u);
    EXPECT_EQ(p._imageWidth, 0);
    EXPECT_EQ(p._imageHeight, 0);

    p.LoadImage(rvDataPath(), false); // does nothing
    EXPECT_FALSE(p.IsImageLoaded());
    p.Release();
}

TEST_F(GLTest, AlphaViewerShowsAlphaAsGrey)
{
    RenderTarget rt(4, 4);
    rt.Bind();
    GLuint tex = MakeTexture(1, 1, RGBA{255, 0, 0, 64});
    rvTexAlphaProgram2D p;
    p.UseTexture(tex);
    p.Draw(0);
    p.Unuse();
    RGBA c = rt.Pixel(1, 1);
    EXPECT_NEAR(c.r, 64, 1);
    EXPECT_NEAR(c.g, 64, 1);
    EXPECT_EQ(c.a, 255);
    glDeleteTextures(1, &tex);
}

namespace
{
// Effects and timelines for the clocks; the effects are taken off their timelines before deletion.
struct ClockScope
{
    ~ClockScope()
    {
        fxBase::_pCurrentEffect = nullptr;
        for (fxBase* e : effects)
        {
            e->_pSequence = nullptr;
            delete e;
        }
    }
    fxBase* Effect(float localTime, rvSequence* sequence)
    {
        fxBase* e = new fxBase(fxBase::GetDescriptor());
        e->_fTime = localTime;
        e->_pSequence = sequence;
        effects.push_back(e);
        return e;
    }
    rvSequence* Sequence(float time, fxBase* parent)
    {
        sequences.emplace_back(new rvSequence(false));
        sequences.back()->_fTime = time;
        sequences.back()->_pParentEffect = parent;
        return sequences.back().get();
    }
    std::vector<fxBase*> effects;
    std::vector<std::unique_ptr<rvSequence>> sequences;
};
} // namespace

TEST_F(GLTest, TimeClocksFollowTheEffectAndItsTimelines)
{
    RenderTarget rt(4, 4);
    rt.Bind();
    rvProgram2D p;
    p._pFragmentSource = "SHADER_HEADER\nout vec4 c;\nvoid main() { c = vec4(iTime); }\n";

    // Outside any Render, mode 0 gives the offset alone; the delta is against the previous Use.
    p._fTimeOffset = 2.5f;
    p.Use();
    p.Unuse();
    EXPECT_FLOAT_EQ(p._fTimeValue, 2.5f);
    EXPECT_FLOAT_EQ(p._fTimeDelta, 2.5f);
    p._fTimeOffset = 1.f;
    p.Use();
    p.Unuse();
    EXPECT_FLOAT_EQ(p._fTimeDelta, -1.5f);

    ClockScope clock;
    // main timeline (20 s) > nested-timeline effect "owner" (local 8 s) > its timeline (1.5 s) > "inner"
    rvSequence* mainSeq = clock.Sequence(20.f, nullptr);
    fxBase* owner = clock.Effect(8.f, mainSeq);
    rvSequence* nestedSeq = clock.Sequence(1.5f, owner);
    fxBase* loose = clock.Effect(3.f, nullptr);
    fxBase* top = clock.Effect(4.f, mainSeq);
    fxBase* inner = clock.Effect(5.f, nestedSeq);
    // A nested timeline whose owner belongs to no timeline: the owner's local time.
    fxBase* looseOwner = clock.Effect(7.f, nullptr);
    fxBase* innerOfLoose = clock.Effect(6.f, clock.Sequence(2.5f, looseOwner));
    struct Case
    {
        fxBase* effect;
        int mode;
        float expect;
    } cases[] = {
        {nullptr, 1, 0.f}, {nullptr, 2, 0.f},      {loose, 0, 3.f}, {loose, 1, 3.f}, {loose, 2, 3.f},
        {top, 0, 4.f},     {top, 1, 20.f},         {top, 2, 20.f},  {inner, 0, 5.f}, {inner, 1, 1.5f},
        {inner, 2, 20.f},  {innerOfLoose, 2, 7.f}, {top, 9, 0.f},
    };
    p._fTimeOffset = 0.f;
    for (const Case& c : cases)
    {
        fxBase::_pCurrentEffect = c.effect;
        p._eTimeMode = c.mode;
        p.Use();
        p.Unuse();
        EXPECT_FLOAT_EQ(p._fTimeValue, c.expect) << "case " << (&c - cases) << " mode " << c.mode;
    }
    fxBase::_pCurrentEffect = nullptr;

    p._eTimeMode = TIME_WALLCLOCK;
    float before = float(glfwGetTime());
    p.Use();
    p.Unuse();
    EXPECT_GE(p._fTimeValue, before);
    EXPECT_LE(p._fTimeValue, float(glfwGetTime()));
}

TEST_F(GLTest, ImagesComeFromTheDataArchive)
{
    rvTest::TempWorkDir dir;
    std::vector<unsigned char> png = EncodePNG(3, 2, std::vector<RGBA>(6, RGBA{10, 20, 30, 255}));
    ASSERT_TRUE(rvTest::BuildArchive(dir, {{"Data/img/tile.png", std::string(png.begin(), png.end())}}));
    rvTexColorProgram2D p;
    p.LoadImage("Data/img/tile.png", true);
    EXPECT_TRUE(p.IsImageLoaded());
    EXPECT_EQ(p._imageWidth, 3);
    EXPECT_EQ(p._imageHeight, 2);
    // A missing file leaves nothing behind, not the previous picture's size.
    p.LoadImage("Data/img/missing.png", false);
    EXPECT_FALSE(p.IsImageLoaded());
    EXPECT_EQ(p._glTextureBuffer, 0u);
    EXPECT_EQ(p._imageWidth, 0);
    p.Release();
}

namespace
{
// Fragments shaded by a program that counts them in a storage buffer (binding 5); one white pixel.
const char* const kCountingFragment = "SHADER_HEADER\n"
                                      "layout(std430, binding = 5) buffer Hits { uint nHits; };\n"
                                      "uniform sampler2D iChannel0;\n"
                                      "out vec4 fragColor;\n"
                                      "void main() { atomicAdd(nHits, 1u); fragColor = texture(iChannel0, vec2(0.5)) + 1.0; }\n";
// The same for a 2D program that writes its depth.
const char* const kCountingDepthFragment = "SHADER_HEADER\n"
                                           "layout(std430, binding = 5) buffer Hits { uint nHits; };\n"
                                           "out vec4 fragColor;\n"
                                           "void main() { atomicAdd(nHits, 1u); gl_FragDepth = 0.5; fragColor = vec4(1.0); }\n";
// A 3D program with an integer attribute and a geometry stage that takes points.
const char* const kPointsVertex = "SHADER_HEADER\n"
                                  "in vec3 inPos;\n"
                                  "in int inSlot;\n"
                                  "void main() { gl_Position = vec4(inPos, 1.0 + float(inSlot)); }\n";
const char* const kPointsGeometry = "SHADER_HEADER\n"
                                    "layout(points) in;\n"
                                    "layout(triangle_strip, max_vertices = 4) out;\n"
                                    "void main() {\n"
                                    "  for (int i = 0; i < 4; ++i) {\n"
                                    "    gl_Position = vec4(float(i & 1) * 2.0 - 1.0, float(i >> 1) * 2.0 - 1.0, 0.5, 1.0);\n"
                                    "    EmitVertex();\n"
                                    "  }\n"
                                    "}\n";

// The counting programs' storage buffer on binding 5: the call returns the count and zeroes it.
class HitCounter
{
public:
    HitCounter()
    {
        glGenBuffers(1, &_nBuffer);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, _nBuffer);
        glBufferData(GL_SHADER_STORAGE_BUFFER, sizeof kZero, &kZero, GL_DYNAMIC_READ);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 5, _nBuffer);
    }
    ~HitCounter()
    {
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 5, 0);
        glDeleteBuffers(1, &_nBuffer);
    }
    HitCounter(const HitCounter&) = delete;
    HitCounter& operator=(const HitCounter&) = delete;
    GLuint operator()() const
    {
        GLuint n = 0;
        glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, _nBuffer);
        glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof n, &n);
        glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof kZero, &kZero);
        return n;
    }

private:
    static constexpr GLuint kZero = 0;
    GLuint _nBuffer = 0;
};

GLint Integer(GLenum what)
{
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}
} // namespace

// The loading pass's warm-up draws every built program once, off-screen: 2D programs (one writing
// its depth) and a 3D one with a geometry stage and an integer attribute shade fragments, while the target in use keeps
// its pixels and every binding and state the warm-up touches is as it was. A program that is not
// built is skipped; a step that says stop ends the pass; a program that is gone is not drawn.
TEST_F(GLTest, WarmUpDrawsEveryBuiltProgramOffScreenAndLeavesTheStateAsItWas)
{
    RenderTarget rt(8, 8);
    rt.Bind();
    glViewport(1, 2, 5, 4);
    glClearColor(0.f, 0.f, 1.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.f, 0.f, 0.f, 0.f);

    HitCounter Hits;

    rvProgram2D flat;
    flat.Create(nullptr, kCountingFragment);
    rvProgram3D points;
    points.AddAttribLocation("inPos", 0);
    points.AddAttribLocation("inSlot", 1);
    points.Create(kPointsVertex, kCountingFragment, kPointsGeometry);
    // A constant of its own: the same sources would share flat's GL program (and its warm-up).
    rvProgram2D fading;
    fading._bFadeBlend = true;
    int fadingConstant = 0;
    fading.SetConstant("FADING", fadingConstant, 1);
    fading.Create(nullptr, kCountingFragment);
    rvProgram2D deep;
    deep.Create(nullptr, kCountingDepthFragment);
    rvFillColorProgram2D unbuilt;
    ASSERT_TRUE(deep.IsBuilt());
    ASSERT_TRUE(flat.IsBuilt());
    ASSERT_TRUE(points.IsBuilt());

    // The state an effect's frame may leave: blending, a colour mask, a texture on unit 2.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
    glActiveTexture(GL_TEXTURE2);
    const GLuint tex = MakeTexture(2, 2, RGBA{1, 2, 3, 4});
    glBindTexture(GL_TEXTURE_2D, tex);
    flat._viewport[2] = 123;

    static int s_nSteps;
    s_nSteps = 0;
    std::set<GLuint> linked;
    for (const rvProgram* p : rvProgram::AllPrograms())
        if (p->IsBuilt() && glIsProgram(p->programID)) linked.insert(p->programID);
    const int built = int(linked.size());
    EXPECT_EQ(rvProgram::WarmUpAll([] { return ++s_nSteps > 0; }), built);
    EXPECT_EQ(s_nSteps, built);
    // Each program drawn over the whole 8x8 target: a 2D one once, untested; one that fades also
    // with the fade's blending and with the alpha kept; the 2D one that writes its depth and the
    // 3D one depth-tested into both depth formats.
    EXPECT_EQ(Hits(), (1u + 3u + 2u + 2u) * 64u);

    EXPECT_EQ(Integer(GL_DRAW_FRAMEBUFFER_BINDING), GLint(rt.Framebuffer()));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[1], 2);
    EXPECT_EQ(viewport[2], 5);
    EXPECT_EQ(viewport[3], 4);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ONE);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[1], GL_FALSE);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(tex));
    EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(rvProgram::_currentProgramUsed, nullptr);
    EXPECT_EQ(flat._viewport[2], 123);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glActiveTexture(GL_TEXTURE0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const RGBA c = rt.Pixel(x, y);
            ASSERT_TRUE(c.r == 0 && c.g == 0 && c.b == 255) << x << "," << y;
        }

    // A step that says stop ends the pass after the first program drawn.
    EXPECT_EQ(rvProgram::WarmUpAll([] { return false; }), 1);
    Hits();
    // A program that is gone has left the list; the other one is still drawn.
    const rvProgram* gonePointer = nullptr;
    {
        rvProgram2D gone;
        gone.Create(nullptr, kCountingFragment);
        gonePointer = &gone;
        EXPECT_EQ(rvProgram::AllPrograms().back(), gonePointer);
    }
    const std::vector<rvProgram*>& all = rvProgram::AllPrograms();
    EXPECT_EQ(std::find(all.begin(), all.end(), gonePointer), all.end());
    rvProgram::WarmUpAll(nullptr);
    EXPECT_EQ(Hits(), (1u + 3u + 2u + 2u) * 64u);
    // Programs drawn by an earlier warm-up can be left out.
    const std::vector<rvProgram*> drawn = {&fading, &deep};
    EXPECT_EQ(rvProgram::WarmUpAll(nullptr, &drawn), built - 2);
    EXPECT_EQ(Hits(), (1u + 2u) * 64u);

    glDeleteTextures(1, &tex);
}

// Programs that go leave the list wherever they are in it (a timeline is torn down first made
// first): the warm-up passes over their places, and the list handed out keeps the order made, also
// for a program that goes after the places were closed up.
TEST_F(GLTest, ProgramsThatGoLeaveTheListInTheOrderMade)
{
    HitCounter Hits;
    std::vector<std::unique_ptr<rvProgram2D>> made;
    for (int i = 0; i < 4; ++i)
    {
        made.push_back(std::make_unique<rvProgram2D>());
        int constant = -1; // a program of its own each
        made.back()->SetConstant("NTH", constant, i);
        made.back()->Create(nullptr, kCountingFragment);
        ASSERT_TRUE(made.back()->IsBuilt());
    }
    const auto last = [](size_t n) {
        const std::vector<rvProgram*>& all = rvProgram::AllPrograms();
        return std::vector<const rvProgram*>(all.end() - std::ptrdiff_t(std::min(n, all.size())), all.end());
    };
    const rvProgram* p0 = made[0].get();
    const rvProgram* p2 = made[2].get();
    const rvProgram* p3 = made[3].get();
    made[1].reset();
    rvProgram::WarmUpAll(nullptr);
    EXPECT_EQ(Hits(), 3u * 64u);
    EXPECT_EQ(last(3), (std::vector<const rvProgram*>{p0, p2, p3}));
    made[2].reset();
    EXPECT_EQ(last(2), (std::vector<const rvProgram*>{p0, p3}));
    made.clear();
    const std::vector<rvProgram*>& all = rvProgram::AllPrograms();
    EXPECT_EQ(std::find(all.begin(), all.end(), p3), all.end());
}

// A program's own textures (as an effect names them for its units) are what the warm-up samples
// there; one deleted since falls back to the warm-up's black picture. An occluding program is also
// drawn under an occluder's stencil states, which are restored.
TEST_F(GLTest, WarmUpUsesTheTexturesAndStencilStatesAProgramIsDrawnWith)
{
    HitCounter Hits;

    // Counts the fragments where unit 1 is white.
    rvProgram2D twoUnits;
    twoUnits.Create(nullptr, "SHADER_HEADER\n"
                             "layout(std430, binding = 5) buffer Hits { uint nHits; };\n"
                             "layout(binding = 0) uniform sampler2D iChannel0;\n"
                             "layout(binding = 1) uniform sampler2D iChannel1;\n"
                             "out vec4 fragColor;\n"
                             "void main() {\n"
                             "  if (texture(iChannel1, vec2(0.5)).r > 0.5) atomicAdd(nHits, 1u);\n"
                             "  fragColor = texture(iChannel0, vec2(0.5));\n"
                             "}\n");
    ASSERT_TRUE(twoUnits.IsBuilt());
    GLuint white = MakeTexture(2, 2, RGBA{255, 255, 255, 255});
    const GLuint black = MakeTexture(2, 2, RGBA{0, 0, 0, 255});
    struct Case
    {
        std::vector<std::pair<int, GLuint>> textures;
        GLuint expect;
    } cases[] = {
        {{}, 0u},                         // the warm-up's own picture (black)
        {{{1, white}}, 64u},              // the named texture on its unit
        {{{0, white}, {1, black}}, 0u},   // each unit its own
        {{{0, black}, {1, white}}, 64u},
    };
    for (const Case& c : cases)
    {
        twoUnits._aWarmTextures = c.textures;
        rvProgram::WarmUpAll(nullptr);
        EXPECT_EQ(Hits(), c.expect) << "case " << (&c - cases);
    }
    twoUnits._aWarmTextures = {{1, white}};
    glDeleteTextures(1, &white);
    rvProgram::WarmUpAll(nullptr);
    EXPECT_EQ(Hits(), 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // An occluding program is drawn twice more (as the occluder, then behind it); the stencil
    // state in use is as it was.
    rvProgram2D occluding;
    occluding._bOccluding = true;
    occluding.Create(nullptr, kCountingDepthFragment);
    ASSERT_TRUE(occluding.IsBuilt());
    glStencilFunc(GL_EQUAL, 3, 0x0F);
    glStencilMask(0x0E);
    glStencilOp(GL_KEEP, GL_INCR, GL_DECR);
    rvProgram::WarmUpAll(nullptr);
    EXPECT_EQ(Hits(), (2u + 2u) * 64u);
    EXPECT_EQ(Integer(GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(Integer(GL_STENCIL_BACK_FUNC), GL_EQUAL);
    EXPECT_EQ(Integer(GL_STENCIL_REF), 3);
    EXPECT_EQ(Integer(GL_STENCIL_VALUE_MASK), 0x0F);
    EXPECT_EQ(Integer(GL_STENCIL_WRITEMASK), 0x0E);
    EXPECT_EQ(Integer(GL_STENCIL_BACK_WRITEMASK), 0x0E);
    EXPECT_EQ(Integer(GL_STENCIL_PASS_DEPTH_FAIL), GL_INCR);
    EXPECT_EQ(Integer(GL_STENCIL_PASS_DEPTH_PASS), GL_DECR);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilMask(0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

    glDeleteTextures(1, &black);
}

// RED (a source constant) in red, the fill colour's green in green.
const char* const kRedAndFillFragment = "SHADER_HEADER\n"
                                        "out vec4 fragColor;\n"
                                        "uniform vec4 FillColor;\n"
                                        "void main() { fragColor = vec4(float(RED), FillColor.g, 0.0, 1.0); }\n";

// Items of one kind share one linked GL program: a second build of the same sources links
// nothing, while another source constant or other attribute names link a program of their own.
// Each user uploads its own uniform values at its Use, so one's never reach another's draw; a
// user released or rebuilt with another constant leaves the others drawing with their program,
// which goes with its last user.
TEST_F(GLTest, ProgramsOfTheSameSourcesShareOneLinkedProgram)
{
    RenderTarget rt(8, 8);
    rt.Bind();
    const size_t linkedBefore = rvProgram::LinkedProgramCount();
    struct User
    {
        rvFillColorProgram2D program;
        int nRed = -1;
    };
    // The links a build made.
    const auto build = [](User& user, int red, const char* attribute = nullptr)
    {
        user.program._pFragmentSource = kRedAndFillFragment;
        user.program.SetConstant("RED", user.nRed, red);
        if (attribute) user.program.AddAttribLocation(attribute, 0);
        const int links = rvProgram::_nLinkCount;
        EXPECT_TRUE(user.program.Prepare());
        return rvProgram::_nLinkCount - links;
    };
    // The pixel a user's draw leaves.
    const auto draw = [&rt](User& user, const glm::vec4& fill)
    {
        user.program._vFillColor = fill;
        user.program.Use();
        user.program.Draw(0);
        user.program.Unuse();
        return rt.Pixel(4, 4);
    };
    GLuint shared = 0;
    {
        User a, b, c, other, bound;
        EXPECT_EQ(build(a, 1), 1);
        EXPECT_EQ(build(b, 1), 0);
        EXPECT_EQ(build(c, 1), 0);
        shared = a.program.programID;
        EXPECT_EQ(b.program.programID, shared);
        EXPECT_EQ(c.program.programID, shared);
        EXPECT_EQ(a.program.SharedUsers(), 3);
        EXPECT_EQ(build(other, 0), 1);
        EXPECT_EQ(build(bound, 1, "aPos"), 1);
        EXPECT_NE(other.program.programID, shared);
        EXPECT_NE(bound.program.programID, shared);
        EXPECT_EQ(rvProgram::LinkedProgramCount(), linkedBefore + 3);

        // Each draw shows its own user's fill colour, whoever drew before.
        for (User* user : {&a, &b, &a, &c})
        {
            const bool first = user == &a;
            const RGBA pixel = draw(*user, glm::vec4(0.f, first ? 0.f : 1.f, 0.f, 1.f));
            EXPECT_EQ(pixel.r, 255);
            EXPECT_EQ(pixel.g, first ? 0 : 255) << (first ? "a" : "b or c");
        }

        a.program.Release();
        EXPECT_EQ(a.program.programID, 0u);
        EXPECT_TRUE(glIsProgram(shared));
        EXPECT_EQ(draw(b, glm::vec4(1.f)).r, 255);
        // A switch changed on one user (the editor's rebuild) takes the program of its new
        // sources, linked already; the other keeps its own.
        b.program.SetConstant("RED", b.nRed, 0);
        const int links = rvProgram::_nLinkCount;
        EXPECT_EQ(draw(b, glm::vec4(1.f)).r, 0);
        EXPECT_EQ(rvProgram::_nLinkCount, links);
        EXPECT_EQ(b.program.programID, other.program.programID);
        EXPECT_EQ(c.program.programID, shared);
        EXPECT_EQ(c.program.SharedUsers(), 1);
        EXPECT_EQ(draw(c, glm::vec4(1.f)).r, 255);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    EXPECT_FALSE(glIsProgram(shared));
    EXPECT_EQ(rvProgram::LinkedProgramCount(), linkedBefore);
}

// A GL program shared by several users is warmed up once, under the states of all its users
// that are not left out: the user that fades or occludes may come before or after a plain one.
TEST_F(GLTest, WarmUpDrawsASharedProgramOnceUnderItsUsersStates)
{
    HitCounter Hits;
    const struct
    {
        const char* what;
        const char* fragment;
        bool rvProgram::*flag;
        unsigned plainDraws, flaggedDraws;
    } cases[] = {
        // Untested, then with the fade's blending and with the alpha kept.
        {"a fading user", kCountingFragment, &rvProgram::_bFadeBlend, 1u, 3u},
        // Into either depth format, then as the occluder and behind it.
        {"an occluding user", kCountingDepthFragment, &rvProgram::_bOccluding, 2u, 4u},
    };
    for (const auto& c : cases)
        for (const bool flaggedFirst : {true, false})
        {
            SCOPED_TRACE(std::string(c.what) + (flaggedFirst ? " first" : " last"));
            std::vector<rvProgram*> before = rvProgram::AllPrograms();
            rvProgram2D first, second;
            rvProgram2D& flagged = flaggedFirst ? first : second;
            flagged.*c.flag = true;
            first.Create(nullptr, c.fragment);
            second.Create(nullptr, c.fragment);
            ASSERT_TRUE(first.IsBuilt());
            ASSERT_EQ(first.programID, second.programID);
            EXPECT_EQ(rvProgram::WarmUpAll(nullptr, &before), 1);
            EXPECT_EQ(Hits(), c.flaggedDraws * 64u);
            before.push_back(&flagged);
            EXPECT_EQ(rvProgram::WarmUpAll(nullptr, &before), 1);
            EXPECT_EQ(Hits(), c.plainDraws * 64u);
        }
}

// A step of the warm-up that ends programs (the one just drawn, and more than the list holds, as
// a loading bar's redraw that makes and ends programs of its own) does not move the others under
// its walk: each program left is drawn once, none skipped.
TEST_F(GLTest, WarmUpStepThatEndsProgramsSkipsNoneOfTheOthers)
{
    HitCounter Hits;
    const std::vector<rvProgram*> before = rvProgram::AllPrograms();
    static std::unique_ptr<rvProgram2D> s_pFirst;
    s_pFirst = std::make_unique<rvProgram2D>();
    s_pFirst->Create(nullptr, kCountingFragment);
    struct Guard // the first program goes also after a failed assertion
    {
        ~Guard() { s_pFirst.reset(); }
    } guard;
    std::vector<std::unique_ptr<rvProgram2D>> after;
    for (int i = 0; i < 3; ++i)
    {
        after.push_back(std::make_unique<rvProgram2D>());
        int constant = -1;
        after.back()->SetConstant("NTH", constant, i);
        after.back()->Create(nullptr, kCountingFragment);
        ASSERT_TRUE(after.back()->IsBuilt());
    }
    const size_t listed = rvProgram::AllPrograms().size();
    const int drawn = rvProgram::WarmUpAll(
        []
        {
            s_pFirst.reset();
            for (int i = 0; i < 256; ++i)
                rvProgram2D passing;
            return true;
        },
        &before);
    EXPECT_EQ(drawn, 4);
    EXPECT_EQ(Hits(), 4u * 64u);
    // The places the step left are closed up after the walk.
    EXPECT_EQ(rvProgram::AllPrograms().size(), listed - 1);
}
