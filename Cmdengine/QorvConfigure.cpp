// Configuring the whole router: the walk over the model, the basic settings, the move of the
// session to a new address, and the per-object operations that run one generator each.
#include "Cmdengine/Qorv.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandTargetDraft.h"
#include "Cmdengine/CommandTargetFile.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/QorvInterface.h"
#include "Cmdengine/QorvGeneratorFrame.h"
#include "Cmdengine/QorvLine.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvService.h"
#include "Cmdengine/QorvServiceText.h"
#include "Cmdengine/RequestWait.h"
#include "Cmdengine/RouterRefusal.h"
#include "Cmdengine/SentRecord.h"
#include "Cmdengine/SetupLines.h"
#include "Cmdengine/WrittenRecord.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Line.h"
#include "Devstore/Service.h"
#include "Devstore/routerdata.h"
#include "Localsys/IPAddress.h"
#include "Parcelo/AsyncObject.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/Time.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr DWORD kConfigReply = 1024;
constexpr int kLastVtyLine = 1000;  // as the VTY line generator takes them
// Tries to reach the router at its new address, and the pause after each one that failed.
constexpr int kMoveAttempts = 20;
constexpr DWORD kMovePauseMs = 500;

// The last DHCP-server flag read over the LAN interfaces' IP nodes (each interface's connections
// are read up to the first that serves DHCP): whether the LAN serves DHCP itself.
bool LanServesDhcp(CRouterData* root)
{
    int lans = 0;
    if (FAILED(root->get_NumberOfLANInterfaces(&lans)))
        return false;
    int last = 0;
    for (int i = 0; i < lans; ++i) {
        CInterface* itf = nullptr;
        if (FAILED(root->GetInterface(&itf, INTERFACE_ETHERNET, i, -1)) || !itf)
            continue;
        int nodes = 0;
        itf->GetNumberOfLayer2Nodes(&nodes);
        for (int n = 0; n < nodes; ++n) {
            CLayer2Node* node = nullptr;
            CLayer3Node* leaf = nullptr;
            if (FAILED(itf->GetLayer2Node(n, &node)) || !node || FAILED(node->GetLayer3Node(&leaf, LAYER_3_IP)))
                continue;
            auto* ip = dynamic_cast<CIPNode*>(leaf);
            int serves = 0;
            if (!ip || FAILED(ip->GetDHCPServerEnabled(&serves)))
                continue;
            last = serves;
            if (serves)
                break;
        }
    }
    return last != 0;
}

// The model's VTY lines when they log in with the router's local users (login type 3): their
// first and last number. False for any other login, or no VTY line.
bool VtyLogsInLocally(CRouterData* root, int* first, int* last)
{
    CLine* vty = nullptr;
    int login = 0;
    return SUCCEEDED(root->GetLine(&vty, LINE_VTY)) && vty && SUCCEEDED(vty->GetLoginType(&login)) && login == 3 &&
           SUCCEEDED(vty->GetStartNumber(first)) && SUCCEEDED(vty->GetEndNumber(last));
}

// Leaves the lines of what the owner changed out of the target's commands for a scope, or until
// stopped.
class LeftAsTheyAreFor {
public:
    LeftAsTheyAreFor(CCommandTarget* target, cmdengine::LeftAsTheyAre* lines) : m_target(target)
    {
        m_target->LeaveAsTheyAre(lines);
    }
    ~LeftAsTheyAreFor() { Stop(); }
    LeftAsTheyAreFor(const LeftAsTheyAreFor&) = delete;
    LeftAsTheyAreFor& operator=(const LeftAsTheyAreFor&) = delete;
    void Stop() { m_target->LeaveAsTheyAre(nullptr); }

private:
    CCommandTarget* m_target;
};

// Keeps the running configuration a run read before it began on the target for a scope.
class RunListingFor {
public:
    RunListingFor(CCommandTarget* target, std::string listing) : m_target(target)
    {
        m_target->KeepRunListing(std::move(listing));
    }
    ~RunListingFor() { m_target->KeepRunListing({}); }
    RunListingFor(const RunListingFor&) = delete;
    RunListingFor& operator=(const RunListingFor&) = delete;

private:
    CCommandTarget* m_target;
};

} // namespace

