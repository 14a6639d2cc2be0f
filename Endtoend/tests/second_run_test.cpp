// The second setup of a router the wizard set up before (appended to its configuration, or erased):
// for each thing the first setup put on the router, a second one that removes it and one that
// changes it leave the router running and saving exactly what a first setup with the new answers
// leaves, beside the lines its owner added by hand (erased, without them), and every page of the
// second setup takes the answers it shows unchanged.
#include "Endtoend/tests/Shapes.h"
#include "Endtoend/tests/SimulatorRun.h"
#include "Endtoend/tests/WizardRun.h"

#include "Devstore/GUISetting.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Platform/Registry.h"
#include "Testing/RouterSim.h"
#include "Trellan/PageView.h"
#include "Widgetry/RouterListCtrl.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace endtoend {
namespace {

// Control ids of the pages the runs change.
constexpr int kAppend = 1001, kErase = 1002;
constexpr int kPoolNone = 1007, kPoolRange = 1001, kPoolFirst = 1017, kPoolLast = 1018;
constexpr int kPublish = 1039, kNoServers = 1038, kWebServer = 1042;
constexpr int kIpAddress = 1011, kIpMask = 1012, kDhcp = 1034;
constexpr int kDnsPrimary = 1032, kDnsSecondary = 1034, kWinsPrimary = 1058;
constexpr int kProvider = 1001, kCorporate = 1002, kSwitchType = 1002, kPppUser = 1024, kPppPassword = 1025;
constexpr int kPort1 = 1030, kPort2 = 1031, kRemoteNumber1 = 1020;
constexpr int kCentralRouter = 1041, kRouterName = 1011, kReadPassword = 1012, kEnablePassword = 1085;
constexpr int kConsoleCable = 1014, kDiscoverAddress = 1041;

// The secrets typed on the security page (Shapes.cpp).
constexpr const char* kPassword = "Read-only-7";
constexpr const char* kEnable = "Enable-7x";

constexpr const char* kPool = "SetupLayer3\\NATPoolD";
constexpr const char* kServers = "SetupFirewall\\InetSrvD";
constexpr const char* kServerPages[] = {"SetupFirewall\\InetSrvTypeD", "SetupFirewall\\InetSrvISPAddrsD",
                                        "SetupFirewall\\InetSrvLANPromptD"};
constexpr const char* kPhonePorts = "SetupLayer12\\POTSDState";
constexpr const char* kRemoteNumbers = "SetupLayer12\\ISDNPhoneDState";
constexpr const char* kPpp = "SetupLayer12\\PPPDState";
constexpr const char* kDns = "SetupMisc\\DNSIP";
constexpr const char* kSecurity = "SetupMisc\\RouterSecurity";
constexpr const char* kSetup = "SetupTest\\SetupAndTest";
constexpr const char* kDestination = "SetupWAN\\WANDestinationDState";
constexpr const char* kWins = "SetupMisc\\WINSAddress";

// The router and the setup of the first run: ISDN to a provider whose range is translated, a web
// server published, the analog ports' numbers, the LAN serving DHCP with name servers.
Shape FirstSetup()
{
    Shape s = RouterShapes()[0];
    for (Step& step : s.wan) {
        if (step.state == kPhonePorts)
            step.actions = {Type(kPort1, "5550101"), Type(kPort2, "5550102")};
        if (step.state == kPool)
            // the last address first: an empty one takes the first's network as it gets the focus
            step.actions = {Check(kPoolRange), Type(kPoolLast, "200.2.2.30"), Type(kPoolFirst, "200.2.2.16")};
    }
    auto servers = std::find_if(s.wan.begin(), s.wan.end(), [](const Step& x) { return x.state == kServers; });
    servers->actions = {Click(kPublish)};
    s.wan.insert(servers + 1, {{kServerPages[0], {Check(kWebServer)}},
                               {kServerPages[1], {Type(kWebServer, "200.2.2.20")}},
                               {kServerPages[2], {Type(kWebServer, "192.168.1.20")}}});
    s.lan = {{"SetupLayer3\\IPD", {Type(kIpAddress, "192.168.1.1"), Type(kIpMask, "255.255.255.0"), Check(kDhcp)}},
             {kDns, {Type(kDnsPrimary, "200.1.1.53"), Type(kDnsSecondary, "200.1.1.54")}}};
    return s;
}

Step* Find(std::vector<Step>& steps, const std::string& state)
{
    auto at = std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.state == state; });
    return at == steps.end() ? nullptr : &*at;
}

// The last step of state (the LAN's address page follows the WAN's).
Step* FindLast(std::vector<Step>& steps, const std::string& state)
{
    auto at = std::find_if(steps.rbegin(), steps.rend(), [&](const Step& s) { return s.state == state; });
    return at == steps.rend() ? nullptr : &*at;
}

void Drop(std::vector<Step>& steps, const std::string& state)
{
    steps.erase(std::remove_if(steps.begin(), steps.end(), [&](const Step& s) { return s.state == state; }),
                steps.end());
}

// The note of the settings a run left on the router, as the last page's help pane shows it (empty
// when it shows none); error is set when the pane shows it as an error.
std::string LeftNote(bool& error)
{
    const std::string help = page_view::ShownHelp(error);
    return help.find("Earlier settings were left on the router.") == std::string::npos ? std::string() : help;
}

// Lines the comparison keeps aside: the DHCP service is the router's own default, listed once a
// setup has named it; taking it back would stop the router relaying DHCP too.
const std::set<std::string> kAside = {"service dhcp"};

// A configuration's lines in any order, each indented line with its section's first line.
std::multiset<std::string> Held(const std::string& config)
{
    std::multiset<std::string> held;
    std::string section;
    for (const std::string& line : CommandLines(config)) {
        if (line.empty() || line == "end" || kAside.count(line))
            continue;
        if (line[0] != ' ')
            section = line;
        held.insert(line[0] == ' ' ? section + " |" + line : line);
    }
    return held;
}

// A line its owner typed on the router by hand, in its section ("" for a global line).
struct OwnerLine {
    std::string section, line;
};

// What the owner added by telnet to a router this program set up: a user of their own, a route to
// another office, list 5 guarding the VTY lines and named by an SNMP community, a reserved DHCP
// range, a banner whose text reads like commands, an OSPF process and an access group on a port
// the setup does not use.
const std::vector<OwnerLine>& OwnersLines()
{
    static const std::vector<OwnerLine> lines = {
        {"", "username owner privilege 15 password Owner-pw-1"},
        {"", "ip route 192.168.50.0 255.255.255.0 10.30.0.254"},
        {"", "access-list 5 permit 10.30.0.0 0.0.0.255"},
        {"line vty 0 4", "access-class 5 in"},
        {"", "snmp-server community office RO 5"},
        {"", "ip dhcp excluded-address 10.30.0.1 10.30.0.20"},
        {"", "banner motd ^C"},
        {"", "Router managed by the IT office - call 555 0100"},
        {"", "Username policy set by the IT office"},
        {"", "^C"},
        {"router ospf 1", "network 10.30.0.0 0.0.0.255 area 0"},
        {"interface Loopback0", "ip access-group 5 in"},
    };
    return lines;
}

// Hosts the owner named: 1000 lines, a listing over 32 KB.
std::vector<std::string> HostLines()
{
    std::vector<std::string> hosts;
    for (int i = 0; i < 1000; ++i)
        hosts.push_back("ip host host-" + std::to_string(1000 + i) + ".branch.example 10.1." + std::to_string(i / 250) + "." +
                        std::to_string(i % 250 + 1));
    return hosts;
}

// A user whose name has 600 characters: a line longer than the session once read whole.
std::string LongUserLine() { return "username " + std::string(600, 'o') + " password 0 Owner-pw-1"; }

