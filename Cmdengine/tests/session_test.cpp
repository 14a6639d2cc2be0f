// Opening a session on the router simulator: login, queries, probes, neighbours, status.
#include "Cmdengine/CommandTargetFile.h"
#include "Devstore/Interface.h"
#include "Devstore/RouterNeighborhood.h"
#include "Devstore/Service.h"
#include "EndToEndModels.h"
#include "SessionTestSupport.h"

using qorv_test::SessionFixture;

namespace {

class Opening : public SessionFixture {
public:
    using SessionFixture::m_cc;
    using SessionFixture::m_package;
    using SessionFixture::m_root;
    using SessionFixture::m_sim;
    using SessionFixture::m_profile;
    using SessionFixture::m_qorv;
    using SessionFixture::m_request;
    using SessionFixture::m_target;
    using SessionFixture::NewSimulator;
};

TEST_F(Opening, EstablishesAndFillsTheModel)
{
    ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_CONNECTED), 1);
    EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_NOT_CONNECTED), 0);
    for (DWORD m : {MT_QORV_ROUTER_CONNECTED, MT_QORV_CHECKING_ROUTER_TYPE, MT_QORV_LOGIN_SUCCESSFUL,
                    MT_QORV_LOGIN_SUCCESS_ROUTER_READY, MT_QORV_CHECKING_VERSION, MT_QORV_QUERY_SUCCESS,
                    MT_QORV_EXAMINING_FEATURES, MT_QORV_SUPPORTED_SERVICES_SEARCHED,
                    MT_QORV_FIND_NEIGHBORHOOD_COMPLETE, MT_QORV_FEATURES_OK})
        EXPECT_EQ(m_listener->Count(m), 1) << m;

    char text[256] = "";
    m_root->GetQorvVersion(text, sizeof text);
    EXPECT_STREQ(text, "12.0 (3)");
    EXPECT_EQ(std::string(m_qorv->GetVersionText()), "12.0 (3)");
    m_root->GetRouterModel(text, sizeof text);
    EXPECT_STREQ(text, "WN-H 12");

    int count = 0;
    ASSERT_EQ(m_root->GetNumberOfInterfaces(&count), S_OK);
    ASSERT_EQ(count, 3);
    CInterface* eth = nullptr;
    CInterface* serial = nullptr;
    CInterface* bri = nullptr;
    ASSERT_EQ(m_root->GetInterface(&eth, INTERFACE_ETHERNET, 0, -1), S_OK);
    ASSERT_EQ(m_root->GetInterface(&serial, INTERFACE_T1, 0, -1), S_OK);
    ASSERT_EQ(m_root->GetInterface(&bri, INTERFACE_BRI, 0, -1), S_OK);
    INTERFACE_STATUS s1, s2, s3;
    eth->GetInterfaceStatus(&s1);
    serial->GetInterfaceStatus(&s2);
    bri->GetInterfaceStatus(&s3);
    EXPECT_EQ(s1, INTERFACE_STATUS_UP);
    EXPECT_EQ(s2, INTERFACE_STATUS_ADMIN_DOWN);
    EXPECT_EQ(s3, INTERFACE_STATUS_UP);
    CInterface* connected = nullptr;
    ASSERT_EQ(m_cc->GetConnectedInterface(&connected), S_OK);
    EXPECT_EQ(connected, eth);

    EXPECT_EQ(Supported(SERVICE_POTS), 0);
    for (SERVICE_TYPE t : {SERVICE_BRIDGING, SERVICE_DNS, SERVICE_IPROUTING, SERVICE_FIREWALL, SERVICE_NAT, SERVICE_PAT,
                           SERVICE_INETSERVER, SERVICE_AUTO_SPID, SERVICE_IPACCESSLIST})
        EXPECT_EQ(Supported(t), 1) << t;
    EXPECT_EQ(Supported(SERVICE_IP_POOL), 0);

    CRouterNeighborhood* n = nullptr;
    m_root->GetRouterNeighborhood(&n);
    int neighbors = 0;
    n->GetNumberOfRouters(&neighbors);
    EXPECT_EQ(neighbors, 1);

    // the line is prepared; no probe ran a command
    EXPECT_TRUE(Received("terminal length 0"));
    EXPECT_TRUE(Received("no exec-timeout"));
    for (const char* probe : {"bridge", "ip routing", "ip inspect", "access-list 100", "ip nat", "service dhcp"})
        EXPECT_FALSE(Received(probe)) << probe;
    int logged = 0;
    m_cc->GetLoggedIn(&logged);
    EXPECT_EQ(logged, 1);
}

} // namespace

