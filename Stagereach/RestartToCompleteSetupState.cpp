#include "Stagereach/RestartToCompleteSetupState.h"

#include "Cmdengine/CommandTarget.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/DHCPPool.h"
#include "Devstore/DHCPServerService.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Localsys/IniFile.h"
#include "Localsys/IPNetwork.h"
#include "Localsys/LinuxHostPC.h"
#include "Platform/Profile.h"
#include "Stagereach/RestartTopic.h"
#include "Stagereach/ServiceFile.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

#include <climits>
#include <new>
#include <unistd.h>

namespace {

CHostPC* Host()
{
    CHostPC* host = nullptr;
    CHostPC::Instance(&host);
    return host;
}

bool IsLinux(CHostPC* host)
{
    return dynamic_cast<CLinuxHostPC*>(host) != nullptr;
}

// The PC's network now: S_OK with address, mask and the network's address.
bool PCNetwork(CHostPC* host, std::string* ip, std::string* mask, std::string* network)
{
    char address[CHostPC::kTextSize] = "", netmask[CHostPC::kTextSize] = "";
    if (FAILED(host->ReadIPAddress(address)) || FAILED(host->ReadSubnetMask(netmask)))
        return false;
    *ip = address;
    *mask = netmask;
    char net[32] = "";
    CIPNetwork pc;
    if (FAILED(pc.SetIpNetwork(address, netmask)) || FAILED(pc.GetNetworkAddress(net)))
        return false;
    *network = net;
    return true;
}

int Dhcp(CHostPC* host)
{
    int dhcp = 0;
    host->IsDHCPEnabled(&dhcp);
    return dhcp;
}

}  // namespace

CRestartToCompleteSetupState::CRestartToCompleteSetupState() = default;
CRestartToCompleteSetupState::~CRestartToCompleteSetupState() = default;

HRESULT CRestartToCompleteSetupState::OnInit(DWORD)
{
    if (FAILED(LoadSkipName(9033)))
        SetSkipName("RestartToCompleteSetupInitial");
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

void CRestartToCompleteSetupState::ReadServiceFile()
{
    m_pFile.reset(new (std::nothrow) CRouterData(0));
    m_bConsoleChange = 0;
    const std::string path = service_file::Path();
    if (!m_pFile || path.empty())
        return;
    CKVTSettings* flags = nullptr;
    if (service_file::IsTemplate()) {
        if (SUCCEEDED(m_pFile->GetKVTSettings(&flags)) && flags)
            flags->ReadTemplateFileForCFGFlags(path.c_str());
    } else {
        CIniFile ini(path.c_str());
        m_pFile->ReadConfigFile(&ini);  // a file that cannot be read leaves the copy as it is
    }
    if (SUCCEEDED(m_pFile->GetKVTSettings(&flags)) && flags)
        flags->GetChgIPStackOnConsole(&m_bConsoleChange);
}

HRESULT CRestartToCompleteSetupState::ServicePool(std::string* network, std::string* mask)
{
    if (!m_pFile)
        return S_FALSE;
    int lans = 0;
    CInterface* lan = nullptr;
    CLayer2Node* node = nullptr;
    CLayer3Node* layer3 = nullptr;
    if (FAILED(m_pFile->get_NumberOfLANInterfaces(&lans)) || lans != 1 || FAILED(m_pFile->GetLANInterface(0, &lan)) ||
        !lan || FAILED(lan->GetLayer2Node(0, &node)) || !node || FAILED(node->GetLayer3Node(&layer3, LAYER_3_IP)))
        return S_FALSE;
    auto* ip = dynamic_cast<CIPNode*>(layer3);
    int enabled = 0;
    if (!ip || FAILED(ip->GetDHCPServerEnabled(&enabled)) || !enabled)
        return S_FALSE;
    CService* service = nullptr;
    if (FAILED(m_pFile->GetService(&service, SERVICE_DHCPSERVER, -1)) || !service)
        return S_FALSE;
    auto* server = dynamic_cast<CDHCPServerService*>(service);
    int pools = 0;
    CDHCPPool* pool = nullptr;
    if (!server || FAILED(server->GetNumberOfDHCPPools(&pools)) || pools < 1 || FAILED(server->GetDHCPPool(0, &pool)) ||
        !pool)
        return S_FALSE;
    char net[32] = "", netmask[32] = "";
    pool->GetPoolNetworkAddress(net, sizeof net);
    pool->GetPoolSubnetMask(netmask, sizeof netmask);
    if (net[0] == '\0')
        return S_FALSE;
    *network = net;
    if (netmask[0] == '\0') {
        CIPAddress first(net);
        ++first;
        *mask = first.GetClassMask().GetText().GetString();
    } else {
        *mask = netmask;
    }
    return S_OK;
}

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
    if (!(type == CONNECTION_C_TELNET || (type == CONNECTION_C_CONSOLE && m_bConsoleChange)))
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
        if (Dhcp(host))
            return 0;
        CString wantIp, wantMask;
        flags->GetForceStaticIPAddress(&wantIp);
        flags->GetForceStaticIPMask(&wantMask);
        return ip == wantIp.GetString() && mask == wantMask.GetString() ? 1 : 0;
    }
    return 1;
}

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
    if (FAILED(hr) || ip.empty())
        return hr;
    return host->SetStaticIPAddress(ip.c_str(), mask.c_str());
}

