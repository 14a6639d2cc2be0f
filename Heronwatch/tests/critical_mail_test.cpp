// Mail on a critical error, end to end: the settings and the critical marks are made in the
// monitor's dialogs, the watched router's link goes down on the simulator, and the mail reaches an
// SMTP server on loopback.
#include "Watchcore/tests/MonitorHarness.h"

#include "Localsys/HostPC.h"
#include "Platform/Registry.h"
#include "Testing/SmtpSink.h"
#include "Heronwatch/HeronView.h"
#include "Watchcore/MonitorModule.h"
#include "Watchparts/RouterStatusPage.h"
#include "Watchparts/TechSupportPage.h"
#include "Window/ListCtrl.h"
#include "Watchcore/NotifyDlgs.h"

#include <cstring>

namespace {

class CriticalMailTest : public monitor_test::MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        ASSERT_NE(watchcore::LoadResourceModule(), nullptr);
        watchcore::UseResourceModule();
    }
    std::vector<std::string> Plugins() const override
    {
        return {"Wrenpack.so", "Heronpack.so", "libHubcore.so", "Watchcore.so", "Heronwatch.so"};
    }

    void MailSettings(bool internet, const char* address, const char* profile, const char* password,
                      const char* server)
    {
        CEMailNotifyDlg dialog(nullptr);
        m_headless->PushModalScript([&](CDialog& d) {
            window::ScriptedUser u(&d);
            u.Check(CEMailNotifyDlg::kSend, true);
            u.Check(internet ? CEMailNotifyDlg::kInternet : CEMailNotifyDlg::kCorporate);
            SetText(d, CEMailNotifyDlg::kAddress, address);
            SetText(d, CEMailNotifyDlg::kProfile, profile);
            SetText(d, CEMailNotifyDlg::kPassword, password);
            SetText(d, CEMailNotifyDlg::kServer, server);
            u.Click(IDOK);
            EXPECT_TRUE(d.ModalEnded());
        });
        dialog.DoModal();
    }
    // The stored text of a value of the monitor's settings, as it lies in the store.
    static std::string StoredValue(const char* name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, (std::string(CHostPC::kProductKey) + "\\Monitor").c_str(), 0, KEY_READ,
                         &key) != ERROR_SUCCESS)
            return {};
        char buffer[4096] = {};
        DWORD type = 0, size = sizeof buffer - 1;
        const bool read = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
                          ERROR_SUCCESS;
        RegCloseKey(key);
        return read ? std::string(buffer, size) : std::string();
    }
    // The monitor watching "Branch", a router with its LAN and a serial line up, logged in.
    void WatchBranch()
    {
        routersim::Profile p = monitor_test::RouterProfile("Branch");
        p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                        {"Serial0", "WIC T1-DSU", "up", "up", "192.168.5.1", "255.255.255.252"}};
        m_sims.push_back(std::make_unique<routersim::Simulator>(p));
        Record("Branch", m_sims.back()->StartTelnet());
        PushLogin("opsuser", "Pw0rd-xq", "En4ble-zk");
        PushProgress();
        ASSERT_EQ(StartMonitor(), S_OK);
        ASSERT_TRUE(PumpUntil([&] { return Root()->IsRouterConnected(); })) << m_waiter.Seen();
    }
    // The dialogs' settings: a corporate password kept protected, then the internet server on
    // the sink's port, and the error kind ticked as critical (read back by a second dialog).
    void MakeSettings(testpeers::SmtpSink& sink, const std::string& critical = "WAN Link Down")
    {
        // The corporate password is kept protected and reads back whole.
        MailSettings(false, "ops@lan.test", "ops", "Mail-Pw9x", "");
        const std::string stored = StoredValue("EMP");
        EXPECT_FALSE(stored.empty());
        EXPECT_EQ(stored.find("Mail-Pw9x"), std::string::npos);
        MAIL_INFO info{};
        ASSERT_EQ(Host()->GetEMailInfo(&info), S_OK);
        EXPECT_STREQ(info.szPass, "Mail-Pw9x");

        MailSettings(true, "ops@lan.test", "", "", "127.0.0.1");
        HKEY monitor = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, (std::string(CHostPC::kProductKey) + "\\Monitor").c_str(), 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &monitor, nullptr),
                  ERROR_SUCCESS);
        const DWORD port = sink.Port();
        ASSERT_EQ(RegSetValueEx(monitor, "SMTPPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), sizeof port),
                  ERROR_SUCCESS);
        RegCloseKey(monitor);

        // The kind ticked as critical; read back ticked by a new dialog.
        for (int round = 0; round < 2; ++round) {
            CCriticalErrorsDlg dialog(nullptr);
            bool found = false;
            m_headless->PushModalScript([&](CDialog& d) {
                CCheckListBox& list = static_cast<CCriticalErrorsDlg&>(d).List();
                for (int row = 0; row < list.GetCount(); ++row) {
                    CString text;
                    list.GetText(row, text);
                    text.Trim();
                    if (std::string(text.GetString()) != critical)
                        continue;
                    found = true;
                    if (round == 0)
                        list.SetCheck(row, 1);
                    else
                        EXPECT_EQ(list.GetCheck(row), 1);
                }
                window::ScriptedUser(&d).Click(round == 0 ? IDOK : IDCANCEL);
            });
            dialog.DoModal();
            ASSERT_TRUE(found);
        }
    }
};

