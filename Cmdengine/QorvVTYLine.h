// The virtual terminal lines' generator: their range, exec time-out and how users log in.
#pragma once

#include "Cmdengine/QorvLine.h"

class CQorvVTYLine : public CQorvLine {
public:
    using CQorvLine::CQorvLine;
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // "line vty A B", the exec time-out, then the login: a line password (2), the router's
    // local users (3), TACACS (4) or none (5); the last three take away any line password.
    // MT_QORV_VTY_LINE_CONFIGURED.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvVTYLine() override;
};
