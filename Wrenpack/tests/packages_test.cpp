/*
 * Tests the two package libraries as the host sees them: built as shared objects, registered into
 * a temporary store and reached through CHostPC. The fixture loads libraries in Register, hands
 * out managers through Manager and Resources, and takes things down in a fixed order: the tests'
 * references first, then the host, then the libraries. Several tests compare answers with tables
 * of cases; one breaks the store in a child process, and the last runs the host program itself and
 * reads back what it registered.
 */
#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Localsys/HostPC.h"
#include "Platform/CString.h"
#include "Platform/Resource.h"
#include "Platform/ResourceFile.h"
#include "Platform/System.h"

#include "Wizcore/tests/ToyHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>
#include <sys/wait.h>

namespace {

using toy_test::NameOf;
using toy_test::ReadString;
using toy_test::W;

const std::string kPackages = "SOFTWARE\\Kolvex Systems\\Kolvex Trellan\\Packages";

// Takes over the BSTR: it is freed here, so a caller must not use it again.
std::string Text(BSTR b)
{
    std::string t = platform::BstrToUtf8(b);
    SysFreeString(b);
    return t;
}

// The two packages registered into the toy harness's temporary store.
class PackagesTest : public toy_test::ToyTest {
protected:
    void SetUp() override
    {
        sys.SetSystemType(ST_WIN2000);
        ToyTest::SetUp();
    }
    void TearDown() override
    {
        // The order matters: the managers' code lives in the libraries, so the test's references
        // and then the host's must be gone before dlclose unmaps it. Releasing an object
        // afterwards would call into unmapped memory.
        ReleaseResources();
        CHostPC::ReleaseInstance();
        AfxSetResourceHandle(nullptr);
        for (void*& lib : m_libs) {
            if (lib) {
                reinterpret_cast<PFN_DllUnregisterServer>(dlsym(lib, "DllUnregisterServer"))();
                dlclose(lib);
            }
        }
        ToyTest::TearDown();
    }
    void* Library(const char* name)
    {
        void* lib = dlopen((std::string(TRELLAN_BIN_DIR) + "/" + name + ".so").c_str(), RTLD_NOW);
        EXPECT_NE(lib, nullptr) << dlerror();
        return lib;
    }
    // Registers the packages named (in order); index 0 Wren, 1 Heron.
    void Register(std::initializer_list<int> which)
    {
        // The index also fixes the slot in m_libs, so CanUnload(1) means Heron even when Heron
        // alone was registered.
        static const char* names[] = {"Wrenpack", "Heronpack"};
        for (int i : which) {
            m_libs[i] = Library(names[i]);
            ASSERT_EQ(reinterpret_cast<PFN_DllRegisterServer>(dlsym(m_libs[i], "DllRegisterServer"))(), S_OK);
        }
    }
    // The pointer is borrowed from the host: no reference is added, so a test must not release it
    // and may use it only until CHostPC::ReleaseInstance.
    IProductManager* Manager(const char* packageName)
    {
        CHostPC* host = nullptr;
        CHostPC::Instance(&host);
        const _PACKAGE_INFO* p = nullptr;
        EXPECT_EQ(host->FindPackageEx(packageName, &p), S_OK);
        return p ? p->pProductManager : nullptr;
    }
    IResourceManager* Resources(const char* packageName)
    {
        IUnknown* unknown = nullptr;
        EXPECT_EQ(Manager(packageName)->get_ResourceManager(&unknown), S_OK);
        IResourceManager* resources = nullptr;
        // Two references are in play: the IUnknown one is dropped below, the typed one stays in
        // m_resources until ReleaseResources.
        EXPECT_EQ(unknown->QueryInterface(IID_IResourceManager, reinterpret_cast<void**>(&resources)), S_OK);
        unknown->Release();
        m_resources.push_back(resources);
        return resources;
    }
    HINSTANCE Module(const char* packageName)
    {
        HINSTANCE module = nullptr;
        // Goes through Resources, so even asking for the handle leaves a reference in m_resources
        // that keeps the library from being unloadable.
        EXPECT_EQ(Resources(packageName)->get_Module(&module), S_OK);
        return module;
    }
    LONG CanUnload(int which) { return reinterpret_cast<PFN_DllCanUnloadNow>(dlsym(m_libs[which], "DllCanUnloadNow"))(); }
    void ReleaseResources()
    {
        for (IResourceManager* r : m_resources)
            r->Release();
        m_resources.clear();
    }

