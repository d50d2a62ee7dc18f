#pragma once
// UTF-8 as the readers check it and the messages show it.
#include <cstddef>
#include <string>
#include <string_view>

// The length (1 to 4) of the UTF-8 character that starts at byte i of s, or 0 when the bytes
// there are not one; *ppszFault (when given) then says why: "a continuation byte with no
// character to continue", "an overlong encoding", "an encoded surrogate", "a code point past
// U+10FFFF", "a sequence cut short" or "a byte that is never in UTF-8".
size_t rvUtf8Length(std::string_view s, size_t i, const char** ppszFault = nullptr);

// The encoding of a text in UTF-16 or UTF-32 ("UTF-16 little-endian"), told by its byte order mark
// or, without one, by the zero bytes of its first character (ASCII in the texts the readers take:
// JSON, OBJ, MTL); null for anything else.
const char* rvWideEncoding(const std::string& text);
