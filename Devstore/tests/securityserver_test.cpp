/*
 * Checks how a security server service guards its values and carries them through copies, the
 * configuration file and the archive. Filled supplies a service with type, status, both addresses
 * and key set, and Key reads the key back as a string. The reader tests instead build a bare
 * service over the root and feed it a hand-written section. Together they pin down a difference:
 * the setters refuse bad values with E_INVALIDARG, while the file reader stores an out-of-range
 * type as found but fails on a forbidden character in a text.
 */
#include "ProtectionTestSupport.h"

#include "Devstore/DataMessages.h"
#include "Devstore/SecurityServerService.h"
#include "Localsys/IniFile.h"
#include "Parcelo/Archiver.h"

using namespace protection_test;

namespace {

class SecurityServerTest : public ProtectionTest {
protected:
    CSecurityServerService* Filled()
    {
        auto* svc = AddService<CSecurityServerService>(SERVICE_SECURITY);
        EXPECT_EQ(svc->SetServerType(static_cast<SERVER_TYPE>(2)), S_OK);
        EXPECT_EQ(svc->SetServerTestStatus(static_cast<TEST_STATUS>(6)), S_OK);
        EXPECT_EQ(svc->SetPrimaryServerAddress("10.0.0.50"), S_OK);
        EXPECT_EQ(svc->SetSecondaryServerAddress("10.0.0.51"), S_OK);
        EXPECT_EQ(svc->SetServerKey("s3cret-key"), S_OK);
        return svc;
    }
    // Zeroing the buffer makes a read that writes nothing show up as an empty string. It suits
    // keys of up to 63 characters, so the test with a 100-character key brings its own buffer.
    static std::string Key(CSecurityServerService* svc)
    {
        char buffer[64] = {};
        svc->GetServerKey(buffer, sizeof buffer);
        return buffer;
    }
};

TEST_F(SecurityServerTest, RangesAndEmptyTextsAreRefused)
{
    auto* svc = AddService<CSecurityServerService>(SERVICE_SECURITY);
    m_log->Clear();
    // 0 and 4 lie just outside the accepted values: 3 is taken below, and 2 in Filled.
    for (int type : {0, 4})
        EXPECT_EQ(svc->SetServerType(static_cast<SERVER_TYPE>(type)), E_INVALIDARG) << type;
    EXPECT_EQ(svc->SetServerType(static_cast<SERVER_TYPE>(3)), S_OK);
    EXPECT_EQ(svc->SetServerType(static_cast<SERVER_TYPE>(3)), S_OK);
    // Four calls, one message: the two refused types and the repeated 3 stay silent.
    EXPECT_EQ(m_log->Count(MT_DATA_SECURITY_SERVER_SERVICE_SERVER_TYPE_CHANGED, svc), 1);
    EXPECT_EQ(svc->SetServerTestStatus(static_cast<TEST_STATUS>(6)), S_OK);
    EXPECT_EQ(svc->SetServerTestStatus(static_cast<TEST_STATUS>(7)), E_INVALIDARG);
    ASSERT_EQ(svc->SetServerKey("k1"), S_OK);
    // Neither the empty key nor the one with a line break may disturb the stored k1.
    EXPECT_EQ(svc->SetServerKey(""), E_INVALIDARG);
    EXPECT_EQ(svc->SetServerKey("k\nexit"), E_INVALIDARG);
    EXPECT_EQ(Key(svc), "k1");
}

TEST_F(SecurityServerTest, ComparisonSeesSecondaryAddressAndKey)
{
    auto* a = Filled();
    // The constructor wants the address of a CRouterData pointer, so the root is first put in a
    // local variable.
    CRouterData* root = m_pRoot;
    CSecurityServerService b(*a);
    EXPECT_TRUE(b == static_cast<CService&>(*a));
    ASSERT_EQ(b.SetSecondaryServerAddress("10.0.0.52"), S_OK);
    EXPECT_FALSE(b == static_cast<CService&>(*a));
    CSecurityServerService c(*a);
    ASSERT_EQ(c.SetServerKey("other"), S_OK);
    EXPECT_FALSE(c == static_cast<CService&>(*a));
    // The typed copy takes long texts whole.
    std::string longKey(100, 'k');
    ASSERT_EQ(a->SetServerKey(longKey.c_str()), S_OK);
    CSecurityServerService d(&root);
    d = static_cast<CService&>(*a);
    char buffer[128] = {};
    d.GetServerKey(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), longKey);
}

