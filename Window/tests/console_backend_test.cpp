// The console backend: what asks the user prints its question and waits for the answer the user
// types (here each typed answer is a step the host runs while it waits); when the input ends first,
// it is closed as its close box would close it, and that is said.
#include "WindowTest.h"

#include "Window/App.h"
#include "Window/ConsoleBackend.h"
#include "Window/Help.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// Puts a console backend in place of the session's own. Its host hooks work on the members below:
// what is printed gathers in printed, the typed lines come from steps, and tasks from other
// threads land in posted. A test queues its steps first and then makes the call that waits for
// them.
class ConsoleBackendTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window::ConsoleBackend::Host host;
        host.print = [this](const std::string& text) { printed += text; };
        // Each step is one line the user types while the program waits; none left: the input ended.
        host.runUntil = [this](const std::function<bool()>& done) {
            // done is asked before a step is taken, so steps left over stay queued for the next
            // wait. False means the queue ran dry while the question was still open.
            while (!done()) {
                if (steps.empty())
                    return false;
                // The step leaves the queue before it runs, so a step that starts a wait of its
                // own goes on with the next one instead of meeting itself again.
                auto step = std::move(steps.front());
                steps.pop_front();
                step();
                // What the step set off is handled before done is asked again.
                window::RunUntilIdle();
            }
            return true;
        };
        // Logs the caption with a sign, so a dialog "Ask" that starts and ends leaves "+Ask" and
        // then "-Ask".
        host.modalChanged = [this](CDialog& dialog, bool started) {
            CString caption;
            dialog.GetWindowText(caption);
            modals.push_back(std::string(started ? "+" : "-") + caption.Str());
        };
        // May be called from a thread other than the test's, so posted is touched only under lock,
        // and arrived wakes a test that waits for the task.
        host.post = [this](std::function<void()> task) {
            std::lock_guard<std::mutex> g(lock);
            posted.push_back(std::move(task));
            arrived.notify_all();
        };
        auto made = std::make_shared<window::ConsoleBackend>(std::move(host));
        // A plain pointer for the tests' answers; it does not own the backend and is meant for use
        // until TearDown takes the backend out.
        console = made.get();
        window::SetBackend(made);
    }
    void TearDown() override
    {
        // The console goes first, before the session is torn down. Its hooks capture this fixture
        // and must not be called once the fixture is gone.
        window::SetBackend(nullptr);
        WindowTest::TearDown();
    }
    // A typed line: an answer that must be taken ("" from the backend).
    void Takes(std::function<std::string()> answer)
    {
        // The check runs when the wait takes the step, not when the step is queued here.
        steps.push_back([answer] { EXPECT_EQ(answer(), ""); });
    }
    // An answer that must be turned down with exactly this reason. The question stays open after
    // it, so the wait goes on to the next step.
    void Refuses(std::function<std::string()> answer, const std::string& why)
    {
        steps.push_back([answer, why] { EXPECT_EQ(answer(), why); });
    }

    window::ConsoleBackend* console = nullptr;
    std::string printed;
    std::deque<std::function<void()>> steps;
    std::vector<std::string> modals;
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::function<void()>> posted;
};

TEST_F(ConsoleBackendTest, AMessageBoxPrintsItsQuestionAndTakesOnlyOneOfItsButtons)
{
    // The steps are queued before the call because MessageBox returns only once the box is
    // answered. The first two are refused and leave it open; the third, No, ends it.
    Refuses([this] { return console->AnswerBox(IDOK); }, "the message box has no button \"ok\": answer yes|no|cancel");
    Refuses([this] { return console->ChooseFile("a.cfg"); }, "no file dialog waits");
    Takes([this] { return console->AnswerBox(IDNO); });
    EXPECT_EQ(::MessageBox(nullptr, "Save the settings?\r\nThey are kept for the next start.", "Setup", MB_YESNOCANCEL),
              IDNO);
    // The "\r\n" of the text is printed as a plain line end, and the question appears once
    // although two answers were refused.
    EXPECT_EQ(printed, "== Message: Setup ==\n"
                       "Save the settings?\n"
                       "They are kept for the next start.\n"
                       "Buttons: [Yes] [No] [Cancel]  (type: answer yes|no|cancel)\n");
    EXPECT_EQ(console->Waits(), window::ConsoleBackend::Waiting::None);
    EXPECT_EQ(console->AnswerBox(IDYES), "nothing waits for an answer");
}

