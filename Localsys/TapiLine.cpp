/*
 * Opens a TAPI line on the first device that offers a wanted media mode, places calls on it and
 * follows them through TAPI's events. Create initialises TAPI, picks and opens the device and
 * reads the modem's name. MakeCall then lists each call under its request ID, and lineCallbackFunc
 * finds it again by that ID or by its handle, updates the line and tells the owner. Handles, call
 * list and last error are shared with the event thread under one recursive lock. Create must come
 * before MakeCall, and Close undoes it.
 */
#include "Localsys/TapiLine.h"

#include "Platform/Resource.h"
#include "Platform/Sync.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// lineInitialize's answer that asks for another attempt.
constexpr LONG kInitRetry = 0x40000;
constexpr int kInitAttempts = 4;
constexpr DWORD kFirstCapsSize = 240;
constexpr DWORD kFirstIDSize = 24;

}  // namespace

CTAPILine::CTAPILine()
{
    // TAPI learns the structure's size from dwTotalSize, so it must be set before MakeCall passes
    // these defaults on.
    m_CallParams.dwTotalSize = sizeof(LINECALLPARAMS);
    m_CallParams.dwBearerMode = LINEBEARERMODE_VOICE;
    m_CallParams.dwMinRate = 0;
    m_CallParams.dwMaxRate = 0;
    m_CallParams.dwMediaMode = LINEMEDIAMODE_DATAMODEM;
}

CTAPILine::~CTAPILine()
{
    CTAPILine::Close();
}

