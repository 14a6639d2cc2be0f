/*
 * Joins one router's data, its command session and its request engine into a single object on a
 * message group. NewRouter picks a router or file target and installs it through
 * ReplaceCommandTarget; later calls reach the session through the engine's current target.
 * OnMessage offers bus messages to the error manager, then reacts itself: a connection records the
 * router, a finished configuration runs SetupComplete, an unexpected disconnection cancels the
 * requests. Construction and destruction depend on their order, with the bus joined last and left
 * first.
 */
#include "Hubcore/Model.h"

#include "Cmdengine/CommandTargetFile.h"
#include "Cmdengine/CommandTargetRouter.h"
#include "Cmdengine/Qorv.h"
#include "Cmdengine/QorvMessages.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/RouterNeighborhood.h"
#include "Devstore/routerdata.h"
#include "Hubcore/ModelMessages.h"
#include "Hubcore/RequestBodies.h"
#include "Localsys/HostPC.h"
#include "Localsys/IniFile.h"
#include "Platform/Bstr.h"
#include "Platform/Resource.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// The wizard's main state asks whether the wizard state must be kept (param: BOOL*).
constexpr DWORD MT_SETUP_SAVE_RESTORE_FILE = 20503;
// The exit question asks whether leaving now keeps the setup (param: BOOL*); nothing stops.
constexpr DWORD MT_SETUP_WILL_KEEP = 20504;

// Longest router name kept from the model or a record (without the terminator).
constexpr size_t kRouterNameLength = 24;

// Copies at most max characters of text into out (of size max + 1), always terminated.
void CopyTerminated(char* out, size_t size, const char* text)
{
    // The bound leaves room for the terminator: with a size of 25, a text of 30 characters is cut
    // to 24. A null text gives an empty string, and size must be at least 1.
    const size_t n = text ? strnlen(text, size - 1) : 0;
    std::memcpy(out, text ? text : "", n);
    out[n] = '\0';
}

// A name that would leave the program's folder when it becomes a file name.
bool LeavesFolder(const char* name)
{
    // Two dots are refused anywhere in the name, so "a..b" is turned down as well as "../a".
    return std::strchr(name, '/') || std::strchr(name, '\\') || std::strstr(name, "..");
}

} // namespace

CModel::CModel(DWORD group, DWORD minMajor, DWORD minMinor, DWORD minRelease, CRouterData* routerData)
    : CMessageTarget(group, 0, 1), m_dwGroup(group), m_RequestEngine(group)
{
    // Router data passed in stays the caller's; data made here is marked as owned, which is what
    // the destructor looks at before deleting it.
    if (routerData) {
        m_pRouterData = routerData;
    } else {
        m_pRouterData = new CRouterData(group);
        m_bOwnsRouterData = TRUE;
    }
    m_pRouterData->set_MinimumQorvVersion(minMajor, minMinor, minRelease);
    m_pQorv = new CQorv(group);
    // The engine is handed both pointers, so they must exist by now. The destructor cancels the
    // requests and waits before it deletes either object.
    m_RequestEngine.SetContext(reinterpret_cast<DWORD_PTR>(m_pQorv), reinterpret_cast<DWORD_PTR>(m_pRouterData));

    RegisterMesageName(MT_MODEL_ROUTER_INFO, "Router Info");
    RegisterMesageName(MT_MODEL_REQUEST_COMPLETE, "Request Complete");
    RegisterMesageName(MT_MODEL_ALL_REQUESTS_COMPLETE, "All Requests Complete");
    RegisterMesageName(MT_MODEL_ROUTER_CONNECTED, "Router Connected");
    RegisterMesageName(MT_MODEL_BROADCAST_ROUTER_CONNECTED, "Broadcast Router Connected");
    RegisterMesageName(MT_MODEL_ROUTER_NOT_CONNECTED, "Router Not Connected");

    ITLErrorManager* manager = nullptr;
    // A model without an error manager still works: OnMessage and the destructor test for null,
    // and get_ErrorManager answers E_UNEXPECTED.
    if (SUCCEEDED(CoCreateInstance(CLSID_ErrorManager, nullptr, CLSCTX_INPROC_SERVER, IID_ITLErrorManager,
                                   reinterpret_cast<void**>(&manager))) &&
        manager) {
        m_pErrorManager = manager;
        // The manager keeps this pointer without a reference, so the destructor has to clear it.
        m_pErrorManager->put_Model(static_cast<ITLModel*>(this));
    }
    // Messages only once every member is in place.
    MessagesOn();
    JoinBus();
}

