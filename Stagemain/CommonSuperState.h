// CCommonSuperState ("CommonSuperState"): the folder of the wizard's first pages (welcome, ISP
// selection, router selection, service provider), heading the task-list group "Find and Connect".
#pragma once

#include "Wizcore/ITLTaskList.h"
#include "Wizcore/TrellanState.h"

inline constexpr UINT IDS_FIND_AND_CONNECT = 8021;

class CCommonSuperState : public CTrellanState, public ITLTaskList {
public:
    BEGIN_INTERFACE_MAP(CCommonSuperState)
    INTERFACE_ENTRY(ITLState)
    INTERFACE_ENTRY(ITLTaskList)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    // ---- ITLTaskList ----
    HRESULT get_TaskListTitle(BSTR* title, int* flag) override;
    HRESULT get_TaskListDlg(BSTR* text, int* isCurrent, int* completed) override;
    HRESULT get_TaskListOKToSkip(int* skip) override;

protected:
    HRESULT OnInit(DWORD initFlags) override;
    HRESULT OnEnterState(DWORD flags, ITLState** next) override;

private:
    bool HoldsCurrent(ITLState* state);
};
