/*
 * Answers questions about the PC, such as its Windows version, power state, protocols and user,
 * through one replaceable object. The Windows-style functions at the end hold no facts themselves
 * and pass the question to whatever GetSystem() returns. While g_system is null that is a static
 * RealSystem, which asks Linux or gives fixed answers. A TestSystem answers instead from members
 * that its setters change under m_lock. An installed object is not owned, so it must stay alive
 * until it is replaced and no caller still uses the reference it got.
 */
#include "Platform/System.h"

#include "Platform/LastError.h"
#include "Platform/Process.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

// Null means the real PC. The atomic makes swapping the pointer itself free of races, but does not
// keep the object behind it alive.
std::atomic<SystemInfo*> g_system{nullptr};

// The static is built on the first call, so the object is ready even when another file's static
// initializer asks for it.
RealSystem& DefaultSystem()
{
    static RealSystem system;
    return system;
}

// The starting point for PowerStatus: a field that nothing later fills in keeps its unknown value
// instead of a misleading 0.
SYSTEM_POWER_STATUS UnknownPower()
{
    SYSTEM_POWER_STATUS p{};
    p.ACLineStatus = 255;
    p.BatteryFlag = 255;
    p.BatteryLifePercent = 255;
    p.BatteryLifeTime = 0xFFFFFFFFu;
    p.BatteryFullLifeTime = 0xFFFFFFFFu;
    return p;
}

// getline drops the newline that ends a sysfs value, so callers can compare with "Mains" or "1"
// directly. A file that cannot be opened gives an empty string, not an error.
std::string ReadLine(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

struct CountryCode {
    const char* code;
    const char* name;
};

// The English names, spelled as the system's country table spells them where it has them.
constexpr CountryCode kCountries[] = {
    {"AE", "U.A.E"}, {"AL", "Albania"}, {"AR", "Argentina"}, {"AT", "Austria"}, {"AU", "Australia"},
    {"BE", "Belgium"}, {"BG", "Bulgaria"}, {"BH", "Bahrain"}, {"BN", "Brunei Darussalam"},
    {"BO", "Bolivia"}, {"BR", "Brazil"}, {"BY", "Belarus"}, {"BZ", "Belize"}, {"CA", "Canada"},
    {"CH", "Switzerland"}, {"CL", "Chile"}, {"CN", "People's Republic of China"}, {"CO", "Colombia"},
    {"CR", "Costa Rica"}, {"CZ", "Czech Republic"}, {"DE", "Germany"}, {"DK", "Denmark"},
    {"DO", "Dominican Republic"}, {"DZ", "Algeria"}, {"EC", "Ecuador"}, {"EE", "Estonia"},
    {"EG", "Egypt"}, {"ES", "Spain"}, {"FI", "Finland"}, {"FO", "Faeroe Islands"}, {"FR", "France"},
    {"GB", "United Kingdom"}, {"GR", "Greece"}, {"GT", "Guatemala"}, {"HK", "Hong Kong"},
    {"HN", "Honduras"}, {"HR", "Croatia"}, {"HU", "Hungary"}, {"ID", "Indonesia"}, {"IE", "Ireland"},
    {"IL", "Israel"}, {"IN", "India"}, {"IQ", "Iraq"}, {"IR", "Iran"}, {"IS", "Iceland"},
    {"IT", "Italy"}, {"JM", "Jamaica"}, {"JO", "Jordan"}, {"JP", "Japan"}, {"KE", "Kenya"},
    {"KR", "South Korea"}, {"KW", "Kuwait"}, {"LB", "Lebanon"}, {"LI", "Liechtenstein"},
    {"LT", "Lithuania"}, {"LU", "Luxembourg"}, {"LV", "Latvia"}, {"LY", "Libya"}, {"MA", "Morocco"},
    {"MC", "Principality of Monaco"}, {"MK", "Republic of Macedonia"}, {"MO", "Macau"},
    {"MX", "Mexico"}, {"MY", "Malaysia"}, {"NI", "Nicaragua"}, {"NL", "Netherlands"},
    {"NO", "Norway"}, {"NZ", "New Zealand"}, {"OM", "Oman"}, {"PA", "Panama"}, {"PE", "Peru"},
    {"PH", "Republic of the Philippines"}, {"PL", "Poland"}, {"PR", "Puerto Rico"},
    {"PT", "Portugal"}, {"PY", "Paraguay"}, {"QA", "Qatar"}, {"RO", "Romania"}, {"RS", "Serbia"},
    {"RU", "Russia"}, {"SA", "Saudi Arabia"}, {"SE", "Sweden"}, {"SG", "Singapore"},
    {"SI", "Slovenia"}, {"SK", "Slovak Republic"}, {"SV", "El Salvador"}, {"SY", "Syria"},
    {"TH", "Thailand"}, {"TN", "Tunisia"}, {"TR", "Turkey"}, {"TT", "Trinidad y Tobago"},
    {"TW", "Taiwan Region"}, {"UA", "Ukraine"}, {"US", "United States"}, {"UY", "Uruguay"},
    {"VE", "Venezuela"}, {"VN", "Viet Nam"}, {"YE", "Yemen"}, {"ZA", "South Africa"},
    {"ZW", "Zimbabwe"},
};

}  // namespace

