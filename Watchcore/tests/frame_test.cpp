/*
 * Drives the running monitor through its main window in a headless display: menu commands, the
 * router list, the splitter, help, failure messages and the start-up lock. Dialogs are modal, so a
 * test queues a script first and then sends the command; the script runs inside that call, and its
 * results can be read as soon as the call returns. Most checks then compare what the host has
 * stored with what the list and the message boxes show. FrameTest starts with two recorded routers
 * and none monitored, HelpTest adds the help files to that, and the last test uses the bare
 * harness because it starts the monitor itself.
 */
#include "MonitorHarness.h"

#include "Cmdengine/QorvMessages.h"
#include "Platform/NamedMutex.h"
#include "Stagekind/ModelDB.h"
#include "Watchcore/MonitorIds.h"
#include "Widgetry/RtfBufManList.h"
#include "Window/Help.h"

#include <cctype>
#include <filesystem>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using monitor_test::MonitorTest;

// With several routers recorded the list shows and nothing starts by itself.
class FrameTest : public MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure must
        // be asked for here before the harness is used further.
        if (HasFatalFailure())
            return;
        Record("Branch", 2301);
        Record("Depot", 2302);
        ASSERT_EQ(StartMonitor(), S_OK);
    }
    // "Add New Router" filled with a Telnet router.
    void PushAdd(const char* name, const char* address)
    {
        // This queues the script and opens nothing; the next modal dialog runs it. The lambda
        // keeps the two pointers, not copies of the text, so the strings must live until then, as
        // literals do.
        m_headless->PushModalScript([name, address](CDialog& d) {
            window::ScriptedUser u(&d);
            SetText(d, 3282, name);
            u.Check(3284);
            static_cast<CIPEditControl*>(d.GetDlgItem(3281))->SetIP(address);
            u.Click(IDOK);
        });
    }
    int Routers()
    {
        int count = 0;
        Host()->GetNumberOfRouters(&count);
        return count;
    }
};

// A recorded name (case aside) is refused in the dialog, whatever the address: the record keeps
// its address and port. Another name is stored.
TEST_F(FrameTest, AddingARouterUnderARecordedNameIsRefused)
{
    // The first address equals the recorded one and the second differs, which shows that the name
    // by itself decides the refusal.
    for (const char* address : {"127.0.0.1", "127.0.0.2"}) {
        SCOPED_TRACE(address);
        m_headless->messageBoxes.clear();
        bool stayed = false;
        m_headless->PushModalScript([&](CDialog& d) {
            window::ScriptedUser u(&d);
            SetText(d, 3282, "BRANCH");
            u.Check(3284);
            static_cast<CIPEditControl*>(d.GetDlgItem(3281))->SetIP(address);
            u.Click(IDOK);
            // OK leaves the dialog open when the name is refused. Cancel must then end it, or the
            // modal loop behind the SendMessage below would have no scripted way to finish.
            stayed = !d.ModalEnded();
            if (stayed)
                u.Click(IDCANCEL);
        });
        Frame()->SendMessage(WM_COMMAND, ID_MON_NEW_ROUTER, 0);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"A router named \"BRANCH\" is already in the list. Enter "
                                                        "another name, or change that router's properties."}));
        EXPECT_EQ(Routers(), 2);
        _ROUTER_INFO info{};
        info.cbSize = sizeof info;
        ASSERT_EQ(Host()->GetRouter("Branch", &info), S_OK);
        EXPECT_STREQ(info.szAddress, "127.0.0.1");
        EXPECT_EQ(info.dwTelnetPort, 2301u);
    }
    PushAdd("Annex", "127.0.0.1");
    Frame()->SendMessage(WM_COMMAND, ID_MON_NEW_ROUTER, 0);
    EXPECT_EQ(Routers(), 3);
    EXPECT_EQ(List().GetItemCount(), 3);
    Pump();
    // Not the first router: nothing is monitored by itself.
    EXPECT_TRUE(Root()->Entries().empty());
}