namespace {

TEST_F(Opening, RefusalsCarryTheirReason)
{
    struct Case {
        const char* what;
        void (*arrange)(Opening&);
        int reason;
        DWORD message;  // the refusal's own message, 0 for none
    } cases[] = {
        {"model not in the package", [](Opening& t) { std::strcpy(t.m_package.szSupportedTypes, "1600,WN-T"); },
         NCR_MODEL_NOT_SUPPORTED, 0},
        {"version older than the minimum", [](Opening& t) { t.m_root->set_MinimumQorvVersion(12, 0, 4); }, NCR_VERSION_TOO_OLD, 0},
        {"minor below the minimum", [](Opening& t) { t.m_root->set_MinimumQorvVersion(12, 1, 0); }, NCR_VERSION_TOO_OLD, 0},
        {"login refused", [](Opening& t) { t.m_cc->SetPassword("wrong-pass"); }, NCR_LOGIN_FAILED, MT_QORV_LOGIN_INVALID},
        {"enable refused", [](Opening& t) { t.m_cc->SetEnablePassword("wrong-enable"); }, NCR_LOGIN_FAILED,
         MT_QORV_ENABLE_PASSWORD_NOT_GOOD},
        {"nobody listening", [](Opening& t) { t.m_cc->set_TelnetPortNumber(1); }, NCR_CONNECT_FAILED, MT_QORV_ROUTER_NOT_CONNECTED},
        // a router that takes the connection and then says nothing refused nothing and was reached
        {"no answer at the login", [](Opening& t) { t.m_sim->SetSilent(true); }, NCR_NO_ANSWER, 0},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        c.arrange(*this);
        EXPECT_TRUE(FAILED(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target))) << c.what;
        EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_CONNECTED), 0) << c.what;
        EXPECT_EQ(m_listener->LastParam(MT_MODEL_ROUTER_NOT_CONNECTED), c.reason) << c.what;
        if (c.message) {
            EXPECT_EQ(m_listener->Count(c.message), 1) << c.what;
        }
        if (c.message != MT_QORV_LOGIN_INVALID && c.message != MT_QORV_ENABLE_PASSWORD_NOT_GOOD) {
            EXPECT_EQ(m_listener->Count(MT_QORV_LOGIN_INVALID) + m_listener->Count(MT_QORV_ENABLE_PASSWORD_NOT_GOOD), 0)
                << c.what;
        }
        if (c.reason == NCR_LOGIN_FAILED) {
            EXPECT_EQ(m_target.IsConnected(), S_FALSE) << c.what;
        }
        EXPECT_FALSE(Received("show protocols")) << c.what;
    }
}

