// Erasing, reloading and sending a template to the router simulator (and a template to a file).
#include "Cmdengine/CommandTargetFile.h"
#include "Devstore/GUISetting.h"
#include "Devstore/Interface.h"
#include "Devstore/Service.h"
#include "Localsys/IniFile.h"
#include "RestartTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using qorv_test::SessionFixture;

namespace {

// Cancels the request when a message arrives.
class CancelOn : public CMessageTarget {
public:
    // The request is borrowed, not owned. It has to outlive this object, because a matching
    // message can call it at any moment until the destructor leaves the bus.
    CancelOn(DWORD group, DWORD message, CAsyncObject* request)
        : CMessageTarget(group, 1, 1), m_message(message), m_request(request)
    {
        // Joining comes after the initializer list, so m_message and m_request are set before the
        // first message can arrive.
        JoinBus();
    }
    // Leaving here, while the derived part is still whole, keeps the bus from calling OnMessage on
    // an object already partly destroyed.
    ~CancelOn() override { LeaveBus(); }
    long OnMessage(DWORD, DWORD message, LPARAM) override
    {
        // The shutdown runs inside message delivery, so the cancel lands at a known step of the
        // command and does not depend on timing.
        if (message == m_message)
            m_request->Shutdown();
        return 0;
    }

private:
    DWORD m_message;
    CAsyncObject* m_request;
};

class Restart : public SessionFixture {
protected:
    // gtest constructs the fixture before it calls SetUp, so these values are in the profile by
    // the time the base fixture sets up. The 60 s reload scaled by 0.001 takes about 0.06 s of
    // real time.
    Restart()
    {
        m_profile.reloadSeconds = 60;
        m_profile.timeScale = 0.001;
    }
    void SetUp() override
    {
        SessionFixture::SetUp();
        // The new group differs from the session's m_group, so whatever this listener counts was
        // not addressed to the session's group alone.
        m_other = std::make_unique<qorv_test::Listener>(CMessageTarget::NewGroup());
    }
    void TearDown() override
    {
        // The extra listener goes first, in the reverse order of SetUp, while the base fixture is
        // still whole.
        m_other.reset();
        SessionFixture::TearDown();
    }

    // As a member it is in place before the constructor body runs and lasts until after TearDown,
    // so it covers the whole test.
    qorv_test::UseRestartClock m_restartClock;
    std::unique_ptr<qorv_test::Listener> m_other;   // hears only group-0 messages of the session
};

TEST_F(Restart, ReloadLogsInAgainWhenAsked)
{
    // There is no Login beforehand: ReloadRouter opens the session itself. The last argument, 1,
    // asks for a new login after the restart.
    ASSERT_EQ(m_qorv->ReloadRouter(&m_request, m_root.get(), &m_target, 1), S_OK);
    EXPECT_EQ(m_sim->ReloadCount(), 1);
    // One connection to order the reload and a second one once the router is back.
    EXPECT_EQ(m_sim->ConnectionCount(), 2);
    EXPECT_EQ(m_target.IsConnected(), S_OK);
    EXPECT_EQ(m_listener->Count(MT_QORV_RELOAD_ROUTER_COMPLETE), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_RELOAD_ROUTER_ERROR), 0);
    // The drop caused by the reload is expected and must not be reported as a lost session.
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_DISCONNECTED), 0);
    // the two closing messages go to every group
    EXPECT_EQ(m_other->Count(MT_QORV_RELOAD_DISCONNECTING), 1);
    EXPECT_EQ(m_other->Count(MT_QORV_RELOAD_DISCONNECTED), 1);
    // The verdict stays within the session's group, unlike the two closing messages.
    EXPECT_EQ(m_other->Count(MT_QORV_RELOAD_ROUTER_COMPLETE), 0);
}

TEST_F(Restart, ReloadWithoutReconnectLeavesTheSessionClosed)
{
    // With 0 as the last argument the reload still counts as complete: the verdict is about the
    // restart, not about an open session.
    ASSERT_EQ(m_qorv->ReloadRouter(&m_request, m_root.get(), &m_target, 0), S_OK);
    EXPECT_EQ(m_sim->ReloadCount(), 1);
    EXPECT_EQ(m_target.IsConnected(), S_FALSE);
    EXPECT_EQ(m_listener->Count(MT_QORV_RELOAD_ROUTER_COMPLETE), 1);
}

