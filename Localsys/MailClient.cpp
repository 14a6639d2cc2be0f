/*
 * Sends notification mails over one of two routes, MAPI through a replaceable library object or
 * SMTP over a plain socket, and answers whether either route is reachable. The MAPI route logs on,
 * hands over one message and logs off. The SMTP route connects and runs one command-and-reply
 * conversation. Both add the same date and time lines to the body. The client's lock guards the
 * session handle, the library's loaded flag and the diagnostic text, so functions named "Locked"
 * must be called with it held.
 */
#include "Localsys/MailClient.h"

#include "Localsys/SendmailLibrary.h"

#include "Platform/Time.h"
#include "Platform/Trace.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Null stands for the built-in library, so passing null to SetMAPILibrary goes back to it.
std::atomic<IMAPILibrary*> g_library{nullptr};

// The library in use: the installed one, else the built-in one.
IMAPILibrary* Library()
{
    IMAPILibrary* lib = g_library.load();
    return lib != nullptr ? lib : &CSendmailLibrary::BuiltIn();
}
// Whether the mail library is loaded (under the client's lock).
bool g_libraryLoaded = false;

// The index is the MAPI return code, so the order must not change. The "UNKNOWN" at 7 is a
// placeholder that keeps MAPI_E_TOO_MANY_SESSIONS at 8. Code 0 means success, so callers test for
// that before they ask for a name.
const char* const kMAPIErrorNames[] = {
    "UNKNOWN",
    "MAPI_E_USER_ABORT",
    "MAPI_E_FAILURE",
    "MAPI_E_LOGON_FAILURE",
    "MAPI_E_DISK_FULL",
    "MAPI_E_INSUFFICIENT_MEMORY",
    "MAPI_E_ACCESS_DENIED",
    "UNKNOWN",
    "MAPI_E_TOO_MANY_SESSIONS",
    "MAPI_E_TOO_MANY_FILES",
    "MAPI_E_TOO_MANY_RECIPIENTS",
    "MAPI_E_ATTACHMENT_NOT_FOUND",
    "MAPI_E_ATTACHMENT_OPEN_FAILURE",
    "MAPI_E_ATTACHMENT_WRITE_FAILURE",
    "MAPI_E_UNKNOWN_RECIPIENT",
    "MAPI_E_BAD_RECIPTYPE",
    "MAPI_E_NO_MESSAGES",
    "MAPI_E_INVALID_MESSAGE",
    "MAPI_E_TEXT_TOO_LARGE",
    "MAPI_E_INVALID_SESSION",
    "MAPI_E_TYPE_NOT_SUPPORTED",
    "MAPI_E_AMBIGUOUS_RECIPIENT",
    "MAPI_E_MESSAGE_IN_USE",
    "MAPI_E_NETWORK_FAILURE",
    "MAPI_E_INVALID_EDITFIELDS",
    "MAPI_E_INVALID_RECIPS",
    "MAPI_E_NOT_SUPPORTED",
};

// The table has 27 entries: code 26 gives "MAPI_E_NOT_SUPPORTED", 27 and above give "UNKNOWN".
const char* MAPIErrorName(ULONG code)
{
    return code < sizeof kMAPIErrorNames / sizeof kMAPIErrorNames[0] ? kMAPIErrorNames[code] : "UNKNOWN";
}

bool HasLineBreak(const char* s) { return std::strpbrk(s, "\r\n") != nullptr; }

// Addresses are written between '<' and '>' in commands and headers, so those two are refused
// along with line breaks. A missing '@' is let through because the sender may be a display name.
bool BadAddress(const char* s) { return std::strpbrk(s, "\r\n<>") != nullptr; }

// Lines end "\r\n" (a lone "\r" or "\n" becomes one); a line that starts with '.' gets another.
std::string DotStuff(const std::string& text)
{
    // SMTP ends the mail at a line holding only a dot, and the receiver strips one leading dot
    // from other lines. "a\n.b" therefore leaves here as "a\r\n..b" and arrives as "a\r\n.b".
    std::string out;
    out.reserve(text.size() + 16);
    // Starts true because the body begins on a fresh line after the headers, so a dot as its very
    // first character is doubled too.
    bool lineStart = true;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            // Takes "\r\n" as one line end; without this skip each such pair would become two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\r\n";
            lineStart = true;
            continue;
        }
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = false;
    }
    return out;
}