// A router opened at its address is exchanged for another one that takes the same login: the setup
// that opens the lost session again finds it before the line is prepared, tells it and leaves it
// alone; the router opened first, back at the address, is set up.
TEST_F(Opening, AnotherRouterTakingTheSameLoginIsNotSetUp)
{
    ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    e2e::Basics(m_root.get());
    m_target.Disconnect();
    m_profile.boardId = "FTX0420B7QZ";
    NewSimulator();
    m_listener->Clear();
    EXPECT_EQ(m_qorv->ConfigureRouter(&m_request, m_root.get(), &m_target), QORV_E_OTHER_ROUTER);
    EXPECT_EQ(m_listener->LastParam(MT_MODEL_ROUTER_NOT_CONNECTED), NCR_OTHER_ROUTER);
    EXPECT_EQ(m_target.IsConnected(), S_FALSE);
    EXPECT_FALSE(Received("configure terminal"));
    EXPECT_EQ(m_sim->SaveCount(), 0);

    m_profile.boardId = qorv_test::BranchProfile().boardId;
    NewSimulator();
    EXPECT_EQ(m_qorv->ConfigureRouter(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_sim->SaveCount(), 1);
}

// The router the opening recorded, read again after it changed what show version tells besides what
// identifies it: it is the same router however long the reply, whatever its name and however it
// last started.
struct ReadAgain {
    const char* name;
    void (*before)(Opening&);    // before the opening
    void (*between)(Opening&);   // between the opening and the login that reads it again
};

TEST_F(Opening, TheSameRouterReadAgainIsTheSameRouter)
{
    const ReadAgain cases[] = {
        // A notice of the OS before the processor line puts the end of the first interface line
        // just past the first 4096 characters of the recorded reading; the uptime, grown past the
        // hour when it is read again, has the later reading two characters shorter.
        {"a long reply whose uptime line changes its length",
         [](Opening& t) {
             t.m_profile.uptimeMinutes = 9 * 1440 + 3 * 60 + 59;
             t.NewSimulator();
             ASSERT_EQ(t.m_qorv->Login(&t.m_request, t.m_root.get(), &t.m_target), S_OK);
             ASSERT_EQ(t.m_qorv->GoToState(&t.m_request, t.m_root.get(), &t.m_target, QORV_STATE_PRIVILEGED), S_OK);
             std::string reply;
             ASSERT_EQ(t.m_target.SendWhole("show version\r\n", reply), S_OK);
             t.m_target.Disconnect();
             ASSERT_NE(reply.find("uptime is 1 week, 2 days, 3 hours, 59 minutes\r\n"), std::string::npos) << reply;
             const size_t end = reply.find("interface(s)");
             ASSERT_LT(end, 4000u) << reply;
             // the notice's line and the blank line after it, with their line ends
             const size_t notice = 4096 - (end + std::strlen("interface(s)")) - 4;
             std::string text;
             while (text.size() < notice)
                 text += "This product holds features whose use is governed by law. ";
             t.m_profile.versionNotice = {text.substr(0, notice)};
             t.NewSimulator();
         },
         [](Opening&) {}},
        {"a host name holding the word processor", [](Opening&) {},
         [](Opening& t) { t.m_sim->ConfigLine("", "hostname processor-lab"); }},
        {"a restart by a processor memory parity error", [](Opening&) {},
         [](Opening& t) { t.m_sim->RestartBy("processor memory parity error at PC 0x60312AB4, address 0x0"); }},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        c.before(*this);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK) << c.name;
        std::string recorded;
        ASSERT_EQ(m_cc->GetRouterIdentity(&recorded), S_OK);
        ASSERT_NE(recorded.find("model WN-H 12\nserial "), std::string::npos) << recorded;
        m_target.Disconnect();
        c.between(*this);
        m_listener->Clear();
        EXPECT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK) << c.name;
        EXPECT_EQ(m_qorv->QueryVersion(&m_request, m_root.get(), &m_target, nullptr, nullptr, nullptr), S_OK)
            << c.name;
        EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_NOT_CONNECTED), 0) << c.name;
        char model[64] = "";
        m_root->GetRouterModel(model, sizeof model);
        EXPECT_STREQ(model, "WN-H 12") << c.name;
    }
}

TEST_F(Opening, PausesEndOnceTheRouterHasAnsweredAndTheLineIsQuiet)
{
    ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    // time moves only through the session's own sleeps
    platform::ScopedClock manual(std::make_shared<platform::ManualClock>());
    const auto leaveConfig = [this] {
        EXPECT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_CONFIG), S_OK);
        const ULONGLONG start = GetTickCount64();
        // the prompt probe, Ctrl-Z and the wait for the router to be back (at most 250 and 4000 ms)
        EXPECT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_PRIVILEGED), S_OK);
        return GetTickCount64() - start;
    };
    ULONGLONG spent = leaveConfig();
    EXPECT_GE(spent, 2 * 20u); // the default settle time, twice
    EXPECT_LT(spent, 250u);
    // a longer settle time from the settings; the pause's own time still bounds it
    WriteAdmin("AnswerSettleTime=300\r\n");
    spent = leaveConfig();
    EXPECT_GE(spent, 250u + 300u);
    EXPECT_LT(spent, 1000u);
    EXPECT_EQ(m_sim->ReceivedLines().back(), "^Z");
}

