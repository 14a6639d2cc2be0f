/*
 * Exercises the layer-2 nodes of the router model, from the generic node to the PPP, Frame Relay
 * and Ethernet ones, in a tree where a root holds interfaces, interfaces hold layer-2 nodes and
 * those hold layer-3 nodes. Tests hang nodes on the fixture's interfaces, call setters, and judge
 * the result by return codes, getters and the messages gathered in m_log. The log also receives
 * messages from creating nodes, so tests clear it before the step whose messages they count. The
 * file tests save a node under a section named by its heading, or write the keys by hand, then
 * read them into a new node, because a refused read may leave its target half filled.
 */
#include "Devstore/AppleTalkNode.h"
#include "Devstore/DataMessages.h"
#include "Devstore/EthernetNode.h"
#include "Devstore/FrameRelayNode.h"
#include "Devstore/IPNode.h"
#include "Devstore/PPPNode.h"

#include "NodeTestSupport.h"

namespace {

using node_test::ModelTest;

// Two interfaces of different kinds let a test copy or read a node into another parent than the
// one it came from.
class Layer2Test : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        serial = AddInterface(INTERFACE_SERIAL, 0);
        bri = AddInterface(INTERFACE_BRI, 0);
    }
    // These are borrowed pointers. A test that releases an interface through m_root must not
    // dereference the member afterwards, since it still holds the old address.
    CInterface* serial = nullptr;
    CInterface* bri = nullptr;
};

TEST_F(Layer2Test, FactoryAndHeadings)
{
    CRouterData* root = m_pRoot;
    // The non-null marker proves that a failing factory call writes null to the output instead of
    // leaving it alone.
    CLayer2Node* node = reinterpret_cast<CLayer2Node*>(0x1);
    for (LAYER_2_TYPE t : {LAYER_2_UNKNOWN, static_cast<LAYER_2_TYPE>(6)}) {
        EXPECT_EQ(CLayer2Node::InstantiateLayer2Node(&root, t, &node), E_FAIL);
        EXPECT_EQ(node, nullptr);
    }
    m_log->Clear();
    ASSERT_EQ(CLayer2Node::InstantiateLayer2Node(&root, LAYER_2_HDLC, &node), S_OK);
    // This node comes straight from the factory and was never added to an interface, so the test
    // has to own and delete it.
    std::unique_ptr<CLayer2Node> owned(node);
    LAYER_2_TYPE type = LAYER_2_UNKNOWN;
    node->GetType(&type);
    EXPECT_EQ(type, LAYER_2_HDLC);
    EXPECT_EQ(m_log->Count(MT_DATA_LAYER2_NODE_TYPE_CHANGED, node), 1);

    struct Case {
        const char* heading;
        LAYER_2_TYPE expected;
    };
    // The type is taken from the start of the heading; the index and the parent's name after it do
    // not matter, and may be absent. A heading that names no layer-2 type still returns S_OK, so a
    // caller has to check for LAYER_2_UNKNOWN and not rely on the return code.
    const Case cases[] = {
        {"LAYER_2_FRAME_RELAY(0)Serial interface(1)", LAYER_2_FRAME_RELAY},
        {"LAYER_2_PPP(3)BRI interface(0)", LAYER_2_PPP},
        {"LAYER_2_ETHERNET", LAYER_2_ETHERNET},
        {"IP Node", LAYER_2_UNKNOWN},
    };
    for (const Case& c : cases) {
        LAYER_2_TYPE t = LAYER_2_UNKNOWN;
        EXPECT_EQ(CLayer2Node::GetType(c.heading, &t), S_OK);
        EXPECT_EQ(t, c.expected) << c.heading;
    }
    char heading[16] = {};
    EXPECT_EQ(node->GetConfigHeading(heading, sizeof heading), S_OK);
    EXPECT_STREQ(heading, "LAYER_2_HDLC");
    // LAYER_2_HDLC has 12 characters and needs 13 bytes with its terminator. A size of 12 is
    // therefore one too small and is refused rather than truncated.
    EXPECT_EQ(node->GetConfigHeading(heading, 12), E_INVALIDARG);
}

