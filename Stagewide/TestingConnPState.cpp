/*
 * Runs the connection test as a wizard step behind a pop-up. OnEnterState starts the run or waits
 * for the user, and OnMessage then turns the engine's reports into status texts, the timer into
 * dialog ticks and the verdict into an ending. Success goes through Finish, which lets the closing
 * animation play before the wizard moves on. Other endings go through WindDown and Stopped, which
 * hold the wizard until no request is outstanding, and then End. m_result carries the outcome to
 * OnExitState, which offers a failure to the earlier pages.
 */
#include "Stagewide/TestingConnPState.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Layer2Replace.h"
#include "Devstore/TestResults.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Bstr.h"
#include "Stagewide/TestingConnDlg.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/ResourceText.h"
#include "Widgetry/WizardFrame.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/StateTypes.h"
#include "Wizcore/StateWalk.h"

namespace {

constexpr DWORD MT_TESTDLG_SKIP = 500009;
constexpr DWORD MT_TESTDLG_CANCEL = 500010;
constexpr DWORD MT_PROGRESS_TIMEOUT = 500012;
// Also the neutral value of m_result and m_stopResult: no failure is left for another page to
// claim. A user's Stop or Skip and a timeout therefore wind down with it too.
constexpr DWORD kSuccess = MT_QORV_TEST_CONNECTION_SUCCESS;
// The router does not answer, or the test could not be run on it; the test took too long while the
// router sent nothing; the caption of both.
constexpr UINT kLostText = 4554, kTooLongText = 4556, kOtherRouterText = 4557, kTellCaption = 4555;
// "Stopping the test."
constexpr UINT kStoppingText = 4553;

}  // namespace

CTestingConnPState::~CTestingConnPState()
{
    if (m_pDialog) {
        // The state owns the dialog; its window has to go before the object that handles the
        // window's messages.
        if (::IsWindow(m_pDialog->m_hWnd))
            m_pDialog->DestroyWindow();
        delete m_pDialog;
    }
}