TEST_F(Restart, RouterThatNeverComesBackFailsTheReconnection)
{
    // SetUp has already built a simulator from the profile, so the changed value needs a new one.
    // With -1 the router stays in its reload, as Reloading() confirms below.
    m_profile.reloadSeconds = -1;
    NewSimulator();
    // S_OK is returned even though the reconnection fails. A caller learns of the failure from the
    // error message or from IsConnected, not from the return value.
    ASSERT_EQ(m_qorv->ReloadRouter(&m_request, m_root.get(), &m_target, 1), S_OK);
    EXPECT_TRUE(m_sim->Reloading());
    EXPECT_EQ(m_listener->Count(MT_QORV_RELOAD_ROUTER_ERROR), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_RELOAD_ROUTER_COMPLETE), 0);
    EXPECT_EQ(m_target.IsConnected(), S_FALSE);
}

TEST_F(Restart, CancelDuringTheWaitSendsNoVerdict)
{
    // This message falls between the closing of the old session and the new login. The cancel
    // therefore leaves ConnectionCount at 1, and neither verdict is sent.
    CancelOn cancel(m_group, MT_QORV_RELOAD_DISCONNECTED, &m_request);
    EXPECT_EQ(m_qorv->ReloadRouter(&m_request, m_root.get(), &m_target, 1), E_ABORT);
    EXPECT_EQ(m_listener->Count(MT_QORV_RELOAD_ROUTER_COMPLETE), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_RELOAD_ROUTER_ERROR), 0);
    EXPECT_EQ(m_sim->ConnectionCount(), 1);
}

// Erasing: the router comes back factory-fresh and is found again by discovery.
class Erase : public Restart {
protected:
    void SetUp() override
    {
        Restart::SetUp();
        // Both servers start first because the ports they return go into the settings written
        // next, which have to be there before the connection is made.
        const uint16_t dns = m_sim->StartDns(), http = m_sim->StartHttp();
        WriteAdmin("DiscoveryHostName=" + m_profile.discoveryHost + "\r\nDiscoveryServer=127.0.0.1\r\nDiscoveryPort=" +
                   std::to_string(dns) + "\r\nHTTPSetupPort=" + std::to_string(http) + "\r\n");
        // the model of the old router
        ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
        // The service and the page setting are added by hand as markers. With the three interfaces
        // read from the router, Objects() gives 311 before an erase.
        CService* service = nullptr;
        ASSERT_EQ(m_root->AddService(SERVICE_DNS, &service), S_OK);
        CGUISetting* setting = nullptr;
        ASSERT_EQ(m_root->AddGUISetting("Page", &setting), S_OK);
        // Drops the messages the set-up caused, so that a count of exactly 1 in a test belongs to
        // the erase alone.
        m_listener->Clear();
    }
    // Packs three counts into one number: 3 interfaces, 1 service and 1 setting give 3 * 100 + 1 *
    // 10 + 1 = 311. The digits can be told apart only while services and settings stay below 10.
    int Objects()
    {
        int interfaces = 0, services = 0, settings = 0;
        m_root->GetNumberOfInterfaces(&interfaces);
        // SERVICE_UNKNOWN does not narrow the count: the DNS service added in SetUp is included.
        m_root->GetNumberOfServices(&services, SERVICE_UNKNOWN);
        m_root->GetNumberOfGUISettings(&settings);
        return interfaces * 100 + services * 10 + settings;
    }
};

