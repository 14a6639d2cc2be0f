/*
 * Shows the reset page or passes it over as OnOKToSkip answers on entry, and records the visit
 * under the skip name on exit.
 */
#include "Stagereach/ResetRouterState.h"

#include "Devstore/routerdata.h"
#include "Stagereach/ResetRouterTopic.h"
#include "Widgetry/ResourceText.h"

HRESULT CResetRouterState::OnInit(DWORD)
{
    if (FAILED(LoadSkipName(9037)))
        SetSkipName("ResetRouter");
    // Only running out of memory fails the state; any other trouble creating the page still
    // answers S_OK.
    return CreateTopic<CResetRouterTopic>() == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

HRESULT CResetRouterState::OnOKToSkip()
{
    CRouterData* data = nullptr;
    int discovering = 0;
    if (FAILED(GetRouterData(data)) || !data || FAILED(data->DiscoveringNewRouter(&discovering)))
        return 0;
    return discovering ? 0 : 1;
}

HRESULT CResetRouterState::OnEnterState(DWORD, ITLState**)
{
    // Entering with 1 passes the state over.
    if (OnOKToSkip() != 0)
        return 1;
    return ShowTopic(true);
}

HRESULT CResetRouterState::OnExitState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    RecordSkipVisit(flags);
    return 0;
}

HRESULT CResetRouterState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(3513);
    return S_OK;
}
