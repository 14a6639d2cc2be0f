// Discovery of a factory-fresh router on the simulator: the DNS answer on a test port and the
// set-up over its HTTP configuration server.
#include "Cmdengine/CommandTargetFile.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "EndToEndModels.h"
#include "GeneratorTestSupport.h"
#include "Linkwire/tests/LoopbackListener.h"
#include "Platform/Registry.h"
#include "SessionTestSupport.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using qorv_test::SessionFixture;

namespace {

routersim::Profile FreshProfile()
{
    routersim::Profile p = qorv_test::BranchProfile();
    p.factoryFresh = true;
    p.hostname = "Router";
    p.discoveryHost = "setup.wren.test";
    p.routerAddress = "127.0.0.1";
    return p;
}

bool HasLine(const std::string& text, const std::string& line)
{
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l == line || l == line + "\r")
            return true;
    return false;
}

class Discovery : public SessionFixture {
protected:
    Discovery() { m_profile = FreshProfile(); }
    void SetUp() override
    {
        SessionFixture::SetUp();
        m_dnsPort = m_sim->StartDns();
        m_httpPort = m_sim->StartHttp();
        m_cc->BlankDesiredIPAddress();
        m_cc->SetDesiredConnectionType(CONNECTION_C_UNKNOWN);
        m_cc->SetUserName("");
        m_cc->SetPassword("");
        m_cc->SetEnablePassword("");
    }
    void Settings(const std::string& more = "")
    {
        WriteAdmin("DiscoveryHostName=setup.wren.test\r\nDiscoveryServer=127.0.0.1\r\nDiscoveryPort=" +
                   std::to_string(m_dnsPort) + "\r\nHTTPSetupPort=" + std::to_string(m_httpPort) + "\r\n" + more);
    }
    enum Field { Desired, Current, Enable };
    std::string Text(Field f)
    {
        char b[256] = "";
        if (f == Desired)
            m_cc->GetDesiredIPAddress(b, sizeof b);
        else if (f == Current)
            m_cc->GetCurrentIPAddress(b, sizeof b);
        else
            m_cc->GetEnablePassword(b, sizeof b);
        return b;
    }
    // The router's HTTP requests of the set-up, and those of its version page (which a router
    // found again is told apart by).
    size_t SetUpRequests() const
    {
        const auto r = m_sim->HttpRequests();
        return r.size() - VersionPages();
    }
    size_t VersionPages() const
    {
        const auto r = m_sim->HttpRequests();
        return static_cast<size_t>(std::count(r.begin(), r.end(), "/exec/-/show/version/CR"));
    }
    uint16_t m_dnsPort = 0, m_httpPort = 0;
};

TEST_F(Discovery, FindsTheRouterAndSetsItUp)
{
    Settings();
    m_cc->SetEraseConfig(1);
    ASSERT_EQ(m_qorv->DiscoverNewDevice(&m_request, m_root.get(), &m_target), S_OK);
    int flag = 0;
    m_cc->GetDiscovered(&flag);
    EXPECT_EQ(flag, 1);
    m_cc->GetEraseConfig(&flag);
    EXPECT_EQ(flag, 0);
    CONNECTION_C_TYPE desired = CONNECTION_C_UNKNOWN;
    m_cc->GetDesiredConnectionType(&desired);
    EXPECT_EQ(desired, CONNECTION_C_TELNET);
    EXPECT_EQ(Text(Desired), "127.0.0.1");
    EXPECT_EQ(Text(Current), "127.0.0.1");
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_DISCOVERED), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_HTTP_CONFIGURED), 1);

    // lines 2 and 3 (vty 0 and 1) freed, then the made-up secret given
    const auto requests = m_sim->HttpRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0], "/configure/-/line/vty/0/CR");
    EXPECT_EQ(requests[1], "/line/2/-/no/login/CR");
    EXPECT_EQ(requests[2], "/line/3/-/no/login/CR");
    char secret[64] = "";
    ASSERT_EQ(m_qorv->GetGeneratedEnableSecret(m_root.get(), secret, sizeof secret), S_OK);
    EXPECT_EQ(std::strlen(secret), 16u);
    EXPECT_EQ(requests[3], "/configure/-/enable/secret/" + std::string(secret) + "/CR");
    EXPECT_TRUE(m_sim->CheckEnablePassword(secret));
    EXPECT_EQ(Text(Enable), secret);
    EXPECT_FALSE(m_sim->VtyLoginRequired(0));
}

