// A timeline part that cannot be read, a stored value the item cannot take and a driver that
// cannot be made or is malformed: each is said once on stderr, naming the file, the item, the
// attribute and the reason, and the demo around it plays on.
#include "ArchiveFixture.h"
#include "Sequencer/rvSequence.h"
#include "TestClasses.h"
#include "rvMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A probe item named "bad" with the given members of "Properties" (after Name, Start and End
// unless they are given), followed by a good probe: a part holding one case.
std::string Part(const std::string& properties, bool bTimes = true)
{
    return SeqJson({"{ \"Class\" : \"fxProbe\", \"Properties\" : { \"Name\" : \"bad\"" +
                        std::string(bTimes ? ", \"Start\" : 0, \"End\" : 60" : "") + ", " + properties +
                        " } }",
                    ProbeJson("good", 0, 60)});
}

// The same with one driver of the given members.
std::string DriverPart(const std::string& driver)
{
    return Part("\"_apAttribDrivers\" : [ { " + driver + " } ]");
}

struct Case
{
    const char* pszWhat;
    std::string sPart;               // content of the part "Data/seq/case.seq"
    std::vector<std::string> asSaid; // pieces of the one message it must give
    int nItems;                      // items the part keeps
};

const char* const kNoun = "timeline \"Data/seq/case.seq\"";
const char* const kItem = "timeline \"Data/seq/case.seq\": item 0 (\"bad\", fxProbe): ";

