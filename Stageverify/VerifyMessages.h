// Bus messages of the apply-and-test page.
#pragma once

#include "Platform/WinTypes.h"

inline constexpr DWORD MT_TESTDLG_START = 500008;     // Start pressed while idle
inline constexpr DWORD MT_TESTDLG_CANCEL = 500010;    // Stop pressed while a phase runs
inline constexpr DWORD MT_PROGRESS_TIMEOUT = 500012;  // a budget was spent

// State data the apply-and-test page leaves on its folder for the last page: 1 when the last run
// ended with every test it ran passed (at least one), 0 otherwise (setup only, no test to run, a
// failed or stopped run).
inline constexpr DWORD STATE_DATA_SETUP_TESTED = 21000;
