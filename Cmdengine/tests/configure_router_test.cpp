// Configuring the whole router: the ".qorv" file, the basic settings, the move of a telnet session
// to the router's new address, the save, and the three whole models on the router simulator.
#include "Cmdengine/CommandTargetFile.h"
#include "Cmdengine/WrittenRecord.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/GUISetting.h"
#include "Devstore/IPRoutingService.h"
#include "Devstore/NATService.h"
#include "Devstore/InetServerService.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Line.h"
#include "Devstore/POTSService.h"
#include "Devstore/PPPNode.h"
#include "Devstore/TimeRangeAccListService.h"
#include "EndToEndModels.h"
#include "GeneratorTestSupport.h"
#include "SessionTestSupport.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

using namespace qorv_test;

namespace {

// The router target, noting every command the router refused (inline-help questions aside).
class WatchedTarget : public CCommandTargetRouter {
public:
    HRESULT Send(const char* command, char* reply, DWORD size) override
    {
        const HRESULT hr = CCommandTargetRouter::Send(command, reply, size);
        const std::string sent = command ? command : "";
        if (reply && size && (sent.empty() || sent.back() != '?'))
            for (const char* refusal : {"% Invalid", "% Incomplete", "% Ambiguous", "% Unrecognized"})
                if (std::strstr(reply, refusal)) {
                    std::lock_guard<std::mutex> g(m_mutex);
                    m_refused.push_back(sent);
                }
        return hr;
    }
    std::vector<std::string> Refused()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_refused;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_refused;
};

// The first position of message in what the listener heard; -1 when it never came.
int Position(const std::vector<Heard>& heard, DWORD message)
{
    for (size_t i = 0; i < heard.size(); ++i)
        if (heard[i].message == message)
            return static_cast<int>(i);
    return -1;
}

// The PC's local time is UTC for a scope.
class UtcZone {
public:
    UtcZone()
    {
        const char* zone = std::getenv("TZ");
        m_had = zone != nullptr;
        m_zone = zone ? zone : "";
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    ~UtcZone()
    {
        if (m_had)
            ::setenv("TZ", m_zone.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool m_had = false;
    std::string m_zone;
};

class ConfigureFile : public ModelFixture {
protected:
    std::string Path() const { return Cwd() + "/branch.qorv"; }
    // ConfigureRouter into the ".qorv" file; the file's text.
    std::string Configure(HRESULT expected = S_OK)
    {
        CCommandTargetFile file;
        file.SetFilename(Path().c_str());
        EXPECT_EQ(m_qorv.ConfigureRouter(&m_request, m_root.get(), &file), expected);
        return ReadWhole(Path());
    }
    void Credentials()
    {
        m_root->SetRouterName("Branch-7");
        m_root->SetRouterModel("QX-1604");
        m_root->SetPassword("Login-Pw-1");
        m_root->SetEnablePassword("Enable-Pw-2");
    }

    CAsyncObject m_request{1, nullptr, nullptr, 0};
    CQorv m_qorv{0};
};

TEST_F(ConfigureFile, GoldenFileWithOwnerOnlyPermissions)
{
    // 9 March 2001, noon UTC
    platform::ScopedClock clock(std::make_shared<platform::ManualClock>(0, 984139200000LL));
    UtcZone utc;

    Credentials();
    CInterface* e0 = AddInterface(m_root.get(), INTERFACE_ETHERNET, 0);
    AddIP(AddNode(e0, LAYER_2_ETHERNET), "10.0.0.1", "255.255.255.0");
    CKVTSettings* settings = nullptr;
    ASSERT_EQ(m_root->GetKVTSettings(&settings), S_OK);
    settings->SetDHCPRelayEnabled(1);
    settings->SetRemoteDHCPServerAddress("10.9.9.9");
    CLine* console = nullptr;
    ASSERT_EQ(m_root->AddLine(LINE_CONSOLE, &console), S_OK);
    console->SetExecTimeout(0);

    const std::string text = Configure();
    EXPECT_EQ(text,
              "! Kolvex Qorv router configuration file\r\n"
              "! Automatically made by Kolvex Trellan v2.5\r\n"
              "! Designed for Kolvex QX-1604\r\n"
              "! March 09, 2001\r\n"
              "! Kolvex Trellan Template\r\n"
              "\r\n"
              "no service udp-small-servers\r\n"
              "no service tcp-small-servers\r\n"
              "service password-encryption\r\n"
              "hostname Branch-7\r\n"
              "username Branch-7 password Login-Pw-1\r\n"
              "enable secret Enable-Pw-2\r\n"
              "ip dhcp-server 10.9.9.9\r\n"
              "\r\n"
              "\r\n"
              "interface ethernet 0\r\n"
              " keepalive\r\n"
              " no shutdown\r\n"
              " ip address 10.0.0.1 255.255.255.0\r\n"
              " ip helper-address 10.9.9.9\r\n"
              "\r\n"
              "\r\n"
              "line console 0\r\n"
              " exec-timeout 0\r\n"
              "\r\n"
              "end\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_CONFIGURED), 1);
}

TEST_F(ConfigureFile, TimeRangeRoutingAndAdditionalCommandsInTheFile)
{
    Credentials();
    auto* routing = dynamic_cast<CIPRoutingService*>(AddService(m_root.get(), SERVICE_IPROUTING));
    routing->SetServiceEnabled(1);
    routing->SetRoutingType(IP_ROUTING_STATIC);
    AddService(m_root.get(), SERVICE_TIMERANGEACCLIST);
    CKVTSettings* settings = nullptr;
    m_root->GetKVTSettings(&settings);
    settings->SetStartTime("08:00");
    settings->SetEndTime("18:30");
    m_root->SetAdditionalCommandsToRouter(CString("ip host a 10.0.0.9\r\n|"));

    const std::string text = Configure();
    // source routing off follows the enable secret when IP routing is on
    EXPECT_NE(text.find("enable secret Enable-Pw-2\r\nno ip source-route\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("time-range TIME\r\nperiodic daily 08:00 to 18:30\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ip host a 10.0.0.9\r\n\r\nend\r\n"), std::string::npos) << text;
    for (const char* never : {"clock set", "no time-range", "copy running-config", "exit"})
        EXPECT_EQ(text.find(never), std::string::npos) << never;
}

TEST_F(ConfigureFile, RefusedValuesSendNothing)
{
    const struct {
        const char* what;
        std::function<void(CRouterData*)> spoil;
    } cases[] = {
        {"a password asking the router for help", [](CRouterData* r) { r->SetPassword("Pw?1"); }},
        {"an empty enable password", [](CRouterData* r) { r->SetEnablePassword(""); }},
        {"a time of day out of range", [](CRouterData* r) {
             AddService(r, SERVICE_TIMERANGEACCLIST);
             CKVTSettings* k = nullptr;
             r->GetKVTSettings(&k);
             k->SetStartTime("25:00");
             k->SetEndTime("18:30");
         }},
    };
    const std::string earlier = "! the earlier configuration\r\nhostname Old\r\nend\r\n";
    for (const auto& c : cases) {
        for (bool hadFile : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (hadFile ? ", over an earlier file" : ""));
            std::filesystem::remove(Path());
            if (hadFile)
                std::ofstream(Path(), std::ios::binary) << earlier;
            m_root = std::make_unique<CRouterData>(m_group);
            Credentials();
            c.spoil(m_root.get());
            const std::string text = Configure(E_INVALIDARG);
            // a configuration that could not be made whole is no file: the earlier one stays
            EXPECT_EQ(text, hadFile ? earlier : "");
            EXPECT_EQ(std::filesystem::exists(Path()), hadFile);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Cwd()), std::filesystem::directory_iterator()),
                      hadFile ? 1 : 0)
                << "no stray file";
        }
    }
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_CONFIGURED), 0);
}

// The whole router on the simulator over telnet.
class ConfigureRouter : public SessionFixture {
protected:
    ConfigureRouter()
    {
        m_profile.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "", ""},
                                {"Ethernet1", "QUICC Ethernet", "up", "up", "", ""},
                                {"Serial0", "WIC T1-DSU", "up", "up", "", ""},
                                {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
    }
    void TearDown() override
    {
        m_watched.Disconnect();
        SessionFixture::TearDown();
    }
    HRESULT Run() { return m_qorv->ConfigureRouter(&m_request, m_root.get(), &m_watched); }
    // A router as it came from the box (m_profile), and the session pointed at it as before.
    void FreshRouter()
    {
        m_watched.Disconnect();
        m_root->GetCurrentConnection(&m_cc);
        NewSimulator();
        m_cc->SetDesiredConnectionType(CONNECTION_C_TELNET);
        m_cc->SetDesiredIPAddress("127.0.0.1");
        m_cc->SetUserName(m_profile.loginUser.c_str());
        m_cc->SetPassword(m_profile.loginPassword.c_str());
        m_cc->SetEnablePassword(m_profile.enablePassword.c_str());
    }
    std::string Running() const { return m_sim->RunningConfig(); }