HRESULT CQorv::ConfigureService(CService* service, CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::RunGeneratorFrame(this, QORV_STATE_CONFIG, service, &CQorvService::Configure, request, root,
                                        target);
}

HRESULT CQorv::ConfigureServiceAfter(CService* service, CAsyncObject* request, CRouterData* root,
                                     CCommandTarget* target)
{
    return cmdengine::RunGeneratorFrame(this, QORV_STATE_CONFIG, service, &CQorvService::ConfigureAfter, request, root,
                                        target);
}

HRESULT CQorv::ConfigureInterface(CInterface* itf, CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::RunGeneratorFrame(this, QORV_STATE_CONFIG, itf, &CQorvInterface::Configure, request, root,
                                        target);
}

HRESULT CQorv::ConfigureLine(CLine* line, CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    return cmdengine::RunGeneratorFrame(this, QORV_STATE_CONFIG, line, &CQorvLine::Configure, request, root, target);
}

HRESULT CQorv::ConfigureBasicRouter(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    char name[1024] = "", password[1024] = "", enable[1024] = "";
    HRESULT hr;
    if (FAILED(hr = root->GetRouterName(name, sizeof name)) || FAILED(hr = root->GetPassword(password, sizeof password)) ||
        FAILED(hr = root->GetEnablePassword(enable, sizeof enable)))
        return hr;
    if (FAILED(CheckWordArgument(name)) || FAILED(CheckTextArgument(password)) || FAILED(CheckTextArgument(enable))) {
        target->NoteUnsent("Router name and passwords");
        return E_INVALIDARG;
    }

    int ipRouting = 0;
    CService* routing = nullptr;
    if (SUCCEEDED(root->GetService(&routing, SERVICE_IPROUTING, 0)) && routing)
        routing->GetServiceEnabled(&ipRouting);

    CString text("no service udp-small-servers\r\n|no service tcp-small-servers\r\n|");
    text += "service password-encryption\r\n|";
    text += CString("hostname ") + name;
    text += CString("\r\n|username ") + name + " password " + password;
    text += CString("\r\n|enable secret ") + enable + "\r\n";
    if (ipRouting)
        text += "|no ip source-route\r\n|";
    CString switchType;
    if (SUCCEEDED(CQorvInterface::GetRouterSwitchTypeCommand(root, switchType)))
        text += CString("|") + switchType;

    // On a live session the VTY lines take the new local user at once when the model has them log
    // in locally: from here on the router asks for what the session logs in with, also at a new
    // address (a line still asking for an earlier line password would refuse it). An earlier line
    // password (one a discovered router's opening made up) goes with it.
    DWORD device = 0;
    if (FAILED(hr = target->GetDeviceType(&device)))
        return hr;
    int first = 0, last = 0;
    const bool local = VtyLogsInLocally(root, &first, &last);
    CString lines;
    if ((device != DEVICE_TYPE_FILE || m_bRehearsal) && local) {
        if (FAILED(CheckNumberArgument(first, 0, kLastVtyLine)) || FAILED(CheckNumberArgument(last, first, kLastVtyLine)))
            return E_INVALIDARG;
        lines.Format("line vty %d %d\r\n| login local\r\n| no password\r\n|exit\r\n", first, last);
    }

    if (FAILED(hr = GoToState(request, root, target, QORV_STATE_CONFIG)))
        return hr;
    {
        CConnectionLock hold(target);
        char reply[kConfigReply] = "";
        if (FAILED(hr = target->MultiSend(text, reply, sizeof reply)))
            return hr;
        if (!lines.IsEmpty() && FAILED(hr = target->MultiSend(lines, reply, sizeof reply)))
            return hr;
    }

    // The remote DHCP server, unless the LAN serves DHCP itself.
    CKVTSettings* settings = nullptr;
    int relay = 0;
    char server[64] = "";
    if (SUCCEEDED(root->GetKVTSettings(&settings)) && settings && SUCCEEDED(settings->GetDHCPRelayEnabled(&relay)) &&
        relay && SUCCEEDED(settings->GetRemoteDHCPServerAddress(server, sizeof server)) && *server &&
        CIPAddress(server).IsIPAddressValid() && !LanServesDhcp(root)) {
        if (FAILED(CheckAddressArgument(server)))
            return E_INVALIDARG;
        CCurrentConnection* cc = nullptr;
        CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
        if (SUCCEEDED(cmdengine::CurrentConnectionType(root, &cc, &type))) {
            CConnectionLock hold(target);
            CString command;
            command.Format("ip dhcp-server %s\r\n", server);
            if (FAILED(hr = cmdengine::SendIfKnown(request, target, type, "ip dhcp-server ?", command)))
                return hr;
        }
    }

    // The next login uses what the router now holds: the enable secret at once; the local user
    // where the VTY lines ask for it (other logins change with the lines, ConfigureWholeRouter).
    if (m_bRehearsal)
        return S_OK;
    CCurrentConnection* cc = nullptr;
    if (FAILED(hr = root->GetCurrentConnection(&cc)))
        return hr;
    if (!cc)
        return E_FAIL;
    if (device == DEVICE_TYPE_FILE || local) {
        cc->SetUserName(name);
        cc->SetPassword(password);
    }
    cc->SetEnablePassword(enable);
    m_bSecretMadeUp = 0;
    return S_OK;
}