    platform::TestSystem sys;
    // Declared after sys because it takes its address; members are destroyed in reverse order, so
    // the scope ends first.
    platform::ScopedSystem scope{&sys};
    std::array<void*, 2> m_libs{};
    std::vector<IResourceManager*> m_resources;
};

TEST_F(PackagesTest, RegistrationWritesThePackagesKeysAndTheHostLoadsBothPackages)
{
    Register({0, 1});
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kPackages + "\\Wren Router", ""),
              platform::GuidToString(CLSID_WrenProductManager));
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kPackages + "\\Wren Router", "SVT"),
              "WN-A,WN-B,WN-C,WN-D,WN-E,WN-F,WN-G,WN-H,WN-J,WN-K,WN-L,WN-M,WN-N,WN-P,WN-Q,WN-R,WN-S,WN-T");
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kPackages + "\\Heron Router", "SVT"), "HN-A,HN-B,HN-C,HN-D,HN-E");
    const std::string heronClass = "CLSID\\" + platform::GuidToString(CLSID_HeronProductManager);
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, heronClass + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, heronClass, ""), "<no value>");  // no description of its own

    CHostPC* host = nullptr;
    ASSERT_EQ(CHostPC::Instance(&host), S_OK);
    int count = 0;
    host->GetNumberOfPackages(&count);
    EXPECT_EQ(count, 2);
    const _PACKAGE_INFO* p = nullptr;
    ASSERT_EQ(host->FindPackage("WN-E", &p), S_OK);
    EXPECT_STREQ(p->szName, "Wren Router");
    EXPECT_NE(p->pProductManager, nullptr);
    ASSERT_EQ(host->FindPackage("HN-C", &p), S_OK);
    EXPECT_STREQ(p->szName, "Heron Router");
    EXPECT_NE(p->pProductManager, nullptr);

    // The product and resource managers count for unloading until the host lets them go.
    Resources("Heron Router");
    EXPECT_EQ(CanUnload(1), S_FALSE);
    // The test's reference goes first, then the host's product managers, whose destructors release
    // the resource managers they kept. Only then can both libraries answer S_OK.
    ReleaseResources();
    CHostPC::ReleaseInstance();
    EXPECT_EQ(CanUnload(0), S_OK);
    EXPECT_EQ(CanUnload(1), S_OK);

    // Done by hand to check the answer. TearDown unregisters a second time, which works because a
    // missing package key counts as success and the answer isn't looked at there.
    for (void* lib : m_libs)
        EXPECT_EQ(reinterpret_cast<PFN_DllUnregisterServer>(dlsym(lib, "DllUnregisterServer"))(), S_OK);
    HKEY key = nullptr;
    // The "Packages" key itself must survive, since unregistering deletes only the package's own
    // key below it; so it opens, yet its first enumeration finds nothing.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kPackages.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    char name[256];
    EXPECT_EQ(RegEnumKey(key, 0, name, sizeof name), ERROR_NO_MORE_ITEMS);  // no key under "Packages"
    RegCloseKey(key);
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, heronClass, ""), "<no key>");
}

