#include "Stageverify/SetupAndTestState.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/Qorv.h"
#include "Cmdengine/QorvMessages.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/DNSService.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/IPXRoutingService.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Parcelo/MessageTarget.h"
#include "Stageverify/SetupAndTestDlg.h"
#include "Stageverify/VerifyMessages.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/ResourceText.h"
#include "Widgetry/WizardFrame.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/StateTypes.h"
#include "Wizcore/StateWalk.h"

namespace {

constexpr DWORD kPassed = 15019;  // MT_QORV_TEST_CONNECTION_SUCCESS, the neutral result
constexpr int kSendBudget = 180, kFirstBudget = 180, kSecondBudget = 120, kRoutingBudget = 180;
enum { kSend, kFirst, kSecond, kRouting };
// Help texts of a run that stopped: a command the router refused (its line follows), a login the
// router refused, a setup step that failed without losing the session.
constexpr UINT kRefusedHelp = 9012, kLoginRefusedHelp = 9013, kNotCompletedHelp = 9014, kLostHelp = 9006;
// Help of a run that stopped before it read what the router holds whole.
constexpr UINT kTooLongHelp = 9016;
// Help of a run that held a value or a line back unsent (the setting or the line's start follows).
constexpr UINT kUnsentHelp = 9017;
// Help of a run whose router answered and then fell silent: the words the connect pop-up uses.
constexpr UINT kSilentHelp = 9015;
// Help of a run that found another router where its router was, and left it alone.
constexpr UINT kOtherRouterHelp = 9019;
// Help of a connection test that failed where no page of the setup takes the failure.
constexpr UINT kTestFailedHelp = 9018;
// MT_MODEL_ROUTER_NOT_CONNECTED's parameter when the login found no router to connect to.
constexpr LPARAM kConnectFailed = 1;

// The router's first service of the type (services of a type are counted from 0).
template <class T>
T* ServiceOf(CRouterData* data, SERVICE_TYPE type)
{
    CService* service = nullptr;
    if (!data || FAILED(data->GetService(&service, type, 0)) || !service)
        return nullptr;
    return dynamic_cast<T*>(service);
}

}  // namespace

HRESULT CSetupAndTestState::OnInit(DWORD initFlags)
{
    m_bRestored = (initFlags & INIT_RESTORED) != 0;
    const HRESULT hr = CreateTopic(&m_pPage);
    if (hr == E_OUTOFMEMORY)
        return hr;
    if (m_pPage)
        m_pPage->SetBarRanges();
    ClearCountdowns();
    return 0;
}

HRESULT CSetupAndTestState::OnOKToSkip()
{
    CModel* model = nullptr;
    DWORD device = 0;
    return SUCCEEDED(GetModel(model)) && model && SUCCEEDED(model->GetDeviceType(&device)) &&
                   device == DEVICE_TYPE_FILE
               ? 1
               : 0;
}

int CSetupAndTestState::SetupComplete()
{
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    int complete = 0;
    if (SUCCEEDED(GetRouterData(data)) && data && SUCCEEDED(data->GetCurrentConnection(&cc)) && cc)
        cc->GetSetupAndTestComplete(&complete);
    return complete;
}

void CSetupAndTestState::Send(DWORD msg)
{
    CMessageTarget::SendMessageEx("SetupAndTestState", __LINE__, msg, 0, 0);
}

void CSetupAndTestState::ClearCountdowns()
{
    for (int& c : m_countdown)
        c = 0;
    FollowPhase();
}

void CSetupAndTestState::FollowPhase()
{
    int phase = -1;
    for (int i = 0; i < 4 && phase < 0; ++i)
        if (m_countdown[i] > 0)
            phase = i;
    if (phase == m_nClockPhase)
        return;
    m_nClockPhase = phase;
    if (phase < 0)
        m_clock.Stop();
    else
        m_clock.Start(m_countdown[phase]);
}

int CSetupAndTestState::Countdown(int index) const
{
    if (index < 0 || index >= 4)
        return 0;
    return index == m_nClockPhase && m_countdown[index] > 0 ? m_clock.Left() : m_countdown[index];
}

