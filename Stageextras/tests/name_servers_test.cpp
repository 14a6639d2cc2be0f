// The DNS and WINS pages in the real host and frame, headless: when they apply, what they propose,
// their checks, and what they store in the DHCP pool and the DNS service.
#include "Cmdengine/tests/EndToEndModels.h"
#include "Devstore/DHCPPool.h"
#include "Localsys/HostPC.h"
#include "Localsys/LinuxHostPC.h"
#include "Platform/Process.h"
#include "Platform/System.h"
#include "Stageextras/NameServersDlg.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using page_test::Family;

constexpr const char* kDns = "SetupMisc\\DNSIP";
constexpr const char* kWins = "SetupMisc\\WINSAddress";
constexpr const char* kEnd = "PageHarness\\End";

// The defaults describe a router whose LAN runs a DHCP server, whose WAN goes to a provider and
// which has no pool: the DNS page then appears and the WINS page is passed over.
struct Router {
    bool dhcpServer = true;
    bool corporate = false;  // a Frame Relay connection to a corporate network
    const char* poolDns[2] = {"", ""};
    const char* poolWins[2] = {"", ""};
};

class NameServersTest : public page_test::PageTest {
protected:
    void Build(const Router& r, Family family = Family::Wren)
    {
        UsePlugin("Stageextras");
        UsePackage(family);
        CRouterData* root = &RouterData();
        e2e::Basics(root);
        e2e::LAN(root, 0, "10.1.1.1", "255.255.255.0", r.dhcpServer);
        e2e::IP(e2e::Node(e2e::Interface(root, INTERFACE_SERIAL, 0), LAYER_2_FRAME_RELAY,
                          r.corporate ? DEST_RCN : DEST_ISP),
                "172.16.0.1", "255.255.255.252");
        // The service is made even with dhcpServer false, so a page passed over then owes it to
        // the LAN interface's setting and not to a missing service.
        auto* server = e2e::Service<CDHCPServerService>(root, SERVICE_DHCPSERVER);
        m_dns = e2e::Service<CDNSService>(root, SERVICE_DNS);
        m_dns->SetDNSServer("9.9.9.9", 0);
        // Without an address there is no pool at all, which lets a test see the page make pool 0
        // itself.
        if (*r.poolDns[0] || *r.poolDns[1] || *r.poolWins[0] || *r.poolWins[1]) {
            CDHCPPool* pool = nullptr;
            server->AddDHCPPool(&pool);
            pool->SetPrimaryDNS(r.poolDns[0]);
            pool->SetSecondaryDNS(r.poolDns[1]);
            pool->SetPrimaryWINS(r.poolWins[0]);
            pool->SetSecondaryWINS(r.poolWins[1]);
        }
        CHostPC* host = nullptr;
        ASSERT_EQ(CHostPC::Instance(&host), S_OK);
        host->SetPrimaryDNS("194.25.2.129");
        host->SetSecondaryDNS("194.25.2.130");
        host->SetPrimaryWINS("10.9.9.1");
        host->SetSecondaryWINS("");
    }
    // The cast is unchecked and holds only while the DNS or the WINS page is the current one, so
    // look at Current() before using it.
    CNameServersDlg* NamePage() { return static_cast<CNameServersDlg*>(Page()); }
    std::string Primary()
    {
        CString text;
        NamePage()->GetPrimary(text);
        return text.Str();
    }
    std::string Secondary()
    {
        CString text;
        NamePage()->GetSecondary(text);
        return text.Str();
    }
    // Needs the DHCP server service, which Build makes. Null means that pool 0 does not exist.
    CDHCPPool* Pool()
    {
        CService* service = nullptr;
        RouterData().GetService(&service, SERVICE_DHCPSERVER, 0);
        CDHCPPool* pool = nullptr;
        dynamic_cast<CDHCPServerService*>(service)->GetDHCPPool(0, &pool);
        return pool;
    }
    // Takes the getter as a member pointer, so one reader serves the DNS and WINS addresses alike.
    // A missing pool also reads as an empty text; where that matters, test Pool() for null first.
    std::string PoolText(HRESULT (CDHCPPool::*get)(char*, unsigned long))
    {
        char text[64] = {};
        CDHCPPool* pool = Pool();
        if (pool)
            (pool->*get)(text, sizeof text);
        return text;
    }
    int DnsEnabled()
    {
        // The -1 keeps a failed read apart from a disabled service, which reads 0.
        int enabled = -1;
        m_dns->GetServiceEnabled(&enabled);
        return enabled;
    }
    std::string DnsServer(int index)
    {
        char text[64] = {};
        m_dns->GetDNSServer(text, sizeof text, index);
        return text;
    }
    void Next()
    {
        User().SetRoot(Frame());
        User().Click(CWizardNavBar::kNext);
        Settle();
    }
    // The user types an address into an address field, octet by octet.
    void TypeAddress(int field, const std::string& address)
    {
        CWnd* control = Page()->GetDlgItem(field);
        User().SetRoot(control);
        // Cuts the address at its dots and gives missing octets an empty part. "1.2.3" yields "1",
        // "2" and "3"; from then becomes 6, past the length 5, and the fourth part is empty. An
        // empty address clears all four octets. The size test is needed because substr throws when
        // it starts beyond the end.
        size_t from = 0;
        for (int octet = 0; octet < 4; ++octet) {
            const size_t dot = address.find('.', from);
            const std::string part = from > address.size() ? "" : address.substr(from, dot - from);
            from = dot == std::string::npos ? address.size() + 1 : dot + 1;
            // The four octet edits have the ids 254 to 257 inside the address control, hence the
            // root set to that control above.
            EXPECT_TRUE(User().Focus(254 + octet));
            control->GetDlgItem(254 + octet)->SendMessage(EM_SETSEL, 0, -1);  // as a double click
            // The page may already propose an address, so the old octet is deleted even when
            // nothing is typed in its place; otherwise "1.2.3" would keep the proposal's last
            // octet and could pass as valid.
            User().PressKey(VK_DELETE);
            if (!part.empty())
                User().TypeText(part);
        }
        User().SetRoot(Frame());
        Settle();
    }

