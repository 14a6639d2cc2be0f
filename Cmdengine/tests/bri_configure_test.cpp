// The basic-rate interface written to a file and to the router simulator: the interface, its
// dialers, the map class, the IPX lists, directory numbers, and the variants the factory picks.
#include "BRITestSupport.h"
#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/QorvBRILeasedInterface.h"
#include "Devstore/KVTSettings.h"
#include "Localsys/IniFile.h"
#include "RestartTestSupport.h"

using namespace qorv_test;

namespace {

// Both routes run the same generator's Configure and differ only in the target: ToFile returns the
// text that landed in a file, ToRouter leaves lines and a running configuration in m_sim to be
// looked at afterwards. The model is built first, on m_root, and handed over as m.bri.
class BRIConfigure : public SessionFixture {
protected:
    std::string Path() const { return Cwd() + "/out.qorv"; }
    // The model of the router's one basic-rate line: a PPP connection with CHAP, multilink,
    // a 5ESS switch with one SPID, and phone ports outside North America.
    BRIModel Standard()
    {
        BRIModel m = AddBRI(m_root.get(), 0, SWITCH_5ESS);
        // Only the first channel gets a SPID. Both phone numbers therefore end up behind spid1 in
        // the expected lines, and the router is told "no isdn spid2".
        m.ch[0]->SetSPID("01234567890101");
        AddPPP(m.bri, "Central");
        AddPhones(m_root.get(), m.bri, "5551234", "5551235", kGermany);
        return m;
    }
    // The version decides which generator the factory returns, and the default is one that gives
    // the dial-up variant. A caller that passes no result pointer learns nothing of a failed
    // Configure except through the text.
    std::string ToFile(CInterface* itf, HRESULT* result = nullptr, const char* version = "12.0(3)")
    {
        auto g = InterfaceGenerator(m_group, m_qorv.get(), itf, version);
        return WrittenBy(Path(), [&](CCommandTarget* t) { return g->Configure(&m_request, m_root.get(), t); }, result);
    }
    // Logs in and enters configuration mode before Configure, which writes its lines from there.
    // The checks are EXPECT because ASSERT needs a function returning void, so a failed login
    // still runs on into Configure.
    HRESULT ToRouter(CInterface* itf, bool connectionTest = false)
    {
        auto g = InterfaceGenerator(m_group, m_qorv.get(), itf);
        // Has to be set before Configure runs: it turns the output into the form a connection test
        // uses, without the IPX lists.
        if (connectionTest)
            g->SkipLayer3Nodes();
        EXPECT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
        EXPECT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_CONFIG), S_OK);
        return g->Configure(&m_request, m_root.get(), &m_target);
    }
    // The lines the router received from the first one equal to first on, empty ones left out.
    std::vector<std::string> ReceivedFrom(const std::string& first) const
    {
        // A non-empty out doubles as the sign that the first line has been seen. From "enable",
        // "interface bri 0", "", "shutdown" with first "interface bri 0" it keeps "interface bri
        // 0" and "shutdown".
        std::vector<std::string> out;
        for (const auto& l : m_sim->ReceivedLines())
            if ((!out.empty() || l == first) && !l.empty())
                out.push_back(l);
        return out;
    }
};

