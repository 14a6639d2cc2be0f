// An authentication server the router may use: its kind, the result of testing it, the primary
// and secondary server addresses and the key shared with it. The key is a secret: files and
// archives hold it in the protected form only.
#pragma once

#include "Devstore/Service.h"

#include <string>

// Kind of server (1..3); the model only stores it.
enum SERVER_TYPE : int {
    SERVER_TYPE_1 = 1,
    SERVER_TYPE_2 = 2,
    SERVER_TYPE_3 = 3,
};

// Result of testing the server (1..6); the model only stores it.
enum TEST_STATUS : int {
    TEST_STATUS_1 = 1,
    TEST_STATUS_2 = 2,
    TEST_STATUS_3 = 3,
    TEST_STATUS_4 = 4,
    TEST_STATUS_5 = 5,
    TEST_STATUS_6 = 6,
};

class CSecurityServerService : public CService {
public:
    explicit CSecurityServerService(CRouterData** root);
    // The service part, then the five fields directly.
    CSecurityServerService(CSecurityServerService& source);
    ~CSecurityServerService() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CService::operator=;
    using CService::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Through the setters (an empty source text keeps this one), then the service part.
    CService& operator=(CService& source) override;
    int operator==(CService& other) override;

    HRESULT GetServerType(SERVER_TYPE* type);
    HRESULT SetServerType(SERVER_TYPE type);
    HRESULT GetServerTestStatus(TEST_STATUS* status);
    HRESULT SetServerTestStatus(TEST_STATUS status);
    HRESULT GetPrimaryServerAddress(char* buffer, unsigned long size);
    HRESULT GetSecondaryServerAddress(char* buffer, unsigned long size);
    HRESULT GetServerKey(char* buffer, unsigned long size);
    // Empty texts are refused (E_INVALIDARG), so are texts holding a control character or "|".
    HRESULT SetPrimaryServerAddress(const char* address);
    HRESULT SetSecondaryServerAddress(const char* address);
    HRESULT SetServerKey(const char* key);

protected:
    HRESULT GetText(const std::string& field, char* buffer, unsigned long size);
    HRESULT SetText(std::string& field, const char* text, unsigned int message);

    SERVER_TYPE m_serverType = SERVER_TYPE_1;
    TEST_STATUS m_testStatus = TEST_STATUS_1;
    std::string m_strPrimaryServerAddress;
    std::string m_strSecondaryServerAddress;
    std::string m_strServerKey;
};
