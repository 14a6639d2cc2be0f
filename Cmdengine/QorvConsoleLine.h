// The console line's generator: "line console 0" and its exec time-out.
#pragma once

#include "Cmdengine/QorvLine.h"

class CQorvConsoleLine : public CQorvLine {
public:
    using CQorvLine::CQorvLine;
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // MT_QORV_CONSOLE_LINE_CONFIGURED.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvConsoleLine() override;
};

// The exec time-out a line is given: the line's own, the router's default (10 minutes) for one
// never set. E_INVALIDARG beyond the router's longest time-out; a failing read's code.
HRESULT LineExecTimeout(CLine* line, int* minutes);
