/*
 * Configures, tests and reads back a T1 interface by passing each operation to a shared serial
 * helper. Configuration names the T1 kind and its completion message, while the other two look the
 * interface up under the "serial " prefix.
 */
#include "Cmdengine/QorvT1Interface.h"

#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvSerialLink.h"

CQorvT1Interface::~CQorvT1Interface() = default;

HRESULT CQorvT1Interface::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::ConfigureSerialLink(*this, cmdengine::SerialKind::T1, "Cmdengine/QorvT1Interface",
                                          MT_QORV_T1_INTERFACE_CONFIGURED, request, root, target);
}

HRESULT CQorvT1Interface::Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::TestByStatus(*this, "serial ", request, root, target);
}

HRESULT CQorvT1Interface::KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::KeepCurrentByStatus(*this, "serial ", request, root, target);
}
