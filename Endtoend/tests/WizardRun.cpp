/*
 * Drives the setup wizard inside the test process the way a user would, and reports what the
 * pages, the task list and the router show. PrepareProgram loads the plug-ins and lays out the
 * working files, StartWizard creates the application, and EndProgram undoes the loading once the
 * application is gone. A run goes through Walk or WalkSeen, which check the current page, carry
 * out the step's actions and press Next. After each input Settle drains the window messages and
 * the loop, while SettleUntil repeats that until a condition holds. MoveClock's thread advances
 * the manual clock meanwhile, so StopClock has to join it before the test ends.
 */
#include "Endtoend/tests/WizardRun.h"

#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Platform/Clock.h"
#include "Platform/Com.h"
#include "Platform/Resource.h"
#include "Stageheron/ITLModelOwner.h"
#include "Testing/RouterSim.h"
#include "Trellan/PageView.h"
#include "Widgetry/IPEditControl.h"
#include "Widgetry/RtfBufManList.h"
#include "Widgetry/TaskListCtrl.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Window/Help.h"
#include "Window/ListCtrl.h"
#include "Window/ScriptedUser.h"
#include "Wizcore/StateText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace endtoend {

// PrepareProgram writes this text as ModelDB.txt in the run's cwd folder. Each record is one line
// of comma-separated fields closed by a newline, and the records differ in length.
const char* const kHeronModels =
    "HN-A,Heron A,firewall,NAT,PAT,IPX,DHCP,no,no,Serial,1,1,ISDN BRI,Serial\n"
    "HN-B,Heron B,firewall,NAT,PAT,IPX,DHCP,no,no,56k DSU/CSU,1,0\n"
    "HN-C,Heron C,firewall,NAT,PAT,IPX,DHCP,no,autospid,ISDN BRI,1,1,Serial\n"
    "HN-D,Heron D,firewall,NAT,PAT,IPX,DHCP,POTS,autospid,ISDN BRI,1,0\n"
    "HN-E,Heron E,firewall,NAT,PAT,IPX,DHCP,no,no,none,2,2,ISDN BRI,Serial\n";

// A fatal assertion only leaves the function it stands in, so the base set-up's result is looked
// at by hand before the plug-ins are loaded on top of it.
void WizardRunTest::SetUp()
{
    m_system.SetSystemType(ST_WIN2000);
    IsolatedTest::SetUp();
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(PrepareProgram(m_root, m_libs));
}

// Needs root/cwd to exist and to hold no help text yet, since copy_file throws when its target is
// already there. A failed assertion returns early with the libraries opened so far in libs, where
// EndProgram finds them.
void PrepareProgram(const std::string& root, std::vector<void*>& libs)
{
    const std::string run = root + "/run";
    std::filesystem::create_directories(run);
    // The default mode of permissions replaces the bits, so group and others lose their access
    // whatever the umask had left.
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    setenv("TRELLAN_RUNTIME_DIR", run.c_str(), 1);
    // Every plug-in the program registers, in its order.
    std::ifstream list(std::string(TRELLAN_BIN_DIR) + "/trellan.plugins");
    ASSERT_TRUE(list) << "no plug-in list";
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // RTLD_NOW resolves the functions a plug-in needs at load time, so an unresolved one fails
        // here with dlerror's text and not in the middle of a run.
        void* lib = dlopen((std::string(TRELLAN_BIN_DIR) + "/" + line).c_str(), RTLD_NOW);
        ASSERT_NE(lib, nullptr) << dlerror();
        // Kept before the registration is tried, so a plug-in that refuses to register is still
        // closed by EndProgram.
        libs.push_back(lib);
        auto registerServer = reinterpret_cast<PFN_DllRegisterServer>(dlsym(lib, "DllRegisterServer"));
        ASSERT_TRUE(registerServer && SUCCEEDED(registerServer())) << line;
    }
    std::filesystem::copy_file(std::string(TRELLAN_BIN_DIR) + "/" + TRELLAN_HELP_TEXT, root + "/cwd/" + TRELLAN_HELP_TEXT);
    hub_test::WriteFile(root + "/cwd/ModelDB.txt", kHeronModels);
}

