// Whether the router detects the ISDN SPIDs itself.
#pragma once

#include "Devstore/Service.h"

class CAutoSPIDService : public CService {
public:
    explicit CAutoSPIDService(CRouterData** root);
    // A new identity, then the plain assignment.
    CAutoSPIDService(CAutoSPIDService& source);
    ~CAutoSPIDService() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CService::operator=;
    using CService::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Through the setter, then the service part.
    CService& operator=(CService& source) override;
    int operator==(CService& other) override;
    // The service part, then the flag directly.
    CAutoSPIDService& operator=(CAutoSPIDService& source);

    HRESULT GetAutoSPIDSupported(int* value);
    HRESULT SetAutoSPIDSupported(int value);

protected:
    int m_bAutoSPIDSupported = 0;
};
