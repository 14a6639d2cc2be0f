// The model's requests against the router simulator over telnet: opening a session (a known
// router and a factory-fresh one found by discovery), the session's operations as requests,
// the reactions to what the session reports, and a cancel that meets a body talking on the bus.
#include "Cmdengine/QorvMessages.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/RouterNeighborhood.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Platform/Clock.h"
#include "Testing/RouterSim.h"

#include "HubcoreTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

using hubcore_test::kHangGuard;
using hubcore_test::ModelEnvironment;

routersim::Profile BranchProfile()
{
    routersim::Profile p;
    p.hostname = "Branch";
    p.model = "WN-H 12";
    p.loginUser = "opsuser";
    p.loginPassword = "Pw0rd-xq";
    p.enablePassword = "En4ble-zk";
    p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                    {"Serial0", "WIC T1-DSU", "administratively down", "down", "", ""}};
    p.neighbors = {{"Core", "10.0.0.254", "WN-T"}};
    return p;
}

// The session's fixed pauses pass at once (a sleep moves this clock on); time-outs run in
// real time, so a slow machine still has its full time to answer.
class MovingClock {
public:
    MovingClock()
        : m_clock(std::make_shared<platform::ManualClock>()), m_use(m_clock), m_mover([this] {
              while (!m_stop) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(25));
                  m_clock->Advance(25);
              }
          })
    {
    }
    ~MovingClock()
    {
        m_stop = true;
        m_mover.join();
    }

private:
    std::shared_ptr<platform::ManualClock> m_clock;
    platform::ScopedClock m_use;
    std::atomic<bool> m_stop{false};
    std::thread m_mover;
};

class SessionTest : public ModelEnvironment {
protected:
    void SetUp() override
    {
        ModelEnvironment::SetUp();
        AddPackage("Wren Router", "WN-H 12,1600");
        AddPackage("Heron Router", "WN-T");
        m_sim = std::make_unique<routersim::Simulator>(m_profile);
        m_port = m_sim->StartTelnet();
        model = std::make_unique<CModel>(m_group, 11, 2, 9, nullptr);
        model->GetRouterData(&data);
        data->GetCurrentConnection(&cc);
    }
    void TearDown() override
    {
        model.reset();
        m_sim.reset();
        ModelEnvironment::TearDown();
    }
    // The router on the simulator, with the login the session needs.
    void UseRouter(const char* name = "Branch")
    {
        RTR_INFO info;
        std::strcpy(info.szRouterName, name);
        std::strcpy(info.szIPAddress, "127.0.0.1");
        info.dwConnectionType = CONNECTION_C_TELNET;
        info.nCOMPortNumber = 0;
        info.nTelnetPortNumber = m_port;
        info.pPackage = Package("Wren Router");
        ASSERT_EQ(model->NewRouter(&info, FALSE), S_OK);
        cc->SetUserName(m_profile.loginUser.c_str());
        cc->SetPassword(m_profile.loginPassword.c_str());
        cc->SetEnablePassword(m_profile.enablePassword.c_str());
    }
    // Queues with op, waits for the request's end and answers its result.
    LONG Run(const std::function<HRESULT()>& op, DWORD* handleOut = nullptr)
    {
        const size_t before = m_bus->Count(MT_MODEL_REQUEST_COMPLETE);
        EXPECT_EQ(op(), E_PENDING);
        EXPECT_TRUE(m_bus->WaitCount(MT_MODEL_REQUEST_COMPLETE, before + 1));
        const DWORD handle = static_cast<DWORD>(m_bus->Seen().back().second);
        if (handleOut)
            *handleOut = handle;
        LONG result = 0;
        EXPECT_EQ(model->GetRequestResult(handle, &result), S_OK);
        return result;
    }
    void Open()
    {
        ASSERT_EQ(Run([&] { return model->EstablishConnection(); }), S_OK);
        ASSERT_EQ(model->IsConnected(), S_OK);
    }

    MovingClock m_clock;
    routersim::Profile m_profile = BranchProfile();
    std::unique_ptr<routersim::Simulator> m_sim;
    uint16_t m_port = 0;
    std::unique_ptr<CModel> model;
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
};

