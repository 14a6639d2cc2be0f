// Mutexes, unnamed (one process) and named (shared between processes).
//
// A named mutex is a lock file (flock) in the runtime folder: TRELLAN_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/trellan, else /tmp/trellan-<uid> (private to the user). The lock goes with its
// holder, so a process that dies holding it releases it; the next taker gets WAIT_ABANDONED.
// The owning thread may take a mutex again (each take needs one ReleaseMutex). Wait with
// WaitForSingleObject; the time-out is measured with the platform clock. Close with CloseHandle.
// Names are case-sensitive; a "Local\" or "Global\" prefix is dropped.
// Mutex handles are not waitable through WaitForMultipleObjects. Named mutex handles are not
// inherited: in a forked child they fail (WAIT_FAILED) and a new CreateMutex opens the name afresh.
#pragma once

#include "Platform/Handle.h"
#include "Platform/LastError.h"
#include "Platform/WinTypes.h"

#include <string>

inline constexpr LONG ERROR_NOT_OWNER = 288;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x1F0001;
inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;

// nullptr on failure. When the named mutex already existed (in this or another process) the answer
// is a handle to it, GetLastError() == ERROR_ALREADY_EXISTS, and initialOwner is ignored.
HANDLE CreateMutex(void* security, BOOL initialOwner, LPCSTR name);
// nullptr with ERROR_FILE_NOT_FOUND when no process has the named mutex open.
HANDLE OpenMutex(DWORD access, BOOL inheritHandle, LPCSTR name);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
BOOL ReleaseMutex(HANDLE mutex);

inline HANDLE CreateMutexA(void* s, BOOL o, LPCSTR n) { return CreateMutex(s, o, n); }
inline HANDLE OpenMutexA(DWORD a, BOOL i, LPCSTR n) { return OpenMutex(a, i, n); }

namespace platform {
// The folder holding the named mutexes' lock files (created when missing); empty when it cannot be
// made or is not private to this user.
std::string RuntimeFolder();
} // namespace platform
