/*
 * Turns message boxes, file dialogs, popup menus and help into printed text, and typed answers
 * back into the values those calls return. A blocking call builds a Question on its own stack; Ask
 * prints it, pushes its address on m_questions and runs the host's loop until it is answered. From
 * inside that loop AnswerBox, ChooseFile or ChooseMenuItem fills in the newest question, so nested
 * questions are answered innermost first. Modal dialogs are kept on a separate stack, and boxes
 * displayed by other means in a list of their own. If the loop ends without an answer, the call
 * falls back to a cancelling one.
 */
#include "Window/ConsoleBackend.h"

#include "Window/Dialog.h"
#include "Window/Help.h"
#include "Window/Menu.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <strings.h>

namespace window {
namespace {

// Ties a button id to the word typed to choose it and the label shown for it.
struct BUTTON {
    int id;
    const char* word;
    const char* label;
};
constexpr BUTTON kButtons[] = {{IDOK, "ok", "OK"},           {IDCANCEL, "cancel", "Cancel"}, {IDABORT, "abort", "Abort"},
                               {IDRETRY, "retry", "Retry"}, {IDIGNORE, "ignore", "Ignore"}, {IDYES, "yes", "Yes"},
                               {IDNO, "no", "No"}};

// Null for an id that is not in the table; callers that take ids from outside have to test for it.
const BUTTON* ButtonOf(int id)
{
    for (const BUTTON& b : kButtons)
        if (b.id == id)
            return &b;
    return nullptr;
}

// The order is the one in which the buttons are shown. Masking drops icon and default-button
// flags: MB_YESNO | MB_ICONQUESTION is 0x24, which leaves 4, MB_YESNO. MB_OK and unlisted types
// get a lone OK.
std::vector<int> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

// The answer of a box closed by its close box: Cancel when it has one; else the button that
// refuses (No, Abort) or the only one.
int ClosingAnswer(const std::vector<int>& buttons)
{
    // The outer loop runs over the preferred ids, so preference and not button order decides:
    // Yes/No/Cancel gives Cancel even though No comes earlier.
    for (int wanted : {IDCANCEL, IDNO, IDABORT})
        for (int b : buttons)
            if (b == wanted)
                return b;
    return buttons.empty() ? IDCANCEL : buttons.front();
}

// Text as whole lines: CR LF as LF, a line end at the end.
std::string Lines(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A CR before an LF is dropped, as the LF is copied in the next round; a lone CR becomes a
        // line end. "a\r\nb\rc" comes out as "a\nb\nc\n".
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            out += '\n';
            continue;
        }
        out += text[i];
    }
    // Empty text becomes one blank line, so whatever is printed next starts on a line of its own.
    if (out.empty() || out.back() != '\n')
        out += '\n';
    return out;
}

// A menu text without its mnemonic marks and its accelerator ("&Open...\tCtrl+O" -> "Open...").
std::string MenuText(const std::string& raw)
{
    std::string out;
    for (size_t i = 0; i < raw.size() && raw[i] != '\t'; ++i) {
        // Skips the mark and copies the character after it, so "&&" yields one real ampersand:
        // "Save && Exit" becomes "Save & Exit". A mark at the very end is dropped.
        if (raw[i] == '&' && i + 1 < raw.size())
            ++i;
        else if (raw[i] == '&')
            continue;
        out += raw[i];
    }
    return out;
}

// Lets a typed "Open" match a menu text "Open..." by removing dots and spaces at the end.
std::string Bare(std::string text)
{
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace

// Appends the menu to out, one item per line, two more spaces of indent per level. A failed count
// is -1, so the loop does not run. The limits of 1000 items and of depth 8 bound the work; below
// the last level a submenu is named but not entered.
void ListMenu(HMENU menu, int depth, std::string& out)
{
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count && i < 1000; ++i) {
        const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR)
            continue;
        char text[256] = {};
        ::GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        const std::string indent(static_cast<size_t>(depth) * 2 + 2, ' ');
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            out += indent + MenuText(text) + ":\n";
            if (depth < 8)
                ListMenu(sub, depth + 1, out);
            continue;
        }
        const UINT id = ::GetMenuItemID(menu, i);
        // A checked, greyed item with id 101 reads "101 Open... [x] (disabled)" after its indent.
        // The number is printed because FindMenuItem accepts it as well as the name.
        out += indent + std::to_string(id) + " " + MenuText(text) + ((state & MF_CHECKED) ? " [x]" : "") +
               ((state & (MF_GRAYED | MF_DISABLED)) ? " (disabled)" : "") + "\n";
    }
}