// The settings made in the dialogs carry a mail to an SMTP server on loopback.
TEST_F(CriticalMailTest, DialogSettingsAreKeptAndCarryAMail)
{
    testpeers::SmtpSink sink;
    MakeSettings(sink);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Host()->SendMail("monitor@lan.test", "Router down", "Serial 0 is down."), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return !sink.Mails().empty(); }));
    const auto mails = sink.Mails();
    EXPECT_EQ(mails[0].to, std::vector<std::string>{"ops@lan.test"});
    EXPECT_NE(mails[0].data.find("Serial 0 is down."), std::string::npos) << mails[0].data;
}

// The watched router's link going down is logged, its mark reads critical, and the mail names the
// interface (its display name from the current resource module).
TEST_F(CriticalMailTest, ACriticalLinkDownOfTheRouterIsMailed)
{
    testpeers::SmtpSink sink;
    MakeSettings(sink);
    if (HasFatalFailure())
        return;
    WatchBranch();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(sink.Mails().empty());

    // The line is seen up by two refreshes before it goes down: that change is reported.
    auto refreshes = [&] {
        size_t n = 0;
        for (const std::string& line : m_sims[0]->ReceivedLines())
            n += line.rfind("show interface", 0) == 0 && line.find("erial") != std::string::npos ? 1 : 0;
        return n;
    };
    const size_t before = refreshes();
    ASSERT_TRUE(PumpUntil([&] {
        m_clock.Jump(1000);
        return refreshes() >= before + 2;
    }));
    Pump();
    m_sims[0]->SetInterfaceState("Serial0", "down", "down");
    ASSERT_TRUE(PumpUntil([&] {
        m_clock.Jump(1000);
        return !sink.Mails().empty();
    })) << m_waiter.Seen();
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, std::vector<std::string>{"ops@lan.test"});
    EXPECT_NE(mails[0].wire.find(" WAN Link Down "), std::string::npos) << mails[0].wire;
    EXPECT_NE(mails[0].data.find("Interface: T1 CSU/DSU 0"), std::string::npos) << mails[0].data;  // a "WIC T1-DSU" card
}

