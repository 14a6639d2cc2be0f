// A named range of addresses handed to the far end of dial-in connections.
#pragma once

#include "Devstore/Service.h"

#include <string>

class CIPPoolService : public CService {
public:
    explicit CIPPoolService(CRouterData** root);
    // A new identity, then the plain assignment.
    CIPPoolService(CIPPoolService& source);
    ~CIPPoolService() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CService::operator=;
    using CService::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Through the source's getters and this service's setters, then the service part.
    CService& operator=(CService& source) override;
    int operator==(CService& other) override;
    // The service part, then the texts directly (no checks, no messages).
    CIPPoolService& operator=(CIPPoolService& source);

    HRESULT GetPoolName(char* buffer, unsigned long size);
    HRESULT GetPoolStart(char* buffer, unsigned long size);
    HRESULT GetPoolEnd(char* buffer, unsigned long size);
    // Empty, or a text that would break a router command: E_INVALIDARG.
    HRESULT SetPoolName(const char* name);
    HRESULT SetPoolStart(const char* address);
    HRESULT SetPoolEnd(const char* address);

protected:
    HRESULT SetText(std::string& field, const char* text, unsigned int message);
    HRESULT GetText(const std::string& field, char* buffer, unsigned long size);

    std::string m_strPoolName;
    std::string m_strPoolStart;
    std::string m_strPoolEnd;
};
