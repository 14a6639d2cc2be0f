/*
 * Exercises the layer 3 nodes, mainly IP and AppleTalk, that hang below an Ethernet and a PPP
 * layer 2 node. Values go in through setters, assignment, configuration files or an archive, and
 * are then read back, validated or compared with the source node. The parent node matters: its
 * interface and destination type decide which file keys an IP node uses and whether it is checked
 * against the network of the PC. Change messages are counted in a shared log, so a test clears the
 * log before the steps it wants to count.
 */
#include "Devstore/AppleTalkNode.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/DataMessages.h"
#include "Devstore/EthernetNode.h"
#include "Devstore/IPNode.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/ModelErrors.h"
#include "Devstore/PPPNode.h"
#include "Localsys/IPNetwork.h"

#include "NodeTestSupport.h"

namespace {

using node_test::ModelTest;

// Provides one LAN parent, ethNode, and one WAN parent, pppNode, each alone on its interface. The
// tests attach their own layer 3 nodes.
class Layer3Test : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        eth = AddInterface(INTERFACE_ETHERNET, 0);
        ethNode = AddNode(eth, LAYER_2_ETHERNET);
        serial = AddInterface(INTERFACE_SERIAL, 0);
        pppNode = AddNode(serial, LAYER_2_PPP);
    }
    CInterface* eth = nullptr;
    CLayer2Node* ethNode = nullptr;
    CInterface* serial = nullptr;
    CLayer2Node* pppNode = nullptr;
};

TEST_F(Layer3Test, FactoryAndHeadings)
{
    CRouterData* root = m_pRoot;
    // A non-null start value proves that the factory clears the result when it refuses a type.
    CLayer3Node* node = reinterpret_cast<CLayer3Node*>(0x1);
    for (LAYER_3_TYPE t : {LAYER_3_UNKNOWN, static_cast<LAYER_3_TYPE>(6)}) {
        EXPECT_EQ(CLayer3Node::InstantiateLayer3Node(&root, t, &node), E_FAIL);
        EXPECT_EQ(node, nullptr);
    }
    CLayer3Node* netbios = AddNode3(pppNode, LAYER_3_NETBIOS);
    // typeid checks the exact class: NetBIOS gets the plain base node, not a derived one.
    EXPECT_EQ(typeid(*netbios), typeid(CLayer3Node));
    char heading[32] = {};
    EXPECT_EQ(netbios->GetConfigHeading(heading, sizeof heading), S_OK);
    EXPECT_STREQ(heading, "LAYER_3_NETBIOS");
    // The heading has 15 characters and needs a 16th byte for the terminator, so a buffer of 15 is
    // refused rather than given a cut text.
    EXPECT_EQ(netbios->GetConfigHeading(heading, 15), E_INVALIDARG);
    EXPECT_EQ(m_log->Count(MT_DATA_LAYER3_NODE_TYPE_CHANGED, netbios), 1);

    struct Case {
        const char* heading;
        LAYER_3_TYPE expected;
    };
    // A heading is recognised by its beginning, and the text after it is ignored, even when that
    // names a layer 2 type. A heading of no layer 3 type still returns S_OK, with LAYER_3_UNKNOWN
    // as the answer.
    const Case cases[] = {
        {"IP Node(0)LAYER_2_PPP(0)Serial interface(1)", LAYER_3_IP},
        {"LAYER_3_IPX", LAYER_3_IPX},
        {"LAYER_3_APPLETALK(2)x", LAYER_3_APPLETALK},
        {"LAYER_2_PPP", LAYER_3_UNKNOWN},
    };
    for (const Case& c : cases) {
        LAYER_3_TYPE t = LAYER_3_UNKNOWN;
        EXPECT_EQ(CLayer3Node::GetType(c.heading, &t), S_OK);
        EXPECT_EQ(t, c.expected) << c.heading;
    }
}

