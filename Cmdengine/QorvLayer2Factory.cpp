/*
 * Picks the link generator class from the type stored in the node, creates it and binds it to that
 * node and version. The caller owns the result and can delete it through the base class, whose
 * destructor is virtual; the node itself stays outside that ownership.
 */
#include "Cmdengine/QorvLayer2Factory.h"

#include "Cmdengine/QorvEthernetLayer2.h"
#include "Cmdengine/QorvFrameRelayLayer2.h"
#include "Cmdengine/QorvHDLCLayer2.h"
#include "Cmdengine/QorvLayer2.h"
#include "Cmdengine/QorvPPPLayer2.h"
#include "Devstore/Layer2Node.h"

#include <new>

namespace {

// Null stands both for an unknown type and for failed allocation; Create rules out the first
// beforehand.
CQorvLayer2* Make(DWORD group, LAYER_2_TYPE type)
{
    switch (type) {
    case LAYER_2_PPP: return new (std::nothrow) CQorvPPPLayer2(group);
    case LAYER_2_HDLC: return new (std::nothrow) CQorvHDLCLayer2(group);
    case LAYER_2_FRAME_RELAY: return new (std::nothrow) CQorvFrameRelayLayer2(group);
    case LAYER_2_ETHERNET: return new (std::nothrow) CQorvEthernetLayer2(group);
    default: return nullptr;
    }
}

} // namespace

HRESULT CQorvLayer2Factory::Create(DWORD group, CLayer2Node* node, const char* version, CQorvLayer2** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!node)
        return E_POINTER;
    LAYER_2_TYPE type = LAYER_2_UNKNOWN;
    // The range test relies on the four types having consecutive values, so a new type needs this
    // bound and a case in Make.
    if (FAILED(node->GetType(&type)) || type < LAYER_2_PPP || type > LAYER_2_ETHERNET)
        return E_FAIL;
    CQorvLayer2* made = Make(group, type);
    if (!made)
        return E_OUTOFMEMORY;
    made->SetNode(node);
    // SetVersion refuses null, so a missing version is stored as empty text.
    made->SetVersion(version ? version : "");
    *out = made;
    return S_OK;
}
