/*
 * Checks CInterface and its derived classes: creation by type, field checks, change messages,
 * status reporting, names, the ownership of layer-2 nodes, copying and storage. Most tests build
 * interfaces in the fixture's root with AddInterface, hang nodes below them with AddNode and
 * AddNode3, and read the message log to see what was announced. StatusTest runs on a manual clock,
 * so waiting times cost nothing. ModelRoundTrip fills a root with many kinds of interface and
 * sends it through the configuration file, the archive and plain assignment into a second root,
 * then compares both roots interface by interface.
 */
#include "Devstore/AsyncInterface.h"
#include "Devstore/BRIInterface.h"
#include "Devstore/CSUDSUInterface.h"
#include "Devstore/CableInterface.h"
#include "Devstore/DataMessages.h"
#include "Devstore/E1Interface.h"
#include "Devstore/EthernetNode.h"
#include "Devstore/FrameRelayNode.h"
#include "Devstore/IPNode.h"
#include "Devstore/PPPNode.h"
#include "Devstore/T1Interface.h"
#include "Platform/Clock.h"
#include "Devstore/T1E1Line.h"

#include "NodeTestSupport.h"

#include <typeinfo>

namespace {

using node_test::ModelTest;

// Adds nothing to ModelTest; it gives these tests their own suite name and serves as base for
// StatusTest and ModelRoundTrip.
class InterfaceTest : public ModelTest {};

TEST_F(InterfaceTest, FactoryMakesTheClassOfEachType)
{
    CRouterData* root = m_pRoot;
    // A marker value that is never dereferenced. It tells "left alone" from "set to null": types
    // outside the range leave it as it is, whereas the two types in range that have no class set
    // it to null and answer E_FAIL.
    CInterface* out = reinterpret_cast<CInterface*>(0x1);
    EXPECT_EQ(CInterface::InstantiateInterface(&root, static_cast<INTERFACE_TYPE>(0), &out), E_INVALIDARG);
    EXPECT_EQ(CInterface::InstantiateInterface(&root, static_cast<INTERFACE_TYPE>(13), &out), E_INVALIDARG);
    EXPECT_EQ(out, reinterpret_cast<CInterface*>(0x1));
    for (INTERFACE_TYPE t : {INTERFACE_NONE, INTERFACE_UNKNOWN}) {
        EXPECT_EQ(CInterface::InstantiateInterface(&root, t, &out), E_FAIL);
        EXPECT_EQ(out, nullptr);
    }
    struct Case {
        INTERFACE_TYPE type;
        // A type_info cannot be copied, so the table holds references; the objects typeid refers
        // to live until the program ends.
        const std::type_info& cls;
    };
    const Case cases[] = {
        {INTERFACE_CSUDSU, typeid(CCSUDSUInterface)}, {INTERFACE_ETHERNET, typeid(CInterface)},
        {INTERFACE_GROUP_ASYNC, typeid(CAsyncInterface)}, {INTERFACE_CABLE, typeid(CCableInterface)},
        {INTERFACE_SERIAL, typeid(CInterface)},       {INTERFACE_BRI, typeid(CBRIInterface)},
        {INTERFACE_BRI_LEASED, typeid(CBRIInterface)}, {INTERFACE_LOOPBACK, typeid(CInterface)},
        {INTERFACE_E1, typeid(CE1Interface)},         {INTERFACE_T1, typeid(CT1Interface)},
    };
    for (const Case& c : cases) {
        CInterface* itf = AddInterface(c.type);
        ASSERT_NE(itf, nullptr) << c.type;
        // Applied to a dereferenced pointer, typeid gives the class of the actual object. The test
        // therefore notices a plain CInterface where a derived class is due, which a dynamic_cast
        // to the base would not.
        EXPECT_EQ(typeid(*itf), c.cls) << c.type;
        INTERFACE_TYPE t = INTERFACE_NONE;
        EXPECT_EQ(itf->GetType(&t), S_OK);
        EXPECT_EQ(t, c.type);
    }
}

TEST_F(InterfaceTest, NewEthernetInterface)
{
    CInterface* itf = AddInterface(INTERFACE_ETHERNET);
    // Each variable starts with a value other than the expected one, so a getter that wrote
    // nothing would be caught. A new interface has number and slot -1, meaning not yet assigned.
    int number = 0, slot = 0, count = 1, first = 0;
    INTERFACE_STATUS status = INTERFACE_STATUS_UP;
    itf->GetInterfaceNumber(&number);
    itf->GetSlotNumber(&slot);
    itf->GetNumberOfLayer2Nodes(&count);
    itf->GetInterfaceStatus(&status);
    itf->GetFirstPoll(&first);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(first, 1);
    // Creation by type counts as one type change. Tests that count messages later clear the log
    // first for that reason.
    EXPECT_EQ(m_log->Count(MT_DATA_INTERFACE_TYPE_CHANGED, itf), 1);
}

TEST_F(InterfaceTest, SignedSettersRefuseNegativesAndAnnounceChangesOnce)
{
    CInterface* itf = AddInterface(INTERFACE_SERIAL);
    using Setter = HRESULT (CInterface::*)(int);
    using Getter = HRESULT (CInterface::*)(int*);
    // Pairs each setter with its getter and message through member pointers, so another field
    // needs only another row. The per-second packet counter announces itself with the same message
    // as the plain packet counter.
    struct Case {
        Setter set;
        Getter get;
        DWORD message;
    };
    const Case cases[] = {
        {&CInterface::SetInterfaceNumber, &CInterface::GetInterfaceNumber, MT_DATA_INTERFACE_INTERFACE_NUMBER_CHANGED},
        {&CInterface::SetSlotNumber, &CInterface::GetSlotNumber, MT_DATA_INTERFACE_SLOT_NUMBER_CHANGED},
        {&CInterface::SetPacketsIn, &CInterface::GetPacketsIn, MT_DATA_INTERFACE_PACKETS_IN_CHANGED},
        {&CInterface::SetBytesOut, &CInterface::GetBytesOut, MT_DATA_INTERFACE_BYTES_OUT_CHANGED},
        {&CInterface::SetPacketsPerSecIn, &CInterface::GetPacketsPerSecIn, MT_DATA_INTERFACE_PACKETS_IN_CHANGED},
    };
    for (const Case& c : cases) {
        // Needed in each pass because two rows share a message, and the second of them would
        // otherwise find the first one's message in the log.
        m_log->Clear();
        EXPECT_EQ((itf->*c.set)(3), S_OK);
        EXPECT_EQ((itf->*c.set)(3), S_OK);
        // The refused value must change nothing: the getter still gives 3 afterwards, and the log
        // holds the single message of the first call, since repeating the 3 was silent.
        EXPECT_EQ((itf->*c.set)(-1), E_INVALIDARG);
        int v = 0;
        (itf->*c.get)(&v);
        EXPECT_EQ(v, 3);
        EXPECT_EQ(m_log->Count(c.message, itf), 1) << c.message;
    }
}

// Status readings on a virtual clock.
class StatusTest : public InterfaceTest {
protected:
    // Clears the messages from creating the interface, so the tests can count status messages from
    // zero.
    void SetUp() override
    {
        InterfaceTest::SetUp();
        itf = AddInterface(INTERFACE_SERIAL);
        m_log->Clear();
    }
    // Moves the clock on before handing in the status, so afterSeconds is the time since the
    // previous reading. The clock counts in milliseconds, hence the factor 1000.
    void Reading(INTERFACE_STATUS status, uint64_t afterSeconds = 0)
    {
        m_clock->Advance(afterSeconds * 1000);
        EXPECT_EQ(itf->SetInterfaceStatus(status), S_OK);
    }
    INTERFACE_STATUS Reported()
    {
        INTERFACE_STATUS s = INTERFACE_STATUS_UP;
        itf->GetReportedStatus(&s);
        return s;
    }