TEST_F(Erase, ErasesReloadsForgetsAndFindsTheRouterAgain)
{
    m_cc->SetEraseConfig(1);
    ASSERT_EQ(m_qorv->EraseConfig(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_sim->EraseCount(), 1);
    EXPECT_EQ(m_sim->ReloadCount(), 1);
    // Clearing the listener does not touch the simulator's counters, so 1 also means the
    // connection made in SetUp needed no lookup.
    EXPECT_EQ(m_sim->DnsQueries(), 1);
    for (DWORD m : {MT_QORV_SETTING_FACTORY_DEFAULT, MT_QORV_RELOAD_ROUTER_COMPLETE, MT_QORV_ROUTER_DISCOVERED,
                    MT_MODEL_ROUTER_CONNECTED, MT_QORV_ERASE_CONFIG_COMPLETE})
        EXPECT_EQ(m_listener->Count(m), 1) << m;
    EXPECT_EQ(m_listener->Count(MT_QORV_ERASE_CONFIG_ERROR), 0);
    // the old service and page settings are gone; the hardware was read again
    EXPECT_EQ(Objects(), 300);
    char address[32] = "";
    m_cc->GetDesiredIPAddress(address, sizeof address);
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_EQ(m_target.IsConnected(), S_OK);
}

TEST_F(Erase, FlagClearOnlyOpensTheSessionAgain)
{
    // With the flag at 0 EraseConfig still succeeds, but it announces the no-erase message in
    // place of the completion message, and the model keeps its 311.
    m_cc->SetEraseConfig(0);
    ASSERT_EQ(m_qorv->EraseConfig(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(ReceivedCount("erase startup-config"), 0);
    EXPECT_EQ(m_sim->ReloadCount(), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_SETTING_FACTORY_DEFAULT_NO_ERASE), 1);
    EXPECT_EQ(m_listener->Count(MT_MODEL_ROUTER_CONNECTED), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_ERASE_CONFIG_COMPLETE), 0);
    EXPECT_EQ(Objects(), 311);
}

TEST_F(Erase, ModelFromAConfigurationFileKeepsItsObjects)
{
    CIniFile file((Cwd() + "/old.cfg").c_str());
    // Saving the model and reading it back turns it into one that came from a file. The count is
    // taken after the read, so it is compared with what the file produced.
    ASSERT_EQ(m_root->SaveConfigFile(&file), S_OK);
    ASSERT_EQ(m_root->ReadConfigFile(&file), S_OK);
    const int before = Objects();
    m_cc->SetEraseConfig(1);
    ASSERT_EQ(m_qorv->EraseConfig(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_sim->EraseCount(), 1);
    EXPECT_EQ(m_sim->ReloadCount(), 1);
    // The router is erased and reloaded as usual, but the model is not emptied. A model read from
    // the router would drop to 300 here.
    EXPECT_EQ(Objects(), before);
    EXPECT_EQ(m_listener->Count(MT_QORV_ERASE_CONFIG_COMPLETE), 1);
}

TEST_F(Erase, RouterThatIsNotFoundAgainIsAnEraseError)
{
    // the erased router refuses its set-up
    m_sim->SetHttpRefusal("configure", 500);
    m_cc->SetEraseConfig(1);
    EXPECT_TRUE(FAILED(m_qorv->EraseConfig(&m_request, m_root.get(), &m_target)));
    // The erase had already happened when the set-up failed, so an erase error does not mean that
    // the router still has its configuration.
    EXPECT_EQ(m_sim->EraseCount(), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_ERASE_CONFIG_ERROR), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_ERASE_CONFIG_COMPLETE), 0);
}

// A router that cannot erase its saved configuration keeps it: no reload follows, the model keeps
// the old router, the erase is an error.
TEST_F(Erase, AnEraseTheRouterDoesNotConfirmIsAnEraseError)
{
    // This handler takes the place of the simulator's own erase command. Whatever is answered to
    // the prompt, it prints the error and erases nothing, so EraseCount stays 0.
    m_sim->AddCommand({routersim::Mode::Privileged}, "erase LINE", [](routersim::Context& c, const std::vector<std::string>&) {
        c.Ask("Erasing the nvram filesystem will remove all files! Continue? [confirm]",
              [](routersim::Context& cc, const std::string&) { cc.Print("%Error erasing nvram: (I/O error)\n"); });
    });
    const int before = Objects();
    m_cc->SetEraseConfig(1);
    EXPECT_TRUE(FAILED(m_qorv->EraseConfig(&m_request, m_root.get(), &m_target)));
    EXPECT_EQ(m_sim->EraseCount(), 0);
    EXPECT_EQ(m_sim->ReloadCount(), 0);
    // The failure comes before the model is emptied, so the markers from SetUp are still there.
    EXPECT_EQ(Objects(), before);
    EXPECT_EQ(m_listener->Count(MT_QORV_ERASE_CONFIG_ERROR), 1);
    EXPECT_EQ(m_listener->Count(MT_QORV_ERASE_CONFIG_COMPLETE), 0);
}

// Templates: a generated configuration file sent line by line.
class Template : public SessionFixture {
protected:
    // Every call overwrites the same file, so a test has one template at a time. Binary mode keeps
    // the line ends as given, and the stream is closed on return, before the caller uses the path.
    std::string Write(const std::string& text)
    {
        const std::string path = Cwd() + "/generated.txt";
        std::ofstream f(path, std::ios::binary);
        f << text;
        return path;
    }
    // The hostname line serves as the marker looked for in received lines, the secret is what a
    // transcript must not show, and the indented line checks that a subcommand keeps its leading
    // space.
    static constexpr const char* kText = "hostname Tmpl\n"
                                         "enable secret Sec4et-Tmpl\n"
                                         "interface Ethernet0\n"
                                         " description LAN side\n"
                                         "!\n";
};

