// The success page's retest against the router simulator: the connection-test dialog reports
// "passed" only once the router's answers are in, and shows the problem when the line is down.
#include "Devstore/Interface.h"
#include "Devstore/ServiceSelection.h"
#include "Stageheron/tests/standins/SetupFixture.h"
#include "Stagemain/WizardArchive.h"
#include "Stageverify/GermanSuccessDlg.h"
#include "Stageverify/GermanSuccessState.h"
#include "Stageverify/TechInfoDlg.h"
#include "Stageverify/TestConnectionDlg.h"
#include "Window/Backend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the success page's dialogs against a simulated router and checks what they show and what
// reaches the disk. Router comes first, as it connects and brings the wizard to the setup-type
// step; ProviderConnection then prepares the model, and GoToSuccessPage jumps to the page. Both
// dialogs are modal, so a test queues a script before the click that opens one. The script runs
// inside the open dialog, waits for the router's answers and closes it.
constexpr const char* kSuccess = "SetupTest\\GermanSuccessState";

class RetestTest : public setup_test::SetupTest {
protected:
    // The simulator with Serial0 in the given state; a listed provider's service file.
    void Router(const std::string& serialStatus, const std::string& techSupport = {})
    {
        std::ofstream(Cwd("Country.dat")) << "Country=Germany\r\n";
        fs::create_directories(Cwd("ServiceProvider/Germany"));
        std::ofstream(Cwd("ServiceProvider/Germany/isp.cfg")) << "[Router]\r\n";
        // Static flags that an earlier test may have left set.
        CHostPC::bWrenUnListed = CHostPC::bWren_HeronUnListed = 0;
        routersim::Profile profile = setup_test::BranchProfile();
        profile.interfaces[1].status = serialStatus;
        // The protocol is up only when the status is exactly "up"; "administratively down", for
        // example, would give a protocol of "down".
        profile.interfaces[1].protocol = serialStatus == "up" ? "up" : "down";
        // Without a text of its own the profile keeps whatever it already answers to this command.
        if (!techSupport.empty())
            profile.showOutputs["show tech-support"] = techSupport;
        // The profile is complete before it is handed over, so the first answers already show the
        // wanted line state.
        UseSimulator(page_test::Family::Wren, profile);
        RightCredentials();
        SelectRouter();
        // Connecting and reading the router takes several exchanges, so this waits for the step to
        // appear and names the state reached if it does not.
        ASSERT_TRUE(SettleUntil([&] { return Current() == "SetupType\\SetupTypeSS"; })) << Current();
    }
    // The connection the setup made on the router's serial line (the second WAN interface; the
    // first, the BRI, carries none), with the test button offered.
    void ProviderConnection()
    {
        CRouterData* data = RootData();
        ASSERT_NE(data, nullptr);
        CInterface* serial = nullptr;
        ASSERT_EQ(data->GetWANInterface(1, &serial), S_OK);
        CInterface* bri = nullptr;
        // Position 0 has to be the BRI without a connection. That makes the serial line at
        // position 1 the sole one to test, so the up or down state chosen in Router decides the
        // result.
        ASSERT_EQ(data->GetWANInterface(0, &bri), S_OK);
        INTERFACE_TYPE type{};
        bri->GetType(&type);
        ASSERT_EQ(type, INTERFACE_BRI);
        int nodes = 0;
        bri->GetNumberOfLayer2Nodes(&nodes);
        ASSERT_EQ(nodes, 0);
        serial->GetNumberOfLayer2Nodes(&nodes);
        // A node is added only if reading the router gave none, so the line does not end up with a
        // second connection.
        if (nodes == 0) {
            CLayer2Node* node = nullptr;
            ASSERT_EQ(serial->AddLayer2Node(LAYER_2_HDLC, &node), S_OK);
        }
        CServiceSelection* selection = nullptr;
        ASSERT_EQ(data->GetServiceSelection(&selection), S_OK);
        selection->SetTestConnectionButtonStatus(1);
        data->SetSkipAllTests(1);
    }
    void GoToSuccessPage()
    {
        ITLState* page = State(kSuccess);
        ASSERT_NE(page, nullptr);
        // Jumps straight to the page, past the steps between. The message carries the state's
        // address, which is why null is ruled out first.
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_WIZARD_JUMP, reinterpret_cast<LPARAM>(page), 0);
        Settle();
        ASSERT_EQ(Current(), kSuccess);
    }
    CGermanSuccessDlg* SuccessPage() { return dynamic_cast<CGermanSuccessState*>(State(kSuccess))->Page(); }
    // A cast to a reference throws when the backend is of another kind, so there is no null to
    // check.
    window::HeadlessBackend& Backend() { return dynamic_cast<window::HeadlessBackend&>(window::Backend()); }
    std::string Status(CDialog& dialog)
    {
        CString text;
        dialog.GetDlgItem(CTestConnectionDlg::kStatus)->GetWindowText(text);
        return text.GetString();
    }
    // Presses Test Connection; script runs in the open dialog.
    void Retest(std::function<void(CTestConnectionDlg&)> script)
    {
        bool ran = false;
        // Queued before the click, because the click opens the dialog and does not come back until
        // the script has closed it.
        Backend().PushModalScript([&](CDialog& dialog) {
            ran = true;
            // Throws if the button opened some other dialog.
            script(dynamic_cast<CTestConnectionDlg&>(dialog));
        });
        window::ScriptedUser user;
        user.SetRoot(SuccessPage());
        ASSERT_TRUE(user.Click(CGermanSuccessDlg::kTestButton));
        Settle();
        // Without this check a click that opened nothing would pass, since the expectations inside
        // the script would not have run.
        EXPECT_TRUE(ran);
    }
};

