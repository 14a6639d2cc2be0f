// CConsoleCommands: the host's way to be used from text lines, as a person at the screen would use
// it (ConsoleInput.h reads the lines):
//   next, back, jump NAME     the wizard frame's Next and Back, clicked as a person would, and a
//                             task-list jump (forward as Next goes, backward as Back); a button the
//                             page disables or hides refuses, and the refusal names it
//   exit                      the frame's Exit (the monitor's close box): the program asks what it
//                             asks on the screen, then ends; what happens is printed
//   where, tree               the current state, the state tree
//   show                      the window the user works in (PageView.h), or what waits for an answer
//   set ID TEXT, check ID [ITEM], uncheck ID [ITEM], select ID ITEM, click ID
//                             work a control of that window (ITEM: a row of a list of check
//                             boxes); the control is printed, with any help or error the page
//                             raised
//   menu [ITEM]               lists the main window's menu (the pop-up menu that waits), or chooses an
//                             item by id or text
//   answer yes|no|ok|cancel|retry|abort|ignore
//                             answers the message box that waits (cancel also closes a file dialog
//                             or a menu), or clicks the button of the open dialog with that caption
//   file PATH                 the file a file dialog waits for
//   help                      lists the commands
// A modal dialog is the window the commands work on until it ends; while a message box, file dialog
// or menu waits, only the commands that answer it (and show, where, tree, help) are taken. A command
// that cannot be carried out prints why and changes nothing.
//
// With showPages, the view is printed after each move and each command that may change it, when a
// dialog opens or the window the user works in changes, and an error that the shown page's help area
// takes later (a result arriving after the command) is printed when the program waits.
#pragma once

#include "Trellan/Application.h"
#include "Trellan/ConsoleInput.h"

#include <cstdio>
#include <string>

class CWnd;

class CConsoleCommands {
public:
    CConsoleCommands(CTrellanApplication& app, std::FILE* out, bool showPages = false);
    ~CConsoleCommands();
    CConsoleCommands(const CConsoleCommands&) = delete;
    CConsoleCommands& operator=(const CConsoleCommands&) = delete;

    // Handles one line; false for a line it does not know or a command it refused (the reason is
    // printed).
    bool Handle(const std::string& line);
    // A line longer than the input takes was refused.
    void TooLong(size_t limit);
    // The program waits for the user (or the input ended): a view, an error or a window that came
    // since is printed.
    void Idle();
    // A modal dialog opened (it is shown) or ended.
    void ModalChanged(bool started);

    // The commands, as "help" lists them.
    static const char* Usage();

private:
    void PrintTree(ITLState* state, int depth);
    void ShowPage();
    bool FrameButton(int id, DWORD message, const char* verb);
    bool ControlCommand(const CONSOLE_COMMAND& command);
    bool AnswerDialog(int button);
    bool MenuCommand(const std::string& item);
    bool Exit();
    bool Refuse(const std::string& why);
    void Print(const std::string& text);

    CTrellanApplication& m_app;
    std::FILE* m_out;
    bool m_showPages;
    int m_prints = 0;               // views printed
    bool m_viewDue = false;         // a move or a dialog came: the view is printed once the windows are idle
    CWnd* m_lastShown = nullptr;    // the window the last view showed
    std::string m_lastError;        // the error the last view or note showed
};
