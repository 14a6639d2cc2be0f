/*
 * Follows one router's session from login to loss. OnInit makes the model, the router info message
 * starts the login, and connection messages are passed to the view. When a connected session is
 * lost, the user is asked about reconnecting, and the answer leads to a new login or to closing
 * the child window. Four flags keep these steps apart, because messages can arrive while a login
 * is still running and the old session's requests may end before or after the answer.
 */
#include "Watchcore/MonitorBaseState.h"

#include "Cmdengine/QorvMessages.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Parcelo/MessageTarget.h"
#include "Watchcore/MonitorIds.h"
#include "Watchcore/MonitorModule.h"
#include "Window/App.h"
#include "Window/MessageQueue.h"
#include "Wizcore/ITLApplication.h"
#include "Wizcore/ITLStateMachine.h"

#include <new>

_CMonitorBaseState::~_CMonitorBaseState()
{
    delete m_pModel;
    // Cleared before the child frame is told to close: SendMessage runs the frame's handler before
    // it returns, and that handler must not find a deleted model here.
    m_pModel = nullptr;
    if (m_pChildFrame && ::IsWindow(m_pChildFrame->GetSafeHwnd()))
        m_pChildFrame->SendMessage(WM_MON_FORCE_CLOSE, 0, 0);
}

HRESULT _CMonitorBaseState::OnCommand(DWORD) { return S_FALSE; }
HRESULT _CMonitorBaseState::OnUpdateCommandUI(CCmdUI*) { return S_FALSE; }
HRESULT _CMonitorBaseState::OnGetStateInfo(CMultiDocTemplate**, DWORD*) { return E_FAIL; }

HRESULT _CMonitorBaseState::OnSetState(DWORD_PTR frame, DWORD_PTR view)
{
    m_pChildFrame = reinterpret_cast<CWnd*>(frame);
    m_pView = reinterpret_cast<CWnd*>(view);
    return S_OK;
}

// OnInit returns this failure before it makes a model, so a state has to supply its own version
// numbers to start.
HRESULT _CMonitorBaseState::OnGetMinimumQorvVersion(DWORD*, DWORD*, DWORD*) { return E_FAIL; }
BOOL _CMonitorBaseState::IsConnected() { return m_bConnected; }

HRESULT _CMonitorBaseState::GetUserInfoFromMainState()
{
    if (!m_pMainState || !m_pModel)
        return E_UNEXPECTED;
    return m_pMainState->GetUserInfo(m_pModel);
}

// Returns 0 to go on and 1 to give up. Since 1 is a success code, FAILED does not catch it and the
// caller must test for it. A state that was never connected gets 0 without a question.
HRESULT _CMonitorBaseState::AskForReconnect()
{
    if (!m_bConnected)
        return 0;
    if (!m_pModel)
        return E_UNEXPECTED;
    CRouterData* data = nullptr;
    HRESULT hr = m_pModel->GetRouterData(&data);
    if (FAILED(hr))
        return hr;
    if (!data)
        return E_UNEXPECTED;
    char name[256] = {};
    hr = data->GetRouterName(name, sizeof name);
    if (FAILED(hr))
        return hr;
    const int answer = watchcore::MessageBoxIds(nullptr, 3704, 3200, MB_YESNO);
    return answer == IDYES ? 0 : 1;
}

HRESULT _CMonitorBaseState::AbortState()
{
    // Posted rather than sent, so the caller, which may be deep in a message handler of this
    // state, can return before the child is closed.
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_MON_CLOSE_CHILD, reinterpret_cast<WPARAM>(m_pChildFrame), 0);
    return S_OK;
}

// ---- the default child ----

HRESULT CMonitorStateBase::OnInit(DWORD)
{
    DWORD major = 0, minor = 0, release = 0;
    HRESULT hr = OnGetMinimumQorvVersion(&major, &minor, &release);
    if (FAILED(hr))
        return hr;
    // Each router's model and pages form a message group of their own.
    SetMessageGroup(CMessageTarget::NewGroup());
    // The model is built with the group set just above, so that step has to come first.
    m_pModel = new (std::nothrow) CModel(GetMessageGroup(), major, minor, release, nullptr);
    if (!m_pModel)
        return E_OUTOFMEMORY;
    // Linking the model to the application is optional: if a step fails, the rest is skipped and
    // OnInit still succeeds.
    if (ITLStateMachine* machine = StateMachine()) {
        IUnknown* unknown = nullptr;
        if (SUCCEEDED(machine->get_Application(&unknown)) && unknown) {
            ITLApplication* app = nullptr;
            if (SUCCEEDED(unknown->QueryInterface(IID_ITLApplication, reinterpret_cast<void**>(&app))) && app) {
                if (ITLModel* model = m_pModel->GetModel()) {
                    model->put_Application(app);
                }
                app->Release();
            }
            unknown->Release();
        }
    }
    // The monitor's connections leave the recorded routers as they are.
    m_pModel->SaveNewRouterInfo(FALSE);
    // A lost session is asked about (AskForReconnect); a reading never opens a new one.
    m_pModel->ReopenLostSession(FALSE);
    return S_OK;
}