HRESULT CTestingConnPState::OnInit(DWORD initFlags)
{
    m_restored = (initFlags & INIT_RESTORED) != 0;
    CWizardFrame* frame = nullptr;
    HRESULT hr = GetWizardFrame(frame);
    if (FAILED(hr))
        return hr;
    // The dialog is created once and only hidden on exit, so a repeated OnInit keeps the existing
    // one.
    if (!m_pDialog) {
        m_pDialog = new (std::nothrow) CTestingConnDlg(frame);
        if (!m_pDialog || !m_pDialog->Create(CTestingConnDlg::IDD, frame)) {
            delete m_pDialog;
            m_pDialog = nullptr;
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

HRESULT CTestingConnPState::Connection(CLayer2Node*& node)
{
    node = nullptr;
    DWORD_PTR value = 0;
    const HRESULT hr = GetData(STATE_DATA_LAYER2_NODE, &value);
    if (FAILED(hr))
        return hr;
    node = reinterpret_cast<CLayer2Node*>(value);
    return node ? S_OK : E_POINTER;
}

// Picks the skip name by the connection's present destination type. For any other type, or when
// the lookup fails, the name loaded last stays in force.
void CTestingConnPState::ChooseSkipName()
{
    CLayer2Node* node = nullptr;
    DEST_TYPE dest{};
    if (FAILED(Connection(node)) || FAILED(node->GetDestinationType(&dest)))
        return;
    if (dest == DEST_ISP)
        LoadSkipName(9042);
    else if (dest == DEST_RCN)
        LoadSkipName(9043);
}

HRESULT CTestingConnPState::IsSkippable(int* skippable)
{
    ChooseSkipName();
    return CPopupState::IsSkippable(skippable);
}

HRESULT CTestingConnPState::OnSetStateUnskippable()
{
    ChooseSkipName();
    return CPopupState::OnSetStateUnskippable();
}

HRESULT CTestingConnPState::OnRegisterStateForSkipping(BSTR* name, int* registered)
{
    if (!name || !registered)
        return E_POINTER;
    *name = platform::AllocBstrFromUtf8(widgetry::LoadText(9042).View());
    if (!*name)
        return E_OUTOFMEMORY;
    *registered = 1;
    // The out parameter can carry only one name, but ChooseSkipName may pick either, so the second
    // is registered directly. Failing to allocate it does not fail the call.
    if (StateMachine())
        if (BSTR rcn = platform::AllocBstrFromUtf8(widgetry::LoadText(9043).View()))
            StateMachine()->RegisterSkippableStateName(rcn, 1);  // takes the text
    return S_OK;
}

HRESULT CTestingConnPState::OnEnterState(DWORD flags, ITLState** next)
{
    if (!next)
        return E_INVALIDARG;
    *next = nullptr;
    // The wizard started again on this page: nothing goes to the router before the user's Start.
    const bool resumed = m_restored && (flags & TRANSITION_JUMP);
    // Cleared on the first entry, whatever its direction, so a later jump to this page starts the
    // test at once.
    m_restored = false;
    if (flags & TRANSITION_BACKWARD)
        return 1;
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr))
        return hr;
    if (!model)
        return E_POINTER;
    DWORD device = 0;
    hr = model->GetDeviceType(&device);
    if (hr == S_FALSE || device == DEVICE_TYPE_FILE)
        return 1;
    CKVTSettings* kvt = nullptr;
    int skipAll = 0;
    if (SUCCEEDED(model->GetRouterData(&data)) && data && SUCCEEDED(data->GetKVTSettings(&kvt)) && kvt)
        kvt->GetSkipTestInSetupAndTest(&skipAll);
    // OnMessage sets this flag on Skip All Testing, so the tests of further connections are passed
    // over as well.
    if (skipAll)
        return 1;

    CLayer2Node* node = nullptr;
    if (FAILED(hr = Connection(node)))
        return hr;
    // Set before StartRun, so that a result from an earlier visit cannot be offered to the other
    // pages on exit.
    m_result = kSuccess;
    m_phase = 0;
    m_waiting = resumed;
    if (!resumed && FAILED(hr = StartRun(model, node)))
        return hr;
    CWizardFrame* frame = nullptr;
    if (m_pDialog) {
        if (resumed)
            m_pDialog->WaitForStart();
        if (SUCCEEDED(GetWizardFrame(frame)) && frame)
            frame->PopUpWindow(m_pDialog);
    }
    int undecided = 0;
    if (FAILED(hr = node->GetDunnoEncaps(&undecided)))
        return hr;
    // While the encapsulation is undecided the test may not be skipped: its outcome is what clears
    // this flag, in OnMessage or SwitchToPPP.
    if (m_pDialog)
        m_pDialog->EnableSkipAll(undecided);
    return CPopupState::OnEnterState(flags, next);
}

HRESULT CTestingConnPState::StartRun(CModel* model, CLayer2Node* node)
{
    node->SetSkipTest(0);
    CInterface* itf = nullptr;
    INTERFACE_TYPE kind{};
    HRESULT hr = node->GetParent(&itf);
    if (FAILED(hr) || !itf || FAILED(hr = itf->GetType(&kind)))
        return FAILED(hr) ? hr : E_POINTER;
    CLayer3Node* l3 = nullptr;
    if (kind == INTERFACE_BRI && SUCCEEDED(node->GetLayer3Node(&l3, LAYER_3_IP)) && l3)
        if (auto* ip = dynamic_cast<CIPNode*>(l3))
            ip->SetIPNegotiatedEnabled(1);
    // E_PENDING counts as started, since the outcome arrives later as messages. On a real failure
    // m_waiting and m_running stay as they were, so a waiting pop-up can be started again.
    hr = model->TestConnection(node, nullptr);
    if (FAILED(hr) && hr != E_PENDING)
        return hr;
    m_waiting = false;
    m_running = true;
    m_lost = 0;
    m_otherRouter = false;
    if (m_pDialog) {
        m_pDialog->Start(kBudget, 1);
        LAYER_2_TYPE type{};
        node->GetType(&type);
        // The interface kind wins over the link type: PPP on a BRI interface shows row 2, not row
        // 0. Row 3 stands for everything not listed.
        int row = 3;
        if (kind == INTERFACE_BRI || kind == INTERFACE_BRI_LEASED)
            row = 2;
        else if (type == LAYER_2_PPP || type == LAYER_2_HDLC)
            row = 0;
        else if (type == LAYER_2_FRAME_RELAY)
            row = 1;
        m_pDialog->SetAnimation(row);
    }
    return S_OK;
}

// The last step of every ending but success. m_running falls before the requests are cancelled, so
// reports the cancelling causes are dropped by OnMessage, and m_result is set before the move is
// sent because OnExitState reads it.
void CTestingConnPState::End(CModel* model, DWORD result, DWORD move)
{
    m_running = false;
    m_lost = 0;
    if (model)
        model->CancelAllRequests(0);
    if (m_pDialog)
        m_pDialog->Reset();
    m_result = result;
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, move, 0, 0);
}