// Setting the same parent again succeeds without a message, and both forms of null are refused. A
// different parent is accepted and announced once.
TEST_F(Layer3Test, ParentIsSetOnceAndCannotBeCleared)
{
    CLayer3Node* node = AddNode3(pppNode, LAYER_3_IP);
    CLayer2Node* parent = nullptr;
    node->GetParent(&parent);
    EXPECT_EQ(parent, pppNode);
    m_log->Clear();
    EXPECT_EQ(node->SetParent(&pppNode), S_OK);
    EXPECT_EQ(m_log->Count(MT_DATA_LAYER3_NODE_PARENT_CHANGED), 0);
    CLayer2Node* null = nullptr;
    EXPECT_EQ(node->SetParent(&null), E_POINTER);
    EXPECT_EQ(node->SetParent(nullptr), E_POINTER);
    EXPECT_EQ(node->SetParent(&ethNode), S_OK);
    EXPECT_EQ(m_log->Count(MT_DATA_LAYER3_NODE_PARENT_CHANGED, node), 1);
}

// Cable numbers run from 1 to 65279, and each limit is checked against the other one already
// stored, so the order of the calls matters.
TEST_F(Layer3Test, AppleTalkRanges)
{
    auto* at = AddNode3<CAppleTalkNode>(pppNode, LAYER_3_APPLETALK);
    // The end goes first: with 10 stored, a start of 20 is refused as out of order, while a start
    // of 10 is allowed because both limits may be equal.
    EXPECT_EQ(at->SetCableRangeEnd(10), S_OK);
    EXPECT_EQ(at->SetCableRangeStart(20), E_APPLETALK_CABLE_RANGE_ORDER);
    EXPECT_EQ(at->SetCableRangeStart(10), S_OK);
    for (int bad : {0, 65280})
        EXPECT_EQ(at->SetCableRangeStart(bad), E_APPLETALK_CABLE_RANGE) << bad;
    EXPECT_EQ(at->SetCableRangeEnd(65279), S_OK);
    EXPECT_EQ(at->SetCableRangeStart(65279), S_OK);
    // The start is now 65279, so an end of 5 would lie below it.
    EXPECT_EQ(at->SetCableRangeEnd(5), E_APPLETALK_CABLE_RANGE_ORDER);
    EXPECT_EQ(at->SetARAPNetworkNumber(0), E_INVALIDARG);

    m_log->Clear();
    EXPECT_EQ(at->SetZoneName(""), E_INVALIDARG);
    EXPECT_EQ(at->SetZoneName("Sales"), S_OK);
    EXPECT_EQ(at->SetZoneName("Sales"), S_OK);
    EXPECT_EQ(at->SetZoneName("sales"), S_OK);
    // The repeated name is silent, but the change from Sales to sales counts, as the comparison is
    // case-sensitive: two messages for three accepted calls.
    EXPECT_EQ(m_log->Count(MT_DATA_APPLETALK_NODE_ZONE_NAME_CHANGED, at), 2);
}

// Assignment through the base class reaches the AppleTalk fields and applies the same range checks
// as the setters, so the values already in the target can make part of a copy fail.
TEST_F(Layer3Test, AppleTalkAssignmentGoesThroughTheSetters)
{
    auto* source = AddNode3<CAppleTalkNode>(pppNode, LAYER_3_APPLETALK);
    source->SetCableRangeEnd(200);
    source->SetCableRangeStart(100);
    // A new node has no end yet that could refuse the start of 100, so both limits arrive.
    auto* fresh = AddNode3<CAppleTalkNode>(ethNode, LAYER_3_APPLETALK);
    *static_cast<CLayer3Node*>(fresh) = *source;
    int start = 0, end = 0;
    fresh->GetCableRangeStart(&start);
    fresh->GetCableRangeEnd(&end);
    EXPECT_EQ(start, 100);
    EXPECT_EQ(end, 200);
    EXPECT_TRUE(*fresh == *source);

    // The start is assigned before the end. 100 is above the old end of 20 and is refused, so 10
    // stays; then 200 is accepted as the end. The result is the mix 10 to 200, which is not equal
    // to the source.
    auto* narrow = AddNode3<CAppleTalkNode>(ethNode, LAYER_3_APPLETALK);
    narrow->SetCableRangeEnd(20);
    narrow->SetCableRangeStart(10);
    *static_cast<CLayer3Node*>(narrow) = *source;
    narrow->GetCableRangeStart(&start);
    narrow->GetCableRangeEnd(&end);
    EXPECT_EQ(start, 10);  // 100 refused against the end 20
    EXPECT_EQ(end, 200);
    EXPECT_FALSE(*narrow == *source);
}

