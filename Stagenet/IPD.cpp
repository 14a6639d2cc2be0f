/*
 * Runs the wizard step that sets the IP address and mask of one LAN interface or WAN connection.
 * On forward entry it may write a suggested address into the connection's IP node, then either
 * skips the page or fills it from that node; on forward exit it checks the typed values and writes
 * them back. SetPage must come before the page is shown, since the kind stored there selects the
 * LAN or WAN path. The node and the connection are looked up from the parent at each use, not
 * kept. A claimed test message sets m_claimed and m_autoDiscover, which shape the next entry;
 * leaving the state clears the claim.
 */
#include "Stagenet/IPD.h"

#include "Cmdengine/CommandTarget.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/DHCPPool.h"
#include "Devstore/DHCPServerService.h"
#include "Devstore/IPNode.h"
#include "Devstore/InetServerService.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/ModelErrors.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Localsys/ProductManager.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IPNetwork.h"
#include "Stagenet/AddressingRecord.h"
#include "Stagenet/ConnectionFacts.h"
#include "Stagenet/IPAddressTopic.h"
#include "Stagenet/NetworkPicture.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

#include <string>
#include <vector>

namespace {

constexpr unsigned long kText = 32;

// Takes the getter as a member pointer so that address and mask share one path. The buffer starts
// zeroed, so a null node, or a getter that writes nothing, gives an empty string.
std::string Text(HRESULT (CIPNode::*get)(char*, unsigned long), CIPNode* node)
{
    char text[kText] = {};
    if (node)
        (node->*get)(text, sizeof text);
    return text;
}

bool IsHost(const std::string& text)
{
    CIPAddress a(text.c_str());
    return a.IsValid() && a.IsIPAddressValid();
}

std::string Quad(DWORD v)
{
    return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) +
           "." + std::to_string(v & 0xFF);
}

// With no current connection the type stays CONNECTION_C_UNKNOWN, so the callers' tests for telnet
// and console both fail.
CONNECTION_C_TYPE ConnectionType(CRouterData& data)
{
    CCurrentConnection* connection = nullptr;
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    if (SUCCEEDED(data.GetCurrentConnection(&connection)) && connection)
        connection->GetCurrentConnectionType(&type);
    return type;
}

// The result code is dropped on purpose of the null start value: callers must test the pointer
// before use.
CKVTSettings* Kvt(CRouterData& data)
{
    CKVTSettings* kvt = nullptr;
    data.GetKVTSettings(&kvt);
    return kvt;
}

// The first pool of the DHCP server service: its network address and mask, and whether it is the
// pool the setup derived from the LAN interface of that number (that pool follows the LAN's
// address, not the other way round); false when none.
bool FirstDhcpPool(CRouterData& data, int lanNumber, std::string& network, std::string& mask, bool& derived)
{
    // The three outputs are written only on the path that returns true, so a caller must not rely
    // on them after false.
    int supported = 0;
    CService* service = nullptr;
    if (FAILED(data.GetServiceSupported(SERVICE_DHCPSERVER, &supported)) || !supported ||
        FAILED(data.GetService(&service, SERVICE_DHCPSERVER, 0)) || !service)
        return false;
    auto* server = dynamic_cast<CDHCPServerService*>(service);
    int pools = 0;
    CDHCPPool* pool = nullptr;
    if (!server || FAILED(server->GetNumberOfDHCPPools(&pools)) || pools < 1 || FAILED(server->GetDHCPPool(0, &pool)) ||
        !pool)
        return false;
    char name[128] = {};
    pool->GetPoolName(name, sizeof name);
    // A pool has no mark of its own for being derived; it is recognised by carrying the name that
    // the service builds for this LAN number.
    derived = CDHCPServerService::DerivedPoolName(lanNumber) == name;
    char n[kText] = {}, m[kText] = {};
    pool->GetPoolNetworkAddress(n, sizeof n);
    pool->GetPoolSubnetMask(m, sizeof m);
    network = n;
    mask = m;
    return true;
}

// If the host object cannot be had, the result is the text of a default-built CIPAddress, not an
// error.
std::string PcAddress()
{
    CHostPC* host = nullptr;
    CIPAddress address;
    if (SUCCEEDED(CHostPC::Instance(&host)) && host)
        host->GetIPAddress(&address);
    return address.GetText().Str();
}

