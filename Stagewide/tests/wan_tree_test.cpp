// The WAN part of the wizard in the real host: one folder and one another-connection page per
// connection of the router data, rebuilt on every router-connected broadcast.
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/NATService.h"
#include "Devstore/routerdata.h"
#include "Parcelo/Archiver.h"
#include "Stagewide/WANBackupStates.h"
#include "Stagewide/SelectWANIFStates.h"
#include "Stagewide/WANDestinationDState.h"
#include "Stagewide/WanConnections.h"
#include "Stagewide/AnotherWANConnectionDlg.h"
#include "Widgetry/WizardNavBar.h"
#include "Hubcore/ModelMessages.h"
#include "Testing/pages/PageHarness.h"
#include "Wizcore/ITLStateMachine.h"
#include "Wizcore/ITLTaskList.h"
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
        // RTLD_NOLOAD only finds a library that is already loaded, so UsePlugin has to come first.
        // The handle then reaches the same data that the host uses, not a second copy.
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(lib, nullptr);
        limits = reinterpret_cast<int* (*)()>(dlsym(lib, "WanStandInLimits"))();
        failInit = reinterpret_cast<void (*)(const char*)>(dlsym(lib, "WanStandInFailInit"));
        failInit("");
        // This gives back only the reference taken above. The pointers just fetched stay good for
        // as long as the host keeps the plug-in loaded.
        dlclose(lib);
        // The values live in the library, so they are written before each test, and a test that
        // changes one cannot affect the next. The last two allow one provider and one corporate
        // connection.
        limits[0] = limits[1] = limits[2] = 2;
        limits[3] = limits[4] = 1;
        UsePackage(m_family);
    }
    // The order of the calls matters to the tests, because the position in the router data is used
    // later, both by GetInterface and by the rows of the interface page. The number given here is
    // separate from that position.
    CInterface* Add(INTERFACE_TYPE type, int number)
    {
        CInterface* itf = nullptr;
        EXPECT_EQ(RouterData().AddInterface(type, &itf), S_OK);
        itf->SetInterfaceNumber(number);
        return itf;
    }
    // Each connection starts as a provider connection (DEST_ISP). A test that needs a corporate
    // one changes the destination afterwards.
    CLayer2Node* Connection(CInterface* itf, LAYER_2_TYPE type)
    {
        CLayer2Node* node = nullptr;
        EXPECT_EQ(itf->AddLayer2Node(type, &node), S_OK);
        node->SetDestinationType(DEST_ISP);
        return node;
    }
    // The broadcast must answer S_OK here. A test that expects the rebuild to fail sends the
    // message itself.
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
    // The argument is an index among the WAN top's children, not a connection count. Folders and
    // another-connection pages alternate after the bootstrap state, so the first connection is at
    // 1 and the second at 3.
    CLayer2Node* FolderConnection(int child)
    {
        ITLState* folder = nullptr;
        DWORD_PTR value = 0;
        Top()->GetChildState(child, &folder);
        folder->GetData(STATE_DATA_LAYER2_NODE, &value);
        return reinterpret_cast<CLayer2Node*>(value);
    }

    // Shows the state's page as a jump to it does.
    void GoTo(int child)
    {
        ITLState* target = nullptr;
        ASSERT_EQ(Top()->GetChildState(child, &target), S_OK);
        ASSERT_EQ(App().Machine().GotoStateEx(target, TRANSITION_FORWARD | TRANSITION_JUMP), S_OK);
        Settle();
        ASSERT_EQ(Current(), "SetupWAN\\AnotherWANConnectionDState");
        ASSERT_NE(Page(), nullptr);
    }
    // The state at the path of child indexes from the WAN top.
    ITLState* At(std::initializer_list<int> path)
    {
        ITLState* state = Top();
        for (int i : path)
            if (!state || FAILED(state->GetChildState(i, &state)))
                return nullptr;
        return state;
    }
    void Show(ITLState* target, const char* name)
    {
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(App().Machine().GotoStateEx(target, TRANSITION_FORWARD | TRANSITION_JUMP), S_OK);
        Settle();
        ASSERT_EQ(Current(), name);
    }
    int Services(SERVICE_TYPE type)
    {
        int n = 0;
        RouterData().GetNumberOfServices(&n, type);
        return n;
    }

    void TearDown() override
    {
        // The failure name is cleared before the base class takes the host down. The pointer is
        // still null when SetUp stopped before finding the function.
        if (failInit)
            failInit("");
        PageTest::TearDown();
    }

    int* limits = nullptr;
    void (*failInit)(const char*) = nullptr;  // names the stand-in whose creation fails
    Family m_family = Family::Wren;
};

