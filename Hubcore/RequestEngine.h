// CRequestEngine: the model's asynchronous requests: 256 request slots, a worker pool, and the
// completion messages on the bus.
//
// A request runs a body on a worker and ends with MT_MODEL_REQUEST_COMPLETE (param = its handle)
// to the engine's message group. The handle is the slot index; an ended request keeps its slot
// (its result can still be asked for) until the slot is reused for a new request that a worker
// has taken (a refused request leaves the old one in place): an empty slot
// first, else the one whose request ended longest ago on the tick count (an age of 0 never
// counts). Requests can be cancelled one by one or all together, with or without a wait.
//
// Threads: StartRequest, the queries and the cancels run on any thread; bodies and completions
// on the pool's workers. One lock guards the slots, the outstanding count and the cancel-all
// flag; it is never held while a message is sent, a body runs or anybody waits. Lock order:
// the engine's lock, then the pool's.
#pragma once

#include "Hubcore/ThreadManager.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/WinTypes.h"

#include <mutex>

class CCommandTarget;
class CRequest;

inline constexpr int MAX_REQUESTS = 256;
inline constexpr int MAX_REQUEST_THREADS = 150;

class CRequestEngine {
public:
    // Messages go to `group`. The pool is initialised for MAX_REQUEST_THREADS workers.
    explicit CRequestEngine(DWORD group);
    CRequestEngine(const CRequestEngine&) = delete;
    CRequestEngine& operator=(const CRequestEngine&) = delete;
    // Cancels every request and waits for them, shuts the pool down, frees every request.
    ~CRequestEngine();

    // What each new request carries: the session and the router data, handed to its body.
    void SetContext(DWORD_PTR session, DWORD_PTR routerData);
    // The default command target (cancelled and re-armed by the cancels); may be null.
    void SetCommandTarget(CCommandTarget* target);
    CCommandTarget* GetCommandTarget();

    // Queues body(session, request, routerData, target) with `parameter` on a worker. S_OK and
    // the handle (when handle is not null); E_UNEXPECTED while a non-waiting cancel of all
    // requests is pending; E_OUTOFMEMORY when no slot is free or reusable or the request cannot
    // be made; the pool's failure (E_FAIL when all workers are busy) when no worker takes it.
    // A refused request takes no slot, sends no message and is not outstanding; the caller
    // still owns what `parameter` points to. target null: the default command target.
    // routerFree: the body does not use the router (a mail), so a pending cancel does not refuse it.
    HRESULT StartRequest(ASYNC_BODY_PROC body, DWORD_PTR parameter, DWORD* handle, CCommandTarget* target,
                         bool routerFree = false);
    // S_OK with done = 1 once the request has ended, 0 while it runs; E_POINTER for a null out;
    // E_INVALIDARG for a handle above 255; E_UNEXPECTED for an empty slot.
    HRESULT IsRequestComplete(DWORD handle, BOOL* done);
    // S_OK and the body's answer once ended; E_PENDING while it runs; E_POINTER, E_INVALIDARG
    // and E_UNEXPECTED as IsRequestComplete.
    HRESULT GetRequestResult(DWORD handle, LONG* result);
    // Tells the request to stop (its body sees IsShutdown); with bWait, waits until it has ended
    // (not when called from the request's own worker). S_OK; E_INVALIDARG; E_UNEXPECTED.
    HRESULT CancelRequest(DWORD handle, BOOL bWait);
    // Abandons the command on the line and marks every request aborted. With bWait: waits until
    // every worker is idle, then clears the marks and re-arms the target; no message. Without:
    // when requests run, refuses new ones until the last has ended and then sends exactly one
    // MT_MODEL_ALL_REQUESTS_COMPLETE (after every MT_MODEL_REQUEST_COMPLETE); when none runs,
    // re-arms the target at once. S_OK.
    HRESULT CancelAllRequests(BOOL bWait);

    // Requests started and not yet ended.
    int GetOutstanding();
    // Ends the pool (every worker retired, busy ones awaited); later requests are refused.
    void Shutdown();
    CThreadManager& Pool() { return m_ThreadManager; }
    DWORD GetGroup() const { return m_dwGroup; }

    // Tick-count age of an ended request: now - finish, with a tick count that wrapped counted
    // as (0xFFFFFFFF - finish) + now.
    static DWORD Age(DWORD now, DWORD finish);

private:
    static void RunRequest(DWORD_PTR request);
    static void OnRequestComplete(DWORD_PTR completion);
    void _OnRequestComplete(DWORD handle);
    // Under m_csRequests: the slot's request, or null (for a checked handle).
    HRESULT CheckSlot(DWORD handle, CRequest** request);
    // Under m_csRequests: clears every abort mark and re-arms the target.
    void FinishCancelAllLocked();

    const DWORD m_dwGroup;
    CThreadManager m_ThreadManager;
    DWORD_PTR m_dwSession = 0;
    DWORD_PTR m_dwRouterData = 0;
    CCommandTarget* m_pCommandTarget = nullptr;
    bool m_bCancelAllPending = false;
    int m_nOutstanding = 0;   // started and not yet ended
    int m_nUnannounced = 0;   // started and MT_MODEL_REQUEST_COMPLETE not yet sent
    std::mutex m_csRequests;
    CRequest* m_Requests[MAX_REQUESTS] = {};
};
