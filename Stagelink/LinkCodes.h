// Bus messages of the line and link pages: the detection pop-up's endings and the test results
// that the pages take back (the rest are in Devstore/TestResults.h).
#pragma once

#include "Devstore/TestResults.h"
#include "Platform/WinTypes.h"

inline constexpr DWORD MT_TEST_SWITCH_TYPE_REJECTED = 500014;
inline constexpr DWORD MT_AUTODETECT_STOP = 500020;     // the user stopped detection
inline constexpr DWORD MT_AUTODETECT_TIMEOUT = 500021;  // detection's budget ran out
inline constexpr DWORD MT_AUTODETECT_FAILED = 500022;   // the router found nothing
