#include "Stagereach/ConnectState.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Localsys/HostPC.h"
#include "Localsys/IniFile.h"
#include "Linkwire/Router.h"
#include "Linkwire/RouterHeard.h"
#include "Localsys/ProductManager.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Bstr.h"
#include "Stagereach/ConnectMessages.h"
#include "Stagereach/RouterSearchDlg.h"
#include "Stagereach/ServiceFile.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Wizcore/ITLApplication.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr unsigned long kTextSize = 512;

// A credential read from the router data; wiped when it goes.
struct Secret {
    char text[kTextSize] = {};
    ~Secret() { ::explicit_bzero(text, sizeof text); }
};

// Whether the router data holds the router's password and enable password.
bool HoldsRouterSecrets(CRouterData& data)
{
    Secret password, enable;
    return SUCCEEDED(data.GetPassword(password.text, sizeof password.text)) && password.text[0] &&
           SUCCEEDED(data.GetEnablePassword(enable.text, sizeof enable.text)) && enable.text[0];
}

// Models an unlisted provider cannot set up.
const char* const kRefusedModels[] = {"WN-H", "WN-J", "WN-K", "WN-L", "WN-M", "WN-N",
                                      "WN-P", "WN-Q", "WN-R", "WN-S", "WN-T"};

bool PackageIs(CRouterData& data, const char* name, bool anyCase)
{
    const _PACKAGE_INFO* package = nullptr;
    if (FAILED(data.GetRoutersPackage(&package)) || !package)
        return false;
    return anyCase ? ::strcasecmp(package->szName, name) == 0 : std::strcmp(package->szName, name) == 0;
}

bool ServiceSelectionEnabled()
{
    CHostPC* host = nullptr;
    int enabled = 0;
    return SUCCEEDED(CHostPC::Instance(&host)) && host && SUCCEEDED(host->IsServiceSelectionEnabled(&enabled)) &&
           enabled == 1;
}

CONNECTION_C_TYPE DesiredType(CRouterData& data)
{
    CCurrentConnection* cc = nullptr;
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    if (SUCCEEDED(data.GetCurrentConnection(&cc)) && cc)
        cc->GetDesiredConnectionType(&type);
    return type;
}

// The frame's Next button, greyed while the search runs.
void EnableNext(CWizardFrame& frame, bool enable)
{
    if (CWizardNavBar* bar = frame.GetNavBar())
        if (CWnd* next = ::IsWindow(bar->m_hWnd) ? bar->GetDlgItem(CWizardNavBar::kNext) : nullptr)
            next->EnableWindow(enable ? TRUE : FALSE);
}

// Moves the wizard on from the pop-up.
void SendNext()
{
    CMessageTarget::SendMessageEx("ConnectState", __LINE__, MT_WIZARD_NEXT, 0, 0);
}

}  // namespace

CConnectState::CConnectState() : m_pSaved(new (std::nothrow) CRouterData(0)) {}

CConnectState::~CConnectState()
{
    CloseDialog();
}

void CConnectState::CloseDialog()
{
    delete m_pDlg;  // its window goes with it
    m_pDlg = nullptr;
}

HRESULT CConnectState::StartConnection()
{
    CModel* model = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr))
        return hr;
    if (m_bRequestPending)
        return E_PENDING;
    hr = model->EstablishConnection();
    m_bRequestPending = hr == E_PENDING;
    return hr;
}

HRESULT CConnectState::StartErase()
{
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr) || FAILED(hr = GetModel(model)))
        return hr;
    if (m_bRequestPending)
        return E_PENDING;
    CCurrentConnection* cc = nullptr;
    if (SUCCEEDED(data->GetCurrentConnection(&cc)) && cc)
        cc->SetEraseConfig(1);
    m_bErasing = true;
    hr = model->EraseConfig();
    m_bRequestPending = hr == E_PENDING;
    return hr;
}

