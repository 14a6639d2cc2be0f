// The basic-rate interface's tests: line and SPID checks, test calls with their verdicts from the
// router's log, and what the test changes on the router and puts back.
#include "Cmdengine/QorvBRIInterface.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/QorvBRIValues.h"
#include "Cmdengine/QorvISDNText.h"
#include "Cmdengine/QorvLayer2.h"
#include "Cmdengine/QorvLayer2Factory.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvServiceText.h"
#include "Cmdengine/QorvSettings.h"
#include "Cmdengine/RequestWait.h"
#include "Cmdengine/TestLogging.h"
#include "Devstore/BRIInterface.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/Time.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace cmdengine;

namespace {

// Sizes of the reply buffers handed to Exchange. The running configuration and the call log do not
// use them; SendWhole collects those in a string.
constexpr DWORD kConfigReply = 1024;
constexpr DWORD kShowReply = 4096;

// Sends format with the dialer number (from 1) of each connection that carries IPX but not IP.
HRESULT EachIpxOnlyDialer(CInterface* itf, CCommandTarget* target, const char* format, bool multi)
{
    int nodes = 0;
    HRESULT hr = itf->GetNumberOfLayer2Nodes(&nodes);
    if (FAILED(hr))
        return hr;
    CString text;
    // Node i belongs to dialer i + 1. With three nodes carrying IP, IPX and both, just the second
    // passes the filter, so format goes out once, with the number 2.
    for (int i = 0; i < nodes; ++i) {
        CLayer2Node* node = nullptr;
        if (FAILED(hr = itf->GetLayer2Node(i, &node)))
            return hr;
        if (!HasLayer3(node, LAYER_3_IPX) || HasLayer3(node, LAYER_3_IP))
            continue;
        text.Format(format, i + 1);
        // The first failure ends the walk; commands already sent for earlier dialers stay on the
        // router.
        if (FAILED(hr = Exchange(target, text, kConfigReply, multi)))
            return hr;
    }
    return S_OK;
}

// The read results are ignored: both values start as UNKNOWN, so a channel whose status is not
// delivered counts as not connected.
bool EitherConnected(CChannel* a, CChannel* b)
{
    CHANNEL_STATUS s1 = CHANNEL_STATUS_UNKNOWN, s2 = CHANNEL_STATUS_UNKNOWN;
    a->GetChannelStatus(&s1);
    b->GetChannelStatus(&s2);
    return s1 == CHANNEL_STATUS_CONNECTED || s2 == CHANNEL_STATUS_CONNECTED;
}

} // namespace

