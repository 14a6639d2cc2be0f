/*
 * Decides whether the append-or-erase question applies, shows it and stores the answer on the
 * current connection. OnOKToSkip decides, OnEnterState acts on that, and OnExitState writes the
 * flag on the way forward. A failure message sets m_eraseFailure before the entry it is meant for;
 * that value both makes the page apply and picks its help text.
 */
#include "Stagereach/EraseConfigDState.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/WrittenRecord.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Stagereach/ConnectMessages.h"
#include "Stagereach/EraseConfigTopic.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

HRESULT CEraseConfigDState::OnInit(DWORD)
{
    if (FAILED(LoadSkipName(9035)))
        SetSkipName("EraseConfiguration");
    // Only running out of memory fails the init. Other failures of CreateTopic still give S_OK, so
    // the later methods test m_pPage before using it.
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

// 1 when the page does not apply.
HRESULT CEraseConfigDState::OnOKToSkip()
{
    CModel* model = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr))
        return hr;
    if (!model)
        return E_POINTER;
    DWORD device = 0;
    if (FAILED(hr = model->GetDeviceType(&device)))
        return hr;
    // Tested before the failure, so a file target skips the page even when an erase failure is
    // waiting to be told.
    if (device == DEVICE_TYPE_FILE)
        return 1;
    // an erase that failed is told, whoever asked for it
    if (m_eraseFailure)
        return 0;
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    if (FAILED(hr = model->GetRouterData(&data)) || FAILED(hr = data->GetCurrentConnection(&cc)))
        return hr;
    int flagged = 0;
    if (FAILED(hr = cc->GetTrellanRouter(&flagged)))
        return hr;
    if (!flagged)
        return 1;
    CKVTSettings* settings = nullptr;
    // Stays 0 when the settings cannot be had, and the page is then shown. Skipping here takes
    // both a nonzero default flag and a chosen file name.
    int defaults = 0;
    if (SUCCEEDED(data->GetKVTSettings(&settings)) && settings)
        settings->GetSetDefaultOnRouter(&defaults);
    return defaults && !CHostPC::strCFG_FileName.IsEmpty() ? 1 : 0;
}

HRESULT CEraseConfigDState::OnEnterState(DWORD, ITLState** next)
{
    if (!next)
        return E_INVALIDARG;
    *next = nullptr;
    const HRESULT skip = OnOKToSkip();
    if (FAILED(skip))
        return skip;
    if (skip != 0) {
        CRouterData* data = nullptr;
        CCurrentConnection* cc = nullptr;
        // A skipped page clears the flag, as an erase chosen on an earlier visit would otherwise
        // still stand.
        if (SUCCEEDED(GetRouterData(data)) && data && SUCCEEDED(data->GetCurrentConnection(&cc)) && cc)
            cc->SetEraseConfig(0);
        return 1;
    }
    if (m_pPage)
        m_pPage->SetErase(FALSE);  // append, every time
    ShowTopic(true);
    CRouterData* data = nullptr;
    // A failure takes precedence over the missing record, so at most one of the two help texts is
    // requested per entry.
    if (m_eraseFailure && m_pPage)
        m_pPage->DisplayHelpText(m_eraseFailure, 1, 1);
    else if (m_pPage && SUCCEEDED(GetRouterData(data)) && data && cmdengine::WrittenRecord(data).empty())
        m_pPage->DisplayHelpText(kNoRecord, 1, 0);
    // Each failure is told once; the next entry follows the ordinary skip rules again.
    m_eraseFailure = 0;
    return 0;
}

HRESULT CEraseConfigDState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    switch (msg) {
    case MT_CONNECT_ERASE_FAILED:
        m_eraseFailure = kEraseFailed;
        break;
    case MT_CONNECT_ERASE_TIMED_OUT:
        m_eraseFailure = kEraseTimedOut;
        break;
    case MT_CONNECT_ERASE_OTHER_ROUTER:
        m_eraseFailure = kEraseOtherRouter;
        break;
    default:
        return 1;
    }
    // A nonzero param is the address of an ITLState pointer, filled with this state so that the
    // sender learns who claimed the message.
    if (param)
        *reinterpret_cast<ITLState**>(param) = GetStateInterface();
    return 0;
}


HRESULT CEraseConfigDState::OnExitState(DWORD flags, ITLState** next)
{
    RecordSkipVisit(flags);
    if (next)
        *next = nullptr;
    // Going back, or leaving without a check, keeps the flag stored earlier and does not complete
    // the page.
    if ((flags & (TRANSITION_BACKWARD | TRANSITION_NO_CHECK)) || !next)
        return 0;
    if (!m_pPage)
        return E_FAIL;
    BOOL erase = FALSE;
    HRESULT hr = m_pPage->GetErase(&erase);
    if (FAILED(hr))
        return hr;
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    if (FAILED(hr = GetRouterData(data)) || FAILED(hr = data->GetCurrentConnection(&cc)) ||
        FAILED(hr = cc->SetEraseConfig(erase ? 1 : 0)))
        return hr;
    // Reached only once the flag is stored, so a failure above leaves the entry uncompleted.
    put_Completed(1);
    return hr;
}

HRESULT CEraseConfigDState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(3514);
    return text.IsEmpty() ? E_FAIL : S_OK;
}
