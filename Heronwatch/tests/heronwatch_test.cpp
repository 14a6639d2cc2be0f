// The family monitor against the router simulator: the router's model and login, the refresh
// requests of the watched interfaces and their renewal on every reconnection, the window's pages.
#include "Watchcore/tests/MonitorHarness.h"

#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Heronwatch/HeronPages.h"
#include "Heronwatch/HeronView.h"
#include "Hubcore/ErrorHandler.h"
#include "Hubcore/ITLErrorManager.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Watchcore/MainFrame.h"
#include "Watchcore/MonitorChildFrame.h"
#include "Watchcore/MonitorIds.h"
#include "Watchparts/RouterStatusPage.h"
#include "Watchparts/TechSupportPage.h"
#include "Watchparts/TroubleshootDlgs.h"
#include "Watchparts/UsagePage.h"

#include "Widgetry/FrameMessages.h"
#include "Window/DC.h"
#include "Window/ListCtrl.h"

#include <algorithm>

namespace {

constexpr const char* kUser = "opsuser";
constexpr const char* kPassword = "Pw0rd-xq";
constexpr const char* kEnable = "En4ble-zk";
constexpr const char* kReconnect = "Connection to router lost.  Reconnect?";

class HeronwatchTest : public monitor_test::MonitorTest {
protected:
    std::vector<std::string> Plugins() const override
    {
        return {"Wrenpack.so", "Heronpack.so", "libHubcore.so", "Watchcore.so", "Heronwatch.so"};
    }

    // A router with one LAN and one WAN interface, watched and connected.
    void WatchRouter(std::vector<routersim::InterfaceInfo> interfaces = {})
    {
        routersim::Profile p = monitor_test::RouterProfile("Branch");
        if (interfaces.empty())
            interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                          {"Serial0", "WIC T1-DSU", "up", "up", "192.168.5.1", "255.255.255.252"}};
        p.interfaces = interfaces;
        m_sims.push_back(std::make_unique<routersim::Simulator>(p));
        Record("Branch", m_sims.back()->StartTelnet());
        PushLogin(kUser, kPassword, kEnable);
        PushProgress();
        ASSERT_EQ(StartMonitor(), S_OK);
        ASSERT_TRUE(PumpUntil([&] { return Root()->IsRouterConnected() && View() && View()->Model(); }))
            << m_waiter.Seen();
        // The support page reads the router's text once when it is filled; that request ends on its
        // own, after the text arrived. Only the refresh requests stay.
        ASSERT_TRUE(PumpUntil([&] { return Settled(); }))
            << "outstanding " << Model()->GetOutstandingRequests() << ", refresh requests "
            << View()->RefreshRequests().size();
    }
    bool Settled()
    {
        return SupportTextRead() &&
               Model()->GetOutstandingRequests() == static_cast<int>(View()->RefreshRequests().size());
    }
    // The support page's one-off read has brought its text (true when the window has no such page).
    bool SupportTextRead()
    {
        CToolCtrl& strip = View()->Strip();
        for (int i = 0; i < strip.GetItemCount(); ++i) {
            CWnd* page = CWnd::FromHandlePermanent(reinterpret_cast<HWND>(static_cast<intptr_t>(strip.GetItemData(i))));
            if (auto* support = dynamic_cast<CTechSupportPage*>(page))
                return !support->RefreshPending();
        }
        return true;
    }

    _CMonitorBaseState* Child()
    {
        if (!Root() || Root()->Entries().empty())
            return nullptr;
        IMonitorChildState* child = nullptr;
        Root()->Entries()[0]->pChildState->QueryInterface(IID_IMonitorChildState, reinterpret_cast<void**>(&child));
        if (child)
            child->Release();
        return dynamic_cast<_CMonitorBaseState*>(child);
    }
    CHeronView* View() { return Child() ? dynamic_cast<CHeronView*>(Child()->GetView()) : nullptr; }
    CModel* Model() { return Child() ? Child()->GetModel() : nullptr; }

