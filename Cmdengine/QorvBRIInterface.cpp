// The basic-rate interface's configuration: the interface itself, its dialers, the map class
// and the dialer lists.
#include "Cmdengine/QorvBRIInterface.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/Qorv.h"
#include "Cmdengine/QorvBRIValues.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvPPPLayer2.h"
#include "Devstore/BRIInterface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/ModelUtil.h"
#include "Devstore/POTSService.h"
#include "Devstore/PPPNode.h"
#include "Devstore/Switch.h"
#include "Devstore/routerdata.h"
#include "Localsys/IniFile.h"
#include "Parcelo/AsyncObject.h"

#include <cstring>
#include <string>

using namespace cmdengine;

namespace {

constexpr DWORD kConfigReply = 1024;
// Number of the IPX list that picks the traffic for dialing. The access-list lines and the
// dialer-list line that refers to them must both use it.
constexpr int kIpxList = 901;
// Number of the filter each IPX dialer names in "ipx output-sap-filter"; the list itself is
// written once, at the end of Configure.
constexpr int kSapFilter = 1018;

// For text that may hold several commands parted by "|"; SendOne below is used for a single line.
HRESULT SendBatch(CCommandTarget* target, const char* text) { return Exchange(target, text, kConfigReply, true); }

HRESULT SendOne(CCommandTarget* target, const char* text) { return Exchange(target, text, kConfigReply, false); }

// The connection's PPP names (empty for other kinds).
HRESULT NodeNames(CLayer2Node* node, std::string* central, std::string* secret)
{
    // Both strings are emptied first, so a caller that reuses them does not see the names of the
    // previous connection.
    central->clear();
    secret->clear();
    LAYER_2_TYPE type = LAYER_2_UNKNOWN;
    HRESULT hr = node->GetType(&type);
    if (FAILED(hr))
        return hr;
    auto* ppp = dynamic_cast<CPPPNode*>(node);
    if (type != LAYER_2_PPP || !ppp)
        return S_OK;
    // Room for 64 characters and the closing zero.
    char text[65] = "";
    if (FAILED(hr = ppp->GetCentralName(text, sizeof text)))
        return hr;
    *central = text;
    // The buffer is reused, and emptying it keeps the central name from passing for the secret
    // should the next read fail without writing.
    text[0] = '\0';
    hr = ppp->GetCHAPSecret(text, sizeof text);
    *secret = text;
    // Runs before the result is returned, on failure too, so no copy of the secret stays on the
    // stack. The caller has to wipe the string it was given.
    WipeBuffer(text, sizeof text);
    return hr;
}

// "<command> <spid> <numbers>...\r\n|" with the numbers that are set, one blank between.
CString SpidLine(const char* command, const char* spid, std::initializer_list<std::string> numbers)
{
    // With " isdn spid1", SPID 1234 and the numbers 5550100 and an empty one, the line is " isdn
    // spid1 1234 5550100"; the empty number adds no second blank.
    CString line = CString(command) + " " + spid;
    for (const std::string& number : numbers)
        if (!number.empty())
            line += CString(" ") + number.c_str();
    return line + "\r\n|";
}

} // namespace

CQorvBRIInterface::CQorvBRIInterface(DWORD group, CQorv* session) : CQorvInterface(group, session) {}
CQorvBRIInterface::~CQorvBRIInterface() = default;

void CQorvBRIInterface::Report(DWORD message, LPARAM param, int line) const
{
    Notify("Cmdengine/QorvBRIInterface", message, param, line);
}

HRESULT CQorvBRIInterface::GetSwitchTypeCommand(CRouterData* root, CString& command)
{
    return CQorvInterface::GetRouterSwitchTypeCommand(root, command);
}

// Either output may be null when the caller does not want it. An interface of another class gives
// E_POINTER, and a null line after a successful read becomes E_FAIL, so a caller that gets S_OK
// can use the line without a check.
HRESULT CQorvBRIInterface::GetBRI(CBRIInterface** bri, CBRILine** line)
{
    auto* itf = dynamic_cast<CBRIInterface*>(m_pInterface);
    if (!itf)
        return E_POINTER;
    if (bri)
        *bri = itf;
    if (!line)
        return S_OK;
    *line = nullptr;
    const HRESULT hr = itf->GetBRILine(line);
    if (FAILED(hr))
        return hr;
    return *line ? S_OK : E_FAIL;
}

