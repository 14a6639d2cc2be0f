// Hubcore's interface error handler: error kinds by link and status, the texts it logs, the
// critical marks in the registry store and the troubleshoot operations without a model.
#include "Devstore/DataMessages.h"
#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Hubcore/ITLErrorHandler.h"
#include "Hubcore/ITLErrorManager.h"
#include "Hubcore/InterfaceErrorHandler.h"
#include "ServerTestSupport.h"

#include <memory>

using namespace hub_test;

namespace {

// Tests Hubcore's interface error handler on interfaces of a small router model, mostly through
// the error manager that loads it. A test makes an interface, sends its address as a message
// parameter to the manager, and the handler picks an error kind from link type and status; what it
// logs is then read back from the manager's list. The texts need two resource modules, so SetUp
// loads those before it creates the manager, and TearDown undoes the steps in reverse. Critical
// marks are kept in the registry store and not in the handler object.
class InterfaceHandlerTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        ASSERT_EQ(RunRegistration(HubcorePath(), "DllRegisterServer"), S_OK);
        // The package's names are the current resource module; the texts come from the common
        // resource module, found by its name.
        m_package = std::make_unique<StringModule>(m_root + "/package.so", kPackageStrings);
        m_common = std::make_unique<CommonResources>();
        ASSERT_TRUE(m_common->Loaded());
        // Interface names are looked up in the current resource module, so this must be set before
        // a text is built.
        AfxSetResourceHandle(m_package->Get());
        ASSERT_EQ(CoCreateInstance(CLSID_ErrorManager, nullptr, CLSCTX_INPROC_SERVER, IID_ITLErrorManager,
                                   reinterpret_cast<void**>(&m_manager)),
                  S_OK);
        // Only Hubcore's own handler has been registered, so it is at index 0. The fixture owns
        // this reference and releases it in TearDown.
        ASSERT_EQ(m_manager->GetHandler(0, &m_handler), S_OK);
        m_root_data = std::make_unique<CRouterData>(0);
        ASSERT_EQ(m_root_data->SetRouterName("Edge-9"), S_OK);
        ASSERT_EQ(m_root_data->SetRouterModel("KV-1720"), S_OK);
    }
    void TearDown() override
    {
        m_root_data.reset();
        // TearDown also runs after a SetUp that stopped at a failed assertion, so either pointer
        // may still be null.
        if (m_handler)
            m_handler->Release();
        if (m_manager)
            m_manager->Release();
        // Cleared before m_package is dropped, so that the current resource handle does not
        // outlive the module it names.
        AfxSetResourceHandle(nullptr);
        m_common.reset();
        m_package.reset();
        IsolatedTest::TearDown();
    }
    // An interface of the type, numbered, with two readings of the status (past the first poll).
    CInterface* Interface(INTERFACE_TYPE type, INTERFACE_STATUS status, int readings = 2)
    {
        CInterface* item = nullptr;
        EXPECT_EQ(m_root_data->AddInterface(type, &item), S_OK);
        if (item == nullptr)
            return nullptr;
        // The number fills the %d of the package's name, which gives "Ethernet 0" for an Ethernet
        // link.
        item->SetInterfaceNumber(0);
        // The handler treats an interface with a single reading as still in its first poll and
        // reports nothing. A second reading gets past that, even when it repeats the same status.
        for (int i = 0; i < readings; ++i)
            item->SetInterfaceStatus(status);
        return item;
    }
    LONG Count()
    {
        LONG n = -1;
        EXPECT_EQ(m_manager->get_ErrorCount(&n), S_OK);
        return n;
    }
    std::string Name(LONG kind)
    {
        BSTR name = nullptr;
        // The placeholder matches the last row of the names test, where the kind does not exist.
        if (FAILED(m_handler->GetErrorName(kind, &name)))
            return "<none>";
        std::string text = platform::BstrToUtf8(name);
        SysFreeString(name);
        return text;
    }

    std::unique_ptr<StringModule> m_package;
    std::unique_ptr<CommonResources> m_common;
    ITLErrorManager* m_manager = nullptr;
    ITLErrorHandler* m_handler = nullptr;
    std::unique_ptr<CRouterData> m_root_data;
};

