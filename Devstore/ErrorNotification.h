// Settings for mailing a notice when an error occurs: whether to, to which address, and the
// mail route (a MAPI profile with its password, or an SMTP server and port). No part of the
// system creates one; the model library offers it complete.
#pragma once

#include "Devstore/UniqueListMember.h"

#include <string>

class CErrorNotification : public CUniqueListMember {
public:
    static constexpr const char* kSection = "ErrorNotification";

    explicit CErrorNotification(CRouterData** root);
    // A new identity, the defaults, then the typed assignment.
    CErrorNotification(CErrorNotification& source);
    ~CErrorNotification() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    using CUniqueListMember::SaveConfigFile;
    using CUniqueListMember::ReadConfigFile;
    // Through the setters (refused values leave ours), then the identity.
    virtual CErrorNotification& operator=(CErrorNotification& source);
    virtual int operator==(CErrorNotification& other);
    // Section "ErrorNotification"; the MAPI password in protected form.
    virtual long SaveConfigFile(CIniFile& file);
    virtual long ReadConfigFile(CIniFile& file, CFG_TYPE& type);

    HRESULT GetEMailOnError(int* value);
    HRESULT SetEMailOnError(int value);
    // -1 when not set.
    HRESULT GetSMTPPortID(int* value);
    // E_INVALIDARG for a negative port.
    HRESULT SetSMTPPortID(int value);
    // Texts cut to size and terminated; setters E_POINTER for null, E_INVALIDARG for empty, for
    // a line break or for more than 127 characters (what the configuration file reads back).
    HRESULT GetEMailAddress(char* buffer, unsigned long size);
    HRESULT SetEMailAddress(const char* text);
    HRESULT GetMAPIProfile(char* buffer, unsigned long size);
    HRESULT SetMAPIProfile(const char* text);
    HRESULT GetMAPIPassword(char* buffer, unsigned long size);
    HRESULT SetMAPIPassword(const char* text);
    HRESULT GetSMTPMailServer(char* buffer, unsigned long size);
    HRESULT SetSMTPMailServer(const char* text);

private:
    HRESULT GetTextField(const std::string& field, char* buffer, unsigned long size);
    HRESULT SetTextField(std::string& field, const char* text, unsigned int message);

    int m_bEMailOnError = 0;
    std::string m_strEMailAddress;
    std::string m_strMAPIProfile;
    std::string m_strMAPIPassword;
    std::string m_strSMTPMailServer;
    int m_nSMTPPortID = -1;
};