// Follows one node from its empty state through its address sources. These are views of a single
// stored source, so switching one on replaces the one before.
TEST_F(Layer3Test, NewIPNodeAndItsSources)
{
    auto* ip = AddNode3<CIPNode>(ethNode, LAYER_3_IP);
    using View = HRESULT (CIPNode::*)(int*);
    // No source is chosen on a new node, so even the view for having no address reads 0. Each x
    // starts at 1 to show that the getter writes it.
    for (View v : {&CIPNode::GetDHCPEnabled, &CIPNode::GetStaticEnabled, &CIPNode::GetIPNegotiatedEnabled,
                   &CIPNode::GetNoIPAddress}) {
        int x = 1;
        (ip->*v)(&x);
        EXPECT_EQ(x, 0);
    }
    INTERFACE_TYPE type = INTERFACE_SERIAL;
    int number = 5;
    ip->GetIPUnnumbered(&type, &number);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(number, 0);
    // A node with neither address nor mask passes validation.
    EXPECT_EQ(ip->ValidateIPNetwork(), S_OK);

    m_log->Clear();
    // The three refused calls must not send anything: the log, cleared just before, ends up with
    // the messages of the first successful call only, mask before address. The repeated pair adds
    // none.
    EXPECT_EQ(ip->SetIPNetwork("10.0.0.1", ""), E_INVALIDARG);
    EXPECT_EQ(ip->SetIPNetwork(nullptr, "255.0.0.0"), E_POINTER);
    EXPECT_EQ(ip->SetIPNetwork("10.0.0.1\n", "255.0.0.0"), E_INVALIDARG);
    EXPECT_EQ(ip->SetIPNetwork("10.0.0.1", "255.0.0.0"), S_OK);
    EXPECT_EQ(ip->SetIPNetwork("10.0.0.1", "255.0.0.0"), S_OK);
    EXPECT_EQ(m_log->Messages(),
              (std::vector<DWORD>{MT_DATA_IP_NODE_SUBNET_MASK_CHANGED, MT_DATA_IP_NODE_IP_ADDRESS_CHANGED}));

    m_log->Clear();
    ip->SetStaticEnabled(1);
    // Switching off a source that is not the current one changes nothing and sends no message, so
    // static stays on with a single message.
    ip->SetIPNegotiatedEnabled(0);
    int v = 0;
    ip->GetStaticEnabled(&v);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(m_log->Messages(), std::vector<DWORD>{MT_DATA_IP_NODE_STATIC_ENABLED_CHANGED});

    m_log->Clear();
    ip->SetDHCPEnabled(1);
    ip->SetDHCPEnabled(0);  // re-announces, the source stays DHCP
    ip->GetDHCPEnabled(&v);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(m_log->Count(MT_DATA_IP_NODE_DHCP_ENABLED_CHANGED), 2);

    // Unnumbered: same pair again leaves a later source in place.
    EXPECT_EQ(ip->SetIPUnnumbered(INTERFACE_ETHERNET, -1), E_INVALIDARG);
    EXPECT_EQ(ip->SetIPUnnumbered(static_cast<INTERFACE_TYPE>(13), 0), E_INVALIDARG);
    // After this call static is chosen again, and the second call with the same pair returns S_OK
    // without taking the source back from static.
    EXPECT_EQ(ip->SetIPUnnumbered(INTERFACE_ETHERNET, 0), S_OK);
    ip->GetIPUnnumbered(&type, &number);
    EXPECT_EQ(type, INTERFACE_ETHERNET);
    ip->SetStaticEnabled(1);
    EXPECT_EQ(ip->SetIPUnnumbered(INTERFACE_ETHERNET, 0), S_OK);
    ip->GetStaticEnabled(&v);
    EXPECT_EQ(v, 1);

    // The pool can be switched on, never off.
    ip->SetIPPoolEnabled(1);
    ip->SetIPPoolEnabled(0);
    ip->GetIPPoolEnabled(&v);
    EXPECT_EQ(v, 1);

}

