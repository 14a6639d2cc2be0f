// A router with two Ethernets, a firewall, NAT and a published server: the wizard gives the
// servers' Ethernet 192.168.88.0/24. A provider range typed into that network is refused, the
// conflict named, until the user corrects it; the file written then is taken again as the setup
// of the next run.
#include "Endtoend/tests/WizardRun.h"

#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/Interface.h"
#include "Devstore/Switch.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Trellan/PageView.h"
#include "Widgetry/RouterListCtrl.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Widgetry/WizardTopic.h"
#include "Window/ScriptedUser.h"

namespace endtoend {
namespace {

constexpr int kModel = 1045, kCard = 1046, kFirewall = 1051, kNat = 1054;
constexpr int kSwitchType = 1002, kRemoteNumber1 = 1020, kPppUser = 1024, kPppPassword = 1025, kCentralRouter = 1041;
constexpr int kPoolRange = 1001, kPoolFirst = 1017, kPoolLast = 1018, kIpAddress = 1011, kIpMask = 1012;
constexpr int kPublish = 1039, kServersOnEthernet1 = 1041, kWebServer = 1042;
constexpr int kRouterName = 1011, kReadPassword = 1012, kEnablePassword = 1085;
constexpr int kFileChoice = 1006, kFileName = 1002;

constexpr const char* kPool = "SetupLayer3\\NATPoolD";
constexpr const char* kServersEthernet = "SetupFirewall\\InetSrvIFD";

class ServerNetworkRunTest : public WizardRunTest {
protected:
    void Back()
    {
        void* window = nullptr;
        ASSERT_TRUE(m_app && SUCCEEDED(m_app->get_MainWindow(&window)) && window);
        ASSERT_TRUE(window::ScriptedUser(static_cast<CWizardFrame*>(window)).Click(CWizardNavBar::kBack));
        Settle();
    }
    // The help the shown page gives, as plain text.
    std::string Help()
    {
        CWnd* shown = page_view::ShownWindow();
        auto* page = dynamic_cast<CWizardTopic*>(shown);
        return page && ::IsWindow(page->HelpPane().m_hWnd) ? page->HelpPane().Document().PlainText() : "";
    }
    // The switch type of the ISDN line in use.
    static SWITCH_TYPE SwitchInUse(CRouterData& data)
    {
        int count = 0;
        data.GetNumberOfInterfaces(&count);
        for (int i = 0; i < count; ++i) {
            CInterface* itf = nullptr;
            int nodes = 0;
            auto* bri = SUCCEEDED(data.GetInterface(i, &itf)) ? dynamic_cast<CBRIInterface*>(itf) : nullptr;
            CBRILine* line = nullptr;
            CSwitch* sw = nullptr;
            SWITCH_TYPE type = SWITCH_UNKNOWN;
            if (bri && SUCCEEDED(bri->GetNumberOfLayer2Nodes(&nodes)) && nodes > 0 &&
                SUCCEEDED(bri->GetBRILine(&line)) && line && SUCCEEDED(line->GetSwitch(&sw)) && sw &&
                SUCCEEDED(sw->GetSwitchType(&type)))
                return type;
        }
        return SWITCH_UNKNOWN;
    }
};

TEST_F(ServerNetworkRunTest, AProviderRangeInTheServersNetworkIsRefusedAndTheCorrectedFileIsTakenAgain)
{
    ASSERT_EQ(StartWizard(), S_OK);
    // A two-Ethernet router with an ISDN card in each slot; the first line reaches the provider.
    Walk({
        {"SplashState", {}},
        {"SelectRouterState", {Pick(CRouterListCtrl::kControlId, "Create File for Heron Router")}},
        {"SetupType\\TypeOfSetup", {}},
        {"SetupType\\QueryModel", {Pick(kModel, "HN-E"), Pick(kCard, "ISDN BRI"), Check(kFirewall), Check(kNat)}},
        {"HeronSetup\\HeronSelectWANIFDState", {}},
        {"SetupWAN\\WANDestinationDState", {}},  // a service provider
        {"SetupLayer12\\ISDNSettingsDState", {Pick(kSwitchType, "AT&T 5ESS")}},
        {"SetupLayer12\\ISDNPhoneDState", {Type(kRemoteNumber1, "5551234")}},
        {"SetupLayer12\\PPPDState",
         {Type(kPppUser, "edge"), Type(kPppPassword, "Ppp-secret-5"), Type(kCentralRouter, "central")}},
        // the last address first: an empty one takes the first's network as it gets the focus
        {kPool, {Check(kPoolRange), Type(kPoolLast, "192.168.88.20"), Type(kPoolFirst, "192.168.88.10")}},
        {"SetupLayer3\\IPD", {}},  // the provider gives the port's address
        {"SetupWAN\\AnotherWANConnectionDState", {}},
        {"SetupFirewall\\InetSrvD", {Click(kPublish)}},
        {kServersEthernet, {Click(kServersOnEthernet1)}, Step::Stay},
    });
    if (HasFatalFailure())
        return;
    // The servers' Ethernet would get the network the range lies in.
    ASSERT_TRUE(Next());
    ASSERT_EQ(Current(), kServersEthernet);
    EXPECT_NE(Help().find("192.168.88.0 255.255.255.0"), std::string::npos) << View();
    EXPECT_NE(Help().find("IP Address Range Given By Your ISP"), std::string::npos) << View();

    // Back on the range's page, the servers' Ethernet known: the range is refused there too.
    for (int i = 0; i < 6 && Current() != kPool; ++i)
        Back();
    ASSERT_EQ(Current(), kPool);
    ASSERT_TRUE(Next());
    ASSERT_EQ(Current(), kPool);
    EXPECT_NE(Help().find("192.168.88.0 255.255.255.0"), std::string::npos) << View();

    Walk({
        {kPool, {Type(kPoolLast, "200.2.2.30"), Type(kPoolFirst, "200.2.2.16")}},
        {"SetupLayer3\\IPD", {}},
        {"SetupWAN\\AnotherWANConnectionDState", {}},
        {"SetupFirewall\\InetSrvD", {}},
        {kServersEthernet, {}},
        {"SetupFirewall\\InetSrvTypeD", {Check(kWebServer)}},
        {"SetupFirewall\\InetSrvISPAddrsD", {Type(kWebServer, "200.2.2.20")}},
        {"SetupFirewall\\InetSrvLANAddrsD", {}},
        {"SetupMisc\\RouterSecurity",
         {Type(kRouterName, "Edge"), Type(kReadPassword, "Read-only-7"), Type(kEnablePassword, "Enable-7x")}},
        {"SetupLayer3\\IPD", {Type(kIpAddress, "192.168.1.1"), Type(kIpMask, "255.255.255.0")}},
        {"SetupTest\\SaveToFile", {}},
        {"SetupTest\\SetupCompleted", {}, Step::Stay},
    });
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(SettleUntil([&] { return Model()->GetOutstandingRequests() == 0; }));
    Settle();
    ASSERT_EQ(SwitchInUse(*Data()), SWITCH_5ESS);

    // The next run takes the file as its setup.
    m_app->EndTree();
    Settle();
    m_app->Release();
    m_app = nullptr;
    m_session.Pump();
    ASSERT_EQ(StartWizard(), S_OK);
    Walk({
        {"SplashState", {}},
        {"SelectRouterState", {Pick(CRouterListCtrl::kControlId, "Create File for Heron Router")}},
        {"SetupType\\TypeOfSetup", {Check(kFileChoice), Type(kFileName, Cwd("Edge.CFG"))}, Step::Stay},
    });
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), "SetupType\\ReviewSettings") << View();
    ASSERT_NE(Data(), nullptr);
    EXPECT_EQ(SwitchInUse(*Data()), SWITCH_5ESS);
}

}  // namespace
}  // namespace endtoend
