// The JSON reader's verdict on texts that are not one UTF-8 document, and the shortened values
// that messages show.
#include "Factory/rvJson.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
std::string Bytes(const char* p, size_t n)
{
    return std::string(p, n);
}

// The ASCII text t with each character widened to nWidth bytes, its own byte first (bLittle)
// or last, after the byte order mark bom.
std::string Widened(const std::string& t, int nWidth, bool bLittle, const std::string& bom = "")
{
    std::string s = bom;
    for (char c : t)
    {
        std::string ch(size_t(nWidth), '\0');
        ch[bLittle ? 0 : size_t(nWidth - 1)] = c;
        s += ch;
    }
    return s;
}

std::string Repeated(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}
} // namespace

TEST(JsonParse, TextsThatAreNotOneUtf8DocumentAreRefusedWithTheirReason)
{
    const std::string doc = "{\"a\":1}";
    const std::string bomUtf8 = "\xEF\xBB\xBF";
    const std::string bom16le = "\xFF\xFE", bom16be = "\xFE\xFF";
    const std::string bom32le = Bytes("\xFF\xFE\0\0", 4), bom32be = Bytes("\0\0\xFE\xFF", 4);
    const char* const kExtra = ": Extra non-whitespace after JSON value.";
    auto wide = [](const char* pszEncoding)
    { return std::string("line 1, column 1: the text is ") + pszEncoding + ", not UTF-8"; };
    struct Case
    {
        const char* pszWhat;
        std::string sText;
        std::string sReason; // empty: the text parses
    } cases[] = {
        {"plain", doc, ""},
        {"UTF-8 byte order mark", bomUtf8 + doc, ""},
        {"zero byte inside a string", Bytes("{\"a\":1,\"s\":\"x\0y\"}", 17), ""},
        {"zero byte after the document", doc + Bytes("\0garbage", 8),
         std::string("line 1, column 8") + kExtra},
        {"zero byte after blanks", doc + Bytes("\n  \0", 4), std::string("line 2, column 3") + kExtra},
        {"zero byte after a UTF-8 mark and a comment", bomUtf8 + doc + Bytes(" /* note */ \0{}", 15),
         std::string("line 1, column 20") + kExtra},
        {"UTF-16 LE with mark", Widened(doc, 2, true, bom16le), wide("UTF-16 little-endian")},
        {"UTF-16 BE with mark", Widened(doc, 2, false, bom16be), wide("UTF-16 big-endian")},
        {"UTF-16 LE", Widened(doc, 2, true), wide("UTF-16 little-endian")},
        {"UTF-16 BE", Widened(doc, 2, false), wide("UTF-16 big-endian")},
        {"UTF-16 LE of one digit", Widened("5", 2, true), wide("UTF-16 little-endian")},
        {"UTF-32 LE with mark", Widened(doc, 4, true, bom32le), wide("UTF-32 little-endian")},
        {"UTF-32 BE with mark", Widened(doc, 4, false, bom32be), wide("UTF-32 big-endian")},
        {"UTF-32 LE", Widened(doc, 4, true), wide("UTF-32 little-endian")},
        {"UTF-32 BE", Widened(doc, 4, false), wide("UTF-32 big-endian")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        std::istringstream in(c.sText);
        Json::Value root;
        std::string sError = "unset";
        const bool bParsed = rvJson::Parse(in, &root, &sError);
        EXPECT_EQ(bParsed, c.sReason.empty());
        EXPECT_EQ(sError, c.sReason.empty() ? "unset" : c.sReason);
        // What was read before trailing data is kept.
        if (c.sReason.find("UTF") == std::string::npos)
        {
            EXPECT_EQ(rvJson::Member(root, "a").asInt(), 1);
        }
    }
}

TEST(JsonShown, LongValuesAreCutOnACharacterOrEscapeBoundary)
{
    struct Case
    {
        const char* pszWhat;
        std::string sValue;
        std::string sShown;
    } cases[] = {
        {"short", "abc", "\"abc\""},
        {"40 bytes whole", std::string(38, 'a'), "\"" + std::string(38, 'a') + "\""},
        {"ASCII", std::string(50, 'a'), "\"" + std::string(36, 'a') + "..."},
        // The cut at byte 37 falls on the second byte of a two-byte character.
        {"two-byte characters", "x" + Repeated("\xC3\xA9", 30), "\"x" + Repeated("\xC3\xA9", 17) + "..."},
        {"two-byte characters, cut between", Repeated("\xC3\xA9", 30),
         "\"" + Repeated("\xC3\xA9", 18) + "..."},
        {"three-byte characters", Repeated("\xE6\xBC\xA2", 20), "\"" + Repeated("\xE6\xBC\xA2", 12) + "..."},
        {"four-byte characters", "xy" + Repeated("\xF0\x9F\x98\x80", 10),
         "\"xy" + Repeated("\xF0\x9F\x98\x80", 8) + "..."},
        // Control characters are written as six-byte escapes; backslashes as two.
        {"escape cut short", "ab" + std::string(10, '\x01'), "\"ab" + Repeated("\\u0001", 5) + "..."},
        {"escape whole at the cut", std::string(10, '\x01'), "\"" + Repeated("\\u0001", 6) + "..."},
        {"backslash escape cut short", "x" + std::string(30, '\\'), "\"x" + Repeated("\\\\", 17) + "..."},
        {"backslash escape whole at the cut", "xy" + std::string(30, '\\'),
         "\"xy" + Repeated("\\\\", 17) + "..."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(rvJson::Shown(Json::Value(c.sValue)), c.sShown);
    }
}

TEST(JsonShown, Utf8PrefixNeverEndsInsideACharacter)
{
    const std::string smiley = "\xF0\x9F\x98\x80";
    struct Case
    {
        std::string s;
        size_t nMax, nCut;
    } cases[] = {
        {"abc", 2, 2},
        {"abc", 3, 3},
        {"abc", 99, 3},
        {"a\xC3\xA9", 2, 1},
        {"a\xC3\xA9", 3, 3},
        {smiley + "a", 1, 0},
        {smiley + "a", 3, 0},
        {smiley + "a", 4, 4},
        {"\xC3\xA9", 0, 0},
        {std::string(5, '\x80'), 3, 3}, // stray continuation bytes: cut anywhere
        {"a" + std::string(4, '\x80'), 4, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rvJson::Utf8Prefix(c.s, c.nMax), c.nCut) << "\"" << c.s << "\" at " << c.nMax;
}

// A timeline's items parsed one by one give what the whole text gives, the same value or the same
// error at the same place in the whole text, and hear the stop check before each item; a text the
// scan cannot split is read whole (no check asked).
TEST(JsonParse, AListParsedInPartsReadsAsTheWholeText)
{
    static int s_nChecks = 0;
    static int s_nStopAt = 0;
    auto check = [] { return ++s_nChecks == s_nStopAt; };
    // An item nested as deep as the whole text's bound allows, and one level deeper.
    const std::string deepest = "{\"Items\": [" + std::string(998, '[') + std::string(998, ']') + "]}";
    const std::string tooDeep = "{\"Items\": [" + std::string(999, '[') + std::string(999, ']') + "]}";
    const struct
    {
        const char* text;
        int checks; // asked when nothing stops: one before each item read apart
    } cases[] = {
        {deepest.c_str(), 1},
        {tooDeep.c_str(), 1},
        {R"({"Items": [{"a": 1}, [2, {"b": "]}"}], "x\"]", 3, null]})", 5},
        {"\xEF\xBB\xBF{ \"Before\" : {\"Items\": [9]}, \"Items\":[ {\"s\":\"\\\\\"} ] , \"After\": [1, {}] }\n", 1},
        {R"({"Items": []})", 0},
        {R"({"Items": [{"a": 1}, {"a": }]})", 2},   // an item that does not parse: read whole, its error
        {R"({"Items": [{"a": 1}]} x)", 0},          // trailing data
        {R"({"Items": [1], "Items": [2]})", 0},     // the name twice
        {R"({"Items": {"a": 1}})", 0},              // not a list
        {R"(["Items", [1]])", 0},
        {"", 0},
    };
    for (const auto& c : cases)
    {
        Json::Value whole, parts;
        std::string wholeError = "-", partsError = "-";
        std::istringstream in(c.text);
        const bool wholeRead = rvJson::Parse(in, &whole, &wholeError);
        s_nChecks = 0;
        s_nStopAt = -1;
        bool stopped = true;
        EXPECT_EQ(rvJson::ParseListInParts(c.text, "Items", &parts, &partsError, check, &stopped), wholeRead) << c.text;
        EXPECT_FALSE(stopped) << c.text;
        EXPECT_EQ(parts, whole) << c.text;
        EXPECT_EQ(partsError, wholeError) << c.text;
        EXPECT_EQ(s_nChecks, c.checks) << c.text;
    }
    // A stop at the third check: two items read, the rest left.
    Json::Value root;
    s_nChecks = 0;
    s_nStopAt = 3;
    bool stopped = false;
    EXPECT_TRUE(rvJson::ParseListInParts(cases[2].text, "Items", &root, nullptr, check, &stopped));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(root["Items"].size(), 2u);
    EXPECT_EQ(s_nChecks, 3);
}
