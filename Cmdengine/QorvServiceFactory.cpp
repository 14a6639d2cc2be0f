#include "Cmdengine/QorvServiceFactory.h"

#include "Cmdengine/QorvService.h"
#include "Devstore/Service.h"

#include <new>

namespace {

// The generator of a kind whose own generator class is not written yet: it sends no commands
// and answers S_OK, and probes support like the kind's own generator will.
class CQorvProbeOnlyService : public CQorvService {
public:
    CQorvProbeOnlyService(DWORD group, SERVICE_TYPE type) : CQorvService(group), m_type(type) {}
    HRESULT KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) override { return S_OK; }
    HRESULT ConfigureInterface(CAsyncObject*, CRouterData*, CCommandTarget*, CInterface*) override { return S_OK; }
    HRESULT Test(CAsyncObject*, CRouterData*, CCommandTarget*) override { return S_OK; }
    HRESULT Configure(CAsyncObject*, CRouterData*, CCommandTarget*) override { return S_OK; }
    HRESULT CheckIfSupported(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override
    {
        return CheckSupport(request, root, target, m_type);
    }

private:
    SERVICE_TYPE m_type;
};

// One case per SERVICE_TYPE; a kind gets its own generator class here once it is written.
CQorvService* Make(DWORD group, SERVICE_TYPE type)
{
    switch (type) {
    case SERVICE_IP_POOL:
    case SERVICE_BRIDGING:
    case SERVICE_SECURITY:
    case SERVICE_DNS:
    case SERVICE_DHCP:
    case SERVICE_DHCPSERVER:
    case SERVICE_LOGGING:
    case SERVICE_IPROUTING:
    case SERVICE_APPLETALKROUTING:
    case SERVICE_NETBIOSROUTING:
    case SERVICE_IPXROUTING:
    case SERVICE_NAT:
    case SERVICE_PAT:
    case SERVICE_FIREWALL:
    case SERVICE_USER_LIST:
    case SERVICE_AUTO_SPID:
    case SERVICE_TECH_SUPPORT_INFO:
    case SERVICE_POTS:
    case SERVICE_INETSERVER:
    case SERVICE_IPACCESSLIST:
    case SERVICE_IPXACCESSLIST:
    case SERVICE_NETBIOSACCESSLIST:
    case SERVICE_TIMERANGEACCLIST:
        return new (std::nothrow) CQorvProbeOnlyService(group, type);
    default:
        return nullptr;
    }
}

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
    if (FAILED(service->GetType(&type)) || !HasGenerator(type))
        return E_FAIL;
    CQorvService* made = Make(group, type);
    if (!made)
        return E_OUTOFMEMORY;
    made->SetService(service);
    *out = made;
    return S_OK;
}

HRESULT CQorvServiceFactory::CreateByType(DWORD group, SERVICE_TYPE type, const char*, CQorvService** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!HasGenerator(type))
        return S_OK;
    *out = Make(group, type);
    return *out ? S_OK : E_OUTOFMEMORY;
}