// "Properties" of a router the user recorded stores the port and connection kind the user
// changed; the list then connects with them.
TEST_F(FrameTest, PropertiesStoreTheChangedConnection)
{
    struct Case {
        const char* what;
        std::function<void(CDialog&, window::ScriptedUser&)> change;
        DWORD connect, port, com;
    };
    // The cases build on each other and must keep this order: the second never touches the port
    // field, yet expects the 2310 that the first one stored. The COM value of -1 becomes
    // 0xFFFFFFFF as a DWORD and stands in the record while no COM port has been entered.
    const Case cases[] = {
        {"another Telnet port",
         [](CDialog& d, window::ScriptedUser& u) {
             u.Check(3287, false);
             SetText(d, 3283, "2310");
         },
         2, 2310, static_cast<DWORD>(-1)},
        {"the console cable on COM 2",
         [](CDialog& d, window::ScriptedUser& u) {
             u.Check(3285);
             u.Check(3288, false);
             SetText(d, 3286, "2");
         },
         3, 2310, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_headless->PushModalScript([&](CDialog& d) {
            EXPECT_EQ(Title(d), "Router Properties");
            window::ScriptedUser u(&d);
            c.change(d, u);
            u.Click(IDOK);
            EXPECT_TRUE(d.ModalEnded());
        });
        List().SetContextItem(0);
        // The name is copied, and the list item is fetched anew after the command, so no pointer
        // into the list is held while the command may rebuild it.
        const std::string name = List().Routers()[0]->info.szName;
        Frame()->SendMessage(WM_COMMAND, ID_MON_PROPERTIES, 0);
        _ROUTER_INFO info{};
        info.cbSize = sizeof info;
        ASSERT_EQ(Host()->GetRouter(name.c_str(), &info), S_OK);
        EXPECT_EQ(info.dwConnect, c.connect);
        EXPECT_EQ(info.dwTelnetPort, c.port);
        EXPECT_EQ(info.dwCOMPort, c.com);
        EXPECT_EQ(info.dwUser, 1u);
        // What "Monitor" connects with.
        EXPECT_EQ(List().Routers()[0]->info.dwTelnetPort, c.port);
        EXPECT_EQ(List().Routers()[0]->info.dwConnect, c.connect);
    }
}

// File > Exit, Options > E-Mail Settings and Critical Errors work before any router was
// monitored; the Help menu holds no empty item.
TEST_F(FrameTest, TheMenusCommandsWorkBeforeAnyRouterIsMonitored)
{
    window::ScriptedUser u(Frame());
    std::vector<UINT> opened;
    for (UINT command : {ID_MON_EMAIL, ID_MON_CRITICAL_ERRORS}) {
        EXPECT_FALSE(u.MenuItemState(Frame(), command) & MF_GRAYED) << command;
        m_headless->PushModalScript([&, command](CDialog& d) {
            opened.push_back(command);
            window::ScriptedUser(&d).Click(IDCANCEL);
        });
        EXPECT_TRUE(u.ChooseMenuCommand(Frame(), command)) << command;
    }
    // One entry per command, in this order, shows that each command opened its dialog once. The
    // counter below covers dialogs that opened with no script waiting for them.
    EXPECT_EQ(opened, (std::vector<UINT>{ID_MON_EMAIL, ID_MON_CRITICAL_ERRORS}));
    EXPECT_EQ(m_headless->unscriptedModals, 0);

    CMenu* bar = Frame()->GetMenu();
    ASSERT_NE(bar, nullptr);
    // Help is found by position, as the last menu on the bar; a menu added after it would be
    // tested in its place.
    CMenu* help = bar->GetSubMenu(bar->GetMenuItemCount() - 1);
    ASSERT_NE(help, nullptr);
    for (int i = 0; i < help->GetMenuItemCount(); ++i) {
        CString text;
        help->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        const UINT state = help->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
        // Separators rightly have no text, so they are left out of the check for empty items.
        EXPECT_TRUE((state & MF_SEPARATOR) || !text.IsEmpty()) << "Help item " << i << " is empty";
    }

    EXPECT_FALSE(u.MenuItemState(Frame(), ID_APP_EXIT) & MF_GRAYED);
    // Exit comes last because it hides the frame that the earlier steps work on. The window still
    // exists afterwards, so its visibility can be asked for.
    EXPECT_TRUE(u.ChooseMenuCommand(Frame(), ID_APP_EXIT));
    EXPECT_TRUE(m_app->ExitRequested());
    EXPECT_FALSE(Frame()->IsWindowVisible());
}

// The monitor with the packages' help text and the model database beside the program.
class HelpTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        if (HasFatalFailure())
            return;
        // copy_file throws when the target already exists, so each test needs a working directory
        // without these files. The monitor is already running at this point; the files have to be
        // in place before help is first asked for, not before the start.
        std::filesystem::copy_file(std::string(TRELLAN_BIN_DIR) + "/" + kHelpText, Cwd(kHelpText));
        // The model database the wizard's model page reads, which Help Contents follows.
        std::filesystem::copy_file(std::string(TRELLAN_BIN_DIR) + "/" + CModelDB::kFileName, Cwd(CModelDB::kFileName));
    }
    void TearDown() override
    {
        // The manager is reached through static calls and so is shared by the tests of this
        // process. Its entry for this file name is dropped before the harness is taken down, so
        // the next test does not depend on text loaded by this one.
        CRtfBufManList::RemoveRtf(kHelpText);
        FrameTest::TearDown();
    }
    static constexpr const char* kHelpText = "HeronAll_RTF.rtf";
};

