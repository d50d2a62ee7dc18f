#pragma once
// The whole numbers of a glTF model's JSON (an index, a count, an offset, a length, a stride, a
// component type, a mode) read as JSON has them. JSON has one kind of number: one of whole value is
// that integer however it is spelled (0.0, 3e0, -0, 1e2 all name what 0, 3, 0 and 100 name). Any
// other value is named for its fault, after the number as the file writes it: "is not a whole
// number" (2.5), "is negative" (-1), "is past 18446744073709551615" (1e20), "is a string, not a
// number" ("2"), "is null, not a number" (null written out: a member left out is absent, not null),
// "is a boolean, not a number", "is not a number" (a list or an object). This is the one rule every
// reader of the model's numbers follows (rvGLTFNumberOf), and the model's JSON is read by it before
// the parser sees it (rvGLTFReadNumbers).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Json
{
class Value;
}

// The value of an integer field as JSON has it.
struct rvGLTFNumber
{
    bool bAbsent = false; // the member is left out (v is the null of a member not found)
    bool bWhole = false;  // a whole number from 0 to 18446744073709551615, in any spelling: n
    uint64_t n = 0;
    const char* pszWhy = ""; // why it is no whole number (absent: ""), said after it as written

    // Whether it is a whole number of at most nMax (an int's for a reference the parser holds).
    bool WholeUpTo(uint64_t nMax) const { return bWhole && n <= nMax; }
};
rvGLTFNumber rvGLTFNumberOf(const Json::Value& v);

// A whole number (or an absent one) as said in a message after its place: v as text writes it
// (rvJson::Written) and why it cannot be used, its fault or, when it is a whole number, pszOtherwise
// ("4294967296 is out of range", "2.5 is not a whole number", "\"2\" is a string, not a number").
std::string rvGLTFNumberSaid(const Json::Value& v, const std::string& text,
                             const char* pszOtherwise = "is out of range");

// Reads every integer field of a model's JSON root (parsed from text) before anything else does: a
// number of whole value written otherwise than as an integer (0.0, 3e0, 1E2) is rewritten as that
// integer, keeping its place in text (messages name it as written). A value of any other form is
// left as it is for the check of its field to name, but in a field the parser cannot go without and
// would refuse the whole model for (an accessor's count or componentType, a buffer view's buffer or
// byteLength, a sparse part's count, bufferViews and componentType): the model is then refused,
// and that is returned ("accessor 0 count 2.5 is not a whole number"); otherwise empty.
std::string rvGLTFReadNumbers(Json::Value& root, const std::string& text);

// The references between a model's nodes, meshes, skins, cameras, scenes and animations that the
// parser would hold otherwise than the file writes them (in an int: 4294967296 as mesh 0; -1 as
// none; 2.5 or "2" refused or dropped), or that name what no later check names (a skin, camera,
// joint, skeleton or material past its list), taken out of root before the parser reads it, each
// noted in aDropped by its place and what is said of it, as text (what root was read from) writes
// it: "node 3 mesh 4294967296 is out of range", "node 0 mesh 0.5 is not a whole number"
// (rvGLTFNumberSaid). A node goes without its mesh, skin or camera, a scene or node without the
// root or child, a skin without its skeleton and a joint is none (the others keep their numbers), a
// channel is skipped, and the model's first scene is shown. A reference past its list the parser
// holds as written is left to the checks of the load, which name it so; the accessors' numbers are
// rvGLTFAccessors::TakeApart's.
void rvGLTFDropBadReferences(Json::Value& root, const std::string& text,
                             std::vector<std::pair<std::string, std::string>>& aDropped);
