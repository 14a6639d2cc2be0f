// The generator of the time-range list: an extended IP list numbered from 100
// (QorvAccessList.h) whose entries hold within the time range "TIME", closed by a deny, written
// after the interfaces (rewritten whole, "no access-list N" first, under the guard of the PC's
// own interface) and bound like the IP lists; its keep-current applies changed cost-control
// times to a running router: clock, multilink of the single basic-rate connection, the time
// range, and the save.
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvTimeRangeAccListService : public CQorvPlainService {
public:
    explicit CQorvTimeRangeAccListService(DWORD group) : CQorvPlainService(group, SERVICE_TIMERANGEACCLIST) {}

    // The list's lines (global configuration mode); a list without entries writes nothing.
    // Answers as CQorvIPAccessListService's.
    HRESULT ConfigureAfter(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // The binding in one connection.
    HRESULT ConfigureLayer2Node(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                CLayer2Node* node) override;
    // Privileged mode, under one holding of the connection lock: "clock set" with the PC's time
    // (English month names), the multilink switch of the first basic-rate interface when it has
    // one PPP connection, "no time-range TIME" (routers only), the time range from the
    // cost-control start and end, and the save. S_OK; the first failing step's code (the clock
    // command's is not looked at), E_FAIL for a save the router did not confirm, E_ABORT,
    // E_INVALIDARG for a start or end that is not a time.
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
};
