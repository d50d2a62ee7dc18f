#pragma once
// Shared assets that hold GL objects (the GL side of Loader/rvSharedAssets.h): made on the GL
// thread by the first item that asks, shared by every item of the same file and shape, deleted on
// the GL thread with their last holder (items are made, started and deleted there).
//
//   rvSharedGL::ImageTexture(path, bMipmaps)      the texture of an image file of the archive
//   rvSharedGL::Model(path, nPositionLocation)    a glTF model uploaded for a static draw
//   rvSharedGL::TextStash(fontPath)               a text stash (glyph atlas and program) of a font
//   rvSharedAssets::Get<T>(...) with T derived from rvSharedTexture: any other texture made from
//   a file (fxDepthLine's depth map).
#include "Loader/rvSharedAssets.h"
#include "shTextStash.h"

#include <epoxy/gl.h>

#include <string>

class rvGLTFModel;

// A texture held by every item that uses it; deleted with the last one.
struct rvSharedTexture : rvSharedAsset
{
    rvSharedTexture() = default;
    rvSharedTexture(const rvSharedTexture&) = delete;
    rvSharedTexture& operator=(const rvSharedTexture&) = delete;
    virtual ~rvSharedTexture();

    GLuint nTexture = 0;
    int nWidth = 0, nHeight = 0;
    // The file was read (a texture that is not usable then was not an image the player takes).
    bool bRead = false;
};

// A glTF model uploaded once for the items that draw it as the file poses it (no animation, no
// skinning). Its Draw changes nothing of it.
struct rvSharedModel : rvSharedAsset
{
    rvSharedModel();
    ~rvSharedModel();
    rvSharedModel(const rvSharedModel&) = delete;
    rvSharedModel& operator=(const rvSharedModel&) = delete;
    void Draw() const;

    rvGLTFModel* pModel = nullptr;
};

// A text stash of one font, drawn by every item of that font: each draw sets its own size and
// colour between Begin and End, and the glyphs they ask for fill one atlas.
struct rvSharedTextStash : rvSharedAsset
{
    rvSharedTextStash() = default;
    ~rvSharedTextStash();
    rvSharedTextStash(const rvSharedTextStash&) = delete;
    rvSharedTextStash& operator=(const rvSharedTextStash&) = delete;

    mutable shTextStash stash;
};

namespace rvSharedGL
{
// The texture of an image file of the archive: RGBA8, row 0 at the bottom, repeated, linear, with
// mipmaps when asked. Unusable (sWhy as rvTexColorProgram2D::LoadImageFromMemory says it) when the
// file cannot be read, decoded or made into a texture.
rvSharedAssets::Ptr<rvSharedTexture> ImageTexture(const rvDataPath& path, bool bMipmaps);

// Makes a texture of decoded pixels (RGBA8 rows packed, row 0 first) as ImageTexture does; 0, with
// *psWhy, when the driver cannot make it. The texture bound to GL_TEXTURE_2D is 0 after.
GLuint MakeImageTexture(const uint8_t* pPixels, int nWidth, int nHeight, bool bMipmaps, std::string* psWhy);

// The glTF model of sPath read from the disk, its positions at attribute nPositionLocation.
// Unusable (sWhy "is missing", the parser's words, ...) when it cannot be read.
rvSharedAssets::Ptr<rvSharedModel> Model(const rvDataPath& path, int nPositionLocation);

// The text stash of a font of the archive (unusable when the font cannot be read or parsed: named
// once, by shTextStash::LoadFont).
rvSharedAssets::Ptr<rvSharedTextStash> TextStash(const rvDataPath& fontPath);

// The end of the GL context. No GL call may follow it, and what class-wide (static) storage holds
// would otherwise go with the statics, after it: each such holder registers how it lets go of its
// GL objects (a ClassWide object beside it), and EndContext runs every release first.
//
//   rvTexColorProgram2D shFoo::_imgBar;
//   static const rvSharedGL::ClassWide s_barGoes([] { shFoo::_imgBar.Release(); });
//
// A release must leave its holder as it was made (it may be used again: the tests release them
// between cases), and it runs after the effects went.
struct ClassWide
{
    explicit ClassWide(void (*pfnRelease)());
};
// Runs every registered release, the last registered first.
void ReleaseClassWide();
// The context ends: the class-wide holders let go (ReleaseClassWide), then the window system is
// terminated (glfwTerminate). Every GL object is gone or left to the system from here on.
void EndContext();

// Whether a shared GL object (pszWhat: "a shared texture", ...) may be deleted now: false when no
// GL context is current, or the context ended: a holder kept it past the shutdown. That fault is
// named on stderr and counted (DeletedWithoutContext), and the caller makes no GL call: the
// system takes the object back with the process.
bool MayDelete(const char* pszWhat);
// The shared GL objects let go with no context since the process started (none, unless a holder
// was forgotten).
int DeletedWithoutContext();
} // namespace rvSharedGL
