/*
 * Checks the platform's COM layer from GUID text up to loading a plug-in library through the
 * registry. Local classes exercise interface maps, reference counts and module counts with no
 * library involved. The plug-in tests share a fixture that switches to an empty registry store,
 * loads the test plug-in and fetches its entry points; registration must come before
 * CoCreateInstance can find a class. The last test registers a table of state classes with this
 * program itself as the server. Many out pointers start as a non-null value, so that a failing
 * call can be seen to clear them.
 */
#include "Platform/Com.h"
#include "Platform/Registry.h"
#include "Platform/Resource.h"
#include "plugin/TestPlugin.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The environment variable wins over the path compiled in through the macro of the same name.
std::string BinDir()
{
    const char* dir = std::getenv("TRELLAN_BIN_DIR");
    return dir ? dir : TRELLAN_BIN_DIR;
}

// Registration refuses relative paths and the tests compare the stored text with this one, so the
// path is made absolute with links resolved. canonical throws when the file does not exist.
std::string PluginPath() { return fs::canonical(BinDir() + "/platform_test_plugin.so").string(); }

// Widens one char at a time, which is right for ASCII text only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A missing key, a missing value, a type other than REG_SZ and a value over 1024 bytes all give an
// empty string; found tells these from a value that is really empty.
std::string ReadString(HKEY root, const std::string& key, const char* name, bool* found = nullptr)
{
    HKEY h = nullptr;
    if (found)
        *found = false;
    if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return {};
    char buf[1024];
    DWORD size = sizeof buf, type = 0;
    LONG rc = RegQueryValueEx(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    // Closed before the result is looked at, so the early return below leaves no key open.
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS || type != REG_SZ)
        return {};
    if (found)
        *found = true;
    return std::string(buf);
}

