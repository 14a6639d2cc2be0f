// The model's error manager with Hubcore's interface handler on a router of the simulator: a
// reported WAN link down marked critical goes out as mail through the model to the SMTP sink,
// and the troubleshoot request tests the interface through the model and names the help topic
// for what the test found.
#include "Cmdengine/QorvMessages.h"
#include "Devstore/DataMessages.h"
#include "Devstore/Interface.h"
#include "Hubcore/ITLErrorHandler.h"
#include "Hubcore/ITLErrorManager.h"
#include "Platform/Bstr.h"
#include "Testing/SmtpSink.h"

#include "ModelSessionSupport.h"
#include "ServerTestSupport.h"

#include <string>

namespace {

using hubcore_test::SessionTest;

// The fixture ties the error manager, its one handler and the simulated router together. The tests
// change or test an interface and follow the result through the handler to the mail, the log or
// the help topic.
class ModelErrorsTest : public SessionTest {
protected:
    ModelErrorsTest()
    {
        // The three lines differ on purpose: Serial0 is up, Serial1 has its protocol down, and the
        // help topic depends on that.
        m_profile.interfaces = {{"Ethernet0", "QUICC Ethernet", "up", "up", "10.0.0.1", "255.255.255.0"},
                                {"Serial0", "Low-speed serial(sync/async)", "up", "up", "", ""},
                                {"Serial1", "Low-speed serial(sync/async)", "up", "down", "", ""}};
    }
    // Hubcore registered, so that the model's error manager loads the interface handler; the
    // package's interface names and the common texts.
    void BeforeModel() override
    {
        // Has to happen before the model exists, because the model's error manager loads the
        // handlers that are registered by then.
        ASSERT_EQ(hub_test::RunRegistration(hub_test::HubcorePath(), "DllRegisterServer"), S_OK);
        m_package = std::make_unique<hub_test::StringModule>(m_root + "/package.so", hub_test::kPackageStrings);
        m_common = std::make_unique<hub_test::CommonResources>();
        ASSERT_TRUE(m_common->Loaded());
        // A setting for the whole process, so TearDown has to clear it again.
        AfxSetResourceHandle(m_package->Get());
    }
    void SetUp() override
    {
        SessionTest::SetUp();
        ASSERT_EQ(model->get_ErrorManager(&m_manager), S_OK);
        LONG handlers = 0;
        ASSERT_EQ(m_manager->get_HandlerCount(&handlers), S_OK);
        // Exactly one handler, which is why index 0 below is sure to be the interface handler.
        ASSERT_EQ(handlers, 1);
        ASSERT_EQ(m_manager->GetHandler(0, &m_handler), S_OK);
        UseRouter();
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT in SetUp failed, so either pointer may still be null.
        if (m_handler)
            m_handler->Release();
        if (m_manager)
            m_manager->Release();
        model.reset();
        // Cleared before the module it points to is unloaded in the lines below.
        AfxSetResourceHandle(nullptr);
        m_common.reset();
        m_package.reset();
        SessionTest::TearDown();
    }
    CInterface* Interface(INTERFACE_TYPE type, int number)
    {
        CInterface* item = nullptr;
        // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT;
        // callers check for null themselves.
        EXPECT_EQ(data->GetInterface(&item, type, number, -1), S_OK);
        return item;
    }

    std::unique_ptr<hub_test::StringModule> m_package;
    std::unique_ptr<hub_test::CommonResources> m_common;
    ITLErrorManager* m_manager = nullptr;
    ITLErrorHandler* m_handler = nullptr;
};

TEST_F(ModelErrorsTest, AReportedWanLinkDownMarkedCriticalIsMailed)
{
    testpeers::SmtpSink sink;
    // The sink has to exist first, as it chooses the port that the mail settings need.
    UseMail(sink.Port());
    Open();
    // Kind 0 is the link that went down, the same kind the logged error carries below.
    ASSERT_EQ(m_handler->SetCritical(0, TRUE), S_OK);
    CInterface* serial = Interface(INTERFACE_SERIAL, 0);
    ASSERT_NE(serial, nullptr);
    char routerModel[64] = "";
    ASSERT_EQ(data->GetRouterModel(routerModel, sizeof routerModel), S_OK);
    LONG logged = 0;
    // The count before the change is also the index of the next entry: with 2 errors logged, the
    // new one is number 2 and the count becomes 3.
    ASSERT_EQ(m_manager->get_ErrorCount(&logged), S_OK);

    // Two polls find the line up, the next one down: the report of the change is mailed, the
    // change of status itself is logged.
    serial->SetInterfaceStatus(INTERFACE_STATUS_UP);
    serial->SetInterfaceStatus(INTERFACE_STATUS_UP);
    serial->SetInterfaceStatus(INTERFACE_STATUS_DOWN);
    ASSERT_TRUE(m_bus->Has(MT_DATA_INTERFACE_REPORTED_STATUS_CHANGED, reinterpret_cast<LPARAM>(serial)));
    // The mail goes out on its own, so the test waits for the sink to finish a session before it
    // reads the mails.
    ASSERT_TRUE(sink.WaitForSessions(1));
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, std::vector<std::string>{"admin@lan.test"});
    EXPECT_NE(mails[0].wire.find(" WAN Link Down "), std::string::npos) << mails[0].wire;
    for (const std::string& line : {std::string(" Interface: Serial 0\r\n"), std::string(" Router Name: Branch\r\n"),
                                    " Router Model: " + std::string(routerModel) + "\r\n",
                                    std::string(" IP Address: 127.0.0.1")})
        EXPECT_NE(mails[0].data.find(line), std::string::npos) << line << "\n" << mails[0].data;

