// The layer-2, layer-3 and line generators: their command streams (read back from a ".qorv" file),
// the PPP credentials kept out of the session transcript, and the negotiated addresses read back
// from the router simulator.
#include "Cmdengine/QorvIPLayer3.h"
#include "Cmdengine/QorvLine.h"
#include "Cmdengine/QorvLineFactory.h"
#include "Devstore/IPPoolService.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/IPXNode.h"
#include "Devstore/Line.h"
#include "Devstore/PPPNode.h"
#include "GeneratorTestSupport.h"
#include "SessionTestSupport.h"

using namespace qorv_test;

namespace {

// Each helper builds the generator for one model object, lets it configure into a command file,
// and returns the text written. The tests can so compare whole streams, including the order of
// lines and the spaces.
class NodeStreams : public ModelFixture {
protected:
    std::string Path() const { return Cwd() + "/node.qorv"; }
    // Returns what the body wrote. The body's own result goes to hr when the caller passes one, so
    // a test can check that a refused node both fails and writes nothing.
    std::string Run(const std::function<HRESULT(CCommandTarget*)>& body, HRESULT* hr = nullptr)
    {
        return WrittenBy(Path(), body, hr);
    }
    std::string Configure2(CLayer2Node* node, HRESULT* hr = nullptr)
    {
        // The generator lives until Run returns, which is why the lambda may capture it by
        // reference.
        auto g = Layer2Generator(m_group, node);
        return Run([&](CCommandTarget* t) { return g->Configure(&m_request, m_root.get(), t); }, hr);
    }
    std::string Configure3(CLayer3Node* node, CInterface* itf, HRESULT* hr = nullptr)
    {
        auto g = Layer3Generator(m_group, node, itf);
        return Run([&](CCommandTarget* t) { return g->Configure(&m_request, m_root.get(), t); }, hr);
    }
    std::string ConfigureLine(CLine* line, HRESULT* hr = nullptr)
    {
        CQorvLine* made = nullptr;
        EXPECT_EQ(CQorvLineFactory::Create(m_group, line, "", &made), S_OK);
        // The factory hands back a raw pointer that the caller owns, so it is wrapped before
        // anything else can leave the function.
        std::unique_ptr<CQorvLine> g(made);
        return Run([&](CCommandTarget* t) { return g->Configure(&m_request, m_root.get(), t); }, hr);
    }
    // Adds the routing service that the IP generator consults: its type and version decide whether
    // RIP lines follow the address.
    CIPRoutingService* Routing(IP_ROUTING_TYPE type, int version2)
    {
        auto* routing = dynamic_cast<CIPRoutingService*>(AddService(m_root.get(), SERVICE_IPROUTING));
        routing->SetRoutingType(type);
        routing->SetRIPVersion2(version2);
        return routing;
    }

