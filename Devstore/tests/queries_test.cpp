// WAN queries and the judgement of connection tests.
#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/Channel.h"
#include "Devstore/FrameRelayNode.h"
#include "Devstore/IPNode.h"
#include "Devstore/PPPNode.h"
#include "Devstore/Switch.h"
#include "Devstore/TestResults.h"
#include "NodeTestSupport.h"

namespace {

using devstore::kTestConnectionFail;
using devstore::kTestConnectionSuccess;

class QueriesTest : public node_test::ModelTest {
protected:
    CLayer2Node* Wan(INTERFACE_TYPE type, int number, LAYER_2_TYPE l2, DEST_TYPE dest,
                     const char* address = nullptr)
    {
        CLayer2Node* node = AddNode(AddInterface(type, number), l2);
        node->SetDestinationType(dest);
        if (address != nullptr) {
            auto* ip = AddNode3<CIPNode>(node, LAYER_3_IP);
            ip->SetIPNetwork(address, "255.255.255.0");
        }
        return node;
    }
    // CheckTestResults has one overload for a node and one for a whole interface; these two
    // helpers mirror that pair.
    unsigned long Judge(CLayer2Node* node)
    {
        unsigned long result = 0;
        EXPECT_EQ(m_root->CheckTestResults(node, &result), S_OK);
        return result;
    }
    unsigned long Judge(CInterface* itf)
    {
        unsigned long result = 0;
        EXPECT_EQ(m_root->CheckTestResults(itf, &result), S_OK);
        return result;
    }
    static CInterface* Parent(CLayer2Node* node)
    {
        CInterface* itf = nullptr;
        node->GetParent(&itf);
        return itf;
    }
};

TEST_F(QueriesTest, NoWanInterface)
{
    AddInterface(INTERFACE_ETHERNET, 0);
    // Starts non-null to show that the query writes null itself. Having no ISP node is still S_OK
    // here, so callers must test the pointer, while the address query below reports E_FAIL.
    CLayer2Node* node = reinterpret_cast<CLayer2Node*>(1);
    EXPECT_EQ(m_root->GetWANISPLayer2Node(&node), S_OK);
    EXPECT_EQ(node, nullptr);
    char address[32] = {};
    EXPECT_EQ(m_root->GetWANISPAddress(address, sizeof address), E_FAIL);
    // Preset to a real kind, because a count of zero must leave this argument as it was.
    RCN_TYPE kind = RCN_EXISTING_NETWORK;
    int count = -1;
    EXPECT_EQ(m_root->CountConnections(DEST_ISP, kind, count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(kind, RCN_EXISTING_NETWORK);
    DEST_TYPE dest = DEST_ISP;
    EXPECT_EQ(m_root->GetDestination(0, dest), S_OK);
    EXPECT_EQ(dest, DEST_NONE);
}

TEST_F(QueriesTest, FirstAndLastIspNodes)
{
    CLayer2Node* first = Wan(INTERFACE_SERIAL, 0, LAYER_2_PPP, DEST_ISP, "172.16.0.2");
    CLayer2Node* second = Wan(INTERFACE_SERIAL, 1, LAYER_2_HDLC, DEST_ISP, "172.17.0.2");
    CLayer2Node* node = nullptr;
    EXPECT_EQ(m_root->GetWANISPLayer2Node(&node), S_OK);
    EXPECT_EQ(node, second);
    char address[32] = {};
    EXPECT_EQ(m_root->GetWANISPAddress(address, sizeof address), S_OK);
    EXPECT_STREQ(address, "172.16.0.2");
    int result = -1;
    EXPECT_EQ(m_root->IsFirstWanLayer2(first, &result), S_OK);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(m_root->IsFirstWanLayer2(second, &result), S_OK);
    EXPECT_EQ(result, 0);
    DEST_TYPE dest = DEST_NONE;
    EXPECT_EQ(m_root->GetDestination(1, dest), S_OK);
    EXPECT_EQ(dest, DEST_ISP);
}

TEST_F(QueriesTest, IsdnBackupIsLeftOutOfCounts)
{
    CLayer2Node* primary = Wan(INTERFACE_SERIAL, 0, LAYER_2_PPP, DEST_ISP);
    CLayer2Node* backup = Wan(INTERFACE_BRI, 0, LAYER_2_PPP, DEST_BACKUP_ISP);
    // The link is stored on the primary node and names the backup's interface, not its node.
    ASSERT_EQ(primary->SetBackupInterface(Parent(backup)), S_OK);
    CLayer2Node* rcn = Wan(INTERFACE_SERIAL, 1, LAYER_2_FRAME_RELAY, DEST_RCN);
    rcn->SetRCNType(RCN_NEW_NETWORK);
    rcn->SetNodeNumber(0);

    int count = -1;
    EXPECT_EQ(m_root->CountLayer2Nodes(LAYER_2_PPP, &count), S_OK);
    // Two PPP nodes exist, on Serial 0 and BRI 0, but the backup is skipped, which leaves one.
    EXPECT_EQ(count, 1);
    RCN_TYPE kind = RCN_UNKNOWN;
    EXPECT_EQ(m_root->CountConnections(DEST_RCN, kind, count), S_OK);
    EXPECT_EQ(count, 1);
    // The kind is filled in from the counted node, replacing RCN_UNKNOWN.
    EXPECT_EQ(kind, RCN_NEW_NETWORK);
    int result = 0;
    EXPECT_EQ(m_root->IsInterfaceBackup(Parent(backup), result), S_OK);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(m_root->IsInterfaceBackup(Parent(primary), result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_root->IsInterfaceBackup(nullptr, result), E_INVALIDARG);
    EXPECT_EQ(m_root->IsTrellanNetwork(&result), S_OK);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(m_root->IsTrellanHub(&result), S_OK);
    EXPECT_EQ(result, 1);
    // The RCN node sits on the second serial interface and is still the first of its destination.
    // The primary node leads to an ISP, so the same question gives 0 for it.
    EXPECT_EQ(m_root->IsFirstRcnWanLayer2(rcn, &result), S_OK);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(m_root->IsFirstRcnWanLayer2(primary, &result), S_OK);
    EXPECT_EQ(result, 0);
}

// A PPP node on an ISDN interface: line, switch, SPIDs, then the channels' call states.
class IsdnJudgement : public QueriesTest {
protected:
    // Builds a connection that passes every check, so that each test can break one thing at a
    // time. A failed assertion in SetUp makes googletest skip the test body, which keeps the null
    // bri from being used there.
    void SetUp() override
    {
        QueriesTest::SetUp();
        node = Wan(INTERFACE_BRI, 0, LAYER_2_PPP, DEST_ISP);
        bri = dynamic_cast<CBRIInterface*>(Parent(node));
        ASSERT_NE(bri, nullptr);
        bri->SetInterfaceStatus(INTERFACE_STATUS_UP);
        bri->GetBRILine(&line);
        line->SetLineAttached(1);
        line->GetSwitch(&sw);
        sw->SetSwitchType(SWITCH_NI1);  // SPIDs required
        sw->SetSwitchValid(1);
        line->GetChannel1(&one);
        line->GetChannel2(&two);
        one->SetSPIDStatus(SPID_STATUS_VALID);
        two->SetSPIDStatus(SPID_STATUS_VALID);
    }
    // These pointers refer to objects inside the model; the fixture does not delete them.
    CLayer2Node* node = nullptr;
    CBRIInterface* bri = nullptr;
    CBRILine* line = nullptr;
    CSwitch* sw = nullptr;
    CChannel* one = nullptr;
    CChannel* two = nullptr;
};

TEST_F(IsdnJudgement, Order)
{
    // The channels have not been given a call state yet, and that does not count as a failure.
    EXPECT_EQ(Judge(node), kTestConnectionSuccess);
    // Each row gives the two channel states and the single result expected from them. A busy
    // channel next to a failed call reports the failed call, so busy ranks lower; a PPP failure
    // likewise outranks an LCP timeout. An idle or connected channel does not hide the other one's
    // error, whichever channel carries it.
    struct Case {
        CHANNEL_STATUS first, second;
        unsigned long expected;
    } cases[] = {
        {CHANNEL_STATUS_BUSY, CHANNEL_STATUS_BUSY, MT_TEST_LINE_BUSY},
        {CHANNEL_STATUS_BUSY, CHANNEL_STATUS_CALL_FAILED, MT_TEST_CALL_FAILED},
        {CHANNEL_STATUS_LCP_TIMEOUT, CHANNEL_STATUS_PPP_FAILED, MT_TEST_PPP_FAILED},
        {CHANNEL_STATUS_IDLE, CHANNEL_STATUS_OUT_OF_ORDER, MT_TEST_DESTINATION_OUT_OF_ORDER},
        {CHANNEL_STATUS_CALL_REJECTED, CHANNEL_STATUS_IDLE, MT_TEST_CALL_REJECTED},
        {CHANNEL_STATUS_LCP_TIMEOUT, CHANNEL_STATUS_CONNECTED, MT_TEST_LCP_TIMEOUT},
    };
    // Both channels are rewritten in every round, so no state is carried over from the row before.
    for (const Case& c : cases) {
        one->SetChannelStatus(c.first);
        two->SetChannelStatus(c.second);
        EXPECT_EQ(Judge(node), c.expected) << c.first << " " << c.second;
    }
}

TEST_F(IsdnJudgement, SpidsBySwitchKind)
{
    one->SetSPIDStatus(SPID_STATUS_UNKNOWN);
    two->SetSPIDStatus(SPID_STATUS_UNKNOWN);
    // Both SPIDs are unverified and the switch requires them; the first channel's failure is the
    // one reported.
    EXPECT_EQ(Judge(node), MT_TEST_SPID1_FAILED);
    sw->SetSwitchType(SWITCH_5ESS);  // optional
    // Validity is set again after the type change, so the next result depends on the SPIDs alone.
    sw->SetSwitchValid(1);
    EXPECT_EQ(Judge(node), kTestConnectionSuccess);
    // Optional SPIDs may be unknown, but one known to be invalid still fails the test.
    two->SetSPIDStatus(SPID_STATUS_INVALID);
    EXPECT_EQ(Judge(node), MT_TEST_SPID2_FAILED);
    // From here each new fault is added while the earlier ones stay in place. The reported result
    // moves from SPID to switch, then line, then interface, which shows the order of the checks:
    // interface first, SPIDs last.
    sw->SetSwitchValid(0);
    EXPECT_EQ(Judge(node), MT_TEST_SWITCH_TYPE_INVALID);
    line->SetLineAttached(0);
    EXPECT_EQ(Judge(node), MT_TEST_BRI_LINE_NOT_ATTACHED);
    bri->SetInterfaceStatus(INTERFACE_STATUS_DOWN);
    EXPECT_EQ(Judge(node), MT_TEST_INTERFACE_DOWN);
}

TEST_F(IsdnJudgement, InterfaceWithoutNodesJudgesItsLine)
{
    // The fixture's node pointer must not be used after this release, so the judgement goes
    // through the interface overload.
    bri->ReleaseLayer2Node(0);
    line->SetLineAttached(0);
    EXPECT_EQ(Judge(bri), MT_TEST_BRI_LINE_NOT_ATTACHED);
    CLayer2Node* testing = nullptr;
    bri->GetTestingLayer2Node(&testing);
    // With no node left there is none to name as the one being tested.
    EXPECT_EQ(testing, nullptr);
}

TEST_F(QueriesTest, SerialEncapsulations)
{
    CLayer2Node* hdlc = Wan(INTERFACE_SERIAL, 0, LAYER_2_HDLC, DEST_ISP);
    // SetDLCIValid belongs to the frame relay class, so the general node pointer that Wan returns
    // is cast.
    auto* fr = dynamic_cast<CFrameRelayNode*>(Wan(INTERFACE_SERIAL, 1, LAYER_2_FRAME_RELAY, DEST_RCN));
    Parent(hdlc)->SetInterfaceStatus(INTERFACE_STATUS_UP);
    Parent(fr)->SetInterfaceStatus(INTERFACE_STATUS_UP);
    // The same flag is applied to both nodes, but its failure is named differently: HDLC reports
    // the encapsulation, frame relay the inactive DLCI.
    struct Case {
        int valid;
        unsigned long hdlcResult, frResult;
    } cases[] = {{1, kTestConnectionSuccess, kTestConnectionSuccess},
                 {0, MT_TEST_ENCAPSULATION_FAILED, MT_TEST_DLCI_INACTIVE}};
    for (const Case& c : cases) {
        hdlc->SetLayer2Valid(c.valid);
        fr->SetDLCIValid(c.valid);
        EXPECT_EQ(Judge(hdlc), c.hdlcResult);
        EXPECT_EQ(Judge(fr), c.frResult);
    }
}

TEST_F(QueriesTest, FirstFailingNodeEndsTheInterfaceJudgement)
{
    CInterface* serial = AddInterface(INTERFACE_SERIAL, 0);
    serial->SetInterfaceStatus(INTERFACE_STATUS_UP);
    CLayer2Node* bad = AddNode(serial, LAYER_2_HDLC);
    CLayer2Node* good = AddNode(serial, LAYER_2_HDLC);
    // The first node is made to fail, so judging the interface stops there and leaves that node as
    // the one being tested.
    bad->SetLayer2Valid(0);
    EXPECT_EQ(Judge(serial), MT_TEST_ENCAPSULATION_FAILED);
    CLayer2Node* testing = nullptr;
    serial->GetTestingLayer2Node(&testing);
    EXPECT_EQ(testing, bad);
    (void)good;
    // An administratively closed interface gives the same result as one that is down, and it
    // outranks the node failure still present.
    serial->SetInterfaceStatus(INTERFACE_STATUS_ADMIN_DOWN);
    EXPECT_EQ(Judge(serial), MT_TEST_INTERFACE_DOWN);
    // The cast picks the node overload, since a bare nullptr would fit both.
    EXPECT_EQ(m_root->CheckTestResults(static_cast<CLayer2Node*>(nullptr), nullptr), E_POINTER);
}

}  // namespace