    LONG now = 0;
    ASSERT_EQ(m_manager->get_ErrorCount(&now), S_OK);
    ASSERT_EQ(now, logged + 1);
    ITLErrorHandler* by = nullptr;
    // Starts at 9, so the 0 expected below has to be written by GetError.
    DWORD kind = 9;
    BSTR text = nullptr;
    SYSTEMTIME time{};
    DWORD_PTR object = 0;
    ASSERT_EQ(m_manager->GetError(logged, &by, &kind, &text, &time, &object), S_OK);
    by->Release();
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(platform::BstrToUtf8(text), " Interface: Serial 0 is Down.");
    SysFreeString(text);
    EXPECT_TRUE(m_bus->Has(MT_MODEL_ERROR_LOGGED, 0));
}

TEST_F(ModelErrorsTest, TheTroubleshootRequestTestsTheInterfaceAndNamesItsHelpTopic)
{
    Open();
    // The case with the refused login stands last, because the simulator goes on refusing
    // afterwards.
    const struct {
        const char* what;
        INTERFACE_TYPE type;
        int number;
        bool refuseLogin;
        DWORD message;  // how the test ended
        DWORD topic;
    } cases[] = {
        {"a LAN that is up", INTERFACE_ETHERNET, 0, false, MT_QORV_TEST_INTERFACE_SUCCESS, 10155},
        {"a WAN line whose protocol is down", INTERFACE_SERIAL, 1, false, MT_QORV_TEST_INTERFACE_SUCCESS, 10160},
        {"a router that no longer lets the session in", INTERFACE_SERIAL, 0, true, MT_QORV_TEST_INTERFACE_FAIL, 10165},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.refuseLogin) {
            m_sim->SetRefusePassword(true);
            m_sim->DropLinks();
            // The loss of the session has to be noticed before the troubleshooting starts, so that
            // it does not fall into the new request.
            ASSERT_TRUE(m_bus->WaitFor(MT_MODEL_ROUTER_NOT_CONNECTED, static_cast<LPARAM>(NCR_CONNECT_FAILED)));
        }
        CInterface* item = Interface(c.type, c.number);
        ASSERT_NE(item, nullptr);
        long id = -1;
        // The handler is given the interface's ID and not its address; it finds the interface
        // through the model.
        ASSERT_EQ(item->GetUniqueID(&id), S_OK);
        DWORD handle = 0xFFFF;
        ASSERT_EQ(m_handler->StartCustomTroubleshoot(static_cast<DWORD_PTR>(id), &handle), S_OK);
        ASSERT_TRUE(m_bus->WaitFor(MT_MODEL_REQUEST_COMPLETE, static_cast<LPARAM>(handle)));
        EXPECT_TRUE(m_bus->Has(c.message, reinterpret_cast<LPARAM>(item)));

        BSTR file = nullptr;
        DWORD topic = 0;
        // The message alone does not decide the topic: the first two cases both end in success,
        // yet the LAN gives 10155 and the line with its protocol down 10160.
        ASSERT_EQ(m_handler->GetHelpTopic(c.message, &file, &topic), S_OK);
        EXPECT_EQ(topic, c.topic);
        EXPECT_EQ(platform::BstrToUtf8(file), "HeronAll_RTF.rtf");
        SysFreeString(file);
    }
    // An interface the model does not know starts nothing.
    DWORD handle = 7;
    // An unknown ID is answered with S_FALSE, and the handle is set from 7 to 0 so that no caller
    // waits for a request that was never started.
    EXPECT_EQ(m_handler->StartCustomTroubleshoot(0x7FFFFFF, &handle), S_FALSE);
    EXPECT_EQ(handle, 0u);
}

} // namespace
