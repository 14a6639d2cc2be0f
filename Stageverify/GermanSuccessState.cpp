/*
 * Decides on entry whether the success page has anything to show, fills it, and then runs one of
 * two jobs started from its buttons: a connection test or the collection of support information. A
 * job is a chain of steps: each step starts a request on the model and returns, and OnMessage
 * picks the chain up again when the report arrives. m_mode ties the two halves together, since
 * reports are refused while it is 0. A job ends by setting m_mode back to 0 and posting the
 * outcome to the page. Pointers to the WAN interfaces found on entry are kept for the later test
 * steps.
 */
#include "Stageverify/GermanSuccessState.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/DataMessages.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/IPXRoutingService.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/ServiceSelection.h"
#include "Devstore/TechSupportInfoService.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Localsys/IPAddress.h"
#include "Stageverify/FinishSteps.h"
#include "Stageverify/GermanSuccessDlg.h"
#include "Stageverify/SuccessMessages.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/ResourceText.h"
#include "Window/Wnd.h"
#include "Wizcore/StateTypes.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

// Looks for ".tpl" anywhere in the lower-cased name, not just at its end, so "Office.TPL" matches
// and so does "office.tpl.cfg".
bool ChoseTemplateFile()
{
    std::string name = CHostPC::strCFG_FileName.GetString();
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 may be.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.find(".tpl") != std::string::npos;
}

// A null interface, a failed query and a count of 0 all answer false, so the caller needs no null
// check of its own.
bool HasLayer2Nodes(CInterface* item)
{
    int count = 0;
    return item && SUCCEEDED(item->GetNumberOfLayer2Nodes(&count)) && count > 0;
}

}  // namespace

// Codes without a row of their own fall to 9006. That includes 0, the value OnMessage starts with
// before it asks for the test result.
UINT CGermanSuccessState::HelpForResult(unsigned long code)
{
    switch (code) {
    case 15020: return 2231;
    case 500013: return 10160;
    case 500014:
    case 500028: return 8006;
    case 500015: return 5050;
    case 500016: return 8007;
    case 500017: return 8008;
    case 500018: return 8072;
    case 500020: return 8000;
    case 500021:
    case 500022: return 8005;
    case 500023: return 5030;
    case 500024: return 5040;
    case 500025: return 5053;
    case 500026: return 5052;
    case 500027: return 5051;
    case 500029: return 5056;
    default: return 9006;
    }
}

// Only lack of memory stops the state here. After another failure to create the page,
// DecideAndFill finds m_pPage null and answers E_FAIL.
HRESULT CGermanSuccessState::OnInit(DWORD)
{
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

// Answers 1 to pass over the page, 0 when it is shown, or a failure. m_shown starts at 1 and is
// cleared on each early return, because OnOKToSkip answers from it.
HRESULT CGermanSuccessState::OnEnterState(DWORD, ITLState**)
{
    m_firstTested = m_secondTested = 0;
    m_mode = 0;
    m_shown = 1;
    CModel* model = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr) || !model) {
        m_shown = 0;
        return FAILED(hr) ? hr : E_FAIL;
    }
    DWORD device = 0;
    if (SUCCEEDED(model->GetDeviceType(&device)) && device == DEVICE_TYPE_FILE) {
        m_shown = 0;
        return 1;
    }
    hr = DecideAndFill();
    // The value 1 is a success code, so FAILED alone would let a page that should be passed over
    // be shown.
    if (hr == 1 || FAILED(hr)) {
        m_shown = 0;
        return hr;
    }
    // DecideAndFill has already proved m_pPage non-null. The refresh is posted only after the
    // texts and button states are in place, and OnExitState turns the cancel confirmation back on
    // when the user goes back.
    m_pPage->SetConfirmCancel(0);
    m_pPage->Post(CGermanSuccessDlg::kRefresh);
    ShowTopic(true);
    return 0;
}

