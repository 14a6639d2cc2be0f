#include "Parcelo/MessageTarget.h"
#include "Wizcore/PopupState.h"
#include "Wizcore/StateTypes.h"
#include "Wizcore/StateWalk.h"

#include "Wizcore/tests/ToyHarness.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using toy_test::NameOf;
using Names = std::vector<std::string>;

void Send(DWORD msg, LPARAM param = 0) { CMessageTarget::SendMessageEx(__FILE__, __LINE__, msg, param, 0); }

class NavigationTest : public toy_test::ToyTest {
protected:
    // SetupMainState -> [Folder1 -> [Page1, Page2, Page3], Page4, Folder2 -> [Page5, Page6]]
    void Wizard()
    {
        Script("SetupMainState", {.children = "Toy\\Folder1|Toy\\Page4|Toy\\Folder2"});
        Script("Toy\\Folder1", {.children = "Toy\\Page1|Toy\\Page2|Toy\\Page3"});
        Script("Toy\\Folder2", {.children = "Toy\\Page5|Toy\\Page6"});
    }
    void Start() { ASSERT_EQ(m_app->Start("SetupMainState"), S_OK); }
    // The current state after each message.
    Names Walk(const std::vector<DWORD>& messages)
    {
        Names seen;
        for (DWORD msg : messages) {
            Send(msg);
            seen.push_back(Current());
        }
        return seen;
    }
    // The enter and exit events, as "enter NAME".
    Names Moves()
    {
        Names out;
        for (const toy_test::EVENT& e : m_events)
            if (e.kind == "enter" || e.kind == "exit")
                out.push_back(e.kind + " " + e.state);
        return out;
    }
    int CurrentIndex(const char* name)
    {
        int index = -2;
        State(name)->get_CurrentChild(&index);
        return index;
    }
};

constexpr DWORD N = MT_WIZARD_NEXT;
constexpr DWORD B = MT_WIZARD_BACK;

TEST_F(NavigationTest, NextAndBackWalkTheTreeThroughFoldersAndPassOvers)
{
    Wizard();
    Script("Toy\\Page2", {.enterAnswer = 1});  // passes itself over
    Start();
    EXPECT_EQ(Current(), "Toy\\Page1");
    EXPECT_EQ(Events("enter"), (Names{"SetupMainState", "Toy\\Folder1", "Toy\\Page1"}));
    EXPECT_EQ(Walk({N, N, N, N, N, N}),
              (Names{"Toy\\Page3", "Toy\\Page4", "Toy\\Page5", "Toy\\Page6", "Toy\\Page6", "Toy\\Page6"}));
    EXPECT_EQ(Walk({B, B, B, B, B, B}),
              (Names{"Toy\\Page5", "Toy\\Page4", "Toy\\Page3", "Toy\\Page1", "Toy\\Page1", "Toy\\Page1"}));
}

TEST_F(NavigationTest, FoldersAreEnteredAndLeftAroundTheirChildren)
{
    Wizard();
    Start();
    Walk({N, N});  // Page3
    m_events.clear();
    Walk({N});  // out of Folder1 to Page4
    EXPECT_EQ(Moves(), (Names{"exit Toy\\Page3", "exit Toy\\Folder1", "enter Toy\\Page4"}));
    m_events.clear();
    Walk({N});  // into Folder2
    EXPECT_EQ(Moves(), (Names{"exit Toy\\Page4", "enter Toy\\Folder2", "enter Toy\\Page5"}));
    m_events.clear();
    Walk({B});  // back out of Folder2
    EXPECT_EQ(Moves(), (Names{"exit Toy\\Page5", "exit Toy\\Folder2", "enter Toy\\Page4"}));
    // Back into a folder enters its last child.
    m_events.clear();
    Walk({B});
    EXPECT_EQ(Moves(), (Names{"exit Toy\\Page4", "enter Toy\\Folder1", "enter Toy\\Page3"}));
    // The flags tell the direction.
    ASSERT_GE(m_events.size(), 2u);
    EXPECT_EQ(m_events[1].value, static_cast<DWORD>(TRANSITION_BACKWARD));  // after the root's 102
    // Back on the first state: nothing comes before it, the user stays.
    Walk({B, B});
    EXPECT_EQ(Machine().MoveBack(), S_FALSE);
    EXPECT_EQ(Current(), "Toy\\Page1");
}

