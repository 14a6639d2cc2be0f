/*
 * Exercises the CHostPC singleton and its Windows-family subclasses against a simulated PC: a test
 * system supplies version, country and protocols, and a temporary registry store holds packages,
 * routers and mail settings. Tests seed the packages, then call Host(), which makes the object or
 * returns the existing one. A test that needs another Windows family releases the object first.
 * The address and name-server tests build a PCHost directly instead of using the singleton. At the
 * end the host must be released while the store, the test system and a loaded plug-in are still
 * there.
 */
#include "Localsys/HostPC.h"
#include "Localsys/RegistryAccess.h"
#include "Localsys/Win2000HostPC.h"
#include "Localsys/Win95HostPC.h"
#include "Localsys/Win98HostPC.h"
#include "Localsys/WinNT4HostPC.h"
#include "Localsys/tests/package/TestPackage.h"
#include "Platform/Protect.h"
#include "Platform/Shell.h"

#include "LocalsysTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <vector>
#include <string>
#include <thread>
#include <typeinfo>

namespace {

// These paths carry no root key: packages and routers are used below HKEY_LOCAL_MACHINE, the
// Monitor settings below HKEY_CURRENT_USER.
constexpr const char* kProduct = "SOFTWARE\\Kolvex Systems\\Kolvex Trellan";
const std::string kPackages = std::string(kProduct) + "\\Packages";
const std::string kRouters = std::string(kProduct) + "\\Routers";
const std::string kMonitor = std::string(kProduct) + "\\Monitor";

// Each test starts as a Windows 2000 PC without a host object. The object and the country name are
// static, so they would pass from one test to the next if TearDown did not clear them.
class HostTest : public localsys_test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        CCountry::m_strCountryName.Empty();
        sys.SetSystemType(ST_WIN2000);
    }
    // The order matters. The host holds objects whose code lives in the plug-in, so it is released
    // before dlclose; unloading first would leave their Release pointing at unmapped code.
    void TearDown() override
    {
        CHostPC::ReleaseInstance();
        CCountry::m_strCountryName.Empty();
        if (m_package != nullptr) {
            // Unregister before the store is switched back.
            auto unregister = reinterpret_cast<PFN_DllUnregisterServer>(dlsym(m_package, "DllUnregisterServer"));
            if (unregister)
                unregister();
            dlclose(m_package);
        }
        IsolatedTest::TearDown();
    }

    // Returns the singleton, which the class owns: the pointer is good until ReleaseInstance and
    // must not be deleted. It can be null when no subclass fits, so tests that depend on it check.
    CHostPC* Host()
    {
        CHostPC* host = nullptr;
        EXPECT_EQ(CHostPC::Instance(&host), S_OK);
        return host;
    }
    // Goes through the product's own registry class and insists that the write was done. A failed
    // ASSERT leaves only the helper, not the test.
    void SetString(HKEY root, const std::string& key, const char* name, const char* text)
    {
        int done = 0;
        CRegistryAccess(root).WriteString(key.c_str(), name, text, &done);
        ASSERT_EQ(done, 1);
    }
    void SetDWORD(HKEY root, const std::string& key, const char* name, DWORD v)
    {
        int done = 0;
        CRegistryAccess(root).WriteDWORD(key.c_str(), name, v, &done);
        ASSERT_EQ(done, 1);
    }
    std::string GetString(HKEY root, const std::string& key, const char* name)
    {
        // Stays in the buffer when the value is absent, so tests can expect "<missing>".
        char buf[1024] = "<missing>";
        CRegistryAccess(root).ReadString(buf, sizeof buf, key.c_str(), name);
        return buf;
    }
    bool KeyExists(HKEY root, const std::string& key)
    {
        HKEY k = nullptr;
        if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return false;
        RegCloseKey(k);
        return true;
    }
    // Registers the test package plug-in into the temporary store.
    void RegisterTestPackage()
    {
        std::string path = std::string(TRELLAN_BIN_DIR) + "/LocalsysTestPackage.so";
        // Kept in the member before the checks below, so TearDown closes the library even if
        // registering fails.
        m_package = dlopen(path.c_str(), RTLD_NOW);
        ASSERT_NE(m_package, nullptr) << dlerror();
        auto reg = reinterpret_cast<PFN_DllRegisterServer>(dlsym(m_package, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK);
    }
    // Answers -1 when the library lacks the counter, so a missing export cannot pass for the
    // expected 0.
    LONG PackageObjects()
    {
        auto count = reinterpret_cast<LONG (*)()>(dlsym(m_package, "TestPackageObjectCount"));
        return count ? count() : -1;
    }
    // A package whose class id names no registered class (its object cannot be made).
    void AddPackage(const char* name, const char* svt)
    {
        // The key's unnamed value holds the class id. With a null svt the SVT value is left out
        // altogether, which is different from an empty one.
        std::string key = kPackages + "\\" + name;
        SetString(HKEY_LOCAL_MACHINE, key, "", "{00000000-1111-2222-3333-444444444444}");
        if (svt != nullptr)
            SetString(HKEY_LOCAL_MACHINE, key, "SVT", svt);
    }
    // The record starts zeroed and one byte less than each field is copied, so a long name is cut
    // but still ends in a NUL. The connection values are fixed, and later tests compare against
    // them. The package pointer is borrowed from the host and is useless once that is released.
    _ROUTER_INFO Router(const char* name, const char* address, DWORD user, const _PACKAGE_INFO* package)
    {
        _ROUTER_INFO r{};
        std::strncpy(r.szName, name, sizeof r.szName - 1);
        std::strncpy(r.szAddress, address, sizeof r.szAddress - 1);
        r.dwConnect = 2;
        r.dwCOMPort = 1;
        r.dwTelnetPort = 23;
        r.dwUser = user;
        r.pPackage = package;
        return r;
    }

    platform::TestSystem sys;
    platform::ScopedSystem scope{&sys};
    void* m_package = nullptr;
};

// ---- creation by Windows family ----

