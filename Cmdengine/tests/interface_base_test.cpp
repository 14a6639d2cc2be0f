// The interface generator base and factory: which generator each kind gets, the walk over an
// interface's connections, the switch-type texts, and the statistics read from the router's
// "show interface" output (on the router simulator).
#include "Cmdengine/QorvInterface.h"
#include "Cmdengine/QorvInterfaceFactory.h"
#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/Switch.h"
#include "GeneratorTestSupport.h"
#include "SessionTestSupport.h"

using namespace qorv_test;

namespace {

// The generators need a session to be built, but m_session never logs in: what they write goes to
// a file, or nowhere at all.
class InterfaceBase : public ModelFixture {
protected:
    std::string Path() const { return Cwd() + "/out.qorv"; }
    CAsyncObject m_request{1, nullptr, nullptr, 0};
    CQorv m_session{0};
};

TEST_F(InterfaceBase, FactoryMakesAGeneratorForEveryKindWithOne)
{
    // Relies on the interface types being numbered without gaps from INTERFACE_CSUDSU to
    // INTERFACE_T1. Each kind is added to the same model under number 0.
    for (int t = INTERFACE_CSUDSU; t <= INTERFACE_T1; ++t) {
        CInterface* itf = AddInterface(m_root.get(), static_cast<INTERFACE_TYPE>(t), 0);
        CQorvInterface* made = nullptr;
        ASSERT_EQ(CQorvInterfaceFactory::Create(m_group, &m_session, itf, "12.0(3)", &made), S_OK) << t;
        std::unique_ptr<CQorvInterface> g(made);
        EXPECT_EQ(g->GetInterface(), itf);
        EXPECT_EQ(g->GetGroup(), m_group);
        EXPECT_EQ(g->GetSession(), &m_session);
        EXPECT_STREQ(g->GetVersion(), "12.0(3)");
        // A new generator starts with the flag at 1, so addresses are written until
        // SkipLayer3Nodes is called.
        EXPECT_EQ(g->GetLayer3Flag(), 1);
    }
    CRouterData* root = m_root.get();
    CInterface unknown(&root);  // INTERFACE_UNKNOWN
    // Not null on purpose: the failing call has to overwrite it with null, so that a caller never
    // deletes a stale value.
    CQorvInterface* made = reinterpret_cast<CQorvInterface*>(1);
    EXPECT_EQ(CQorvInterfaceFactory::Create(m_group, &m_session, &unknown, "", &made), E_FAIL);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(CQorvInterfaceFactory::Create(m_group, &m_session, nullptr, "", &made), E_POINTER);
    // The interface is one that gave E_FAIL above. E_POINTER here shows that the missing out
    // pointer is noticed before the type is looked at.
    EXPECT_EQ(CQorvInterfaceFactory::Create(m_group, &m_session, &unknown, "", nullptr), E_POINTER);
}

TEST_F(InterfaceBase, Layer2WalkWritesEachConnectionsDescription)
{
    CInterface* itf = AddInterface(m_root.get(), INTERFACE_ETHERNET, 0);
    // The middle connection has no destination, so a walk over all of them can be told from a walk
    // over the ones with a description.
    AddNode(itf, LAYER_2_ETHERNET, DEST_ISP);
    AddNode(itf, LAYER_2_ETHERNET, DEST_NONE);
    AddNode(itf, LAYER_2_ETHERNET, DEST_BACKUP_RCN);
    auto g = InterfaceGenerator(m_group, &m_session, itf);
    // Runs the walk on a file target and gives back what it wrote. Index -1 stands for all
    // connections; 0 and up picks a single one.
    auto walk = [&](int index) {
        return WrittenBy(Path(), [&](CCommandTarget* t) {
            return g->ConfigureLayer2Nodes(&m_request, m_root.get(), t, index);
        });
    };
    EXPECT_EQ(walk(-1), " description ISP\r\n description Backup RCN\r\n");
    EXPECT_EQ(walk(1), "");  // no destination: no description
    EXPECT_EQ(walk(2), " description Backup RCN\r\n");
    // From here on the request is cancelled. The walk must end with E_ABORT before its first line,
    // though there are connections to write.
    m_request.Shutdown();
    HRESULT hr = S_OK;
    EXPECT_EQ(WrittenBy(Path(), [&](CCommandTarget* t) { return g->ConfigureLayer2Nodes(&m_request, m_root.get(), t, -1); }, &hr), "");
    EXPECT_EQ(hr, E_ABORT);
}

TEST_F(InterfaceBase, SkippedLayer3NodesSendNothingButTheConnectionsDo)
{
    CInterface* itf = AddInterface(m_root.get(), INTERFACE_ETHERNET, 0);
    // The connection has both a description and an address. The first belongs to the connection
    // and stays when layer 3 is skipped; the second goes.
    AddIP(AddNode(itf, LAYER_2_ETHERNET, DEST_RCN), "10.0.0.1", "255.255.255.0");
    auto g = InterfaceGenerator(m_group, &m_session, itf);
    EXPECT_EQ(WrittenBy(Path(), [&](CCommandTarget* t) { return g->ConfigureLayer2Nodes(&m_request, m_root.get(), t, -1); }),
              " description RCN\r\n ip address 10.0.0.1 255.255.255.0\r\n");
    // The same generator is used for both runs, so the flag is the only thing that differs between
    // the two texts.
    g->SkipLayer3Nodes();
    EXPECT_EQ(g->GetLayer3Flag(), 0);
    EXPECT_EQ(WrittenBy(Path(), [&](CCommandTarget* t) { return g->ConfigureLayer2Nodes(&m_request, m_root.get(), t, -1); }),
              " description RCN\r\n");
}

TEST_F(InterfaceBase, SwitchTypeTexts)
{
    CRouterData* root = m_root.get();
    CSwitch sw(&root);
    // The texts end with a line break and can be sent as they are. NTT and VN3 have no "basic-" in
    // their keyword, so the text cannot be built from one common prefix. An unknown type gives an
    // empty text, which sends no command.
    const struct {
        int type;
        const char* text;
    } cases[] = {{SWITCH_1TR6, "isdn switch-type basic-1tr6\r\n"},   {SWITCH_5ESS, "isdn switch-type basic-5ess\r\n"},
                 {SWITCH_DMS100, "isdn switch-type basic-dms100\r\n"}, {SWITCH_NET3, "isdn switch-type basic-net3\r\n"},
                 {SWITCH_NI1, "isdn switch-type basic-ni\r\n"},       {SWITCH_TS013, "isdn switch-type basic-ts013\r\n"},
                 {SWITCH_NTT, "isdn switch-type ntt\r\n"},            {SWITCH_VN3, "isdn switch-type vn3\r\n"},
                 {SWITCH_UNKNOWN, ""}};
    for (const auto& c : cases) {
        ASSERT_EQ(sw.SetSwitchType(static_cast<SWITCH_TYPE>(c.type)), S_OK);
        EXPECT_STREQ(CQorvInterface::GetSwitchTypeText(&sw), c.text) << c.type;
    }
    // No switch is treated like an unknown one: the caller gets an empty text and never a null
    // pointer.
    EXPECT_STREQ(CQorvInterface::GetSwitchTypeText(nullptr), "");
}

TEST_F(InterfaceBase, RouterSwitchTypeIsTheFirstUsedBasicRateInterfaces)
{
    // A marker text: a call that finds no switch type must leave the caller's string alone and
    // report it by E_FAIL. A missing router model is a different error, E_INVALIDARG.
    CString command("unchanged");
    EXPECT_EQ(CQorvInterface::GetRouterSwitchTypeCommand(m_root.get(), command), E_FAIL);
    EXPECT_STREQ(command, "unchanged");
    EXPECT_EQ(CQorvInterface::GetRouterSwitchTypeCommand(nullptr, command), E_INVALIDARG);

    // Works for basic rate interfaces only, leased ones included. For another kind the cast gives
    // null and the next call would crash.
    auto switchOf = [](CInterface* itf) {
        CBRILine* line = nullptr;
        CSwitch* sw = nullptr;
        dynamic_cast<CBRIInterface*>(itf)->GetBRILine(&line);
        line->GetSwitch(&sw);
        return sw;
    };
    CInterface* unused = AddInterface(m_root.get(), INTERFACE_BRI, 0);
    switchOf(unused)->SetSwitchType(SWITCH_NET3);  // no connection: not looked at
    CInterface* unset = AddInterface(m_root.get(), INTERFACE_BRI, 1);
    AddNode(unset, LAYER_2_PPP, DEST_ISP);         // switch type unknown: not looked at
    // The search passes interface 0, which has a switch type but no connection, and interface 1,
    // which has a connection but no switch type. Interface 2 has both, so its 5ESS is the answer.
    // A leased line counts like a dialled one.
    CInterface* used = AddInterface(m_root.get(), INTERFACE_BRI_LEASED, 2);
    AddNode(used, LAYER_2_PPP, DEST_RCN);
    switchOf(used)->SetSwitchType(SWITCH_5ESS);
    ASSERT_EQ(CQorvInterface::GetRouterSwitchTypeCommand(m_root.get(), command), S_OK);
    EXPECT_STREQ(command, "isdn switch-type basic-5ess\r\n");
}

// Statistics read back from "show interface" output that the simulator gives.
class InterfaceStatistics : public SessionFixture {
protected:
    // The listings are stored in the constructor because SetUp, which logs in, runs after it. Each
    // one is the answer to exactly one command.
    InterfaceStatistics()
    {
        const std::string in100 = "     100 packets input, 6400 bytes, 0 no buffer\n"
                                  "     7 packets output, 900 bytes, 0 underruns\n";
        // Half the input of the block above, so sums are easy to check: 100 + 50 packets and 6400
        // + 3200 bytes.
        const std::string in50 = "     50 packets input, 3200 bytes, 0 no buffer\n"
                                 "     3 packets output, 100 bytes, 0 underruns\n";
        // The description holds "Backup ISP", so a search for "ISP" alone would also match it. The
        // last input at 00:00:00 makes this the listing whose input rate counts.
        m_profile.showOutputs["show interfaces ethernet 10"] =
            Block("Ethernet10 is up, line protocol is up", "  Description: Backup ISP link\n", "00:00:00",
                  "64000 bits/sec, 12 packets/sec", in100);
        m_profile.showOutputs["show interfaces ethernet 11"] =
            Block("Ethernet11 is up, line protocol is down", "", "00:00:05", "8000 bits/sec, 1 packets/sec", in50);
        // No counter lines at all, as the last argument is empty.
        m_profile.showOutputs["show interfaces ethernet 12"] =
            Block("Ethernet12 is administratively down, line protocol is down", "", "never", "0 bits/sec, 0 packets/sec", "");
        // The packet count fits into a signed 64-bit number, but twice the count does not. The
        // byte count is too large for 64 bits even unsigned, so reading it is a test as well as
        // adding it.
        const std::string huge = "     9223372036854775000 packets input, 99999999999999999999 bytes, 0 no buffer\n"
                                 "     9223372036854775000 packets output, 99999999999999999999 bytes, 0 underruns\n";
        m_profile.showOutputs["show interfaces ethernet 13"] =
            Block("Ethernet13 is up, line protocol is up", "", "never", "0 bits/sec, 0 packets/sec", huge);
    }
    static std::string Block(const std::string& first, const std::string& description, const std::string& lastInput,
                             const std::string& inputRate, const std::string& packets)
    {
        // The output time is fixed at 00:00:03, so the output rate of 16000 bits/sec is there to
        // be read but must not be stored.
        return first + "\n  Hardware is QUICC Ethernet, address is 0010.7b3a.1c2d (bia 0010.7b3a.1c2d)\n" + description +
               "  MTU 1500 bytes, BW 10000 Kbit, DLY 1000 usec, rely 255/255, load 1/255\n"
               "  Last input " + lastInput + ", output 00:00:03, output hang never\n"
               "  5 minute input rate " + inputRate + "\n"
               "  5 minute output rate 16000 bits/sec, 3 packets/sec\n" + packets;
    }

