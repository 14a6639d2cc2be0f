/*
 * Tests that Windows-style calls such as GetVersionEx, ExitWindowsEx and GetUserName are answered
 * by the installed system object, and that the real object reports plausible facts. The usual path
 * is to fill a TestSystem, install it through a ScopedSystem, make the free call and compare the
 * answer. The scope is given the object's address, so a setter used after installation changes
 * what the next call returns. RealSystem objects are asked directly, without being installed.
 */
#include "Platform/LastError.h"
#include "Platform/Process.h"
#include "Platform/System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

using platform::TestSystem;

namespace {

OSVERSIONINFO Ver(DWORD platformId, DWORD major, DWORD minor)
{
    // The braces zero the remaining members, so two results differ only in platform and version.
    OSVERSIONINFO v{};
    v.dwOSVersionInfoSize = sizeof v;
    v.dwPlatformId = platformId;
    v.dwMajorVersion = major;
    v.dwMinorVersion = minor;
    return v;
}

TEST(SystemTypeTest, FamiliesFollowPlatformAndVersion)
{
    struct Case {
        DWORD platformId, major, minor;
        SYSTEM_TYPE type;
    };
    // The platform decides before the version does: 4.0 is ST_WIN95 under
    // VER_PLATFORM_WIN32_WINDOWS but ST_WINNT4 under VER_PLATFORM_WIN32_NT. Within the first, 4.0
    // and 4.10 fall on different sides of the step to ST_WIN98. Platform 7 stays ST_UNKNOWN even
    // with version 5.0.
    const Case cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, ST_WIN95},  {VER_PLATFORM_WIN32_WINDOWS, 3, 95, ST_WIN95},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, ST_WIN98}, {VER_PLATFORM_WIN32_WINDOWS, 4, 90, ST_WIN98},
        {VER_PLATFORM_WIN32_WINDOWS, 5, 0, ST_WIN98},  {VER_PLATFORM_WIN32_NT, 3, 51, ST_WINNT4},
        {VER_PLATFORM_WIN32_NT, 4, 0, ST_WINNT4},      {VER_PLATFORM_WIN32_NT, 5, 0, ST_WIN2000},
        {VER_PLATFORM_WIN32_NT, 5, 1, ST_WIN2000},     {VER_PLATFORM_WIN32s, 3, 1, ST_UNKNOWN},
        {7, 5, 0, ST_UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::SystemTypeOf(Ver(c.platformId, c.major, c.minor)), c.type)
            << c.platformId << " " << c.major << "." << c.minor;
}

TEST(SystemObjectTest, TestsChooseTheVersionAndTheRealOneIsNt5)
{
    // No ScopedSystem exists yet in this test, so the default object answers this call.
    OSVERSIONINFO v{};
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionEx(&v));
    EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(v.dwMajorVersion, 5u);

    TestSystem sys;
    platform::ScopedSystem scope(&sys);
    // Each type must survive a round trip: SetSystemType picks the version numbers, GetVersionExA
    // reports them, and SystemTypeOf must map them back to the same type.
    for (SYSTEM_TYPE t : {ST_WIN95, ST_WIN98, ST_WINNT4, ST_WIN2000}) {
        sys.SetSystemType(t);
        OSVERSIONINFO got{};
        got.dwOSVersionInfoSize = sizeof got;
        ASSERT_TRUE(GetVersionExA(&got));
        EXPECT_EQ(platform::SystemTypeOf(got), t);
    }
    OSVERSIONINFO small{};
    // The size member tells the call how much it may fill. Eight bytes cannot hold the structure,
    // so the call must refuse.
    small.dwOSVersionInfoSize = 8;
    EXPECT_FALSE(GetVersionEx(&small));
    EXPECT_FALSE(GetVersionEx(nullptr));
}

TEST(SystemObjectTest, RestartIsRecordedNeverRun)
{
    // Installed for the whole test, so a restart that tried to launch a program would show up in
    // Calls().
    platform::RecordingLauncher rec;
    platform::ScopedLauncher launcherScope(&rec);
    TestSystem sys;
    {
        platform::ScopedSystem scope(&sys);
        EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
        EXPECT_TRUE(platform::GetSystem().RequestRestart(EWX_REBOOT | EWX_FORCE, "Restarting now"));
        sys.SetRestartResult(false);
        EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT, 0));
    }
    auto restarts = sys.Restarts();
    // Three entries, because the request answered with false after SetRestartResult(false) is
    // recorded as well.
    ASSERT_EQ(restarts.size(), 3u);
    EXPECT_EQ(restarts[0].flags, EWX_REBOOT);
    EXPECT_EQ(restarts[1].flags, EWX_REBOOT | EWX_FORCE);
    EXPECT_EQ(restarts[1].message, "Restarting now");
    EXPECT_TRUE(rec.Calls().empty());

    // The real PC is never restarted or powered off: the request is refused and nothing runs.
    platform::RealSystem real;
    for (UINT flags : {UINT(EWX_REBOOT), UINT(EWX_REBOOT | EWX_FORCE), UINT(EWX_SHUTDOWN), UINT(EWX_POWEROFF),
                       UINT(EWX_LOGOFF)})
        EXPECT_FALSE(real.RequestRestart(flags, "Reboot initiated by Trellan...")) << flags;
    EXPECT_TRUE(rec.Calls().empty());
}