SYSTEM_TYPE SystemTypeOf(const OSVERSIONINFO& info)
{
    // In the 9x line the minor version decides within major 4: 4.0 is 95 and 4.10 is 98, while 3.x
    // counts as 95 and 5.x as 98.
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        if (info.dwMajorVersion < 4 || (info.dwMajorVersion == 4 && info.dwMinorVersion == 0))
            return ST_WIN95;
        return ST_WIN98;
    }
    if (info.dwPlatformId == VER_PLATFORM_WIN32_NT)
        return info.dwMajorVersion < 5 ? ST_WINNT4 : ST_WIN2000;
    // Win32s (platform 0) and any id above 2 end here.
    return ST_UNKNOWN;
}

OSVERSIONINFO VersionOf(SYSTEM_TYPE type)
{
    // Each case below assigns the whole record, which is why every one of them gives the size
    // again. The braces at the end clear szCSDVersion.
    OSVERSIONINFO v{};
    v.dwOSVersionInfoSize = sizeof v;
    switch (type) {
    case ST_WIN95: v = {sizeof v, 4, 0, 950, VER_PLATFORM_WIN32_WINDOWS, {}}; break;
    case ST_WIN98: v = {sizeof v, 4, 10, 1998, VER_PLATFORM_WIN32_WINDOWS, {}}; break;
    case ST_WINNT4: v = {sizeof v, 4, 0, 1381, VER_PLATFORM_WIN32_NT, {}}; break;
    case ST_WIN2000: v = {sizeof v, 5, 0, 2195, VER_PLATFORM_WIN32_NT, {}}; break;
    // Platform id 3 matches neither family in SystemTypeOf, so a record made for ST_UNKNOWN is
    // read back as ST_UNKNOWN.
    default: v = {sizeof v, 0, 0, 0, 3, {}}; break;
    }
    return v;
}

std::string CountryNameOfCode(const std::string& code)
{
    if (code.size() != 2)
        return {};
    // toupper is undefined for negative values, hence the casts through unsigned char. The third
    // element ends the string for strcmp, so "de" is looked up as "DE".
    char up[3] = {static_cast<char>(std::toupper(static_cast<unsigned char>(code[0]))),
                  static_cast<char>(std::toupper(static_cast<unsigned char>(code[1]))), 0};
    for (const auto& c : kCountries)
        if (std::strcmp(c.code, up) == 0)
            return c.name;
    return {};
}

std::string TerritoryOfLocale(const std::string& locale)
{
    // For "de_DE.UTF-8@euro" the underscore is at 2 and the dot at 5, so two characters from
    // position 3 are taken: "DE". A name such as "C.UTF-8" has no underscore and gives an empty
    // string.
    size_t us = locale.find('_');
    if (us == std::string::npos)
        return {};
    size_t end = locale.find_first_of(".@", us + 1);
    return locale.substr(us + 1, end == std::string::npos ? std::string::npos : end - us - 1);
}

// RealSystem ---------------------------------------------------------------------------------

OSVERSIONINFO RealSystem::Version() { return VersionOf(ST_WIN2000); }

