// The JSON reader's verdict on texts that are not one UTF-8 document, and the shortened values
// that messages show.
#include "Factory/rvJson.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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

// The stop check inside an item is asked every so many bytes read.
const size_t s_nStopCheckBytesForTest = 64 * 1024;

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
        {"two UTF-8 byte order marks", bomUtf8 + bomUtf8 + doc,
         "line 1, column 1: a second byte order mark (EF BB BF): one may begin the text, no more"},
        // JSON has no raw control characters in a string: a zero byte there is one.
        {"zero byte inside a string", Bytes("{\"a\":1,\"s\":\"x\0y\"}", 17),
         "line 1, column 14: a raw control character (U+0000) in a string: JSON writes it as an escape"},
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
        // The reader's reason repeats the token it could not take: a number of 300 kB is cut.
        {"a long token that is no number", "{\"a\":1e" + std::string(300000, '9') + "}",
         "line 1, column 6: '1e" + std::string(397, '9') + "..."},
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
        if (c.sReason.find("Extra") != std::string::npos)
        {
            EXPECT_EQ(rvJson::Member(root, "a").asInt(), 1);
        }
    }
}

// The reader takes any bytes in a string and decodes a lone surrogate escape into an encoded
// surrogate (or joins a high one with whatever escape follows): each is named with its place.
TEST(JsonParse, TextThatIsNotUtf8IsRefusedWithItsPlace)
{
    const char* const kBad = "invalid UTF-8: ";
    struct Case
    {
        const char* pszWhat;
        std::string sText;
        std::string sReason; // empty: the text parses
    } cases[] = {
        {"overlong two bytes", "{\"a\":1,\n \"s\":\"x\xC0\x80\"}",
         std::string("line 2, column 8: ") + kBad + "an overlong encoding (C0 80)"},
        {"overlong three bytes", "[\"\xE0\x80\xAF\"]",
         std::string("line 1, column 3: ") + kBad + "an overlong encoding (E0 80 AF)"},
        {"past U+10FFFF", "[\"ab\xF4\x90\x80\x80\"]",
         std::string("line 1, column 5: ") + kBad + "a code point past U+10FFFF (F4 90 80 80)"},
        {"lead past U+10FFFF", "[\"\xF5\x80\x80\x80\"]",
         std::string("line 1, column 3: ") + kBad + "a code point past U+10FFFF (F5 80 80 80)"},
        {"never in UTF-8", "[\"\xFF\"]",
         std::string("line 1, column 3: ") + kBad + "a byte that is never in UTF-8 (FF)"},
        {"stray continuation", "[\"\xC3\xA9\xA9\"]",
         std::string("line 1, column 5: ") + kBad + "a continuation byte with no character to continue (A9)"},
        {"cut short", "[\"\xE2\x82\"]",
         std::string("line 1, column 3: ") + kBad + "a sequence cut short (E2 82)"},
        {"cut short at the end", "[1] \xF0\x9F",
         std::string("line 1, column 5: ") + kBad + "a sequence cut short (F0 9F)"},
        {"encoded surrogate", "{\"k\xED\xA0\x80\":1}",
         std::string("line 1, column 4: ") + kBad + "an encoded surrogate (ED A0 80)"},
        {"in a comment", "[1] /* \xC0\xAF */",
         std::string("line 1, column 8: ") + kBad + "an overlong encoding (C0 AF)"},
        {"lone low surrogate", "{\"a\":\n\"x\\udc00\"}",
         "line 2, column 3: \\udc00 is a low surrogate with no high surrogate before it"},
        {"high surrogate, then a letter", "[\"\\ud800A\"]",
         "line 1, column 3: \\ud800 is a high surrogate with no low surrogate after it"},
        {"high surrogate, then another escape", "[\"\\uD800\\u0041\"]",
         "line 1, column 3: \\uD800 is a high surrogate with no low surrogate after it"},
        {"high surrogate at the end", "[\"\\ud800\"]",
         "line 1, column 3: \\ud800 is a high surrogate with no low surrogate after it"},
        // The bytes are checked before the reader runs: a fault of encoding is named even after a
        // fault of the reader's.
        {"syntax error before", "{\"a\" 1, \"s\":\"\xC0\x80\"}",
         std::string("line 1, column 14: ") + kBad + "an overlong encoding (C0 80)"},
        {"raw tab in a string", "[\"a\tb\"]",
         "line 1, column 4: a raw control character (U+0009) in a string: JSON writes it as an escape"},
        {"raw line feed in a key", "{\"a\":1,\n\"b\nc\":2}",
         "line 2, column 3: a raw control character (U+000A) in a string: JSON writes it as an escape"},
        {"raw line feed after a backslash", "[\"a\\\n\"]",
         "line 1, column 5: a raw control character (U+000A) in a string: JSON writes it as an escape"},
        {"raw unit separator", "[\"\x1F\"]",
         "line 1, column 3: a raw control character (U+001F) in a string: JSON writes it as an escape"},
        {"control characters outside strings, escaped ones and DEL",
         "/* \x01 */ [\"\\u0001\\t\x7F\"] // \x02\n", ""},
        {"valid characters", "[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\\ud83d\\ude00\"]", ""},
        {"an escaped backslash before u", "[\"\\\\udc00\"]", ""},
        {"a surrogate escape in a comment", "/* \"\\udc00\" */ [1] // \"\\ud800\n", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        std::istringstream in(c.sText);
        Json::Value root;
        std::string sError = "unset";
        EXPECT_EQ(rvJson::Parse(in, &root, &sError), c.sReason.empty());
        EXPECT_EQ(sError, c.sReason.empty() ? "unset" : c.sReason);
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
        // What a terminal obeys (a C1 CSI, a bidi override) is escaped after the cut, which counts
        // the characters as the file holds them.
        {"terminal controls",
         "a\xC2\x9B"
         "b\xE2\x80\xAE",
         "\"a\\u009bb\\u202e\""},
        {"terminal controls, cut", Repeated("\xE2\x80\xAE", 20), "\"" + Repeated("\\u202e", 12) + "..."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        EXPECT_EQ(rvJson::Shown(Json::Value(c.sValue)), c.sShown);
    }
    Json::Value object(Json::objectValue);
    object["k\xE2\x81\xA6"] = "\xE2\x80\xA8";
    EXPECT_EQ(rvJson::Shown(object), "{\"k\\u2066\":\"\\u2028\"}");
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
// error at the same place in the whole text, and the same warnings, also with every container
// inside an item read child by child; they hear the stop check before each item; a text the lexer
// cannot split safely is read whole (no check asked).
TEST(JsonParse, AListParsedInPartsReadsAsTheWholeText)
{
    static int s_nChecks = 0;
    static int s_nStopAt = 0;
    auto check = [] { return ++s_nChecks == s_nStopAt; };
    // An item nested as deep as the whole text's bound allows, and one level deeper.
    const std::string deepest = "{\"Items\": [" + std::string(998, '[') + std::string(998, ']') + "]}";
    const std::string tooDeep = "{\"Items\": [" + std::string(999, '[') + std::string(999, ']') + "]}";
    const std::string bomTwice = "\xEF\xBB\xBF\xEF\xBB\xBF{\"Items\": [1]}";
    const struct
    {
        const char* text;
        int checks; // asked when nothing stops: one before each item read apart
    } cases[] = {
        {deepest.c_str(), 1},
        {tooDeep.c_str(), 1},
        {R"({"Items": [{"a": 1}, [2, {"b": "]}"}], "x\"]", 3, null]})", 5},
        {"\xEF\xBB\xBF{ \"Before\" : {\"Items\": [9]}, \"Items\":[ {\"s\":\"\\\\\"} ] , \"After\": [1, {}] "
         "}\n",
         1},
        {R"({"Items": []})", 0},
        {R"({"Items": [{"a": 1}, {"a": }]})", 2},       // an item that does not parse: read whole, its error
        {R"({"Items": [{"a": 1}]} x)", 0},              // trailing data
        {R"({"Items": [1], "Items": [2]})", 0},         // the name twice
        {R"({"Items": [1, 2], "It\u0065ms": [3]})", 0}, // the name twice, as decoded
        {R"({"Items": {"a": 1}})", 0},                  // not a list
        {R"(["Items", [1]])", 0},
        {"", 0},
        // A quote inside a block comment, then a line comment that holds the list's end.
        {"{\"Items\":[{\"a\":1 /* \" */ } // \"}, 2\n]}", 1},
        {"{\"Items\":[{\"a\":1 /* \" */ } // \"}, 2]}", 0},
        {"{\"Items\":[1 /* *, 2 // */\n]}", 1}, // a star alone does not end a block comment
        {R"({"Items":[{"a":1}, /* ] */ {"b":[2, /* } */ 3]} // ]
]})",
         2},
        // What the reader takes whole but not in parts, or refuses whole but not in parts.
        {"{\"Items\":[\xEF\xBB\xBF{\"a\":1}]}", 0}, // a byte order mark where an item begins
        {bomTwice.c_str(), 0},
        {R"({"Items" /* c */ : [1]})", 0}, // a comment between a key and its colon
        {R"({"Items": [{"a" /* c */ : 1}]})", 1},
        {R"({"Items": [1, ]})", 0}, // trailing commas
        {R"({"Items": [{"a": 1, }], "b": 2, })", 0},
        {R"({"Items": [ /* c */ ]})", 0}, // a comment in an empty list
        {R"({"Items": [{"a": [ /* c */ ]}, 2]})", 1},
        {R"({"Items": [{"a": 1 /* c */ , "a" : 2}, {"k\u0061": 1, "ka": [2]}]})", 2}, // keys written twice
        {R"({"Items": [{"a": 1 "b": 2}, 3 4, tr/* c */ue]})", 0},
    };
    for (size_t nSplitAbove : {rvJson::kSplitAbove, size_t(0)})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.text).substr(0, 80) +
                         (nSplitAbove ? "" : ", every container in parts"));
            Json::Value whole, parts;
            std::string wholeError = "-", partsError = "-";
            std::vector<std::string> wholeWarnings, partsWarnings;
            std::istringstream in(c.text);
            const bool wholeRead = rvJson::Parse(in, &whole, &wholeError, &wholeWarnings);
            s_nChecks = 0;
            s_nStopAt = -1;
            bool stopped = true;
            EXPECT_EQ(rvJson::ParseListInParts(c.text, "Items", &parts, &partsError, check, &stopped,
                                               &partsWarnings, nSplitAbove),
                      wholeRead);
            EXPECT_FALSE(stopped);
            EXPECT_EQ(parts, whole);
            EXPECT_EQ(partsError, wholeError);
            EXPECT_EQ(partsWarnings, wholeWarnings);
            EXPECT_EQ(s_nChecks, c.checks);

            // Elements handed on as they are read: put back in the list, in order, the whole text's
            // value; a text read whole hands nothing on that counts.
            Json::Value left;
            std::vector<Json::Value> handedOn;
            std::string handError = "-";
            std::vector<std::string> handWarnings;
            bool handed = true;
            EXPECT_EQ(rvJson::ParseListHandingElements(
                          c.text, "Items", &left, &handError, nullptr, &stopped, &handWarnings,
                          [&](Json::Value& element) { handedOn.push_back(std::move(element)); }, &handed,
                          nSplitAbove),
                      wholeRead);
            EXPECT_EQ(handError, wholeError);
            EXPECT_EQ(handWarnings, wholeWarnings);
            if (handed)
            {
                EXPECT_EQ(left["Items"], Json::Value(Json::arrayValue));
                for (Json::Value& element : handedOn)
                    left["Items"].append(std::move(element));
            }
            EXPECT_EQ(left, whole);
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