// The owner's lines as Held counts them, with the first line of each section the configuration
// does not hold yet.
std::multiset<std::string> HeldOwnersLines(const std::multiset<std::string>& beside,
                                           const std::vector<OwnerLine>& lines = OwnersLines())
{
    std::multiset<std::string> held;
    for (const OwnerLine& o : lines) {
        if (o.section.empty()) {
            held.insert(o.line);
            continue;
        }
        if (!beside.count(o.section) && !held.count(o.section))
            held.insert(o.section);
        held.insert(o.section + " | " + o.line);
    }
    return held;
}

// The lines of expected the router lacks ("-") and those it holds beyond them ("+").
std::string Beside(const std::multiset<std::string>& a, const std::string& config)
{
    const std::multiset<std::string> b = Held(config);
    std::vector<std::string> missing, extra;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(missing));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(extra));
    std::string out;
    for (const std::string& l : missing)
        out += "- " + l + "\n";
    for (const std::string& l : extra)
        out += "+ " + l + "\n";
    return out;
}

// One change of the answers: done to a run's steps (the first run's, or the second's whose pages
// show the first run's answers).
struct Change {
    std::string name;
    std::function<void(std::vector<Step>&)> apply;
    std::function<void(std::vector<Step>&)> firstAnswers = nullptr;  // the first run's, when not the base's
    // The first run's global lines the second keeps beside those of a first run with the new
    // answers, by their first words (the local user the session logged in with).
    std::vector<std::string> kept = {};
    // Erase chosen instead of Append: the router erased ends exactly as the unbroken first run
    // leaves it, the owner's lines gone with everything else; appended to, it ends as that run
    // leaves it with the owner's lines as they were.
    bool erases = false;
    // More lines the owner typed before the second run, beside OwnersLines: the change is theirs
    // (the run without the owner's lines has nothing of it to show).
    std::vector<OwnerLine> owners = {};
    // What the owner changed by hand among the first run's lines, beside their own: each line
    // taken away, then its owner's form; the router ends with the owner's forms in their place,
    // and the second run sends none of the lines taken away (nor anything of them beside).
    std::vector<std::pair<std::string, std::string>> changedByHand = {};
    // What the last page names beside the owner's forms of changedByHand: what the run left whole
    // as the owner's.
    std::vector<std::string> told = {};
};
void PrintTo(const Change& c, std::ostream* out) { *out << c.name; }

// More actions on a page (the last one of that state), after what the run does there.
std::function<void(std::vector<Step>&)> On(const std::string& state, std::vector<Action> actions)
{
    return [state, actions](std::vector<Step>& steps) {
        Step* step = FindLast(steps, state);
        ASSERT_NE(step, nullptr) << state;
        step->actions.insert(step->actions.end(), actions.begin(), actions.end());
    };
}

std::function<void(std::vector<Step>&)> NoServers()
{
    return [](std::vector<Step>& steps) {
        Step* step = Find(steps, kServers);
        ASSERT_NE(step, nullptr);
        step->actions = {Click(kNoServers)};
        for (const char* page : kServerPages)
            Drop(steps, page);
    };
}

// The ISDN line reaches the corporate network instead of the provider: its routing protocol, no
// translation and no published server; the LAN's DHCP names a WINS server too.
void ToCorporateNetwork(std::vector<Step>& steps)
{
    auto from = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.state == kDestination; });
    auto to = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.state == kSecurity; });
    ASSERT_TRUE(from != steps.end() && to != steps.end());
    const std::vector<Step> wan = {
        {kDestination, {Check(kCorporate)}},
        {"SetupLayer3\\SelectWANServicesDState", {}},  // IP alone
        {"SetupLayer3\\RCNTypeState", {}},
        {kPhonePorts, {Type(kPort1, "5550101"), Type(kPort2, "5550102")}},
        {"SetupLayer12\\ISDNSettingsDState", {Pick(kSwitchType, "AT&T 5ESS")}},
        {kRemoteNumbers, {Type(kRemoteNumber1, "5551234")}},
        {kPpp, {Type(kPppUser, "branch"), Type(kPppPassword, "Ppp-secret-1"), Type(kCentralRouter, "hq")}},
        {"SetupWAN\\TestingConnPState", {}, Step::Wait},
        {"SetupLayer3\\IPD", {Type(kIpAddress, "10.1.1.2"), Type(kIpMask, "255.255.255.0")}},
        {"SetupWAN\\AnotherWANConnectionDState", {}},
    };
    steps.insert(steps.erase(from, to), wan.begin(), wan.end());
    Step* dns = FindLast(steps, kDns);
    ASSERT_NE(dns, nullptr);
    const size_t at = static_cast<size_t>(dns - steps.data()) + 1;
    steps.insert(steps.begin() + static_cast<long>(at), Step{kWins, {Type(kWinsPrimary, "192.168.1.5")}});
}

// Back from the corporate network to the provider, with the base's answers: the routing protocol
// and the WINS server go.
void ToProvider(std::vector<Step>& steps)
{
    auto from = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.state == kDestination; });
    auto to = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.state == kSecurity; });
    ASSERT_TRUE(from != steps.end() && to != steps.end());
    std::vector<Step> wan = RouterSteps(FirstSetup(), false);
    auto first = std::find_if(wan.begin(), wan.end(), [](const Step& s) { return s.state == kDestination; });
    auto last = std::find_if(wan.begin(), wan.end(), [](const Step& s) { return s.state == kSecurity; });
    ASSERT_TRUE(first != wan.end() && last != wan.end());
    first->actions = {Check(kProvider)};
    const std::vector<Step> segment(first, last);
    steps.insert(steps.erase(from, to), segment.begin(), segment.end());
    // A run to the provider asks for no WINS server, but shows the one the router's DHCP already
    // hands out (the second run's page, its answers taken as shown): the user clears it.
    Step* wins = Find(steps, kWins);
    if (wins && wins->actions.empty())
        wins->actions = {Type(kWinsPrimary, "")};
    else
        Drop(steps, kWins);
}

// A phone number as long as the phone pages take (239 digits).
std::string LongNumber()
{
    std::string number = "555";
    while (number.size() < 239)
        number += std::to_string(number.size() % 10);
    return number;
}

