#include "Trellan/Console.h"

#include "Parcelo/MessageTarget.h"
#include "Trellan/PageView.h"
#include "Widgetry/WizardFrame.h"
#include "Widgetry/WizardNavBar.h"
#include "Window/ConsoleBackend.h"
#include "Window/MessageQueue.h"
#include "Window/Window.h"
#include "Wizcore/StateText.h"
#include "Wizcore/StateTypes.h"

#include <algorithm>
#include <vector>

namespace {

using Verb = CONSOLE_COMMAND::Verb;

std::string NameOf(ITLState* state)
{
    std::string name = StateNameText(state);
    return name.empty() ? "?" : name;
}

void Send(DWORD msg, LPARAM param) { CMessageTarget::SendMessageEx(__FILE__, __LINE__, msg, param, 0); }

CWnd* MainWindow()
{
    CWinApp* app = AfxGetApp();
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    return main && ::IsWindow(main->m_hWnd) ? main : nullptr;
}

// The states of the tree in the order Next walks them.
void Preorder(ITLState* state, std::vector<ITLState*>& out, int depth)
{
    out.push_back(state);
    int count = 0;
    state->get_ChildCount(&count);
    for (int i = 0; i < count && depth < 64 && out.size() < 100000; ++i) {
        ITLState* child = nullptr;
        if (SUCCEEDED(state->GetChildState(i, &child)) && child)
            Preorder(child, out, depth + 1);
    }
}

// Whether target lies after the current state in the walk's order (a jump forward).
bool AheadOf(CStateMachine& machine, ITLState* target)
{
    ITLState* root = nullptr;
    ITLState* current = nullptr;
    if (FAILED(machine.GetRootState(&root)) || !root || FAILED(machine.GetCurrentState(&current)) || !current)
        return true;
    std::vector<ITLState*> order;
    Preorder(root, order, 0);
    const auto at = std::find(order.begin(), order.end(), current);
    return std::find(at, order.end(), target) != order.end();
}

// Why the frame's button id (named name) refuses now; "" when it may be used, or when no window
// runs (the states alone).
std::string NavigationRefused(int id, const char* name)
{
    CWnd* main = MainWindow();
    if (!main)
        return "";
    if (!dynamic_cast<CWizardFrame*>(main))
        return std::string("this window has no ") + name + " button";
    page_view::LetFramePaint();
    return page_view::FrameButtonRefusal(id);
}

// What waits, as the refusal of another command says it.
std::string WaitingNote(const window::ConsoleBackend& console)
{
    const char* what = console.Waits() == window::ConsoleBackend::Waiting::Box    ? "a message box"
                       : console.Waits() == window::ConsoleBackend::Waiting::File ? "a file dialog"
                                                                                   : "a menu";
    return std::string(what) + " waits: " + console.AnswerHint() + " (show prints it again)";
}

}  // namespace

CConsoleCommands::CConsoleCommands(CTrellanApplication& app, std::FILE* out, bool showPages)
    : m_app(app), m_out(out), m_showPages(showPages)
{
    if (m_showPages)
        m_app.Machine().SetMoveHandler([this] { m_viewDue = true; });
}

CConsoleCommands::~CConsoleCommands()
{
    if (m_showPages)
        m_app.Machine().SetMoveHandler(nullptr);
}

const char* CConsoleCommands::Usage()
{
    return "commands: next, back, jump NAME, exit, where, tree, show, set ID TEXT, check ID [ITEM],\n"
           "  uncheck ID [ITEM], select ID ITEM, click ID, menu [ITEM],\n"
           "  answer yes|no|ok|cancel|retry|abort|ignore, file PATH, help\n";
}

void CConsoleCommands::Print(const std::string& text)
{
    std::fputs(text.c_str(), m_out);
    std::fflush(m_out);
}