    WatchedTarget m_watched;
};

TEST_F(ConfigureRouter, ThreeWholeModelsWithoutOneRefusedCommand)
{
    const struct {
        const char* name;
        HRESULT (*build)(CRouterData*);
        std::vector<std::pair<std::string, std::string>> derived;  // section ("" global), line
    } models[] = {
        {"ISP over ISDN",
         e2e::IspOverIsdn,
         {{"", "hostname Branch-7"},
          {"interface Ethernet0", "ip address 10.0.0.1 255.255.255.0"},
          {"line con 0", "exec-timeout 120"},
          {"line vty 0 4", "login local"}}},
        {"corporate network over Frame Relay",
         e2e::CorporateOverFrameRelay,
         {{"interface Ethernet0", "ip address 192.168.1.1 255.255.255.0"},
          {"interface Ethernet0", "ipx network A1 encapsulation novell-ether"},
          {"interface Ethernet1", "ip address 192.168.2.1 255.255.255.0"},
          {"interface Serial0", "encapsulation frame-relay"},
          {"interface Serial0", "frame-relay intf-type dte"},
          {"interface Serial0.1 point-to-point", "description RCN"},
          {"interface Serial0.1 point-to-point", "frame-relay interface-dlci 16"},
          {"interface Serial0.1 point-to-point", "ip address 172.16.0.1 255.255.255.252"},
          {"interface Serial0.1 point-to-point", "ipx network B100"}}},
        {"ISP over serial with a firewall, a DMZ and an ISDN backup",
         e2e::IspOverSerialWithBackup,
         {{"interface Ethernet0", "ip address 10.1.1.1 255.255.255.0"},
          {"interface Ethernet1", "ip address 10.2.2.1 255.255.255.0"},
          {"interface Serial0", "description ISP"},
          {"interface Serial0", "encapsulation hdlc"},
          {"interface Serial0", "backup delay 5 60"},
          {"interface Serial0", "backup interface dialer 1"},
          {"interface Serial0", "ip address 200.1.1.2 255.255.255.252"}}},
    };
    for (const auto& model : models) {
        SCOPED_TRACE(model.name);
        m_root = std::make_unique<CRouterData>(m_group);
        FreshRouter();
        ASSERT_EQ(model.build(m_root.get()), S_OK);
        m_listener->Clear();

        ASSERT_EQ(Run(), S_OK);
        EXPECT_EQ(m_watched.Refused(), std::vector<std::string>{});
        for (const auto& [section, line] : model.derived) {
            const std::string block = section.empty() ? Running() : RunningBlock(section);
            EXPECT_NE(block.find((section.empty() ? "" : " ") + line + "\n"), std::string::npos)
                << section << " / " << line << "\n" << Running();
        }
        EXPECT_EQ(m_sim->SaveCount(), 1);
        EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_CONFIGURED), 1);
    }
}