TEST_F(Template, ARefusedLineEndsTheSendingOutOfConfigurationModeUnsaved)
{
    ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
    const std::string path = Write("hostname Tmpl\n"
                                   "ip frobnicate 7\n"
                                   "interface Ethernet0\n"
                                   " description LAN side\n");
    // The second of four lines is refused: the first has already reached the router, the third is
    // not sent, and nothing is saved.
    EXPECT_EQ(m_qorv->SendTemplateFile(path.c_str(), &m_request, m_root.get(), &m_target), CMDTARGET_E_REFUSED);
    CString line;
    ASSERT_EQ(m_target.GetRefusedCommand(line), S_OK);
    EXPECT_EQ(std::string(line), "ip frobnicate 7");
    EXPECT_TRUE(Received("hostname Tmpl"));
    EXPECT_FALSE(Received("interface Ethernet0"));
    EXPECT_EQ(m_sim->SaveCount(), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_CONFIGURED), 0);
    // Privileged state shows that configuration mode was left after the refusal, so the session
    // can take further commands.
    QORV_STATE state = QORV_STATE_UNKNOWN;
    ASSERT_EQ(m_qorv->GetCurrentState(&state, &m_target), S_OK);
    EXPECT_EQ(state, QORV_STATE_PRIVILEGED);
}

TEST_F(Template, SentLineByLineSavedAndDeleted)
{
    ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
    // The relative name ends up in the working folder, where the transcript is read below.
    ASSERT_EQ(m_target.UseDebugFile("router.out", "router.out"), S_OK);
    const std::string path = Write(kText);
    ASSERT_EQ(m_qorv->SendTemplateFile(path.c_str(), &m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_CONFIGURED), 1);
    EXPECT_EQ(m_sim->SaveCount(), 1);
    EXPECT_NE(m_sim->StartupConfig().find("hostname Tmpl"), std::string::npos);
    EXPECT_NE(m_sim->StartupConfig().find(" description LAN side"), std::string::npos);
    EXPECT_TRUE(m_sim->CheckEnablePassword("Sec4et-Tmpl"));
    // A template sent to a router successfully is deleted, so a second send needs a new Write.
    EXPECT_FALSE(std::filesystem::exists(path));
    // The session ends before the transcript is read, so the text covers all of it.
    m_target.Disconnect();
    const std::string transcript = qorv_test::ReadWhole(Cwd() + "/router.out");
    EXPECT_NE(transcript.find("hostname Tmpl"), std::string::npos);
    // The secret reached the router, as the password check shows, yet the transcript leaves it out
    // while keeping the other lines.
    EXPECT_EQ(transcript.find("Sec4et-Tmpl"), std::string::npos);
}

// A router a discovery found runs what its opening made up: the template goes after the user's
// secrets, and without them nothing of it is sent.
TEST_F(Template, ARouterADiscoveryFoundGetsTheUsersSecretsBeforeTheTemplate)
{
    ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
    m_cc->SetDiscovered(1);
    m_root->SetRouterName("Branch");
    // The refusal comes before the first template line, with the name set but both passwords still
    // missing.
    EXPECT_EQ(m_qorv->SendTemplateFile(Write(kText).c_str(), &m_request, m_root.get(), &m_target), E_ACCESSDENIED);
    EXPECT_FALSE(Received("hostname Tmpl"));
    EXPECT_EQ(m_sim->SaveCount(), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_CONFIGURED), 0);

    m_root->SetPassword("Read-only-7");
    m_root->SetEnablePassword("Enable-7x");
    ASSERT_EQ(m_qorv->SendTemplateFile(Write(kText).c_str(), &m_request, m_root.get(), &m_target), S_OK);
    // Both searches run over this one copy, since iterators can only be compared within the same
    // vector. If the user line were missing, its iterator would be end() and the less-than check
    // would fail.
    const std::vector<std::string> lines = m_sim->ReceivedLines();
    const auto user = std::find(lines.begin(), lines.end(), "username Branch password Read-only-7");
    EXPECT_LT(user, std::find(lines.begin(), lines.end(), "hostname Tmpl"));
    EXPECT_TRUE(m_sim->CheckUserPassword("Branch", "Read-only-7"));
    EXPECT_TRUE(m_sim->CheckEnablePassword("Sec4et-Tmpl"));  // the template's own comes after
    // The pattern matches a password at the start of an indented line, so the "username Branch
    // password" line does not count. Logins go through the local user instead, as the next check
    // shows.
    EXPECT_EQ(m_sim->StartupConfig().find("\n password"), std::string::npos) << m_sim->StartupConfig();
    EXPECT_NE(m_sim->StartupConfig().find(" login local"), std::string::npos) << m_sim->StartupConfig();
}

