// The monitor as a person runs it after the wizard: one router with a LAN and a basic-rate line,
// watched on the router simulator over telnet. In one run the graphs move with the router's rates,
// a call on the line shows in the call list, a critical link-down reaches an SMTP server on
// loopback, and a dropped session asks once to reconnect and reconnects with the pages kept.
#include "Watchcore/tests/MonitorHarness.h"

#include "Heronwatch/HeronView.h"
#include "Localsys/HostPC.h"
#include "Platform/Registry.h"
#include "Testing/SmtpSink.h"
#include "Watchcore/MonitorBaseState.h"
#include "Watchcore/MonitorChildFrame.h"
#include "Watchcore/MonitorModule.h"
#include "Watchparts/IsdnUsagePage.h"
#include "Watchcore/NotifyDlgs.h"
#include "Watchparts/UsagePage.h"

#include <algorithm>

namespace {

constexpr const char* kUser = "opsuser";
constexpr const char* kPassword = "Pw0rd-xq";
constexpr const char* kEnable = "En4ble-zk";
constexpr const char* kReconnect = "Connection to router lost.  Reconnect?";

class MonitorRunTest : public monitor_test::MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(watchcore::LoadResourceModule(), nullptr);
        watchcore::UseResourceModule();
    }
    std::vector<std::string> Plugins() const override
    {
        return {"Wrenpack.so", "Heronpack.so", "libHubcore.so", "Watchcore.so", "Heronwatch.so"};
    }

    // Mail to the sink on a critical error, and "WAN Link Down" marked critical, all through the
    // monitor's dialogs.
    void MailSettings(testpeers::SmtpSink& sink)
    {
        CEMailNotifyDlg mail(nullptr);
        m_headless->PushModalScript([&](CDialog& d) {
            window::ScriptedUser u(&d);
            u.Check(CEMailNotifyDlg::kSend, true);
            u.Check(CEMailNotifyDlg::kInternet);
            SetText(d, CEMailNotifyDlg::kAddress, "ops@lan.test");
            SetText(d, CEMailNotifyDlg::kServer, "127.0.0.1");
            u.Click(IDOK);
            EXPECT_TRUE(d.ModalEnded());
        });
        mail.DoModal();
        HKEY monitor = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, (std::string(CHostPC::kProductKey) + "\\Monitor").c_str(), 0,
                                 nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &monitor, nullptr),
                  ERROR_SUCCESS);
        const DWORD port = sink.Port();
        ASSERT_EQ(RegSetValueEx(monitor, "SMTPPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), sizeof port),
                  ERROR_SUCCESS);
        RegCloseKey(monitor);

        CCriticalErrorsDlg critical(nullptr);
        bool found = false;
        m_headless->PushModalScript([&](CDialog& d) {
            CCheckListBox& list = static_cast<CCriticalErrorsDlg&>(d).List();
            for (int row = 0; row < list.GetCount(); ++row) {
                CString text;
                list.GetText(row, text);
                text.Trim();
                if (std::string(text.GetString()) == "WAN Link Down") {
                    found = true;
                    list.SetCheck(row, 1);
                }
            }
            window::ScriptedUser(&d).Click(IDOK);
        });
        critical.DoModal();
        ASSERT_TRUE(found);
    }

    _CMonitorBaseState* Child()
    {
        if (!Root() || Root()->Entries().empty())
            return nullptr;
        IMonitorChildState* child = nullptr;
        Root()->Entries()[0]->pChildState->QueryInterface(IID_IMonitorChildState, reinterpret_cast<void**>(&child));
        if (child)
            child->Release();
        return dynamic_cast<_CMonitorBaseState*>(child);
    }
    CHeronView* View() { return Child() ? dynamic_cast<CHeronView*>(Child()->GetView()) : nullptr; }

    // The view's page of the given kind.
    template <typename Page>
    Page* Find()
    {
        CHeronView* view = View();
        if (!view)
            return nullptr;
        for (int i = 0; i < view->Strip().GetItemCount(); ++i)
            if (auto* page = dynamic_cast<Page*>(
                    CWnd::FromHandlePermanent(reinterpret_cast<HWND>(view->Strip().GetItemData(i)))))
                return page;
        return nullptr;
    }

    // Moves the refreshes on until done().
    bool RefreshUntil(const std::function<bool()>& done)
    {
        return PumpUntil([&] {
            m_clock.Jump(1000);
            return done();
        });
    }
    size_t Boxes(const std::string& text)
    {
        const auto texts = BoxTexts();
        return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
    }
};