HRESULT CQorv::CheckIfConnectionWillBeChanged(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    CCurrentConnection* cc = nullptr;
    if (FAILED(root->GetCurrentConnection(&cc)) || !cc)
        return E_FAIL;
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    HRESULT hr = cc->GetCurrentConnectionType(&type);
    if (FAILED(hr))
        return hr;
    if (type != CONNECTION_C_TELNET)
        return S_OK;

    char current[32] = "";
    CInterface* itf = nullptr;
    if (FAILED(hr = cc->GetCurrentIPAddress(current, sizeof current)))
        return hr;
    // no interface recorded: its identity matches nothing
    hr = cc->GetConnectedInterface(&itf);
    if (hr == E_UNEXPECTED || (SUCCEEDED(hr) && !itf))
        return S_OK;
    if (FAILED(hr))
        return hr;
    // an interface without an Ethernet connection or without an IP node keeps its address
    CLayer2Node* node = nullptr;
    CLayer3Node* leaf = nullptr;
    if (FAILED(itf->GetLayer2Node(&node, LAYER_2_ETHERNET, nullptr)) || !node ||
        FAILED(node->GetLayer3Node(&leaf, LAYER_3_IP)))
        return S_OK;
    auto* ip = dynamic_cast<CIPNode*>(leaf);
    if (!ip)
        return S_OK;
    char address[32] = "", mask[32] = "";
    if (FAILED(hr = ip->GetIPAddress(address, sizeof address)))
        return hr;
    if (!*address || std::strcmp(address, current) == 0)
        return S_OK;
    if (FAILED(hr = ip->GetSubnetMask(mask, sizeof mask)))
        return hr;
    char name[254] = "";
    if (FAILED(hr = CInterface::GetQorvInterfaceString(itf, name, sizeof name)))
        return hr;
    if (FAILED(CheckAddressArgument(address)) || FAILED(CheckMaskArgument(mask)) || FAILED(CheckCommandArgument(name)))
        return E_INVALIDARG;
    CString text;
    text.Format("interface %s\r\nip address %s %s\r\n", name, address, mask);

    {
        CConnectionLock hold(target);
        NotifyGroup(MT_QORV_ETHERNET_IP_CHANGING, 0, 0);
        m_bQuietClose = 1;
        if (cmdengine::WaitOnRequest(request, 1000)) {
            NotifyGroup(MT_QORV_ETHERNET_IP_CHANGE_ERROR, 0, 0);
            m_bQuietClose = 0;
            return E_ABORT;
        }
        // The router's answer would come from the old address, which is gone once the command
        // runs: the text is sent without waiting for it.
        DWORD old = 0;
        hr = target->SetTimeout(0, &old);
        if (SUCCEEDED(hr)) {
            char reply[kConfigReply] = "";
            hr = target->Send(text, reply, sizeof reply);
            target->SetTimeout(old, nullptr);
        }
        if (FAILED(hr)) {
            NotifyGroup(MT_QORV_ETHERNET_IP_CHANGE_ERROR, 0, 0);
            m_bQuietClose = 0;
            return hr;
        }
    }
    if (cmdengine::WaitOnRequest(request, 1000)) {
        NotifyGroup(MT_QORV_ETHERNET_IP_CHANGE_ERROR, 0, 0);
        m_bQuietClose = 0;
        return E_ABORT;
    }
    Disconnect(request, root, target);
    NotifyGroup(MT_QORV_ETHERNET_IP_CHANGED, 0, 0);
    m_bQuietClose = 0;
    if (FAILED(hr = cc->SetDesiredIPAddress(address)))
        return hr;
    // The router takes up its new address in its own time: the session tries to reach it there
    // for a while before it logs in (whose connection, if still needed, reports a failure).
    for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
        m_bQuietConnect = 1;
        hr = Connect(request, root, target);
        m_bQuietConnect = 0;
        if (SUCCEEDED(hr) || hr == E_ABORT)
            break;
        if (cmdengine::WaitForTheRouter(request, kMovePauseMs))
            return E_ABORT;
    }
    if (hr == E_ABORT)
        return hr;
    return Login(request, root, target);
}

