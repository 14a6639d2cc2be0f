// The review-or-skip pop-up in the real host: shown after a configuration file only, its two
// choices, and gone on every exit.
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Stagekind/ReviewSettingsDlg.h"
#include "Stagekind/ReviewSettingsState.h"
#include "Stagekind/SetupFileName.h"
#include "Testing/pages/PageHarness.h"
#include "Trellan/Application.h"
#include "Widgetry/WizardFrame.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/StateTypes.h"

#include <gtest/gtest.h>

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
    UsePlugin("Stageverify");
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

}  // namespace
