/*
 * Writes a connection's IP settings to the router and reads a negotiated address back. Configure
 * has AddressText choose one address command, asks HelperWanted whether a DHCP helper address
 * follows, sends these, and then adds the RIP commands unless the link is the provider's. Without
 * an address command it sends nothing at all, and a send that fails later leaves the earlier
 * commands on the router. Test asks the router for the interface's address and lets
 * ReadInternetAddress turn the reply into the address and mask that the node stores.
 */
#include "Cmdengine/QorvIPLayer3.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvServiceText.h"
#include "Cmdengine/QorvText.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/IPNode.h"
#include "Devstore/IPPoolService.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPAddress.h"
#include "Localsys/IPNetwork.h"
#include "Parcelo/AsyncObject.h"
#include "Parcelo/MessageTarget.h"

#include <string>
#include <string_view>

namespace {

constexpr DWORD kConfigReply = 1024;

// The address command of the node's address mode; empty for none. S_OK or a failure.
HRESULT AddressText(CIPNode* ip, CInterface* itf, CRouterData* root, CString& text, bool* done)
{
    *done = false;
    // The modes are tried in a fixed order, static, DHCP, pool, negotiated, no address,
    // unnumbered, and the first one enabled wins. The same variable serves each query in turn.
    int on = 0;
    HRESULT hr = ip->GetStaticEnabled(&on);
    if (FAILED(hr))
        return hr;
    if (on) {
        char address[32] = "", mask[32] = "";
        if (FAILED(hr = ip->GetIPAddress(address, sizeof address)) || FAILED(hr = ip->GetSubnetMask(mask, sizeof mask)))
            return hr;
        if (*address && !*mask) {
            *done = true;  // an address without its mask is not sent
            return S_OK;
        }
        if (!itf)
            return E_FAIL;
        // An empty static address leaves the text empty with S_OK; Configure then stops, so
        // neither the helper address nor RIP follows.
        if (!*address)
            return S_OK;
        INTERFACE_TYPE type = INTERFACE_NONE;
        if (FAILED(hr = itf->GetType(&type)))
            return hr;
        // Checked before the interface type splits the cases, because both commands carry the
        // address. The mask is checked further down, as only the second command uses it.
        if (FAILED(CheckAddressArgument(address)))
            return E_INVALIDARG;
        if (type == INTERFACE_GROUP_ASYNC) {
            // the address the router gives its dial-in peers
            text.Format(" peer default ip address %s\r\n", address);
            return S_OK;
        }
        if (FAILED(CheckMaskArgument(mask)))
            return E_INVALIDARG;
        text.Format(" ip address %s %s\r\n", address, mask);
        return S_OK;
    }
    if (FAILED(hr = ip->GetDHCPEnabled(&on)))
        return hr;
    if (on) {
        text = " peer default ip address dhcp\r\n";
        return S_OK;
    }
    if (FAILED(hr = ip->GetIPPoolEnabled(&on)))
        return hr;
    if (on) {
        CService* service = nullptr;
        // Only the pool service at index 0 is asked for; a node set to use a pool fails when the
        // model has none.
        if (FAILED(root->GetService(&service, SERVICE_IP_POOL, 0)) || !service)
            return E_FAIL;
        auto* pool = dynamic_cast<CIPPoolService*>(service);
        char name[32] = "";
        if (!pool)
            return E_FAIL;
        if (FAILED(hr = pool->GetPoolName(name, sizeof name)))
            return hr;
        // The name goes into the command bare, so it must pass as a single word.
        if (FAILED(CheckWordArgument(name)))
            return E_INVALIDARG;
        text.Format(" peer default ip address pool %s\r\n", name);
        return S_OK;
    }
    if (FAILED(hr = ip->GetIPNegotiatedEnabled(&on)))
        return hr;
    if (on) {
        text = " ip address negotiated\r\n";
        return S_OK;
    }
    if (FAILED(hr = ip->GetNoIPAddress(&on)))
        return hr;
    if (on) {
        text = " no ip address\r\n";
        return S_OK;
    }
    INTERFACE_TYPE kind = static_cast<INTERFACE_TYPE>(0);
    int number = 0;
    if (FAILED(hr = ip->GetIPUnnumbered(&kind, &number)))
        return hr;
    // A zero kind means that no mode is set: the text stays empty and the result is still S_OK.
    if (kind != 0) {
        // the interface whose address is borrowed, by its router keyword ("ethernet 0")
        char keyword[32] = "";
        if (FAILED(CInterface::GetQorvInterfaceTypeString(kind, keyword, sizeof keyword)) || !*keyword ||
            FAILED(CheckNumberArgument(number, 0, 0x7fffffff)))
            return E_INVALIDARG;
        // The format puts nothing between keyword and number, so "ethernet 0" needs a keyword that
        // ends in a blank.
        text.Format(" ip unnumbered %s%d\r\n", keyword, number);
    }
    return S_OK;
}

// Whether the helper address is wanted for this node, and the server it names.
bool HelperWanted(CRouterData* root, CInterface* itf, CIPNode* ip, char* server, unsigned long size,
                  CONNECTION_C_TYPE* connection)
{
    // The chain below stops at the first condition that does not hold, so a failed read counts as
    // "not wanted" and not as an error. The relay must be on with a valid server address, the
    // interface must be Ethernet, and the node must not serve DHCP itself. The connection type is
    // filled in by the last condition, so the caller may rely on it only when the result is true.
    CKVTSettings* settings = nullptr;
    int relay = 0, serves = 1;
    INTERFACE_TYPE type = INTERFACE_NONE;
    CCurrentConnection* cc = nullptr;
    return SUCCEEDED(root->GetKVTSettings(&settings)) && settings && SUCCEEDED(settings->GetDHCPRelayEnabled(&relay)) &&
           relay && SUCCEEDED(settings->GetRemoteDHCPServerAddress(server, size)) && *server &&
           CIPAddress(server).IsIPAddressValid() && itf && SUCCEEDED(itf->GetType(&type)) &&
           type == INTERFACE_ETHERNET && SUCCEEDED(ip->GetDHCPServerEnabled(&serves)) && !serves &&
           SUCCEEDED(root->GetCurrentConnection(&cc)) && cc && SUCCEEDED(cc->GetCurrentConnectionType(connection));
}

} // namespace

