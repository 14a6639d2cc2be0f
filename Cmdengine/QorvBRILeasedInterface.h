// The generator of a basic-rate interface run as an ISDN leased line: the leased-line command,
// the interface and its first B channel, then its connections and the services' commands.
#pragma once

#include "Cmdengine/QorvInterface.h"

class CQorvBRILeasedInterface : public CQorvInterface {
public:
    CQorvBRILeasedInterface(DWORD group, CQorv* session);
    ~CQorvBRILeasedInterface() override;

    // The first B channel's status and counters (privileged mode).
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // The channel's status, then the connections' tests.
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // Configuration mode; MT_QORV_BRI_INTERFACE_CONFIGURED.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;

private:
    HRESULT ReadName(CString* name);
};