// The number is also handed out alone because Configure treats interface 0 differently.
HRESULT CQorvBRIInterface::BRIName(CString* name, int* number)
{
    int n = 0, slot = -1;
    const HRESULT hr = ReadNumbering(&n, &slot);
    if (FAILED(hr))
        return hr;
    *name = Numbered("bri ", n, slot);
    if (number)
        *number = n;
    return S_OK;
}

// Names no interface, so it must be sent while the dialer's configuration is open. The connection
// index is not used here.
HRESULT CQorvBRIInterface::ConfigureNegotiatedAddress(CAsyncObject*, CRouterData*, CCommandTarget* target, int)
{
    if (!target)
        return E_POINTER;
    return SendOne(target, " ip address negotiated\r\n");
}

// Looks over the values that will end up in command lines. Configure calls it ahead of its own
// first send, so a bad value is refused with E_INVALIDARG while the router is still unchanged.
HRESULT CQorvBRIInterface::CheckConfigurationValues(CRouterData* root)
{
    CBRILine* line = nullptr;
    HRESULT hr = GetBRI(nullptr, &line);
    if (FAILED(hr))
        return hr;
    CChannel* channels[2] = {};
    if (FAILED(hr = line->GetChannel1(&channels[0])) || FAILED(hr = line->GetChannel2(&channels[1])))
        return hr;
    for (CChannel* channel : channels) {
        char spid[1024] = "";
        // A missing channel or unreadable SPID is passed over here; Configure reads both again and
        // fails on them there.
        if (channel && SUCCEEDED(channel->GetSPID(spid, sizeof spid)) && !IsNumberArgument(spid))
            return E_INVALIDARG;
    }
    std::string numbers[2];
    if (FAILED(hr = DirectoryNumbers(root, m_pInterface, numbers)))
        return hr;
    for (const auto& n : numbers)
        if (!IsNumberArgument(n.c_str()))
            return E_INVALIDARG;
    int count = 0;
    if (FAILED(hr = m_pInterface->GetNumberOfLayer2Nodes(&count)))
        return hr;
    for (int i = 0; i < count; ++i) {
        CLayer2Node* node = nullptr;
        if (FAILED(hr = m_pInterface->GetLayer2Node(i, &node)))
            return hr;
        std::string central, secret;
        if (FAILED(hr = NodeNames(node, &central, &secret)))
            return hr;
        // Clears the secret at the end of each pass, the early returns below included.
        WipeOnExit wipe(&secret);
        // The name becomes one word of "dialer remote-name" and "username" and may be empty, as
        // Configure then makes one up. The secret has its own, separate check.
        if (!(central.empty() || SUCCEEDED(CheckWordArgument(central.c_str()))) || !IsSafeCommandArgument(secret.c_str()))
            return E_INVALIDARG;
    }
    CKVTSettings* settings = nullptr;
    CString holdTime;
    // Without settings or a readable hold time there is nothing to check, and Configure then
    // writes no short-hold line either.
    if (FAILED(root->GetKVTSettings(&settings)) || !settings || FAILED(settings->GetAOCShortHoldTime(&holdTime)))
        return S_OK;
    // the short hold is written on a NET3 line with advice of charge on: then it needs its time
    CSwitch* lineSwitch = nullptr;
    SWITCH_TYPE type = SWITCH_UNKNOWN;
    int aoc = 0;
    // These are the conditions under which Configure adds the short-hold line; the two places must
    // change together.
    const bool written = SUCCEEDED(line->GetSwitch(&lineSwitch)) && lineSwitch && SUCCEEDED(lineSwitch->GetSwitchType(&type)) &&
                         type == SWITCH_NET3 && SUCCEEDED(settings->GetAOCTimeoutEnabled(&aoc)) && aoc;
    // An empty time is refused only when it would be written, while a time that is set must be a
    // number even if it stays unused.
    if (holdTime.IsEmpty() ? written : !IsNumberArgument(holdTime))
        return E_INVALIDARG;
    return S_OK;
}