// Settles whether to show the page before touching its texts, so an answer of 1 leaves them as
// they were. A failure further down can leave the page partly filled, and OnEnterState then does
// not show it.
HRESULT CGermanSuccessState::DecideAndFill()
{
    if (!m_pPage)
        return E_FAIL;
    CHostPC* host = nullptr;
    int enabled = 0;
    // Failing to get the host object or the setting counts the same as the setting being off: the
    // page is passed over.
    if (FAILED(CHostPC::Instance(&host)) || !host || FAILED(host->IsServiceSelectionEnabled(&enabled)) || !enabled ||
        CHostPC::bWrenUnListed == 1 || CHostPC::bWren_HeronUnListed == 1)
        return 1;
    CModel* model = nullptr;
    GetModel(model);
    // Cleared when the model hands out a template parser or the chosen file name contains ".tpl".
    // Without a model only the file name decides.
    int testAllowed = 1;
    CTemplateFileParser* parser = nullptr;
    if ((model && SUCCEEDED(model->GetTFP(&parser))) || ChoseTemplateFile())
        testAllowed = 0;

    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr) || !data)
        return FAILED(hr) ? hr : E_FAIL;
    m_selection = nullptr;
    data->GetServiceSelection(&m_selection);
    int wans = 0;
    if (FAILED(data->get_NumberOfWANInterfaces(&wans)) || wans < 1)
        return 1;
    // Both pointers are cleared first so that a second visit cannot keep an interface from the
    // previous one. An interface without layer 2 nodes stays null and is not tested; with neither
    // left the page is passed over.
    m_firstWan = m_secondWan = nullptr;
    CInterface* wan = nullptr;
    if (SUCCEEDED(data->GetWANInterface(0, &wan)) && HasLayer2Nodes(wan))
        m_firstWan = wan;
    wan = nullptr;
    if (wans > 1 && SUCCEEDED(data->GetWANInterface(1, &wan)) && HasLayer2Nodes(wan))
        m_secondWan = wan;
    if (!m_firstWan && !m_secondWan)
        return 1;

    char name[512] = {};
    data->GetRouterName(name, sizeof name);
    m_pPage->m_routerName = name;
    m_pPage->ResetTexts();
    CString provider[4];
    if (m_selection) {
        m_selection->GetISPSuccessText1(provider[0]);
        m_selection->GetISPSuccessText2(provider[1]);
        m_selection->GetISPSuccessText3(provider[2]);
        m_selection->GetISPSuccessText4(provider[3]);
    }
    // One non-empty provider text is enough to replace all four lines. When all are empty,
    // whatever ResetTexts left on the page stays.
    if (!provider[0].IsEmpty() || !provider[1].IsEmpty() || !provider[2].IsEmpty() || !provider[3].IsEmpty()) {
        CString* lines = m_pPage->m_lines;
        for (int i = 0; i < 4; ++i)
            lines[i] = provider[i];
        // Closes a gap at index 1 by moving the later lines up. Two rounds are needed when index 2
        // is empty too: "A", "", "", "D" becomes "A", "", "D", "" and then "A", "D", "", "".
        if (lines[1].IsEmpty()) {
            lines[1] = lines[2];
            lines[2] = lines[3];
            lines[3].Empty();
        }
        if (lines[1].IsEmpty()) {
            lines[1] = lines[2];
            lines[2].Empty();
        }
    }
    // All three start at 0, so a getter that fails without writing leaves its button hidden. The
    // test button needs all three conditions: tests were skipped, testing is allowed here, and the
    // button status is exactly 1.
    int skipped = 0, testButton = 0, techButton = 0;
    data->GetSkipAllTests(&skipped);
    if (m_selection) {
        m_selection->GetTestConnectionButtonStatus(testButton);
        m_selection->GetTechInfoButtonStatus(techButton);
    }
    m_pPage->m_showTest = skipped && testAllowed && testButton == 1 ? SW_SHOW : SW_HIDE;
    m_pPage->m_showTech = techButton == 1 ? SW_SHOW : SW_HIDE;

    CKVTSettings* kvt = nullptr;
    if (FAILED(hr = data->GetKVTSettings(&kvt)) || !kvt)
        return FAILED(hr) ? hr : E_FAIL;
    using Getter = HRESULT (CKVTSettings::*)(char*, unsigned long);
    // The order of this table fixes the position of each text in m_details: index 0 is the title,
    // 1 and 2 the first phone description and number, 9 the e-mail and 10 the home page.
    // Reordering it moves texts on the page's side too.
    const Getter getters[11] = {&CKVTSettings::GetTechSupportInfoDetailsTitle,
                                &CKVTSettings::GetPhoneDescription1, &CKVTSettings::GetPhone1,
                                &CKVTSettings::GetPhoneDescription2, &CKVTSettings::GetPhone2,
                                &CKVTSettings::GetPhoneDescription3, &CKVTSettings::GetPhone3,
                                &CKVTSettings::GetPhoneDescription4, &CKVTSettings::GetPhone4,
                                &CKVTSettings::GetEmail,            &CKVTSettings::GetHomePageURL};
    // Gathered in a local list and handed over only after all the getters succeeded, so a failure
    // halfway leaves m_details unchanged.
    std::vector<CString> details;
    for (Getter get : getters) {
        char buffer[512] = {};
        if (FAILED(hr = (kvt->*get)(buffer, sizeof buffer)))
            return hr;
        details.emplace_back(buffer);
    }
    m_pPage->m_details = details;
    return 0;
}

