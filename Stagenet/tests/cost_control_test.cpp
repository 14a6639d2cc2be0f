// The cost control page in the real host and frame, headless: when it applies, what it shows, its
// checks, and what it writes: the KVT settings, multilink on the BRI connection and one time-range
// service.
#include "CostTestSupport.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/TimeRangeAccListService.h"

#include <gtest/gtest.h>

namespace {

using cost_test::CostTest;
using cost_test::kCostControl;
using page_test::Family;
constexpr const char* kEnd = "PageHarness\\End";
constexpr int kStart = CCostControlTopic::kStart, kEndTime = CCostControlTopic::kEnd;

// Reads back from the router model what the page wrote, so the tests compare stored results and
// not only what is on screen. Open has to run before Multilink, because it finds the PPP
// connection kept in m_dialer.
class CostControlTest : public CostTest {
protected:
    CKVTSettings& Kvt()
    {
        CKVTSettings* kvt = nullptr;
        RouterData().GetKVTSettings(&kvt);
        return *kvt;
    }
    // Takes the getter as a member pointer so both times share one zero-filled buffer; a getter
    // that writes nothing reads as an empty text.
    std::string KvtTime(HRESULT (CKVTSettings::*get)(char*, unsigned long))
    {
        char text[101] = {};
        (Kvt().*get)(text, sizeof text);
        return text;
    }
    int RangeServices()
    {
        int count = 0;
        RouterData().GetNumberOfServices(&count, SERVICE_TIMERANGEACCLIST);
        return count;
    }
    // Looks at the first service only, so the tests pair it with RangeServices to show there is no
    // second one. A missing service gives "(none)", which fails a comparison readably.
    std::string RangeTimes()
    {
        CService* service = nullptr;
        if (FAILED(RouterData().GetService(&service, SERVICE_TIMERANGEACCLIST, 0)))
            return "(none)";
        CString start, end;
        auto* range = dynamic_cast<CTimeRangeAccListService*>(service);
        range->GetStartTime(start);
        range->GetEndTime(end);
        return start.Str() + "-" + end.Str();
    }
    // Starts at -1 so that a getter that leaves the value alone matches neither 0 nor 1.
    int Multilink()
    {
        int on = -1;
        m_dialer->GetMultiLink(&on);
        return on;
    }
    bool Marked(int indicator) { return Page()->GetDlgItem(indicator)->IsWindowVisible() != FALSE; }
};

TEST_F(CostControlTest, OnlyAWrenRouterWithABriInterfaceShowsThePage)
{
    // The second and third cases each change one condition of the first, so each condition is
    // shown to be needed on its own.
    const struct {
        const char* name;
        Family family;
        bool bri;
        bool shown;
    } cases[] = {
        {"Wren with BRI", Family::Wren, true, true},
        {"Wren without BRI", Family::Wren, false, false},
        {"Heron with BRI", Family::Heron, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(true, c.family, c.bri);
        // Landing on the harness's end page means the wizard passed the cost page by.
        EXPECT_EQ(Current(), c.shown ? kCostControl : kEnd);
        // Renews the fixture inside one test, since Open adds interfaces to the router model and
        // the next case must start without them.
        TearDown();
        SetUp();
    }
}

TEST_F(CostControlTest, ThePageShowsTheKvtSettingsWithTheWholeDayForEmptyTimes)
{
    {
        SCOPED_TRACE("nothing set");
        Open(true);
        EXPECT_FALSE(CostPage()->GetOneChannel());
        EXPECT_FALSE(CostPage()->GetRestrictTime());
        EXPECT_EQ(Fields(kStart), "00|00");
        EXPECT_EQ(Fields(kEndTime), "23|59");
        EXPECT_TRUE(TimeField(kStart).IsReadOnly());
        EXPECT_FALSE(TimeField(kEndTime).IsWindowEnabled());
        EXPECT_EQ(Page()->ShownRtfID(), 4010);
        TearDown();
        SetUp();
    }
    {
        SCOPED_TRACE("a window, in 12-hour form");
        ChoosePackage(Family::Wren);  // the KVT settings before the page is entered
        // Open does not choose the package again after ChoosePackage, so these settings are still
        // there when the page loads them.
        Kvt().SetRestrictDataToOneBChannel(1);
        Kvt().SetRestrictTimeDurationForDataCall(1);
        Kvt().SetStartTime("07:30");
        Kvt().SetEndTime("18:00");
        Open(false);
        EXPECT_TRUE(CostPage()->GetOneChannel());
        EXPECT_TRUE(CostPage()->GetRestrictTime());
        EXPECT_EQ(Fields(kStart), "07|30|AM");
        // 18:00 is shown as 18 - 12 = 6, padded to two digits, with the half of the day as a third
        // part.
        EXPECT_EQ(Fields(kEndTime), "06|00|PM");
        EXPECT_FALSE(TimeField(kStart).IsReadOnly());
        EXPECT_TRUE(TimeField(kEndTime).IsWindowEnabled());
    }
}

TEST_F(CostControlTest, InvalidTimesWithTheWindowOnMarkTheirFieldsAndKeepThePage)
{
    // Minute 75 is past 59, an empty hour is incomplete, and the last case has hour 25 and minute
    // 61, so both fields are marked.
    const struct {
        const char* start[2];
        const char* end[2];
        bool startMarked, endMarked;
    } cases[] = {
        {{"07", "75"}, {"18", "00"}, true, false},
        {{"07", "30"}, {"", "00"}, false, true},
        {{"25", "00"}, {"18", "61"}, true, true},
    };
    Open(true);
    ClickOnPage(CCostControlTopic::kRestrictTime);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start[0]) + ":" + c.start[1] + "-" + c.end[0] + ":" + c.end[1]);
        for (int n = 0; n < 2; ++n) {
            // Sets the parts' texts directly, so that out-of-range values stand in the fields when
            // Next checks them.
            TimeField(kStart).Field(n).SetWindowText(c.start[n]);
            TimeField(kEndTime).Field(n).SetWindowText(c.end[n]);
        }
        Next();
        EXPECT_EQ(Current(), kCostControl);
        EXPECT_EQ(Marked(CCostControlTopic::kStartIndicator), c.startMarked);
        EXPECT_EQ(Marked(CCostControlTopic::kEndIndicator), c.endMarked);
        // When both times are wrong the help for the start time wins, as in the third case.
        EXPECT_EQ(Page()->ShownRtfID(), c.startMarked ? 4052 : 4062);  // says which time is not complete
        // A refused Next writes nothing: no service appears and multilink keeps the 1 that Open
        // gave it.
        EXPECT_EQ(RangeServices(), 0);
        EXPECT_EQ(Multilink(), 1);
    }
    // Without the window the times are not looked at.
    ClickOnPage(CCostControlTopic::kRestrictTime);
    // The fields still hold 25:00 and 18:61 from the last case, so reaching the end shows they
    // were not checked.
    Next();
    EXPECT_EQ(Current(), kEnd);
}

