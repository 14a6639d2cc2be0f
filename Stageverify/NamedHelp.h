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

}  // namespace stageverify
