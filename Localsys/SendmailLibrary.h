// The system's own mail behind the Simple MAPI entry points: the message is handed to the sendmail
// program that a mail transfer agent (or msmtp) installs, so the user's own mail set-up carries it
// (relay, TLS, authentication). Without such a program the library cannot be loaded.
#pragma once

#include "Localsys/MailClient.h"

#include <string>
#include <vector>

class CSendmailLibrary : public IMAPILibrary {
public:
    // Longest wait for the sendmail program, in milliseconds.
    static constexpr DWORD kSendTimeout = 60000;

    // The one built-in library the mail client uses when no other is installed.
    static CSendmailLibrary& BuiltIn();
    // The programs looked for, in order (absolute paths). Answers the previous list.
    static std::vector<std::string> SetPrograms(std::vector<std::string> programs);
    static std::vector<std::string> DefaultPrograms();

    bool Load(const char* name) override;
    void Free() override;
    bool HasEntry(const char* name) override;
    // The profile and password are not used: the program runs with the user's own mail set-up.
    ULONG MAPILogon(ULONG_PTR parent, LPCSTR profile, LPCSTR password, FLAGS flags, ULONG reserved,
                    LHANDLE* session) override;
    ULONG MAPILogoff(LHANDLE session, ULONG_PTR parent, FLAGS flags, ULONG reserved) override;
    // One recipient, a plain mail address; the message goes on the program's input.
    ULONG MAPISendMail(LHANDLE session, ULONG_PTR parent, MapiMessage* message, FLAGS flags,
                       ULONG reserved) override;

    // The program found by the last Load (empty when none).
    std::string Program() const;

private:
    std::string m_program;
    bool m_loggedOn = false;
};