std::vector<Case> Cases()
{
    const std::string valid = SeqJson({ProbeJson("good", 0, 60)});
    std::string utf16 = "\xff\xfe";
    for (char c : valid)
        utf16 += std::string(1, c) + '\0';
    return {
        // The JSON reader: the reader's reason and place; the part is refused whole.
        {"syntax error",
         "{\n  \"Items\" : [\n    { \"Class\" : \"fxProbe\" \"Properties\" : {} }\n  ]\n}\n",
         {kNoun, " is not valid JSON: line 3, column 27: Missing ',' or '}' in object declaration"},
         0},
        {"NaN literal",
         Part("\"FadeIn\" : NaN"),
         {kNoun, " is not valid JSON: line 3, column 93: Syntax error: value, object or array expected."},
         0},
        {"1e999 literal",
         Part("\"FadeIn\" : 1e999"),
         {kNoun, " is not valid JSON: line 3, column 93: '1e999' is not a number."},
         0},
        {"too deep",
         "{ \"Items\" :\n" + std::string(1200, '[') + std::string(1200, ']') + "}",
         {kNoun, " is not valid JSON: line 2, column 999: more than 1000 levels of nesting"},
         0},
        {"UTF-16",
         utf16,
         {kNoun, " is not valid JSON: line 1, column 1: the text is UTF-16 little-endian, not UTF-8"},
         0},
        {"trailing garbage",
         valid + "garbage\n",
         {kNoun, " is not valid JSON: line 6, column 1: Extra non-whitespace after JSON value."},
         0},
        {"trailing garbage after a zero byte",
         valid + std::string("\0garbage\n", 9),
         {kNoun, " is not valid JSON: line 6, column 1: Extra non-whitespace after JSON value."},
         0},
        {"not an object", "[ 1, 2 ]\n", {kNoun, " is not a JSON object"}, 0},
        {"Items not a list",
         "{ \"Items\" : 5 }\n",
         {kNoun, " has \"Items\" 5, not a list of effects; not loaded"},
         0},
        {"Items with a zero byte",
         "{ \"It\\u0000ems\" : [] }\n",
         {kNoun, " has no \"Items\" (its members: \"It\\u0000ems\"); not loaded"},
         0},
        {"no Items among many members",
         "{ \"m00\" : 0, \"m01\" : 0, \"m02\" : 0, \"m03\" : 0, \"m04\" : 0, \"m05\" : 0, \"m06\" : 0, "
         "\"m07\" : 0, \"m08\" : 0, \"m09\" : 0, \"m10\" : 0, \"m11\" : 0, \"m12\" : 0, \"m13\" : 0, \"m14\" "
         ": 0, \"m15\" : 0, \"m16\" : 0, \"m17\" : 0 }\n",
         {kNoun, " has no \"Items\" (its members: \"m00\", \"m01\", \"m02\", \"m03\", \"m04\", \"m05\", "
                 "\"m06\", \"m07\", \"m08\", \"m09\", \"m10\", \"m11\", \"m12\", \"m13\", \"m14\", \"m15\" "
                 "and 2 more); not loaded"},
         0},
        {"invalid UTF-8",
         "{\n  \"Items\" : [ { \"Class\" : \"fx\xC0\x80\" } ]\n}\n",
         {kNoun, " is not valid JSON: line 2, column 30: invalid UTF-8: an overlong encoding (C0 80)"},
         0},
        {"lone surrogate",
         "{\n  \"Items\" : [ { \"Class\" : \"fx\\udc00\" } ]\n}\n",
         {kNoun, " is not valid JSON: line 2, column 30: \\udc00 is a low surrogate with no high surrogate "
                 "before it"},
         0},
        {"raw control character in a string",
         "{\n  \"Items\" : [ { \"Class\" : \"fx\tProbe\" } ]\n}\n",
         {kNoun, " is not valid JSON: line 2, column 30: a raw control character (U+0009) in a string"},
         0},
        {"two byte order marks",
         "\xEF\xBB\xBF\xEF\xBB\xBF" + valid,
         {kNoun, " is not valid JSON: line 1, column 1: a second byte order mark (EF BB BF)"},
         0},
        // Keys written twice: the last one counts, each is named once with its place.
        {"Items twice, the second escaped",
         "{ \"Items\" : [ " + ProbeJson("first", 0, 60) + " ],\n  \"It\\u0065ms\" : [ " +
             ProbeJson("good", 0, 60) + " ] }\n",
         {kNoun, ": line 2, column 3: the key \"Items\" is written again in one object (first at line 1, "
                 "column 3); the last one is used"},
         1},
        {"a property twice",
         Part("\"FadeIn\" : 0.5, \"FadeIn\" : 0.25"),
         {kNoun, ": line 3, column ", ": the key \"FadeIn\" is written again in one object"},
         2},
        {"no items", "{ \"Items\" : [] }\n", {kNoun, " has no items; it plays nothing"}, 0},

        // The factory: the item is skipped, the class named whole.
        {"class with a zero byte",
         SeqJson({"{ \"Class\" : \"fxProbe\\u0000x\", \"Properties\" : {} }", ProbeJson("good", 0, 60)}),
         {kNoun, ": item 0: effect class \"fxProbe\\u0000x\" is unknown; skipped"},
         1},
        {"no class",
         SeqJson({"{ \"Properties\" : {} }", ProbeJson("good", 0, 60)}),
         {kNoun, ": item 0: the effect class is missing (no \"Class\"); skipped"},
         1},

        // The attribute loader: the value is skipped, the item kept.
        {"wrong JSON type",
         Part("\"FadeIn\" : 0.5, \"End\" : \"900\"", false),
         {kItem, "attribute \"End\": \"900\" is not an integer; the attribute keeps its value"},
         2},
        // A whole number an integer attribute cannot hold is named as past its range; a fraction
        // is no integer.
        {"a whole real past the int range",
         Part("\"FadeIn\" : 0.5, \"End\" : 1000000000000.0", false),
         {kItem, "attribute \"End\": 1000000000000.0 is past the attribute's range (an integer from "
                 "-2147483648 to 2147483647); the attribute keeps its value"},
         2},
        {"a whole number below the int range",
         Part("\"FadeIn\" : 0.5, \"End\" : -3000000000", false),
         {kItem, "attribute \"End\": -3000000000 is past the attribute's range (an integer from "
                 "-2147483648 to 2147483647); the attribute keeps its value"},
         2},
        {"past even an unsigned 64-bit integer",
         Part("\"FadeIn\" : 0.5, \"End\" : 1e20", false),
         {kItem, "attribute \"End\": 1e+20 is past the attribute's range"},
         2},
        {"a fraction",
         Part("\"FadeIn\" : 0.5, \"End\" : 2.5", false),
         {kItem, "attribute \"End\": 2.5 is not an integer; the attribute keeps its value"},
         2},
        {"properties not an object",
         SeqJson({"{ \"Class\" : \"fxProbe\", \"Properties\" : [ \"bad\" ] }", ProbeJson("good", 0, 60)}),
         {"timeline \"Data/seq/case.seq\": item 0 (\"fxProbe\", fxProbe): \"Properties\" is not an object; "
          "every "
          "attribute keeps its value"},
         2},
        {"no such attribute",
         Part("\"Radius\" : 3"),
         {kItem, "the class has no attribute \"Radius\"; its value is skipped"},
         2},
        {"zero bytes in the name and the key",
         SeqJson({"{ \"Class\" : \"fxProbe\", \"Properties\" : { \"Name\" : \"b\\u0000ad\", "
                  "\"Fade\\u0000In\" : 3 } }",
                  ProbeJson("good", 0, 60)}),
         {kNoun,
          ": item 0 (\"b\\u0000ad\", fxProbe): the class has no attribute \"Fade\\u0000In\"; its value is "
          "skipped"},
         2},
        {"start after end",
         Part("\"Start\" : 300, \"End\" : 100", false),
         {kItem, "starts after it ends (Start 300, End 100 frames); it never plays"},
         2},
        {"end at the start",
         Part("\"Start\" : 60, \"End\" : 60", false),
         {kItem, "ends where it starts (Start 60, End 60 frames); it never plays"},
         2},
        // A number that is not finite, as a string or past the float range: named as a value the
        // attribute cannot take.
        {"NaN as a string",
         Part("\"FadeIn\" : \"NaN\""),
         {kItem, "attribute \"FadeIn\": \"NaN\" is not a finite number; the attribute keeps its value"},
         2},
        {"nan as a string",
         Part("\"FadeOut\" : \"nan\""),
         {kItem, "attribute \"FadeOut\": \"nan\" is not a finite number; the attribute keeps its value"},
         2},
        {"infinity as a string",
         Part("\"FadeIn\" : \"Infinity\""),
         {kItem, "attribute \"FadeIn\": \"Infinity\" is not a finite number; the attribute keeps its value"},
         2},
        {"-inf as a string",
         Part("\"TimeScale\" : \"-inf\""),
         {kItem, "attribute \"TimeScale\": \"-inf\" is not a finite number; the attribute keeps its value"},
         2},
        {"past the float range",
         Part("\"FadeIn\" : -1e39"),
         {kItem,
          "attribute \"FadeIn\": -9.9999999999999994e+38 is not a finite number; the attribute keeps its "
          "value"},
         2},

        // The driver loader: the driver is dropped or mended, the item kept.
        {"unknown driver type",
         DriverPart("\"_eType\" : 99, \"_attribName\" : \"FadeIn\""),
         {kItem, "driver 0 on \"FadeIn\": driver type 99 is unknown (1 to 7 are); dropped"},
         2},
        {"driver type past the last",
         DriverPart("\"_eType\" : 8, \"_attribName\" : \"FadeIn\""),
         {kItem, "driver 0 on \"FadeIn\": driver type 8 is unknown (1 to 7 are); dropped"},
         2},
        {"driver type none",
         DriverPart("\"_eType\" : 0, \"_attribName\" : \"FadeIn\""),
         {kItem, "driver 0 on \"FadeIn\": driver type 0 is unknown (1 to 7 are); dropped"},
         2},
        {"driver on a string",
         DriverPart("\"_eType\" : 2, \"_attribName\" : \"Name\""),
         {kItem, "driver 0 on \"Name\": only a boolean, integer or number attribute can be driven; dropped"},
         2},
        {"driver on no attribute",
         DriverPart("\"_eType\" : 2, \"_attribName\" : \"Radius\""),
         {kItem, "driver 0 on \"Radius\": the class has no such attribute; dropped"},
         2},
        {"driver on a name with a zero byte",
         DriverPart("\"_eType\" : 2, \"_attribName\" : \"Fade\\u0000In\""),
         {kItem, "driver 0 on \"Fade\\u0000In\": the class has no such attribute; dropped"},
         2},
        {"driver naming nothing",
         DriverPart("\"_eType\" : 2"),
         {kItem, "driver 0 names no attribute (\"_attribName\" is not a string); dropped"},
         2},
        {"bad interpolation",
         DriverPart("\"_eType\" : 1, \"_attribName\" : \"FadeIn\", \"_eInterpolation\" : 9, "
                    "\"_aKeys\" : [ { \"x\" : 0, \"y\" : 1 } ]"),
         {kItem, "driver 0 on \"FadeIn\": interpolation 9 is not one of 0 to 7; EasyInOut is used"},
         2},
        {"malformed key",
         DriverPart("\"_eType\" : 1, \"_attribName\" : \"FadeIn\", "
                    "\"_aKeys\" : [ { \"x\" : 0, \"y\" : 1 }, { \"x\" : \"soon\", \"y\" : 2 } ]"),
         {kItem, "driver 0 on \"FadeIn\": key 1 {\"x\":\"soon\",\"y\":2} has no finite time \"x\" and value "
                 "\"y\"; dropped"},
         2},
        {"key value not finite",
         DriverPart("\"_eType\" : 1, \"_attribName\" : \"FadeIn\", "
                    "\"_aKeys\" : [ { \"x\" : 0, \"y\" : 1 }, { \"x\" : 1, \"y\" : \"Infinity\" } ]"),
         {kItem,
          "driver 0 on \"FadeIn\": key 1: value \"Infinity\" is not a finite number; the key is dropped"},
         2},
        {"expression that does not parse",
         DriverPart("\"_eType\" : 5, \"_attribName\" : \"FadeIn\", \"_sExpression\" : \"((((1+\""),
         {kItem, "driver 0 on \"FadeIn\": expression \"((((1+\" does not compile: ",
          "; the attribute keeps its value"},
         2},
        {"unknown function",
         DriverPart("\"_eType\" : 5, \"_attribName\" : \"FadeIn\", \"_sExpression\" : \"foo(x)\""),
         {kItem,
          "driver 0 on \"FadeIn\": expression \"foo(x)\" does not compile: Unexpected token \"foo\" found at "
          "position 0; the attribute keeps its value"},
         2},
        // A formula whose result is not a finite number: named once, however many frames it plays.
        {"formula 0/0",
         DriverPart("\"_eType\" : 5, \"_attribName\" : \"FadeIn\", \"_sExpression\" : \"0/0\""),
         {"fxProbe \"bad\": driver on \"FadeIn\": expression \"0/0\" gives NaN at x = ",
          ", not a finite number; the attribute keeps its value"},
         2},
        {"formula sqrt(-1)",
         DriverPart("\"_eType\" : 5, \"_attribName\" : \"FadeIn\", \"_sExpression\" : \"sqrt(-1) + x\""),
         {"fxProbe \"bad\": driver on \"FadeIn\": expression \"sqrt(-1) + x\" gives NaN at x = "},
         2},
        {"formula 1/0",
         DriverPart("\"_eType\" : 5, \"_attribName\" : \"FadeOut\", \"_sExpression\" : \"1/0\""),
         {"fxProbe \"bad\": driver on \"FadeOut\": expression \"1/0\" gives infinity at x = "},
         2},
        {"formula -1/0",
         DriverPart("\"_eType\" : 5, \"_attribName\" : \"FadeIn\", \"_sExpression\" : \"-1/0\""),
         {"fxProbe \"bad\": driver on \"FadeIn\": expression \"-1/0\" gives -infinity at x = "},
         2},
        {"formula past the float range",
         DriverPart("\"_eType\" : 5, \"_attribName\" : \"FadeIn\", \"_sExpression\" : \"1e300 * (x + 1)\""),
         {"fxProbe \"bad\": driver on \"FadeIn\": expression \"1e300 * (x + 1)\" gives a number past the "
          "float "
          "range at x = "},
         2},
        {"unknown variable",
         DriverPart("\"_eType\" : 5, \"_attribName\" : \"FadeIn\", \"_sExpression\" : \"gain * x\", "
                    "\"nVarCount\" : 1, \"Vars\" : [ { \"name\" : \"gian\", \"value\" : 2 } ]"),
         {kItem, "driver 0 on \"FadeIn\": expression \"gain * x\" reads \"gain\", which is not one of its "
                 "variables; it reads as 0"},
         2},
    };
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
} // namespace

