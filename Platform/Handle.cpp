/*
 * Turns handles back into kernel objects for closing and waiting; null and INVALID_HANDLE_VALUE
 * fail.
 */
#include "Platform/Handle.h"

BOOL CloseHandle(HANDLE h)
{
    KernelObject* obj = ToKernelObject(h);
    if (!obj)
        return FALSE;
    obj->Release();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms)
{
    KernelObject* obj = ToKernelObject(h);
    return obj ? obj->Wait(ms) : WAIT_FAILED;
}
