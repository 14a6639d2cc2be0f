// The usage page (graphs that have moved) and the technical-support page on Qt's display
// (offscreen): pictured and checked for their layout under the real font.
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/TechSupportInfoService.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/tests/IsolatedTestSupport.h"
#include "Parcelo/MessageTarget.h"
#include "Trellan/DisplayLoop.h"
#include "Watchcore/MonitorModule.h"
#include "Watchparts/TechSupportPage.h"
#include "Watchparts/UsagePage.h"
#include "Window/Frame.h"
#include "Window/Gdi.h"
#include "WindowQt/LayoutCheck.h"
#include "WindowQt/tests/QtDisplay.h"

#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

namespace {

// Registration happens during static initialization, so the environment is in place before the
// tests run. GoogleTest owns the object and deletes it; the pointer only gives the call a place at
// namespace scope and must not be deleted here.
[[maybe_unused]] ::testing::Environment* const g_display = ::testing::AddGlobalTestEnvironment(
    new qt_test::DisplayEnvironment("usage_display_test", CDisplayLoop::Open, CDisplayLoop::Close));

// Returns the path of the written PNG, or an empty string if the window has no widget or the image
// can't be saved, so callers check for an empty result. The name goes in without folder or
// extension.
std::string Screenshot(CWnd& wnd, const std::string& name)
{
    qt_test::RunDisplayUntil();
    QWidget* widget = window::qt::Current() ? window::qt::Current()->WidgetOf(wnd.m_hWnd) : nullptr;
    if (!widget)
        return "";
    const QString folder = QString::fromStdString(std::string(TRELLAN_BIN_DIR) + "/../screenshots/Watchparts");
    // The result isn't checked here: if the folder can't be made, the save below fails and the
    // caller gets the empty string.
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
    return widget->grab().toImage().save(file) ? file.toStdString() : "";
}

// A model of its own over a registry store of its own: nothing the machine's store holds is loaded.
class UsageDisplayTest : public hub_test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so it has to be asked about
        // here before building on a half-made fixture.
        if (HasFatalFailure())
            return;
        ASSERT_NE(watchcore::LoadResourceModule(), nullptr);
        watchcore::UseResourceModule();
        m_model.emplace(CMessageTarget::NewGroup(), 11, 2, 9, nullptr);
        ASSERT_EQ(m_model->GetRouterData(&m_data), S_OK);
        m_data->SetRouterName("Branch");
        m_host = new CFrameWnd;
        ASSERT_TRUE(m_host->Create(nullptr, "Branch", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 480)));
        m_host->ShowWindow(SW_SHOW);
    }
    // Runs even when SetUp stopped early, hence the null check. The host window goes first, while
    // the model its pages were given still exists; the model goes before the base class ends the
    // isolation it was built in.
    void TearDown() override
    {
        if (m_host)
            m_host->DestroyWindow();
        m_model.reset();
        IsolatedTest::TearDown();
    }

    // Optional so that the model is built only after the base SetUp, and can be destroyed before
    // the base TearDown.
    std::optional<CModel> m_model;
    // Obtained from m_model and never released by the fixture; not to be used once the model is
    // reset.
    CRouterData* m_data = nullptr;
    CFrameWnd* m_host = nullptr;
};

TEST_F(UsageDisplayTest, UsagePageWithMovingGraphs)
{
    CInterface* lan[2] = {};
    CInterface* wan = nullptr;
    ASSERT_EQ(m_data->AddInterface(INTERFACE_ETHERNET, &lan[0]), S_OK);
    ASSERT_EQ(m_data->AddInterface(INTERFACE_ETHERNET, &lan[1]), S_OK);
    ASSERT_EQ(m_data->AddInterface(INTERFACE_SERIAL, &wan), S_OK);
    for (CInterface* item : {lan[0], lan[1], wan}) {
        item->SetInterfaceStatus(INTERFACE_STATUS_UP);
        item->SetBandWidth(item == wan ? 1544 : 10000);
    }
    CUsagePage* page = nullptr;
    ASSERT_EQ(CUsagePage::Create(1000, &page, m_host), S_OK);
    CInterface* const watched[4] = {lan[0], lan[1], wan, nullptr};
    ASSERT_EQ(page->Watch(&*m_model, watched), S_OK);
    page->ShowWindow(SW_SHOW);
    // Traffic that rises and falls over a few minutes of samples; each sample drawn, and none keeps
    // a drawing object behind.
    size_t live = 0;
    for (int i = 0; i < 120; ++i) {
        // The first 60 samples serve as warm-up, so objects created once and kept don't count as
        // growth. Pending drawing is finished before the baseline is taken; from here on the
        // display runs after every sample, and the count must end exactly where it stood.
        if (i == 60) {
            qt_test::RunDisplayUntil();
            live = window::LiveGdiObjects();
        }
        // Stays between 0.05 and 0.95, so the first LAN interface always carries traffic: at the
        // lowest point 32000 in and 15000 out. The second one uses 1 - wave and moves the opposite
        // way.
        const double wave = 0.5 + 0.45 * std::sin(i / 9.0);
        lan[0]->SetBytesPerSecIn(static_cast<unsigned>(640000 * wave));
        lan[0]->SetBytesPerSecOut(static_cast<unsigned>(300000 * wave));
        lan[1]->SetBytesPerSecIn(static_cast<unsigned>(200000 * (1.0 - wave)));
        // The factor runs from 0.2 to 1.0, giving 30000 to 150000 bytes per second, so the WAN
        // gauge can't end on zero for want of traffic.
        wan->SetBytesPerSecIn(static_cast<unsigned>(150000 * (0.6 + 0.4 * std::cos(i / 5.0))));
        wan->SetBytesPerSecOut(20000);
        page->UpdateUsage();
        if (i >= 60)
            qt_test::RunDisplayUntil();
    }
    EXPECT_EQ(window::LiveGdiObjects(), live);
    EXPECT_GT(page->LanGauge().GetValue(0), 0);
    EXPECT_GT(page->WanGauge().GetValue(0), 0);
    const auto problems = window::qt::CheckLayout(*page, "usage.rc.json#1077");
    EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
    const std::string shot = Screenshot(*page, "usage-page");
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(std::filesystem::file_size(shot), 0u);

    // A larger page: the gauges keep their width, the graphs take the new width; each row takes
    // half the new height.
    auto place = [&](CWnd& control) {
        CRect r;
        control.GetWindowRect(&r);
        // Positions are compared relative to the page, so moving the page itself doesn't disturb
        // them.
        page->ScreenToClient(&r);
        return r;
    };
    // Taken before the resize, as the reference for the differences checked below.
    const CRect gauge = place(page->LanGauge()), graph = place(page->LanHistory()), wanGraph = place(page->WanHistory());
    CRect size;
    page->GetWindowRect(&size);
    // The 80 extra pixels of height are shared by two rows, 40 each; the 120 extra pixels of width
    // go to the graphs alone.
    page->MoveWindow(0, 0, size.Width() + 120, size.Height() + 80);
    EXPECT_EQ(place(page->LanGauge()).Width(), gauge.Width());
    EXPECT_EQ(place(page->LanGauge()).Height(), gauge.Height() + 40);
    EXPECT_EQ(place(page->LanHistory()).Width(), graph.Width() + 120);
    // The WAN row starts 40 lower because the LAN row above it grew by 40, and it grows by 40
    // itself, which accounts for the full 80.
    EXPECT_EQ(place(page->WanHistory()).top, wanGraph.top + 40);
    EXPECT_EQ(place(page->WanHistory()).Height(), wanGraph.Height() + 40);
    ASSERT_FALSE(Screenshot(*page, "usage-page-larger").empty());
}