const std::vector<Change>& Changes()
{
    static const std::vector<Change> changes = {
        {"ServerRemoved", NoServers()},
        {"ServerMoved", On(kServerPages[2], {Type(kWebServer, "192.168.1.21")})},
        // the same server at another public address: a router refuses the new translation while
        // the old one stands
        {"PublicAddressMoved", On(kServerPages[1], {Type(kWebServer, "200.2.2.21")})},
        {"PoolRemoved",
         [](std::vector<Step>& steps) {
             NoServers()(steps);
             On(kPool, {Check(kPoolNone)})(steps);
         }},
        {"PoolChanged", On(kPool, {Check(kPoolRange), Type(kPoolLast, "200.2.2.46"), Type(kPoolFirst, "200.2.2.33")})},
        {"DhcpRemoved",
         [](std::vector<Step>& steps) {
             On("SetupLayer3\\IPD", {Uncheck(kDhcp)})(steps);
             Drop(steps, kDns);
         }},
        {"NameServersChanged", On(kDns, {Type(kDnsPrimary, "200.1.1.55"), Type(kDnsSecondary, "")})},
        {"PhoneNumberRemoved", On(kPhonePorts, {Type(kPort2, "")})},
        {"PhoneNumbersChanged", On(kPhonePorts, {Type(kPort1, "5550201"), Type(kPort2, "5550202")})},
        {"ProviderNumberChanged", On(kRemoteNumbers, {Type(kRemoteNumber1, "5554321")})},
        // numbers as long as the pages take: lines longer than one setting of the record holds
        {"LongPhoneNumberRemoved", On(kPhonePorts, {Type(kPort2, "")}), On(kPhonePorts, {Type(kPort2, LongNumber())})},
        {"LongProviderNumberChanged", On(kRemoteNumbers, {Type(kRemoteNumber1, "5554321")}),
         On(kRemoteNumbers, {Type(kRemoteNumber1, LongNumber())})},
        {"CentralRouterChanged", On(kPpp, {Type(kCentralRouter, "edge")})},
        // the name the connection gives its peer: one the router holds at a time
        {"PppUserChanged", On(kPpp, {Type(kPppUser, "outpost")})},
        // the session logged in as the earlier name's user: that account stays, named with its name
        {"RouterRenamed", On(kSecurity, {Type(kRouterName, "Outpost")}), nullptr, {"username Branch "}, false, {}, {},
         {"username Branch"}},
        {"ToCorporateNetwork", ToCorporateNetwork},
        {"FromCorporateNetwork", ToProvider, ToCorporateNetwork},
        {"WinsChanged", On(kWins, {Type(kWinsPrimary, "192.168.1.7")}), ToCorporateNetwork},
        // nothing changed: nothing of the program's is named, on a router that lists a port by its
        // name (the DHCP permit's "eq 67" as "eq bootps")
        {"Unchanged", [](std::vector<Step>&) {}},
        // the LAN in another network, its server unpublished: the lists that name the LAN follow it
        {"LanRenumbered",
         [](std::vector<Step>& steps) {
             NoServers()(steps);
             On("SetupLayer3\\IPD", {Type(kIpAddress, "192.168.5.1")})(steps);
         }},
        {"EraseUnchanged", [](std::vector<Step>&) {}, nullptr, {}, true},
        {"EraseServerRemoved", NoServers(), nullptr, {}, true},
        // the owner's entry in the web server's list: the list is theirs from then on, kept whole
        // and named on the last page
        {"OwnersEntryInTheProgramsList", [](std::vector<Step>&) {}, nullptr, {}, false,
         {{"", "access-list 102 permit tcp any host 10.30.0.10 eq 443"}}, {}, {"access-list 102"}},
        // the owner's line in the LAN's DHCP pool: the pool is theirs, kept whole when DHCP goes
        {"OwnersPool",
         [](std::vector<Step>& steps) {
             On("SetupLayer3\\IPD", {Uncheck(kDhcp)})(steps);
             Drop(steps, kDns);
         },
         nullptr, {"ip dhcp pool ", "ip dhcp excluded-address 192.168.1.20"}, false,
         {{"ip dhcp pool DHCPPoolLAN_0", "lease 7"}}, {}, {"ip dhcp pool DHCPPoolLAN_0"}},
        // the owner's own routing process, where the answers route statically: it stays, named
        {"OwnersRoutingProcess", [](std::vector<Step>&) {}, nullptr, {}, false,
         {{"router rip", "network 172.16.0.0"}}, {}, {"router rip"}},
        // lines of the owner's that name the lists the translation and the server used: the lists
        // stay while those lines name them, named
        {"ListsTheOwnersLinesName", ToCorporateNetwork, nullptr, {"access-list 18 ", "access-list 102 "}, false,
         {{"", "ntp access-group peer 18"},
          {"", "snmp-server group OPS v3 priv access 18"},
          {"", "snmp-server tftp-server-list 18"},
          {"interface Loopback0", "ip multicast boundary 18"},
          {"crypto map VPN 10 ipsec-isakmp", "match address 102"}},
         {}, {"access-list 18", "access-list 102"}},
        // the owner's line in the dial-peer of a number the run gives up: the dial-peer stays whole,
        // named
        {"OwnersDialPeer", On(kPhonePorts, {Type(kPort2, "")}), nullptr, {"dial-peer voice 2 pots"}, false,
         {{"dial-peer voice 2 pots", "forward-digits all"}}, {}, {"dial-peer voice 2"}},
        // the owner published the web server at another port: their translation is theirs, and
        // no second mapping of the server's address and port goes beside it
        {"OwnerChangedTranslation", [](std::vector<Step>&) {}, nullptr, {}, false, {},
         {{"ip nat inside source static tcp 192.168.1.20 80 200.2.2.20 80",
           "ip nat inside source static tcp 192.168.1.20 80 200.2.2.20 8080"}}},
    };
    return changes;
}

class SecondRun : public SimulatorRunTest {
protected:
    // A first run on a factory-fresh router with the steps; the router's running configuration.
    void FirstRun(const Shape& shape, std::vector<Step> steps)
    {
        // as on the first day: no router recorded, no settings file of an earlier run
        ::RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kolvex Systems\\Kolvex Trellan\\Routers");
        for (const char* name : {"Branch", "Outpost"})
            std::filesystem::remove(Cwd(std::string(name) + ".CFG"));
        FreshRouter(shape);
        if (HasFatalFailure() || IsSkipped())
            return;
        MoveClock();
        ASSERT_EQ(StartWizard(), S_OK);
        WalkOnRouter(steps);
    }