TEST_F(MonitorRunTest, WatchesTheRouterGraphsCallsMailAndReconnect)
{
    testpeers::SmtpSink sink;
    MailSettings(sink);
    if (HasFatalFailure())
        return;

    routersim::Profile p = monitor_test::RouterProfile("Branch");
    p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                    {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
    m_sims.push_back(std::make_unique<routersim::Simulator>(p));
    Record("Branch", m_sims.back()->StartTelnet());
    PushLogin(kUser, kPassword, kEnable);
    PushProgress();
    ASSERT_EQ(StartMonitor(), S_OK);
    ASSERT_TRUE(PumpUntil([&] {
        return Root()->IsRouterConnected() && Find<CUsagePage>() && Find<CISDNUsageDlg>();
    })) << m_waiter.Seen();
    CHeronView* view = View();
    CUsagePage* graphs = Find<CUsagePage>();
    CISDNUsageDlg* usage = Find<CISDNUsageDlg>();
    const int pages = view->PageCount();

    // The graphs move with the router's rates, read past a log message in the middle of the listing.
    m_sims[0]->LogInOutput("show interface", 30, "%LINK-3-UPDOWN: Interface BRI0:1, changed state to up");
    ASSERT_TRUE(m_sims[0]->SetInterfaceRates("Ethernet0", 5000000, 5000000));
    const int write = graphs->LanHistory().GetWriteIndex();
    const int updates = graphs->UpdateCount();
    ASSERT_TRUE(RefreshUntil([&] {
        return graphs->UpdateCount() > updates && graphs->LanGauge().GetValue(0) > 0 &&
               graphs->LanHistory().GetWriteIndex() != write;
    })) << graphs->LanGauge().GetValue(0) << "; " << m_waiter.Seen();

    // A call on the line shows in the call list.
    CCallListCtrl& calls = usage->CallList();
    EXPECT_EQ(calls.GetItemCount(), 0);
    m_sims[0]->SetChannelState("BRI0:2", "data link layer up");
    ASSERT_TRUE(RefreshUntil([&] {
        usage->Tick();
        return calls.GetItemCount() == 1;
    })) << m_waiter.Seen();
    EXPECT_EQ(std::string(calls.GetItemText(0, 0).GetString()), "2");

    // The line going down is critical: it is mailed once.
    EXPECT_TRUE(sink.Mails().empty());
    m_sims[0]->SetIsdnActive(false);
    ASSERT_TRUE(RefreshUntil([&] { return !sink.Mails().empty(); })) << m_waiter.Seen();
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, std::vector<std::string>{"ops@lan.test"});
    EXPECT_NE(mails[0].wire.find(" WAN Link Down "), std::string::npos) << mails[0].wire;

    // The session drops in the middle of a refresh: one question, "Yes" logs in again and the
    // window keeps its pages.
    m_headless->PushMessageBoxAnswer(IDYES);
    PushLogin(kUser, kPassword, kEnable);
    PushProgress();
    const int sessions = m_sims[0]->ConnectionCount();
    m_sims[0]->DropAtCommand("show ");
    ASSERT_TRUE(RefreshUntil([&] {
        return Boxes(kReconnect) == 1 && m_sims[0]->ConnectionCount() > sessions && Child() &&
               Child()->IsConnected();
    })) << Boxes(kReconnect) << " question(s), " << m_sims[0]->ConnectionCount() - sessions << " new session(s); "
        << m_waiter.Seen();
    Pump();
    EXPECT_EQ(Boxes(kReconnect), 1u);
    EXPECT_EQ(Root()->Entries().size(), 1u);
    EXPECT_EQ(View(), view);
    EXPECT_EQ(view->PageCount(), pages);
    EXPECT_EQ(Find<CUsagePage>(), graphs);

    // Watching goes on after the reconnection: the graphs still move.
    ASSERT_TRUE(m_sims[0]->SetInterfaceRates("Ethernet0", 1000000, 1000000));
    const int after = graphs->UpdateCount();
    ASSERT_TRUE(RefreshUntil([&] { return graphs->UpdateCount() > after; })) << m_waiter.Seen();
}

// The session goes while the monitor waits between readings: the user is asked before any new
// login, and "No" leaves the router alone (no new session at all).
TEST_F(MonitorRunTest, ASessionLostBetweenReadingsIsAskedAboutBeforeAnyNewLogin)
{
    m_sims.push_back(std::make_unique<routersim::Simulator>(monitor_test::RouterProfile("Branch")));
    Record("Branch", m_sims.back()->StartTelnet());
    PushLogin(kUser, kPassword, kEnable);
    PushProgress();
    ASSERT_EQ(StartMonitor(), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return Root()->IsRouterConnected() && Find<CUsagePage>(); })) << m_waiter.Seen();

    m_headless->PushMessageBoxAnswer(IDNO);
    const int sessions = m_sims[0]->ConnectionCount();
    m_sims[0]->DropLinks();
    ASSERT_TRUE(RefreshUntil([&] { return Boxes(kReconnect) == 1; }))
        << m_sims[0]->ConnectionCount() - sessions << " new session(s); " << m_waiter.Seen();
    ASSERT_TRUE(RefreshUntil([&] { return Root()->Entries().empty() || !Child(); })) << m_waiter.Seen();
    EXPECT_EQ(Boxes(kReconnect), 1u);
    EXPECT_EQ(m_sims[0]->ConnectionCount(), sessions);
}

}  // namespace
