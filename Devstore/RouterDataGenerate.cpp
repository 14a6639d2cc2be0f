// The root's derivation of the whole configuration from the user's answers.
#include "Devstore/BRIInterface.h"
#include "Devstore/DHCPServerService.h"
#include "Devstore/DerivationOps.h"
#include "Devstore/FirewallService.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/IPXRoutingService.h"
#include "Devstore/InetServerService.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/NATService.h"
#include "Devstore/NetBiosAccessListService.h"
#include "Devstore/TimeRangeAccListService.h"
#include "Devstore/routerdata.h"

#include <string>

namespace {

// The first service of a kind as its class, or null.
template <class T>
T* FirstService(CRouterData& root, SERVICE_TYPE type)
{
    // Null also comes back when the service exists but is not of class T, since the cast is
    // checked at run time. Callers must test the result.
    CService* service = nullptr;
    if (FAILED(root.GetService(&service, type, 0)) || service == nullptr)
        return nullptr;
    return dynamic_cast<T*>(service);
}

// Releases every service of a kind; the first failure is answered.
HRESULT ReleaseAllOfType(CRouterData& root, SERVICE_TYPE type)
{
    // The count is read once, and each round then takes index 0, because a release moves the next
    // service of the kind to the front. With three services, index 0 is fetched and released three
    // times; counting the index up would skip some.
    int count = 0;
    HRESULT hr = root.GetNumberOfServices(&count, type);
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < count; ++i) {
        CService* service = nullptr;
        if (FAILED(hr = root.GetService(&service, type, 0)))
            return hr;
        // GetService may succeed and still deliver no service; stopping here keeps a null from
        // reaching ReleaseService.
        if (service == nullptr)
            return E_UNEXPECTED;
        if (FAILED(hr = root.ReleaseService(&service)))
            return hr;
    }
    return S_OK;
}

// Removes entry 0 while the count reads at least 1; a count that cannot be read leaves the list.
template <class S>
HRESULT EmptyList(S* owner, HRESULT (S::*count)(int*), HRESULT (S::*removeAt)(int))
{
    // The count is read again in each round. A failed removal must end the loop, since the count
    // would not fall and the loop would not finish.
    for (;;) {
        int n = 0;
        if (FAILED((owner->*count)(&n)) || n < 1)
            return S_OK;
        HRESULT hr = (owner->*removeAt)(0);
        if (FAILED(hr))
            return hr;
    }
}

// Whether the ISP connection exists and carries no valid IP network (an address the provider
// assigns): the firewall's ISP lists then stop short, which leaves the documented partial model.
bool ISPLinkWithoutNetwork(CRouterData* root)
{
    // No ISP node gives false: a link that does not exist excuses no failure in the ISP steps.
    CLayer2Node* isp = nullptr;
    if (FAILED(devstore::FindFirstNodeByDestination(root, DEST_ISP, &isp)) || isp == nullptr)
        return false;
    // The two texts are not used; only whether NodeNetwork succeeds matters.
    std::string network, wildcard;
    return FAILED(devstore::NodeNetwork(isp, network, wildcard));
}

}  // namespace

