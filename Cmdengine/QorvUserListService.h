// The generator of the user list: one local account per PPP connection of the WAN interfaces,
// the far end's name with the connection's CHAP secret, so that the router can authenticate the
// far end. Every router is recorded as supporting it.
#pragma once

#include "Cmdengine/QorvPlainService.h"

class CQorvUserListService : public CQorvPlainService {
public:
    explicit CQorvUserListService(DWORD group) : CQorvPlainService(group, SERVICE_USER_LIST) {}

    // Global configuration mode: "username NAME password SECRET" for each PPP connection with
    // both set, in interface and connection order, each kept out of the transcript, under one
    // holding of the connection lock. S_OK; E_POINTER, E_ABORT, E_INVALIDARG for a name or
    // secret that cannot go into a command (nothing sent), the first failing read or send.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
};
