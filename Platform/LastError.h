// Per-thread last error code of the file, INI and wait functions.
#pragma once

#include "Platform/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD code);

namespace platform {
// Maps an errno value to the nearest Win32 error code.
DWORD Win32ErrorFromErrno(int err);
} // namespace platform
