// The whole wizard as a person runs it: the real host with the root "SetupMainState", every plug-in
// of the program registered into a temporary store, both packages, the frame's buttons and the
// pages' controls used through the window layer's scripted user. A run is a table of steps: the
// state the wizard must be on, what the user does on its page, then Next.
#pragma once

#include "Hubcore/tests/IsolatedTestSupport.h"
#include "Platform/System.h"
#include "Trellan/Application.h"
#include "Trellan/HeadlessLoop.h"
#include "Window/HeadlessSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class CModel;
class CRouterData;

namespace routersim {
class Simulator;
}

namespace endtoend {

// One thing the user does on a page, by control id.
struct Action {
    enum Kind { Type, Keys, ClickKeys, Check, Uncheck, UncheckIfShown, Pick, Click } kind;
    int id;
    std::string text;  // Type, Keys, ClickKeys: the text; Pick: the entry
    int part = 0;      // ClickKeys: the box of the field clicked (1 the first)
};
inline Action Type(int id, std::string text) { return {Action::Type, id, std::move(text)}; }
// Types key by key into the control, entered as Tab enters it (its text selected).
inline Action Keys(int id, std::string text) { return {Action::Keys, id, std::move(text)}; }
// A click into box part (1 the first) of a field made of boxes (an address), then key by key.
inline Action ClickKeys(int id, int part, std::string text) { return {Action::ClickKeys, id, std::move(text), part}; }
inline Action Check(int id) { return {Action::Check, id, {}}; }
inline Action Uncheck(int id) { return {Action::Uncheck, id, {}}; }
// Unchecks a box the page shows only in some runs; nothing when the page hides it.
inline Action UncheckIfShown(int id) { return {Action::UncheckIfShown, id, {}}; }
inline Action Pick(int id, std::string entry) { return {Action::Pick, id, std::move(entry)}; }
inline Action Click(int id) { return {Action::Click, id, {}}; }

// The wizard stands on state; the user does the actions, then presses Next. A step that does not
// press Next either waits for the wizard to move on by itself (a pop-up at work) or ends the walk.
struct Step {
    enum Then { Next, Wait, Stay };
    std::string state;
    std::vector<Action> actions;
    Then then = Next;
};

// "ModelDB.txt" for the Heron models (the current folder gets it at set-up).
extern const char* const kHeronModels;

// What the program has beside it, in an isolated test's folders (root: its m_root): every plug-in of
// its list registered (and kept open in libs), its help text and the Heron models.
void PrepareProgram(const std::string& root, std::vector<void*>& libs);
// The plug-ins unregistered and closed, the host object and the help text let go.
void EndProgram(std::vector<void*>& libs);
// Does one action on the shown window; "" or the refusal.
std::string DoAction(const Action& action);

class WizardRunTest : public hub_test::IsolatedTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the host at the wizard's root; the welcome page shows.
    HRESULT StartWizard();
    // Runs what is pending: the window messages and the host's tasks; says whether anything ran.
    bool Settle();
    // Settles until done holds; the model's reports come from its workers, so this waits (napping
    // once nothing has come in for a few milliseconds) up to a hang guard: 60 s in which the router
    // (Router) took no line.
    bool SettleUntil(const std::function<bool()>& done);
    // The clock moves on with real time (the session's waits for a quiet line run on it); the
    // frame's ticks then come once a second.
    void MoveClock();
    // From now on the moving clock runs rate times as fast as real time (1: real time).
    void SetClockRate(int rate) { m_clockRate = rate; }
    void StopClock();
    // Ends the wizard as the user does (Finish): the tree and the host object go.
    void EndWizard();

    // Walks the steps; a step on the wrong state, or an action the page refuses, fails the test
    // with the page as the user sees it. A step whose Next starts a request waits until the
    // wizard leaves its state. With ENDTOEND_TRACE set, each state is written to the errors.
    void Walk(const std::vector<Step>& steps);
    // The pop-ups WalkSeen pins: the search for the router, the link test and the apply.
    static constexpr const char* kConnect = "QorvConnect\\Connect";
    static constexpr const char* kLinkTesting = "SetupWAN\\TestingConnPState";
    static constexpr const char* kApply = "SetupTest\\SetupAndTest";
    // The router the run talks to (null: none).
    virtual routersim::Simulator* Router() { return nullptr; }
    // Holds the search for the router where the test looks at it: at its login's "enable".
    virtual void HoldSearch();
    // Does what starts a search, the link test or the apply with the router holding it (the search
    // at HoldSearch's point, the link test at its first configuration, the apply at the
    // configuration's first line) until the test has seen its page, then lets it go on: the
    // machine's speed never lets a page pass unseen.
    void Seen(const std::string& state, const std::function<void()>& start);
    // Walks the steps as Walk does; each search, link test and apply is seen (Seen).
    void WalkSeen(const std::vector<Step>& steps);
    // The router's last 40 lines received, for a failure's message (all of them into the file
    // ENDTOEND_ROUTER_LINES names, when set).
    std::string LastLines();

    // Does one action on the shown window; "" or the refusal.
    std::string Do(const Action& action);
    bool Next();

    // The pages the walk went through whose Help (asked on each page the user acts on) shows no
    // text.
    const std::vector<std::string>& PagesWithoutHelp() const { return m_withoutHelp; }

    // The task list's names the run left unticked: at the end of the setup every entry and heading;
    // on the way, entries of states its steps left and headings whose entries are all such; ""
    // when each of them has its tick.
    std::string UntickedTasks(const std::vector<Step>& steps);

    std::string Current();
    // The apply has ended: the wizard left its page, or an error is shown there with no request
    // of the model's still out.
    bool ApplyEnded();
    // The shown window as the console describes it.
    std::string View();
    // The model of the family setup root (null when none).
    CModel* Model();
    CRouterData* Data();

    // Time the settling waits spent while the model had requests out (its own work).
    std::chrono::nanoseconds m_requestTime{0};

    platform::TestSystem m_system;
    platform::ScopedSystem m_useSystem{&m_system};
    window::HeadlessSession m_session;
    CHeadlessLoop m_loop;
    CTrellanApplication* m_app = nullptr;

private:
    // Presses the frame's Help on the page shown; state is noted when Help shows no text.
    void AskHelp(const std::string& state);

    std::vector<void*> m_libs;
    std::vector<std::string> m_withoutHelp;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_clockRate{1};
    std::thread m_mover;
};

// The lines of a router command file without its comment lines ("!" first).
std::vector<std::string> CommandLines(const std::string& text);

// The lines of a that b lacks ("-") and of b that a lacks ("+").
std::string Diff(const std::string& a, const std::string& b);

// Records a Heron router reached by telnet at address and port in the PC's router list, as the
// wizard records one it set up, its login user asked for.
void RecordTelnetRouter(const std::string& name, const std::string& address, uint16_t port);

// Watches a model from a thread of its own: the platform clock's time when it last had a request
// out (its start when none). That is where a run ends as the program ends it, however late a busy
// machine lets the test look at the page.
class RequestWatch {
public:
    explicit RequestWatch(CModel* model);
    ~RequestWatch();
    RequestWatch(const RequestWatch&) = delete;
    RequestWatch& operator=(const RequestWatch&) = delete;
    uint64_t LastBusyMs() const { return m_busy; }

private:
    std::atomic<uint64_t> m_busy;
    std::atomic<bool> m_stop{false};
    std::thread m_watcher;
};

}  // namespace endtoend