void CMonitorStateBase::PostLostSession()
{
    // The task holds a bare this pointer, so this reference keeps the state alive until the task
    // has run and released it.
    AddRef();
    window::MessageQueue::ForThisThread()->PostTask([this] {
        HandleLostSession();
        Release();
    });
}

void CMonitorStateBase::HandleLostSession()
{
    // A loss during a login is only noted here; Login posts it again once the user information
    // call has returned, so the question does not come up over the login's own dialogs.
    if (m_bInLogin) {
        m_bLossWaiting = TRUE;
        return;
    }
    // The window went meanwhile: nothing to ask about.
    if (!m_pChildFrame || !::IsWindow(m_pChildFrame->GetSafeHwnd()))
        return;
    // The view stops its work on the lost session first.
    if (m_pView && ::IsWindow(m_pView->GetSafeHwnd()))
        m_pView->SendMessage(WM_MON_ROUTER_NOT_READY, reinterpret_cast<WPARAM>(m_pModel), MON_NOT_READY_SESSION_LOST);
    // A failure or a 1 closes the child. Otherwise, if the old session's requests are still
    // ending, the login waits for MT_MODEL_ALL_REQUESTS_COMPLETE; if they have already ended, it
    // starts at once.
    const HRESULT hr = AskForReconnect();
    if (FAILED(hr) || hr == 1)
        AbortState();
    else if (m_bSessionEnding)
        m_bLoginWaiting = TRUE;
    else
        Login();
}

void CMonitorStateBase::Login()
{
    m_bInLogin = TRUE;
    const HRESULT hr = GetUserInfoFromMainState();
    m_bInLogin = FALSE;
    // The noted loss is taken and cleared before the result is judged. It is posted only after a
    // successful login, because after a failure or S_FALSE the child is closing anyway.
    const BOOL lost = m_bLossWaiting;
    m_bLossWaiting = FALSE;
    if (FAILED(hr) || hr == S_FALSE)
        AbortState();
    else if (lost)
        PostLostSession();
}

HRESULT CMonitorStateBase::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    switch (msg) {
    case MT_MODEL_ROUTER_INFO: {
        if (auto* info = reinterpret_cast<RTR_INFO*>(param)) {
            // Cleared first, so a sender without IMonitorState leaves it null;
            // GetUserInfoFromMainState then returns E_UNEXPECTED and Login closes the child.
            m_pMainState = nullptr;
            if (info->pSenderState) {
                IMonitorState* main = nullptr;
                if (SUCCEEDED(info->pSenderState->QueryInterface(IID_IMonitorState, reinterpret_cast<void**>(&main))) &&
                    main) {
                    m_pMainState = main;  // not counted: the root outlives its children
                    main->Release();
                }
            }
            if (m_pModel)
                m_pModel->NewRouter(info, TRUE);
        }
        Login();
        return S_OK;
    }
    case MT_MODEL_ROUTER_CONNECTED:
        m_bConnected = TRUE;
        // Ends the handling of the previous loss, so that the next disconnection is taken up
        // again.
        m_bHandlingLoss = FALSE;
        if (m_pView && ::IsWindow(m_pView->GetSafeHwnd()))
            m_pView->SendMessage(WM_MON_ROUTER_READY, reinterpret_cast<WPARAM>(m_pModel), 0);
        return S_FALSE;
    case MT_MODEL_ROUTER_NOT_CONNECTED:
        if (m_pView && ::IsWindow(m_pView->GetSafeHwnd()))
            m_pView->SendMessage(WM_MON_ROUTER_NOT_READY, reinterpret_cast<WPARAM>(m_pModel), 0);
        return S_FALSE;
    case MT_MODEL_ALL_REQUESTS_COMPLETE:
        m_bSessionEnding = FALSE;
        // Set only if the user agreed to reconnect before the requests had ended. If they end
        // first, this is skipped and HandleLostSession logs in itself.
        if (m_bLoginWaiting) {
            m_bLoginWaiting = FALSE;
            // As for the question: the login's dialogs run after this message is handled.
            AddRef();
            window::MessageQueue::ForThisThread()->PostTask([this] {
                Login();
                Release();
            });
        }
        return S_FALSE;
    case MT_QORV_ROUTER_DISCONNECTED: {
        // Disconnections before the first connection, and repeats while one loss is being handled,
        // stop here, so each loss leads to one question.
        if (!m_bConnected || m_bHandlingLoss)
            return S_OK;
        m_bHandlingLoss = TRUE;
        // The model cancels every request of the lost session and announces when they have ended.
        m_bSessionEnding = TRUE;
        // Asked after this message is handled: the login's own connection messages must reach
        // the state while its dialogs run.
        PostLostSession();
        return S_OK;
    }
    default:
        return S_FALSE;
    }
}