CModel::~CModel()
{
    // The bus goes first because OnMessage uses the error manager, the router data and the target,
    // all of which are taken down below.
    LeaveBus();
    // Waits for the requests to end, since running ones use the same target, session and router
    // data as the logout and the deletions that follow.
    m_RequestEngine.CancelAllRequests(TRUE);
    CCommandTarget* target = m_RequestEngine.GetCommandTarget();
    // The logout needs the open target, so it must come before ReplaceCommandTarget disconnects
    // and deletes it.
    if (target && m_pQorv && m_pRouterData)
        m_pQorv->Logout(m_pRouterData, target);
    delete m_pQorv;
    m_pQorv = nullptr;
    ReplaceCommandTarget(nullptr);
    m_RequestEngine.Shutdown();
    if (m_pErrorManager) {
        // Others may hold references to the manager and keep it alive after this release, so its
        // plain pointer to the model is cleared first.
        m_pErrorManager->put_Model(nullptr);
        m_pErrorManager->Release();
        m_pErrorManager = nullptr;
    }
    // Deleted after the logout and the engine's shutdown, because both the session and the
    // requests were given this data.
    if (m_bOwnsRouterData)
        delete m_pRouterData;
    m_pRouterData = nullptr;
    if (m_pApplication)
        m_pApplication->Release();
    m_pApplication = nullptr;
}

// ---- IUnknown ----

HRESULT CModel::QueryInterface(REFIID riid, void** ppv)
{
    return InternalQueryInterface(this, GetInterfaceMap(), riid, ppv);
}

ULONG CModel::AddRef()
{
    return InternalAddRef();
}

ULONG CModel::Release()
{
    return InternalRelease();  // the owner deletes the model
}

// ---- ITLModel ----

HRESULT CModel::get_ErrorManager(ITLErrorManager** manager)
{
    if (!manager)
        return E_POINTER;
    *manager = m_pErrorManager;
    // The out has already been set, so it is null when this failure is returned.
    if (!m_pErrorManager)
        return E_UNEXPECTED;
    m_pErrorManager->AddRef();
    return S_OK;
}

HRESULT CModel::get_RouterName(BSTR* name)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    if (!m_pRouterData)
        return E_UNEXPECTED;
    char text[256] = {};
    HRESULT hr = m_pRouterData->GetRouterName(text, sizeof text);
    if (FAILED(hr))
        return hr;
    // The terminator is forced in case the getter filled the whole buffer, which leaves at most
    // 255 characters.
    text[sizeof text - 1] = '\0';
    *name = platform::AllocBstrFromUtf8(text);
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CModel::get_Application(IUnknown** application)
{
    if (!application)
        return E_POINTER;
    *application = nullptr;
    if (!m_pApplication)
        return E_UNEXPECTED;
    // The reference added by QueryInterface is the caller's to release.
    return m_pApplication->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(application));
}

HRESULT CModel::put_Application(IUnknown* application)
{
    // The old application is let go before the new one is examined, so an object without
    // ITLApplication leaves the model with none.
    if (m_pApplication)
        m_pApplication->Release();
    m_pApplication = nullptr;
    if (!application)
        return S_OK;
    // An ITLApplication is an IUnknown at the same address.
    void* found = nullptr;
    HRESULT hr = application->QueryInterface(IID_ITLApplication, &found);
    if (FAILED(hr))
        return hr;
    // QueryInterface added the reference kept here; it is released by the next put_Application or
    // by the destructor.
    m_pApplication = static_cast<IUnknown*>(found);
    return S_OK;
}

HRESULT CModel::get_ProductManager(IUnknown** manager)
{
    if (!manager)
        return E_POINTER;
    *manager = nullptr;
    if (!m_pRouterData)
        return E_UNEXPECTED;
    const _PACKAGE_INFO* package = nullptr;
    HRESULT hr = m_pRouterData->GetRoutersPackage(&package);
    if (FAILED(hr))
        return hr;
    if (!package || !package->pProductManager)
        return E_UNEXPECTED;
    return package->pProductManager->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(manager));
}

