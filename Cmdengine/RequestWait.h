// The session's pauses: time of the platform clock that a cancelled request cuts short.
#pragma once

#include "Platform/WinTypes.h"

class CAsyncObject;
class CCommandTarget;

namespace cmdengine {

// Waits ms of the platform clock in short sleeps, looking at the request between them. True
// as soon as the request is cancelled (also before the wait), false when the time passed.
// A clock whose sleeps cost nothing makes the pause free.
bool WaitOnRequest(CAsyncObject* request, DWORD ms);

// A pause for the router to answer what was sent: ends as soon as target's prompt is back and
// the line has stayed quiet for the settle time of the settings (late console messages), at
// most ms. True as soon as the request is cancelled, false otherwise. Where target has no
// session to watch, the whole ms passes as with WaitOnRequest.
bool WaitForAnswer(CAsyncObject* request, CCommandTarget* target, DWORD ms);

// A pause for something outside the session (a router taking up a new address): ms of the
// platform clock as it passes by itself, never moved on by the pause, and at most ms of real
// time. True as soon as the request is cancelled, false otherwise.
bool WaitForTheRouter(CAsyncObject* request, DWORD ms);

} // namespace cmdengine
