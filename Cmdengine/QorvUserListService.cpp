/*
 * Gives the router a "username" line for each PPP connection of the WAN interfaces that has both a
 * central name and a secret. The lines are all built and checked before the first is sent, so a
 * bad entry leaves the router untouched. Equal names are not merged: two connections with one name
 * give two lines, in the model's order.
 */
#include "Cmdengine/QorvUserListService.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandTarget.h"
#include "Devstore/Interface.h"
#include "Devstore/PPPNode.h"
#include "Devstore/routerdata.h"
#include "Parcelo/AsyncObject.h"

#include <string>
#include <vector>

HRESULT CQorvUserListService::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    int wans = 0;
    HRESULT hr = root->get_NumberOfWANInterfaces(&wans);
    if (FAILED(hr))
        return hr;
    std::vector<std::string> accounts;
    for (int i = 0; i < wans; ++i) {
        CInterface* itf = nullptr;
        int nodes = 0;
        if (FAILED(hr = root->GetWANInterface(i, &itf)))
            return hr;
        if (!itf)
            continue;
        if (FAILED(hr = itf->GetNumberOfLayer2Nodes(&nodes)))
            return hr;
        for (int n = 0; n < nodes; ++n) {
            CLayer2Node* node = nullptr;
            LAYER_2_TYPE type = LAYER_2_UNKNOWN;
            if (FAILED(hr = itf->GetLayer2Node(n, &node)) || FAILED(hr = node->GetType(&type)))
                return hr;
            auto* ppp = dynamic_cast<CPPPNode*>(node);
            // Both the recorded type and the object's class must say PPP before its fields are
            // read.
            if (type != LAYER_2_PPP || !ppp)
                continue;
            // read whole: a cut secret would give the router a wrong one
            char name[256] = "", secret[256] = "";
            if (FAILED(hr = ppp->GetCentralName(name, sizeof name)))
                return hr;
            // A connection without a name, or without a secret below, needs no account and is
            // passed over without an error.
            if (!*name)
                continue;
            if (FAILED(hr = ppp->GetCHAPSecret(secret, sizeof secret)))
                return hr;
            if (!*secret)
                continue;
            if (FAILED(hr = CheckCommandArguments({name, secret})))
                return hr;
            if (FAILED(CPPPNode::CheckText(CPPPNode::TextKind::RouterName, name)) ||
                FAILED(CPPPNode::CheckText(CPPPNode::TextKind::Secret, secret)))
                return E_INVALIDARG;
            accounts.push_back(std::string("username ") + name + " password " + secret + "\r\n");
        }
    }
    CConnectionLock hold(target);
    for (const std::string& account : accounts) {
        char reply[1024] = "";
        // The line carries the secret, so the debug file is off while it is sent and on again
        // before the result is looked at.
        target->UseDebugFile(0);
        hr = target->Send(account.c_str(), reply, sizeof reply);
        target->UseDebugFile(1);
        // The first failure ends the sending; accounts already sent stay on the router.
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}