HRESULT CModel::get_Group(DWORD* group)
{
    if (!group)
        return E_POINTER;
    return CMessageTarget::GetGroup(group);
}

HRESULT CModel::SendMail(BSTR from, BSTR subject, BSTR body)
{
    const std::string a = platform::BstrToUtf8(from);
    const std::string b = platform::BstrToUtf8(subject);
    const std::string c = platform::BstrToUtf8(body);
    // The converted strings last until this call returns, so the pointers passed on are valid only
    // that long.
    return SendMail(a.c_str(), b.c_str(), c.c_str());
}

HRESULT CModel::get_Model(CModel** model)
{
    if (!model)
        return E_POINTER;
    *model = this;
    return S_OK;
}

// ---- bus and archive ----

long CModel::OnMessage(DWORD, DWORD message, LPARAM param)
{
    // The model's own "error logged" message is not offered to the handlers: one that answered
    // S_OK to it would make the model send it again without end. S_OK here means the last handler
    // in the manager's list claimed the message.
    if (message != MT_MODEL_ERROR_LOGGED && m_pErrorManager && m_pErrorManager->HandleMessage(message, param) == S_OK)
        SendMessage(__FILE__, __LINE__, MT_MODEL_ERROR_LOGGED, 0);

    // What the session reports while this worker writes a copy into a file is about the file,
    // not the router: the model only saves its configuration file (15016) and cancels nothing.
    if (WritesConfigurationCopy()) {
        if (message == MT_QORV_ROUTER_CONFIGURED && m_pRouterData)
            m_pRouterData->SaveConfigFile(nullptr);
        return 0;
    }

    switch (message) {
    case MT_MODEL_ROUTER_CONNECTED: {
        // The result is ignored: a record that cannot be saved must not keep the name and the
        // callback below from being set.
        SaveRouterInfo();
        char name[kRouterNameLength + 1] = {};
        if (m_pRouterData)
            m_pRouterData->GetRouterName(name, sizeof name);
        name[kRouterNameLength] = '\0';
        {
            // The name is kept so that SetupComplete can tell whether the configuration renamed
            // the router. ConnectedRouterName reads it under the same lock.
            std::lock_guard<std::mutex> lk(m_csName);
            m_strConnectedRouterName = name;
        }
        // Set on each connection, because an address change or a reload takes the callback off and
        // the messages that end them only clear the flag.
        if (CCommandTarget* target = m_RequestEngine.GetCommandTarget())
            target->SetNotifyCallback(&CModel::_notify, reinterpret_cast<DWORD_PTR>(this));
        break;
    }
    case MT_QORV_ROUTER_CONFIGURED:
        SetupComplete();
        break;
    case MT_QORV_ETHERNET_IP_CHANGING:
    case MT_QORV_RELOAD_DISCONNECTING:
        // This loss of the link is expected. Without a callback _notify does not report it, and
        // the flag set below keeps a disconnect message from cancelling the requests.
        if (CCommandTarget* target = m_RequestEngine.GetCommandTarget())
            target->SetNotifyCallback(nullptr, reinterpret_cast<DWORD_PTR>(this));
        m_bNotifySuspended = TRUE;
        break;
    case MT_QORV_ETHERNET_IP_CHANGED:
    case MT_QORV_RELOAD_DISCONNECTED:
    case MT_QORV_ETHERNET_IP_CHANGE_ERROR:
        m_bNotifySuspended = FALSE;
        break;
    case MT_QORV_ROUTER_DISCONNECTED:
        // Does not wait for the requests to end, unlike the cancellations in the destructor and in
        // the save question below.
        if (!m_bNotifySuspended)
            m_RequestEngine.CancelAllRequests(FALSE);
        break;
    case MT_SETUP_SAVE_RESTORE_FILE: {
        auto* keep = reinterpret_cast<BOOL*>(param);
        if (!keep)
            break;
        *keep = KeepsSetup() ? TRUE : FALSE;
        // Kept to go on later: what runs stops first, so that what is kept is the model as the
        // router was left with it, not one a worker is still writing into.
        if (*keep)
            m_RequestEngine.CancelAllRequests(TRUE);
        break;
    }
    case MT_SETUP_WILL_KEEP:
        if (auto* keep = reinterpret_cast<BOOL*>(param))
            *keep = KeepsSetup() ? TRUE : FALSE;
        break;
    default:
        break;
    }
    return 0;
}