TEST_F(Layer2Test, NewNodeDefaults)
{
    CLayer2Node* node = AddNode(serial, LAYER_2_HDLC);
    // The starting values here and below differ from the expected defaults, so a getter that wrote
    // nothing would fail the test.
    int up = 0, down = 0, sub = 0, number = 0, valid = 0;
    DEST_TYPE dest = DEST_ISP;
    RCN_TYPE rcn = RCN_UNKNOWN;
    node->GetDelayBackupUp(&up);
    node->GetDelayBackupDown(&down);
    node->GetSubinterfaceNumber(&sub);
    node->GetNodeNumber(&number);
    node->GetLayer2Valid(&valid);
    node->GetDestinationType(&dest);
    node->GetRCNType(&rcn);
    EXPECT_EQ(up, 5);
    EXPECT_EQ(down, 60);
    EXPECT_EQ(sub, -1);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(dest, DEST_NONE);
    EXPECT_EQ(rcn, RCN_EXISTING_NETWORK);
    // An empty name and one containing a bar are bad values, while a null pointer has its own
    // error code.
    EXPECT_EQ(node->SetDestinationName(""), E_INVALIDARG);
    EXPECT_EQ(node->SetDestinationName("far|end"), E_INVALIDARG);
    EXPECT_EQ(node->SetDestinationName(nullptr), E_POINTER);
    // A configuration file reads back 127 characters of a name.
    EXPECT_EQ(node->SetDestinationName(std::string(127, 'n').c_str()), S_OK);
    EXPECT_EQ(node->SetDestinationName(std::string(128, 'n').c_str()), E_INVALIDARG);
}

// The node remembers the backup interface by ID and looks it up through the root on each query.
// That is why a released interface gives S_FALSE and null instead of a dangling pointer.
TEST_F(Layer2Test, BackupInterfaceIsAnIdentityResolvedThroughTheRoot)
{
    CLayer2Node* node = AddNode(serial, LAYER_2_PPP);
    CInterface* backup = reinterpret_cast<CInterface*>(0x1);
    EXPECT_EQ(node->GetBackupInterface(&backup), S_FALSE);
    EXPECT_EQ(backup, nullptr);

    m_log->Clear();
    EXPECT_EQ(node->SetBackupInterface(bri), S_OK);
    // Setting the same interface again succeeds but sends no second change message, hence the
    // count of 1.
    EXPECT_EQ(node->SetBackupInterface(bri), S_OK);
    EXPECT_EQ(m_log->Count(MT_DATA_LAYER2_NODE_BACKUP_INTERFACE_CHANGED, node), 1);
    EXPECT_EQ(node->GetBackupInterface(&backup), S_OK);
    EXPECT_EQ(backup, bri);

    // Once the interface is gone the reference resolves to nothing.
    CInterface* gone = bri;
    // The call takes the address of a pointer, so a local copy is passed and the fixture's member
    // is left as it was.
    ASSERT_EQ(m_root->ReleaseInterface(&gone), S_OK);
    EXPECT_EQ(node->GetBackupInterface(&backup), S_FALSE);
    EXPECT_EQ(backup, nullptr);
    long id = 0;
    // Releasing the interface does not clear the stored ID. A non-zero ID thus means that a backup
    // was chosen, not that it still exists; only setting null brings it back to 0.
    node->GetBackupInterfaceID(&id);
    EXPECT_NE(id, 0);
    EXPECT_EQ(node->SetBackupInterface(nullptr), S_OK);
    node->GetBackupInterfaceID(&id);
    EXPECT_EQ(id, 0);
}

