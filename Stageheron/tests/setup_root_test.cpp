// The family setup root and its wizard folder in the real host, handed a router on the simulator.
#include "Devstore/BRIInterface.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/Interface.h"
#include "Devstore/POTSService.h"
#include "Hubcore/TemplateFileParser.h"
#include "Parcelo/Archiver.h"
#include "Stageheron/tests/standins/SetupFixture.h"
#include "Platform/Bstr.h"
#include "Wizcore/StateText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using setup_test::SetupTest;

// Every state below start, depth first.
void Descendants(ITLState* start, std::vector<ITLState*>& out)
{
    int count = 0;
    start->get_ChildCount(&count);
    for (int i = 0; i < count; ++i) {
        ITLState* child = nullptr;
        if (SUCCEEDED(start->GetChildState(i, &child)) && child) {
            // A child goes in ahead of its own descendants, and start itself is left out.
            out.push_back(child);
            Descendants(child, out);
        }
    }
}

std::vector<std::string> ChildNames(ITLState* state)
{
    std::vector<std::string> names;
    int count = 0;
    state->get_ChildCount(&count);
    for (int i = 0; i < count; ++i) {
        ITLState* child = nullptr;
        state->GetChildState(i, &child);
        // A child that cannot be fetched still takes a place, so the list keeps its length and a
        // failed comparison shows where the gap is.
        names.push_back(child ? StateNameText(child) : "(null)");
    }
    return names;
}

class SetupRootTest : public SetupTest {
protected:
    // The router is chosen and connected; the wizard waits at the setup type.
    void Connected()
    {
        // The simulator and the credentials are set up before the router is selected, because the
        // connection that follows depends on both.
        UseSimulator();
        RightCredentials();
        SelectRouter();
        ASSERT_TRUE(WaitToLeave("QorvConnect\\Connect")) << Current();
        ASSERT_EQ(Current(), "SetupType\\SetupTypeSS");
        ASSERT_EQ(RootModel()->IsConnected(), S_OK);
    }
};

TEST_F(SetupRootTest, TheRouterInfoMakesOneModelThatEveryStepSeesWithTheConnectionLimits)
{
    Connected();
    CModel* model = RootModel();
    // A fatal assertion inside Connected returns only from that helper, so the pointer is checked
    // here again before it is used.
    ASSERT_NE(model, nullptr);
    EXPECT_NE(reinterpret_cast<DWORD_PTR>(model), reinterpret_cast<DWORD_PTR>(&Model()));  // not the harness's
    // The model's message group is a counter's number, not the root's address.
    DWORD group = 0;
    ASSERT_EQ(model->get_Group(&group), S_OK);
    EXPECT_NE(group, 0u);
    // The group is a DWORD, so it is compared with the low 32 bits of the root's address, the most
    // it could hold of one.
    EXPECT_NE(static_cast<uint64_t>(group), static_cast<uint64_t>(reinterpret_cast<uintptr_t>(Root())) & 0xFFFFFFFFu);
    int isSetup = 0;
    // CreateModel sets this mark on the router data, so it shows that the model came from the
    // root.
    RootData()->GetIsSetup(&isSetup);
    EXPECT_EQ(isSetup, 1);

    // The comparison covers the order as well as the names, here and for the three folders below.
    EXPECT_EQ(ChildNames(Root()),
              (std::vector<std::string>{"QorvConnect\\ConnectToRouter", "SetupType\\SetupTypeSS", "SetupType\\QueryModel",
                                        "HeronSetup\\WizardSState", "SetupTest\\SetupTestSS"}));
    EXPECT_EQ(ChildNames(State("HeronSetup\\WizardSState")),
              (std::vector<std::string>{"SetupWAN\\WANConnectionsSState", "SetupFirewall\\SetupFirewallS",
                                        "SetupMisc\\RouterSecurity", "SetupLayer3\\ConfigLANIfsS", "SetupMisc\\DNSIP",
                                        "SetupMisc\\WINSAddress"}));
    EXPECT_EQ(ChildNames(State("QorvConnect\\ConnectToRouter")),
              (std::vector<std::string>{"QorvConnect\\RouterConnectionType", "QorvConnect\\RestartToCompleteSetup",
                                        "QorvConnect\\SerialCableInstructions", "QorvConnect\\Login",
                                        "QorvConnect\\Connect", "QorvConnect\\EraseConfigDState",
                                        "QorvConnect\\ErasingConfigPState"}));
    EXPECT_EQ(ChildNames(State("SetupTest\\SetupTestSS")),
              (std::vector<std::string>{"SetupTest\\StartSetup", "SetupTest\\SetupAndTest", "SetupTest\\SaveToFile",
                                        "QorvConnect\\RebootIPStackState", "SetupTest\\StartMonitor",
                                        "SetupTest\\GermanSuccessState", "SetupTest\\SetupCompleted"}));

    std::vector<ITLState*> below;
    Descendants(Root(), below);
    // Five steps, six wizard children, seven connection states and seven test states make 25. The
    // total also shows that no other state in the tree has children.
    ASSERT_EQ(below.size(), 5u + 6u + 7u + 7u);
    const struct {
        DWORD key;
        DWORD_PTR value;
    } keys[] = {{STATE_DATA_MODEL, reinterpret_cast<DWORD_PTR>(model)},
                {STATE_DATA_MAX_FR_NODES, 2},
                {STATE_DATA_MAX_BRI_PPP_NODES, 2},
                {STATE_DATA_MAX_WAN_CONNECTIONS, 2},
                {STATE_DATA_MAX_ISP_CONNECTIONS, 1},
                {STATE_DATA_MAX_RCN_CONNECTIONS, 1}};
    // The values were set on the root alone, so reading all six keys from each of the 25 states
    // shows that data is passed down to the deepest level.
    for (ITLState* state : below)
        for (const auto& k : keys) {
            DWORD_PTR value = 0;
            EXPECT_EQ(state->GetData(k.key, &value), S_OK) << StateNameText(state) << " " << k.key;
            EXPECT_EQ(value, k.value) << StateNameText(state) << " " << k.key;
        }
    // The connection broadcast reached the steps once, followed by the rebuild.
    EXPECT_EQ(log->connectedBroadcasts, 1);
    EXPECT_EQ(log->rebuilds, 1);
}

