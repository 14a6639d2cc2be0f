// Reads "show nbx neighbor" into the model's router neighbourhood: one record per "Device ID: ",
// with the "IP address: " and "Platform: " lines of that record. A field the record lacks, and
// an address that is not a dotted quad, is stored empty.
#pragma once

#include "Cmdengine/QorvParser.h"

class CQorvNBXNeighborParser : public CQorvParser {
public:
    // More records than a reply can carry.
    static constexpr int kMaxNeighbors = 256;

    // S_OK (also without records); the neighbourhood's failure (records added stay).
    HRESULT Parse(const char* output, CRouterData* routerData) override;
};