TEST_F(SessionTest, OpeningASessionRecordsTheRouterAndWatchesTheLine)
{
    UseRouter();
    Open();
    EXPECT_EQ(m_bus->Count(MT_MODEL_ROUTER_CONNECTED), 1u);
    const std::string key = RouterKey("Branch");
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, key));
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "Address"), "127.0.0.1");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "Package"), "Wren Router");
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, key, "Connect"), static_cast<DWORD>(CONNECTION_C_TELNET));
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, key, "TP"), static_cast<DWORD>(m_port));

    // A router record for a session that is up changes the name, not the session.
    RTR_INFO again;
    std::strcpy(again.szRouterName, "Branch-2");
    std::strcpy(again.szIPAddress, "10.9.9.9");
    again.dwConnectionType = CONNECTION_C_CONSOLE;
    again.pPackage = Package("Wren Router");
    EXPECT_EQ(model->NewRouter(&again, FALSE), S_OK);
    EXPECT_EQ(model->IsConnected(), S_OK);
    char address[32] = {};
    cc->GetDesiredIPAddress(address, sizeof address);
    EXPECT_STREQ(address, "127.0.0.1");
    char name[32] = {};
    data->GetRouterName(name, sizeof name);
    EXPECT_STREQ(name, "Branch-2");

    // The line drops: the model hears it from the target.
    m_sim->DropLinks();
    ASSERT_TRUE(m_bus->WaitFor(MT_MODEL_ROUTER_NOT_CONNECTED, static_cast<LPARAM>(NCR_CONNECT_FAILED)));
}

