// The model's request operations: each queues one request body through the engine.
#include "Hubcore/Model.h"

#include "Cmdengine/CommandTargetFile.h"
#include "Devstore/routerdata.h"
#include "Hubcore/RequestBodies.h"
#include "Localsys/IniFile.h"

#include <new>

namespace {

// DWORD_PTR is as wide as a pointer, so the address survives the trip through the engine. The type
// is lost on the way, so each operation must pair its object with the body that expects it.
DWORD_PTR AsParam(const void* object)
{
    return reinterpret_cast<DWORD_PTR>(object);
}

} // namespace

// Every queued operation ends here. The caller's handle is written only once the engine has
// accepted the request; a refusal leaves it untouched.
HRESULT CModel::Queue(ASYNC_BODY_PROC body, DWORD_PTR parameter, DWORD* handle, CCommandTarget* target,
                      bool routerFree)
{
    DWORD queued = 0;
    const HRESULT hr = m_RequestEngine.StartRequest(body, parameter, &queued, target, routerFree);
    if (FAILED(hr))
        return hr;
    if (handle)
        *handle = queued;
    // Success becomes E_PENDING, which is why callers compare with exactly that value to learn
    // whether they still own what they passed.
    return E_PENDING;
}

HRESULT CModel::QueueKeepCurrent(ASYNC_BODY_PROC body, DWORD* handle, void* object, int repeat, DWORD waitMs)
{
    // On the heap because a worker reads the record after this call has returned. For example,
    // repeat 3 and waitMs 5000 travel as {object, 3, 5000}.
    auto* param = new (std::nothrow) KEEP_CURRENT_PARAM{object, repeat, waitMs};
    if (!param)
        return E_OUTOFMEMORY;
    // Once this answers E_PENDING the record belongs to the request and may already be in use on a
    // worker, so it must not be touched here again.
    const HRESULT hr = Queue(body, AsParam(param), handle);
    if (hr != E_PENDING)
        delete param;  // refused: the body never sees it
    return hr;
}

HRESULT CModel::DiscoverNewDevice()
{
    return Queue(BE_DiscoverNewDevice, 0, nullptr);
}

HRESULT CModel::Connect()
{
    if (!m_pQorv)
        return E_UNEXPECTED;
    return Queue(BE_Connect, 0, nullptr);
}

HRESULT CModel::EstablishConnection()
{
    if (!m_pQorv)
        return E_UNEXPECTED;
    // The opening tells its own end: a session it loses on the way (one a router switched off and
    // on drops at its address before discovery finds it again) is no lost line. The line is
    // watched again once the opening has connected.
    CCommandTarget* target = m_RequestEngine.GetCommandTarget();
    // Cleared before queueing, since a worker may start the opening before Queue returns.
    if (target)
        target->SetNotifyCallback(nullptr, reinterpret_cast<DWORD_PTR>(this));
    const HRESULT hr = Queue(BE_EstablishConnection, 0, nullptr);
    // After a refusal no opening will run to restore the watch, so it is restored here, but only
    // for a line that is up. The test is against S_OK because S_FALSE, meaning not connected, is a
    // success code too.
    if (hr != E_PENDING && target && target->IsConnected() == S_OK)
        target->SetNotifyCallback(&CModel::_notify, reinterpret_cast<DWORD_PTR>(this));
    return hr;
}

HRESULT CModel::Disconnect()
{
    return Queue(BE_Disconnect, 0, nullptr);
}

HRESULT CModel::Login()
{
    return Queue(BE_Login, 0, nullptr);
}

HRESULT CModel::Logout()
{
    return Queue(BE_Logout, 0, nullptr);
}

HRESULT CModel::QueryHardware()
{
    return Queue(BE_QueryHardware, 0, nullptr);
}

HRESULT CModel::QueryVersion()
{
    return Queue(BE_QueryVersion, 0, nullptr);
}

HRESULT CModel::ReloadRouter()
{
    return Queue(BE_ReloadRouter, 0, nullptr);
}

HRESULT CModel::EraseConfig()
{
    return Queue(BE_EraseConfig, 0, nullptr);
}

HRESULT CModel::SearchForSupportedServices()
{
    return Queue(BE_SearchForSupportedServices, 0, nullptr);
}

HRESULT CModel::TestConnection(CLayer2Node* node, DWORD* handle)
{
    if (!node)
        return E_POINTER;
    // The pointer itself is queued, not a copy of the node, so the node must outlive the request.
    // The same holds for the interfaces, services and lines below.
    return Queue(BE_TestConnection, AsParam(node), handle);
}

HRESULT CModel::TestInterface(CInterface* item, DWORD* handle)
{
    if (!item)
        return E_POINTER;
    return Queue(BE_TestInterface, AsParam(item), handle);
}

