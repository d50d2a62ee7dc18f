/*
 * Stateless helpers for the effect programs. ExpandUniforms writes a class's uniform declarations
 * into its sources and keeps each result in a process-wide map, so the pointer that Build stores
 * stays valid. DrawInBands splits a full-screen draw into scissored bands so that a stop request
 * can cut it short. The other functions set blend state, bind uniform blocks, locate quads and
 * hand out a shared 1x1 noise texture, which the ClassWide hook deletes.
 */
#include "effects/shEffectProgram.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "Display/rvBufferDisplay.h"
#include "Loader/rvDataPack.h"
#include "rvSceneDisplay.h"
#include "rvShaderProgram.h"
#include "rvSharedGL.h"
#include "rvStop.h"

// Texture coordinates run from 0 to 1 and are multiplied by iResolution, so on a 1920 x 1080
// buffer the coordinate (1, 1) gives fragCoord (1920, 1080).
const char* const shEffectProgram::FullScreenVertexSource = R"GLSL(SHADER_HEADER
layout (location = 0) in vec2 aPos;
layout (location = 1) in vec2 aTexCoords;
out vec2 fragCoord;
void main()
{
    fragCoord = aTexCoords * iResolution;
    gl_Position = vec4(aPos.x, aPos.y, 0.0, 1.0);
}
)GLSL";

void shEffectProgram::UploadTimelineTime(rvProgram2D& program)
{
    rvAssert(rvProgram::_currentProgramUsed == &program);
    // A location of -1, meaning the program has no active iTime, skips the upload.
    if (program._location1f_iTime >= 0)
        glUniform1f(program._location1f_iTime, rvProgram2D::ClockTime(TIME_PARENT_SEQUENCE));
}

bool shEffectProgram::DrawInBands(rvProgram2D& program)
{
    GLint viewport[4] = {0, 0, 0, 0}, box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    // The rows drawn: the viewport's, within the scissor box when it is on.
    int x0 = viewport[0], y0 = viewport[1], x1 = viewport[0] + viewport[2], y1 = viewport[1] + viewport[3];
    if (scissor)
    {
        x0 = std::max(x0, box[0]);
        y0 = std::max(y0, box[1]);
        x1 = std::min(x1, box[0] + box[2]);
        y1 = std::min(y1, box[1] + box[3]);
    }
    // An empty intersection draws nothing and counts as not stopped.
    if (x1 <= x0 || y1 <= y0) return true;
    glEnable(GL_SCISSOR_TEST);
    bool stopped = false;
    // A 1080-row viewport with kBandRows = 64 gives 17 bands, the last one 56 rows high. The first
    // band is always drawn, because the stop check skips y0.
    for (int y = y0; y < y1; y += kBandRows)
    {
        if (y > y0 && (stopped = rvStop::Requested())) break;
        glScissor(x0, y, x1 - x0, std::min(kBandRows, y1 - y));
        program.Draw(0);
    }
    // The caller's scissor box and its enable state are put back, whether the draw stopped or not.
    glScissor(box[0], box[1], box[2], box[3]);
    if (!scissor) glDisable(GL_SCISSOR_TEST);
    return !stopped;
}

void shEffectProgram::SetFadeBlend(float fFade)
{
    if (fFade < 1.0f)
    {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
    }
    else
    {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        glDisable(GL_BLEND);
    }
}

const char* shEffectProgram::ExpandUniforms(const char* pszSource, void (*pfnDeclare)(shUniformDeclarations&))
{
    if (!pszSource ||
        (!std::strstr(pszSource, "SHADER_UNIFORMS") && !std::strstr(pszSource, "SHADER_FULL_SCREEN")))
        return pszSource;
    // Keyed by the text itself, so a source that is not a static text cannot be mistaken for
    // another one; node-based, so a text stays where it is while others are added.
    using Key = std::pair<std::string, void (*)(shUniformDeclarations&)>;
    static std::map<Key, std::string> s_texts;
    Key key(pszSource, pfnDeclare);
    auto it = s_texts.find(key);
    if (it == s_texts.end())
    {
        shUniformDeclarations declarations;
        pfnDeclare(declarations);
        // Each key's declarations are built once; later calls return the pointer of the same
        // stored string.
        it = s_texts.emplace(std::move(key), declarations.Expand(pszSource)).first;
    }
    return it->second.c_str();
}

bool shEffectProgram::BindUniformBlock(GLuint program, const char* pszBlock, GLuint nBinding)
{
    if (!program) return false;
    const GLuint nIndex = glGetUniformBlockIndex(program, pszBlock);
    if (nIndex == GL_INVALID_INDEX) return false;
    glUniformBlockBinding(program, nIndex, nBinding);
    return true;
}

glm::vec4 shEffectProgram::RegionOf(int flags, float x, float y, float w, float h)
{
    // With no side flag the quad is centred on x: x = 100 and w = 40 give left 80, while
    // QUAD_RIGHT gives 60. LEFT wins over RIGHT when both are set, and TOP wins over BOTTOM.
    const float left = (flags & QUAD_LEFT) ? x : (flags & QUAD_RIGHT) ? x - w : x - w * 0.5f;
    const float top = (flags & QUAD_TOP) ? y : (flags & QUAD_BOTTOM) ? y - h : y - h * 0.5f;
    return glm::vec4(left, top, w, h);
}

GLuint shEffectProgram::CopyOfCurrentBuffer()
{
    // clang-format off
    rvAssert(rvSceneDisplay::_pCurrentBuffer);
    // clang-format on
    return rvSceneDisplay::_pCurrentBuffer->Copy();
}

bool shEffectProgram::LoadDataImage(rvTexColorProgram2D& holder, const rvDataPath& path)
{
    return holder.LoadImageNamed(path, false, nullptr, "the effect is drawn without it");
}

// The neutral noise texture, one for every effect; it goes before the context ends.
static GLuint s_glNeutralNoise = 0;
static const rvSharedGL::ClassWide s_neutralNoiseGoes(
    []
    {
        // Reset to 0 so that a later NeutralNoiseTexture call, in a new context, makes the texture
        // again.
        if (s_glNeutralNoise) glDeleteTextures(1, &s_glNeutralNoise);
        s_glNeutralNoise = 0;
    });

GLuint shEffectProgram::NeutralNoiseTexture()
{
    if (!s_glNeutralNoise)
    {
        const unsigned char grey[4] = {128, 128, 128, 128};
        glGenTextures(1, &s_glNeutralNoise);
        glBindTexture(GL_TEXTURE_2D, s_glNeutralNoise);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey);
        // Leaves texture 2D on the active unit unbound, whatever was bound before the call.
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    return s_glNeutralNoise;
}