TEST_F(Opening, KnownModelSkipsTheQueriesItHasAnswersFor)
{
    CInterface* eth = nullptr;
    ASSERT_EQ(m_root->AddInterface(INTERFACE_ETHERNET, &eth), S_OK);
    eth->SetInterfaceNumber(0);
    CRouterNeighborhood* n = nullptr;
    m_root->GetRouterNeighborhood(&n);
    n->AddRouter("Known", "10.0.0.2", "1600");
    ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_listener->Count(MT_QORV_QUERY_SUCCESS), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_SUPPORTED_SERVICES_SEARCHED), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_FIND_NEIGHBORHOOD_COMPLETE), 0);
    EXPECT_FALSE(Received("show nbx neighbor"));
    EXPECT_FALSE(Received("configure terminal") && Received("bridge ?"));
    int count = 0;
    m_root->GetNumberOfInterfaces(&count);
    EXPECT_EQ(count, 1);
}

TEST_F(Opening, KnownNeighboursAfterTheServiceSearchStillFindThePCsInterface)
{
    // a model without interfaces (as after an erase) whose neighbours are recorded: the service
    // search leaves configuration mode, and no neighbour search brings the router back
    CRouterNeighborhood* n = nullptr;
    m_root->GetRouterNeighborhood(&n);
    n->AddRouter("Known", "10.0.0.2", "1600");
    ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_listener->Count(MT_QORV_SUPPORTED_SERVICES_SEARCHED), 1);
    EXPECT_FALSE(Received("show nbx neighbor"));
    CString refused;
    EXPECT_EQ(m_target.GetRefusedCommand(refused), S_FALSE) << refused;
    CInterface* eth = nullptr;
    ASSERT_EQ(m_root->GetInterface(&eth, INTERFACE_ETHERNET, 0, -1), S_OK);
    CInterface* connected = nullptr;
    ASSERT_EQ(m_cc->GetConnectedInterface(&connected), S_OK);
    EXPECT_EQ(connected, eth);
}

TEST_F(Opening, FileTargetOpensWithoutLogin)
{
    m_cc->SetDesiredConnectionType(CONNECTION_C_CONSOLE);  // a file counts as a file whatever is desired
    const std::string path = Cwd() + "/router.qorv";
    CCommandTargetFile file;
    file.SetFilename(path.c_str());
    ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &file), S_OK);
    EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_CONNECTED), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_LOGIN_SUCCESSFUL), 0);
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    m_cc->GetCurrentConnectionType(&type);
    EXPECT_EQ(type, CONNECTION_C_FILE);
    EXPECT_EQ(file.IsConnected(), S_OK);
    file.Disconnect();
    EXPECT_EQ(qorv_test::ReadWhole(path), "");
    EXPECT_EQ(m_sim->ConnectionCount(), 0);
}

