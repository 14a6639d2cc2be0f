#include "Cmdengine/QorvInterfaceFactory.h"

#include "Cmdengine/QorvBRIInterface.h"
#include "Cmdengine/QorvBRILeasedInterface.h"
#include "Cmdengine/QorvInterface.h"
#include "Devstore/Interface.h"

#include <cstring>
#include <new>

namespace {

// The generator of a kind whose own generator class is not written yet: no commands, S_OK.
class CQorvNoCommandInterface : public CQorvInterface {
public:
    using CQorvInterface::CQorvInterface;
    HRESULT KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) override { return S_OK; }
    HRESULT Test(CAsyncObject*, CRouterData*, CCommandTarget*) override { return S_OK; }
    HRESULT Configure(CAsyncObject*, CRouterData*, CCommandTarget*) override { return S_OK; }
};

// One case per INTERFACE_TYPE; a kind gets its own generator class here once it is written.
CQorvInterface* Make(DWORD group, CQorv* session, INTERFACE_TYPE type, const char* version)
{
    switch (type) {
    // basic rate: the generator of a version text holding "11.2" is the 11.2 variant
    case INTERFACE_BRI:
        if (std::strstr(version, "11.2"))
            return new (std::nothrow) CQorvBRIInterface112(group, session);
        return new (std::nothrow) CQorvBRIInterface(group, session);
    case INTERFACE_BRI_LEASED:
        return new (std::nothrow) CQorvBRILeasedInterface(group, session);
    case INTERFACE_CSUDSU:
    case INTERFACE_ETHERNET:
    case INTERFACE_GROUP_ASYNC:
    case INTERFACE_CABLE:
    case INTERFACE_SERIAL:
    case INTERFACE_LOOPBACK:
    case INTERFACE_E1:
    case INTERFACE_T1:
        return new (std::nothrow) CQorvNoCommandInterface(group, session);
    default:
        return nullptr;
    }
}

} // namespace

HRESULT CQorvInterfaceFactory::Create(DWORD group, CQorv* session, CInterface* itf, const char* version,
                                      CQorvInterface** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!itf)
        return E_POINTER;
    INTERFACE_TYPE type = INTERFACE_NONE;
    if (FAILED(itf->GetType(&type)) || type < INTERFACE_CSUDSU || type > INTERFACE_T1)
        return E_FAIL;
    if (!version)
        version = "";
    CQorvInterface* made = Make(group, session, type, version);
    if (!made)
        return E_OUTOFMEMORY;
    made->SetInterface(itf);
    made->SetVersion(version);
    *out = made;
    return S_OK;
}
