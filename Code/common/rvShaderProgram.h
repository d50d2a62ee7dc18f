#pragma once
// GLSL program classes. Every source text begins with the token "SHADER_HEADER", replaced at build
// time by the common prologue (version, product define, integer source constants, "iTime" and
// "iResolution"). One program is in use at a time (`rvProgram::_currentProgramUsed`).
//
// Programs whose expanded sources (source constants included) and attribute names are the same
// share one linked GL program: thousands of items of one kind link it once. Each rvProgram keeps
// its own uniform values and uploads them at its Use, so what one item sets never reaches
// another's draw; the GL program goes with its last user.
//
// rvProgram            compile/link, source constants, attribute names
//  +- rvProgram2D      screen-aligned quads, "iResolution", "iTime", "vMulColor", "vAddColor"
//  |   +- rvFillColorProgram2D, rvTexColorProgram2D, rvTexAlphaProgram2D, rvTexDepthProgram2D
//  +- rvProgram3D      "MVP" from the current render buffer, depth test while in use
#include "rvDataPath.h"

#include <epoxy/gl.h>

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rvAssert.h"
#include "rvNumeric.h"

// Drawing flags of rvProgram2D::DrawQuad and friends.
enum
{
    QUAD_WIDTH_FROM_HEIGHT = 1, // texture program: width follows the height and the texture's aspect
    QUAD_HEIGHT_FROM_WIDTH = 2, // texture program, when 1 is clear: height follows the width
    QUAD_LEFT = 4,              // x is the left edge
    QUAD_RIGHT = 8,             // x is the right edge (when 4 is clear); neither: x is the centre
    QUAD_TOP = 0x10,            // y is the top edge
    QUAD_BOTTOM = 0x20,         // y is the bottom edge (when 0x10 is clear); neither: y is the centre
    QUAD_EXTEND = 0x40,         // grow the quad over the whole target, texture kept in place
};

// Levels 1 and below of the 2D texture bound now, from its level 0 pixels (`channels` values per
// pixel, rows packed): halved on the processor (rvMipmap.h) and uploaded level by level, in place of
// glGenerateMipmap. The unpack alignment must suit the rows.
void rvUploadMipmaps(GLenum internalFormat, GLenum format, const uint8_t* level0, int w, int h, int channels);
void rvUploadMipmaps(GLenum internalFormat, GLenum format, const uint16_t* level0, int w, int h, int channels);

// The info log of a shader or of a program (the two share one name space); empty when there is none.
std::string rvGLInfoLog(GLuint shaderOrProgram);

// "iTime" clocks of rvProgram2D::_eTimeMode.
enum
{
    TIME_EFFECT = 0,          // local time of the effect being rendered
    TIME_SEQUENCE = 1,        // time of that effect's timeline
    TIME_PARENT_SEQUENCE = 2, // time of the timeline one level up
    TIME_WALLCLOCK = 3,       // glfwGetTime
};

struct rvProgram
{
    rvProgram();
    rvProgram(const rvProgram&) = delete;
    rvProgram& operator=(const rvProgram&) = delete;

    // Stores each source only where none is set yet, then builds.
    virtual bool Create(const char* vertexSource, const char* fragmentSource,
                        const char* geometrySource = nullptr);
    virtual bool Build();
    virtual void Use();
    virtual void Unuse();
    virtual void Release();
    virtual ~rvProgram();
    // Sets the compile-time switches of the program's class as source constants (none here).
    virtual void ApplySwitches() {}
    // Builds now what the next Use would build, switches applied first: an effect's Init calls it
    // for the programs it draws with, so the loading pass compiles them and no frame waits for the
    // driver. False when the program cannot be built.
    bool Prepare();

