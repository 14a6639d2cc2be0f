/*
 * Tests sending mail through a sendmail program, from the address check in CMailClient up to the
 * settings and SendMail of CHostPC. A shell script takes the place of the system's program and
 * records its arguments and input in a temporary folder, which the tests then read back. The list
 * of program paths in CSendmailLibrary is static, so a test that changes it puts the previous list
 * back. CHostPC supplies the stored recipient, and its instance is released after each test.
 */
#include "Localsys/HostPC.h"
#include "Localsys/MailClient.h"
#include "Localsys/SendmailLibrary.h"
#include "Platform/Registry.h"
#include "Platform/System.h"

#include "LocalsysTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using localsys_test::TempDir;

// A file that cannot be opened gives an empty string, so Args() and Input() are empty as long as
// the program has not run.
std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A real sendmail program that records its arguments (one a line) and its input, and ends with the
// status kept in its "status" file.
class RecordingSendmail {
public:
    RecordingSendmail()
    {
        m_dir.Write("status", "0");
        // Each run appends its arguments and then a line "--" that closes the record, so several
        // runs can be told apart. The exit status is read from its file at the end of each run,
        // which lets ExitWith change it between calls.
        std::string script = "#!/bin/sh\n"
                             "dir='" + m_dir.Path() + "'\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$dir/args\"\n"
                             "echo -- >> \"$dir/args\"\n"
                             "cat >> \"$dir/input\"\n"
                             "exit $(cat \"$dir/status\")\n";
        m_dir.Write("sendmail", script);
        // The program has to be executable by its owner, or the library would not accept it.
        chmod(Program().c_str(), 0700);
        // The first path does not exist, so the library has to go on to the second one.
        m_previous = CSendmailLibrary::SetPrograms({m_dir / "missing", Program()});
    }
    ~RecordingSendmail() { CSendmailLibrary::SetPrograms(m_previous); }

    std::string Program() const { return m_dir / "sendmail"; }
    std::string Args() const { return ReadAll(m_dir / "args"); }
    std::string Input() const { return ReadAll(m_dir / "input"); }
    void ExitWith(int status) const { m_dir.Write("status", std::to_string(status)); }

private:
    TempDir m_dir;
    std::vector<std::string> m_previous;
};

// Besides plain syntax, the rows refuse whatever could change the message or the command: line
// breaks that would add a header, angle brackets and quotes, and a leading "-" that could be read
// as an option.
TEST(MailAddress, Syntax)
{
    const std::pair<const char*, bool> table[] = {
        {"admin@lan.test", true},
        {"first.last+tag@mail.example-1.net", true},
        {"a@b", true},
        {"", false},
        {"admin", false},
        {"@lan.test", false},
        {"admin@", false},
        {"a@b@c", false},
        {"admin@lan..test", false},
        {"admin@.lan", false},
        {"admin@lan.", false},
        {"admin@-lan.test", false},
        {"admin@lan-.test", false},
        {"ad min@lan.test", false},
        {"admin@lan.test\r\nBcc: x@evil.test", false},
        {"admin@lan.test\n", false},
        {"ad\tmin@lan.test", false},
        {"ad\x7fmin@lan.test", false},
        {"<admin@lan.test>", false},
        {"\"a\"@lan.test", false},
        {"-oQ/tmp@lan.test", false},
        {"admin@lan_test", false},
    };
    for (auto [address, valid] : table)
        EXPECT_EQ(CMailClient::IsValidMailAddress(address), valid) << address;
    EXPECT_FALSE(CMailClient::IsValidMailAddress(nullptr));
    // 250 characters and the 7 of "@b.test" make 257, which is too long although the form is
    // right.
    EXPECT_FALSE(CMailClient::IsValidMailAddress((std::string(250, 'a') + "@b.test").c_str()));
}

TEST(SendmailMail, TheMessageGoesToTheProgramOnItsInput)
{
    RecordingSendmail sendmail;
    int ok = 0;
    ASSERT_EQ(CMailClient::Instance().IsMAPIAvailable(&ok, "", ""), S_OK);
    EXPECT_EQ(ok, 1);

    int sent = 0;
    ASSERT_EQ(CMailClient::Instance().SendMAPIMail(&sent, "Router Monitor", "admin@lan.test", "Line down",
                                                   "First line\r\n.\r\nLast line", "profile", "secret-pw"),
              S_OK);
    EXPECT_EQ(sent, 1);
    // An argument vector: the address after "--", never the password.
    EXPECT_EQ(sendmail.Args(), "-i\n--\nadmin@lan.test\n--\n");
    std::string input = sendmail.Input();
    // The headers must come first and in this order. The check stops after "Date: " because the
    // date itself varies.
    EXPECT_EQ(input.rfind("To: <admin@lan.test>\nSubject: Line down\nDate: ", 0), 0u) << input;
    // An empty line separates headers and body. CR LF becomes LF, the line with a single dot must
    // not end the message, and the last line gets a line end.
    EXPECT_NE(input.find("\n\nFirst line\n.\nLast line\n"), std::string::npos) << input;
    EXPECT_EQ(input.find('\r'), std::string::npos);
    EXPECT_EQ(input.find("secret-pw"), std::string::npos);
    EXPECT_TRUE(CMailClient::Instance().GetLastDiagnostic().IsEmpty());
}