void CTestingConnPState::Stop(CModel* model, DWORD move)
{
    WindDown(model, move, kSuccess, 0);
}

// Starts an ending that may have to wait. m_stopping is set before the cancel, so later messages
// take the winding-down branch of OnMessage. The direct call to Stopped ends at once when nothing
// is outstanding; otherwise the timer calls it again until the count is 0.
void CTestingConnPState::WindDown(CModel* model, DWORD move, DWORD result, UINT told)
{
    m_running = m_waiting = false;
    m_stopping = move;
    m_stopResult = result;
    m_told = told;
    // a session the test did not open is no session the test lost
    m_hadSession = model && model->IsConnected() == S_OK;
    if (model)
        model->CancelAllRequests(0);
    if (m_pDialog)
        m_pDialog->PuttingBack(kStoppingText);
    Stopped(model);
}

void CTestingConnPState::Stopped(CModel* model)
{
    if (!m_stopping || (model && model->GetOutstandingRequests() > 0))
        return;
    const DWORD move = m_stopping;
    // Cleared before Tell, because a message box runs its own message loop: a timer tick handled
    // there would otherwise enter Stopped again and end the test twice.
    m_stopping = 0;
    // Lost means either a reported failure or disconnection, or a session that was open when the
    // wind-down began and is gone now. If Stop is pressed without a session, the second part stays
    // false and no loss is told.
    const bool lost = !m_otherRouter && (m_lost != 0 || (m_hadSession && model && model->IsConnected() != S_OK));
    if (!lost) {
        if (m_told)
            Tell(m_told);
        End(model, m_stopResult, move);
        return;
    }
    // the page the wizard goes back to may not be one that tells it
    Tell(kLostText);
    // A loss overrides the requested move: even after Skip All the wizard goes back. A failure
    // already found is kept as the result; the neutral value becomes a disconnection.
    End(model, m_stopResult != kSuccess ? m_stopResult : MT_QORV_ROUTER_DISCONNECTED, MT_WIZARD_BACK);
}

void CTestingConnPState::Tell(UINT text)
{
    CWizardFrame* frame = nullptr;
    if (FAILED(GetWizardFrame(frame)) || !frame)
        return;
    frame->MessageBox(widgetry::LoadText(text).GetString(), widgetry::LoadText(kTellCaption).GetString(),
                      MB_OK | MB_ICONEXCLAMATION);
}

// The pop-up stays up here: Complete only begins the closing frames, and the move to the next page
// is sent by the timer branch of OnMessage when they are over. Without a dialog the move goes out
// at once.
void CTestingConnPState::Finish(CModel* model)
{
    m_running = false;
    if (model)
        model->CancelAllRequests(0);
    m_result = kSuccess;
    if (m_pDialog)
        m_pDialog->Complete();
    else
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_NEXT, 0, 0);
}