// The pool's network address + 1 (+ 2 when that is the PC's address); empty when that would
// run past the last address.
std::string FirstPoolHost(const std::string& network, const std::string& pc)
{
    const DWORD base = CIPAddress::BitAddress(network.c_str());
    if (base >= 0xFFFFFFFDu)
        return {};
    std::string host = Quad(base + 1);
    if (host == pc)
        host = Quad(base + 2);
    return host;
}

}  // namespace

CLayer2Node* CIPD::Connection() { return stagenet::ParentConnection(Parent()); }

// Null when the connection has no IP layer or its node is of another class, which is why the
// callers test the result.
CIPNode* CIPD::Node() { return dynamic_cast<CIPNode*>(stagenet::Layer3Of(Connection(), LAYER_3_IP)); }

HRESULT CIPD::CreatePage(DWORD kind, CWizardTopic** page)
{
    if (!page)
        return E_POINTER;
    *page = nullptr;
    CIPAddressTopic* made = nullptr;
    const HRESULT hr = CreateTopic(&made);
    if (FAILED(hr))
        return hr;
    // The kind is set before the page is handed out, so a later SetPage with the same kind has no
    // need to set it again.
    made->SetKind(kind);
    *page = made;
    return S_OK;
}

HRESULT CIPD::GetPage(CWizardTopic** page)
{
    // Before the first successful SetPage this answers S_OK with a null page, so the caller must
    // test the page as well as the result.
    if (!page)
        return E_POINTER;
    *page = m_pPage;
    return S_OK;
}

HRESULT CIPD::SetPage(DWORD kind, CWizardTopic* page)
{
    // A null page or one of another class is refused here, before a member changes, so the state
    // keeps its former page and kind.
    auto* ip = dynamic_cast<CIPAddressTopic*>(page);
    if (!ip)
        return E_POINTER;
    m_kind = kind;
    m_pPage = ip;
    if (m_pPage->Kind() != kind)
        m_pPage->SetKind(kind);
    // Both calls read m_kind, and RefreshPicture also needs m_pPage, so they must follow the
    // assignments above.
    ChooseSkipName();
    RefreshPicture();
    return SetTopic(page);
}

// Picks the name under which a skipped visit is recorded. It is run again on exit because the
// connection's destination may have changed since SetPage. For a destination that is neither
// DEST_ISP nor DEST_RCN the earlier name stays.
void CIPD::ChooseSkipName()
{
    if (m_kind == kLayer3Lan) {
        SetSkipName("LanIPAddressAndMaskForEthernet0");
        return;
    }
    const DEST_TYPE d = stagenet::DestinationOf(Connection());
    if (d == DEST_ISP)
        SetSkipName("WANIPAddressAndMaskISP");
    else if (d == DEST_RCN)
        SetSkipName("WANIPAddressAndMaskRCN");
}

// The name finally used depends on kind and destination, so all three that ChooseSkipName can pick
// are registered: one through the out parameter, the other two directly with the machine. A new
// name there must be added here too.
HRESULT CIPD::OnRegisterStateForSkipping(BSTR* name, int* registered)
{
    if (!name || !registered)
        return E_POINTER;
    *name = platform::AllocBstrFromUtf8("WANIPAddressAndMaskISP");
    if (!*name)
        return E_OUTOFMEMORY;
    *registered = 1;
    if (ITLStateMachine* machine = StateMachine()) {
        for (const char* other : {"WANIPAddressAndMaskRCN", "LanIPAddressAndMaskForEthernet0"}) {
            // The machine takes the name.
            machine->RegisterSkippableStateName(platform::AllocBstrFromUtf8(other), 1);
        }
    }
    return S_OK;
}

// Composes the network drawing, caption and prompt from the current router data. Without a page or
// router data it leaves the page as it is, so it can be called early.
void CIPD::RefreshPicture()
{
    CRouterData* data = nullptr;
    if (!m_pPage || FAILED(GetRouterData(data)) || !data)
        return;
    CLayer2Node* connection = Connection();
    NetworkPictureInput in;
    data->GetDestination(0, in.firstDestination);
    data->GetDestination(1, in.secondDestination);
    const DEST_TYPE mine = stagenet::DestinationOf(connection);
    in.second = mine == in.secondDestination;
    in.lan = m_kind == kLayer3Lan;
    in.interfaceNumber = stagenet::InterfaceNumberOf(connection);
    // A negative number is drawn as interface 0, and on a LAN page it then also gets the caption
    // and prompt of interface 0.
    if (in.interfaceNumber < 0)
        in.interfaceNumber = 0;
    data->get_NumberOfLANInterfaces(&in.lanInterfaces);
    m_pPage->SetNetworkPicture(ComposeNetworkPicture(in, 77));
    if (in.lan) {
        m_pPage->SetCaption(widgetry::FillText(widgetry::LoadText(2801), {std::to_string(in.interfaceNumber)}));
        m_pPage->SetPrompt(widgetry::LoadText(in.interfaceNumber == 0 ? 6523 : 6525));
    } else {
        const bool provider = stagenet::IsProvider(mine);
        m_pPage->SetCaption(widgetry::LoadText(provider ? 6521 : 6539));
        m_pPage->SetPrompt(widgetry::LoadText(provider ? 6528 : 6538));
    }
}