TEST(TimelineInputMessages, EachCaseIsSaidOnceAndTheDemoPlaysOn)
{
    RegisterTestClasses();
    const std::vector<Case> cases = Cases();
    // One archive for the process: case i is the part "case<i>.seq" of the demo "main<i>.seq",
    // renamed in the messages to the one name the table expects.
    std::map<std::string, std::string> files;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const std::string n = std::to_string(i);
        files["Data/seq/main" + n + ".seq"] =
            SeqJson({NestedJson("part", "Data/seq/case" + n + ".seq", 0, 600), ProbeJson("after", 0, 600)});
        files["Data/seq/case" + n + ".seq"] = cases[i].sPart;
    }
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(dir, files));

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.pszWhat);
        const std::string n = std::to_string(i);
        testing::internal::CaptureStderr();
        {
            rvSequence main(false);
            ASSERT_TRUE(main.LoadSequence("Data/seq/main" + n + ".seq", true));
            fxSequence* part = static_cast<fxSequence*>(main._apEffects[0]);
            fxProbe* after = static_cast<fxProbe*>(main._apEffects[1]);
            EXPECT_EQ(part->_Sequence.ItemCount(), c.nItems);
            main._bPlaying = true;
            for (fxBase* fx : main._apEffects)
                fx->SetState(State_SequenceStarted);
            for (int frame = 0; frame < 30; ++frame)
                main.Update(1.f / 60.f);
            EXPECT_EQ(after->_nRenders, 30); // the demo plays on
            if (c.nItems > 0)
            {
                fxProbe* good = static_cast<fxProbe*>(part->_Sequence._apEffects[c.nItems - 1]);
                EXPECT_STREQ(good->_sName.c_str(), "good");
                EXPECT_GT(good->_nRenders, 0);
            }
            main.Clear();
        }
        std::string err = testing::internal::GetCapturedStderr();
        for (size_t at; (at = err.find("case" + n + ".seq")) != std::string::npos;)
            err.replace(at, 4 + n.size() + 4, "case.seq");
        const std::vector<std::string> lines = Lines(err);
        ASSERT_EQ(lines.size(), 1u) << err;
        for (const std::string& piece : c.asSaid)
            EXPECT_NE(lines[0].find(piece), std::string::npos) << "\"" << piece << "\" not in: " << lines[0];
        EXPECT_EQ(lines[0].rfind("morvane: ", 0), 0u) << lines[0];
    }
}

