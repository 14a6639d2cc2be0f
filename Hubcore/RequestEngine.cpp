/*
 * Keeps a table of request slots and moves each request from start to announcement. StartRequest
 * picks a slot, fills in the context and hands the request to a pool worker, which enters at
 * RunRequest; the end comes back through OnRequestComplete, which finds the engine by the context
 * pointer. Two counters, one lowered before the completion message and one after it, decide when a
 * pending cancel of all requests is finished. References let the slot, the worker and a waiter let
 * go in any order.
 */
#include "Hubcore/RequestEngine.h"

#include "Cmdengine/CommandTarget.h"
#include "Hubcore/ModelMessages.h"
#include "Hubcore/Request.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Clock.h"
#include "Platform/Sync.h"

#include <new>

CRequestEngine::CRequestEngine(DWORD group) : m_dwGroup(group)
{
    m_ThreadManager.Init(MAX_REQUEST_THREADS);
}

CRequestEngine::~CRequestEngine()
{
    // The order matters: workers use the slots and the lock until they have finished, so the slots
    // are emptied last. The default command target is used by this cancel and must still exist.
    CancelAllRequests(TRUE);
    m_ThreadManager.Shutdown();
    std::lock_guard<std::mutex> lk(m_csRequests);
    for (CRequest*& request : m_Requests) {
        if (request)
            request->Release();
        request = nullptr;
    }
}

void CRequestEngine::SetContext(DWORD_PTR session, DWORD_PTR routerData)
{
    // StartRequest copies both values into the request, so a change here affects later requests
    // and leaves the running ones as they are.
    std::lock_guard<std::mutex> lk(m_csRequests);
    m_dwSession = session;
    m_dwRouterData = routerData;
}

void CRequestEngine::SetCommandTarget(CCommandTarget* target)
{
    std::lock_guard<std::mutex> lk(m_csRequests);
    m_pCommandTarget = target;
}

CCommandTarget* CRequestEngine::GetCommandTarget()
{
    std::lock_guard<std::mutex> lk(m_csRequests);
    return m_pCommandTarget;
}

DWORD CRequestEngine::Age(DWORD now, DWORD finish)
{
    // Example across the wrap: finish 0xFFFFFFF0 and now 0x10 give 0x0F + 0x10 = 31. Without the
    // second case, such a request could not be ranked by a plain comparison of ticks.
    return finish <= now ? now - finish : (0xFFFFFFFFu - finish) + now;
}

