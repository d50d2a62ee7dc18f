#include "OBJ_Loader.h"

#include "Loader/rvDataPack.h"
#include "rvBesidePath.h"
#include "rvDataPath.h"
#include "rvEndsWith.h"
#include "rvEscape.h"
#include "rvMessage.h"
#include "rvNamedList.h"
#include "rvStop.h"
#include "rvUtf8.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <glm/geometric.hpp>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace
{
// The characters that part the pieces of a line: a blank, a tab, and the vertical tab and form
// feed that some editors and old tools leave between them (C's white space, less the line ends).
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The longest numeric prefix of a piece; false when the piece does not begin with a number.
bool ReadFloat(const std::string& piece, float& value)
{
    const char* begin = piece.c_str();
    char* end = nullptr;
    value = std::strtof(begin, &end);
    return end != begin;
}

// A piece that is a number whole ("1abc" is not; "inf" is).
bool IsWholeNumber(const std::string& piece, float& value)
{
    const char* begin = piece.c_str();
    char* end = nullptr;
    value = std::strtof(begin, &end);
    return end != begin && end == begin + piece.size();
}

// A piece that is a finite number whole ("1abc" and "inf" are not).
bool ReadWholeFloat(const std::string& piece, float& value)
{
    return IsWholeNumber(piece, value) && std::isfinite(value);
}

// A whole number written whole: an optional sign and decimal digits, nothing else ("3abc", "1e20",
// "2.0" and "" are not). bPast is set for one past the int range (2147483648), value then 0.
bool ReadWholeInt(const std::string& piece, int& value, bool& bPast)
{
    const size_t digits = !piece.empty() && (piece[0] == '-' || piece[0] == '+') ? 1 : 0;
    if (digits == piece.size() || piece.find_first_not_of("0123456789", digits) != std::string::npos)
        return false;
    const long long v = std::strtoll(piece.c_str(), nullptr, 10); // clamped past its range
    bPast = v > INT_MAX || v < INT_MIN;
    value = bPast ? 0 : int(v);
    return true;
}

// The pieces between blanks (IsBlank).
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    for (size_t i = 0; i < text.size();)
    {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        if (i > start) words.emplace_back(text, start, i - start);
    }
    return words;
}

// Blank-separated pieces of a line, counted without making them.
size_t CountWords(const std::string& line)
{
    size_t n = 0;
    for (size_t i = 0; i < line.size(); ++i)
        if (!IsBlank(line[i]) && (i == 0 || IsBlank(line[i - 1]))) ++n;
    return n;
}

// Reads the first count pieces as floats; false when there are fewer or one is not a number.
bool ReadFloats(const std::vector<std::string>& pieces, size_t count, float* out)
{
    if (pieces.size() < count) return false;
    for (size_t i = 0; i < count; ++i)
        if (!ReadFloat(pieces[i], out[i])) return false;
    return true;
}

// The start of a line or a name as a message shows it, quoted: its first kShownBytes, cut after
// the character that reaches them (a byte that is none counts alone), and a cut one ending in
// "..." without the closing quote, as rvQuoted ends a longer name.
constexpr size_t kShownBytes = 40;
std::string QuotedStart(const std::string& s)
{
    size_t n = 0;
    while (n < s.size() && n < kShownBytes)
        n += std::max<size_t>(rvUtf8Length(s, n), 1);
    if (n >= s.size()) return rvQuoted(s);
    std::string quoted = rvQuoted(s.substr(0, n));
    if (quoted.back() == '"') quoted.back() = '.', quoted += "..";
    return quoted;
}

// "1 face" or "2 faces".
std::string Counted(size_t n, const char* pszOne, const char* pszMany)
{
    return std::to_string(n) + " " + (n == 1 ? pszOne : pszMany);
}

// How a message names the places of one fault, for one and for many.
struct Wording
{
    const char *pszOne, *pszMany;           // "face", "faces"
    std::string sWhyOne, sWhyMany;          // "has more than 4096 corners", "have ..."
    const char *pszAfterOne, *pszAfterMany; // "it is skipped", "they are skipped"
};