    // Must be declared before m_use, which is built from it: members are constructed in the order
    // of declaration and destroyed in reverse. Both exist before SetUp creates the interface.
    std::shared_ptr<platform::ManualClock> m_clock = std::make_shared<platform::ManualClock>(0, 1'700'000'000'000);
    platform::ScopedClock m_use{m_clock};
    CInterface* itf = nullptr;
};

TEST_F(StatusTest, AFallFromUpIsReportedAtTheSecondReading)
{
    // One reading is not enough to report anything. The raw status changes, but the reported
    // status stays 0 and the first-poll flag stays set until the second reading arrives.
    Reading(INTERFACE_STATUS_UP);
    int first = 0;
    itf->GetFirstPoll(&first);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(Reported(), 0);
    EXPECT_EQ(m_log->Count(MT_DATA_INTERFACE_REPORTED_STATUS_CHANGED), 0);

    Reading(INTERFACE_STATUS_DOWN);
    itf->GetFirstPoll(&first);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(Reported(), INTERFACE_STATUS_DOWN);
    EXPECT_EQ(m_log->Count(MT_DATA_INTERFACE_REPORTED_STATUS_CHANGED, itf), 1);
    // The raw status announces each change by itself: first from 0 to UP, then from UP to DOWN.
    // That makes two messages against the single one for the reported status.
    EXPECT_EQ(m_log->Count(MT_DATA_INTERFACE_STATUS_CHANGED, itf), 2);
    INTERFACE_STATUS raw = INTERFACE_STATUS_UP;
    itf->GetInterfaceStatus(&raw);
    EXPECT_EQ(raw, INTERFACE_STATUS_DOWN);
}

TEST_F(StatusTest, RecoveryWaitsForAnUpReadingThreeHundredSecondsIntoTheWindow)
{
    Reading(INTERFACE_STATUS_UP);
    Reading(INTERFACE_STATUS_DOWN);  // reported DOWN; the window opens now
    // Leaves out the messages of the fall, so the counts below belong to the recovery alone.
    m_log->Clear();
    // UP readings every 60 s: recovery is reported at 360 s, the first UP reading whose preceding
    // UP reading (at 300 s) lies 300 s or more after the window opened.
    for (int t = 60; t <= 300; t += 60) {
        Reading(INTERFACE_STATUS_UP, 60);
        EXPECT_EQ(Reported(), INTERFACE_STATUS_DOWN) << t;
    }
    EXPECT_EQ(m_log->Count(MT_DATA_INTERFACE_REPORTED_STATUS_CHANGED), 0);
    // Only the first of the five UP readings changes the raw status from DOWN; the other four
    // repeat it and are silent.
    EXPECT_EQ(m_log->Count(MT_DATA_INTERFACE_STATUS_CHANGED), 1);
    Reading(INTERFACE_STATUS_UP, 60);
    EXPECT_EQ(Reported(), INTERFACE_STATUS_UP);
    EXPECT_EQ(m_log->Count(MT_DATA_INTERFACE_REPORTED_STATUS_CHANGED, itf), 1);

    // Down again right after: announced at once.
    Reading(INTERFACE_STATUS_ADMIN_DOWN, 10);
    // The waiting time applies to recovery only. A fall just ten seconds after the recovery is
    // reported with the next reading.
    EXPECT_EQ(Reported(), INTERFACE_STATUS_ADMIN_DOWN);
    // The log was not cleared in between, so the two messages are the recovery and this new fall.
    EXPECT_EQ(m_log->Count(MT_DATA_INTERFACE_REPORTED_STATUS_CHANGED, itf), 2);
}

TEST_F(InterfaceTest, TypeFromHeading)
{
    // Headings are the section names of the configuration file, with an index in brackets. The
    // last row holds a serial heading in the middle of a node's section name, which must not
    // match: the type is read from the start of the text.
    struct Case {
        const char* heading;
        INTERFACE_TYPE expected;
    };
    const Case cases[] = {
        {"BRI Leased interface(2)", INTERFACE_BRI_LEASED},
        {"BRI interface(0)", INTERFACE_BRI},
        {"Serial interface(1)", INTERFACE_SERIAL},
        {"CSU DSU interface(3)", INTERFACE_CSUDSU},
        {"LoopBack interface(4)", INTERFACE_LOOPBACK},
        {"T1 interface(5)", INTERFACE_T1},
        {"serial interface(1)", INTERFACE_NONE},  // case-sensitive: unchanged
        {"LAYER_2_PPP(0)Serial interface(1)", INTERFACE_NONE},
    };
    for (const Case& c : cases) {
        // Reset for each row, because an unknown heading still answers S_OK and leaves the
        // variable untouched. Without the reset the type of the previous row would show through.
        INTERFACE_TYPE t = INTERFACE_NONE;
        EXPECT_EQ(CInterface::GetType(c.heading, &t), S_OK);
        EXPECT_EQ(t, c.expected) << c.heading;
    }
    INTERFACE_TYPE t = INTERFACE_NONE;
    EXPECT_EQ(CInterface::GetType(nullptr, &t), E_POINTER);
}

TEST_F(InterfaceTest, RouterNames)
{
    CInterface* eth = AddInterface(INTERFACE_ETHERNET, 0);
    CInterface* serial = AddInterface(INTERFACE_SERIAL, 1);
    // The slot decides the form of the name. The Ethernet interface still has slot -1 and is
    // written with its number only, while slot 0 gives "1/0", number before slot.
    serial->SetSlotNumber(0);
    char buf[32] = {};
    EXPECT_EQ(CInterface::GetQorvInterfaceString(eth, buf, sizeof buf), S_OK);
    EXPECT_STREQ(buf, "ethernet 0");
    EXPECT_EQ(CInterface::GetQorvInterfaceString(serial, buf, sizeof buf), S_OK);
    EXPECT_STREQ(buf, "serial 1/0");
    // "serial 1/0" has 10 characters and needs 11 bytes with its terminator. A buffer of 10 is
    // refused outright instead of receiving a shortened name.
    EXPECT_EQ(CInterface::GetQorvInterfaceString(serial, buf, 10), E_INVALIDARG);
    EXPECT_EQ(CInterface::GetQorvInterfaceString(nullptr, buf, sizeof buf), E_POINTER);
    EXPECT_EQ(CInterface::GetQorvInterfaceTypeString(INTERFACE_GROUP_ASYNC, buf, sizeof buf), S_OK);
    // The trailing blank belongs to the result, so that a number can follow directly.
    EXPECT_STREQ(buf, "group-async ");
    EXPECT_EQ(CInterface::GetQorvInterfaceTypeString(INTERFACE_UNKNOWN, buf, sizeof buf), S_OK);
    // An interface type without a router name is not an error: it gives an empty text and S_OK.
    // Only a value outside the range, like 13 below, is refused.
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(CInterface::GetQorvInterfaceTypeString(static_cast<INTERFACE_TYPE>(13), buf, sizeof buf),
              E_INVALIDARG);
    EXPECT_EQ(eth->GetConfigHeading(buf, sizeof buf), S_OK);
    EXPECT_STREQ(buf, "Ethernet interface");
    EXPECT_EQ(eth->GetConfigHeading(buf, 5), E_INVALIDARG);
}

TEST_F(InterfaceTest, DisplayNamesFromTheResourceModule)
{
    // 2812 holds a printf directive that must not be interpreted.
    node_test::NameStrings strings(m_dir, "2801 Ethernet %d\n2806 Loopback\n2812 Serial %s %d\n");
    CInterface* eth = AddInterface(INTERFACE_ETHERNET, 1);
    CInterface* loop = AddInterface(INTERFACE_LOOPBACK, 7);
    CInterface* serial = AddInterface(INTERFACE_SERIAL, 2);
    char buf[512] = {};
    EXPECT_EQ(eth->GetInterfaceString(buf, sizeof buf), S_OK);
    // The number replaces "%d" in the string from the module. Loopback has no such mark in its
    // string, so its number 7 does not appear.
    EXPECT_STREQ(buf, "Ethernet 1");
    // Unlike the router names, a display name is cut to fit: 4 bytes hold "Eth" and the
    // terminator, and the call succeeds.
    EXPECT_EQ(eth->GetInterfaceString(buf, 4), S_OK);
    EXPECT_STREQ(buf, "Eth");
    EXPECT_EQ(loop->GetInterfaceString(buf, sizeof buf), S_OK);
    EXPECT_STREQ(buf, "Loopback");
    EXPECT_EQ(serial->GetInterfaceString(buf, sizeof buf), S_OK);
    // Only "%d" is replaced; "%s" passes through as plain text. Handing the string to a printf
    // function would make it read an argument that does not exist.
    EXPECT_STREQ(buf, "Serial %s 2");
    EXPECT_EQ(CInterface::get_NameFormat(INTERFACE_ETHERNET, buf, sizeof buf), S_OK);
    EXPECT_STREQ(buf, "Ethernet %d");
    EXPECT_EQ(CInterface::get_NameFormat(INTERFACE_NONE, buf, sizeof buf), E_UNEXPECTED);
    // A string the module lacks gives an empty text.
    EXPECT_EQ(CInterface::get_NameFormat(INTERFACE_CABLE, buf, sizeof buf), S_OK);
    EXPECT_STREQ(buf, "");

    // Without a package the display name comes out empty; type 1 has none.
    BSTR name = reinterpret_cast<BSTR>(0x1);
    EXPECT_EQ(eth->get_Name(&name), S_OK);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(SysStringLen(name), 0u);
    // The caller owns the BSTR and must free it, also when it is empty: get_Name delivers an
    // allocated string of length 0, not null.
    SysFreeString(name);
    eth->SetType(INTERFACE_NONE);
    EXPECT_EQ(eth->get_Name(&name), E_UNEXPECTED);
    // After a failure the pointer is null rather than the string freed above, so a caller that
    // frees it regardless does no harm.
    EXPECT_EQ(name, nullptr);
}

TEST_F(InterfaceTest, LayerTwoLookups)
{
    // The two PPP nodes stand on either side of an HDLC node, so a position in the whole list and
    // a position among nodes of one type give different answers.
    CInterface* itf = AddInterface(INTERFACE_BRI, 0);
    CLayer2Node* a = AddNode(itf, LAYER_2_PPP);
    CLayer2Node* b = AddNode(itf, LAYER_2_HDLC);
    CLayer2Node* c = AddNode(itf, LAYER_2_PPP);
    ASSERT_EQ(c->SetDestinationName("Central"), S_OK);

    CLayer2Node* found = reinterpret_cast<CLayer2Node*>(0x1);
    EXPECT_EQ(itf->GetLayer2Node(5, &found), E_FAIL);
    // A lookup by position leaves the result alone when it fails. The lookup by identity further
    // down sets it to null instead, so callers cannot rely on one rule for both.
    EXPECT_EQ(found, reinterpret_cast<CLayer2Node*>(0x1));
    EXPECT_EQ(itf->GetLayer2Node(1, &found), S_OK);
    EXPECT_EQ(found, b);
    // The cast names the overload that searches by destination name. A null name means any name,
    // so the first node of the type is found.
    EXPECT_EQ(itf->GetLayer2Node(&found, LAYER_2_PPP, static_cast<const char*>(nullptr)), S_OK);
    EXPECT_EQ(found, a);
    EXPECT_EQ(itf->GetLayer2Node(&found, LAYER_2_PPP, "Central"), S_OK);
    EXPECT_EQ(found, c);
    // Destination names are compared with regard to case.
    EXPECT_EQ(itf->GetLayer2Node(&found, LAYER_2_PPP, "central"), E_FAIL);
    // Here the index counts only nodes of the given type: c is PPP node 1, although it is entry 2
    // of the whole list.
    EXPECT_EQ(itf->GetLayer2Node(&found, LAYER_2_PPP, 1), S_OK);
    EXPECT_EQ(found, c);
    EXPECT_EQ(itf->GetLayer2Node(&found, LAYER_2_FRAME_RELAY, 0), E_FAIL);

    int index = -1;
    EXPECT_EQ(itf->GetLayer2NodesIndex(c, &index), S_OK);
    EXPECT_EQ(index, 2);
    // The index is searched by address, so even an equal copy is refused.
    CLayer2Node copy(*b);  // equal by value, yet not in the list
    EXPECT_EQ(itf->GetLayer2NodesIndex(&copy, &index), E_INVALIDARG);

    EXPECT_EQ(itf->GetLayer2NodeByID(ID(b), &found), S_OK);
    EXPECT_EQ(found, b);
    EXPECT_EQ(itf->GetLayer2NodeByID(9999, &found), E_UNEXPECTED);
    EXPECT_EQ(found, nullptr);
    // The interface finds a layer-3 node by looking below its layer-2 nodes; the IP node hangs
    // under c, not under the interface itself.
    CLayer3Node* ip = AddNode3(c, LAYER_3_IP);
    CLayer3Node* ip3 = nullptr;
    EXPECT_EQ(itf->GetLayer3NodeByID(ID(ip), &ip3), S_OK);
    EXPECT_EQ(ip3, ip);
}

// Follows one node out of an interface and into another. Between the two calls the node belongs to
// neither, so the code holding the pointer has to plug it in again or dispose of it.
TEST_F(InterfaceTest, PullOutAndPlugInMoveANodeByIdentity)
{
    CInterface* from = AddInterface(INTERFACE_SERIAL, 0);
    CInterface* to = AddInterface(INTERFACE_SERIAL, 1);
    CLayer2Node* node = AddNode(from, LAYER_2_HDLC);
    AddNode(from, LAYER_2_PPP);
    CInterface* parent = nullptr;
    node->GetParent(&parent);
    EXPECT_EQ(parent, from);

    // Marks the node as the one under test, so the next step can show that removing a node also
    // clears this second pointer to it.
    from->SetTestingLayer2Node(node);
    EXPECT_EQ(from->PullOutLayer2Node(&node), S_OK);
    CLayer2Node* testing = reinterpret_cast<CLayer2Node*>(0x1);
    from->GetTestingLayer2Node(&testing);
    EXPECT_EQ(testing, nullptr);  // no pointer to a node the interface gave away
    int count = 0;
    from->GetNumberOfLayer2Nodes(&count);
    EXPECT_EQ(count, 1);
    // Set to the old parent on purpose: the null below must be written by GetParent, which shows
    // that pulling out also cut the node's link upwards.
    parent = from;
    EXPECT_EQ(node->GetParent(&parent), S_OK);
    EXPECT_EQ(parent, nullptr);
    // The node is no longer in the list, so a second attempt fails and the pointer in node can
    // still be used for plugging it in.
    EXPECT_EQ(from->PullOutLayer2Node(&node), E_FAIL);

    EXPECT_EQ(to->PlugInLayer2Node(&node), S_OK);
    node->GetParent(&parent);
    EXPECT_EQ(parent, to);
    CLayer2Node* null = nullptr;
    EXPECT_EQ(to->PlugInLayer2Node(&null), E_POINTER);
    EXPECT_EQ(to->PullOutLayer2Node(5), E_FAIL);

    to->SetTestingLayer2Node(node);
    // From here on node must not be used, since the interface has let go of it. The test only
    // checks that the pointer to the node under test was cleared.
    EXPECT_EQ(to->ReleaseLayer2Node(&node), S_OK);
    to->GetTestingLayer2Node(&testing);
    EXPECT_EQ(testing, nullptr);
    // The list is empty by now, so position 0 is already out of range.
    EXPECT_EQ(to->ReleaseLayer2Node(0), E_FAIL);
    EXPECT_EQ(to->SetTestingLayer2Node(nullptr), E_POINTER);
}

TEST_F(InterfaceTest, AssignmentReplacesTheNodesAndTakesTheIdentity)
{
    CInterface* source = AddInterface(INTERFACE_SERIAL, 2);
    source->SetKeepAlive(1);
    source->SetPacketsIn(77);
    auto* p1 = AddNode<CPPPNode>(source, LAYER_2_PPP);
    auto* p2 = AddNode<CPPPNode>(source, LAYER_2_PPP);
    ASSERT_EQ(p1->SetUserName("alice"), S_OK);
    ASSERT_EQ(p2->SetDestinationName("Remote"), S_OK);
    CInterface* target = AddInterface(INTERFACE_SERIAL, 5);
    // A node that only the target has. It must vanish in the assignment, because the nodes are
    // replaced and not merged.
    CLayer2Node* hdlc = AddNode(target, LAYER_2_HDLC);
    // Read before the assignment, as the node may no longer exist afterwards.
    long hdlcID = ID(hdlc);

    *target = *source;
    int count = 0, keep = 0, number = 0, packets = 1;
    target->GetNumberOfLayer2Nodes(&count);
    ASSERT_EQ(count, 2);
    CLayer2Node* n0 = nullptr;
    CLayer2Node* n1 = nullptr;
    target->GetLayer2Node(0, &n0);
    target->GetLayer2Node(1, &n1);
    // The nodes are copied, not shared: different objects with the same identities, so each
    // interface owns its own.
    EXPECT_NE(n0, p1);
    EXPECT_EQ(ID(n0), ID(p1));
    EXPECT_EQ(ID(n1), ID(p2));
    char user[64] = {};
    // The copy must keep its real class. With a plain CLayer2Node the cast would give null and the
    // user name would be lost.
    dynamic_cast<CPPPNode*>(n0)->GetUserName(user, sizeof user);
    EXPECT_STREQ(user, "alice");
    CLayer2Node* gone = nullptr;
    EXPECT_EQ(target->GetLayer2NodeByID(hdlcID, &gone), E_UNEXPECTED);
    target->GetKeepAlive(&keep);
    target->GetInterfaceNumber(&number);
    target->GetPacketsIn(&packets);
    EXPECT_EQ(keep, 1);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(packets, 0);  // counters are not copied
    EXPECT_EQ(ID(target), ID(source));
    EXPECT_TRUE(*target == *source);

    // Counters take no part in the comparison; the flags and nodes do.
    target->SetBytesIn(5);
    EXPECT_TRUE(*target == *source);
    // Each difference is tested alone. The flag is put back to 0 before the node number changes,
    // so the second inequality can only come from the node.
    target->SetProtected(1);
    EXPECT_FALSE(*target == *source);
    target->SetProtected(0);
    n1->SetNodeNumber(4);
    EXPECT_FALSE(*target == *source);
}

TEST_F(InterfaceTest, CopyConstructorStartsFromNumberZero)
{
    CInterface* source = AddInterface(INTERFACE_ETHERNET);
    AddNode(source, LAYER_2_ETHERNET);
    source->SetBandWidth(64);
    // The source was never numbered and stands at -1, a value SetInterfaceNumber refuses; the copy
    // holds 0 instead. The nodes, the bandwidth and the identity are taken over.
    CInterface copy(*source);
    int number = -1, count = 0;
    unsigned int bandwidth = 0;
    copy.GetInterfaceNumber(&number);
    copy.GetNumberOfLayer2Nodes(&count);
    copy.GetBandWidth(&bandwidth);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(bandwidth, 64u);
    EXPECT_EQ(ID(&copy), ID(source));
}

TEST_F(InterfaceTest, FieldKindsCheckTheirValues)
{
    auto* async = dynamic_cast<CAsyncInterface*>(AddInterface(INTERFACE_GROUP_ASYNC));
    int v = 0;
    async->GetGroupStart(&v);
    EXPECT_EQ(v, -1);
    // The start of the group begins at -1 but cannot be set back to it, while the end accepts -1.
    // The two setters do not share one rule.
    EXPECT_EQ(async->SetGroupStart(-1), E_INVALIDARG);
    EXPECT_EQ(async->SetGroupEnd(-1), S_OK);
    EXPECT_EQ(async->SetGroupStart(0), S_OK);

    auto* cable = dynamic_cast<CCableInterface*>(AddInterface(INTERFACE_CABLE));
    EXPECT_EQ(cable->SetMACState(static_cast<MAC_STATE>(0)), E_INVALIDARG);
    // The values 0 and 17 lie outside the accepted MAC states, and 32 lies outside the accepted
    // errors. The setters check the range because a cast can turn any integer into the
    // enumeration.
    EXPECT_EQ(cable->SetMACState(static_cast<MAC_STATE>(17)), E_INVALIDARG);
    EXPECT_EQ(cable->SetMACState(MAC_STATE_MAINTENANCE), S_OK);
    EXPECT_EQ(cable->SetMACStateError(static_cast<MAC_STATE_ERROR>(32)), E_INVALIDARG);
    EXPECT_EQ(cable->SetMACStateError(MIB_OBJECT_PROCESS_WATCHDOG), S_OK);
    EXPECT_STREQ(MacStateText(MAC_STATE_REGISTRATION), "state_registration_state");
    // The text repeats the enumerator letter for letter, including its spelling, so changing
    // either one alone breaks this check.
    EXPECT_STREQ(MacStateErrorText(CANT_START_DS_TUNER_PRCESS), "CANT_START_DS_TUNER_PRCESS");

    auto* csu = dynamic_cast<CCSUDSUInterface*>(AddInterface(INTERFACE_CSUDSU));
    auto* csu2 = dynamic_cast<CCSUDSUInterface*>(AddInterface(INTERFACE_CSUDSU));
    EXPECT_EQ(csu->SetClockSource(static_cast<CLOCK_SOURCE>(0)), E_INVALIDARG);
    EXPECT_EQ(csu->SetClockSource(static_cast<CLOCK_SOURCE>(6)), E_INVALIDARG);
    EXPECT_EQ(csu->SetClockSource(CLOCK_SOURCE_LINE_SECONDARY), S_OK);
    // Cleared so that the message counted below comes from the assignment. The assignment goes
    // through the base class and must still carry over the clock source, a field of the derived
    // class, and announce it.
    m_log->Clear();
    *static_cast<CInterface*>(csu2) = *csu;
    CLOCK_SOURCE clock = CLOCK_SOURCE_UNKNOWN;
    csu2->GetClockSource(&clock);
    EXPECT_EQ(clock, CLOCK_SOURCE_LINE_SECONDARY);
    EXPECT_EQ(m_log->Count(MT_DATA_CSUDSU_INTERFACE_CLOCK_SOURCE_CHANGED, csu2), 1);
    EXPECT_TRUE(*csu2 == *csu);
    // A field that only the derived class has must take part in the comparison as well.
    csu2->Set64kSupported(1);
    EXPECT_FALSE(*csu2 == *csu);
}

TEST_F(InterfaceTest, LineKindsOwnTheirLines)
{
    auto* e1 = dynamic_cast<CE1Interface*>(AddInterface(INTERFACE_E1));
    auto* t1 = dynamic_cast<CT1Interface*>(AddInterface(INTERFACE_T1));
    CT1E1Line* line = nullptr;
    int channels = 0;
    ASSERT_EQ(e1->GetE1Line(&line), S_OK);
    line->GetNumberOfChannels(&channels);
    EXPECT_EQ(channels, 31);
    ASSERT_EQ(t1->GetT1Line(&line), S_OK);
    line->GetNumberOfChannels(&channels);
    EXPECT_EQ(channels, 23);
    // A null result pointer is answered with E_INVALIDARG here, unlike the name functions, which
    // answer E_POINTER.
    EXPECT_EQ(e1->GetE1Line(nullptr), E_INVALIDARG);

    // Numbered: a copy of an unnumbered interface gets number 0 and compares unequal.
    auto* bri = dynamic_cast<CBRIInterface*>(AddInterface(INTERFACE_BRI, 0));
    EXPECT_EQ(bri->GetBRILine(nullptr), E_INVALIDARG);
    CBRILine* own = nullptr;
    bri->GetBRILine(&own);
    {
        // Lives only in this block, so its destructor runs before the check on the original's line
        // below. Had the two shared one line, that line would now be gone.
        CBRIInterface copy(*bri);
        CBRILine* copied = nullptr;
        copy.GetBRILine(&copied);
        EXPECT_NE(copied, own);
        EXPECT_TRUE(*copied == *own);
        EXPECT_TRUE(copy == *bri);
    }
    long id = -1;
    EXPECT_EQ(own->GetUniqueID(&id), S_OK);  // still alive after the copy is gone
}

// Multilink is switched on only when the interface has exactly one node in this test and that node
// is PPP. An empty interface is fine, a lone HDLC node is an error, and two PPP nodes leave the
// setting alone.
TEST_F(InterfaceTest, GeneratePPPMulti)
{
    auto* bri = dynamic_cast<CBRIInterface*>(AddInterface(INTERFACE_BRI));
    EXPECT_EQ(bri->GeneratePPPMulti(), S_OK);  // no node: nothing to do
    AddNode(bri, LAYER_2_HDLC);
    EXPECT_EQ(bri->GeneratePPPMulti(), E_FAIL);
    // Removes the HDLC node so that the PPP node added next is the only one.
    bri->ReleaseLayer2Node(0);
    auto* ppp = AddNode<CPPPNode>(bri, LAYER_2_PPP);
    ppp->SetMultiLink(0);
    EXPECT_EQ(bri->GeneratePPPMulti(), S_OK);
    int multi = 0;
    ppp->GetMultiLink(&multi);
    EXPECT_EQ(multi, 1);
    // Set back to 0 so that the final check can show that the call with two nodes did not touch
    // it.
    ppp->SetMultiLink(0);
    AddNode(bri, LAYER_2_PPP);
    EXPECT_EQ(bri->GeneratePPPMulti(), S_OK);
    ppp->GetMultiLink(&multi);
    EXPECT_EQ(multi, 0);
}

// A model with LAN and WAN interfaces of every kind, each with its nodes.
class ModelRoundTrip : public InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        // The two Ethernet interfaces differ on purpose, in addresses, DHCP and protection, so a
        // mix-up of their order would show in the comparison.
        for (int n = 0; n < 2; ++n) {
            CInterface* eth = AddInterface(INTERFACE_ETHERNET, n);
            auto* node = AddNode<CEthernetNode>(eth, LAYER_2_ETHERNET);
            node->SetMACAddress(n == 0 ? "00:01:02:03:04:05" : "00:01:02:03:04:06");
            auto* ip = AddNode3<CIPNode>(node, LAYER_3_IP);
            ip->SetIPNetwork(n == 0 ? "192.168.1.1" : "192.168.2.1", "255.255.255.0");
            ip->SetStaticEnabled(1);
            ip->SetDHCPServerEnabled(n == 0);
            eth->SetProtected(n);
        }
        // Created before the serial interface, whose PPP node needs it as its backup. That
        // reference across interfaces is the hardest part for the file test to restore.
        bri = AddInterface(INTERFACE_BRI, 0);
        auto* backup = AddNode<CPPPNode>(bri, LAYER_2_PPP);
        backup->SetDestinationType(DEST_BACKUP_ISP);
        backup->SetUserName("isdnuser");
        // The passwords are distinctive texts, so the tests can search the stored data for them
        // without hitting anything else.
        backup->SetPAPPassword("Backup-Pw-9");
        backup->SetCHAPSecret("Backup-Pw-9");
        backup->SetPhoneNumber1("5550100");
        AddNode3<CIPNode>(backup, LAYER_3_IP)->SetIPNegotiatedEnabled(1);