// Runs in a fixed order: take the backup off the primary link, set up logging, reset the
// interface, check line and SPIDs, place the calls, put the backup back, then test the
// connections. In a connection test the backup is left alone and one chosen node is tested. Call
// results land in the two channels' statuses, not in the return value; a call that fails to
// connect still gives S_OK.
HRESULT CQorvBRIInterface::Test(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target || !root)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    Report(MT_QORV_VERIFYING_CONNECTION, 0);
    HRESULT hr;
    // FindPrimary's S_FALSE, meaning this interface backs up no other, comes through RemoveBackup
    // unchanged. It is not a failure, so the test goes on.
    if (!InConnectionTest() && FAILED(hr = RemoveBackup(request, root, target)))
        return hr;
    if (FAILED(hr = PrepareTestLogging(request, root, target)))
        return hr;
    std::string name;
    if (FAILED(hr = InterfaceName(m_pInterface, &name)))
        return hr;
    const CString clear = "clear interface " + name + "\r\n";
    // The reply and result of the clear are not used. The wait gives the interface time to come
    // back before its status is read, and ends the test if the request is shut down.
    Exchange(target, clear, kShowReply, false);
    if (WaitOnRequest(request, 10000))
        return E_ABORT;
    // Must start at 1: ReadISDNStatus lowers it for a bad line, switch or SPID but does not raise
    // it for a good one, except on a NET3 switch.
    int ready = 1;
    {
        // ReadISDNStatus takes the same lock again through Exchange, so the lock has to allow
        // nesting.
        CConnectionLock hold(target);
        if (FAILED(hr = ReadISDNStatus(request, root, target, &ready)))
            return hr;
    }
    {
        CConnectionLock hold(target);
        ParseInterfaceStatus(request, root, target, ("show interface " + name + "\r\n").c_str(), 1, 0);
    }
    CBRILine* line = nullptr;
    CChannel* ch1 = nullptr;
    CChannel* ch2 = nullptr;
    int attached = 0;
    if (FAILED(hr = GetBRI(nullptr, &line)) || FAILED(hr = line->GetLineAttached(&attached)))
        return hr;
    // Derived from the attached flag that ReadISDNStatus has just stored. It is set after the
    // interface listing is parsed, so this value is the one that stands.
    m_pInterface->SetInterfaceStatus(attached ? INTERFACE_STATUS_UP : INTERFACE_STATUS_DOWN);
    if (FAILED(hr = line->GetChannel1(&ch1)) || FAILED(hr = line->GetChannel2(&ch2)))
        return hr;
    if (!ch1 || !ch2)
        return E_FAIL;

    // Outside a connection test the calls depend on ready alone. Inside one they also need
    // m_bCallTest; without it the other branch marks the channels as not tested.
    if (ready && (m_bCallTest || !InConnectionTest())) {
        int nodes = 0;
        if (FAILED(hr = m_pInterface->GetNumberOfLayer2Nodes(&nodes)))
            return hr;
        // Dialer numbers count from 1, so 0 means not found. With the ISP node first and the RCN
        // node second they become 1 and 2. If several nodes share a destination type, the last one
        // wins.
        int ispDialer = 0, rcnDialer = 0;
        if (nodes > 1) {
            for (int i = 0; i < nodes; ++i) {
                CLayer2Node* node = nullptr;
                DEST_TYPE dest = DEST_NONE;
                if (FAILED(hr = m_pInterface->GetLayer2Node(i, &node)) || FAILED(hr = node->GetDestinationType(&dest)))
                    return hr;
                if (dest == DEST_ISP)
                    ispDialer = i + 1;
                else if (dest == DEST_RCN)
                    rcnDialer = i + 1;
            }
        }
        // Done after the search above, which needs the real count. From here a connection test
        // makes a single pass, and the route cases that need more than one node cannot apply.
        if (InConnectionTest())
            nodes = 1;
        CString route;
        for (int pass = 0; pass < nodes; ++pass) {
            // Clears the interface between passes, so that the call left up by the previous node
            // does not count as this node's connection.
            if (pass > 0) {
                Exchange(target, clear, kShowReply, false);
                if (WaitOnRequest(request, 10000))
                    return E_ABORT;
            }
            CLayer2Node* node = nullptr;
            int index = pass;
            if (InConnectionTest()) {
                if (FAILED(hr = m_pInterface->GetTestingLayer2Node(&node)))
                    return hr;
                if (!node)
                    return E_FAIL;
                // The pass number is 0 here whatever node was chosen, so the dialer number must
                // come from the node's own position: a node at index 2 is reached through dialer
                // 3.
                if (FAILED(hr = m_pInterface->GetLayer2NodesIndex(node, &index)))
                    return hr;
            } else if (FAILED(hr = m_pInterface->GetLayer2Node(pass, &node)) ||
                       FAILED(hr = m_pInterface->SetTestingLayer2Node(node))) {
                return hr;
            }
            DEST_TYPE dest = DEST_NONE;
            if (FAILED(hr = node->GetDestinationType(&dest)))
                return hr;
            // The ping in DialTestCall follows the default route, so that route has to lead to the
            // dialer under test. For an RCN node, with ISP on dialer 1 and RCN on dialer 2, the
            // route to 2 is added before the route to 1 is removed.
            route.Empty();
            if (InConnectionTest())
                route.Format("configure terminal \r\n|ip route 0.0.0.0 0.0.0.0 dialer %d\r\n|end\r\n", index + 1);
            else if (dest == DEST_RCN && nodes > 1)
                route.Format("configure terminal \r\n|ip route 0.0.0.0 0.0.0.0 dialer %d\r\n|no ip route 0.0.0.0 0.0.0.0 dialer %d\r\n|end\r\n",
                             rcnDialer, ispDialer);
            if (!route.IsEmpty() && FAILED(hr = Exchange(target, route, kShowReply, true)))
                return hr;
            if (FAILED(hr = RunCallTest(request, root, target)))
                return hr;
            // route is emptied again because the text of the first exchange would otherwise be
            // sent a second time when neither case below applies.
            route.Empty();
            if (InConnectionTest())
                route.Format("configure terminal \r\n|no ip route 0.0.0.0 0.0.0.0 dialer %d\r\n|end\r\n", index + 1);
            else if (dest == DEST_RCN && nodes == 2)
                route.Format("configure terminal \r\n|no ip route 0.0.0.0 0.0.0.0 dialer %d\r\n|ip route 0.0.0.0 0.0.0.0 dialer %d\r\n|end\r\n",
                             rcnDialer, ispDialer);
            if (!route.IsEmpty() && FAILED(hr = Exchange(target, route, kShowReply, true)))
                return hr;
            // A pass that leaves both channels unconnected ends the loop, and the remaining nodes
            // are not dialed. The verdict of the failed pass thus stays in the channels.
            if (!EitherConnected(ch1, ch2))
                break;
        }
    } else if (!m_bCallTest && InConnectionTest()) {
        if (FAILED(hr = ch1->SetChannelStatus(CHANNEL_STATUS_NOT_TESTED)) ||
            FAILED(hr = ch2->SetChannelStatus(CHANNEL_STATUS_NOT_TESTED)))
            return hr;
    }
    {
        // The calls may have changed the line, so the attached, switch and SPID values are stored
        // afresh. This reading serves those values; the decision to call has already been made.
        CConnectionLock hold(target);
        if (FAILED(hr = ReadISDNStatus(request, root, target, &ready)))
            return hr;
    }
    Report(MT_QORV_VERIFYING_USER_NAME_PASSWORD, 0);
    // Comes before the connection tests below, so they run with the primary link told to come up
    // again.
    if (!InConnectionTest() && FAILED(hr = RestoreBackup(request, root, target)))
        return hr;

    // Counted anew, since the count in the call block was cut to 1 for a connection test and this
    // loop must reach the chosen node at its real index.
    int nodes = 0;
    if (FAILED(hr = m_pInterface->GetNumberOfLayer2Nodes(&nodes)))
        return hr;
    CLayer2Node* testing = nullptr;
    if (InConnectionTest() && (FAILED(hr = m_pInterface->GetTestingLayer2Node(&testing)) || !testing))
        return FAILED(hr) ? hr : E_FAIL;
    // The condition is checked again before every node, so the tests stop once both channels have
    // dropped, and none runs if no call connected.
    for (int i = 0; i < nodes && EitherConnected(ch1, ch2); ++i) {
        CLayer2Node* node = nullptr;
        if (FAILED(hr = m_pInterface->GetLayer2Node(i, &node)))
            return hr;
        if (testing && node != testing)
            continue;
        CQorvLayer2* made = nullptr;
        if (FAILED(hr = CQorvLayer2Factory::Create(m_dwGroup, node, m_strVersion, &made)))
            return hr;
        // Takes ownership of the generator made for this node, which is destroyed at the end of
        // the round, also when its test fails.
        std::unique_ptr<CQorvLayer2> generator(made);
        if (FAILED(hr = generator->Test(request, root, target)))
            return hr;
    }
    return S_OK;
}

