// The end of the wizard: the start-monitor choice and what the last page prepares to run after
// the wizard (the monitor's Start-up entries, the after-reboot launcher).
#include "Devstore/CurrentConnection.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/routerdata.h"
#include "Hubcore/TemplateFileParser.h"
#include "Localsys/HostPC.h"
#include "Localsys/LinuxHostPC.h"
#include "Localsys/NetworkLookup.h"
#include "Localsys/RegistryAccess.h"
#include "Platform/Process.h"
#include "Platform/Registry.h"
#include "Platform/Shell.h"
#include "Platform/System.h"
#include "Stageverify/FinishSteps.h"
#include "Stageverify/SetupCompletedDlg.h"
#include "Stageverify/SetupCompletedState.h"
#include "Stageverify/StartMonitorDlg.h"
#include "Stageverify/StartMonitorState.h"
#include "Stageverify/VerifyMessages.h"
#include "Testing/pages/HarnessRoot.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Window/Backend.h"
#include "Wizcore/StateTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Starts one of the wizard's last two pages and checks what it shows or leaves behind: model
// flags, shortcut files and launched programs. A test first puts the model, the registry and the
// host into the wanted condition, then calls Start, and for the follow-up work calls Finish on the
// last page. The start-monitor flag is the exception, as the last page reads it on leaving, so it
// can still be changed after Start. Launches go to a recording launcher that must be installed
// before Finish. Tests with several cases rebuild the harness between them.
constexpr const char* kMonitor = "SetupTest\\StartMonitor";
constexpr const char* kCompleted = "SetupTest\\SetupCompleted";

