// A help section shown with what it names after it: each named line in bold, as RTF text.
#pragma once

#include "Platform/WinTypes.h"

#include <string>
#include <vector>

class CRichControlDlg;

namespace stageverify {

// Sets pane to the help section with lines after it (credentials already masked by the caller);
// nothing when the pane has no window or no help text holds the section.
void ShowHelpNaming(CRichControlDlg& pane, UINT help, const std::vector<std::string>& lines);

// One part of a help shown with what it names: its section, the lines it names (in bold), then
// text (plain), each on a line of its own. Outside input (a router's words) goes as text only.
struct NamedPart {
    UINT help = 0;
    std::vector<std::string> lines;
    std::vector<std::string> text;
};

// Sets pane to the parts one after another; a part whose section no help text holds is left out.
// Nothing when the pane has no window or no part's section is held.
void ShowHelpParts(CRichControlDlg& pane, const std::vector<NamedPart>& parts);

}  // namespace stageverify
