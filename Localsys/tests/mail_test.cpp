/*
 * Exercises mail sending at two levels: CMailClient directly, over SMTP and MAPI, and
 * CHostPC::SendMail, which picks the way from stored settings. SMTP tests talk to a local SmtpSink
 * that records the dialogue and can refuse a chosen step; MAPI tests plug in RecordingLibrary,
 * which logs calls and returns preset results. CMailClient is reached through one shared instance
 * and its MAPI library is set statically, so the fixtures that install a library set it back to
 * null in TearDown. Result variables often start at 7 to prove that a failing call still writes 0.
 */
#include "Localsys/HostPC.h"
#include "Localsys/MailClient.h"
#include "Platform/Registry.h"
#include "Platform/System.h"
#include "Testing/SmtpSink.h"

#include "LocalsysTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using testpeers::SmtpSink;

// Splits at CRLF only, so a bare CR or LF stays visible inside a line, and text after the last
// CRLF is dropped. "a\r\n\r\nb" gives "a" and "".
std::vector<std::string> Lines(const std::string& wire)
{
    std::vector<std::string> out;
    size_t start = 0, nl;
    while ((nl = wire.find("\r\n", start)) != std::string::npos) {
        out.push_back(wire.substr(start, nl - start));
        start = nl + 2;
    }
    return out;
}

// A loopback port with nothing listening.
unsigned ClosedPort()
{
    // The zeroed address asks for port 0, so bind picks a free port and getsockname reads it back.
    // The socket never listens and is closed at once, which leaves a port that refuses
    // connections.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// ---- SMTP ----

TEST(SmtpMail, NotificationReachesTheServerWithHeadersAndDotStuffedBody)
{
    SmtpSink sink;
    int sent = 0;
    // Mixes the three line endings LF, CRLF and CR, and puts one and two dots at line starts, so
    // newline conversion and dot stuffing are tested together.
    const char* body = "Line one\n.hidden dot\r\n..two dots\rlast";
    ASSERT_EQ(CMailClient::Instance().SendSMTPMail(&sent, "monitor@pc.test", "admin@lan.test", "Router alarm",
                                                  body, "127.0.0.1", sink.Port()),
              S_OK);
    EXPECT_EQ(sent, 1);
    // The sink's records are read only after the session is over; otherwise the closing QUIT might
    // not be there yet.
    ASSERT_TRUE(sink.WaitForSessions(1));

    auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].from, "monitor@pc.test");
    EXPECT_EQ(mails[0].to, std::vector<std::string>{"admin@lan.test"});
    EXPECT_TRUE(sink.Faults().empty()) << sink.Faults()[0];

    // The dialogue, in order.
    auto commands = sink.Commands();
    ASSERT_EQ(commands.size(), 5u);
    // rfind with position 0 is a starts-with test; the host name that follows HELO is left open.
    EXPECT_EQ(commands[0].rfind("HELO ", 0), 0u);
    EXPECT_EQ(commands[1], "MAIL FROM:<monitor@pc.test>");
    EXPECT_EQ(commands[2], "RCPT TO:<admin@lan.test>");
    EXPECT_EQ(commands[3], "DATA");
    EXPECT_EQ(commands[4], "QUIT");

    auto wire = Lines(mails[0].wire);
    // Guards the fixed indexes below. The 13 lines are four headers, a blank line, four body
    // lines, the two time lines and two blank lines.
    ASSERT_GE(wire.size(), 13u);
    EXPECT_EQ(wire[0], "From: <monitor@pc.test>");
    EXPECT_EQ(wire[1], "To: <admin@lan.test>");
    EXPECT_EQ(wire[2], "SUBJECT:Router alarm");
    EXPECT_EQ(wire[3].rfind("Date: ", 0), 0u);
    EXPECT_EQ(wire[4], "");
    // Every line break became CRLF; lines starting with a dot carry one more on the wire.
    EXPECT_EQ(wire[5], "Line one");
    EXPECT_EQ(wire[6], "..hidden dot");
    EXPECT_EQ(wire[7], "...two dots");
    EXPECT_EQ(wire[8], "last");
    EXPECT_EQ(wire[9].rfind("Date: ", 0), 0u);
    EXPECT_NE(wire[9].find(", "), std::string::npos);
    EXPECT_EQ(wire[10].rfind("GMT Time: ", 0), 0u);
    // Compares the length only, since the time itself changes from run to run.
    EXPECT_EQ(wire[10].size(), std::strlen("GMT Time: hh:mm:ss"));
    EXPECT_EQ(wire[11], "");
    EXPECT_EQ(wire[12], "");
    EXPECT_EQ(wire.size(), 13u);

    // data is the text after the receiver has taken the extra dot off again, so it must match the
    // body as it was passed in; the indexes are those of wire.
    auto data = Lines(mails[0].data);
    EXPECT_EQ(data[6], ".hidden dot");
    EXPECT_EQ(data[7], "..two dots");
}