// Answers 1 to skip the page, 0 to show it, or a failure code. OnEnterState depends on this
// three-way answer, and the order of the tests matters: the first one that applies decides.
HRESULT CIPD::OnOKToSkip()
{
    CLayer2Node* connection = Connection();
    CIPNode* node = Node();
    if (!node)
        return 1;
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return E_POINTER;
    if (m_kind == kLayer3Lan) {
        // Without the test for dmz >= 0, a router with no DMZ and a connection with no number
        // could match on the same negative value and the page would be skipped.
        const int dmz = stagenet::DmzInterfaceNumber(*data);
        return dmz >= 0 && dmz == stagenet::InterfaceNumberOf(connection) ? 1 : 0;
    }
    CModel* model = nullptr;
    DWORD device = 0;
    // Stands before the negotiation test, so with a file as the device the WAN page shows even
    // when its address is negotiated.
    if (SUCCEEDED(GetModel(model)) && model && SUCCEEDED(model->GetDeviceType(&device)) && device == DEVICE_TYPE_FILE)
        return 0;
    // The page that claimed the provider's missing address shows, to say so.
    if (m_claimed == MT_TEST_IPCP_ADDRESS_NOT_DISCOVERED)
        return 0;
    int negotiated = 0, skipTest = 0;
    node->GetIPNegotiatedEnabled(&negotiated);
    connection->GetSkipTest(&skipTest);
    // A negotiated address needs no typing, but with the connection's test skipped the page shows
    // all the same, unless the next rule applies.
    if (negotiated && !skipTest)
        return 1;
    // OnEnterState makes this case unnumbered, so there is no address to ask for.
    if (stagenet::RcnTypeOf(connection) == RCN_NEW_NETWORK && stagenet::DestinationOf(connection) == DEST_RCN)
        return 1;
    return 0;
}

// Tries three sources in turn: the first DHCP pool, the PC's default gateway, then the PC's own
// network. The first that applies ends the search. S_OK also covers the cases where nothing is
// suggested.
HRESULT CIPD::SuggestFromPC()
{
    CIPNode* node = Node();
    CRouterData* data = nullptr;
    if (m_kind != kLayer3Lan || !node)
        return S_OK;
    if (FAILED(GetRouterData(data)) || !data)
        return E_POINTER;
    CKVTSettings* kvt = Kvt(*data);
    if (!kvt)
        return E_POINTER;
    const CONNECTION_C_TYPE type = ConnectionType(*data);
    int consoleChange = 0;
    kvt->GetChgIPStackOnConsole(&consoleChange);
    if (type != CONNECTION_C_TELNET && !(type == CONNECTION_C_CONSOLE && consoleChange))
        return S_OK;
    CHostPC* host = nullptr;
    if (FAILED(CHostPC::Instance(&host)) || !host)
        return E_POINTER;
    int pcDhcp = 0, serverOn = 0, gatewayAsRouter = 0;
    host->IsDHCPEnabled(&pcDhcp);
    node->GetDHCPServerEnabled(&serverOn);
    kvt->GetPCGatewayAsRouterLANIP(&gatewayAsRouter);
    // The last flag also keeps a suggestion from being repeated: it is set to 0 below once an
    // address built from the PC's own is stored, and by OnExitState when the DHCP server is on.
    if (pcDhcp == 1 || serverOn || gatewayAsRouter == 0)
        return S_OK;
    std::string poolNetwork, poolMask;
    bool derived = false;
    if (FirstDhcpPool(*data, stagenet::InterfaceNumberOf(Connection()), poolNetwork, poolMask, derived)) {
        if (derived)
            return S_OK;
        // The pool goes before the PC's settings, so that the router's address lies in the network
        // it hands out. An empty host means no room in the address range, and the node is left
        // alone.
        const std::string host = FirstPoolHost(poolNetwork, PcAddress());
        return host.empty() ? S_OK : node->SetIPNetwork(host.c_str(), poolMask.c_str());
    }
    char pc[CHostPC::kTextSize] = {}, mask[CHostPC::kTextSize] = {}, gateway[CHostPC::kTextSize] = {};
    host->ReadIPAddress(pc);
    host->ReadSubnetMask(mask);
    if (!IsHost(pc))
        return S_OK;
    host->ReadDefaultGateway(gateway);
    if (IsHost(gateway)) {
        // The node already has the gateway's address, so nothing is written and both flags are
        // cleared to end the suggestions.
        if (Text(&CIPNode::GetIPAddress, node) == gateway) {
            kvt->SetPCGatewayAsRouterLANIP(0);
            kvt->SetRouterLANIPAsPCGateway(0);
            return S_OK;
        }
        return node->SetIPNetwork(gateway, CIPAddress(gateway).GetClassMask().GetText());
    }
    DWORD own = CIPAddress::BitAddress(pc);
    std::string suggested = Quad((own & 0xFFFFFF00u) | 1u);
    if (suggested == pc)
        suggested = Quad((own & 0xFFFFFF00u) | 2u);
    HRESULT hr = node->SetIPNetwork(suggested.c_str(), mask);
    if (FAILED(hr))
        return hr;
    // Set only after the node took the address. The relation is now turned round: the router's
    // address is meant to be the PC's gateway, not the gateway the router's address.
    kvt->SetPCGatewayAsRouterLANIP(0);
    return kvt->SetRouterLANIPAsPCGateway(1);
}

