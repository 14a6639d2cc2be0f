#include "Cmdengine/QorvLayer2Factory.h"

#include "Cmdengine/QorvLayer2.h"
#include "Devstore/Layer2Node.h"

#include <new>

namespace {

// The generator of a kind whose own generator class is not written yet: no commands, S_OK.
class CQorvNoCommandLayer2 : public CQorvLayer2 {
public:
    using CQorvLayer2::CQorvLayer2;
    HRESULT KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) override { return S_OK; }
    HRESULT Test(CAsyncObject*, CRouterData*, CCommandTarget*) override { return S_OK; }
    HRESULT Configure(CAsyncObject*, CRouterData*, CCommandTarget*) override { return S_OK; }
};

// One case per LAYER_2_TYPE; a kind gets its own generator class here once it is written.
CQorvLayer2* Make(DWORD group, LAYER_2_TYPE type)
{
    switch (type) {
    case LAYER_2_PPP:
    case LAYER_2_HDLC:
    case LAYER_2_FRAME_RELAY:
    case LAYER_2_ETHERNET:
        return new (std::nothrow) CQorvNoCommandLayer2(group);
    default:
        return nullptr;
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
    if (FAILED(node->GetType(&type)) || type < LAYER_2_PPP || type > LAYER_2_ETHERNET)
        return E_FAIL;
    CQorvLayer2* made = Make(group, type);
    if (!made)
        return E_OUTOFMEMORY;
    made->SetNode(node);
    made->SetVersion(version ? version : "");
    *out = made;
    return S_OK;
}
