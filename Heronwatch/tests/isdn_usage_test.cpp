// The "Line Usage" page of a router with a basic-rate line, on the router simulator: calls that
// connect and end on the router show in the list, a call in progress is hung up from the list's
// menu, the list sorts, saves and clears, each router keeps its own call-list files, and the
// period sums count only what lies inside each period.
#include "Watchcore/tests/MonitorHarness.h"

#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/CallDetail.h"
#include "Devstore/CallList.h"
#include "Devstore/Channel.h"
#include "Devstore/DataMessages.h"
#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Heronwatch/HeronView.h"
#include "Hubcore/Model.h"
#include "Watchcore/MonitorChildFrame.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/ModelTypes.h"
#include "Devstore/PPPNode.h"
#include "Devstore/TimeRangeAccListService.h"
#include "Watchparts/CostControlDlg.h"
#include "Watchparts/IsdnUsagePage.h"
#include "Watchparts/UsageMath.h"
#include "Watchcore/MonitorIds.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

constexpr int kDisconnect = 1246, kSave = 1241, kClear = 1247;

class IsdnUsageTest : public monitor_test::MonitorTest {
protected:
    std::vector<std::string> Plugins() const override
    {
        return {"Wrenpack.so", "Heronpack.so", "libHubcore.so", "Watchcore.so", "Heronwatch.so"};
    }