// Every Help the monitor offers shows its text: Help Topics, each package's Help Contents, F1 on
// the window and in its dialogs, and the topics a router window's pages (status, usage, line usage,
// technical support) and the router's password question ask for.
TEST_F(HelpTest, EveryHelpTheMonitorOffersShowsItsText)
{
    window::ScriptedUser u(Frame());
    m_headless->helpCalls.clear();
    EXPECT_TRUE(u.ChooseMenuCommand(Frame(), ID_MON_HELP_CONTENTS));
    int packages = 0;
    Host()->GetNumberOfPackages(&packages);
    EXPECT_EQ(packages, 2);
    // A package's help command is the base id plus the package's index, so two packages use
    // ID_MON_PACKAGE_HELP and the id after it.
    for (int i = 0; i < packages; ++i)
        EXPECT_TRUE(u.ChooseMenuCommand(Frame(), ID_MON_PACKAGE_HELP + static_cast<UINT>(i)));
    EXPECT_TRUE(u.PressKey(VK_F1));
    // Cancel after F1 ends the modal dialog, so the command that opened it can return. The lambda
    // captures nothing and can be queued for several dialogs.
    auto f1 = [](CDialog& d) {
        window::ScriptedUser(&d).PressKey(VK_F1);
        window::ScriptedUser(&d).Click(IDCANCEL);
    };
    for (UINT command : {ID_MON_EMAIL, ID_MON_CRITICAL_ERRORS, ID_MON_NEW_ROUTER}) {
        m_headless->PushModalScript(f1);
        EXPECT_TRUE(u.ChooseMenuCommand(Frame(), command)) << command;
    }
    m_headless->PushModalScript(f1);
    List().SetContextItem(0);
    Frame()->SendMessage(WM_COMMAND, ID_MON_PROPERTIES, 0);
    // A copy is taken because further topics are appended below. With two packages the monitor's
    // own calls number 1 + 2 + 1 + 4 = 8, and the five added topics make 13.
    std::vector<window::HelpRecord> asked = m_headless->helpCalls;
    // Help Topics, the packages' Help Contents, F1 on the window, F1 in the four dialogs.
    ASSERT_EQ(asked.size(), 1u + static_cast<size_t>(packages) + 1u + 4u);
    // These topics are looked up directly, in the help file named by the first recorded call, so
    // no router window has to be opened for them.
    for (DWORD_PTR context : {403, 415, 420, 425, 450})
        asked.push_back({Frame()->m_hWnd, asked[0].file, HELP_CONTEXT, context});
    // Topics without text are collected instead of stopping at the first, so a failure prints
    // every context number that lacks its section.
    std::vector<DWORD_PTR> without;
    for (const window::HelpRecord& call : asked) {
        EXPECT_EQ(call.command, static_cast<UINT>(HELP_CONTEXT));
        const auto section = window::FindHelpSection(call.hwnd, call.file, call.command, call.data);
        if (!section || window::HelpPlainText(*section).empty())
            without.push_back(call.data);
    }
    EXPECT_EQ(without, std::vector<DWORD_PTR>{});
}

