// Reads "show protocols" and gives each model interface that has no number yet (-1) the number,
// and where the router prints one the slot, of the interface of its kind at the same position
// in the router's list ("Ethernet0", "Serial0/1"; a basic-rate interface is listed three
// times: itself and its two channels).
#pragma once

#include "Cmdengine/QorvParser.h"

class CQorvInterfaceNumberParser : public CQorvParser {
public:
    // S_OK; E_FAIL for an interface kind the router does not list (interfaces after it stay
    // unnumbered); a model read's or setter's failure.
    HRESULT Parse(const char* output, CRouterData* routerData) override;

private:
    // Routers with one built-in WAN interface number it 0 before the others are counted.
    HRESULT NumberFixedInterface(CRouterData* routerData);

    int m_ethernet = 0;
    int m_cable = 0;
    int m_serial = 0;
    int m_bri = 0;
};
