// Switch-type detection through the ISDN line folder against the router simulator: the pop-up,
// its Stop button, its polls, its budget, and the reasons it hands back to the settings page.
#include "Cmdengine/QorvMessages.h"
#include "Devstore/CurrentConnection.h"
#include "Hubcore/RtrInfo.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Clock.h"
#include "Stagelink/AutoDetectingDlg.h"
#include "Stagelink/AutoDetectingPState.h"
#include "Stagelink/ISDNSettingsDlg.h"
#include "Stagelink/LinkCodes.h"
#include "Stagelink/PhonePages.h"
#include "Testing/RouterSim.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/WizardFrame.h"
#include "LinkPageTest.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

// How much faster than real time the test clock runs while the session talks to the simulator.
constexpr int kClockSpeed = 10;

using link_test::kEnd;
constexpr const char* kFolder = "SetupLayer12\\WANLayer1DSState";
constexpr const char* kLocal = "SetupLayer12\\LDNDState";
constexpr const char* kSettings = "SetupLayer12\\ISDNSettingsDState";
constexpr const char* kPopup = "SetupLayer12\\AutoDetectingPState";

routersim::Profile IsdnProfile()
{
    routersim::Profile p;
    p.hostname = "Branch";
    p.model = "WN-H";
    p.loginUser = "opsuser";
    p.loginPassword = "Pw0rd-xq";
    p.enablePassword = "En4ble-zk";
    p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                    {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
    p.isdn.detectSwitch = "basic-ni";
    p.isdn.detectSpid1 = "01555123400";
    p.isdn.detectSpid2 = "01555123500";
    p.isdn.detectPolls = 1;
    return p;
}

// A manual clock the test can hold still: while held, a thread that sleeps waits instead of moving
// it, so no tick of the frame comes however slow the machine. Once put away, it holds nobody.
class HeldClock : public platform::ManualClock {
public:
    using ManualClock::ManualClock;
    void SleepMs(uint64_t ms) override
    {
        while (m_held && platform::CurrentClock().get() == this)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ManualClock::SleepMs(ms);
    }
    void Hold(bool on) { m_held = on; }

private:
    std::atomic<bool> m_held{false};
};

class AutoDetectTest : public link_test::LinkPageTest {
protected:
    void TearDown() override
    {
        StopClock();
        m_useClock.reset();  // the harness's own clock for its end
        m_clock.reset();
        LinkPageTest::TearDown();
        m_sim.reset();
    }
    // A North American router on the simulator with an ISDN line whose local numbers are known.
    void OpenOnSimulator(const routersim::Profile& profile)
    {
        CCountry::m_strCountryName = "United States";
        m_clock = std::make_shared<HeldClock>(platform::CurrentClock()->MonotonicMs());
        m_useClock = std::make_unique<platform::ScopedClock>(m_clock);
        UsePlugin("Stagelink");
        UsePackage(page_test::Family::Wren);
        m_sim = std::make_unique<routersim::Simulator>(profile);
        RTR_INFO info;
        std::strcpy(info.szRouterName, profile.hostname.c_str());
        std::strcpy(info.szIPAddress, "127.0.0.1");
        info.dwConnectionType = CONNECTION_C_TELNET;
        info.nCOMPortNumber = 0;
        info.nTelnetPortNumber = m_sim->StartTelnet();
        info.pPackage = Package();
        ASSERT_EQ(Model().NewRouter(&info, FALSE), S_OK);
        CCurrentConnection* cc = nullptr;
        ASSERT_EQ(RouterData().GetCurrentConnection(&cc), S_OK);
        cc->SetUserName(profile.loginUser.c_str());
        cc->SetPassword(profile.loginPassword.c_str());
        cc->SetEnablePassword(profile.enablePassword.c_str());
        RouterData().AddSupportedService(SERVICE_AUTO_SPID);
        ASSERT_EQ(RouterData().AddInterface(INTERFACE_BRI, &itf), S_OK);
        itf->SetInterfaceNumber(0);  // BRI0, as the model query finds it
        ASSERT_EQ(itf->AddLayer2Node(LAYER_2_PPP, &node), S_OK);
        node->SetDestinationType(DEST_ISP);
        MoveClock();
        // The wizard reaches these pages connected to the router.
        ASSERT_EQ(Model().EstablishConnection(), E_PENDING);
        ASSERT_TRUE(SettleUntil([&] { return Model().GetOutstandingRequests() == 0; }));
        ASSERT_EQ(Model().IsConnected(), S_OK);
        ASSERT_EQ(Open(kFolder), S_OK);
    }
    // From the local numbers page through the settings page (detection checked) into the pop-up.
    void StartDetection()
    {
        ASSERT_EQ(Current(), kLocal);
        Replace(1035, "5551234");
        Replace(1036, "5551235");
        Next();
        ASSERT_EQ(Current(), kSettings);
        ASSERT_TRUE(Enabled(CISDNSettingsDlg::kAutoDetect));
        User().Check(CISDNSettingsDlg::kAutoDetect);
        // the mouse leaves the check box on its way to Next (over an empty part of the page): its
        // help shows only while it rests there
        ASSERT_TRUE(User().Hover(Page(), CPoint(1, 1)));
        Next();
        ASSERT_EQ(Current(), kPopup);
    }
    CAutoDetectingPState* Popup() { return dynamic_cast<CAutoDetectingPState*>(State(kPopup)); }
    bool StopEnabled() { return Popup()->Dialog()->GetDlgItem(CAutoDetectingDlg::kStop)->IsWindowEnabled() != FALSE; }
    AUTO_DETECT Detect()
    {
        AUTO_DETECT state = AUTO_DETECT_UNKNOWN;
        Line()->GetAutoDetect(state);
        return state;
    }
    // The frame's clock runs ten times faster than real time while the session talks to the
    // simulator.
    void MoveClock()
    {
        auto clock = std::dynamic_pointer_cast<platform::ManualClock>(platform::CurrentClock());
        ASSERT_TRUE(clock) << "the headless clock";
        m_stop = false;
        m_mover = std::thread([this, clock] {
            while (!m_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                clock->Advance(kClockSpeed * 10);
            }
        });
    }
    // The clock at real speed: the frame ticks once a second.
    void MoveClockSlowly()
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
    bool SettleUntil(const std::function<bool()>& done)
    {
        return PageTest::SettleUntil(done, std::chrono::seconds(60));
    }
    // Ticks of the frame's clock, as the frame sends them.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_GUI_TIMER, 0, 0);
        Settle();
    }

    std::shared_ptr<HeldClock> m_clock;
    std::unique_ptr<platform::ScopedClock> m_useClock;
    std::unique_ptr<routersim::Simulator> m_sim;
    std::thread m_mover;
    std::atomic<bool> m_stop{false};
};

