// CSetupCompletedState ("SetupTest\SetupCompleted"): the last page. Leaving it other than
// backwards prepares what runs after the wizard: nothing when the monitor starts at once; the
// monitor's Start-up entries when the PC must restart; else, in provider mode on a DHCP client,
// the after-reboot launcher. Finishing the wizard on this page counts as leaving it forward. The
// Exit button reads "&Finish"; Next is disabled.
#pragma once

#include "Wizcore/TopicState.h"

class CSetupCompletedDlg;

class CSetupCompletedState : public CTopicState {
public:
    CSetupCompletedDlg* Page() const { return m_pPage; }

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT OnOKToSkip() override { return 0; }
    BOOL ShowOnTask() override { return FALSE; }

private:
    // What runs after the wizard, prepared once per visit.
    void Finish();

    CSetupCompletedDlg* m_pPage = nullptr;
    bool m_bFinished = false;
};
