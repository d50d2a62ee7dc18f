#include "rvEscape.h"

#include "rvUtf8.h"

#include <string>

namespace
{
// The code point of the UTF-8 character of n bytes (2 to 4, checked) at byte i of s.
unsigned CodePoint(const std::string& s, size_t i, size_t n)
{
    unsigned cp = static_cast<unsigned char>(s[i]) & (0x7Fu >> n);
    for (size_t k = 1; k < n; ++k)
        cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    return cp;
}

// Characters beyond ASCII that a terminal obeys, or that show nothing while they change what a
// name reads as: escaped as the ASCII controls are. ZWJ and ZWNJ (U+200C, U+200D) stay, for the
// scripts and emoji that join with them.
bool IsEscapedCodePoint(unsigned cp)
{
    static const struct
    {
        unsigned nFirst, nLast;
    } kRanges[] = {
        {0x0080, 0x009F}, // C1 controls (U+009B: an 8-bit CSI)
        {0x00AD, 0x00AD}, // soft hyphen
        {0x061C, 0x061C}, // Arabic letter mark
        {0x200B, 0x200B}, // zero width space
        {0x200E, 0x200F}, // left-to-right and right-to-left marks
        {0x2028, 0x2029}, // line and paragraph separators
        {0x202A, 0x202E}, // bidi embeddings and overrides
        {0x2060, 0x2064}, // word joiner, invisible operators
        {0x2066, 0x206F}, // bidi isolates, deprecated format controls
        {0xFEFF, 0xFEFF}, // zero width no-break space (byte order mark)
    };
    for (const auto& range : kRanges)
        if (cp >= range.nFirst && cp <= range.nLast) return true;
    return false;
}

// Appends the character at byte i of s as a message shows it (bQuoted: inside quotes rvQuoted
// adds, a quote and a backslash escaped) and returns its length in bytes.
size_t AppendShown(std::string& out, const std::string& s, size_t i, bool bQuoted)
{
    static const char kHex[] = "0123456789abcdef";
    // \u and four hex digits, as JSON writes a character.
    auto escape = [&out](unsigned cp)
    {
        out += std::string("\\u") + kHex[cp >> 12 & 15] + kHex[cp >> 8 & 15] + kHex[cp >> 4 & 15] +
               kHex[cp & 15];
    };
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = rvUtf8Length(s, i);
    if (n > 1 && IsEscapedCodePoint(CodePoint(s, i, n)))
        escape(CodePoint(s, i, n));
    else if (n > 1)
        out.append(s, i, n);
    else if (n == 0)
        out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    else if (bQuoted && (c == '"' || c == '\\'))
        out += std::string("\\") + char(c);
    else if (c == '\n')
        out += "\\n";
    else if (c == '\r')
        out += "\\r";
    else if (c == '\t')
        out += "\\t";
    else if (c < 0x20 || c == 0x7F)
        escape(c);
    else
        out += char(c);
    return n > 0 ? n : 1;
}
} // namespace

std::string rvQuoted(const std::string& s)
{
    std::string out = "\"";
    for (size_t i = 0; i < s.size();)
    {
        if (out.size() > kMaxQuotedBytes) return out + "...";
        i += AppendShown(out, s, i, true);
    }
    return out + '"';
}

std::string rvEscaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
        i += AppendShown(out, text, i, false);
    return out;
}
