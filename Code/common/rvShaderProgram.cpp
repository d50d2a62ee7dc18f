/*
 * Builds GL programs from stage texts that open with SHADER_HEADER and draws with them. Each
 * stage's header is expanded into a version line, its lifted "#extension" lines, a define, the
 * program's source constants and two uniforms. Programs whose expanded texts and attribute names
 * are equal share one linked GL program through a cache keyed by that text and counted by its
 * users. Every rvProgram also stands in a list that WarmUpAll walks: it gathers the states each
 * linked program's users draw with, then draws each linked program once into a small target under
 * those states, putting the GL state back after each draw. Use and Unuse go in pairs, one program
 * at a time, and SetConstant is called only while no program is in use.
 */
#include "rvShaderProgram.h"
#include "rvMipmap.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>


#include "Display/rvBufferDisplay.h"
#include "Factory/fxBase.h"
#include "Sequencer/rvSequence.h"
#include "rvMessage.h"
#include "rvSceneDisplay.h"
#include "rvSharedGL.h"

namespace
{
// Every program alive, in the order they were made (read by the warm-up). A program that goes
// leaves a hole, found by its place, so that a timeline of thousands of effects is torn down in
// time linear in its programs (each removal from the list's front moved all the others); the holes
// are closed when they are half the list and before the list is handed out, but never while a walk
// by place (the warm-up) is under way: a program that goes during a step of it would move the
// others under the walk, which would skip some and meet others twice.
struct ProgramList
{
    // Live programs keep the index that mPlace gives them until Close moves them toward the front.
    std::vector<rvProgram*> apPrograms; // nullptr: a hole
    // A program found here is in the list; one that is not (already removed) makes Remove return
    // at once.
    std::unordered_map<const rvProgram*, size_t> mPlace;
    // The count of nullptr entries in apPrograms, set back to 0 only by a Close that runs.
    size_t nHoles = 0;
    int nWalks = 0; // walks by place under way: the holes stay until the last ends

    // The new place is the size before the push: the third program added gets place 2.
    void Add(rvProgram* program)
    {
        mPlace[program] = apPrograms.size();
        apPrograms.push_back(program);
    }

    // The list is closed once holes are more than half of it. With 10 entries, the fifth hole
    // gives 10 > 10, false; the sixth gives 12 > 10 and Close runs, unless a walk is under way.
    void Remove(const rvProgram* program)
    {
        const auto place = mPlace.find(program);
        if (place == mPlace.end()) return;
        apPrograms[place->second] = nullptr;
        mPlace.erase(place);
        ++nHoles;
        if (2 * nHoles > apPrograms.size()) Close();
    }

    // Packs the live programs to the front in their order, rewrites each one's place, then cuts
    // the vector to their count.
    void Close()
    {
        if (nHoles == 0 || nWalks > 0) return;
        size_t kept = 0;
        for (rvProgram* program : apPrograms)
            if (program)
            {
                // kept never passes the index being read, so a write lands on a hole or on the
                // entry just read, never on a live one still to come.
                mPlace[program] = kept;
                apPrograms[kept++] = program;
            }
        apPrograms.resize(kept);
        nHoles = 0;
    }
};

// Made on the first call, which is the first rvProgram built.
ProgramList& Registry()
{
    static ProgramList s_Programs;
    return s_Programs;
}

// Holds the list's places while it is walked by place; the holes made meanwhile are closed after.
class ProgramWalk
{
public:
    // Every live ProgramWalk counts once; Close does nothing while the count is above 0.
    ProgramWalk() { ++Registry().nWalks; }
    ~ProgramWalk()
    {
        // Only the last walk to end closes, and only when holes are still more than half; fewer
        // holes wait for the next Remove or AllPrograms.
        if (--Registry().nWalks == 0 && 2 * Registry().nHoles > Registry().apPrograms.size()) Registry().Close();
    }
    ProgramWalk(const ProgramWalk&) = delete;
    ProgramWalk& operator=(const ProgramWalk&) = delete;
};
} // namespace

// A linked GL program, shared by every rvProgram built from the same expanded stages and
// attribute names (its key), with its shaders.
struct rvProgram::Linked
{
    // GL names of the program and its shaders; geometry stays 0 when the key has no geometry
    // stage.
    GLuint program = 0, vertex = 0, fragment = 0, geometry = 0;
    // The rvPrograms that point here; the one whose DeleteGLObjects takes it to 0 deletes the GL
    // objects and erases the entry.
    int nUsers = 0;
    // Points at the map's own key, so the erase needs no copy of the long key text; elements of an
    // unordered_map keep their address when it rehashes.
    const std::string* pKey = nullptr; // the key in the cache, for the removal
};

namespace
{
// The linked programs by key. Made on first use and left to the process's end, so that a program
// of static storage that goes at exit still finds it.
std::unordered_map<std::string, rvProgram::Linked>& LinkCache()
{
    // Elements keep their address when other keys are added, so each _pLinked stays valid until
    // its own entry is erased.
    static auto* s_pCache = new std::unordered_map<std::string, rvProgram::Linked>();
    return *s_pCache;
}
} // namespace

// The program between its Use and its Unuse, or nullptr; Use, Prepare and SetConstant assert it is
// nullptr.
rvProgram* rvProgram::_currentProgramUsed = nullptr;
// Counts builds that expand or compile: a failed expansion and each cache miss add one, a cache
// hit adds none.
int rvProgram::_nLinkCount = 0;
// One vertex array and buffer for the quads of every 2D program, made by the first DrawQuad.
GLuint rvProgram2D::_quadVAO = 0;
GLuint rvProgram2D::_quadVBO = 0;
// The function handed to rvSharedGL::ClassWide deletes the quad's array and buffer and zeroes both
// names, so a later DrawQuad makes them again.
static const rvSharedGL::ClassWide s_quadGoes(
    []
    {
        if (rvProgram2D::_quadVAO) glDeleteVertexArrays(1, &rvProgram2D::_quadVAO);
        if (rvProgram2D::_quadVBO) glDeleteBuffers(1, &rvProgram2D::_quadVBO);
        rvProgram2D::_quadVAO = rvProgram2D::_quadVBO = 0;
    });
// Six vertices of four floats (x, y, u, v): 16 bytes a vertex, which is the stride DrawQuad sets.
float rvProgram2D::_quadVertices[6 * 4] = {};

namespace
{
const char* const kHeaderToken = "SHADER_HEADER";
// The length of "SHADER_HEADER", 13 characters, compared at the very start of a stage.
const size_t kHeaderTokenLength = 13;

// Location 0 takes a clip-space position and location 1 a texture coordinate, the two attributes
// DrawQuad lays out.
const char* const kDefaultVertex2D = R"GLSL(SHADER_HEADER
layout (location = 0) in vec2 aPos;
layout (location = 1) in vec2 aTexCoords;
out vec2 TexCoords;
void main()
{
    TexCoords = aTexCoords;
    gl_Position = vec4(aPos.x, aPos.y, 0.0, 1);
}
)GLSL";

// The fill colour, offset by vAddColor and then scaled by vMulColor, as the texture fragment does
// with its sample.
const char* const kFillColorFragment = R"GLSL(SHADER_HEADER
out vec4 fragColor;
in vec2 TexCoords;
uniform vec4 FillColor;
uniform vec4 vMulColor;
uniform vec4 vAddColor;
void main()
{
	fragColor = (FillColor+vAddColor)*vMulColor;
}
)GLSL";

const char* const kTexColorFragment = R"GLSL(SHADER_HEADER
out vec4 fragColor;
in vec2 TexCoords;
uniform sampler2D iChannel0;
uniform vec4 vMulColor;
uniform vec4 vAddColor;
void main()
{
	vec4 col = texture( iChannel0, TexCoords );
    fragColor = (col+vAddColor)*vMulColor;
}
)GLSL";

