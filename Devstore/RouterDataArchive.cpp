// The root's model archive: supported services, interfaces and services first, then the
// settings objects and texts, then lines, router messages and GUI settings.
#include "Devstore/routerdata.h"

#include "Devstore/CurrentConnection.h"
#include "Devstore/DataMessages.h"
#include "Devstore/GUISetting.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Line.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/RouterMBoard.h"
#include "Devstore/RouterMessage.h"
#include "Devstore/Service.h"
#include "Devstore/ServiceSelection.h"
#include "Devstore/SkippedDialogs.h"
#include "Localsys/HostPC.h"
#include "Parcelo/MessageTarget.h"

namespace {

// A list count as read; a negative count is a damaged archive.
int ReadCount(CArchiver& ar)
{
    int count = 0;
    ar >> count;
    if (count < 0)
        throw CArchiveException(CArchiveException::badLength, "negative item count");
    return count;
}

}  // namespace

long CRouterData::OnSaveToArchive(CArchiver& ar)
{
    std::vector<SERVICE_TYPE> supported;
    std::vector<CInterface*> interfaces;
    std::vector<CService*> services;
    Locked([&] {
        supported = m_supportedServices;
        interfaces = m_interfaces;
        services = m_services;
        return S_OK;
    });
    ar << static_cast<int>(supported.size());
    for (SERVICE_TYPE type : supported)
        ar << static_cast<int>(type);

    ar << static_cast<int>(interfaces.size());
    for (CInterface* item : interfaces) {
        INTERFACE_TYPE type = INTERFACE_NONE;
        item->GetType(&type);
        ar << static_cast<int>(type);
        ar << static_cast<CArchiveObject&>(*item);
    }

    ar << static_cast<int>(services.size());
    for (CService* item : services) {
        SERVICE_TYPE type = SERVICE_UNKNOWN;
        item->GetType(&type);
        ar << static_cast<int>(type);
        ar << static_cast<CArchiveObject&>(*item);
    }

    HRESULT hr = Locked([&] {
        ar << static_cast<CArchiveObject&>(*m_pCurrentConnection);
        ar << static_cast<CArchiveObject&>(*m_pRouterMBoard);
        ar << static_cast<CArchiveObject&>(*m_pKVTSettings);
        ar << m_bStartMonitorOnExit << m_strRouterName << m_strRouterModel
           << devstore::SealSecret(m_strPassword) << devstore::SealSecret(m_strEnablePassword)
           << m_strQorvVersion << m_strUserName << static_cast<int>(m_lUniqueIDCounter)
           << m_bFromCfgFile << m_bSkipAllTests << m_bFirewallGenned;
        ar << static_cast<CArchiveObject*>(m_pOstraSystemService);
        ar << static_cast<CArchiveObject*>(m_pServiceSelection);
        ar << m_strAdditionalCommands;
        ar << static_cast<CArchiveObject*>(m_pSkippedDialogs);
        ar << (m_pPackage ? 1 : 0);
        if (m_pPackage)
            ar << m_pPackage->szName;
        return S_OK;
    });
    if (FAILED(hr))
        return hr;

    std::vector<CLine*> lines;
    std::vector<CRouterMessage*> messages;
    std::vector<CGUISetting*> settings;
    Locked([&] {
        lines = m_lines;
        messages = m_routerMessages;
        settings = m_guiSettings;
        return S_OK;
    });
    ar << static_cast<int>(lines.size());
    for (CLine* item : lines) {
        LINE_TYPE type = LINE_UNKNOWN;
        item->GetType(&type);
        ar << static_cast<int>(type);
        ar << static_cast<CArchiveObject&>(*item);
    }
    ar << static_cast<int>(messages.size());
    for (CRouterMessage* item : messages)
        ar << static_cast<CArchiveObject&>(*item);
    ar << static_cast<int>(settings.size());
    for (CGUISetting* item : settings)
        ar << static_cast<CArchiveObject&>(*item);
    return S_OK;
}

long CRouterData::OnRestoreFromArchive(CArchiver& ar)
{
    // The archive is restored into a scratch root (of a group of its own: this root's listeners
    // hear nothing of it) that this one takes over only when the whole record restored; a refused
    // archive leaves the model as it was. Values the archive holds that the setters would refuse
    // keep this root's.
    CRouterData scratch(CMessageTarget::NewGroup());
    scratch.TakeSettingsOf(*this, false);
    if (m_pSkippedDialogs != nullptr && scratch.m_pSkippedDialogs != nullptr)
        devstore::CopyRecord(*m_pSkippedDialogs, *scratch.m_pSkippedDialogs);
    const HRESULT hr = scratch.RestoreArchiveBody(ar);
    if (FAILED(hr))
        return hr;
    // A record with values left over is refused after this returns: nothing is taken over then.
    if (!ar.AtObjectEnd())
        return E_FAIL;
    TakeSettingsOf(scratch, true);
    TakeListsOf(scratch);
    if (m_pSkippedDialogs != nullptr && scratch.m_pSkippedDialogs != nullptr &&
        !devstore::CopyRecord(*scratch.m_pSkippedDialogs, *m_pSkippedDialogs)) {
        CRouterData* self = this;
        *m_pSkippedDialogs = *scratch.m_pSkippedDialogs;
        m_pSkippedDialogs->SetRouterDataPtr(&self);
    }
    int messages = 0;
    Locked([&] {
        // The archive names the package (one not installed reads as none) or keeps this root's.
        m_pPackage = scratch.m_pPackage;
        messages = static_cast<int>(m_routerMessages.size());
        return S_OK;
    });
    for (int i = 0; i < messages; ++i)
        SendRootMessage(MT_DATA_ROUTER_MESSAGE_CREATED);
    return S_OK;
}