bool KeyExists(const std::string& key)
{
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

TEST(GuidTextTest, RoundTripsAndRefusesMalformedText)
{
    // The text's fourth group comes from the first two bytes of the array, 01 23, and the last
    // group from the other six.
    const GUID g = {0x0123ABCD, 0x4567, 0x89EF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    EXPECT_EQ(platform::GuidToString(g), "{0123ABCD-4567-89EF-0123-456789ABCDEF}");

    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(g, &text), S_OK);
    EXPECT_EQ(std::u16string(text), Wide("{0123ABCD-4567-89EF-0123-456789ABCDEF}"));
    CLSID back{};
    EXPECT_EQ(CLSIDFromString(text, &back), S_OK);
    EXPECT_TRUE(IsEqualCLSID(back, g));
    CoTaskMemFree(text);

    // Lower case reads the same.
    ASSERT_TRUE(platform::GuidFromString("{0123abcd-4567-89ef-0123-456789abcdef}", &back));
    EXPECT_TRUE(IsEqualGUID(back, g));

    // Each text breaks one rule: empty, no braces, no closing brace, text after it, a non-hex
    // letter, a wrong separator, a shifted dash, a leading blank. A strtoul-style parser would let
    // the blank through.
    const char* bad[] = {
        "",
        "0123ABCD-4567-89EF-0123-456789ABCDEF",
        "{0123ABCD-4567-89EF-0123-456789ABCDEF",
        "{0123ABCD-4567-89EF-0123-456789ABCDEF}x",
        "{0123ABCD-4567-89EF-0123-456789ABCDEG}",
        "{0123ABCD-4567-89EF-0123+456789ABCDEF}",
        "{0123ABCD-4567-89EF-01234-56789ABCDEF}",
        "{ 123ABCD-4567-89EF-0123-456789ABCDEF}",
    };
    for (const char* t : bad) {
        // Starts as a valid id, so the check for CLSID_NULL proves that the failing call cleared
        // it.
        CLSID out = g;
        EXPECT_EQ(CLSIDFromString(Wide(t).c_str(), &out), CO_E_CLASSSTRING) << t;
        EXPECT_TRUE(IsEqualCLSID(out, CLSID_NULL)) << t;
        EXPECT_FALSE(platform::GuidFromString(t, &out)) << t;
    }
    // A non-ASCII character that folds to a hex digit is no digit.
    std::u16string wide = Wide("{0123ABCD-4567-89EF-0123-456789ABCDEF}");
    // Cut to one byte, 0x0130 is 0x30, the digit 0, which would restore the valid text; the parser
    // must therefore test the full 16-bit character.
    wide[1] = static_cast<char16_t>(0x0130);
    CLSID out{};
    EXPECT_EQ(CLSIDFromString(wide.c_str(), &out), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromString(nullptr, &out), CO_E_CLASSSTRING);

    // The text has 38 characters and needs 39 with its NUL. One short gives 0, and the exact size
    // gives a count that includes the NUL.
    OLECHAR small[38];
    EXPECT_EQ(StringFromGUID2(g, small, 38), 0);
    OLECHAR exact[39];
    EXPECT_EQ(StringFromGUID2(g, exact, 39), 39);
}

// A local class with every kind of map entry, without any library around it.
struct IFirst : IUnknown {
    virtual int First() = 0;
};
struct ISecond : IUnknown {
    virtual int Second() = 0;
};
// The three ids differ only in their first field. IID_IAny is named in no map here, so it reaches
// the catch-all entry.
constexpr IID IID_IFirst = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
constexpr IID IID_ISecond = {2, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
constexpr IID IID_IAny = {3, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};

// Both interfaces derive from IUnknown separately, so an object has two IUnknown parts at
// different addresses. The map's first entry settles which one stands for the object's identity.
class CLocal : public CCOMObject, public IFirst, public ISecond {
public:
    BEGIN_INTERFACE_MAP(CLocal)
    INTERFACE_ENTRY_IID(IID_ISecond, ISecond)  // listed first: IUnknown answers this part
    INTERFACE_ENTRY_IID(IID_IFirst, IFirst)
    INTERFACE_ENTRY_FUNC(nullptr, 77, &Catch)  // a null id sees every other id
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    int First() override { return 1; }
    int Second() override { return 2; }
    // Records the number from the map entry, which shows that the entry's value reaches the
    // resolver.
    static inline int caught = 0;
    // Refuses without touching the out pointer, so it is QueryInterface that has to clear it.
    static HRESULT Catch(void*, DWORD_PTR value, REFIID, void**)
    {
        caught = static_cast<int>(value);
        return E_ACCESSDENIED;
    }
};

// The first interface comes from a resolver: IUnknown asks that resolver.
class CResolvedFirst : public CCOMObject, public IFirst {
public:
    // The entry's value is the distance from the start of the object to its IFirst part, which
    // AtOffset adds back.
    BEGIN_INTERFACE_MAP(CResolvedFirst)
    INTERFACE_ENTRY_FUNC(&IID_IFirst, (platform::OffsetOfBase<IFirst, CResolvedFirst>()), &AtOffset)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    int First() override { return 11; }
    static HRESULT AtOffset(void* object, DWORD_PTR offset, REFIID, void** ppv)
    {
        // The resolver gets the object as an untyped address, so the offset is added in bytes to
        // reach the interface part.
        auto* unk = reinterpret_cast<IUnknown*>(static_cast<char*>(object) + offset);
        // The pointer handed out carries a reference of its own, which the caller gives back with
        // Release.
        unk->AddRef();
        *ppv = unk;
        return S_OK;
    }
};

// IUnknown must be answered even when the first map entry is a function and not a plain interface,
// and must give the same address that function returns.
TEST(InterfaceMapTest, UnknownOfAResolvedFirstInterface)
{
    auto* object = new CResolvedFirst;
    IUnknown* unk = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)), S_OK);
    EXPECT_EQ(static_cast<void*>(unk), static_cast<void*>(static_cast<IFirst*>(object)));
    EXPECT_EQ(static_cast<IFirst*>(static_cast<IUnknown*>(unk))->First(), 11);
    // A new object starts with no references: the one QueryInterface above made it 1, so this
    // Release reaches 0.
    EXPECT_EQ(unk->Release(), 0u);
}

