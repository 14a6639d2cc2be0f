// Moving, re-creating and removing a connection with every reference to it. The old node is
// deleted by the routine, so under AddressSanitizer any reference left to it is a
// use-after-free when the checks below follow it.
#include "Devstore/Layer2Replace.h"

#include "Devstore/AccessListService.h"
#include "Devstore/FrameRelayNode.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/IPXRoutingService.h"
#include "Devstore/IPXStaticRoute.h"
#include "Devstore/NATService.h"
#include "Devstore/PPPNode.h"

#include "NodeTestSupport.h"

namespace {

using node_test::ModelTest;

// A serial interface holds two Frame Relay nodes, fr and other, and an empty BRI interface is
// there to move to. The services name both nodes, so a test can tell the references that must
// follow fr from those that must stay with other.
class Layer2ReplaceTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        serial = AddInterface(INTERFACE_SERIAL, 0);
        bri = AddInterface(INTERFACE_BRI, 0);
        // fr is added before other and so sits at index 0 of serial, the position that the later
        // tests read back.
        fr = AddNode(serial, LAYER_2_FRAME_RELAY);
        other = AddNode(serial, LAYER_2_FRAME_RELAY);
        // The layer 3 node and the destination give fr content of its own, which a re-created node
        // has to take over.
        AddNode3(fr, LAYER_3_IP);
        fr->SetDestinationType(DEST_ISP);
        fr->SetDestinationName("provider");
        nat = Service<CNATService>(SERVICE_NAT);
        pat = Service<CNATService>(SERVICE_PAT);
        routing = Service<CIPRoutingService>(SERVICE_IPROUTING);
        ipxRouting = Service<CIPXRoutingService>(SERVICE_IPXROUTING);
        netbios = Service<CAccessListService>(SERVICE_NETBIOSACCESSLIST);
        // Every kind of reference, the lists naming the node twice.
        nat->SetOutsideLayer2Node(fr);
        pat->SetOutsideLayer2Node(other);
        nat->AddInsideLayer2Node(other);
        nat->AddInsideLayer2Node(fr);
        // This loop puts fr twice and other once into four lists (IP routing, IPX routing, access
        // list inside and outside), which makes 8 and 4. The static routes below add 4 and 2, and
        // NAT with PAT adds 2 and 2. That gives 14 references to fr and 8 to other, the totals the
        // tests expect.
        for (CLayer2Node* n : {fr, other, fr}) {
            routing->AddRoutingLayer2Node(n);
            ipxRouting->AddRoutingLayer2Node(n);
            CLayer2Node* slot = n;
            netbios->AddInsideLayer2Node(&slot);
            netbios->AddOutsideLayer2Node(&slot);
        }
        for (CLayer2Node* n : {fr, fr, other}) {
            CIPStaticRoute* route = nullptr;
            ASSERT_EQ(routing->AddStaticRoute(&route), S_OK);
            // The route handed back is the one the service keeps, so writing the node through this
            // pointer sets the stored reference.
            route->Layer2Node = n;
            CIPXStaticRoute* ipxRoute = nullptr;
            ASSERT_EQ(ipxRouting->AddStaticRoute(&ipxRoute), S_OK);
            ipxRoute->Layer2Node = n;
        }
        // This mark is held by the interface and not by a service, so it is not among the 14 and
        // the tests read it separately.
        serial->SetTestingLayer2Node(fr);
    }

    // Declares the type supported, then adds a service of it. The result is checked with EXPECT
    // because ASSERT needs a function returning void; if no service comes back, or one of another
    // class, the caller gets null.
    template <class T>
    T* Service(SERVICE_TYPE type)
    {
        CService* s = nullptr;
        m_root->AddSupportedService(type);
        EXPECT_EQ(m_root->AddService(type, &s), S_OK);
        return dynamic_cast<T*>(s);
    }

    // Every node that the services name, each followed (type read) so that a freed one is caught.
    std::vector<CLayer2Node*> References()
    {
        std::vector<CLayer2Node*> out;
        auto take = [&](CLayer2Node* n) {
            LAYER_2_TYPE t = LAYER_2_UNKNOWN;
            EXPECT_EQ(n->GetType(&t), S_OK);
            out.push_back(n);
        };
        int count = 0;
        // Type 0 acts as no filter: the count has to span the NAT, PAT, routing and access list
        // services for the index loop to reach them all.
        m_root->GetNumberOfServices(&count, static_cast<SERVICE_TYPE>(0));
        for (int i = 0; i < count; ++i) {
            CService* s = nullptr;
            m_root->GetService(i, &s);
            CLayer2Node* n = nullptr;
            int k = 0;
            // The NAT and the PAT service are both CNATService objects, so this branch collects
            // from both.
            if (auto* t = dynamic_cast<CNATService*>(s)) {
                if (SUCCEEDED(t->GetOutsideLayer2Node(&n)))
                    take(n);
                t->GetNumberOfInsideLayer2Nodes(&k);
                for (int j = 0; j < k; ++j)
                    if (SUCCEEDED(t->GetInsideLayer2Node(j, &n)))
                        take(n);
            } else if (auto* a = dynamic_cast<CAccessListService*>(s)) {
                a->GetNumberOfInsideLayer2Nodes(&k);
                for (int j = 0; j < k; ++j)
                    if (SUCCEEDED(a->GetInsideLayer2Node(j, &n)))
                        take(n);
                a->GetNumberOfOutsideLayer2Nodes(&k);
                for (int j = 0; j < k; ++j)
                    if (SUCCEEDED(a->GetOutsideLayer2Node(j, &n)))
                        take(n);
            } else if (auto* r = dynamic_cast<CIPRoutingService*>(s)) {
                r->GetNumberOfRoutingLayer2Nodes(&k);
                for (int j = 0; j < k; ++j)
                    if (SUCCEEDED(r->GetRoutingLayer2Node(j, &n)))
                        take(n);
                r->GetNumberOfStaticRoutes(&k);
                // A route counts through its Layer2Node, so a route still naming a deleted node is
                // followed here too.
                for (int j = 0; j < k; ++j) {
                    CIPStaticRoute* route = nullptr;
                    if (SUCCEEDED(r->GetStaticRoute(j, &route)))
                        take(route->Layer2Node);
                }
            } else if (auto* x = dynamic_cast<CIPXRoutingService*>(s)) {
                x->GetNumberOfRoutingLayer2Nodes(&k);
                for (int j = 0; j < k; ++j)
                    if (SUCCEEDED(x->GetRoutingLayer2Node(j, &n)))
                        take(n);
                x->GetNumberOfStaticRoutes(&k);
                for (int j = 0; j < k; ++j) {
                    CIPXStaticRoute* route = nullptr;
                    if (SUCCEEDED(x->GetStaticRoute(j, &route)))
                        take(route->Layer2Node);
                }
            }
        }
        return out;
    }
    // Counts entries, not services: a list that names the node twice adds 2.
    static int CountOf(const std::vector<CLayer2Node*>& list, CLayer2Node* n)
    {
        return static_cast<int>(std::count(list.begin(), list.end(), n));
    }
    // Gives null when the lookup fails, so a lost outside node shows up as a plain mismatch in the
    // caller.
    CLayer2Node* Outside(CNATService* service)
    {
        CLayer2Node* n = nullptr;
        return SUCCEEDED(service->GetOutsideLayer2Node(&n)) ? n : nullptr;
    }

    CInterface* serial = nullptr;
    CInterface* bri = nullptr;
    CLayer2Node* fr = nullptr;
    CLayer2Node* other = nullptr;
    CNATService* nat = nullptr;
    CNATService* pat = nullptr;
    CIPRoutingService* routing = nullptr;
    CIPXRoutingService* ipxRouting = nullptr;
    CAccessListService* netbios = nullptr;
};