// Each package's Help Contents shows that package's contents: under its name, not the same text
// for every package.
TEST_F(HelpTest, EachPackagesHelpContentsShowsItsOwnPackage)
{
    window::ScriptedUser u(Frame());
    int packages = 0;
    Host()->GetNumberOfPackages(&packages);
    ASSERT_EQ(packages, 2);
    std::vector<std::string> shown;
    for (int i = 0; i < packages; ++i) {
        // Clearing the record in each round ties the single call checked below to this package's
        // command.
        m_headless->helpCalls.clear();
        ASSERT_TRUE(u.ChooseMenuCommand(Frame(), ID_MON_PACKAGE_HELP + static_cast<UINT>(i)));
        ASSERT_EQ(m_headless->helpCalls.size(), 1u);
        const window::HelpRecord& call = m_headless->helpCalls[0];
        const auto section = window::FindHelpSection(call.hwnd, call.file, call.command, call.data);
        ASSERT_TRUE(section);
        shown.push_back(window::HelpPlainText(*section));
        const _PACKAGE_INFO* package = nullptr;
        ASSERT_EQ(Host()->GetPackage(i, &package), S_OK);
        EXPECT_NE(shown.back().find(std::string(package->szName) + " Help Contents"), std::string::npos) << shown.back();
        // The models are those the wizard's model page offers for the package, and no other.
        CModelDB table;
        ASSERT_TRUE(table.Read(CModelDB::kFileName, package->szSupportedTypes));
        std::string offered;
        // Joins the models in table order with a comma and a space, so models A and B give "A, B".
        // The expected sentence ends with a full stop right after the list, so an extra model at
        // its end fails the test as well as a missing one.
        for (const _MODEL_DB_INFO& m : table.Models())
            if (!CModelDB::IsTemplateOnly(m.strModel))
                offered += (offered.empty() ? "" : ", ") + m.strModel;
        // With an empty list the sentence would be expected to name no model at all, and the
        // comparison would prove nothing.
        ASSERT_FALSE(offered.empty());
        EXPECT_NE(shown.back().find("The " + std::string(package->szName) + " models this program sets up and watches: " +
                                    offered + "."),
                  std::string::npos)
            << shown.back();
        for (const char* other : {"WN-H", "WN-T", "Router routers"})
            EXPECT_EQ(shown.back().find(other), std::string::npos) << shown.back();
    }
    EXPECT_NE(shown[0], shown[1]);
}