    CAsyncObject m_request{1, nullptr, nullptr, 0};
};

TEST_F(NodeStreams, IPAddressByItsMode)
{
    CInterface* e0 = AddInterface(m_root.get(), INTERFACE_ETHERNET, 0);
    CInterface* async = AddInterface(m_root.get(), INTERFACE_GROUP_ASYNC, 1);
    auto* pool = dynamic_cast<CIPPoolService*>(AddService(m_root.get(), SERVICE_IP_POOL));
    // The pool mode on the IP node carries no name; the generator takes "dialin" from this
    // service.
    pool->SetPoolName("dialin");
    // Static routing keeps RIP lines out of the streams, leaving the address command alone.
    Routing(IP_ROUTING_STATIC, 0);
    // The mode function prepares the node and the stream is all that may be written. The same
    // static address becomes the interface's own on Ethernet but the caller's on group async.
    // "none" sends an explicit "no ip address", while a node with no mode set sends nothing.
    const struct {
        const char* what;
        CInterface* itf;
        std::function<void(CIPNode*)> mode;
        const char* stream;
    } cases[] = {
        {"static", e0, [](CIPNode* ip) { ip->SetIPNetwork("10.0.0.1", "255.255.255.0"), ip->SetStaticEnabled(1); },
         " ip address 10.0.0.1 255.255.255.0\r\n"},
        {"static on group async", async,
         [](CIPNode* ip) { ip->SetIPNetwork("10.0.0.1", "255.255.255.0"), ip->SetStaticEnabled(1); },
         " peer default ip address 10.0.0.1\r\n"},
        {"unnumbered", e0, [](CIPNode* ip) { ip->SetIPUnnumbered(INTERFACE_ETHERNET, 0); }, " ip unnumbered ethernet 0\r\n"},
        {"negotiated", e0, [](CIPNode* ip) { ip->SetIPNegotiatedEnabled(1); }, " ip address negotiated\r\n"},
        {"DHCP", e0, [](CIPNode* ip) { ip->SetDHCPEnabled(1); }, " peer default ip address dhcp\r\n"},
        {"pool", e0, [](CIPNode* ip) { ip->SetIPPoolEnabled(1); }, " peer default ip address pool dialin\r\n"},
        {"none", e0, [](CIPNode* ip) { ip->SetNoIPAddress(); }, " no ip address\r\n"},
        {"unset", e0, [](CIPNode*) {}, ""},
    };
    for (const auto& c : cases) {
        // A new node for each case, so that modes set earlier cannot mix with the one under test.
        CIPNode* ip = AddIP(AddNode(c.itf, LAYER_2_ETHERNET));
        c.mode(ip);
        // Starts as a failure, so S_OK has to come from the generator.
        HRESULT hr = E_FAIL;
        EXPECT_EQ(Configure3(ip, c.itf, &hr), c.stream) << c.what;
        EXPECT_EQ(hr, S_OK) << c.what;
    }
    // an address that would ask the router for help is refused before anything is sent
    CIPNode* bad = AddIP(AddNode(e0, LAYER_2_ETHERNET));
    // The model accepts the text with its question mark; it is Configure that refuses it, with
    // E_INVALIDARG and an empty stream.
    ASSERT_EQ(bad->SetIPNetwork("10.0.0.1?", "255.255.255.0"), S_OK);
    bad->SetStaticEnabled(1);
    HRESULT hr = S_OK;
    EXPECT_EQ(Configure3(bad, e0, &hr), "");
    EXPECT_EQ(hr, E_INVALIDARG);
}

TEST_F(NodeStreams, RipVersionsOnEveryLinkButTheProvidersOne)
{
    CInterface* e0 = AddInterface(m_root.get(), INTERFACE_ETHERNET, 0);
    CIPNode* lan = AddIP(AddNode(e0, LAYER_2_ETHERNET), "10.0.0.1", "255.255.255.0");
    CInterface* s0 = AddInterface(m_root.get(), INTERFACE_SERIAL, 0);
    // DEST_ISP marks this as the provider's link, the one that RIP is kept off below.
    CIPNode* wan = AddIP(AddNode(s0, LAYER_2_HDLC, DEST_ISP), "200.1.1.2", "255.255.255.252");
    CIPRoutingService* routing = Routing(IP_ROUTING_RIP, 0);

    EXPECT_EQ(Configure3(lan, e0),
              " ip address 10.0.0.1 255.255.255.0\r\n ip rip send version 1 2\r\n ip rip receive version 1 2\r\n");
    EXPECT_EQ(m_listener->LastParam(MT_QORV_IP_NODE_CONFIGURED), reinterpret_cast<LPARAM>(lan));
    // With version 2 chosen, the generator takes back the two per-interface settings that the
    // first run sent, using their "no" forms.
    routing->SetRIPVersion2(1);
    EXPECT_EQ(Configure3(lan, e0), " ip address 10.0.0.1 255.255.255.0\r\n no ip rip send version 1 2\r\n"
                                   " no ip rip receive version 1 2\r\n");
    // Drops the messages for the LAN node, so the count of 0 below speaks for the provider's link
    // alone.
    m_listener->Clear();
    EXPECT_EQ(Configure3(wan, s0), " ip address 200.1.1.2 255.255.255.252\r\n");
    EXPECT_EQ(m_listener->Count(MT_QORV_IP_NODE_CONFIGURED), 0);
}

TEST_F(NodeStreams, PPPDialingAuthenticationAndMultilink)
{
    CInterface* s0 = AddInterface(m_root.get(), INTERFACE_SERIAL, 0);
    // Each case sets only what it needs, so the streams also show the defaults: multilink is on,
    // with its load threshold, unless it is switched off.
    const struct {
        const char* what;
        std::function<void(CPPPNode*)> set;
        std::string stream;
    } cases[] = {
        {"both numbers",
         [](CPPPNode* n) {
             // The hyphen is dropped on the way out: "555-0100" is sent as 5550100. Setting the
             // first number also brings the idle timeout, hold queue and dialer group lines.
             n->SetPhoneNumber1("555-0100");
             n->SetPhoneNumber2("5550199");
             n->SetMultiLink(0);
         },
         " encapsulation ppp\r\n dialer idle-timeout 300\r\n dialer hold-queue 10\r\n dialer-group 1\r\n"
         " dialer string 5550100 class DialClass\r\n dialer string 5550199 class DialClass\r\n no ppp multilink\r\n"},
        {"only the second number",
         [](CPPPNode* n) {
             // The second number alone gives just its dialer string, without the three general
             // dialer lines.
             n->SetPhoneNumber2("5550199");
             n->SetMultiLink(0);
         },
         " encapsulation ppp\r\n dialer string 5550199 class DialClass\r\n no ppp multilink\r\n"},
        {"no authentication type, a user and a CHAP secret",
         [](CPPPNode* n) {
             // With no authentication type there is no "ppp authentication" line, but the name and
             // secret are still sent so that the router can answer a CHAP challenge.
             n->SetUserName("isp-user");
             n->SetCHAPSecret("Isp-Secret-7");
         },
         " encapsulation ppp\r\n ppp chap hostname isp-user\r\n ppp chap password Isp-Secret-7\r\n ppp multilink\r\n"
         " dialer load-threshold 10 either\r\n"},
        {"CHAP then PAP, call-in",
         [](CPPPNode* n) {
             n->SetAuthenticationType(AUTHENTICATION_CHAP_PAP);
             // Call-in adds the word "callin" to the authentication line. The one user name serves
             // both the CHAP hostname and the PAP sent-username.
             n->SetCallin(1);
             n->SetUserName("isp-user");
             n->SetCHAPSecret("Isp-Secret-7");
             n->SetPAPPassword("Pap-Pw-3");
             n->SetMultiLink(0);
         },
         " encapsulation ppp\r\n ppp authentication chap pap callin\r\n ppp chap hostname isp-user\r\n"
         " ppp chap password Isp-Secret-7\r\n ppp pap sent-username isp-user password Pap-Pw-3\r\n no ppp multilink\r\n"},
    };
    for (const auto& c : cases) {
        auto* node = dynamic_cast<CPPPNode*>(AddNode(s0, LAYER_2_PPP));
        c.set(node);
        // The listener is cleared for each case because exactly three messages, in this order, are
        // expected from one Configure. The two "verifying" steps are thus reported while
        // configuring.
        m_listener->Clear();
        HRESULT hr = E_FAIL;
        EXPECT_EQ(Configure2(node, &hr), c.stream) << c.what;
        EXPECT_EQ(hr, S_OK) << c.what;
        const auto heard = m_listener->Messages();
        ASSERT_EQ(heard.size(), 3u) << c.what;
        EXPECT_EQ(heard[0].message, MT_QORV_PPP_NODE_CONFIGURED);
        EXPECT_EQ(heard[1].message, MT_QORV_VERIFYING_PPP_ENCAPSULATION);
        EXPECT_EQ(heard[2].message, MT_QORV_VERIFYING_USER_NAME);
    }

    // CHAP asked for without a name or secret: refused before anything is sent
    auto* bare = dynamic_cast<CPPPNode*>(AddNode(s0, LAYER_2_PPP));
    bare->SetAuthenticationType(AUTHENTICATION_CHAP);
    bare->SetCallin(0);
    HRESULT hr = S_OK;
    EXPECT_EQ(Configure2(bare, &hr), "");
    EXPECT_EQ(hr, E_INVALIDARG);
    // with the name but not the secret, or PAP without a name, as well
    bare->SetUserName("isp-user");
    EXPECT_EQ(Configure2(bare, &hr), "");
    EXPECT_EQ(hr, E_INVALIDARG);
    bare->SetAuthenticationType(AUTHENTICATION_PAP);
    // Now the PAP password is there and the name is not, so the missing name alone is the reason
    // for the refusal.
    bare->SetUserName("");
    bare->SetPAPPassword("Pap-Pw-3");
    EXPECT_EQ(Configure2(bare, &hr), "");
    EXPECT_EQ(hr, E_INVALIDARG);

    // a basic-rate link reports nothing
    auto* isdn = dynamic_cast<CPPPNode*>(AddNode(AddInterface(m_root.get(), INTERFACE_BRI, 0), LAYER_2_PPP));
    m_listener->Clear();
    EXPECT_EQ(Configure2(isdn), " encapsulation ppp\r\n ppp multilink\r\n dialer load-threshold 10 either\r\n");
    EXPECT_EQ(m_listener->Messages().size(), 0u);
}

TEST_F(NodeStreams, IPXNetworkAndItsEncapsulationByKind)
{
    CInterface* e0 = AddInterface(m_root.get(), INTERFACE_ETHERNET, 0);
    CInterface* s0 = AddInterface(m_root.get(), INTERFACE_SERIAL, 0);
    CInterface* bri = AddInterface(m_root.get(), INTERFACE_BRI, 0);
    // The interface kind decides which framing is written without an encapsulation clause: HDLC on
    // Ethernet, Novell FDDI on serial. The same Novell FDDI value on the basic-rate interface is
    // spelled out. Without the clause the space after the network number remains, and the
    // comparison includes it.
    const struct {
        CInterface* itf;
        IPX_FRAMING_TYPE framing;
        const char* stream;
    } cases[] = {
        {e0, IPX_FRAMING_HDLC, " ipx network A1 \r\n"},
        {e0, IPX_FRAMING_NOVELL_ETHER, " ipx network A1 encapsulation novell-ether\r\n"},
        {e0, IPX_FRAMING_SNAP, " ipx network A1 encapsulation snap\r\n"},
        {s0, IPX_FRAMING_NOVELL_FDDI, " ipx network A1 \r\n"},
        {s0, IPX_FRAMING_HDLC, " ipx network A1 encapsulation hdlc\r\n"},
        // a basic-rate link without IP, to a file: no "no ip address negotiated"
        {bri, IPX_FRAMING_NOVELL_FDDI, " ipx network A1 encapsulation novell-fddi\r\n"},
    };
    for (const auto& c : cases) {
        CLayer3Node* leaf = nullptr;
        // The layer-2 node is PPP in each case, Ethernet included, so the differences between the
        // streams come from the interface and the framing only.
        ASSERT_EQ(AddNode(c.itf, LAYER_2_PPP)->AddLayer3Node(LAYER_3_IPX, &leaf), S_OK);
        auto* ipx = dynamic_cast<CIPXNode*>(leaf);
        ASSERT_NE(ipx, nullptr);
        ipx->SetNetworkNumber("A1");
        ipx->SetFramingType(c.framing);
        // Cleared so that the parameter read below belongs to this node and not to the one before.
        m_listener->Clear();
        EXPECT_EQ(Configure3(ipx, c.itf), c.stream) << c.framing;
        EXPECT_EQ(m_listener->LastParam(MT_QORV_IPX_NODE_CONFIGURED), reinterpret_cast<LPARAM>(ipx));
    }
}

TEST_F(NodeStreams, NodesWithoutCommands)
{
    CLayer2Node* node = AddNode(AddInterface(m_root.get(), INTERFACE_ETHERNET, 0), LAYER_2_ETHERNET);
    for (LAYER_3_TYPE type : {LAYER_3_APPLETALK, LAYER_3_NETBIOS}) {
        CLayer3Node* leaf = nullptr;
        ASSERT_EQ(node->AddLayer3Node(type, &leaf), S_OK);
        m_listener->Clear();
        // These node types get a generator too, and it works without an interface.
        auto g = Layer3Generator(m_group, leaf, nullptr);
        // KeepCurrent, Test and Configure all run against the same file, so one empty result
        // covers the three. Configure's result is the one handed back to Run.
        EXPECT_EQ(Run([&](CCommandTarget* t) {
                      EXPECT_EQ(g->KeepCurrent(&m_request, m_root.get(), t), S_OK);
                      EXPECT_EQ(g->Test(&m_request, m_root.get(), t), S_OK);
                      return g->Configure(&m_request, m_root.get(), t);
                  }),
                  "")
            << type;
        EXPECT_EQ(m_listener->Messages().size(), 0u) << type;
    }
}

TEST_F(NodeStreams, LinesAlwaysGetAnExecTimeout)
{
    // Makes a line in the model. A negative timeout or login leaves that setter uncalled, which is
    // how the cases tell "never set" from an explicit 0.
    auto line = [&](LINE_TYPE type, int first, int last, int timeout, int login) {
        CLine* l = nullptr;
        EXPECT_EQ(m_root->AddLine(type, &l), S_OK);
        l->SetStartNumber(first);
        l->SetEndNumber(last);
        if (timeout >= 0)
            l->SetExecTimeout(timeout);
        if (login >= 0)
            l->SetLoginType(login);
        return l;
    };
    // A timeout of 0 is sent as 0, while one never set goes out as 10. The vty cases differ in
    // login type: 3, 4 and 5 each send their login command followed by "no password", 2 is refused
    // for want of a password, and 1 fails. Async and aux lines succeed without writing anything.
    const struct {
        const char* what;
        CLine* line;
        const char* stream;
        HRESULT result;
    } cases[] = {
        {"console", line(LINE_CONSOLE, 0, 0, 0, -1), "line console 0\r\n exec-timeout 0\r\n", S_OK},
        {"console never set", line(LINE_CONSOLE, 0, 0, -1, -1), "line console 0\r\n exec-timeout 10\r\n", S_OK},
        // a login with a line password needs one: nothing is sent without it
        {"vty with a line password never set", line(LINE_VTY, 0, 4, 0, 2), "", E_INVALIDARG},
        {"vty with local users", line(LINE_VTY, 0, 4, 15, 3),
         "line vty 0 4\r\n exec-timeout 15\r\n login local\r\n no password\r\n", S_OK},
        {"vty with TACACS", line(LINE_VTY, 5, 9, 0, 4),
         "line vty 5 9\r\n exec-timeout 0\r\n login tacacs\r\n no password\r\n", S_OK},
        {"vty without login", line(LINE_VTY, 0, 4, 0, 5),
         "line vty 0 4\r\n exec-timeout 0\r\n no login\r\n no password\r\n", S_OK},
        {"vty with no login type", line(LINE_VTY, 0, 4, 0, 1), "", E_FAIL},
        {"async", line(LINE_ASYNC, 1, 8, 0, -1), "", S_OK},
        {"aux", line(LINE_AUX, 0, 0, 0, -1), "", S_OK},
    };
    for (const auto& c : cases) {
        // E_UNEXPECTED is not among the expected results, so a result that was never written back
        // would show.
        HRESULT hr = E_UNEXPECTED;
        EXPECT_EQ(ConfigureLine(c.line, &hr), c.stream) << c.what;
        EXPECT_EQ(hr, c.result) << c.what;
    }
    // Counts over the whole loop: both console lines, and three of the five vty lines. The two
    // refused ones announce nothing.
    EXPECT_EQ(m_listener->Count(MT_QORV_CONSOLE_LINE_CONFIGURED), 2);
    EXPECT_EQ(m_listener->Count(MT_QORV_VTY_LINE_CONFIGURED), 3);
}

// On the simulator.
class NodeChecks : public SessionFixture {
protected:
    // The profile is filled in here, before SetUp() starts the simulator with it. The startup
    // configuration makes Serial0 and Dialer1 negotiate their addresses; the addresses themselves
    // are those in the interface table.
    NodeChecks()
    {
        m_profile.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                                {"Serial0", "WIC T1-DSU", "up", "up", "200.1.1.6", "255.255.255.252"},
                                {"BRI0", "BRI with S/T interface", "up", "up", "62.1.1.6", "255.255.255.0"}};
        m_profile.startupConfig = {"interface Serial0", " ip address negotiated", "interface Dialer1",
                                   " ip address negotiated"};
    }
    // Test expects a logged-in session at the privileged prompt. The login has already sent lines
    // of its own, so the tests compare line counts with one taken beforehand instead of with zero.
    void SetUp() override
    {
        SessionFixture::SetUp();
        ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
        ASSERT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_PRIVILEGED), S_OK);
    }
};