HRESULT CModel::ConfigureInterface(CInterface* item)
{
    if (!item)
        return E_POINTER;
    return Queue(BE_ConfigureInterface, AsParam(item), nullptr);
}

HRESULT CModel::ShutdownInterface(CInterface* item)
{
    if (!item)
        return E_POINTER;
    return Queue(BE_ShutdownInterface, AsParam(item), nullptr);
}

HRESULT CModel::StartupInterface(CInterface* item)
{
    if (!item)
        return E_POINTER;
    return Queue(BE_StartupInterface, AsParam(item), nullptr);
}

HRESULT CModel::KeepInterfaceCurrent(DWORD* handle, CInterface* item, int repeat, DWORD waitMs)
{
    // The handle is required because repeat 0 runs until cancelled, and CancelRequest needs it to
    // end this request alone.
    if (!handle || !item)
        return E_POINTER;
    return QueueKeepCurrent(BE_KeepInterfaceCurrent, handle, item, repeat, waitMs);
}

HRESULT CModel::TestService(CService* service, DWORD* handle)
{
    if (!service)
        return E_POINTER;
    return Queue(BE_TestService, AsParam(service), handle);
}

HRESULT CModel::ConfigureService(CService* service)
{
    if (!service)
        return E_POINTER;
    return Queue(BE_ConfigureService, AsParam(service), nullptr);
}

HRESULT CModel::CheckIfServiceCurrent(CService* service)
{
    if (!service)
        return E_POINTER;
    return Queue(BE_CheckIfServiceCurrent, AsParam(service), nullptr);
}

HRESULT CModel::KeepServiceCurrent(DWORD* handle, CService* service, int repeat, DWORD waitMs)
{
    if (!handle || !service)
        return E_POINTER;
    return QueueKeepCurrent(BE_KeepServiceCurrent, handle, service, repeat, waitMs);
}

HRESULT CModel::ConfigureLine(CLine* line)
{
    if (!line)
        return E_POINTER;
    return Queue(BE_ConfigureLine, AsParam(line), nullptr);
}

HRESULT CModel::KeepRouterCurrent(DWORD* handle, int repeat, DWORD waitMs)
{
    if (!handle)
        return E_POINTER;
    // No object goes into the record: the router as a whole is meant, so only the repeat count and
    // the pause matter.
    return QueueKeepCurrent(BE_KeepRouterCurrent, handle, nullptr, repeat, waitMs);
}

HRESULT CModel::ConfigureRouter(DWORD* handle)
{
    // The atomic is read once into a local, so a SetTFP(nullptr) on another thread cannot slip in
    // between the test and the use. The queued request keeps this parser even if another is set
    // later, so it must live until the request ends.
    if (CTemplateFileParser* parser = m_pTFP)
        return Queue(BE_SendTemplateFile, AsParam(parser), handle);
    return Queue(BE_ConfigureRouter, 0, handle);
}

HRESULT CModel::FindNeighborhood()
{
    return Queue(BE_FindNeighborhood, 0, nullptr);
}

HRESULT CModel::SaveToQorvConfigFile(const char* path)
{
    if (!path)
        return E_POINTER;
    auto* file = new (std::nothrow) CCommandTargetFile;
    if (!file)
        return E_OUTOFMEMORY;
    // The name has to be set before queueing, as the worker may begin writing at once.
    file->SetFilename(path);
    // Same body as ConfigureRouter, but with parameter 1 instead of 0 and a target of its own, so
    // the model's command target is not the one written to.
    const HRESULT hr = Queue(BE_ConfigureRouter, 1, nullptr, file);
    if (hr != E_PENDING)
        delete file;  // refused: the body would have deleted it
    return hr;
}

HRESULT CModel::SendMail(const char* from, const char* subject, const char* body)
{
    if (!from || !subject || !body)
        return E_POINTER;
    auto* param = new (std::nothrow) MAIL_PARAM;
    if (!param)
        return E_OUTOFMEMORY;
    // Copying the texts can run out of memory. Catching that here frees the record and keeps the
    // exception from leaving a method that reports by HRESULT.
    try {
        param->strFrom = from;
        param->strSubject = subject;
        param->strBody = body;
    } catch (...) {
        delete param;
        return E_OUTOFMEMORY;
    }
    // A lost session cancels every router request; the mail that reports it still goes.
    const HRESULT hr = Queue(BE_SendMail, AsParam(param), nullptr, nullptr, true);
    if (hr != E_PENDING)
        delete param;
    return hr;
}

HRESULT CModel::SaveToINIConfigFile(const char* path)
{
    if (!path)
        return E_POINTER;
    if (!m_pRouterData)
        return E_UNEXPECTED;
    // A local file object is enough because the save is called directly, not queued.
    CIniFile file(path);
    return m_pRouterData->SaveConfigFile(&file);
}
