/*
 * Hands each operation to helpers for serial links, passing itself along with what sets this
 * interface apart: the CSUDSU kind and its own message for configuring, and the name "serial " for
 * the test and the refresh, which both work from the interface's status.
 */
#include "Cmdengine/QorvCSUDSUInterface.h"

#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvSerialLink.h"

CQorvCSUDSUInterface::~CQorvCSUDSUInterface() = default;

HRESULT CQorvCSUDSUInterface::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::ConfigureSerialLink(*this, cmdengine::SerialKind::CSUDSU, "Cmdengine/QorvCSUDSUInterface",
                                          MT_QORV_CSUDSU_INTERFACE_CONFIGURED, request, root, target);
}

HRESULT CQorvCSUDSUInterface::Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::TestByStatus(*this, "serial ", request, root, target);
}

HRESULT CQorvCSUDSUInterface::KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::KeepCurrentByStatus(*this, "serial ", request, root, target);
}