// Expects the application to be released already. The host object and the help text go first and
// the libraries last, because dlclose can unmap code that live objects still call. Clearing libs
// makes a second call find nothing to close.
void EndProgram(std::vector<void*>& libs)
{
    CRtfBufManList::RemoveRtf(TRELLAN_HELP_TEXT);
    CHostPC::ReleaseInstance();
    AfxSetResourceHandle(nullptr);
    // Last loaded, first unloaded: a plug-in goes before those that were registered ahead of it.
    for (auto it = libs.rbegin(); it != libs.rend(); ++it) {
        if (auto unregister = reinterpret_cast<PFN_DllUnregisterServer>(dlsym(*it, "DllUnregisterServer")))
            unregister();
        dlclose(*it);
    }
    libs.clear();
    unsetenv("TRELLAN_RUNTIME_DIR");
}

void WizardRunTest::TearDown()
{
    // The mover thread stops first, so the clock no longer advances under the shutdown below.
    StopClock();
    if (m_app) {
        m_app->EndTree();
        // Work that EndTree leaves in the queues runs here, while the application object still
        // exists.
        Settle();
        m_app->Release();
        m_app = nullptr;
    }
    m_session.Pump();
    EndProgram(m_libs);
    IsolatedTest::TearDown();
}

// The reference taken here is given back by TearDown or EndWizard. The result is that of Start
// alone; the queues are settled even when it failed.
HRESULT WizardRunTest::StartWizard()
{
    m_app = new CTrellanApplication(m_loop);
    m_app->AddRef();
    const HRESULT hr = m_app->Start("SetupMainState");
    Settle();
    return hr;
}

// Adding the two counts runs both queues in each round, and the first round in which neither had
// work ends the loop. The limit of 100 rounds keeps work that posts itself again from holding the
// test here. The result tells whether anything ran.
bool WizardRunTest::Settle()
{
    bool ran = false;
    for (int round = 0; round < 100; ++round) {
        if (m_session.Pump() + m_loop.RunPending() == 0)
            break;
        ran = true;
    }
    return ran;
}

// True only when done() came true. A hang ends the wait as well, so the hung flag is what tells
// the two apart at the end.
bool WizardRunTest::SettleUntil(const std::function<bool()>& done)
{
    auto last = std::chrono::steady_clock::now();
    const auto settle = [&] {
        CModel* model = Model();
        // Read before Settle, so the pass in which a request finishes still counts. If two passes
        // are 30 ms apart and the request was outstanding at the start of the second,
        // m_requestTime grows by those 30 ms.
        const bool working = model && model->GetOutstandingRequests() > 0;
        const bool ran = Settle();
        const auto now = std::chrono::steady_clock::now();
        if (working)
            m_requestTime += now - last;
        last = now;
        return ran;
    };
    // The hang guard: 60 s in which the router took no line. A run on a busy machine may take
    // longer than that while the router keeps being spoken to.
    using clock = std::chrono::steady_clock;
    routersim::Simulator* sim = Router();
    size_t taken = sim ? sim->ReceivedLines().size() : 0;
    auto lookedAt = clock::now(), quietSince = lookedAt;
    bool hung = false;
    const bool ended = hub_test::SettleUntil(
        settle,
        [&] {
            // Asked before the hang guard, so a condition met just as the 60 seconds run out is a
            // success.
            if (done())
                return true;
            const auto now = clock::now();
            // The router's lines are looked at no more than twice a second. A line noticed 50 s
            // into the wait moves the guard's end to 110 s. With no simulator quietSince never
            // moves, and the whole wait is limited to 60 s.
            if (sim && now - lookedAt >= std::chrono::milliseconds(500)) {
                lookedAt = now;
                if (const size_t n = sim->ReceivedLines().size(); n != taken) {
                    taken = n;
                    quietSince = now;
                }
            }
            hung = now - quietSince >= std::chrono::seconds(60);
            return hung;
        },
        std::chrono::minutes(20));
    return ended && !hung;
}