TEST_F(InterfaceHandlerTest, ChoosesTheKindByLinkAndStatus)
{
    struct Case {
        INTERFACE_TYPE type;
        INTERFACE_STATUS status;
        HRESULT result;
        LONG kind;
    };
    // WAN links give kinds 0 to 2 and Ethernet 3 to 5, each in the order down, shut down, up.
    // CSU/DSU and T1 count as WAN, so a T1 link that is up gives 2.
    const Case cases[] = {
        {INTERFACE_SERIAL, INTERFACE_STATUS_DOWN, S_OK, 0},
        {INTERFACE_SERIAL, INTERFACE_STATUS_ADMIN_DOWN, S_OK, 1},
        {INTERFACE_BRI, INTERFACE_STATUS_UP, S_OK, 2},
        {INTERFACE_ETHERNET, INTERFACE_STATUS_DOWN, S_OK, 3},
        {INTERFACE_ETHERNET, INTERFACE_STATUS_ADMIN_DOWN, S_OK, 4},
        {INTERFACE_ETHERNET, INTERFACE_STATUS_UP, S_OK, 5},
        {INTERFACE_CSUDSU, INTERFACE_STATUS_DOWN, S_OK, 0},
        {INTERFACE_T1, INTERFACE_STATUS_UP, S_OK, 2},
        {INTERFACE_LOOPBACK, static_cast<INTERFACE_STATUS>(0), S_FALSE, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.status));
        CInterface* item = Interface(c.type, c.status);
        ASSERT_NE(item, nullptr);
        // Starts as neither a valid kind nor -1, so the last row shows that -1 is written even
        // when the answer is S_FALSE.
        LONG kind = 7;
        EXPECT_EQ(CInterfaceErrorHandler::ChooseErrorKind(item, &kind), c.result);
        EXPECT_EQ(kind, c.kind);
    }
    // A link of no known kind is nothing to the handler, for both messages.
    CInterface* unknown = Interface(INTERFACE_ETHERNET, INTERFACE_STATUS_DOWN);
    // An Ethernet link that is down would be kind 3 and would be logged, so it is the changed type
    // alone that makes the handler decline.
    ASSERT_EQ(unknown->SetType(INTERFACE_UNKNOWN), S_OK);
    EXPECT_EQ(m_manager->HandleMessage(MT_DATA_INTERFACE_STATUS_CHANGED, reinterpret_cast<LPARAM>(unknown)), S_FALSE);
    EXPECT_EQ(m_manager->HandleMessage(MT_DATA_INTERFACE_REPORTED_STATUS_CHANGED, reinterpret_cast<LPARAM>(unknown)),
              S_FALSE);
    EXPECT_EQ(Count(), 0);
}

TEST_F(InterfaceHandlerTest, AStatusChangeIsLoggedWithItsText)
{
    CInterface* lan = Interface(INTERFACE_ETHERNET, INTERFACE_STATUS_ADMIN_DOWN);
    ASSERT_NE(lan, nullptr);
    ASSERT_EQ(m_handler->SetCritical(4, TRUE), S_OK);  // logging only: no mail whatever the mark
    EXPECT_EQ(m_manager->HandleMessage(MT_DATA_INTERFACE_STATUS_CHANGED, reinterpret_cast<LPARAM>(lan)), S_OK);
    ASSERT_EQ(Count(), 1);
    ITLErrorHandler* handler = nullptr;
    DWORD kind = 0;
    BSTR text = nullptr;
    SYSTEMTIME time{};
    DWORD_PTR object = 0;
    ASSERT_EQ(m_manager->GetError(0, &handler, &kind, &text, &time, &object), S_OK);
    EXPECT_EQ(handler, m_handler);
    handler->Release();
    EXPECT_EQ(kind, 4u);
    // Ethernet that is administratively down is kind 4. The name comes from the package string
    // "Ethernet %d" with number 0, and the status is worded as "Shutdown".
    EXPECT_EQ(platform::BstrToUtf8(text), " Interface: Ethernet 0 is Shutdown.");
    SysFreeString(text);
    long id = -1;
    ASSERT_EQ(lan->GetUniqueID(&id), S_OK);
    EXPECT_EQ(object, static_cast<DWORD_PTR>(id));  // the interface's identity, never its address
}