TEST_F(RetestTest, PassedOnlyOnceTheRouterAnswered)
{
    Router("up");
    ProviderConnection();
    GoToSuccessPage();
    EXPECT_TRUE(SuccessPage()->GetDlgItem(CGermanSuccessDlg::kTestButton)->IsWindowVisible());
    Retest([&](CTestConnectionDlg& dialog) {
        // Read before anything is allowed to settle: the dialog must not report success while the
        // router has yet to answer.
        EXPECT_EQ(Status(dialog), "Testing in Progress.");
        EXPECT_FALSE(dialog.Finished());
        ASSERT_TRUE(SettleUntil([&] { return dialog.Finished(); }));
        EXPECT_EQ(Status(dialog), "Your router and connection passed all tests.");
        CString close;
        dialog.GetDlgItem(CTestConnectionDlg::kClose)->GetWindowText(close);
        // The close button changes its caption to "OK" once the tests are over.
        EXPECT_EQ(std::string(close.GetString()), "OK");
        EXPECT_FALSE(dialog.ProblemView().IsWindowVisible());
        dialog.EndDialog(IDOK);
    });
    EXPECT_EQ(dynamic_cast<CGermanSuccessState*>(State(kSuccess))->Mode(), 0);
}

TEST_F(RetestTest, ADownLineShowsTheProblemFound)
{
    Router("down");
    ProviderConnection();
    GoToSuccessPage();
    Retest([&](CTestConnectionDlg& dialog) {
        // Finished becomes true for a passed and for a failed test alike, so the status text and
        // the problem view have to tell them apart.
        ASSERT_TRUE(SettleUntil([&] { return dialog.Finished(); }));
        EXPECT_EQ(Status(dialog), "Testing Completed.");
        EXPECT_TRUE(dialog.ProblemView().IsWindowVisible());
        EXPECT_TRUE(dialog.GetDlgItem(CTestConnectionDlg::kTroubleGroup)->IsWindowVisible());
        dialog.EndDialog(IDOK);
    });
}

