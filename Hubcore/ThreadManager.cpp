#include "Hubcore/ThreadManager.h"

#include "Platform/Clock.h"
#include "Platform/Sync.h"

#include <new>

namespace {

// The pool whose worker the current thread is (null on other threads).
thread_local const CThreadManager* t_pool = nullptr;

// How long Shutdown waits for a busy worker before it looks at the list again.
constexpr DWORD kShutdownPollMs = 1000;

} // namespace

struct CThreadManager::ThreadRecord {
    CThreadManager* pool = nullptr;
    THREAD_FUNC function = nullptr;  // null: retire
    DWORD_PTR argument = 0;
    DWORD threadId = 0;
    HANDLE thread = nullptr;
    ThreadRecord* prev = nullptr;
    ThreadRecord* next = nullptr;
    bool busy = false;
    bool retiring = false;  // told to retire; never handed work again
    bool wake = false;      // work (or retirement) handed over and not yet taken
    std::condition_variable cv;
};

CThreadManager::CThreadManager() = default;

CThreadManager::~CThreadManager()
{
    Shutdown();
}

HRESULT CThreadManager::Init(int maxThreads)
{
    std::lock_guard<std::mutex> lk(m_cs);
    if (m_bRunning)
        return S_OK;
    if (maxThreads < 1)
        return E_FAIL;
    m_nMaxThread = maxThreads;
    m_nThreadCount = 0;
    m_nActiveThreadCount = 0;
    m_pHead = m_pTail = m_pLastIdle = nullptr;
    m_bRunning = true;
    return S_OK;
}

void CThreadManager::Hand(ThreadRecord* record, THREAD_FUNC function, DWORD_PTR argument)
{
    record->function = function;
    record->argument = argument;
    if (!function)
        record->retiring = true;
    record->wake = true;
    record->cv.notify_one();
}