HRESULT CIPD::AlignWithDhcpPool()
{
    CIPNode* node = Node();
    CRouterData* data = nullptr;
    if (m_kind != kLayer3Lan || !node)
        return S_OK;
    if (FAILED(GetRouterData(data)) || !data)
        return E_POINTER;
    int lans = 0, serverOn = 0;
    data->get_NumberOfLANInterfaces(&lans);
    node->GetDHCPServerEnabled(&serverOn);
    std::string poolNetwork, poolMask;
    bool derived = false;
    const int number = stagenet::InterfaceNumberOf(Connection());
    // FirstDhcpPool must stand before the last test, since it is what fills in derived.
    if (lans != 1 || !serverOn || !FirstDhcpPool(*data, number, poolNetwork, poolMask, derived) || derived)
        return S_OK;
    CIPNetwork network;
    char own[kText] = {};
    if (FAILED(node->GetIPNetwork(&network)) || FAILED(network.GetNetworkAddress(own)) || poolNetwork == own)
        return S_OK;
    const std::string host = FirstPoolHost(poolNetwork, PcAddress());
    return host.empty() ? S_OK : node->SetIPNetwork(host.c_str(), poolMask.c_str());
}

HRESULT CIPD::OnEnterState(DWORD flags, ITLState** next)
{
    if (next)
        *next = nullptr;
    // Both write to the node, so they must run before the skip test and before the page is filled.
    // AlignWithDhcpPool comes second and can thus override the PC's suggestion. Their results are
    // ignored: a failed suggestion does not keep the user from typing an address. Going back
    // leaves the node untouched.
    if (flags & TRANSITION_FORWARD) {
        SuggestFromPC();
        AlignWithDhcpPool();
    }
    CLayer2Node* connection = Connection();
    CIPNode* node = Node();
    const HRESULT skip = OnOKToSkip();
    if (FAILED(skip))
        return skip;
    // Skipping the page must still leave the node configured: the DMZ interface gets its fixed
    // address and mask, and a connection to a new remote network borrows the address of Ethernet
    // 0.
    if (skip != 0) {
        HRESULT hr = S_OK;
        CRouterData* data = nullptr;
        if (node && SUCCEEDED(GetRouterData(data)) && data) {
            if (m_kind == kLayer3Lan) {
                using Servers = CInetServerService;
                const int dmz = stagenet::DmzInterfaceNumber(*data);
                if (dmz >= 0 && dmz == stagenet::InterfaceNumberOf(connection) &&
                    SUCCEEDED(hr = node->SetIPNetwork(Servers::kDMZRouterAddress, Servers::kDMZMask)))
                    hr = node->SetStaticEnabled(1);
            } else if (stagenet::RcnTypeOf(connection) == RCN_NEW_NETWORK &&
                       stagenet::DestinationOf(connection) == DEST_RCN) {
                hr = node->SetIPUnnumbered(INTERFACE_ETHERNET, 0);
            }
        }
        return FAILED(hr) ? hr : 1;
    }
    if (!m_pPage)
        return E_POINTER;
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return E_POINTER;
    m_pPage->ClearIndicators();
    // Done before the page reads the node, so the fields get what the node holds after blanking
    // and not the zero address.
    if (Text(&CIPNode::GetIPAddress, node) == "0.0.0.0")
        node->BlankIPAddress();
    m_pPage->SetAddress(Text(&CIPNode::GetIPAddress, node).c_str());
    m_pPage->SetMask(Text(&CIPNode::GetSubnetMask, node).c_str());

    LAYER_2_TYPE l2 = LAYER_2_UNKNOWN;
    connection->GetType(&l2);
    CService* dhcpServer = nullptr;
    // The DHCP box is offered just for an Ethernet connection on a router whose data has a DHCP
    // server service.
    if (l2 == LAYER_2_ETHERNET && SUCCEEDED(data->GetService(&dhcpServer, SERVICE_DHCPSERVER, 0)) && dhcpServer) {
        m_pPage->ShowDhcp(true);
        COstraSystemService* ostra = nullptr;
        int ostraOn = 0;
        if (SUCCEEDED(data->GetOstraSystemService(&ostra)) && ostra)
            ostra->GetEnableOstraSystemSupport(ostraOn);
        if (ostraOn) {
            // With this support on, the DHCP server is required: it is switched on in the node at
            // once and the box is locked, so the user cannot clear it.
            node->SetDHCPServerEnabled(1);
            m_pPage->SetDhcp(true);
            m_pPage->EnableDhcp(false);
        } else {
            int on = 0;
            node->GetDHCPServerEnabled(&on);
            m_pPage->SetDhcp(on != 0);
            m_pPage->EnableDhcp(true);
        }
    } else {
        m_pPage->ShowDhcp(false);
    }
    // Must follow SetAddress and SetMask, because it empties both fields again when automatic
    // discovery is on.
    ShowAutoDiscovery(node, connection);
    // The WAN drawing and texts depend on the destinations, which earlier pages may have changed
    // since SetPage.
    if (m_kind == kLayer3Wan)
        RefreshPicture();
    ShowBackPanel(connection);
    ShowTopic(true);
    return 0;
}

