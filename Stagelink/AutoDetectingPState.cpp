/*
 * Runs one detection as a small state machine fed by messages. OnEnterState shows the pop-up and
 * asks the model to configure the interface; after that, timer ticks in OnMessage move the
 * countdown and the polling, while router, Stop and time-out messages steer towards Finish, which
 * asks the wizard to move on. OnExitState then hides the pop-up, hands the end reason back and
 * cancels what is still outstanding. The flags m_stopping and m_ending decide which late messages
 * still count, and m_request holds the one read that Poll is waiting for.
 */
#include "Stagelink/AutoDetectingPState.h"

#include "Cmdengine/QorvMessages.h"
#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/Layer2Node.h"
#include "Hubcore/Model.h"
#include "Parcelo/MessageTarget.h"
#include "Stagelink/AutoDetectingDlg.h"
#include "Stagelink/ISDNSettingsDState.h"
#include "Stagelink/LinkCodes.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/WizardFrame.h"
#include "Wizcore/StateTypes.h"
#include "Wizcore/StateWalk.h"

CAutoDetectingPState::~CAutoDetectingPState()
{
    // The window may already be gone, so it is destroyed only if it still exists; the object is
    // deleted in both cases.
    if (m_pDialog) {
        if (::IsWindow(m_pDialog->m_hWnd))
            m_pDialog->DestroyWindow();
        delete m_pDialog;
    }
}

HRESULT CAutoDetectingPState::OnInit(DWORD)
{
    CWizardFrame* frame = nullptr;
    HRESULT hr = GetWizardFrame(frame);
    if (FAILED(hr))
        return hr;
    // An existing pop-up is kept on a repeated call. After a failed Create the pointer goes back
    // to null, so the destructor doesn't delete the object a second time.
    if (!m_pDialog) {
        m_pDialog = new (std::nothrow) CAutoDetectingDlg(frame);
        if (!m_pDialog)
            return E_OUTOFMEMORY;
        if (!m_pDialog->Create(CAutoDetectingDlg::IDD, frame)) {
            delete m_pDialog;
            m_pDialog = nullptr;
            return E_OUTOFMEMORY;
        }
    }
    return 0;
}

// Finds the model, then the interface as the parent of the node kept in the state data. The BRI
// cast is made only when a line is asked for, so callers can pass null for an interface of another
// kind. On success none of the results asked for is null.
HRESULT CAutoDetectingPState::Parts(CModel*& model, CInterface*& itf, CBRILine** line)
{
    itf = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr))
        return hr;
    if (!model)
        return E_POINTER;
    DWORD_PTR value = 0;
    if (FAILED(hr = GetData(STATE_DATA_LAYER2_NODE, &value)))
        return hr;
    auto* node = reinterpret_cast<CLayer2Node*>(value);
    if (!node)
        return E_POINTER;
    if (FAILED(hr = node->GetParent(&itf)))
        return hr;
    if (!itf)
        return E_POINTER;
    if (line) {
        auto* bri = dynamic_cast<CBRIInterface*>(itf);
        if (!bri)
            return E_FAIL;
        if (FAILED(hr = bri->GetBRILine(line)))
            return hr;
        if (!*line)
            return E_POINTER;
    }
    return S_OK;
}

HRESULT CAutoDetectingPState::NeededTest()
{
    CModel* model = nullptr;
    CInterface* itf = nullptr;
    HRESULT hr = Parts(model, itf, nullptr);
    if (FAILED(hr))
        return hr;
    INTERFACE_TYPE kind{};
    if (FAILED(hr = itf->GetType(&kind)))
        return hr;
    // The kind is checked before the line is fetched, because Parts fails with E_FAIL when asked
    // for the line of an interface that isn't BRI.
    if (kind != INTERFACE_BRI)
        return 1;
    const HRESULT available = CISDNSettingsDState::AutoDetectAvailable(model);
    // Only 1 means available. Errors pass through, and other success codes become 1, detection not
    // needed.
    if (available != 1)
        return FAILED(available) ? available : 1;
    CBRILine* line = nullptr;
    if (FAILED(hr = Parts(model, itf, &line)))
        return hr;
    AUTO_DETECT state = AUTO_DETECT_UNKNOWN;
    if (FAILED(hr = line->GetAutoDetect(state)))
        return hr;
    // On, start and running all count as detection still to be done. Poll relies on this to notice
    // the end: once the line leaves these three states, the result becomes 1.
    return state == AUTO_DETECT_ON || state == AUTO_DETECT_START || state == AUTO_DETECT_RUNNING ? 0 : 1;
}

// Keeps the frame's cursor, the pop-up's busy flag and m_busy in step. Switching off does nothing
// unless it was on, and m_busy stays set if the frame can't be reached, so a later call can try
// again.
void CAutoDetectingPState::WaitCursor(bool on)
{
    CWizardFrame* frame = nullptr;
    if (on) {
        if (SUCCEEDED(GetWizardFrame(frame)) && frame)
            frame->SetWaitCursorOn();
        if (m_pDialog)
            m_pDialog->SetBusy(TRUE);
        m_busy = true;
    } else if (m_busy && SUCCEEDED(GetWizardFrame(frame)) && frame) {
        frame->SetWaitCursorOff();
        if (m_pDialog)
            m_pDialog->SetBusy(FALSE);
        m_busy = false;
    }
}