// Time in the program passes at m_clockRate times the real time: 10 ms at a rate of 60 advance the
// clock by 600 ms. StopClock has to come between two calls, because assigning to a std::thread
// that is still joinable terminates the process.
void WizardRunTest::MoveClock()
{
    auto clock = std::dynamic_pointer_cast<platform::ManualClock>(platform::CurrentClock());
    ASSERT_TRUE(clock) << "the headless clock";
    m_stop = false;
    m_mover = std::thread([this, clock] {
        // the time that really passed, however late a busy machine wakes this thread
        auto last = std::chrono::steady_clock::now();
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto passed =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last);
            // Moves on by the whole milliseconds counted, not to the present moment, so the rest
            // is not lost: after 10.7 ms the clock gets 10 and the 0.7 ms count in the next pass.
            last += passed;
            clock->Advance(static_cast<uint64_t>(passed.count()) * static_cast<uint64_t>(m_clockRate.load()));
        }
    });
}

// May be called again or without MoveClock: a thread that was joined or never started is not
// joinable. EndWizard followed by TearDown relies on this.
void WizardRunTest::StopClock()
{
    m_stop = true;
    if (m_mover.joinable())
        m_mover.join();
}

// Ends the application but leaves the plug-ins loaded. With m_app null, TearDown later skips its
// own shutdown of the application and goes on to unload them.
void WizardRunTest::EndWizard()
{
    StopClock();
    if (!m_app)
        return;
    m_app->EndTree();
    Settle();
    m_app->Release();
    m_app = nullptr;
    m_session.Pump();
}

std::string WizardRunTest::Do(const Action& action)
{
    const std::string error = DoAction(action);
    Settle();
    return error;
}

// An empty string means the action succeeded; otherwise the text says what could not be done.
// Nothing is settled here, which is what Do adds for a fixture.
std::string DoAction(const Action& action)
{
    std::string error;
    switch (action.kind) {
    case Action::Type:
        error = page_view::SetText(action.id, action.text);
        break;
    case Action::Keys: {
        CWnd* shown = page_view::ShownWindow();
        if (!shown || !window::ScriptedUser(shown).Replace(action.id, action.text))
            error = "cannot type into control " + std::to_string(action.id);
        break;
    }
    case Action::ClickKeys: {
        CWnd* shown = page_view::ShownWindow();
        CWnd* field = shown ? shown->GetDlgItem(action.id) : nullptr;
        // Parts count from 1, so part 1 is the control with kFirstOctetId itself and part 3 the
        // one two above it. A missing page or field leaves box null, and the test below then stops
        // before the user object is used.
        CWnd* box = field ? field->GetDlgItem(CIPEditControl::kFirstOctetId + action.part - 1) : nullptr;
        window::ScriptedUser user(shown);
        if (!box || !user.Click(box) || !user.TypeText(action.text))
            error = "cannot click into box " + std::to_string(action.part) + " of control " + std::to_string(action.id);
        break;
    }
    case Action::Check:
    case Action::Uncheck: {
        CWnd* shown = page_view::ShownWindow();
        if (!shown || !window::ScriptedUser(shown).Check(action.id, action.kind == Action::Check))
            error = "cannot set control " + std::to_string(action.id);
        break;
    }
    case Action::UncheckIfShown: {
        CWnd* shown = page_view::ShownWindow();
        CWnd* box = shown ? shown->GetDlgItem(action.id) : nullptr;
        // A box that is absent or hidden counts as success; only a visible one that cannot be
        // cleared is an error.
        if (box && box->IsWindowVisible() && !window::ScriptedUser(shown).Check(action.id, false))
            error = "cannot set control " + std::to_string(action.id);
        break;
    }
    case Action::Pick:
        error = page_view::Select(action.id, action.text);
        break;
    case Action::Click: {
        CWnd* shown = page_view::ShownWindow();
        if (!shown || !window::ScriptedUser(shown).Click(action.id))
            error = "cannot click control " + std::to_string(action.id);
        break;
    }
    }
    return error;
}