// True only when the connection could be read and says that setup and test are not complete. Any
// failure counts as nothing to keep.
bool CModel::KeepsSetup()
{
    CCurrentConnection* connection = nullptr;
    int complete = 0;
    return m_pRouterData && SUCCEEDED(m_pRouterData->GetCurrentConnection(&connection)) && connection &&
           SUCCEEDED(connection->GetSetupAndTestComplete(&complete)) && complete == 0;
}

long CModel::OnSaveToArchive(CArchiver& ar)
{
    if (!m_pRouterData)
        return E_UNEXPECTED;
    // The router data is all the model stores; session, requests and application are not part of
    // the archive.
    ar << static_cast<CArchiveObject*>(m_pRouterData);
    return S_OK;
}

long CModel::OnRestoreFromArchive(CArchiver& ar)
{
    if (!m_pRouterData)
        return E_UNEXPECTED;
    // The cast passes a temporary pointer, so m_pRouterData cannot be exchanged: the restore works
    // on the existing object, and pointers handed out earlier still hold.
    ar >> static_cast<CArchiveObject*>(m_pRouterData);
    return S_OK;
}

// ---- router and bookkeeping ----

void CModel::ReplaceCommandTarget(CCommandTarget* target)
{
    // Takes ownership of target; null just removes the current one. The new target is installed
    // before the old one is closed, so the engine does not point at a deleted object.
    CCommandTarget* old = m_RequestEngine.GetCommandTarget();
    m_RequestEngine.SetCommandTarget(target);
    if (old && old != target) {
        // The callback goes before the disconnect, so that closing the old session on purpose is
        // not reported to the model as a lost link.
        old->SetNotifyCallback(nullptr, 0);
        old->Disconnect();
        delete old;
    }
}

