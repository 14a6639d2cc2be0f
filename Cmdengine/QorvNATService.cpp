#include "Cmdengine/QorvNATService.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/FormText.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvServiceText.h"
#include "Cmdengine/SetupLines.h"
#include "Cmdengine/WrittenRecord.h"
#include "Devstore/IPNode.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/NATService.h"
#include "Localsys/IPNetwork.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/CString.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using platform::FormatString;

namespace {

constexpr int kInsideList = 18;
constexpr DWORD kConfigReply = 1024;

// "access-list 18 permit NET WILDCARD" of an inside connection with a valid IP network; empty
// for any other.
std::string InsideListLine(CLayer2Node* node)
{
    CLayer3Node* leaf = nullptr;
    if (!node || FAILED(node->GetLayer3Node(&leaf, LAYER_3_IP)) || !leaf)
        return {};
    auto* ip = dynamic_cast<CIPNode*>(leaf);
    CIPNetwork network;
    int valid = 0;
    if (!ip || FAILED(ip->GetIPNetwork(&network)) || FAILED(network.IsValid(&valid)) || !valid)
        return {};
    char address[CIPNetwork::kAddressTextSize] = "", wildcard[CIPNetwork::kAddressTextSize] = "";
    if (FAILED(network.GetNetworkAddress(address)) || FAILED(network.GetInverseSubnetMask(wildcard)) ||
        FAILED(cmdengine::CheckAddresses({address, wildcard})))
        return {};
    return FormatString("access-list %d permit %s %s\r\n|", kInsideList, address, wildcard);
}

// The outside connection; null when none is set (the model's lookup of an identity that is not
// set, or no longer there, fails).
CLayer2Node* OutsideNode(CNATService* nat)
{
    CLayer2Node* node = nullptr;
    return SUCCEEDED(nat->GetOutsideLayer2Node(&node)) ? node : nullptr;
}

// "ip nat inside source static ..." of a translation, without its line end.
std::string TranslationLine(const CStaticTranslation& t)
{
    const bool tcp = t.InsidePort > 0;
    std::string line = "ip nat inside source static ";
    if (tcp)
        line += "tcp ";
    line += t.InsideIPAddress.GetText().Str() + " ";
    if (tcp)
        line += FormatString("%d ", t.InsidePort);
    line += t.OutsideIPAddress.GetText().Str();
    if (t.OutsidePort > 0)
        line += FormatString(" %d", t.OutsidePort);
    return line;
}

// The router's running configuration, asked for at the privileged prompt; the session is back in
// configuration mode afterwards.
HRESULT ReadRunningConfig(CAsyncObject* request, CCommandTarget* target, std::string* listing)
{
    CConnectionLock hold(target);
    char reply[kConfigReply] = "";
    HRESULT hr = target->Send("end\r\n", reply, sizeof reply);
    if (FAILED(hr))
        return hr;
    // read whole: a cut listing may lack the pool it is read for
    if (FAILED(hr = target->SendWhole("show running-config\r\n", *listing)))
        return hr;
    if (request->IsShutdown(0))
        return E_ABORT;
    reply[0] = '\0';
    return target->Send("configure terminal\r\n", reply, sizeof reply);
}

// A stray carriage return inside a line parts words too.
using cmdengine::formtext::kBlanks;
using cmdengine::formtext::WordViews;

// What puts lines the router listed back, pieces parted by "|"; empty when a line is missing or
// cannot be sent again as it is (CheckListedLine).
std::string PutBackText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        if (line.empty() || FAILED(CheckListedLine(line)))
            return {};
        text += line + "\r\n|";
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

// The static translations' text (pieces parted by "|") as changes: each translation with the
// withdrawals of the old forms it replaces before it. A withdrawal is put back by its line as the
// router listed it, a translation taken back by its "no" form.
std::vector<std::vector<cmdengine::ChangeStep>> TranslationChanges(std::string_view text)
{
    constexpr std::string_view kNo = "no ";
    std::vector<std::vector<cmdengine::ChangeStep>> changes(1);
    while (!text.empty()) {
        const size_t bar = text.find('|');
        const std::string piece(text.substr(0, bar));
        text.remove_prefix(bar == std::string_view::npos ? text.size() : bar + 1);
        std::string line = piece;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.empty())
            continue;
        if (line.compare(0, kNo.size(), kNo) == 0) {
            const std::string old = line.substr(kNo.size());
            changes.back().push_back({piece, PutBackText({old}), old});
            continue;
        }
        changes.back().push_back({piece, "no " + line + "\r\n", {}});
        changes.emplace_back();
    }
    if (changes.back().empty())
        changes.pop_back();
    return changes;
}

} // namespace

