// Bus messages of the model engine (the router-connected pair, 5004 and 5006, is sent by the
// session and declared with its messages).
#pragma once

#include "Platform/WinTypes.h"

// param: the RTR_INFO* of the router being set up or watched.
inline constexpr DWORD MT_MODEL_ROUTER_INFO = 5001;
// param: the request handle (0 to 255).
inline constexpr DWORD MT_MODEL_REQUEST_COMPLETE = 5002;
// param 0: the last request of a non-waiting cancel of all requests has ended.
inline constexpr DWORD MT_MODEL_ALL_REQUESTS_COMPLETE = 5003;
inline constexpr DWORD MT_MODEL_BROADCAST_ROUTER_CONNECTED = 5005;
// param 0: the error manager took a message as an error.
inline constexpr DWORD MT_MODEL_ERROR_LOGGED = 5007;
