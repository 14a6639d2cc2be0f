// The restart-to-complete-setup page in the real host and frame: whether the PC's address must
// change, which address it gets, the restart and the Start-up entry, on a Linux PC (a fixed kernel
// view, nmcli recorded) and on the Windows families (the platform's test system).
#include "Cmdengine/tests/EndToEndModels.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/DHCPPool.h"
#include "Devstore/GUISetting.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Localsys/IniFile.h"
#include "Localsys/LinuxHostPC.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Process.h"
#include "Platform/Shell.h"
#include "Platform/System.h"
#include "Stagereach/RestartToCompleteSetupState.h"
#include "Stagereach/RestartTopic.h"
#include "Stagereach/RouterConnectionTypeTopic.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/WizardNavBar.h"
#include "Widgetry/WizardTopic.h"
#include "Window/ToolTipCtrl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr const char* kPage = "QorvConnect\\RestartToCompleteSetup";
constexpr const char* kEnd = "PageHarness\\End";
constexpr const char* kNmcli = "/opt/net/nmcli";
constexpr const char* kUuid = "5fb06bd0-0bb0-7ffb-45f1-d6edd65f3e03";

class FixedNetSource : public localsys::LinuxNetSource {
public:
    std::vector<localsys::LinuxInterface> interfaces;
    std::vector<localsys::LinuxInterface> Interfaces() override { return interfaces; }
    std::string RouteTable() override { return "Iface\tDestination\tGateway\n"; }
};

class RestartTest : public page_test::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        systemScope = std::make_unique<platform::ScopedSystem>(&sys);
        m_previousSource = localsys::SetLinuxNetSource(&net);
        setenv("TRELLAN_NMCLI", kNmcli, 1);
        m_config = fs::current_path() / "config";
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (fs::current_path() / "common").c_str(), 1);
        CHostPC::bRenewDHCPLease = 0;
    }
    void TearDown() override
    {
        PageTest::TearDown();
        CHostPC::ReleaseInstance();
        CHostPC::strCFG_FileName.Empty();
        CHostPC::strCountryName.Empty();
        systemScope.reset();
        localsys::SetLinuxNetSource(m_previousSource);
        unsetenv("TRELLAN_NMCLI");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_CONFIG_DIRS");
    }
    // The PC's system, then the page's package and model (the host object is made for the PC).
    void Open(bool linux, SYSTEM_TYPE type = ST_WINNT4, CONNECTION_C_TYPE connection = CONNECTION_C_TELNET,
              const char* page = kPage)
    {
        sys.SetLinux(linux);
        sys.SetSystemType(type);
        UsePlugin("Stagereach");
        UsePackage(m_family);
        CCurrentConnection* cc = nullptr;
        RouterData().GetCurrentConnection(&cc);
        ASSERT_NE(cc, nullptr);
        cc->SetDesiredConnectionType(connection);
        if (m_setting) {
            CGUISetting* setting = nullptr;
            ASSERT_EQ(RouterData().AddGUISetting("RouterConnectionType", &setting), S_OK);
            setting->SetValue(m_setting);
        }
        ASSERT_EQ(Start(page), S_OK);
    }
    CRestartTopic* Topic() { return dynamic_cast<CRestartTopic*>(Page()); }
    CHostPC* Host()
    {
        CHostPC* host = nullptr;
        CHostPC::Instance(&host);
        return host;
    }
    // A Start-up entry in the user's autostart folder (common: the one of all users).
    bool StartupEntry(bool common = false) const
    {
        const fs::path folder = (common ? fs::current_path() / "common" : m_config) / "autostart";
        if (!fs::exists(folder))
            return false;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".desktop")
                return true;
        return false;
    }
    // The Start-up entry's target and arguments.
    bool EntryInfo(platform::ShortcutInfo* info, bool common = false) const
    {
        const fs::path folder = (common ? fs::current_path() / "common" : m_config) / "autostart";
        if (!fs::exists(folder))
            return false;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".desktop")
                return platform::ResolveShortcut(e.path().string(), info) == S_OK;
        return false;
    }
    void Managed() { launcher.Script("nmcli", Ran(std::string("GENERAL.CON-UUID:") + kUuid + "\n")); }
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

    // "autoload.cfg", the service file the wizard finds beside the program: its one LAN runs a DHCP
    // server whose pool 0 is network/mask; edit changes it further before it is written.
    void ServiceFile(const char* network, const char* mask, const std::function<void(CRouterData&)>& edit = {})
    {
        CRouterData file(0);
        e2e::Basics(&file);
        e2e::LAN(&file, 0, "10.0.0.1", "255.255.255.0", 1);
        CDHCPPool* pool = nullptr;
        ASSERT_EQ(e2e::Service<CDHCPServerService>(&file, SERVICE_DHCPSERVER)->AddDHCPPool(&pool), S_OK);
        pool->SetPoolNetworkAddress(network);
        pool->SetPoolSubnetMask(mask);
        if (edit)
            edit(file);
        CIniFile ini("autoload.cfg");
        ASSERT_EQ(file.SaveConfigFile(&ini), S_OK);
        CHostPC::strCFG_FileName = "autoload.cfg";
    }

    FixedNetSource net;
    platform::TestSystem sys;
    std::unique_ptr<platform::ScopedSystem> systemScope;
    platform::RecordingLauncher launcher;
    platform::ScopedLauncher launcherScope{&launcher};
    fs::path m_config;
    localsys::LinuxNetSource* m_previousSource = nullptr;
    const char* m_setting = nullptr;  // a "RouterConnectionType" setting the model holds
    page_test::Family m_family = page_test::Family::Wren;
};