void CIPD::ShowBackPanel(CLayer2Node* connection)
{
    // The picture is asked for by a logical number, which the resource manager turns into a bitmap
    // and its module. On a WAN page, index 1 within the interface takes the second link's picture;
    // if the index cannot be read it stays 0 and the first link's is used.
    UINT logical = PR_LAN_LINK_PICTURE;
    if (m_kind == kLayer3Wan) {
        CInterface* iface = nullptr;
        int index = 0;
        if (SUCCEEDED(connection->GetParent(&iface)) && iface)
            iface->GetLayer2NodesIndex(connection, &index);
        logical = index == 1 ? PR_WAN_LINK2_PICTURE : PR_WAN_LINK_PICTURE;
    }
    IProductManager* manager = nullptr;
    IUnknown* unknown = nullptr;
    if (FAILED(GetProductManager(&manager)) || !manager || FAILED(manager->get_ResourceManager(&unknown)) ||
        !unknown)
        return;
    IResourceManager* resources = nullptr;
    if (SUCCEEDED(unknown->QueryInterface(IID_IResourceManager, reinterpret_cast<void**>(&resources))) &&
        resources) {
        HINSTANCE module = nullptr;
        UINT bitmap = 0;
        // Only S_OK brings a new picture and S_FALSE hides it; a failure leaves the picture
        // already shown.
        const HRESULT hr = resources->GetResource(logical, &module, &bitmap, connection);
        if (hr == S_OK)
            m_pPage->SetBackPanel(bitmap, module);
        else if (hr == S_FALSE)
            m_pPage->SetBackPanel(0);
        resources->Release();
    }
    unknown->Release();
}

