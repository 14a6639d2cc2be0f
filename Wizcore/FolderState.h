// CFolderState: a state that only groups its children. It heads a group of the task list with
// its GetName and has no entry of its own.
#pragma once

#include "Wizcore/ITLTaskList.h"
#include "Wizcore/TrellanState.h"

class CFolderState : public CTrellanState, public ITLTaskList {
public:
    BEGIN_INTERFACE_MAP(CFolderState)
    INTERFACE_ENTRY(ITLState)
    INTERFACE_ENTRY(ITLTaskList)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    // ---- ITLTaskList ----
    // E_POINTER for a null argument; GetName's failure (no heading); else the name and
    // *flag = 1 when the current state is this folder or lies below it.
    HRESULT get_TaskListTitle(BSTR* title, int* flag) override;
    // E_FAIL: a folder has no entry of its own.
    HRESULT get_TaskListDlg(BSTR* text, int* isCurrent, int* completed) override;
    // *skip = OnOKToSkip() != 0.
    HRESULT get_TaskListOKToSkip(int* skip) override;
};