    // Lines the router received that refresh an interface.
    size_t RefreshLines()
    {
        size_t n = 0;
        for (const std::string& line : m_sims[0]->ReceivedLines())
            if (line.rfind("show interface", 0) == 0)
                ++n;
        return n;
    }
    // The link goes down in the middle of the next refresh (the session is then closed: 15035).
    void LoseSession()
    {
        m_sims[0]->DropAtCommand("show ");
    }
    // Moves the refresh on until done().
    bool RefreshUntil(const std::function<bool()>& done, std::chrono::seconds guard = std::chrono::seconds(30))
    {
        return PumpUntil(
            [&] {
                m_clock.Jump(1000);
                return done();
            },
            guard);
    }
    // The colour the page last painted a strip control with; 0 when not painted.
    static COLORREF StripColour(CRouterStatusPage& page, int id)
    {
        page.RedrawWindow();
        page.UpdateWindow();
        CRect rect;
        page.GetDlgItem(id)->GetWindowRect(&rect);
        page.ScreenToClient(&rect);
        COLORREF colour = 0;
        for (const window::DrawOp& op : window::LastPaint(page.m_hWnd))
            if (op.kind == window::DrawKind::FillRect && op.rect == rect)
                colour = op.fill;
        return colour;
    }
    // The text the page last drew centred in the band above a strip control.
    static std::string NameOver(CRouterStatusPage& page, int id)
    {
        CRect rect;
        page.GetDlgItem(id)->GetWindowRect(&rect);
        page.ScreenToClient(&rect);
        for (const window::DrawOp& op : window::LastPaint(page.m_hWnd))
            if (op.kind == window::DrawKind::Text && op.rect.bottom == rect.top - 2 && op.rect.left == rect.left &&
                op.rect.right == rect.right && (op.flags & DT_CENTER))
                return op.text;
        return "";
    }
    static bool Shown(CWnd& page, int id) { return page.GetDlgItem(id)->IsWindowVisible(); }
    // "Router Unreachable" rows of the status page's log.
    int UnreachableRows()
    {
        CListCtrl& list = View()->StatusPage()->ErrorList();
        int n = 0;
        for (int row = 0; row < list.GetItemCount(); ++row)
            n += std::string(list.GetItemText(row, 1).GetString()) == "Router Unreachable" ? 1 : 0;
        return n;
    }
    size_t Boxes(const std::string& text)
    {
        const auto texts = BoxTexts();
        return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
    }
};

// 5001 makes the router's model and logs in through the root; 5004 starts one refresh request per
// watched interface, each every (LAN + WAN) x 10 s.
TEST_F(HeronwatchTest, RefreshRequestsRunEveryPeriod)
{
    WatchRouter();
    EXPECT_EQ(m_seenSecurityTitle, "Security Information for Branch");
    CRouterData* data = nullptr;
    ASSERT_EQ(Model()->GetRouterData(&data), S_OK);
    int lan = 0, wan = 0;
    data->get_NumberOfLANInterfaces(&lan);
    data->get_NumberOfWANInterfaces(&wan);
    ASSERT_EQ(lan, 1);
    ASSERT_EQ(wan, 1);
    EXPECT_EQ(View()->RefreshRequests().size(), 2u);
    EXPECT_EQ(Model()->GetOutstandingRequests(), 2);

    // Nothing is refreshed before the period; both interfaces after it.
    const size_t before = RefreshLines();
    m_clock.Jump(19000);
    Pump();
    EXPECT_EQ(RefreshLines(), before) << "refreshed before 20 s";
    m_clock.Jump(1500);
    ASSERT_TRUE(PumpUntil([&] { return RefreshLines() >= before + 2; })) << RefreshLines();

    // Each reading is followed by the next one.
    ASSERT_TRUE(PumpUntil([&] { return Model()->GetOutstandingRequests() == 2 && View()->RefreshRequests().size() == 2; }))
        << Model()->GetOutstandingRequests();
    EXPECT_EQ(View()->PageCount(), 3);  // no basic-rate line: no "Line Usage"
}

// Every reconnection cancels the earlier requests before placing new ones, and a lost session
// asks once. Both refreshes run together when the link goes: the new login waits until every
// request of the lost session has ended (none of them may try the line meanwhile).
TEST_F(HeronwatchTest, RefreshRequestsStayBoundedOverReconnections)
{
    WatchRouter();
    EXPECT_EQ(View()->RefreshRequests().size(), 2u);
    for (int round = 1; round <= 3; ++round) {
        const std::vector<DWORD> old = View()->RefreshRequests();
        m_headless->PushMessageBoxAnswer(IDYES);
        LoseSession();
        PushLogin(kUser, kPassword, kEnable);
        PushProgress();
        m_clock.Jump(20500);  // the next refresh loses the link
        ASSERT_TRUE(PumpUntil([&] {
            if (Boxes(kReconnect) < static_cast<size_t>(round))
                m_clock.Jump(1000);  // until the refresh runs and loses the link
            return Boxes(kReconnect) == static_cast<size_t>(round) && View() && View()->RefreshRequests().size() == 2 &&
                   View()->RefreshRequests() != old && Child()->IsConnected() && Settled();
        })) << "round " << round << " boxes " << [&] { std::string s; for (auto& t : BoxTexts()) s += t + "|"; return s; }() << " entries " << Root()->Entries().size() << ": " << m_waiter.Seen();
        EXPECT_TRUE(PumpUntil([&] { return Model()->GetOutstandingRequests() == 2; }))
            << "round " << round << ": " << Model()->GetOutstandingRequests();
        // Each loss was logged; connected again, the page shows the links again.
        EXPECT_FALSE(View()->StatusPage()->IsUnreachable()) << "round " << round;
        EXPECT_TRUE(PumpUntil([&] { return UnreachableRows() == round; })) << "round " << round << ": " << UnreachableRows();
    }
    EXPECT_EQ(Boxes(kReconnect), 3u);
    EXPECT_EQ(Root()->Entries().size(), 1u);
    // The pages were built once.
    EXPECT_EQ(View()->PageCount(), 3);
}

