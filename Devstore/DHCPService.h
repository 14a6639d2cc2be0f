// The address of a DHCP server elsewhere, to which the router relays its LAN clients' requests.
#pragma once

#include "Devstore/Service.h"

#include <string>

class CDHCPService : public CService {
public:
    explicit CDHCPService(CRouterData** root);
    // A new identity, then the plain assignment.
    CDHCPService(CDHCPService& source);
    ~CDHCPService() override;

    // The server text, then the service part.
    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CService::operator=;
    using CService::operator==;
    // "DHCPServer", then the service keys.
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The source's server through SetDHCPServer (an empty source text keeps this one), then the
    // service part.
    CService& operator=(CService& source) override;
    // Service parts and server texts equal.
    int operator==(CService& other) override;
    // The service part and the server text as it is, the empty text included.
    CDHCPService& operator=(CDHCPService& source);

    // Cut to the buffer, always terminated (size 0 writes nothing).
    HRESULT GetDHCPServer(char* buffer, unsigned long size);
    // E_POINTER for null, E_INVALIDARG for the empty text; message 10017 on a change.
    HRESULT SetDHCPServer(const char* address);

protected:
    HRESULT GetDHCPServerText(std::string& text);

    std::string m_strDHCPServer;
};