HRESULT CRouterData::RestoreArchiveBody(CArchiver& ar)
{
    ClearListOfSupportedServices();
    for (int i = 0, n = ReadCount(ar); i < n; ++i) {
        int type = 0;
        ar >> type;
        AddSupportedService(static_cast<SERVICE_TYPE>(type));
    }

    while (SUCCEEDED(ReleaseInterface(0))) {
    }
    for (int i = 0, n = ReadCount(ar); i < n; ++i) {
        int type = 0;
        ar >> type;
        CInterface* item = nullptr;
        // The stream holds no length for a record, so nothing after one can be read.
        if (FAILED(AddInterface(static_cast<INTERFACE_TYPE>(type), &item)))
            return E_FAIL;
        ar >> static_cast<CArchiveObject&>(*item);
        // What a configuration file could not carry is refused as its reader refuses it.
        if (!item->FitsPlace(i))
            return E_FAIL;
    }

    while (SUCCEEDED(ReleaseService(0))) {
    }
    for (int i = 0, n = ReadCount(ar); i < n; ++i) {
        int type = 0;
        ar >> type;
        CService* item = nullptr;
        if (FAILED(AddService(static_cast<SERVICE_TYPE>(type), &item)))
            return E_FAIL;
        ar >> static_cast<CArchiveObject&>(*item);
    }

    int counter = 0;
    HRESULT hr = Locked([&] {
        ar >> static_cast<CArchiveObject&>(*m_pCurrentConnection);
        ar >> static_cast<CArchiveObject&>(*m_pRouterMBoard);
        ar >> static_cast<CArchiveObject&>(*m_pKVTSettings);
        std::string name, model, password, enable, version, user;
        ar >> m_bStartMonitorOnExit >> name >> model >> password >> enable >> version >> user >>
            counter >> m_bFromCfgFile >> m_bSkipAllTests >> m_bFirewallGenned;
        // Values that could not be set through the setters are not taken.
        if (SUCCEEDED(ValidateRouterName(name.c_str())))
            m_strRouterName = name;
        if (!model.empty() && !devstore::HasCommandBreaker(model.c_str()))
            m_strRouterModel = model;
        password = devstore::OpenSecret(password);
        if (SUCCEEDED(ValidatePassword(password.c_str())))
            m_strPassword = password;
        enable = devstore::OpenSecret(enable);
        if (SUCCEEDED(ValidatePassword(enable.c_str())))
            m_strEnablePassword = enable;
        if (!version.empty() && !devstore::HasCommandBreaker(version.c_str()))
            m_strQorvVersion = version;
        if (SUCCEEDED(ValidateUserName(user.c_str())))
            m_strUserName = user;
        m_lUniqueIDCounter = counter;
        ar >> static_cast<CArchiveObject*>(m_pOstraSystemService);
        ar >> static_cast<CArchiveObject*>(m_pServiceSelection);
        ar >> m_strAdditionalCommands;
        ar >> static_cast<CArchiveObject*>(m_pSkippedDialogs);
        int hasPackage = 0;
        ar >> hasPackage;
        if (hasPackage == 1) {
            std::string packageName;
            ar >> packageName;
            CHostPC* host = nullptr;
            const _PACKAGE_INFO* package = nullptr;
            if (SUCCEEDED(CHostPC::Instance(&host)) && host != nullptr &&
                SUCCEEDED(host->FindPackageEx(packageName.c_str(), &package)))
                m_pPackage = package;
            else
                m_pPackage = nullptr;
        }
        return S_OK;
    });
    if (FAILED(hr))
        return hr;

    while (SUCCEEDED(ReleaseLine(0))) {
    }
    for (int i = 0, n = ReadCount(ar); i < n; ++i) {
        int type = 0;
        ar >> type;
        CLine* item = nullptr;
        if (FAILED(AddLine(static_cast<LINE_TYPE>(type), &item)))
            return E_FAIL;
        ar >> static_cast<CArchiveObject&>(*item);
    }

    while (SUCCEEDED(ReleaseRouterMessage(0))) {
    }
    for (int i = 0, n = ReadCount(ar); i < n; ++i) {
        CRouterMessage* item = nullptr;
        if (FAILED(AddRouterMessage(&item)))
            return E_FAIL;
        ar >> static_cast<CArchiveObject&>(*item);
    }

    while (SUCCEEDED(ReleaseGUISetting(0))) {
    }
    for (int i = 0, n = ReadCount(ar); i < n; ++i) {
        CGUISetting* item = nullptr;
        if (FAILED(AddGUISetting(&item)))
            return E_FAIL;
        ar >> static_cast<CArchiveObject&>(*item);
    }
    // The counter as archived (the records made after it was read handed out identities before
    // they took their own); identities handed out later must not repeat restored ones.
    Locked([&] {
        m_lUniqueIDCounter = counter;
        return S_OK;
    });
    RaiseCounterAboveIDs();
    return S_OK;
}