// Pages of a test list, told apart by their help contexts (status pages of their own).
template <UINT help>
HRESULT MakeTestPage(const HeronPageContext& context, CWnd** page)
{
    CRouterStatusPage* made = nullptr;
    const HRESULT hr = CRouterStatusPage::Create(&made, context.view);
    if (made)
        made->SetHelpID(help);
    *page = made;
    return hr;
}
HRESULT NoPageHere(const HeronPageContext&, CWnd**) { return S_FALSE; }
std::vector<std::string> g_fills;
HRESULT RecordFill(const HeronPageContext& context, CWnd* page)
{
    UINT help = 0;
    dynamic_cast<CMonBaseDlg*>(page)->GetHelpID(help);
    g_fills.push_back(std::to_string(help) + (context.model && context.slots[0] && context.watched[0] ? " connected" : ""));
    return S_OK;
}

const HeronPage kTestPages[] = {
    {2701, 2052, true, &heronwatch::MakeStatusPage, &heronwatch::FillStatusPage},
    {2700, 2051, true, &MakeTestPage<501>, &RecordFill},
    {2711, 2054, false, &NoPageHere, &RecordFill},
    {2711, 2054, false, &MakeTestPage<502>, nullptr},
    {2707, 2053, false, &MakeTestPage<503>, &RecordFill},
};

class PageListTest : public HeronwatchTest {
protected:
    void SetUp() override
    {
        g_fills.clear();
        heronwatch::UsePages(kTestPages);
        HeronwatchTest::SetUp();
    }
    void TearDown() override
    {
        HeronwatchTest::TearDown();
        heronwatch::UsePages({});
    }
    static UINT HelpOf(HWND page)
    {
        UINT help = 0;
        if (auto* dlg = dynamic_cast<CMonBaseDlg*>(CWnd::FromHandlePermanent(page)))
            dlg->GetHelpID(help);
        return help;
    }
    std::vector<UINT> StripHelp()
    {
        std::vector<UINT> out;
        CToolCtrl& strip = View()->Strip();
        for (int i = 0; i < strip.GetItemCount(); ++i)
            out.push_back(HelpOf(reinterpret_cast<HWND>(static_cast<intptr_t>(strip.GetItemData(i)))));
        return out;
    }
};

// The pages stand in the list's order (those of the window, then those of a connected router;
// a router without a page of a kind skips it), each filled once; a page button shows its page
// and makes its help the default; the page already shown changes nothing.
TEST_F(PageListTest, PagesFollowTheListAndTheirButtons)
{
    WatchRouter();
    EXPECT_EQ(StripHelp(), (std::vector<UINT>{403, 501, 502, 503}));
    EXPECT_EQ(View()->PageCount(), 4);
    EXPECT_EQ(g_fills, (std::vector<std::string>{"501 connected", "503 connected"}));
    CToolCtrl& strip = View()->Strip();
    auto page = [&](int item) { return reinterpret_cast<HWND>(static_cast<intptr_t>(strip.GetItemData(item))); };
    EXPECT_EQ(View()->CurrentPage(), page(0));
    EXPECT_EQ(strip.GetCurSel(), 0);
    for (int item = 0; item < 4; ++item)
        EXPECT_EQ(::IsWindowVisible(page(item)) != FALSE, item == 0) << item;
    ASSERT_NE(View()->StatusPage(), nullptr);
    EXPECT_EQ(View()->StatusPage()->m_hWnd, page(0));

    View()->SendMessage(WM_TOOL_ITEMCLICK, 3, 0);
    EXPECT_EQ(View()->CurrentPage(), page(3));
    EXPECT_EQ(strip.GetCurSel(), 3);
    EXPECT_TRUE(::IsWindowVisible(page(3)));
    EXPECT_FALSE(::IsWindowVisible(page(0)));
    UINT help = 0;
    CMainFrame::GetDefaultHelpId(&help);
    EXPECT_EQ(help, 503u);

    CMainFrame::SetDefaultHelpId(7);
    View()->SendMessage(WM_TOOL_ITEMCLICK, 3, 0);
    CMainFrame::GetDefaultHelpId(&help);
    EXPECT_EQ(help, 7u);
    View()->SendMessage(WM_TOOL_ITEMCLICK, 0, 0);
    CMainFrame::GetDefaultHelpId(&help);
    EXPECT_EQ(help, 403u);
    EXPECT_FALSE(::IsWindowVisible(page(3)));
}

