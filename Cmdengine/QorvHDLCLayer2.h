// The HDLC connection's generator: " encapsulation hdlc" and the backup lines. Its test finds
// out whether the line runs HDLC: a link whose encapsulation the user did not know is first
// tried with PPP; then HDLC must keep the line protocol up over four readings.
#pragma once

#include "Cmdengine/QorvLayer2.h"

class CQorvHDLCLayer2 : public CQorvLayer2 {
public:
    using CQorvLayer2::CQorvLayer2;
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // Tells its outcome through the node's valid flag and the interface's status; S_OK whenever
    // the commands could be sent. MT_QORV_VERIFYING_PPP_ENCAPSULATION,
    // MT_QORV_VERIFYING_HDLC_ENCAPSULATION.
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    // MT_QORV_HDLC_NODE_CONFIGURED.
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvHDLCLayer2() override;
};
