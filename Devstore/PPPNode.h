// The layer-2 node of a PPP connection: authentication, the names and secrets used for it, the
// numbers to dial, multilink and the dialer's values.
#pragma once

#include "Devstore/Layer2Node.h"

#include <string>

class CPPPNode : public CLayer2Node {
public:
    explicit CPPPNode(CRouterData** root);
    // Defaults, then the member-wise assignment.
    CPPPNode(CPPPNode& source);
    ~CPPPNode() override;

    // Secrets go to the archive in the protected form.
    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CLayer2Node::operator=;
    using CLayer2Node::operator==;
    // Keys in the shared sections "PPP Settings", "Remote Phone" and "ISDN Settings", with a
    // suffix chosen by the destination type; the password in the protected form. The CHAP secret
    // is not written; reading a template sets it to the PAP password.
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The source must be a PPP node: its values through the setters (callin not copied), then the
    // layer-2 part.
    CLayer2Node& operator=(CLayer2Node& source) override;
    // Layer-2 part, authentication, multilink, secrets, names and phone numbers.
    int operator==(CLayer2Node& other) override;
    // Member-wise: the layer-2 part, then all fields directly.
    CPPPNode& operator=(CPPPNode& source);
    // The typed comparison (keeps a == b unambiguous for two objects of this class).
    int operator==(CPPPNode& other) { return operator==(static_cast<CLayer2Node&>(other)); }

    HRESULT GetAuthenticationType(AUTHENTICATION_TYPE* type);
    HRESULT SetAuthenticationType(AUTHENTICATION_TYPE type);
    HRESULT GetMultiLink(int* value);
    HRESULT SetMultiLink(int value);
    HRESULT GetCallin(int* value);
    HRESULT SetCallin(int value);
    // Text getters: cut to size, always terminated. Setters: null E_POINTER, "" accepted, other
    // texts checked first (a name or secret holding a control character or "|" is refused).
    HRESULT GetCHAPSecret(char* buffer, unsigned long size);
    HRESULT SetCHAPSecret(const char* secret);
    HRESULT GetPAPPassword(char* buffer, unsigned long size);
    HRESULT SetPAPPassword(const char* password);
    HRESULT GetUserName(char* buffer, unsigned long size);
    HRESULT GetUserNameA(char* buffer, unsigned long size) { return GetUserName(buffer, size); }
    HRESULT SetUserName(const char* name);
    HRESULT GetCentralName(char* buffer, unsigned long size);
    HRESULT SetCentralName(const char* name);
    // strip: the digits-only form (the stored value is unchanged).
    HRESULT GetPhoneNumber1(char* buffer, unsigned long size, int strip);
    HRESULT SetPhoneNumber1(const char* number);
    HRESULT GetPhoneNumber2(char* buffer, unsigned long size, int strip);
    HRESULT SetPhoneNumber2(const char* number);
    // Decimal texts; no change message.
    HRESULT GetLoadThreshold(char* buffer, unsigned long size);
    HRESULT SetLoadThreshold(const char* value);
    HRESULT GetIdleTimeout(char* buffer, unsigned long size);
    HRESULT SetIdleTimeout(const char* value);
    HRESULT GetHoldQueue(char* buffer, unsigned long size);
    HRESULT SetHoldQueue(const char* value);

    enum class TextKind { Secret, UserName, RouterName, Phone, Numeric };
    // The setter's check of a non-empty text: S_OK or the code the setter answers.
    static HRESULT CheckText(TextKind kind, const char* text);

private:
    HRESULT GetText(const std::string& field, char* buffer, unsigned long size);
    HRESULT SetText(std::string& field, const char* text, TextKind kind, unsigned int message);
    HRESULT GetPhone(const std::string& field, char* buffer, unsigned long size, int strip);

    AUTHENTICATION_TYPE m_authType = AUTHENTICATION_UNKNOWN;
    int m_bMultiLink = 1;
    int m_bCallin = 1;
    std::string m_strCHAPSecret;
    std::string m_strPAPPassword;
    std::string m_strUserName;
    std::string m_strPhoneNumber1;
    std::string m_strPhoneNumber2;
    std::string m_strCentralName;
    std::string m_strLoadThreshold = "10";
    std::string m_strIdleTimeout = "300";
    std::string m_strHoldQueue = "10";
};
