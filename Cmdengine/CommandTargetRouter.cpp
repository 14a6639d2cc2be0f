#include "Cmdengine/CommandTargetRouter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Replies are read whole for refusal markers, also where the caller keeps only their start.
constexpr DWORD kReadWhole = 32768;

} // namespace

CCommandTargetRouter::CCommandTargetRouter() = default;

CCommandTargetRouter::~CCommandTargetRouter()
{
    if (m_router)
        m_router->Disconnect();
}

HRESULT CCommandTargetRouter::EnsureRouter()
{
    if (!m_router) {
        m_router.reset(new (std::nothrow) CRouter());
        if (!m_router)
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CCommandTargetRouter::Connect(int port)
{
    const HRESULT hr = EnsureRouter();
    return FAILED(hr) ? hr : m_router->Connect(port);
}

HRESULT CCommandTargetRouter::Connect(const char* address, int port)
{
    const HRESULT hr = EnsureRouter();
    return FAILED(hr) ? hr : m_router->Connect(address, port);
}

HRESULT CCommandTargetRouter::Disconnect()
{
    return m_router ? m_router->Disconnect() : E_UNEXPECTED;
}

HRESULT CCommandTargetRouter::Send(const char* command, char* reply, DWORD replySize)
{
    if (!m_router)
        return E_UNEXPECTED;
    if (!command || (!reply && replySize != 0))
        return E_POINTER;
    if (!*command)
        return S_OK;
    CConnectionLock hold(this);
    if (StoppedByRefusal())
        return CMDTARGET_E_REFUSED;
    std::vector<char> whole(std::max(replySize, kReadWhole), '\0');
    const HRESULT hr = m_router->Send(command, whole.data(), static_cast<DWORD>(whole.size()));
    const size_t length = ::strnlen(whole.data(), whole.size());
    if (reply && replySize > 0) {
        const size_t kept = std::min<size_t>(length, replySize - 1);
        std::memcpy(reply, whole.data(), kept);
        reply[kept] = '\0';
    }
    if (FAILED(hr))
        return hr;
    const HRESULT refused = ReadRefusal(command, std::string_view(whole.data(), length));
    if (refused == CMDTARGET_E_REFUSED) {
        // the transcript names the refused line (credentials already masked)
        CString line;
        if (SUCCEEDED(GetRefusedCommand(line)))
            m_router->Note(CString("refused by the router: " + line).GetString());
    }
    return refused;
}

HRESULT CCommandTargetRouter::IsConnected()
{
    return m_router ? m_router->IsConnected() : S_FALSE;
}

HRESULT CCommandTargetRouter::WaitForGreeting(DWORD ms)
{
    // A console may say nothing until it is spoken to: a time-out is no failure.
    if (!m_router)
        return S_FALSE;
    const HRESULT hr = m_router->WaitForOutput(ms, 100);
    return hr == ROUTER_E_TIMEOUT ? S_OK : hr;
}

HRESULT CCommandTargetRouter::WaitUntilAnswered(DWORD ms, DWORD settleMs)
{
    return m_router ? m_router->WaitUntilAnswered(ms, settleMs) : ROUTER_E_NOT_CONNECTED;
}

HRESULT CCommandTargetRouter::GetDeviceType(DWORD* type)
{
    if (!type)
        return E_POINTER;
    *type = DEVICE_TYPE_ROUTER;
    return S_OK;
}

HRESULT CCommandTargetRouter::UseDebugFile(const char* file, const char* file2)
{
    return m_router ? m_router->UseDebugFile(file, file2) : E_UNEXPECTED;
}

HRESULT CCommandTargetRouter::UseDebugFile(int on)
{
    return m_router ? m_router->UseDebugFile(on) : E_UNEXPECTED;
}

HRESULT CCommandTargetRouter::GetPrompt(CString& prompt)
{
    return m_router ? m_router->GetPrompt(prompt) : E_UNEXPECTED;
}

HRESULT CCommandTargetRouter::SetPrompt(const char* prompt)
{
    return m_router ? m_router->SetPrompt(prompt) : E_UNEXPECTED;
}

HRESULT CCommandTargetRouter::SetNotifyCallback(ROUTER_NOTIFY_CALLBACK callback, DWORD_PTR context)
{
    return m_router ? m_router->SetNotifyCallback(callback, context) : E_UNEXPECTED;
}

HRESULT CCommandTargetRouter::SetTimeout(DWORD ms, DWORD* old)
{
    return m_router ? m_router->SetTimeout(ms, old) : E_UNEXPECTED;
}

HRESULT CCommandTargetRouter::CancelCommand()
{
    return m_router ? m_router->CancelCommand() : E_UNEXPECTED;
}

HRESULT CCommandTargetRouter::UncancelCommand()
{
    return m_router ? m_router->UncancelCommand() : E_UNEXPECTED;
}
