// The wizard's start in the real host: the first folder and pages, the welcome page, the router
// selection page and the hand-over to the family setup root.
#include "Stagemain/tests/StagemainHarness.h"

#include "Parcelo/MessageTarget.h"
#include "Platform/NamedMutex.h"
#include "Stagemain/ITLSetupMain.h"
#include "Stagemain/SplashState.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using stagemain_test::kBoth;
using stagemain_test::kHeron;
using stagemain_test::kWren;
using Labels = std::vector<std::string>;

// Adds nothing to the shared fixture. Its tests name the installed packages, and where needed a
// recorded router, before StartHost, because the states and entries they check are there as soon
// as the host has started.
class WizardStartTest : public stagemain_test::StagemainTest {};

TEST_F(WizardStartTest, ANewWizardShowsTheWelcomePageInTheFrameUnderFindAndConnect)
{
    Packages(kBoth);
    ASSERT_EQ(StartHost(), S_OK);
    // Tree() lists one state per line, indented by depth, so both pages are children of
    // CommonSuperState in this order.
    EXPECT_EQ(Tree(), "CommonSuperState\n  SplashState\n  SelectRouterState\n");
    EXPECT_EQ(Current(), "SplashState");
    // Stops the test here on a null frame, since the next line and the task list lookup
    // dereference it.
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Frame()->IsWindowVisible());
    EXPECT_EQ(Title(), "Welcome");
    EXPECT_TRUE(Page()->IsWindowVisible());

    // The task list: the group heading and the router selection entry.
    CTaskListCtrl* list = nullptr;
    ASSERT_EQ(Frame()->GetTaskListControl(&list), S_OK);
    CString label;
    // Task list entries are keyed by the state's pointer value, so the label is looked up with the
    // state itself cast to LONG_PTR.
    EXPECT_EQ(list->GetLabel(reinterpret_cast<LONG_PTR>(State("CommonSuperState")), label), S_OK);
    EXPECT_EQ(label, "Find and Connect");
    EXPECT_EQ(list->GetLabel(reinterpret_cast<LONG_PTR>(State("SelectRouterState")), label), S_OK);
    EXPECT_EQ(label, "Router Selection");

    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), "SelectRouterState");
    EXPECT_EQ(Title(), "Router or File Selection");
    // With no router recorded, two packages give 2 x 2 = 4 entries: the file entry and then the
    // new-router entry, package by package.
    EXPECT_EQ(Entries(), (Labels{"Create File for Heron Router", "Add a New Heron Router",
                                       "Create File for Wren Router", "Add a New Wren Router"}));
}

// No Next is sent here: StartHost itself must end on the router selection page. The recorded
// router comes before the two entries of the package, which gives three entries.
TEST_F(WizardStartTest, WithARouterRecordedTheWelcomePageIsPassedOver)
{
    Packages(kHeron);
    RecordRouter("office", "10.0.0.1", "Heron Router");
    ASSERT_EQ(StartHost(), S_OK);
    EXPECT_EQ(Current(), "SelectRouterState");
    EXPECT_EQ(Entries(), (Labels{"office", "Create File for Heron Router", "Add a New Heron Router"}));
}

// One row of the table below: the entry to choose and what the setup root's log must hold after
// Next.
struct CHOICE {
    const char* entry;
    DWORD targetKind;
    // 0 for a recorded router, 1 for the two kinds of entry that come from a package.
    int newRouter;
    // A recorded router goes by its own name, as in "office"; the package entries use the
    // package's name.
    const char* routerName;
    const char* address;
    // Filled for a file target: the package name with ".CFG" added, so "Heron Router" gives "Heron
    // Router.CFG".
    const char* fileName;
    const char* package;
};

