// The model object: construction and ownership, NewRouter, its COM face, the archive hooks and
// the INI configuration file.
#include "Cmdengine/CommandTarget.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/Interface.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Localsys/IniFile.h"
#include "Localsys/tests/package/TestPackage.h"
#include "Parcelo/Archiver.h"
#include "Platform/Resource.h"

#include "HubcoreTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>

namespace {

using hubcore_test::ModelEnvironment;

// These tests exercise the model object itself, mainly through NewRouter, which takes a router
// record, stores its name and package in the router data, sets the desired connection and creates
// the target for a router or a file. The fixture registers a package for the records and supplies
// helpers that read the result back through the model's router data. Other tests cover reference
// counts on the COM interface, the application and package objects the model holds, and the round
// trips through archive and INI file. Requests matter here only as something that blocks NewRouter
// until they have ended.
class ModelTest : public ModelEnvironment {
protected:
    void SetUp() override
    {
        ModelEnvironment::SetUp();
        AddPackage("Wren Router", "WN-H 12,1600");
    }
    // With no router data passed in, the model works on data of its own; data passed in stays the
    // caller's and must outlive the model. The numbers 11, 2 and 9 are the minimum version, which
    // a later test reads back.
    std::unique_ptr<CModel> MakeModel(CRouterData* data = nullptr)
    {
        return std::make_unique<CModel>(m_group, 11, 2, 9, data);
    }
    // The ports 2 and 2323 differ from the defaults -1 and 23, so a test can see whether NewRouter
    // took them from the record. Name and address are copied without a length check and must fit
    // the record's arrays.
    RTR_INFO Info(DWORD kind, const char* name, const char* address = "10.0.0.1")
    {
        RTR_INFO info;
        info.dwTargetKind = kind;
        std::strcpy(info.szRouterName, name);
        std::strcpy(info.szIPAddress, address);
        info.dwConnectionType = CONNECTION_C_CONSOLE;
        info.nCOMPortNumber = 2;
        info.nTelnetPortNumber = 2323;
        info.pPackage = Package("Wren Router");
        return info;
    }
    // The object belongs to the model's router data, so the pointer is good only while that data
    // lives. It may be kept across NewRouter calls, which change the same object.
    static CCurrentConnection* Connection(CModel& model)
    {
        CRouterData* data = nullptr;
        EXPECT_EQ(model.GetRouterData(&data), S_OK);
        CCurrentConnection* cc = nullptr;
        EXPECT_EQ(data->GetCurrentConnection(&cc), S_OK);
        return cc;
    }
    static std::string Name(CModel& model)
    {
        CRouterData* data = nullptr;
        model.GetRouterData(&data);
        char name[64] = {};
        data->GetRouterName(name, sizeof name);
        return name;
    }
    static DWORD DeviceType(CModel& model)
    {
        DWORD type = 0;
        EXPECT_EQ(model.GetDeviceType(&type), S_OK);
        return type;
    }
    // A configuration file "<name>.cfg" in the current folder with an Ethernet interface and, when
    // asked, a DHCP server.
    void WriteConfig(const char* name, bool withService)
    {
        // The data used for writing has a message group of its own, apart from the one the tested
        // model uses.
        CRouterData data(CMessageTarget::NewGroup());
        ASSERT_EQ(data.SetRouterName(name), S_OK);
        CInterface* item = nullptr;
        ASSERT_EQ(data.AddInterface(INTERFACE_ETHERNET, &item), S_OK);
        if (withService) {
            CService* service = nullptr;
            // The service is declared as supported before one is added. The file without this
            // block has an interface but no service, which is the case NewRouter passes over.
            ASSERT_EQ(data.AddSupportedService(SERVICE_DHCPSERVER), S_OK);
        ASSERT_EQ(data.AddService(SERVICE_DHCPSERVER, &service), S_OK);
        }
        CIniFile file((std::string(name) + ".cfg").c_str());
        ASSERT_EQ(data.SaveConfigFile(&file), S_OK);
    }
};

TEST_F(ModelTest, ARouterDataGivenToTheModelStaysWithItsOwner)
{
    auto data = std::make_unique<CRouterData>(m_group);
    ASSERT_EQ(data->SetRouterName("Kept"), S_OK);
    {
        // The inner block destroys the model before the data is looked at again, so the check
        // after it would fail if the model deleted data it was only lent.
        auto model = MakeModel(data.get());
        CRouterData* used = nullptr;
        EXPECT_EQ(model->GetRouterData(&used), S_OK);
        EXPECT_EQ(used, data.get());
        unsigned long major = 0, minor = 0, release = 0;
        // The constructor writes its minimum version into the data it was given, and not only into
        // data it makes itself.
        data->get_MinimumQorvVersion(&major, &minor, &release);
        EXPECT_EQ(major, 11u);
        EXPECT_EQ(minor, 2u);
        EXPECT_EQ(release, 9u);
    }
    EXPECT_EQ(Name(*std::make_unique<CModel>(m_group, 11, 2, 9, data.get())), "Kept");  // still alive
    EXPECT_EQ(MakeModel()->GetRouterData(nullptr), E_POINTER);
}

TEST_F(ModelTest, TheEngineMessagesHaveTheirNames)
{
    auto model = MakeModel();
    const std::pair<DWORD, const char*> names[] = {
        {MT_MODEL_ROUTER_INFO, "Router Info"},
        {MT_MODEL_REQUEST_COMPLETE, "Request Complete"},
        {MT_MODEL_ALL_REQUESTS_COMPLETE, "All Requests Complete"},
        {5004, "Router Connected"},
        {MT_MODEL_BROADCAST_ROUTER_CONNECTED, "Broadcast Router Connected"},
        {5006, "Router Not Connected"},
    };
    for (const auto& [message, name] : names)
        EXPECT_EQ(CMessageTarget::GetMessageName(message), name) << message;
}

TEST_F(ModelTest, TheComFaceAnswersAndNeverDeletesTheModel)
{
    auto model = MakeModel();
    ITLModel* face = nullptr;
    // Each successful query adds a reference, so the count goes to 1 here and to 2 with the next
    // query. The refused query adds none, and the two releases bring the count back to 0, which
    // shows that the model starts without a reference of its own.
    ASSERT_EQ(model->QueryInterface(IID_ITLModel, reinterpret_cast<void**>(&face)), S_OK);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(face));
    void* other = nullptr;
    EXPECT_EQ(face->QueryInterface(IID_ITLErrorManager, &other), E_NOINTERFACE);
    unknown->Release();
    EXPECT_EQ(face->Release(), 0u);  // the last reference: the model lives on
    ITLModel* again = model->GetModel();
    EXPECT_EQ(again, face);
    EXPECT_EQ(again->Release(), 0u);

