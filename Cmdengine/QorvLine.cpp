/*
 * Keeps a borrowed line pointer for the generators; the destructor does not delete it.
 */
#include "Cmdengine/QorvLine.h"

CQorvLine::CQorvLine(DWORD group) : m_dwGroup(group) {}
CQorvLine::~CQorvLine() = default;

HRESULT CQorvLine::SetLine(CLine* line)
{
    if (!line)
        return E_POINTER;
    m_pLine = line;
    return S_OK;
}
