// Temporary folders, registry store and key file for the Localsys tests.
#pragma once

#include "Platform/Protect.h"
#include "Platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace localsys_test {

// A fresh folder removed with everything in it at the end.
class TempDir {
public:
    // mkdtemp writes the final name into tmpl itself, so that must be a writable string. The
    // result points into tmpl and is copied into m_path before tmpl goes away.
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "localsys-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        if (made == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = made;
    }
    ~TempDir()
    {
        // With an error code remove_all reports a failure instead of throwing, which in a
        // destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // A copy would remove the same folder a second time, or while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // Creates missing parent folders first and writes the bytes unchanged, replacing an existing
    // file.
    void Write(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::path p = std::filesystem::path(m_path) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream f(p, std::ios::binary);
        f << bytes;
    }
    void MakeDir(const std::string& relative) const
    {
        std::filesystem::create_directories(std::filesystem::path(m_path) / relative);
    }

private:
    std::string m_path;
};

// Runs in a temporary current folder with a temporary registry store and key file.
class IsolatedTest : public ::testing::Test {
protected:
    // The old folder is noted before the change so that TearDown can go back. Derived fixtures
    // call this before they touch the registry.
    void SetUp() override
    {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_oldCwd = cwd;
        m_root.MakeDir("cwd");
        ASSERT_EQ(chdir((m_root / "cwd").c_str()), 0);
        ASSERT_TRUE(platform::UseRegistryStore((m_root / "registry.db").c_str()));
        platform::UseKeyFile((m_root / "user.key").c_str());
    }
    // Runs before m_root is destroyed, so the process has left the folder by the time it is
    // removed. A failed return is reported but does not stop the rest of the cleanup.
    void TearDown() override
    {
        platform::UseKeyFile(nullptr);
        platform::UseRegistryStore((m_root / "unused.db").c_str());
        if (chdir(m_oldCwd.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << m_oldCwd;
    }
    std::string Cwd() const { return m_root / "cwd"; }

    TempDir m_root;

private:
    std::string m_oldCwd;
};

}  // namespace localsys_test
