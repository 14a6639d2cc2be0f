// The server address pages in the real host and frame, headless: the public addresses the ISP
// gave, the current local addresses (one Ethernet) and the new ones on the DMZ (two).
#include "Devstore/routerdata.h"
#include "GuardTestSupport.h"
#include "Localsys/HostPC.h"
#include "Stageguard/GuardPages.h"

#include <gtest/gtest.h>

namespace {

using guard_test::kFolder;
using guard_test::Router;

// Checks what the three address pages propose, refuse and store for the published servers. Each
// test creates entries in the model, walks to an address page and compares its fields by index
// with the entries of the same kind. One Ethernet leads to the page for current local addresses,
// two to the page for new ones. Public addresses must be complete before either can be reached, so
// the later tests fill them in first.
constexpr const char* kIspAddresses = "SetupFirewall\\InetSrvISPAddrsD";
constexpr const char* kCurrent = "SetupFirewall\\InetSrvLANPromptD";
constexpr const char* kNew = "SetupFirewall\\InetSrvLANAddrsD";
constexpr const char* kEnd = "PageHarness\\End";
// Indexes into kFields and kIndicators, in the order in which the page checks and numbers its
// servers.
constexpr int kCombined = 0, kWeb = 1, kMail = 2, kFtp = 3;

class ServerAddressesTest : public guard_test::GuardTest {
protected:
    // The cast is unchecked, so this and the helpers built on it may be used only while an address
    // page is shown.
    CInetSrvAddrsTopic* AddressPage() { return static_cast<CInetSrvAddrsTopic*>(Page()); }
    // Takes a field index and returns its text. It hides the fixture's Shown, which takes a
    // control id and tells visibility, so Marked asks the window itself.
    std::string Shown(int k) { return AddressPage()->GetAddress(k).Str(); }
    bool FieldEnabled(int k) { return Enabled(CInetSrvAddrsTopic::kFields[k]); }
    bool Marked(int k) { return Control(CInetSrvAddrsTopic::kIndicators[k])->IsWindowVisible() != FALSE; }
};

TEST_F(ServerAddressesTest, UnsetPublicAddressesShowThePoolsNetworkOrTheStaticWanAddress)
{
    const struct {
        const char* name;
        Router router;
        bool overloaded;
        const char* proposed;
    } cases[] = {
        {"a NAT pool on the ISP link", Router{}, false, "200.1.1."},
        {"port translation: the link's address", Router{}, true, "200.1.1.2"},
        {"no NAT: the link's address", Router{.nat = false}, false, "200.1.1.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.router);
        if (c.overloaded) {
            CService* nat = nullptr;
            RouterData().GetService(&nat, SERVICE_NAT, 0);
            dynamic_cast<CNATService*>(nat)->SetOverloaded(1);
        }
        Publish({SERVER_PROTOCOL_HTTP, SERVER_PROTOCOL_SMTP, SERVER_PROTOCOL_FTP});
        Server(SERVER_PROTOCOL_SMTP)->OutsideIPAddress = "200.1.1.12";
        Server(SERVER_PROTOCOL_FTP)->OutsideIPAddress = "0.0.0.0";
        ASSERT_EQ(Start(kFolder), S_OK);
        ASSERT_TRUE(WalkTo(kIspAddresses));
        EXPECT_EQ(Shown(kCombined), "");
        EXPECT_FALSE(FieldEnabled(kCombined));
        EXPECT_EQ(Shown(kWeb), c.proposed);
        EXPECT_EQ(Shown(kMail), "200.1.1.12");
        EXPECT_EQ(Shown(kFtp), c.proposed);
        for (int k : {kWeb, kMail, kFtp})
            EXPECT_TRUE(FieldEnabled(k)) << k;
        TearDown();
        SetUp();
    }
}

TEST_F(ServerAddressesTest, PublicAddressesAreCheckedInPageOrderAndEntriesBeforeARefusalKeepTheirs)
{
    Build(Router{});
    Publish({SERVER_PROTOCOL_HTTP, SERVER_PROTOCOL_SMTP, SERVER_PROTOCOL_FTP});
    ASSERT_EQ(Start(kFolder), S_OK);
    ASSERT_TRUE(WalkTo(kIspAddresses));
    const struct {
        const char* web;
        const char* mail;
        const char* ftp;
        int refused;
        UINT help;
        const char* storedWeb;
    } cases[] = {
        {"", "200.1.1.12", "200.1.1.13", kWeb, 10096, ""},
        {"200.1.1.11", "10.1.1.1", "200.1.1.13", kMail, 10131, "200.1.1.11"},  // a LAN address
        {"200.1.1.21", "200.1.1.2", "200.1.1", kFtp, 10098, "200.1.1.21"},  // the WAN address is free
    };
    // The rows share one page and model, so their order matters: the first expects the web entry
    // still empty, and each later one must clear the mark set before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.help);
        TypeAddress(CInetSrvAddrsTopic::kFields[kWeb], c.web);
        TypeAddress(CInetSrvAddrsTopic::kFields[kMail], c.mail);
        TypeAddress(CInetSrvAddrsTopic::kFields[kFtp], c.ftp);
        ASSERT_EQ(Shown(kWeb), c.web);
        ASSERT_EQ(Shown(kMail), c.mail);
        // Three typed octets read back with a trailing dot, because the fourth is empty.
        ASSERT_EQ(Shown(kFtp), std::string(c.ftp) == "200.1.1" ? "200.1.1." : c.ftp);
        Next();
        EXPECT_EQ(Current(), kIspAddresses);
        EXPECT_EQ(Page()->ShownRtfID(), static_cast<int>(c.help));
        EXPECT_TRUE(Marked(c.refused));
        for (int k : {kWeb, kMail, kFtp}) {
            if (k != c.refused) {
                EXPECT_FALSE(Marked(k)) << k;
            }
        }
        EXPECT_EQ(Server(SERVER_PROTOCOL_HTTP)->OutsideIPAddress, c.storedWeb);
    }
    // Only FTP is typed again; web and mail still hold the third row's values.
    TypeAddress(CInetSrvAddrsTopic::kFields[kFtp], "200.1.1.13");
    Next();
    EXPECT_NE(Current(), kIspAddresses);
    EXPECT_EQ(Server(SERVER_PROTOCOL_HTTP)->OutsideIPAddress, "200.1.1.21");
    EXPECT_EQ(Server(SERVER_PROTOCOL_SMTP)->OutsideIPAddress, "200.1.1.2");
    EXPECT_EQ(Server(SERVER_PROTOCOL_FTP)->OutsideIPAddress, "200.1.1.13");
}

TEST_F(ServerAddressesTest, OneEthernetAsksTheCurrentAddressesAndAcceptsAnUnchangedOneUnchecked)
{
    Build(Router{.lans = 1});
    Publish({SERVER_PROTOCOL_HTTP, SERVER_PROTOCOL_SMTP});
    Server(SERVER_PROTOCOL_HTTP)->OutsideIPAddress = "200.1.1.11";
    Server(SERVER_PROTOCOL_SMTP)->OutsideIPAddress = "200.1.1.12";
    Server(SERVER_PROTOCOL_HTTP)->InsideIPAddress = "10.1.1.1";  // also the router's: kept as it is
    CCurrentConnection* current = nullptr;
    RouterData().GetCurrentConnection(&current);
    // The proposal for an unset local address starts from the address of the discovered
    // connection.
    current->SetDiscovered(1);
    current->SetCurrentIPAddress("10.1.1.1");
    CHostPC* host = nullptr;
    ASSERT_EQ(CHostPC::Instance(&host), S_OK);
    CIPAddress mask;
    ASSERT_EQ(host->GetSubnetMask(&mask), S_OK);
    CIPAddress network;
    network = static_cast<DWORD>(CIPAddress("10.1.1.1").GetAsDWORD() & mask.GetAsDWORD());

    ASSERT_EQ(Start(kFolder), S_OK);
    ASSERT_TRUE(WalkTo(kCurrent));
    EXPECT_EQ(Shown(kWeb), "10.1.1.1");
    EXPECT_EQ(Shown(kMail), network.GetText().Str());
    EXPECT_FALSE(FieldEnabled(kFtp));

    // The address accepted unchanged for the web server is refused here, because for mail it is a
    // new value and is checked against the router's own.
    TypeAddress(CInetSrvAddrsTopic::kFields[kMail], "10.1.1.1");
    Next();
    EXPECT_EQ(Current(), kCurrent);
    EXPECT_EQ(Page()->ShownRtfID(), 10135);
    EXPECT_TRUE(Marked(kMail));
    TypeAddress(CInetSrvAddrsTopic::kFields[kMail], "10.1.1");
    Next();
    EXPECT_EQ(Page()->ShownRtfID(), 10127);
    TypeAddress(CInetSrvAddrsTopic::kFields[kMail], "10.1.1.25");
    Next();
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(Server(SERVER_PROTOCOL_HTTP)->InsideIPAddress, "10.1.1.1");
    EXPECT_EQ(Server(SERVER_PROTOCOL_SMTP)->InsideIPAddress, "10.1.1.25");
}

TEST_F(ServerAddressesTest, TwoEthernetsGiveTheServersNewAddressesInPageOrder)
{
    Build(Router{});
    // FTP is published before web on purpose: the addresses must follow the page's order, not that
    // of the entries.
    Publish({SERVER_PROTOCOL_FTP, SERVER_PROTOCOL_HTTP}, 1);
    Server(SERVER_PROTOCOL_HTTP)->OutsideIPAddress = "200.1.1.11";
    Server(SERVER_PROTOCOL_FTP)->OutsideIPAddress = "200.1.1.13";
    // This earlier local address is replaced by one from the DMZ's network.
    Server(SERVER_PROTOCOL_FTP)->InsideIPAddress = "10.2.2.40";
    ASSERT_EQ(Start(kFolder), S_OK);
    ASSERT_TRUE(WalkTo(kNew));
    EXPECT_EQ(Shown(kWeb), "192.168.88.2");
    EXPECT_EQ(Shown(kFtp), "192.168.88.3");
    EXPECT_EQ(Shown(kMail), "");
    // The addresses are only shown, for the user to set on the servers; no field can be edited.
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE(FieldEnabled(k)) << k;
    // The entries already hold the new addresses when the page is shown, before Next is pressed.
    EXPECT_EQ(Server(SERVER_PROTOCOL_HTTP)->InsideIPAddress, "192.168.88.2");
    EXPECT_EQ(Server(SERVER_PROTOCOL_FTP)->InsideIPAddress, "192.168.88.3");
    Next();
    EXPECT_EQ(Current(), kEnd);
}

}  // namespace