    CModel* self = nullptr;
    // The interface is used here with a count of 0. That works because the model's lifetime is set
    // by its owner, the unique_ptr, and not by the reference count.
    EXPECT_EQ(face->get_Model(&self), S_OK);
    EXPECT_EQ(self, model.get());
    DWORD group = 0;
    EXPECT_EQ(face->get_Group(&group), S_OK);
    EXPECT_EQ(group, m_group);
    EXPECT_EQ(face->get_Group(nullptr), E_POINTER);
    EXPECT_EQ(face->get_Model(nullptr), E_POINTER);

    // No error manager class is registered in this store: the model goes on without one.
    ITLErrorManager* manager = reinterpret_cast<ITLErrorManager*>(1);
    EXPECT_EQ(face->get_ErrorManager(&manager), E_UNEXPECTED);
    EXPECT_EQ(manager, nullptr);

    BSTR name = nullptr;
    CRouterData* data = nullptr;
    model->GetRouterData(&data);
    data->SetRouterName("Branch-7");
    // The name comes back as a newly allocated BSTR that the caller has to free.
    ASSERT_EQ(face->get_RouterName(&name), S_OK);
    EXPECT_EQ(platform::BstrToUtf8(name), "Branch-7");
    SysFreeString(name);
    EXPECT_EQ(face->get_RouterName(nullptr), E_POINTER);
}