// The sampled alpha shown as grey, opaque.
const char* const kTexAlphaFragment = R"GLSL(SHADER_HEADER
out vec4 FragColor;
in vec2 TexCoords;
uniform sampler2D iChannel0;
void main()
{
    float a = texture(iChannel0, TexCoords).a;
    FragColor = vec4(a,a,a,1.);
}
)GLSL";

// The depth raised to the 100th power spreads values near 1 over the grey range: 0.99 gives about
// 0.37, 0.9 almost 0.
const char* const kTexDepthFragment = R"GLSL(SHADER_HEADER
out vec4 FragColor;
in vec2 TexCoords;
uniform sampler2D iChannel0;
uniform float zFar;
uniform float zNear;
void main()
{
    float d = pow(texture(iChannel0, TexCoords).r, 100.0);
    FragColor = vec4(d,d,d,1.);
}
)GLSL";

// Transforms each position by MVP, which rvProgram3D::Use uploads.
const char* const kDefaultVertex3D = R"GLSL(SHADER_HEADER
in vec4 position;
uniform mat4 MVP;
void main()
{
	gl_Position = MVP * position;
}
)GLSL";

void Report(const std::string& message)
{
    rvReport(rvMessageKind::Error, "%s", message.c_str());
}

// The stage's text with its header expanded into `text`; on failure reports "<STAGE> shader ..."
// and returns false.
bool ExpandStage(rvProgram& program, const char* stageName, const char* source, std::string& text)
{
    // A stage named but given no text is reported by its stage name, e.g. "VERTEX shader is
    // null!".
    if (!source)
    {
        Report(std::string(stageName) + " shader is null!");
        return false;
    }
    // ExpandHeader fails only when the text does not open with the token.
    if (!program.ExpandHeader(source, text))
    {
        Report(std::string(stageName) + " shader bad header (must start with SHADER_HEADER)");
        return false;
    }
    return true;
}