TEST_F(Opening, OverTheConsole)
{
    const std::string pty = m_sim->StartConsole();
    ASSERT_EQ(::setenv("TRELLAN_COM2", pty.c_str(), 1), 0);
    m_cc->BlankDesiredIPAddress();  // no discovery on a console
    m_cc->SetDesiredConnectionType(CONNECTION_C_CONSOLE);
    m_cc->set_COMPortNumber(2);
    const HRESULT hr = m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target);
    ::unsetenv("TRELLAN_COM2");
    ASSERT_EQ(hr, S_OK);
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    m_cc->GetCurrentConnectionType(&type);
    EXPECT_EQ(type, CONNECTION_C_CONSOLE);
    int flag = 0;
    m_cc->GetEraseConfig(&flag);
    EXPECT_EQ(flag, 1);  // the first wake-up was answered
    EXPECT_EQ(m_sim->DnsQueries(), 0);
    EXPECT_TRUE(Received("line con 0"));
    int count = 0;
    m_root->GetNumberOfInterfaces(&count);
    EXPECT_EQ(count, 3);
    CInterface* connected = reinterpret_cast<CInterface*>(1);
    m_cc->GetConnectedInterface(&connected);
    EXPECT_EQ(connected, nullptr);  // nothing looked up on a console
    // the console is left at its prompt
    EXPECT_EQ(m_qorv->Logout(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_TRUE(Received("exit") || Received("^Z"));
}

TEST_F(Opening, AConsoleThatAnswersOnlyTheLastWakeUpIsNoTrellanRouter)
{
    const std::string pty = m_sim->StartConsole();
    ASSERT_EQ(::setenv("TRELLAN_COM2", pty.c_str(), 1), 0);
    m_cc->SetDesiredConnectionType(CONNECTION_C_CONSOLE);
    m_cc->set_COMPortNumber(2);
    m_cc->SetTrellanRouter(0);
    // the first wake-up (2 lines), the break (3) and the first two retries (3 and 3) go unanswered
    m_sim->SetSilentLines(11);
    const HRESULT hr = m_qorv->Connect(&m_request, m_root.get(), &m_target);
    ::unsetenv("TRELLAN_COM2");
    ASSERT_EQ(hr, S_OK);
    int flag = -1;
    m_cc->GetTrellanRouter(&flag);
    EXPECT_EQ(flag, 0);
    m_cc->GetEraseConfig(&flag);
    EXPECT_EQ(flag, 0);

    // one that answers the break is
    m_target.Disconnect();
    ASSERT_EQ(::setenv("TRELLAN_COM2", pty.c_str(), 1), 0);
    m_sim->SetSilentLines(2);
    const HRESULT second = m_qorv->Connect(&m_request, m_root.get(), &m_target);
    ::unsetenv("TRELLAN_COM2");
    ASSERT_EQ(second, S_OK);
    m_cc->GetTrellanRouter(&flag);
    EXPECT_EQ(flag, 1);
}

class Statuses : public SessionFixture {
protected:
    Statuses()
    {
        m_profile.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                                {"Ethernet1", "QUICC Ethernet", "up", "down", "10.0.1.1", "255.255.255.0"},
                                {"Serial0", "Serial", "administratively down", "down", "", ""}};
        m_profile.showOutputs["show ip arp"] =
            "Protocol  Address          Age (min)  Hardware Addr   Type   Interface\n"
            "Internet  127.0.0.10             -   0010.7b3a.1c2e  ARPA   Ethernet1\n"
            "Internet  127.0.0.1              -   0010.7b3a.1c2d  ARPA   Ethernet0\n";
    }
    CInterface* Add(INTERFACE_TYPE type, int number)
    {
        CInterface* i = nullptr;
        EXPECT_EQ(m_root->AddInterface(type, &i), S_OK);
        i->SetInterfaceNumber(number);
        return i;
    }
    static INTERFACE_STATUS StatusOf(CInterface* i)
    {
        INTERFACE_STATUS s = INTERFACE_STATUS_UP;
        i->GetInterfaceStatus(&s);
        return s;
    }
};

TEST_F(Statuses, StatusesAndTheConnectedInterface)
{
    CInterface* e0 = Add(INTERFACE_ETHERNET, 0);
    CInterface* e1 = Add(INTERFACE_ETHERNET, 1);
    CInterface* s0 = Add(INTERFACE_SERIAL, 0);
    CInterface* loop = Add(INTERFACE_LOOPBACK, 0);
    ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_qorv->UpdateInterfaceStatus(&m_request, m_root.get(), &m_target), E_FAIL);  // no line for a loopback
    EXPECT_EQ(StatusOf(e0), INTERFACE_STATUS_UP);
    EXPECT_EQ(StatusOf(e1), INTERFACE_STATUS_DOWN);  // "up" once: the line protocol is down
    EXPECT_EQ(StatusOf(s0), INTERFACE_STATUS_ADMIN_DOWN);
    (void)loop;
    // "127.0.0.1" is not the start of "127.0.0.10"
    ASSERT_EQ(m_qorv->FindInterfaceConnectedTo(&m_request, m_root.get(), &m_target), S_OK);
    CInterface* connected = nullptr;
    ASSERT_EQ(m_cc->GetConnectedInterface(&connected), S_OK);
    EXPECT_EQ(connected, e0);
}

TEST_F(Statuses, AnOpeningAnswersTheStatusUpdateButStaysOpen)
{
    Add(INTERFACE_ETHERNET, 0);
    Add(INTERFACE_LOOPBACK, 0);
    CRouterNeighborhood* n = nullptr;
    m_root->GetRouterNeighborhood(&n);
    n->AddRouter("Known", "10.0.0.2", "1600");
    EXPECT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), E_FAIL);  // no line for a loopback
    EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_CONNECTED), 1);
    EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_NOT_CONNECTED), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_FEATURES_OK), 1);
    EXPECT_EQ(m_target.IsConnected(), S_OK);
}

} // namespace

