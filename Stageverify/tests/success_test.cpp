// The provider success page: when it shows, its lines and buttons, and the support dialog's text,
// contacts, saving and printing.
#include "Cmdengine/CommandTargetRouter.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/ServiceSelection.h"
#include "Devstore/routerdata.h"
#include "Hubcore/TemplateFileParser.h"
#include "Localsys/HostPC.h"
#include "Platform/Process.h"
#include "Stageverify/GermanSuccessDlg.h"
#include "Stageverify/GermanSuccessState.h"
#include "Stageverify/TechInfoDlg.h"
#include "Stageverify/TechInfoText.h"
#include "Stageverify/TestConnectionDlg.h"
#include "Testing/RouterSim.h"
#include "Testing/pages/HarnessRoot.h"
#include "Testing/pages/PageHarness.h"
#include "Window/Backend.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Exercises the provider success page from the decision to show it, through its lines and buttons,
// to the support and connection test dialogs. SetUp lays out the service files and the host, a
// test fills in the router data, and only then does Start enter the state. The support dialog runs
// modally, so its checks are in a script queued before it opens, while the connection test dialog
// is created directly by the tests and driven by the manual clock. The text helpers for removing
// secrets and accepting mail addresses are also checked alone, without a page.
constexpr const char* kSuccess = "SetupTest\\GermanSuccessState";

class SuccessTest : public page_test::PageTest {
protected:
    void SetUp() override
    {
        page_test::PageTest::SetUp();
        // A provider's service file for the PC's country: service selection is on.
        std::ofstream(Cwd("Country.dat")) << "Country=Germany\r\n";
        fs::create_directories(Cwd("ServiceProvider/Germany"));
        // The country folder exists either way; only the provider's file depends on the switch.
        if (m_serviceFiles)
            std::ofstream(Cwd("ServiceProvider/Germany/isp.cfg")) << "[Router]\r\n";
        // These members are static and outlive a test, so values set by an earlier one would
        // otherwise carry over.
        CHostPC::strCFG_FileName = "";
        CHostPC::bWrenUnListed = CHostPC::bWren_HeronUnListed = 0;
        UsePlugin("SetupStandIns");
        UsePlugin("Stageverify");
        UsePackage(page_test::Family::Wren);  // the host object is made anew
    }
    CServiceSelection& Selection()
    {
        CServiceSelection* s = nullptr;
        EXPECT_EQ(RouterData().GetServiceSelection(&s), S_OK);
        return *s;
    }
    CKVTSettings& Kvt()
    {
        CKVTSettings* kvt = nullptr;
        EXPECT_EQ(RouterData().GetKVTSettings(&kvt), S_OK);
        return *kvt;
    }
    // Adds a WAN interface to the router data. The layer 2 node is what makes it count as carrying
    // a connection; without one the interface exists but the success page is not shown for it
    // alone.
    CInterface* Wan(INTERFACE_TYPE type, int number, bool withNode)
    {
        CInterface* iface = nullptr;
        EXPECT_EQ(RouterData().AddInterface(type, &iface), S_OK);
        iface->SetInterfaceNumber(number);
        if (withNode) {
            CLayer2Node* node = nullptr;
            EXPECT_EQ(iface->AddLayer2Node(LAYER_2_HDLC, &node), S_OK);
        }
        return iface;
    }
    CGermanSuccessDlg* SuccessPage()
    {
        // Gives null when the state is missing or of another type, so tests that may not have the
        // page check the result before using it. Line and Visible do not check.
        auto* state = dynamic_cast<CGermanSuccessState*>(State(kSuccess));
        return state ? state->Page() : nullptr;
    }
    std::string Line(int i)
    {
        CString text;
        SuccessPage()->GetDlgItem(CGermanSuccessDlg::kLines[i])->GetWindowText(text);
        return text.GetString();
    }
    bool Visible(int id) { return SuccessPage()->GetDlgItem(id)->IsWindowVisible(); }
    window::HeadlessBackend& Backend() { return dynamic_cast<window::HeadlessBackend&>(window::Backend()); }

