// A connection's settings folder names its connection to the real addressing state of the
// addressing plug-in, on creation and on every rebuild.
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Testing/pages/PageHarness.h"
#include "Wizcore/ITLState.h"
#include "Wizcore/ITLStateContext.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/StateText.h"
#include "Wizcore/StateTypes.h"
#include "Wizcore/StateWalk.h"

#include <gtest/gtest.h>

namespace {

class WanAddressingHandoverTest : public page_test::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        if (HasFatalFailure())
            return;
        // The line and link folders of a connection, passed over (stand-ins registered first:
        // the real states registered after them take their names).
        UsePlugin("WanStandIns");
        UsePlugin("Stagewide");
        UsePlugin("Stagenet");
        UsePackage(page_test::Family::Wren);
        CInterface* lan = Add(INTERFACE_ETHERNET, 0);
        serial0 = Add(INTERFACE_SERIAL, 0);
        serial1 = Add(INTERFACE_SERIAL, 1);
        CLayer2Node* ethernet = nullptr;
        lan->AddLayer2Node(LAYER_2_ETHERNET, &ethernet);
        first = Connection(serial0);
        second = Connection(serial1);
        third = Connection(serial1);
    }
    CInterface* Add(INTERFACE_TYPE type, int number)
    {
        CInterface* itf = nullptr;
        EXPECT_EQ(RouterData().AddInterface(type, &itf), S_OK);
        itf->SetInterfaceNumber(number);
        return itf;
    }
    static CLayer2Node* Connection(CInterface* itf)
    {
        CLayer2Node* node = nullptr;
        CLayer3Node* ip = nullptr;
        EXPECT_EQ(itf->AddLayer2Node(LAYER_2_PPP, &node), S_OK);
        node->SetDestinationType(DEST_RCN);
        EXPECT_EQ(node->AddLayer3Node(LAYER_3_IP, &ip), S_OK);
        return node;
    }
    // The connection the addressing state below the settings folder serves.
    CLayer2Node* Served()
    {
        ITLState* layer3 = State("SetupLayer3\\Layer3S");
        EXPECT_NE(layer3, nullptr);
        if (!layer3)
            return nullptr;
        ITLStateContext* context = nullptr;
        EXPECT_EQ(layer3->QueryInterface(IID_ITLStateContext, reinterpret_cast<void**>(&context)), S_OK);
        CLayer2Node* node = nullptr;
        EXPECT_EQ(context->GetLayer2Node(&node), S_OK);
        context->Release();
        return node;
    }
    void Rebuild()
    {
        ITLState* root = nullptr;
        ASSERT_EQ(App().Machine().GetRootState(&root), S_OK);
        ASSERT_EQ(BroadcastStateMessage(root, MT_STATE_REBUILD, 0), S_OK);
        Settle();
    }

    CInterface* serial0 = nullptr;
    CInterface* serial1 = nullptr;
    CLayer2Node* first = nullptr;
    CLayer2Node* second = nullptr;
    CLayer2Node* third = nullptr;
};

TEST_F(WanAddressingHandoverTest, TheNewFolderNamesItsConnectionAndTheAddressPageFollows)
{
    SetStateData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(third));
    ASSERT_EQ(Start("SetupWAN\\WANIFSState"), S_OK);
    ITLState* settings = State("SetupWAN\\WANIFSState");
    ASSERT_NE(settings, nullptr);
    int count = 0;
    settings->get_ChildCount(&count);
    ITLState* last = nullptr;
    ASSERT_EQ(settings->GetChildState(count - 1, &last), S_OK);
    EXPECT_EQ(StateNameText(last), "SetupLayer3\\Layer3S");
    // The second connection of the third interface: both indexes count, not only the interface.
    EXPECT_EQ(Served(), third);
    EXPECT_NE(State("SetupLayer3\\IPD"), nullptr);  // the connection's IP address page
}

TEST_F(WanAddressingHandoverTest, EveryRebuildHandsOverTheFoldersConnectionAgain)
{
    SetStateData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(second));
    ASSERT_EQ(Start("SetupWAN\\WANIFSState"), S_OK);
    ITLState* settings = State("SetupWAN\\WANIFSState");
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(Served(), second);

    // The folder now names another connection: the rebuild reaches the addressing state.
    ASSERT_EQ(settings->SetData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(first)), S_OK);
    Rebuild();
    EXPECT_EQ(Served(), first);
    EXPECT_EQ(settings->ProcessMessage(0, MT_STATE_REBUILD, 0, 0), S_OK);

    // A rebuild with a parameter hands nothing over.
    ASSERT_EQ(settings->SetData(STATE_DATA_LAYER2_NODE, reinterpret_cast<DWORD_PTR>(third)), S_OK);
    EXPECT_EQ(settings->ProcessMessage(0, MT_STATE_REBUILD, 1, 0), 0);
    EXPECT_EQ(Served(), first);

    // No connection: the addressing state serves none.
    ASSERT_EQ(settings->SetData(STATE_DATA_LAYER2_NODE, 0), S_OK);
    EXPECT_EQ(settings->ProcessMessage(0, MT_STATE_REBUILD, 0, 0), S_OK);
    EXPECT_EQ(Served(), nullptr);
}

}  // namespace
