/*
 * Roots the setup of one router and owns its model, which the states below reach through
 * STATE_DATA_MODEL. OnInit publishes the limits and, for a new root, adds the steps; the model
 * comes later, when OnMessage receives the router info or an archive, and both paths pass through
 * CreateModel before NewRouter. The router-connected broadcast then brings the services into line
 * and needs the model to exist. Streaming out writes the model and then three flags, which
 * StreamIn reads back in the same order.
 */
#include "Stageheron/HeronSState.h"

#include "Devstore/BRIInterface.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/Interface.h"
#include "Devstore/POTSService.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Hubcore/RtrInfo.h"
#include "Hubcore/TemplateFileParser.h"
#include "Localsys/ProductManager.h"
#include "Parcelo/Archiver.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Bstr.h"
#include "Platform/Resource.h"
#include "Widgetry/RtfBufManList.h"
#include "Widgetry/WizardFrame.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

// The oldest router OS release the setup accepts: 11.2(9).
constexpr DWORD kMinMajor = 11, kMinMinor = 2, kMinRelease = 9;

// OnInit publishes these pairs for a restored root as well as for a new one, so the states below
// can read them with GetData in both cases.
const struct {
    DWORD key;
    DWORD_PTR value;
} kLimits[] = {
    {STATE_DATA_MAX_FR_NODES, 2},        {STATE_DATA_MAX_BRI_PPP_NODES, 2}, {STATE_DATA_MAX_WAN_CONNECTIONS, 2},
    {STATE_DATA_MAX_ISP_CONNECTIONS, 1}, {STATE_DATA_MAX_RCN_CONNECTIONS, 1},
};

// The array order becomes the child order, so moving an entry changes the sequence of the setup.
const char16_t* const kSteps[] = {
    u"QorvConnect\\ConnectToRouter", u"SetupType\\SetupTypeSS", u"SetupType\\QueryModel",
    u"HeronSetup\\WizardSState",     u"SetupTest\\SetupTestSS",
};

// Frees the BSTR when it goes.
struct OwnedBstr {
    BSTR text = nullptr;
    // SysFreeString accepts null, so this also holds when the getter never filled the string.
    ~OwnedBstr() { SysFreeString(text); }
};

}  // namespace

CHeronSState::CHeronSState() = default;

CHeronSState::~CHeronSState()
{
    // A non-empty name means that AddRtf accepted it: UsePackageHelp clears the buffer when
    // registering fails.
    if (m_szHelpText[0] != '\0')
        CRtfBufManList::RemoveRtf(m_szHelpText);
    // The template chosen for this router goes with its model.
    CTemplateFileParser* parser = nullptr;
    if (m_pModel && SUCCEEDED(m_pModel->GetTFP(&parser)) && parser) {
        // The parser is detached before it is deleted, so the model holds no dangling pointer when
        // it is destroyed below.
        m_pModel->SetTFP(nullptr);
        delete parser;
    }
    m_pModel.reset();
}

HRESULT CHeronSState::get_Model(CModel** model)
{
    // On failure *model is left as the caller set it, so the result has to be checked before the
    // pointer is used.
    if (!model || !m_pModel)
        return E_POINTER;
    *model = m_pModel.get();
    return S_OK;
}

HRESULT CHeronSState::OnInit(DWORD initFlags)
{
    HRESULT hr = S_OK;
    for (const auto& limit : kLimits)
        if (FAILED(hr = SetData(limit.key, limit.value)))
            return hr;
    // A restored root stops here with its limits set; its steps come back from the archive, and
    // adding them here as well would double them.
    if (initFlags != INIT_NEW)
        return hr;
    if (!StateMachine())
        return E_UNEXPECTED;
    for (const char16_t* step : kSteps)
        if (FAILED(hr = AddChildState(step, nullptr, INIT_NEW)))
            return hr;
    return S_OK;
}

HRESULT CHeronSState::OnEnterState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    return 0;
}

HRESULT CHeronSState::OnExitState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    return 0;
}

