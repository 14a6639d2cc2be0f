/*
 * Turns the DHCP service into one string of commands and sends it with a single MultiSend.
 * Configure starts the string, PoolText appends each pool to it, using ServerPair for the address
 * pairs, and the excluded ranges follow. Since all reading and checking comes before the
 * connection is held, a failure part way only discards the local string. The hold ends before the
 * message goes out.
 */
#include "Cmdengine/QorvDHCPServerService.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvServiceText.h"
#include "Devstore/DHCPServerService.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/CString.h"

using platform::FormatString;

namespace {

// "<prefix> first second" when first is set (second may be empty); each an address.
HRESULT ServerPair(const char* prefix, const char* first, const char* second, std::string* text)
{
    if (!*first)
        return S_OK;
    HRESULT hr = cmdengine::CheckAddresses({first});
    if (FAILED(hr) || (*second && FAILED(hr = cmdengine::CheckAddresses({second}))))
        return hr;
    *text += FormatString(" %s %s %s\r\n|", prefix, first, second);
    return S_OK;
}

// Appends as it goes, so a failure can leave half a pool in the text and the caller must then drop
// the whole string. The pool command comes first because the indented ones after it apply to the
// pool it opens.
HRESULT PoolText(CDHCPPool* pool, std::string* text)
{
    char name[32] = "", network[32] = "", mask[32] = "";
    char dns1[32] = "", dns2[32] = "", wins1[32] = "", wins2[32] = "", gw1[32] = "", gw2[32] = "";
    HRESULT hr = pool->GetPoolName(name, sizeof name);
    if (FAILED(hr))
        return hr;
    if (!*name)
        return E_FAIL;
    if (FAILED(hr = CheckWordArgument(name)))
        return hr;
    *text += FormatString("ip dhcp pool %s\r\n|", name);
    if (FAILED(hr = pool->GetPoolNetworkAddress(network, sizeof network)) ||
        FAILED(hr = pool->GetPoolSubnetMask(mask, sizeof mask)))
        return hr;
    if (!*network || !*mask)
        return E_FAIL;
    if (FAILED(hr = cmdengine::CheckAddresses({network, mask})))
        return hr;
    *text += FormatString(" network %s %s\r\n|", network, mask);
    if (FAILED(hr = pool->GetPrimaryDNS(dns1, sizeof dns1)) || FAILED(hr = pool->GetSecondaryDNS(dns2, sizeof dns2)) ||
        FAILED(hr = ServerPair("dns-server", dns1, dns2, text)))
        return hr;
    if (FAILED(hr = pool->GetPrimaryWINS(wins1, sizeof wins1)) ||
        FAILED(hr = pool->GetSecondaryWINS(wins2, sizeof wins2)) ||
        FAILED(hr = ServerPair("netbios-name-server", wins1, wins2, text)))
        return hr;
    if (FAILED(hr = pool->GetPrimaryGateway(gw1, sizeof gw1)) ||
        FAILED(hr = pool->GetSecondaryGateway(gw2, sizeof gw2)) ||
        FAILED(hr = ServerPair("default-router", gw1, gw2, text)))
        return hr;
    unsigned int days = 0, hours = 0, minutes = 0;
    if (FAILED(hr = pool->GetLease(&days, &hours, &minutes)))
        return hr;
    // Three zeros mean a lease without end, so they are not written as numbers; 1 day and 12 hours
    // give " lease 1 12 0".
    if (days == 0 && hours == 0 && minutes == 0)
        *text += " lease infinite\r\n|";
    else
        *text += FormatString(" lease %u %u %u\r\n|", days, hours, minutes);
    return S_OK;
}

} // namespace

HRESULT CQorvDHCPServerService::Configure(CAsyncObject* request, CRouterData*, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* dhcp = dynamic_cast<CDHCPServerService*>(m_pService);
    if (!dhcp)
        return E_FAIL;
    int enabled = 0, pools = 0, ranges = 0;
    HRESULT hr = dhcp->GetServiceEnabled(&enabled);
    if (FAILED(hr) || !enabled)
        return hr;
    // Without pools the excluded ranges are not sent either, as they are read only further down.
    if (FAILED(hr = dhcp->GetNumberOfDHCPPools(&pools)) || pools == 0)
        return hr;
    std::string text = "service dhcp\r\n|";
    if (FAILED(hr = dhcp->GetNumberOfExcludedAddressRanges(&ranges)))
        return hr;
    for (int i = 0; i < pools; ++i) {
        CDHCPPool* pool = nullptr;
        if (FAILED(hr = dhcp->GetDHCPPool(i, &pool)) || FAILED(hr = PoolText(pool, &text)))
            return hr;
    }
    for (int i = 0; i < ranges; ++i) {
        CDHCPExcludedAddressRange* range = nullptr;
        if (FAILED(hr = dhcp->GetExcludedAddressRange(i, &range)))
            return hr;
        const std::string first = range->RangeStart.Str(), last = range->RangeEnd.Str();
        // An empty end stands for a range of one address and skips the check; the start is checked
        // in either case.
        if (FAILED(hr = cmdengine::CheckAddresses({first.c_str()})) ||
            (!last.empty() && FAILED(hr = cmdengine::CheckAddresses({last.c_str()}))))
            return hr;
        text += FormatString("ip dhcp excluded-address %s %s\r\n|", first.c_str(), last.c_str());
    }
    // Each command was appended with a closing bar, but the bar belongs between commands. The
    // string cannot be empty here, since "service dhcp" heads it.
    cmdengine::DropLast(text);
    {
        CConnectionLock hold(target);
        char reply[1024] = "";
        if (FAILED(hr = target->MultiSend(text.c_str(), reply, sizeof reply)))
            return hr;
    }
    cmdengine::Notify("Cmdengine/QorvDHCPServerService", MT_QORV_DHCP_SERVER_SERVICE_CONFIGURED,
                      reinterpret_cast<LPARAM>(dhcp), m_dwGroup);
    return S_OK;
}