HRESULT CQorv::ConfigureRouter(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    CRefusalStop run(target);
    target->ForgetLeft();
    m_bWholeRun = 1;
    const HRESULT hr = ConfigureWholeRouter(request, root, target);
    m_bWholeRun = 0;
    if (FAILED(hr))
        AbandonFileText(target);  // a configuration not made whole never replaces a file
    return FAILED(hr) ? cmdengine::EndRefusedRun(this, request, root, target, hr) : hr;
}

HRESULT CQorv::RehearseWholeRouter(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                   std::vector<std::string>* drafted)
{
    // a session of its own, on a group no page hears, that changes nothing of the model's
    CQorv rehearsal(CMessageTarget::NewGroup());
    rehearsal.m_strVersion = m_strVersion;
    rehearsal.m_bRehearsal = true;
    CCommandTargetDraft draft;
    HRESULT hr;
    {
        CRefusalStop run(&draft);
        draft.RecordSent(drafted);
        hr = rehearsal.ConfigureWholeRouter(request, root, &draft);
        draft.RecordSent(nullptr);
    }
    CString unsent;
    if (draft.GetUnsent(unsent) == S_OK)
        target->NoteUnsent(unsent.GetString());
    // only what cannot be sent stops the run here; anything else the run itself meets
    return hr == E_ABORT || hr == E_INVALIDARG || IsTooLong(hr) ? hr : S_OK;
}