TEST_F(NavigationTest, TheLastAndTheFirstStateAreLeftLikeAnyOtherAndStayWhenNothingFollows)
{
    Script("SetupMainState", {.children = "Toy\\Page1|Toy\\Folder1"});
    Script("Toy\\Folder1", {.children = "Toy\\Page2"});
    Script("Toy\\Page2", {.exitAdds = "Toy\\Page3"});
    Start();
    m_events.clear();
    EXPECT_EQ(Machine().MoveBack(), S_FALSE);
    EXPECT_EQ(Current(), "Toy\\Page1");
    EXPECT_EQ(Moves(), (Names{"exit Toy\\Page1", "enter Toy\\Page1"}));

    // Next on the last state: its exit adds the state that follows, which is shown.
    EXPECT_EQ(Walk({N, N}), (Names{"Toy\\Page2", "Toy\\Page3"}));
    // Nothing follows: the folder is left and entered again, the user stays.
    m_events.clear();
    EXPECT_EQ(Machine().MoveNext(), S_FALSE);
    EXPECT_EQ(Current(), "Toy\\Page3");
    EXPECT_EQ(Moves(), (Names{"exit Toy\\Page3", "exit Toy\\Folder1", "enter Toy\\Folder1", "enter Toy\\Page3"}));
    // Its checks still keep it, and its redirect is followed.
    Script("Toy\\Page3", {.exitAnswer = 1});
    m_events.clear();
    EXPECT_EQ(Machine().MoveNext(), S_FALSE);
    EXPECT_EQ(Moves(), Names{"exit Toy\\Page3"});
    Script("Toy\\Page3", {.exitNext = "Toy\\Page1"});
    EXPECT_EQ(Walk({N}), Names{"Toy\\Page1"});
}

TEST_F(NavigationTest, AFolderThatStaysKeepsTheUserGoingForwardButNotGoingBack)
{
    Wizard();
    Script("Toy\\Folder2", {.exitAnswer = 1, .children = "Toy\\Page5|Toy\\Page6"});
    Start();
    EXPECT_EQ(Walk({N, N}), (Names{"Toy\\Page2", "Toy\\Page3"}));
    for (HRESULT answer : {HRESULT(1), E_FAIL}) {
        SCOPED_TRACE(answer);
        Script("Toy\\Folder1", {.exitAnswer = answer});  // its children are made already
        m_events.clear();
        EXPECT_EQ(Walk({N}), Names{"Toy\\Page3"});
        EXPECT_EQ(Moves(), (Names{"exit Toy\\Page3", "exit Toy\\Folder1", "enter Toy\\Page3"}));
    }
    // Still inside the folder: Back stays in it without entering it again.
    m_events.clear();
    EXPECT_EQ(Walk({B, N}), (Names{"Toy\\Page2", "Toy\\Page3"}));
    EXPECT_EQ(Events("enter"), (Names{"Toy\\Page2", "Toy\\Page3"}));
    Script("Toy\\Folder1");
    EXPECT_EQ(Walk({N, N}), (Names{"Toy\\Page4", "Toy\\Page5"}));
    // Going back, the folder is left whatever it answers.
    EXPECT_EQ(Walk({B}), Names{"Toy\\Page4"});
}

TEST_F(NavigationTest, AStateCanStayRedirectOnLeavingAndPassItselfOverToATarget)
{
    Wizard();
    Script("Toy\\Page1", {.exitAnswer = 1});                 // keeps the wizard
    Script("Toy\\Page3", {.exitNext = "Toy\\Page6"});       // redirects Next
    Script("Toy\\Page4", {.enterAnswer = 1, .enterNext = "Toy\\Page2"});
    Start();
    EXPECT_EQ(Walk({N}), Names{"Toy\\Page1"});
    Script("Toy\\Page1");
    EXPECT_EQ(Walk({N, N, N}), (Names{"Toy\\Page2", "Toy\\Page3", "Toy\\Page6"}));
    m_events.clear();
    // Back from Page6 to Page5, Back again to Page4, which sends the wizard to Page2.
    EXPECT_EQ(Walk({B, B}), (Names{"Toy\\Page5", "Toy\\Page2"}));
    EXPECT_EQ(Events("enter"), (Names{"Toy\\Page5", "Toy\\Page4", "Toy\\Folder1", "Toy\\Page2"}));
}

