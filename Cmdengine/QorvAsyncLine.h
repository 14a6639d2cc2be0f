// The asynchronous line's generator: the line gets no commands.
#pragma once

#include "Cmdengine/QorvLine.h"

// The overrides answer S_OK at once and use neither request, root nor target, so a caller cannot
// tell from the result that nothing was done.
class CQorvAsyncLine : public CQorvLine {
public:
    using CQorvLine::CQorvLine;
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvAsyncLine() override;
};