HRESULT CQorvBRIInterface::Configure(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target || !root)
        return E_POINTER;
    DWORD device = 0;
    HRESULT hr = target->GetDeviceType(&device);
    if (FAILED(hr))
        return hr;
    // Only a router gets the switch type at the top, the first shutdown and the "no" forms that
    // clear older settings; other devices get just the new values.
    const bool router = device == DEVICE_TYPE_ROUTER;
    AUTO_DETECT detect = AUTO_DETECT_UNKNOWN;
    // Auto-detection takes the whole call over: STOP ends it, ON and RUNNING start it, and the
    // normal configuration below is not sent. If the state cannot be read, the normal path is
    // taken.
    if (SUCCEEDED(GetAutoDetectState(&detect))) {
        if (detect == AUTO_DETECT_STOP)
            return StopAutoDetect(request, root, target);
        if (detect == AUTO_DETECT_ON || detect == AUTO_DETECT_RUNNING)
            return StartAutoDetect(request, root, target);
    }
    if (request->IsShutdown(0))
        return E_ABORT;
    CString name;
    int number = 0;
    CBRILine* line = nullptr;
    CSwitch* sw = nullptr;
    if (FAILED(hr = BRIName(&name, &number)) || FAILED(hr = GetBRI(nullptr, &line)) || FAILED(hr = line->GetSwitch(&sw)))
        return hr;
    if (!sw)
        return E_FAIL;
    if (FAILED(hr = CheckConfigurationValues(root)))
        return hr;
    const CString switchType = GetSwitchTypeText(sw);

    // a connection test on a router that takes the switch type only after a reload
    if (InConnectionTest() && !switchType.IsEmpty()) {
        char reply[kConfigReply] = "";
        if (FAILED(hr = target->MultiSend(switchType, reply, sizeof reply)))
            return hr;
        // The router's own warning is the sign that a reload is needed; without it the test goes
        // straight on.
        if (std::strstr(reply, "type will not take effect until reload")) {
            {
                // "end" leaves configuration mode before the save, and the save has to come before
                // the reload, which would otherwise drop the new switch type. The inner block
                // gives this lock back before the next one is taken.
                CConnectionLock hold(target);
                if (FAILED(hr = SendOne(target, "end\r\n")) ||
                    FAILED(hr = m_pSession->SaveRunningConfig(request, root, target)))
                    return hr;
            }
            CConnectionLock hold(target);
            // A reload leaves the session outside configuration mode, so it is brought back there
            // for the commands that follow.
            if (FAILED(hr = m_pSession->ReloadRouter(request, root, target, 1)) ||
                FAILED(hr = m_pSession->GoToState(request, root, target, QORV_STATE_CONFIG)))
                return hr;
        }
    }
    int nodes = 0;
    if (FAILED(hr = m_pInterface->GetNumberOfLayer2Nodes(&nodes)))
        return hr;

    // Kept apart because a router needs it twice: the second time follows the switch type, so that
    // the next lines are read inside the interface again.
    const CString interfaceLine = "interface " + name + "\r\n|";
    CString text = interfaceLine;
    if (router)
        text += switchType + "|" + interfaceLine + "|";
    // An interface without connections is only shut down. The configured message goes out even
    // when that send fails, and the result still reaches the caller.
    if (nodes == 0) {
        text += " shutdown\r\n";
        hr = SendBatch(target, text);
        Report(MT_QORV_BRI_INTERFACE_CONFIGURED, reinterpret_cast<LPARAM>(m_pInterface));
        return hr;
    }
    CLayer2Node* node = nullptr;
    // One encapsulation serves the whole interface, and the first kind found wins in the order
    // Frame Relay, HDLC, PPP. With none of them no encapsulation line is written. The node is set
    // back to null before each lookup so that an earlier result cannot pass for a hit.
    if (SUCCEEDED(m_pInterface->GetLayer2Node(&node, LAYER_2_FRAME_RELAY, static_cast<const char*>(nullptr))) && node) {
        text += " encapsulation frame-relay\r\n| frame-relay intf-type dte\r\n|";
    } else if (node = nullptr;
               SUCCEEDED(m_pInterface->GetLayer2Node(&node, LAYER_2_HDLC, static_cast<const char*>(nullptr))) && node) {
        text += " encapsulation hdlc\r\n|";
    } else if (node = nullptr;
               SUCCEEDED(m_pInterface->GetLayer2Node(&node, LAYER_2_PPP, static_cast<const char*>(nullptr))) && node) {
        auto* ppp = dynamic_cast<CPPPNode*>(node);
        if (!ppp)
            return E_FAIL;
        AUTHENTICATION_TYPE auth = AUTHENTICATION_UNKNOWN;
        int callin = 0, multilink = 0;
        if (FAILED(hr = ppp->GetAuthenticationType(&auth)) || FAILED(hr = ppp->GetCallin(&callin)) ||
            FAILED(hr = ppp->GetMultiLink(&multilink)))
            return hr;
        // An authentication type without router words ends the call before the collected text is
        // sent.
        const char* method = PPPAuthenticationWords(auth);
        if (!method)
            return E_FAIL;
        text += " encapsulation ppp\r\n| ppp authentication ";
        text += method;
        text += callin ? " callin\r\n|" : "\r\n|";
        // The blank before "ppp" serves both forms: " ppp multilink" or " no ppp multilink".
        if (!multilink)
            text += " no";
        text += " ppp multilink\r\n|";
    }

    // from here on every end sends the configured message, except for two failed reads
    bool quiet = false;
    // Wrapped in a lambda so that its many early returns meet at one place, where the closing
    // message is sent or held back.
    hr = [&]() -> HRESULT {
        HRESULT rc;
        // The interface is down while its settings change; the " no shutdown" that ends this batch
        // brings it up with all of them in place.
        if (router)
            text += " shutdown\r\n|";
        if (request->IsShutdown(0))
            return E_ABORT;
        CService* autoSpid = nullptr;
        // With the auto-SPID service present the switch type is also given inside the interface,
        // which is open at this point.
        if (SUCCEEDED(root->GetService(&autoSpid, SERVICE_AUTO_SPID, 0)) && autoSpid && !switchType.IsEmpty())
            text += " " + switchType + "|";
        CChannel* ch1 = nullptr;
        CChannel* ch2 = nullptr;
        char spid1[1024] = "", spid2[1024] = "";
        SPID_FLAG flag = SPID_FLAG_NOT_REQUIRED;
        if (FAILED(rc = line->GetChannel1(&ch1)) || FAILED(rc = line->GetChannel2(&ch2)))
            return rc;
        if (!ch1 || !ch2)
            return E_FAIL;
        if (FAILED(rc = ch1->GetSPID(spid1, sizeof spid1)) || FAILED(rc = sw->GetSPIDRequired(&flag)) ||
            FAILED(rc = ch2->GetSPID(spid2, sizeof spid2)))
            return rc;
        Report(MT_QORV_VERIFYING_ISDN_PHONE_NUMBERS, 0);

        std::string numbers[2];
        CCountryType country = COUNTRY_NONE;
        if (FAILED(rc = DirectoryNumbers(root, m_pInterface, numbers, &country)))
            return rc;
        // A success code other than S_OK means the numbers are not to be shortened; they are still
        // used as they are.
        const bool phones = rc == S_OK;
        // a SPID goes out only with its number, required or not: an empty one is taken off
        const bool writeSpid1 = (flag == SPID_FLAG_REQUIRED || flag == SPID_FLAG_OPTIONAL) && *spid1;
        const bool writeSpid2 = (flag == SPID_FLAG_REQUIRED || flag == SPID_FLAG_OPTIONAL) && *spid2;
        if (writeSpid1 && phones) {
            LOCALE_TYPE locale = LOCALE_UNKNOWN;
            if (FAILED(rc = CSwitch::CountryToLocale(country, &locale)))
                return rc;
            // Shortening applies to North American numbers alone, by the count in the
            // administrator's settings file; a missing setting counts as 0.
            if (locale == LOCALE_NORTH_AMERICA) {
                CIniFile ini(CRouterData::kAdminFile);
                const int chop = devstore::ReadIniInt(ini, CRouterData::kAdminSection, "DirectoryNumberChop", 0);
                for (auto& n : numbers)
                    ChopDirectoryNumber(&n, chop);
            }
        }
        // a number the SPIDs carry goes out whole or not at all
        if ((writeSpid1 || writeSpid2) && FAILED(CheckCommandArguments({numbers[0].c_str(), numbers[1].c_str()})))
            return E_INVALIDARG;
        // With both SPIDs set, each line carries its own directory number. With the second SPID
        // empty, the first line carries both: SPID S with numbers A and B gives " isdn spid1 S A
        // B".
        if (writeSpid1) {
            // the directory numbers that are set follow the SPID
            text += SpidLine(" isdn spid1", spid1, {numbers[0], *spid2 ? std::string() : numbers[1]});
        } else if (router) {
            // Leaving the line out would keep a SPID from an earlier configuration, so it is
            // removed by name.
            text += " no isdn spid1\r\n|";
        }
        CString piece;
        if (writeSpid2) {
            text += SpidLine(" isdn spid2", spid2, {numbers[1]});
        } else if (router) {
            text += " no isdn spid2\r\n|";
        }
        // Pool numbers start at 1 and match the "dialer pool" line of the dialer with the same
        // number below. With two connections this interface joins pools 1 and 2, and so can serve
        // both dialers.
        for (int k = 1; k <= nodes; ++k) {
            piece.Format(" dialer pool-member %d\r\n|", k);
            text += piece;
        }
        // Only interface 0 looks at the phone service, and a first number that is set makes
        // incoming voice calls go to the modem. Without the service nothing is added.
        if (number == 0) {
            CService* pots = nullptr;
            if (SUCCEEDED(root->GetService(&pots, SERVICE_POTS, 0)) && pots) {
                auto* phone = dynamic_cast<CPOTSService*>(pots);
                char first[1024] = "";
                if (!phone)
                    return E_FAIL;
                if (FAILED(rc = phone->GetPhoneNumber1(first, sizeof first, 1))) {
                    // One of the two failures that end the call without the configured message.
                    quiet = true;
                    return rc;
                }
                if (*first)
                    text += " isdn incoming-voice modem\r\n|";
            }
        }
        // Last line of the batch, so it has no "|" after it. Nothing of the collected text has
        // gone out before the send below.
        text += " no shutdown\r\n";
        if (FAILED(rc = SendBatch(target, text)))
            return rc;

        const bool ipRouting = ServiceEnabled(root, SERVICE_IPROUTING);
        const bool ipxRouting = ServiceEnabled(root, SERVICE_IPXROUTING);
        // Connection index i becomes dialer i + 1. Each pass opens that dialer first, and the
        // lines sent after it name no interface, so they depend on it still being open.
        for (int index = 0; index < nodes; ++index) {
            const int k = index + 1;
            CLayer2Node* n = nullptr;
            if (FAILED(rc = m_pInterface->GetLayer2Node(index, &n)))
                return rc;
            std::string central, secret;
            WipeOnExit wipe(&secret);
            if (FAILED(rc = NodeNames(n, &central, &secret)))
                return rc;
            CString dialer;
            if (router)
                dialer.Format("\r\n|interface dialer %d\r\n| no dialer\r\n|", k);
            // A connection without a central name gets a made-up one that ends in the dialer's
            // number, so two unnamed dialers do not share a name.
            if (!central.empty())
                piece.Format("\r\n|interface dialer %d\r\n| dialer remote-name %s\r\n| dialer pool %d\r\n", k, central.c_str(), k);
            else
                piece.Format("\r\n|interface dialer %d\r\n| dialer remote-name Kolvex%d\r\n| dialer pool %d\r\n", k, k, k);
            dialer += piece;
            if (FAILED(rc = SendBatch(target, dialer)))
                return rc;
            if (ipRouting && HasLayer3(n, LAYER_3_IP) && FAILED(rc = SendBatch(target, " no ip split-horizon\r\n")))
                return rc;
            // The spoofing lines let the router answer IPX keepalives itself, so that idle
            // sessions do not hold or reopen the call.
            if (ipxRouting && HasLayer3(n, LAYER_3_IPX)) {
                piece.Format(" no ipx route-cache\r\n| ipx spx-spoof\r\n| ipx watchdog spoof\r\n| ipx output-sap-filter %d\r\n",
                             kSapFilter);
                if (FAILED(rc = SendBatch(target, piece)))
                    return rc;
            }
            // The layer 2 settings of this one connection go first, then the services, both into
            // the dialer opened above.
            if (FAILED(rc = ConfigureLayer2Nodes(request, root, target, index)) ||
                FAILED(rc = ConfigureServices(request, root, target)))
                return rc;
            // the far end's name and secret as the local user the dialer authenticates: only for a
            // central router named (the dialer's made-up remote name is no user to make)
            if (InConnectionTest() && SUCCEEDED(rc = ConfigureNegotiatedAddress(request, root, target, index)) &&
                !central.empty() && !secret.empty()) {
                // the secret stays out of the transcript
                std::string user = "username " + central + " password " + secret + "\r\n";
                WipeOnExit wipeUser(&user);
                // The lock is taken before the transcript is switched off and held until it is on
                // again, so no other exchange on this connection falls into the gap.
                CConnectionLock hold(target);
                char reply[kConfigReply] = "";
                target->UseDebugFile(0);
                rc = target->Send(user.c_str(), reply, sizeof reply);
                // Comes before the result is looked at, so a failed send also leaves the
                // transcript on.
                target->UseDebugFile(1);
            }
            // Catches a failed negotiated address as well as a failed user line; outside a
            // connection test rc still holds the success from above.
            if (FAILED(rc))
                return rc;
            // Cancelling takes effect between connections; dialers already sent stay on the
            // router.
            if (request->IsShutdown(0))
                return E_ABORT;
        }

        SWITCH_SPEED speed = SWITCH_SPEED_UNKNOWN;
        if (FAILED(rc = sw->GetSpeed(&speed)))
            return rc;
        CString mapClass;
        // A 64K line is written as the removal of the 56 setting, which also clears one left from
        // before. Any other speed fails here, after the dialers have gone out.
        if (speed == SWITCH_SPEED_56K)
            mapClass = "\r\n|map-class dialer DialClass\r\n| dialer isdn speed 56\r\n";
        else if (speed == SWITCH_SPEED_64K)
            mapClass = "\r\n|map-class dialer DialClass\r\n| no dialer isdn speed 56\r\n";
        else
            return E_FAIL;
        SWITCH_TYPE type = SWITCH_UNKNOWN;
        if (FAILED(rc = sw->GetSwitchType(&type))) {
            // The other failure that ends the call without the configured message.
            quiet = true;
            return rc;
        }
        CKVTSettings* settings = nullptr;
        const bool haveSettings = SUCCEEDED(root->GetKVTSettings(&settings)) && settings;
        int aoc = 0;
        CString holdTime;
        // The added piece starts with "|" because the text so far ends in a bare line break; it is
        // read inside the map class opened there.
        if (type == SWITCH_NET3 && haveSettings && SUCCEEDED(settings->GetAOCTimeoutEnabled(&aoc)) && aoc &&
            SUCCEEDED(settings->GetAOCShortHoldTime(&holdTime)))
            mapClass += "|dialer isdn short-hold " + holdTime + "\r\n";
        if (FAILED(rc = SendBatch(target, mapClass)))
            return rc;

        // A setting that cannot be read counts as no restriction.
        int restrict = 0;
        if (haveSettings && FAILED(settings->GetRestrictTimeDurationForDataCall(&restrict)))
            restrict = 0;
        // Closes each permit line of the IPX list: with the restriction, protocol 4 gives
        // "access-list 901 permit 4 time-range TIME". The IP line below does not use it.
        const char* suffix = restrict ? " time-range TIME\r\n|" : "\r\n|";
        bool ipxListSent = false;
        for (int index = 0; index < nodes; ++index) {
            const int k = index + 1;
            CLayer2Node* n = nullptr;
            if (FAILED(rc = m_pInterface->GetLayer2Node(index, &n)))
                return rc;
            if (ipRouting && HasLayer3(n, LAYER_3_IP)) {
                // Dialer lists are numbered like the dialers, so the third connection gets
                // "dialer-list 3". A connection with both IP and IPX gets one line for each under
                // the same number.
                piece.Format("dialer-list %d protocol ip permit\r\n", k);
                if (FAILED(rc = SendOne(target, piece)))
                    return rc;
            }
            // A connection test leaves out the IPX list, and with it the filter after the loop.
            if (ipxRouting && HasLayer3(n, LAYER_3_IPX) && !InConnectionTest()) {
                CString list;
                // The deny lines must stay ahead of the permits, because a router stops at the
                // first entry that matches.
                for (const char* deny : {"1 FFFFFFFF 453", "0 FFFFFFFF 457", "4 FFFFFFFF 452", "4 FFFFFFFF 456"}) {
                    piece.Format("access-list %d deny  %s\r\n|", kIpxList, deny);
                    list += piece;
                }
                for (int protocol : {0, 1, 4, 5, 17, 20}) {
                    piece.Format("access-list %d permit %d", kIpxList, protocol);
                    list += piece + suffix;
                }
                // Each IPX connection has its own dialer-list number, but all of them point to the
                // one shared list.
                piece.Format("dialer-list %d protocol ipx list %d\r\n", k, kIpxList);
                list += piece;
                if (FAILED(rc = SendBatch(target, list)))
                    return rc;
                ipxListSent = true;
            }
        }
        // The filter is shared by the dialers, so it is written once after the loop, and only if
        // an IPX list went out.
        if (ipxListSent) {
            piece.Format("access-list %d deny -1\r\n", kSapFilter);
            rc = SendOne(target, piece);
        }
        return rc;
    }();
    if (quiet)
        return hr;
    // Reached after failures and cancelling too, so the message marks the end of the work and not
    // its success; the result tells which it was.
    Report(MT_QORV_BRI_INTERFACE_CONFIGURED, reinterpret_cast<LPARAM>(m_pInterface));
    return hr;
}
