#include "MonitorHarness.h"

#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Watchcore/MonitorIds.h"
#include "Watchcore/RouterListBar.h"

namespace {

using monitor_test::MonitorTest;

constexpr const char* kUser = "opsuser";
constexpr const char* kPassword = "Pw0rd-xq";
constexpr const char* kEnable = "En4ble-zk";

IMonitorChildState* ChildOf(CMonitorEntry* entry)
{
    IMonitorChildState* child = nullptr;
    entry->pChildState->QueryInterface(IID_IMonitorChildState, reinterpret_cast<void**>(&child));
    if (child)
        child->Release();
    return child;
}

BOOL Connected(CMonitorEntry* entry)
{
    BOOL connected = FALSE;
    EXPECT_EQ(ChildOf(entry)->get_Connected(&connected), S_OK);
    return connected;
}

// No router recorded: the monitor asks for one at once, and the first one added is monitored
// without a further command; the router list shows it.
TEST_F(MonitorTest, FirstStartAddsARouterAndMonitorsIt)
{
    const uint16_t port = StartRouter("Branch");
    m_headless->PushModalScript([&](CDialog& dialog) {
        EXPECT_EQ(Title(dialog), "Add New Router");
        window::ScriptedUser u(&dialog);
        u.Type(3282, "Branch");
        u.Check(3284);
        u.Check(3287, false);
        SetText(dialog, 3283, std::to_string(port));
        auto* field = dialog.GetDlgItem(3281);
        ASSERT_NE(field, nullptr);
        static_cast<CIPEditControl*>(field)->SetIP("127.0.0.1");
        u.Click(IDOK);
    });
    PushLogin(kUser, kPassword, kEnable);
    PushProgress();
    ASSERT_EQ(StartMonitor(), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return !Root()->Entries().empty() && Root()->IsRouterConnected(); }));

    int count = 0;
    Host()->GetNumberOfRouters(&count);
    EXPECT_EQ(count, 1);
    _ROUTER_INFO saved{};
    saved.cbSize = sizeof saved;
    ASSERT_EQ(Host()->GetRouter("Branch", &saved), S_OK);
    EXPECT_STREQ(saved.szAddress, "127.0.0.1");
    EXPECT_EQ(saved.dwTelnetPort, port);
    EXPECT_EQ(m_seenSecurityTitle, "Security Information for Branch");
    ASSERT_EQ(m_progressTexts.size(), 1u);
    EXPECT_EQ(m_progressTexts[0], "Connecting to Branch, please wait. | 2 Minutes, 0 Seconds Remaining");
    ASSERT_EQ(Root()->Entries().size(), 1u);
    EXPECT_TRUE(Connected(Root()->Entries()[0]));
    EXPECT_TRUE(Frame()->HasCurrentRouter());
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(Frame()->Splitter().IsPaneVisible());
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(List().GetCurSel(), 0);
}

// A wrong password, then a router that is not there, then the right login: each failure names
// its reason and leaves the security dialog open for another try.
TEST_F(MonitorTest, LoginRetriesAfterEachFailureUntilConnected)
{
    const uint16_t port = StartRouter("Branch");
    Record("Branch", port);
    m_headless->PushModalScript([&](CDialog& dialog) {
        window::ScriptedUser u(&dialog);
        SetText(dialog, 3277, kUser);
        SetText(dialog, 3278, "wrong-password");
        SetText(dialog, 3279, kEnable);
        u.Click(IDOK);
        EXPECT_FALSE(dialog.ModalEnded());
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"User credentials invalid"}));

        // The router stops answering.
        m_sims[0].reset();
        SetText(dialog, 3278, kPassword);
        u.Click(IDOK);
        EXPECT_FALSE(dialog.ModalEnded());
        EXPECT_EQ(BoxTexts().back(), "Cannot locate device");

        // It is back on its port.
        m_sims[0] = std::make_unique<routersim::Simulator>(monitor_test::RouterProfile("Branch"));
        ASSERT_EQ(m_sims[0]->StartTelnet("127.0.0.1", port), port);
        u.Click(IDOK);
        EXPECT_TRUE(dialog.ModalEnded()) << m_waiter.Seen();
        EXPECT_EQ(dialog.GetModalResult(), IDCONNECTED);
    });
    PushProgress();
    PushProgress();
    PushProgress();
    ASSERT_EQ(StartMonitor(), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return Root()->IsRouterConnected(); }));
    EXPECT_EQ(BoxTexts().size(), 2u);
    ASSERT_EQ(Root()->Entries().size(), 1u);
    EXPECT_TRUE(Connected(Root()->Entries()[0]));
    EXPECT_EQ(m_headless->messageBoxes[0].caption, "Kolvex Trellan Monitor");
}