class HeronWanTreeTest : public WanTreeTest {
protected:
    // The family has to be set in the constructor, because SetUp reads it when it chooses the
    // package.
    HeronWanTreeTest() { m_family = Family::Heron; }
};

// The children of the WAN top for two connections: the bootstrap state at 0, folders at 1 and 3,
// and the page that follows each folder at 2 and 4.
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
    // This third connection goes beyond the limit of two, so it gets no folder. The two frame
    // relay connections of the serial interface come first and take both places.
    Connection(bri, LAYER_2_PPP);
    ASSERT_EQ(Start("WanTest\\Limits"), S_OK);
    ASSERT_NE(Top(), nullptr);
    // Before the first broadcast the tree holds the bootstrap state alone, even though the router
    // data already has three connections.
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
    // The nine children have indexes 0 to 8. Other tests reach the interface page at 1, the
    // destination page at 2 and the backup folder at 8.
    EXPECT_EQ(count, 9);

    // A second broadcast rebuilds the same shape, not a second copy.
    Connected();
    EXPECT_EQ(Children(), kTwoFolders);

    // A stored folder finds its connection again by the archived ids; a damaged record is refused.
    ITLState* second = At({3});
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    ASSERT_EQ(second->ProcessMessage(0, MT_SETUP_STREAM_OUT, reinterpret_cast<LPARAM>(&out), 0), S_OK);
    // The pointer is cleared so that the check after reading back can pass only if the record
    // itself led to the connection.
    second->SetData(STATE_DATA_LAYER2_NODE, 0);
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    ASSERT_EQ(second->ProcessMessage(0, MT_SETUP_STREAM_IN, reinterpret_cast<LPARAM>(&in), 0), S_OK);
    EXPECT_EQ(FolderConnection(3), b);
    const std::vector<BYTE> cut(out.GetBytes().begin(), out.GetBytes().begin() + 3);
    CArchiver damaged;
    // The archiver may already refuse three bytes when it is opened. Only if it accepts them does
    // the folder have to refuse the record.
    if (SUCCEEDED(damaged.OpenForMemoryIn(cut))) {
        EXPECT_TRUE(FAILED(second->ProcessMessage(0, MT_SETUP_STREAM_IN, reinterpret_cast<LPARAM>(&damaged), 0)));
    }
}

// With no connection in the data, the broadcast creates one on the BRI interface, and its folder
// holds that same object. The type is PPP, although the test never asks for a type.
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