TEST_F(SetupRootTest, TheModelAndTheTreeComeBackFromTheArchive)
{
    // Writes the live root to memory, reads the bytes into a second root and compares the two, so
    // the first root must stay alive to the end.
    Connected();
    RootData()->SetRouterName("Archived-1");
    CCurrentConnection* found = nullptr;
    ASSERT_EQ(RootData()->GetCurrentConnection(&found), S_OK);
    found->SetDiscovered(1);  // what the session learnt of the router stays
    // The flags are all set to 1 because 0 is also what they would read if they had never been
    // stored.
    found->SetTrellanRouter(1);
    found->SetEraseConfig(1);
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    ASSERT_EQ(Root()->ProcessMessage(0, MT_SETUP_STREAM_OUT, reinterpret_cast<LPARAM>(&out), 0), S_OK);
    // The bytes serve twice: whole for the restoring, then cut in half for the damaged archive.
    const std::vector<BYTE> bytes = out.GetBytes();

    ITLState* top = nullptr;
    ASSERT_EQ(App().Machine().GetRootState(&top), S_OK);
    ITLState* restored = nullptr;
    // The second root is created under the same top state as the live one, so both models exist
    // side by side.
    ASSERT_EQ(App().Machine().CreateState(u"HeronSetup\\HeronSState", top, &restored, INIT_RESTORED), S_OK);
    ASSERT_NE(restored, nullptr);
    int children = -1;
    restored->get_ChildCount(&children);
    EXPECT_EQ(children, 0);  // a restored root gets its steps from the archive
    DWORD_PTR limit = 0;
    EXPECT_EQ(restored->GetData(STATE_DATA_MAX_ISP_CONNECTIONS, &limit), S_OK);
    EXPECT_EQ(limit, 1u);
    ITLModelOwner* owner = nullptr;
    ASSERT_EQ(restored->QueryInterface(IID_ITLModelOwner, reinterpret_cast<void**>(&owner)), S_OK);
    CModel* model = nullptr;
    // Creating a root makes no model; that waits for the router info or, as here, for the archive.
    EXPECT_EQ(owner->get_Model(&model), E_POINTER);  // none before the archive is read
    EXPECT_EQ(owner->get_Model(nullptr), E_POINTER);

    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(bytes), S_OK);
    EXPECT_EQ(restored->ProcessMessage(0, MT_SETUP_STREAM_IN, reinterpret_cast<LPARAM>(&in), 0), S_OK);
    ASSERT_EQ(owner->get_Model(&model), S_OK);
    // get_Model adds no reference to the model, which belongs to the restored root, so releasing
    // this interface leaves the pointer valid until the state is removed.
    owner->Release();
    CRouterData* data = nullptr;
    ASSERT_EQ(model->GetRouterData(&data), S_OK);
    // The paired counters start at different values, 0 and -1, so two getters that wrote nothing
    // would not pass as equal.
    int interfaces = 0, services = 0, before = -1, servicesBefore = -1;
    data->GetNumberOfInterfaces(&interfaces);
    RootData()->GetNumberOfInterfaces(&before);
    data->GetNumberOfSupportedServices(&services);
    RootData()->GetNumberOfSupportedServices(&servicesBefore);
    EXPECT_EQ(interfaces, before);
    EXPECT_EQ(services, servicesBefore);
    char name[64] = {};
    data->GetRouterName(name, sizeof name);
    EXPECT_STREQ(name, "Archived-1");
    CCurrentConnection* connection = nullptr;
    int discovered = 0;
    ASSERT_EQ(data->GetCurrentConnection(&connection), S_OK);
    int setUp = 0, erase = 0;
    connection->GetDiscovered(&discovered);
    connection->GetTrellanRouter(&setUp);
    connection->GetEraseConfig(&erase);
    EXPECT_EQ(discovered, 1);
    EXPECT_EQ(setUp, 1);
    EXPECT_EQ(erase, 1);
    const _PACKAGE_INFO* package = nullptr;
    ASSERT_EQ(data->GetRoutersPackage(&package), S_OK);
    // Compares addresses: the restored router must refer to the very package object that the
    // harness holds.
    EXPECT_EQ(package, Package());
    DWORD_PTR published = 0;
    restored->GetData(STATE_DATA_MODEL, &published);
    // The key must name the restored root's own model, not the one published by the first root.
    EXPECT_EQ(published, reinterpret_cast<DWORD_PTR>(model));

    // A damaged archive is refused without a crash.
    CArchiver damaged;
    const std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    // Opening may already refuse the shortened bytes, which is as good an outcome, so the reading
    // is tested only when opening succeeds.
    if (SUCCEEDED(damaged.OpenForMemoryIn(cut))) {
        // Any failure code will do, since the place where the data runs out decides which step
        // refuses it.
        EXPECT_TRUE(FAILED(restored->ProcessMessage(0, MT_SETUP_STREAM_IN, reinterpret_cast<LPARAM>(&damaged), 0)));
    }
    // This root was added by the test itself, so the test takes it out of the machine again.
    App().Machine().RemoveState(restored);
}

