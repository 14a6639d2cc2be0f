/*
 * Builds the scripts for whole wizard runs. A Shape holds what one run enters, as page lists for
 * the WAN and LAN sides, and the configuration lines expected from it; FileSteps and RouterSteps
 * put the common opening, security and closing pages around those lists. RouterShapes starts from
 * the file shapes and edits their page lists to fit a connected router, so a change to a file
 * shape reaches its router run too. Steps stand in the order the wizard shows its pages, and one
 * state name can occur more than once, which matters wherever a step is looked up by name.
 */
#include "Endtoend/tests/Shapes.h"

#include "Widgetry/RouterListCtrl.h"

namespace endtoend {

namespace {

// Control ids of the pages the runs use.
constexpr int kModel = 1045, kCard = 1046, kFirewall = 1051, kNat = 1054, kIpx = 1049;
// Ids are unique within a page only, so equal values here are no mistake: 1011 is the router name,
// the IP address or the IPX number, depending on the page that is showing.
constexpr int kSwitchType = 1002, kRemoteNumber1 = 1020;
constexpr int kPppUser = 1024, kPppPassword = 1025, kCentralRouter = 1041;
constexpr int kRouterName = 1011, kReadPassword = 1012, kEnablePassword = 1085;
constexpr int kIpAddress = 1011, kIpMask = 1012, kAutoDiscover = 1041;
constexpr int kCorporate = 1002, kIpxService = 1010, kLeasedPpp = 1013, kFrameRelay = 1010, kDlci = 1028;
constexpr int kIpxNumber = 1011, kBackupYes = 1009;
constexpr int kSetupAndTest = 1040, kOnBoard = 1001, kConsoleCable = 1014, kLeasedHdlc = 1012;
constexpr int kMakeCopy = 1000, kCopyName = 1002, kCommandFormat = 1006;

// Stands between the WAN and LAN pages in both kinds of run. The name typed here comes back as the
// hostname line, so a shape's router and its expected commands have to agree.
Step Security(const std::string& router)
{
    return {"SetupMisc\\RouterSecurity",
            {Type(kRouterName, router), Type(kReadPassword, "Read-only-7"), Type(kEnablePassword, "Enable-7x")}};
}

Shape IsdnToProvider()
{
    Shape s;
    s.name = "IsdnToProviderWithNatAndFirewall";
    s.router = "Branch";
    // The firewall and NAT ticks go together with the InetSrvD and NATPoolD pages below; the
    // shapes without these ticks have neither page.
    s.model = {Pick(kModel, "HN-C"), Check(kFirewall), Check(kNat)};
    // A step with no actions leaves the page as the wizard proposes it, so these runs depend on
    // the proposals named in the remarks beside them.
    s.wan = {
        {"HeronSetup\\HeronSelectWANIFDState", {}},  // the on-board ISDN port
        {"SetupWAN\\WANDestinationDState", {}},       // a service provider
        {"SetupLayer12\\ISDNSettingsDState", {Pick(kSwitchType, "AT&T 5ESS")}},
        {"SetupLayer12\\ISDNPhoneDState", {Type(kRemoteNumber1, "5551234")}},
        {"SetupLayer12\\PPPDState",
         {Type(kPppUser, "branch"), Type(kPppPassword, "Ppp-secret-1"), Type(kCentralRouter, "central")}},
        {"SetupLayer3\\NATPoolD", {}},                  // no addresses of its own: the port's address
        {"SetupLayer3\\IPD", {}},                       // the provider gives the address
        {"SetupWAN\\AnotherWANConnectionDState", {}},  // no other connection
        {"SetupFirewall\\InetSrvD", {}},               // no published server
    };
    // The same page state as the WAN side's address page. The LAN pages are a list of their own so
    // that the security page can be placed between the two.
    s.lan = {{"SetupLayer3\\IPD", {Type(kIpAddress, "192.168.1.1"), Type(kIpMask, "255.255.255.0")}}};
    // These follow from the entries above: "AT&T 5ESS" gives basic-5ess, remote number 5551234 the
    // dialer string, and user "branch" the chap hostname.
    s.commands = {"hostname Branch", "isdn switch-type basic-5ess", "interface bri 0", "ip inspect firewall in",
                  "ip nat inside source list 18 interface dialer 1 overload", "dialer string 5551234 class DialClass",
                  "ppp chap hostname branch", "ip address 192.168.1.1 255.255.255.0"};
    return s;
}

Shape SerialPppToCorporateWithIpx()
{
    Shape s;
    s.name = "SerialPppToCorporateWithIpx";
    s.router = "Office";
    // Ticking IPX brings a network number page after the IP page on both sides, C0FFEE01 for the
    // link and BEEF for the LAN.
    s.model = {Pick(kModel, "HN-A"), Check(kIpx)};
    s.wan = {
        {"HeronSetup\\HeronSelectWANIFDState", {}},  // the on-board serial port
        {"SetupWAN\\WANDestinationDState", {Check(kCorporate)}},
        {"SetupLayer3\\SelectWANServicesDState", {Check(kIpxService)}},
        {"SetupLayer3\\RCNTypeState", {}},  // an existing corporate network
        {"SetupLayer12\\SelectEncapsulationDState", {Check(kLeasedPpp)}},
        {"SetupLayer12\\PPPDState",
         {Type(kPppUser, "office"), Type(kPppPassword, "Ppp-secret-2"), Type(kCentralRouter, "hq")}},
        {"SetupLayer3\\IPD", {Type(kIpAddress, "10.1.1.2"), Type(kIpMask, "255.255.255.252")}},
        {"SetupLayer3\\IPXD", {Type(kIpxNumber, "C0FFEE01")}},
        {"SetupWAN\\SelectBackupDState", {}},         // no backup
        {"SetupWAN\\AnotherWANConnectionDState", {}},
    };
    s.lan = {{"SetupLayer3\\IPD", {Type(kIpAddress, "10.20.0.1"), Type(kIpMask, "255.255.255.0")}},
             {"SetupLayer3\\IPXD", {Type(kIpxNumber, "BEEF")}}};
    // The encapsulation and the chap hostname come from the leased PPP choice and its user name;
    // "ipx routing" comes from the IPX tick.
    s.commands = {"hostname Office", "interface serial 0", "encapsulation ppp", "ppp chap hostname office",
                  "ip address 10.1.1.2 255.255.255.252", "ipx routing", "ipx network C0FFEE01",
                  "ip address 10.20.0.1 255.255.255.0"};
    return s;
}

Shape FrameRelayToCorporate()
{
    Shape s;
    s.name = "FrameRelayToCorporate";
    s.router = "Frame";
    s.model = {Pick(kModel, "HN-B")};
    // Begins at the destination page, with no port to choose first, and has no backup page either.
    s.wan = {
        {"SetupWAN\\WANDestinationDState", {Check(kCorporate)}},
        {"SetupLayer3\\RCNTypeState", {}},
        {"SetupLayer12\\SelectEncapsulationDState", {Check(kFrameRelay)}},
        {"SetupLayer12\\FrameRelayDState", {Type(kDlci, "102")}},
        {"SetupLayer3\\IPD", {Type(kIpAddress, "10.9.9.2"), Type(kIpMask, "255.255.255.0")}},
        {"SetupWAN\\AnotherWANConnectionDState", {}},
    };
    s.lan = {{"SetupLayer3\\IPD", {Type(kIpAddress, "10.30.0.1"), Type(kIpMask, "255.255.255.0")}}};
    // The bare 102 is the DLCI typed on the frame relay page.
    s.commands = {"hostname Frame", "encapsulation frame-relay", "102", "ip address 10.9.9.2 255.255.255.0",
                  "ip address 10.30.0.1 255.255.255.0"};
    return s;
}

// A leased HDLC line to the corporate network, with the ISDN card standing in when it fails.
Shape LeasedLineWithIsdnBackup()
{
    Shape s;
    s.name = "LeasedLineWithIsdnBackup";
    s.router = "Backup";
    // The card supplies the second WAN port, so the port page below has a real choice to make and
    // the ISDN line can serve as backup.
    s.model = {Pick(kModel, "HN-A"), Pick(kCard, "ISDN BRI")};
    // The address page occurs twice here, first for the leased line and then for its backup, so a
    // search by that state name finds the leased line's. With both ports taken, no page asks for
    // another connection.
    s.wan = {
        {"HeronSetup\\HeronSelectWANIFDState", {Check(kOnBoard)}},  // the serial port
        {"SetupWAN\\WANDestinationDState", {Check(kCorporate)}},
        {"SetupLayer3\\RCNTypeState", {}},
        {"SetupLayer12\\SelectEncapsulationDState", {Check(kLeasedHdlc)}},
        {"SetupLayer3\\IPD", {Type(kIpAddress, "10.1.1.2"), Type(kIpMask, "255.255.255.252")}},
        {"SetupWAN\\SelectBackupDState", {Check(kBackupYes)}},
        {"SetupLayer12\\ISDNSettingsDState", {Pick(kSwitchType, "AT&T 5ESS")}},
        {"SetupLayer12\\ISDNPhoneDState", {Type(kRemoteNumber1, "5559876")}},
        {"SetupLayer12\\PPPDState",
         {Type(kPppUser, "backup"), Type(kPppPassword, "Ppp-secret-3"), Type(kCentralRouter, "hq")}},
        // in a file run the backup's page proposes discovery for its own address
        {"SetupLayer3\\IPD", {UncheckIfShown(kAutoDiscover), Type(kIpAddress, "10.1.2.2"), Type(kIpMask, "255.255.255.252")}},
    };
    s.lan = {{"SetupLayer3\\IPD", {Type(kIpAddress, "10.40.0.1"), Type(kIpMask, "255.255.255.0")}}};
    // Covers both links: the serial port with its HDLC and backup lines, and the dialled line with
    // its own number and address.
    s.commands = {"hostname Backup", "interface serial 0", "encapsulation hdlc", "backup interface",
                  "dialer string 5559876", "ip address 10.1.2.2 255.255.255.252",
                  "ip address 10.40.0.1 255.255.255.0"};
    return s;
}

}  // namespace

// Kept out of AllShapes, with no expected commands set. The constants inside hide those of the
// same name above and give this shape its own set.
Shape FirewallWithServers()
{
    constexpr int kModel = 1045, kFirewall = 1051, kNat = 1054, kLeasedPpp = 1013;
    constexpr int kPppUser = 1024, kPppPassword = 1025, kCentralRouter = 1041;
    constexpr int kRange = 1001, kFirst = 1017, kLast = 1018, kIpAddress = 1011, kIpMask = 1012;
    // One id serves three pages: the tick for a web server, then its public address, then its LAN
    // address.
    constexpr int kPublish = 1039, kWebServer = 1042;
    Shape s;
    s.name = "FirewallWithPublishedServer";
    s.router = "Shop";
    s.model = {Pick(kModel, "HN-A"), Check(kFirewall), Check(kNat)};
    s.wan = {
        {"HeronSetup\\HeronSelectWANIFDState", {}},  // the on-board serial port
        {"SetupWAN\\WANDestinationDState", {}},       // a service provider
        {"SetupLayer12\\SelectEncapsulationDState", {Check(kLeasedPpp)}},
        {"SetupLayer12\\PPPDState",
         {Type(kPppUser, "shop"), Type(kPppPassword, "Ppp-secret-4"), Type(kCentralRouter, "isp")}},
        {"SetupLayer3\\NATPoolD", {Click(kRange), Type(kFirst, "200.2.2.16"), Type(kLast, "200.2.2.30")}},
        {"SetupLayer3\\IPD", {Type(kIpAddress, "200.1.1.2"), Type(kIpMask, "255.255.255.0")}},
        {"SetupWAN\\SelectBackupDState", {}},  // no backup
        {"SetupWAN\\AnotherWANConnectionDState", {}},
        {"SetupFirewall\\InetSrvD", {Click(kPublish)}},
        {"SetupFirewall\\InetSrvTypeD", {Check(kWebServer)}},
        {"SetupFirewall\\InetSrvISPAddrsD", {Type(kWebServer, "200.2.2.20")}},  // inside the provider's range
        {"SetupFirewall\\InetSrvLANPromptD", {Type(kWebServer, "192.168.7.20")}},
    };
    s.lan = {{"SetupLayer3\\IPD", {Type(kIpAddress, "192.168.7.1"), Type(kIpMask, "255.255.255.0")}}};
    return s;
}

// Callers pick shapes by index, so the order matters; RouterShapes returns its variants in the
// same order.
std::vector<Shape> AllShapes()
{
    return {IsdnToProvider(), SerialPppToCorporateWithIpx(), FrameRelayToCorporate(), LeasedLineWithIsdnBackup()};
}

// With no router to ask, the model is entered by hand, so shape.model is used here and not in
// RouterSteps.
std::vector<Step> FileSteps(const Shape& shape, const std::string& copyPath)
{
    std::vector<Step> steps = {
        {"SplashState", {}},
        {"SelectRouterState", {Pick(CRouterListCtrl::kControlId, "Create File for Heron Router")}},
        {"SetupType\\TypeOfSetup", {}},
        {"SetupType\\QueryModel", shape.model},
    };
    steps.insert(steps.end(), shape.wan.begin(), shape.wan.end());
    steps.push_back(Security(shape.router));
    steps.insert(steps.end(), shape.lan.begin(), shape.lan.end());
    // Asks for a copy at copyPath in command format, which leaves the finished configuration where
    // the caller can read it.
    steps.push_back({"SetupTest\\SaveToFile", {Check(kMakeCopy), Type(kCopyName, copyPath), Check(kCommandFormat)}});
    steps.push_back({"SetupTest\\SetupCompleted", {}, Step::Stay});
    return steps;
}

namespace {

// The WAN connection test that a connected router's link pages start.
const Step kLinkTest{"SetupWAN\\TestingConnPState", {}, Step::Wait};

// Inserts after the first step with that state and returns at once, since the insertion may
// invalidate the iterator. An unknown state is a test failure, so a renamed page cannot drop a
// step unnoticed.
void After(std::vector<Step>& steps, const std::string& state, const Step& step)
{
    for (auto it = steps.begin(); it != steps.end(); ++it)
        if (it->state == state) {
            steps.insert(it + 1, step);
            return;
        }
    ADD_FAILURE() << "no step " << state;
}

// Removes the first match only and stops there, as the erased iterator must not be advanced.
void Without(std::vector<Step>& steps, const std::string& state)
{
    for (auto it = steps.begin(); it != steps.end(); ++it)
        if (it->state == state) {
            steps.erase(it);
            return;
        }
    ADD_FAILURE() << "no step " << state;
}

}  // namespace

std::vector<Shape> RouterShapes()
{
    // What the simulated router reports about its ports. Only the Ethernet port has an address;
    // the WAN ports start without one.
    const routersim::InterfaceInfo ethernet{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"};
    const routersim::InterfaceInfo serial{"Serial0", "Low-speed serial(sync/async)", "up", "up", "", ""};
    const routersim::InterfaceInfo dsu{"Serial0", "WIC 56k DSU/CSU", "up", "up", "", ""};
    const routersim::InterfaceInfo bri{"BRI0", "BRI with S/T interface", "up", "up", "", ""};

    // A copy of the file shape, so the edits below do not touch what AllShapes returns.
    Shape isdn = IsdnToProvider();
    isdn.routerModel = "HN-C";
    isdn.routerInterfaces = {ethernet, bri};
    isdn.wan.erase(isdn.wan.begin());  // one WAN port: nothing to choose
    // The router has analog phone ports: their numbers come first (none here).
    isdn.phonePorts = true;
    // Position matters: with the port page erased, the destination page is first, so begin() + 1
    // puts this page right before the ISDN settings. Without the erase it would land one page too
    // early.
    isdn.wan.insert(isdn.wan.begin() + 1, Step{"SetupLayer12\\POTSDState", {}});
    After(isdn.wan, "SetupLayer12\\PPPDState", kLinkTest);
    // A connected router's port takes the address the provider gave.
    for (Step& step : isdn.wan)
        if (step.state == "SetupLayer3\\IPD")
            step.actions = {Type(kIpAddress, "200.1.1.2"), Type(kIpMask, "255.255.255.0")};
    // Lines to look for in the running configuration, where commands that belong to an interface
    // or another block are indented by one space; hence the leading blanks that the commands list
    // does not have.
    isdn.running = {"hostname Branch", "isdn switch-type basic-5ess",
                    "ip nat inside source list 18 interface dialer 1 overload", " ip address 200.1.1.2 255.255.255.0",
                    " dialer string 5551234 class DialClass", " ip address 192.168.1.1 255.255.255.0"};

    Shape ppp = SerialPppToCorporateWithIpx();
    ppp.routerModel = "HN-A";
    ppp.routerInterfaces = {ethernet, serial};
    // Ethernet and one serial port: a single WAN port leaves nothing to choose.
    Without(ppp.wan, "HeronSetup\\HeronSelectWANIFDState");
    After(ppp.wan, "SetupLayer12\\PPPDState", kLinkTest);
    Without(ppp.wan, "SetupWAN\\SelectBackupDState");  // no ISDN port to stand in
    Without(ppp.wan, "SetupWAN\\AnotherWANConnectionDState");  // and no port left
    ppp.running = {"hostname Office", " encapsulation ppp", "ipx routing", " ip address 10.1.1.2 255.255.255.252",
                   " ip address 10.20.0.1 255.255.255.0"};

    Shape frame = FrameRelayToCorporate();
    frame.routerModel = "HN-B";
    frame.routerInterfaces = {ethernet, dsu};
    // Frame relay has no PPP page, so the link test follows the page with the DLCI.
    After(frame.wan, "SetupLayer12\\FrameRelayDState", kLinkTest);
    // The router can route IPX: the protocols of the link are asked (IP alone here).
    After(frame.wan, "SetupWAN\\WANDestinationDState", Step{"SetupLayer3\\SelectWANServicesDState", {}});
    frame.running = {"hostname Frame", " encapsulation frame-relay", " ip address 10.9.9.2 255.255.255.0",
                     " ip address 10.30.0.1 255.255.255.0"};

    Shape backup = LeasedLineWithIsdnBackup();
    backup.routerModel = "HN-A";
    // Two WAN ports this time, serial and BRI, so the page that chooses between them stays in the
    // list.
    backup.routerInterfaces = {ethernet, serial, bri};
    After(backup.wan, "SetupWAN\\WANDestinationDState", Step{"SetupLayer3\\SelectWANServicesDState", {}});
    // HDLC needs no further link settings, so the first link is tested right after the
    // encapsulation is chosen.
    After(backup.wan, "SetupLayer12\\SelectEncapsulationDState", kLinkTest);
    // The router's ISDN port asks its own numbers first (none here).
    After(backup.wan, "SetupWAN\\SelectBackupDState", Step{"SetupLayer12\\LDNDState", {}});
    // The second link test, for the ISDN backup. The PPP page occurs once in this shape, so the
    // first match is the backup's.
    After(backup.wan, "SetupLayer12\\PPPDState", kLinkTest);
    backup.running = {"hostname Backup", "backup interface", " encapsulation hdlc", " ip address 10.1.1.2 255.255.255.252",
                      " dialer string 5559876", " ip address 10.40.0.1 255.255.255.0"};
    return {isdn, ppp, frame, backup};
}

// The connected counterpart of FileSteps. The model pages are left out because the router itself
// is connected before the WAN pages, and console decides only what is ticked on the connection
// page.
std::vector<Step> RouterSteps(const Shape& shape, bool console)
{
    std::vector<Action> way;
    // Without this tick the page keeps its proposal, the network.
    if (console)
        way.push_back(Check(kConsoleCable));
    std::vector<Step> steps = {
        {"SplashState", {}},
        {"SelectRouterState", {Pick(CRouterListCtrl::kControlId, "Add a New Heron Router")}},
        {"QorvConnect\\RouterConnectionType", way},  // the network, or the console cable
        {"QorvConnect\\Connect", {}, Step::Wait},
        {"SetupType\\TypeOfSetup", {}},
    };
    steps.insert(steps.end(), shape.wan.begin(), shape.wan.end());
    steps.push_back(Security(shape.router));
    steps.insert(steps.end(), shape.lan.begin(), shape.lan.end());
    // Pages that start work on the router are marked Wait, as the connection page and the link
    // tests are, because they finish in their own time and not on an entry.
    steps.push_back({"SetupTest\\StartSetup", {Click(kSetupAndTest)}, Step::Wait});
    steps.push_back({"SetupTest\\SetupAndTest", {}, Step::Wait});
    // Passed without entries: unlike the file run, no copy is asked for.
    steps.push_back({"SetupTest\\SaveToFile", {}});
    steps.push_back({"SetupTest\\StartMonitor", {}});  // later
    steps.push_back({"SetupTest\\SetupCompleted", {}, Step::Stay});
    return steps;
}

}  // namespace endtoend
