// The erase-or-append page and the erasing pop-up in the real host and frame, with the real model
// and the router simulator on loopback; the erase's budget counted in the frame's ticks.
#include "Cmdengine/QorvMessages.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/RtrInfo.h"
#include "Localsys/HostPC.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Bstr.h"
#include "Platform/Clock.h"
#include "Stagereach/EraseConfigTopic.h"
#include "Stagereach/ErasingConfigDlg.h"
#include "Stagereach/ErasingConfigPState.h"
#include "Testing/RouterSim.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/WizardNavBar.h"
#include "Wizcore/ITLTaskList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace {

constexpr const char* kConnect = "QorvConnect\\Connect";
constexpr const char* kChoice = "QorvConnect\\EraseConfigDState";
constexpr const char* kErasing = "QorvConnect\\ErasingConfigPState";
constexpr const char* kEnd = "PageHarness\\End";

// Counts the wizard's moves sent on the bus.
class Moves : public CMessageTarget {
public:
    Moves() : CMessageTarget(0, 1, 1) { JoinBus(); }
    ~Moves() override { LeaveBus(); }
    long OnMessage(DWORD, DWORD message, LPARAM) override
    {
        if (message == MT_WIZARD_NEXT)
            ++next;
        else if (message == MT_WIZARD_BACK)
            ++back;
        return 1;
    }
    std::atomic<int> next{0};
    std::atomic<int> back{0};
};

class EraseTest : public page_test::PageTest {
protected:
    void TearDown() override
    {
        CHostPC::strCFG_FileName.Empty();
        if (m_sim)
            m_sim->SetSilent(false);
        if (!m_mover.joinable() && m_sim)
            MoveClock();
        PageTest::TearDown();
        StopClock();
        m_sim.reset();
    }
    void MoveClock()
    {
        auto clock = std::dynamic_pointer_cast<platform::ManualClock>(platform::CurrentClock());
        ASSERT_TRUE(clock);
        m_stop = false;
        m_mover = std::thread([this, clock] {
            while (!m_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                clock->Advance(10);
            }
        });
    }
    void StopClock()
    {
        m_stop = true;
        if (m_mover.joinable())
            m_mover.join();
    }
    // A hang guard only: a loaded machine may take long over the real waits of a search.
    bool SettleUntil(const std::function<bool()>& done)
    {
        return PageTest::SettleUntil(done, std::chrono::seconds(90));
    }
    // The page's model is the simulator's router, connected unless asked otherwise.
    void UseRouter(bool connect = true)
    {
        UsePlugin("Stagereach");
        UsePackage(page_test::Family::Wren);
        routersim::Profile p;
        p.hostname = "Branch";
        p.model = "WN-H";
        p.loginUser = "opsuser";
        p.loginPassword = "Pw0rd-xq";
        p.enablePassword = "En4ble-zk";
        p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"}};
        m_sim = std::make_unique<routersim::Simulator>(p);
        RTR_INFO info;
        std::strcpy(info.szRouterName, "Branch");
        std::strcpy(info.szIPAddress, "127.0.0.1");
        info.dwConnectionType = CONNECTION_C_TELNET;
        info.nTelnetPortNumber = m_sim->StartTelnet();
        info.pPackage = Package();
        ASSERT_EQ(Model().NewRouter(&info, FALSE), S_OK);
        Connection()->SetUserName("opsuser");
        Connection()->SetPassword("Pw0rd-xq");
        Connection()->SetEnablePassword("En4ble-zk");
        if (!connect)
            return;
        MoveClock();
        ASSERT_EQ(Model().EstablishConnection(), E_PENDING);
        ASSERT_TRUE(SettleUntil(
            [&] { return Model().IsConnected() == S_OK && Model().GetOutstandingRequests() == 0; }));
    }
    CCurrentConnection* Connection()
    {
        CRouterData* data = nullptr;
        CCurrentConnection* cc = nullptr;
        if (SUCCEEDED(Model().GetRouterData(&data)) && data)
            data->GetCurrentConnection(&cc);
        return cc;
    }
    int EraseFlag()
    {
        int value = -1;
        Connection()->GetEraseConfig(&value);
        return value;
    }
    CErasingConfigDlg* Popup()
    {
        auto* state = dynamic_cast<CErasingConfigPState*>(State(kErasing));
        return state ? state->Dialog() : nullptr;
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_GUI_TIMER, 0, 0);
            Settle();
        }
    }
    // seconds of the clock pass while the host's messages wait (a busy PC); then the frame's one
    // late tick, handled before anything else the host has pending.
    void Elapse(int seconds)
    {
        auto clock = std::dynamic_pointer_cast<platform::ManualClock>(platform::CurrentClock());
        ASSERT_TRUE(clock);
        clock->Advance(static_cast<uint64_t>(seconds) * 1000);
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_GUI_TIMER, 0, 0);
    }

    std::unique_ptr<routersim::Simulator> m_sim;
    std::atomic<bool> m_stop{false};
    std::thread m_mover;
};