TEST_F(ConsoleBackendTest, TheEndOfTheInputClosesABoxAsItsCloseBoxWould)
{
    struct Case {
        UINT type;
        int answer;
        const char* word;
    };
    // What closing gives: Cancel where the box has that button, else OK for a lone OK, No for Yes
    // and No, and Abort for the three buttons without Cancel.
    const Case cases[] = {{MB_OK, IDOK, "ok"},           {MB_OKCANCEL, IDCANCEL, "cancel"},
                          {MB_YESNO, IDNO, "no"},         {MB_YESNOCANCEL, IDCANCEL, "cancel"},
                          {MB_RETRYCANCEL, IDCANCEL, "cancel"}, {MB_ABORTRETRYIGNORE, IDABORT, "abort"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        printed.clear();
        // No step is queued, so the wait finds the input ended at once.
        EXPECT_EQ(::MessageBox(nullptr, "Go on?", "Setup", c.type), c.answer);
        EXPECT_TRUE(printed.ends_with(std::string("(the input ended: the message box is closed, answered ") + c.word +
                                      ")\n"))
            << printed;
    }
}

TEST_F(ConsoleBackendTest, ABoxOfAnotherThreadIsAskedOnTheProgramsThread)
{
    int answer = 0;
    // The worker stays blocked in MessageBox while its question travels through the post hook to
    // this thread.
    std::thread worker([&answer] { answer = ::MessageBox(nullptr, "Reconnect?", "Monitor", MB_YESNO); });
    std::function<void()> task;
    {
        std::unique_lock<std::mutex> g(lock);
        // The predicate also catches a task posted before this wait began, and the time limit
        // turns a lost task into a failure instead of a hang.
        ASSERT_TRUE(arrived.wait_for(g, std::chrono::seconds(60), [this] { return !posted.empty(); }));
        task = std::move(posted.front());
    }
    // Queued before the task runs, since the task asks the question and takes the answer on this
    // thread. It runs outside the lock, which a further post would need.
    Takes([this] { return console->AnswerBox(IDYES); });
    task();
    // The worker writes answer, so it may be read only after the join.
    worker.join();
    EXPECT_EQ(answer, IDYES);
    EXPECT_TRUE(printed.starts_with("== Message: Monitor ==\nReconnect?\n")) << printed;
}

TEST_F(ConsoleBackendTest, AFileDialogTakesAPathOrCancel)
{
    window::FileDialogRequest save;
    save.open = false;
    save.initialFolder = "saves";
    save.initialName = "Branch.cfg";
    save.filter = "Configuration (*.cfg)|*.cfg|All files (*.*)|*.*||";
    // Of the button answers a file dialog takes Cancel, as below, but not Yes; the refusal names
    // what it does take.
    Refuses([this] { return console->AnswerBox(IDYES); }, "a file dialog waits: file PATH, or answer cancel");
    Takes([this] { return console->ChooseFile("saves/copy.cfg"); });
    EXPECT_TRUE(console->FileDialog(save));
    EXPECT_EQ(save.chosenPath, "saves/copy.cfg");
    EXPECT_EQ(printed, "== File: Save As ==\n"
                       "Types: Configuration (*.cfg), All files (*.*)\n"
                       "Folder: saves\n"
                       "Name: Branch.cfg\n"
                       "(type: file PATH to save it, or answer cancel)\n");
    window::FileDialogRequest open;
    Takes([this] { return console->AnswerBox(IDCANCEL); });
    EXPECT_FALSE(console->FileDialog(open));
    // No step is left now, so the same request ends by the end of the input rather than by a typed
    // cancel.
    printed.clear();
    EXPECT_FALSE(console->FileDialog(open));
    EXPECT_TRUE(printed.ends_with("(the input ended: the file dialog is closed, no file chosen)\n")) << printed;
}

TEST_F(ConsoleBackendTest, APopUpMenuListsItsItemsAndTakesAnEnabledOne)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    HMENU menu = ::CreatePopupMenu();
    ::AppendMenu(menu, MF_STRING, 11, "&Copy\tCtrl+C");
    ::AppendMenu(menu, MF_STRING | MF_GRAYED, 12, "&Paste");
    ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenu(menu, MF_STRING | MF_CHECKED, 13, "Save &As...");
    // Names match without regard to case, the "&" mark, the shortcut after the tab or the closing
    // dots: "save as" finds "Save &As...". A disabled item is refused by its shown name, an
    // unknown one by the word typed.
    Refuses([this] { return console->ChooseMenuItem("paste"); }, "the menu item \"Paste\" is disabled");
    Refuses([this] { return console->ChooseMenuItem("cut"); }, "the menu has no item \"cut\"");
    Takes([this] { return console->ChooseMenuItem("save as"); });
    // TPM_RETURNCMD makes the call return the chosen item's id, here 13, instead of sending the
    // owner a command.
    EXPECT_EQ(::TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner.m_hWnd, nullptr), 13);
    EXPECT_EQ(printed, "== Menu ==\n"
                       "  11 Copy\n"
                       "  12 Paste (disabled)\n"
                       "  13 Save As... [x]\n"
                       "(type: menu ID or menu NAME, or answer cancel)\n");
    // A number is taken as the item's id.
    Takes([this] { return console->ChooseMenuItem("11"); });
    EXPECT_EQ(::TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner.m_hWnd, nullptr), 11);
    ::DestroyMenu(menu);
    owner.DestroyWindow();
}

