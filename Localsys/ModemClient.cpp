/*
 * Places a modem call and, once it connects, logs in at the remote console from a worker thread.
 * DialUp only stores the credential lines and starts the call; the rest is driven by line events,
 * which TAPIEvent passes to _OnEvent. The connected event leads to OnConnect, which sets the
 * port's time-outs and starts RunComm, and that runs Login through ReadPrompt and SendData. A null
 * m_pCall tells the worker that the call is gone, and a non-null m_hThread means a worker still
 * has to finish. A new DialUp is accepted only when both are null.
 */
#include "Localsys/ModemClient.h"

#include "Platform/Clock.h"
#include "Platform/LastError.h"
#include "Platform/Resource.h"
#include "Platform/Sync.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Byte counts that also set how long a step waits: 50 gives 40 * 50 + 50 = 2050 ms, 25 gives 1050
// ms.
constexpr DWORD kFirstRead = 50;
constexpr DWORD kReplyRead = 25;
// The port's time-outs (ms): a read of n bytes may take kReadPerByte * n + kReadConstant.
constexpr DWORD kReadPerByte = 40;
constexpr DWORD kReadConstant = 50;
// A write of n bytes may take kWritePerByte * n + kWriteConstant ms, so the four bytes "\r\n\r\n"
// get 90 ms.
constexpr DWORD kWritePerByte = 10;
constexpr DWORD kWriteConstant = 50;
// Most text one step of the login takes from a console that keeps talking.
constexpr size_t kStepText = 4096;

bool HasLineBreak(const char* s) { return s != nullptr && std::strpbrk(s, "\r\n") != nullptr; }

bool Given(const char* s) { return s != nullptr && *s != '\0'; }

// Overwrites the characters first, because clear alone only resets the length.
void Wipe(std::string& s)
{
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

// A console shows its prompt last, then waits: the prompt is on the text's last line.
bool LastLineHolds(const std::string& text, std::initializer_list<const char*> words)
{
    // With "Welcome\r\nUsername: " the last break is at index 8, so the search starts at 9 and
    // sees "Username: ". Text that ends in a line break has an empty last line and matches no
    // prompt.
    const size_t br = text.find_last_of("\r\n");
    const std::string_view last = std::string_view(text).substr(br == std::string::npos ? 0 : br + 1);
    return std::any_of(words.begin(), words.end(),
                       [&](const char* w) { return last.find(w) != std::string_view::npos; });
}

}  // namespace

CRASClient::CRASClient()
{
    CTAPILine::SetNotifyCallback(TAPIEvent, reinterpret_cast<DWORD_PTR>(this));
}

CRASClient::~CRASClient()
{
    // Comes before the wipe, because a running worker still reads the credential lines.
    CRASClient::Close();
    WipeCredentials();
}

void CRASClient::WipeCredentials()
{
    Wipe(m_strUserLine);
    Wipe(m_strPasswordLine);
    Wipe(m_strReceived);
}

HRESULT CRASClient::Init()
{
    return Create(nullptr, AfxGetInstanceHandle(), TAPI_VERSION_1_4, nullptr, LINECALLPRIVILEGE_NONE,
                  LINEMEDIAMODE_DATAMODEM);
}

HRESULT CRASClient::SetNotifyWindow(IRASNotifyWindow* window, IRASNotifyWindow** previous)
{
    if (window == nullptr)
        return E_POINTER;
    // The window is kept but not owned. Notify posts through a copied pointer, so the previous
    // window may still get a message just after it was replaced.
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (previous != nullptr)
        *previous = m_pNotifyWnd;
    m_pNotifyWnd = window;
    return S_OK;
}