TEST_F(HostTest, InstancePicksTheSubclassOfTheWindowsFamily)
{
    struct {
        SYSTEM_TYPE type;
        // A reference, because type_info cannot be copied.
        const std::type_info& cls;
    } cases[] = {{ST_WIN95, typeid(CWin95HostPC)},
                 {ST_WIN98, typeid(CWin98HostPC)},
                 {ST_WINNT4, typeid(CWinNT4HostPC)},
                 {ST_WIN2000, typeid(CWin2000HostPC)}};
    for (auto& c : cases) {
        sys.SetSystemType(c.type);
        CHostPC* host = Host();
        ASSERT_NE(host, nullptr);
        // Dereferencing gives the class of the actual object, not the declared CHostPC.
        EXPECT_TRUE(typeid(*host) == c.cls) << c.type;
        CHostPC* again = nullptr;
        CHostPC::Instance(&again);
        EXPECT_EQ(again, host);
        // Without this the next row would get the same object again, whatever the system type says
        // by then.
        CHostPC::ReleaseInstance();
    }
}

TEST_F(HostTest, UnknownPlatformGivesNoObjectAndALaterCallTriesAgain)
{
    OSVERSIONINFO v = platform::VersionOf(ST_WIN2000);
    v.dwPlatformId = VER_PLATFORM_WIN32s;
    sys.SetVersion(v);
    // A non-null start value shows that the call itself writes the null. The answer is S_OK all
    // the same, so callers must test the pointer and not only the result.
    CHostPC* host = reinterpret_cast<CHostPC*>(1);
    EXPECT_EQ(CHostPC::Instance(&host), S_OK);
    EXPECT_EQ(host, nullptr);
    // The failed attempt is not remembered: as soon as the version is a known one, an object is
    // made.
    sys.SetSystemType(ST_WINNT4);
    EXPECT_NE(Host(), nullptr);
    EXPECT_EQ(CHostPC::Instance(nullptr), E_POINTER);
}

TEST_F(HostTest, SystemTypeByVersion)
{
    // On the first platform everything up to 4.0 is Windows 95 and 4.10 or more is Windows 98; on
    // NT the line runs below 5.0. The major number counts before the minor: 3.95 is older than
    // 4.10 although 95 is greater than 10. The last row has a high version on an unknown platform
    // and still gives ST_UNKNOWN.
    struct {
        DWORD platform, major, minor;
        SYSTEM_TYPE expected;
    } cases[] = {{VER_PLATFORM_WIN32_WINDOWS, 4, 0, ST_WIN95},  {VER_PLATFORM_WIN32_WINDOWS, 3, 95, ST_WIN95},
                 {VER_PLATFORM_WIN32_WINDOWS, 4, 10, ST_WIN98}, {VER_PLATFORM_WIN32_WINDOWS, 4, 90, ST_WIN98},
                 {VER_PLATFORM_WIN32_WINDOWS, 5, 0, ST_WIN98},  {VER_PLATFORM_WIN32_NT, 4, 0, ST_WINNT4},
                 {VER_PLATFORM_WIN32_NT, 3, 51, ST_WINNT4},     {VER_PLATFORM_WIN32_NT, 5, 0, ST_WIN2000},
                 {VER_PLATFORM_WIN32_NT, 5, 1, ST_WIN2000},     {VER_PLATFORM_WIN32s, 5, 0, ST_UNKNOWN}};
    for (auto& c : cases) {
        OSVERSIONINFO v{};
        v.dwOSVersionInfoSize = sizeof v;
        v.dwPlatformId = c.platform;
        v.dwMajorVersion = c.major;
        v.dwMinorVersion = c.minor;
        sys.SetVersion(v);
        SYSTEM_TYPE t = ST_UNKNOWN;
        ASSERT_EQ(CHostPC::GetSystemType(&t), S_OK);
        EXPECT_EQ(t, c.expected) << c.platform << " " << c.major << "." << c.minor;
    }
    EXPECT_EQ(CHostPC::GetSystemType(nullptr), E_POINTER);
}

