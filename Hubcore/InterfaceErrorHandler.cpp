/*
 * Turns interface status messages into error reports and serves the troubleshoot that can follow
 * one. HandleMessage derives a kind from the interface's type and status, builds a text and hands
 * both to the manager together with the interface's unique id. That id comes back as the object of
 * OnStartCustomTroubleshoot, which finds the interface again, remembers the id and starts the
 * test; GetHelpTopic then uses the remembered id to read the test's result. The kind number links
 * the table of kinds, the registry marks and the reports. One lock guards the registry key,
 * another the remembered interface.
 */
#include "Hubcore/InterfaceErrorHandler.h"

#include "Cmdengine/QorvMessages.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/DataMessages.h"
#include "Devstore/Interface.h"
#include "Devstore/TestResults.h"
#include "Devstore/routerdata.h"
#include "Hubcore/ErrorManager.h"
#include "Hubcore/HubcoreText.h"
#include "Hubcore/ITLModel.h"
#include "Hubcore/Model.h"
#include "Platform/Registry.h"

#include <string>

namespace {

struct ErrorKind {
    UINT name;
    UINT description;
    DWORD flags;
    UINT progress;  // 0: none
};

// The row position is the kind number that ChooseErrorKind computes, and the registry marks are
// named by the same number. Moving a row would give a user's stored mark to another kind.
constexpr ErrorKind kKinds[INTERFACE_ERROR_COUNT] = {
    {2718, 2719, ERROR_FLAG_CUSTOM_TROUBLESHOOT, 2731},  // WAN link down
    {2726, 2728, ERROR_FLAG_DESCRIPTION, 0},             // WAN link shut down
    {2729, 2723, ERROR_FLAG_CUSTOM_TROUBLESHOOT, 2731},  // WAN link up
    {2720, 2721, ERROR_FLAG_CUSTOM_TROUBLESHOOT, 2732},  // LAN link down
    {2727, 2728, ERROR_FLAG_DESCRIPTION, 0},             // LAN link shut down
    {2730, 2724, ERROR_FLAG_CUSTOM_TROUBLESHOOT, 2732},  // LAN link up
};

constexpr UINT IDS_STATUS_NOT_CONFIGURED = 2742;
constexpr UINT IDS_STATUS_UP = 2739;
constexpr UINT IDS_STATUS_DOWN = 2740;
constexpr UINT IDS_STATUS_SHUTDOWN = 2741;
constexpr UINT IDS_INTERFACE = 2734;
constexpr UINT IDS_ROUTER_NAME = 2735;
constexpr UINT IDS_ROUTER_MODEL = 2736;
constexpr UINT IDS_IP_ADDRESS = 2737;
constexpr UINT IDS_LINE_FEED = 2738;

constexpr unsigned long kReadSize = 512;

bool ValidKind(LONG index) { return index >= 0 && index < INTERFACE_ERROR_COUNT; }

// The result of the load is dropped, so a missing label gives an empty string and the report is
// still built without it.
CString Text(UINT id)
{
    CString text;
    LoadCommonText(id, text);
    return text;
}

// A model getter's text (up to 512 characters).
template <class Getter>
HRESULT ReadText(Getter get, CString& out)
{
    // One byte more than the getter is told about, so the terminator written at index 512 stays
    // inside the buffer even when all 512 characters were filled.
    char buffer[kReadSize + 1] = {};
    HRESULT hr = get(buffer, kReadSize);
    if (FAILED(hr))
        return hr;
    buffer[kReadSize] = '\0';
    out = buffer;
    return S_OK;
}

}  // namespace

std::string CInterfaceErrorHandler::RegistryKey()
{
    return std::string(ERRORS_KEY) + "\\" + platform::GuidToString(CLSID_InterfaceErrorHandler);
}

// The key is opened on first use by CriticalKey, so a handler whose marks were not touched has
// nothing to close.
CInterfaceErrorHandler::~CInterfaceErrorHandler()
{
    if (m_hCritical != nullptr)
        RegCloseKey(m_hCritical);
}

