// The generator of address translation (NAT and PAT alike): inside and outside marks in each
// connection, and after the interfaces each pool's translation rule (a pool, or the outside
// interface with overload), the standard access list 18 of the inside networks and the static
// translations.
#pragma once

#include "Cmdengine/QorvPlainService.h"

#include <string>
#include <string_view>
#include <vector>

class CQorvNATService : public CQorvPlainService {
public:
    explicit CQorvNATService(DWORD group) : CQorvPlainService(group, SERVICE_NAT) {}

    // What a running configuration holds of an address pool: the pool the inside list's rule
    // translates to ("ip nat inside source list 18 pool NAME ..."; empty without such a rule) and
    // that rule's line, whether the pool `pool` is defined ("ip nat pool NAME ...", in either form)
    // and its lines (its global line, then the lines indented under it), each as listed without
    // its line end and trailing blanks. Only lines of the global configuration count; of a pool or
    // rule listed twice, the last.
    struct PoolReading {
        std::string rulePool;
        bool poolDefined = false;
        std::string ruleLine;
        std::vector<std::string> poolLines;
    };
    static PoolReading ReadPools(std::string_view config, std::string_view pool);

    // Global configuration mode, one run of commands; MT_QORV_NAT_SERVICE_CONFIGURED with the
    // service when sent. What an earlier setup left is taken back before a pool is given: on a
    // router (asked for its running configuration first) the inside list's rule and the pool of
    // that name where it holds them, in a file both. S_OK (disabled, or nothing to write: nothing
    // sent, no message);
    // E_POINTER, E_ABORT, E_FAIL without a service or without an outside connection to name,
    // E_INVALIDARG for a value that cannot go into a command (nothing sent), the send's code.
    HRESULT ConfigureAfter(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // " ip nat inside" in an inside connection, " ip nat outside" in the outside one (it wins)
    // and in the ISP backup connection of the outside one's backup interface.
    HRESULT ConfigureLayer2Node(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                CLayer2Node* node) override;
};