TEST_F(HostTest, ComIdentityNeverDeletesTheObject)
{
    CHostPC* host = Host();
    ASSERT_NE(host, nullptr);
    void* p = nullptr;
    ASSERT_EQ(host->QueryInterface(IID_IUnknown, &p), S_OK);
    EXPECT_EQ(p, static_cast<IHostPC*>(host));
    ASSERT_EQ(host->QueryInterface(IID_IHostPC, &p), S_OK);
    // Set to junk to show that a refused query clears the caller's pointer.
    p = reinterpret_cast<void*>(1);
    EXPECT_EQ(host->QueryInterface(IID_IProductManager, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    IHostPC* itf = host->GetHostPC();
    // The two successful queries and GetHostPC each took a reference and the refused query took
    // none, so three releases answer 2, 1 and 0.
    EXPECT_EQ(itf->Release(), 2u);
    EXPECT_EQ(itf->Release(), 1u);
    EXPECT_EQ(itf->Release(), 0u);
    // At a count of 0 an ordinary COM object would be gone. This one must be the same object and
    // still answer calls, because only ReleaseInstance ends it.
    CHostPC* again = nullptr;
    CHostPC::Instance(&again);
    EXPECT_EQ(again, host);
    int port = -1;
    EXPECT_EQ(again->GetComPort(&port), S_OK);
    EXPECT_EQ(port, 0);
}

TEST_F(HostTest, PendingRestartHappensOnReleaseOnlyWhenSet)
{
    // An object released without the flag must not restart the PC.
    Host();
    CHostPC::ReleaseInstance();
    EXPECT_TRUE(sys.Restarts().empty());

    CHostPC* host = Host();
    ASSERT_EQ(host->SetRebootOnExit(1, "Restarting to apply the new address"), S_OK);
    int flag = 0;
    // Room for 7 characters and the NUL, so the message is cut to "Restart". The stored message
    // stays whole, as the restart recorded below shows.
    char message[8];
    ASSERT_EQ(host->GetRebootOnExit(&flag, message, sizeof message), S_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_STREQ(message, "Restart");
    CHostPC::ReleaseInstance();
    auto restarts = sys.Restarts();
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0].message, "Restarting to apply the new address");
}

TEST_F(HostTest, ConstructionTakesCountryTimeFormatAndStackFromThePC)
{
    // The country, protocols and time format are set before Host(), because the constructor takes
    // them over.
    sys.SetCountryName("Germany");
    sys.SetProtocols({"NetBEUI", "TCP/IP"});
    SetString(HKEY_CURRENT_USER, "Control Panel\\International", "sTimeFormat", "HH:mm:ss");
    CHostPC* host = Host();
    CCountryType country = COUNTRY_NONE;
    host->GetCountry(&country);
    EXPECT_EQ(country, 30);
    int flag = 0;
    host->Get24HourFormat(&flag);
    EXPECT_EQ(flag, 1);
    host->IsStackInstalled(&flag);
    EXPECT_EQ(flag, 1);

    // With the object already made, the new format counts after SetTimeFormatFromRegistry has been
    // called: "HH" gave 1, "h" with "tt" gives 0.
    SetString(HKEY_CURRENT_USER, "Control Panel\\International", "sTimeFormat", "h:mm:ss tt");
    host->SetTimeFormatFromRegistry();
    host->Get24HourFormat(&flag);
    EXPECT_EQ(flag, 0);
}

TEST_F(HostTest, StackInstalledNeedsTheExactProtocolName)
{
    CHostPC* host = Host();
    int installed = -1;
    // Begins with the wanted name but is another protocol, so comparing only the start would
    // wrongly answer 1.
    sys.SetProtocols({"TCP/IP v6", "NetBEUI"});
    host->StackInstalled(&installed);
    EXPECT_EQ(installed, 0);
    // The same object sees the new list, so StackInstalled asks the system on each call.
    sys.SetProtocols({"NetBEUI", "TCP/IP"});
    host->StackInstalled(&installed);
    EXPECT_EQ(installed, 1);
}

TEST_F(HostTest, NTFamilyRefusesStackInstallAndColourDepthAndStoresDNS)
{
    CHostPC* host = Host();
    char buf[64];
    EXPECT_EQ(host->InstallStack(), E_FAIL);
    // The depth is set to 0 even though the call fails, so a caller does not go on with an old
    // number.
    int depth = -1;
    EXPECT_EQ(host->GetColorDepth(&depth), E_FAIL);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(host->SetPrimaryDNS("10.0.0.53"), S_OK);
    host->GetPrimaryDNS(buf);
    EXPECT_STREQ(buf, "10.0.0.53");
}

// ---- accessors that work on the PC's address ----

class PCHost : public CWin2000HostPC {
public:
    // Sets the two inherited members that the address calls start from, without seeding a
    // registry. Such a host is an ordinary local object and not the singleton.
    void SetPC(const char* address, const char* mask)
    {
        m_ipAddress = address;
        m_ipSubnetMask = mask;
    }
};

TEST_F(HostTest, FirstAddressAndPrefixOfThePCNetwork)
{
    PCHost host;
    CIPAddress first;
    host.SetPC("192.168.5.10", "255.255.255.0");
    ASSERT_EQ(host.GetFirstIPAddress(&first, "192.168.5.77"), S_OK);
    EXPECT_STREQ(first, "192.168.5.1");
    host.SetPC("192.168.5.10", "not a mask");
    ASSERT_EQ(host.GetFirstIPAddress(&first, "172.20.9.77"), S_OK);
    EXPECT_STREQ(first, "172.20.9.1");
    host.SetPC("192.168.5.10", "255.255.0.0");
    ASSERT_EQ(host.GetFirstIPAddress(&first, "172.20.9.77"), S_OK);
    EXPECT_STREQ(first, "172.20.0.1");
    // This text is no address; it serves as a mark that a failing call leaves the output alone.
    first = "unchanged";
    EXPECT_EQ(host.GetFirstIPAddress(&first, "0.0.0.0"), E_FAIL);
    EXPECT_STREQ(first, "unchanged");
    EXPECT_EQ(host.GetFirstIPAddress(nullptr, "1.2.3.4"), E_POINTER);

    struct {
        const char* address;
        const char* mask;
        const char* prefix;
    } cases[] = {{"10.1.2.3", "255.255.255.0", "10.1.2."},
                 {"10.1.2.3", "255.0.0.0", "10."},
                 {"10.1.2.3", "255.255.255.255", "10.1.2."},
                 {"10.1.2.3", "0.0.0.0", ""}};
    for (auto& c : cases) {
        host.SetPC(c.address, c.mask);
        char out[32] = "x";
        ASSERT_EQ(host.GetIPHelper(out), S_OK);
        EXPECT_STREQ(out, c.prefix) << c.mask;
    }
}

TEST_F(HostTest, ValidityOfNameServers)
{
    // At least one primary server must be given, and each one given must be an address. A
    // secondary server must then be empty or valid too. Without its primary it is not looked at:
    // in the first row "bad" as second WINS server does no harm, because the first is empty.
    struct {
        const char* dns1;
        const char* dns2;
        const char* wins1;
        const char* wins2;
        int valid;
    } cases[] = {{"10.0.0.1", "", "", "bad", 1},       {"10.0.0.1", "x", "10.0.0.2", "", 0},
                 {"", "", "", "", 0},                   {"", "", "10.0.0.2", "", 1},
                 {"", "", "10.0.0.2", "1.2.3", 0},      {"", "", "bad", "", 0},
                 {"bad", "", "10.0.0.2", "", 0}};
    for (auto& c : cases) {
        // A new object for each row, so no server carries over from the row before.
        PCHost host;
        host.SetPrimaryDNS(c.dns1);
        host.SetSecondaryDNS(c.dns2);
        host.SetPrimaryWINS(c.wins1);
        host.SetSecondaryWINS(c.wins2);
        int valid = -1;
        ASSERT_EQ(host.IsValid(&valid), S_OK);
        EXPECT_EQ(valid, c.valid) << c.dns1 << "|" << c.dns2 << "|" << c.wins1 << "|" << c.wins2;
    }
}

TEST_F(HostTest, GuardedAccessorsCheckArgumentsAndBoundTheirCopies)
{
    CHostPC* host = Host();
    EXPECT_EQ(host->GetComPort(nullptr), E_POINTER);
    EXPECT_EQ(host->SetDomainName(nullptr), E_POINTER);
    CIPNetwork* net = nullptr;
    // Unlike its neighbours, this call answers a null argument with E_FAIL.
    EXPECT_EQ(host->GetIPNetwork(nullptr), E_FAIL);
    EXPECT_EQ(host->GetIPNetwork(&net), S_OK);
    EXPECT_NE(net, nullptr);

    std::string longName(100, 'd');
    ASSERT_EQ(host->SetDomainName(longName.c_str()), S_OK);
    char buf[64];
    // The filling makes a write past the allowed length visible.
    std::memset(buf, 'x', sizeof buf);
    host->GetDomainName(buf);
    // Without a size the getter assumes a buffer of kTextSize bytes, NUL included, so the byte
    // behind that must still be the filling. With the real size of 64 it delivers 63 characters,
    // so the name itself was stored longer than kTextSize.
    EXPECT_EQ(std::strlen(buf), CHostPC::kTextSize - 1);
    EXPECT_EQ(buf[CHostPC::kTextSize], 'x');
    host->GetDomainName(buf, sizeof buf);
    EXPECT_EQ(std::strlen(buf), sizeof buf - 1);

    CTAPILine* line = nullptr;
    // The argument itself is not null here, but the line it points to is, and that is refused as
    // well. Nothing was stored, so the getter delivers null with S_OK.
    EXPECT_EQ(host->SetTAPILine(&line), E_POINTER);
    EXPECT_EQ(host->GetTAPILine(&line), S_OK);
    EXPECT_EQ(line, nullptr);
}

// ---- packages ----

TEST_F(HostTest, PackagesLoadInOrderAndStopAtOneWithoutSVT)
{
    AddPackage("First", "FA-1");
    // The missing SVT ends the loading, so "Third" is lost too although it is complete, and the
    // count is 1.
    AddPackage("Second", nullptr);
    AddPackage("Third", "TH-1");
    CHostPC* host = Host();
    int count = -1;
    ASSERT_EQ(host->GetNumberOfPackages(&count), S_OK);
    ASSERT_EQ(count, 1);
    const _PACKAGE_INFO* p = nullptr;
    ASSERT_EQ(host->GetPackage(0, &p), S_OK);
    EXPECT_STREQ(p->szName, "First");
    // The class id is not registered, so there is no manager object. The package is listed
    // nevertheless, and users of the list must expect this null.
    EXPECT_EQ(p->pProductManager, nullptr);
    EXPECT_EQ(host->GetPackage(1, &p), E_INVALIDARG);
    EXPECT_EQ(host->GetPackage(-1, &p), E_INVALIDARG);
    EXPECT_EQ(host->GetPackage(0, nullptr), E_POINTER);
}

TEST_F(HostTest, FindPackageByModelTokenAndByName)
{
    // The blank before WN-C is deliberate: tokens are found with or without one after the comma.
    AddPackage("Wren Router", "WN-A,WN-B, WN-C");
    AddPackage("Heron Router", "HN-A,HN-B");
    // A malformed class id does not keep the package out of the list or the search; both check it
    // below.
    SetString(HKEY_LOCAL_MACHINE, kPackages + "\\Bad Id", "", "not-a-class-id");
    SetString(HKEY_LOCAL_MACHINE, kPackages + "\\Bad Id", "SVT", "BD-1");
    CHostPC* host = Host();
    int count = 0;
    host->GetNumberOfPackages(&count);
    ASSERT_EQ(count, 3);

    // A model must equal a whole token, with the same case: "WN" is only the start of one and
    // "wn-c" differs in case, so both miss. An empty model finds nothing.
    struct {
        const char* model;
        HRESULT hr;
        const char* package;
    } cases[] = {{"WN-C", S_OK, "Wren Router"}, {"wn-c", S_FALSE, nullptr}, {"WN", S_FALSE, nullptr},
                 {"HN-B", S_OK, "Heron Router"}, {"BD-1", S_OK, "Bad Id"}, {"", S_FALSE, nullptr}};
    for (auto& c : cases) {
        // Any address that is no package will do as a mark. It is only compared and never read
        // through when the search misses.
        const _PACKAGE_INFO* p = reinterpret_cast<const _PACKAGE_INFO*>(&count);
        EXPECT_EQ(host->FindPackage(c.model, &p), c.hr) << c.model;
        if (c.package) {
            EXPECT_STREQ(p->szName, c.package);
        } else {
            EXPECT_EQ(p, reinterpret_cast<const _PACKAGE_INFO*>(&count)) << "left alone";
        }
    }
    const _PACKAGE_INFO* p = nullptr;
    // Names are compared without regard to case, unlike models. A miss also differs: here it is
    // E_INVALIDARG and sets the pointer to null, while FindPackage answers S_FALSE and leaves it.
    EXPECT_EQ(host->FindPackageEx("heron ROUTER", &p), S_OK);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->szName, "Heron Router");
    EXPECT_EQ(host->FindPackageEx("Kestrel Router", &p), E_INVALIDARG);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(host->FindPackageEx(nullptr, &p), E_POINTER);
}

