// CErrorHandler: base of error handlers. It answers ITLErrorHandler over virtual operations of
// its own, so a handler supplies only those: names, descriptions, flags and critical marks of its
// error kinds, and what it makes of a bus message. The troubleshoot operations have defaults that
// offer none.
#pragma once

#include "Hubcore/ITLErrorHandler.h"
#include "Hubcore/ITLErrorManager.h"
#include "Platform/CString.h"
#include "Platform/Com.h"

#include <atomic>

class CErrorHandler : public CCOMObject, public ITLErrorHandler {
public:
    CErrorHandler() = default;
    ~CErrorHandler() override = default;

    BEGIN_INTERFACE_MAP(CErrorHandler)
    INTERFACE_ENTRY(ITLErrorHandler)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    // ITLErrorHandler. HandleMessage and HandleError remember the manager (no reference).
    HRESULT HandleMessage(ITLErrorManager* manager, DWORD messageId, LPARAM lParam) override;
    HRESULT get_ErrorCount(LONG* count) override;
    HRESULT GetErrorName(LONG errorIndex, BSTR* name) override;
    HRESULT HandleError(ITLErrorManager* manager, LONG errorIndex) override;
    HRESULT GetErrorFlags(LONG errorIndex, DWORD* flags) override;
    HRESULT GetErrorDescription(LONG errorIndex, BSTR* text) override;
    // E_UNEXPECTED for a null out.
    HRESULT GetCritical(LONG errorIndex, BOOL* critical) override;
    HRESULT SetCritical(LONG errorIndex, BOOL critical) override;
    HRESULT get_Name(BSTR* name) override;
    HRESULT GetCustomTroubleshootInfo(LONG errorIndex, BSTR* progressText, DWORD* seconds) override;
    HRESULT StartCustomTroubleshoot(DWORD_PTR object, DWORD* requestHandle) override;
    HRESULT GetHelpTopic(DWORD messageId, BSTR* helpFile, DWORD* topicId) override;

protected:
    // What a handler supplies. The BOOL answers tell whether a text was given.
    virtual BOOL GetErrorName(LONG errorIndex, CString& name) = 0;
    virtual HRESULT HandleMessage(DWORD messageId, LPARAM lParam) = 0;
    virtual LONG GetErrorCount() = 0;
    virtual void HandleError(LONG errorIndex) = 0;
    virtual DWORD GetErrorFlags(LONG errorIndex) = 0;
    virtual BOOL GetErrorDescription(LONG errorIndex, CString& text) = 0;
    virtual BOOL GetCritical(LONG errorIndex) = 0;
    // Stores the mark (the ITLErrorHandler operation of the same name calls it).
    virtual void OnSetCritical(LONG errorIndex, BOOL critical) = 0;
    virtual BOOL GetName(CString& name) = 0;
    // 0 with the progress text and seconds; 1 (the default) when the kind has none.
    virtual int GetCustomTroubleshootInfo(LONG errorIndex, CString& progressText, DWORD* seconds);
    // TRUE with the model's request handle (which may be 0) when a request was started; the
    // default starts none.
    virtual BOOL OnStartCustomTroubleshoot(DWORD_PTR object, DWORD* requestHandle);
    // 0 with the help file and topic; 1 (the default) when there is none.
    virtual int GetHelpTopic(DWORD messageId, CString& helpFile, DWORD* topicId);

    // The manager of the last HandleMessage or HandleError; null until then.
    ITLErrorManager* GetManager() const { return m_pManager.load(); }

private:
    std::atomic<ITLErrorManager*> m_pManager{nullptr};
};