TEST_F(NavigationTest, AFailedMoveKeepsTheUserWhereItBeganAndTellsWhatFailed)
{
    Wizard();
    std::vector<MOVE_FAILURE> told;
    Start();
    Machine().SetFailureHandler([&](const MOVE_FAILURE& f) {
        told.push_back(f);
        EXPECT_EQ(Current(), "Toy\\Page1");  // the user is back before being told
    });
    // A state that fails to open is not passed over: the user stays on Page1.
    Script("Toy\\Page2", {.enterAnswer = E_FAIL});
    m_events.clear();
    EXPECT_EQ(Machine().MoveNext(), E_FAIL);
    EXPECT_EQ(Current(), "Toy\\Page1");
    EXPECT_EQ(Moves(), (Names{"exit Toy\\Page1", "enter Toy\\Page2", "enter Toy\\Page1"}));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, MOVE_FAILURE::Kind::Enter);
    EXPECT_EQ(NameOf(told[0].state), "Toy\\Page2");
    EXPECT_EQ(told[0].hr, E_FAIL);
    // A folder on the way that fails to open: the same, the folder named.
    Script("Toy\\Page2");
    Script("Toy\\Folder2", {.enterAnswer = E_ABORT, .children = "Toy\\Page5|Toy\\Page6"});
    EXPECT_EQ(Walk({N, N, N}), (Names{"Toy\\Page2", "Toy\\Page3", "Toy\\Page4"}));
    Machine().SetFailureHandler([&](const MOVE_FAILURE& f) { told.push_back(f); });
    EXPECT_EQ(Machine().MoveNext(), E_ABORT);
    EXPECT_EQ(Current(), "Toy\\Page4");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(NameOf(told[1].state), "Toy\\Folder2");
    // The shown page's failed exit: told as an exit; its answer 1 (stay) is not a failure.
    Script("Toy\\Page4", {.exitAnswer = E_OUTOFMEMORY});
    EXPECT_EQ(Machine().MoveBack(), E_OUTOFMEMORY);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[2].kind, MOVE_FAILURE::Kind::Exit);
    EXPECT_EQ(NameOf(told[2].state), "Toy\\Page4");
    EXPECT_EQ(told[2].flags & TRANSITION_BACKWARD, static_cast<DWORD>(TRANSITION_BACKWARD));
    Script("Toy\\Page4", {.exitAnswer = 1});
    EXPECT_EQ(Machine().MoveNext(), S_FALSE);
    EXPECT_EQ(told.size(), 3u);
    // A jump to a state that fails to open: back where the jump began.
    Script("Toy\\Page4");
    Script("Toy\\Page1", {.enterAnswer = E_FAIL});
    EXPECT_EQ(Machine().GotoStateEx(State("Toy\\Page1"), TRANSITION_JUMP), E_FAIL);
    EXPECT_EQ(Current(), "Toy\\Page4");
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(NameOf(told[3].state), "Toy\\Page1");
}

TEST_F(NavigationTest, APopUpIsUpWhileItIsCurrent)
{
    Script("SetupMainState", {.children = "Toy\\Page1|Toy\\Popup1|Toy\\Page2"});
    Start();
    auto* popup = dynamic_cast<CPopupState*>(State("Toy\\Popup1"));
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->IsPoppedUp());
    EXPECT_EQ(Walk({N}), Names{"Toy\\Popup1"});
    EXPECT_TRUE(popup->IsPoppedUp());
    EXPECT_EQ(Walk({N}), Names{"Toy\\Page2"});
    EXPECT_FALSE(popup->IsPoppedUp());
    // Back shows it again; Next (a pop-up sends it on the bus when it is done) leaves it.
    Walk({B});
    Send(MT_WIZARD_NEXT);
    EXPECT_EQ(Current(), "Toy\\Page2");
}

TEST_F(NavigationTest, AJumpAStateAsksForWhileTheWizardMovesFollowsTheMove)
{
    Wizard();
    Script("Toy\\Page2", {.jumpOnEnter = "Toy\\Page5"});
    Start();
    m_events.clear();
    EXPECT_EQ(Walk({N}), Names{"Toy\\Page5"});
    EXPECT_EQ(Moves(), (Names{"exit Toy\\Page1", "enter Toy\\Page2", "exit Toy\\Page2", "exit Toy\\Folder1",
                              "enter Toy\\Folder2", "enter Toy\\Page5"}));
}