TEST_F(Discovery, EnableSecretFromTheSetting)
{
    Settings("NewRouterEnableSecret=Set up/1 secret\r\n");
    ASSERT_EQ(m_qorv->DiscoverNewDevice(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_sim->HttpRequests().back(), "/configure/-/enable/secret/Set%20up%2F1%20secret/CR");
    EXPECT_TRUE(m_sim->CheckEnablePassword("Set up/1 secret"));
    char secret[64] = "x";
    EXPECT_EQ(m_qorv->GetGeneratedEnableSecret(m_root.get(), secret, sizeof secret), S_FALSE);
    EXPECT_STREQ(secret, "");
    char enable[64] = "";
    m_root->GetEnablePassword(enable, sizeof enable);
    EXPECT_STREQ(enable, "Set up/1 secret");
}

TEST_F(Discovery, NoAnswerTimesOut)
{
    // a port where nobody answers
    {
        const LoopbackPort quiet(SOCK_DGRAM);
        ASSERT_TRUE(quiet.Ok());
        m_dnsPort = quiet.Port();
        Settings();
        platform::ScopedClock fast(std::make_shared<platform::ScaledClock>(100.0));
        EXPECT_EQ(m_qorv->DiscoverNewDevice(&m_request, m_root.get(), &m_target), E_FAIL);
    }
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_DISCOVERY_TIMEOUT), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_NOT_CONNECTED), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_DISCOVERED), 0);
    CONNECTION_C_TYPE current = CONNECTION_C_UNKNOWN;
    m_cc->GetCurrentConnectionType(&current);
    EXPECT_EQ(current, CONNECTION_C_NOT_CONNECTED);
    EXPECT_TRUE(m_sim->HttpRequests().empty());
}

TEST_F(Discovery, AskingForAnotherNameFindsNothing)
{
    Settings();
    WriteAdmin("DiscoveryHostName=other.test\r\nDiscoveryServer=127.0.0.1\r\nDiscoveryPort=" + std::to_string(m_dnsPort) + "\r\n");
    platform::ScopedClock fast(std::make_shared<platform::ScaledClock>(100.0));
    EXPECT_EQ(m_qorv->DiscoverNewDevice(&m_request, m_root.get(), &m_target), E_FAIL);
    EXPECT_GE(m_sim->DnsQueries(), 2);  // asked again after each pass
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_DISCOVERY_TIMEOUT), 1);
}

TEST_F(Discovery, InvalidAddressIsNotSetUp)
{
    Settings();
    m_cc->SetCurrentIPAddress("300.1.1.1");
    EXPECT_EQ(m_qorv->ConnectToHTTPServer(&m_request, m_root.get(), &m_target), E_FAIL);
    EXPECT_EQ(m_listener->Count(MT_QORV_HTTP_NOT_CONFIGURED), 1);
    EXPECT_TRUE(m_sim->HttpRequests().empty());
}

} // namespace

namespace {

TEST_F(Discovery, AnswersToAnotherQuestionOrFromAnotherHostAreIgnored)
{
    using Fault = routersim::Simulator::DnsFault;
    Settings();
    for (Fault fault : {Fault::WrongId, Fault::ForeignAddress, Fault::OtherSender}) {
        m_sim->SetDnsFault(fault, false);
        m_listener->Clear();
        {
            // the wait for an answer that never counts, run fast
            platform::ScopedClock fast(std::make_shared<platform::ScaledClock>(100.0));
            EXPECT_EQ(m_qorv->ResolveName(&m_request, m_root.get(), &m_target), E_FAIL) << static_cast<int>(fault);
        }
        EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_DISCOVERY_TIMEOUT), 1);
        EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_DISCOVERED), 0);
        // the right answer behind the wrong one is taken, on the real clock: a busy machine's
        // late answer is still in time
        m_sim->SetDnsFault(fault, true);
        m_cc->SetCurrentIPAddress("");
        EXPECT_EQ(m_qorv->ResolveName(&m_request, m_root.get(), &m_target), S_OK) << static_cast<int>(fault);
        EXPECT_EQ(Text(Current), "127.0.0.1");
    }
}