// Compiles one expanded stage; on failure reports "<STAGE> shader compilation failed" with the
// driver's log and returns 0.
GLuint CompileStage(GLenum type, const char* stageName, const std::string& text)
{
    // One string with no lengths, read up to its terminating zero.
    GLuint shader = glCreateShader(type);
    const char* strings[1] = {text.c_str()};
    glShaderSource(shader, 1, strings, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (!status)
    {
        Report(std::string(stageName) + " shader compilation failed\n" + rvGLInfoLog(shader));
        // The failed shader is deleted here, so a caller that gets 0 has nothing to free.
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// True for a line whose first non-blank, non-tab characters are "#extension" (10 characters
// compared).
bool IsExtensionLine(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return std::strncmp(p, "#extension", 10) == 0;
}
} // namespace

std::string rvGLInfoLog(GLuint shaderOrProgram)
{
    // The same name answers as shader or as program, so the log is read with the matching pair of
    // calls.
    const bool bShader = glIsShader(shaderOrProgram) == GL_TRUE;
    GLint length = 0;
    if (bShader)
        glGetShaderiv(shaderOrProgram, GL_INFO_LOG_LENGTH, &length);
    else
        glGetProgramiv(shaderOrProgram, GL_INFO_LOG_LENGTH, &length);
    // No log, or a length GL does not give, yields an empty string.
    if (length <= 0) return std::string();
    std::string log(size_t(length), '\0');
    if (bShader)
        glGetShaderInfoLog(shaderOrProgram, length, nullptr, &log[0]);
    else
        glGetProgramInfoLog(shaderOrProgram, length, nullptr, &log[0]);
    // The length GL reports counts the terminating zero; the string is cut at the first zero so it
    // does not end in one.
    log.resize(std::strlen(log.c_str()));
    return log;
}

// ---------------------------------------------------------------------------------------------
// rvProgram

bool rvProgram::Create(const char* vertexSource, const char* fragmentSource, const char* geometrySource)
{
    // Only slots still empty take the sources given, so a source set before (by a subclass or an
    // earlier Create) is kept.
    if (!_pVertexSource) _pVertexSource = vertexSource;
    if (!_pFragmentSource) _pFragmentSource = fragmentSource;
    if (!_pGeometrySource) _pGeometrySource = geometrySource;
    return Build();
}

// _bRebuild is cleared even when the build fails; _bBuildFailed, set by CompileAndLink, then keeps
// Use and Prepare from retrying.
bool rvProgram::Build()
{
    bool ok = CompileAndLink(_pVertexSource, _pFragmentSource, _pGeometrySource);
    _bRebuild = false;
    return ok;
}

// Builds on first use or after a change, unless the last build failed; a program left at 0 makes
// glUseProgram(0).
void rvProgram::Use()
{
    // clang-format off
    rvAssert(_currentProgramUsed==nullptr);
    // clang-format on
    if ((programID == 0 || _bRebuild) && !_bBuildFailed) Build();
    glUseProgram(programID);
    _currentProgramUsed = this;
}

// Builds ahead of the first Use and returns true when a GL program exists afterwards.
bool rvProgram::Prepare()
{
    // Without a current context (an effect made by a test with no window) the first Use builds.
    if (!glfwGetCurrentContext()) return false;
    rvAssert(_currentProgramUsed == nullptr);
    ApplySwitches();
    if ((programID == 0 || _bRebuild) && !_bBuildFailed) Build();
    return programID != 0;
}

// Every Use needs an Unuse before another program's Use, since Use asserts that none is current.
void rvProgram::Unuse()
{
    glUseProgram(0);
    _currentProgramUsed = nullptr;
}

// The program keeps its place in the list and its sources; clearing the failure lets the next Use
// build again.
void rvProgram::Release()
{
    if (_currentProgramUsed == this) Unuse();
    rvAssert(_currentProgramUsed == nullptr);
    DeleteGLObjects();
    _bBuildFailed = false;
}

rvProgram::rvProgram()
{
    // Every program joins the list the warm-up walks, in the order made.
    Registry().Add(this);
}

rvProgram::~rvProgram()
{
    // A program destroyed while in use first stops being current, so the next Use's assertion
    // holds.
    if (_currentProgramUsed == this) rvProgram::Unuse();
    rvAssert(_currentProgramUsed == nullptr);
    DeleteGLObjects();
    // Leaves a hole; the list may close if holes are now more than half.
    Registry().Remove(this);
}

// Outside a walk the list comes back closed, with no nullptr entries; during a walk it may still
// hold holes.
const std::vector<rvProgram*>& rvProgram::AllPrograms()
{
    Registry().Close();
    return Registry().apPrograms;
}

void rvProgram::DeleteGLObjects()
{
    // The shared entry goes only with its last user; other users keep its GL names.
    if (_pLinked && --_pLinked->nUsers == 0)
    {
        // The GL objects are deleted only when rvSharedGL allows it; the cache entry is erased
        // either way.
        if (rvSharedGL::MayDelete("a linked GL program"))
        {
            if (_pLinked->geometry) glDeleteShader(_pLinked->geometry);
            glDeleteShader(_pLinked->vertex);
            glDeleteShader(_pLinked->fragment);
            glDeleteProgram(_pLinked->program);
        }
        auto& cache = LinkCache();
        // After the erase the entry is gone, so _pLinked is cleared at once below.
        cache.erase(cache.find(*_pLinked->pKey));
    }
    _pLinked = nullptr;
    // Every GL name is 0 after the drop, whether or not this program was the last user.
    geometryshaderID = vertexshaderID = fragmentshaderID = programID = 0;
}

int rvProgram::SharedUsers() const
{
    // 0 for a program with no linked GL program, else the users of the shared one, this one among
    // them.
    return _pLinked ? _pLinked->nUsers : 0;
}

size_t rvProgram::LinkedProgramCount()
{
    return LinkCache().size();
}

bool rvProgram::ExpandHeader(const char* shader_text, std::string& out)
{
    rvAssert(shader_text);
    // The token must stand at the very first character; text with leading blanks or lines is
    // refused.
    if (std::strncmp(shader_text, kHeaderToken, kHeaderTokenLength) != 0) return false;
    const char* body = shader_text + kHeaderTokenLength;

    // "#extension" lines must precede every declaration: lift those that open the body up to just
    // after the version line.
    std::string extensions;
    // Lifts each "#extension" line that opens the body, skipping the line breaks before it, and
    // stops at the first other line.
    const char* p = body;
    for (;;)
    {
        const char* line = p;
        while (*line == '\n' || *line == '\r')
            ++line;
        if (!IsExtensionLine(line)) break;
        const char* end = std::strchr(line, '\n');
        if (!end) end = line + std::strlen(line);
        extensions.append(line, end);
        extensions += '\n';
        // Past the line's newline, or left on the terminator when the text ends without one.
        p = *end ? end + 1 : end;
        // The body starts after the lifted lines, so they are not written a second time.
        body = p;
    }

    // Each constant line is put before the ones already gathered, so they come out newest first:
    // lines A then B give "B" then "A".
    std::string constants;
    for (const std::string& line : _aSourceConstants)
        constants = line + constants;

    // E.g. "SHADER_HEADER\n#extension X : enable\nvoid main(){}" becomes the version line, the
    // extension line, the define, the constants, the two uniforms and "void main(){}".
    out = "#version 430\n";
    out += extensions;
    out += "#define MORVANE\n";
    out += constants;
    out += "uniform float iTime;\n";
    out += "uniform vec2 iResolution;\n";
    out += body;
    return true;
}

bool rvProgram::CompileAndLink(const char* vertex, const char* fragment, const char* geometry)
{
    // The old share is dropped first: on failure the program holds no GL program, programID is 0,
    // and _bBuildFailed stays true.
    DeleteGLObjects();
    _bBuildFailed = true;

    // The key: each stage's expanded text (the source constants are in it), then the attribute
    // names bound before the link, each part ended by a zero byte.
    std::string texts[3];
    // Geometry is expanded first when given, then vertex, then fragment; the first failure stops
    // the chain and is the only one reported.
    if (!((!geometry || ExpandStage(*this, "GEOMETRY", geometry, texts[2])) &&
          ExpandStage(*this, "VERTEX", vertex, texts[0]) && ExpandStage(*this, "FRAGMENT", fragment, texts[1])))
    {
        ++_nLinkCount;
        return false;
    }
    std::string key;
    key.reserve(texts[0].size() + texts[1].size() + texts[2].size() + 4);
    // Each part ends with a zero byte, so parts cannot run together: attribute names "ab" and "c"
    // give another key than "a" and "bc".
    for (const std::string& text : texts)
        (key += text) += '\0';
    for (const std::string& name : _attriblocation)
        (key += name) += '\0';
    auto& cache = LinkCache();
    const auto found = cache.find(key);
    // A hit shares the linked program: no compile, no link and no count.
    if (found != cache.end())
    {
        _pLinked = &found->second;
        ++_pLinked->nUsers;
        programID = _pLinked->program;
        vertexshaderID = _pLinked->vertex;
        fragmentshaderID = _pLinked->fragment;
        geometryshaderID = _pLinked->geometry;
        _bBuildFailed = false;
        return true;
    }

    ++_nLinkCount;
    GLuint gs = 0;
    if (geometry)
    {
        gs = CompileStage(GL_GEOMETRY_SHADER, "GEOMETRY", texts[2]);
        // Nothing else has been made yet, so nothing needs deleting.
        if (!gs) return false;
    }
    GLuint vs = CompileStage(GL_VERTEX_SHADER, "VERTEX", texts[0]);
    // Each failure path deletes the shaders compiled before it, so a failed build leaves no GL
    // objects.
    if (!vs)
    {
        if (gs) glDeleteShader(gs);
        return false;
    }
    GLuint fs = CompileStage(GL_FRAGMENT_SHADER, "FRAGMENT", texts[1]);
    if (!fs)
    {
        if (gs) glDeleteShader(gs);
        glDeleteShader(vs);
        return false;
    }

    const GLuint id = glCreateProgram();
    if (gs) glAttachShader(id, gs);
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    // The attribute named at index i is bound to location i before the link, as AddAttribLocation
    // requires the indices to run 0, 1, 2 and on.
    for (size_t i = 0; i < _attriblocation.size(); ++i)
        glBindAttribLocation(id, GLuint(i), _attriblocation[i].c_str());
    glLinkProgram(id);

    GLint status = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &status);
    // A failed link deletes the program and its shaders; nothing enters the cache.
    if (!status)
    {
        Report("PROGRAM link failed\n" + rvGLInfoLog(id));
        if (gs) glDeleteShader(gs);
        glDeleteShader(vs);
        glDeleteShader(fs);
        glDeleteProgram(id);
        return false;
    }
    // The entry is made only after a successful link, and the key moves into the map.
    const auto made = cache.emplace(std::move(key), Linked()).first;
    _pLinked = &made->second;
    _pLinked->program = programID = id;
    _pLinked->vertex = vertexshaderID = vs;
    _pLinked->fragment = fragmentshaderID = fs;
    _pLinked->geometry = geometryshaderID = gs;
    _pLinked->nUsers = 1;
    // pKey is set from the map's own key, which lives as long as the entry.
    _pLinked->pKey = &made->first;
    _bBuildFailed = false;
    return true;
}

// Equal to the cached value: no change and no rebuild. Otherwise, for name "N" and value 4, the
// line "const int N = 4;\n" replaces any earlier line for N, and the next Use or Prepare rebuilds.
void rvProgram::SetConstant(const char* name, int* cachedValue, int value)
{
    rvAssert(_currentProgramUsed == nullptr);
    rvAssert(name && cachedValue);
    if (*cachedValue == value) return;
    *cachedValue = value;
    const std::string prefix = std::string("const int ") + name + " = ";
    // Walks backward so that an erase does not shift an entry still to be compared.
    for (size_t i = _aSourceConstants.size(); i-- > 0;)
        if (_aSourceConstants[i].compare(0, prefix.size(), prefix) == 0)
            _aSourceConstants.erase(_aSourceConstants.begin() + long(i));
    _aSourceConstants.push_back(prefix + std::to_string(value) + ";\n");
    _bRebuild = true;
    _bBuildFailed = false;
}

void rvProgram::AddAttribLocation(const char* name, unsigned i)
{
    // Names go in order, each at the next index; the index is the location bound at the link.
    rvAssert(i == _attriblocation.size());
    _attriblocation.emplace_back(name);
}

int rvProgram::UniformLocation(const char* name) const
{
    // -1 with no GL program, the same answer GL gives for a name the program does not have.
    if (!programID) return -1;
    return glGetUniformLocation(programID, name);
}

// ---------------------------------------------------------------------------------------------
// rvProgram2D

void rvProgram2D::LookupCommonUniforms()
{
    // Read again after every build; a uniform the program lacks stays at -1, and Use uploads only
    // those at 0 or above.
    _location2f_iResolution = UniformLocation("iResolution");
    _location1f_iTime = UniformLocation("iTime");
    _location4f_vAddColor = UniformLocation("vAddColor");
    _location4f_vMulColor = UniformLocation("vMulColor");
}

bool rvProgram2D::Build()
{
    // The default quad vertex stage is taken only when no vertex source was set.
    if (!_pVertexSource) _pVertexSource = kDefaultVertex2D;
    bool ok = CompileAndLink(_pVertexSource, _pFragmentSource, _pGeometrySource);
    _bRebuild = false;
    // Looked up after a failed build too, which sets every location to -1.
    LookupCommonUniforms();
    return ok;
}

void rvProgram2D::Use()
{
    rvProgram::Use();

    // Only the capabilities enabled now are enabled again by Unuse; the three are off while the
    // program draws.
    _nSavedDepthTest = glIsEnabled(GL_DEPTH_TEST) ? 1 : 0;
    _nSavedBlend = glIsEnabled(GL_BLEND) ? 1 : 0;
    _nSavedCullFace = glIsEnabled(GL_CULL_FACE) ? 1 : 0;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);

    // The colour and UV transforms start at identity with every Use, so any change must come
    // between Use and DrawQuad.
    _vMulColor = glm::vec4(1.f);
    _vUVScale = glm::vec2(1.f);
    _vAddColor = glm::vec4(0.f);
    _fUVRotation = 0.f;
    _vUVOffset = glm::vec2(0.f);
    if (_location4f_vAddColor >= 0) glUniform4fv(_location4f_vAddColor, 1, &_vAddColor[0]);
    if (_location4f_vMulColor >= 0) glUniform4fv(_location4f_vMulColor, 1, &_vMulColor[0]);

    // The viewport of this Use sizes DrawRectPixels and the texture program's aspect fit.
    glGetIntegerv(GL_VIEWPORT, _viewport);
    if (_location2f_iResolution >= 0)
    {
        rvAssert(_viewport[2] > 0 && _viewport[3] > 0);
        _vResolution = glm::vec2(float(_viewport[2]), float(_viewport[3]));
        glUniform2fv(_location2f_iResolution, 1, &_vResolution[0]);
    }

    if (_location1f_iTime >= 0)
    {
        // An effect clock of 10 with an offset of 2 uploads 12; the delta is taken against the
        // previous Use of this program.
        float t = ClockTime(_eTimeMode) + _fTimeOffset;
        _fTimeDelta = t - _fTimeValue;
        _fTimeValue = t;
        // A time that is not finite uploads as 0, while _fTimeValue keeps the value computed.
        glUniform1f(_location1f_iTime, rvFiniteOr0(t));
    }
}