// True means that the button took the click, not that the page changed. Walk waits for the change
// separately.
bool WizardRunTest::Next()
{
    void* window = nullptr;
    if (!m_app || FAILED(m_app->get_MainWindow(&window)) || !window)
        return false;
    const bool clicked = window::ScriptedUser(static_cast<CWizardFrame*>(window)).Click(CWizardNavBar::kNext);
    Settle();
    return clicked;
}

// Each step must start on its own page, so a wrong turn is reported at the page where it shows. A
// Stay step ends after its actions, a Next step presses the button, and a Wait step presses
// nothing and relies on the page to move on by itself.
void WizardRunTest::Walk(const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        if (std::getenv("ENDTOEND_TRACE"))
            std::fprintf(stderr, "at %s\n", Current().c_str());
        ASSERT_EQ(Current(), step.state) << View();
        // A Wait page may leave at any moment, so its help is not asked.
        if (step.then != Step::Wait)
            AskHelp(step.state);
        for (const Action& action : step.actions)
            ASSERT_EQ(Do(action), "") << "on " << step.state << "\n" << View();
        if (step.then == Step::Stay)
            continue;
        if (step.then == Step::Next) {
            ASSERT_TRUE(Next()) << "Next is not usable on " << step.state << "\n" << View();
        }
        // A page that starts a request stays until the request reports.
        ASSERT_TRUE(SettleUntil([&] { return Current() != step.state; }))
            << "the wizard stays on " << step.state << "\n" << View();
    }
}

void WizardRunTest::HoldSearch()
{
    if (routersim::Simulator* sim = Router())
        sim->HoldAtCommand("enable");
}

// The hold is set before start(), since start() makes the move that opens the page. Set
// afterwards, the router could already have answered and the page be gone before it was checked.
void WizardRunTest::Seen(const std::string& state, const std::function<void()>& start)
{
    routersim::Simulator* sim = Router();
    ASSERT_NE(sim, nullptr) << "no router to hold " << state;
    if (state == kConnect)
        HoldSearch();
    else if (state == kLinkTesting)
        sim->HoldAtCommand("configure terminal");
    else
        sim->HoldAtCommand("hostname ");
    start();
    if (HasFatalFailure())
        return;
    // Ends at the hold or as soon as the page is another one; the check that follows tells which.
    // Only then is the router let go on.
    ASSERT_TRUE(SettleUntil([&] { return sim->Holding() || Current() != state; })) << View();
    ASSERT_EQ(Current(), state) << View() << "\nthe router's last lines:\n" << LastLines();
    sim->ReleaseHeld();
}

// Walks one step at a time and looks one ahead, because the hold for a page must be in place while
// the step before it is walked. A held page that stands first in steps has no such step and is
// walked plainly.
void WizardRunTest::WalkSeen(const std::vector<Step>& steps)
{
    for (size_t i = 0; i < steps.size() && !HasFatalFailure(); ++i) {
        const std::string& next = i + 1 < steps.size() ? steps[i + 1].state : std::string();
        if (next == kConnect || next == kLinkTesting || next == kApply)
            Seen(next, [&] { Walk({steps[i]}); });
        else
            Walk({steps[i]});
    }
}