    // A router with one LAN and a basic-rate line, watched and connected.
    void WatchRouter()
    {
        routersim::Profile p = monitor_test::RouterProfile("Branch");
        p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                        {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
        m_sims.push_back(std::make_unique<routersim::Simulator>(p));
        Record("Branch", m_sims.back()->StartTelnet());
        PushLogin("opsuser", "Pw0rd-xq", "En4ble-zk");
        PushProgress();
        ASSERT_EQ(StartMonitor(), S_OK);
        ASSERT_TRUE(PumpUntil([&] { return Page() != nullptr; })) << m_waiter.Seen();
    }

    CHeronView* View()
    {
        if (!Root() || Root()->Entries().empty())
            return nullptr;
        IMonitorChildState* child = nullptr;
        Root()->Entries()[0]->pChildState->QueryInterface(IID_IMonitorChildState, reinterpret_cast<void**>(&child));
        if (!child)
            return nullptr;
        child->Release();
        auto* base = dynamic_cast<_CMonitorBaseState*>(child);
        return base ? dynamic_cast<CHeronView*>(base->GetView()) : nullptr;
    }
    // The page among the view's pages, and its place in the strip.
    CISDNUsageDlg* Page(int* index = nullptr)
    {
        CHeronView* view = View();
        if (!view)
            return nullptr;
        for (int i = 0; i < view->Strip().GetItemCount(); ++i) {
            auto* page = dynamic_cast<CISDNUsageDlg*>(
                CWnd::FromHandlePermanent(reinterpret_cast<HWND>(view->Strip().GetItemData(i))));
            if (page) {
                if (index)
                    *index = i;
                return page;
            }
        }
        return nullptr;
    }
    CChannel* Channel(int index)
    {
        CBRILine* line = nullptr;
        CChannel* channel = nullptr;
        EXPECT_EQ(Bri()->GetBRILine(&line), S_OK);
        EXPECT_EQ(index == 0 ? line->GetChannel1(&channel) : line->GetChannel2(&channel), S_OK);
        return channel;
    }
    CBRIInterface* Bri()
    {
        CRouterData* data = nullptr;
        EXPECT_EQ(View()->Model()->GetRouterData(&data), S_OK);
        CInterface* wan = nullptr;
        EXPECT_EQ(data->GetWANInterface(0, &wan), S_OK);
        return dynamic_cast<CBRIInterface*>(wan);
    }
    CCallList* Calls(int channel)
    {
        CCallList* list = nullptr;
        Channel(channel)->GetCallList(&list);
        return list;
    }
    int CallCount(int channel)
    {
        int n = -1;
        Calls(channel)->GetNumberOfCalls(&n);
        return n;
    }
    // Moves the refresh on until done().
    bool RefreshUntil(const std::function<bool()>& done)
    {
        return PumpUntil([&] {
            m_clock.Jump(1000);
            Page()->Tick();
            return done();
        });
    }
    size_t Received(const std::string& prefix)
    {
        const auto lines = m_sims[0]->ReceivedLines();
        return static_cast<size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    // The user's right-click with the keyboard; the menu's choice, if any, is then carried out.
    std::vector<UINT> ContextMenu(UINT answer = 0)
    {
        CCallListCtrl& list = Page()->CallList();
        if (answer)
            m_headless->PushMenuAnswer(answer);
        list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), MAKELPARAM(0xFFFF, 0xFFFF));
        Pump();
        return list.LastMenu();
    }
    static std::string FileText(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string Row(CListCtrl& list, int row)
    {
        return std::string(list.GetItemText(row, 0).GetString()) + "|" + list.GetItemText(row, 2).GetString();
    }
};

// A call that connects on the router shows on top at once; hung up from the menu, the router ends
// it and the row stops counting. An ended call offers no "Disconnect Channel".
TEST_F(IsdnUsageTest, ARouterCallShowsAndIsHungUpFromTheMenu)
{
    WatchRouter();
    int index = -1;
    CISDNUsageDlg* page = Page(&index);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(index, 2);  // after "Home" and "Performance"
    CCallListCtrl& list = page->CallList();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_TRUE(ContextMenu().empty()) << "a menu over an empty list";

    m_sims[0]->SetChannelState("BRI0:2", "data link layer up");
    ASSERT_TRUE(RefreshUntil([&] { return list.GetItemCount() == 1; }));
    auto* call = reinterpret_cast<CCallDetail*>(list.GetItemData(0));
    CTime end;
    ASSERT_NE(call, nullptr);
    // its "call added" message coming after a fill has shown it adds no second row
    page->OnWindowMessage(0, MT_DATA_CALL_LIST_CALL_ADDED, reinterpret_cast<LPARAM>(call));
    EXPECT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(call->GetEnd(end), S_FALSE);
    EXPECT_EQ(std::string(list.GetItemText(0, 0).GetString()), "2");
    EXPECT_EQ(list.GetItemText(0, 1).GetLength(), 17);  // 99/99/99 99:99:99

    // Without a selection the menu only saves and clears.
    EXPECT_EQ(ContextMenu(), (std::vector<UINT>{kSave, kClear}));
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    const size_t clears = Received("clear interface");
    EXPECT_EQ(ContextMenu(kDisconnect), (std::vector<UINT>{kDisconnect, 0, kSave, kClear}));
    ASSERT_TRUE(RefreshUntil([&] { return call->GetEnd(end) == S_OK; })) << m_waiter.Seen();
    EXPECT_EQ(Received("clear interface"), clears + 1);
    EXPECT_EQ(m_sims[0]->ChannelState("BRI0:2"), "idle");
    int wish = 1;
    Channel(1)->GetDesireDisconnectChannel(&wish);
    EXPECT_EQ(wish, 0);

    // Ended: the duration stays, and nothing is offered to hang up.
    page->Tick();
    const std::string duration = list.GetItemText(0, 2).GetString();
    m_clock.Jump(5000);
    page->Tick();
    EXPECT_EQ(std::string(list.GetItemText(0, 2).GetString()), duration);
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(ContextMenu(kDisconnect), (std::vector<UINT>{kSave, kClear}));
    EXPECT_EQ(Received("clear interface"), clears + 1);
}

// Rows sort by channel (lower first), start (latest first) and duration (shorter first); save
// writes this router's files, clear empties both lists after the question, and the files keep
// their calls.
TEST_F(IsdnUsageTest, ListSortsSavesAndClears)
{
    WatchRouter();
    CISDNUsageDlg* page = Page();
    ASSERT_NE(page, nullptr);
    CCallListCtrl& list = page->CallList();
    const CTime now = CTime::GetCurrentTime();
    auto add = [&](int channel, int64_t startAgo, int64_t length) {
        CCallDetail* call = nullptr;
        ASSERT_EQ(Calls(channel)->AddCall(&call, 0), S_OK);
        call->SetStart(CTime(now.GetTime() - startAgo));
        call->SetEnd(CTime(now.GetTime() - startAgo + length));
    };
    add(0, 3600, 60);   // channel 1, an hour ago, 1 minute
    add(1, 600, 300);   // channel 2, 10 minutes ago, 5 minutes
    add(0, 7200, 30);   // channel 1, two hours ago, 30 seconds
    page->Tick();
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.SortColumn(), 1);
    auto rows = [&] {
        std::vector<std::string> out;
        for (int r = 0; r < list.GetItemCount(); ++r)
            out.push_back(Row(list, r));
        return out;
    };
    EXPECT_EQ(rows(), (std::vector<std::string>{"2|00:05:00", "1|00:01:00", "1|00:00:30"}));
    list.SortBy(2);
    EXPECT_EQ(rows(), (std::vector<std::string>{"1|00:00:30", "1|00:01:00", "2|00:05:00"}));
    list.SortBy(0);
    EXPECT_EQ(rows().back(), "2|00:05:00");

