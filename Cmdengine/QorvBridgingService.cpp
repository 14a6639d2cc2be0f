/*
 * Turns a bridging service from the model into router commands, once for the global protocol line
 * and separately for each interface handed in. Both methods read the bridge object behind
 * m_pService, build one text from its values and pass it to SendOne under the connection lock.
 * Neither changes the session's mode, so the caller must already have it where the commands
 * belong.
 */
#include "Cmdengine/QorvBridgingService.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvServiceText.h"
#include "Devstore/BridgingService.h"
#include "Devstore/Interface.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/CString.h"

using platform::FormatString;

namespace {

constexpr DWORD kConfigReply = 1024;

// The router's answer lands in a local buffer and is dropped; callers get the code of Send alone.
// The lock is not taken here, so the caller has to hold it.
HRESULT SendOne(CCommandTarget* target, const std::string& command)
{
    char reply[kConfigReply] = "";
    return target->Send(command.c_str(), reply, sizeof reply);
}

} // namespace

HRESULT CQorvBridgingService::Configure(CAsyncObject* request, CRouterData*, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* bridge = dynamic_cast<CBridgingService*>(m_pService);
    if (!bridge)
        return E_FAIL;
    int enabled = 0, group = -1;
    HRESULT hr = bridge->GetServiceEnabled(&enabled);
    if (FAILED(hr) || FAILED(hr = bridge->GetGroupNumber(&group)))
        return hr;
    if (!enabled) {
        // Removing a bridge needs its number, so a group still at -1 ends in success with nothing
        // sent. No configured message is posted on this path.
        if (group < 0)
            return S_OK;
        CConnectionLock hold(target);
        return SendOne(target, FormatString("no bridge %d\r\n", group));
    }
    PROTOCOL_TYPE protocol = PROTOCOL_UNKNOWN;
    int forward = 0, aging = 0;
    if (FAILED(hr = bridge->GetProtocol(&protocol)) || FAILED(hr = bridge->GetForwardTime(&forward)) ||
        FAILED(hr = bridge->GetAgingTime(&aging)))
        return hr;
    const char* name = nullptr;
    switch (protocol) {
    case PROTOCOL_NONE:
        return S_OK;
    case PROTOCOL_IEEE:
        name = "ieee";
        break;
    case PROTOCOL_IBM:
        name = "ibm";
        break;
    case PROTOCOL_DEC:
        name = "dec";
        break;
    default:
        return E_FAIL;
    }
    {
        CConnectionLock hold(target);
        // Waiting for the lock can take a while, so a stop asked for meanwhile is caught here
        // before anything is sent.
        if (request->IsShutdown(0))
            return E_ABORT;
        if (FAILED(hr = SendOne(target, FormatString("bridge %d protocol %s\r\n", group, name))))
            return hr;
    }
    cmdengine::Notify("Cmdengine/QorvBridgingService", MT_QORV_BRIDGING_SERVICE_CONFIGURED,
                      reinterpret_cast<LPARAM>(bridge), m_dwGroup);
    return S_OK;
}

HRESULT CQorvBridgingService::ConfigureInterface(CAsyncObject* request, CRouterData*, CCommandTarget* target,
                                                 CInterface* itf)
{
    if (!request || !target || !itf)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    INTERFACE_TYPE type = INTERFACE_UNKNOWN;
    HRESULT hr = itf->GetType(&type);
    if (FAILED(hr))
        return hr;
    auto* bridge = dynamic_cast<CBridgingService*>(m_pService);
    if (!bridge)
        return E_FAIL;
    int enabled = 0;
    if (FAILED(hr = bridge->GetServiceEnabled(&enabled)))
        return hr;
    const bool cable = type == INTERFACE_CABLE;
    CConnectionLock hold(target);
    if (!enabled)
        return cable ? SendOne(target, "no cable-modem compliant bridge\r\n") : S_OK;
    int group = -1, spanningOff = 0;
    if (FAILED(hr = bridge->GetGroupNumber(&group)) || FAILED(hr = bridge->GetSpanningDisabled(&spanningOff)))
        return hr;
    std::string text = cable ? "cable-modem compliant bridge\r\n" : "";
    // Both forms name the group twice, hence the repeated argument. Group 5 with spanning tree on
    // gives "bridge-group 5" and then "no bridge-group 5 spanning-disabled", which clears an
    // earlier setting.
    text += FormatString(spanningOff ? "bridge-group %d\r\nbridge-group %d spanning-disabled\r\n"
                                     : "bridge-group %d\r\nno bridge-group %d spanning-disabled\r\n",
                         group, group);
    if (request->IsShutdown(0))
        return E_ABORT;
    return SendOne(target, text);
}