// The monitor names itself by a display text (its resource pads it with blanks, which the name
// shown does not keep); a server takes only a mailbox as the sender.
TEST(SmtpMail, ADisplayNameSenderSendsFromTheRecipientsAddress)
{
    SmtpSink sink;
    int sent = 0;
    ASSERT_EQ(CMailClient::Instance().SendSMTPMail(&sent, " Router Monitor ", "admin@lan.test", "Alarm", "Down",
                                                  "127.0.0.1", sink.Port()),
              S_OK);
    ASSERT_TRUE(sink.WaitForSessions(1));
    auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    // The name contains no mailbox, so the recipient's address stands in for the sender in the
    // envelope and in the From header. The name survives only in the header, trimmed and quoted.
    EXPECT_EQ(mails[0].from, "admin@lan.test");
    EXPECT_EQ(Lines(mails[0].wire)[0], "From: \"Router Monitor\" <admin@lan.test>");
}

TEST(SmtpMail, ARefusalAtAnyStepIsAFailure)
{
    // Covers the dialogue from the greeting to the reply after the message text. In the last case
    // the whole mail has been transmitted, yet it must still count as not sent.
    const SmtpSink::Step steps[] = {SmtpSink::Step::Greeting, SmtpSink::Step::Helo, SmtpSink::Step::MailFrom,
                                    SmtpSink::Step::RcptTo, SmtpSink::Step::Data, SmtpSink::Step::EndOfData};
    for (auto step : steps) {
        SCOPED_TRACE(static_cast<int>(step));
        // A new sink for each step keeps an earlier refusal from affecting the next one.
        SmtpSink sink;
        sink.RefuseAt(step, step == SmtpSink::Step::RcptTo ? 550 : 554);
        int sent = 7;
        EXPECT_EQ(CMailClient::Instance().SendSMTPMail(&sent, "a@b.test", "c@d.test", "S", "B", "127.0.0.1",
                                                      sink.Port()),
                  E_FAIL);
        EXPECT_EQ(sent, 0);
        EXPECT_TRUE(sink.Mails().empty());
        EXPECT_FALSE(CMailClient::Instance().GetLastDiagnostic().IsEmpty());
    }
}

TEST(SmtpMail, LineBreaksOrBracketsInFieldsAreRefusedBeforeConnecting)
{
    // SMTP commands and headers end at a line break, so a break inside a field would add a command
    // or a header of its own, as "S\r\nBcc: ..." would. A ">" would close the address early. Lone
    // CR and LF count as breaks too.
    struct Case {
        const char* from;
        const char* to;
        const char* subject;
    } cases[] = {
        {"a@b.test\r\nRCPT TO:<x@evil.test>", "c@d.test", "S"},
        {"a@b.test", "c@d.test\nDATA", "S"},
        {"a@b.test", "c@d.test>", "S"},
        {"a@b.test", "c@d.test", "S\r\nBcc: x@evil.test"},
        {"a@b.test", "c@d.test", "S\rX"},
    };
    SmtpSink sink;
    for (const auto& c : cases) {
        int sent = 7;
        EXPECT_EQ(CMailClient::Instance().SendSMTPMail(&sent, c.from, c.to, c.subject, "B", "127.0.0.1", sink.Port()),
                  E_INVALIDARG);
        EXPECT_EQ(sent, 0);
    }
    // One sink serves every case, so an empty command list shows that none of them got as far as
    // HELO.
    EXPECT_TRUE(sink.Commands().empty());
}