        CInterface* serial = AddInterface(INTERFACE_SERIAL, 0);
        serial->SetKeepAlive(1);
        auto* ppp = AddNode<CPPPNode>(serial, LAYER_2_PPP);
        ppp->SetDestinationType(DEST_ISP);
        ppp->SetAuthenticationType(AUTHENTICATION_CHAP_PAP);
        ppp->SetUserName("isp-user");
        ppp->SetPAPPassword("Isp-Secret-7");
        ppp->SetCHAPSecret("Isp-Secret-7");
        ppp->SetCentralName("isp-gw");
        ppp->SetDestinationName("ISP");
        ppp->SetBackupInterface(bri);
        ppp->SetDelayBackupUp(10);
        auto* wan = AddNode3<CIPNode>(ppp, LAYER_3_IP);
        wan->SetIPNetwork("172.16.0.2", "255.255.0.0");
        wan->SetStaticEnabled(1);

        CInterface* serial1 = AddInterface(INTERFACE_SERIAL, 1);
        // Gives one serial interface a slot while the other keeps -1, so both forms are stored and
        // read back.
        serial1->SetSlotNumber(0);
        auto* fr = AddNode<CFrameRelayNode>(serial1, LAYER_2_FRAME_RELAY);
        fr->SetDestinationType(DEST_RCN);
        fr->SetRCNType(RCN_NEW_NETWORK);
        fr->SetNodeNumber(2);
        fr->SetDLCI(100);
        fr->SetLMIType(LMI_TYPE_5);
        // Borrows the address of Ethernet 0, named by type and number rather than by pointer.
        AddNode3<CIPNode>(fr, LAYER_3_IP)->SetIPUnnumbered(INTERFACE_ETHERNET, 0);
        AddNode3(fr, LAYER_3_NETBIOS);