// Stops a running job first, whichever way the user leaves. Going back ends there; only a forward
// exit can reach the launcher call.
HRESULT CGermanSuccessState::OnExitState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr) || !model)
        return FAILED(hr) ? hr : E_FAIL;
    if (FAILED(hr = model->GetRouterData(&data)) || !data)
        return FAILED(hr) ? hr : E_FAIL;
    DWORD device = 0;
    if (FAILED(model->GetDeviceType(&device)) || device == DEVICE_TYPE_FILE)
        return 1;
    // Has to come before m_mode is cleared, since m_mode is what tells that requests may still be
    // running.
    if (m_mode != 0)
        model->CancelAllRequests(0);
    m_mode = 0;
    if (flags & TRANSITION_BACKWARD) {
        if (m_pPage)
            m_pPage->SetConfirmCancel(1);
        return 0;
    }
    // A value of 1 ends the exit here without the launcher; a failed query leaves 0 and goes on.
    int startMonitor = 0;
    data->GetStartMonitorOnExit(&startMonitor);
    if (startMonitor == 1)
        return 0;
    // reboot stays 0 when the host object cannot be had, so the launcher is called in that case
    // too.
    CHostPC* host = nullptr;
    int reboot = 0;
    if (SUCCEEDED(CHostPC::Instance(&host)) && host)
        host->GetRebootOnExit(&reboot);
    if (!reboot)
        stageverify::StartProviderLauncher(model, m_pPage);
    return 0;
}

// Ends either job with a help text. Outstanding requests are cancelled and the mode goes to 0, so
// a report that still arrives later is refused by OnMessage.
void CGermanSuccessState::Problem(UINT helpTextId)
{
    CModel* model = nullptr;
    if (SUCCEEDED(GetModel(model)) && model)
        model->CancelAllRequests(0);
    m_mode = 0;
    if (m_pPage)
        m_pPage->Post(CGermanSuccessDlg::kProblem, helpTextId);
}

// Cancels nothing, unlike Problem, because it is called on the report that completes the test
// chain.
void CGermanSuccessState::Passed()
{
    m_mode = 0;
    if (m_pPage)
        m_pPage->Post(CGermanSuccessDlg::kPassed);
}

// Both jobs call this before each step and stop on anything but S_OK. After E_PENDING the
// login-ready report calls the same step again.
HRESULT CGermanSuccessState::LoginIfNeeded()
{
    CModel* model = nullptr;
    if (FAILED(GetModel(model)) || !model)
        return E_FAIL;
    // Compared with S_OK itself, so another success code such as S_FALSE does not count as
    // connected.
    if (model->IsConnected() == S_OK)
        return S_OK;
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    if (SUCCEEDED(model->GetRouterData(&data)) && data && SUCCEEDED(data->GetCurrentConnection(&cc)) && cc) {
        CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
        char address[513] = {};
        cc->GetDesiredConnectionType(&type);
        cc->GetDesiredIPAddress(address, sizeof address);
        // Telnet cannot work without a usable address, so the login falls back to the console. If
        // the type cannot be read it stays unknown and nothing is changed.
        if (type == CONNECTION_C_TELNET && !CIPAddress(address).IsValid())
            cc->SetDesiredConnectionType(CONNECTION_C_CONSOLE);
    }
    HRESULT hr = model->Login();
    // E_PENDING is itself a failure code and must be tested before FAILED, or a login still in
    // progress would be shown as a problem.
    if (hr == E_PENDING)
        return E_PENDING;
    if (FAILED(hr)) {
        Problem(9006);
        return hr;
    }
    return S_OK;
}