TEST_F(BRIConfigure, FirstBatchForARouter)
{
    BRIModel m = Standard();
    ASSERT_EQ(ToRouter(m.bri), S_OK);
    // The order is part of what is checked. The interface is shut before the SPID lines and opened
    // only after the pool and voice lines, so its numbers change while it is down; the dialer
    // block follows once the interface is complete.
    const std::vector<std::string> expected = {
        "interface bri 0", "isdn switch-type basic-5ess", "interface bri 0", "encapsulation ppp",
        "ppp authentication chap", "ppp multilink", "shutdown", "isdn spid1 01234567890101 5551234 5551235",
        "no isdn spid2", "dialer pool-member 1", "isdn incoming-voice modem", "no shutdown",
        "interface dialer 1", "no dialer", "interface dialer 1", "dialer remote-name Central", "dialer pool 1"};
    auto got = ReceivedFrom("interface bri 0");
    // Checked before the resize, which would otherwise pad a short answer with empty strings. Only
    // the first 17 lines are compared; what follows them, such as the map class, is looked for in
    // the running configuration.
    ASSERT_GE(got.size(), expected.size());
    got.resize(expected.size());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(m_listener->Count(MT_QORV_VERIFYING_ISDN_PHONE_NUMBERS), 1);
    // The message carries the interface's address, so this shows which interface was reported and
    // not just that one was.
    EXPECT_EQ(m_listener->LastParam(MT_QORV_BRI_INTERFACE_CONFIGURED), reinterpret_cast<LPARAM>(m.bri));
    // nothing the router refused
    const std::string config = m_sim->RunningConfig();
    EXPECT_NE(config.find("interface BRI0\n"), std::string::npos) << config;
    EXPECT_NE(config.find(" isdn spid1 01234567890101 5551234 5551235\n"), std::string::npos) << config;
    EXPECT_NE(config.find("map-class dialer DialClass\n"), std::string::npos) << config;
}

TEST_F(BRIConfigure, FileGetsNoRouterOnlyLines)
{
    BRIModel m = Standard();
    HRESULT hr = E_FAIL;
    const std::string text = ToFile(m.bri, &hr);
    ASSERT_EQ(hr, S_OK);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. Being one unbroken text, it also proves that no shutdown and no "no isdn spid2" stand
    // between the multilink line and the pool member.
    EXPECT_EQ(text.rfind("interface bri 0\r\n encapsulation ppp\r\n ppp authentication chap\r\n ppp multilink\r\n"
                         " isdn spid1 01234567890101 5551234 5551235\r\n dialer pool-member 1\r\n"
                         " isdn incoming-voice modem\r\n no shutdown\r\n"
                         "\r\ninterface dialer 1\r\n dialer remote-name Central\r\n dialer pool 1\r\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\r\nmap-class dialer DialClass\r\n no dialer isdn speed 56\r\n"), std::string::npos) << text;
    for (const char* routerOnly : {"switch-type", " shutdown\r\n encapsulation", "no isdn spid2", "no dialer\r\n"})
        EXPECT_EQ(text.find(routerOnly), std::string::npos) << routerOnly;
}

TEST_F(BRIConfigure, InterfaceWithoutConnectionsIsShutDown)
{
    // No PPP node is added, so there is nothing to dial. The whole output is the interface and its
    // shutdown, with no dialer or map class, and it still counts as a success that is announced to
    // the listener.
    BRIModel m = AddBRI(m_root.get(), 0, SWITCH_NI1);
    HRESULT hr = E_FAIL;
    EXPECT_EQ(ToFile(m.bri, &hr), "interface bri 0\r\n shutdown\r\n");
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(m_listener->Count(MT_QORV_BRI_INTERFACE_CONFIGURED), 1);
}