        auto* csu = dynamic_cast<CCSUDSUInterface*>(AddInterface(INTERFACE_CSUDSU, 2));
        csu->SetClockSource(CLOCK_SOURCE_INTERNAL);
        AddNode(csu, LAYER_2_HDLC);
        auto* async = dynamic_cast<CAsyncInterface*>(AddInterface(INTERFACE_GROUP_ASYNC, 1));
        async->SetGroupStart(1);
        async->SetGroupEnd(8);
        auto* cable = dynamic_cast<CCableInterface*>(AddInterface(INTERFACE_CABLE, 0));
        cable->SetMACState(MAC_STATE_DHCP);
        AddInterface(INTERFACE_LOOPBACK, 0);
        e1 = AddInterface(INTERFACE_E1, 3);
        CT1E1Line* line = nullptr;
        dynamic_cast<CE1Interface*>(e1)->GetE1Line(&line);
        line->SetClockSource(CLOCK_SOURCE_LINE_PRIMARY);
    }

    // Every interface of the fresh root equals the one at the same place in the model.
    void ExpectSameInterfaces(CRouterData& fresh, bool linesKeepIdentity)
    {
        int a = 0, b = 0;
        m_root->GetNumberOfInterfaces(&a);
        fresh.GetNumberOfInterfaces(&b);
        // Compares by position, so the counts have to agree first. A failure here leaves only this
        // helper; the calling test runs on.
        ASSERT_EQ(a, b);
        for (int i = 0; i < a; ++i) {
            CInterface* mine = nullptr;
            CInterface* theirs = nullptr;
            m_root->GetInterface(i, &mine);
            fresh.GetInterface(i, &theirs);
            INTERFACE_TYPE type = INTERFACE_NONE;
            mine->GetType(&type);
            // These are the kinds in the model that own a line with an identity of its own. If
            // SetUp gains another such kind, for example T1, it has to be added here too.
            bool lineKind = type == INTERFACE_E1 || type == INTERFACE_BRI;
            if (lineKind && !linesKeepIdentity) {
                // A file gives the line a new identity (BRI) or the interface's (E1): only the
                // interface's own part compares equal.
                EXPECT_TRUE(theirs->CInterface::operator==(*mine)) << "interface " << i;
                continue;
            }
            EXPECT_TRUE(*theirs == *mine) << "interface " << i;
        }
    }

    CInterface* bri = nullptr;
    CInterface* e1 = nullptr;
};