// Stores what the router says about line, switch and SPIDs in the device data, and lowers
// *lineReady when one of them is bad. The caller sets *lineReady to 1 beforehand: with a good line
// and switch it stays 1, and one invalid SPID makes it 0.
HRESULT CQorvBRIInterface::ReadISDNStatus(CAsyncObject* request, CRouterData* root, CCommandTarget* target, int* lineReady)
{
    if (!request || !root || !target || !lineReady)
        return E_POINTER;
    std::string name;
    HRESULT hr = InterfaceName(m_pInterface, &name);
    if (FAILED(hr))
        return hr;
    std::vector<char> reply;
    if (FAILED(hr = Exchange(target, "show isdn status " + name + "\r\n", kShowReply, false, &reply)))
        return hr;
    CBRILine* line = nullptr;
    CSwitch* sw = nullptr;
    SWITCH_TYPE type = SWITCH_UNKNOWN;
    SPID_FLAG flag = SPID_FLAG_NOT_REQUIRED;
    CChannel* channels[2] = {};
    if (FAILED(hr = GetBRI(nullptr, &line)) || FAILED(hr = line->GetSwitch(&sw)) || !sw ||
        FAILED(hr = sw->GetSwitchType(&type)) || FAILED(hr = sw->GetSPIDRequired(&flag)) ||
        FAILED(hr = line->GetChannel1(&channels[0])) || FAILED(hr = line->GetChannel2(&channels[1])))
        return FAILED(hr) ? hr : E_FAIL;
    if (!channels[0] || !channels[1])
        return E_FAIL;
    const IsdnStatusReading status = ReadIsdnStatus(reply.data());
    line->SetLineAttached(status.attached ? 1 : 0);
    if (!status.attached)
        *lineReady = 0;
    sw->SetSwitchValid(status.switchValid ? 1 : 0);
    if (!status.switchValid)
        *lineReady = 0;
    for (int i = 0; i < 2; ++i) {
        // Both statuses are stored even if the first is invalid. Only INVALID blocks the calls;
        // other SPID statuses leave *lineReady as it is.
        channels[i]->SetSPIDStatus(status.spid[i]);
        if (status.spid[i] == SPID_STATUS_INVALID)
            *lineReady = 0;
    }
    // Comes last because it overrides the checks above: on a NET3 switch *lineReady ends as 1
    // whatever the line, switch and SPID readings were.
    if (type == SWITCH_NET3)
        *lineReady = 1;
    return S_OK;
}

