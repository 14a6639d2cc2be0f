// The monitor library's module object and its resource module (the common resource library,
// loaded once and kept for the process).
#pragma once

#include "Platform/CString.h"
#include "Platform/Com.h"
#include "Platform/WinTypes.h"

namespace watchcore {

// The plug-in's module object (live-object count of DllCanUnloadNow); a module of the library's
// own until the plug-in sets its one.
CStateModule& Module();
void SetModule(CStateModule* module);
// Loads the common resource module on first use (beside this library, else by the loader's
// search) and answers it; null when it cannot be loaded.
HINSTANCE LoadResourceModule();
// The module loaded so far; null before.
HINSTANCE ResourceModule();
// Makes the resource module the current one when it is loaded.
void UseResourceModule();
// String id of the resource module; empty when missing.
CString LoadText(UINT id);
// printf-style formatting of a resource string.
CString FormatText(UINT id, ...);
// A message box owned by owner (the main window when null) with resource texts.
int MessageBoxIds(HWND owner, UINT textId, UINT captionId, UINT type);

}  // namespace watchcore
