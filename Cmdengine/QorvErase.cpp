// Whole-router operations that start the router over: erasing its configuration, reloading it and
// sending it a configuration generated from a template.
#include "Cmdengine/Qorv.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/QorvGeneratorFrame.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/RequestWait.h"
#include "Cmdengine/WrittenRecord.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/routerdata.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/Path.h"
#include "Platform/WipeText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr DWORD kConfigReply = 1024;
constexpr DWORD kReloadTimeout = 5000;
constexpr DWORD kRestartWait = 120000;
constexpr int kPromptProbes = 50;
// A template is sent in pieces of at most this many characters, its line end included.
constexpr size_t kTemplatePiece = 1023;
// A generated template larger than this is not a template.
constexpr long kTemplateLimit = 4 * 1024 * 1024;

// A secret read from the model; wiped when it goes.
struct Secret {
    char text[1024] = {};
    ~Secret() { ::explicit_bzero(text, sizeof text); }
};

// Empties one list of the root by releasing its first entry while it has any; a release that
// fails or leaves the count as it was ends the loop with a failure.
template <class Count, class Release>
HRESULT ReleaseAll(Count count, Release release)
{
    for (;;) {
        int n = 0;
        HRESULT hr = count(&n);
        if (FAILED(hr))
            return hr;
        if (n <= 0)
            return S_OK;
        if (FAILED(hr = release()))
            return hr;
        int left = 0;
        if (FAILED(hr = count(&left)))
            return hr;
        if (left >= n)
            return E_FAIL;
    }
}

HRESULT ForgetOldRouter(CRouterData* root)
{
    HRESULT hr;
    if (FAILED(hr = ReleaseAll([&](int* n) { return root->GetNumberOfLines(n); }, [&] { return root->ReleaseLine(0); })) ||
        FAILED(hr = ReleaseAll([&](int* n) { return root->GetNumberOfInterfaces(n); },
                               [&] { return root->ReleaseInterface(0); })) ||
        FAILED(hr = ReleaseAll([&](int* n) { return root->GetNumberOfServices(n, SERVICE_UNKNOWN); },
                               [&] { return root->ReleaseService(0); })) ||
        FAILED(hr = ReleaseAll([&](int* n) { return root->GetNumberOfRouterMessages(n); },
                               [&] { return root->ReleaseRouterMessage(0); })) ||
        FAILED(hr = ReleaseAll([&](int* n) { return root->GetNumberOfGUISettings(n); },
                               [&] { return root->ReleaseGUISetting(0); })))
        return hr;
    return root->ClearListOfSupportedServices();
}

// The template cut as it is sent: lines of at most kTemplatePiece characters with their line
// end; a longer line goes out in several pieces. Empty when the file cannot be read whole.
HRESULT ReadTemplate(const std::string& path, std::vector<std::string>* pieces)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    std::string text;
    char block[4096];
    HRESULT hr = S_OK;
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof block, file);
        text.append(block, got);
        if (static_cast<long>(text.size()) > kTemplateLimit) {
            hr = E_FAIL;
            break;
        }
        if (got < sizeof block) {
            if (std::ferror(file))
                hr = E_FAIL;
            break;
        }
    }
    std::fclose(file);
    if (FAILED(hr))
        return hr;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const size_t take = std::min(end - start, kTemplatePiece);
        pieces->push_back(text.substr(start, take));
        start += take;
    }
    return S_OK;
}

// A piece may end in its line end; anything else that would change the command it is typed into
// ("?", "|", a control character, a NUL) refuses the template.
bool IsSafeTemplatePiece(std::string piece)
{
    if (piece.find('\0') != std::string::npos)
        return false;
    while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r'))
        piece.pop_back();
    return IsSafeCommandArgument(piece.c_str());
}

} // namespace

