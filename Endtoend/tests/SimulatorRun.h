// The runs against the router simulator: a factory-fresh router of a shape found by discovery on
// a loopback address and reached over telnet, or the same router on a console pseudo-terminal; the
// run walked and what the router holds afterwards checked.
#pragma once

#include "Endtoend/tests/Shapes.h"
#include "Endtoend/tests/WizardRun.h"

#include "Hubcore/Model.h"
#include "Testing/RouterSim.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace endtoend {

// A configuration's lines in any order, without the separators and the end mark.
inline std::multiset<std::string> Lines(const std::string& config)
{
    std::multiset<std::string> lines;
    for (const std::string& line : CommandLines(config))
        if (line != "end" && !line.empty())
            lines.insert(line);
    return lines;
}

// A loopback address of this process in 127.net.0.0/16 (each test program takes its own net).
inline std::string ProcessAddress(int net)
{
    const int pid = static_cast<int>(::getpid());
    return "127." + std::to_string(net) + "." + std::to_string(pid / 250 % 250 + 1) + "." +
           std::to_string(pid % 250 + 1);
}

// The notice of the router OS that its show version prints before the processor line: with it the
// reply runs past 4096 characters.
inline std::vector<std::string> LongVersionNotice()
{
    std::vector<std::string> notice;
    for (int paragraph = 1; notice.size() < 48; ++paragraph) {
        notice.push_back("Notice " + std::to_string(paragraph) + ": this product holds features whose import, export,");
        notice.push_back("transfer and use are governed by the laws of the countries it passes through. Whoever");
        notice.push_back("delivers or uses it takes on to follow those laws, and to return it where they cannot.");
        notice.push_back("");
    }
    return notice;
}

// What every run's router prints as it goes: its log messages over telnet too (as after "terminal
// monitor"; the console prints them anyway), one more after the prompt of every "interface" line.
inline void PrintsLogMessages(routersim::Profile& profile)
{
    profile.logToMonitor = true;
    profile.logAfter = {{"interface", "%LINK-3-UPDOWN: Interface BRI0:1, changed state to up"}};
}

// The shape's factory-fresh router at address, as discovery finds it. A router that keeps its
// factory address has it on its LAN port; otherwise the loopback address is no address of its LAN:
// the router's address table leaves it out, so the LAN address is the one the user types. Its show
// version is long, and tells a last restart by a processor memory parity error.
inline routersim::Profile FreshProfile(const Shape& shape, const std::string& address, bool factoryAddress = false)
{
    routersim::Profile profile;
    PrintsLogMessages(profile);
    profile.factoryFresh = true;
    profile.versionNotice = LongVersionNotice();
    profile.restartReason = "processor memory parity error at PC 0x60312AB4, address 0x0";
    profile.discoveryHost = "router.setup";
    profile.routerAddress = address;
    profile.model = shape.routerModel;
    profile.interfaces = shape.routerInterfaces;
    if (!shape.phonePorts)
        profile.unsupported.insert("pots");
    if (factoryAddress) {
        for (auto& itf : profile.interfaces)
            if (itf.name == "Ethernet0")
                itf.address = address;
    } else {
        profile.showOutputs["show ip arp"] =
            "Protocol  Address          Age (min)  Hardware Addr   Type   Interface\n"
            "Internet  10.0.0.1                -   0010.7b3a.1c2d  ARPA   Ethernet0\n";
    }
    return profile;
}

// Starts the router's telnet on its standard port at address, then the discovery answer and the
// HTTP set-up server beside it, and writes the settings file that points the wizard's discovery
// at them. False, with the reason in *why, when the telnet port cannot be taken here.
inline bool StartDiscoverable(routersim::Simulator& sim, const std::string& address, const std::string& settingsFile,
                              std::string* why)
{
    try {
        sim.StartTelnet(address, 23);
    } catch (const std::runtime_error& e) {
        *why = e.what();
        return false;
    }
    const uint16_t dns = sim.StartDns(address);
    const uint16_t http = sim.StartHttp(address);
    hub_test::WriteFile(settingsFile, "[TrellanAdmin]\r\nDiscoveryHostName=router.setup\r\nDiscoveryServer=" + address +
                                          "\r\nDiscoveryPort=" + std::to_string(dns) +
                                          "\r\nHTTPSetupPort=" + std::to_string(http) + "\r\n");
    return true;
}

