// The group-async interface's generator: it only reads the interface's status and counters back;
// the whole-router configuration gets no commands from it.
#pragma once

#include "Cmdengine/QorvInterface.h"

class CQorvAsyncInterface : public CQorvInterface {
public:
    using CQorvInterface::CQorvInterface;
    // "show interface async N" (or N/S).
    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    ~CQorvAsyncInterface() override;
};