TEST_F(Layer3Test, ValidationOfAddressAndMask)
{
    struct Case {
        const char* address;
        const char* mask;
        HRESULT expected;
    };
    const Case cases[] = {
        {"10.1.2.3", "255.255.0.0", S_OK},
        {"10.1.2.3", "255.0.255.0", E_IP_MASK_INVALID},
        {"10.1.2.0", "255.0.255.0", E_IP_ADDRESS_AND_MASK_INVALID},
        {"10.1.2.255", "255.255.255.0", E_IP_ADDRESS_INVALID},
        {"300.1.2.3", "255.255.255.0", E_IP_ADDRESS_INVALID},
    };
    for (const Case& c : cases) {
        auto* ip = AddNode3<CIPNode>(pppNode, LAYER_3_IP);
        ASSERT_EQ(ip->SetIPNetwork(c.address, c.mask), S_OK);
        EXPECT_EQ(ip->ValidateIPNetwork(), c.expected) << c.address << " " << c.mask;
    }
}

// SetIPNetwork refuses an empty mask, so this state is reached by reading a file section that has
// an address but no mask.
TEST_F(Layer3Test, AnEmptyMaskMeansTheClassMask)
{
    CIniFile file(Path("model.cfg").c_str());
    const char* section = "IP Node(0)LAYER_2_PPP(0)Serial interface(1)";
    int done = 0;
    file.WriteString(&done, section, "IPAddress", "10.1.2.3");
    file.WriteInt(&done, section, "Type", LAYER_3_IP);
    auto* ip = AddNode3<CIPNode>(pppNode, LAYER_3_IP);
    CFG_TYPE kind = CFG_ROUTER_DATA;
    ASSERT_EQ(ip->ReadConfigFile(file, section, kind), S_OK);
    CIPNetwork network;
    ASSERT_EQ(ip->GetIPNetwork(&network), S_OK);
    char mask[16] = {};
    network.GetSubnetMask(mask, sizeof mask);
    // 10 lies in class A, whose mask is 255.0.0.0.
    EXPECT_STREQ(mask, "255.0.0.0");
    EXPECT_EQ(ip->ValidateIPNetwork(), S_OK);
    ip->BlankIPAddress();
    // The x makes sure that the empty text comes from the getter and not from the initial buffer.
    char address[16] = "x";
    ip->GetIPAddress(address, sizeof address);
    EXPECT_STREQ(address, "");
}

// The comparison with the network of the PC applies only to a node on the interface through which
// the PC is connected.
TEST_F(Layer3Test, TheNodeOnThePCsInterfaceMustLieInThePCsNetwork)
{
    CHostPC* pc = nullptr;
    ASSERT_EQ(CHostPC::Instance(&pc), S_OK);
    ASSERT_NE(pc, nullptr);
    CIPNetwork* pcNetwork = nullptr;
    ASSERT_EQ(pc->GetIPNetwork(&pcNetwork), S_OK);
    pcNetwork->SetIpNetwork("192.168.5.20", "255.255.255.0");

    auto* lan = AddNode3<CIPNode>(ethNode, LAYER_3_IP);
    ASSERT_EQ(lan->SetIPNetwork("10.0.0.1", "255.0.0.0"), S_OK);
    EXPECT_EQ(lan->ValidateIPNetwork(), S_OK);  // the PC is not connected through it yet

    CCurrentConnection* connection = nullptr;
    ASSERT_EQ(m_root->GetCurrentConnection(&connection), S_OK);
    ASSERT_EQ(connection->SetConnectedInterface(eth), S_OK);
    EXPECT_EQ(lan->ValidateIPNetwork(), E_IP_NOT_IN_PC_NETWORK);
    ASSERT_EQ(lan->SetIPNetwork("192.168.5.1", "255.255.255.0"), S_OK);
    EXPECT_EQ(lan->ValidateIPNetwork(), S_OK);

    auto* wan = AddNode3<CIPNode>(pppNode, LAYER_3_IP);
    ASSERT_EQ(wan->SetIPNetwork("172.16.0.1", "255.255.0.0"), S_OK);
    // This node is on serial, not on the connected interface, so an address outside the network of
    // the PC is accepted.
    EXPECT_EQ(wan->ValidateIPNetwork(), S_OK);
}

