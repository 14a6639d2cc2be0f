// The basic-rate line on the router simulator: tests with scripted calls, the primary link a test
// shuts and puts back, the channels and their call records, the monitor's wishes, and the
// switch-type detection.
#include "BRITestSupport.h"
#include "Cmdengine/QorvISDNText.h"
#include "Devstore/CallDetail.h"
#include "Devstore/CallList.h"
#include "Devstore/DataMessages.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/TestResults.h"
#include "SessionTestSupport.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

using namespace qorv_test;

namespace {

// The model in m_bri and the simulator in m_sim are the two ends of each test: the engine is
// driven between them, then the test reads what the model learned and what the router received.
// The profile only takes effect through a new simulator, so a test changes it first and then calls
// NewRouter.
class BRILine : public SessionFixture {
protected:
    // Done in the constructor because it runs before SetUp, so the interfaces are in the profile
    // when the base class sets up. Ethernet0 has to stay first: a test takes away its address by
    // index 0.
    BRILine()
    {
        m_profile.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                                {"Serial0", "WIC T1-DSU", "up", "up", "", ""},
                                {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
    }
    void SetUp() override
    {
        // The base class comes first, since the model is hung on m_root. Only the first channel
        // gets a SPID and a directory number; the number is what switch-type detection later
        // starts from.
        SessionFixture::SetUp();
        m_bri = AddBRI(m_root.get(), 0, SWITCH_5ESS);
        m_bri.ch[0]->SetSPID("01234567890101");
        m_bri.ch[0]->SetLDN("5551234");
        m_node = AddPPP(m_bri.bri, "Central");
        AddIP(m_node);
    }
    // A new router with the profile as changed, the session not yet open.
    void NewRouter()
    {
        // The old session is closed and marked as not connected before the simulator behind it is
        // replaced, so that the next login starts afresh instead of relying on a link to a router
        // that is gone.
        m_target.Disconnect();
        m_cc->SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED);
        NewSimulator();
    }
    // The interface written to the router, the session left in privileged mode.
    void Configure()
    {
        // A failing ASSERT leaves only this helper and not the calling test, which then goes on
        // with an unconfigured router.
        ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
        ASSERT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_CONFIG), S_OK);
        auto g = InterfaceGenerator(m_group, m_qorv.get(), m_bri.bri);
        ASSERT_EQ(g->Configure(&m_request, m_root.get(), &m_target), S_OK);
        ASSERT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_PRIVILEGED), S_OK);
        // Messages of the setup are dropped here, so later counts start at zero. A test that wants
        // to count messages sent by the writing itself has to do these steps on its own.
        m_listener->Clear();
    }
    CHANNEL_STATUS Status(int channel)
    {
        CHANNEL_STATUS s = CHANNEL_STATUS_UNKNOWN;
        m_bri.ch[channel]->GetChannelStatus(&s);
        return s;
    }
    AUTO_DETECT Detect()
    {
        AUTO_DETECT a = AUTO_DETECT_UNKNOWN;
        m_bri.line->GetAutoDetect(a);
        return a;
    }
    int Calls(int channel)
    {
        CCallList* list = nullptr;
        // Stays at -1 if no number could be read, which keeps a failed reading apart from an empty
        // list.
        int n = -1;
        m_bri.ch[channel]->GetCallList(&list);
        list->GetNumberOfCalls(&n);
        return n;
    }
    CCallDetail* LastCall(int channel)
    {
        CCallList* list = nullptr;
        CCallDetail* call = nullptr;
        m_bri.ch[channel]->GetCallList(&list);
        // The index counts from 0, so the last call is the number of calls less one. There must be
        // at least one, which callers check through Calls beforehand.
        list->GetCall(Calls(channel) - 1, &call);
        return call;
    }

    BRIModel m_bri;
    CPPPNode* m_node = nullptr;
};