std::string CRestartToCompleteSetupState::ProgramPath()
{
    char path[PATH_MAX] = "";
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

HRESULT CRestartToCompleteSetupState::OnEnterState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    ReadServiceFile();
    CHostPC* host = Host();
    if (!host)
        return E_FAIL;
    // The Start-up entry of an earlier pass has done its work.
    const std::string program = ProgramPath();
    const std::string name = program.substr(program.find_last_of('/') + 1);
    int exists = 0;
    if (!name.empty() && SUCCEEDED(host->ShortcutExists(name.c_str(), SCT_STARTUP, &exists)) && exists &&
        FAILED(host->DeleteShortcut(name.c_str(), SCT_STARTUP)))
        return E_FAIL;

    CModel* model = nullptr;
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    if (SUCCEEDED(GetModel(model)) && model && SUCCEEDED(model->GetRouterData(&data)) &&
        SUCCEEDED(data->GetCurrentConnection(&cc)))
        cc->GetDesiredConnectionType(&type);
    if (OnOKToSkip() != 0 || (type == CONNECTION_C_CONSOLE && !m_bConsoleChange))
        return 1;

    // Whether the PC is on the pool's network decides the address rule.
    std::string poolNet, poolMask, ip, mask, network;
    if (data && ServicePool(&poolNet, &poolMask) == S_OK && PCNetwork(host, &ip, &mask, &network) &&
        (poolNet != network || poolMask != mask || Dhcp(host))) {
        CKVTSettings* settings = nullptr;
        if (SUCCEEDED(data->GetKVTSettings(&settings)) && settings)
            settings->SetPCandDHCPSubnetOK(0);
    }
    SYSTEM_TYPE system = ST_UNKNOWN;
    CHostPC::GetSystemType(&system);
    if (!IsLinux(host) && system == ST_WIN2000) {
        if (flags & TRANSITION_FORWARD)
            ApplyAddress(host);
        return 1;
    }
    if (m_pPage) {
        m_pPage->SetConfirmCancel(0);
        int reboot = 0;
        host->GetRebootOnExit(&reboot);
        m_pPage->SetChoice(reboot ? 0 : 1);
        m_pPage->ShowManualChange("");
    }
    ShowTopic(true);
    return 0;
}

HRESULT CRestartToCompleteSetupState::OnExitState(DWORD flags, ITLState** next)
{
    RecordSkipVisit(flags);
    if (next)
        *next = nullptr;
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
    auto* linuxHost = dynamic_cast<CLinuxHostPC*>(host);
    // A change left to the user: go on once the PC's settings no longer need it.
    if (linuxHost && !m_pPage->ManualChange().IsEmpty()) {
        if (OnOKToSkip() == 0)
            return 1;
        m_pPage->ShowManualChange("");
    } else {
        host->SetRebootOnExit(choice == 0 ? 1 : 0, widgetry::LoadText(3517));
        SYSTEM_TYPE system = ST_UNKNOWN;
        CHostPC::GetSystemType(&system);
        int installed = 1;
        if (!linuxHost && system == ST_WIN95 && choice == 0 && SUCCEEDED(host->StackInstalled(&installed)) &&
            !installed)
            host->InstallStack();
        const HRESULT hr = ApplyAddress(host);
        if (linuxHost && FAILED(hr)) {
            LINUX_MANUAL_CHANGE change;
            linuxHost->GetManualChange(&change);
            if (change.kind != LINUX_MANUAL_CHANGE::NONE) {
                m_pPage->ShowManualChange(CLinuxHostPC::DescribeManualChange(change));
                return 1;
            }
        }
        if (FAILED(hr) && hr != E_FAIL)
            return hr;
    }
    const std::string program = ProgramPath();
    const size_t slash = program.find_last_of('/');
    if (!program.empty())
        host->CreateShortCut(program.c_str(), program.substr(slash + 1).c_str(), "", SCT_STARTUP);
    return 0;
}

HRESULT CRestartToCompleteSetupState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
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