// The login's "Connection..." changes the port for this connection; "Always use these connection
// properties?" Yes stores it with the router, so the next start connects there.
TEST_F(MonitorTest, ConnectionPropertiesAlwaysUsedAreStored)
{
    const uint16_t port = StartRouter("Branch");
    Record("Branch", static_cast<uint16_t>(port + 1));  // nothing answers there
    m_headless->PushModalScript([&](CDialog& dialog) {
        window::ScriptedUser u(&dialog);
        m_headless->PushMessageBoxAnswer(IDYES);
        u.Click(3286);
        SetText(dialog, 3277, kUser);
        SetText(dialog, 3278, kPassword);
        SetText(dialog, 3279, kEnable);
        u.Click(IDOK);
    });
    m_headless->PushModalScript([&](CDialog& connection) {
        EXPECT_EQ(Title(connection), "Connection Properties");
        window::ScriptedUser c(&connection);
        c.Check(3287, false);
        SetText(connection, 3283, std::to_string(port));
        c.Click(IDOK);
    });
    PushProgress();
    ASSERT_EQ(StartMonitor(), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return Root()->IsRouterConnected(); })) << m_waiter.Seen();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Always use these connection properties?"}));
    _ROUTER_INFO saved{};
    saved.cbSize = sizeof saved;
    ASSERT_EQ(Host()->GetRouter("Branch", &saved), S_OK);
    EXPECT_EQ(saved.dwTelnetPort, port);
    EXPECT_EQ(saved.dwConnect, 2u);
    EXPECT_EQ(List().Routers()[0]->info.dwTelnetPort, port);
}

// Giving up the login closes the router's window and removes its state; the router stays
// recorded and can then be removed.
TEST_F(MonitorTest, CancelledLoginClosesTheRouterAndRemoveForgetsIt)
{
    Record("Branch", StartRouter("Branch"));
    m_headless->PushModalScript([](CDialog& dialog) { window::ScriptedUser(&dialog).Click(IDCANCEL); });
    ASSERT_EQ(StartMonitor(), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return Root()->Entries().empty(); }));
    EXPECT_EQ(List().Routers().size(), 1u);
    EXPECT_EQ(List().Routers()[0]->pChildState, nullptr);

    List().SetContextItem(0);
    m_headless->PushMessageBoxAnswer(IDYES);
    Frame()->SendMessage(WM_COMMAND, ID_MON_REMOVE, 0);
    int count = -1;
    Host()->GetNumberOfRouters(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Remove router?"}));
}

// The list marks the router that its commands act on: the first one at the start, the one
// right-clicked, and still that one once its window closed. "Remove" takes the marked router.
TEST_F(MonitorTest, TheListMarksTheRouterItsCommandsActOn)
{
    Record("Branch", StartRouter("Branch"));
    Record("Depot", StartRouter("Depot"));
    ASSERT_EQ(StartMonitor(), S_OK);
    ASSERT_TRUE(Frame()->Splitter().IsPaneVisible());
    ASSERT_EQ(List().GetItemCount(), 2);
    auto marked = [&] { return std::make_pair(List().GetCurSel(), List().GetContextItem()); };
    EXPECT_EQ(marked(), std::make_pair(0, 0));

    // A right click on "Depot" (its menu closed without a choice).
    window::ScriptedUser list(List().GetParent());
    CRect depot;
    List().GetItemRect(1, depot);
    ASSERT_TRUE(list.RightClick(CRouterListBar::kListId, depot.CenterPoint()));
    Pump();
    EXPECT_EQ(marked(), std::make_pair(1, 1));

    // A click on "Branch" monitors it; its login given up closes its window.
    m_headless->PushModalScript([](CDialog& dialog) { window::ScriptedUser(&dialog).Click(IDCANCEL); });
    CRect branch;
    List().GetItemRect(0, branch);
    ASSERT_TRUE(list.Click(CRouterListBar::kListId, branch.CenterPoint()));
    ASSERT_TRUE(PumpUntil([&] { return Root()->Entries().empty() && List().Routers()[0]->pChildState == nullptr; }));
    EXPECT_EQ(marked(), std::make_pair(0, 0));

    // "Remove" takes the router marked.
    List().GetItemRect(1, depot);
    ASSERT_TRUE(list.RightClick(CRouterListBar::kListId, depot.CenterPoint()));
    Pump();
    EXPECT_EQ(marked(), std::make_pair(1, 1));
    m_headless->PushMessageBoxAnswer(IDYES);
    Frame()->SendMessage(WM_COMMAND, ID_MON_REMOVE, 0);
    Pump();
    _ROUTER_INFO info{};
    info.cbSize = sizeof info;
    EXPECT_EQ(Host()->GetRouter("Branch", &info), S_OK);
    EXPECT_NE(Host()->GetRouter("Depot", &info), S_OK);
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(marked(), std::make_pair(0, 0));
}

