/*
 * Reports an unreachable router through the model's error manager and keeps the user's critical
 * mark for that error in the registry. ReportUnreachable builds the text from the router's data,
 * hands it to the manager with the singleton as the source, then tells the router's group. The
 * query methods share one index check, so an unknown index gives FALSE or 0 before a resource or
 * the registry is touched. A mutex in the handler serialises reading and changing the mark.
 */
#include "Watchcore/RouterErrorHandler.h"

#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Hubcore/ITLErrorManager.h"
#include "Hubcore/Model.h"
#include "Hubcore/ModelMessages.h"
#include "Localsys/HostPC.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Registry.h"
#include "Watchcore/MonitorModule.h"

#include <string>

namespace {

constexpr UINT IDS_UNREACHABLE = 3794, IDS_UNREACHABLE_HELP = 3795, IDS_ROUTER_NAME = 3796, IDS_ADDRESS = 3797;

bool ValidKind(LONG index) { return index == CRouterErrorHandler::kUnreachable; }

// The module is loaded on each call, before the string is read, so callers need no set-up of their
// own.
CString Text(UINT id)
{
    watchcore::LoadResourceModule();
    return watchcore::LoadText(id);
}

// The critical mark's key, made when missing; null when it cannot be had.
HKEY OpenCritical()
{
    HKEY key = nullptr;
    const std::string name = std::string(CHostPC::kProductKey) + "\\Monitor\\Critical";
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_READ | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    // The caller owns the open key and has to close it.
    return key;
}

// The router's name and address as the report's text.
CString ReportText(CModel* model)
{
    CRouterData* data = nullptr;
    // Without router data the text is empty, but the error is still reported: an empty CString
    // gives a valid, empty BSTR, not null.
    if (FAILED(model->GetRouterData(&data)) || !data)
        return CString();
    char name[256] = {}, address[64] = {};
    // The buffers start zeroed and the last byte is withheld from the call, so the text stays
    // terminated even when it fills the rest.
    data->GetRouterName(name, sizeof name - 1);
    CCurrentConnection* connection = nullptr;
    if (SUCCEEDED(data->GetCurrentConnection(&connection)) && connection)
        connection->GetDesiredIPAddress(address, sizeof address - 1);
    // The log's row shows it from its first line; the mail puts it on a line of its own.
    CString text = Text(IDS_ROUTER_NAME) + name;
    if (*address)
        text += "\r\n" + Text(IDS_ADDRESS) + address;
    return text;
}

}  // namespace

CRouterErrorHandler& CRouterErrorHandler::Instance()
{
    // One reference kept for the library's life: the object is never deleted through Release.
    static CRouterErrorHandler* handler = [] {
        static CRouterErrorHandler object;
        object.AddRef();
        return &object;
    }();
    return *handler;
}

HRESULT CRouterErrorHandler::ReportUnreachable(CModel* model)
{
    if (!model)
        return E_POINTER;
    ITLErrorManager* manager = nullptr;
    HRESULT hr = model->get_ErrorManager(&manager);
    if (FAILED(hr))
        return hr;
    if (!manager)
        return E_UNEXPECTED;
    BSTR text = ReportText(model).AllocSysString();
    hr = text ? manager->ReportError(this, static_cast<DWORD>(kUnreachable), text, 0, ERROR_REPORT_LOG_AND_MAIL)
              : E_OUTOFMEMORY;
    // SysFreeString accepts null, so the out-of-memory path needs no branch of its own.
    SysFreeString(text);
    manager->Release();
    DWORD group = 0;
    // The group is told only after a successful report. If the group cannot be read, just the
    // message is dropped and the report's own result is still returned.
    if (SUCCEEDED(hr) && SUCCEEDED(model->get_Group(&group)))
        CMessageTarget::SendMessageEx(__FILE__, __LINE__, MT_MODEL_ERROR_LOGGED, 0, group);
    return hr;
}

BOOL CRouterErrorHandler::GetErrorName(LONG errorIndex, CString& name)
{
    if (!ValidKind(errorIndex))
        return FALSE;
    name = Text(IDS_UNREACHABLE);
    return !name.IsEmpty();
}

BOOL CRouterErrorHandler::GetErrorDescription(LONG errorIndex, CString& text)
{
    if (!ValidKind(errorIndex))
        return FALSE;
    text = Text(IDS_UNREACHABLE_HELP);
    return !text.IsEmpty();
}

DWORD CRouterErrorHandler::GetErrorFlags(LONG errorIndex) { return ValidKind(errorIndex) ? ERROR_FLAG_DESCRIPTION : 0; }

BOOL CRouterErrorHandler::GetCritical(LONG errorIndex)
{
    if (!ValidKind(errorIndex))
        return FALSE;
    std::lock_guard<std::mutex> hold(m_keyLock);
    HKEY key = OpenCritical();
    if (!key)
        return FALSE;
    DWORD type = 0, value = 0, size = sizeof value;
    // A missing value, one of another type or one too large for a DWORD all count as not critical.
    const bool read = RegQueryValueEx(key, std::to_string(errorIndex).c_str(), nullptr, &type,
                                      reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
                      type == REG_DWORD;
    RegCloseKey(key);
    return read && value != 0;
}

void CRouterErrorHandler::OnSetCritical(LONG errorIndex, BOOL critical)
{
    if (!ValidKind(errorIndex))
        return;
    std::lock_guard<std::mutex> hold(m_keyLock);
    HKEY key = OpenCritical();
    if (!key)
        return;
    const std::string name = std::to_string(errorIndex);
    if (critical) {
        const DWORD value = 1;
        RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    } else {
        // Clearing removes the value instead of writing 0; GetCritical reads a missing value as
        // FALSE, so both mean the same.
        RegDeleteValue(key, name.c_str());
    }
    RegCloseKey(key);
}