// A fault that many items share is said once, in full, and counted: the count comes at the end of
// the load with the first one and the values the others name; faults of other kinds are each
// named, in a nested part too.
TEST(TimelineInputMessages, EachKindOfFaultIsSaidOnceWithItsCount)
{
    RegisterTestClasses();
    std::vector<std::string> items;
    for (int i = 0; i < 300; ++i)
        items.push_back(i % 3 == 0   ? "{}"
                        : i % 3 == 1 ? "{ \"Class\" : \"fxGone" + std::to_string(i) + "\" }"
                                     : "{ \"Class\" : \"fxProbe\", \"Properties\" : { \"Name\" : \"p" +
                                           std::to_string(i) + "\", \"FadeIn\" : \"soon\" } }");
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(
        dir,
        {{"Data/seq/many.seq", SeqJson(items)},
         {"Data/seq/main.seq", SeqJson({"{}", NestedJson("part", "Data/seq/many.seq", 0, 600), "{}"})}}));
    testing::internal::CaptureStderr();
    {
        rvSequence main(false);
        EXPECT_TRUE(main.LoadSequence("Data/seq/main.seq", true));
        main.Clear();
    }
    const std::string sMain =
        "timeline \"Data/seq/main.seq\": item 0: the effect class is missing (no \"Class\"); "
        "skipped";
    const std::string sGone =
        "timeline \"Data/seq/many.seq\": item 1: effect class \"fxGone1\" is unknown; skipped";
    const std::string sSoon =
        "timeline \"Data/seq/many.seq\": item 2 (\"p2\", fxProbe): attribute \"FadeIn\": "
        "\"soon\" is not a number; the attribute keeps its value";
    // The count names what the others name besides the first: the other timeline, each other class,
    // each other item's name, and the place of each item without a name (the first sixteen, then
    // how many more).
    const std::string sCount = " more like it in the load, not said one by one";
    // (also <sBefore>, <entry(nFirst)>, <entry(nFirst + 3)> ... sixteen in all, and nMore more)
    auto named =
        [](const std::string& sBefore, int nFirst, const std::function<std::string(int)>& entry, int nMore)
    {
        std::string s = " (also " + sBefore;
        for (int i = nFirst, n = sBefore.empty() ? 0 : 2; n < 16; i += 3, ++n)
            s += (n ? ", " : "") + entry(i);
        return s + " and " + std::to_string(nMore) + " more); the first: ";
    };
    auto place = [](int i) { return "(\"Data/seq/many.seq\", item " + std::to_string(i) + ")"; };
    auto gone = [](int i) { return "(item " + std::to_string(i) + ", \"fxGone" + std::to_string(i) + "\")"; };
    auto name = [](int i) { return "\"p" + std::to_string(i) + "\""; };
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvane: warning: " + sMain + "\nmorvane: warning: " + sGone + "\nmorvane: warning: " + sSoon +
                  "\nmorvane: warning: 101" + sCount + named("item 2, \"Data/seq/many.seq\"", 3, place, 85) +
                  sMain + "\nmorvane: warning: 99" + sCount + named("", 4, gone, 83) + sGone +
                  "\nmorvane: warning: 99" + sCount + named("", 5, name, 83) + sSoon + "\n");
}

