// The connection pages and the search pop-up on Qt's display (offscreen): the layout check under
// the real font and a picture of each.
#include "Devstore/CurrentConnection.h"
#include "Stagereach/ConnectMessages.h"
#include "Stagereach/ConnectState.h"
#include "Stagereach/RouterSearchDlg.h"
#include "Testing/RouterSim.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardNavBar.h"
#include "Widgetry/WizardTopic.h"
#include "WindowQt/QtBackend.h"

#include <QDir>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Brings each connection page, and the search pop-up, into the state in which it shows, then runs
// the layout check on it and saves a picture. Open loads the plug-in and a package family and has
// to come before a state is started. The page test runs three pages under two families in one
// body, rebuilding the fixture between them, while the pop-up test points the connect state at a
// simulator that keeps silent.
TRELLAN_PAGE_DISPLAY("connection_display_test");

class ConnectionDisplayTest : public page_test::PageTest {
protected:
    ConnectionDisplayTest() : PageTest(page_test::Display::Offscreen) {}

    void Open(page_test::Family family)
    {
        UsePlugin("Stagereach");
        UsePackage(family);
    }
    // A page that shows only after it claimed a failure: passed over, claims, then Back.
    void ShowClaimed(const char* state, DWORD claim)
    {
        ASSERT_EQ(Start(state), S_OK);
        ITLState* claimer = nullptr;
        // The claim goes straight to the state's own handler, with the address of claimer as its
        // LPARAM. The value written there is not read; what counts is that Back then lands on this
        // state.
        State(state)->ProcessMessage(0, claim, reinterpret_cast<LPARAM>(&claimer), 0);
        User().Click(CWizardNavBar::kBack);
        Settle();
        ASSERT_EQ(Current(), state);
    }
    void Check(const std::string& name, CWnd& window)
    {
        const auto problems = window::qt::CheckLayout(window, name);
        EXPECT_TRUE(problems.empty()) << window::qt::Describe(problems);
    }
    void Shoot(const std::string& name)
    {
        const std::string shot = Screenshot("Stagereach", name);
        // An empty path ends the helper here, since file_size throws on a file that does not
        // exist.
        ASSERT_FALSE(shot.empty());
        EXPECT_GT(std::filesystem::file_size(shot), 0u);
    }
};

TEST_F(ConnectionDisplayTest, TheCableLoginAndResetPagesFitTheirFrame)
{
    const struct {
        page_test::Family family;
        const char* suffix;
    } families[] = {{page_test::Family::Wren, "wren"}, {page_test::Family::Heron, "heron"}};
    for (const auto& f : families) {
        const struct {
            const char* state;
            DWORD claim;  // 0: shown while discovering
            const char* name;
            int templateId;
        } pages[] = {{"QorvConnect\\SerialCableInstructions", MT_CONNECT_RETRY_CONNECTION, "cable-instructions", 3301},
                     {"QorvConnect\\Login", MT_CONNECT_RETRY_LOGIN, "login", 3304},
                     {"QorvConnect\\ResetRouter", 0, "reset-router", 3307}};
        for (const auto& p : pages) {
            const std::string name = std::string(p.name) + "-" + f.suffix;
            SCOPED_TRACE(name);
            Open(f.family);
            if (p.claim) {
                ShowClaimed(p.state, p.claim);
            } else {
                CCurrentConnection* cc = nullptr;
                RouterData().GetCurrentConnection(&cc);
                // Without a claim, the page is reached with no desired address in the model, so
                // this has to be done before Start.
                cc->BlankDesiredIPAddress();
                ASSERT_EQ(Start(p.state), S_OK);
                ASSERT_EQ(Current(), p.state);
            }
            ASSERT_NE(Page(), nullptr);
            // The label joins page, family and template: the login page under Wren is checked as
            // "login-wren#3304" and pictured as "login-wren".
            Check(name + "#" + std::to_string(p.templateId), *Page());
            Shoot(name);
            // Each of the six page and family pairs gets a fresh fixture. The SetUp after the last
            // pair leaves one standing for the TearDown that the test framework itself runs, and a
            // failed ASSERT returns before this line, so the calls stay paired in that case too.
            TearDown();
            SetUp();
        }
    }
}

TEST_F(ConnectionDisplayTest, TheSearchPopUpFitsItsContent)
{
    routersim::Simulator sim;
    sim.SetSilent(true);  // the search goes on while the picture is taken
    const uint16_t port = sim.StartTelnet();
    Open(page_test::Family::Wren);
    CCurrentConnection* cc = nullptr;
    RouterData().GetCurrentConnection(&cc);
    // Address and port are set before Start, so that the connect state searches for the simulator
    // on loopback.
    cc->SetDesiredIPAddress("127.0.0.1");
    cc->set_TelnetPortNumber(port);
    ASSERT_EQ(Start("QorvConnect\\Connect"), S_OK);
    auto* connect = dynamic_cast<CConnectState*>(State("QorvConnect\\Connect"));
    ASSERT_NE(connect, nullptr);
    CRouterSearchDlg* dialog = connect->SearchDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog is stepped directly, without waiting for real time to pass; Settle then lets the
    // change reach the window before it is measured.
    dialog->Tick(359);
    Settle();
    Check("search#3302", *dialog);
    QWidget* widget = window::qt::Current()->WidgetOf(dialog->m_hWnd);
    ASSERT_NE(widget, nullptr);
    const QString folder = QString::fromStdString(std::string(TRELLAN_BIN_DIR) + "/../screenshots/Stagereach");
    // QImage's save does not create folders and would return false if this one were missing.
    QDir().mkpath(folder);
    EXPECT_TRUE(widget->grab().toImage().save(folder + QStringLiteral("/router-search.png")));
    Shoot("router-search-frame");
}

}  // namespace