// "OBJ "m.obj": 2 faces have more than 4096 corners: line 5 (4097 corners) and line 9 (5000
// corners); they are skipped", once for all the places of a fault, nothing when there are none.
void SayNamed(const std::string& sWhere, const rvNamedList& list, const Wording& w)
{
    if (list.Empty()) return;
    const bool bOne = list.Count() == 1;
    rvReport(rvMessageKind::Warning, "%s: %s %s: %s; %s", sWhere.c_str(),
             Counted(list.Count(), w.pszOne, w.pszMany).c_str(), (bOne ? w.sWhyOne : w.sWhyMany).c_str(),
             list.Said().c_str(), bOne ? w.pszAfterOne : w.pszAfterMany);
}

// Lines of a text named for one outcome (by default: they cannot be read, and are skipped): said
// once together, each with its number, its start and why, the first rvNamedList::kMaxNamed by name
// and the rest counted.
struct UnreadLines
{
    Wording wording{"line", "lines", "cannot be read", "cannot be read", "it is skipped", "they are skipped"};
    rvNamedList lines;
    void Note(const std::string& line, int number, const std::string& sWhy)
    {
        lines.AddDistinct("line " + std::to_string(number) + " " + QuotedStart(line) + " (" + sWhy + ")");
    }
    void Say(const std::string& sWhere) const { SayNamed(sWhere, lines, wording); }
};

// The first of the pieces from the given one on that is not a number whole; null when all are.
const std::string* FirstNotNumber(const std::vector<std::string>& pieces, size_t from)
{
    float value = 0.f;
    for (size_t i = from; i < pieces.size(); ++i)
        if (!IsWholeNumber(pieces[i], value)) return &pieces[i];
    return nullptr;
}

// A whole file read from the archive as text; false (and why, when asked) when it cannot be read.
bool ReadText(const rvDataPath& path, std::string& text, std::string* psWhy = nullptr)
{
    int size = 0;
    std::unique_ptr<uint8_t[]> data(rvDataPack::GetInstance()->ReadAll(path, size, false, psWhy));
    if (!data) return false;
    text.assign(reinterpret_cast<const char*>(data.get()), size_t(size));
    return true;
}