    // Reads commands into a fresh Ethernet interface with one connection.
    CInterface* Read(const std::string& commands, int count, int setStatus = 1)
    {
        // A new interface number for each call, so results do not add up across calls. The number
        // has no bearing on the listing, which is chosen by the commands passed in.
        CInterface* itf = AddInterface(m_root.get(), INTERFACE_ETHERNET, m_reads++);
        AddNode(itf, LAYER_2_ETHERNET);
        auto g = InterfaceGenerator(m_group, m_qorv.get(), itf);
        // The parser is called directly here, so the helper takes the connection lock itself and
        // holds it until it returns.
        CConnectionLock hold(&m_target);
        // The commands are separated by "|", and count says how many there are: "a|b" goes with 2.
        EXPECT_EQ(g->ParseInterfaceStatus(&m_request, m_root.get(), &m_target, commands.c_str(), count, setStatus), S_OK);
        return itf;
    }
    static int Value(CInterface* itf, HRESULT (CInterface::*get)(int*))
    {
        // A counter cannot be -1, so a getter that stores nothing is noticed. The getter's
        // parameter type picks between this function and the unsigned one below.
        int v = -1;
        (itf->*get)(&v);
        return v;
    }
    static unsigned Value(CInterface* itf, HRESULT (CInterface::*get)(unsigned*))
    {
        // An arbitrary start value that no listing here produces, because 0 is an expected result.
        unsigned v = 12345;
        (itf->*get)(&v);
        return v;
    }
    static int Status(CInterface* itf)
    {
        // Starts at 0, and 0 is also what the last test expects of an interface whose status was
        // never updated.
        INTERFACE_STATUS s = static_cast<INTERFACE_STATUS>(0);
        itf->GetInterfaceStatus(&s);
        return s;
    }
    static DEST_TYPE Destination(CInterface* itf)
    {
        CLayer2Node* node = nullptr;
        // Takes the first connection without a check: it is there because Read adds one to each
        // interface.
        itf->GetLayer2Node(0, &node);
        DEST_TYPE d = DEST_NONE;
        node->GetDestinationType(&d);
        return d;
    }

