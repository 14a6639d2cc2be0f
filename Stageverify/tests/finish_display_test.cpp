// The end of the wizard on Qt's display (offscreen): the start-monitor page, the last page, the
// provider success page and its two dialogs, each with its layout check and picture.
#include "Devstore/Interface.h"
#include "Devstore/ServiceSelection.h"
#include "Devstore/routerdata.h"
#include "Localsys/HostPC.h"
#include "Stageverify/GermanSuccessDlg.h"
#include "Stageverify/GermanSuccessState.h"
#include "Stageverify/SetupCompletedDlg.h"
#include "Stageverify/TechInfoDlg.h"
#include "Stageverify/TestConnectionDlg.h"
#include "Testing/pages/PageHarness.h"
#include "WindowQt/QtBackend.h"

#include <QDir>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Starts the wizard's finishing pages one at a time, checks each layout and saves a picture. Open
// writes the provider files and loads the plug-ins and the package, so it comes before the calls
// that start a state. PagePicture then starts a named state and pictures the wizard, while
// DialogPicture takes a window the test has already created. The success page also needs the
// connection and button settings that ProviderPage puts in the model before the state is entered.
// Tests with several pages rebuild the harness between them.
TRELLAN_PAGE_DISPLAY("finish_display_test");

class FinishDisplayTest : public page_test::PageTest {
protected:
    FinishDisplayTest() : PageTest(page_test::Display::Offscreen) {}

    void Open(page_test::Family family)
    {
        // The country named here has to match the folder made below, where the provider's file
        // lies.
        std::ofstream(Cwd("Country.dat")) << "Country=Germany\r\n";
        std::filesystem::create_directories(Cwd("ServiceProvider/Germany"));
        std::ofstream(Cwd("ServiceProvider/Germany/isp.cfg")) << "[Router]\r\n";
        // Both flags are static members and outlive a single test, so they are set back here
        // rather than trusted to be zero.
        CHostPC::bWrenUnListed = CHostPC::bWren_HeronUnListed = 0;
        UsePlugin("SetupStandIns");
        UsePlugin("Stageverify");
        UsePackage(family);
        RouterData().SetRouterName("Branch7");
    }
    void PagePicture(const char* state, const char* name)
    {
        // A failed ASSERT leaves this helper only: the picture is skipped, but the calling test
        // goes on.
        ASSERT_EQ(Start(state), S_OK);
        // Start can succeed although the page passed itself over, so the current state is compared
        // too; otherwise the picture could show another page.
        ASSERT_EQ(Current(), state);
        Settle();
        const auto problems = CheckLayout(name);
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        EXPECT_FALSE(Screenshot("Stageverify", name).empty());
    }
    // A dialog made modeless over the page for its picture.
    void DialogPicture(CDialog& dialog, const char* name)
    {
        Settle();
        const auto problems = window::qt::CheckLayout(dialog, name);
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
        // The widget is looked up by window handle, so the dialog must have been created before
        // this helper is called.
        QWidget* widget = window::qt::Current()->WidgetOf(dialog.m_hWnd);
        ASSERT_NE(widget, nullptr);
        const QString folder = QString::fromStdString(std::string(TRELLAN_BIN_DIR) + "/../screenshots/Stageverify");
        // Saving does not create folders, so the path is made first; mkpath also succeeds when it
        // already exists.
        QDir().mkpath(folder);
        EXPECT_TRUE(widget->grab().toImage().save(folder + "/" + name + ".png"));
    }
    // Gives the model one serial interface with an HDLC node and offers both buttons of the
    // success page. Call it after Open and before the page is started.
    void ProviderPage()
    {
        CInterface* serial = nullptr;
        ASSERT_EQ(RouterData().AddInterface(INTERFACE_SERIAL, &serial), S_OK);
        CLayer2Node* node = nullptr;
        ASSERT_EQ(serial->AddLayer2Node(LAYER_2_HDLC, &node), S_OK);
        CServiceSelection* selection = nullptr;
        ASSERT_EQ(RouterData().GetServiceSelection(&selection), S_OK);
        selection->SetTestConnectionButtonStatus(1);
        selection->SetTechInfoButtonStatus(1);
        RouterData().SetSkipAllTests(1);
    }
};

TEST_F(FinishDisplayTest, TheFinishingPagesWithEachPackage)
{
    for (auto family : {page_test::Family::Wren, page_test::Family::Heron}) {
        const bool heron = family == page_test::Family::Heron;
        Open(family);
        // The package is part of the picture's name, so the second round does not overwrite the
        // first: two pages and two packages give four files.
        PagePicture("SetupTest\\StartMonitor", heron ? "start-monitor-heron" : "start-monitor");
        TearDown();
        SetUp();
        Open(family);
        PagePicture("SetupTest\\SetupCompleted", heron ? "setup-completed-heron" : "setup-completed");
        // Each round ends with SetUp, which leaves a live harness for the next Open and for the
        // TearDown that the test framework runs at the end.
        TearDown();
        SetUp();
    }
}

// The last page naming what the run left on the router: its pane holds the note and the lines.
TEST_F(FinishDisplayTest, TheLastPageNamingWhatTheRunLeft)
{
    Open(page_test::Family::Wren);
    ASSERT_EQ(Start("SetupTest\\SetupCompleted"), S_OK);
    auto* page = dynamic_cast<CSetupCompletedDlg*>(Page());
    ASSERT_NE(page, nullptr);
    // The lines are handed straight to the page, so no setup run is needed to get a filled pane.
    page->ShowLeft({"ip nat inside source static tcp 192.168.1.20 80 200.2.2.20 80",
                    "interface Serial0: ip access-group 102 in", "ip route 192.168.50.0 255.255.255.0 10.30.0.254",
                    "username owner", "router ospf 1"});
    Settle();
    const auto problems = CheckLayout("setup-completed-left");
    EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
    EXPECT_FALSE(Screenshot("Stageverify", "setup-completed-left").empty());
}

TEST_F(FinishDisplayTest, TheSuccessPageAndItsDialogs)
{
    Open(page_test::Family::Wren);
    ProviderPage();
    PagePicture("SetupTest\\GermanSuccessState", "provider-success");
    auto* page = dynamic_cast<CGermanSuccessState*>(State("SetupTest\\GermanSuccessState"))->Page();
    ASSERT_NE(page, nullptr);

    CTestConnectionDlg testing(page);
    // Create returns at once and leaves the window open, where a modal call would hold the test
    // until the dialog closed.
    ASSERT_TRUE(testing.Create(CTestConnectionDlg::IDD, page));
    testing.ShowWindow(SW_SHOW);
    DialogPicture(testing, "test-connection");
    // The same open dialog is pictured again, now with its problem part filled.
    testing.ShowProblem(10150, 0);
    DialogPicture(testing, "test-connection-problem");
    testing.DestroyWindow();

    CTechInfoDlg info(page);
    ASSERT_TRUE(info.Create(CTechInfoDlg::IDD, page));
    info.SetText("Router#show version\r\nIOS (tm) 3600 Software, Version 12.0(7)T\r\nenable secret 5 $1$x\r\n");
    info.ShowWindow(SW_SHOW);
    DialogPicture(info, "technical-support");
    info.DestroyWindow();
}

}  // namespace
