/*
 * Forwards the operations of a plain serial interface to the shared cmdengine functions, which
 * call back into this object for its interface, status parsing and connections.
 */
#include "Cmdengine/QorvSerialInterface.h"

#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvSerialLink.h"

CQorvSerialInterface::~CQorvSerialInterface() = default;

HRESULT CQorvSerialInterface::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::ConfigureSerialLink(*this, cmdengine::SerialKind::Serial, "Cmdengine/QorvSerialInterface",
                                          MT_QORV_SERIAL_INTERFACE_CONFIGURED, request, root, target);
}

HRESULT CQorvSerialInterface::Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    // The blank belongs to the kind text, because the number is appended directly: "serial 0" or
    // "serial 0/1".
    return cmdengine::TestByStatus(*this, "serial ", request, root, target);
}

HRESULT CQorvSerialInterface::KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::KeepCurrentByStatus(*this, "serial ", request, root, target);
}
