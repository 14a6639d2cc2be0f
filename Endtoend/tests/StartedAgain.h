// Runs that end the program and start it again: the user's Exit and the program's end, which
// resets what the main states keep in the process between two starts. Tests that use it link the
// main states' pages (Stagemain_pages, Stagekind_pages).
#pragma once

#include "Endtoend/tests/SimulatorRun.h"
#include "Localsys/HostPC.h"
#include "Platform/Resource.h"
#include "Stagekind/SetupFileName.h"
#include "Stagemain/StagemainShared.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Window/ScriptedUser.h"

namespace endtoend {

class StartedAgainRun : public SimulatorRunTest {
protected:
    void TearDown() override
    {
        SimulatorRunTest::TearDown();
        SetSetupFileName("");
    }

    // The user presses Exit (Finish on the last page), confirming where the page asks, and the
    // program ends.
    void Leave()
    {
        void* window = nullptr;
        ASSERT_TRUE(m_app && SUCCEEDED(m_app->get_MainWindow(&window)) && window);
        m_session.backend.SetModalDefault(IDOK);
        const bool clicked = window::ScriptedUser(static_cast<CWizardFrame*>(window)).Click(CWizardNavBar::kExit);
        Settle();
        m_session.backend.SetModalDefault(IDCANCEL);
        ASSERT_TRUE(clicked);
        ASSERT_TRUE(m_app->ExitRequested()) << View();
        EndProgram();
    }

    // The program's end: the tree, the host object and what a process keeps between its states.
    void EndProgram()
    {
        m_app->EndTree();
        Settle();
        m_app->Release();
        m_app = nullptr;
        m_session.Pump();
        CHostPC::ReleaseInstance();
        CHostPC::strCFG_FileName.Empty();
        CHostPC::strCountryName.Empty();
        CHostPC::bWrenUnListed = 0;
        CHostPC::bWren_HeronUnListed = 0;
        CHostPC::bRenewDHCPLease = 0;
        SelectedRouterInfo = RTR_INFO{};
        SplashSetupRootName.Empty();
        SelectionSetupRootName.Empty();
        SetSetupFileName("");
        AfxSetResourceHandle(nullptr);
    }
};

}  // namespace endtoend
