/*
 * Hands each operation of the E1 interface to a shared routine and returns its result unchanged.
 * Configure goes to the serial-link routine with the E1 kind and its own message code; Test and
 * KeepCurrent go to the status routines with the prefix "serial ".
 */
#include "Cmdengine/QorvE1Interface.h"

#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvSerialLink.h"

CQorvE1Interface::~CQorvE1Interface() = default;

HRESULT CQorvE1Interface::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::ConfigureSerialLink(*this, cmdengine::SerialKind::E1, "Cmdengine/QorvE1Interface",
                                          MT_QORV_E1_INTERFACE_CONFIGURED, request, root, target);
}

HRESULT CQorvE1Interface::Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::TestByStatus(*this, "serial ", request, root, target);
}

HRESULT CQorvE1Interface::KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::KeepCurrentByStatus(*this, "serial ", request, root, target);
}
