// A state of the wizard's start listed in the task list under one fixed name, never skipped
// from the list; hidden while the state itself answers that it is skipped.
#pragma once

#include "Wizcore/ITLTaskList.h"
#include "Wizcore/TrellanState.h"

class CTaskListedState : public CTrellanState, public ITLTaskList {
public:
    explicit CTaskListedState(UINT taskNameId) : m_nTaskNameId(taskNameId) {}

    // ---- ITLTaskList ----
    HRESULT get_TaskListTitle(BSTR* title, int* flag) override;
    HRESULT get_TaskListDlg(BSTR* text, int* isCurrent, int* completed) override;
    HRESULT get_TaskListOKToSkip(int* skip) override;

private:
    UINT m_nTaskNameId;
};