void CSetupAndTestState::CancelAll()
{
    CModel* model = nullptr;
    if (SUCCEEDED(GetModel(model)) && model)
        model->CancelAllRequests(0);
}

HRESULT CSetupAndTestState::OnEnterState(DWORD flags, ITLState**)
{
    // The wizard started again on this page: nothing goes to the router before the user's Start.
    // A page shown before it since the start (one naming this page as its next) is no start again.
    ITLState* shown = nullptr;
    const bool first = !StateMachine() || FAILED(StateMachine()->GetCurrentState(&shown)) || !shown;
    const bool resumed = m_bRestored && (flags & TRANSITION_JUMP) && first;
    m_bRestored = false;
    if (OnOKToSkip() != 0)
        return 1;
    if (!m_pPage)
        return E_FAIL;
    for (int row : {2, 3, 4})
        m_pPage->ShowRow(row, false);
    m_pFirstWan = m_pSecondWan = nullptr;
    m_bNeedRoutingTest = m_bNeedIpxSearch = 0;
    m_dwResult = kPassed;

    CModel* model = nullptr;
    CRouterData* data = nullptr;
    if (SUCCEEDED(GetModel(model)) && model && SUCCEEDED(model->GetRouterData(&data)) && data) {
        data->GetSkipAllTests(&m_bSkipAllTests);
        CTemplateFileParser* parser = nullptr;
        const int complete = SUCCEEDED(model->GetTFP(&parser)) ? 0 : SetupComplete();
        int wans = 0;
        data->get_NumberOfWANInterfaces(&wans);
        int isp = 0, rcn = 0;
        for (int i = 0; i < wans; ++i) {
            CInterface* wan = nullptr;
            int nodes = 0;
            if (FAILED(data->GetWANInterface(i, &wan)) || !wan || FAILED(wan->GetNumberOfLayer2Nodes(&nodes)))
                continue;
            for (int n = 0; n < nodes; ++n) {
                CLayer2Node* node = nullptr;
                DEST_TYPE dest = DEST_NONE;
                if (SUCCEEDED(wan->GetLayer2Node(n, &node)) && node && SUCCEEDED(node->GetDestinationType(&dest))) {
                    isp += dest == DEST_ISP;
                    rcn += dest == DEST_RCN;
                }
            }
            if (nodes < 1 || (m_pFirstWan && m_pSecondWan))
                continue;
            char name[129] = {};
            wan->GetInterfaceString(name, sizeof name);
            if (!m_pFirstWan) {
                m_pFirstWan = wan;
                m_pPage->SetFirstWanLabel(name);
            } else {
                m_pSecondWan = wan;
                m_pPage->SetSecondWanLabel(name);
            }
        }
        UINT label = 6033;
        int mode = 0;
        if (wans > 0) {
            if (isp > 0) {
                if (isp == 1 && rcn == 1) {
                    label = 6034;
                    mode = 2;
                }
            } else if (rcn == 1) {
                label = 6032;
                mode = 1;
            } else if (rcn == 2) {
                label = 6032;
                mode = 3;
            }
        }
        m_pPage->SetRoutingLabel(label);
        m_pPage->SetPictureMode(mode);

        int need = 0;
        if (auto* ipx = ServiceOf<CIPXRoutingService>(data, SERVICE_IPXROUTING))
            ipx->GetNeedSearchForStaticRoutes(&m_bNeedIpxSearch);
        if (auto* ip = ServiceOf<CIPRoutingService>(data, SERVICE_IPROUTING))
            ip->GetNeedSearchForStaticRoutes(&need);
        if (need || m_bNeedIpxSearch)
            m_bNeedRoutingTest = 1;
        if (auto* dns = ServiceOf<CDNSService>(data, SERVICE_DNS)) {
            char server[20] = {};
            CString target;
            if (SUCCEEDED(dns->GetDNSServer(server, sizeof server, 0)) && server[0] != '\0' &&
                SUCCEEDED(dns->GetDNSTestTarget(target)) && !target.IsEmpty() && isp > 0 &&
                !ServiceOf<CService>(data, SERVICE_FIREWALL))
                m_bNeedRoutingTest = 1;
        }
        if (!m_bSkipAllTests) {
            m_pPage->ShowRow(2, m_pFirstWan != nullptr);
            m_pPage->ShowRow(3, m_pSecondWan != nullptr);
            m_pPage->ShowRow(4, m_bNeedRoutingTest != 0);
        }
        if ((flags & TRANSITION_FORWARD) && !complete && !resumed)
            StartRun();
    }
    if (resumed)
        m_pPage->ResetRun(true);
    if (flags & TRANSITION_BACKWARD)
        m_pPage->ResetRun(false);
    ShowTopic(true);
    return 0;
}