HRESULT CInterfaceErrorHandler::ChooseErrorKind(CInterface* item, LONG* kind)
{
    *kind = -1;
    INTERFACE_TYPE type = INTERFACE_NONE;
    HRESULT hr = item->GetType(&type);
    if (FAILED(hr))
        return hr;
    // A range test on the enumerators: it depends on their numeric order, so a new type placed
    // between the two ends is accepted and treated as WAN.
    if (type < INTERFACE_CSUDSU || type > INTERFACE_T1)
        return S_FALSE;
    INTERFACE_STATUS status = static_cast<INTERFACE_STATUS>(0);
    hr = item->GetInterfaceStatus(&status);
    if (FAILED(hr))
        return hr;
    // WAN kinds start at 0 and LAN kinds at 3, and the status adds 0, 1 or 2. An Ethernet
    // interface that is shut down gives 3 + 1 = 4; a T1 that is up gives 0 + 2 = 2.
    const LONG base = type == INTERFACE_ETHERNET ? 3 : 0;
    switch (status) {
    case INTERFACE_STATUS_DOWN:
        *kind = base;
        return S_OK;
    case INTERFACE_STATUS_ADMIN_DOWN:
        *kind = base + 1;
        return S_OK;
    case INTERFACE_STATUS_UP:
        *kind = base + 2;
        return S_OK;
    default:
        return S_FALSE;
    }
}

BOOL CInterfaceErrorHandler::GetErrorName(LONG errorIndex, CString& name)
{
    // The index is tested first, so an index outside the table is not used to read it and leaves
    // name as it was.
    return ValidKind(errorIndex) && LoadCommonText(kKinds[errorIndex].name, name);
}

BOOL CInterfaceErrorHandler::GetErrorDescription(LONG errorIndex, CString& text)
{
    return ValidKind(errorIndex) && LoadCommonText(kKinds[errorIndex].description, text);
}

DWORD CInterfaceErrorHandler::GetErrorFlags(LONG errorIndex) { return ValidKind(errorIndex) ? kKinds[errorIndex].flags : 0; }

// Answers 1 for a kind without a troubleshoot, with both outs untouched, and 0 when they are
// filled. A missing progress string still counts as success, with an empty text.
int CInterfaceErrorHandler::GetCustomTroubleshootInfo(LONG errorIndex, CString& progressText, DWORD* seconds)
{
    if (!ValidKind(errorIndex) || (kKinds[errorIndex].flags & ERROR_FLAG_CUSTOM_TROUBLESHOOT) == 0)
        return 1;
    LoadCommonText(kKinds[errorIndex].progress, progressText);
    *seconds = INTERFACE_TROUBLESHOOT_SECONDS;
    return 0;
}

// Opens the key once and keeps the handle for the handler's life. A failed open is not remembered,
// so the next call tries again. The caller must hold m_keyLock, because two threads could
// otherwise both open the key and lose one handle.
HKEY CInterfaceErrorHandler::CriticalKey()
{
    if (m_hCritical == nullptr) {
        HKEY key = nullptr;
        const std::string name = RegistryKey() + "\\Critical";
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS)
            m_hCritical = key;
    }
    return m_hCritical;
}

