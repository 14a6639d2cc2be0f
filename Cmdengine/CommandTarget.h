// Where router commands go: a live router session or a configuration file.
#pragma once

#include "Linkwire/Router.h"
#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <mutex>

inline constexpr DWORD DEVICE_TYPE_ROUTER = 1;
inline constexpr DWORD DEVICE_TYPE_FILE = 2;

// Size of the reply buffer MultiSend uses for each piece.
inline constexpr DWORD MULTISEND_REPLY_SIZE = 30000;

class CCommandTarget {
public:
    CCommandTarget();
    CCommandTarget(const CCommandTarget&) = delete;
    CCommandTarget& operator=(const CCommandTarget&) = delete;

    virtual HRESULT Connect(int port) = 0;
    virtual HRESULT Connect(const char* address, int port) = 0;
    virtual HRESULT Disconnect();
    virtual HRESULT Send(const char* command, char* reply, DWORD replySize) = 0;
    virtual HRESULT IsConnected() = 0;
    // Waits for a new session's greeting (up to ms); S_OK at once where there is none to wait for.
    virtual HRESULT WaitForGreeting(DWORD ms);
    // Waits until the router has answered what was sent: its prompt is back and the line has
    // been quiet for settleMs; at most ms. S_OK when it has (at once where there is no router),
    // S_FALSE when ms passed first, E_ABORT when cancelled, ROUTER_E_NOT_CONNECTED.
    virtual HRESULT WaitUntilAnswered(DWORD ms, DWORD settleMs);
    virtual HRESULT GetDeviceType(DWORD* type) = 0;
    virtual HRESULT UseDebugFile(const char* file, const char* file2);
    virtual HRESULT UseDebugFile(int on) = 0;
    virtual HRESULT GetPrompt(CString& prompt);
    virtual HRESULT SetPrompt(const char* prompt);
    virtual HRESULT SetNotifyCallback(ROUTER_NOTIFY_CALLBACK callback, DWORD_PTR context);
    virtual HRESULT SetTimeout(DWORD ms, DWORD* old);
    virtual HRESULT CancelCommand();
    virtual HRESULT UncancelCommand();
    virtual ~CCommandTarget();

    // The connection lock (recursive): serialises one session between threads.
    HRESULT LockConnection();
    HRESULT UnlockConnection();

    // Sends commands cut at every character of delimiters (null: "|"), piece by piece; empty
    // pieces are skipped. A piece that may hold a credential is sent with the transcript paused.
    // Stops at the first failing piece and answers its code. Replies are appended to out while
    // they fit in outSize (with the NUL); a reply that does not fit is left out.
    HRESULT MultiSend(const char* commands, char* out, DWORD outSize, const char* delimiters = nullptr);

    // Sends a text file in blocks of up to 1024 bytes (a missing file is created empty).
    HRESULT ImportConfigFile(const char* path);

private:
    std::recursive_mutex m_connectionLock;
};

// Holds the connection lock of a target for a scope.
class CConnectionLock {
public:
    explicit CConnectionLock(CCommandTarget* target) : m_target(target) { m_target->LockConnection(); }
    ~CConnectionLock() { m_target->UnlockConnection(); }
    CConnectionLock(const CConnectionLock&) = delete;
    CConnectionLock& operator=(const CConnectionLock&) = delete;

private:
    CCommandTarget* m_target;
};