TEST_F(Discovery, ASetUpServerThatCannotBeReachedFailsWithoutAMessage)
{
    // a port that takes no connection
    {
        const LoopbackPort closed;
        ASSERT_TRUE(closed.Ok());
        m_httpPort = closed.Port();
        Settings();
        EXPECT_EQ(m_qorv->DiscoverNewDevice(&m_request, m_root.get(), &m_target), E_FAIL);
    }
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_DISCOVERED), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_HTTP_NOT_CONFIGURED), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_NOT_CONNECTED), 0);
    CONNECTION_C_TYPE current = CONNECTION_C_UNKNOWN;
    m_cc->GetCurrentConnectionType(&current);
    EXPECT_EQ(current, CONNECTION_C_NOT_CONNECTED);
}

TEST_F(Discovery, RefusedRequestFailsTheSetUp)
{
    Settings();
    for (const char* refused : {"configure/-/line", "configure/-/enable/secret"}) {
        TearDown();
        SetUp();
        Settings();
        m_sim->SetHttpRefusal(refused, 403);
        EXPECT_EQ(m_qorv->DiscoverNewDevice(&m_request, m_root.get(), &m_target), E_FAIL) << refused;
        EXPECT_EQ(m_listener->Count(MT_QORV_HTTP_NOT_CONFIGURED), 1) << refused;
        EXPECT_EQ(m_listener->Count(MT_QORV_HTTP_CONFIGURED), 0) << refused;
        EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_NOT_CONNECTED), 1) << refused;
        CONNECTION_C_TYPE current = CONNECTION_C_UNKNOWN;
        m_cc->GetCurrentConnectionType(&current);
        EXPECT_EQ(current, CONNECTION_C_NOT_CONNECTED);
        char enable[64] = "x";
        m_root->GetEnablePassword(enable, sizeof enable);
        EXPECT_STREQ(enable, "");  // no secret recorded for a set-up that failed
        // nor the router: the next opening starts from discovery
        EXPECT_EQ(Text(Desired), "") << refused;
        int discovered = 1;
        m_cc->GetDiscovered(&discovered);
        EXPECT_EQ(discovered, 0) << refused;
    }
    EXPECT_EQ(m_sim->HttpRequests().size(), 4u);  // stopped at the refused secret
}

TEST_F(Discovery, OpeningAFreshRouterLeavesItClosedButUnsaved)
{
    Settings();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, CHostPC::kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD on = 2;
    RegSetValueEx(key, "D_Options", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    RegCloseKey(key);

    ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_CONNECTED), 1);
    const std::string running = m_sim->RunningConfig();
    EXPECT_FALSE(HasLine(running, "ip http server")) << running;
    EXPECT_EQ(running.find("no login"), std::string::npos) << running;
    EXPECT_NE(running.find("password 7 "), std::string::npos) << running;
    for (int vty = 0; vty < 5; ++vty)
        EXPECT_TRUE(m_sim->VtyLoginRequired(vty)) << vty;
    // nothing of it is saved: switched off and on, the router is factory-fresh again
    EXPECT_EQ(m_sim->SaveCount(), 0);
    EXPECT_FALSE(Received("copy running-config startup-config"));

    // the secrets it made up are the session's alone: the model keeps only what the user types
    char secret[64] = "", password[64] = "", kept[64] = "x", keptEnable[64] = "x";
    ASSERT_EQ(m_qorv->GetGeneratedEnableSecret(m_root.get(), secret, sizeof secret), S_OK);
    EXPECT_TRUE(m_sim->CheckEnablePassword(secret));
    m_cc->GetPassword(password, sizeof password);
    EXPECT_EQ(std::strlen(password), 12u);
    m_root->GetPassword(kept, sizeof kept);
    m_root->GetEnablePassword(keptEnable, sizeof keptEnable);
    EXPECT_STREQ(kept, "");
    EXPECT_STREQ(keptEnable, "");
    m_target.Disconnect();
    const std::string transcript = qorv_test::ReadWhole(Cwd() + "/router.out");
    EXPECT_NE(transcript.find("show version"), std::string::npos);
    EXPECT_EQ(transcript.find(secret), std::string::npos);
    EXPECT_EQ(transcript.find(password), std::string::npos);

    // the next session needs the line password the session keeps
    CCommandTargetRouter again;
    m_cc->SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED);
    ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &again), S_OK);
    again.Disconnect();
    CCommandTargetRouter stranger;
    char reply[1024] = "";
    ASSERT_EQ(stranger.Connect("127.0.0.1", m_port), S_OK);
    // asked for the line password, whether the greeting comes before the line end or with it
    EXPECT_EQ(stranger.Send("\r\n", reply, sizeof reply), S_OK);
    EXPECT_NE(std::string(reply).find("Password:"), std::string::npos) << reply;
    stranger.Disconnect();
}

