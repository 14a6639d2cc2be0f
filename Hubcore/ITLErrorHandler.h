// ITLErrorHandler: an error-handler plug-in. It judges bus messages, reports errors through the
// manager that offered them, names and describes its error kinds, keeps the user's critical
// marks and, for kinds that have one, runs a troubleshoot request and names its help topic.
// Handlers are registered by class id under the product key's "Errors" key.
#pragma once

#include "Platform/Bstr.h"
#include "Platform/Com.h"

struct ITLErrorManager;

// GetErrorFlags bits.
inline constexpr DWORD ERROR_FLAG_DESCRIPTION = 1;           // GetErrorDescription has a text
inline constexpr DWORD ERROR_FLAG_CUSTOM_TROUBLESHOOT = 2;   // a troubleshoot request with progress

struct ITLErrorHandler : IUnknown {
    // S_OK when the message concerned the handler, S_FALSE when not, a failure when it could
    // not be examined.
    virtual HRESULT HandleMessage(ITLErrorManager* manager, DWORD messageId, LPARAM lParam) = 0;
    virtual HRESULT get_ErrorCount(LONG* count) = 0;
    // E_INVALIDARG for an unknown index.
    virtual HRESULT GetErrorName(LONG errorIndex, BSTR* name) = 0;
    virtual HRESULT HandleError(ITLErrorManager* manager, LONG errorIndex) = 0;
    virtual HRESULT GetErrorFlags(LONG errorIndex, DWORD* flags) = 0;
    // S_FALSE (and null) when the kind has no text.
    virtual HRESULT GetErrorDescription(LONG errorIndex, BSTR* text) = 0;
    virtual HRESULT GetCritical(LONG errorIndex, BOOL* critical) = 0;
    virtual HRESULT SetCritical(LONG errorIndex, BOOL critical) = 0;
    // S_FALSE (and null) when the handler has no name.
    virtual HRESULT get_Name(BSTR* name) = 0;
    // The progress text and its expected seconds; S_FALSE for a kind without a troubleshoot.
    virtual HRESULT GetCustomTroubleshootInfo(LONG errorIndex, BSTR* progressText, DWORD* seconds) = 0;
    // Starts the troubleshoot request for a logged error's object: S_OK with the model's request
    // handle, S_FALSE (handle 0) when none was started.
    virtual HRESULT StartCustomTroubleshoot(DWORD_PTR object, DWORD* requestHandle) = 0;
    // The help file and topic that explain a result message of the troubleshoot request; S_FALSE
    // when there is none.
    virtual HRESULT GetHelpTopic(DWORD messageId, BSTR* helpFile, DWORD* topicId) = 0;
};
