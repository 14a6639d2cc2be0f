/*
 * Opens the display once for the whole test program, and around each test loads the resources and
 * clears away the windows.
 */
#include "QtWindowTest.h"

#include "QtDisplay.h"

#include <QDir>

namespace {

// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// environment, so nobody deletes it here.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new qt_test::DisplayEnvironment("windowqt_test"));

}  // namespace

std::string ScreenshotPath(const std::string& name)
{
    const QString folder = QStringLiteral(TRELLAN_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    return (folder + QLatin1Char('/') + QString::fromStdString(name)).toStdString();
}

void QtWindowTest::SetUp()
{
    backend = window::qt::Current();
    ASSERT_NE(backend, nullptr);
    ASSERT_TRUE(window::SetModuleResourceFile(nullptr, TestData("page.rc.json"))) << window::LastResourceError();
}

void QtWindowTest::TearDown()
{
    for (HWND h : window::TopLevelWindows())
        ::DestroyWindow(h);
    // Runs the loop once more so that deferred widget deletions finish before the next test.
    Settle();
}

void QtWindowTest::Settle()
{
    qt_test::RunDisplayUntil();
}

QWidget* QtWindowTest::ItemWidget(CWnd* dialog, int id) const
{
    CWnd* item = dialog ? dialog->GetDlgItem(id) : nullptr;
    return item ? backend->WidgetOf(item->m_hWnd) : nullptr;
}
