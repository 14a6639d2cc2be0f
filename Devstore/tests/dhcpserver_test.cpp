/*
 * Tests a service that owns a list of DHCP pools and a list of excluded address ranges. Some tests
 * fill the lists by hand and check setters, getters, copies and the two storage forms; others
 * describe LANs in the model and let GenerateDHCP rebuild both lists from them. The LANs must be
 * added before that call, and pool pointers are fetched again after it because the earlier pools
 * are replaced. Storage uses a section per pool and also a template section shared by the pools,
 * and the kind passed to the read decides which of them counts.
 */
#include "ServiceTestSupport.h"

#include "Devstore/DHCPServerService.h"
#include "Devstore/DataMessages.h"
#include "Devstore/InetServerService.h"

#include <cstring>

using namespace service_test;

namespace {

class DHCPServerTest : public ServiceModelTest {
protected:
    void SetUp() override
    {
        ServiceModelTest::SetUp();
        m_dhcp = AddService<CDHCPServerService>(SERVICE_DHCPSERVER);
        ASSERT_NE(m_dhcp, nullptr);
    }
    CDHCPPool* Pool(CDHCPServerService* s, int i)
    {
        // A failed lookup leaves the pointer null here, because the getter does not touch its
        // output on a bad index.
        CDHCPPool* p = nullptr;
        EXPECT_EQ(s->GetDHCPPool(i, &p), S_OK);
        return p;
    }
    CDHCPExcludedAddressRange* Range(CDHCPServerService* s, int i)
    {
        CDHCPExcludedAddressRange* r = nullptr;
        EXPECT_EQ(s->GetExcludedAddressRange(i, &r), S_OK);
        return r;
    }
    int Pools(CDHCPServerService* s)
    {
        // No test expects -1, so a getter that writes nothing cannot pass for an empty list.
        int n = -1;
        s->GetNumberOfDHCPPools(&n);
        return n;
    }
    int Ranges(CDHCPServerService* s)
    {
        int n = -1;
        s->GetNumberOfExcludedAddressRanges(&n);
        return n;
    }
    using Getter = HRESULT (CDHCPPool::*)(char*, unsigned long);
    // Takes the getter as a member pointer, so one helper checks the result code and reads the
    // text for each pool field.
    static std::string Text(CDHCPPool* pool, Getter get)
    {
        char buffer[256] = {};
        EXPECT_EQ((pool->*get)(buffer, sizeof buffer), S_OK);
        return buffer;
    }
    // A pool filled in every field.
    CDHCPPool* FullPool(const char* name)
    {
        CDHCPPool* p = nullptr;
        EXPECT_EQ(m_dhcp->AddDHCPPool(&p), S_OK);
        p->SetPoolName(name);
        p->SetPoolNetworkAddress("192.168.5.0");
        p->SetPoolSubnetMask("255.255.255.0");
        p->SetPrimaryDNS("192.0.2.1");
        p->SetSecondaryDNS("192.0.2.2");
        p->SetPrimaryWINS("192.168.5.10");
        p->SetSecondaryWINS("192.168.5.11");
        p->SetPrimaryGateway("192.168.5.1");
        p->SetSecondaryGateway("192.168.5.2");
        // The order is days, hours, minutes. Three different values make a swapped pair visible.
        p->SetLease(2, 3, 4);
        return p;
    }
    CDHCPServerService* m_dhcp = nullptr;
};

TEST_F(DHCPServerTest, DerivationMakesOnePoolPerServingLan)
{
    // The last argument says whether the LAN serves DHCP. LAN 0 does not, so the single pool comes
    // from LAN 1 and is named after the LAN's number, not after its own index 0.
    AddLAN(0, "10.0.0.1", "255.255.255.0", 0);
    AddLAN(1, "10.1.2.3", "255.255.0.0", 1);
    // This range was entered by hand and is gone after the run, since the derivation starts the
    // excluded list afresh.
    ASSERT_EQ(m_dhcp->AddExcludedAddressRange("10.1.0.5", "10.1.0.9"), S_OK);

    ASSERT_EQ(m_dhcp->GenerateDHCP(), S_OK);
    ASSERT_EQ(Pools(m_dhcp), 1);
    EXPECT_EQ(Ranges(m_dhcp), 0);
    CDHCPPool* pool = Pool(m_dhcp, 0);
    EXPECT_EQ(Text(pool, &CDHCPPool::GetPoolName), "DHCPPoolLAN_1");
    EXPECT_EQ(Text(pool, &CDHCPPool::GetPoolNetworkAddress), "10.1.0.0");
    EXPECT_EQ(Text(pool, &CDHCPPool::GetPoolSubnetMask), "255.255.0.0");
    EXPECT_EQ(Text(pool, &CDHCPPool::GetPrimaryGateway), "10.1.2.3");
    EXPECT_EQ(Text(pool, &CDHCPPool::GetSecondaryGateway), "");
    // With no pool before the run the servers are empty and the lease is zero.
    EXPECT_EQ(Text(pool, &CDHCPPool::GetPrimaryDNS), "");
    EXPECT_EQ(Text(pool, &CDHCPPool::GetSecondaryWINS), "");
    // Starting from 9 proves that the zeros are written by the getter.
    unsigned int d = 9, h = 9, m = 9;
    pool->GetLease(&d, &h, &m);
    EXPECT_EQ(d, 0u);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(m, 0u);
}

TEST_F(DHCPServerTest, NewPoolsCarryTheFirstPoolsServersAndLease)
{
    AddLAN(0, "192.168.1.1", "255.255.255.0", 1);
    AddLAN(1, "172.16.9.200", "255.255.255.128", 1);
    CDHCPPool* first = FullPool("wizard");
    // The ID is saved now because the run replaces this pool; afterwards it serves to show that
    // both results are new objects.
    long oldID = ID(first);
    // Texts of any length are carried whole.
    const std::string longWINS = "wins-server." + std::string(80, 'w') + ".example";
    first->SetSecondaryWINS(longWINS.c_str());

    ASSERT_EQ(m_dhcp->GenerateDHCP(), S_OK);
    ASSERT_EQ(Pools(m_dhcp), 2);
    // For the second LAN the mask keeps only the top bit of the last byte: 200 is 128 + 72, so the
    // network ends in 128.
    const char* networks[] = {"192.168.1.0", "172.16.9.128"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CDHCPPool* pool = Pool(m_dhcp, i);
        EXPECT_NE(ID(pool), oldID);
        EXPECT_EQ(Text(pool, &CDHCPPool::GetPoolName), "DHCPPoolLAN_" + std::to_string(i));
        EXPECT_EQ(Text(pool, &CDHCPPool::GetPoolNetworkAddress), networks[i]);
        EXPECT_EQ(Text(pool, &CDHCPPool::GetPrimaryDNS), "192.0.2.1");
        EXPECT_EQ(Text(pool, &CDHCPPool::GetSecondaryDNS), "192.0.2.2");
        EXPECT_EQ(Text(pool, &CDHCPPool::GetPrimaryWINS), "192.168.5.10");
        EXPECT_EQ(Text(pool, &CDHCPPool::GetSecondaryWINS), longWINS);
        EXPECT_EQ(Text(pool, &CDHCPPool::GetSecondaryGateway), "");
        unsigned int d = 0, h = 0, m = 0;
        pool->GetLease(&d, &h, &m);
        EXPECT_EQ(d, 2u);
        EXPECT_EQ(h, 3u);
        EXPECT_EQ(m, 4u);
    }
}

TEST_F(DHCPServerTest, SettersAnnounceOnlyChanges)
{
    CDHCPPool* pool = nullptr;
    ASSERT_EQ(m_dhcp->AddDHCPPool(&pool), S_OK);
    m_listener->Clear();
    EXPECT_EQ(pool->SetPrimaryGateway("10.0.0.1"), S_OK);
    EXPECT_EQ(pool->SetPrimaryGateway("10.0.0.1"), S_OK);
    EXPECT_EQ(m_listener->Count(MT_DATA_DHCP_POOL_PRIMARY_GATEWAY_CHANGED), 1);
    // The trailing space counts as a change: texts are compared and stored as given, without
    // trimming.
    EXPECT_EQ(pool->SetPrimaryGateway("10.0.0.1 "), S_OK);
    EXPECT_EQ(m_listener->Count(MT_DATA_DHCP_POOL_PRIMARY_GATEWAY_CHANGED), 2);
    // A new pool already has a lease of one day, so this call changes nothing and sends no
    // message.
    EXPECT_EQ(pool->SetLease(1, 0, 0), S_OK);
    EXPECT_EQ(m_listener->Count(MT_DATA_DHCP_POOL_LEASE_CHANGED), 0);
    EXPECT_EQ(pool->SetLease(1, 0, 30), S_OK);
    EXPECT_EQ(m_listener->Count(MT_DATA_DHCP_POOL_LEASE_CHANGED), 1);
    EXPECT_EQ(pool->SetPoolName(nullptr), E_POINTER);
    EXPECT_EQ(pool->SetPoolName("lan\r\n reload"), E_INVALIDARG);
    EXPECT_EQ(m_dhcp->AddExcludedAddressRange("10.0.0.1", "10.0.0.9|x"), E_INVALIDARG);
    auto heard = m_listener->Messages();
    ASSERT_FALSE(heard.empty());
    // The message carries the changed pool itself as its parameter, so a listener can tell which
    // pool of the group it concerns.
    EXPECT_EQ(heard.front().param, reinterpret_cast<LPARAM>(pool));
    EXPECT_EQ(heard.front().group, m_group);
}

TEST_F(DHCPServerTest, TextGettersCutAndTerminate)
{
    CDHCPPool* pool = nullptr;
    ASSERT_EQ(m_dhcp->AddDHCPPool(&pool), S_OK);
    pool->SetPrimaryDNS("192.168.100.200");
    // Eight bytes hold the seven characters of "192.168" and the terminator; the rest of the
    // address is dropped and the call still succeeds.
    char small[8];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(pool->GetPrimaryDNS(small, sizeof small), S_OK);
    EXPECT_STREQ(small, "192.168");
    // With size zero there is no room even for a terminator, so success must mean that nothing was
    // written.
    char untouched = 'x';
    EXPECT_EQ(pool->GetPrimaryDNS(&untouched, 0), S_OK);
    EXPECT_EQ(untouched, 'x');
    EXPECT_EQ(pool->GetPrimaryDNS(nullptr, 10), E_POINTER);
    unsigned int d = 0;
    // One null output among the three is enough to refuse the call.
    EXPECT_EQ(pool->GetLease(&d, nullptr, &d), E_POINTER);
}

TEST_F(DHCPServerTest, AddsAnswerTheirOwnCodes)
{
    // The cast chooses between the overload that returns the new pool and the one that takes a
    // name; a bare nullptr would be ambiguous. Null is answered with E_INVALIDARG here, unlike the
    // E_POINTER of the text getters and setters.
    EXPECT_EQ(m_dhcp->AddDHCPPool(static_cast<CDHCPPool**>(nullptr)), E_INVALIDARG);
    EXPECT_EQ(m_dhcp->AddDHCPPool(static_cast<const char*>(nullptr)), E_INVALIDARG);
    EXPECT_EQ(m_dhcp->AddExcludedAddressRange(static_cast<CDHCPExcludedAddressRange**>(nullptr)), E_INVALIDARG);
    EXPECT_EQ(m_dhcp->AddExcludedAddressRange(nullptr, "1.1.1.1"), E_INVALIDARG);
    // Refused adds must leave no half-made entry behind.
    EXPECT_EQ(Pools(m_dhcp), 0);
    EXPECT_EQ(Ranges(m_dhcp), 0);

    m_listener->Clear();
    // A new pool's name is already empty, so adding one with an empty name gives no name message.
    ASSERT_EQ(m_dhcp->AddDHCPPool(""), S_OK);
    EXPECT_EQ(m_listener->Count(MT_DATA_DHCP_POOL_NAME_CHANGED), 0);
    ASSERT_EQ(m_dhcp->AddDHCPPool("LAN"), S_OK);
    EXPECT_EQ(m_listener->Count(MT_DATA_DHCP_POOL_NAME_CHANGED), 1);
    // A missing end is allowed and stored as empty text, which describes a single address. A
    // missing start was refused above.
    ASSERT_EQ(m_dhcp->AddExcludedAddressRange("10.0.0.1", nullptr), S_OK);
    EXPECT_STREQ(Range(m_dhcp, 0)->RangeStart, "10.0.0.1");
    EXPECT_STREQ(Range(m_dhcp, 0)->RangeEnd, "");

    // The pointer is a marker that is never dereferenced; it shows that a failed lookup leaves the
    // output alone.
    CDHCPPool* out = reinterpret_cast<CDHCPPool*>(0x1);
    EXPECT_EQ(m_dhcp->GetDHCPPool(2, &out), E_INVALIDARG);
    EXPECT_EQ(out, reinterpret_cast<CDHCPPool*>(0x1));
    // With two pools, index 2 is just past the end. Removal reports this with E_FAIL, the lookup
    // above with E_INVALIDARG. Removing index 0 then moves "LAN" from 1 to 0.
    EXPECT_EQ(m_dhcp->RemoveDHCPPool(2), E_FAIL);
    EXPECT_EQ(m_dhcp->RemoveDHCPPool(0), S_OK);
    EXPECT_EQ(Text(Pool(m_dhcp, 0), &CDHCPPool::GetPoolName), "LAN");
}

TEST_F(DHCPServerTest, CfgRoundTripKeepsPoolsRangesAndIdentities)
{
    FullPool("first");
    CDHCPPool* second = FullPool("second");
    // The second pool gets its own gateway and lease so that pools swapped or merged on the way
    // through storage would show.
    second->SetPrimaryGateway("10.0.0.1");
    second->SetLease(0, 12, 0);
    ASSERT_EQ(m_dhcp->AddExcludedAddressRange("192.168.5.20", "192.168.5.29"), S_OK);
    ASSERT_EQ(m_dhcp->AddExcludedAddressRange("192.168.5.40", nullptr), S_OK);

    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "cfg" : "archive");
        CDHCPServerService* copy =
            way == 0 ? CfgRoundTrip(m_dhcp, SERVICE_DHCPSERVER) : ArchiveRoundTrip(m_dhcp, SERVICE_DHCPSERVER);
        EXPECT_EQ(ID(copy), ID(m_dhcp));
        ASSERT_EQ(Pools(copy), 2);
        ASSERT_EQ(Ranges(copy), 2);
        // Equality covers the whole content; the two checks after it pin single values in case the
        // comparison itself overlooks a field.
        EXPECT_TRUE(copy->operator==(static_cast<CService&>(*m_dhcp)));
        EXPECT_EQ(Text(Pool(copy, 1), &CDHCPPool::GetPrimaryGateway), "10.0.0.1");
        EXPECT_STREQ(Range(copy, 0)->RangeEnd, "192.168.5.29");
    }

    CIniFile file(CfgPath().c_str());
    char value[64] = {};
    // Besides its own section, a pool is written to the shared template section, where the suffix
    // E1 belongs to the pool at index 1.
    file.ReadString(value, "DHCP Server in Router", "DHCPPoolNameOnE1", "", sizeof value);
    EXPECT_STREQ(value, "second");
    int hours = 0;
    file.ReadInt(&hours, "DHCP Server in Router", "DHCPLeaseHrsOnE1", 0);
    EXPECT_EQ(hours, 12);
}

