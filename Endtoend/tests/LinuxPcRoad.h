// A Linux PC with a fixed address on the network the router's LAN is moved to. The router, found
// at its factory address in a network of the test's own, serves the LAN by DHCP, so after the
// apply the restart page has the PC take its address from the router. With NetworkManager its
// answers are given and its calls recorded; without it nmcli cannot be started.
#pragma once

#include "Endtoend/tests/Shapes.h"
#include "Endtoend/tests/WizardRun.h"

#include "Localsys/HostPC.h"
#include "Localsys/LinuxHostPC.h"
#include "Platform/Process.h"
#include "Testing/PrivateNetwork.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace endtoend {

template <class Run>
class OnALinuxPc : public Run {
protected:
    static constexpr const char* kUuid = "5fb06bd0-0bb0-7ffb-45f1-d6edd65f3e03";
    static constexpr const char* kReboot = "QorvConnect\\RebootIPStackState";
    static constexpr const char* kFactoryAddress = "10.0.0.1";
    static constexpr int kIpAddress = 1011, kIpMask = 1012, kDhcp = 1034, kPrimaryDns = 1032;

    // eth0 on 10.30.0.0/24, default route through 10.30.0.254; leased once the PC took DHCP.
    class FixedNet : public localsys::LinuxNetSource {
    public:
        bool leased = false;
        std::string address = "10.30.0.5";
        std::vector<localsys::LinuxInterface> Interfaces() override
        {
            return {{"eth0", address, "255.255.255.0", true, false, leased}};
        }
        std::string RouteTable() override
        {
            return "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                   "eth0\t00000000\tFE001E0A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                   "eth0\t00001E0A\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
        }
    };

    void SetUpOnLinux(bool networkManager)
    {
        // before any thread: the test's own network, where 10.0.0.0/8 is local
        m_network = routersim::EnterPrivateNetwork(kFactoryAddress, 8);
        Run::SetUp();
        if (this->HasFatalFailure())
            return;
        this->m_system.SetLinux(true);
        CHostPC::ReleaseInstance();  // the host object is made for the PC's system
        m_previous = localsys::SetLinuxNetSource(&m_net);
        if (networkManager) {
            platform::ProcessResult ran;
            ran.started = true;
            ran.exitCode = 0;
            ran.out = std::string("GENERAL.CON-UUID:") + kUuid + "\nipv4.method:manual\n";
            m_launcher.SetDefault(ran);
        }
        setenv("TRELLAN_NMCLI", "/opt/net/nmcli", 1);
        setenv("XDG_CONFIG_HOME", (this->m_root + "/config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (this->m_root + "/common").c_str(), 1);
        if (!m_network.empty())
            GTEST_SKIP() << "no network of the test's own here: " << m_network;
    }
    void TearDown() override
    {
        Run::TearDown();
        localsys::SetLinuxNetSource(m_previous);
        unsetenv("TRELLAN_NMCLI");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_CONFIG_DIRS");
    }

    // The router's road for this PC: the PC's settings choose the network, and the LAN on the
    // PC's network is served by the router's DHCP server (with its name server, no WINS server).
    static std::vector<Step> Road(const Shape& shape, Step::Then onTheRestartPage)
    {
        std::vector<Step> steps;
        bool lan = false;
        for (Step step : Run::Steps(shape, false)) {
            if (step.state == "QorvConnect\\RouterConnectionType")
                continue;
            if (step.state == "SetupMisc\\RouterSecurity")
                lan = true;
            if (step.state == "SetupTest\\StartMonitor")
                steps.push_back({kReboot, {}, onTheRestartPage});
            if (lan && step.state == "SetupLayer3\\IPD") {
                step.actions = {Type(kIpAddress, "10.30.0.1"), Type(kIpMask, "255.255.255.0"), endtoend::Check(kDhcp)};
                steps.push_back(step);
                steps.push_back({"SetupMisc\\DNSIP", {Type(kPrimaryDns, "10.9.9.53")}});
                steps.push_back({"SetupMisc\\WINSAddress", {}});
                continue;
            }
            steps.push_back(step);
        }
        return steps;
    }

    std::string m_network;
    FixedNet m_net;
    localsys::LinuxNetSource* m_previous = nullptr;
    platform::RecordingLauncher m_launcher;
    platform::ScopedLauncher m_useLauncher{&m_launcher};
};

}  // namespace endtoend
