// The error manager: handlers loaded from the registry store, messages offered in order, the
// error list and what a report logs.
#include "Hubcore/ITLErrorHandler.h"
#include "Hubcore/ITLErrorManager.h"
#include "ServerTestSupport.h"

#include <thread>
#include <vector>

using namespace hub_test;

namespace {

// Drives the error manager through its COM interface, with plug-in handlers whose answers are
// fixed in advance. SetUp registers the classes of both libraries, but a manager loads a handler
// only if its class id has a key under ERRORS_KEY, so tests add those keys before they create a
// manager. From there messages go from the manager to its handlers, while reports go into the
// manager's own list and are read back by index. The fixture owns the managers it creates and
// releases them in TearDown; the handler pointers it hands out are borrowed from them.
class ErrorManagerTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        ASSERT_EQ(RunRegistration(HubcorePath(), "DllRegisterServer"), S_OK);
        // This makes the two classes creatable but adds no key under ERRORS_KEY, so a manager does
        // not load them until AddTestHandlers has run.
        ASSERT_TRUE(SUCCEEDED(RunRegistration(TestHandlerPath(), "DllRegisterServer")));
        // Loading the same file that the managers load gives the same image, so the exported
        // counter reads the very counts those handlers raise.
        m_library = LoadLibrary(TestHandlerPath().c_str());
        ASSERT_NE(m_library, nullptr);
        m_calls = reinterpret_cast<PFN_TestHandlerCalls>(GetProcAddress(m_library, "TestHandlerCalls"));
        ASSERT_NE(m_calls, nullptr);
    }
    void TearDown() override
    {
        // The managers go first, because they hold handlers whose code lies in the library freed
        // next.
        for (ITLErrorManager* m : m_managers)
            m->Release();
        FreeLibrary(m_library);
        IsolatedTest::TearDown();
    }
    static void AddErrorsKey(const std::string& name)
    {
        // The key's name alone names the handler; no value is written below it.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, (std::string(ERRORS_KEY) + "\\" + name).c_str(), &key), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // Registers the two test handlers after Hubcore's own.
    static void AddTestHandlers()
    {
        // Hubcore's own handler is at index 0, so these two become 1 and 2, the numbers the tests
        // pass to Handler.
        AddErrorsKey(platform::GuidToString(CLSID_TestHandlerFirst));
        AddErrorsKey(platform::GuidToString(CLSID_TestHandlerSecond));
    }
    ITLErrorManager* NewManager()
    {
        ITLErrorManager* manager = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_ErrorManager, nullptr, CLSCTX_INPROC_SERVER, IID_ITLErrorManager,
                                   reinterpret_cast<void**>(&manager)),
                  S_OK);
        if (manager)
            m_managers.push_back(manager);
        return manager;
    }
    // Returns a borrowed pointer: it stays valid only as long as the manager lives, and the caller
    // must not release it.
    ITLErrorHandler* Handler(ITLErrorManager* manager, LONG index)
    {
        ITLErrorHandler* handler = nullptr;
        EXPECT_EQ(manager->GetHandler(index, &handler), S_OK);
        if (handler)
            handler->Release();  // the manager keeps its own reference
        return handler;
    }
    LONG Count(ITLErrorManager* manager)
    {
        LONG n = -1;
        EXPECT_EQ(manager->get_ErrorCount(&n), S_OK);
        return n;
    }

    HMODULE m_library = nullptr;
    PFN_TestHandlerCalls m_calls = nullptr;
    std::vector<ITLErrorManager*> m_managers;
};

TEST_F(ErrorManagerTest, LoadsTheRegisteredHandlersInOrder)
{
    // Neither this name nor the unregistered class id below may stop the manager from being made.
    // Both are skipped, so five keys give three handlers.
    AddErrorsKey("not a class id");
    AddErrorsKey("{00000000-1111-2222-3333-444444444444}");  // registered nowhere
    AddTestHandlers();
    ITLErrorManager* manager = NewManager();
    ASSERT_NE(manager, nullptr);
    LONG n = 0;
    ASSERT_EQ(manager->get_HandlerCount(&n), S_OK);
    ASSERT_EQ(n, 3);
    // The first entry is null because Hubcore's handler has no name: get_Name answers S_FALSE and
    // the text reads as empty.
    const char* names[] = {nullptr, "First test handler", "Second test handler"};
    for (LONG i = 0; i < n; ++i) {
        BSTR name = nullptr;
        EXPECT_EQ(Handler(manager, i)->get_Name(&name), i == 0 ? S_FALSE : S_OK);
        EXPECT_EQ(platform::BstrToUtf8(name), names[i] ? names[i] : "");
        SysFreeString(name);
    }
    EXPECT_EQ(manager->get_HandlerCount(nullptr), E_POINTER);
}

