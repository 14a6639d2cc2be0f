/*
 * Sends mail by running a local sendmail program with the composed message on its input. Load
 * picks the first usable program from a process-wide list, MAPILogon opens the object's single
 * session, MAPISendMail hands over the message, and MAPILogoff or Free ends the session. Logon
 * fails until a program has been found, and sending fails without the session. The mutex covers
 * the program list, not the object's own state.
 */
#include "Localsys/SendmailLibrary.h"

#include "Platform/Process.h"
#include "Platform/Time.h"
#include "Platform/Trace.h"

#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_programsLock;
// Filled with the defaults on first use. Callers must hold g_programsLock while they use the
// reference.
std::vector<std::string>& Programs()
{
    static std::vector<std::string> programs = CSendmailLibrary::DefaultPrograms();
    return programs;
}

// Relative paths are refused, so the current directory plays no part in the choice.
bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && path[0] == '/' && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

constexpr LHANDLE kSession = 1;

}  // namespace

CSendmailLibrary& CSendmailLibrary::BuiltIn()
{
    static CSendmailLibrary library;
    return library;
}

std::vector<std::string> CSendmailLibrary::DefaultPrograms()
{
    return {"/usr/sbin/sendmail", "/usr/lib/sendmail"};
}

std::vector<std::string> CSendmailLibrary::SetPrograms(std::vector<std::string> programs)
{
    std::lock_guard<std::mutex> g(g_programsLock);
    std::swap(Programs(), programs);
    return programs;
}

bool CSendmailLibrary::Load(const char*)
{
    std::vector<std::string> programs;
    {
        // Copied so that the lock is not held during the file checks.
        std::lock_guard<std::mutex> g(g_programsLock);
        programs = Programs();
    }
    // A failed Load must not leave the program of an earlier one in place.
    m_program.clear();
    for (const std::string& p : programs)
        if (IsExecutableFile(p)) {
            m_program = p;
            return true;
        }
    return false;
}

void CSendmailLibrary::Free()
{
    m_program.clear();
    m_loggedOn = false;
}

bool CSendmailLibrary::HasEntry(const char* name)
{
    return name != nullptr && (std::strcmp(name, "MAPILogon") == 0 || std::strcmp(name, "MAPILogoff") == 0 ||
                               std::strcmp(name, "MAPISendMail") == 0);
}

ULONG CSendmailLibrary::MAPILogon(ULONG_PTR, LPCSTR, LPCSTR, FLAGS, ULONG, LHANDLE* session)
{
    if (session == nullptr)
        return MAPI_E_FAILURE;
    if (m_program.empty())
        return MAPI_E_LOGON_FAILURE;
    m_loggedOn = true;
    *session = kSession;
    return SUCCESS_SUCCESS;
}

ULONG CSendmailLibrary::MAPILogoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG)
{
    if (!m_loggedOn || session != kSession)
        return MAPI_E_INVALID_SESSION;
    m_loggedOn = false;
    return SUCCESS_SUCCESS;
}

ULONG CSendmailLibrary::MAPISendMail(LHANDLE session, ULONG_PTR, MapiMessage* message, FLAGS, ULONG)
{
    if (!m_loggedOn || session != kSession)
        return MAPI_E_INVALID_SESSION;
    if (message == nullptr || message->nRecipCount != 1 || message->lpRecips == nullptr)
        return MAPI_E_INVALID_RECIPS;
    const MapiRecipDesc& recip = message->lpRecips[0];
    const char* to = recip.lpszAddress != nullptr ? recip.lpszAddress : recip.lpszName;
    if (!CMailClient::IsValidMailAddress(to))
        return MAPI_E_UNKNOWN_RECIPIENT;
    const char* subject = message->lpszSubject != nullptr ? message->lpszSubject : "";
    // A line break in the subject would start a new header line. The cast keeps UTF-8 bytes from
    // 0x80 up from counting as negative and being refused.
    for (const char* p = subject; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f)
            return MAPI_E_INVALID_MESSAGE;

    // Headers, an empty line, the text; lines end "\n" as the program expects.
    std::string text;
    text += "To: <" + std::string(to) + ">\n";
    text += "Subject: " + std::string(subject) + "\n";
    text += CTime::GetCurrentTime().FormatGmt("Date: %a, %d %b %Y %H:%M:%S +0000").Str() + "\n";
    text += "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n\n";
    // Dropping each '\r' turns "a\r\nb" into "a\nb".
    for (const char* p = message->lpszNoteText != nullptr ? message->lpszNoteText : ""; *p; ++p)
        if (*p != '\r')
            text += *p;
    // The headers are already in text, so back() has a character to look at.
    if (text.back() != '\n')
        text += '\n';

    // -i: a line of one dot does not end the message; "--": the address is never an option.
    platform::ProcessResult r = platform::RunProgram(m_program, {"-i", "--", to}, kSendTimeout, text);
    if (!r.Succeeded()) {
        TRACE("sendmail failed: %s exit %d signal %d\n", r.error.c_str(), r.exitCode, r.signal);
        // A program that could not be started is told apart from one that ran and failed.
        return r.started ? MAPI_E_FAILURE : MAPI_E_NETWORK_FAILURE;
    }
    return SUCCESS_SUCCESS;
}

std::string CSendmailLibrary::Program() const { return m_program; }
