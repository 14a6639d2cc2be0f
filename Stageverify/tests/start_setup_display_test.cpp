// The start-of-setup pop-up on Qt's display (offscreen): its layout and its picture.
#include "Stageverify/StartSetupDlg.h"
#include "Stageverify/StartSetupState.h"
#include "Testing/pages/PageHarness.h"
#include "WindowQt/QtBackend.h"

#include <QDir>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Starts the setup-and-test folder on the offscreen display, takes the pop-up's dialog from its
// state, checks its layout and saves a picture of it.
TRELLAN_PAGE_DISPLAY("start_setup_display_test");

class StartSetupDisplayTest : public page_test::PageTest {
protected:
    StartSetupDisplayTest() : PageTest(page_test::Display::Offscreen) {}
};

TEST_F(StartSetupDisplayTest, ThePopUpFitsItsContentAndIsPictured)
{
    UsePlugin("Stageverify");
    UsePlugin("SetupStandIns");
    UsePackage(page_test::Family::Heron);
    ASSERT_EQ(Start("SetupTest\\SetupTestSS"), S_OK);
    auto* state = dynamic_cast<CStartSetupState*>(State("SetupTest\\StartSetup"));
    ASSERT_NE(state, nullptr);
    CStartSetupDlg* dialog = state->Dialog();
    ASSERT_NE(dialog, nullptr);
    // Pending work is finished first, so that the layout check and the picture see the settled
    // window.
    Settle();
    const auto problems = window::qt::CheckLayout(*dialog, "start-setup#3800");
    // An empty list means the layout passed; otherwise the description of the problems becomes the
    // failure message.
    EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
    QWidget* widget = window::qt::Current()->WidgetOf(dialog->m_hWnd);
    ASSERT_NE(widget, nullptr);
    const QString folder = QString::fromStdString(std::string(TRELLAN_BIN_DIR) + "/../screenshots/Stageverify");
    // Saving an image does not create folders, so the whole path, parents included, is made
    // beforehand.
    QDir().mkpath(folder);
    EXPECT_TRUE(widget->grab().toImage().save(folder + QStringLiteral("/start-setup.png")));
}

}  // namespace
