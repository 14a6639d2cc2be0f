// ITLErrorManager: one router's list of reported errors, fed by the registered error handlers,
// and the mail of the errors marked critical. Created in-process by class id
// (CLSID_ErrorManager); each creation is a new manager with lists of its own.
#pragma once

#include "Platform/Bstr.h"
#include "Platform/Com.h"
#include "Platform/Time.h"

struct ITLErrorHandler;
struct ITLModel;

// ReportError's kind: what becomes of one report.
inline constexpr DWORD ERROR_REPORT_LOG = 0;           // logged
inline constexpr DWORD ERROR_REPORT_MAIL = 1;          // mailed when the kind is critical
inline constexpr DWORD ERROR_REPORT_LOG_AND_MAIL = 2;  // both

struct ITLErrorManager : IUnknown {
    // Logs (kind 0 or 2) the error with a copy of text, then mails it (kind 1 or 2) through the
    // model when the handler marks errorIndex critical. object names what the error is about, as
    // the handler chose. E_POINTER for a null handler (nothing done); the handler's GetCritical
    // failure as it comes (a record logged stays); else S_OK (the mail's answer is not looked at).
    virtual HRESULT ReportError(ITLErrorHandler* handler, DWORD errorIndex, BSTR text, DWORD_PTR object, DWORD kind) = 0;
    // Offers one bus message to every handler in order. The first failure ends the walk and is
    // answered; else S_OK when the last handler answered S_OK, S_FALSE otherwise or without
    // handlers.
    virtual HRESULT HandleMessage(DWORD messageId, LPARAM lParam) = 0;
    // The number of errors logged; E_POINTER.
    virtual HRESULT get_ErrorCount(LONG* count) = 0;
    // The object of error index; E_POINTER; E_INVALIDARG outside 0 to count-1.
    virtual HRESULT GetErrorObject(LONG index, DWORD_PTR* object) = 0;
    // One error: its handler (AddRef'd), kind, a new copy of its text, local time and object.
    // E_POINTER when an out is null; E_INVALIDARG outside the list; E_OUTOFMEMORY when the text
    // cannot be copied (the other outs are filled all the same).
    virtual HRESULT GetError(LONG index, ITLErrorHandler** handler, DWORD* errorIndex, BSTR* text, SYSTEMTIME* time,
                             DWORD_PTR* object) = 0;
    // The number of handlers loaded; E_POINTER.
    virtual HRESULT get_HandlerCount(LONG* count) = 0;
    // E_INVALIDARG outside the list (before the out is looked at), then E_POINTER; AddRef'd.
    virtual HRESULT GetHandler(LONG index, ITLErrorHandler** handler) = 0;
    // The model, AddRef'd, null when none is set; E_POINTER.
    virtual HRESULT get_Model(ITLModel** model) = 0;
    // Stores the model without a reference; null clears it (a model does so before it goes away).
    virtual HRESULT put_Model(ITLModel* model) = 0;
};
