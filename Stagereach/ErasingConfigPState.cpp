/*
 * Runs the model's asynchronous erase while a pop-up counts it down. OnEnterState starts the
 * request and leaves the state waiting; from then on OnMessage gets the result, the error, the
 * timer ticks and the spent budget, and the first end to arrive goes through Finish, which moves
 * the wizard on or back. m_bWaiting joins them: it is true only while the state waits for a
 * pending request, and an end that finds it false moves nothing. OnExitState takes the pop-up down
 * and clears the connection's erase flag.
 */
#include "Stagereach/ErasingConfigPState.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Parcelo/MessageTarget.h"
#include "Stagereach/ConnectMessages.h"
#include "Stagereach/ErasingConfigDlg.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/WizardFrame.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/StateTypes.h"

#include <new>

namespace {

constexpr DWORD kProgressTimeout = 500012;  // MT_PROGRESS_TIMEOUT

}  // namespace

CErasingConfigPState::~CErasingConfigPState()
{
    delete m_pDlg;
}

HRESULT CErasingConfigPState::OnInit(DWORD)
{
    return S_OK;
}

// Answers 0 to run the erase and 1 to pass the state over; a failure comes back as it is. With a
// file as the device the erase flag is not even read.
HRESULT CErasingConfigPState::OnOKToSkip()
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
    if (device == DEVICE_TYPE_FILE)
        return 1;
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    int erase = 0;
    if (FAILED(hr = model->GetRouterData(&data)) || FAILED(hr = data->GetCurrentConnection(&cc)) ||
        FAILED(hr = cc->GetEraseConfig(&erase)))
        return hr;
    return erase ? 0 : 1;
}

HRESULT CErasingConfigPState::OnEnterState(DWORD flags, ITLState** next)
{
    if (!next)
        return E_INVALIDARG;
    *next = nullptr;
    // Going back through the wizard must not erase again, so the state is passed over before
    // anything is shown.
    if (flags & TRANSITION_BACKWARD)
        return 1;
    HRESULT hr = OnOKToSkip();
    if (hr != 0)
        return hr;
    CWizardFrame* frame = nullptr;
    if (FAILED(hr = GetWizardFrame(frame)))
        return hr;
    // Made on the first visit and reused after that; the destructor deletes it. SetRange below
    // sets the count of 240 on each visit.
    if (!m_pDlg) {
        m_pDlg = new (std::nothrow) CErasingConfigDlg(frame);
        if (!m_pDlg)
            return E_OUTOFMEMORY;
    }
    if (!m_pDlg->IsMade())
        return E_FAIL;
    m_pDlg->SetRange(kBudget, 1);
    frame->PopUpWindow(m_pDlg);
    frame->SetWaitCursorOn();
    if (FAILED(hr = CPopupState::OnEnterState(flags, next)))
        return hr;
    CModel* model = nullptr;
    if (FAILED(hr = GetModel(model)))
        return hr;
    // E_PENDING means the request was taken and its end comes later as a message. Any other answer
    // leaves nothing to wait for and is returned at once.
    hr = model->EraseConfig();
    m_bWaiting = hr == E_PENDING;
    return m_bWaiting ? 0 : hr;
}

void CErasingConfigPState::Rebuild()
{
    ITLState* root = nullptr;
    if (StateMachine() && SUCCEEDED(StateMachine()->GetRootState(&root)) && root) {
        BroadcastStateMessage(root, MT_MODEL_BROADCAST_ROUTER_CONNECTED, 0);
        BroadcastStateMessage(root, MT_STATE_REBUILD, 0);
    }
}

void CErasingConfigPState::Finish(DWORD move, DWORD failure)
{
    // Cleared before anything is sent: an end that arrives during the broadcasts below finds
    // nothing waiting and cannot move the wizard a second time.
    m_bWaiting = false;
    Rebuild();
    if (failure) {
        // The erase page says what happened when the wizard is back there.
        ITLState* claimer = nullptr;
        SendMessageBack(GetStateInterface(), failure, reinterpret_cast<LPARAM>(&claimer));
    }
    CMessageTarget::SendMessageEx("ErasingConfigPState", __LINE__, move, 0, 0);
}

HRESULT CErasingConfigPState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    CModel* model = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr))
        return hr;
    if (!model)
        return E_POINTER;
    switch (msg) {
    case MT_QORV_ERASE_CONFIG_COMPLETE:
        if (m_bWaiting)
            Finish(MT_WIZARD_NEXT);
        return 0;
    case MT_QORV_ERASE_CONFIG_ERROR:
        if (m_bWaiting)
            Finish(MT_WIZARD_BACK, MT_CONNECT_ERASE_FAILED);
        return 0;
    case MT_MODEL_ROUTER_NOT_CONNECTED:
        // another router answers where the router was: the erase's failure that follows says less
        if (!m_bWaiting || param != NCR_OTHER_ROUTER)
            return 1;
        Finish(MT_WIZARD_BACK, MT_CONNECT_ERASE_OTHER_ROUTER);
        return 0;
    case kProgressTimeout:
        if (!m_bWaiting)
            return 0;
        // The budget is spent: the erase is given up, its late end is not waited for.
        model->CancelAllRequests(0);
        Finish(MT_WIZARD_BACK, MT_CONNECT_ERASE_TIMED_OUT);
        return 0;
    case MT_GUI_TIMER:
        return m_bWaiting && m_pDlg ? m_pDlg->Tick() : 0;
    default:
        return 1;
    }
}

HRESULT CErasingConfigPState::OnExitState(DWORD flags, ITLState** next)
{
    // Also ends the wait when the wizard leaves by another way than Finish.
    m_bWaiting = false;
    CWizardFrame* frame = nullptr;
    if (SUCCEEDED(GetWizardFrame(frame)) && frame) {
        frame->SetWaitCursorOff();
        frame->BringWindowToTop();
    }
    if (m_pDlg && m_pDlg->IsMade())
        m_pDlg->ShowWindow(SW_HIDE);
    CPopupState::OnExitState(flags, next);
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr) || FAILED(hr = data->GetCurrentConnection(&cc)))
        return hr;
    // With the flag at 0 OnOKToSkip answers 1 on the next visit, so one request for an erase
    // erases once.
    return cc->SetEraseConfig(0);
}