// The list's name compared as decoded, a quote in a comment, the list twice: what the whole text
// says, with the keys written twice named once each, with their places.
TEST(JsonParse, KeysWrittenTwiceAreNamedOnceWithTheirPlaces)
{
    const struct
    {
        const char* text;
        const char* items; // the list read, as compact JSON
        std::vector<std::string> warnings;
    } cases[] = {
        {"{\"Items\":[{\"a\":1},{\"b\":2}],\n \"It\\u0065ms\":[{\"c\":3}]}",
         R"([{"c":3}])",
         {"line 2, column 2: the key \"Items\" is written again in one object (first at line 1, column 2); "
          "the last one is used"}},
        {"{\"Items\":[{\"a\":1 /* \" */ } // \"}, 2\n]}", R"([{"a":1}])", {}},
        {R"({"Items":[1],"Items":[2],"Items":[3]})",
         "[3]",
         {"line 1, column 14: the key \"Items\" is written again in one object (first at line 1, column 2); "
          "the last one is used"}},
        // The same key in two objects is no fault; in one object, deeper, it is.
        {R"({"Items":[{"a":1},{"a":2,"b":{"a":3,"a":4}}]})",
         R"([{"a":1},{"a":2,"b":{"a":4}}])",
         {"line 1, column 37: the key \"a\" is written again in one object (first at line 1, column 31); "
          "the last one is used"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        Json::Value root;
        std::vector<std::string> warnings;
        bool stopped = false;
        ASSERT_TRUE(rvJson::ParseListInParts(c.text, "Items", &root, nullptr, nullptr, &stopped, &warnings));
        Json::StreamWriterBuilder compact;
        compact["indentation"] = "";
        EXPECT_EQ(Json::writeString(compact, root["Items"]), c.items);
        EXPECT_EQ(warnings, c.warnings);
    }
    // Past ten, the keys written twice are counted.
    std::string many = "{\"Items\":[";
    for (int i = 0; i < 12; ++i)
        many += std::string(i ? "," : "") + "{\"k\":1,\"k\":2}";
    many += "]}";
    Json::Value root;
    std::vector<std::string> warnings;
    bool stopped = false;
    ASSERT_TRUE(rvJson::ParseListInParts(many, "Items", &root, nullptr, nullptr, &stopped, &warnings));
    ASSERT_EQ(warnings.size(), 11u);
    EXPECT_EQ(warnings.back(), "2 more keys are written again in their objects");
}

// One huge item: its large containers are read child by child, the stop check asked inside it;
// a stop there leaves the item out.
TEST(JsonParse, AHugeItemHearsTheStopWithinIt)
{
    static int s_nChecks = 0;
    static int s_nStopAt = 0;
    auto check = [] { return ++s_nChecks == s_nStopAt; };
    std::string keys;
    for (int i = 0; i < 20000; ++i)
        keys += std::string(i ? "," : "") + "{\"x\":" + std::to_string(i) +
                ",\"y\":0.5,\"z\":" + std::to_string(-i) + "}";
    const std::string text =
        "{\"Items\":[{\"a\":1},{\"Class\":\"fxCircle\",\"_apAttribDrivers\":[{\"_Keys\":[" + keys +
        "]}]},{\"b\":2}]}";
    ASSERT_GT(text.size(), 2 * s_nStopCheckBytesForTest);
    std::istringstream in(text);
    Json::Value whole;
    ASSERT_TRUE(rvJson::Parse(in, &whole));
    Json::Value parts;
    bool stopped = true;
    s_nChecks = 0;
    s_nStopAt = -1;
    ASSERT_TRUE(
        rvJson::ParseListInParts(text, "Items", &parts, nullptr, check, &stopped, nullptr, 64 * 1024));
    EXPECT_FALSE(stopped);
    EXPECT_EQ(parts, whole);
    // One check before each item, and more inside the big one.
    EXPECT_GT(s_nChecks, 3 + 2);
    s_nStopAt = 3; // inside the big item
    s_nChecks = 0;
    ASSERT_TRUE(
        rvJson::ParseListInParts(text, "Items", &parts, nullptr, check, &stopped, nullptr, 64 * 1024));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(parts["Items"].size(), 1u);
}
