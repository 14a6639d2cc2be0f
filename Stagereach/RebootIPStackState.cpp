/*
 * Decides whether the PC's own address settings must change before the setup is complete, and
 * makes the change. OnEnterState asks OnOKToSkip about DHCP and then GatewayIsSet about the
 * default gateway; when neither asks for anything it marks the setup complete and passes over,
 * otherwise the page is shown, except on ST_WIN2000. On the way forward OnExitState changes a
 * Linux PC at once through ChangeNow, while another PC gets its restart choice, DHCP and a startup
 * entry. OnOKToSkip leaves its finding in m_bDhcpNeeded, which the later steps read, so it has to
 * run before them.
 */
#include "Stagereach/RebootIPStackState.h"

#include "Cmdengine/CommandTarget.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/DHCPServerService.h"
#include "Devstore/GUISetting.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Localsys/IPNetwork.h"
#include "Localsys/LinuxHostPC.h"
#include "Stagereach/PCNetworkCheck.h"
#include "Stagereach/RestartTopic.h"
#include "Stagereach/StartupEntry.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

#include <cstring>
#include <string>

namespace {

constexpr size_t kAddressSize = 32;

CHostPC* Host()
{
    CHostPC* host = nullptr;
    CHostPC::Instance(&host);
    return host;
}

// The IP node of an interface's first layer-2 node; null when there is none.
CIPNode* IPNodeOf(CInterface* lan)
{
    CLayer2Node* node = nullptr;
    CLayer3Node* layer3 = nullptr;
    if (!lan || FAILED(lan->GetLayer2Node(0, &node)) || !node || FAILED(node->GetLayer3Node(&layer3, LAYER_3_IP)))
        return nullptr;
    // The cast gives null when the layer-3 node is of another class, so callers need one test for
    // every gap.
    return dynamic_cast<CIPNode*>(layer3);
}

// 1 with "0.0.0.0" (no address to use), else 0 with address filled.
HRESULT AddressAnswer(const char* text, char* address)
{
    std::strncpy(address, text, kAddressSize - 1);
    // strncpy writes no terminator when the text fills the space, so the last of the 32 bytes is
    // set here.
    address[kAddressSize - 1] = '\0';
    return std::strcmp(address, "0.0.0.0") == 0 ? 1 : 0;
}

int IsDhcp(CHostPC* host)
{
    int dhcp = 0;
    host->IsDHCPEnabled(&dhcp);
    return dhcp;
}

CONNECTION_C_TYPE ConnectionType(CCurrentConnection* cc)
{
    // The type in use counts; the desired one stands in only while the current one is unknown.
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    cc->GetCurrentConnectionType(&type);
    if (type == CONNECTION_C_UNKNOWN)
        cc->GetDesiredConnectionType(&type);
    return type;
}

}  // namespace

CRebootIPStackState::CRebootIPStackState() = default;
CRebootIPStackState::~CRebootIPStackState() = default;