// A discovery made as a request of its own leaves the closing to the opening that follows.
TEST_F(Discovery, OpeningAfterASeparateDiscoveryClosesTheRouter)
{
    Settings();
    ASSERT_EQ(m_qorv->DiscoverNewDevice(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_FALSE(m_sim->VtyLoginRequired(0));
    ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_FALSE(HasLine(m_sim->RunningConfig(), "ip http server"));
    for (int vty = 0; vty < 5; ++vty)
        EXPECT_TRUE(m_sim->VtyLoginRequired(vty)) << vty;
    // once closed, a later opening leaves the router's configuration alone
    m_target.Disconnect();
    m_cc->SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED);
    ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(ReceivedCount("no ip http server"), 1);
    EXPECT_EQ(m_sim->SaveCount(), 0);
}

// Switched off and on before anything was saved, a router found by discovery is factory-fresh
// again: the next opening at its address finds it by discovery again and closes it as the first did.
TEST_F(Discovery, ARouterSwitchedOffAndOnIsFoundAgain)
{
    Settings();
    ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    m_target.Disconnect();
    m_cc->SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED);
    m_sim->SwitchOffAndOn();
    ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_CONNECTED), 2);
    EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_NOT_CONNECTED), 0);
    EXPECT_EQ(SetUpRequests(), 8u);
    EXPECT_EQ(VersionPages(), 1u);   // told apart before the set-up
    EXPECT_FALSE(HasLine(m_sim->RunningConfig(), "ip http server"));
    for (int vty = 0; vty < 5; ++vty)
        EXPECT_TRUE(m_sim->VtyLoginRequired(vty)) << vty;
    EXPECT_EQ(m_sim->SaveCount(), 0);
}

// One that kept its configuration and refuses the login is not found again: the refusal is told.
TEST_F(Discovery, ARouterFoundBeforeThatIsNotFoundAgainKeepsItsFailure)
{
    Settings();
    ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    char reply[1024] = "";
    ASSERT_EQ(m_target.Send("copy running-config startup-config\r\n\r\n", reply, sizeof reply), S_OK);
    m_target.Disconnect();
    m_cc->SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED);
    m_sim->SwitchOffAndOn();
    m_sim->SetRefusePassword(true);
    const int queries = m_sim->DnsQueries();
    platform::ScopedClock fast(std::make_shared<platform::ScaledClock>(100.0));
    EXPECT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), E_FAIL);
    EXPECT_EQ(m_listener->LastParam(MT_MODEL_ROUTER_NOT_CONNECTED), NCR_LOGIN_FAILED);
    EXPECT_EQ(m_listener->Count(MT_QORV_LOGIN_INVALID), 1);
    EXPECT_GT(m_sim->DnsQueries(), queries);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_DISCOVERY_TIMEOUT), 1);
    char address[32] = "";
    m_cc->GetDesiredIPAddress(address, sizeof address);
    EXPECT_STREQ(address, "127.0.0.1");
}

// One whose lines ask for a password the session does not know, but that answers discovery, is
// opened by discovery; the refusal at its address is no failure and is not told.
TEST_F(Discovery, ARouterFoundBeforeThatRefusesTheKeptSecretsIsFoundAgain)
{
    Settings();
    ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    m_target.Disconnect();
    m_cc->SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED);
    m_sim->SwitchOffAndOn();
    m_sim->ConfigLine("line vty 0 4", "login");
    m_sim->ConfigLine("line vty 0 4", "password Other-9");
    m_listener->Clear();
    EXPECT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(SetUpRequests(), 8u);
    EXPECT_EQ(VersionPages(), 1u);   // told apart before the set-up
    EXPECT_EQ(m_listener->Count(MT_QORV_LOGIN_INVALID), 0);
    EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_NOT_CONNECTED), 0);
    EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_CONNECTED), 1);
}