    // Set anew for each harness, by Build or by the Linux test, which builds its router itself.
    CDNSService* m_dns = nullptr;
};

// The DNS page has an effect even when it is passed over, as it disables the DNS service; the WINS
// page leaves the service alone.
TEST_F(NameServersTest, WithoutADhcpServerBothPagesArePassedOverAndTheDnsServiceIsDisabled)
{
    for (const char* page : {kDns, kWins}) {
        SCOPED_TRACE(page);
        Build(Router{.dhcpServer = false});
        ASSERT_EQ(Start(page), S_OK);
        EXPECT_EQ(Current(), kEnd);
        // The 1 expected after the WINS page also shows that the service starts out enabled, so
        // the 0 after the DNS page is that page's doing.
        EXPECT_EQ(DnsEnabled(), std::string(page) == kDns ? 0 : 1);
        TearDown();
        SetUp();
    }
    // Without a DNS service there is nothing to disable: the page is still passed over.
    Build(Router{.dhcpServer = false});
    ASSERT_EQ(RouterData().ReleaseService(reinterpret_cast<CService**>(&m_dns)), S_OK);
    ASSERT_EQ(Start(kDns), S_OK);
    EXPECT_EQ(Current(), kEnd);
}

TEST_F(NameServersTest, ThePagesProposeThePoolsAddressesMovedUpOrThePCsOwn)
{
    const struct {
        const char* name;
        const char* page;
        Router router;
        const char* primary;
        const char* secondary;
    } cases[] = {
        {"DNS: the pool's two", kDns, Router{.poolDns = {"1.2.3.4", "1.2.3.5"}}, "1.2.3.4", "1.2.3.5"},
        {"DNS: only a secondary", kDns, Router{.poolDns = {"", "1.2.3.5"}}, "1.2.3.5", ""},
        {"DNS: none in the pool", kDns, Router{}, "194.25.2.129", "194.25.2.130"},
        {"WINS: the pool's", kWins, Router{.poolWins = {"10.1.1.20", ""}}, "10.1.1.20", ""},
        {"WINS: the PC's with a corporate connection", kWins, Router{.corporate = true}, "10.9.9.1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.router);
        ASSERT_EQ(Start(c.page), S_OK);
        ASSERT_EQ(Current(), c.page);
        EXPECT_EQ(Primary(), c.primary);
        EXPECT_EQ(Secondary(), c.secondary);
        TearDown();
        SetUp();
    }
    // No WINS server anywhere and no corporate connection: nothing to ask.
    Build(Router{});
    ASSERT_EQ(Start(kWins), S_OK);
    EXPECT_EQ(Current(), kEnd);
}

// On a Linux PC the PC's own servers are the ones NetworkManager gives it.
TEST_F(NameServersTest, OnLinuxThePagesProposeTheServersNetworkManagerGivesThePC)
{
    struct LinuxPC : localsys::LinuxNetSource {
        std::vector<localsys::LinuxInterface> Interfaces() override
        {
            return {{"eth0", "192.168.0.23", "255.255.255.0", true, false}};
        }
        std::string RouteTable() override { return "Iface\tDestination\tGateway\n"; }
    } pc;
    platform::TestSystem system;
    system.SetLinux(true);
    platform::RecordingLauncher nmcli;
    platform::ProcessResult answer;
    answer.started = true;
    answer.exitCode = 0;
    // The two IP4.DNS lines are the expected primary and secondary DNS servers, the
    // netbios_name_servers option the expected WINS server. There is one WINS address, so that
    // page's secondary field has to be empty.
    answer.out = "GENERAL.CON-UUID:5fb06bd0-0bb0-7ffb-45f1-d6edd65f3e03\n"
                 "IP4.DNS[1]:192.168.0.1\nIP4.DNS[2]:9.9.9.9\n"
                 "DHCP4.OPTION[7]:netbios_name_servers = 192.168.0.5\n";
    // The same answer serves whatever command is launched, so the test does not depend on the
    // arguments given to nmcli.
    nmcli.SetDefault(answer);
    for (const char* page : {kDns, kWins}) {
        SCOPED_TRACE(page);
        // The harness again, with a PC that is a Linux one before the host object is made.
        TearDown();
        SetUp();
        {
            platform::ScopedSystem useSystem(&system);
            platform::ScopedLauncher useLauncher(&nmcli);
            // The source is shared by the whole process and pc is a local object, so the previous
            // one is kept and put back before this test ends.
            localsys::LinuxNetSource* previous = localsys::SetLinuxNetSource(&pc);
            setenv("TRELLAN_NMCLI", "/opt/net/nmcli", 1);
            UsePlugin("Stageextras");
            UsePackage(Family::Wren);
            CRouterData* root = &RouterData();
            e2e::Basics(root);
            e2e::LAN(root, 0, "10.1.1.1", "255.255.255.0", 1);
            // The corporate destination makes the WINS page propose the PC's server. No pool is
            // added, so both pages have to turn to the PC.
            e2e::IP(e2e::Node(e2e::Interface(root, INTERFACE_SERIAL, 0), LAYER_2_FRAME_RELAY, DEST_RCN),
                    "172.16.0.1", "255.255.255.252");
            e2e::Service<CDHCPServerService>(root, SERVICE_DHCPSERVER);
            m_dns = e2e::Service<CDNSService>(root, SERVICE_DNS);
            // EXPECT and not ASSERT in this block: an ASSERT would return at once and skip the
            // lines that restore the source and the environment variable.
            EXPECT_EQ(Start(page), S_OK);
            EXPECT_EQ(Current(), page);
            EXPECT_EQ(Primary(), std::string(page) == kDns ? "192.168.0.1" : "192.168.0.5");
            EXPECT_EQ(Secondary(), std::string(page) == kDns ? "9.9.9.9" : "");
            localsys::SetLinuxNetSource(previous);
            unsetenv("TRELLAN_NMCLI");
        }
    }
}

TEST_F(NameServersTest, RefusedAddressesMarkTheirFieldWithTheirHelpAndStoreNothing)
{
    const struct {
        const char* page;
        const char* primary;
        const char* secondary;
        int field, indicator;
        UINT help;
    } cases[] = {
        {kDns, "", "1.2.3.5", 1032, 1031, 8503},
        {kDns, "1.2.3", "", 1032, 1031, 8503},
        {kDns, "10.1.1.1", "", 1032, 1031, 8504},  // the router's LAN address
        {kDns, "1.2.3.4", "1.2.3", 1034, 1030, 8505},
        {kDns, "1.2.3.4", "172.16.0.1", 1034, 1030, 8506},
        {kWins, "", "10.1.1.21", 1058, 1094, 8523},
        {kWins, "10.1.1.1", "", 1058, 1094, 8524},
        {kWins, "10.1.1.20", "10.1.1", 1059, 1087, 8525},
        {kWins, "10.1.1.20", "10.1.1.1", 1059, 1087, 8526},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.help);
        Build(Router{.corporate = true, .poolDns = {"1.1.1.1", ""}});
        ASSERT_EQ(Start(c.page), S_OK);
        const int primary = NamePage()->GetLayout().primary, secondary = NamePage()->GetLayout().secondary;
        TypeAddress(primary, c.primary);
        TypeAddress(secondary, c.secondary);
        Next();
        EXPECT_EQ(Current(), c.page);
        EXPECT_EQ(Page()->ShownRtfID(), static_cast<int>(c.help));
        // The help id alone would not tell an error from ordinary help; the background colour
        // does.
        EXPECT_EQ(Page()->HelpPane().GetBackgroundColor(), CWizardTopic::m_RTF_ErrorColor);
        EXPECT_TRUE(Page()->GetDlgItem(c.indicator)->IsWindowVisible());
        EXPECT_EQ(PoolText(&CDHCPPool::GetPrimaryDNS), "1.1.1.1");
        EXPECT_EQ(PoolText(&CDHCPPool::GetPrimaryWINS), "");
        EXPECT_EQ(DnsServer(0), "9.9.9.9");
        TearDown();
        SetUp();
    }
}

