/*
 * Covers what the kinds of service have in common: creation by type, the heading that names a
 * type, change messages, comparison, and storage in archive and file. Make runs the factory and
 * keeps the result in m_made, so the tests work with borrowed pointers. A service's type links the
 * parts: the factory sets it, the heading is derived from it, and GetType turns a heading back
 * into it. Loading respects it too, because a service made for one type refuses a record written
 * by another.
 */
#include "DevstoreTestSupport.h"

#include "Devstore/AccessListService.h"
#include "Devstore/DataMessages.h"
#include "Devstore/FirewallService.h"
#include "Devstore/IPAccessListService.h"
#include "Devstore/NATService.h"
#include "Devstore/Service.h"
#include "Localsys/IniFile.h"

#include <cstring>
#include <typeinfo>

using namespace devstore_test;

namespace {

class ServiceTest : public ModelTest {
protected:
    // The returned pointer is borrowed; m_made deletes the service along with the fixture. The
    // check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value,
    // so callers may receive null.
    CService* Make(SERVICE_TYPE type)
    {
        CService* service = nullptr;
        EXPECT_EQ(CService::InstantiateService(Root(), type, &service), S_OK);
        m_made.emplace_back(service);
        return service;
    }
    std::vector<std::unique_ptr<CService>> m_made;
};

TEST_F(ServiceTest, FactoryCreatesEveryKindAndAnnouncesItsType)
{
    for (int kind = SERVICE_IP_POOL; kind <= SERVICE_TIMERANGEACCLIST; ++kind) {
        // Clearing on each pass ties the single type message to the kind being made.
        m_listener->Clear();
        CService* service = Make(static_cast<SERVICE_TYPE>(kind));
        ASSERT_NE(service, nullptr) << kind;
        SERVICE_TYPE type = SERVICE_UNKNOWN;
        service->GetType(&type);
        EXPECT_EQ(type, kind);
        EXPECT_EQ(m_listener->Count(MT_DATA_SERVICE_TYPE_CHANGED), 1) << kind;
        char heading[32];
        ASSERT_EQ(service->GetConfigHeading(heading, sizeof heading), S_OK);
        // Type to heading and back again must give the same kind, which catches a name that a
        // later entry also matches.
        SERVICE_TYPE back = SERVICE_UNKNOWN;
        ASSERT_EQ(CService::GetType(heading, &back), S_OK);
        EXPECT_EQ(back, kind) << heading;
    }
    for (int kind : {SERVICE_LOGGING, SERVICE_APPLETALKROUTING, SERVICE_NETBIOSROUTING}) {
        CService* plain = Make(static_cast<SERVICE_TYPE>(kind));
        // The typeid comparison demands exactly CService; a dynamic_cast would let a derived class
        // through as well.
        EXPECT_EQ(typeid(*plain), typeid(CService));
        // Both start at the opposite of the expected default, so a getter that writes nothing
        // fails the test.
        int enabled = 0, skip = 1;
        plain->GetServiceEnabled(&enabled);
        plain->GetSkipTest(&skip);
        EXPECT_EQ(enabled, 1);
        EXPECT_EQ(skip, 0);
    }
    EXPECT_NE(dynamic_cast<CFirewallService*>(Make(SERVICE_FIREWALL)), nullptr);
    EXPECT_NE(dynamic_cast<CAccessListService*>(Make(SERVICE_TIMERANGEACCLIST)), nullptr);
    // NAT and PAT share one class; the port translation flag, 0 or 1, tells them apart.
    auto* nat = dynamic_cast<CNATService*>(Make(SERVICE_NAT));
    auto* pat = dynamic_cast<CNATService*>(Make(SERVICE_PAT));
    ASSERT_NE(nat, nullptr);
    ASSERT_NE(pat, nullptr);
    int port = -1;
    nat->GetPortTranslation(&port);
    EXPECT_EQ(port, 0);
    pat->GetPortTranslation(&port);
    EXPECT_EQ(port, 1);
}

TEST_F(ServiceTest, FactoryRefusesKindsWithoutAClass)
{
    for (int kind : {1, 0, -3, 25}) {
        // A non-null marker that is not dereferenced. Seeing null afterwards proves that the
        // factory clears the output on failure.
        CService* service = reinterpret_cast<CService*>(0x1);
        EXPECT_EQ(CService::InstantiateService(Root(), static_cast<SERVICE_TYPE>(kind), &service), E_FAIL);
        EXPECT_EQ(service, nullptr);
    }
    EXPECT_EQ(CService::InstantiateService(Root(), SERVICE_DNS, nullptr), E_POINTER);
}

TEST_F(ServiceTest, HeadingsMapBackWithTheLastMatchWinning)
{
    // SERVICE_DHCPSERVER(3) begins with both SERVICE_DHCP and SERVICE_DHCPSERVER, and the later
    // match gives the longer name. SERVICE_NATPOOL counts as NAT because its beginning is enough,
    // while a leading X or lower case matches nothing.
    const struct {
        const char* heading;
        int expected;
    } cases[] = {
        {"SERVICE_DHCPSERVER(3)", SERVICE_DHCPSERVER},
        {"SERVICE_DHCP(2)", SERVICE_DHCP},
        {"SERVICE_NATPOOL", SERVICE_NAT},
        {"SERVICE_PAT(0)", SERVICE_PAT},
        {"SERVICE_IPXACCESSLIST(1)", SERVICE_IPXACCESSLIST},
        {"SERVICE_IPROUTING", SERVICE_IPROUTING},
        {"XSERVICE_NAT", -1},
        {"service_nat", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        // A heading without a match still returns S_OK, so callers must look at the type: here it
        // has to read -1 afterwards.
        SERVICE_TYPE type = static_cast<SERVICE_TYPE>(-1);
        ASSERT_EQ(CService::GetType(c.heading, &type), S_OK);
        EXPECT_EQ(type, c.expected) << c.heading;
    }
    SERVICE_TYPE type = SERVICE_UNKNOWN;
    EXPECT_EQ(CService::GetType(nullptr, &type), E_POINTER);
    EXPECT_EQ(CService::GetType("SERVICE_DNS", nullptr), E_POINTER);
}

TEST_F(ServiceTest, HeadingNeedsRoomForItsTerminator)
{
    CService* dns = Make(SERVICE_DNS);
    // SERVICE_DNS has 11 characters, so 11 bytes leave no room for the terminator and 12 are just
    // enough.
    char eleven[11];
    EXPECT_EQ(dns->GetConfigHeading(eleven, sizeof eleven), E_INVALIDARG);
    char twelve[12];
    ASSERT_EQ(dns->GetConfigHeading(twelve, sizeof twelve), S_OK);
    EXPECT_STREQ(twelve, "SERVICE_DNS");
    // Built directly rather than by the factory, this service has no type with a heading, and is
    // refused although the buffer is the same size.
    CService unknown(Root());
    EXPECT_EQ(unknown.GetConfigHeading(twelve, sizeof twelve), E_INVALIDARG);
}

TEST_F(ServiceTest, CopiesCompareEqualAndSettersAnnounceOnce)
{
    CService* service = Make(SERVICE_LOGGING);
    // Drops the messages sent while the service was being made.
    m_listener->Clear();
    ASSERT_EQ(service->SetSkipTest(1), S_OK);
    ASSERT_EQ(service->SetSkipTest(1), S_OK);
    ASSERT_EQ(service->SetServiceEnabled(0), S_OK);
    EXPECT_EQ(m_listener->Count(MT_DATA_SERVICE_SKIP_TEST_CHANGED), 1);
    EXPECT_EQ(m_listener->Count(MT_DATA_SERVICE_ENABLED_CHANGED), 1);

    CService copy(*service);
    EXPECT_TRUE(copy == *service);
    // The copied value was 0, so this one change must break equality.
    ASSERT_EQ(copy.SetServiceEnabled(1), S_OK);
    EXPECT_FALSE(copy == *service);
}

TEST_F(ServiceTest, ArchiveAndFileRoundTripWithoutTypeMessages)
{
    CService* service = Make(SERVICE_LOGGING);
    service->SetSkipTest(1);
    service->SetServiceEnabled(0);
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    out << static_cast<CArchiveObject&>(*service);

    CService restored(Root());
    // Cleared after construction, so the total covers the loading alone, which must stay silent
    // although it changes both flags.
    m_listener->Clear();
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    in >> static_cast<CArchiveObject&>(restored);
    EXPECT_EQ(m_listener->Total(), 0);
    EXPECT_TRUE(restored == *service);

    CIniFile file((Cwd() + "/svc.cfg").c_str());
    ASSERT_EQ(service->SaveConfigFile(file, "SERVICE_LOGGING(0)"), S_OK);
    CService read(Root());
    CFG_TYPE kind = CFG_ROUTER_DATA;
    ASSERT_EQ(read.ReadConfigFile(file, "SERVICE_LOGGING(0)", kind), S_OK);
    EXPECT_TRUE(read == *service);
    // Nothing was cleared since the archive check, so saving, building the second service and
    // reading the file were silent as well.
    EXPECT_EQ(m_listener->Total(), 0);
}

// The class was chosen by the type written before the record or by the section's heading; a
// record of another type, even one of the same class, is refused and changes nothing.
TEST_F(ServiceTest, RecordOfAnotherTypeIsRefused)
{
    // In both pairs the two types share a class, CNATService or plain CService, so checking the
    // class could not tell the records apart.
    const std::pair<SERVICE_TYPE, SERVICE_TYPE> cases[] = {
        {SERVICE_PAT, SERVICE_NAT},
        {SERVICE_LOGGING, SERVICE_APPLETALKROUTING},
    };
    for (const auto& [written, chosen] : cases) {
        SCOPED_TRACE(written);
        CService* source = Make(written);
        CService* target = Make(chosen);
        CArchiver out;
        ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
        out << static_cast<CArchiveObject&>(*source);
        CArchiver in;
        ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
        EXPECT_THROW(in >> static_cast<CArchiveObject&>(*target), CArchiveException);

        CIniFile file((Cwd() + "/types.cfg").c_str());
        ASSERT_EQ(source->SaveConfigFile(file, "S"), S_OK);
        CFG_TYPE kind = CFG_ROUTER_DATA;
        EXPECT_TRUE(FAILED(target->ReadConfigFile(file, "S", kind)));
        // Read after both refused loads, so neither the archive nor the file may have replaced the
        // chosen type.
        SERVICE_TYPE type = SERVICE_UNKNOWN;
        target->GetType(&type);
        EXPECT_EQ(type, chosen);
    }
}

}  // namespace