float rvProgram2D::ClockTime(int mode)
{
    // Modes from TIME_EFFECT to TIME_PARENT_SEQUENCE read the current effect; any other mode but
    // the wall clock gives 0.
    if (mode == TIME_WALLCLOCK) return float(glfwGetTime());
    if (mode < TIME_EFFECT || mode > TIME_PARENT_SEQUENCE) return 0.f;
    const fxBase* effect = fxBase::_pCurrentEffect;
    if (!effect) return 0.f;

    const rvSequence* sequence = effect->_pSequence;
    // With no timeline the effect's own time stands in for both timeline modes.
    if (mode == TIME_EFFECT || !sequence) return effect->_fTime;
    if (mode == TIME_SEQUENCE) return sequence->_fTime;
    // One level up: the timeline of the nested-timeline effect that owns this effect's timeline.
    const fxBase* parent = sequence->_pParentEffect;
    // A timeline with no owning effect answers for its parent as well.
    if (!parent) return sequence->_fTime;
    return parent->_pSequence ? parent->_pSequence->_fTime : parent->_fTime;
}

void rvProgram2D::Unuse()
{
    // Re-enables only what Use found enabled; Use disabled all three, so the state matches what it
    // was before.
    if (_nSavedDepthTest) glEnable(GL_DEPTH_TEST);
    if (_nSavedBlend) glEnable(GL_BLEND);
    if (_nSavedCullFace) glEnable(GL_CULL_FACE);
    rvProgram::Unuse();
}

void rvProgram2D::Draw(int /*flags*/)
{
    // The whole viewport, top-left anchored.
    DrawQuad(QUAD_LEFT | QUAD_TOP, 0.f, 0.f, 1.f, 1.f);
}

// Pixels become fractions of this Use's viewport; a negative size means the whole side. With an
// 800 by 600 viewport, (100, 150, -1, 300) draws at (0.125, 0.25) with size (1, 0.5).
void rvProgram2D::DrawRectPixels(int flags, int x, int y, int width, int height)
{
    float scenew = float(_viewport[2]);
    float sceneh = float(_viewport[3]);
    rvAssert(scenew > 0.0f);
    rvAssert(sceneh > 0.0f);
    float w = width < 0 ? scenew : float(width);
    float h = height < 0 ? sceneh : float(height);
    DrawQuad(flags, float(x) / scenew, float(y) / sceneh, w / scenew, h / sceneh);
}

// x, y, w and h are fractions of the viewport with y going down from the top; the anchor flags
// place the quad on x and y. With no horizontal flag, x = 0.5 and w = 0.4 give x0 = 0.3 and x1 =
// 0.7.
void rvProgram2D::DrawQuad(int flags, float x, float y, float w, float h)
{
    rvAssert(_currentProgramUsed == this);

    float x0 = (flags & QUAD_LEFT) ? x : (flags & QUAD_RIGHT) ? x - w : x - w * 0.5f;
    float x1 = x0 + w;
    float y0 = (flags & QUAD_TOP) ? y : (flags & QUAD_BOTTOM) ? y - h : y - h * 0.5f;
    float y1 = y0 + h;

    float uL = 0.f, uR = 1.f; // u at x0 and x1
    float vT = 1.f, vB = 0.f; // v at the upper edge y0 and the lower edge y1
    // Grows the quad to the whole viewport and extends the UVs along the same lines, so the
    // picture stays where it was: x0 = 0.25 with w = 0.5 gives uL = -0.5, and x1 = 0.75 gives uR =
    // 1.5.
    if (flags & QUAD_EXTEND)
    {
        if (x0 > 0.f) uL = -x0 / w;
        if (x1 < 1.f) uR = 1.f + (1.f - x1) / w;
        if (y0 > 0.f) vT = 1.f + y0 / h;
        if (y1 < 1.f) vB = -(1.f - y1) / h;
        x0 = std::min(0.f, x0);
        x1 = std::max(1.f, x1);
        y0 = std::min(0.f, y0);
        y1 = std::max(1.f, y1);
    }

    // Rotation turns about the centre moved by the offset, after the scale.
    const float cr = std::cos(_fUVRotation), sr = std::sin(_fUVRotation);
    const float cx = 0.5f + _vUVOffset.x, cy = 0.5f + _vUVOffset.y;
    auto uv = [&](float u, float v, float* out)
    {
        // Scale about the middle of the picture, then the offset.
        u = (u - 0.5f) * _vUVScale.x + 0.5f + _vUVOffset.x;
        v = (v - 0.5f) * _vUVScale.y + 0.5f + _vUVOffset.y;
        float du = u - cx, dv = v - cy;
        out[0] = cx + du * cr - dv * sr;
        out[1] = cy + du * sr + dv * cr;
    };

    // Fractions to clip space with y flipped: fraction 0 is the top, +1.
    const float px0 = 2.f * x0 - 1.f, px1 = 2.f * x1 - 1.f;
    const float py0 = 1.f - 2.f * y0, py1 = 1.f - 2.f * y1;
    float tl[2], bl[2], br[2], tr[2];
    uv(uL, vT, tl);
    uv(uL, vB, bl);
    uv(uR, vB, br);
    uv(uR, vT, tr);
    // Two triangles, top-left, bottom-left, bottom-right and top-left, bottom-right, top-right.
    const float verts[6 * 4] = {
        px0, py0, tl[0], tl[1], px0, py1, bl[0], bl[1], px1, py1, br[0], br[1],
        px0, py0, tl[0], tl[1], px1, py1, br[0], br[1], px1, py0, tr[0], tr[1],
    };
    std::memcpy(_quadVertices, verts, sizeof(verts));

    // The first draw makes the store at its full size, with location 0 reading two floats at byte
    // 0 and location 1 two floats at byte 8, each 16 bytes apart.
    if (!_quadVAO)
    {
        glGenVertexArrays(1, &_quadVAO);
        glGenBuffers(1, &_quadVBO);
        glBindVertexArray(_quadVAO);
        glBindBuffer(GL_ARRAY_BUFFER, _quadVBO);
        glBufferData(GL_ARRAY_BUFFER, sizeof(_quadVertices), _quadVertices, GL_DYNAMIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, (void*)0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, (void*)8);
    }
    else
    {
        glBindVertexArray(_quadVAO);
        glBindBuffer(GL_ARRAY_BUFFER, _quadVBO);
        // The store keeps its size: only the vertices change.
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(_quadVertices), _quadVertices);
    }
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // Array and buffer are unbound, so later GL calls do not change the quad's.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---------------------------------------------------------------------------------------------
// rvFillColorProgram2D

