// The model's request operations: what they check before queueing, refused requests, the
// keep-current loop, the template parser, the file configuration request and the mail.
#include "Cmdengine/CommandTarget.h"
#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Hubcore/RequestBodies.h"
#include "Hubcore/TemplateFileParser.h"
#include "Platform/Bstr.h"
#include "Platform/Clock.h"
#include "Testing/SmtpSink.h"

#include "HubcoreTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using hubcore_test::kHangGuard;
using hubcore_test::ModelEnvironment;

// These tests start the model's request operations and check each outcome in up to three places:
// the HRESULT of the call, the handle it may fill in, and the completion messages that reach the
// test bus from the workers. The fixture builds a new model for each test, so the first accepted
// request takes handle 0, which some tests rely on when an operation gives no handle back. LoopRun
// drives the keep-current loop without a model, on a clock the test moves by hand. MailTest adds a
// local SMTP sink that receives what the mail requests send.
class RequestsTest : public ModelEnvironment {
protected:
    void SetUp() override
    {
        // The base comes first because the model is built on the message group it sets up. The
        // null last argument makes the model use router data of its own, and GetRouterData lends
        // that object to the tests.
        ModelEnvironment::SetUp();
        model = std::make_unique<CModel>(m_group, 11, 2, 9, nullptr);
        model->GetRouterData(&data);
    }
    void TearDown() override
    {
        // The model goes while the environment is still standing, since it was built on that
        // environment's group. After this line the data pointer must not be used.
        model.reset();
        ModelEnvironment::TearDown();
    }
    // Waits for the request's end and answers its result.
    LONG Finish(DWORD handle)
    {
        // The completion message carries the handle in its LPARAM, so this waits for one
        // particular request. Reading the result earlier would give E_PENDING. EXPECT is used
        // because GoogleTest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(m_bus->WaitFor(MT_MODEL_REQUEST_COMPLETE, static_cast<LPARAM>(handle)));
        LONG result = 0;
        EXPECT_EQ(model->GetRequestResult(handle, &result), S_OK);
        return result;
    }

    std::unique_ptr<CModel> model;
    CRouterData* data = nullptr;
};

TEST_F(RequestsTest, AMissingObjectQueuesNothing)
{
    // A marker value: a refused call must leave the caller's handle as it was, which is checked
    // after the loop.
    DWORD handle = 0xABCD;
    // The calls are wrapped in lambdas so that one loop can run them all. In the case without a
    // handle the interface pointer is the address 1, which is no object, so the null handle has to
    // be refused before the interface is touched.
    const std::pair<const char*, std::function<HRESULT()>> cases[] = {
        {"TestConnection", [&] { return model->TestConnection(nullptr, &handle); }},
        {"TestInterface", [&] { return model->TestInterface(nullptr, &handle); }},
        {"ConfigureInterface", [&] { return model->ConfigureInterface(nullptr); }},
        {"ShutdownInterface", [&] { return model->ShutdownInterface(nullptr); }},
        {"StartupInterface", [&] { return model->StartupInterface(nullptr); }},
        {"KeepInterfaceCurrent", [&] { return model->KeepInterfaceCurrent(&handle, nullptr, 0, 1000); }},
        {"KeepInterfaceCurrent without handle",
         [&] { return model->KeepInterfaceCurrent(nullptr, reinterpret_cast<CInterface*>(1), 0, 1000); }},
        {"TestService", [&] { return model->TestService(nullptr); }},
        {"ConfigureService", [&] { return model->ConfigureService(nullptr); }},
        {"CheckIfServiceCurrent", [&] { return model->CheckIfServiceCurrent(nullptr); }},
        {"KeepServiceCurrent", [&] { return model->KeepServiceCurrent(&handle, nullptr, 0, 1000); }},
        {"ConfigureLine", [&] { return model->ConfigureLine(nullptr); }},
        {"KeepRouterCurrent", [&] { return model->KeepRouterCurrent(nullptr, 0, 1000); }},
        {"SaveToQorvConfigFile", [&] { return model->SaveToQorvConfigFile(nullptr); }},
        {"SendMail", [&] { return model->SendMail(nullptr, "s", "b"); }},
    };
    for (const auto& [name, call] : cases)
        EXPECT_EQ(call(), E_POINTER) << name;
    EXPECT_EQ(handle, 0xABCDu);
    EXPECT_EQ(model->GetOutstandingRequests(), 0);
    // Nothing was queued, so even handle 0 stands for no request, and asking about it is an error
    // rather than "not complete".
    BOOL done = 0;
    EXPECT_EQ(model->IsRequestComplete(0, &done), E_UNEXPECTED);
}