    // Walks the steps, each search and link test seen; the welcome page shows only while the PC
    // has no router recorded. The setup's own page is waited out, however soon it ends.
    void WalkOnRouter(std::vector<Step> steps)
    {
        if (!steps.empty() && steps.front().state == "SplashState" && Current() != "SplashState")
            steps.erase(steps.begin());
        const auto setup = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.state == kSetup; });
        const std::vector<Step> after(setup == steps.end() ? steps.end() : setup + 1, steps.end());
        steps.erase(setup, steps.end());
        WalkSeen(steps);
        if (!HasFatalFailure() && !after.empty()) {
            EXPECT_TRUE(SettleUntil([&] { return Current() != kSetup; }));
            Walk(after);
        }
        if (HasFatalFailure())
            ADD_FAILURE() << "the router's last lines:\n" << LastLines();
    }

    // The first run's steps, with the first answers.
    static std::vector<Step> FirstSteps(const Shape& shape, const Change& change)
    {
        std::vector<Step> steps = Steps(shape, false);
        if (change.firstAnswers)
            change.firstAnswers(steps);
        return steps;
    }

    // The second run's steps: the recorded router, its configuration appended to; each page as
    // it shows the first run's answers, then the change.
    static std::vector<Step> SecondSteps(const Shape& shape, const Change& change)
    {
        std::vector<Step> steps = FirstSteps(shape, change);
        for (Step& step : steps)
            if (step.state != "SetupTest\\StartSetup")
                step.actions.clear();
        steps.erase(steps.begin(), steps.begin() + 4);  // up to the connection: a recorded router
        steps.insert(steps.begin(), {{"SplashState", {}},
                                     {"SelectRouterState", {Pick(CRouterListCtrl::kControlId, shape.router)}},
                                     {"QorvConnect\\RouterConnectionType", {}},  // the network
                                     {"QorvConnect\\Connect", {}, Step::Wait},
                                     {"QorvConnect\\EraseConfigDState",
                                      {endtoend::Check(change.erases ? kErase : kAppend)}}});
        if (change.erases)
            steps.insert(steps.begin() + 5, {"QorvConnect\\ErasingConfigPState", {}, Step::Wait});
        // the secrets are typed again
        Step* security = Find(steps, kSecurity);
        security->actions = {Type(kReadPassword, kPassword), Type(kEnablePassword, kEnable)};
        change.apply(steps);
        return steps;
    }

    // The second run's steps before the apply's page, the welcome page left out where the
    // wizard does not show it.
    std::vector<Step> SecondStepsBeforeTheApply(const Shape& shape, const Change& change)
    {
        std::vector<Step> steps = SecondSteps(shape, change);
        steps.erase(std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.state == kSetup; }),
                    steps.end());
        if (Current() != "SplashState")
            steps.erase(steps.begin());
        return steps;
    }

    // Starts the second run and walks it up to the page whose button starts the apply: start is the
    // step that presses it.
    void UpToTheApply(const Shape& shape, const Change& change, Step& start)
    {
        MoveClock();
        ASSERT_EQ(StartWizard(), S_OK);
        std::vector<Step> steps = SecondStepsBeforeTheApply(shape, change);
        ASSERT_FALSE(steps.empty());
        start = steps.back();
        steps.pop_back();
        WalkSeen(steps);
    }

    // The static translations the router runs now (its published servers).
    std::vector<std::string> Translations() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : CommandLines(m_sim->RunningConfig()))
            if (line.rfind("ip nat inside source static ", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    // A first run with the first answers (the base's), whose record of the lines it wrote is then
    // lost from the router's own file (a file of an earlier version, another PC's); the file's text
    // as the run left it.
    void FirstRunRecordLost(const Shape& shape, std::string& was)
    {
        std::string file;
        FirstRunFile(shape, Change{"Unchanged", [](std::vector<Step>&) {}}, file, was);
        if (HasFatalFailure() || IsSkipped())
            return;
        const std::string lost = std::regex_replace(was, std::regex("Key=Written line "), "Key=Old note ");
        ASSERT_NE(lost, was);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << lost;
    }

    // A first run with the change's first answers, the wizard ended: the router's own file and its
    // text as the run left it.
    void FirstRunFile(const Shape& shape, const Change& change, std::string& file, std::string& text)
    {
        FirstRun(shape, FirstSteps(shape, change));
        if (HasFatalFailure() || IsSkipped())
            return;
        EndWizard();
        file = Cwd(shape.router + ".CFG");
        std::stringstream read;
        read << std::ifstream(file).rdbuf();
        text = read.str();
    }

    // An unbroken first run with the new answers, on a router of its own, then the first run with
    // the first answers and, after the owner added theirs by hand when owners, the second run with
    // the change: the router ends as the unbroken run left it, the owner's lines as they were
    // (erased, without them).
    void SecondRunAfter(const Change& change, bool owners)
    {
        const Shape shape = FirstSetup();

        std::vector<Step> fresh = FirstSteps(shape, change);
        change.apply(fresh);
        if (HasFatalFailure())
            return;
        FirstRun(shape, fresh);
        if (HasFatalFailure() || IsSkipped())
            return;
        const std::string unbroken = m_sim->RunningConfig();
        // a first run leaves nothing on the router to tell
        bool error = false;
        EXPECT_EQ(LeftNote(error), "") << View();
        EndWizard();

        const std::vector<Step> first = FirstSteps(shape, change);
        if (HasFatalFailure())
            return;
        FirstRun(shape, first);
        if (HasFatalFailure())
            return;
        std::multiset<std::string> expected = Held(unbroken);
        // the first run's lines the second keeps, as the router holds them once its owner is done
        auto keep = [&] {
            std::multiset<std::string> kept;
            for (const std::string& line : Held(m_sim->RunningConfig()))
                for (const std::string& start : change.kept)
                    if (line.rfind(start, 0) == 0)
                        kept.insert(line);
            return kept;
        };
        if (!owners)
            for (const std::string& line : keep())
                expected.insert(line);
        if (owners) {
            for (const auto& [was, mine] : change.changedByHand) {
                ASSERT_EQ(expected.count(was), 1u) << was << "\n" << unbroken;
                expected.erase(was);
                expected.insert(mine);
                m_sim->ConfigLine("", "no " + was);
                m_sim->ConfigLine("", mine);
            }
            for (const OwnerLine& o : OwnersLines())
                m_sim->ConfigLine(o.section, o.line);
            for (const OwnerLine& o : change.owners)
                m_sim->ConfigLine(o.section, o.line);
            // beside them the long user name and the hosts, as the router lists them
            const std::multiset<std::string> before = Held(m_sim->RunningConfig());
            std::vector<std::string> longLines = HostLines();
            longLines.push_back(LongUserLine());
            for (const std::string& line : longLines)
                m_sim->ConfigLine("", line);
            const std::multiset<std::string> after = Held(m_sim->RunningConfig());
            std::vector<std::string> listed;
            std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(listed));
            ASSERT_EQ(listed.size(), longLines.size());
            m_sim->SaveRunningConfig();
            if (!change.erases) {
                const std::multiset<std::string> kept = keep();
                std::vector<OwnerLine> all = OwnersLines();
                all.insert(all.end(), change.owners.begin(), change.owners.end());
                std::multiset<std::string> theirs = HeldOwnersLines(expected, all);
                for (const std::string& line : kept)
                    if (auto at = theirs.find(line); at != theirs.end())
                        theirs.erase(at);
                expected.insert(kept.begin(), kept.end());
                expected.insert(theirs.begin(), theirs.end());
                expected.insert(listed.begin(), listed.end());
            }
        }
        EndWizard();
        // the translations of the servers published before: those the second run keeps, it
        // never takes back
        std::vector<std::string> published = Translations();
        std::erase_if(published, [&](const std::string& line) { return !expected.count(line); });
        const size_t received = m_sim->ReceivedLines().size();
        MoveClock();
        ASSERT_EQ(StartWizard(), S_OK);
        const std::vector<Step> second = SecondSteps(shape, change);
        if (HasFatalFailure())
            return;
        WalkOnRouter(second);
        if (HasFatalFailure())
            return;

        const std::vector<std::string> lines = m_sim->ReceivedLines();
        for (size_t i = received; i < lines.size(); ++i) {
            for (const std::string& line : published)
                EXPECT_NE(lines[i], "no " + line) << "a translation that stays was taken back";
            for (const auto& [was, mine] : owners ? change.changedByHand : decltype(change.changedByHand){})
                EXPECT_NE(lines[i], was) << "written beside the owner's " << mine;
        }
        // the last page names what the run left in place of its own or whole as the owner's, and
        // nothing else, in a note that is no error
        const std::string told = LeftNote(error);
        std::vector<std::string> named = change.told;
        for (const auto& [was, mine] : owners ? change.changedByHand : decltype(change.changedByHand){})
            named.push_back(mine);
        if (!named.empty()) {
            EXPECT_NE(told, "") << View();
            EXPECT_FALSE(error) << View();
            for (const std::string& line : named)
                EXPECT_NE(told.find(line), std::string::npos) << told;
        } else {
            EXPECT_EQ(told, "") << View();
        }
        const std::string running = m_sim->RunningConfig();
        EXPECT_EQ(m_sim->EraseCount(), change.erases ? 1 : 0);
        EXPECT_EQ(Beside(expected, running), "") << "unbroken:\n" << unbroken;
        EXPECT_EQ(Lines(m_sim->StartupConfig()), Lines(running));
        CString refused;
        EXPECT_FALSE(SUCCEEDED(Model()->GetRefusedCommand(refused)) && !refused.IsEmpty()) << refused.Str();
    }
};

class SecondRunTest : public SecondRun, public ::testing::WithParamInterface<Change> {};

TEST_P(SecondRunTest, LeavesTheRouterAsAFirstRunWithTheNewAnswers)
{
    if (!GetParam().owners.empty())
        GTEST_SKIP() << "the change is in the owner's lines";
    SecondRunAfter(GetParam(), false);
}

// The router this program set up, then worked on by its owner by hand and saved.
TEST_P(SecondRunTest, LeavesTheOwnersLinesAsTheyWere)
{
    SecondRunAfter(GetParam(), true);
}

// A router its owner set up by hand, never by this program.
class HandSetupTest : public SimulatorRunTest {
protected:
    // The owner's lines the router holds, running and saved, that it lacks.
    std::string Lacking()
    {
        std::string lacking;
        for (const std::string& config : {m_sim->RunningConfig(), m_sim->StartupConfig()}) {
            const std::multiset<std::string> held = Held(config);
            for (const std::string& line : HeldOwnersLines({}))
                if (!held.count(line))
                    lacking += line + "\n";
        }
        return lacking;
    }
};

// Reached on its console, appended to: nothing of it is taken back.
TEST_F(HandSetupTest, AnAppendRunOnTheConsoleTakesNothingBack)
{
    const Shape shape = RouterShapes()[0];
    std::filesystem::remove(Cwd(shape.router + ".CFG"));
    ConsoleRouter(shape);
    if (HasFatalFailure())
        return;
    for (const OwnerLine& o : OwnersLines())
        m_sim->ConfigLine(o.section, o.line);
    m_sim->SaveRunningConfig();
    RunAndCheck(shape, true);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Lacking(), "") << m_sim->RunningConfig();
}