TEST_F(NodeChecks, NegotiatedAddressTakesThePrefixLengthTheRouterPrints)
{
    CInterface* s0 = AddInterface(m_root.get(), INTERFACE_SERIAL, 0);
    CIPNode* ip = AddIP(AddNode(s0, LAYER_2_PPP, DEST_ISP));
    ip->SetIPNegotiatedEnabled(1);
    ASSERT_EQ(Layer3Generator(m_group, ip, s0)->Test(&m_request, m_root.get(), &m_target), S_OK);
    // The command goes out abbreviated, and the simulator answers it as "show protocols".
    EXPECT_TRUE(Received("show prot serial 0"));
    // The address and mask come from the simulator's Serial0 entry. The mask is rebuilt from the
    // printed length: 30 one-bits give 255.255.255.252.
    EXPECT_EQ(NetworkText(ip), "200.1.1.6/255.255.255.252");

    // a static address is not asked for
    const size_t before = m_sim->ReceivedLines().size();
    CIPNode* fixed = AddIP(AddNode(s0, LAYER_2_PPP), "10.1.1.1", "255.255.255.0");
    ASSERT_EQ(Layer3Generator(m_group, fixed, s0)->Test(&m_request, m_root.get(), &m_target), S_OK);
    // An unchanged count means that not a single line was sent for the static node.
    EXPECT_EQ(m_sim->ReceivedLines().size(), before);
}

