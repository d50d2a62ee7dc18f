#pragma once
// Wavefront OBJ meshes and their MTL material libraries, read from the data archive. Every face
// stays one polygon run (its corner count, then its corner indices); no triangles are made. Every
// corner also becomes a vector_display_point with the caller's colour and thickness, so a mesh can
// go to the vector display directly (vector_display_add_fan).
//
// Lines that cannot be read are skipped whole and said once for the file, each with its number,
// its start and why (the first sixteen by name, the rest counted): a face with fewer than three
// corners, an index that is not a whole number ("3abc", "1e20") or a corner of more than three
// slots ("1/1/1/1"; a corner is v, v/vt, v//vn or v/vt/vn), a "v"/"vn" line with fewer than three
// numbers, a "vt" line with none, a number piece that does not begin with a number, and a
// "v"/"vn"/"vt" line that holds a zero byte. Blanks, tabs, vertical tabs and form feeds part the
// pieces of a line alike, and a '#' anywhere starts a comment that runs to the line's end. A
// "v"/"vn"/"vt" line that goes on past its numbers with a piece that is not a number (lines parted
// by a separator the reader does not take read as one) is read in part: its vertex is kept, so that
// later faces name what the file means, and the line is said apart with that piece.
// Faces with an index of 0 or beyond what was read before them (past the int range too) are
// skipped and said apart, each with its first such index as written; so are the "usemtl" names
// that faces are drawn under and no library holds, and the lines of a library that cannot be read
// (a colour that is not one or three numbers, a map's name longer than kMaxMapName). A zero byte is
// part of its line. Lines ("l") and points ("p") are not drawn: said when the file has faces, and
// as the reason when it has none.
// A text in UTF-16 or UTF-32 is not read, and said so.
#include "vector_display/vector_display.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct OBJ_Vertex
{
    glm::vec3 _vPosition = glm::vec3(0.f);
    glm::vec3 _vNormal = glm::vec3(0.f);
    glm::vec2 _vTexCoord = glm::vec2(0.f);
};

struct OBJ_Material
{
    std::string _sName;
    glm::vec3 _vAmbient = glm::vec3(0.f);
    glm::vec3 _vDiffuse = glm::vec3(0.f);
    glm::vec3 _vSpecular = glm::vec3(0.f);
    float _fSpecularExponent = 0.f;
    float _fOpticalDensity = 0.f;
    float _fDissolve = 0.f;
    int32_t _nIllum = 0;
    std::string _sMapAmbient;
    std::string _sMapDiffuse;
    std::string _sMapSpecular;
    std::string _sMapSpecularExponent;
    std::string _sMapDissolve;
    std::string _sMapBump;
};

// Why MakeFaceVertices made no face of a line.
struct OBJ_FaceFault
{
    bool bIndex = false;      // an index of 0 or outside its list (else the line cannot be read)
    std::string sIndex;       // that index, as written ("2147483648")
    size_t nLength = 0;       // the length of its list when the line was read
    const char* pszList = ""; // "vertex", "texture coordinate" or "normal"
    // Why the line cannot be read, when it names no index outside its list.
    std::string sWhy = "has fewer than three corners";
};

struct OBJ_Mesh
{
    OBJ_Mesh() = default;
    // Copies both lists and stamps one point per corner with the colour and thickness.
    OBJ_Mesh(const std::vector<OBJ_Vertex>& aVertices, const std::vector<uint32_t>& aIndices,
             const glm::vec3& vColor, float fThickness);

    std::string _sName;
    std::vector<OBJ_Vertex> _aVertices;
    std::vector<vector_display_point> _aPoints;
    // Runs: n, then n indices into _aVertices/_aPoints, face after face.
    std::vector<uint32_t> _aIndices;
    OBJ_Material _Material;
};

class OBJ_Loader
{
public:
    // The most corners one face may have: a face is one fan of the vector display, and every
    // corner costs a vertex and a point in three lists (one "f" line of 3,000,000 corners, 6 MB,
    // took 1.3 GB). A longer face is skipped.
    static constexpr size_t kMaxFaceCorners = 4096;
    // The most corners of all faces of a file together (the demo's street corner has 830): a
    // corner costs about 150 bytes in the reader and a triangle of the display every frame, and
    // two bytes of text ("1 ") make one (500 faces of 4,096 corners, 4 MB, took 2 to 3.4 GB and
    // 1.7 s a frame). A face that would pass it is skipped. Each kind of skipped face is said once
    // for the file, with the line of each (the first sixteen, the rest counted).
    static constexpr size_t kMaxModelCorners = size_t(1) << 16;
    // The longest name of a material's map (a file name, with its options) that is kept.
    static constexpr size_t kMaxMapName = 4096;

    // Replaces the previous result with the meshes of an ".obj" file and the materials of the
    // libraries it names. False (and nothing changed) for a path a data file may not have, or not
    // ending in ".obj"; false with
    // every list emptied when the file is missing or holds nothing. A stop request (rvStop) seen
    // during a long text ends the reading there. When false, *psWhy says why ("is missing", ...).
    bool ReadObjFile(const std::string& sPath, const glm::vec3& vColor, float fThickness,
                     std::string* psWhy = nullptr);

    // The same with the file's text given (sPath names the folder of its material libraries). When
    // false, *psWhy says why ("holds no face", "is UTF-16 little-endian text, not UTF-8").
    bool ReadObjText(const std::string& sText, const std::string& sPath, const glm::vec3& vColor,
                     float fThickness, std::string* psWhy = nullptr);

    // Appends the materials of an ".mtl" file named sNamed in the ".obj" file sObjPath, beside it.
    // False for a name that leads out of Data/ or does not end in ".mtl" (said, with the name as
    // the ".obj" file writes it); one that cannot be read is said and adds nothing.
    bool ReadMaterialLibrary(const std::string& sObjPath, const std::string& sNamed);
    // Appends the materials of an ".mtl" text; its lines that cannot be read are said once, led by
    // sWhere (the library and the file that names it).
    void ReadMaterialText(const std::string& sText, const std::string& sWhere = "MTL text");

    // The corners of one "f" line; false (nothing appended, and why in *pFault) when the line is
    // malformed or names what is not there.
    bool MakeFaceVertices(std::vector<OBJ_Vertex>& aOut, const std::vector<glm::vec3>& aPositions,
                          const std::vector<glm::vec2>& aTexCoords, const std::vector<glm::vec3>& aNormals,
                          const std::string& sLine, OBJ_FaceFault* pFault = nullptr);

    std::vector<OBJ_Mesh> _aMeshes;
    std::vector<OBJ_Vertex> _aVertices;
    std::vector<uint32_t> _aIndices;
    std::vector<OBJ_Material> _aMaterials;
    glm::vec3 _vColor = glm::vec3(0.f);
    float _fThickness = 0.f;
};

// Text helpers of the reader.
// The first run of characters that are not blanks (a blank, tab, vertical tab or form feed).
std::string OBJ_KeywordOf(const std::string& sLine);
// Everything after that run, blanks trimmed on both sides.
std::string OBJ_TextAfterKeyword(const std::string& sLine);
// Empties aOut, then appends the pieces between delimiters (empty pieces between two adjacent
// delimiters kept, none after a final delimiter).
void OBJ_SplitText(const std::string& sText, std::vector<std::string>& aOut, char cDelimiter);
// A 1-based OBJ index (negative: from the end) as a 0-based position in a list of nLength.
int OBJ_ResolveIndex(int nIndex, int nLength);