TEST_F(ErrorManagerTest, OffersMessagesToEveryHandlerAndTheLastAnswers)
{
    AddTestHandlers();
    ITLErrorManager* manager = NewManager();
    ASSERT_NE(manager, nullptr);
    // The counters run from the loading of the library and may already be above zero, so the test
    // compares differences.
    const LONG first = m_calls(0), second = m_calls(1);
    EXPECT_EQ(manager->HandleMessage(kAnswerOkFalse, 0), S_FALSE);  // an earlier S_OK counts for nothing
    EXPECT_EQ(manager->HandleMessage(kAnswerFalseOk, 0), S_OK);
    EXPECT_EQ(m_calls(0) - first, 2);
    EXPECT_EQ(m_calls(1) - second, 2);
    // The second handler would answer S_OK to this message, so E_FAIL together with its unchanged
    // count shows that the first failure ends the round.
    EXPECT_EQ(manager->HandleMessage(kAnswerFail, 0), E_FAIL);
    EXPECT_EQ(m_calls(0) - first, 3);
    EXPECT_EQ(m_calls(1) - second, 2);  // not asked after the failure
}

TEST_F(ErrorManagerTest, WithoutHandlersNothingIsTaken)
{
    // Only Hubcore's handler has a key at this point, so deleting it leaves the manager an empty
    // list, which is no error.
    ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, HandlerKey(CLSID_InterfaceErrorHandler).c_str()), ERROR_SUCCESS);
    ITLErrorManager* manager = NewManager();
    ASSERT_NE(manager, nullptr);
    LONG n = -1;
    EXPECT_EQ(manager->get_HandlerCount(&n), S_OK);
    EXPECT_EQ(n, 0);
    // The second test handler would take kAnswerFalseOk with S_OK; S_FALSE here is the manager's
    // own answer when there is nobody to ask.
    for (DWORD message : {kAnswerFalseOk, DWORD{10055}, DWORD{10056}})
        EXPECT_EQ(manager->HandleMessage(message, 0), S_FALSE);
    ITLErrorHandler* handler = nullptr;
    EXPECT_EQ(manager->GetHandler(0, &handler), E_INVALIDARG);
}

TEST_F(ErrorManagerTest, ReportsAreLoggedByKind)
{
    AddTestHandlers();
    ITLErrorManager* manager = NewManager();
    ASSERT_NE(manager, nullptr);
    ITLErrorHandler* handler = Handler(manager, 1);
    struct Case {
        LONG errorIndex;
        DWORD kind;
        HRESULT result;
        bool logged;
    };
    // No model: a critical error is logged as asked but mailed nowhere.
    const Case cases[] = {
        {0, ERROR_REPORT_LOG, S_OK, true},          {0, ERROR_REPORT_MAIL, S_OK, false},
        {kCriticalKind, ERROR_REPORT_MAIL, S_OK, false}, {kCriticalKind, ERROR_REPORT_LOG_AND_MAIL, S_OK, true},
        {0, 5, S_OK, false},                         {kFailingKind, ERROR_REPORT_LOG_AND_MAIL, E_FAIL, true},
        {kFailingKind, ERROR_REPORT_MAIL, E_FAIL, false},
    };
    // Runs on across the rows, since the list only grows: rows one, four and six are logged, which
    // makes 3 at the end. In row six the critical mark cannot be read, so the call fails, but the
    // entry is still in the list.
    LONG expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.errorIndex) + "/" + std::to_string(c.kind));
        BSTR text = platform::AllocBstrFromUtf8("report " + std::to_string(c.errorIndex));
        EXPECT_EQ(manager->ReportError(handler, static_cast<DWORD>(c.errorIndex), text, 40 + c.errorIndex, c.kind),
                  c.result);
        SysFreeString(text);
        expected += c.logged ? 1 : 0;
        EXPECT_EQ(Count(manager), expected);
    }
    // A report without a handler is refused before anything is added, so the count stays as it
    // was.
    EXPECT_EQ(manager->ReportError(nullptr, 0, nullptr, 0, ERROR_REPORT_LOG), E_POINTER);
    EXPECT_EQ(Count(manager), expected);
    // A non-null start value shows that get_Model writes null itself and still answers S_OK when
    // there is no model.
    ITLModel* model = reinterpret_cast<ITLModel*>(1);
    EXPECT_EQ(manager->get_Model(&model), S_OK);
    EXPECT_EQ(model, nullptr);
}

