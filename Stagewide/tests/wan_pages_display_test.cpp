// The WAN pages on Qt's display (offscreen): their pictures and their layout under the real font,
// with each package.
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Hubcore/ModelMessages.h"
#include "Testing/pages/PageHarness.h"
#include "Trellan/Application.h"
#include "Wizcore/StateTypes.h"
#include "Wizcore/StateWalk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

namespace {

TRELLAN_PAGE_DISPLAY("wan_pages_display_test");

class WanPagesDisplayTest : public page_test::PageTest {
protected:
    // The base fixture is told to run on Qt's offscreen display, so the layout is measured and the
    // pictures are drawn without a screen.
    WanPagesDisplayTest() : PageTest(page_test::Display::Offscreen) {}
    // A router of the family with a serial connection and a free BRI interface, its WAN tree built.
    void Open(page_test::Family family)
    {
        UsePlugin("WanStandIns");
        UsePlugin("Stagewide");
        UsePackage(family);
        CInterface* serial = nullptr;
        CInterface* bri = nullptr;
        RouterData().AddInterface(INTERFACE_SERIAL, &serial);
        RouterData().AddInterface(INTERFACE_BRI, &bri);
        serial->SetInterfaceNumber(0);
        bri->SetInterfaceNumber(0);
        RouterData().SetRouterModel(family == page_test::Family::Heron ? "HN-A" : "WN-B");
        // Only the serial interface gets a connection, so the BRI interface stays free as a place
        // for a further or a backup connection.
        CLayer2Node* node = nullptr;
        serial->AddLayer2Node(LAYER_2_HDLC, &node);
        node->SetDestinationType(DEST_ISP);
        ASSERT_EQ(Start("WanTest\\Limits"), S_OK);
        ITLState* root = nullptr;
        App().Machine().GetRootState(&root);
        // Loading the plug-ins does not build the WAN folders. This broadcast does, so it has to
        // come after Start and before a test walks to a page.
        BroadcastStateMessage(root, MT_MODEL_BROADCAST_ROUTER_CONNECTED, 0);
        Settle();
    }
    // The path holds child indexes from the WAN top downwards. For example, {1, 8, 0} goes to the
    // first connection's folder, to the backup folder inside it, and then to that folder's first
    // page.
    void Show(const char* name, std::initializer_list<int> path, const std::string& shot, int template_id)
    {
        ITLState* target = State("SetupWAN\\WANConnectionsSState");
        ASSERT_NE(target, nullptr);
        for (int child : path)
            ASSERT_EQ(target->GetChildState(child, &target), S_OK);
        ASSERT_EQ(App().Machine().GotoStateEx(target, TRANSITION_FORWARD | TRANSITION_JUMP), S_OK);
        Settle();
        ASSERT_EQ(Current(), name);
        ASSERT_NE(Page(), nullptr);
        // The label joins the picture's name and the template number, as in "backup-wren#3503".
        const auto problems = CheckLayout(shot + "#" + std::to_string(template_id));
        // Layout problems are reported without leaving the function, so the picture that shows
        // them is still taken.
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        const std::string file = Screenshot("Stagewide", shot);
        // An empty name has to stop here, because file_size throws for a path that does not exist.
        ASSERT_FALSE(file.empty());
        EXPECT_GT(std::filesystem::file_size(file), 0u);
    }
};

TEST_F(WanPagesDisplayTest, TheAnotherConnectionPageFitsAndIsPictured)
{
    const struct {
        page_test::Family family;
        const char* name;
    } cases[] = {{page_test::Family::Wren, "another-connection-wren"},
                 {page_test::Family::Heron, "another-connection-heron"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.family);
        // With one connection the WAN top has three children: the bootstrap state at 0, the folder
        // at 1 and this page at 2.
        Show("SetupWAN\\AnotherWANConnectionDState", {2}, c.name, 3504);
        // The framework runs SetUp and TearDown once per test, so each package gets a fresh host
        // by hand. The SetUp after the last case pairs with the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(WanPagesDisplayTest, TheBackupPageFitsAndIsPictured)
{
    for (const auto& [family, name] : {std::pair{page_test::Family::Wren, "backup-wren"},
                                       std::pair{page_test::Family::Heron, "backup-heron"}}) {
        SCOPED_TRACE(name);
        Open(family);
        Show("SetupWAN\\SelectBackupDState", {1, 8, 0}, name, 3503);
        TearDown();
        SetUp();
    }
}

TEST_F(WanPagesDisplayTest, TheDestinationPageFitsAndIsPictured)
{
    for (const auto& [family, name] : {std::pair{page_test::Family::Wren, "destination-wren"},
                                       std::pair{page_test::Family::Heron, "destination-heron"}}) {
        SCOPED_TRACE(name);
        Open(family);
        Show("SetupWAN\\WANDestinationDState", {1, 2}, name, 3500);
        TearDown();
        SetUp();
    }
}

TEST_F(WanPagesDisplayTest, TheInterfacePagesFitAndArePictured)
{
    Open(page_test::Family::Wren);
    Show("SetupWAN\\SelectWANIFDState", {1, 1}, "interface-choice-wren", 3501);
    TearDown();
    SetUp();
    Open(page_test::Family::Heron);
    // Heron shows its own state at the same path {1, 1}. No TearDown follows, because the
    // framework runs it for this second host.
    Show("HeronSetup\\HeronSelectWANIFDState", {1, 1}, "interface-choice-heron", 3101);
}

}  // namespace
