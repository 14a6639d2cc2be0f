// Kernel-object handles: events, mutexes, threads and processes share one waitable base.
#pragma once

#include "Platform/WinTypes.h"

#include <atomic>

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Base of every object a HANDLE points at. A HANDLE is a KernelObject*; CloseHandle drops one
// reference and the object is deleted with the last one.
class KernelObject {
public:
    KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
    virtual ~KernelObject() = default;

    // Waits up to ms (INFINITE for ever) for the object to be signalled; answers WAIT_OBJECT_0,
    // WAIT_ABANDONED, WAIT_TIMEOUT or WAIT_FAILED. Timed waits go through the platform clock.
    virtual DWORD Wait(DWORD ms) = 0;

    void AddRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

private:
    std::atomic<long> m_refs{1};
};

inline KernelObject* ToKernelObject(HANDLE h)
{
    return (h == nullptr || h == INVALID_HANDLE_VALUE) ? nullptr : static_cast<KernelObject*>(h);
}

BOOL CloseHandle(HANDLE h);
DWORD WaitForSingleObject(HANDLE h, DWORD ms);
