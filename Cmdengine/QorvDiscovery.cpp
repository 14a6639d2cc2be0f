// Discovery of a factory-fresh router: the DNS query for the discovery host name, then the
// set-up over the router's HTTP configuration server; a router found again is told apart first,
// by its "show version" through the same server.
#include "Cmdengine/Qorv.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/DNSResolve.h"
#include "Cmdengine/HTTPSetupClient.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvServiceText.h"
#include "Cmdengine/QorvSettings.h"
#include "Cmdengine/QorvVersionParser.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPAddress.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/Clock.h"

#include <string>

using cmdengine::CurrentConnectionOf;
using cmdengine::RecordedIdentity;

namespace {

constexpr DWORD kPassMs = 2000;
constexpr DWORD kDiscoveryMs = 20000;
// The configuration server's page of "show version".
constexpr const char* kVersionPage = "/exec/-/show/version/CR";

} // namespace

HRESULT CQorv::DiscoverNewDevice(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    CCurrentConnection* cc = nullptr;
    HRESULT hr = CurrentConnectionOf(root, &cc);
    if (FAILED(hr))
        return hr;
    // a router found again is told apart before anything changes it
    if (FAILED(hr = ResolveName(request, root, target)) || FAILED(hr = TellFoundRouterApart(request, root, target)) ||
        FAILED(hr = ConnectToHTTPServer(request, root, target))) {
        cc->SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED);
        // a set-up server that could not be reached is no refusal: E_FAIL without a message
        if (hr == QORV_E_HTTP_UNREACHABLE)
            return E_FAIL;
        // another router is told as that, never as a router out of reach
        if (hr != QORV_E_OTHER_ROUTER)
            Notify(MT_QORV_ROUTER_NOT_CONNECTED);
        return hr;
    }
    m_bOpenedOverHTTP = 1;
    // Only a router whose set-up ended is recorded: a search left before that (the wizard kept
    // while it ran) starts again from discovery.
    char address[32] = "";
    if (FAILED(hr = cc->GetCurrentIPAddress(address, sizeof address)) || FAILED(hr = cc->SetDiscovered(1)) ||
        FAILED(hr = cc->SetEraseConfig(0)) || FAILED(hr = cc->SetDesiredIPAddress(address)) ||
        FAILED(hr = cc->SetDesiredConnectionType(CONNECTION_C_TELNET)))
        return hr;
    return S_OK;
}

HRESULT CQorv::ResolveName(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    CDNSResolve resolver;
    HRESULT hr = resolver.Setup();
    if (FAILED(hr)) {
        Notify(MT_QORV_HTTP_NOT_SETUP);
        return hr;
    }
    const std::string server = CQorvSettings::DiscoveryServer();
    const std::string host = CQorvSettings::DiscoveryHostName();
    const int port = CQorvSettings::DiscoveryPort();
    const ULONGLONG start = GetTickCount64();
    bool timedOut = false;
    for (;;) {
        if (request->IsShutdown(0))
            return E_ABORT;
        if (FAILED(resolver.Resolve(server.c_str(), host.c_str(), port)))
            return E_FAIL;
        resolver.Wait(kPassMs, request);
        if (resolver.GetAnswered() || resolver.GetError())
            break;
        if (request->IsShutdown(0))
            return E_ABORT;
        if (GetTickCount64() - start >= kDiscoveryMs) {
            Notify(MT_QORV_ROUTER_DISCOVERY_TIMEOUT);
            timedOut = true;
            break;
        }
    }
    resolver.Close();
    if (request->IsShutdown(0))
        return E_FAIL;
    CCurrentConnection* cc = nullptr;
    if (FAILED(hr = CurrentConnectionOf(root, &cc)))
        return hr;
    if (resolver.GetError()) {
        Notify(MT_QORV_ROUTER_DISCOVERY_ERROR);
        if (FAILED(hr = cc->SetDiscovered(0)))
            return hr;
        return E_FAIL;
    }
    if (timedOut)
        return E_FAIL;
    // where the set-up goes; the router is recorded once it is set up (DiscoverNewDevice)
    if (FAILED(hr = cc->SetCurrentIPAddress(resolver.GetResponderAddress())))
        return hr;
    Notify(MT_QORV_ROUTER_DISCOVERED);
    return S_OK;
}

