#pragma once
// UTF-8 as the readers check it and the messages show it.
#include <cstddef>
#include <string>

// The length (1 to 4) of the UTF-8 character that starts at byte i of s, or 0 when the bytes
// there are not one; *ppszFault (when given) then says why: "a continuation byte with no
// character to continue", "an overlong encoding", "an encoded surrogate", "a code point past
// U+10FFFF", "a sequence cut short" or "a byte that is never in UTF-8".
size_t rvUtf8Length(const std::string& s, size_t i, const char** ppszFault = nullptr);