HRESULT CQorv::ConfigureWholeRouter(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    HRESULT hr = target->IsConnected();
    if (FAILED(hr))
        return hr;
    if (hr == S_FALSE && FAILED(hr = ReopenSession(request, root, target))) {
        Disconnect(request, root, target);
        return hr;
    }
    DWORD device = 0;
    if (FAILED(hr = target->GetDeviceType(&device)))
        return hr;
    const bool file = device == DEVICE_TYPE_FILE;
    // every value checked before the first line goes out; what the run writes, as drafted
    std::vector<std::string> drafted;
    if (!file && FAILED(hr = RehearseWholeRouter(request, root, target, &drafted)))
        return hr;
    char reply[kConfigReply] = "";
    auto write = [&](const char* text) { return target->Send(text, reply, sizeof reply); };

    // a rehearsal's draft needs no heading (the model's name is no command)
    if (file && !m_bRehearsal) {
        char model[50] = "";
        if (FAILED(hr = root->GetRouterModel(model, sizeof model)))
            return hr;
        if (FAILED(hr = CheckCommandArgument(model)))
            return hr;
        CString header("! Kolvex Qorv router configuration file\r\n");
        header += "! Automatically made by Kolvex Trellan v2.5\r\n";
        header += CString("! Designed for Kolvex ") + model + "\r\n";
        header += CString("! ") + CTime::GetCurrentTime().Format("%B %d, %Y") + "\r\n";
        header += "! Kolvex Trellan Template\r\n\r\n";
        if (FAILED(hr = write(header)))
            return hr;
    } else if (!file) {
        if (FAILED(hr = GoToState(request, root, target, QORV_STATE_PRIVILEGED)))
            return hr;
        if (FAILED(hr = write(CTime::GetCurrentTime().Format("\r\nclock set %H:%M:%S %d %B %Y\r\n"))))
            return hr;
        // a test's changes the router kept are never saved with the setup
        if (FAILED(hr = PutBackLeftTest(request, root, target)))
            return hr;
    }

    // What an earlier setup of this program wrote on the router (its record): each line this setup
    // does not write again is taken back once it has written the rest, before the save; nothing
    // this setup writes again is taken back. The user the session logged in with stays (read
    // before the setup names its own).
    // (What this session sent since the record was kept, a test's lines, a stopped run's, is
    // judged with it.)
    std::set<std::string> kept, record;
    char loggedIn[1024] = "";
    CCurrentConnection* connection = nullptr;
    if (!file && SUCCEEDED(root->GetCurrentConnection(&connection)) && connection) {
        kept = cmdengine::WrittenRecord(root);
        record = cmdengine::WithStoppedRun(kept, m_unsettledSent);
        connection->GetUserNameA(loggedIn, sizeof loggedIn);
    }
    // What the router holds of the owner's stays as it is: each setting this program wrote that
    // the owner changed since and this run writes as it was (a list, a DHCP pool or another whole
    // with every line of it; a single line, also where a "no" form of the run would take it), each
    // named as left; and the routing processes, pools and dial-peers the owner made or changed (a
    // removal of one the answers would make is held back and named). The next record keeps what
    // the earlier one held of them.
    cmdengine::LeftAsTheyAre owners;
    std::string listing;
    std::set<std::string> carried;
    if (!file) {
        hr = ReadListing(request, root, target, &listing);
        if (record.empty() && IsTooLong(hr)) {
            // neither what it holds nor what of it is this program's is known: nothing is removed
            owners = cmdengine::LeftAsTheyAre({}, {}, true);
        } else if (FAILED(hr)) {
            return hr;
        } else {
            // judged by the router as this session found it, before its test wrote there
            const auto held = cmdengine::ListedLines(listing);
            const bool found = !m_foundListing.empty();
            const auto changed =
                found ? cmdengine::OwnersSettings(cmdengine::ListedLines(m_foundListing), kept,
                                                  cmdengine::WrittenForms(drafted), &held)
                      : cmdengine::OwnersSettings(held, record, cmdengine::WrittenForms(drafted));
            for (const cmdengine::OwnersSetting& o : changed) {
                carried.insert(o.setting);
                for (const std::string& name : o.names)
                    target->NoteLeft(name);
            }
            owners = cmdengine::LeftAsTheyAre({}, cmdengine::OwnersSections(held, record), false, changed);
        }
    }
    // what the run's changes put back, should their new forms not be taken
    RunListingFor heldBefore(target, !file && SUCCEEDED(hr) ? std::move(listing) : std::string());
    LeftAsTheyAreFor left(target, &owners);
    // a run that stops before its save leaves what it sent for the next one to judge
    cmdengine::SentRecord sent(target, !file, &m_unsettledSent);

    if (FAILED(hr = ConfigureBasicRouter(request, root, target))) {
        AbandonFileText(target);
        Disconnect(request, root, target);
        return hr;
    }
    if (file && FAILED(hr = write("\r\n")))
        return hr;

    int services = 0;
    if (FAILED(hr = root->GetNumberOfServices(&services, SERVICE_UNKNOWN)))
        return hr;
    auto forEachService = [&](HRESULT (CQorv::*op)(CService*, CAsyncObject*, CRouterData*, CCommandTarget*)) {
        return cmdengine::ForEachModelObject(request, root, services, &CRouterData::GetService, [&](CService* service) {
            return (this->*op)(service, request, root, target);
        });
    };
    if (FAILED(hr = forEachService(&CQorv::ConfigureService)))
        return hr;

    if (!file && FAILED(hr = CheckIfConnectionWillBeChanged(request, root, target))) {
        Disconnect(request, root, target);
        return hr;
    }

    int interfaces = 0;
    if (FAILED(hr = root->GetNumberOfInterfaces(&interfaces)))
        return hr;
    if (file && FAILED(hr = write("\r\n")))
        return hr;
    hr = cmdengine::ForEachModelObject(request, root, interfaces, &CRouterData::GetInterface, [&](CInterface* itf) {
        HRESULT r = ConfigureInterface(itf, request, root, target);
        if (SUCCEEDED(r) && file)
            r = write("\r\n");
        return r;
    });
    if (FAILED(hr))
        return hr;

    if (FAILED(hr = forEachService(&CQorv::ConfigureServiceAfter)))
        return hr;

    CService* timeRange = nullptr;
    if (SUCCEEDED(root->GetService(&timeRange, SERVICE_TIMERANGEACCLIST, 0)) && timeRange) {
        CKVTSettings* settings = nullptr;
        char start[512] = "", end[512] = "";
        if (FAILED(hr = root->GetKVTSettings(&settings)))
            return hr;
        if (!settings)
            return E_FAIL;
        if (FAILED(hr = settings->GetStartTime(start, sizeof start)) || FAILED(hr = settings->GetEndTime(end, sizeof end)))
            return hr;
        if (FAILED(CheckTimeArgument(start)) || FAILED(CheckTimeArgument(end))) {
            target->NoteUnsent("Time range");
            return E_INVALIDARG;
        }
        // the time range the router held comes back should the new one not be taken
        std::vector<cmdengine::ChangeStep> change;
        if (!file) {
            cmdengine::TakenBack held = cmdengine::TakenBackBy("time-range TIME", target->RunListing());
            change.push_back({"no time-range TIME\r\n\r\n", std::move(held.putBack), std::move(held.lacks)});
        }
        CString periodic;
        periodic.Format("periodic daily %s to %s\r\n", start, end);
        change.push_back({"time-range TIME\r\n", "no time-range TIME\r\n", {}});
        change.push_back({periodic.GetString(), {}, {}});
        if (FAILED(hr = target->SendChange(change)))
            return hr;
    }
    if (file && FAILED(hr = write("\r\n")))
        return hr;

    int lines = 0;
    if (FAILED(hr = root->GetNumberOfLines(&lines)))
        return hr;
    if (FAILED(hr = cmdengine::ForEachModelObject(request, root, lines, &CRouterData::GetLine, [&](CLine* line) {
            return ConfigureLine(line, request, root, target);
        })))
        return hr;
    // VTY lines that now ask for a line password: the next login answers it
    CLine* vty = nullptr;
    int login = 0;
    CCurrentConnection* cc = nullptr;
    if (!file && SUCCEEDED(root->GetLine(&vty, LINE_VTY)) && vty && SUCCEEDED(vty->GetLoginType(&login)) &&
        login == 2 && SUCCEEDED(root->GetCurrentConnection(&cc)) && cc) {
        char password[1024] = "";
        if (SUCCEEDED(vty->GetLoginPassword(password, sizeof password)) && *password)
            cc->SetPassword(password);
        std::memset(password, 0, sizeof password);
    }

    if (request->IsShutdown(0))
        return E_ABORT;
    // The router's or provider's additional commands that follow are this setup's lines like the
    // rest: recorded on every run, and nothing they write is taken back.
    CString additional;
    if (FAILED(root->GetAdditionalCommandsToRouter(additional)))
        additional.Empty();
    std::vector<cmdengine::HeldLine> held;  // what the router holds after the run's lines
    bool listed = false;
    if (!file) {
        std::vector<std::string> written = sent.Lines();
        for (std::string_view rest = additional.GetString(); !rest.empty();) {
            const size_t bar = rest.find('|');
            written.emplace_back(rest.substr(0, bar));
            rest.remove_prefix(bar == std::string_view::npos ? rest.size() : bar + 1);
        }
        if (FAILED(hr = WithdrawLeftLines(request, root, target, written, loggedIn, record, &held, &carried)))
            return hr;
        listed = hr == S_OK;
    }
    left.Stop();
    if (FAILED(hr = GoToState(request, root, target, QORV_STATE_PRIVILEGED)))
        return hr;

    {
        CConnectionLock hold(target);
        if (!additional.IsEmpty() && FAILED(hr = target->MultiSend(additional, reply, sizeof reply)))
            return hr;
        if (!file) {
            QORV_STATE state = QORV_STATE_UNKNOWN;
            for (int probe = 0; probe < 50 && state != QORV_STATE_PRIVILEGED; ++probe)
                if (FAILED(hr = GetCurrentState(&state, target)))
                    return hr;
            if (FAILED(hr = GoToState(request, root, target, QORV_STATE_PRIVILEGED)))
                return hr;
            // the additional commands' lines as the router holds them
            std::string listing;
            if (!additional.IsEmpty() && listed && SUCCEEDED(ReadListing(request, root, target, &listing)))
                held = cmdengine::ListedLines(listing);
            if (FAILED(hr = SaveRunningConfig(request, root, target)))
                return hr;
            // saved: what this run wrote is the router's record from now on, as the router lists
            // it (a record kept only in part takes back less, never more)
            const std::set<std::string> forms = cmdengine::WrittenForms(sent.Stop());
            cmdengine::KeepWrittenRecord(root, listed ? cmdengine::KeptRecord(forms, held, record, carried) : forms);
            sent.Settle();
            ForgetUnsettled();
        } else {
            if (FAILED(hr = write("\r\n")) || FAILED(hr = write("end\r\n")))
                return hr;
            if (m_bRehearsal)
                return S_OK;
            // a file that cannot be put in place is not a configuration written
            hr = target->Disconnect();
            m_bQuietClose = 1;
            Disconnect(request, root, target);
            m_bQuietClose = 0;
            if (FAILED(hr))
                return hr;
        }
    }
    Notify(MT_QORV_ROUTER_CONFIGURED, 0);
    return S_OK;
}

