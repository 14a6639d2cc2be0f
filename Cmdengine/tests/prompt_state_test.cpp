// The prompt states, the change of command mode, disconnecting and logging out, on the router
// simulator.
#include "Cmdengine/CommandTargetFile.h"
#include "SessionTestSupport.h"

#include <future>
#include <thread>

using qorv_test::SessionFixture;

namespace {

// These tests look at a session from both ends: State tells which mode the client sees in the
// prompt, and Typed tells what the simulated router really received.
class PromptStates : public SessionFixture {
protected:
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on with the
    // failure recorded.
    void LogIn() { ASSERT_EQ(m_qorv->Login(&m_request, m_root.get(), &m_target), S_OK); }
    // Sends straight to the target, past m_qorv, so the session object can learn of the new mode
    // only from the prompt. The caller supplies the line end.
    void Type(const char* line)
    {
        char reply[4096] = "";
        ASSERT_EQ(m_target.Send(line, reply, sizeof reply), S_OK) << line;
    }
    QORV_STATE State()
    {
        QORV_STATE s = QORV_STATE_UNKNOWN;
        EXPECT_EQ(m_qorv->GetCurrentState(&s, &m_target), S_OK);
        return s;
    }
    // The lines the router got since the last call, probes (empty lines) left out.
    std::vector<std::string> Typed()
    {
        // The simulator returns its whole history each time, so m_seen marks where the last call
        // stopped. It counts probes too: after 5 lines, 2 of them empty, the next call starts at
        // index 5, not 3.
        const auto all = m_sim->ReceivedLines();
        std::vector<std::string> typed;
        for (size_t i = m_seen; i < all.size(); ++i)
            if (!all[i].empty())
                typed.push_back(all[i]);
        m_seen = all.size();
        return typed;
    }
    size_t m_seen = 0;
};

TEST_F(PromptStates, RecognisesEveryMode)
{
    LogIn();  // leaves the session in line configuration
    EXPECT_EQ(State(), QORV_STATE_CONFIG_LINE);
    // The steps build on each other, each typed in the mode the one before left, so their order
    // matters. A sub-mode without a state of its own, such as map-class, is reported as
    // CONFIG_OTHER.
    const std::pair<const char*, QORV_STATE> steps[] = {
        {"end\r\n", QORV_STATE_PRIVILEGED},
        {"configure terminal\r\n", QORV_STATE_CONFIG},
        {"interface Ethernet0\r\n", QORV_STATE_CONFIG_IF},
        {"router rip\r\n", QORV_STATE_CONFIG_ROUTER},
        {"map-class dialer test\r\n", QORV_STATE_CONFIG_OTHER},
        {"end\r\n", QORV_STATE_PRIVILEGED},
        {"disable\r\n", QORV_STATE_USER},
    };
    for (const auto& [line, state] : steps) {
        Type(line);
        EXPECT_EQ(State(), state) << line;
    }
}

TEST_F(PromptStates, LoginPromptsAndTheirRefusal)
{
    // Connect without Login leaves the router waiting at its first prompt.
    ASSERT_EQ(m_target.Connect("127.0.0.1", m_port), S_OK);
    EXPECT_EQ(State(), QORV_STATE_USERNAME);
    // Called only to move m_seen on, so the check below sees just what GoToState sends.
    Typed();
    // nothing is typed into a login prompt
    EXPECT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_PRIVILEGED), E_FAIL);
    EXPECT_TRUE(Typed().empty());

    // a router that asks for a line password only
    routersim::Profile lineOnly = m_profile;
    // With no user name in the profile the simulator starts at the password prompt.
    lineOnly.loginUser.clear();
    routersim::Simulator sim(lineOnly);
    CCommandTargetRouter target;
    ASSERT_EQ(target.Connect("127.0.0.1", sim.StartTelnet()), S_OK);
    QORV_STATE s = QORV_STATE_UNKNOWN;
    EXPECT_EQ(m_qorv->GetCurrentState(&s, &target), S_OK);
    EXPECT_EQ(s, QORV_STATE_PASSWORD);
    target.Disconnect();
}

// LogIn leaves line configuration, so asking for CONFIG needs nothing and asking for PRIVILEGED
// needs one ^Z. From user mode the way to CONFIG goes through enable and its password.
TEST_F(PromptStates, GoToStateSendsOnlyWhatTheChangeNeeds)
{
    LogIn();
    Typed();
    EXPECT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_CONFIG), S_OK);
    EXPECT_TRUE(Typed().empty());  // a sub-mode counts as configuration mode
    EXPECT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_PRIVILEGED), S_OK);
    EXPECT_EQ(Typed(), (std::vector<std::string>{"^Z"}));
    EXPECT_EQ(State(), QORV_STATE_PRIVILEGED);
    Type("disable\r\n");
    Typed();
    EXPECT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, QORV_STATE_CONFIG), S_OK);
    EXPECT_EQ(Typed(), (std::vector<std::string>{"enable", "********", "configure terminal"}));
    EXPECT_EQ(State(), QORV_STATE_CONFIG);
    // These states are refused as targets before anything is typed.
    for (QORV_STATE other : {QORV_STATE_USER, QORV_STATE_CONFIG_IF, QORV_STATE_PASSWORD})
        EXPECT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &m_target, other), E_INVALIDARG);
    EXPECT_TRUE(Typed().empty());
}