TEST_F(EraseTest, TheChoiceOfAFlaggedRouterBecomesTheEraseFlagAndAppendComesBackSelected)
{
    UsePlugin("Stagereach");
    UsePackage(page_test::Family::Wren);
    Connection()->SetTrellanRouter(1);
    ASSERT_EQ(Start(kChoice), S_OK);
    ASSERT_EQ(Current(), kChoice);
    auto* page = dynamic_cast<CEraseConfigTopic*>(Page());
    ASSERT_NE(page, nullptr);
    BOOL erase = TRUE;
    ASSERT_EQ(page->GetErase(&erase), S_OK);
    EXPECT_FALSE(erase);
    User().Click(CEraseConfigTopic::kErase);
    User().Click(CWizardNavBar::kNext);
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(EraseFlag(), 1);
}

// The choice page's task-list entry: (text, completed), or none.
std::pair<std::string, int> TaskEntry(ITLState* state)
{
    ITLTaskList* list = nullptr;
    if (!state || FAILED(state->QueryInterface(IID_ITLTaskList, reinterpret_cast<void**>(&list))) || !list)
        return {"(no task list)", -1};
    BSTR text = nullptr;
    int current = 0, completed = -1;
    const HRESULT hr = list->get_TaskListDlg(&text, &current, &completed);
    list->Release();
    std::string name = text ? platform::BstrToUtf8(text) : std::string();
    SysFreeString(text);
    return SUCCEEDED(hr) ? std::pair{name, completed} : std::pair{std::string("(none)"), -1};
}

// An erase that fails or runs out of time sends the wizard back to the choice, which says what
// happened; a choice made completes the page's task.
TEST_F(EraseTest, AFailedOrSpentEraseIsExplainedOnTheChoicePageWhichCompletesItsTask)
{
    const struct {
        const char* what;
        int help;
    } cases[] = {{"the erase failed", 2313}, {"the time ran out", 2314}, {"another router answers", 2315}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseRouter();
        Connection()->SetTrellanRouter(1);
        m_sim->SetSilent(true);
        StopClock();
        ASSERT_EQ(Start(kChoice), S_OK);
        ASSERT_EQ(Current(), kChoice);
        EXPECT_EQ(TaskEntry(State(kChoice)).second, 0);
        // The pop-up follows the choice, as in the connection folder.
        ITLState* root = nullptr;
        ASSERT_EQ(State(kChoice)->get_Parent(&root), S_OK);
        ASSERT_EQ(root->InsertChildState(u"QorvConnect\\ErasingConfigPState", State(kEnd), nullptr, 0), S_OK);
        User().Click(CEraseConfigTopic::kErase);
        User().Click(CWizardNavBar::kNext);
        ASSERT_EQ(Current(), kErasing);
        EXPECT_EQ(TaskEntry(State(kChoice)).second, 1);

        if (c.help == 2313) {
            CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_QORV_ERASE_CONFIG_ERROR, 0, 0);
            Settle();
        } else if (c.help == 2315) {
            // the opening tells it before the erase's failure, which then says no more
            CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_MODEL_ROUTER_NOT_CONNECTED, NCR_OTHER_ROUTER, 0);
            CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_QORV_ERASE_CONFIG_ERROR, 0, 0);
            Settle();
        } else {
            Elapse(CErasingConfigPState::kBudget);
            Settle();
        }
        ASSERT_EQ(Current(), kChoice);
        EXPECT_EQ(Page()->ShownRtfID(), c.help);
        EXPECT_EQ(Page()->HelpPane().GetBackgroundColor(), CWizardTopic::m_RTF_ErrorColor);
        TearDown();
        SetUp();
    }
}