bool rvFillColorProgram2D::Build()
{
    // The default fragment needs FillColor, looked up after each build.
    if (!_pFragmentSource) _pFragmentSource = kFillColorFragment;
    bool ok = rvProgram2D::Build();
    _location4f_FillColor = UniformLocation("FillColor");
    return ok;
}

namespace
{
// A colour GL can take: components that are not finite (an effect's value at an extreme) are 0.
glm::vec4 FiniteColor(const glm::vec4& c)
{
    return glm::vec4(rvFiniteOr0(c.r), rvFiniteOr0(c.g), rvFiniteOr0(c.b), rvFiniteOr0(c.a));
}
} // namespace

void rvFillColorProgram2D::Use()
{
    rvProgram2D::Use();
    // The stored colour is made finite before it is uploaded, and kept so.
    _vFillColor = FiniteColor(_vFillColor);
    // clang-format off
    rvAssert(_location4f_FillColor>=0);
    // clang-format on
    glUniform4fv(_location4f_FillColor, 1, &_vFillColor[0]);
}

// As Use, with the colour given instead of the stored one.
void rvFillColorProgram2D::UseWithColor(float r, float g, float b, float a)
{
    rvProgram2D::Use();
    _vFillColor = FiniteColor(glm::vec4(r, g, b, a));
    // clang-format off
    rvAssert(_location4f_FillColor>=0);
    // clang-format on
    glUniform4fv(_location4f_FillColor, 1, &_vFillColor[0]);
}

// ---------------------------------------------------------------------------------------------
// rvTexColorProgram2D

bool rvTexColorProgram2D::Build()
{
    // The default samples unit 0 and applies the colour transforms Use uploads.
    if (!_pFragmentSource) _pFragmentSource = kTexColorFragment;
    return rvProgram2D::Build();
}

void rvTexColorProgram2D::Use()
{
    // Requires a texture of its own, loaded or set before this call.
    rvAssert(_glTextureBuffer);
    rvProgram2D::Use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _glTextureBuffer);
}

// Takes the image size from level 0 of the texture bound, for the aspect fit of DrawQuad.
void rvTexColorProgram2D::UseTexture(GLuint texture)
{
    rvProgram2D::Use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &_imageWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &_imageHeight);
}

// The caller's size is taken without asking GL.
void rvTexColorProgram2D::UseTexture(GLuint texture, int width, int height)
{
    rvProgram2D::Use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    _imageWidth = width;
    _imageHeight = height;
}

void rvTexColorProgram2D::Unuse()
{
    // Unit 0 is cleared before the base restores the enables and drops the program.
    glBindTexture(GL_TEXTURE_2D, 0);
    rvProgram2D::Unuse();
}

void rvTexColorProgram2D::DeleteOwnTexture()
{
    // A shared texture is only released by this holder; a texture of its own is deleted here.
    if (_pSharedTexture)
        _pSharedTexture.reset(); // deleted with its last holder
    else if (_glTextureBuffer)
        glDeleteTextures(1, &_glTextureBuffer);
    _glTextureBuffer = 0;
    _imageWidth = 0;
    _imageHeight = 0;
}

void rvTexColorProgram2D::Release()
{
    // The texture goes before the GL program, and the size is back at 0.
    DeleteOwnTexture();
    rvProgram::Release();
}

// The anchor chooses the point: left 0, right 1, else 0.5, and the same for top and bottom;
// QUAD_RIGHT with QUAD_BOTTOM puts the quad's corner at the viewport's bottom-right.
void rvTexColorProgram2D::Draw(int flags)
{
    rvAssert(_imageWidth > 0 && _imageHeight > 0);
    float x = (flags & QUAD_LEFT) ? 0.f : (flags & QUAD_RIGHT) ? 1.f : 0.5f;
    float y = (flags & QUAD_TOP) ? 0.f : (flags & QUAD_BOTTOM) ? 1.f : 0.5f;
    DrawQuad(flags, x, y, 1.f, 1.f);
}

// Fits one side to the image's aspect in pixels. A 200 by 100 image on an 800 by 600 viewport with
// h = 0.5 and QUAD_WIDTH_FROM_HEIGHT gets w = 2 * 300 / 800 = 0.75, i.e. 600 by 300 pixels.
void rvTexColorProgram2D::DrawQuad(int flags, float x, float y, float w, float h)
{
    // With no image size or viewport the sizes pass through unchanged.
    if (_imageWidth > 0 && _imageHeight > 0 && _viewport[2] > 0 && _viewport[3] > 0)
    {
        const float aspect = float(_imageWidth) / float(_imageHeight);
        if (flags & QUAD_WIDTH_FROM_HEIGHT)
            w = aspect * (float(_viewport[3]) * h) / float(_viewport[2]);
        else if (flags & QUAD_HEIGHT_FROM_WIDTH)
            h = (1.f / aspect) * (float(_viewport[2]) * w) / float(_viewport[3]);
    }
    rvProgram2D::DrawQuad(flags, x, y, w, h);
}

namespace
{
template <typename T>
void UploadMipmapChain(GLenum internalFormat, GLenum format, GLenum type, const T* level0, int w, int h, int channels)
{
    std::vector<T> level;
    const T* src = level0;
    for (int mip = 1; w > 1 || h > 1; ++mip)
    {
        int nw = 0, nh = 0;
        // The new level is computed from src, the previous level, before it takes that level's
        // place.
        level = rvHalveImage(src, w, h, channels, nw, nh);
        glTexImage2D(GL_TEXTURE_2D, mip, GLint(internalFormat), nw, nh, 0, format, type, level.data());
        w = nw;
        h = nh;
        src = level.data();
    }
}
} // namespace

void rvUploadMipmaps(GLenum internalFormat, GLenum format, const uint8_t* level0, int w, int h, int channels)
{
    UploadMipmapChain(internalFormat, format, GL_UNSIGNED_BYTE, level0, w, h, channels);
}

void rvUploadMipmaps(GLenum internalFormat, GLenum format, const uint16_t* level0, int w, int h, int channels)
{
    UploadMipmapChain(internalFormat, format, GL_UNSIGNED_SHORT, level0, w, h, channels);
}

bool rvTexColorProgram2D::LoadImageFromMemory(const unsigned char* data, int size, bool mipmaps,
                                              std::string* psWhy)
{
    // A failed load leaves no stale size and no texture without image data.
    DeleteOwnTexture();
    GLint maxSide = 0;
    // The driver's largest side bounds what the decoder accepts.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    rvSharedImage image;
    // Null data or a size of 0 or less is passed as no bytes, and the decoder's answer says why.
    rvSharedAssets::DecodeImage(data, data && size > 0 ? size_t(size) : 0, true, int(maxSide), kMaxImagePixels, image,
                                "a side the driver takes");
    if (!image.bUsable)
    {
        if (psWhy) *psWhy = image.sWhy;
        return false;
    }
    _glTextureBuffer = rvSharedGL::MakeImageTexture(image.aPixels.data(), image.nWidth, image.nHeight, mipmaps, psWhy);
    // A failed texture leaves the size at 0; the reason is what MakeImageTexture wrote.
    if (!_glTextureBuffer) return false;
    _imageWidth = image.nWidth;
    _imageHeight = image.nHeight;
    return true;
}