TEST(SendmailMail, AFailingProgramOrABadMessageIsNotSent)
{
    RecordingSendmail sendmail;
    // 7 is neither 0 nor 1, so the call has to set the result itself.
    int sent = 7;
    sendmail.ExitWith(75);
    // A program that ran and failed still gives S_OK; the failure shows in sent and in the
    // diagnostic text.
    ASSERT_EQ(CMailClient::Instance().SendMAPIMail(&sent, "a", "admin@lan.test", "S", "B", "", ""), S_OK);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(CMailClient::Instance().GetLastDiagnostic(), CString("Failed to send mail.\nError code = MAPI_E_FAILURE"));
    // The program would now succeed, so a 0 in the rows below can only come from the message being
    // refused.
    sendmail.ExitWith(0);

    // Neither a recipient that is not a plain address nor a subject that adds a header starts the program.
    const std::pair<const char*, const char*> refused[] = {
        {"Admin", "S"},
        {"-t@lan.test", "S"},
        {"admin@lan.test", "S\nBcc: x@evil.test"},
    };
    for (auto [to, subject] : refused) {
        sent = 7;
        ASSERT_EQ(CMailClient::Instance().SendMAPIMail(&sent, "a", to, subject, "B", "", ""), S_OK);
        EXPECT_EQ(sent, 0) << to;
    }
    // There is still just one record, from the failing run above, so no refused message started
    // the program.
    EXPECT_EQ(sendmail.Args(), "-i\n--\nadmin@lan.test\n--\n");
}

TEST(SendmailMail, WithoutTheProgramMapiIsNotAvailable)
{
    TempDir dir;
    dir.Write("sendmail", "#!/bin/sh\nexit 0\n");  // present but not executable
    // Three candidates that must all be passed over: a missing file, a file without execute
    // permission and a folder.
    auto previous = CSendmailLibrary::SetPrograms({dir / "missing", dir / "sendmail", dir.Path()});
    int ok = 7;
    EXPECT_EQ(CMailClient::Instance().IsMAPIAvailable(&ok, "", ""), S_OK);
    EXPECT_EQ(ok, 0);
    int sent = 7;
    // With no program at all the call itself fails, unlike a program that ends with an error.
    EXPECT_EQ(CMailClient::Instance().SendMAPIMail(&sent, "a", "admin@lan.test", "S", "B", "", ""), E_FAIL);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(CMailClient::Instance().GetLastDiagnostic(), CString("MAPI32.DLL is not available."));
    // The checks above are EXPECT ones, which carry on after a failure, so the previous list is
    // put back even then.
    CSendmailLibrary::SetPrograms(previous);
}

class HostSendmailTest : public localsys_test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        sys.SetSystemType(ST_WIN2000);
        ASSERT_EQ(CHostPC::Instance(&host), S_OK);
    }
    void TearDown() override
    {
        CHostPC::ReleaseInstance();
        IsolatedTest::TearDown();
    }
    // Saves mail settings with e-mail on and SMTP off. The structure starts zeroed and one byte
    // less than each field is copied, so the strings stay terminated.
    HRESULT Store(const char* address, const char* password = "pw")
    {
        MAIL_INFO info{};
        std::strncpy(info.szAddress, address, sizeof info.szAddress - 1);
        std::strncpy(info.szPass, password, sizeof info.szPass - 1);
        info.bUseEMail = 1;
        info.bUseSMTP = 0;
        return host->SetEMailInfo(&info);
    }

    platform::TestSystem sys;
    platform::ScopedSystem scope{&sys};
    CHostPC* host = nullptr;
};

TEST_F(HostSendmailTest, SettingsKeepOnlyAPlainAddressAndAProtectedPassword)
{
    ASSERT_EQ(Store("admin@lan.test", "mail-secret"), S_OK);
    // A line break, a missing domain and a control character are each refused.
    for (const char* bad : {"admin@lan.test\r\nBcc: x@evil.test", "admin", "a\x01@lan.test"})
        EXPECT_EQ(Store(bad), E_INVALIDARG) << bad;
    MAIL_INFO out{};
    ASSERT_EQ(host->GetEMailInfo(&out), S_OK);
    // The refused calls must have left the first address and password in place.
    EXPECT_STREQ(out.szAddress, "admin@lan.test");
    EXPECT_STREQ(out.szPass, "mail-secret");
    EXPECT_EQ(out.bUseSMTP, 0u);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Kolvex Systems\\Kolvex Trellan\\Monitor", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // Reads the stored password value directly from the registry, past GetEMailInfo, to see the
    // form in which it is kept.
    char stored[4096] = {};
    DWORD type = 0, size = sizeof stored;
    ASSERT_EQ(RegQueryValueEx(key, "EMP", nullptr, &type, reinterpret_cast<BYTE*>(stored), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    // The string is built with the size so that the search also covers bytes after an embedded
    // null.
    EXPECT_EQ(std::string(stored, size).find("mail-secret"), std::string::npos);
    // Clearing the address is allowed.
    EXPECT_EQ(Store(""), S_OK);
}

TEST_F(HostSendmailTest, SendMailGoesThroughTheSystemsMail)
{
    RecordingSendmail sendmail;
    ASSERT_EQ(Store("admin@lan.test"), S_OK);
    EXPECT_EQ(host->SendMail("pc@lan.test", "Alarm", "Line down"), S_OK);
    EXPECT_EQ(sendmail.Args(), "-i\n--\nadmin@lan.test\n--\n");
    EXPECT_NE(sendmail.Input().find("Subject: Alarm\n"), std::string::npos);

    sendmail.ExitWith(1);
    // Here a failing program does turn into an error code, unlike in SendMAPIMail, which reports
    // it through its output.
    EXPECT_EQ(host->SendMail("pc@lan.test", "Alarm", "Line down"), E_FAIL);
}

}  // namespace
