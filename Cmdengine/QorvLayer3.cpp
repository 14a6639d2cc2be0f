/*
 * Stores the interface, node and version for the protocol generators; the two pointers are
 * borrowed, since the destructor deletes neither, and must outlive the generator.
 */
#include "Cmdengine/QorvLayer3.h"

CQorvLayer3::CQorvLayer3(DWORD group) : m_dwGroup(group) {}
CQorvLayer3::~CQorvLayer3() = default;

HRESULT CQorvLayer3::SetInterface(CInterface* itf)
{
    if (!itf)
        return E_POINTER;
    m_pInterface = itf;
    return S_OK;
}

HRESULT CQorvLayer3::SetNode(CLayer3Node* node)
{
    if (!node)
        return E_POINTER;
    m_pNode = node;
    return S_OK;
}

HRESULT CQorvLayer3::SetVersion(const char* version)
{
    if (!version)
        return E_POINTER;
    m_strVersion = version;
    return S_OK;
}