TEST_F(WizardStartTest, EachKindOfEntryHandsTheWizardToTheSetupRootWithItsRouterInformation)
{
    const CHOICE choices[] = {
        {"office", RTR_TARGET_ROUTER, 0, "office", "10.0.0.1", "", "Heron Router"},
        {"Add a New Wren Router", RTR_TARGET_ROUTER, 1, "Wren Router", "", "", "Wren Router"},
        {"Create File for Heron Router", RTR_TARGET_FILE, 1, "Heron Router", "", "Heron Router.CFG", "Heron Router"},
    };
    Packages(kBoth);
    RecordRouter("office", "10.0.0.1", "Heron Router");
    ASSERT_EQ(StartHost(), S_OK);
    // The rows share one running host. Each pass ends with Back, which returns the wizard to the
    // selection page that the next pass asserts on entry.
    for (const CHOICE& c : choices) {
        SCOPED_TRACE(c.entry);
        ASSERT_EQ(Current(), "SelectRouterState");
        ASSERT_TRUE(Choose(c.entry));
        // The log adds up over the passes, so the count is taken before Next and must grow by
        // exactly one. Each row differs from the one before, so the information is sent again
        // every time.
        const int before = log->routerInfos;
        ASSERT_TRUE(Next());
        EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
        EXPECT_EQ(log->routerInfos, before + 1);
        EXPECT_EQ(log->targetKind, c.targetKind);
        EXPECT_EQ(log->newRouter, c.newRouter);
        EXPECT_STREQ(log->routerName, c.routerName);
        EXPECT_STREQ(log->address, c.address);
        EXPECT_STREQ(log->fileName, c.fileName);
        EXPECT_STREQ(log->packageName, c.package);
        EXPECT_EQ(SelectedRouterInfo.dwTargetKind, c.targetKind);
        // The setup root is the main state's last child, once.
        EXPECT_EQ(Count("HeronSetup\\HeronSState"), 1);
        // The last occurrence of the name must begin exactly its own length before the end of the
        // text, which means that no other state is listed after it.
        EXPECT_EQ(Tree().rfind("HeronSetup\\HeronSState\n"), Tree().size() - std::strlen("HeronSetup\\HeronSState\n"));
        ASSERT_TRUE(Back());
    }
}

// Going back and choosing again must not cost the user the setup root when the choice is the same.
// A different choice must give a new root and leave no second one in the tree.
TEST_F(WizardStartTest, TheSameChoiceKeepsItsSetupRootAndAnotherReplacesIt)
{
    Packages(kBoth);
    RecordRouter("office", "10.0.0.1", "Heron Router");
    ASSERT_EQ(StartHost(), S_OK);
    ASSERT_TRUE(Choose("office"));
    ASSERT_TRUE(Next());
    ASSERT_EQ(log->created, 1);
    ASSERT_TRUE(Back());
    ASSERT_TRUE(Choose("office"));
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
    // Still 1 after the second Next: the root was neither made again nor sent its router
    // information again.
    EXPECT_EQ(log->created, 1);
    EXPECT_EQ(log->routerInfos, 1);

    ASSERT_TRUE(Back());
    ASSERT_TRUE(Choose("Add a New Heron Router"));
    ASSERT_TRUE(Next());
    // Pending messages are handled before the counts are read, so that the end of the old root is
    // included in them.
    session.Pump();
    EXPECT_EQ(log->created, 2);
    // Two created and one destroyed leave one root alive, which agrees with the single entry
    // counted in the tree.
    EXPECT_EQ(log->destroyed, 1);
    EXPECT_EQ(Count("HeronSetup\\HeronSState"), 1);
    EXPECT_STREQ(log->routerName, "Heron Router");
}

TEST_F(WizardStartTest, NothingChosenKeepsTheUserOnThePageWithTheHelp)
{
    Packages(kHeron);
    ASSERT_EQ(StartHost(), S_OK);
    // This first Next leaves the welcome page, as no router is recorded; the one under test comes
    // after the selection has been cleared.
    ASSERT_TRUE(Next());
    ASSERT_EQ(Current(), "SelectRouterState");
    auto* page = dynamic_cast<SelectRouterDlg*>(Page());
    ASSERT_NE(page, nullptr);
    // A state of 0 under the mask LVIS_SELECTED clears the selected bit and leaves the other item
    // states alone. Going through all items removes whatever selection the page opened with.
    for (int i = 0; i < page->List().GetItemCount(); ++i)
        page->List().SetItemState(i, 0, LVIS_SELECTED);
    // Next answers true although the wizard stays where it is, so its result does not show a move.
    // The current state, the help shown and the count of created roots do.
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), "SelectRouterState");
    EXPECT_EQ(page->ShownRtfID(), static_cast<int>(IDH_NO_SELECTION));
    EXPECT_EQ(log->created, 0);
}

