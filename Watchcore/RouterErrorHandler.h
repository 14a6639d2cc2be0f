// CRouterErrorHandler: the monitor's own error handler, one for the process. It has one error
// kind, "Router Unreachable" (0), which the router's window reports when the router's readings
// keep failing: the error is logged in the router's error log and, when the user marked the kind
// critical (the critical errors dialog lists it after the registered handlers' kinds), mailed
// with the router's name and address. The mark is the REG_DWORD value "0" under
// HKEY_LOCAL_MACHINE "<product key>\Monitor\Critical".
#pragma once

#include "Hubcore/ErrorHandler.h"

#include <mutex>

class CModel;

class CRouterErrorHandler : public CErrorHandler {
public:
    static constexpr LONG kUnreachable = 0;

    // The process's handler (it lives as long as the library).
    static CRouterErrorHandler& Instance();

    // Logs "Router Unreachable" for the model's router, mails it when the kind is critical, and
    // tells the router's group that an error was logged. E_POINTER without a model; the error
    // manager's failure as it comes.
    HRESULT ReportUnreachable(CModel* model);

    using CErrorHandler::GetCritical;
    using CErrorHandler::GetErrorDescription;
    using CErrorHandler::GetErrorFlags;
    using CErrorHandler::GetErrorName;

protected:
    BOOL GetErrorName(LONG errorIndex, CString& name) override;
    // The handler reports by itself; no bus message concerns it.
    HRESULT HandleMessage(DWORD, LPARAM) override { return S_FALSE; }
    LONG GetErrorCount() override { return 1; }
    void HandleError(LONG) override {}
    DWORD GetErrorFlags(LONG errorIndex) override;
    BOOL GetErrorDescription(LONG errorIndex, CString& text) override;
    BOOL GetCritical(LONG errorIndex) override;
    void OnSetCritical(LONG errorIndex, BOOL critical) override;
    BOOL GetName(CString&) override { return FALSE; }

private:
    CRouterErrorHandler() = default;

    std::mutex m_keyLock;
};