TEST(InternetAddress, AddressAndTheMaskOfThePrintedPrefixLength)
{
    // Extra spaces around the address are accepted, and /8 becomes 255.0.0.0. Refused are a
    // missing length, the lengths 0 and 33, a length with a letter in it, an address of three
    // parts, and an address that only appears on the next line.
    const struct {
        const char* reply;
        const char* read;   // "address/mask"; null: unreadable
    } cases[] = {
        {"Serial0 is up, line protocol is up\r\n  Internet address is 200.1.1.6/30\r\n", "200.1.1.6/255.255.255.252"},
        {"Internet address is  62.1.1.6/8 \n", "62.1.1.6/255.0.0.0"},
        {"Internet address is 200.1.1.6\r\n", nullptr},
        {"Internet address is 200.1.1.6/0\r\n", nullptr},
        {"Internet address is 200.1.1.6/33\r\n", nullptr},
        {"Internet address is 200.1.1.6/2x\r\n", nullptr},
        {"Internet address is 62.1.1/24\r\n", nullptr},
        {"Internet address is\r\n 10.0.0.1/24\r\n", nullptr},
        {"Internet protocol processing disabled\r\n", nullptr},
    };
    for (const auto& c : cases) {
        // The starting text shows that a failed read leaves the caller's address as it was.
        std::string address = "unchanged", mask;
        const bool read = cmdengine::ReadInternetAddress(c.reply, &address, &mask);
        EXPECT_EQ(read, c.read != nullptr) << c.reply;
        EXPECT_EQ(read ? address + "/" + mask : address, c.read ? c.read : "unchanged") << c.reply;
    }
}