TEST_F(RetestTest, TheRoutersSupportOutputArrivesWithoutItsSecrets)
{
    const routersim::Profile branch = setup_test::BranchProfile();
    // The report carries the simulated router's real login and enable passwords, in the two line
    // forms whose values must be removed.
    Router("up", "------------------ show running-config ------------------\nhostname Branch\nenable password " +
                     branch.enablePassword + "\nusername " + branch.loginUser + " password 0 " +
                     branch.loginPassword + "\n");
    ProviderConnection();
    CServiceSelection* selection = nullptr;
    ASSERT_EQ(RootData()->GetServiceSelection(&selection), S_OK);
    // Set before the jump, so that the page finds the button offered when it is entered.
    selection->SetTechInfoButtonStatus(1);
    GoToSuccessPage();
    bool ran = false;
    Backend().PushModalScript([&](CDialog& dialog) {
        ran = true;
        auto& info = dynamic_cast<CTechInfoDlg&>(dialog);
        EXPECT_FALSE(info.GetDlgItem(CTechInfoDlg::kSave)->IsWindowEnabled());
        // Save is disabled until the output is in, so its becoming enabled serves as the sign of
        // arrival.
        ASSERT_TRUE(SettleUntil([&] { return info.GetDlgItem(CTechInfoDlg::kSave)->IsWindowEnabled(); }));
        const std::string text = info.GetText().GetString();
        EXPECT_NE(text.find("show running-config"), std::string::npos);
        // Just the value goes and the command stays readable: "enable password" followed by the
        // password becomes "enable password <removed>".
        EXPECT_NE(text.find("enable password <removed>"), std::string::npos);
        EXPECT_NE(text.find("password 0 <removed>"), std::string::npos);
        EXPECT_NE(text.find("Router Output file content follows"), std::string::npos);
        // Besides the marks above, the raw passwords must not turn up elsewhere in the text.
        for (const std::string& secret : {m_profile.loginPassword, m_profile.enablePassword})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
        info.EndDialog(IDOK);
    });
    window::ScriptedUser user;
    user.SetRoot(SuccessPage());
    ASSERT_TRUE(user.Click(CGermanSuccessDlg::kTechButton));
    Settle();
    EXPECT_TRUE(ran);
}

TEST_F(RetestTest, TheRoutersSecretsReachNoFileTheProgramWrites)
{
    // Secrets only the router's report holds: the enable secret's hash, type-7 passwords, a user's
    // secret.
    const std::vector<std::string> secrets = {"$1$mERr$hx5rVt7rPNoS4wqbXKX7m0", "0822455D0A16", "030752180500",
                                              "Us3r-Secr3t-Q"};
    // Each secret of the list stands once in this report, under a different command: enable
    // secret, enable password, username secret and CHAP password.
    Router("up", "------------------ show running-config ------------------\nhostname Branch\n"
                 "enable secret 5 $1$mERr$hx5rVt7rPNoS4wqbXKX7m0\nenable password 7 0822455D0A16\n"
                 "username opsuser secret Us3r-Secr3t-Q\ninterface BRI0\n ppp chap password 7 030752180500\nend\n");
    ProviderConnection();
    CServiceSelection* selection = nullptr;
    ASSERT_EQ(RootData()->GetServiceSelection(&selection), S_OK);
    selection->SetTechInfoButtonStatus(1);
    GoToSuccessPage();
    bool arrived = false;
    Backend().PushModalScript([&](CDialog& dialog) {
        auto& info = dynamic_cast<CTechInfoDlg&>(dialog);
        // The result is kept and judged after the dialog has closed; an ASSERT here would leave
        // the script before EndDialog.
        arrived = SettleUntil([&] { return info.GetDlgItem(CTechInfoDlg::kSave)->IsWindowEnabled(); });
        info.EndDialog(IDOK);
    });
    window::ScriptedUser user;
    user.SetRoot(SuccessPage());
    ASSERT_TRUE(user.Click(CGermanSuccessDlg::kTechButton));
    Settle();
    // If the report had not arrived, the search below would find no secrets and prove nothing.
    ASSERT_TRUE(arrived);

    // The model's configuration file, a copy of it and the wizard's archive.
    ASSERT_EQ(RootData()->SaveConfigFile(nullptr), S_OK);
    // Further files are written on purpose after the report has been received, so that a secret
    // kept in the model or in a page would show up in them.
    ASSERT_EQ(RootModel()->SaveToINIConfigFile(Cwd("copy.cfg").c_str()), S_OK);
    ITLState* top = nullptr;
    ASSERT_EQ(App().Machine().GetRootState(&top), S_OK);
    ASSERT_EQ(WriteWizardTree(&App().Machine(), top, 0, Cwd(kWizardArchiveFile).c_str()), S_OK);
    // Both files must exist, or the search would pass without having looked at them.
    ASSERT_TRUE(fs::exists(Cwd("copy.cfg")));
    ASSERT_TRUE(fs::exists(Cwd(kWizardArchiveFile)));

    int files = 0;
    // Every file of the test's own folder: the current folder, the registry store, the key file.
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(Cwd()).parent_path())) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        // Read as raw bytes, so that secrets inside binary files are found too.
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being read as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::string& secret : secrets)
            EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << entry.path();
    }
    // Guards against a search that passed because it met hardly any files.
    EXPECT_GT(files, 3);
}

}  // namespace