TEST_F(DHCPServerTest, ThirdPoolWritesOverTheFirstPoolsTemplateKeys)
{
    FullPool("first");
    FullPool("second");
    FullPool("third");
    CIniFile file(CfgPath().c_str());
    ASSERT_EQ(m_dhcp->SaveConfigFile(file, SectionOf(m_dhcp).c_str()), S_OK);
    char value[64] = {};
    file.ReadString(value, "DHCP Server in Router", "DHCPPoolNameOnE0", "", sizeof value);
    // The template section has room for two pools. The pool at index 2 lands on E0 and replaces
    // "first", while index 1 keeps E1.
    EXPECT_STREQ(value, "third");
    file.ReadString(value, "DHCP Server in Router", "DHCPPoolNameOnE1", "", sizeof value);
    EXPECT_STREQ(value, "second");
}

TEST_F(DHCPServerTest, ModelOnlyFileReadsThePoolsOwnKeys)
{
    std::string path = Cwd() + "/model.cfg";
    // The file gives the pool two names: "template" in the shared section and "model" in the
    // section that DHCPPoolMember(0) points to. The name read back therefore tells which source
    // was used.
    devstore_test::WriteFile(path,
                             "[DHCP Server in Router]\nDHCPPoolNameOnE0=template\n"
                             "[S]\nDHCPPoolListCnt=1\nDHCPPoolMember(0)=DHCP Pool(0)S\n"
                             "[DHCP Pool(0)S]\nPool Name=model\nPool Network Address=10.2.0.0\n"
                             "Pool Lease Mins=45\nPool Primary Gateway=10.2.0.1\nUniqueID=4711\n");
    CIniFile file(path.c_str());
    CFG_TYPE kind = CFG_ROUTER_DATA;
    ASSERT_EQ(m_dhcp->ReadConfigFile(file, "S", kind), S_OK);
    ASSERT_EQ(Pools(m_dhcp), 1);
    CDHCPPool* pool = Pool(m_dhcp, 0);
    EXPECT_EQ(Text(pool, &CDHCPPool::GetPoolName), "model");
    EXPECT_EQ(Text(pool, &CDHCPPool::GetPoolNetworkAddress), "10.2.0.0");
    EXPECT_EQ(Text(pool, &CDHCPPool::GetPrimaryGateway), "10.2.0.1");
    EXPECT_EQ(ID(pool), 4711);
    unsigned int d = 0, h = 0, m = 0;
    pool->GetLease(&d, &h, &m);
    EXPECT_EQ(d, 1u);  // the default stays
    EXPECT_EQ(m, 45u);

    // With this kind the shared template keys win over the pool's own section, although the file
    // is unchanged.
    kind = CFG_BOTH;
    ASSERT_EQ(m_dhcp->ReadConfigFile(file, "S", kind), S_OK);
    EXPECT_EQ(Text(Pool(m_dhcp, 0), &CDHCPPool::GetPoolName), "template");
}

