/*
 * Keeps a log of reported errors and passes bus messages to the handlers created from the
 * registry. A handler may answer a message by calling ReportError, which appends a record, queues
 * a mail through the model, or does both, depending on the kind and the critical mark. Readers
 * then fetch records by index. The log and the model pointer have separate locks, while the
 * handler list needs none because it doesn't change after construction.
 */
#include "Hubcore/ErrorManager.h"

#include "Hubcore/HubcoreText.h"
#include "Platform/Registry.h"

namespace {

// Taking the length from SysStringLen keeps embedded null characters; a null BSTR becomes an empty
// string.
std::u16string TextOf(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }

// A BSTR freed at the end of its scope.
struct OwnedBstr {
    BSTR b = nullptr;
    OwnedBstr() = default;
    explicit OwnedBstr(BSTR value) : b(value) {}
    ~OwnedBstr() { SysFreeString(b); }
    // A copy would free the same BSTR twice.
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
};

}  // namespace

CErrorManager::CErrorManager() { LoadHandlers(); }

CErrorManager::~CErrorManager()
{
    // Records and the handler list hold separate references: a loaded handler with two records is
    // released three times.
    for (Record& r : m_records)
        r.handler->Release();
    for (ITLErrorHandler* h : m_handlers)
        h->Release();
}

void CErrorManager::LoadHandlers()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, ERRORS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    char name[256];
    // The index advances past skipped names too; the first failing RegEnumKey, normally the end of
    // the keys, stops the loop.
    for (DWORD index = 0; RegEnumKey(key, index, name, sizeof name) == ERROR_SUCCESS; ++index) {
        CLSID clsid{};
        if (!platform::GuidFromString(name, &clsid))
            continue;
        ITLErrorHandler* handler = nullptr;
        if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITLErrorHandler,
                                       reinterpret_cast<void**>(&handler))) &&
            handler != nullptr)
            m_handlers.push_back(handler);
    }
    RegCloseKey(key);
}

HRESULT CErrorManager::ReportError(ITLErrorHandler* handler, DWORD errorIndex, BSTR text, DWORD_PTR object, DWORD kind)
{
    if (handler == nullptr)
        return E_POINTER;
    try {
        if (kind == ERROR_REPORT_LOG || kind == ERROR_REPORT_LOG_AND_MAIL) {
            Record record{handler, errorIndex, object, TextOf(text), {}};
            GetLocalTime(&record.time);
            // The lock ends with this block, before GetCritical is called, so a handler may read
            // the log from there without deadlock.
            std::lock_guard<std::mutex> hold(m_listLock);
            m_records.push_back(std::move(record));
            // AddRef follows push_back, so if the vector throws, no reference is left without a
            // record to release it.
            handler->AddRef();
        }
        BOOL critical = FALSE;
        HRESULT hr = handler->GetCritical(static_cast<LONG>(errorIndex), &critical);
        // The record, if the kind asked for one, stays in the log even when this call fails.
        if (FAILED(hr))
            return hr;
        // A mail needs both a critical error and a kind that includes mail; a log-only report ends
        // here.
        if (!critical || (kind != ERROR_REPORT_MAIL && kind != ERROR_REPORT_LOG_AND_MAIL))
            return S_OK;

        // Subject: the error's name; body: the name, then the text from a line of its own.
        OwnedBstr name;
        // A failed name lookup doesn't stop the mail: the subject is then empty.
        if (FAILED(handler->GetErrorName(static_cast<LONG>(errorIndex), &name.b))) {
            SysFreeString(name.b);
            name.b = nullptr;
        }
        const std::u16string subjectText = TextOf(name.b);
        const std::u16string details = TextOf(text);
        // Avoids a doubled line break: name "Disk" with text "full" gives "Disk\r\nfull", and text
        // "\r\nfull" gives the same. Empty text leaves just "Disk".
        const bool ownLine = details.empty() || details[0] == u'\r' || details[0] == u'\n';
        const std::u16string body = subjectText + (ownLine ? u"" : u"\r\n") + details;
        CString sender;
        LoadCommonText(IDS_MAIL_SENDER, sender);
        OwnedBstr from(sender.AllocSysString());
        OwnedBstr subject(SysAllocStringLen(subjectText.data(), static_cast<UINT>(subjectText.size())));
        OwnedBstr message(SysAllocStringLen(body.data(), static_cast<UINT>(body.size())));
        if (from.b == nullptr || subject.b == nullptr || message.b == nullptr)
            return S_OK;
        // The mutex isn't recursive, so SendMail must not call get_Model or put_Model on this
        // thread.
        std::lock_guard<std::mutex> hold(m_modelLock);
        if (m_pModel != nullptr)
            m_pModel->SendMail(from.b, subject.b, message.b);
        return S_OK;
    } catch (...) {
        // Keeps exceptions such as a failed allocation from crossing the COM boundary. A record
        // may already have been added by then.
        return E_FAIL;
    }
}