CQorvNATService::PoolReading CQorvNATService::ReadPools(std::string_view config, std::string_view pool)
{
    using namespace std::string_view_literals;
    PoolReading found;
    const std::string list = std::to_string(kInsideList);
    bool inPool = false;
    while (!config.empty()) {
        const size_t end = config.find('\n');
        std::string_view line = config.substr(0, end);
        config.remove_prefix(end == std::string_view::npos ? config.size() : end + 1);
        while (!line.empty() && std::string_view(kBlanks).find(line.back()) != std::string_view::npos)
            line.remove_suffix(1);
        // the pool's own lines are indented under it
        if (inPool && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            found.poolLines.emplace_back(line);
            continue;
        }
        inPool = false;
        // a global line starts at its first column
        if (line.substr(0, 7) != "ip nat "sv)
            continue;
        const std::vector<std::string_view> w = WordViews(line, 8);
        if (w.size() >= 4 && w[2] == "pool"sv && w[3] == pool) {
            found.poolDefined = inPool = true;
            found.poolLines = {std::string(line)};
        }
        if (w.size() >= 8 && w[2] == "inside"sv && w[3] == "source"sv && w[4] == "list"sv && w[5] == list &&
            w[6] == "pool"sv) {
            found.rulePool = std::string(w[7]);
            found.ruleLine = std::string(line);
        }
    }
    return found;
}

HRESULT CQorvNATService::ConfigureLayer2Node(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                             CLayer2Node* node)
{
    if (!request || !root || !target || !node)
        return E_POINTER;
    auto* nat = dynamic_cast<CNATService*>(m_pService);
    if (!nat)
        return E_FAIL;
    int enabled = 0, inside = 0;
    HRESULT hr = nat->GetServiceEnabled(&enabled);
    if (FAILED(hr) || !enabled)
        return hr;
    const char* line = nullptr;
    if (FAILED(hr = nat->GetNumberOfInsideLayer2Nodes(&inside)))
        return hr;
    for (int i = 0; i < inside; ++i) {
        CLayer2Node* n = nullptr;
        if (FAILED(hr = nat->GetInsideLayer2Node(i, &n)))
            return hr;
        if (n == node) {
            line = " ip nat inside\r\n";
            break;
        }
    }
    CLayer2Node* outside = OutsideNode(nat);
    if (outside == node)
        line = " ip nat outside\r\n";
    if (outside) {
        CInterface* backup = nullptr;
        if (FAILED(hr = outside->GetBackupInterface(&backup)))
            return hr;
        int count = 0;
        if (backup && FAILED(hr = backup->GetNumberOfLayer2Nodes(&count)))
            return hr;
        for (int i = 0; i < count; ++i) {
            CLayer2Node* n = nullptr;
            DEST_TYPE dest = DEST_NONE;
            if (FAILED(hr = backup->GetLayer2Node(i, &n)) || FAILED(hr = n->GetDestinationType(&dest)))
                return hr;
            if (dest == DEST_BACKUP_ISP && n == node) {
                line = " ip nat outside\r\n";
                break;
            }
        }
    }
    if (!line)
        return S_OK;
    CConnectionLock hold(target);
    char reply[kConfigReply] = "";
    return target->Send(line, reply, sizeof reply);
}