void CAutoDetectingPState::Finish()
{
    // Set before the message goes out, so whatever arrives from here on is ignored by OnMessage.
    m_ending = true;
    m_pollCountdown = -1;
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_NEXT, 0, 0);
}

HRESULT CAutoDetectingPState::OnEnterState(DWORD flags, ITLState** next)
{
    if (!next)
        return E_INVALIDARG;
    *next = nullptr;
    // Going back through the wizard doesn't start detection again.
    if (flags & TRANSITION_BACKWARD)
        return 1;
    HRESULT hr = NeededTest();
    if (hr != 0)
        return hr;
    CWizardFrame* frame = nullptr;
    CModel* model = nullptr;
    CInterface* itf = nullptr;
    // The state object can be entered more than once, so what an earlier run left behind is
    // cleared first.
    m_endReason = 0;
    m_pollCountdown = -1;
    m_request = 0;
    m_stopping = m_ending = false;
    if (SUCCEEDED(hr = GetWizardFrame(frame)) && !frame)
        hr = E_FAIL;
    // The condition does the work: a failed Start leaves its error in hr, and the next check skips
    // the rest.
    if (SUCCEEDED(hr) && m_pDialog && FAILED(hr = m_pDialog->Start(kBudget, 1))) {
    }
    if (SUCCEEDED(hr)) {
        if (m_pDialog) {
            m_pDialog->EnableStop(FALSE);
            frame->PopUpWindow(m_pDialog);
        }
        CPopupState::OnEnterState(flags, next);
        if (SUCCEEDED(hr = Parts(model, itf, nullptr))) {
            hr = model->ConfigureInterface(itf);
            // Polling starts only when the model reports the work as pending; otherwise the
            // countdown stays at -1, which means no polling.
            if (hr == E_PENDING)
                m_pollCountdown = kPollTicks;
        }
    }
    if (hr == E_PENDING || SUCCEEDED(hr)) {
        WaitCursor(true);
        return hr == E_PENDING ? 0 : hr;
    }
    // Only failures get here: the pop-up is hidden and the base state left again, so the wizard
    // isn't stuck behind it.
    if (frame)
        frame->BringWindowToTop();
    if (m_pDialog && ::IsWindow(m_pDialog->m_hWnd))
        m_pDialog->ShowWindow(SW_HIDE);
    CPopupState::OnExitState(flags, next);
    return hr;
}

// Does one step of the polling cycle: wait for the outstanding read, or judge its result and ask
// for the next. It returns 0 both while waiting and when detection is over; the difference is in
// m_pollCountdown.
HRESULT CAutoDetectingPState::Poll()
{
    CModel* model = nullptr;
    CInterface* itf = nullptr;
    HRESULT hr = Parts(model, itf, nullptr);
    if (FAILED(hr))
        return hr;
    if (m_request) {
        BOOL complete = FALSE;
        // A request that can't be queried is forgotten, and a new read is started below.
        if (FAILED(model->IsRequestComplete(m_request, &complete))) {
            m_request = 0;
        } else if (!complete) {
            return 0;  // keep waiting
        } else {
            m_request = 0;
            const HRESULT needed = NeededTest();
            if (FAILED(needed))
                return needed;
            if (needed == 1) {
                // OnMessage reloads the countdown only if it is still 0, so -1 ends the polling
                // for good.
                m_pollCountdown = -1;  // detection is over
                return 0;
            }
        }
    }
    // The id stored in m_request is what the next Poll checks.
    hr = model->KeepInterfaceCurrent(&m_request, itf, 1, kReadDelayMs);
    return hr == E_PENDING ? 0 : hr;
}

HRESULT CAutoDetectingPState::StopDetection(DWORD reason)
{
    // The reason and flags are set before anything can fail, so a second Stop or a time-out close
    // behind the first can't start this again.
    m_endReason = reason;
    m_pollCountdown = -1;
    m_stopping = true;
    CModel* model = nullptr;
    CInterface* itf = nullptr;
    CBRILine* line = nullptr;
    HRESULT hr = Parts(model, itf, &line);
    if (FAILED(hr))
        return hr;
    if (m_request) {
        const HRESULT cancelled = model->CancelRequest(m_request, 1);
        m_request = 0;
        // If the cancel fails, the state ends at once with the reason already recorded.
        if (FAILED(cancelled)) {
            Finish();
            return 0;
        }
    }
    if (m_pDialog)
        m_pDialog->EnableStop(FALSE);
    hr = line->SetAutoDetect(AUTO_DETECT_START);
    if (SUCCEEDED(hr))
        hr = model->ConfigureInterface(itf);
    // Finish isn't called here: the state stays open under the wait cursor until the router
    // reports detection as done or disconnects. Polling is off by now, so those messages end it.
    if (hr == E_PENDING || SUCCEEDED(hr)) {
        if (!m_busy)
            WaitCursor(true);
        return hr == E_PENDING ? 0 : hr;
    }
    Finish();
    return 0;
}