// Reached over telnet from the PC's router list, logged in with the owner's own user, appended
// to: nothing of it is taken back, the owner's user least of all.
TEST_F(HandSetupTest, AnAppendRunOverTelnetTakesNothingBack)
{
    const Shape shape = RouterShapes()[0];
    std::filesystem::remove(Cwd(shape.router + ".CFG"));
    m_address = ProcessAddress(44);
    routersim::Profile profile = FreshProfile(shape, m_address);
    profile.factoryFresh = false;
    profile.hostname = shape.router;
    profile.loginUser = "owner";
    profile.loginPassword = "Owner-pw-1";
    profile.enablePassword = "Owner-en-1";
    m_sim.reset();
    m_sim = std::make_unique<routersim::Simulator>(profile);
    const uint16_t port = m_sim->StartTelnet(m_address, 0);
    for (const OwnerLine& o : OwnersLines())
        m_sim->ConfigLine(o.section, o.line);
    m_sim->SaveRunningConfig();
    ASSERT_NO_FATAL_FAILURE(RecordTelnetRouter(shape.router, m_address, port));

    // the router asks a login: the login page takes the owner's, and the connection is tried again
    std::vector<Step> steps = {{"SelectRouterState", {Pick(CRouterListCtrl::kControlId, shape.router)}},
                               {"QorvConnect\\RouterConnectionType", {}},  // the network
                               {"QorvConnect\\Connect", {}, Step::Wait},
                               {"QorvConnect\\Login",
                                {Type(kLoginName, "owner"), Type(kReadLogin, "Owner-pw-1"),
                                 Type(kEnableLogin, "Owner-en-1")}},
                               {"QorvConnect\\Connect", {}, Step::Wait},
                               {"QorvConnect\\EraseConfigDState", {}}};
    const std::vector<Step> setup = RouterSteps(shape, false);
    steps.insert(steps.end(), setup.begin() + 4, setup.end());
    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    // the first attempt is refused at the login, before it asks privileged mode
    Walk({steps.begin(), steps.begin() + 2});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(SettleUntil([&] { return Current() == "QorvConnect\\Login"; })) << View();
    WalkSeen({steps.begin() + 3, steps.end()});
    if (HasFatalFailure()) {
        ADD_FAILURE() << "the router's last lines:\n" << LastLines();
        return;
    }
    Check(shape);
    EXPECT_EQ(Lacking(), "") << m_sim->RunningConfig();
}

// A router this program set up whose record is lost (a file of an earlier version, another PC's),
// then worked on by its owner: an Append run over telnet takes nothing back.
class RecordLostTest : public SecondRunTest {};

TEST_F(RecordLostTest, AnAppendRunOverTelnetTakesNothingBack)
{
    const Shape shape = FirstSetup();
    const Change unchanged{"Unchanged", [](std::vector<Step>&) {}};
    std::string was;
    FirstRunRecordLost(shape, was);
    if (HasFatalFailure() || IsSkipped())
        return;
    // the router's file held the record, without a secret typed in clear
    for (const char* secret : {kPassword, kEnable})
        EXPECT_EQ(was.find(secret), std::string::npos) << secret;
    for (const OwnerLine& o : OwnersLines())
        m_sim->ConfigLine(o.section, o.line);
    m_sim->SaveRunningConfig();
    const std::multiset<std::string> expected = Held(m_sim->RunningConfig());

    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    WalkOnRouter(SecondSteps(shape, unchanged));
    if (HasFatalFailure())
        return;
    const std::string running = m_sim->RunningConfig();
    EXPECT_EQ(Beside(expected, running), "") << running;
    EXPECT_EQ(Lines(m_sim->StartupConfig()), Lines(running));
}

// The record lost, the server unpublished on an Append run: the Append page says, before the
// apply, that nothing is taken back; the run takes nothing back, and the last page names the
// published server's translation it left on the router, running and saved.
TEST_F(RecordLostTest, ARemovalItCannotMakeIsToldBeforeTheApplyAndAtItsEnd)
{
    const Shape shape = FirstSetup();
    std::string was;
    FirstRunRecordLost(shape, was);
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::vector<std::string> translations = Translations();
    ASSERT_EQ(translations.size(), 1u);
    const std::string& published = translations[0];

    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    const Change removed{"ServerRemoved", NoServers()};
    std::vector<Step> steps = SecondSteps(shape, removed);
    if (HasFatalFailure())
        return;
    if (Current() != "SplashState")
        steps.erase(steps.begin());
    const auto append = std::find_if(steps.begin(), steps.end(),
                                     [](const Step& s) { return s.state == "QorvConnect\\EraseConfigDState"; });
    ASSERT_NE(append, steps.end());
    WalkSeen({steps.begin(), append});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Current(), "QorvConnect\\EraseConfigDState");
    const std::string before = page_view::ShownError();
    EXPECT_NE(before.find("This PC has no record of what an earlier setup with this program wrote on this router."),
              std::string::npos)
        << View();
    WalkOnRouter({append, steps.end()});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Current(), "SetupTest\\SetupCompleted");
    bool error = false;
    const std::string after = LeftNote(error);
    EXPECT_NE(after, "") << View();
    EXPECT_FALSE(error) << View();
    EXPECT_NE(after.find(published), std::string::npos) << after;
    EXPECT_NE(m_sim->RunningConfig().find(published + "\n"), std::string::npos);
    EXPECT_NE(m_sim->StartupConfig().find(published + "\n"), std::string::npos);
}

// A router this program set up whose own file was changed outside the program: an analog port's
// number longer than a command takes. The second run's pages show it as the file has it; the run
// sends nothing of it (not cut either), saves nothing, and its page names the setting.
class TooLongTest : public SecondRunTest {};

TEST_F(TooLongTest, AValueTooLongToSendIsNamedAndNotSent)
{
    const Shape shape = FirstSetup();
    const Change unchanged{"Unchanged", [](std::vector<Step>&) {}};
    std::string file, was;
    FirstRunFile(shape, unchanged, file, was);
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::string number = "555" + std::string(297, '7');
    const std::string changed = std::regex_replace(was, std::regex("PhoneNumber2=5550102"), "PhoneNumber2=" + number);
    ASSERT_NE(changed, was);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << changed;
    const int saves = m_sim->SaveCount();
    const std::string saved = m_sim->StartupConfig();
    const size_t received = m_sim->ReceivedLines().size();

    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    WalkSeen(SecondStepsBeforeTheApply(shape, unchanged));
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Current(), kSetup);
    EXPECT_TRUE(SettleUntil([&] { return !page_view::ShownError().empty(); }));
    const std::string error = page_view::ShownError();
    EXPECT_EQ(error.substr(0, error.find_first_of("\r\n")), "A setting cannot be sent as it is.") << View();
    EXPECT_NE(error.find("Analog phone ports"), std::string::npos) << error;
    EXPECT_EQ(m_sim->SaveCount(), saves);
    EXPECT_EQ(m_sim->StartupConfig(), saved);
    const std::vector<std::string> lines = m_sim->ReceivedLines();
    for (size_t i = received; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].find("5557777777"), std::string::npos) << lines[i];
        // nothing of the setup went out: the value was found before its first line
        EXPECT_NE(lines[i].rfind("hostname", 0), 0u) << lines[i];
    }
}

// A router this program set up whose own file holds an additional command the user added with a
// value missing (two blanks where the pool's name goes). The second run takes the published server
// back; the line is found before anything but the login goes: the server still runs, nothing is
// saved, and the page names the line.
class BadAdditionalCommandTest : public SecondRun {};