// Calls handle(line, number) for every line of a text (a zero byte is one of its line's), without
// its comment: a '#' anywhere starts one that runs to the line's end. Numbers start at 1 and count
// "\n", "\r\n" and a lone "\r" as one line end each. Every
// kLinesPerStopCheck lines the stop request is looked at: when it is set the text ends there.
constexpr int kLinesPerStopCheck = 1 << 16;
template <class Handler> void ForEachLine(const std::string& text, Handler handle)
{
    const char* p = text.data();
    const char* end = p + text.size();
    int number = 1;
    for (int sinceCheck = 0; p < end; ++sinceCheck)
    {
        if (sinceCheck == kLinesPerStopCheck)
        {
            sinceCheck = 0;
            if (rvStop::Requested()) return;
        }
        while (p < end && IsBlank(*p))
            ++p;
        const char* start = p;
        while (p < end && *p != '\r' && *p != '\n')
            ++p;
        const char* hash = static_cast<const char*>(std::memchr(start, '#', size_t(p - start)));
        const char* stop = hash ? hash : p;
        while (stop > start && IsBlank(stop[-1]))
            --stop;
        handle(std::string(start, stop), number);
        for (; p < end && (*p == '\r' || *p == '\n'); ++p)
            if (*p == '\n' || p + 1 == end || p[1] != '\n') ++number;
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Text helpers
// ---------------------------------------------------------------------------------------------

std::string OBJ_KeywordOf(const std::string& sLine)
{
    size_t b = 0;
    while (b < sLine.size() && IsBlank(sLine[b]))
        ++b;
    size_t e = b;
    while (e < sLine.size() && !IsBlank(sLine[e]))
        ++e;
    return sLine.substr(b, e - b);
}

std::string OBJ_TextAfterKeyword(const std::string& sLine)
{
    size_t b = 0;
    while (b < sLine.size() && IsBlank(sLine[b]))
        ++b;
    while (b < sLine.size() && !IsBlank(sLine[b]))
        ++b;
    while (b < sLine.size() && IsBlank(sLine[b]))
        ++b;
    size_t e = sLine.size();
    while (e > b && IsBlank(sLine[e - 1]))
        --e;
    return sLine.substr(b, e - b);
}

void OBJ_SplitText(const std::string& sText, std::vector<std::string>& aOut, char cDelimiter)
{
    aOut.clear();
    std::string piece;
    for (char c : sText)
    {
        if (c == cDelimiter)
        {
            aOut.push_back(piece);
            piece.clear();
        }
        else
            piece += c;
    }
    if (!piece.empty()) aOut.push_back(piece);
}

int OBJ_ResolveIndex(int nIndex, int nLength)
{
    if (nIndex < 0) return nLength + nIndex;
    return nIndex - 1;
}

// ---------------------------------------------------------------------------------------------
// OBJ_Mesh
// ---------------------------------------------------------------------------------------------

OBJ_Mesh::OBJ_Mesh(const std::vector<OBJ_Vertex>& aVertices, const std::vector<uint32_t>& aIndices,
                   const glm::vec3& vColor, float fThickness)
    : _aVertices(aVertices), _aIndices(aIndices)
{
    _aPoints.reserve(aVertices.size());
    for (const OBJ_Vertex& v : aVertices)
        _aPoints.emplace_back(v._vPosition.x, v._vPosition.y, v._vPosition.z, vColor.r, vColor.g, vColor.b, 0,
                              fThickness);
}

// ---------------------------------------------------------------------------------------------
// OBJ_Loader
// ---------------------------------------------------------------------------------------------

bool OBJ_Loader::MakeFaceVertices(std::vector<OBJ_Vertex>& aOut, const std::vector<glm::vec3>& aPositions,
                                  const std::vector<glm::vec2>& aTexCoords,
                                  const std::vector<glm::vec3>& aNormals, const std::string& sLine,
                                  OBJ_FaceFault* pFault)
{
    OBJ_FaceFault fault;
    if (!pFault) pFault = &fault;
    *pFault = OBJ_FaceFault();
    enum Form
    {
        FORM_P,
        FORM_PT,
        FORM_PN,
        FORM_PTN,
    };
    // Resolves one reference against its list; false when it is not a whole number or lies out of
    // its list (the index then noted in *pFault as written).
    auto resolve = [pFault](const std::string& piece, size_t length, int& index, const char* pszList)
    {
        int value = 0;
        bool bPast = false;
        if (!ReadWholeInt(piece, value, bPast))
        {
            pFault->sWhy = "has an index that is not a whole number";
            return false;
        }
        index = value == 0 ? -1 : OBJ_ResolveIndex(value, int(length > size_t(INT_MAX) ? INT_MAX : length));
        if (index >= 0 && size_t(index) < length) return true;
        pFault->bIndex = true;
        pFault->sIndex = piece;
        pFault->nLength = length;
        pFault->pszList = pszList;
        return false;
    };

    std::vector<OBJ_Vertex> corners;
    bool allHaveNormals = true;
    std::vector<std::string> parts;
    for (const std::string& piece : Words(OBJ_TextAfterKeyword(sLine)))
    {
        // A corner is v, v/vt, v//vn or v/vt/vn (a final '/' adds no slot: "1/" is v).
        OBJ_SplitText(piece, parts, '/');
        if (parts.size() > 3)
        {
            pFault->sWhy = "has a corner " + QuotedStart(piece) + " of " + std::to_string(parts.size()) +
                           " slots, not v, v/vt, v//vn or v/vt/vn";
            return false;
        }
        const Form form = parts.size() == 1   ? FORM_P
                          : parts.size() == 2 ? FORM_PT
                          : parts[1].empty()  ? FORM_PN
                                              : FORM_PTN;

        OBJ_Vertex corner;
        int index = 0;
        if (!resolve(parts[0], aPositions.size(), index, "vertex")) return false;
        corner._vPosition = aPositions[size_t(index)];
        if (form == FORM_PT || form == FORM_PTN)
        {
            if (!resolve(parts[1], aTexCoords.size(), index, "texture coordinate")) return false;
            corner._vTexCoord = aTexCoords[size_t(index)];
        }
        if (form == FORM_PN || form == FORM_PTN)
        {
            if (!resolve(parts[2], aNormals.size(), index, "normal")) return false;
            corner._vNormal = aNormals[size_t(index)];
        }
        else
            allHaveNormals = false;
        corners.push_back(corner);
    }
    if (corners.size() < 3) return false;

    if (!allHaveNormals)
    {
        const glm::vec3 a = corners[0]._vPosition - corners[1]._vPosition;
        const glm::vec3 b = corners[2]._vPosition - corners[1]._vPosition;
        const glm::vec3 normal(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        for (OBJ_Vertex& c : corners)
            c._vNormal = normal;
    }
    aOut.insert(aOut.end(), corners.begin(), corners.end());
    return true;
}

bool OBJ_Loader::ReadMaterialLibrary(const std::string& sObjPath, const std::string& sNamed)
{
    // Named as the .obj file writes it, beside that file.
    const rvBesidePath beside = rvPathBeside(rvDataPath(sObjPath), sNamed);
    const char* pszWhy = !beside.IsUsable()            ? beside.pszWhy
                         : !rvEndsWith(sNamed, ".mtl") ? "is not a \".mtl\" file"
                                                       : nullptr;
    const std::string sWhere = "OBJ " + rvQuoted(sObjPath) + ": material library " + rvQuoted(sNamed);
    std::string text, why;
    if (pszWhy)
        why = pszWhy;
    else if (ReadText(beside.path, text, &why))
    {
        if (const char* pszWide = rvWideEncoding(text))
            why = std::string("is ") + pszWide + " text, not UTF-8";
        else
        {
            ReadMaterialText(text, sWhere);
            return true;
        }
    }
    // A library that cannot be read adds nothing.
    rvReport(rvMessageKind::Warning, "%s %s; its materials are not used", sWhere.c_str(), why.c_str());
    return !pszWhy;
}

void OBJ_Loader::ReadMaterialText(const std::string& sText, const std::string& sWhere)
{
    OBJ_Material current;
    bool seen = false;
    UnreadLines unread;
    ForEachLine(
        sText,
        [&](const std::string& line, int number)
        {
            const std::string key = OBJ_KeywordOf(line);
            const std::string rest = OBJ_TextAfterKeyword(line);
            if (key == "newmtl")
            {
                if (seen)
                {
                    _aMaterials.push_back(current);
                    current = OBJ_Material();
                }
                seen = true;
                current._sName = line.size() >= 8 ? rest : "none";
            }
            else if (key == "Ka" || key == "Kd" || key == "Ks")
            {
                // Three numbers, or one for a grey.
                const std::vector<std::string> pieces = Words(rest);
                float rgb[3] = {0.f, 0.f, 0.f};
                const bool bGrey = pieces.size() == 1;
                if ((!bGrey && pieces.size() != 3) || !ReadWholeFloat(pieces[0], rgb[0]) ||
                    (!bGrey && !(ReadWholeFloat(pieces[1], rgb[1]) && ReadWholeFloat(pieces[2], rgb[2]))))
                    return unread.Note(line, number, "is not one or three numbers");
                glm::vec3& target =
                    key == "Ka" ? current._vAmbient : (key == "Kd" ? current._vDiffuse : current._vSpecular);
                target = bGrey ? glm::vec3(rgb[0]) : glm::vec3(rgb[0], rgb[1], rgb[2]);
            }
            else if (key == "Ns" || key == "Ni" || key == "d")
            {
                float value = 0.f;
                if (!ReadWholeFloat(rest, value)) return unread.Note(line, number, "is not a number");
                (key == "Ns" ? current._fSpecularExponent
                             : (key == "Ni" ? current._fOpticalDensity : current._fDissolve)) = value;
            }
            else if (key == "illum")
            {
                int value = 0;
                bool bPast = false;
                if (!ReadWholeInt(rest, value, bPast))
                    return unread.Note(line, number, "is not a whole number");
                if (bPast) return unread.Note(line, number, "is a number past the int range");
                current._nIllum = value;
            }
            else if (std::string* pMap = key == "map_Ka"   ? &current._sMapAmbient
                                         : key == "map_Kd" ? &current._sMapDiffuse
                                         : key == "map_Ks" ? &current._sMapSpecular
                                         : key == "map_Ns" ? &current._sMapSpecularExponent
                                         : key == "map_d"  ? &current._sMapDissolve
                                         : key == "map_Bump" || key == "map_bump" || key == "bump"
                                             ? &current._sMapBump
                                             : nullptr)
            {
                if (rest.size() > kMaxMapName)
                    return unread.Note(line, number, "names a map longer than 4096 bytes");
                *pMap = rest;
            }
        });
    _aMaterials.push_back(current);
    unread.Say(sWhere);
}

bool OBJ_Loader::ReadObjFile(const std::string& sPath, const glm::vec3& vColor, float fThickness,
                             std::string* psWhy)
{
    // Where the file lies first, then what it is called: "/etc/passwd" is refused as a path.
    const rvDataPath path(sPath);
    if (!path.IsUsable() || !rvEndsWith(sPath, ".obj"))
    {
        _vColor = vColor;
        _fThickness = fThickness;
        if (psWhy) *psWhy = !path.IsUsable() ? path.Why() : "is not an \".obj\" file";
        return false;
    }
    std::string text;
    std::string why;
    const bool bRead = ReadText(path, text, &why); // a missing file reads as no line: every list emptied
    std::string sEmpty;
    const bool bModel = ReadObjText(text, sPath, vColor, fThickness, &sEmpty);
    if (psWhy && !bModel) *psWhy = bRead ? sEmpty : why;
    return bModel;
}

bool OBJ_Loader::ReadObjText(const std::string& sText, const std::string& sPath, const glm::vec3& vColor,
                             float fThickness, std::string* psWhy)
{
    _vColor = vColor;
    _fThickness = fThickness;
    _aMeshes.clear();
    _aVertices.clear();
    _aIndices.clear();
    _aMaterials.clear();
    if (const char* pszWide = rvWideEncoding(sText))
    {
        if (psWhy) *psWhy = std::string("is ") + pszWide + " text, not UTF-8";
        return false;
    }

    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> texCoords;
    std::vector<OBJ_Vertex> meshVertices;
    std::vector<uint32_t> meshIndices;
    // The material in force for each completed mesh: the faces of a mesh are those read under
    // the last "usemtl" before its completion.
    std::vector<std::string> meshMaterials;
    std::string currentMaterial;
    std::string name;
    bool objectSeen = false;
    // Faces skipped for their length and for the model's corner budget, vertices and normals
    // with a coordinate that is not a finite number: each said once, with its line.
    rvNamedList longFaces, overBudgetFaces, notFinite;
    UnreadLines unread;
    // Vertex lines whose numbers are read and that go on past them with what is not a number: a
    // separator some tool wrote that the reader does not take, or garbage. The vertex is kept, so
    // that the indices of later faces name what the file means them to.
    UnreadLines inPart;
    inPart.wording = {"line",
                      "lines",
                      "is read in part",
                      "are read in part",
                      "its numbers are read, the rest is not",
                      "their numbers are read, the rest is not"};
    auto notePast =
        [&](const std::vector<std::string>& pieces, size_t nTaken, const std::string& line, int number)
    {
        if (const std::string* pPiece = FirstNotNumber(pieces, nTaken))
            inPart.Note(line, number, "has a piece " + QuotedStart(*pPiece) + " past its numbers");
    };
    // Faces with an index of 0 or past what was read before them, each with the first such index.
    rvNamedList outside;
    rvNamedList linesAndPoints; // "l" and "p" elements, not drawn
    // Each name "usemtl" gives that faces are drawn under, with the line of the first "usemtl" of
    // it that faces follow; in the order first used.
    std::unordered_map<std::string, int> usedMaterials;
    std::vector<const std::pair<const std::string, int>*> usedInOrder;
    int nCurrentMaterialLine = 0;
    bool bCurrentMaterialUsed = false;

    auto complete = [&](const std::string& meshName)
    {
        OBJ_Mesh mesh(meshVertices, meshIndices, _vColor, _fThickness);
        mesh._sName = meshName;
        _aMeshes.push_back(std::move(mesh));
        meshMaterials.push_back(currentMaterial);
        meshVertices.clear();
        meshIndices.clear();
    };
    auto hasFaces = [&] { return !meshVertices.empty() && !meshIndices.empty(); };

    ForEachLine(sText,
                [&](const std::string& line, int number)
                {
                    if (line.empty()) return;
                    const std::string key = OBJ_KeywordOf(line);
                    if (line[0] == 'o' || line[0] == 'g')
                    {
                        if (!objectSeen)
                        {
                            objectSeen = true;
                            name = OBJ_TextAfterKeyword(line);
                        }
                        else if (hasFaces())
                        {
                            complete(name);
                            name = OBJ_TextAfterKeyword(line);
                        }
                        else
                            name = (key == "o" || key == "g") ? OBJ_TextAfterKeyword(line) : "unnamed";
                    }
                    else if ((key == "v" || key == "vn" || key == "vt") &&
                             line.find('\0') != std::string::npos)
                    {
                        // A number read stops at a zero byte where the file's text goes on ("0<NUL>5"
                        // would read as 0): a vertex line that holds one is not read.
                        return unread.Note(line, number, "holds a zero byte");
                    }
                    else if (key == "v" || key == "vn")
                    {
                        // x y z, then for a "v" a w or a colour (r g b), not used; what follows
                        // the numbers is named.
                        const std::vector<std::string> pieces = Words(OBJ_TextAfterKeyword(line));
                        float xyz[3];
                        if (!ReadFloats(pieces, 3, xyz))
                            return unread.Note(line, number, "has fewer than three numbers");
                        if (!std::isfinite(xyz[0] + xyz[1] + xyz[2]))
                            notFinite.AddDistinct("line " + std::to_string(number) + " " + QuotedStart(line));
                        (key == "v" ? positions : normals).emplace_back(xyz[0], xyz[1], xyz[2]);
                        notePast(pieces, 3, line, number);
                    }
                    else if (key == "vt")
                    {
                        // u, then v (0 when not given); a w is not used.
                        const std::vector<std::string> pieces = Words(OBJ_TextAfterKeyword(line));
                        float uv[2] = {0.f, 0.f};
                        const size_t nTaken = std::min<size_t>(std::max<size_t>(pieces.size(), 1), 2);
                        if (!ReadFloats(pieces, nTaken, uv))
                            return unread.Note(line, number, "is not one or two numbers");
                        texCoords.emplace_back(uv[0], uv[1]);
                        notePast(pieces, nTaken, line, number);
                    }
                    else if (key == "f")
                    {
                        const size_t nWords = CountWords(line) - 1; // the keyword is a word
                        if (nWords > kMaxFaceCorners)
                            return longFaces.AddDistinct("line " + std::to_string(number) + " (" +
                                                         std::to_string(nWords) + " corners)");
                        std::vector<OBJ_Vertex> corners;
                        OBJ_FaceFault fault;
                        if (!MakeFaceVertices(corners, positions, texCoords, normals, line, &fault))
                        {
                            if (!fault.bIndex) return unread.Note(line, number, fault.sWhy);
                            outside.AddDistinct("line " + std::to_string(number) + " (" + fault.pszList +
                                                " " + fault.sIndex + " of " + std::to_string(fault.nLength) +
                                                ")");
                            return;
                        }
                        // A corner at no place would draw from or to anywhere: its face is left out.
                        for (const OBJ_Vertex& corner : corners)
                            if (!std::isfinite(glm::dot(corner._vPosition, corner._vPosition) +
                                               glm::dot(corner._vNormal, corner._vNormal)))
                                return;
                        if (corners.size() > kMaxModelCorners - _aVertices.size())
                        {
                            return overBudgetFaces.AddDistinct("line " + std::to_string(number));
                        }
                        if (!currentMaterial.empty() && !bCurrentMaterialUsed)
                        {
                            bCurrentMaterialUsed = true;
                            const auto used = usedMaterials.emplace(currentMaterial, nCurrentMaterialLine);
                            if (used.second) usedInOrder.push_back(&*used.first);
                        }
                        const uint32_t n = uint32_t(corners.size());
                        const uint32_t meshBase = uint32_t(meshVertices.size());
                        const uint32_t fileBase = uint32_t(_aVertices.size());
                        meshVertices.insert(meshVertices.end(), corners.begin(), corners.end());
                        _aVertices.insert(_aVertices.end(), corners.begin(), corners.end());
                        meshIndices.push_back(n);
                        _aIndices.push_back(n);
                        for (uint32_t i = 0; i < n; ++i)
                        {
                            meshIndices.push_back(meshBase + i);
                            _aIndices.push_back(fileBase + i);
                        }
                    }
                    else if (key == "usemtl")
                    {
                        if (hasFaces()) complete(name + "_2");
                        currentMaterial = OBJ_TextAfterKeyword(line);
                        nCurrentMaterialLine = number;
                        bCurrentMaterialUsed = false;
                    }
                    else if (key == "mtllib")
                    {
                        ReadMaterialLibrary(sPath, OBJ_TextAfterKeyword(line));
                    }
                    else if (key == "l" || key == "p")
                        linesAndPoints.AddDistinct("line " + std::to_string(number));
                });
    if (hasFaces()) complete(name);
    const std::string sWhere = "OBJ " + rvQuoted(sPath);
    const std::string sLong = "more than " + std::to_string(kMaxFaceCorners) + " corners";
    const std::string sPast = "would take the model past " + std::to_string(kMaxModelCorners) + " corners";
    SayNamed(sWhere, longFaces,
             {"face", "faces", "has " + sLong, "have " + sLong, "it is skipped", "they are skipped"});
    SayNamed(sWhere, overBudgetFaces, {"face", "faces", sPast, sPast, "it is skipped", "they are skipped"});
    SayNamed(sWhere, notFinite,
             {"vertex or normal", "vertices or normals", "is not finite", "are not finite numbers",
              "the faces that use it are left out", "the faces that use them are left out"});
    unread.Say(sWhere);
    inPart.Say(sWhere);
    SayNamed(sWhere, outside,
             {"face names", "faces name", "what was not read before it", "what was not read before them",
              "it is skipped", "they are skipped"});
    const bool bModel = !_aMeshes.empty() || !_aVertices.empty() || !_aIndices.empty();
    if (bModel)
        SayNamed(sWhere, linesAndPoints,
                 {"line or point", "lines and points", "(\"l\", \"p\") is not drawn",
                  "(\"l\", \"p\") are not drawn", "only faces are drawn", "only faces are drawn"});
    // The materials faces are drawn under that no library holds, and each mesh's material: the
    // first a library gives of its name.
    std::unordered_map<std::string, size_t> materialOf;
    for (size_t i = 0; i < _aMaterials.size(); ++i)
        materialOf.emplace(_aMaterials[i]._sName, i);
    rvNamedList missing;
    for (const auto* pUsed : usedInOrder)
        if (materialOf.count(pUsed->first) == 0)
            missing.AddDistinct(QuotedStart(pUsed->first) + " (line " + std::to_string(pUsed->second) + ")");
    SayNamed(sWhere, missing,
             {"material", "materials", "that \"usemtl\" names is in no library",
              "that \"usemtl\" names are in no library", "its faces are drawn without it",
              "their faces are drawn without them"});
    for (size_t i = 0; i < _aMeshes.size(); ++i)
    {
        const auto found = meshMaterials[i].empty() ? materialOf.end() : materialOf.find(meshMaterials[i]);
        if (found != materialOf.end()) _aMeshes[i]._Material = _aMaterials[found->second];
    }
    if (!bModel && psWhy)
        *psWhy =
            !linesAndPoints.Empty() ? "holds no face (its lines and points are not drawn)" : "holds no face";
    return bModel;
}
