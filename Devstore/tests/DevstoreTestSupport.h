// Temporary current folder and key file, and a bus listener, for the model tests.
#pragma once

#include "Devstore/routerdata.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Protect.h"
#include "Platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace devstore_test {

// Owns one directory for its lifetime. Copying is deleted because two owners would each remove the
// same tree.
class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "devstore-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs the writable buffer of
        // tmpl rather than a constant string.
        char* made = mkdtemp(tmpl.data());
        if (made == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = made;
    }
    ~TempDir()
    {
        std::error_code ec;
        // The overload taking an error code reports a failed removal in ec instead of throwing out
        // of the destructor.
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

inline std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, the same result as an empty file.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Heard {
    DWORD group;
    DWORD message;
    LPARAM param;
};

// Records every message of one group.
class Listener : public CMessageTarget {
public:
    // Joining in the constructor body means the mutex and the list already exist when the first
    // message arrives; the destructor leaves before they are destroyed.
    explicit Listener(DWORD group) : CMessageTarget(group, 1, 1) { JoinBus(); }
    ~Listener() override { LeaveBus(); }

    long OnMessage(DWORD group, DWORD message, LPARAM param) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_heard.push_back({group, message, param});
        return 0;
    }
    // Returns a copy taken under the lock, so a test can walk it while further messages are
    // recorded.
    std::vector<Heard> Messages() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_heard;
    }
    int Count(DWORD message) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const auto& h : m_heard)
            if (h.message == message)
                ++n;
        return n;
    }
    int Total() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_heard.size());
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

// A temporary current folder and key file, a root on a fresh group and a listener on it.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_oldCwd = cwd;
        std::filesystem::create_directories(m_dir / "cwd");
        ASSERT_EQ(chdir((m_dir / "cwd").c_str()), 0);
        ASSERT_TRUE(platform::UseRegistryStore((m_dir / "registry.db").c_str()));
        platform::UseKeyFile((m_dir / "user.key").c_str());
        m_group = CMessageTarget::NewGroup();
        // The folder, registry store and key file are set before the root is built. Default
        // passwords a test writes with WriteAdmin therefore come after this root and concern roots
        // built later.
        m_root = std::make_unique<CRouterData>(m_group);
        // Created after the root, so nothing sent during the root's construction is counted.
        m_listener = std::make_unique<Listener>(m_group);
    }
    void TearDown() override
    {
        // The listener goes first, so it records nothing from the root's destruction.
        m_listener.reset();
        m_root.reset();
        platform::UseKeyFile(nullptr);
        platform::UseRegistryStore((m_dir / "unused.db").c_str());
        // Leaves the temporary folder before m_dir, destroyed with the fixture, deletes it.
        if (chdir(m_oldCwd.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << m_oldCwd;
    }
    std::string Cwd() const { return m_dir / "cwd"; }
    // Writes "trellan.ini" of the current folder.
    void WriteAdmin(const std::string& body) const
    {
        // Each call replaces the whole file, so body must hold all the keys wanted at once.
        WriteFile(Cwd() + "/trellan.ini", "[TrellanAdmin]\n" + body);
    }
    // Refreshes a separate raw pointer on each call; assigning through the result leaves m_root
    // and its ownership unchanged.
    CRouterData** Root() { m_rootPtr = m_root.get(); return &m_rootPtr; }

    // Declared before the root and listener, so it is destroyed after them.
    TempDir m_dir;
    DWORD m_group = 0;
    std::unique_ptr<CRouterData> m_root;
    std::unique_ptr<Listener> m_listener;

private:
    std::string m_oldCwd;
    CRouterData* m_rootPtr = nullptr;
};

}  // namespace devstore_test
