// Provider-provisioning mode and the two provider page addresses that the after-restart
// launcher opens. Stored in section "Ostra Systems".
#pragma once

#include "Devstore/UniqueListMember.h"
#include "Platform/CString.h"

class COstraSystemService : public CUniqueListMember {
public:
    // Keys of "trellan.ini" ("TrellanAdmin") holding the default page addresses (absent: empty).
    static constexpr const char* kDefaultSetupURLKey = "DefaultISPSetupURL";
    static constexpr const char* kDefaultLocalURLKey = "DefaultISPLocalURL";

    explicit COstraSystemService(CRouterData** root);
    COstraSystemService(COstraSystemService& source);
    ~COstraSystemService() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    // Both ignore the section name: always "Ostra Systems".
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    virtual COstraSystemService& operator=(COstraSystemService& source);
    // The IP-stack counter is not compared.
    virtual int operator==(COstraSystemService& other);

    HRESULT GetEnableOstraSystemSupport(int& value);
    HRESULT SetEnableOstraSystemSupport(const int& value);
    HRESULT GetRebootCount(int& value);
    HRESULT SetRebootCount(const int& value);
    HRESULT GetRebootIPStackStateCount(int& value);
    HRESULT SetRebootIPStackStateCount(const int& value);
    HRESULT GetISPSetupURL(CString& value);
    HRESULT SetISPSetupURL(const CString& value);
    HRESULT GetISPLocalURL(CString& value);
    HRESULT SetISPLocalURL(const CString& value);
    HRESULT GetConfigHeading(char* buffer, unsigned long size);

private:
    int m_bSupport = 0;
    int m_nRebootCount = -1;
    int m_nRebootIPStackStateCount = 0;
    CString m_strSetupURL;
    CString m_strLocalURL;
};