class SimulatorRunTest : public WizardRunTest {
protected:
    static constexpr int kLoginName = 1011, kReadLogin = 1012, kEnableLogin = 1013;
    static constexpr int kRouterName = 1011, kPppPassword = 1025, kCentralRouter = 1041;
    static constexpr const char* kSecurity = "SetupMisc\\RouterSecurity";
    // The passwords the user types on the security page (Shapes.cpp).
    static constexpr const char* kTypedPassword = "Read-only-7";
    static constexpr const char* kTypedEnable = "Enable-7x";

    void TearDown() override
    {
        WizardRunTest::TearDown();
        m_sim.reset();
        ::unsetenv("TRELLAN_COM1");
    }
    routersim::Simulator* Router() override { return m_sim.get(); }
    // The factory-fresh router of the shape on a loopback address of this process, telnet on its
    // standard port (a discovered router is reached there); the discovery answer and the HTTP set-up
    // server beside it. In a network of the test's own the router takes its factory address, on its
    // LAN port.
    // promptNameLength: the router shows a longer name cut to so many characters in its prompt.
    void FreshRouter(const Shape& shape, const std::string& factory = "", size_t promptNameLength = 0)
    {
        m_address = !factory.empty() ? factory : ProcessAddress(44);
        m_sim.reset();
        routersim::Profile profile = FreshProfile(shape, m_address, !factory.empty());
        profile.promptNameLength = promptNameLength;
        m_sim = std::make_unique<routersim::Simulator>(profile);
        std::string why;
        if (!StartDiscoverable(*m_sim, m_address, Cwd("trellan.ini"), &why))
            GTEST_SKIP() << "the telnet port of a router cannot be taken here: " << why;
    }

    // The same router on the console: a pseudo-terminal at 9600 baud as the first serial port.
    void ConsoleRouter(const Shape& shape)
    {
        routersim::Profile profile;
        PrintsLogMessages(profile);
        profile.model = shape.routerModel;
        profile.interfaces = shape.routerInterfaces;
        profile.baud = 9600;
        // The console asks no login; privileged mode asks the enable password, which the user types
        // on the login page.
        profile.enablePassword = "Enable-Cons-1";
        if (!shape.phonePorts)
            profile.unsupported.insert("pots");
        m_sim.reset();
        m_sim = std::make_unique<routersim::Simulator>(profile);
        ASSERT_EQ(::setenv("TRELLAN_COM1", m_sim->StartConsole().c_str(), 1), 0);
    }

    // The steps of a run; over the console the first attempt finds the router and is refused
    // privileged mode, the login page takes the password and the connection is tried again, and
    // what the router holds is kept.
    static std::vector<Step> Steps(const Shape& shape, bool console)
    {
        std::vector<Step> steps = RouterSteps(shape, console);
        if (console) {
            auto at = std::find_if(steps.begin(), steps.end(),
                                   [](const Step& s) { return s.state == "QorvConnect\\Connect"; });
            steps.insert(at + 1, {{"QorvConnect\\Login",
                                   {Type(kLoginName, "Router"), Type(kReadLogin, "Read-Cons-1"),
                                    Type(kEnableLogin, "Enable-Cons-1")}},
                                  {"QorvConnect\\Connect", {}, Step::Wait},
                                  {"QorvConnect\\EraseConfigDState", {}}});
        }
        return steps;
    }