void CConsoleCommands::ShowPage()
{
    // The windows' own work first (a page hides what it hides, and sets the frame's buttons, when
    // the frame paints).
    page_view::LetFramePaint();
    m_viewDue = false;
    ITLState* current = nullptr;
    m_app.Machine().GetCurrentState(&current);
    Print(page_view::Describe(current ? NameOf(current) : ""));
    ++m_prints;
    m_lastShown = page_view::ShownWindow();
    m_lastError = page_view::ShownError();
}

bool CConsoleCommands::Refuse(const std::string& why)
{
    Print(why + "\n");
    return false;
}

void CConsoleCommands::TooLong(size_t limit)
{
    Print("the line is longer than " + std::to_string(limit) + " characters: it was not taken\n");
}

void CConsoleCommands::ModalChanged(bool started)
{
    if (started && m_showPages)
        m_viewDue = true;
}

void CConsoleCommands::Idle()
{
    if (!m_showPages || m_app.IsEnding())
        return;
    window::ConsoleBackend* console = window::Console();
    if (console && console->Waits() != window::ConsoleBackend::Waiting::None)
        return;
    // A move, or the window the user works in changed (a dialog came or ended, a page came by
    // itself). A window still disabled by a dialog that just ended is shown once it is enabled.
    CWnd* shown = page_view::ShownWindow();
    if (CWnd* top = shown ? shown->GetTopLevelParent() : nullptr; top && !top->IsWindowEnabled())
        return;
    if (m_viewDue || shown != m_lastShown) {
        ShowPage();
        return;
    }
    // An error the page took after the command.
    const std::string error = page_view::ShownError();
    if (!error.empty() && error != m_lastError)
        Print("Error: " + error + "\n");
    m_lastError = error;
}

