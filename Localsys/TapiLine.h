// A telephony line on the first modem that offers the wanted media modes, its calls, and the
// line's events turned into a notify callback of the owner.
//
// Events come on the line layer's event thread (see Localsys/Tapi.h), so the line's state (call
// list, handles, connected flag) is guarded by m_lock, which is held while an event is handled,
// the owner's callback included. A call handed to the callback is still alive during the callback;
// it is destroyed right after when the event ended it. Every event reaches the callback, last; an
// event of a call or request no longer in the list (dropped by Close or a new Create) changes
// nothing on the line and reaches the callback with the call 0.
#pragma once

#include "Localsys/Tapi.h"
#include "Localsys/TapiCall.h"
#include "Platform/WinTypes.h"

#include <atomic>
#include <list>
#include <mutex>

// The owner's event callback: message, instance, call (a CTAPICall* as a value, or 0), params.
using TAPINOTIFYPROC = void (*)(DWORD message, DWORD_PTR instance, DWORD_PTR call, DWORD_PTR param1,
                                DWORD_PTR param2, DWORD_PTR param3);

class CTAPILine {
public:
    static constexpr DWORD kNoDevice = 0xFFFFFFFFu;
    static constexpr size_t kModemNameSize = 100;

    CTAPILine();
    virtual ~CTAPILine();
    CTAPILine(const CTAPILine&) = delete;
    CTAPILine& operator=(const CTAPILine&) = delete;

    // S_OK; LINEERR_NODEVICE (as the answer) when there is no line device; E_FAIL with the layer's
    // answer in *err otherwise. TAPI stays initialised until Close, so the device list read by the
    // first Create holds until then (with no device, later calls answer E_FAIL).
    HRESULT Create(LONG* err, HINSTANCE instance, DWORD lowAPIVersion, const char* appName, DWORD privileges,
                   DWORD mediaModes);
    // params null: m_CallParams.
    HRESULT MakeCall(CTAPICall*& call, const char* address, LONG* err, DWORD countryCode, LINECALLPARAMS* params);
    virtual HRESULT Close();
    HRESULT GetModemName(char* buffer, DWORD size);
    HRESULT FindCall(HCALL handle, CTAPICall** call);
    HRESULT FindCall(LONG requestID, CTAPICall** call);
    HRESULT SetNotifyCallback(TAPINOTIFYPROC callback, DWORD_PTR instance);
    HRESULT GetLastError(LONG* error);

    // For tests and the owner: the connected flag and the number of calls in the list.
    BOOL IsConnected();
    size_t GetCallCount();

protected:
    // Whether the calling thread is handling one of this line's events right now.
    bool InEventCallback() const;
    // The layer's event entry given to lineInitialize; instance is the line.
    static void lineCallbackFunc(DWORD_PTR device, DWORD message, DWORD_PTR instance, DWORD_PTR param1,
                                 DWORD_PTR param2, DWORD_PTR param3);

    std::recursive_mutex m_lock;

private:
    friend class CTAPICall;

    HRESULT GetCommProps();
    void RemoveCall(CTAPICall* call);
    void ClearCalls();
    void OnEvent(DWORD message, CTAPICall* call, DWORD_PTR param1, DWORD_PTR param2, DWORD_PTR param3);

    DWORD_PTR m_dwNotifyInstance = 0;
    TAPINOTIFYPROC m_pfnNotify = nullptr;
    HLINEAPP m_hLineApp = 0;
    HLINE m_hLine = 0;
    DWORD m_dwNumDevs = 0;
    DWORD m_dwDeviceID = kNoDevice;
    DWORD m_dwAPIVersion = 0;
    LINECALLPARAMS m_CallParams{};
    LONG m_lLastError = 0;
    std::list<CTAPICall*> m_CallList;
    char m_szModemName[kModemNameSize] = {};
    int m_bConnected = 0;
    std::atomic<DWORD> m_dwEventThread{0};
};
