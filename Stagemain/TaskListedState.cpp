#include "Stagemain/TaskListedState.h"

#include "Stagemain/StagemainShared.h"

HRESULT CTaskListedState::get_TaskListTitle(BSTR* title, int* flag)
{
    if (title)
        *title = nullptr;
    if (flag)
        *flag = 0;
    return E_FAIL;
}

HRESULT CTaskListedState::get_TaskListDlg(BSTR* text, int* isCurrent, int* completed)
{
    if (OnOKToSkip())
        return E_FAIL;
    if (!text || !isCurrent || !completed)
        return E_POINTER;
    BOOL current = FALSE;
    IsCurrentState(&current);
    *isCurrent = current ? 1 : 0;
    DWORD done = 0;
    get_Completed(&done);
    *completed = done ? 1 : 0;
    return stagemain::ResourceBstr(m_nTaskNameId, text);
}

HRESULT CTaskListedState::get_TaskListOKToSkip(int* skip)
{
    if (!skip)
        return E_POINTER;
    *skip = 0;
    return S_OK;
}