// The erase a template asks for fails: the connect pop-up opens the session without it, and the
// wizard goes to the choice page, which says what happened, instead of passing it over.
TEST_F(EraseTest, AFailedEraseAServiceFileAskedForIsExplainedOnTheChoicePage)
{
    UseRouter(false);
    CHostPC::strCFG_FileName = "offer.tpl";
    CKVTSettings* flags = nullptr;
    ASSERT_EQ(RouterData().GetKVTSettings(&flags), S_OK);
    ASSERT_EQ(flags->SetSetDefaultOnRouter(1), S_OK);
    m_sim->DropAtCommand("erase");
    ASSERT_EQ(Start(kConnect), S_OK);
    ASSERT_EQ(Current(), kConnect);
    // The choice and the pop-up follow, as in the connection folder.
    ITLState* root = nullptr;
    ASSERT_EQ(State(kConnect)->get_Parent(&root), S_OK);
    ASSERT_EQ(root->InsertChildState(u"QorvConnect\\EraseConfigDState", State(kEnd), nullptr, 0), S_OK);
    ASSERT_EQ(root->InsertChildState(u"QorvConnect\\ErasingConfigPState", State(kEnd), nullptr, 0), S_OK);
    MoveClock();
    ASSERT_TRUE(SettleUntil([&] { return Current() != kConnect; }));
    EXPECT_EQ(Current(), kChoice);
    EXPECT_EQ(Model().IsConnected(), S_OK);
    EXPECT_EQ(m_sim->EraseCount(), 0);
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(Page()->ShownRtfID(), 2313);
    EXPECT_EQ(Page()->HelpPane().GetBackgroundColor(), CWizardTopic::m_RTF_ErrorColor);
}

TEST_F(EraseTest, ARouterNotFlaggedPassesThePageOverAndLeavesNoErase)
{
    UsePlugin("Stagereach");
    UsePackage(page_test::Family::Wren);
    Connection()->SetEraseConfig(1);
    ASSERT_EQ(Start(kChoice), S_OK);
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(EraseFlag(), 0);
    EXPECT_EQ(TaskEntry(State(kChoice)).first, "(none)");  // no task where the page does not apply
}

TEST_F(EraseTest, WithoutTheEraseFlagThePopupIsPassedOverWithoutARequest)
{
    UseRouter();
    const size_t lines = m_sim->ReceivedLines().size();
    ASSERT_EQ(Start(kErasing), S_OK);
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(m_sim->ReceivedLines().size(), lines);
}

TEST_F(EraseTest, AnEraseThatCannotFindTheRouterAgainSendsTheWizardBackOnce)
{
    UseRouter();  // no discovery service: the reloaded router is not found again
    Connection()->SetEraseConfig(1);
    Moves moves;
    ASSERT_EQ(Start(kErasing), S_OK);
    ASSERT_NE(Popup(), nullptr);
    ASSERT_TRUE(SettleUntil([&] { return moves.back > 0 && Model().GetOutstandingRequests() == 0; }));
    EXPECT_EQ(m_sim->EraseCount(), 1);
    EXPECT_EQ(moves.back, 1);
    EXPECT_EQ(moves.next, 0);
    // The ticks after the end move nothing.
    Ticks(CErasingConfigPState::kBudget);
    EXPECT_EQ(moves.back, 1);
}

TEST_F(EraseTest, ASpentBudgetCancelsTheEraseGoesBackAndALateEndIsIgnored)
{
    UseRouter();
    Connection()->SetEraseConfig(1);
    m_sim->SetSilent(true);
    StopClock();
    ASSERT_EQ(Start(kErasing), S_OK);
    ASSERT_EQ(Current(), kErasing);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->Remaining(), CErasingConfigPState::kBudget);
    Moves moves;
    Ticks(5);  // ticks without time leave the budget whole
    EXPECT_EQ(Popup()->Remaining(), CErasingConfigPState::kBudget);
    Elapse(CErasingConfigPState::kBudget - 1);
    EXPECT_EQ(Popup()->Remaining(), 1);
    EXPECT_EQ(moves.back, 0);
    Elapse(1);
    Settle();
    EXPECT_EQ(Popup()->Remaining(), 0);
    EXPECT_EQ(moves.back, 1);
    EXPECT_EQ(moves.next, 0);
    // The erase ending late moves nothing.
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_QORV_ERASE_CONFIG_COMPLETE, 0, 0);
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_QORV_ERASE_CONFIG_ERROR, 0, 0);
    Settle();
    EXPECT_EQ(moves.next, 0);
    EXPECT_EQ(moves.back, 1);
}

TEST_F(EraseTest, ThePopupsRangeRefusesAStepBeyondItsTotal)
{
    UseRouter();
    Connection()->SetEraseConfig(1);
    m_sim->SetSilent(true);
    ASSERT_EQ(Start(kErasing), S_OK);
    ASSERT_NE(Popup(), nullptr);
    for (auto [total, step] : {std::pair{5, 6}, std::pair{0, 1}, std::pair{5, 0}})
        EXPECT_EQ(Popup()->SetRange(total, step), E_INVALIDARG) << total << "/" << step;
    EXPECT_EQ(Popup()->Remaining(), CErasingConfigPState::kBudget);
    EXPECT_EQ(Popup()->SetRange(5, 2), S_OK);
    Elapse(5);
    EXPECT_EQ(Popup()->Remaining(), 0);
}

}  // namespace