void CSetupAndTestState::SetTested(int tested)
{
    ITLState* parent = nullptr;
    if (SUCCEEDED(get_Parent(&parent)) && parent)
        parent->SetData(STATE_DATA_SETUP_TESTED, static_cast<DWORD_PTR>(tested));
    else
        SetData(STATE_DATA_SETUP_TESTED, static_cast<DWORD_PTR>(tested));
}

bool CSetupAndTestState::Queued(const std::function<HRESULT(DWORD*)>& request)
{
    DWORD handle = 0;
    m_bRequestOut = request(&handle) == E_PENDING;
    m_dwRequest = handle;
    return m_bRequestOut;
}

void CSetupAndTestState::StartRun()
{
    CModel* model = nullptr;
    if (FAILED(GetModel(model)) || !model || !m_pPage)
        return;
    m_dwResult = kPassed;
    m_nPassedTests = 0;
    m_bSessionLost = false;
    // Until this run ends well the router holds no finished setup, tested or not.
    SetTested(0);
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    if (SUCCEEDED(model->GetRouterData(&data)) && data && SUCCEEDED(data->GetCurrentConnection(&cc)) && cc)
        cc->SetSetupAndTestComplete(0);
    m_pPage->BeginPhase(1);
    Queued([&](DWORD* handle) { return model->ConfigureRouter(handle); });
    m_countdown[kSend] = kSendBudget;
    m_pPage->StepAndShowRemaining(kSendBudget);
    m_countdown[kFirst] = kFirstBudget;
    m_countdown[kSecond] = kSecondBudget;
    m_countdown[kRouting] = kRoutingBudget;
    m_nClockPhase = -1;  // the send's budget starts now, also over a run under way
    FollowPhase();
}

void CSetupAndTestState::RoutingStep()
{
    m_countdown[kFirst] = m_countdown[kSecond] = 0;
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    if (m_bNeedRoutingTest && SUCCEEDED(GetModel(model)) && model && SUCCEEDED(model->GetRouterData(&data))) {
        CService* ip = ServiceOf<CService>(data, SERVICE_IPROUTING);
        // A test that cannot run counts as failed, never as passed.
        if (!ip || !Queued([&](DWORD* handle) { return model->TestService(ip, handle); })) {
            FailNeutrally(kLostHelp);
            return;
        }
        m_pPage->BeginPhase(4);
        m_pPage->StepAndShowRemaining(kRoutingBudget);
        return;
    }
    Complete();
}

void CSetupAndTestState::Complete()
{
    m_dwResult = kPassed;
    m_bRequestOut = false;
    // "tested" only when tests ran and passed: not after setup only, nor with nothing to test
    SetTested(!m_bSkipAllTests && m_nPassedTests > 0 ? 1 : 0);
    m_pPage->ShowCompleted();
    m_pPage->ResetRun(false);
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    if (SUCCEEDED(GetRouterData(data)) && data && SUCCEEDED(data->GetCurrentConnection(&cc)) && cc)
        cc->SetSetupAndTestComplete(1);
    ClearCountdowns();
    Send(MT_WIZARD_NEXT);
}

