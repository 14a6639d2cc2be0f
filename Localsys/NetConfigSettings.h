// The PC-side network plan (DHCP or fixed address, gateway, DNS server and domain, the PC's own
// address) with a pool of addresses for other hosts, kept in an INI-form file.
//
//   [NetworkSettings]  UseDHCP=1|0, GatewayIP1, DNSIP, DNSDomainName, TrellanPC
//   [IPAddrPool]       <address>=1 (available) or 0 (taken), one line per pool entry
//
// The pool is walked in ascending address order (saved lines, GetNextAvailableIP).
#pragma once

#include "Localsys/IPAddrListElem.h"
#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <map>
#include <memory>
#include <string>

class CNetConfigSettings {
public:
    static const char* const MainSection;
    static const char* const DHCPKey;
    static const char* const Gateway1Key;
    static const char* const DNSIPKey;
    static const char* const DNSDomainKey;
    static const char* const TrellanPCIPKey;
    static const char* const IPAddressSection;

    // Pool sizes CreateIPPool keeps to.
    static constexpr int kMinPool = 2;
    static constexpr int kMaxPool = 250;

    CNetConfigSettings() = default;
    CNetConfigSettings(const CNetConfigSettings&) = delete;
    CNetConfigSettings& operator=(const CNetConfigSettings&) = delete;
    virtual ~CNetConfigSettings();

    // E_FAIL at the first write that fails (the keys written before it stay).
    HRESULT WriteToFile(const char* path);
    // E_FAIL for a fixed-address plan without gateway, DNS server or PC address (the pool is then
    // kept as it was). Pool lines without "=", with an address that is not a dotted quad, or naming
    // the gateway, the DNS server or the PC are skipped.
    HRESULT ReadFromFile(const char* path);

    HRESULT ClearIPList();
    // out = the pool's element for the address (owned by the pool), or null with E_FAIL.
    HRESULT SelectIPAddress(const char* address, CIPAddrListElem*& out);
    // Removes and destroys the pool's element for the element's address; E_FAIL when absent.
    HRESULT DeleteIPAddress(const CIPAddrListElem* element);
    // Takes ownership of element (made with new) and stores it under its address, destroying an
    // element already stored there; adding the very element already stored changes nothing.
    HRESULT AddIPAddress(CIPAddrListElem* element);

    HRESULT EnableDHCP();
    HRESULT DisableDHCP();
    HRESULT IsDHCPEnabled(bool& out) const;
    HRESULT GetPrimaryGatewayIP(CString& out) const;
    HRESULT SetPrimaryGatewayIP(const char* value);
    HRESULT GetDNSIP(CString& out) const;
    HRESULT SetDNSIP(const char* value);
    HRESULT GetDNSDomainName(CString& out) const;
    HRESULT SetDNSDomainName(const char* value);
    HRESULT GetTrellanPCIP(CString& out) const;
    HRESULT SetTrellanPCIP(const char* value);

    // The first available pool address into out (at least 16 bytes); S_FALSE with out unchanged
    // when the pool holds none. The address is not marked taken.
    HRESULT GetNextAvailableIP(char* out);
    // Fills the pool with up to count (kept to 2..250) available addresses of the gateway's network,
    // from fourth octet 1 up to (not including) 254, leaving out the gateway, the DNS server and the
    // PC. E_FAIL when the gateway is not a dotted quad.
    HRESULT CreateIPPool(int count);

    // Number of pool entries.
    size_t GetPoolSize() const { return m_IPPool.size(); }

protected:
    // False for the gateway, the DNS server and the PC's own address.
    bool IPFilter(const CString& address) const;

private:
    struct PoolOrder {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    int m_bUseDHCP = 0;
    CString m_strGatewayIP1;
    CString m_strDNSIP;
    CString m_strDNSDomainName;
    CString m_strTrellanPCIP;
    std::map<std::string, std::unique_ptr<CIPAddrListElem>, PoolOrder> m_IPPool;
};
