// CRequest: one request of the request engine, a request object with a reference count.
//
// Its slot holds one reference, the worker that runs it another, and a caller that waits for
// it a third, so reusing a slot never frees a request that somebody still runs or waits for.
#pragma once

#include "Parcelo/AsyncObject.h"

#include <atomic>

class CRequest : public CAsyncObject {
public:
    // One reference for the caller.
    CRequest(DWORD handle, ASYNC_BODY_PROC body, ASYNC_DONE_PROC done, DWORD_PTR context)
        : CAsyncObject(handle, body, done, context)
    {
    }

    void AddRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the request with the last reference.
    void Release()
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // The worker thread's id while the body runs, 0 before and after.
    std::atomic<DWORD> m_dwWorkerThread{0};
    // Set, under the engine's lock, when the engine has seen the end (slot "ended").
    bool m_bEnded = false;

private:
    ~CRequest() override = default;

    std::atomic<long> m_refs{1};
};
