// The page harness of the deliverables' tests: a page in the real host and frame, as a user meets it.
//
// A test registers its deliverable's plug-in into a temporary registry store, chooses the product
// package (whose resources and help text the page then uses), adjusts the published model, and
// starts at the page's registered state; the harness's root makes the wizard frame, publishes the
// model and walks to the page. Tests reach the page through the frame and control ids.
//
//   class RouterSecurityTest : public page_test::PageTest {};
//   TEST_F(RouterSecurityTest, ...) {
//       UsePlugin("Stageextras");
//       UsePackage(page_test::Family::Heron);
//       RouterData().SetRouterName("Branch");
//       ASSERT_EQ(Start("SetupMisc\\RouterSecurity"), S_OK);
//       User().Click(CWizardNavBar::kNext);
//   }
//
// Headless (the default) runs on the window layer's headless backend and a manual clock
// (RunFor); Display::Offscreen runs on Qt's display, in a test program that declares
// TRELLAN_PAGE_DISPLAY once, and can take screenshots and run the layout check.
#pragma once

#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/tests/IsolatedTestSupport.h"
#include "Platform/System.h"
#include "Trellan/Application.h"
#include "Trellan/DisplayLoop.h"
#include "Trellan/HeadlessLoop.h"
#include "Window/HeadlessSession.h"
#include "Window/ScriptedUser.h"
#include "WindowQt/LayoutCheck.h"
#include "WindowQt/tests/QtDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWizardFrame;
class CWizardTopic;
struct ITLState;
struct _PACKAGE_INFO;

// Opens Qt's display (offscreen in the tests) around a test program whose pages show on it.
#define TRELLAN_PAGE_DISPLAY(program)                                                                  \
    [[maybe_unused]] static ::testing::Environment* const trellan_page_display =                       \
        ::testing::AddGlobalTestEnvironment(                                                           \
            new qt_test::DisplayEnvironment(program, CDisplayLoop::Open, CDisplayLoop::Close))

namespace page_test {

enum class Family { Wren, Heron };
enum class Display { Headless, Offscreen };

class PageTest : public hub_test::IsolatedTest {
protected:
    explicit PageTest(Display display = Display::Headless) : m_display(display) {}
    void SetUp() override;
    void TearDown() override;

    // Registers bin/<deliverable>.so into the test's store (the test fails when it cannot).
    void UsePlugin(const std::string& deliverable);
    // Registers the family's package (once) and puts its help text into the current folder, the
    // program's data folder. The model made next is a router of that family.
    void UsePackage(Family family);
    // The model published to the page, made on first use for a router "Router" at 10.0.0.1 of the
    // chosen package, which becomes the current resource module.
    CModel& Model();
    CRouterData& RouterData();
    const _PACKAGE_INFO* Package() const { return m_package; }

    // Publishes one more value of the root's state data (a folder's data the page reads, such as
    // its connection); call before Start.
    void SetStateData(DWORD key, DWORD_PTR value);
    // Starts the host at the page: the frame shows it. The host's failure.
    HRESULT Start(const std::string& pageState);
    // Runs what is pending: the window messages, the host's tasks and (Qt) the display; says
    // whether any window message or task ran.
    bool Settle();
    // Settles until done holds (the model's reports come from its workers), napping once nothing
    // has come in for a few milliseconds; false when guard of real time passed first.
    bool SettleUntil(const std::function<bool()>& done, std::chrono::seconds guard);
    // Headless: runs the clock on by ms, firing the timers that fall due (the frame's ticks).
    void RunFor(uint64_t ms);

    CTrellanApplication& App() { return *m_app; }
    CWizardFrame* Frame();
    // The page the frame shows (null when none).
    CWizardTopic* Page();
    // A state of the tree by registered name (null when none).
    ITLState* State(const std::string& name);
    // The current state's registered name ("(none)").
    std::string Current();
    // The user, on the frame (its buttons, the page's controls).
    window::ScriptedUser& User() { return m_user; }
    // Replaces the text of an edit as a user does: focus, select all of it, type.
    void Replace(int id, const std::string& text);
    // The text the help pane shows, as plain text.
    std::string HelpText();

    // Offscreen: saves the frame's picture as build-test/screenshots/<deliverable>/<name>.png and
    // answers the file (empty when it could not be saved).
    std::string Screenshot(const std::string& deliverable, const std::string& name);
    // Offscreen: the layout check of the shown page under Qt's font.
    std::vector<window::qt::LayoutProblem> CheckLayout(const std::string& where);

private:
    void* Load(const std::string& file);

    Display m_display;
    platform::TestSystem m_system;
    std::unique_ptr<platform::ScopedSystem> m_useSystem;
    std::unique_ptr<window::HeadlessSession> m_session;
    std::unique_ptr<CHostLoop> m_loop;
    CTrellanApplication* m_app = nullptr;
    std::vector<void*> m_plugins;
    void* m_root = nullptr;
    void* m_packageLib = nullptr;
    const _PACKAGE_INFO* m_package = nullptr;
    std::unique_ptr<CModel> m_model;
    window::ScriptedUser m_user;
};

}  // namespace page_test
