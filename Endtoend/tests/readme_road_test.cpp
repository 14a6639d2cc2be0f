// The README's road to the router simulator, taken as a person takes it: its routersim command line,
// its "trellan.ini" with the ports the simulator printed, its choice on the router list and its LAN
// address, typed at the real "trellan --headless" page by page. The test runs in a network of its
// own, where 127.0.0.1 and its port 23 are the test's: a PC with only loopback, or one with a network
// adapter (a TAP device with a fixed address and a gateway) whose NetworkManager answers are given and
// its calls recorded, to see that its settings stay as they were.
#include "Trellan/tests/ConsoleProgram.h"

#include "Hubcore/tests/IsolatedTestSupport.h"
#include "Testing/PrivateNetwork.h"
#include "Widgetry/RouterListCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/if_tun.h>
#include <map>
#include <net/if.h>
#include <net/route.h>
#include <poll.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using console_test::ConsoleProgram;

const std::string kSource = TRELLAN_SOURCE_DIR;
const std::string kBin = TRELLAN_BIN_DIR;

// What the README tells a person to do with the simulator.
struct Road {
    std::string simulator;             // the routersim command line
    std::vector<std::string> settings; // the lines of "trellan.ini"
    std::string choice;                // the router list's item
    std::string lanAddress, lanMask;   // the LAN address it names
};

// The README's section on the simulator, read as a person reads it; empty fields where it no
// longer says so.
Road ReadmeRoad()
{
    std::ifstream in(kSource + "/README.md");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const size_t from = text.find("### The wizard against the router simulator");
    const size_t to = text.find("\n### ", from == std::string::npos ? 0 : from + 1);
    Road road;
    if (from == std::string::npos)
        return road;
    const std::string section = text.substr(from, to == std::string::npos ? std::string::npos : to - from);
    std::istringstream lines(section);
    bool inSettings = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("    ", 0) != 0) {
            inSettings = false;
            continue;
        }
        const std::string code = line.substr(4);
        if (code.rfind("build/bin/routersim ", 0) == 0)
            road.simulator = code;
        if (code == "[TrellanAdmin]")
            inSettings = true;
        if (inSettings)
            road.settings.push_back(code);
    }
    // The prose wraps: its words joined by single blanks.
    const std::string prose = std::regex_replace(section, std::regex("\\s+"), " ");
    std::smatch m;
    if (std::regex_search(prose, m, std::regex("choose \"([^\"]+)\"")))
        road.choice = m[1];
    if (std::regex_search(prose, m, std::regex("give ([0-9.]+[0-9]) and ([0-9.]+[0-9])")))
        road.lanAddress = m[1], road.lanMask = m[2];
    return road;
}

// What a telnet to address port 23 shows in its first second, or until the router closes it.
std::string TelnetGreeting(const std::string& address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(23);
    ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    std::string seen;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        pollfd p{fd, POLLIN, 0};
        char buf[512];
        for (ssize_t n = 1; n > 0 && ::poll(&p, 1, 1000) > 0;)
            if ((n = ::read(fd, buf, sizeof buf)) > 0)
                seen.append(buf, static_cast<size_t>(n));
    }
    if (fd >= 0)
        ::close(fd);
    return seen;
}

