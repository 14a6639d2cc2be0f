/*
 * Keeps one error code per thread, starting at 0, and translates errno values into Win32 codes.
 * Translating does not store anything: the caller passes the result to SetLastError itself.
 */
#include "Platform/LastError.h"

#include <cerrno>

namespace {
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD code)
{
    t_lastError = code;
}

namespace platform {

// Several errno values share one code, so the mapping cannot be reversed: EROFS and EISDIR both
// become ERROR_ACCESS_DENIED. An errno not listed becomes 31.
DWORD Win32ErrorFromErrno(int err)
{
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return 145; // ERROR_DIR_NOT_EMPTY
    case ENOSPC:
        return 112; // ERROR_DISK_FULL
    case EXDEV:
        return 17; // ERROR_NOT_SAME_DEVICE
    case EBUSY:
    case ETXTBSY:
        return 32; // ERROR_SHARING_VIOLATION
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return 31; // ERROR_GEN_FAILURE
    }
}

} // namespace platform