HRESULT CConnectState::StartWhenIdle(bool erase)
{
    CModel* model = nullptr;
    const HRESULT hr = GetModel(model);
    if (FAILED(hr))
        return hr;
    if (!m_bRequestPending && model->GetOutstandingRequests() > 0) {
        m_bConnectWhenIdle = true;
        m_bEraseWhenIdle = erase;
        return E_PENDING;
    }
    m_bConnectWhenIdle = false;
    return erase ? StartErase() : StartConnection();
}

void CConnectState::StartIfIdle()
{
    if (!m_bConnectWhenIdle || m_bCancelPending)
        return;
    const HRESULT hr = StartWhenIdle(m_bEraseWhenIdle);
    if (hr == E_PENDING)
        return;
    if (hr == E_UNEXPECTED) {
        // a cancel of every request is still ending; its all-complete report follows
        m_bConnectWhenIdle = true;
        return;
    }
    EndUnconnected(NCR_CONNECT_FAILED);
}

void CConnectState::EndUnconnected(int reason)
{
    m_nReason = reason == 0 ? NCR_CONNECT_FAILED : reason;
    m_bUnfinished = true;
    Leave();
    SendNext();
}

bool CConnectState::EraseByFlags(CModel& model, CRouterData& data, int setDefault)
{
    if (!setDefault)
        return false;
    m_bEraseWanted = true;
    const CONNECTION_C_TYPE type = DesiredType(data);
    char address[64] = {};
    CCurrentConnection* cc = nullptr;
    if (SUCCEEDED(data.GetCurrentConnection(&cc)) && cc)
        cc->GetDesiredIPAddress(address, sizeof address);
    return type == CONNECTION_C_CONSOLE || (type == CONNECTION_C_TELNET && address[0] != '\0');
}

bool CConnectState::ReadsServiceFile()
{
    if (CHostPC::strCFG_FileName.IsEmpty())
        return false;
    ITLApplication* application = nullptr;
    if (FAILED(GetApplication(&application)) || !application)
        return true;
    BSTR line = nullptr;
    const bool got = SUCCEEDED(application->get_CommandLine(&line));
    application->Release();
    std::string text = got ? platform::BstrToUtf8(line) : std::string();
    SysFreeString(line);
    // The host reads "-s monitor" in any case, and so does this check.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("monitor") == std::string::npos;
}

void CConnectState::ReadServiceFile(CModel& model, CRouterData& data, bool& erase)
{
    const std::string path = service_file::Path();
    if (path.empty())
        return;
    CRouterData file(0);
    CIniFile ini(path.c_str());
    if (file.ReadConfigFile(&ini) != S_OK)
        return;
    CCurrentConnection* cc = nullptr;
    if (SUCCEEDED(data.GetCurrentConnection(&cc)) && cc) {
        Secret enable, password, user;
        cc->GetEnablePassword(enable.text, sizeof enable.text);
        cc->GetPassword(password.text, sizeof password.text);
        cc->GetUserName(user.text, sizeof user.text);
        if (!enable.text[0] && !password.text[0] && !user.text[0]) {
            Secret fileEnable, filePassword, fileName;
            file.GetEnablePassword(fileEnable.text, sizeof fileEnable.text);
            file.GetPassword(filePassword.text, sizeof filePassword.text);
            file.GetRouterName(fileName.text, sizeof fileName.text);
            cc->SetEnablePassword(fileEnable.text);
            cc->SetPassword(filePassword.text);
            cc->SetUserName(fileName.text);
        }
    }
    CKVTSettings* flags = nullptr;
    int setDefault = 0;
    if (SUCCEEDED(file.GetKVTSettings(&flags)) && flags && SUCCEEDED(flags->GetSetDefaultOnRouter(&setDefault)))
        erase = EraseByFlags(model, data, setDefault) || erase;
}