// Once the opening has reached the router at its address, the router drops the session and the
// session's telnet port is one that refuses connections; back to the router's when discovery has
// found it.
class LostBeforeTheLogin : public CMessageTarget {
public:
    LostBeforeTheLogin(DWORD group, routersim::Simulator* sim, CCurrentConnection* cc, CCommandTarget* target,
                       int refusing)
        : CMessageTarget(group, 1, 1), m_sim(sim), m_cc(cc), m_target(target), m_refusing(refusing)
    {
        m_cc->get_TelnetPortNumber(&m_port);
        JoinBus();
    }
    ~LostBeforeTheLogin() override { LeaveBus(); }
    long OnMessage(DWORD, DWORD message, LPARAM) override
    {
        if (message == MT_QORV_CHECKING_ROUTER_TYPE && !m_done) {
            m_done = true;
            m_sim->DropLinks();
            const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (m_target->IsConnected() == S_OK && std::chrono::steady_clock::now() < guard)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_lost = m_target->IsConnected() != S_OK;
            m_cc->set_TelnetPortNumber(m_refusing);
        } else if (message == MT_QORV_ROUTER_DISCOVERED) {
            m_cc->set_TelnetPortNumber(m_port);
        }
        return 0;
    }
    bool m_lost = false;

private:
    routersim::Simulator* m_sim;
    CCurrentConnection* m_cc;
    CCommandTarget* m_target;
    int m_refusing;
    int m_port = 0;
    bool m_done = false;
};

// Switched off and on, a router found before drops the session at its address before the login,
// and the login's new connection there is refused: the opening goes on by discovery and tells
// only its own end.
TEST_F(Discovery, ARouterSwitchedOffAndOnThatDropsTheSessionBeforeTheLoginIsFoundAgain)
{
    Settings();
    ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    m_target.Disconnect();
    m_cc->SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED);
    m_sim->SwitchOffAndOn();
    // a bound port that does not listen refuses every connection
    const LoopbackPort refusing;
    ASSERT_TRUE(refusing.Ok());
    m_listener->Clear();
    HRESULT hr = E_FAIL;
    bool lost = false;
    {
        LostBeforeTheLogin drop(m_group, m_sim.get(), m_cc, &m_target, refusing.Port());
        hr = m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target);
        lost = drop.m_lost;
    }
    ASSERT_TRUE(lost);
    EXPECT_EQ(SetUpRequests(), 8u);
    EXPECT_EQ(VersionPages(), 1u);   // told apart before the set-up
    // the opening's end is told once, as it is
    EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_NOT_CONNECTED) + m_listener->Count(MT_MODEL_ROUTER_CONNECTED), 1);
    EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_CONNECTED), SUCCEEDED(hr) ? 1 : 0);
}

TEST_F(Discovery, RefusedModelIsClosedButNotSaved)
{
    Settings();
    std::strcpy(m_package.szSupportedTypes, "1600");
    EXPECT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), E_FAIL);
    EXPECT_EQ(m_listener->LastParam(MT_MODEL_ROUTER_NOT_CONNECTED), NCR_MODEL_NOT_SUPPORTED);
    EXPECT_EQ(m_sim->SaveCount(), 0);
    EXPECT_FALSE(HasLine(m_sim->RunningConfig(), "ip http server"));
    for (int vty = 0; vty < 5; ++vty)
        EXPECT_TRUE(m_sim->VtyLoginRequired(vty)) << vty;
}

TEST_F(Discovery, ConsoleAndFileOpeningsDoNotDiscover)
{
    Settings();
    m_cc->SetDesiredConnectionType(CONNECTION_C_FILE);
    CCommandTargetFile file;
    file.SetFilename((Cwd() + "/x.qorv").c_str());
    EXPECT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &file), S_OK);
    EXPECT_EQ(m_sim->DnsQueries(), 0);
    file.Disconnect();
}

} // namespace

namespace {

// The opening writes nothing into the router's memory: one whose memory cannot be written is
// opened all the same.
TEST_F(Discovery, TheOpeningOfADiscoveredRouterLeavesItsMemoryAlone)
{
    Settings();
    m_sim->AddCommand({routersim::Mode::Privileged}, "copy LINE", [](routersim::Context& c, const std::vector<std::string>&) {
        c.Print("%Error opening nvram:startup-config (No space left on device)\n");
    });
    EXPECT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_listener->Count(MT_QORV_FEATURES_OK), 1);
    EXPECT_FALSE(Received("copy running-config startup-config"));
    EXPECT_EQ(m_sim->SaveCount(), 0);
}

} // namespace

