#pragma once
// Exception-free conversions between JSON values and the plain values the system saves.
//
// The JSON library throws when a value is asked for as a type it cannot take (a string read
// as a number, a real out of the int range) and has no number for NaN or infinity: its
// writer puts out null for NaN and 1e+9999 for an infinity, which its own reader refuses.
// Every float the system saves therefore goes through FloatToJson: finite values as reals,
// +-infinity as the strings "Infinity" and "-Infinity" and NaN as null, and every value it
// reads through the Read functions, which never throw and report whether a value was there.
// (An effect's attribute read back so, not finite, is named and keeps its value: fxBase::LoadValues.)
#include <functional>
#include <istream>
#include <json/json.h>
#include <string>
#include <vector>

namespace rvJson
{
Json::Value FloatToJson(float f);

// Each returns false, leaving *pOut unchanged, when the value is absent, null or of a
// kind that cannot be converted.
bool ReadFloat(const Json::Value& v, float* pOut);
bool ReadBool(const Json::Value& v, bool* pOut);
// Integral values outside the int range and reals are clamped to the int range (reals
// truncated toward zero); NaN is refused.
bool ReadInt(const Json::Value& v, int* pOut);
bool ReadString(const Json::Value& v, std::string* pOut);

// A value as compact JSON text of at most 40 bytes (cut with "..."), for messages. Strings keep
// their UTF-8 characters, except those a terminal obeys or that show nothing, escaped after the
// cut as rvEscaped escapes them ("\u202e"); a cut never splits a character nor an escape
// ("\u001b", "\n").
std::string Shown(const Json::Value& v);

// A number or string as text writes it (text: what Parse read v from), for messages: 1e3, -0, 4294967296
// or "2" as written, not as the value holds it; escaped as rvEscaped escapes, and Shown(v) for a
// value not read from text or longer than 40 bytes.
std::string Written(const Json::Value& v, const std::string& text);

// The longest length of at most nMaxBytes at which s can be cut without splitting a UTF-8
// character (bytes that are not UTF-8 count as characters of their own).
size_t Utf8Prefix(const std::string& s, size_t nMaxBytes);

// Member of an object, or a null value when v is not an object or has no such member
// (Json::Value::operator[] const asserts on non-objects).
const Json::Value& Member(const Json::Value& v, const char* pszKey);
// Element of an array, or a null value.
const Json::Value& Element(const Json::Value& v, unsigned int nIndex);

// Writes a document with the default writer (tabs) through rvSaveFile: the old file survives
// any failure, which is reported; returns whether the file was saved.
bool SaveFile(const std::string& path, const Json::Value& root);

// Parses a stream with comments not collected. The text is checked first, in one pass over its
// bytes, for what the reader would let pass: a text in UTF-16 or UTF-32 (with or without a byte
// order mark; one UTF-8 mark is skipped, a second one is an error), bytes that are not UTF-8
// anywhere (an overlong encoding, an encoded surrogate, a code point past U+10FFFF, a stray
// continuation byte, a sequence cut short), and in a string a raw control character (U+0000 to
// U+001F) or a "\u" escape of a surrogate that is not half of a pair ("\udc00", "\ud800A"). The
// first such fault is the error, and nothing is read. Then anything but blanks after the document
// (a zero byte too) and nesting deeper than 1000 levels are errors, as is whatever the reader
// refuses. Whatever was parsed before a reader's error is kept in root; returns whether the whole
// document parsed, and otherwise puts the reason, led by its place ("line 3, column 14: Missing
// ',' or '}' in object declaration"), in *pError when it is given. A document that parses may
// still have keys written twice in one object (the last one counts): each is named with its place
// in *pWarnings when it is given (at most ten, then their count).
bool Parse(std::istream& in, Json::Value* pRoot, std::string* pError = nullptr,
           std::vector<std::string>* pWarnings = nullptr);
// The same for a text already held (no copy of it is made).
bool ParseString(const std::string& text, Json::Value* pRoot, std::string* pError = nullptr,
                 std::vector<std::string>* pWarnings = nullptr);

// Past this many bytes, a container inside an element of a list parsed in parts is read child by
// child too.
constexpr size_t kSplitAbove = 256 * 1024;

// Parses text as Parse does, the elements of the top-level object's list `list` one by one (an
// element, or a container inside one, longer than nSplitAbove bytes child by child), with pfnStop
// asked before each element and after every 64 KiB read inside one: a text of a long list or of
// one huge element hears a stop within it. When pfnStop says stop, *pbStopped is set and true
// returned, pRoot holding the elements read whole so far. The result, the error and the warnings
// are always Parse's for the whole text: a text the lexer cannot split safely (no such list, its
// name twice, as written or as decoded, a trailing comma, anything unusual), or one a part of which
// does not parse, is parsed whole.
bool ParseListInParts(const std::string& text, const char* list, Json::Value* pRoot, std::string* pError,
                      bool (*pfnStop)(), bool* pbStopped, std::vector<std::string>* pWarnings = nullptr,
                      size_t nSplitAbove = kSplitAbove);
// As ParseListInParts, but each element read in parts is handed to onElement as soon as it is read
// (which may take it), in order, and pRoot's list is left empty: a long list is never held whole.
// *pbHanded tells whether the elements went so; it is false when the text was read whole (every
// element is then in pRoot, and whatever onElement was handed before is to be forgotten) and when
// it does not read.
bool ParseListHandingElements(const std::string& text, const char* list, Json::Value* pRoot, std::string* pError,
                              bool (*pfnStop)(), bool* pbStopped, std::vector<std::string>* pWarnings,
                              const std::function<void(Json::Value&)>& onElement, bool* pbHanded,
                              size_t nSplitAbove = kSplitAbove);
} // namespace rvJson