TEST_F(ConfigureRouter, SavingNeedsTheRoutersConfirmation)
{
    e2e::Basics(m_root.get());
    m_sim->AddCommand({routersim::Mode::Privileged}, "copy LINE", [](routersim::Context& c, const std::vector<std::string>&) {
        c.Print("%Error writing nvram (No space left on device)\n");
    });
    EXPECT_EQ(Run(), E_FAIL);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_CONFIGURED), 0);
    EXPECT_EQ(m_sim->SaveCount(), 0);
}

// A router this program set up before whose listing is longer than the session reads whole: the
// run stops before the save, told as such, and nothing of a cut listing is taken back.
TEST_F(ConfigureRouter, AListingTooLongToReadWholeStopsTheRunBeforeTheSave)
{
    e2e::Basics(m_root.get());
    // a line an earlier setup of this program wrote: its record makes the run read the listing
    CGUISetting* written = nullptr;
    ASSERT_EQ(m_root->AddGUISetting((std::string(CRouterData::kWrittenLineKey) + "1").c_str(), &written), S_OK);
    ASSERT_EQ(written->SetValue("|ip route 10.9.9.0 255.255.255.0 10.1.1.2"), S_OK);
    std::string listing;
    while (listing.size() <= CRouter::kLongestReply)
        listing += "ip host h.example 10.1.1.1\n";
    listing += "ip nat inside source list 1 interface Dialer1 overload\n";
    // a copy: the router's thread prints it, and the router outlives this body's locals; the time
    // a busy machine takes to pass a megabyte on is no silence of the router: the clock stands
    // from the listing to the run's end
    m_sim->AddCommand({routersim::Mode::Privileged}, "show running-config",
                      [listing, clock = m_clock.Clock()](routersim::Context& c, const std::vector<std::string>&) {
                          clock->SetStanding(true);
                          c.Print(listing);
                      });
    EXPECT_EQ(Run(), ROUTER_E_REPLY_TOO_LONG);
    m_clock.Clock()->SetStanding(false);
    EXPECT_EQ(m_sim->SaveCount(), 0);
    for (const std::string& line : m_sim->ReceivedLines())
        EXPECT_TRUE(line.find("overl") == std::string::npos && line.find("ip host") == std::string::npos) << line;
}

// A number as long as the pages take is sent whole, never cut; one longer than a command takes is
// not sent at all (nor cut), nothing is saved, and the run names its settings.
TEST_F(ConfigureRouter, ALongNumberIsSentWholeAndATooLongOneIsNamedAndNotSent)
{
    ASSERT_EQ(e2e::IspOverIsdn(m_root.get()), S_OK);
    CInterface* bri = nullptr;
    CLayer2Node* node = nullptr;
    ASSERT_EQ(m_root->GetInterface(&bri, INTERFACE_BRI, 0, -1), S_OK);
    ASSERT_EQ(bri->GetLayer2Node(0, &node), S_OK);
    auto* ppp = dynamic_cast<CPPPNode*>(node);
    ASSERT_NE(ppp, nullptr);
    const std::string number = "555" + std::string(236, '7');
    ASSERT_EQ(ppp->SetPhoneNumber1(number.c_str()), S_OK);
    ASSERT_EQ(Run(), S_OK);
    EXPECT_NE(Running().find(" dialer string " + number + " class DialClass\n"), std::string::npos) << Running();

    auto* pots = e2e::Service<CPOTSService>(m_root.get(), SERVICE_POTS);
    ASSERT_NE(pots, nullptr);
    ASSERT_EQ(pots->SetServiceEnabled(1), S_OK);
    ASSERT_EQ(pots->SetPhoneNumber1("5550101"), S_OK);
    ASSERT_EQ(pots->SetPhoneNumber2(("555" + std::string(297, '8')).c_str()), S_OK);
    FreshRouter();
    EXPECT_EQ(Run(), E_INVALIDARG);
    CString unsent;
    ASSERT_EQ(m_watched.GetUnsent(unsent), S_OK);
    EXPECT_EQ(std::string(unsent), "Analog phone ports");
    for (const std::string& line : m_sim->ReceivedLines())
        EXPECT_EQ(line.find("5558888888"), std::string::npos) << line;
    EXPECT_EQ(m_sim->SaveCount(), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_CONFIGURED), 1);
}

// A value that cannot be sent, found late in the generation (the time range, written after every
// connection): the run stops before its first line, and names the setting.
TEST_F(ConfigureRouter, AValueThatCannotBeSentFoundLateStopsTheRunBeforeItsFirstLine)
{
    ASSERT_EQ(e2e::IspOverIsdn(m_root.get()), S_OK);
    AddService(m_root.get(), SERVICE_TIMERANGEACCLIST);
    CKVTSettings* settings = nullptr;
    m_root->GetKVTSettings(&settings);
    settings->SetStartTime("25:00");
    settings->SetEndTime("18:30");
    FreshRouter();
    EXPECT_EQ(Run(), E_INVALIDARG);
    CString unsent;
    ASSERT_EQ(m_watched.GetUnsent(unsent), S_OK);
    EXPECT_EQ(std::string(unsent), "Time range");
    // the session's opening aside, nothing: not the clock, not the first line of the setup
    for (const std::string& line : m_sim->ReceivedLines())
        for (const char* setup : {"clock set", "hostname", "no service", "interface", "ip name-server"})
            EXPECT_NE(line.rfind(setup, 0), 0u) << line;
    EXPECT_EQ(m_sim->SaveCount(), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_CONFIGURED), 0);
}

namespace {

// The published server's translation of IspOverSerialWithBackup, as the setup writes it.
constexpr const char* kPublished = "ip nat inside source static tcp 10.2.2.10 80 200.1.1.11 80";

}  // namespace

