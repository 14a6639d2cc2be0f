// Messages of the connection folder and the connect pop-up's return protocol.
#pragma once

#include "Platform/WinTypes.h"

// Relayed by the connection folder between its children and its parent.
inline constexpr DWORD MT_CONNECT_NO_ADJUST_NET = 21001;
inline constexpr DWORD MT_CONNECT_SET_CONSOLE_INSTRUCTION_DLG = 21002;  // param: the new CWizardTopic*
inline constexpr DWORD MT_CONNECT_GET_CONSOLE_INSTRUCTION_DLG = 21003;  // param: the asking state
inline constexpr DWORD MT_CONNECT_SET_LOGIN_DLG = 21004;                // param: the new CWizardTopic*
inline constexpr DWORD MT_CONNECT_GET_LOGIN_DLG = 21005;                // param: the asking state

// Sent back by the connect pop-up (param: ITLState** where the claimer writes itself).
inline constexpr DWORD MT_CONNECT_RETRY_CONNECTION = 23001;  // discovery, connection or a later step failed
inline constexpr DWORD MT_CONNECT_RETRY_LOGIN = 23002;       // the login was refused
inline constexpr DWORD MT_CONNECT_VERSION_TOO_OLD = 23003;  // the router OS is older than the package accepts
inline constexpr DWORD MT_CONNECT_MODEL_NOT_SUPPORTED = 23004;  // the package does not list the router model
inline constexpr DWORD MT_CONNECT_RETRY_PROVIDER = 23005;  // the service file does not apply
