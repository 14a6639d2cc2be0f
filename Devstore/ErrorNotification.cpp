/*
 * Holds the mail-notice settings and carries them between objects, a section of the configuration
 * file and an archive. The text getters and setters funnel through two helpers that apply the
 * shared rules, while the save and read methods work on the fields directly inside Locked and then
 * hand over to CUniqueListMember for its part. The password stays plain in memory and is sealed
 * only on its way out. Saving to and restoring from an archive must keep the same field order.
 */
#include "Devstore/ErrorNotification.h"

#include "Devstore/DataMessages.h"
#include "Devstore/Encrypt.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"
#include "Platform/Protect.h"

#include <cstring>

namespace {

// Counted without the terminator, so buffers that take a whole text need kMaxText + 1 bytes.
constexpr size_t kMaxText = 127;
// A stored password can be far longer than its plain text. In the CEncrypt form four characters
// take up to eight letters and a separator, so 79 characters can give 1 + 20 * 9 = 181, which is
// past kMaxText.
constexpr size_t kMaxStoredSecret = 1023;

// Either character alone counts, since a value has to stay on one line of the configuration file.
// An empty text has no break.
bool HasLineBreak(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (*p == '\r' || *p == '\n')
            return true;
    return false;
}

}  // namespace

CErrorNotification::CErrorNotification(CRouterData** root) : CUniqueListMember(root) {}

CErrorNotification::CErrorNotification(CErrorNotification& source) : CUniqueListMember(source)
{
    // Picks the typed overload. The fields already hold their header defaults, so a value that a
    // setter refuses, such as an empty address, leaves the default in place.
    operator=(source);
}

CErrorNotification::~CErrorNotification() = default;

HRESULT CErrorNotification::GetTextField(const std::string& field, char* buffer, unsigned long size)
{
    if (buffer == nullptr)
        return E_POINTER;
    return Locked([&] { return devstore::CopyCut(field, buffer, size); });
}

// Null is tested first because the other tests read the text. A text of 127 characters passes and
// one of 128 is refused. As empty is refused too, a setter can replace a text but not clear it; an
// archive can still bring back an empty one.
HRESULT CErrorNotification::SetTextField(std::string& field, const char* text, unsigned int message)
{
    if (text == nullptr)
        return E_POINTER;
    // A value is one line of the configuration file, of at most kMaxText characters.
    if (*text == '\0' || HasLineBreak(text) || std::strlen(text) > kMaxText)
        return E_INVALIDARG;
    return SetField(field, std::string(text), message);
}

HRESULT CErrorNotification::GetEMailOnError(int* value) { return GetField(m_bEMailOnError, value); }
HRESULT CErrorNotification::SetEMailOnError(int value)
{
    return SetField(m_bEMailOnError, value, MT_DATA_ERROR_NOTIFICATION_EMAIL_ON_ERROR_CHANGED);
}
HRESULT CErrorNotification::GetSMTPPortID(int* value) { return GetField(m_nSMTPPortID, value); }
HRESULT CErrorNotification::SetSMTPPortID(int value)
{
    // The default of -1 marks an unset port, so a port once set cannot be made unset through this
    // setter.
    if (value < 0)
        return E_INVALIDARG;
    return SetField(m_nSMTPPortID, value, MT_DATA_ERROR_NOTIFICATION_SMTP_PORT_ID_CHANGED);
}
HRESULT CErrorNotification::GetEMailAddress(char* b, unsigned long n) { return GetTextField(m_strEMailAddress, b, n); }
HRESULT CErrorNotification::SetEMailAddress(const char* t)
{
    return SetTextField(m_strEMailAddress, t, MT_DATA_ERROR_NOTIFICATION_EMAIL_ADDRESS_CHANGED);
}
HRESULT CErrorNotification::GetMAPIProfile(char* b, unsigned long n) { return GetTextField(m_strMAPIProfile, b, n); }
HRESULT CErrorNotification::SetMAPIProfile(const char* t)
{
    return SetTextField(m_strMAPIProfile, t, MT_DATA_ERROR_NOTIFICATION_MAPI_PROFILE_CHANGED);
}
HRESULT CErrorNotification::GetMAPIPassword(char* b, unsigned long n) { return GetTextField(m_strMAPIPassword, b, n); }
HRESULT CErrorNotification::SetMAPIPassword(const char* t)
{
    return SetTextField(m_strMAPIPassword, t, MT_DATA_ERROR_NOTIFICATION_MAPI_PASSWORD_CHANGED);
}
HRESULT CErrorNotification::GetSMTPMailServer(char* b, unsigned long n)
{
    return GetTextField(m_strSMTPMailServer, b, n);
}
HRESULT CErrorNotification::SetSMTPMailServer(const char* t)
{
    return SetTextField(m_strSMTPMailServer, t, MT_DATA_ERROR_NOTIFICATION_SMTP_MAIL_SERVER_CHANGED);
}

// Each getter has returned before the matching setter runs, so the source's Locked section is over
// by the time this object is written. Setter results are ignored on purpose of the refusal rule:
// with a source port of -1 and our port at 25, ours stays 25.
CErrorNotification& CErrorNotification::operator=(CErrorNotification& source)
{
    if (&source == this)
        return *this;
    // Whole texts: a cut one would be another setting.
    char text[kMaxText + 1] = {};
    // One buffer serves all four texts. Setting only after a successful get keeps the previous
    // field's text from landing in the next field.
    if (SUCCEEDED(source.GetEMailAddress(text, sizeof text)))
        SetEMailAddress(text);
    if (SUCCEEDED(source.GetMAPIProfile(text, sizeof text)))
        SetMAPIProfile(text);
    if (SUCCEEDED(source.GetMAPIPassword(text, sizeof text)))
        SetMAPIPassword(text);
    if (SUCCEEDED(source.GetSMTPMailServer(text, sizeof text)))
        SetSMTPMailServer(text);
    int value = 0;
    if (SUCCEEDED(source.GetSMTPPortID(&value)))
        SetSMTPPortID(value);
    if (SUCCEEDED(source.GetEMailOnError(&value)))
        SetEMailOnError(value);
    CUniqueListMember::operator=(source);
    return *this;
}