TEST_F(HostTest, APackagePluginIsCreatedByItsClassIdAndReleasedWithTheHost)
{
    // Comes before Host(), so that the plug-in's entries are in the store when the host is made.
    RegisterTestPackage();
    CHostPC* host = Host();
    const _PACKAGE_INFO* p = nullptr;
    ASSERT_EQ(host->FindPackage("TS-B", &p), S_OK);
    EXPECT_STREQ(p->szName, kTestPackageName);
    ASSERT_NE(p->pProductManager, nullptr);

    IUnknown* unk = nullptr;
    ASSERT_EQ(p->pProductManager->get_ResourceManager(&unk), S_OK);
    IResourceManager* resources = nullptr;
    ASSERT_EQ(unk->QueryInterface(IID_IResourceManager, reinterpret_cast<void**>(&resources)), S_OK);
    // The query gave a reference of its own, so the first one can go back at once. Each reference
    // taken here must be returned, or the count after the release would not reach 0.
    unk->Release();
    HINSTANCE module = nullptr;
    EXPECT_EQ(resources->get_Module(&module), S_OK);
    EXPECT_NE(module, nullptr);
    resources->Release();
    // The test holds nothing any more, so these two objects are alive only through the host.
    EXPECT_EQ(PackageObjects(), 2);

    CHostPC::ReleaseInstance();
    EXPECT_EQ(PackageObjects(), 0);
}