TEST_F(BadAdditionalCommandTest, StopsTheRunBeforeAnythingButTheLoginGoes)
{
    const Shape shape = FirstSetup();
    const Change removed{"ServerRemoved", NoServers()};
    std::string file, was;
    FirstRunFile(shape, removed, file, was);
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::vector<std::string> published = Translations();
    ASSERT_FALSE(published.empty());
    // a file's last section ends with its identity: the commands go first
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "[Additional Qorv Commands]\r\nCmd1=configure terminal\r\nCmd2=ip dhcp pool  Spare\r\nCmd3=end\r\n\r\n"
        << was;
    const int saves = m_sim->SaveCount();

    Step start;
    UpToTheApply(shape, removed, start);
    if (HasFatalFailure())
        return;
    const size_t received = m_sim->ReceivedLines().size();
    Walk({start});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(SettleUntil([&] {
        return !page_view::ShownError().empty() && Model() && Model()->GetOutstandingRequests() == 0;
    })) << View();
    EXPECT_EQ(Current(), kSetup);
    const std::string error = page_view::ShownError();
    EXPECT_EQ(error.substr(0, error.find_first_of("\r\n")), "A setting cannot be sent as it is.") << View();
    EXPECT_NE(error.find("ip dhcp pool  Spare"), std::string::npos) << error;
    // at most the login went: nothing of the setup, no withdrawal
    const std::vector<std::string> lines = m_sim->ReceivedLines();
    const std::set<std::string> login = {"", "admin", "Branch", kPassword, "enable", kEnable, "terminal length 0"};
    for (size_t i = received; i < lines.size(); ++i)
        EXPECT_TRUE(login.count(lines[i])) << "sent before the run stopped: " << lines[i];
    for (const std::string& line : published)
        EXPECT_NE(m_sim->RunningConfig().find(line + "\n"), std::string::npos) << line;
    EXPECT_EQ(m_sim->SaveCount(), saves);
}

// A second run whose new pool the router refuses, right after the run took back the pool and the
// rule that named it: both are put back, the pool first, so that the running router translates as
// before; the page names the refused line with the router's words, and nothing is saved. Where the
// router refuses the put-back too, the page names what the running router lacks, and that it comes
// back when the router is switched off and on.
class RefusedChangeTest : public SecondRun, public ::testing::WithParamInterface<bool> {
protected:
    // The pools (each line indented under one with it) and the rules of a configuration, in any
    // order.
    static std::multiset<std::string> PoolLines(const std::string& config)
    {
        std::multiset<std::string> lines;
        std::string pool;
        for (const std::string& line : CommandLines(config)) {
            if (!pool.empty() && line.rfind(" ", 0) == 0) {
                lines.insert(pool + " |" + line);
                continue;
            }
            pool = line.rfind("ip nat pool ", 0) == 0 ? line : "";
            if (!pool.empty() || line.rfind("ip nat inside source list ", 0) == 0)
                lines.insert(line);
        }
        return lines;
    }
};

TEST_P(RefusedChangeTest, TheOldPoolAndRuleAreBackOrNamedAndThePageGivesTheRoutersWords)
{
    const bool putBackRefused = GetParam();
    const Shape shape = FirstSetup();
    const auto changed = std::find_if(Changes().begin(), Changes().end(),
                                      [](const Change& c) { return c.name == "PoolChanged"; });
    ASSERT_NE(changed, Changes().end());
    FirstRun(shape, FirstSteps(shape, *changed));
    if (HasFatalFailure() || IsSkipped())
        return;
    EndWizard();
    const std::multiset<std::string> before = PoolLines(m_sim->RunningConfig());
    const auto pool = std::find_if(before.begin(), before.end(),
                                   [](const std::string& l) { return l.rfind("ip nat pool ", 0) == 0; });
    ASSERT_NE(pool, before.end()) << m_sim->RunningConfig();
    const std::string oldPool = pool->substr(0, pool->find(" |"));
    std::string name;
    std::istringstream(oldPool.substr(std::string("ip nat pool ").size())) >> name;
    const std::string refused = "ip nat pool " + name + " ";  // the new pool's first line, then the old one's
    const std::string words = "%Pool " + name + ": address range not taken";
    const int saves = m_sim->SaveCount();

    Step start;
    UpToTheApply(shape, *changed, start);
    if (HasFatalFailure())
        return;
    const size_t received = m_sim->ReceivedLines().size();
    m_sim->RefuseAtCommand(refused, words);
    if (putBackRefused)
        m_sim->RefuseAtCommand(refused, words);
    Walk({start});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(SettleUntil([&] {
        return !page_view::ShownError().empty() && Model() && Model()->GetOutstandingRequests() == 0;
    })) << View();
    EXPECT_EQ(Current(), kSetup);
    const std::string error = page_view::ShownError();
    EXPECT_EQ(error.substr(0, error.find_first_of("\r\n")), "The router refused a command.") << View();
    const std::vector<std::string> lines = m_sim->ReceivedLines();
    const auto sent = std::find_if(lines.begin() + static_cast<long>(received), lines.end(),
                                   [&](const std::string& l) { return l.rfind(refused, 0) == 0; });
    ASSERT_NE(sent, lines.end());
    EXPECT_NE(sent->find("200.2.2.33"), std::string::npos) << *sent;
    EXPECT_NE(error.find(*sent), std::string::npos) << error;
    EXPECT_NE(error.find(words), std::string::npos) << error;
    EXPECT_EQ(m_sim->SaveCount(), saves);
    const std::multiset<std::string> after = PoolLines(m_sim->RunningConfig());
    if (!putBackRefused) {
        // the running router translates as before the run
        EXPECT_EQ(error.find("The running router lacks settings it had."), std::string::npos) << error;
        EXPECT_EQ(after, before) << m_sim->RunningConfig();
        return;
    }
    // the page names the old pool and its rule, which the running router lacks until switched off
    // and on
    EXPECT_NE(error.find("The running router lacks settings it had."), std::string::npos) << error;
    EXPECT_NE(error.find("switched off and on"), std::string::npos) << error;
    for (const std::string& line : before)
        if (line.find(" |") == std::string::npos) {
            EXPECT_NE(error.find(line), std::string::npos) << line << "\n" << error;
            EXPECT_EQ(after.count(line), 0u) << m_sim->RunningConfig();
        }
    m_sim->SwitchOffAndOn();
    EXPECT_EQ(PoolLines(m_sim->RunningConfig()), before) << m_sim->RunningConfig();
}

INSTANTIATE_TEST_SUITE_P(PutBack, RefusedChangeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Refused" : "Taken";
                         });

// A second run of the router this program set up, stopped half-way: the router refuses the
// setup's first line, or the link is lost while the router works it out. The published web
// server, unchanged, runs throughout: it is never taken back, and after the stop the router still
// holds it, running and saved.
struct HalfWay {
    std::string name;
    bool refused;  // else the link lost
};
void PrintTo(const HalfWay& row, std::ostream* out) { *out << row.name; }

class StoppedHalfWayTest : public SecondRun, public ::testing::WithParamInterface<HalfWay> {};

TEST_P(StoppedHalfWayTest, LeavesEveryPublishedServerRunning)
{
    const Shape shape = FirstSetup();
    const Change unchanged{"Unchanged", [](std::vector<Step>&) {}};
    FirstRun(shape, FirstSteps(shape, unchanged));
    if (HasFatalFailure() || IsSkipped())
        return;
    EndWizard();
    const std::vector<std::string> published = Translations();
    ASSERT_FALSE(published.empty());
    auto lacking = [&](const std::string& config) {
        std::string out;
        for (const std::string& line : published)
            if (config.find(line + "\n") == std::string::npos)
                out += line + "\n";
        return out;
    };

    Step start;
    UpToTheApply(shape, unchanged, start);
    if (HasFatalFailure())
        return;
    if (GetParam().refused)
        m_sim->AddCommand({routersim::Mode::Config}, "hostname LINE",
                          [](routersim::Context& c, const std::vector<std::string>&) { c.Invalid(1); });
    else
        m_sim->HoldAtCommand("hostname ");
    Walk({start});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Current(), kSetup);
    if (!GetParam().refused) {
        ASSERT_TRUE(SettleUntil([&] { return m_sim->Holding(); })) << View();
        EXPECT_EQ(lacking(m_sim->RunningConfig()), "") << "while the router works out the setup's first line";
        m_sim->DropHeld();
    }
    EXPECT_TRUE(SettleUntil([&] { return !page_view::ShownError().empty(); })) << View();
    EXPECT_EQ(Current(), kSetup);
    EXPECT_EQ(lacking(m_sim->RunningConfig()), "") << m_sim->RunningConfig();
    EXPECT_EQ(lacking(m_sim->StartupConfig()), "");
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedHalfWayTest,
                         ::testing::Values(HalfWay{"LineRefused", true}, HalfWay{"LinkLost", false}),
                         [](const ::testing::TestParamInfo<HalfWay>& info) { return info.param.name; });

