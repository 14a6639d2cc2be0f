// One asynchronous request: a body run on a worker thread, a completion event, a result, and the
// stop marks that the body polls through IsShutdown.
#pragma once

#include "Platform/Sync.h"
#include "Platform/WinTypes.h"

#include <atomic>
#include <mutex>

class CAsyncObject;

// The body: (session, request object, router data, command target) -> HRESULT.
using ASYNC_BODY_PROC = HRESULT (*)(DWORD_PTR session, DWORD_PTR request, DWORD_PTR routerData,
                                    DWORD_PTR commandTarget);

// What the completion callback receives the address of.
struct ASYNC_COMPLETION {
    DWORD handle;
    DWORD_PTR context;
};
// The completion callback: its argument is an ASYNC_COMPLETION*, valid during the call.
using ASYNC_DONE_PROC = void (*)(DWORD_PTR completion);

class CAsyncObject {
public:
    CAsyncObject(DWORD handle, ASYNC_BODY_PROC body, ASYNC_DONE_PROC done, DWORD_PTR context);
    CAsyncObject(const CAsyncObject&) = delete;
    CAsyncObject& operator=(const CAsyncObject&) = delete;
    virtual ~CAsyncObject();

    // The worker's thread function (argument: the CAsyncObject*). Runs the body, stores its answer
    // as the result, signals the completion event, then calls the completion callback; after the
    // signal it no longer touches the object.
    static void Start(DWORD_PTR object);

    // Given the pool's answer: a failure ends the request at once with hr as its result.
    // Answers hr.
    long CheckFreeThread(long hr);

    // Non-zero once Shutdown or SetAbort was called (and the abort not reset), waiting up to
    // waitMs of the platform clock for it; 0 only looks; INFINITE waits for ever.
    BOOL IsShutdown(DWORD waitMs);
    void Shutdown();
    void SetAbort();
    void ResetAbort();

    DWORD GetHandle() const { return m_dwHandle; }
    BOOL IsComplete() const;

    // Set by the client before the request starts.
    DWORD_PTR m_dwParameter = 0;
    DWORD_PTR m_dwSession = 0;
    DWORD_PTR m_dwRouterData = 0;
    DWORD_PTR m_dwCommandTarget = 0;
    // Manual reset, signalled when the request has ended.
    HANDLE m_hCompleteEvent = nullptr;
    // The body's answer, S_OK until the request ends.
    HRESULT m_hrResult = S_OK;
    // Written by the client when it has seen the end; 0 while the request runs.
    DWORD m_dwFinishTick = 0;

private:
    void Finish(HRESULT hr);
    void UpdateStopEventLocked();

    const DWORD m_dwHandle;
    const ASYNC_BODY_PROC m_pBody;
    const ASYNC_DONE_PROC m_pDone;
    const DWORD_PTR m_dwContext;

    std::mutex m_stopLock;
    bool m_bShutdown = false;
    bool m_bAbort = false;
    HANDLE m_hStopEvent = nullptr;  // manual reset, signalled while a stop mark is set
    std::atomic<bool> m_bFinished{false};
};
