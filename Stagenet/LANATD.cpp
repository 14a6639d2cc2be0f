/*
 * Shows the AppleTalk page under a fixed LAN name and lets the user leave in any direction without
 * checks.
 */
#include "Stagenet/LANATD.h"

#include "Stagenet/ARAPTopic.h"
#include "Widgetry/ResourceText.h"

// Failures other than lack of memory are reported as success, so entering has to test m_pPage.
HRESULT CLANATD::OnInit(DWORD) { return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK; }

HRESULT CLANATD::OnEnterState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    if (m_pPage) {
        CString name = widgetry::LoadText(6505);
        name.AppendFormat(" %d", 99999);
        m_pPage->SetLanName(name);
    }
    ShowTopic(true);
    return 0;
}

HRESULT CLANATD::OnExitState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    return 0;
}

HRESULT CLANATD::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(6506);
    return S_OK;
}
