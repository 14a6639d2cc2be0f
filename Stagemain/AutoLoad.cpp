#include "Stagemain/AutoLoad.h"

#include "Devstore/CurrentConnection.h"
#include "Devstore/SkippedDialogs.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/IniFile.h"
#include "Platform/Files.h"
#include "Platform/Path.h"
#include "Stagemain/StagemainShared.h"
#include "Wizcore/StateTypes.h"

#include <cstring>
#include <memory>

namespace {

std::string CurrentFolderFile(const char* name)
{
    char folder[1025] = {};
    if (GetCurrentDirectory(sizeof folder, folder) == 0)
        return name;
    return platform::JoinPath(folder, name);
}

}  // namespace

HRESULT ReadAutoLoad(const _PACKAGE_INFO* package, RTR_INFO& info)
{
    info = RTR_INFO{};
    if (!package)
        return E_FAIL;
    CIniFile file(CurrentFolderFile(kAutoLoadFile).c_str());
    auto data = std::make_unique<CRouterData>(0);
    if (FAILED(data->ReadConfigFile(&file)))
        return E_FAIL;
    CCurrentConnection* connection = nullptr;
    CONNECTION_C_TYPE type = CONNECTION_C_TELNET;
    if (FAILED(data->GetCurrentConnection(&connection)) || !connection ||
        FAILED(connection->GetDesiredConnectionType(&type)))
        return E_FAIL;

    info.dwTargetKind = RTR_TARGET_ROUTER;
    info.bNewRouter = TRUE;
    std::strncpy(info.szRouterName, package->szName, sizeof info.szRouterName - 1);
    info.nCOMPortNumber = -1;
    info.pPackage = package;
    switch (type) {
    case CONNECTION_C_TELNET:
        break;
    case CONNECTION_C_CONSOLE:
        info.bNewRouter = FALSE;
        break;
    case CONNECTION_C_FILE:
        info.dwTargetKind = RTR_TARGET_FILE;
        info.strFileName = CString(package->szName) + ".CFG";
        if (!stagemain::IsSafeFileName(info.strFileName))
            return E_FAIL;
        break;
    default:
        type = CONNECTION_C_TELNET;
        break;
    }
    info.dwConnectionType = static_cast<DWORD>(type);
    return S_OK;
}

HRESULT ReadAutoLoadSkippedDialogs(ITLStateMachine* machine, const CString& setupRootName)
{
    const CString& fileName = CHostPC::strCFG_FileName;
    CString lower = fileName;
    lower.MakeLower();
    if (fileName.Compare(kAutoLoadFile) != 0 || !CHostPC::strCountryName.IsEmpty() || lower.Find(".cfg") < 0)
        return S_OK;
    if (!machine)
        return E_UNEXPECTED;
    ITLState* root = nullptr;
    HRESULT hr = machine->FindState(stagemain::Wide(setupRootName).c_str(), &root);
    if (FAILED(hr))
        return hr;
    DWORD_PTR value = 0;
    if (FAILED(root->GetData(STATE_DATA_MODEL, &value)) || !value)
        return S_OK;
    CRouterData* data = nullptr;
    hr = reinterpret_cast<CModel*>(value)->GetRouterData(&data);
    if (FAILED(hr))
        return hr;
    CSkippedDialogs* skipped = nullptr;
    hr = data->GetSkippedDialogs(&skipped);
    if (FAILED(hr) || !skipped)
        return FAILED(hr) ? hr : S_OK;
    CIniFile file(CurrentFolderFile(fileName.GetString()).c_str());
    CFG_TYPE type = CFG_2_3_FORMAT;
    return skipped->ReadConfigFile(file, type) < 0 ? E_FAIL : S_OK;
}