// A stand-in for the host's application object: answers IUnknown and the application's id.
class HostApplication : public IUnknown {
public:
    explicit HostApplication(bool isApplication) : m_isApplication(isApplication) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        // With the flag off, the object still answers for IUnknown but not for the application's
        // id, which is the case put_Application has to refuse.
        if (IsEqualIID(riid, IID_IUnknown) || (m_isApplication && IsEqualIID(riid, IID_ITLApplication))) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // The count may fall without deleting anything, because these objects live on the test's
    // stack. It starts at 1 for the test's own reference, so anything above that is held by
    // someone else.
    ULONG Release() override { return --refs; }
    ULONG refs = 1;

private:
    bool m_isApplication;
};

TEST_F(ModelTest, TheApplicationObjectIsKeptOnlyAsAnApplication)
{
    HostApplication app(true), notApp(false);
    {
        auto model = MakeModel();
        IUnknown* out = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(model->get_Application(&out), E_UNEXPECTED);
        EXPECT_EQ(out, nullptr);
        ASSERT_EQ(model->put_Application(&app), S_OK);
        // One reference is the test's and one the model's. The get that follows raises the count
        // to 3 until its result is released.
        EXPECT_EQ(app.refs, 2u);
        ASSERT_EQ(model->get_Application(&out), S_OK);
        EXPECT_EQ(out, &app);
        out->Release();

        // The model lets go of the application it held even though the new object is refused, so a
        // failed put leaves it with none.
        EXPECT_EQ(model->put_Application(&notApp), E_NOINTERFACE);
        EXPECT_EQ(app.refs, 1u);  // the earlier one was let go
        EXPECT_EQ(model->get_Application(&out), E_UNEXPECTED);
        // Set once more so that the destructor has a reference to release: the count is 2 until
        // the block ends and 1 after it.
        ASSERT_EQ(model->put_Application(&app), S_OK);
        EXPECT_EQ(model->get_Application(nullptr), E_POINTER);
    }
    EXPECT_EQ(app.refs, 1u);  // released by the destructor
    EXPECT_EQ(notApp.refs, 1u);
}