// Owns one descriptor and closes it on destruction, so each return path of the callers ends the
// connection. Connect is meant to be called once per object, since a second success would replace
// m_fd without closing the first.
class Socket {
public:
    ~Socket()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    // Connects to server:port within timeoutMs; false on any failure.
    bool Connect(const char* server, unsigned port, int timeoutMs)
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        std::string service = std::to_string(port);
        if (getaddrinfo(server, service.c_str(), &hints, &list) != 0)
            return false;
        // Tries the resolved addresses in order, IPv6 or IPv4, and keeps the first that connects.
        // Each address gets the full timeoutMs, so the call can last several times that long.
        for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
            // The descriptor stays non-blocking after the connect, which is why SendAll and
            // ReadReply wait with poll.
            int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
            if (fd < 0)
                continue;
            int rc = connect(fd, a->ai_addr, a->ai_addrlen);
            if (rc != 0 && errno == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                int err = 0;
                socklen_t len = sizeof err;
                // poll also reports a refused connection as ready, so SO_ERROR has to be read to
                // tell success from failure.
                if (poll(&p, 1, timeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
                    rc = 0;
            }
            if (rc == 0) {
                m_fd = fd;
                break;
            }
            close(fd);
        }
        freeaddrinfo(list);
        return m_fd >= 0;
    }
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// Sends the whole text or returns false; on false part of it may already have gone out. send may
// take only some of the bytes, so off advances by what was accepted.
bool SendAll(int fd, const std::string& text)
{
    size_t off = 0;
    while (off < text.size()) {
        // MSG_NOSIGNAL turns a connection closed by the server into an error return; without it
        // SIGPIPE could end the process.
        ssize_t n = send(fd, text.data() + off, text.size() - off, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR))
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, CMailClient::kSMTPReplyTimeout) != 1)
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        off += static_cast<size_t>(n);
    }
    return true;
}

// Reads one reply (all its lines); its code, or -1 when none came or it is malformed.
int ReadReply(int fd, std::string& pending)
{
    // Lines already in pending are used up before more is read. Bytes beyond the reply stay there
    // for the next call, so one conversation must pass the same pending throughout.
    for (;;) {
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.size() < 3 || !isdigit(static_cast<unsigned char>(line[0])) ||
                !isdigit(static_cast<unsigned char>(line[1])) || !isdigit(static_cast<unsigned char>(line[2])))
                return -1;
            // "250-first" followed by "250 last" is one reply: the dash skips the first line and
            // the second gives 250. A bare "250" also counts as a last line.
            if (line.size() > 3 && line[3] == '-')
                continue;  // more lines follow
            if (line.size() > 3 && line[3] != ' ')
                return -1;
            return std::stoi(line.substr(0, 3));
        }
        // Here pending holds just an unfinished line, so this bounds the memory a server can use
        // up by never sending a line end.
        if (pending.size() > 65536)
            return -1;
        // The timeout applies to each wait for data and starts afresh whenever some bytes arrive.
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, CMailClient::kSMTPReplyTimeout);
        if (r < 0 && errno == EINTR)
            continue;
        if (r != 1)
            return -1;
        char buf[1024];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return -1;
        pending.append(buf, static_cast<size_t>(n));
    }
}

// The name goes into the HELO command, so one with a character outside letters, digits, '.' and
// '-' is replaced whole: "my_pc" gives "localhost".
std::string LocalHostName()
{
    char name[256] = {};
    // Passing one byte less than the zeroed buffer keeps the name terminated even if it is cut.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    for (char* p = name; *p; ++p)
        if (!isalnum(static_cast<unsigned char>(*p)) && *p != '.' && *p != '-')
            return "localhost";
    return name;
}

}  // namespace

CMailClient::~CMailClient() = default;

CMailClient& CMailClient::Instance()
{
    static CMailClient client;
    return client;
}

