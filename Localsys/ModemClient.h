// The modem console client: dials a router's console modem and, once connected, logs in at the
// console ("Username", "Password", the ">" prompt) on a worker thread, then hangs up. Every step
// is reported as a RAS_NOTIFY_* code to a notify window (WM_RAS_NOTIFY) and to a callback.
//
// Threads: the line's event thread (connect, busy, idle, ...), the worker (login) and the owner's
// thread (DialUp, CancelDialUp, Close). The current call and the worker's handles are guarded by
// the line's lock; the hang-up always happens under it, so no thread uses a call another freed.
#pragma once

#include "Localsys/TapiCall.h"
#include "Localsys/TapiLine.h"
#include "Platform/WinTypes.h"

#include <initializer_list>
#include <string>

inline constexpr UINT WM_RAS_NOTIFY = 0x0400 + 100;

inline constexpr DWORD RAS_NOTIFY_CALL_FAILED = 100;
inline constexpr DWORD RAS_NOTIFY_CALL_PLACED = 101;
inline constexpr DWORD RAS_NOTIFY_DIALING = 102;
inline constexpr DWORD RAS_NOTIFY_IDLE = 103;
inline constexpr DWORD RAS_NOTIFY_CONNECTED = 104;
inline constexpr DWORD RAS_NOTIFY_DISCONNECTED = 105;
inline constexpr DWORD RAS_NOTIFY_BUSY = 106;
inline constexpr DWORD RAS_NOTIFY_LOGGING_IN = 107;
inline constexpr DWORD RAS_NOTIFY_LOGIN_FAILED = 108;
inline constexpr DWORD RAS_NOTIFY_LOGGED_IN = 109;
inline constexpr DWORD RAS_NOTIFY_COMM_ERROR = 110;

// Receiver of WM_RAS_NOTIFY (code in wParam, 0 in lParam). Until the window layer exists, the
// owner implements this over its own message queue.
class IRASNotifyWindow {
public:
    virtual ~IRASNotifyWindow() = default;
    virtual BOOL IsWindow() = 0;
    virtual BOOL PostMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

using RASNOTIFYPROC = void (*)(DWORD code, DWORD_PTR user);

class CRASClient : public CTAPILine {
public:
    // Pause between the connection and the first read of the console.
    static constexpr DWORD kLoginPause = 5000;

    CRASClient();
    ~CRASClient() override;

    HRESULT Init();
    HRESULT SetNotifyWindow(IRASNotifyWindow* window, IRASNotifyWindow** previous);
    HRESULT SetNotifyCallback(RASNOTIFYPROC callback, DWORD_PTR user);
    // E_INVALIDARG without credentials for a login, E_FAIL while a call or its login is under way.
    HRESULT DialUp(const char* number, const char* user, const char* password, int noLogin);
    // Stops the worker and waits for it, or hangs up the call. From the line's event callback or
    // the worker itself it only asks the worker to stop (waiting there could never end).
    HRESULT CancelDialUp();
    HRESULT Close() override;

protected:
    // For tests: the worker's cancel event (null while no worker runs).
    HANDLE CancelEvent();

private:
    void Notify(DWORD code);
    static void TAPIEvent(DWORD message, DWORD_PTR instance, DWORD_PTR call, DWORD_PTR param1, DWORD_PTR param2,
                          DWORD_PTR param3);
    void _OnEvent(DWORD message, DWORD_PTR param1, DWORD_PTR param2);
    void OnConnect();
    static DWORD ThreadFunc(LPVOID param);
    void RunComm();
    int Login(int& cancelled);
    int ReadData(DWORD count);
    int ReadPrompt(DWORD count, std::initializer_list<const char*> prompts);
    int SendData(const char* text);
    bool Cancelled();
    void HangUpLocked();
    void WipeCredentials();

    int m_bNoLogin = 0;
    HANDLE m_hCommPort = nullptr;
    HANDLE m_hCancelEvent = nullptr;
    HANDLE m_hThread = nullptr;
    DWORD m_dwThreadID = 0;
    std::string m_strReceived;
    std::string m_strUserLine;
    std::string m_strPasswordLine;
    CTAPICall* m_pCall = nullptr;
    IRASNotifyWindow* m_pNotifyWnd = nullptr;
    DWORD m_dwTransferred = 0;
    DWORD m_dwCommError = 0;
    RASNOTIFYPROC m_pfnRASNotify = nullptr;
    DWORD_PTR m_dwRASNotifyUser = 0;
    // The worker's own reference to the port; it outlives a hang-up by the event thread.
    HANDLE m_hWorkerPort = nullptr;
};