TEST_F(WanTreeTest, YesAddsAConnectionWithItsFolderAndNoRemovesItWithEveryReference)
{
    CInterface* serial = Add(INTERFACE_SERIAL, 0);
    CInterface* bri = Add(INTERFACE_BRI, 0);
    Connection(serial, LAYER_2_HDLC);
    RouterData().AddSupportedService(SERVICE_NAT);
    ASSERT_EQ(Start("WanTest\\Limits"), S_OK);
    Connected();
    // The three children are the bootstrap state, the folder of the one connection and the page
    // after it.
    ASSERT_EQ(Children().size(), 3u);

    // The last page offers the second connection: the page starts at No.
    GoTo(2);
    EXPECT_FALSE(Page()->IsDlgButtonChecked(CAnotherWANConnectionDlg::kYes));
    User().Click(CAnotherWANConnectionDlg::kYes);
    User().Click(CWizardNavBar::kNext);
    Settle();
    // Yes adds both the connection and its states: a folder at 3 and a new last page at 4. The
    // page that was answered stays at 2.
    ASSERT_EQ(Children(), kTwoFolders);
    CLayer2Node* added = FolderConnection(3);
    ASSERT_NE(added, nullptr);
    CInterface* parent = nullptr;
    added->GetParent(&parent);
    // The serial interface already carries the HDLC connection, so the new one is made on the free
    // BRI interface.
    EXPECT_EQ(parent, bri);
    DEST_TYPE dest = DEST_NONE;
    added->GetDestinationType(&dest);
    EXPECT_EQ(dest, DEST_RCN);  // the one provider connection allowed exists
    ITLState* folder = nullptr;
    Top()->GetChildState(3, &folder);
    DWORD_PTR additional = 0;
    EXPECT_EQ(folder->GetData(STATE_DATA_ADDITIONAL_CONNECTION, &additional), S_OK);
    // The folder is marked as an additional connection, one that was added through the page.
    EXPECT_EQ(additional, 1u);
    // The limit of two is reached: the last page is passed over and has no task-list entry.
    ITLState* last = nullptr;
    Top()->GetChildState(4, &last);
    ITLTaskList* list = nullptr;
    ASSERT_EQ(last->QueryInterface(IID_ITLTaskList, reinterpret_cast<void**>(&list)), S_OK);
    BSTR text = nullptr;
    int current = 0, completed = 0;
    // E_FAIL is how the page tells the task list that it has no entry to show.
    EXPECT_EQ(list->get_TaskListDlg(&text, &current, &completed), E_FAIL);
    list->Release();

    // References to the second connection, and a NAT service outside it.
    CService* nat = nullptr;
    ASSERT_EQ(RouterData().AddService(SERVICE_NAT, &nat), S_OK);
    // The service now refers to the connection that No is about to remove. It must go as well, or
    // it would keep a pointer to a deleted connection; the service count at the end checks this.
    dynamic_cast<CNATService*>(nat)->SetOutsideLayer2Node(added);

    // The first page now says Yes; No removes what follows it.
    GoTo(2);
    // Yes is the starting choice now because another connection follows this page. Earlier the
    // same page was the last one and started at No.
    EXPECT_TRUE(Page()->IsDlgButtonChecked(CAnotherWANConnectionDlg::kYes));
    User().Click(CAnotherWANConnectionDlg::kNo);
    User().Click(CWizardNavBar::kNext);
    Settle();
    EXPECT_EQ(Children().size(), 3u);
    // The count starts at -1, so the zero checked below must have been written by the call.
    int n = -1;
    bri->GetNumberOfLayer2Nodes(&n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Services(SERVICE_NAT), 0);
}

