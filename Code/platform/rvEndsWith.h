#pragma once
// Whether a text ends with another: a file's kind by its name (".obj", ".mtl", ".data",
// ".input"), a message's kind by its last words.
#include <cstring>
#include <string>

inline bool rvEndsWith(const std::string& s, const char* pszEnd)
{
    const size_t n = std::strlen(pszEnd);
    return s.size() >= n && s.compare(s.size() - n, n, pszEnd) == 0;
}
