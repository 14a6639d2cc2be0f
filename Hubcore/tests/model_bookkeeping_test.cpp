// The model's reactions on the bus: the connected router recorded (5004), the setup's
// bookkeeping (15016), cancels on a lost session (15035) except during a reload, the wizard's
// question (20503), and the line-lost callback.
#include "Cmdengine/QorvMessages.h"
#include "Linkwire/Router.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/RouterNeighborhood.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"

#include "HubcoreTestSupport.h"
#include "ServerTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using hubcore_test::ModelEnvironment;

// The fixture builds a model around one telnet router and opens no real session: SetUp writes into
// the current connection what a session would have left there. Each test then sends the message
// under test to the model's group and looks at the registry, the working directory or the recorded
// bus.
class BookkeepingTest : public ModelEnvironment {
protected:
    void SetUp() override
    {
        ModelEnvironment::SetUp();
        // The second argument lists router models. A neighbour's model is looked up in these
        // lists, so "WN-T" leads to "Heron Router", while a model in neither list has no package.
        AddPackage("Wren Router", "WN-H 12,1600");
        AddPackage("Heron Router", "WN-T");
        model = std::make_unique<CModel>(m_group, 11, 2, 9, nullptr);
        RTR_INFO info;
        std::strcpy(info.szRouterName, "Branch-1");
        std::strcpy(info.szIPAddress, "10.0.0.1");
        info.dwConnectionType = CONNECTION_C_TELNET;
        info.nCOMPortNumber = 0;
        info.nTelnetPortNumber = 23;
        info.pPackage = Package("Wren Router");
        ASSERT_EQ(model->NewRouter(&info, FALSE), S_OK);
        model->GetRouterData(&data);
        // Both pointers are borrowed from the model and are good only as long as it lives.
        data->GetCurrentConnection(&cc);
        // What an opened session leaves in the model.
        cc->SetCurrentIPAddress("10.0.0.1");
        cc->SetCurrentConnectionType(CONNECTION_C_TELNET);
    }
    void TearDown() override
    {
        // The model goes before the environment it was built on, because it still uses the base's
        // message group.
        model.reset();
        ModelEnvironment::TearDown();
    }
    // The tests check the registry right after this call, so they count on the handlers having run
    // by the time it returns.
    void Send(DWORD message, LPARAM param = 0)
    {
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, message, param, m_group);
    }
    // A router recorded earlier with that "User" value.
    void Record(const char* name, DWORD user)
    {
        // Zeroed first, so that the fields not set below hold zero and not stack contents.
        _ROUTER_INFO r{};
        r.cbSize = sizeof r;
        std::strcpy(r.szName, name);
        std::strcpy(r.szAddress, "10.1.1.1");
        r.dwConnect = CONNECTION_C_TELNET;
        r.dwTelnetPort = 23;
        // This value decides what a later configuration does with the record: 0 lets it be
        // removed, 1 keeps it.
        r.dwUser = user;
        r.pPackage = Package("Wren Router");
        // A failed ASSERT here leaves only this helper; the calling test would go on without the
        // record.
        ASSERT_EQ(Host()->SaveRouter(&r, TRUE), S_OK);
    }

    std::unique_ptr<CModel> model;
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
};

TEST_F(BookkeepingTest, AConnectedRouterIsRecordedOnTheHost)
{
    // Both ports differ from the 0 and 23 given to NewRouter, so finding 3 and 2323 in the record
    // proves that they come from the current connection.
    cc->set_COMPortNumber(3);
    cc->set_TelnetPortNumber(2323);
    Send(MT_MODEL_ROUTER_CONNECTED);
    const std::string key = RouterKey("Branch-1");
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, key));
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "Address"), "10.0.0.1");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key, "Package"), "Wren Router");
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, key, "Connect"), static_cast<DWORD>(CONNECTION_C_TELNET));
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, key, "CP"), 3u);
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, key, "TP"), 2323u);
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, key, "User"), 0u);
    // The last address is kept once under the product key, not under the router's own key.
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, hubcore_test::kProductKey, "LastConfiguredIPAddress"), "10.0.0.1");
}

TEST_F(BookkeepingTest, ANotConnectedSessionIsRecordedAsConsole)
{
    // Replaces the telnet type from SetUp. A record needs a way to connect next time, so "not
    // connected" is stored as console.
    cc->SetCurrentConnectionType(CONNECTION_C_NOT_CONNECTED);
    EXPECT_EQ(model->SaveRouterInfo(), S_OK);
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, RouterKey("Branch-1"), "Connect"), static_cast<DWORD>(CONNECTION_C_CONSOLE));
}

TEST_F(BookkeepingTest, NothingIsRecordedWhenSwitchedOffOrForAFile)
{
    EXPECT_EQ(model->SaveNewRouterInfo(FALSE), S_OK);
    // S_FALSE says that recording is switched off. The same switch also stops the recording that
    // the connected message would start, as the next two lines check.
    EXPECT_EQ(model->SaveRouterInfo(), S_FALSE);
    Send(MT_MODEL_ROUTER_CONNECTED);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, RouterKey("Branch-1")));

    model->SaveNewRouterInfo(TRUE);
    cc->SetDesiredConnectionType(CONNECTION_C_FILE);
    // With a file as the desired target the call still returns S_OK but writes no key, so S_OK
    // alone does not prove that a record exists.
    EXPECT_EQ(model->SaveRouterInfo(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, RouterKey("Branch-1")));
}