TEST_F(SetupRootTest, TheConnectionFolderBuildsItsPagesOnlyWhenNew)
{
    Connected();
    const struct {
        DWORD flags;
        int children;
        bool reset;
    } cases[] = {{INIT_RESTORED, 0, false}, {0x4001, 0, false}, {0x4000, 6, true}, {INIT_NEW, 7, false}};
    for (const auto& c : cases) {
        // Adds the flags to any failure message, as the checks are the same for each case.
        SCOPED_TRACE(c.flags);
        ITLState* folder = nullptr;
        ASSERT_EQ(App().Machine().CreateState(u"QorvConnect\\ConnectToRouter", Root(), &folder, c.flags), S_OK);
        int count = -1;
        folder->get_ChildCount(&count);
        EXPECT_EQ(count, c.children);
        const std::vector<std::string> names = ChildNames(folder);
        EXPECT_EQ(std::find(names.begin(), names.end(), "QorvConnect\\ResetRouter") != names.end(), c.reset);
        EXPECT_EQ(std::find(names.begin(), names.end(), "QorvConnect\\EraseConfigDState") != names.end(),
                  c.children == 7);
        // 21001 takes out the pages that change the PC's network settings, once.
        EXPECT_EQ(folder->ProcessMessage(0, 21001, 0, 0), S_OK);
        // The second message must find nothing left to remove; the count below would be too low if
        // it took out further pages.
        EXPECT_EQ(folder->ProcessMessage(0, 21001, 0, 0), S_OK);
        int after = -1;
        folder->get_ChildCount(&after);
        // Seven pages become five. Six become three, because one more goes where ResetRouter was
        // present, and an empty folder stays at 0.
        EXPECT_EQ(after, c.children == 0 ? 0 : c.children - 2 - (c.reset ? 1 : 0));
        // 21003 goes up to a parent that does not answer it; still handled.
        EXPECT_EQ(folder->ProcessMessage(0, 21003, 0, 0), S_OK);
        // Each case adds its folder under the live root, so it is removed before the next one is
        // created.
        App().Machine().RemoveState(folder);
    }
}

