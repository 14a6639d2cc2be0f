/*
 * Turns each call that arrives through the COM interface into a call of a virtual operation with
 * the same or a similar name, which the derived handler supplies, and converts the result: BOOL
 * and int answers become HRESULTs, and CString texts become BSTRs that the caller must free. Out
 * pointers are checked before the handler is asked. The calls that bring a manager store it first,
 * so the inner operation can already reach it through GetManager.
 */
#include "Hubcore/ErrorHandler.h"

namespace {

// A new BSTR of the text: S_OK, or E_OUTOFMEMORY.
HRESULT NewBstr(const CString& text, BSTR* out)
{
    *out = text.AllocSysString();
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT CErrorHandler::HandleMessage(ITLErrorManager* manager, DWORD messageId, LPARAM lParam)
{
    if (manager == nullptr)
        return E_POINTER;
    // The store is atomic, but it protects only the pointer value: no reference is taken, so the
    // manager must outlive its use here.
    m_pManager.store(manager);
    return HandleMessage(messageId, lParam);
}

HRESULT CErrorHandler::get_ErrorCount(LONG* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = GetErrorCount();
    return S_OK;
}

HRESULT CErrorHandler::GetErrorName(LONG errorIndex, BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    CString text;
    // The CString argument selects the protected overload. FALSE counts as a bad index here,
    // whereas a missing description or handler name gives S_FALSE.
    if (!GetErrorName(errorIndex, text))
        return E_INVALIDARG;
    return NewBstr(text, name);
}

HRESULT CErrorHandler::HandleError(ITLErrorManager* manager, LONG errorIndex)
{
    if (manager == nullptr)
        return E_POINTER;
    m_pManager.store(manager);
    HandleError(errorIndex);
    return S_OK;
}

HRESULT CErrorHandler::GetErrorFlags(LONG errorIndex, DWORD* flags)
{
    if (flags == nullptr)
        return E_POINTER;
    *flags = GetErrorFlags(errorIndex);
    return S_OK;
}

HRESULT CErrorHandler::GetErrorDescription(LONG errorIndex, BSTR* text)
{
    if (text == nullptr)
        return E_POINTER;
    *text = nullptr;
    CString description;
    // S_FALSE passes SUCCEEDED, so callers must be ready for a null text.
    if (!GetErrorDescription(errorIndex, description))
        return S_FALSE;
    return NewBstr(description, text);
}

HRESULT CErrorHandler::GetCritical(LONG errorIndex, BOOL* critical)
{
    if (critical == nullptr)
        return E_UNEXPECTED;
    *critical = GetCritical(errorIndex);
    return S_OK;
}

HRESULT CErrorHandler::SetCritical(LONG errorIndex, BOOL critical)
{
    OnSetCritical(errorIndex, critical);
    return S_OK;
}

HRESULT CErrorHandler::get_Name(BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    *name = nullptr;
    CString text;
    if (!GetName(text))
        return S_FALSE;
    return NewBstr(text, name);
}

HRESULT CErrorHandler::GetCustomTroubleshootInfo(LONG errorIndex, BSTR* progressText, DWORD* seconds)
{
    if (progressText == nullptr || seconds == nullptr)
        return E_POINTER;
    *progressText = nullptr;
    *seconds = 0;
    CString text;
    if (GetCustomTroubleshootInfo(errorIndex, text, seconds) == 1)
        return S_FALSE;
    return NewBstr(text, progressText);
}

HRESULT CErrorHandler::StartCustomTroubleshoot(DWORD_PTR object, DWORD* requestHandle)
{
    if (requestHandle == nullptr)
        return E_POINTER;
    // A local receives the handle, so whatever a handler writes before answering FALSE never
    // reaches the caller, who gets 0.
    DWORD handle = 0;
    if (!OnStartCustomTroubleshoot(object, &handle)) {
        *requestHandle = 0;
        return S_FALSE;
    }
    *requestHandle = handle;
    return S_OK;
}

HRESULT CErrorHandler::GetHelpTopic(DWORD messageId, BSTR* helpFile, DWORD* topicId)
{
    if (helpFile == nullptr || topicId == nullptr)
        return E_POINTER;
    *helpFile = nullptr;
    CString file;
    const int answer = GetHelpTopic(messageId, file, topicId);
    // A nonzero answer is passed on as the HRESULT itself; the default's 1 equals S_FALSE.
    if (answer != 0)
        return answer;
    return NewBstr(file, helpFile);
}

int CErrorHandler::GetCustomTroubleshootInfo(LONG, CString&, DWORD*) { return 1; }

BOOL CErrorHandler::OnStartCustomTroubleshoot(DWORD_PTR, DWORD*) { return FALSE; }

int CErrorHandler::GetHelpTopic(DWORD, CString&, DWORD*) { return 1; }
