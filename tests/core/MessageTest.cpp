// Names read from files as messages show them, and cases counted over a load and said once.
#include "rvMessage.h"
#include "rvPlaySchedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

TEST(Message, QuotedShowsANameWholeAsJsonWritesIt)
{
    const struct
    {
        std::string sName;
        std::string sShown;
    } cases[] = {
        {"fxCircle", "\"fxCircle\""},
        {std::string("fxCircle\0x", 10), "\"fxCircle\\u0000x\""},
        {std::string("fx\0Circle", 9), "\"fx\\u0000Circle\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\n\t\r\x1b\x7f", "\"\\n\\t\\r\\u001b\\u007f\""},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        // Bytes that are no UTF-8 character, each on its own.
        {"a\xC0\x80z", "\"a\\xc0\\x80z\""},
        {"\xE2\x82", "\"\\xe2\\x82\""},
        {"\xED\xA0\x80", "\"\\xed\\xa0\\x80\""},
        // What a terminal obeys beyond ASCII, or what shows nothing: C1 controls (U+009B an 8-bit
        // CSI), bidi marks, embeddings, overrides and isolates, line and paragraph separators,
        // invisible format characters; their neighbours, ZWNJ and ZWJ stay.
        {"\xC2\x80\xC2\x9B[2J\xC2\x9F\xC2\xA0", "\"\\u0080\\u009b[2J\\u009f\xC2\xA0\""},
        {"\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F", "\"\\u061c\\u200e\\u200f\""},
        {"\xE2\x80\xAA\xE2\x80\xAEtxt.exe\xE2\x81\xA6\xE2\x81\xA9",
         "\"\\u202a\\u202etxt.exe\\u2066\\u2069\""},
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         "\"a\\u2028b\\u2029\""},
        {"\xC2\xAD\xE2\x80\x8B\xE2\x81\xA0\xE2\x81\xAF\xEF\xBB\xBF",
         "\"\\u00ad\\u200b\\u2060\\u206f\\ufeff\""},
        {"\xE2\x80\xA7\xE2\x80\xAF\xE2\x80\x8C\xE2\x80\x8D\xE2\x81\xB0",
         "\"\xE2\x80\xA7\xE2\x80\xAF\xE2\x80\x8C\xE2\x80\x8D\xE2\x81\xB0\""},
        // Every other format character too, but the joiners: the Arabic and Syriac signs, the
        // Mongolian vowel separator, the annotation marks, and past U+FFFF (written as JSON writes
        // them, a UTF-16 pair) the Kaithi signs, the hieroglyph, shorthand and musical format
        // controls, the language tag and the tag characters (an invisible "txt" after a flag); each
        // range's first and last, while the characters beside them stay.
        {"\xD8\x80\xD8\x85\xDB\x9D\xDC\x8F\xE0\xA2\x90\xE0\xA2\x91\xE0\xA3\xA2",
         "\"\\u0600\\u0605\\u06dd\\u070f\\u0890\\u0891\\u08e2\""},
        {"\xE1\xA0\x8A\xE1\xA0\x8E\xE1\xA0\x90\xEF\xBF\xB9\xEF\xBF\xBB\xEF\xBF\xBC",
         "\"\xE1\xA0\x8A\\u180e\xE1\xA0\x90\\ufff9\\ufffb\xEF\xBF\xBC\""},
        {"\xF0\x91\x82\xBD\xF0\x91\x83\x8D\xF0\x93\x90\xB0\xF0\x93\x90\xBF\xF0\x93\x91\x80",
         "\"\\ud804\\udcbd\\ud804\\udccd\\ud80d\\udc30\\ud80d\\udc3f\xF0\x93\x91\x80\""},
        {"\xF0\x9B\xB2\xA0\xF0\x9B\xB2\xA3\xF0\x9D\x85\xB3\xF0\x9D\x85\xBA\xF0\x9D\x85\xBB",
         "\"\\ud82f\\udca0\\ud82f\\udca3\\ud834\\udd73\\ud834\\udd7a\xF0\x9D\x85\xBB\""},
        {"\xF0\x9F\x8F\xB4\xF3\xA0\x80\x81\xF3\xA0\x80\xA0txt\xF3\xA0\x81\xB4\xF3\xA0\x81\xBF",
         "\"\xF0\x9F\x8F\xB4\\udb40\\udc01\\udb40\\udc20txt\\udb40\\udc74\\udb40\\udc7f\""},
        // Long names are cut after the bound, open at the end.
        {std::string(200, 'a'), "\"" + std::string(200, 'a') + "\""},
        {std::string(201, 'a'), "\"" + std::string(200, 'a') + "..."},
        {std::string(199, 'a') + std::string(5, '\0'), "\"" + std::string(199, 'a') + "\\u0000..."},
        {std::string(199, 'a') + "\xE2\x80\xAE\xE2\x80\xAE", "\"" + std::string(199, 'a') + "\\u202e..."},
        {std::string(199, 'a') + "\xF3\xA0\x80\x81\xF3\xA0\x80\x81",
         "\"" + std::string(199, 'a') + "\\udb40\\udc01..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rvQuoted(c.sName), c.sShown);
    // A text that holds its own quotes (a JSON value written whole) is escaped the same, its quotes,
    // backslashes and escapes left as they are.
    EXPECT_EQ(rvEscaped("{\"k\xE2\x80\xAE\":\"a\\\"\\u0041\xC2\x9B\"}\n\x1b\xFF" + std::string(300, 'b')),
              "{\"k\\u202e\":\"a\\\"\\u0041\\u009b\"}\\n\\u001b\\xff" + std::string(300, 'b'));
    // A long one (a parser's reason repeating a whole data URI) is cut as a name is: after the
    // character or escape that reaches the bound, never inside one, and ends in "...".
    const std::string b400(kMaxEscapedBytes, 'b');
    const struct
    {
        std::string sText, sShown;
    } texts[] = {
        {b400, b400},
        {b400 + "c", b400 + "..."},
        {std::string(300000, 'b'), b400 + "..."},
        {b400.substr(1) + "\x1b\x1b", b400.substr(1) + "\\u001b..."},
        {b400.substr(1) + "\xE2\x80\xAE\xE2\x80\xAE", b400.substr(1) + "\\u202e..."},
        {b400.substr(2) + "\xC3\xA9\xC3\xA9", b400.substr(2) + "\xC3\xA9..."},
        {b400.substr(1) + "\xF3\xA0\x80\x81", b400.substr(1) + "\\udb40\\udc01"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(rvEscaped(t.sText), t.sShown) << t.sText.size() << " bytes";
}

namespace
{
// The UTF-8 bytes of a code point beyond ASCII.
std::string Utf8(unsigned cp)
{
    if (cp < 0x800) return {char(0xC0 | cp >> 6), char(0x80 | (cp & 0x3F))};
    if (cp < 0x10000) return {char(0xE0 | cp >> 12), char(0x80 | (cp >> 6 & 0x3F)), char(0x80 | (cp & 0x3F))};
    return {char(0xF0 | cp >> 18), char(0x80 | (cp >> 12 & 0x3F)), char(0x80 | (cp >> 6 & 0x3F)),
            char(0x80 | (cp & 0x3F))};
}

// A code point as JSON escapes it: \uxxxx, past U+FFFF its UTF-16 pair.
std::string JsonEscape(unsigned cp)
{
    char sz[16];
    if (cp < 0x10000)
        std::snprintf(sz, sizeof sz, "\\u%04x", cp);
    else
        std::snprintf(sz, sizeof sz, "\\u%04x\\u%04x", 0xD800 + ((cp - 0x10000) >> 10),
                      0xDC00 + ((cp - 0x10000) & 0x3FF));
    return sz;
}
} // namespace

// Each range a message escapes, at its edges: the first and last code point escaped, those beside
// them shown as they are. Every default ignorable code point (those not assigned yet among them:
// U+2065, U+FFF0, plane 14's) but the joiners, every noncharacter and planes 4 to 14 are escaped;
// code points of planes 0 to 3 not assigned yet, private use and the replacement character are not.
TEST(Message, QuotedEscapesWhatShowsNothingAtTheEdgesOfEachRange)
{
    const std::pair<unsigned, bool> cases[] = {
        {0x0080, true},   {0x009F, true},   {0x00A0, false},   {0x00AC, false},   {0x00AD, true},
        {0x00AE, false},  {0x034E, false},  {0x034F, true},    {0x0350, false},   {0x0378, false},
        {0x115E, false},  {0x115F, true},   {0x1160, true},    {0x1161, false},   {0x17B3, false},
        {0x17B4, true},   {0x17B5, true},   {0x17B6, false},   {0x180A, false},   {0x180B, true},
        {0x180D, true},   {0x180F, true},   {0x1810, false},   {0x200A, false},   {0x200B, true},
        {0x200C, false},  {0x200D, false},  {0x200E, true},    {0x200F, true},    {0x2010, false},
        {0x2027, false},  {0x2028, true},   {0x2029, true},    {0x202A, true},    {0x202E, true},
        {0x202F, false},  {0x205F, false},  {0x2060, true},    {0x2065, true},    {0x206F, true},
        {0x2070, false},  {0x3163, false},  {0x3164, true},    {0x3165, false},   {0xE000, false},
        {0xFDCF, false},  {0xFDD0, true},   {0xFDEF, true},    {0xFDF0, false},   {0xFDFF, false},
        {0xFE00, true},   {0xFE0F, true},   {0xFE10, false},   {0xFEFE, false},   {0xFEFF, true},
        {0xFF9F, false},  {0xFFA0, true},   {0xFFA1, false},   {0xFFEF, false},   {0xFFF0, true},
        {0xFFF8, true},   {0xFFFB, true},   {0xFFFC, false},   {0xFFFD, false},   {0xFFFE, true},
        {0xFFFF, true},   {0x10000, false}, {0x1BC9F, false},  {0x1BCA0, true},   {0x1BCA3, true},
        {0x1BCA4, false}, {0x1D172, false}, {0x1D173, true},   {0x1D17A, true},   {0x1D17B, false},
        {0x1FFFD, false}, {0x1FFFE, true},  {0x1FFFF, true},   {0x20000, false},  {0x2FFFD, false},
        {0x2FFFE, true},  {0x2FFFF, true},  {0x30000, false},  {0x3FFFD, false},  {0x3FFFE, true},
        {0x40000, true},  {0x9ABCD, true},  {0xDFFFF, true},   {0xE0000, true},   {0xE0001, true},
        {0xE0002, true},  {0xE001F, true},  {0xE0020, true},   {0xE007F, true},   {0xE0080, true},
        {0xE00FF, true},  {0xE0100, true},  {0xE01EF, true},   {0xE01F0, true},   {0xE0FFF, true},
        {0xE1000, true},  {0xEFFFD, true},  {0xEFFFF, true},   {0xF0000, false},  {0xFFFFD, false},
        {0xFFFFE, true},  {0xFFFFF, true},  {0x100000, false}, {0x10FFFD, false}, {0x10FFFE, true},
        {0x10FFFF, true},
    };
    for (const auto& [cp, bEscaped] : cases)
    {
        const std::string sShown = bEscaped ? JsonEscape(cp) : Utf8(cp);
        EXPECT_EQ(rvQuoted("a" + Utf8(cp) + "b"), "\"a" + sShown + "b\"") << std::hex << "U+" << cp;
        EXPECT_EQ(rvEscaped(Utf8(cp)), sShown) << std::hex << "U+" << cp;
    }
}

TEST(Message, TalliesAreSaidOnceAtTheEndOfTheOutermostLoad)
{
    auto say = [](const char* pszWhat)
    { return [pszWhat](size_t n) { return std::to_string(n) + " " + pszWhat; }; };
    testing::internal::CaptureStderr();
    {
        rvTallyScope load;
        rvTally("a", rvMessageKind::Warning, say("a"));
        {
            rvTallyScope nested;
            rvTally("b", rvMessageKind::Error, say("b"));
            rvTally("a", rvMessageKind::Warning, say("a, said again"));
            rvTally("a", rvMessageKind::Warning, say("a"));
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        testing::internal::CaptureStderr();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "morvane: warning: 3 a\nmorvane: error: 1 b\n");
    // Outside a load: at once, the first time in the process.
    testing::internal::CaptureStderr();
    rvTally("a", rvMessageKind::Warning, say("a alone"));
    rvTally("a", rvMessageKind::Warning, say("a alone"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "morvane: warning: 1 a alone\n");
}

// During a load the first message of each kind is said in full and the others counted, one line
// a kind at the end naming the other values they name; a kind is the format with the text's values
// (quoted, numbers) taken out.
TEST(Message, EachKindOfMessageIsSaidOnceDuringALoadWithItsCount)
{
    struct Said
    {
        rvMessageKind kind;
        const char* pszFormat; // one %s
        std::string sArg;
    };
    const rvMessageKind W = rvMessageKind::Warning, E = rvMessageKind::Error;
    const std::string sFirstEmpty = "item 0: the effect class is missing (no \"Class\"); skipped";
    const struct
    {
        const char* pszCase;
        std::vector<Said> said;
        std::string sDuring, sAtTheEnd;
    } cases[] = {
        {"the same fault in many items: one line and a count",
         {{W, "%s\n", sFirstEmpty},
          {W, "%s\n", "item 1: the effect class is missing (no \"Class\"); skipped"},
          {W, "%s\n", "item 22: the effect class is missing (no \"Class\"); skipped"}},
         "morvane: warning: " + sFirstEmpty + "\n",
         "morvane: warning: 2 more like it in the load, not said one by one (also item 1 and item 22); the "
         "first: " +
             sFirstEmpty + "\n"},
        {"the attribute a value is read for is part of the fault: each attribute said; the values of one "
         "named on the count's line, each distinct one once, where they differ from the first's",
         {{W, "item %s", "0 (\"a\", fxCircle): attribute \"Debug\": \"y\\\"es\" is not a boolean"},
          {W, "item %s", "12 (\"b\", fxCircle): attribute \"Radius\": -1.5e+09 is not a boolean"},
          {W, "item %s", "3 (\"\", fxCircle): attribute \"X\": .5 is not a boolean"},
          {W, "item %s", "4 (\"c\", fxCircle): attribute \"Nullable\": null is not a boolean"},
          {W, "item %s", "5 (\"a\", fxCircle): attribute \"Debug\": \"no\" is not a boolean"},
          {W, "item %s", "6 (\"d\", fxCircle): attribute \"Debug\": \"no\" is not a boolean"},
          {W, "item %s", "7 (\"a\", fxCircle): attribute \"Debug\": \"no\" is not a boolean"},
          {W, "item %s", "8 (\"a\", fxCircle): attribute \"Debug\": 7 is not a boolean"},
          {W, "item %s", "9 (\"a\", fxCircle): attribute \"Debug\": true is not a boolean"}},
         "morvane: warning: item 0 (\"a\", fxCircle): attribute \"Debug\": \"y\\\"es\" is not a boolean\n"
         "morvane: warning: item 12 (\"b\", fxCircle): attribute \"Radius\": -1.5e+09 is not a boolean\n"
         "morvane: warning: item 3 (\"\", fxCircle): attribute \"X\": .5 is not a boolean\n"
         "morvane: warning: item 4 (\"c\", fxCircle): attribute \"Nullable\": null is not a boolean\n"
         "morvane: warning: item 8 (\"a\", fxCircle): attribute \"Debug\": 7 is not a boolean\n"
         "morvane: warning: item 9 (\"a\", fxCircle): attribute \"Debug\": true is not a boolean\n",
         "morvane: warning: 3 more like it in the load, not said one by one (also \"no\" and (\"d\", "
         "\"no\")); "
         "the first: item 0 (\"a\", fxCircle): attribute \"Debug\": \"y\\\"es\" is not a boolean\n"},
        {"different faults of one format, or of two formats or two kinds, are each said once",
         {{W, "%s", "item 0: no \"Class\""},
          {W, "%s", "item 0: \"Class\" is empty"},
          {W, "%s", "item 1 (\"a\", fxCircle): no \"Class\""},
          {W, "item %s", "0: no \"Class\""},
          {E, "%s", "item 0: no \"Class\""},
          {W, "%s", "item 5: \"Class\" is empty"}},
         "morvane: warning: item 0: no \"Class\"\nmorvane: warning: item 0: \"Class\" is empty\n"
         "morvane: warning: item 1 (\"a\", fxCircle): no \"Class\"\nmorvane: warning: item 0: no \"Class\"\n"
         "morvane: error: item 0: no \"Class\"\n",
         "morvane: warning: 1 more like it in the load, not said one by one (also item 5); the first: item "
         "0: "
         "\"Class\" is empty\n"},
        {"the count's line repeats the first line of a message of several, cut after 300 bytes",
         {{E, "log %s", "1:\nline 2"},
          {E, "log %s", "2:\nline 3"},
          {E, "%s", "\n" + std::string(400, 'x') + "\n"},
          {E, "%s", "\n" + std::string(400, 'x') + "\n"}},
         "morvane: error: log 1:\nline 2\nmorvane: error: \n" + std::string(400, 'x') + "\n",
         "morvane: error: 1 more like it in the load, not said one by one (also 2); the first: log 1:\n"
         "morvane: error: 1 more like it in the load, not said one by one; the first: " +
             std::string(300, 'x') + "...\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        testing::internal::CaptureStderr();
        std::string sDuring;
        {
            rvTallyScope load;
            rvTallyScope nested;
            for (const Said& said : c.said)
                rvReport(said.kind, said.pszFormat, said.sArg.c_str());
            sDuring = testing::internal::GetCapturedStderr();
            testing::internal::CaptureStderr();
        }
        EXPECT_EQ(sDuring, c.sDuring);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.sAtTheEnd);
    }
    // Outside a load every message is said; a load's kinds are forgotten at its end.
    testing::internal::CaptureStderr();
    rvReport(W, "%s", "item 0: no \"Class\"");
    rvReport(W, "%s", "item 0: no \"Class\"");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvane: warning: item 0: no \"Class\"\nmorvane: warning: item 0: no \"Class\"\n");
}

// An item or driver without a name is named by its place, so that the count's line locates each
// of those that share a fault; a named item is named by its name, as any other value.
TEST(Message, TheCountLocatesEachItemWithoutAName)
{
    const struct
    {
        const char* pszCase;
        std::vector<std::string> asSaid;
        std::string sAlso;
    } cases[] = {
        {"items without a name",
         {"item 0: no \"Class\"", "item 2: no \"Class\"", "item 5: no \"Class\"", "item 5: no \"Class\""},
         " (also item 2 and item 5)"},
        {"items named \"\", by their places and values",
         {"item 0 (\"\", fxCircle): starts after it ends (Start 10, End 5 frames)",
          "item 3 (\"\", fxCircle): starts after it ends (Start 10, End 5 frames)",
          "item 4 (\"\", fxCircle): starts after it ends (Start 12, End 5 frames)"},
         " (also item 3 and (item 4, 12))"},
        {"named items, by their names alone",
         {"item 0 (\"a\", fxCircle): starts after it ends (Start 10, End 5 frames)",
          "item 3 (\"b\", fxCircle): starts after it ends (Start 10, End 5 frames)",
          "item 4 (\"b\", fxCircle): starts after it ends (Start 10, End 5 frames)"},
         " (also \"b\")"},
        {"drivers without an attribute, in a named item",
         {"item 0 (\"a\", fxCircle): driver 0 names no attribute; dropped",
          "item 0 (\"a\", fxCircle): driver 2 names no attribute; dropped",
          "item 1 (\"b\", fxCircle): driver 0 names no attribute; dropped"},
         " (also driver 2 and \"b\")"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        testing::internal::CaptureStderr();
        {
            rvTallyScope load;
            for (const std::string& sSaid : c.asSaid)
                rvReport(rvMessageKind::Warning, "%s", sSaid.c_str());
            testing::internal::GetCapturedStderr();
            testing::internal::CaptureStderr();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "morvane: warning: " + std::to_string(c.asSaid.size() - 1) +
                      " more like it in the load, not said one by one" + c.sAlso +
                      "; the first: " + c.asSaid[0] + "\n");
    }
}

// A load says twelve kinds one by one, the first of each at once and its count at its end; the
// kinds past them are folded into one line that says how many kinds and faults it holds (an error
// when one of them is), so that a load of ever new kinds writes a bounded few lines. Values whose
// shapes vary without end (a JSON value shown whole) make at most 32 kinds of a format, the others
// counted as one kind.
TEST(Message, ALoadSaysTwelveKindsOneByOneAndFoldsTheRest)
{
    const rvMessageKind W = rvMessageKind::Warning;
    auto shape = [](int n) { return "item 0: " + std::string(size_t(n + 1), '[') + " is not an effect"; };
    auto shapes = [&shape](int nKinds)
    {
        for (int n = 0; n < nKinds; ++n)
            rvReport(rvMessageKind::Warning, "%s", shape(n).c_str());
        rvReport(rvMessageKind::Warning, "%s", shape(0).c_str());
    };
    std::string sTwelve;
    for (int n = 0; n < 12; ++n)
        sTwelve += "morvane: warning: " + shape(n) + "\n";
    const std::string sCount =
        "morvane: warning: 1 more like it in the load, not said one by one; the first: " + shape(0) + "\n";
    const struct
    {
        const char* pszCase;
        std::function<void()> say;
        std::string sAtTheEnd;
    } cases[] = {
        {"forty kinds of one format: 20 told apart past the twelve, and the form's others as one",
         [&] { shapes(40); },
         sCount + "morvane: warning: ... and 21 more kinds, 28 faults, in the load, not said one by one\n"},
        {"an error and a tally past the twelve: the fold is an error",
         [&]
         {
             shapes(12);
             rvReport(rvMessageKind::Error, "%s", "cannot read \"a.png\"");
             rvReport(rvMessageKind::Error, "%s", "cannot read \"b.png\"");
             for (int i = 0; i < 3; ++i)
                 rvTally("empty", W, [](size_t n) { return std::to_string(n) + " empty"; });
         },
         sCount + "morvane: error: ... and 2 more kinds, 5 faults, in the load, not said one by one\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        testing::internal::CaptureStderr();
        std::string sDuring;
        {
            rvTallyScope load;
            c.say();
            sDuring = testing::internal::GetCapturedStderr();
            testing::internal::CaptureStderr();
        }
        EXPECT_EQ(sDuring, sTwelve);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.sAtTheEnd);
    }
}

// What makes two messages of one format one kind (the second counted) or two (both said): the
// values a fault names differ within a kind, not what the fault is.
TEST(Message, TwoFaultsAreOneKindOnlyWhereTheyDifferInTheirValues)
{
    const struct
    {
        std::string sFirst, sSecond;
        bool bOneKind;
    } cases[] = {
        {"item 0: effect class \"fxFoo\" is unknown; skipped",
         "item 9: effect class \"fxBar\" is unknown; skipped", true},
        {"image \"a/x.png\" is missing", "image \"b/x.png\" is missing", true},
        {"fxObjLoader: no model in \"a/model.obj\": it is missing",
         "fxObjLoader: no model in \"b/model.obj\": it is missing", true},
        {"fxObjLoader: no model in \"a/model.obj\": it is missing",
         "fxObjLoader: no model in \"a/part.seq\": it is not an \".obj\" file", false},
        {"item 0 (\"a\", fxCircle): starts after it ends (Start 10, End 5 frames)",
         "item 1 (\"b\", fxCircle): starts after it ends (Start 12, End 4 frames)", true},
        // The attribute is part of the fault, its value is not; nor is a value's type.
        {"item 0 (\"\", fxCircle): attribute \"Color.r\": \"red\" is not a number",
         "item 1 (\"\", fxCircle): attribute \"Radius\": \"big\" is not a number", false},
        {"item 0 (\"\", fxCircle): attribute \"Radius\": \"red\" is not a number",
         "item 1 (\"\", fxCircle): attribute \"Radius\": \"big\" is not a number", true},
        {"item 0 (\"\", fxCircle): the class has no attribute \"Foo\"; its value is skipped",
         "item 0 (\"\", fxCircle): the class has no attribute \"Bar\"; its value is skipped", false},
        {"item 0 (\"\", fxCircle): driver 0 on \"Radius\": no formula",
         "item 3 (\"\", fxCircle): driver 2 on \"Size\": no formula", false},
        {"item 0 (\"\", fxCircle): driver 0 on \"Radius\": no formula",
         "item 3 (\"\", fxCircle): driver 2 on \"Radius\": no formula", true},
        {"item 0: 7 is not an effect", "item 1: 8.5e3 is not an effect", true},
        {"item 0: 7 is not an effect", "item 1: \"str\" is not an effect", false},
        {"item 0: 7 is not an effect", "item 1: null is not an effect", false},
        {"item 0: true is not an effect", "item 1: false is not an effect", false},
        {"item 0: \"a\" is not an effect", "item 1: \"str\" is not an effect", true},
        // An item without a name is named by its place, a named one by its name: two kinds.
        {"item 0 (\"a\", fxCircle): starts after it ends (Start 10, End 5 frames)",
         "item 1 (\"\", fxCircle): starts after it ends (Start 10, End 5 frames)", false},
        // A number is a word of its own, or a size; a digit inside a name is part of it.
        {"a 1920x1080 buffer", "a 1280x720 buffer", true},
        {"class fx3D", "class fx2D", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sFirst + " / " + c.sSecond);
        testing::internal::CaptureStderr();
        std::string sDuring;
        {
            rvTallyScope load;
            rvReport(rvMessageKind::Warning, "%s", c.sFirst.c_str());
            rvReport(rvMessageKind::Warning, "%s", c.sSecond.c_str());
            sDuring = testing::internal::GetCapturedStderr();
            testing::internal::CaptureStderr();
        }
        const std::string sAtTheEnd = testing::internal::GetCapturedStderr();
        EXPECT_EQ(sDuring, "morvane: warning: " + c.sFirst + "\n" +
                               (c.bOneKind ? std::string() : "morvane: warning: " + c.sSecond + "\n"));
        EXPECT_EQ(sAtTheEnd.empty(), !c.bOneKind) << sAtTheEnd;
    }
}

// Many faults of one kind: one line and a count, however many; the count's line names each
// distinct value (the first sixteen, then how many more; past 1024 told apart, at least how many).
// Of a fault met at no place of its own (no item), only the values tell the others apart.
TEST(Message, TheCountNamesTheFirstOtherValuesThenHowManyMore)
{
    const rvMessageKind W = rvMessageKind::Warning;
    const std::string sFirst = "effect class \"fxC0\" is unknown; skipped";
    auto Classes = [](int nFirst, int nLast)
    {
        std::string s;
        for (int n = nFirst; n <= nLast; ++n)
            s += (n > nFirst ? ", \"fxC" : "\"fxC") + std::to_string(n) + "\"";
        return s;
    };
    const struct
    {
        int nItems, nClasses;
        std::string sAtTheEnd;
    } cases[] = {
        {200000, 1,
         "morvane: warning: 199999 more like it in the load, not said one by one; the first: " + sFirst +
             "\n"},
        {4, 2,
         "morvane: warning: 3 more like it in the load, not said one by one (also \"fxC1\"); the first: " +
             sFirst + "\n"},
        {40, 3,
         "morvane: warning: 39 more like it in the load, not said one by one (also \"fxC1\" and \"fxC2\"); "
         "the first: " +
             sFirst + "\n"},
        {30, 12,
         "morvane: warning: 29 more like it in the load, not said one by one (also " + Classes(1, 10) +
             " and \"fxC11\"); the first: " + sFirst + "\n"},
        {40, 20,
         "morvane: warning: 39 more like it in the load, not said one by one (also " + Classes(1, 16) +
             " and 3 more); the first: " + sFirst + "\n"},
        {3000, 3000,
         "morvane: warning: 2999 more like it in the load, not said one by one (also " + Classes(1, 16) +
             " and at least 1007 more); the first: " + sFirst + "\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nItems);
        testing::internal::CaptureStderr();
        std::string sDuring;
        {
            rvTallyScope load;
            for (int i = 0; i < c.nItems; ++i)
                rvReport(W, "effect class \"fxC%d\" is unknown; skipped", i % c.nClasses);
            sDuring = testing::internal::GetCapturedStderr();
            testing::internal::CaptureStderr();
        }
        EXPECT_EQ(sDuring, "morvane: warning: " + sFirst + "\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.sAtTheEnd);
    }
}

// Held messages are said when released, in order and counted by the load's kinds then; dropped,
// they are never said nor counted. An inner holder released hands its messages to the outer one.
TEST(Message, HeldMessagesAreSaidOnReleaseAndNeverWhenDropped)
{
    const rvMessageKind W = rvMessageKind::Warning;
    testing::internal::CaptureStderr();
    {
        rvHeldMessages dropped;
        rvReport(W, "item %d: no \"Class\"", 0);
        dropped.Drop();
        rvReport(W, "after %s", "the drop"); // no longer held
    }
    {
        rvHeldMessages ended; // ends unreleased
        rvReport(W, "%s", "never said");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "morvane: warning: after the drop\n");

    testing::internal::CaptureStderr();
    std::string sHeld, sReleased;
    {
        rvTallyScope load;
        rvReport(W, "item %d: no \"Class\"", 1); // said: no dropped one of its kind was counted
        rvHeldMessages outer;
        {
            rvHeldMessages inner;
            rvReport(W, "item %d: no \"Class\"", 2);
            rvReport(rvMessageKind::Error, "%s", "inner");
            inner.Release(); // to the outer holder
        }
        rvReport(W, "%s", "outer");
        sHeld = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        outer.Release();
        sReleased = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
    }
    EXPECT_EQ(sHeld, "morvane: warning: item 1: no \"Class\"\n");
    EXPECT_EQ(sReleased, "morvane: error: inner\nmorvane: warning: outer\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvane: warning: 1 more like it in the load, not said one by "
              "one (also item 2); the first: item 1: no \"Class\"\n");
}

// Held messages are kept by kinds: released inside a load they give the lines the load gives
// them unheld; released outside one, a kind's others are said as a count.
TEST(Message, HeldMessagesAreKeptByKindsAndSaidAsTheLoadSaysThem)
{
    const rvMessageKind W = rvMessageKind::Warning;
    auto sayMany = []
    {
        for (int i = 0; i < 1000; ++i)
        {
            rvReport(W, "item %d: attribute %s is unknown", i, i % 2 ? "\"a\"" : "\"b\"");
            rvReport(W, "item %d: class \"fx%d\" is unknown", i, i % 20);
        }
        rvReport(rvMessageKind::Error, "%s", "once");
        for (int n = 0; n < 40; ++n) // past the kinds a format tells apart
            rvReport(W, "shape %s", std::string(size_t(n + 1), '[').c_str());
    };
    std::string sDuring[2], sAtTheEnd[2];
    for (int held = 0; held < 2; ++held)
    {
        testing::internal::CaptureStderr();
        {
            rvTallyScope load;
            if (held)
            {
                rvHeldMessages holder;
                sayMany();
                holder.Release();
            }
            else
                sayMany();
            sDuring[held] = testing::internal::GetCapturedStderr();
            testing::internal::CaptureStderr();
        }
        sAtTheEnd[held] = testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(sDuring[1], sDuring[0]);
    EXPECT_EQ(sAtTheEnd[1], sAtTheEnd[0]);
    EXPECT_NE(sAtTheEnd[0].find("499 more like it"), std::string::npos) << sAtTheEnd[0];
    EXPECT_NE(
        sAtTheEnd[0].find(
            "999 more like it in the load, not said one by one (also (item 1, \"fx1\"), (item 2, \"fx2\"), "
            "(item 3, \"fx3\"), (item 4, \"fx4\"), (item 5, \"fx5\"), (item 6, \"fx6\"), (item 7, \"fx7\"), "
            "(item 8, \"fx8\"), (item 9, \"fx9\"), (item 10, \"fx10\"), (item 11, \"fx11\"), (item 12, "
            "\"fx12\"), (item 13, \"fx13\"), (item 14, \"fx14\"), (item 15, \"fx15\"), (item 16, \"fx16\") "
            "and 983 more)"),
        std::string::npos)
        << sAtTheEnd[0];

    testing::internal::CaptureStderr();
    {
        rvHeldMessages holder;
        rvReport(W, "item %d: no \"Class\"", 1);
        rvReport(W, "item %d: no \"Class\"", 2);
        holder.Release();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "morvane: warning: item 1: no \"Class\"\n"
                                                      "morvane: warning: 1 more like it, not said one by one "
                                                      "(also item 2); the first: item 1: no \"Class\"\n");
}

// Past the 1024 values a kind tells apart, held messages are counted as at least so many more
// however they are released: inside a load or outside one, at once or through an outer holder, and
// when the load's own messages of the kind and the held ones pass the bound only together.
TEST(Message, HeldMessagesPastTheValuesToldApartAreCountedAsAtLeast)
{
    auto say = [](int nFirst, int nEnd)
    {
        for (int i = nFirst; i < nEnd; ++i)
            rvReport(rvMessageKind::Warning, "item %d: no \"Class\"", i);
    };
    std::string sNamed;
    for (int i = 1; i <= 16; ++i)
        sNamed += (i > 1 ? ", item " : "item ") + std::to_string(i);
    const std::string sFirst = "item 0: no \"Class\"";
    const std::string sInALoad =
        "morvane: warning: 1099 more like it in the load, not said one by one (also " + sNamed +
        " and at least 1007 more); the first: " + sFirst + "\n";
    const std::string sOutside = "morvane: warning: " + sFirst +
                                 "\nmorvane: warning: 1099 more like it, not said "
                                 "one by one (also " +
                                 sNamed + " and at least 1007 more); the first: " + sFirst + "\n";
    for (const bool bInALoad : {true, false})
        for (const bool bOuter : {false, true})
        {
            SCOPED_TRACE(std::string(bInALoad ? "in a load" : "outside a load") +
                         (bOuter ? ", through an outer holder" : ""));
            testing::internal::CaptureStderr();
            {
                std::unique_ptr<rvTallyScope> pLoad(bInALoad ? new rvTallyScope() : nullptr);
                std::unique_ptr<rvHeldMessages> pOuter(bOuter ? new rvHeldMessages() : nullptr);
                {
                    rvHeldMessages holder;
                    say(0, 1100);
                    holder.Release();
                }
                if (pOuter) pOuter->Release();
            }
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      bInALoad ? "morvane: warning: " + sFirst + "\n" + sInALoad : sOutside);
        }
    testing::internal::CaptureStderr();
    {
        rvTallyScope load;
        say(0, 600);
        rvHeldMessages holder;
        say(600, 1100);
        holder.Release();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "morvane: warning: " + sFirst + "\n" + sInALoad);
}

namespace
{
// What was written, a line each, a long one shown by its start, its end and its size.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t n = 0; n < text.size();)
    {
        const size_t nEnd = std::min(text.find('\n', n), text.size());
        const std::string sLine = text.substr(n, nEnd - n);
        lines.push_back(sLine.size() <= 240 ? sLine
                                            : sLine.substr(0, 200) + "..." + sLine.substr(sLine.size() - 20) +
                                                  " (" + std::to_string(sLine.size()) + " bytes)");
        n = nEnd + 1;
    }
    return lines;
}
} // namespace

// While the frames play, the first of each kind is said at once and the others counted: a kind's
// count line waits a second after its last line (rvPlayFrame), the end of play says what is left,
// and a frame writes at most its share, the firsts past it waiting in order for the next frames.
TEST(Message, WhilePlayingEachKindIsSaidOnceAndItsCountAtMostEverySecond)
{
    const rvMessageKind W = rvMessageKind::Warning, E = rvMessageKind::Error;
    auto driver = [](const char* pszName, const char* pszOn, const char* pszFormula, const char* pszGives,
                     const char* pszX)
    {
        return std::string("fxCircle \"") + pszName + "\": driver on \"" + pszOn + "\": expression \"" +
               pszFormula + "\" gives " + pszGives + " at x = " + pszX;
    };
    const std::string sA = driver("a", "Radius", "0/0", "NaN", "0");
    const std::string sLong1 = "k1 " + std::string(3000, 'x'), sLong2 = "k2 " + std::string(3000, 'y'),
                      sLong3 = "k3 " + std::string(3000, 'z'), sLong4 = "k4 " + std::string(3000, 'w');
    auto line = [](const char* pszKind, const std::string& text) { return pszKind + text + "\n"; };
    const char *pszW = "morvane: warning: ", *pszE = "morvane: error: ";
    struct Said
    {
        rvMessageKind kind;
        std::string sText;
    };
    struct Step
    {
        double fFrame; // the frame begun, then what it says
        std::vector<Said> said;
        std::string sOut;
    };
    const struct
    {
        const char* pszCase;
        std::vector<Step> steps;
        std::string sAtTheEnd;
    } cases[] = {
        {"one kind: its first said, the others counted, named where they differ from the first, and said a "
         "second after its last line",
         {{0.0,
           {{W, sA},
            {W, driver("b", "Radius", "0/0", "NaN", "0")},
            {W, driver("c", "Radius", "log(-1)", "NaN", "0")}},
           line(pszW, sA)},
          {0.5, {{W, driver("d", "Radius", "0/0", "NaN", "0.5")}}, ""},
          {0.99, {}, ""},
          {1.0,
           {},
           line(pszW,
                "3 more like it while playing, not said one by one (also \"b\", (\"c\", \"log(-1)\") and "
                "(\"d\", 0.5)); the first: " +
                    sA)},
          {1.5, {{W, sA}, {W, driver("e", "Radius", "0/0", "NaN", "0")}}, ""},
          {2.0,
           {},
           line(pszW, "2 more like it while playing, not said one by one (also \"e\"); the first: " + sA)},
          {9.0, {}, ""}},
         ""},
        {"kinds apart stay apart: another attribute, another result, another level; the end says the count "
         "left",
         {{0.0,
           {{W, sA},
            {W, driver("a", "Size", "0/0", "NaN", "0")},
            {W, driver("a", "Radius", "1/0", "infinity", "0")},
            {E, sA},
            {W, driver("b", "Radius", "0/0", "NaN", "0")}},
           line(pszW, sA) + line(pszW, driver("a", "Size", "0/0", "NaN", "0")) +
               line(pszW, driver("a", "Radius", "1/0", "infinity", "0")) + line(pszE, sA)}},
         line(pszW, "1 more like it while playing, not said one by one (also \"b\"); the first: " + sA)},
        {"a frame writes its share, a line begun within it whole; the firsts past it wait in order",
         {{0.0,
           {{W, sLong1}, {W, sLong1}, {W, sLong2}, {W, sLong3}, {W, sLong4}, {W, sA}},
           line(pszW, sLong1) + line(pszW, sLong2)},
          {0.1, {{W, sLong1}}, line(pszW, sLong3) + line(pszW, sLong4)},
          {0.2, {}, line(pszW, sA)},
          {0.3, {}, ""}},
         line(pszW, "2 more like it while playing, not said one by one; the first: " + sLong1.substr(0, 300) +
                        "...")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        testing::internal::CaptureStderr();
        {
            rvPlayScope play;
            for (const Step& step : c.steps)
            {
                SCOPED_TRACE(step.fFrame);
                rvPlayFrame(step.fFrame);
                for (const Said& said : step.said)
                    rvReport(said.kind, "%s", said.sText.c_str());
                EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), Lines(step.sOut));
                testing::internal::CaptureStderr();
            }
        }
        EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), Lines(c.sAtTheEnd));
    }
    // Outside play every message is said again.
    testing::internal::CaptureStderr();
    rvPlayFrame(20.0);
    rvReport(W, "%s", sA.c_str());
    rvReport(W, "%s", sA.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line(pszW, sA) + line(pszW, sA));
}

// Very many kinds while playing share one bound: six lines a second said one by one (firsts and
// counts), what is due past them folded into one line of kinds and faults, and as many at the end
// of play. Every fault is accounted for once, and the kinds take turns, each said one by one within
// a few seconds.
TEST(Message, WhilePlayingManyKindsShareOneBoundAndTheRestIsFolded)
{
    const int nKinds = 40;
    std::vector<std::string> asFormats;
    for (int k = 0; k < nKinds; ++k)
        asFormats.push_back("fxKind" + std::to_string(k) + " \"%s\" gives nothing");
    std::vector<std::vector<std::string>> aasSecond(9); // the lines of each second; the end of play last
    size_t nMet = 0;
    {
        rvPlayScope play;
        for (int f = 0; f < 32; ++f) // a frame every quarter of a second, for 8 s
        {
            testing::internal::CaptureStderr();
            rvPlayFrame(f * 0.25);
            for (int k = 0; k < nKinds; ++k)
                for (int r = 0; r < 3; ++r, ++nMet)
                    rvReport(rvMessageKind::Warning, asFormats[size_t(k)].c_str(),
                             std::to_string(nMet).c_str());
            for (const std::string& sLine : Lines(testing::internal::GetCapturedStderr()))
                aasSecond[size_t(f / 4)].push_back(sLine);
        }
        testing::internal::CaptureStderr();
    }
    aasSecond.back() = Lines(testing::internal::GetCapturedStderr());
    size_t nAccounted = 0;
    std::set<int> anOneByOne; // the kinds said in a line of their own
    for (size_t n = 0; n < aasSecond.size(); ++n)
    {
        SCOPED_TRACE(n);
        EXPECT_LE(aasSecond[n].size(), kMaxPlayLinesASecond + 1);
        for (const std::string& sLine : aasSecond[n])
        {
            const std::string sText = sLine.substr(std::string("morvane: warning: ").size());
            const size_t nFolded = sText.find(" more kinds, ");
            if (nFolded != std::string::npos)
            {
                EXPECT_EQ(&sLine, &aasSecond[n].back()) << "the fold ends its second";
                nAccounted += std::stoul(sText.substr(nFolded + 13));
                continue;
            }
            nAccounted += std::isdigit(static_cast<unsigned char>(sText[0])) ? std::stoul(sText) : 1;
            const size_t nKind = sText.find("fxKind");
            ASSERT_NE(nKind, std::string::npos) << sLine;
            anOneByOne.insert(std::stoi(sText.substr(nKind + 6)));
        }
    }
    EXPECT_EQ(nAccounted, nMet);
    EXPECT_EQ(anOneByOne.size(), size_t(nKinds));
}

// The play that follows a load does not say again a kind the load said (the player's loading pass
// and its frames): its others are counted, their line naming the load's first. A kind the load only
// folded is said as a first.
TEST(Message, APlayAfterALoadCountsTheKindsTheLoadSaid)
{
    const rvMessageKind W = rvMessageKind::Warning;
    const std::string sFirst = "fxCircle \"a\": no value";
    testing::internal::CaptureStderr();
    {
        rvTallyScope load;
        rvReport(W, "fxCircle \"%s\": no value", "a");
        for (char c = 'b'; c <= 'm'; ++c) // eleven kinds more, and one past those said
            rvReport(W, "k%c is bad", c);
    }
    const std::vector<std::string> asLoad = Lines(testing::internal::GetCapturedStderr());
    ASSERT_EQ(asLoad.size(), 13u);
    EXPECT_EQ(asLoad[0], "morvane: warning: " + sFirst);
    testing::internal::CaptureStderr();
    {
        rvPlayScope play;
        rvPlayFrame(0.0);
        rvReport(W, "fxCircle \"%s\": no value", "b");
        rvReport(W, "k%c is bad", 'b');
        rvReport(W, "k%c is bad", 'm');
        rvPlayFrame(1.0);
    }
    std::vector<std::string> asPlay = Lines(testing::internal::GetCapturedStderr());
    std::sort(asPlay.begin() + 1, asPlay.end()); // the counts in any turn
    const std::vector<std::string> asExpected = {
        "morvane: warning: km is bad",
        "morvane: warning: 1 more like it while playing, not said one by one (also \"b\"); the first: " +
            sFirst,
        "morvane: warning: 1 more like it while playing, not said one by one; the first: kb is bad",
    };
    EXPECT_EQ(asPlay, asExpected);
}

// A tally's cases while playing (texts the budget leaves empty as they come into their windows): the
// first said, the others said with their count, in the tally's words, at most every second.
TEST(Message, WhilePlayingATallysCasesAreCountedInItsWords)
{
    auto say = [](const std::string& sName)
    {
        return [sName](size_t n, const std::string& sAlso)
        { return std::to_string(n) + " empty, the first " + sName + sAlso; };
    };
    testing::internal::CaptureStderr();
    std::vector<std::string> asOut;
    {
        rvPlayScope play;
        rvPlayFrame(0.0);
        for (const char* pszName : {"\"t1\"", "\"t2\"", "\"t3\"", "\"t2\""})
            rvTally("empty", rvMessageKind::Warning, pszName, say(pszName));
        asOut.push_back(testing::internal::GetCapturedStderr());
        for (double fFrame : {0.5, 1.0})
        {
            testing::internal::CaptureStderr();
            rvPlayFrame(fFrame);
            asOut.push_back(testing::internal::GetCapturedStderr());
        }
        testing::internal::CaptureStderr();
        rvTally("empty", rvMessageKind::Warning, "\"t4\"", say("\"t4\""));
    }
    asOut.push_back(testing::internal::GetCapturedStderr());
    const std::vector<std::string> asExpected = {
        "morvane: warning: 1 empty, the first \"t1\"\n",
        "",
        "morvane: warning: 3 empty, the first \"t2\" (also \"t3\")\n",
        "morvane: warning: 1 empty, the first \"t4\"\n",
    };
    EXPECT_EQ(asOut, asExpected);
}

// Frames slower than a second whose share holds fewer counts than are due: the kinds take turns, so
// that none waits for ever behind the first ones.
TEST(Message, WhilePlayingTheKindsTakeTurnsWhenAFramesShareIsSpent)
{
    // A count line of a kind names 16 values of 130 bytes: about 2 kB, two to a frame's share.
    auto sayAll = []
    {
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i <= 16; ++i)
                rvReport(rvMessageKind::Warning, "\"%s\" is bad in k%d",
                         std::string(130, char('a' + i)).c_str(), k);
    };
    std::vector<std::vector<int>> aaCounted;
    {
        rvPlayScope play;
        testing::internal::CaptureStderr();
        rvPlayFrame(0.0);
        sayAll();
        testing::internal::GetCapturedStderr();
        for (double fFrame : {2.0, 4.0, 6.0})
        {
            testing::internal::CaptureStderr();
            rvPlayFrame(fFrame);
            aaCounted.emplace_back();
            const std::string sOut = testing::internal::GetCapturedStderr();
            for (size_t n = sOut.find(" more like it while playing"); n != std::string::npos;
                 n = sOut.find(" more like it while playing", n + 1))
                aaCounted.back().push_back(sOut[sOut.find('\n', n) - 1] - '0'); // its first's k
            sayAll();
        }
        testing::internal::CaptureStderr();
    }
    testing::internal::GetCapturedStderr();
    const std::vector<std::vector<int>> aaExpected = {{0, 1}, {2, 0}, {1, 2}};
    EXPECT_EQ(aaCounted, aaExpected);
}

// A load keeps the counts of as many rvTally keys as play does, however many it meets (200,000 keys
// held 122 MB): the cases of the keys past them are counted by the kinds their words make, as
// messages are, and the load's fold still counts every one of them.
TEST(Message, ALoadKeepsABoundedFewTallyKeysAndFoldsTheCasesOfTheOthers)
{
    const size_t nKeys = 200000;
    auto tally = [](size_t n)
    {
        rvTally("key " + std::to_string(n), rvMessageKind::Warning,
                [n](size_t nCount)
                { return "key " + std::to_string(n) + " met " + std::to_string(nCount) + "x"; });
    };
    std::string sDuring;
    size_t nKept = 0;
    testing::internal::CaptureStderr();
    {
        rvTallyScope load;
        for (int nPass = 0; nPass < 2; ++nPass)
            for (size_t n = 0; n < nKeys; ++n)
                tally(n);
        nKept = rvLoadKindsKept();
        sDuring = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
    }
    const std::vector<std::string> asEnd = Lines(testing::internal::GetCapturedStderr());
    // The keys kept, and the one kind the words of the others make ("key # met #x").
    EXPECT_EQ(nKept, rvMessageCounter::kMaxTallies + 1);
    EXPECT_EQ(rvLoadKindsKept(), 0u);
    EXPECT_EQ(sDuring, "");
    // The first twelve keys said with their count, the other kept keys and the others' kind folded:
    // every case counted once.
    std::vector<std::string> asExpected;
    for (size_t n = 0; n < kMaxKindsSaidALoad; ++n)
        asExpected.push_back("morvane: warning: key " + std::to_string(n) + " met 2x");
    const size_t nFoldedKeys = rvMessageCounter::kMaxTallies - kMaxKindsSaidALoad;
    asExpected.push_back("morvane: warning: ... and " + std::to_string(nFoldedKeys + 1) + " more kinds, " +
                         std::to_string(2 * (nKeys - kMaxKindsSaidALoad)) +
                         " faults, in the load, not said one by one");
    EXPECT_EQ(asEnd, asExpected);
}

namespace
{
// The lines play writes (their ends left out), by seconds of play: frames every 1 / nFramesASecond of
// a second, `say` run after each frame's start; the end of play is one more second.
std::vector<std::vector<std::string>> PlayedBySeconds(int nSeconds, int nFramesASecond,
                                                      const std::function<void(int nFrame)>& say)
{
    std::vector<std::vector<std::string>> aasSecond(size_t(nSeconds) + 1);
    auto take = [&aasSecond](size_t nSecond)
    {
        std::istringstream out(testing::internal::GetCapturedStderr());
        for (std::string sLine; std::getline(out, sLine);)
            aasSecond[nSecond].push_back(sLine);
    };
    {
        rvPlayScope play;
        for (int f = 0; f < nSeconds * nFramesASecond; ++f)
        {
            testing::internal::CaptureStderr();
            rvPlayFrame(double(f) / nFramesASecond);
            say(f);
            take(size_t(f / nFramesASecond));
        }
        testing::internal::CaptureStderr();
    }
    take(size_t(nSeconds));
    return aasSecond;
}
} // namespace

// Lines long enough that a second's bytes bound it before its lines do: each second ten new kinds
// whose firsts are 3 to 4 kB, met in every frame of it, their others naming other values. A second
// of play writes its lines one by one while fewer than kMaxPlayBytesASecond bytes are written (the
// last begun within goes out whole), then at most its fold line; the end of play as much.
TEST(Message, WhilePlayingASecondWritesAtMostItsBytesAndOneLineBegunWithin)
{
    const int nSeconds = 6, nFramesASecond = 10, nKindsASecond = 10;
    std::vector<std::string> asFormats;
    for (int k = 0; k < nSeconds * nKindsASecond; ++k)
        asFormats.push_back("fxLong" + std::to_string(k) + " \"%s\" is too long");
    const std::vector<std::vector<std::string>> aasSecond = PlayedBySeconds(
        nSeconds, nFramesASecond,
        [&](int nFrame)
        {
            const int nFirst = nFrame / nFramesASecond * nKindsASecond;
            for (int k = nFirst; k < nFirst + nKindsASecond; ++k)
                rvReport(
                    rvMessageKind::Warning, asFormats[size_t(k)].c_str(),
                    std::string(size_t(3000 + 100 * (k % nKindsASecond)), char('a' + nFrame % 26)).c_str());
        });
    size_t nReached = 0; // seconds that wrote their bytes' bound
    for (size_t n = 0; n < aasSecond.size(); ++n)
    {
        SCOPED_TRACE(n);
        size_t nBytes = 0, nBytesBeforeLast = 0, nOneByOne = 0;
        for (const std::string& sLine : aasSecond[n])
        {
            if (sLine.find(" more kinds, ") != std::string::npos)
            {
                EXPECT_EQ(&sLine, &aasSecond[n].back()) << "the fold ends its second";
                continue;
            }
            nBytesBeforeLast = nBytes;
            nBytes += sLine.size() + 1;
            ++nOneByOne;
        }
        EXPECT_LT(nBytesBeforeLast, kMaxPlayBytesASecond) << nBytes << " bytes in " << nOneByOne << " lines";
        nReached += nBytes >= kMaxPlayBytesASecond;
    }
    EXPECT_EQ(nReached, size_t(nSeconds));
}

// A frame's share (kMaxPlayBytesAFrame): a first begun while the frame has written fewer bytes goes
// out whole, also past the share; once the frame has written as many, the next first waits for a
// later frame (said at its start, under the same bound). Each frame begins a second of its own, so
// that only the frame's share holds them back.
TEST(Message, WhilePlayingAFrameBeginsALineOnlyBelowItsShare)
{
    const std::string sPrefix = "morvane: warning: ";
    // A message whose line is nBytes long, end included.
    auto text = [&sPrefix](size_t nBytes, char c) { return std::string(nBytes - sPrefix.size() - 1, c); };
    const struct
    {
        size_t nBytes;                     // of a, b and c
        std::vector<std::string> asFrames; // the lines each frame writes: a, b, c, then "d"
    } cases[] = {
        {kMaxPlayBytesAFrame - 1, {"ab", "cd", "", ""}},
        {kMaxPlayBytesAFrame, {"a", "b", "c", "d"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nBytes);
        std::vector<std::string> asFrames;
        {
            rvPlayScope play;
            for (int f = 0; f < 4; ++f)
            {
                testing::internal::CaptureStderr();
                rvPlayFrame(double(f));
                if (f == 0)
                    for (const std::string& sText :
                         {text(c.nBytes, 'a'), text(c.nBytes, 'b'), text(c.nBytes, 'c'), std::string("d")})
                        rvReport(rvMessageKind::Warning, "%s", sText.c_str());
                std::istringstream out(testing::internal::GetCapturedStderr());
                asFrames.emplace_back();
                for (std::string sLine; std::getline(out, sLine);)
                {
                    ASSERT_EQ(sLine.compare(0, sPrefix.size(), sPrefix), 0) << sLine;
                    EXPECT_TRUE(sLine.size() == sPrefix.size() + 1 || sLine.size() + 1 == c.nBytes)
                        << sLine.size();
                    asFrames.back() += sLine[sPrefix.size()];
                }
            }
        }
        EXPECT_EQ(asFrames, c.asFrames);
    }
}