TEST_F(SessionTest, TheSessionsOperationsRunAsRequests)
{
    UseRouter();
    Open();
    struct Case {
        const char* name;
        std::function<HRESULT()> op;
        DWORD message;  // the session's message that tells the outcome
    } cases[] = {
        {"QueryVersion", [&] { return model->QueryVersion(); }, 0},
        {"QueryHardware", [&] { return model->QueryHardware(); }, MT_QORV_QUERY_SUCCESS},
        {"SearchForSupportedServices", [&] { return model->SearchForSupportedServices(); },
         MT_QORV_SUPPORTED_SERVICES_SEARCHED},
        {"FindNeighborhood", [&] { return model->FindNeighborhood(); }, MT_QORV_FIND_NEIGHBORHOOD_COMPLETE},
        {"Logout", [&] { return model->Logout(); }, 0},
        {"Disconnect", [&] { return model->Disconnect(); }, MT_QORV_ROUTER_DISCONNECTED},
        {"Login", [&] { return model->Login(); }, MT_QORV_LOGIN_SUCCESS_ROUTER_READY},  // connects first
        {"Connect", [&] { return model->Connect(); }, MT_QORV_ROUTER_CONNECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = c.message ? m_bus->Count(c.message) : 0;
        EXPECT_EQ(Run(c.op), S_OK);
        if (c.message) {
            EXPECT_EQ(m_bus->Count(c.message), before + 1);
        }
        if (c.message == MT_QORV_ROUTER_DISCONNECTED) {
            // A session gone cancels every request: the next waits for the all-complete.
            EXPECT_TRUE(m_bus->WaitCount(MT_MODEL_ALL_REQUESTS_COMPLETE, 1));
        }
    }
    CRouterNeighborhood* neighbors = nullptr;
    ASSERT_EQ(data->GetRouterNeighborhood(&neighbors), S_OK);
    int count = 0;
    neighbors->GetNumberOfRouters(&count);
    EXPECT_GE(count, 1);
    EXPECT_EQ(model->IsConnected(), S_OK);
}

TEST_F(SessionTest, ALostSessionCancelsWhatRuns)
{
    UseRouter();
    Open();
    DWORD keep = 0;
    ASSERT_EQ(model->KeepRouterCurrent(&keep, 0, 100), E_PENDING);
    m_bus->Clear();
    // The session's Disconnect reports the session gone (15035): every request is cancelled.
    ASSERT_EQ(model->Disconnect(), E_PENDING);
    ASSERT_TRUE(m_bus->WaitCount(MT_MODEL_ALL_REQUESTS_COMPLETE, 1));
    EXPECT_EQ(m_bus->Count(MT_MODEL_REQUEST_COMPLETE), 2u);
    EXPECT_EQ(m_bus->Seen().back().first, MT_MODEL_ALL_REQUESTS_COMPLETE);
    BOOL done = 0;
    EXPECT_EQ(model->IsRequestComplete(keep, &done), S_OK);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(model->IsConnected(), S_FALSE);
    EXPECT_EQ(Run([&] { return model->Logout(); }), S_OK);  // requests are taken again
}

TEST_F(SessionTest, ACancelThatWaitsWhileTheBodysListenerAsksTheModel)
{
    UseRouter();
    std::atomic<bool> inBody{false};
    std::atomic<bool> cancelling{false};
    std::atomic<int> asked{0};
    std::atomic<DWORD> handle{0xFFFF};
    // The first message of the opening holds the body until the cancel waits, then asks the
    // model about the request.
    m_bus->React([&](DWORD message, LPARAM) {
        if (message < 15000 || message >= 25000 || asked > 0 || handle == 0xFFFF)
            return;
        inBody = true;
        for (int i = 0; i < 2000 && !cancelling; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the cancel is waiting now
        BOOL done = 0;
        LONG result = 0;
        EXPECT_EQ(model->IsRequestComplete(handle, &done), S_OK);
        EXPECT_EQ(model->GetRequestResult(handle, &result), E_PENDING);
        ++asked;
    });
    handle = 0;  // the first request takes slot 0
    ASSERT_EQ(model->EstablishConnection(), E_PENDING);
    for (int i = 0; i < 20000 && !inBody; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(inBody);
    cancelling = true;
    auto cancel = std::async(std::launch::async, [&] { return model->CancelRequest(handle, TRUE); });
    ASSERT_EQ(cancel.wait_for(kHangGuard), std::future_status::ready) << "the cancel and the body wait for each other";
    EXPECT_EQ(cancel.get(), S_OK);
    EXPECT_EQ(asked, 1);
    LONG result = 0;
    EXPECT_EQ(model->GetRequestResult(handle, &result), S_OK);
    EXPECT_EQ(result, E_ABORT);
}

class NewRouterSessionTest : public SessionTest {
protected:
    NewRouterSessionTest()
    {
        m_profile.factoryFresh = true;
        m_profile.hostname = "Router";
        m_profile.discoveryHost = "setup.wren.test";
        m_profile.routerAddress = "127.0.0.1";
    }
    void SetUp() override
    {
        SessionTest::SetUp();
        const uint16_t dns = m_sim->StartDns();
        const uint16_t http = m_sim->StartHttp();
        std::ofstream ini(Cwd("trellan.ini"), std::ios::binary);
        ini << "[TrellanAdmin]\r\nDiscoveryHostName=setup.wren.test\r\nDiscoveryServer=127.0.0.1\r\nDiscoveryPort=" << dns
            << "\r\nHTTPSetupPort=" << http << "\r\n";
    }
    void UseNewRouter()
    {
        RTR_INFO info;
        info.bNewRouter = TRUE;
        info.nTelnetPortNumber = m_port;
        info.pPackage = Package("Wren Router");
        ASSERT_EQ(model->NewRouter(&info, FALSE), S_OK);
    }
};

TEST_F(NewRouterSessionTest, DiscoveryFindsTheRouter)
{
    UseNewRouter();
    EXPECT_EQ(Run([&] { return model->DiscoverNewDevice(); }), S_OK);
    EXPECT_EQ(m_bus->Count(MT_QORV_ROUTER_DISCOVERED), 1u);
    char address[32] = {};
    cc->GetDesiredIPAddress(address, sizeof address);
    EXPECT_STREQ(address, "127.0.0.1");
}

TEST_F(NewRouterSessionTest, OpeningAFactoryFreshRouterFindsItAndLeavesItClosed)
{
    UseNewRouter();
    cc->set_TelnetPortNumber(m_port);  // the simulator's telnet port, not 23
    EXPECT_EQ(Run([&] { return model->EstablishConnection(); }), S_OK);
    EXPECT_EQ(m_bus->Count(MT_QORV_ROUTER_DISCOVERED), 1u);
    EXPECT_EQ(m_bus->Count(MT_MODEL_ROUTER_CONNECTED), 1u);
    EXPECT_EQ(m_sim->SaveCount(), 1);
    for (int vty = 0; vty < 5; ++vty)
        EXPECT_TRUE(m_sim->VtyLoginRequired(vty)) << vty;
}

} // namespace
