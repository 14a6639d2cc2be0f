// The host on the display: the wizard frame the root asks for is a window of the Qt display, the
// user's clicks on its buttons move the wizard, and it goes with the tree.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include "Trellan/Console.h"
#include "Trellan/DisplayLoop.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Widgetry/WizardTopic.h"
#include "Window/ConsoleBackend.h"
#include "Window/Window.h"
#include "WindowQt/Backend.h"
#include "WindowQt/tests/QtDisplay.h"

#include "Wizcore/tests/ToyHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new qt_test::DisplayEnvironment("display_loop_test", CDisplayLoop::Open, CDisplayLoop::Close));

class DisplayLoopTest : public toy_test::ToyTest {
protected:
    void SetUp() override
    {
        ToyTest::SetUp();
        m_ui = LoadLibrary((std::string(TRELLAN_BIN_DIR) + "/Uiassets.so").c_str());
        ASSERT_NE(m_ui, nullptr);
        AfxSetResourceHandle(m_ui);
        // The host runs on the display loop in place of the headless one.
        m_app->Release();
        m_app = new CTrellanApplication(m_display);
        m_app->AddRef();
    }
    void TearDown() override
    {
        m_app->EndTree();
        Settle();
        AfxSetResourceHandle(nullptr);
        if (m_ui)
            FreeLibrary(m_ui);
        ToyTest::TearDown();
    }
    // Runs the Qt loop until done answers true (or five seconds pass) and the mirrors are idle.
    void Settle(const std::function<bool()>& done = [] { return true; }) { qt_test::RunDisplayUntil(done); }
    QWidget* WidgetOf(CWnd* wnd) { return wnd ? window::qt::Current()->WidgetOf(wnd->m_hWnd) : nullptr; }

    CDisplayLoop m_display;
    HMODULE m_ui = nullptr;
};

TEST_F(DisplayLoopTest, TheWizardFrameIsAWindowOfTheDisplayWhoseButtonsMoveTheWizard)
{
    Script("SetupMainState", {.children = "Toy\\Page1|Toy\\Page2", .frame = 1});
    ASSERT_EQ(m_app->Start("SetupMainState"), S_OK);
    Settle();
    void* window = nullptr;
    ASSERT_EQ(m_app->get_MainWindow(&window), S_OK);
    auto* frame = static_cast<CWizardFrame*>(window);
    EXPECT_EQ(m_display.MainWindow(), frame);
    EXPECT_EQ(AfxGetMainWnd(), frame);
    QPointer<QWidget> shown = WidgetOf(frame);
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->isWindow());
    QWidget* page = WidgetOf(frame->GetTopic());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());

    // A click on the Qt button: the core's Next, the bus, the next page.
    QWidget* next = WidgetOf(frame->GetNavBar()->GetDlgItem(CWizardNavBar::kNext));
    ASSERT_NE(next, nullptr);
    QTest::mouseClick(next, Qt::LeftButton);
    Settle([this] { return Current() == "Toy\\Page2"; });
    EXPECT_EQ(Current(), "Toy\\Page2");
    EXPECT_FALSE(page->isVisible());

    // The frame and its widget go with the tree.
    m_app->EndTree();
    Settle([&shown] { return shown.isNull(); });
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

// A message box of the display is the console's question too: show prints it, another command
// is refused while it waits, and answer takes one of its buttons (and only one of them).
TEST_F(DisplayLoopTest, TheConsoleShowsAndAnswersTheDisplaysMessageBox)
{
    Script("Monitor", {.children = "Toy\\Page3"});
    ASSERT_EQ(m_app->Start("Monitor"), S_OK);
    Settle();
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    CConsoleCommands console(*m_app, out);
    EXPECT_FALSE(console.Handle("answer no"));  // nothing asks yet
    std::vector<bool> taken;
    // Typed once the box shows, as a person at the console would.
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (!window::ShownBox())
            return;
        typist.stop();
        for (const char* line : {"show", "next", "answer ok", "answer no"})
            taken.push_back(console.Handle(line));
    });
    typist.start(10);
    const int answer = ::MessageBox(nullptr, "Connection to router lost.  Reconnect?", "Kolvex Trellan", MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(taken, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(window::ShownBox(), nullptr);
    std::rewind(out);
    std::string printed;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;)
        printed.append(buf, n);
    std::fclose(out);
    EXPECT_NE(printed.find("== Message: Kolvex Trellan ==\nConnection to router lost.  Reconnect?\nButtons: [Yes] [No]  (type: answer yes|no)\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("a message box waits: answer yes|no"), std::string::npos) << printed;
    EXPECT_NE(printed.find("the message box has no button \"ok\": answer yes|no"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("nothing waits for an answer", printed.find("== Message")), std::string::npos) << printed;
}

}  // namespace