CQorvIPLayer3::~CQorvIPLayer3() = default;

HRESULT CQorvIPLayer3::KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvIPLayer3::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* ip = dynamic_cast<CIPNode*>(m_pNode);
    if (!ip)
        return E_FAIL;
    CString text;
    bool done = false;
    HRESULT hr = AddressText(ip, m_pInterface, root, text, &done);
    if (FAILED(hr) || done || text.IsEmpty())
        return hr;

    char server[64] = "";
    CONNECTION_C_TYPE connection = CONNECTION_C_UNKNOWN;
    // Settled before the first send, so a server address unfit for a command is refused while the
    // router is still untouched.
    const bool helper = HelperWanted(root, m_pInterface, ip, server, sizeof server, &connection);
    if (helper && FAILED(CheckAddressArgument(server)))
        return E_INVALIDARG;

    char reply[kConfigReply] = "";
    {
        CConnectionLock hold(target);
        hr = target->Send(text, reply, sizeof reply);
    }
    if (FAILED(hr))
        return hr;

    if (helper) {
        CConnectionLock hold(target);
        CString command;
        command.Format(" ip helper-address %s\r\n", server);
        if (FAILED(hr = cmdengine::SendIfKnown(request, target, connection, "ip helper-address ?", command)))
            return hr;
    }

    CLayer2Node* provider = nullptr;
    CLayer2Node* parent = nullptr;
    // The provider's link is recognized by comparing its layer 2 node with this node's parent;
    // when they are the same, RIP is left out.
    if (FAILED(hr = root->GetWANISPLayer2Node(&provider)) || FAILED(hr = m_pNode->GetParent(&parent)))
        return hr;
    CString rip;
    CService* service = nullptr;
    // a model without IP routing gives the connection no routing protocol
    if (provider != parent && SUCCEEDED(root->GetService(&service, SERVICE_IPROUTING, 0)) && service) {
        auto* routing = dynamic_cast<CIPRoutingService*>(service);
        if (!routing)
            return E_FAIL;
        IP_ROUTING_TYPE type = IP_ROUTING_UNKNOWN;
        if (FAILED(hr = routing->GetRoutingType(&type)))
            return hr;
        if (type == IP_ROUTING_RIP) {
            int version2 = 0;
            if (FAILED(hr = routing->GetRIPVersion2(&version2)))
                return hr;
            // With RIP version 2 set, the "no" forms take the interface's version lines away;
            // otherwise the lines are written and name both versions.
            rip = version2 ? " no ip rip send version 1 2\r\n| no ip rip receive version 1 2\r\n"
                           : " ip rip send version 1 2\r\n| ip rip receive version 1 2\r\n";
        }
    }
    // Ending here is a success too: the address and any helper command are already sent, but no
    // configured message is posted.
    if (rip.IsEmpty())
        return S_OK;
    {
        CConnectionLock hold(target);
        hr = target->MultiSend(rip, reply, sizeof reply);
    }
    if (FAILED(hr))
        return hr;
    CMessageTarget::SendMessageEx("Cmdengine/QorvIPLayer3", __LINE__, MT_QORV_IP_NODE_CONFIGURED,
                                  reinterpret_cast<LPARAM>(m_pNode), m_dwGroup);
    return S_OK;
}