HRESULT CTestingConnPState::SwitchToPPP(CModel*, CLayer2Node* node)
{
    HRESULT hr = node->SetDunnoEncaps(0);
    if (FAILED(hr))
        return hr;
    CInterface* itf = nullptr;
    int count = 0;
    if (FAILED(hr = node->GetParent(&itf)) || !itf || FAILED(hr = itf->GetNumberOfLayer2Nodes(&count)))
        return FAILED(hr) ? hr : E_POINTER;
    // With more than one connection on the interface nothing is replaced; the 1 is no failure to
    // the caller.
    if (count > 1)
        return 1;
    CLayer2Node* replaced = node;
    if (FAILED(hr = CLayer2Replace::Replace(&replaced, nullptr, LAYER_2_PPP)))
        return hr;
    // The connection folder is the test's grandparent.
    ITLState* folder = Parent();
    ITLState* up = nullptr;
    if (folder && SUCCEEDED(folder->get_Parent(&up)) && up)
        folder = up;
    // Connection reads its node from this state data, so the replacement is stored before the
    // rebuild is broadcast. A failure here is still returned, but the broadcast goes out
    // regardless.
    if (folder)
        hr = folder->SetData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(replaced));
    ITLState* root = nullptr;
    if (StateMachine() && SUCCEEDED(StateMachine()->GetRootState(&root)) && root)
        BroadcastStateMessage(root, MT_STATE_REBUILD, 0);
    return hr;
}

// Keeps the reported steps in order: m_phase holds the step expected next, and a report that does
// not match is ignored unless "any" is set. For frame relay, the configured report at phase 0
// expects the encapsulation step, which shows 4535 and expects the DLCI step, which shows 4536. A
// repeated encapsulation report then changes nothing. With "fast" the animation speeds up and the
// text is unused.
void CTestingConnPState::Phase(DWORD required, DWORD next, UINT text, bool fast, bool any)
{
    if (!any && m_phase != required)
        return;
    m_phase = next;
    if (!m_pDialog)
        return;
    if (fast)
        m_pDialog->SetFastForward();
    else
        m_pDialog->SetStatusText(text);
}

