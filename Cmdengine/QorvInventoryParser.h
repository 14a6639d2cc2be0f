// Reads the hardware lines of "show version" ("1 Ethernet/IEEE 802.3 interface(s)", ...) into
// the model's interfaces, then adds the router's standard lines.
#pragma once

#include "Cmdengine/QorvParser.h"

class CQorvInventoryParser : public CQorvParser {
public:
    // More interfaces of one kind than a router can hold.
    static constexpr int kMaxInterfacesOfAKind = 64;

    // S_OK; E_FAIL for a counted line without a blank or a count above the limit (nothing of
    // that kind is added); an add's failure (interfaces added so far stay).
    HRESULT Parse(const char* output, CRouterData* routerData) override;
};