TEST_F(NameServersTest, AcceptedAddressesGoIntoThePoolAndTheDnsService)
{
    const struct {
        const char* name;
        const char* primary;
        const char* secondary;
        int enabled;
        int servers;
    } cases[] = {
        {"two", "1.2.3.4", "1.2.3.5", 1, 2},
        {"a primary only", "1.2.3.4", "", 1, 1},
        {"none", "", "", 0, 1},  // disabled, its old server left as it was
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build(Router{});  // no pool yet: the page makes pool 0
        ASSERT_EQ(Start(kDns), S_OK);
        TypeAddress(1032, c.primary);
        TypeAddress(1034, c.secondary);
        Next();
        EXPECT_EQ(Current(), kEnd);
        // Has to come before the PoolText checks, since the "none" case expects empty texts and a
        // missing pool would give the same.
        ASSERT_NE(Pool(), nullptr);
        EXPECT_EQ(PoolText(&CDHCPPool::GetPrimaryDNS), c.primary);
        EXPECT_EQ(PoolText(&CDHCPPool::GetSecondaryDNS), c.secondary);
        EXPECT_EQ(DnsEnabled(), c.enabled);
        int count = -1;
        m_dns->GetNumberOfDNSServers(count);
        EXPECT_EQ(count, c.servers);
        if (c.enabled) {
            EXPECT_EQ(DnsServer(0), c.primary);
        }
        TearDown();
        SetUp();
    }
    // WINS: the pool alone.
    Build(Router{.corporate = true});
    ASSERT_EQ(Start(kWins), S_OK);
    TypeAddress(1058, "10.1.1.20");
    TypeAddress(1059, "10.1.1.21");
    Next();
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(PoolText(&CDHCPPool::GetPrimaryWINS), "10.1.1.20");
    EXPECT_EQ(PoolText(&CDHCPPool::GetSecondaryWINS), "10.1.1.21");
    // The DNS service still has its first server, so the WINS page wrote to the pool alone.
    EXPECT_EQ(DnsServer(0), "9.9.9.9");
}