TEST_F(WanTreeTest, ABackupIsCreatedRestoredFromTheArchiveIdsAndRemoved)
{
    CInterface* serial = Add(INTERFACE_SERIAL, 0);
    CInterface* bri = Add(INTERFACE_BRI, 0);
    CLayer2Node* main = Connection(serial, LAYER_2_HDLC);
    ASSERT_EQ(Start("WanTest\\Limits"), S_OK);
    Connected();
    ITLState* backupFolder = At({1, 8});
    ASSERT_NE(backupFolder, nullptr);
    ASSERT_EQ(StateNameText(backupFolder), "SetupWAN\\WANBackupDSState");

    Show(At({1, 8, 0}), "SetupWAN\\SelectBackupDState");
    // The page starts at No because the connection has no backup yet. When it is shown again near
    // the end of the test, it starts at Yes.
    EXPECT_TRUE(Page()->IsDlgButtonChecked(CSelectBackupDlg::kNo));
    User().Click(CSelectBackupDlg::kYes);
    User().Click(CWizardNavBar::kNext);
    Settle();
    int n = 0;
    bri->GetNumberOfLayer2Nodes(&n);
    ASSERT_EQ(n, 1);
    CLayer2Node* backup = nullptr;
    bri->GetLayer2Node(0, &backup);
    DWORD_PTR held = 0;
    backupFolder->GetData(STATE_DATA_LAYER2_NODE, &held);
    // The backup folder holds the backup connection itself, not the main connection that it
    // protects.
    EXPECT_EQ(held, reinterpret_cast<DWORD_PTR>(backup));
    int count = 0;
    backupFolder->get_ChildCount(&count);
    // The page that asks about the backup is child 0, and the settings folder made by Yes is child
    // 1. After No only the page is left, so the count returns to 1.
    EXPECT_EQ(count, 2);
    ITLState* settings = nullptr;
    backupFolder->GetChildState(1, &settings);
    EXPECT_EQ(StateNameText(settings), "SetupWAN\\WANIFSState");

    // The archive record names the backup by its ids and finds it again.
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    EXPECT_EQ(backupFolder->ProcessMessage(0, MT_SETUP_STREAM_OUT, reinterpret_cast<LPARAM>(&out), 0), S_OK);
    // As in the folder test, the pointer is cleared first, so that only the ids in the record can
    // bring it back.
    backupFolder->SetData(STATE_DATA_LAYER2_NODE, 0);
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(out.GetBytes()), S_OK);
    EXPECT_EQ(backupFolder->ProcessMessage(0, MT_SETUP_STREAM_IN, reinterpret_cast<LPARAM>(&in), 0), S_OK);
    backupFolder->GetData(STATE_DATA_LAYER2_NODE, &held);
    EXPECT_EQ(held, reinterpret_cast<DWORD_PTR>(backup));
    // A damaged record is refused without a crash.
    const std::vector<BYTE> cut(out.GetBytes().begin(), out.GetBytes().begin() + 2);
    CArchiver damaged;
    if (SUCCEEDED(damaged.OpenForMemoryIn(cut))) {
        EXPECT_TRUE(FAILED(backupFolder->ProcessMessage(0, MT_SETUP_STREAM_IN, reinterpret_cast<LPARAM>(&damaged), 0)));
    }

    // A router connected again finds the backup and its settings folder again.
    Connected();
    // The broadcast rebuilds the folders, so the state is looked up again and the pointer from
    // before is not reused.
    backupFolder = At({1, 8});
    ASSERT_NE(backupFolder, nullptr);
    backupFolder->get_ChildCount(&count);
    EXPECT_EQ(count, 2);

    RouterData().AddSupportedService(SERVICE_NAT);
    CService* nat = nullptr;
    ASSERT_EQ(RouterData().AddService(SERVICE_NAT, &nat), S_OK);
    // The NAT service points at the backup, so removing the backup has to remove the service too.
    dynamic_cast<CNATService*>(nat)->SetOutsideLayer2Node(backup);
    Show(At({1, 8, 0}), "SetupWAN\\SelectBackupDState");
    EXPECT_TRUE(Page()->IsDlgButtonChecked(CSelectBackupDlg::kYes));
    User().Click(CSelectBackupDlg::kNo);
    User().Click(CWizardNavBar::kNext);
    Settle();
    bri->GetNumberOfLayer2Nodes(&n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Services(SERVICE_NAT), 0);
    CInterface* itf = nullptr;
    // S_FALSE means that the main connection no longer names a backup interface, so the link is
    // gone along with the backup itself.
    EXPECT_EQ(main->GetBackupInterface(&itf), S_FALSE);
    backupFolder->get_ChildCount(&count);
    EXPECT_EQ(count, 1);
}