TEST(SystemObjectTest, UserNameIsBoundedToTheCallersBuffer)
{
    TestSystem sys;
    platform::ScopedSystem scope(&sys);
    sys.SetUserName("alice");

    char buf[16];
    DWORD size = 5;  // one short of the terminating zero
    std::memset(buf, 'z', sizeof buf);
    // The failed call reports the space needed, five letters plus the zero, and leaves the 'z'
    // fill untouched.
    EXPECT_FALSE(GetUserName(buf, &size));
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(buf[0], 'z');

    size = 6;
    ASSERT_TRUE(GetUserNameA(buf, &size));
    EXPECT_STREQ(buf, "alice");
    EXPECT_EQ(size, 6u);
    EXPECT_FALSE(GetUserName(buf, nullptr));

    platform::RealSystem real;
    EXPECT_FALSE(real.UserName().empty());
}

TEST(SystemObjectTest, CountryNameComesFromTheLocaleInEnglish)
{
    // The territory is the two letters after the underscore, without any encoding or modifier:
    // sr_RS@latin gives RS. A name with no underscore, such as C, gives an empty string.
    const std::pair<std::string, std::string> territories[] = {
        {"de_DE.UTF-8", "DE"}, {"en_GB", "GB"}, {"sr_RS@latin", "RS"}, {"C", ""}, {"POSIX", ""}, {"pt_BR.ISO-8859-1", "BR"},
    };
    for (const auto& [locale, code] : territories)
        EXPECT_EQ(platform::TerritoryOfLocale(locale), code) << locale;

    // Lower case is accepted, as "pe" shows. Unknown, empty and three-letter codes give an empty
    // name.
    const std::pair<std::string, std::string> names[] = {
        {"DE", "Germany"}, {"pe", "Peru"}, {"US", "United States"}, {"GB", "United Kingdom"},
        {"AE", "U.A.E"}, {"XX", ""}, {"", ""}, {"DEU", ""},
    };
    for (const auto& [code, name] : names)
        EXPECT_EQ(platform::CountryNameOfCode(code), name) << code;

    const char* saved = std::getenv("LC_ALL");
    // Copied before the first setenv, which may invalidate the pointer from getenv. An unset
    // variable is kept apart from an empty one because it is restored with unsetenv.
    std::optional<std::string> old = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    EXPECT_EQ(platform::RealSystem().CountryName(), "France");
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(platform::RealSystem().CountryName(), "");
    if (old)
        setenv("LC_ALL", old->c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(SystemObjectTest, FactsComeFromTheInstalledObject)
{
    TestSystem sys;
    platform::ScopedSystem scope(&sys);
    SYSTEM_POWER_STATUS p{};
    p.ACLineStatus = 0;
    p.BatteryFlag = 2;
    p.BatteryLifePercent = 20;
    sys.SetPowerStatus(p);
    // A real machine would not report a protocol of the first name, so a match shows that the
    // answer came from sys.
    sys.SetProtocols({"TCP/IP-ish", "IPX"});
    sys.SetColorDepth(8);

    SYSTEM_POWER_STATUS got{};
    ASSERT_TRUE(GetSystemPowerStatus(&got));
    EXPECT_EQ(got.ACLineStatus, 0);
    EXPECT_EQ(got.BatteryLifePercent, 20);
    EXPECT_FALSE(GetSystemPowerStatus(nullptr));
    EXPECT_EQ(platform::GetSystem().InstalledProtocols(), (std::vector<std::string>{"TCP/IP-ish", "IPX"}));
    EXPECT_EQ(platform::GetSystem().ColorDepth(), 8);

    // The real PC: power values are in their ranges and TCP/IP is there.
    platform::RealSystem real;
    SYSTEM_POWER_STATUS rp = real.PowerStatus();
    // Windows uses 255 for an unknown state, so it is accepted beside the normal values here and
    // for the battery percentage.
    EXPECT_TRUE(rp.ACLineStatus == 0 || rp.ACLineStatus == 1 || rp.ACLineStatus == 255);
    EXPECT_TRUE(rp.BatteryLifePercent <= 100 || rp.BatteryLifePercent == 255);
    auto protocols = real.InstalledProtocols();
    EXPECT_NE(std::find(protocols.begin(), protocols.end(), "TCP/IP"), protocols.end());
}

}  // namespace
