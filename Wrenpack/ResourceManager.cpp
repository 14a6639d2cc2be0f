/*
 * Turns logical picture ids into resource ids of the package library. GetResource passes the id to
 * Resolve, which has one form per package: the Heron one looks in a fixed table first and then
 * decides by interface counts or IsOnboardWANPort, the Wren one has fixed ids and some that depend
 * on the router's model. The context matters only where the answer depends on a router or an
 * interface. GetResource writes its outs after Resolve has answered S_OK, so other answers leave
 * them as they were.
 */
#include "Wrenpack/ResourceManager.h"

#include "Devstore/Interface.h"
#include "Devstore/UniqueListMember.h"
#include "Devstore/routerdata.h"
#include "Platform/CString.h"
#include "Wrenpack/PackageFamily.h"

#include <cstring>

namespace {

// The router model of the context's router; empty without a context or when it cannot be read.
std::string RouterModel(CUniqueListMember* context, unsigned long size)
{
    CRouterData* routerData = nullptr;
    if (!context || FAILED(context->GetRouterDataPtr(&routerData)) || !routerData)
        return {};
    // The extra zero byte keeps the text terminated even when the model fills all size characters.
    std::vector<char> buf(size + 1, '\0');
    if (FAILED(routerData->GetRouterModel(buf.data(), size)))
        return {};
    return buf.data();
}

#if defined(TRELLAN_HERON_PACKAGE)

struct RESOURCE_ENTRY {
    UINT logical;
    UINT resource;
};

// Searched in order, ended by a 0 key.
constexpr RESOURCE_ENTRY kFixed[] = {{500, 1000}, {501, 1001}, {502, 2501}, {504, 2508},
                                     {505, 2507}, {506, 2509}, {507, 2416}, {0, 0}};

// The count of LAN (or WAN) interfaces of the context's router; -1 when it cannot be read.
int InterfaceCount(CUniqueListMember* context, bool lan)
{
    CRouterData* routerData = nullptr;
    int count = -1;
    if (!context || FAILED(context->GetRouterDataPtr(&routerData)) || !routerData)
        return -1;
    if (FAILED(lan ? routerData->get_NumberOfLANInterfaces(&count) : routerData->get_NumberOfWANInterfaces(&count)))
        return -1;
    return count;
}

HRESULT Resolve(UINT id, CUniqueListMember* context, UINT* resource)
{
    for (const RESOURCE_ENTRY* e = kFixed; e->logical != 0; ++e) {
        if (e->logical == id) {
            *resource = e->resource;
            return S_OK;
        }
    }
    switch (id) {
    case PR_WAN_PORT_PICTURE:
    case PR_WAN_PORT2_PICTURE: {
        int onboard = 0;
        HRESULT hr = CPackageResourceManager::IsOnboardWANPort(context, &onboard);
        if (FAILED(hr))
            return hr;
        *resource = onboard ? 3110 : 3109;
        return S_OK;
    }
    // An unreadable count is -1 and so picks the same picture as several interfaces: a null
    // context gives 2410 here and 2413 for the WAN links.
    case PR_LAN_LINK_PICTURE:
        *resource = InterfaceCount(context, true) == 1 ? 2412 : 2410;
        return S_OK;
    case PR_WAN_LINK_PICTURE:
    case PR_WAN_LINK2_PICTURE:
        *resource = InterfaceCount(context, false) == 1 ? 2408 : 2413;
        return S_OK;
    default:
        return S_FALSE;
    }
}

#else

HRESULT Resolve(UINT id, CUniqueListMember* context, UINT* resource)
{
    // The model must match exactly, case included: "wn-e", "WN-E2" and the empty text of a missing
    // context all take the usual picture.
    auto byModel = [context](UINT special, UINT usual) { return RouterModel(context, 256) == "WN-E" ? special : usual; };
    switch (id) {
    case PR_ROUTER_ICON: *resource = 2503; return S_OK;
    case PR_ADD_ROUTER_ICON: *resource = 1001; return S_OK;
    case PR_CREATE_FILE_ICON: *resource = 2501; return S_OK;
    case PR_WAN_PORT_PICTURE: *resource = byModel(163, 156); return S_OK;
    case PR_ROUTER_PICTURE: *resource = 2416; return S_OK;
    case PR_LAN_LINK_PICTURE: *resource = byModel(161, 2410); return S_OK;
    case PR_WAN_LINK_PICTURE: *resource = byModel(162, 2413); return S_OK;
    case PR_WAN_LINK2_PICTURE: *resource = byModel(164, 2428); return S_OK;
    case PR_WAN_PORT2_PICTURE: *resource = byModel(165, 2427); return S_OK;
    default: return S_FALSE;
    }
}

#endif

}  // namespace

HRESULT CPackageResourceManager::GetResource(UINT id, HINSTANCE* module, UINT* resourceId,
                                             CUniqueListMember* context)
{
    if (!module || !resourceId)
        return E_POINTER;
    UINT resource = 0;
    HRESULT hr = Resolve(id, context, &resource);
    // S_FALSE is a success code, so a FAILED test would let an unresolved id through with resource
    // 0.
    if (hr != S_OK)
        return hr;
    *module = package::Module().GetModuleInstance();
    *resourceId = resource;
    return S_OK;
}

HRESULT CPackageResourceManager::get_Module(HINSTANCE* out)
{
    if (!out)
        return E_POINTER;
    *out = package::Module().GetModuleInstance();
    return S_OK;
}

HRESULT CPackageResourceManager::IsOnboardWANPort(CUniqueListMember* context, int* onboard)
{
    if (!onboard)
        return E_POINTER;
    *onboard = 0;
    // The context must be the interface itself: any other model object is refused.
    auto* iface = dynamic_cast<CInterface*>(context);
    if (!iface)
        return E_INVALIDARG;
    CRouterData* routerData = nullptr;
    HRESULT hr = iface->GetRouterDataPtr(&routerData);
    if (FAILED(hr))
        return hr;
    int number = -1;
    hr = iface->GetInterfaceNumber(&number);
    if (FAILED(hr))
        return hr;
    // Interface 1 is accepted but never onboard, so it answers 0 without needing the model or the
    // strings.
    if (number == 1)
        return S_OK;
    if (number != 0)
        return E_INVALIDARG;
    std::string model = RouterModel(context, 65);
    // LoadString reads the current resource module, which need not be this package's, so the
    // caller must first make a module with strings 3011 to 3014 current.
    CString models[4];
    for (int i = 0; i < 4; ++i)
        if (!models[i].LoadString(3011 + i))
            return E_FAIL;
    // Model and type must agree in pairs: string 3011 goes with serial, 3012 with CSU/DSU, 3013
    // and 3014 with BRI. The right model with another type of port leaves 0.
    INTERFACE_TYPE type{};
    hr = iface->GetType(&type);
    if (FAILED(hr))
        return hr;
    *onboard = (model == models[0].Str() && type == INTERFACE_SERIAL) || (model == models[1].Str() && type == INTERFACE_CSUDSU) ||
               (model == models[2].Str() && type == INTERFACE_BRI) || (model == models[3].Str() && type == INTERFACE_BRI);
    return S_OK;
}
