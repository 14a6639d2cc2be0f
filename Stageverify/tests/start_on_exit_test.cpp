// The start-monitor choice reaches the wizard's main state, which starts the monitor in the same
// host once the wizard has ended.
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Parcelo/MessageTarget.h"
#include "Stagemain/tests/StagemainHarness.h"
#include "Stageverify/StartMonitorDlg.h"
#include "Stageverify/StartMonitorState.h"
#include "Widgetry/FrameMessages.h"
#include "Wizcore/StateTypes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Shows the start-monitor page inside a running host and checks what the host is left to do once
// the wizard exits. ShowStartMonitor loads the plug-in, starts the host, hangs the page under the
// root state and jumps to it. Each test then clicks a button, sends next, reads the stored choice
// through Flag and finally sends exit. The model held by the fixture links the steps: the page's
// choice is read back from its router data. Flag dereferences that model, so ShowStartMonitor has
// to succeed first.
class StartOnExitTest : public stagemain_test::StagemainTest {
protected:
    // The start-monitor page under the real main state, with a model, shown by a jump.
    CStartMonitorState* ShowStartMonitor()
    {
        Packages(stagemain_test::kWren);
        m_plugin = dlopen((std::string(TRELLAN_BIN_DIR) + "/Stageverify.so").c_str(), RTLD_NOW);
        EXPECT_NE(m_plugin, nullptr) << dlerror();
        if (!m_plugin)
            return nullptr;
        // Registration comes before the host starts and before the state is asked for by its name.
        EXPECT_TRUE(SUCCEEDED(reinterpret_cast<PFN_DllRegisterServer>(dlsym(m_plugin, "DllRegisterServer"))()));
        EXPECT_EQ(StartHost(), S_OK);
        ITLState* root = nullptr;
        EXPECT_EQ(Machine().GetRootState(&root), S_OK);
        ITLState* child = nullptr;
        EXPECT_EQ(root->AddChildState(u"SetupTest\\StartMonitor", &child, INIT_NEW), S_OK);
        if (!child)
            return nullptr;
        m_model = std::make_unique<CModel>(CMessageTarget::NewGroup(), 11, 2, 9, nullptr);
        // The state receives the model as a plain integer-sized value, so ownership stays with
        // m_model. It is set before the jump, so that the page has a model when it is shown.
        child->SetData(STATE_DATA_MODEL, reinterpret_cast<DWORD_PTR>(m_model.get()));
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_JUMP, reinterpret_cast<LPARAM>(child), 0);
        session.Pump();
        EXPECT_EQ(Current(), "SetupTest\\StartMonitor");
        return dynamic_cast<CStartMonitorState*>(child);
    }
    int Flag()
    {
        CRouterData* data = nullptr;
        // The -1 stays if the flag can't be read, which keeps that case apart from 0 (run later)
        // and 1 (start now).
        int value = -1;
        if (SUCCEEDED(m_model->GetRouterData(&data)) && data)
            data->GetStartMonitorOnExit(&value);
        return value;
    }
    void TearDown() override
    {
        // The host ends first, while the model and the plug-in's code still exist. The library is
        // closed last, after unregistering, because no code in it can run after dlclose.
        EndHost();
        m_model.reset();
        if (m_plugin) {
            reinterpret_cast<PFN_DllUnregisterServer>(dlsym(m_plugin, "DllUnregisterServer"))();
            dlclose(m_plugin);
        }
        StagemainTest::TearDown();
    }

    std::unique_ptr<CModel> m_model;
    void* m_plugin = nullptr;
};

TEST_F(StartOnExitTest, StartNowMakesTheHostStartTheMonitorAfterTheWizard)
{
    CStartMonitorState* state = ShowStartMonitor();
    ASSERT_NE(state, nullptr);
    window::ScriptedUser user;
    user.SetRoot(state->Page());
    ASSERT_TRUE(user.Click(CStartMonitorDlg::kStartNow));
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_NEXT, 0, 0);
    session.Pump();
    EXPECT_EQ(Flag(), 1);
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_EXIT, 0, 0);
    EXPECT_FALSE(m_app->ExitRequested());
    // With the flag at 1 the host is not asked to exit and is handed the name of what to run next.
    EXPECT_EQ(m_app->TakeRestart(), "Monitor");
}

TEST_F(StartOnExitTest, RunLaterEndsTheHostWithTheWizard)
{
    CStartMonitorState* state = ShowStartMonitor();
    ASSERT_NE(state, nullptr);
    window::ScriptedUser user;
    user.SetRoot(state->Page());
    ASSERT_TRUE(user.Click(CStartMonitorDlg::kRunLater));
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_NEXT, 0, 0);
    session.Pump();
    EXPECT_EQ(Flag(), 0);
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_EXIT, 0, 0);
    EXPECT_TRUE(m_app->ExitRequested());
    EXPECT_EQ(m_app->TakeRestart(), "");
}

}  // namespace
