// One entry of an address pool with its availability flag.
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

class CIPAddrListElem {
public:
    CIPAddrListElem() = default;
    CIPAddrListElem(const char* address, bool available);
    CIPAddrListElem(const CIPAddrListElem&) = default;
    CIPAddrListElem& operator=(const CIPAddrListElem&) = default;
    virtual ~CIPAddrListElem() = default;

    HRESULT GetIPAddr(CString& out) const;
    HRESULT SetIPAddr(const char* address);
    HRESULT GetAvailableFlag(bool& out) const;
    HRESULT SetAvailableFlag(bool available);
    bool operator==(const CIPAddrListElem& other) const { return m_strAddress == other.m_strAddress; }

private:
    CString m_strAddress;
    // An entry built without arguments counts as unavailable.
    bool m_bAvailable = false;
};