HRESULT CAutoDetectingPState::OnMessage(DWORD, DWORD msg, LPARAM)
{
    CModel* model = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr))
        return hr;
    if (!model)
        return E_POINTER;
    switch (msg) {
    case MT_QORV_ROUTER_DISCONNECTED:
        if (m_ending)
            return 0;
        hr = model->CancelAllRequests(0);
        m_request = 0;
        if (SUCCEEDED(hr) && m_pDialog)
            m_pDialog->EnableStop(FALSE);
        // Replaces an earlier reason, such as a Stop, since the lost router matters more to the
        // claiming page.
        m_endReason = MT_QORV_ROUTER_DISCONNECTED;
        Finish();
        return hr;
    case MT_QORV_BRI_INTERFACE_AUTO_DETECTING:
        if (m_ending || m_stopping)
            return 0;  // late: detection is already being switched off
        // The router now runs detection, so the wait cursor goes and the user may stop it.
        m_endReason = 0;
        WaitCursor(false);
        return m_pDialog ? m_pDialog->EnableStop(TRUE) : 0;
    case MT_QORV_BRI_INTERFACE_AUTO_DETECTED: {
        if (m_ending)
            return 0;
        hr = model->CancelAllRequests(0);
        m_request = 0;
        if (SUCCEEDED(hr)) {
            CInterface* itf = nullptr;
            CBRILine* line = nullptr;
            AUTO_DETECT state = AUTO_DETECT_UNKNOWN;
            hr = Parts(model, itf, &line);
            if (SUCCEEDED(hr))
                hr = line->GetAutoDetect(state);
            // A reason already set is kept: after Stop, m_endReason is MT_AUTODETECT_STOP, and a
            // failed state on the line doesn't overwrite it.
            if (SUCCEEDED(hr) && state == AUTO_DETECT_FAILED && m_endReason == 0)
                m_endReason = MT_AUTODETECT_FAILED;
        }
        Finish();
        return hr;
    }
    case MT_GUI_TIMER: {
        if (m_ending)
            return 0;
        hr = m_pDialog ? m_pDialog->Step() : S_OK;
        // Repeated on each tick while busy, so the wait cursor comes back if something else
        // changed it.
        if (m_busy) {
            CWizardFrame* frame = nullptr;
            if (SUCCEEDED(GetWizardFrame(frame)) && frame)
                frame->SetWaitCursorOn();
        }
        // From 20, twenty ticks bring the count to 0 and the next one polls. A failed poll leaves
        // it at 0, which is why the following tick tries again; -1 matches neither branch.
        if (m_pollCountdown > 0) {
            --m_pollCountdown;
        } else if (m_pollCountdown == 0) {
            hr = Poll();
            if (SUCCEEDED(hr) && m_pollCountdown == 0)
                m_pollCountdown = kPollTicks;
        }
        return hr;
    }
    case MT_AUTODETECT_STOP:
    case MT_AUTODETECT_TIMEOUT:
        if (m_ending || m_stopping)
            return 0;
        // The message code itself becomes the end reason that OnExitState sends back.
        return StopDetection(msg);
    }
    return 1;
}

HRESULT CAutoDetectingPState::OnExitState(DWORD flags, ITLState** next)
{
    if (!next)
        return E_INVALIDARG;
    *next = nullptr;
    CWizardFrame* frame = nullptr;
    HRESULT hr = GetWizardFrame(frame);
    if (SUCCEEDED(hr) && frame) {
        frame->BringWindowToTop();
        if (m_pDialog && ::IsWindow(m_pDialog->m_hWnd))
            m_pDialog->ShowWindow(SW_HIDE);
        if (m_endReason != 0) {
            // The claimer starts as this state, and a page that claims the reason writes its own
            // pointer there. Only a changed pointer together with S_OK redirects the wizard to
            // that page.
            ITLState* claimer = this;
            if (SendMessageBack(this, m_endReason, reinterpret_cast<LPARAM>(&claimer)) == S_OK &&
                claimer != static_cast<ITLState*>(this))
                *next = claimer;
        }
        hr = CPopupState::OnExitState(flags, next);
    }
    // A read still outstanding is cancelled, so none is left running for a state that is no longer
    // active.
    if (m_request) {
        CModel* model = nullptr;
        if (SUCCEEDED(GetModel(model)) && model)
            model->CancelRequest(m_request, 0);
        m_request = 0;
    }
    m_pollCountdown = -1;
    // Messages that come in after leaving are ignored until OnEnterState clears the flag.
    m_ending = true;
    WaitCursor(false);
    return hr;
}
