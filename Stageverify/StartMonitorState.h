// CStartMonitorState ("SetupTest\StartMonitor"): start the monitor when the wizard ends, or later.
// The answer goes to the wizard's main state (the state started on exit, "Monitor" or none) and
// to the router data's start-monitor flag. Passed over for a file target, a configuration
// template and in provider mode (which clears the flag). Skip name "StartMonitoring".
#pragma once

#include "Wizcore/TopicState.h"

class CStartMonitorDlg;

class CStartMonitorState : public CTopicState {
public:
    CStartMonitorDlg* Page() const { return m_pPage; }

protected:
    HRESULT OnInit(DWORD initFlags) override;
    // 1 (pass over) as above; else shows the page with the router data's choice. E_FAIL (or the
    // lookup's failure) without a model.
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    // E_NOINTERFACE when no wizard main state is above this state (the host keeps the state).
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;
    // 1 for a file target.
    HRESULT OnOKToSkip() override;

private:
    CStartMonitorDlg* m_pPage = nullptr;
};