HRESULT CRequestEngine::StartRequest(ASYNC_BODY_PROC body, DWORD_PTR parameter, DWORD* handle, CCommandTarget* target,
                                     bool routerFree)
{
    // Held to the end of the function. A worker that finishes at once blocks in _OnRequestComplete
    // until the counters have been raised and the handle stored.
    std::lock_guard<std::mutex> lk(m_csRequests);
    if (m_bCancelAllPending && !routerFree)
        return E_UNEXPECTED;

    // The first empty slot, else the slot whose request ended longest ago.
    const DWORD now = GetTickCount();
    int slot = -1;
    int oldest = -1;
    DWORD oldestAge = 0;
    for (int i = 0; i < MAX_REQUESTS; ++i) {
        CRequest* r = m_Requests[i];
        if (!r) {
            slot = i;
            break;
        }
        // A running request is never displaced. m_bEnded is set together with the finish tick
        // under this lock, so the tick read next is valid.
        if (!r->m_bEnded)
            continue;
        const DWORD age = Age(now, r->m_dwFinishTick);
        // Strictly greater, so the lowest slot wins a tie: ages 40, 90 and 90 in slots 2, 5 and 7
        // choose slot 5.
        if (age > oldestAge) {
            oldestAge = age;
            oldest = i;
        }
    }
    // An ended request in the chosen slot is dropped only once the pool has taken the new one:
    // a refused request leaves its result to whoever still reads it.
    CRequest* evicted = nullptr;
    if (slot < 0) {
        if (oldest < 0)
            return E_OUTOFMEMORY;
        slot = oldest;
        evicted = m_Requests[slot];
    }

    // The slot number doubles as the handle that the completion reports. On a failed allocation
    // the table has not been touched yet.
    auto* request = new (std::nothrow)
        CRequest(static_cast<DWORD>(slot), body, &CRequestEngine::OnRequestComplete, reinterpret_cast<DWORD_PTR>(this));
    if (!request)
        return E_OUTOFMEMORY;
    request->m_dwParameter = parameter;
    request->m_dwSession = m_dwSession;
    request->m_dwRouterData = m_dwRouterData;
    request->m_dwCommandTarget = reinterpret_cast<DWORD_PTR>(target ? target : m_pCommandTarget);
    m_Requests[slot] = request;  // the slot's reference

    // Taken before the hand-over, because the worker may run and release its reference before
    // GetFreeThread returns.
    request->AddRef();  // the worker's reference
    const HRESULT hr = m_ThreadManager.GetFreeThread(&CRequestEngine::RunRequest, reinterpret_cast<DWORD_PTR>(request), 0,
                                                     THREAD_PRIORITY_LOWEST);
    if (FAILED(hr)) {
        // Refused: the request never existed for anybody.
        m_Requests[slot] = evicted;
        // Two references are dropped, the worker's that was never used and the slot's; the second
        // one deletes the request.
        request->Release();
        request->Release();
        return hr;
    }
    // Drops just the slot's reference; a thread still waiting in CancelRequest keeps the old
    // request alive through its own.
    if (evicted)
        evicted->Release();
    ++m_nOutstanding;
    ++m_nUnannounced;
    if (handle)
        *handle = static_cast<DWORD>(slot);
    return S_OK;
}

void CRequestEngine::RunRequest(DWORD_PTR param)
{
    auto* request = reinterpret_cast<CRequest*>(param);
    // Lets CancelRequest recognise a call from inside the body. It is cleared before the release
    // below, after which the request may no longer exist.
    request->m_dwWorkerThread.store(GetCurrentThreadId());
    CAsyncObject::Start(param);
    request->m_dwWorkerThread.store(0);
    request->Release();
}

void CRequestEngine::OnRequestComplete(DWORD_PTR completion)
{
    auto* pair = reinterpret_cast<const ASYNC_COMPLETION*>(completion);
    if (pair && pair->context)
        reinterpret_cast<CRequestEngine*>(pair->context)->_OnRequestComplete(pair->handle);
}

void CRequestEngine::_OnRequestComplete(DWORD handle)
{
    {
        std::lock_guard<std::mutex> lk(m_csRequests);
        // Lowered before the message, so a handler that asks GetOutstanding no longer counts this
        // request.
        --m_nOutstanding;
        if (handle < MAX_REQUESTS && m_Requests[handle]) {
            m_Requests[handle]->m_dwFinishTick = GetTickCount();
            m_Requests[handle]->m_bEnded = true;
        }
    }
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_MODEL_REQUEST_COMPLETE, static_cast<LPARAM>(handle), m_dwGroup);

    // The all-complete message waits until every ended request has been announced, so it
    // follows each request's own message.
    bool allComplete = false;
    {
        std::lock_guard<std::mutex> lk(m_csRequests);
        // Example with two requests: both lower m_nOutstanding to 0, then B is announced first and
        // finds m_nUnannounced at 1, so it stays silent. A is announced next, reaches 0 and sends
        // the all-complete message.
        --m_nUnannounced;
        if (m_bCancelAllPending && m_nOutstanding <= 0 && m_nUnannounced <= 0) {
            // Cleared in the same locked step as the test, so no second completion can pass it;
            // StartRequest accepts requests again from here on.
            m_bCancelAllPending = false;
            FinishCancelAllLocked();
            allComplete = true;
        }
    }
    if (allComplete)
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_MODEL_ALL_REQUESTS_COMPLETE, 0, m_dwGroup);
}

