// Base of the service generators whose operations send nothing: every operation answers S_OK,
// and the support probe is the one of its type (CQorvService::CheckSupport).
#pragma once

#include "Cmdengine/QorvService.h"

class CQorvPlainService : public CQorvService {
public:
    CQorvPlainService(DWORD group, SERVICE_TYPE type) : CQorvService(group), m_type(type) {}

    HRESULT KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    HRESULT ConfigureInterface(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                               CInterface* itf) override;
    HRESULT Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    HRESULT Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;
    HRESULT CheckIfSupported(CAsyncObject* request, CRouterData* root, CCommandTarget* target) override;

private:
    SERVICE_TYPE m_type;
};