// Searches depth first and returns the id of the first enabled match, or 0 for none. Submenu
// titles are not compared, just the items in them. `why` is set when a match was disabled and may
// be set even if an id is returned, so callers test the id first.
UINT FindMenuItem(HMENU menu, const std::string& wanted, int depth, std::string& why)
{
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count && i < 1000; ++i) {
        const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR)
            continue;
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            if (depth < 8)
                if (UINT id = FindMenuItem(sub, wanted, depth + 1, why))
                    return id;
            continue;
        }
        char text[256] = {};
        ::GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        const UINT id = ::GetMenuItemID(menu, i);
        // A number must match the id exactly; a name is compared without case, mnemonic marks,
        // accelerator and trailing dots.
        const bool match = wanted == std::to_string(id) ||
                           ::strcasecmp(Bare(MenuText(text)).c_str(), Bare(wanted).c_str()) == 0;
        if (!match)
            continue;
        if (state & (MF_GRAYED | MF_DISABLED)) {
            why = "the menu item \"" + MenuText(text) + "\" is disabled";
            // Goes on searching, as an enabled item with the same name may follow.
            continue;
        }
        return id;
    }
    return 0;
}

std::vector<int> BoxButtons(UINT type)
{
    return ButtonsOf(type);
}

// For Yes and No the last line reads "Buttons: [Yes] [No]  (type: answer yes|no)". Ids without a
// table entry are left out.
std::string BoxQuestion(const std::string& caption, const std::string& text, const std::vector<int>& buttons)
{
    std::string labels;
    for (int b : buttons)
        if (const BUTTON* button = ButtonOf(b))
            labels += std::string(labels.empty() ? "" : " ") + "[" + button->label + "]";
    return "== Message: " + caption + " ==\n" + Lines(text) + "Buttons: " + labels + "  (type: " + BoxHint(buttons) + ")\n";
}

std::string BoxHint(const std::vector<int>& buttons)
{
    std::string words;
    for (int b : buttons)
        if (const BUTTON* button = ButtonOf(b))
            words += std::string(words.empty() ? "" : "|") + button->word;
    return "answer " + words;
}

// An id outside the table is shown as "?", since there is no word for it.
std::string BoxRefusal(const std::vector<int>& buttons, int asked)
{
    const BUTTON* button = ButtonOf(asked);
    return std::string("the message box has no button \"") + (button ? button->word : "?") + "\": " + BoxHint(buttons);
}

namespace {
// Holds plain pointers and owns nothing: whoever calls BoxShown must call BoxClosed before the box
// is destroyed. There is no lock, so calls have to come from one thread. The newest box is last.
std::vector<DisplayedBox*>& DisplayedBoxes()
{
    static std::vector<DisplayedBox*> boxes;
    return boxes;
}
}  // namespace

void BoxShown(DisplayedBox* box)
{
    if (box)
        DisplayedBoxes().push_back(box);
}

void BoxClosed(DisplayedBox* box)
{
    auto& boxes = DisplayedBoxes();
    // Removes the box wherever it stands, so boxes need not close in the order they were shown. A
    // pointer not in the list changes nothing.
    boxes.erase(std::remove(boxes.begin(), boxes.end(), box), boxes.end());
}

const DisplayedBox* ShownBox()
{
    return DisplayedBoxes().empty() ? nullptr : DisplayedBoxes().back();
}

// Returns an empty string on success and otherwise the text to show the user, as the answering
// methods of ConsoleBackend do.
std::string AnswerShownBox(int button)
{
    DisplayedBox* box = DisplayedBoxes().empty() ? nullptr : DisplayedBoxes().back();
    if (!box)
        return "nothing waits for an answer";
    // A box without an answer callback is refused in the same way as a button it does not have.
    if (std::find(box->buttons.begin(), box->buttons.end(), button) == box->buttons.end() || !box->answer)
        return BoxRefusal(box->buttons, button);
    // The list is left alone here; the entry goes when BoxClosed is called. The box is not used
    // after the callback, which may close it.
    box->answer(button);
    return "";
}

// Null when the current backend is of another kind, so callers must test the result.
ConsoleBackend* Console()
{
    return dynamic_cast<ConsoleBackend*>(&Backend());
}

// The constructing thread is remembered as the one that may ask questions, so the object must be
// created on the thread that runs the program's loop.
ConsoleBackend::ConsoleBackend(Host host) : m_host(std::move(host)), m_uiThread(std::this_thread::get_id()) {}

ConsoleBackend::~ConsoleBackend() = default;

TEXTMETRIC ConsoleBackend::Metrics(const FontDesc& font) { return m_measure.Metrics(font); }

SIZE ConsoleBackend::Extent(const FontDesc& font, std::string_view text) { return m_measure.Extent(font, text); }

void ConsoleBackend::Print(const std::string& text) const
{
    if (m_host.print)
        m_host.print(text);
}

