// The firewall folder's pages on Qt's display (offscreen): layout under the real font and a picture
// of each, with typical values.
#include "GuardTestSupport.h"
#include "Stageguard/GuardPages.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using guard_test::kFolder;
using guard_test::Router;
using page_test::Family;

// Each case builds a router model, seeds the server entries its walk needs, starts the firewall
// folder and presses Next until the wanted state is current. The shown page then goes to Picture,
// which checks its layout and saves a screenshot. The router and entries decide which pages the
// walk meets, so they must agree with the state named. Model and host belong to the fixture and
// are rebuilt between cases.
TRELLAN_PAGE_DISPLAY("firewall_display_test");

class FirewallDisplayTest : public guard_test::GuardTest {
protected:
    FirewallDisplayTest() : GuardTest(page_test::Display::Offscreen) {}
    // The template number only labels layout problems; the screenshot is named by the name alone.
    // The assertion on an empty path leaves this method before file_size, which would throw for a
    // missing file.
    void Picture(const std::string& name, int templateId)
    {
        const auto problems = CheckLayout(name + "#" + std::to_string(templateId));
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        const std::string shot = Screenshot("Stageguard", name);
        ASSERT_FALSE(shot.empty());
        EXPECT_GT(std::filesystem::file_size(shot), 0u);
    }
};

TEST_F(FirewallDisplayTest, EachPageFitsItsFrameAndIsPictured)
{
    // One LAN leads to the current-addresses page, two lead to the new-addresses page, and a
    // router without NAT opens on LAN traffic control.
    const struct {
        const char* name;
        Family family;
        Router router;
        bool servers;  // web and mail entries with addresses
        const char* state;
        int templateId;
    } cases[] = {
        {"publish-wren", Family::Wren, Router{}, false, "SetupFirewall\\InetSrvD", 4000},
        {"publish-heron", Family::Heron, Router{}, false, "SetupFirewall\\InetSrvD", 4000},
        {"ethernet", Family::Wren, Router{}, true, "SetupFirewall\\InetSrvIFD", 4001},
        {"types", Family::Wren, Router{.poolStart = "0.0.0.0", .poolEnd = "0.0.0.0"}, true,
         "SetupFirewall\\InetSrvTypeD", 4004},
        {"isp-addresses-wren", Family::Wren, Router{}, true, "SetupFirewall\\InetSrvISPAddrsD", 4002},
        {"isp-addresses-heron", Family::Heron, Router{}, true, "SetupFirewall\\InetSrvISPAddrsD", 4002},
        {"current-addresses", Family::Wren, Router{.lans = 1}, true, "SetupFirewall\\InetSrvLANPromptD", 4006},
        {"new-addresses", Family::Wren, Router{}, true, "SetupFirewall\\InetSrvLANAddrsD", 4003},
        {"lan-traffic", Family::Wren, Router{.nat = false}, false, "SetupFirewall\\LANProtectD", 4005},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.router, c.family);
        if (c.servers) {
            // The entries go on the last Ethernet: number 1 with two LANs, number 0 with one.
            Publish({SERVER_PROTOCOL_HTTP, SERVER_PROTOCOL_SMTP, SERVER_PROTOCOL_FTP}, c.router.lans - 1);
            // The ISP address page refuses an incomplete address, so the walks to the pages behind
            // it need all three public addresses filled.
            Server(SERVER_PROTOCOL_HTTP)->OutsideIPAddress = "200.1.1.11";
            Server(SERVER_PROTOCOL_HTTP)->InsideIPAddress = "10.1.1.20";
            Server(SERVER_PROTOCOL_SMTP)->OutsideIPAddress = "200.1.1.12";
            Server(SERVER_PROTOCOL_FTP)->OutsideIPAddress = "200.1.1.13";
        }
        ASSERT_EQ(Start(kFolder), S_OK);
        ASSERT_TRUE(WalkTo(c.state));
        Picture(c.name, c.templateId);
        TearDown();
        SetUp();
    }
}

TEST_F(FirewallDisplayTest, RefusalsShowTheirMarksInsideThePage)
{
    Build(Router{});
    Publish({SERVER_PROTOCOL_HTTP, SERVER_PROTOCOL_SMTP, SERVER_PROTOCOL_FTP});
    ASSERT_EQ(Start(kFolder), S_OK);
    ASSERT_TRUE(WalkTo("SetupFirewall\\InetSrvISPAddrsD"));
    // Index 0, the combined server, has no entry here and is skipped. Next marks one refused field
    // at a time; setting the marks directly shows all three in one picture.
    for (int k = 1; k < 4; ++k)
        Page()->SetErrorIndicator(CInetSrvAddrsTopic::kFields[k], 1);
    Page()->DisplayHelpText(10131, 1, 0);
    Picture("isp-addresses-refused", 4002);
    TearDown();
    SetUp();

    Build(Router{});
    // An empty list still creates the service, so the walk passes the first page, but no kind is
    // checked and the Next below is refused.
    Publish({});
    ASSERT_EQ(Start(kFolder), S_OK);
    ASSERT_TRUE(WalkTo("SetupFirewall\\InetSrvTypeD"));
    Next();
    Picture("types-refused", 4004);
}

}  // namespace