class UnreadableAddress : public NodeChecks {
protected:
    // Runs after the NodeChecks constructor and before SetUp(). Each reply has one defect: the
    // serial one lacks the prefix length, the dialer one has an address of three parts.
    UnreadableAddress()
    {
        m_profile.showOutputs["show protocols serial 0"] =
            "Serial0 is up, line protocol is up\n  Internet address is 200.1.1.6\n";
        m_profile.showOutputs["show ip interface dialer 1"] =
            "Dialer1 is up (spoofing), line protocol is up (spoofing)\n  Internet address is 62.1.1/24\n";
    }
};

TEST_F(UnreadableAddress, IsNotDiscovered)
{
    CInterface* s0 = AddInterface(m_root.get(), INTERFACE_SERIAL, 0);
    CIPNode* ip = AddIP(AddNode(s0, LAYER_2_PPP, DEST_ISP));
    ip->SetIPNegotiatedEnabled(1);
    // An unreadable reply is not an error of the test step: it returns S_OK and the outcome is
    // stored in the node, here as "no IP address".
    ASSERT_EQ(Layer3Generator(m_group, ip, s0)->Test(&m_request, m_root.get(), &m_target), S_OK);
    int none = 0;
    ip->GetNoIPAddress(&none);
    EXPECT_EQ(none, 1);

    CInterface* bri = AddInterface(m_root.get(), INTERFACE_BRI, 0);
    CLayer2Node* dial = AddNode(bri, LAYER_2_PPP, DEST_ISP);
    CIPNode* dialIP = AddIP(dial);
    dialIP->SetIPNegotiatedEnabled(1);
    ASSERT_EQ(Layer2Generator(m_group, dial)->Test(&m_request, m_root.get(), &m_target), S_OK);
    // The message carries the layer-2 node, not the IP node whose address was asked for.
    EXPECT_EQ(m_listener->LastParam(MT_QORV_IPCP_ADDRESS_NOT_DISCOVERED), reinterpret_cast<LPARAM>(dial));
    // Both start at the opposite of what is expected, so each getter has to write its value.
    // Unlike the serial node above, the dialled node ends up static and no longer negotiated.
    int statically = 0, negotiated = 1;
    dialIP->GetStaticEnabled(&statically);
    dialIP->GetIPNegotiatedEnabled(&negotiated);
    EXPECT_EQ(statically, 1);
    EXPECT_EQ(negotiated, 0);
}