TEST_F(SecurityServerTest, KeyIsNeverStoredInClear)
{
    auto* svc = Filled();
    CIniFile file(Path("sec.cfg").c_str());
    ASSERT_EQ(svc->SaveConfigFile(file, "SERVICE_SECURITY(0)"), S_OK);
    std::string text = FileText("sec.cfg");
    EXPECT_EQ(text.find("s3cret-key"), std::string::npos);
    // Without this check the search above would also pass if the key had been left out of the file
    // altogether.
    EXPECT_NE(text.find("ServerKey="), std::string::npos);
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    out << static_cast<CArchiveObject&>(*svc);
    std::string bytes(out.GetBytes().begin(), out.GetBytes().end());
    EXPECT_EQ(bytes.find("s3cret-key"), std::string::npos);

    CRouterData* root = m_pRoot;
    CSecurityServerService fromFile(&root);
    CFG_TYPE kind = CFG_BOTH;
    ASSERT_EQ(fromFile.ReadConfigFile(file, "SERVICE_SECURITY(0)", kind), S_OK);
    EXPECT_TRUE(fromFile == static_cast<CService&>(*svc));
    EXPECT_EQ(Key(&fromFile), "s3cret-key");

    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    CSecurityServerService fromArchive(&root);
    in >> static_cast<CArchiveObject&>(fromArchive);
    EXPECT_TRUE(fromArchive == static_cast<CService&>(*svc));
    // Preset to another type, so that the 2 checked below has to come out of the archive.
    SERVER_TYPE type = SERVER_TYPE_1;
    fromArchive.GetServerType(&type);
    EXPECT_EQ(type, 2);
}

TEST_F(SecurityServerTest, ReaderStoresOutOfRangeTypeAndAcceptsClearKeyOfOlderFiles)
{
    CIniFile file(Path("old.cfg").c_str());
    int done = 0;
    // The setter refuses even 4, yet the reader keeps this 9 unchanged.
    file.WriteString(&done, "S", "ServerType", "9");
    file.WriteString(&done, "S", "ServerKey", "plainkey");
    CRouterData* root = m_pRoot;
    CSecurityServerService svc(&root);
    CFG_TYPE kind = CFG_ROUTER_DATA;
    ASSERT_EQ(svc.ReadConfigFile(file, "S", kind), S_OK);
    SERVER_TYPE type = SERVER_TYPE_1;
    svc.GetServerType(&type);
    EXPECT_EQ(type, 9);
    EXPECT_EQ(Key(&svc), "plainkey");
}

TEST_F(SecurityServerTest, ReaderFailsOnATextThatWouldBreakACommand)
{
    // Each value carries one refused character: a pipe, or the control character 0x7f.
    const std::pair<const char*, const char*> cases[] = {
        {"PrimaryServerAddress", "10.0.0|50"},
        {"SecondaryServerAddress", "10.0.0.51\x7f"},
        {"ServerKey", "bad|key"},
    };
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        CIniFile file(Path("bad.cfg").c_str());
        int done = 0;
        // The three cases share bad.cfg. A null key clears section S first; otherwise the bad
        // address of the first case could make the later reads fail on its own.
        file.WriteString(&done, "S", nullptr, nullptr);
        ASSERT_EQ(file.WriteString(&done, "S", key, value), S_OK);
        CRouterData* root = m_pRoot;
        CSecurityServerService svc(&root);
        CFG_TYPE kind = CFG_ROUTER_DATA;
        EXPECT_EQ(svc.ReadConfigFile(file, "S", kind), E_FAIL);
    }
}

}  // namespace
