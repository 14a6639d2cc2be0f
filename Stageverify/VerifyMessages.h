// Bus messages of the apply-and-test page.
#pragma once

#include "Platform/WinTypes.h"

inline constexpr DWORD MT_TESTDLG_START = 500008;     // Start pressed while idle
inline constexpr DWORD MT_TESTDLG_CANCEL = 500010;    // Stop pressed while a phase runs
inline constexpr DWORD MT_PROGRESS_TIMEOUT = 500012;  // a budget was spent