TEST_F(NodeChecks, PPPTestReadsTheAddressTheProviderGave)
{
    CInterface* bri = AddInterface(m_root.get(), INTERFACE_BRI, 0);
    CLayer2Node* dial = AddNode(bri, LAYER_2_PPP, DEST_ISP);
    CIPNode* ip = AddIP(dial);
    ip->SetIPNegotiatedEnabled(1);
    // Marks where the login's lines end, so the comparison below covers just what Test sent.
    const size_t sent = m_sim->ReceivedLines().size();
    ASSERT_EQ(Layer2Generator(m_group, dial)->Test(&m_request, m_root.get(), &m_target), S_OK);
    // the provider's link: nothing is configured after the question
    const auto lines = m_sim->ReceivedLines();
    // The whole list is compared, so any configuration line after the question would fail the
    // test. The first PPP node on the BRI interface is asked about as dialer 1.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(sent), lines.end()),
              std::vector<std::string>{"show ip interface dialer 1"});
    EXPECT_EQ(NetworkText(ip), "62.1.1.6/255.255.255.0");
    EXPECT_EQ(m_listener->Count(MT_QORV_IPCP_ADDRESS_NOT_DISCOVERED), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_VERIFYING_PASSWORD), 0);

    // a serial link only reports the step
    CLayer2Node* serial = AddNode(AddInterface(m_root.get(), INTERFACE_SERIAL, 0), LAYER_2_PPP, DEST_ISP);
    // Counted again, since the dialled link's question has been added since the first mark.
    const size_t before = m_sim->ReceivedLines().size();
    ASSERT_EQ(Layer2Generator(m_group, serial)->Test(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_sim->ReceivedLines().size(), before);
    // The count was still 0 after the dialled link, so this one message comes from the serial
    // link.
    EXPECT_EQ(m_listener->Count(MT_QORV_VERIFYING_PASSWORD), 1);
}

