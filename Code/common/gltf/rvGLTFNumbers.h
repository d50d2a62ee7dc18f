#pragma once
// The numbers of a glTF model's JSON, read as JSON has them. JSON has one kind of number, of any size:
// the JSON parser holds it in a double, and one past what a double holds (1e400, -1e400, an integer
// of 1,000 digits) is read from its own text (rvGLTFParseJson) and held as an infinity of its sign.
//
// The whole numbers (an index, a count, an offset, a length, a stride, a component type, a mode):
// one of whole value is that integer however it is spelled (0.0, 3e0, -0, 1e2 all name what 0, 3,
// 0 and 100 name). Any other value is named for its fault, after the number as the file writes it:
// "is not a whole number" (2.5), "is negative" (-1, -1e400), "is past 18446744073709551615" (1e20,
// 1e400), "is a string, not a number" ("2"), "is null, not a number" (null written out: a member
// left out is absent, not null), "is a boolean, not a number", "is not a number" (a list or an
// object). This is the one rule every reader of the model's numbers follows (rvGLTFNumberOf), and
// the model's JSON is read by it before the parser sees it (rvGLTFReadNumbers). A number past what a
// double holds anywhere else (a node's translation, an accessor's max) is named there "is past what
// a number holds".
//
// Every message says a value as the file writes it (rvGLTFWritten): 1e3, -0, 4.5e0,
// 0.0000000000000001, not as a parser holds it.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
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

// The one printer of a model's values in messages: v as text (what v was parsed from) writes it,
// escaped (rvJson::Written), a number longer than 40 characters cut after 37 ("..."); a value not
// read from text as its value writes it.
std::string rvGLTFWritten(const Json::Value& v, const std::string& text);

// The values of a model's fields as the file writes them (rvGLTFWritten), kept for the messages said
// once its text is gone: those written otherwise than the integer they hold (1e2, 6.0, -0, 2.5,
// "2", 1e400). Each is found again by its place in the text.
class rvGLTFKeptText
{
public:
    // Keeps the members keys of object (those it has) written otherwise than the integer they hold.
    void Keep(const Json::Value& object, std::initializer_list<const char*> keys, const std::string& text);
    // v as the file writes it: as kept, or (written as its integer) as its value writes it.
    std::string Of(const Json::Value& v) const;

private:
    std::unordered_map<ptrdiff_t, std::string> m_Kept; // by the value's first byte in the text
};

// A whole number (or an absent one) as said in a message after its place: v as the file writes it
// (rvGLTFWritten, from text or as kept) and why it cannot be used, its fault or, when it is a whole
// number, pszOtherwise ("4294967296 is out of range", "2.5 is not a whole number", "\"2\" is a
// string, not a number").
std::string rvGLTFNumberSaid(const Json::Value& v, const std::string& text,
                             const char* pszOtherwise = "is out of range");
std::string rvGLTFNumberSaid(const Json::Value& v, const rvGLTFKeptText& kept,
                             const char* pszOtherwise = "is out of range");

// Parses a model's JSON text as rvJson::ParseString does, a number past what a double holds
// included: when the text does not parse, its numbers are read from their own text, and each one
// past what a double holds is held as an infinity of its sign, where the text writes it (text is
// changed while it is parsed, and put back). *pbPastDouble tells whether the model holds one.
// Returns whether it parsed; otherwise why, led by its place, is in *pWhy.
bool rvGLTFParseJson(std::string& text, Json::Value* pRoot, std::string* pWhy, bool* pbPastDouble);

// Reads every integer field of a model's JSON root (parsed from text) before anything else does: a
// number of whole value written otherwise than as an integer (0.0, 3e0, 1E2) is rewritten as that
// integer, keeping its place in text (messages name it as written). A value of any other form is
// left as it is for the check of its field to name, but in a field the parser cannot go without and
// would refuse the whole model for (an accessor's count or componentType, a buffer view's buffer or
// byteLength, a sparse part's count, bufferViews and componentType): the model is then refused,
// and that is returned ("accessor 0 count 2.5 is not a whole number"); otherwise empty. When the
// model holds a number past what a double holds (bPastDouble), each one outside the integer fields
// the load reads is noted in aNamed by its place, as aDropped of rvGLTFDropBadReferences ("node 0
// translation 1e400 is past what a number holds", "accessor 0 max -1e400 ..."), and a node whose
// translation, rotation, scale or matrix holds one goes without its mesh and children: where it
// and what hangs from it lie is unknown.
std::string rvGLTFReadNumbers(Json::Value& root, const std::string& text, bool bPastDouble,
                              std::vector<std::pair<std::string, std::string>>& aNamed);

// While it lives, root holds what the parser reads without refusing the whole model where the reader
// names the value itself: a number past what a double holds stands as 0, and an accessor's
// componentType of a whole number the parser refuses (none of 5120 to 5130) as 5126 (the accessor
// is named for it: rvGLTFAccessors::Resolve). Each is put back as it was when it goes.
class rvGLTFParserStandIns
{
public:
    rvGLTFParserStandIns(Json::Value& root, bool bPastDouble);
    ~rvGLTFParserStandIns();
    rvGLTFParserStandIns(const rvGLTFParserStandIns&) = delete;
    rvGLTFParserStandIns& operator=(const rvGLTFParserStandIns&) = delete;

private:
    std::vector<std::pair<Json::Value*, Json::Value>> m_aSaved; // each stood-in value, as it was
};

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
// rvGLTFAccessors::TakeApart's. Named there too: a scene whose list of nodes is empty ("scene 0 has
// no nodes"), and a node given both by a matrix and by a translation, rotation or scale, which goes
// without its mesh and children as a node whose pose holds a number past what a double holds does.
void rvGLTFDropBadReferences(Json::Value& root, const std::string& text,
                             std::vector<std::pair<std::string, std::string>>& aDropped);