HRESULT CConnectState::OnEnterState(DWORD flags, ITLState** next)
{
    m_nReason = 0;
    m_budget.Stop();
    m_bDelayedStart = false;
    m_heardAtStart = linkwire::HeardFromRouters().chars;
    m_bReached = false;
    m_bTooSlow = false;
    m_bCancelPending = false;
    m_bAbandoned = false;
    m_bEraseWanted = false;
    m_bActive = false;
    m_bRequestPending = false;
    m_bEraseFailed = false;
    m_bConnectWhenIdle = false;
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr) || FAILED(hr = model->GetRouterData(&data)))
        return hr;
    if (!m_pSaved)
        return E_OUTOFMEMORY;
    *m_pSaved = *data;
    if (!(flags & TRANSITION_FORWARD))
        return 1;
    hr = model->IsConnected();
    if (FAILED(hr))
        return hr;
    // a session an unfinished attempt left open (its close still queued) is opened again
    if (hr == S_OK && !m_bUnfinished)
        return 1;
    DWORD device = 0;
    if (FAILED(hr = model->GetDeviceType(&device)))
        return hr;
    if (device == DEVICE_TYPE_FILE) {
        if (service_file::Applies() && ServiceSelectionEnabled() && PackageIs(*data, "Wren Router", false))
            ApplyServiceFile();
        return 1;
    }
    if (device != DEVICE_TYPE_ROUTER)
        return 1;

    CWizardFrame* frame = nullptr;
    if (FAILED(hr = GetWizardFrame(frame)))
        return hr;
    frame->SetWaitCursorOn();
    frame->BeginWaitCursor();
    // The search leaves by itself: the frame's Next waits with the wait cursor.
    EnableNext(*frame, false);
    m_pDlg = new (std::nothrow) CRouterSearchDlg(frame);
    if (m_pDlg && m_pDlg->IsMade())
        frame->PopUpWindow(m_pDlg);

    int discovering = 0, cableModem = 0;
    if (FAILED(hr = data->DiscoveringNewRouter(&discovering))) {
        Leave();
        return hr;
    }
    data->IsCableModem(&cableModem);
    if (discovering && cableModem) {
        // The modem was just reset: the attempt starts when kDelayedStart seconds are left.
        m_budget.Start(kCableModemBudget);
        m_bDelayedStart = true;
        if (m_pDlg)
            m_pDlg->SetRange(kCableModemBudget, 1);
        m_bActive = true;
        return 0;
    }
    m_budget.Start(kBudget);
    m_bErasing = false;
    bool erase = false;
    if (ReadsServiceFile())
        ReadServiceFile(*model, *data, erase);
    if (service_file::IsTemplate()) {
        CKVTSettings* flags = nullptr;
        int setDefault = 0;
        if (SUCCEEDED(data->GetKVTSettings(&flags)) && flags && SUCCEEDED(flags->GetSetDefaultOnRouter(&setDefault)))
            erase = EraseByFlags(*model, *data, setDefault) || erase;
    }
    if (m_pDlg)
        m_pDlg->SetRange(kBudget, 1);
    hr = StartWhenIdle(erase);
    if (hr != E_PENDING) {
        Leave();
        CloseDialog();
        return hr;
    }
    m_bActive = true;
    return CPopupState::OnEnterState(flags, next);
}

void CConnectState::Leave()
{
    CWizardFrame* frame = nullptr;
    if (SUCCEEDED(GetWizardFrame(frame)) && frame) {
        frame->EndWaitCursor();
        frame->SetWaitCursorOff();
        EnableNext(*frame, true);
    }
}

