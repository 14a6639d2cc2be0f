// The connect pop-up's return protocol: sent back through the earlier states (param: ITLState**
// where the state that claims it writes itself).
#pragma once

#include "Platform/WinTypes.h"

inline constexpr DWORD MT_CONNECT_RETRY_CONNECTION = 23001;  // discovery, connection or a later step failed
inline constexpr DWORD MT_CONNECT_RETRY_LOGIN = 23002;       // the login was refused
inline constexpr DWORD MT_CONNECT_VERSION_TOO_OLD = 23003;  // the router OS is older than the package accepts
inline constexpr DWORD MT_CONNECT_MODEL_NOT_SUPPORTED = 23004;  // the package does not list the router model
inline constexpr DWORD MT_CONNECT_RETRY_PROVIDER = 23005;  // the service file does not apply
// the router was reached, then stopped answering: the attempt is made again the same way
inline constexpr DWORD MT_CONNECT_RETRY_NO_ANSWER = 23007;
// the router was reached, but the attempt's budget ran out before it was checked
inline constexpr DWORD MT_CONNECT_RETRY_TOO_SLOW = 23008;
// another router answers where the run's router was: it is left alone, and tried again the same way
inline constexpr DWORD MT_CONNECT_RETRY_OTHER_ROUTER = 23009;