TEST_F(ModelRoundTrip, ThroughTheConfigurationFile)
{
    CIniFile file(Path("model.cfg").c_str());
    int count = 0;
    m_root->GetNumberOfInterfaces(&count);
    std::vector<std::string> sections;
    for (int i = 0; i < count; ++i) {
        CInterface* itf = nullptr;
        m_root->GetInterface(i, &itf);
        char heading[64] = {};
        ASSERT_EQ(itf->GetConfigHeading(heading, sizeof heading), S_OK);
        // The index is the place in the root, not the interface number, so two interfaces of one
        // type and number cannot share a section. The heading in front lets the reader find the
        // type again.
        sections.push_back(std::string(heading) + "(" + std::to_string(i) + ")");
        ASSERT_EQ(itf->SaveConfigFile(file, sections.back().c_str()), S_OK) << sections.back();
    }
    std::string text = FileText("model.cfg");
    // Neither password may stand in the file as plain text.
    EXPECT_EQ(text.find("Isp-Secret-7"), std::string::npos);
    EXPECT_EQ(text.find("Backup-Pw-9"), std::string::npos);

    CRouterData fresh(CMessageTarget::NewGroup());
    for (const std::string& section : sections) {
        // The type comes from the section name alone, because the object must be created with the
        // right class before it can read its section.
        INTERFACE_TYPE type = INTERFACE_NONE;
        CInterface::GetType(section.c_str(), &type);
        CInterface* itf = nullptr;
        ASSERT_EQ(fresh.AddInterface(type, &itf), S_OK);
        CFG_TYPE kind = CFG_BOTH;
        ASSERT_EQ(itf->ReadConfigFile(file, section.c_str(), kind), S_OK) << section;
    }
    // Passes false because the file does not keep the identities of the lines, so those interfaces
    // are compared without them.
    ExpectSameInterfaces(fresh, false);

    // References by identity resolve in the root that read the file.
    CInterface* serial = nullptr;
    ASSERT_EQ(fresh.GetInterface(&serial, INTERFACE_SERIAL, 0, -1), S_OK);
    CLayer2Node* node = nullptr;
    serial->GetLayer2Node(0, &node);
    CInterface* backup = nullptr;
    EXPECT_EQ(node->GetBackupInterface(&backup), S_OK);
    CInterface* freshBri = nullptr;
    fresh.GetInterface(&freshBri, INTERFACE_BRI, 0, -1);
    // The backup must be the interface of the new root. A pointer into the model's root would also
    // look plausible, but it would tie the two roots together.
    EXPECT_EQ(backup, freshBri);
    CInterface* parent = nullptr;
    node->GetParent(&parent);
    EXPECT_EQ(parent, serial);

    // The E1 line ends up with the interface's identity ("UniqueID" of the shared section).
    CInterface* freshE1 = nullptr;
    fresh.GetInterface(&freshE1, INTERFACE_E1, 3, -1);
    CT1E1Line* line = nullptr;
    dynamic_cast<CE1Interface*>(freshE1)->GetE1Line(&line);
    EXPECT_EQ(ID(line), ID(freshE1));
    CLOCK_SOURCE clock = CLOCK_SOURCE_UNKNOWN;
    line->GetClockSource(&clock);
    EXPECT_EQ(clock, CLOCK_SOURCE_LINE_PRIMARY);
}