TEST_F(AutoDetectTest, TheDetectedSwitchTypeAndSpidsReachTheSettingsPage)
{
    OpenOnSimulator(IsdnProfile());
    // The pop-up's first moments: the frame's clock stands and the router has not yet answered,
    // however long they take on a slow machine.
    StopClock();
    m_clock->Hold(true);
    m_sim->HoldAtCommand("isdn autodetect");
    StartDetection();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Settle();
    // Stop waits until the router confirms that detection runs.
    ASSERT_NE(Popup()->Dialog(), nullptr);
    EXPECT_TRUE(Popup()->Dialog()->IsWindowVisible());
    EXPECT_FALSE(StopEnabled());
    EXPECT_TRUE(Popup()->Dialog()->Busy());
    EXPECT_EQ(Popup()->PollCountdown(), CAutoDetectingPState::kPollTicks);
    CString remaining;
    Popup()->Dialog()->GetDlgItem(CAutoDetectingDlg::kRemaining)->GetWindowText(remaining);
    EXPECT_EQ(remaining.Str(), "12 Minutes, 0 Seconds Remaining");
    m_clock->Hold(false);
    MoveClock();
    m_sim->ReleaseHeld();
    ASSERT_TRUE(SettleUntil([&] { return Current() != kPopup || StopEnabled(); }));
    ASSERT_EQ(Current(), kPopup);
    EXPECT_EQ(Detect(), AUTO_DETECT_RUNNING);
    EXPECT_FALSE(Popup()->Dialog()->Busy());

    ASSERT_TRUE(SettleUntil([&] { return Current() != kPopup; })) << Popup()->PollCountdown();
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(Popup()->EndReason(), 0u);
    EXPECT_FALSE(Popup()->Dialog()->IsWindowVisible());
    EXPECT_EQ(Detect(), AUTO_DETECT_DONE);
    EXPECT_EQ(SwitchType(), SWITCH_NI1);
    EXPECT_EQ(Spid(1), "01555123400");
    EXPECT_EQ(Spid(2), "01555123500");

    // Back passes the pop-up over and shows what was found.
    Back();
    ASSERT_EQ(Current(), kSettings);
    auto* list = static_cast<CComboBox*>(Page()->GetDlgItem(CISDNSettingsDlg::kSwitchList));
    CString chosen;
    list->GetLBText(list->GetCurSel(), chosen);
    EXPECT_EQ(chosen.Str(), "National ISDN-1 (NI-1)");
    EXPECT_EQ(Text(CISDNSettingsDlg::kSpid1), "01555123400");
    EXPECT_EQ(Text(CISDNSettingsDlg::kSpid2), "01555123500");
}