TEST_F(Layer2Test, AssignmentRebuildsLayerThreeNodesAndKeepsTheParent)
{
    CLayer2Node* source = AddNode(serial, LAYER_2_HDLC);
    auto* ip = AddNode3<CIPNode>(source, LAYER_3_IP);
    ip->SetStaticEnabled(1);
    AddNode3(source, LAYER_3_NETBIOS);
    AddNode3(source, LAYER_3_APPLETALK);
    source->SetDestinationType(DEST_RCN);
    source->SetDelayBackupUp(9);
    // Set on the source only, so that the check further down can show that assignment leaves this
    // flag behind.
    source->SetSkipTest(1);
    CLayer2Node* target = AddNode(bri, LAYER_2_HDLC);
    // The target starts with a layer-3 node of its own. A count of 3 after the assignment, not 4,
    // shows that the old list is replaced and not appended to.
    AddNode3(target, LAYER_3_IP);

    *target = *source;
    int count = 0;
    target->GetNumberOfLayer3Nodes(&count);
    ASSERT_EQ(count, 3);
    LAYER_3_TYPE types[3];
    for (int i = 0; i < 3; ++i) {
        CLayer3Node* n = nullptr;
        target->GetLayer3Node(i, &n);
        n->GetType(&types[i]);
        // Each rebuilt layer-3 node must point to the target. A parent pointer copied as it stands
        // would lead back into the source's branch of the tree.
        CLayer2Node* parent = nullptr;
        n->GetParent(&parent);
        EXPECT_EQ(parent, target);
    }
    EXPECT_EQ(types[0], LAYER_3_IP);
    EXPECT_EQ(types[1], LAYER_3_NETBIOS);
    EXPECT_EQ(types[2], LAYER_3_APPLETALK);
    CInterface* parent = nullptr;
    target->GetParent(&parent);
    EXPECT_EQ(parent, bri);
    int skip = 1;
    target->GetSkipTest(&skip);
    EXPECT_EQ(skip, 0);
    // The ID is copied along with the values, so after an assignment both nodes carry the same
    // one.
    EXPECT_EQ(ID(target), ID(source));
    EXPECT_TRUE(*target == *source);

    // Skip test, layer-2 valid and parent take no part in the comparison.
    target->SetLayer2Valid(0);
    EXPECT_TRUE(*target == *source);
    // The source still has the default of 60 here, so a value of 1 is enough to make the nodes
    // differ.
    target->SetDelayBackupDown(1);
    EXPECT_FALSE(*target == *source);
}

// The list holds two nodes and index 5 lies beyond it. Releasing by that index fails, but getting
// by it returns S_OK and leaves the output untouched, so callers must set the pointer to null
// first and test it afterwards. A lookup by a missing type also leaves the output alone but does
// report E_FAIL.
TEST_F(Layer2Test, LayerThreeListBounds)
{
    CLayer2Node* node = AddNode(serial, LAYER_2_HDLC);
    CLayer3Node* a = AddNode3(node, LAYER_3_IP);
    AddNode3(node, LAYER_3_NETBIOS);
    CLayer3Node* out = reinterpret_cast<CLayer3Node*>(0x1);
    EXPECT_EQ(node->ReleaseLayer3Node(5), E_FAIL);
    EXPECT_EQ(node->GetLayer3Node(5, &out), S_OK);
    EXPECT_EQ(out, reinterpret_cast<CLayer3Node*>(0x1));
    EXPECT_EQ(node->GetLayer3Node(&out, LAYER_3_APPLETALK), E_FAIL);
    EXPECT_EQ(out, reinterpret_cast<CLayer3Node*>(0x1));
    EXPECT_EQ(node->GetLayer3Node(&out, LAYER_3_NETBIOS), S_OK);
    EXPECT_EQ(node->GetLayer3NodeByID(ID(a), &out), S_OK);
    EXPECT_EQ(out, a);
    // The ID has to be saved now, because the node can no longer be asked for it once it is
    // released.
    long id = ID(a);
    EXPECT_EQ(node->ReleaseLayer3Node(&a), S_OK);
    int count = 0;
    node->GetNumberOfLayer3Nodes(&count);
    EXPECT_EQ(count, 1);
    // An unknown ID gives E_UNEXPECTED, unlike the E_FAIL of a lookup by type.
    EXPECT_EQ(node->GetLayer3NodeByID(id, &out), E_UNEXPECTED);
}