TEST_F(CostControlTest, LeavingWritesTheKvtSettingsMultilinkAndOneTimeRangeService)
{
    Open(true);
    ClickOnPage(CCostControlTopic::kOneChannel);
    ClickOnPage(CCostControlTopic::kRestrictTime);
    TimeField(kStart).SetTime("07:30");
    TimeField(kEndTime).SetTime("18:00");
    Next();
    ASSERT_EQ(Current(), kEnd);
    int flag = -1;
    Kvt().GetRestrictDataToOneBChannel(&flag);
    EXPECT_EQ(flag, 1);
    Kvt().GetRestrictTimeDurationForDataCall(&flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(KvtTime(&CKVTSettings::GetStartTime), "07:30");
    EXPECT_EQ(KvtTime(&CKVTSettings::GetEndTime), "18:00");
    // One channel means multilink off; Open had set it to 1, so the 0 comes from leaving the page.
    EXPECT_EQ(Multilink(), 0);
    EXPECT_EQ(RangeServices(), 1);
    EXPECT_EQ(RangeTimes(), "07:30-18:00");

    // Back, the window off and both channels: the whole day, multilink on, still one service.
    User().SetRoot(Frame());
    User().Click(CWizardNavBar::kBack);
    Settle();
    ASSERT_EQ(Current(), kCostControl);
    EXPECT_EQ(Fields(kStart), "07|30");
    // Both boxes are still on from the first pass, so these clicks turn them off.
    ClickOnPage(CCostControlTopic::kOneChannel);
    ClickOnPage(CCostControlTopic::kRestrictTime);
    Next();
    ASSERT_EQ(Current(), kEnd);
    // With the window off the whole day replaces the stored 07:30 and 18:00.
    EXPECT_EQ(KvtTime(&CKVTSettings::GetStartTime), "00:00");
    EXPECT_EQ(KvtTime(&CKVTSettings::GetEndTime), "23:59");
    EXPECT_EQ(Multilink(), 1);
    EXPECT_EQ(RangeServices(), 1);
    EXPECT_EQ(RangeTimes(), "00:00-23:59");
}

TEST_F(CostControlTest, ABriInterfaceWithoutAPppConnectionDoesNotKeepThePage)
{
    ChoosePackage(Family::Wren);
    // Open later adds interface 0 with its connection, so leaving the page meets one BRI interface
    // that has a connection and one that has none.
    e2e::Interface(&RouterData(), INTERFACE_BRI, 1);  // a line with no connection yet
    Open(true);
    ClickOnPage(CCostControlTopic::kOneChannel);
    Next();
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(Multilink(), 0);  // the other BRI interface's connection
}

TEST_F(CostControlTest, ASkippedPageStillPutsTheKvtWindowIntoTheTimeRangeService)
{
    ChoosePackage(Family::Wren);
    Kvt().SetStartTime("08:00");
    Kvt().SetEndTime("17:00");
    // Has to come before Open, which starts the wizard. The restriction flag is not set here, yet
    // the stored times still reach the service.
    RouterData().SetStateSkipped("CostControlSetting", 1);
    Open(true);
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(RangeServices(), 1);
    EXPECT_EQ(RangeTimes(), "08:00-17:00");
}

}  // namespace