// ---- routers ----

TEST_F(HostTest, RoutersAreSavedListedAndClearedKeepingUserRecords)
{
    AddPackage("Wren Router", "WN-A");
    CHostPC* host = Host();
    const _PACKAGE_INFO* wren = nullptr;
    ASSERT_EQ(host->FindPackageEx("Wren Router", &wren), S_OK);

    int count = -1;
    // An empty list is S_FALSE with a count of 0, not a failure. Reading from it is E_FAIL,
    // whereas an index past the end of a filled list is E_INVALIDARG.
    EXPECT_EQ(host->GetNumberOfRouters(&count), S_FALSE);
    EXPECT_EQ(count, 0);
    _ROUTER_INFO info{};
    EXPECT_EQ(host->GetRouter(0, &info), E_FAIL);

    // Records 1 and 4 belong to the user, so ClearRouterList(0) must remove the other three and
    // leave a count of 2.
    const DWORD users[] = {0, 1, 0, 0, 1};
    for (int i = 0; i < 5; ++i) {
        std::string name = "router" + std::to_string(i);
        std::string address = "10.0.0." + std::to_string(i + 1);
        _ROUTER_INFO r = Router(name.c_str(), address.c_str(), users[i], wren);
        ASSERT_EQ(host->SaveRouter(&r, 0), S_OK);
    }
    ASSERT_EQ(host->GetNumberOfRouters(&count), S_OK);
    EXPECT_EQ(count, 5);
    for (int i = 0; i < 5; ++i) {
        _ROUTER_INFO r{};
        ASSERT_EQ(host->GetRouter(i, &r), S_OK);
        EXPECT_EQ(r.cbSize, sizeof(_ROUTER_INFO));
        EXPECT_EQ(r.pPackage, wren);
        EXPECT_EQ(r.dwTelnetPort, 23u);
    }
    EXPECT_EQ(host->GetRouter(5, &info), E_INVALIDARG);

    ASSERT_EQ(host->ClearRouterList(0), S_OK);
    host->GetNumberOfRouters(&count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(host->GetRouter("router1", &info), S_OK);
    EXPECT_EQ(host->GetRouter("router4", &info), S_OK);
    EXPECT_EQ(host->GetRouter("router0", &info), E_FAIL);

    // The lock is left on every path: another thread gets it at once.
    HRESULT other = E_UNEXPECTED;
    // A lock still held by this thread would keep the other one waiting and the join would never
    // return. With 1 as argument the list is not emptied: one record is still counted at the end.
    std::thread t([&] { other = host->ClearRouterList(1); });
    t.join();
    EXPECT_EQ(other, S_OK);

    EXPECT_EQ(host->ClearRouter("router1"), S_OK);
    // Clearing a record that is already gone succeeds, so callers need not ask first.
    EXPECT_EQ(host->ClearRouter("router1"), S_OK);
    host->GetNumberOfRouters(&count);
    EXPECT_EQ(count, 1);
}

TEST_F(HostTest, SavingOverAUserRecordKeepsItsConnectionUnlessOverwritten)
{
    AddPackage("Wren Router", "WN-A");
    AddPackage("Heron Router", "HN-A");
    CHostPC* host = Host();
    const _PACKAGE_INFO *wren = nullptr, *heron = nullptr;
    host->FindPackageEx("Wren Router", &wren);
    host->FindPackageEx("Heron Router", &heron);

    // Differs from the record saved next in each field that is compared, so it shows which of the
    // two a value came from.
    _ROUTER_INFO user = Router("office", "10.0.0.1", 1, wren);
    user.dwConnect = 3;
    ASSERT_EQ(host->SaveRouter(&user, 0), S_OK);

    _ROUTER_INFO setup = Router("office", "10.0.0.99", 0, heron);
    setup.dwConnect = 2;
    setup.dwTelnetPort = 2323;
    // Address and package are taken from the new record, while connection 3, Telnet port 23 and
    // the user flag stay as the user saved them.
    ASSERT_EQ(host->SaveRouter(&setup, 0), S_OK);
    _ROUTER_INFO r{};
    ASSERT_EQ(host->GetRouter("office", &r), S_OK);
    EXPECT_STREQ(r.szAddress, "10.0.0.99");
    EXPECT_EQ(r.pPackage, heron);
    EXPECT_EQ(r.dwConnect, 3u);
    EXPECT_EQ(r.dwTelnetPort, 23u);
    EXPECT_EQ(r.dwUser, 1u);

    // With the second argument at 1 everything is replaced. That includes the user flag, so the
    // record is no longer protected from a later save or ClearRouterList(0).
    ASSERT_EQ(host->SaveRouter(&setup, 1), S_OK);
    ASSERT_EQ(host->GetRouter("office", &r), S_OK);
    EXPECT_EQ(r.dwConnect, 2u);
    EXPECT_EQ(r.dwTelnetPort, 2323u);
    EXPECT_EQ(r.dwUser, 0u);
}

TEST_F(HostTest, RouterRecordsThatCannotBeReadOrWritten)
{
    AddPackage("Wren Router", "WN-A");
    CHostPC* host = Host();
    const _PACKAGE_INFO* wren = nullptr;
    host->FindPackageEx("Wren Router", &wren);

    // A package that is no longer registered: E_INVALIDARG with the other fields filled.
    std::string key = kRouters + "\\old";
    SetString(HKEY_LOCAL_MACHINE, key, "Address", "10.9.9.9");
    SetDWORD(HKEY_LOCAL_MACHINE, key, "Connect", 3);
    SetDWORD(HKEY_LOCAL_MACHINE, key, "CP", 2);
    SetDWORD(HKEY_LOCAL_MACHINE, key, "TP", 23);
    SetDWORD(HKEY_LOCAL_MACHINE, key, "User", 1);
    SetString(HKEY_LOCAL_MACHINE, key, "Package", "Kestrel Router");
    _ROUTER_INFO r{};
    EXPECT_EQ(host->GetRouter("old", &r), E_INVALIDARG);
    EXPECT_STREQ(r.szName, "old");
    EXPECT_STREQ(r.szAddress, "10.9.9.9");
    EXPECT_EQ(r.dwCOMPort, 2u);
    EXPECT_EQ(r.pPackage, nullptr);

    // A missing value ends the reading with E_FAIL.
    std::string partial = kRouters + "\\partial";
    SetString(HKEY_LOCAL_MACHINE, partial, "Address", "10.8.8.8");
    SetDWORD(HKEY_LOCAL_MACHINE, partial, "Connect", 2);
    EXPECT_EQ(host->GetRouter("partial", &r), E_FAIL);
    // What was read before the gap has been filled in already, so after E_FAIL the record may be
    // partly new and should not be used.
    EXPECT_STREQ(r.szAddress, "10.8.8.8");

    // Bad arguments are refused without touching the store.
    _ROUTER_INFO noPackage = Router("nopkg", "10.0.0.1", 0, nullptr);
    EXPECT_EQ(host->SaveRouter(&noPackage, 0), E_INVALIDARG);
    EXPECT_EQ(host->SaveRouter(nullptr, 0), E_POINTER);
    // The name becomes a registry key below Routers, so path separators, "..", control characters
    // and an empty name are refused. Clearing must refuse them as well, or ".." might reach the
    // keys above.
    for (const char* bad : {"..", "a\\b", "a/b", "tab\there", ""}) {
        _ROUTER_INFO r2 = Router(bad, "10.0.0.1", 0, wren);
        EXPECT_EQ(host->SaveRouter(&r2, 0), E_INVALIDARG) << bad;
        EXPECT_EQ(host->ClearRouter(bad), E_INVALIDARG) << bad;
    }
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kRouters + "\\nopkg"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kRouters + "\\old"));
    int count = 0;
    host->GetNumberOfRouters(&count);
    // Both unreadable records are counted: the number is that of stored records, not of usable
    // ones.
    EXPECT_EQ(count, 2);
}