TEST_F(InterfaceHandlerTest, FirstPollOtherMessagesAndNoInterface)
{
    // One reading only, which leaves the interface in its first poll.
    CInterface* wan = Interface(INTERFACE_SERIAL, INTERFACE_STATUS_DOWN, 1);
    ASSERT_NE(wan, nullptr);
    // Set by the first poll after connecting: taken, nothing reported.
    EXPECT_EQ(m_manager->HandleMessage(MT_DATA_INTERFACE_STATUS_CHANGED, reinterpret_cast<LPARAM>(wan)), S_OK);
    EXPECT_EQ(m_manager->HandleMessage(MT_DATA_INTERFACE_REPORTED_STATUS_CHANGED, reinterpret_cast<LPARAM>(wan)), S_OK);
    EXPECT_EQ(Count(), 0);
    // Without an interface the message is declined, not treated as a failure.
    EXPECT_EQ(m_manager->HandleMessage(MT_DATA_INTERFACE_STATUS_CHANGED, 0), S_FALSE);
    EXPECT_EQ(m_manager->HandleMessage(MT_DATA_INTERFACE_TYPE_CHANGED, reinterpret_cast<LPARAM>(wan)), S_FALSE);
    // The null first argument is checked before the missing interface, which alone would have
    // given S_FALSE.
    EXPECT_EQ(m_handler->HandleMessage(nullptr, MT_DATA_INTERFACE_STATUS_CHANGED, 0), E_POINTER);

    // Past the first poll, a reported change of a kind not marked critical mails and logs nothing.
    wan->SetInterfaceStatus(INTERFACE_STATUS_DOWN);
    // A serial link that is down is kind 0, which this test never marks critical. The message is
    // still taken with S_OK.
    EXPECT_EQ(m_manager->HandleMessage(MT_DATA_INTERFACE_REPORTED_STATUS_CHANGED, reinterpret_cast<LPARAM>(wan)), S_OK);
    EXPECT_EQ(Count(), 0);
}