// Prepares the router so that RunCallTest can read the reason for a failed call from its log.
// RestoreAfterTest is the counterpart and undoes the dialer lists, the logging, the debugging and
// the time range.
HRESULT CQorvBRIInterface::PrepareTestLogging(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    // IP may bring up a link that only carries IPX, for the test call
    HRESULT hr = EachIpxOnlyDialer(m_pInterface, target,
                                   "configure terminal\r\n|dialer-list %d protocol ip permit\r\n|end\r\n", true);
    if (FAILED(hr))
        return hr;
    // what the router holds is kept before it changes; a put-back still to do from an earlier
    // test is what the router held before that test
    CCurrentConnection* cc = nullptr;
    if (FAILED(hr = root->GetCurrentConnection(&cc)) || !cc)
        return FAILED(hr) ? hr : E_FAIL;
    std::string putBack;
    if (FAILED(hr = cc->GetTestPutBack(&putBack)))
        return hr;
    // Empty means nothing is owed to the router, since RestoreAfterTest empties the string after
    // its commands have gone out. Reading the configuration again while something is owed would
    // record the test's own logging as the router's.
    if (putBack.empty()) {
        std::string listing;
        {
            CConnectionLock hold(target);
            if (FAILED(hr = target->SendWhole("show running-config\r\n", listing)))
                return hr;
        }
        if (FAILED(hr = cc->SetTestPutBack(LoggingPutBack(listing))))
            return hr;
    }
    // Debug output is kept off the console and goes to the router's buffer, where show logging
    // finds it. The buffer is cleared last, so the verdict is not taken from entries older than
    // this test. A failure here ends the preparation.
    if (FAILED(hr = Exchange(target, "configure terminal\r\n|no logging console\r\n|logging buffered 8192\r\n|end\r\n",
                             kConfigReply, true)) ||
        FAILED(hr = Exchange(target, "clear logging\r\n\r\n", kConfigReply, false)))
        return hr;
    // The result is ignored: without these debug lines the calls can still be placed, and a log
    // that names no cause gives the plain CALL_FAILED verdict.
    Exchange(target, "debug isdn events\r\n|debug isdn q931\r\n|debug ppp authentication\r\n|debug ppp negotiation\r\n",
             kConfigReply, true);
    if (HasService(root, SERVICE_TIMERANGEACCLIST)) {
        // One lock spans both exchanges, because the first leaves the router in configuration mode
        // and the second depends on it. The range is opened to the whole day so that the hour of
        // the test does not decide whether a call is allowed.
        CConnectionLock hold(target);
        Exchange(target, "configure terminal\r\n|no time-range TIME\r\n", kConfigReply, true);
        Exchange(target, "time-range TIME\r\n|periodic daily 00:00 to 23:59\r\n|end\r\n", kConfigReply, true);
    }
    return S_OK;
}