bool CConsoleCommands::Handle(const std::string& line)
{
    const CONSOLE_COMMAND command = ParseConsoleCommand(line);
    if (command.verb == Verb::Empty)
        return true;
    // A view that came since the last command is shown before this one runs.
    if (m_viewDue && m_showPages)
        ShowPage();
    if (command.verb == Verb::Unknown) {
        Print(command.error + "\n" + Usage());
        return false;
    }
    if (command.verb == Verb::Refused)
        return Refuse(command.error);

    window::ConsoleBackend* console = window::Console();
    const auto waiting = console ? console->Waits() : window::ConsoleBackend::Waiting::None;
    const bool answers = command.verb == Verb::Answer || command.verb == Verb::File ||
                         (command.verb == Verb::Menu && waiting == window::ConsoleBackend::Waiting::Menu);
    const bool looks = command.verb == Verb::Show || command.verb == Verb::Where || command.verb == Verb::Tree ||
                       command.verb == Verb::Help;
    if (waiting != window::ConsoleBackend::Waiting::None && !answers && !looks)
        return Refuse(WaitingNote(*console));
    // A message box of the display: the console shows and answers it as its own.
    const window::DisplayedBox* const box = console ? nullptr : window::ShownBox();
    if (box && !answers && !looks)
        return Refuse("a message box waits: " + window::BoxHint(box->buttons) + " (show prints it again)");
    CDialog* const dialog = page_view::ModalDialog();
    const bool modal = dialog != nullptr;
    if (modal && (command.verb == Verb::Next || command.verb == Verb::Back || command.verb == Verb::Jump ||
                  command.verb == Verb::Exit))
        return Refuse("a dialog is open: close it first (its OK or Cancel)");

    CStateMachine& machine = m_app.Machine();
    const int prints = m_prints;
    bool moves = false;  // the command may change the view: it is shown after it
    switch (command.verb) {
    case Verb::Next:
    case Verb::Back: {
        const bool next = command.verb == Verb::Next;
        if (!FrameButton(next ? CWizardNavBar::kNext : CWizardNavBar::kBack, next ? MT_WIZARD_NEXT : MT_WIZARD_BACK,
                         next ? "next" : "back"))
            return false;
        moves = true;
        break;
    }
    case Verb::Jump: {
        std::u16string name = platform::Utf8ToUtf16(command.argument);
        ITLState* target = nullptr;
        if (FAILED(machine.FindState(name.c_str(), &target)))
            return Refuse("no state named " + command.argument);
        // A jump goes where the frame's Next (forward) or Back (backward) may go.
        const bool ahead = AheadOf(machine, target);
        if (std::string why = NavigationRefused(ahead ? CWizardNavBar::kNext : CWizardNavBar::kBack,
                                                ahead ? "Next" : "Back");
            !why.empty())
            return Refuse("jump: " + why);
        Send(MT_WIZARD_JUMP, reinterpret_cast<LPARAM>(target));
        moves = true;
        break;
    }
    case Verb::Exit:
        moves = !Exit();
        break;
    case Verb::Where: {
        ITLState* current = nullptr;
        machine.GetCurrentState(&current);
        Print((current ? NameOf(current) : std::string("(none)")) + "\n");
        break;
    }
    case Verb::Tree: {
        ITLState* root = nullptr;
        if (SUCCEEDED(machine.GetRootState(&root)))
            PrintTree(root, 0);
        break;
    }
    case Verb::Show:
        if (waiting != window::ConsoleBackend::Waiting::None)
            Print(console->QuestionText());
        else if (box)
            Print(box->question);
        else
            ShowPage();
        break;
    case Verb::Help:
        Print(Usage());
        break;
    case Verb::Answer: {
        if (box) {
            const std::string error = window::AnswerShownBox(command.id);
            if (!error.empty())
                return Refuse(error);
            moves = true;
            break;
        }
        if (!console && !modal)
            return Refuse("nothing waits for an answer");
        // A dialog's buttons answer it as their captions say.
        if (waiting == window::ConsoleBackend::Waiting::None && modal) {
            if (!AnswerDialog(command.id))
                return false;
            moves = true;
            break;
        }
        const std::string error = console->AnswerBox(command.id);
        if (!error.empty())
            return Refuse(error);
        break;
    }
    case Verb::File: {
        if (!console)
            return Refuse("no file dialog waits");
        const std::string error = console->ChooseFile(command.argument);
        if (!error.empty())
            return Refuse(error);
        break;
    }
    case Verb::Menu:
        if (!MenuCommand(command.argument))
            return false;
        moves = !command.argument.empty();
        break;
    default:
        if (!ControlCommand(command))
            return false;
        moves = command.verb == Verb::Click;
        break;
    }
    // A program that ends has no page left to show. A command that ended a dialog leaves the view
    // to when the program has gone on (the dialog's owner is still disabled now, and may end).
    if (m_showPages && !m_app.IsEnding() && ((moves && m_prints == prints) || m_viewDue)) {
        if (dialog && page_view::ModalDialog() != dialog)
            m_viewDue = true;
        else
            ShowPage();
    }
    return true;
}

// Next and Back: the frame's button clicked as a person would; without a window, the states are
// told directly.
bool CConsoleCommands::FrameButton(int id, DWORD message, const char* verb)
{
    if (!MainWindow()) {
        Send(message, 0);
        return true;
    }
    std::string why = NavigationRefused(id, id == CWizardNavBar::kNext ? "Next" : "Back");
    if (why.empty())
        why = page_view::PressFrameButton(id);
    return why.empty() || Refuse(std::string(verb) + ": " + why);
}