// Another type on another interface: a new object has to take over the ID, the destination, the
// layer 3 node and the 14 references.
TEST_F(Layer2ReplaceTest, RecreatedOnAnotherInterfaceTakesEveryReferenceAndTheOldNodeGoes)
{
    // The ID and the count are taken now, because fr cannot be read once Replace has succeeded.
    const long id = ID(fr);
    const int before = CountOf(References(), fr);
    ASSERT_EQ(before, 14);
    CLayer2Node* node = fr;
    ASSERT_EQ(CLayer2Replace::Replace(&node, bri, LAYER_2_PPP), S_OK);
    ASSERT_NE(node, fr);
    fr = nullptr;  // deleted

    ASSERT_NE(dynamic_cast<CPPPNode*>(node), nullptr);
    EXPECT_EQ(ID(node), id);
    CInterface* parent = nullptr;
    node->GetParent(&parent);
    EXPECT_EQ(parent, bri);
    int n = 0;
    // serial started with two nodes; only other is left.
    serial->GetNumberOfLayer2Nodes(&n);
    EXPECT_EQ(n, 1);
    DEST_TYPE dest = DEST_NONE;
    node->GetDestinationType(&dest);
    EXPECT_EQ(dest, DEST_ISP);
    char name[32] = {};
    node->GetDestinationName(name, sizeof name);
    EXPECT_STREQ(name, "provider");
    node->GetNumberOfLayer3Nodes(&n);
    EXPECT_EQ(n, 1);

    const auto refs = References();
    // The same count as before means that no entry was dropped and duplicates were not merged.
    // PAT, which names other, must not have been redirected.
    EXPECT_EQ(CountOf(refs, node), before);
    EXPECT_EQ(Outside(nat), node);
    EXPECT_EQ(Outside(pat), other);
    // The old interface's testing node was the moved one: it is let go.
    CLayer2Node* testing = nullptr;
    serial->GetTestingLayer2Node(&testing);
    EXPECT_EQ(testing, nullptr);
}