TEST_F(HostTest, CostControlAndLastAddressRoundTrip)
{
    AddPackage("Wren Router", "WN-A");
    CHostPC* host = Host();
    const _PACKAGE_INFO* wren = nullptr;
    host->FindPackageEx("Wren Router", &wren);

    // Cost settings belong to a saved router. For an unknown name the call fails and must not
    // leave a half-made record behind, which the next check confirms.
    EXPECT_EQ(host->SaveCostControlInfo("ghost", 1, 1, "08:00", "18:00"), E_FAIL);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kRouters + "\\ghost"));

    _ROUTER_INFO r = Router("isdn", "10.0.0.1", 0, wren);
    ASSERT_EQ(host->SaveRouter(&r, 0), S_OK);
    int oneB = -1, range = -1;
    char start[CHostPC::kLongTextSize] = "", end[CHostPC::kLongTextSize] = "";
    // The router exists but has no cost settings yet, and that is a failure too, not a set of
    // defaults.
    EXPECT_EQ(host->GetCostControlInfo("isdn", &oneB, &range, start, end), E_FAIL);
    ASSERT_EQ(host->SaveCostControlInfo("isdn", 1, 0, "08:00", "18:30"), S_OK);
    ASSERT_EQ(host->GetCostControlInfo("isdn", &oneB, &range, start, end), S_OK);
    EXPECT_EQ(oneB, 1);
    EXPECT_EQ(range, 0);
    EXPECT_STREQ(start, "08:00");
    EXPECT_STREQ(end, "18:30");
    // Only bit 0 counts.
    SetDWORD(HKEY_LOCAL_MACHINE, kRouters + "\\isdn", "UseTimeRange", 2);
    host->GetCostControlInfo("isdn", &oneB, &range, start, end);
    EXPECT_EQ(range, 0);

    char last[CHostPC::kLongTextSize] = "kept";
    EXPECT_EQ(host->GetLastConnectedIPAddress(last), E_FAIL);
    EXPECT_STREQ(last, "kept");
    // This works because AddPackage created the product key on the way to its own; the next test
    // shows the call without that key.
    ASSERT_EQ(host->SaveLastConnectedIPAddress("10.0.0.1"), S_OK);
    ASSERT_EQ(host->GetLastConnectedIPAddress(last), S_OK);
    EXPECT_STREQ(last, "10.0.0.1");
}

TEST_F(HostTest, LastAddressIsNotWrittenWithoutTheProductKey)
{
    CHostPC* host = Host();
    // No package was added, so the product key does not exist. The call must fail and not create
    // it.
    EXPECT_EQ(host->SaveLastConnectedIPAddress("10.0.0.1"), E_FAIL);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProduct));
}

// ---- mail settings ----

