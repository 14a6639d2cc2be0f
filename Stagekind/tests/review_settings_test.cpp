// The review-or-skip pop-up in the real host: shown after a configuration file only, its two
// choices, and gone on every exit.
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Stagekind/ReviewSettingsDlg.h"
#include "Stagekind/SetupFileName.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardFrame.h"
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

}  // namespace
