// Reads the totals line of "show process mem" ("Total: n, Used: n, Free: n") into the model's
// main board. A label the line lacks leaves its value as it was.
#pragma once

#include "Cmdengine/QorvParser.h"

class CQorvMemoryParser : public CQorvParser {
public:
    // S_OK; E_FAIL without a main board; a setter's failure.
    HRESULT Parse(const char* output, CRouterData* routerData) override;
};
