// The addresses of a leased line to a provider with an ISDN backup, in a file setup through the
// whole wizard: the backup connection's page comes without the main line's address, and an
// address in the line's network is refused there, naming that network; the LAN then takes its
// address, also after going back from the last page.
#include "Endtoend/tests/Shapes.h"
#include "Endtoend/tests/WizardRun.h"

#include "Widgetry/RouterListCtrl.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Window/ScriptedUser.h"

#include <string>
#include <vector>

namespace endtoend {
namespace {

constexpr int kModel = 1045, kCard = 1046, kOnBoard = 1001, kLeasedHdlc = 1012, kBackupYes = 1009;
constexpr int kSwitchType = 1002, kRemoteNumber1 = 1020, kPppUser = 1024, kPppPassword = 1025;
constexpr int kCentralRouter = 1041, kIpAddress = 1011, kIpMask = 1012, kAutoDiscover = 1041;
constexpr int kRouterName = 1011, kReadPassword = 1012, kEnablePassword = 1085;

class BackupAddressRunTest : public WizardRunTest {
protected:
    bool HasHelp(const std::string& words) { return View().find(words) != std::string::npos; }
};

TEST_F(BackupAddressRunTest, ADuplicateIsRefusedWhereItWasGivenAndTheLanTakesItsAddress)
{
    ASSERT_EQ(StartWizard(), S_OK);
    Walk({
        {"SplashState", {}},
        {"SelectRouterState", {Pick(CRouterListCtrl::kControlId, "Create File for Heron Router")}},
        {"SetupType\\TypeOfSetup", {}},
        {"SetupType\\QueryModel", {Pick(kModel, "HN-A"), Pick(kCard, "ISDN BRI")}},
        {"HeronSetup\\HeronSelectWANIFDState", {Check(kOnBoard)}},  // the serial port
        {"SetupWAN\\WANDestinationDState", {}},                      // a service provider
        {"SetupLayer12\\SelectEncapsulationDState", {Check(kLeasedHdlc)}},
        {"SetupLayer3\\IPD", {Type(kIpAddress, "200.1.1.2"), Type(kIpMask, "255.255.255.0")}},
        {"SetupWAN\\SelectBackupDState", {Check(kBackupYes)}},
        {"SetupLayer12\\ISDNSettingsDState", {Pick(kSwitchType, "AT&T 5ESS")}},
        {"SetupLayer12\\ISDNPhoneDState", {Type(kRemoteNumber1, "5559876")}},
        {"SetupLayer12\\PPPDState",
         {Type(kPppUser, "backup"), Type(kPppPassword, "Ppp-secret-5"), Type(kCentralRouter, "isp")}},
    });
    if (HasFatalFailure())
        return;

    // The backup's page does not come with the main line's address (it proposes discovery); one
    // typed in the line's network is refused here, naming that network.
    ASSERT_EQ(Current(), "SetupLayer3\\IPD");
    EXPECT_EQ(View().find("200.1.1.2"), std::string::npos) << View();
    Walk({{"SetupLayer3\\IPD",
           {Uncheck(kAutoDiscover), Type(kIpAddress, "200.1.1.3"), Type(kIpMask, "255.255.255.0")},
           Step::Stay}});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Next());
    ASSERT_EQ(Current(), "SetupLayer3\\IPD") << View();
    EXPECT_TRUE(HasHelp("The network overlaps another network of the router.")) << View();
    EXPECT_TRUE(HasHelp("The other network: 200.1.1.0 255.255.255.0 on Serial 0.")) << View();

    Walk({
        {"SetupLayer3\\IPD", {Type(kIpAddress, "200.1.2.2"), Type(kIpMask, "255.255.255.0")}},
        {"SetupMisc\\RouterSecurity",
         {Type(kRouterName, "Backup"), Type(kReadPassword, "Read-only-7"), Type(kEnablePassword, "Enable-7x")}},
        {"SetupLayer3\\IPD", {Type(kIpAddress, "192.168.1.1"), Type(kIpMask, "255.255.255.0")}},
        {"SetupTest\\SaveToFile", {}, Step::Stay},
    });
    if (HasFatalFailure())
        return;

    // Back from the last page: the LAN takes another address.
    void* window = nullptr;
    ASSERT_TRUE(SUCCEEDED(m_app->get_MainWindow(&window)) && window);
    ASSERT_TRUE(window::ScriptedUser(static_cast<CWizardFrame*>(window)).Click(CWizardNavBar::kBack));
    Settle();
    Walk({
        {"SetupLayer3\\IPD", {Type(kIpAddress, "192.168.2.1"), Type(kIpMask, "255.255.255.0")}},
        {"SetupTest\\SaveToFile", {}, Step::Stay},
    });
}

}  // namespace
}  // namespace endtoend
