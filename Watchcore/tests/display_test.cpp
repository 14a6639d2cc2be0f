// The monitor on Qt's display (offscreen): the main window with two recorded routers and each
// connection dialog, pictured and checked for their layout under the real font.
#include "MonitorHarness.h"

#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Trellan/DisplayLoop.h"
#include "Watchcore/ConnectDialogs.h"
#include "Watchcore/MonitorIds.h"
#include "Watchcore/MonitorModule.h"
#include "Widgetry/RefusalNote.h"
#include "WindowQt/LayoutCheck.h"
#include "WindowQt/tests/QtDisplay.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <filesystem>

namespace {

// The constructor call is what matters here. It runs during static initialization, so the display
// environment is registered before the tests start, and googletest owns and deletes the object.
// The variable exists just to hold that call, hence maybe_unused.
[[maybe_unused]] ::testing::Environment* const g_display = ::testing::AddGlobalTestEnvironment(
    new qt_test::DisplayEnvironment("watchcore_display_test", CDisplayLoop::Open, CDisplayLoop::Close));

class DisplayTest : public monitor_test::MonitorTest {
protected:
    // Pictures need real Qt widgets behind the windows, so the harness's headless display is
    // declined for these tests.
    bool UsesHeadless() const override { return false; }

    // Returns the path of the written PNG, or an empty string when there is no Qt backend, no
    // widget for the window, or the save fails. ExpectPictured turns the empty string into a test
    // failure.
    std::string Screenshot(CWnd& wnd, const std::string& name)
    {
        // Pending display work runs before the widget is looked up and grabbed, so the picture
        // shows the window after its layout and painting.
        qt_test::RunDisplayUntil();
        QWidget* widget = window::qt::Current() ? window::qt::Current()->WidgetOf(wnd.m_hWnd) : nullptr;
        if (!widget)
            return "";
        const QString folder = QString::fromStdString(std::string(TRELLAN_BIN_DIR) + "/../screenshots/Watchcore");
        QDir().mkpath(folder);
        const QString file = folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
        return widget->grab().toImage().save(file) ? file.toStdString() : "";
    }
    void ExpectPictured(CWnd& wnd, const std::string& name)
    {
        const std::string shot = Screenshot(wnd, name);
        // An empty path must stop here, because file_size throws for a file that does not exist.
        // The assertion leaves this helper alone; the calling test goes on.
        ASSERT_FALSE(shot.empty()) << name;
        EXPECT_GT(std::filesystem::file_size(shot), 0u);
    }
};

TEST_F(DisplayTest, MainWindowWithTwoRouters)
{
    Record("Branch", 2301);
    Record("Depot", 2302);
    ASSERT_EQ(StartMonitor(), S_OK);
    ASSERT_NE(Frame(), nullptr);
    qt_test::RunDisplayUntil();
    EXPECT_TRUE(Frame()->Splitter().IsPaneVisible());
    EXPECT_EQ(List().GetItemCount(), 2);
    ExpectPictured(*Frame(), "monitor-frame");
    // The routers' area and the status bar cover the client area as shown, edge to edge: no strip
    // of the window's own background right of them or below.
    window::qt::QtBackend* display = window::qt::Current();
    QWidget* area = display->WidgetOf(Frame()->m_hWndMDIClient);
    QWidget* status = display->WidgetOf(::GetDlgItem(Frame()->m_hWnd, static_cast<int>(AFX_IDW_STATUS_BAR)));
    // The two geometries are compared with each other and with the parent's size, which makes
    // sense just when both widgets share one parent and so one coordinate system.
    ASSERT_TRUE(area && status && area->parentWidget() == status->parentWidget());
    const QSize client = area->parentWidget()->size();
    // QRect::right() and bottom() name the last pixel inside the rectangle, hence the + 1: an area
    // 800 wide at x 0 has right() 799.
    EXPECT_EQ(area->geometry().right() + 1, client.width());
    EXPECT_EQ(area->geometry().bottom() + 1, status->geometry().top());
    EXPECT_EQ(status->geometry(), QRect(0, client.height() - status->height(), client.width(), status->height()));

    // Each router's icon shows the list's background around its drawing: no square of its own.
    QWidget* list = display->WidgetOf(List().m_hWnd);
    ASSERT_NE(list, nullptr);
    const QImage shown = list->grab().toImage();
    for (int i = 0; i < List().GetItemCount(); ++i) {
        CRect cell;
        List().GetItemRect(i, cell);
        // The icon is 32 wide, centred across the cell and flush with its top. A cell 100 wide at
        // left 0 gives x = 34, so the background is read at 33 and the corners lie at 34 and 65.
        const int x = cell.left + (cell.Width() - 32) / 2, y = cell.top;
        const QRgb background = shown.pixel(x - 1, y);
        // On a white background an icon with a white square of its own would pass the corner
        // comparison, so the test first insists on another colour.
        EXPECT_NE(background, qRgb(255, 255, 255)) << i;
        for (const QPoint corner : {QPoint(x, y), QPoint(x + 31, y), QPoint(x, y + 31), QPoint(x + 31, y + 31)})
            EXPECT_EQ(shown.pixel(corner), background) << i << " at " << corner.x() << ", " << corner.y();
    }
}

TEST_F(DisplayTest, ConnectionDialogsFitAndArePictured)
{
    // No monitor is started in this test, so the resources must be loaded and made current here
    // before a dialog is created from its template id.
    ASSERT_NE(watchcore::LoadResourceModule(), nullptr);
    watchcore::UseResourceModule();
    {
        CRouterConnectionDlg dialog(CString("Add New Router"), nullptr, 0);
        ASSERT_TRUE(dialog.Create(IDD_ROUTER_CONNECTION));
        dialog.ShowWindow(SW_SHOW);
        const auto problems = window::qt::CheckLayout(dialog, "watchcore.rc.json#3077");
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        ExpectPictured(dialog, "router-connection");
        // What the address field refuses, in words at the dialog's foot: they fit it too.
        window::ScriptedUser user(&dialog);
        user.Check(3284);
        // The last part, 300, exceeds the 255 an address part can hold, which brings up the
        // refusal note.
        user.Replace(3281, "10.1.1.300");
        qt_test::RunDisplayUntil();
        CWnd* note = dialog.GetDlgItem(static_cast<int>(widgetry::RefusalNote::kId));
        ASSERT_TRUE(note && note->IsWindowVisible());
        EXPECT_EQ(Text(dialog, static_cast<int>(widgetry::RefusalNote::kId)).rfind("The number is out of range.", 0), 0u);
        // The layout is checked again because the note now takes up room that was empty during the
        // first check.
        const auto refused = window::qt::CheckLayout(dialog, "watchcore.rc.json#3077");
        EXPECT_TRUE(refused.empty()) << window::qt::Describe(refused);
        ExpectPictured(dialog, "router-connection-refusal");
        dialog.DestroyWindow();
    }
    {
        CConnectProgressDlg dialog("Branch", nullptr);
        ASSERT_TRUE(dialog.Create(IDD_CONNECT_PROGRESS));
        dialog.ShowWindow(SW_SHOW);
        const auto problems = window::qt::CheckLayout(dialog, "watchcore.rc.json#3075");
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        ExpectPictured(dialog, "connect-progress");
        dialog.DestroyWindow();
    }
    {
        CModel model(CMessageTarget::NewGroup(), 11, 2, 9, nullptr);
        CRouterData* data = nullptr;
        ASSERT_EQ(model.GetRouterData(&data), S_OK);
        // The name goes into the model's data before the dialog is built on that model. The model
        // is also declared first, so it outlives the dialog that holds a pointer to it.
        data->SetRouterName("Branch");
        CSecurityInfoDlg dialog(CString("Branch"), &model, nullptr);
        ASSERT_TRUE(dialog.Create(IDD_SECURITY_INFO));
        dialog.ShowWindow(SW_SHOW);
        EXPECT_EQ(Title(dialog), "Security Information for Branch");
        EXPECT_EQ(Text(dialog, 3277), "Branch");
        const auto problems = window::qt::CheckLayout(dialog, "watchcore.rc.json#3076");
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        ExpectPictured(dialog, "security-information");
        dialog.DestroyWindow();
    }
}

}  // namespace
