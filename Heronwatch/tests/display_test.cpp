// The router window's pages on Qt's display (offscreen): the status page with one link down and
// the router window with its page strip, pictured and checked for their layout under the real font.
#include "Watchcore/tests/MonitorHarness.h"

#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Heronwatch/HeronMonitorState.h"
#include "Heronwatch/HeronView.h"
#include "Hubcore/ITLModel.h"
#include "Hubcore/Model.h"
#include "Parcelo/MessageTarget.h"
#include "Trellan/DisplayLoop.h"
#include "Watchcore/MonitorChildFrame.h"
#include "Watchcore/MonitorIds.h"
#include "Watchcore/MonitorModule.h"
#include "Watchparts/RouterStatusPage.h"
#include "Watchparts/TroubleshootDlgs.h"
#include "Window/Frame.h"
#include "WindowQt/LayoutCheck.h"
#include "WindowQt/tests/QtDisplay.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

[[maybe_unused]] ::testing::Environment* const g_display = ::testing::AddGlobalTestEnvironment(
    new qt_test::DisplayEnvironment("heronwatch_display_test", CDisplayLoop::Open, CDisplayLoop::Close));

std::string Screenshot(CWnd& wnd, const std::string& name)
{
    qt_test::RunDisplayUntil();
    QWidget* widget = window::qt::Current() ? window::qt::Current()->WidgetOf(wnd.m_hWnd) : nullptr;
    if (!widget)
        return "";
    const QString folder = QString::fromStdString(std::string(TRELLAN_BIN_DIR) + "/../screenshots/Heronwatch");
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
    return widget->grab().toImage().save(file) ? file.toStdString() : "";
}

// Its model over a registry store of its own: nothing the machine's store holds is loaded.
class HeronwatchDisplay : public hub_test::IsolatedTest {};

TEST_F(HeronwatchDisplay, StatusPageWithOneLinkDown)
{
    ASSERT_NE(watchcore::LoadResourceModule(), nullptr);
    watchcore::UseResourceModule();
    CModel model(CMessageTarget::NewGroup(), 11, 2, 9, nullptr);
    CRouterData* data = nullptr;
    ASSERT_EQ(model.GetRouterData(&data), S_OK);
    CInterface* lan = nullptr;
    CInterface* wan = nullptr;
    ASSERT_EQ(data->AddInterface(INTERFACE_ETHERNET, &lan), S_OK);
    ASSERT_EQ(data->AddInterface(INTERFACE_SERIAL, &wan), S_OK);
    lan->SetInterfaceStatus(INTERFACE_STATUS_UP);
    wan->SetInterfaceStatus(INTERFACE_STATUS_DOWN);

    auto* host = new CFrameWnd;
    ASSERT_TRUE(host->Create(nullptr, "Branch", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480)));
    CRouterStatusPage* page = nullptr;
    ASSERT_EQ(CRouterStatusPage::Create(&page, host), S_OK);
    unsigned long group = 0;
    data->GetGroupID(&group);
    ASSERT_EQ(page->SetInfo(model.GetModel(), group, lan, nullptr, wan, nullptr), S_OK);
    host->ShowWindow(SW_SHOW);
    page->ShowWindow(SW_SHOW);
    EXPECT_EQ(page->SlotStatus(CRouterStatusPage::WanA), INTERFACE_STATUS_DOWN);
    const auto problems = window::qt::CheckLayout(*page, "watchparts.rc.json#2077");
    EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
    const std::string shot = Screenshot(*page, "status-page-link-down");
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(std::filesystem::file_size(shot), 0u);
    // The router stops answering: grey strips under "Router unreachable".
    page->SetUnreachable(TRUE);
    EXPECT_FALSE(Screenshot(*page, "status-page-unreachable").empty());
    host->DestroyWindow();
}