// A second run of a router this program set up, stopped half-way (a line refused, the router
// silent, the link lost): the published server, unchanged, was never taken back and still runs.
TEST_F(ConfigureRouter, ASecondRunStoppedHalfWayLeavesThePublishedServerRunning)
{
    using Fault = routersim::Simulator::LineFault;
    ASSERT_EQ(e2e::IspOverSerialWithBackup(m_root.get()), S_OK);
    FreshRouter();
    ASSERT_EQ(Run(), S_OK);
    ASSERT_NE(Running().find(std::string(kPublished) + "\n"), std::string::npos) << Running();
    // an unbroken second run: the translation is never taken back
    const size_t before = m_sim->ReceivedLines().size();
    ASSERT_EQ(Run(), S_OK);
    const std::vector<std::string> all = m_sim->ReceivedLines();
    const std::vector<std::string> second(all.begin() + static_cast<long>(before), all.end());
    EXPECT_EQ(std::count(second.begin(), second.end(), "no " + std::string(kPublished)), 0);

    const struct {
        const char* line;  // where in an unbroken second run
        Fault fault;
        HRESULT answer;
    } cases[] = {
        {"description ISP", Fault::Refuse, CMDTARGET_E_REFUSED},
        {"ip address 10.1.1.1 255.255.255.0", Fault::Silence, ROUTER_E_TIMEOUT},
        {"ip nat inside", Fault::Drop, ROUTER_E_NOT_CONNECTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto place = std::find(second.begin(), second.end(), c.line);
        ASSERT_NE(place, second.end());
        FreshRouter();
        ASSERT_EQ(Run(), S_OK);
        m_sim->FaultAtLine(static_cast<int>(place - second.begin()) + 1, c.fault);
        EXPECT_EQ(Run(), c.answer);
        EXPECT_NE(Running().find(std::string(kPublished) + "\n"), std::string::npos) << Running();
        EXPECT_EQ(m_sim->SaveCount(), 1);
    }
}

namespace {

// The translation lines of a configuration in any order: the pools (each line indented under one
// with it), the rules and the static translations.
std::multiset<std::string> NatLines(const std::string& config)
{
    std::multiset<std::string> lines;
    std::string pool;
    std::istringstream in(config);
    for (std::string line; std::getline(in, line);) {
        if (!pool.empty() && line.rfind(" ", 0) == 0) {
            lines.insert(pool + " |" + line);
            continue;
        }
        pool = line.rfind("ip nat pool ", 0) == 0 ? line : "";
        if (line.rfind("ip nat ", 0) == 0)
            lines.insert(line);
    }
    return lines;
}

}  // namespace

// A second run whose changed pool or translation the router does not take: the old form, taken
// back right before, is put back (a pool before the rule that names it), so that the running
// router translates as before; nothing is saved, and the page gets the router's words. Where the
// put-back is refused too, or the link is lost, the run names what the running router lacks.
TEST_F(ConfigureRouter, ARefusedChangeGetsItsOldFormBack)
{
    constexpr const char* kNewPool = "ip nat pool isp-pool ";
    constexpr const char* kWords = "%Pool isp-pool: address range not taken";
    const std::string movedServer = "ip nat inside source static tcp 10.2.2.10 80 200.1.1.12 80";
    const struct {
        const char* name;
        bool moveServer;                       // else the pool changes
        std::vector<std::string> refused;      // lines the router refuses, in turn
        const char* dropped;                   // the line the link is lost at
        HRESULT answer;
        std::string refusedLine;               // its start
        bool putBack;
    } cases[] = {
        {"new pool refused", false, {kNewPool}, nullptr, CMDTARGET_E_REFUSED, kNewPool, true},
        {"new rule refused", false, {"ip nat inside source list 18 pool"}, nullptr, CMDTARGET_E_REFUSED,
         "ip nat inside source list 18 pool isp-pool", true},
        {"new translation refused", true, {movedServer}, nullptr, CMDTARGET_E_REFUSED, movedServer, true},
        {"put-back refused too", false, {kNewPool, kNewPool}, nullptr, CMDTARGET_E_REFUSED, kNewPool, false},
        {"link lost at the new pool", false, {}, kNewPool, ROUTER_E_NOT_CONNECTED, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_root = std::make_unique<CRouterData>(m_group);
        ASSERT_EQ(e2e::IspOverSerialWithBackup(m_root.get()), S_OK);
        FreshRouter();
        ASSERT_EQ(Run(), S_OK);
        const std::multiset<std::string> before = NatLines(Running());
        ASSERT_FALSE(before.empty()) << Running();
        CService* natService = nullptr;
        CService* serverService = nullptr;
        m_root->GetService(&natService, SERVICE_NAT, 0);
        m_root->GetService(&serverService, SERVICE_INETSERVER, 0);
        auto* nat = dynamic_cast<CNATService*>(natService);
        auto* servers = dynamic_cast<CInetServerService*>(serverService);
        ASSERT_TRUE(nat && servers);
        if (c.moveServer) {
            CInterface* where = nullptr;
            m_root->GetInterface(1, &where);
            ASSERT_EQ(servers->RemoveServer(0), S_OK);
            ASSERT_EQ(servers->AddServer(SERVER_PROTOCOL_HTTP, "200.1.1.12", 80, "10.2.2.10", 80, &where), S_OK);
        } else {
            nat->SetPoolStart("200.1.1.13");
            nat->SetPoolEnd("200.1.1.30");
        }
        ASSERT_EQ(m_root->GenerateEverything(), S_OK);
        for (const std::string& line : c.refused)
            m_sim->RefuseAtCommand(line, kWords);
        if (c.dropped)
            m_sim->DropAtCommand(c.dropped);
        const int saves = m_sim->SaveCount();

        EXPECT_EQ(Run(), c.answer);
        EXPECT_EQ(m_sim->SaveCount(), saves);
        CString refused, words, lacking;
        if (c.answer == CMDTARGET_E_REFUSED) {
            ASSERT_EQ(m_watched.GetRefusedCommand(refused), S_OK);
            EXPECT_EQ(std::string(refused).rfind(c.refusedLine, 0), 0u) << refused.Str();
            ASSERT_EQ(m_watched.GetRefusalWords(words), S_OK);
            EXPECT_EQ(std::string(words), kWords);
        }
        const std::multiset<std::string> after = NatLines(Running());
        if (c.putBack) {
            EXPECT_EQ(m_watched.GetLacking(lacking), S_FALSE) << lacking.Str();
            if (c.moveServer) {
                // the new pool was taken; the translation is the old one again
                EXPECT_EQ(after.count(kPublished), 1u) << Running();
                EXPECT_EQ(after.count(movedServer), 0u) << Running();
            } else {
                EXPECT_EQ(after, before) << Running();
            }
            continue;
        }
        // the pool and its rule, as the router listed them, are named as lacking
        ASSERT_EQ(m_watched.GetLacking(lacking), S_OK);
        const std::string named = lacking.Str();
        for (const std::string& line : before) {
            if (line.rfind("ip nat pool ", 0) == 0 || line.rfind("ip nat inside source list ", 0) == 0) {
                EXPECT_NE(named.find(line), std::string::npos) << named;
                EXPECT_EQ(after.count(line), 0u) << Running();
            }
        }
    }
}

namespace {

// The global lines of a configuration that start with one of starts, each line indented under one
// with it, in any order.
std::multiset<std::string> Block(const std::string& config, std::initializer_list<const char*> starts)
{
    std::multiset<std::string> lines;
    std::string header;
    std::istringstream in(config);
    for (std::string line; std::getline(in, line);) {
        if (!header.empty() && line.rfind(" ", 0) == 0) {
            lines.insert(header + " |" + line);
            continue;
        }
        header.clear();
        for (const char* start : starts)
            if (line.rfind(start, 0) == 0)
                header = line;
        if (!header.empty())
            lines.insert(line);
    }
    return lines;
}

}  // namespace

// What a second run takes back right before it writes anew (the name servers, the default routes,
// an access list, the time range) comes back as the router held it should the router refuse the
// new form: the running router lacks nothing, and nothing is saved.
TEST_F(ConfigureRouter, WhatARunTakesBackToWriteAnewComesBackWhenTheNewFormIsRefused)
{
    const struct {
        const char* name;
        HRESULT (*build)(CRouterData*);
        std::initializer_list<const char*> held;  // what the router holds of it
        const char* refused;                      // the new form's line the router refuses
    } cases[] = {
        {"name servers", e2e::IspOverIsdn, {"ip name-server "}, "ip name-server "},
        {"default routes", e2e::IspOverSerialWithBackup, {"ip route 0.0.0.0 0.0.0.0 "},
         "ip route 0.0.0.0 0.0.0.0 dialer"},
        {"access list", e2e::IspOverSerialWithBackup, {"access-list 102 ", "interface "}, "access-list 102 deny"},
        {"time range", e2e::IspOverIsdn, {"time-range "}, "periodic daily"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_root = std::make_unique<CRouterData>(m_group);
        ASSERT_EQ(c.build(m_root.get()), S_OK);
        if (std::string(c.name) == "time range") {
            AddService(m_root.get(), SERVICE_TIMERANGEACCLIST);
            CKVTSettings* settings = nullptr;
            m_root->GetKVTSettings(&settings);
            settings->SetStartTime("08:00");
            settings->SetEndTime("18:30");
        }
        FreshRouter();
        ASSERT_EQ(Run(), S_OK);
        const std::multiset<std::string> before = Block(Running(), c.held);
        ASSERT_FALSE(before.empty()) << Running();
        const int saves = m_sim->SaveCount();
        const size_t sent = m_sim->ReceivedLines().size();
        m_sim->RefuseAtCommand(c.refused, "%Error: not taken");

        EXPECT_EQ(Run(), CMDTARGET_E_REFUSED);
        CString refused, lacking;
        ASSERT_EQ(m_watched.GetRefusedCommand(refused), S_OK);
        EXPECT_EQ(std::string(refused).rfind(c.refused, 0), 0u) << refused.Str();
        // it was taken back before
        const std::vector<std::string> lines = m_sim->ReceivedLines();
        const auto at = std::find_if(lines.begin() + static_cast<long>(sent), lines.end(),
                                     [&](const std::string& l) { return l.rfind(c.refused, 0) == 0; });
        ASSERT_NE(at, lines.end());
        EXPECT_NE(std::find_if(lines.begin() + static_cast<long>(sent), at,
                               [](const std::string& l) { return l.rfind("no ", 0) == 0; }),
                  at);
        EXPECT_EQ(Block(Running(), c.held), before) << Running();
        EXPECT_EQ(m_watched.GetLacking(lacking), S_FALSE) << lacking.Str();
        EXPECT_EQ(m_sim->SaveCount(), saves);
    }
}

// The owner changed the translation this program wrote (its public port, by hand): a second run
// keeps the owner's line and writes no mapping of the same inside address and port beside it.
TEST_F(ConfigureRouter, ATranslationTheOwnerChangedStaysAndNoneIsWrittenBesideIt)
{
    ASSERT_EQ(e2e::IspOverSerialWithBackup(m_root.get()), S_OK);
    FreshRouter();
    ASSERT_EQ(Run(), S_OK);
    const std::string owners = "ip nat inside source static tcp 10.2.2.10 80 200.1.1.11 8080";
    m_sim->ConfigLine("", "no " + std::string(kPublished));
    m_sim->ConfigLine("", owners);
    m_sim->SaveRunningConfig();
    const size_t before = m_sim->ReceivedLines().size();
    ASSERT_EQ(Run(), S_OK);
    const std::vector<std::string> all = m_sim->ReceivedLines();
    for (size_t i = before; i < all.size(); ++i)
        EXPECT_EQ(all[i].find("ip nat inside source static"), std::string::npos) << all[i];
    EXPECT_NE(Running().find(owners + "\n"), std::string::npos) << Running();
    EXPECT_EQ(Running().find(std::string(kPublished) + "\n"), std::string::npos) << Running();
    // the run names the line it left in place of its own
    CString left;
    ASSERT_EQ(m_watched.GetLeft(left), S_OK);
    EXPECT_EQ(std::string(left), owners);
}

// A routing process its owner made by hand stays whatever routing the answers name, on a router
// this program never set up and on every later run: none of its lines goes, and the run names it.
// One this program wrote goes when the answers no longer name it, unless its owner changed it.
TEST_F(ConfigureRouter, ARoutingProcessOfTheOwnersIsNeverRemoved)
{
    auto told = [&] {
        CString left;
        m_watched.GetLeft(left);
        return std::string(left);
    };
    // the owner's process with a network of theirs, on a fresh router with no record on the PC
    auto ownersProcessStays = [&](const std::string& process, const char* network) {
        ASSERT_EQ(cmdengine::KeepWrittenRecord(m_root.get(), {}), S_OK);
        FreshRouter();
        m_sim->ConfigLine("", process);
        m_sim->ConfigLine(process, std::string("network ") + network);
        m_sim->SaveRunningConfig();
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            ASSERT_EQ(Run(), S_OK);
            EXPECT_FALSE(Received("no " + process));
            for (const std::string& config : {Running(), m_sim->StartupConfig()})
                EXPECT_NE(config.find(process + "\n network " + network + "\n"), std::string::npos) << config;
            EXPECT_NE(told().find(process), std::string::npos) << told();
        }
    };
    ASSERT_EQ(e2e::IspOverIsdn(m_root.get()), S_OK);
    CService* service = nullptr;
    ASSERT_EQ(m_root->GetService(&service, SERVICE_IPROUTING, 0), S_OK);
    auto* routing = dynamic_cast<CIPRoutingService*>(service);
    ASSERT_NE(routing, nullptr);
    routing->SetAutonomousSystem(100);
    routing->SetProcessID(7);
    const struct {
        const char* process;     // the owner's
        IP_ROUTING_TYPE answer;  // the routing the answers name
    } cases[] = {
        {"router rip", IP_ROUTING_STATIC},
        {"router eigrp 100", IP_ROUTING_NONE},
        {"router igrp 100", IP_ROUTING_OSPF},
        {"router ospf 7", IP_ROUTING_RIP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.process);
        routing->SetRoutingType(c.answer);
        ownersProcessStays(c.process, "172.16.0.0");
    }

    // this program's own process: taken back when the answers route statically, unless the owner
    // added a line of theirs to it
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        routing->SetRoutingType(IP_ROUTING_RIP);
        FreshRouter();
        ASSERT_EQ(Run(), S_OK);
        ASSERT_NE(RunningBlock("router rip"), "") << Running();
        if (changed)
            m_sim->ConfigLine("router rip", "network 172.16.0.0");
        routing->SetRoutingType(IP_ROUTING_STATIC);
        ASSERT_EQ(Run(), S_OK);
        EXPECT_EQ(Received("no router rip"), !changed);
        EXPECT_EQ(RunningBlock("router rip") != "", changed) << Running();
        EXPECT_EQ(told(), changed ? "router rip" : "");
    }

    // an IPX routing process of the owner's alike
    m_root = std::make_unique<CRouterData>(m_group);
    ASSERT_EQ(e2e::CorporateOverFrameRelay(m_root.get()), S_OK);
    ASSERT_EQ(m_root->GetService(&service, SERVICE_IPXROUTING, 0), S_OK);
    auto* ipx = dynamic_cast<CIPXRoutingService*>(service);
    ASSERT_NE(ipx, nullptr);
    ipx->SetRoutingType(IP_ROUTING_RIP);
    ipx->SetAutonomousSystem(9);
    ownersProcessStays("ipx router eigrp 9", "C1");
}

// Additional commands of a router or provider file are recorded as this program's on every run
// alike: never taken back while a run writes them, taken back by the first run that does not.
TEST_F(ConfigureRouter, AdditionalCommandsAreRecordedOnEveryRun)
{
    e2e::Basics(m_root.get());
    const std::string route = "ip route 10.9.9.0 255.255.255.0 10.1.1.2";
    ASSERT_EQ(m_root->SetAdditionalCommandsToRouter(CString(("configure terminal\r\n|" + route + "\r\n|end\r\n|").c_str())),
              S_OK);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(Run(), S_OK);
        EXPECT_NE(Running().find(route + "\n"), std::string::npos) << Running();
        EXPECT_FALSE(Received("no " + route));
    }
    // a file whose commands no longer hold it
    ASSERT_EQ(m_root->SetAdditionalCommandsToRouter(CString("configure terminal\r\n|ip host a 10.0.0.9\r\n|end\r\n|")),
              S_OK);
    ASSERT_EQ(Run(), S_OK);
    EXPECT_EQ(Running().find(route + "\n"), std::string::npos) << Running();
}

