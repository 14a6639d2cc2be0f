// Registry seeding, scripted network programs and store faults for the network-settings tests.
#pragma once

#include "Localsys/HostPC.h"
#include "Localsys/NetworkTools.h"
#include "Localsys/RegistryAccess.h"
#include "Platform/Clock.h"
#include "Platform/Process.h"
#include "Platform/System.h"

#include "LocalsysTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace network_test {

// ConfigureTools stores these same strings and ArgsOf compares paths character by character, so
// tests should use the constants on both sides.
constexpr const char* kIpconfig = "/opt/net/ipconfig";
constexpr const char* kNetsh = "/opt/net/netsh";
constexpr const char* kSetup = "/opt/net/TLTCPIP.EXE";

class NetworkTest : public localsys_test::IsolatedTest {
protected:
    // The registry store must be switched before anything else runs. The tool variables are
    // cleared so that the environment of the person running the tests plays no part; they stay
    // unset for the rest of the process.
    void SetUp() override
    {
        IsolatedTest::SetUp();
        for (auto tool : {localsys::NetworkTool::Ipconfig, localsys::NetworkTool::Netsh,
                          localsys::NetworkTool::TcpipSetup})
            unsetenv(localsys::ToolEnvironmentName(tool));
        // A static member, so a name left by an earlier test would otherwise still be there.
        CCountry::m_strCountryName.Empty();
        sys.SetProtocols({"TCP/IP"});
    }
    // The host object goes first, while its registry store and the replaced system, launcher and
    // clock are still in place.
    void TearDown() override
    {
        CHostPC::ReleaseInstance();
        IsolatedTest::TearDown();
    }

    // Tool paths as the product key's registry values.
    void ConfigureTools()
    {
        SetString(CHostPC::kProductKey, "IpconfigPath", kIpconfig);
        SetString(CHostPC::kProductKey, "NetshPath", kNetsh);
        SetString(CHostPC::kProductKey, "TcpipSetupPath", kSetup);
    }

    // The stored size counts the closing NUL: "abc" becomes 4 bytes. Use SetRaw for text without
    // one.
    static void SetString(const std::string& key, const char* name, const std::string& text)
    {
        SetRaw(key, name, REG_SZ, text + std::string(1, '\0'));
    }
    // A failed ASSERT leaves only this helper, and the calling test goes on. The same holds for
    // the other helpers here.
    static void SetDWORD(const std::string& key, const char* name, DWORD v)
    {
        int done = 0;
        CRegistryAccess(HKEY_LOCAL_MACHINE).WriteDWORD(key.c_str(), name, v, &done);
        ASSERT_EQ(done, 1);
    }
    // Each entry gets its NUL and one more ends the list: {"a", "bc"} is stored as 6 bytes. An
    // empty list is a single NUL.
    static void SetMulti(const std::string& key, const char* name, const std::vector<std::string>& entries)
    {
        std::string data;
        for (const auto& e : entries)
            data += e + std::string(1, '\0');
        data.push_back('\0');
        SetRaw(key, name, REG_MULTI_SZ, data);
    }
    // Opens the key or creates it. Without a key nothing more can be done, hence the ASSERT; a
    // failed value is only an EXPECT, so the key is still closed.
    static void SetRaw(const std::string& key, const char* name, DWORD type, const std::string& bytes)
    {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueEx(k, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    static void MakeKey(const std::string& key)
    {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    // The value's text (first entry), "<missing>" when absent.
    static std::string Get(const std::string& key, const char* name)
    {
        // The marker survives when the read delivers nothing, which tells an absent value from an
        // empty one.
        char buf[1024] = "<missing>";
        CRegistryAccess(HKEY_LOCAL_MACHINE).ReadString(buf, sizeof buf, key.c_str(), name);
        return buf;
    }
    // Answers REG_NONE for a missing key as well as a missing value. The query passes no data
    // buffer, since only the type is wanted.
    static DWORD TypeOf(const std::string& key, const char* name)
    {
        HKEY k = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return REG_NONE;
        DWORD type = REG_NONE;
        DWORD size = 0;
        if (RegQueryValueEx(k, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            type = REG_NONE;
        RegCloseKey(k);
        return type;
    }
    // Puts the bytes together lowest first: 0x10, 0x27, 0, 0 gives 10000. An absent value reads as
    // 0. The top byte is cast before the shift so that it cannot reach the sign bit of an int.
    static DWORD Number(const std::string& key, const char* name)
    {
        unsigned char b[4] = {0, 0, 0, 0};
        CRegistryAccess(HKEY_LOCAL_MACHINE).ReadDWORD(key.c_str(), name, b);
        return b[0] | b[1] << 8 | b[2] << 16 | static_cast<DWORD>(b[3]) << 24;
    }

    // Makes every later change of the named value fail inside the store itself.
    static void DenyChangesOf(const char* name)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(platform::RegistryStorePath(), &db), SQLITE_OK);
        // The store is matched by its name_folded column, so the name is lowered here:
        // "NameServer" becomes "nameserver".
        std::string folded(name);
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        // The name becomes part of a trigger name and of a quoted text, so it must be plain
        // letters, digits or underscores. The condition looks at the name alone and so covers that
        // value under every key. A second call for the same name fails, because the triggers
        // already exist.
        std::string sql;
        int n = 0;
        for (const char* when : {"INSERT", "UPDATE", "DELETE"}) {
            // A deleted row can be seen only as OLD and an inserted one only as NEW.
            std::string row = std::string(when) == "DELETE" ? "OLD" : "NEW";
            sql += "CREATE TRIGGER deny_" + folded + std::to_string(n++) + " BEFORE " + when +
                   " ON vals WHEN " + row + ".name_folded='" + folded +
                   "' BEGIN SELECT RAISE(ABORT,'denied'); END;";
        }
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        // The triggers are stored in the database itself, so they stay in force after this
        // connection is closed.
        sqlite3_close(db);
    }

    // A finished run with this standard output.
    static platform::ProcessResult Ran(const std::string& out = {}, int exitCode = 0)
    {
        platform::ProcessResult r;
        r.started = true;
        r.exitCode = exitCode;
        r.out = out;
        return r;
    }

    // One argument list for each recorded call of exactly this path; an empty result means the
    // program was not started.
    std::vector<std::vector<std::string>> ArgsOf(const std::string& program) const
    {
        std::vector<std::vector<std::string>> out;
        for (const auto& c : launcher.Calls())
            if (c.path == program)
                out.push_back(c.args);
        return out;
    }

    // Each scope is declared after the object it installs, so it is destroyed first and never
    // points at an object that is gone.
    platform::TestSystem sys;
    platform::ScopedSystem systemScope{&sys};
    platform::RecordingLauncher launcher;
    platform::ScopedLauncher launcherScope{&launcher};
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(1000);
    platform::ScopedClock clockScope{clock};
};

}  // namespace network_test