TEST_F(Layer2Test, ConfigFileRecreatesLayerThreeNodes)
{
    CLayer2Node* node = AddNode(serial, LAYER_2_HDLC);
    AddNode3(node, LAYER_3_NETBIOS);
    auto* at = AddNode3<CAppleTalkNode>(node, LAYER_3_APPLETALK);
    at->SetZoneName("Zone");
    node->SetDestinationName("HQ");
    CIniFile file(Path("node.cfg").c_str());
    const char* section = "LAYER_2_HDLC(0)Serial interface(0)";
    ASSERT_EQ(node->SaveConfigFile(file, section), S_OK);
    char item[128] = {};
    int count = 0;
    // A default of -1 tells a missing key from a stored count of 0.
    file.ReadInt(&count, section, "Layer 3 Node List Count", -1);
    EXPECT_EQ(count, 2);
    file.ReadString(item, section, "Layer 3 Node List Item(1)", "", sizeof item);
    // Items count from 0, so the AppleTalk node added second is item 1. Its text is its own
    // heading followed by the whole parent section, giving
    // LAYER_3_APPLETALK(1)LAYER_2_HDLC(0)Serial interface(0), which makes the name unique within
    // the file.
    EXPECT_EQ(std::string(item), std::string("LAYER_3_APPLETALK(1)") + section);

    // The new node sits on the BRI interface although the file names the serial one as parent. The
    // two still compare equal because the parent does not count.
    CLayer2Node* fresh = AddNode(bri, LAYER_2_HDLC);
    CFG_TYPE kind = CFG_ROUTER_DATA;
    ASSERT_EQ(fresh->ReadConfigFile(file, section, kind), S_OK);
    EXPECT_TRUE(*fresh == *node);

    // A type of another class or a name that would break a command is refused.
    int done = 0;
    file.WriteString(&done, section, "Destination Name", "a\tb");
    EXPECT_EQ(AddNode(bri, LAYER_2_HDLC)->ReadConfigFile(file, section, kind), E_FAIL);
    // The good name is restored first, so that the wrong type is the only reason left for the next
    // read to fail.
    file.WriteString(&done, section, "Destination Name", "HQ");
    file.WriteInt(&done, section, "Type", LAYER_2_PPP);
    EXPECT_EQ(AddNode(bri, LAYER_2_HDLC)->ReadConfigFile(file, section, kind), E_FAIL);
    // So is a node without its parent (it could not be written again), or with a huge count.
    file.WriteInt(&done, section, "Type", LAYER_2_HDLC);
    // With name and type put right the same file reads again, which shows that the refusals came
    // from the altered keys.
    ASSERT_EQ(AddNode(bri, LAYER_2_HDLC)->ReadConfigFile(file, section, kind), S_OK);
    // Writing a null value removes the key.
    file.WriteString(&done, section, "ParentID", nullptr);
    EXPECT_EQ(AddNode(bri, LAYER_2_HDLC)->ReadConfigFile(file, section, kind), E_FAIL);
    file.WriteInt(&done, section, "ParentID", static_cast<int>(ID(serial)));
    // This is the largest 32-bit int, while the file lists two items. The reader has to refuse
    // such a count.
    file.WriteInt(&done, section, "Layer 3 Node List Count", 2147483647);
    EXPECT_EQ(AddNode(bri, LAYER_2_HDLC)->ReadConfigFile(file, section, kind), E_FAIL);
}

// ---- PPP ----