TEST_F(HostTest, MailSettingsDefaultThenRoundTripWithProtectedPassword)
{
    CHostPC* host = Host();
    MAIL_INFO m;
    // Filled with a non-zero pattern, so the defaults checked below must have been written by the
    // call and cannot be leftovers.
    std::memset(&m, 0x55, sizeof m);
    ASSERT_EQ(host->GetEMailInfo(&m), S_OK);
    EXPECT_STREQ(m.szServer, "");
    EXPECT_STREQ(m.szPass, "");
    EXPECT_EQ(m.bUseEMail, 0u);
    // The defaults are mail off but SMTP chosen. Merely reading them also creates the Monitor key.
    EXPECT_EQ(m.bUseSMTP, 1u);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kMonitor));

    MAIL_INFO in{};
    std::strcpy(in.szServer, "mail.example.net");
    std::strcpy(in.szUser, "monitor");
    std::strcpy(in.szPass, "s3cret!");
    std::strcpy(in.szAddress, "admin@example.net");
    in.bUseEMail = 1;
    in.bUseSMTP = 0;
    ASSERT_EQ(host->SetEMailInfo(&in), S_OK);

    // Read straight from the registry, past the accessor that would open it again, to see what is
    // really stored.
    std::string stored = GetString(HKEY_CURRENT_USER, kMonitor, "EMP");
    EXPECT_TRUE(platform::IsProtected(stored));
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, kMonitor, "EMS"), "mail.example.net");

    MAIL_INFO out{};
    ASSERT_EQ(host->GetEMailInfo(&out), S_OK);
    EXPECT_STREQ(out.szServer, "mail.example.net");
    EXPECT_STREQ(out.szUser, "monitor");
    EXPECT_STREQ(out.szPass, "s3cret!");
    EXPECT_STREQ(out.szAddress, "admin@example.net");
    EXPECT_EQ(out.bUseEMail, 1u);
    EXPECT_EQ(out.bUseSMTP, 0u);
    EXPECT_EQ(host->GetEMailInfo(nullptr), E_POINTER);
    EXPECT_EQ(host->SetEMailInfo(nullptr), E_POINTER);
}

TEST_F(HostTest, OldClearPasswordIsReadAndAnUnopenablePasswordReadsEmpty)
{
    CHostPC* host = Host();
    SetString(HKEY_CURRENT_USER, kMonitor, "EMP", "oldpass");
    MAIL_INFO m{};
    host->GetEMailInfo(&m);
    EXPECT_STREQ(m.szPass, "oldpass");
    // The next save protects it.
    ASSERT_EQ(host->SetEMailInfo(&m), S_OK);
    EXPECT_TRUE(platform::IsProtected(GetString(HKEY_CURRENT_USER, kMonitor, "EMP")));

    // Another user's key cannot open it: empty, never the stored text.
    platform::UseKeyFile((m_root / "other.key").c_str());
    MAIL_INFO other{};
    host->GetEMailInfo(&other);
    EXPECT_STREQ(other.szPass, "");

    // A value longer than its field leaves the default.
    SetString(HKEY_CURRENT_USER, kMonitor, "EMS", std::string(40, 's').c_str());
    host->GetEMailInfo(&other);
    EXPECT_STREQ(other.szServer, "");
}

TEST_F(HostTest, PasswordIsNotStoredWhenItCannotBeProtected)
{
    CHostPC* host = Host();
    // A key file that others may read is refused, so nothing can be sealed.
    m_root.Write("open.key", std::string(32, 'k'));
    ASSERT_EQ(chmod((m_root / "open.key").c_str(), 0644), 0);
    platform::UseKeyFile((m_root / "open.key").c_str());
    MAIL_INFO in{};
    std::strcpy(in.szPass, "s3cret!");
    EXPECT_EQ(host->SetEMailInfo(&in), E_FAIL);
    // A failed save must not fall back to the clear text, so the value has to be absent
    // altogether.
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, kMonitor, "EMP"), "<missing>");
}

// ---- command line and shortcuts ----

TEST_F(HostTest, ParseCommandLine)
{
    // Only a path in quotes is recognised; without the opening quote all three parts are empty.
    // The name lies between the last separator of either kind and the extension, and is empty when
    // the path has no folder. The arguments keep their leading blank. If the closing quote is
    // missing, the rest of the line is the path and there are no arguments.
    struct {
        const char* line;
        const char* path;
        const char* name;
        const char* args;
    } cases[] = {
        {"\"C:\\Prog\\host.exe\" -s monitor", "C:\\Prog\\host.exe", "host", " -s monitor"},
        {"\"C:\\Prog\\host.exe\"", "C:\\Prog\\host.exe", "host", ""},
        {"\"host.exe\" -x", "host.exe", "", " -x"},
        {"C:\\Prog\\host.exe -s", "", "", ""},
        {"\"/opt/trellan/bin/trellan\" --monitor", "/opt/trellan/bin/trellan", "trellan", " --monitor"},
        {"\"C:\\Prog\\host.exe -s", "C:\\Prog\\host.exe -s", "host", ""},
    };
    CHostPC* host = Host();
    for (auto& c : cases) {
        char path[256], name[256], args[256];
        ASSERT_EQ(host->ParseCommandLine(c.line, path, name, args), S_OK);
        EXPECT_STREQ(path, c.path) << c.line;
        EXPECT_STREQ(name, c.name) << c.line;
        EXPECT_STREQ(args, c.args) << c.line;
    }
    char b[256];
    EXPECT_EQ(host->ParseCommandLine("x", b, nullptr, b), E_POINTER);
    // Long parts are cut to the 256 bytes the callers pass.
    std::string longLine = "\"/p/" + std::string(400, 'n') + "\" " + std::string(400, 'a');
    char path[256], name[256], args[256];
    host->ParseCommandLine(longLine.c_str(), path, name, args);
    EXPECT_EQ(std::strlen(path), 255u);
    EXPECT_EQ(std::strlen(args), 255u);
}

class ShortcutTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                                "XDG_DESKTOP_DIR", "TRELLAN_COMMON_DESKTOP_DIR"}) {
            const char* old = getenv(var);
            // The text is copied, because the pointer from getenv may not outlast the setenv calls
            // below. An unset variable is kept apart from an empty one, so that TearDown can
            // restore either.
            m_saved.emplace_back(var, old ? std::optional<std::string>(old) : std::nullopt);
        }
        // All folders lie below the temporary root, so no shortcut can land on the desktop or in
        // the autostart folder of the person running the tests.
        setenv("HOME", (m_root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root / "home/.config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (m_root / "etc/xdg").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root / "home/.local/share").c_str(), 1);
        setenv("XDG_DATA_DIRS", (m_root / "usr/share").c_str(), 1);
        setenv("XDG_DESKTOP_DIR", (m_root / "home/Desktop").c_str(), 1);
        setenv("TRELLAN_COMMON_DESKTOP_DIR", (m_root / "common/Desktop").c_str(), 1);
    }
    void TearDown() override
    {
        for (auto& [var, value] : m_saved) {
            if (value)
                setenv(var.c_str(), value->c_str(), 1);
            else
                unsetenv(var.c_str());
        }
        HostTest::TearDown();
    }
    bool FileExists(const std::string& p) { return std::filesystem::is_regular_file(p); }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(ShortcutTest, StartupShortcutGoesToTheAllUsersFolderOnTheNTFamily)
{
    // The NT family writes to the folder for all users, found through XDG_CONFIG_DIRS; Windows 98
    // uses the user's own, found through XDG_CONFIG_HOME.
    struct {
        SYSTEM_TYPE type;
        std::string file;
    } cases[] = {{ST_WIN2000, m_root / "etc/xdg/autostart/Trellan.desktop"},
                 {ST_WINNT4, m_root / "etc/xdg/autostart/Trellan.desktop"},
                 {ST_WIN98, m_root / "home/.config/autostart/Trellan.desktop"}};
    for (auto& c : cases) {
        sys.SetSystemType(c.type);
        CHostPC* host = Host();
        ASSERT_EQ(host->CreateShortCut("/opt/trellan/bin/trellan", "Trellan", "-s monitor", SCT_STARTUP), S_OK);
        EXPECT_TRUE(FileExists(c.file)) << c.file;
        int exists = 0;
        host->ShortcutExists("Trellan", SCT_STARTUP, &exists);
        EXPECT_EQ(exists, 1);
        platform::ShortcutInfo info;
        ASSERT_EQ(platform::ResolveShortcut(c.file, &info), S_OK);
        EXPECT_EQ(info.target, "/opt/trellan/bin/trellan");
        EXPECT_EQ(info.arguments, "-s monitor");
        // Nobody passed a working folder: it is derived from the target by dropping the file name.
        EXPECT_EQ(info.workingDir, "/opt/trellan/bin");
        host->DeleteShortcut("Trellan", SCT_STARTUP);
        host->ShortcutExists("Trellan", SCT_STARTUP, &exists);
        EXPECT_EQ(exists, 0);
        EXPECT_FALSE(FileExists(c.file));
        // The next row needs an object of the class for its own system type.
        CHostPC::ReleaseInstance();
    }
}

TEST_F(ShortcutTest, CurrentFolderShortcutsAndRefusedNames)
{
    CHostPC* host = Host();
    ASSERT_EQ(host->CreateShortCut("/opt/trellan/bin/trellan", "Here", nullptr, SCT_CURRENT_DIR), S_OK);
    EXPECT_TRUE(FileExists(Cwd() + "/Here.desktop"));
    // Relative targets and names that would leave the folder are refused.
    EXPECT_TRUE(FAILED(host->CreateShortCut("trellan", "Rel", nullptr, SCT_DESKTOP)));
    EXPECT_EQ(host->CreateShortCut("/bin/true", "../evil", nullptr, SCT_DESKTOP), E_INVALIDARG);
    // 3 is not one of the shortcut types, so it is refused before a folder is chosen.
    EXPECT_EQ(host->CreateShortCut("/bin/true", "x", nullptr, static_cast<SHORTCUT_TYPE>(3)), E_INVALIDARG);
    EXPECT_EQ(host->CreateShortCut(nullptr, "x", nullptr, SCT_DESKTOP), E_POINTER);

    // A folder with the shortcut's file name is not a shortcut.
    std::filesystem::create_directories(m_root / "common/Desktop/Folder.desktop");
    // Starts at 1, so the 0 below must have been written by the call.
    int exists = 1;
    ASSERT_EQ(host->ShortcutExists("Folder", SCT_DESKTOP, &exists), S_OK);
    EXPECT_EQ(exists, 0);
}

// ---- detection ----

TEST_F(HostTest, EthernetAdapterFoundBelowAnAdapterKeyWithoutRemove)
{
    const std::string cards = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards";
    CHostPC* host = Host();
    int installed = -1;
    // Without the NetworkCards key the call fails, but it still sets the answer to 0.
    EXPECT_EQ(host->IsEthernetCardInstalled(&installed), E_FAIL);
    EXPECT_EQ(installed, 0);

    SetString(HKEY_LOCAL_MACHINE, cards + "\\1", "Description", "Dial-up adapter");
    SetString(HKEY_LOCAL_MACHINE, cards + "\\2\\Params", "Title", "Fast Ethernet NIC");
    // Key 2 does have Ethernet in a value below it, but its Remove subkey takes it out of the
    // search. Key 1 has no such text, so the answer stays 0.
    SetString(HKEY_LOCAL_MACHINE, cards + "\\2\\Remove", "x", "1");
    ASSERT_EQ(host->IsEthernetCardInstalled(&installed), S_OK);
    EXPECT_EQ(installed, 0);
    // Key 3 has no Remove subkey, so the text one level down is enough. Neither the subkey nor the
    // value has the same name as under key 2: the text decides.
    SetString(HKEY_LOCAL_MACHINE, cards + "\\3\\Ndi", "Type", "Ethernet 10/100");
    ASSERT_EQ(host->IsEthernetCardInstalled(&installed), S_OK);
    EXPECT_EQ(installed, 1);
    EXPECT_EQ(host->IsEthernetCardInstalled(nullptr), E_POINTER);
}

}  // namespace