// Walks the kernel's power supplies once, noting mains and battery separately, and settles the
// line status only after the loop because the entries can come in any order. If the directory
// cannot be opened, every state stays unknown.
SYSTEM_POWER_STATUS RealSystem::PowerStatus()
{
    SYSTEM_POWER_STATUS p = UnknownPower();
    const std::string root = "/sys/class/power_supply";
    DIR* d = ::opendir(root.c_str());
    if (!d)
        return p;
    bool sawMains = false, mainsOnline = false, sawBattery = false;
    while (dirent* e = ::readdir(d)) {
        // Skips the "." and ".." entries, which are not supplies.
        if (e->d_name[0] == '.')
            continue;
        std::string dir = root + "/" + e->d_name;
        std::string type = ReadLine(dir + "/type");
        if (type == "Mains") {
            sawMains = true;
            // One online adapter is enough: with two adapters reading 0 and 1, the PC counts as on
            // mains.
            mainsOnline = mainsOnline || ReadLine(dir + "/online") == "1";
        } else if (type == "Battery" && !sawBattery) {
            // Only the first battery listed is read, so a second one cannot overwrite its charge
            // and flag.
            sawBattery = true;
            std::string cap = ReadLine(dir + "/capacity");
            // atoi would turn an empty string into 0, so a missing capacity becomes -1 and is not
            // taken for a flat battery.
            int percent = cap.empty() ? -1 : std::atoi(cap.c_str());
            std::string status = ReadLine(dir + "/status");
            if (percent >= 0 && percent <= 100) {
                p.BatteryLifePercent = static_cast<BYTE>(percent);
                // 67 and up is high, 5 to 32 low, 0 to 4 critical; from 33 to 66 no level bit is
                // set.
                p.BatteryFlag = percent > 66 ? 1 : (percent < 5 ? 4 : (percent < 33 ? 2 : 0));
            }
            // Charging is a bit added to the level: 20 percent while charging gives 2 | 8 = 10.
            // The unknown value 255 already has that bit set, so it must be replaced by 8, not
            // combined with it.
            if (status == "Charging")
                p.BatteryFlag = static_cast<BYTE>(p.BatteryFlag == 255 ? 8 : (p.BatteryFlag | 8));
        }
    }
    ::closedir(d);
    if (sawMains)
        p.ACLineStatus = mainsOnline ? 1 : 0;
    // Without a battery the PC must be running on mains even if no adapter is listed, so the line
    // is reported online. With a battery but no Mains entry it stays 255.
    if (!sawBattery) {
        p.BatteryFlag = 128;
        if (!sawMains)
            p.ACLineStatus = 1;
    }
    return p;
}

std::vector<std::string> RealSystem::InstalledProtocols()
{
    std::vector<std::string> names;
    // Creating an IPv4 datagram socket is only a probe: nothing is bound or sent, and the
    // descriptor is closed at once.
    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s >= 0) {
        names.push_back("TCP/IP");
        ::close(s);
    }
    return names;
}

int RealSystem::ColorDepth() { return 24; }

bool RealSystem::RequestRestart(UINT, const std::string&)
{
    // The program never restarts, powers off or logs off the PC it runs on; the pages say what the
    // user should do instead.
    return false;
}

std::string RealSystem::UserName()
{
    passwd pw;
    passwd* found = nullptr;
    std::vector<char> buf(16384);
    // getpwuid_r can return 0 and still leave found null when the user has no entry, so both are
    // tested. The name points into buf, and the returned std::string copies it before buf is
    // freed.
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    const char* user = std::getenv("USER");
    // A std::string must not be built from a null pointer, so an unset USER becomes an empty name.
    return user ? user : "";
}

std::string RealSystem::CountryName()
{
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        // The first variable that is set and not empty decides, even if it names no country:
        // LC_ALL=C with LANG=de_DE.UTF-8 gives an empty name, not Germany.
        if (v && *v) {
            return CountryNameOfCode(TerritoryOfLocale(v));
        }
    }
    return {};
}

// TestSystem ---------------------------------------------------------------------------------

TestSystem::TestSystem() : m_version(VersionOf(ST_WIN2000)), m_power(UnknownPower())
{
    // A new test system is a desktop PC: on mains, no battery, with charge and times left unknown.
    m_power.ACLineStatus = 1;
    m_power.BatteryFlag = 128;
}

