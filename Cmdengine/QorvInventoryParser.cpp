/*
 * Turns the hardware lines of the router's output into model interfaces. For each of five key
 * phrases, in a fixed order, it reads the count that opens the first matching line and adds an
 * interface per unit, choosing the type from the phrase and, for serial networks, from words found
 * elsewhere in the output. The first failure ends the parse, so the standard lines are added only
 * after every phrase has been handled.
 */
#include "Cmdengine/QorvInventoryParser.h"

#include "Cmdengine/QorvText.h"
#include "Devstore/routerdata.h"

#include <string_view>

using cmdengine::Contains;

namespace {

// The count at the start of a hardware line: E_FAIL without a blank or above the limit.
HRESULT CountOf(const CString& line, int* count)
{
    const std::string_view l = line.View();
    const size_t blank = l.find(' ');
    if (blank == std::string_view::npos)
        return E_FAIL;
    const int n = cmdengine::ReadDecimal(l.substr(0, blank));
    // The limit bounds the add loop in Parse; a negative result from ReadDecimal counts as zero
    // interfaces, not as an error.
    if (n > CQorvInventoryParser::kMaxInterfacesOfAKind)
        return E_FAIL;
    *count = n < 0 ? 0 : n;
    return S_OK;
}

} // namespace

HRESULT CQorvInventoryParser::Parse(const char* output, CRouterData* routerData)
{
    if (!output || !routerData)
        return E_POINTER;
    const std::string_view text(output);
    const bool leasedLine = !GetLine(output, "Leased ", 1).IsEmpty();
    bool leasedAdded = false, t1Added = false, e1Added = false;

    // The position of a phrase here is its case number in the switch below, so both must change
    // together.
    static const char* const kKeys[] = {"Ethernet/IEEE", "Cable Modem", "ISDN Basic", "Serial network",
                                        "erial(sync/async)"};
    for (int k = 0; k < 5; ++k) {
        const CString line = GetLine(output, kKeys[k], 1);
        if (line.IsEmpty())
            continue;
        int count = 0;
        HRESULT hr = CountOf(line, &count);
        if (FAILED(hr))
            return hr;
        for (int i = 0; i < count; ++i) {
            INTERFACE_TYPE type = INTERFACE_NONE;
            switch (k) {
            case 0:
                type = INTERFACE_ETHERNET;
                break;
            case 1:
                type = INTERFACE_CABLE;
                break;
            case 2:
                // Only the first basic-rate interface takes the leased type: a count of 2 with a
                // "Leased " line gives one INTERFACE_BRI_LEASED, then one INTERFACE_BRI.
                type = leasedLine && !leasedAdded ? INTERFACE_BRI_LEASED : INTERFACE_BRI;
                leasedAdded = leasedAdded || type == INTERFACE_BRI_LEASED;
                break;
            case 3:
                if ((Contains(text, "T1-DSU") || Contains(text, "T1 CSU/DSU")) && !t1Added) {
                    type = INTERFACE_T1;
                    t1Added = true;
                } else if (Contains(text, "E1")) {
                    // Later ports still enter this branch but keep INTERFACE_NONE, so a count of 2
                    // with "E1" in the output and no T1 text adds one interface.
                    if (!e1Added)
                        type = INTERFACE_E1;
                    e1Added = true;
                } else if (Contains(text, "Switched 56K") || Contains(text, "56k")) {
                    type = INTERFACE_CSUDSU;
                }
                break;
            default:
                type = INTERFACE_SERIAL;
                break;
            }
            if (type == INTERFACE_NONE)
                continue;
            CInterface* added = nullptr;
            hr = routerData->AddInterface(type, &added);
            if (FAILED(hr))
                return hr;
        }
    }
    return routerData->AddLines();
}
