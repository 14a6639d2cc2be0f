// Reads the "CPU utilization for five seconds: a%/b%; one minute: c%; five minutes: d%" line of
// "show process cpu" into the model's main board. A value the line lacks is left as it was.
#pragma once

#include "Cmdengine/QorvParser.h"

class CQorvCPUParser : public CQorvParser {
public:
    // S_OK; E_FAIL without a main board; E_UNEXPECTED without a "CPU util" line (nothing
    // stored); a setter's failure.
    HRESULT Parse(const char* output, CRouterData* routerData) override;
};