TEST_F(RestartTest, APCThatNeedsNoChangeNeverSeesThePage)
{
    const struct {
        const char* what;
        CONNECTION_C_TYPE connection;
        int renew;
    } cases[] = {
        {"a static PC on a network of its own, no service file", CONNECTION_C_TELNET, 0},
        {"the console without a stack change", CONNECTION_C_CONSOLE, 0},
        {"a lease to renew", CONNECTION_C_TELNET, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        net.interfaces = {{"eth0", "192.168.1.5", "255.255.255.0", true, false}};
        CHostPC::bRenewDHCPLease = c.renew;
        Open(true, ST_WINNT4, c.connection);
        EXPECT_EQ(Current(), kEnd);
        EXPECT_TRUE(Modifies().empty());
        TearDown();
        SetUp();
    }
}

TEST_F(RestartTest, OnLinuxAPCWithoutAnAddressGetsTheDefaultAddressAfterTheUserAgrees)
{
    net.interfaces = {{"eth0", "", "", true, false}};  // up, no address
    Open(true);
    ASSERT_EQ(Current(), kPage);
    ASSERT_NE(Topic(), nullptr);
    // The PC is not restarted: the page says its settings change now and offers no restart.
    for (int id : {CRestartTopic::kRestart, CRestartTopic::kLater})
        EXPECT_FALSE(Page()->GetDlgItem(id)->IsWindowVisible()) << id;
    CString text;
    Page()->GetDlgItem(CRestartTopic::kText)->GetWindowText(text);
    EXPECT_NE(text.Str().find("must change"), std::string::npos) << text.Str();
    EXPECT_EQ(text.Str().find("restart"), std::string::npos) << text.Str();
    Topic()->SetChoice(0);  // whatever the hidden choice holds
    EXPECT_TRUE(launcher.Calls().empty());  // nothing changes before the user agrees

    // The adapter nmcli changes is the one with an address (here the empty one).
    net.interfaces = {{"eth0", "0.0.0.0", "0.0.0.0", true, false}};
    Managed();
    User().Click(CWizardNavBar::kNext);
    EXPECT_EQ(Current(), kEnd);
    // The wizard goes on (its router search shows over this page): leaving it is asked again.
    ASSERT_NE(Topic(), nullptr);
    EXPECT_EQ(Topic()->ConfirmCancel(), 1);
    ASSERT_EQ(Modifies().size(), 1u);
    EXPECT_EQ(Modifies()[0], (std::vector<std::string>{"connection", "modify", "uuid", kUuid, "ipv4.method", "manual",
                                                         "ipv4.addresses", "10.0.0.2/8", "ipv4.gateway", ""}));
    int reboot = -1;
    Host()->GetRebootOnExit(&reboot);
    EXPECT_EQ(reboot, 0);
    EXPECT_FALSE(StartupEntry());  // the wizard goes on: nothing starts it again at the next logon
    CHostPC::ReleaseInstance();
    EXPECT_TRUE(sys.Restarts().empty());
}

TEST_F(RestartTest, TheChoicesTipsAreThoseOfTheRoutersFamily)
{
    const struct {
        page_test::Family family;
        const char *restart, *later;
    } cases[] = {
        {page_test::Family::Wren, "Restart Windows.", "Exit Setup."},
        {page_test::Family::Heron, "Restart Windows", "Exit Setup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.restart);
        net.interfaces = {{"eth0", "", "", true, false}};
        m_family = c.family;
        Open(true);
        ASSERT_EQ(Current(), kPage);
        CToolTipCtrl& tips = Page()->ToolTip();
        EXPECT_EQ(tips.GetToolText(Page()->GetDlgItem(CRestartTopic::kRestart)).Str(), c.restart);
        EXPECT_EQ(tips.GetToolText(Page()->GetDlgItem(CRestartTopic::kLater)).Str(), c.later);
        TearDown();
        SetUp();
    }
}

TEST_F(RestartTest, OnLinuxWithoutNetworkManagerTheChangeIsShownAndThePageWaitsForIt)
{
    net.interfaces = {{"eth0", "0.0.0.0", "0.0.0.0", true, false}};
    App().SetCommandLine("-s \"Wren Setup\"");
    Open(true);
    ASSERT_EQ(Current(), kPage);
    launcher.SetDefault(platform::ProcessResult{});  // nmcli cannot be started
    User().Click(CWizardNavBar::kNext);
    EXPECT_EQ(Current(), kPage);
    const std::string shown = Topic()->ManualChange().Str();
    EXPECT_NE(shown.find("10.0.0.2"), std::string::npos) << shown;
    EXPECT_NE(shown.find("255.0.0.0"), std::string::npos) << shown;
    EXPECT_NE(shown.find("eth0"), std::string::npos) << shown;
    EXPECT_NE(shown.find("restart the PC"), std::string::npos) << shown;
    EXPECT_TRUE(Page()->GetDlgItem(CRestartTopic::kManual)->IsWindowVisible());
    // Should the user restart for the change, the wizard comes back as it was started.
    platform::ShortcutInfo entry;
    ASSERT_TRUE(EntryInfo(&entry));
    EXPECT_EQ(platform::SplitArguments(entry.arguments), (std::vector<std::string>{"-s", "Wren Setup"}));

    // Not made yet: the page keeps waiting.
    User().Click(CWizardNavBar::kNext);
    EXPECT_EQ(Current(), kPage);
    // The user made it.
    net.interfaces = {{"eth0", "10.0.0.2", "255.0.0.0", true, false}};
    User().Click(CWizardNavBar::kNext);
    EXPECT_EQ(Current(), kEnd);
    EXPECT_TRUE(Modifies().empty());
    EXPECT_FALSE(StartupEntry());  // the wizard went on
    CHostPC::ReleaseInstance();
    EXPECT_TRUE(sys.Restarts().empty());
}

// A PC without a network adapter in use must change its settings too; Next cannot change them: the
// page says so, with the settings to make, and waits until the PC has them.
TEST_F(RestartTest, OnLinuxAPCWithoutANetworkAdapterIsToldItsSettingsWereNotChanged)
{
    net.interfaces = {{"lo", "127.0.0.1", "255.0.0.0", true, true}};
    Open(true);
    ASSERT_EQ(Current(), kPage);
    Managed();
    User().Click(CWizardNavBar::kNext);
    EXPECT_EQ(Current(), kPage);
    const std::string shown = Topic()->ManualChange().Str();
    EXPECT_NE(shown.find("no network adapter"), std::string::npos) << shown;
    EXPECT_NE(shown.find("10.0.0.2"), std::string::npos) << shown;
    EXPECT_NE(shown.find("255.0.0.0"), std::string::npos) << shown;
    EXPECT_TRUE(Page()->GetDlgItem(CRestartTopic::kManual)->IsWindowVisible());
    EXPECT_TRUE(Modifies().empty());

    // The PC is connected and given the address: the wizard goes on.
    net.interfaces = {{"eth0", "10.0.0.2", "255.0.0.0", true, false}};
    User().Click(CWizardNavBar::kNext);
    EXPECT_EQ(Current(), kEnd);
    EXPECT_TRUE(Modifies().empty());
}

// A router reached over loopback (where the session is to reach it, or, not found yet, where the
// discovery server that names it answers) needs no address of the PC's: the page is passed over and
// nothing of the PC changes, with no network adapter in use or with one off the service file's pool.
TEST_F(RestartTest, ARouterReachedOverLoopbackNeedsNoAddressOfThePC)
{
    const std::vector<localsys::LinuxInterface> onlyLoopback = {{"lo", "127.0.0.1", "255.0.0.0", true, true}};
    const std::vector<localsys::LinuxInterface> anAdapter = {{"eth0", "192.168.7.5", "255.255.255.0", true, false}};
    const struct {
        const char* what;
        std::vector<localsys::LinuxInterface> interfaces;
        const char* routerAt;         // where the session is to reach it; null: a new router, none yet
        const char* discoveryServer;  // null: none set
        bool shown;
    } cases[] = {
        {"only loopback, the router at 127.0.0.1", onlyLoopback, "127.0.0.1", nullptr, false},
        {"only loopback, found by a discovery server on loopback", onlyLoopback, nullptr, "127.0.0.1", false},
        {"an adapter off the pool, the router at 127.47.0.9", anAdapter, "127.47.0.9", nullptr, false},
        {"only loopback, the router at the factory address", onlyLoopback, "10.0.0.1", "127.0.0.1", true},
        {"only loopback, found by a discovery server elsewhere", onlyLoopback, nullptr, "10.0.0.1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        net.interfaces = c.interfaces;
        ServiceFile("10.0.0.0", "255.255.255.0");
        Managed();
        sys.SetLinux(true);
        UsePlugin("Stagereach");
        UsePackage(m_family);
        if (c.discoveryServer)
            hub_test::WriteFile(Cwd("trellan.ini"),
                                std::string("[TrellanAdmin]\r\nDiscoveryServer=") + c.discoveryServer + "\r\n");
        CCurrentConnection* cc = nullptr;
        RouterData().GetCurrentConnection(&cc);
        ASSERT_NE(cc, nullptr);
        cc->SetDesiredConnectionType(CONNECTION_C_TELNET);
        if (c.routerAt)
            cc->SetDesiredIPAddress(c.routerAt);
        else
            cc->BlankDesiredIPAddress();  // a new router, found by its discovery
        ASSERT_EQ(Start(kPage), S_OK);
        EXPECT_EQ(Current(), c.shown ? kPage : kEnd);
        EXPECT_TRUE(Modifies().empty());
        TearDown();
        SetUp();
    }
}

TEST_F(RestartTest, OnWindowsTheRestartIsArmedWithItsMessageAndTheStartupEntryPlaced)
{
    net.interfaces = {};
    App().SetCommandLine("-s \"Wren Setup\"");
    Open(false, ST_WINNT4);  // no adapter in the registry: no valid stack
    ASSERT_EQ(Current(), kPage);
    Topic()->SetChoice(0);
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_NEXT, 0, 0);
    Settle();
    EXPECT_EQ(Current(), kEnd);
    EXPECT_TRUE(StartupEntry(true));
    // After the restart the host starts again as it was started.
    platform::ShortcutInfo entry;
    ASSERT_TRUE(EntryInfo(&entry, true));
    EXPECT_EQ(platform::SplitArguments(entry.arguments), (std::vector<std::string>{"-s", "Wren Setup"}));
    EXPECT_TRUE(sys.Restarts().empty());
    CHostPC::ReleaseInstance();
    ASSERT_EQ(sys.Restarts().size(), 1u);
    EXPECT_EQ(sys.Restarts()[0].message, "Reboot initiated by Trellan...");
}

TEST_F(RestartTest, OnTheWindows2000FamilyThePageIsPassedOverAndNothingRestarts)
{
    Open(false, ST_WIN2000);
    EXPECT_EQ(Current(), kEnd);
    int reboot = -1;
    Host()->GetRebootOnExit(&reboot);
    EXPECT_EQ(reboot, 0);
}

constexpr const char* kType = "QorvConnect\\RouterConnectionType";

// A provider's file (provider mode on) sets the PC to a fixed address also over the console.
TEST_F(RestartTest, AProviderFileMovesThePCOntoItsPoolAlsoOverTheConsole)
{
    const auto provider = [](CRouterData& file) {
        COstraSystemService* ostra = nullptr;
        ASSERT_EQ(file.GetOstraSystemService(&ostra), S_OK);
        ostra->SetEnableOstraSystemSupport(1);
    };
    for (bool providerMode : {true, false}) {
        SCOPED_TRACE(providerMode ? "provider mode" : "a plain file");
        net.interfaces = {{"eth0", "192.168.1.5", "255.255.255.0", true, false}};
        if (providerMode)
            ServiceFile("10.0.0.0", "255.255.255.0", provider);
        else
            ServiceFile("10.0.0.0", "255.255.255.0");
        Open(true, ST_WINNT4, CONNECTION_C_CONSOLE);
        if (!providerMode) {
            EXPECT_EQ(Current(), kEnd);  // the console needs no change of the PC's address
            break;
        }
        ASSERT_EQ(Current(), kPage);
        Managed();
        User().Click(CWizardNavBar::kNext);
        EXPECT_EQ(Current(), kEnd);
        ASSERT_EQ(Modifies().size(), 1u);
        EXPECT_EQ(Modifies()[0], (std::vector<std::string>{"connection", "modify", "uuid", kUuid, "ipv4.method",
                                                             "manual", "ipv4.addresses", "10.0.0.2/24", "ipv4.gateway",
                                                             ""}));
        TearDown();
        SetUp();
    }

    // The connection page: a provider's file wants a fixed address on the PC even when its pool
    // names no network; a plain file leaves the choice to the PC's settings.
    for (bool providerMode : {true, false}) {
        SCOPED_TRACE(providerMode ? "connection page, provider mode" : "connection page, a plain file");
        TearDown();
        SetUp();
        net.interfaces = {{"eth0", "192.168.1.5", "255.255.255.0", true, false}};
        if (providerMode)
            ServiceFile("", "", provider);
        else
            ServiceFile("", "");
        Open(true, ST_WINNT4, CONNECTION_C_TELNET, "QorvConnect\\RouterConnectionType");
        EXPECT_EQ(Current(), providerMode ? "QorvConnect\\RouterConnectionType" : kEnd);
    }
}

TEST_F(RestartTest, AStaticPCOffTheServiceFilesPoolIsMovedOntoThePoolsNetwork)
{
    // The pool lies on 10.0.0.0/24, the PC on 192.168.1.0/24 with a fixed address.
    net.interfaces = {{"eth0", "192.168.1.5", "255.255.255.0", true, false}};
    ServiceFile("10.0.0.0", "255.255.255.0");
    Open(true, ST_WINNT4, CONNECTION_C_TELNET, kType);
    EXPECT_EQ(Current(), kType);  // the PC cannot reach the router as it is
    TearDown();
    SetUp();

    net.interfaces = {{"eth0", "192.168.1.5", "255.255.255.0", true, false}};
    ServiceFile("10.0.0.0", "255.255.255.0");
    Open(true);
    ASSERT_EQ(Current(), kPage);
    Managed();
    User().Click(CWizardNavBar::kNext);
    EXPECT_EQ(Current(), kEnd);
    ASSERT_EQ(Modifies().size(), 1u);
    EXPECT_EQ(Modifies()[0], (std::vector<std::string>{"connection", "modify", "uuid", kUuid, "ipv4.method", "manual",
                                                         "ipv4.addresses", "10.0.0.2/24", "ipv4.gateway", ""}));
    TearDown();
    SetUp();

    // On the pool's network already: neither page is needed.
    launcher.Clear();
    net.interfaces = {{"eth0", "10.0.0.7", "255.255.255.0", true, false}};
    ServiceFile("10.0.0.0", "255.255.255.0");
    Open(true, ST_WINNT4, CONNECTION_C_TELNET, kType);
    EXPECT_EQ(Current(), kEnd);
    EXPECT_TRUE(Modifies().empty());
}

CONNECTION_C_TYPE Desired(CRouterData& data)
{
    CCurrentConnection* cc = nullptr;
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    if (SUCCEEDED(data.GetCurrentConnection(&cc)) && cc)
        cc->GetDesiredConnectionType(&type);
    return type;
}

TEST_F(RestartTest, TheConnectionPageShowsOnlyWhenThePCsSettingsLeaveTheChoiceOpen)
{
    const struct {
        const char* what;
        bool linux;
        SYSTEM_TYPE system;
        std::vector<localsys::LinuxInterface> interfaces;
        int renew;
        bool shown;
        CONNECTION_C_TYPE desired;  // after entering
    } cases[] = {
        {"Linux, a static address, no service file", true, ST_WINNT4,
         {{"eth0", "192.168.1.5", "255.255.255.0", true, false}}, 0, false, CONNECTION_C_TELNET},
        {"Linux, no address", true, ST_WINNT4, {{"eth0", "0.0.0.0", "0.0.0.0", true, false}}, 0, true,
         CONNECTION_C_TELNET},
        {"Linux, a lease to renew", true, ST_WINNT4, {{"eth0", "0.0.0.0", "0.0.0.0", true, false}}, 1, false,
         CONNECTION_C_CONSOLE},
        {"NT 4 without an adapter", false, ST_WINNT4, {}, 0, true, CONNECTION_C_TELNET},
        {"Windows 98 without an adapter", false, ST_WIN98, {}, 0, true, CONNECTION_C_TELNET},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        net.interfaces = c.interfaces;
        CHostPC::bRenewDHCPLease = c.renew;
        Open(c.linux, c.system, CONNECTION_C_TELNET, kType);
        EXPECT_EQ(Current(), c.shown ? kType : kEnd);
        EXPECT_EQ(Desired(RouterData()), c.desired);
        EXPECT_TRUE(launcher.Calls().empty() || c.linux);
        EXPECT_TRUE(Modifies().empty());
        TearDown();
        SetUp();
    }
}

TEST_F(RestartTest, TheConsoleChoiceIsStoredAndComesBackPreselected)
{
    net.interfaces = {{"eth0", "0.0.0.0", "0.0.0.0", true, false}};
    Open(true, ST_WINNT4, CONNECTION_C_TELNET, kType);
    ASSERT_EQ(Current(), kType);
    auto* page = dynamic_cast<CRouterConnectionTypeTopic*>(Page());
    ASSERT_NE(page, nullptr);
    int choice = -1;
    page->GetChoice(&choice);
    EXPECT_EQ(choice, 0);
    User().Click(CRouterConnectionTypeTopic::kConsole);
    User().Click(CWizardNavBar::kNext);
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(Desired(RouterData()), CONNECTION_C_CONSOLE);
    CGUISetting* setting = nullptr;
    ASSERT_EQ(RouterData().GetGUISetting("RouterConnectionType", &setting), S_OK);
    char value[16] = "";
    setting->GetValue(value, sizeof value);
    EXPECT_STREQ(value, "1");

    TearDown();
    SetUp();
    m_setting = "1";
    Open(true, ST_WINNT4, CONNECTION_C_TELNET, kType);
    ASSERT_EQ(Current(), kType);
    dynamic_cast<CRouterConnectionTypeTopic*>(Page())->GetChoice(&choice);
    EXPECT_EQ(choice, 1);
}

}  // namespace
