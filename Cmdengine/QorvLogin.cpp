// The login dialogue of CQorv: user name and password, enable password, preparing the line.
#include "Cmdengine/Qorv.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvServiceText.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Parcelo/AsyncObject.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr unsigned long kCredential = 1024;

// Holds the connection lock and keeps the transcript paused for a whole dialogue.
class SecretDialogue {
public:
    explicit SecretDialogue(CCommandTarget* target) : m_target(target)
    {
        m_target->LockConnection();
        m_target->UseDebugFile(0);
    }
    ~SecretDialogue()
    {
        m_target->UseDebugFile(1);
        m_target->UnlockConnection();
    }
    SecretDialogue(const SecretDialogue&) = delete;
    SecretDialogue& operator=(const SecretDialogue&) = delete;

private:
    CCommandTarget* m_target;
};

// A credential typed at a prompt may hold any printable character, never a line break.
bool Typable(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

bool Has(const char* reply, const char* text) { return std::strstr(reply, text) != nullptr; }

// A name or password typed for the router's own prompt, sent as it is.
HRESULT SendTyped(CCommandTarget* target, const std::string& line, char* reply, DWORD size)
{
    CTypedAnswer typed(target);
    return target->Send(line.c_str(), reply, size);
}

// A send that failed after the router said it refused the credential ("% Login invalid",
// "% Bad passwords", then the line closed) is a refusal; any other failure is answered as it is.
HRESULT RefusalOrFailure(HRESULT hr, const char* reply)
{
    return Has(reply, "invalid") || Has(reply, "% Bad") ? E_FAIL : hr;
}

} // namespace

HRESULT CQorv::Login(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    HRESULT hr = target->IsConnected();
    if (FAILED(hr))
        return hr;
    if (hr == S_FALSE && m_bKeepLostClosed && !m_bOpening) {
        Disconnect(request, root, target);
        return ROUTER_E_NOT_CONNECTED;
    }
    if (hr == S_FALSE && FAILED(hr = Connect(request, root, target))) {
        // an opening tells its own end once it is over: it may still find the router by discovery
        if (!m_bOpening)
            Notify(MT_MODEL_ROUTER_NOT_CONNECTED, 1);
        return hr;
    }
    CCurrentConnection* cc = nullptr;
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    if (FAILED(hr = cmdengine::CurrentConnectionType(root, &cc, &type)))
        return hr;
    if (type == CONNECTION_C_FILE) {
        cc->SetLoggedIn(1);
        return S_OK;
    }

    // a router that stops answering did not refuse anything: its silence is answered as it is
    hr = SendUsernameAndPassword(request, root, target);
    if (FAILED(hr)) {
        if (hr != E_ABORT) {
            if (!IsNoAnswer(hr))
                TellRefusal(MT_QORV_LOGIN_INVALID);
            Disconnect(request, root, target);
        }
        cc->SetLoggedIn(0);
        return hr;
    }
    if (request->IsShutdown(0)) {
        cc->SetLoggedIn(0);
        return E_ABORT;
    }
    hr = SendEnablePassword(request, root, target);
    if (FAILED(hr)) {
        if (hr != E_ABORT) {
            if (!IsNoAnswer(hr))
                TellRefusal(MT_QORV_ENABLE_PASSWORD_NOT_GOOD);
            Disconnect(request, root, target);
        }
        cc->SetLoggedIn(0);
        return hr;
    }
    if (FAILED(hr = cc->SetLoggedIn(1)) || FAILED(hr = GoToState(request, root, target, QORV_STATE_PRIVILEGED)))
        return hr;

    {
        CConnectionLock hold(target);
        char reply[1024] = "";
        hr = target->Send("terminal length 0\r\n", reply, sizeof reply);
        if (SUCCEEDED(hr))
            hr = CheckSameRouter(request, root, target);
        if (SUCCEEDED(hr) && SUCCEEDED(hr = cc->GetCurrentConnectionType(&type))) {
            if (type == CONNECTION_C_TELNET)
                hr = target->MultiSend("configure terminal\r\n|line vty 0 4\r\n|no exec-timeout\r\n", reply, sizeof reply);
            else if (type == CONNECTION_C_CONSOLE)
                hr = target->MultiSend("configure terminal\r\n|line con 0\r\n|no exec-timeout\r\n", reply, sizeof reply);
        }
    }
    if (FAILED(hr)) {
        // another router is told before its session's close, which the pages would take for a loss
        if (hr == QORV_E_OTHER_ROUTER && !m_bOpening)
            Notify(MT_MODEL_ROUTER_NOT_CONNECTED, NCR_OTHER_ROUTER);
        if (hr != E_ABORT)
            Disconnect(request, root, target);
        return hr;
    }
    Notify(MT_QORV_LOGIN_SUCCESS_ROUTER_READY);
    return S_OK;
}

