// A file an effect names that it cannot use, a file whose contents are corrupt and a reference to
// another effect that cannot be followed are each said once on stderr, naming the file or the
// effect and the attribute, and the timeline plays on: started, drawn for frames, restarted.
#include "ArchiveFixture.h"
#include "EffectGLTest.h"
#include "OBJ_Loader.h"
#include "Sequencer/rvSequence.h"
#include "effects/fxBootText/fxBootText.h"
#include "effects/fxBufferDisplay/fxBufferDisplay.h"
#include "effects/fxExtruder/fxExtruder.h"
#include "effects/fxGLTFLoader/fxGLTFLoader.h"
#include "effects/fxImage/fxImage.h"
#include "effects/fxLorenz/fxLorenz.h"
#include "effects/fxMorph/fxMorph.h"
#include "effects/fxParticleEmitter/fxParticleEmitter.h"
#include "effects/fxSVG/fxSVG.h"
#include "effects/fxText/fxText.h"
#include "gltf/rvGLTFModel.h"
#include "rvSceneDisplay.h"

#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
// A complete SVG with one closed path. The "cut" archive entry drops its last 6 characters, which
// are exactly the closing "</svg>", so the cut file differs from this one only by that tag.
const char* const kGoodSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                             "<path d=\"M10 10 L90 10 L90 90 Z\" stroke=\"#fff\"/></svg>";

// A triangle: three positions (36 bytes) and, from byte 36, three 16-bit indices.
const char* const kBuffer = "data:application/octet-stream;base64,"
                            "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIAAAA=";

// A glTF model of one triangle on one node; the parts given replace the whole ones.
std::string Gltf(const std::string& scene = "\"scene\":0", const std::string& nodes = "[{\"mesh\":0}]",
                 const std::string& count = "3", const std::string& indicesView = "1",
                 const std::string& animations = "[]")
{
    // The default model has one scene, one node with mesh 0 and a 44-byte buffer. View 0 holds 36
    // bytes, three VEC3 floats of 12 bytes each. View 1 starts at byte 36 and holds 6 bytes, three
    // 16-bit indices. Each argument replaces a whole JSON member, so a case can break exactly one
    // reference and keep the rest valid.
    return "{\"asset\":{\"version\":\"2.0\"}," + scene + ",\"scenes\":[{\"nodes\":[0]}],\"nodes\":" + nodes +
           ",\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}]"
           ",\"buffers\":[{\"byteLength\":44,\"uri\":\"" +
           kBuffer +
           "\"}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":36},{\"buffer\":0,\"byteOffset\":36,"
           "\"byteLength\":6}],\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":" +
           count + ",\"type\":\"VEC3\"},{\"bufferView\":" + indicesView +
           ",\"componentType\":5123,\"count\":3,\"type\":\"SCALAR\"}],\"animations\":" + animations + "}";
}

// The fixture provides the GL window used below. It adds two helpers: one builds named effects on
// a timeline, the other drives that timeline through two starts.
class NamedInputsTest : public rvTest::EffectGLTest<320, 180>
{
public:
    // The name is set before the effect joins the sequence. Messages quote it, and other effects
    // refer to it by it: "FX Buffer", "Source" and "InputN/FxName".
    template <class T> T* Add(rvSequence& seq, const char* pszName)
    {
        T* fx = static_cast<T*>(T::Create(T::RegisterAttributes()));
        fx->_sName = pszName;
        // With no fade-in, the effect takes part from the first frame that Play drives.
        fx->_fFadeIn = 0.f;
        // The effect stays on this sequence until Play clears it at the end.
        seq.AddEffect(fx);
        return fx;
    }

