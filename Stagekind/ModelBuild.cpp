/*
 * Turns a model database entry, a chosen card and the user's options into the interfaces and
 * services of a router data object. The checks all come before the first release, so a refused
 * entry changes nothing. After that a failure is returned at once and leaves the data partly
 * rebuilt. Card interfaces are numbered by counting what the data already holds, so the built-in
 * WAN interface has to be added before them.
 */
#include "Stagekind/ModelBuild.h"

#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool HasOnboardWAN(const _MODEL_DB_INFO& info)
{
    return !info.strOnboardWAN.empty() && info.strOnboardWAN != "none";
}

// WAN interfaces of the data whose router keyword is that of type.
HRESULT CountOfKeyword(CRouterData& data, INTERFACE_TYPE type, int* count)
{
    *count = 0;
    char wanted[255] = {};
    HRESULT hr = CInterface::GetQorvInterfaceTypeString(type, wanted, sizeof wanted);
    if (FAILED(hr))
        return hr;
    int wans = 0;
    if (FAILED(hr = data.get_NumberOfWANInterfaces(&wans)))
        return hr;
    for (int i = 0; i < wans; ++i) {
        CInterface* itf = nullptr;
        INTERFACE_TYPE t = INTERFACE_UNKNOWN;
        char keyword[255] = {};
        // A call that succeeds but gives no interface is turned into E_FAIL, as hr alone would
        // report success.
        if (FAILED(hr = data.GetWANInterface(i, &itf)) || itf == nullptr || FAILED(hr = itf->GetType(&t)) ||
            FAILED(hr = CInterface::GetQorvInterfaceTypeString(t, keyword, sizeof keyword)))
            return FAILED(hr) ? hr : E_FAIL;
        // Keywords are compared, not types, so types that share a keyword also share one run of
        // numbers.
        if (std::strcmp(keyword, wanted) == 0)
            ++*count;
    }
    return S_OK;
}

HRESULT AddNumbered(CRouterData& data, INTERFACE_TYPE type, int number)
{
    CInterface* itf = nullptr;
    HRESULT hr = data.AddInterface(type, &itf);
    if (FAILED(hr))
        return hr;
    return itf ? itf->SetInterfaceNumber(number) : E_FAIL;
}

}  // namespace

HRESULT BuildRouterFromModel(CRouterData& data, const _MODEL_DB_INFO& info, const std::string& card,
                             const ModelOptions& options)
{
    // Everything checked before anything is released.
    const INTERFACE_TYPE onboard = HasOnboardWAN(info) ? CModelDB::GetCardInterfaceType(info.strOnboardWAN)
                                                       : INTERFACE_NONE;
    // An unknown name also maps to INTERFACE_NONE; without this check it would pass for a model
    // that has no built-in WAN.
    if (HasOnboardWAN(info) && onboard == INTERFACE_NONE)
        return E_FAIL;
    // The bound keeps the loop inside strCards; a larger slot count is refused just after it.
    const int slots = std::min(info.nCardSlots, _MODEL_DB_INFO::kMaxCards);
    for (int i = 0; i < slots; ++i)
        if (info.strCards[i].empty())
            return E_FAIL;
    if (info.nCardSlots > _MODEL_DB_INFO::kMaxCards)
        return E_FAIL;
    const INTERFACE_TYPE cardType = CModelDB::GetCardInterfaceType(card);
    // On a model without slots an unknown card is let through, since no card is added there.
    if (slots > 0 && !card.empty() && cardType == INTERFACE_NONE)
        return E_FAIL;
    // A router without interfaces could not be saved and read again.
    if (info.nEthernets <= 0 && onboard == INTERFACE_NONE && (slots == 0 || cardType == INTERFACE_NONE))
        return E_FAIL;

    HRESULT hr = S_OK;
    int count = 0;
    while (SUCCEEDED(data.GetNumberOfInterfaces(&count)) && count > 0)
        if (FAILED(hr = data.ReleaseInterface(0)))
            return hr;
    while (SUCCEEDED(data.GetNumberOfServices(&count, static_cast<SERVICE_TYPE>(1))) && count > 0)
        if (FAILED(hr = data.ReleaseService(0)))
            return hr;
    data.ClearListOfSupportedServices();  // E_FAIL only when the list was empty already

    for (int i = 0; i < info.nEthernets; ++i)
        if (FAILED(hr = AddNumbered(data, INTERFACE_ETHERNET, i)))
            return hr;
    if (onboard != INTERFACE_NONE && FAILED(hr = AddNumbered(data, onboard, 0)))
        return hr;
    // Each card is added before the next count. With two slots and "Serial", a built-in serial
    // interface has number 0 and the cards get 1 and 2; without it they get 0 and 1.
    for (int i = 0; i < slots && cardType != INTERFACE_NONE; ++i) {
        int number = 0;
        if (FAILED(hr = CountOfKeyword(data, cardType, &number)) || FAILED(hr = AddNumbered(data, cardType, number)))
            return hr;
    }

    std::vector<SERVICE_TYPE> services = {SERVICE_IPROUTING, SERVICE_IPACCESSLIST, SERVICE_NETBIOSACCESSLIST,
                                          SERVICE_INETSERVER, SERVICE_USER_LIST,   SERVICE_DNS};
    // Firewall, NAT, PAT, DHCP and IPX follow the options alone; the entry's own flags for them
    // are not consulted here. IPX brings two services.
    const struct {
        int on;
        SERVICE_TYPE type;
    } optional[] = {{info.bPOTS, SERVICE_POTS},     {info.bAutoSPID, SERVICE_AUTO_SPID},
                    {options.firewall, SERVICE_FIREWALL}, {options.nat, SERVICE_NAT},
                    {options.pat, SERVICE_PAT},     {options.dhcp, SERVICE_DHCPSERVER},
                    {options.ipx, SERVICE_IPXROUTING}, {options.ipx, SERVICE_IPXACCESSLIST}};
    for (const auto& o : optional)
        if (o.on)
            services.push_back(o.type);
    for (SERVICE_TYPE t : services)
        if (FAILED(hr = data.AddSupportedService(t)))
            return hr;
    return S_OK;
}