    // Replaces the leading "SHADER_HEADER" by the prologue; false when the token is missing.
    bool ExpandHeader(const char* source, std::string& out);
    // Lets go of the previous program, then takes the linked program of the same expanded stages
    // and attribute names when one exists, else compiles the given stages, binds the attribute
    // names and links. Every failure is reported (with the driver's log) on the debug output and
    // gives false.
    bool CompileAndLink(const char* vertex, const char* fragment, const char* geometry);
    // Integer source constant "const int <name> = <value>;". No-op when value equals *cachedValue.
    void SetConstant(const char* name, int* cachedValue, int value);
    void SetConstant(const char* name, int& cachedValue, int value)
    {
        SetConstant(name, &cachedValue, value);
    }
    void AddAttribLocation(const char* name, unsigned index);

    // Uniform location in the linked program, -1 when absent or when the program is not built.
    int UniformLocation(const char* name) const;
    bool IsBuilt() const { return programID != 0; }

    GLuint programID = 0;
    GLuint geometryshaderID = 0, vertexshaderID = 0, fragmentshaderID = 0;
    bool _bRebuild = true;
    const char* _pVertexSource = nullptr;
    const char* _pFragmentSource = nullptr;
    const char* _pGeometrySource = nullptr;
    std::vector<std::string> _aSourceConstants;
    std::vector<std::string> _attriblocation;
    // The last build failed with the current sources and constants: Use does not try again until a
    // source constant changes, Create or Build is called, or the program is released.
    bool _bBuildFailed = false;
    // Drawn with the fade's blending on and off (shEffectProgram::SetFadeBlend, which writes or
    // keeps the alpha): the warm-up draws it under both (shEffectProgram::PrepareFading sets it).
    bool _bFadeBlend = false;
    // Textures the program's effect binds when it draws, as (texture unit, texture): their
    // filtering, wrap and format are compiled into the program's code, so the warm-up samples
    // these on those units in place of its own (nearest, clamped) picture. Set when the effect
    // loads them (its Build); a texture that is gone by the warm-up is not used.
    std::vector<std::pair<int, GLuint>> _aWarmTextures;
    // Drawn as an occluder and behind one (a stencil mark written with colour and depth writes off,
    // then a stencil test against it): the warm-up of a depth-tested program draws it under both.
    bool _bOccluding = false;

    static rvProgram* _currentProgramUsed;
    // Programs linked since the process started (successful or not): a frame that has to build
    // one stalls for the driver's compile, so the loading pass builds what the timeline will use.
    // A build that takes a program already linked for the same sources links nothing.
    static int _nLinkCount;
    // The rvPrograms that use this one's GL program now (0 when it is not built).
    int SharedUsers() const;
    // The linked GL programs that exist now, each counted once however many use it.
    static size_t LinkedProgramCount();

    // Draws every built GL program once into a small target of its own, under the states its first
    // frames draw with (a 2D program untested with every channel written, one that fades
    // (_bFadeBlend) also with the fade's blending and with the alpha kept; a 3D one, or a 2D one
    // that writes its depth, depth-tested into either depth format of the render buffers, and one
    // that occludes (_bOccluding) also under the stencil states of an occluder), with a
    // texture on each sampler (those of _aWarmTextures where given) and vertex attributes of the types the program reads. A software driver compiles a program's
    // machine code on its first draw under a given state: the loading pass ends with this, so
    // that no frame waits for it. Nothing is written to any buffer the demo shows; the GL state
    // it touches is restored. `pfnStep` (may be null) runs after each program (the loading bar
    // redrawn); it returns false to stop. The programs of `pLeftOut` (may be null; those drawn by
    // an earlier warm-up) are left out. A GL program shared by several rvPrograms is drawn once,
    // under the states of all its users that are not left out (the fade's blending if one fades,
    // the occluder's stencil if one occludes, each unit's texture as the first user naming one
    // gives it). Programs made or gone during a step are seen by the walk: none is skipped or
    // drawn twice. Returns the number of GL programs drawn.
    static int WarmUpAll(bool (*pfnStep)(), const std::vector<rvProgram*>* pLeftOut = nullptr);
    // Every program that exists now (built or not), in the order they were made.
    static const std::vector<rvProgram*>& AllPrograms();

protected:
    // Lets go of the GL program: deleted with its shaders when this was its last user.
    void DeleteGLObjects();

public:
    // A linked GL program and its users (rvShaderProgram.cpp).
    struct Linked;

private:
    // The shared entry of the linked program in use (null: none, or a failed build).
    Linked* _pLinked = nullptr;
};

