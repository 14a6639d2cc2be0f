/*
 * Drives the e-mail, critical errors and troubleshooting dialogs through scripts instead of a
 * display. A test queues a script with PushModalScript, then DoModal or a main window command
 * opens the dialog and the script clicks in it, so results are checked once that call is over. The
 * e-mail tests compare the host's settings, read by Stored, before and after. The critical errors
 * test compares the rows Run sees in the dialog with the marks that Marks reads through a new
 * error manager.
 */
#include "Watchcore/tests/MonitorHarness.h"

#include "Hubcore/ITLErrorHandler.h"
#include "Hubcore/ITLErrorManager.h"
#include "Hubcore/tests/ServerTestSupport.h"
#include "Platform/Bstr.h"
#include "Platform/Guids.h"
#include "Watchcore/MonitorIds.h"
#include "Watchcore/MonitorModule.h"
#include "Watchcore/NotifyDlgs.h"
#include "Watchcore/RouterErrorHandler.h"
#include "Watchparts/TroubleshootDlgs.h"

namespace {

using monitor_test::MonitorTest;

class NotifyTest : public MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        ASSERT_NE(watchcore::LoadResourceModule(), nullptr);
        watchcore::UseResourceModule();
    }
    // Starts from a zeroed struct, so two results can be compared byte by byte.
    MAIL_INFO Stored()
    {
        MAIL_INFO info{};
        EXPECT_EQ(Host()->GetEMailInfo(&info), S_OK);
        return info;
    }
    // A control that does not exist counts as not enabled.
    static bool Enabled(CDialog& d, int id) { return d.GetDlgItem(id) && d.GetDlgItem(id)->IsWindowEnabled(); }
};

