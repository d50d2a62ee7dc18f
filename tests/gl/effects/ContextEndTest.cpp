// The end of the GL context: what class-wide storage holds (the effect classes' images) goes before
// it, and a shared GL object let go with no context current is a fault that is named and counted,
// with no GL call made.
#include "EffectGLTest.h"
#include "RenderHelpers.h"
#include "TestSupport.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "effects/fxHorizonBorealis/fxHorizonBorealis.h"
#include "effects/fxHorizonBorealis/shHorizonBorealis.h"
#include "effects/fxOcean/fxOcean.h"
#include "effects/fxPostVHS/fxPostVHS.h"
#include "effects/fxPostVHS/shPostVHS.h"
#include "Loader/rvLoader.h"
#include "rvMainWindow.h"
#include "rvSharedGL.h"

#include <cstdio>
#include <cstdlib>

namespace
{
class ContextEndTest : public rvTest::EffectGLTest<32, 24>
{
protected:
    // Lets go of `drop` (its last holder) with no context current, the context made current again after.
    template <class F> void WithoutContext(F drop)
    {
        glfwMakeContextCurrent(nullptr);
        drop();
        glfwMakeContextCurrent(_window);
    }
};

// The effects that keep an image for their whole class (the ocean's, the aurora's two, the VHS
// noise) have gone, and their class's holders still hold the images: the shutdown's release lets go
// of every one while the context exists, so no statics' destructor is left a GL object to delete.
TEST_F(ContextEndTest, ClassWideHoldersLetGoOfTheirTexturesBeforeTheContextEnds)
{
    if (!_window) GTEST_SKIP();
    // The images are read from the data archive of the source tree.
    const rvTest::EnterFolder root(rvTest::SourcePath(""));
    ASSERT_TRUE(root.Entered()) << rvTest::SourcePath("");
    {
        auto ocean = rvTest::NewEffect<fxOcean>();
        auto aurora = rvTest::NewEffect<fxHorizonBorealis>();
        auto vhs = rvTest::NewEffect<fxPostVHS>();
        for (fxBase* fx : {static_cast<fxBase*>(ocean.get()), static_cast<fxBase*>(aurora.get()),
                           static_cast<fxBase*>(vhs.get())})
        {
            fx->SetState(State_DemoStarted); // its Init builds, and the build loads the class's images
            fx->SetState(State_DemoStoped);
        }
    }
    const std::vector<rvTexColorProgram2D*> holders = {&shOcean::Image(), &shHorizonBorealis::_imgPebbles,
                                                       &shHorizonBorealis::_imgAbstract,
                                                       &shPostVHS::_imgNoise};
    std::vector<GLuint> textures;
    for (rvTexColorProgram2D* holder : holders)
    {
        ASSERT_TRUE(holder->IsImageLoaded()) << "run tools/build.sh (the data archive)";
        textures.push_back(holder->_glTextureBuffer);
    }
    EXPECT_GE(rvSharedAssets::Held<rvSharedTexture>(), 3u); // the VHS noise may be an earlier test's own
    const int faults = rvSharedGL::DeletedWithoutContext();

    rvSharedGL::ReleaseClassWide();
    // Nothing of the cache is held any more: no holder is left, of these classes or any other.
    EXPECT_EQ(rvSharedAssets::Held<rvSharedTexture>(), 0u);
    for (size_t i = 0; i < holders.size(); ++i)
    {
        EXPECT_FALSE(holders[i]->IsImageLoaded()) << i;
        EXPECT_EQ(glIsTexture(textures[i]), GL_FALSE) << i;
    }
    EXPECT_EQ(rvSharedGL::DeletedWithoutContext(), faults);
}

// The context ended as the player ends it (rvMain::EndGL), with "Default" made and the class-wide
// holders holding their images: every holder lets go while the context still exists, so nothing is
// let go with no context, and no shared texture is held after. The context's end cannot be undone,
// so it ends in a process of its own (a death test, the binary run again), whose exit status says
// whether it went so.
TEST_F(ContextEndTest, ThePlayersEndLetsEveryHolderGoBeforeTheContext)
{
    if (!_window) GTEST_SKIP();
    const auto endAsThePlayer = []
    {
        const rvTest::EnterFolder root(rvTest::SourcePath(""));
        {
            auto ocean = rvTest::NewEffect<fxOcean>();
            auto vhs = rvTest::NewEffect<fxPostVHS>();
            for (fxBase* fx : {static_cast<fxBase*>(ocean.get()), static_cast<fxBase*>(vhs.get())})
            {
                fx->SetState(State_DemoStarted);
                fx->SetState(State_DemoStoped);
            }
        }
        const bool bHeld = shOcean::Image().IsImageLoaded() && shPostVHS::_imgNoise.IsImageLoaded();
        const int faults = rvSharedGL::DeletedWithoutContext();
        rvMain::EndGL();
        const int nLetGoLate = rvSharedGL::DeletedWithoutContext() - faults;
        const size_t nStillHeld = rvSharedAssets::Held<rvSharedTexture>();
        std::fprintf(stderr, "held before: %d, let go with no context: %d, textures still held: %zu\n",
                     int(bHeld), nLetGoLate, nStillHeld);
        std::exit(bHeld && nLetGoLate == 0 && nStillHeld == 0 ? 0 : 1);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endAsThePlayer(), ::testing::ExitedWithCode(0), "held before: 1, let go with no context: 0");
}

// The player's end lets go of the loading bar's program too (rvLoader::Release), while the context
// exists: after it the bar holds no GL program. In a process of its own, as above.
TEST_F(ContextEndTest, ThePlayersEndLetsTheLoadingBarsProgramGo)
{
    if (!_window) GTEST_SKIP();
    const auto endAsThePlayer = []
    {
        // The bar's program is the one its first draw builds.
        std::vector<const rvProgram*> builtBefore;
        for (const rvProgram* program : rvProgram::AllPrograms())
            if (program->IsBuilt()) builtBefore.push_back(program);
        rvLoader::DrawBar(0.5f);
        std::vector<const rvProgram*> bar;
        for (const rvProgram* program : rvProgram::AllPrograms())
            if (program->IsBuilt() &&
                std::find(builtBefore.begin(), builtBefore.end(), program) == builtBefore.end())
                bar.push_back(program);
        rvMain::EndGL();
        const size_t nStillBuilt =
            size_t(std::count_if(bar.begin(), bar.end(), [](const rvProgram* p) { return p->IsBuilt(); }));
        std::fprintf(stderr, "bar programs: %zu, still built after the end: %zu\n", bar.size(), nStillBuilt);
        std::exit(bar.size() == 1 && nStillBuilt == 0 ? 0 : 1);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endAsThePlayer(), ::testing::ExitedWithCode(0),
                "bar programs: 1, still built after the end: 0");
}

// Each kind of shared GL object let go with no context current: named once on stderr and counted;
// the GL object is left alone (deleted here by the test once the context is back). With the context
// current the same goes in silence.
TEST_F(ContextEndTest, ASharedObjectLetGoWithNoContextIsNamedAndCounted)
{
    if (!_window) GTEST_SKIP();
    const uint8_t pixel[4] = {255, 0, 0, 255};
    // Drops the last holder of what `pszWhat` names, with or without a context; true when it was
    // counted and named once as a fault, false when nothing was said.
    auto faulted = [&](const char* pszWhat, bool bContext, auto drop)
    {
        const int before = rvSharedGL::DeletedWithoutContext();
        testing::internal::CaptureStderr();
        if (bContext)
            drop();
        else
            WithoutContext(drop);
        const std::string err = testing::internal::GetCapturedStderr();
        const int counted = rvSharedGL::DeletedWithoutContext() - before;
        const size_t named = rvTest::CountOf(err, std::string(pszWhat) + " was let go with no GL context");
        EXPECT_EQ(size_t(counted), named) << err;
        EXPECT_LE(counted, 1) << err;
        return counted == 1 && named == 1;
    };
    for (const bool bContext : {false, true})
    {
        SCOPED_TRACE(bContext ? "with the context" : "without a context");
        auto texture = std::make_shared<rvSharedTexture>();
        texture->nTexture = rvSharedGL::MakeImageTexture(pixel, 1, 1, false, nullptr);
        const GLuint name = texture->nTexture;
        ASSERT_NE(name, 0u);
        EXPECT_EQ(faulted("a shared texture", bContext, [&] { texture.reset(); }), !bContext);
        EXPECT_EQ(glIsTexture(name), bContext ? GL_FALSE : GL_TRUE);
        if (!bContext) glDeleteTextures(1, &name);

        // A program of its own sources (a constant no other has): it is the linked program's only user.
        auto program = std::make_unique<rvFillColorProgram2D>();
        int constant = 0;
        program->SetConstant("kContextEndTest", constant, 1);
        ASSERT_TRUE(program->Build());
        const GLuint linked = program->programID, vertex = program->vertexshaderID,
                     fragment = program->fragmentshaderID;
        EXPECT_EQ(faulted("a linked GL program", bContext, [&] { program.reset(); }), !bContext);
        EXPECT_EQ(glIsProgram(linked), bContext ? GL_FALSE : GL_TRUE);
        if (!bContext)
        {
            glDeleteShader(vertex);
            glDeleteShader(fragment);
            glDeleteProgram(linked);
        }
    }
}
} // namespace
