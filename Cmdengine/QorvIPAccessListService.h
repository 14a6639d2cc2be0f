// The generator of an IP access list: a numbered extended list ("access-list N ...", closed by
// "access-list N deny ip any any") written after the interfaces, and its binding
// ("ip access-group N in|out") written inside each connection it guards. The list is rewritten
// whole ("no access-list N" first) under the guard of RewriteList (QorvAccessList.h), which
// keeps the PC's own Ethernet interface usable meanwhile.
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvIPAccessListService : public CQorvPlainService {
public:
    explicit CQorvIPAccessListService(DWORD group) : CQorvPlainService(group, SERVICE_IPACCESSLIST) {}

    // The list's lines (global configuration mode). S_OK also for a disabled list or one
    // without connections (nothing sent); E_POINTER, E_ABORT, E_FAIL without a service or when
    // the model needs more list numbers than there are, E_INVALIDARG for an entry whose values
    // cannot go into a command (nothing sent), the send's code.
    HRESULT ConfigureAfter(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // " ip access-group N in" in an inside connection; " ... out" in an outside one of a list
    // without inside connections; nothing elsewhere.
    HRESULT ConfigureLayer2Node(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                CLayer2Node* node) override;

    // The list's number; -1 when it has none.
    int GetAccessListNumber(CRouterData* root);
};
