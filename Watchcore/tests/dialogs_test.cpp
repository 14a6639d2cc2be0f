/*
 * Plays the user in the monitor's login, progress and connection dialogs and checks what they
 * show, refuse and store. Each test pushes a script onto the headless backend before it calls
 * DoModal; the script runs while the dialog is open and types, clicks and reads controls by their
 * numbers. What a script sees goes into locals captured by reference, which the test compares once
 * DoModal has returned. Message boxes and beeps gather in the backend, so tests that loop over
 * cases clear them before each one.
 */
#include "MonitorHarness.h"

#include "Watchcore/ConnectDialogs.h"
#include "Watchcore/MonitorIds.h"
#include "Watchcore/MonitorModule.h"
#include "Widgetry/RefusalNote.h"

#include <map>

namespace {

using monitor_test::MonitorTest;

// Selects the monitor's resource module anew for each test, because the harness resets the
// resource handle in its TearDown. The base SetUp comes first, as it puts the headless backend in
// place and registers the plug-ins.
class DialogTest : public MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        ASSERT_NE(watchcore::LoadResourceModule(), nullptr);
        watchcore::UseResourceModule();
    }
};

TEST_F(DialogTest, RemainingTimeSplitsOnlyAboveAMinute)
{
    // 60 stays in seconds and 61 is the first value to be split; 125 is 2 * 60 + 5. Only the
    // minutes have a singular form: 61 gives "1 Minute, 1 Seconds".
    const struct {
        int seconds;
        const char* text;
    } cases[] = {{0, "0 Seconds Remaining"},
                 {60, "60 Seconds Remaining"},
                 {61, "1 Minute, 1 Seconds Remaining"},
                 {120, "2 Minutes, 0 Seconds Remaining"},
                 {125, "2 Minutes, 5 Seconds Remaining"}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(RemainingText(c.seconds).GetString()), c.text) << c.seconds;
}

