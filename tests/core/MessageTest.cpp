// Names read from files as messages show them, and cases counted over a load and said once.
#include "rvMessage.h"

#include <gtest/gtest.h>

#include <string>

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
        // Long names are cut after the bound, open at the end.
        {std::string(200, 'a'), "\"" + std::string(200, 'a') + "\""},
        {std::string(201, 'a'), "\"" + std::string(200, 'a') + "..."},
        {std::string(199, 'a') + std::string(5, '\0'), "\"" + std::string(199, 'a') + "\\u0000..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rvQuoted(c.sName), c.sShown);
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
