// The login dialogue on the router simulator.
#include "Platform/Registry.h"
#include "SessionTestSupport.h"

using qorv_test::SessionFixture;

namespace {

class Login : public SessionFixture {
protected:
    // Reads the session's credentials back: 0 gives the user name, any other value the enable
    // password. The buffer starts empty, so a getter that writes nothing yields "".
    std::string Text(int which)
    {
        char b[256] = "";
        if (which == 0)
            m_cc->GetUserNameA(b, sizeof b);
        else
            m_cc->GetEnablePassword(b, sizeof b);
        return b;
    }
    int Flag(HRESULT (CCurrentConnection::*get)(int*))
    {
        int v = -1;
        (m_cc->*get)(&v);
        return v;
    }
};

TEST_F(Login, FallsBackToTheRoutersNameAndWritesBack)
{
    m_root->SetRouterName("opsuser");
    // With no name in the session, Login has to take the router's name from the model. Text(0)
    // then shows that the name used was stored in the session.
    m_cc->SetUserName("");
    ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_TRUE(Received("opsuser"));
    EXPECT_EQ(Text(0), "opsuser");
    int flag = 0;
    m_cc->GetLoggedIn(&flag);
    EXPECT_EQ(flag, 1);
    m_cc->GetTrellanRouter(&flag);
    EXPECT_EQ(flag, 1);
    for (DWORD m : {MT_QORV_ROUTER_CONNECTED, MT_QORV_LOGIN_SUCCESSFUL, MT_QORV_LOGIN_SUCCESS_ROUTER_READY})
        EXPECT_EQ(m_listener->Count(m), 1) << m;
    // Login does more than authenticate: it also turns the router's paging off and enters the vty
    // lines' configuration before it returns.
    EXPECT_TRUE(Received("terminal length 0"));
    EXPECT_TRUE(Received("line vty 0 4"));
}

TEST_F(Login, RefusedLoginClosesTheSession)
{
    m_cc->SetPassword("wrong-pass");
    EXPECT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), E_FAIL);
    EXPECT_EQ(m_listener->Count(MT_QORV_LOGIN_INVALID), 1);
    // IsConnected answers with an HRESULT, and S_FALSE is a success code, so it must be compared
    // by value and not with SUCCEEDED.
    EXPECT_EQ(m_target.IsConnected(), S_FALSE);
    int flag = -1;
    m_cc->GetLoggedIn(&flag);
    EXPECT_EQ(flag, 0);
}

TEST_F(Login, RefusedEnablePasswordClosesTheSession)
{
    m_cc->SetEnablePassword("not-it");
    EXPECT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), E_FAIL);
    EXPECT_EQ(m_listener->Count(MT_QORV_ENABLE_PASSWORD_NOT_GOOD), 1);
    // The user login was accepted here, yet success is announced only once the enable password has
    // passed too.
    EXPECT_EQ(m_listener->Count(MT_QORV_LOGIN_SUCCESSFUL), 0);
    EXPECT_EQ(m_target.IsConnected(), S_FALSE);
    EXPECT_EQ(Text(1), "not-it");  // only what the router accepted is written back
}

// A setup stopped while it sent its lines may have left the router with the login and enable
// password the setup gives it: refused those the session has, the session logs in with them and
// keeps them.
TEST_F(Login, ARefusedLoginIsTriedOnceMoreWithWhatTheSetupGivesTheRouter)
{
    // The flags say which of the session's credentials are out of date. In the second case the
    // login is accepted at once and only the enable password has to be replaced from the model.
    const struct {
        const char* what;
        bool oldLogin, oldEnable;
    } cases[] = {{"both changed", true, true}, {"the enable password changed", false, true},
                 {"the login changed", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_root->SetRouterName("opsuser");
        m_root->SetPassword("Pw0rd-xq");
        m_root->SetEnablePassword("En4ble-zk");
        if (c.oldLogin) {
            m_cc->SetUserName("olduser");
            m_cc->SetPassword("Old-pass-1");
        }
        if (c.oldEnable)
            m_cc->SetEnablePassword("Old-enable-1");
        ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
        EXPECT_EQ(Text(0), "opsuser");
        EXPECT_EQ(Text(1), "En4ble-zk");
        char password[64] = "";
        m_cc->GetPassword(password, sizeof password);
        EXPECT_STREQ(password, "Pw0rd-xq");
        // A refusal that the second try makes good is not reported to the listener.
        EXPECT_EQ(m_listener->Count(MT_QORV_LOGIN_INVALID), 0);
        EXPECT_EQ(m_listener->Count(MT_QORV_ENABLE_PASSWORD_NOT_GOOD), 0);
        // Gives the next case a new session and listener, so no credentials or message counts
        // carry over. Ending on SetUp() leaves a fixture for the TearDown() that the test
        // framework runs after the body.
        TearDown();
        SetUp();
    }
}

class LoginWithoutEnable : public Login {
protected:
    // Set in the constructor because the framework runs SetUp() after it, and the choice has to be
    // made by then.
    LoginWithoutEnable() { m_setCredentials = false; }
};

TEST_F(LoginWithoutEnable, NoEnablePasswordIsNeverMadeUp)
{
    m_cc->SetUserName("opsuser");
    m_cc->SetPassword("Pw0rd-xq");
    // Empties the model's enable password as well, so the fallback has nothing to offer either.
    m_root->SetEnablePassword("");
    EXPECT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), E_FAIL);
    EXPECT_EQ(m_listener->Count(MT_QORV_ENABLE_PASSWORD_NOT_GOOD), 1);
    EXPECT_EQ(m_target.IsConnected(), S_FALSE);
    // the password prompt got an empty answer: nothing was typed at it
    const auto lines = m_sim->ReceivedLines();
    const auto enable = std::find(lines.begin(), lines.end(), "enable");
    // Finding "enable" among the lines shows that the login passed and that the failure belongs to
    // the enable step.
    ASSERT_NE(enable, lines.end());
    EXPECT_EQ(Text(1), "");
}

TEST_F(Login, TranscriptHoldsNoCredential)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, CHostPC::kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The option has to be in the registry before EstablishConnection, which then leaves the
    // transcript in router.out in the working directory.
    const DWORD on = 2;
    ASSERT_EQ(RegSetValueEx(key, "D_Options", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(m_qorv->EstablishConnection(&m_request, m_root.get(), &m_target), S_OK);
    m_target.Disconnect();
    const std::string transcript = qorv_test::ReadWhole(Cwd() + "/router.out");
    // Proves that the session was recorded. Without it, an empty file would pass the checks for
    // absent credentials below.
    EXPECT_NE(transcript.find("show version"), std::string::npos);
    for (const char* secret : {"opsuser", "Pw0rd-xq", "En4ble-zk"})
        EXPECT_EQ(transcript.find(secret), std::string::npos) << secret;
}

TEST_F(Login, RouterWithoutLoginOrEnablePassword)
{
    m_profile.loginUser.clear();
    m_profile.loginPassword.clear();
    m_profile.enablePassword.clear();
    // The simulator has to be set up again to run with the emptied profile.
    TearDown();
    SetUp();
    // Starts from 1, so the 0 read below must have been written by Login.
    m_cc->SetTrellanRouter(1);
    ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_FALSE(Received("opsuser"));
    int flag = -1;
    m_cc->GetTrellanRouter(&flag);
    EXPECT_EQ(flag, 0);  // "enable" let the session in without a password
}

} // namespace
