/*
 * Decides whether the PC's own address must change before the router can be reached, and makes
 * that change. OnEnterState fills a private copy of the service file first, because OnOKToSkip,
 * ServicePool and ChooseAddress all read it. It also clears a flag in the model when the PC does
 * not fit the DHCP pool, and ChooseAddress later reads that flag to pick the address. Leaving
 * forward applies the address: a Linux PC goes through ChangeNow, other systems through
 * ApplyAddress followed by a Start-up entry. On entry 1 passes the state over; on exit 1 keeps the
 * page.
 */
#include "Stagereach/RestartToCompleteSetupState.h"

#include "Cmdengine/CommandTarget.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Localsys/LinuxHostPC.h"
#include "Platform/Profile.h"
#include "Stagereach/PCNetworkCheck.h"
#include "Stagereach/RestartTopic.h"
#include "Stagereach/StartupEntry.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

#include <new>

namespace {

// The pointer starts as null so that callers can test it in place of a result code.
CHostPC* Host()
{
    CHostPC* host = nullptr;
    CHostPC::Instance(&host);
    return host;
}

// A null host gives false, since dynamic_cast of a null pointer is null; OnMessage relies on this
// and passes Host() untested.
bool IsLinux(CHostPC* host)
{
    return dynamic_cast<CLinuxHostPC*>(host) != nullptr;
}

// This and Dhcp dereference host, so the caller must have tested it for null.
bool PCNetwork(CHostPC* host, std::string* ip, std::string* mask, std::string* network)
{
    return pc_network::PCNetwork(*host, ip, mask, network);
}

int Dhcp(CHostPC* host)
{
    return pc_network::IsDhcp(*host);
}

}  // namespace

// Defined here, where CRouterData is a complete type: the header only declares it, and destroying
// the unique_ptr member needs the full class.
CRestartToCompleteSetupState::CRestartToCompleteSetupState() = default;
CRestartToCompleteSetupState::~CRestartToCompleteSetupState() = default;

