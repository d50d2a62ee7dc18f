/*
 * Builds and releases the GL-backed shared assets. Each factory hands rvSharedAssets::Get a lambda
 * that reads the file, decodes or parses it and fills a shared record whose bUsable and sWhy say
 * how it went. The records' destructors ask MayDelete before any GL call, so an asset whose last
 * holder lets go after EndContext, or with no current context, keeps its objects and is counted
 * instead. Class-wide holders register a release through ClassWide; EndContext runs those releases
 * before glfwTerminate, and only then sets the flag that MayDelete reads.
 */
#include "rvSharedGL.h"

#include "gltf/rvGLTFModel.h"
#include "rvMessage.h"
#include "rvShaderProgram.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <memory>
#include <vector>

rvSharedTexture::~rvSharedTexture()
{
    // nTexture 0 means no texture was made (a failed read, decode or upload), so there is nothing
    // to delete and nothing is reported.
    if (nTexture && rvSharedGL::MayDelete("a shared texture")) glDeleteTextures(1, &nTexture);
}

// The model object exists from construction, so Model can set its position location before calling
// Load on it.
rvSharedModel::rvSharedModel() : pModel(new rvGLTFModel()) {}

rvSharedModel::~rvSharedModel()
{
    // A model with no context keeps its buffers: it is left whole to the system.
    if (!bUsable || rvSharedGL::MayDelete("a shared glTF model")) delete pModel;
}

// Nulling _fs makes shTextStash's destructor, which deletes only a set _fs, skip the deletion that
// would make GL calls.
rvSharedTextStash::~rvSharedTextStash()
{
    // Likewise the glyph atlas and program of a stash.
    if (stash._fs && !rvSharedGL::MayDelete("a shared text stash")) stash._fs = nullptr;
}

void rvSharedModel::Draw() const
{
    // An unusable model (Load returned false) draws nothing, so a partly loaded rvGLTFModel is
    // never drawn.
    if (bUsable) pModel->Draw();
}

namespace rvSharedGL
{
GLuint MakeImageTexture(const uint8_t* pPixels, int nWidth, int nHeight, bool bMipmaps, std::string* psWhy)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The caller's unpack alignment is saved and put back at the end. 4 suits RGBA8 rows of any
    // width, because each row is a multiple of 4 bytes.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, nWidth, nHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pPixels);
    // The driver may still refuse (out of memory): its texture then has no level 0, and the
    // error it raised is this load's, not left for whoever checks next.
    GLint madeWidth = 0, madeHeight = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &madeWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &madeHeight);
    // The texture counts as made only when level 0 reports exactly the size asked for. For
    // example, asking for 4096x4096 and reading back 0x0 means the upload was refused.
    const bool made = madeWidth == nWidth && madeHeight == nHeight;
    // Mipmaps are built only on a texture that was made, while the alignment of 4 is still in
    // force.
    if (made && bMipmaps) rvUploadMipmaps(GL_RGBA8, GL_RGBA, pPixels, nWidth, nHeight, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (made) return texture;
    // The loop drains every pending error until GL_NO_ERROR, including any raised before this
    // call.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // On failure the name is deleted and 0 is the only signal; *psWhy is filled only when the
    // caller passed it.
    glDeleteTextures(1, &texture);
    if (psWhy)
        *psWhy = "is " + std::to_string(nWidth) + "x" + std::to_string(nHeight) +
                 " pixels, a texture the driver could not make (out of memory)";
    return 0;
}

