// The process's mail client: notification mail by SMTP (a real dialogue over a socket) or through
// the Simple MAPI entry points of a mail library. Unless another library is installed, the library
// is the built-in one that hands the message to the system's sendmail program (SendmailLibrary.h);
// without that program MAPI reports "not available".
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <mutex>

using LHANDLE = ULONG_PTR;
using FLAGS = ULONG;

inline constexpr ULONG SUCCESS_SUCCESS = 0;
inline constexpr ULONG MAPI_E_USER_ABORT = 1;
inline constexpr ULONG MAPI_E_FAILURE = 2;
inline constexpr ULONG MAPI_E_LOGON_FAILURE = 3;
inline constexpr ULONG MAPI_E_UNKNOWN_RECIPIENT = 14;
inline constexpr ULONG MAPI_E_INVALID_MESSAGE = 17;
inline constexpr ULONG MAPI_E_INVALID_SESSION = 19;
inline constexpr ULONG MAPI_E_NETWORK_FAILURE = 23;
inline constexpr ULONG MAPI_E_INVALID_RECIPS = 25;
inline constexpr ULONG MAPI_E_NOT_SUPPORTED = 26;
inline constexpr FLAGS MAPI_NEW_SESSION = 0x2;
inline constexpr ULONG MAPI_TO = 1;

struct MapiRecipDesc {
    ULONG ulReserved;
    ULONG ulRecipClass;
    LPSTR lpszName;
    LPSTR lpszAddress;
    ULONG ulEIDSize;
    LPVOID lpEntryID;
};

struct MapiFileDesc;

struct MapiMessage {
    ULONG ulReserved;
    LPSTR lpszSubject;
    LPSTR lpszNoteText;
    LPSTR lpszMessageType;
    LPSTR lpszDateReceived;
    LPSTR lpszConversationID;
    FLAGS flFlags;
    MapiRecipDesc* lpOriginator;
    ULONG nRecipCount;
    MapiRecipDesc* lpRecips;
    ULONG nFileCount;
    MapiFileDesc* lpFiles;
};

// A mail library with the Simple MAPI entry points. Install one with CMailClient::SetMAPILibrary.
class IMAPILibrary {
public:
    virtual ~IMAPILibrary() = default;
    // Loading the library by name ("MAPI32.DLL"); false: it cannot be loaded.
    virtual bool Load(const char* name) = 0;
    virtual void Free() = 0;
    // Whether the loaded library exports the entry point ("MAPILogon", "MAPILogoff", "MAPISendMail").
    virtual bool HasEntry(const char* name) = 0;
    virtual ULONG MAPILogon(ULONG_PTR parent, LPCSTR profile, LPCSTR password, FLAGS flags, ULONG reserved,
                            LHANDLE* session) = 0;
    virtual ULONG MAPILogoff(LHANDLE session, ULONG_PTR parent, FLAGS flags, ULONG reserved) = 0;
    virtual ULONG MAPISendMail(LHANDLE session, ULONG_PTR parent, MapiMessage* message, FLAGS flags,
                               ULONG reserved) = 0;
};

class CMailClient {
public:
    // TCP port of SMTP.
    static constexpr int kSMTPPort = 25;
    // Longest wait for one reply of an SMTP server, in milliseconds.
    static constexpr int kSMTPReplyTimeout = 30000;

    CMailClient() = default;
    virtual ~CMailClient();
    CMailClient(const CMailClient&) = delete;
    CMailClient& operator=(const CMailClient&) = delete;

    // The one mail client of the process.
    static CMailClient& Instance();

    // Replaces the mail library (null: the built-in sendmail one, the default). Answers the previous
    // one (null for the built-in one).
    static IMAPILibrary* SetMAPILibrary(IMAPILibrary* library);

    HRESULT Logon(int* ok, const char* profile, const char* password);
    HRESULT Logoff();
    HRESULT SendMAPIMail(int* sent, const char* from, const char* to, const char* subject, const char* body,
                         const char* profile, const char* password);
    // E_INVALIDARG when an address, the subject or the server holds a line break or an address holds
    // '<' or '>'; E_FAIL when the server cannot be reached or does not accept the mail.
    HRESULT SendSMTPMail(int* sent, const char* from, const char* to, const char* subject, const char* body,
                         const char* server, unsigned port);
    HRESULT IsMAPIAvailable(int* ok, const char* profile, const char* password);
    HRESULT IsSMTPAvailable(int* ok, const char* server, unsigned port);
    // out needs room for 32 characters.
    static HRESULT GetMAPIErrorName(char* out, int code);

    // A plain mail address: local part '@' domain, printable characters without spaces, quotes,
    // brackets or a leading '-', a domain of dot-separated letters, digits and '-'.
    static bool IsValidMailAddress(const char* address);

    // Body, date line and universal-time line, each line ending "\r\n".
    static CString BuildNotificationText(const char* body);
    // The diagnostic text of the last failure (never holds a password); empty after a success.
    CString GetLastDiagnostic();

private:
    HRESULT LogonLocked(int* ok, const char* profile, const char* password);
    HRESULT LogoffLocked();
    HRESULT SMTPExchange(int fd, const char* from, const char* to, const char* subject, const char* text);

    std::recursive_mutex m_lock;
    LHANDLE m_hSession = 0;
    CString m_strDiagnostic;
};