HRESULT CQorvNATService::ConfigureAfter(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    auto* nat = dynamic_cast<CNATService*>(m_pService);
    if (!nat)
        return E_FAIL;
    int enabled = 0, overloaded = 0, inside = 0, pools = 0, statics = 0;
    HRESULT hr = nat->GetServiceEnabled(&enabled);
    if (FAILED(hr) || !enabled)
        return hr;
    if (FAILED(hr = nat->GetOverloaded(&overloaded)) || FAILED(hr = nat->GetNumberOfInsideLayer2Nodes(&inside)) ||
        FAILED(hr = nat->GetNumberOfNATPools(&pools)))
        return hr;

    // One translation for the inside list: the router keeps only the last rule of a list. The
    // pools (the provider's range, cut around the published servers' addresses) become the
    // address ranges of one pool; without any, the outside interface's own address is shared.
    std::string text, interfaceRule, poolName, poolMask;
    std::vector<std::pair<std::string, std::string>> ranges;
    for (int i = 0; i < pools; ++i) {
        CNatPool* pool = nullptr;
        if (FAILED(hr = nat->GetNATPool(i, &pool)))
            return hr;
        const std::string name = pool->PoolName.Str(), first = pool->FirstAddress.GetText().Str(),
                          last = pool->LastAddress.GetText().Str(), mask = pool->NetworkSubnetMask.GetText().Str();
        if (overloaded && first == last) {
            // the outside interface's own address, shared
            CLayer2Node* outside = OutsideNode(nat);
            if (!outside)
                return E_FAIL;
            std::string itf;
            if (FAILED(hr = cmdengine::ConnectionName(outside, true, &itf)))
                return hr;
            interfaceRule = FormatString("ip nat inside source list %d interface %s overload\r\n|", kInsideList,
                                         itf.c_str());
            continue;
        }
        if (FAILED(hr = CheckWordArgument(name.c_str())) ||
            FAILED(hr = cmdengine::CheckAddresses({first.c_str(), last.c_str(), mask.c_str()})))
            return hr;
        // The last piece keeps the provider's pool name.
        poolName = name;
        if (poolMask.empty())
            poolMask = mask;
        ranges.emplace_back(first, last);
    }
    // the pool and its rule: a change of what the router holds, each line with what takes it back
    std::vector<cmdengine::ChangeStep> pool;
    const std::string noPool = "no ip nat pool " + poolName + "\r\n";
    if (ranges.size() == 1) {
        pool.push_back({"ip nat pool " + poolName + " " + ranges[0].first + " " + ranges[0].second + " netmask " +
                            poolMask + "\r\n",
                        noPool, {}});
    } else if (!ranges.empty()) {
        pool.push_back({"ip nat pool " + poolName + " netmask " + poolMask + "\r\n", noPool, {}});
        for (const auto& [first, last] : ranges)
            pool.push_back({" address " + first + " " + last + "\r\n", {}, {}});
    }
    if (!ranges.empty()) {
        const std::string rule = FormatString("ip nat inside source list %d pool %s%s", kInsideList, poolName.c_str(),
                                              overloaded ? " overload" : "");
        pool.push_back({rule + "\r\n", "no " + rule + "\r\n", {}});
    } else {
        text += interfaceRule;
    }
    // the inside list, which a router's listing may hold otherwise (an earlier LAN)
    const size_t insideList = text.size();
    for (int i = 0; i < inside; ++i) {
        CLayer2Node* node = nullptr;
        if (SUCCEEDED(nat->GetInsideLayer2Node(i, &node)))
            text += InsideListLine(node);
    }
    const bool insideListed = text.size() > insideList;
    if (FAILED(hr = nat->GetNumberOfStaticTranslations(&statics)))
        return hr;
    std::vector<std::string> translations;
    for (int i = 0; i < statics; ++i) {
        CStaticTranslation* t = nullptr;
        if (FAILED(hr = nat->GetStaticTranslation(i, &t)))
            return hr;
        if (FAILED(hr = cmdengine::CheckAddresses({t->InsideIPAddress, t->OutsideIPAddress})))
            return hr;
        translations.push_back(TranslationLine(*t));
    }

    {
        CConnectionLock hold(target);
        if (pool.empty() && text.empty() && translations.empty())
            return S_OK;
        // A router is asked what it holds; a file may be loaded into one that holds anything.
        bool file = false;
        if (FAILED(hr = cmdengine::IsFileTarget(target, &file)))
            return hr;
        std::string listing;
        if (!file && (!ranges.empty() || !translations.empty()) &&
            FAILED(hr = ReadRunningConfig(request, target, &listing)))
            return hr;
        // The published servers: a translation the router holds as it stands is written again; one
        // an earlier setup wrote that maps the same inside or outside end otherwise is taken back
        // right before its new form (a router refuses both at once); one its owner made is kept,
        // and the run writes nothing it contradicts.
        std::vector<std::vector<cmdengine::ChangeStep>> placed;
        // a router's inside list is written whole, in place of the one it holds
        if (!file && insideListed)
            text.insert(insideList, FormatString("no access-list %d\r\n|", kInsideList));
        if (file) {
            for (const std::string& line : translations)
                placed.push_back({{line + "\r\n", {}, {}}});
        } else if (!translations.empty()) {
            std::vector<std::string> kept;
            placed = TranslationChanges(cmdengine::StaticTranslationsText(
                cmdengine::ListedLines(listing), cmdengine::WrittenRecord(root), translations, &kept));
            for (const std::string& line : kept)
                target->NoteLeft(line);
        }
        // A second setup of the router: a router refuses to redefine a pool that a rule uses, and
        // a pool given again adds its ranges to those it holds. What an earlier setup left is taken
        // back first, the rule and then the pool; should the new form not be taken, they are put
        // back as the router listed them, the pool before the rule that names it.
        if (!ranges.empty()) {
            const PoolReading held = file ? PoolReading{poolName, true, {}, {}} : ReadPools(listing, poolName);
            std::vector<cmdengine::ChangeStep> withdraw;
            if (!held.rulePool.empty()) {
                if (FAILED(hr = CheckWordArgument(held.rulePool.c_str())))
                    return hr;
                withdraw.push_back({FormatString("no ip nat inside source list %d pool %s\r\n", kInsideList,
                                                 held.rulePool.c_str()),
                                    PutBackText({held.ruleLine}), held.ruleLine});
            }
            if (held.poolDefined)
                withdraw.push_back({noPool, PutBackText(held.poolLines),
                                    held.poolLines.empty() ? std::string() : held.poolLines.front()});
            pool.insert(pool.begin(), withdraw.begin(), withdraw.end());
        }
        if (FAILED(hr = target->SendChange(pool)))
            return hr;
        if (!text.empty()) {
            cmdengine::DropLast(text);
            char reply[kConfigReply] = "";
            if (FAILED(hr = target->MultiSend(text.c_str(), reply, sizeof reply)))
                return hr;
        }
        for (const std::vector<cmdengine::ChangeStep>& change : placed)
            if (FAILED(hr = target->SendChange(change)))
                return hr;
    }
    cmdengine::Notify("Cmdengine/QorvNATService", MT_QORV_NAT_SERVICE_CONFIGURED, reinterpret_cast<LPARAM>(nat),
                      m_dwGroup);
    return S_OK;
}