namespace {

// What a probe leaves on the line: its question, the line wipe, "\r\n\r\n", and for the
// basic-rate probe "exit\r\n\r\n" (each line end an empty line at the router).
class ProbeBytes : public SessionFixture {
protected:
    std::vector<std::string> LinesFrom(const std::string& first)
    {
        const auto lines = m_sim->ReceivedLines();
        const auto at = std::find(lines.begin(), lines.end(), first);
        return at == lines.end() ? std::vector<std::string>{} : std::vector<std::string>(at, lines.end());
    }
    HRESULT Probe(SERVICE_TYPE type)
    {
        CService* service = nullptr;
        CRouterData* root = m_root.get();
        EXPECT_EQ(CService::InstantiateService(&root, type, &service), S_OK);
        std::unique_ptr<CService> owned(service);
        return m_qorv->CheckIfServiceSupported(service, &m_request, m_root.get(), &m_target);
    }
};

TEST_F(ProbeBytes, TheHelpLineIsWipedAndEnded)
{
    ASSERT_EQ(Probe(SERVICE_BRIDGING), S_OK);
    EXPECT_EQ(LinesFrom("bridge ?"), (std::vector<std::string>{"bridge ?", "", "", ""}));
    ASSERT_EQ(Probe(SERVICE_AUTO_SPID), S_OK);
    EXPECT_EQ(LinesFrom("interface bri 0"),
              (std::vector<std::string>{"interface bri 0", "isdn autodetect ?", "", "", "", "exit", ""}));
    EXPECT_EQ(Supported(SERVICE_AUTO_SPID), 1);
    QORV_STATE state = QORV_STATE_UNKNOWN;
    ASSERT_EQ(m_qorv->GetCurrentState(&state, &m_target), S_OK);
    EXPECT_EQ(state, QORV_STATE_CONFIG);
}

class Probes : public SessionFixture {
protected:
    Probes()
    {
        m_profile.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"}};
        m_profile.unsupported = {"pots", "ip inspect"};
    }
    HRESULT Probe(SERVICE_TYPE type)
    {
        CService* service = nullptr;
        CRouterData* root = m_root.get();
        EXPECT_EQ(CService::InstantiateService(&root, type, &service), S_OK);
        std::unique_ptr<CService> owned(service);
        return m_qorv->CheckIfServiceSupported(service, &m_request, m_root.get(), &m_target);
    }
};

TEST_F(Probes, OneServiceAtATime)
{
    m_root->ClearListOfSupportedServices();
    EXPECT_EQ(Probe(SERVICE_BRIDGING), S_OK);
    EXPECT_EQ(Probe(SERVICE_FIREWALL), S_OK);
    EXPECT_EQ(Probe(SERVICE_POTS), S_OK);
    EXPECT_EQ(Probe(SERVICE_AUTO_SPID), S_OK);  // no "bri 0" on this router
    EXPECT_EQ(Supported(SERVICE_BRIDGING), 1);
    EXPECT_EQ(Supported(SERVICE_FIREWALL), 0);
    EXPECT_EQ(Supported(SERVICE_POTS), 0);
    EXPECT_EQ(Supported(SERVICE_AUTO_SPID), 0);
    EXPECT_TRUE(Received("interface bri 0"));
    EXPECT_FALSE(Received("isdn autodetect ?"));
    EXPECT_FALSE(Received("bridge"));
    // a router without "bri 0" refuses the interface: the probe ends with "\r\n\r\n" and no exit
    const auto lines = m_sim->ReceivedLines();
    const auto bri = std::find(lines.begin(), lines.end(), "interface bri 0");
    ASSERT_NE(bri, lines.end());
    EXPECT_EQ(std::vector<std::string>(bri, std::min(bri + 3, lines.end())),
              (std::vector<std::string>{"interface bri 0", "", ""}));
    CString refused;
    EXPECT_EQ(m_target.GetRefusedCommand(refused), S_FALSE) << refused;  // a probe's refusals are expected
    EXPECT_EQ(m_target.IsConnected(), S_OK);
    m_request.Shutdown();
    EXPECT_EQ(Probe(SERVICE_DNS), E_ABORT);
    EXPECT_EQ(m_target.IsConnected(), S_OK);  // a cancelled probe never closes the session
}

} // namespace