TEST_F(RequestsTest, EveryOperationRunsAsARequestAndEnds)
{
    // Without a command target every session operation ends at once with its own answer.
    CInterface* item = nullptr;
    // Real objects are needed here, because a null one would be refused with E_POINTER and never
    // become a request.
    ASSERT_EQ(data->AddInterface(INTERFACE_ETHERNET, &item), S_OK);
    CService* service = nullptr;
    ASSERT_EQ(data->AddSupportedService(SERVICE_DHCPSERVER), S_OK);
    ASSERT_EQ(data->AddService(SERVICE_DHCPSERVER, &service), S_OK);
    ASSERT_EQ(data->AddLines(), S_OK);
    CLine* line = nullptr;
    ASSERT_EQ(data->GetLine(0, &line), S_OK);
    DWORD handle = 0;
    // The keep-current entries pass repeat 1 and a pause of 0, so they make one call and end by
    // themselves. With repeat 0 they would run until cancelled and the wait below would fail.
    const std::pair<const char*, std::function<HRESULT()>> cases[] = {
        {"DiscoverNewDevice", [&] { return model->DiscoverNewDevice(); }},
        {"Connect", [&] { return model->Connect(); }},
        {"EstablishConnection", [&] { return model->EstablishConnection(); }},
        {"Disconnect", [&] { return model->Disconnect(); }},
        {"Login", [&] { return model->Login(); }},
        {"Logout", [&] { return model->Logout(); }},
        {"QueryHardware", [&] { return model->QueryHardware(); }},
        {"QueryVersion", [&] { return model->QueryVersion(); }},
        {"ReloadRouter", [&] { return model->ReloadRouter(); }},
        {"EraseConfig", [&] { return model->EraseConfig(); }},
        {"SearchForSupportedServices", [&] { return model->SearchForSupportedServices(); }},
        {"TestInterface", [&] { return model->TestInterface(item, &handle); }},
        {"ConfigureInterface", [&] { return model->ConfigureInterface(item); }},
        {"ShutdownInterface", [&] { return model->ShutdownInterface(item); }},
        {"StartupInterface", [&] { return model->StartupInterface(item); }},
        {"KeepInterfaceCurrent", [&] { return model->KeepInterfaceCurrent(&handle, item, 1, 0); }},
        {"TestService", [&] { return model->TestService(service); }},
        {"ConfigureService", [&] { return model->ConfigureService(service); }},
        {"CheckIfServiceCurrent", [&] { return model->CheckIfServiceCurrent(service); }},
        {"KeepServiceCurrent", [&] { return model->KeepServiceCurrent(&handle, service, 1, 0); }},
        {"ConfigureLine", [&] { return model->ConfigureLine(line); }},
        {"KeepRouterCurrent", [&] { return model->KeepRouterCurrent(&handle, 1, 0); }},
        {"ConfigureRouter", [&] { return model->ConfigureRouter(); }},
        {"FindNeighborhood", [&] { return model->FindNeighborhood(); }},
    };
    size_t ended = 0;
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(), E_PENDING);
        // The bus is not cleared between cases, so the expected count grows by one each time:
        // TestInterface is the twelfth entry and waits for the twelfth completion. Waiting here
        // also means that one request has ended before the next is started.
        EXPECT_TRUE(m_bus->WaitCount(MT_MODEL_REQUEST_COMPLETE, ++ended));
    }
    EXPECT_EQ(model->GetOutstandingRequests(), 0);
}