TEST_F(FrameTest, ListKeepsAStateAcrossANameChangeInCaseOnly)
{
    ASSERT_EQ(List().Routers().size(), 2u);
    _ROUTER_ITEM* record = List().Routers()[0];
    // The marker is just a distinct non-null value, the address of a local variable dressed up as
    // a state. It may be stored and compared, but calling through it would be undefined behaviour.
    auto* marker = reinterpret_cast<ITLState*>(&record);
    record->pChildState = marker;
    // The record is copied before ClearRouter, since the same data is changed and saved again
    // below.
    _ROUTER_INFO info = record->info;
    ASSERT_EQ(Host()->ClearRouter(info.szName), S_OK);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF. "Branch" becomes "BRANCH", a name that differs in case alone.
    for (char* c = info.szName; *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    ASSERT_EQ(Host()->SaveRouter(&info, 1), S_OK);
    ASSERT_EQ(List().Refresh(), S_OK);
    bool kept = false;
    for (_ROUTER_ITEM* r : List().Routers())
        if (r->pChildState == marker) {
            kept = true;
            EXPECT_STREQ(r->info.szName, info.szName);
        }
    EXPECT_TRUE(kept);
    EXPECT_EQ(List().SelectRouterByState(marker), S_OK);
    // Clearing takes the false pointer out of the list before teardown could meet it. The second
    // call finds no router with that state and must say so.
    EXPECT_EQ(List().ClearRouterState(marker), S_OK);
    EXPECT_EQ(List().ClearRouterState(marker), E_INVALIDARG);
}

TEST_F(FrameTest, EachFailureReasonHasItsText)
{
    const struct {
        LPARAM reason;
        // The texts are compared exactly, spelling and line breaks included, so a change to a
        // message must be made here too. Reasons 1, 2 and 9 share one text.
        const char* text;
    } cases[] = {{1, "Cannot locate device"},
                 {2, "Cannot locate device"},
                 {3, "User credentials invalid"},
                 {4, "Failed to query device"},
                 {5, "Unsupported Qorv verion on device"},
                 {6, "Device found does not match expected model"},
                 {7, "The router does not answer.\nCheck that the router is powered on and that its cable sits "
                     "firmly, then connect again."},
                 {8, "Another router answers where this router was: its model, serial number or interfaces are "
                     "not the same.\nNothing was sent to it. Connect the router this monitor watches, then connect "
                     "again."},
                 {9, "Cannot locate device"}};
    ITLState* root = nullptr;
    ASSERT_EQ(m_app->Machine().GetRootState(&root), S_OK);
    // The message goes straight to the root state, so no router has to fail for real. This loop
    // must run before the connected message further down, after which failures show no box.
    // Clearing the boxes each round makes the count of one belong to that reason.
    for (const auto& c : cases) {
        m_headless->messageBoxes.clear();
        root->ProcessMessage(0, MT_MODEL_ROUTER_NOT_CONNECTED, c.reason, FALSE);
        ASSERT_EQ(m_headless->messageBoxes.size(), 1u) << c.reason;
        EXPECT_EQ(m_headless->messageBoxes[0].text, c.text) << c.reason;
        EXPECT_EQ(m_headless->messageBoxes[0].caption, "Kolvex Trellan Monitor");
    }
    // Once connected, a late failure shows nothing.
    root->ProcessMessage(0, MT_MODEL_ROUTER_CONNECTED, 0, FALSE);
    m_headless->messageBoxes.clear();
    root->ProcessMessage(0, MT_MODEL_ROUTER_NOT_CONNECTED, 3, FALSE);
    EXPECT_TRUE(m_headless->messageBoxes.empty());
}

TEST_F(FrameTest, RegisteredStatesAndCommandStates)
{
    ITLState* root = nullptr;
    m_app->Machine().GetRootState(&root);
    EXPECT_EQ(Frame()->RegisteredStates().size(), 1u);
    // Registering the same state again succeeds without adding a second entry. The two calls after
    // the count are refused: one passes an address that is no registered state, the other a known
    // state with an unaccepted second argument.
    EXPECT_EQ(Frame()->RegisterState(root, 1), S_OK);
    EXPECT_EQ(Frame()->RegisteredStates().size(), 1u);
    EXPECT_EQ(Frame()->RegisterState(reinterpret_cast<ITLState*>(&root), 2), E_INVALIDARG);
    EXPECT_EQ(Frame()->RegisterState(root, 3), E_INVALIDARG);
    EXPECT_EQ(Frame()->ShowFrame(7), E_INVALIDARG);

    window::ScriptedUser u(Frame());
    // Remove acts on the context item, so one is set before the menu states are read. Stop stays
    // grayed because nothing is monitored in this fixture.
    List().SetContextItem(0);
    EXPECT_FALSE(u.MenuItemState(Frame(), ID_MON_NEW_ROUTER) & MF_GRAYED);
    EXPECT_FALSE(u.MenuItemState(Frame(), ID_MON_REMOVE) & MF_GRAYED);
    EXPECT_TRUE(u.MenuItemState(Frame(), ID_MON_STOP) & MF_GRAYED);
    EXPECT_TRUE(u.MenuItemState(Frame(), ID_MON_ROUTERS_LIST) & MF_CHECKED);
    // The command toggles the pane, which is visible at the start with two routers. The menu's
    // check mark must follow it.
    EXPECT_TRUE(u.ChooseMenuCommand(Frame(), ID_MON_ROUTERS_LIST));
    EXPECT_FALSE(Frame()->Splitter().IsPaneVisible());
    EXPECT_FALSE(u.MenuItemState(Frame(), ID_MON_ROUTERS_LIST) & MF_CHECKED);
    // The help menu: one item per package above About.
    CMenu* menu = Frame()->GetMenu();
    ASSERT_NE(menu, nullptr);
    CString text;
    menu->GetMenuString(ID_MON_PACKAGE_HELP, text, MF_BYCOMMAND);
    EXPECT_EQ(std::string(text.GetString()).find(" Help Contents") != std::string::npos, true);
}

TEST_F(FrameTest, SplitterStopsAtBothEnds)
{
    CClientSplitter& pane = Frame()->Splitter().Pane();
    // Drags the pane's right edge to x and returns the pane's new width. The grab point lies 3
    // pixels inside the current right edge and is worked out anew for each drag. The move without
    // a button comes first, so the pane is hovering when the button goes down.
    auto drag = [&](int to) {
        CRect r;
        pane.GetClientRect(&r);
        pane.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(r.Width() - 3, 10));
        EXPECT_TRUE(pane.IsHovering());
        pane.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.Width() - 3, 10));
        pane.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, 10));
        pane.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to, 10));
        CRect now;
        pane.GetWindowRect(&now);
        return now.Width();
    };
    // The drop position is held between 10 and the frame's width less 10, and the pane ends 4
    // pixels beyond it. Dropping at 2 gives 10 + 4 = 14, and at 120 gives 124; in a frame 800 wide
    // the far end gives 790 + 4 = 794.
    EXPECT_EQ(drag(2), 14);
    CRect frame;
    Frame()->GetClientRect(&frame);
    // MAKELPARAM packs each coordinate into 16 bits, read back as signed, so 30000 is far past any
    // edge here yet still below the limit of 32767.
    const int widest = drag(30000);
    EXPECT_EQ(widest, frame.Width() - 10 + 4);
    EXPECT_EQ(drag(120), 124);
}

