/*
 * Stores and returns a pool entry's address text and availability flag; a null address becomes
 * empty text, the form of the address is not checked, and the accessors return S_OK.
 */
#include "Localsys/IPAddrListElem.h"

CIPAddrListElem::CIPAddrListElem(const char* address, bool available)
    : m_strAddress(address ? address : ""), m_bAvailable(available)
{
}

HRESULT CIPAddrListElem::GetIPAddr(CString& out) const
{
    out = m_strAddress;
    return S_OK;
}

HRESULT CIPAddrListElem::SetIPAddr(const char* address)
{
    m_strAddress = address ? address : "";
    return S_OK;
}

HRESULT CIPAddrListElem::GetAvailableFlag(bool& out) const
{
    out = m_bAvailable;
    return S_OK;
}

HRESULT CIPAddrListElem::SetAvailableFlag(bool available)
{
    m_bAvailable = available;
    return S_OK;
}