TEST_F(Layer2Test, NewPPPNodeAndItsChecks)
{
    auto* ppp = AddNode<CPPPNode>(bri, LAYER_2_PPP);
    // As these values differ from the defaults checked below, each getter must really write its
    // output.
    AUTHENTICATION_TYPE auth = AUTHENTICATION_PAP;
    int multi = 0, callin = 0;
    char text[64] = {};
    ppp->GetAuthenticationType(&auth);
    ppp->GetMultiLink(&multi);
    ppp->GetCallin(&callin);
    EXPECT_EQ(auth, AUTHENTICATION_UNKNOWN);
    EXPECT_EQ(multi, 1);
    EXPECT_EQ(callin, 1);
    ppp->GetLoadThreshold(text, sizeof text);
    EXPECT_STREQ(text, "10");
    ppp->GetIdleTimeout(text, sizeof text);
    EXPECT_STREQ(text, "300");

    m_log->Clear();
    // The values 0 and 6 lie just outside the accepted range. The valid type is then set twice to
    // show that only a real change sends a message.
    EXPECT_EQ(ppp->SetAuthenticationType(static_cast<AUTHENTICATION_TYPE>(0)), E_INVALIDARG);
    EXPECT_EQ(ppp->SetAuthenticationType(static_cast<AUTHENTICATION_TYPE>(6)), E_INVALIDARG);
    EXPECT_EQ(ppp->SetAuthenticationType(AUTHENTICATION_PAP_CHAP), S_OK);
    EXPECT_EQ(ppp->SetAuthenticationType(AUTHENTICATION_PAP_CHAP), S_OK);
    EXPECT_EQ(m_log->Count(MT_DATA_PPP_NODE_AUTHENTICATION_TYPE_CHANGED, ppp), 1);

    using Setter = HRESULT (CPPPNode::*)(const char*);
    // Pointers to members let one loop run the different setters over the same kind of case.
    struct Case {
        Setter set;
        const char* value;
        HRESULT expected;
    };
    // Secrets may be empty but may not hold a bar or a control character; user names also refuse
    // spaces. Phone numbers allow the usual punctuation and report E_INVALIDARG, where the other
    // setters report E_FAIL. Numeric values are kept as text and must be all digits, so 0123
    // passes with its leading zero and 12a does not.
    const Case cases[] = {
        {&CPPPNode::SetCHAPSecret, "", S_OK},
        {&CPPPNode::SetCHAPSecret, "s3cret", S_OK},
        {&CPPPNode::SetCHAPSecret, "sec|ret", E_FAIL},
        {&CPPPNode::SetPAPPassword, "pa\x01ss", E_FAIL},
        {&CPPPNode::SetUserName, "alice", S_OK},
        {&CPPPNode::SetUserName, "al ice", E_FAIL},
        {&CPPPNode::SetUserName, "al|ice", E_FAIL},
        {&CPPPNode::SetUserName, "al\nice", E_FAIL},
        {&CPPPNode::SetCentralName, "hq*", E_FAIL},
        {&CPPPNode::SetPhoneNumber1, "(555) 123-4567", S_OK},
        {&CPPPNode::SetPhoneNumber1, "555;reload", E_INVALIDARG},
        {&CPPPNode::SetPhoneNumber2, "", S_OK},
        {&CPPPNode::SetLoadThreshold, "12a", E_FAIL},
        {&CPPPNode::SetHoldQueue, "0123", S_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ((ppp->*c.set)(c.value), c.expected) << c.value;
    EXPECT_EQ(ppp->SetUserName(nullptr), E_POINTER);
    // The refused 12a must have left the default in place.
    ppp->GetLoadThreshold(text, sizeof text);
    EXPECT_STREQ(text, "10");
    m_log->Clear();
    // The last accepted secret in the table was this same one, since the attempt with a bar was
    // refused. Setting it again is no change and sends nothing.
    EXPECT_EQ(ppp->SetCHAPSecret("s3cret"), S_OK);
    EXPECT_EQ(m_log->Count(MT_DATA_PPP_NODE_CHAP_SECRET_CHANGED), 0);
    EXPECT_EQ(ppp->SetIdleTimeout("60"), S_OK);
    EXPECT_TRUE(m_log->Messages().empty());  // the dialer values send nothing

    // A last argument of 1 returns only the digits, and 0 returns the number as it was entered.
    // The refused 555;reload has not replaced it.
    EXPECT_EQ(ppp->GetPhoneNumber1(text, sizeof text, 1), S_OK);
    EXPECT_STREQ(text, "5551234567");
    EXPECT_EQ(ppp->GetPhoneNumber1(text, sizeof text, 0), S_OK);
    EXPECT_STREQ(text, "(555) 123-4567");
}

TEST_F(Layer2Test, PPPComparisonAndAssignment)
{
    auto* a = AddNode<CPPPNode>(bri, LAYER_2_PPP);
    a->SetUserName("alice");
    a->SetCallin(0);
    CPPPNode b(*a);  // member-wise: everything, callin included
    EXPECT_TRUE(b == *a);
    int callin = 1;
    b.GetCallin(&callin);
    EXPECT_EQ(callin, 0);

    b.SetCallin(1);
    b.SetHoldQueue("99");
    EXPECT_TRUE(b == *a);  // callin and dialer values take no part
    b.SetMultiLink(0);
    EXPECT_FALSE(b == *a);

    auto* target = AddNode<CPPPNode>(serial, LAYER_2_PPP);
    // The cast selects the base class's assignment operator. The user name still arrives, so the
    // call reaches the PPP part, while the target's callin stays at its default of 1 although the
    // source has 0.
    static_cast<CLayer2Node&>(*target) = *a;  // typed: callin is not copied
    target->GetCallin(&callin);
    EXPECT_EQ(callin, 1);
    char user[64] = {};
    target->GetUserName(user, sizeof user);
    EXPECT_STREQ(user, "alice");
}

// PPP values go into sections shared by the whole file, so the suffix chosen by the destination is
// what keeps the nodes apart. Both backup destinations use the same suffix and therefore the same
// keys.
TEST_F(Layer2Test, PPPFileKeysFollowTheDestination)
{
    struct Case {
        DEST_TYPE dest;
        const char* suffix;
        const char* phone1;
        const char* phone2;
    };
    const Case cases[] = {
        {DEST_NONE, "", "", ""},
        {DEST_ISP, "ISP", "ISP1", "ISP2"},
        {DEST_RCN, "RCN", "RCN1", "RCN2"},
        {DEST_BACKUP_ISP, "ISDNBackup", "ISDNBackup1", "ISDNBackup2"},
        {DEST_BACKUP_RCN, "ISDNBackup", "ISDNBackup1", "ISDNBackup2"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Every case gets its own file, so that keys left by an earlier destination cannot satisfy
        // a later check.
        std::string name = "ppp" + std::to_string(n++) + ".cfg";
        CIniFile file(Path(name).c_str());
        auto* ppp = AddNode<CPPPNode>(bri, LAYER_2_PPP);
        ppp->SetDestinationType(c.dest);
        ppp->SetUserName("alice");
        ppp->SetPAPPassword("Pap-Secret-1");
        ppp->SetCentralName("hq");
        ppp->SetPhoneNumber1("5551");
        ppp->SetPhoneNumber2("5552");
        ppp->SetIdleTimeout("120");
        ASSERT_EQ(ppp->SaveConfigFile(file, "LAYER_2_PPP(0)BRI interface(0)"), S_OK);
        char text[1024] = {};
        // The marker returned for a missing key tells it from an empty value. The buffer is reused
        // by each call, so the result is handed back as a copy.
        auto read = [&](const char* section, std::string key) {
            file.ReadString(text, section, key.c_str(), "<none>", sizeof text);
            return std::string(text);
        };
        EXPECT_EQ(read("PPP Settings", std::string("UserName") + c.suffix), "alice") << c.dest;
        EXPECT_EQ(read("PPP Settings", std::string("CentralRouter") + c.suffix), "hq");
        EXPECT_EQ(read("ISDN Settings", std::string("IdleTimeout") + c.suffix), "120");
        // The hold queue is not set in this test, so the file must contain its default of 10.
        EXPECT_EQ(read("ISDN Settings", std::string("HoldQueue") + c.suffix), "10");
        EXPECT_EQ(read("Remote Phone", std::string("RemotePhoneNumber") + c.phone2), "5552");
        // Without a destination both phone numbers go to the plain RemotePhoneNumber key, where
        // the second one, 5552, is what remains. The first can be read back only when the keys
        // carry the digits 1 and 2.
        if (c.dest != DEST_NONE) {
            EXPECT_EQ(read("Remote Phone", std::string("RemotePhoneNumber") + c.phone1), "5551");
        }
        // The password is never in clear, and the CHAP secret is not written.
        std::string stored = read("PPP Settings", std::string("Password") + c.suffix);
        EXPECT_NE(stored, "<none>");
        EXPECT_TRUE(platform::IsProtected(stored));
        // Searching the raw text also covers the case of the password turning up under some other
        // key.
        EXPECT_EQ(FileText(name).find("Pap-Secret-1"), std::string::npos);
    }
    auto* bad = AddNode<CPPPNode>(bri, LAYER_2_PPP);
    // No key suffix belongs to destination 6, and saving such a node fails.
    bad->SetDestinationType(static_cast<DEST_TYPE>(6));
    CIniFile file(Path("bad.cfg").c_str());
    EXPECT_EQ(bad->SaveConfigFile(file, "LAYER_2_PPP(0)X"), E_FAIL);
}

// The file is written by hand with a clear-text password, as a template would hold it. A password
// that is not in protected form is taken as it stands, and it fills the PAP password and the CHAP
// secret alike.
TEST_F(Layer2Test, PPPTemplateReadTakesThePasswordForBothSecrets)
{
    CIniFile file(Path("template.cfg").c_str());
    const char* section = "LAYER_2_PPP(0)BRI interface(0)";
    int done = 0;
    file.WriteInt(&done, section, "Destination Type", DEST_RCN);
    file.WriteInt(&done, section, "Type", LAYER_2_PPP);
    file.WriteInt(&done, section, "ParentID", static_cast<int>(ID(bri)));
    file.WriteString(&done, "PPP Settings", "UserNameRCN", "bob");
    file.WriteString(&done, "PPP Settings", "PasswordRCN", "plain-pw");
    // A dialer value that is not numeric is skipped and the read still succeeds, whereas a bad
    // user name or password makes the whole read fail.
    file.WriteString(&done, "ISDN Settings", "LoadThresholdRCN", "x9");
    file.WriteString(&done, "ISDN Settings", "HoldQueueRCN", "7");
    auto* ppp = AddNode<CPPPNode>(bri, LAYER_2_PPP);
    CFG_TYPE kind = CFG_BOTH;
    ASSERT_EQ(ppp->ReadConfigFile(file, section, kind), S_OK);
    char text[64] = {};
    ppp->GetPAPPassword(text, sizeof text);
    EXPECT_STREQ(text, "plain-pw");
    ppp->GetCHAPSecret(text, sizeof text);
    EXPECT_STREQ(text, "plain-pw");
    ppp->GetUserName(text, sizeof text);
    EXPECT_STREQ(text, "bob");
    ppp->GetLoadThreshold(text, sizeof text);
    EXPECT_STREQ(text, "10");  // not numeric: the old value stays
    ppp->GetHoldQueue(text, sizeof text);
    EXPECT_STREQ(text, "7");

    // Values from a file pass the setters' checks.
    file.WriteString(&done, "PPP Settings", "UserNameRCN", "bob|x");
    EXPECT_EQ(AddNode<CPPPNode>(bri, LAYER_2_PPP)->ReadConfigFile(file, section, kind), E_FAIL);
    file.WriteString(&done, "PPP Settings", "UserNameRCN", "bob");
    file.WriteString(&done, "PPP Settings", "PasswordRCN", "pw\x7f");
    EXPECT_EQ(AddNode<CPPPNode>(bri, LAYER_2_PPP)->ReadConfigFile(file, section, kind), E_FAIL);
    file.WriteInt(&done, section, "Destination Type", 9);
    EXPECT_EQ(AddNode<CPPPNode>(bri, LAYER_2_PPP)->ReadConfigFile(file, section, kind), E_FAIL);
}

// ---- Frame Relay and Ethernet ----

TEST_F(Layer2Test, FrameRelayValues)
{
    auto* fr = AddNode<CFrameRelayNode>(serial, LAYER_2_FRAME_RELAY);
    // The accepted range is 16 to 1007 inclusive; these two values lie one step outside it and the
    // next two calls set its ends.
    for (int bad : {15, 1008})
        EXPECT_EQ(fr->SetDLCI(bad), E_INVALIDARG) << bad;
    EXPECT_EQ(fr->SetDLCI(16), S_OK);
    EXPECT_EQ(fr->SetDLCI(1007), S_OK);
    m_log->Clear();
    fr->SetDLCI(100);
    fr->SetDLCI(100);
    EXPECT_EQ(m_log->Count(MT_DATA_FRAME_RELAY_NODE_DLCI_CHANGED, fr), 1);
    EXPECT_EQ(fr->SetLMIType(static_cast<LMI_TYPE>(0)), E_INVALIDARG);
    EXPECT_EQ(fr->SetLMIType(static_cast<LMI_TYPE>(6)), E_INVALIDARG);
    EXPECT_EQ(fr->SetLMIType(LMI_TYPE_5), S_OK);
    // Negative values are refused, but the flag is not limited to 0 and 1.
    EXPECT_EQ(fr->SetDLCIValid(-1), E_INVALIDARG);
    EXPECT_EQ(fr->SetDLCIValid(7), S_OK);

    // Without an IP node beneath it the call returns S_OK and does not touch the buffer, so the
    // caller must fill it beforehand to notice that there is no address.
    char buf[16] = "keep";
    EXPECT_EQ(fr->GetMapIPAddress(buf, sizeof buf), S_OK);
    EXPECT_STREQ(buf, "keep");
    // The mapped address is not stored in the Frame Relay node; it is read from the IP node below
    // it.
    auto* ip = AddNode3<CIPNode>(fr, LAYER_3_IP);
    ip->SetIPNetwork("10.0.0.1", "255.0.0.0");
    EXPECT_EQ(fr->GetMapIPAddress(buf, sizeof buf), S_OK);
    EXPECT_STREQ(buf, "10.0.0.1");

    // The node's own copy keeps DLCI and LMI type but not the active flag; copying the interface
    // goes through the typed assignment, which copies the layer-2 part only.
    CFrameRelayNode copy(*fr);
    // Both start with values other than the expected ones, so the checks cannot pass on untouched
    // variables.
    int dlci = 0, valid = 1;
    copy.GetDLCI(&dlci);
    copy.GetDLCIValid(&valid);
    EXPECT_EQ(dlci, 100);
    EXPECT_EQ(valid, 0);
    CInterface* other = AddInterface(INTERFACE_SERIAL, 3);
    *other = *serial;
    CLayer2Node* node = nullptr;
    other->GetLayer2Node(0, &node);
    // The cast works because copying the interface creates a node of the same class as the
    // source's. The DLCI read here is -1 and not the source's 100.
    dynamic_cast<CFrameRelayNode*>(node)->GetDLCI(&dlci);
    EXPECT_EQ(dlci, -1);
    // The interfaces compare equal although their DLCIs are 100 and -1, so this comparison says
    // nothing about the DLCI.
    EXPECT_TRUE(*other == *serial);
}

TEST_F(Layer2Test, FrameRelayFileKeys)
{
    struct Case {
        DEST_TYPE dest;
        const char* key;
    };
    // Only the ISP and RCN destinations add a suffix here. A backup destination uses the plain
    // key, unlike PPP, which has a suffix for it.
    const Case cases[] = {{DEST_ISP, "DLCINumberISP"}, {DEST_RCN, "DLCINumberRCN"}, {DEST_BACKUP_ISP, "DLCINumber"}};
    int n = 0;
    for (const Case& c : cases) {
        CIniFile file(Path("fr" + std::to_string(n++) + ".cfg").c_str());
        auto* fr = AddNode<CFrameRelayNode>(serial, LAYER_2_FRAME_RELAY);
        fr->SetDestinationType(c.dest);
        fr->SetDLCI(200);
        const char* section = "LAYER_2_FRAME_RELAY(0)Serial interface(0)";
        ASSERT_EQ(fr->SaveConfigFile(file, section), S_OK);
        int dlci = 0;
        // The default of -5 cannot be mistaken for the stored 200 if the key is missing.
        file.ReadInt(&dlci, "FrameRelay Settings", c.key, -5);
        EXPECT_EQ(dlci, 200) << c.key;
        // This node does not know the destination yet. The reader has to take it from the node's
        // section before it can pick the right DLCI key, so that order must be kept.
        auto* back = AddNode<CFrameRelayNode>(serial, LAYER_2_FRAME_RELAY);
        CFG_TYPE kind = CFG_BOTH;
        ASSERT_EQ(back->ReadConfigFile(file, section, kind), S_OK);
        back->GetDLCI(&dlci);
        EXPECT_EQ(dlci, 200);
    }
}

TEST_F(Layer2Test, EthernetMACAddress)
{
    CInterface* eth = AddInterface(INTERFACE_ETHERNET, 0);
    auto* a = AddNode<CEthernetNode>(eth, LAYER_2_ETHERNET);
    EXPECT_EQ(a->SetMACAddress(""), E_INVALIDARG);
    EXPECT_EQ(a->SetMACAddress(nullptr), E_POINTER);
    ASSERT_EQ(a->SetMACAddress("00:0a:95:9d:68:16"), S_OK);
    CEthernetNode b(*a);
    EXPECT_TRUE(b == *a);
    // This is the same address in upper case. The comparison is on the text as entered, so the
    // nodes count as different.
    b.SetMACAddress("00:0A:95:9D:68:16");
    EXPECT_FALSE(b == *a);
    // The typed assignment does not copy an empty address over a set one.
    auto* empty = AddNode<CEthernetNode>(eth, LAYER_2_ETHERNET);
    static_cast<CLayer2Node&>(b) = *empty;
    char mac[32] = {};
    b.GetMACAddress(mac, sizeof mac);
    EXPECT_STREQ(mac, "00:0A:95:9D:68:16");
}

}  // namespace