HRESULT CQorv::TellFoundRouterApart(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    CCurrentConnection* cc = nullptr;
    std::string recorded;
    HRESULT hr = RecordedIdentity(root, &cc, &recorded);
    if (FAILED(hr))
        return hr;
    // a run that has no router yet takes the one that answers
    if (recorded.empty())
        return S_OK;
    std::string address, body;
    if (FAILED(hr = FoundRouterAddress(cc, &address)))
        return hr;
    if (request->IsShutdown(0))
        return E_ABORT;
    // the same server the set-up uses runs the command and changes nothing
    if (FAILED(hr = GetFromHTTPServer(request, address, kVersionPage, &body)))
        return hr;
    const std::string page = cmdengine::ExecPageText(body);
    if (CQorvVersionParser::RouterIdentity(page.c_str()) == recorded)
        return S_OK;
    if (!m_bOpening)
        Notify(MT_MODEL_ROUTER_NOT_CONNECTED, NCR_OTHER_ROUTER);
    return QORV_E_OTHER_ROUTER;
}

HRESULT CQorv::FoundRouterAddress(CCurrentConnection* cc, std::string* address)
{
    char found[32] = "";
    const HRESULT hr = cc->GetCurrentIPAddress(found, sizeof found);
    if (FAILED(hr))
        return hr;
    if (!CIPAddress(found).IsValid()) {
        Notify(MT_QORV_HTTP_NOT_CONFIGURED);
        return E_FAIL;
    }
    *address = found;
    return S_OK;
}

HRESULT CQorv::GetFromHTTPServer(CAsyncObject* request, const std::string& address, const std::string& path,
                                 std::string* body)
{
    CHTTPSetupClient client(address, CQorvSettings::HTTPSetupPort());
    cmdengine::HTTP_RESPONSE response;
    const HRESULT hr = client.Get(path, request, &response);
    if (hr == E_ABORT)
        return hr;
    if (FAILED(hr))
        return QORV_E_HTTP_UNREACHABLE;
    if (response.status < 200 || response.status > 299) {
        Notify(MT_QORV_HTTP_NOT_CONFIGURED);
        return E_FAIL;
    }
    if (body)
        *body = std::move(response.body);
    return S_OK;
}

HRESULT CQorv::ConnectToHTTPServer(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    CCurrentConnection* cc = nullptr;
    HRESULT hr = CurrentConnectionOf(root, &cc);
    if (FAILED(hr))
        return hr;
    std::string address;
    if (FAILED(hr = FoundRouterAddress(cc, &address)))
        return hr;
    if (request->IsShutdown(0))
        return E_ABORT;

    // the enable secret: the setting's, else one made up for this set-up
    std::string secret = CQorvSettings::NewRouterEnableSecret();
    const bool madeUp = secret.empty();
    if (madeUp)
        secret = CQorvSettings::RandomSecret();
    if (secret.empty() || !IsSafeCommandArgument(secret.c_str()) || FAILED(CRouterData::ValidatePassword(secret.c_str()))) {
        Notify(MT_QORV_HTTP_NOT_CONFIGURED);
        return E_INVALIDARG;
    }

    // One request at a time; a refusal (MT_QORV_HTTP_NOT_CONFIGURED) or no answer ends the set-up.
    auto get = [&](const std::string& path, std::string* body) {
        return GetFromHTTPServer(request, address, path, body);
    };
    std::string page;
    if (FAILED(hr = get("/configure/-/line/vty/0/CR", &page)))
        return hr;
    int line = 0;
    if (FAILED(cmdengine::ReadVtyLineNumber(page, &line))) {
        Notify(MT_QORV_HTTP_NOT_CONFIGURED);
        return E_FAIL;
    }
    for (int n = line; n <= line + 1; ++n)
        if (FAILED(hr = get("/line/" + std::to_string(n) + "/-/no/login/CR", nullptr)))
            return hr;
    if (FAILED(hr = get("/configure/-/enable/secret/" + cmdengine::EncodePathSegment(secret) + "/CR", nullptr)))
        return hr;
    Notify(MT_QORV_HTTP_CONFIGURED);
    // The session logs in with the secret; a made-up one is never the model's, whose enable
    // password is the one the user types.
    if (FAILED(hr = cc->SetEnablePassword(secret.c_str())) ||
        (!madeUp && FAILED(hr = root->SetEnablePassword(secret.c_str()))))
        return hr;
    m_bSecretMadeUp = madeUp ? 1 : 0;
    return S_OK;
}