    void SetUp() override
    {
        // The base class comes first, as the session and the target are used right after it. The
        // show commands are sent in privileged mode. An ASSERT that fails here keeps the test body
        // from running.
        SessionFixture::SetUp();
        ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
        ASSERT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_PRIVILEGED), S_OK);
    }

    int m_reads = 0;
};

TEST_F(InterfaceStatistics, BlocksAddUpAndTheFirstBlockGivesStatusAndDestination)
{
    // The counters are sums over both blocks: 100 + 50 packets and 6400 + 3200 bytes in, 7 + 3
    // packets and 900 + 100 bytes out.
    CInterface* itf = Read("show interfaces ethernet 10\r\n|show interfaces ethernet 11\r\n", 2);
    EXPECT_EQ(Value(itf, &CInterface::GetPacketsIn), 150);
    EXPECT_EQ(Value(itf, &CInterface::GetBytesIn), 9600);
    EXPECT_EQ(Value(itf, &CInterface::GetPacketsOut), 10);
    EXPECT_EQ(Value(itf, &CInterface::GetBytesOut), 1000);
    EXPECT_EQ(Value(itf, &CInterface::GetBandWidth), 10000u);
    // the first block's input was at 00:00:00: 64000 bits are 8000 bytes a second
    EXPECT_EQ(Value(itf, &CInterface::GetBytesPerSecIn), 8000u);
    // It is 12 and not 13: the second block names 1 packet a second, but its last input was five
    // seconds ago.
    EXPECT_EQ(Value(itf, &CInterface::GetPacketsPerSecIn), 12);
    // no output at 00:00:00: the output rates stay 0
    EXPECT_EQ(Value(itf, &CInterface::GetBytesPerSecOut), 0u);
    EXPECT_EQ(Value(itf, &CInterface::GetPacketsPerSecOut), 0);
    // The second block says the line protocol is down, but the status was settled by the first.
    EXPECT_EQ(Status(itf), INTERFACE_STATUS_UP);
    EXPECT_EQ(Destination(itf), DEST_BACKUP_ISP);  // not DEST_ISP

    // a second block without counters adds nothing
    itf = Read("show interfaces ethernet 10\r\n|show interfaces ethernet 12\r\n", 2);
    EXPECT_EQ(Value(itf, &CInterface::GetPacketsIn), 100);
}

