// The session's fixed pauses: time of the platform clock that a cancelled request cuts short.
#pragma once

#include "Platform/WinTypes.h"

class CAsyncObject;

namespace cmdengine {

// Waits ms of the platform clock in short sleeps, looking at the request between them. True
// as soon as the request is cancelled (also before the wait), false when the time passed.
// A clock whose sleeps cost nothing makes the pause free.
bool WaitOnRequest(CAsyncObject* request, DWORD ms);

} // namespace cmdengine