// Walks through the folder with Next, accepting what is proposed: the PC's two DNS servers and its
// WINS server pass the checks as they stand. The corporate connection keeps the WINS page in the
// walk; without it the second stop would be missing.
TEST_F(NameServersTest, TheFolderHoldsTheDnsWinsAndSecurityPagesWithTheirFamilysNames)
{
    const struct {
        Family family;
        const char* dns;
        const char* wins;
    } cases[] = {{Family::Wren, "Domain Name Server (DNS) Settings", "WINS Settings"},
                 {Family::Heron, "PC DNS Settings", "PC WINS Settings"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dns);
        Build(Router{.corporate = true}, c.family);
        ASSERT_EQ(Start("SetupMisc\\SetupMiscSS"), S_OK);
        ASSERT_EQ(Current(), kDns);
        CString caption;
        Frame()->GetWindowText(caption);
        // The page's name is looked for anywhere in the frame's caption, so other text around it
        // does not matter.
        EXPECT_NE(caption.Str().find(c.dns), std::string::npos) << caption.Str();
        Next();
        ASSERT_EQ(Current(), kWins);
        Frame()->GetWindowText(caption);
        EXPECT_NE(caption.Str().find(c.wins), std::string::npos) << caption.Str();
        Next();
        EXPECT_EQ(Current(), "SetupMisc\\RouterSecurity");
        TearDown();
        SetUp();
    }
}

}  // namespace