// Can run more than once: an existing model is kept, while the publishing, the application link
// and the list of skippable names are done again on each call.
HRESULT CHeronSState::CreateModel()
{
    if (!m_pModel) {
        // The model's group is a number of its own, never taken from an address.
        m_pModel.reset(new (std::nothrow)
                           CModel(CMessageTarget::NewGroup(), kMinMajor, kMinMinor, kMinRelease, nullptr));
        if (!m_pModel)
            return E_OUTOFMEMORY;
    }
    // The raw pointer travels as an integer and ownership stays with m_pModel, so whoever reads
    // the key must neither delete the model nor use it after this root is gone.
    HRESULT hr = SetData(STATE_DATA_MODEL, reinterpret_cast<DWORD_PTR>(m_pModel.get()));
    if (FAILED(hr))
        return hr;
    // The link to the application is optional: without a machine, an application or a model
    // interface it is left out and the method goes on.
    if (ITLStateMachine* machine = StateMachine()) {
        IUnknown* app = nullptr;
        if (SUCCEEDED(machine->get_Application(&app)) && app) {
            IUnknown* unknown = nullptr;
            // Asking for IID_IUnknown yields the object's COM identity pointer with a reference of
            // its own, so app can be released straight away.
            const HRESULT found = app->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
            app->Release();
            if (SUCCEEDED(found) && unknown) {
                ITLModel* model = m_pModel->GetModel();
                if (model) {
                    model->put_Application(unknown);
                    model->Release();
                }
                unknown->Release();
            }
        }
    }
    CRouterData* data = nullptr;
    hr = m_pModel->GetRouterData(&data);
    if (FAILED(hr))
        return hr;
    data->SetIsSetup(1);
    if (ITLStateMachine* machine = StateMachine()) {
        int count = 0;
        if (SUCCEEDED(machine->get_SkippableStateCount(&count))) {
            CArray<CString, CString> names;
            for (int i = 0; i < count; ++i) {
                BSTR name = nullptr;
                // A name that cannot be read still takes a place as an empty string, which keeps
                // positions equal to the machine's indexes: if name 1 of three fails, the list
                // holds name 0, an empty string and name 2.
                if (SUCCEEDED(machine->GetSkippableStateName(i, &name)) && name)
                    names.Add(CString(platform::BstrToUtf8(name).c_str()));
                else
                    names.Add(CString());
                SysFreeString(name);
            }
            data->SetSkippableDialogStrings(&names);
        }
    }
    return hr;
}

HRESULT CHeronSState::UsePackageHelp(IProductManager* manager)
{
    OwnedBstr help;
    // A missing WinHelp file or frame is passed over; the result depends on the help text further
    // down.
    if (SUCCEEDED(manager->get_HelpFileName(&help.text)) && help.text) {
        CWizardFrame* frame = nullptr;
        if (SUCCEEDED(GetWizardFrame(frame)) && frame) {
            std::string name = platform::BstrToUtf8(help.text);
            // Cuts the name to at most 255 bytes: 300 become 255, while 40 stay 40, because the
            // minimum keeps resize from padding.
            name.resize(std::min<size_t>(name.size(), 255));
            frame->SetWinHelpFilePath(name.c_str());
        }
    }
    OwnedBstr rtf;
    HRESULT hr = manager->get_RtfFileName(&rtf.text);
    if (FAILED(hr))
        return hr;
    if (!rtf.text)
        return E_FAIL;
    const std::string name = platform::BstrToUtf8(rtf.text);
    // The old text has to be removed before the buffer is overwritten, as the buffer is this
    // object's sole record of the registered name. The early returns above leave the earlier text
    // registered.
    if (m_szHelpText[0] != '\0')
        CRtfBufManList::RemoveRtf(m_szHelpText);
    std::strncpy(m_szHelpText, name.c_str(), sizeof m_szHelpText - 1);
    // strncpy writes no terminator when the name has 255 bytes or more, so the last of the 256
    // bytes is set by hand.
    m_szHelpText[sizeof m_szHelpText - 1] = '\0';
    hr = CRtfBufManList::AddRtf(m_szHelpText);
    // An empty buffer stands for nothing registered, so neither the next call nor the destructor
    // removes a text that was not added.
    if (FAILED(hr))
        m_szHelpText[0] = '\0';
    return hr;
}

HRESULT CHeronSState::RouterInfo(RTR_INFO* info)
{
    if (!info)
        return E_POINTER;
    HRESULT hr = CreateModel();
    if (FAILED(hr))
        return hr;
    // The flag is inverted on the way: a set bNewRouter passes 0 and a clear one passes 1.
    // StreamIn passes 0 too, but without an info.
    hr = m_pModel->NewRouter(info, info->bNewRouter ? 0 : 1);
    // Help is registered whatever NewRouter answered, and the caller gets NewRouter's result, not
    // that of the help.
    if (info->pPackage && info->pPackage->pProductManager)
        UsePackageHelp(info->pPackage->pProductManager);
    return hr;
}