HRESULT CQorvIPLayer3::Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* ip = dynamic_cast<CIPNode*>(m_pNode);
    if (!ip)
        return E_FAIL;
    int negotiated = 0;
    HRESULT hr = ip->GetIPNegotiatedEnabled(&negotiated);
    if (FAILED(hr))
        return hr;
    // Without negotiation the test ends as a success and sends nothing.
    if (!negotiated)
        return S_OK;
    CLayer2Node* node = nullptr;
    CInterface* itf = nullptr;
    std::string name;
    // The interface is reached through two parents, from the IP node to its layer 2 node and from
    // there to the interface. A null pointer is treated as a failure at each step, even when the
    // call itself succeeded.
    if (FAILED(hr = m_pNode->GetParent(&node)))
        return hr;
    if (!node)
        return E_FAIL;
    if (FAILED(hr = node->GetParent(&itf)))
        return hr;
    if (!itf)
        return E_FAIL;
    if (FAILED(hr = cmdengine::InterfaceName(itf, &name)))
        return hr;
    char reply[kConfigReply] = "";
    {
        CConnectionLock hold(target);
        if (FAILED(hr = target->Send(("show prot " + name + "\r\n").c_str(), reply, sizeof reply)))
            return hr;
    }
    std::string address, mask;
    // In both outcomes the code of the node's setter becomes the result of the test.
    if (cmdengine::ReadInternetAddress(reply, &address, &mask))
        return ip->SetIPNetwork(address.c_str(), mask.c_str());
    return ip->SetNoIPAddress();
}

bool cmdengine::ReadInternetAddress(std::string_view reply, std::string* address, std::string* mask)
{
    bool found = false;
    std::string_view rest = TrimBlanks(ValueAfter(reply, "Internet address is", "\r\n", &found));
    // Cuts off any words after the address. With no blank in the line, find_first_of returns npos
    // and substr keeps the whole text.
    rest = rest.substr(0, rest.find_first_of(" \t"));
    const size_t slash = rest.find('/');
    if (!found || slash == std::string_view::npos)
        return false;
    const std::string_view length = rest.substr(slash + 1);
    // Two digits at most keep the number at 99 or below; the range check further down then refuses
    // 0 and 33 to 99.
    if (length.empty() || length.size() > 2 || length.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const int prefix = ReadDecimal(length);
    // The calls below need a terminated string, and a view into the reply runs on past the
    // address, hence the copy.
    const std::string text(rest.substr(0, slash));
    char bits[32] = "";
    CIPNetwork network;
    // The outputs are written only after all of these checks pass, so a false result leaves the
    // caller's strings as they were.
    if (prefix < 1 || prefix > 32 || FAILED(CheckAddressArgument(text.c_str())) ||
        FAILED(network.SetIpNetwork(text.c_str(), prefix)) || FAILED(network.GetSubnetMask(bits, sizeof bits)))
        return false;
    *address = text;
    *mask = bits;
    return true;
}
