// A model on the router simulator over telnet: the router's profile, a clock on which the
// session's pauses pass at once, and the model pointed at the simulator.
#pragma once

#include "Devstore/CurrentConnection.h"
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
#include <functional>
#include <memory>
#include <thread>

namespace hubcore_test {

inline routersim::Profile BranchProfile()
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
        BeforeModel();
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
    // What must be in place before the model is made (its error manager loads the handlers).
    virtual void BeforeModel() {}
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
        const DWORD handle = CompletedHandle(before);
        if (handleOut)
            *handleOut = handle;
        LONG result = 0;
        EXPECT_EQ(model->GetRequestResult(handle, &result), S_OK);
        return result;
    }
    // The handle of the n-th (from 0) request that ended.
    DWORD CompletedHandle(size_t n)
    {
        for (const auto& [message, param] : m_bus->Seen())
            if (message == MT_MODEL_REQUEST_COMPLETE && n-- == 0)
                return static_cast<DWORD>(param);
        ADD_FAILURE() << "no such request ended";
        return 0xFFFF;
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

} // namespace hubcore_test
