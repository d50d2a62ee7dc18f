// Image files for texture programs: the texture of a file is shared by every program that loads it
// (rvSharedGL.h reads and decodes it; rvShaderProgram.cpp reads no files).
#include "rvShaderProgram.h"
#include "rvMessage.h"
#include "rvSharedGL.h"

rvImageLoad rvTexColorProgram2D::LoadImage(const rvDataPath& path, bool mipmaps, std::string* psWhy)
{
    // A failed load also drops the image loaded before; the effect that asked names the image
    // once, as missing (a refused path too: it is read by no one) or as unusable with its cause.
    DeleteOwnTexture();
    // A texture that cannot be used is held too, so that the programs that share it name it once.
    _pSharedTexture = rvSharedGL::ImageTexture(path, mipmaps);
    if (psWhy) *psWhy = _pSharedTexture->sWhy;
    if (!_pSharedTexture->bUsable) return _pSharedTexture->bRead ? rvImageLoad::Unusable : rvImageLoad::Missing;
    _glTextureBuffer = _pSharedTexture->nTexture;
    _imageWidth = _pSharedTexture->nWidth;
    _imageHeight = _pSharedTexture->nHeight;
    return rvImageLoad::Loaded;
}

bool rvTexColorProgram2D::FirstToNameImage() const
{
    return !_pSharedTexture || _pSharedTexture->FirstToName();
}

bool rvTexColorProgram2D::LoadImageNamed(const rvDataPath& path, bool mipmaps, const char* pszWho,
                                         const char* pszWithout)
{
    std::string why;
    if (LoadImage(path, mipmaps, &why) == rvImageLoad::Loaded && IsImageLoaded()) return true;
    NameImage(path, why, FirstToNameImage(), pszWho, pszWithout);
    return false;
}

void rvTexColorProgram2D::NameImage(const rvDataPath& path, const std::string& sWhy, bool bFirstToName,
                                    const char* pszWho, const char* pszWithout)
{
    const std::string& sPath = path.Named();
    const std::string sWho = pszWho ? std::string(pszWho) + ": " : std::string();
    // Said once for the process too: an effect started again loads its picture again.
    if (bFirstToName && rvFirstTime(sWho + "\nimage\n" + sPath))
        rvReport(rvMessageKind::Warning, "%simage %s %s; %s", sWho.c_str(), rvQuoted(sPath).c_str(),
                 sWhy.c_str(), pszWithout);
}