TEST_F(InterfaceHandlerTest, CriticalMarksLiveInTheRegistryStore)
{
    // Starts as TRUE so that the result below is an answer written by the handler: a kind without
    // a stored mark is not critical.
    BOOL critical = TRUE;
    EXPECT_EQ(m_handler->GetCritical(3, &critical), S_OK);
    EXPECT_FALSE(critical);
    EXPECT_EQ(m_handler->SetCritical(3, TRUE), S_OK);
    EXPECT_EQ(m_handler->GetCritical(3, &critical), S_OK);
    EXPECT_TRUE(critical);
    const std::string key = HandlerKey(CLSID_InterfaceErrorHandler) + "\\Critical";
    HKEY marks = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &marks), ERROR_SUCCESS);
    // A mark is a number value named after the kind in decimal: kind 3 is stored as "3" with the
    // value 1.
    DWORD type = 0, value = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueEx(marks, "3", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 1u);

    // Another handler object (another run) sees the mark.
    ITLErrorHandler* other = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_InterfaceErrorHandler, nullptr, CLSCTX_INPROC_SERVER, IID_ITLErrorHandler,
                               reinterpret_cast<void**>(&other)),
              S_OK);
    EXPECT_EQ(other->GetCritical(3, &critical), S_OK);
    EXPECT_TRUE(critical);
    // A null result pointer gives E_UNEXPECTED here, unlike the E_POINTER of
    // StartCustomTroubleshoot.
    EXPECT_EQ(other->GetCritical(3, nullptr), E_UNEXPECTED);
    // Clearing a mark removes its value instead of writing 0, so the query below finds nothing.
    EXPECT_EQ(other->SetCritical(3, FALSE), S_OK);
    other->Release();
    EXPECT_EQ(RegQueryValueEx(marks, "3", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(marks);
    // The mark was cleared through the other object, so this handler must read the store again and
    // not rely on what it saw earlier.
    EXPECT_EQ(m_handler->GetCritical(3, &critical), S_OK);
    EXPECT_FALSE(critical);
}

TEST_F(InterfaceHandlerTest, NamesDescriptionsAndTroubleshootInfo)
{
    struct Case {
        const char* name;
        const char* description;  // null: none
        DWORD flags;
        const char* progress;     // null: none
    };
    const Case cases[] = {
        {" WAN Link Down ", " is down. ", ERROR_FLAG_CUSTOM_TROUBLESHOOT, "Testing WAN connection, please wait."},
        {" WAN link shutdown. ", " Connection administratively down. ", ERROR_FLAG_DESCRIPTION, nullptr},
        {" WAN link up. ", " is up. ", ERROR_FLAG_CUSTOM_TROUBLESHOOT, "Testing WAN connection, please wait."},
        {" LAN link down. ", " is down.", ERROR_FLAG_CUSTOM_TROUBLESHOOT, "Testing LAN connection, please wait."},
        {" LAN link shutdown. ", " Connection administratively down. ", ERROR_FLAG_DESCRIPTION, nullptr},
        {" LAN link up. ", " is up. ", ERROR_FLAG_CUSTOM_TROUBLESHOOT, "Testing LAN connection, please wait."},
        {"<none>", nullptr, 0, nullptr},
    };
    // Kinds 0 to 5 exist and 6 is the first past the end: it has no name or description, yet
    // GetErrorFlags still succeeds with 0.
    for (LONG i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_EQ(Name(i), c.name);
        // A non-null marker, not a real string: the calls below depend on GetErrorDescription
        // replacing it, with null when it answers S_FALSE.
        BSTR text = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(m_handler->GetErrorDescription(i, &text), c.description ? S_OK : S_FALSE);
        EXPECT_EQ(platform::BstrToUtf8(text), c.description ? c.description : "");
        SysFreeString(text);
        DWORD flags = 9;
        EXPECT_EQ(m_handler->GetErrorFlags(i, &flags), S_OK);
        EXPECT_EQ(flags, c.flags);
        // The 180 seconds come only with a progress text. The two shutdown kinds, 1 and 4, have
        // none, so they answer S_FALSE and the 9 must become 0.
        DWORD seconds = 9;
        text = nullptr;
        EXPECT_EQ(m_handler->GetCustomTroubleshootInfo(i, &text, &seconds), c.progress ? S_OK : S_FALSE);
        EXPECT_EQ(platform::BstrToUtf8(text), c.progress ? c.progress : "");
        EXPECT_EQ(seconds, c.progress ? 180u : 0u);
        SysFreeString(text);
    }
    BSTR name = nullptr;
    EXPECT_EQ(m_handler->GetErrorName(6, &name), E_INVALIDARG);
    // This handler has no name of its own; S_FALSE with a null string is its regular answer, not
    // an error.
    EXPECT_EQ(m_handler->get_Name(&name), S_FALSE);
    EXPECT_EQ(name, nullptr);
    LONG count = 0;
    EXPECT_EQ(m_handler->get_ErrorCount(&count), S_OK);
    EXPECT_EQ(count, 6);

    // No troubleshoot has run: no help topic; without a model none can be started.
    BSTR file = nullptr;
    // Both start at 7, so the zero expected in handle below must have been written by the call.
    DWORD topic = 7, handle = 7;
    EXPECT_EQ(m_handler->GetHelpTopic(15022, &file, &topic), S_FALSE);
    EXPECT_EQ(file, nullptr);
    // Kind 0 does offer a custom troubleshoot, as its flags show, so S_FALSE comes from the absent
    // model and not from the kind.
    EXPECT_EQ(m_handler->StartCustomTroubleshoot(0, &handle), S_FALSE);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(m_handler->StartCustomTroubleshoot(0, nullptr), E_POINTER);
}

}  // namespace