HRESULT CQorv::SendUsernameAndPassword(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    SecretDialogue dialogue(target);
    HRESULT hr = target->IsConnected();
    if (FAILED(hr))
        return hr;
    if (hr == S_FALSE)
        return ROUTER_E_NOT_CONNECTED;
    CCurrentConnection* cc = nullptr;
    if (FAILED(hr = root->GetCurrentConnection(&cc)))
        return hr;
    if (!cc)
        return E_FAIL;
    // a router that has not shown its prompt has refused nothing
    QORV_STATE state = QORV_STATE_UNKNOWN;
    if (FAILED(hr = GetCurrentState(&state, target)))
        return hr;
    if (request->IsShutdown(0))
        return E_ABORT;

    if (state != QORV_STATE_USERNAME && state != QORV_STATE_PASSWORD && state != QORV_STATE_UNKNOWN) {
        // a command prompt: no login needed
        CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
        if (FAILED(hr = cc->GetCurrentConnectionType(&type)))
            return hr;
        if (state != QORV_STATE_USER && type == CONNECTION_C_CONSOLE)
            cc->SetTrellanRouter(1);
        return S_OK;
    }

    char buffer[kCredential] = "";
    if (FAILED(hr = cc->GetUserNameA(buffer, sizeof buffer)))
        return hr;
    if (!*buffer && FAILED(hr = root->GetRouterName(buffer, sizeof buffer)))
        return hr;
    const std::string user = buffer;
    buffer[0] = '\0';
    if (FAILED(hr = cc->GetPassword(buffer, sizeof buffer)))
        return hr;
    if (!*buffer && FAILED(hr = root->GetPassword(buffer, sizeof buffer)))
        return hr;
    std::string password = buffer;
    std::memset(buffer, 0, sizeof buffer);
    if (user.empty() || password.empty())
        return E_FAIL;
    if (!Typable(user) || !Typable(password))
        return E_INVALIDARG;
    // What the session logs in with; when the router refuses it, the local user the setup gives the
    // router (a setup stopped while it sent its lines may have left the router with that one).
    std::vector<std::pair<std::string, std::string>> logins{{user, password}};
    {
        char name[kCredential] = "", secret[kCredential] = "";
        if (SUCCEEDED(root->GetRouterName(name, sizeof name)) && SUCCEEDED(root->GetPassword(secret, sizeof secret)) &&
            *name && *secret && Typable(name) && Typable(secret) && (user != name || password != secret))
            logins.emplace_back(name, secret);
        std::memset(secret, 0, sizeof secret);
    }

    char reply[1024] = "";
    QORV_STATE prompt = state;
    for (size_t i = 0; i < logins.size(); ++i) {
        const std::string userLine = logins[i].first + "\r\n";
        const std::string passwordLine = logins[i].second + "\r\n";
        reply[0] = '\0';
        hr = SendTyped(target, prompt == QORV_STATE_PASSWORD ? passwordLine : userLine, reply, sizeof reply);
        if (FAILED(hr))
            return RefusalOrFailure(hr, reply);
        if (request->IsShutdown(0))
            return E_ABORT;
        if (Has(reply, "word:")) {
            reply[0] = '\0';
            if (FAILED(hr = SendTyped(target, passwordLine, reply, sizeof reply)))
                return RefusalOrFailure(hr, reply);
            if (request->IsShutdown(0))
                return E_ABORT;
            if (!Has(reply, "invalid") && (Has(reply, ">") || Has(reply, "#"))) {
                if (FAILED(hr = cc->SetPassword(logins[i].second.c_str())))
                    return hr;
                hr = cc->SetUserName(logins[i].first.c_str());
                cc->SetTrellanRouter(1);
                return hr;
            }
        } else if (!Has(reply, "invalid") && (Has(reply, ">") || Has(reply, "#"))) {
            return S_OK;
        }
        // Refused: the router asks again for a user or a password.
        if (Has(reply, "name:"))
            prompt = QORV_STATE_USERNAME;
        else if (Has(reply, "word:"))
            prompt = QORV_STATE_PASSWORD;
        else
            break;
    }
    Disconnect(request, root, target);
    return E_FAIL;
}