// A state left by Next with its checks passed is completed (its task-list entry takes the tick);
// one that stays or fails, is passed over, is left by Back or by a jump, or sends the user back to
// an earlier state is not, and neither are the folders around it.
TEST_F(NavigationTest, OnlyAStateLeftByNextWithItsChecksIsCompleted)
{
    Wizard();
    Script("Toy\\Page1", {.exitAnswer = 1});
    Script("Toy\\Page2", {.enterAnswer = 1});
    Script("Toy\\Page3", {.exitNext = "Toy\\Page1"});
    Start();
    EXPECT_EQ(Walk({N}), Names{"Toy\\Page1"});
    Script("Toy\\Page1");
    EXPECT_EQ(Walk({N, B, N, N}), (Names{"Toy\\Page3", "Toy\\Page1", "Toy\\Page3", "Toy\\Page1"}));
    Script("Toy\\Page3", {.exitNext = "Toy\\Page6"});
    EXPECT_EQ(Walk({N, N}), (Names{"Toy\\Page3", "Toy\\Page6"}));
    ASSERT_EQ(Machine().GotoStateEx(State("Toy\\Page4"), TRANSITION_JUMP), S_OK);
    Machine().SetFailureHandler([](const MOVE_FAILURE&) {});  // a toy page is not a window to name
    Script("Toy\\Page4", {.exitAnswer = E_FAIL});
    EXPECT_EQ(Machine().MoveNext(), E_FAIL);
    Names completed;
    for (const char* name : {"SetupMainState", "Toy\\Folder1", "Toy\\Page1", "Toy\\Page2", "Toy\\Page3",
                             "Toy\\Page4", "Toy\\Folder2", "Toy\\Page5", "Toy\\Page6"}) {
        DWORD done = 0;
        State(name)->get_Completed(&done);
        if (done == STATE_DONE)
            completed.push_back(name);
    }
    EXPECT_EQ(completed, (Names{"Toy\\Page1", "Toy\\Page3"}));
}

TEST_F(NavigationTest, SkippedStatesArePassedOverUntilAClaimClearsTheMark)
{
    Wizard();
    Script("Toy\\Page2", {.skipped = 1, .claims = 23002});
    Start();
    EXPECT_EQ(Walk({N}), Names{"Toy\\Page3"});
    Names entered = Events("enter");
    EXPECT_EQ(std::find(entered.begin(), entered.end(), "Toy\\Page2"), entered.end());
    Walk({N, N});  // Page5
    ITLState* claimer = nullptr;
    ASSERT_EQ(SendMessageBack(State("Toy\\Page5"), 23002, reinterpret_cast<LPARAM>(&claimer)), S_OK);
    ASSERT_EQ(NameOf(claimer), "Toy\\Page2");
    ASSERT_EQ(Machine().GotoStateEx(claimer, TRANSITION_JUMP), S_OK);
    EXPECT_EQ(Current(), "Toy\\Page2");
    EXPECT_EQ(Walk({B, N}), (Names{"Toy\\Page1", "Toy\\Page2"}));  // shown now on ordinary moves too
}

TEST_F(NavigationTest, JumpsGoToStatesOfTheTreeOnlyAndSetTheCurrentChildren)
{
    Wizard();
    Start();
    m_events.clear();
    Send(MT_WIZARD_JUMP, reinterpret_cast<LPARAM>(State("Toy\\Page6")));
    EXPECT_EQ(Current(), "Toy\\Page6");
    EXPECT_EQ(Events(), (Names{"message SetupMainState", "exit Toy\\Page1", "exit Toy\\Folder1", "enter Toy\\Folder2",
                               "enter Toy\\Page6", "message SetupMainState"}));  // 105, then the task list
    EXPECT_EQ(m_events.front().value, static_cast<DWORD>(MT_WIZARD_JUMP));
    EXPECT_EQ(m_events.back().value, static_cast<DWORD>(MT_WIZARD_TASK_LIST_REBUILD));
    EXPECT_EQ(CurrentIndex("SetupMainState"), 2);
    EXPECT_EQ(CurrentIndex("Toy\\Folder2"), 1);

    // A parameter that is no state of the tree is not used.
    int stranger = 0;
    Send(MT_WIZARD_JUMP, reinterpret_cast<LPARAM>(&stranger));
    Send(MT_WIZARD_JUMP, 0);
    EXPECT_EQ(Current(), "Toy\\Page6");
    EXPECT_EQ(Machine().GotoStateEx(reinterpret_cast<ITLState*>(&stranger), TRANSITION_JUMP), E_INVALIDARG);
    EXPECT_EQ(Machine().GotoStateEx(nullptr, TRANSITION_JUMP), E_POINTER);

    // A jump to a folder shows its first child.
    ASSERT_EQ(Machine().GotoStateEx(State("Toy\\Folder1"), TRANSITION_JUMP), S_OK);
    EXPECT_EQ(Current(), "Toy\\Page1");
}