TEST_F(WizardStartTest, ADoubleClickOnTheChosenEntryIsNext)
{
    Packages(kHeron);
    ASSERT_EQ(StartHost(), S_OK);
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Choose("Add a New Heron Router"));
    auto* page = dynamic_cast<SelectRouterDlg*>(Page());
    CRect item;
    // Starting from -1 searches the list from its first item, which finds the entry that Choose
    // has just selected.
    const int index = page->List().GetNextItem(-1, LVNI_SELECTED);
    // The bounds cover the whole row, so their centre is a point that surely hits this entry.
    ASSERT_TRUE(page->List().GetItemRect(index, &item, LVIR_BOUNDS));
    window::ScriptedUser user(page);
    ASSERT_TRUE(user.DoubleClick(CRouterListCtrl::kControlId, item.CenterPoint()));
    session.Pump();
    EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
    // One double click must count as one Next, with the router information sent once.
    EXPECT_EQ(log->routerInfos, 1);
}

// The wizard's start needs two mutex names to be free. A real second process holds one of them in
// each pass, because the case under test is a holder outside this process.
TEST_F(WizardStartTest, ASecondWizardOrARunningMonitorIsRefusedWithTheMessageBox)
{
    Packages(kHeron);
    // The 100 ms wait for a held name, sped up.
    platform::ScopedClock fast(std::make_shared<platform::ScaledClock>(1000.0));
    for (const char* name : {"SetupMainState", "Monitor"}) {
        SCOPED_TRACE(name);
        // Another process holds the name.
        int ready[2];
        // The pipe makes the order certain: the child writes a byte after CreateMutex has
        // returned, and the host is not started before that byte has been read.
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            // TRUE asks for ownership at once. The handle is not closed, so the name stays held
            // while the child sleeps in pause().
            HANDLE held = CreateMutex(nullptr, TRUE, name);
            // A failed CreateMutex is sent as 0, which stops the parent at its check instead of
            // testing against a name that nobody holds.
            char ok = held ? 1 : 0;
            (void)!write(ready[1], &ok, 1);
            pause();
            // _exit leaves the forked copy without running the test program's exit handlers a
            // second time.
            _exit(0);
        }
        char ok = 0;
        ASSERT_EQ(read(ready[0], &ok, 1), 1);
        ASSERT_EQ(ok, 1);
        // Clears earlier records so that the one message box counted below comes from this start.
        session.backend.ClearRecords();
        EXPECT_EQ(StartHost(), E_FAIL);
        ASSERT_EQ(session.backend.messageBoxes.size(), 1u);
        EXPECT_EQ(session.backend.messageBoxes[0].caption, "Kolvex Trellan");
        // rfind with position 0 can match at the beginning only, so this is a prefix test. The
        // reason that follows the colon is left open, as the two names share this check.
        EXPECT_EQ(session.backend.messageBoxes[0].text.rfind("Failed to start Trellan Setup.\nThis occurred because:", 0), 0u);
        EXPECT_EQ(Frame(), nullptr);
        // The refused start is ended too, so that the second StartHost of this pass begins anew.
        EndHost();

        // The holder ends without letting go (as a crash would): the next start is not blocked.
        kill(child, SIGKILL);
        // Waits until the holder is really gone. kill() returns earlier than that, and the next
        // start could still find the name held.
        waitpid(child, nullptr, 0);
        close(ready[0]);
        close(ready[1]);
        session.backend.ClearRecords();
        EXPECT_EQ(StartHost(), S_OK);
        EXPECT_TRUE(session.backend.messageBoxes.empty());
        EXPECT_EQ(Current(), "SplashState");
        // Ends the started wizard before the next pass, which begins with a start of its own.
        EndHost();
    }
}

}  // namespace

