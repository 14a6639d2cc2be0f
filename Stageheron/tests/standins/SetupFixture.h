// The setup's steps in the real host, frame and packages, with the Stageheron, Stagereach and
// Stageverify plug-ins and the stand-ins of the other deliverables registered. SelectRouter plays
// the router selection: the family setup root is added and handed the router, and the wizard walks
// on into the connection. The router is the simulator on loopback.
#pragma once

#include "Cmdengine/QorvMessages.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Clock.h"
#include "Stageheron/ITLModelOwner.h"
#include "Stageheron/tests/standins/SetupStandIns.h"
#include "Testing/RouterSim.h"
#include "Testing/pages/PageHarness.h"
#include "Widgetry/FrameMessages.h"
#include "Widgetry/WizardNavBar.h"
#include "Wizcore/ITLTaskList.h"
#include "Wizcore/StateTypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace setup_test {

inline routersim::Profile BranchProfile()
{
    routersim::Profile p;
    p.hostname = "Branch";
    p.model = "WN-H";
    p.loginUser = "opsuser";
    p.loginPassword = "Pw0rd-xq";
    p.enablePassword = "En4ble-zk";
    p.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                    {"Serial0", "WIC T1-DSU", "administratively down", "down", "", ""},
                    {"BRI0", "BRI with S/T interface", "up", "up", "", ""}};
    return p;
}

class SetupTest : public page_test::PageTest {
protected:
    explicit SetupTest(page_test::Display display = page_test::Display::Headless) : PageTest(display) {}

    void SetUp() override
    {
        PageTest::SetUp();
        if (HasFatalFailure())
            return;
        UsePlugin("SetupStandIns");
        const std::string path = std::string(TRELLAN_BIN_DIR) + "/SetupStandIns.so";
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(lib, nullptr);
        script = reinterpret_cast<PFN_SetupStandInScript>(dlsym(lib, "SetupStandInScript"))();
        log = reinterpret_cast<PFN_SetupStandInLog>(dlsym(lib, "SetupStandInLog"))();
        auto overWalkedPast =
            reinterpret_cast<PFN_SetupStandInsOverWalkedPast>(dlsym(lib, "SetupStandInsOverWalkedPast"));
        ASSERT_NE(overWalkedPast, nullptr);
        dlclose(lib);  // the harness keeps its own handle
        *script = SETUP_STANDIN_SCRIPT{};
        *log = SETUP_STANDIN_LOG{};
        for (const char* plugin : {"Stageheron", "Stagereach", "Stageverify"})
            UsePlugin(plugin);
        // The stand-ins keep the names of the pages these tests walk past (the erase, apply and
        // save pages among them); the last pages stay the real ones.
        ASSERT_TRUE(SUCCEEDED(overWalkedPast()));
    }
    void TearDown() override
    {
        StopClock();
        PageTest::TearDown();
        m_sim.reset();
    }

    // Moves the test's clock on in step with real time, as the session's waits for a quiet line
    // need; the frame's ticks then come once a second. Headless only.
    void MoveClock()
    {
        auto clock = std::dynamic_pointer_cast<platform::ManualClock>(platform::CurrentClock());
        ASSERT_TRUE(clock) << "the headless clock";
        m_stop = false;
        m_mover = std::thread([this, clock] {
            while (!m_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                clock->Advance(10);
            }
        });
    }
    void StopClock()
    {
        m_stop = true;
        if (m_mover.joinable())
            m_mover.join();
    }

    // The simulator over telnet; the router the selection hands to the root.
    void UseSimulator(page_test::Family family = page_test::Family::Wren, routersim::Profile profile = BranchProfile())
    {
        m_profile = profile;
        m_sim = std::make_unique<routersim::Simulator>(profile);
        const uint16_t port = m_sim->StartTelnet();
        UsePackage(family);
        RTR_INFO& info = script->info;
        std::strcpy(info.szRouterName, profile.hostname.c_str());
        std::strcpy(info.szIPAddress, "127.0.0.1");
        info.dwConnectionType = CONNECTION_C_TELNET;
        info.nTelnetPortNumber = port;
        info.pPackage = Package();
    }
    // The credentials the selection puts into the new model (the simulator's by default).
    void Credentials(const std::string& user, const std::string& password, const std::string& enable)
    {
        std::strcpy(script->user, user.c_str());
        std::strcpy(script->password, password.c_str());
        std::strcpy(script->enable, enable.c_str());
    }
    void RightCredentials() { Credentials(m_profile.loginUser, m_profile.loginPassword, m_profile.enablePassword); }

    // Starts at the selection stand-in and presses Next there, the clock moving.
    void SelectRouter(bool moveClock = true)
    {
        if (moveClock)
            MoveClock();
        ASSERT_EQ(Start("ConnectTest\\Select"), S_OK);
        ASSERT_EQ(Current(), "ConnectTest\\Select");
        Next();
    }
    void Next()
    {
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_NEXT, 0, 0);
        Settle();
    }

    ITLState* Root() { return State("HeronSetup\\HeronSState"); }
    // The model the family setup root owns (null before it has one).
    CModel* RootModel()
    {
        ITLState* root = Root();
        ITLModelOwner* owner = nullptr;
        CModel* model = nullptr;
        if (root && SUCCEEDED(root->QueryInterface(IID_ITLModelOwner, reinterpret_cast<void**>(&owner)))) {
            owner->get_Model(&model);
            owner->Release();
        }
        return model;
    }
    CRouterData* RootData()
    {
        CRouterData* data = nullptr;
        return RootModel() && SUCCEEDED(RootModel()->GetRouterData(&data)) ? data : nullptr;
    }
    CCurrentConnection* RootConnection()
    {
        CCurrentConnection* cc = nullptr;
        return RootData() && SUCCEEDED(RootData()->GetCurrentConnection(&cc)) ? cc : nullptr;
    }

    // Runs the host until done() holds; the model's reports come from its workers, so this waits
    // (without sleeping) up to the hang guard.
    bool SettleUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            Settle();
            if (done())
                return true;
            std::this_thread::yield();
        }
        return false;
    }
    // Leaves the current state, or fails the test after the hang guard.
    bool WaitToLeave(const std::string& state)
    {
        return SettleUntil([&] { return Current() != state; });
    }
    // n ticks of the frame's clock as the frame sends them, without moving the clock.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_GUI_TIMER, 0, 0);
            Settle();
        }
    }
    // seconds of the clock pass while the host's messages wait (a busy PC); then the frame's one
    // late tick, handled before anything else the host has pending.
    void Elapse(int seconds)
    {
        auto clock = std::dynamic_pointer_cast<platform::ManualClock>(platform::CurrentClock());
        ASSERT_TRUE(clock) << "the headless clock";
        clock->Advance(static_cast<uint64_t>(seconds) * 1000);
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_GUI_TIMER, 0, 0);
    }

    std::atomic<bool> m_stop{false};
    std::thread m_mover;
    SETUP_STANDIN_SCRIPT* script = nullptr;
    SETUP_STANDIN_LOG* log = nullptr;
    routersim::Profile m_profile;
    std::unique_ptr<routersim::Simulator> m_sim;
};

}  // namespace setup_test
