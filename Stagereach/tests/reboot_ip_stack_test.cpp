// The IP-stack restart page after setup in the real host and frame: whether the PC must take its
// address from the router's DHCP server or its gateway must change, the switch to DHCP, the
// restart and the pass counter, on a Linux PC (a fixed kernel view, nmcli recorded) and on the
// Windows families (the platform's test system).
#include "Devstore/CurrentConnection.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/routerdata.h"
#include "Localsys/HostPC.h"
#include "Localsys/LinuxHostPC.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Process.h"
#include "Platform/Shell.h"
#include "Platform/System.h"
#include "Stagereach/RestartTopic.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/WizardNavBar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr const char* kPage = "QorvConnect\\RebootIPStackState";
constexpr const char* kEnd = "PageHarness\\End";
constexpr const char* kNmcli = "/opt/net/nmcli";
constexpr const char* kUuid = "5fb06bd0-0bb0-7ffb-45f1-d6edd65f3e03";
// eth0 on 192.168.1.0/24, default route through 192.168.1.254.
constexpr const char* kRoutes =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
    "eth0\t00000000\tFE01A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
    "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";

class FixedNetSource : public localsys::LinuxNetSource {
public:
    bool adapter = true;  // false: the PC has no network adapter in use
    std::vector<localsys::LinuxInterface> Interfaces() override
    {
        if (!adapter)
            return {{"lo", "127.0.0.1", "255.0.0.0", true, true}};
        return {{"eth0", "192.168.1.5", "255.255.255.0", true, false}};
    }
    std::string RouteTable() override { return kRoutes; }
};