// Help prints the section the help window would show, or that there is none.
TEST_F(ConsoleBackendTest, HelpPrintsItsSectionAsText)
{
    // The source knows topic 7 alone. For topic 8 it returns nothing, which prints the line that
    // there is no help; HELP_QUIT prints nothing.
    const int source = window::AddHelpSource([](HWND, const std::string&, UINT, DWORD_PTR data)
                                                 -> std::optional<window::HelpSection> {
        if (data != 7)
            return std::nullopt;
        return window::HelpSection{"Router Security",
                                   "{\\rtf1\\ansi{\\b Router Security}\\par Give the router a name.\\par}"};
    });
    ::WinHelp(nullptr, "Ktl_WHlp.hlp", HELP_CONTEXT, 7);
    ::WinHelp(nullptr, "Ktl_WHlp.hlp", HELP_CONTEXT, 8);
    ::WinHelp(nullptr, nullptr, HELP_QUIT, 0);
    EXPECT_EQ(printed, "== Help: Router Security ==\n"
                       "Router Security\n"
                       "Give the router a name.\n"
                       "== Help ==\n"
                       "There is no help for this topic.\n");
    // The source was registered outside the fixture, so the test takes it back itself.
    window::RemoveHelpSource(source);
}

// Template 300 has the caption "Ask", the edit 1100 and an OK button, which the steps below rely
// on.
class Ask : public CDialog {
public:
    explicit Ask(CWnd* parent) : CDialog(300, parent) {}
};

TEST_F(ConsoleBackendTest, AModalDialogRunsUntilTheUserEndsItOrTheInputEnds)
{
    CDialog frame;
    ASSERT_TRUE(frame.Create(100));
    Ask ask(&frame);
    // Typing does not end the dialog, so the wait goes round again and the second step clicks OK.
    // Modal() names the dialog while it runs and is null afterwards.
    steps.push_back([this] {
        EXPECT_NE(console->Modal(), nullptr);
        window::ScriptedUser(console->Modal()).Type(1100, "typed");
    });
    steps.push_back([this] { window::ScriptedUser(console->Modal()).Click(IDOK); });
    EXPECT_EQ(ask.DoModal(), IDOK);
    EXPECT_EQ(console->Modal(), nullptr);
    EXPECT_EQ(modals, (std::vector<std::string>{"+Ask", "-Ask"}));
    // Nothing typed: the dialog is closed as its close box would (Cancel), and that is said.
    EXPECT_EQ(ask.DoModal(), IDCANCEL);
    EXPECT_TRUE(printed.ends_with("(the input ended: the dialog \"Ask\" is closed, as Cancel)\n")) << printed;
}

}  // namespace