// Dials up to twice and stops at the first attempt that connects a channel. After two failures the
// router's log supplies the verdict. S_OK says that the test ran to its end; whether the call
// succeeded is in the channel statuses.
HRESULT CQorvBRIInterface::RunCallTest(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    CString name;
    HRESULT hr;
    if (FAILED(hr = BRIName(&name)))
        return hr;
    if (WaitOnRequest(request, 5000))
        return E_ABORT;
    CBRILine* line = nullptr;
    CChannel* channels[2] = {};
    // Finds the two channels and updates both from the router's dialer listings. The channel
    // pointers are kept in the outer array, where the code after the call uses them.
    auto readChannels = [&]() -> HRESULT {
        HRESULT rc;
        if (FAILED(rc = GetBRI(nullptr, &line)) || FAILED(rc = line->GetChannel1(&channels[0])) ||
            FAILED(rc = line->GetChannel2(&channels[1])))
            return rc;
        if (!channels[0] || !channels[1])
            return E_FAIL;
        // Channels are named from 1 but stored from 0, so the listing for channel 2 updates
        // channels[1].
        for (int ch = 1; ch <= 2; ++ch) {
            std::vector<char> reply;
            if (FAILED(rc = Exchange(target, "show dialer interface " + ChannelName(name, ch) + "\r\n", kShowReply, false,
                                     &reply)))
                return rc;
            UpdateChannelStatus(reply.data(), channels[ch - 1]);
        }
        return S_OK;
    };
    // a call that could not be placed is a failed call; the log has nothing to say about it
    auto notPlaced = [&]() -> HRESULT {
        // Looks the channels up itself, because after a first dial that was not placed
        // readChannels has not run and the pointers are still null.
        HRESULT rc;
        if (FAILED(rc = GetBRI(nullptr, &line)) || FAILED(rc = line->GetChannel1(&channels[0])) ||
            FAILED(rc = line->GetChannel2(&channels[1])) || !channels[0] || !channels[1])
            return FAILED(rc) ? rc : E_FAIL;
        channels[0]->SetChannelStatus(CHANNEL_STATUS_CALL_FAILED);
        channels[1]->SetChannelStatus(CHANNEL_STATUS_CALL_FAILED);
        return S_OK;
    };

    if (FAILED(hr = DialTestCall(request, root, target)))
        return hr;
    // S_FALSE passes the FAILED check above, so it needs this test of its own. Without it the code
    // would wait and read a log for a call that was not placed.
    if (hr == S_FALSE)
        return notPlaced();
    // The call needs time to be set up before the channels are read. The second attempt waits half
    // as long, 10000 instead of 20000.
    if (WaitOnRequest(request, 20000))
        return E_ABORT;
    if (FAILED(hr = readChannels()))
        return hr;
    if (EitherConnected(channels[0], channels[1]))
        return S_OK;
    if (FAILED(hr = DialTestCall(request, root, target)))
        return hr;
    if (hr == S_FALSE)
        return notPlaced();
    if (WaitOnRequest(request, 10000))
        return E_ABORT;
    if (FAILED(hr = readChannels()))
        return hr;
    if (EitherConnected(channels[0], channels[1]))
        return S_OK;

    std::string log;
    {
        CConnectionLock hold(target);
        // The prompt is narrowed to # for the log and set to ># again before the result is
        // checked, so a failed read does not leave the narrow prompt behind.
        target->SetPrompt("#");
        hr = target->SendWhole("show logging\r\n", log);
        target->SetPrompt(">#");
    }
    if (FAILED(hr))
        return hr;
    // No call connected: the log names why, else the call simply failed.
    CHANNEL_STATUS verdict = ReadCallVerdict(log.c_str());
    if (verdict == CHANNEL_STATUS_UNKNOWN)
        verdict = CHANNEL_STATUS_CALL_FAILED;
    // The log gives a single verdict, so both channels get it, in place of what readChannels
    // stored.
    channels[0]->SetChannelStatus(verdict);
    channels[1]->SetChannelStatus(verdict);
    return S_OK;
}

