/*
 * Turns a service type into the generator that writes its router commands. Both entry points clear
 * the caller's pointer first, test the type against one range, and only then let a single switch
 * allocate the object. Create reads the type from a service and attaches that service to the
 * result, while CreateByType works from the type alone and leaves the generator without a service.
 * The caller owns what it gets.
 */
#include "Cmdengine/QorvServiceFactory.h"

#include "Cmdengine/QorvAppleTalkRoutingService.h"
#include "Cmdengine/QorvAutoSPIDService.h"
#include "Cmdengine/QorvBridgingService.h"
#include "Cmdengine/QorvDHCPServerService.h"
#include "Cmdengine/QorvDHCPService.h"
#include "Cmdengine/QorvDNSService.h"
#include "Cmdengine/QorvFirewallService.h"
#include "Cmdengine/QorvIPAccessListService.h"
#include "Cmdengine/QorvIPPoolService.h"
#include "Cmdengine/QorvIPRoutingService.h"
#include "Cmdengine/QorvIPXAccessListService.h"
#include "Cmdengine/QorvIPXRoutingService.h"
#include "Cmdengine/QorvInetServerService.h"
#include "Cmdengine/QorvLoggingService.h"
#include "Cmdengine/QorvNATService.h"
#include "Cmdengine/QorvNetBIOSRoutingService.h"
#include "Cmdengine/QorvNetBiosAccessListService.h"
#include "Cmdengine/QorvPOTSService.h"
#include "Cmdengine/QorvSecurityServerService.h"
#include "Cmdengine/QorvService.h"
#include "Cmdengine/QorvTechSupportInfoService.h"
#include "Cmdengine/QorvTimeRangeAccListService.h"
#include "Cmdengine/QorvUserListService.h"
#include "Devstore/Service.h"

#include <new>

namespace {

// One case per SERVICE_TYPE; NAT and PAT share one generator.
CQorvService* Make(DWORD group, SERVICE_TYPE type)
{
    // A null result has two causes: a type without a case, or a failed allocation, since the
    // nothrow form of new returns null instead of throwing. Both callers rule out the first cause
    // with HasGenerator, which is why they can report null as E_OUTOFMEMORY.
    switch (type) {
    case SERVICE_IP_POOL:
        return new (std::nothrow) CQorvIPPoolService(group);
    case SERVICE_BRIDGING:
        return new (std::nothrow) CQorvBridgingService(group);
    case SERVICE_SECURITY:
        return new (std::nothrow) CQorvSecurityServerService(group);
    case SERVICE_DNS:
        return new (std::nothrow) CQorvDNSService(group);
    case SERVICE_DHCP:
        return new (std::nothrow) CQorvDHCPService(group);
    case SERVICE_DHCPSERVER:
        return new (std::nothrow) CQorvDHCPServerService(group);
    case SERVICE_LOGGING:
        return new (std::nothrow) CQorvLoggingService(group);
    case SERVICE_IPROUTING:
        return new (std::nothrow) CQorvIPRoutingService(group);
    case SERVICE_APPLETALKROUTING:
        return new (std::nothrow) CQorvAppleTalkRoutingService(group);
    case SERVICE_NETBIOSROUTING:
        return new (std::nothrow) CQorvNetBIOSRoutingService(group);
    case SERVICE_IPXROUTING:
        return new (std::nothrow) CQorvIPXRoutingService(group);
    case SERVICE_NAT:
    case SERVICE_PAT:
        return new (std::nothrow) CQorvNATService(group);
    case SERVICE_FIREWALL:
        return new (std::nothrow) CQorvFirewallService(group);
    case SERVICE_USER_LIST:
        return new (std::nothrow) CQorvUserListService(group);
    case SERVICE_AUTO_SPID:
        return new (std::nothrow) CQorvAutoSPIDService(group);
    case SERVICE_TECH_SUPPORT_INFO:
        return new (std::nothrow) CQorvTechSupportInfoService(group);
    case SERVICE_POTS:
        return new (std::nothrow) CQorvPOTSService(group);
    case SERVICE_INETSERVER:
        return new (std::nothrow) CQorvInetServerService(group);
    case SERVICE_IPACCESSLIST:
        return new (std::nothrow) CQorvIPAccessListService(group);
    case SERVICE_IPXACCESSLIST:
        return new (std::nothrow) CQorvIPXAccessListService(group);
    case SERVICE_NETBIOSACCESSLIST:
        return new (std::nothrow) CQorvNetBiosAccessListService(group);
    case SERVICE_TIMERANGEACCLIST:
        return new (std::nothrow) CQorvTimeRangeAccListService(group);
    default:
        return nullptr;
    }
}

// The range must match the cases in Make. A type inside the range but without a case would be
// reported as out of memory, and a case added outside the range would never be reached.
bool HasGenerator(SERVICE_TYPE type) { return type >= SERVICE_IP_POOL && type <= SERVICE_TIMERANGEACCLIST; }

} // namespace

HRESULT CQorvServiceFactory::Create(DWORD group, CService* service, const char*, CQorvService** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!service)
        return E_POINTER;
    SERVICE_TYPE type = SERVICE_UNKNOWN;
    // The type is compared only after GetType succeeds. Unlike CreateByType, a type without a
    // generator is a failure here, because the caller holds a real service that needs one.
    if (FAILED(service->GetType(&type)) || !HasGenerator(type))
        return E_FAIL;
    CQorvService* made = Make(group, type);
    if (!made)
        return E_OUTOFMEMORY;
    // The result can be ignored because SetService refuses only null, which was excluded above.
    // The pointer is handed out after this, so the caller never sees a generator still lacking its
    // service.
    made->SetService(service);
    *out = made;
    return S_OK;
}

HRESULT CQorvServiceFactory::CreateByType(DWORD group, SERVICE_TYPE type, const char*, CQorvService** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Success does not promise a generator, so callers must test the pointer as well as the code:
    // type 25 gives S_OK and null.
    if (!HasGenerator(type))
        return S_OK;
    *out = Make(group, type);
    return *out ? S_OK : E_OUTOFMEMORY;
}
