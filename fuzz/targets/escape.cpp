// Names as messages show them: any bytes through rvQuoted and rvEscaped. What they give is whole
// UTF-8 with nothing left to escape (escaping it again changes nothing before a cut), a quoted
// name opens with a quote and closes with one or, cut, with "..." a little past the bound, and an
// escaped text longer than its bound ends in "..." a little past it.
#include "FuzzTarget.h"

#include "rvEscape.h"
#include "rvUtf8.h"

#include <cstdlib>
#include <string>

namespace
{
bool WholeUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();)
    {
        const size_t n = rvUtf8Length(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = rvFuzz::Text(data, size);
    const std::string escaped = rvEscaped(text);
    if (!WholeUtf8(escaped)) std::abort();
    // A text shown shorter than the bound is left as it is when escaped again; a longer one ends a
    // little past the bound (cut, in "..."), and escaping it again changes nothing before the bound.
    if (escaped.size() > kMaxEscapedBytes + 12 + 3) std::abort();
    if (escaped.size() < kMaxEscapedBytes && rvEscaped(escaped) != escaped) std::abort();
    if (rvEscaped(escaped).compare(0, kMaxEscapedBytes, escaped, 0, kMaxEscapedBytes) != 0) std::abort();
    const std::string quoted = rvQuoted(text);
    if (!WholeUtf8(quoted) || rvEscaped(quoted) != quoted || quoted.empty() || quoted[0] != '"') std::abort();
    // The longest piece appended past the bound: a character past U+FFFF as two \u escapes.
    const bool cut = quoted.size() > 3 && quoted.compare(quoted.size() - 3, 3, "...") == 0 &&
                     quoted.size() <= kMaxQuotedBytes + 12 + 3;
    if (!cut && (quoted.size() < 2 || quoted.back() != '"')) std::abort();
    return 0;
}