// Makes the router dial by pinging an address that its route sends to the dialer. Whether the ping
// was answered is not judged here; RunCallTest looks at the channels instead. S_FALSE means that
// the router reported something as not running and no call was placed.
HRESULT CQorvBRIInterface::DialTestCall(CAsyncObject*, CRouterData*, CCommandTarget* target)
{
    if (!target)
        return E_POINTER;
    const std::string address = CQorvSettings::ISDNCallAddress();
    // The address becomes part of a command line, so it is checked before the text is built, and a
    // bad one stops the test before a ping is sent.
    if (FAILED(CheckCommandArgument(address.c_str())))
        return E_INVALIDARG;
    const std::string ping = "ping " + address + "\r\n";
    char reply[kConfigReply] = "";
    HRESULT hr;
    {
        CConnectionLock hold(target);
        DWORD old = 0;
        // A ping that must first bring up a call can take long to answer, hence the longer
        // timeout. The old value is set again under the same lock and before the result is
        // checked, so a failed ping does not leave the long one in force.
        if (FAILED(hr = target->SetTimeout(30000, &old)))
            return hr;
        hr = target->Send(ping.c_str(), reply, sizeof reply);
        target->SetTimeout(old, nullptr);
    }
    if (FAILED(hr))
        return hr;
    // IP does not run: no address to send from, and none is made up here
    return std::strstr(reply, "not running") ? S_FALSE : S_OK;
}

// Searches the other WAN interfaces for the first connection that names this interface as its
// backup. S_FALSE means there is none, and then the outputs are left as they were, so callers must
// compare with S_OK and not use FAILED.
HRESULT CQorvBRIInterface::FindPrimary(CRouterData* root, std::string* name, int* index, CLayer2Node** found, bool* frameRelay)
{
    int wans = 0;
    HRESULT hr = root->get_NumberOfWANInterfaces(&wans);
    if (FAILED(hr))
        return hr;
    for (int w = 0; w < wans; ++w) {
        CInterface* itf = nullptr;
        int nodes = 0;
        if (FAILED(hr = root->GetWANInterface(w, &itf)))
            return hr;
        if (!itf || itf == m_pInterface)
            continue;
        if (FAILED(hr = itf->GetNumberOfLayer2Nodes(&nodes)))
            return hr;
        for (int i = 0; i < nodes; ++i) {
            CLayer2Node* node = nullptr;
            CInterface* backup = nullptr;
            if (FAILED(hr = itf->GetLayer2Node(i, &node)) || FAILED(hr = node->GetBackupInterface(&backup)))
                return hr;
            if (backup != m_pInterface)
                continue;
            LAYER_2_TYPE type = LAYER_2_UNKNOWN;
            if (FAILED(hr = node->GetType(&type)) || FAILED(hr = InterfaceName(itf, name)))
                return hr;
            *index = i;
            *found = node;
            *frameRelay = type == LAYER_2_FRAME_RELAY;
            return S_OK;
        }
    }
    return S_FALSE;
}

