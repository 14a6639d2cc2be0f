// CThreadManager: the pool of worker threads on which a model runs its requests.
//
// Workers are made on demand up to a maximum and stay alive after their work: a finished worker
// goes idle and is handed the next function before a new thread is made. One lock guards the
// list and the counts; the pool never calls back into its caller while holding it, and every
// wait (for a free worker, for all idle, for a retiring thread) is done without it. Timed waits
// go through the platform clock.
#pragma once

#include "Platform/WinTypes.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A worker's function: one pointer-sized argument, no answer.
using THREAD_FUNC = void (*)(DWORD_PTR argument);

class CThreadManager {
public:
    CThreadManager();
    CThreadManager(const CThreadManager&) = delete;
    CThreadManager& operator=(const CThreadManager&) = delete;
    // Shuts a running pool down.
    virtual ~CThreadManager();

    // S_OK (also when already running; nothing changes then); E_FAIL for maxThreads < 1.
    HRESULT Init(int maxThreads);
    // Hands function(argument) to an idle worker, else to a new one. S_OK; E_UNEXPECTED when not
    // running; E_FAIL when the pool is full and no worker came free within waitMs (0: at once),
    // or a thread cannot be made; E_OUTOFMEMORY when a worker record cannot be made. The worker
    // runs at the given priority.
    HRESULT GetFreeThread(THREAD_FUNC function, DWORD_PTR argument, DWORD waitMs, int priority);
    // Waits without time-out until no worker is busy. Called from one of the pool's own workers,
    // it waits until that worker is the only busy one. S_OK.
    HRESULT WaitForAllIdle();
    // Retires the first idle worker in list order, if any.
    void OnIdleTime();
    // Retires every worker, waiting for busy ones to finish; afterwards GetFreeThread answers
    // E_UNEXPECTED. Nothing when not running. Must not be called from one of the pool's workers.
    void Shutdown();

    // Counts, for callers that watch the pool.
    int GetThreadCount();
    int GetActiveThreadCount();
    // S_OK when the calling thread is one of this pool's workers, else S_FALSE.
    HRESULT IsWorkerThread() const;

private:
    struct ThreadRecord;

    static DWORD ThreadFunc(void* record);
    void OnThreadDone(ThreadRecord* record);
    void OnThreadGone(ThreadRecord* record);
    // Wakes an idle worker with a function (null: retire). Under m_cs.
    static void Hand(ThreadRecord* record, THREAD_FUNC function, DWORD_PTR argument);

    int m_nMaxThread = 0;
    int m_nThreadCount = 0;
    int m_nActiveThreadCount = 0;
    ThreadRecord* m_pHead = nullptr;
    ThreadRecord* m_pTail = nullptr;
    ThreadRecord* m_pLastIdle = nullptr;
    bool m_bRunning = false;
    // Raised whenever a worker finishes its function (what a waiter for a free worker watches).
    uint64_t m_nFreed = 0;

    std::mutex m_cs;
    std::condition_variable m_cvFree;   // a worker finished
    std::condition_variable m_cvIdle;   // the busy count fell
};
