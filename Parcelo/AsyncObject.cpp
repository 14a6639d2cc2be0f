/*
 * Runs a request's body on the thread that calls Start, while other threads may wait for its end
 * or ask it to stop. Start and CheckFreeThread both end in Finish, where the first caller alone
 * publishes the result, sets the completion event and calls back. Stopping is a separate path: two
 * flags under m_stopLock are mirrored into an event, which wakes a body waiting in IsShutdown. It
 * is cooperative, so a body that does not poll runs to its end.
 */
#include "Parcelo/AsyncObject.h"

#include "Platform/Clock.h"

CAsyncObject::CAsyncObject(DWORD handle, ASYNC_BODY_PROC body, ASYNC_DONE_PROC done, DWORD_PTR context)
    : m_dwHandle(handle), m_pBody(body), m_pDone(done), m_dwContext(context)
{
    m_hCompleteEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

CAsyncObject::~CAsyncObject()
{
    if (m_hCompleteEvent)
        CloseHandle(m_hCompleteEvent);
    if (m_hStopEvent)
        CloseHandle(m_hStopEvent);
}

void CAsyncObject::Start(DWORD_PTR object)
{
    auto* self = reinterpret_cast<CAsyncObject*>(object);
    if (!self)
        return;
    HRESULT hr = E_POINTER;
    if (self->m_pBody) {
        try {
            hr = self->m_pBody(self->m_dwSession, object, self->m_dwRouterData, self->m_dwCommandTarget);
        } catch (...) {
            hr = E_FAIL;  // a body must not take the worker down
        }
    }
    self->Finish(hr);
}

long CAsyncObject::CheckFreeThread(long hr)
{
    if (FAILED(static_cast<HRESULT>(hr)))
        Finish(static_cast<HRESULT>(hr));
    return hr;
}

void CAsyncObject::Finish(HRESULT hr)
{
    // The exchange lets one caller through; a later one returns here and its hr is dropped.
    if (m_bFinished.exchange(true))
        return;
    // Everything needed after the signal is copied first: a waiter may delete the object as soon
    // as the event is set.
    ASYNC_COMPLETION completion{m_dwHandle, m_dwContext};
    const ASYNC_DONE_PROC done = m_pDone;
    HANDLE event = m_hCompleteEvent;
    KernelObject* ko = ToKernelObject(event);
    if (ko)
        ko->AddRef();  // keeps the event alive through SetEvent if the object goes meanwhile
    // Stored before SetEvent, so that a woken waiter reads the final result.
    m_hrResult = hr;
    if (event)
        SetEvent(event);
    if (ko)
        ko->Release();
    if (done)
        done(reinterpret_cast<DWORD_PTR>(&completion));
}

// The caller holds m_stopLock. Both flags count: ResetAbort after Shutdown leaves the event
// signalled.
void CAsyncObject::UpdateStopEventLocked()
{
    if (!m_hStopEvent)
        return;
    if (m_bShutdown || m_bAbort)
        SetEvent(m_hStopEvent);
    else
        ResetEvent(m_hStopEvent);
}

BOOL CAsyncObject::IsShutdown(DWORD waitMs)
{
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        if (m_bShutdown || m_bAbort)
            return TRUE;
    }
    // Waits without m_stopLock, which Shutdown and SetAbort need to raise a flag.
    if (waitMs != 0 && m_hStopEvent)
        WaitForSingleObject(m_hStopEvent, waitMs);
    else if (waitMs != 0)
        Sleep(waitMs);
    // The flags decide, not the wait's result: an abort set and reset meanwhile gives FALSE,
    // perhaps before waitMs has passed.
    std::lock_guard<std::mutex> lock(m_stopLock);
    return (m_bShutdown || m_bAbort) ? TRUE : FALSE;
}

void CAsyncObject::Shutdown()
{
    std::lock_guard<std::mutex> lock(m_stopLock);
    m_bShutdown = true;
    UpdateStopEventLocked();
}

void CAsyncObject::SetAbort()
{
    std::lock_guard<std::mutex> lock(m_stopLock);
    m_bAbort = true;
    UpdateStopEventLocked();
}

void CAsyncObject::ResetAbort()
{
    std::lock_guard<std::mutex> lock(m_stopLock);
    m_bAbort = false;
    UpdateStopEventLocked();
}

BOOL CAsyncObject::IsComplete() const
{
    return m_hCompleteEvent && WaitForSingleObject(m_hCompleteEvent, 0) == WAIT_OBJECT_0 ? TRUE : FALSE;
}
