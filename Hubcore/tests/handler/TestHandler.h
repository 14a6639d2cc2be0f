// Class ids and behaviour of the two error handlers built for the Hubcore tests.
//
// Both judge messages by this table (anything else S_FALSE) and count every message offered:
//   message        first   second
//   kAnswerOkFalse S_OK    S_FALSE
//   kAnswerFalseOk S_FALSE S_OK
//   kAnswerFail    E_FAIL  S_OK
// Error kinds: kCriticalKind is critical, kFailingKind's critical mark cannot be read (E_FAIL).
#pragma once

#include "Platform/Guids.h"

inline constexpr CLSID CLSID_TestHandlerFirst = {0x6A0F4E21, 0x3B7C, 0x4D19, {0x9E, 0x52, 0x1C, 0x88, 0x0A, 0x4F, 0x72, 0x11}};
inline constexpr CLSID CLSID_TestHandlerSecond = {0x6A0F4E21, 0x3B7C, 0x4D19, {0x9E, 0x52, 0x1C, 0x88, 0x0A, 0x4F, 0x72, 0x12}};

inline constexpr DWORD kAnswerOkFalse = 900001;
inline constexpr DWORD kAnswerFalseOk = 900002;
inline constexpr DWORD kAnswerFail = 900003;
inline constexpr LONG kCriticalKind = 1;
inline constexpr LONG kFailingKind = 9;

// Exported: messages offered to handler 0 (first) or 1 (second) since the library loaded.
using PFN_TestHandlerCalls = LONG (*)(int which);