TEST_F(PackagesTest, ARegistrationTheStoreRefusesIsReported)
{
    // Loaded without Register, so m_libs stays empty and TearDown leaves this library alone; the
    // test unregisters and closes it itself.
    void* lib = Library("Heronpack");
    auto reg = reinterpret_cast<PFN_DllRegisterServer>(dlsym(lib, "DllRegisterServer"));
    auto unreg = reinterpret_cast<PFN_DllUnregisterServer>(dlsym(lib, "DllUnregisterServer"));
    ASSERT_EQ(reg(), S_OK);
    const std::string store = m_root + "/registry.db";
    // A directory in place of the store file keeps the store from being written. This runs in the
    // child process that EXPECT_EXIT starts, and the exit code carries the verdict: 0 when the
    // entry point answered E_FAIL, 1 otherwise. _exit skips destructors and exit handlers, so the
    // child doesn't run the fixture's clean-up.
    auto broken = [&](PFN_DllRegisterServer entry) {
        std::filesystem::remove(store);
        std::filesystem::create_directory(store);
        _exit(entry() == E_FAIL ? 0 : 1);
    };
    EXPECT_EXIT(broken(reg), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(broken(unreg), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(unreg(), S_OK);
    dlclose(lib);
}

TEST_F(PackagesTest, StateNamesHelpFilesAndOptions)
{
    Register({0, 1});
    struct Case {
        const char* package;
        const char* asked;
        HRESULT hr;
        const char* answer;
    } cases[] = {
        {"Wren Router", "SETUP", S_OK, "HeronSetup\\HeronSState"},
        {"Wren Router", "setup", S_OK, "HeronSetup\\HeronSState"},
        {"Heron Router", "Setup", S_OK, "HeronSetup\\HeronSState"},
        {"Wren Router", "MONITOR", S_OK, "HeronMonitor"},
        {"Heron Router", "monitor", S_OK, "HeronMonitor"},
        {"Wren Router", "SetupWAN\\SelectWANIFDState", S_FALSE, nullptr},
        {"Heron Router", "SetupWAN\\SelectWANIFDState", S_OK, "HeronSetup\\HeronSelectWANIFDState"},
        {"Heron Router", "SetupLayer3\\IPD", S_FALSE, nullptr},
    };
    for (const Case& c : cases) {
        BSTR asked = platform::AllocBstrFromUtf8(c.asked);
        // Starts as a non-null dummy so that null afterwards proves the method cleared it.
        BSTR out = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(Manager(c.package)->GetStateName(asked, &out), c.hr) << c.package << " " << c.asked;
        if (c.answer)
            EXPECT_EQ(Text(out), c.answer);
        else
            EXPECT_EQ(out, nullptr);
        SysFreeString(asked);
    }
    BSTR text = nullptr;
    for (const char* package : {"Wren Router", "Heron Router"}) {
        IProductManager* m = Manager(package);
        ASSERT_EQ(m->get_RtfFileName(&text), S_OK);
        EXPECT_EQ(Text(text), "HeronAll_RTF.rtf");
        ASSERT_EQ(m->get_HelpFileName(&text), S_OK);
        EXPECT_EQ(Text(text), "Ktl_WHlp.hlp");
        // Neither TRUE nor FALSE, so the checks below show that the value was really written.
        BOOL on = -1;
        EXPECT_EQ(m->QueryOption(7, &on), S_OK);
        EXPECT_EQ(on, FALSE);
        EXPECT_EQ(m->get_CreateFileSupported(&on), S_OK);
        EXPECT_EQ(on, TRUE);
        // With both arguments null the out pointer is tested first, hence E_POINTER and not the
        // S_FALSE of a null name.
        EXPECT_EQ(m->GetStateName(nullptr, nullptr), E_POINTER);
        EXPECT_EQ(m->get_ResourceManager(nullptr), E_POINTER);
    }
    ASSERT_EQ(Manager("Wren Router")->get_TagFileName(&text), S_OK);
    EXPECT_EQ(Text(text), "DataWren.tag");
    ASSERT_EQ(Manager("Heron Router")->get_TagFileName(&text), S_OK);
    EXPECT_EQ(Text(text), "DataHeron.tag");
}

TEST_F(PackagesTest, TheVersionBlockIsReadOnceAndKept)
{
    Register({0, 1});
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(Manager("Heron Router")->get_VersionInfo(&first), S_OK);
    ASSERT_EQ(Manager("Heron Router")->get_VersionInfo(&second), S_OK);
    EXPECT_EQ(first, second);
    void* value = nullptr;
    UINT len = 0;
    // 040904B0 names the string table: language 0409, US English, with code page 04B0, Unicode.
    // The value points into the block, so it lives only as long as the product manager that holds
    // the block.
    ASSERT_TRUE(VerQueryValue(first, "\\StringFileInfo\\040904B0\\FileDescription", &value, &len));
    EXPECT_STREQ(static_cast<const char*>(value), "Kolvex Trellan Heron Router package");
    ASSERT_EQ(Manager("Wren Router")->get_VersionInfo(&first), S_OK);
    ASSERT_TRUE(VerQueryValue(first, "\\StringFileInfo\\040904B0\\FileDescription", &value, &len));
    EXPECT_STREQ(static_cast<const char*>(value), "Kolvex Trellan Wren Router package");
    EXPECT_EQ(Manager("Wren Router")->get_VersionInfo(nullptr), E_POINTER);
}

TEST_F(PackagesTest, LogicalResourcesFollowTheModelAndTheInterface)
{
    Register({0, 1});
    IResourceManager* wren = Resources("Wren Router");
    IResourceManager* heron = Resources("Heron Router");
    // The onboard models are strings of the current resource module: the Heron package's here.
    AfxSetResourceHandle(Module("Heron Router"));

    struct Router {
        CRouterData data{0};
        CRouterData* root = &data;
        CInterface* Add(INTERFACE_TYPE type, int number)
        {
            CInterface* itf = nullptr;
            data.AddInterface(type, &itf);
            itf->SetInterfaceNumber(number);
            return itf;
        }
    };
    Router wnE, wnLower, wnLonger, hnA, hnB, hnC, oneLanOneWan;
    wnE.data.SetRouterModel("WN-E");
    wnLower.data.SetRouterModel("wn-e");
    wnLonger.data.SetRouterModel("WN-E2");
    hnA.data.SetRouterModel("HN-A");
    hnB.data.SetRouterModel("HN-B");
    hnC.data.SetRouterModel("HN-C");
    CInterface* wnEPort = wnE.Add(INTERFACE_SERIAL, 0);
    // One model with four WAN ports that differ only in type or number, so the rules of
    // IsOnboardWANPort can be tried one at a time.
    CInterface* hnASerial0 = hnA.Add(INTERFACE_SERIAL, 0);
    CInterface* hnABri0 = hnA.Add(INTERFACE_BRI, 0);
    CInterface* hnASerial1 = hnA.Add(INTERFACE_SERIAL, 1);
    CInterface* hnASerial2 = hnA.Add(INTERFACE_SERIAL, 2);
    CInterface* hnBCsu0 = hnB.Add(INTERFACE_CSUDSU, 0);
    // With the two Ethernet ports added next, hnC has two LAN interfaces and one WAN interface:
    // picture 2410 for LAN, 2408 for WAN.
    CInterface* hnCBri0 = hnC.Add(INTERFACE_BRI, 0);
    hnC.Add(INTERFACE_ETHERNET, 0);
    hnC.Add(INTERFACE_ETHERNET, 1);
    CInterface* single = oneLanOneWan.Add(INTERFACE_ETHERNET, 0);
    oneLanOneWan.Add(INTERFACE_SERIAL, 0);

    // The Heron rows for 503 on HN-A walk through the rules: serial port 0 matches model and type
    // and gives 3110; BRI port 0 has the wrong type and gives 3109; serial port 1 is never onboard
    // and gives 3109; serial port 2 is refused with E_INVALIDARG, as is a null context. Where hr
    // isn't S_OK the resource column isn't compared.
    struct Case {
        IResourceManager* package;
        UINT id;
        CUniqueListMember* context;
        HRESULT hr;
        UINT resource;
    } cases[] = {
        {wren, 500, nullptr, S_OK, 2503},        {wren, 501, nullptr, S_OK, 1001},
        {wren, 502, nullptr, S_OK, 2501},        {wren, 503, nullptr, S_OK, 156},
        {wren, 503, wnEPort, S_OK, 163},         {wren, 503, wnLower.Add(INTERFACE_SERIAL, 0), S_OK, 156},
        {wren, 503, wnLonger.Add(INTERFACE_SERIAL, 0), S_OK, 156},
        {wren, 507, nullptr, S_OK, 2416},        {wren, 508, wnEPort, S_OK, 161},
        {wren, 508, nullptr, S_OK, 2410},        {wren, 509, wnEPort, S_OK, 162},
        {wren, 510, wnEPort, S_OK, 164},         {wren, 511, wnEPort, S_OK, 165},
        {wren, 511, nullptr, S_OK, 2427},        {wren, 504, nullptr, S_FALSE, 0},
        {wren, 499, nullptr, S_FALSE, 0},        {wren, 512, nullptr, S_FALSE, 0},
        {heron, 500, nullptr, S_OK, 1000},       {heron, 504, nullptr, S_OK, 2508},
        {heron, 505, nullptr, S_OK, 2507},       {heron, 506, nullptr, S_OK, 2509},
        {heron, 507, nullptr, S_OK, 2416},       {heron, 503, hnASerial0, S_OK, 3110},
        {heron, 503, hnABri0, S_OK, 3109},       {heron, 511, hnBCsu0, S_OK, 3110},
        {heron, 503, hnCBri0, S_OK, 3110},       {heron, 503, hnASerial1, S_OK, 3109},
        {heron, 503, hnASerial2, E_INVALIDARG, 0}, {heron, 503, nullptr, E_INVALIDARG, 0},
        {heron, 508, single, S_OK, 2412},        {heron, 508, hnCBri0, S_OK, 2410},
        {heron, 509, single, S_OK, 2408},        {heron, 510, hnCBri0, S_OK, 2408},
        {heron, 509, hnASerial0, S_OK, 2413},    {heron, 508, nullptr, S_OK, 2410},
        {heron, 509, nullptr, S_OK, 2413},       {heron, 512, nullptr, S_FALSE, 0},
        {heron, 499, nullptr, S_FALSE, 0},
    };
    for (const Case& c : cases) {
        // A dummy handle that GetResource may replace only when it answers S_OK.
        HINSTANCE module = reinterpret_cast<HINSTANCE>(1);
        UINT resource = 0;
        EXPECT_EQ(c.package->GetResource(c.id, &module, &resource, c.context), c.hr)
            << (c.package == wren ? "wren " : "heron ") << c.id;
        if (c.hr == S_OK) {
            EXPECT_EQ(resource, c.resource) << c.id;
            HINSTANCE own = nullptr;
            c.package->get_Module(&own);
            EXPECT_EQ(module, own);
        } else {
            EXPECT_EQ(module, reinterpret_cast<HINSTANCE>(1));  // untouched
        }
    }
    UINT resource = 0;
    HINSTANCE module = nullptr;
    EXPECT_EQ(heron->GetResource(500, nullptr, &resource, nullptr), E_POINTER);
    EXPECT_EQ(wren->GetResource(500, &module, nullptr, nullptr), E_POINTER);
    // Without the onboard models' strings in the current resource module the test fails.
    AfxSetResourceHandle(Module("Wren Router"));
    // The same interface gave 3110 in the table above; only the current resource module has
    // changed. Port 0 is needed here, because port 1 would answer before the strings are loaded.
    EXPECT_EQ(heron->GetResource(503, &module, &resource, hnASerial0), E_FAIL);
    ReleaseResources();
}

std::string ClassName(const std::type_info& type)
{
    int status = 0;
    // With a null buffer the function allocates the result with malloc, so it is released by free;
    // on failure it is null, which free accepts.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

TEST_F(PackagesTest, EachPackagesManagersCarryTheirFamilysClassNames)
{
    Register({0, 1});
    const struct {
        const char* package;
        const char* product;
        const char* resources;
    } cases[] = {{"Wren Router", "CWrenProductManager", "CWrenResourceManager"},
                 {"Heron Router", "CHeronProductManager", "CHeronResourceManager"}};
    for (const auto& c : cases) {
        IProductManager* manager = Manager(c.package);
        // Stops here on null, because typeid of a dereferenced null pointer throws. On a live
        // object it gives the dynamic type, so the class made in the library is compared and not
        // the interface.
        ASSERT_NE(manager, nullptr) << c.package;
        EXPECT_EQ(ClassName(typeid(*manager)), c.product);
        IResourceManager* resources = Resources(c.package);
        EXPECT_EQ(ClassName(typeid(*resources)), c.resources);
    }
    ReleaseResources();
}

TEST_F(PackagesTest, StringsAndPicturesComeFromTheCurrentResourceModule)
{
    Register({0, 1});
    HINSTANCE wren = Module("Wren Router");
    HINSTANCE heron = Module("Heron Router");
    ASSERT_NE(wren, heron);
    CString text;
    AfxSetResourceHandle(wren);
    // Both packages have string 3512, and only the final full stop tells them apart, so the text
    // shows which module answered.
    ASSERT_TRUE(text.LoadString(3512));
    EXPECT_STREQ(text, "Connect To Router.");
    EXPECT_TRUE(text.LoadString(8021));
    EXPECT_STREQ(text, "Find and Connect");
    // Of the two packages, bitmap 163 is found only in Wren and 3110 only in Heron, so each lookup
    // must come up empty in the other module.
    EXPECT_FALSE(platform::FindResourceFile(AfxGetResourceHandle(), "bitmap", 163).empty());
    EXPECT_FALSE(platform::FindResourceFile(AfxGetResourceHandle(), "icon", 2503).empty());
    EXPECT_TRUE(platform::FindResourceFile(AfxGetResourceHandle(), "bitmap", 3110).empty());

    AfxSetResourceHandle(heron);
    ASSERT_TRUE(text.LoadString(3512));
    EXPECT_STREQ(text, "Connect To Router");
    ASSERT_TRUE(text.LoadString(3019));
    EXPECT_EQ(text.Right(2).Str(), ". ");  // a trailing blank is kept
    EXPECT_FALSE(platform::FindResourceFile(AfxGetResourceHandle(), "bitmap", 3110).empty());
    EXPECT_TRUE(platform::FindResourceFile(AfxGetResourceHandle(), "bitmap", 163).empty());
    // Bitmap 3110 exists in this module, as just checked, but a type written as a path finds
    // nothing.
    EXPECT_TRUE(platform::FindResourceFile(AfxGetResourceHandle(), "../bitmap", 3110).empty());

    // The common resources are loaded by file name (beside the program; the tests live elsewhere).
    HMODULE common = LoadLibrary((std::string(TRELLAN_BIN_DIR) + "/Uiassets.dll").c_str());
    ASSERT_NE(common, nullptr);
    std::string value;
    ASSERT_TRUE(platform::LoadModuleString(common, 2718, value));
    EXPECT_EQ(value, " WAN Link Down ");
    ASSERT_TRUE(platform::LoadModuleString(common, 3724, value));
    EXPECT_EQ(value.substr(0, 33), "Failed to start Trellan Monitor.\n");
    EXPECT_FALSE(platform::LoadModuleString(common, 3512, value));
    FreeLibrary(common);
    ReleaseResources();
}

TEST_F(PackagesTest, AStateAddsThePackagesOwnStateInPlaceOfASharedOne)
{
    Register({1});
    // The leading '*' asks for the package's replacement. Heron's table turns the first name into
    // HeronSetup\HeronSelectWANIFDState; for Toy\Page1 GetStateName answers S_FALSE.
    Script("SetupMainState", {.children = "*SetupWAN\\SelectWANIFDState|*Toy\\Page1"});
    ASSERT_EQ(m_app->Start("SetupMainState"), S_OK);
    ITLState* root = nullptr;
    Machine().GetRootState(&root);
    ITLState* first = nullptr;
    ITLState* second = nullptr;
    root->GetChildState(0, &first);
    root->GetChildState(1, &second);
    EXPECT_EQ(NameOf(first), "HeronSetup\\HeronSelectWANIFDState");
    EXPECT_EQ(NameOf(second), "Toy\\Page1");  // the package has no replacement: the name stays
}

TEST_F(PackagesTest, WithTheWrenPackageTheSharedStateStays)
{
    Register({0});
    // The same child as in the test before, but the Wren table has no row for it, so the shared
    // state becomes the current one.
    Script("SetupMainState", {.children = "*SetupWAN\\SelectWANIFDState"});
    ASSERT_EQ(m_app->Start("SetupMainState"), S_OK);
    EXPECT_EQ(Current(), "SetupWAN\\SelectWANIFDState");
}

// No fixture here: the program runs as a process of its own, and the store file named in
// TRELLAN_REGISTRY carries its registrations over to this test.
TEST(PackageProgramTest, TheHostRegistersTheListedPackages)
{
    std::string folder = toy_test::TempFolder("trellan");
    std::string store = folder + "/registry.db";
    std::string command = "TRELLAN_REGISTRY='" + store + "' '" + std::string(TRELLAN_BIN_DIR) + "/trellan' --register 2>&1";
    std::FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buf[512];
    size_t n;
    // Read to the end before pclose, so that the program isn't held up by a full pipe and its
    // whole output is there for the messages below.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int rc = pclose(p);
    // pclose gives a wait status: the exit code may be read only when the program ended normally
    // rather than by a signal.
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << out;
    EXPECT_NE(out.find("Wrenpack.so"), std::string::npos) << out;
    EXPECT_NE(out.find("Heronpack.so"), std::string::npos) << out;

    ASSERT_TRUE(platform::UseRegistryStore(store.c_str()));
    platform::TestSystem sys;
    platform::ScopedSystem scope{&sys};
    CHostPC* host = nullptr;
    ASSERT_EQ(CHostPC::Instance(&host), S_OK);
    const _PACKAGE_INFO* p1 = nullptr;
    const _PACKAGE_INFO* p2 = nullptr;
    EXPECT_EQ(host->FindPackageEx("Wren Router", &p1), S_OK);
    EXPECT_EQ(host->FindPackageEx("Heron Router", &p2), S_OK);
    EXPECT_TRUE(p1 && p1->pProductManager && p2 && p2->pProductManager);
    // The host is let go before the store changes under it, and the store is moved off registry.db
    // before the folder is deleted.
    CHostPC::ReleaseInstance();
    platform::UseRegistryStore((folder + "/unused.db").c_str());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
