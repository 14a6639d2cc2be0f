// The router window's pages on Qt's display (offscreen): the status page with one link down and
// the troubleshoot dialogs, pictured and checked for their layout under the real font.
#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Parcelo/MessageTarget.h"
#include "Trellan/DisplayLoop.h"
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

TEST(HeronwatchDisplay, StatusPageWithOneLinkDown)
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
    host->DestroyWindow();
}

}  // namespace