// With a null info only a fresh target is made, from the connection settings already in the router
// data, and bReadConfigFile is not looked at. With an info, the package, name and connection
// settings are taken from it first. Requests must be finished in both cases, because the old
// target is deleted.
HRESULT CModel::NewRouter(RTR_INFO* info, BOOL bReadConfigFile)
{
    // The requests that run use the current target and session.
    if (m_RequestEngine.GetOutstanding() > 0)
        return E_UNEXPECTED;
    CCurrentConnection* connection = nullptr;
    HRESULT hr = m_pRouterData->GetCurrentConnection(&connection);
    if (FAILED(hr))
        return hr;

    if (!info) {
        // If the type cannot be read it stays unknown, and a router target is made.
        CONNECTION_C_TYPE desired = CONNECTION_C_UNKNOWN;
        connection->GetDesiredConnectionType(&desired);
        if (desired == CONNECTION_C_FILE) {
            auto* file = new (std::nothrow) CCommandTargetFile;
            if (!file)
                return E_OUTOFMEMORY;
            CString name;
            connection->GetQorvConfigFilename(name);
            file->SetFilename(name);
            ReplaceCommandTarget(file);
        } else {
            auto* router = new (std::nothrow) CCommandTargetRouter;
            if (!router)
                return E_OUTOFMEMORY;
            ReplaceCommandTarget(router);
            // A router found by discovery before the wizard was left is closed again by the next
            // opening: the run left may have ended before it was.
            int discovered = 0;
            if (m_pQorv && SUCCEEDED(connection->GetDiscovered(&discovered)) && discovered)
                m_pQorv->TakeOverDiscoveredRouter();
        }
        return S_OK;
    }

    m_pRouterData->SetRoutersPackage(info->pPackage);

    // The pages take their resources from the router's package from now on.
    HINSTANCE module = AfxGetResourceHandle();
    if (info->pPackage && info->pPackage->pProductManager) {
        // If any step of this chain fails, module stays the current resource handle and the call
        // below changes nothing.
        IUnknown* unknown = nullptr;
        if (SUCCEEDED(info->pPackage->pProductManager->get_ResourceManager(&unknown)) && unknown) {
            IResourceManager* resources = nullptr;
            if (SUCCEEDED(unknown->QueryInterface(IID_IResourceManager, reinterpret_cast<void**>(&resources))) &&
                resources) {
                HINSTANCE packageModule = nullptr;
                if (SUCCEEDED(resources->get_Module(&packageModule)) && packageModule)
                    module = packageModule;
                resources->Release();
            }
            unknown->Release();
        }
    }
    // This is also the module that LoadCommonText searches first, so a package's strings take
    // precedence over the common ones.
    AfxSetResourceHandle(module);

    char name[sizeof info->szRouterName] = {};
    CopyTerminated(name, sizeof name, info->szRouterName);
    // A new router's name is not stored in the router data, though it still selects the
    // configuration file read at the end.
    if (!info->bNewRouter)
        m_pRouterData->SetRouterName(name);

    if (info->dwTargetKind == RTR_TARGET_ROUTER) {
        // S_FALSE, meaning no session, is the answer that lets the method go on. The package,
        // resource module and name have already been changed when it returns early here.
        hr = IsConnected();
        if (hr != S_FALSE)
            return hr;  // a session is up already (S_OK), or a failure
        // a router chosen starts a run of its own: its first opening records which router it is
        connection->SetRouterIdentity("");
        // Allocated before the old target is replaced, so running out of memory leaves the old one
        // in use.
        auto* router = new (std::nothrow) CCommandTargetRouter;
        if (!router)
            return E_OUTOFMEMORY;
        ReplaceCommandTarget(router);
        if (info->bNewRouter) {
            connection->SetDesiredConnectionType(CONNECTION_C_TELNET);
            // A new router has no address yet, so the old one is blanked. COM port -1 stands for
            // none, and 23 is the standard Telnet port.
            connection->BlankDesiredIPAddress();
            connection->set_COMPortNumber(-1);
            connection->set_TelnetPortNumber(23);
        } else {
            char address[sizeof info->szIPAddress] = {};
            CopyTerminated(address, sizeof address, info->szIPAddress);
            connection->SetDesiredIPAddress(address);
            connection->SetDesiredConnectionType(static_cast<CONNECTION_C_TYPE>(info->dwConnectionType));
            connection->set_COMPortNumber(info->nCOMPortNumber);
            connection->set_TelnetPortNumber(info->nTelnetPortNumber);
        }
    } else if (info->dwTargetKind == RTR_TARGET_FILE) {
        auto* file = new (std::nothrow) CCommandTargetFile;
        if (!file)
            return E_OUTOFMEMORY;
        ReplaceCommandTarget(file);
        connection->SetDesiredConnectionType(CONNECTION_C_FILE);
        // The engine holds the target by now, but it is the same object, so the file name can
        // still be set through this pointer.
        file->SetFilename(info->strFileName);
    } else {
        return E_INVALIDARG;
    }

    if (bReadConfigFile)
        return ReadRouterConfigFile(name);
    return S_OK;
}

// Reads the file twice: first into a scratch model to see whether it is worth taking, then into
// the real one. A file that is unreadable or has no service or interface is passed over with S_OK,
// and the router data stays as it was.
HRESULT CModel::ReadRouterConfigFile(const char* routerName)
{
    if (!*routerName)
        return S_OK;  // no name, no file
    if (LeavesFolder(routerName))
        return E_INVALIDARG;
    // The name becomes a relative path, so "branch1" reads "branch1.cfg"; this is why separators
    // and double dots were refused above.
    const std::string fileName = std::string(routerName) + ".cfg";
    CIniFile file(fileName.c_str());
    int services = 0;
    int interfaces = 0;
    {
        // A scratch model in a group of its own: nobody hears its changes.
        CRouterData scratch(CMessageTarget::NewGroup());
        if (scratch.ReadConfigFile(&file) != S_OK)
            return S_OK;
        scratch.GetNumberOfServices(&services, SERVICE_UNKNOWN);
        scratch.GetNumberOfInterfaces(&interfaces);
    }
    // Both counts start at 0, so a count that could not be read rejects the file just like an
    // empty one.
    if (services < 1 || interfaces < 1)
        return S_OK;
    // the router's own file: it brings the record of the lines written there
    return m_pRouterData->ReadConfigFile(&file, true) == S_OK ? S_OK : E_FAIL;
}