class RebootIPStackTest : public page_test::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        systemScope = std::make_unique<platform::ScopedSystem>(&sys);
        m_previousSource = localsys::SetLinuxNetSource(&net);
        setenv("TRELLAN_NMCLI", kNmcli, 1);
        setenv("XDG_CONFIG_HOME", (fs::current_path() / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (fs::current_path() / "common").c_str(), 1);
        CHostPC::bRenewDHCPLease = 0;
    }
    void TearDown() override
    {
        PageTest::TearDown();
        CHostPC::ReleaseInstance();
        systemScope.reset();
        localsys::SetLinuxNetSource(m_previousSource);
        unsetenv("TRELLAN_NMCLI");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_CONFIG_DIRS");
    }
    // The router's LAN on the PC's network; routerDhcp: its DHCP server serves it; routerAt: the
    // address the session reaches it at (none: not set).
    void Open(bool linux, SYSTEM_TYPE type, bool routerDhcp, int routerAsGateway = 0, const char* routerAt = nullptr)
    {
        sys.SetLinux(linux);
        sys.SetSystemType(type);
        UsePlugin("Stagereach");
        UsePackage(page_test::Family::Wren);
        CCurrentConnection* cc = nullptr;
        RouterData().GetCurrentConnection(&cc);
        ASSERT_NE(cc, nullptr);
        cc->SetDesiredConnectionType(CONNECTION_C_TELNET);
        cc->SetCurrentConnectionType(CONNECTION_C_TELNET);
        if (routerAt) {
            cc->SetCurrentIPAddress(routerAt);
            cc->SetDesiredIPAddress(routerAt);
        }
        CInterface* lan = nullptr;
        if (FAILED(RouterData().GetLANInterface(0, &lan)) || !lan) {
            ASSERT_EQ(RouterData().AddInterface(INTERFACE_ETHERNET, &lan), S_OK);
            lan->SetInterfaceNumber(0);
        }
        CLayer2Node* node = nullptr;
        if (FAILED(lan->GetLayer2Node(0, &node)) || !node) {
            ASSERT_EQ(lan->AddLayer2Node(LAYER_2_ETHERNET, &node), S_OK);
        }
        CLayer3Node* leaf = nullptr;
        if (FAILED(node->GetLayer3Node(&leaf, LAYER_3_IP)) || !leaf) {
            ASSERT_EQ(node->AddLayer3Node(LAYER_3_IP, &leaf), S_OK);
        }
        auto* ip = dynamic_cast<CIPNode*>(leaf);
        ASSERT_NE(ip, nullptr);
        ip->SetIPNetwork("192.168.1.1", "255.255.255.0");
        ip->SetDHCPServerEnabled(routerDhcp ? 1 : 0);
        CService* service = nullptr;
        if (routerDhcp && (FAILED(RouterData().GetService(&service, SERVICE_DHCPSERVER, 0)) || !service)) {
            RouterData().AddSupportedService(SERVICE_DHCPSERVER);
            ASSERT_EQ(RouterData().AddService(SERVICE_DHCPSERVER, &service), S_OK);
        }
        CKVTSettings* flags = nullptr;
        ASSERT_EQ(RouterData().GetKVTSettings(&flags), S_OK);
        flags->SetForceRouterLanIPAsGateway(routerAsGateway);
        cc->SetSetupAndTestComplete(-1);
        ASSERT_EQ(Start(kPage), S_OK);
    }
    // NetworkManager manages eth0 with this IPv4 method (every nmcli call answers it).
    void Method(const char* method)
    {
        launcher.SetDefault(Ran(std::string("GENERAL.CON-UUID:") + kUuid + "\nipv4.method:" + method + "\n"));
    }
    static platform::ProcessResult Ran(const std::string& out = {}, int exitCode = 0)
    {
        platform::ProcessResult r;
        r.started = true;
        r.exitCode = exitCode;
        r.out = out;
        return r;
    }
    std::vector<std::vector<std::string>> Modifies() const
    {
        std::vector<std::vector<std::string>> out;
        for (const auto& c : launcher.Calls())
            if (c.args.size() > 1 && c.args[1] == "modify")
                out.push_back(c.args);
        return out;
    }
    CRestartTopic* Topic() { return dynamic_cast<CRestartTopic*>(Page()); }
    int Complete()
    {
        CCurrentConnection* cc = nullptr;
        int value = -2;
        if (SUCCEEDED(RouterData().GetCurrentConnection(&cc)) && cc)
            cc->GetSetupAndTestComplete(&value);
        return value;
    }
    int Passes()
    {
        COstraSystemService* ostra = nullptr;
        int count = -100;
        if (SUCCEEDED(RouterData().GetOstraSystemService(&ostra)) && ostra)
            ostra->GetRebootIPStackStateCount(count);
        return count;
    }
    // The Start-up entry, in the user's autostart folder or (on the NT family) that of every user.
    bool StartupEntry(platform::ShortcutInfo* info = nullptr)
    {
        for (const char* owner : {"config", "common"}) {
            const fs::path folder = fs::current_path() / owner / "autostart";
            if (!fs::exists(folder))
                continue;
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().extension() == ".desktop") {
                    platform::ShortcutInfo found;
                    EXPECT_EQ(platform::ResolveShortcut(e.path().string(), info ? info : &found), S_OK);
                    return true;
                }
        }
        return false;
    }
    int RebootArmed()
    {
        CHostPC* host = nullptr;
        CHostPC::Instance(&host);
        int reboot = -1;
        if (host)
            host->GetRebootOnExit(&reboot);
        return reboot;
    }

    FixedNetSource net;
    platform::TestSystem sys;
    std::unique_ptr<platform::ScopedSystem> systemScope;
    platform::RecordingLauncher launcher;
    platform::ScopedLauncher launcherScope{&launcher};
    localsys::LinuxNetSource* m_previousSource = nullptr;
};

const std::vector<std::string> kToDhcp{"connection", "modify", "uuid", kUuid, "ipv4.method", "auto", "ipv4.addresses",
                                       "", "ipv4.gateway", "", "ipv4.ignore-auto-dns", "no"};

