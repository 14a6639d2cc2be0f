// IP pool, bridging and auto-SPID services.
#include "ServiceTestSupport.h"

#include "Devstore/AutoSPIDService.h"
#include "Devstore/BridgingService.h"
#include "Devstore/DataMessages.h"
#include "Devstore/IPPoolService.h"

namespace {

using SmallServicesTest = service_test::ServiceModelTest;

// Checks that each numeric bridging setter takes both of its limits and refuses the values one
// step beyond: group number 1 to 63, forward time 4 to 200, aging time 10 to 1000000.
TEST_F(SmallServicesTest, BridgingSettersCheckTheirRanges)
{
    auto* bridge = AddService<CBridgingService>(SERVICE_BRIDGING);
    // Holding the setter as a member pointer lets one loop drive three setters that share a
    // signature.
    struct Case {
        HRESULT (CBridgingService::*set)(int);
        int value;
        HRESULT expected;
    };
    // For each setter the refused values come before the accepted ones, and the upper limit comes
    // last. The final aging read below depends on this order.
    const Case cases[] = {
        {&CBridgingService::SetGroupNumber, 0, E_INVALIDARG},   {&CBridgingService::SetGroupNumber, 64, E_INVALIDARG},
        {&CBridgingService::SetGroupNumber, 1, S_OK},           {&CBridgingService::SetGroupNumber, 63, S_OK},
        {&CBridgingService::SetForwardTime, 3, E_INVALIDARG},   {&CBridgingService::SetForwardTime, 201, E_INVALIDARG},
        {&CBridgingService::SetForwardTime, 4, S_OK},           {&CBridgingService::SetForwardTime, 200, S_OK},
        {&CBridgingService::SetAgingTime, 9, E_INVALIDARG},     {&CBridgingService::SetAgingTime, 1000001, E_INVALIDARG},
        {&CBridgingService::SetAgingTime, 10, S_OK},            {&CBridgingService::SetAgingTime, 1000000, S_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ((bridge->*c.set)(c.value), c.expected) << c.value;
    EXPECT_EQ(bridge->SetProtocol(static_cast<PROTOCOL_TYPE>(6)), E_INVALIDARG);
    EXPECT_EQ(bridge->SetProtocol(PROTOCOL_NONE), S_OK);
    // The last accepted aging value was 1000000, so reading it back shows that S_OK also meant the
    // value was stored.
    int aging = 0;
    bridge->GetAgingTime(&aging);
    EXPECT_EQ(aging, 1000000);
}

// Loading a file is more lenient than the setter: 99 is above the setter's limit of 63, yet it is
// read with S_OK and kept.
TEST_F(SmallServicesTest, BridgingReaderDoesNotApplyTheRanges)
{
    auto* bridge = AddService<CBridgingService>(SERVICE_BRIDGING);
    std::string section = SectionOf(bridge);
    CIniFile file(CfgPath().c_str());
    // Saving first fills the section with the service's own keys, so the later write changes a
    // single entry of an otherwise complete section.
    ASSERT_EQ(bridge->SaveConfigFile(file, section.c_str()), S_OK);
    int done = 0;
    file.WriteInt(&done, section.c_str(), "GroupNumber", 99);
    CFG_TYPE kind = CFG_BOTH;
    ASSERT_EQ(bridge->ReadConfigFile(file, section.c_str(), kind), S_OK);
    int group = 0;
    bridge->GetGroupNumber(&group);
    EXPECT_EQ(group, 99);
}

TEST_F(SmallServicesTest, BridgingTypedAssignmentFromDefaultsChangesOnlyTheServicePart)
{
    auto* target = AddService<CBridgingService>(SERVICE_BRIDGING);
    auto* source = AddService<CBridgingService>(SERVICE_BRIDGING);
    ASSERT_EQ(target->SetGroupNumber(5), S_OK);
    ASSERT_EQ(target->SetProtocol(PROTOCOL_IEEE), S_OK);
    ASSERT_EQ(source->SetServiceEnabled(0), S_OK);
    // Assigning through the base references still reaches the bridging fields: the protocol set on
    // the target is replaced by the source's unset one. The group number 5 survives, although the
    // source never had one set.
    static_cast<CService&>(*target) = static_cast<CService&>(*source);
    int group = 0, enabled = 1;
    PROTOCOL_TYPE protocol = PROTOCOL_UNKNOWN;
    target->GetGroupNumber(&group);
    target->GetProtocol(&protocol);
    target->GetServiceEnabled(&enabled);
    EXPECT_EQ(group, 5);
    EXPECT_EQ(protocol, PROTOCOL_UNKNOWN);  // 1 is within the setter's range
    EXPECT_EQ(enabled, 0);
    // The assignment carries the unique ID over too, so from here on both services answer to the
    // same ID.
    EXPECT_EQ(service_test::ID(target), service_test::ID(source));

    auto* other = AddService<CBridgingService>(SERVICE_BRIDGING);
    CBridgingService copy(*other);
    EXPECT_TRUE(copy == static_cast<CService&>(*other));
    // One changed field is enough to end the equality, which shows that the comparison covers the
    // bridging fields and not just the base part.
    ASSERT_EQ(copy.SetSpanningDisabled(1), S_OK);
    EXPECT_FALSE(copy == static_cast<CService&>(*other));
}

TEST_F(SmallServicesTest, IPPoolTextsAndEquality)
{
    auto* pool = AddService<CIPPoolService>(SERVICE_IP_POOL);
    // A null name and an unusable name give different errors: E_POINTER for null, E_INVALIDARG for
    // an empty text or one with a line break.
    EXPECT_EQ(pool->SetPoolName(""), E_INVALIDARG);
    EXPECT_EQ(pool->SetPoolName(nullptr), E_POINTER);
    EXPECT_EQ(pool->SetPoolName("dial\nin"), E_INVALIDARG);
    ASSERT_EQ(pool->SetPoolName("dialin"), S_OK);
    ASSERT_EQ(pool->SetPoolStart("10.5.0.10"), S_OK);
    ASSERT_EQ(pool->SetPoolEnd("10.5.0.20"), S_OK);
    // Clearing here drops the messages of the first round of setters, so the total counts only the
    // repeated end address, which must announce nothing.
    m_listener->Clear();
    ASSERT_EQ(pool->SetPoolEnd("10.5.0.20"), S_OK);
    EXPECT_EQ(m_listener->Total(), 0);

    CIPPoolService copy(*pool);
    EXPECT_TRUE(copy == static_cast<CService&>(*pool));
    // Only the last digit of the end address differs, 20 against 21, and that must already break
    // the equality.
    ASSERT_EQ(copy.SetPoolEnd("10.5.0.21"), S_OK);
    EXPECT_FALSE(copy == static_cast<CService&>(*pool));

    // Each round trip hands back another service filled from the stored form, and it must equal
    // the original in turn.
    auto* read = CfgRoundTrip(pool, SERVICE_IP_POOL);
    EXPECT_TRUE(*read == static_cast<CService&>(*pool));
    auto* restored = ArchiveRoundTrip(pool, SERVICE_IP_POOL);
    EXPECT_TRUE(*restored == static_cast<CService&>(*pool));
}

TEST_F(SmallServicesTest, BridgingAndAutoSPIDRoundTrips)
{
    auto* bridge = AddService<CBridgingService>(SERVICE_BRIDGING);
    ASSERT_EQ(bridge->SetGroupNumber(7), S_OK);
    ASSERT_EQ(bridge->SetProtocol(PROTOCOL_IBM), S_OK);
    ASSERT_EQ(bridge->SetForwardTime(15), S_OK);
    ASSERT_EQ(bridge->SetAgingTime(300), S_OK);
    ASSERT_EQ(bridge->SetSpanningDisabled(1), S_OK);
    EXPECT_TRUE(*CfgRoundTrip(bridge, SERVICE_BRIDGING) == static_cast<CService&>(*bridge));
    EXPECT_TRUE(*ArchiveRoundTrip(bridge, SERVICE_BRIDGING) == static_cast<CService&>(*bridge));

    auto* spid = AddService<CAutoSPIDService>(SERVICE_AUTO_SPID);
    // Messages raised while the service was added must not count, because exactly one is expected
    // from the setter.
    m_listener->Clear();
    ASSERT_EQ(spid->SetAutoSPIDSupported(1), S_OK);
    EXPECT_EQ(m_listener->Count(MT_DATA_AUTO_SPID_SERVICE_AUTO_SPID_SUPPORTED_CHANGED), 1);
    EXPECT_TRUE(*CfgRoundTrip(spid, SERVICE_AUTO_SPID) == static_cast<CService&>(*spid));
    EXPECT_TRUE(*ArchiveRoundTrip(spid, SERVICE_AUTO_SPID) == static_cast<CService&>(*spid));
}

}  // namespace