HRESULT CTAPILine::Create(LONG* err, HINSTANCE instance, DWORD lowAPIVersion, const char* appName, DWORD privileges,
                          DWORD mediaModes)
{
    if (instance == nullptr)
        instance = AfxGetInstanceHandle();
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_hLineApp == 0) {
        // Starting from the retry answer makes the loop run at least once; it stops early on
        // success or on any other error.
        LONG rc = kInitRetry;
        for (int attempt = 0; attempt < kInitAttempts && rc == kInitRetry; ++attempt)
            rc = lineInitialize(&m_hLineApp, instance, lineCallbackFunc, appName, &m_dwNumDevs);
        if (rc != 0) {
            m_hLineApp = 0;
            m_lLastError = rc;
            if (err != nullptr)
                *err = rc;
            return E_FAIL;
        }
        if (m_dwNumDevs == 0) {
            // TAPI stays initialised until Close.
            m_lLastError = LINEERR_NODEVICE;
            return static_cast<HRESULT>(LINEERR_NODEVICE);
        }
    }
    if (m_hLine != 0) {
        // The calls are dropped while the line handle is still open; only then is the line closed,
        // to be opened anew below.
        ClearCalls();
        lineClose(m_hLine);
        m_hLine = 0;
        m_bConnected = 0;
    }

    bool chosen = false;
    // The member itself is the counter, so after the break it names the chosen device for lineOpen
    // and for MakeCall's check. With three devices of which only number 1 fits, it stops at 1; if
    // none fits it runs to 3 and is put back to kNoDevice.
    for (m_dwDeviceID = 0; m_dwDeviceID < m_dwNumDevs; ++m_dwDeviceID) {
        LINEEXTENSIONID ext{};
        LONG rc = lineNegotiateAPIVersion(m_hLineApp, m_dwDeviceID, lowAPIVersion, TAPI_VERSION_1_4,
                                          &m_dwAPIVersion, &ext);
        if (rc != 0) {
            m_lLastError = rc;
            continue;
        }
        std::vector<char> buf;
        rc = tapi::QueryGrowing<LINEDEVCAPS>(buf, kFirstCapsSize, [&](LINEDEVCAPS* caps) {
            return lineGetDevCaps(m_hLineApp, m_dwDeviceID, m_dwAPIVersion, 0, caps);
        });
        if (rc != 0) {
            m_lLastError = rc;
            continue;
        }
        if (reinterpret_cast<const LINEDEVCAPS*>(buf.data())->dwMediaModes & mediaModes) {
            chosen = true;
            break;
        }
        m_lLastError = LINEERR_INVALBEARERMODE;
    }
    if (!chosen) {
        m_dwDeviceID = kNoDevice;
        if (err != nullptr)
            *err = m_lLastError;
        return E_FAIL;
    }

    // The object's own address is the callback instance that lineCallbackFunc casts back, so the
    // line must stay in place while it is open.
    m_lLastError = lineOpen(m_hLineApp, m_dwDeviceID, &m_hLine, m_dwAPIVersion, 0, reinterpret_cast<DWORD_PTR>(this),
                            privileges, mediaModes, nullptr);
    if (m_lLastError != 0) {
        m_hLine = 0;
        if (err != nullptr)
            *err = m_lLastError;
        return E_FAIL;
    }
    if (FAILED(GetCommProps())) {
        if (err != nullptr)
            *err = m_lLastError;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CTAPILine::GetCommProps()
{
    std::vector<char> buf;
    LONG rc = tapi::QueryGrowing<VARSTRING>(buf, kFirstIDSize, [&](VARSTRING* v) {
        return lineGetID(m_hLine, 0, 0, LINECALLSELECT_LINE, v, "comm/datamodem");
    });
    const VARSTRING* v = reinterpret_cast<const VARSTRING*>(buf.data());
    // The answer must hold more than a bare handle, start behind the header and end inside the
    // buffer. The sum is made in 64 bits because 32 could wrap: offset 0xFFFFFFF0 plus size 0x20
    // would give 0x10.
    if (rc == 0 && (v->dwStringSize <= sizeof(HANDLE) || v->dwStringOffset < sizeof(VARSTRING) ||
                    uint64_t(v->dwStringOffset) + v->dwStringSize > buf.size()))
        rc = LINEERR_OPERATIONFAILED;
    if (rc != 0) {
        m_lLastError = rc;
        return E_FAIL;
    }
    const char* text = buf.data() + v->dwStringOffset;
    // The data is an open device handle followed by the modem's name. Only the name is wanted, so
    // the handle is closed at once to avoid leaking it.
    HANDLE h = nullptr;
    std::memcpy(&h, text, sizeof h);
    if (h != nullptr)
        CloseHandle(h);
    // The name is cut to the field's room.
    size_t len = strnlen(text + sizeof h, v->dwStringSize - sizeof h);
    // A name of 120 characters is cut to 99, which leaves the last of the 100 bytes for the
    // terminator.
    len = std::min(len, kModemNameSize - 1);
    std::memcpy(m_szModemName, text + sizeof h, len);
    m_szModemName[len] = '\0';
    return S_OK;
}

HRESULT CTAPILine::MakeCall(CTAPICall*& call, const char* address, LONG* err, DWORD countryCode,
                            LINECALLPARAMS* params)
{
    // Held until the call is in the list: the event thread needs the same lock, so it cannot
    // handle the reply before the request ID can be found.
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_hLine == 0 || m_dwDeviceID == kNoDevice)
        return E_FAIL;
    CTAPICall* c = nullptr;
    HRESULT hr = CTAPICall::CreateCall(&c);
    if (FAILED(hr))
        return hr;
    c->m_pLine = this;
    c->m_lRequestID = 0;
    LONG rc = lineMakeCall(m_hLine, &c->m_hCall, address, countryCode, params != nullptr ? params : &m_CallParams);
    m_lLastError = rc;
    // A positive answer is the ID of an asynchronous request, not yet a connected call; LINE_REPLY
    // brings the same ID back with the outcome. With any other answer nothing is pending, and the
    // object is discarded.
    if (rc > 0) {
        c->m_lRequestID = rc;
        m_CallList.push_back(c);
        m_lLastError = 0;
        call = c;
        hr = S_OK;
    } else {
        delete c;
        call = nullptr;
        hr = E_FAIL;
    }
    if (err != nullptr)
        *err = m_lLastError;
    return hr;
}

HRESULT CTAPILine::Close()
{
    HLINEAPP app = 0;
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        ClearCalls();
        m_bConnected = 0;
        if (m_hLine != 0)
            lineClose(m_hLine);
        m_hLine = 0;
        // Taken and zeroed under the lock, so a second Close finds 0 and does not shut TAPI down
        // again.
        app = m_hLineApp;
        m_hLineApp = 0;
    }
    // Outside the lock: the event thread may be waiting for it.
    if (app != 0)
        lineShutdown(app);
    return S_OK;
}