TEST_F(ModelRoundTrip, ThroughTheArchive)
{
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    int count = 0;
    m_root->GetNumberOfInterfaces(&count);
    // The stream holds the count, then for each interface its type followed by its contents. The
    // reader below must take the items in exactly this order, as nothing in between would let it
    // find its place again.
    out << count;
    for (int i = 0; i < count; ++i) {
        CInterface* itf = nullptr;
        m_root->GetInterface(i, &itf);
        INTERFACE_TYPE type = INTERFACE_NONE;
        itf->GetType(&type);
        out << static_cast<int>(type) << static_cast<CArchiveObject&>(*itf);
    }
    const auto& bytes = out.GetBytes();
    // A string built from both iterators keeps zero bytes, so the search covers the whole archive
    // and does not stop at the first one.
    std::string raw(bytes.begin(), bytes.end());
    EXPECT_EQ(raw.find("Isp-Secret-7"), std::string::npos);  // secrets go in protected form
    // Shows that plain text can be found in these bytes at all; otherwise the missing password
    // above would prove nothing.
    EXPECT_NE(raw.find("isp-user"), std::string::npos);

    CRouterData fresh(CMessageTarget::NewGroup());
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(bytes), S_OK);
    int n = 0;
    in >> n;
    // The count steers the loop, so a wrong one has to end the test before more is read.
    ASSERT_EQ(n, count);
    for (int i = 0; i < n; ++i) {
        int type = 0;
        in >> type;
        CInterface* itf = nullptr;
        ASSERT_EQ(fresh.AddInterface(static_cast<INTERFACE_TYPE>(type), &itf), S_OK);
        in >> static_cast<CArchiveObject&>(*itf);
    }
    // Passes true because the archive, unlike the file, also restores the identities of the lines,
    // so BRI and E1 are compared in full.
    ExpectSameInterfaces(fresh, true);
    CInterface* serial = nullptr;
    fresh.GetInterface(&serial, INTERFACE_SERIAL, 0, -1);
    CLayer2Node* node = nullptr;
    serial->GetLayer2Node(0, &node);
    char secret[64] = {};
    dynamic_cast<CPPPNode*>(node)->GetCHAPSecret(secret, sizeof secret);
    // The protected form must be reversible: reading gives back the original secret.
    EXPECT_STREQ(secret, "Isp-Secret-7");
}

