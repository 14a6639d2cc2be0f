// Modem list entries and event recorders for the line and modem-client tests.
#pragma once

#include "Localsys/Tapi.h"
#include "Platform/Clock.h"
#include "Platform/Registry.h"
#include "Testing/FakeModem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace localsys_test {

// Runs `factor` times faster than real time, but stands still while the watched fake modem owes an
// answer: a busy machine delays the modem's reply without eating into the client's timeouts.
class ModemClock : public platform::IClock {
public:
    explicit ModemClock(double factor) : m_factor(factor), m_last(std::chrono::steady_clock::now()) {}

    void Watch(testpeers::FakeModem* modem)
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_modem = modem;
    }
    int64_t WallMs() override { return m_startWall + static_cast<int64_t>(MonotonicMs()); }
    uint64_t MonotonicMs() override
    {
        std::lock_guard<std::mutex> g(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        const double realMs = std::chrono::duration<double, std::milli>(now - m_last).count();
        m_last = now;
        if (m_modem == nullptr || !m_modem->Busy())
            m_virtualMs += realMs * m_factor;
        return static_cast<uint64_t>(m_virtualMs);
    }
    void SleepMs(uint64_t ms) override
    {
        if (ms == 0) {
            std::this_thread::yield();
            return;
        }
        const uint64_t deadline = MonotonicMs() + ms;
        for (uint64_t now = MonotonicMs(); now < deadline; now = MonotonicMs())
            std::this_thread::sleep_for(RealTimeFor(deadline - now));
    }
    // Short slices, so waiters see the clock stop and go.
    std::chrono::nanoseconds RealTimeFor(uint64_t virtualMs) override
    {
        const double ns = std::min(static_cast<double>(virtualMs) * 1e6 / m_factor, 5e6);
        return std::chrono::nanoseconds(std::max<int64_t>(1000, static_cast<int64_t>(std::ceil(ns))));
    }

private:
    const double m_factor;
    const int64_t m_startWall = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_last;
    double m_virtualMs = 0;
    testpeers::FakeModem* m_modem = nullptr;
};

// Adds a modem to the line layer's list in the registry store.
inline void AddModem(const std::string& name, const std::string& device, DWORD mediaModes = LINEMEDIAMODE_DATAMODEM,
                     DWORD dialTimeout = 0)
{
    HKEY key = nullptr;
    std::string path = std::string(kModemsKey) + "\\" + name;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, "Device", 0, REG_SZ, reinterpret_cast<const BYTE*>(device.c_str()),
                  static_cast<DWORD>(device.size() + 1));
    RegSetValueEx(key, "MediaModes", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mediaModes), sizeof mediaModes);
    if (dialTimeout != 0)
        RegSetValueEx(key, "DialTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dialTimeout),
                      sizeof dialTimeout);
    RegCloseKey(key);
}

inline void RemoveModems()
{
    RegDeleteKey(HKEY_LOCAL_MACHINE, kModemsKey);
}

// Thread-safe list of recorded items with a wait for a condition.
template <class T>
class Recorder {
public:
    void Add(const T& item)
    {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_items.push_back(item);
        }
        m_cv.notify_all();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_items.clear();
    }
    std::vector<T> Items()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_items;
    }
    // Waits until pred holds for the items, at most seconds of real time (a hang guard).
    bool WaitFor(const std::function<bool(const std::vector<T>&)>& pred, int seconds = 60)
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        return m_cv.wait_for(lk, std::chrono::seconds(seconds), [&] { return pred(m_items); });
    }
    bool WaitForItem(const T& item, int seconds = 60)
    {
        return WaitFor([&](const std::vector<T>& v) {
            for (const auto& i : v)
                if (i == item)
                    return true;
            return false;
        }, seconds);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<T> m_items;
};

}  // namespace localsys_test
