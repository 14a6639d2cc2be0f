// The basic-rate generator for routers whose OS version text holds "11.2": a connection test
// writes no negotiated address and places no test calls.
#include "Cmdengine/QorvBRIInterface.h"

CQorvBRIInterface112::CQorvBRIInterface112(DWORD group, CQorv* session) : CQorvBRIInterface(group, session)
{
    m_bCallTest = 0;
}

CQorvBRIInterface112::~CQorvBRIInterface112() = default;

HRESULT CQorvBRIInterface112::ConfigureNegotiatedAddress(CAsyncObject*, CRouterData*, CCommandTarget*, int)
{
    return S_OK;
}