// Follows one object from creation to deletion and checks its own count and the module's along the
// way.
TEST(InterfaceMapTest, WalksEntriesInOrderAndCountsObjects)
{
    CStateModule module;
    auto* object = new CLocal;
    object->SetModule(&module);
    object->SetModule(&module);  // counted once
    EXPECT_EQ(module.GetObjectCount(), 1);

    ISecond* second = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_ISecond, reinterpret_cast<void**>(&second)), S_OK);
    EXPECT_EQ(second->Second(), 2);
    IUnknown* unk = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)), S_OK);
    // IUnknown is the ISecond part because that entry stands first in the map, although IFirst is
    // the earlier base.
    EXPECT_EQ(static_cast<void*>(unk), static_cast<void*>(second));
    IFirst* first = nullptr;
    ASSERT_EQ(second->QueryInterface(IID_IFirst, reinterpret_cast<void**>(&first)), S_OK);
    EXPECT_EQ(first->First(), 1);
    // One reference for each successful query: second, unk and first.
    EXPECT_EQ(object->GetRefCount(), 3);

    void* none = reinterpret_cast<void*>(1);
    // The resolver's own error comes back in place of a general E_NOINTERFACE.
    EXPECT_EQ(object->QueryInterface(IID_IAny, &none), E_ACCESSDENIED);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(CLocal::caught, 77);
    EXPECT_EQ(object->QueryInterface(IID_IAny, nullptr), E_POINTER);

    // The refused queries added nothing, so the count runs 3, 2, 1, 0, and the module may unload
    // only after the last step.
    EXPECT_EQ(first->Release(), 2u);
    EXPECT_EQ(unk->Release(), 1u);
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE);
    EXPECT_EQ(second->Release(), 0u);  // deleted
    EXPECT_EQ(module.GetObjectCount(), 0);
    EXPECT_EQ(module.CanUnloadNow(), S_OK);

    CStateClassFactoryT<CLocal> factory(&module);
    void* p = nullptr;
    // A non-null outer object is enough to ask for aggregation; the factory merely stands in for
    // one. The module's count shows that no object was left behind.
    EXPECT_EQ(factory.CreateInstance(reinterpret_cast<IUnknown*>(&factory), IID_IFirst, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(module.GetObjectCount(), 0);
    // A server lock blocks unloading even with no object alive.
    factory.LockServer(TRUE);
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE);
    factory.LockServer(FALSE);
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
    // Both calls answer 1: references to this factory are not counted, so it can live on the
    // stack.
    EXPECT_EQ(factory.AddRef(), 1u);
    EXPECT_EQ(factory.Release(), 1u);
}

// Each test gets an empty registry store of its own.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/com_testXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        // The current store's path is copied before the switch so that TearDown can go back to it;
        // it stays empty when there was none.
        const char* prev = platform::RegistryStorePath();
        m_previous = prev ? prev : "";
        // Switched before anything registers, so the tests write only to their own store.
        ASSERT_TRUE(platform::UseRegistryStore((m_dir + "/registry.db").c_str()));
        m_plugin = LoadLibrary(PluginPath().c_str());
        ASSERT_NE(m_plugin, nullptr);
        m_register = reinterpret_cast<PFN_DllRegisterServer>(GetProcAddress(m_plugin, "DllRegisterServer"));
        m_unregister = reinterpret_cast<PFN_DllUnregisterServer>(GetProcAddress(m_plugin, "DllUnregisterServer"));
        m_canUnload = reinterpret_cast<PFN_DllCanUnloadNow>(GetProcAddress(m_plugin, "DllCanUnloadNow"));
        // The tests call these pointers without checking them, so a missing export has to stop
        // here.
        ASSERT_TRUE(m_register && m_unregister && m_canUnload);
    }
    void TearDown() override
    {
        // Null when a test has already given back the fixture's load count.
        if (m_plugin)
            FreeLibrary(m_plugin);
        // The earlier store is selected again before the folder with this one is deleted.
        if (!m_previous.empty())
            platform::UseRegistryStore(m_previous.c_str());
        fs::remove_all(m_dir);
    }
    std::string ClassKey(REFCLSID clsid) { return "CLSID\\" + platform::GuidToString(clsid); }

    std::string m_dir, m_previous;
    HMODULE m_plugin = nullptr;
    PFN_DllRegisterServer m_register = nullptr;
    PFN_DllUnregisterServer m_unregister = nullptr;
    PFN_DllCanUnloadNow m_canUnload = nullptr;
};