namespace {

// The helpers write into the host's working folder. The tests call them before StartHost, since
// the service files already decide which states the tree gets.
class AutoLoadTest : public stagemain_test::StagemainTest {
protected:
    // Service files for the PC's country turn service selection on.
    void ServiceSelection()
    {
        // The country named here and the folder name of the provider file have to agree.
        hub_test::WriteFile(Cwd("Country.dat"), "Country=Germany\r\n");
        hub_test::WriteFile(Cwd("ServiceProvider/Germany/provider.cfg"), "[Skipped Dialogs]\r\n");
    }
    void AutoLoadFile(const std::string& text) { hub_test::WriteFile(Cwd("autoload.cfg"), text); }
    // A router configuration with one LAN interface and the wizard's part, to be reached as the
    // connection type says.
    std::string Configuration(int connectionType)
    {
        // The wizard's two sections come first and the router's own configuration follows in the
        // same text. Configuration(4) therefore begins with the skip section, then
        // "ConnectionType=4", then the contents of lan.cfg.
        return "[Skipped Dialogs]\r\nSkipToSetupandTest=0\r\n[PC to Router Connection]\r\nConnectionType=" +
               std::to_string(connectionType) + "\r\n" +
               hub_test::ReadFile(std::string(TRELLAN_SOURCE_DIR) + "/Devstore/fuzz/corpus/configfile/lan.cfg");
    }
};

// With one package there is nothing to choose, so the welcome page can apply the file itself, and
// Next passes over both selection states. Connection type 4 leads to a file target here; the test
// with type 2 below gets a router target.
TEST_F(AutoLoadTest, TheWelcomePageAppliesAutoloadOnNextForTheSingleWrenPackage)
{
    ServiceSelection();
    AutoLoadFile(Configuration(4));
    Packages(kWren);
    ASSERT_EQ(StartHost(), S_OK);
    EXPECT_EQ(Tree(), "CommonSuperState\n  SplashState\n  ISPSelectionState\n  SelectRouterState\n");
    ASSERT_EQ(Current(), "SplashState");
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
    EXPECT_EQ(log->routerInfos, 1);
    EXPECT_EQ(log->targetKind, RTR_TARGET_FILE);
    EXPECT_STREQ(log->fileName, "Wren Router.CFG");
    EXPECT_STREQ(log->packageName, "Wren Router");
    EXPECT_EQ(CHostPC::strCFG_FileName, "autoload.cfg");
    // Holds the root that the welcome page handed over to. A hand-over from the router selection
    // page is recorded in SelectionSetupRootName instead.
    EXPECT_EQ(SplashSetupRootName, "HeronSetup\\HeronSState");

    // Once handed over, Next from the welcome page again does not hand over twice.
    ASSERT_EQ(Machine().GotoStateEx(State("SplashState"), TRANSITION_JUMP), S_OK);
    ASSERT_TRUE(Next());
    EXPECT_EQ(log->created, 1);
}

TEST_F(AutoLoadTest, AnUnreadableAutoloadIsDroppedAndTheOtherStatesAreTold)
{
    ServiceSelection();
    AutoLoadFile("not a configuration");
    Packages(kWren);
    ASSERT_EQ(StartHost(), S_OK);
    ASSERT_EQ(Current(), "SplashState");
    // The result is not checked; the log and the current state show what Next did.
    Next();
    EXPECT_EQ(log->created, 0);
    // The ISP selection state heard that the file is dropped and shows its page.
    EXPECT_EQ(Current(), "ISPSelectionState");
    EXPECT_EQ(CHostPC::strCFG_FileName, "");
}

// With two packages the first Next only reaches the router selection, because the package is still
// open. The Wren entry settles it, and the next step goes past ServiceProviderState to the setup
// root.
TEST_F(AutoLoadTest, WithBothPackagesTheRouterSelectionAppliesAutoloadWithTheChosenWrenEntry)
{
    ServiceSelection();
    AutoLoadFile(Configuration(2));
    Packages(kBoth);
    ASSERT_EQ(StartHost(), S_OK);
    EXPECT_EQ(Tree(), "CommonSuperState\n  SplashState\n  SelectRouterState\n  ServiceProviderState\n");
    ASSERT_TRUE(Next());
    ASSERT_EQ(Current(), "SelectRouterState");
    ASSERT_TRUE(Choose("Add a New Wren Router"));
    ASSERT_TRUE(Next());
    EXPECT_EQ(Current(), "HeronSetup\\HeronSState");
    EXPECT_EQ(log->targetKind, RTR_TARGET_ROUTER);
    EXPECT_EQ(log->newRouter, 1);
    EXPECT_STREQ(log->packageName, "Wren Router");
    EXPECT_EQ(SelectionSetupRootName, "HeronSetup\\HeronSState");
    EXPECT_EQ(CHostPC::strCFG_FileName, "autoload.cfg");
}

}  // namespace

