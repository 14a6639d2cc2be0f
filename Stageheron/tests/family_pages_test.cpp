// The family's welcome and placeholder pages in the real host and frame, with each package.
#include "Testing/pages/PageHarness.h"
#include "Widgetry/BitmapControl.h"
#include "Widgetry/WizardNavBar.h"
#include "Widgetry/WizardTopic.h"

#include <gtest/gtest.h>

namespace {

class FamilyPagesTest : public page_test::PageTest {};

TEST_F(FamilyPagesTest, TheWelcomePageShowsTheFamilysPicturesAndTitle)
{
    for (auto family : {page_test::Family::Wren, page_test::Family::Heron}) {
        UsePlugin("Stageheron");
        UsePackage(family);
        ASSERT_EQ(Start("HeronSetup\\HeronSStateSplash"), S_OK);
        ASSERT_EQ(Current(), "HeronSetup\\HeronSStateSplash");
        // Stops the test before the null page would be used below.
        ASSERT_NE(Page(), nullptr);
        CString title;
        Page()->GetTitle(title);
        EXPECT_EQ(title.Str(), "Welcome");
        for (int id : {1080, 1081, 1082, 1083})
            EXPECT_TRUE(Page()->GetDlgItem(id)->IsWindowVisible()) << id;
        // Called by hand so that the second family starts in a fresh harness. The SetUp after the
        // last round is matched by the TearDown that the test framework runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F(FamilyPagesTest, ThePlaceholderPageIsCompletedWhenLeftForward)
{
    UsePlugin("Stageheron");
    UsePackage(page_test::Family::Heron);
    ASSERT_EQ(Start("HeronSetup\\DummyDState"), S_OK);
    ASSERT_EQ(Current(), "HeronSetup\\DummyDState");
    ITLState* state = State("HeronSetup\\DummyDState");
    // Starts at the opposite of the expected value, so a getter that writes nothing fails the
    // check.
    DWORD completed = 1;
    state->get_Completed(&completed);
    EXPECT_EQ(completed, 0u);
    BSTR name = nullptr;
    ASSERT_EQ(state->get_DisplayName(&name), S_OK);
    EXPECT_EQ(platform::BstrToUtf8(name), "Dummy");
    SysFreeString(name);
    // Next leaves the page forward with checks on, the one kind of exit that sets the flag; the
    // state is still there to be asked afterwards.
    User().Click(CWizardNavBar::kNext);
    Settle();
    state->get_Completed(&completed);
    EXPECT_EQ(completed, 1u);
}

}  // namespace