// Each pass lets the creation of one child of the settings folder fail and then checks that the
// whole folder is absent. A folder with some of its children missing would leave the user with an
// incomplete set of pages.
TEST_F(WanTreeTest, AConnectionWhoseSettingsCannotAllBeMadeIsNotBuiltHalf)
{
    // (The connection test state is this plug-in's own; the others are stand-ins here.)
    for (const char* missing : {"SetupLayer12\\WANLayer1DSState", "SetupLayer12\\WANLayer2DSState",
                                "SetupLayer3\\NATPoolD", "SetupLayer3\\Layer3S"}) {
        SCOPED_TRACE(missing);
        Connection(Add(INTERFACE_SERIAL, 0), LAYER_2_HDLC);
        // The failure is armed before Start, but Start still has to succeed. The named state is
        // first needed when the broadcast builds the connection's folder.
        failInit(missing);
        ASSERT_EQ(Start("WanTest\\Limits"), S_OK);
        // The message is sent directly because Connected would fail the test on anything but S_OK,
        // and E_FAIL is the expected answer here.
        ITLState* root = nullptr;
        ASSERT_EQ(App().Machine().GetRootState(&root), S_OK);
        // The rebuild answers the failure, and no settings folder stands without that child.
        EXPECT_EQ(BroadcastStateMessage(root, MT_MODEL_BROADCAST_ROUTER_CONNECTED, 0), E_FAIL);
        Settle();
        EXPECT_EQ(State("SetupWAN\\WANIFSState"), nullptr);
        failInit("");
        // A new host for the next name: the router data filled in this pass must not add a second
        // connection to the following one.
        TearDown();
        SetUp();
    }
}

TEST_F(WanTreeTest, AConnectionOnABRIInterfaceOffersNoBackup)
{
    Connection(Add(INTERFACE_BRI, 0), LAYER_2_PPP);
    // A second, free BRI interface is present, so the missing offer comes from the connection
    // itself being on BRI and not from a lack of interfaces.
    Add(INTERFACE_BRI, 1);
    ASSERT_EQ(Start("WanTest\\Limits"), S_OK);
    Connected();
    ITLState* backupFolder = At({1, 8});
    ASSERT_NE(backupFolder, nullptr);
    ITLState* next = nullptr;
    // Entering the folder answers 1, the same answer that the interface page gives when it has no
    // choice to offer.
    EXPECT_EQ(backupFolder->EnterState(TRANSITION_FORWARD, &next), 1);
    // The starting value 7 is neither of the two possible answers, so the zero below must have
    // been stored by the folder.
    DWORD_PTR possible = 7;
    backupFolder->GetData(STATE_DATA_BACKUP_CONNECTION, &possible);
    EXPECT_EQ(possible, 0u);
    ITLTaskList* list = nullptr;
    ASSERT_EQ(backupFolder->QueryInterface(IID_ITLTaskList, reinterpret_cast<void**>(&list)), S_OK);
    BSTR title = nullptr;
    int flag = 0;
    EXPECT_EQ(list->get_TaskListTitle(&title, &flag), E_FAIL);
    list->Release();
}

