/*
 * Picks the generator class from the interface type in the model, creates the object and gives it
 * the interface and version before the caller sees it. Create checks the arguments and the type
 * range first, so Make is reached only with a type it has a case for, and a null from it can be
 * taken as lack of memory. The caller owns the result and has to delete it.
 */
#include "Cmdengine/QorvInterfaceFactory.h"

#include "Cmdengine/QorvAsyncInterface.h"
#include "Cmdengine/QorvBRIInterface.h"
#include "Cmdengine/QorvBRILeasedInterface.h"
#include "Cmdengine/QorvCSUDSUInterface.h"
#include "Cmdengine/QorvCableInterface.h"
#include "Cmdengine/QorvE1Interface.h"
#include "Cmdengine/QorvEthernetInterface.h"
#include "Cmdengine/QorvInterface.h"
#include "Cmdengine/QorvLoopbackInterface.h"
#include "Cmdengine/QorvSerialInterface.h"
#include "Cmdengine/QorvT1Interface.h"
#include "Devstore/Interface.h"

#include <cstring>
#include <new>

namespace {

// One case per INTERFACE_TYPE.
CQorvInterface* Make(DWORD group, CQorv* session, INTERFACE_TYPE type, const char* version)
{
    switch (type) {
    case INTERFACE_CSUDSU: return new (std::nothrow) CQorvCSUDSUInterface(group, session);
    case INTERFACE_ETHERNET: return new (std::nothrow) CQorvEthernetInterface(group, session);
    case INTERFACE_GROUP_ASYNC: return new (std::nothrow) CQorvAsyncInterface(group, session);
    case INTERFACE_CABLE: return new (std::nothrow) CQorvCableInterface(group, session);
    case INTERFACE_SERIAL: return new (std::nothrow) CQorvSerialInterface(group, session);
    // basic rate: the generator of a version text holding "11.2" is the 11.2 variant
    case INTERFACE_BRI:
        // The text may stand anywhere in the version, so "11.2(18)P" takes the 11.2 variant and
        // "12.0(5)T" the plain one.
        if (version && std::strstr(version, "11.2"))
            return new (std::nothrow) CQorvBRIInterface112(group, session);
        return new (std::nothrow) CQorvBRIInterface(group, session);
    case INTERFACE_BRI_LEASED: return new (std::nothrow) CQorvBRILeasedInterface(group, session);
    case INTERFACE_LOOPBACK: return new (std::nothrow) CQorvLoopbackInterface(group, session);
    case INTERFACE_E1: return new (std::nothrow) CQorvE1Interface(group, session);
    case INTERFACE_T1: return new (std::nothrow) CQorvT1Interface(group, session);
    default: return nullptr;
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
    // A type added after INTERFACE_T1 needs this bound moved as well as a case in Make; with the
    // bound alone, Create would answer E_OUTOFMEMORY.
    if (FAILED(itf->GetType(&type)) || type < INTERFACE_CSUDSU || type > INTERFACE_T1)
        return E_FAIL;
    // SetVersion refuses null and its answer is not looked at below, so null is replaced first.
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