TEST_F(BRILine, CallVerdicts)
{
    // Several causes share one verdict: an unassigned number, a host disconnect and a silent line
    // all end as a failed call. The third column is what the connection is judged by afterwards,
    // taken from the status the test stored.
    const struct {
        const char* outcome;
        CHANNEL_STATUS status;
        unsigned long judged;  // the connection test's judgement
    } cases[] = {
        {"connect", CHANNEL_STATUS_CONNECTED, devstore::kTestConnectionSuccess},
        {"busy", CHANNEL_STATUS_BUSY, MT_TEST_LINE_BUSY},
        {"rejected", CHANNEL_STATUS_CALL_REJECTED, MT_TEST_CALL_REJECTED},
        {"unassigned", CHANNEL_STATUS_CALL_FAILED, MT_TEST_CALL_FAILED},
        {"out-of-order", CHANNEL_STATUS_OUT_OF_ORDER, MT_TEST_DESTINATION_OUT_OF_ORDER},
        {"ppp-down", CHANNEL_STATUS_PPP_FAILED, MT_TEST_PPP_FAILED},
        {"lcp-timeout", CHANNEL_STATUS_LCP_TIMEOUT, MT_TEST_LCP_TIMEOUT},
        {"host-disconnect", CHANNEL_STATUS_CALL_FAILED, MT_TEST_CALL_FAILED},
        // both channels idle and nothing in the log: the call never connected
        {"silent", CHANNEL_STATUS_CALL_FAILED, MT_TEST_CALL_FAILED},
    };
    for (const auto& c : cases) {
        m_profile.isdn.calls = {c.outcome};
        NewRouter();
        // The model lives through all the rounds, so the verdict of the previous one is wiped;
        // otherwise a test that wrote nothing could pass on an old status.
        m_bri.ch[0]->SetChannelStatus(CHANNEL_STATUS_UNKNOWN);
        Configure();
        // A call that fails is still a test that ran. The answer is S_OK and the success message
        // is sent for each outcome, and what became of the call is found only in the channel
        // status.
        EXPECT_EQ(m_qorv->TestInterface(m_bri.bri, &m_request, m_root.get(), &m_target), S_OK) << c.outcome;
        EXPECT_EQ(Status(0), c.status) << c.outcome;
        unsigned long judged = 0;
        ASSERT_EQ(m_root->CheckTestResults(m_node, &judged), S_OK);
        EXPECT_EQ(judged, c.judged) << c.outcome;
        EXPECT_EQ(m_listener->Count(MT_QORV_TEST_INTERFACE_SUCCESS), 1) << c.outcome;
        // a call that connects needs no second dial and no log
        const bool connected = c.status == CHANNEL_STATUS_CONNECTED;
        // A first dial that does not connect is repeated, and the log is then read for the cause.
        // So "busy" gives two calls and one "show logging", "connect" one call and none.
        EXPECT_EQ(m_sim->CallCount(), connected ? 1 : 2) << c.outcome;
        EXPECT_EQ(ReceivedCount("show logging"), connected ? 0 : 1) << c.outcome;
        INTERFACE_STATUS up = INTERFACE_STATUS_DOWN;
        m_bri.bri->GetInterfaceStatus(&up);
        // The interface is up even after a rejected or busy call, because this speaks of the line
        // and not of the far end.
        EXPECT_EQ(up, INTERFACE_STATUS_UP);
        int attached = 0, valid = 0;
        m_bri.line->GetLineAttached(&attached);
        m_bri.sw->GetSwitchValid(&valid);
        EXPECT_EQ(attached + valid, 2);
        // logging, debugging and the route are put back
        EXPECT_EQ(ReceivedCount("undebug all"), 1) << c.outcome;
        EXPECT_EQ(ReceivedCount("logging console"), 1) << c.outcome;
        // The default route that carries the test call must be gone. The router started without
        // any logging line, so one that shows up in the configuration was left behind by the test.
        EXPECT_EQ(m_sim->RunningConfig().find("ip route 0.0.0.0"), std::string::npos) << c.outcome;
        EXPECT_EQ(m_sim->RunningConfig().find("logging"), std::string::npos) << c.outcome << m_sim->RunningConfig();
    }
}

