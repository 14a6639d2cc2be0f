/*
 * Answers the questions the firewall states ask about the router data, reading it without changing
 * it. Failed lookups are folded into plain results such as null, false, 0 or -1, so callers can
 * test one value instead of an HRESULT. ServerService supplies the service that FindInetServers
 * sorts by kind, and LanByNumber builds on LanCount and NumberOf.
 */
#include "Stageguard/InetServers.h"

#include "Cmdengine/CommandArgs.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPAddress.h"

namespace guard {

CInetServerService* ServerService(CRouterData& data)
{
    CService* service = nullptr;
    if (FAILED(data.GetService(&service, SERVICE_INETSERVER, 0)))
        return nullptr;
    // A service of another class gives null too, so callers can take null to mean that no servers
    // are published.
    return dynamic_cast<CInetServerService*>(service);
}

ServerSet FindInetServers(CInetServerService* service)
{
    ServerSet found{};
    int count = 0;
    if (!service || FAILED(service->GetNumberOfServers(&count)))
        return found;
    for (int i = 0; i < count; ++i) {
        CInetServer* server = nullptr;
        if (FAILED(service->GetServer(i, &server)) || !server)
            continue;
        // Later entries overwrite earlier ones. For entries web, FTP, web, slot 1 ends with the
        // third entry, slot 3 with the second, and slots 0 and 2 stay null.
        for (size_t k = 0; k < kServerKinds.size(); ++k)
            if (server->ProtocolType == kServerKinds[k])
                found[k] = server;
    }
    return found;
}

bool HasIspLink(CRouterData& data)
{
    int wans = 0;
    if (FAILED(data.get_NumberOfWANInterfaces(&wans)))
        return false;
    for (int w = 0; w < wans; ++w) {
        CInterface* wan = nullptr;
        int nodes = 0;
        if (FAILED(data.GetWANInterface(w, &wan)) || !wan || FAILED(wan->GetNumberOfLayer2Nodes(&nodes)))
            continue;
        for (int n = 0; n < nodes; ++n) {
            CLayer2Node* node = nullptr;
            DEST_TYPE dest = DEST_NONE;
            if (SUCCEEDED(wan->GetLayer2Node(n, &node)) && node && SUCCEEDED(node->GetDestinationType(&dest)) &&
                dest == DEST_ISP)
                return true;
        }
    }
    return false;
}

int LanCount(CRouterData& data)
{
    int count = 0;
    return SUCCEEDED(data.get_NumberOfLANInterfaces(&count)) ? count : 0;
}

CInterface* LanByNumber(CRouterData& data, int number)
{
    const int count = LanCount(data);
    // The position i in the list is not taken for the interface's number; each interface is asked
    // for its own.
    for (int i = 0; i < count; ++i) {
        CInterface* lan = nullptr;
        if (SUCCEEDED(data.GetLANInterface(i, &lan)) && lan && NumberOf(lan) == number)
            return lan;
    }
    return nullptr;
}

int NumberOf(CInterface* itf)
{
    int number = -1;
    if (!itf || FAILED(itf->GetInterfaceNumber(&number)))
        return -1;
    return number;
}

bool IsUsableAddress(const CString& text)
{
    const CIPAddress address(text);
    // The first two tests look at the parsed address, the last at the text as typed; all three
    // must hold.
    return address.IsValid() && address.IsIPAddressValid() && IsSafeCommandArgument(text);
}

}  // namespace guard