// IPX over ISDN given up on a second run: the dialer's SAP filter and IPX dialer list go with the
// lists they bind.
TEST_F(ConfigureRouter, TheBindingsOfAListGoWithIt)
{
    e2e::Basics(m_root.get());
    CLayer2Node* lan = e2e::LAN(m_root.get(), 0, "192.168.1.1", "255.255.255.0", 0);
    CLayer2Node* dial = e2e::Dialer(e2e::Interface(m_root.get(), INTERFACE_BRI, 0), DEST_RCN);
    e2e::IP(dial, "10.1.1.2", "255.255.255.0");
    e2e::IPX(lan, "A1");
    e2e::IPX(dial, "B1");
    e2e::Service<CIPRoutingService>(m_root.get(), SERVICE_IPROUTING);
    auto* ipx = e2e::Service<CService>(m_root.get(), SERVICE_IPXROUTING);
    ASSERT_EQ(m_root->GenerateEverything(), S_OK);
    ASSERT_EQ(Run(), S_OK);
    ASSERT_NE(RunningBlock("interface Dialer1").find(" ipx output-sap-filter 1018\n"), std::string::npos) << Running();
    for (const char* line : {"access-list 1018 deny -1\n", "dialer-list 1 protocol ipx list 901\n", "access-list 901 "})
        ASSERT_NE(Running().find(line), std::string::npos) << line << Running();

    ipx->SetServiceEnabled(0);
    ASSERT_EQ(Run(), S_OK);
    EXPECT_EQ(m_watched.Refused(), std::vector<std::string>{});
    for (const char* line : {"sap-filter", "access-list 1018", "dialer-list 1 protocol ipx", "access-list 901"})
        EXPECT_EQ(Running().find(line), std::string::npos) << line << Running();
}