// Walks a class through its whole life: unknown, registered, created, queried, released and
// unregistered.
TEST_F(PluginTest, RegistersCreatesAnswersAndUnregisters)
{
    // The class is not registered yet, so E_POINTER shows that the null out pointer is refused
    // ahead of the registry lookup.
    EXPECT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter, nullptr), E_POINTER);
    void* none = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter, &none),
              REGDB_E_CLASSNOTREG);

    ASSERT_TRUE(SUCCEEDED(m_register()));
    const std::string key = ClassKey(CLSID_TestObject);
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", ""), PluginPath());
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, key, ""), "Trellan Test Object");
    bool found = true;
    ReadString(HKEY_CLASSES_ROOT, ClassKey(CLSID_TestOther), "", &found);
    EXPECT_FALSE(found);  // no description: no default value
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ClassKey(CLSID_TestOther) + "\\InprocServer32", ""), PluginPath());

    ITestGreeter* greeter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter,
                               reinterpret_cast<void**>(&greeter)),
              S_OK);
    char text[64];
    ASSERT_EQ(greeter->Greet(text, sizeof text), S_OK);
    EXPECT_STREQ(text, "hello from the plug-in");
    EXPECT_EQ(m_canUnload(), S_FALSE);

    ITestCounter* counter = nullptr;
    ASSERT_EQ(greeter->QueryInterface(IID_ITestCounter, reinterpret_cast<void**>(&counter)), S_OK);
    // One live object, although greeter and counter are two pointers: both belong to the same
    // object.
    EXPECT_EQ(counter->LiveObjects(), 1);
    IUnknown* resolved = nullptr;
    ASSERT_EQ(greeter->QueryInterface(IID_ITestResolved, reinterpret_cast<void**>(&resolved)), S_OK);
    // The id answered by a resolver leads to the same interface part as the plain counter entry.
    EXPECT_EQ(static_cast<void*>(resolved), static_cast<void*>(counter));
    IUnknown* unk = nullptr;
    ASSERT_EQ(counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)), S_OK);
    // Asked through another interface, IUnknown still gives the one address that identifies the
    // object.
    EXPECT_EQ(static_cast<void*>(unk), static_cast<void*>(greeter));
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(greeter->QueryInterface(IID_ITestFailing, &p), E_NOTIMPL);  // the resolver's answer
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(greeter->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);

    // A second object, then everything released: the counts follow.
    ITestCounter* second = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_ALL, IID_ITestCounter,
                               reinterpret_cast<void**>(&second)),
              S_OK);
    EXPECT_EQ(second->LiveObjects(), 2);
    // Four references belong to the first object: one from creation and three from the successful
    // queries. The failed queries left none to release.
    for (IUnknown* i : {static_cast<IUnknown*>(greeter), static_cast<IUnknown*>(counter), resolved, unk})
        i->Release();
    // The first object is gone, but the second still keeps the library in use.
    EXPECT_EQ(m_canUnload(), S_FALSE);
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(m_canUnload(), S_OK);

    ASSERT_TRUE(SUCCEEDED(m_unregister()));
    EXPECT_FALSE(KeyExists(key));
    EXPECT_FALSE(KeyExists(ClassKey(CLSID_TestOther)));
    // Unregistering removes the class's own key and leaves the shared parent.
    EXPECT_TRUE(KeyExists("CLSID"));
    EXPECT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter, &p),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(p, nullptr);
}