    // The first router watched owns the bare file names.
    EXPECT_EQ(std::string(list.CallListFile(1).GetString()), "CallList1.dtl");
    EXPECT_EQ(std::string(list.CallListFile(2).GetString()), "CallList2.dtl");
    ContextMenu(kSave);
    const std::string saved1 = FileText("CallList1.dtl"), saved2 = FileText("CallList2.dtl");
    EXPECT_EQ(std::count(saved1.begin(), saved1.end(), '\n'), 2) << saved1;
    EXPECT_EQ(std::count(saved2.begin(), saved2.end(), '\n'), 1) << saved2;

    // Cancel keeps everything; OK empties both lists and the rows.
    m_headless->PushMessageBoxAnswer(IDCANCEL);
    ContextMenu(kClear);
    EXPECT_EQ(list.GetItemCount(), 3);
    m_headless->PushMessageBoxAnswer(IDOK);
    ContextMenu(kClear);
    ASSERT_FALSE(m_headless->messageBoxes.empty());
    EXPECT_EQ(m_headless->messageBoxes.back().text, "Clear Call Detail?");
    EXPECT_EQ(list.GetItemCount(), 0);
    page->Tick();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(CallCount(0), 0);
    EXPECT_EQ(CallCount(1), 0);
    EXPECT_EQ(FileText("CallList1.dtl"), saved1);
}

// A router that is not the first one reads and writes its own pair of files: the first router's
// calls never show on its page, and its saving leaves them alone.
TEST_F(IsdnUsageTest, AFurtherRouterKeepsItsOwnCallLists)
{
    const std::string mainCalls = "Channel 0, 01\\02\\2026 10:00:00, 01\\02\\2026 10:30:00\r\n";
    const std::string branchCalls = "Channel 0, 01\\03\\2026 09:00:00, 01\\03\\2026 09:00:45\r\n"
                                    "Channel 0, 01\\03\\2026 11:00:00, 01\\03\\2026 11:02:00\r\n";
    {
        // "Main" was watched first and owns the bare names.
        EXPECT_EQ(std::string(watchparts::CallListFile("Main", 1).GetString()), "CallList1.dtl");
        std::ofstream("CallList1.dtl", std::ios::binary) << mainCalls;
        std::ofstream("CallList1-Branch.dtl", std::ios::binary) << branchCalls;
    }
    WatchRouter();
    CCallListCtrl& list = Page()->CallList();
    EXPECT_EQ(std::string(list.CallListFile(1).GetString()), "CallList1-Branch.dtl");
    EXPECT_EQ(std::string(list.CallListFile(2).GetString()), "CallList2-Branch.dtl");
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(Row(list, 0), "1|00:02:00");
    EXPECT_EQ(Row(list, 1), "1|00:00:45");

    CCallDetail* call = nullptr;
    ASSERT_EQ(Calls(1)->AddCall(&call, 0), S_OK);
    call->SetEnd(CTime(CTime::GetCurrentTime().GetTime() + 90));
    ASSERT_EQ(list.SaveCalls(), S_OK);
    EXPECT_EQ(FileText("CallList1.dtl"), mainCalls);
    EXPECT_EQ(FileText("CallList1-Branch.dtl"), branchCalls);
    const std::string second = FileText("CallList2-Branch.dtl");
    EXPECT_EQ(second.rfind("Channel 1, ", 0), 0u) << second;
    EXPECT_FALSE(std::ifstream("CallList2.dtl").good());
}

