// One address pool of the router's DHCP server: the LAN network it serves, the servers and
// gateways it hands out, and the lease time.
#pragma once

#include "Devstore/UniqueListMember.h"

#include <string>

class CDHCPPool : public CUniqueListMember {
public:
    static constexpr const char* kHeading = "DHCP Pool";
    // Shared template section with the pools' keys per LAN port.
    static constexpr const char* kTemplateSection = "DHCP Server in Router";

    explicit CDHCPPool(CRouterData** root);
    // Only the source's identity and root; the other fields keep their defaults.
    CDHCPPool(CDHCPPool& source);
    ~CDHCPPool() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    // Template keys in "DHCP Server in Router" (suffix "OnE0" or "OnE1" by the section's pool
    // number), then the gateways and "UniqueID" in the own section.
    long SaveConfigFile(CIniFile& file, const char* section) override;
    // Kind 2 or 3 reads the template keys, kind 1 the own section's "Pool ..." keys.
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The nine texts, the lease, then identity and root.
    virtual CDHCPPool& operator=(CDHCPPool& source);
    // Identities, the nine texts and the lease equal.
    virtual int operator==(CDHCPPool& other);

    HRESULT GetConfigHeading(char* buffer, unsigned long size);

    // Text getters cut to the buffer (always terminated; size 0 writes nothing).
    HRESULT GetPoolName(char* buffer, unsigned long size);
    HRESULT GetPoolNetworkAddress(char* buffer, unsigned long size);
    HRESULT GetPoolSubnetMask(char* buffer, unsigned long size);
    HRESULT GetPrimaryDNS(char* buffer, unsigned long size);
    HRESULT GetSecondaryDNS(char* buffer, unsigned long size);
    HRESULT GetPrimaryWINS(char* buffer, unsigned long size);
    HRESULT GetSecondaryWINS(char* buffer, unsigned long size);
    HRESULT GetPrimaryGateway(char* buffer, unsigned long size);
    HRESULT GetSecondaryGateway(char* buffer, unsigned long size);
    HRESULT GetLease(unsigned int* days, unsigned int* hours, unsigned int* minutes);

    // Each sends its change message when the text changed; E_POINTER for null.
    HRESULT SetPoolName(const char* text);
    HRESULT SetPoolNetworkAddress(const char* text);
    HRESULT SetPoolSubnetMask(const char* text);
    HRESULT SetPrimaryDNS(const char* text);
    HRESULT SetSecondaryDNS(const char* text);
    HRESULT SetPrimaryWINS(const char* text);
    HRESULT SetSecondaryWINS(const char* text);
    HRESULT SetPrimaryGateway(const char* text);
    HRESULT SetSecondaryGateway(const char* text);
    HRESULT SetLease(unsigned int days, unsigned int hours, unsigned int minutes);

protected:
    HRESULT GetText(const std::string& field, char* buffer, unsigned long size);
    HRESULT SetText(std::string& field, const char* text, unsigned int message);
    // SetText of an address, in its canonical form.
    HRESULT SetAddress(std::string& field, const char* text, unsigned int message);
    // The address fields in their canonical form (the lock held).
    void CanonicalAddresses();

    std::string m_strPoolName;
    std::string m_strNetworkAddress;
    std::string m_strSubnetMask;
    std::string m_strPrimaryDNS;
    std::string m_strSecondaryDNS;
    std::string m_strPrimaryWINS;
    std::string m_strSecondaryWINS;
    std::string m_strPrimaryGateway;
    std::string m_strSecondaryGateway;
    unsigned int m_uLeaseDays = 1;
    unsigned int m_uLeaseHours = 0;
    unsigned int m_uLeaseMinutes = 0;
};