TEST_F(PluginTest, FactoryLocksRefusalsAndUnknownClasses)
{
    ASSERT_TRUE(SUCCEEDED(m_register()));
    ASSERT_TRUE(SUCCEEDED(m_register()));  // twice: same keys
    HKEY clsidKey = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, ClassKey(CLSID_TestObject).c_str(), 0, KEY_READ, &clsidKey), ERROR_SUCCESS);
    // One subkey, InprocServer32, and one value, the description: the second registration added
    // nothing.
    DWORD subKeys = 0, values = 0;
    RegQueryInfoKey(clsidKey, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                    nullptr, nullptr);
    RegCloseKey(clsidKey);
    EXPECT_EQ(subKeys, 1u);
    EXPECT_EQ(values, 1u);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_TestObject, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // An export of the test plug-in that shows the lock count directly, since DllCanUnloadNow
    // answers only yes or no.
    auto lockCount = reinterpret_cast<LONG (*)()>(GetProcAddress(m_plugin, "TestPluginLockCount"));
    ASSERT_NE(lockCount, nullptr);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(lockCount(), 1);
    EXPECT_EQ(m_canUnload(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    // The factory pointer is still held here, so holding a factory without a lock does not keep
    // the library in use.
    EXPECT_EQ(m_canUnload(), S_OK);

    // Aggregation is refused and creates nothing; an object that answers no reference is gone.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(factory, IID_ITestGreeter, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);
    // The class is found, but its object lacks this interface. The unload check below shows that
    // the object did not outlive the failed query.
    EXPECT_EQ(CoCreateInstance(CLSID_TestOther, nullptr, CLSCTX_INPROC_SERVER, IID_ITestGreeter, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(m_canUnload(), S_OK);
    factory->Release();

    auto getClassObject = reinterpret_cast<PFN_DllGetClassObject>(GetProcAddress(m_plugin, "DllGetClassObject"));
    p = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(CLSID_TestUnregistered, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(getClassObject(CLSID_TestObject, IID_IClassFactory, nullptr), E_POINTER);
    // The class is known, but its factory is asked for an interface that belongs to the objects it
    // makes.
    EXPECT_EQ(getClassObject(CLSID_TestObject, IID_ITestGreeter, &p), E_NOINTERFACE);
}

TEST_F(PluginTest, BadRegistrationsAreReportedNotLoaded)
{
    void* p = nullptr;
    // Relative paths are never looked up.
    ASSERT_EQ(platform::RegisterInprocServer(CLSID_TestUnregistered, "platform_test_plugin.so"), E_INVALIDARG);
    // The relative path is written straight into the registry, past the check in
    // RegisterInprocServer, to show that creation refuses it as well.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, (ClassKey(CLSID_TestUnregistered) + "\\InprocServer32").c_str(), &key),
              ERROR_SUCCESS);
    const char rel[] = "platform_test_plugin.so";
    RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(rel), sizeof rel);
    RegCloseKey(key);
    EXPECT_EQ(CoCreateInstance(CLSID_TestUnregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
              REGDB_E_CLASSNOTREG);

    // Registering only stores an absolute path, so a missing file is accepted here and reported
    // when an object is created.
    ASSERT_EQ(platform::RegisterInprocServer(CLSID_TestUnregistered, (m_dir + "/missing.so").c_str()), S_OK);
    EXPECT_EQ(CoCreateInstance(CLSID_TestUnregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
              CO_E_DLLNOTFOUND);

    // A library without the entry point (the platform library itself, whose dependencies do not count).
    std::string platformLib = fs::canonical(BinDir() + "/libPlatform.so").string();
    // This file exists and loads, so the error differs from the one for a missing library.
    ASSERT_EQ(platform::RegisterInprocServer(CLSID_TestUnregistered, platformLib.c_str()), S_OK);
    EXPECT_EQ(CoCreateInstance(CLSID_TestUnregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
              CO_E_ERRORINDLL);
    EXPECT_EQ(p, nullptr);

    EXPECT_EQ(platform::UnregisterInprocServer(CLSID_TestUnregistered), S_OK);
    EXPECT_EQ(platform::UnregisterInprocServer(CLSID_TestUnregistered), S_OK);  // already gone
    EXPECT_FALSE(KeyExists(ClassKey(CLSID_TestUnregistered)));
}

TEST_F(PluginTest, DeleteKeyRecursiveRemovesEveryLevel)
{
    // Creating a key also creates the levels above it, so the last path alone adds C, d and e; the
    // delete has to go deeper than one level.
    for (const char* sub : {"Top\\A\\x", "Top\\A\\y", "Top\\B", "Top\\C\\d\\e"}) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, sub, &k), ERROR_SUCCESS);
        RegCloseKey(k);
    }
    EXPECT_EQ(platform::DeleteKeyRecursive(HKEY_CLASSES_ROOT, "Top"), ERROR_SUCCESS);
    EXPECT_FALSE(KeyExists("Top"));
    EXPECT_EQ(platform::DeleteKeyRecursive(HKEY_CLASSES_ROOT, "Top"), ERROR_FILE_NOT_FOUND);
}

TEST_F(PluginTest, UnusedServersAreFreedOnlyWhenIdle)
{
    ASSERT_TRUE(SUCCEEDED(m_register()));
    IUnknown* unk = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&unk)),
              S_OK);
    // From here on only the load made by CoCreateInstance holds the library. The pointer is
    // cleared so that TearDown does not free it a second time.
    FreeLibrary(m_plugin);  // the test's own load count
    m_plugin = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_NE(GetModuleHandle(PluginPath().c_str()), nullptr);  // an object still lives
    unk->Release();
    // The same call that kept the library before now unloads it, as the last object has been
    // released.
    CoFreeUnusedLibraries();
    EXPECT_EQ(GetModuleHandle(PluginPath().c_str()), nullptr);
}

