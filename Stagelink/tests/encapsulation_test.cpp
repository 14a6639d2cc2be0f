// The serial connection type and connection information pages through the WAN link folder,
// headless: the encapsulation change with every reference following, not sure, ISDN, and a
// shared interface that keeps its encapsulation.
#include "Devstore/NATService.h"
#include "Devstore/PPPNode.h"
#include "Parcelo/Archiver.h"
#include "Stagelink/EncapsulationPages.h"
#include "Stagelink/LinkCodes.h"
#include "Stagelink/PPPDlg.h"
#include "LinkPageTest.h"

namespace {

using link_test::kEnd;
constexpr const char* kFolder = "SetupLayer12\\WANLayer2DSState";
constexpr const char* kSelect = "SetupLayer12\\SelectEncapsulationDState";
constexpr const char* kDunno = "SetupLayer12\\DunnoEncapsulationDState";
constexpr const char* kPpp = "SetupLayer12\\PPPDState";
constexpr const char* kDlci = "SetupLayer12\\FrameRelayDState";

class EncapsulationTest : public link_test::LinkPageTest {
protected:
    // The connection the folder's pages work on now (the one published after a change).
    CLayer2Node* Published()
    {
        DWORD_PTR value = 0;
        ITLState* page = State(kSelect);
        EXPECT_NE(page, nullptr);
        if (page)
            page->GetData(STATE_DATA_LAYER2_NODE, &value);
        return reinterpret_cast<CLayer2Node*>(value);
    }
    LAYER_2_TYPE TypeOf(CLayer2Node* n)
    {
        LAYER_2_TYPE type = LAYER_2_UNKNOWN;
        if (n)
            n->GetType(&type);
        return type;
    }
    long IdOf(CLayer2Node* n)
    {
        long id = 0;
        if (n)
            n->GetUniqueID(&id);
        return id;
    }
};

TEST_F(EncapsulationTest, ChoosingPppReplacesTheConnectionAndItsNatServiceFollows)
{
    Prepare("United States", INTERFACE_SERIAL, LAYER_2_HDLC);
    node->SetDestinationName("Provider");
    CService* service = nullptr;
    RouterData().AddSupportedService(SERVICE_NAT);
    ASSERT_EQ(RouterData().AddService(SERVICE_NAT, &service), S_OK);
    auto* nat = dynamic_cast<CNATService*>(service);
    ASSERT_NE(nat, nullptr);
    ASSERT_EQ(nat->SetOutsideLayer2Node(node), S_OK);
    const long id = IdOf(node);
    ASSERT_EQ(Open(kFolder), S_OK);
    ASSERT_EQ(Current(), kSelect);
    EXPECT_TRUE(Page()->IsDlgButtonChecked(CSelectEncapsulationDlg::kLeased));
    EXPECT_TRUE(Page()->IsDlgButtonChecked(CSelectEncapsulationDlg::kHdlc));

    User().Click(CSelectEncapsulationDlg::kPpp);
    Next();
    ASSERT_EQ(Current(), kPpp);  // the PPP page applies to the new connection
    CLayer2Node* now = Published();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(TypeOf(now), LAYER_2_PPP);
    EXPECT_EQ(IdOf(now), id);
    CLayer2Node* outside = nullptr;
    nat->GetOutsideLayer2Node(&outside);
    EXPECT_EQ(outside, now);
    int count = 0;
    itf->GetNumberOfLayer2Nodes(&count);
    EXPECT_EQ(count, 1);
    CLayer2Node* onInterface = nullptr;
    itf->GetLayer2Node(0, &onInterface);
    EXPECT_EQ(onInterface, now);
    char name[64] = {};
    now->GetDestinationName(name, sizeof name);
    EXPECT_STREQ(name, "Provider");
}

TEST_F(EncapsulationTest, NotSureAsksWhatTheProviderGaveAndAUserNameMakesItPpp)
{
    Prepare("United States", INTERFACE_SERIAL, LAYER_2_HDLC);
    ASSERT_EQ(Open(kFolder), S_OK);
    ASSERT_EQ(Current(), kSelect);
    User().Click(CSelectEncapsulationDlg::kNotSure);
    Next();
    ASSERT_EQ(Current(), kDunno);
    EXPECT_EQ(TypeOf(Published()), LAYER_2_HDLC);  // not sure keeps the type
    DWORD_PTR unknown = 0;
    State(kDunno)->GetData(STATE_DATA_ENCAPSULATION_UNKNOWN, &unknown);
    EXPECT_EQ(unknown, 1u);
    EXPECT_TRUE(Page()->IsDlgButtonChecked(CDunnoEncapsulationDlg::kNeither));
    User().Click(CDunnoEncapsulationDlg::kUserPassword);
    Next();
    EXPECT_EQ(Current(), kPpp);
    EXPECT_EQ(TypeOf(Published()), LAYER_2_PPP);
    State(kDunno)->GetData(STATE_DATA_ENCAPSULATION_UNKNOWN, &unknown);
    EXPECT_EQ(unknown, 0u);
}

TEST_F(EncapsulationTest, FrameRelayLeadsToTheDlciPage)
{
    Prepare("United States", INTERFACE_SERIAL, LAYER_2_HDLC);
    ASSERT_EQ(Open(kFolder), S_OK);
    User().Click(CSelectEncapsulationDlg::kFrameRelay);
    EXPECT_FALSE(Enabled(CSelectEncapsulationDlg::kHdlc));
    Next();
    EXPECT_EQ(Current(), kDlci);
    EXPECT_EQ(TypeOf(Published()), LAYER_2_FRAME_RELAY);
}

TEST_F(EncapsulationTest, AClaimedLineDownStaysWithThePageWhenTheUserGoesBack)
{
    // The second connection of a Frame Relay line: its type page shows only with a result.
    Prepare("United States", INTERFACE_SERIAL, LAYER_2_FRAME_RELAY);
    CLayer2Node* second = nullptr;
    ASSERT_EQ(itf->AddLayer2Node(LAYER_2_FRAME_RELAY, &second), S_OK);
    node = second;
    ASSERT_EQ(Open(kFolder), S_OK);
    ASSERT_EQ(Current(), kDlci);
    EXPECT_EQ(Claim(kSelect, MT_TEST_INTERFACE_DOWN), 0);
    Back();
    ASSERT_EQ(Current(), kSelect);
    EXPECT_EQ(Page()->ShownRtfID(), 5150);
    // The user goes back from the page to an earlier one (here, as the task list jumps) and
    // comes forward again: the result is still there, and with it the page.
    ASSERT_EQ(App().Machine().GotoStateEx(State(kDlci), TRANSITION_BACKWARD | TRANSITION_JUMP), S_OK);
    Settle();
    ASSERT_EQ(Current(), kDlci);
    Back();
    ASSERT_EQ(Current(), kSelect);
    EXPECT_EQ(Page()->ShownRtfID(), 5150);
    // Next checks the page and lets the result go: the page is passed over again.
    Next();
    ASSERT_EQ(Current(), kDlci);
    Back();
    EXPECT_EQ(Current(), kDlci);
}

TEST_F(EncapsulationTest, AnIsdnConnectionBecomesPppWithoutThePage)
{
    Prepare("United States", INTERFACE_BRI, LAYER_2_HDLC);
    ASSERT_EQ(Open(kFolder), S_OK);
    EXPECT_NE(Current(), kSelect);
    EXPECT_EQ(TypeOf(Published()), LAYER_2_PPP);
}

TEST_F(EncapsulationTest, ASharedInterfaceKeepsItsEncapsulation)
{
    Prepare("United States", INTERFACE_SERIAL, LAYER_2_FRAME_RELAY);
    CLayer2Node* second = nullptr;
    ASSERT_EQ(itf->AddLayer2Node(LAYER_2_FRAME_RELAY, &second), S_OK);
    ASSERT_EQ(Open(kFolder), S_OK);
    ASSERT_EQ(Current(), kSelect);
    EXPECT_FALSE(Enabled(CSelectEncapsulationDlg::kLeased));
    EXPECT_FALSE(Enabled(CSelectEncapsulationDlg::kNotSure));
    // A choice the page no longer offers, made anyway, stays on the page and changes nothing.
    static_cast<CSelectEncapsulationDlg*>(Page())->SetChoice(ENCAPS_HDLC);
    Next();
    EXPECT_EQ(Current(), kSelect);
    EXPECT_EQ(TypeOf(node), LAYER_2_FRAME_RELAY);
    EXPECT_EQ(Published(), node);
    // The page was answered: its task-list entry is ticked although it stays.
    DWORD completed = 0;
    State(kSelect)->get_Completed(&completed);
    EXPECT_EQ(completed, 1u);
}

// The connection information page that cannot change a shared interface's type stays, and its
// task-list entry is ticked like the serial connection type page's.
TEST_F(EncapsulationTest, TheConnectionInformationPageIsCompletedAlsoWhenItStays)
{
    Prepare("United States", INTERFACE_SERIAL, LAYER_2_HDLC);
    ASSERT_EQ(Open(kFolder), S_OK);
    User().Click(CSelectEncapsulationDlg::kNotSure);
    Next();
    ASSERT_EQ(Current(), kDunno);
    CLayer2Node* second = nullptr;
    ASSERT_EQ(itf->AddLayer2Node(LAYER_2_HDLC, &second), S_OK);
    User().Click(CDunnoEncapsulationDlg::kUserPassword);
    Next();
    EXPECT_EQ(Current(), kDunno);
    EXPECT_EQ(TypeOf(node), LAYER_2_HDLC);
    DWORD completed = 0;
    State(kDunno)->get_Completed(&completed);
    EXPECT_EQ(completed, 1u);
}

TEST_F(EncapsulationTest, TheLinkFolderArchivesWhetherTheEncapsulationIsUnknown)
{
    Prepare("United States", INTERFACE_SERIAL, LAYER_2_HDLC);
    ASSERT_EQ(Open(kFolder), S_OK);
    User().Click(CSelectEncapsulationDlg::kNotSure);
    Next();
    ASSERT_EQ(Current(), kDunno);
    ITLState* folder = State(kFolder);
    ASSERT_NE(folder, nullptr);
    CArchiver out;
    ASSERT_EQ(out.CreateForMemoryOut(1), S_OK);
    EXPECT_EQ(folder->ProcessMessage(0, MT_SETUP_STREAM_OUT, reinterpret_cast<LPARAM>(&out), 0), S_OK);
    ASSERT_EQ(out.Close(), S_OK);
    const std::vector<BYTE> bytes = out.GetBytes();
    ASSERT_FALSE(bytes.empty());

    ASSERT_EQ(folder->SetData(STATE_DATA_ENCAPSULATION_UNKNOWN, 0), S_OK);
    CArchiver in;
    ASSERT_EQ(in.OpenForMemoryIn(bytes), S_OK);
    EXPECT_EQ(folder->ProcessMessage(0, MT_SETUP_STREAM_IN, reinterpret_cast<LPARAM>(&in), 0), S_OK);
    DWORD_PTR unknown = 0;
    folder->GetData(STATE_DATA_ENCAPSULATION_UNKNOWN, &unknown);
    EXPECT_EQ(unknown, 1u);
    // A record cut short is refused and changes nothing.
    CArchiver cut;
    if (SUCCEEDED(cut.OpenForMemoryIn(std::vector<BYTE>(bytes.begin(), bytes.end() - 1)))) {
        EXPECT_TRUE(FAILED(folder->ProcessMessage(0, MT_SETUP_STREAM_IN, reinterpret_cast<LPARAM>(&cut), 0)));
    }
    folder->GetData(STATE_DATA_ENCAPSULATION_UNKNOWN, &unknown);
    EXPECT_EQ(unknown, 1u);
}

}  // namespace