HRESULT CHeronSState::StreamIn(CArchiver& archiver)
{
    HRESULT hr = CreateModel();
    if (FAILED(hr))
        return hr;
    int discovered = 0, setUp = 0, erase = 0;
    try {
        archiver >> static_cast<CArchiveObject*>(m_pModel.get()) >> discovered >> setUp >> erase;
    } catch (const CArchiveException&) {
        return E_FAIL;
    }
    // Each flag must be 0 or 1. Combining them and masking out bit 0 leaves any stray bit: 1, 0, 1
    // gives 0 and passes, while 1, 2, 0 gives 3 and then 2, and is refused. Negative values fail
    // as well.
    if (((discovered | setUp | erase) & ~1) != 0)
        return E_FAIL;
    CRouterData* data = nullptr;
    CCurrentConnection* connection = nullptr;
    if (FAILED(m_pModel->GetRouterData(&data)) || !data || FAILED(data->GetCurrentConnection(&connection)) || !connection)
        return E_FAIL;
    connection->SetDiscovered(discovered);
    connection->SetTrellanRouter(setUp);
    connection->SetEraseConfig(erase);
    hr = m_pModel->NewRouter(nullptr, 0);
    // The router data is fetched again after NewRouter; the pointer obtained before that call is
    // not relied on.
    data = nullptr;
    const _PACKAGE_INFO* package = nullptr;
    if (FAILED(m_pModel->GetRouterData(&data)) || FAILED(data->GetRoutersPackage(&package)) || !package ||
        !package->pProductManager)
        return hr;
    IProductManager* manager = package->pProductManager;
    UsePackageHelp(manager);
    IUnknown* resources = nullptr;
    if (SUCCEEDED(manager->get_ResourceManager(&resources)) && resources) {
        IResourceManager* resourceManager = nullptr;
        if (SUCCEEDED(resources->QueryInterface(IID_IResourceManager, reinterpret_cast<void**>(&resourceManager))) &&
            resourceManager) {
            HINSTANCE module = nullptr;
            // Makes the package's module the default source of resources, the one
            // AfxGetResourceHandle returns from then on. Without a module the current source
            // stays.
            if (SUCCEEDED(resourceManager->get_Module(&module)) && module)
                AfxSetResourceHandle(module);
            resourceManager->Release();
        }
        resources->Release();
    }
    return hr;
}

// Acts only on a mismatch: a service held but not supported is released, one supported but missing
// is added, and the other two combinations change nothing. The first failure ends the walk, and
// services handled before it stay as changed.
HRESULT CHeronSState::UpdateSupportedServices()
{
    CRouterData* data = nullptr;
    if (!m_pModel)
        return E_POINTER;
    HRESULT hr = m_pModel->GetRouterData(&data);
    if (FAILED(hr))
        return hr;
    for (int type : kCheckedServices) {
        const auto service = static_cast<SERVICE_TYPE>(type);
        int supported = 0;
        if (FAILED(hr = data->GetServiceSupported(service, &supported)))
            return hr;
        CService* item = nullptr;
        // Whether the service is held is read from item, which starts null, and not from the
        // call's result.
        data->GetService(&item, service, 0);
        if (item && !supported) {
            if (FAILED(hr = data->ReleaseService(&item)))
                return hr;
        } else if (!item && supported) {
            if (FAILED(hr = data->AddService(service, &item)))
                return hr;
            // Only a POTS service added just now is tied to the BRI interface; one that was
            // already held is left as it is.
            if (service == SERVICE_POTS) {
                CInterface* bri = nullptr;
                if (FAILED(hr = data->GetInterface(&bri, INTERFACE_BRI, -1, -1)))
                    return hr;
                if (!bri)
                    return E_FAIL;
                auto* pots = dynamic_cast<CPOTSService*>(item);
                auto* briInterface = dynamic_cast<CBRIInterface*>(bri);
                // dynamic_cast gives null for an object of another class, so a wrong type ends in
                // E_FAIL before either pointer is used.
                if (!pots || !briInterface)
                    return E_FAIL;
                if (FAILED(hr = pots->SetBRIInterface(briInterface)))
                    return hr;
            }
        }
    }
    return S_OK;
}

HRESULT CHeronSState::OnMessage(DWORD, DWORD msg, LPARAM param)
{
    switch (msg) {
    case MT_MODEL_ROUTER_INFO:
        return RouterInfo(reinterpret_cast<RTR_INFO*>(param));
    case MT_MODEL_BROADCAST_ROUTER_CONNECTED:
        return UpdateSupportedServices();
    case MT_SETUP_STREAM_IN:
        // Null is refused here because the next step turns the pointer into a reference.
        if (!param)
            return E_POINTER;
        return StreamIn(*reinterpret_cast<CArchiver*>(param));
    case MT_SETUP_STREAM_OUT:
        if (!param)
            return E_POINTER;
        try {
            // The model, then what the session learnt of the router that the model's own record
            // leaves out: found by discovery, set up by this program before, to be erased.
            CRouterData* data = nullptr;
            CCurrentConnection* connection = nullptr;
            int discovered = 0, setUp = 0, erase = 0;
            // If a link in this chain is missing the flags stay 0 and are still written, so the
            // reader finds three values after the model. They go out as 0 or 1, the only values
            // StreamIn accepts.
            if (m_pModel && SUCCEEDED(m_pModel->GetRouterData(&data)) && data &&
                SUCCEEDED(data->GetCurrentConnection(&connection)) && connection) {
                connection->GetDiscovered(&discovered);
                connection->GetTrellanRouter(&setUp);
                connection->GetEraseConfig(&erase);
            }
            *reinterpret_cast<CArchiver*>(param) << static_cast<CArchiveObject*>(m_pModel.get()) << (discovered ? 1 : 0)
                                                 << (setUp ? 1 : 0) << (erase ? 1 : 0);
        } catch (const CArchiveException&) {
            return E_FAIL;
        }
        return S_OK;
    default:
        return 1;
    }
}
