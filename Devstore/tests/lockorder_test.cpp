// The model's lock order under two threads: one walks the root while the other changes a member.
// A member that took the root's lock while holding its own deadlocked against such a walk.
#include "Devstore/DataMessages.h"
#include "Devstore/IPNode.h"
#include "Localsys/IniFile.h"
#include "Platform/Handle.h"
#include "Platform/Sync.h"

#include "NodeTestSupport.h"

#include <atomic>
#include <functional>

namespace {

using node_test::ModelTest;

class LockOrderTest : public ModelTest {
protected:
    // Runs walk and change rounds times each, side by side. False when the two have not ended
    // within the bound: they are then blocked for good, so the root is left to them.
    bool SideBySide(int rounds, const std::function<void()>& walk, const std::function<void(int)>& change)
    {
        std::atomic<int> ready{0};
        auto body = [&ready, rounds](std::function<void(int)> step) {
            return [&ready, rounds, step]() -> DWORD {
                ready.fetch_add(1);
                while (ready.load() < 2) {
                }
                for (int i = 0; i < rounds; ++i)
                    step(i);
                return 0;
            };
        };
        HANDLE walker = CreateThread(body([&walk](int) { walk(); }));
        HANDLE changer = CreateThread(body(change));
        EXPECT_NE(walker, nullptr);
        EXPECT_NE(changer, nullptr);
        const bool ended = WaitForSingleObject(walker, kBoundMs) == WAIT_OBJECT_0 &&
                           WaitForSingleObject(changer, kBoundMs) == WAIT_OBJECT_0;
        CloseHandle(walker);
        CloseHandle(changer);
        if (!ended)
            static_cast<void>(m_root.release());
        return ended;
    }

    static constexpr DWORD kBoundMs = 30000;
};

// The monitor's status poll sends change messages while the window thread looks interfaces up.
TEST_F(LockOrderTest, StatusChangesBesideInterfaceLookups)
{
    CInterface* eth = AddInterface(INTERFACE_ETHERNET, 0);
    const long id = ID(eth);
    const int rounds = 20000;
    ASSERT_TRUE(SideBySide(
        rounds,
        [&] {
            CInterface* found = nullptr;
            m_root->GetInterfaceByID(id, &found);
        },
        [&](int i) { eth->SetInterfaceStatus(i % 2 ? INTERFACE_STATUS_DOWN : INTERFACE_STATUS_UP); }))
        << "the threads deadlocked";
    INTERFACE_STATUS status = INTERFACE_STATUS_UP;
    ASSERT_EQ(eth->GetInterfaceStatus(&status), S_OK);
    EXPECT_EQ(status, INTERFACE_STATUS_DOWN);
    EXPECT_GT(m_log->Count(MT_DATA_INTERFACE_REPORTED_STATUS_CHANGED, eth), 0);
}

// An IP node reading its wizard keys reaches the wizard flags while the root looks nodes up.
TEST_F(LockOrderTest, NodeReadsBesideNodeLookups)
{
    CLayer2Node* ppp = AddNode(AddInterface(INTERFACE_SERIAL, 0), LAYER_2_PPP);
    ppp->SetDestinationType(DEST_ISP);
    auto* ip = AddNode3<CIPNode>(ppp, LAYER_3_IP);
    const long id = ID(ip);
    CIniFile file(Path("wizard.cfg").c_str());
    int done = 0;
    file.WriteString(&done, "Remote Network Interface Settings", "WANIPAddressISP", "172.16.0.1");
    ASSERT_EQ(done, 1);
    ASSERT_TRUE(SideBySide(
        2000,
        [&] {
            CLayer3Node* found = nullptr;
            m_root->GetLayer3NodeByID(id, &found);
        },
        [&](int) {
            CFG_TYPE kind = CFG_2_3_FORMAT;
            ip->ReadConfigFile(file, "IP Node(0)LAYER_2_PPP(0)Serial interface(0)", kind);
        }))
        << "the threads deadlocked";
    char address[16] = {};
    ip->GetIPAddress(address, sizeof address);
    EXPECT_STREQ(address, "172.16.0.1");
}

}  // namespace
