#include "rvUtf8.h"

size_t rvUtf8Length(std::string_view s, size_t i, const char** ppszFault)
{
    auto at = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    auto fault = [&](const char* pszWhy) -> size_t
    {
        if (ppszFault) *ppszFault = pszWhy;
        return 0;
    };
    if (i >= s.size()) return fault("a sequence cut short");
    const unsigned c = at(0);
    if (c < 0x80) return 1;
    if (c < 0xC0) return fault("a continuation byte with no character to continue");
    if (c < 0xC2) return fault("an overlong encoding"); // C0 and C1 lead only what fits in one byte
    if (c > 0xF7) return fault("a byte that is never in UTF-8");
    if (c > 0xF4) return fault("a code point past U+10FFFF");
    const size_t n = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    for (size_t k = 1; k < n; ++k)
        if (i + k >= s.size() || (at(k) & 0xC0) != 0x80) return fault("a sequence cut short");
    // The second byte bounds the code point of the longer sequences.
    const unsigned c1 = at(1);
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xF0 && c1 < 0x90)) return fault("an overlong encoding");
    if (c == 0xED && c1 >= 0xA0) return fault("an encoded surrogate");
    if (c == 0xF4 && c1 >= 0x90) return fault("a code point past U+10FFFF");
    return n;
}

const char* rvWideEncoding(const std::string& text)
{
    auto at = [&](size_t i) { return i < text.size() ? int(static_cast<unsigned char>(text[i])) : -1; };
    if (at(0) == 0xFF && at(1) == 0xFE)
        return at(2) == 0 && at(3) == 0 ? "UTF-32 little-endian" : "UTF-16 little-endian";
    if (at(0) == 0xFE && at(1) == 0xFF) return "UTF-16 big-endian";
    if (at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF) return "UTF-32 big-endian";
    // A character of UTF-16 in a text of two or three bytes: 00 xx or xx 00 (xx not zero).
    if (text.size() < 4)
        return text.size() < 2 || (at(0) == 0) == (at(1) == 0) ? nullptr
               : at(0) == 0                                    ? "UTF-16 big-endian"
                                                               : "UTF-16 little-endian";
    // Zero bytes among the first four (bit i for byte i): 00 00 00 xx, xx 00 00 00, 00 xx 00 xx
    // or xx 00 xx 00.
    unsigned nZeros = 0;
    for (size_t i = 0; i < 4; ++i)
        nZeros |= at(i) == 0 ? 1u << i : 0u;
    switch (nZeros)
    {
    case 0x7:
        return "UTF-32 big-endian";
    case 0xE:
        return "UTF-32 little-endian";
    case 0x5:
        return "UTF-16 big-endian";
    case 0xA:
        return "UTF-16 little-endian";
    default:
        return nullptr;
    }
}