// An administratively-down interface gets neither a request nor a slot on the status page.
TEST_F(HeronwatchTest, ShutDownInterfaceIsNotWatched)
{
    WatchRouter({{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                 {"Serial0", "WIC T1-DSU", "administratively down", "down", "192.168.5.1", "255.255.255.252"}});
    EXPECT_EQ(View()->RefreshRequests().size(), 1u);
    EXPECT_EQ(Model()->GetOutstandingRequests(), 1);
    CRouterStatusPage* page = View()->StatusPage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->SlotInterface(CRouterStatusPage::LanA), nullptr);
    EXPECT_EQ(page->SlotInterface(CRouterStatusPage::LanB), nullptr);
    EXPECT_EQ(page->SlotInterface(CRouterStatusPage::WanA), nullptr);
    EXPECT_EQ(page->SlotInterface(CRouterStatusPage::WanB), nullptr);
    EXPECT_EQ(page->SlotStatus(CRouterStatusPage::LanA), INTERFACE_STATUS_UP);
}

// The status page follows the router: a link going down turns its strip red and logs an error,
// and going up again turns it green and logs another.
TEST_F(HeronwatchTest, StatusPageFollowsTheLinkAndLogsItsErrors)
{
    WatchRouter();
    CRouterStatusPage* page = View()->StatusPage();
    ASSERT_NE(page, nullptr);
    // One LAN, one WAN: the single indicators and the single strips.
    for (int id : {2208, 2223})
        EXPECT_TRUE(Shown(*page, id)) << id;
    for (int id : {2213, 2215, 2209, 2210})
        EXPECT_FALSE(Shown(*page, id)) << id;
    EXPECT_EQ(StripColour(*page, 2203), RGB(0, 255, 0));
    EXPECT_EQ(StripColour(*page, 2218), RGB(0, 255, 0));
    const int rows = page->ErrorList().GetItemCount();

    m_sims[0]->SetInterfaceState("Serial0", "down", "down");
    ASSERT_TRUE(RefreshUntil([&] { return page->SlotStatus(CRouterStatusPage::WanA) == INTERFACE_STATUS_DOWN; }));
    EXPECT_EQ(StripColour(*page, 2218), RGB(255, 0, 0));
    EXPECT_EQ(StripColour(*page, 2203), RGB(0, 255, 0));
    ASSERT_TRUE(PumpUntil([&] { return page->ErrorList().GetItemCount() > rows; }));
    CListCtrl& list = page->ErrorList();
    EXPECT_EQ(std::string(list.GetItemText(list.GetItemCount() - 1, 1).GetString()), " WAN Link Down ");
    EXPECT_EQ(list.GetItemText(list.GetItemCount() - 1, 0).GetLength(), 8);  // HH:MM:SS

    m_sims[0]->SetInterfaceState("Serial0", "up", "up");
    ASSERT_TRUE(RefreshUntil([&] { return page->SlotStatus(CRouterStatusPage::WanA) == INTERFACE_STATUS_UP; }));
    EXPECT_EQ(StripColour(*page, 2218), RGB(0, 255, 0));
    ASSERT_TRUE(PumpUntil([&] { return page->ErrorList().GetItemCount() > rows + 1; }));

    // The longest names ("LAN link shutdown.") are read whole in their column.
    m_sims[0]->ConfigLine("interface Ethernet0", "shutdown");
    ASSERT_TRUE(RefreshUntil([&] { return page->ErrorList().GetItemCount() > rows + 2; }));
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const CString name = list.GetItemText(row, 1);
        EXPECT_GT(list.GetColumnWidth(1), list.GetStringWidth(name)) << name.GetString();
    }
}