namespace {

// The main road: a factory-fresh router found by discovery at its LAN address, which the setup
// moves; the session follows it to the new address.
class DiscoveredAndMoved : public Discovery {
protected:
    DiscoveredAndMoved()
    {
        // the router's LAN address is the one the PC reaches it at; it answers at a new one a
        // second after it took it
        m_profile.interfaces[0].address = "127.0.0.1";
        m_profile.interfaces[0].mask = "255.0.0.0";
        m_profile.addressMoveSeconds = 1;
        m_profile.timeScale = 1;
    }
    void SetUp() override
    {
        Discovery::SetUp();
        Settings();
        ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
        // the user's setup: name and passwords, the LAN at a new address
        e2e::Basics(m_root.get());
        CInterface* e0 = nullptr;
        ASSERT_EQ(m_root->GetInterface(&e0, INTERFACE_ETHERNET, 0, -1), S_OK);
        qorv_test::AddIP(qorv_test::AddNode(e0, LAYER_2_ETHERNET), "127.0.0.2", "255.0.0.0");
        CInterface* connected = nullptr;
        ASSERT_EQ(m_cc->GetConnectedInterface(&connected), S_OK);
        ASSERT_EQ(connected, e0);
    }
    // A new session at address that knows only what the user chose (the model's name and
    // passwords).
    HRESULT LoginAsTheUser(const char* address)
    {
        m_target.Disconnect();
        m_cc->SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED);
        m_cc->SetDesiredIPAddress(address);
        m_cc->SetUserName("");
        m_cc->SetPassword("");
        m_cc->SetEnablePassword("");
        CCommandTargetRouter fresh;
        const HRESULT hr = m_qorv->Login(&m_request, m_root.get(), &fresh);
        fresh.Disconnect();
        return hr;
    }
};

// The local users of a configuration ("username NAME ...") and the passwords of its lines.
struct HeldSecrets {
    std::vector<std::string> users;
    int linePasswords = 0;
};
HeldSecrets SecretsIn(const std::string& config)
{
    HeldSecrets held;
    std::istringstream in(config);
    bool inLine = false;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        if (!l.empty() && l[0] != ' ')
            inLine = l.rfind("line ", 0) == 0;
        if (l.rfind("username ", 0) == 0)
            held.users.push_back(l.substr(9, l.find(' ', 9) - 9));
        else if (inLine && l.rfind(" password", 0) == 0)
            ++held.linePasswords;
    }
    return held;
}

TEST_F(DiscoveredAndMoved, TheSetupFollowsTheRouterToItsNewAddressAndSavesOnce)
{
    // the opening saved nothing: switched off and on, the router is factory-fresh again
    EXPECT_EQ(m_sim->SaveCount(), 0);
    ASSERT_EQ(m_qorv->ConfigureRouter(&m_request, m_root.get(), &m_target), S_OK);
    char address[32] = "";
    m_cc->GetCurrentIPAddress(address, sizeof address);
    EXPECT_STREQ(address, "127.0.0.2");
    EXPECT_EQ(m_listener->Count(MT_QORV_LOGIN_INVALID), 0);
    EXPECT_EQ(m_sim->SaveCount(), 1);
    const std::string saved = m_sim->StartupConfig();
    EXPECT_NE(saved.find(" login local"), std::string::npos) << saved;
    // the router holds the user's secrets and no other: the line password the opening made up
    // went with the move to the local users
    const HeldSecrets held = SecretsIn(saved);
    EXPECT_EQ(held.users, std::vector<std::string>{"Branch-7"}) << saved;
    EXPECT_EQ(held.linePasswords, 0) << saved;
    EXPECT_TRUE(m_sim->CheckUserPassword("Branch-7", "Login-Pw-1"));
    EXPECT_TRUE(m_sim->CheckEnablePassword("Enable-Pw-2"));
    EXPECT_EQ(LoginAsTheUser("127.0.0.1"), E_FAIL);  // nobody there any more
    EXPECT_EQ(LoginAsTheUser("127.0.0.2"), S_OK);
}

TEST_F(DiscoveredAndMoved, ASetupThatStopsAfterTheMoveLeavesTheRouterToTheUsersNameAndPasswords)
{
    // the console line's time-out is refused: the run stops after the interfaces
    m_sim->AddCommand({routersim::Mode::ConfigLine}, "exec-timeout LINE",
                      [](routersim::Context& c, const std::vector<std::string>&) { c.Invalid(0); });
    EXPECT_EQ(m_qorv->ConfigureRouter(&m_request, m_root.get(), &m_target), CMDTARGET_E_REFUSED);
    EXPECT_EQ(m_sim->SaveCount(), 0);
    EXPECT_EQ(m_sim->StartupConfig(), "");
    EXPECT_EQ(LoginAsTheUser("127.0.0.2"), S_OK);
}

} // namespace

