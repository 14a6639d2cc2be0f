// A temporary current folder, registry store and key file for a test (the Hubcore tests and the
// toy-state harness of the host's tests), and file helpers.
#pragma once

#include "Platform/Protect.h"
#include "Platform/Registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace hub_test {

// Runs settle (which says whether anything ran) until done holds; false when guard of real time
// passed first. A worker's answer mostly comes within a few milliseconds; after that the router is
// on its way, and a short nap leaves the processor to the workers of a busy machine.
inline bool SettleUntil(const std::function<bool()>& settle, const std::function<bool()>& done,
                        std::chrono::steady_clock::duration guard)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + guard;
    auto idleSince = clock::now();
    while (clock::now() < deadline) {
        const bool ran = settle();
        if (done())
            return true;
        if (ran)
            idleSince = clock::now();
        if (clock::now() - idleSince < std::chrono::milliseconds(5))
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A new folder "<stem>-XXXXXX" in the temporary folder.
inline std::string TempFolder(const char* stem)
{
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

// Runs in a fresh current folder with its own registry store and key file (in m_root), removed
// at the end.
class IsolatedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = TempFolder("trellan-test");
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_oldCwd = cwd;
        std::filesystem::create_directories(m_root + "/cwd");
        ASSERT_EQ(chdir((m_root + "/cwd").c_str()), 0);
        ASSERT_TRUE(platform::UseRegistryStore((m_root + "/registry.db").c_str()));
        platform::UseKeyFile((m_root + "/user.key").c_str());
    }
    void TearDown() override
    {
        platform::UseKeyFile(nullptr);
        platform::UseRegistryStore((m_root + "/unused.db").c_str());
        if (chdir(m_oldCwd.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << m_oldCwd;
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    // A path in the current folder.
    std::string Cwd(const std::string& name = "") const { return m_root + "/cwd" + (name.empty() ? "" : "/" + name); }

    std::string m_root;

private:
    std::string m_oldCwd;
};

}  // namespace hub_test
