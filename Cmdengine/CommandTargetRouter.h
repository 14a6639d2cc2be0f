// A live session with a router through the router-communication library.
#pragma once

#include "Cmdengine/CommandTarget.h"

#include <atomic>

class CCommandTargetRouter : public CCommandTarget {
public:
    CCommandTargetRouter();
    ~CCommandTargetRouter() override;

    HRESULT Connect(int port) override;
    HRESULT Connect(const char* address, int port) override;
    HRESULT Disconnect() override;
    // Under the connection lock; the empty text answers S_OK without sending. A reply that holds
    // one of the router's refusal markers answers CMDTARGET_E_REFUSED (the reply is kept).
    HRESULT Send(const char* command, char* reply, DWORD replySize) override;
    HRESULT SendWhole(const char* command, std::string& reply) override;
    HRESULT IsConnected() override;
    HRESULT WaitForGreeting(DWORD ms) override;
    HRESULT WaitUntilAnswered(DWORD ms, DWORD settleMs) override;
    HRESULT GetDeviceType(DWORD* type) override;
    HRESULT UseDebugFile(const char* file, const char* file2) override;
    HRESULT UseDebugFile(int on) override;
    HRESULT GetPrompt(CString& prompt) override;
    HRESULT SetPrompt(const char* prompt) override;
    HRESULT SetNotifyCallback(ROUTER_NOTIFY_CALLBACK callback, DWORD_PTR context) override;
    HRESULT SetTimeout(DWORD ms, DWORD* old) override;
    HRESULT CancelCommand() override;
    HRESULT UncancelCommand() override;

private:
    CRouter* EnsureRouter();
    CRouter* Router() const;
    // Owned; set once and kept until the target goes.
    std::atomic<CRouter*> m_router{nullptr};
};
