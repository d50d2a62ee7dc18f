#include "rvEscape.h"

#include "rvUtf8.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace
{
// The code point of the UTF-8 character of n bytes (2 to 4, checked) at byte i of s.
unsigned CodePoint(std::string_view s, size_t i, size_t n)
{
    unsigned cp = static_cast<unsigned char>(s[i]) & (0x7Fu >> n);
    for (size_t k = 1; k < n; ++k)
        cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    return cp;
}

// The characters beyond ASCII that a terminal obeys, or that show nothing while they change what
// a name reads as, escaped as the ASCII controls are: the C1 controls, the line and paragraph
// separators, Unicode's format characters (general category Cf, Unicode 18.0) and its default
// ignorable code points (Default_Ignorable_Code_Point: variation selectors, fillers, the reserved
// code points kept for more of them), but for ZWNJ and ZWJ (U+200C, U+200D), which scripts and
// emoji join with; the noncharacters (U+FDD0 to U+FDEF and the last two of every plane), and the
// planes where nothing is assigned (4 to 13) or all that is shows nothing (14: its tags, variation
// selectors and the code points reserved for more, default ignorable, the rest unassigned). Other
// code points that are not assigned yet stay as they are: a terminal shows one as a glyph of its
// own (a box, a question mark), and newer text may use them. Sorted, apart, each range whole.
struct CodeRange
{
    unsigned nFirst, nLast;
};
constexpr CodeRange kEscapedRanges[] = {
    {0x0080, 0x009F},     // C1 controls (U+009B: an 8-bit CSI)
    {0x00AD, 0x00AD},     // soft hyphen
    {0x034F, 0x034F},     // combining grapheme joiner
    {0x0600, 0x0605},     // Arabic number signs
    {0x061C, 0x061C},     // Arabic letter mark
    {0x06DD, 0x06DD},     // Arabic end of ayah
    {0x070F, 0x070F},     // Syriac abbreviation mark
    {0x0890, 0x0891},     // Arabic pound and piastre marks above
    {0x08E2, 0x08E2},     // Arabic disputed end of ayah
    {0x115F, 0x1160},     // Hangul choseong and jungseong fillers
    {0x17B4, 0x17B5},     // Khmer inherent vowels
    {0x180B, 0x180F},     // Mongolian free variation selectors, vowel separator
    {0x200B, 0x200B},     // zero width space
    {0x200E, 0x200F},     // left-to-right and right-to-left marks
    {0x2028, 0x2029},     // line and paragraph separators
    {0x202A, 0x202E},     // bidi embeddings and overrides
    {0x2060, 0x206F},     // word joiner, invisible operators, U+2065 (reserved), bidi isolates,
                          // deprecated format controls
    {0x3164, 0x3164},     // Hangul filler
    {0xFDD0, 0xFDEF},     // noncharacters
    {0xFE00, 0xFE0F},     // variation selectors
    {0xFEFF, 0xFEFF},     // zero width no-break space (byte order mark)
    {0xFFA0, 0xFFA0},     // halfwidth Hangul filler
    {0xFFF0, 0xFFFB},     // reserved (default ignorable), interlinear annotation marks
    {0xFFFE, 0xFFFF},     // noncharacters
    {0x110BD, 0x110BD},   // Kaithi number sign
    {0x110CD, 0x110CD},   // Kaithi number sign above
    {0x13430, 0x1343F},   // Egyptian hieroglyph format controls
    {0x1BCA0, 0x1BCA3},   // shorthand format controls
    {0x1D173, 0x1D17A},   // musical symbol beams, ties, slurs and phrases
    {0x1FFFE, 0x1FFFF},   // noncharacters
    {0x2FFFE, 0x2FFFF},   // noncharacters
    {0x3FFFE, 0xEFFFF},   // noncharacters, planes 4 to 13 (unassigned), plane 14 (tags, variation
                          // selectors, reserved, unassigned) and its noncharacters
    {0xFFFFE, 0xFFFFF},   // noncharacters (after the private use plane 15)
    {0x10FFFE, 0x10FFFF}, // noncharacters (after the private use plane 16)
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
size_t AppendShown(std::string& out, std::string_view s, size_t i, bool bQuoted)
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
        out.append(s.substr(i, n));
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

std::string rvQuoted(std::string_view s)
{
    std::string out = "\"";
    for (size_t i = 0; i < s.size();)
    {
        if (out.size() > kMaxQuotedBytes) return out + "...";
        i += AppendShown(out, s, i, true);
    }
    return out + '"';
}

std::string rvEscaped(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size();)
    {
        if (out.size() >= kMaxEscapedBytes) return out + "...";
        i += AppendShown(out, text, i, false);
    }
    return out;
}