// Starts exactly one request per call and relies on its report to call again. With two interfaces
// the first call tests the first, the second call the second, and the third starts the routing
// test. The login check comes before the flags are touched, so a pending login resumes at the same
// step.
void CGermanSuccessState::NextTestStep()
{
    HRESULT hr = LoginIfNeeded();
    if (hr != S_OK)
        return;  // resumes on the login's report, or the problem is shown
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    if (FAILED(GetModel(model)) || !model || FAILED(model->GetRouterData(&data)) || !data) {
        Problem(9006);
        return;
    }
    if (!m_firstWan && !m_secondWan) {
        Problem(9006);  // nothing to test is no pass
        return;
    }
    if (!m_firstTested) {
        // Set before the request so that the report leads to the next step and not to the same
        // interface again. A null first interface is ticked off the same way and control falls
        // through to the second.
        m_firstTested = 1;
        if (m_firstWan) {
            DWORD handle = 0;
            hr = model->TestInterface(m_firstWan, &handle);
            if (FAILED(hr) && hr != E_PENDING)
                Problem(9006);
            return;
        }
    }
    if (!m_secondTested) {
        m_secondTested = 1;
        if (m_secondWan) {
            DWORD handle = 0;
            hr = model->TestInterface(m_secondWan, &handle);
            if (FAILED(hr) && hr != E_PENDING)
                Problem(9006);
            return;
        }
    }
    // Both interfaces answered: the IP routing test decides (15010 or 15040).
    CService* routing = nullptr;
    if (FAILED(data->GetService(&routing, SERVICE_IPROUTING, 0)) || !routing) {
        Problem(9006);
        return;
    }
    hr = model->TestService(routing);
    if (FAILED(hr) && hr != E_PENDING)
        Problem(9006);
}

// Only asks for the information; the text itself is read in OnMessage when the service reports a
// change. The service is added to the router data first if it is not there yet.
void CGermanSuccessState::CollectInformation()
{
    if (LoginIfNeeded() != S_OK)
        return;
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    if (FAILED(GetModel(model)) || !model || FAILED(model->GetRouterData(&data)) || !data) {
        Problem(9006);
        return;
    }
    CService* service = nullptr;
    if (FAILED(data->GetService(&service, SERVICE_TECH_SUPPORT_INFO, 0)) || !service) {
        data->AddSupportedService(SERVICE_TECH_SUPPORT_INFO);
        if (FAILED(data->AddService(SERVICE_TECH_SUPPORT_INFO, &service)) || !service) {
            Problem(9006);
            return;
        }
    }
    DWORD handle = 0;
    HRESULT hr = model->KeepServiceCurrent(&handle, service, 1, 0);
    if (FAILED(hr) && hr != E_PENDING)
        Problem(9006);
}

