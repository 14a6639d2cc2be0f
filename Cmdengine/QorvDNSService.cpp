/*
 * Writes the router's name servers as one change. Configure collects the commands in a string,
 * beginning with the removal unless the target is a file, then adds one command per server in
 * index order. The finished string goes to ChangeSteps together with the target's listing, and
 * SendChange carries out the result.
 */
#include "Cmdengine/QorvDNSService.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvServiceText.h"
#include "Devstore/DNSService.h"
#include "Parcelo/AsyncObject.h"

HRESULT CQorvDNSService::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* dns = dynamic_cast<CDNSService*>(m_pService);
    if (!dns)
        return E_FAIL;
    int enabled = 0;
    HRESULT hr = dns->GetServiceEnabled(&enabled);
    if (FAILED(hr) || !enabled)
        return hr;
    int count = 0;
    if (FAILED(dns->GetNumberOfDNSServers(count)))
        count = 0;
    bool file = false;
    if (FAILED(hr = cmdengine::IsFileTarget(target, &file)))
        return hr;
    std::string text = file ? "" : "no ip name-server\r\n|";
    for (int i = 0; i < count; ++i) {
        char server[1024] = "";
        if (FAILED(dns->GetDNSServer(server, sizeof server, i)))
            break;
        if (FAILED(hr = cmdengine::CheckAddresses({server})))
            return hr;
        text += std::string("ip name-server ") + server + "\r\n|";
    }
    // Only a file target without servers ends up empty, as the text for a router starts with the
    // removal.
    if (text.empty())
        return S_OK;
    cmdengine::DropLast(text);
    // the name servers the router held come back should the new ones not be taken
    CConnectionLock hold(target);
    // The listing is read under the same hold as the change.
    return target->SendChange(cmdengine::ChangeSteps(text, target->RunListing()));
}