// Takes the backup setting off the primary link and shuts that link, so that the test runs on this
// interface alone. With no primary it sends nothing and returns S_FALSE.
HRESULT CQorvBRIInterface::RemoveBackup(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    std::string primary;
    int index = 0, number = 0;
    CLayer2Node* node = nullptr;
    bool frameRelay = false;
    HRESULT hr = FindPrimary(root, &primary, &index, &node, &frameRelay);
    if (hr != S_OK)
        return hr;
    if (FAILED(hr = m_pInterface->GetInterfaceNumber(&number)))
        return hr;
    CString text, piece;
    // On frame relay the setting belongs to the connection's subinterface: index 1 gives the
    // primary's name followed by .2. The shutdown goes to the main interface, which is why the
    // text below selects it again.
    if (frameRelay)
        text.Format("configure terminal \r\n|interface %s.%d\r\n|", primary.c_str(), index + 1);
    else
        text.Format("configure terminal \r\n|interface %s\r\n|", primary.c_str());
    // The dialer number is the interface number plus 1, so interface 0 is dialer 1. RestoreBackup
    // must use the same sum to name the same dialer.
    piece.Format(" no backup interface dialer %d\r\n|interface %s \r\n|shutdown\r\n|end\r\n", number + 1,
                 primary.c_str());
    text += piece;
    // from here the primary link may be down: it is put back at the end of the test in any case
    m_bBackupRemoved = 1;
    if (FAILED(hr = Exchange(target, text, kConfigReply, true)))
        return hr;
    // A shutdown noticed here comes after the link was shut; m_bBackupRemoved is already set, so
    // RestoreAfterTest still puts the link back.
    return request->IsShutdown(0) ? E_ABORT : S_OK;
}

// Reverses RemoveBackup: sets the delays and the backup dialer on the primary connection, then
// brings the main interface up. Test calls it on the normal path, RestoreAfterTest when the flag
// shows that it is still to do.
HRESULT CQorvBRIInterface::RestoreBackup(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    std::string primary;
    int index = 0, number = 0, up = -1, down = -1;
    CLayer2Node* node = nullptr;
    bool frameRelay = false;
    HRESULT hr = FindPrimary(root, &primary, &index, &node, &frameRelay);
    if (hr != S_OK)
        return hr;
    if (FAILED(hr = m_pInterface->GetInterfaceNumber(&number)) || FAILED(hr = node->GetDelayBackupUp(&up)) ||
        FAILED(hr = node->GetDelayBackupDown(&down)))
        return hr;
    CString text, piece;
    if (frameRelay)
        text.Format(" configure terminal \r\n|interface %s.%d\r\n|", primary.c_str(), index + 1);
    else
        text.Format(" configure terminal \r\n|interface %s\r\n|", primary.c_str());
    // A negative delay means not set. Delays 5 and 10 give "backup delay 5 10", and 5 with -1
    // gives "backup delay 5". Without an up delay piece stays empty and no delay command is added.
    if (up >= 0 && down >= 0)
        piece.Format(" backup delay %d %d\r\n|", up, down);
    else if (up >= 0)
        piece.Format(" backup delay %d\r\n|", up);
    text += piece;
    piece.Format(" backup interface dialer %d\r\n|interface %s \r\n|no shutdown\r\n|end\r\n", number + 1,
                 primary.c_str());
    text += piece;
    if (FAILED(hr = Exchange(target, text, kConfigReply, true)))
        return hr;
    // Cleared after the exchange has succeeded, so that a failed one is tried again by
    // RestoreAfterTest.
    m_bBackupRemoved = 0;
    // Gives the primary link time to come up. The result is not needed: the commands are already
    // out, and a shutdown merely cuts the wait short.
    WaitOnRequest(request, 20000);
    return S_OK;
}