TEST_F(UsageDisplayTest, TechSupportPageWithTheRoutersText)
{
    CKVTSettings* kvt = nullptr;
    ASSERT_EQ(m_data->GetKVTSettings(&kvt), S_OK);
    // The contact strings are stored before the page gets the model, so they are already there
    // when SetInfo is called.
    kvt->SetTechSupportInfoDetailsTitle("Branch Network Help Desk");
    kvt->SetPhoneDescription1("Help desk:");
    kvt->SetPhone1("+1 555 0100");
    kvt->SetPhoneDescription2("After hours:");
    kvt->SetPhone2("+1 555 0199");
    kvt->SetEmail("help@branch.example");
    kvt->SetHomePageURL("www.branch.example/help");
    CTechSupportPage* page = nullptr;
    ASSERT_EQ(CTechSupportPage::Create(&page, m_host), S_OK);
    ASSERT_EQ(page->SetInfo(&*m_model), S_OK);
    page->ShowWindow(SW_SHOW);
    CService* service = nullptr;
    ASSERT_EQ(m_data->GetService(&service, SERVICE_TECH_SUPPORT_INFO, 0), S_OK);
    // GetService hands back the base type; the cast proves that it is the support-text service
    // before its SetInfo is used.
    auto* info = dynamic_cast<CTechSupportInfoService*>(service);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->SetInfo("------------------ show version ------------------\r\n\r\n"
                            "Qorv (tm) WN-H Software (C1600-Y-L), Version 12.0(3), RELEASE SOFTWARE (fc1)\r\n"
                            "Branch uptime is 2 hours, 14 minutes\r\n\r\n"
                            "------------------ show running-config ------------------\r\n\r\n"
                            "hostname Branch\r\nenable secret 5 $1$mERr$hx5rVt7rPNoS4wqbXKX7m0\r\n"
                            "interface Ethernet0\r\n ip address 10.0.0.1 255.255.255.0\r\n"),
              S_OK);
    ASSERT_EQ(page->Refresh(), S_OK);
    // The text handed in holds this marker once, at the start of the hash on the enable secret
    // line, so finding it here would mean the page shows the secret.
    EXPECT_EQ(std::string(page->SupportText().GetString()).find("$1$"), std::string::npos);
    const auto problems = window::qt::CheckLayout(*page, "usage.rc.json#4350");
    EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
    const std::string shot = Screenshot(*page, "tech-support-page");
    ASSERT_FALSE(shot.empty());
    // The template's contact texts, as a router without its own shows them.
    CTechSupportPage* plain = nullptr;
    // A second model with its own message group, on which none of the contact strings above were
    // set.
    CModel other(CMessageTarget::NewGroup(), 11, 2, 9, nullptr);
    ASSERT_EQ(CTechSupportPage::Create(&plain, m_host), S_OK);
    ASSERT_EQ(plain->SetInfo(&other), S_OK);
    // Both pages share one host, so the first is hidden before the second is shown and checked.
    page->ShowWindow(SW_HIDE);
    plain->ShowWindow(SW_SHOW);
    const auto plainProblems = window::qt::CheckLayout(*plain, "usage.rc.json#4350");
    EXPECT_TRUE(plainProblems.empty()) << window::qt::Describe(plainProblems);
    ASSERT_FALSE(Screenshot(*plain, "tech-support-page-template-contacts").empty());
}

}  // namespace