// Installs a library and returns the previous setting, which is null if the built-in one was in
// use. The client does not take ownership, so the object must live as long as it is installed.
IMAPILibrary* CMailClient::SetMAPILibrary(IMAPILibrary* library)
{
    CMailClient& client = Instance();
    std::lock_guard<std::recursive_mutex> g(client.m_lock);
    // The old library must be freed before the exchange, while Library() still answers it. Its
    // session handle means nothing to the new one and is cleared.
    if (g_libraryLoaded) {
        Library()->Free();
        g_libraryLoaded = false;
        client.m_hSession = 0;
    }
    return g_library.exchange(library);
}

CString CMailClient::GetLastDiagnostic()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_strDiagnostic;
}

// out must have room for the longest name, 32 bytes with its terminator
// ("MAPI_E_ATTACHMENT_WRITE_FAILURE").
HRESULT CMailClient::GetMAPIErrorName(char* out, int code)
{
    if (out == nullptr)
        return E_POINTER;
    const char* name = code < 0 ? "UNKNOWN" : MAPIErrorName(static_cast<ULONG>(code));
    std::strcpy(out, name);
    return S_OK;
}

// Accepts exactly one '@' with a non-empty local part, at most 254 characters in all. A leading
// '-' is refused, as are quotes, blanks, control and non-ASCII characters in the local part.
bool CMailClient::IsValidMailAddress(const char* address)
{
    if (address == nullptr)
        return false;
    const char* at = std::strchr(address, '@');
    if (at == nullptr || at == address || std::strchr(at + 1, '@') != nullptr || address[0] == '-' ||
        std::strlen(address) > 254)
        return false;
    for (const char* p = address; p < at; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c <= 0x20 || c >= 0x7f || std::strchr("\"(),:;<>[]\\", c) != nullptr)
            return false;
    }
    const char* domain = at + 1;
    size_t label = 0;
    for (const char* p = domain;; ++p) {
        char c = *p;
        if (c == '.' || c == '\0') {
            // label counts the characters since the last dot, so p[-label] is the label's first
            // character and p[-1] its last. "a@b..c" fails on the empty label, "a@-b.c" on the
            // leading dash. A domain without a dot passes.
            if (label == 0 || p[-1] == '-' || p[-label] == '-')
                return false;
            if (c == '\0')
                return true;
            label = 0;
            continue;
        }
        if (!isalnum(static_cast<unsigned char>(c)) && c != '-')
            return false;
        ++label;
    }
}

CString CMailClient::BuildNotificationText(const char* body)
{
    CTime now = CTime::GetCurrentTime();
    CString text(body);
    text += "\r\n";
    text += now.Format("Date: %A, %B %d, %Y");
    text += "\r\n";
    text += now.FormatGmt("GMT Time: %H:%M:%S");
    text += "\r\n";
    return text;
}

HRESULT CMailClient::Logon(int* ok, const char* profile, const char* password)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return LogonLocked(ok, profile, password);
}

// The return value tells whether a logon could be tried, *ok whether it succeeded: a logon MAPI
// refuses gives S_OK with *ok 0 and a diagnostic. The library stays loaded after a refusal, so the
// next attempt skips Load.
HRESULT CMailClient::LogonLocked(int* ok, const char* profile, const char* password)
{
    if (ok == nullptr)
        return E_POINTER;
    *ok = 0;
    IMAPILibrary* lib = Library();
    if (!g_libraryLoaded) {
        if (!lib->Load("MAPI32.DLL")) {
            m_strDiagnostic = "MAPI32.DLL is not available.";
            return E_FAIL;
        }
        g_libraryLoaded = true;
    }
    if (!lib->HasEntry("MAPILogon"))
        return E_FAIL;
    LHANDLE session = 0;
    ULONG rc = lib->MAPILogon(0, profile, password, MAPI_NEW_SESSION, 0, &session);
    if (rc != SUCCESS_SUCCESS) {
        m_strDiagnostic = CString("Failed to login to MAPI.") + "\nError code = " + MAPIErrorName(rc);
        TRACE("%s\n", m_strDiagnostic.GetString());
        return S_OK;
    }
    m_hSession = session;
    *ok = 1;
    return S_OK;
}

HRESULT CMailClient::Logoff()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return LogoffLocked();
}