TEST_F(AutoDetectTest, StopSwitchesDetectionOffAndTheSettingsPageShowsItsDefaultHelp)
{
    auto profile = IsdnProfile();
    profile.isdn.detectPolls = 100000;  // detection never finishes by itself
    OpenOnSimulator(profile);
    StartDetection();
    ASSERT_TRUE(SettleUntil([&] { return StopEnabled(); }));
    User().Click(CAutoDetectingDlg::kStop);
    EXPECT_FALSE(StopEnabled());
    EXPECT_EQ(Popup()->PollCountdown(), -1);
    // A second stop and the budget's end change nothing while detection is being switched off.
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_AUTODETECT_TIMEOUT, 0, 0);
    EXPECT_EQ(Popup()->EndReason(), MT_AUTODETECT_STOP);
    ASSERT_TRUE(SettleUntil([&] { return Current() != kPopup; }));
    EXPECT_EQ(Current(), kSettings);
    EXPECT_EQ(Detect(), AUTO_DETECT_OFF);
    EXPECT_EQ(Page()->ShownRtfID(), 8000);
    // and keeps it as the frame's timer ticks on past the hover delay (the mouse rests elsewhere)
    for (int i = 0; i < 5; ++i)
        Page()->SendMessage(WM_FRAME_TIMER, 0, 0);
    EXPECT_EQ(Page()->ShownRtfID(), 8000);
    BOOL checked = TRUE;
    static_cast<CISDNSettingsDlg*>(Page())->GetAutoDetect(&checked);
    EXPECT_FALSE(checked);
    EXPECT_FALSE(Shown(CISDNSettingsDlg::kAutoIndicator));
    // A late message of the ended run reaches nobody that acts on it.
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_QORV_BRI_INTERFACE_AUTO_DETECTED, 0, 0);
    Settle();
    EXPECT_EQ(Current(), kSettings);
}

TEST_F(AutoDetectTest, TheEndOfTheBudgetStopsDetectionAndMarksTheCheckBox)
{
    auto profile = IsdnProfile();
    profile.isdn.detectPolls = 100000;
    OpenOnSimulator(profile);
    StopClock();  // the frame ticks once a second; the test moves the budget's time itself
    MoveClockSlowly();
    StartDetection();
    ASSERT_TRUE(SettleUntil([&] { return StopEnabled(); }));
    EXPECT_EQ(Popup()->EndReason(), 0u);
    // ticks count no time of their own
    const int before = Popup()->Dialog()->Remaining();
    for (int i = 0; i < 5; ++i)
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_GUI_TIMER, 0, 0);
    EXPECT_GE(Popup()->Dialog()->Remaining(), before - 1);
    // the budget's time passes while the ticks are held: the one late tick ends it
    m_clock->Advance(static_cast<uint64_t>(CAutoDetectingPState::kBudget) * 1000);
    Ticks(1);
    EXPECT_EQ(Popup()->EndReason(), MT_AUTODETECT_TIMEOUT);
    EXPECT_EQ(Popup()->Dialog()->Remaining(), 0);
    ASSERT_TRUE(SettleUntil([&] { return Current() != kPopup; }));
    EXPECT_EQ(Current(), kSettings);
    EXPECT_EQ(Page()->ShownRtfID(), 8005);
    EXPECT_TRUE(Shown(CISDNSettingsDlg::kAutoIndicator));
}

TEST_F(AutoDetectTest, ALineThatNeverBecomesActiveFailsAndIsHandedBack)
{
    auto profile = IsdnProfile();
    profile.isdn.detectNotActive = -1;
    OpenOnSimulator(profile);
    StartDetection();
    ASSERT_TRUE(SettleUntil([&] { return Current() != kPopup; }));
    EXPECT_EQ(Detect(), AUTO_DETECT_FAILED);
    EXPECT_EQ(Current(), kSettings);
    EXPECT_EQ(Page()->ShownRtfID(), 8005);
    EXPECT_TRUE(Shown(CISDNSettingsDlg::kAutoIndicator));
}

TEST_F(AutoDetectTest, ThePopupIsPassedOverBackwardAndWithoutDetection)
{
    OpenOnSimulator(IsdnProfile());
    ASSERT_EQ(Current(), kLocal);
    Replace(1035, "5551234");
    Next();
    ASSERT_EQ(Current(), kSettings);
    Next();  // detection not checked
    EXPECT_EQ(Current(), kEnd);
    EXPECT_EQ(Detect(), AUTO_DETECT_OFF);
    Back();
    EXPECT_EQ(Current(), kSettings);
}

}  // namespace
