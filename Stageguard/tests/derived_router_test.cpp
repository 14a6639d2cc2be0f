// The pages' answers as a whole: a firewall with two published servers, the DNS server and a
// cost-control window entered on their pages, derived and sent to the router simulator.
#include "Cmdengine/tests/ServiceSimTestSupport.h"
#include "Devstore/FirewallService.h"
#include "GuardTestSupport.h"
#include "Stageguard/GuardPages.h"

#include <gtest/gtest.h>

namespace {

using guard_test::kFolder;
using guard_test::Router;

class DerivedRouterTest : public guard_test::GuardTest {
protected:
    // Starts the host anew at another page of the same model.
    void Restart(const std::string& page)
    {
        App().EndTree();
        Settle();
        ASSERT_EQ(Start(page), S_OK);
        ASSERT_EQ(Current(), page);
    }
};

TEST_F(DerivedRouterTest, FirewallServersDnsAndACallWindowGoIntoTheRouterWithNoCommandRefused)
{
    Build(Router{});
    UsePlugin("Stageextras");
    UsePlugin("Stagenet");
    CRouterData* root = &RouterData();
    // What the other pages leave: a backup line on ISDN, the firewall, the DHCP server and DNS.
    CInterface* bri = e2e::Interface(root, INTERFACE_BRI, 0);
    e2e::IP(e2e::Dialer(bri, DEST_BACKUP_ISP), "200.1.2.2", "255.255.255.252");
    m_isp->SetBackupInterface(bri);
    e2e::Service<CFirewallService>(root, SERVICE_FIREWALL);
    e2e::Service<CDHCPServerService>(root, SERVICE_DHCPSERVER);
    e2e::Service<CDNSService>(root, SERVICE_DNS);

    // The firewall folder: publish a web and a mail server on Ethernet 1.
    ASSERT_EQ(Start(kFolder), S_OK);
    ClickOnPage(CInetSrvDDlg::kYes);
    Next();
    ClickOnPage(CInetSrvIFDDlg::kEthernet1);
    Next();
    ClickOnPage(CInetSrvTypeDDlg::kWeb);
    ClickOnPage(CInetSrvTypeDDlg::kMail);
    Next();
    ASSERT_EQ(Current(), "SetupFirewall\\InetSrvISPAddrsD");
    TypeAddress(CInetSrvAddrsTopic::kFields[1], "200.1.1.11");
    TypeAddress(CInetSrvAddrsTopic::kFields[2], "200.1.1.12");
    Next();
    ASSERT_EQ(Current(), "SetupFirewall\\InetSrvLANAddrsD");
    Next();
    ASSERT_EQ(Current(), "PageHarness\\End");

    // The name server, and calls between 07:30 and 18:00 on one channel.
    Restart("SetupMisc\\DNSIP");
    TypeAddress(1032, "194.25.2.129");
    Next();
    ASSERT_EQ(Current(), "PageHarness\\End");
    CHostPC* host = nullptr;
    ASSERT_EQ(CHostPC::Instance(&host), S_OK);
    host->Set24HourFormat(1);
    Restart("SetupLayer3\\CostControl");
    ClickOnPage(3304);  // one data channel
    ClickOnPage(3305);  // a time of day
    const struct {
        int field;
        const char* hours;
        const char* minutes;
    } window[] = {{3306, "07", "30"}, {3307, "18", "00"}};  // the two time fields (24-hour)
    for (const auto& w : window) {
        // Each time field's first two parts: its hours and minutes.
        CWnd* hours = Control(w.field)->GetWindow(GW_CHILD);
        ASSERT_NE(hours, nullptr);
        CWnd* minutes = hours->GetWindow(GW_HWNDNEXT);
        ASSERT_NE(minutes, nullptr);
        hours->SetWindowText(w.hours);
        minutes->SetWindowText(w.minutes);
    }
    Next();
    ASSERT_EQ(Current(), "PageHarness\\End");
    App().EndTree();
    Settle();

    ASSERT_EQ(root->GenerateEverything(), S_OK);
    routersim::Profile profile = qorv_test::BranchProfile();
    profile.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                          {"Ethernet1", "QUICC Ethernet", "up", "up", "", ""},
                          {"Serial0", "WIC T1-DSU", "up", "up", "", ""},
                          {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
    profile.unsupported.clear();
    qorv_test::UsePauseFreeClock clock;
    routersim::Simulator sim(profile);
    CCurrentConnection* current = nullptr;
    ASSERT_EQ(root->GetCurrentConnection(&current), S_OK);
    current->SetDesiredConnectionType(CONNECTION_C_TELNET);
    current->SetDesiredIPAddress("127.0.0.1");
    current->set_TelnetPortNumber(sim.StartTelnet());
    current->SetUserName(profile.loginUser.c_str());
    current->SetPassword(profile.loginPassword.c_str());
    current->SetEnablePassword(profile.enablePassword.c_str());
    service_gen::RecordingTarget router;
    CQorv session(CMessageTarget::NewGroup());
    CAsyncObject request{1, nullptr, nullptr, 0};
    EXPECT_EQ(session.ConfigureRouter(&request, root, &router), S_OK);
    router.Disconnect();
    EXPECT_EQ(router.Refused(), "");

    const std::string running = sim.RunningConfig();
    for (const char* part : {"ip inspect name firewall http\n", "ip inspect name firewall smtp\n",
                             "ip nat inside source static tcp 192.168.88.2 80 200.1.1.11 80\n",
                             "ip nat inside source static tcp 192.168.88.3 25 200.1.1.12 25\n",
                             "time-range TIME\n periodic daily 07:30 to 18:00\n", " dns-server 194.25.2.129\n"})
        EXPECT_NE(running.find(part), std::string::npos) << part << "\n" << running;
}

}  // namespace