// The monitor's main window on the display, with the family's package registered.
class HeronDisplayTest : public monitor_test::MonitorTest {
protected:
    bool UsesHeadless() const override { return false; }
    std::vector<std::string> Plugins() const override
    {
        return {"Wrenpack.so", "Heronpack.so", "libHubcore.so", "Watchcore.so", "Heronwatch.so"};
    }
};

// A router window as the monitor opens it, its status page showing the router's LAN up and its
// WAN link down: the strip of page buttons above the page, the interfaces' names over their strips.
TEST_F(HeronDisplayTest, RouterWindowWithItsPageStrip)
{
    // Two recorded routers: the monitor starts without monitoring one by itself.
    Record("Branch", 2301);
    Record("Depot", 2302);
    ASSERT_EQ(StartMonitor(), S_OK);
    ASSERT_NE(Frame(), nullptr);
    CMultiDocTemplate templ(CHeronMonitorState::IDR_ROUTER_WINDOW, RUNTIME_CLASS(CHeronDocument),
                            RUNTIME_CLASS(CMonitorChildFrame), RUNTIME_CLASS(CHeronView));
    CDocument* document = templ.CreateNewDocument();
    ASSERT_NE(document, nullptr);
    CFrameWnd* frame = templ.CreateNewFrame(document, nullptr);
    ASSERT_NE(frame, nullptr);
    templ.InitialUpdateFrame(frame, document, TRUE);
    document->SetTitle("Branch");
    auto* view = dynamic_cast<CHeronView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    CRouterStatusPage* page = view->StatusPage();
    ASSERT_NE(page, nullptr);

    CModel model(CMessageTarget::NewGroup(), 11, 2, 9, nullptr);
    CRouterData* data = nullptr;
    ASSERT_EQ(model.GetRouterData(&data), S_OK);
    ASSERT_EQ(data->SetRoutersPackage(Package("Wren Router")), S_OK);
    CInterface* lan = nullptr;
    CInterface* wan = nullptr;
    ASSERT_EQ(data->AddInterface(INTERFACE_ETHERNET, &lan), S_OK);
    ASSERT_EQ(data->AddInterface(INTERFACE_SERIAL, &wan), S_OK);
    lan->SetInterfaceNumber(0);
    wan->SetInterfaceNumber(0);
    lan->SetInterfaceStatus(INTERFACE_STATUS_UP);
    wan->SetInterfaceStatus(INTERFACE_STATUS_DOWN);
    unsigned long group = 0;
    data->GetGroupID(&group);
    ITLModel* itl = model.GetModel();
    ASSERT_EQ(page->SetInfo(itl, group, lan, nullptr, wan, nullptr), S_OK);
    itl->Release();
    qt_test::RunDisplayUntil();
    EXPECT_EQ(view->PageCount(), 2);  // "Home" and "Performance", made with the window
    EXPECT_EQ(view->CurrentPage(), page->m_hWnd);
    EXPECT_TRUE(page->IsWindowVisible());
    // The page lies below the strip and the window holds it whole.
    CRect strip, shown, client;
    view->Strip().GetWindowRect(&strip);
    page->GetWindowRect(&shown);
    view->GetWindowRect(&client);
    EXPECT_EQ(shown.top, strip.top + CTabView::kStripHeight);
    EXPECT_LE(shown.right, client.right);
    EXPECT_LE(shown.bottom, client.bottom);
    const auto problems = window::qt::CheckLayout(*page, "watchparts.rc.json#2077");
    EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
    for (auto [wnd, name] : {std::pair<CWnd*, const char*>{frame, "router-window"}, {view, "router-window-view"}, {page, "status-page-one-link-down"}}) {
        const std::string shot = Screenshot(*wnd, name);
        ASSERT_FALSE(shot.empty()) << name;
        EXPECT_GT(std::filesystem::file_size(shot), 0u);
    }
    frame->SendMessage(WM_MON_FORCE_CLOSE, 0, 0);
    qt_test::RunDisplayUntil();
}

}  // namespace
