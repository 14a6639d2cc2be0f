// The IP address page on Qt's display (offscreen): its layout under the real font and its
// pictures with typical values and with refused addresses marked, with each package.
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Stagenet/IPAddressTopic.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardNavBar.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TRELLAN_PAGE_DISPLAY("ip_page_display_test");

class IpPageDisplayTest : public page_test::PageTest {
protected:
    IpPageDisplayTest() : PageTest(page_test::Display::Offscreen) {}
};

TEST_F(IpPageDisplayTest, ThePageFitsItsFrameAndIsPicturedWithAndWithoutARefusal)
{
    const struct {
        page_test::Family family;
        const char* name;
    } cases[] = {{page_test::Family::Wren, "ip-address-wren"}, {page_test::Family::Heron, "ip-address-heron"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UsePlugin("Stagenet");
        UsePackage(c.family);
        CInterface* e0 = nullptr;
        ASSERT_EQ(RouterData().AddInterface(INTERFACE_ETHERNET, &e0), S_OK);
        CLayer2Node* node = nullptr;
        ASSERT_EQ(e0->AddLayer2Node(LAYER_2_ETHERNET, &node), S_OK);
        CLayer3Node* leaf = nullptr;
        ASSERT_EQ(node->AddLayer3Node(LAYER_3_IP, &leaf), S_OK);
        ASSERT_EQ(dynamic_cast<CIPNode*>(leaf)->SetIPNetwork("192.168.1.1", "255.255.255.0"), S_OK);
        // A second LAN port on a network of its own.
        CInterface* e1 = nullptr;
        ASSERT_EQ(RouterData().AddInterface(INTERFACE_ETHERNET, &e1), S_OK);
        e1->SetInterfaceNumber(1);
        ASSERT_EQ(e1->AddLayer2Node(LAYER_2_ETHERNET, &node), S_OK);
        ASSERT_EQ(node->AddLayer3Node(LAYER_3_IP, &leaf), S_OK);
        ASSERT_EQ(dynamic_cast<CIPNode*>(leaf)->SetIPNetwork("192.168.5.1", "255.255.255.0"), S_OK);
        ASSERT_EQ(Start("SetupLayer3\\ConfigLANIfsS"), S_OK);
        auto* page = dynamic_cast<CIPAddressTopic*>(Page());
        ASSERT_NE(page, nullptr);
        const auto problems = CheckLayout(std::string(c.name) + "#3901");
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        std::string shot = Screenshot("Stagenet", c.name);
        ASSERT_FALSE(shot.empty());
        EXPECT_GT(std::filesystem::file_size(shot), 0u);

        page->SetAddress("0.0.0.0");
        User().Click(CWizardNavBar::kNext);
        EXPECT_EQ(page->ShownRtfID(), 9553);
        // The refusal's help is read whole in the help pane.
        const auto refused = CheckLayout(std::string(c.name) + "-refused#3901");
        EXPECT_TRUE(refused.empty()) << window::qt::Describe(refused);
        shot = Screenshot("Stagenet", std::string(c.name) + "-refused");
        ASSERT_FALSE(shot.empty());
        // An address on the other port's network: the refusal names that network below its text,
        // and all of it is read.
        page->SetAddress("192.168.5.9");
        User().Click(CWizardNavBar::kNext);
        EXPECT_EQ(page->ShownRtfID(), 9506);
        const auto overlap = CheckLayout(std::string(c.name) + "-overlap#3901");
        EXPECT_TRUE(overlap.empty()) << window::qt::Describe(overlap);
        shot = Screenshot("Stagenet", std::string(c.name) + "-overlap");
        ASSERT_FALSE(shot.empty());
        TearDown();
        SetUp();
    }
}

}  // namespace
