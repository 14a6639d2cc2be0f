/*
 * Asks whether the router is reached over the network or the console and stores the answer as the
 * desired connection type. OnEnterState reads a private copy of the service file, and NetworkCheck
 * compares the PC's address settings with it; when they fit, the page is passed over. IsSkippable
 * makes the same check on a copy of its own and settles the connection type without asking. The
 * forward exit also keeps the choice as a GUI setting, which preselects the page on the next
 * entry.
 */
#include "Stagereach/RouterConnectionTypeState.h"

#include "Cmdengine/CommandTarget.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/GUISetting.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/routerdata.h"
#include "Hubcore/Model.h"
#include "Localsys/HostPC.h"
#include "Stagereach/PCNetworkCheck.h"
#include "Stagereach/RouterConnectionTypeTopic.h"
#include "Stagereach/ServiceFile.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

#include <cstdlib>
#include <new>
#include <string>

namespace {

constexpr const char* kSetting = "RouterConnectionType";

CHostPC* Host()
{
    CHostPC* host = nullptr;
    CHostPC::Instance(&host);
    return host;
}

}  // namespace

CRouterConnectionTypeState::CRouterConnectionTypeState() = default;
CRouterConnectionTypeState::~CRouterConnectionTypeState() = default;

HRESULT CRouterConnectionTypeState::OnInit(DWORD)
{
    if (FAILED(LoadSkipName(9032)))
        SetSkipName("PCToRouterConnection");
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

void CRouterConnectionTypeState::SetDesired(int type)
{
    CRouterData* data = nullptr;
    CCurrentConnection* cc = nullptr;
    if (SUCCEEDED(GetRouterData(data)) && data && SUCCEEDED(data->GetCurrentConnection(&cc)) && cc)
        cc->SetDesiredConnectionType(static_cast<CONNECTION_C_TYPE>(type));
}

// 1 means there is nothing to ask, 0 that the PC's settings do not fit the file or its address
// cannot be read. A pool in the file decides before any forced address.
HRESULT CRouterConnectionTypeState::NetworkCheck(CRouterData& file)
{
    CModel* model = nullptr;
    DWORD device = 0;
    if (SUCCEEDED(GetModel(model)) && model && SUCCEEDED(model->GetDeviceType(&device)) && device == DEVICE_TYPE_FILE)
        return 1;
    // The check is not a pure question: in this case it also sets the connection type to console.
    if (CHostPC::bRenewDHCPLease) {
        SetDesired(CONNECTION_C_CONSOLE);
        return 1;
    }
    CHostPC* host = Host();
    if (!host)
        return 0;
    int valid = 0;
    CIPAddress address;
    if (FAILED(host->IsStackValid(&valid)) || FAILED(host->GetIPAddress(&address)) || !valid || !address.IsValid())
        return 0;
    std::string ip, mask, network;
    if (!pc_network::PCNetwork(*host, &ip, &mask, &network))
        return 1;
    std::string poolNet, poolMask;
    if (pc_network::ServicePool(file, &poolNet, &poolMask) == S_OK) {
        if (poolNet != network || poolMask != mask)
            return 0;
        return pc_network::IsDhcp(*host) ? 0 : 1;
    }
    CKVTSettings* flags = nullptr;
    int force = 0;
    if (FAILED(file.GetKVTSettings(&flags)) || !flags || FAILED(flags->GetForceStaticOnPC(&force)) || !force)
        return 1;
    if (pc_network::IsDhcp(*host))
        return 1;
    CString wantIp, wantMask;
    flags->GetForceStaticIPAddress(&wantIp);
    flags->GetForceStaticIPMask(&wantMask);
    return ip == wantIp.GetString() && mask == wantMask.GetString() ? 1 : (valid ? 0 : 1);
}

HRESULT CRouterConnectionTypeState::ReadFileCopy()
{
    m_pFile.reset(new (std::nothrow) CRouterData(0));
    if (!m_pFile)
        return E_OUTOFMEMORY;
    HRESULT hr = pc_network::ReadServiceFile(*m_pFile);
    if (SUCCEEDED(hr))
        hr = pc_network::ApplyProviderMode(*m_pFile);
    // A copy that failed is dropped, so the next OnOKToSkip reads again and does not decide from
    // half-filled data.
    if (FAILED(hr))
        m_pFile.reset();
    return hr;
}

HRESULT CRouterConnectionTypeState::OnOKToSkip()
{
    // A state restored from the archive and not entered since decides as the one left did.
    if (!m_pFile && FAILED(ReadFileCopy()))
        return 0;
    return NetworkCheck(*m_pFile);
}

// The answer is in skippable; the return value is 0 for every call with a valid pointer. When the
// page is to be skipped nobody asks the user, so the connection type is settled here.
HRESULT CRouterConnectionTypeState::IsSkippable(int* skippable)
{
    if (!skippable)
        return E_POINTER;
    *skippable = 0;
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return 0;
    std::string name = GetSkipName().GetString();
    data->GetSkippedDialogSetting(name.data(), skippable);
    if (*skippable != 1)
        return 0;
    if (CHostPC::bRenewDHCPLease) {
        SetDesired(CONNECTION_C_CONSOLE);
        return 0;
    }
    // Without a service file, or with a template, there is nothing to compare the PC with, and the
    // connection type stays as it is.
    if (service_file::Path().empty() || service_file::IsTemplate())
        return 0;
    CRouterData file(0);
    if (FAILED(pc_network::ReadServiceFile(file)) || FAILED(pc_network::ApplyProviderMode(file)))
        return 0;
    int network = 1;
    CKVTSettings* flags = nullptr;
    if (SUCCEEDED(file.GetKVTSettings(&flags)) && flags)
        flags->GetRCTypeIsNetwork(&network);
    // Only a PC that does not fit gets a new connection type: telnet when the file's flag is 1 or
    // there is no flags object, console when it is 0.
    if (NetworkCheck(file) == 0)
        SetDesired(network ? CONNECTION_C_TELNET : CONNECTION_C_CONSOLE);
    return 0;
}

HRESULT CRouterConnectionTypeState::OnEnterState(DWORD, ITLState** next)
{
    if (next)
        *next = nullptr;
    // Read again on each entry, even when a copy exists, so that a service file chosen since the
    // last visit counts.
    m_pFile.reset(new (std::nothrow) CRouterData(0));
    if (!m_pFile)
        return E_OUTOFMEMORY;
    HRESULT hr = pc_network::ReadServiceFile(*m_pFile);
    if (FAILED(hr))
        return hr;
    if (service_file::IsTemplate() && !service_file::Path().empty()) {
        // The template's flags reach the model's wizard flags too.
        CRouterData* data = nullptr;
        CKVTSettings* flags = nullptr;
        if (SUCCEEDED(GetRouterData(data)) && data && SUCCEEDED(data->GetKVTSettings(&flags)) && flags)
            flags->ReadTemplateFileForCFGFlags(service_file::Path().c_str());
    }
    // Must be done before OnOKToSkip, which finds the copy present and so does not apply provider
    // mode itself.
    if (FAILED(hr = pc_network::ApplyProviderMode(*m_pFile)))
        return hr;
    if (OnOKToSkip() != 0)
        return 1;
    CRouterData* data = nullptr;
    CGUISetting* setting = nullptr;
    if (m_pPage && SUCCEEDED(GetRouterData(data)) && data && SUCCEEDED(data->GetGUISetting(kSetting, &setting)) &&
        setting) {
        char value[301] = "";
        setting->GetValue(value, sizeof value);
        // Text that is empty or not a number reads as 0, the network choice.
        m_pPage->SetChoice(std::atoi(value) != 0 ? 1 : 0);
    }
    ShowTopic(true);
    return 0;
}

HRESULT CRouterConnectionTypeState::OnExitState(DWORD flags, ITLState** next)
{
    RecordSkipVisit(flags);
    if (next)
        *next = nullptr;
    // Only a forward exit stores the choice; going back leaves the earlier setting and connection
    // type alone.
    if (!(flags & TRANSITION_FORWARD))
        return 0;
    int choice = 0;
    if (!m_pPage || FAILED(m_pPage->GetChoice(&choice)))
        return 1;
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    CGUISetting* setting = nullptr;
    // The setting does not exist until the page is first left forward, so it is added then.
    if (FAILED(data->GetGUISetting(kSetting, &setting)) || !setting) {
        if (FAILED(hr = data->AddGUISetting(kSetting, &setting)))
            return hr;
    }
    if (setting)
        setting->SetValue(choice ? "1" : "0");
    CCurrentConnection* cc = nullptr;
    if (FAILED(hr = data->GetCurrentConnection(&cc)))
        return hr;
    // Choice 1 is stored as "1" and means console; choice 0 is stored as "0" and means telnet.
    hr = cc->SetDesiredConnectionType(choice ? CONNECTION_C_CONSOLE : CONNECTION_C_TELNET);
    return FAILED(hr) ? hr : 0;
}

HRESULT CRouterConnectionTypeState::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(3501);
    return S_OK;
}