void CIPD::ShowAutoDiscovery(CIPNode* node, CLayer2Node* connection)
{
    int negotiated = 0, skipTest = 0;
    node->GetIPNegotiatedEnabled(&negotiated);
    connection->GetSkipTest(&skipTest);
    CRouterData* data = nullptr;
    CHostPC* host = nullptr;
    int selection = 0;
    // The override is looked up just when the test is skipped, because negotiated is used below
    // only together with skipTest.
    if (skipTest && SUCCEEDED(GetRouterData(data)) && data && SUCCEEDED(CHostPC::Instance(&host)) && host &&
        SUCCEEDED(host->IsServiceSelectionEnabled(&selection)) && selection == 1 && !CHostPC::bWrenUnListed &&
        !CHostPC::bWren_HeronUnListed) {
        // A provider's service selection decides whether the Wren router's address is negotiated.
        const _PACKAGE_INFO* package = nullptr;
        CKVTSettings* kvt = Kvt(*data);
        const DEST_TYPE destination = stagenet::DestinationOf(connection);
        if (kvt && SUCCEEDED(data->GetRoutersPackage(&package)) && package &&
            std::string(package->szName) == "Wren Router") {
            if (destination == DEST_ISP)
                kvt->GetWANIPAddressNegotiatedISP(&negotiated);
            else if (destination == DEST_RCN)
                kvt->GetWANIPAddressNegotiatedRCN(&negotiated);
        }
    }
    const std::string address = Text(&CIPNode::GetIPAddress, node), mask = Text(&CIPNode::GetSubnetMask, node);
    // The text tests come first, so that the network check below gets two well-formed, non-zero
    // values. Holding ends true only if address, mask and their combination all pass.
    bool holding = !address.empty() && !mask.empty() && address != "0.0.0.0" && mask != "0.0.0.0" &&
                   CIPAddress(address.c_str()).IsValid() && CIPAddress(mask.c_str()).IsValid();
    if (holding) {
        CIPNetwork network;
        int a = 0, m = 0, n = 0;
        holding = SUCCEEDED(network.SetIpNetwork(address.c_str(), mask.c_str())) &&
                  SUCCEEDED(network.IsIPAddressValid(&a, address.c_str())) &&
                  SUCCEEDED(network.IsSubnetMaskValid(&m, mask.c_str())) && SUCCEEDED(network.IsValid(&n)) && a &&
                  m && n;
    }
    CModel* model = nullptr;
    DWORD device = 0;
    if (SUCCEEDED(GetModel(model)) && model)
        model->GetDeviceType(&device);
    const bool bri = stagenet::InterfaceTypeOf(connection) == INTERFACE_BRI;
    const bool claimed = m_claimed == MT_TEST_IPCP_ADDRESS_NOT_DISCOVERED;
    // The choice exists on BRI WAN connections only, in three cases: this state claimed the test
    // result, the device is a file, or a router is set up with a negotiated address and no test.
    if (m_kind == kLayer3Wan && bri &&
        (claimed || device == DEVICE_TYPE_FILE || (device == DEVICE_TYPE_ROUTER && skipTest && negotiated))) {
        // A file that already holds a full address turns discovery off. Otherwise the default of 1
        // would make the block below blank that address.
        if (device == DEVICE_TYPE_FILE && holding)
            m_autoDiscover = 0;
        m_pPage->ShowAutoDiscover(true);
        m_pPage->SetAutoDiscover(m_autoDiscover != 0);
        // Node and fields are emptied together, so that no old address remains beside a ticked
        // discovery box.
        if (m_autoDiscover) {
            node->BlankIPAddress();
            m_pPage->SetAddress("");
            m_pPage->SetMask("");
        }
        if (claimed) {
            m_pPage->SetErrorIndicatorRaw(CIPAddressTopic::kAutoIndicator, 0);
            m_pPage->DisplayHelpText(9508, 1, 0);
        }
    } else {
        m_pPage->ShowAutoDiscover(false);
        m_pPage->SetAutoDiscover(false);
    }
}

// Lets a check mark up to two fields and leave in one statement. The return value 1 is not a
// failure code: it keeps the user on the page. A non-zero indicator other than the address one
// marks the mask.
HRESULT CIPD::Refuse(int indicator, int second, UINT help)
{
    if (indicator)
        m_pPage->SetErrorIndicator(indicator == CIPAddressTopic::kAddressIndicator ? CIPAddressTopic::kAddress
                                                                                 : CIPAddressTopic::kMask,
                                   1);
    if (second)
        m_pPage->SetErrorIndicator(second == CIPAddressTopic::kAddressIndicator ? CIPAddressTopic::kAddress
                                                                              : CIPAddressTopic::kMask,
                                   1);
    m_pPage->DisplayHelpText(help, 1, 1);
    return 1;
}

bool CIPD::ForeignConflict(HRESULT hr, const std::vector<std::string>& named, const std::string& address)
{
    UINT help = 0, detail = 0;
    if (hr == E_NAT_POOL_IN_DMZ_NETWORK && named.size() == 2) {
        help = 9559;
        detail = 6560;
    } else if (hr == E_SERVER_NOT_IN_DMZ_NETWORK && named.size() == 2) {
        help = 9549;
        detail = 6561;
    } else if (hr == E_IP_ADDRESS_DUPLICATE && named.size() == 1 && named[0] != address) {
        help = 9548;
        detail = 6562;
    } else {
        return false;
    }
    const CString format = widgetry::LoadText(detail);
    const CString text = named.size() == 2 ? widgetry::FillText(format, {named[0], named[1]})
                                           : widgetry::FillText(format, {named[0]});
    m_pPage->ShowErrorDetail(help, text.Str());
    return true;
}

