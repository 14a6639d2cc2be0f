/*
 * Answers the task list for a state that only groups others: a heading made from its name, no
 * entry, and a skip answer drawn from its completed flag or its skip hook.
 */
#include "Wizcore/FolderState.h"

HRESULT CFolderState::get_TaskListTitle(BSTR* title, int* flag)
{
    if (!title || !flag)
        return E_POINTER;
    *title = nullptr;
    *flag = 0;
    CString name;
    HRESULT hr = GetName(name);
    if (FAILED(hr))
        return hr;
    ITLStateMachine* machine = StateMachine();
    ITLState* current = nullptr;
    if (machine && SUCCEEDED(machine->GetCurrentState(&current)) && current)
        *flag = (current == GetStateInterface() || machine->IsDescendantState(current, GetStateInterface()) == S_OK)
                    ? 1
                    : 0;
    *title = platform::AllocBstrFromUtf8(name.View());
    return *title ? S_OK : E_OUTOFMEMORY;
}

HRESULT CFolderState::get_TaskListDlg(BSTR* text, int* isCurrent, int* completed)
{
    if (text)
        *text = nullptr;
    if (isCurrent)
        *isCurrent = 0;
    if (completed)
        *completed = 0;
    return E_FAIL;
}

HRESULT CFolderState::get_TaskListOKToSkip(int* skip)
{
    if (!skip)
        return E_POINTER;
    DWORD done = STATE_NOT_DONE;
    get_Completed(&done);
    // A folder already passed over leaves the list without OnOKToSkip being asked. A failure from
    // the hook becomes 0, so the group stays listed.
    HRESULT hr = done == STATE_PASSED_OVER ? 1 : OnOKToSkip();
    *skip = (SUCCEEDED(hr) && hr != 0) ? 1 : 0;
    return S_OK;
}