TEST_F(WanTreeTest, TheDestinationPageKeepsTheLimitsAndTheBackupFollows)
{
    CInterface* serial = Add(INTERFACE_SERIAL, 0);
    Add(INTERFACE_BRI, 0);
    // This interface is added third, which puts it at index 2, where the test fetches it again
    // below.
    Add(INTERFACE_SERIAL, 1);
    CLayer2Node* provider = Connection(serial, LAYER_2_HDLC);
    ASSERT_EQ(Start("WanTest\\Limits"), S_OK);
    Connected();
    // One corporate connection besides the one provider connection allowed (limits 1 and 1).
    ASSERT_EQ(Children().size(), 3u);
    CLayer2Node* backup = nullptr;
    // The backup is made directly through the function, without its page. It is needed at the end,
    // to show that its destination changes with that of the main connection.
    ASSERT_EQ(wan::CreateBackupConnection(RouterData(), provider, &backup), S_OK);
    CInterface* second = nullptr;
    RouterData().GetInterface(2, &second);
    CLayer2Node* corporate = Connection(second, LAYER_2_HDLC);
    // The helper made a provider connection. Changing it gives one of each kind, so both limits of
    // 1 are used up.
    corporate->SetDestinationType(DEST_RCN);
    Connected();
    ASSERT_EQ(Children(), kTwoFolders);

    // The corporate connection's page: the provider choice is full.
    Show(At({3, 2}), "SetupWAN\\WANDestinationDState");
    EXPECT_TRUE(Page()->IsDlgButtonChecked(CWANDestinationDlg::kCorporate));
    EXPECT_FALSE(Page()->GetDlgItem(CWANDestinationDlg::kProvider)->IsWindowEnabled());
    // The provider connection's page: the corporate choice is full too (an existing network).
    Show(At({1, 2}), "SetupWAN\\WANDestinationDState");
    EXPECT_TRUE(Page()->IsDlgButtonChecked(CWANDestinationDlg::kProvider));
    EXPECT_FALSE(Page()->GetDlgItem(CWANDestinationDlg::kCorporate)->IsWindowEnabled());

    // A new network may have more than one member: corporate it is, and its backup follows.
    corporate->SetRCNType(RCN_NEW_NETWORK);
    // The page is shown again after the change, so its choices are worked out from the new network
    // type. The limits themselves are still 1.
    Show(At({1, 2}), "SetupWAN\\WANDestinationDState");
    ASSERT_TRUE(Page()->GetDlgItem(CWANDestinationDlg::kCorporate)->IsWindowEnabled());
    User().Click(CWANDestinationDlg::kCorporate);
    User().Click(CWizardNavBar::kNext);
    Settle();
    DEST_TYPE dest = DEST_NONE;
    provider->GetDestinationType(&dest);
    EXPECT_EQ(dest, DEST_RCN);
    backup->GetDestinationType(&dest);
    // The backup has its own destination value, so it becomes DEST_BACKUP_RCN while the main
    // connection becomes DEST_RCN.
    EXPECT_EQ(dest, DEST_BACKUP_RCN);
}

TEST_F(WanTreeTest, MovingAConnectionToAnotherInterfaceRecreatesItWithNATFollowing)
{
    CInterface* serial = Add(INTERFACE_SERIAL, 0);
    CInterface* bri = Add(INTERFACE_BRI, 0);
    CInterface* full = Add(INTERFACE_SERIAL, 1);
    Connection(full, LAYER_2_HDLC);
    // This connection is created second but gets the first folder, because folders follow the
    // order of the interfaces and serial 0 was added before serial 1.
    CLayer2Node* fr = Connection(serial, LAYER_2_FRAME_RELAY);
    RouterData().AddSupportedService(SERVICE_NAT);
    CService* nat = nullptr;
    ASSERT_EQ(RouterData().AddService(SERVICE_NAT, &nat), S_OK);
    dynamic_cast<CNATService*>(nat)->SetOutsideLayer2Node(fr);
    limits[2] = 3;
    ASSERT_EQ(Start("WanTest\\Limits"), S_OK);
    Connected();
    ASSERT_EQ(FolderConnection(1), fr);

    // A full interface is refused: the page stays with its mark.
    Show(At({1, 1}), "SetupWAN\\SelectWANIFDState");
    // The rows follow the order in which the interfaces were added: serial 0 is row 0, BRI 0 is
    // row 1 and serial 1 is row 2. Row 2 already has its HDLC connection.
    ASSERT_TRUE(User().Select(CSelectWANIFDlg::kList, 2));
    User().Click(CWizardNavBar::kNext);
    Settle();
    EXPECT_EQ(Current(), "SetupWAN\\SelectWANIFDState");
    EXPECT_EQ(FolderConnection(1), fr);

    ASSERT_TRUE(User().Select(CSelectWANIFDlg::kList, 1));
    User().Click(CWizardNavBar::kNext);
    Settle();
    // The folder stays in its place and now holds the new connection object.
    CLayer2Node* moved = FolderConnection(1);
    ASSERT_NE(moved, fr);  // the old one is gone
    CInterface* parent = nullptr;
    moved->GetParent(&parent);
    EXPECT_EQ(parent, bri);
    LAYER_2_TYPE type = LAYER_2_UNKNOWN;
    moved->GetType(&type);
    // The type does not move with the connection: frame relay on the serial interface becomes PPP
    // on the BRI interface.
    EXPECT_EQ(type, LAYER_2_PPP);
    CLayer2Node* outside = nullptr;
    ASSERT_EQ(dynamic_cast<CNATService*>(nat)->GetOutsideLayer2Node(&outside), S_OK);
    // The same NAT service is kept and now points at the new connection. It is not removed, as it
    // would be if the connection were deleted for good.
    EXPECT_EQ(outside, moved);
    int n = -1;
    serial->GetNumberOfLayer2Nodes(&n);
    EXPECT_EQ(n, 0);
}

