// CSetupMainState ("SetupMainState"): the root of the wizard's tree. It takes the first package's
// resources, refuses a second wizard or a running monitor, makes the wizard frame, builds
// "CommonSuperState" or restores the tree from "TRELLAN.STM", keeps the task list in step with
// the tree and, at the end, saves or deletes the archive and ends the host.
#pragma once

#include "Platform/CString.h"
#include "Stagemain/ITLSetupMain.h"
#include "Stagemain/NamedMutex.h"
#include "Widgetry/PageFields.h"
#include "Wizcore/TrellanState.h"

#include <vector>

class CWizardFrame;
class CTaskListCtrl;

// Strings of the current resource module.
inline constexpr UINT IDS_SETUP_RUNNING = 8018;
inline constexpr UINT IDS_SETUP_CAPTION = 8019;
inline constexpr UINT IDS_RESTORE_FAILED = 8030;
inline constexpr UINT IDS_RESTORE_EARLIER_VERSION = 8031;
inline constexpr UINT IDS_RESTORE_FIELDS_REFUSED = 8032;

class CSetupMainState : public CTrellanState, public ITLSetupMain {
public:
    CSetupMainState() = default;
    ~CSetupMainState() override;

    BEGIN_INTERFACE_MAP(CSetupMainState)
    INTERFACE_ENTRY(ITLState)
    INTERFACE_ENTRY(ITLSetupMain)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    // ---- ITLSetupMain ----
    HRESULT get_StartOnExit(BSTR* name) override;
    HRESULT put_StartOnExit(BSTR name) override;

    // Writes the tree and what the page shown holds in its fields into "TRELLAN.STM" of the
    // current folder.
    HRESULT SaveWizardState();
    // Rebuilds the tree from it; S_OK with the jump target set, S_FALSE for an archive of an
    // earlier version. The target's page shows the fields again once it is shown.
    HRESULT RestoreWizardState();
    // Empties the task list and builds it from the main state down. 1 without a machine.
    HRESULT RebuildTaskList();

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;

private:
    void BuildTaskList(ITLState* state, int skip);
    HRESULT Finish();
    CTaskListCtrl* TaskList();

    // Once the restored state shows its page, its fields show what they showed when it was left.
    void ShowRestoredFields();

    int m_nRestore = 0;
    ITLState* m_pJumpTarget = nullptr;
    std::vector<widgetry::PageField> m_restoredFields;
    ITLState* m_pHighlight = nullptr;
    ITLState* m_pLastGroup = nullptr;
    // The last entry the walk added, and its heading.
    ITLState* m_pLastEntry = nullptr;
    ITLState* m_pLastEntryGroup = nullptr;
    CNamedMutex m_ownMutex;
    CNamedMutex m_monitorMutex;
    CString m_strStartOnExit;
    CWizardFrame* m_pFrame = nullptr;
};