// What OK stores or refuses; a refusal names the fault and keeps the dialog open.
TEST_F(NotifyTest, EMailSettingsAreCheckedBeforeTheyAreStored)
{
    struct Case {
        const char* what;
        bool send, internet;
        const char *address, *profile, *password, *server;
        const char* message;  // null: stored
    };
    // With sending off an empty address is stored, but "admin" is still refused: an address that
    // is given gets checked either way.
    const Case cases[] = {
        {"sending off stores empty boxes", false, false, "", "", "", "", nullptr},
        {"no address", true, true, "", "", "", "smtp.lan.test", "Invalid E-Mail Address"},
        {"an address with a header", true, true, "admin@lan.test\r\nBcc: x@evil.test", "", "", "smtp.lan.test",
         "Invalid E-Mail Address"},
        {"not an address, sending off", false, true, "admin", "", "", "", "Invalid E-Mail Address"},
        {"internet without a server", true, true, "admin@lan.test", "", "", "", "Invalid E-Mail Server"},
        {"corporate without a password", true, false, "admin@lan.test", "profile", "", "",
         "Bad Corporate E-Mail Username or Password"},
        {"corporate without a profile", true, false, "admin@lan.test", "", "pw", "",
         "Bad Corporate E-Mail Username or Password"},
        {"internet", true, true, "admin@lan.test", "", "", "smtp.lan.test", nullptr},
        {"corporate", true, false, "ops@lan.test", "profile", "mail-pw", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_headless->messageBoxes.clear();
        // The cases share one host, so this is what the last accepted case left there, not a blank
        // record.
        const MAIL_INFO before = Stored();
        CEMailNotifyDlg dialog(nullptr);
        bool stayed = false;
        m_headless->PushModalScript([&](CDialog& d) {
            window::ScriptedUser u(&d);
            // Sending is switched on first, because the other mail boxes are disabled while it is
            // off. The case's own setting follows once the server kind is chosen.
            u.Check(CEMailNotifyDlg::kSend, true);
            u.Check(c.internet ? CEMailNotifyDlg::kInternet : CEMailNotifyDlg::kCorporate);
            // The two kinds exclude each other: ticking one must clear the other.
            EXPECT_EQ(d.IsDlgButtonChecked(c.internet ? CEMailNotifyDlg::kCorporate : CEMailNotifyDlg::kInternet), 0u);
            u.Check(CEMailNotifyDlg::kSend, c.send);
            SetText(d, CEMailNotifyDlg::kAddress, c.address);
            SetText(d, CEMailNotifyDlg::kProfile, c.profile);
            SetText(d, CEMailNotifyDlg::kPassword, c.password);
            SetText(d, CEMailNotifyDlg::kServer, c.server);
            u.Click(IDOK);
            // A refused OK leaves the dialog running. The script then cancels it, or DoModal would
            // not return.
            stayed = !d.ModalEnded();
            if (stayed)
                u.Click(IDCANCEL);
        });
        dialog.DoModal();
        const MAIL_INFO after = Stored();
        if (c.message) {
            EXPECT_TRUE(stayed);
            EXPECT_EQ(BoxTexts(), (std::vector<std::string>{c.message}));
            // A refusal must leave the whole record alone, not just the field at fault.
            EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
        } else {
            EXPECT_FALSE(stayed);
            EXPECT_TRUE(BoxTexts().empty());
            EXPECT_STREQ(after.szAddress, c.address);
            EXPECT_STREQ(after.szUser, c.profile);
            EXPECT_STREQ(after.szPass, c.password);
            EXPECT_STREQ(after.szServer, c.server);
            EXPECT_EQ(after.bUseEMail, c.send ? 1u : 0u);
            EXPECT_EQ(after.bUseSMTP, c.internet ? 1u : 0u);
        }
    }
}

// The dialog opens with the stored settings; the server kind switches its boxes, and sending off
// switches every mail box off.
TEST_F(NotifyTest, EMailDialogShowsTheStoredSettingsAndSwitchesItsBoxes)
{
    MAIL_INFO info{};
    std::strcpy(info.szAddress, "admin@lan.test");
    std::strcpy(info.szUser, "profile");
    std::strcpy(info.szPass, "pw");
    info.bUseEMail = 1;
    // 0 stands for the corporate kind, so the profile box must open enabled and the server box
    // disabled.
    info.bUseSMTP = 0;
    ASSERT_EQ(Host()->SetEMailInfo(&info), S_OK);
    CEMailNotifyDlg dialog(nullptr);
    m_headless->PushModalScript([&](CDialog& d) {
        window::ScriptedUser u(&d);
        EXPECT_EQ(Text(d, CEMailNotifyDlg::kAddress), "admin@lan.test");
        EXPECT_EQ(Text(d, CEMailNotifyDlg::kPassword), "pw");
        EXPECT_EQ(d.IsDlgButtonChecked(CEMailNotifyDlg::kCorporate), 1u);
        EXPECT_TRUE(Enabled(d, CEMailNotifyDlg::kProfile));
        EXPECT_FALSE(Enabled(d, CEMailNotifyDlg::kServer));
        u.Check(CEMailNotifyDlg::kInternet);
        EXPECT_FALSE(Enabled(d, CEMailNotifyDlg::kProfile));
        EXPECT_FALSE(Enabled(d, CEMailNotifyDlg::kPassword));
        EXPECT_TRUE(Enabled(d, CEMailNotifyDlg::kServer));
        u.Check(CEMailNotifyDlg::kSend, false);
        for (int id : {3281, 3277, 3278, 3295, 3293, 3294})
            EXPECT_FALSE(Enabled(d, id)) << id;
        u.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Sending was unticked before Cancel, so a stored 1 shows that the change was dropped.
    EXPECT_EQ(Stored().bUseEMail, 1u);
}

class CriticalErrorsTest : public NotifyTest {
protected:
    void SetUp() override
    {
        NotifyTest::SetUp();
        // CoCreateInstance in Marks needs the error manager's class to be registered.
        ASSERT_TRUE(SUCCEEDED(hub_test::RunRegistration(hub_test::HubcorePath(), "DllRegisterServer")));
    }
    // The marks of every kind of every handler, as a fresh error manager reads them.
    std::vector<std::pair<std::string, bool>> Marks()
    {
        std::vector<std::pair<std::string, bool>> out;
        ITLErrorManager* manager = nullptr;
        // EXPECT and a null test instead of ASSERT, which cannot be used in a function that
        // returns a value.
        EXPECT_EQ(CoCreateInstance(CLSID_ErrorManager, nullptr, CLSCTX_INPROC_SERVER, IID_ITLErrorManager,
                                   reinterpret_cast<void**>(&manager)),
                  S_OK);
        if (!manager)
            return out;
        LONG handlers = 0;
        manager->get_HandlerCount(&handlers);
        // The registered handlers, then the monitor's own.
        for (LONG i = 0; i <= handlers; ++i) {
            ITLErrorHandler* h = nullptr;
            // The loop runs one past the count: with 2 registered handlers, 0 and 1 come from the
            // manager and 2 is the monitor's own.
            if (i == handlers) {
                h = &CRouterErrorHandler::Instance();
                // Balances the Release at the end of the loop, which treats both kinds of handler
                // alike.
                h->AddRef();
            } else {
                manager->GetHandler(i, &h);
            }
            LONG kinds = 0;
            h->get_ErrorCount(&kinds);
            for (LONG j = 0; j < kinds; ++j) {
                BSTR name = nullptr;
                BOOL critical = FALSE;
                h->GetErrorName(j, &name);
                h->GetCritical(j, &critical);
                out.emplace_back(platform::BstrToUtf8(name), critical != FALSE);
                // The name belongs to the caller, by the COM rule for returned strings, and is
                // freed after its copy is made.
                SysFreeString(name);
            }
            h->Release();
        }
        manager->Release();
        return out;
    }
    // Runs the dialog: the rows it shows, then flips the given rows and ends with button.
    std::vector<std::pair<std::string, bool>> Run(const std::vector<int>& flip, int button)
    {
        std::vector<std::pair<std::string, bool>> rows;
        CCriticalErrorsDlg dialog(nullptr);
        m_headless->PushModalScript([&](CDialog& d) {
            auto& list = static_cast<CCriticalErrorsDlg&>(d).List();
            for (int r = 0; r < list.GetCount(); ++r) {
                CString text;
                list.GetText(r, text);
                rows.emplace_back(text.GetString(), list.GetCheck(r) == 1);
            }
            for (int r : flip)
                list.SetCheck(r, list.GetCheck(r) == 1 ? 0 : 1);
            window::ScriptedUser(&d).Click(button);
        });
        EXPECT_EQ(dialog.DoModal(), button);
        return rows;
    }
};

// Every kind of every handler (the monitor's own last) is a row with its mark; OK writes each row's
// mark back to its own handler and kind, Cancel writes nothing.
TEST_F(CriticalErrorsTest, MarksRoundTripThroughTheHandlers)
{
    const auto before = Marks();
    // With at least two rows, the first and the last one flipped below are different rows.
    ASSERT_GE(before.size(), 2u);
    EXPECT_EQ(Run({}, IDCANCEL), before);

    // The flips are made and then cancelled, so a new manager must still read the old marks.
    Run({0, static_cast<int>(before.size()) - 1}, IDCANCEL);
    EXPECT_EQ(Marks(), before);

    // Still equal to before although OK is pressed, since Run returns the rows as they were ahead
    // of the flips.
    EXPECT_EQ(Run({0, static_cast<int>(before.size()) - 1}, IDOK), before);
    auto expected = before;
    expected.front().second = !expected.front().second;
    expected.back().second = !expected.back().second;
    EXPECT_EQ(Marks(), expected);
    // A second dialog has to open with the flipped marks, which shows they were stored and not
    // just kept by the first.
    EXPECT_EQ(Run({}, IDOK), expected);
}

TEST_F(NotifyTest, TroubleshootingShowsBothTexts)
{
    CTroubleshootDlg dialog("The line is down.", "Check the cable.");
    std::string shown;
    m_headless->PushModalScript([&](CDialog& d) {
        shown = Text(d, CTroubleshootDlg::kText);
        window::ScriptedUser(&d).Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // One line break comes before the first text and three between the two, each as CR LF, the
    // form Windows edit boxes use.
    EXPECT_EQ(shown, "\r\nThe line is down.\r\n\r\n\r\nCheck the cable.");
}

// The main window's commands open the dialogs.
TEST_F(NotifyTest, TheMainWindowsCommandsOpenTheDialogs)
{
    ASSERT_EQ(StartMonitor(), S_OK);
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    std::vector<UINT> opened;
    for (UINT command : {ID_MON_EMAIL, ID_MON_CRITICAL_ERRORS}) {
        m_headless->PushModalScript([&](CDialog& d) {
            // The dialog is told by its kSend control; one without it is counted as the critical
            // errors dialog.
            opened.push_back(d.GetDlgItem(CEMailNotifyDlg::kSend) ? CEMailNotifyDlg::IDD : CCriticalErrorsDlg::IDD);
            window::ScriptedUser(&d).Click(IDCANCEL);
        });
        frame->SendMessage(WM_COMMAND, command, 0);
        Pump();
    }
    // Comparing the whole list checks the order too, and that each command opened one dialog and
    // no more.
    EXPECT_EQ(opened, (std::vector<UINT>{CEMailNotifyDlg::IDD, CCriticalErrorsDlg::IDD}));
}

}  // namespace