TEST_F(ModelTest, NewRouterSetsTheTargetAndTheDesiredConnectionByKind)
{
    auto model = MakeModel();
    DWORD type = 0;
    // The argument is valid here; E_POINTER reports the absent target. The same answer is used
    // further down to show that a refused record created no target.
    EXPECT_EQ(model->GetDeviceType(&type), E_POINTER);  // no target yet
    EXPECT_EQ(model->IsConnected(), S_FALSE);

    RTR_INFO router = Info(RTR_TARGET_ROUTER, "Branch-1");
    ASSERT_EQ(model->NewRouter(&router, FALSE), S_OK);
    EXPECT_EQ(Name(*model), "Branch-1");
    EXPECT_EQ(DeviceType(*model), DEVICE_TYPE_ROUTER);
    EXPECT_EQ(model->IsConnected(), S_FALSE);
    CCurrentConnection* cc = Connection(*model);
    char address[32] = {};
    cc->GetDesiredIPAddress(address, sizeof address);
    EXPECT_STREQ(address, "10.0.0.1");
    CONNECTION_C_TYPE desired = CONNECTION_C_UNKNOWN;
    cc->GetDesiredConnectionType(&desired);
    EXPECT_EQ(desired, CONNECTION_C_CONSOLE);
    int com = 0, telnet = 0;
    cc->get_COMPortNumber(&com);
    cc->get_TelnetPortNumber(&telnet);
    EXPECT_EQ(com, 2);
    EXPECT_EQ(telnet, 2323);
    CRouterData* data = nullptr;
    model->GetRouterData(&data);
    const _PACKAGE_INFO* package = nullptr;
    EXPECT_EQ(data->GetRoutersPackage(&package), S_OK);
    EXPECT_EQ(package, Package("Wren Router"));

    // A factory-fresh router: telnet, no address, default ports; the name stays the model's.
    RTR_INFO fresh = Info(RTR_TARGET_ROUTER, "Ignored", "10.9.9.9");
    // The record still carries the name "Ignored", an address, a console connection and the ports
    // 2 and 2323. None of them may show up in the results below.
    fresh.bNewRouter = TRUE;
    ASSERT_EQ(model->NewRouter(&fresh, FALSE), S_OK);
    EXPECT_EQ(Name(*model), "Branch-1");
    cc->GetDesiredIPAddress(address, sizeof address);
    EXPECT_STREQ(address, "");
    cc->GetDesiredConnectionType(&desired);
    EXPECT_EQ(desired, CONNECTION_C_TELNET);
    cc->get_COMPortNumber(&com);
    cc->get_TelnetPortNumber(&telnet);
    EXPECT_EQ(com, -1);
    EXPECT_EQ(telnet, 23);

    // A file: the file target and the desired connection "file".
    RTR_INFO file = Info(RTR_TARGET_FILE, "Branch-2");
    file.strFileName = Path("branch.qorv").c_str();
    ASSERT_EQ(model->NewRouter(&file, FALSE), S_OK);
    EXPECT_EQ(DeviceType(*model), DEVICE_TYPE_FILE);
    cc->GetDesiredConnectionType(&desired);
    EXPECT_EQ(desired, CONNECTION_C_FILE);

    // No record: a target for the desired connection only.
    cc->SetQorvConfigGilename(Path("other.qorv").c_str());
    EXPECT_EQ(model->NewRouter(nullptr, FALSE), S_OK);
    EXPECT_EQ(DeviceType(*model), DEVICE_TYPE_FILE);
    cc->SetDesiredConnectionType(CONNECTION_C_TELNET);
    EXPECT_EQ(model->NewRouter(nullptr, FALSE), S_OK);
    EXPECT_EQ(DeviceType(*model), DEVICE_TYPE_ROUTER);
    EXPECT_EQ(Name(*model), "Branch-2");
}

TEST_F(ModelTest, AnUnknownKindIsRefusedAfterPackageAndName)
{
    auto model = MakeModel();
    // The kind 3 is neither a router nor a file. Name and package are stored before the kind is
    // looked at, so the refused call still leaves both changed, and a caller cannot take the error
    // to mean that nothing happened.
    RTR_INFO info = Info(3, "Branch-3");
    EXPECT_EQ(model->NewRouter(&info, TRUE), E_INVALIDARG);
    EXPECT_EQ(Name(*model), "Branch-3");
    CRouterData* data = nullptr;
    model->GetRouterData(&data);
    const _PACKAGE_INFO* package = nullptr;
    EXPECT_EQ(data->GetRoutersPackage(&package), S_OK);
    DWORD type = 0;
    EXPECT_EQ(model->GetDeviceType(&type), E_POINTER);  // no target made
}