// With the interface unchanged, the new node takes index 0 from fr, ahead of other, and the
// testing mark passes to it instead of being cleared.
TEST_F(Layer2ReplaceTest, RecreatedInPlaceKeepsItsPositionAndTestingMark)
{
    CLayer2Node* node = fr;
    // A null interface means the node stays on the one it has.
    ASSERT_EQ(CLayer2Replace::Replace(&node, nullptr, LAYER_2_HDLC), S_OK);
    CLayer2Node* first = nullptr;
    serial->GetLayer2Node(0, &first);
    EXPECT_EQ(first, node);
    LAYER_2_TYPE type = LAYER_2_UNKNOWN;
    node->GetType(&type);
    EXPECT_EQ(type, LAYER_2_HDLC);
    CLayer2Node* testing = nullptr;
    serial->GetTestingLayer2Node(&testing);
    EXPECT_EQ(testing, node);
    EXPECT_EQ(CountOf(References(), node), 14);
    EXPECT_EQ(CountOf(References(), other), 8);
}

// When the type stays the same no new object is made, so the pointer held in fr remains valid
// through both calls.
TEST_F(Layer2ReplaceTest, SameTypeMovesTheSameObjectAndSameInterfaceChangesNothing)
{
    CLayer2Node* node = fr;
    ASSERT_EQ(CLayer2Replace::Replace(&node, serial, LAYER_2_FRAME_RELAY), S_OK);
    EXPECT_EQ(node, fr);
    CLayer2Node* first = nullptr;
    serial->GetLayer2Node(0, &first);
    EXPECT_EQ(first, fr);

    // This time the interface differs: the same object gets a new parent, and its 14 references
    // hold without being rewritten.
    ASSERT_EQ(CLayer2Replace::Replace(&node, bri, LAYER_2_FRAME_RELAY), S_OK);
    EXPECT_EQ(node, fr);
    CInterface* parent = nullptr;
    fr->GetParent(&parent);
    EXPECT_EQ(parent, bri);
    EXPECT_EQ(CountOf(References(), fr), 14);
    EXPECT_EQ(Outside(nat), fr);
}

TEST_F(Layer2ReplaceTest, RefusedReplaceLeavesTheModelAsItWas)
{
    CLayer2Node* node = fr;
    // 42 is no known layer 2 type. The failure must come before any change, so the pointer, the
    // position, the testing mark and the references are compared with their values from SetUp.
    EXPECT_EQ(CLayer2Replace::Replace(&node, bri, static_cast<LAYER_2_TYPE>(42)), E_FAIL);
    EXPECT_EQ(node, fr);
    CLayer2Node* first = nullptr;
    serial->GetLayer2Node(0, &first);
    EXPECT_EQ(first, fr);
    CLayer2Node* testing = nullptr;
    serial->GetTestingLayer2Node(&testing);
    EXPECT_EQ(testing, fr);
    EXPECT_EQ(CountOf(References(), fr), 14);
    EXPECT_EQ(Outside(nat), fr);
    // Starting from -1 shows that the 0 was really written by the call.
    int n = -1;
    bri->GetNumberOfLayer2Nodes(&n);
    EXPECT_EQ(n, 0);

    // A node that no interface holds is refused before anything is touched.
    CLayer2Node* loose = nullptr;
    CRouterData* root = m_pRoot;
    ASSERT_EQ(CLayer2Node::InstantiateLayer2Node(&root, LAYER_2_PPP, &loose), S_OK);
    // A refused call does not take the node over, so the test has to free it.
    std::unique_ptr<CLayer2Node> owned(loose);
    EXPECT_EQ(CLayer2Replace::Replace(&loose, bri, LAYER_2_HDLC), E_INVALIDARG);
    EXPECT_EQ(CLayer2Replace::Remove(loose), E_INVALIDARG);
    EXPECT_EQ(CLayer2Replace::Replace(nullptr, bri, LAYER_2_HDLC), E_POINTER);
    serial->GetNumberOfLayer2Nodes(&n);
    EXPECT_EQ(n, 2);
}

// Removal has no successor to redirect to, so whatever named fr must go: list entries, static
// routes and the NAT service whose outside node it was.
TEST_F(Layer2ReplaceTest, RemoveTakesEveryReferenceAndTheNATServiceOutsideIt)
{
    ASSERT_EQ(CLayer2Replace::Remove(fr), S_OK);
    fr = nullptr;
    int n = 0;
    serial->GetNumberOfLayer2Nodes(&n);
    EXPECT_EQ(n, 1);
    // The NAT service outside the node went, with its inside list naming other.
    const auto refs = References();  // follows each one: a freed node is caught here
    // other had 8 references; the one in the inside list of the NAT service went with that
    // service, which leaves 7. The total is also 7, so nothing else is named any more.
    EXPECT_EQ(CountOf(refs, other), 7);
    EXPECT_EQ(refs.size(), 7u);
    int count = 0;
    // The services are counted through the model, since nat must not be used after its service was
    // removed. PAT stays because its outside node is other.
    m_root->GetNumberOfServices(&count, SERVICE_NAT);
    EXPECT_EQ(count, 0);
    m_root->GetNumberOfServices(&count, SERVICE_PAT);
    EXPECT_EQ(count, 1);
    routing->GetNumberOfStaticRoutes(&count);
    // Two of the three routes ran over fr; the one over other remains.
    EXPECT_EQ(count, 1);
    ipxRouting->GetNumberOfStaticRoutes(&count);
    EXPECT_EQ(count, 1);
}

}  // namespace
