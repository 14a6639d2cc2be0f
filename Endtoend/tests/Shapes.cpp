#include "Endtoend/tests/Shapes.h"

#include "Widgetry/RouterListCtrl.h"

namespace endtoend {

namespace {

// Control ids of the pages the runs use.
constexpr int kModel = 1045, kCard = 1046, kFirewall = 1051, kNat = 1054, kIpx = 1049;
constexpr int kSwitchType = 1002, kRemoteNumber1 = 1020;
constexpr int kPppUser = 1024, kPppPassword = 1025, kCentralRouter = 1041;
constexpr int kRouterName = 1011, kReadPassword = 1012, kEnablePassword = 1085;
constexpr int kIpAddress = 1011, kIpMask = 1012;
constexpr int kMakeCopy = 1000, kCopyName = 1002, kCommandFormat = 1006;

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
    s.model = {Pick(kModel, "HN-C"), Check(kFirewall), Check(kNat)};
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
    s.lan = {{"SetupLayer3\\IPD", {Type(kIpAddress, "192.168.1.1"), Type(kIpMask, "255.255.255.0")}}};
    s.commands = {"hostname Branch", "isdn switch-type basic-5ess", "interface bri 0", "ip inspect firewall in",
                  "ip nat inside source list 18 interface dialer 1 overload", "dialer string 5551234 class DialClass",
                  "ppp chap hostname branch", "ip address 192.168.1.1 255.255.255.0"};
    return s;
}

}  // namespace

std::vector<Shape> AllShapes() { return {IsdnToProvider()}; }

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
    steps.push_back({"SetupTest\\SaveToFile", {Check(kMakeCopy), Type(kCopyName, copyPath), Check(kCommandFormat)}});
    steps.push_back({"SetupTest\\SetupCompleted", {}, false});
    return steps;
}

}  // namespace endtoend