HRESULT CThreadManager::GetFreeThread(THREAD_FUNC function, DWORD_PTR argument, DWORD waitMs, int priority)
{
    try {
        std::unique_lock<std::mutex> lk(m_cs);
        for (;;) {
            if (!m_bRunning)
                return E_UNEXPECTED;
            // The most recently finished worker first, then the rest of the list from the head.
            ThreadRecord* idle = nullptr;
            for (ThreadRecord* r = m_pLastIdle ? m_pLastIdle : m_pHead; r && !idle; r = r->next)
                if (!r->busy && !r->retiring)
                    idle = r;
            for (ThreadRecord* r = m_pHead; r && r != m_pLastIdle && !idle; r = r->next)
                if (!r->busy && !r->retiring)
                    idle = r;

            if (!idle && m_nThreadCount >= m_nMaxThread && waitMs != 0) {
                const uint64_t seen = m_nFreed;
                platform::WaitFor(lk, m_cvFree, waitMs, [&] { return m_nFreed != seen || !m_bRunning; });
                waitMs = 0;  // the pool waits at most once
                continue;
            }

            ThreadRecord* worker = idle;
            if (!worker) {
                if (m_nThreadCount >= m_nMaxThread)
                    return E_FAIL;
                worker = new (std::nothrow) ThreadRecord;
                if (!worker)
                    return E_OUTOFMEMORY;
                worker->pool = this;
                worker->function = function;
                worker->argument = argument;
                worker->wake = true;
                // The new thread reads its record under m_cs, which is held until it is linked.
                worker->thread = CreateThread(nullptr, 0, &CThreadManager::ThreadFunc, worker, 0, &worker->threadId);
                if (!worker->thread) {
                    delete worker;
                    return E_FAIL;
                }
                worker->prev = m_pTail;
                if (m_pTail)
                    m_pTail->next = worker;
                else
                    m_pHead = worker;
                m_pTail = worker;
                ++m_nThreadCount;
            } else {
                Hand(worker, function, argument);
            }
            SetThreadPriority(worker->thread, priority);
            worker->busy = true;
            ++m_nActiveThreadCount;
            return S_OK;
        }
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CThreadManager::WaitForAllIdle()
{
    std::unique_lock<std::mutex> lk(m_cs);
    // A worker that asks waits for the others only: it is busy itself while it asks.
    const int self = (t_pool == this) ? 1 : 0;
    m_cvIdle.wait(lk, [&] { return m_nActiveThreadCount <= self; });
    return S_OK;
}

void CThreadManager::OnIdleTime()
{
    try {
        std::lock_guard<std::mutex> lk(m_cs);
        for (ThreadRecord* r = m_pHead; r; r = r->next) {
            if (!r->busy && !r->retiring) {
                Hand(r, nullptr, 0);
                return;
            }
        }
    } catch (...) {
    }
}

void CThreadManager::Shutdown()
{
    try {
        std::unique_lock<std::mutex> lk(m_cs);
        if (!m_bRunning)
            return;
        m_bRunning = false;
        m_cvFree.notify_all();  // a GetFreeThread waiting for a worker gives up
        while (m_pHead) {
            ThreadRecord* idle = nullptr;
            for (ThreadRecord* r = m_pHead; r && !idle; r = r->next)
                if (!r->busy)
                    idle = r;
            if (!idle) {
                // Every worker is busy: wait for one to finish, looking again at least every second.
                const uint64_t seen = m_nFreed;
                platform::WaitFor(lk, m_cvFree, kShutdownPollMs, [&] { return m_nFreed != seen; });
                continue;
            }
            // The retiring worker frees its record and closes its handle; keep the handle for the wait.
            KernelObject* thread = ToKernelObject(idle->thread);
            if (thread)
                thread->AddRef();
            Hand(idle, nullptr, 0);
            lk.unlock();
            if (thread) {
                thread->Wait(INFINITE);
                thread->Release();
            }
            lk.lock();
        }
    } catch (...) {
    }
}

int CThreadManager::GetThreadCount()
{
    std::lock_guard<std::mutex> lk(m_cs);
    return m_nThreadCount;
}

int CThreadManager::GetActiveThreadCount()
{
    std::lock_guard<std::mutex> lk(m_cs);
    return m_nActiveThreadCount;
}

HRESULT CThreadManager::IsWorkerThread() const
{
    return t_pool == this ? S_OK : S_FALSE;
}

DWORD CThreadManager::ThreadFunc(void* param)
{
    auto* record = static_cast<ThreadRecord*>(param);
    CThreadManager* pool = record->pool;
    t_pool = pool;
    for (;;) {
        THREAD_FUNC function = nullptr;
        DWORD_PTR argument = 0;
        {
            std::unique_lock<std::mutex> lk(pool->m_cs);
            record->cv.wait(lk, [&] { return record->wake; });
            record->wake = false;
            function = record->function;
            argument = record->argument;
        }
        if (!function)
            break;
        try {
            function(argument);
        } catch (...) {
            // a function must not take the worker down
        }
        pool->OnThreadDone(record);
    }
    pool->OnThreadGone(record);
    t_pool = nullptr;
    return 0;
}

void CThreadManager::OnThreadDone(ThreadRecord* record)
{
    std::lock_guard<std::mutex> lk(m_cs);
    record->busy = false;
    m_pLastIdle = record;
    --m_nActiveThreadCount;
    m_cvIdle.notify_all();
    ++m_nFreed;
    m_cvFree.notify_all();
}

void CThreadManager::OnThreadGone(ThreadRecord* record)
{
    std::lock_guard<std::mutex> lk(m_cs);
    if (m_pLastIdle == record)
        m_pLastIdle = nullptr;
    if (m_pHead == record)
        m_pHead = record->next;
    if (m_pTail == record)
        m_pTail = record->prev;
    if (record->prev)
        record->prev->next = record->next;
    if (record->next)
        record->next->prev = record->prev;
    CloseHandle(record->thread);
    delete record;
    --m_nThreadCount;
}
