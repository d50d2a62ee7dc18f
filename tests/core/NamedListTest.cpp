#include "rvNamedList.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
rvNamedList ListOf(int nCount, int nRepeats = 1)
{
    rvNamedList list;
    for (int r = 0; r < nRepeats; ++r)
        for (int i = 0; i < nCount; ++i)
            list.Add("p" + std::to_string(i));
    return list;
}
} // namespace

TEST(NamedList, SaysEachDistinctEntryOnceTheFirstSixteenByName)
{
    struct Case
    {
        int nCount, nRepeats;
        size_t nFrom;
        const char* pszSaid;
    };
    const Case cases[] = {
        {0, 1, 0, ""},
        {1, 1, 0, "p0"},
        {1, 1, 1, ""},
        {2, 1, 0, "p0 and p1"},
        {3, 5, 0, "p0, p1 and p2"},
        {3, 1, 1, "p1 and p2"},
        {16, 1, 0, "p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14 and p15"},
        {17, 1, 0, "p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15 and 1 more"},
        {17, 1, 1, "p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15 and p16"},
        {100000, 2, 1,
         "p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, p16 and 99983 more"},
    };
    for (const Case& c : cases)
    {
        const rvNamedList list = ListOf(c.nCount, c.nRepeats);
        EXPECT_EQ(list.Said(c.nFrom), c.pszSaid) << c.nCount << " entries, " << c.nRepeats << " times";
        EXPECT_EQ(list.Count(), size_t(c.nCount));
        EXPECT_EQ(list.First(), c.nCount > 0 ? "p0" : "");
    }
}

TEST(NamedList, AddTellsANewEntryFromOneHeld)
{
    rvNamedList list;
    EXPECT_TRUE(list.Add("mesh 0 primitive 1"));
    EXPECT_FALSE(list.Add("mesh 0 primitive 1"));
    EXPECT_TRUE(list.Add("mesh 1 primitive 1"));
    EXPECT_TRUE(list.Holds("mesh 1 primitive 1"));
    EXPECT_FALSE(list.Holds("mesh 2 primitive 1"));
    EXPECT_EQ(list.Count(), 2u);
}

// Entries that differ by what they are (each names a line of its own) are kept by name while they
// are among the first and counted after: said as those added one by one are.
TEST(NamedList, DistinctEntriesAreNamedFirstAndCountedAfter)
{
    struct Case
    {
        int nCount;
        size_t nFrom;
        const char* pszSaid;
    };
    const Case cases[] = {
        {0, 0, ""},
        {1, 0, "line 0"},
        {2, 1, "line 1"},
        {17, 1,
         "line 1, line 2, line 3, line 4, line 5, line 6, line 7, line 8, line 9, line 10, line 11, "
         "line 12, line 13, line 14, line 15 and line 16"},
        {1000000, 0,
         "line 0, line 1, line 2, line 3, line 4, line 5, line 6, line 7, line 8, line 9, line 10, "
         "line 11, line 12, line 13, line 14, line 15 and 999984 more"},
    };
    for (const Case& c : cases)
    {
        rvNamedList list;
        for (int i = 0; i < c.nCount; ++i)
            list.AddDistinct("line " + std::to_string(i));
        EXPECT_EQ(list.Said(c.nFrom), c.pszSaid) << c.nCount;
        EXPECT_EQ(list.Count(), size_t(c.nCount));
        EXPECT_EQ(list.Empty(), c.nCount == 0);
        EXPECT_EQ(list.First(), c.nCount > 0 ? "line 0" : "");
    }
}