HRESULT CIPD::OnExitState(DWORD flags, ITLState** next)
{
    // Cleared whichever way the state is left, so the message about the undiscovered address is
    // not shown again on a later visit.
    m_claimed = 0;
    CIPNode* node = Node();
    if (!node)
        return 1;
    // The name must be up to date before the visit is recorded under it.
    ChooseSkipName();
    RecordSkipVisit(flags);
    // Going back, or forward without checks, drops what was typed: the node keeps its values.
    if (!(flags & TRANSITION_FORWARD) || (flags & TRANSITION_NO_CHECK))
        return 0;
    CRouterData* data = nullptr;
    HRESULT hr = S_OK;
    if (FAILED(GetRouterData(data)) || !data)
        return E_POINTER;
    if (!m_pPage)
        return E_POINTER;
    const bool lan = m_kind == kLayer3Lan;
    const UINT badAddress = lan ? 9553 : 9503, badMask = lan ? 9555 : 9505;
    constexpr int kA = CIPAddressTopic::kAddressIndicator, kM = CIPAddressTopic::kMaskIndicator;

    int serverOn = 0;
    node->GetDHCPServerEnabled(&serverOn);
    // Judged by the node's setting on arrival, before the box on the page is written below. With
    // the router serving addresses, the PC's gateway no longer serves as a source for the LAN
    // address.
    if (serverOn) {
        if (CKVTSettings* kvt = Kvt(*data)) {
            kvt->SetPCGatewayAsRouterLANIP(0);
            kvt->SetRouterLANIPAsPCGateway(0);
        }
    }
    m_pPage->ClearIndicators();
    const std::string address = m_pPage->GetAddress().Str(), mask = m_pPage->GetMask().Str();
    m_autoDiscover = m_pPage->GetAutoDiscover() ? 1 : 0;
    // With discovery chosen the fields carry no address, so all address and network checks are
    // passed over.
    if (!m_autoDiscover) {
        const std::string stored = Text(&CIPNode::GetIPAddress, node), storedMask = Text(&CIPNode::GetSubnetMask, node);
        if (address != stored) {
            if (ConnectionType(*data) == CONNECTION_C_TELNET && !address.empty() && address == PcAddress())
                return Refuse(kA, 0, 9558);
            // An emptied address is refused below as not valid: the connections still without an
            // address do not make it one in use.
            int count = 0;
            // A check that cannot answer counts as a refusal.
            if (!address.empty() && (FAILED(data->IPExists(&count, address.c_str())) || count > 0))
                return Refuse(kA, 0, lan ? 9554 : 9504);
        }
        if (address == "0.0.0.0")
            return Refuse(kA, 0, badAddress);
        // Two empty fields that match an empty node do not count as unchanged; they go on to the
        // checks and are refused there.
        const bool unchanged = address == stored && mask == storedMask && !stored.empty() && !storedMask.empty();
        if (!unchanged) {
            // A check that cannot answer counts as a refusal.
            CIPNetwork network;
            network.SetIpNetwork(address.c_str(), mask.c_str());
            // Reset to 0 before each check, so that one which succeeds without writing an answer
            // still counts as a refusal. Address, mask and the pair are tested in turn so that the
            // right field is marked.
            int valid = 0;
            if (address.empty() || !CIPAddress(address.c_str()).IsValid() ||
                FAILED(network.IsIPAddressValid(&valid, address.c_str())) || !valid)
                return Refuse(kA, 0, badAddress);
            valid = 0;
            if (mask.empty() || !CIPAddress(mask.c_str()).IsValid() ||
                FAILED(network.IsSubnetMaskValid(&valid, mask.c_str())) || !valid)
                return Refuse(kM, 0, badMask);
            valid = 0;
            if (FAILED(network.IsValid(&valid)) || !valid)
                return Refuse(kA, 0, badAddress);
            if (FAILED(node->SetIPNetwork(address.c_str(), mask.c_str())))
                return Refuse(kM, kA, badAddress);
            // This connection's own network: the other connections' answer on their own pages.
            hr = node->ValidateIPNetwork();
            // The node has already taken the values. If they stayed, a second try with the same
            // text would match the stored ones and pass over these checks.
            if (FAILED(hr)) {
                node->BlankIPAddress();
                return Refuse(kM, kA, hr == E_IP_NOT_IN_PC_NETWORK ? 9557u : badAddress);
            }
        }
        // A network that overlaps another one of the router is refused here, where it was given,
        // also when the page came with it (a backup connection copies its main connection's).
        std::string other;
        if (stagenet::OverlappedNetwork(*data, node, other)) {
            node->BlankIPAddress();
            // Marks the fields first; the detail that follows then names the network that is
            // overlapped.
            Refuse(kM, kA, 9506);
            m_pPage->ShowErrorDetail(9506, widgetry::FillText(widgetry::LoadText(6559), {other}).Str());
            return 1;
        }
        // On a LAN page, the whole router's networks with this one: overlaps, addresses used twice,
        // the translation pool and the published servers against the DMZ's network. (A WAN page is
        // not judged by a LAN the user has not reached yet.)
        std::vector<std::string> named;
        hr = lan ? data->ValidateIPNetworks(named) : S_OK;
        // Must run before the blanking below: a conflict between other parts of the setup keeps
        // the user here but leaves this address in the node.
        if (FAILED(hr) && ForeignConflict(hr, named, address))
            return 1;
        if (FAILED(hr)) {
            node->BlankIPAddress();
            if (hr == E_IP_ADDRESS_DUPLICATE)
                return Refuse(kA, 0, 9554);
            return Refuse(kM, kA,
                          hr == E_IP_NETWORKS_OVERLAP    ? 9506u
                          : hr == E_IP_NOT_IN_PC_NETWORK ? 9557u
                                                         : badAddress);
        }
    }
    hr = node->SetDHCPServerEnabled(m_pPage->GetDhcp() ? 1 : 0);
    // Discovery is stored as negotiated, not static, with the address 0.0.0.0. OnEnterState blanks
    // that zero address when the page is next shown.
    if (!lan && m_autoDiscover && stagenet::InterfaceTypeOf(Connection()) == INTERFACE_BRI) {
        node->SetIPNegotiatedEnabled(1);
        node->SetStaticEnabled(0);
        hr = node->SetIPNetwork("0.0.0.0", "255.255.255.0");
    } else {
        node->SetStaticEnabled(1);
        hr = node->SetIPNegotiatedEnabled(0);
    }
    // Other success codes are turned into 0, since a 1 from the node would be taken as a wish to
    // stay on the page.
    return FAILED(hr) ? hr : 0;
}