// Besides its own section, an IP node writes shared sections whose key names depend on its parent:
// E1 for Ethernet interface 1, ISP for the destination type of the PPP node.
TEST_F(Layer3Test, IPFileKeysForLANAndWAN)
{
    CInterface* eth1 = AddInterface(INTERFACE_ETHERNET, 1);
    CLayer2Node* node1 = AddNode(eth1, LAYER_2_ETHERNET);
    auto* lan = AddNode3<CIPNode>(node1, LAYER_3_IP);
    lan->SetIPNetwork("192.168.1.1", "255.255.255.0");
    lan->SetDHCPServerEnabled(1);
    lan->SetStaticEnabled(1);
    // The destination type must be set before saving and stay the same for reading, since it picks
    // the ISP ending of the WAN keys.
    pppNode->SetDestinationType(DEST_ISP);
    auto* wan = AddNode3<CIPNode>(pppNode, LAYER_3_IP);
    wan->SetIPNetwork("172.16.0.1", "255.255.0.0");
    wan->SetIPNegotiatedEnabled(1);

    CIniFile file(Path("ip.cfg").c_str());
    const char* lanSection = "IP Node(0)LAYER_2_ETHERNET(0)Ethernet interface(1)";
    const char* wanSection = "IP Node(0)LAYER_2_PPP(0)Serial interface(2)";
    ASSERT_EQ(lan->SaveConfigFile(file, lanSection), S_OK);
    ASSERT_EQ(wan->SaveConfigFile(file, wanSection), S_OK);
    char text[64] = {};
    file.ReadString(text, "Local LAN Ethernet1 Settings", "LANIPAddressE1", "", sizeof text);
    EXPECT_STREQ(text, "192.168.1.1");
    int v = 0;
    // The default of -1 cannot be mistaken for a stored value, so a missing key fails the check.
    file.ReadInt(&v, "DHCP Server in Router", "SetRouterAsDHCPServerOnE1", -1);
    EXPECT_EQ(v, 1);
    file.ReadString(text, "Remote Network Interface Settings", "WANIPAddressISP", "", sizeof text);
    EXPECT_STREQ(text, "172.16.0.1");
    // This key holds the number of the address source, not just an on or off flag.
    file.ReadInt(&v, "Remote Network Interface Settings", "AutomaticWANIPAddressDiscoverISP", -1);
    EXPECT_EQ(v, IP_ADDRESS_SOURCE_NEGOTIATED);

    CFG_TYPE kind = CFG_BOTH;
    // The new node hangs below the same parent as the saved one, so it looks up the same keys.
    auto* lanBack = AddNode3<CIPNode>(node1, LAYER_3_IP);
    ASSERT_EQ(lanBack->ReadConfigFile(file, lanSection, kind), S_OK);
    EXPECT_TRUE(*lanBack == *lan);
    auto* wanBack = AddNode3<CIPNode>(pppNode, LAYER_3_IP);
    ASSERT_EQ(wanBack->ReadConfigFile(file, wanSection, kind), S_OK);
    EXPECT_TRUE(*wanBack == *wan);
    // An Ethernet node's section must name Ethernet interface 0 or 1.
    EXPECT_EQ(AddNode3<CIPNode>(node1, LAYER_3_IP)->ReadConfigFile(file, "IP Node(0)x", kind), E_FAIL);
}