TEST_F(RebootIPStackTest, OnLinuxTheDecisionFollowsThePCsMethodTheRoutersDhcpServerAndTheGateway)
{
    const struct {
        const char* what;
        const char* method;
        bool routerDhcp;
        int routerAsGateway;
        bool shown;
    } cases[] = {
        {"a DHCP PC behind a router serving DHCP", "auto", true, 0, false},
        {"a static PC behind a router serving DHCP", "manual", true, 0, true},
        {"a static PC, no DHCP server, no gateway rule", "manual", false, 0, false},
        {"a static PC whose gateway is not the router", "manual", false, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Method(c.method);
        Open(true, ST_WINNT4, c.routerDhcp, c.routerAsGateway);
        EXPECT_EQ(Current(), c.shown ? kPage : kEnd);
        EXPECT_EQ(Complete(), c.shown ? 0 : 1);
        EXPECT_EQ(Passes(), 1);
        EXPECT_TRUE(Modifies().empty());  // nothing changes before the user agrees
        TearDown();
        SetUp();
    }
}

// A Linux PC is never restarted: the page offers no restart, the switch is made through
// NetworkManager and the wizard goes on, with nothing left to start it again at the next logon.
TEST_F(RebootIPStackTest, OnLinuxLeavingForwardSwitchesThePCToDhcpAndNeverRestartsIt)
{
    for (int choice : {0, 1}) {
        SCOPED_TRACE(choice);
        launcher.Clear();
        Method("manual");
        Open(true, ST_WINNT4, true);
        ASSERT_EQ(Current(), kPage);
        for (int id : {CRestartTopic::kRestart, CRestartTopic::kLater})
            EXPECT_FALSE(Page()->GetDlgItem(id)->IsWindowVisible()) << id;
        CString text;
        Page()->GetDlgItem(CRestartTopic::kText)->GetWindowText(text);
        EXPECT_EQ(text.Str().find("restart"), std::string::npos) << text.Str();
        Topic()->SetChoice(choice);  // whatever the hidden choice holds
        User().Click(CWizardNavBar::kNext);
        EXPECT_EQ(Current(), kEnd);
        // The wizard goes on: leaving it from the pages that follow is asked again.
        ASSERT_NE(Topic(), nullptr);
        EXPECT_EQ(Topic()->ConfirmCancel(), 1);
        ASSERT_EQ(Modifies().size(), 1u);
        EXPECT_EQ(Modifies()[0], kToDhcp);
        EXPECT_EQ(RebootArmed(), 0);
        EXPECT_FALSE(StartupEntry());
        CHostPC::ReleaseInstance();
        EXPECT_TRUE(sys.Restarts().empty());
        TearDown();
        SetUp();
    }
}

TEST_F(RebootIPStackTest, OnLinuxARefusedSwitchIsShownAndThePageWaitsUntilThePCUsesDhcp)
{
    Method("manual");
    App().SetCommandLine("-s \"Wren Setup\"");
    Open(true, ST_WINNT4, true);
    ASSERT_EQ(Current(), kPage);
    // NetworkManager refuses every change.
    launcher.SetDefault(Ran(std::string("GENERAL.CON-UUID:") + kUuid + "\nipv4.method:manual\n", 4));
    User().Click(CWizardNavBar::kNext);
    EXPECT_EQ(Current(), kPage);
    const std::string shown = Topic()->ManualChange().Str();
    EXPECT_NE(shown.find("eth0"), std::string::npos) << shown;
    EXPECT_NE(shown.find("DHCP"), std::string::npos) << shown;
    EXPECT_NE(shown.find("restart the PC"), std::string::npos) << shown;
    EXPECT_TRUE(Page()->GetDlgItem(CRestartTopic::kManual)->IsWindowVisible());
    // Should the user restart to make the change, the wizard comes back with the host's arguments.
    platform::ShortcutInfo entry;
    ASSERT_TRUE(StartupEntry(&entry));
    EXPECT_EQ(platform::SplitArguments(entry.arguments), (std::vector<std::string>{"-s", "Wren Setup"}));

    Method("manual");  // not made yet
    User().Click(CWizardNavBar::kNext);
    EXPECT_EQ(Current(), kPage);
    Method("auto");  // the user made it
    const size_t before = Modifies().size();
    User().Click(CWizardNavBar::kNext);
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(Modifies().size(), before);
    EXPECT_FALSE(StartupEntry());  // the wizard goes on now
}

// Behind a router serving DHCP, a PC without a network adapter in use cannot be switched to DHCP:
// the page says so and waits.
TEST_F(RebootIPStackTest, OnLinuxAPCWithoutANetworkAdapterIsToldItWasNotSwitched)
{
    net.adapter = false;
    Method("manual");
    Open(true, ST_WINNT4, true);
    ASSERT_EQ(Current(), kPage);
    User().Click(CWizardNavBar::kNext);
    EXPECT_EQ(Current(), kPage);
    const std::string shown = Topic()->ManualChange().Str();
    EXPECT_NE(shown.find("no network adapter"), std::string::npos) << shown;
    EXPECT_NE(shown.find("DHCP"), std::string::npos) << shown;
    EXPECT_TRUE(Modifies().empty());
    EXPECT_EQ(Complete(), 0);
}

// A router reached over loopback is neither the PC's DHCP server nor its gateway: however the PC
// takes its address, with a network adapter in use or none, and a lease to renew, the page is
// passed over, the setup is complete and nothing of the PC's network changes.
TEST_F(RebootIPStackTest, OnLinuxARouterReachedOverLoopbackNeedsNothingOfThePC)
{
    const struct {
        const char* what;
        bool adapter;
        const char* method;
        int renew;
    } cases[] = {
        {"a static PC", true, "manual", 0},
        {"a PC without a network adapter", false, "manual", 0},
        {"a DHCP PC with a lease to renew", true, "auto", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        net.adapter = c.adapter;
        CHostPC::bRenewDHCPLease = c.renew;
        Method(c.method);
        Open(true, ST_WINNT4, true, 1, "127.0.0.1");
        EXPECT_EQ(Current(), kEnd);
        EXPECT_EQ(Complete(), 1);
        for (const auto& call : launcher.Calls()) {
            const std::string verb = call.args.size() > 1 ? call.args[1] : "";
            EXPECT_TRUE(verb != "modify" && verb != "up" && verb != "down") << verb;
        }
        TearDown();
        SetUp();
    }
}

TEST_F(RebootIPStackTest, EnteringBackwardsLowersThePassCounter)
{
    Method("manual");
    Open(true, ST_WINNT4, true);
    ASSERT_EQ(Current(), kPage);
    EXPECT_EQ(Passes(), 1);
    Method("auto");
    User().Click(CWizardNavBar::kNext);
    ASSERT_EQ(Current(), kEnd);
    Method("manual");
    User().Click(CWizardNavBar::kBack);
    EXPECT_EQ(Current(), kPage);
    EXPECT_EQ(Passes(), 0);
}

TEST_F(RebootIPStackTest, OnTheWindowsFamiliesThePageShowsExceptOnWindows2000)
{
    // No adapter in the registry: the PC does not take its address from DHCP.
    // A host run on the console alone comes back in a terminal; one in its windows, without.
    const struct {
        SYSTEM_TYPE system;
        bool shown;
        bool console;
    } cases[] = {{ST_WIN95, true, true}, {ST_WIN98, true, false}, {ST_WINNT4, true, true}, {ST_WIN2000, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.system));
        const size_t restarts = sys.Restarts().size();
        App().SetCommandLine(c.console ? "--headless -s \"Wren Setup\"" : "-s \"Wren Setup\"");
        Open(false, c.system, true);
        EXPECT_EQ(Current(), c.shown ? kPage : kEnd);
        if (c.shown) {
            Topic()->SetChoice(0);
            CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_NEXT, 0, 0);
            Settle();
            EXPECT_EQ(Current(), kEnd);
            EXPECT_EQ(RebootArmed(), 1);
            // After the restart the host starts again as it was started.
            platform::ShortcutInfo entry;
            ASSERT_TRUE(StartupEntry(&entry));
            const std::vector<std::string> expected =
                c.console ? std::vector<std::string>{"--headless", "-s", "Wren Setup"}
                          : std::vector<std::string>{"-s", "Wren Setup"};
            EXPECT_EQ(platform::SplitArguments(entry.arguments), expected);
            EXPECT_EQ(entry.terminal, c.console);
        } else {
            EXPECT_EQ(RebootArmed(), 0);
        }
        EXPECT_TRUE(Modifies().empty());
        CHostPC::ReleaseInstance();
        EXPECT_EQ(sys.Restarts().size() - restarts, c.shown ? 1u : 0u);
        TearDown();
        SetUp();
    }
}

}  // namespace