void CSetupAndTestState::FailNeutrally(UINT help)
{
    m_dwResult = kPassed;
    m_bRequestOut = false;
    m_pPage->DisplayHelpText(help, 1, 1);
    CancelAll();
    m_pPage->ResetRun(false);
    ClearCountdowns();
}

void CSetupAndTestState::StopRun(UINT help)
{
    // A command the router refused (with the router's words), or what the run held back unsent,
    // is named, whatever else the run's end looked like; and so is what the running router lacks
    // of an old form the run took back and could not put back.
    CModel* model = nullptr;
    CString refused, words, unsent, lacking;
    if (SUCCEEDED(GetModel(model)) && model && model->GetLacking(lacking) != S_OK)
        lacking.Empty();
    if (model && model->GetRefusedCommand(refused) == S_OK && !refused.IsEmpty()) {
        FailNeutrally(kRefusedHelp);
        if (model->GetRefusalWords(words) != S_OK)
            words.Empty();
        m_pPage->ShowRefusedCommand(refused, words, lacking);
        return;
    }
    if (model && model->GetUnsent(unsent) == S_OK && !unsent.IsEmpty()) {
        FailNeutrally(kUnsentHelp);
        m_pPage->ShowNamedHelp(kUnsentHelp, unsent, lacking);
        return;
    }
    FailNeutrally(help);
    if (!lacking.IsEmpty())
        m_pPage->ShowNamedHelp(help, CString(), lacking);
}

void CSetupAndTestState::FailTest(DWORD code)
{
    m_bRequestOut = false;
    CancelAll();
    m_pPage->ResetRun(false);
    ClearCountdowns();
    m_dwResult = code;
    Send(MT_WIZARD_BACK);
}

void CSetupAndTestState::Tick()
{
    FollowPhase();
    const int i = m_nClockPhase;
    if (i < 0)
        return;
    // a router that keeps answering is never cut off for lack of time; once its answers renewed
    // the budget, the time left is no bound and the page tells what was sent
    if (m_bRequestOut)
        m_clock.Renew();
    const int left = m_clock.Left();
    if (left > 0) {
        if (m_clock.Renewed())
            m_pPage->ShowCommandsSent(m_clock.CommandsSent());
        else
            m_pPage->StepAndShowRemaining(left);
        return;
    }
    m_countdown[i] = 0;
    if (i == kFirst) {
        FollowPhase();  // the first link test's budget only shows its time
        return;
    }
    m_pPage->ResetRun(true);
    ClearCountdowns();
    CancelAll();
    Send(MT_PROGRESS_TIMEOUT);
    m_pPage->DisplayHelpText(9008, 1, 1);
}

HRESULT CSetupAndTestState::OnMessage(DWORD group, DWORD msg, LPARAM param)
{
    const HRESULT hr = Handle(group, msg, param);
    FollowPhase();  // a step that ended starts the next one's budget at once
    return hr;
}

