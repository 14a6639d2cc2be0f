// Generator bases and factories: which generator each kind gets, the backup lines of a link,
// and the support probe's table on a file target. (Probes on a router: session_test.)
#include "Cmdengine/CommandTargetFile.h"
#include "Cmdengine/QorvLayer2.h"
#include "Cmdengine/QorvLayer2Factory.h"
#include "Cmdengine/QorvLayer3.h"
#include "Cmdengine/QorvLayer3Factory.h"
#include "Cmdengine/QorvLine.h"
#include "Cmdengine/QorvLineFactory.h"
#include "Cmdengine/QorvService.h"
#include "Cmdengine/QorvServiceFactory.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Layer3Node.h"
#include "Devstore/Line.h"
#include "Devstore/Service.h"
#include "Parcelo/AsyncObject.h"
#include "QorvTestSupport.h"

#include <memory>
#include <set>

using qorv_test::ModelFixture;

namespace {

// Gives the tests a request that is still running and the router model as the factories want it.
// The generators write to a plain file target here, so no test needs a router session.
class Generators : public ModelFixture {
protected:
    // The Devstore constructors take a CRouterData**, which a smart pointer cannot give. The
    // address is that of a member and not of a local, so it stays good for the whole test even if
    // an object keeps it.
    CRouterData** Root()
    {
        m_rootPtr = m_root.get();
        return &m_rootPtr;
    }
    CAsyncObject m_request{1, nullptr, nullptr, 0};
    CRouterData* m_rootPtr = nullptr;
};

TEST_F(Generators, ServiceFactoryCoversTypesTwoToTwentyFour)
{
    // Counts in int because an enum has no ++. This needs the service types to be numbered without
    // gaps between the two ends.
    for (int t = SERVICE_IP_POOL; t <= SERVICE_TIMERANGEACCLIST; ++t) {
        CService* service = nullptr;
        ASSERT_EQ(CService::InstantiateService(Root(), static_cast<SERVICE_TYPE>(t), &service), S_OK) << t;
        // Declared before the generator, so it is destroyed after it: the generator does not
        // outlive the service it is bound to.
        std::unique_ptr<CService> owned(service);
        CQorvService* g = nullptr;
        ASSERT_EQ(CQorvServiceFactory::Create(m_group, service, "12.0 (3)", &g), S_OK) << t;
        std::unique_ptr<CQorvService> generator(g);
        EXPECT_EQ(g->GetService(), service);
        EXPECT_EQ(g->GetGroup(), m_group);
        CQorvService* byType = nullptr;
        ASSERT_EQ(CQorvServiceFactory::CreateByType(m_group, static_cast<SERVICE_TYPE>(t), "", &byType), S_OK);
        // S_OK alone proves nothing here: CreateByType also returns it with a null pointer for a
        // type without a generator.
        ASSERT_NE(byType, nullptr) << t;
        EXPECT_EQ(byType->GetService(), nullptr);
        delete byType;
    }
}

TEST_F(Generators, FactoriesRefuseWhatHasNoGenerator)
{
    CService unknown(Root());  // type 1 after construction
    // A pointer that is not null and is never followed. The null found after the call must
    // therefore have been written by the factory.
    CQorvService* s = reinterpret_cast<CQorvService*>(1);
    EXPECT_EQ(CQorvServiceFactory::Create(m_group, &unknown, "", &s), E_FAIL);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(CQorvServiceFactory::Create(m_group, nullptr, "", &s), E_POINTER);
    // Both sides of the range 2 to 24. CreateByType answers S_OK with a null generator where
    // Create answers E_FAIL, so its callers have to test the pointer and not just the result.
    for (int t : {0, 1, 25}) {
        s = reinterpret_cast<CQorvService*>(1);
        EXPECT_EQ(CQorvServiceFactory::CreateByType(m_group, static_cast<SERVICE_TYPE>(t), "", &s), S_OK);
        EXPECT_EQ(s, nullptr);
    }
    CQorvLayer2* l2 = nullptr;
    CQorvLayer3* l3 = nullptr;
    CQorvLine* line = nullptr;
    EXPECT_EQ(CQorvLayer2Factory::Create(m_group, nullptr, "", &l2), E_POINTER);
    EXPECT_EQ(CQorvLayer3Factory::Create(m_group, nullptr, "", &l3), E_POINTER);
    EXPECT_EQ(CQorvLineFactory::Create(m_group, nullptr, "", &line), E_POINTER);
    CLine* unknownLine = nullptr;
    ASSERT_EQ(CLine::InstantiateLine(Root(), LINE_CONSOLE, &unknownLine), S_OK);
    std::unique_ptr<CLine> ownedLine(unknownLine);
    // A valid line is made first and loses its type afterwards, so the refusal can come from the
    // type alone.
    unknownLine->SetType(LINE_UNKNOWN);
    EXPECT_EQ(CQorvLineFactory::Create(m_group, unknownLine, "", &line), E_FAIL);
    EXPECT_EQ(line, nullptr);
}

TEST_F(Generators, NodeAndLineFactoriesBindTheirObject)
{
    for (int t = LAYER_2_PPP; t <= LAYER_2_ETHERNET; ++t) {
        CLayer2Node* node = nullptr;
        ASSERT_EQ(CLayer2Node::InstantiateLayer2Node(Root(), static_cast<LAYER_2_TYPE>(t), &node), S_OK);
        std::unique_ptr<CLayer2Node> owned(node);
        CQorvLayer2* g = nullptr;
        ASSERT_EQ(CQorvLayer2Factory::Create(m_group, node, "12.0 (3)", &g), S_OK) << t;
        std::unique_ptr<CQorvLayer2> gen(g);
        EXPECT_EQ(g->GetNode(), node);
        // Compared as text, so it does not matter whether the generator hands back the same
        // pointer or its own copy.
        EXPECT_EQ(std::string(g->GetVersion()), "12.0 (3)");
    }
    for (int t = LAYER_3_IP; t <= LAYER_3_NETBIOS; ++t) {
        CLayer3Node* node = nullptr;
        ASSERT_EQ(CLayer3Node::InstantiateLayer3Node(Root(), static_cast<LAYER_3_TYPE>(t), &node), S_OK);
        std::unique_ptr<CLayer3Node> owned(node);
        CQorvLayer3* g = nullptr;
        ASSERT_EQ(CQorvLayer3Factory::Create(m_group, node, "11.2 (4)", &g), S_OK) << t;
        std::unique_ptr<CQorvLayer3> gen(g);
        EXPECT_EQ(g->GetNode(), node);
        EXPECT_EQ(g->SetInterface(nullptr), E_POINTER);
    }
    for (int t = LINE_ASYNC; t <= LINE_VTY; ++t) {
        CLine* line = nullptr;
        ASSERT_EQ(CLine::InstantiateLine(Root(), static_cast<LINE_TYPE>(t), &line), S_OK);
        std::unique_ptr<CLine> owned(line);
        CQorvLine* g = nullptr;
        ASSERT_EQ(CQorvLineFactory::Create(m_group, line, "", &g), S_OK) << t;
        std::unique_ptr<CQorvLine> gen(g);
        EXPECT_EQ(g->GetLine(), line);
    }
}

TEST_F(Generators, ConfigureBackupWritesTheBackupLines)
{
    // A value of -1 means the delay is not set. Traced for serial 2 with 5 and 7: the delay line "
    // backup delay 5 7" comes first, then " backup interface serial 2". A BRI backup is written as
    // a dialer: BRI 0 gives "dialer 1". An Ethernet backup gives no line, and delays without a
    // backup interface give none either.
    struct Case {
        INTERFACE_TYPE backupType;  // INTERFACE_NONE: no backup
        int number, up, down;
        const char* text;
    } cases[] = {
        {INTERFACE_BRI, 0, 10, -1, " backup delay 10\r\n backup interface dialer 1\r\n"},
        {INTERFACE_SERIAL, 2, 5, 7, " backup delay 5 7\r\n backup interface serial 2\r\n"},
        {INTERFACE_SERIAL, 1, -1, 7, " backup interface serial 1\r\n"},  // a down delay alone: no delay line
        {INTERFACE_ETHERNET, 0, -1, -1, ""},
        {INTERFACE_NONE, 0, 3, 3, ""},
    };
    for (const auto& c : cases) {
        CLayer2Node* node = nullptr;
        ASSERT_EQ(CLayer2Node::InstantiateLayer2Node(Root(), LAYER_2_PPP, &node), S_OK);
        std::unique_ptr<CLayer2Node> owned(node);
        if (c.backupType != INTERFACE_NONE) {
            CInterface* backup = nullptr;
            ASSERT_EQ(m_root->AddInterface(c.backupType, &backup), S_OK);
            backup->SetInterfaceNumber(c.number);
            node->SetBackupInterface(backup);
        }
        node->SetDelayBackupUp(c.up);
        node->SetDelayBackupDown(c.down);
        CQorvLayer2* g = nullptr;
        ASSERT_EQ(CQorvLayer2Factory::Create(m_group, node, "", &g), S_OK);
        std::unique_ptr<CQorvLayer2> gen(g);
        // The cases share one path. The comparison below is with the whole file, so Connect has to
        // start it empty or the lines of the case before would show up.
        const std::string path = Cwd() + "/backup.qorv";
        CCommandTargetFile file;
        file.SetFilename(path.c_str());
        ASSERT_EQ(file.Connect(0), S_OK);
        EXPECT_EQ(g->ConfigureBackup(&m_request, m_root.get(), &file), S_OK);
        // Closed before it is read back, so the comparison does not depend on output still held in
        // a buffer.
        file.Disconnect();
        EXPECT_EQ(qorv_test::ReadWhole(path), c.text);
        // Empties the model so that the next case adds its backup to a clean one. Index 0 is
        // released until none is left, because the count changes with each release. As n starts at
        // 0, a count that cannot be read also ends the loop.
        while (true) {
            int n = 0;
            m_root->GetNumberOfInterfaces(&n);
            if (n == 0)
                break;
            m_root->ReleaseInterface(0);
        }
    }
    CQorvLayer2* g = nullptr;
    CLayer2Node* node = nullptr;
    ASSERT_EQ(CLayer2Node::InstantiateLayer2Node(Root(), LAYER_2_HDLC, &node), S_OK);
    std::unique_ptr<CLayer2Node> owned(node);
    ASSERT_EQ(CQorvLayer2Factory::Create(m_group, node, "", &g), S_OK);
    std::unique_ptr<CQorvLayer2> gen(g);
    // Never connected: both calls below have to turn back because of the request, before they
    // write.
    CCommandTargetFile file;
    EXPECT_EQ(g->ConfigureBackup(nullptr, m_root.get(), &file), E_POINTER);
    // Kept for the end, since the request stays cancelled and a later call with it would be
    // refused too.
    m_request.Shutdown();
    EXPECT_EQ(g->ConfigureBackup(&m_request, m_root.get(), &file), E_ABORT);
}

TEST_F(Generators, SupportProbesOnAFileRecordWithoutWriting)
{
    const std::string path = Cwd() + "/probe.qorv";
    CCommandTargetFile file;
    file.SetFilename(path.c_str());
    ASSERT_EQ(file.Connect(0), S_OK);
    // Starts from an empty table, so the entries read below were recorded by the probes.
    m_root->ClearListOfSupportedServices();
    for (int t = SERVICE_IP_POOL; t <= SERVICE_TIMERANGEACCLIST; ++t) {
        CQorvService* g = nullptr;
        ASSERT_EQ(CQorvServiceFactory::CreateByType(m_group, static_cast<SERVICE_TYPE>(t), "", &g), S_OK);
        std::unique_ptr<CQorvService> gen(g);
        EXPECT_EQ(g->CheckIfSupported(&m_request, m_root.get(), &file), S_OK) << t;
    }
    file.Disconnect();
    EXPECT_EQ(qorv_test::ReadWhole(path), "");
    // The kinds whose probe on a file target records 0. The other kinds record 1, although nothing
    // was asked of a router and nothing was written.
    const std::set<int> never = {SERVICE_IP_POOL, SERVICE_SECURITY, SERVICE_DHCP};
    for (int t = SERVICE_IP_POOL; t <= SERVICE_TIMERANGEACCLIST; ++t) {
        // Neither 0 nor 1, so an entry that is not filled in fails the comparison.
        int supported = -1;
        ASSERT_EQ(m_root->GetServiceSupported(static_cast<SERVICE_TYPE>(t), &supported), S_OK);
        EXPECT_EQ(supported, never.count(t) ? 0 : 1) << t;
    }
}

} // namespace