namespace {

// ---- Steps that open a lost session again ----
// A router found by discovery and switched off and on before anything was saved is factory-fresh
// again: each step that finds its session lost opens it the way the search does, and the router
// is found again by discovery, never told as out of reach or refusing.
struct Reopening {
    const char* name;
    std::function<HRESULT(CQorv&, CAsyncObject*, CRouterData*, CCommandTarget*, const std::string& dir)> step;
};
void PrintTo(const Reopening& r, std::ostream* out) { *out << r.name; }

class ReopenedLikeTheSearch : public Discovery, public ::testing::WithParamInterface<Reopening> {};

TEST_P(ReopenedLikeTheSearch, ARouterSwitchedOffAndOnIsFoundAgainByDiscovery)
{
    Settings();
    ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    e2e::Basics(m_root.get());
    m_target.Disconnect();
    m_cc->SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED);
    m_sim->SwitchOffAndOn();
    const int queries = m_sim->DnsQueries();
    m_listener->Clear();
    EXPECT_EQ(GetParam().step(*m_qorv, &m_request, m_root.get(), &m_target, Cwd()), S_OK);
    EXPECT_GT(m_sim->DnsQueries(), queries);
    // the set-up twice, and between them the version page that found the router the same
    EXPECT_EQ(SetUpRequests(), 8u);
    EXPECT_EQ(VersionPages(), 1u);
    EXPECT_EQ(m_sim->HttpRequests()[4], "/exec/-/show/version/CR");
    EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_NOT_CONNECTED), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_LOGIN_INVALID), 0);
}

const Reopening kReopenings[] = {
    {"TheApply",
     [](CQorv& q, CAsyncObject* r, CRouterData* root, CCommandTarget* t, const std::string&) {
         return q.ConfigureRouter(r, root, t);
     }},
    {"TheErase",
     [](CQorv& q, CAsyncObject* r, CRouterData* root, CCommandTarget* t, const std::string&) {
         return q.EraseConfig(r, root, t);
     }},
    {"ATemplateAndItsSave",
     [](CQorv& q, CAsyncObject* r, CRouterData* root, CCommandTarget* t, const std::string& dir) {
         const std::string path = dir + "/generated.txt";
         std::ofstream(path, std::ios::binary) << "hostname Tmpl\n";
         return q.SendTemplateFile(path.c_str(), r, root, t);
     }},
    {"ARefresh",
     [](CQorv& q, CAsyncObject* r, CRouterData* root, CCommandTarget* t, const std::string&) {
         return q.KeepRouterCurrent(r, root, t);
     }},
    // the link test of the LAN's connection
    {"TheLinkTest",
     [](CQorv& q, CAsyncObject* r, CRouterData* root, CCommandTarget* t, const std::string&) {
         return q.TestConnection(e2e::LAN(root, 0, "10.0.0.1", "255.255.255.0", 0), r, root, t);
     }},
    // the monitor's opening, and the wizard's when the search runs again
    {"AnOpening",
     [](CQorv& q, CAsyncObject* r, CRouterData* root, CCommandTarget* t, const std::string&) {
         return q.EstablishConnection(r, root, t);
     }},
};

INSTANTIATE_TEST_SUITE_P(Steps, ReopenedLikeTheSearch, ::testing::ValuesIn(kReopenings),
                         [](const ::testing::TestParamInfo<Reopening>& info) { return std::string(info.param.name); });

