// Shared helpers of the Hubcore tests: gates that hold a worker, and a bus listener that
// records the engine's messages in order.
#pragma once

#include "Parcelo/MessageTarget.h"
#include "Platform/WinTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace hubcore_test {

// Guards against a hang: a wait that should end soon fails the test after this long.
constexpr auto kHangGuard = std::chrono::seconds(30);

// A door a worker waits at until the test opens it.
class Gate {
public:
    void Open()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    // Waits until opened (true) or the hang guard (false).
    bool Pass()
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        ++m_waiting;
        m_cv.notify_all();
        return m_cv.wait_for(lk, kHangGuard, [&] { return m_open; });
    }
    // Waits until n callers are at the gate.
    bool WaitForWaiting(int n)
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        return m_cv.wait_for(lk, kHangGuard, [&] { return m_waiting >= n; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
    int m_waiting = 0;
};

// Records every message of one group as {message, param}; an optional reaction runs inside
// OnMessage on the sender's thread.
class Recorder : public CMessageTarget {
public:
    explicit Recorder(DWORD group) : CMessageTarget(group, 1, 1) {}
    ~Recorder() override { LeaveBus(); }

    long OnMessage(DWORD, DWORD message, LPARAM param) override
    {
        std::function<void(DWORD, LPARAM)> react;
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            react = m_react;
        }
        if (react)
            react(message, param);
        std::lock_guard<std::mutex> lk(m_mutex);
        m_seen.emplace_back(message, param);
        m_cv.notify_all();
        return 0;
    }

    void React(std::function<void(DWORD, LPARAM)> react)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_react = std::move(react);
    }
    std::vector<std::pair<DWORD, LPARAM>> Seen()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_seen;
    }
    size_t Count(DWORD message)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return static_cast<size_t>(
            std::count_if(m_seen.begin(), m_seen.end(), [&](const auto& m) { return m.first == message; }));
    }
    bool Has(DWORD message, LPARAM param)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        return std::find(m_seen.begin(), m_seen.end(), std::make_pair(message, param)) != m_seen.end();
    }
    // Waits until `message` has been seen n times in all.
    bool WaitCount(DWORD message, size_t n)
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        return m_cv.wait_for(lk, kHangGuard, [&] {
            return static_cast<size_t>(std::count_if(m_seen.begin(), m_seen.end(),
                                                     [&](const auto& m) { return m.first == message; })) >= n;
        });
    }
    // Waits until {message, param} has been seen.
    bool WaitFor(DWORD message, LPARAM param)
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        return m_cv.wait_for(lk, kHangGuard, [&] {
            return std::find(m_seen.begin(), m_seen.end(), std::make_pair(message, param)) != m_seen.end();
        });
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_seen.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::pair<DWORD, LPARAM>> m_seen;
    std::function<void(DWORD, LPARAM)> m_react;
};

} // namespace hubcore_test
