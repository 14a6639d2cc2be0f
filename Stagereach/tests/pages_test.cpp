// The pages of the connection folder on their own, with the harness's model.
#include "Devstore/CurrentConnection.h"
#include "Stagereach/ConnectMessages.h"
#include "Stagereach/RouterSearchDlg.h"
#include "Stagereach/ResetRouterTopic.h"
#include "Stagereach/SerialCableTopic.h"
#include "Testing/pages/HarnessRoot.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Widgetry/WizardTopic.h"
#include "Wizcore/StateTypes.h"

#include <gtest/gtest.h>

namespace {

// Drives two pages of the connection folder through the page harness, checking for each table row
// whether the page appears, which help it shows and what it leaves in the connection settings.
// Each row opens the plugin and package, writes the desired connection into the router model, then
// starts at the page; a page that passes itself over leaves the harness at its end page. The model
// has to be filled before the start, because the page decides on entry.
class ConnectionPagesTest : public page_test::PageTest {
protected:
    void Open()
    {
        UsePlugin("Stagereach");
        UsePackage(page_test::Family::Wren);
    }
    // Returns a reference into the harness's router model, so what a test sets here is set in the
    // model itself. The pointer is not checked, so call this only after Open().
    CCurrentConnection& Connection()
    {
        CCurrentConnection* cc = nullptr;
        RouterData().GetCurrentConnection(&cc);
        return *cc;
    }
};

TEST_F(ConnectionPagesTest, TheResetPageShowsOnlyWhileANewRouterIsDiscovered)
{
    const struct {
        const char* address;
        CONNECTION_C_TYPE type;
        bool shown;
    } cases[] = {{"10.0.0.1", CONNECTION_C_TELNET, false},
                 {"", CONNECTION_C_TELNET, true},
                 {"", CONNECTION_C_CONSOLE, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + std::to_string(c.type));
        Open();
        // An empty address in the table stands for a router with no address yet, which is blanked
        // rather than set to an empty string.
        if (*c.address)
            Connection().SetDesiredIPAddress(c.address);
        else
            Connection().BlankDesiredIPAddress();
        Connection().SetDesiredConnectionType(c.type);
        ASSERT_EQ(Start("QorvConnect\\ResetRouter"), S_OK);
        EXPECT_EQ(Current(), c.shown ? "QorvConnect\\ResetRouter" : kHarnessEndName);
        if (c.shown) {
            ASSERT_NE(Page(), nullptr);
            EXPECT_EQ(Page()->ShownRtfID(), 2225);
            // Comparing rfind from position 0 with 0 is a starts-with test: the text may go on
            // after these words.
            EXPECT_EQ(HelpText().rfind("Reset the cable modem", 0), 0u) << HelpText();
        }
        // Gives the next row a fresh harness and model. The closing SetUp() also pairs with the
        // TearDown() that the test framework runs after the body.
        TearDown();
        SetUp();
    }
}

TEST_F(ConnectionPagesTest, TheCablePageShowsOnlyWhenItClaimedAFailureAndSaysWhichAttemptFailed)
{
    // A router that was reached and then stopped answering, or answered too slowly for the
    // pop-up's budget, or another router found in the router's place, is tried again the same way.
    const struct {
        CONNECTION_C_TYPE tried;
        DWORD claimed;
        int help;
        CONNECTION_C_TYPE next;
    } cases[] = {{CONNECTION_C_TELNET, MT_CONNECT_RETRY_CONNECTION, 2232, CONNECTION_C_CONSOLE},
                 {CONNECTION_C_CONSOLE, MT_CONNECT_RETRY_CONNECTION, 2231, CONNECTION_C_CONSOLE},
                 {CONNECTION_C_TELNET, MT_CONNECT_RETRY_NO_ANSWER, 2231, CONNECTION_C_TELNET},
                 {CONNECTION_C_CONSOLE, MT_CONNECT_RETRY_NO_ANSWER, 2231, CONNECTION_C_CONSOLE},
                 {CONNECTION_C_TELNET, MT_CONNECT_RETRY_TOO_SLOW, 2233, CONNECTION_C_TELNET},
                 {CONNECTION_C_TELNET, MT_CONNECT_RETRY_OTHER_ROUTER, 2234, CONNECTION_C_TELNET},
                 {CONNECTION_C_CONSOLE, MT_CONNECT_RETRY_OTHER_ROUTER, 2234, CONNECTION_C_CONSOLE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.claimed) + " " + std::to_string(c.help));
        Open();
        Connection().SetDesiredConnectionType(c.tried);
        ASSERT_EQ(Start("QorvConnect\\SerialCableInstructions"), S_OK);
        EXPECT_EQ(Current(), kHarnessEndName);  // passed over on the way forward
        ITLState* cable = State("QorvConnect\\SerialCableInstructions");
        ITLState* claimer = nullptr;
        // The state answers through the pointer whose address travels in the message: S_OK alone
        // is not enough, it must also name itself as the claimer.
        EXPECT_EQ(cable->ProcessMessage(0, c.claimed, reinterpret_cast<LPARAM>(&claimer), 0), S_OK);
        EXPECT_EQ(claimer, cable);
        // Going back from the end page now stops at the cable page, which the claim has made ready
        // to show.
        User().Click(CWizardNavBar::kBack);
        Settle();
        ASSERT_EQ(Current(), "QorvConnect\\SerialCableInstructions");
        EXPECT_EQ(Page()->ShownRtfID(), c.help);
        EXPECT_EQ(Page()->HelpPane().GetBackgroundColor(), CWizardTopic::m_RTF_ErrorColor);
        if (c.help == 2231) {
            // The same help tells of a session lost over the network (the line pages show it then).
            EXPECT_NE(HelpText().find("over the network"), std::string::npos) << HelpText();
            EXPECT_NE(HelpText().find("console cable"), std::string::npos) << HelpText();
        }
        // Starts as unknown, a value no row expects, so a getter that wrote nothing would fail the
        // comparison.
        CONNECTION_C_TYPE now = CONNECTION_C_UNKNOWN;
        Connection().GetDesiredConnectionType(&now);
        // Only the first row changes type: telnet with MT_CONNECT_RETRY_CONNECTION becomes
        // console, while telnet with MT_CONNECT_RETRY_NO_ANSWER stays telnet.
        EXPECT_EQ(now, c.next);
        // Once shown, it is passed over again; leaving it keeps that way.
        User().Click(CWizardNavBar::kNext);
        Settle();
        EXPECT_EQ(Current(), kHarnessEndName);
        // Read again because leaving the page forward could also have written the type.
        Connection().GetDesiredConnectionType(&now);
        EXPECT_EQ(now, c.next);
        TearDown();
        SetUp();
    }
}

}  // namespace