BOOL CInterfaceErrorHandler::GetCritical(LONG errorIndex)
{
    std::lock_guard<std::mutex> hold(m_keyLock);
    HKEY key = CriticalKey();
    if (key == nullptr)
        return FALSE;
    DWORD type = 0, value = 0, size = sizeof value;
    // A value longer than four bytes makes the query fail, and one of another type is turned down
    // by the type check. Both read as not critical, like a value that is absent.
    if (RegQueryValueEx(key, std::to_string(errorIndex).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                        &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return FALSE;
    return value != 0;
}

// Setting a mark writes a value and clearing it deletes the value, since GetCritical takes a
// missing one as not critical. Without the key the change is dropped silently.
void CInterfaceErrorHandler::OnSetCritical(LONG errorIndex, BOOL critical)
{
    std::lock_guard<std::mutex> hold(m_keyLock);
    HKEY key = CriticalKey();
    if (key == nullptr)
        return;
    const std::string name = std::to_string(errorIndex);
    if (critical) {
        const DWORD value = static_cast<DWORD>(critical);
        RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    } else {
        RegDeleteValue(key, name.c_str());
    }
}

// Reads the status again instead of taking it from HandleMessage. ChooseErrorKind has already let
// through just up, down and shut down, so the zero case arises from there only if the status
// changes between the two reads.
HRESULT CInterfaceErrorHandler::StatusText(CInterface* item, CString& text)
{
    CString name;
    HRESULT hr = ReadText([&](char* b, unsigned long n) { return item->GetInterfaceString(b, n); }, name);
    if (FAILED(hr))
        return hr;
    INTERFACE_STATUS status = static_cast<INTERFACE_STATUS>(0);
    hr = item->GetInterfaceStatus(&status);
    if (FAILED(hr))
        return hr;
    UINT id = 0;
    switch (static_cast<int>(status)) {
    case 0:
        id = IDS_STATUS_NOT_CONFIGURED;
        break;
    case INTERFACE_STATUS_UP:
        id = IDS_STATUS_UP;
        break;
    case INTERFACE_STATUS_DOWN:
        id = IDS_STATUS_DOWN;
        break;
    case INTERFACE_STATUS_ADMIN_DOWN:
        id = IDS_STATUS_SHUTDOWN;
        break;
    default:
        return S_FALSE;
    }
    CString statusText;
    if (!LoadCommonText(id, statusText))
        return S_FALSE;
    // The text is assigned after the last check, so a caller's string is unchanged on every other
    // way out.
    text = Text(IDS_INTERFACE) + name + statusText;
    return S_OK;
}

// Adds one line per fact, each starting with the line feed string. An early return can leave text
// partly built, so the caller must use it on S_OK only, as HandleMessage does.
HRESULT CInterfaceErrorHandler::DetailsText(CInterface* item, CString& text)
{
    const CString lineFeed = Text(IDS_LINE_FEED);
    CString name;
    HRESULT hr = ReadText([&](char* b, unsigned long n) { return item->GetInterfaceString(b, n); }, name);
    if (FAILED(hr))
        return hr;
    if (name.IsEmpty())
        return S_FALSE;
    text = lineFeed + Text(IDS_INTERFACE) + name;

    CRouterData* routerData = nullptr;
    hr = item->GetRouterDataPtr(&routerData);
    if (FAILED(hr))
        return hr;
    if (routerData == nullptr)
        return E_UNEXPECTED;
    CString routerName, model, address;
    hr = ReadText([&](char* b, unsigned long n) { return routerData->GetRouterName(b, n); }, routerName);
    if (FAILED(hr))
        return hr;
    if (routerName.IsEmpty())
        return S_FALSE;
    text += lineFeed + Text(IDS_ROUTER_NAME) + routerName;
    hr = ReadText([&](char* b, unsigned long n) { return routerData->GetRouterModel(b, n); }, model);
    if (FAILED(hr))
        return hr;
    if (model.IsEmpty())
        return S_FALSE;
    text += lineFeed + Text(IDS_ROUTER_MODEL) + model;

    CCurrentConnection* connection = nullptr;
    hr = routerData->GetCurrentConnection(&connection);
    if (FAILED(hr))
        return hr;
    hr = ReadText([&](char* b, unsigned long n) { return connection->GetCurrentIPAddress(b, n); }, address);
    if (FAILED(hr))
        return hr;
    // The address is the one optional line: an empty one is left out, while an empty interface
    // name, router name or model gives up the whole report.
    if (!address.IsEmpty())
        text += lineFeed + Text(IDS_IP_ADDRESS) + address;
    return S_OK;
}

HRESULT CInterfaceErrorHandler::HandleMessage(DWORD messageId, LPARAM lParam)
{
    if (messageId != MT_DATA_INTERFACE_STATUS_CHANGED && messageId != MT_DATA_INTERFACE_REPORTED_STATUS_CHANGED)
        return S_FALSE;
    auto* item = reinterpret_cast<CInterface*>(lParam);
    if (item == nullptr)
        return S_FALSE;
    try {
        LONG kind = -1;
        // Failures here and in GetFirstPoll are answered as S_FALSE, so the manager goes on to its
        // next handler. Failures further down are passed on and end its walk.
        if (ChooseErrorKind(item, &kind) != S_OK)
            return S_FALSE;
        int firstPoll = 0;
        if (FAILED(item->GetFirstPoll(&firstPoll)))
            return S_FALSE;
        // The first poll only establishes the status, so nothing is reported, but the message did
        // concern this handler.
        if (firstPoll == 1)
            return S_OK;
        long id = -1;
        HRESULT hr = item->GetUniqueID(&id);
        if (FAILED(hr))
            return hr;

        CString text;
        // The message decides text and destination together: a changed status gets the short text
        // and is logged, a changed reported status gets the details and is mailed.
        hr = messageId == MT_DATA_INTERFACE_STATUS_CHANGED ? StatusText(item, text) : DetailsText(item, text);
        if (hr != S_OK)
            return hr;
        ITLErrorManager* manager = GetManager();
        BSTR report = text.AllocSysString();
        if (report == nullptr)
            return E_OUTOFMEMORY;
        manager->ReportError(this, static_cast<DWORD>(kind), report, static_cast<DWORD_PTR>(id),
                             messageId == MT_DATA_INTERFACE_STATUS_CHANGED ? ERROR_REPORT_LOG : ERROR_REPORT_MAIL);
        // The manager logs a copy of the text, so the string still belongs to this method and is
        // freed here.
        SysFreeString(report);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

bool CInterfaceErrorHandler::ModelOf(CModel** model, CRouterData** routerData)
{
    *model = nullptr;
    *routerData = nullptr;
    ITLErrorManager* manager = GetManager();
    if (manager == nullptr)
        return false;
    ITLModel* face = nullptr;
    if (FAILED(manager->get_Model(&face)) || face == nullptr)
        return false;
    HRESULT hr = face->get_Model(model);
    // Releasing the interface does not end the model: get_Model gives a plain pointer, and
    // CModel's lifetime is its owner's business, not a matter of references.
    face->Release();
    if (FAILED(hr) || *model == nullptr)
        return false;
    return SUCCEEDED((*model)->GetRouterData(routerData)) && *routerData != nullptr;
}

BOOL CInterfaceErrorHandler::OnStartCustomTroubleshoot(DWORD_PTR object, DWORD* requestHandle)
{
    try {
        CModel* model = nullptr;
        CRouterData* routerData = nullptr;
        if (!ModelOf(&model, &routerData))
            return FALSE;
        // The object is the unique id that HandleMessage reported. It is looked up afresh because
        // the interface may be gone since the error was logged.
        const long id = static_cast<long>(object);
        CInterface* item = nullptr;
        if (FAILED(routerData->GetInterfaceByID(id, &item)) || item == nullptr)
            return FALSE;
        {
            // Remembered before the test starts, so the id is in place however soon a result
            // message arrives. The inner block drops the lock before the model is called.
            std::lock_guard<std::mutex> hold(m_testLock);
            m_bTested = true;
            m_nTestInterface = id;
        }
        // Only E_PENDING means that a request was queued; any other answer, S_OK included, is
        // reported as not started.
        return model->TestInterface(item, requestHandle) == E_PENDING;
    } catch (...) {
        return FALSE;
    }
}

// Answers 0 with file and topic, or 1 when there is no topic. The id is copied under the lock, and
// the model is then asked without holding it.
int CInterfaceErrorHandler::GetHelpTopic(DWORD messageId, CString& helpFile, DWORD* topicId)
{
    long id = -1;
    {
        std::lock_guard<std::mutex> hold(m_testLock);
        if (!m_bTested)
            return 1;
        id = m_nTestInterface;
    }
    *topicId = 0;
    DWORD topic = 0;
    if (messageId == MT_QORV_TEST_INTERFACE_FAIL) {
        topic = 10165;  // its own section: 2231 is the console-cable page's
    } else if (messageId == MT_QORV_TEST_INTERFACE_SUCCESS) {
        // The success message alone does not choose the topic: the stored result can still name a
        // problem, such as a busy line. If any lookup fails, the topic stays 0.
        CModel* model = nullptr;
        CRouterData* routerData = nullptr;
        CInterface* item = nullptr;
        unsigned long result = 0;
        if (ModelOf(&model, &routerData) && SUCCEEDED(routerData->GetInterfaceByID(id, &item)) && item != nullptr &&
            SUCCEEDED(routerData->CheckTestResults(item, &result))) {
            switch (result) {
            case devstore::kTestConnectionSuccess:
                topic = 10155;
                break;
            case MT_TEST_INTERFACE_DOWN: {
                // If the type cannot be read it stays INTERFACE_NONE, and the general topic 10160
                // is chosen.
                INTERFACE_TYPE type = INTERFACE_NONE;
                item->GetType(&type);
                topic = type == INTERFACE_BRI ? 5050 : type == INTERFACE_ETHERNET ? 20001 : 10160;
                break;
            }
            case 500014:
            case MT_TEST_SWITCH_TYPE_INVALID:
                topic = 8006;
                break;
            case MT_TEST_BRI_LINE_NOT_ATTACHED:
                topic = 5050;
                break;
            case MT_TEST_SPID1_FAILED:
                topic = 8007;
                break;
            case MT_TEST_SPID2_FAILED:
                topic = 8008;
                break;
            case MT_TEST_DLCI_INACTIVE:
                topic = 8072;
                break;
            case 500020:
                topic = 8000;
                break;
            case 500021:
            case 500022:
                topic = 8005;
                break;
            case MT_TEST_PPP_FAILED:
                topic = 5030;
                break;
            case MT_TEST_CALL_FAILED:
                topic = 5040;
                break;
            case MT_TEST_DESTINATION_OUT_OF_ORDER:
                topic = 5053;
                break;
            case MT_TEST_CALL_REJECTED:
                topic = 5052;
                break;
            case MT_TEST_LINE_BUSY:
                topic = 5051;
                break;
            case MT_TEST_LCP_TIMEOUT:
                topic = 5056;
                break;
            default:
                break;  // no topic explains it
            }
        }
    }
    if (topic == 0)
        return 1;
    *topicId = topic;
    helpFile = INTERFACE_HELP_FILE;
    return 0;
}