HRESULT CIPD::OnMessage(DWORD group, DWORD msg, LPARAM param)
{
    if (msg == MT_SETUP_STREAM_IN || msg == MT_SETUP_STREAM_OUT)
        return stagenet::StreamAddressing(msg, param, m_kind, {});
    if (msg != MT_TEST_IPCP_ADDRESS_NOT_DISCOVERED)
        return 1;
    // The parameter is both input and output: it holds the state that sent the message and, on a
    // claim, is replaced by this one.
    auto** sender = reinterpret_cast<ITLState**>(param);
    if (!sender || !*sender)
        return 1;
    DWORD_PTR value = 0;
    // The result belongs to one connection, so a state that stands for another answers 1 and
    // leaves the message unclaimed.
    if (FAILED((*sender)->GetData(STATE_DATA_LAYER2_NODE, &value)) || !value ||
        reinterpret_cast<CLayer2Node*>(value) != Connection())
        return 1;
    CIPNode* node = Node();
    if (!node)
        return 1;
    *sender = GetStateInterface();
    HRESULT hr = node->SetIPNegotiatedEnabled(1);
    if (FAILED(hr))
        return hr;
    if (Text(&CIPNode::GetIPAddress, node) == "0.0.0.0")
        node->BlankIPAddress();
    // Without this mark OnOKToSkip could skip the page again, as the address has just been set to
    // negotiated. It also brings up the discovery box with its error.
    m_claimed = MT_TEST_IPCP_ADDRESS_NOT_DISCOVERED;
    m_autoDiscover = 1;  // the page shows the discovery that found nothing
    return 0;
}

HRESULT CIPD::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(m_kind == kLayer3Lan ? 6501 : 6531);
    return S_OK;
}

HRESULT CIPD::GetName(CString& name)
{
    // Only the LAN kind has a name here; a caller must be ready for E_FAIL on a WAN page.
    if (m_kind != kLayer3Lan)
        return E_FAIL;
    name = widgetry::LoadText(6549);
    return S_OK;
}