HRESULT CRASClient::SetNotifyCallback(RASNOTIFYPROC callback, DWORD_PTR user)
{
    if (callback == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_pfnRASNotify = callback;
    m_dwRASNotifyUser = user;
    return S_OK;
}

HRESULT CRASClient::DialUp(const char* number, const char* user, const char* password, int noLogin)
{
    // Refused only when both are missing. A user name with a null password passes, and the
    // password is then sent as an empty line.
    if (!noLogin && !Given(user) && !Given(password))
        return E_INVALIDARG;
    // A line break would let the text add lines of its own at the console.
    if (HasLineBreak(user) || HasLineBreak(password))
        return E_INVALIDARG;
    if (number == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // The call can be gone while its worker is still finishing. The worker reads the credential
    // lines without the lock, so they must not be replaced until m_hThread is null.
    if (m_pCall != nullptr || m_hThread != nullptr)
        return E_FAIL;
    m_bNoLogin = noLogin;
    WipeCredentials();
    m_strUserLine = std::string(user != nullptr ? user : "") + "\r\n";
    m_strPasswordLine = std::string(password != nullptr ? password : "") + "\r\n";
    HRESULT hr = Create(nullptr, AfxGetInstanceHandle(), TAPI_VERSION_1_4, nullptr, LINECALLPRIVILEGE_NONE,
                        LINEMEDIAMODE_DATAMODEM);
    if (FAILED(hr))
        return hr;
    CTAPICall* call = nullptr;
    // The lock is held from here until m_pCall is stored, so an event handled on the event thread
    // cannot clear the call before it is set.
    hr = MakeCall(call, number, nullptr, 0, nullptr);
    m_pCall = call;
    return hr;
}

HRESULT CRASClient::CancelDialUp()
{
    HANDLE thread = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        if (m_hThread != nullptr) {
            // The event exists whenever m_hThread is set, since RunComm clears both under this
            // lock.
            SetEvent(m_hCancelEvent);
            KernelObject* worker = ToKernelObject(m_hThread);
            if (worker != nullptr && !InEventCallback() && GetCurrentThreadId() != m_dwThreadID) {
                // RunComm closes m_hThread as it ends. This extra reference keeps the handle valid
                // for the wait below, and the CloseHandle after the wait gives it back.
                worker->AddRef();
                thread = m_hThread;
            }
        } else {
            HangUpLocked();
        }
    }
    // Waits outside the lock, because the worker needs the lock for its own cleanup and could not
    // end otherwise.
    if (thread != nullptr) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    return S_OK;
}

HRESULT CRASClient::Close()
{
    CancelDialUp();
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        m_hCommPort = nullptr;
    }
    return CTAPILine::Close();
}

HANDLE CRASClient::CancelEvent()
{
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_hCancelEvent;
}

void CRASClient::HangUpLocked()
{
    if (m_pCall == nullptr)
        return;
    CTAPICall* call = m_pCall;
    // Cleared before the drop, so anything LineDrop leads back to finds no call and does not drop
    // it twice.
    m_pCall = nullptr;
    call->LineDrop();
}

void CRASClient::Notify(DWORD code)
{
    IRASNotifyWindow* window;
    RASNOTIFYPROC callback;
    DWORD_PTR user;
    {
        // Copies the targets under the lock and calls them after this block. On the worker the
        // callback therefore runs without the lock; on the event thread the caller still holds it.
        std::lock_guard<std::recursive_mutex> g(m_lock);
        window = m_pNotifyWnd;
        callback = m_pfnRASNotify;
        user = m_dwRASNotifyUser;
    }
    if (window != nullptr && window->IsWindow())
        window->PostMessage(WM_RAS_NOTIFY, code, 0);
    if (callback != nullptr)
        callback(code, user);
}

void CRASClient::TAPIEvent(DWORD message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR param1, DWORD_PTR param2,
                           DWORD_PTR)
{
    CRASClient* self = reinterpret_cast<CRASClient*>(instance);
    if (self == nullptr)
        return;
    // Keeps exceptions from leaving the callback and reaching the line's event code.
    try {
        self->_OnEvent(message, param1, param2);
    } catch (...) {
    }
}

// On the event thread, under the line's lock.
void CRASClient::_OnEvent(DWORD message, DWORD_PTR param1, DWORD_PTR param2)
{
    if (message == LINE_REPLY) {
        if (static_cast<LONG>(param2) == 0) {
            Notify(RAS_NOTIFY_CALL_PLACED);
        } else {
            m_pCall = nullptr;
            Notify(RAS_NOTIFY_CALL_FAILED);
        }
        return;
    }
    if (message != LINE_CALLSTATE)
        return;
    switch (param1) {
    case LINECALLSTATE_CONNECTED:
        Notify(RAS_NOTIFY_CONNECTED);
        OnConnect();
        break;
    case LINECALLSTATE_IDLE:
        m_hCommPort = nullptr;
        Notify(RAS_NOTIFY_IDLE);
        break;
    case LINECALLSTATE_DIALING:
        Notify(RAS_NOTIFY_DIALING);
        break;
    case LINECALLSTATE_DISCONNECTED:
        // With the call gone, the worker's next read or send step returns 0. Login then ends, and
        // RunComm adds RAS_NOTIFY_COMM_ERROR unless a cancel was asked for.
        m_pCall = nullptr;
        Notify(param2 == LINEDISCONNECTMODE_BUSY ? RAS_NOTIFY_BUSY : RAS_NOTIFY_DISCONNECTED);
        break;
    default:
        break;
    }
}