// A value that is not finite, stored or from a formula, leaves the attribute as it was: finite.
// Each is named, by its item.
TEST(TimelineInputMessages, ValuesThatAreNotFiniteLeaveTheAttributeAsItWas)
{
    RegisterTestClasses();
    const auto item = [](const std::string& name, const std::string& properties)
    {
        return "{ \"Class\" : \"fxProbe\", \"Properties\" : { \"Name\" : \"" + name +
               "\", \"Start\" : 0, \"End\" : 600, " + properties + " } }";
    };
    const auto formula = [&](const std::string& name, const std::string& text)
    {
        return item(name, "\"FadeOut\" : 0.5, \"_apAttribDrivers\" : [ { \"_eType\" : 5, \"_attribName\" : "
                          "\"FadeOut\", \"_sExpression\" : \"" +
                              text + "\" } ]");
    };
    const float fDefault = fxBase(fxProbe::GetDescriptor())._fFadeOut;
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(
        dir,
        {{"Data/seq/values.seq",
          SeqJson({item("s-nan", "\"FadeOut\" : \"NaN\""), item("s-inf", "\"FadeOut\" : \"inf\""),
                   item("s-minus-inf", "\"FadeOut\" : \"-Infinity\""), item("s-big", "\"FadeOut\" : 1e39"),
                   formula("f-nan", "0/0"), formula("f-inf", "1/0"), formula("f-minus-inf", "-1/0"),
                   formula("f-sqrt", "sqrt(-1)"), formula("f-zero", "1/(x - x)")})}}));
    testing::internal::CaptureStderr();
    rvSequence seq(false);
    ASSERT_TRUE(seq.LoadSequence("Data/seq/values.seq", true));
    seq._bPlaying = true;
    for (fxBase* fx : seq._apEffects)
        fx->SetState(State_SequenceStarted);
    for (int frame = 0; frame < 10; ++frame)
        seq.Update(1.f / 60.f);
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
    // The stored values: "NaN" said, "inf" and "-Infinity" counted with it and named on its count's
    // line, 1e39 (a number, another kind) said; each formula said.
    EXPECT_EQ(lines.size(), 8u) << testing::PrintToString(lines);
    ASSERT_EQ(seq.ItemCount(), 9);
    for (fxBase* fx : seq._apEffects)
    {
        SCOPED_TRACE(fx->_sName);
        EXPECT_EQ(fx->_fFadeOut, fx->_sName[0] == 's' ? fDefault : 0.5f);
        const std::string sNamed = rvQuoted(fx->_sName);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& line)
                                { return line.find(sNamed) != std::string::npos; }));
    }
    seq.Clear();
}