    // Plays every effect of the timeline for a few frames, stops them, starts them again and plays
    // on: what is said once must not come back with each frame or each start.
    void Play(rvSequence& seq)
    {
        // The second pass checks that a restart does not repeat a message the first start already
        // gave.
        for (int start = 0; start < 2; ++start)
        {
            for (int frame = 0; frame < 3; ++frame)
            {
                rvSceneDisplay::BeginFrame(_window);
                for (fxBase* fx : seq._apEffects)
                {
                    // The first frame of each pass starts the effect, because the end of the
                    // previous pass put it back to State_SequenceStarted. Later frames only
                    // advance time by 1/30 s before Update.
                    if (fx->_eState != State_EffectStarted)
                        fx->SetState(State_EffectStarted);
                    else
                        fx->_fPendingDelta = 1.f / 30.f;
                    fx->Update();
                    // An unusable input must leave the effect running, not stopped or failed.
                    EXPECT_EQ(fx->_eState, State_EffectStarted) << fx->_sName;
                }
                rvSceneDisplay::PresentFrame(false);
            }
            // Each effect goes back to the sequence-started state, so the next pass's first frame
            // goes through the start again.
            for (fxBase* fx : seq._apEffects)
                fx->SetState(State_SequenceStarted);
        }
        // This runs inside the stderr capture, so anything printed while the effects are cleared
        // away is counted too.
        seq.Clear();
    }
};
} // namespace