TEST_F(DHCPServerTest, FileTextThatWouldBreakACommandIsRefused)
{
    std::string path = Cwd() + "/bad.cfg";
    devstore_test::WriteFile(path, "[S]\nDHCPPoolListCnt=1\nDHCPPoolMember(0)=DHCP Pool(0)S\n"
                                   "[DHCP Pool(0)S]\nPool Primary Gateway=10.0.0.1|reload\n");
    CIniFile file(path.c_str());
    CFG_TYPE kind = CFG_ROUTER_DATA;
    // A value holding a pipe fails the read as a whole, but the pool made for the entry stays in
    // the list with an empty gateway. Callers must not take a failed read for an unchanged
    // service.
    EXPECT_EQ(m_dhcp->ReadConfigFile(file, "S", kind), E_FAIL);
    ASSERT_EQ(Pools(m_dhcp), 1);
    EXPECT_EQ(Text(Pool(m_dhcp, 0), &CDHCPPool::GetPrimaryGateway), "");
}

TEST_F(DHCPServerTest, CopiesCarryIdentitiesAndRecordCopyConstructorsTakeOnlyThem)
{
    CDHCPPool* pool = FullPool("lan");
    ASSERT_EQ(m_dhcp->AddExcludedAddressRange("1.1.1.1", "1.1.1.2"), S_OK);
    auto* copy = AddService<CDHCPServerService>(SERVICE_DHCPSERVER);
    ASSERT_EQ(copy->AddDHCPPool("old"), S_OK);
    // Assignment replaces the target's list, so the pool "old" is gone and the count below is one,
    // not two.
    static_cast<CService&>(*copy) = static_cast<CService&>(*m_dhcp);
    ASSERT_EQ(Pools(copy), 1);
    // The pools are copied, not shared: a different object with the same ID. Changing the copy
    // below therefore leaves the source alone and makes the services unequal.
    EXPECT_NE(Pool(copy, 0), pool);
    EXPECT_EQ(ID(Pool(copy, 0)), ID(pool));
    EXPECT_TRUE(copy->operator==(static_cast<CService&>(*m_dhcp)));
    Pool(copy, 0)->SetSecondaryWINS("9.9.9.9");
    EXPECT_FALSE(copy->operator==(static_cast<CService&>(*m_dhcp)));

    // The copy constructor of a pool or range takes over just the ID and leaves the texts empty,
    // so it is no way to duplicate a filled record.
    CDHCPPool constructed(*pool);
    EXPECT_EQ(ID(&constructed), ID(pool));
    EXPECT_EQ(Text(&constructed, &CDHCPPool::GetPoolName), "");
    CDHCPExcludedAddressRange range(*Range(m_dhcp, 0));
    EXPECT_EQ(ID(&range), ID(Range(m_dhcp, 0)));
    EXPECT_STREQ(range.RangeStart, "");
}