// Two LAN interfaces and a WAN line: each LAN slot has its indicator, its pair of strips and its
// name, the WAN slot its single ones; each follows its own link on the router, down and up again.
TEST_F(HeronwatchTest, EverySlotFollowsItsOwnLink)
{
    WatchRouter({{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                 {"Ethernet1", "QUICC Ethernet", "up", "up", "10.0.1.1", "255.255.255.0"},
                 {"Serial0", "WIC T1-DSU", "up", "up", "192.168.5.1", "255.255.255.252"}});
    CRouterStatusPage* page = View()->StatusPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(View()->RefreshRequests().size(), 3u);
    for (int id : {2213, 2215, 2223})
        EXPECT_TRUE(Shown(*page, id)) << id;
    for (int id : {2208, 2209, 2210})
        EXPECT_FALSE(Shown(*page, id)) << id;
    struct SlotCase {
        CRouterStatusPage::Slot slot;
        const char* name;  // as the package names it; null: not checked
        int strips[2];
    };
    const SlotCase slots[] = {{CRouterStatusPage::LanA, "Ethernet 0", {2206, 2217}},
                              {CRouterStatusPage::LanB, "Ethernet 1", {2207, 2216}},
                              {CRouterStatusPage::WanA, nullptr, {2218, 0}}};
    // Each slot's strips in the colour of its link; the name over the first strip.
    auto expectColours = [&](std::initializer_list<bool> up, const char* when) {
        const bool* u = up.begin();
        for (const SlotCase& c : slots) {
            const COLORREF colour = *u++ ? RGB(0, 255, 0) : RGB(255, 0, 0);
            for (int id : c.strips) {
                if (id) {
                    EXPECT_EQ(StripColour(*page, id), colour) << "strip " << id << " " << when;
                }
            }
            if (c.name) {
                EXPECT_EQ(NameOver(*page, c.strips[0]), c.name) << when;
            }
        }
    };
    expectColours({true, true, true}, "at first");

    m_sims[0]->SetInterfaceState("Ethernet1", "down", "down");
    m_sims[0]->SetInterfaceState("Serial0", "down", "down");
    ASSERT_TRUE(RefreshUntil([&] {
        return page->SlotStatus(CRouterStatusPage::LanB) == INTERFACE_STATUS_DOWN &&
               page->SlotStatus(CRouterStatusPage::WanA) == INTERFACE_STATUS_DOWN;
    }));
    expectColours({true, false, false}, "two links down");

    m_sims[0]->SetInterfaceState("Ethernet1", "up", "up");
    m_sims[0]->SetInterfaceState("Serial0", "up", "up");
    ASSERT_TRUE(RefreshUntil([&] {
        return page->SlotStatus(CRouterStatusPage::LanB) == INTERFACE_STATUS_UP &&
               page->SlotStatus(CRouterStatusPage::WanA) == INTERFACE_STATUS_UP;
    }));
    expectColours({true, true, true}, "up again");
}

// A link down logged on the status page and selected: "Troubleshoot" becomes usable.
class TroubleshootTest : public HeronwatchTest {
protected:
    void SetUp() override
    {
        HeronwatchTest::SetUp();
        if (HasFatalFailure())
            return;
        WatchRouter();
        ASSERT_FALSE(HasFatalFailure());
        m_page = View()->StatusPage();
        ASSERT_NE(m_page, nullptr);
        EXPECT_FALSE(m_page->GetDlgItem(2078)->IsWindowEnabled());
        m_sims[0]->SetInterfaceState("Serial0", "down", "down");
        ASSERT_TRUE(RefreshUntil([&] { return m_page->ErrorList().GetItemCount() > 0; }));
        CListCtrl& list = m_page->ErrorList();
        m_row = list.GetItemCount() - 1;
        ASSERT_EQ(std::string(list.GetItemText(m_row, 1).GetString()), " WAN Link Down ");
        list.SetItemState(m_row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EXPECT_TRUE(m_page->GetDlgItem(2078)->IsWindowEnabled());
    }
    // The help dialog shown over the progress: its section, then "OK".
    void PushHelp()
    {
        m_headless->PushModalScript([this](CDialog& dialog) {
            auto* help = dynamic_cast<CTroubleshootHelpDlg*>(&dialog);
            ASSERT_NE(help, nullptr);
            m_helpSections.push_back(help->Section());
            EXPECT_FALSE(dialog.ModalEnded()) << "help text not loaded";
            window::ScriptedUser(&dialog).Click(IDOK);
        });
    }
    void ClickTroubleshoot() { window::ScriptedUser(m_page).Click(2078); }

    CRouterStatusPage* m_page = nullptr;
    int m_row = -1;
    std::vector<UINT> m_helpSections;
};

// The handler's repair tests the link on the router; its result's help topic ends the dialog.
TEST_F(TroubleshootTest, RepairRunsOnTheRouterAndEndsOnItsHelpTopic)
{
    INT_PTR result = 0;
    std::string title, remaining;
    m_headless->PushModalScript([&](CDialog& dialog) {
        title = Text(dialog, 2212);
        remaining = Text(dialog, 3303);
        EXPECT_TRUE(PumpUntil([&] { return dialog.ModalEnded(); })) << m_waiter.Seen();
        result = dialog.GetModalResult();
    });
    PushHelp();
    ClickTroubleshoot();
    EXPECT_FALSE(title.empty());
    EXPECT_EQ(remaining, "3 Minutes, 0 Seconds Remaining");
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(m_helpSections.size(), 1u);
    EXPECT_NE(m_helpSections[0], HELP_TROUBLESHOOT_TIMEOUT);
}

// An error handler whose repair waits on the router for an hour and whose only result message
// is kLateResult; it expects 3 seconds.
class CSlowRepairHandler : public CErrorHandler {
public:
    static constexpr DWORD kLateResult = 424242;
    explicit CSlowRepairHandler(CModel* model, CInterface* item) : m_model(model), m_item(item) {}

protected:
    BOOL GetErrorName(LONG, CString& name) override
    {
        name = "Slow link";
        return TRUE;
    }
    HRESULT HandleMessage(DWORD, LPARAM) override { return S_FALSE; }
    LONG GetErrorCount() override { return 1; }
    void HandleError(LONG) override {}
    DWORD GetErrorFlags(LONG) override { return ERROR_FLAG_CUSTOM_TROUBLESHOOT; }
    BOOL GetErrorDescription(LONG, CString&) override { return FALSE; }
    BOOL GetCritical(LONG) override { return FALSE; }
    void OnSetCritical(LONG, BOOL) override {}
    BOOL GetName(CString&) override { return FALSE; }
    int GetCustomTroubleshootInfo(LONG, CString& text, DWORD* seconds) override
    {
        text = "Testing the slow link";
        *seconds = 3;
        return 0;
    }
    BOOL OnStartCustomTroubleshoot(DWORD_PTR, DWORD* request) override
    {
        const bool started = m_model->KeepInterfaceCurrent(request, m_item, 1, 3600000) == E_PENDING;
        m_request = started ? *request : 0;
        return started;
    }
    int GetHelpTopic(DWORD message, CString& file, DWORD* topic) override
    {
        if (message != kLateResult)
            return 1;
        file = "HeronAll_RTF.rtf";
        *topic = 10155;
        return 0;
    }

public:
    // The repair's request; 0 before it started.
    DWORD Request() const { return m_request; }

private:
    CModel* m_model;
    CInterface* m_item;
    DWORD m_request = 0;
};

// No result within the expected seconds: the timeout's help after the third tick, the repair
// request cancelled, and a result arriving later opens nothing. The cancel does not wait: the
// repair's request ends on its worker soon after, leaving only the refresh requests.
TEST_F(HeronwatchTest, CountdownEndCancelsTheRepairAndIgnoresALateResult)
{
    WatchRouter();
    CRouterStatusPage* page = View()->StatusPage();
    ASSERT_NE(page, nullptr);
    CRouterData* data = nullptr;
    ASSERT_EQ(Model()->GetRouterData(&data), S_OK);
    CInterface* wan = nullptr;
    ASSERT_EQ(data->GetWANInterface(0, &wan), S_OK);
    auto* handler = new CSlowRepairHandler(Model(), wan);
    handler->AddRef();
    ITLErrorManager* manager = nullptr;
    ASSERT_EQ(Model()->GetModel()->get_ErrorManager(&manager), S_OK);
    BSTR text = platform::AllocBstrFromUtf8("Serial0 is slow");
    ASSERT_EQ(manager->ReportError(handler, 0, text, 0, ERROR_REPORT_LOG), S_OK);
    ::SysFreeString(text);
    DWORD group = 0;
    Model()->get_Group(&group);
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_MODEL_ERROR_LOGGED, 0, group);  // as a handler tells it
    ASSERT_TRUE(PumpUntil([&] { return page->ErrorList().GetItemCount() > 0; }));
    CListCtrl& list = page->ErrorList();
    const int row = list.GetItemCount() - 1;
    EXPECT_EQ(std::string(list.GetItemText(row, 1).GetString()), "Slow link");
    EXPECT_EQ(std::string(list.GetItemText(row, 2).GetString()), "Serial0 is slow");
    list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

    const int refreshes = Model()->GetOutstandingRequests();
    std::vector<UINT> sections;
    INT_PTR result = 0;
    int during = -1, after = -1;
    m_headless->PushModalScript([&](CDialog& dialog) {
        auto& progress = dynamic_cast<CTroubleshootProgressDlg&>(dialog);
        EXPECT_EQ(Text(dialog, 2212), "Testing the slow link");
        EXPECT_EQ(Text(dialog, 3303), "3 Seconds Remaining");
        during = Model()->GetOutstandingRequests();
        // Messages the handler does not know leave it running.
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, 777001, 0, group);
        EXPECT_TRUE(PumpUntil([&] {
            m_clock.Jump(1000);
            return dialog.ModalEnded();
        }));
        EXPECT_EQ(progress.Ticks(), 3);
        result = dialog.GetModalResult();
    });
    m_headless->PushModalScript([&](CDialog& dialog) {
        auto& help = dynamic_cast<CTroubleshootHelpDlg&>(dialog);
        sections.push_back(help.Section());
        EXPECT_FALSE(dialog.ModalEnded()) << "help text not loaded";
        // The request's end is signalled before the engine counts it ended: wait for both.
        EXPECT_TRUE(PumpUntil([&] {
            BOOL done = FALSE;
            return Model()->IsRequestComplete(handler->Request(), &done) == S_OK && done &&
                   Model()->GetOutstandingRequests() == static_cast<int>(View()->RefreshRequests().size());
        })) << "the repair's request goes on after the countdown";
        after = Model()->GetOutstandingRequests();
        // The repair's result comes now, after the countdown.
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, CSlowRepairHandler::kLateResult, 0, group);
        Pump();
        window::ScriptedUser(&dialog).Click(IDOK);
    });
    window::ScriptedUser(page).Click(2078);
    EXPECT_EQ(during, refreshes + 1);
    EXPECT_EQ(after, refreshes);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(sections, (std::vector<UINT>{HELP_TROUBLESHOOT_TIMEOUT}));
    EXPECT_EQ(m_headless->unscriptedModals, 0) << "the late result opened a dialog";
    manager->Release();
    handler->Release();
}