HRESULT CQorv::SendEnablePassword(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    HRESULT hr = S_OK;
    {
        SecretDialogue dialogue(target);
        auto body = [&]() -> HRESULT {
            if (FAILED(hr = target->IsConnected()))
                return hr;
            if (hr == S_FALSE)
                return ROUTER_E_NOT_CONNECTED;
            QORV_STATE state = QORV_STATE_UNKNOWN;
            if (FAILED(hr = GetCurrentState(&state, target)))
                return hr;
            if (state == QORV_STATE_PRIVILEGED)
                return S_OK;
            CCurrentConnection* cc = nullptr;
            if (FAILED(hr = root->GetCurrentConnection(&cc)))
                return hr;
            if (!cc)
                return E_FAIL;
            // the session's enable password, else the model's own; never a built-in one
            char buffer[kCredential] = "";
            if (FAILED(hr = cc->GetEnablePassword(buffer, sizeof buffer)))
                return hr;
            if (!*buffer && FAILED(hr = root->GetEnablePassword(buffer, sizeof buffer)))
                return hr;
            std::string enable = buffer;
            std::memset(buffer, 0, sizeof buffer);
            if (!Typable(enable))
                return E_INVALIDARG;
            // When the router refuses it, the one the setup gives the router (a setup stopped
            // while it sent its lines may have left the router with that one).
            std::string other;
            if (SUCCEEDED(root->GetEnablePassword(buffer, sizeof buffer)) && *buffer && Typable(buffer) &&
                enable != buffer)
                other = buffer;
            std::memset(buffer, 0, sizeof buffer);

            char reply[1024] = "";
            if (FAILED(hr = target->Send("enable\r\n", reply, sizeof reply)))
                return hr;
            if (request->IsShutdown(0))
                return E_ABORT;
            if (Has(reply, "word:")) {
                // an empty answer when there is no password to give: the router refuses it
                for (const std::string* given : {&enable, &other}) {
                    if (given == &other && (other.empty() || !Has(reply, "word:") || Has(reply, "#")))
                        break;
                    const std::string line = *given + "\r\n";
                    reply[0] = '\0';
                    if (FAILED(hr = SendTyped(target, line, reply, sizeof reply)))
                        return RefusalOrFailure(hr, reply);
                    if (request->IsShutdown(0))
                        return E_ABORT;
                    if (Has(reply, "#"))
                        enable = *given;
                }
            } else if (Has(reply, "#")) {
                cc->SetTrellanRouter(0);
            }
            if (Has(reply, ">"))
                return E_FAIL;
            if (Has(reply, "#"))
                return enable.empty() ? S_OK : cc->SetEnablePassword(enable.c_str());
            reply[0] = '\0';
            target->Send("\r\n\r\n\r\n\r\n\r\n", reply, sizeof reply);
            return E_FAIL;
        };
        hr = body();
    }
    if (hr == S_OK)
        Notify(MT_QORV_LOGIN_SUCCESSFUL);
    return hr;
}