// A watched router that stops answering: once its readings have failed, the Home page shows it
// unreachable, the error log has a row, the critical "Router Unreachable" is mailed, and the user
// is asked whether to connect again (here: the login is given up, which closes the window).
TEST_F(CriticalMailTest, ARouterThatStopsAnsweringIsShownLoggedAndMailed)
{
    testpeers::SmtpSink sink;
    MakeSettings(sink, "Router Unreachable");
    if (HasFatalFailure())
        return;
    WatchBranch();
    if (HasFatalFailure())
        return;
    IMonitorChildState* child = nullptr;
    Root()->Entries()[0]->pChildState->QueryInterface(IID_IMonitorChildState, reinterpret_cast<void**>(&child));
    ASSERT_NE(child, nullptr);
    child->Release();
    auto* view = dynamic_cast<CHeronView*>(dynamic_cast<_CMonitorBaseState*>(child)->GetView());
    ASSERT_NE(view, nullptr);
    CRouterStatusPage* page = view->StatusPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->IsUnreachable());

    // What the user sees when asked to connect again: the page and its log.
    m_headless->PushMessageBoxAnswer(IDYES);  // "Connection to router lost.  Reconnect?"
    bool unreachable = false;
    std::string caption, row, details;
    m_headless->PushModalScript([&](CDialog& login) {
        window::RunUntilIdle();  // what the dialog's own loop shows before the user acts
        unreachable = page->IsUnreachable();
        caption = Text(*page, 2204);
        CListCtrl& list = page->ErrorList();
        if (list.GetItemCount() > 0) {
            row = list.GetItemText(list.GetItemCount() - 1, 1).GetString();
            details = list.GetItemText(list.GetItemCount() - 1, 2).GetString();
        }
        window::ScriptedUser(&login).Click(IDCANCEL);
    });
    m_sims[0]->SetSilent(true);
    // Its readings wait for answers that do not come; the clock passes their time-outs.
    ASSERT_TRUE(PumpUntil([&] {
        m_clock.Rush(1000);
        return Root()->Entries().empty();
    }, std::chrono::seconds(120))) << m_waiter.Seen();
    EXPECT_TRUE(unreachable);
    EXPECT_EQ(caption, "Router unreachable");
    EXPECT_EQ(row, "Router Unreachable");
    EXPECT_EQ(details.rfind("Router Name: Branch", 0), 0u) << details;  // its first line is the name
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Connection to router lost.  Reconnect?"}));
    ASSERT_TRUE(PumpUntil([&] { return !sink.Mails().empty(); }));
    const auto mails = sink.Mails();
    std::string wires;
    for (const auto& mail : mails)
        wires += mail.wire + "\n----\n";
    ASSERT_EQ(mails.size(), 1u) << wires;
    EXPECT_EQ(mails[0].to, std::vector<std::string>{"ops@lan.test"});
    EXPECT_NE(mails[0].wire.find("Router Unreachable"), std::string::npos) << mails[0].wire;
    EXPECT_NE(mails[0].data.find("Router Unreachable\r\nRouter Name: Branch"), std::string::npos) << mails[0].data;
    EXPECT_NE(mails[0].data.find("IP Address: 127.0.0.1"), std::string::npos) << mails[0].data;
}

// A router that refuses one of the monitor's readings ("% Invalid input") still answered: the
// reading fails on its own, the session stays, nothing is logged or mailed as unreachable, and the
// readings go on. The technical-support page says its text could not be read, and Refresh asks
// again on the same session.
struct RefusedReading {
    const char* pattern;  // the refused command, as the simulator matches it
    const char* sent;     // how the line the monitor sends begins
};

class RefusedReadingTest : public CriticalMailTest, public testing::WithParamInterface<RefusedReading> {};