void CRASClient::OnConnect()
{
    // The call may already be hung up, for instance by a callback that cancelled on
    // RAS_NOTIFY_CONNECTED.
    if (m_pCall == nullptr)
        return;
    HANDLE port = nullptr;
    bool ok = SUCCEEDED(m_pCall->GetCommHandle(&port));
    if (ok) {
        m_hCommPort = port;
        COMMTIMEOUTS t{};
        // Zero turns the gap limit between bytes off, so only the total time-outs end a read.
        t.ReadIntervalTimeout = 0;
        t.ReadTotalTimeoutMultiplier = kReadPerByte;
        t.ReadTotalTimeoutConstant = kReadConstant;
        t.WriteTotalTimeoutMultiplier = kWritePerByte;
        t.WriteTotalTimeoutConstant = kWriteConstant;
        ok = SetCommTimeouts(port, &t) != FALSE;
    }
    if (ok) {
        // Manual reset: once set, the event stays signalled, so every later Cancelled check sees
        // it.
        m_hCancelEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        KernelObject* portObject = ToKernelObject(port);
        if (m_hCancelEvent != nullptr && portObject != nullptr) {
            // This reference belongs to the worker. RunComm closes it, or the lines below do when
            // no thread starts.
            portObject->AddRef();
            m_hWorkerPort = port;
            // The event thread holds the lock here, so even a worker that ends at once cannot
            // clear m_hThread before it is stored.
            m_hThread = CreateThread(nullptr, 0, ThreadFunc, this, 0, &m_dwThreadID);
            if (m_hThread != nullptr)
                return;
            CloseHandle(m_hWorkerPort);
            m_hWorkerPort = nullptr;
            m_dwThreadID = 0;
        }
        if (m_hCancelEvent != nullptr)
            CloseHandle(m_hCancelEvent);
        m_hCancelEvent = nullptr;
    }
    // Reports the port's own error flags if it has some, otherwise CE_IOE, so the code is never
    // zero after a failure.
    m_dwCommError = 0;
    if (port == nullptr || !ClearCommError(port, &m_dwCommError, nullptr) || m_dwCommError == 0)
        m_dwCommError = CE_IOE;
    Notify(RAS_NOTIFY_COMM_ERROR);
    HangUpLocked();
}

DWORD CRASClient::ThreadFunc(LPVOID param)
{
    static_cast<CRASClient*>(param)->RunComm();
    return 0;
}

bool CRASClient::Cancelled()
{
    // Only the worker closes the event, so it is safe to read here.
    return WaitForSingleObject(m_hCancelEvent, 0) == WAIT_OBJECT_0;
}

void CRASClient::RunComm()
{
    int cancelled = 0;
    if (!Cancelled()) {
        // A cancel during this pause is noticed only when it is over, so CancelDialUp may wait up
        // to 5 seconds longer.
        Sleep(kLoginPause);
        // Zero means a failed transfer or a lost call. A refused login returns 1, because Login
        // has already reported it.
        if (Login(cancelled) == 0 && !Cancelled())
            Notify(RAS_NOTIFY_COMM_ERROR);
    }
    // The handles are cleared under one lock, so other threads see either a complete worker or
    // none.
    std::lock_guard<std::recursive_mutex> g(m_lock);
    CloseHandle(m_hCancelEvent);
    m_hCancelEvent = nullptr;
    m_dwThreadID = 0;
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    CloseHandle(m_hWorkerPort);
    m_hWorkerPort = nullptr;
    // The worker always ends with the call hung up.
    HangUpLocked();
}