void CConnectState::EndAbandonedAttempt(CModel& model, CRouterData& data)
{
    m_budget.Stop();
    m_bConnectWhenIdle = false;
    if (m_pSaved) {
        // Undoes what the abandoned attempt changed, but for what the router now asks for: the
        // attempt may have given a router found by discovery secrets of its own making.
        CCurrentConnection* cc = nullptr;
        Secret user, password, enable;
        if (FAILED(data.GetCurrentConnection(&cc)))
            cc = nullptr;
        if (cc) {
            cc->GetUserName(user.text, sizeof user.text);
            cc->GetPassword(password.text, sizeof password.text);
            cc->GetEnablePassword(enable.text, sizeof enable.text);
        }
        data = *m_pSaved;
        if (cc) {
            // an empty one is refused and leaves the one put back
            cc->SetUserName(user.text);
            cc->SetPassword(password.text);
            cc->SetEnablePassword(enable.text);
        }
    }
    model.Disconnect();
    m_bCancelPending = false;
    m_bRequestPending = false;
    // a router that was reached is not out of reach: it does not answer, or, when it was still
    // sending as the budget ran out, it is too slow for the budget
    EndUnconnected(m_bReached || m_bTooSlow ? NCR_NO_ANSWER : NCR_CONNECT_FAILED);
}

HRESULT CConnectState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    // Reports after the pop-up was left belong to an attempt nobody waits for.
    if (!m_bActive)
        return 1;
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr) || FAILED(hr = model->GetRouterData(&data)))
        return hr;
    DWORD device = 0;
    if (FAILED(hr = model->GetDeviceType(&device)))
        return hr;
    CCurrentConnection* cc = nullptr;
    if (FAILED(hr = data->GetCurrentConnection(&cc)))
        return hr;

    switch (msg) {
    case MT_MODEL_ROUTER_NOT_CONNECTED: {
        // while the start waits, a report of the attempt before it, whose close it waits for
        if (m_bAbandoned || m_bConnectWhenIdle)
            return 0;
        m_bRequestPending = false;
        char address[64] = {};
        CHostPC* host = nullptr;
        if (PackageIs(*data, "Wren Router", true) && DesiredType(*data) == CONNECTION_C_TELNET &&
            param == NCR_DISCOVERY_FAILED && SUCCEEDED(CHostPC::Instance(&host)) && host &&
            SUCCEEDED(host->GetLastConnectedIPAddress(address)) && address[0] != '\0') {
            // A failed discovery is tried once more at the address configured last.
            cc->SetTrellanRouter(1);
            cc->SetDesiredIPAddress(address);
            m_bErasing = false;
            if (m_bEraseWanted) {
                m_bEraseWanted = false;
                hr = StartErase();
            } else {
                hr = StartConnection();
            }
            if (hr == E_PENDING)
                return 0;
        }
        EndUnconnected(static_cast<int>(param));
        return 0;
    }
    case MT_MODEL_ROUTER_CONNECTED: {
        if (m_bAbandoned || m_bConnectWhenIdle)
            return 0;
        m_bRequestPending = false;
        m_bUnfinished = false;
        Leave();
        if (device == DEVICE_TYPE_ROUTER) {
            if (m_pDlg)
                m_pDlg->Finish();
            ITLState* root = nullptr;
            if (StateMachine() && SUCCEEDED(StateMachine()->GetRootState(&root)) && root) {
                BroadcastStateMessage(root, MT_MODEL_BROADCAST_ROUTER_CONNECTED, 0);
                BroadcastStateMessage(root, MT_STATE_REBUILD, 0);
            }
        }
        SendNext();
        return 0;
    }
    case MT_MODEL_ALL_REQUESTS_COMPLETE:
        if (m_bCancelPending)
            EndAbandonedAttempt(*model, *data);
        else
            StartIfIdle();
        return 0;
    case MT_MODEL_REQUEST_COMPLETE:
        StartIfIdle();
        return 1;
    case MT_QORV_SETTING_FACTORY_DEFAULT_NO_ERASE:
        m_bEraseWanted = false;
        m_bErasing = false;
        return 0;
    case MT_QORV_SETTING_FACTORY_DEFAULT:
    case MT_QORV_CHECKING_ROUTER_TYPE:
    case MT_QORV_CHECKING_VERSION:
    case MT_QORV_EXAMINING_FEATURES:
    case MT_QORV_FEATURES_OK:
        if (msg != MT_QORV_SETTING_FACTORY_DEFAULT)
            m_bReached = true;
        if (m_pDlg && m_pDlg->IsMade()) {
            int stage = 1;
            if (msg == MT_QORV_CHECKING_ROUTER_TYPE)
                stage = m_bErasing ? 2 : 3;
            else if (msg == MT_QORV_CHECKING_VERSION)
                stage = 4;
            else if (msg == MT_QORV_EXAMINING_FEATURES)
                stage = 5;
            else if (msg == MT_QORV_FEATURES_OK)
                stage = 6;
            m_pDlg->SetStage(stage);
        }
        return 0;
    case MT_QORV_ERASE_CONFIG_COMPLETE:
        return 0;
    case MT_QORV_ERASE_CONFIG_ERROR:
        if (m_bAbandoned)
            return 0;
        model->Disconnect();
        model->CancelAllRequests(0);
        m_bRequestPending = false;
        m_bErasing = false;
        // Connected again without the erase, the wizard goes to the erase page, which says so.
        // While the cancelled requests still end, no request can start: the connection waits
        // for them.
        m_bEraseFailed = true;
        StartWhenIdle(false);
        return 0;
    case MT_GUI_TIMER: {
        if (m_bCancelPending || !m_pDlg || device == DEVICE_TYPE_FILE || !m_budget.Running())
            return 0;
        // the time really left: the timer's messages may come late or not at all for a while
        const int left = m_budget.Left();
        if (left > 0)
            m_pDlg->Tick(left);
        if (m_bDelayedStart && left <= kDelayedStart) {
            m_bDelayedStart = false;
            int discovering = 0;
            if (SUCCEEDED(data->DiscoveringNewRouter(&discovering)) && discovering)
                StartWhenIdle(false);  // passed over while an attempt is still running
        }
        StartIfIdle();
        if (left == 0) {
            m_budget.Stop();
            // the router sent something in this attempt and had not fallen silent: too slow
            const linkwire::Heard heard = linkwire::HeardFromRouters();
            m_bTooSlow = heard.chars != m_heardAtStart && GetTickCount64() - heard.atMs < ROUTER_DEFAULT_TIMEOUT_MS;
            m_bCancelPending = true;
            m_bAbandoned = true;
            model->CancelAllRequests(0);
            // A cancel that finds nothing running announces nothing: the attempt had already
            // ended on its own, its reports still on their way.
            if (model->GetOutstandingRequests() <= 0)
                EndAbandonedAttempt(*model, *data);
        }
        return 0;
    }
    default:
        return 1;
    }
}

