// CSetupTestFolderState: the folder of the last stretch of the wizard ("SetupTest\SetupTestSS"),
// from the start of setup to the end. A new folder adds its seven states by name; a restored one
// gets them from the archive. Its archive record keeps whether the last run tested the router
// (STATE_DATA_SETUP_TESTED), which the last page reads.
#pragma once

#include "Wizcore/FolderState.h"

class CSetupTestFolderState : public CFolderState {
protected:
    // Always 0; a state that cannot be made is passed over.
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override { return 0; }
    HRESULT OnExitState(DWORD flags, ITLState** next) override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    HRESULT OnGetDisplayName(CString& text) override;
    HRESULT GetName(CString& name) override;
};