TEST_F(NodeChecks, DialledCorporateLinkAnnouncesTheGivenNetwork)
{
    // links to the provider and to the corporate network, no static route known yet: the router
    // learns the corporate network's routes by RIP over the given address
    CInterface* bri = AddInterface(m_root.get(), INTERFACE_BRI, 0);
    // The provider's node is added first, which leaves dialer 2 for the corporate node below.
    CIPNode* isp = AddIP(AddNode(bri, LAYER_2_PPP, DEST_ISP));
    isp->SetIPNegotiatedEnabled(1);
    CLayer2Node* corporate = AddNode(bri, LAYER_2_PPP, DEST_RCN);
    CIPNode* ip = AddIP(corporate);
    ip->SetIPNegotiatedEnabled(1);
    AddService(m_root.get(), SERVICE_IPROUTING)->SetServiceEnabled(1);
    // The startup configuration only knows Dialer1, so the second dialer interface is put on the
    // simulator before Test asks about it.
    m_sim->ConfigLine("interface Dialer2", "ip address negotiated");
    ASSERT_EQ(Layer2Generator(m_group, corporate)->Test(&m_request, m_root.get(), &m_target), S_OK);
    // The model keeps the /24 mask that the router printed, although the router itself is then
    // configured with the class mask.
    EXPECT_EQ(NetworkText(ip), "62.1.1.6/255.255.255.0");
    // 62 is below 128, so the address is class A and its mask 255.0.0.0.
    EXPECT_TRUE(Received("ip address 62.1.1.6 255.0.0.0"));  // the class mask
    EXPECT_TRUE(Received("network 62.1.1.0"));
    // as the router lists a classful network: its major network
    EXPECT_NE(m_sim->RunningConfig().find("router rip\n network 62.0.0.0\n"), std::string::npos) << m_sim->RunningConfig();
}

