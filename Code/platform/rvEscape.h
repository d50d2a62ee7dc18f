#pragma once
// Names and texts read from files as a message shows them: whole, as JSON writes a string, and with
// nothing in them that a terminal obeys or that shows as nothing.
#include <cstddef>
#include <string>
#include <string_view>

// A name or value read from a file, as a message shows it: between double quotes, as JSON writes
// a string, so that it reads whole and as the file holds it ("Ring\u0000x", not "Ring").
// A quote and a backslash are escaped, control bytes are written \n, \r, \t or \u00xx, and each
// byte that is not part of a UTF-8 character \xhh. So are, as JSON escapes them (\uxxxx, a
// character past U+FFFF as its UTF-16 pair: U+E0001 \udb40\udc01), the code points beyond ASCII
// that a terminal obeys or that show nothing: the C1 controls (U+0080 to U+009F), the line and
// paragraph separators (U+2028, U+2029), every format character (Unicode's general category Cf,
// as of Unicode 18.0) and every default ignorable code point (Default_Ignorable_Code_Point, those
// not yet assigned included) but the joiners ZWNJ and ZWJ (U+200C, U+200D), which scripts and
// emoji join with: U+00AD, U+034F, U+0600 to U+0605, U+061C, U+06DD, U+070F, U+0890, U+0891,
// U+08E2, U+115F, U+1160, U+17B4, U+17B5, U+180B to U+180F, U+200B, U+200E, U+200F, U+202A to
// U+202E, U+2060 to U+206F, U+3164, U+FE00 to U+FE0F, U+FEFF, U+FFA0, U+FFF0 to U+FFFB, U+110BD,
// U+110CD, U+13430 to U+1343F, U+1BCA0 to U+1BCA3, U+1D173 to U+1D17A and all of plane 14 (the
// soft hyphen, the bidi marks, embeddings, overrides and isolates, the zero width space and
// no-break space, invisible operators, fillers, variation selectors, the annotation marks, the
// tags); and the noncharacters (U+FDD0 to U+FDEF, the last two of each plane) and planes 4 to 13,
// where nothing is assigned. Other code points stay as they are, those of planes 0 to 3 not yet
// assigned too (a terminal shows one as a glyph of its own, and newer text may use it). A longer name than
// kMaxQuotedBytes is cut after a character or escape past that many bytes and ends in "..." without the
// closing quote.
constexpr size_t kMaxQuotedBytes = 200;
std::string rvQuoted(std::string_view s);
// A text that repeats what a file holds without quotes of its own (a JSON value written whole, a
// parser's reason naming a token) as a message shows it: escaped as rvQuoted escapes, except the
// quote and the backslash (a JSON text's own escapes stay as they are). One that shows longer
// than kMaxEscapedBytes is cut as a quoted name is, after the character or escape that reaches
// that many bytes, and ends in "...": a parser's reason that repeats a whole data URI keeps its
// line short.
constexpr size_t kMaxEscapedBytes = 400;
std::string rvEscaped(std::string_view text);