bool ConsoleBackend::Ask(Question& question)
{
    Print(question.text);
    // The pointer refers to a local of the caller, which stays alive because Ask does not return
    // before taking it off again. Nested calls finish first, so pop_back removes this same
    // question.
    m_questions.push_back(&question);
    const bool answered = m_host.runUntil && m_host.runUntil([&question] { return question.answered; });
    m_questions.pop_back();
    // The loop may report failure although an answer came in just before it stopped; that answer
    // still counts. Without a runUntil callback the question ends unanswered at once.
    return answered || question.answered;
}

void ConsoleBackend::RunModal(CDialog& dialog)
{
    // Copied because the dialog may lose its window while the loop runs; the test below then still
    // asks about the original handle.
    const HWND h = dialog.m_hWnd;
    auto ended = [&dialog, h] { return !::IsWindow(h) || dialog.ModalEnded(); };
    m_modals.push_back(&dialog);
    if (m_host.modalChanged)
        m_host.modalChanged(dialog, true);
    // The first test skips the loop for a dialog that ended before it got here; the last one
    // catches a dialog that ended although the loop reported failure. What remains is input that
    // ran out with the dialog still open.
    if (!ended() && !(m_host.runUntil && m_host.runUntil(ended)) && !ended()) {
        CString caption;
        dialog.GetWindowText(caption);
        Print("(the input ended: the dialog \"" + std::string(caption.Str()) + "\" is closed, as Cancel)\n");
        ::SendMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        // The dialog may ignore the close command, so it is ended directly if it is still open.
        if (!ended())
            dialog.EndDialog(IDCANCEL);
    }
    m_modals.pop_back();
    if (m_host.modalChanged)
        m_host.modalChanged(dialog, false);
}

CDialog* ConsoleBackend::Modal() const
{
    // Goes from the innermost outwards and passes over dialogs that have ended but whose RunModal
    // has not yet returned.
    for (auto it = m_modals.rbegin(); it != m_modals.rend(); ++it)
        if (::IsWindow((*it)->m_hWnd) && !(*it)->ModalEnded())
            return *it;
    return nullptr;
}

// Returns the id of the chosen button. Called on another thread, it posts itself to the program's
// thread and blocks until that copy has an answer. If the host has no post callback, the question
// is asked on the calling thread.
int ConsoleBackend::MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    if (std::this_thread::get_id() != m_uiThread && m_host.post) {
        // Asked on the program's thread; this one waits.
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        int answer = IDCANCEL;
        m_host.post([&] {
            // Runs before the lock is taken, because it may wait long for the user. The captured
            // references stay valid since the posting thread does not leave the function until
            // finished is set.
            const int a = MessageBox(owner, text, caption, type);
            std::lock_guard<std::mutex> g(lock);
            answer = a;
            finished = true;
            // Notified with the lock still held, so the waiting thread cannot return and destroy
            // the condition variable during the call.
            done.notify_all();
        });
        std::unique_lock<std::mutex> g(lock);
        // The predicate covers an answer that arrives before the wait begins, as well as spurious
        // wake-ups.
        done.wait(g, [&] { return finished; });
        return answer;
    }
    Question q;
    q.kind = Waiting::Box;
    q.buttons = ButtonsOf(type);
    q.text = BoxQuestion(caption, text, q.buttons);
    if (!Ask(q)) {
        // ButtonOf cannot give null below: the answer is one of the ids from ButtonsOf, and those
        // are in the table.
        q.answer = ClosingAnswer(q.buttons);
        Print(std::string("(the input ended: the message box is closed, answered ") + ButtonOf(q.answer)->word + ")\n");
    }
    return q.answer;
}

std::string ConsoleBackend::AnswerBox(int button)
{
    if (m_questions.empty())
        return "nothing waits for an answer";
    Question& q = *m_questions.back();
    // A file dialog or menu takes nothing here but Cancel. That leaves the path empty and the
    // answer 0, which FileDialog and TrackPopupMenu report as nothing chosen.
    if (q.kind != Waiting::Box) {
        if (button != IDCANCEL)
            return std::string(q.kind == Waiting::File ? "a file dialog" : "a menu") + " waits: " + AnswerHint();
        q.answer = 0;
        q.answered = true;
        return "";
    }
    for (int b : q.buttons) {
        if (b == button) {
            q.answer = b;
            q.answered = true;
            return "";
        }
    }
    return BoxRefusal(q.buttons, button);
}

