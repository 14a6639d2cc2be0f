#include "Watchparts/UsageMath.h"

#include "Hubcore/tests/IsolatedTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace watchparts;

TEST(UsageMath, LanLoadIsTakenIn64BitsAndCappedAt100)
{
    struct Case {
        uint64_t in, out, kbit;
        unsigned load;
    };
    const Case cases[] = {
        {640000, 640000, 10000, 100},  // a full 10 000 kbit/s line
        {320000, 320000, 10000, 50},
        {12799, 0, 10000, 0},
        {12800, 0, 10000, 1},
        {2000000, 2000000, 10000, 100},        // beyond the line's bandwidth
        {5, 0, 0, 100},                        // no bandwidth known: 1 byte/s of capacity
        {0, 0, 0, 0},
        {UINT64_MAX, UINT64_MAX, 10000, 100},  // would wrap in 32 or 64 bits
        {UINT64_MAX / 2, 0, UINT64_MAX / 128, 50},
        {3000000000ull, 0, 100000000, 23},     // 100 Gbit/s: the product passes 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanLoad(c.in, c.out, c.kbit), c.load) << c.in << " " << c.out << " " << c.kbit;
}

TEST(UsageMath, WanLoadIsMeasuredAgainstTheBusiestMomentSoFar)
{
    uint64_t peak = 0;
    EXPECT_EQ(WanLoad(0, 0, peak), 0u);
    EXPECT_EQ(WanLoad(3000, 1000, peak), 100u);  // the first traffic is the busiest yet
    EXPECT_EQ(WanLoad(1000, 1000, peak), 50u);
    EXPECT_EQ(peak, 4000u);
    EXPECT_EQ(WanLoad(UINT64_MAX, 1, peak), 100u);
    EXPECT_EQ(WanLoad(UINT64_MAX / 2, 0, peak), 49u);
}

TEST(UsageMath, TrayLevelFollowsTheAverageInSixSteps)
{
    struct Case {
        uint64_t sum;
        size_t tracks;
        int icons, level;
    };
    const Case cases[] = {
        {100, 2, 6, 2},  // one side at 100 %, the other at 0 %
        {19, 1, 6, 0},  {20, 1, 6, 1}, {39, 1, 6, 1}, {79, 1, 6, 3}, {99, 1, 6, 4}, {100, 1, 6, 5},
        {500, 2, 6, 5},  // loads above 100 stay on the top level
        {50, 0, 6, 0},   // no tracks
        {100, 1, 1, 0},  // too few icons
        {UINT64_MAX, 3, 6, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrayLevel(c.sum, c.tracks, c.icons), c.level) << c.sum << "/" << c.tracks;
}

using CallListFileTest = hub_test::IsolatedTest;

// The first router keeps the plain names for good; every further one has its own pair.
TEST_F(CallListFileTest, EachRouterHasItsOwnPair)
{
    EXPECT_EQ(CallListFile("Branch", 1), CString("CallList1.dtl"));
    EXPECT_EQ(CallListFile("Branch", 2), CString("CallList2.dtl"));
    EXPECT_EQ(CallListFile("Office", 1), CString("CallList1-Office.dtl"));
    EXPECT_EQ(CallListFile("Office", 2), CString("CallList2-Office.dtl"));
    EXPECT_EQ(CallListFile("Branch", 1), CString("CallList1.dtl"));
    EXPECT_EQ(CallListFile("../x.y", 1), CString("CallList1-___x_y.dtl"));
    EXPECT_TRUE(CallListFile("Office", 3).IsEmpty());
    EXPECT_TRUE(CallListFile("", 1).IsEmpty());
    EXPECT_TRUE(CallListFile(nullptr, 1).IsEmpty());
}

}  // namespace
