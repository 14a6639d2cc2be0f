// The Linux family of the host object: reads from a fixed kernel view, changes recorded as the
// nmcli runs they would be; nothing on the machine is read or changed.
#include "Localsys/LinuxHostPC.h"

#include "NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using network_test::NetworkTest;

namespace {

// Nothing is run at this path. SetUp hands it to the host through TRELLAN_NMCLI, and the tests
// pick the recorded runs out of the launcher by the same text.
constexpr const char* kNmcli = "/opt/net/nmcli";
constexpr const char* kUuid = "5fb06bd0-0bb0-7ffb-45f1-d6edd65f3e03";

// wlan0 carries the default route (metric 600) though eth0 comes first; docker0 has none.
constexpr const char* kRoutes =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
    "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
    "wlan0\t0000A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"
    "eth0\t0000000A\t00000000\t0001\t0\t0\t100\t000000FF\t0\t0\t0\n";

// Takes the place of the kernel reads. Each call returns the fields as they are at that moment, so
// a test can alter the adapters or routes after the host object exists and the next read sees it.
class FixedNetSource : public localsys::LinuxNetSource {
public:
    // The order counts: when no default route names an adapter, the first usable one in this list
    // is taken.
    std::vector<localsys::LinuxInterface> interfaces;
    // Text in the layout of the kernel's route table: tab-separated columns, addresses as eight
    // hex digits with the bytes reversed, so 0100A8C0 is 192.168.0.1.
    std::string routes;
    std::string resolver;
    std::vector<localsys::LinuxInterface> Interfaces() override { return interfaces; }
    std::string RouteTable() override { return routes; }
    std::string ResolverConfig() override { return resolver; }
};

// A fixture file of the system's own text (nmcli's output, a resolver configuration).
std::string Fixture(const char* name)
{
    // Opened as binary so that the line ends reach the parsers just as they stand in the file.
    std::ifstream in(std::string(TRELLAN_SOURCE_DIR) + "/Localsys/tests/linuxnet/" + name, std::ios::binary);
    // ASSERT_TRUE cannot be used in a function that returns a value. A missing file is reported
    // here by name and the caller goes on with an empty text.
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets up a Linux PC with three adapters for each test. The launcher of the base class answers the
// nmcli runs from scripts in the order they were given and records their arguments, while the net
// source below answers for the kernel.
class LinuxTest : public NetworkTest {
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        setenv("TRELLAN_NMCLI", kNmcli, 1);
        // This decides which class CHostPC::Instance makes, so it has to come before the first
        // call of Host().
        sys.SetLinux(true);
        // The last two values given tell whether the adapter is usable and whether it is the
        // loopback. The dynamic flag is left at its default; the lease test sets it for wlan0 by
        // its index, 2, so a new entry in front of it would break that test.
        net.interfaces = {{"lo", "127.0.0.1", "255.0.0.0", true, true},
                          {"eth0", "10.0.0.7", "255.0.0.0", true, false},
                          {"wlan0", "192.168.0.23", "255.255.255.0", true, false}};
        net.routes = kRoutes;
    }
    void TearDown() override
    {
        NetworkTest::TearDown();
        // The environment belongs to the whole process, so the variable would otherwise reach the
        // tests that run after this one.
        unsetenv("TRELLAN_NMCLI");
    }

    // Gets the shared host object and checks that it is of the Linux family. The test does not own
    // the pointer, and it is stale after CHostPC::ReleaseInstance. For another family the result
    // is null, with a failure already reported.
    CLinuxHostPC* Host()
    {
        CHostPC* host = nullptr;
        CHostPC::Instance(&host);
        auto* linux_host = dynamic_cast<CLinuxHostPC*>(host);
        EXPECT_NE(linux_host, nullptr);
        return linux_host;
    }
    // NetworkManager manages the adapter with the connection kUuid (one "device show" answer).
    void Managed() { launcher.Script("nmcli", Ran(std::string("GENERAL.CON-UUID:") + kUuid + "\n")); }
    // Fetches the host's note of the change it left to the user. Its kind is NONE when the last
    // change was made.
    LINUX_MANUAL_CHANGE Manual(CLinuxHostPC* host)
    {
        LINUX_MANUAL_CHANGE change;
        host->GetManualChange(&change);
        return change;
    }

    // Must stay declared before sourceScope: members are destroyed in reverse order, so the source
    // is uninstalled while this object still exists.
    FixedNetSource net;
    // Installs the fixed source for the lifetime of the fixture object. As a member it is in place
    // before SetUp and goes after TearDown, so both run with the fixed view.
    struct SourceScope {
        // SetLinuxNetSource returns the source it replaces, which is kept so that the destructor
        // can put it back.
        explicit SourceScope(localsys::LinuxNetSource* s) : previous(localsys::SetLinuxNetSource(s)) {}
        ~SourceScope() { localsys::SetLinuxNetSource(previous); }
        localsys::LinuxNetSource* previous;
    } sourceScope{&net};
};

TEST_F(LinuxTest, ReadsTheAdapterOfTheDefaultRouteAndAsksNetworkManagerAboutDhcp)
{
    Managed();
    // Second of the two answers IsDHCPEnabled uses up: the first gives the connection's id, this
    // one the method set for that connection.
    launcher.Script("nmcli", Ran("ipv4.method:auto\n"));
    CLinuxHostPC* host = Host();
    ASSERT_NE(host, nullptr);

    char text[CHostPC::kTextSize];
    host->ReadIPAddress(text);
    EXPECT_STREQ(text, "192.168.0.23");
    host->ReadSubnetMask(text);
    EXPECT_STREQ(text, "255.255.255.0");
    // The gateway column of the default route holds 0100A8C0; read from the last byte to the
    // first, that is C0 A8 00 01, or 192.168.0.1.
    host->ReadDefaultGateway(text);
    EXPECT_STREQ(text, "192.168.0.1");
    CIPAddress address;
    host->GetIPAddress(&address);
    EXPECT_EQ(address, "192.168.0.23");
    int flag = -1;
    host->IsStackValid(&flag);
    EXPECT_EQ(flag, 1);

    host->IsDHCPEnabled(&flag);
    EXPECT_EQ(flag, 1);
    // Exactly two runs: the address, mask, gateway and stack reads before them came from the net
    // source alone. The id from the first answer is the last argument of the second run.
    EXPECT_EQ(ArgsOf(kNmcli), (std::vector<std::vector<std::string>>{
                                  {"-t", "-f", "GENERAL.CON-UUID", "device", "show", "wlan0"},
                                  {"-t", "-f", "ipv4.method", "connection", "show", "uuid", kUuid}}));

    // The method is asked for again on each call and not kept, so a second pair of answers is
    // needed and the new method shows at once.
    Managed();
    launcher.Script("nmcli", Ran("ipv4.method:manual\n"));
    host->IsDHCPEnabled(&flag);
    EXPECT_EQ(flag, 0);
}

TEST_F(LinuxTest, WithoutADefaultRouteTheFirstUsableAdapterCounts)
{
    // Only the heading is left, so no row names an adapter or a gateway.
    net.routes = "Iface\tDestination\tGateway\n";
    // Placed between lo and eth0. The search has to pass over lo as the loopback and eth9 as not
    // usable before it takes eth0 with 10.0.0.7.
    net.interfaces.insert(net.interfaces.begin() + 1, {"eth9", "10.9.9.9", "255.0.0.0", false, false});
    CLinuxHostPC* host = Host();
    char text[CHostPC::kTextSize];
    host->ReadIPAddress(text);
    EXPECT_STREQ(text, "10.0.0.7");
    host->ReadDefaultGateway(text);
    EXPECT_STREQ(text, "");
}

// Without an adapter the reads are empty; a change cannot be made, and says so: it is left to the
// user, who is told there is no adapter in use.
TEST_F(LinuxTest, NoAdapterGivesEmptyReadsAndLeavesEveryChangeToTheUser)
{
    // The loopback does not count as an adapter, so this list is as good as empty.
    net.interfaces = {{"lo", "127.0.0.1", "255.0.0.0", true, true}};
    CLinuxHostPC* host = Host();
    char text[CHostPC::kTextSize];
    for (auto read : {&CHostPC::ReadIPAddress, &CHostPC::ReadSubnetMask, &CHostPC::ReadDefaultGateway}) {
        // The buffer starts filled, so the empty text below proves that the read wrote it and did
        // not just return S_OK.
        strcpy(text, "x");
        EXPECT_EQ((host->*read)(text), S_OK);
        EXPECT_STREQ(text, "");
    }
    int flag = -1;
    host->IsDHCPEnabled(&flag);
    EXPECT_EQ(flag, 0);
    host->IsStackValid(&flag);
    EXPECT_EQ(flag, 0);
    // Each row holds a change to try, the kind the host has to note for it and a part of the text
    // the user must be shown, so that the values asked for are not lost with the failure.
    const struct {
        const char* what;
        std::function<HRESULT()> change;
        LINUX_MANUAL_CHANGE::Kind kind;
        const char* told;
    } cases[] = {
        {"DHCP", [&] { return host->EnableDHCP(); }, LINUX_MANUAL_CHANGE::DHCP, "automatic (DHCP)"},
        {"a static address", [&] { return host->SetStaticIPAddress("10.0.0.2", "255.0.0.0"); },
         LINUX_MANUAL_CHANGE::STATIC_ADDRESS, "the address 10.0.0.2 and the subnet mask 255.0.0.0"},
        {"an address written", [&] { return host->WriteIPAddress("10.0.0.2", "255.0.0.0"); },
         LINUX_MANUAL_CHANGE::STATIC_ADDRESS, "the address 10.0.0.2"},
        {"a gateway", [&] { return host->SetDefaultGateway("10.0.0.1"); }, LINUX_MANUAL_CHANGE::GATEWAY, "10.0.0.1"},
        {"a lease", [&] { return host->RenewDHCPLease(); }, LINUX_MANUAL_CHANGE::RENEW_LEASE, "Connect one to the network."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.change(), E_FAIL);
        const LINUX_MANUAL_CHANGE change = Manual(host);
        EXPECT_EQ(change.kind, c.kind);
        const std::string told = CLinuxHostPC::DescribeManualChange(change).Str();
        // rfind with position 0 can only match at the start of the text, so this checks that the
        // sentence about the missing adapter comes first.
        EXPECT_EQ(told.rfind("This PC has no network adapter in use.", 0), 0u) << told;
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
    }
    // With no adapter there is no device name to ask about, so each change gives up before nmcli
    // is started.
    EXPECT_TRUE(launcher.Calls().empty());
}

TEST_F(LinuxTest, ChangesRunNmcliWithAnArgumentVector)
{
    CLinuxHostPC* host = Host();
    using Args = std::vector<std::vector<std::string>>;
    // Each change starts with this run to learn the connection's id. All values are separate
    // elements of the list, so no shell splits or interprets them.
    const std::vector<std::string> show{"-t", "-f", "GENERAL.CON-UUID", "device", "show", "wlan0"};
    const std::vector<std::string> up{"connection", "up", "uuid", kUuid};

    // The gateway is kept when it is on the new network, dropped otherwise.
    Managed();
    EXPECT_EQ(host->SetStaticIPAddress("192.168.0.2", "255.255.255.0"), S_OK);
    Managed();
    EXPECT_EQ(host->SetStaticIPAddress("10.0.0.2", "255.0.0.0"), S_OK);
    Managed();
    // Going back to DHCP also has to empty the static address and gateway and let the leased DNS
    // servers count again, or the old settings would stay in the connection.
    EXPECT_EQ(host->EnableDHCP(), S_OK);
    Managed();
    // A lease is renewed by bringing the connection up again, with no modify before it.
    EXPECT_EQ(host->RenewDHCPLease(), S_OK);
    Managed();
    // Restarting the network takes the connection down and then up; no restart of the PC is asked
    // for, as the last check shows.
    EXPECT_EQ(host->RestartNetwork(), S_OK);
    EXPECT_EQ(ArgsOf(kNmcli),
              (Args{show,
                    {"connection", "modify", "uuid", kUuid, "ipv4.method", "manual", "ipv4.addresses", "192.168.0.2/24",
                     "ipv4.gateway", "192.168.0.1"},
                    up,
                    show,
                    {"connection", "modify", "uuid", kUuid, "ipv4.method", "manual", "ipv4.addresses", "10.0.0.2/8",
                     "ipv4.gateway", ""},
                    up,
                    show,
                    {"connection", "modify", "uuid", kUuid, "ipv4.method", "auto", "ipv4.addresses", "", "ipv4.gateway",
                     "", "ipv4.ignore-auto-dns", "no"},
                    up,
                    show,
                    up,
                    show,
                    {"connection", "down", "uuid", kUuid},
                    up}));
    EXPECT_EQ(Manual(host).kind, LINUX_MANUAL_CHANGE::NONE);
    EXPECT_TRUE(sys.Restarts().empty());
}

TEST_F(LinuxTest, BadValuesRunNothing)
{
    CLinuxHostPC* host = Host();
    struct Case {
        const char* ip;
        const char* mask;
    };
    // In order: a byte above 255, a mask with a hole, a mask of no bits, a text nmcli could read
    // as an option, and an address with a trailing blank. Both setters must refuse each of them
    // before a process is started.
    for (Case c : {Case{"10.0.0.300", "255.0.0.0"}, Case{"10.0.0.2", "255.0.255.0"}, Case{"10.0.0.2", "0.0.0.0"},
                   Case{"-f", "255.0.0.0"}, Case{"10.0.0.2 ", "255.0.0.0"}}) {
        EXPECT_EQ(host->SetStaticIPAddress(c.ip, c.mask), E_INVALIDARG) << c.ip << " " << c.mask;
        EXPECT_EQ(host->WriteIPAddress(c.ip, c.mask), E_INVALIDARG) << c.ip << " " << c.mask;
    }
    EXPECT_EQ(host->SetDefaultGateway("1.2.3"), E_INVALIDARG);
    // A null pointer has its own result, apart from a text that is no address.
    EXPECT_EQ(host->SetStaticIPAddress(nullptr, "255.0.0.0"), E_POINTER);
    // A connection id that is not a UUID is not passed on.
    launcher.Script("nmcli", Ran("GENERAL.CON-UUID:--help\n"));
    // Passed on, "--help" would stand where nmcli expects an id and be read as an option. The
    // change stops after the query instead.
    EXPECT_EQ(host->EnableDHCP(), E_FAIL);
    // The one run is the id query just above, so this also shows that none of the bad values
    // before it started nmcli.
    EXPECT_EQ(ArgsOf(kNmcli).size(), 1u);
}

TEST_F(LinuxTest, WhenNetworkManagerIsAbsentOrRefusesTheChangeIsLeftToTheUser)
{
    CLinuxHostPC* host = Host();

    // Absent: nmcli cannot be started.
    platform::ProcessResult absent;
    launcher.Script("nmcli", absent);
    EXPECT_EQ(host->SetStaticIPAddress("10.0.0.2", "255.0.0.0"), E_FAIL);
    LINUX_MANUAL_CHANGE change = Manual(host);
    EXPECT_EQ(change.kind, LINUX_MANUAL_CHANGE::STATIC_ADDRESS);
    EXPECT_EQ(change.strDevice, "wlan0");
    EXPECT_EQ(change.strIPAddress, "10.0.0.2");
    EXPECT_EQ(change.strGateway, "");
    EXPECT_EQ(CLinuxHostPC::DescribeManualChange(change),
              "In the network settings of the network adapter wlan0, set IPv4 to manual with the address 10.0.0.2 "
              "and the subnet mask 255.0.0.0, without a gateway, then reconnect.");

    // Refused: the modify fails, so the connection is not brought up.
    Managed();
    // Answers the modify run, which follows the id query that Managed() scripted.
    launcher.Script("nmcli", Ran("", 4));
    EXPECT_EQ(host->EnableDHCP(), E_FAIL);
    EXPECT_EQ(Manual(host).kind, LINUX_MANUAL_CHANGE::DHCP);
    // One query from the absent case, then a query and the refused modify. A fourth run would mean
    // that the connection was brought up with settings that were not stored.
    EXPECT_EQ(ArgsOf(kNmcli).size(), 3u);

    // A change that succeeds clears the note.
    Managed();
    EXPECT_EQ(host->RenewDHCPLease(), S_OK);
    EXPECT_EQ(Manual(host).kind, LINUX_MANUAL_CHANGE::NONE);

    int may = -1;
    // The same id query decides here: without an answer settings cannot be changed, with a
    // connection id they can.
    launcher.Script("nmcli", absent);
    host->CanChangeNetworkSettings(&may);
    EXPECT_EQ(may, 0);
    Managed();
    host->CanChangeNetworkSettings(&may);
    EXPECT_EQ(may, 1);
}

// Without an answer from NetworkManager for the adapter, its address is leased when the kernel
// holds it as dynamic.
TEST_F(LinuxTest, WithoutNetworkManagerTheKernelTellsWhetherTheAddressIsLeased)
{
    platform::ProcessResult absent;
    CLinuxHostPC* host = Host();
    for (bool dynamic : {false, true}) {
        // Index 2 is wlan0, the adapter the default route selects; the flag of another adapter
        // would have no effect here.
        net.interfaces[2].dynamic = dynamic;
        int flag = -1;
        launcher.Script("nmcli", absent);
        host->IsDHCPEnabled(&flag);
        EXPECT_EQ(flag, dynamic ? 1 : 0);
        // NetworkManager up, the adapter not its own
        launcher.Script("nmcli", Ran("GENERAL.CON-UUID:\n"));
        // An empty id means that no connection belongs to the adapter, so the kernel's flag
        // decides just as when nmcli is absent. No second run for the method follows.
        host->IsDHCPEnabled(&flag);
        EXPECT_EQ(flag, dynamic ? 1 : 0);
        // NetworkManager's answer counts where it manages the adapter
        Managed();
        // The scripted method contradicts the kernel's flag on purpose: manual where the address
        // is dynamic, auto where it is not. The result can then only have come from
        // NetworkManager.
        launcher.Script("nmcli", Ran(dynamic ? "ipv4.method:manual\n" : "ipv4.method:auto\n"));
        host->IsDHCPEnabled(&flag);
        EXPECT_EQ(flag, dynamic ? 0 : 1);
    }
}

TEST_F(LinuxTest, ALinuxPCIsNeverRestarted)
{
    CLinuxHostPC* host = Host();
    int done = -1;
    // S_FALSE with done at 0 tells the caller that nothing failed but no restart is under way.
    EXPECT_EQ(host->Reboot(&done, "The PC restarts now."), S_FALSE);
    EXPECT_EQ(done, 0);
    // Arms a restart that would be due when the host object is released, which the next line does.
    host->SetRebootOnExit(1, "The PC restarts now.");
    CHostPC::ReleaseInstance();  // a restart armed by a page is not made either
    EXPECT_TRUE(sys.Restarts().empty());
    EXPECT_TRUE(launcher.Calls().empty());
}

// The DNS and WINS servers the PC uses: NetworkManager's for the adapter, read when first asked
// for; without NetworkManager the resolver's configuration gives the DNS servers.
TEST_F(LinuxTest, TheNameServersAreTheOnesTheSystemUses)
{
    // The managed row is given a resolver text too, with other servers than nmcli reports, so its
    // expected list shows that NetworkManager's answer comes first. WINS servers come from
    // NetworkManager only, hence the empty texts in the other rows.
    const struct {
        const char* what;
        bool managed;
        const char* resolver;  // fixture, or nullptr
        std::vector<std::string> expected;  // primary and secondary DNS, primary and secondary WINS
    } cases[] = {
        {"NetworkManager", true, "resolv.conf", {"192.168.0.1", "9.9.9.9", "192.168.0.5", "192.168.0.6"}},
        {"no NetworkManager", false, "resolv.conf", {"10.1.1.53", "10.1.1.54", "", ""}},
        {"a local resolver's stub only", false, "resolv-stub.conf", {"", "", "", ""}},
        {"nothing", false, nullptr, {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The host keeps the servers it has read, so each row needs a new object, and the launcher
        // is cleared to count the runs of this row alone.
        CHostPC::ReleaseInstance();
        launcher.Clear();
        net.resolver = c.resolver ? Fixture(c.resolver) : "";
        CLinuxHostPC* host = Host();
        EXPECT_TRUE(ArgsOf(kNmcli).empty());  // nothing is asked before it is needed
        if (c.managed)
            launcher.Script("nmcli", Ran(Fixture("nmcli-device-show.txt")));
        else
            launcher.Script("nmcli", Ran("", 8));  // NetworkManager is not running
        std::vector<std::string> got;
        using Get = HRESULT (CHostPC::*)(char*, size_t);
        for (Get get : std::initializer_list<Get>{&CHostPC::GetPrimaryDNS, &CHostPC::GetSecondaryDNS,
                                                  &CHostPC::GetPrimaryWINS, &CHostPC::GetSecondaryWINS}) {
            // Filled beforehand, so that a server that is not known must be written as an empty
            // text.
            char text[CHostPC::kTextSize] = "x";
            EXPECT_EQ((host->*get)(text, sizeof text), S_OK);
            got.push_back(text);
        }
        EXPECT_EQ(got, c.expected);
        // One run for four getters: the first getter asks for DNS and DHCP options together and
        // the others use what it kept, even when the run failed.
        EXPECT_EQ(ArgsOf(kNmcli),
                  (std::vector<std::vector<std::string>>{{"-t", "-f", "IP4.DNS,DHCP4", "device", "show", "wlan0"}}));
    }
    // Servers the wizard set are not read over.
    CHostPC::ReleaseInstance();
    launcher.Clear();
    CLinuxHostPC* host = Host();
    // Setting one server before the first read is enough to keep the system's servers from being
    // fetched over it, so no run follows.
    host->SetPrimaryDNS("10.9.9.9");
    char text[CHostPC::kTextSize] = "";
    host->GetPrimaryDNS(text, sizeof text);
    EXPECT_STREQ(text, "10.9.9.9");
    EXPECT_TRUE(ArgsOf(kNmcli).empty());
}

TEST_F(LinuxTest, WindowsFamiliesStayWhenThePCIsNotLinux)
{
    // Takes back what SetUp chose. It works because no host object has been asked for yet in this
    // test.
    sys.SetLinux(false);
    sys.SetSystemType(ST_WINNT4);
    CHostPC* host = nullptr;
    CHostPC::Instance(&host);
    EXPECT_EQ(dynamic_cast<CLinuxHostPC*>(host), nullptr);
    EXPECT_NE(host, nullptr);
}

TEST(LinuxParsers, RouteTableKeepsWellFormedRowsOnly)
{
    // The added rows each break one rule: a blank in the name, letters that are not hex digits,
    // too few columns, and a gateway of nine digits. They are dropped one by one, as is the
    // heading, and the three good rows keep their order.
    auto routes = localsys::ParseRouteTable(std::string(kRoutes) +
                                            "bad iface\t00000000\t00000000\t0003\t0\t0\t1\t00000000\n"
                                            "eth1\tZZ000000\t00000000\t0003\t0\t0\t1\t00000000\n"
                                            "eth1\t00000000\t00000000\t0003\n"
                                            "eth1\t00000000\t000000000\t0003\t0\t0\t1\t00000000\n");
    ASSERT_EQ(routes.size(), 3u);
    EXPECT_EQ(routes[0].device, "wlan0");
    // Parsed addresses have the first byte on top: 0100A8C0 in the table becomes 0xC0A80001, and
    // likewise the mask 00FFFFFF becomes 0xFFFFFF00.
    EXPECT_EQ(routes[0].gateway, 0xC0A80001u);
    EXPECT_EQ(routes[0].flags, 3u);
    EXPECT_EQ(routes[0].metric, 600u);
    EXPECT_EQ(routes[1].mask, 0xFFFFFF00u);
    EXPECT_EQ(routes[2].destination, 0x0A000000u);
    EXPECT_TRUE(localsys::ParseRouteTable("").empty());
}

TEST(LinuxParsers, NameServersKeepUsableAddressesOnly)
{
    using V = std::vector<std::string>;
    const auto found = localsys::ParseNmcliNameServers(Fixture("nmcli-device-show.txt"));
    EXPECT_EQ(found.dns, (V{"192.168.0.1", "9.9.9.9"}));
    EXPECT_EQ(found.wins, (V{"192.168.0.5", "192.168.0.6"}));

    const auto odd = localsys::ParseNmcliNameServers(
        "IP4.DNS[1]:127.0.0.53\n"                      // loopback
        "IP4.DNS[2]:0.0.0.0\n"
        "IP4.DNS[3]:255.255.255.255\n"
        "IP4.DNS[4]:10.0.0.300\n"
        "IP4.DNS[x]:10.0.0.1\n"                        // not an index
        "IP4.DNSX[5]:10.0.0.2\n"
        "IP6.DNS[1]:fe80::1\n"
        "IP4.DNS[6]:10.0.0.3:extra\n"                  // three fields
        "IP4.DNS[7]: 10.0.0.4\n"                       // a blank is not an address
        "IP4.DNS[8]:10.0.0.5\r\n"
        "IP4.DNS[9]:10.0.0.5\n"                        // once
        "DHCP4.OPTION[1]:requested_netbios_name_servers = 1\n"
        "DHCP4.OPTION[2]:netbios_name_servers\n"
        "DHCP4.OPTION[3]:netbios_name_servers = 10.0.0.7,10.0.0.8 bad 127.0.0.1\n");
    // Only entries 8 and 9 hold a usable server. The carriage return is cut off, and the address
    // they share is listed once.
    EXPECT_EQ(odd.dns, (V{"10.0.0.5"}));
    // The option's name has to match as a whole, so the "requested_" line does not count. The list
    // may be split by commas or blanks, and the word "bad" and the loopback address are left out.
    EXPECT_EQ(odd.wins, (V{"10.0.0.7", "10.0.0.8"}));

    EXPECT_EQ(localsys::ParseResolverConfig(Fixture("resolv.conf")), (V{"10.1.1.53", "10.1.1.54"}));
    EXPECT_TRUE(localsys::ParseResolverConfig(Fixture("resolv-stub.conf")).empty());
    // Of the three lines only the last gives a server: the first has no address and the second is
    // a comment. Leading blanks, a tab as separator and a comment at the end are accepted.
    EXPECT_EQ(localsys::ParseResolverConfig("nameserver\n#nameserver 10.0.0.1\n  nameserver\t10.0.0.2 # x\n"),
              (V{"10.0.0.2"}));
    std::string many;
    for (int i = 1; i <= 20; ++i)
        many += "nameserver 10.0.0." + std::to_string(i) + "\n";
    // Twenty different addresses are offered, so the size is held down by the limit and not by the
    // removal of duplicates.
    EXPECT_EQ(localsys::ParseResolverConfig(many).size(), localsys::kMaxNameServers);
}

// One netlink message of an address dump: an IPv4 address with its label, the header's flags and,
// when wide is given, the 32-bit flags attribute.
std::string AddressMessage(const std::string& label, const std::array<uint8_t, 4>& address, uint8_t flags,
                           int64_t wide = -1, uint16_t type = 20 /* RTM_NEWADDR */)
{
    std::string body;
    const auto put = [&](const void* p, size_t n) { body.append(static_cast<const char*>(p), n); };
    // Appends one attribute: length, kind, value, then zeros up to a multiple of 4. The length
    // counts its own 4-byte header but not the padding: "lo" with its closing zero gives 4 + 3 = 7
    // and one byte of padding.
    const auto attribute = [&](uint16_t kind, const std::string& value) {
        const uint16_t length = static_cast<uint16_t>(4 + value.size());
        put(&length, 2);
        put(&kind, 2);
        body += value;
        body.append((4 - body.size() % 4) % 4, '\0');
    };
    // The fixed part of an address message: family, prefix length, flags, scope, and the interface
    // index 2 in four bytes, lowest first.
    const uint8_t head[8] = {2 /* AF_INET */, 24, flags, 0, 2, 0, 0, 0};
    put(head, sizeof head);
    attribute(2 /* IFA_LOCAL */, std::string(reinterpret_cast<const char*>(address.data()), 4));
    attribute(3 /* IFA_LABEL */, label + std::string(1, '\0'));
    // A negative value leaves the attribute out. The parameter is 64 bits wide so that the full
    // range of 32-bit flags remains usable beside it.
    if (wide >= 0) {
        const uint32_t w = static_cast<uint32_t>(wide);
        attribute(8 /* IFA_FLAGS */, std::string(reinterpret_cast<const char*>(&w), 4));
    }
    // The total includes the 16-byte header. For "eth0" without wide flags it is 16 + 8 + 8 + 12 =
    // 44.
    const uint32_t length = static_cast<uint32_t>(16 + body.size());
    const uint16_t flags16 = 2;
    const uint32_t seq = 1, pid = 0;
    std::string out;
    out.append(reinterpret_cast<const char*>(&length), 4);
    out.append(reinterpret_cast<const char*>(&type), 2);
    out.append(reinterpret_cast<const char*>(&flags16), 2);
    out.append(reinterpret_cast<const char*>(&seq), 4);
    out.append(reinterpret_cast<const char*>(&pid), 4);
    return out + body;
}

TEST(LinuxParsers, AddressDumpTellsLeasedAddressesFromPermanentOnes)
{
    // The kernel's flag for an address without a lifetime. An address that lacks it counts as
    // dynamic.
    constexpr uint8_t kPermanent = 0x80;
    const std::string done = AddressMessage("lo", {127, 0, 0, 1}, 0, -1, 3 /* NLMSG_DONE */);
    const std::string dump = AddressMessage("lo", {127, 0, 0, 1}, kPermanent) +
                             AddressMessage("eth0", {10, 0, 0, 7}, 0) +
                             AddressMessage("wlan0", {192, 168, 0, 23}, kPermanent, 0x200) +  // the wide flags count
                             AddressMessage("bad name", {10, 1, 1, 1}, 0) +
                             AddressMessage("eth1", {10, 2, 2, 2}, 0, -1, 21 /* RTM_DELADDR */) + done +
                             AddressMessage("eth2", {10, 3, 3, 3}, 0);
    const auto found = localsys::ParseAddressDump(dump);
    // Left are lo, eth0 and wlan0. The name with a blank and the removed address are skipped, and
    // eth2 is not reached because the done message ends the list.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].label, "lo");
    EXPECT_EQ(found[0].address, "127.0.0.1");
    EXPECT_FALSE(found[0].dynamic);
    EXPECT_EQ(found[1].label, "eth0");
    EXPECT_EQ(found[1].address, "10.0.0.7");
    EXPECT_TRUE(found[1].dynamic);
    EXPECT_EQ(found[2].address, "192.168.0.23");
    EXPECT_TRUE(found[2].dynamic);

    // a message cut short ends the list; so does a length that points past the end
    const std::string one = AddressMessage("eth0", {10, 0, 0, 7}, 0);
    // The second message still claims 44 bytes but only 41 are left, so it is dropped while the
    // complete one before it is kept.
    EXPECT_EQ(localsys::ParseAddressDump(one + one.substr(0, one.size() - 3)).size(), 1u);
    std::string longer = one;
    // Changes the lowest byte of the length field from 44 to 48, four bytes more than the buffer
    // holds.
    longer[0] = static_cast<char>(one.size() + 4);
    EXPECT_TRUE(localsys::ParseAddressDump(longer).empty());
    EXPECT_TRUE(localsys::ParseAddressDump("").empty());
    // A header of zeros claims a length of 0, less than the header itself. Stepping on by that
    // length would stay on the same spot, so the list has to end here.
    EXPECT_TRUE(localsys::ParseAddressDump(std::string(16, '\0')).empty());

    // A dump as a kernel sent it: its addresses set for good.
    std::ifstream in(std::string(TRELLAN_SOURCE_DIR) + "/Localsys/fuzz/corpus/netlink/addresses.bin", std::ios::binary);
    const auto kernel = localsys::ParseAddressDump(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_EQ(kernel.size(), 2u);
    EXPECT_EQ(kernel[0].label, "lo");
    EXPECT_EQ(kernel[0].address, "127.0.0.1");
    EXPECT_FALSE(kernel[0].dynamic);
    EXPECT_EQ(kernel[1].label, "eth0");
    EXPECT_FALSE(kernel[1].dynamic);
}

TEST(LinuxParsers, TerseLinesAndChecks)
{
    using V = std::vector<std::string>;
    // In nmcli's terse output a backslash protects a colon or a backslash inside a value, so only
    // the first colon separates fields. The carriage return at the end is removed.
    EXPECT_EQ(localsys::SplitTerseLine("GENERAL.CONNECTION:Office\\: 2nd\\\\floor\r"),
              (V{"GENERAL.CONNECTION", "Office: 2nd\\floor"}));
    // An empty field between two colons is kept, so later fields hold their position, and a
    // backslash with nothing after it stands for itself.
    EXPECT_EQ(localsys::SplitTerseLine("a::b\\"), (V{"a", "", "b\\"}));
    EXPECT_EQ(localsys::SplitTerseLine(""), (V{""}));

    // The last name has 15 characters, the longest Linux allows; the list below has one of 16.
    // Names starting with "-" are refused because nmcli could take them for options.
    for (const char* good : {"eth0", "wlp3s0", "br-1.100", "a23456789012345"})
        EXPECT_TRUE(localsys::IsInterfaceName(good)) << good;
    for (const char* bad : {"", "-f", "eth 0", "a234567890123456", "eth0;x", "e/0"})
        EXPECT_FALSE(localsys::IsInterfaceName(bad)) << bad;
    EXPECT_TRUE(localsys::IsConnectionUuid(kUuid));
    EXPECT_FALSE(localsys::IsConnectionUuid("5fb06bd0-0bb0-7ffb-45f1-d6edd65f3e0g"));
    EXPECT_FALSE(localsys::IsConnectionUuid("5fb06bd0x0bb0-7ffb-45f1-d6edd65f3e03"));

    struct Mask {
        const char* text;
        int prefix;
    };
    for (Mask m : {Mask{"255.255.255.0", 24}, Mask{"255.0.0.0", 8}, Mask{"255.255.255.255", 32},
                   Mask{"0.0.0.0", 0}, Mask{"255.255.254.0", 23}, Mask{"255.0.255.0", -1},
                   Mask{"255.255.255", -1}, Mask{"", -1}})
        EXPECT_EQ(localsys::MaskPrefixLength(m.text), m.prefix) << m.text;
}

}  // namespace
