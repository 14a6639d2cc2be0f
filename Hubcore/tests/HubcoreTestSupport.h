// Shared helpers of the Hubcore tests: gates that hold a worker, and a bus listener that
// records the engine's messages in order.
#pragma once

#include "IsolatedTestSupport.h"
#include "Localsys/HostPC.h"
#include "Localsys/RegistryAccess.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/System.h"
#include "Platform/WinTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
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
    explicit Recorder(DWORD group) : CMessageTarget(group, 1, 1) { JoinBus(); }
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

// ---- a model's surroundings: temporary folder, registry store, host object, packages ----

inline constexpr const char* kProductKey = "SOFTWARE\\Kolvex Systems\\Kolvex Trellan";

// The isolated folder and registry store of the Hubcore tests, on a Windows 2000 PC, with a
// message group of its own and a recorder of it. The host object is made on first use (register
// packages before) and released at the end.
class ModelEnvironment : public hub_test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        m_system.SetSystemType(ST_WIN2000);
        m_group = CMessageTarget::NewGroup();
        m_bus = std::make_unique<Recorder>(m_group);
    }
    void TearDown() override
    {
        m_bus.reset();
        CHostPC::ReleaseInstance();
        IsolatedTest::TearDown();
    }
    // A path in the test's folder, beside the current one.
    std::string Path(const std::string& name) const { return m_root + "/" + name; }

    // A package whose product manager cannot be made, listing the models in svt.
    static void AddPackage(const char* name, const char* svt)
    {
        const std::string key = std::string(kProductKey) + "\\Packages\\" + name;
        int done = 0;
        CRegistryAccess(HKEY_LOCAL_MACHINE).WriteString(key.c_str(), "", "{00000000-1111-2222-3333-444444444444}", &done);
        CRegistryAccess(HKEY_LOCAL_MACHINE).WriteString(key.c_str(), "SVT", svt, &done);
    }
    CHostPC* Host()
    {
        CHostPC* host = nullptr;
        EXPECT_EQ(CHostPC::Instance(&host), S_OK);
        return host;
    }
    // The registered package of that name (the host object made now if not yet).
    const _PACKAGE_INFO* Package(const char* name)
    {
        const _PACKAGE_INFO* package = nullptr;
        EXPECT_EQ(Host()->FindPackageEx(name, &package), S_OK) << name;
        return package;
    }
    // Mail to admin@lan.test over SMTP at 127.0.0.1:port (switched off with useMail 0).
    void UseMail(uint16_t port, DWORD useMail = 1)
    {
        MAIL_INFO info{};
        std::strcpy(info.szServer, "127.0.0.1");
        std::strcpy(info.szAddress, "admin@lan.test");
        info.bUseEMail = useMail;
        info.bUseSMTP = 1;
        ASSERT_EQ(Host()->SetEMailInfo(&info), S_OK);
        int done = 0;
        CRegistryAccess(HKEY_CURRENT_USER)
            .WriteDWORD((std::string(kProductKey) + "\\Monitor").c_str(), "SMTPPort", port, &done);
        ASSERT_EQ(done, 1);
    }
    static std::string RegString(HKEY root, const std::string& key, const char* value)
    {
        char buf[1024] = "<missing>";
        CRegistryAccess(root).ReadString(buf, sizeof buf, key.c_str(), value);
        return buf;
    }
    static DWORD RegDword(HKEY root, const std::string& key, const char* value)
    {
        DWORD v = 0xDEADBEEF;
        CRegistryAccess(root).ReadDWORD(key.c_str(), value, reinterpret_cast<unsigned char*>(&v));
        return v;
    }
    static bool KeyExists(HKEY root, const std::string& key)
    {
        HKEY k = nullptr;
        if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return false;
        RegCloseKey(k);
        return true;
    }
    static std::string RouterKey(const std::string& name) { return std::string(kProductKey) + "\\Routers\\" + name; }

    platform::TestSystem m_system;
    platform::ScopedSystem m_useSystem{&m_system};
    DWORD m_group = 0;
    std::unique_ptr<Recorder> m_bus;
};

} // namespace hubcore_test