TEST_F(NavigationTest, AWalkBackStartsFromTheChildTheUserIsOnWhileTheFolderChangesItsChildren)
{
    Wizard();
    Script("Toy\\Popup1", {.claims = 23001});
    Start();
    ASSERT_EQ(Current(), "Toy\\Page1");
    ITLState* folder = State("Toy\\Folder1");
    // Inserted at or after the current index: the index rises (it now names the new pop-up).
    ASSERT_EQ(folder->InsertChildState(u"Toy\\Popup1", State("Toy\\Page2"), nullptr, 0), S_OK);
    EXPECT_EQ(CurrentIndex("Toy\\Folder1"), 1);
    EXPECT_EQ(Walk({N, N}), (Names{"Toy\\Popup1", "Toy\\Page2"}));
    EXPECT_EQ(CurrentIndex("Toy\\Folder1"), 2);
    // Removing Page1 leaves the index at 2, which now names Page3 while the user is on Page2.
    ASSERT_EQ(Machine().RemoveState(State("Toy\\Page1")), S_OK);
    EXPECT_EQ(CurrentIndex("Toy\\Folder1"), 2);
    EXPECT_EQ(Walk({N, B}), (Names{"Toy\\Page3", "Toy\\Page2"}));
    EXPECT_EQ(CurrentIndex("Toy\\Folder1"), 1);  // set again on entering Page2
    m_events.clear();
    ITLState* claimer = nullptr;
    ASSERT_EQ(SendMessageBack(State("Toy\\Page2"), 23001, reinterpret_cast<LPARAM>(&claimer)), S_OK);
    EXPECT_EQ(NameOf(claimer), "Toy\\Popup1");
    EXPECT_EQ(Events("message", 23001).front(), "Toy\\Popup1");  // asked first
}

TEST_F(NavigationTest, RemovingTheCurrentStateLeavesItsParentCurrentAndTellsTheRoot)
{
    Wizard();
    Start();
    Walk({N, N, N, N, N});
    ASSERT_EQ(Current(), "Toy\\Page6");
    ITLState* folder = State("Toy\\Folder2");
    m_events.clear();
    ASSERT_EQ(Machine().RemoveStateByName(u"toy\\folder2"), S_OK);  // names match without regard to case
    EXPECT_EQ(Current(), "SetupMainState");
    ASSERT_GE(m_events.size(), 1u);
    EXPECT_EQ(m_events.front().kind, "message");
    EXPECT_EQ(m_events.front().value, static_cast<DWORD>(MT_WIZARD_TASK_LIST_REMOVE));
    EXPECT_EQ(Events("destroy"), (Names{"Toy\\Page5", "Toy\\Page6", "Toy\\Folder2"}));
    EXPECT_FALSE(Machine().IsInTree(folder));
    EXPECT_EQ(Machine().RemoveStateByName(u"Toy\\Folder2"), S_FALSE);
    ITLState* root = nullptr;
    Machine().GetRootState(&root);
    EXPECT_EQ(Machine().RemoveState(root), E_INVALIDARG);
}

TEST_F(NavigationTest, IdsNameAPlaceOfTheTree)
{
    Wizard();
    Start();
    LONG id = -1;
    ASSERT_EQ(Machine().GetStateId(State("Toy\\Page4"), &id), S_OK);
    EXPECT_EQ(id, 5);  // depth first: root, Folder1, Page1, Page2, Page3, Page4
    ITLState* state = nullptr;
    ASSERT_EQ(Machine().GetStateFromId(id, &state), S_OK);
    EXPECT_EQ(NameOf(state), "Toy\\Page4");
    EXPECT_EQ(Machine().GetStateFromId(99, &state), E_INVALIDARG);
    EXPECT_EQ(Machine().IsDescendantState(State("Toy\\Page2"), State("Toy\\Folder1")), S_OK);
    EXPECT_EQ(Machine().IsDescendantState(State("Toy\\Page4"), State("Toy\\Folder1")), S_FALSE);
    EXPECT_EQ(Machine().IsDescendantState(State("Toy\\Folder1"), State("Toy\\Folder1")), S_FALSE);
}

TEST_F(NavigationTest, SkipNamesAreCollectedFromTheStatesAndFromTheirRegistrations)
{
    Wizard();
    Script("Toy\\Page3", {.skipName = "CostControlSetting"});
    Start();
    ASSERT_EQ(Machine().RegisterSkippableStateName(platform::AllocBstrFromUtf8("ISDNSettings"), TRUE), S_OK);
    ASSERT_EQ(Machine().RegisterSkippableStateName(platform::AllocBstrFromUtf8("CostControlSetting"), TRUE), S_OK);
    int count = 0;
    ASSERT_EQ(Machine().get_SkippableStateCount(&count), S_OK);
    ASSERT_EQ(count, 2);
    BSTR name = nullptr;
    ASSERT_EQ(Machine().GetSkippableStateName(1, &name), S_OK);
    EXPECT_EQ(platform::BstrToUtf8(name), "ISDNSettings");
    SysFreeString(name);
    EXPECT_EQ(Machine().GetSkippableStateName(2, &name), E_INVALIDARG);
}

}  // namespace
