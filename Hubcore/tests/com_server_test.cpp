// Hubcore as a component server: class objects, registration and unregistration, live objects.
#include "Hubcore/ITLErrorHandler.h"
#include "Hubcore/ITLErrorManager.h"
#include "ServerTestSupport.h"

#include <sqlite3.h>

using namespace hub_test;

namespace {

// Tests the Hubcore library from outside, through its exported entry points, the registry store
// and CoCreateInstance. The fixture holds one load of the library for the whole test and takes
// DllGetClassObject and DllCanUnloadNow from it, so the unload answer also covers objects that
// CoCreateInstance makes from the same file. SetUp registers nothing: each test that needs the
// classes known registers them itself, in this process or through the host program. The unload
// checks depend on order, since S_OK is expected only once the objects and locks taken before it
// are given back.
class ComServer : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        m_hubcore = LoadLibrary(HubcorePath().c_str());
        ASSERT_NE(m_hubcore, nullptr);
        m_getClassObject = reinterpret_cast<PFN_DllGetClassObject>(GetProcAddress(m_hubcore, "DllGetClassObject"));
        m_canUnload = reinterpret_cast<PFN_DllCanUnloadNow>(GetProcAddress(m_hubcore, "DllCanUnloadNow"));
        ASSERT_TRUE(m_getClassObject && m_canUnload);
    }
    void TearDown() override
    {
        FreeLibrary(m_hubcore);
        IsolatedTest::TearDown();
    }
    // Needs the class to be registered first. The caller owns the returned reference and must
    // release it; a failed creation is recorded as a test failure and gives null.
    ITLErrorManager* NewManager()
    {
        ITLErrorManager* manager = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_ErrorManager, nullptr, CLSCTX_INPROC_SERVER, IID_ITLErrorManager,
                                   reinterpret_cast<void**>(&manager)),
                  S_OK);
        return manager;
    }
    LONG HandlerCount(ITLErrorManager* manager)
    {
        // Starts at -1 so that a call which writes nothing cannot pass for a real count.
        LONG n = -1;
        EXPECT_EQ(manager->get_HandlerCount(&n), S_OK);
        return n;
    }

    HMODULE m_hubcore = nullptr;
    PFN_DllGetClassObject m_getClassObject = nullptr;
    PFN_DllCanUnloadNow m_canUnload = nullptr;
};

TEST_F(ComServer, ServesItsTwoClassesOnly)
{
    // Starts non-null so that the check for null below proves the refusal clears the pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_getClassObject(CLSID_WrenProductManager, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(m_getClassObject(CLSID_ErrorManager, IID_IClassFactory, nullptr), E_POINTER);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(m_getClassObject(CLSID_InterfaceErrorHandler, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // The factory stands in as the outer object: a non-null outer is enough to have aggregation
    // refused.
    EXPECT_EQ(factory->CreateInstance(factory, IID_ITLErrorHandler, &out), CLASS_E_NOAGGREGATION);
    ITLErrorHandler* handler = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITLErrorHandler, reinterpret_cast<void**>(&handler)), S_OK);
    EXPECT_EQ(m_canUnload(), S_FALSE);  // a live object
    IUnknown* unknown = nullptr;
    ASSERT_EQ(handler->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(handler));
    // This gives back the reference QueryInterface added, so the handler's own Release is the last
    // one and returns 0.
    unknown->Release();
    EXPECT_EQ(handler->Release(), 0u);
    // The factory pointer is still in use here, yet S_OK is expected: it does not count as a live
    // object, and LockServer is the way to keep the library loaded through it.
    EXPECT_EQ(m_canUnload(), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(m_canUnload(), S_FALSE);  // a lock
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(m_canUnload(), S_OK);
}

