// The WAN part of the wizard in the real host: one folder and one another-connection page per
// connection of the router data, rebuilt on every router-connected broadcast.
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Hubcore/ModelMessages.h"
#include "Testing/pages/PageHarness.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/StateText.h"
#include "Wizcore/StateTypes.h"
#include "Wizcore/StateWalk.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

using page_test::Family;

class WanTreeTest : public page_test::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        if (HasFatalFailure())
            return;
        UsePlugin("WanStandIns");
        UsePlugin("Stagewide");
        const std::string path = std::string(TRELLAN_BIN_DIR) + "/WanStandIns.so";
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(lib, nullptr);
        limits = reinterpret_cast<int* (*)()>(dlsym(lib, "WanStandInLimits"))();
        dlclose(lib);
        limits[0] = limits[1] = limits[2] = 2;
        limits[3] = limits[4] = 1;
        UsePackage(Family::Wren);
    }
    CInterface* Add(INTERFACE_TYPE type, int number)
    {
        CInterface* itf = nullptr;
        EXPECT_EQ(RouterData().AddInterface(type, &itf), S_OK);
        itf->SetInterfaceNumber(number);
        return itf;
    }
    CLayer2Node* Connection(CInterface* itf, LAYER_2_TYPE type)
    {
        CLayer2Node* node = nullptr;
        EXPECT_EQ(itf->AddLayer2Node(type, &node), S_OK);
        node->SetDestinationType(DEST_ISP);
        return node;
    }
    void Connected()
    {
        ITLState* root = nullptr;
        ASSERT_EQ(App().Machine().GetRootState(&root), S_OK);
        ASSERT_EQ(BroadcastStateMessage(root, MT_MODEL_BROADCAST_ROUTER_CONNECTED, 0), S_OK);
        Settle();
    }
    ITLState* Top() { return State("SetupWAN\\WANConnectionsSState"); }
    std::vector<std::string> Children()
    {
        std::vector<std::string> names;
        int count = 0;
        Top()->get_ChildCount(&count);
        for (int i = 0; i < count; ++i) {
            ITLState* child = nullptr;
            Top()->GetChildState(i, &child);
            names.push_back(StateNameText(child));
        }
        return names;
    }
    CLayer2Node* FolderConnection(int child)
    {
        ITLState* folder = nullptr;
        DWORD_PTR value = 0;
        Top()->GetChildState(child, &folder);
        folder->GetData(STATE_DATA_LAYER2_NODE, &value);
        return reinterpret_cast<CLayer2Node*>(value);
    }

    int* limits = nullptr;
};

const std::vector<std::string> kTwoFolders = {
    "SetupWAN\\BootstrapWANConnectionState", "SetupWAN\\WANConnectionDSState",
    "SetupWAN\\AnotherWANConnectionDState",  "SetupWAN\\WANConnectionDSState",
    "SetupWAN\\AnotherWANConnectionDState",
};

TEST_F(WanTreeTest, OneFolderPerConnectionUpToTheLimitRebuiltOnEveryBroadcast)
{
    CInterface* serial = Add(INTERFACE_SERIAL, 0);
    CInterface* bri = Add(INTERFACE_BRI, 0);
    CLayer2Node* a = Connection(serial, LAYER_2_FRAME_RELAY);
    CLayer2Node* b = Connection(serial, LAYER_2_FRAME_RELAY);
    Connection(bri, LAYER_2_PPP);
    ASSERT_EQ(Start("WanTest\\Limits"), S_OK);
    ASSERT_NE(Top(), nullptr);
    EXPECT_EQ(Children(), std::vector<std::string>{"SetupWAN\\BootstrapWANConnectionState"});

    Connected();
    EXPECT_EQ(Children(), kTwoFolders);
    EXPECT_EQ(FolderConnection(1), a);
    EXPECT_EQ(FolderConnection(3), b);
    // Every folder holds the connection's pages.
    ITLState* folder = nullptr;
    Top()->GetChildState(1, &folder);
    int count = 0;
    folder->get_ChildCount(&count);
    EXPECT_EQ(count, 9);

    // A second broadcast rebuilds the same shape, not a second copy.
    Connected();
    EXPECT_EQ(Children(), kTwoFolders);
}

TEST_F(WanTreeTest, ARouterWithoutConnectionsGetsANewOne)
{
    CInterface* bri = Add(INTERFACE_BRI, 0);
    ASSERT_EQ(Start("WanTest\\Limits"), S_OK);
    Connected();
    EXPECT_EQ(Children(), (std::vector<std::string>{"SetupWAN\\BootstrapWANConnectionState",
                                                    "SetupWAN\\WANConnectionDSState",
                                                    "SetupWAN\\AnotherWANConnectionDState"}));
    int n = 0;
    bri->GetNumberOfLayer2Nodes(&n);
    ASSERT_EQ(n, 1);
    CLayer2Node* made = nullptr;
    bri->GetLayer2Node(0, &made);
    EXPECT_EQ(FolderConnection(1), made);
    LAYER_2_TYPE type = LAYER_2_UNKNOWN;
    made->GetType(&type);
    EXPECT_EQ(type, LAYER_2_PPP);
}

}  // namespace
