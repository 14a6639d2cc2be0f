// The firewall folder's pages in the real host and frame, headless: publishing servers, their
// Ethernet, their kinds, and LAN traffic control.
#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "GuardTestSupport.h"
#include "Stageguard/GuardPages.h"

#include <gtest/gtest.h>

namespace {

using guard_test::kFolder;
using guard_test::Router;

// Drives the firewall folder as a user would and compares three things after each step: the
// current state, the controls of the shown page and the router model behind it. Tests seed the
// model first, because the pages read it when they are entered, and then click and move with Next
// or Back. Which page comes next depends on the ISP link, NAT, the number of Ethernets and whether
// the server service exists. Tests with several cases run TearDown and SetUp between them, so that
// no service or flag carries over.
constexpr const char* kPublish = "SetupFirewall\\InetSrvD";
constexpr const char* kEthernet = "SetupFirewall\\InetSrvIFD";
constexpr const char* kTypes = "SetupFirewall\\InetSrvTypeD";
constexpr const char* kIspAddresses = "SetupFirewall\\InetSrvISPAddrsD";
constexpr const char* kProtect = "SetupFirewall\\LANProtectD";
constexpr const char* kEnd = "PageHarness\\End";

class FirewallTest : public guard_test::GuardTest {};

TEST_F(FirewallTest, WithoutAnIspLinkTheServiceGoesAndOnlyLanTrafficControlCanAppear)
{
    {
        SCOPED_TRACE("a service left from before");
        Build(Router{.isp = false});
        Publish({SERVER_PROTOCOL_HTTP});
        ASSERT_EQ(Start(kFolder), S_OK);
        // With a service left over, the folder removes it and ends at once, without showing LAN
        // traffic control. The second block has no service to remove and does get that page.
        EXPECT_EQ(Current(), kEnd);
        EXPECT_EQ(Servers(), nullptr);
        TearDown();
        SetUp();
    }
    {
        SCOPED_TRACE("no service");
        Build(Router{.isp = false});
        ASSERT_EQ(Start(kFolder), S_OK);
        EXPECT_EQ(Current(), kProtect);
        Next();
        EXPECT_EQ(Current(), kEnd);
    }
}

// The answer is stored on leaving the page, so No is tried with Back and Yes with Next.
TEST_F(FirewallTest, YesCreatesTheServiceAndNoRemovesItWithItsEntriesInEitherDirection)
{
    Build(Router{});
    ASSERT_EQ(Start(kFolder), S_OK);
    ASSERT_EQ(Current(), kPublish);
    EXPECT_TRUE(Checked(CInetSrvDDlg::kNo));
    EXPECT_FALSE(Checked(CInetSrvDDlg::kYes));
    // The page shows with the focus on the answer checked.
    EXPECT_EQ(CWnd::GetFocus(), Page()->GetDlgItem(CInetSrvDDlg::kNo));

    ClickOnPage(CInetSrvDDlg::kYes);
    Next();
    ASSERT_NE(Servers(), nullptr);
    EXPECT_EQ(Current(), kEthernet);

    Back();
    ASSERT_EQ(Current(), kPublish);
    EXPECT_TRUE(Checked(CInetSrvDDlg::kYes));
    CInterface* lan = nullptr;
    RouterData().GetLANInterface(0, &lan);
    // The entry is added straight to the model while the page is shown, so that No has something
    // to remove along with the service.
    Servers()->AddServer(SERVER_PROTOCOL_HTTP, "", 0, "", 0, &lan);
    ClickOnPage(CInetSrvDDlg::kNo);
    Back();  // the first page: its exit runs and it stays
    EXPECT_EQ(Current(), kPublish);
    EXPECT_EQ(Servers(), nullptr);

    // A router that cannot have the service: the failure keeps the page, nothing is made.
    TearDown();
    SetUp();
    Build(Router{});
    // Taking the service off the supported list makes its creation fail, which is the only
    // difference from the Yes case above.
    ASSERT_EQ(RouterData().RemoveSupportedService(SERVICE_INETSERVER), S_OK);
    ASSERT_EQ(Start(kFolder), S_OK);
    ClickOnPage(CInetSrvDDlg::kYes);
    Next();
    EXPECT_EQ(Current(), kPublish);
    EXPECT_EQ(Servers(), nullptr);

    // Without NAT the question is not asked.
    TearDown();
    SetUp();
    Build(Router{.nat = false});
    ASSERT_EQ(Start(kFolder), S_OK);
    EXPECT_EQ(Current(), kProtect);
}

// The Ethernet carrying the telnet session is disabled and the choice moves to the other one, even
// if the model already names the busy one as DMZ. In the first case both are Ethernet 0, and the
// page chooses and stores Ethernet 1. Without a session both stay enabled and the stored DMZ is
// kept, or Ethernet 0 is taken when there is none.
TEST_F(FirewallTest, TheServersEthernetIsKeptOffTheEthernetOfTheTelnetSession)
{
    const struct {
        const char* name;
        int telnetThrough;  // -1: no telnet session
        int dmz;            // -1: none
        bool enabled0, enabled1;
        // Both the number of the Ethernet expected as DMZ and the offset of its picture: 4000 for
        // Ethernet 0, 4001 for Ethernet 1.
        int chosen;
    } cases[] = {
        {"telnet through Ethernet 0", 0, 0, false, true, 1},
        {"telnet through Ethernet 1", 1, 1, true, false, 0},
        {"no session, DMZ on Ethernet 1", -1, 1, true, true, 1},
        {"no session, no DMZ", -1, -1, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build(Router{});
        // The service exists without entries, so the first page already stands on Yes and one Next
        // reaches the Ethernet page.
        CInetServerService* service = Publish({});
        if (c.dmz >= 0) {
            CInterface* dmz = nullptr;
            RouterData().GetLANInterface(c.dmz, &dmz);
            service->SetDMZ(&dmz);
        }
        if (c.telnetThrough >= 0) {
            CCurrentConnection* current = nullptr;
            RouterData().GetCurrentConnection(&current);
            CInterface* through = nullptr;
            RouterData().GetLANInterface(c.telnetThrough, &through);
            // The page needs both values in the model before it is entered: that the connection is
            // telnet, and the interface it comes in through.
            current->SetCurrentConnectionType(CONNECTION_C_TELNET);
            current->SetConnectedInterface(through);
        }
        ASSERT_EQ(Start(kFolder), S_OK);
        Next();
        ASSERT_EQ(Current(), kEthernet);
        EXPECT_EQ(Enabled(CInetSrvIFDDlg::kEthernet0), c.enabled0);
        EXPECT_EQ(Enabled(CInetSrvIFDDlg::kEthernet1), c.enabled1);
        EXPECT_TRUE(Checked(c.chosen ? CInetSrvIFDDlg::kEthernet1 : CInetSrvIFDDlg::kEthernet0));
        auto* page = static_cast<CInetSrvIFDDlg*>(Page());
        EXPECT_EQ(page->PictureOf(CInetSrvIFDDlg::kPicture), 4000u + static_cast<UINT>(c.chosen));
        // The choice proposed by the page is stored by Next alone, with no click on either
        // Ethernet.
        Next();
        CInterface* dmz = nullptr;
        Servers()->GetDMZ(&dmz);
        // Starts at -1, which is no Ethernet's number, so a call that leaves it unset cannot pass
        // for Ethernet 0.
        int number = -1;
        ASSERT_NE(dmz, nullptr);
        dmz->GetInterfaceNumber(&number);
        EXPECT_EQ(number, c.chosen);
        TearDown();
        SetUp();
    }
}

// The servers' Ethernet gets the network 192.168.88.0/24: a provider range typed into it before is
// refused where the servers get their own Ethernet, the conflict named; publishing no servers
// lets the user go on.
TEST_F(FirewallTest, ThePublishedServersGetNoEthernetWhoseNetworkHoldsTheProvidersRange)
{
    Build(Router{.poolStart = "192.168.88.10", .poolEnd = "192.168.88.20"});
    Publish({});
    ASSERT_EQ(Start(kFolder), S_OK);
    Next();
    ASSERT_EQ(Current(), kEthernet);
    Next();
    EXPECT_EQ(Current(), kEthernet);
    EXPECT_EQ(Page()->ShownRtfID(), 10083);
    const std::string help = HelpText();
    EXPECT_NE(help.find("192.168.88.0 255.255.255.0"), std::string::npos) << help;
    EXPECT_NE(help.find("IP Address Range Given By Your ISP"), std::string::npos) << help;
    CInterface* dmz = nullptr;
    Servers()->GetDMZ(&dmz);
    // The refusal comes before anything is stored: the DMZ is still unset, and the user can go
    // back and answer No.
    EXPECT_EQ(dmz, nullptr);

    Back();
    ASSERT_EQ(Current(), kPublish);
    ClickOnPage(CInetSrvDDlg::kNo);
    Next();
    EXPECT_EQ(Servers(), nullptr);
    // Only the Ethernet page is ruled out here; which page follows a No is left open.
    EXPECT_NE(Current(), kEthernet);
}

TEST_F(FirewallTest, ClickingAnEnabledEthernetMakesItTheDmzAndAOneEthernetRouterSkipsThePage)
{
    Build(Router{});
    Publish({});
    ASSERT_EQ(Start(kFolder), S_OK);
    Next();
    ASSERT_EQ(Current(), kEthernet);
    // This click moves the choice away from Ethernet 0, which the page proposes when no DMZ is
    // set. The picture follows at once, the model only with Next.
    ClickOnPage(CInetSrvIFDDlg::kEthernet1);
    EXPECT_EQ(static_cast<CInetSrvIFDDlg*>(Page())->PictureOf(CInetSrvIFDDlg::kPicture), 4001u);
    Next();
    EXPECT_EQ(Current(), kTypes);
    CInterface* dmz = nullptr;
    Servers()->GetDMZ(&dmz);
    int number = -1;
    ASSERT_NE(dmz, nullptr);
    dmz->GetInterfaceNumber(&number);
    EXPECT_EQ(number, 1);

    // One Ethernet: no choice, new servers go on Ethernet 0.
    TearDown();
    SetUp();
    Build(Router{.lans = 1});
    Publish({});
    ASSERT_EQ(Start(kFolder), S_OK);
    Next();
    // With one Ethernet a single Next leads from the first page straight to the kinds.
    ASSERT_EQ(Current(), kTypes);
    ClickOnPage(CInetSrvTypeDDlg::kWeb);
    Next();
    ASSERT_NE(Server(SERVER_PROTOCOL_HTTP), nullptr);
    CInterface* ethernet0 = nullptr;
    RouterData().GetLANInterface(0, &ethernet0);
    // Compares pointers: the entry must refer to the model's own interface object, not to an equal
    // one.
    EXPECT_EQ(Server(SERVER_PROTOCOL_HTTP)->Interface, ethernet0);
}

// With a single public address a combined server and separate web or mail servers shut each other
// out, while FTP goes with either. With a pool nothing is locked.
TEST_F(FirewallTest, ACombinedServerExcludesWebAndMailServersOnlyWithASingleAddress)
{
    // Boxes in the order combined, web, mail, FTP.
    struct Boxes {
        bool checked[4];
        bool enabled[4];
    };
    const int ids[4] = {CInetSrvTypeDDlg::kCombined, CInetSrvTypeDDlg::kWeb, CInetSrvTypeDDlg::kMail,
                        CInetSrvTypeDDlg::kFtp};
    // The clicks run in order on a page with nothing checked. With a single address, clicking
    // combined leaves {1, 0, 0, 0} checked and {1, 0, 0, 1} enabled: web and mail are locked, FTP
    // stays free. A second click on combined unlocks both again.
    const struct {
        const char* name;
        bool single;
        std::vector<int> clicks;
        Boxes after;
    } cases[] = {
        {"single: combined", true, {ids[0]}, {{1, 0, 0, 0}, {1, 0, 0, 1}}},
        {"single: combined and off again", true, {ids[0], ids[0]}, {{0, 0, 0, 0}, {1, 1, 1, 1}}},
        {"single: web", true, {ids[1]}, {{0, 1, 0, 0}, {0, 1, 1, 1}}},
        {"single: web and off again", true, {ids[1], ids[1]}, {{0, 0, 0, 0}, {1, 1, 1, 1}}},
        {"single: mail and FTP", true, {ids[2], ids[3]}, {{0, 0, 1, 1}, {0, 1, 1, 1}}},
        {"a pool: combined and web", false, {ids[0], ids[1]}, {{1, 1, 0, 0}, {1, 1, 1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.single ? Router{.poolStart = "0.0.0.0", .poolEnd = "0.0.0.0"} : Router{});
        Publish({});
        ASSERT_EQ(Start(kFolder), S_OK);
        ASSERT_TRUE(WalkTo(kTypes));
        for (int id : c.clicks)
            ClickOnPage(id);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(Checked(ids[k]), c.after.checked[k]) << ids[k];
            EXPECT_EQ(Enabled(ids[k]), c.after.enabled[k]) << ids[k];
        }
        TearDown();
        SetUp();
    }

    // Entering with a combined server on a single address: web and mail are locked.
    Build(Router{.poolStart = "0.0.0.0", .poolEnd = "0.0.0.0"});
    // The locks must follow from the stored entries when the page is entered, not only from
    // clicks.
    Publish({SERVER_PROTOCOL_WEB_AND_MAIL, SERVER_PROTOCOL_FTP});
    ASSERT_EQ(Start(kFolder), S_OK);
    ASSERT_TRUE(WalkTo(kTypes));
    EXPECT_TRUE(Checked(ids[0]));
    EXPECT_TRUE(Checked(ids[3]));
    EXPECT_FALSE(Enabled(ids[1]));
    EXPECT_FALSE(Enabled(ids[2]));
}

TEST_F(FirewallTest, KindsBecomeEntriesWithEmptyAddressesAndNoKindKeepsThePage)
{
    Build(Router{});
    Publish({SERVER_PROTOCOL_SMTP});
    CInterface* dmz = nullptr;
    // The DMZ is Ethernet 1 while the mail entry was published on Ethernet 0, so the check on new
    // entries below shows that they take the DMZ's interface.
    RouterData().GetLANInterface(1, &dmz);
    Servers()->SetDMZ(&dmz);
    Server(SERVER_PROTOCOL_SMTP)->OutsideIPAddress = "200.1.1.12";
    ASSERT_EQ(Start(kFolder), S_OK);
    ASSERT_TRUE(WalkTo(kTypes));
    EXPECT_TRUE(Checked(CInetSrvTypeDDlg::kMail));

    // Mail was the only kind checked, so this click leaves none and Next must refuse.
    ClickOnPage(CInetSrvTypeDDlg::kMail);
    Next();
    EXPECT_EQ(Current(), kTypes);
    EXPECT_EQ(Page()->ShownRtfID(), 10115);
    EXPECT_EQ(Page()->HelpPane().GetBackgroundColor(), CWizardTopic::m_RTF_ErrorColor);
    EXPECT_TRUE(Shown(CInetSrvTypeDDlg::kIndicator));
    EXPECT_NE(Server(SERVER_PROTOCOL_SMTP), nullptr);  // nothing changed yet

    ClickOnPage(CInetSrvTypeDDlg::kWeb);
    ClickOnPage(CInetSrvTypeDDlg::kFtp);
    Next();
    EXPECT_EQ(Current(), kIspAddresses);
    // Next brings the entries in line with the boxes: mail goes, web and FTP come, which makes
    // two.
    EXPECT_EQ(ServerCount(), 2);
    EXPECT_EQ(Server(SERVER_PROTOCOL_SMTP), nullptr);
    for (SERVER_PROTOCOL_TYPE kind : {SERVER_PROTOCOL_HTTP, SERVER_PROTOCOL_FTP}) {
        CInetServer* server = Server(kind);
        ASSERT_NE(server, nullptr) << kind;
        EXPECT_EQ(server->Interface, dmz);
        EXPECT_EQ(server->OutsideIPAddress, "");
        EXPECT_EQ(server->InsideIPAddress, "");
    }

    // Checked again after removal: a new entry with empty addresses.
    Back();
    ASSERT_EQ(Current(), kTypes);
    ClickOnPage(CInetSrvTypeDDlg::kMail);
    Next();
    ASSERT_NE(Server(SERVER_PROTOCOL_SMTP), nullptr);
    EXPECT_EQ(Server(SERVER_PROTOCOL_SMTP)->OutsideIPAddress, "");
}

// A checked box means that traffic to that Ethernet is allowed, so it stands for a protected flag
// of 0, and an unchecked one for 1.
TEST_F(FirewallTest, LanTrafficControlShowsAndStoresTheProtectedFlagsInverted)
{
    Build(Router{.nat = false});
    CInterface* lan1 = nullptr;
    RouterData().GetLANInterface(1, &lan1);
    // Only Ethernet 1 is protected, so the two boxes start out different and a swapped or
    // uninverted flag would show.
    lan1->SetProtected(1);
    ASSERT_EQ(Start(kFolder), S_OK);
    ASSERT_EQ(Current(), kProtect);
    auto* page = static_cast<CLANProtectDDlg*>(Page());
    EXPECT_TRUE(Checked(CLANProtectDDlg::kAllowTo0));
    EXPECT_FALSE(Checked(CLANProtectDDlg::kAllowTo1));
    // An Ethernet's picture number rises by 2 when traffic to it is blocked: 4008 to 4010 for
    // Ethernet 0, 4009 to 4011 for Ethernet 1.
    EXPECT_EQ(page->PictureOf(CLANProtectDDlg::kPicture0), 4008u);
    EXPECT_EQ(page->PictureOf(CLANProtectDDlg::kPicture1), 4011u);

    ClickOnPage(CLANProtectDDlg::kAllowTo0);
    ClickOnPage(CLANProtectDDlg::kAllowTo1);
    EXPECT_EQ(page->PictureOf(CLANProtectDDlg::kPicture0), 4010u);
    EXPECT_EQ(page->PictureOf(CLANProtectDDlg::kPicture1), 4009u);
    Back();  // back stores nothing
    CInterface* lan0 = nullptr;
    RouterData().GetLANInterface(0, &lan0);
    // Neither flag value is -1, so a read that stores nothing fails the checks.
    int protected0 = -1, protected1 = -1;
    lan0->GetProtected(&protected0);
    lan1->GetProtected(&protected1);
    EXPECT_EQ(protected0, 0);
    EXPECT_EQ(protected1, 1);
    // The page came back with the model's values.
    EXPECT_TRUE(Checked(CLANProtectDDlg::kAllowTo0));
    EXPECT_FALSE(Checked(CLANProtectDDlg::kAllowTo1));
    // Entering the page again dropped the earlier clicks, so both are repeated before Next stores
    // them.
    ClickOnPage(CLANProtectDDlg::kAllowTo0);
    ClickOnPage(CLANProtectDDlg::kAllowTo1);
    Next();
    EXPECT_EQ(Current(), kEnd);
    lan0->GetProtected(&protected0);
    lan1->GetProtected(&protected1);
    EXPECT_EQ(protected0, 1);
    EXPECT_EQ(protected1, 0);
}

}  // namespace