rvSharedAssets::Ptr<rvSharedTexture> ImageTexture(const rvDataPath& path, bool bMipmaps)
{
    // The shape text differs ("mipmaps" or "one level"), so one file asked for with and without
    // mipmaps gives two separate textures.
    return rvSharedAssets::Get<rvSharedTexture>(
        "image texture", path, false, bMipmaps ? "mipmaps" : "one level",
        [&]
        {
            auto p = std::make_shared<rvSharedTexture>();
            rvSharedAssets::FileBytes file = rvSharedAssets::ReadFile(path, false);
            // An empty file counts as unread: bRead stays false, so LoadImage reports it as
            // missing, with "is empty" as the cause.
            p->bRead = file.bUsable && !file.aBytes.empty();
            if (!p->bRead)
            {
                p->sWhy = file.bUsable ? "is empty" : file.sWhy;
                return p;
            }
            GLint nMaxSide = 0;
            // The decoder gets the driver's largest side, so an image the driver could not take is
            // refused at decode time with its own cause.
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &nMaxSide);
            rvSharedImage image;
            rvSharedAssets::DecodeImage(file.aBytes.data(), file.aBytes.size(), true, int(nMaxSide),
                                        rvTexColorProgram2D::kMaxImagePixels, image,
                                        "a side the driver takes");
            // Assigning an empty vector frees the buffer, which clear() would keep.
            file.aBytes = std::vector<uint8_t>(); // the bytes go before the texture is made
            if (!image.bUsable)
            {
                p->sWhy = image.sWhy;
                return p;
            }
            p->nTexture =
                MakeImageTexture(image.aPixels.data(), image.nWidth, image.nHeight, bMipmaps, &p->sWhy);
            // On failure sWhy already holds MakeImageTexture's words, and the width and height
            // stay 0.
            if (!p->nTexture) return p;
            p->nWidth = image.nWidth;
            p->nHeight = image.nHeight;
            p->bUsable = true;
            return p;
        });
}

rvSharedAssets::Ptr<rvSharedModel> Model(const rvDataPath& path, int nPositionLocation)
{
    return rvSharedAssets::Get<rvSharedModel>("glTF model", path, true,
                                              "positions at " + std::to_string(nPositionLocation),
                                              [&]
                                              {
                                                  auto p = std::make_shared<rvSharedModel>();
                                                  p->pModel->_nPositionLocation = nPositionLocation;
                                                  // bUsable follows Load alone. sWhy is copied even on
                                                  // success, where it holds whatever _sError holds.
                                                  p->bUsable = p->pModel->Load(path);
                                                  p->sWhy = p->pModel->_sError;
                                                  return p;
                                              });
}
rvSharedAssets::Ptr<rvSharedTextStash> TextStash(const rvDataPath& fontPath)
{
    // The shape text is empty, so there is one stash per font path. LoadFont reports its own
    // failures, so sWhy is not set.
    return rvSharedAssets::Get<rvSharedTextStash>("text stash", fontPath, false, "",
                                                  [&]
                                                  {
                                                      auto p = std::make_shared<rvSharedTextStash>();
                                                      p->bUsable = p->stash.LoadFont(fontPath);
                                                      return p;
                                                  });
}

namespace
{
// Made on first use and never destroyed: holders register from their statics' constructors.
std::vector<void (*)()>& ClassWideReleases()
{
    // Allocated with new and never deleted, so the list exists before any static constructor
    // registers and outlives every static destructor.
    static auto* s_pReleases = new std::vector<void (*)()>();
    return *s_pReleases;
}

bool s_bContextEnded = false;
int s_nDeletedWithoutContext = 0;
} // namespace

ClassWide::ClassWide(void (*pfnRelease)())
{
    std::vector<void (*)()>& releases = ClassWideReleases();
    // Registering the same function twice keeps one entry, so each release runs once per
    // ReleaseClassWide, however many ClassWide objects name it.
    if (std::find(releases.begin(), releases.end(), pfnRelease) == releases.end())
        releases.push_back(pfnRelease);
}

void ReleaseClassWide()
{
    const std::vector<void (*)()>& releases = ClassWideReleases();
    // The list is not cleared, so ReleaseClassWide can run again (between test cases) with the
    // same releases, the last registered first.
    for (auto release = releases.rbegin(); release != releases.rend(); ++release)
        (*release)();
}

void EndContext()
{
    ReleaseClassWide();
    glfwTerminate();
    // The flag is set after the releases have run, so their deletions still see a live context and
    // pass MayDelete.
    s_bContextEnded = true;
}

bool MayDelete(const char* pszWhat)
{
    // After glfwTerminate GLFW is not asked (it would report itself not initialised).
    if (!s_bContextEnded && glfwGetCurrentContext()) return true;
    // Each refused deletion adds one; DeletedWithoutContext returns the total for checks at
    // shutdown.
    ++s_nDeletedWithoutContext;
    rvReport(
        rvMessageKind::Error,
        "%s was let go with no GL context (a holder kept it past the end of the context); its GL objects "
        "are left to the system",
        pszWhat);
    return false;
}

int DeletedWithoutContext()
{
    return s_nDeletedWithoutContext;
}
} // namespace rvSharedGL