// Rebuilds the derived parts in a fixed order: old results are removed, routing settles whether IP
// is in use, and access lists, translation and the remaining services follow. A failing step does
// not stop the later ones, so the model may be partly generated when an error comes back. Running
// it again starts by clearing the lists named in steps 3, 7 and 8.
HRESULT CRouterData::GenerateEverything()
{
    HRESULT first = S_OK;
    // Keeps the first failure only; later ones are often consequences of it and would hide it.
    auto note = [&](HRESULT hr) {
        if (FAILED(hr) && SUCCEEDED(first))
            first = hr;
    };
    try {
        CRouterData& root = *this;

        // 1. The daily window.
        CKVTSettings* settings = nullptr;
        GetKVTSettings(&settings);
        // Without settings both times stay empty texts and are passed on as such.
        char start[100] = {}, end[100] = {};
        if (settings != nullptr) {
            settings->GetStartTime(start, sizeof start);
            settings->GetEndTime(end, sizeof end);
        }
        const CString startTime(start), endTime(end);

        // 2, 3. The time-range list; the NetBIOS filters are rebuilt from nothing.
        auto* timeRange = FirstService<CTimeRangeAccListService>(root, SERVICE_TIMERANGEACCLIST);
        note(ReleaseAllOfType(root, SERVICE_NETBIOSACCESSLIST));

        // 4. NetBIOS wanted: some flag set and the filter supported.
        bool netbiosWanted = false;
        if (settings != nullptr) {
            HRESULT (CKVTSettings::*flags[])(int*) = {
                &CKVTSettings::GetNetbiosFilterOnE0Enabled, &CKVTSettings::GetNetbiosFilterOnE1Enabled,
                &CKVTSettings::GetNetbiosFilterOnISPEnabled, &CKVTSettings::GetNetbiosFilterOnRCNEnabled};
            // The first flag that is on settles the matter. With the flags 0, 1, 0, 1 the second
            // one leads to the question of support, and the others are not read, since support
            // does not depend on which flag was set.
            for (auto flag : flags) {
                int on = 0;
                if (SUCCEEDED((settings->*flag)(&on)) && on != 0) {
                    int supported = 0;
                    netbiosWanted = SUCCEEDED(GetServiceSupported(SERVICE_NETBIOSACCESSLIST, &supported)) &&
                                    supported != 0;
                    break;
                }
            }
        }

        // 5. The services and the ISDN interface.
        auto* firewall = FirstService<CFirewallService>(root, SERVICE_FIREWALL);
        // Any of these pointers may be null, which means that the configuration has no such
        // service, and each use below is guarded. They stay usable because this method releases
        // only NetBIOS filters and IP access lists, which are not among them.
        auto* servers = FirstService<CInetServerService>(root, SERVICE_INETSERVER);
        auto* ipRouting = FirstService<CIPRoutingService>(root, SERVICE_IPROUTING);
        auto* ipxRouting = FirstService<CIPXRoutingService>(root, SERVICE_IPXROUTING);
        auto* nat = FirstService<CNATService>(root, SERVICE_NAT);
        auto* dhcp = FirstService<CDHCPServerService>(root, SERVICE_DHCPSERVER);
        // PAT shares its class with NAT; only the service type tells the two apart.
        auto* pat = FirstService<CNATService>(root, SERVICE_PAT);
        // The two -1 arguments accept any number and slot, so this is the first BRI interface in
        // the list.
        CInterface* isdn = nullptr;
        if (FAILED(GetInterface(&isdn, INTERFACE_BRI, -1, -1)))
            isdn = nullptr;
        auto* bri = dynamic_cast<CBRIInterface*>(isdn);

        // 6. A new NetBIOS filter.
        CNetBiosAccessListService* netbios = nullptr;
        if (netbiosWanted) {
            // Added only now, after the old filters were released in step 3, so that the new one
            // is not removed with them.
            CService* added = nullptr;
            HRESULT hr = AddService(SERVICE_NETBIOSACCESSLIST, &added);
            note(hr);
            if (SUCCEEDED(hr))
                netbios = dynamic_cast<CNetBiosAccessListService*>(added);
        }

        // 7. What the previous run derived.
        if (timeRange != nullptr) {
            using T = CTimeRangeAccListService;
            note(EmptyList<T>(timeRange, &T::GetNumberOfProtocols, &T::RemoveProtocol));
            // The base class is named because these functions are declared in CAccessListService;
            // with T as the argument, the member pointers would not match the parameter types.
            note(EmptyList<CAccessListService>(timeRange, &CAccessListService::GetNumberOfOutsideLayer2Nodes,
                                               &CAccessListService::RemoveOutsideLayer2Node));
            note(EmptyList<CAccessListService>(timeRange, &CAccessListService::GetNumberOfInsideLayer2Nodes,
                                               &CAccessListService::RemoveInsideLayer2Node));
        }
        if (firewall != nullptr) {
            using F = CFirewallService;
            // The inspected protocols and both node lists are emptied before GenerateFirewall runs
            // in step 10, so entries of an earlier run do not pile up.
            note(EmptyList<F>(firewall, &F::GetNumberOfInspectedProtocols, &F::RemoveInspectedProtocol));
            note(EmptyList<F>(firewall, &F::GetNumberOfOutsideLayer2Nodes, &F::RemoveOutsideLayer2Node));
            note(EmptyList<F>(firewall, &F::GetNumberOfInsideLayer2Nodes, &F::RemoveInsideLayer2Node));
        }
        using N = CNATService;
        if (nat != nullptr) {
            note(EmptyList<N>(nat, &N::GetNumberOfNATPools, &N::RemoveNATPool));
            note(EmptyList<N>(nat, &N::GetNumberOfInsideLayer2Nodes, &N::RemoveInsideLayer2Node));
            // For NAT the static translations are cleared as well, unlike for PAT below.
            note(EmptyList<N>(nat, &N::GetNumberOfStaticTranslations, &N::RemoveStaticTranslation));
        }
        if (pat != nullptr) {
            // Its static translations are the user's.
            note(EmptyList<N>(pat, &N::GetNumberOfNATPools, &N::RemoveNATPool));
            note(EmptyList<N>(pat, &N::GetNumberOfInsideLayer2Nodes, &N::RemoveInsideLayer2Node));
        }

        // 8. The IP access lists are derived only.
        note(ReleaseAllOfType(root, SERVICE_IPACCESSLIST));

        // 9. Routing decides whether IP is in use.
        bool ipInUse = false;
        // Without a routing service IP counts as not in use. ipInUse can be true only when
        // ipRouting is not null, which is why step 12 uses the pointer without a test.
        if (ipRouting != nullptr) {
            note(ipRouting->GenerateRouting());
            int enabled = 0;
            ipInUse = SUCCEEDED(ipRouting->GetServiceEnabled(&enabled)) && enabled != 0;
        }

        // 10. Access lists, translation and firewall.
        const bool partialISP = ISPLinkWithoutNetwork(this);
        // A failure of the simple ISP steps is dropped when the provider assigns the address,
        // since they cannot finish then. With a known network, or with no ISP link, the same
        // failure is reported.
        auto noteISPStep = [&](HRESULT hr) {
            if (!partialISP)
                note(hr);
        };
        // Exactly one branch runs. The first three need a firewall and IP in use, and differ by
        // the time range and the NetBIOS wish: a firewall with a time range and NetBIOS wanted
        // reaches the third. Inside each, an Internet server service generates the lists if there
        // is one, otherwise the firewall makes the simple ISP list.
        if (firewall != nullptr && ipInUse && timeRange == nullptr) {
            note(firewall->GenerateFirewall());
            if (servers != nullptr)
                note(servers->GenerateAccessLists());
            else
                noteISPStep(firewall->GenerateAccessListForISPSimple());
        } else if (firewall != nullptr && ipInUse && !netbiosWanted) {
            note(firewall->GenerateFirewall());
            // The generating calls below take no times as arguments, so the window is put on the
            // time-range service before them.
            note(timeRange->SetStartTime(startTime));
            note(timeRange->SetEndTime(endTime));
            if (servers != nullptr)
                note(servers->GenerateAccessListsForTimeRange());
            else
                noteISPStep(firewall->GenerateAccessListForISPSimpleForTimeRange());
        } else if (firewall != nullptr && ipInUse) {
            note(firewall->GenerateFirewall());
            note(timeRange->SetStartTime(startTime));
            note(timeRange->SetEndTime(endTime));
            if (netbios != nullptr) {
                // ReleaseService takes the address of a CService pointer, so the filter is passed
                // through a variable of the base class.
                CService* filter = netbios;
                note(ReleaseService(&filter));
                // The object is gone after the release, so the pointer must not outlive it. The
                // NetBIOS variant of the lists, generated next, takes the place of the separate
                // filter.
                netbios = nullptr;
            }
            if (servers != nullptr)
                note(servers->GenerateAccessListsForNetbiosWithTimeRange());
            else
                noteISPStep(firewall->GenerateAccessListForISPSimpleForNetbiosWithTimeRange());
        } else if (servers != nullptr) {
            // Reached without a firewall, or with one while IP is not in use. The NAT pool is
            // generated only if there is no server service either.
            note(servers->GenerateStaticTranslation(1));
        } else if (nat != nullptr) {
            note(nat->GenerateSimplePool());
        }

        // 11. Without a firewall, NetBIOS filter or time-bound list.
        if (firewall == nullptr) {
            // If NetBIOS is wanted but the filter could not be added, neither branch runs: the
            // second one requires that NetBIOS is not wanted. The failed AddService was already
            // noted in step 6.
            if (netbiosWanted && netbios != nullptr) {
                note(netbios->SetServiceEnabled(1));
                if (timeRange != nullptr) {
                    note(timeRange->SetStartTime(startTime));
                    note(timeRange->SetEndTime(endTime));
                    note(netbios->AddNetBiosFilterForTimeRange());
                } else {
                    note(netbios->AddNetBiosFilter());
                }
            } else if (!netbiosWanted && timeRange != nullptr) {
                // The time range is used alone here, again with its window set before the list is
                // generated.
                note(timeRange->SetStartTime(startTime));
                note(timeRange->SetEndTime(endTime));
                note(timeRange->GenerateTimeRangeAccessList());
            }
        }

        // 12 - 15.
        if (ipInUse)
            note(ipRouting->GenerateProtectedLAN());
        if (ipxRouting != nullptr)
            note(ipxRouting->GenerateRouting());
        if (dhcp != nullptr)
            note(dhcp->GenerateDHCP());
        if (pat != nullptr)
            note(pat->GeneratePATPool());

        // 16. Multilink unless data is held to one B channel.
        if (bri != nullptr) {
            // Missing settings or a failed read count as no restriction, so multilink is then
            // generated.
            int restrict = 0;
            if (settings == nullptr || FAILED(settings->GetRestrictDataToOneBChannel(&restrict)))
                restrict = 0;
            if (restrict == 0)
                note(bri->GeneratePPPMulti());
        }
    } catch (...) {
        // Callers get an error code instead of an exception. The steps after the throw are not
        // run, and a failure noted earlier keeps its place over E_FAIL.
        note(E_FAIL);
    }
    return first;
}