TEST_F(PromptStates, FileTargetHasNoPrompt)
{
    const std::string path = Cwd() + "/out.qorv";
    CCommandTargetFile file;
    file.SetFilename(path.c_str());
    ASSERT_EQ(file.Connect(0), S_OK);
    // Starts as CONFIG so that UNKNOWN must have been written by the call.
    QORV_STATE s = QORV_STATE_CONFIG;
    EXPECT_EQ(m_qorv->GetCurrentState(&s, &file), S_OK);
    EXPECT_EQ(s, QORV_STATE_UNKNOWN);
    // For a file GoToState succeeds without writing, so the same calls work for both targets and
    // the file holds no mode commands.
    EXPECT_EQ(m_qorv->GoToState(&m_request, m_root.get(), &file, QORV_STATE_CONFIG), S_OK);
    // Disconnected before reading, so that anything written would be in the file by then.
    file.Disconnect();
    EXPECT_EQ(qorv_test::ReadWhole(path), "");
}

TEST_F(PromptStates, DisconnectLeavesThePromptAndReports)
{
    LogIn();
    // Leaves configuration mode first, so that "exit" is the only line Disconnect has to send.
    Type("end\r\n");
    Typed();
    ASSERT_EQ(m_qorv->Disconnect(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_EQ(Typed(), (std::vector<std::string>{"exit"}));
    // S_FALSE is a success code, so SUCCEEDED would not tell a closed connection from an open one.
    EXPECT_EQ(m_target.IsConnected(), S_FALSE);
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_DISCONNECTED), 1);
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    m_cc->GetCurrentConnectionType(&type);
    EXPECT_EQ(type, CONNECTION_C_NOT_CONNECTED);

    // quiet: no prompt probe, no exit, no message
    LogIn();
    Typed();
    // Drops the message of the first disconnect, so the count of 0 below is about the quiet one
    // alone.
    m_listener->Clear();
    m_qorv->SetQuietClose(1);
    ASSERT_EQ(m_qorv->Disconnect(&m_request, m_root.get(), &m_target), S_OK);
    m_qorv->SetQuietClose(0);
    EXPECT_TRUE(Typed().empty());
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_DISCONNECTED), 0);
}

// A monitor's requests share one session object: another request's quiet close (or opening)
// on its own thread must not silence the loss of this one's session.
TEST_F(PromptStates, AQuietCloseOnAnotherThreadLeavesThisDisconnectTold)
{
    LogIn();
    Typed();
    // The first promise holds this thread until quiet is switched on; the second holds the other
    // thread until Disconnect has returned. Quiet is thus on there during the whole call.
    std::promise<void> set, done;
    std::thread other([&] {
        m_qorv->SetQuietClose(1);
        set.set_value();
        done.get_future().wait();
        m_qorv->SetQuietClose(0);
    });
    set.get_future().wait();
    // The result is kept and asserted only after the join. An ASSERT here would leave the test
    // with the thread still joinable, and its destructor would end the whole process.
    const HRESULT hr = m_qorv->Disconnect(&m_request, m_root.get(), &m_target);
    done.set_value();
    other.join();
    ASSERT_EQ(hr, S_OK);
    EXPECT_FALSE(Typed().empty());
    EXPECT_EQ(m_listener->Count(MT_QORV_ROUTER_DISCONNECTED), 1);
}

TEST_F(PromptStates, LogoutOnTelnetSendsNothing)
{
    LogIn();
    Typed();
    // Both overloads, with and without the request, succeed on Telnet without typing a line.
    EXPECT_EQ(m_qorv->Logout(m_root.get(), &m_target), S_OK);
    EXPECT_EQ(m_qorv->Logout(&m_request, m_root.get(), &m_target), S_OK);
    EXPECT_TRUE(Typed().empty());
    EXPECT_EQ(m_qorv->Logout(nullptr, &m_target), E_POINTER);
    CQorv* made = nullptr;
    EXPECT_EQ(CQorvClassFactory::GetQorv(m_group, nullptr), E_POINTER);
    // GetQorv makes a new object that the caller must delete.
    ASSERT_EQ(CQorvClassFactory::GetQorv(m_group, &made), S_OK);
    EXPECT_EQ(made->GetGroup(), m_group);
    delete made;
}

} // namespace