TEST(IsdnUsageTexts, TodayShowsWholeHoursAndOtherPeriodsDays)
{
    struct Case {
        int64_t seconds;
        const char *today, *period;
    };
    const Case cases[] = {
        {0, "00:00:00", "0:00:00:00"},
        {3600 + 61, "01:01:01", "0:01:01:01"},
        {24 * 3600 - 1, "23:59:59", "0:23:59:59"},
        {24 * 3600, "24:00:00", "1:00:00:00"},
        {25 * 3600 + 600, "25:10:00", "1:01:10:00"},
        {31 * 24 * 3600 + 5, "744:00:05", "31:00:00:05"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(watchparts::TodayText(CTimeSpan(c.seconds)).GetString()), c.today) << c.seconds;
        EXPECT_EQ(std::string(watchparts::PeriodText(CTimeSpan(c.seconds)).GetString()), c.period) << c.seconds;
    }
}

// Only the part of each call inside a period counts, a call in progress up to now; midnight, a
// month's and a year's end split calls between the periods. "Both" adds the two channels.
TEST_F(IsdnUsageTest, PeriodSumsSplitCallsAtTheirBounds)
{
    WatchRouter();
    CISDNUsageDlg* page = Page();
    ASSERT_NE(page, nullptr);
    struct Call {
        int channel;
        CTime start, end;  // end 0: in progress
    };
    struct Case {
        const char* what;
        CTime now;
        std::vector<Call> calls;
        std::vector<std::string> texts;  // 1200 ... 1211
    };
    const Case cases[] = {
        // Monday 1 March 2027, 23:30: the week began on Sunday 28 February.
        {"month end and more than a day in all",
         CTime(2027, 3, 1, 23, 30, 0),
         {{0, CTime(2027, 2, 28, 23, 0, 0), CTime(2027, 3, 1, 20, 0, 0)}, {1, CTime(2027, 3, 1, 17, 0, 0), CTime(0)}},
         {"20:00:00", "06:30:00", "26:30:00", "0:21:00:00", "0:06:30:00", "1:03:30:00", "0:20:00:00", "0:06:30:00",
          "1:02:30:00", "0:01:00:00", "0:00:00:00", "0:01:00:00"}},
        // Friday 1 January 2027, 00:30: the week began on Sunday 27 December.
        {"year end",
         CTime(2027, 1, 1, 0, 30, 0),
         {{0, CTime(2026, 12, 31, 23, 0, 0), CTime(0)}, {1, CTime(2026, 11, 30, 23, 0, 0), CTime(2026, 12, 1, 1, 0, 0)}},
         {"00:30:00", "00:00:00", "00:30:00", "0:01:30:00", "0:00:00:00", "0:01:30:00", "0:00:30:00", "0:00:00:00",
          "0:00:30:00", "0:01:00:00", "0:01:00:00", "0:02:00:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ScopedClock fixed(std::make_shared<platform::ManualClock>(0, c.now.GetTime() * 1000));
        for (int ch = 0; ch < 2; ++ch)
            Calls(ch)->ClearList();
        for (const Call& call : c.calls) {
            CCallDetail* added = nullptr;
            ASSERT_EQ(Calls(call.channel)->AddCall(&added, 0), S_OK);
            added->SetStart(call.start);
            if (call.end.GetTime() != 0)
                added->SetEnd(call.end);
        }
        page->UpdateSummaries();
        std::vector<std::string> texts;
        for (int id = 1200; id <= 1211; ++id)
            texts.push_back(Text(*page, id));
        EXPECT_EQ(texts, c.texts);
    }
    for (int ch = 0; ch < 2; ++ch)
        Calls(ch)->ClearList();
    page->Tick();
}

// A call in progress reads the same in its row and in today's sums at every tick: the sums are not
// left behind by the call they count.
TEST_F(IsdnUsageTest, ACallInProgressReadsTheSameInItsRowAndToday)
{
    WatchRouter();
    CISDNUsageDlg* page = Page();
    ASSERT_NE(page, nullptr);
    auto clock = std::make_shared<platform::ManualClock>(0, CTime(2027, 3, 1, 10, 0, 0).GetTime() * 1000);
    platform::ScopedClock fixed(clock);
    for (int ch = 0; ch < 2; ++ch)
        Calls(ch)->ClearList();
    CCallDetail* call = nullptr;
    ASSERT_EQ(Calls(1)->AddCall(&call, 0), S_OK);
    call->SetStart(CTime(2027, 3, 1, 10, 0, 0));
    CCallListCtrl& list = page->CallList();
    for (int second = 1; second <= 45; ++second) {
        clock->Advance(1000);
        page->Tick();
        ASSERT_EQ(list.GetItemCount(), 1);
        const std::string row = list.GetItemText(0, 2).GetString();
        EXPECT_EQ(row, Text(*page, 1201)) << second << " s";
        EXPECT_EQ(row, Text(*page, 1202)) << second << " s";
    }
    EXPECT_EQ(std::string(list.GetItemText(0, 2).GetString()), "00:00:45");
    // Ended between two ticks: its row and the sums take its last second at the next one.
    clock->Advance(1000);
    call->SetEnd(CTime::GetCurrentTime());
    clock->Advance(1000);
    page->Tick();
    EXPECT_EQ(std::string(list.GetItemText(0, 2).GetString()), "00:00:46");
    EXPECT_EQ(Text(*page, 1201), "00:00:46");
    for (int ch = 0; ch < 2; ++ch)
        Calls(ch)->ClearList();
    page->Tick();
}

// The cost control dialog of the monitor on the watched router.
class CostControlTest : public IsdnUsageTest {
protected:
    // Runs the dialog with the user's script; answers the stored settings afterwards.
    void Run(const std::function<void(CCostControlDlg&, window::ScriptedUser&)>& script, CModel* model)
    {
        CCostControlDlg dialog(Frame());
        dialog.SetInfo(model);
        m_headless->PushModalScript([&](CDialog& d) {
            window::ScriptedUser u(&d);
            script(static_cast<CCostControlDlg&>(d), u);
        });
        dialog.DoModal();
    }
    struct Stored {
        int oneChannel = -1, restrictTime = -1;
        std::string start, end;
    };
    Stored StoredFor(const char* router)
    {
        Stored s;
        char start[256] = "", end[256] = "";
        // Nothing stored answers a failure and leaves the values.
        Host()->GetCostControlInfo(router, &s.oneChannel, &s.restrictTime, start, end);
        s.start = start;
        s.end = end;
        return s;
    }
    bool ReceivedLine(const std::string& line)
    {
        const auto lines = m_sims[0]->ReceivedLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// OK stores the choices for the PC, writes them into the router data (multilink off for one
// channel, the window, a permit-any time-range list made when there was none) and sends the window
// to the router. Clearing the restriction sets the window back and greys the times.
TEST_F(CostControlTest, OkStoresWritesAndSendsTheSettings)
{
    WatchRouter();
    CModel* model = View()->Model();
    CRouterData* data = nullptr;
    ASSERT_EQ(model->GetRouterData(&data), S_OK);
    CLayer2Node* node = nullptr;
    ASSERT_EQ(Bri()->AddLayer2Node(LAYER_2_PPP, &node), S_OK);
    auto* ppp = dynamic_cast<CPPPNode*>(node);
    ASSERT_NE(ppp, nullptr);
    CService* none = nullptr;
    EXPECT_TRUE(FAILED(data->GetService(&none, SERVICE_TIMERANGEACCLIST, 0)) || !none);

    Run([&](CCostControlDlg& d, window::ScriptedUser& u) {
        EXPECT_EQ(d.IsDlgButtonChecked(CCostControlDlg::kOneChannel), 0u);
        EXPECT_EQ(d.IsDlgButtonChecked(CCostControlDlg::kRestrictTime), 0u);
        EXPECT_EQ(std::string(d.StartControl().GetTime().GetString()), "00:00");
        EXPECT_EQ(std::string(d.EndControl().GetTime().GetString()), "23:59");
        EXPECT_FALSE(d.StartControl().IsWindowEnabled());
        u.Click(CCostControlDlg::kOneChannel);
        u.Click(CCostControlDlg::kRestrictTime);
        EXPECT_TRUE(d.StartControl().IsWindowEnabled());
        d.StartControl().SetTime("08:00");
        d.EndControl().SetTime("18:30");
        u.Click(CCostControlDlg::kOK);
        EXPECT_TRUE(d.ModalEnded());
    }, model);
    EXPECT_TRUE(BoxTexts().empty());
    const Stored s = StoredFor("Branch");
    EXPECT_EQ(s.oneChannel, 1);
    EXPECT_EQ(s.restrictTime, 1);
    EXPECT_EQ(s.start, "08:00");
    EXPECT_EQ(s.end, "18:30");
    int multilink = -1;
    ppp->GetMultiLink(&multilink);
    EXPECT_EQ(multilink, 0);
    CKVTSettings* kvt = nullptr;
    ASSERT_EQ(data->GetKVTSettings(&kvt), S_OK);
    int restrict = 0;
    kvt->GetRestrictTimeDurationForDataCall(&restrict);
    EXPECT_EQ(restrict, 1);
    CService* service = nullptr;
    ASSERT_EQ(data->GetService(&service, SERVICE_TIMERANGEACCLIST, 0), S_OK);
    auto* range = dynamic_cast<CTimeRangeAccListService*>(service);
    ASSERT_NE(range, nullptr);
    int entries = 0;
    range->GetNumberOfProtocols(&entries);
    EXPECT_EQ(entries, 1);
    ASSERT_TRUE(PumpUntil([&] { return ReceivedLine("periodic daily 08:00 to 18:30"); })) << m_waiter.Seen();

    // Back to one channel off and no window: the times go back and grey out.
    Run([&](CCostControlDlg& d, window::ScriptedUser& u) {
        EXPECT_EQ(std::string(d.StartControl().GetTime().GetString()), "08:00");
        u.Click(CCostControlDlg::kOneChannel);
        u.Click(CCostControlDlg::kRestrictTime);
        EXPECT_EQ(std::string(d.StartControl().GetTime().GetString()), "00:00");
        EXPECT_EQ(std::string(d.EndControl().GetTime().GetString()), "23:59");
        EXPECT_FALSE(d.EndControl().IsWindowEnabled());
        u.Click(CCostControlDlg::kOK);
    }, model);
    const Stored off = StoredFor("Branch");
    EXPECT_EQ(off.oneChannel, 0);
    EXPECT_EQ(off.restrictTime, 0);
    EXPECT_EQ(off.start, "00:00");
    EXPECT_EQ(off.end, "23:59");
    ppp->GetMultiLink(&multilink);
    EXPECT_EQ(multilink, 1);
    range->GetNumberOfProtocols(&entries);
    EXPECT_EQ(entries, 1);
    ASSERT_TRUE(PumpUntil([&] { return ReceivedLine("periodic daily 00:00 to 23:59"); }));
}

// An incomplete time is told and keeps the dialog open; Cancel then stores
// nothing. OK without a change writes nothing.
TEST_F(CostControlTest, AnIncompleteTimeIsToldAndNothingIsStored)
{
    WatchRouter();
    CModel* model = View()->Model();
    Run([&](CCostControlDlg& d, window::ScriptedUser& u) {
        u.Click(CCostControlDlg::kRestrictTime);
        d.StartControl().Field(0).SetWindowText("99");
        u.Click(CCostControlDlg::kOK);
        EXPECT_FALSE(d.ModalEnded());
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Enter the start and end times as hours and minutes (00:00 to 23:59)."}));
        u.Click(CCostControlDlg::kCancel);
    }, model);
    Run([&](CCostControlDlg&, window::ScriptedUser& u) { u.Click(CCostControlDlg::kOK); }, model);
    const Stored s = StoredFor("Branch");
    EXPECT_EQ(s.restrictTime, -1);
    EXPECT_EQ(s.start, "");
    EXPECT_FALSE(ReceivedLine("periodic daily 00:00 to 23:59"));
}

// Without a connected router the settings cannot be sent: the user is told.
TEST_F(CostControlTest, AFailedApplyIsShown)
{
    ASSERT_EQ(StartMonitor(), S_OK);
    ASSERT_NE(Frame(), nullptr);
    Run([&](CCostControlDlg&, window::ScriptedUser& u) {
        u.Click(CCostControlDlg::kOneChannel);
        u.Click(CCostControlDlg::kOK);
    }, nullptr);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"The cost control settings could not be sent to the router."}));
}

// The commands of every menu of the main window, in menu order.
std::vector<UINT> MenuCommands(HMENU menu)
{
    std::vector<UINT> ids;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            const auto inner = MenuCommands(sub);
            ids.insert(ids.end(), inner.begin(), inner.end());
        } else if (const UINT id = ::GetMenuItemID(menu, i); id != 0 && id != static_cast<UINT>(-1)) {
            ids.push_back(id);
        }
    }
    return ids;
}