// E_FAIL means no library is loaded or it has no MAPILogoff. A logoff that MAPI refuses is only
// noted in the diagnostic: the library is still freed and the handle cleared, so the next logon
// starts from a fresh load.
HRESULT CMailClient::LogoffLocked()
{
    IMAPILibrary* lib = Library();
    if (!g_libraryLoaded || !lib->HasEntry("MAPILogoff"))
        return E_FAIL;
    ULONG rc = lib->MAPILogoff(m_hSession, 0, 0, 0);
    if (rc != SUCCESS_SUCCESS)
        m_strDiagnostic = CString("Failed to logoff of MAPI.") + "\nError code = " + MAPIErrorName(rc);
    lib->Free();
    g_libraryLoaded = false;
    m_hSession = 0;
    return S_OK;
}

// S_OK means MAPISendMail was called, not that the mail went out; callers have to look at *sent.
HRESULT CMailClient::SendMAPIMail(int* sent, const char* from, const char* to, const char* subject,
                                  const char* body, const char* profile, const char* password)
{
    if (sent == nullptr || from == nullptr || to == nullptr || subject == nullptr || body == nullptr ||
        profile == nullptr || password == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_strDiagnostic.Empty();
    CString text = BuildNotificationText(body);
    *sent = 0;
    int ok = 0;
    if (FAILED(LogonLocked(&ok, profile, password)) || ok == 0)
        return E_FAIL;
    IMAPILibrary* lib = Library();
    if (!lib->HasEntry("MAPISendMail")) {
        // Do not leave the session open.
        LogoffLocked();
        return E_FAIL;
    }
    // The MAPI structures take writable pointers and refer to these copies, which must outlive the
    // MAPISendMail call.
    std::string subjectText(subject), noteText(text.Str()), recipient(to);
    MapiRecipDesc recip{};
    recip.ulRecipClass = MAPI_TO;
    recip.lpszName = recipient.data();
    MapiMessage message{};
    message.lpszSubject = subjectText.data();
    message.lpszNoteText = noteText.data();
    message.nRecipCount = 1;
    message.lpRecips = &recip;
    ULONG rc = lib->MAPISendMail(m_hSession, 0, &message, 0, 0);
    if (rc == SUCCESS_SUCCESS)
        *sent = 1;
    else
        m_strDiagnostic = CString("Failed to send mail.") + "\nError code = " + MAPIErrorName(rc);
    // A failed logoff replaces the diagnostic even after a mail that was sent, so *sent decides,
    // not the text.
    LogoffLocked();
    return S_OK;
}

// Tries a real logon and undoes it at once. Apart from null arguments it returns S_OK, and a
// failed logon shows as *ok 0.
HRESULT CMailClient::IsMAPIAvailable(int* ok, const char* profile, const char* password)
{
    if (profile == nullptr || password == nullptr)
        return E_POINTER;
    // A caller may pass null for ok; the local stands in so that the test below can still read the
    // result.
    int dummy = 0;
    if (ok == nullptr)
        ok = &dummy;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    HRESULT hr = LogonLocked(ok, profile, password);
    if (SUCCEEDED(hr) && *ok == 1)
        LogoffLocked();
    return S_OK;
}

// Only tests that a connection can be opened; no greeting is read. It touches no shared state and
// so takes no lock. A port outside 1 to 65535 counts as not available rather than as an error.
HRESULT CMailClient::IsSMTPAvailable(int* ok, const char* server, unsigned port)
{
    if (ok == nullptr || server == nullptr)
        return E_POINTER;
    *ok = 0;
    if (port == 0 || port > 65535)
        return S_OK;
    Socket s;
    *ok = s.Connect(server, port, kSMTPReplyTimeout) ? 1 : 0;
    return S_OK;
}

HRESULT CMailClient::SendSMTPMail(int* sent, const char* from, const char* to, const char* subject,
                                  const char* body, const char* server, unsigned port)
{
    if (sent == nullptr || from == nullptr || to == nullptr || subject == nullptr || body == nullptr ||
        server == nullptr)
        return E_POINTER;
    *sent = 0;
    // Outside text must not be able to add commands or headers.
    if (BadAddress(from) || BadAddress(to) || HasLineBreak(subject) || HasLineBreak(server) || port == 0 ||
        port > 65535)
        return E_INVALIDARG;
    // Held for the whole conversation, so other locked calls wait until the server has answered or
    // timed out.
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_strDiagnostic.Empty();
    CString text = BuildNotificationText(body);
    Socket s;
    if (!s.Connect(server, port, kSMTPReplyTimeout)) {
        m_strDiagnostic = "Cannot connect to the SMTP server.";
        return E_FAIL;
    }
    HRESULT hr = SMTPExchange(s.Fd(), from, to, subject, text);
    if (SUCCEEDED(hr))
        *sent = 1;
    return hr;
}

// Runs the conversation in the order SMTP requires: greeting, HELO, sender, recipient, DATA,
// message. The first unexpected reply stops it with E_FAIL and a diagnostic that names the step.
HRESULT CMailClient::SMTPExchange(int fd, const char* from, const char* to, const char* subject, const char* text)
{
    std::string pending;
    // An empty command sends nothing and just awaits a reply, as for the greeting; alsoOk 0 means
    // there is no second accepted code. With no valid reply the code is -1, giving for example
    // "SMTP server refused HELO (-1).".
    auto step = [&](const std::string& command, int expected, int alsoOk, const char* what) {
        if (!command.empty() && !SendAll(fd, command + "\r\n")) {
            m_strDiagnostic = CString("SMTP connection lost at ") + what + ".";
            return false;
        }
        int code = ReadReply(fd, pending);
        if (code == expected || (alsoOk != 0 && code == alsoOk))
            return true;
        m_strDiagnostic = platform::FormatString("SMTP server refused %s (%d).", what, code);
        return false;
    };
    // A courtesy on the failure paths: the result is ignored and no reply is awaited, as the
    // outcome is already E_FAIL.
    auto quit = [&] {
        SendAll(fd, "QUIT\r\n");
    };
    if (!step("", 220, 0, "the connection"))
        return quit(), E_FAIL;
    if (!step("HELO " + LocalHostName(), 250, 0, "HELO"))
        return quit(), E_FAIL;
    // A sender given as a display name (no mailbox) sends from the recipient's own address.
    const bool fromIsMailbox = std::strchr(from, '@') != nullptr;
    const char* envelope = fromIsMailbox ? from : to;
    if (!step(platform::FormatString("MAIL FROM:<%s>", envelope), 250, 0, "MAIL FROM"))
        return quit(), E_FAIL;
    // 251 is also a success: the server accepts the recipient and will forward the mail.
    if (!step(platform::FormatString("RCPT TO:<%s>", to), 250, 251, "RCPT TO"))
        return quit(), E_FAIL;
    if (!step("DATA", 354, 0, "DATA"))
        return quit(), E_FAIL;

    CTime now = CTime::GetCurrentTime();
    std::string message;
    if (fromIsMailbox) {
        message += platform::FormatString("From: <%s>\r\n", from);
    } else {
        std::string name(from);
        // The name is put between double quotes in the header, so quotes inside it would end it
        // early.
        name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
        // the name as shown: without the blanks its resource text is padded with
        const size_t first = name.find_first_not_of(' ');
        // A name of blanks only becomes empty; without the npos check substr would throw.
        name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
        message += platform::FormatString("From: \"%s\" <%s>\r\n", name.c_str(), to);
    }
    message += platform::FormatString("To: <%s>\r\n", to);
    message += platform::FormatString("SUBJECT:%s\r\n", subject);
    // The fixed "+0000" is right only because the time is formatted as GMT.
    message += now.FormatGmt("Date: %a, %d %b %Y %H:%M:%S +0000").Str() + "\r\n";
    message += "\r\n";
    // Only the body is dot-stuffed. The closing dot sent below must stay single, and step adds the
    // "\r\n" that completes its line.
    message += DotStuff(text);
    message += "\r\n";
    // The end of the data: an empty line, then a line with only a dot.
    if (!step(message + "\r\n.", 250, 0, "the mail"))
        return quit(), E_FAIL;
    // The mail was accepted; the answer to QUIT does not change that.
    if (SendAll(fd, "QUIT\r\n"))
        ReadReply(fd, pending);
    return S_OK;
}