HRESULT CQorv::EraseConfig(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    HRESULT hr = target->IsConnected();
    if (FAILED(hr))
        return hr;
    if (hr == S_FALSE && FoundByDiscovery(root)) {
        // opened as the search opens it, which tells its own failure
        if (FAILED(hr = ReopenSession(request, root, target)))
            return hr;
    } else if (hr == S_FALSE) {
        if (FAILED(hr = Connect(request, root, target))) {
            Notify(MT_MODEL_ROUTER_NOT_CONNECTED, NCR_CONNECT_FAILED);
            return hr;
        }
        if (FAILED(hr = Login(request, root, target))) {
            // a router that stopped answering refused nothing; another router the login told
            if (hr != QORV_E_OTHER_ROUTER)
                Notify(MT_MODEL_ROUTER_NOT_CONNECTED, IsNoAnswer(hr) ? NCR_NO_ANSWER : NCR_LOGIN_FAILED);
            return hr;
        }
    }
    if (FAILED(hr = GoToState(request, root, target, QORV_STATE_PRIVILEGED)))
        return hr;
    auto failed = [this](HRESULT code) {
        Notify(MT_QORV_ERASE_CONFIG_ERROR);
        return code;
    };
    CCurrentConnection* cc = nullptr;
    if (FAILED(hr = root->GetCurrentConnection(&cc)))
        return failed(hr);
    if (!cc)
        return failed(E_FAIL);
    // only a flag that was read and is set erases anything
    int erase = 0;
    if (FAILED(hr = cc->GetEraseConfig(&erase)))
        return failed(hr);
    if (erase == 0) {
        Notify(MT_QORV_SETTING_FACTORY_DEFAULT_NO_ERASE);
        if (FAILED(hr = EstablishConnection(request, root, target)))
            return failed(hr);
        return S_OK;
    }

    Notify(MT_QORV_SETTING_FACTORY_DEFAULT);
    {
        CConnectionLock hold(target);
        char reply[kConfigReply] = "";
        // the second line end confirms the router's question; an erase the router did not
        // confirm ("[OK]") leaves its configuration: it is not reloaded
        if (FAILED(hr = target->Send("erase startup-config\r\n\r\n", reply, sizeof reply)))
            return failed(hr);
        if (!std::strstr(reply, "[OK]"))
            return failed(E_FAIL);
    }
    if (FAILED(hr = ReloadRouter(request, root, target, 0)))
        return failed(hr);
    // the router holds nothing of what this program wrote there: no line of it is the owner's
    // now, nor taken out by them
    if (FAILED(hr = cmdengine::KeepWrittenRecord(root, {})))
        return failed(hr);
    ForgetUnsettled();
    if (FAILED(hr = cc->BlankDesiredIPAddress()))
        return failed(hr);
    int fromFile = 0;
    if (FAILED(hr = root->GetFromCfgFile(&fromFile)))
        return hr;
    if (!fromFile && FAILED(hr = ForgetOldRouter(root)))
        return failed(hr);
    if (FAILED(hr = EstablishConnection(request, root, target)))
        return failed(hr);
    Notify(MT_QORV_ERASE_CONFIG_COMPLETE);
    return S_OK;
}

HRESULT CQorv::ReloadRouter(CAsyncObject* request, CRouterData* root, CCommandTarget* target, int reconnect)
{
    if (!request || !root || !target)
        return E_POINTER;
    HRESULT hr = EnsureLoggedIn(request, root, target);
    if (FAILED(hr))
        return hr;
    GoToState(request, root, target, QORV_STATE_PRIVILEGED);
    {
        CConnectionLock hold(target);
        DWORD old = 0;
        const bool timeoutSet = SUCCEEDED(target->SetTimeout(kReloadTimeout, &old));
        NotifyGroup(MT_QORV_RELOAD_DISCONNECTING, 0, 0);
        m_bQuietClose = 1;
        char reply[kConfigReply] = "";
        // reload, no to saving a changed configuration, yes to the reload
        target->Send("reload\r\n\r\nn\r\n\r\n", reply, sizeof reply);
        if (timeoutSet)
            target->SetTimeout(old, nullptr);
    }
    Disconnect(request, root, target);
    NotifyGroup(MT_QORV_RELOAD_DISCONNECTED, 0, 0);
    m_bQuietClose = 0;
    if (cmdengine::WaitOnRequest(request, kRestartWait))
        return E_ABORT;
    hr = reconnect ? Login(request, root, target) : S_OK;
    Notify(FAILED(hr) ? MT_QORV_RELOAD_ROUTER_ERROR : MT_QORV_RELOAD_ROUTER_COMPLETE);
    return S_OK;
}