HRESULT CSetupAndTestState::Handle(DWORD, DWORD msg, LPARAM param)
{
    if (!m_pPage)
        return 1;
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    const bool reachable = SUCCEEDED(GetModel(model)) && model && SUCCEEDED(model->GetRouterData(&data)) && data;
    const bool running = m_countdown[kSend] || m_countdown[kFirst] || m_countdown[kSecond] || m_countdown[kRouting];
    switch (msg) {
    case MT_QORV_ROUTER_CONFIGURED:
        if (!running)
            return 0;
        m_dwResult = kPassed;
        m_countdown[kSend] = 0;
        if (m_bSkipAllTests) {
            Complete();
        } else if (m_pFirstWan) {
            m_pPage->BeginPhase(2);
            m_pPage->StepAndShowRemaining(kFirstBudget);
            if (!reachable || !Queued([&](DWORD* handle) { return model->TestInterface(m_pFirstWan, handle); }))
                FailNeutrally(kLostHelp);
        } else {
            RoutingStep();
        }
        return 0;
    case MT_QORV_TEST_INTERFACE_SUCCESS:
    case MT_QORV_TEST_INTERFACE_FAIL: {
        auto* wan = reinterpret_cast<CInterface*>(param);
        if (!running || !reachable || !wan || (wan != m_pFirstWan && wan != m_pSecondWan))
            return 0;
        unsigned long code = kPassed;
        if (FAILED(data->CheckTestResults(wan, &code)))
            code = kPassed;
        if (code != kPassed) {
            if (msg == MT_QORV_TEST_INTERFACE_SUCCESS) {
                CLayer2Node* node = nullptr;
                wan->GetTestingLayer2Node(&node);
                SetData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(node));
            }
            FailTest(code);
            return 0;
        }
        if (msg == MT_QORV_TEST_INTERFACE_FAIL)
            return 0;  // nothing named: the request's end stops the run
        m_dwResult = kPassed;
        ++m_nPassedTests;
        m_countdown[kFirst] = 0;
        if (wan == m_pFirstWan && m_pSecondWan) {
            m_pPage->BeginPhase(3);
            m_pPage->StepAndShowRemaining(kSecondBudget);
            if (!Queued([&](DWORD* handle) { return model->TestInterface(m_pSecondWan, handle); }))
                FailNeutrally(kLostHelp);
        } else {
            RoutingStep();
        }
        return 0;
    }
    case MT_QORV_DEFAULT_GATEWAY_PINGED: {
        if (!running || !reachable)
            return 0;
        m_dwResult = kPassed;
        int need = 0, routes = 0;
        auto* ip = ServiceOf<CIPRoutingService>(data, SERVICE_IPROUTING);
        if (ip && SUCCEEDED(ip->GetNeedSearchForStaticRoutes(&need)) && need &&
            SUCCEEDED(ip->GetNumberOfStaticRoutes(&routes)) && routes == 0) {
            FailNeutrally(9011);
            return 0;
        }
        ++m_nPassedTests;
        if (m_bNeedIpxSearch) {
            CService* ipx = ServiceOf<CService>(data, SERVICE_IPXROUTING);
            if (!ipx || !Queued([&](DWORD* handle) { return model->TestService(ipx, handle); }))
                FailNeutrally(kLostHelp);
        } else {
            Complete();
        }
        return 0;
    }
    case MT_QORV_IPX_ROUTE_SEARCH_SUCCEEDED: {
        if (!running || !reachable)
            return 0;
        int routes = 0, servers = 0;
        auto* ipx = ServiceOf<CIPXRoutingService>(data, SERVICE_IPXROUTING);
        if (ipx) {
            ipx->GetNumberOfStaticRoutes(&routes);
            ipx->GetNumberOfServers(&servers);
        }
        if (routes == 0)
            FailNeutrally(9009);
        else if (servers == 0)
            FailNeutrally(9010);
        else
            Complete();
        return 0;
    }
    case MT_QORV_DEFAULT_GATEWAY_NOT_PINGED:
        if (running)
            FailNeutrally(9007);
        return 0;
    case MT_MODEL_ROUTER_NOT_CONNECTED:
    case MT_QORV_ROUTER_DISCONNECTED:
    case MT_QORV_IPX_ROUTE_SEARCH_FAILED:
        if (!running)
            return 0;
        if (msg == MT_MODEL_ROUTER_NOT_CONNECTED && param == NCR_OTHER_ROUTER) {
            StopRun(kOtherRouterHelp);
            return 0;
        }
        // While the configuration is sent, the session closes itself after a step that failed
        // for another reason too, and its line reports the close as lost: the end of the request
        // tells which. A router the session could not connect to is plainly out of reach.
        if (msg != MT_QORV_IPX_ROUTE_SEARCH_FAILED && !(msg == MT_MODEL_ROUTER_NOT_CONNECTED && param == kConnectFailed) &&
            m_countdown[kSend] && m_bRequestOut) {
            m_bSessionLost = true;
            return 0;
        }
        // a session that was open and is lost: the router fell silent, it is not out of reach
        if (msg == MT_QORV_IPX_ROUTE_SEARCH_FAILED || (msg == MT_MODEL_ROUTER_NOT_CONNECTED && param == kConnectFailed))
            StopRun(kLostHelp);
        else
            StopRun(kSilentHelp);
        return 0;
    case MT_QORV_LOGIN_INVALID:
    case MT_QORV_ENABLE_PASSWORD_NOT_GOOD:
        // the router turned the session's credentials away: no cable to check
        if (running)
            FailNeutrally(kLoginRefusedHelp);
        return 0;
    case MT_MODEL_REQUEST_COMPLETE: {
        // The end of the run's current request: a failure that no message of the session named
        // stops the run at once instead of waiting out its budget.
        if (!running || !reachable || !m_bRequestOut || static_cast<DWORD>(param) != m_dwRequest)
            return 0;
        LONG result = S_OK;
        if (FAILED(model->GetRequestResult(m_dwRequest, &result)) || SUCCEEDED(result))
            return 0;
        m_bRequestOut = false;
        // cancelled: by the model when the session was lost, else by this page, which stopped
        if (result == E_ABORT && !m_bSessionLost)
            return 0;
        // the router fell silent, or a test could not run, or a step of the setup failed
        if (IsTooLong(result))
            StopRun(kTooLongHelp);
        else if (result == QORV_E_OTHER_ROUTER)
            StopRun(kOtherRouterHelp);
        else if (IsNoAnswer(result) || result == E_ABORT)
            StopRun(kSilentHelp);
        else
            StopRun(!m_countdown[kSend] ? kLostHelp : kNotCompletedHelp);
        return 0;
    }
    case MT_QORV_IPCP_ADDRESS_NOT_DISCOVERED: {
        if (!running)
            return 0;
        const HRESULT hr = SetData(STATE_DATA_LAYER2_NODE, static_cast<DWORD_PTR>(param));
        if (FAILED(hr))
            return hr;
        m_pPage->ResetRun(true);
        CancelAll();
        ClearCountdowns();
        m_dwResult = 500030;
        Send(MT_WIZARD_BACK);
        return 0;
    }
    case MT_TESTDLG_START:
        m_pPage->DisplayHelpText(9000, 0, 1);
        StartRun();
        return 0;
    case MT_TESTDLG_CANCEL:
        m_pPage->ResetRun(true);
        CancelAll();
        ClearCountdowns();
        return 0;
    case MT_GUI_TIMER:
        Tick();
        return 0;
    case MT_GUI_NEXT_BUTTON: {
        auto* next = reinterpret_cast<CWnd*>(param);
        if (!next)
            return 0;
        const bool busy = m_bSkipAllTests ? m_countdown[kSend] != 0 : running;
        next->EnableWindow(!busy && SetupComplete() ? TRUE : FALSE);
        return 0;
    }
    default:
        return 1;
    }
}

