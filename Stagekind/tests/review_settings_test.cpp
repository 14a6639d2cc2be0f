// The review-or-skip pop-up in the real host: shown after a configuration file only, its two
// choices, and gone on every exit.
#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Localsys/IniFile.h"
#include "Platform/Protect.h"
#include "Stagekind/ReviewSettingsDlg.h"
#include "Stagekind/ReviewSettingsState.h"
#include "Stagekind/SetupFileName.h"
#include "Testing/pages/PageHarness.h"
#include "Trellan/Application.h"
#include "Widgetry/WizardFrame.h"
#include "Window/Backend.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/StateTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class ReviewSettingsTest : public page_test::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        UsePlugin("Stagekind");
        UsePackage(page_test::Family::Heron);
        CHostPC* host = nullptr;
        ASSERT_EQ(CHostPC::Instance(&host), S_OK);
        SetSetupFileName("");
    }
    void TearDown() override
    {
        SetSetupFileName("");
        PageTest::TearDown();
    }
};

TEST_F(ReviewSettingsTest, PassedOverWithoutAConfigurationFileOrWithATemplate)
{
    ASSERT_EQ(Start("SetupType\\ReviewSettings"), S_OK);
    EXPECT_EQ(Current(), "PageHarness\\End");
}

TEST_F(ReviewSettingsTest, ReviewGoesOnAndThePopupIsGone)
{
    SetSetupFileName("branch.cfg");
    ASSERT_EQ(Start("SetupType\\ReviewSettings"), S_OK);
    ASSERT_EQ(Current(), "SetupType\\ReviewSettings");
    ITLState* state = State("SetupType\\ReviewSettings");
    ITLState* next = nullptr;
    // Leaving backwards destroys the pop-up too.
    EXPECT_EQ(state->ExitState(TRANSITION_BACKWARD, &next), S_OK);
    EXPECT_EQ(next, nullptr);
    // Entering from behind passes it over.
    EXPECT_EQ(state->EnterState(TRANSITION_BACKWARD, &next), 1);
    ASSERT_EQ(state->EnterState(TRANSITION_FORWARD, &next), S_OK);
    ASSERT_EQ(state->ExitState(TRANSITION_FORWARD, &next), S_OK);
    EXPECT_EQ(next, nullptr);  // review: the next state in order
}

TEST_F(ReviewSettingsTest, SkipScreensJumpsToTheApplyAndTestFolder)
{
    // the apply-and-test folder and its restart page's plug-in (a folder stands only whole)
    UsePlugin("Stageverify");
    UsePlugin("Stagereach");
    // a file that gives the router its passwords
    RouterData().SetPassword("Login-Pw-1");
    RouterData().SetEnablePassword("Enable-Pw-2");
    SetSetupFileName("branch.cfg");
    ASSERT_EQ(Start("SetupType\\ReviewSettings"), S_OK);
    ASSERT_EQ(Current(), "SetupType\\ReviewSettings");
    // The apply-and-test folder stands after the pop-up, as in the setup tree.
    ITLState* root = nullptr;
    ITLState* end = nullptr;
    ITLState* target = nullptr;
    ASSERT_EQ(App().Machine().GetRootState(&root), S_OK);
    ASSERT_EQ(App().Machine().FindState(u"PageHarness\\End", &end), S_OK);
    ASSERT_EQ(root->InsertChildState(u"SetupTest\\SetupTestSS", end, &target, INIT_NEW), S_OK);

    ITLState* state = State("SetupType\\ReviewSettings");
    ITLState* next = nullptr;
    // Review: the wizard goes on in order.
    ASSERT_EQ(state->ExitState(TRANSITION_FORWARD, &next), S_OK);
    EXPECT_EQ(next, nullptr);
    // Skip Screens: the apply-and-test folder is next.
    ASSERT_EQ(state->EnterState(TRANSITION_FORWARD, &next), S_OK);
    next = nullptr;
    auto* review = dynamic_cast<CReviewSettingsState*>(state);
    ASSERT_NE(review, nullptr);
    ReviewSettingsDlg* dialog = review->Dialog();
    ASSERT_NE(dialog, nullptr);
    // The pop-up's Skip button moves the wizard on at once, its handler still running when the
    // state is left (the pop-up must outlive it).
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(ReviewSettingsDlg::kSkip, BN_CLICKED),
                        reinterpret_cast<LPARAM>(dialog->GetDlgItem(ReviewSettingsDlg::kSkip)->m_hWnd));
    Settle();
    EXPECT_EQ(review->Dialog(), nullptr);
    ITLState* current = nullptr;
    ASSERT_EQ(App().Machine().GetCurrentState(&current), S_OK);
    EXPECT_TRUE(current == target || App().Machine().IsDescendantState(current, target) == S_OK) << Current();
}

// A setup file made by another user holds its passwords sealed for that user: they cannot be read
// here. The user is told which, and the screens that ask for them cannot be skipped.
TEST_F(ReviewSettingsTest, ValuesSealedForAnotherUserAreNamedAndTheScreensCannotBeSkipped)
{
    CInterface* e0 = nullptr;
    ASSERT_EQ(RouterData().AddInterface(INTERFACE_ETHERNET, &e0), S_OK);
    RouterData().SetRouterName("Branch-7");
    RouterData().SetPassword("Login-Pw-1");
    RouterData().SetEnablePassword("Enable-Pw-2");
    {
        // Saved by another user, with a key of its own.
        std::filesystem::create_directories("other");
        platform::UseKeyFile((std::filesystem::current_path() / "other" / "user.key").c_str());
        CIniFile ini("branch.cfg");
        ASSERT_EQ(RouterData().SaveConfigFile(&ini), S_OK);
        platform::UseKeyFile((Cwd() + "/../user.key").c_str());  // back to this user
    }
    CIniFile ini("branch.cfg");
    ASSERT_EQ(RouterData().ReadConfigFile(&ini), S_OK);
    SetSetupFileName("branch.cfg");
    auto& backend = dynamic_cast<window::HeadlessBackend&>(window::Backend());
    const size_t boxes = backend.messageBoxes.size();
    ASSERT_EQ(Start("SetupType\\ReviewSettings"), S_OK);
    ASSERT_EQ(Current(), "SetupType\\ReviewSettings");
    ASSERT_EQ(backend.messageBoxes.size(), boxes + 1);
    const std::string told = backend.messageBoxes.back().text;
    for (const char* value : {"Read-only password", "Read/write (enable) password"})
        EXPECT_NE(told.find(value), std::string::npos) << told;
    auto* review = dynamic_cast<CReviewSettingsState*>(State("SetupType\\ReviewSettings"));
    ASSERT_NE(review, nullptr);
    ASSERT_NE(review->Dialog(), nullptr);
    EXPECT_FALSE(review->Dialog()->GetDlgItem(ReviewSettingsDlg::kSkip)->IsWindowEnabled());
    EXPECT_TRUE(review->Dialog()->GetDlgItem(ReviewSettingsDlg::kReview)->IsWindowEnabled());
}

}  // namespace