TEST(SmtpMail, UnreachableServerAndMissingArguments)
{
    int sent = 7;
    EXPECT_EQ(CMailClient::Instance().SendSMTPMail(&sent, "a@b.test", "c@d.test", "S", "B", "127.0.0.1",
                                                  ClosedPort()),
              E_FAIL);
    EXPECT_EQ(sent, 0);
    // A null subject is reported as E_POINTER, although the sender and recipient are not mailboxes
    // either.
    EXPECT_EQ(CMailClient::Instance().SendSMTPMail(&sent, "a", "c", nullptr, "B", "127.0.0.1", 25), E_POINTER);

    SmtpSink sink;
    int ok = 0;
    // The query returns S_OK whether or not the server answers; the answer is in ok. A send to a
    // closed port, by contrast, returns E_FAIL.
    EXPECT_EQ(CMailClient::Instance().IsSMTPAvailable(&ok, "127.0.0.1", sink.Port()), S_OK);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(CMailClient::Instance().IsSMTPAvailable(&ok, "127.0.0.1", ClosedPort()), S_OK);
    EXPECT_EQ(ok, 0);
}

// ---- MAPI ----

TEST(MapiMail, ErrorNames)
{
    char name[64];
    // 7 is a gap inside the named codes and 27 lies just past the last one, 26. Zero, the success
    // value, has no error name either.
    const std::pair<int, const char*> table[] = {
        {1, "MAPI_E_USER_ABORT"},   {3, "MAPI_E_LOGON_FAILURE"}, {7, "UNKNOWN"},
        {14, "MAPI_E_UNKNOWN_RECIPIENT"}, {26, "MAPI_E_NOT_SUPPORTED"}, {27, "UNKNOWN"},
        {0, "UNKNOWN"},             {-1, "UNKNOWN"},
    };
    for (auto [code, expected] : table) {
        ASSERT_EQ(CMailClient::GetMAPIErrorName(name, code), S_OK);
        EXPECT_STREQ(name, expected) << code;
    }
    EXPECT_EQ(CMailClient::GetMAPIErrorName(nullptr, 3), E_POINTER);
}

TEST(MapiMail, WithoutAMailLibraryMapiIsNotAvailable)
{
    int ok = 7;
    // Asking is not an error when no library is present, but sending is. This relies on no earlier
    // test leaving a library installed.
    EXPECT_EQ(CMailClient::Instance().IsMAPIAvailable(&ok, "profile", "pw"), S_OK);
    EXPECT_EQ(ok, 0);
    int sent = 7;
    EXPECT_EQ(CMailClient::Instance().SendMAPIMail(&sent, "a", "b", "s", "t", "profile", "pw"), E_FAIL);
    EXPECT_EQ(sent, 0);
}

// A mail library for the tests: records the calls and answers as told.
class RecordingLibrary : public IMAPILibrary {
public:
    bool loadable = true;
    // HasEntry answers from this list, so a test can take a name out to imitate a library without
    // that function.
    std::vector<std::string> entries{"MAPILogon", "MAPILogoff", "MAPISendMail"};
    ULONG logonResult = SUCCESS_SUCCESS;
    ULONG sendResult = SUCCESS_SUCCESS;
    int loads = 0, frees = 0, logons = 0, logoffs = 0;
    std::string profile, password, subject, note, recipient;
    ULONG recipClass = 0, recipCount = 0;

    bool Load(const char* name) override
    {
        EXPECT_STREQ(name, "MAPI32.DLL");
        // Counts successful loads only, so loads and frees must match once a session is over.
        loads += loadable;
        return loadable;
    }
    void Free() override { ++frees; }
    bool HasEntry(const char* name) override
    {
        for (const auto& e : entries)
            if (e == name)
                return true;
        return false;
    }
    ULONG MAPILogon(ULONG_PTR, LPCSTR p, LPCSTR pw, FLAGS flags, ULONG, LHANDLE* session) override
    {
        ++logons;
        // Profile and password are copied into std::string, so the client must pass non-null
        // pointers here.
        profile = p;
        password = pw;
        EXPECT_EQ(flags, MAPI_NEW_SESSION);
        *session = 42;
        // The session handle is set even when the logon is told to fail; the result code alone
        // decides.
        return logonResult;
    }
    ULONG MAPILogoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG) override
    {
        EXPECT_EQ(session, 42u);
        ++logoffs;
        return SUCCESS_SUCCESS;
    }
    ULONG MAPISendMail(LHANDLE session, ULONG_PTR, MapiMessage* m, FLAGS flags, ULONG) override
    {
        EXPECT_EQ(session, 42u);
        EXPECT_EQ(flags, 0u);
        // The texts are copied during the call, because the message structure belongs to the
        // caller and need not outlive it.
        subject = m->lpszSubject;
        note = m->lpszNoteText;
        recipCount = m->nRecipCount;
        recipClass = m->lpRecips[0].ulRecipClass;
        recipient = m->lpRecips[0].lpszName;
        // The recipient is given by name alone, with no address and no originator, which leaves
        // the lookup to the mail library.
        EXPECT_EQ(m->lpRecips[0].lpszAddress, nullptr);
        EXPECT_EQ(m->lpOriginator, nullptr);
        EXPECT_EQ(m->nFileCount, 0u);
        return sendResult;
    }
};