// Replaces the whole version record, as SetVersion does, so the later of the two calls wins. The
// Linux flag is separate and stays as it was.
void TestSystem::SetSystemType(SYSTEM_TYPE type)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_version = VersionOf(type);
}

void TestSystem::SetLinux(bool on)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_linux = on;
}

bool TestSystem::IsLinux()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_linux;
}

void TestSystem::SetVersion(const OSVERSIONINFO& info)
{
    // The record is kept exactly as given; GetVersionEx corrects the size and the string's end
    // when it hands the record out.
    std::lock_guard<std::mutex> g(m_lock);
    m_version = info;
}

void TestSystem::SetPowerStatus(const SYSTEM_POWER_STATUS& status)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_power = status;
}

void TestSystem::SetProtocols(std::vector<std::string> names)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_protocols = std::move(names);
}

void TestSystem::SetColorDepth(int bits)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_colorDepth = bits;
}

void TestSystem::SetUserName(std::string name)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_user = std::move(name);
}

void TestSystem::SetCountryName(std::string name)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_country = std::move(name);
}

void TestSystem::SetRestartResult(bool accepted)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_restartOk = accepted;
}

// Returns a copy, so a test can walk the list while another thread adds to it.
std::vector<TestSystem::Restart> TestSystem::Restarts() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_restarts;
}

OSVERSIONINFO TestSystem::Version()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_version;
}

SYSTEM_POWER_STATUS TestSystem::PowerStatus()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_power;
}

std::vector<std::string> TestSystem::InstalledProtocols()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_protocols;
}

int TestSystem::ColorDepth()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_colorDepth;
}

bool TestSystem::RequestRestart(UINT flags, const std::string& message)
{
    std::lock_guard<std::mutex> g(m_lock);
    // The request is recorded before the answer is given, so refused restarts appear in Restarts()
    // too, in call order.
    m_restarts.push_back({flags, message});
    return m_restartOk;
}

std::string TestSystem::UserName()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_user;
}

std::string TestSystem::CountryName()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_country;
}

SystemInfo& GetSystem()
{
    SystemInfo* s = g_system.load();
    return s ? *s : DefaultSystem();
}

// Never answers null: when nothing was installed it gives the real object's address. ScopedSystem
// can therefore pass the result straight back to restore the earlier state.
SystemInfo* SetSystem(SystemInfo* system)
{
    SystemInfo* prev = g_system.exchange(system);
    return prev ? prev : &DefaultSystem();
}

}  // namespace platform

BOOL GetVersionEx(OSVERSIONINFO* info)
{
    // The caller must set the size before the call, since it is checked before anything is
    // written.
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFO)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    *info = platform::GetSystem().Version();
    // The assignment above also overwrote the size and text with the system object's. A record
    // from SetVersion may hold any size or an unended string, so both are put right here.
    info->dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
    info->szCSDVersion[sizeof info->szCSDVersion - 1] = '\0';
    return TRUE;
}

BOOL GetVersionExA(OSVERSIONINFO* info) { return GetVersionEx(info); }

BOOL GetSystemPowerStatus(SYSTEM_POWER_STATUS* status)
{
    if (!status)
        return FALSE;
    *status = platform::GetSystem().PowerStatus();
    return TRUE;
}

BOOL ExitWindowsEx(UINT flags, DWORD)
{
    // The Windows call carries no message text, and its reason is dropped. A RealSystem refuses
    // each request, so this gives FALSE there.
    return platform::GetSystem().RequestRestart(flags, std::string()) ? TRUE : FALSE;
}

BOOL GetUserName(char* buf, DWORD* size)
{
    if (!size) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    std::string name = platform::GetSystem().UserName();
    // Counts the closing zero: "tester" needs 7. With a buffer of 6, nothing is copied, *size
    // becomes 7 and the call fails, so a caller can ask for the size first with a null buf.
    DWORD need = static_cast<DWORD>(name.size() + 1);
    if (!buf || *size < need) {
        *size = need;
        SetLastError(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        return FALSE;
    }
    std::memcpy(buf, name.c_str(), need);
    *size = need;
    return TRUE;
}

BOOL GetUserNameA(char* buf, DWORD* size) { return GetUserName(buf, size); }