bool CConsoleCommands::ControlCommand(const CONSOLE_COMMAND& command)
{
    std::string error;
    const int id = command.id;
    bool wasError = false;
    const std::string helpBefore = page_view::ShownHelp(wasError);
    std::vector<std::string> raised;  // errors the page showed while the text was typed
    switch (command.verb) {
    case Verb::Set:
        error = page_view::SetText(id, command.argument, &raised);
        break;
    case Verb::Check:
    case Verb::Uncheck:
        error = page_view::SetCheck(id, command.verb == Verb::Check, command.argument);
        break;
    case Verb::Select:
        error = page_view::Select(id, command.argument);
        break;
    default:
        error = page_view::Click(id);
        break;
    }
    if (!error.empty())
        return Refuse(error);
    if (command.verb != Verb::Click) {
        Print(page_view::DescribeControl(id));
        // The help or errors the page raised as it took the answer, as the window showed them.
        bool isError = false;
        const std::string help = page_view::ShownHelp(isError);
        for (const std::string& shown : raised)
            if (!isError || shown != help)
                Print("Error: " + shown + "\n");
        if (!help.empty() && (help != helpBefore || isError != wasError))
            Print(std::string(isError ? "Error: " : "Help: ") + help + "\n");
        m_lastError = page_view::ShownError();
    }
    return true;
}

// A modal dialog answered by the caption of one of its buttons ("answer yes" clicks "&Yes").
bool CConsoleCommands::AnswerDialog(int button)
{
    std::vector<std::string> words;
    for (int b = IDOK; b <= IDNO; ++b)
        if (*ButtonWord(b))
            words.push_back(ButtonWord(b));
    const std::string error = page_view::ClickCaption(ButtonWord(button), words);
    return error.empty() || Refuse(error);
}

bool CConsoleCommands::MenuCommand(const std::string& item)
{
    window::ConsoleBackend* console = window::Console();
    if (console && console->Waits() == window::ConsoleBackend::Waiting::Menu) {
        if (item.empty()) {
            Print(console->QuestionText());
            return true;
        }
        const std::string error = console->ChooseMenuItem(item);
        return error.empty() || Refuse(error);
    }
    CWnd* main = MainWindow();
    HMENU bar = main ? ::GetMenu(main->m_hWnd) : nullptr;
    if (!bar)
        return Refuse("this window has no menu");
    // Each pop-up is brought up to date, as opening it would.
    for (int i = 0, n = ::GetMenuItemCount(bar); i < n && i < 100; ++i)
        if (HMENU popup = ::GetSubMenu(bar, i))
            ::SendMessage(main->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), i);
    if (item.empty()) {
        std::string list = "Menu:\n";
        window::ListMenu(bar, 0, list);
        Print(list);
        return true;
    }
    if (!main->IsWindowEnabled())
        return Refuse("the window is disabled while a dialog is open");
    std::string why;
    const UINT id = window::FindMenuItem(bar, item, 0, why);
    if (!id)
        return Refuse(why.empty() ? "the menu has no item \"" + item + "\"" : why);
    window::ScriptedUser user(main);
    if (!user.ChooseMenuCommand(main, id))
        return Refuse("the menu item \"" + item + "\" is disabled");
    return true;
}

// The frame's Exit button, or the main window's close box: the program asks what it asks on the
// screen. True when the program ends.
bool CConsoleCommands::Exit()
{
    CWnd* main = MainWindow();
    if (dynamic_cast<CWizardFrame*>(main)) {
        page_view::LetFramePaint();
        if (const std::string why = page_view::PressFrameButton(CWizardNavBar::kExit); !why.empty())
            return Refuse("exit: " + why);
    } else if (main) {
        window::ScriptedUser().Close(main);
    } else {
        Send(MT_WIZARD_EXIT, 0);
    }
    if (m_app.IsEnding()) {
        Print("exit: the program ends\n");
        return true;
    }
    Print("exit: the program goes on\n");
    return false;
}

void CConsoleCommands::PrintTree(ITLState* state, int depth)
{
    ITLState* current = nullptr;
    m_app.Machine().GetCurrentState(&current);
    Print(std::string(static_cast<size_t>(depth) * 2, ' ') + NameOf(state) + (state == current ? "  <" : "") + "\n");
    int count = 0;
    state->get_ChildCount(&count);
    for (int i = 0; i < count && depth < 64; ++i) {
        ITLState* child = nullptr;
        if (SUCCEEDED(state->GetChildState(i, &child)) && child)
            PrintTree(child, depth + 1);
    }
}
