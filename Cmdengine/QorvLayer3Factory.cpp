/*
 * Picks the protocol generator class from the type stored in the node, creates it and binds it to
 * that node and version. The interface is still null on return, so it has to be set before any
 * operation that uses it. The caller owns the generator.
 */
#include "Cmdengine/QorvLayer3Factory.h"

#include "Cmdengine/QorvAppleTalkLayer3.h"
#include "Cmdengine/QorvIPLayer3.h"
#include "Cmdengine/QorvIPXLayer3.h"
#include "Cmdengine/QorvLayer3.h"
#include "Cmdengine/QorvNetBIOSLayer3.h"
#include "Devstore/Layer3Node.h"

#include <new>

namespace {

// A null result can mean an unknown type or no memory; the range check in Create leaves only the
// second.
CQorvLayer3* Make(DWORD group, LAYER_3_TYPE type)
{
    switch (type) {
    case LAYER_3_IP: return new (std::nothrow) CQorvIPLayer3(group);
    case LAYER_3_IPX: return new (std::nothrow) CQorvIPXLayer3(group);
    case LAYER_3_APPLETALK: return new (std::nothrow) CQorvAppleTalkLayer3(group);
    case LAYER_3_NETBIOS: return new (std::nothrow) CQorvNetBIOSLayer3(group);
    default: return nullptr;
    }
}

} // namespace

HRESULT CQorvLayer3Factory::Create(DWORD group, CLayer3Node* node, const char* version, CQorvLayer3** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!node)
        return E_POINTER;
    LAYER_3_TYPE type = LAYER_3_UNKNOWN;
    // Depends on the protocol types being consecutive, from LAYER_3_IP to LAYER_3_NETBIOS.
    if (FAILED(node->GetType(&type)) || type < LAYER_3_IP || type > LAYER_3_NETBIOS)
        return E_FAIL;
    CQorvLayer3* made = Make(group, type);
    if (!made)
        return E_OUTOFMEMORY;
    made->SetNode(node);
    // Null becomes empty text, which SetVersion accepts.
    made->SetVersion(version ? version : "");
    *out = made;
    return S_OK;
}