namespace {

class MainStateTest : public stagemain_test::StagemainTest {};

// The message carries a bare pointer. It has to be looked up among the tree's states before use,
// which the address of a plain int puts to the test.
TEST_F(MainStateTest, ATaskListClickJumpsOnlyToAStateOfTheTree)
{
    Packages(kHeron);
    ASSERT_EQ(StartHost(), S_OK);
    ASSERT_EQ(Current(), "SplashState");
    int stranger = 0;  // not a state at all
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_GUI_TASK_LIST_CLICKED, reinterpret_cast<LPARAM>(&stranger), 0);
    EXPECT_EQ(Current(), "SplashState");
    ASSERT_EQ(session.backend.messageBoxes.size(), 1u);
    EXPECT_EQ(session.backend.messageBoxes[0].text, "Failed on GotoStateEx");

    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_GUI_TASK_LIST_CLICKED,
                                  reinterpret_cast<LPARAM>(State("SelectRouterState")), 0);
    EXPECT_EQ(Current(), "SelectRouterState");
    // Still the one box from the refused click, so the valid jump reported no error.
    EXPECT_EQ(session.backend.messageBoxes.size(), 1u);
}

TEST_F(MainStateTest, TheStateNamedToStartOnExitFollowsTheWizard)
{
    Packages(kHeron);
    ASSERT_EQ(StartHost(), S_OK);
    ITLState* root = nullptr;
    ASSERT_EQ(Machine().GetRootState(&root), S_OK);
    ITLSetupMain* main = nullptr;
    // QueryInterface hands out a reference, which is given back by the Release below before the
    // wizard exits.
    ASSERT_EQ(root->QueryInterface(IID_ITLSetupMain, reinterpret_cast<void**>(&main)), S_OK);
    // The caller owns this string and frees it after the call. The string returned by
    // get_StartOnExit is likewise freed here.
    BSTR name = platform::AllocBstrFromUtf8("Monitor");
    EXPECT_EQ(main->put_StartOnExit(name), S_OK);
    SysFreeString(name);
    BSTR back = nullptr;
    ASSERT_EQ(main->get_StartOnExit(&back), S_OK);
    EXPECT_EQ(platform::BstrToUtf8(back), "Monitor");
    SysFreeString(back);
    main->Release();

    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_EXIT, 0, 0);
    // With a follow-up state named, the exit message asks for a restart under that name and not
    // for the end of the program.
    EXPECT_FALSE(m_app->ExitRequested());
    EXPECT_EQ(m_app->TakeRestart(), "Monitor");
}

}  // namespace

namespace {

class AutoLoadSwitchTest : public stagemain_test::StagemainTest {};

TEST_F(AutoLoadSwitchTest, ABasicRateSwitchTypeThePCsCountryDoesNotOfferDropsTheFile)
{
    hub_test::WriteFile(Cwd("Country.dat"), "Country=Germany\r\n");
    hub_test::WriteFile(Cwd("ServiceProvider/Germany/provider.cfg"), "[Skipped Dialogs]\r\n");
    // A router with a basic-rate interface on a 5ESS switch (North America only).
    std::string text = hub_test::ReadFile(std::string(TRELLAN_SOURCE_DIR) + "/Devstore/fuzz/corpus/configfile/full.cfg");
    // "SwitchType=" has 11 characters, so at + 11 is the first character of the value. The search
    // goes on from at + 1, so it moves past each replaced entry and ends.
    for (size_t at = text.find("SwitchType="); at != std::string::npos; at = text.find("SwitchType=", at + 1))
        text.replace(at + 11, 1, "3");
    hub_test::WriteFile(Cwd("autoload.cfg"),
                        "[Skipped Dialogs]\r\nSkipToSetupandTest=0\r\n[PC to Router Connection]\r\nConnectionType=2\r\n" + text);
    Packages(kWren);
    const struct {
        int country;
        bool handedOver;
    } cases[] = {{45 /* Japan */, false}, {14 /* North America */, true}};
    // The same file is used for both countries, so the country alone decides between a hand-over
    // and the ISP selection page.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.country);
        ASSERT_EQ(RestartHost(), S_OK);
        CHostPC* host = nullptr;
        ASSERT_EQ(CHostPC::Instance(&host), S_OK);
        // Set after the start and before Next: the check made on Next then uses this country,
        // although Country.dat names Germany.
        ASSERT_EQ(host->SetCountry(static_cast<CCountryType>(c.country)), S_OK);
        ASSERT_EQ(Current(), "SplashState");
        Next();
        EXPECT_EQ(log->routerInfos, c.handedOver ? 1 : 0);
        EXPECT_EQ(Current(), c.handedOver ? "HeronSetup\\HeronSState" : "ISPSelectionState");
    }
}

}  // namespace
