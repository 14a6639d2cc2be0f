// The family monitor against the router simulator: the router's model and login, the refresh
// requests of the watched interfaces and their renewal on every reconnection, the window's pages.
#include "Watchcore/tests/MonitorHarness.h"

#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Heronwatch/HeronView.h"
#include "Hubcore/Model.h"
#include "Watchcore/MonitorChildFrame.h"
#include "Watchcore/MonitorIds.h"
#include "Watchparts/RouterStatusPage.h"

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
        return {"Wrenpack.so", "Heronpack.so", "Watchcore.so", "Heronwatch.so"};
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
    // The progress dialog of a login while refresh requests wait out their period on the workers:
    // the clock moves on until the connection's result ends it.
    void PushProgressMovingClock()
    {
        m_headless->PushModalScript([this](CDialog& dialog) {
            EXPECT_TRUE(PumpUntil([&] {
                m_clock.Jump(100);
                return dialog.ModalEnded();
            })) << m_waiter.Seen();
        });
    }
    size_t Boxes(const std::string& text)
    {
        const auto texts = BoxTexts();
        return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
    }
};

// 5001 makes the router's model and logs in through the root; 5004 starts one refresh request per
// watched interface, each every (LAN + WAN) x 10 s; every reconnection cancels the earlier
// requests before placing new ones, and a lost session asks once.
TEST_F(HeronwatchTest, RefreshRequestsRunEveryPeriodAndStayBoundedOverReconnections)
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

    for (int round = 1; round <= 3; ++round) {
        const std::vector<DWORD> old = View()->RefreshRequests();
        m_headless->PushMessageBoxAnswer(IDYES);
        LoseSession();
        PushLogin(kUser, kPassword, kEnable);
        PushProgressMovingClock();
        m_clock.Jump(20500);  // the next refresh loses the link
        ASSERT_TRUE(PumpUntil([&] {
            if (Boxes(kReconnect) < static_cast<size_t>(round))
                m_clock.Jump(1000);  // until the refresh runs and loses the link
            return Boxes(kReconnect) == static_cast<size_t>(round) && View() && View()->RefreshRequests().size() == 2 &&
                   View()->RefreshRequests() != old && Child()->IsConnected();
        })) << "round " << round << " boxes " << [&] { std::string s; for (auto& t : BoxTexts()) s += t + "|"; return s; }() << " entries " << Root()->Entries().size() << ": " << m_waiter.Seen();
        Pump();
        EXPECT_EQ(Model()->GetOutstandingRequests(), 2) << "round " << round;
    }
    EXPECT_EQ(Boxes(kReconnect), 3u);
    EXPECT_EQ(Root()->Entries().size(), 1u);
    // The pages were built once.
    EXPECT_EQ(View()->PageCount(), 1);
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

}  // namespace