// "No" to reconnecting closes the router's window and removes its state.
TEST_F(HeronwatchTest, NoToReconnectClosesTheRouter)
{
    WatchRouter();
    m_headless->PushMessageBoxAnswer(IDNO);
    LoseSession();
    ASSERT_TRUE(PumpUntil([&] {
        m_clock.Jump(1000);
        return Root()->Entries().empty();
    })) << m_waiter.Seen() << [&] {
        std::string s = "outstanding " + std::to_string(Model()->GetOutstandingRequests()) + " lines: ";
        for (const auto& l : m_sims[0]->ReceivedLines()) s += l + " | ";
        return s;
    }();
    EXPECT_EQ(Boxes(kReconnect), 1u);
}

// The session is lost at the first reading while the login's dialogs are ending (both have ended,
// their calls have not returned yet). The question waits until the login has returned: No closes
// the window and leaves no router behind in the main window, Yes logs in again.
class LossWhileTheLoginEndsTest : public HeronwatchTest, public testing::WithParamInterface<int> {
protected:
    // Bus messages of that number seen so far.
    size_t Heard(const std::string& message)
    {
        const std::string seen = " " + m_waiter.Seen(), key = " " + message + ":";
        size_t n = 0;
        for (size_t at = seen.find(key); at != std::string::npos; at = seen.find(key, at + 1))
            ++n;
        return n;
    }
};