// The file has no section for the node itself; in this format the values come from the shared WAN
// keys chosen by the destination type.
TEST_F(Layer3Test, TemplateReadRecordsWhetherTheWANAddressIsNegotiated)
{
    CIniFile file(Path("template.cfg").c_str());
    int done = 0;
    file.WriteInt(&done, "Remote Network Interface Settings", "AutomaticWANIPAddressDiscoverRCN",
                  IP_ADDRESS_SOURCE_STATIC);
    file.WriteString(&done, "Remote Network Interface Settings", "WANIPAddressRCN", "172.20.0.1");
    CKVTSettings* flags = nullptr;
    ASSERT_EQ(m_root->GetKVTSettings(&flags), S_OK);
    // The flag starts at 1, the opposite of what the static source in the file implies, so the 0
    // read below shows that reading the node has updated the settings.
    flags->SetWANIPAddressNegotiatedRCN(1);
    pppNode->SetDestinationType(DEST_RCN);
    auto* ip = AddNode3<CIPNode>(pppNode, LAYER_3_IP);
    CFG_TYPE kind = CFG_2_3_FORMAT;
    ASSERT_EQ(ip->ReadConfigFile(file, "IP Node(0)LAYER_2_PPP(0)Serial interface(0)", kind), S_OK);
    int negotiated = 1;
    flags->GetWANIPAddressNegotiatedRCN(&negotiated);
    EXPECT_EQ(negotiated, 0);
    char address[16] = {};
    ip->GetIPAddress(address, sizeof address);
    EXPECT_STREQ(address, "172.20.0.1");
}

// Assignment, copy construction and the archive must each yield a node equal to its source. The
// parent takes no part in the comparison: the copies below pppNode equal originals below ethNode.
TEST_F(Layer3Test, CopiesAndArchiveKeepEverything)
{
    auto* ip = AddNode3<CIPNode>(ethNode, LAYER_3_IP);
    ip->SetIPNetwork("192.168.1.1", "255.255.255.0");
    ip->SetStaticEnabled(1);
    ip->SetDHCPServerEnabled(1);
    auto* at = AddNode3<CAppleTalkNode>(ethNode, LAYER_3_APPLETALK);
    // Only the end of the range is set, so the archive also has to carry a range that is half
    // filled.
    at->SetCableRangeEnd(9);
    at->SetZoneName("Lab");

    auto* copy = AddNode3<CIPNode>(pppNode, LAYER_3_IP);
    *static_cast<CLayer3Node*>(copy) = *ip;
    char address[16] = {};
    copy->GetIPAddress(address, sizeof address);
    EXPECT_STREQ(address, "192.168.1.1");
    EXPECT_TRUE(*copy == *ip);
    CIPNode member(*ip);
    EXPECT_TRUE(member == *ip);

    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    // The archive is a plain sequence, so the nodes must be read back in the order in which they
    // were written, IP before AppleTalk.
    out << static_cast<CArchiveObject&>(*ip) << static_cast<CArchiveObject&>(*at);
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    auto* ipBack = AddNode3<CIPNode>(pppNode, LAYER_3_IP);
    auto* atBack = AddNode3<CAppleTalkNode>(pppNode, LAYER_3_APPLETALK);
    in >> static_cast<CArchiveObject&>(*ipBack) >> static_cast<CArchiveObject&>(*atBack);
    EXPECT_TRUE(*ipBack == *ip);
    EXPECT_TRUE(*atBack == *at);
    // A truncated archive is an error, not a crash.
    std::vector<BYTE> cut(out.GetBytes().begin(), out.GetBytes().begin() + 20);
    CArchiver broken;
    ASSERT_EQ(broken.OpenForMemoryIn(cut), S_OK);
    // The restore method is called directly, since the stream operator would not hand back its
    // result code.
    EXPECT_EQ(AddNode3<CIPNode>(pppNode, LAYER_3_IP)->OnRestoreFromArchive(broken), E_FAIL);
}

}  // namespace