// What a link test could not put back (the router was silent then) goes out before the setup is
// saved; the router then keeps the logging it had before the test.
TEST_F(ConfigureRouter, ALeftPutBackIsDoneBeforeTheSave)
{
    e2e::Basics(m_root.get());
    m_sim->ConfigLine("", "no logging console");
    m_sim->ConfigLine("", "logging buffered 8192");
    ASSERT_EQ(m_cc->SetTestPutBack("logging console\nlogging buffered 16384"), S_OK);
    EXPECT_EQ(Run(), S_OK);
    EXPECT_EQ(m_sim->SaveCount(), 1);
    const std::string saved = m_sim->StartupConfig();
    EXPECT_EQ(saved.find("no logging console"), std::string::npos) << saved;
    EXPECT_NE(saved.find("logging buffered 16384"), std::string::npos) << saved;
    std::string left;
    ASSERT_EQ(m_cc->GetTestPutBack(&left), S_OK);
    EXPECT_EQ(left, "");
}

TEST_F(ConfigureRouter, RefusedLoginClosesAndSendsNothingElse)
{
    e2e::Basics(m_root.get());
    m_sim->SetRefusePassword(true);
    EXPECT_TRUE(FAILED(Run()));
    EXPECT_EQ(m_watched.IsConnected(), S_FALSE);
    EXPECT_FALSE(Received("hostname Branch-7"));
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_CONFIGURED), 0);
}

