// Mail forwarders of the host object: the process's mail client does the work.

#include "Localsys/HostPC.h"
#include "Localsys/MailClient.h"

#include <cstring>

namespace {

// The SMTP port of the notification mail: the "SMTPPort" value of the user's "Monitor" key, 25
// when it is missing or out of range.
int ConfiguredSMTPPort()
{
    std::string key = std::string(CHostPC::kProductKey) + "\\Monitor";
    HKEY monitor = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &monitor) != ERROR_SUCCESS)
        return CMailClient::kSMTPPort;
    // The size tells RegQueryValueEx how much room there is, so a longer value comes back as an
    // error instead of overrunning the variable.
    DWORD type = 0, value = 0, size = sizeof value;
    LONG rc = RegQueryValueEx(monitor, "SMTPPort", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(monitor);
    // The type is checked because a short value of another type is read without an error. TCP port
    // numbers have 16 bits, so 70000 leads to the default just as 0 does.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || value == 0 || value > 65535)
        return CMailClient::kSMTPPort;
    return static_cast<int>(value);
}

}  // namespace

HRESULT CHostPC::IsMAPIAvailable(int* ok, char* profile, char* password)
{
    if (ok == nullptr || profile == nullptr || password == nullptr)
        return E_POINTER;
    return CMailClient::Instance().IsMAPIAvailable(ok, profile, password);
}

HRESULT CHostPC::IsSMTPAvailable(int* ok, char* server, int port)
{
    if (ok == nullptr || server == nullptr)
        return E_POINTER;
    // A negative port would become a huge number in the unsigned cast below. Here an unusable port
    // just means "not available", so the answer is 0 with S_OK.
    if (port <= 0) {
        *ok = 0;
        return S_OK;
    }
    return CMailClient::Instance().IsSMTPAvailable(ok, server, static_cast<unsigned>(port));
}

HRESULT CHostPC::SendMAPIMail(int* sent, const char* from, const char* to, const char* subject, const char* body,
                              const char* profile, const char* password)
{
    if (sent == nullptr || from == nullptr || to == nullptr || subject == nullptr || body == nullptr ||
        profile == nullptr || password == nullptr)
        return E_POINTER;
    return CMailClient::Instance().SendMAPIMail(sent, from, to, subject, body, profile, password);
}

HRESULT CHostPC::SendSMTPMail(int* sent, const char* from, const char* to, const char* subject, const char* body,
                              const char* server, int port)
{
    if (sent == nullptr || from == nullptr || to == nullptr || subject == nullptr || body == nullptr ||
        server == nullptr)
        return E_POINTER;
    // Unlike the availability check, sending to an unusable port is an error of the caller; the
    // flag is still set, so it can be read after the failure.
    if (port <= 0) {
        *sent = 0;
        return E_INVALIDARG;
    }
    return CMailClient::Instance().SendSMTPMail(sent, from, to, subject, body, server, static_cast<unsigned>(port));
}

HRESULT CHostPC::SendMail(const char* from, const char* subject, const char* body)
{
    if (from == nullptr || subject == nullptr || body == nullptr)
        return E_POINTER;
    MAIL_INFO info{};
    HRESULT hr = GetEMailInfo(&info);
    if (FAILED(hr))
        return hr;
    // Starts at 0 so that a client returning S_OK without reporting a delivery counts as a failure
    // below.
    int sent = 0;
    // Switched-off mail gives S_FALSE, which passes SUCCEEDED; a caller who must know that a mail
    // went out has to compare with S_OK. The address is checked only when mail is on. For MAPI the
    // stored user and password serve as profile and password.
    if (info.bUseEMail == 0)
        hr = S_FALSE;
    else if (!CMailClient::IsValidMailAddress(info.szAddress))
        hr = E_INVALIDARG;
    else if (info.bUseSMTP == 0)
        hr = SendMAPIMail(&sent, from, info.szAddress, subject, body, info.szUser, info.szPass);
    else
        hr = SendSMTPMail(&sent, from, info.szAddress, subject, body, info.szServer, ConfiguredSMTPPort());
    // A mail that was not delivered is a failure, whichever way it went.
    if (hr == S_OK && sent == 0)
        hr = E_FAIL;
    // The password does not outlive the call.
    volatile char* pass = info.szPass;
    // Writing through a volatile pointer keeps the compiler from dropping these stores, which it
    // could otherwise do because the structure is not read again.
    for (size_t i = 0; i < sizeof info.szPass; ++i)
        pass[i] = '\0';
    return hr;
}
