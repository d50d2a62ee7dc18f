// The frame dump's size as MORVANE_FRAME_SIZE gives it: read whole, refused with its reason.
#include "../../bench/BenchFrameSize.h"

#include <gtest/gtest.h>

#include <string>

TEST(BenchFrameSize, TakesWxHWholeAndRefusesTheRestWithItsReason)
{
    const struct
    {
        const char* pszSize;
        int w, h;           // what is read, the 7x7 the reader starts from where refused
        const char* pszWhy; // the start of the reason, "" when taken
    } cases[] = {
        {"1280x720", 1280, 720, ""},
        {"17x9", 17, 9, ""},
        {"1x1", 1, 1, ""},
        {"4096x4096", 4096, 4096, ""},
        {"0017x09", 17, 9, ""},
        {"17x9junk", 7, 7,
         "is not WxH (two whole numbers of pixels, as 1280x720): it goes on after the height"},
        {"17x9 ", 7, 7, "is not WxH (two whole numbers of pixels, as 1280x720): it goes on"},
        {"17x9x3", 7, 7, "is not WxH (two whole numbers of pixels, as 1280x720): it goes on"},
        {"abc", 7, 7, "is not WxH"},
        {"", 7, 7, "is not WxH"},
        {"17", 7, 7, "is not WxH"},
        {"17x", 7, 7, "is not WxH"},
        {"x9", 7, 7, "is not WxH"},
        {"-1x5", 7, 7, "is not WxH"},
        {"5x-1", 7, 7, "is not WxH"},
        {"+5x5", 7, 7, "is not WxH"},
        {" 5x5", 7, 7, "is not WxH"},
        {"5 x5", 7, 7, "is not WxH"},
        {"5X5", 7, 7, "is not WxH"},
        {"0x0", 7, 7, "has a side of 0 pixels"},
        {"0x720", 7, 7, "has a side of 0 pixels"},
        {"1280x0", 7, 7, "has a side of 0 pixels"},
        {"8192x8192", 7, 7, "has a side larger than 4096 pixels"},
        {"4097x1", 7, 7, "has a side larger than 4096 pixels"},
        {"1x4097", 7, 7, "has a side larger than 4096 pixels"},
        // Past what an int holds: refused, not wrapped round to a size that looks fine.
        {"4294968576x720", 7, 7, "has a side larger than 4096 pixels"},
        {"99999999999999999999999x1", 7, 7, "has a side larger than 4096 pixels"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszSize);
        int w = 7, h = 7;
        const std::string why = rvBench::ReadFrameSize(c.pszSize, w, h);
        EXPECT_EQ(why.substr(0, std::string(c.pszWhy).size()), c.pszWhy);
        EXPECT_EQ(why.empty(), *c.pszWhy == '\0') << why;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}