CStateModule g_stateModule;
// Both factories make the same class; only the ids in the table below tell the two states apart.
CStateClassFactoryT<CLocal> g_stateFactoryA(&g_stateModule);
CStateClassFactoryT<CLocal> g_stateFactoryB(&g_stateModule);
constexpr CLSID CLSID_StateA = {0xA, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1}};
constexpr CLSID CLSID_StateB = {0xB, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1}};
// Each row joins a factory, its class id and a state name; the row of nulls ends the table. A
// backslash in a name makes a nested key under the states folder.
const _STATE_CLASS_INFO g_states[] = {
    {&g_stateFactoryA, &CLSID_StateA, "SetupLayer3\\IPD"},
    {&g_stateFactoryB, &CLSID_StateB, "SplashState"},
    {nullptr, nullptr, nullptr},
};
const char kStates[] = "SOFTWARE\\Test Maker\\Test Product\\States";

TEST_F(PluginTest, StateTablesRegisterNamesAndClassIds)
{
    // This program holds the module object, so it is the registered server.
    std::string self = fs::canonical("/proc/self/exe").string();
    ASSERT_EQ(g_stateModule.GetModulePath(), self);
    ASSERT_EQ(platform::StateTableRegister(g_stateModule, g_states, kStates, "Test State "), S_FALSE);  // the hook's 1

    const std::string states = kStates;
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, states + "\\SetupLayer3\\IPD", ""), platform::GuidToString(CLSID_StateA));
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, states + "\\SplashState", ""), platform::GuidToString(CLSID_StateB));
    // The description is the given prefix followed by the state's name, with the backslash kept.
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ClassKey(CLSID_StateA), ""), "Test State SetupLayer3\\IPD");
    EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ClassKey(CLSID_StateB) + "\\InprocServer32", ""), self);

    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(platform::StateTableGetClassObject(g_states, CLSID_TestObject, IID_IClassFactory, &p),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(platform::StateTableGetClassObject(g_states, CLSID_StateB, IID_IClassFactory,
                                                 reinterpret_cast<void**>(&factory)),
              S_OK);
    // The table hands out its own factory object and makes no new one, so both addresses must
    // match.
    EXPECT_EQ(factory, static_cast<IClassFactory*>(&g_stateFactoryB));

    // S_FALSE is 1 and still counts as success; a SUCCEEDED test would not tell it from S_OK.
    ASSERT_EQ(platform::StateTableUnregister(g_stateModule, g_states, kStates), S_FALSE);
    HKEY h = nullptr;
    // Only the last level, IPD, is removed; SetupLayer3 could hold other states.
    EXPECT_NE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, (states + "\\SetupLayer3\\IPD").c_str(), 0, KEY_READ, &h), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, (states + "\\SetupLayer3").c_str(), 0, KEY_READ, &h), ERROR_SUCCESS);
    RegCloseKey(h);  // the folder key stays
    EXPECT_FALSE(KeyExists(ClassKey(CLSID_StateA)));
    EXPECT_FALSE(KeyExists(ClassKey(CLSID_StateB)));
}

}  // namespace