// Once the router in front stops being monitored (its model is gone), every command of the menus
// is tried: "Cost Control Settings" is disabled, and refuses when it comes all the same.
TEST_F(CostControlTest, StopMonitoringThenEveryMenuCommand)
{
    WatchRouter();
    window::ScriptedUser u(Frame());
    EXPECT_FALSE(u.MenuItemState(Frame(), ID_MON_COST_CONTROL) & MF_GRAYED);
    m_headless->PushMessageBoxAnswer(IDYES);  // "Stop Monitoring and close connection?"
    ASSERT_TRUE(u.ChooseMenuCommand(Frame(), ID_MON_STOP));
    ASSERT_TRUE(PumpUntil([&] { return Root()->Entries().empty(); }));
    EXPECT_TRUE(u.MenuItemState(Frame(), ID_MON_COST_CONTROL) & MF_GRAYED);
    EXPECT_FALSE(Frame()->HasCurrentRouter());

    // Dialogs end with Cancel, questions take their first answer.
    for (UINT id : MenuCommands(::GetMenu(Frame()->m_hWnd))) {
        if (id == ID_APP_EXIT)
            continue;
        SCOPED_TRACE(id);
        u.ChooseMenuCommand(Frame(), id);
        PumpUntil([&] { return Root()->Entries().empty(); });
        EXPECT_TRUE(u.MenuItemState(Frame(), ID_MON_COST_CONTROL) & MF_GRAYED);
    }
    const int modals = m_headless->unscriptedModals;
    Frame()->SendMessage(WM_COMMAND, ID_MON_COST_CONTROL, 0);
    Pump();
    EXPECT_EQ(m_headless->unscriptedModals, modals);
}