// Both sides at least 1 and at most the driver's largest, and the pixel count within
// kMaxImagePixels.
bool rvTexColorProgram2D::ImageSizeFits(int width, int height)
{
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    // The product is taken in 64 bits: 50000 by 50000 is 2.5 billion, more than an int holds.
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
           int64_t(width) * int64_t(height) <= kMaxImagePixels;
}

// ---------------------------------------------------------------------------------------------
// rvTexAlphaProgram2D, rvTexDepthProgram2D

bool rvTexAlphaProgram2D::Build()
{
    // The default fragment shows the alpha of unit 0 as grey.
    if (!_pFragmentSource) _pFragmentSource = kTexAlphaFragment;
    return rvProgram2D::Build();
}

void rvTexAlphaProgram2D::UseTexture(GLuint texture)
{
    // The texture is bound to unit 0 after Use, and Unuse clears it.
    rvProgram2D::Use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
}

void rvTexAlphaProgram2D::Unuse()
{
    glBindTexture(GL_TEXTURE_2D, 0);
    rvProgram2D::Unuse();
}

// zFar and zNear are looked up after each build and uploaded when found.
bool rvTexDepthProgram2D::Build()
{
    if (!_pFragmentSource) _pFragmentSource = kTexDepthFragment;
    bool ok = rvProgram2D::Build();
    _location1f_zFar = UniformLocation("zFar");
    _location1f_zNear = UniformLocation("zNear");
    return ok;
}

void rvTexDepthProgram2D::UseTexture(GLuint texture)
{
    rvProgram2D::Use();
    if (_location1f_zFar >= 0) glUniform1f(_location1f_zFar, _fZFar);
    if (_location1f_zNear >= 0) glUniform1f(_location1f_zNear, _fZNear);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
}

void rvTexDepthProgram2D::Unuse()
{
    glBindTexture(GL_TEXTURE_2D, 0);
    rvProgram2D::Unuse();
}

// ---------------------------------------------------------------------------------------------
// rvProgram3D

const char* rvProgram3D::DefaultVertexSource()
{
    return kDefaultVertex3D;
}

bool rvProgram3D::Build()
{
    // The default stage multiplies position by MVP.
    if (!_pVertexSource) _pVertexSource = kDefaultVertex3D;
    bool ok = CompileAndLink(_pVertexSource, _pFragmentSource, _pGeometrySource);
    _bRebuild = false;
    // Read after every build, failed or not; -1 when the program has no MVP.
    _locationm4_MVP = UniformLocation("MVP");
    return ok;
}

void rvProgram3D::Use()
{
    rvProgram::Use();
    // Depth testing with GL_LESS is on while the program draws; Unuse turns it off whatever it was
    // before.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    if (_locationm4_MVP >= 0)
    {
        // With a scene buffer current, its view-projection replaces _mMVP; without one the matrix
        // held last is uploaded.
        if (rvSceneDisplay::_pCurrentBuffer) _mMVP = rvSceneDisplay::_pCurrentBuffer->_mViewProjection;
        glUniformMatrix4fv(_locationm4_MVP, 1, GL_FALSE, &_mMVP[0][0]);
    }
}

void rvProgram3D::Unuse()
{
    glDisable(GL_DEPTH_TEST);
    rvProgram::Unuse();
}

// ---------------------------------------------------------------------------------------------
// Warm-up

namespace
{
// The GL state the warm-up changes, restored when it goes.
class SavedState
{
public:
    // Reads every binding and state the warm-up changes; the destructor sets each back.
    SavedState()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &_nDraw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &_nRead);
        glGetIntegerv(GL_VIEWPORT, _viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &_nProgram);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &_nVertexArray);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &_nArrayBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &_nActiveTexture);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &_nTexture);
        glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &_nUniformBuffer);
        glGetIntegerv(GL_BLEND_SRC_RGB, &_blend[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &_blend[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &_blend[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &_blend[3]);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &_blend[4]);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &_blend[5]);
        glGetIntegerv(GL_DEPTH_FUNC, &_nDepthFunc);
        glGetBooleanv(GL_COLOR_WRITEMASK, _colorMask);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &_bDepthMask);
        _bBlend = glIsEnabled(GL_BLEND);
        _bDepthTest = glIsEnabled(GL_DEPTH_TEST);
        _bCullFace = glIsEnabled(GL_CULL_FACE);
        _bStencilTest = glIsEnabled(GL_STENCIL_TEST);
        _bScissorTest = glIsEnabled(GL_SCISSOR_TEST);
        for (int face = 0; face < 2; ++face)
            for (int i = 0; i < 7; ++i)
                glGetIntegerv(kStencilQueries[face][i], &_stencil[face][i]);
    }
    ~SavedState()
    {
        // Framebuffers and viewport first, then program, arrays, buffers, blending, depth, masks,
        // enables, texture unit and stencil.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(_nDraw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(_nRead));
        glViewport(_viewport[0], _viewport[1], _viewport[2], _viewport[3]);
        glUseProgram(GLuint(_nProgram));
        glBindVertexArray(GLuint(_nVertexArray));
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(_nArrayBuffer));
        glBindBuffer(GL_UNIFORM_BUFFER, GLuint(_nUniformBuffer));
        glBlendFuncSeparate(GLenum(_blend[0]), GLenum(_blend[1]), GLenum(_blend[2]), GLenum(_blend[3]));
        glBlendEquationSeparate(GLenum(_blend[4]), GLenum(_blend[5]));
        glDepthFunc(GLenum(_nDepthFunc));
        glColorMask(_colorMask[0], _colorMask[1], _colorMask[2], _colorMask[3]);
        glDepthMask(_bDepthMask);
        Enable(GL_BLEND, _bBlend);
        Enable(GL_DEPTH_TEST, _bDepthTest);
        Enable(GL_CULL_FACE, _bCullFace);
        Enable(GL_STENCIL_TEST, _bStencilTest);
        Enable(GL_SCISSOR_TEST, _bScissorTest);
        glActiveTexture(GLenum(_nActiveTexture));
        glBindTexture(GL_TEXTURE_2D, GLuint(_nTexture));
        for (int face = 0; face < 2; ++face)
        {
            const GLenum side = face ? GL_BACK : GL_FRONT;
            const GLint* v = _stencil[face];
            glStencilFuncSeparate(side, GLenum(v[0]), v[1], GLuint(v[2]));
            glStencilMaskSeparate(side, GLuint(v[3]));
            glStencilOpSeparate(side, GLenum(v[4]), GLenum(v[5]), GLenum(v[6]));
        }
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    // Sets a capability to the state saved, on or off.
    static void Enable(GLenum cap, GLboolean on)
    {
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    }

    // Function, reference, value mask, write mask and the three operations, front and back.
    static constexpr GLenum kStencilQueries[2][7] = {
        {GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_WRITEMASK, GL_STENCIL_FAIL,
         GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS},
        {GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK, GL_STENCIL_BACK_WRITEMASK,
         GL_STENCIL_BACK_FAIL, GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_PASS}};
    GLint _stencil[2][7] = {};
    GLint _nDraw = 0, _nRead = 0, _viewport[4] = {0, 0, 0, 0}, _nProgram = 0, _nVertexArray = 0, _nArrayBuffer = 0;
    GLint _nActiveTexture = GL_TEXTURE0, _nTexture = 0, _nUniformBuffer = 0, _blend[6] = {}, _nDepthFunc = GL_LESS;
    GLboolean _colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}, _bDepthMask = GL_TRUE;
    GLboolean _bBlend = GL_FALSE, _bDepthTest = GL_FALSE, _bCullFace = GL_FALSE, _bStencilTest = GL_FALSE,
              _bScissorTest = GL_FALSE;
};

