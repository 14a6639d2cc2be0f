// The start-of-setup pop-up in the setup-and-test folder: its choice becomes the router data's
// skip-all-tests flag.
#include "Devstore/KVTSettings.h"
#include "Devstore/routerdata.h"
#include "Hubcore/TemplateFileParser.h"
#include "Stageverify/StartSetupDlg.h"
#include "Stageverify/StartSetupState.h"
#include "Testing/pages/HarnessRoot.h"
#include "Testing/pages/PageHarness.h"
#include "Window/ScriptedUser.h"

#include <gtest/gtest.h>

namespace {

// Runs the start-of-setup pop-up through its buttons and checks the flags they leave in the router
// data. Open stores an earlier choice and starts the folder, Press clicks a button and waits for
// the effects, and SkipAllTests reads the result. The earlier choice has to be stored before the
// start, because the cancel cases compare against it. The last test takes the other path, where a
// template makes the state pass by without stopping.
constexpr const char* kStart = "SetupTest\\StartSetup";

class StartSetupTest : public page_test::PageTest {
protected:
    void Open(int earlierChoice)
    {
        UsePlugin("Stageverify");
        UsePlugin("SetupStandIns");  // the folder's other states
        UsePackage(page_test::Family::Wren);
        RouterData().SetSkipAllTests(earlierChoice);
        ASSERT_EQ(Start("SetupTest\\SetupTestSS"), S_OK);
    }
    CStartSetupDlg* Dialog()
    {
        auto* state = dynamic_cast<CStartSetupState*>(State(kStart));
        return state ? state->Dialog() : nullptr;
    }
    void Press(int button)
    {
        window::ScriptedUser user;
        user.SetRoot(Dialog());
        ASSERT_TRUE(user.Click(button)) << button;
        Settle();
    }
    int SkipAllTests()
    {
        int value = -1;
        RouterData().GetSkipAllTests(&value);
        return value;
    }
};

TEST_F(StartSetupTest, TheButtonsSetTheTestChoiceAndCancelKeepsTheEarlierOne)
{
    // Each earlier value is the opposite of what the setup buttons should store, so an unchanged
    // flag can't pass. Setup and test, for example, starts at 1 and must end at 0. Cancel is tried
    // with both values, and both must survive.
    const struct {
        int button;
        int earlier;
        int after;
        bool leaves;
    } cases[] = {
        {CStartSetupDlg::kSetupAndTest, 1, 0, true},
        {CStartSetupDlg::kSetupOnly, 0, 1, true},
        {CStartSetupDlg::kCancel, 1, 1, false},
        {CStartSetupDlg::kCancel, 0, 0, false},
    };
    for (const auto& c : cases) {
        // The trace number keeps the two cancel rows apart: they share a button but end in 1 and
        // 0.
        SCOPED_TRACE(c.button * 10 + c.earlier);
        Open(c.earlier);
        ASSERT_EQ(Current(), kStart);
        ASSERT_NE(Dialog(), nullptr);
        EXPECT_TRUE(Dialog()->IsWindowVisible());
        Press(c.button);
        EXPECT_EQ(SkipAllTests(), c.after);
        CKVTSettings* flags = nullptr;
        RouterData().GetKVTSettings(&flags);
        int skipTest = -1;
        flags->GetSkipTestInSetupAndTest(&skipTest);
        if (c.leaves) {
            EXPECT_EQ(skipTest, c.after);
            EXPECT_EQ(Current(), kHarnessEndName);  // every later state of the folder is a stand-in
            EXPECT_EQ(Dialog(), nullptr);
        }
        // Each row needs a fresh host. The closing SetUp also leaves a live fixture for the
        // TearDown that gtest runs after the test.
        TearDown();
        SetUp();
    }
}

TEST_F(StartSetupTest, AConfigurationTemplateSkipsThePopUpAndTheTests)
{
    UsePlugin("Stageverify");
    UsePlugin("SetupStandIns");
    UsePackage(page_test::Family::Wren);
    auto* parser = new CTemplateFileParser;
    Model().SetTFP(parser);
    RouterData().SetSkipAllTests(0);
    ASSERT_EQ(Start("SetupTest\\SetupTestSS"), S_OK);
    EXPECT_EQ(Current(), kHarnessEndName);
    EXPECT_EQ(SkipAllTests(), 1);
    // The test owns the parser, so the model's pointer to it is cleared before the parser is
    // deleted.
    Model().SetTFP(nullptr);
    delete parser;
}

}  // namespace