// Works in two stages. The first switch takes button and dialog messages in any mode; the second
// takes the reports of the running job. 0 means handled, 1 means not for this state. data is
// non-null only if model is, which is why the second stage uses model unchecked.
HRESULT CGermanSuccessState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    if (SUCCEEDED(GetModel(model)) && model)
        model->GetRouterData(&data);
    switch (msg) {
    case MT_SUCCESS_RETEST:
        m_firstTested = m_secondTested = 0;
        // The mode is set before the first step because that step may fail at once and call
        // Problem, which resets it. Setting it afterwards would leave a failed job marked as
        // running. Opening the dialog is also posted first, ahead of any result.
        m_mode = 1;
        m_pPage->Post(CGermanSuccessDlg::kOpenTest);
        NextTestStep();
        return 0;
    case MT_SUCCESS_SUPPORT_INFO:
        m_mode = 2;
        m_pPage->Post(CGermanSuccessDlg::kOpenTechInfo);
        CollectInformation();
        return 0;
    case MT_GUI_EXIT_BUTTON:
        if (auto* button = reinterpret_cast<CWnd*>(param))
            button->SetWindowText(widgetry::LoadText(6016).GetString());
        return 0;
    case MT_GUI_NEXT_BUTTON:
        if (auto* button = reinterpret_cast<CWnd*>(param))
            button->EnableWindow(FALSE);
        return 0;
    case MT_TESTDLG_CANCEL:
        if (model)
            model->CancelAllRequests(0);
        m_mode = 0;
        return 0;
    default:
        break;
    }
    // The model's reports matter only while a button's work runs.
    if (m_mode == 0 || !data)
        return 1;
    switch (msg) {
    // The mode is 1 or 2 here, so the else branch always means the support job.
    case MT_QORV_LOGIN_SUCCESS_ROUTER_READY:
        if (m_mode == 1)
            NextTestStep();
        else
            CollectInformation();
        return 0;
    case MT_QORV_TEST_INTERFACE_SUCCESS:
    case MT_QORV_TEST_INTERFACE_FAIL: {
        if (m_mode != 1)
            return 1;
        unsigned long code = 0;
        auto* item = reinterpret_cast<CInterface*>(param);
        // Reports about interfaces this page did not pick are left to others.
        if (item != m_firstWan && item != m_secondWan)
            return 1;
        data->CheckTestResults(item, &code);
        // The success message alone is not enough; the stored result must be 15019 as well. A
        // success message with code 500015, for example, ends the test with help text 5050.
        if (msg == MT_QORV_TEST_INTERFACE_SUCCESS && code == 15019)
            NextTestStep();
        else
            Problem(HelpForResult(code));
        return 0;
    }
    // A reachable gateway passes only if nothing else is outstanding. If static routes are needed
    // and 0 are known, the test ends with 9011; with 2 known it goes on to IPX. If IPX needs a
    // route search, one more test starts and m_mode stays 1 until its report decides.
    case MT_QORV_DEFAULT_GATEWAY_PINGED: {
        if (m_mode != 1)
            return 1;
        CService* service = nullptr;
        auto* ip = SUCCEEDED(data->GetService(&service, SERVICE_IPROUTING, 0)) ? dynamic_cast<CIPRoutingService*>(service)
                                                                              : nullptr;
        int need = 0, routes = 0;
        if (ip && SUCCEEDED(ip->GetNeedSearchForStaticRoutes(&need)) && need &&
            SUCCEEDED(ip->GetNumberOfStaticRoutes(&routes)) && routes == 0) {
            Problem(9011);
            return 0;
        }
        service = nullptr;
        auto* ipx = SUCCEEDED(data->GetService(&service, SERVICE_IPXROUTING, 0))
                        ? dynamic_cast<CIPXRoutingService*>(service)
                        : nullptr;
        need = 0;
        if (ipx && SUCCEEDED(ipx->GetNeedSearchForStaticRoutes(&need)) && need) {
            HRESULT hr = model->TestService(ipx);
            if (FAILED(hr) && hr != E_PENDING)
                Problem(9006);
            return 0;
        }
        Passed();
        return 0;
    }
    // Checks what the search brought before passing: no routes gives 9009, and 3 routes with 0
    // servers gives 9010.
    case MT_QORV_IPX_ROUTE_SEARCH_SUCCEEDED: {
        if (m_mode != 1)
            return 1;
        CService* service = nullptr;
        auto* ipx = SUCCEEDED(data->GetService(&service, SERVICE_IPXROUTING, 0))
                        ? dynamic_cast<CIPXRoutingService*>(service)
                        : nullptr;
        int routes = 0, servers = 0;
        if (!ipx || FAILED(ipx->GetNumberOfStaticRoutes(&routes)) || routes == 0)
            Problem(9009);
        else if (FAILED(ipx->GetNumberOfServers(&servers)) || servers == 0)
            Problem(9010);
        else
            Passed();
        return 0;
    }
    case MT_QORV_DEFAULT_GATEWAY_NOT_PINGED:
        Problem(9007);
        return 0;
    case MT_QORV_IPCP_ADDRESS_NOT_DISCOVERED:
        Problem(9508);
        return 0;
    // These reports are not tied to a mode: they end whichever job is running with the general
    // help text.
    case 5006:
    case MT_QORV_LOGIN_INVALID:
    case MT_QORV_ENABLE_PASSWORD_NOT_GOOD:
    case 15035:
    case 15041:
        Problem(9006);
        return 0;
    case MT_DATA_TECH_SUPPORT_INFO_SERVICE_INFO_CHANGED: {
        if (m_mode != 2)
            return 1;
        CService* service = nullptr;
        auto* info = SUCCEEDED(data->GetService(&service, SERVICE_TECH_SUPPORT_INFO, 0))
                         ? dynamic_cast<CTechSupportInfoService*>(service)
                         : nullptr;
        int size = 0;
        std::string text;
        if (info && SUCCEEDED(info->GetInfoSize(&size)) && size > 0) {
            // One byte more than the reported size, all zero, so the text is terminated even if
            // all size bytes are filled.
            std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
            if (SUCCEEDED(info->GetInfo(buffer.data(), static_cast<unsigned long>(buffer.size()))))
                text = buffer.data();
        }
        // Back to idle, so further change reports are ignored. The page is told even when no text
        // could be read, and then shows an empty one.
        m_mode = 0;
        m_pPage->m_techText = text.c_str();
        m_pPage->Post(CGermanSuccessDlg::kTechText);
        return 0;
    }
    default:
        return 1;
    }
}

HRESULT CGermanSuccessState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(6037);
    return S_OK;
}