// A router whose provider gives the ISDN connection its address: its link test finds the address,
// so no WAN address page asks for one. On a second run the provider gives none as the apply tests
// the link: the run ends on the WAN address page, which says so and offers the address typed by
// hand; the router holds the whole setup, saved as it runs. With the address typed, the run ends
// well.
class NoAddressGivenTest : public SecondRun {};

TEST_F(NoAddressGivenTest, TheRunEndsOnTheWanAddressPageThatSaysSo)
{
    Shape shape = FirstSetup();
    for (routersim::InterfaceInfo& i : shape.routerInterfaces)
        if (i.name == "BRI0")
            i.address = "200.1.1.2", i.mask = "255.255.255.0";
    // the WAN's address page, the first of that state
    shape.wan.erase(std::find_if(shape.wan.begin(), shape.wan.end(),
                                 [](const Step& s) { return s.state == "SetupLayer3\\IPD"; }));
    const Change unchanged{"Unchanged", [](std::vector<Step>&) {}};
    FirstRun(shape, FirstSteps(shape, unchanged));
    if (HasFatalFailure() || IsSkipped())
        return;
    EndWizard();

    Step start;
    UpToTheApply(shape, unchanged, start);
    if (HasFatalFailure())
        return;
    // from now on the provider gives the dialer no address: it shows one only where it is set by hand
    routersim::Simulator* sim = m_sim.get();
    m_sim->AddCommand({routersim::Mode::Privileged}, "show ip interface dialer WORD",
                      [sim](routersim::Context& c, const std::vector<std::string>& w) {
                          std::string t = "Dialer" + w[4] + " is up (spoofing), line protocol is up (spoofing)\n";
                          if (Held(sim->RunningConfig()).count("interface Dialer" + w[4] +
                                                               " | ip address 200.1.1.2 255.255.255.0"))
                              t += "  Internet address is 200.1.1.2/24\n";
                          c.Print(t);
                      });
    Walk({start});
    if (HasFatalFailure())
        return;
    // the apply has left its page and put back what its test changed
    ASSERT_TRUE(SettleUntil([&] {
        return Current() != kSetup && !(Model() && Model()->GetOutstandingRequests() > 0);
    })) << View();
    const std::string view = View();
    EXPECT_NE(view.find("== WAN IP Address and Mask =="), std::string::npos) << view;
    const std::string told = page_view::ShownError();
    EXPECT_EQ(told.substr(0, told.find_first_of("\r\n")), "No address was given to the router.") << view;
    EXPECT_NE(view.find(std::to_string(kDiscoverAddress) + " check"), std::string::npos) << view;
    EXPECT_EQ(Lines(m_sim->StartupConfig()), Lines(m_sim->RunningConfig()));

    // as the page says: the address typed by hand, and the run done again to its end
    std::vector<Step> rest = SecondSteps(shape, unchanged);
    rest.erase(rest.begin(), std::find_if(rest.begin(), rest.end(), [](const Step& s) {
                   return s.state == "SetupWAN\\AnotherWANConnectionDState";
               }));
    rest.insert(rest.begin(), Step{"SetupLayer3\\IPD", {Uncheck(kDiscoverAddress), Type(kIpAddress, "200.1.1.2"),
                                                         Type(kIpMask, "255.255.255.0")}});
    WalkOnRouter(rest);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Current(), "SetupTest\\SetupCompleted");
    EXPECT_EQ(Held(m_sim->RunningConfig()).count("interface Dialer1 | ip address 200.1.1.2 255.255.255.0"), 1u)
        << m_sim->RunningConfig();
    EXPECT_EQ(Lines(m_sim->StartupConfig()), Lines(m_sim->RunningConfig()));
}

// A router this program set up over its console, then worked on by its owner: a login banner whose
// text ends "Username:", and the program's own list 5 named by the owner's VTY lines after it. The
// second run over the console, at a console's pace, reads the whole listing: it takes back nothing
// the owner's lines name, and they stay, running and saved.
class ConsoleSecondRunTest : public SecondRun {};

TEST_F(ConsoleSecondRunTest, ALoginBannerEndingUsernameLeavesTheListTheVtyLinesName)
{
    const Shape shape = FirstSetup();
    ::RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kolvex Systems\\Kolvex Trellan\\Routers");
    std::filesystem::remove(Cwd(shape.router + ".CFG"));
    ConsoleRouter(shape);
    if (HasFatalFailure())
        return;
    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    WalkOnRouter(Steps(shape, true));
    if (HasFatalFailure())
        return;
    // list 5, written by this program: on the router and in the record of the router's file
    const std::string list = "access-list 5 permit 10.30.0.0 0.0.0.255";
    m_sim->ConfigLine("", list);
    CGUISetting* setting = nullptr;
    ASSERT_EQ(Data()->AddGUISetting((std::string(CRouterData::kWrittenLineKey) + "900").c_str(), &setting), S_OK);
    ASSERT_EQ(setting->SetValue(("|" + list).c_str()), S_OK);
    ASSERT_EQ(Data()->SaveConfigFile(nullptr), S_OK);
    EndWizard();
    for (const char* line : {"banner login ^C", "Authorised staff only.", "Username:", "^C"})
        m_sim->ConfigLine("", line);
    m_sim->ConfigLine("line vty 0 4", "access-class 5 in");
    m_sim->SaveRunningConfig();
    const std::multiset<std::string> expected = Held(m_sim->RunningConfig());
    ASSERT_TRUE(expected.count("line vty 0 4 | access-class 5 in"));
    const size_t received = m_sim->ReceivedLines().size();

    // the recorded router on its console, its pages taken as they show the first run's answers
    std::vector<Step> steps = SecondSteps(shape, {"Unchanged", [](std::vector<Step>&) {}});
    Step* way = Find(steps, "QorvConnect\\RouterConnectionType");
    ASSERT_NE(way, nullptr);
    way->actions = {endtoend::Check(kConsoleCable)};
    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    WalkOnRouter(steps);
    if (HasFatalFailure())
        return;
    const std::string running = m_sim->RunningConfig();
    EXPECT_EQ(Beside(expected, running), "") << running;
    EXPECT_EQ(Lines(m_sim->StartupConfig()), Lines(running));
    const std::vector<std::string> lines = m_sim->ReceivedLines();
    for (size_t i = received; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find("no access-list 5"), std::string::npos) << lines[i];
    CString refused;
    EXPECT_FALSE(SUCCEEDED(Model()->GetRefusedCommand(refused)) && !refused.IsEmpty()) << refused.Str();
}


// A router this program set up, then changed by its owner by hand in what the program wrote, and
// saved: an entry taken out of the web server's list (pings from the Internet stopped), a line
// taken out of the LAN's DHCP pool, the dialer's idle time (no page shows it) set longer, and the
// central router's name given by hand. A second run whose user answers the central router's name
// anew writes that answer; the rest stays as the owner left it, running and saved, named on the
// last page in a note that is no error. A third run, unchanged, does the same again.
class OwnersChangesTest : public SecondRun {
protected:
    // The owner's list: the run's list as the router holds it, made again without the entry.
    void TakeOutOfList(const std::string& list, const std::string& entry)
    {
        std::vector<std::string> entries;
        for (const std::string& line : CommandLines(m_sim->RunningConfig()))
            if (line.rfind(list + " ", 0) == 0 && line != list + " " + entry)
                entries.push_back(line);
        ASSERT_EQ(Held(m_sim->RunningConfig()).count(list + " " + entry), 1u) << m_sim->RunningConfig();
        m_sim->ConfigLine("", "no " + list);
        for (const std::string& line : entries)
            m_sim->ConfigLine("", line);
    }