// Each step waits for the console's prompt, not for one read: a console echoes what it was sent,
// shows a banner or answers late, and a prompt can come after any number of reads.
int CRASClient::Login(int& cancelled)
{
    // Returns 1 when the outcome was reported or the login was cancelled, 0 when a read or send
    // failed.
    cancelled = 0;
    auto cancel = [&] {
        if (!Cancelled())
            return false;
        cancelled = 1;
        return true;
    };
    auto holds = [&](const char* text) { return m_strReceived.find(text) != std::string::npos; };

    Notify(RAS_NOTIFY_LOGGING_IN);
    if (cancel())
        return 1;
    DWORD result;
    if (m_bNoLogin) {
        // One read without error is enough here; its text is not examined, and it may be empty.
        if (!ReadData(kFirstRead))
            return 0;
        result = RAS_NOTIFY_LOGGED_IN;
    } else {
        if (!ReadPrompt(kFirstRead, {">", "Username"}))
            return 0;
        if (cancel())
            return 1;
        // ReadPrompt also returns 1 when its time is up, so the text must be checked. A ">" means
        // the console is already open and no credentials are sent.
        if (holds(">")) {
            result = RAS_NOTIFY_LOGGED_IN;
        } else if (holds("Username")) {
            if (cancel())
                return 1;
            if (!SendData(m_strUserLine.c_str()))
                return 0;
            if (cancel())
                return 1;
            if (!ReadPrompt(kReplyRead, {"Password"}))
                return 0;
            if (cancel())
                return 1;
            if (holds("Password")) {
                if (!SendData(m_strPasswordLine.c_str()))
                    return 0;
                if (cancel())
                    return 1;
                // Asked again for a user name or password: refused.
                if (!ReadPrompt(kReplyRead, {">", "Username", "Password"}))
                    return 0;
                if (cancel())
                    return 1;
                result = holds(">") ? RAS_NOTIFY_LOGGED_IN : RAS_NOTIFY_LOGIN_FAILED;
            } else {
                result = RAS_NOTIFY_LOGIN_FAILED;
            }
        } else {
            // Neither prompt appeared, so empty lines are sent to make the console answer. Only
            // ">" counts as success afterwards.
            if (!SendData("\r\n\r\n"))
                return 0;
            if (cancel())
                return 1;
            if (!ReadPrompt(kFirstRead, {">", "Username", "Password"}))
                return 0;
            if (cancel())
                return 1;
            result = holds(">") ? RAS_NOTIFY_LOGGED_IN : RAS_NOTIFY_LOGIN_FAILED;
        }
    }
    Notify(result);
    return 1;
}

int CRASClient::ReadData(DWORD count)
{
    {
        // The lock covers only this check. If the call is hung up during the read, m_hWorkerPort
        // still holds the worker's own reference.
        std::lock_guard<std::recursive_mutex> g(m_lock);
        if (m_pCall == nullptr)
            return 0;
    }
    m_dwCommError = 0;
    std::string buf(count, '\0');
    DWORD got = 0;
    BOOL ok = ReadComm(m_hWorkerPort, buf.data(), count, &got);
    m_dwTransferred = got;
    Wipe(m_strReceived);
    m_strReceived.assign(buf.data(), got);
    Wipe(buf);
    if (!ok) {
        // Prefers the port's error flags and falls back to the last error code when there are
        // none.
        if (!ClearCommError(m_hWorkerPort, &m_dwCommError, nullptr) || m_dwCommError == 0)
            m_dwCommError = ::GetLastError();
        return 0;
    }
    return 1;
}

// Reads one step's text into m_strReceived until the console has gone quiet with one of the
// prompts on its last line, or until the time a read of count bytes may take has passed (text
// still coming in is read to its pause first, up to kStepText). A cancel ends the step early.
int CRASClient::ReadPrompt(DWORD count, std::initializer_list<const char*> prompts)
{
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        if (m_pCall == nullptr)
            return 0;
    }
    m_dwCommError = 0;
    Wipe(m_strReceived);
    // Room for the whole step, so no copy of the text is left behind unwiped.
    m_strReceived.reserve(kStepText);
    const ULONGLONG end = GetTickCount64() + ULONGLONG(kReadPerByte) * count + kReadConstant;
    DWORD total = 0;
    while (total < kStepText) {
        // One byte at a time: a read comes back as soon as a byte is there, or after a quiet
        // kReadPerByte + kReadConstant ms.
        char c = '\0';
        DWORD got = 0;
        const BOOL ok = ReadComm(m_hWorkerPort, &c, 1, &got);
        m_dwTransferred = total + got;
        if (!ok) {
            if (!ClearCommError(m_hWorkerPort, &m_dwCommError, nullptr) || m_dwCommError == 0)
                m_dwCommError = ::GetLastError();
            return 0;
        }
        if (got == 1) {
            m_strReceived += c;
            c = '\0';
            ++total;
            continue;
        }
        // Reached only after a quiet read of about 90 ms, so a prompt word inside text still
        // arriving does not end the step.
        if (LastLineHolds(m_strReceived, prompts) || GetTickCount64() >= end || Cancelled())
            break;
    }
    return 1;
}

int CRASClient::SendData(const char* text)
{
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        if (m_pCall == nullptr)
            return 0;
    }
    m_dwCommError = 0;
    DWORD size = static_cast<DWORD>(std::strlen(text));
    DWORD written = 0;
    BOOL ok = WriteComm(m_hWorkerPort, text, size, &written);
    m_dwTransferred = written;
    // A write that times out can succeed with fewer bytes. That counts as a failure too, with
    // ERROR_TIMEOUT as the code if the port reports no flags.
    if (!ok || written != size) {
        if (!ClearCommError(m_hWorkerPort, &m_dwCommError, nullptr) || m_dwCommError == 0)
            m_dwCommError = ok ? static_cast<DWORD>(ERROR_TIMEOUT) : ::GetLastError();
        return 0;
    }
    return 1;
}