HRESULT CTestingConnPState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    CKVTSettings* kvt = nullptr;
    CLayer2Node* node = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr))
        return hr;
    if (!model)
        return E_POINTER;
    if (FAILED(hr = model->GetRouterData(&data)) || FAILED(hr = data->GetKVTSettings(&kvt)) ||
        FAILED(hr = Connection(node)))
        return hr;

    if (m_stopping) {
        // the request winds down: the wizard moves once it has, and a lost router is told here
        if (msg == MT_QORV_ROUTER_DISCONNECTED || msg == MT_QORV_TEST_CONNECTION_FAIL)
            m_lost = msg;
        if (msg == MT_GUI_TIMER || msg == MT_QORV_ROUTER_DISCONNECTED || msg == MT_QORV_TEST_CONNECTION_FAIL ||
            msg == MT_QORV_TEST_CONNECTION_SUCCESS)
            Stopped(model);
        return msg == MT_GUI_TIMER || msg == MT_TESTDLG_CANCEL || msg == MT_TESTDLG_SKIP ? 0 : 1;
    }
    if (msg == MT_GUI_TIMER) {
        if (!m_pDialog)
            return 0;
        // Read before Tick, which clears the completing flag on the very tick that returns
        // S_FALSE; read afterwards, the end would be missed and the wizard would stay here.
        const bool completing = m_pDialog->Completing();
        hr = m_pDialog->Tick();
        if (completing && hr == S_FALSE)
            CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_NEXT, 0, 0);
        return completing ? 0 : hr;
    }
    // Has to be tested before the Stop branch below, because both meanings of the button send the
    // same message.
    if (msg == MT_TESTDLG_CANCEL && IsPoppedUp() && m_waiting) {
        // the button reads Start Test while the test waits
        if (FAILED(hr = StartRun(model, node)))
            return hr;
        return 0;
    }
    if (msg == MT_TESTDLG_CANCEL && IsPoppedUp()) {
        // Stop always ends the pop-up, also while it closes.
        node->SetSkipTest(0);
        // During the closing frames this also calls off the move to the next page, since
        // PuttingBack resets the dialog and its completing flag.
        Stop(model, MT_WIZARD_BACK);
        return 0;
    }
    if (msg == MT_TESTDLG_SKIP && IsPoppedUp() && (m_running || m_waiting)) {
        // Two marks: one on this connection, one in the settings for the tests to come. StartRun
        // and Stop clear the first again.
        node->SetSkipTest(1);
        kvt->SetSkipTestInSetupAndTest(1);
        Stop(model, MT_WIZARD_NEXT);
        return 0;
    }
    switch (msg) {
    case MT_QORV_TEST_CONNECTION_SUCCESS:
    case MT_QORV_TEST_CONNECTION_FAIL:
    case MT_QORV_ROUTER_DISCONNECTED:
    case MT_PROGRESS_TIMEOUT:
    case MT_TESTDLG_SKIP:
    case MT_QORV_PPP_NODE_CONFIGURED:
    case MT_QORV_FRAME_RELAY_NODE_CONFIGURED:
    case MT_QORV_HDLC_NODE_CONFIGURED:
    case MT_QORV_BRI_INTERFACE_CONFIGURED:
    case MT_QORV_VERIFYING_ISDN_PHONE_NUMBERS:
    case MT_QORV_VERIFYING_FR_ENCAPSULATION:
    case MT_QORV_VERIFYING_FR_DLCI:
    case MT_QORV_VERIFYING_PPP_ENCAPSULATION:
    case MT_QORV_VERIFYING_USER_NAME:
    case MT_QORV_VERIFYING_PASSWORD:
    case MT_QORV_VERIFYING_HDLC_ENCAPSULATION:
    case MT_QORV_VERIFYING_CONNECTION:
    case MT_QORV_VERIFYING_USER_NAME_PASSWORD:
    case MT_QORV_TESTING_COMPLETED:
        if (!m_running)
            return 0;  // the run has ended: a late message changes nothing
        break;
    case MT_MODEL_ROUTER_NOT_CONNECTED:
        // another router answers where the router was: the session closed with nothing of the test
        // on it, and the test's failure that follows is no loss
        if (!m_running || param != NCR_OTHER_ROUTER)
            return 1;
        // Set before WindDown, which may reach Stopped within the same call; there it keeps this
        // ending from being told as a lost router.
        m_otherRouter = true;
        WindDown(model, MT_WIZARD_BACK, MT_QORV_TEST_CONNECTION_FAIL, kOtherRouterText);
        return 0;
    default:
        return 1;
    }

    switch (msg) {
    case MT_QORV_TEST_CONNECTION_SUCCESS: {
        // The success message only says that the test ran to its end; the verdict is taken from
        // the results stored for the node in param.
        unsigned long r = 0;
        if (FAILED(hr = data->CheckTestResults(reinterpret_cast<CLayer2Node*>(param), &r)))
            return hr;
        if (r == kSuccess) {
            node->SetDunnoEncaps(0);
            Finish(model);
        } else if (r == MT_TEST_ENCAPSULATION_FAILED) {
            // A failed encapsulation counts as settled by PPP, so the run finishes as a success
            // even if the switch fails. The 1 for an interface with several connections becomes 0
            // here.
            hr = SwitchToPPP(model, node);
            Finish(model);
            return FAILED(hr) ? hr : 0;
        } else {
            // the page that claims the failure tells it
            WindDown(model, MT_WIZARD_BACK, r, 0);
        }
        return 0;
    }
    case MT_QORV_TEST_CONNECTION_FAIL:
    case MT_QORV_ROUTER_DISCONNECTED:
        // Makes Stopped take its lost-router path, which tells the user, while msg remains the
        // result offered on exit.
        m_lost = msg;
        WindDown(model, MT_WIZARD_BACK, msg, 0);
        return 0;
    case MT_PROGRESS_TIMEOUT:
        // the budget ends only after the router has sent nothing for a while: told, and the wizard
        // goes back once what the test changed is put back
        WindDown(model, MT_WIZARD_BACK, kSuccess, kTooLongText);
        return 0;
    case MT_TESTDLG_SKIP:
        return 0;
    case MT_QORV_PPP_NODE_CONFIGURED:
        Phase(0, MT_QORV_VERIFYING_PPP_ENCAPSULATION, 0, true);
        return 0;
    case MT_QORV_FRAME_RELAY_NODE_CONFIGURED:
        Phase(0, MT_QORV_VERIFYING_FR_ENCAPSULATION, 0, true);
        return 0;
    case MT_QORV_HDLC_NODE_CONFIGURED:
        Phase(0, MT_QORV_VERIFYING_HDLC_ENCAPSULATION, 0, true);
        return 0;
    case MT_QORV_BRI_INTERFACE_CONFIGURED:
        Phase(MT_QORV_BRI_INTERFACE_CONFIGURED, MT_QORV_VERIFYING_CONNECTION, 0, true);
        return 0;
    case MT_QORV_VERIFYING_ISDN_PHONE_NUMBERS:
        Phase(0, MT_QORV_BRI_INTERFACE_CONFIGURED, 4532, false);
        return 0;
    case MT_QORV_VERIFYING_FR_ENCAPSULATION:
        Phase(MT_QORV_VERIFYING_FR_ENCAPSULATION, MT_QORV_VERIFYING_FR_DLCI, 4535, false);
        return 0;
    case MT_QORV_VERIFYING_FR_DLCI:
        Phase(MT_QORV_VERIFYING_FR_DLCI, MT_QORV_TESTING_COMPLETED, 4536, false);
        return 0;
    // Accepted in any phase, as is the HDLC step, so a test that turns to another encapsulation
    // midway still shows it; the user name step is then expected next.
    case MT_QORV_VERIFYING_PPP_ENCAPSULATION:
        Phase(0, MT_QORV_VERIFYING_USER_NAME, 4537, false, true);
        return 0;
    case MT_QORV_VERIFYING_USER_NAME:
        Phase(MT_QORV_VERIFYING_USER_NAME, MT_QORV_VERIFYING_PASSWORD, 4538, false);
        return 0;
    case MT_QORV_VERIFYING_PASSWORD:
        Phase(MT_QORV_VERIFYING_PASSWORD, MT_QORV_TESTING_COMPLETED, 4539, false);
        return 0;
    case MT_QORV_VERIFYING_HDLC_ENCAPSULATION:
        Phase(0, MT_QORV_TESTING_COMPLETED, 4540, false, true);
        return 0;
    case MT_QORV_VERIFYING_CONNECTION:
        Phase(MT_QORV_VERIFYING_CONNECTION, MT_QORV_VERIFYING_USER_NAME_PASSWORD, 4533, false);
        return 0;
    case MT_QORV_VERIFYING_USER_NAME_PASSWORD:
        Phase(MT_QORV_VERIFYING_USER_NAME_PASSWORD, MT_QORV_TESTING_COMPLETED, 4534, false);
        return 0;
    }
    return 0;
}

