// Facts about the PC and the one action on it (restart), behind one replaceable object. At run
// time the layer reports the NT 5 family; tests install a TestSystem and choose 95, 98, NT 4 or
// 2000, and a restart is only recorded.
#pragma once

#include "Platform/WinTypes.h"

#include <mutex>
#include <string>
#include <vector>

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFO {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};
using OSVERSIONINFOA = OSVERSIONINFO;
using LPOSVERSIONINFO = OSVERSIONINFO*;

// The Windows families the system tells apart, by the rules of the host object.
enum SYSTEM_TYPE { ST_WIN95 = 0, ST_WIN98 = 1, ST_WINNT4 = 2, ST_WIN2000 = 3, ST_UNKNOWN = 4 };

struct SYSTEM_POWER_STATUS {
    BYTE ACLineStatus;         // 0 offline, 1 online, 255 unknown
    BYTE BatteryFlag;          // 1 high, 2 low, 4 critical, 8 charging, 128 no battery, 255 unknown
    BYTE BatteryLifePercent;   // 0..100, 255 unknown
    BYTE Reserved1;
    DWORD BatteryLifeTime;     // seconds, 0xFFFFFFFF unknown
    DWORD BatteryFullLifeTime; // seconds, 0xFFFFFFFF unknown
};

inline constexpr UINT EWX_LOGOFF = 0;
inline constexpr UINT EWX_SHUTDOWN = 1;
inline constexpr UINT EWX_REBOOT = 2;
inline constexpr UINT EWX_FORCE = 4;
inline constexpr UINT EWX_POWEROFF = 8;

// Fills the structure (dwOSVersionInfoSize must be at least its size); FALSE otherwise.
BOOL GetVersionEx(OSVERSIONINFO* info);
BOOL GetVersionExA(OSVERSIONINFO* info);
BOOL GetSystemPowerStatus(SYSTEM_POWER_STATUS* status);
// Asks the system object to log off, shut down or restart; FALSE when it was refused.
BOOL ExitWindowsEx(UINT flags, DWORD reason);
// The user's login name into buf; *size is the buffer size in, the length with its zero out.
// FALSE with ERROR_INSUFFICIENT_BUFFER semantics (size needed in *size) when it does not fit.
BOOL GetUserName(char* buf, DWORD* size);
BOOL GetUserNameA(char* buf, DWORD* size);

namespace platform {

// The family of a version record (95: 9x 4.0 or below 4; 98: 9x 4.x or 5+; NT 4: NT below 5;
// 2000: NT 5+; anything else unknown).
SYSTEM_TYPE SystemTypeOf(const OSVERSIONINFO& info);
// A version record of that family (2000 gives NT 5.0).
OSVERSIONINFO VersionOf(SYSTEM_TYPE type);

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    virtual OSVERSIONINFO Version() = 0;
    virtual SYSTEM_POWER_STATUS PowerStatus() = 0;
    // Names of the installed network protocols ("TCP/IP", ...).
    virtual std::vector<std::string> InstalledProtocols() = 0;
    // Bits per pixel of the screen.
    virtual int ColorDepth() = 0;
    // EWX_... flags with the message shown to the user; answers whether it was accepted.
    virtual bool RequestRestart(UINT flags, const std::string& message) = 0;
    virtual std::string UserName() = 0;
    // The English name of the locale's country ("Germany"); empty when unknown.
    virtual std::string CountryName() = 0;
    // True when the PC's network is the Linux kernel's (the host object's Linux family).
    virtual bool IsLinux() { return false; }
};

// The real PC: NT 5.0 family, power from /sys/class/power_supply, TCP/IP when the kernel has
// IPv4, 24-bit colour, user from the password database, country from LC_ALL / LC_CTYPE / LANG.
// A restart, power-off or log-off is never made: RequestRestart refuses it and runs nothing.
class RealSystem : public SystemInfo {
public:
    OSVERSIONINFO Version() override;
    SYSTEM_POWER_STATUS PowerStatus() override;
    std::vector<std::string> InstalledProtocols() override;
    int ColorDepth() override;
    bool RequestRestart(UINT flags, const std::string& message) override;
    std::string UserName() override;
    std::string CountryName() override;
    bool IsLinux() override { return true; }
};

// A system whose facts are set by the test; restarts are recorded, nothing is executed.
class TestSystem : public SystemInfo {
public:
    struct Restart {
        UINT flags;
        std::string message;
    };

    TestSystem();
    void SetSystemType(SYSTEM_TYPE type);
    void SetVersion(const OSVERSIONINFO& info);
    void SetPowerStatus(const SYSTEM_POWER_STATUS& status);
    void SetProtocols(std::vector<std::string> names);
    void SetColorDepth(int bits);
    void SetUserName(std::string name);
    void SetCountryName(std::string name);
    void SetRestartResult(bool accepted);
    // Makes the PC a Linux one (a Windows family by default).
    void SetLinux(bool on);
    std::vector<Restart> Restarts() const;

    OSVERSIONINFO Version() override;
    SYSTEM_POWER_STATUS PowerStatus() override;
    std::vector<std::string> InstalledProtocols() override;
    int ColorDepth() override;
    bool RequestRestart(UINT flags, const std::string& message) override;
    std::string UserName() override;
    std::string CountryName() override;
    bool IsLinux() override;

private:
    mutable std::mutex m_lock;
    OSVERSIONINFO m_version;
    SYSTEM_POWER_STATUS m_power;
    std::vector<std::string> m_protocols{"TCP/IP"};
    int m_colorDepth = 24;
    std::string m_user = "tester";
    std::string m_country = "United States";
    bool m_restartOk = true;
    bool m_linux = false;
    std::vector<Restart> m_restarts;
};

// The object in use (the real PC unless a test set another).
SystemInfo& GetSystem();
// Installs a system object (not owned; nullptr restores the real one); answers the previous one.
SystemInfo* SetSystem(SystemInfo* system);

class ScopedSystem {
public:
    explicit ScopedSystem(SystemInfo* system) : m_previous(SetSystem(system)) {}
    ~ScopedSystem() { SetSystem(m_previous); }
    ScopedSystem(const ScopedSystem&) = delete;
    ScopedSystem& operator=(const ScopedSystem&) = delete;

private:
    SystemInfo* m_previous;
};

// English country name of an ISO 3166 two-letter code ("DE" -> "Germany"); empty when unknown.
std::string CountryNameOfCode(const std::string& code);
// The territory of a locale name ("de_DE.UTF-8@euro" -> "DE"); empty when it has none.
std::string TerritoryOfLocale(const std::string& locale);

}  // namespace platform
