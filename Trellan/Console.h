// CConsoleCommands: the headless host's way to drive the wizard from text lines, as the frame's
// buttons do: "next", "back", "jump NAME" and "exit" send the frame's messages on the bus;
// "where" prints the current state and "tree" the state tree.
#pragma once

#include "Trellan/Application.h"

#include <cstdio>
#include <string>

class CConsoleCommands {
public:
    CConsoleCommands(CTrellanApplication& app, std::FILE* out) : m_app(app), m_out(out) {}

    // Handles one line; false for a line it does not know (a hint is printed).
    bool Handle(const std::string& line);

private:
    void PrintTree(ITLState* state, int depth);

    CTrellanApplication& m_app;
    std::FILE* m_out;
};