HRESULT CRebootIPStackState::OnInit(DWORD)
{
    if (FAILED(LoadSkipName(9036)))
        SetSkipName("RebootIPStackState");
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

HRESULT CRebootIPStackState::FindRouterLANAddress(CRouterData* data, char* address)
{
    if (!data || !address)
        return E_POINTER;
    CHostPC* host = Host();
    if (!host)
        return E_FAIL;
    CIPAddress pcAddress, pcMask;
    HRESULT hr = host->GetIPAddress(&pcAddress);
    if (FAILED(hr) || FAILED(hr = host->GetSubnetMask(&pcMask)))
        return hr;
    if (!pcAddress.IsValid())
        return 1;
    CIPNetwork pc;
    char pcNet[kAddressSize] = "";
    if (FAILED(hr = pc.SetIpNetwork(pcAddress.GetText().GetString(), pcMask.GetText().GetString())) ||
        FAILED(hr = pc.GetNetworkAddress(pcNet)))
        return hr;
    int lans = 0;
    if (FAILED(hr = data->get_NumberOfLANInterfaces(&lans)))
        return hr;
    for (int i = 0; i < lans; ++i) {
        CInterface* lan = nullptr;
        if (FAILED(hr = data->GetLANInterface(i, &lan)))
            return hr;
        CIPNode* ip = IPNodeOf(lan);
        if (!ip)
            continue;
        char nodeIp[kAddressSize] = "", nodeMask[kAddressSize] = "", nodeNet[kAddressSize] = "";
        ip->GetIPAddress(nodeIp, sizeof nodeIp);
        ip->GetSubnetMask(nodeMask, sizeof nodeMask);
        CIPNetwork node;
        if (FAILED(node.SetIpNetwork(nodeIp, nodeMask)) || FAILED(node.GetNetworkAddress(nodeNet)) ||
            std::strcmp(nodeNet, pcNet) != 0 || std::strcmp(nodeMask, pcMask.GetText().GetString()) != 0)
            continue;
        // The first match ends the search. If that interface serves DHCP the answer is 1, as with
        // no address, and GatewayIsSet then asks for no change.
        int dhcp = 0;
        if (SUCCEEDED(ip->GetDHCPServerEnabled(&dhcp)) && dhcp)
            return 1;
        std::strncpy(address, nodeIp, kAddressSize - 1);
        address[kAddressSize - 1] = '\0';
        return 0;
    }
    return 1;  // no LAN interface on the PC's network
}

HRESULT CRebootIPStackState::GetRouterAddressForPC(CRouterData* data, char* address)
{
    if (!data || !address)
        return E_POINTER;
    CCurrentConnection* cc = nullptr;
    HRESULT hr = data->GetCurrentConnection(&cc);
    if (FAILED(hr) || !cc)
        return FAILED(hr) ? hr : E_FAIL;
    int discovered = 0;
    cc->GetDiscovered(&discovered);
    // The connected interface is used only once the router has been discovered; until then the LAN
    // interface is found by the PC's network.
    if (!discovered) {
        char found[kAddressSize] = "";
        hr = FindRouterLANAddress(data, found);
        if (hr != 0)
            return hr;
        return AddressAnswer(found, address);
    }
    CInterface* lan = nullptr;
    if (FAILED(hr = cc->GetConnectedInterface(&lan)))
        return hr;
    CIPNode* ip = IPNodeOf(lan);
    if (!ip)
        return E_FAIL;
    int dhcp = 0;
    if (SUCCEEDED(ip->GetDHCPServerEnabled(&dhcp)) && dhcp)
        return 1;
    char nodeIp[kAddressSize] = "";
    ip->GetIPAddress(nodeIp, sizeof nodeIp);
    return AddressAnswer(nodeIp, address);
}

HRESULT CRebootIPStackState::GatewayIsSet()
{
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    CKVTSettings* flags = nullptr;
    DWORD device = 0;
    CHostPC* host = Host();
    if (FAILED(GetModel(model)) || !model || FAILED(model->GetDeviceType(&device)) || device == DEVICE_TYPE_FILE)
        return 1;
    if (FAILED(model->GetRouterData(&data)) || !data || FAILED(data->GetKVTSettings(&flags)) || !flags ||
        FAILED(data->GetCurrentConnection(&cc)) || !cc || !host)
        return 1;
    int useRouter = 0, consoleChange = 0;
    flags->GetRouterLANIPAsPCGateway(&useRouter);
    flags->GetChgIPStackOnConsole(&consoleChange);
    const CONNECTION_C_TYPE type = ConnectionType(cc);
    // Three cases leave the gateway alone: the flag is off, the console is in use without
    // ChgIPStackOnConsole, or the PC is on DHCP.
    if (!useRouter || (type == CONNECTION_C_CONSOLE && !consoleChange) || IsDhcp(host))
        return 1;
    // A router reached over loopback is no gateway of the PC's.
    if (pc_network::TelnetOnLoopback(*cc, type))
        return 1;
    char gateway[CHostPC::kTextSize] = "", router[kAddressSize] = "";
    host->ReadDefaultGateway(gateway);
    const HRESULT hr = GetRouterAddressForPC(data, router);
    if (hr != 0)
        return hr;
    return std::strcmp(gateway, router) == 0 ? 1 : 0;
}

HRESULT CRebootIPStackState::OnOKToSkip()
{
    // Reset before the early returns, so a need found on an earlier visit does not reach
    // OnExitState.
    m_bDhcpNeeded = 0;
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    CKVTSettings* flags = nullptr;
    DWORD device = 0;
    CHostPC* host = Host();
    if (FAILED(GetModel(model)) || !model || FAILED(model->GetDeviceType(&device)) || device == DEVICE_TYPE_FILE ||
        FAILED(model->GetRouterData(&data)) || !data || !host || FAILED(data->GetKVTSettings(&flags)) || !flags ||
        FAILED(data->GetCurrentConnection(&cc)) || !cc)
        return 1;
    // With a lease renewal asked for, no DHCP change is looked for here; OnEnterState renews the
    // lease on the way forward.
    if (CHostPC::bRenewDHCPLease)
        return 1;
    const CONNECTION_C_TYPE type = ConnectionType(cc);
    // A router reached over loopback needs nothing of the PC's network settings.
    if (pc_network::TelnetOnLoopback(*cc, type))
        return 1;

    CGUISetting* setting = nullptr;
    char value[16] = "";
    const bool networkChosen = SUCCEEDED(data->GetGUISetting("RouterConnectionType", &setting)) && setting &&
                               SUCCEEDED(setting->GetValue(value, sizeof value)) && std::strcmp(value, "0") == 0;
    COstraSystemService* ostra = nullptr;
    int provider = 0;
    if (SUCCEEDED(data->GetOstraSystemService(&ostra)) && ostra)
        ostra->GetEnableOstraSystemSupport(provider);

    int asClient = 0, consoleChange = 0, clientOnConsole = 0;
    flags->GetPCAsDHCPClient(&asClient);
    flags->GetChgIPStackOnConsole(&consoleChange);
    flags->GetPCAsDHCPClientOnConsole(&clientOnConsole);
    if (type == CONNECTION_C_CONSOLE && !consoleChange)
        asClient = 0;

    int routerDhcp = 0;
    CInterface* lan = nullptr;
    int discovered = 0;
    cc->GetDiscovered(&discovered);
    // Until discovery the first LAN interface stands in for the connected one. routerDhcp stays 0
    // unless the router data has a DHCP server service and this interface has an IP node.
    const HRESULT found = discovered ? cc->GetConnectedInterface(&lan) : data->GetLANInterface(0, &lan);
    CService* service = nullptr;
    if (SUCCEEDED(found) && SUCCEEDED(data->GetService(&service, SERVICE_DHCPSERVER, 0)) && service)
        if (CIPNode* ip = IPNodeOf(lan))
            ip->GetDHCPServerEnabled(&routerDhcp);

    const bool dhcpWanted =
        routerDhcp && (type == CONNECTION_C_TELNET ||
                       (type == CONNECTION_C_CONSOLE && (consoleChange || clientOnConsole)));
    // 0 means that DHCP is needed on the PC. With provider, dhcpWanted and networkChosen all
    // false, asClient decides: set, on a PC with a fixed address, it gives IsDhcp's 0; unset it
    // gives 1. Otherwise a router serving DHCP asks for a PC on DHCP, and one that does not serve
    // leaves the answer at 1.
    HRESULT answer = 1;
    if (!provider && !dhcpWanted && !networkChosen)
        answer = asClient ? IsDhcp(host) : 1;
    else if (routerDhcp)
        answer = IsDhcp(host);
    m_bDhcpNeeded = answer == 0 ? 1 : 0;
    return answer;
}

void CRebootIPStackState::CountPass(DWORD flags)
{
    CModel* model = nullptr;
    CRouterData* data = nullptr;
    COstraSystemService* ostra = nullptr;
    int count = 0;
    if (FAILED(GetModel(model)) || !model || FAILED(model->GetRouterData(&data)) || !data ||
        FAILED(data->GetOstraSystemService(&ostra)) || !ostra || FAILED(ostra->GetRebootIPStackStateCount(count)))
        return;
    // Forward adds one and any other entry takes one off, so a pass on and a return cancel out: 0,
    // 1, 0.
    count += (flags & TRANSITION_FORWARD) ? 1 : -1;
    ostra->SetRebootIPStackStateCount(count);
}

void CRebootIPStackState::MarkComplete()
{
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    if (SUCCEEDED(GetRouterData(data)) && data && SUCCEEDED(data->GetCurrentConnection(&cc)) && cc)
        cc->SetSetupAndTestComplete(1);
}

HRESULT CRebootIPStackState::OnEnterState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    CountPass(flags);
    CHostPC* host = Host();
    if (!host)
        return E_FAIL;
    // Taken out on each entry; OnExitState places it again when a restart may still come.
    if (!startup_entry::Remove(*host))
        return E_FAIL;

    CModel* model = nullptr;
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    if (FAILED(GetModel(model)) || !model || FAILED(model->GetRouterData(&data)) || !data ||
        FAILED(data->GetCurrentConnection(&cc)) || !cc)
        return E_FAIL;

    if (OnOKToSkip() != 0) {
        // a router reached over loopback gets nothing from a new lease of the PC's
        if ((flags & TRANSITION_FORWARD) && CHostPC::bRenewDHCPLease && IsDhcp(host) &&
            !pc_network::TelnetOnLoopback(*cc, ConnectionType(cc)))
            host->RenewDHCPLease();
        if (GatewayIsSet() != 0) {
            MarkComplete();
            return 1;
        }
    }
    const bool linux = dynamic_cast<CLinuxHostPC*>(host) != nullptr;
    SYSTEM_TYPE system = ST_UNKNOWN;
    CHostPC::GetSystemType(&system);
    // This system is changed without the page: DHCP is switched on when needed and the state is
    // passed over. The linux test keeps a Linux PC out of this branch whatever system type is
    // reported.
    if (!linux && system == ST_WIN2000) {
        if (m_bDhcpNeeded && !IsDhcp(host))
            host->EnableDHCP();
        return 1;
    }
    cc->SetSetupAndTestComplete(0);
    if (m_pPage) {
        m_pPage->SetConfirmCancel(0);
        int reboot = 0;
        host->GetRebootOnExit(&reboot);
        // The page's choice runs the other way round from the host's setting: 0 is restart, 1 is
        // no restart. OnExitState turns it back.
        m_pPage->SetChoice(reboot ? 0 : 1);
        m_pPage->ShowChangeNow(linux);
        m_pPage->ShowManualChange("");
    }
    ShowTopic(true);
    return 0;
}

