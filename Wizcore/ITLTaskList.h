// ITLTaskList: what a page or folder state shows in the wizard's task list.
#pragma once

#include "Platform/Bstr.h"
#include "Platform/Com.h"
#include "Platform/WinTypes.h"

struct ITLTaskList : IUnknown {
    // A group heading: its text and whether the current state lies in the group. E_FAIL: none.
    virtual HRESULT get_TaskListTitle(BSTR* title, int* flag) = 0;
    // An entry: its text, whether it is the current state, its completed flag. E_FAIL: none.
    virtual HRESULT get_TaskListDlg(BSTR* text, int* isCurrent, int* completed) = 0;
    // Non-zero: the state and its subtree leave the task list.
    virtual HRESULT get_TaskListOKToSkip(int* skip) = 0;
};
