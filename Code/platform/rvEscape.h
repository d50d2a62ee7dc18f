#pragma once
// Names and texts read from files as a message shows them: whole, as JSON writes a string, and with
// nothing in them that a terminal obeys or that shows as nothing.
#include <cstddef>
#include <string>

// A name or value read from a file, as a message shows it: between double quotes, as JSON writes
// a string, so that it reads whole and as the file holds it ("Ring\u0000x", not "Ring").
// A quote and a backslash are escaped, control bytes are written \n, \r, \t or \u00xx, and each
// byte that is not part of a UTF-8 character \xhh. So are, as \uxxxx, the characters beyond ASCII
// that a terminal obeys or that show nothing: the C1 controls (U+0080 to U+009F), the bidi marks,
// embeddings, overrides and isolates (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069), the line and paragraph separators (U+2028, U+2029) and the invisible format characters
// (U+00AD, U+200B, U+2060 to U+2064, U+206A to U+206F, U+FEFF); other characters stay as they
// are. A longer name than kMaxQuotedBytes is cut after a character or escape past that many bytes
// and ends in "..." without the closing quote.
constexpr size_t kMaxQuotedBytes = 200;
std::string rvQuoted(const std::string& s);
// A text that repeats what a file holds without quotes of its own (a JSON value written whole, a
// parser's reason naming a token) as a message shows it: escaped as rvQuoted escapes, except the
// quote and the backslash (a JSON text's own escapes stay as they are); not cut.
std::string rvEscaped(const std::string& text);