TEST_F(ConfigureRouter, RelayLeftOutWhenTheRouterDoesNotKnowItOrTheLanServesDhcp)
{
    e2e::Basics(m_root.get());
    CKVTSettings* settings = nullptr;
    m_root->GetKVTSettings(&settings);
    settings->SetDHCPRelayEnabled(1);
    settings->SetRemoteDHCPServerAddress("10.9.9.9");
    CIPNode* lan = AddIP(AddNode(AddInterface(m_root.get(), INTERFACE_ETHERNET, 0), LAYER_2_ETHERNET), "10.0.0.1",
                         "255.255.255.0");
    lan->SetDHCPServerEnabled(1);
    ASSERT_EQ(Run(), S_OK);
    EXPECT_FALSE(Received("ip dhcp-server ?"));
    EXPECT_FALSE(Received("ip helper-address ?"));

    lan->SetDHCPServerEnabled(0);
    m_profile.unsupported = {"ip dhcp-server"};
    FreshRouter();
    ASSERT_EQ(Run(), S_OK);
    EXPECT_TRUE(Received("ip dhcp-server ?"));
    EXPECT_FALSE(Received("ip dhcp-server 10.9.9.9"));
    // the question never runs: the half-typed line is wiped
    EXPECT_EQ(m_watched.Refused(), std::vector<std::string>{});
    EXPECT_TRUE(Received("ip helper-address 10.9.9.9"));
}

TEST_F(ConfigureRouter, ARefusedCommandStopsAtOnceAndNothingIsSaved)
{
    ASSERT_EQ(e2e::IspOverIsdn(m_root.get()), S_OK);
    // a router without a name-server command: the removal "no ip name-server" is refused harmlessly,
    // the first server is refused and ends the configuration
    m_profile.unsupported = {"ip name-server"};
    FreshRouter();
    m_listener->Clear();
    EXPECT_EQ(Run(), CMDTARGET_E_REFUSED);
    CString line;
    EXPECT_EQ(m_watched.GetRefusedCommand(line), S_OK);
    EXPECT_EQ(std::string(line), "ip name-server 194.25.2.129");

    const auto lines = m_sim->ReceivedLines();
    EXPECT_TRUE(Received("no ip name-server"));
    const auto at = std::find(lines.begin(), lines.end(), "ip name-server 194.25.2.129");
    ASSERT_NE(at, lines.end());
    // after the refused line only the way out of configuration mode: prompt probes and "exit"
    for (auto next = at + 1; next != lines.end(); ++next)
        EXPECT_TRUE(next->empty() || *next == "exit" || *next == "end" || (*next)[0] == '\x1a' || *next == "^Z")
            << *next;
    EXPECT_FALSE(Received("ip name-server 194.25.2.130"));
    EXPECT_EQ(m_sim->SaveCount(), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_CONFIGURED), 0);
    if (m_watched.IsConnected() == S_OK) {
        QORV_STATE state = QORV_STATE_UNKNOWN;
        ASSERT_EQ(m_qorv->GetCurrentState(&state, &m_watched), S_OK);
        EXPECT_EQ(state, QORV_STATE_PRIVILEGED);
    }

    // the next run starts afresh and, on a router that takes everything, succeeds
    m_profile.unsupported.clear();
    FreshRouter();
    ASSERT_EQ(Run(), S_OK);
    EXPECT_EQ(m_watched.GetRefusedCommand(line), S_FALSE);
    EXPECT_EQ(m_sim->SaveCount(), 1);
}