    // Walks a run to its last page; the router then holds expected, running and saved, and the
    // last page names each of named in its note, which is no error, and not the central router.
    void RunAndExpect(const Shape& shape, const Change& change, const std::multiset<std::string>& expected,
                      const std::vector<std::string>& named)
    {
        MoveClock();
        ASSERT_EQ(StartWizard(), S_OK);
        WalkOnRouter(SecondSteps(shape, change));
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Current(), "SetupTest\\SetupCompleted") << View();
        const std::string running = m_sim->RunningConfig();
        EXPECT_EQ(Beside(expected, running), "") << running;
        EXPECT_EQ(Lines(m_sim->StartupConfig()), Lines(running));
        bool error = false;
        const std::string told = LeftNote(error);
        EXPECT_FALSE(error) << View();
        EXPECT_EQ(View().find("Error:"), std::string::npos) << View();
        EXPECT_EQ(told.empty(), named.empty()) << View();
        for (const std::string& line : named)
            EXPECT_NE(told.find(line), std::string::npos) << View();
        EXPECT_EQ(told.find("remote-name"), std::string::npos) << told;
        CString refused;
        EXPECT_FALSE(SUCCEEDED(Model()->GetRefusedCommand(refused)) && !refused.IsEmpty()) << refused.Str();
        EndWizard();
    }
};

TEST_F(OwnersChangesTest, WhatTheOwnerChangedStaysNamedAndWhatTheUserAnsweredAnewGoesOut)
{
    const Shape shape = FirstSetup();
    const Change unchanged{"Unchanged", [](std::vector<Step>&) {}};
    FirstRun(shape, FirstSteps(shape, unchanged));
    if (HasFatalFailure() || IsSkipped())
        return;
    EndWizard();
    ASSERT_NO_FATAL_FAILURE(TakeOutOfList("access-list 102", "permit icmp any any echo"));
    ASSERT_EQ(Held(m_sim->RunningConfig()).count("ip dhcp pool DHCPPoolLAN_0 | dns-server 200.1.1.53 200.1.1.54"), 1u);
    m_sim->ConfigLine("ip dhcp pool DHCPPoolLAN_0", "no dns-server");
    ASSERT_EQ(Held(m_sim->RunningConfig()).count("interface Dialer1 | dialer idle-timeout 300"), 1u);
    m_sim->ConfigLine("interface Dialer1", "dialer idle-timeout 600");
    m_sim->ConfigLine("interface Dialer1", "dialer remote-name hq2");
    m_sim->SaveRunningConfig();
    // the central router's new name: the connection's peer and the user it authenticates
    std::multiset<std::string> expected;
    for (const std::string& line : Held(m_sim->RunningConfig()))
        expected.insert(line == "interface Dialer1 | dialer remote-name hq2"  ? "interface Dialer1 | dialer remote-name edge"
                        : line.rfind("username central ", 0) == 0 ? "username edge " + line.substr(17)
                                                                  : line);
    ASSERT_EQ(expected.count("interface Dialer1 | dialer remote-name edge"), 1u) << m_sim->RunningConfig();
    const std::vector<std::string> named = {"access-list 102", "ip dhcp pool DHCPPoolLAN_0",
                                            "interface Dialer1: dialer idle-timeout 600"};

    RunAndExpect(shape, {"CentralRouterChanged", On(kPpp, {Type(kCentralRouter, "edge")})}, expected, named);
    if (HasFatalFailure())
        return;
    RunAndExpect(shape, unchanged, expected, named);
}

// The router's file names an additional command, which the runs send after the setup: a host
// name of the office's printer. Once it is taken out of the file, the next run leaves it on the
// router and names it.
TEST_F(OwnersChangesTest, AnAdditionalCommandTakenOutOfTheFileIsNamed)
{
    const Shape shape = FirstSetup();
    const Change unchanged{"Unchanged", [](std::vector<Step>&) {}};
    std::string file, was;
    FirstRunFile(shape, unchanged, file, was);
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::regex none("\\[Additional Qorv Commands\\]\r?\ncmd1=\r?\n");
    const std::string with = std::regex_replace(
        was, none, "[Additional Qorv Commands]\r\nCmd1=configure terminal\r\nCmd2=ip host printer 10.30.0.40\r\nCmd3=end\r\n");
    ASSERT_NE(with, was);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << with;
    const std::multiset<std::string> before = Held(m_sim->RunningConfig());
    std::multiset<std::string> expected = before;
    expected.insert("ip host printer 10.30.0.40");
    RunAndExpect(shape, unchanged, expected, {});
    if (HasFatalFailure())
        return;

    std::stringstream read;
    read << std::ifstream(file).rdbuf();
    const std::string text = std::regex_replace(read.str(), std::regex("Cmd2=ip host printer 10.30.0.40\r?\n"), "");
    ASSERT_NE(text, read.str());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    RunAndExpect(shape, unchanged, expected, {"ip host printer 10.30.0.40"});
}

INSTANTIATE_TEST_SUITE_P(EachChange, SecondRunTest, ::testing::ValuesIn(Changes()),
                         [](const ::testing::TestParamInfo<Change>& info) { return info.param.name; });

// Lines the owner adds by hand to a router this program set up, beyond what the session once
// took whole.
struct LongOwnerLines {
    std::string name;
    std::vector<std::string> lines;
};
void PrintTo(const LongOwnerLines& row, std::ostream* out) { *out << row.name; }

class OwnersLongLinesTest : public SecondRun, public ::testing::WithParamInterface<LongOwnerLines> {};

// A second run that unpublishes the server, on a router whose owner added long lines: it ends as
// an unbroken first run with the new answers, the owner's lines beside it, saved.
TEST_P(OwnersLongLinesTest, TheSecondRunEndsAsAFirstRunBesideThem)
{
    const Shape shape = FirstSetup();
    const Change& change = Changes().front();
    ASSERT_EQ(change.name, "ServerRemoved");

    std::vector<Step> fresh = FirstSteps(shape, change);
    change.apply(fresh);
    FirstRun(shape, fresh);
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::string unbroken = m_sim->RunningConfig();
    EndWizard();

    FirstRun(shape, FirstSteps(shape, change));
    if (HasFatalFailure())
        return;
    EndWizard();
    const std::multiset<std::string> before = Held(m_sim->RunningConfig());
    for (const std::string& line : GetParam().lines)
        m_sim->ConfigLine("", line);
    // the owner's lines as the router lists them
    const std::multiset<std::string> after = Held(m_sim->RunningConfig());
    std::vector<std::string> owners;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(owners));
    ASSERT_EQ(owners.size(), GetParam().lines.size());
    std::string expected = unbroken;
    for (const std::string& line : owners)
        expected += line + "\r\n";

    MoveClock();
    ASSERT_EQ(StartWizard(), S_OK);
    WalkOnRouter(SecondSteps(shape, change));
    if (HasFatalFailure())
        return;
    const std::string running = m_sim->RunningConfig();
    EXPECT_EQ(Beside(Held(expected), running), "");
    EXPECT_EQ(Lines(m_sim->StartupConfig()), Lines(running));
    CString refused;
    EXPECT_FALSE(SUCCEEDED(Model()->GetRefusedCommand(refused)) && !refused.IsEmpty()) << refused.Str();
}

INSTANTIATE_TEST_SUITE_P(Owners, OwnersLongLinesTest,
                         ::testing::Values(LongOwnerLines{"ListingOf41KB", HostLines()},
                                           LongOwnerLines{"UserNameOf600Characters", {LongUserLine()}}),
                         [](const ::testing::TestParamInfo<LongOwnerLines>& info) { return info.param.name; });

}  // namespace
}  // namespace endtoend