struct rvProgram2D : rvProgram
{
    bool Build() override;
    void Use() override;
    void Unuse() override;
    virtual void Draw(int flags);
    virtual void DrawRectPixels(int flags, int x, int y, int width, int height);
    virtual void DrawQuad(int flags, float x, float y, float width, float height);

    // The assertion texts are kept exactly as reported.
    // clang-format off
    void SetMulColor(float r, float g, float b)
    {
        rvAssert(_location4f_vMulColor>=0);
        _vMulColor = glm::vec4(rvFiniteOr0(r), rvFiniteOr0(g), rvFiniteOr0(b), _vMulColor.a);
        glUniform4fv(_location4f_vMulColor, 1, &_vMulColor[0]);
    }
    void SetMulAlpha(float a)
    {
        rvAssert(_location4f_vMulColor>=0);
        _vMulColor.a = rvFiniteOr0(a);
        glUniform4fv(_location4f_vMulColor, 1, &_vMulColor[0]);
    }
    void SetAddColor(float r, float g, float b)
    {
        rvAssert(_location4f_vAddColor>=0);
        _vAddColor = glm::vec4(rvFiniteOr0(r), rvFiniteOr0(g), rvFiniteOr0(b), _vAddColor.a);
        glUniform4fv(_location4f_vAddColor, 1, &_vAddColor[0]);
    }
    // clang-format on

    // The value of clock `mode` now (before the offset is added).
    static float ClockTime(int mode);

    int _location2f_iResolution = -1;
    glm::vec2 _vResolution{0.f, 0.f};
    int _location1f_iTime = -1;
    float _fTimeValue = 0.f;
    int _location4f_vAddColor = -1;
    glm::vec4 _vAddColor{0.f};
    int _location4f_vMulColor = -1;
    glm::vec4 _vMulColor{1.f};
    float _fUVRotation = 0.f;
    glm::vec2 _vUVScale{1.f, 1.f};
    glm::vec2 _vUVOffset{0.f, 0.f};
    float _fTimeDelta = 0.f;
    float _fTimeOffset = 0.f;
    int _eTimeMode = TIME_EFFECT;
    int _nSavedDepthTest = 0, _nSavedBlend = 0, _nSavedCullFace = 0;
    int _viewport[4] = {0, 0, 0, 0};

    static GLuint _quadVAO, _quadVBO;
    static float _quadVertices[6 * 4];

protected:
    void LookupCommonUniforms();
};

struct rvFillColorProgram2D : rvProgram2D
{
    bool Build() override;
    void Use() override;
    void UseWithColor(float r, float g, float b, float a);

    int _location4f_FillColor = -1;
    glm::vec4 _vFillColor{1.f, 0.f, 0.f, 1.f};
};

// What became of an image file: loaded, not there (or empty), or there but not an image the
// decoder takes (corrupt, cut, another format).
enum class rvImageLoad
{
    Loaded,
    Missing,
    Unusable,
};

struct rvSharedTexture;

struct rvTexColorProgram2D : rvProgram2D
{
    bool Build() override;
    void Use() override;
    void Unuse() override;
    void Release() override;
    void Draw(int flags) override;
    void DrawQuad(int flags, float x, float y, float width, float height) override;

