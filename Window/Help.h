// The program's help as WinHelp asks for it: a request (the window, the help file, the command and
// its data) turned into a help section, a title and RTF text, by the help sources the program's
// parts add (the wizard frame: the page it shows). The Qt backend shows the section in a help
// window of the program's own; without a display the request is only recorded (HelpPlainText gives
// a section's text for a console). User-interface thread only.
#pragma once

#include "Window/WinDefs.h"

#include <functional>
#include <optional>
#include <string>

namespace window {

struct HelpSection {
    std::string title;  // the window's title; "" for the program's own
    std::string rtf;    // "{\rtf ..." as the help text reader takes it
};

using HelpSource = std::function<std::optional<HelpSection>(HWND hwnd, const std::string& file, UINT command, DWORD_PTR data)>;

// Adds a source, asked before those added earlier; answers its id for RemoveHelpSource.
int AddHelpSource(HelpSource source);
void RemoveHelpSource(int id);
// The section of the newest source that has one; nullopt for HELP_QUIT and when none has.
std::optional<HelpSection> FindHelpSection(HWND hwnd, const std::string& file, UINT command, DWORD_PTR data);
// The section's text as plain text, paragraphs on lines of their own; "" when it does not parse.
std::string HelpPlainText(const HelpSection& section);

}  // namespace window
