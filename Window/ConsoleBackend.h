// The console backend: the window layer on a text console, for a program that runs without a
// display and is driven by a person typing commands.
//
// Windows are measured as the headless backend measures them and are not drawn. What asks the
// user waits for the user's answer, as on a screen; nothing is answered for the user:
//   - a message box prints its caption, text and buttons and waits for AnswerBox;
//   - a file dialog prints its title, file types, folder and name and waits for ChooseFile (or
//     Cancel through AnswerBox);
//   - a pop-up menu prints its items and waits for ChooseMenuItem (or Cancel);
//   - a modal dialog is told to the program (ModalChanged), which shows it and works its controls;
//     it runs until it ends.
// Waiting runs the program's events (its typed commands among them) through the program's own
// RunUntil. When the input ends (RunUntil answers false) while something waits, it is closed as
// its close box would close it (a message box: Cancel, else No, Abort or OK, the answer printed;
// a dialog: its Cancel; a file dialog or a menu: nothing chosen), and that is said.
// Help, links and the notification area are printed. User-interface thread; a message box of
// another thread waits while the program's thread asks it.
#pragma once

#include "Window/Backend.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace window {

class ConsoleBackend : public IBackend {
public:
    struct Host {
        // Prints text (whole lines).
        std::function<void(const std::string& text)> print;
        // Runs the program's events until done answers true (true), or until the input ends or
        // the program is ending (false).
        std::function<bool(const std::function<bool()>& done)> runUntil;
        // A modal dialog started (the program shows it) or ended.
        std::function<void(CDialog& dialog, bool started)> modalChanged;
        // Runs a task on the program's thread, in order. Any thread.
        std::function<void(std::function<void()>)> post;
    };

    explicit ConsoleBackend(Host host);
    ~ConsoleBackend() override;

    TEXTMETRIC Metrics(const FontDesc& font) override;
    SIZE Extent(const FontDesc& font, std::string_view text) override;
    void RunModal(CDialog& dialog) override;
    int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
    bool FileDialog(FileDialogRequest& request) override;
    UINT TrackPopupMenu(HMENU menu, UINT flags, POINT screen, HWND owner) override;
    bool OpenUrl(const std::string& url) override;
    void Beep(UINT type) override;
    void Help(HWND hwnd, const std::string& file, UINT command, DWORD_PTR data) override;
    void TrayIcon(DWORD op, const NOTIFYICONDATA& data) override;
    bool TrayAvailable() override { return false; }

    enum class Waiting { None, Box, File, Menu };
    // What waits for the user's answer now (the innermost).
    Waiting Waits() const;
    // The question that waits, as it was printed; "" when none.
    std::string QuestionText() const;
    // What answers it: "answer yes|no", "file PATH, or answer cancel", "menu ITEM, or answer
    // cancel"; "" when nothing waits.
    std::string AnswerHint() const;
    // Each answers "" when taken, else why not (nothing waits, no such button, no such item).
    // A message box's button (IDOK .. IDNO); IDCANCEL also closes a file dialog or a menu.
    std::string AnswerBox(int button);
    std::string ChooseFile(const std::string& path);
    // A menu item by its id or its text (case-blind, without "&" and "...").
    std::string ChooseMenuItem(const std::string& item);
    // The innermost modal dialog that runs and has not ended; null when none.
    CDialog* Modal() const;

private:
    struct Question {
        Waiting kind = Waiting::None;
        std::string text;
        std::vector<int> buttons;  // a box's buttons
        HMENU menu = nullptr;
        int answer = 0;
        bool answered = false;
        std::string path;
    };
    // Prints the question and waits for its answer; false when the input ended first.
    bool Ask(Question& question);
    void Print(const std::string& text) const;

    Host m_host;
    HeadlessBackend m_measure;
    std::thread::id m_uiThread;
    std::vector<Question*> m_questions;
    std::vector<CDialog*> m_modals;
};

// The console backend in use; null when another kind is.
ConsoleBackend* Console();

// A message box as the console asks it: its buttons (IDOK .. IDNO) by its type, its question
// printed, what answers it ("answer yes|no"), and why a button it lacks cannot answer it.
std::vector<int> BoxButtons(UINT type);
std::string BoxQuestion(const std::string& caption, const std::string& text, const std::vector<int>& buttons);
std::string BoxHint(const std::vector<int>& buttons);
std::string BoxRefusal(const std::vector<int>& buttons, int asked);

// A message box the display shows, for the console beside it: the display's backend names it
// while it waits (BoxShown, then BoxClosed), and the console shows and answers the innermost one.
// User-interface thread.
struct DisplayedBox {
    std::string question;  // as the console prints one (BoxQuestion)
    std::vector<int> buttons;
    std::function<void(int button)> answer;  // closes the box with that button
};
void BoxShown(DisplayedBox* box);
void BoxClosed(DisplayedBox* box);
// The innermost box the display shows; null when none.
const DisplayedBox* ShownBox();
// Answers it with one of its buttons: "" when taken, else why not.
std::string AnswerShownBox(int button);

// The items of a menu as the console lists them, one a line, pop-ups' items indented under their
// names: "  ID Text [x] (disabled)".
void ListMenu(HMENU menu, int depth, std::string& out);
// The enabled item of menu (or of its pop-ups) named by its id or its text (case-blind, without
// "&", the accelerator or a closing "..."); 0 when none, with why when the item is disabled.
UINT FindMenuItem(HMENU menu, const std::string& wanted, int depth, std::string& why);

}  // namespace window