// The wizard (or a second monitor) in another process keeps the monitor out; once it ends, the
// monitor starts.
TEST_F(MonitorTest, AnotherHolderOfTheMutexKeepsTheMonitorOut)
{
    for (const char* name : {"SetupMainState", "Monitor"}) {
        SCOPED_TRACE(name);
        // The first pipe carries the child's report that it holds the mutex, the second the
        // parent's signal to let go. They fix the order without any sleeping.
        int up[2], down[2];
        ASSERT_EQ(::pipe(up), 0);
        ASSERT_EQ(::pipe(down), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child stays with the mutex, the pipes and _exit. A normal exit or return would run
        // the test program's own cleanup and remaining tests a second time in the copy.
        if (child == 0) {
            HANDLE mutex = ::CreateMutex(nullptr, FALSE, name);
            const char held = mutex && ::WaitForSingleObject(mutex, 100) == WAIT_OBJECT_0 ? 'y' : 'n';
            if (::write(up[1], &held, 1) != 1)
                ::_exit(2);
            char go = 0;
            // The child blocks here, still holding the mutex, until the parent has seen its own
            // start refused.
            if (::read(down[0], &go, 1) < 0)
                ::_exit(3);
            ::_exit(0);
        }
        char held = 0;
        // Waiting for the byte makes sure that the mutex is held before the monitor tries to
        // start.
        ASSERT_EQ(::read(up[0], &held, 1), 1);
        ASSERT_EQ(held, 'y');
        m_headless->messageBoxes.clear();
        EXPECT_EQ(m_app->Start("Monitor"), E_FAIL);
        ASSERT_EQ(m_headless->messageBoxes.size(), 1u);
        EXPECT_EQ(m_headless->messageBoxes[0].text.rfind("Failed to start Trellan Monitor.\nThis occurred because:", 0), 0u);
        EXPECT_EQ(m_headless->messageBoxes[0].caption, "Kolvex Trellan");
        // The failed start is wound up before StartMonitor tries again on the same application
        // object.
        m_app->EndTree();
        const char go = 'g';
        ASSERT_EQ(::write(down[1], &go, 1), 1);
        int status = 0;
        ::waitpid(child, &status, 0);
        // By now waitpid has returned, so the holder is gone before the next start. Exit codes 2
        // and 3 mean that the child could not write or read its pipe.
        EXPECT_EQ(WEXITSTATUS(status), 0);
        for (int fd : {up[0], up[1], down[0], down[1]})
            ::close(fd);
        // Nothing recorded: the monitor asks for a router (cancelled here).
        ASSERT_EQ(StartMonitor(), S_OK);
        EXPECT_NE(Frame(), nullptr);
        EXPECT_EQ(m_headless->unscriptedModals, 1);
        // The cancelled dialog has been counted; without the reset the second name's round would
        // find 2 instead of 1. Ending the tree then stops this monitor before the next child takes
        // its mutex.
        m_headless->unscriptedModals = 0;
        m_app->EndTree();
    }
}

}  // namespace
