// The interface generators: the command stream of each kind (read back from a ".qorv" file), and
// their tests and refreshes against the router simulator: a line protocol that goes down, a Frame
// Relay circuit that is inactive or goes away, a cable modem that never comes online.
#include "Cmdengine/QorvCableInterface.h"
#include "Devstore/CSUDSUInterface.h"
#include "Devstore/CableInterface.h"
#include "Devstore/E1Interface.h"
#include "Devstore/FrameRelayNode.h"
#include "Devstore/PPPNode.h"
#include "Devstore/T1Interface.h"
#include "GeneratorTestSupport.h"
#include "SessionTestSupport.h"

using namespace qorv_test;

namespace {

// What the PPP connection of a fresh node sends (no numbers, no credentials, multilink on).
constexpr const char* kPPPNode = " encapsulation ppp\r\n ppp multilink\r\n dialer load-threshold 10 either\r\n";

// Reads back, as text, the commands that a generator sends to a file. The session object is needed
// to build a generator but is never logged in.
class InterfaceStreams : public ModelFixture {
protected:
    std::string Path() const { return Cwd() + "/itf.qorv"; }
    // Builds a new generator for each call, so no flag is carried over from the call before. In
    // test mode layer 3 is skipped, which is also what makes a PPP connection send the user line
    // of the far end.
    std::string Configure(CInterface* itf, HRESULT* hr = nullptr, bool testMode = false)
    {
        auto g = InterfaceGenerator(m_group, &m_session, itf);
        if (testMode)
            g->SkipLayer3Nodes();
        return WrittenBy(Path(), [&](CCommandTarget* t) { return g->Configure(&m_request, m_root.get(), t); }, hr);
    }
    // The cast must succeed because the node was just added as Frame Relay. A DLCI is set each
    // time, as it goes into the circuit's "interface-dlci" line.
    CFrameRelayNode* FrameRelay(CInterface* itf, int dlci, DEST_TYPE destination = DEST_NONE)
    {
        auto* fr = dynamic_cast<CFrameRelayNode*>(AddNode(itf, LAYER_2_FRAME_RELAY, destination));
        fr->SetDLCI(dlci);
        return fr;
    }
    static CSwitch* LineSwitch(CInterface* itf)
    {
        // Both kinds hand out their line by this common type. An interface that is not an E1 is
        // taken to be a T1 without a further check, so call this for those two kinds only.
        CT1E1Line* line = nullptr;
        if (auto* e1 = dynamic_cast<CE1Interface*>(itf))
            e1->GetE1Line(&line);
        else
            dynamic_cast<CT1Interface*>(itf)->GetT1Line(&line);
        CSwitch* sw = nullptr;
        line->GetSwitch(&sw);
        return sw;
    }