TEST_F(BookkeepingTest, AConfiguredRouterSavesItsFileAndTheHostsRecords)
{
    // Connected under its old name, renamed during setup.
    ASSERT_EQ(data->SetRouterName("Old-Name"), S_OK);
    // The record is made under the name the router has now. The model has to remember that name,
    // since after the rename below it is the only way to find the outdated key.
    Send(MT_MODEL_ROUTER_CONNECTED);
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, RouterKey("Old-Name")));
    ASSERT_EQ(data->SetRouterName("Branch-1"), S_OK);
    // Two earlier records that differ only in name and "User" value, to show which of them the
    // clean-up removes.
    Record("Stale", 0);
    Record("Mine", 1);

    CInterface* bri = nullptr;
    // The cost control settings below are recorded only when the router has a basic rate
    // interface.
    ASSERT_EQ(data->AddInterface(INTERFACE_BRI, &bri), S_OK);
    CKVTSettings* settings = nullptr;
    ASSERT_EQ(data->GetKVTSettings(&settings), S_OK);
    settings->SetRestrictDataToOneBChannel(1);
    settings->SetRestrictTimeDurationForDataCall(1);
    ASSERT_EQ(settings->SetStartTime("08:00"), S_OK);
    ASSERT_EQ(settings->SetEndTime("18:30"), S_OK);
    CRouterNeighborhood* neighbors = nullptr;
    ASSERT_EQ(data->GetRouterNeighborhood(&neighbors), S_OK);
    neighbors->AddRouter("Core", "10.0.0.254", "WN-T");
    neighbors->AddRouter("Odd", "10.0.0.253", "XX-9");

    // This one message sets off everything checked below: the saved file, the removed records, the
    // router's own record and those of its neighbours.
    Send(MT_QORV_ROUTER_CONFIGURED);

    EXPECT_TRUE(std::filesystem::exists(Cwd("Branch-1.CFG")));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, RouterKey("Old-Name")));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, RouterKey("Stale")));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, RouterKey("Mine")));
    const std::string self = RouterKey("Branch-1");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, self, "Address"), "10.0.0.1");
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, self, "UseOneBChannel"), 1u);
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, self, "UseTimeRange"), 1u);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, self, "StartTime"), "08:00");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, self, "EndTime"), "18:30");

    const std::string core = RouterKey("Core");
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, core));
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, core, "Address"), "10.0.0.254");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, core, "Package"), "Heron Router");
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, core, "Connect"), 1u);
    // 0xFFFFFFFF is -1 stored as a DWORD: a neighbour has no COM port, only the telnet port 23.
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, core, "CP"), 0xFFFFFFFFu);
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, core, "TP"), 23u);
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, core, "User"), 0u);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, RouterKey("Odd")));  // no package lists its model
}

TEST_F(BookkeepingTest, TheCostControlIsRecordedOnlyWithABasicRateInterface)
{
    CKVTSettings* settings = nullptr;
    ASSERT_EQ(data->GetKVTSettings(&settings), S_OK);
    ASSERT_EQ(settings->SetStartTime("08:00"), S_OK);
    Send(MT_QORV_ROUTER_CONFIGURED);
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, RouterKey("Branch-1")));
    // RegString gives "<missing>" for an absent value. The key was checked just before, so it is
    // the value that is absent and not the whole record.
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, RouterKey("Branch-1"), "StartTime"), "<missing>");
}

TEST_F(BookkeepingTest, AConfigurationWrittenToAFileRecordsNothingOnTheHost)
{
    Record("Stale", 0);
    cc->SetDesiredConnectionType(CONNECTION_C_FILE);
    Send(MT_QORV_ROUTER_CONFIGURED);
    // The file is saved as usual; only the host's records are left alone, so "Stale" also escapes
    // the clean-up that would otherwise remove it.
    EXPECT_TRUE(std::filesystem::exists(Cwd("Branch-1.CFG")));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, RouterKey("Stale")));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, RouterKey("Branch-1")));
}