HRESULT CRequestEngine::CheckSlot(DWORD handle, CRequest** request)
{
    // The handle is unsigned, so this one comparison covers all bad values. The pointer given out
    // is good while the lock is held; to use it longer, take a reference as CancelRequest does.
    if (handle >= MAX_REQUESTS)
        return E_INVALIDARG;
    if (!m_Requests[handle])
        return E_UNEXPECTED;
    *request = m_Requests[handle];
    return S_OK;
}

HRESULT CRequestEngine::IsRequestComplete(DWORD handle, BOOL* done)
{
    if (!done)
        return E_POINTER;
    std::lock_guard<std::mutex> lk(m_csRequests);
    CRequest* request = nullptr;
    HRESULT hr = CheckSlot(handle, &request);
    if (FAILED(hr))
        return hr;
    *done = request->IsComplete();
    return S_OK;
}

HRESULT CRequestEngine::GetRequestResult(DWORD handle, LONG* result)
{
    if (!result)
        return E_POINTER;
    std::lock_guard<std::mutex> lk(m_csRequests);
    CRequest* request = nullptr;
    HRESULT hr = CheckSlot(handle, &request);
    if (FAILED(hr))
        return hr;
    // Until the end, *result is left untouched.
    if (!request->IsComplete())
        return E_PENDING;
    *result = request->m_hrResult;
    return S_OK;
}

HRESULT CRequestEngine::CancelRequest(DWORD handle, BOOL bWait)
{
    CRequest* request = nullptr;
    {
        std::lock_guard<std::mutex> lk(m_csRequests);
        HRESULT hr = CheckSlot(handle, &request);
        if (FAILED(hr))
            return hr;
        request->AddRef();  // the waiter's reference: a reused slot does not free it
        // Sent under the lock, while the wait comes after it is released: the completion needs the
        // same lock.
        request->Shutdown();
    }
    // Never waited for on its own worker (a bus handler inside its body): that could not end.
    if (bWait && request->m_dwWorkerThread.load() != GetCurrentThreadId())
        WaitForSingleObject(request->m_hCompleteEvent, INFINITE);
    request->Release();
    return S_OK;
}

// Ends a cancel of all requests, from the last completion or from CancelAllRequests itself.
// UncancelCommand runs with the lock held, so it must not call back into a locking method of this
// engine.
void CRequestEngine::FinishCancelAllLocked()
{
    for (CRequest* request : m_Requests)
        if (request)
            request->ResetAbort();
    if (m_pCommandTarget)
        m_pCommandTarget->UncancelCommand();
}

HRESULT CRequestEngine::CancelAllRequests(BOOL bWait)
{
    // The lock is taken just to read the pointer, so CancelCommand runs without it. A target that
    // a request brought along is not cancelled here; that request sees the abort mark.
    CCommandTarget* target = GetCommandTarget();
    if (target)
        target->CancelCommand();
    {
        std::lock_guard<std::mutex> lk(m_csRequests);
        for (CRequest* request : m_Requests)
            if (request)
                request->SetAbort();
        if (!bWait) {
            // With nothing running, no completion would ever come to clear the marks, so it is
            // done here.
            if (m_nOutstanding <= 0)
                FinishCancelAllLocked();
            else
                m_bCancelAllPending = true;
            return S_OK;
        }
    }
    // Waits without the lock, since the workers need it in _OnRequestComplete before they can
    // become idle.
    m_ThreadManager.WaitForAllIdle();
    std::lock_guard<std::mutex> lk(m_csRequests);
    FinishCancelAllLocked();
    return S_OK;
}

int CRequestEngine::GetOutstanding()
{
    std::lock_guard<std::mutex> lk(m_csRequests);
    return m_nOutstanding;
}

void CRequestEngine::Shutdown()
{
    // Stops the pool but leaves the slots filled, so results can still be read until the
    // destructor, which shuts the pool down once more.
    m_ThreadManager.Shutdown();
}
