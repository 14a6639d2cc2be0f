// CConsoleCommands: the headless host's way to drive the wizard from text lines, as a person at the
// screen would: "next", "back", "jump NAME" and "exit" send the frame's messages on the bus;
// "where" prints the current state and "tree" the state tree; "show" prints the page the user
// sees (PageView.h), "set ID TEXT", "check ID", "uncheck ID", "select ID ITEM" and "click ID" work
// its controls, and "help" lists the commands. A command that names a control the page does not
// have (or cannot take it) prints why and changes nothing.
#pragma once

#include "Trellan/Application.h"

#include <cstdio>
#include <string>

class CConsoleCommands {
public:
    // showPages: the page is printed after each move of the wizard and after each command that
    // may move it (the headless host's view of its pages).
    CConsoleCommands(CTrellanApplication& app, std::FILE* out, bool showPages = false);
    ~CConsoleCommands();
    CConsoleCommands(const CConsoleCommands&) = delete;
    CConsoleCommands& operator=(const CConsoleCommands&) = delete;

    // Handles one line; false for a line it does not know or a command it refused (the reason is
    // printed).
    bool Handle(const std::string& line);

    // The commands, as "help" lists them.
    static const char* Usage();

private:
    void PrintTree(ITLState* state, int depth);
    void ShowPage();
    bool ControlCommand(const std::string& verb, const std::string& rest);
    bool Refuse(const std::string& why);

    CTrellanApplication& m_app;
    std::FILE* m_out;
    bool m_showPages;
    bool m_shown = false;  // the page was printed while the current command ran
};