// The owner's own logging is what the test puts back, exactly.
TEST_F(BRILine, TheTestPutsBackTheLoggingTheRouterHeld)
{
    // One owner has a buffer with a level, the other has the console switched off and a smaller
    // buffer, so both a setting and a negated setting have to come back word for word.
    const std::vector<std::string> owners[] = {{"logging buffered 16384 informational"},
                                               {"no logging console", "logging buffered 4096"}};
    for (const auto& lines : owners) {
        NewRouter();
        // Placed straight into the simulator's configuration after NewRouter, which would have
        // thrown them away, and before the test begins, so they count as what the router held.
        for (const std::string& line : lines)
            m_sim->ConfigLine("", line);
        Configure();
        EXPECT_EQ(m_qorv->TestInterface(m_bri.bri, &m_request, m_root.get(), &m_target), S_OK);
        std::vector<std::string> logging;
        std::istringstream config(m_sim->RunningConfig());
        for (std::string line; std::getline(config, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Looks for the word anywhere in the line, so "no logging console" is collected too.
            if (line.find("logging") != std::string::npos)
                logging.push_back(line);
        }
        std::vector<std::string> held = lines;
        // Both sides are sorted because only the set of lines matters, not where the router lists
        // them. An extra, missing or doubled line still makes the vectors differ.
        std::sort(held.begin(), held.end());
        std::sort(logging.begin(), logging.end());
        EXPECT_EQ(logging, held) << m_sim->RunningConfig();
    }
}

TEST_F(BRILine, LineThatIsNotReadyPlacesNoCall)
{
    // NI1 with a SPID on each channel, of which the router accepts only the first. One invalid
    // SPID is enough to hold the call back, yet the test itself still answers S_OK.
    m_profile.isdn.spid2Valid = false;
    NewRouter();
    m_bri.sw->SetSwitchType(SWITCH_NI1);
    m_bri.ch[1]->SetSPID("01234567890102");
    Configure();
    ASSERT_EQ(m_qorv->TestInterface(m_bri.bri, &m_request, m_root.get(), &m_target), S_OK);
    SPID_STATUS s1 = SPID_STATUS_UNKNOWN, s2 = SPID_STATUS_UNKNOWN;
    m_bri.ch[0]->GetSPIDStatus(&s1);
    m_bri.ch[1]->GetSPIDStatus(&s2);
    EXPECT_EQ(s1, SPID_STATUS_VALID);
    EXPECT_EQ(s2, SPID_STATUS_INVALID);
    EXPECT_EQ(m_sim->CallCount(), 0);

    // a NET3 line calls even when layer 1 is not reported active
    m_profile.isdnActive = false;
    // The second SPID is still refused in this round, so the NET3 line is seen to call in spite of
    // that as well as of the inactive layer 1.
    NewRouter();
    m_bri.sw->SetSwitchType(SWITCH_NET3);
    Configure();
    ASSERT_EQ(m_qorv->TestInterface(m_bri.bri, &m_request, m_root.get(), &m_target), S_OK);
    EXPECT_GE(m_sim->CallCount(), 1);
    INTERFACE_STATUS status = INTERFACE_STATUS_UP;
    m_bri.bri->GetInterfaceStatus(&status);
    // Placing a call does not make the line count as up: the status follows the layer 1 report. It
    // starts as UP here so that DOWN must have been read.
    EXPECT_EQ(status, INTERFACE_STATUS_DOWN);
}

TEST_F(BRILine, RouterWithoutIPIsNotReaddressed)
{
    // Takes the address away from Ethernet0, the first interface in the profile.
    m_profile.interfaces[0].address.clear();
    m_profile.interfaces[0].mask.clear();
    NewRouter();
    Configure();
    ASSERT_EQ(m_qorv->TestInterface(m_bri.bri, &m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(Status(0), CHANNEL_STATUS_CALL_FAILED);
    EXPECT_EQ(Status(1), CHANNEL_STATUS_CALL_FAILED);
    // The test must not give the router an address or shut its Ethernet to get a call out. It
    // sends its one ping, and both channels are then marked as failed.
    EXPECT_EQ(ReceivedCount("interface ethernet 0"), 0);
    EXPECT_EQ(RunningBlock("interface Ethernet0").find("shutdown"), std::string::npos);
    EXPECT_EQ(ReceivedCount("ping 192.0.2.1"), 1);
}

// The primary link that the basic-rate line backs up: a Frame Relay connection on Serial0.
class BRIBackup : public BRILine {
protected:
    void SetUp() override
    {
        // The base class first, because the Frame Relay node is pointed at m_bri.bri.
        BRILine::SetUp();
        CInterface* serial = AddInterface(m_root.get(), INTERFACE_SERIAL, 0);
        CLayer2Node* fr = AddNode(serial, LAYER_2_FRAME_RELAY, DEST_RCN);
        ASSERT_EQ(fr->SetBackupInterface(m_bri.bri), S_OK);
        // The delays 5 and 60 return in the restored line "backup delay 5 60", up before down.
        fr->SetDelayBackupUp(5);
        fr->SetDelayBackupDown(60);
        // Leaves the router in privileged mode, where "configure terminal" below is accepted. It
        // also means that tests in this class start with the interface already written.
        Configure();
        // the backup as the serial generator leaves it on the router
        auto sub = [&](const char* line) {
            // Answers are read but not judged here. Whether the backup really stands is checked
            // with BackupSet.
            char reply[1024] = "";
            m_target.Send(line, reply, sizeof reply);
        };
        sub("configure terminal\r\n");
        // The backup belongs to the subinterface 0.1, while shutting and opening is done on serial
        // 0 itself. That is why the expected lines below switch between the two.
        sub("interface serial 0.1\r\n");
        sub(" backup interface dialer 1\r\n");
        sub("end\r\n");
    }
    bool PrimaryUp() const { return RunningBlock("interface Serial0").find(" shutdown") == std::string::npos; }
    bool BackupSet() const { return RunningBlock("interface Serial0.1").find(" backup interface dialer 1") != std::string::npos; }
};

TEST_F(BRIBackup, TestShutsThePrimaryAndPutsItBack)
{
    ASSERT_TRUE(BackupSet());
    ASSERT_EQ(m_qorv->TestInterface(m_bri.bri, &m_request, m_root.get(), &m_target), S_OK);
    // Kept in a local vector so that the iterators of both searches belong to one object.
    const auto lines = m_sim->ReceivedLines();
    // The search wants these lines one after another with nothing between. The backup is taken off
    // before the shutdown: an interface that serves as a backup is held in standby and follows the
    // primary, and the test wants the line to itself.
    const std::vector<std::string> removal = {"interface serial 0.1", "no backup interface dialer 1", "interface serial 0",
                                              "shutdown", "end"};
    EXPECT_NE(std::search(lines.begin(), lines.end(), removal.begin(), removal.end()), lines.end());
    // The mirror image: the delays and the backup are put back first, and the primary is opened
    // last.
    const std::vector<std::string> restore = {"interface serial 0.1", "backup delay 5 60", "backup interface dialer 1",
                                              "interface serial 0", "no shutdown", "end"};
    EXPECT_NE(std::search(lines.begin(), lines.end(), restore.begin(), restore.end()), lines.end());
    EXPECT_TRUE(PrimaryUp());
    EXPECT_TRUE(BackupSet());
}

TEST_F(BRIBackup, TestCancelledHalfWayLeavesThePrimaryUp)
{
    // the request is cancelled while the router reports the line's status
    m_sim->AddCommand({routersim::Mode::Privileged}, "show isdn LINE", [this](routersim::Context& c, const std::vector<std::string>&) {
        m_request.Shutdown();
        c.Print("ISDN BRI0 interface\n    Layer 1 Status:\n        ACTIVE\n");
    });
    // a cancelled test is put back like a finished one and answers what the restore answered
    EXPECT_EQ(m_qorv->TestInterface(m_bri.bri, &m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_sim->CallCount(), 0);
    EXPECT_TRUE(PrimaryUp()) << m_sim->RunningConfig();
    EXPECT_TRUE(BackupSet()) << m_sim->RunningConfig();
    // The session has to outlive the cancelling, since the restore is sent over it.
    EXPECT_EQ(m_target.IsConnected(), S_OK);
}

TEST_F(BRIBackup, LostSessionIsAFailedTest)
{
    // Drops the session at the same command at which the previous test cancels. Here nothing can
    // be put back, so the answer is a failure and the fail message names the interface.
    m_sim->AddCommand({routersim::Mode::Privileged}, "show isdn LINE", [](routersim::Context& c, const std::vector<std::string>&) {
        c.Drop();
    });
    EXPECT_TRUE(FAILED(m_qorv->TestInterface(m_bri.bri, &m_request, m_root.get(), &m_target)));
    EXPECT_EQ(m_listener->LastParam(MT_QORV_TEST_INTERFACE_FAIL), reinterpret_cast<LPARAM>(m_bri.bri));
    EXPECT_EQ(m_listener->Count(MT_QORV_TEST_INTERFACE_SUCCESS), 0);
    // A closed session is reported as S_FALSE, which is not a failure code, so FAILED would not
    // notice it.
    EXPECT_EQ(m_target.IsConnected(), S_FALSE);
}

TEST_F(BRILine, CallRecordsFollowTheDialerState)
{
    m_profile.trafficPerShow = 7;
    NewRouter();
    Configure();
    // One call is one pass of the monitor. Call records are made from the difference between two
    // passes, so each change of state needs a pass of its own to be seen.
    auto keep = [&] { return m_qorv->KeepInterfaceCurrent(m_bri.bri, &m_request, m_root.get(), &m_target); };
    ASSERT_EQ(keep(), S_OK);
    EXPECT_EQ(Status(0), CHANNEL_STATUS_IDLE);
    EXPECT_EQ(Calls(0), 0);

    // "multilink member" counts as a connected channel. The first pass that sees it opens a call
    // record; the next one sees the same state and must not add another.
    m_sim->SetChannelState("BRI0:1", "multilink member");
    ASSERT_EQ(keep(), S_OK);
    int before = 0, after = 0;
    m_bri.bri->GetPacketsIn(&before);
    ASSERT_EQ(keep(), S_OK);
    m_bri.bri->GetPacketsIn(&after);
    EXPECT_EQ(Status(0), CHANNEL_STATUS_CONNECTED);
    ASSERT_EQ(Calls(0), 1);
    EXPECT_EQ(m_listener->Count(MT_DATA_CALL_LIST_CALL_ADDED), 1);
    // the connected channel's counters move
    EXPECT_GT(before, 0);
    // Two readings of a connected channel. The first is already above zero and the second higher,
    // since the simulator adds traffic with each show.
    EXPECT_GT(after, before);
    INTERFACE_STATUS status = INTERFACE_STATUS_DOWN;
    m_bri.bri->GetInterfaceStatus(&status);
    EXPECT_EQ(status, INTERFACE_STATUS_UP);

    m_sim->SetChannelState("BRI0:1", "idle");
    ASSERT_EQ(keep(), S_OK);
    EXPECT_EQ(Status(0), CHANNEL_STATUS_IDLE);
    CTime start, end;
    ASSERT_EQ(LastCall(0)->GetStart(start), S_OK);
    ASSERT_EQ(LastCall(0)->GetEnd(end), S_OK);
    // CTime counts whole seconds, and the call may begin and end within the same one, so equal
    // times are allowed.
    EXPECT_GE(end.GetTime(), start.GetTime());

    // a call that drops to the physical layer ends too
    m_sim->SetChannelState("BRI0:2", "data link layer up");
    ASSERT_EQ(keep(), S_OK);
    m_sim->SetChannelState("BRI0:2", "physical layer up");
    ASSERT_EQ(keep(), S_OK);
    EXPECT_EQ(Status(1), CHANNEL_STATUS_PHYSICAL_UP);
    ASSERT_EQ(Calls(1), 1);
    EXPECT_EQ(LastCall(1)->GetEnd(end), S_OK);
    // One message for each channel's call. Ending a call adds none.
    EXPECT_EQ(m_listener->Count(MT_DATA_CALL_LIST_CALL_ADDED), 2);
}

// A line state the router refuses to show is no line gone down: the reading fails, the line and
// the interface keep what was last read, and the session stays. The same while another thread's
// run holds the session's refusal stop (the monitor reads several things at once).
TEST_F(BRILine, ARefusedLineStateIsNoLineDown)
{
    Configure();
    auto keep = [&] { return m_qorv->KeepInterfaceCurrent(m_bri.bri, &m_request, m_root.get(), &m_target); };
    // A good pass comes first, so there is an UP to be kept. The command is replaced only after it
    // and then refuses each time it is sent.
    ASSERT_EQ(keep(), S_OK);
    INTERFACE_STATUS status = INTERFACE_STATUS_DOWN;
    m_bri.bri->GetInterfaceStatus(&status);
    ASSERT_EQ(status, INTERFACE_STATUS_UP);
    m_sim->AddCommand({routersim::Mode::Privileged}, "show isdn LINE",
                      [](routersim::Context& c, const std::vector<std::string>&) { c.Invalid(1); });
    for (bool otherRun : {false, true}) {
        SCOPED_TRACE(otherRun ? "beside another run" : "alone");
        std::mutex lock;
        std::condition_variable changed;
        bool holding = false, done = false;
        std::thread other;
        if (otherRun) {
            other = std::thread([&] {
                // Holds the stop on the same target for as long as this thread runs. The wait
                // below gives up the mutex while it sleeps, so the main thread can go on with its
                // own reading.
                CRefusalStop run(&m_target);
                std::unique_lock<std::mutex> hold(lock);
                holding = true;
                changed.notify_all();
                changed.wait(hold, [&] { return done; });
            });
            std::unique_lock<std::mutex> hold(lock);
            // Waits for the flag and not just for the signal, so it does not matter if the other
            // thread was there first. Without it the reading could run before the stop is held and
            // test nothing new.
            changed.wait(hold, [&] { return holding; });
        }
        // An EXPECT on purpose of the thread: leaving the test here by ASSERT would destroy a
        // thread that is still joinable, which ends the whole program.
        EXPECT_EQ(keep(), CMDTARGET_E_REFUSED);
        if (otherRun) {
            {
                // The flag is set under the mutex and the lock is given back before the signal, so
                // the woken thread can take it at once. The join must come before the mutex and
                // flags go out of scope, as the thread uses them by reference.
                std::lock_guard<std::mutex> hold(lock);
                done = true;
            }
            changed.notify_all();
            other.join();
        }
        m_bri.bri->GetInterfaceStatus(&status);
        EXPECT_EQ(status, INTERFACE_STATUS_UP);
        EXPECT_EQ(m_target.IsConnected(), S_OK);
    }
}

TEST_F(BRILine, EveryWishOfTheMonitorIsCarriedOut)
{
    WriteAdmin("ISDNCallAddress=198.51.100.7\r\n");
    Configure();
    // The first channel holds both wishes at once. Neither may swallow the other, and the second
    // channel's disconnect must not be skipped because the first was served.
    m_bri.ch[0]->SetDesireDisconnectChannel(1);
    m_bri.ch[1]->SetDesireDisconnectChannel(1);
    m_bri.ch[0]->SetDesireConnectChannel(1);
    ASSERT_EQ(m_qorv->KeepInterfaceCurrent(m_bri.bri, &m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(ReceivedCount("clear interface bri 0:1"), 1);
    EXPECT_EQ(ReceivedCount("clear interface bri 0:2"), 1);
    EXPECT_EQ(ReceivedCount("ping 198.51.100.7"), 1);
    // Starts at 1 so that the first reading has to write its 0. A wish left standing would be
    // carried out again on the next pass.
    int wish = 1;
    for (CChannel* ch : m_bri.ch) {
        ch->GetDesireDisconnectChannel(&wish);
        EXPECT_EQ(wish, 0);
        ch->GetDesireConnectChannel(&wish);
        EXPECT_EQ(wish, 0);
    }
    // the ping placed a call that the refresh saw come up
    EXPECT_EQ(Status(0), CHANNEL_STATUS_CONNECTED);
}

TEST_F(BRILine, DetectionStartsRetriesChecksAndFinds)
{
    // The router turns detection away twice and then starts it, which is why three "isdn
    // autodetect" lines are expected.
    m_profile.isdn.detectNotActive = 2;
    m_profile.isdn.detectSwitch = "basic-ni";
    m_profile.isdn.detectSpid1 = "01555123400";
    NewRouter();
    m_bri.line->SetAutoDetect(AUTO_DETECT_ON);
    Configure();
    EXPECT_EQ(Detect(), AUTO_DETECT_RUNNING);
    EXPECT_EQ(ReceivedCount("isdn autodetect"), 3);
    // SPID 0 with the directory number is what detection starts from. A 0 that is still there at
    // the end means that no SPID was found.
    EXPECT_EQ(ReceivedCount("isdn spid1 0 5551234"), 1);
    EXPECT_EQ(ReceivedCount("interface dialer 1"), 0);   // nothing else is written meanwhile

    m_listener->Clear();
    // The first pass finds the router still at work and leaves the state running. The second one
    // gets the answer, and only then are the switch type and the SPID taken into the model and the
    // message sent.
    ASSERT_EQ(m_qorv->KeepInterfaceCurrent(m_bri.bri, &m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(Detect(), AUTO_DETECT_RUNNING);
    EXPECT_EQ(m_listener->Count(MT_QORV_BRI_INTERFACE_AUTO_DETECTED), 0);
    ASSERT_EQ(m_qorv->KeepInterfaceCurrent(m_bri.bri, &m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(Detect(), AUTO_DETECT_DONE);
    EXPECT_EQ(m_listener->Count(MT_QORV_BRI_INTERFACE_AUTO_DETECTED), 1);
    SWITCH_TYPE type = SWITCH_UNKNOWN;
    m_bri.sw->GetSwitchType(&type);
    EXPECT_EQ(type, SWITCH_NI1);
    char spid[32] = "";
    m_bri.ch[0]->GetSPID(spid, sizeof spid);
    EXPECT_STREQ(spid, "01555123400");
}

TEST_F(BRILine, DetectionThatNeverStartsIsWithdrawn)
{
    // With -1 the router never starts detecting. The engine gives up after five tries and takes
    // each one back with a "no isdn autodetect".
    m_profile.isdn.detectNotActive = -1;
    NewRouter();
    m_bri.line->SetAutoDetect(AUTO_DETECT_ON);
    // Done step by step instead of through Configure, which would clear the listener and with it
    // the messages counted below.
    ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
    ASSERT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_CONFIG), S_OK);
    auto g = InterfaceGenerator(m_group, m_qorv.get(), m_bri.bri);
    ASSERT_EQ(g->Configure(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(ReceivedCount("isdn autodetect"), 5);
    EXPECT_EQ(ReceivedCount("no isdn autodetect"), 5);
    EXPECT_EQ(ReceivedCount("no isdn switch-type"), 1);
    EXPECT_EQ(Detect(), AUTO_DETECT_FAILED);
    // The message that ends a detection is sent for a failure too, so a listener has to look at
    // the state to tell the two apart.
    EXPECT_EQ(m_listener->Count(MT_QORV_BRI_INTERFACE_AUTO_DETECTED), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_BRI_INTERFACE_AUTO_DETECTING), 0);
}

TEST_F(BRILine, DetectionStopsOrWaitsForANumber)
{
    ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
    ASSERT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_CONFIG), S_OK);
    auto g = InterfaceGenerator(m_group, m_qorv.get(), m_bri.bri);

    // The generator is used for both halves. A wish to stop sends one "no isdn autodetect" and
    // ends in OFF.
    m_bri.line->SetAutoDetect(AUTO_DETECT_STOP);
    ASSERT_EQ(g->Configure(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(Detect(), AUTO_DETECT_OFF);
    EXPECT_EQ(ReceivedCount("no isdn autodetect"), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_BRI_INTERFACE_AUTO_DETECTED), 1);

    // without a directory number there is nothing to detect with
    m_bri.ch[0]->SetLDN("");
    m_bri.line->SetAutoDetect(AUTO_DETECT_ON);
    ASSERT_EQ(g->Configure(&m_request, m_root.get(), &m_target), S_OK);
    // The wish stays ON instead of failing, so it can still be carried out once a number is known.
    // The end message is sent all the same, making two with the one from the stop.
    EXPECT_EQ(Detect(), AUTO_DETECT_ON);
    EXPECT_EQ(ReceivedCount("isdn autodetect"), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_BRI_INTERFACE_AUTO_DETECTED), 2);
}

TEST_F(BRILine, DetectionResultFromTheRunningConfiguration)
{
    // A found SPID is taken over, and a 5ESS line without one is done with its SPID emptied. A
    // SPID of 0, or one with a character such as | in it, fails and leaves the old type and SPID
    // alone. A switch type of basic-net3 keeps detection running.
    const struct {
        const char* block;
        AUTO_DETECT state;
        SWITCH_TYPE type;
        const char* spid;
    } cases[] = {
        {" isdn switch-type basic-ni\r\n isdn spid1 0 5551234\r\n", AUTO_DETECT_FAILED, SWITCH_5ESS, "01234567890101"},
        {" isdn switch-type basic-ni\r\n isdn spid1 01234567890109 5551234\r\n", AUTO_DETECT_DONE, SWITCH_NI1, "01234567890109"},
        {" isdn switch-type basic-5ess\r\n", AUTO_DETECT_DONE, SWITCH_5ESS, ""},
        {" isdn switch-type basic-5ess\r\n isdn spid1 0\r\n", AUTO_DETECT_FAILED, SWITCH_5ESS, "01234567890101"},
        {" isdn switch-type basic-dms100\r\n isdn spid1 0123|reload 5551234\r\n", AUTO_DETECT_FAILED, SWITCH_5ESS,
         "01234567890101"},
        {" isdn switch-type basic-net3\r\n", AUTO_DETECT_RUNNING, SWITCH_5ESS, "01234567890101"},
        {" isdn switch-type basic-ni", AUTO_DETECT_RUNNING, SWITCH_5ESS, "01234567890101"},
    };
    // Built directly, without the factory or a session, since the result is read from a text. The
    // interface must be set first, because that is where the findings are stored.
    CQorvBRIInterface g(m_group, m_qorv.get());
    g.SetInterface(m_bri.bri);
    for (const auto& c : cases) {
        // The three values are reset in each round, so that "left alone" can be told from "written
        // with the same value" of an earlier case.
        m_bri.line->SetAutoDetect(AUTO_DETECT_RUNNING);
        m_bri.sw->SetSwitchType(SWITCH_5ESS);
        m_bri.ch[0]->SetSPID("01234567890101");
        // The last case has no line end of its own, so the "!" joins it and the type reads
        // "basic-ni!". That is not a complete known name, and detection goes on running.
        const std::string config = std::string("!\r\ninterface BRI0\r\n no ip address\r\n") + c.block + "!\r\nend\r\n";
        EXPECT_EQ(g.ReadAutoDetectResult(config.c_str()), S_OK);
        EXPECT_EQ(Detect(), c.state) << c.block;
        SWITCH_TYPE type = SWITCH_UNKNOWN;
        m_bri.sw->GetSwitchType(&type);
        EXPECT_EQ(type, c.type) << c.block;
        char spid[32] = "";
        m_bri.ch[0]->GetSPID(spid, sizeof spid);
        EXPECT_STREQ(spid, c.spid) << c.block;
    }
    // One message for each reading, including those that leave the state at running.
    EXPECT_EQ(m_listener->Count(MT_QORV_BRI_INTERFACE_AUTO_DETECTED), static_cast<int>(std::size(cases)));
}

TEST_F(BRILine, ConnectionTestOnAnOldRouterPlacesNoCall)
{
    m_profile.version = "11.2(4)";
    NewRouter();
    ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
    // The version is read before the test, which on this router must end without a call: both
    // channels are marked as not tested, no address or ping is sent, and the connection still gets
    // its success message.
    ASSERT_EQ(m_qorv->QueryVersion(&m_request, m_root.get(), &m_target, nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(m_qorv->TestConnection(m_node, &m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(Status(0), CHANNEL_STATUS_NOT_TESTED);
    EXPECT_EQ(Status(1), CHANNEL_STATUS_NOT_TESTED);
    EXPECT_EQ(m_sim->CallCount(), 0);
    EXPECT_EQ(ReceivedCount("ping 192.0.2.1"), 0);
    EXPECT_EQ(ReceivedCount("ip address negotiated"), 0);
    EXPECT_EQ(m_listener->LastParam(MT_QORV_TEST_CONNECTION_SUCCESS), reinterpret_cast<LPARAM>(m_node));
}

TEST_F(BRILine, ConnectionTestCallsOverTheConnectionUnderTest)
{
    // Configure is not called first: the connection test writes the interface itself, in its test
    // form with a negotiated address.
    ASSERT_EQ(m_qorv->TestConnection(m_node, &m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(Status(0), CHANNEL_STATUS_CONNECTED);
    EXPECT_EQ(ReceivedCount("ip address negotiated"), 1);
    // The default route leads over the dialer of this connection, so the ping can only raise the
    // line under test. It is set once and removed once.
    EXPECT_EQ(ReceivedCount("ip route 0.0.0.0 0.0.0.0 dialer 1"), 1);
    EXPECT_EQ(ReceivedCount("no ip route 0.0.0.0 0.0.0.0 dialer 1"), 1);
    EXPECT_EQ(ReceivedCount("shutdown"), 1);   // the interface's own, in its first batch
    EXPECT_EQ(m_listener->LastParam(MT_QORV_TEST_CONNECTION_SUCCESS), reinterpret_cast<LPARAM>(m_node));
    EXPECT_EQ(m_listener->Count(MT_QORV_TEST_CONNECTION_FAIL), 0);
}

TEST_F(BRILine, ConnectionTestThatLosesTheSessionFails)
{
    // The status query comes after the interface has been written, so the session is lost in the
    // middle of the test. The fail message carries the connection node, where the interface test
    // carries the interface.
    m_sim->AddCommand({routersim::Mode::Privileged}, "show isdn LINE", [](routersim::Context& c, const std::vector<std::string>&) {
        c.Drop();
    });
    EXPECT_TRUE(FAILED(m_qorv->TestConnection(m_node, &m_request, m_root.get(), &m_target)));
    EXPECT_EQ(m_listener->LastParam(MT_QORV_TEST_CONNECTION_FAIL), reinterpret_cast<LPARAM>(m_node));
    EXPECT_EQ(m_listener->Count(MT_QORV_TEST_CONNECTION_SUCCESS), 0);
}

TEST_F(BRILine, ConnectionTestCancelledWhileTheLinkComesUpIsPutBack)
{
    // the request is cancelled while the interface is written in its test form
    m_sim->AddCommand({routersim::Mode::ConfigIf, routersim::Mode::ConfigOther}, "ip address negotiated",
                      [this](routersim::Context&, const std::vector<std::string>&) { m_request.Shutdown(); });
    // Unlike the interface test, which answers what its restore answered, a connection test
    // cancelled here returns E_ABORT and sends neither the success nor the fail message.
    EXPECT_EQ(m_qorv->TestConnection(m_node, &m_request, m_root.get(), &m_target), E_ABORT);
    EXPECT_EQ(m_listener->Count(MT_QORV_TEST_CONNECTION_SUCCESS), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_TEST_CONNECTION_FAIL), 0);
    EXPECT_EQ(m_sim->CallCount(), 0);
    // put back as after a finished test, from configuration mode; the logging it never changed
    // is left alone
    EXPECT_EQ(ReceivedCount("logging console"), 0);
    EXPECT_EQ(ReceivedCount("undebug all"), 1);
    EXPECT_EQ(m_sim->RunningConfig().find("logging"), std::string::npos) << m_sim->RunningConfig();
    CString refused;
    // S_FALSE means that no refused command is on record, so the restoring lines were all sent in
    // a mode that knows them.
    EXPECT_EQ(m_target.GetRefusedCommand(refused), S_FALSE) << refused;
}

TEST_F(BRILine, TimeRangeThatIsNoTimeIsNotSent)
{
    AddEnabledService(m_root.get(), SERVICE_TIMERANGEACCLIST);
    CKVTSettings* settings = nullptr;
    ASSERT_EQ(m_root->GetKVTSettings(&settings), S_OK);
    // The setter takes the text as it is, so the check has to happen where the line is built. Sent
    // unchecked, the extra words would become part of the router's command.
    ASSERT_EQ(settings->SetStartTime("08:00 weekdays 09:00"), S_OK);
    ASSERT_EQ(settings->SetEndTime("17:00"), S_OK);
    ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
    auto g = InterfaceGenerator(m_group, m_qorv.get(), m_bri.bri);
    // Refused with E_INVALIDARG before the time range is opened, so not even its header line
    // reaches the router.
    EXPECT_EQ(g->RestoreAfterTest(&m_request, m_root.get(), &m_target), E_INVALIDARG);
    EXPECT_EQ(ReceivedCount("time-range TIME"), 0);
}

TEST(ISDNText, CallVerdictFromTheLog)
{
    // Six timeout lines behind a short run of other text, so the count cannot depend on the log
    // beginning with one.
    const std::string six = std::string(6, 'x') + [] {
        std::string t;
        for (int i = 0; i < 6; ++i)
            t += "BR0:1 LCP: TIMEout: State REQsent\n";
        return t;
    }();
    // Six timeouts make the verdict and five do not, which the row cut at the last "BR0:1" shows;
    // six on a single line count as well. PPP going down matters only after it was establishing. A
    // non-ISDN destination outweighs the rejection that follows it, so the last line does not
    // simply win.
    const struct {
        std::string log;
        CHANNEL_STATUS verdict;
    } cases[] = {
        {"Cause i = 0x8091 - User busy\nCause i = 0x8095 - Call rejected\n", CHANNEL_STATUS_CALL_REJECTED},
        {"Busy\nDestination out of order\n", CHANNEL_STATUS_OUT_OF_ORDER},
        {"PPP: Phase is DOWN\nPPP: Phase is ESTABLISHING, Active Open\n", CHANNEL_STATUS_UNKNOWN},
        {"PPP: Phase is ESTABLISHING, Active Open\nPPP: Phase is DOWN\n", CHANNEL_STATUS_PPP_FAILED},
        {six, CHANNEL_STATUS_LCP_TIMEOUT},
        {six.substr(0, six.rfind("BR0:1")), CHANNEL_STATUS_UNKNOWN},
        {"LCP: TIMEout:LCP: TIMEout:LCP: TIMEout:LCP: TIMEout:LCP: TIMEout:LCP: TIMEout:", CHANNEL_STATUS_LCP_TIMEOUT},
        {"Destination address is non-ISDN\nCall rejected\n", CHANNEL_STATUS_CALL_FAILED},
        {"received HOST_DISCONNECT", CHANNEL_STATUS_CALL_FAILED},
        {"", CHANNEL_STATUS_UNKNOWN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cmdengine::ReadCallVerdict(c.log), c.verdict) << c.log;
}

} // namespace