// Names and values that hold what a terminal obeys beyond ASCII (a C1 CSI, NEL, bidi overrides,
// isolates and marks, line and paragraph separators, a byte order mark) or what shows as nothing
// (tag characters, the Mongolian vowel separator, annotation marks) are named on stderr with each of
// them escaped, wherever the load names them: a class, an item's name, an attribute's key, a value
// shown whole, a driver's attribute and formula, a nested timeline's file, a key written twice.
TEST(TimelineInputMessages, NamesPutNothingATerminalObeysOnStderr)
{
    RegisterTestClasses();
    const char* const pszMarks = "\\u009b2J\\u0085\\u202e\\u2066\\u200f\\u061c\\u2028\\u2029\\ufeff";
    const std::string h(pszMarks);
    // And in names, what shows nothing: tag characters, the Mongolian vowel separator, annotation
    // marks (a value shown whole is cut after 40 bytes: it holds the first marks only).
    const std::string m = h + "\\udb40\\udc01\\udb40\\udc7f\\u180e\\ufff9\\ufffb";
    const auto probe = [&](const std::string& properties) {
        return "{ \"Class\" : \"fxProbe\", \"Properties\" : { \"Name\" : \"n" + m + "\", " + properties +
               " } }";
    };
    const auto driver = [&](const std::string& members)
    { return probe("\"_apAttribDrivers\" : [ { " + members + " } ]"); };
    rvTest::TempWorkDir dir;
    ASSERT_TRUE(rvTest::BuildArchive(
        dir,
        {{"Data/seq/names.seq",
          SeqJson({"{ \"Class\" : \"fx" + m + "\" }", "{ \"Class\" : \"fx" + m + "\" }",
                   probe("\"Fade" + m + "\" : 3"), probe("\"FadeIn\" : \"" + h + "\""),
                   probe("\"FadeIn\" : { \"k" + h + "\" : [ \"" + h + "\" ] }"),
                   driver("\"_eType\" : 2, \"_attribName\" : \"A" + m + "\""),
                   driver("\"_eType\" : 5, \"_attribName\" : \"FadeIn\", \"_sExpression\" : \"" + m + "x\""),
                   probe("\"FadeOut\" : 1, \"FadeOut" + m + "\" : 2, \"FadeOut" + m + "\" : 3"),
                   NestedJson("s" + m, "Data/seq/" + m + ".seq", 0, 60), ProbeJson("good", 0, 60)})}}));
    testing::internal::CaptureStderr();
    {
        rvSequence seq(false);
        EXPECT_TRUE(seq.LoadSequence("Data/seq/names.seq", true));
        seq.Clear();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_GE(Lines(err).size(), 9u) << err;
    for (const char* pszRaw :
         {"\xC2\x9B", "\xC2\x85", "\xE2\x80\xAE", "\xE2\x81\xA6", "\xE2\x80\x8F", "\xD8\x9C", "\xE2\x80\xA8",
          "\xE2\x80\xA9", "\xEF\xBB\xBF", "\x1b", "\xF3\xA0\x80\x81", "\xF3\xA0\x81\xBF", "\xE1\xA0\x8E",
          "\xEF\xBF\xB9", "\xEF\xBF\xBB"})
        EXPECT_EQ(err.find(pszRaw), std::string::npos) << testing::PrintToString(pszRaw) << " in:\n" << err;
    // Each part is named, escaped as the file writes it.
    for (const std::string& sNamed :
         {"\"fx" + m + "\"", "\"n" + m + "\"", "\"Fade" + m + "\"", "\"" + h + "\"",
          "{\"k" + h + "\":[\"" + h.substr(0, 6), "\"A" + m + "\"", "\"" + m + "x\"",
          "\"FadeOut" + m.substr(0, 12), "\"Data/seq/" + m + ".seq\""})
        EXPECT_NE(err.find(sNamed), std::string::npos) << sNamed << " not in:\n" << err;
}