    // Takes the texture of an image file of the data archive, shared with every program that
    // loads the same file alike (rvSharedGL::ImageTexture: read, decoded and made once, deleted
    // with its last holder). *psWhy (when given) is set to its read's reason when it could not be
    // read (rvDataPack::ReadAll), to the cause LoadImageFromMemory would find when it is unusable.
    rvImageLoad LoadImage(const rvDataPath& path, bool mipmaps, std::string* psWhy = nullptr);
    // Whether the image LoadImage last asked for is to be named now (it could not be used): true
    // for the first program of those that share it, and for an image not shared.
    bool FirstToNameImage() const;
    // LoadImage for an effect's own picture: one that cannot be used is named once for all the
    // programs that share it and once in the process, "<pszWho>: image \"<path>\" <why>; <pszWithout>"
    // (no "<pszWho>: " when pszWho is null), why as LoadImage gives it (the read's reason, a damaged
    // archive's with its remedy, or the decoder's) and pszWithout what is then not drawn. True when
    // the image can be used.
    bool LoadImageNamed(const rvDataPath& path, bool mipmaps, const char* pszWho, const char* pszWithout);
    // How LoadImageNamed names a picture that cannot be used, for one an effect reads as pixels and
    // never draws (fxBackCircuit's path): said when bFirstToName (the first holder of the shared
    // asset that could not be used) and the first time in the process.
    static void NameImage(const rvDataPath& path, const std::string& sWhy, bool bFirstToName,
                          const char* pszWho, const char* pszWithout);
    // The same from encoded image bytes (PNG, JPEG, ...). False when they cannot be decoded, when
    // their header gives a size that does not fit (ImageSizeFits) or when the driver cannot make
    // the texture; the previous texture and size are then gone, and *psWhy (when given) says which,
    // for a message "image \"X\" <why>": "is not in an image format the player reads ...", "is a
    // damaged PNG ...", "is 20000x20000 pixels, more than ...", "is damaged or cut short ...".
    bool LoadImageFromMemory(const unsigned char* data, int size, bool mipmaps, std::string* psWhy = nullptr);
    // Most pixels of an image made into a texture (64 MB of RGBA, before mipmaps).
    static constexpr int64_t kMaxImagePixels = int64_t(4096) * 4096;
    // Whether an image of this size is decoded at all: each side within the driver's largest
    // texture, the whole within kMaxImagePixels.
    static bool ImageSizeFits(int width, int height);
    // Uses the program with an outside texture (never owned).
    void UseTexture(GLuint texture);
    // The same with a texture whose size the caller knows (no query of the driver).
    void UseTexture(GLuint texture, int width, int height);
    bool IsImageLoaded() const { return _glTextureBuffer != 0 && _imageWidth > 0 && _imageHeight > 0; }

    int _imageWidth = 0, _imageHeight = 0;
    GLuint _glTextureBuffer = 0;
    // The shared texture _glTextureBuffer names when LoadImage made it (null: the program's own).
    std::shared_ptr<const rvSharedTexture> _pSharedTexture;

protected:
    // Lets go of the texture: its own deleted, a shared one handed back.
    void DeleteOwnTexture();
};

// Shows the alpha of a texture as grey. Its plain Use refuses; UseTexture takes an outside texture.
struct rvTexAlphaProgram2D : rvProgram2D
{
    bool Build() override;
    void Use() override { rvAssert(false); }
    void Unuse() override;
    void UseTexture(GLuint texture);
};

// Shows a depth texture as grey. Its plain Use refuses; UseTexture takes an outside texture.
struct rvTexDepthProgram2D : rvProgram2D
{
    bool Build() override;
    void Use() override { rvAssert(false); }
    void Unuse() override;
    void UseTexture(GLuint texture);

    int _location1f_zFar = -1;
    float _fZFar = 0.f;
    int _location1f_zNear = -1;
    float _fZNear = 0.f;
};

struct rvProgram3D : rvProgram
{
    bool Build() override;
    void Use() override;
    void Unuse() override;

    static const char* DefaultVertexSource();

    int _locationm4_MVP = -1;
    glm::mat4 _mMVP{1.f};
};
