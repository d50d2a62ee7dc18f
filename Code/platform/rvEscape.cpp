#include "rvEscape.h"

#include "rvUtf8.h"

#include <algorithm>
#include <iterator>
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

// The characters beyond ASCII that a terminal obeys, or that show nothing while they change what
// a name reads as, escaped as the ASCII controls are: the C1 controls, the line and paragraph
// separators and Unicode's format characters (general category Cf, Unicode 18.0), but for ZWNJ and
// ZWJ (U+200C, U+200D), which scripts and emoji join with. Sorted, apart, each range whole.
struct CodeRange
{
    unsigned nFirst, nLast;
};
constexpr CodeRange kEscapedRanges[] = {
    {0x0080, 0x009F},   // C1 controls (U+009B: an 8-bit CSI)
    {0x00AD, 0x00AD},   // soft hyphen
    {0x0600, 0x0605},   // Arabic number signs
    {0x061C, 0x061C},   // Arabic letter mark
    {0x06DD, 0x06DD},   // Arabic end of ayah
    {0x070F, 0x070F},   // Syriac abbreviation mark
    {0x0890, 0x0891},   // Arabic pound and piastre marks above
    {0x08E2, 0x08E2},   // Arabic disputed end of ayah
    {0x180E, 0x180E},   // Mongolian vowel separator
    {0x200B, 0x200B},   // zero width space
    {0x200E, 0x200F},   // left-to-right and right-to-left marks
    {0x2028, 0x2029},   // line and paragraph separators
    {0x202A, 0x202E},   // bidi embeddings and overrides
    {0x2060, 0x2064},   // word joiner, invisible operators
    {0x2066, 0x206F},   // bidi isolates, deprecated format controls
    {0xFEFF, 0xFEFF},   // zero width no-break space (byte order mark)
    {0xFFF9, 0xFFFB},   // interlinear annotation marks
    {0x110BD, 0x110BD}, // Kaithi number sign
    {0x110CD, 0x110CD}, // Kaithi number sign above
    {0x13430, 0x1343F}, // Egyptian hieroglyph format controls
    {0x1BCA0, 0x1BCA3}, // shorthand format controls
    {0x1D173, 0x1D17A}, // musical symbol beams, ties, slurs and phrases
    {0xE0001, 0xE0001}, // language tag
    {0xE0020, 0xE007F}, // tag characters
};

constexpr bool SortedApart(const CodeRange* pRanges, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (pRanges[i].nFirst > pRanges[i].nLast || (i > 0 && pRanges[i - 1].nLast >= pRanges[i].nFirst))
            return false;
    return true;
}
static_assert(SortedApart(kEscapedRanges, std::size(kEscapedRanges)),
              "the escaped ranges are sorted and apart");

// Only asked of characters beyond ASCII: the range that may hold cp is found by binary search.
bool IsEscapedCodePoint(unsigned cp)
{
    const CodeRange* pRange = std::upper_bound(std::begin(kEscapedRanges), std::end(kEscapedRanges), cp,
                                               [](unsigned n, const CodeRange& r) { return n < r.nFirst; });
    return pRange != std::begin(kEscapedRanges) && cp <= (pRange - 1)->nLast;
}

// Appends the character at byte i of s as a message shows it (bQuoted: inside quotes rvQuoted
// adds, a quote and a backslash escaped) and returns its length in bytes.
size_t AppendShown(std::string& out, const std::string& s, size_t i, bool bQuoted)
{
    static const char kHex[] = "0123456789abcdef";
    // \u and four hex digits, as JSON writes a character; one past U+FFFF as its UTF-16 pair.
    auto unit = [&out](unsigned u) {
        out += std::string("\\u") + kHex[u >> 12 & 15] + kHex[u >> 8 & 15] + kHex[u >> 4 & 15] + kHex[u & 15];
    };
    auto escape = [&unit](unsigned cp)
    {
        if (cp < 0x10000) return unit(cp);
        unit(0xD800 + ((cp - 0x10000) >> 10));
        unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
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
    for (size_t i = 0; i < text.size();)
    {
        if (out.size() >= kMaxEscapedBytes) return out + "...";
        i += AppendShown(out, text, i, false);
    }
    return out;
}