TEST_P(RefusedReadingTest, KeepsTheSessionAndIsNoLostRouter)
{
    const RefusedReading& c = GetParam();
    const std::string notRead =
        "The technical information could not be read from the router. Press Refresh to ask again.";
    testpeers::SmtpSink sink;
    MakeSettings(sink, "Router Unreachable");
    if (HasFatalFailure())
        return;
    routersim::Profile p = monitor_test::RouterProfile("Branch");
    p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                    {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
    m_sims.push_back(std::make_unique<routersim::Simulator>(p));
    routersim::Simulator& sim = *m_sims.back();
    sim.AddCommand({routersim::Mode::Privileged}, c.pattern,
                   [](routersim::Context& ctx, const std::vector<std::string>&) { ctx.Invalid(1); });
    Record("Branch", sim.StartTelnet());
    PushLogin("opsuser", "Pw0rd-xq", "En4ble-zk");
    PushProgress();
    ASSERT_EQ(StartMonitor(), S_OK);
    auto sent = [&] {
        size_t n = 0;
        for (const std::string& line : sim.ReceivedLines())
            n += line.rfind(c.sent, 0) == 0 ? 1 : 0;
        return n;
    };
    auto view = [&]() -> CHeronView* {
        if (!Root() || Root()->Entries().empty())
            return nullptr;
        IMonitorChildState* child = nullptr;
        Root()->Entries()[0]->pChildState->QueryInterface(IID_IMonitorChildState, reinterpret_cast<void**>(&child));
        if (!child)
            return nullptr;
        child->Release();
        auto* base = dynamic_cast<_CMonitorBaseState*>(child);
        return base ? dynamic_cast<CHeronView*>(base->GetView()) : nullptr;
    };
    auto support = [&]() -> CTechSupportPage* {
        CHeronView* v = view();
        for (int i = 0; v && i < v->Strip().GetItemCount(); ++i)
            if (auto* page = dynamic_cast<CTechSupportPage*>(
                    CWnd::FromHandlePermanent(reinterpret_cast<HWND>(v->Strip().GetItemData(i)))))
                return page;
        return nullptr;
    };
    // A question, a window gone or a new session: the router was taken for lost.
    auto lost = [&] { return !m_headless->messageBoxes.empty() || !view() || sim.ConnectionCount() > 1; };
    auto told = [&] { return support() && Text(*support(), CTechSupportPage::kText) == notRead; };
    const bool tech = std::string(c.sent) == "show tech";
    // Each refused reading ended and was asked anew: three on one session (the technical-support
    // text is asked once at the start, then again by Refresh).
    ASSERT_TRUE(PumpUntil([&] {
        m_clock.Jump(1000);
        return lost() || (tech ? told() : sent() >= 3);
    })) << m_waiter.Seen();
    if (tech && !lost()) {
        // The user opens the page by its button and presses Refresh.
        CToolCtrl& strip = view()->Strip();
        for (int i = 0; i < strip.GetItemCount(); ++i) {
            CRect button;
            strip.GetItemRect(i, button);
            if (reinterpret_cast<HWND>(strip.GetItemData(i)) == support()->m_hWnd) {
                ASSERT_TRUE(window::ScriptedUser(view()).Click(&strip, button.CenterPoint()));
            }
        }
        ASSERT_TRUE(window::ScriptedUser(support()).Click(CTechSupportPage::kRefresh));
        ASSERT_TRUE(PumpUntil([&] { return lost() || (sent() == 2 && told()); }))
            << sent() << " sent; " << Text(*support(), CTechSupportPage::kText) << "; " << m_waiter.Seen();
    }
    Pump();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_EQ(sim.ConnectionCount(), 1);
    ASSERT_NE(view(), nullptr);
    EXPECT_TRUE(Root()->IsRouterConnected());
    CRouterStatusPage* status = view()->StatusPage();
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->IsUnreachable());
    std::vector<std::string> rows;
    for (int row = 0; row < status->ErrorList().GetItemCount(); ++row)
        rows.push_back(status->ErrorList().GetItemText(row, 1).GetString());
    EXPECT_EQ(rows, std::vector<std::string>{});
    EXPECT_TRUE(sink.Mails().empty());
    // The other readings go on on the same session.
    const size_t lines = sim.ReceivedLines().size();
    ASSERT_TRUE(PumpUntil([&] {
        m_clock.Jump(1000);
        return sim.ReceivedLines().size() > lines + 2;
    })) << m_waiter.Seen();
    EXPECT_EQ(sim.ConnectionCount(), 1);
    EXPECT_TRUE(m_headless->messageBoxes.empty());
}

std::string ReadingName(const testing::TestParamInfo<RefusedReading>& info)
{
    static const char* const names[] = {"TechSupport", "Interfaces", "Calls", "IsdnLine"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Readings, RefusedReadingTest,
                         testing::Values(RefusedReading{"show tech-support", "show tech"},
                                         RefusedReading{"show interfaces LINE", "show interface"},
                                         RefusedReading{"show dialer LINE", "show dialer"},
                                         RefusedReading{"show isdn LINE", "show isdn"}),
                         ReadingName);

}  // namespace