    // SetUp reads this while writing the files, so a change takes effect only after another
    // TearDown and SetUp.
    bool m_serviceFiles = true;
};

TEST_F(SuccessTest, ShownOnlyForAListedProvidersSetupWithAConnection)
{
    // The first row meets all three conditions, and each later row takes away exactly one, so a
    // failure names the condition that was missed.
    const struct {
        const char* what;
        bool listed;
        bool node;
        bool serviceSelection;
        bool shown;
    } cases[] = {
        {"provider with a connection", true, true, true, true},
        {"unlisted provider", false, true, true, false},
        {"no connection on the WAN interfaces", true, false, true, false},
        {"no service files", true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture was already set up with the service file in place, so this row has to be
        // rebuilt without it before anything else is prepared.
        if (!c.serviceSelection) {
            TearDown();
            m_serviceFiles = false;
            SetUp();
        }
        // The host's flag has the opposite sense to the table's column: 1 means unlisted.
        CHostPC::bWrenUnListed = c.listed ? 0 : 1;
        Wan(INTERFACE_SERIAL, 0, c.node);
        ASSERT_EQ(Start(kSuccess), S_OK);
        EXPECT_EQ(Current(), c.shown ? kSuccess : kHarnessEndName);
        TearDown();
        // The switch is put back before SetUp, so that the next row gets its service file again.
        m_serviceFiles = true;
        SetUp();
    }
}

TEST_F(SuccessTest, ProviderLinesMoveUpIntoEmptyOnesAndButtonsFollowTheServiceFile)
{
    Wan(INTERFACE_SERIAL, 0, false);
    Wan(INTERFACE_SERIAL, 1, true);  // only the second interface carries the connection
    Selection().SetISPSuccessText1("Welcome to Example Net.");
    // Texts 2 and 3 are left unset. The fourth text therefore moves up to the second line, and the
    // last two lines stay empty.
    Selection().SetISPSuccessText4("Call us any time.");
    Selection().SetTestConnectionButtonStatus(1);
    Selection().SetTechInfoButtonStatus(1);
    // Skipping the tests during setup is what lets the page offer its Test button. The second half
    // of this test sets 0 with the same button status and expects the button to be hidden.
    RouterData().SetSkipAllTests(1);
    ASSERT_EQ(Start(kSuccess), S_OK);
    Settle();
    ASSERT_NE(SuccessPage(), nullptr);
    EXPECT_EQ(Line(0), "Welcome to Example Net.");
    EXPECT_EQ(Line(1), "Call us any time.");
    EXPECT_EQ(Line(2), "");
    EXPECT_EQ(Line(3), "");
    EXPECT_TRUE(Visible(CGermanSuccessDlg::kBullets[0]));
    EXPECT_FALSE(Visible(CGermanSuccessDlg::kBullets[1]));
    EXPECT_FALSE(Visible(CGermanSuccessDlg::kBullets[2]));
    EXPECT_TRUE(Visible(CGermanSuccessDlg::kTestButton));
    EXPECT_TRUE(Visible(CGermanSuccessDlg::kTechButton));

    // Tests run at setup: no Test button; a template in use never offers it either.
    TearDown();
    SetUp();
    Wan(INTERFACE_SERIAL, 0, true);
    Selection().SetTestConnectionButtonStatus(1);
    Selection().SetTechInfoButtonStatus(0);
    RouterData().SetSkipAllTests(0);
    // The provider gives no texts in this half, so the page falls back to its own lines, and the
    // third of them contains this name.
    RouterData().SetRouterName("Branch7");
    ASSERT_EQ(Start(kSuccess), S_OK);
    Settle();
    EXPECT_FALSE(Visible(CGermanSuccessDlg::kTestButton));
    EXPECT_FALSE(Visible(CGermanSuccessDlg::kTechButton));
    EXPECT_EQ(Line(0), "Your router has been successfully setup.");
    EXPECT_EQ(Line(2), "Change the setup on this router by rerunning Kolvex Trellan Setup and selecting the router "
                       "named Branch7.");
}

TEST_F(SuccessTest, ResultCodesWithoutTheirOwnHelpShowTheGeneralOne)
{
    // Both 500019 and 0 fall back to the general topic 9006, while 500028 and 15020 have topics of
    // their own.
    EXPECT_EQ(CGermanSuccessState::HelpForResult(500019), 9006u);
    EXPECT_EQ(CGermanSuccessState::HelpForResult(0), 9006u);
    EXPECT_EQ(CGermanSuccessState::HelpForResult(500028), 8006u);
    EXPECT_EQ(CGermanSuccessState::HelpForResult(15020), 2231u);
}

TEST(TechInfoText, SecretsAreRemovedAndTheRestKept)
{
    // The rows show that only the secret itself is replaced. The type digit before it, leading
    // blanks, double spaces and a closing carriage return all stay. Lines without a secret come
    // back unchanged, even when the word appears inside a name, as in the route row, or when
    // nothing follows the keyword.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"enable secret 5 $1$abcd$XYZ", "enable secret 5 <removed>"},
        {"enable password Plain1", "enable password <removed>"},
        {" username bob password 7 0822455D0A16", " username bob password 7 <removed>"},
        {"ppp chap password  S3cret\r", "ppp chap password  <removed>\r"},
        {"snmp-server community public RO", "snmp-server community public RO"},
        {"Password: hunter2", "Password: <removed>"},
        {"interface Serial0", "interface Serial0"},
        {"no ip secret-route", "no ip secret-route"},
        {"enable", "enable"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stageverify::RedactSecrets(c.in), c.out) << c.in;
    // Text of several lines is handled line by line: only the middle line changes, and the line
    // breaks are kept.
    EXPECT_EQ(stageverify::RedactSecrets("a\nenable password x\nb\n"), "a\nenable password <removed>\nb\n");
}

TEST(TechInfoText, OnlyPlainAddressesBecomeMailLinks)
{
    EXPECT_TRUE(stageverify::IsMailAddress("help@isp.example"));
    // Each entry breaks one part of the form: a missing name or domain, a domain without a dot or
    // starting with one, a doubled at sign, blanks, line breaks, brackets, or a query that would
    // add fields to the mail.
    for (const char* bad : {"", "help", "@isp.example", "help@isp", "help@isp.example?subject=x", "a b@isp.example",
                            "help@isp.example\r\nBcc: x@y.example", "help@@isp.example", "help@.example",
                            "<help@isp.example>"})
        EXPECT_FALSE(stageverify::IsMailAddress(bad)) << bad;
}

// Adds the way into the support dialog to the success page fixture. OpenSupport starts the page,
// queues the script and has the page open the dialog, and it returns once the script has closed
// it. Anything the dialog should read, such as contacts or a transcript, has to be set up before
// the call.
class TechInfoDialogTest : public SuccessTest {
protected:
    // Opens the support dialog from the page; script runs inside it.
    void OpenSupport(std::function<void(CTechInfoDlg&)> script, const char* mail = nullptr)
    {
        Wan(INTERFACE_SERIAL, 0, true);
        Selection().SetTechInfoButtonStatus(1);
        ASSERT_EQ(Start(kSuccess), S_OK);
        Settle();
        // The details are replaced on the live page, after Start and before the dialog opens. The
        // checked access throws if the page has fewer than ten entries.
        if (mail)
            SuccessPage()->m_details.at(9) = mail;
        // The script must be waiting before the dialog opens, since a modal dialog does not return
        // until it is ended. For the same reason each script finishes with EndDialog.
        Backend().PushModalScript([script](CDialog& dialog) { script(dynamic_cast<CTechInfoDlg&>(dialog)); });
        SuccessPage()->Post(CGermanSuccessDlg::kOpenTechInfo);
        Settle();
        // A dialog that opened without a script would be counted here.
        EXPECT_EQ(Backend().unscriptedModals, 0);
    }
};

TEST_F(TechInfoDialogTest, TheTextIsShownSavedAndPrintedWithoutSecrets)
{
    const std::string folder = Cwd("saved");
    fs::create_directories(folder);
    // A print command that keeps what it was given.
    const std::string printer = Cwd("print.sh");
    std::ofstream(printer) << "#!/bin/sh\ncp \"$1\" '" << Cwd("printed.txt") << "'\necho \"$1\" > '"
                           << Cwd("printed-path.txt") << "'\n";
    fs::permissions(printer, fs::perms::owner_all);
    setenv("TRELLAN_PRINT_COMMAND", printer.c_str(), 1);
    // The session's transcript, under the name the session gives it.
    std::ofstream(Cwd("router.out")) << "Router#show running-config\r\nenable secret 5 $1$zz\r\n";
    // Answers the file dialog that the Save button will open, so the answer is queued before the
    // click.
    Backend().PushFileAnswer(folder + "/TechInfo.txt");

    // If the dialog never opened, none of the checks in the script would run and the test could
    // pass by doing nothing. This flag rules that out.
    bool ran = false;
    OpenSupport([&](CTechInfoDlg& dialog) {
        ran = true;
        // There is nothing to save until the router's text has arrived, so the button starts
        // disabled. The text is then placed in the page and announced by a posted command, as if
        // the router had answered.
        EXPECT_FALSE(dialog.GetDlgItem(CTechInfoDlg::kSave)->IsWindowEnabled());
        SuccessPage()->m_techText = "version 12.0\r\nenable password Plain1\r\nusername a password 0 pw\r\n";
        SuccessPage()->Post(CGermanSuccessDlg::kTechText);
        Settle();
        EXPECT_TRUE(dialog.GetDlgItem(CTechInfoDlg::kSave)->IsWindowEnabled());
        const std::string text = dialog.GetText().GetString();
        EXPECT_NE(text.find("version 12.0"), std::string::npos);
        EXPECT_NE(text.find("Router Output file content follows"), std::string::npos);
        EXPECT_NE(text.find("Router#show running-config"), std::string::npos);
        // One secret comes from the transcript and two from the router's text, so both sources are
        // shown to be covered.
        for (const char* secret : {"Plain1", " pw", "$1$zz"})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
        window::ScriptedUser user;
        user.SetRoot(&dialog);
        EXPECT_TRUE(user.Click(CTechInfoDlg::kSave));
        EXPECT_TRUE(user.Click(CTechInfoDlg::kPrint));
        dialog.EndDialog(IDOK);
    });
    ASSERT_TRUE(ran);
    std::stringstream saved, printed;
    saved << std::ifstream(folder + "/TechInfo.txt").rdbuf();
    EXPECT_NE(saved.str().find("enable password <removed>"), std::string::npos);
    EXPECT_EQ(saved.str().find("Plain1"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/TechInfo.txt").c_str(), &st), 0);
    // Only the owner may read or write the saved file, whatever other permissions the folder would
    // allow.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    printed << std::ifstream(Cwd("printed.txt")).rdbuf();
    // Printing and saving must produce the same bytes, so the checks made on the saved text also
    // hold for the printed one.
    EXPECT_EQ(printed.str(), saved.str());
    std::string printPath;
    std::getline(std::ifstream(Cwd("printed-path.txt")), printPath);
    EXPECT_FALSE(printPath.empty());
    EXPECT_FALSE(fs::exists(printPath));  // the temporary file is gone
    unsetenv("TRELLAN_PRINT_COMMAND");
}

TEST_F(TechInfoDialogTest, WithoutAPrintCommandTheUserIsTold)
{
    setenv("TRELLAN_PRINT_COMMAND", "relative/lp", 1);
    // The relative path set above is not accepted as a command. A path can still be found on some
    // machines, and there the message box would not appear, so the test is skipped.
    if (!stageverify::PrintCommandPath().empty())
        GTEST_SKIP() << "this machine has a print command";
    OpenSupport([&](CTechInfoDlg& dialog) {
        dialog.SetText("text");
        window::ScriptedUser user;
        user.SetRoot(&dialog);
        EXPECT_TRUE(user.Click(CTechInfoDlg::kPrint));
        dialog.EndDialog(IDOK);
    });
    // The box was shown while the script ran, and the headless backend keeps its text for reading
    // afterwards.
    ASSERT_EQ(Backend().messageBoxes.size(), 1u);
    EXPECT_NE(Backend().messageBoxes[0].text.find("No print command"), std::string::npos);
    unsetenv("TRELLAN_PRINT_COMMAND");
}

TEST_F(TechInfoDialogTest, ProviderContactsReplaceTheTemplatesAndEmptyRowsGo)
{
    // Only the title and region 3 are given, which leaves the other three regions empty.
    Kvt().SetTechSupportInfoDetailsTitle("Example Net Support");
    Kvt().SetPhoneDescription3("Hotline:");
    Kvt().SetPhone3("0800 555 0199");
    OpenSupport([&](CTechInfoDlg& dialog) {
        CString text;
        dialog.GetDlgItem(CTechInfoDlg::kHeading)->GetWindowText(text);
        EXPECT_EQ(std::string(text.GetString()), "Example Net Support");
        EXPECT_TRUE(dialog.GetDlgItem(CTechInfoDlg::kPhoneLabel)->IsWindowVisible());
        // The indexes count from 0, so these are regions 1, 2 and 4, and region 3 is at index 2.
        for (int i : {0, 1, 3})
            EXPECT_FALSE(dialog.GetDlgItem(CTechInfoDlg::kPhones[i])->IsWindowVisible()) << i;
        // Region 3 takes region 1's row.
        CRect first, third;
        dialog.GetDlgItem(CTechInfoDlg::kRegionLabels[0])->GetWindowRect(&first);
        dialog.GetDlgItem(CTechInfoDlg::kRegionLabels[2])->GetWindowRect(&third);
        EXPECT_EQ(third.top, first.top);
        EXPECT_TRUE(dialog.GetDlgItem(CTechInfoDlg::kPhones[2])->IsWindowVisible());
        // An address with a line break is no link; the web row is hidden without an address.
        EXPECT_TRUE(dialog.GetMailLink().IsEmpty());
        EXPECT_TRUE(dialog.GetDlgItem(CTechInfoDlg::kMail)->IsWindowVisible());
        EXPECT_FALSE(dialog.GetDlgItem(CTechInfoDlg::kWeb)->IsWindowVisible());
        dialog.EndDialog(IDOK);
    }, "help@isp.example\r\nBcc: all@isp.example");
}

TEST_F(TechInfoDialogTest, TheTextGrowsWithTheWindowAndTheButtonsFollowTheEdges)
{
    OpenSupport([&](CTechInfoDlg& dialog) {
        // Positions are taken relative to the dialog's client area, so they can be compared before
        // and after the resize.
        auto at = [&](int id) {
            CRect r;
            dialog.GetDlgItem(id)->GetWindowRect(&r);
            dialog.ScreenToClient(&r);
            return r;
        };
        CRect client, window;
        dialog.GetClientRect(&client);
        dialog.GetWindowRect(&window);
        // The positions are captured before the move, as the expectations are differences from
        // them: 80 wider and 60 taller. The text takes up both amounts, OK moves by both, and Save
        // only moves down because it keeps to the left edge.
        const CRect text = at(CTechInfoDlg::kText), ok = at(IDOK), save = at(CTechInfoDlg::kSave);
        dialog.MoveWindow(window.left, window.top, window.Width() + 80, window.Height() + 60);
        EXPECT_EQ(at(CTechInfoDlg::kText).Width(), text.Width() + 80);
        EXPECT_EQ(at(CTechInfoDlg::kText).Height(), text.Height() + 60);
        EXPECT_EQ(at(IDOK).left, ok.left + 80);
        EXPECT_EQ(at(IDOK).top, ok.top + 60);
        EXPECT_EQ(at(CTechInfoDlg::kSave).left, save.left);
        EXPECT_EQ(at(CTechInfoDlg::kSave).top, save.top + 60);
        MINMAXINFO mmi{};
        dialog.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        // The size the dialog opened with is also the smallest it can be dragged to.
        EXPECT_EQ(mmi.ptMinTrackSize.x, window.Width());
        EXPECT_EQ(mmi.ptMinTrackSize.y, window.Height());
        dialog.EndDialog(IDOK);
    });
}

TEST_F(TechInfoDialogTest, WithoutProviderDetailsTheTemplateContactsStay)
{
    OpenSupport([&](CTechInfoDlg& dialog) {
        // With no provider title or phones set and no address passed in, the template's mail link
        // and all its phone rows remain.
        EXPECT_EQ(std::string(dialog.GetMailLink().GetString()), "mailto:support@kolvex.example");
        for (int id : CTechInfoDlg::kPhones)
            EXPECT_TRUE(dialog.GetDlgItem(id)->IsWindowVisible()) << id;
        dialog.EndDialog(IDOK);
    });
}

}  // namespace

namespace {

// Gives the connection test dialog its own test group on the same fixture.
class TestDialogTest : public SuccessTest {};

TEST_F(TestDialogTest, CountsDownTenMinutesThenGivesUp)
{
    Wan(INTERFACE_SERIAL, 0, true);
    ASSERT_EQ(Start(kSuccess), S_OK);
    CTestConnectionDlg dialog(SuccessPage());
    // The dialog is created without a modal loop, so that the test itself can move the clock
    // between checks.
    ASSERT_TRUE(dialog.Create(CTestConnectionDlg::IDD, SuccessPage()));
    dialog.ShowWindow(SW_SHOW);
    auto text = [&](int id) {
        CString t;
        dialog.GetDlgItem(id)->GetWindowText(t);
        return std::string(t.GetString());
    };
    EXPECT_EQ(text(CTestConnectionDlg::kStatus), "Testing in Progress.");
    EXPECT_FALSE(dialog.GetDlgItem(CTestConnectionDlg::kTroubleGroup)->IsWindowVisible());
    // After 539 of the 600 seconds 61 are left, which reads as one minute and one second. One
    // second later exactly 60 are left, and the text changes to seconds alone.
    RunFor(539 * 1000);
    EXPECT_EQ(text(CTestConnectionDlg::kTimeLeft), "1 Minute, 1 Seconds Remaining");
    RunFor(1000);
    EXPECT_EQ(text(CTestConnectionDlg::kTimeLeft), "60 Seconds Remaining");
    RunFor(60 * 1000);
    EXPECT_TRUE(dialog.Finished());
    EXPECT_EQ(text(CTestConnectionDlg::kStatus), "Testing Completed.");
    EXPECT_TRUE(dialog.GetDlgItem(CTestConnectionDlg::kTroubleGroup)->IsWindowVisible());
    EXPECT_TRUE(dialog.ProblemView().IsWindowVisible());
    EXPECT_NE(dialog.ProblemView().Document().PlainText().find("ten minutes"), std::string::npos);
    // The count stops at 600: five more seconds on the clock add nothing.
    RunFor(5000);
    EXPECT_EQ(dialog.Elapsed(), 600);
    // Finished, the window stays unfolded when it is moved.
    CRect full;
    dialog.GetWindowRect(&full);
    // The move asks for 40 less in height, and the finished dialog keeps its full height.
    dialog.MoveWindow(full.left + 10, full.top, full.Width(), full.Height() - 40);
    CRect moved;
    dialog.GetWindowRect(&moved);
    EXPECT_EQ(moved.Height(), full.Height());
    dialog.DestroyWindow();
}

// A router that keeps answering renews the ten minutes: the time text then tells the commands sent,
// over the "Max:10 mins" figure, and the test is given up only once the router has been quiet past
// the renewed time.
TEST_F(TestDialogTest, ARouterThatKeepsAnsweringRenewsTheTenMinutes)
{
    Wan(INTERFACE_SERIAL, 0, true);
    ASSERT_EQ(Start(kSuccess), S_OK);
    // a session of the test's own with the router simulator, opened while the clock moves
    routersim::Profile profile;
    profile.loginUser = "opsuser";
    profile.loginPassword = "Pw0rd-xq";
    routersim::Simulator sim(profile);
    CCommandTargetRouter target;
    char out[4096];
    // Send is called with the connection lock held, and the lock is released as soon as the call
    // returns.
    auto send = [&](const char* command) {
        CConnectionLock hold(&target);
        return target.Send(command, out, sizeof out);
    };
    {
        auto clock = std::dynamic_pointer_cast<platform::ManualClock>(platform::CurrentClock());
        ASSERT_TRUE(clock);
        std::atomic<bool> stop{false};
        // Connecting and logging in wait on the manual clock, which nothing else moves while this
        // thread is blocked in those calls. A helper thread advances it in small steps until the
        // session is open.
        std::thread mover([&] {
            while (!stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                clock->Advance(10);
            }
        });
        const bool open = target.Connect("127.0.0.1", sim.StartTelnet()) == S_OK &&
                          target.WaitForGreeting(60000) == S_OK && send("opsuser\r\nPw0rd-xq\r\n") == S_OK;
        stop = true;
        // The thread is joined before the assertion. A failed assertion returns from the test, and
        // destroying a thread that is still joinable would end the program.
        mover.join();
        ASSERT_TRUE(open);
    }
    // The dialog is opened only after the login, and the login does not appear in the count of
    // commands checked below.
    CTestConnectionDlg dialog(SuccessPage());
    ASSERT_TRUE(dialog.Create(CTestConnectionDlg::IDD, SuccessPage()));
    dialog.ShowWindow(SW_SHOW);
    auto text = [&] {
        CString t;
        dialog.GetDlgItem(CTestConnectionDlg::kTimeLeft)->GetWindowText(t);
        return std::string(t.GetString());
    };
    CWnd* max = dialog.GetDlgItem(CTestConnectionDlg::kMax);
    ASSERT_NE(max, nullptr);
    // 580 of the 600 seconds have passed, so the countdown still reads 20.
    RunFor(580 * 1000);
    EXPECT_EQ(text(), "20 Seconds Remaining");
    EXPECT_TRUE(max->IsWindowVisible());
    // These two commands are answered shortly before the time is up. The next tick replaces the
    // countdown with their number and hides the maximum, which no longer applies.
    ASSERT_EQ(send("show clock\r\n"), S_OK);
    ASSERT_EQ(send("show users\r\n"), S_OK);
    RunFor(1000);
    EXPECT_EQ(text(), "2 commands sent; the router still answers.");
    EXPECT_FALSE(max->IsWindowVisible());
    EXPECT_FALSE(dialog.Finished());
    // the router quiet from here: the renewed time runs out
    RunFor(100 * 1000);
    EXPECT_TRUE(dialog.Finished());
    EXPECT_NE(dialog.ProblemView().Document().PlainText().find("ten minutes"), std::string::npos);
    target.Disconnect();
    dialog.DestroyWindow();
}

}  // namespace