TEST_F(BookkeepingTest, ALostSessionCancelsTheRequestsUnlessAReloadIsUnderWay)
{
    DWORD handle = 0;
    // A repeat count of 0 polls until cancelled, so the request can end here only through a
    // cancel.
    ASSERT_EQ(model->KeepRouterCurrent(&handle, 0, 50), E_PENDING);

    // In each round the session is lost during an announced interruption, and the request has to
    // stay pending.
    for (DWORD suspend : {MT_QORV_RELOAD_DISCONNECTING, MT_QORV_ETHERNET_IP_CHANGING}) {
        Send(suspend);
        Send(MT_QORV_ROUTER_DISCONNECTED);
        LONG result = 0;
        EXPECT_EQ(model->GetRequestResult(handle, &result), E_PENDING) << suspend;
        // Each interruption is closed by its own message: the reload by its disconnected report,
        // the address change here by its error report. The successful change follows below.
        Send(suspend == MT_QORV_RELOAD_DISCONNECTING ? MT_QORV_RELOAD_DISCONNECTED : MT_QORV_ETHERNET_IP_CHANGE_ERROR);
    }
    Send(MT_QORV_ETHERNET_IP_CHANGING);
    Send(MT_QORV_ETHERNET_IP_CHANGED);
    // The address change is over, so this loss counts as a real one and cancels the request.
    Send(MT_QORV_ROUTER_DISCONNECTED);
    // The cancelled request ends in its own time, so the test waits for the final message before
    // it looks for the one naming the handle.
    ASSERT_TRUE(m_bus->WaitCount(MT_MODEL_ALL_REQUESTS_COMPLETE, 1));
    EXPECT_TRUE(m_bus->Has(MT_MODEL_REQUEST_COMPLETE, static_cast<LPARAM>(handle)));
    LONG result = 0;
    EXPECT_EQ(model->GetRequestResult(handle, &result), S_OK);
}

TEST_F(BookkeepingTest, TheWizardStateIsKeptWhileSetupAndTestAreIncomplete)
{
    struct Case {
        int complete;
        BOOL keep;
    } cases[] = {{0, TRUE}, {1, FALSE}};
    for (const Case& c : cases) {
        cc->SetSetupAndTestComplete(c.complete);
        // 7 is neither TRUE nor FALSE, so a match below proves that the model wrote an answer.
        BOOL keep = 7;
        // The parameter is the address of a local variable; this works because the answer is
        // written before Send returns.
        Send(20503, reinterpret_cast<LPARAM>(&keep));
        EXPECT_EQ(keep, c.keep) << c.complete;
    }
    Send(20503, 0);  // no answer to write: nothing happens
}

TEST_F(BookkeepingTest, ALostLineIsReportedToTheModelsGroup)
{
    CModel::_notify(ROUTER_NOTIFY_LINK_LOST, reinterpret_cast<DWORD_PTR>(model.get()));
    // Another code and, on the next line, a null model are both ignored, which is why the count
    // below is 1 after three calls.
    CModel::_notify(ROUTER_NOTIFY_LINK_LOST + 1, reinterpret_cast<DWORD_PTR>(model.get()));
    CModel::_notify(ROUTER_NOTIFY_LINK_LOST, 0);
    EXPECT_EQ(m_bus->Count(MT_MODEL_ROUTER_NOT_CONNECTED), 1u);
    EXPECT_TRUE(m_bus->Has(MT_MODEL_ROUTER_NOT_CONNECTED, NCR_CONNECT_FAILED));
}

// With Hubcore and the test handlers registered, the model has an error manager.
class ErrorLoggingTest : public ModelEnvironment {
protected:
    void SetUp() override
    {
        ModelEnvironment::SetUp();
        ASSERT_EQ(hub_test::RunRegistration(hub_test::HubcorePath(), "DllRegisterServer"), S_OK);
        ASSERT_TRUE(SUCCEEDED(hub_test::RunRegistration(hub_test::TestHandlerPath(), "DllRegisterServer")));
        // RegCreateKey opens a key that already exists, so this holds whether or not the
        // registration made it.
        for (REFCLSID handler : {CLSID_TestHandlerFirst, CLSID_TestHandlerSecond}) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, hub_test::HandlerKey(handler).c_str(), &key), ERROR_SUCCESS);
            RegCloseKey(key);
        }
    }
};

TEST_F(ErrorLoggingTest, AMessageTheErrorManagerTakesIsAnnounced)
{
    // Created after SetUp has registered the handlers, since the model needs them to get its error
    // manager.
    auto model = std::make_unique<CModel>(m_group, 11, 2, 9, nullptr);
    ITLErrorManager* manager = nullptr;
    ASSERT_EQ(model->get_ErrorManager(&manager), S_OK);
    ITLModel* told = nullptr;
    ASSERT_EQ(manager->get_Model(&told), S_OK);
    EXPECT_EQ(told, static_cast<ITLModel*>(model.get()));
    // get_Model hands out a reference, which has to be given back.
    told->Release();

    // The last handler takes kAnswerFalseOk (S_OK) and passes kAnswerOkFalse (S_FALSE).
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, kAnswerOkFalse, 0, m_group);
    // Checked before the second message is sent, so that the later count of 1 can belong only to
    // the message that was taken.
    EXPECT_EQ(m_bus->Count(MT_MODEL_ERROR_LOGGED), 0u);
    CMessageTarget::SendMessageEx(__FILE__, __LINE__, kAnswerFalseOk, 0, m_group);
    EXPECT_EQ(m_bus->Count(MT_MODEL_ERROR_LOGGED), 1u);

    // A model that goes takes itself out of its manager.
    model.reset();
    // The test's own reference keeps the manager alive after the model. The call still succeeds
    // but gives null instead of a dangling pointer.
    ASSERT_EQ(manager->get_Model(&told), S_OK);
    EXPECT_EQ(told, nullptr);
    manager->Release();
}

} // namespace