TEST_F(ModelTest, ThePackagesResourcesBecomeTheCurrentOnes)
{
    // The test package is a shared library that registers itself through its exported
    // DllRegisterServer. RTLD_NOW resolves its symbols at once, so a library that cannot be linked
    // fails at dlopen and not in the middle of the test.
    const std::string path = std::string(TRELLAN_BIN_DIR) + "/LocalsysTestPackage.so";
    void* library = dlopen(path.c_str(), RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    auto reg = reinterpret_cast<PFN_DllRegisterServer>(dlsym(library, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    // NewRouter replaces the current resource handle and destroying the model is not relied on to
    // bring it back, so the earlier one is kept here and set again at the end for the tests that
    // follow.
    const HINSTANCE before = AfxGetResourceHandle();
    {
        auto model = MakeModel();
        IUnknown* manager = nullptr;
        EXPECT_EQ(model->get_ProductManager(&manager), E_UNEXPECTED);  // no package yet

        RTR_INFO info = Info(RTR_TARGET_ROUTER, "Branch-4");
        info.pPackage = Package(kTestPackageName);
        ASSERT_NE(info.pPackage->pProductManager, nullptr);
        ASSERT_EQ(model->NewRouter(&info, FALSE), S_OK);
        EXPECT_NE(AfxGetResourceHandle(), before);
        EXPECT_NE(AfxGetResourceHandle(), nullptr);

        ASSERT_EQ(model->get_ProductManager(&manager), S_OK);
        EXPECT_NE(manager, nullptr);
        // The getter adds a reference for the caller. It has to be given back before the package
        // objects are released at the end of the test.
        manager->Release();
        EXPECT_EQ(model->get_ProductManager(nullptr), E_POINTER);

        // A package without a product manager leaves the resources and has no manager to give.
        const HINSTANCE packageResources = AfxGetResourceHandle();
        RTR_INFO plain = Info(RTR_TARGET_ROUTER, "Branch-5");
        ASSERT_EQ(model->NewRouter(&plain, FALSE), S_OK);
        EXPECT_EQ(AfxGetResourceHandle(), packageResources);
        EXPECT_EQ(model->get_ProductManager(&manager), E_UNEXPECTED);
    }
    AfxSetResourceHandle(before);
    CHostPC::ReleaseInstance();  // the package objects go before their library
}

TEST_F(ModelTest, TheRoutersConfigurationFileIsReadWhenItHoldsServicesAndInterfaces)
{
    WriteConfig("Full-1", true);
    WriteConfig("Bare-1", false);
    struct Case {
        const char* name;
        HRESULT expected;
        int interfaces;
    } cases[] = {
        {"Full-1", S_OK, 1},
        {"Bare-1", S_OK, 0},     // interfaces but no service: passed over
        {"Absent-1", S_OK, 0},   // no file
        {"../Full-1", E_INVALIDARG, 0},
        {"sub\\Full-1", E_INVALIDARG, 0},
    };
    // Every case gets a new model, so an interface read for one name cannot be counted for the
    // next. The router's name picks the file, and a name with a folder part, written with either
    // slash, is refused with E_INVALIDARG and reads nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = MakeModel();
        RTR_INFO info = Info(RTR_TARGET_ROUTER, c.name);
        EXPECT_EQ(model->NewRouter(&info, TRUE), c.expected);
        CRouterData* data = nullptr;
        model->GetRouterData(&data);
        // Starting from -1 separates a reported 0 from a call that wrote nothing.
        int interfaces = -1;
        data->GetNumberOfInterfaces(&interfaces);
        EXPECT_EQ(interfaces, c.interfaces);
    }
    // Not asked to read: nothing read.
    auto model = MakeModel();
    RTR_INFO info = Info(RTR_TARGET_ROUTER, "Full-1");
    EXPECT_EQ(model->NewRouter(&info, FALSE), S_OK);
    CRouterData* data = nullptr;
    model->GetRouterData(&data);
    int interfaces = -1;
    data->GetNumberOfInterfaces(&interfaces);
    EXPECT_EQ(interfaces, 0);
}

TEST_F(ModelTest, NewRouterWaitsForTheRequestsToEnd)
{
    auto model = MakeModel();
    RTR_INFO first = Info(RTR_TARGET_ROUTER, "Branch-6");
    ASSERT_EQ(model->NewRouter(&first, FALSE), S_OK);
    DWORD handle = 0;
    ASSERT_EQ(model->KeepRouterCurrent(&handle, 0, 1000), E_PENDING);  // runs until cancelled

    RTR_INFO second = Info(RTR_TARGET_FILE, "Branch-7");
    second.strFileName = Path("b7.qorv").c_str();
    // This refusal comes before anything is stored: name and target are still those of the first
    // record, unlike the refusal of an unknown kind, which comes after the name has been set.
    EXPECT_EQ(model->NewRouter(&second, FALSE), E_UNEXPECTED);
    EXPECT_EQ(Name(*model), "Branch-6");
    EXPECT_EQ(DeviceType(*model), DEVICE_TYPE_ROUTER);

    // TRUE makes the cancel wait for the request to end. The completion message is awaited as well
    // before NewRouter is tried again with the same record.
    EXPECT_EQ(model->CancelRequest(handle, TRUE), S_OK);
    ASSERT_TRUE(m_bus->WaitFor(MT_MODEL_REQUEST_COMPLETE, static_cast<LPARAM>(handle)));
    EXPECT_EQ(model->NewRouter(&second, FALSE), S_OK);  // the router target is closed and deleted
    EXPECT_EQ(DeviceType(*model), DEVICE_TYPE_FILE);
}

TEST_F(ModelTest, TheArchiveHoldsTheRouterData)
{
    const std::string path = Path("model.arc");
    {
        // The block ends the writing archiver before the file is opened for reading, and it
        // destroys the first model, so the name and the interface found later can only come from
        // the archive.
        auto model = MakeModel();
        CRouterData* data = nullptr;
        model->GetRouterData(&data);
        ASSERT_EQ(data->SetRouterName("Archived-1"), S_OK);
        CInterface* item = nullptr;
        ASSERT_EQ(data->AddInterface(INTERFACE_SERIAL, &item), S_OK);
        CArchiver ar;
        ASSERT_EQ(ar.CreateForStreamOut(path.c_str(), 1), S_OK);
        EXPECT_EQ(model->OnSaveToArchive(ar), S_OK);
    }
    auto model = MakeModel();
    CArchiver ar;
    ASSERT_EQ(ar.OpenForStreamIn(path.c_str()), S_OK);
    EXPECT_EQ(model->OnRestoreFromArchive(ar), S_OK);
    EXPECT_EQ(Name(*model), "Archived-1");
    CRouterData* data = nullptr;
    model->GetRouterData(&data);
    int interfaces = 0;
    data->GetNumberOfInterfaces(&interfaces);
    EXPECT_EQ(interfaces, 1);
}

TEST_F(ModelTest, TheIniConfigurationFileIsSavedAtOnce)
{
    auto model = MakeModel();
    CRouterData* data = nullptr;
    model->GetRouterData(&data);
    ASSERT_EQ(data->SetRouterName("Saved-1"), S_OK);
    CInterface* item = nullptr;
    ASSERT_EQ(data->AddInterface(INTERFACE_ETHERNET, &item), S_OK);
    const std::string path = Path("saved.cfg");
    // Unlike SaveToQorvConfigFile this is no request: the file is complete when the call returns,
    // so it can be read straight away and no completion message appears on the bus.
    EXPECT_EQ(model->SaveToINIConfigFile(path.c_str()), S_OK);
    EXPECT_EQ(model->SaveToINIConfigFile(nullptr), E_POINTER);
    EXPECT_NE(hub_test::ReadFile(path).find("Saved-1"), std::string::npos);
    EXPECT_EQ(m_bus->Count(MT_MODEL_REQUEST_COMPLETE), 0u);

    // Reading the file into separate router data shows that it can be loaded again, beyond merely
    // containing the name as text.
    CRouterData back(CMessageTarget::NewGroup());
    CIniFile file(path.c_str());
    ASSERT_EQ(back.ReadConfigFile(&file), S_OK);
    int interfaces = 0;
    back.GetNumberOfInterfaces(&interfaces);
    EXPECT_EQ(interfaces, 1);
}

} // namespace