HRESULT CModel::GetRouterData(CRouterData** routerData)
{
    if (!routerData)
        return E_POINTER;
    *routerData = m_pRouterData;
    return m_pRouterData ? S_OK : E_UNEXPECTED;
}

HRESULT CModel::IsConnected()
{
    CCommandTarget* target = m_RequestEngine.GetCommandTarget();
    // Having no target is answered as not connected, which lets NewRouter proceed on a fresh
    // model.
    return target ? target->IsConnected() : S_FALSE;
}

HRESULT CModel::GetDeviceType(DWORD* type)
{
    CCommandTarget* target = m_RequestEngine.GetCommandTarget();
    if (!target)
        return E_POINTER;
    return target->GetDeviceType(type);
}

HRESULT CModel::SetTFP(CTemplateFileParser* parser)
{
    // Only the pointer is kept. The model's destructor does not delete the parser, so whoever sets
    // it must keep it alive while it is in use.
    m_pTFP = parser;
    return S_OK;
}

HRESULT CModel::GetTFP(CTemplateFileParser** parser)
{
    if (!parser)
        return E_POINTER;
    *parser = m_pTFP;
    return *parser ? S_OK : E_UNEXPECTED;
}

HRESULT CModel::SaveNewRouterInfo(BOOL save)
{
    // With FALSE, SaveRouterInfo answers S_FALSE and writes nothing. SetupComplete does not take
    // that as a failure and carries on.
    m_bSaveRouterInfo = save;
    return S_OK;
}

HRESULT CModel::ReopenLostSession(BOOL reopen)
{
    if (!m_pQorv)
        return E_UNEXPECTED;
    m_pQorv->SetReopenLostSession(reopen != FALSE);
    return S_OK;
}

ITLModel* CModel::GetModel()
{
    // The caller owes a Release for this reference, although the count does not decide when the
    // model is deleted.
    AddRef();
    return static_cast<ITLModel*>(this);
}

// Static, so the model travels as the context value. Nothing here can tell a deleted model from a
// living one, so the callback must be off before the model goes; ReplaceCommandTarget sees to
// that.
void CModel::_notify(DWORD code, DWORD_PTR context)
{
    auto* model = reinterpret_cast<CModel*>(context);
    if (code == ROUTER_NOTIFY_LINK_LOST && model)
        SendMessageEx(__FILE__, __LINE__, MT_MODEL_ROUTER_NOT_CONNECTED, NCR_CONNECT_FAILED, model->m_dwGroup);
}

CString CModel::ConnectedRouterName()
{
    std::lock_guard<std::mutex> lk(m_csName);
    return m_strConnectedRouterName;
}

// Collects the whole record before writing anything, so a failed read leaves the host's records
// unchanged. OnMessage calls it on connection, and SetupComplete again once the name may have
// changed.
HRESULT CModel::SaveRouterInfo()
{
    if (!m_bSaveRouterInfo)
        return S_FALSE;
    if (!m_pRouterData)
        return E_UNEXPECTED;
    CCurrentConnection* connection = nullptr;
    HRESULT hr = m_pRouterData->GetCurrentConnection(&connection);
    if (FAILED(hr))
        return hr;
    CONNECTION_C_TYPE desired = CONNECTION_C_UNKNOWN;
    if (FAILED(hr = connection->GetDesiredConnectionType(&desired)))
        return hr;
    // A configuration file has no address or port to connect to again, so there is no record to
    // save and this counts as success.
    if (desired == CONNECTION_C_FILE)
        return S_OK;

    _ROUTER_INFO record{};
    record.cbSize = sizeof record;
    char text[256] = {};
    if (FAILED(hr = connection->GetCurrentIPAddress(text, sizeof text)))
        return hr;
    // The limit of 17 includes the terminator. The same text buffer is used again for the name
    // below, so the address must be copied out first.
    CopyTerminated(record.szAddress, 17, text);  // an address: at most 16 characters
    if (FAILED(hr = m_pRouterData->GetRouterName(text, sizeof text)))
        return hr;
    CopyTerminated(record.szName, sizeof record.szName, text);
    if (FAILED(hr = m_pRouterData->GetRoutersPackage(&record.pPackage)))
        return hr;
    int comPort = 0;
    int telnetPort = 0;
    CONNECTION_C_TYPE current = CONNECTION_C_UNKNOWN;
    if (FAILED(hr = connection->get_COMPortNumber(&comPort)) ||
        FAILED(hr = connection->get_TelnetPortNumber(&telnetPort)) ||
        FAILED(hr = connection->GetCurrentConnectionType(&current)))
        return hr;
    record.dwCOMPort = static_cast<DWORD>(comPort);
    record.dwTelnetPort = static_cast<DWORD>(telnetPort);
    record.dwUser = 0;
    // A connection type of "not connected" is recorded as console, so the saved record names a way
    // to connect.
    record.dwConnect = current == CONNECTION_C_NOT_CONNECTED ? CONNECTION_C_CONSOLE : current;

    CHostPC* host = nullptr;
    hr = CHostPC::Instance(&host);
    if (FAILED(hr))
        return hr;
    if (!host)
        return E_FAIL;
    host->SaveLastConnectedIPAddress(record.szAddress);
    return host->SaveRouter(&record, FALSE);
}