    CAsyncObject m_request{1, nullptr, nullptr, 0};
    CQorv m_session{0};
};

TEST_F(InterfaceStreams, EachKindsStream)
{
    CRouterData* root = m_root.get();
    // The interfaces are built by functions and not in the table itself, so each is added just
    // before it is configured. A message of 0 means that none is looked for.
    const struct {
        const char* what;
        std::function<CInterface*()> build;
        std::string stream;
        DWORD message;
    } cases[] = {
        {"Ethernet with a connection",
         [&] {
             // A connection is what brings an interface up: here the stream has "no shutdown",
             // while the same kind without a connection gets "shutdown".
             CInterface* i = AddInterface(root, INTERFACE_ETHERNET, 0);
             AddIP(AddNode(i, LAYER_2_ETHERNET), "10.0.0.1", "255.255.255.0");
             return i;
         },
         "interface ethernet 0\r\n keepalive\r\n no shutdown\r\n ip address 10.0.0.1 255.255.255.0\r\n",
         MT_QORV_ETHERNET_INTERFACE_CONFIGURED},
        {"Ethernet in a slot without connections", [&] { return AddInterface(root, INTERFACE_ETHERNET, 1, 2); },
         "interface ethernet 1/2\r\n keepalive\r\n shutdown\r\n", MT_QORV_ETHERNET_INTERFACE_CONFIGURED},
        {"CSU/DSU without connections", [&] { return AddInterface(root, INTERFACE_CSUDSU, 0); },
         "interface serial 0\r\n shutdown\r\n", MT_QORV_CSUDSU_INTERFACE_CONFIGURED},
        {"CSU/DSU with PPP, clock unknown",
         [&] {
             // The clock source is left unset, and no clock line is written for it. "no shutdown"
             // comes twice: once for the interface itself and once after the commands of the
             // connection.
             CInterface* i = AddInterface(root, INTERFACE_CSUDSU, 0);
             AddNode(i, LAYER_2_PPP);
             return i;
         },
         std::string("interface serial 0\r\n encapsulation ppp\r\n no shutdown\r\n") + kPPPNode + " no shutdown\r\n",
         MT_QORV_CSUDSU_INTERFACE_CONFIGURED},
        {"CSU/DSU with Frame Relay and the internal clock",
         [&] {
             CInterface* i = AddInterface(root, INTERFACE_CSUDSU, 0);
             dynamic_cast<CCSUDSUInterface*>(i)->SetClockSource(CLOCK_SOURCE_INTERNAL);
             // The address belongs to the circuit, so it follows the line of subinterface 0.1. The
             // encapsulation and the clock stay with the physical interface above it.
             AddIP(FrameRelay(i, 16, DEST_RCN), "10.1.1.1", "255.255.255.252");
             return i;
         },
         "interface serial 0\r\n encapsulation frame-relay\r\n frame-relay intf-type dte\r\n clock source internal\r\n"
         " no shutdown\r\n\r\ninterface serial 0.1 point-to-point\r\n description RCN\r\n"
         " frame-relay interface-dlci 16\r\n ip address 10.1.1.1 255.255.255.252\r\n no shutdown\r\n",
         MT_QORV_CSUDSU_INTERFACE_CONFIGURED},
        {"serial with two Frame Relay circuits",
         [&] {
             // Subinterfaces are numbered by the position of the connection, counted from 1, and
             // not by the DLCI: 16 becomes 0.1 and 17 becomes 0.2. Each circuit gets its own "no
             // shutdown".
             CInterface* i = AddInterface(root, INTERFACE_SERIAL, 0);
             FrameRelay(i, 16);
             FrameRelay(i, 17, DEST_BACKUP_RCN);
             return i;
         },
         "interface serial 0\r\n encapsulation frame-relay\r\n frame-relay intf-type dte\r\n no shutdown\r\n"
         "\r\ninterface serial 0.1 point-to-point\r\n frame-relay interface-dlci 16\r\n no shutdown\r\n"
         "\r\ninterface serial 0.2 point-to-point\r\n description Backup RCN\r\n frame-relay interface-dlci 17\r\n"
         " no shutdown\r\n",
         MT_QORV_SERIAL_INTERFACE_CONFIGURED},
        {"serial in slot 0 with HDLC",
         [&] {
             // Zero is a real slot: the name is "1/0". Only an interface added without a slot is
             // written without the slash.
             CInterface* i = AddInterface(root, INTERFACE_SERIAL, 1, 0);
             AddNode(i, LAYER_2_HDLC, DEST_ISP);
             return i;
         },
         "interface serial 1/0\r\n description ISP\r\n encapsulation hdlc\r\n no shutdown\r\n",
         MT_QORV_SERIAL_INTERFACE_CONFIGURED},
        {"serial without connections", [&] { return AddInterface(root, INTERFACE_SERIAL, 2); },
         "interface serial 2\r\n shutdown\r\n", MT_QORV_SERIAL_INTERFACE_CONFIGURED},
        {"E1 in a slot with Frame Relay",
         [&] {
             // The subinterface number is added after the whole name with its slot, which gives
             // "0/1.1".
             CInterface* i = AddInterface(root, INTERFACE_E1, 0, 1);
             FrameRelay(i, 16);
             return i;
         },
         "interface serial 0/1\r\n encapsulation frame-relay\r\n frame-relay intf-type dte\r\n no shutdown\r\n"
         "\r\ninterface serial 0/1.1 point-to-point\r\n frame-relay interface-dlci 16\r\n no shutdown\r\n",
         MT_QORV_E1_INTERFACE_CONFIGURED},
        {"E1 with a switch type and no connection",
         [&] {
             CInterface* i = AddInterface(root, INTERFACE_E1, 0);
             // The switch type is written ahead of the interface line, since it is a command for
             // the router and not for the interface. It is sent even though the interface has no
             // connection and is shut down.
             LineSwitch(i)->SetSwitchType(SWITCH_NET3);
             return i;
         },
         "isdn switch-type basic-net3\r\ninterface serial 0\r\n shutdown\r\n", MT_QORV_E1_INTERFACE_CONFIGURED},
        {"T1 whose switch has no keyword, with PPP",
         [&] {
             CInterface* i = AddInterface(root, INTERFACE_T1, 0);
             // No switch type is set, so its text is empty and the stream begins with the
             // interface line.
             AddNode(i, LAYER_2_PPP);
             return i;
         },
         std::string("interface serial 0\r\n encapsulation ppp\r\n no shutdown\r\n") + kPPPNode + " no shutdown\r\n",
         MT_QORV_T1_INTERFACE_CONFIGURED},
        {"loopback", [&] { return AddInterface(root, INTERFACE_LOOPBACK, 0, 3); }, "interface loopback 0\r\n",
         MT_QORV_LOOPBACK_INTERFACE_CONFIGURED},
        {"cable modem to a file: no lease to ask for", [&] { return AddInterface(root, INTERFACE_CABLE, 0); },
         "interface cable-modem 0\r\n no keepalive\r\n shutdown\r\n", MT_QORV_CABLE_INTERFACE_CONFIGURED},
        {"group async: nothing", [&] { return AddInterface(root, INTERFACE_GROUP_ASYNC, 1); }, "", 0},
    };
    for (const auto& c : cases) {
        // Forgets the messages of earlier cases. Several cases expect the same message, and an old
        // one could otherwise answer for a missing new one.
        m_listener->Clear();
        CInterface* itf = c.build();
        // Starts as a failure, so the S_OK expected below must have come from the generator.
        HRESULT hr = E_FAIL;
        EXPECT_EQ(Configure(itf, &hr), c.stream) << c.what;
        EXPECT_EQ(hr, S_OK) << c.what;
        if (c.message) {
            // The message carries the interface it is about, so a listener can tell which one was
            // configured.
            EXPECT_EQ(m_listener->LastParam(c.message), reinterpret_cast<LPARAM>(itf)) << c.what;
        }
    }
}

TEST_F(InterfaceStreams, ConnectionTestCallsInWithTheFarEndsName)
{
    // Sets the name and secret of the far end, which must be able to log in during a connection
    // test.
    auto ppp = [&](INTERFACE_TYPE type, const char* secret) {
        CInterface* i = AddInterface(m_root.get(), type, 0);
        auto* node = dynamic_cast<CPPPNode*>(AddNode(i, LAYER_2_PPP));
        node->SetCentralName("isp-gw");
        node->SetCHAPSecret(secret);
        return i;
    };
    const std::string serial = Configure(ppp(INTERFACE_SERIAL, "Isp-Secret-7"), nullptr, true);
    // rfind with start position 0 can match only at the beginning, so this checks the prefix. The
    // user line has to stand before the interface line, as it is not an interface command.
    EXPECT_EQ(serial.rfind("username isp-gw password Isp-Secret-7\r\ninterface serial 0\r\n", 0), 0u) << serial;
    const std::string e1 = Configure(ppp(INTERFACE_E1, "Isp-Secret-7"), nullptr, true);
    EXPECT_EQ(e1.rfind("username isp-gw password Isp-Secret-7\r\ninterface serial 0\r\n encapsulation ppp\r\n", 0), 0u)
        << e1;
    // no secret, or a full configuration: no user line
    EXPECT_EQ(Configure(ppp(INTERFACE_CSUDSU, ""), nullptr, true).find("username"), std::string::npos);
    // Has a secret but is not in test mode, so the secret alone does not bring the user line.
    EXPECT_EQ(Configure(ppp(INTERFACE_T1, "Isp-Secret-7")).find("username"), std::string::npos);
}

TEST_F(InterfaceStreams, RefusedOrCancelledSendsNothing)
{
    CInterface* bad = AddInterface(m_root.get(), INTERFACE_SERIAL, 0);
    auto* node = dynamic_cast<CPPPNode*>(AddNode(bad, LAYER_2_PPP));
    node->SetCentralName("isp-gw");
    // The node itself accepts the secret. It is refused only when it would be sent, in Configure.
    ASSERT_EQ(node->SetCHAPSecret("Isp?7"), S_OK);  // "?" asks the router for help
    HRESULT hr = S_OK;
    // Nothing is written at all, not even the interface line, so the secret is checked before the
    // first command. A router is not left with half a configuration.
    EXPECT_EQ(Configure(bad, &hr, true), "");
    EXPECT_EQ(hr, E_INVALIDARG);

    // The request cannot be used after this, so the cancelled case comes last.
    m_request.Shutdown();
    for (INTERFACE_TYPE type : {INTERFACE_ETHERNET, INTERFACE_SERIAL, INTERFACE_CABLE, INTERFACE_LOOPBACK}) {
        EXPECT_EQ(Configure(AddInterface(m_root.get(), type, 5), &hr), "") << type;
        EXPECT_EQ(hr, E_ABORT) << type;
    }
}

// Tests and refreshes on the simulator.
class InterfaceChecks : public SessionFixture {
protected:
    InterfaceChecks()
    {
        // The columns are name, hardware, status, line protocol, address and mask. Classes derived
        // from this one change entries by index, 1 for Serial0 and 2 for the modem, so keep the
        // order.
        m_profile.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                                {"Serial0", "WIC T1-DSU", "up", "up", "", ""},
                                {"cable-modem0", "Cable modem", "up", "up", "24.128.10.37", "255.255.254.0"},
                                {"BRI0", "BRI with S/T interface", "up", "up", "", ""},
                                {"Loopback0", "Loopback", "up", "up", "", ""}};
        // Gives the simulator circuit 16 on Serial0.1, which the Frame Relay test asks for.
        m_profile.startupConfig = {"interface Serial0.1 point-to-point", " frame-relay interface-dlci 16"};
    }
    void SetUp() override
    {
        // The base class prepares the session and the target used in the next lines. The tests
        // start in privileged mode; those that call Configure first change to configuration mode.
        SessionFixture::SetUp();
        ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
        ASSERT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_PRIVILEGED), S_OK);
    }
    // The simulator's line protocol of Serial0 for each "show interface" in turn (then down).
    void ScriptLineProtocol(std::vector<bool> upDown)
    {
        // Shared, because the simulator keeps the handler after this function has returned. Each
        // answer takes one entry off the front.
        auto script = std::make_shared<std::vector<bool>>(std::move(upDown));
        // Replaces the simulator's own listing for every interface, not just the serial one:
        // whatever is asked for, the answer speaks of Serial0. Read other interfaces before
        // calling this.
        m_sim->AddCommand({routersim::Mode::Privileged}, "show interfaces TEXT",
                          [script](routersim::Context& c, const std::vector<std::string>&) {
                              // An empty script means down, so a generator that reads more often
                              // than the test foresees gets a different status and not a repeated
                              // good one.
                              bool up = false;
                              if (!script->empty()) {
                                  up = script->front();
                                  script->erase(script->begin());
                              }
                              c.Print(std::string("Serial0 is up, line protocol is ") + (up ? "up" : "down") +
                                      "\n  Hardware is WIC T1-DSU\n");
                          });
    }
    // A status that was never read comes back as 0.
    static int Status(CInterface* itf)
    {
        INTERFACE_STATUS s = static_cast<INTERFACE_STATUS>(0);
        itf->GetInterfaceStatus(&s);
        return s;
    }
};

