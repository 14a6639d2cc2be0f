// The name servers the router uses, in order (the first is the primary), and the host name the
// connection test looks up.
#pragma once

#include "Devstore/Service.h"
#include "Platform/CString.h"

#include <string>
#include <vector>

class CDNSService : public CService {
public:
    // Settings of the program ("trellan.ini", section "TrellanAdmin").
    static constexpr const char* kTestKey = "DNSTest";
    static constexpr const char* kTestTargetKey = "DNSTestTarget";
    // Test host name when the settings name none.
    static constexpr const char* kDefaultTestTarget = "www.example.com";
    // Template section whose pools name the DNS servers.
    static constexpr const char* kDHCPSection = "DHCP Server in Router";

    // Takes the test target from the program's settings.
    explicit CDNSService(CRouterData** root);
    // A new identity, then the typed assignment.
    CDNSService(CDNSService& source);
    ~CDNSService() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CService::operator=;
    using CService::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    // Template files take the servers from the DHCP server section's keys.
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    CService& operator=(CService& source) override;
    int operator==(CService& other) override;

    HRESULT GetNumberOfDNSServers(int& count);
    HRESULT GetDNSServer(char* buffer, unsigned long size, int index);
    // Replaces the entry at index, or appends for any other index. Empty or a text that would
    // break a router command: E_INVALIDARG.
    HRESULT SetDNSServer(const char* address, int index);
    HRESULT ClearAllDNSServers();
    HRESULT GetDNSTestTarget(CString& target);
    // Null: E_INVALIDARG.
    HRESULT SetDNSTestTarget(const char* target);

protected:
    std::vector<std::string> m_servers;
    std::string m_strTestTarget;
};