TEST_F(ErrorManagerTest, TheListGivesCopiesAndChecksItsBounds)
{
    AddTestHandlers();
    ITLErrorManager* manager = NewManager();
    ITLErrorManager* other = NewManager();
    ASSERT_TRUE(manager && other);
    ITLErrorHandler* handler = Handler(manager, 2);
    BSTR text = platform::AllocBstrFromUtf8(" Interface: Serial 0 is Down.");
    ASSERT_EQ(manager->ReportError(handler, 3, text, 1234, ERROR_REPORT_LOG), S_OK);
    // Freed before the list is read, so the text found below must be the manager's own copy.
    SysFreeString(text);
    SYSTEMTIME now{};
    GetLocalTime(&now);

    ITLErrorHandler* got = nullptr;
    DWORD kind = 0;
    BSTR copy = nullptr;
    SYSTEMTIME time{};
    DWORD_PTR object = 0;
    ASSERT_EQ(manager->GetError(0, &got, &kind, &copy, &time, &object), S_OK);
    EXPECT_EQ(got, handler);
    // GetError adds a reference to the handler and allocates the text; the caller gives back both.
    got->Release();
    EXPECT_EQ(kind, 3u);
    EXPECT_EQ(platform::BstrToUtf8(copy), " Interface: Serial 0 is Down.");
    SysFreeString(copy);
    EXPECT_EQ(time.wYear, now.wYear);
    EXPECT_EQ(object, 1234u);
    ASSERT_EQ(manager->GetErrorObject(0, &object), S_OK);
    EXPECT_EQ(object, 1234u);

    // The list holds one entry, so 1 is the first index past the end and -1 lies before the start.
    EXPECT_EQ(manager->GetError(1, &got, &kind, &copy, &time, &object), E_INVALIDARG);
    EXPECT_EQ(manager->GetError(-1, &got, &kind, &copy, &time, &object), E_INVALIDARG);
    EXPECT_EQ(manager->GetError(0, &got, &kind, nullptr, &time, &object), E_POINTER);
    EXPECT_EQ(manager->GetErrorObject(1, &object), E_INVALIDARG);
    EXPECT_EQ(manager->GetErrorObject(0, nullptr), E_POINTER);
    EXPECT_EQ(manager->get_ErrorCount(nullptr), E_POINTER);
    EXPECT_EQ(Count(other), 0);  // each manager has its own list
}

TEST_F(ErrorManagerTest, ReportsFromWorkersWhileTheListIsRead)
{
    AddTestHandlers();
    ITLErrorManager* manager = NewManager();
    ASSERT_NE(manager, nullptr);
    ITLErrorHandler* handler = Handler(manager, 1);
    // Four workers with 150 reports each give 600 entries in all.
    constexpr int kWorkers = 4, kEach = 150;
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                // The worker's number goes into both the text and the object, so the reader can
                // tell a mixed-up entry: "worker 2" must come with object 2.
                BSTR text = platform::AllocBstrFromUtf8("worker " + std::to_string(w));
                manager->ReportError(handler, 0, text, static_cast<DWORD_PTR>(w), ERROR_REPORT_LOG);
                SysFreeString(text);
            }
        });
    }
    LONG seen = 0;
    // Reads while the workers still add. Each round takes only the entries from seen up to the new
    // count, so each is checked once; this relies on entries keeping their index and being
    // complete as soon as they are counted.
    while (seen < kWorkers * kEach) {
        LONG n = Count(manager);
        for (LONG i = seen; i < n; ++i) {
            ITLErrorHandler* got = nullptr;
            DWORD kind = 0;
            BSTR text = nullptr;
            SYSTEMTIME time{};
            DWORD_PTR object = 0;
            ASSERT_EQ(manager->GetError(i, &got, &kind, &text, &time, &object), S_OK);
            EXPECT_EQ(platform::BstrToUtf8(text), "worker " + std::to_string(object));
            SysFreeString(text);
            got->Release();
        }
        seen = n;
    }
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(Count(manager), kWorkers * kEach);
}

}  // namespace