class FinishTest : public page_test::PageTest {
protected:
    void SetUp() override
    {
        // The base class comes first because the paths below are built from Cwd().
        page_test::PageTest::SetUp();
        // Start-up entries go to folders beside the test's current folder instead of the real
        // user's; the last argument replaces a value already in the environment.
        setenv("XDG_CONFIG_HOME", (Cwd() + "/../config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (Cwd() + "/../xdg").c_str(), 1);
        // This file name is static, and one test below sets it, so it is cleared both before and
        // after a test.
        CHostPC::strCFG_FileName = "";
        UsePlugin("SetupStandIns");
        UsePlugin("Stageverify");
        UsePackage(page_test::Family::Wren);
    }
    void TearDown() override
    {
        CHostPC* host = nullptr;
        // The restart flag is withdrawn before the base class tears the harness down, so a test
        // that set it does not hand a pending restart to the next one. A host that cannot be had
        // is passed over.
        if (SUCCEEDED(CHostPC::Instance(&host)) && host)
            host->SetRebootOnExit(0);
        CHostPC::strCFG_FileName = "";
        page_test::PageTest::TearDown();
    }
    int StartMonitorFlag()
    {
        // Starting at -1 keeps a call that stores nothing from looking like a flag of 0 or 1.
        int value = -1;
        RouterData().GetStartMonitorOnExit(&value);
        return value;
    }
    void ProviderMode()
    {
        COstraSystemService* provider = nullptr;
        ASSERT_EQ(RouterData().GetOstraSystemService(&provider), S_OK);
        const int on = 1;
        provider->SetEnableOstraSystemSupport(on);
    }
    // The PC's one network card takes its address from DHCP (or has a fixed one).
    void PCAddress(bool dhcp)
    {
        // A registry string is stored with its closing null, so it is appended by hand: "Lan1"
        // becomes five bytes.
        Set(std::string(localsys::kNetworkCardsKey) + "\\1", "ServiceName", REG_SZ, std::string("Lan1") + '\0');
        // The default control set is number 2, which is why the DHCP flag goes under ControlSet002
        // as well as CurrentControlSet below. Both places then give the same answer whichever one
        // is read.
        const DWORD two = 2, flag = dhcp ? 1 : 0;
        Set("SYSTEM\\Select", "Default", REG_DWORD, std::string(reinterpret_cast<const char*>(&two), 4));
        for (const char* key : {"SYSTEM\\CurrentControlSet\\Services\\Lan1\\Parameters\\Tcpip",
                                "SYSTEM\\ControlSet002\\Services\\Lan1\\Parameters\\Tcpip"})
            Set(key, "EnableDHCP", REG_DWORD, std::string(reinterpret_cast<const char*>(&flag), 4));
    }
    static void Set(const std::string& key, const char* name, DWORD type, const std::string& bytes)
    {
        HKEY k = nullptr;
        // Creates the key or opens an existing one. On failure the helper returns here, so the
        // null handle is not used below.
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        // The bytes go in exactly as given, so callers supply a string's closing null or a DWORD's
        // four bytes themselves.
        EXPECT_EQ(RegSetValueEx(k, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    void RebootPending(int reboot)
    {
        CHostPC* host = nullptr;
        ASSERT_EQ(CHostPC::Instance(&host), S_OK);
        host->SetRebootOnExit(reboot);
    }
    // Gives null when the state is absent or of another type, so tests check the result before
    // they use the page.
    CSetupCompletedDlg* CompletedPage()
    {
        auto* state = dynamic_cast<CSetupCompletedState*>(State(kCompleted));
        return state ? state->Page() : nullptr;
    }
    // Finish on the last page: the wizard ends there.
    void Finish()
    {
        // The message goes directly to the state instead of through a click on the Finish button,
        // and Settle then lets the work it set off run to its end.
        State(kCompleted)->ProcessMessage(0, MT_SETUP_SAVE_RESTORE_FILE, 0, TRUE);
        Settle();
    }
    // Builds the path in the Start-up folder of all users; the file itself need not exist, which
    // lets tests check for its absence.
    std::string Entry(const char* name) { return platform::ShortcutFile(CSIDL_COMMON_STARTUP, name); }
};

TEST_F(FinishTest, StartMonitorShowsTheKeptChoiceAndNeedsTheWizardsMainState)
{
    // Set before Start, because the page takes its first choice from the model on entry. Flag and
    // choice run opposite ways: flag 1 gives choice 0, the "start now" button.
    RouterData().SetStartMonitorOnExit(1);
    ASSERT_EQ(Start(kMonitor), S_OK);
    ASSERT_EQ(Current(), kMonitor);
    auto* page = dynamic_cast<CStartMonitorDlg*>(Page());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetChoice(), 0);
    EXPECT_TRUE(page->IsDlgButtonChecked(CStartMonitorDlg::kStartNow));
    // No wizard main state above the page: the host keeps it and nothing changes.
    User().Click(CWizardNavBar::kNext);
    Settle();
    EXPECT_EQ(Current(), kMonitor);
    EXPECT_EQ(StartMonitorFlag(), 1);
}

TEST_F(FinishTest, StartMonitorIsPassedOverForTemplatesAndInProviderMode)
{
    // In all three cases the page is skipped, but the flag differs: it begins at 1, stays 1 for
    // the two template cases and is cleared to 0 in provider mode.
    const struct {
        const char* what;
        const char* serviceFile;
        bool parser;
        bool provider;
        int flagAfter;
    } cases[] = {
        {"template in use", "", true, false, 1},
        {"template service file", "ISP\\Provider.TPL", false, false, 1},
        {"provider mode", "", false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHostPC::strCFG_FileName = c.serviceFile;
        RouterData().SetStartMonitorOnExit(1);
        // The test owns the parser. A null one stands for "no template in use", and deleting it
        // later does nothing.
        auto* parser = c.parser ? new CTemplateFileParser : nullptr;
        Model().SetTFP(parser);
        if (c.provider)
            ProviderMode();
        ASSERT_EQ(Start(kMonitor), S_OK);
        // Start still answers S_OK when the page is skipped, so the proof is that the harness's
        // end state is current.
        EXPECT_EQ(Current(), kHarnessEndName);
        EXPECT_EQ(StartMonitorFlag(), c.flagAfter);
        // The model lets go of the parser before it is deleted, so it does not keep a pointer to
        // freed memory.
        Model().SetTFP(nullptr);
        delete parser;
        // A fresh harness also drops the service file name and the provider mode, which would
        // otherwise skip the page in the next case for the wrong reason.
        TearDown();
        SetUp();
    }
}

TEST_F(FinishTest, LastPageSaysWhatWasDoneAndOffersFinish)
{
    RouterData().SetRouterName("Branch7");
    CCurrentConnection* cc = nullptr;
    ASSERT_EQ(RouterData().GetCurrentConnection(&cc), S_OK);
    // The connection type selects the closing sentence: Telnet speaks of a router that was set up,
    // a file connection of a file that was created.
    cc->SetDesiredConnectionType(CONNECTION_C_TELNET);
    SetStateData(STATE_DATA_SETUP_TESTED, 1);  // the apply-and-test page's tests passed
    ASSERT_EQ(Start(kCompleted), S_OK);
    ASSERT_NE(CompletedPage(), nullptr);
    EXPECT_EQ(std::string(CompletedPage()->GetLine(CSetupCompletedDlg::kDone).GetString()),
              "Your router has been successfully setup and tested.");
    EXPECT_EQ(std::string(CompletedPage()->GetLine(CSetupCompletedDlg::kRouterLine).GetString()),
              "Change the setup on this router by rerunning Kolvex Trellan Setup and selecting the router named "
              "Branch7.");
    EXPECT_EQ(CompletedPage()->ConfirmCancel(), 0);
    Settle();
    CWnd* exitButton = window::FindControl(Frame(), CWizardNavBar::kExit);
    CWnd* nextButton = window::FindControl(Frame(), CWizardNavBar::kNext);
    ASSERT_NE(exitButton, nullptr);
    ASSERT_NE(nextButton, nullptr);
    CString text;
    exitButton->GetWindowText(text);
    // Finish is the wizard's exit button under another caption, with the ampersand marking its
    // shortcut key; Next stays in place but is disabled.
    EXPECT_EQ(std::string(text.GetString()), "&Finish");
    EXPECT_FALSE(nextButton->IsWindowEnabled());

    TearDown();
    SetUp();
    // The connection object is fetched again, since the pointer above came from before the harness
    // was rebuilt.
    ASSERT_EQ(RouterData().GetCurrentConnection(&cc), S_OK);
    cc->SetDesiredConnectionType(CONNECTION_C_FILE);
    ASSERT_EQ(Start(kCompleted), S_OK);
    EXPECT_EQ(std::string(CompletedPage()->GetLine(CSetupCompletedDlg::kDone).GetString()),
              "Your file has been successfully created.");
}

// A router set up without tests that passed (setup only, a failed or stopped test, nothing to
// test) is never called tested.
TEST_F(FinishTest, TheLastPageSaysTestedOnlyAfterPassedTests)
{
    // A stored 0 and no stored value must read alike; the word "tested" appears for 1 alone.
    const struct {
        const char* what;
        int tested;  // what the apply-and-test page left; -1: nothing
        const char* done;
    } cases[] = {
        {"the tests passed", 1, "Your router has been successfully setup and tested."},
        {"setup only or a failed test", 0, "Your router has been successfully setup."},
        {"no word from a run", -1, "Your router has been successfully setup."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCurrentConnection* cc = nullptr;
        ASSERT_EQ(RouterData().GetCurrentConnection(&cc), S_OK);
        cc->SetDesiredConnectionType(CONNECTION_C_TELNET);
        // For -1 nothing is stored, so the page meets a missing value and not a zero.
        if (c.tested >= 0)
            SetStateData(STATE_DATA_SETUP_TESTED, static_cast<DWORD_PTR>(c.tested));
        ASSERT_EQ(Start(kCompleted), S_OK);
        ASSERT_NE(CompletedPage(), nullptr);
        EXPECT_EQ(std::string(CompletedPage()->GetLine(CSetupCompletedDlg::kDone).GetString()), c.done);
        TearDown();
        SetUp();
    }
}

TEST_F(FinishTest, APendingRestartReplacesTheMonitorsStartupEntries)
{
    // An older entry of the programs menu goes.
    platform::ShortcutInfo old{"/opt/old/startup", "", "", "Startup"};
    ASSERT_EQ(platform::CreateShortcut(CSIDL_COMMON_PROGRAMS, "Startup", old), S_OK);
    // This old entry has the name the page itself uses, so the test also shows that it is
    // overwritten: its target changes from /opt/old/startup to the wizard's own program.
    ASSERT_EQ(platform::CreateShortcut(CSIDL_COMMON_STARTUP, "Startup", old), S_OK);
    RebootPending(1);
    // Provider mode and a DHCP address would start the launcher on their own, so the pending
    // restart is what holds it back here.
    ProviderMode();
    PCAddress(true);
    // The recorder is declared before the object that installs it, and so outlives the
    // installation.
    platform::RecordingLauncher launcher;
    platform::ScopedLauncher scoped(&launcher);
    ASSERT_EQ(Start(kCompleted), S_OK);
    Finish();

    EXPECT_FALSE(platform::ShortcutExists(CSIDL_COMMON_PROGRAMS, "Startup"));
    platform::ShortcutInfo entry;
    ASSERT_EQ(platform::ResolveShortcut(Entry("Startup"), &entry), S_OK);
    EXPECT_EQ(entry.target, stageverify::ProgramFolder() + "/trellan");
    // The arguments are split before they are compared, so the quoting in the file does not
    // matter.
    EXPECT_EQ(platform::SplitArguments(entry.arguments), (std::vector<std::string>{"-s", "monitor"}));
    // A second entry with the same target is expected in the current folder.
    platform::ShortcutInfo local;
    ASSERT_EQ(platform::ResolveShortcut(Cwd("Startup.desktop"), &local), S_OK);
    EXPECT_EQ(local.target, entry.target);
    // With a restart pending the launcher waits.
    EXPECT_TRUE(launcher.Calls().empty());
    EXPECT_FALSE(platform::ShortcutExists(Entry("Trellan")));
}

TEST_F(FinishTest, ProviderModeOnADhcpClientStartsTheLauncherOnce)
{
    // Two conditions are needed together: provider mode and a DHCP address. The second and third
    // cases each lack one of them, and nothing may be launched.
    const struct {
        const char* what;
        bool dhcp;
        bool provider;
        int startMonitor;
        bool launched;
    } cases[] = {
        {"provider on DHCP", true, true, 1, true},  // the monitor flag of an earlier choice is cleared
        {"fixed address", false, true, 0, false},
        {"no provider", true, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The address kind and the provider mode are in place before the page is started.
        PCAddress(c.dhcp);
        if (c.provider)
            ProviderMode();
        platform::RecordingLauncher launcher;
        platform::ScopedLauncher scoped(&launcher);
        ASSERT_EQ(Start(kCompleted), S_OK);
        // The start-monitor flag is read when the page is left: only a chosen "now" stops it.
        RouterData().SetStartMonitorOnExit(0);
        Finish();
        // A second visit of the page in the same setup.
        ITLState* next = nullptr;
        // Leaves the page backward and enters it again, then finishes a second time. One launch is
        // expected after both visits, so the page must remember that it has already done this
        // work.
        State(kCompleted)->ExitState(TRANSITION_BACKWARD, &next);
        ASSERT_EQ(State(kCompleted)->EnterState(TRANSITION_FORWARD, &next), S_OK);
        Finish();

        auto calls = launcher.Calls();
        if (!c.launched) {
            EXPECT_TRUE(calls.empty());
            EXPECT_FALSE(platform::ShortcutExists(Entry("Trellan")));
            // The harness is rebuilt here as well, because continue skips the rebuild at the end
            // of the loop.
            TearDown();
            SetUp();
            continue;
        }
        // The count must hold before the first call is read; with an empty list the lines below
        // would read past its end.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].path, stageverify::ProgramFolder() + "/kickstart");
        EXPECT_TRUE(calls[0].args.empty());
        // The wizard does not wait for the launcher to end.
        EXPECT_FALSE(calls[0].waited);
        platform::ShortcutInfo entry;
        ASSERT_EQ(platform::ResolveShortcut(Entry("Trellan"), &entry), S_OK);
        EXPECT_EQ(entry.target, calls[0].path);
        // The entry keeps the wizard's current folder, so a later start from the Start-up folder
        // runs in the same place.
        EXPECT_EQ(entry.workingDir, Cwd());
        EXPECT_EQ(StartMonitorFlag(), 0);
        TearDown();
        SetUp();
    }
}

TEST_F(FinishTest, StartingTheMonitorNowPreparesNothing)
{
    PCAddress(true);
    ProviderMode();
    // Restart, provider mode and DHCP are all set, each of which leads to an entry or a launch in
    // the tests above. Flag 1 has to override the lot.
    RebootPending(1);
    RouterData().SetStartMonitorOnExit(1);
    platform::RecordingLauncher launcher;
    platform::ScopedLauncher scoped(&launcher);
    ASSERT_EQ(Start(kCompleted), S_OK);
    Finish();
    EXPECT_TRUE(launcher.Calls().empty());
    EXPECT_FALSE(platform::ShortcutExists(Entry("Startup")));
    EXPECT_FALSE(platform::ShortcutExists(Entry("Trellan")));
}

}  // namespace

namespace {

// A Linux PC on a leased address, as the kernel and NetworkManager report it.
class LeasedLinuxPC : public localsys::LinuxNetSource {
public:
    // By the time this body runs, the members below have already installed the test system and the
    // launcher. It then makes the system a Linux one and puts itself in as the source of network
    // facts.
    LeasedLinuxPC()
    {
        m_system.SetLinux(true);
        // The earlier source is kept so that the destructor can put it back.
        m_previous = localsys::SetLinuxNetSource(this);
        setenv("TRELLAN_NMCLI", "/opt/net/nmcli", 1);
        platform::ProcessResult nmcli;
        nmcli.started = true;
        nmcli.exitCode = 0;
        // The connection's method "auto" is how NetworkManager reports an address from DHCP, which
        // the provider's launcher depends on.
        nmcli.out = "GENERAL.CON-UUID:5fb06bd0-0bb0-7ffb-45f1-d6edd65f3e03\nipv4.method:auto\n";
        launcher.SetDefault(nmcli);
    }
    ~LeasedLinuxPC() override
    {
        // The source is put back before the members go; after this body the scoped launcher and
        // system undo themselves in reverse order of declaration.
        localsys::SetLinuxNetSource(m_previous);
        unsetenv("TRELLAN_NMCLI");
    }
    std::vector<localsys::LinuxInterface> Interfaces() override
    {
        return {{"eth0", "192.168.1.5", "255.255.255.0", true, false}};
    }
    // The heading line alone: the PC has an address but no routes.
    std::string RouteTable() override { return "Iface\tDestination\tGateway\n"; }

    // Public so that the test can read the calls, and declared ahead of m_useLauncher, which takes
    // its address.
    platform::RecordingLauncher launcher;

private:
    platform::TestSystem m_system;
    platform::ScopedSystem m_useSystem{&m_system};
    platform::ScopedLauncher m_useLauncher{&launcher};
    localsys::LinuxNetSource* m_previous = nullptr;
};

// The launcher's Start-up entry is the user's own on a Linux PC: the folder of all users is not
// the user's to write. When the user's folder cannot take it either, the user is told.
TEST_F(FinishTest, OnLinuxTheLaunchersEntryGoesToTheUsersOwnAutostartFolder)
{
    for (bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable" : "not writable");
        // The harness again, with a PC that is a Linux one before the host object is made.
        TearDown();
        // The base class's SetUp is called, not the fixture's, which would load the plug-ins
        // before the Linux PC exists. The fixture's remaining steps are repeated inside the block.
        page_test::PageTest::SetUp();
        {
            LeasedLinuxPC pc;
            setenv("XDG_CONFIG_HOME", (Cwd() + "/../config").c_str(), 1);
            setenv("XDG_CONFIG_DIRS", (Cwd() + "/../xdg").c_str(), 1);
            UsePlugin("SetupStandIns");
            UsePlugin("Stageverify");
            UsePackage(page_test::Family::Wren);
            const std::string users = Cwd() + "/../config/autostart";
            if (!writable) {
                std::filesystem::create_directories(Cwd() + "/../config");
                // A plain file already has the folder's name, so creating the folder fails
                // whatever rights the test runs with.
                std::ofstream(users) << "not a folder";  // the folder cannot be made
            }
            ProviderMode();
            ASSERT_EQ(Start(kCompleted), S_OK);
            auto& backend = dynamic_cast<window::HeadlessBackend&>(window::Backend());
            // Boxes are counted before Finish, so the checks below see just those that leaving the
            // page adds.
            const size_t boxes = backend.messageBoxes.size();
            Finish();

            EXPECT_FALSE(std::filesystem::exists(Cwd() + "/../xdg/autostart/Trellan.desktop"));
            EXPECT_EQ(std::filesystem::exists(users + "/Trellan.desktop"), writable);
            int started = 0;
            // The recorder can also hold the nmcli queries, so launches of the provider's page are
            // picked out by path.
            for (const auto& call : pc.launcher.Calls())
                started += call.path == stageverify::ProgramFolder() + "/kickstart" ? 1 : 0;
            EXPECT_EQ(started, 1);  // the provider's page opens now all the same
            if (writable) {
                EXPECT_EQ(backend.messageBoxes.size(), boxes);
            } else {
                EXPECT_EQ(backend.messageBoxes.size(), boxes + 1);
                // The EXPECT above does not stop the test, so an empty list is handled before the
                // last box is read.
                const std::string told = backend.messageBoxes.empty() ? "" : backend.messageBoxes.back().text;
                EXPECT_NE(told.find("Start-up folder"), std::string::npos) << told;
                EXPECT_NE(told.find(stageverify::ProgramFolder() + "/kickstart"), std::string::npos) << told;
            }
        }
        // The block has ended by now, so the Linux PC is gone and the earlier launcher is back
        // before the harness is torn down.
        TearDown();
        SetUp();
    }
}

}  // namespace
