/*
 * Checks how the tech support service keeps a router report: whole when long, announced only on
 * change, and with secrets replaced before the text is kept. Text enters through SetInfo, a
 * configuration file or an archive, and the fixture's helper reads it back in full for comparison.
 * Full comparison is needed because the service's own equality looks at only the first 63
 * characters. The secrets test takes the text kept by SetInfo as the reference that the other two
 * ways in must match.
 */
#include "ProtectionTestSupport.h"

#include "Devstore/DataMessages.h"
#include "Devstore/SecretRedaction.h"
#include "Devstore/TechSupportInfoService.h"
#include "Localsys/IniFile.h"
#include "Parcelo/Archiver.h"

#include <fstream>
#include <iterator>

using namespace protection_test;

namespace {

// A report of several thousand characters with line breaks, spaces at part edges and backslashes.
std::string Report()
{
    // The 120 numbered lines come to 3613 characters with the trailing spaces. The numbers make a
    // lost, repeated or swapped piece visible when a long text is split and joined again.
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += "line " + std::to_string(i) + ": uptime \\ 5 days   \r\n\t";
    return text + "   ";
}

class TechSupportTest : public ProtectionTest {
protected:
    static std::string Info(CTechSupportInfoService* svc)
    {
        int size = -1;
        EXPECT_EQ(svc->GetInfoSize(&size), S_OK);
        // The reported size leaves out the terminator, so the buffer needs one more character; an
        // empty report has size 0 and still needs room for the terminator.
        std::vector<char> buffer(static_cast<size_t>(size) + 1);
        EXPECT_EQ(svc->GetInfo(buffer.data(), static_cast<unsigned long>(buffer.size())), S_OK);
        return buffer.data();
    }
};

TEST_F(TechSupportTest, LongReportIsStoredWholeAndAnnouncedOnce)
{
    auto* svc = AddService<CTechSupportInfoService>(SERVICE_TECH_SUPPORT_INFO);
    int size = -1;
    ASSERT_EQ(svc->GetInfoSize(&size), S_OK);
    EXPECT_EQ(size, 0);
    m_log->Clear();
    std::string report = Report();
    // Guards the test itself: a shorter report would no longer exercise storage of a long text.
    ASSERT_GT(report.size(), 3000u);
    ASSERT_EQ(svc->SetInfo(report.c_str()), S_OK);
    // The same text again succeeds without a message, and the empty text is refused without
    // replacing the report. The count therefore stays at one and the text intact.
    ASSERT_EQ(svc->SetInfo(report.c_str()), S_OK);
    EXPECT_EQ(svc->SetInfo(""), E_INVALIDARG);
    EXPECT_EQ(m_log->Count(MT_DATA_TECH_SUPPORT_INFO_SERVICE_INFO_CHANGED, svc), 1);
    EXPECT_EQ(Info(svc), report);
}

TEST_F(TechSupportTest, ComparisonLooksAtFirst63CharactersAndCopyIsWhole)
{
    auto* a = AddService<CTechSupportInfoService>(SERVICE_TECH_SUPPORT_INFO);
    // Both texts share 63 characters and differ only after them, so they compare equal although
    // their contents are not.
    std::string head(63, 'h');
    ASSERT_EQ(a->SetInfo((head + "tail one").c_str()), S_OK);
    CTechSupportInfoService b(*a);
    ASSERT_EQ(b.SetInfo((head + "tail two").c_str()), S_OK);
    EXPECT_TRUE(b == static_cast<CService&>(*a));
    CRouterData* root = m_pRoot;
    CTechSupportInfoService c(&root);
    c = static_cast<CService&>(*a);
    // Equality could not reveal a shortened copy, so the full text is compared, including the tail
    // past character 63.
    EXPECT_EQ(Info(&c), head + "tail one");
}

TEST_F(TechSupportTest, ConfigFileAndArchiveKeepTheWholeReport)
{
    auto* svc = AddService<CTechSupportInfoService>(SERVICE_TECH_SUPPORT_INFO);
    std::string report = Report();
    ASSERT_EQ(svc->SetInfo(report.c_str()), S_OK);
    CIniFile file(Path("tech.cfg").c_str());
    ASSERT_EQ(svc->SaveConfigFile(file, "SERVICE_TECH_SUPPORT_INFO(0)"), S_OK);
    CRouterData* root = m_pRoot;
    CTechSupportInfoService back(&root);
    CFG_TYPE kind = CFG_BOTH;
    ASSERT_EQ(back.ReadConfigFile(file, "SERVICE_TECH_SUPPORT_INFO(0)", kind), S_OK);
    // This check covers the whole report; the equality after it would miss damage past the first
    // 63 characters.
    EXPECT_EQ(Info(&back), report);
    EXPECT_TRUE(back == static_cast<CService&>(*svc));

    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    out << static_cast<CArchiveObject&>(*svc);
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    CTechSupportInfoService restored(&root);
    in >> static_cast<CArchiveObject&>(restored);
    EXPECT_EQ(Info(&restored), report);
}

// A report as the router prints it, with its secrets; none of them may be kept or written.
constexpr const char* kSecrets[] = {"$1$mERr$hx5rVt7rPNoS4wqbXKX7m0", "0822455D0A16", "Plain-Enable-9", "030752180500",
                                    "Chap-Secret-4"};

// Every entry of kSecrets appears here, some after a type digit and some without one. Keep the two
// in step: an entry missing from this text would pass the search without testing anything.
std::string ReportWithSecrets()
{
    return "hostname Branch\r\nenable secret 5 $1$mERr$hx5rVt7rPNoS4wqbXKX7m0\r\n"
           "enable password Plain-Enable-9\r\nusername opsuser password 7 0822455D0A16\r\n"
           "interface BRI0\r\n ppp chap password 7 030752180500\r\n ppp chap secret Chap-Secret-4\r\n"
           "line vty 0 4\r\n login\r\nend\r\n";
}

::testing::AssertionResult HoldsNoSecret(const std::string& text)
{
    // Stops at the first secret found and reports it with the text around it.
    for (const char* secret : kSecrets)
        if (text.find(secret) != std::string::npos)
            return ::testing::AssertionFailure() << secret << " in\n" << text;
    return ::testing::AssertionSuccess();
}

TEST_F(TechSupportTest, TheRoutersSecretsAreNeverKeptNorWritten)
{
    auto* svc = AddService<CTechSupportInfoService>(SERVICE_TECH_SUPPORT_INFO);
    ASSERT_EQ(svc->SetInfo(ReportWithSecrets().c_str()), S_OK);
    const std::string kept = Info(svc);
    EXPECT_TRUE(HoldsNoSecret(kept));
    // Only the secret is replaced. The command, the user name, the type digit and the line ending
    // stay, and lines without a secret are untouched.
    EXPECT_NE(kept.find("enable secret 5 <removed>\r\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("username opsuser password 7 <removed>\r\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("hostname Branch\r\n"), std::string::npos) << kept;

    const std::string path = Path("tech.cfg");
    CIniFile file(path.c_str());
    ASSERT_EQ(svc->SaveConfigFile(file, "SERVICE_TECH_SUPPORT_INFO(0)"), S_OK);
    // The file is read as raw bytes, not through CIniFile, so a secret left anywhere in it would
    // be found.
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(HoldsNoSecret(std::string(std::istreambuf_iterator<char>(in), {})));
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    out << static_cast<CArchiveObject&>(*svc);
    const std::vector<BYTE>& bytes = out.GetBytes();
    EXPECT_TRUE(HoldsNoSecret(std::string(bytes.begin(), bytes.end())));

    // A file or an archive written before, with the report whole, keeps its secrets out of the
    // model, so the next save is clean.
    struct Written : CTechSupportInfoService {
        using CTechSupportInfoService::CTechSupportInfoService;
        // Writes the field directly and so bypasses SetInfo, which would have replaced the secrets
        // before storing.
        void Hold(const std::string& text) { m_strInfo = text; }
    };
    CRouterData* root = m_pRoot;
    Written before(&root);
    before.Hold(ReportWithSecrets());
    CIniFile old(Path("old.cfg").c_str());
    ASSERT_EQ(before.SaveConfigFile(old, "SERVICE_TECH_SUPPORT_INFO(0)"), S_OK);
    CTechSupportInfoService fromFile(&root);
    CFG_TYPE kind = CFG_BOTH;
    ASSERT_EQ(fromFile.ReadConfigFile(old, "SERVICE_TECH_SUPPORT_INFO(0)", kind), S_OK);
    // Loading must end with exactly the text that SetInfo kept, so the result does not depend on
    // how the report came in.
    EXPECT_EQ(Info(&fromFile), kept);
    CArchiver oldArchive;
    ASSERT_EQ(oldArchive.CreateForMemoryOut(1), S_OK);
    oldArchive << static_cast<CArchiveObject&>(before);
    CArchiver back;
    ASSERT_EQ(back.OpenForMemoryIn(oldArchive.GetBytes()), S_OK);
    CTechSupportInfoService fromArchive(&root);
    back >> static_cast<CArchiveObject&>(fromArchive);
    EXPECT_EQ(Info(&fromArchive), kept);
    // Taking the secrets out again changes nothing.
    EXPECT_EQ(devstore::RedactSecrets(kept), kept);
}

TEST_F(TechSupportTest, EscapedFormRoundTrips)
{
    // The first text holds a backslash followed by the letter n, not a line break. It returns
    // unchanged only if the backslash itself is escaped; otherwise it would come back as a line
    // break. The others cover a lone backslash at the end, real control characters and the empty
    // text.
    for (std::string text : {std::string("a\\nb"), std::string("\\"), std::string("x\n\r\t\\y"), std::string("")})
        EXPECT_EQ(CTechSupportInfoService::Unescape(CTechSupportInfoService::Escape(text)), text);
}

}  // namespace