HRESULT CQorv::SendUserSecrets(CRouterData* root, CCommandTarget* target)
{
    DWORD device = 0;
    HRESULT hr = target->GetDeviceType(&device);
    if (FAILED(hr))
        return hr;
    if (device == DEVICE_TYPE_FILE || !FoundByDiscovery(root))
        return S_OK;
    char name[1024] = "";
    Secret password, enable;
    if (FAILED(hr = root->GetRouterName(name, sizeof name)) ||
        FAILED(hr = root->GetPassword(password.text, sizeof password.text)) ||
        FAILED(hr = root->GetEnablePassword(enable.text, sizeof enable.text)))
        return hr;
    // Without the user's own the router would keep what its opening made up.
    if (!*password.text || !*enable.text)
        return E_ACCESSDENIED;
    if (FAILED(CheckWordArgument(name)) || FAILED(CheckTextArgument(password.text)) ||
        FAILED(CheckTextArgument(enable.text)))
        return E_INVALIDARG;
    CString text = CString("username ") + name + " password " + password.text;
    platform::WipeOnExit wipe{text};
    text += CString("\r\n|enable secret ") + enable.text;
    text += "\r\n|line vty 0 4\r\n| login local\r\n| no password\r\n|exit\r\n";
    char reply[kConfigReply] = "";
    if (FAILED(hr = target->MultiSend(text, reply, sizeof reply)))
        return hr;
    CCurrentConnection* cc = nullptr;
    if (FAILED(hr = root->GetCurrentConnection(&cc)))
        return hr;
    if (!cc)
        return E_FAIL;
    cc->SetUserName(name);
    cc->SetPassword(password.text);
    cc->SetEnablePassword(enable.text);
    m_bSecretMadeUp = 0;
    return S_OK;
}

HRESULT CQorv::SendTemplateFile(const CString& path, CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (path.IsEmpty())
        return E_INVALIDARG;
    if (!request || !root || !target)
        return E_POINTER;
    auto send = [&]() -> HRESULT {
        HRESULT hr = EnsureLoggedIn(request, root, target);
        if (FAILED(hr) || FAILED(hr = GoToState(request, root, target, QORV_STATE_CONFIG)))
            return hr;
        const std::string file = platform::ResolvePath(static_cast<const char*>(path));
        std::vector<std::string> pieces;
        if (FAILED(hr = ReadTemplate(file, &pieces)))
            return hr;
        for (const auto& piece : pieces)
            if (!IsSafeTemplatePiece(piece))
                return E_INVALIDARG;
        if (FAILED(hr = SendUserSecrets(root, target)))
            return hr;
        for (const auto& piece : pieces) {
            char reply[kConfigReply] = "";
            // no delimiter: each piece whole, with the transcript paused for a credential
            if (FAILED(hr = target->MultiSend(piece.c_str(), reply, sizeof reply, "")))
                return hr;
        }
        DWORD device = 0;
        if (FAILED(hr = target->GetDeviceType(&device)))
            return hr;
        if (device == DEVICE_TYPE_FILE) {
            // the file target keeps what was written; no "end", no save
            m_bQuietClose = 1;
            hr = Disconnect(request, root, target);
            m_bQuietClose = 0;
            return hr;
        }
        if (FAILED(hr = GoToState(request, root, target, QORV_STATE_PRIVILEGED)))
            return hr;
        QORV_STATE state = QORV_STATE_UNKNOWN;
        for (int probe = 0; probe < kPromptProbes && state != QORV_STATE_PRIVILEGED; ++probe)
            if (FAILED(hr = GetCurrentState(&state, target)))
                return hr;
        if (FAILED(hr = GoToState(request, root, target, QORV_STATE_PRIVILEGED)))
            return hr;
        hr = SaveRunningConfig(request, root, target);
        ::unlink(file.c_str());
        return hr;
    };
    HRESULT hr;
    {
        CConnectionLock hold(target);
        CRefusalStop run(target);
        hr = send();
        if (FAILED(hr))
            hr = cmdengine::EndRefusedRun(this, request, root, target, hr);
    }
    if (FAILED(hr))
        return hr;
    Notify(MT_QORV_ROUTER_CONFIGURED);
    return S_OK;
}
