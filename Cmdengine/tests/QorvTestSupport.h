// A temporary current folder, registry store and key file, a model root on a fresh message
// group and a listener of that group, for the session and parser tests.
#pragma once

#include "Devstore/routerdata.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Protect.h"
#include "Platform/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace qorv_test {

// Gives each test its own surroundings and a record of the messages its model sends. ModelFixture
// moves the process into a new folder, points the registry store and key file there, then creates
// a Listener and a model root on the same new group. TearDown undoes this, starting with the root.
// The current folder, store and key file belong to the whole process, so two such tests cannot
// share one process at the same time.
inline std::string ReadWhole(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Heard {
    DWORD message;
    LPARAM param;
};

// Records every message of one group, in order.
class Listener : public CMessageTarget {
public:
    explicit Listener(DWORD group) : CMessageTarget(group, 1, 1) { JoinBus(); }
    // Leaves the bus before the mutex and the list are destroyed, so no message reaches them
    // afterwards.
    ~Listener() override { LeaveBus(); }
    long OnMessage(DWORD, DWORD message, LPARAM param) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_heard.push_back({message, param});
        return 0;
    }
    // Returns a copy, so the caller can walk it without the lock while more messages arrive.
    std::vector<Heard> Messages() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_heard;
    }
    int Count(DWORD message) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(std::count_if(m_heard.begin(), m_heard.end(), [&](const Heard& h) { return h.message == message; }));
    }
    // The parameter of the last message of that number; -1 when none came.
    LPARAM LastParam(DWORD message) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_heard.rbegin(); it != m_heard.rend(); ++it)
            if (it->message == message)
                return it->param;
        return -1;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_heard.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Heard> m_heard;
};

class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/cmdengine-qorv-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        std::filesystem::create_directories(m_dir + "/cwd");
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(m_dir + "/cwd");
        ASSERT_TRUE(platform::UseRegistryStore((m_dir + "/registry.db").c_str()));
        platform::UseKeyFile((m_dir + "/user.key").c_str());
        m_group = CMessageTarget::NewGroup();
        // Joins before the root exists, so messages sent while the root is built are recorded too.
        m_listener = std::make_unique<Listener>(m_group);
        m_root = std::make_unique<CRouterData>(m_group);
    }
    void TearDown() override
    {
        m_root.reset();
        m_listener.reset();
        platform::UseKeyFile(nullptr);
        platform::UseRegistryStore((m_dir + "/unused.db").c_str());
        // Steps out of the temporary folder before it is deleted.
        std::filesystem::current_path(m_oldCwd);
        std::error_code ec;
        // With an error code remove_all does not throw on a file system error, so a failed cleanup
        // does not fail the test.
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string Cwd() const { return m_dir + "/cwd"; }
    // "trellan.ini" of the current folder with these [TrellanAdmin] lines.
    void WriteAdmin(const std::string& lines) const
    {
        // Opening truncates, so a second call replaces the earlier lines; binary mode keeps the
        // line ends as given.
        std::ofstream f(Cwd() + "/trellan.ini", std::ios::binary);
        f << "[TrellanAdmin]\r\n" << lines;
    }

    std::string m_dir;
    std::filesystem::path m_oldCwd;
    DWORD m_group = 0;
    std::unique_ptr<Listener> m_listener;
    std::unique_ptr<CRouterData> m_root;
};

} // namespace qorv_test