bool ConsoleBackend::FileDialog(FileDialogRequest& request)
{
    Question q;
    q.kind = Waiting::File;
    const std::string title = !request.title.empty() ? request.title : request.open ? "Open" : "Save As";
    q.text = "== File: " + title + " ==\n";
    // "Text (*.txt)|*.txt|All|*.*||": the names of the types.
    std::string types;
    // The filter alternates names and patterns, so the parts with an even index are the names.
    // "Text (*.txt)|*.txt|All|*.*||" gives "Text (*.txt), All"; the fifth part is empty and ends
    // the loop.
    for (size_t pos = 0, n = 0; pos < request.filter.size(); ++n) {
        const size_t bar = request.filter.find('|', pos);
        const std::string part = request.filter.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
        if (part.empty())
            break;
        if (n % 2 == 0)
            types += (types.empty() ? "" : ", ") + part;
        // The last part has no bar after it. Without this exit, npos + 1 would wrap to 0 and the
        // scan would start over.
        if (bar == std::string::npos)
            break;
        pos = bar + 1;
    }
    if (!types.empty())
        q.text += "Types: " + types + "\n";
    if (!request.initialFolder.empty())
        q.text += "Folder: " + request.initialFolder + "\n";
    if (!request.initialName.empty())
        q.text += "Name: " + request.initialName + "\n";
    q.text += std::string("(type: file PATH to ") + (request.open ? "open" : "save") + " it, or answer cancel)\n";
    if (!Ask(q)) {
        Print("(the input ended: the file dialog is closed, no file chosen)\n");
        return false;
    }
    request.chosenPath = q.path;
    // A cancelled dialog counts as answered but has an empty path, so it returns false here too.
    return !q.path.empty();
}

std::string ConsoleBackend::ChooseFile(const std::string& path)
{
    if (m_questions.empty() || m_questions.back()->kind != Waiting::File)
        return "no file dialog waits";
    // Refused because an empty path is how FileDialog recognises a cancel. The path is otherwise
    // stored as typed, with no test that the file exists.
    if (path.empty())
        return "usage: file PATH";
    m_questions.back()->path = path;
    m_questions.back()->answered = true;
    return "";
}

UINT ConsoleBackend::TrackPopupMenu(HMENU menu, UINT, POINT, HWND)
{
    Question q;
    q.kind = Waiting::Menu;
    // Kept so that ChooseMenuItem can search the menu when the answer comes; the handle must stay
    // valid until then.
    q.menu = menu;
    std::string items;
    ListMenu(menu, 0, items);
    q.text = "== Menu ==\n" + items + "(type: menu ID or menu NAME, or answer cancel)\n";
    if (!Ask(q)) {
        Print("(the input ended: the menu is closed, nothing chosen)\n");
        return 0;
    }
    // 0 after a cancel, otherwise the id of the chosen item.
    return static_cast<UINT>(q.answer);
}

std::string ConsoleBackend::ChooseMenuItem(const std::string& item)
{
    if (m_questions.empty() || m_questions.back()->kind != Waiting::Menu)
        return "no menu waits";
    Question& q = *m_questions.back();
    std::string why;
    const UINT id = FindMenuItem(q.menu, item, 0, why);
    // An id of 0 stands for no match, so an item numbered 0 cannot be chosen. A disabled match
    // gets its own message through `why`.
    if (!id)
        return why.empty() ? "the menu has no item \"" + item + "\"" : why;
    q.answer = static_cast<int>(id);
    q.answered = true;
    return "";
}

// Reports the innermost question, the one the answering methods act on.
ConsoleBackend::Waiting ConsoleBackend::Waits() const
{
    return m_questions.empty() ? Waiting::None : m_questions.back()->kind;
}

std::string ConsoleBackend::QuestionText() const
{
    return m_questions.empty() ? std::string() : m_questions.back()->text;
}

// What can be typed for the waiting question. AnswerBox adds it to its refusal when a file dialog
// or menu is waiting.
std::string ConsoleBackend::AnswerHint() const
{
    if (m_questions.empty())
        return "";
    const Question& q = *m_questions.back();
    switch (q.kind) {
    case Waiting::Box:
        return BoxHint(q.buttons);
    case Waiting::File:
        return "file PATH, or answer cancel";
    case Waiting::Menu:
        return "menu ITEM, or answer cancel";
    case Waiting::None:
        break;
    }
    return "";
}

bool ConsoleBackend::OpenUrl(const std::string& url)
{
    Print("(open " + url + " in a web browser)\n");
    return true;
}

void ConsoleBackend::Beep(UINT) {}

void ConsoleBackend::Help(HWND hwnd, const std::string& file, UINT command, DWORD_PTR data)
{
    // Asks to close a help window; as help is just printed here, nothing is left to close.
    if (command == HELP_QUIT)
        return;
    // The section the help window would show, as text.
    const auto section = FindHelpSection(hwnd, file, command, data);
    // A missing section and one without text both end in the "no help" line below; a title is
    // still shown if the section has one.
    const std::string text = section ? HelpPlainText(*section) : "";
    const std::string title = section && !section->title.empty() ? ": " + section->title : "";
    Print("== Help" + title + " ==\n" + Lines(text.empty() ? "There is no help for this topic." : text));
}

void ConsoleBackend::TrayIcon(DWORD, const NOTIFYICONDATA&) {}

}  // namespace window
