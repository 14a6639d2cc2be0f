/*
 * Takes a finished set-up from the auto-load file in the current folder. ReadAutoLoad reads the
 * file into temporary router data, checks that the result can be used here, and passes on only a
 * short description of the target and how to connect to it. ReadAutoLoadSkippedDialogs reads the
 * same file again, this time into the model held by the set-up's root state. Both look the file up
 * in the current folder at the moment of the call, so that folder must not change between them.
 * They also depend on static CHostPC members for the PC's side: country, file name and lease
 * renewal.
 */
#include "Stagemain/AutoLoad.h"

#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/OstraSystemService.h"
#include "Devstore/Switch.h"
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
    // Zero means that the folder could not be read. The bare name is then returned, and a relative
    // name is still looked up in the current folder.
    if (GetCurrentDirectory(sizeof folder, folder) == 0)
        return name;
    return platform::JoinPath(folder, name);
}

// The PC renews its address lease after the set-up when it is a DHCP client of a router whose one
// LAN interface, an Ethernet, serves DHCP on one of its connections and no provider provisioning
// is on. A value that cannot be read renews nothing.
bool RenewsLease(CRouterData& data)
{
    CHostPC* host = nullptr;
    int dhcp = 0, lans = 0;
    if (FAILED(CHostPC::Instance(&host)) || !host || FAILED(host->IsDHCPEnabled(&dhcp)) || dhcp != 1 ||
        FAILED(data.get_NumberOfLANInterfaces(&lans)) || lans != 1)
        return false;
    CInterface* lan = nullptr;
    if (FAILED(data.GetInterface(&lan, INTERFACE_ETHERNET, 0, -1)) || !lan)
        return false;
    bool serves = false;
    int layer2 = 0;
    if (FAILED(lan->GetNumberOfLayer2Nodes(&layer2)))
        return false;
    // Stops at the first connection that serves DHCP. A connection that cannot be read before that
    // point ends the search with false, even if a later one would serve.
    for (int i = 0; i < layer2 && !serves; ++i) {
        CLayer2Node* node = nullptr;
        CLayer3Node* layer3 = nullptr;
        int enabled = 0;
        if (FAILED(lan->GetLayer2Node(i, &node)) || !node || FAILED(node->GetLayer3Node(&layer3, LAYER_3_IP)))
            return false;
        auto* ip = dynamic_cast<CIPNode*>(layer3);
        if (!ip || FAILED(ip->GetDHCPServerEnabled(&enabled)))
            return false;
        serves = enabled != 0;
    }
    COstraSystemService* provisioning = nullptr;
    int support = 0;
    if (FAILED(data.GetOstraSystemService(&provisioning)) || !provisioning ||
        FAILED(provisioning->GetEnableOstraSystemSupport(support)))
        return false;
    return serves && support == 0;
}

// The switch type of the file's basic-rate line is one the PC's country offers (true when the
// router has no basic-rate interface).
bool SwitchOffered(CRouterData& data)
{
    int count = 0;
    data.GetNumberOfInterfaces(&count);
    for (int i = 0; i < count; ++i) {
        CInterface* item = nullptr;
        INTERFACE_TYPE type = INTERFACE_NONE;
        // An interface that cannot be read is passed over like one of another type. Only from the
        // first basic-rate interface on does a failed read mean false.
        if (FAILED(data.GetInterface(i, &item)) || !item || FAILED(item->GetType(&type)) || type != INTERFACE_BRI)
            continue;
        auto* bri = dynamic_cast<CBRIInterface*>(item);
        CBRILine* line = nullptr;
        CSwitch* isdnSwitch = nullptr;
        SWITCH_TYPE wanted = SWITCH_UNKNOWN;
        if (!bri || FAILED(bri->GetBRILine(&line)) || !line || FAILED(line->GetSwitch(&isdnSwitch)) || !isdnSwitch ||
            FAILED(isdnSwitch->GetSwitchType(&wanted)))
            return false;
        CHostPC* host = nullptr;
        CCountryType country = COUNTRY_NONE;
        if (FAILED(CHostPC::Instance(&host)) || !host || FAILED(host->GetCountry(&country)))
            return false;
        int offered = 0;
        CSwitch::GetNumberOfSwitches(&offered, country);
        bool found = false;
        for (int k = 0; k < offered && !found; ++k) {
            SWITCH_TYPE each = SWITCH_UNKNOWN;
            found = SUCCEEDED(CSwitch::GetSwitch(k, country, &each)) && each == wanted;
        }
        // The first basic-rate interface decides; later ones are not looked at. A country that
        // offers no switches leaves found at false.
        return found;
    }
    return true;
}

}  // namespace