// The login's labels name each box's password: the second is the read-only one.
TEST_F(DialogTest, SecurityDialogLabelsNameEachPassword)
{
    CSecurityInfoDlg dialog("Branch", nullptr, nullptr);
    std::map<int, std::string> labels;  // the label above each box
    m_headless->PushModalScript([&](CDialog& d) {
        std::string last;
        // Walks the child windows in their order in the dialog, keeping the text of the one
        // before. When a box is reached, that text is its label, so it must be stored before
        // `last` is overwritten. A missing box leaves no entry and fails the comparison.
        for (CWnd* w = d.GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
            const int id = w->GetDlgCtrlID();
            if (id == 3277 || id == 3278 || id == 3279)
                labels[id] = last;
            last = Title(*w);
        }
        window::ScriptedUser(&d).Click(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(labels, (std::map<int, std::string>{{3277, "&Router Name:"},
                                                  {3278, "Read-only &Password:"},
                                                  {3279, "Read/Write, Super Secret or &Enable Password:"}}));
}

// The progress dialog ignores Enter and Esc, counts down to 0 and, when its budget is spent,
// gives up with IDCANCEL.
TEST_F(DialogTest, ProgressCountsDownAndGivesUpWhenItsBudgetIsSpent)
{
    // Replaces the harness's clock, which a thread keeps moving on. With this one, time passes
    // only in the RunFor calls, so the texts are exact.
    auto clock = std::make_shared<platform::ManualClock>();
    platform::ScopedClock use(clock);
    CConnectProgressDlg progress("Branch", nullptr);
    std::vector<std::string> seen;
    m_headless->PushModalScript([&](CDialog& dialog) {
        window::ScriptedUser u(&dialog);
        u.PressKey(VK_RETURN);
        u.PressKey(VK_ESCAPE);
        EXPECT_FALSE(dialog.ModalEnded());
        seen.push_back(Text(dialog, 3276));
        // The texts follow from a budget of 120 seconds: after 59 there are 61 left, and after 60
        // more there is 1 left with the dialog still open.
        window::RunFor(*clock, 59000);
        seen.push_back(Text(dialog, 3303));
        window::RunFor(*clock, 60000);
        seen.push_back(Text(dialog, 3303));
        EXPECT_FALSE(dialog.ModalEnded());
        // Goes four seconds past the end: the text stops at 0 and Elapsed stays at the budget
        // instead of reaching 124.
        window::RunFor(*clock, 5000);
        seen.push_back(Text(dialog, 3303));
    });
    // The script never clicks a button, so IDCANCEL comes from the dialog's own giving up.
    EXPECT_EQ(progress.DoModal(), IDCANCEL);
    EXPECT_EQ(progress.Elapsed(), CConnectProgressDlg::kBudgetSeconds);
    EXPECT_EQ(seen, (std::vector<std::string>{"Connecting to Branch, please wait.", "1 Minute, 1 Seconds Remaining",
                                              "1 Seconds Remaining", "0 Seconds Remaining"}));
}

// The connection dialog's checks: each refused entry names what is wrong and keeps the dialog
// open; accepted ones fill the record.
TEST_F(DialogTest, ConnectionDialogChecksWhatItStores)
{
    // A case has either a message or a check. An accepted case must bring a check, since calling
    // an empty function would throw; a refused one leaves it null because it is never called.
    struct Case {
        const char* what;
        std::function<void(CDialog&, window::ScriptedUser&)> fill;
        const char* message;  // null: accepted
        std::function<void(const _ROUTER_INFO&)> check;
    };
    // Fills in a Telnet router: name, connection choice, address. The accepted cases show that
    // 3284 stores connection 2 and 3285 stores 3.
    auto telnet = [](CDialog& d, window::ScriptedUser& u, const char* name, const char* address) {
        SetText(d, 3282, name);
        u.Check(3284);
        static_cast<CIPEditControl*>(d.GetDlgItem(3281))->SetIP(address);
    };
    // Limits are tried from both sides where they have two: ports 0 and 65536 lie just outside 1
    // to 65535, COM 4 passes and COM 5 does not. The long name has 25 letters, one more than
    // allowed.
    const Case cases[] = {
        {"no name", [&](CDialog& d, window::ScriptedUser& u) { telnet(d, u, "", "10.0.0.1"); },
         "Please enter a router name", nullptr},
        {"blanks become underscores", [&](CDialog& d, window::ScriptedUser& u) { telnet(d, u, "Main office", "10.0.0.1"); },
         nullptr,
         [](const _ROUTER_INFO& r) {
             EXPECT_STREQ(r.szName, "Main_office");
             EXPECT_EQ(r.dwConnect, 2u);
             // No port was entered, so this is the dialog's default.
             EXPECT_EQ(r.dwTelnetPort, 23u);
             EXPECT_STREQ(r.szAddress, "10.0.0.1");
         }},
        {"an address typed with leading zeros, held without",
         [&](CDialog& d, window::ScriptedUser& u) {
             telnet(d, u, "Branch", "");
             // Twelve digits without dots: each three fill one part, 010 000 000 001, and the
             // leading zeros are dropped to give 10.0.0.1.
             u.Replace(3281, "010000000001");
         },
         nullptr, [](const _ROUTER_INFO& r) { EXPECT_STREQ(r.szAddress, "10.0.0.1"); }},
        {"a name longer than the record keeps",
         [&](CDialog& d, window::ScriptedUser& u) { telnet(d, u, "ABCDEFGHIJKLMNOPQRSTUVWXY", "10.0.0.1"); },
         "The router name can be at most 24 characters long.", nullptr},
        {"a path in the name", [&](CDialog& d, window::ScriptedUser& u) { telnet(d, u, "a\\b", "10.0.0.1"); },
         "Invalid router name: it may not hold a path separator, \"..\" or a control character.", nullptr},
        {"no address", [&](CDialog& d, window::ScriptedUser& u) { telnet(d, u, "Branch", ""); }, "Invalid Telnet Address",
         nullptr},
        {"a recorded name, case aside", [&](CDialog& d, window::ScriptedUser& u) { telnet(d, u, "DEPOT", "10.0.0.2"); },
         "A router named \"DEPOT\" is already in the list. Enter another name, or change that router's properties.",
         nullptr},
        {"port 0",
         [&](CDialog& d, window::ScriptedUser& u) {
             telnet(d, u, "Branch", "10.0.0.1");
             // With 3287 left alone the stored port is 23; once it is cleared, the number in 3283
             // counts.
             u.Check(3287, false);
             SetText(d, 3283, "0");
         },
         "Invalid Telnet Port: enter a port from 1 to 65535.", nullptr},
        {"port 65536",
         [&](CDialog& d, window::ScriptedUser& u) {
             telnet(d, u, "Branch", "10.0.0.1");
             u.Check(3287, false);
             SetText(d, 3283, "65536");
         },
         "Invalid Telnet Port: enter a port from 1 to 65535.", nullptr},
        {"own port",
         [&](CDialog& d, window::ScriptedUser& u) {
             telnet(d, u, "Branch", "10.0.0.1");
             u.Check(3287, false);
             SetText(d, 3283, "2323");
         },
         nullptr, [](const _ROUTER_INFO& r) { EXPECT_EQ(r.dwTelnetPort, 2323u); }},
        {"console, find the port",
         [&](CDialog& d, window::ScriptedUser& u) {
             SetText(d, 3282, "Branch");
             u.Check(3285);
         },
         nullptr,
         [](const _ROUTER_INFO& r) {
             EXPECT_EQ(r.dwConnect, 3u);
             // The field is unsigned, so the -1 that stands for a port still to be found is cast
             // back before it is compared.
             EXPECT_EQ(static_cast<int>(r.dwCOMPort), -1);
         }},
        {"COM 5",
         [&](CDialog& d, window::ScriptedUser& u) {
             SetText(d, 3282, "Branch");
             u.Check(3285);
             // Clearing 3288 makes the number in 3286 count; the case before leaves it alone and
             // stores -1.
             u.Check(3288, false);
             SetText(d, 3286, "5");
         },
         "Invalid COM Port", nullptr},
        {"COM 4",
         [&](CDialog& d, window::ScriptedUser& u) {
             SetText(d, 3282, "Branch");
             u.Check(3285);
             u.Check(3288, false);
             SetText(d, 3286, "4");
         },
         nullptr, [](const _ROUTER_INFO& r) { EXPECT_EQ(r.dwCOMPort, 4u); }},
    };
    // Recorded before the loop so that "DEPOT" meets an existing name. Accepted entries are not
    // saved here, which is why several cases can use "Branch".
    Record("Depot", 2302);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_headless->messageBoxes.clear();
        CRouterConnectionDlg dialog(CString("Add New Router"), nullptr, 0);
        // Taken inside the script, right after OK, because by the time DoModal returns the dialog
        // has ended in any case.
        bool stayed = false;
        m_headless->PushModalScript([&](CDialog& d) {
            window::ScriptedUser u(&d);
            c.fill(d, u);
            u.Click(IDOK);
            stayed = !d.ModalEnded();
        });
        const INT_PTR result = dialog.DoModal();
        if (c.message) {
            EXPECT_TRUE(stayed);
            // Compares the whole list, so a second message box would fail the case too.
            EXPECT_EQ(BoxTexts(), (std::vector<std::string>{c.message}));
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(BoxTexts().empty());
            // No case picks a model, so this is the one the dialog selects by itself.
            EXPECT_EQ(dialog.m_RouterInfo.pPackage, Package("Wren Router"));
            c.check(dialog.m_RouterInfo);
        }
    }
}

// Add New Router and Router Properties have no help pane: what the address field refuses is shown
// in words at the dialog's foot (with a beep) until the user changes the field.
TEST_F(DialogTest, ConnectionDialogShowsWhatItsAddressFieldRefusesInWords)
{
    const struct {
        int mode;
        const char* typed;
        const char* shown;
        const char* words;
    } cases[] = {
        {0, "10.1.1.300", "", "The number is out of range."},  // the field as it was
        {0, "1.2.3.4.5x", "", "This is not an address."},
        {2, "10.1.1.300", "10.0.0.1", "The number is out of range."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.typed);
        m_headless->beeps.clear();
        CRouterConnectionDlg dialog(CString(c.mode == 0 ? "Add New Router" : "Router Properties"), nullptr, c.mode);
        // The record must be filled before DoModal, as the dialog sets its controls from it. The
        // script therefore enters a name and chooses Telnet only in mode 0.
        if (c.mode == 2) {
            std::strcpy(dialog.m_RouterInfo.szName, "Branch");
            std::strcpy(dialog.m_RouterInfo.szAddress, "10.0.0.1");
            dialog.m_RouterInfo.dwConnect = 2;
        }
        m_headless->PushModalScript([&](CDialog& d) {
            window::ScriptedUser u(&d);
            if (c.mode == 0) {
                SetText(d, 3282, "Branch");
                u.Check(3284);
            }
            u.Replace(3281, c.typed);
            EXPECT_EQ(static_cast<CIPEditControl*>(d.GetDlgItem(3281))->GetIP(), c.shown);
            CWnd* note = d.GetDlgItem(static_cast<int>(widgetry::RefusalNote::kId));
            // The assertion leaves only the script, not the test, but it keeps the lines below
            // from using a null note.
            ASSERT_TRUE(note && note->IsWindowVisible());
            const std::string words = Text(d, static_cast<int>(widgetry::RefusalNote::kId));
            // Finding the words at position 0 means the note starts with them; more text may
            // follow.
            EXPECT_EQ(words.rfind(c.words, 0), 0u) << words;
            EXPECT_FALSE(m_headless->beeps.empty());
            // Below every other control, inside the dialog.
            CRect client, shown;
            d.GetClientRect(&client);
            // Window rectangles come in screen coordinates, so this one and each control's are
            // converted before they are compared with the client area.
            note->GetWindowRect(&shown);
            d.ScreenToClient(&shown);
            EXPECT_TRUE(shown.left >= 0 && shown.right <= client.right && shown.bottom <= client.bottom);
            for (CWnd* child = d.GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
                CRect r;
                child->GetWindowRect(&r);
                d.ScreenToClient(&r);
                // Passes over the note itself, hidden controls and the model combo box 3280. A
                // control may touch the note's top edge but not reach below it.
                if (child != note && child->IsWindowVisible() && child->GetDlgCtrlID() != 3280) {
                    EXPECT_LE(r.bottom, shown.top) << child->GetDlgCtrlID();
                }
            }
            // The user changes the field (Backspace, then a digit): the words go.
            u.PressKey(VK_BACK);
            u.TypeText("1");
            EXPECT_FALSE(note->IsWindowVisible());
            u.Click(IDCANCEL);
        });
        dialog.DoModal();
    }
}

// A router whose package is no longer registered opens with the first model; the properties of a
// monitored router keep its name and model fixed.
TEST_F(DialogTest, ConnectionDialogModesAndModels)
{
    // Mode 2 with no package set on the record, so the model list falls back to its first entry.
    // Connection 3 with COM port 2 makes this a console router.
    CRouterConnectionDlg dialog(CString("Router Properties"), nullptr, 2);
    std::strcpy(dialog.m_RouterInfo.szName, "Branch");
    dialog.m_RouterInfo.dwConnect = 3;
    dialog.m_RouterInfo.dwCOMPort = 2;
    m_headless->PushModalScript([&](CDialog& d) {
        EXPECT_EQ(Title(d), "Router Properties");
        EXPECT_FALSE(d.GetDlgItem(3282)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(3280)->IsWindowEnabled());
        EXPECT_EQ(static_cast<CComboBox*>(d.GetDlgItem(3280))->GetCurSel(), 0);
        // The console connection decides which port field is open: the COM port shows 2 and can be
        // edited, while the Telnet port cannot.
        EXPECT_TRUE(d.GetDlgItem(3286)->IsWindowEnabled());
        EXPECT_EQ(Text(d, 3286), "2");
        EXPECT_FALSE(d.GetDlgItem(3283)->IsWindowEnabled());
        // The name and model are disabled and cannot take the focus, so it starts in the COM port
        // field.
        EXPECT_EQ(CWnd::GetFocus(), d.GetDlgItem(3286));
    });
    dialog.DoModal();
}

}  // namespace