HRESULT CRestartToCompleteSetupState::OnInit(DWORD)
{
    if (FAILED(LoadSkipName(9033)))
        SetSkipName("RestartToCompleteSetupInitial");
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

HRESULT CRestartToCompleteSetupState::ReadServiceFile()
{
    // A new copy and a cleared flag on each entry keep the answers of an earlier service file out
    // of this pass.
    m_pFile.reset(new (std::nothrow) CRouterData(0));
    m_bConsoleChange = 0;
    if (!m_pFile)
        return E_OUTOFMEMORY;
    pc_network::ReadServiceFile(*m_pFile);  // a file that cannot be read leaves the copy as it is
    CKVTSettings* flags = nullptr;
    if (SUCCEEDED(m_pFile->GetKVTSettings(&flags)) && flags)
        flags->GetChgIPStackOnConsole(&m_bConsoleChange);
    // In provider mode the PC's address changes over the console too.
    const HRESULT hr = pc_network::ApplyProviderMode(*m_pFile);
    // S_OK alone counts as provider mode; another success code leaves the flag as the file set it.
    if (hr == S_OK)
        m_bConsoleChange = 1;
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CRestartToCompleteSetupState::ServicePool(std::string* network, std::string* mask)
{
    // Callers compare with S_OK, so a copy not yet read looks the same as a file without a pool.
    return m_pFile ? pc_network::ServicePool(*m_pFile, network, mask) : S_FALSE;
}

// Answers 0 when something it needs cannot be read, so doubt leads to the change and not past it.
// It relies on ReadServiceFile having run: before that there is no pool, no forced address and no
// console change to find.
HRESULT CRestartToCompleteSetupState::OnOKToSkip()
{
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    DWORD device = 0;
    CHostPC* host = Host();
    if (FAILED(GetModel(model)) || !model || FAILED(model->GetDeviceType(&device)) || !host)
        return 0;
    if (device == DEVICE_TYPE_FILE || CHostPC::bRenewDHCPLease)
        return 1;
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    if (FAILED(model->GetRouterData(&data)) || FAILED(data->GetCurrentConnection(&cc)) ||
        FAILED(cc->GetDesiredConnectionType(&type)))
        return 0;
    // The PC's address matters only for telnet, or for the console when m_bConsoleChange is set;
    // other connection types need no change.
    if (!(type == CONNECTION_C_TELNET || (type == CONNECTION_C_CONSOLE && m_bConsoleChange)))
        return 1;
    // A router reached over loopback needs no address of the PC's.
    if (pc_network::TelnetOnLoopback(*cc, type))
        return 1;
    int valid = 0;
    std::string ip, mask, network;
    if (FAILED(host->IsStackValid(&valid)) || !valid || !PCNetwork(host, &ip, &mask, &network) ||
        !CIPAddress(ip.c_str()).IsValid())
        return 0;
    std::string poolNet, poolMask;
    if (ServicePool(&poolNet, &poolMask) == S_OK)
        return poolNet == network && poolMask == mask && !Dhcp(host) ? 1 : 0;
    CKVTSettings* flags = nullptr;
    int force = 0;
    if (m_pFile && SUCCEEDED(m_pFile->GetKVTSettings(&flags)) && flags &&
        SUCCEEDED(flags->GetForceStaticOnPC(&force)) && force) {
        // A PC on DHCP must change even if its lease happens to equal the forced address, because
        // the address has to be fixed.
        if (Dhcp(host))
            return 0;
        CString wantIp, wantMask;
        flags->GetForceStaticIPAddress(&wantIp);
        flags->GetForceStaticIPMask(&wantMask);
        return ip == wantIp.GetString() && mask == wantMask.GetString() ? 1 : 0;
    }
    return 1;
}

// Tries the rules in order: the pool when the model's flag is cleared, then the forced address of
// the service file, then "trellan.ini" for a PC without a usable address. S_OK with an empty ip
// means there is nothing to set.
HRESULT CRestartToCompleteSetupState::ChooseAddress(std::string* ip, std::string* mask)
{
    ip->clear();
    mask->clear();
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    CKVTSettings* flags = nullptr;
    HRESULT hr = GetModel(model);
    if (FAILED(hr) || FAILED(hr = model->GetRouterData(&data)) || FAILED(hr = data->GetKVTSettings(&flags)))
        return hr;
    // Stays 1 when there is no flags object, so the pool rule is then not used.
    int subnetOk = 1;
    if (flags)
        flags->GetPCandDHCPSubnetOK(&subnetOk);
    if (!subnetOk) {
        std::string network;
        if (ServicePool(&network, mask) != S_OK) {
            mask->clear();
            return S_OK;  // no pool to take an address from: nothing is set
        }
        CIPAddress address(network.c_str());
        address += 2;
        *ip = address.GetText().GetString();
        return S_OK;
    }
    CKVTSettings* fileFlags = nullptr;
    int force = 0;
    if (m_pFile && SUCCEEDED(m_pFile->GetKVTSettings(&fileFlags)) && fileFlags &&
        SUCCEEDED(fileFlags->GetForceStaticOnPC(&force)) && force) {
        CString wantIp, wantMask;
        fileFlags->GetForceStaticIPAddress(&wantIp);
        fileFlags->GetForceStaticIPMask(&wantMask);
        *ip = wantIp.GetString();
        *mask = wantMask.GetString();
        return S_OK;
    }
    CHostPC* host = Host();
    char now[CHostPC::kTextSize] = "";
    if (host)
        host->ReadIPAddress(now);
    if (!CIPAddress(now).IsValid() || std::string(now) == "0.0.0.0") {
        char text[256] = "";
        GetPrivateProfileString("TrellanAdmin", "RebootIPAddress", "10.0.0.2", text, sizeof text, "trellan.ini");
        *ip = text;
        GetPrivateProfileString("TrellanAdmin", "RebootIPSubnetMask", "255.0.0.0", text, sizeof text, "trellan.ini");
        *mask = text;
    }
    return S_OK;
}

HRESULT CRestartToCompleteSetupState::ApplyAddress(CHostPC* host)
{
    std::string ip, mask;
    HRESULT hr = ChooseAddress(&ip, &mask);
    // An empty choice returns success without touching the host, so callers treat nothing to set
    // as done.
    if (FAILED(hr) || ip.empty())
        return hr;
    return host->SetStaticIPAddress(ip.c_str(), mask.c_str());
}

HRESULT CRestartToCompleteSetupState::OnEnterState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    // Has to come before OnOKToSkip, which reads the copy and the console flag filled here.
    HRESULT hr = ReadServiceFile();
    if (FAILED(hr))
        return hr;
    CHostPC* host = Host();
    if (!host)
        return E_FAIL;
    // The Start-up entry of an earlier pass has done its work.
    if (!startup_entry::Remove(*host))
        return E_FAIL;

    CModel* model = nullptr;
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    if (SUCCEEDED(GetModel(model)) && model && SUCCEEDED(model->GetRouterData(&data)) &&
        SUCCEEDED(data->GetCurrentConnection(&cc)))
        cc->GetDesiredConnectionType(&type);
    // OnOKToSkip also answers 0 when, say, the device type cannot be read, so the console case is
    // tested again: without a console change there is nothing to do here.
    if (OnOKToSkip() != 0 || (type == CONNECTION_C_CONSOLE && !m_bConsoleChange))
        return 1;

    // Whether the PC is on the pool's network decides the address rule.
    std::string poolNet, poolMask, ip, mask, network;
    // Clearing the flag is what makes ChooseAddress take its address from the pool. A PC on the
    // right network but on DHCP counts as not fitting, just as in OnOKToSkip.
    if (data && ServicePool(&poolNet, &poolMask) == S_OK && PCNetwork(host, &ip, &mask, &network) &&
        (poolNet != network || poolMask != mask || Dhcp(host))) {
        CKVTSettings* settings = nullptr;
        if (SUCCEEDED(data->GetKVTSettings(&settings)) && settings)
            settings->SetPCandDHCPSubnetOK(0);
    }
    SYSTEM_TYPE system = ST_UNKNOWN;
    CHostPC::GetSystemType(&system);
    if (!IsLinux(host) && system == ST_WIN2000) {
        // Going backward through the state must not change the PC's address.
        if (flags & TRANSITION_FORWARD)
            ApplyAddress(host);
        return 1;
    }
    if (m_pPage) {
        m_pPage->SetConfirmCancel(0);
        int reboot = 0;
        host->GetRebootOnExit(&reboot);
        // The page counts the other way round from the host: reboot 1 selects choice 0, restart
        // now, and reboot 0 selects choice 1, later.
        m_pPage->SetChoice(reboot ? 0 : 1);
        m_pPage->ShowChangeNow(IsLinux(host));
        // ChangeNow takes a text here as a change still waiting for the user, so one left from an
        // earlier visit must go.
        m_pPage->ShowManualChange("");
    }
    ShowTopic(true);
    return 0;
}

// The page's manual text is the state between two clicks on Next. While it is empty the change is
// tried; if that fails and the host names a manual change, the text is shown and 1 keeps the page.
// Later clicks do not try again but only ask OnOKToSkip, and 0 lets the wizard go on once the
// settings fit.
HRESULT CRestartToCompleteSetupState::ChangeNow(CLinuxHostPC* host)
{
    // A change left to the user: go on once the PC's settings no longer need it.
    if (!m_pPage->ManualChange().IsEmpty()) {
        if (OnOKToSkip() == 0)
            return 1;
        // The user made the change without needing the Start-up entry placed with the text, so
        // both are taken back.
        m_pPage->ShowManualChange("");
        startup_entry::Remove(*host);
        return 0;
    }
    const HRESULT hr = ApplyAddress(host);
    if (FAILED(hr)) {
        LINUX_MANUAL_CHANGE change;
        host->GetManualChange(&change);
        if (change.kind != LINUX_MANUAL_CHANGE::NONE) {
            // Should the user restart the PC to make it, the wizard comes back.
            startup_entry::Place(*host, *this);
            m_pPage->ShowManualChange(CLinuxHostPC::DescribeManualChange(change) + " " + widgetry::LoadText(3527));
            return 1;
        }
    }
    // E_FAIL with no manual change to show does not hold the wizard up; other errors are passed
    // on.
    return FAILED(hr) && hr != E_FAIL ? hr : 0;
}

HRESULT CRestartToCompleteSetupState::OnExitState(DWORD flags, ITLState** next)
{
    RecordSkipVisit(flags);
    if (next)
        *next = nullptr;
    // Going back leaves the PC as it is and only restores the cancel question that OnEnterState
    // turned off.
    if (flags & TRANSITION_BACKWARD) {
        if (m_pPage)
            m_pPage->SetConfirmCancel(1);
        return 0;
    }
    if (!(flags & TRANSITION_FORWARD))
        return 0;
    CHostPC* host = Host();
    int choice = 1;
    if (!m_pPage || !host || FAILED(m_pPage->GetChoice(&choice)))
        return 1;
    // A Linux PC is never restarted: its settings change now, and the wizard goes on; leaving it
    // from the pages that follow asks again.
    if (auto* linuxHost = dynamic_cast<CLinuxHostPC*>(host)) {
        const HRESULT hr = ChangeNow(linuxHost);
        if (hr == 0)
            m_pPage->SetConfirmCancel(1);
        return hr;
    }
    host->SetRebootOnExit(choice == 0 ? 1 : 0, widgetry::LoadText(3517));
    SYSTEM_TYPE system = ST_UNKNOWN;
    CHostPC::GetSystemType(&system);
    int installed = 1;
    // A missing network stack is installed before ApplyAddress sets an address, and only when the
    // user chose to restart now.
    if (system == ST_WIN95 && choice == 0 && SUCCEEDED(host->StackInstalled(&installed)) && !installed)
        host->InstallStack();
    const HRESULT hr = ApplyAddress(host);
    // After E_FAIL the exit still goes on and the Start-up entry is placed; any other error
    // returns before that.
    if (FAILED(hr) && hr != E_FAIL)
        return hr;
    startup_entry::Place(*host, *this);
    return 0;
}

HRESULT CRestartToCompleteSetupState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    // The message carries the Next button's window in param, so a zero param is left unhandled.
    if (msg == MT_GUI_NEXT_BUTTON && param) {
        // On a Linux PC the change is made from this page, so Next stays; elsewhere the host
        // leaves the page when the PC restarts.
        if (!IsLinux(Host()))
            reinterpret_cast<CWnd*>(param)->EnableWindow(FALSE);
        return 0;
    }
    return 1;
}

HRESULT CRestartToCompleteSetupState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(3502);
    return S_OK;
}