::testing::AssertionResult Has(const std::string& text, const std::string& piece)
{
    if (text.find(piece) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no\n" << piece << "\nin\n" << text;
}

// A network adapter of the test's own network: a TAP device, up, with a fixed address and the
// default route through a gateway on its network; empty when made, else why it could not be.
std::string AddAdapter(const char* name, const char* address, const char* mask, const char* gateway, int* device)
{
    const auto failure = [](const std::string& what) { return what + ": " + std::strerror(errno); };
    *device = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (*device < 0)
        return failure("/dev/net/tun");
    ifreq tap{};
    std::strncpy(tap.ifr_name, name, IFNAMSIZ - 1);
    tap.ifr_flags = IFF_TAP | IFF_NO_PI;
    if (::ioctl(*device, TUNSETIFF, &tap) != 0)
        return failure("a TAP device");
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return failure("socket");
    const auto put = [](sockaddr& to, const char* text) {
        sockaddr_in in{};
        in.sin_family = AF_INET;
        ::inet_pton(AF_INET, text, &in.sin_addr);
        std::memcpy(&to, &in, sizeof in);
    };
    std::string why;
    ifreq set{};
    std::strncpy(set.ifr_name, name, IFNAMSIZ - 1);
    put(set.ifr_addr, address);
    if (::ioctl(s, SIOCSIFADDR, &set) != 0)
        why = failure("its address");
    put(set.ifr_netmask, mask);
    if (why.empty() && ::ioctl(s, SIOCSIFNETMASK, &set) != 0)
        why = failure("its mask");
    if (why.empty() && ::ioctl(s, SIOCGIFFLAGS, &set) != 0)
        why = failure("its flags");
    set.ifr_flags = static_cast<short>(set.ifr_flags | IFF_UP);
    if (why.empty() && ::ioctl(s, SIOCSIFFLAGS, &set) != 0)
        why = failure("up");
    rtentry route{};
    put(route.rt_dst, "0.0.0.0");
    put(route.rt_genmask, "0.0.0.0");
    put(route.rt_gateway, gateway);
    route.rt_flags = RTF_UP | RTF_GATEWAY;
    route.rt_dev = set.ifr_name;
    if (why.empty() && ::ioctl(s, SIOCADDRT, &route) != 0)
        why = failure("its default route");
    ::close(s);
    return why;
}

// The PC the road is taken on.
enum class Pc { OnlyLoopback, WithAnAdapter };

class ReadmeRoadTest : public ::testing::TestWithParam<Pc> {
protected:
    static constexpr const char* kUuid = "5fb06bd0-0bb0-7ffb-45f1-d6edd65f3e03";

    void SetUp() override
    {
        // before any child: the test's own network, only loopback in it
        const std::string network = routersim::EnterPrivateNetwork("127.0.0.2", 8);
        if (!network.empty())
            GTEST_SKIP() << "no network of the test's own here: " << network;
        if (GetParam() == Pc::WithAnAdapter) {
            const std::string adapter = AddAdapter("eth0", "10.30.0.5", "255.255.255.0", "10.30.0.254", &m_adapter);
            if (!adapter.empty())
                GTEST_SKIP() << "no network adapter of the test's own here: " << adapter;
        }
        m_root = hub_test::TempFolder("trellan-readme");
        std::filesystem::create_directories(m_root + "/run");
        std::filesystem::permissions(m_root + "/run", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(Data());
        // NetworkManager for the adapter, its connection set by hand (IPv4 manual); every call
        // recorded. On the PC with only loopback there is none.
        m_nmcli = "/nonexistent/nmcli";
        if (GetParam() == Pc::WithAnAdapter) {
            m_nmcli = m_root + "/nmcli";
            std::ofstream script(m_nmcli);
            script << "#!/bin/sh\n"
                   << "printf '%s\\n' \"$*\" >> '" << m_root << "/nmcli-calls'\n"
                   << "case \"$*\" in\n"
                   << "  *'GENERAL.CON-UUID device show eth0') echo 'GENERAL.CON-UUID:" << kUuid << "' ;;\n"
                   << "  *'ipv4.method connection show uuid " << kUuid << "') echo 'ipv4.method:manual' ;;\n"
                   << "esac\n";
            script.close();
            std::filesystem::permissions(m_nmcli, std::filesystem::perms::owner_all);
        }
        ConsoleProgram registration;
        ASSERT_TRUE(registration.Start(kBin + "/trellan", {"--register"}, m_root, Data()));
        std::string output;
        ASSERT_EQ(registration.Finish(&output), 0) << output;
    }
    void TearDown() override
    {
        if (m_adapter >= 0)
            ::close(m_adapter);
        std::error_code ec;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ec);
    }
    std::string Data(const std::string& name = "") const { return m_root + "/data" + (name.empty() ? "" : "/" + name); }
    // What the program asked NetworkManager, one call a line.
    std::string NmcliCalls() const
    {
        std::ifstream in(m_root + "/nmcli-calls");
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    std::string m_root, m_nmcli;
    int m_adapter = -1;
};

// What the person types on each page (by its title) before Next.
const std::map<std::string, std::vector<std::string>> kTyped = {
    {"ISDN Settings", {"select 1002 AT&T 5ESS"}},
    {"Remote Phone Numbers", {"set 1020 5551234"}},
    {"PPP User name and Password", {"set 1024 branch", "set 1025 Ppp-secret-1", "set 1041 central"}},
    {"WAN IP Address and Mask", {"set 1011 200.1.1.2", "set 1012 255.255.255.0"}},
    {"Router Security", {"set 1011 Branch", "set 1012 Read-only-7", "set 1085 Enable-7x"}},
};
// The pages that move on by themselves once their work is done.
const std::vector<std::string> kWorking = {"QorvConnect\\Connect", "SetupWAN\\TestingConnPState",
                                           "SetupTest\\SetupAndTest"};

// The road as written ends set up and tested, the PC's network settings as they were: the router is
// reached over loopback, which no new address of the PC would change.
TEST_P(ReadmeRoadTest, TheSimulatorRoadAsWrittenEndsSetUpAndTested)
{
    const Road road = ReadmeRoad();
    ASSERT_FALSE(road.simulator.empty()) << "the README names no routersim command";
    ASSERT_FALSE(road.choice.empty()) << "the README names no choice on the router list";
    ASSERT_FALSE(road.lanAddress.empty()) << "the README names no LAN address";
    ASSERT_FALSE(road.settings.empty()) << "the README shows no \"trellan.ini\"";

    // The simulator as the README starts it, from the top of the tree.
    ConsoleProgram router;
    std::string command = road.simulator;
    command.replace(0, std::string("build/bin/").size(), kBin + "/");
    ASSERT_TRUE(router.Start("/bin/sh", {"-c", "cd '" + kSource + "' && exec " + command}, m_root, ""));
    std::string ports = router.WaitFor("\ndns ");
    ports += router.WaitFor("\n");
    std::smatch m;
    ASSERT_NE(ports.find("telnet 127.0.0.1 23\n"), std::string::npos) << ports;
    std::string http, dns;
    if (std::regex_search(ports, m, std::regex("\nhttp \\S+ ([0-9]+)\n")))
        http = m[1];
    if (std::regex_search(ports, m, std::regex("\ndns \\S+ ([0-9]+)\n")))
        dns = m[1];
    ASSERT_FALSE(http.empty() || dns.empty()) << ports;
    EXPECT_TRUE(Has(TelnetGreeting("127.0.0.1"), "Password required, but none set"));

    // Its ports named in the data folder's "trellan.ini" as the README shows it.
    std::ofstream ini(Data("trellan.ini"));
    for (std::string line : road.settings) {
        line = std::regex_replace(line, std::regex("<the dns port>"), dns);
        line = std::regex_replace(line, std::regex("<the http port>"), http);
        ASSERT_EQ(line.find('<'), std::string::npos) << line;
        ini << line << "\n";
    }
    ini.close();

    ConsoleProgram wizard;
    ASSERT_TRUE(wizard.Start(kBin + "/trellan", {"--headless"}, m_root, Data(), {"TRELLAN_NMCLI=" + m_nmcli}));
    wizard.WaitFor("(SplashState)\n");
    wizard.WaitFor("\nButtons: ");
    wizard.Type("next");
    wizard.WaitFor("(SelectRouterState)\n");
    wizard.WaitFor("\nButtons: ");
    wizard.Type("select " + std::to_string(CRouterListCtrl::kControlId) + " " + road.choice);
    wizard.Type("next");
    std::string title, state;
    for (int pages = 0; pages < 80 && state != "SetupTest\\SetupCompleted"; ++pages) {
        // the router's link test and the apply take minutes on a busy machine
        wizard.WaitFor("\n== ", 600);
        const std::string header = wizard.WaitFor(")\n");
        if (HasFailure())
            break;   // stuck: what it shows is in the failure
        if (!std::regex_search(header, m, std::regex("^(.*) ==  \\(([^)]+)\\)\n$")))
            continue;   // a message, not a page
        title = m[1];
        state = m[2];
        if (std::find(kWorking.begin(), kWorking.end(), state) != kWorking.end() ||
            state == "SetupTest\\SetupCompleted")
            continue;
        const auto typed = kTyped.find(title);
        if (typed != kTyped.end())
            for (const std::string& line : typed->second)
                wizard.Type(line);
        // The LAN address the page proposes is kept; without one, the README's.
        if (title == "LAN IP Address and Mask") {
            wizard.WaitFor("1011 edit \"IP Address\": \"");
            if (wizard.WaitFor("\"") == "\"") {
                wizard.Type("set 1011 " + road.lanAddress);
                wizard.Type("set 1012 " + road.lanMask);
            }
        }
        wizard.Type("next");
    }
    ASSERT_EQ(state, "SetupTest\\SetupCompleted") << wizard.All();
    EXPECT_TRUE(Has(wizard.WaitFor("\nButtons: "), "Your router has been successfully setup and tested."));
    // As the README says, the router now asks for its login.
    EXPECT_TRUE(Has(TelnetGreeting("127.0.0.1"), "Username: "));
    wizard.Type("exit");
    std::string rest;
    EXPECT_EQ(wizard.Finish(&rest), 0) << rest;
    // The PC's adapter was only looked at: nothing of its settings changed.
    std::istringstream calls(NmcliCalls());
    for (std::string call; std::getline(calls, call);)
        EXPECT_TRUE(call.rfind("connection modify", 0) != 0 && call.rfind("connection up", 0) != 0 &&
                    call.rfind("connection down", 0) != 0)
            << call;
}

INSTANTIATE_TEST_SUITE_P(OnAPc, ReadmeRoadTest, ::testing::Values(Pc::OnlyLoopback, Pc::WithAnAdapter),
                         [](const ::testing::TestParamInfo<Pc>& info) {
                             return info.param == Pc::OnlyLoopback ? "WithOnlyLoopback" : "WithAnAdapter";
                         });

}  // namespace