TEST_F(ModelRoundTrip, CopiedRootInterfacesCompareEqual)
{
    CRouterData fresh(CMessageTarget::NewGroup());
    int count = 0;
    m_root->GetNumberOfInterfaces(&count);
    for (int i = 0; i < count; ++i) {
        CInterface* from = nullptr;
        m_root->GetInterface(i, &from);
        INTERFACE_TYPE type = INTERFACE_NONE;
        from->GetType(&type);
        CInterface* to = nullptr;
        // The target is created with the source's type first, since an assignment cannot change an
        // object's class and fields of a derived class would have no place.
        ASSERT_EQ(fresh.AddInterface(type, &to), S_OK);
        *to = *from;
    }
    ExpectSameInterfaces(fresh, true);
}

TEST_F(InterfaceTest, BadSectionsAreRefused)
{
    CIniFile file(Path("bad.cfg").c_str());
    int done = 0;
    // Only the number and a node count: the other values stay as they were.
    file.WriteInt(&done, "Serial interface(0)", "InterfaceNumber", 6);
    file.WriteInt(&done, "Serial interface(0)", "Layer2NodeListCount", 0);
    // Starts with values other than those in the file: number 4 must become 6, while the
    // keep-alive flag, which has no key in the section, must stay 1.
    CInterface* itf = AddInterface(INTERFACE_SERIAL, 4);
    itf->SetKeepAlive(1);
    CFG_TYPE kind = CFG_ROUTER_DATA;
    ASSERT_EQ(itf->ReadConfigFile(file, "Serial interface(0)", kind), S_OK);
    int number = 0, keep = 0;
    itf->GetInterfaceNumber(&number);
    itf->GetKeepAlive(&keep);
    EXPECT_EQ(number, 6);
    EXPECT_EQ(keep, 1);

    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"Type", "8"},                                    // a BRI type for a plain interface
        {"Layer2NodeListItem(0)", "IP Node(0)Serial interface(1)"},  // no layer-2 heading
        {"Layer2NodeListItem(0)", ""},                   // count beyond the items
        {"InterfaceNumber", nullptr},                    // no number: it could not be written again
        {"Layer2NodeListCount", "2147483647"},           // a count no model reaches
    };
    for (const Case& c : cases) {
        // The section is named after the key, so the two rows for the list item share one. The
        // three writes below set the shared keys again for each row before its own value replaces
        // one of them.
        std::string section = std::string("Serial interface(") + c.key + ")";
        file.WriteInt(&done, section.c_str(), "InterfaceNumber", 1);
        file.WriteInt(&done, section.c_str(), "Layer2NodeListCount", 1);
        file.WriteString(&done, section.c_str(), "Layer2NodeListItem(0)", "LAYER_2_HDLC(0)S");
        file.WriteString(&done, section.c_str(), c.key, c.value);
        // A new interface for each row, so a partly read section cannot influence the next case.
        EXPECT_EQ(AddInterface(INTERFACE_SERIAL)->ReadConfigFile(file, section.c_str(), kind), E_FAIL) << c.key;
    }
    file.WriteInt(&done, "CSU", "ClockSource", 9);
    EXPECT_EQ(AddInterface(INTERFACE_CSUDSU)->ReadConfigFile(file, "CSU", kind), E_FAIL);
}

}  // namespace
