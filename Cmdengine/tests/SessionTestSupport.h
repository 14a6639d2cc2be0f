// A router session on the router simulator over telnet: the model root with its current
// connection pointed at the simulator, the target, the session and a request, on a clock whose
// sleeps cost nothing (the session's fixed pauses pass at once) and which otherwise runs four
// times faster than real time (a reply that never comes still times out, a busy machine still
// has ample time to answer).
#pragma once

#include "Cmdengine/CommandTargetRouter.h"
#include "Cmdengine/Qorv.h"
#include "Cmdengine/QorvMessages.h"
#include "Devstore/CurrentConnection.h"
#include "Localsys/HostPC.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/Clock.h"
#include "QorvTestSupport.h"
#include "Testing/RouterSim.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace qorv_test {

// Gives the tests the session's protected operations.
class TestQorv : public CQorv {
public:
    using CQorv::CQorv;
    using CQorv::ConnectToHTTPServer;
    using CQorv::FindInterfaceConnectedTo;
    using CQorv::ResolveName;
    using CQorv::GetCurrentState;
    using CQorv::SendEnablePassword;
    using CQorv::SendUsernameAndPassword;
    using CQorv::UpdateInterfaceStatus;
    void SetQuietClose(int on) { m_bQuietClose = on; }
};

inline routersim::Profile BranchProfile()
{
    routersim::Profile p;
    p.hostname = "Branch";
    p.model = "WN-H 12";
    p.loginUser = "opsuser";
    p.loginPassword = "Pw0rd-xq";
    p.enablePassword = "En4ble-zk";
    p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                    {"Serial0", "WIC T1-DSU", "administratively down", "down", "", ""},
                    {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
    p.neighbors = {{"Core", "10.0.0.254", "WN-T"}};
    p.unsupported = {"pots"};
    return p;
}

// Manual time that also moves on by itself (100 ms every 25 real ms). A sleep moves it at once;
// the pause before a prompt probe (250 ms) also takes 25 ms of real time, so a router's
// greeting has arrived before the first probe, as it has after a real 250 ms.
class PauseFreeClock : public platform::IClock {
public:
    PauseFreeClock() : m_mover([this] {
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            if (!m_standing)
                m_manual.Advance(100);
        }
    })
    {
    }
    // While it stands the clock moves on only by sleeps: a router still sending a long answer,
    // however slowly a busy machine passes it on, is no silence of the router.
    void SetStanding(bool standing) { m_standing = standing; }
    ~PauseFreeClock() override
    {
        m_stop = true;
        m_mover.join();
    }
    int64_t WallMs() override { return m_manual.WallMs(); }
    uint64_t MonotonicMs() override { return m_manual.MonotonicMs(); }
    void SleepMs(uint64_t ms) override
    {
        if (ms >= 250)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        m_manual.SleepMs(ms);
    }
    std::chrono::nanoseconds RealTimeFor(uint64_t virtualMs) override { return m_manual.RealTimeFor(virtualMs); }

private:
    platform::ManualClock m_manual;
    std::atomic<bool> m_standing{false};
    std::atomic<bool> m_stop{false};
    std::thread m_mover;
};

// Installs a PauseFreeClock for the lifetime of a fixture.
class UsePauseFreeClock {
public:
    UsePauseFreeClock() : UsePauseFreeClock(std::make_shared<PauseFreeClock>()) {}
    const std::shared_ptr<PauseFreeClock>& Clock() const { return m_clock; }

private:
    explicit UsePauseFreeClock(std::shared_ptr<PauseFreeClock> clock) : m_clock(clock), m_use(std::move(clock)) {}

    std::shared_ptr<PauseFreeClock> m_clock;
    platform::ScopedClock m_use;
};

class SessionFixture : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        m_sim = std::make_unique<routersim::Simulator>(m_profile);
        m_port = m_sim->StartTelnet();
        std::strcpy(m_package.szName, "Wren");
        std::strcpy(m_package.szSupportedTypes, "1600,WN-H 12");
        m_package.pProductManager = nullptr;
        m_root->SetRoutersPackage(&m_package);
        m_root->set_MinimumQorvVersion(11, 3, 0);
        m_root->GetCurrentConnection(&m_cc);
        m_cc->SetDesiredConnectionType(CONNECTION_C_TELNET);
        m_cc->SetDesiredIPAddress("127.0.0.1");
        m_cc->set_TelnetPortNumber(m_port);
        if (m_setCredentials) {
            m_cc->SetUserName(m_profile.loginUser.c_str());
            m_cc->SetPassword(m_profile.loginPassword.c_str());
            m_cc->SetEnablePassword(m_profile.enablePassword.c_str());
        }
        m_qorv = std::make_unique<TestQorv>(m_group);
    }
    void TearDown() override
    {
        m_target.Disconnect();
        m_qorv.reset();
        m_sim.reset();
        ModelFixture::TearDown();
    }

    bool Received(const std::string& line) const
    {
        const auto l = m_sim->ReceivedLines();
        return std::find(l.begin(), l.end(), line) != l.end();
    }
    // How often the router received line.
    int ReceivedCount(const std::string& line) const
    {
        const auto l = m_sim->ReceivedLines();
        return static_cast<int>(std::count(l.begin(), l.end(), line));
    }
    // The block of the running configuration that starts with header (its header line
    // included); empty when there is none.
    std::string RunningBlock(const std::string& header) const
    {
        const std::string run = m_sim->RunningConfig();
        const size_t at = run.find(header + "\n");
        return at == std::string::npos ? std::string() : run.substr(at, run.find("!\n", at) - at);
    }
    // A new router of m_profile (as changed since) in place of the old one, the session's
    // telnet port pointed at it.
    void NewSimulator()
    {
        m_sim.reset();
        m_sim = std::make_unique<routersim::Simulator>(m_profile);
        m_port = m_sim->StartTelnet();
        m_cc->set_TelnetPortNumber(m_port);
    }
    int Supported(SERVICE_TYPE type)
    {
        int s = -1;
        m_root->GetServiceSupported(type, &s);
        return s;
    }

    UsePauseFreeClock m_clock;
    routersim::Profile m_profile = BranchProfile();  // a fixture may change it before SetUp
    bool m_setCredentials = true;                    // the session knows the profile's login
    std::unique_ptr<routersim::Simulator> m_sim;
    uint16_t m_port = 0;
    _PACKAGE_INFO m_package{};
    CCurrentConnection* m_cc = nullptr;
    CCommandTargetRouter m_target;
    std::unique_ptr<TestQorv> m_qorv;
    CAsyncObject m_request{1, nullptr, nullptr, 0};
};

} // namespace qorv_test