// Brings the host's records in line with the finished configuration. The steps run in order and
// the first failure ends them, so a cost control error, for instance, leaves the neighbours
// unrecorded.
HRESULT CModel::SetupComplete()
{
    if (!m_pRouterData)
        return E_UNEXPECTED;
    CHostPC* host = nullptr;
    HRESULT hr = CHostPC::Instance(&host);
    if (FAILED(hr))
        return hr;
    if (!host)
        return E_FAIL;

    // Saved before the steps that can end the method early. The result is not looked at, so the
    // records are still updated when the file cannot be written.
    m_pRouterData->SaveConfigFile(nullptr);

    CCurrentConnection* connection = nullptr;
    if (FAILED(hr = m_pRouterData->GetCurrentConnection(&connection)))
        return hr;
    char name[kRouterNameLength + 1] = {};
    m_pRouterData->GetRouterName(name, sizeof name);
    name[kRouterNameLength] = '\0';
    const CString before = ConnectedRouterName();
    // After a rename the old record would stay beside the new one. A router connected as "Router"
    // and now called "Branch1" has "Router" cleared here. Both names are cut to 24 characters, so
    // a long unchanged name is not taken for a rename.
    if (!before.IsEmpty() && before != name)
        host->ClearRouter(before);

    CONNECTION_C_TYPE desired = CONNECTION_C_UNKNOWN;
    connection->GetDesiredConnectionType(&desired);
    // The old name has been cleared by now, but a file target gets no new record, cost control or
    // neighbours.
    if (desired == CONNECTION_C_FILE)
        return S_OK;

    host->ClearRouterList(1);
    if (FAILED(hr = SaveRouterInfo()))
        return hr;

    // The cost control of a router with an ISDN basic-rate interface.
    CInterface* bri = nullptr;
    if (SUCCEEDED(m_pRouterData->GetInterface(&bri, INTERFACE_BRI, -1, -1)) && bri) {
        CKVTSettings* settings = nullptr;
        int oneChannel = 0;
        int restrictTime = 0;
        char start[100] = {};
        char end[100] = {};
        // The conditions run left to right, so settings is valid before it is used, and the first
        // failure is the one returned.
        if (FAILED(hr = m_pRouterData->GetKVTSettings(&settings)) ||
            FAILED(hr = settings->GetRestrictDataToOneBChannel(&oneChannel)) ||
            FAILED(hr = settings->GetRestrictTimeDurationForDataCall(&restrictTime)) ||
            FAILED(hr = settings->GetStartTime(start, sizeof start)) ||
            FAILED(hr = settings->GetEndTime(end, sizeof end)))
            return hr;
        // Both times are terminated at their last byte in case a getter filled its buffer.
        start[sizeof start - 1] = end[sizeof end - 1] = '\0';
        if (FAILED(hr = host->SaveCostControlInfo(name, oneChannel, restrictTime, start, end)))
            return hr;
    }
    return RecordNeighbors(host);
}