class MapiTest : public ::testing::Test {
protected:
    // The client gets a plain pointer to a fixture member, so TearDown must clear it before the
    // fixture is destroyed.
    void SetUp() override { CMailClient::SetMAPILibrary(&lib); }
    void TearDown() override { CMailClient::SetMAPILibrary(nullptr); }
    RecordingLibrary lib;
};

TEST_F(MapiTest, SendLogsOnSendsOneMessageAndLogsOff)
{
    int sent = 0;
    // The sender argument has no effect here: the fake library checks that the message carries no
    // originator.
    ASSERT_EQ(CMailClient::Instance().SendMAPIMail(&sent, "ignored", "Admin", "Alarm", "Body", "prof", "pw"), S_OK);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(lib.profile, "prof");
    EXPECT_EQ(lib.password, "pw");
    EXPECT_EQ(lib.subject, "Alarm");
    // The time lines are appended to the body after a CRLF, as in the SMTP mail.
    EXPECT_EQ(lib.note.rfind("Body\r\nDate: ", 0), 0u);
    EXPECT_NE(lib.note.find("\r\nGMT Time: "), std::string::npos);
    EXPECT_EQ(lib.recipient, "Admin");
    EXPECT_EQ(lib.recipClass, MAPI_TO);
    EXPECT_EQ(lib.recipCount, 1u);
    // Loaded for the logon, freed at the logoff.
    EXPECT_EQ(lib.loads, 1);
    EXPECT_EQ(lib.logoffs, 1);
    EXPECT_EQ(lib.frees, 1);
}

TEST_F(MapiTest, RefusedSendAndFailedLogon)
{
    // 14 is MAPI_E_UNKNOWN_RECIPIENT in the table above. A refused send still returns S_OK with
    // sent at 0, so callers must look at sent; a failed logon returns E_FAIL.
    lib.sendResult = 14;
    int sent = 7;
    EXPECT_EQ(CMailClient::Instance().SendMAPIMail(&sent, "a", "Nobody", "s", "b", "prof", "secret-pw"), S_OK);
    EXPECT_EQ(sent, 0);
    CString diag = CMailClient::Instance().GetLastDiagnostic();
    EXPECT_NE(diag.Find("MAPI_E_UNKNOWN_RECIPIENT"), -1);
    // The session is closed even though the send was refused.
    EXPECT_EQ(lib.logoffs, 1);

    lib.logonResult = MAPI_E_LOGON_FAILURE;
    EXPECT_EQ(CMailClient::Instance().SendMAPIMail(&sent, "a", "b", "s", "b", "prof", "secret-pw"), E_FAIL);
    diag = CMailClient::Instance().GetLastDiagnostic();
    EXPECT_EQ(diag, CString("Failed to login to MAPI.\nError code = MAPI_E_LOGON_FAILURE"));
    // The diagnostic text names the error but must never carry the password.
    EXPECT_EQ(diag.Find("secret-pw"), -1);

    int ok = 7;
    EXPECT_EQ(CMailClient::Instance().IsMAPIAvailable(&ok, "prof", "pw"), S_OK);
    EXPECT_EQ(ok, 0);
}

TEST_F(MapiTest, MissingSendEntryLogsOffAgain)
{
    // The logon succeeds before the absent send function is noticed, so the client has to log off
    // and free the library on this path too.
    lib.entries = {"MAPILogon", "MAPILogoff"};
    int sent = 7;
    EXPECT_EQ(CMailClient::Instance().SendMAPIMail(&sent, "a", "b", "s", "b", "prof", "pw"), E_FAIL);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(lib.logons, 1);
    EXPECT_EQ(lib.logoffs, 1);
    EXPECT_EQ(lib.frees, 1);

    int ok = 0;
    lib.entries = {"MAPILogon", "MAPILogoff", "MAPISendMail"};
    EXPECT_EQ(CMailClient::Instance().IsMAPIAvailable(&ok, "prof", "pw"), S_OK);
    EXPECT_EQ(ok, 1);
    // The counters run on from the first call: the availability check loads and frees the library
    // once more by itself.
    EXPECT_EQ(lib.loads, 2);
    EXPECT_EQ(lib.frees, 2);
}