// Called when a Linux PC leaves the page forward; 0 goes on, 1 stays. The first call tries the
// change. If that needs the user's hand, the page shows what to do, and the text itself marks the
// wait: the next call takes the upper branch and tests whether the PC is on DHCP by now.
HRESULT CRebootIPStackState::ChangeNow(CLinuxHostPC* host)
{
    // A change left to the user: go on once the PC takes its address from DHCP.
    if (!m_pPage->ManualChange().IsEmpty()) {
        if (m_bDhcpNeeded && !IsDhcp(host))
            return 1;
        m_pPage->ShowManualChange("");
        startup_entry::Remove(*host);
        return 0;
    }
    if (m_bDhcpNeeded && !IsDhcp(host) && FAILED(host->EnableDHCP())) {
        LINUX_MANUAL_CHANGE change;
        host->GetManualChange(&change);
        if (change.kind != LINUX_MANUAL_CHANGE::NONE) {
            // Should the user restart the PC to make it, the wizard comes back.
            startup_entry::Place(*host, *this);
            m_pPage->ShowManualChange(CLinuxHostPC::DescribeManualChange(change) + " " + widgetry::LoadText(3527));
            return 1;
        }
    }
    return 0;
}

HRESULT CRebootIPStackState::OnExitState(DWORD flags, ITLState** next)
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
    // A Linux PC is never restarted: its settings change now, and the wizard goes on; leaving it
    // from the pages that follow asks again.
    if (auto* linuxHost = dynamic_cast<CLinuxHostPC*>(host)) {
        const HRESULT hr = ChangeNow(linuxHost);
        if (hr == 0) {
            m_pPage->SetConfirmCancel(1);
            // The PC has what the setup needs: as when the page passes over, the setup is complete.
            MarkComplete();
        }
        return hr;
    }
    host->SetRebootOnExit(choice == 0 ? 1 : 0, widgetry::LoadText(3517));
    if (m_bDhcpNeeded && !IsDhcp(host))
        host->EnableDHCP();
    if (startup_entry::ProgramPath().empty())
        return E_FAIL;
    startup_entry::Place(*host, *this);  // its result is not looked at
    return 0;
}

HRESULT CRebootIPStackState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    // param is the Next button's window. One page serves both kinds of PC, so the host is tested
    // at each message.
    if (msg == MT_GUI_NEXT_BUTTON && param) {
        // On a Linux PC the change is made from this page, so Next stays.
        if (dynamic_cast<CLinuxHostPC*>(Host()) == nullptr)
            reinterpret_cast<CWnd*>(param)->EnableWindow(FALSE);
        return 0;
    }
    return 1;
}

HRESULT CRebootIPStackState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(3502);
    return S_OK;
}