// Makes the file-local function callable from outside. The leading :: is needed, because a plain
// RenewsLease would find this function itself and recurse without end.
bool stagemain::RenewsLease(CRouterData& data) { return ::RenewsLease(data); }

HRESULT ReadAutoLoad(const _PACKAGE_INFO* package, RTR_INFO& info)
{
    // Cleared before any check, so an early failure never leaves values from a previous call in
    // info.
    info = RTR_INFO{};
    if (!package)
        return E_POINTER;
    CIniFile file(CurrentFolderFile(kAutoLoadFile).c_str());
    auto data = std::make_unique<CRouterData>(0);
    // S_FALSE: the file was cut short and nothing of it was taken.
    if (data->ReadConfigFile(&file) != S_OK)
        return E_AUTOLOAD_UNUSABLE;
    // The router data is gone when this function returns, so the lease question is settled here
    // and kept in a static flag.
    if (RenewsLease(*data))
        CHostPC::bRenewDHCPLease = 1;
    if (!SwitchOffered(*data))
        return E_AUTOLOAD_UNUSABLE;
    CCurrentConnection* connection = nullptr;
    CONNECTION_C_TYPE type = CONNECTION_C_TELNET;
    HRESULT hr = data->GetCurrentConnection(&connection);
    // Success without a connection is turned into an error, so that the one check below covers
    // both cases.
    if (SUCCEEDED(hr) && !connection)
        hr = E_POINTER;
    if (FAILED(hr) || FAILED(hr = connection->GetDesiredConnectionType(&type)))
        return hr;

    info.dwTargetKind = RTR_TARGET_ROUTER;
    info.bNewRouter = TRUE;
    stagemain::CopyField(info.szRouterName, sizeof info.szRouterName, package->szName);
    info.nCOMPortNumber = -1;
    info.pPackage = package;
    // Console clears bNewRouter, and a file target is named after the package: a package named "X"
    // gives "X.CFG". Since that name comes from the package, it must pass the file name check
    // first.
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
            return E_AUTOLOAD_UNUSABLE;
        break;
    default:
        // Any other stored type is handled as Telnet. The variable itself is changed because it is
        // copied into info below.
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
    // There is work only when the chosen file is the auto-load file and no country is set. The
    // name is compared with case, the ".cfg" part without it.
    if (fileName.Compare(kAutoLoadFile) != 0 || !CHostPC::strCountryName.IsEmpty() || lower.Find(".cfg") < 0)
        return S_OK;
    if (!machine)
        return E_UNEXPECTED;
    ITLState* root = nullptr;
    HRESULT hr = machine->FindState(stagemain::Wide(setupRootName).c_str(), &root);
    if (FAILED(hr))
        return hr;
    DWORD_PTR value = 0;
    // A root state without a model has nowhere to put the dialogs, which counts as nothing to do
    // and not as an error.
    if (FAILED(root->GetData(STATE_DATA_MODEL, &value)) || !value)
        return S_OK;
    CRouterData* data = nullptr;
    // The state keeps its model as a plain integer and the cast checks nothing, so only a CModel
    // pointer may be stored under STATE_DATA_MODEL.
    hr = reinterpret_cast<CModel*>(value)->GetRouterData(&data);
    if (FAILED(hr))
        return hr;
    CSkippedDialogs* skipped = nullptr;
    hr = data->GetSkippedDialogs(&skipped);
    if (FAILED(hr) || !skipped)
        return FAILED(hr) ? hr : S_OK;
    CIniFile file(CurrentFolderFile(fileName.GetString()).c_str());
    CFG_TYPE type = CFG_2_3_FORMAT;
    // Any negative result becomes E_FAIL; the reader's own code is not passed on.
    return skipped->ReadConfigFile(file, type) < 0 ? E_FAIL : S_OK;
}