HRESULT CSetupAndTestState::OnExitState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    if (flags & (TRANSITION_BACKWARD | TRANSITION_NO_CHECK)) {
        CancelAll();
        if (m_pPage)
            m_pPage->ResetRun(true);
        ClearCountdowns();
    }
    if (m_dwResult == kPassed || m_dwResult == 0)
        return 0;
    ITLState* self = GetStateInterface();
    ITLState* claimer = self;
    const HRESULT hr = SendMessageBack(self, m_dwResult, reinterpret_cast<LPARAM>(&claimer));
    m_dwResult = kPassed;
    if (hr != S_OK || !claimer || claimer == self) {
        // No page takes the failure to mend it: the run's end is told here, where it stays.
        if (m_pPage)
            m_pPage->DisplayHelpText(kTestFailedHelp, 1, 1);
        return 1;
    }
    if (next)
        *next = claimer;
    CWizardFrame* frame = nullptr;
    if (SUCCEEDED(GetWizardFrame(frame)) && frame)
        frame->SetJumpButtonInfo(6036, reinterpret_cast<DWORD_PTR>(self));
    return 0;
}

HRESULT CSetupAndTestState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(6000);
    return S_OK;
}

HRESULT CSetupAndTestState::GetName(CString& name)
{
    name = widgetry::LoadText(6028);
    return S_OK;
}