TEST_F(InterfaceStatistics, CountersNearTheTopOfTheRangeSumWithoutOverflow)
{
    // The same listing read twice, so each of the four counters first meets a number beyond the
    // int range and then has another one added to it.
    CInterface* itf = Read("show interfaces ethernet 13\r\n|show interfaces ethernet 13\r\n", 2);
    // The counters are stored as int and stop at INT_MAX. A sum that wrapped round would come out
    // negative or small, and look like a real count.
    for (auto get : {&CInterface::GetPacketsIn, &CInterface::GetBytesIn, &CInterface::GetPacketsOut,
                     &CInterface::GetBytesOut})
        EXPECT_EQ(Value(itf, get), INT_MAX);
}

TEST_F(InterfaceStatistics, LineProtocolGivesTheStatus)
{
    // Ethernet11 is "up" in the first half of its line and down in the second; the second half
    // decides. An interface shut by the administrator gets a status of its own, not plain down.
    const struct {
        const char* command;
        int status;
        unsigned bytesPerSecIn;
    } cases[] = {
        {"show interfaces ethernet 10\r\n", INTERFACE_STATUS_UP, 8000},
        {"show interfaces ethernet 11\r\n", INTERFACE_STATUS_DOWN, 0},  // last input 00:00:05: no rate
        {"show interfaces ethernet 12\r\n", INTERFACE_STATUS_ADMIN_DOWN, 0},
    };
    for (const auto& c : cases) {
        CInterface* itf = Read(c.command, 1);
        EXPECT_EQ(Status(itf), c.status) << c.command;
        EXPECT_EQ(Value(itf, &CInterface::GetBytesPerSecIn), c.bytesPerSecIn) << c.command;
    }
    // without the status update the status stays unread
    EXPECT_EQ(Status(Read("show interfaces ethernet 10\r\n", 1, 0)), 0);
}

} // namespace