int CErrorNotification::operator==(CErrorNotification& other)
{
    if (&other == this)
        return 1;
    if (!CUniqueListMember::operator==(other))
        return 0;
    // The order of these members matters, because the braces in the lambda below fill them by
    // position.
    struct Values {
        int flag, port;
        std::string address, profile, password, server;
    };
    // Each object is copied in its own Locked call, one after the other, and the comparison runs
    // on the copies. Holding both at once could deadlock two threads that compare the same pair in
    // opposite order.
    auto take = [](CErrorNotification& n) {
        Values v{};
        n.Locked([&] {
            v = {n.m_bEMailOnError, n.m_nSMTPPortID, n.m_strEMailAddress, n.m_strMAPIProfile,
                 n.m_strMAPIPassword, n.m_strSMTPMailServer};
            return S_OK;
        });
        return v;
    };
    Values a = take(*this), b = take(other);
    return (a.flag == b.flag && a.port == b.port && a.address == b.address && a.profile == b.profile &&
            a.password == b.password && a.server == b.server)
               ? 1
               : 0;
}

long CErrorNotification::SaveConfigFile(CIniFile& file)
{
    HRESULT hr = Locked([&] {
        // The chain stops at the first write that fails, so the later keys are not attempted and
        // the base part is not saved.
        bool ok = devstore::WriteIniInt(file, kSection, "EMailOnError", m_bEMailOnError) &&
                  devstore::WriteIniString(file, kSection, "EMailAddress", m_strEMailAddress.c_str()) &&
                  devstore::WriteIniString(file, kSection, "MAPIProfile", m_strMAPIProfile.c_str()) &&
                  devstore::WriteIniString(file, kSection, "MAPIPassword",
                                           devstore::SealSecret(m_strMAPIPassword).c_str()) &&
                  devstore::WriteIniString(file, kSection, "SMTPMailServer", m_strSMTPMailServer.c_str()) &&
                  devstore::WriteIniInt(file, kSection, "SMTPPortID", m_nSMTPPortID);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::SaveConfigFile(file, kSection);
}

long CErrorNotification::ReadConfigFile(CIniFile& file, CFG_TYPE& type)
{
    HRESULT hr = Locked([&] {
        // The current value is handed in as the fallback, so a key that is absent does not reset
        // its field.
        m_bEMailOnError = devstore::ReadIniInt(file, kSection, "EMailOnError", m_bEMailOnError);
        m_strEMailAddress = devstore::ReadIniString(file, kSection, "EMailAddress", m_strEMailAddress, kMaxText);
        m_strMAPIProfile = devstore::ReadIniString(file, kSection, "MAPIProfile", m_strMAPIProfile, kMaxText);
        std::string stored = devstore::ReadIniString(file, kSection, "MAPIPassword", "", kMaxStoredSecret);
        // With no stored password the current one is kept.
        if (!stored.empty()) {
            std::string clear;
            // Two stored forms are told apart here. Text that is not in the platform's protected
            // form goes through DecryptStr, which opens the marked form and returns unmarked text
            // as it is, so a plain password is accepted as well.
            if (platform::IsProtected(stored))
                clear = devstore::OpenFileSecret(stored, "Mail password");
            else
                clear = CEncrypt::DecryptStr(CString(stored)).GetString();
            // The limit applies to the opened text. A longer password is passed over and the
            // current one stays, without failing the read.
            if (clear.size() <= kMaxText)
                m_strMAPIPassword = clear;
        }
        m_strSMTPMailServer =
            devstore::ReadIniString(file, kSection, "SMTPMailServer", m_strSMTPMailServer, kMaxText);
        m_nSMTPPortID = devstore::ReadIniInt(file, kSection, "SMTPPortID", m_nSMTPPortID);
        return S_OK;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CUniqueListMember::ReadConfigFile(file, kSection, type);
}

long CErrorNotification::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // Restoring reads by position: flag, address, profile, sealed password, server, port. A
        // change of order here needs the same change there.
        ar << m_bEMailOnError << m_strEMailAddress << m_strMAPIProfile << devstore::SealSecret(m_strMAPIPassword)
           << m_strSMTPMailServer << m_nSMTPPortID;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnSaveToArchive(ar);
}

long CErrorNotification::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // Everything is read into locals first, so an archive refused by the checks below leaves
        // all six fields as they were.
        std::string password;
        std::string address, profile, server;
        int on = 0, port = 0;
        ar >> on >> address >> profile >> password >> server >> port;
        // Opened before the checks, so that the 127-character limit measures the plain password
        // and not its longer sealed form.
        std::string clear = devstore::OpenSecret(password);
        // Each value is one line of the configuration file, as the setters require.
        for (const std::string* text : {&address, &profile, &clear, &server})
            if (HasLineBreak(text->c_str()) || text->size() > kMaxText)
                return E_FAIL;
        m_bEMailOnError = on;
        m_strEMailAddress = address;
        m_strMAPIProfile = profile;
        m_strMAPIPassword = clear;
        m_strSMTPMailServer = server;
        m_nSMTPPortID = port;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CUniqueListMember::OnRestoreFromArchive(ar);
}
