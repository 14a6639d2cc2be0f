#include "Cmdengine/QorvLayer3Factory.h"

#include "Cmdengine/QorvLayer3.h"
#include "Devstore/Layer3Node.h"

#include <new>

namespace {

// The generator of a kind whose own generator class is not written yet: no commands, S_OK.
class CQorvNoCommandLayer3 : public CQorvLayer3 {
public:
    using CQorvLayer3::CQorvLayer3;
    HRESULT KeepCurrent(CAsyncObject*, CRouterData*, CCommandTarget*) override { return S_OK; }
    HRESULT Test(CAsyncObject*, CRouterData*, CCommandTarget*) override { return S_OK; }
    HRESULT Configure(CAsyncObject*, CRouterData*, CCommandTarget*) override { return S_OK; }
};

// One case per LAYER_3_TYPE; a kind gets its own generator class here once it is written.
CQorvLayer3* Make(DWORD group, LAYER_3_TYPE type)
{
    switch (type) {
    case LAYER_3_IP:
    case LAYER_3_IPX:
    case LAYER_3_APPLETALK:
    case LAYER_3_NETBIOS:
        return new (std::nothrow) CQorvNoCommandLayer3(group);
    default:
        return nullptr;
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
    if (FAILED(node->GetType(&type)) || type < LAYER_3_IP || type > LAYER_3_NETBIOS)
        return E_FAIL;
    CQorvLayer3* made = Make(group, type);
    if (!made)
        return E_OUTOFMEMORY;
    made->SetNode(node);
    made->SetVersion(version ? version : "");
    *out = made;
    return S_OK;
}
