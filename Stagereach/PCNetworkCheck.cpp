/*
 * Gathers the two sides needed to compare the PC's network with the one a service file sets up,
 * and tells whether the router is reached over loopback. ReadServiceFile fills a router data;
 * ApplyProviderMode and ServicePool look at such an object, so the file has to be read into it
 * first. PCNetwork gives the PC's side as text. S_FALSE means that the content does not apply,
 * which callers must tell apart from a failure.
 */
#include "Stagereach/PCNetworkCheck.h"

#include "Cmdengine/QorvSettings.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/DHCPPool.h"
#include "Devstore/DHCPServerService.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/routerdata.h"
#include "Localsys/HostPC.h"
#include "Localsys/IniFile.h"
#include "Localsys/IPNetwork.h"
#include "Stagereach/ServiceFile.h"

#include <arpa/inet.h>

namespace pc_network {

HRESULT ReadServiceFile(CRouterData& file)
{
    const std::string path = service_file::Path();
    if (path.empty())
        return S_OK;
    if (service_file::IsTemplate()) {
        CKVTSettings* flags = nullptr;
        HRESULT hr = file.GetKVTSettings(&flags);
        if (FAILED(hr) || !flags)
            return FAILED(hr) ? hr : E_FAIL;
        return flags->ReadTemplateFileForCFGFlags(path.c_str());
    }
    CIniFile ini(path.c_str());
    return file.ReadConfigFile(&ini);
}

HRESULT ApplyProviderMode(CRouterData& file)
{
    COstraSystemService* provider = nullptr;
    int on = 0;
    if (FAILED(file.GetOstraSystemService(&provider)) || !provider || FAILED(provider->GetEnableOstraSystemSupport(on)) ||
        !on)
        return S_FALSE;
    CKVTSettings* flags = nullptr;
    HRESULT hr = file.GetKVTSettings(&flags);
    if (FAILED(hr) || !flags)
        return FAILED(hr) ? hr : E_FAIL;
    if (FAILED(hr = flags->SetAutomaticStackChangeByTrellan(0)) || FAILED(hr = flags->SetChgIPStackOnConsole(1)) ||
        FAILED(hr = flags->SetForceStaticOnPC(1)))
        return hr;
    return S_OK;
}

HRESULT ServicePool(CRouterData& file, std::string* network, std::string* mask)
{
    int lans = 0;
    CInterface* lan = nullptr;
    CLayer2Node* node = nullptr;
    CLayer3Node* layer3 = nullptr;
    // Each test uses the pointer that the one before it filled, so their order is fixed. The first
    // gap ends in S_FALSE with network and mask untouched.
    if (FAILED(file.get_NumberOfLANInterfaces(&lans)) || lans != 1 || FAILED(file.GetLANInterface(0, &lan)) || !lan ||
        FAILED(lan->GetLayer2Node(0, &node)) || !node || FAILED(node->GetLayer3Node(&layer3, LAYER_3_IP)))
        return S_FALSE;
    auto* ip = dynamic_cast<CIPNode*>(layer3);
    int enabled = 0;
    if (!ip || FAILED(ip->GetDHCPServerEnabled(&enabled)) || !enabled)
        return S_FALSE;
    CService* service = nullptr;
    if (FAILED(file.GetService(&service, SERVICE_DHCPSERVER, 0)) || !service)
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

bool PCNetwork(CHostPC& host, std::string* ip, std::string* mask, std::string* network)
{
    char address[CHostPC::kTextSize] = "", netmask[CHostPC::kTextSize] = "";
    if (FAILED(host.ReadIPAddress(address)) || FAILED(host.ReadSubnetMask(netmask)))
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

int IsDhcp(CHostPC& host)
{
    int dhcp = 0;
    host.IsDHCPEnabled(&dhcp);
    return dhcp;
}

namespace {

// 0: not a dotted quad; 1: a loopback address (127.0.0.0/8); 2: another address.
int LoopbackAnswer(const char* text)
{
    in_addr address{};
    if (text == nullptr || ::inet_pton(AF_INET, text, &address) != 1 || address.s_addr == 0)
        return 0;
    return (ntohl(address.s_addr) >> 24) == 127 ? 1 : 2;
}

}  // namespace

bool RouterOnLoopback(CCurrentConnection& connection)
{
    char current[32] = "", desired[32] = "";
    connection.GetCurrentIPAddress(current, sizeof current);
    connection.GetDesiredIPAddress(desired, sizeof desired);
    for (const char* address : {current, desired})
        if (const int answer = LoopbackAnswer(address))
            return answer == 1;
    return LoopbackAnswer(CQorvSettings::DiscoveryServer().c_str()) == 1;
}

bool TelnetOnLoopback(CCurrentConnection& connection, CONNECTION_C_TYPE type)
{
    return type == CONNECTION_C_TELNET && RouterOnLoopback(connection);
}

}  // namespace pc_network