HRESULT CErrorManager::HandleMessage(DWORD messageId, LPARAM lParam)
{
    HRESULT last = S_FALSE;
    // A failure ends the round, and later handlers don't see the message. Otherwise the last
    // handler's answer decides, with S_FALSE when there are no handlers.
    for (ITLErrorHandler* h : m_handlers) {
        last = h->HandleMessage(this, messageId, lParam);
        if (FAILED(last))
            return last;
    }
    return last == S_OK ? S_OK : S_FALSE;
}

HRESULT CErrorManager::get_ErrorCount(LONG* count)
{
    if (count == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> hold(m_listLock);
    *count = static_cast<LONG>(m_records.size());
    return S_OK;
}

HRESULT CErrorManager::GetErrorObject(LONG index, DWORD_PTR* object)
{
    if (object == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> hold(m_listLock);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || static_cast<size_t>(index) >= m_records.size())
        return E_INVALIDARG;
    *object = m_records[static_cast<size_t>(index)].object;
    return S_OK;
}

HRESULT CErrorManager::GetError(LONG index, ITLErrorHandler** handler, DWORD* errorIndex, BSTR* text,
                                SYSTEMTIME* time, DWORD_PTR* object)
{
    if (handler == nullptr || errorIndex == nullptr || text == nullptr || time == nullptr || object == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> hold(m_listLock);
    if (index < 0 || static_cast<size_t>(index) >= m_records.size())
        return E_INVALIDARG;
    const Record& r = m_records[static_cast<size_t>(index)];
    *handler = r.handler;
    // Taken under the lock for the caller, who must release it.
    r.handler->AddRef();
    *errorIndex = r.errorIndex;
    *time = r.time;
    *object = r.object;
    *text = SysAllocStringLen(r.text.data(), static_cast<UINT>(r.text.size()));
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT CErrorManager::get_HandlerCount(LONG* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = static_cast<LONG>(m_handlers.size());
    return S_OK;
}

HRESULT CErrorManager::GetHandler(LONG index, ITLErrorHandler** handler)
{
    if (index < 0 || static_cast<size_t>(index) >= m_handlers.size())
        return E_INVALIDARG;
    if (handler == nullptr)
        return E_POINTER;
    *handler = m_handlers[static_cast<size_t>(index)];
    (*handler)->AddRef();
    return S_OK;
}

HRESULT CErrorManager::get_Model(ITLModel** model)
{
    if (model == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> hold(m_modelLock);
    *model = m_pModel;
    // The reference is added under the lock, so the model can't be cleared between the read and
    // AddRef.
    if (m_pModel != nullptr)
        m_pModel->AddRef();
    return S_OK;
}

HRESULT CErrorManager::put_Model(ITLModel* model)
{
    std::lock_guard<std::mutex> hold(m_modelLock);
    m_pModel = model;
    return S_OK;
}