// ---- the host object's SendMail ----

class HostMailTest : public localsys_test::IsolatedTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last. The system type is set before the
        // host instance is created, and the instance is released before the base is torn down;
        // host must not be used after that.
        IsolatedTest::SetUp();
        sys.SetSystemType(ST_WIN2000);
        ASSERT_EQ(CHostPC::Instance(&host), S_OK);
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override
    {
        CMailClient::SetMAPILibrary(nullptr);
        CHostPC::ReleaseInstance();
        IsolatedTest::TearDown();
    }
    // Stores the mail settings through the host, then writes the port straight to the registry.
    // RegOpenKeyEx does not create a key, so the key has to exist by then. A failing ASSERT leaves
    // this helper but not the calling test.
    void Settings(DWORD useMail, DWORD useSMTP, unsigned port)
    {
        MAIL_INFO info{};
        std::strcpy(info.szServer, "127.0.0.1");
        std::strcpy(info.szUser, "profile");
        std::strcpy(info.szPass, "pw");
        std::strcpy(info.szAddress, "admin@lan.test");
        info.bUseEMail = useMail;
        info.bUseSMTP = useSMTP;
        ASSERT_EQ(host->SetEMailInfo(&info), S_OK);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Kolvex Systems\\Kolvex Trellan\\Monitor", 0, KEY_WRITE,
                               &key),
                  ERROR_SUCCESS);
        DWORD value = port;
        RegSetValueEx(key, "SMTPPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }

    platform::TestSystem sys;
    // Declared after sys so that it is destroyed first, while the system it refers to still
    // exists.
    platform::ScopedSystem scope{&sys};
    CHostPC* host = nullptr;
};

TEST_F(HostMailTest, SendMailFollowsTheSettings)
{
    SmtpSink sink;
    Settings(0, 1, sink.Port());
    // With mail switched off the call does nothing and says so with S_FALSE, which SUCCEEDED()
    // would still accept.
    EXPECT_EQ(host->SendMail("pc@lan.test", "S", "B"), S_FALSE);

    Settings(1, 1, sink.Port());
    EXPECT_EQ(host->SendMail("pc@lan.test", "Alarm", "Line down"), S_OK);
    ASSERT_TRUE(sink.WaitForSessions(1));
    auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].from, "pc@lan.test");
    EXPECT_EQ(mails[0].to, std::vector<std::string>{"admin@lan.test"});

    // The same host object is used throughout, so new settings and refusals take effect without a
    // new instance.
    sink.RefuseAt(SmtpSink::Step::RcptTo, 550);
    EXPECT_EQ(host->SendMail("pc@lan.test", "Alarm", "Line down"), E_FAIL);
    EXPECT_EQ(host->SendMail("pc@lan.test", "Alarm\r\nBcc: x@evil.test", "B"), E_INVALIDARG);
    EXPECT_EQ(host->SendMail(nullptr, "S", "B"), E_POINTER);
}

TEST_F(HostMailTest, MapiWayUsesProfileAndReportsAnUndeliveredMail)
{
    // The second 0 selects MAPI; the port plays no part in this test.
    Settings(1, 0, 25);
    // No mail library on this system.
    EXPECT_EQ(host->SendMail("pc@lan.test", "S", "B"), E_FAIL);
    int ok = 7;
    // Writable arrays, as the parameters are not const.
    char profile[] = "profile", password[] = "pw";
    EXPECT_EQ(host->IsMAPIAvailable(&ok, profile, password), S_OK);
    EXPECT_EQ(ok, 0);

    RecordingLibrary lib;
    CMailClient::SetMAPILibrary(&lib);
    EXPECT_EQ(host->SendMail("pc@lan.test", "S", "B"), S_OK);
    EXPECT_EQ(lib.profile, "profile");
    EXPECT_EQ(lib.password, "pw");
    EXPECT_EQ(lib.recipient, "admin@lan.test");
    // CMailClient reports a refused send as S_OK with sent at 0; the host turns that into E_FAIL,
    // so its callers need only the return value.
    lib.sendResult = MAPI_E_FAILURE;
    EXPECT_EQ(host->SendMail("pc@lan.test", "S", "B"), E_FAIL);
}

}  // namespace