TEST_F(WanTreeTest, OneWANInterfaceLeavesNoChoiceUnlessTheTestFoundItDown)
{
    Connection(Add(INTERFACE_SERIAL, 0), LAYER_2_HDLC);
    ASSERT_EQ(Start("WanTest\\Limits"), S_OK);
    Connected();
    ITLState* page = At({1, 1});
    ASSERT_NE(page, nullptr);
    ITLState* next = nullptr;
    // With a single interface there is nothing to choose, so a forward entry answers 1 and does
    // not stop at the page.
    EXPECT_EQ(page->EnterState(TRANSITION_FORWARD, &next), 1);
    ITLState* claimer = nullptr;
    // The page answers this message by writing its own pointer through LPARAM. The jump below then
    // shows it with the help text for an unavailable interface, even though there is still only
    // one interface.
    EXPECT_EQ(page->ProcessMessage(0, 500013, reinterpret_cast<LPARAM>(&claimer), 0), S_OK);
    EXPECT_EQ(claimer, page);
    Show(page, "SetupWAN\\SelectWANIFDState");
    EXPECT_NE(HelpText().find("Interface not available"), std::string::npos) << HelpText();
}

// On HN-C and HN-D the on-board port is BRI 0, while HN-A has none. BRI 1 on HN-C gives S_OK with
// 0, but a serial interface is refused with E_INVALIDARG.
TEST_F(HeronWanTreeTest, TheOnBoardPortOfAHeronModel)
{
    CInterface* bri0 = Add(INTERFACE_BRI, 0);
    CInterface* bri1 = Add(INTERFACE_BRI, 1);
    CInterface* serial2 = Add(INTERFACE_SERIAL, 2);
    ASSERT_EQ(Start("WanTest\\Limits"), S_OK);  // makes the resource module current
    const struct {
        const char* model;
        CInterface* itf;
        HRESULT hr;
        BOOL onboard;
    } cases[] = {
        {"HN-C", bri0, S_OK, 1}, {"HN-C", bri1, S_OK, 0}, {"HN-A", bri0, S_OK, 0},
        {"HN-D", bri0, S_OK, 1}, {"HN-C", serial2, E_INVALIDARG, 0},
    };
    for (const auto& c : cases) {
        RouterData().SetRouterModel(c.model);
        // The value 7 shows that the function writes its result in every case, including the
        // refused one, where 0 is expected.
        BOOL on = 7;
        EXPECT_EQ(CHeronSelectWANIFDState::IsOnboardInterface(RouterData(), c.itf, &on), c.hr) << c.model;
        EXPECT_EQ(on, c.onboard) << c.model;
    }
}

}  // namespace