HRESULT CConnectState::OnExitState(DWORD flags, ITLState** next)
{
    // Left with Back while the search runs: the search has stopped before this returns, so no
    // search started again runs beside it or takes its last report. An erase runs to its end.
    CModel* running = nullptr;
    if (m_bActive && m_bRequestPending && !m_bErasing && !(flags & TRANSITION_FORWARD) &&
        SUCCEEDED(GetModel(running)) && running)
        running->CancelAllRequests(TRUE);
    m_bActive = false;
    CloseDialog();
    Leave();
    ITLState* self = GetStateInterface();
    switch (m_nReason) {
    case NCR_DISCOVERY_FAILED:
    case NCR_CONNECT_FAILED:
    case NCR_QUERY_FAILED:
        SendMessageBack(self, MT_CONNECT_RETRY_CONNECTION, reinterpret_cast<LPARAM>(next));
        break;
    case NCR_LOGIN_FAILED:
        SendMessageBack(self, MT_CONNECT_RETRY_LOGIN, reinterpret_cast<LPARAM>(next));
        break;
    case NCR_NO_ANSWER: {
        const DWORD retry = m_bTooSlow ? MT_CONNECT_RETRY_TOO_SLOW : MT_CONNECT_RETRY_NO_ANSWER;
        if (SendMessageBack(self, retry, reinterpret_cast<LPARAM>(next)) != S_OK)
            SendMessageBack(self, MT_CONNECT_RETRY_CONNECTION, reinterpret_cast<LPARAM>(next));
        break;
    }
    case NCR_VERSION_TOO_OLD:
        SendMessageBack(self, MT_CONNECT_VERSION_TOO_OLD, reinterpret_cast<LPARAM>(next));
        break;
    case NCR_OTHER_ROUTER:
        if (SendMessageBack(self, MT_CONNECT_RETRY_OTHER_ROUTER, reinterpret_cast<LPARAM>(next)) != S_OK)
            SendMessageBack(self, MT_CONNECT_RETRY_CONNECTION, reinterpret_cast<LPARAM>(next));
        break;
    case NCR_MODEL_NOT_SUPPORTED:
        SendMessageBack(self, MT_CONNECT_MODEL_NOT_SUPPORTED, reinterpret_cast<LPARAM>(next));
        break;
    default: {
        CModel* model = nullptr;
        CRouterData* data = nullptr;
        if (FAILED(GetModel(model)) || FAILED(model->GetRouterData(&data)))
            break;
        if (model->IsConnected() != S_OK)
            break;
        const bool selection = ServiceSelectionEnabled();
        const CONNECTION_C_TYPE type = DesiredType(*data);
        if (selection && (CHostPC::bWren_HeronUnListed == 1 || CHostPC::bWrenUnListed == 1) &&
            (type == CONNECTION_C_TELNET || type == CONNECTION_C_CONSOLE)) {
            char routerModel[kTextSize] = {};
            if (FAILED(data->GetRouterModel(routerModel, sizeof routerModel)))
                break;
            bool refused = false;
            for (const char* listed : kRefusedModels)
                refused = refused || std::strcmp(routerModel, listed) == 0;
            if (refused) {
                SendMessageBack(self, MT_CONNECT_MODEL_NOT_SUPPORTED, reinterpret_cast<LPARAM>(next));
                break;
            }
        }
        if (selection && PackageIs(*data, "Wren Router", false) && service_file::Applies()) {
            const int applied = ApplyServiceFile();
            if (applied == 0) {
                SendMessageBack(self, MT_CONNECT_RETRY_PROVIDER, reinterpret_cast<LPARAM>(next));
            } else {
                CKVTSettings* flags = nullptr;
                int skip = 0;
                // Values the file held sealed for another user must be asked again on their pages,
                // and so must the router's passwords the file does not give.
                std::vector<devstore::UnreadableSecret> unreadable;
                data->GetUnreadableSecrets(&unreadable);
                if (SUCCEEDED(data->GetKVTSettings(&flags)) && flags && SUCCEEDED(flags->GetSkipToSetupAndTest(&skip)) &&
                    skip && unreadable.empty() && HoldsRouterSecrets(*data) && StateMachine() && next) {
                    std::u16string name = u"SetupTest\\SetupTestSS";
                    IProductManager* manager = nullptr;
                    if (SUCCEEDED(GetProductManager(&manager)) && manager) {
                        BSTR key = platform::AllocBstrFromUtf8("SetupTest\\SetupTestSS");
                        BSTR answer = nullptr;
                        if (key && manager->GetStateName(key, &answer) == S_OK && answer)
                            name = platform::Utf8ToUtf16(platform::BstrToUtf8(answer));
                        SysFreeString(key);
                        SysFreeString(answer);
                    }
                    StateMachine()->FindState(name.c_str(), next);
                }
            }
        }
        // The erase the service file asked for failed: the erase page says what happened and
        // asks again, before anything is added to the configuration the router still holds.
        if (m_bEraseFailed && next) {
            ITLState* claimer = nullptr;
            if (SUCCEEDED(BroadcastMessage(MT_CONNECT_ERASE_FAILED, reinterpret_cast<LPARAM>(&claimer), TRUE)) && claimer)
                *next = claimer;
        }
        break;
    }
    }
    return CPopupState::OnExitState(flags, next);
}