TEST_F(InterfaceChecks, HdlcNeedsTheLineUpInFourReadings)
{
    CInterface* serial = AddInterface(m_root.get(), INTERFACE_SERIAL, 0);
    CLayer2Node* hdlc = AddNode(serial, LAYER_2_HDLC, DEST_ISP);
    // Set to 0 first, so the 1 expected below must come from the test.
    hdlc->SetLayer2Valid(0);
    // Exactly four good readings. A fifth would find the script empty and report the line down,
    // which the status check below would show.
    ScriptLineProtocol({true, true, true, true});
    ASSERT_EQ(Layer2Generator(m_group, hdlc)->Test(&m_request, m_root.get(), &m_target), S_OK);
    int valid = -1;
    hdlc->GetLayer2Valid(&valid);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(Status(serial), INTERFACE_STATUS_UP);
    // The encapsulation is set once and not again for each reading.
    EXPECT_EQ(ReceivedCount("encapsulation hdlc"), 1);
    EXPECT_EQ(ReceivedCount("encapsulation ppp"), 0);  // the encapsulation was known
    EXPECT_EQ(m_listener->Count(MT_QORV_VERIFYING_PPP_ENCAPSULATION), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_VERIFYING_HDLC_ENCAPSULATION), 1);
}

TEST_F(InterfaceChecks, HdlcLineGoingDownEndsTheTest)
{
    CInterface* serial = AddInterface(m_root.get(), INTERFACE_SERIAL, 0);
    CLayer2Node* hdlc = AddNode(serial, LAYER_2_HDLC, DEST_ISP);
    hdlc->SetLayer2Valid(0);
    // The second reading is bad. The two good ones after it are there to show that they are not
    // used: the test ends after two listings and the connection does not become valid again.
    ScriptLineProtocol({true, false, true, true});
    ASSERT_EQ(Layer2Generator(m_group, hdlc)->Test(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(ReceivedCount("show interface serial 0"), 2);
    EXPECT_EQ(Status(serial), INTERFACE_STATUS_DOWN);
    int valid = -1;
    hdlc->GetLayer2Valid(&valid);
    EXPECT_EQ(valid, 0);  // left as it was
}

TEST_F(InterfaceChecks, UnknownEncapsulationThatRunsPPP)
{
    CInterface* serial = AddInterface(m_root.get(), INTERFACE_SERIAL, 0);
    CLayer2Node* hdlc = AddNode(serial, LAYER_2_HDLC, DEST_ISP);
    // With the encapsulation unknown, PPP is tried first. The line comes up under it, so HDLC is
    // never sent.
    hdlc->SetDunnoEncaps(1);
    ScriptLineProtocol({true});
    ASSERT_EQ(Layer2Generator(m_group, hdlc)->Test(&m_request, m_root.get(), &m_target), S_OK);
    int valid = -1;
    hdlc->GetLayer2Valid(&valid);
    // The line is up, but with PPP, so the HDLC connection is not valid. The status of the
    // interface and the validity of its connection are separate results.
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(Status(serial), INTERFACE_STATUS_UP);
    EXPECT_EQ(ReceivedCount("encapsulation ppp"), 1);
    EXPECT_EQ(ReceivedCount("encapsulation hdlc"), 0);
}

TEST_F(InterfaceChecks, FrameRelayCircuit)
{
    CInterface* serial = AddInterface(m_root.get(), INTERFACE_SERIAL, 0);
    auto* fr = dynamic_cast<CFrameRelayNode*>(AddNode(serial, LAYER_2_FRAME_RELAY, DEST_RCN));
    fr->SetDLCI(16);
    // Reads the node afresh at each call, since the tests below change the value several times.
    auto valid = [&] {
        int v = -1;
        fr->GetDLCIValid(&v);
        return v;
    };
    // the simulator's circuit: Serial0 and its line are up
    ASSERT_EQ(Layer2Generator(m_group, fr)->Test(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(valid(), 1);
    // A good circuit takes three readings of the interface and two of the circuit. The two circuit
    // checks are what the next part sets against each other.
    EXPECT_EQ(ReceivedCount("show interface serial 0"), 3);
    EXPECT_EQ(ReceivedCount("show frame-relay pvc 16"), 2);
    EXPECT_EQ(Status(serial), INTERFACE_STATUS_UP);
    EXPECT_EQ(m_listener->Count(MT_QORV_VERIFYING_FR_ENCAPSULATION), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_VERIFYING_FR_DLCI), 1);

    // active in the first check and gone in the second
    auto answers = std::make_shared<int>(0);
    m_sim->AddCommand({routersim::Mode::Privileged}, "show frame-relay pvc WORD",
                      [answers](routersim::Context& c, const std::vector<std::string>&) {
                          // Only the very first answer is ACTIVE; from the second on the circuit
                          // is gone.
                          c.Print(++*answers == 1 ? "DLCI = 16, DLCI USAGE = LOCAL, PVC STATUS = ACTIVE, INTERFACE = Serial0.1\n"
                                                  : "DLCI = 16, DLCI USAGE = LOCAL, PVC STATUS = INACTIVE, INTERFACE = Serial0.1\n");
                      });
    ASSERT_EQ(Layer2Generator(m_group, fr)->Test(&m_request, m_root.get(), &m_target), S_OK);
    // The value was 1 from the run before, so it was taken back when the second check failed. The
    // result is still S_OK: a bad circuit is a finding, not a test that could not run.
    EXPECT_EQ(valid(), 0);
    EXPECT_EQ(*answers, 2);

    // a circuit reported inactive at once
    ASSERT_EQ(Layer2Generator(m_group, fr)->Test(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(valid(), 0);
    // Only one more listing than before: an inactive answer in the first check ends the test
    // without a second one.
    EXPECT_EQ(*answers, 3);

    // an interface recorded down is not tested
    serial->SetInterfaceStatus(INTERFACE_STATUS_DOWN);
    // Compares the number of lines received, so a command of any kind would be noticed.
    const size_t before = m_sim->ReceivedLines().size();
    ASSERT_EQ(Layer2Generator(m_group, fr)->Test(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_sim->ReceivedLines().size(), before);
    EXPECT_EQ(valid(), 0);
}

// This constructor runs after the base class has filled the table and before SetUp logs in, so the
// session meets a Serial0 whose line protocol is already down.
class LineDown : public InterfaceChecks {
protected:
    LineDown() { m_profile.interfaces[1].protocol = "down"; }
};

TEST_F(LineDown, FrameRelayCircuitOnALineThatIsDown)
{
    CInterface* serial = AddInterface(m_root.get(), INTERFACE_SERIAL, 0);
    auto* fr = dynamic_cast<CFrameRelayNode*>(AddNode(serial, LAYER_2_FRAME_RELAY, DEST_RCN));
    fr->SetDLCI(16);
    ASSERT_EQ(Layer2Generator(m_group, fr)->Test(&m_request, m_root.get(), &m_target), S_OK);
    // The status is read from the listing during the test and stored, even though the circuit
    // fails.
    EXPECT_EQ(Status(serial), INTERFACE_STATUS_DOWN);
    int v = -1;
    fr->GetDLCIValid(&v);
    EXPECT_EQ(v, 0);  // the simulator's circuit is inactive while its line is down
}

TEST_F(InterfaceChecks, RefreshesAndTestsReadTheStatus)
{
    // the simulator's own output first
    CInterface* ethernet = AddInterface(m_root.get(), INTERFACE_ETHERNET, 0);
    // Done before the line protocol is scripted, as the script would answer this listing with the
    // text for Serial0.
    auto lan = InterfaceGenerator(m_group, m_qorv.get(), ethernet);
    ASSERT_EQ(lan->KeepCurrent(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(Status(ethernet), INTERFACE_STATUS_UP);
    unsigned bandwidth = 0;
    ethernet->GetBandWidth(&bandwidth);
    EXPECT_EQ(bandwidth, 10000u);
    EXPECT_EQ(ReceivedCount("show interface ethernet 0"), 1);

    CInterface* serial = AddInterface(m_root.get(), INTERFACE_SERIAL, 0);
    auto g = InterfaceGenerator(m_group, m_qorv.get(), serial);
    // One entry for each of the two calls below. Each reads the listing once, so KeepCurrent sees
    // the line down and Test sees it up.
    ScriptLineProtocol({false, true});
    ASSERT_EQ(g->KeepCurrent(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(Status(serial), INTERFACE_STATUS_DOWN);
    ASSERT_EQ(g->Test(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(Status(serial), INTERFACE_STATUS_UP);

    // A group async interface has no command stream, but its refresh does read a listing, under
    // the name "async" with number and slot.
    CInterface* async = AddInterface(m_root.get(), INTERFACE_GROUP_ASYNC, 1, 0);
    EXPECT_EQ(InterfaceGenerator(m_group, m_qorv.get(), async)->KeepCurrent(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(ReceivedCount("show interface async 1/0"), 1);
}

// A session lost while an interface is tested is a test that could not run, whether it went while
// the status was read or during the connection's own test.
TEST_F(InterfaceChecks, ALostSessionFailsTheInterfacesTest)
{
    CInterface* serial = AddInterface(m_root.get(), INTERFACE_SERIAL, 0);
    AddNode(serial, LAYER_2_HDLC, DEST_ISP)->SetLayer2Valid(0);
    // The first command belongs to reading the status, the second to the HDLC connection's own
    // test. The session is cut at each in turn and both must give the same error.
    for (const char* line : {"show interface serial 0", "encapsulation hdlc"}) {
        SCOPED_TRACE(line);
        // Logs in anew for each round, as the round before ended without a connection.
        ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
        ASSERT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_PRIVILEGED), S_OK);
        m_sim->DropAtCommand(line);
        EXPECT_EQ(InterfaceGenerator(m_group, m_qorv.get(), serial)->Test(&m_request, m_root.get(), &m_target),
                  ROUTER_E_NOT_CONNECTED);
        // Shows that the command was really reached. Without it, a session that failed earlier
        // would pass as well.
        EXPECT_TRUE(Received(line));
        // Closes the local end too, so the next login starts from a closed target.
        m_target.Disconnect();
    }
}

TEST_F(InterfaceChecks, EveryKindReadsItsOwnListing)
{
    m_sim->SetChannelState("BRI0:1", "data link layer up");  // the leased line's channel
    // The leased line reads the listing of its channel, "bri 0:1", and not that of the whole
    // interface. A loopback has no line to test, so its test reads nothing.
    const struct {
        INTERFACE_TYPE type;
        const char* show;
        int tested;   // listings its test reads
    } cases[] = {
        {INTERFACE_CSUDSU, "show interface serial 0", 1}, {INTERFACE_T1, "show interface serial 0", 1},
        {INTERFACE_E1, "show interface serial 0", 1},     {INTERFACE_LOOPBACK, "show interface loopback 0", 0},
        {INTERFACE_BRI_LEASED, "show interface bri 0:1", 1},
    };
    for (const auto& c : cases) {
        CInterface* itf = AddInterface(m_root.get(), c.type, 0);
        auto g = InterfaceGenerator(m_group, m_qorv.get(), itf);
        // Three kinds share "show interface serial 0", so the count goes on from case to case and
        // only the difference can be checked.
        const int before = ReceivedCount(c.show);
        ASSERT_EQ(g->KeepCurrent(&m_request, m_root.get(), &m_target), S_OK) << c.show;
        EXPECT_EQ(Status(itf), INTERFACE_STATUS_UP) << c.show;
        ASSERT_EQ(g->Test(&m_request, m_root.get(), &m_target), S_OK) << c.show;
        // One listing is from KeepCurrent, the rest from Test. The CSU/DSU goes from 0 to 2, the
        // T1 from 2 to 4, and the loopback from 0 to 1.
        EXPECT_EQ(ReceivedCount(c.show), before + 1 + c.tested) << c.show;
    }
}

TEST_F(InterfaceChecks, PPPLinkIsBouncedOnARouter)
{
    CInterface* serial = AddInterface(m_root.get(), INTERFACE_SERIAL, 0);
    AddNode(serial, LAYER_2_PPP, DEST_ISP);
    // Configure sends its lines in the mode it finds, so the session must already be in
    // configuration mode.
    ASSERT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_CONFIG), S_OK);
    // Remembers how much came from login and mode changes, so that only the lines sent by
    // Configure are compared.
    const size_t sent = m_sim->ReceivedLines().size();
    ASSERT_EQ(InterfaceGenerator(m_group, m_qorv.get(), serial)->Configure(&m_request, m_root.get(), &m_target), S_OK);
    const auto all = m_sim->ReceivedLines();
    const std::vector<std::string> lines(all.begin() + static_cast<long>(sent), all.end());
    // Stops the test here if there are too few lines, because the checks below read the first line
    // and the last three.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "interface serial 0");
    // after the connection's commands the link goes down and up again
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"dialer load-threshold 10 either", "shutdown", "no shutdown"}));
}

TEST_F(InterfaceChecks, ConnectionTestUserLineStaysOutOfTheTranscript)
{
    const std::string transcript = Cwd() + "/router.out";
    // From here on the session is recorded. The transcript has to be on before Configure runs, or
    // the missing secret would prove nothing.
    ASSERT_EQ(m_target.UseDebugFile(transcript.c_str(), transcript.c_str()), S_OK);
    CInterface* e1 = AddInterface(m_root.get(), INTERFACE_E1, 0);
    auto* ppp = dynamic_cast<CPPPNode*>(AddNode(e1, LAYER_2_PPP, DEST_ISP));
    ppp->SetCentralName("isp-gw");
    ppp->SetCHAPSecret("Central-Secret-5");
    auto g = InterfaceGenerator(m_group, m_qorv.get(), e1);
    // Selects the connection test, the mode in which the user line with the secret is sent.
    g->SkipLayer3Nodes();
    ASSERT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_CONFIG), S_OK);
    ASSERT_EQ(g->Configure(&m_request, m_root.get(), &m_target), S_OK);
    // Ends the recording before the transcript is read.
    m_target.UseDebugFile(0);
    // The router must get the secret in full; only the record leaves it out.
    EXPECT_TRUE(Received("username isp-gw password Central-Secret-5"));
    const std::string text = ReadWhole(transcript);
    EXPECT_NE(text.find("no shutdown"), std::string::npos) << text;  // on again afterwards
    EXPECT_EQ(text.find("Central-Secret-5"), std::string::npos);
}

class CableChecks : public InterfaceChecks {
protected:
    void SetUp() override
    {
        InterfaceChecks::SetUp();
        m_cable = AddInterface(m_root.get(), INTERFACE_CABLE, 0);
        m_ip = AddIP(AddNode(m_cable, LAYER_2_ETHERNET), "10.0.0.9", "255.0.0.0");
    }
    // A new generator for each step, so what one step finds can reach the next only through the
    // model or the router.
    std::unique_ptr<CQorvInterface> Generator() { return InterfaceGenerator(m_group, m_qorv.get(), m_cable); }
    int MacState()
    {
        // Starts at 0, so a getter that stores nothing does not return a random value.
        MAC_STATE s = static_cast<MAC_STATE>(0);
        dynamic_cast<CCableInterface*>(m_cable)->GetMACState(&s);
        return s;
    }
    int MacError()
    {
        MAC_STATE_ERROR e = static_cast<MAC_STATE_ERROR>(0);
        dynamic_cast<CCableInterface*>(m_cable)->GetMACStateError(&e);
        return e;
    }

    // Plain pointers into the model; the fixture does not delete them.
    CInterface* m_cable = nullptr;
    CIPNode* m_ip = nullptr;
};

TEST_F(CableChecks, OnlineModemLeaseAnnouncedAndStored)
{
    ASSERT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_CONFIG), S_OK);
    ASSERT_EQ(Generator()->Configure(&m_request, m_root.get(), &m_target), S_OK);
    // Entering the mode through GoToState is not counted by this text, as the offline modem's test
    // shows with 0. The one found here is Configure coming back to configuration mode after it has
    // asked for the lease.
    EXPECT_EQ(ReceivedCount("config terminal"), 1);
    // The leased address is announced in a network command while the configuration is still going
    // on.
    EXPECT_EQ(ReceivedCount("network 24.128.10.37"), 1);
    // back in configuration mode for the interface
    EXPECT_NE(m_sim->RunningConfig().find("interface cable-modem0\n ip address 10.0.0.9 255.0.0.0\n"), std::string::npos)
        << m_sim->RunningConfig();
    EXPECT_EQ(m_listener->LastParam(MT_QORV_CABLE_INTERFACE_CONFIGURED), reinterpret_cast<LPARAM>(m_cable));

    // The commands that read the lease and the modem state are sent from privileged mode, so the
    // session leaves configuration mode first.
    ASSERT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_PRIVILEGED), S_OK);
    ASSERT_EQ(Generator()->Test(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(NetworkText(m_ip), "24.128.10.37/255.255.254.0");  // the mask the router printed
    ASSERT_EQ(Generator()->KeepCurrent(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(MacState(), MAC_STATE_MAINTENANCE);
    EXPECT_EQ(MacError(), MAC_STATE_ERROR_NONE);
}

// Entry 2 of the table is the cable modem. It is changed before SetUp runs, so the modem is
// offline from the first command on.
class OfflineCable : public CableChecks {
protected:
    OfflineCable() { m_profile.interfaces[2].status = "down"; }
};

TEST_F(OfflineCable, ModemThatNeverComesOnline)
{
    ASSERT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_CONFIG), S_OK);
    ASSERT_EQ(Generator()->Configure(&m_request, m_root.get(), &m_target), S_OK);
    // Without a lease there is nothing to announce, so Configure has no need to return to
    // configuration mode.
    EXPECT_EQ(ReceivedCount("config terminal"), 0);
    // The interface itself is still configured: an offline modem is not an error, and Configure
    // returns S_OK.
    EXPECT_NE(m_sim->RunningConfig().find("interface cable-modem0\n"), std::string::npos);

    ASSERT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_PRIVILEGED), S_OK);
    ASSERT_EQ(Generator()->Test(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(NetworkText(m_ip), "10.0.0.9/255.0.0.0");  // no lease: nothing stored
    EXPECT_EQ(MacState(), MAC_STATE_WAIT_FOR_LINK_UP);
    EXPECT_EQ(MacError(), LOSS_OF_SYNC);  // the reason of the last reset
}

TEST_F(CableChecks, UnknownMacStateStoresNothing)
{
    // Replaces the simulator's answer with a state name that the parser does not know.
    m_sim->AddCommand({routersim::Mode::Privileged}, "show controllers cable-modem WORD LINE",
                      [](routersim::Context& c, const std::vector<std::string>&) { c.Print("MAC State: rebooting\n"); });
    // ParseMACState is called on the cable class, so the generator is cast down. release() gives
    // up the first owner, so that only the new pointer deletes it.
    auto g = std::unique_ptr<CQorvCableInterface>(dynamic_cast<CQorvCableInterface*>(Generator().release()));
    EXPECT_EQ(g->ParseMACState(&m_request, m_root.get(), &m_target), E_FAIL);
    EXPECT_EQ(MacState(), MAC_STATE_UNKNOWN);
}

} // namespace
