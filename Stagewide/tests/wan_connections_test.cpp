// The WAN connection functions on the real model: capacity, new connections, moves with the NAT
// service following, removal with every reference, and the ISDN backup. The shapes they make are
// then configured on the router simulator.
#include "Stagewide/WanConnections.h"

#include "Cmdengine/tests/EndToEndModels.h"
#include "Cmdengine/tests/SessionTestSupport.h"
#include "Devstore/AccessListService.h"
#include "Devstore/IPStaticRoute.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qorv_test;

namespace {

// Exercises the wan functions in two stages. The first tests build a small model in memory, call
// one function after another, and read back parents, types, counts, services and references. The
// later test builds whole connection shapes with the same functions, generates the configuration,
// sends it to a simulated router and looks for one expected line in the running configuration.
// Nodes are held as plain pointers into the model, and a move can replace a node, so code after a
// move or removal must go on with the pointer handed back, not the old one.
class WanConnections : public ::testing::Test {
protected:
    CInterface* Add(INTERFACE_TYPE type, int number) { return e2e::Interface(&data, type, number); }
    CLayer2Node* Connection(CInterface* itf, LAYER_2_TYPE type, DEST_TYPE dest = DEST_ISP)
    {
        return e2e::Node(itf, type, dest);
    }
    // Marks the type as supported before asking for the service. Support matters to the code under
    // test too: SetUpNAT returns 1 while neither NAT nor PAT is supported.
    template <class T>
    T* Service(SERVICE_TYPE type)
    {
        data.AddSupportedService(type);
        return e2e::Service<T>(&data, type);
    }
    static int Count(CInterface* itf)
    {
        int n = 0;
        itf->GetNumberOfLayer2Nodes(&n);
        return n;
    }
    int Services(SERVICE_TYPE type)
    {
        int n = 0;
        data.GetNumberOfServices(&n, type);
        return n;
    }
    static LAYER_2_TYPE TypeOf(CLayer2Node* node)
    {
        // Starts from a type no test expects, so a getter that leaves its output untouched shows
        // up as a mismatch. DestOf and ParentOf do the same with DEST_NONE and null.
        LAYER_2_TYPE t = LAYER_2_UNKNOWN;
        node->GetType(&t);
        return t;
    }
    static DEST_TYPE DestOf(CLayer2Node* node)
    {
        DEST_TYPE d = DEST_NONE;
        node->GetDestinationType(&d);
        return d;
    }
    static CInterface* ParentOf(CLayer2Node* node)
    {
        CInterface* p = nullptr;
        node->GetParent(&p);
        return p;
    }

