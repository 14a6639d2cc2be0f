#include "QtWindowTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "windowqt_test";
        static char* argv[] = {name, nullptr};
        std::string why;
        ASSERT_TRUE(window::qt::InstallBackend(argc, argv, &why)) << why;
    }
    void TearDown() override { window::qt::Shutdown(); }
};

[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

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
    Settle();
}

void QtWindowTest::Settle()
{
    QElapsedTimer t;
    t.start();
    // A real loop that goes to sleep between rounds, as the program's does.
    do {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (!backend->Idle() && t.elapsed() < 5000);
}

QWidget* QtWindowTest::ItemWidget(CWnd* dialog, int id) const
{
    CWnd* item = dialog ? dialog->GetDlgItem(id) : nullptr;
    return item ? backend->WidgetOf(item->m_hWnd) : nullptr;
}