TEST_F(ComServer, RegistrationMakesEveryManagerLoadTheHandler)
{
    // Before registration no manager can be made.
    void* none = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ErrorManager, nullptr, CLSCTX_INPROC_SERVER, IID_ITLErrorManager, &none),
              REGDB_E_CLASSNOTREG);

    ASSERT_EQ(RegisterWithHost(HubcorePath()), 0);
    for (const CLSID* clsid : {&CLSID_ErrorManager, &CLSID_InterfaceErrorHandler}) {
        const std::string key = ClassKey(*clsid) + "\\InprocServer32";
        EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, key, ""), HubcorePath());
        EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, key, "ThreadingModel"), "Apartment");
        // "<no value>" rather than "<no key>": the class key itself exists, but registration gives
        // it no default string.
        EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, ClassKey(*clsid), ""), "<no value>");
    }
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, HandlerKey(CLSID_InterfaceErrorHandler)));

    // Each creation makes a new manager, not a shared one, and each loads its own list of handlers
    // from the key checked above.
    ITLErrorManager* first = NewManager();
    ITLErrorManager* second = NewManager();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(HandlerCount(first), 1);
    ITLErrorHandler* handler = nullptr;
    // One handler is loaded, so 0 is the only valid index and 1 is the first past the end.
    EXPECT_EQ(first->GetHandler(1, &handler), E_INVALIDARG);
    EXPECT_EQ(first->GetHandler(0, nullptr), E_POINTER);
    ASSERT_EQ(first->GetHandler(0, &handler), S_OK);
    LONG kinds = 0;
    EXPECT_EQ(handler->get_ErrorCount(&kinds), S_OK);
    EXPECT_EQ(kinds, 6);
    EXPECT_EQ(m_canUnload(), S_FALSE);
    handler->Release();
    first->Release();
    second->Release();
    EXPECT_EQ(m_canUnload(), S_OK);  // every manager and handler is gone
}

TEST_F(ComServer, UnregistrationRemovesEveryKeyItWrote)
{
    ASSERT_EQ(RunRegistration(HubcorePath(), "DllRegisterServer"), S_OK);
    // Keys that others added below: three subkeys with one of their own each, and the marks.
    for (const char* sub : {"\\A\\a", "\\B\\b", "\\C\\c"}) {
        // Each path is two levels deep and there are three siblings, so removal has to go down the
        // tree and keep finding the remaining siblings while it deletes.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, (ClassKey(CLSID_ErrorManager) + sub).c_str(), &key), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    ITLErrorHandler* handler = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_InterfaceErrorHandler, nullptr, CLSCTX_INPROC_SERVER, IID_ITLErrorHandler,
                               reinterpret_cast<void**>(&handler)),
              S_OK);
    // Setting a mark creates the Critical subkey below the handler's key, so unregistration has a
    // subtree to remove there too.
    ASSERT_EQ(handler->SetCritical(3, TRUE), S_OK);
    handler->Release();
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, HandlerKey(CLSID_InterfaceErrorHandler) + "\\Critical"));

    // Runs in another process on the same store, so the checks below also show that its removals
    // are seen here.
    ASSERT_EQ(RegisterWithHost(HubcorePath(), true), 0);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey(CLSID_ErrorManager)));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey(CLSID_InterfaceErrorHandler)));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, HandlerKey(CLSID_InterfaceErrorHandler)));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
    void* none = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ErrorManager, nullptr, CLSCTX_INPROC_SERVER, IID_ITLErrorManager, &none),
              REGDB_E_CLASSNOTREG);
    // Again, with nothing left to remove: no failure.
    EXPECT_EQ(RunRegistration(HubcorePath(), "DllUnregisterServer"), S_OK);
}

// A store that refuses a change (a trigger raises an error, as a failing disk would).
void RefuseInStore(const std::string& store, const std::string& trigger)
{
    // The trigger is stored in the database file, so it outlives this connection and also acts on
    // the statements of others until it is dropped.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, trigger.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST_F(ComServer, AFailedWriteOrRemovalIsReported)
{
    const std::string store = m_root + "/registry.db";
    RefuseInStore(store, "CREATE TRIGGER refuse_new BEFORE INSERT ON keys BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_EQ(RunRegistration(HubcorePath(), "DllRegisterServer"), E_FAIL);
    // With the trigger gone the same registration succeeds, so the failed attempt leaves nothing
    // behind that blocks a retry.
    RefuseInStore(store, "DROP TRIGGER refuse_new;");
    ASSERT_EQ(RunRegistration(HubcorePath(), "DllRegisterServer"), S_OK);

    // The manager's class key cannot be removed: everything else still goes, and the failure is told.
    const std::string id = platform::GuidToString(CLSID_ErrorManager);
    // The condition compares a row's name with the bare class id, so deletion is refused for the
    // manager's key alone and the handler's keys can still go.
    RefuseInStore(store, "CREATE TRIGGER keep_one BEFORE DELETE ON keys WHEN old.name = '" + id +
                             "' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_EQ(RunRegistration(HubcorePath(), "DllUnregisterServer"), E_FAIL);
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, ClassKey(CLSID_ErrorManager)));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey(CLSID_InterfaceErrorHandler)));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, HandlerKey(CLSID_InterfaceErrorHandler)));
}

}  // namespace