    // Walks the run and checks what the router holds afterwards.
    void RunAndCheck(const Shape& shape, bool console)
    {
        MoveClock();
        ASSERT_EQ(StartWizard(), S_OK);
        const std::vector<Step> all = Steps(shape, console);
        std::vector<Step> steps = all;
        if (!console) {
            // The router found by discovery: the security page asks for both passwords, which the
            // user has not typed yet; the name alone does not let the wizard go.
            const auto at = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.state == kSecurity; });
            ASSERT_NE(at, steps.end());
            const std::vector<Step> rest(at, steps.end());
            steps.erase(at, steps.end());
            steps.push_back({kSecurity, {Type(kRouterName, shape.router)}, Step::Stay});
            WalkSeen(steps);
            if (!HasFatalFailure()) {
                ASSERT_TRUE(Next());
                EXPECT_EQ(Current(), kSecurity) << View();
                steps = rest;
            }
        }
        if (!HasFatalFailure())
            WalkSeen(steps);
        if (HasFatalFailure()) {
            ADD_FAILURE() << "the router's last lines:\n" << LastLines();
            return;
        }
        // Every task the run went through shows its tick, and so do their headings.
        EXPECT_EQ(UntickedTasks(all), "") << View();
        EXPECT_EQ(PagesWithoutHelp(), std::vector<std::string>{});
        Check(shape);
        if (!console)
            CheckSecrets(shape);
    }

    void Check(const Shape& shape)
    {
        CRouterData* data = Data();
        ASSERT_NE(data, nullptr);
        // Saved after the last change: what the router starts with is what it runs.
        const std::string running = m_sim->RunningConfig();
        EXPECT_GE(m_sim->SaveCount(), 1);
        EXPECT_EQ(Lines(m_sim->StartupConfig()), Lines(running));
        for (const std::string& line : shape.running)
            EXPECT_NE(running.find(line), std::string::npos) << "no \"" << line << "\" in\n" << running;
        CString refused;
        EXPECT_FALSE(SUCCEEDED(Model()->GetRefusedCommand(refused)) && !refused.IsEmpty()) << refused.Str();
    }

    // The router holds only the secrets the user typed: its own name as a local user with the
    // password typed, the central routers named on the PPP pages with the passwords typed there, the
    // enable secret typed, no line password.
    void CheckSecrets(const Shape& shape)
    {
        std::vector<std::pair<std::string, std::string>> typed = {{shape.router, kTypedPassword}};
        for (const Step& step : shape.wan) {
            std::string central, password;
            for (const Action& a : step.actions) {
                if (step.state == "SetupLayer12\\PPPDState" && a.kind == Action::Type && a.id == kCentralRouter)
                    central = a.text;
                if (step.state == "SetupLayer12\\PPPDState" && a.kind == Action::Type && a.id == kPppPassword)
                    password = a.text;
            }
            if (!central.empty())
                typed.emplace_back(central, password);
        }
        std::vector<std::string> users;
        int linePasswords = 0;
        bool inLine = false;
        for (const std::string& line : CommandLines(m_sim->StartupConfig())) {
            if (!line.empty() && line[0] != ' ')
                inLine = line.rfind("line ", 0) == 0;
            if (line.rfind("username ", 0) == 0)
                users.push_back(line.substr(9, line.find(' ', 9) - 9));
            else if (inLine && line.rfind(" password", 0) == 0)
                ++linePasswords;
        }
        std::vector<std::string> names;
        for (const auto& [name, password] : typed) {
            names.push_back(name);
            EXPECT_TRUE(m_sim->CheckUserPassword(name, password)) << name;
        }
        std::sort(users.begin(), users.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(users, names) << m_sim->StartupConfig();
        EXPECT_EQ(linePasswords, 0) << m_sim->StartupConfig();
        EXPECT_TRUE(m_sim->CheckEnablePassword(kTypedEnable));
    }

    std::string m_address;
    std::unique_ptr<routersim::Simulator> m_sim;
};

}  // namespace endtoend
