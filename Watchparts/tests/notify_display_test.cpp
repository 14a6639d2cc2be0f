// The e-mail notification, critical errors and troubleshooting dialogs on Qt's display
// (offscreen): pictured and checked for their layout under the real font.
#include "Watchcore/tests/MonitorHarness.h"

#include "Hubcore/tests/ServerTestSupport.h"
#include "Trellan/DisplayLoop.h"
#include "Watchcore/MonitorModule.h"
#include "Watchcore/NotifyDlgs.h"
#include "Watchparts/TroubleshootDlgs.h"
#include "WindowQt/LayoutCheck.h"
#include "WindowQt/tests/QtDisplay.h"

#include <QDir>
#include <QImage>
#include <QWidget>

#include <filesystem>

namespace {

// A global's initialiser runs before main, early enough for googletest to take the environment,
// which it then owns.
[[maybe_unused]] ::testing::Environment* const g_display = ::testing::AddGlobalTestEnvironment(
    new qt_test::DisplayEnvironment("notify_display_test", CDisplayLoop::Open, CDisplayLoop::Close));

class NotifyDisplayTest : public monitor_test::MonitorTest {
protected:
    bool UsesHeadless() const override { return false; }

    // Creates the dialog modeless, so the test keeps control while it is on screen; DoModal would
    // wait for an answer. The dialog object stays the caller's, and only its window is destroyed
    // here.
    void Check(CMonBaseDlg& dialog, UINT id, const std::string& name)
    {
        ASSERT_TRUE(dialog.Create(id));
        dialog.ShowWindow(SW_SHOW);
        qt_test::RunDisplayUntil();
        // The same id picks the dialog's template and its layout entry, so the window is compared
        // with the layout it belongs to.
        const auto problems = window::qt::CheckLayout(dialog, "notify.rc.json#" + std::to_string(id));
        EXPECT_TRUE(problems.empty()) << name << ": " << window::qt::Describe(problems);
        QWidget* widget = window::qt::Current() ? window::qt::Current()->WidgetOf(dialog.m_hWnd) : nullptr;
        ASSERT_NE(widget, nullptr);
        const QString folder = QString::fromStdString(std::string(TRELLAN_BIN_DIR) + "/../screenshots/Watchparts");
        QDir().mkpath(folder);
        const QString file = folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
        EXPECT_TRUE(widget->grab().toImage().save(file)) << name;
        EXPECT_GT(std::filesystem::file_size(file.toStdString()), 0u);
        dialog.DestroyWindow();
    }
};

// Each dialog has its own block and is gone before the next one is made.
TEST_F(NotifyDisplayTest, DialogsFitAndArePictured)
{
    ASSERT_NE(watchcore::LoadResourceModule(), nullptr);
    watchcore::UseResourceModule();
    ASSERT_TRUE(SUCCEEDED(hub_test::RunRegistration(hub_test::HubcorePath(), "DllRegisterServer")));
    // Stored before the first dialog opens, because the e-mail dialog fills its boxes from the
    // host's settings and would otherwise be pictured without this address and server. Fields not
    // named here stay zero.
    MAIL_INFO info{};
    std::strcpy(info.szAddress, "admin@lan.test");
    std::strcpy(info.szServer, "smtp.lan.test");
    info.bUseEMail = 1;
    info.bUseSMTP = 1;
    ASSERT_EQ(Host()->SetEMailInfo(&info), S_OK);
    {
        CEMailNotifyDlg dialog(nullptr);
        Check(dialog, CEMailNotifyDlg::IDD, "email-notification");
    }
    {
        CCriticalErrorsDlg dialog(nullptr);
        Check(dialog, CCriticalErrorsDlg::IDD, "critical-errors");
    }
    {
        CTroubleshootDlg dialog("The ISDN line is down.", "Check the cable between the router and the wall socket.");
        Check(dialog, CTroubleshootDlg::IDD, "troubleshooting");
    }
}

}  // namespace