TEST_F(SetupRootTest, ServicesFollowWhatTheConnectedRouterSupports)
{
    Connected();
    CRouterData& data = *RootData();
    // The connected router supports both: DNS is held, and the telephone ports are tied to its BRI.
    CService* dns = nullptr;
    ASSERT_EQ(data.GetService(&dns, SERVICE_DNS, 0), S_OK);
    ASSERT_NE(dns, nullptr);
    CService* pots = nullptr;
    ASSERT_EQ(data.GetService(&pots, SERVICE_POTS, 0), S_OK);
    ASSERT_NE(pots, nullptr);
    CInterface* bri = nullptr;
    ASSERT_EQ(data.GetInterface(&bri, INTERFACE_BRI, -1, -1), S_OK);
    ASSERT_NE(bri, nullptr);
    // Now DNS is no longer supported and the ports' service is gone.
    data.RemoveSupportedService(SERVICE_DNS);
    // Together with the line above this sets up both mismatches: DNS is held but unsupported, and
    // POTS is supported but missing.
    ASSERT_EQ(data.ReleaseService(&pots), S_OK);
    // Sending the broadcast by hand makes the root compare the services again without a new
    // connection.
    EXPECT_EQ(Root()->ProcessMessage(0, MT_MODEL_BROADCAST_ROUTER_CONNECTED, 0, 0), S_OK);
    CService* found = nullptr;
    data.GetService(&found, SERVICE_DNS, 0);
    EXPECT_EQ(found, nullptr);
    // Cleared so that a lookup which writes nothing cannot pass on an old pointer.
    pots = nullptr;
    ASSERT_EQ(data.GetService(&pots, SERVICE_POTS, 0), S_OK);
    ASSERT_NE(pots, nullptr);
    CBRIInterface* tied = nullptr;
    ASSERT_EQ(static_cast<CPOTSService*>(pots)->GetBRIInterface(&tied), S_OK);
    // Both sides are compared as CInterface pointers, which shows that the new service is tied to
    // the same BRI object as before and not to a copy.
    EXPECT_EQ(static_cast<CInterface*>(tied), bri);
}

TEST_F(SetupRootTest, TheWizardFolderIsPassedOverForATemplateAndNeverHoldsTheUserOnBack)
{
    Connected();
    // Back from the start of setup walks over every step to the selection.
    User().Click(CWizardNavBar::kBack);
    Settle();
    EXPECT_EQ(Current(), "ConnectTest\\Select");

    ITLState* folder = State("HeronSetup\\WizardSState");
    ASSERT_NE(folder, nullptr);
    ITLState* next = nullptr;
    // Leaving backward answers 0 before the model is looked at, so no configuration is generated
    // on the way back.
    EXPECT_EQ(folder->ExitState(TRANSITION_BACKWARD, &next), 0);
    auto* parser = new CTemplateFileParser;
    // The folder only asks whether a parser is set, so an empty one is enough to stand for a
    // template.
    RootModel()->SetTFP(parser);
    EXPECT_EQ(folder->EnterState(TRANSITION_FORWARD, &next), 1);
    ITLTaskList* list = nullptr;
    ASSERT_EQ(folder->QueryInterface(IID_ITLTaskList, reinterpret_cast<void**>(&list)), S_OK);
    // Starts at 0, so the 1 expected below has to come from the folder's own answer.
    int skip = 0;
    list->get_TaskListOKToSkip(&skip);
    EXPECT_EQ(skip, 1);
    BSTR title = nullptr;
    int flag = 0;
    EXPECT_EQ(list->get_TaskListTitle(&title, &flag), E_FAIL);
    list->Release();
    // The test owns this parser and must detach it before the delete; otherwise the root's
    // destructor would find it in the model and delete it a second time.
    RootModel()->SetTFP(nullptr);
    delete parser;
    // The folder asks the model anew on each entry, so the same call that answered 1 with a
    // template answers 0 without one.
    EXPECT_EQ(folder->EnterState(TRANSITION_FORWARD, &next), 0);
}

}  // namespace
