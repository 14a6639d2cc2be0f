// The DNS and WINS pages on Qt's display (offscreen): layout under the real font and a picture of
// each, with each package, and with a refusal marked.
#include "Cmdengine/tests/EndToEndModels.h"
#include "Devstore/DHCPPool.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardTopic.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using page_test::Family;

TRELLAN_PAGE_DISPLAY("name_servers_display_test");

class NameServersDisplayTest : public page_test::PageTest {
protected:
    NameServersDisplayTest() : PageTest(page_test::Display::Offscreen) {}
    // Gives the pages what they need to appear with contents: a LAN interface with the DHCP server
    // enabled, and a pool with two DNS servers and one WINS server. The secondary WINS field stays
    // empty, so the pictures show a filled and an empty field.
    void Build(Family family)
    {
        UsePlugin("Stageextras");
        UsePackage(family);
        CRouterData* root = &RouterData();
        e2e::Basics(root);
        e2e::LAN(root, 0, "10.1.1.1", "255.255.255.0", 1);
        e2e::IP(e2e::Node(e2e::Interface(root, INTERFACE_SERIAL, 0), LAYER_2_FRAME_RELAY, DEST_RCN), "172.16.0.1",
                "255.255.255.252");
        CDHCPPool* pool = nullptr;
        e2e::Service<CDHCPServerService>(root, SERVICE_DHCPSERVER)->AddDHCPPool(&pool);
        pool->SetPrimaryDNS("194.25.2.129");
        pool->SetSecondaryDNS("194.25.2.130");
        pool->SetPrimaryWINS("10.1.1.20");
        e2e::Service<CDNSService>(root, SERVICE_DNS);
    }
    // The layout check comes first and does not stop the test, so a page with layout problems is
    // still pictured. An ASSERT here leaves this helper alone; the caller's loop goes on.
    void Picture(const std::string& name, int templateId)
    {
        const auto problems = CheckLayout(name + "#" + std::to_string(templateId));
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        const std::string shot = Screenshot("Stageextras", name);
        ASSERT_FALSE(shot.empty());
        EXPECT_GT(std::filesystem::file_size(shot), 0u);
    }
};

// Four cases with two pictures each, one plain and one refused, give eight pictures under distinct
// names.
TEST_F(NameServersDisplayTest, BothPagesFitTheirFrameAndArePictured)
{
    const struct {
        const char* name;
        Family family;
        const char* state;
        int templateId, marked;
        UINT help;
    } cases[] = {
        {"dns-wren", Family::Wren, "SetupMisc\\DNSIP", 3700, 1034, 8506},
        {"dns-heron", Family::Heron, "SetupMisc\\DNSIP", 3700, 1032, 8503},
        {"wins-wren", Family::Wren, "SetupMisc\\WINSAddress", 3702, 1059, 8525},
        {"wins-heron", Family::Heron, "SetupMisc\\WINSAddress", 3702, 1058, 8524},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.family);
        ASSERT_EQ(Start(c.state), S_OK);
        ASSERT_EQ(Current(), c.state);
        Picture(c.name, c.templateId);
        // The refusal is staged by marking the field and showing its help directly; no address is
        // typed and Next is not pressed, so the checks themselves play no part.
        Page()->SetErrorIndicator(c.marked, 1);
        Page()->DisplayHelpText(c.help, 1, 0);
        Picture(std::string(c.name) + "-refused", c.templateId);
        // Build fills the router data from scratch, so each case gets a new harness. The last
        // SetUp is matched by the TearDown that the test framework runs after the body.
        TearDown();
        SetUp();
    }
}

}  // namespace