HRESULT CTestingConnPState::OnExitState(DWORD flags, ITLState** next)
{
    if (!next)
        return E_INVALIDARG;
    ChooseSkipName();
    // With all three cleared, reports that arrive after the page is left neither move the wizard
    // nor restart a wind-down.
    m_running = false;
    m_waiting = false;
    m_stopping = 0;
    CWizardFrame* frame = nullptr;
    HRESULT hr = GetWizardFrame(frame);
    if (FAILED(hr))
        return hr;
    if (frame)
        frame->BringWindowToTop();
    if (m_pDialog && ::IsWindow(m_pDialog->m_hWnd)) {
        m_pDialog->Reset();
        m_pDialog->ShowWindow(SW_HIDE);
    }
    if (m_result != kSuccess) {
        // The earlier states are offered the failure with the address of claimer. One that answers
        // S_OK and puts itself there becomes the next page; if claimer is still this state, no
        // page is chosen here.
        ITLState* claimer = this;
        if (SendMessageBack(this, m_result, reinterpret_cast<LPARAM>(&claimer)) == S_OK &&
            claimer != static_cast<ITLState*>(this))
            *next = claimer;
        else
            *next = nullptr;
        if (frame && FAILED(hr = frame->SetJumpButtonInfo(4529, reinterpret_cast<DWORD_PTR>(static_cast<ITLState*>(this)))))
            return hr;
    }
    return CPopupState::OnExitState(flags, next);
}