TEST_F(Template, ToAFileTargetCopiesTheLinesOnly)
{
    m_cc->SetDesiredConnectionType(CONNECTION_C_FILE);
    CCommandTargetFile file;
    const std::string out = Cwd() + "/router.qorv";
    ASSERT_EQ(file.SetFilename(out.c_str()), S_OK);
    const std::string path = Write(kText);
    ASSERT_EQ(m_qorv->SendTemplateFile(path.c_str(), &m_request, m_root.get(), &file), S_OK);
    // The output equals the template byte for byte: no commands to enter configuration mode or to
    // save are added around it.
    EXPECT_EQ(qorv_test::ReadWhole(out), kText);
    EXPECT_EQ(file.IsConnected(), S_FALSE);
    // Unlike a send to a router, a copy to a file leaves the template where it was.
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_CONFIGURED), 1);
    EXPECT_EQ(m_sim->ConnectionCount(), 0);
}

TEST_F(Template, AFileThatCannotBePutInPlaceIsAFailure)
{
    m_cc->SetDesiredConnectionType(CONNECTION_C_FILE);
    CCommandTargetFile file;
    const std::string out = Cwd() + "/taken";
    std::filesystem::create_directory(out);  // the written file cannot take the name of a folder
    // The folder's name is accepted here; the failure shows only when the template is sent.
    ASSERT_EQ(file.SetFilename(out.c_str()), S_OK);
    const std::string path = Write(kText);
    EXPECT_EQ(m_qorv->SendTemplateFile(path.c_str(), &m_request, m_root.get(), &file), E_FAIL);
    EXPECT_EQ(file.IsConnected(), S_FALSE);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_CONFIGURED), 0);
    EXPECT_TRUE(std::filesystem::is_directory(out));
    // Starting from another value than the expected one means that a call which writes nothing
    // fails the check.
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    m_cc->GetCurrentConnectionType(&type);
    EXPECT_EQ(type, CONNECTION_C_NOT_CONNECTED);
}

TEST_F(Template, UnusableTemplateSendsNothing)
{
    // The three texts are refused for one line each, although "hostname A" alone would be valid.
    // In the inline help case the bad line is the third, so the whole file has to be checked
    // before the first line goes out.
    struct Case {
        const char* name;
        const char* path;   // null: a file with text
        const char* text;
        HRESULT expected;
    } cases[] = {
        {"empty path", "", "", E_INVALIDARG},
        {"missing file", "/nonexistent/generated.txt", "", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {"inline help", nullptr, "hostname A\ninterface Ethernet0\n description why?\n", E_INVALIDARG},
        {"command cut", nullptr, "hostname A|reload\n", E_INVALIDARG},
        {"control character", nullptr, "hostname A\x15\n", E_INVALIDARG},
    };
    ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
    for (const auto& c : cases) {
        // The test is for a null pointer, not for an empty string, so the empty path is passed on
        // as it is.
        const std::string path = c.path ? c.path : Write(c.text);
        EXPECT_EQ(m_qorv->SendTemplateFile(path.c_str(), &m_request, m_root.get(), &m_target), c.expected) << c.name;
        EXPECT_FALSE(Received("hostname A")) << c.name;
    }
    EXPECT_EQ(m_sim->SaveCount(), 0);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_CONFIGURED), 0);
}

TEST_F(Template, SaveWithoutTheRoutersOkIsAFailure)
{
    // Replaces the simulator's copy command with one that reports an error, so the save fails
    // after the template's lines have been accepted.
    m_sim->AddCommand({routersim::Mode::Privileged}, "copy LINE", [](routersim::Context& c, const std::vector<std::string>&) {
        c.Print("%Error writing nvram (No space left on device)\n");
    });
    const std::string path = Write(kText);
    EXPECT_EQ(m_qorv->SendTemplateFile(path.c_str(), &m_request, m_root.get(), &m_target), E_FAIL);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_CONFIGURED), 0);
    // The lines did reach the router, so E_FAIL here means sent but not saved, not that nothing
    // was changed.
    EXPECT_TRUE(Received("hostname Tmpl"));
}

} // namespace
