#include "Wizcore/PopupState.h"

HRESULT CPopupState::OnEnterState(DWORD, ITLState** next)
{
    if (!next)
        return E_POINTER;
    m_bPoppedUp = true;
    return S_OK;
}

HRESULT CPopupState::OnExitState(DWORD, ITLState** next)
{
    if (!next)
        return E_POINTER;
    m_bPoppedUp = false;
    return S_OK;
}