// The states the users of one GL program draw it with, gathered over them: the fade's blending
// if one fades, the occluder's stencil if one occludes, on each unit the texture of the first user
// that names one there, and the own picture of the first texture program that has one.
struct WarmStates
{
    // Any user that fades or occludes makes the shared program warm with that state.
    bool bFadeBlend = false, bOccluding = false;
    std::vector<std::pair<int, GLuint>> aTextures;
    GLuint nOwnPicture = 0;

    // Called once for each program that shares the GL name; a unit already named keeps the first
    // texture given for it.
    void Gather(const rvProgram& program)
    {
        bFadeBlend = bFadeBlend || program._bFadeBlend;
        bOccluding = bOccluding || program._bOccluding;
        for (const auto& warm : program._aWarmTextures)
        {
            const bool named = std::any_of(aTextures.begin(), aTextures.end(),
                                           [&](const std::pair<int, GLuint>& t) { return t.first == warm.first; });
            if (!named) aTextures.push_back(warm);
        }
        // Only texture colour programs carry a picture of their own; the first one loaded wins.
        const auto* textured = dynamic_cast<const rvTexColorProgram2D*>(&program);
        if (!nOwnPicture && textured && textured->IsImageLoaded()) nOwnPicture = textured->_glTextureBuffer;
    }
};

// The small target of the warm-up. Its colour is RGBA8 as every render buffer's; its two depth
// textures are the formats render buffers have (depth with stencil, as "Default"; depth alone),
// since a depth-tested program's code depends on the one it tests against.
class WarmUpTarget
{
public:
    // The target's side in pixels; the sampled picture is 2 less.
    static constexpr int kSide = 8;

    WarmUpTarget()
    {
        // Every binding made while building the target is put back when this constructor returns.
        SavedState saved;
        glGenTextures(3, _textures);
        const GLubyte black[kSide * kSide * 4] = {};
        glBindTexture(GL_TEXTURE_2D, _textures[0]);
        // Colour target, zero-filled: a draw writes only into it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_BGRA, GL_UNSIGNED_BYTE, black);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, _textures[1]);
        // Depth with stencil at index 1, depth alone at index 2, attached in turn by UseDepth.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, kSide, kSide, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
                     nullptr);
        glBindTexture(GL_TEXTURE_2D, _textures[2]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, kSide, kSide, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        // The sampled picture, never the one drawn into: sampled as a post effect samples the
        // copy of "Default" (nearest, clamped to the edge). Its sides are not powers of two, as a
        // screen's are not: the driver compiles another sampling code for those.
        glGenTextures(1, &_nSampled);
        glBindTexture(GL_TEXTURE_2D, _nSampled);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide - 2, kSide - 2, 0, GL_BGRA, GL_UNSIGNED_BYTE, black);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);

        glGenFramebuffers(1, &_nFrameBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _nFrameBuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textures[0], 0);
        // Starts with no depth attached.
        UseDepth(false);

        // Vertices for programs that read attributes other than the 2D quad's: zeros, enough for
        // any primitive of up to six vertices, read as floats or integers of any width.
        glGenVertexArrays(1, &_nVertexArray3D);
        glGenBuffers(1, &_nZeros);
        // 6 * 64 = 384 bytes, every attribute reading from byte 0.
        const std::vector<GLubyte> zeros(6 * 64, 0);
        glBindBuffer(GL_ARRAY_BUFFER, _nZeros);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(zeros.size()), zeros.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &_nUniformZeros);
        glBindBuffer(GL_UNIFORM_BUFFER, _nUniformZeros);
        // kUniformBytes of zeros for each uniform block bound; larger blocks are skipped.
        const std::vector<GLubyte> uniformZeros(kUniformBytes, 0);
        glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(uniformZeros.size()), uniformZeros.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
    }

    ~WarmUpTarget()
    {
        glDeleteFramebuffers(1, &_nFrameBuffer);
        glDeleteTextures(3, _textures);
        glDeleteTextures(1, &_nSampled);
        glDeleteVertexArrays(1, &_nVertexArray3D);
        glDeleteBuffers(1, &_nZeros);
        glDeleteBuffers(1, &_nUniformZeros);
    }
    WarmUpTarget(const WarmUpTarget&) = delete;
    WarmUpTarget& operator=(const WarmUpTarget&) = delete;

    // Draws the program under each state its users' first frames use.
    void Draw(rvProgram& program, const WarmStates& states)
    {
        SavedState saved;
        glBindFramebuffer(GL_FRAMEBUFFER, _nFrameBuffer);
        glViewport(0, 0, kSide, kSide);
        glUseProgram(program.programID);
        // A texture program samples its own picture where it has one (the sampler's state is
        // part of what the driver compiles).
        const bool own = states.nOwnPicture && glIsTexture(states.nOwnPicture) == GL_TRUE;
        const std::vector<GLint> units = BindSamplers(program.programID, states, own ? states.nOwnPicture : _nSampled);
        const std::vector<std::pair<GLuint, GLint>> blocks = BindUniformBlocks(program.programID);
        // The base state of every draw: no stencil, scissor, cull or blending, depth writes on,
        // all colour channels written.
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_BLEND);
        // A 2D program that writes no depth draws untested, writing all four channels; one that
        // fades also with the fade's blending and at full strength with the alpha kept.
        const bool tested = !dynamic_cast<rvProgram2D*>(&program) ||
                            (program._pFragmentSource && std::strstr(program._pFragmentSource, "gl_FragDepth"));
        if (!tested)
        {
            glDisable(GL_DEPTH_TEST);
            UseDepth(false);
            DrawOnce(program);
            // A fading user's program is drawn twice more: blended, then unblended with alpha not
            // written.
            if (states.bFadeBlend)
            {
                glBlendEquation(GL_FUNC_ADD);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glEnable(GL_BLEND);
                DrawOnce(program);
                glDisable(GL_BLEND);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
                DrawOnce(program);
            }
        }
        else
        {
            // Depth-tested (as rvProgram3D::Use sets it), into either depth format.
            glEnable(GL_DEPTH_TEST);
            // Drawn once into depth with stencil, then into depth alone, each cleared first.
            for (bool stencil : {true, false})
            {
                UseDepth(true, stencil);
                DrawOnce(program);
            }
            if (states.bOccluding)
            {
                // The occluder's mark (rvSceneDisplay::SetupOccluderStencil), then drawn behind it.
                UseDepth(true, true);
                glEnable(GL_STENCIL_TEST);
                glStencilMask(255);
                glStencilFunc(GL_ALWAYS, 2, 255);
                glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
                glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
                glDepthMask(GL_FALSE);
                DrawOnce(program);
                glStencilFunc(GL_NOTEQUAL, 2, 255);
                glStencilMask(0);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                glDepthMask(GL_TRUE);
                DrawOnce(program);
                glDisable(GL_STENCIL_TEST);
            }
        }
        // The sampled units go back to no texture, and each uniform binding to the buffer it held
        // before.
        for (GLint unit : units)
        {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        for (const auto& block : blocks)
            glBindBufferBase(GL_UNIFORM_BUFFER, block.first, GLuint(block.second));
        glUseProgram(0);
    }