// Gives the last 40 lines the router received: of 100 lines, those from index 60 on. The size is
// compared before subtracting, as the unsigned difference would wrap for a shorter list.
// ENDTOEND_ROUTER_LINES names a file that gets them all.
std::string WizardRunTest::LastLines()
{
    routersim::Simulator* sim = Router();
    if (!sim)
        return "(no router)\n";
    const std::vector<std::string> lines = sim->ReceivedLines();
    if (const char* dump = std::getenv("ENDTOEND_ROUTER_LINES")) {
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        hub_test::WriteFile(dump, all);
    }
    std::string last;
    for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i)
        last += lines[i] + "\n";
    return last;
}

void WizardRunTest::AskHelp(const std::string& state)
{
    void* window = nullptr;
    if (!m_app || FAILED(m_app->get_MainWindow(&window)) || !window)
        return;
    const std::vector<window::HelpRecord>& calls = m_session.backend.helpCalls;
    // The count before the click tells a new help call from an earlier page's. A click that opens
    // nothing leaves section empty, and the page is noted as one without help.
    const size_t before = calls.size();
    // A page whose Help button is disabled offers none.
    if (!window::ScriptedUser(static_cast<CWizardFrame*>(window)).Click(CWizardNavBar::kHelp))
        return;
    Settle();
    std::optional<window::HelpSection> section;
    if (calls.size() > before) {
        const window::HelpRecord& call = calls.back();
        section = window::FindHelpSection(call.hwnd, call.file, call.command, call.data);
    }
    if (!section || window::HelpPlainText(*section).empty())
        m_withoutHelp.push_back(state);
}

// An empty result means that no row is missing its tick. Stay steps are left out of the set
// because the run has not passed their page by that step.
std::string WizardRunTest::UntickedTasks(const std::vector<Step>& steps)
{
    std::set<std::string> left;
    for (const Step& step : steps)
        if (step.then != Step::Stay)
            left.insert(step.state);
    void* window = nullptr;
    CTaskListCtrl* list = nullptr;
    if (!m_app || FAILED(m_app->get_MainWindow(&window)) || !window ||
        FAILED(static_cast<CWizardFrame*>(window)->GetTaskListControl(&list)) || !list)
        return "(no task list)";
    std::string out;
    auto ticked = [list](HTREEITEM item) {
        // In a tree with check boxes, state image 1 is the empty box and 2 the ticked one.
        return (list->GetItemState(item, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
    };
    auto name = [list](HTREEITEM item) { return std::string(list->GetItemText(item).GetString()); };
    // A run that ended leaves every row ticked (a page it never showed has no row) and so every
    // heading; a run stopped on the way, the rows it left and the headings of only such rows.
    ITLState* current = nullptr;
    m_app->Machine().GetCurrentState(&current);
    const bool ended = current && StateNameText(current) == "SetupTest\\SetupCompleted";
    // Whether the items from first on were all passed; unticked ones are named.
    std::function<bool(HTREEITEM)> level = [&](HTREEITEM first) {
        bool all = true;
        for (HTREEITEM item = first; item; item = list->GetNextSiblingItem(item)) {
            bool passed = ended;
            // A heading counts as passed only when all rows below it were. With one of two rows
            // passed, that row must be ticked but the heading is not asked for. The recursion runs
            // before the results are combined, so later headings are still examined after one that
            // was not passed.
            if (HTREEITEM child = list->GetChildItem(item))
                passed = level(child);
            else if (!ended)
                passed = left.count(StateNameText(reinterpret_cast<ITLState*>(list->GetItemData(item)))) != 0;
            if (passed && !ticked(item))
                out += "\"" + name(item) + "\"\n";
            all = all && passed;
        }
        return all;
    };
    level(list->GetRootItem());
    return out;
}

// Applying is over when its page is left, or when an error shows and no request is outstanding. An
// error alone is not enough while the model still works on a request.
bool WizardRunTest::ApplyEnded()
{
    return Current() != kApply ||
           (!page_view::ShownError().empty() && !(Model() && Model()->GetOutstandingRequests() > 0));
}

std::string WizardRunTest::Current()
{
    ITLState* state = nullptr;
    if (!m_app)
        return "(none)";
    m_app->Machine().GetCurrentState(&state);
    return state ? StateNameText(state) : "(none)";
}

std::string WizardRunTest::View() { return page_view::Describe(Current()); }

// Null while no application runs, or when the state is not found or does not own a model. The
// reference QueryInterface gave is released before returning.
CModel* WizardRunTest::Model()
{
    ITLState* root = nullptr;
    const std::u16string name = platform::Utf8ToUtf16("HeronSetup\\HeronSState");
    if (!m_app || FAILED(m_app->Machine().FindState(name.c_str(), &root)) || !root)
        return nullptr;
    ITLModelOwner* owner = nullptr;
    CModel* model = nullptr;
    if (SUCCEEDED(root->QueryInterface(IID_ITLModelOwner, reinterpret_cast<void**>(&owner)))) {
        owner->get_Model(&model);
        owner->Release();
    }
    return model;
}

CRouterData* WizardRunTest::Data()
{
    CRouterData* data = nullptr;
    CModel* model = Model();
    return model && SUCCEEDED(model->GetRouterData(&data)) ? data : nullptr;
}

// Only a '!' in the first column drops a line, and blank lines stay, so callers filter those
// themselves. "hostname R1\r\n!\r\n\r\nend" gives "hostname R1", "" and "end".
std::vector<std::string> CommandLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '!')
            continue;
        lines.push_back(line);
    }
    return lines;
}

