#include "ProtectionTestSupport.h"

#include "Devstore/DataMessages.h"
#include "Devstore/TechSupportInfoService.h"
#include "Localsys/IniFile.h"
#include "Parcelo/Archiver.h"

using namespace protection_test;

namespace {

// A report of several thousand characters with line breaks, spaces at part edges and backslashes.
std::string Report()
{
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
    ASSERT_GT(report.size(), 3000u);
    ASSERT_EQ(svc->SetInfo(report.c_str()), S_OK);
    ASSERT_EQ(svc->SetInfo(report.c_str()), S_OK);
    EXPECT_EQ(svc->SetInfo(""), E_INVALIDARG);
    EXPECT_EQ(m_log->Count(MT_DATA_TECH_SUPPORT_INFO_SERVICE_INFO_CHANGED, svc), 1);
    EXPECT_EQ(Info(svc), report);
}

TEST_F(TechSupportTest, ComparisonLooksAtFirst63CharactersAndCopyIsWhole)
{
    auto* a = AddService<CTechSupportInfoService>(SERVICE_TECH_SUPPORT_INFO);
    std::string head(63, 'h');
    ASSERT_EQ(a->SetInfo((head + "tail one").c_str()), S_OK);
    CTechSupportInfoService b(*a);
    ASSERT_EQ(b.SetInfo((head + "tail two").c_str()), S_OK);
    EXPECT_TRUE(b == static_cast<CService&>(*a));
    CRouterData* root = m_pRoot;
    CTechSupportInfoService c(&root);
    c = static_cast<CService&>(*a);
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

TEST_F(TechSupportTest, EscapedFormRoundTrips)
{
    for (std::string text : {std::string("a\\nb"), std::string("\\"), std::string("x\n\r\t\\y"), std::string("")})
        EXPECT_EQ(CTechSupportInfoService::Unescape(CTechSupportInfoService::Escape(text)), text);
}

}  // namespace
