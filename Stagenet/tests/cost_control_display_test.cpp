// The cost control page on Qt's display (offscreen) with its time fields in 24- and 12-hour form:
// layout under the real font and a picture of each, and with the fields marked.
#include "CostTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TRELLAN_PAGE_DISPLAY("cost_control_display_test");

class CostControlDisplayTest : public cost_test::CostTest {
protected:
    CostControlDisplayTest() : CostTest(page_test::Display::Offscreen) {}
};

TEST_F(CostControlDisplayTest, ThePageAndItsTimeFieldsFitTheFrameInBothForms)
{
    for (bool twentyFour : {true, false}) {
        const std::string name = twentyFour ? "cost-control-24h" : "cost-control-12h";
        SCOPED_TRACE(name);
        Open(twentyFour);
        ASSERT_EQ(Current(), cost_test::kCostControl);
        ClickOnPage(CCostControlTopic::kRestrictTime);
        TimeField(CCostControlTopic::kStart).SetTime("07:30");
        TimeField(CCostControlTopic::kEnd).SetTime("18:00");
        Settle();
        auto problems = CheckLayout(name + "#3081");
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        std::string shot = Screenshot("Stagenet", name);
        ASSERT_FALSE(shot.empty());
        EXPECT_GT(std::filesystem::file_size(shot), 0u);

        Page()->SetErrorIndicator(CCostControlTopic::kStart, 1);
        Page()->SetErrorIndicatorRaw(CCostControlTopic::kEndIndicator, 0);
        problems = CheckLayout(name + "#3081 marked");
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        EXPECT_FALSE(Screenshot("Stagenet", name + "-marked").empty());
        TearDown();
        SetUp();
    }
}

}  // namespace