// Saves one record for each neighbour whose model a package lists. A failure ends the loop, and
// the records already saved stay.
HRESULT CModel::RecordNeighbors(CHostPC* host)
{
    CRouterNeighborhood* neighbors = nullptr;
    HRESULT hr = m_pRouterData->GetRouterNeighborhood(&neighbors);
    if (FAILED(hr))
        return hr;
    int count = 0;
    if (FAILED(hr = neighbors->GetNumberOfRouters(&count)))
        return hr;
    for (int i = 0; i < count; ++i) {
        // A fresh zeroed record on every pass, so nothing from one neighbour is carried over to
        // the next.
        _ROUTER_INFO record{};
        record.cbSize = sizeof record;
        char text[256] = {};
        if (FAILED(hr = neighbors->GetRouterName(i, text, sizeof text)))
            return hr;
        CopyTerminated(record.szName, sizeof record.szName, text);
        if (FAILED(hr = neighbors->GetRouterIPAddress(i, text, sizeof text)))
            return hr;
        CopyTerminated(record.szAddress, 16, text);  // at most 15 characters
        // How to reach a neighbour is not known, so the type is unknown and the COM port is -1,
        // stored as the largest DWORD. The Telnet port gets its standard number.
        record.dwConnect = CONNECTION_C_UNKNOWN;
        record.dwCOMPort = static_cast<DWORD>(-1);
        record.dwTelnetPort = 23;
        record.dwUser = 0;
        if (FAILED(hr = neighbors->GetRouterSVT(i, text, sizeof text)))
            return hr;
        text[sizeof text - 1] = '\0';
        hr = host->FindPackage(text, &record.pPackage);
        if (FAILED(hr))
            return hr;
        if (hr == S_FALSE)
            continue;  // no package lists its model
        if (FAILED(hr = host->SaveRouter(&record, FALSE)))
            return hr;
    }
    return S_OK;
}

// ---- requests ----

HRESULT CModel::IsRequestComplete(DWORD handle, BOOL* done)
{
    return m_RequestEngine.IsRequestComplete(handle, done);
}

HRESULT CModel::GetRequestResult(DWORD handle, LONG* result)
{
    return m_RequestEngine.GetRequestResult(handle, result);
}

HRESULT CModel::GetRefusedCommand(CString& line)
{
    // Emptied before the target is asked, so without a target the caller gets an empty string
    // along with E_UNEXPECTED and no text from an earlier call. The four getters below follow the
    // same pattern.
    line = "";
    CCommandTarget* target = m_RequestEngine.GetCommandTarget();
    return target ? target->GetRefusedCommand(line) : E_UNEXPECTED;
}

HRESULT CModel::GetRefusalWords(CString& words)
{
    words = "";
    CCommandTarget* target = m_RequestEngine.GetCommandTarget();
    return target ? target->GetRefusalWords(words) : E_UNEXPECTED;
}

HRESULT CModel::GetLacking(CString& lines)
{
    lines = "";
    CCommandTarget* target = m_RequestEngine.GetCommandTarget();
    return target ? target->GetLacking(lines) : E_UNEXPECTED;
}

HRESULT CModel::GetUnsent(CString& what)
{
    what = "";
    CCommandTarget* target = m_RequestEngine.GetCommandTarget();
    return target ? target->GetUnsent(what) : E_UNEXPECTED;
}

HRESULT CModel::GetLeft(CString& lines)
{
    lines = "";
    CCommandTarget* target = m_RequestEngine.GetCommandTarget();
    return target ? target->GetLeft(lines) : E_UNEXPECTED;
}

HRESULT CModel::CancelRequest(DWORD handle, BOOL bWait)
{
    // With bWait the call returns after the request has ended; code that deletes what a request
    // uses needs that form, as the destructor shows.
    return m_RequestEngine.CancelRequest(handle, bWait);
}

HRESULT CModel::CancelAllRequests(BOOL bWait)
{
    return m_RequestEngine.CancelAllRequests(bWait);
}

int CModel::GetOutstandingRequests()
{
    // NewRouter refuses to replace the target while this number is above zero.
    return m_RequestEngine.GetOutstanding();
}