// The router found first is unplugged and another factory-fresh router answers the discovery name
// at its place: each step that opens the lost session again finds it, tells it as another router
// and leaves it alone (no configuration line, nothing saved); the model keeps the first router.
class AnotherRouterInItsPlace : public Discovery {
protected:
    void OpenedAndSetUp()
    {
        Settings();
        ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
        e2e::Basics(m_root.get());
        m_target.Disconnect();
        m_cc->SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED);
        char model[64] = "";
        m_root->GetRouterModel(model, sizeof model);
        m_model = model;
    }
    // The first router goes; other takes its telnet port, and answers discovery.
    void PlugIn(routersim::Profile other)
    {
        m_sim.reset();
        m_profile = std::move(other);
        m_sim = std::make_unique<routersim::Simulator>(m_profile);
        m_sim->StartTelnet("127.0.0.1", m_port);
        m_dnsPort = m_sim->StartDns();
        m_httpPort = m_sim->StartHttp();
        Settings();
        m_listener->Clear();
        m_running = m_sim->RunningConfig();
    }
    void ExpectLeftAlone(HRESULT hr)
    {
        EXPECT_EQ(hr, QORV_E_OTHER_ROUTER);
        EXPECT_GT(m_sim->DnsQueries(), 0);
        EXPECT_EQ(m_listener->LastParam(MT_MODEL_ROUTER_NOT_CONNECTED), NCR_OTHER_ROUTER);
        EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_CONNECTED), 0);
        EXPECT_EQ(m_target.IsConnected(), S_FALSE);
        std::string lines;
        for (const std::string& line : m_sim->ReceivedLines())
            lines += line + "\n";
        EXPECT_FALSE(Received("configure terminal")) << "a configuration line reached the other router:\n" << lines;
        EXPECT_EQ(m_sim->SaveCount(), 0);
        // nothing at all changed it: no set-up over HTTP (only its version page read), no line
        // typed over telnet; its lines still ask their login and it has no enable secret
        EXPECT_EQ(lines, "");
        for (const std::string& request : m_sim->HttpRequests())
            EXPECT_EQ(request, "/exec/-/show/version/CR");
        EXPECT_EQ(m_sim->RunningConfig(), m_running);
        EXPECT_TRUE(m_sim->VtyLoginRequired(0));
        EXPECT_TRUE(m_sim->VtyLoginRequired(1));
        EXPECT_FALSE(m_sim->EnablePasswordSet());
        char model[64] = "";
        m_root->GetRouterModel(model, sizeof model);
        EXPECT_EQ(model, m_model);
    }
    std::string m_model;    // the model as the run holds it before the other router answers
    std::string m_running;  // the other router's configuration as it answers
};

// Another model with a serial number of its own.
routersim::Profile OtherModel()
{
    routersim::Profile p = FreshProfile();
    p.model = "1600";
    p.boardId = "FTX0420B7QZ";
    p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                    {"Serial0", "WIC T1-DSU", "administratively down", "down", "", ""}};
    return p;
}

class AnotherRouterAtEveryStep : public AnotherRouterInItsPlace, public ::testing::WithParamInterface<Reopening> {};

TEST_P(AnotherRouterAtEveryStep, IsToldAndLeftAlone)
{
    OpenedAndSetUp();
    PlugIn(OtherModel());
    ExpectLeftAlone(GetParam().step(*m_qorv, &m_request, m_root.get(), &m_target, Cwd()));
}

INSTANTIATE_TEST_SUITE_P(Steps, AnotherRouterAtEveryStep, ::testing::ValuesIn(kReopenings),
                         [](const ::testing::TestParamInfo<Reopening>& info) { return std::string(info.param.name); });

// What tells the routers apart: the model, the serial number alone, the interfaces alone.
struct OtherRouter {
    const char* name;
    std::function<void(routersim::Profile&)> change;
};
void PrintTo(const OtherRouter& r, std::ostream* out) { *out << r.name; }

class AnotherRouterOfItsKind : public AnotherRouterInItsPlace, public ::testing::WithParamInterface<OtherRouter> {};

TEST_P(AnotherRouterOfItsKind, IsNotSetUp)
{
    OpenedAndSetUp();
    routersim::Profile other = FreshProfile();
    GetParam().change(other);
    PlugIn(other);
    ExpectLeftAlone(m_qorv->ConfigureRouter(&m_request, m_root.get(), &m_target));
}

const OtherRouter kOtherRouters[] = {
    {"AnotherModel", [](routersim::Profile& p) { p = OtherModel(); }},
    {"AnotherSerialNumber", [](routersim::Profile& p) { p.boardId = "FTX0420B7QZ"; }},
    {"OtherInterfaces", [](routersim::Profile& p) { p.interfaces.pop_back(); }},
};

INSTANTIATE_TEST_SUITE_P(Routers, AnotherRouterOfItsKind, ::testing::ValuesIn(kOtherRouters),
                         [](const ::testing::TestParamInfo<OtherRouter>& info) { return std::string(info.param.name); });

} // namespace