HRESULT CTAPILine::GetModemName(char* buffer, DWORD size)
{
    if (buffer == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    size_t len = std::strlen(m_szModemName);
    if (len + 1 > size)
        return E_FAIL;
    std::memcpy(buffer, m_szModemName, len + 1);
    return S_OK;
}

HRESULT CTAPILine::FindCall(HCALL handle, CTAPICall** call)
{
    if (call == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    for (CTAPICall* c : m_CallList)
        if (c->m_hCall == handle) {
            *call = c;
            return S_OK;
        }
    return E_FAIL;
}

HRESULT CTAPILine::FindCall(LONG requestID, CTAPICall** call)
{
    if (call == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    for (CTAPICall* c : m_CallList)
        if (c->m_lRequestID == requestID) {
            *call = c;
            return S_OK;
        }
    return E_FAIL;
}

HRESULT CTAPILine::SetNotifyCallback(TAPINOTIFYPROC callback, DWORD_PTR instance)
{
    if (callback == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_pfnNotify = callback;
    m_dwNotifyInstance = instance;
    return S_OK;
}

HRESULT CTAPILine::GetLastError(LONG* error)
{
    if (error == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    *error = m_lLastError;
    return S_OK;
}

BOOL CTAPILine::IsConnected()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_bConnected;
}

size_t CTAPILine::GetCallCount()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_CallList.size();
}

bool CTAPILine::InEventCallback() const
{
    return m_dwEventThread.load() == GetCurrentThreadId();
}

void CTAPILine::RemoveCall(CTAPICall* call)
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    auto it = std::find(m_CallList.begin(), m_CallList.end(), call);
    if (it == m_CallList.end())
        return;
    m_CallList.erase(it);
    delete call;
}

void CTAPILine::ClearCalls()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // LineDrop can destroy a call and unlist it at once, so the loop walks a copy and looks each
    // pointer up in the live list before using it. Calls still listed afterwards are deleted here.
    std::vector<CTAPICall*> calls(m_CallList.begin(), m_CallList.end());
    for (CTAPICall* c : calls)
        if (std::find(m_CallList.begin(), m_CallList.end(), c) != m_CallList.end())
            c->LineDrop();
    for (CTAPICall* c : m_CallList)
        delete c;
    m_CallList.clear();
}

void CTAPILine::OnEvent(DWORD message, CTAPICall* call, DWORD_PTR param1, DWORD_PTR param2, DWORD_PTR param3)
{
    if (m_pfnNotify != nullptr)
        m_pfnNotify(message, m_dwNotifyInstance, reinterpret_cast<DWORD_PTR>(call), param1, param2, param3);
}

void CTAPILine::lineCallbackFunc(DWORD_PTR device, DWORD message, DWORD_PTR instance, DWORD_PTR param1,
                                 DWORD_PTR param2, DWORD_PTR param3)
{
    CTAPILine* line = reinterpret_cast<CTAPILine*>(instance);
    if (line == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> g(line->m_lock);
    // The former value is restored at the end, so an event handled inside another on the same
    // thread leaves the outer one marked.
    DWORD previous = line->m_dwEventThread.exchange(GetCurrentThreadId());
    // A call this event ended; destroyed after the owner has seen the event.
    std::unique_ptr<CTAPICall> ended;
    CTAPICall* call = nullptr;
    if (device != 0 && FAILED(line->FindCall(static_cast<HCALL>(device), &call)))
        call = nullptr;

    switch (message) {
    case LINE_CALLSTATE:
        // A call no longer ours (dropped by Close or a new Create) changes nothing here.
        if (call == nullptr)
            break;
        // Idle ends the call and closes the line too, so MakeCall answers E_FAIL until Create has
        // opened it again.
        if (param1 == LINECALLSTATE_IDLE) {
            line->m_bConnected = 0;
            lineDeallocateCall(call->m_hCall);
            if (line->m_hLine != 0)
                lineClose(line->m_hLine);
            line->m_hLine = 0;
            call->m_hCall = 0;
            line->m_CallList.remove(call);
            ended.reset(call);
        } else if (param1 == LINECALLSTATE_CONNECTED) {
            line->m_bConnected = 1;
        } else if (param1 == LINECALLSTATE_DISCONNECTED) {
            line->m_bConnected = 0;
            // The drop may destroy the call at once, so the pointer is looked up again by handle
            // and becomes 0 if it is gone.
            call->LineDrop();
            if (FAILED(line->FindCall(static_cast<HCALL>(device), &call)))
                call = nullptr;
        }
        break;
    case LINE_REPLY:
        // A request of no call in the list changes nothing here.
        if (FAILED(line->FindCall(static_cast<LONG>(param1), &call))) {
            call = nullptr;
            break;
        }
        // param2 is 0 when the request succeeded and an error code otherwise; a failed request
        // ends its call.
        if (static_cast<LONG>(param2) != 0) {
            line->m_bConnected = 0;
            line->m_CallList.remove(call);
            ended.reset(call);
        }
        break;
    default:
        break;
    }
    // Every event reaches the owner last, with 0 for a call the line does not know.
    try {
        line->OnEvent(message, call, param1, param2, param3);
    } catch (...) {
    }
    // Reached even when the owner's callback throws, because the catch stops the exception. The
    // ended call is then destroyed before the lock is released, since it was declared after the
    // lock.
    line->m_dwEventThread.store(previous);
}