TEST_F(NodeChecks, CredentialsStayOutOfTheTranscript)
{
    const std::string transcript = Cwd() + "/router.out";
    // Recording starts here, after the login, so the transcript covers the configuration dialogue
    // alone.
    ASSERT_EQ(m_target.UseDebugFile(transcript.c_str(), transcript.c_str()), S_OK);
    CInterface* s0 = AddInterface(m_root.get(), INTERFACE_SERIAL, 0);
    auto* ppp = dynamic_cast<CPPPNode*>(AddNode(s0, LAYER_2_PPP, DEST_ISP));
    ppp->SetAuthenticationType(AUTHENTICATION_PAP_CHAP);
    ppp->SetUserName("isp-user");
    ppp->SetCHAPSecret("Chap-Secret-7");
    ppp->SetPAPPassword("Pap-Secret-3");
    ASSERT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_CONFIG), S_OK);
    char reply[1024] = "";
    // The generator sends only the commands inside the interface, beginning with the
    // encapsulation, so the test has to enter interface mode first.
    ASSERT_EQ(m_target.Send("interface serial 0\r\n", reply, sizeof reply), S_OK);
    ASSERT_EQ(Layer2Generator(m_group, ppp)->Configure(&m_request, m_root.get(), &m_target), S_OK);
    // The router did get the password, so its absence from the file is due to the recording and
    // not to a line that was never sent.
    EXPECT_TRUE(Received("ppp pap sent-username isp-user password Pap-Secret-3"));
    ASSERT_EQ(m_target.Send("end\r\n", reply, sizeof reply), S_OK);
    // Ends the recording before the file is read.
    m_target.UseDebugFile(0);

    const std::string text = ReadWhole(transcript);
    // Shows that the file holds this dialogue; an empty transcript would satisfy the two checks
    // for secrets.
    EXPECT_NE(text.find("encapsulation ppp"), std::string::npos) << text;
    EXPECT_NE(text.find("ppp multilink"), std::string::npos);  // on again after the credentials
    EXPECT_EQ(text.find("Chap-Secret-7"), std::string::npos);
    EXPECT_EQ(text.find("Pap-Secret-3"), std::string::npos);
}

} // namespace
