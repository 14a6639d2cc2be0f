// The model's requests against the router simulator over telnet: opening a session (a known
// router and a factory-fresh one found by discovery), the session's operations as requests,
// the reactions to what the session reports, and a cancel that meets a body talking on the bus.
#include "Cmdengine/Qorv.h"
#include "Cmdengine/QorvMessages.h"
#include "Devstore/RouterNeighborhood.h"

#include "ModelSessionSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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
using hubcore_test::SessionTest;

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
        for (const auto guard = std::chrono::steady_clock::now() + kHangGuard;
             !cancelling && std::chrono::steady_clock::now() < guard;)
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
    for (const auto guard = std::chrono::steady_clock::now() + kHangGuard;
         !inBody && std::chrono::steady_clock::now() < guard;)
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
    // The router found goes, and another factory-fresh one, of another model and serial number,
    // takes its telnet port and answers the discovery name.
    void AnotherRouterInItsPlace()
    {
        m_sim.reset();
        m_profile.model = "1600";
        m_profile.boardId = "FTX0420B7QZ";
        m_sim = std::make_unique<routersim::Simulator>(m_profile);
        m_sim->StartTelnet("127.0.0.1", m_port);
        const uint16_t dns = m_sim->StartDns();
        const uint16_t http = m_sim->StartHttp();
        std::ofstream ini(Cwd("trellan.ini"), std::ios::binary | std::ios::trunc);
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
    // the passwords the opening made up are not saved: switched off and on, the router is
    // factory-fresh again
    EXPECT_EQ(m_sim->SaveCount(), 0);
    for (int vty = 0; vty < 5; ++vty)
        EXPECT_TRUE(m_sim->VtyLoginRequired(vty)) << vty;
}

// Switched off and on while its session is open, the router drops the session (the lost line is
// told); opened again, it drops the session at its address, and the opening finds it again by
// discovery without telling that line lost as the opening's end.
TEST_F(NewRouterSessionTest, ARouterSwitchedOffAndOnIsOpenedAgainWithoutALostLineTold)
{
    UseNewRouter();
    cc->set_TelnetPortNumber(m_port);
    ASSERT_EQ(Run([&] { return model->EstablishConnection(); }), S_OK);
    m_sim->SwitchOffAndOn();
    ASSERT_TRUE(m_bus->WaitFor(MT_MODEL_ROUTER_NOT_CONNECTED, static_cast<LPARAM>(NCR_CONNECT_FAILED)));
    const size_t lost = m_bus->Count(MT_MODEL_ROUTER_NOT_CONNECTED);
    const int sessions = m_sim->ConnectionCount();
    EXPECT_EQ(Run([&] { return model->EstablishConnection(); }), S_OK);
    EXPECT_GT(m_sim->ConnectionCount(), sessions + 1);
    EXPECT_EQ(m_bus->Count(MT_QORV_ROUTER_DISCOVERED), 2u);
    EXPECT_EQ(m_bus->Count(MT_MODEL_ROUTER_NOT_CONNECTED), lost);
    EXPECT_EQ(m_bus->Count(MT_MODEL_ROUTER_CONNECTED), 2u);
}

// The router found first is unplugged and another one answers the discovery name at its place:
// the requests that open the session again end as another router, told with that reason, and
// leave it unset and unsaved. Chosen anew, the run starts over with the router that is there.
TEST_F(NewRouterSessionTest, AnotherRouterFoundInItsPlaceIsLeftAloneUntilARouterIsChosenAgain)
{
    UseNewRouter();
    cc->set_TelnetPortNumber(m_port);
    ASSERT_EQ(Run([&] { return model->EstablishConnection(); }), S_OK);
    // the session closed (which cancels every request) before the router goes
    m_bus->Clear();
    ASSERT_EQ(model->Disconnect(), E_PENDING);
    ASSERT_TRUE(m_bus->WaitCount(MT_MODEL_ALL_REQUESTS_COMPLETE, 1));
    AnotherRouterInItsPlace();
    const std::function<HRESULT()> reopenings[] = {
        [&] { return model->ConfigureRouter(); },
        [&] { return model->EstablishConnection(); },
    };
    for (const auto& reopen : reopenings) {
        m_bus->Clear();
        EXPECT_EQ(Run(reopen), QORV_E_OTHER_ROUTER);
        EXPECT_TRUE(m_bus->Has(MT_MODEL_ROUTER_NOT_CONNECTED, static_cast<LPARAM>(NCR_OTHER_ROUTER)));
        for (const auto& [message, param] : m_bus->Seen())
            EXPECT_TRUE(message != MT_MODEL_ROUTER_NOT_CONNECTED || param == NCR_OTHER_ROUTER || param == NCR_CONNECT_FAILED)
                << "told as " << param;
        EXPECT_EQ(m_bus->Count(MT_MODEL_ROUTER_CONNECTED), 0u);
        // a session closed on the way cancels every request: the next is taken once that ended
        if (m_bus->Count(MT_QORV_ROUTER_DISCONNECTED) > 0) {
            ASSERT_TRUE(m_bus->WaitCount(MT_MODEL_ALL_REQUESTS_COMPLETE, 1));
        }
    }
    EXPECT_EQ(model->IsConnected(), S_FALSE);
    EXPECT_EQ(m_sim->SaveCount(), 0);
    const auto lines = m_sim->ReceivedLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "configure terminal"), 0);

    UseNewRouter();
    cc->set_TelnetPortNumber(m_port);
    EXPECT_EQ(Run([&] { return model->EstablishConnection(); }), S_OK);
    char routerModel[32] = {};
    data->GetRouterModel(routerModel, sizeof routerModel);
    EXPECT_STREQ(routerModel, "1600");
}

} // namespace