TEST_F(BRIConfigure, DialersMapClassAndIPXLists)
{
    // Number 1 with slot number 0 is written as "bri 1/0". The 56K speed turns the map class line
    // from "no dialer isdn speed 56", as the standard model has it, into "dialer isdn speed 56".
    BRIModel m = AddBRI(m_root.get(), 1, SWITCH_NET3, SWITCH_SPEED_56K);
    m.bri->SetSlotNumber(0);
    // Two connections on one line give two dialers, each with a pool of its own number, and the
    // physical interface joins both pools. The empty names are filled in per dialer as Kolvex1 and
    // Kolvex2.
    CPPPNode* first = AddPPP(m.bri, "", DEST_ISP);
    AddIP(first);
    CPPPNode* second = AddPPP(m.bri, "", DEST_RCN);
    CLayer3Node* ipx = nullptr;
    // Only the second connection carries IPX and only the first IP. That is how the test can tell
    // that the per-protocol lines follow the dialer's own nodes and not the services enabled for
    // the whole router.
    ASSERT_EQ(second->AddLayer3Node(LAYER_3_IPX, &ipx), S_OK);
    ASSERT_EQ(dynamic_cast<CIPXNode*>(ipx)->SetNetworkNumber("B2"), S_OK);
    AddEnabledService(m_root.get(), SERVICE_IPROUTING);
    AddEnabledService(m_root.get(), SERVICE_IPXROUTING);
    CKVTSettings* settings = nullptr;
    ASSERT_EQ(m_root->GetKVTSettings(&settings), S_OK);
    settings->SetRestrictTimeDurationForDataCall(1);
    settings->SetAOCTimeoutEnabled(1);

    HRESULT hr = E_FAIL;
    const std::string text = ToFile(m.bri, &hr);
    ASSERT_EQ(hr, S_OK) << text;
    EXPECT_EQ(text.rfind("interface bri 1/0\r\n encapsulation ppp\r\n", 0), 0u) << text;
    // Each part is an unbroken run, so order inside it counts. In the 901 list the deny lines must
    // precede the permit lines, because a router takes the first entry that matches and a permit
    // placed earlier would let the denied packets bring up the line.
    for (const char* part : {" dialer pool-member 1\r\n dialer pool-member 2\r\n",
                             "\r\ninterface dialer 1\r\n dialer remote-name Kolvex1\r\n dialer pool 1\r\n no ip split-horizon\r\n",
                             "\r\ninterface dialer 2\r\n dialer remote-name Kolvex2\r\n dialer pool 2\r\n no ipx route-cache\r\n"
                             " ipx spx-spoof\r\n ipx watchdog spoof\r\n ipx output-sap-filter 1018\r\n",
                             "\r\nmap-class dialer DialClass\r\n dialer isdn speed 56\r\n",
                             "dialer-list 1 protocol ip permit\r\n"
                             "access-list 901 deny  1 FFFFFFFF 453\r\naccess-list 901 deny  0 FFFFFFFF 457\r\n"
                             "access-list 901 deny  4 FFFFFFFF 452\r\naccess-list 901 deny  4 FFFFFFFF 456\r\n"
                             "access-list 901 permit 0 time-range TIME\r\naccess-list 901 permit 1 time-range TIME\r\n"
                             "access-list 901 permit 4 time-range TIME\r\naccess-list 901 permit 5 time-range TIME\r\n"
                             "access-list 901 permit 17 time-range TIME\r\naccess-list 901 permit 20 time-range TIME\r\n"
                             "dialer-list 2 protocol ipx list 901\r\naccess-list 1018 deny -1\r\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n---\n" << text;
    // the first dialer has no IPX node, the second no IP node
    EXPECT_EQ(text.find("dialer-list 2 protocol ip permit"), std::string::npos);
}

TEST_F(BRIConfigure, ConnectionTestWritesNoIPXListButTheNegotiatedAddressAndUser)
{
    BRIModel m = AddBRI(m_root.get(), 0, SWITCH_NI1);
    m.ch[0]->SetSPID("01234567890101");
    CPPPNode* node = AddPPP(m.bri, "Central");
    ASSERT_EQ(node->SetCHAPSecret("Chap-s3cret"), S_OK);
    CLayer3Node* ipx = nullptr;
    ASSERT_EQ(node->AddLayer3Node(LAYER_3_IPX, &ipx), S_OK);
    // IPX routing is switched on although no list is expected, so the missing list 901 can only
    // come from skipping the layer 3 nodes and not from a service that was off.
    AddEnabledService(m_root.get(), SERVICE_IPXROUTING);
    // Built here by hand because ToFile never asks for the connection test form.
    auto g = InterfaceGenerator(m_group, m_qorv.get(), m.bri);
    g->SkipLayer3Nodes();
    HRESULT hr = E_FAIL;
    const std::string text = WrittenBy(Path(), [&](CCommandTarget* t) { return g->Configure(&m_request, m_root.get(), t); }, &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(text.find("access-list 901"), std::string::npos) << text;
    // CHAP looks up the peer's name among the local users, so the connection's central name
    // becomes the user and its CHAP secret the password. The user line follows the dialer's
    // address line directly.
    EXPECT_NE(text.find(" ip address negotiated\r\nusername Central password Chap-s3cret\r\n"), std::string::npos) << text;

    // the "11.2" variant writes no negotiated address
    auto old = InterfaceGenerator(m_group, m_qorv.get(), m.bri, "11.2(4)");
    old->SkipLayer3Nodes();
    const std::string oldText =
        WrittenBy(Path(), [&](CCommandTarget* t) { return old->Configure(&m_request, m_root.get(), t); }, &hr);
    EXPECT_EQ(oldText.find("negotiated"), std::string::npos) << oldText;
    EXPECT_NE(oldText.find("username Central password Chap-s3cret\r\n"), std::string::npos) << oldText;
}

// Without a central router named, the dialer authenticates a name the program makes up: the test
// makes no local user of it, and no line goes out with a value left empty.
TEST_F(BRIConfigure, AConnectionTestWithoutACentralNameSendsNoUserLine)
{
    BRIModel m = AddBRI(m_root.get(), 0, SWITCH_NI1);
    m.ch[0]->SetSPID("01234567890101");
    ASSERT_NE(AddPPP(m.bri), nullptr);  // the optional central router left empty
    const HRESULT hr = ToRouter(m.bri, true);
    // Whatever was left unsent is fetched before the assertion, so that a failing run can show it
    // in its message.
    CString unsent;
    m_target.GetUnsent(unsent);
    ASSERT_EQ(hr, S_OK) << unsent.Str();
    std::vector<std::string> users;
    for (const std::string& line : m_sim->ReceivedLines()) {
        // The received lines come without their line ends, and the check for an empty value is
        // given a complete line, so the end is put back.
        EXPECT_EQ(LineWithEmptyValue(line + "\r\n"), "") << line;
        if (line.rfind("username", 0) == 0)
            users.push_back(line);
    }
    // Comparing with an empty vector, rather than checking the size, prints the offending lines
    // when it fails. The running configuration is searched as well, for the made-up name and for a
    // user line without any name.
    EXPECT_EQ(users, std::vector<std::string>{});
    EXPECT_NE(m_sim->RunningConfig().find(" dialer remote-name Kolvex1"), std::string::npos) << m_sim->RunningConfig();
    for (const char* user : {"username password", "username Kolvex"})
        EXPECT_EQ(m_sim->RunningConfig().find(user), std::string::npos) << m_sim->RunningConfig();
}

TEST_F(BRIConfigure, DirectoryNumberChop)
{
    // A chop of 1 drops the leading digit, 19195551234 becoming 9195551234, and -1 drops the whole
    // number. Without the setting the number stays as it is. The seven-digit number survives a
    // chop of 3, and the German one is left alone whatever the setting says.
    const struct {
        int country;
        const char* number;
        const char* chop;   // null: no setting
        const char* written;
    } cases[] = {
        {kUnitedStates, "19195551234", "1", "9195551234"},
        {kUnitedStates, "19195551234", "-1", ""},
        {kUnitedStates, "19195551234", nullptr, "19195551234"},
        {kUnitedStates, "5551234", "3", "5551234"},
        {kGermany, "19195551234", "1", "19195551234"},
    };
    for (const auto& c : cases) {
        // A fresh router for each case, so that no interface or phone port of the previous one
        // remains. Replacing m_root frees the old model, so the pointers in m must be taken again
        // after this line.
        m_root = std::make_unique<CRouterData>(m_group);
        BRIModel m = AddBRI(m_root.get(), 0, SWITCH_NI1);
        m.ch[0]->SetSPID("01234567890101");
        m.ch[1]->SetSPID("01234567890102");
        AddPPP(m.bri);
        AddPhones(m_root.get(), m.bri, c.number, "", c.country);
        // Written in every round, with empty text where there is no setting, so that the third
        // case does not run on the -1 of the second.
        WriteAdmin(c.chop ? std::string("DirectoryNumberChop=") + c.chop + "\r\n" : std::string());
        const std::string text = ToFile(m.bri);
        // a number chopped whole leaves the SPID alone
        const std::string line = std::string(" isdn spid1 01234567890101") + (*c.written ? " " : "") + c.written + "\r\n";
        // The space before the number is expected only when digits are left, and the line end
        // belongs to the search. A longer number or a trailing blank after the SPID would
        // therefore fail.
        EXPECT_NE(text.find(line), std::string::npos) << c.number << " " << (c.chop ? c.chop : "-") << "\n" << text;
    }
}

TEST_F(BRIConfigure, UnknownSpeedFailsAfterTheDialers)
{
    // The speed is needed only for the map class, which comes after the dialers. The failure thus
    // leaves a partly written file behind and the interface already reported as configured. An
    // unknown authentication, by contrast, stops everything before the first line.
    BRIModel m = AddBRI(m_root.get(), 0, SWITCH_5ESS, SWITCH_SPEED_UNKNOWN);
    AddPPP(m.bri);
    HRESULT hr = S_OK;
    const std::string text = ToFile(m.bri, &hr);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_NE(text.find("interface dialer 1"), std::string::npos);
    EXPECT_EQ(text.find("map-class"), std::string::npos);
    EXPECT_EQ(m_listener->Count(MT_QORV_BRI_INTERFACE_CONFIGURED), 1);
}

TEST_F(BRIConfigure, UnknownAuthenticationSendsNothing)
{
    // The empty text and the missing message show that the authentication is judged before
    // anything goes out, so no half-written interface is left. hr starts as S_OK so that the
    // failure has to come from Configure.
    BRIModel m = AddBRI(m_root.get(), 0, SWITCH_5ESS);
    AddPPP(m.bri, "", DEST_ISP, AUTHENTICATION_UNKNOWN);
    HRESULT hr = S_OK;
    EXPECT_EQ(ToFile(m.bri, &hr), "");
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(m_listener->Count(MT_QORV_BRI_INTERFACE_CONFIGURED), 0);
}

TEST_F(BRIConfigure, SwitchTypeTakenOnlyAfterAReloadIsSavedAndReloaded)
{
    UseRestartClock restart;
    // The profile is changed before NewSimulator, which builds the router from it. The scripted
    // command comes after, because it is registered on the new simulator and would be lost with
    // the old one.
    m_profile.reloadSeconds = 60;
    m_profile.timeScale = 0.001;
    NewSimulator();
    // Stands in for the usual switch-type command. The words are split at blanks, so w[2] of "isdn
    // switch-type basic-ni" is "basic-ni"; it is stored as a global line and the answer asks for a
    // reload.
    m_sim->AddCommand({routersim::Mode::Config}, "isdn switch-type WORD", [](routersim::Context& c, const std::vector<std::string>& w) {
        c.Sim().ConfigLine("", "isdn switch-type " + w[2]);
        c.Print("%ISDN-6-RELOAD: Switch type will not take effect until reload\n");
    });
    BRIModel m = AddBRI(m_root.get(), 0, SWITCH_NI1);
    m.ch[0]->SetSPID("01234567890101");
    AddPPP(m.bri);
    EXPECT_EQ(ToRouter(m.bri, true), S_OK);
    // One save and one reload: the setting is saved so that it outlives the restart, and the run
    // does not fall into a second reload afterwards.
    EXPECT_EQ(m_sim->SaveCount(), 1);
    EXPECT_EQ(m_sim->ReloadCount(), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_RELOAD_ROUTER_COMPLETE), 1);
    // the interface follows on the new session, in configuration mode
    EXPECT_NE(m_sim->RunningConfig().find("interface BRI0\n"), std::string::npos) << m_sim->RunningConfig();
}

TEST_F(BRIConfigure, FactoryPicksTheVariants)
{
    // The version matters only for the dial-up interface. A leased line gets the same generator
    // for "11.2(4)" and "12.0(5)".
    const struct {
        INTERFACE_TYPE type;
        const char* version;
        int kind;   // 0 dial-up, 1 "11.2", 2 leased line
    } cases[] = {
        {INTERFACE_BRI, "12.0(5)", 0}, {INTERFACE_BRI, "11.2(4)", 1}, {INTERFACE_BRI_LEASED, "11.2(4)", 2},
        {INTERFACE_BRI_LEASED, "12.0(5)", 2},
    };
    for (const auto& c : cases) {
        BRIModel m = AddBRI(m_root.get(), 0, SWITCH_NI1, SWITCH_SPEED_64K, c.type);
        auto g = InterfaceGenerator(m_group, m_qorv.get(), m.bri, c.version);
        // The "11.2" class is tried first, so an object that answers to both it and
        // CQorvBRIInterface counts as 1. A null pointer or a class outside the three ends as -1
        // and matches no case.
        const int kind = dynamic_cast<CQorvBRIInterface112*>(g.get())   ? 1
                         : dynamic_cast<CQorvBRIInterface*>(g.get())    ? 0
                         : dynamic_cast<CQorvBRILeasedInterface*>(g.get()) ? 2
                                                                           : -1;
        EXPECT_EQ(kind, c.kind) << c.type << " " << c.version;
    }
}

TEST_F(BRIConfigure, LeasedLine)
{
    // First without any connection: both the physical interface and the channel interface 0:1 are
    // written, and both are shut.
    BRIModel m = AddBRI(m_root.get(), 0, SWITCH_NI1, SWITCH_SPEED_64K, INTERFACE_BRI_LEASED);
    HRESULT hr = E_FAIL;
    EXPECT_EQ(ToFile(m.bri, &hr), "isdn leased-line bri 0\r\ninterface bri 0\r\n no ip address\r\n shutdown\r\n"
                                  "\r\ninterface bri 0:1\r\n shutdown\r\n");
    EXPECT_EQ(hr, S_OK);
    // One HDLC connection on the same model opens both interfaces. The connection's description
    // goes on 0:1, while the physical interface keeps no address.
    AddNode(m.bri, LAYER_2_HDLC, DEST_RCN);
    const std::string text = ToFile(m.bri, &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(text.rfind("isdn leased-line bri 0\r\ninterface bri 0\r\n no ip address\r\n no shutdown\r\n"
                         "\r\ninterface bri 0:1\r\n no shutdown\r\n description RCN\r\n",
                         0),
              0u)
        << text;
    // The count runs over both writes, one message each, the shut-down interface included.
    EXPECT_EQ(m_listener->Count(MT_QORV_BRI_INTERFACE_CONFIGURED), 2);
}

TEST_F(BRIConfigure, WholeRouterSwitchTypeComesFromTheFirstLineInUse)
{
    // The first line has a switch type but no connection, so it must not lend its DMS100 to the
    // router.
    AddBRI(m_root.get(), 0, SWITCH_DMS100);
    BRIModel second = AddBRI(m_root.get(), 1, SWITCH_5ESS);
    // A preset text shows that a failed call leaves the caller's string untouched.
    CString command = "unchanged";
    EXPECT_EQ(CQorvBRIInterface::GetSwitchTypeCommand(m_root.get(), command), E_FAIL);
    EXPECT_STREQ(command, "unchanged");
    // One connection puts the second line in use, and its 5ESS then wins although it stands behind
    // the DMS100 line.
    AddPPP(second.bri);
    ASSERT_EQ(CQorvBRIInterface::GetSwitchTypeCommand(m_root.get(), command), S_OK);
    EXPECT_STREQ(command, "isdn switch-type basic-5ess\r\n");
}

} // namespace
