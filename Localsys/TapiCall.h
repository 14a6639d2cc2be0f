// One call on a telephony line (see Localsys/TapiLine.h): hang it up, get the serial port of its
// data connection, change its parameters. The line creates, lists and destroys its calls.
#pragma once

#include "Localsys/Tapi.h"
#include "Platform/WinTypes.h"

class CTAPILine;

class CTAPICall {
public:
    CTAPICall() = default;
    CTAPICall(const CTAPICall& other);
    CTAPICall& operator=(const CTAPICall& other);
    virtual ~CTAPICall();

    HRESULT GetLine(CTAPILine** line);
    HRESULT GetCallHandle(HCALL* call);
    HRESULT GetLastError(LONG* error);
    // Closes the data port and hangs up; E_FAIL for the usual asynchronous drop (the idle state
    // then ends the call), S_OK when the drop completed at once (the call is then destroyed).
    HRESULT LineDrop();
    // The serial-port handle of the connected call (owned by the call, closed by LineDrop).
    HRESULT GetCommHandle(HANDLE* comm);
    HRESULT SetCallParams(DWORD bearerMode, DWORD minRate, DWORD maxRate, LINEDIALPARAMS* dialParams, LONG* err);

private:
    friend class CTAPILine;
    static HRESULT CreateCall(CTAPICall** call);

    HCALL m_hCall = 0;
    HANDLE m_hComm = nullptr;
    LONG m_lLastError = 0;
    CTAPILine* m_pLine = nullptr;
    LONG m_lRequestID = 0;
};