TEST_P(LossWhileTheLoginEndsTest, AsksOnceTheLoginHasReturned)
{
    const int answer = GetParam();
    routersim::Profile p = monitor_test::RouterProfile("Branch");
    p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                    {"Serial0", "WIC T1-DSU", "up", "up", "192.168.5.1", "255.255.255.252"}};
    m_sims.push_back(std::make_unique<routersim::Simulator>(p));
    routersim::Simulator& sim = *m_sims.back();
    Record("Branch", sim.StartTelnet());
    sim.HoldAtCommand("show tech");
    PushLogin(kUser, kPassword, kEnable);
    size_t boxesInside = 0;
    m_headless->PushModalScript([&](CDialog& progress) {
        // The connection's result ended both dialogs; the first reading is held.
        ASSERT_TRUE(PumpUntil([&] { return progress.ModalEnded() && sim.Holding(); })) << m_waiter.Seen();
        const size_t ended = Heard("5003");
        sim.DropHeld();
        // The model has ended the lost session's requests: the loss (15035, sent before) has
        // reached the host too.
        ASSERT_TRUE(PumpUntil([&] { return Heard("5003") > ended; })) << m_waiter.Seen();
        Pump();
        boxesInside = Boxes(kReconnect);
    });
    m_headless->PushMessageBoxAnswer(answer);
    if (answer == IDYES) {
        PushLogin(kUser, kPassword, kEnable);
        PushProgress();
    }
    ASSERT_EQ(StartMonitor(), S_OK);
    ASSERT_TRUE(PumpUntil([&] {
        if (answer == IDNO)
            return Root()->Entries().empty();
        return sim.ConnectionCount() == 2 && Child() && Child()->IsConnected() && Root()->IsRouterConnected();
    })) << BoxTexts().size() << " question(s), " << sim.ConnectionCount() << " session(s): " << m_waiter.Seen();
    Pump();
    EXPECT_EQ(boxesInside, 0u) << "asked while the login's dialogs were ending";
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kReconnect});
    EXPECT_EQ(m_headless->unscriptedModals, 0) << "a login was opened that nobody asked for";
    if (answer == IDNO) {
        EXPECT_EQ(Frame()->CurrentRouter(), nullptr);
        EXPECT_FALSE(Frame()->HasCurrentRouter());
        EXPECT_EQ(sim.ConnectionCount(), 1);
    } else {
        ASSERT_NE(Model(), nullptr);
        EXPECT_EQ(Frame()->CurrentRouter(), Model());
        EXPECT_EQ(Root()->Entries().size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, LossWhileTheLoginEndsTest, testing::Values(IDNO, IDYES),
                         [](const testing::TestParamInfo<int>& info) { return std::string(info.param == IDNO ? "No" : "Yes"); });

// The watched router's session is lost while its properties are open: the question comes over
// the dialog, No closes the window, and OK afterwards still keeps the user's values.
TEST_F(HeronwatchTest, LossWhileThePropertiesAreOpenKeepsTheirValues)
{
    WatchRouter();
    m_headless->PushMessageBoxAnswer(IDNO);
    m_headless->PushModalScript([&](CDialog& d) {
        LoseSession();
        ASSERT_TRUE(PumpUntil([&] {
            m_clock.Jump(1000);
            return Root()->Entries().empty();
        })) << m_waiter.Seen();
        window::ScriptedUser u(&d);
        u.Check(3287, false);
        SetText(d, 3283, "2323");
        u.Click(IDOK);
        EXPECT_TRUE(d.ModalEnded());
    });
    List().SetContextItem(0);
    Frame()->SendMessage(WM_COMMAND, ID_MON_PROPERTIES, 0);
    _ROUTER_INFO info{};
    info.cbSize = sizeof info;
    ASSERT_EQ(Host()->GetRouter("Branch", &info), S_OK);
    EXPECT_EQ(info.dwTelnetPort, 2323u);
    EXPECT_EQ(Boxes(kReconnect), 1u);
    EXPECT_EQ(Frame()->CurrentRouter(), nullptr);
}

// Troubleshoot on an error kind without a repair (a line shut down on the router) shows the
// error's text over the kind's causes and solutions. The log filled again (another reading logs an
// error) between the choice and the click keeps the row the user chose.
TEST_F(HeronwatchTest, TroubleshootOnAShutDownLineShowsItsCausesAndSolutions)
{
    WatchRouter();
    CRouterStatusPage* page = View()->StatusPage();
    ASSERT_NE(page, nullptr);
    m_sims[0]->ConfigLine("interface Serial0", "shutdown");
    ASSERT_TRUE(RefreshUntil([&] { return page->ErrorList().GetItemCount() > 0; }));
    CListCtrl& list = page->ErrorList();
    const int row = list.GetItemCount() - 1;
    ASSERT_EQ(std::string(list.GetItemText(row, 1).GetString()), " WAN link shutdown. ");
    const std::string logged = list.GetItemText(row, 2).GetString();
    list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    DWORD group = 0;
    Model()->get_Group(&group);
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_MODEL_ERROR_LOGGED, 0, group);
    Pump();
    ASSERT_EQ(list.GetNextItem(-1, LVNI_SELECTED), row);
    EXPECT_TRUE(page->GetDlgItem(2078)->IsWindowEnabled());

    std::string shown;
    bool opened = false;
    m_headless->PushModalScript([&](CDialog& dialog) {
        opened = dynamic_cast<CTroubleshootDlg*>(&dialog) != nullptr;
        shown = Text(dialog, CTroubleshootDlg::kText);
        window::ScriptedUser(&dialog).Click(IDOK);
    });
    window::ScriptedUser(page).Click(2078);
    EXPECT_TRUE(opened);
    EXPECT_EQ(shown, "\r\n" + logged + "\r\n\r\n\r\n Connection administratively down. ");
    EXPECT_TRUE(BoxTexts().empty());
}

// A router with no traffic: its gauges show zero from the start, and its graphs move on every
// refresh period although no reading changes anything.
TEST_F(HeronwatchTest, AnIdleRoutersGaugesShowZeroAndItsGraphsMoveOn)
{
    WatchRouter();
    CUsagePage* usage = View()->UsagePage();
    ASSERT_NE(usage, nullptr);
    EXPECT_EQ(usage->LanGauge().GetValue(0), 0);
    EXPECT_EQ(usage->WanGauge().GetValue(0), 0);
    for (int period = 1; period <= 3; ++period) {
        const int write = usage->LanHistory().GetWriteIndex();
        m_clock.Jump(20000);
        ASSERT_TRUE(PumpUntil([&] { return usage->LanHistory().GetWriteIndex() != write; }, std::chrono::seconds(60)))
            << "period " << period;
        EXPECT_EQ(usage->WanHistory().GetWriteIndex(), usage->LanHistory().GetWriteIndex());
        EXPECT_EQ(usage->LanGauge().GetValue(0), 0);
    }
}

}  // namespace