// The link lost, the router silent or a line refused inside an interface's block: the run ends
// there, the session is not opened again behind the user's back, and nothing is saved.
TEST_F(ConfigureRouter, AFaultInsideAnInterfacesBlockEndsTheRunThere)
{
    using Fault = routersim::Simulator::LineFault;
    ASSERT_EQ(e2e::IspOverIsdn(m_root.get()), S_OK);
    FreshRouter();
    ASSERT_EQ(Run(), S_OK);
    const std::vector<std::string> whole = m_sim->ReceivedLines();

    const struct {
        const char* line;  // where in an unbroken run
        Fault fault;
        HRESULT answer;
    } cases[] = {
        {"ip nat inside", Fault::Drop, ROUTER_E_NOT_CONNECTED},                    // a service's line
        {"ip address 10.0.0.1 255.255.255.0", Fault::Silence, ROUTER_E_TIMEOUT},  // a protocol's line
        {"description ISP", Fault::Refuse, CMDTARGET_E_REFUSED},                   // a connection's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto place = std::find(whole.begin(), whole.end(), c.line);
        ASSERT_NE(place, whole.end());
        const size_t at = static_cast<size_t>(place - whole.begin());
        // a first run again: no record of the unbroken run (which would read the router first)
        m_root = std::make_unique<CRouterData>(m_group);
        ASSERT_EQ(e2e::IspOverIsdn(m_root.get()), S_OK);
        FreshRouter();
        m_listener->Clear();
        m_sim->FaultAtLine(static_cast<int>(at) + 1, c.fault);
        EXPECT_EQ(Run(), c.answer);
        const std::vector<std::string> lines = m_sim->ReceivedLines();
        ASSERT_GT(lines.size(), at);
        EXPECT_EQ(lines[at], c.line);
        // after the fault only the way out: prompt probes and leaving the modes
        for (size_t i = at + 1; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].empty() || lines[i] == "exit" || lines[i] == "^Z") << i << ": " << lines[i];
        EXPECT_EQ(m_sim->ConnectionCount(), 1);
        EXPECT_EQ(m_sim->SaveCount(), 0);
        EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_CONFIGURED), 0);
    }
}

TEST_F(ConfigureRouter, ARefusedCredentialIsNamedWithoutIt)
{
    e2e::Basics(m_root.get());
    m_profile.unsupported = {"username"};
    FreshRouter();
    EXPECT_EQ(Run(), CMDTARGET_E_REFUSED);
    CString line;
    ASSERT_EQ(m_watched.GetRefusedCommand(line), S_OK);
    EXPECT_EQ(std::string(line), "username Branch-7 password *****");
    EXPECT_FALSE(Received("enable secret"));
    EXPECT_EQ(m_sim->SaveCount(), 0);
}

// A telnet session over the interface whose address changes moves to the new address.
class AddressChange : public ConfigureRouter {
protected:
    void SetUp() override
    {
        ConfigureRouter::SetUp();
        m_sim->StartTelnet("127.0.0.2", m_port);
        e2e::Basics(m_root.get());
        // the router now checks the model's local user
        m_root->SetRouterName(m_profile.loginUser.c_str());
        m_root->SetPassword(m_profile.loginPassword.c_str());
        m_root->SetEnablePassword(m_profile.enablePassword.c_str());
        m_e0 = AddInterface(m_root.get(), INTERFACE_ETHERNET, 0);
        m_ip = AddIP(AddNode(m_e0, LAYER_2_ETHERNET), "127.0.0.2", "255.0.0.0");
        ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_watched), S_OK);
        ASSERT_EQ(m_cc->SetConnectedInterface(m_e0), S_OK);
    }
    CInterface* m_e0 = nullptr;
    CIPNode* m_ip = nullptr;
};

TEST_F(AddressChange, SessionMovesToTheNewAddressBeforeTheInterfaces)
{
    ASSERT_EQ(Run(), S_OK);
    const auto heard = m_listener->Messages();
    const int changing = Position(heard, MT_QORV_ETHERNET_IP_CHANGING);
    const int changed = Position(heard, MT_QORV_ETHERNET_IP_CHANGED);
    const int ethernet = Position(heard, MT_QORV_ETHERNET_INTERFACE_CONFIGURED);
    const int configured = Position(heard, MT_QORV_ROUTER_CONFIGURED);
    ASSERT_GE(changing, 0);
    EXPECT_LT(changing, changed);
    EXPECT_LT(changed, ethernet);
    EXPECT_LT(ethernet, configured);
    EXPECT_EQ(Position(heard, MT_QORV_ETHERNET_IP_CHANGE_ERROR), -1);
    EXPECT_EQ(Position(heard, MT_QORV_ROUTER_DISCONNECTED), -1);  // a quiet close
    char address[32] = "";
    m_cc->GetCurrentIPAddress(address, sizeof address);
    EXPECT_STREQ(address, "127.0.0.2");
    EXPECT_EQ(m_sim->ConnectionCount(), 2);
    EXPECT_TRUE(Received("interface ethernet 0"));
    EXPECT_NE(RunningBlock("interface Ethernet0").find(" ip address 127.0.0.2 255.0.0.0\n"), std::string::npos);
    EXPECT_EQ(m_sim->SaveCount(), 1);
}

TEST_F(AddressChange, SameAddressKeepsTheSession)
{
    ASSERT_EQ(m_ip->SetIPNetwork("127.0.0.1", "255.0.0.0"), S_OK);
    ASSERT_EQ(Run(), S_OK);
    EXPECT_EQ(m_listener->Count(MT_QORV_ETHERNET_IP_CHANGING), 0);
    EXPECT_EQ(m_sim->ConnectionCount(), 1);
}

} // namespace