// The lines of a that b lacks ("-") and of b that a lacks ("+").
RequestWatch::RequestWatch(CModel* model)
    : m_busy(platform::CurrentClock()->MonotonicMs())
{
    // m_busy holds the last clock time at which a request was seen outstanding, and starts at the
    // time of construction. The thread uses both this object and the model, so the model has to
    // outlive the watch.
    m_watcher = std::thread([this, model] {
        while (!m_stop) {
            const uint64_t now = platform::CurrentClock()->MonotonicMs();
            if (model && model->GetOutstandingRequests() > 0)
                m_busy = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

RequestWatch::~RequestWatch()
{
    m_stop = true;
    m_watcher.join();
}

void RecordTelnetRouter(const std::string& name, const std::string& address, uint16_t port)
{
    CHostPC* host = nullptr;
    const _PACKAGE_INFO* package = nullptr;
    ASSERT_EQ(CHostPC::Instance(&host), S_OK);
    ASSERT_EQ(host->FindPackageEx("Heron Router", &package), S_OK);
    // Zeroed first, so copying at most one character less than each array's size leaves a
    // terminator, and a longer name or address is cut.
    _ROUTER_INFO record{};
    record.cbSize = sizeof record;
    std::strncpy(record.szName, name.c_str(), sizeof record.szName - 1);
    std::strncpy(record.szAddress, address.c_str(), sizeof record.szAddress - 1);
    record.dwConnect = 2;  // telnet
    record.dwCOMPort = 1;
    record.dwTelnetPort = port;
    record.dwUser = 1;
    record.pPackage = package;
    ASSERT_EQ(host->SaveRouter(&record, 1), S_OK);
}

// Lines are compared by presence alone, so neither order nor repetition shows: "a\nb" against
// "b\na" gives an empty result, while "a\nb" against "a\nc" gives "- b" and "+ c".
std::string Diff(const std::string& a, const std::string& b)
{
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    };
    const std::vector<std::string> la = lines(a), lb = lines(b);
    std::string out;
    for (const std::string& l : la)
        if (std::find(lb.begin(), lb.end(), l) == lb.end())
            out += "- " + l + "\n";
    for (const std::string& l : lb)
        if (std::find(la.begin(), la.end(), l) == la.end())
            out += "+ " + l + "\n";
    return out;
}

}  // namespace endtoend
