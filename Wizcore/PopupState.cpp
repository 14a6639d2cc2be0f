/*
 * Keeps the popped-up flag and shows or hides the handed dialog, whose window must already exist;
 * a missing dialog, window or frame is skipped and still answers S_OK.
 */
#include "Wizcore/PopupState.h"

#include "Widgetry/WizardFrame.h"

HRESULT CPopupState::OnEnterState(DWORD, ITLState** next)
{
    if (!next)
        return E_POINTER;
    m_bPoppedUp = true;
    CWizardFrame* frame = nullptr;
    if (m_pDialog && ::IsWindow(m_pDialog->m_hWnd) && SUCCEEDED(GetWizardFrame(frame)) && frame)
        frame->PopUpWindow(m_pDialog);
    return S_OK;
}

HRESULT CPopupState::OnExitState(DWORD, ITLState** next)
{
    if (!next)
        return E_POINTER;
    m_bPoppedUp = false;
    if (m_pDialog && ::IsWindow(m_pDialog->m_hWnd))
        m_pDialog->ShowWindow(SW_HIDE);
    return S_OK;
}