void CQorv::KeepFoundListing(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    DWORD device = 0;
    if (!m_foundListing.empty() || !m_unsettledSent.empty() || m_bRehearsal ||
        FAILED(target->GetDeviceType(&device)) || device == DEVICE_TYPE_FILE || cmdengine::WrittenRecord(root).empty())
        return;
    // a listing not read whole is none: the run then judges by what it reads itself
    std::string listing;
    if (SUCCEEDED(ReadListing(request, root, target, &listing)))
        m_foundListing = std::move(listing);
}

HRESULT CQorv::ReadListing(CAsyncObject* request, CRouterData* root, CCommandTarget* target, std::string* listing)
{
    HRESULT hr = GoToState(request, root, target, QORV_STATE_PRIVILEGED);
    if (FAILED(hr))
        return hr;
    // read whole, or the run stops before the save
    CConnectionLock hold(target);
    return target->SendWhole("show running-config\r\n", *listing);
}

HRESULT CQorv::WithdrawLeftLines(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                 const std::vector<std::string>& sent, const char* keepUser,
                                 const std::set<std::string>& record, std::vector<cmdengine::HeldLine>* held,
                                 std::set<std::string>* carried)
{
    // a cut listing is never used; without a record nothing is taken back, and a listing too
    // long to read only goes untold
    std::string listing;
    HRESULT hr = ReadListing(request, root, target, &listing);
    if (FAILED(hr))
        return record.empty() && IsTooLong(hr) ? S_FALSE : hr;
    *held = cmdengine::ListedLines(listing);
    if (record.empty()) {
        // nothing known to be this program's: what the answers no longer hold stays, and is told
        const std::set<std::string> written = cmdengine::SentSetupKeys(sent);
        for (const std::string& line : cmdengine::LeftWithoutRecord(*held, written, keepUser))
            target->NoteLeft(line);
        return S_OK;
    }
    // what the record holds that the run neither writes again nor takes back stays, and is told
    const cmdengine::Withdrawal withdrawal = cmdengine::WithdrawAfter(*held, sent, record, keepUser);
    for (const std::string& line : withdrawal.left)
        target->NoteLeft(line);
    carried->insert(withdrawal.carried.begin(), withdrawal.carried.end());
    if (withdrawal.text.empty())
        return S_OK;
    if (request->IsShutdown(0))
        return E_ABORT;
    if (FAILED(hr = GoToState(request, root, target, QORV_STATE_CONFIG)))
        return hr;
    CConnectionLock hold(target);
    char reply[kConfigReply] = "";
    return target->MultiSend(withdrawal.text.c_str(), reply, sizeof reply);
}
