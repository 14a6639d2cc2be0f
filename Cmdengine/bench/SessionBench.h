// What the session benchmarks share: a clock without the session's fixed pauses, a private
// folder with its own registry store and key file, the model pointed at the router simulator,
// and the end of one timed session.
#pragma once

#include "Cmdengine/CommandTargetRouter.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Platform/Clock.h"
#include "Platform/Protect.h"
#include "Platform/Registry.h"
#include "Testing/RouterSim.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace sessionbench {

// The clock scaled to zero for the session's pauses: a sleep moves virtual time at once (the
// pause before a prompt probe still waits for the router's greeting to show its prompt);
// besides, virtual time moves 100 ms every 25 real ms, so a reply that never comes still times
// out.
class PauselessClock : public platform::IClock {
public:
    PauselessClock() : m_mover([this] {
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            m_manual.Advance(100);
        }
    })
    {
    }
    ~PauselessClock() override
    {
        m_stop = true;
        m_mover.join();
    }
    int64_t WallMs() override { return m_manual.WallMs(); }
    uint64_t MonotonicMs() override { return m_manual.MonotonicMs(); }
    void SleepMs(uint64_t ms) override { m_manual.SleepMs(ms); }
    std::chrono::nanoseconds RealTimeFor(uint64_t ms) override { return m_manual.RealTimeFor(ms); }

private:
    platform::ManualClock m_manual;
    std::atomic<bool> m_stop{false};
    std::thread m_mover;
};

// A private current folder, registry store and key file for one benchmark.
class Folder {
public:
    Folder()
    {
        char tmpl[] = "/tmp/cmdengine-bench-XXXXXX";
        if (::mkdtemp(tmpl))
            m_dir = tmpl;
        m_old = std::filesystem::current_path();
        if (!m_dir.empty()) {
            std::filesystem::current_path(m_dir);
            platform::UseRegistryStore((m_dir + "/registry.db").c_str());
            platform::UseKeyFile((m_dir + "/user.key").c_str());
        }
    }
    ~Folder()
    {
        std::filesystem::current_path(m_old);
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }
    bool Ok() const { return !m_dir.empty(); }
    const std::string& Path() const { return m_dir; }

private:
    std::string m_dir;
    std::filesystem::path m_old;
};

// Points the model's current connection at the simulator's telnet port with the profile's login.
inline void UseSimulator(CRouterData& root, uint16_t port, const routersim::Profile& profile)
{
    CCurrentConnection* cc = nullptr;
    root.GetCurrentConnection(&cc);
    cc->SetDesiredConnectionType(CONNECTION_C_TELNET);
    cc->SetDesiredIPAddress("127.0.0.1");
    cc->set_TelnetPortNumber(port);
    cc->SetUserName(profile.loginUser.c_str());
    cc->SetPassword(profile.loginPassword.c_str());
    cc->SetEnablePassword(profile.enablePassword.c_str());
}

// After one timed session operation: false, the benchmark skipped with what and the code, when
// it failed; otherwise the session is closed outside the timing.
inline bool EndSession(benchmark::State& state, HRESULT hr, const char* what, CCommandTargetRouter& target)
{
    if (hr != S_OK) {
        char why[64];
        std::snprintf(why, sizeof why, "%s: 0x%08x", what, static_cast<unsigned>(hr));
        state.SkipWithError(why);
        return false;
    }
    state.PauseTiming();
    target.Disconnect();
    // the router frees the telnet line once it has seen the session end
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state.ResumeTiming();
    return true;
}

} // namespace sessionbench
