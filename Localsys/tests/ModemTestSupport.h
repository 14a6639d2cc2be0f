// Modem list entries and event recorders for the line and modem-client tests.
#pragma once

#include "Localsys/Tapi.h"
#include "Platform/Registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace localsys_test {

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
    // Waits (up to seconds of real time) until pred holds for the items.
    bool WaitFor(const std::function<bool(const std::vector<T>&)>& pred, int seconds = 20)
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        return m_cv.wait_for(lk, std::chrono::seconds(seconds), [&] { return pred(m_items); });
    }
    bool WaitForItem(const T& item, int seconds = 20)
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