TEST_F(NamedInputsTest, EachUnusableInputIsNamedOnceAndTheTimelinePlaysOn)
{
    // Every case draws, so without a GL context the whole test is skipped rather than failed.
    if (!_window) GTEST_SKIP() << "no GL context";
    // The relative names below resolve in this folder: every "Data/..." path, both symlinks, and
    // "gl/good.gltf".
    rvTest::TempWorkDir dir;
    const std::string font = rvTest::ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // The test depends on this system font being installed. An empty read stops the test here,
    // before any font case could fail for the wrong reason.
    ASSERT_FALSE(font.empty());
    ASSERT_TRUE(rvTest::BuildArchive(
        dir,
        {{"Data/Font/good.ttf", font},
         {"Data/Font/cut.ttf", font.substr(0, 200)},
         {"Data/Font/garbage.ttf", std::string(4000, '\x5a')},
         {"Data/svg/good.svg", kGoodSvg},
         {"Data/svg/empty.svg", ""},
         {"Data/svg/cut.svg", std::string(kGoodSvg).substr(0, std::string(kGoodSvg).size() - 6)},
         {"Data/svg/nopath.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"></svg>"},
         {"Data/txt/good.txt", "READY.\n"},
         {"Data/txt/empty.txt", ""},
         {"Data/txt/binary.txt", std::string("MZ\x90\0\x03\0\0\0", 8)},
         {"Data/obj/nan.obj", "v 0 0 0\nv nan 1 0\nv 1 inf 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\nf 1 4 5\n"},
         {"Data/obj/zero.obj", "mtllib /dev/zero\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
         {"Data/obj/nomtl.obj", "mtllib none.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"}}));
    dir.WriteFile("Data/gl/good.gltf", Gltf());
    // With a count of 4, the positions need 4 × 12 = 48 bytes, past the 36 of view 0. The expected
    // message quotes exactly these numbers.
    dir.WriteFile("Data/gl/count.gltf", Gltf("\"scene\":0", "[{\"mesh\":0}]", "4"));
    // Index view 7 does not exist, since the buffer has only views 0 and 1.
    dir.WriteFile("Data/gl/view.gltf", Gltf("\"scene\":0", "[{\"mesh\":0}]", "3", "7"));
    // Scene 3 does not exist, since the file has only one scene.
    dir.WriteFile("Data/gl/scene.gltf", Gltf("\"scene\":3"));
    // Node 0 lists node 1 as a child and node 1 lists node 0, so a walk from the scene reaches
    // node 0 twice.
    dir.WriteFile("Data/gl/cycle.gltf",
                  Gltf("\"scene\":0", "[{\"mesh\":0,\"children\":[1]},{\"children\":[0]}]"));
    // The channel points at sampler 5 while the samplers array is empty.
    dir.WriteFile("Data/gl/anim.gltf",
                  Gltf("\"scene\":0", "[{\"mesh\":0}]", "3", "1",
                       "[{\"samplers\":[],\"channels\":[{\"sampler\":5,\"target\":{\"node\":0,\"path\":"
                       "\"translation\"}}]}]"));
    // Writing a file inside dir.data makes it a folder whose name still ends in ".data".
    dir.WriteFile("Data/dir.data/.keep", "");
    // The zero-byte case names this file before the zero byte. Because the file really exists,
    // only the zero byte can explain the refusal.
    dir.WriteFile("Data/cut.data", "not frames");
    // Resolving this link leads back to itself, so following it never ends.
    ASSERT_EQ(symlink("loop.data", "Data/loop.data"), 0); // a link to itself
    ASSERT_EQ(symlink("loop.gltf", "Data/gl/loop.gltf"), 0);
    // The file really exists, so "Data/../gl/good.gltf" is refused for where it lies, not because
    // it is missing.
    dir.WriteFile("gl/good.gltf", Gltf()); // beside Data/: read by no one

    // Each builder returns a setup that adds its effects to the case's sequence. const char*
    // arguments are string literals and are captured as pointers. std::string arguments are
    // copied, which keeps embedded zero bytes and the temporary folder path.
    const auto svg = [](const char* file)
    { return [file](rvSequence& seq, NamedInputsTest& t) { t.Add<fxSVG>(seq, "Logo")->_sFile = file; }; };
    const auto bootText = [](const char* text, const char* fontFile = "Data/Font/good.ttf")
    {
        return [text, fontFile](rvSequence& seq, NamedInputsTest& t)
        {
            fxBootText* fx = t.Add<fxBootText>(seq, "Boot");
            fx->_sTextFile = text;
            fx->_sFont = fontFile;
        };
    };
    // A std::string parameter keeps the full 22 bytes of "Data/txt/good.txt\0.bak": 17 name bytes,
    // the zero byte and ".bak". A const char* would stop at the zero.
    const auto textFile = [](std::string file)
    {
        return [file](rvSequence& seq, NamedInputsTest& t)
        {
            fxText* fx = t.Add<fxText>(seq, "Title");
            fx->_bRenderSimplex = true;
            // This text is what the missing-file and zero-byte cases expect to see shown instead
            // of the file.
            fx->_sText = "FALLBACK";
            fx->_sTextFile = file;
        };
    };
    const auto extruder = [](std::string file)
    {
        return [file](rvSequence& seq, NamedInputsTest& t)
        { t.Add<fxExtruder>(seq, "Extruder")->_sFile = file; };
    };
    // No effect is added here. The loader reads the file directly and the timeline stays empty, so
    // Play only presents frames and clears.
    const auto obj = [](const char* file)
    {
        return [file](rvSequence&, NamedInputsTest&)
        {
            OBJ_Loader loader;
            loader.ReadObjFile(file, glm::vec3(1.f), 1.f);
            for (const OBJ_Vertex& v : loader._aVertices)
                EXPECT_TRUE(std::isfinite(v._vPosition.x + v._vPosition.y + v._vPosition.z)) << file;
            // In nan.obj the third face, "f 1 4 5", uses only finite vertices, so at least one
            // mesh must survive.
            EXPECT_FALSE(loader._aMeshes.empty()) << file; // what is whole is kept
        };
    };
    const auto gltf = [](std::string file) {
        return [file](rvSequence& seq, NamedInputsTest& t)
        { t.Add<fxGLTFLoader>(seq, "Model")->_sFile = file; };
    };
    const auto picture = [](std::string file) {
        return [file](rvSequence& seq, NamedInputsTest& t)
        { t.Add<fxImage>(seq, "Picture")->_sPngFile = file; };
    };
    // A buffer display "Screen" and a text "Title" sit beside the image. Its "FX Buffer" name can
    // then resolve to the right type, the wrong type, the image itself, or nothing.
    const auto image = [](const char* buffer)
    {
        return [buffer](rvSequence& seq, NamedInputsTest& t)
        {
            t.Add<fxBufferDisplay>(seq, "Screen");
            t.Add<fxText>(seq, "Title")->_bRenderSimplex = true;
            t.Add<fxImage>(seq, "Picture")->_sFxBuffer = buffer;
        };
    };
    // The destination is always the usable SVG, so each case tests only the source it varies.
    const auto morph = [](const char* sourceFx, const char* sourceSvg)
    {
        return [sourceFx, sourceSvg](rvSequence& seq, NamedInputsTest& t)
        {
            fxMorph* fx = t.Add<fxMorph>(seq, "Morph");
            fx->_sSourceFX = sourceFx;
            fx->_sSourceSVG = sourceSvg;
            fx->_sDestinationSVG = "Data/svg/good.svg";
        };
    };

    const struct
    {
        const char* what;
        std::function<void(rvSequence&, NamedInputsTest&)> setup;
        // Each string must appear exactly once. The check below also requires the newline count to
        // equal the number of strings, so every message is one line and no other line is printed.
        std::vector<const char*> said; // each once on stderr, and nothing else; empty: nothing at all
    } cases[] = {
        // Files named by effects.
        {"svg missing",
         svg("Data/svg/none.svg"),
         {"fxSVG \"Logo\": \"SVG\" file \"Data/svg/none.svg\" is missing; nothing is drawn"}},
        {"svg a folder",
         svg("Data/svg"),
         {"fxSVG \"Logo\": \"SVG\" file \"Data/svg\" is a folder; nothing is drawn"}},
        {"svg empty",
         svg("Data/svg/empty.svg"),
         {"fxSVG \"Logo\": \"SVG\" file \"Data/svg/empty.svg\" is empty; nothing is drawn"}},
        {"svg usable", svg("Data/svg/good.svg"), {}},
        {"morph drawing missing",
         morph("", "Data/svg/none.svg"),
         {"morvane: warning: SVG image \"Data/svg/none.svg\" is missing; nothing is drawn\n"}},
        {"boot text missing",
         bootText("Data/txt/none.txt"),
         {"fxBootText \"Boot\": \"Text\" file \"Data/txt/none.txt\" is missing; no text is shown"}},
        {"boot text empty",
         bootText("Data/txt/empty.txt"),
         {"fxBootText \"Boot\": \"Text\" file \"Data/txt/empty.txt\" is empty; no text is shown"}},
        {"boot text binary",
         bootText("Data/txt/binary.txt"),
         {"\"Data/txt/binary.txt\" is not a text (it holds a zero byte); no text is shown"}},
        {"boot text usable", bootText("Data/txt/good.txt"), {}},
        {"text file missing",
         textFile("Data/txt/none.txt"),
         {"fxText \"Title\": \"TextFile\" file \"Data/txt/none.txt\" is missing; \"Text\" is shown instead"}},
        {"text file name with a zero byte",
         textFile(std::string("Data/txt/good.txt\0.bak", 22)),
         {"\"TextFile\" file \"Data/txt/good.txt\\u0000.bak\" has a zero byte in its name; \"Text\" is shown "
          "instead"}},
        {"text file usable", textFile("Data/txt/good.txt"), {}},
        {"extruder file not .data",
         extruder("Data/obj/nan.obj"),
         {"fxExtruder \"Extruder\": \"Data\" file \"Data/obj/nan.obj\" is not a \".data\" file; nothing is "
          "drawn"}},
        {"extruder file missing",
         extruder("Data/none.data"),
         {"fxExtruder \"Extruder\": \"Data\" file \"Data/none.data\" is missing; nothing is drawn"}},
        {"extruder file name with a zero byte",
         extruder(std::string("Data/cut.data\0x.data", 20)),
         {"\"Data\" file \"Data/cut.data\\u0000x.data\" has a zero byte in its name; nothing is drawn"}},
        {"extruder file a link loop",
         extruder("Data/loop.data"),
         {"\"Data\" file \"Data/loop.data\" is a loop of symbolic links; nothing is drawn"}},
        {"gltf a link loop",
         gltf("Data/gl/loop.gltf"),
         {"\"Model\": \"GLTF\" file \"Data/gl/loop.gltf\" is a loop of symbolic links; nothing is "
          "drawn"}},
        // Files named outside Data/: read by no one, though they are there.
        {"gltf named from the disk's root",
         gltf(dir.Path() + "/Data/gl/good.gltf"),
         {"/Data/gl/good.gltf\" is an absolute path: a data file is named inside \"Data/\"; nothing is "
          "drawn"}},
        {"gltf beside Data",
         gltf("Data/../gl/good.gltf"),
         {"\"Model\": \"GLTF\" file \"Data/../gl/good.gltf\" lies outside the data folder "
          "\"Data/\"; nothing is drawn"}},
        {"extruder file from the disk's root",
         extruder("/etc/passwd"),
         {"fxExtruder \"Extruder\": \"Data\" file \"/etc/passwd\" is an absolute path: a data file is named "
          "inside \"Data/\"; nothing is drawn"}},
        {"extruder file beside Data",
         extruder("Data/../x.data"),
         {"\"Data\" file \"Data/../x.data\" lies outside the data folder \"Data/\"; nothing is drawn"}},
        {"image name with a zero byte",
         picture(std::string("Data/svg/good.svg\0.png", 22)),
         {"image \"Data/svg/good.svg\\u0000.png\" has a zero byte in its name; the effect is drawn without "
          "it"}},
        {"extruder file a folder",
         extruder("Data/dir.data"),
         {"\"Data\" file \"Data/dir.data\" is a folder; nothing is drawn"}},
        // Corrupt files.
        {"font cut short",
         bootText("Data/txt/good.txt", "Data/Font/cut.ttf"),
         {"font \"Data/Font/cut.ttf\" is not a usable TrueType font (cut short or corrupt); its text is not "
          "drawn"}},
        {"font garbage",
         bootText("Data/txt/good.txt", "Data/Font/garbage.ttf"),
         {"font \"Data/Font/garbage.ttf\" is not a usable TrueType font"}},
        {"font missing",
         bootText("Data/txt/good.txt", "Data/Font/none.ttf"),
         {"font \"Data/Font/none.ttf\" is missing; its text is not drawn"}},
        {"svg cut short",
         svg("Data/svg/cut.svg"),
         {"\"Data/svg/cut.svg\" is cut short (no closing </svg>); what it holds is drawn"}},
        {"svg without a path",
         svg("Data/svg/nopath.svg"),
         {"\"Data/svg/nopath.svg\" has no path; nothing is drawn"}},
        {"obj vertices not finite",
         obj("Data/obj/nan.obj"),
         {"OBJ \"Data/obj/nan.obj\": 2 vertices or normals are not finite numbers: line 2 \"v nan 1 0\" and "
          "line 3 \"v 1 inf 0\"; the faces that use them are left out"}},
        {"obj material library a device",
         obj("Data/obj/zero.obj"),
         {"OBJ \"Data/obj/zero.obj\": material library \"/dev/zero\" is an absolute path: a data file is "
          "named inside \"Data/\"; its materials are not used"}},
        {"obj material library missing",
         obj("Data/obj/nomtl.obj"),
         {"OBJ \"Data/obj/nomtl.obj\": material library \"none.mtl\" is missing; its materials are not "
          "used"}},
        {"gltf accessor count past its buffer",
         gltf("Data/gl/count.gltf"),
         {"\"Model\": \"GLTF\" file \"Data/gl/count.gltf\" has no primitive to draw (mesh 0 primitive 0: "
          "accessor 0: its 4 elements of 12 bytes from byte 0 reach past buffer view 0 of 36 bytes); nothing "
          "is drawn"}},
        // Named by the reader for the primitive, not refused whole by the parser.
        {"gltf buffer view out of range",
         gltf("Data/gl/view.gltf"),
         {"\"Model\": \"GLTF\" file \"Data/gl/view.gltf\" has no primitive to draw (mesh 0 primitive 0: "
          "accessor 1: buffer view 7 is out of range); nothing is drawn"}},
        {"gltf scene out of range",
         gltf("Data/gl/scene.gltf"),
         {"glTF \"Data/gl/scene.gltf\": scene 3 is out of range"}},
        {"gltf animation sampler out of range",
         gltf("Data/gl/anim.gltf"),
         {"glTF \"Data/gl/anim.gltf\": animation sampler 5 is out of range"}},
        {"gltf node cycle",
         gltf("Data/gl/cycle.gltf"),
         {"glTF \"Data/gl/cycle.gltf\": node 0 is reached twice (a cycle, or a child of two parents)"}},
        {"gltf usable", gltf("Data/gl/good.gltf"), {}},
        // References to other effects.
        {"image buffer missing",
         image("Nowhere"),
         {"fxImage \"Picture\": \"FX Buffer\" names \"Nowhere\", but its timeline has no fxBufferDisplay of "
          "that "
          "name; not used"}},
        {"image buffer not a buffer",
         image("Title"),
         {"fxImage \"Picture\": \"FX Buffer\" names \"Title\", which is fxText, not fxBufferDisplay; not "
          "used"}},
        {"image buffer itself",
         image("Picture"),
         {"fxImage \"Picture\": \"FX Buffer\" names \"Picture\", the effect itself; not used"}},
        {"image buffer usable", image("Screen"), {}},
        {"emitter source itself",
         [](rvSequence& seq, NamedInputsTest& t)
         { t.Add<fxParticleEmitter>(seq, "Sparks")->_sSource = "Sparks"; },
         {"fxParticleEmitter \"Sparks\": \"Source\" names \"Sparks\", the effect itself; not used"}},
        {"morph source itself",
         morph("Morph", "Data/svg/good.svg"),
         {"fxMorph \"Morph\": \"Source/FX\" names \"Morph\", the effect itself; not used"}},
        {"lorenz and emitter in a loop",
         [](rvSequence& seq, NamedInputsTest& t)
         {
             // Input 1 of the attractor takes Sparks, and Sparks takes the attractor: a two-effect
             // loop, reported from both sides.
             t.Add<fxLorenz>(seq, "Attractor")->_aInputs[1]._sFxName = "Sparks";
             t.Add<fxParticleEmitter>(seq, "Sparks")->_sSource = "Attractor";
         },
         {"fxLorenz \"Attractor\": \"Input1/FxName\" names \"Sparks\", which takes its shape back from this "
          "effect "
          "(a loop); not used",
          "fxParticleEmitter \"Sparks\": \"Source\" names \"Attractor\", which takes its shape back from "
          "this "
          "effect (a loop); not used"}},
        {"morph, emitter and lorenz in a loop",
         [](rvSequence& seq, NamedInputsTest& t)
         {
             // A three-effect loop: Morph's destination is Sparks, Sparks' source is Attractor,
             // and Attractor's input 2 is Morph. Each link is reported once.
             fxMorph* morph = t.Add<fxMorph>(seq, "Morph");
             morph->_sSourceSVG = "Data/svg/good.svg";
             morph->_sDestinationSVG = "Data/svg/good.svg";
             morph->_sDestinationFX = "Sparks";
             t.Add<fxParticleEmitter>(seq, "Sparks")->_sSource = "Attractor";
             t.Add<fxLorenz>(seq, "Attractor")->_aInputs[2]._sFxName = "Morph";
         },
         {"fxMorph \"Morph\": \"Destination/FX\" names \"Sparks\", which takes its shape back",
          "fxParticleEmitter \"Sparks\": \"Source\" names \"Attractor\", which takes its shape back",
          "fxLorenz \"Attractor\": \"Input2/FxName\" names \"Morph\", which takes its shape back"}},
        {"lorenz input missing",
         [](rvSequence& seq, NamedInputsTest& t)
         { t.Add<fxLorenz>(seq, "Attractor")->_aInputs[0]._sFxName = "Nowhere"; },
         {"fxLorenz \"Attractor\": \"Input0/FxName\" names \"Nowhere\", but its timeline has no effect"}},
        {"lorenz input usable",
         [](rvSequence& seq, NamedInputsTest& t)
         {
             // The SVG effect is added before the attractor, so the name the input refers to
             // already exists in the timeline.
             t.Add<fxSVG>(seq, "Logo")->_sFile = "Data/svg/good.svg";
             t.Add<fxLorenz>(seq, "Attractor")->_aInputs[0]._sFxName = "Logo";
         },
         {}},
    };
    for (const auto& c : cases)
    {
        // Each case gets its own sequence, so names and messages from one case cannot satisfy or
        // disturb another.
        rvSequence seq(false);
        // Capture starts before setup, so messages given while effects are added, started, drawn,
        // restarted and cleared all count.
        testing::internal::CaptureStderr();
        c.setup(seq, *this);
        Play(seq);
        const std::string err = testing::internal::GetCapturedStderr();
        for (const char* said : c.said)
            EXPECT_EQ(rvTest::CountOf(err, said), 1u) << c.what << ":\n" << err;
        // For a usable case, said is empty, so any newline at all fails it.
        EXPECT_EQ(rvTest::CountOf(err, "\n"), c.said.size()) << c.what << ":\n" << err;
    }
}