TEST_F(RequestsTest, RefusedRequestsFreeTheirRecordsAndTargets)
{
    // Every worker held by a keep-current loop that runs until cancelled.
    std::vector<DWORD> handles(MAX_REQUEST_THREADS);
    for (DWORD& h : handles)
        ASSERT_EQ(model->KeepRouterCurrent(&h, 0, 60000), E_PENDING);
    DWORD handle = 0xABCD;
    EXPECT_EQ(model->KeepRouterCurrent(&handle, 0, 60000), E_FAIL);
    // The address 1 can stand in for an interface because the request is refused for want of a
    // free worker before anything would read through the pointer.
    EXPECT_EQ(model->KeepInterfaceCurrent(&handle, reinterpret_cast<CInterface*>(1), 0, 60000), E_FAIL);
    EXPECT_EQ(model->SaveToQorvConfigFile(Path("refused.qorv").c_str()), E_FAIL);
    EXPECT_EQ(model->SendMail("a@b.test", "s", "b"), E_FAIL);
    EXPECT_EQ(handle, 0xABCDu);
    EXPECT_EQ(model->GetOutstandingRequests(), MAX_REQUEST_THREADS);

    // While a cancel of all requests is pending, no router request is queued; a mail (the
    // report of a lost session) still goes. The ends are held back until the checks are done,
    // so the cancel cannot finish before them.
    std::atomic<bool> release{false};
    m_bus->React([&](DWORD message, LPARAM) {
        while (message == MT_MODEL_REQUEST_COMPLETE && !release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // FALSE makes the cancel return without waiting for the requests to end. A waiting cancel
    // would block here, because the handler above holds the ends back until release is set further
    // down.
    EXPECT_EQ(model->CancelAllRequests(FALSE), S_OK);
    // The answer tells the two refusals apart: E_FAIL above meant that no worker was free,
    // E_UNEXPECTED means that a cancel of all requests is still pending.
    EXPECT_EQ(model->KeepRouterCurrent(&handle, 0, 60000), E_UNEXPECTED);
    release = true;
    ASSERT_TRUE(m_bus->WaitCount(MT_MODEL_ALL_REQUESTS_COMPLETE, 1));
    // One completion for each accepted loop and none for the refused calls.
    EXPECT_EQ(m_bus->Count(MT_MODEL_REQUEST_COMPLETE), static_cast<size_t>(MAX_REQUEST_THREADS));
}

// ---- the keep-current loop ----

struct LoopRun {
    CAsyncObject request{1, nullptr, nullptr, 0};
    std::atomic<int> calls{0};
    // Declared last so that it is destroyed first: the destructor of a future from std::async
    // blocks until its thread has finished, and that thread still uses request and calls.
    std::future<HRESULT> result;
    void Start(int repeat, DWORD waitMs, HRESULT answer)
    {
        result = std::async(std::launch::async, [this, repeat, waitMs, answer] {
            return RunKeepCurrent(&request, KEEP_CURRENT_PARAM{nullptr, repeat, waitMs}, [this, answer] {
                ++calls;
                return answer;
            });
        });
    }
};

TEST(KeepCurrentLoop, CallsAfterEachPauseUntilDoneOrCancelled)
{
    // The loop's pauses follow this clock, which moves only when the test advances it. It is
    // installed before the first loop starts and outlives the LoopRun objects declared below it.
    auto clock = std::make_shared<platform::ManualClock>();
    platform::ScopedClock use(clock);

    LoopRun once;
    once.Start(1, 5000, static_cast<HRESULT>(0x00040003));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(once.calls, 0);  // still in its pause
    // The clock is advanced again and again because the loop's thread may begin its pause only
    // after an earlier step, and would then need another one to come out of it.
    while (once.result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        clock->Advance(5000);
    EXPECT_EQ(once.calls, 1);
    EXPECT_EQ(once.result.get(), static_cast<HRESULT>(0x00040003));  // the last call's answer

    LoopRun three;
    // A pause of 0 needs no clock step. The callback fails each time, yet three calls are made: a
    // failed call does not end the loop early, and its code comes back only as the last answer.
    three.Start(3, 0, E_FAIL);
    ASSERT_EQ(three.result.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_EQ(three.calls, 3);
    EXPECT_EQ(three.result.get(), E_FAIL);

    // Repeat 0: until cancelled; the cancel ends the pause at once.
    LoopRun forever;
    forever.Start(0, 5000, S_OK);
    const auto guard = std::chrono::steady_clock::now() + kHangGuard;
    while (forever.calls < 4 && std::chrono::steady_clock::now() < guard) {
        clock->Advance(5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(forever.calls, 4);
    // The clock is not advanced after this point, so the cancel alone has to end the 5000 ms
    // pause.
    forever.request.Shutdown();
    ASSERT_EQ(forever.result.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_EQ(forever.result.get(), S_OK);

    LoopRun stopped;
    // The abort is set before the loop starts, so its first check already stops it. The callback
    // would answer E_FAIL, so S_OK at the end confirms that it did not run.
    stopped.request.SetAbort();
    stopped.Start(2, 5000, E_FAIL);
    ASSERT_EQ(stopped.result.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_EQ(stopped.calls, 0);
    EXPECT_EQ(stopped.result.get(), S_OK);  // no call made
}

// ---- template, file configuration, mail ----

TEST_F(RequestsTest, TheTemplateParserIsKeptForTheNextConfiguration)
{
    // Starting from a non-null value shows that a failed GetTFP clears the caller's pointer.
    CTemplateFileParser* parser = reinterpret_cast<CTemplateFileParser*>(1);
    EXPECT_EQ(model->GetTFP(&parser), E_UNEXPECTED);
    EXPECT_EQ(parser, nullptr);
    EXPECT_EQ(model->GetTFP(nullptr), E_POINTER);
    CTemplateFileParser chosen;  // no output file named yet
    EXPECT_EQ(model->SetTFP(&chosen), S_OK);
    EXPECT_EQ(model->GetTFP(&parser), S_OK);
    EXPECT_EQ(parser, &chosen);

    // The configuration goes the template's way: without an output file it cannot be sent.
    ASSERT_EQ(model->ConfigureRouter(), E_PENDING);
    // ConfigureRouter gives no handle back. As the first request of this model it has handle 0.
    EXPECT_EQ(Finish(0), E_FAIL);

    // The model holds the address of the local parser, so it is taken back before that object goes
    // out of scope; the model itself lives on until TearDown.
    EXPECT_EQ(model->SetTFP(nullptr), S_OK);
    EXPECT_EQ(model->GetTFP(&parser), E_UNEXPECTED);
}

TEST_F(RequestsTest, AConfigurationFileRequestUsesItsOwnTargetAndGivesNoHandle)
{
    RTR_INFO info;
    std::strcpy(info.szRouterName, "Branch-1");
    info.dwConnectionType = CONNECTION_C_TELNET;
    AddPackage("Wren Router", "WN-H 12");
    info.pPackage = Package("Wren Router");
    ASSERT_EQ(model->NewRouter(&info, FALSE), S_OK);

    EXPECT_EQ(model->SaveToQorvConfigFile(Path("branch.qorv").c_str()), E_PENDING);
    ASSERT_TRUE(m_bus->WaitCount(MT_MODEL_REQUEST_COMPLETE, 1));
    DWORD type = 0;
    EXPECT_EQ(model->GetDeviceType(&type), S_OK);
    EXPECT_EQ(type, DEVICE_TYPE_ROUTER);  // the model's own target is untouched
}

class MailTest : public RequestsTest {
protected:
    void Settings(DWORD useMail) { UseMail(sink.Port(), useMail); }
    // A fixture member is destroyed after TearDown, so the sink outlasts the model and its mail
    // requests.
    testpeers::SmtpSink sink;
};

TEST_F(MailTest, AMailRequestDeliversTheWholeTexts)
{
    Settings(1);
    std::string body;
    // The ten lines with a one-digit step have 39 characters and the other thirty have 40, which
    // gives 10 * 39 + 30 * 40 = 1590. Finding "at step 39." in the received data then shows that
    // the end of a long body arrived too.
    for (int i = 0; i < 40; ++i)
        body += "Interface Serial0 went down at step " + std::to_string(i) + ".\n";
    ASSERT_GT(body.size(), 1000u);
    ITLModel* face = model->GetModel();
    BSTR from = platform::AllocBstrFromUtf8("monitor@pc.test");
    BSTR subject = platform::AllocBstrFromUtf8("Kritischer Fehler: Übertragung");
    BSTR text = platform::AllocBstrFromUtf8(body);
    EXPECT_EQ(face->SendMail(from, subject, text), E_PENDING);
    // The strings are freed while the request may still be waiting for its worker, so the mail
    // arrives whole only if the request keeps texts of its own.
    SysFreeString(from);
    SysFreeString(subject);
    SysFreeString(text);
    face->Release();
    ASSERT_TRUE(m_bus->WaitCount(MT_MODEL_REQUEST_COMPLETE, 1));
    ASSERT_TRUE(sink.WaitForSessions(1));
    const auto mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].from, "monitor@pc.test");
    EXPECT_NE(mails[0].wire.find("Kritischer Fehler: Übertragung"), std::string::npos);
    EXPECT_NE(mails[0].data.find("at step 39."), std::string::npos);

    EXPECT_EQ(model->SendMail("monitor@pc.test", "Second", "Line down"), E_PENDING);
    ASSERT_TRUE(m_bus->WaitCount(MT_MODEL_REQUEST_COMPLETE, 2));
    ASSERT_TRUE(sink.WaitForSessions(2));
    EXPECT_EQ(sink.Mails().size(), 2u);
}

// A lost session cancels every request; the critical mail that reports it is reported during
// that cancel and still goes out, and the cancel then finishes.
TEST_F(MailTest, AMailSentWhileACancelOfAllRequestsIsPendingGoesOut)
{
    Settings(1);
    DWORD reading = 0;
    ASSERT_EQ(model->KeepRouterCurrent(&reading, 0, 60000), E_PENDING);
    auto release = std::make_shared<std::atomic<bool>>(false);  // read by ends after the test too
    m_bus->React([release](DWORD message, LPARAM) {
        while (message == MT_MODEL_REQUEST_COMPLETE && !*release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_EQ(model->CancelAllRequests(FALSE), S_OK);
    EXPECT_EQ(model->SendMail("monitor@pc.test", "Router Unreachable", "Router Name: Branch"), E_PENDING);
    // The outcome is stored and asserted only after release is set. An ASSERT at this point could
    // leave the test with the completions still held back, and the model could not finish its
    // requests in TearDown.
    const bool mailed = sink.WaitForSessions(1);
    *release = true;
    ASSERT_TRUE(mailed);
    ASSERT_EQ(sink.Mails().size(), 1u);
    EXPECT_NE(sink.Mails()[0].wire.find("Router Unreachable"), std::string::npos);
    ASSERT_TRUE(m_bus->WaitCount(MT_MODEL_ALL_REQUESTS_COMPLETE, 1));
    EXPECT_EQ(model->GetOutstandingRequests(), 0);
    DWORD again = 0;
    EXPECT_EQ(model->KeepRouterCurrent(&again, 1, 0), E_PENDING);  // the cancel has finished
}

TEST_F(MailTest, AMailThatIsSwitchedOffStillEndsTheRequest)
{
    Settings(0);
    EXPECT_EQ(model->SendMail("monitor@pc.test", "S", "B"), E_PENDING);
    ASSERT_TRUE(m_bus->WaitCount(MT_MODEL_REQUEST_COMPLETE, 1));
    // Starting from -1 makes sure that the S_OK checked below was written by the call.
    LONG result = -1;
    EXPECT_EQ(model->GetRequestResult(0, &result), S_OK);
    EXPECT_EQ(result, S_OK);
    EXPECT_TRUE(sink.Mails().empty());
}

} // namespace
