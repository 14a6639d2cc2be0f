// Messages of the connection folder and the connect pop-up's return protocol.
#pragma once

#include "Platform/WinTypes.h"
#include "Wizcore/ConnectReturnMessages.h"

// Relayed by the connection folder between its children and its parent.
inline constexpr DWORD MT_CONNECT_NO_ADJUST_NET = 21001;
inline constexpr DWORD MT_CONNECT_SET_CONSOLE_INSTRUCTION_DLG = 21002;  // param: the new CWizardTopic*
inline constexpr DWORD MT_CONNECT_GET_CONSOLE_INSTRUCTION_DLG = 21003;  // param: the asking state
inline constexpr DWORD MT_CONNECT_SET_LOGIN_DLG = 21004;                // param: the new CWizardTopic*
inline constexpr DWORD MT_CONNECT_GET_LOGIN_DLG = 21005;                // param: the asking state

// Offered back (the return protocol) by the erasing pop-up when the erase failed or its time ran
// out, before it sends the wizard back; the erase-or-append page claims it (param: where it writes
// its ITLState*) and says what happened when it is shown again.
inline constexpr DWORD MT_CONNECT_ERASE_FAILED = 21010;
inline constexpr DWORD MT_CONNECT_ERASE_TIMED_OUT = 21011;
// ... or when another router answered where the router was (left alone, nothing sent to it).
inline constexpr DWORD MT_CONNECT_ERASE_OTHER_ROUTER = 21012;