// Undoes PrepareTestLogging and, if still needed, RemoveBackup. An error returns at once and
// leaves the later steps undone; the kept logging text and m_bBackupRemoved still record what is
// owed, so a later call can finish those two.
HRESULT CQorvBRIInterface::RestoreAfterTest(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    HRESULT hr = EachIpxOnlyDialer(m_pInterface, target, "no dialer-list %d protocol ip permit\r\n", false);
    if (FAILED(hr))
        return hr;
    char reply[kConfigReply] = "";
    // the logging the router held before the test, exactly (kept until it went out)
    CCurrentConnection* cc = nullptr;
    std::string putBack;
    if (FAILED(hr = root->GetCurrentConnection(&cc)) || !cc || FAILED(hr = cc->GetTestPutBack(&putBack)))
        return FAILED(hr) ? hr : E_FAIL;
    if (FAILED(hr = target->MultiSend((LoggingPutBackCommands(putBack) + "end\r\n").c_str(), reply, sizeof reply)))
        return hr;
    // Emptied after the send succeeded. Done earlier, a failed send would lose the router's own
    // settings, and the next test would save the test's logging in their place.
    cc->SetTestPutBack("");
    if (FAILED(hr = target->Send("undebug all\r\n", reply, sizeof reply)))
        return hr;
    // a test that ended early has left the primary link shut
    if (m_bBackupRemoved && FAILED(hr = RestoreBackup(request, root, target)))
        return hr;
    if (!HasService(root, SERVICE_TIMERANGEACCLIST))
        return S_OK;
    CKVTSettings* settings = nullptr;
    char start[512] = "", end[512] = "";
    if (FAILED(hr = root->GetKVTSettings(&settings)) || !settings || FAILED(hr = settings->GetStartTime(start, sizeof start)) ||
        FAILED(hr = settings->GetEndTime(end, sizeof end)))
        return FAILED(hr) ? hr : E_FAIL;
    // Both times go into a command line below, so they are checked before configuration mode is
    // entered.
    if (FAILED(CheckTimeArgument(start)) || FAILED(CheckTimeArgument(end)))
        return E_INVALIDARG;
    DWORD device = 0;
    if (FAILED(hr = target->GetDeviceType(&device)))
        return hr;
    // Held to the end of the method, because configuration mode is entered in one exchange and
    // left in a later one; another user of the connection must not get in between.
    CConnectionLock hold(target);
    Exchange(target, "\r\nconfigure terminal\r\n", kConfigReply, false);
    // The removal is sent to devices of type ROUTER alone, and there a failure ends the method.
    // The exchanges around it ignore their results.
    if (device == DEVICE_TYPE_ROUTER && FAILED(hr = Exchange(target, "no time-range TIME\r\n\r\n", kConfigReply, false)))
        return hr;
    CString text;
    text.Format("time-range TIME\r\n|periodic daily %s to %s\r\n|end\r\n", start, end);
    Exchange(target, text, kConfigReply, true);
    // Setting the clock is not a configuration command, so it has to follow the end that closes
    // the time range above.
    Exchange(target, CTime::GetCurrentTime().Format("\r\nclock set %H:%M:%S %d %B %Y\r\n\r\n"), kConfigReply, false);
    return S_OK;
}