private:
    static constexpr GLsizeiptr kUniformBytes = 16384;

    void UseDepth(bool on, bool stencil = true)
    {
        // Both attachment points are emptied first, so only one depth texture is ever attached.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        if (!on) return;
        glFramebufferTexture2D(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                               GL_TEXTURE_2D, _textures[stencil ? 1 : 2], 0);
        // Cleared on each attach, so every draw starts with empty depth.
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    // On the unit of every 2D sampler the program reads, the texture its users' effects bind there
    // (_aWarmTextures) if it still exists, else `texture`; the units bound.
    std::vector<GLint> BindSamplers(GLuint id, const WarmStates& states, GLuint texture)
    {
        // Reads each active sampler2D's unit from the program, 0 when it was never set.
        std::vector<GLint> units;
        GLint count = 0;
        glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
        for (GLint i = 0; i < count; ++i)
        {
            char name[256];
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(id, GLuint(i), sizeof name, nullptr, &size, &type, name);
            if (type != GL_SAMPLER_2D) continue;
            const GLint location = glGetUniformLocation(id, name);
            if (location < 0) continue;
            GLint unit = 0;
            glGetUniformiv(id, location, &unit);
            GLuint bound = texture;
            for (const auto& warm : states.aTextures)
                if (warm.first == unit && warm.second && glIsTexture(warm.second) == GL_TRUE) bound = warm.second;
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_2D, bound);
            units.push_back(unit);
        }
        // Unit 0 is active again when this returns.
        glActiveTexture(GL_TEXTURE0);
        return units;
    }

    // A buffer of zeros on the binding of every uniform block; (binding, buffer there before).
    std::vector<std::pair<GLuint, GLint>> BindUniformBlocks(GLuint id)
    {
        // Returns the binding and the buffer found there, for Draw to put back.
        std::vector<std::pair<GLuint, GLint>> bound;
        GLint count = 0;
        glGetProgramiv(id, GL_ACTIVE_UNIFORM_BLOCKS, &count);
        for (GLint i = 0; i < count; ++i)
        {
            GLint binding = 0, size = 0, before = 0;
            glGetActiveUniformBlockiv(id, GLuint(i), GL_UNIFORM_BLOCK_BINDING, &binding);
            glGetActiveUniformBlockiv(id, GLuint(i), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            // A block larger than the zeros keeps whatever buffer its binding holds.
            if (size > kUniformBytes) continue;
            glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, GLuint(binding), &before);
            glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(binding), _nUniformZeros);
            bound.emplace_back(GLuint(binding), before);
        }
        return bound;
    }

    // One draw: a 2D program the quad of rvProgram2D (its two attributes); any other program, or
    // one with a geometry stage, the primitive that stage takes (triangles without one), from
    // zero vertices whose attributes have the types the program reads.
    void DrawOnce(rvProgram& program)
    {
        // A 2D program without a geometry stage draws the quad over the whole target; the call is
        // the base class's, so a texture program's aspect fit is skipped.
        auto* p2d = dynamic_cast<rvProgram2D*>(&program);
        if (p2d && !program.geometryshaderID)
        {
            // Its members as they were: only the draw is wanted.
            int viewport[4];
            std::memcpy(viewport, p2d->_viewport, sizeof viewport);
            // Set only for the call, so DrawQuad's assertion holds and no program is left current.
            rvProgram::_currentProgramUsed = &program;
            p2d->_viewport[2] = p2d->_viewport[3] = kSide;
            p2d->rvProgram2D::DrawQuad(QUAD_LEFT | QUAD_TOP, 0.f, 0.f, 1.f, 1.f);
            rvProgram::_currentProgramUsed = nullptr;
            // The program's viewport is as it was before.
            std::memcpy(p2d->_viewport, viewport, sizeof viewport);
            return;
        }
        const GLuint id = program.programID;
        // Any other program reads from the array of zeros.
        glBindVertexArray(_nVertexArray3D);
        glBindBuffer(GL_ARRAY_BUFFER, _nZeros);
        GLint count = 0;
        glGetProgramiv(id, GL_ACTIVE_ATTRIBUTES, &count);
        std::vector<GLint> enabled;
        for (GLint i = 0; i < count; ++i)
        {
            char name[256];
            GLint size = 0;
            GLenum type = 0;
            glGetActiveAttrib(id, GLuint(i), sizeof name, nullptr, &size, &type, name);
            const GLint location = glGetAttribLocation(id, name);
            if (location < 0) continue;
            // Types not listed (vec4 among them) take four float components; integer types take 1
            // to 4.
            GLint components = 4;
            bool integer = false;
            switch (type)
            {
            case GL_FLOAT: components = 1; break;
            case GL_FLOAT_VEC2: components = 2; break;
            case GL_FLOAT_VEC3: components = 3; break;
            case GL_INT: components = 1; integer = true; break;
            case GL_INT_VEC2: components = 2; integer = true; break;
            case GL_INT_VEC3: components = 3; integer = true; break;
            case GL_INT_VEC4: integer = true; break;
            default: break;
            }
            glEnableVertexAttribArray(GLuint(location));
            // Integer inputs are fed as integers, the others as floats.
            if (integer)
                glVertexAttribIPointer(GLuint(location), components, GL_INT, 0, nullptr);
            else
                glVertexAttribPointer(GLuint(location), components, GL_FLOAT, GL_FALSE, 0, nullptr);
            enabled.push_back(location);
        }
        // Without a geometry stage, one triangle.
        GLenum mode = GL_TRIANGLES;
        GLsizei vertices = 3;
        if (program.geometryshaderID)
        {
            GLint input = GL_TRIANGLES;
            glGetProgramiv(id, GL_GEOMETRY_INPUT_TYPE, &input);
            mode = GLenum(input);
            vertices = mode == GL_POINTS ? 1 : mode == GL_LINES ? 2 : mode == GL_LINES_ADJACENCY ? 4
                     : mode == GL_TRIANGLES_ADJACENCY ? 6 : 3;
        }
        glDrawArrays(mode, 0, vertices);
        // The arrays enabled here are disabled again, and the array unbound.
        for (GLint location : enabled)
            glDisableVertexAttribArray(GLuint(location));
        glBindVertexArray(0);
    }

    GLuint _textures[3] = {0, 0, 0}, _nSampled = 0, _nFrameBuffer = 0, _nVertexArray3D = 0, _nZeros = 0,
           _nUniformZeros = 0;
};
} // namespace

// Returns the count of GL programs drawn, 0 with no current context. pfnStep runs after each draw
// and stops the walk when it returns false; programs in *pLeftOut are skipped.
int rvProgram::WarmUpAll(bool (*pfnStep)(), const std::vector<rvProgram*>* pLeftOut)
{
    if (!glfwGetCurrentContext()) return 0;
    rvAssert(_currentProgramUsed == nullptr);
    int drawn = 0;
    WarmUpTarget target;
    // Looked up once a program: the list of tens of thousands of programs is walked once.
    const std::unordered_set<const rvProgram*> leftOut =
        pLeftOut ? std::unordered_set<const rvProgram*>(pLeftOut->begin(), pLeftOut->end())
                 : std::unordered_set<const rvProgram*>();
    // A step redraws the loading bar with its own program, and may make or end programs: the list
    // is read again after it, its places held until the walk ends.
    const ProgramWalk walk;
    // A reference to the list itself: programs made during a step are met at the end, and ones
    // that go read as nullptr.
    const std::vector<rvProgram*>& all = Registry().apPrograms;
    // Warmed: in the list, built, and not left out.
    const auto warmed = [&](const rvProgram* program)
    { return program && program->programID && !leftOut.count(program); };
    // States are gathered over all programs first, by GL name, so the first program to draw a
    // shared name draws it with every user's states.
    std::unordered_map<GLuint, WarmStates> states;
    for (const rvProgram* program : all)
        if (warmed(program)) states[program->programID].Gather(*program);
    std::unordered_set<GLuint> done;
    // The size is read on each turn, since a step may add programs.
    for (size_t i = 0; i < all.size(); ++i)
    {
        rvProgram* program = all[i];
        // A program of another context (a test's window made and gone) is not one of this one's.
        if (!warmed(program) || glIsProgram(program->programID) != GL_TRUE) continue;
        // Each GL name is drawn once, by the first program in the list that holds it.
        if (!done.insert(program->programID).second) continue;
        // One built during a step has its own states only.
        auto found = states.find(program->programID);
        if (found == states.end())
        {
            found = states.emplace(program->programID, WarmStates()).first;
            found->second.Gather(*program);
        }
        target.Draw(*program, found->second);
        ++drawn;
        // A false from the step ends the walk after this draw has been counted.
        if (pfnStep && !pfnStep()) break;
    }
    return drawn;
}