    // Google Test builds a new fixture object for each test, so each one starts with its own model
    // and no interfaces or services carry over.
    CRouterData data{0};
};

TEST_F(WanConnections, HowFullAnInterfaceIs)
{
    CInterface* serial = Add(INTERFACE_SERIAL, 0);
    CInterface* bri = Add(INTERFACE_BRI, 0);
    CInterface* empty = Add(INTERFACE_SERIAL, 1);
    struct Case {
        CInterface* itf;
        int maxFR, maxBRIPPP;
        BOOL full;
    };
    Connection(serial, LAYER_2_FRAME_RELAY);
    Connection(bri, LAYER_2_PPP);
    // Each interface has at most one connection here. A limit of 0 means no limit: one Frame Relay
    // connection is not full at 2 or 0 but is full at 1, and one PPP connection on BRI behaves the
    // same against the second limit. The empty interface is not full even at 1.
    const Case one[] = {
        {serial, 2, 0, 0}, {serial, 0, 0, 0}, {serial, 1, 0, 1}, {bri, 0, 2, 0},
        {bri, 0, 0, 0},    {bri, 0, 1, 1},    {empty, 1, 1, 0},  {empty, 0, 0, 0},
    };
    for (const Case& c : one) {
        // 7 is neither of the expected values, so a call that returns S_OK without writing its
        // result fails the comparison.
        BOOL full = 7;
        ASSERT_EQ(wan::IsInterfaceFull(c.itf, &full, c.maxFR, c.maxBRIPPP), S_OK);
        EXPECT_EQ(full, c.full) << c.maxFR << "/" << c.maxBRIPPP;
    }
    // The same limit of 2 that left room for one Frame Relay connection in the table is now
    // reached by the second.
    Connection(serial, LAYER_2_FRAME_RELAY);
    BOOL full = 0;
    wan::IsInterfaceFull(serial, &full, 2, 0);
    EXPECT_EQ(full, 1);
    // One HDLC connection, or PPP off a BRI interface, fills any interface.
    CInterface* hdlc = Add(INTERFACE_SERIAL, 2);
    Connection(hdlc, LAYER_2_HDLC);
    wan::IsInterfaceFull(hdlc, &full, 5, 5);
    EXPECT_EQ(full, 1);
    EXPECT_EQ(wan::IsInterfaceFull(nullptr, &full, 0, 0), E_INVALIDARG);

    LAYER_2_TYPE type = LAYER_2_HDLC;
    wan::GetLayer2TypeFor(Add(INTERFACE_BRI_LEASED, 0), &type);
    EXPECT_EQ(type, LAYER_2_PPP);
    type = LAYER_2_HDLC;
    wan::GetLayer2TypeFor(empty, &type);
    EXPECT_EQ(type, LAYER_2_HDLC);
    // What already sits on the interface decides the type: this serial interface carries Frame
    // Relay and gives Frame Relay, while the empty one gave HDLC.
    wan::GetLayer2TypeFor(serial, &type);
    EXPECT_EQ(type, LAYER_2_FRAME_RELAY);
}

TEST_F(WanConnections, NewConnectionsFollowTheLimits)
{
    CLayer2Node* node = nullptr;
    EXPECT_EQ(wan::CreateConnectionNode(data, &node, 2, 2, 1, 1), E_FAIL);  // no WAN interface
    CInterface* bri = Add(INTERFACE_BRI, 0);
    CInterface* serial = Add(INTERFACE_SERIAL, 0);
    // The first two numbers are the Frame Relay and BRI PPP limits, as in IsInterfaceFull. The
    // last two limit the connections by destination, here one provider and one corporate
    // connection. The serial interface stays empty through the first three calls with these
    // limits, so the refusal of the third comes from the destination limits and not from lack of
    // room.
    ASSERT_EQ(wan::CreateConnectionNode(data, &node, 0, 2, 1, 1), S_OK);
    EXPECT_EQ(ParentOf(node), bri);
    EXPECT_EQ(TypeOf(node), LAYER_2_PPP);
    EXPECT_EQ(DestOf(node), DEST_ISP);
    // A new connection arrives with its IP node already attached, so callers look it up instead of
    // adding one.
    CLayer3Node* ip = nullptr;
    EXPECT_EQ(node->GetLayer3Node(&ip, LAYER_3_IP), S_OK);

    // The provider limit reached: a corporate connection, the second PPP on the BRI interface.
    ASSERT_EQ(wan::CreateConnectionNode(data, &node, 0, 2, 1, 1), S_OK);
    EXPECT_EQ(ParentOf(node), bri);
    EXPECT_EQ(DestOf(node), DEST_RCN);
    // Both limits reached: nothing is created.
    EXPECT_EQ(wan::CreateConnectionNode(data, &node, 0, 2, 1, 1), E_FAIL);
    // The BRI interface is full: HDLC on the serial interface.
    ASSERT_EQ(wan::CreateConnectionNode(data, &node, 0, 2, 0, 0), S_OK);
    EXPECT_EQ(ParentOf(node), serial);
    EXPECT_EQ(TypeOf(node), LAYER_2_HDLC);
    // Even without destination limits there is no room left: BRI holds its two PPP connections and
    // the single HDLC connection fills the serial interface. The failed call must leave the count
    // at 1.
    EXPECT_EQ(wan::CreateConnectionNode(data, &node, 0, 2, 0, 0), E_FAIL);
    EXPECT_EQ(Count(serial), 1);

    // Three connections are the two PPP on BRI and the one HDLC on serial. Both outputs start at
    // values that differ from the expected ones, so the call has to write them.
    int connections = 0;
    BOOL room = 1;
    ASSERT_EQ(wan::CountConnectionCapacity(data, &connections, &room, 0, 2), S_OK);
    EXPECT_EQ(connections, 3);
    EXPECT_EQ(room, 0);
}

TEST_F(WanConnections, MovingAFrameRelayConnectionToBRIRecreatesItAsPPPWithNATFollowing)
{
    CInterface* serial = Add(INTERFACE_SERIAL, 0);
    CInterface* bri = Add(INTERFACE_BRI, 0);
    CLayer2Node* fr = Connection(serial, LAYER_2_FRAME_RELAY);
    e2e::IP(fr, "200.1.1.2", "255.255.255.252");
    // Three kinds of reference to the connection are set up before the move: the NAT outside node,
    // the routing list and a static route. Each must point to the replacement afterwards.
    auto* nat = Service<CNATService>(SERVICE_NAT);
    nat->SetOutsideLayer2Node(fr);
    auto* routing = Service<CIPRoutingService>(SERVICE_IPROUTING);
    routing->AddRoutingLayer2Node(fr);
    CIPStaticRoute* route = nullptr;
    routing->AddStaticRoute(&route);
    route->Layer2Node = fr;

    CLayer2Node* moved = fr;
    // The pointer goes in as the old node and comes back as the new one. Frame Relay becomes PPP
    // on BRI, so the node is recreated and fr must not be used after this call.
    ASSERT_EQ(wan::MoveLayer2Node(&moved, bri), S_OK);
    EXPECT_EQ(TypeOf(moved), LAYER_2_PPP);
    EXPECT_EQ(ParentOf(moved), bri);
    EXPECT_EQ(Count(serial), 0);
    CLayer2Node* outside = nullptr;
    ASSERT_EQ(nat->GetOutsideLayer2Node(&outside), S_OK);
    EXPECT_EQ(outside, moved);
    CLayer2Node* listed = nullptr;
    routing->GetRoutingLayer2Node(0, &listed);
    EXPECT_EQ(listed, moved);
    EXPECT_EQ(TypeOf(route->Layer2Node), LAYER_2_PPP);  // the freed node would be caught here

    // Back onto the empty serial interface: the PPP connection stays what it is, moved as it is.
    CLayer2Node* again = moved;
    ASSERT_EQ(wan::MoveLayer2Node(&again, serial), S_OK);
    EXPECT_EQ(again, moved);
    EXPECT_EQ(ParentOf(again), serial);
}

TEST_F(WanConnections, NATFollowsTheDestination)
{
    CLayer2Node* node = Connection(Add(INTERFACE_SERIAL, 0), LAYER_2_HDLC, DEST_ISP);
    EXPECT_EQ(wan::SetUpNAT(data, node), 1);  // neither service supported
    // Support is added in steps to show the choice: with PAT alone the call makes a PAT service,
    // and once NAT is supported too it makes an enabled NAT service with this node outside.
    data.AddSupportedService(SERVICE_PAT);
    ASSERT_EQ(wan::SetUpNAT(data, node), S_OK);
    EXPECT_EQ(Services(SERVICE_PAT), 1);
    data.AddSupportedService(SERVICE_NAT);
    ASSERT_EQ(wan::SetUpNAT(data, node), S_OK);
    ASSERT_EQ(Services(SERVICE_NAT), 1);
    CService* s = nullptr;
    data.GetService(&s, SERVICE_NAT, 0);
    auto* nat = dynamic_cast<CNATService*>(s);
    CLayer2Node* outside = nullptr;
    nat->GetOutsideLayer2Node(&outside);
    EXPECT_EQ(outside, node);
    int enabled = 0;
    nat->GetServiceEnabled(&enabled);
    EXPECT_EQ(enabled, 1);
    ASSERT_EQ(wan::SetUpNAT(data, node), S_OK);  // a second pass adds nothing
    EXPECT_EQ(Services(SERVICE_NAT), 1);
    // The same call also takes the service away: with a corporate destination the NAT service made
    // above is removed.
    node->SetDestinationType(DEST_RCN);
    ASSERT_EQ(wan::SetUpNAT(data, node), S_OK);
    EXPECT_EQ(Services(SERVICE_NAT), 0);
}

TEST_F(WanConnections, BackupCreatedFoundAndRemoved)
{
    CInterface* serial = Add(INTERFACE_SERIAL, 0);
    CInterface* bri = Add(INTERFACE_BRI, 0);
    CLayer2Node* main = Connection(serial, LAYER_2_HDLC, DEST_ISP);
    main->SetDestinationName("provider");
    CLayer3Node* mainIp = nullptr;
    ASSERT_EQ(main->AddLayer3Node(LAYER_3_IP, &mainIp), S_OK);
    ASSERT_EQ(static_cast<CIPNode*>(mainIp)->SetIPNetwork("200.1.1.2", "255.255.255.0"), S_OK);
    // This connection has two uses. It shows that a connection already on BRI cannot be backed up,
    // although BRI 0 is free, and it occupies BRI 1, so that BRI 0 is the only place for a backup
    // later on.
    CLayer2Node* onBri = Connection(Add(INTERFACE_BRI, 1), LAYER_2_PPP);
    int possible = 0;
    ASSERT_EQ(wan::IsBackupPossible(data, onBri, &possible), S_OK);
    EXPECT_EQ(possible, 0);
    ASSERT_EQ(wan::IsBackupPossible(data, main, &possible), S_OK);
    EXPECT_EQ(possible, 1);

    CLayer2Node* backup = nullptr;
    ASSERT_EQ(wan::CreateBackupConnection(data, main, &backup), S_OK);
    EXPECT_EQ(ParentOf(backup), bri);
    EXPECT_EQ(TypeOf(backup), LAYER_2_PPP);
    // The backup's destination is derived from the main connection: DEST_ISP becomes
    // DEST_BACKUP_ISP. The name is copied, but the unique ID is not.
    EXPECT_EQ(DestOf(backup), DEST_BACKUP_ISP);
    long mainID = 0, backupID = 0;
    main->GetUniqueID(&mainID);
    backup->GetUniqueID(&backupID);
    EXPECT_NE(mainID, backupID);
    char name[32] = {};
    backup->GetDestinationName(name, sizeof name);
    EXPECT_STREQ(name, "provider");
    // The backup carries IP too, but the main connection's address is its own: a copy of it would
    // be the same network twice.
    CLayer3Node* backupIp = nullptr;
    ASSERT_EQ(backup->GetLayer3Node(&backupIp, LAYER_3_IP), S_OK);
    ASSERT_NE(backupIp, nullptr);
    char address[32] = {}, mask[32] = {};
    static_cast<CIPNode*>(backupIp)->GetIPAddress(address, sizeof address);
    static_cast<CIPNode*>(backupIp)->GetSubnetMask(mask, sizeof mask);
    EXPECT_STREQ(address, "");
    EXPECT_STREQ(mask, "");
    static_cast<CIPNode*>(mainIp)->GetIPAddress(address, sizeof address);
    EXPECT_STREQ(address, "200.1.1.2");
    CInterface* backupItf = nullptr;
    EXPECT_EQ(main->GetBackupInterface(&backupItf), S_OK);
    EXPECT_EQ(backupItf, bri);
    CLayer2Node* found = nullptr;
    ASSERT_EQ(wan::FindBackupConnection(data, main, &found), S_OK);
    EXPECT_EQ(found, backup);
    // No second free BRI interface for another connection's backup.
    CLayer2Node* other = Connection(Add(INTERFACE_SERIAL, 1), LAYER_2_HDLC, DEST_RCN);
    CLayer2Node* none = nullptr;
    // BRI 0 now carries the backup and BRI 1 its PPP connection, so the call fails, and the count
    // below shows that it left no extra node on BRI 0.
    EXPECT_EQ(wan::CreateBackupConnection(data, other, &none), E_FAIL);
    EXPECT_EQ(Count(bri), 1);

    auto* nat = Service<CNATService>(SERVICE_NAT);
    // Pointing NAT at the backup makes the removal clear more than the node: the service goes with
    // it, and the main connection forgets its backup interface, which GetBackupInterface reports
    // as S_FALSE.
    nat->SetOutsideLayer2Node(backup);
    ASSERT_EQ(wan::RemoveBackupConnection(main, backup), S_OK);
    EXPECT_EQ(Count(bri), 0);
    EXPECT_EQ(Services(SERVICE_NAT), 0);
    EXPECT_EQ(main->GetBackupInterface(&backupItf), S_FALSE);
    EXPECT_EQ(wan::FindBackupConnection(data, main, &found), E_FAIL);
}

TEST_F(WanConnections, RemovingAConnectionTakesEveryReference)
{
    CInterface* serial = Add(INTERFACE_SERIAL, 0);
    CLayer2Node* first = Connection(serial, LAYER_2_FRAME_RELAY);
    CLayer2Node* second = Connection(serial, LAYER_2_FRAME_RELAY, DEST_RCN);
    Service<CNATService>(SERVICE_NAT)->SetOutsideLayer2Node(second);
    auto* netbios = Service<CAccessListService>(SERVICE_NETBIOSACCESSLIST);
    auto* routing = Service<CIPRoutingService>(SERVICE_IPROUTING);
    // The connection to be removed is added on both sides of the one that stays. For the static
    // routes that is second, first, second, which must shrink to first alone; a removal that
    // stopped at the first match would leave two.
    for (CLayer2Node* n : {second, first, second}) {
        // AddInsideLayer2Node takes the address of a pointer, so it gets a local copy.
        CLayer2Node* slot = n;
        netbios->AddInsideLayer2Node(&slot);
        routing->AddRoutingLayer2Node(n);
        CIPStaticRoute* route = nullptr;
        routing->AddStaticRoute(&route);
        route->Layer2Node = n;
    }
    ASSERT_EQ(wan::RemoveConnection(second), S_OK);
    EXPECT_EQ(Count(serial), 1);
    EXPECT_EQ(Services(SERVICE_NAT), 0);
    int n = 0;
    netbios->GetNumberOfInsideLayer2Nodes(&n);
    EXPECT_EQ(n, 1);
    routing->GetNumberOfRoutingLayer2Nodes(&n);
    EXPECT_EQ(n, 1);
    routing->GetNumberOfStaticRoutes(&n);
    ASSERT_EQ(n, 1);
    CIPStaticRoute* left = nullptr;
    routing->GetStaticRoute(0, &left);
    EXPECT_EQ(left->Layer2Node, first);
}

// ---- the shapes on the router simulator ----

class WanShapesOnSimulator : public SessionFixture {
protected:
    // The simulated router's interfaces must match those Fresh puts into the model, Ethernet 0,
    // Serial 0 and BRI 0, since the generated commands address them by name.
    WanShapesOnSimulator()
    {
        m_profile.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "", ""},
                                {"Serial0", "WIC T1-DSU", "up", "up", "", ""},
                                {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
    }
    // Gives each shape a new model and a new simulator. Replacing m_root destroys the previous
    // model, so m_cc, serial and bri, which point into it, are all fetched again here. The login
    // values come from the same profile as the simulated router.
    void Fresh()
    {
        m_target.Disconnect();
        m_root = std::make_unique<CRouterData>(m_group);
        m_root->SetRoutersPackage(&m_package);
        m_root->set_MinimumQorvVersion(11, 3, 0);
        m_root->GetCurrentConnection(&m_cc);
        m_cc->SetDesiredConnectionType(CONNECTION_C_TELNET);
        m_cc->SetDesiredIPAddress("127.0.0.1");
        m_cc->SetUserName(m_profile.loginUser.c_str());
        m_cc->SetPassword(m_profile.loginPassword.c_str());
        m_cc->SetEnablePassword(m_profile.enablePassword.c_str());
        NewSimulator();
        e2e::Basics(m_root.get());
        e2e::LAN(m_root.get(), 0, "10.0.0.1", "255.255.255.0", 0);
        serial = e2e::Interface(m_root.get(), INTERFACE_SERIAL, 0);
        bri = e2e::Interface(m_root.get(), INTERFACE_BRI, 0);
        e2e::Dialer(bri, DEST_NONE);  // the switch of the line
        // The dialer node is released again so that the shapes start with a BRI interface without
        // a connection; the backup shape needs a free one.
        CLayer2Node* dialer = nullptr;
        bri->GetLayer2Node(0, &dialer);
        bri->ReleaseLayer2Node(&dialer);
        e2e::Service<CIPRoutingService>(m_root.get(), SERVICE_IPROUTING);
    }
    // The translation pool the NAT pool page leaves.
    static void Pool(CRouterData& data)
    {
        // SetUpNAT must have run first and made a NAT service, because the pool is written to the
        // first one found.
        CService* s = nullptr;
        ASSERT_EQ(data.GetService(&s, SERVICE_NAT, 0), S_OK);
        auto* nat = dynamic_cast<CNATService*>(s);
        nat->SetPoolStart("200.1.1.100");
        nat->SetPoolEnd("200.1.1.120");
        nat->SetSubnetMask("255.255.255.0");
        nat->SetPoolName("isp-pool");
    }
    static CIPNode* Address(CLayer2Node* node, const char* address)
    {
        CLayer3Node* leaf = nullptr;
        node->GetLayer3Node(&leaf, LAYER_3_IP);
        auto* ip = dynamic_cast<CIPNode*>(leaf);
        // Nodes from CreateConnectionNode and CreateBackupConnection already have an IP node,
        // which is filled in below. One from e2e::Node may have none; dynamic_cast of null gives
        // null, so this test covers that case as well.
        if (ip == nullptr)
            return e2e::IP(node, address, "255.255.255.252");
        ip->SetIPNetwork(address, "255.255.255.252");
        ip->SetStaticEnabled(1);
        return ip;
    }
    // Calls that authenticate, with the name and secret the PPP page asks for.
    static void Chap(CLayer2Node* node)
    {
        // Works only on PPP nodes. The moved shape therefore calls it after the move, when its
        // Frame Relay node has become PPP.
        auto* ppp = dynamic_cast<CPPPNode*>(node);
        ASSERT_NE(ppp, nullptr);
        ppp->SetAuthenticationType(AUTHENTICATION_CHAP);
        ppp->SetUserName("branch");
        ppp->SetCHAPSecret("Chap-secret-3");
    }
    CInterface* serial = nullptr;
    CInterface* bri = nullptr;
};

TEST_F(WanShapesOnSimulator, EachShapeIsConfiguredWithoutARefusedCommand)
{
    const struct {
        const char* name;
        std::function<void(CRouterData&, CInterface*, CInterface*)> build;
        const char* section;
        const char* line;
    } shapes[] = {
        {"a new connection on an empty router",
         [](CRouterData& data, CInterface* serial, CInterface* bri) {
             CLayer2Node* node = nullptr;
             ASSERT_EQ(wan::CreateConnectionNode(data, &node, 2, 2, 1, 1), S_OK);
             ASSERT_EQ(wan::SetUpNAT(data, node), S_OK);
             Pool(data);
             Address(node, "200.1.1.2");
         },
         "interface Serial0", "ip address 200.1.1.2 255.255.255.252"},
        {"a connection moved to the BRI interface with its NAT service",
         [](CRouterData& data, CInterface* serial, CInterface* bri) {
             CLayer2Node* node = e2e::Node(serial, LAYER_2_FRAME_RELAY, DEST_ISP);
             Address(node, "200.1.1.6");
             ASSERT_EQ(wan::SetUpNAT(data, node), S_OK);
             Pool(data);
             ASSERT_EQ(wan::MoveLayer2Node(&node, bri), S_OK);
             Chap(node);
             dynamic_cast<CPPPNode*>(node)->SetPhoneNumber1("5551234");
         },
         "interface Dialer1", "ip address 200.1.1.6 255.255.255.252"},
        {"a serial connection with an ISDN backup",
         [](CRouterData& data, CInterface* serial, CInterface* bri) {
             CLayer2Node* node = e2e::Node(serial, LAYER_2_HDLC, DEST_ISP);
             Address(node, "200.1.1.10");
             CLayer2Node* backup = nullptr;
             ASSERT_EQ(wan::CreateBackupConnection(data, node, &backup), S_OK);
             // The backup is created without an address, so it gets one here, in a different
             // network from the main connection's 200.1.1.10.
             Address(backup, "200.1.2.10");
             Chap(backup);
         },
         "interface Serial0", "backup interface dialer 1"},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Fresh();
        shape.build(*m_root, serial, bri);
        // A failed ASSERT inside a build function returns only from that function, so the loop has
        // to check for it before using a half-built model.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_root->GenerateEverything(), S_OK);
        CAsyncObject request{1, nullptr, nullptr, 0};
        const HRESULT hr = m_qorv->ConfigureRouter(&request, m_root.get(), &m_target);
        if (hr != S_OK) {
            CString refused;
            m_target.GetRefusedCommand(refused);
            // ADD_FAILURE records the refused command and the running configuration without ending
            // the test; the ASSERT after it then stops.
            ADD_FAILURE() << "refused: " << static_cast<const char*>(refused) << "\n" << m_sim->RunningConfig();
        }
        ASSERT_EQ(hr, S_OK);
        const std::string block = RunningBlock(shape.section);
        // The leading space and the newline make this match a whole indented line, so an address
        // line with more words after the mask would not pass.
        EXPECT_NE(block.find(std::string(" ") + shape.line + "\n"), std::string::npos) << m_sim->RunningConfig();
    }
}

}  // namespace