// With two routers monitored, "Cost Control Settings" acts on the router whose window is in
// front, not on the one that logged in last.
TEST_F(CostControlTest, CostControlActsOnTheRouterInFront)
{
    for (const char* name : {"Branch", "Depot"}) {
        routersim::Profile p = monitor_test::RouterProfile(name);
        p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                        {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
        m_sims.push_back(std::make_unique<routersim::Simulator>(p));
        Record(name, m_sims.back()->StartTelnet());
    }
    ASSERT_EQ(StartMonitor(), S_OK);
    CRouterListBar* bar = nullptr;
    Frame()->GetRouterListBar(&bar);
    auto itemOf = [&](const char* name) {
        const auto& routers = bar->Pane().Routers();
        for (size_t i = 0; i < routers.size(); ++i)
            if (std::string(routers[i]->info.szName) == name)
                return static_cast<int>(i);
        return -1;
    };
    for (const char* name : {"Branch", "Depot"}) {
        PushLogin("opsuser", "Pw0rd-xq", "En4ble-zk");
        PushProgress();
        bar->Pane().SetContextItem(itemOf(name));
        Frame()->SendMessage(WM_COMMAND, ID_MON_MONITOR, 0);
        ASSERT_TRUE(PumpUntil([&] {
            return Root()->Entries().size() == (std::string(name) == "Branch" ? 1u : 2u) && Root()->IsRouterConnected();
        })) << name;
    }
    // "Branch" to the front again, then its cost control.
    bar->Pane().SetContextItem(itemOf("Branch"));
    Frame()->SendMessage(WM_COMMAND, ID_MON_MONITOR, 0);
    Pump();
    m_headless->PushModalScript([&](CDialog& d) {
        window::ScriptedUser c(&d);
        c.Click(CCostControlDlg::kOneChannel);
        c.Click(CCostControlDlg::kOK);
    });
    window::ScriptedUser u(Frame());
    ASSERT_TRUE(u.ChooseMenuCommand(Frame(), ID_MON_COST_CONTROL));
    EXPECT_EQ(StoredFor("Branch").oneChannel, 1);
    EXPECT_EQ(StoredFor("Depot").oneChannel, -1);
    EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
