/*
 * Answers the task list's questions about a state from its completed flag, its own skip answer and
 * the resource text of its name.
 */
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
    DWORD done = STATE_NOT_DONE;
    get_Completed(&done);
    // Tested before the pointers, so a hidden state answers E_FAIL even to null arguments; a true
    // KeepsTaskEntry() spares the OnOKToSkip() call.
    if (done == STATE_PASSED_OVER || (!KeepsTaskEntry() && OnOKToSkip()))
        return E_FAIL;
    if (!text || !isCurrent || !completed)
        return E_POINTER;
    BOOL current = FALSE;
    IsCurrentState(&current);
    *isCurrent = current ? 1 : 0;
    *completed = done == STATE_DONE ? 1 : 0;
    return stagemain::ResourceBstr(m_nTaskNameId, text);
}

HRESULT CTaskListedState::get_TaskListOKToSkip(int* skip)
{
    if (!skip)
        return E_POINTER;
    DWORD done = STATE_NOT_DONE;
    get_Completed(&done);
    *skip = done == STATE_PASSED_OVER ? 1 : 0;
    return S_OK;
}