// "Remove" on a monitored router first asks to stop monitoring: No keeps everything, Yes closes
// its window and goes on to the removal.
TEST_F(MonitorTest, RemoveAsksToStopMonitoringFirst)
{
    Record("Branch", StartRouter("Branch"));
    PushLogin(kUser, kPassword, kEnable);
    PushProgress();
    ASSERT_EQ(StartMonitor(), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return Root()->IsRouterConnected(); }));

    List().SetContextItem(0);
    m_headless->PushMessageBoxAnswer(IDNO);
    Frame()->SendMessage(WM_COMMAND, ID_MON_REMOVE, 0);
    Pump();
    EXPECT_EQ(Root()->Entries().size(), 1u);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Stop Monitoring and close connection?"}));

    m_headless->PushMessageBoxAnswer(IDYES);
    m_headless->PushMessageBoxAnswer(IDYES);
    Frame()->SendMessage(WM_COMMAND, ID_MON_REMOVE, 0);
    Pump();
    EXPECT_TRUE(Root()->Entries().empty());
    int count = -1;
    Host()->GetNumberOfRouters(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(BoxTexts().back(), "Remove router?");
}

// Two routers watched at once, each with its model in a message group of its own.
TEST_F(MonitorTest, WatchesTwoRoutersEachInItsOwnGroup)
{
    Record("Branch", StartRouter("Branch"));
    Record("Depot", StartRouter("Depot"));
    ASSERT_EQ(StartMonitor(), S_OK);
    // Several routers: the list shows, nothing starts by itself.
    EXPECT_TRUE(Frame()->Splitter().IsPaneVisible());
    EXPECT_TRUE(Root()->Entries().empty());
    ASSERT_EQ(List().GetItemCount(), 2);

    for (int item : {0, 1}) {
        PushLogin(kUser, kPassword, kEnable);
        PushProgress();
        List().SetContextItem(item);
        Frame()->SendMessage(WM_COMMAND, ID_MON_MONITOR, 0);
        ASSERT_TRUE(PumpUntil([&] { return Root()->Entries().size() == static_cast<size_t>(item + 1) &&
                                           Connected(Root()->Entries().back()); }));
    }
    const auto& entries = Root()->Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0]->group, 0u);
    EXPECT_NE(entries[1]->group, 0u);
    EXPECT_NE(entries[0]->group, entries[1]->group);
    EXPECT_TRUE(Connected(entries[0]));
    EXPECT_TRUE(Connected(entries[1]));
    auto* first = dynamic_cast<_CMonitorBaseState*>(ChildOf(entries[0]));
    auto* second = dynamic_cast<_CMonitorBaseState*>(ChildOf(entries[1]));
    ASSERT_TRUE(first && second);
    DWORD group = 0;
    first->GetModel()->get_Group(&group);
    EXPECT_EQ(group, entries[0]->group);
    EXPECT_EQ(first->GetModel()->IsConnected(), S_OK);
    EXPECT_EQ(second->GetModel()->IsConnected(), S_OK);
    char name[64] = {};
    CRouterData* data = nullptr;
    second->GetModel()->GetRouterData(&data);
    data->GetRouterName(name, sizeof name);
    EXPECT_STREQ(name, "Depot");

    // "Monitor" on a monitored router only brings its window forward.
    List().SetContextItem(0);
    Frame()->SendMessage(WM_COMMAND, ID_MON_MONITOR, 0);
    Pump();
    EXPECT_EQ(Root()->Entries().size(), 2u);
    EXPECT_EQ(List().GetCurSel(), 0);

    // Stopping one leaves the other watched.
    m_headless->PushMessageBoxAnswer(IDYES);
    Frame()->SendMessage(WM_COMMAND, ID_MON_STOP, 0);
    Pump();
    ASSERT_EQ(Root()->Entries().size(), 1u);
    EXPECT_TRUE(Connected(Root()->Entries()[0]));
}

}  // namespace