TEST_F(DHCPServerTest, PublishedServersAreExcludedOnASingleLanOnly)
{
    CIPNode* lan = AddLAN(0, "192.168.1.1", "255.255.255.0", 1);
    CInterface* itf = nullptr;
    m_root->GetInterface(0, &itf);
    auto* servers = AddService<CInetServerService>(SERVICE_INETSERVER);
    ASSERT_NE(servers, nullptr);
    ASSERT_EQ(servers->AddServer(SERVER_PROTOCOL_HTTP, "203.0.113.5", 80, "192.168.1.20", 80, &itf), S_OK);
    ASSERT_EQ(servers->AddServer(SERVER_PROTOCOL_SMTP, "203.0.113.6", 25, "192.168.1.25", 25, &itf), S_OK);
    ASSERT_EQ(m_dhcp->AddExcludedAddressRange("192.168.1.200", "192.168.1.210"), S_OK);

    ASSERT_EQ(m_dhcp->GenerateDHCP(), S_OK);
    // Two ranges, one per published server: the range entered by hand just above was discarded by
    // the run.
    ASSERT_EQ(Ranges(m_dhcp), 2);
    EXPECT_STREQ(Range(m_dhcp, 0)->RangeStart, "192.168.1.20");
    EXPECT_STREQ(Range(m_dhcp, 0)->RangeEnd, "");
    EXPECT_STREQ(Range(m_dhcp, 1)->RangeStart, "192.168.1.25");
    EXPECT_EQ(Pools(m_dhcp), 1);
    ASSERT_NE(lan, nullptr);

    // A second LAN: no server is excluded.
    AddLAN(1, "10.0.0.1", "255.0.0.0", 0);
    // The new LAN does not serve DHCP, so there is still one pool, yet it counts as a LAN and that
    // alone ends the exclusion of servers.
    ASSERT_EQ(m_dhcp->GenerateDHCP(), S_OK);
    EXPECT_EQ(Ranges(m_dhcp), 0);
    EXPECT_EQ(Pools(m_dhcp), 1);
}

TEST_F(DHCPServerTest, ALanWithoutItsEthernetConnectionEndsTheDerivation)
{
    // An Ethernet interface is added without the LAN connection that AddLAN would supply, and the
    // derivation must report failure rather than skip it.
    AddInterface(INTERFACE_ETHERNET, 0);
    EXPECT_TRUE(FAILED(m_dhcp->GenerateDHCP()));
}

}  // namespace
