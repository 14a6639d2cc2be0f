// The basic-rate interface kept current: its status and counters, the channels with their call
// records, the monitor's connect and disconnect wishes, and the router's detection of the line's
// switch type and SPIDs.
#include "Cmdengine/QorvBRIInterface.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvBRIValues.h"
#include "Cmdengine/QorvISDNText.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvSettings.h"
#include "Cmdengine/RequestWait.h"
#include "Devstore/BRIInterface.h"
#include "Devstore/CallDetail.h"
#include "Devstore/CallList.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/Time.h"

#include <cstring>
#include <string>
#include <vector>

using namespace cmdengine;

namespace {

constexpr DWORD kConfigReply = 1024;
constexpr DWORD kShowReply = 4096;
// "isdn autodetect" is tried again this often while the router says the line is not active.
constexpr int kDetectRetries = 4;

} // namespace

// Channels count from 1 here, while KeepCurrent's arrays count from 0, hence its ch + 1: "bri 0"
// and channel 2 give "bri 0:2".
std::string CQorvBRIInterface::ChannelName(const CString& name, int channel)
{
    return name.Str() + ":" + std::to_string(channel);
}

// On a failure *state is not written, so callers must look at the result before the value.
HRESULT CQorvBRIInterface::GetAutoDetectState(AUTO_DETECT* state)
{
    CBRILine* line = nullptr;
    const HRESULT hr = GetBRI(nullptr, &line);
    return FAILED(hr) ? hr : line->GetAutoDetect(*state);
}

// ON counts as well as RUNNING, so KeepCurrent turns to CheckAutoDetect in either state. *on is
// written only on success.
HRESULT CQorvBRIInterface::IsAutoDetectOn(int* on)
{
    if (!on)
        return E_POINTER;
    AUTO_DETECT state = AUTO_DETECT_UNKNOWN;
    const HRESULT hr = GetAutoDetectState(&state);
    if (FAILED(hr))
        return hr;
    *on = state == AUTO_DETECT_ON || state == AUTO_DETECT_RUNNING;
    return S_OK;
}

HRESULT CQorvBRIInterface::IsAutoDetectStopRequested(int* stop)
{
    if (!stop)
        return E_POINTER;
    AUTO_DETECT state = AUTO_DETECT_UNKNOWN;
    const HRESULT hr = GetAutoDetectState(&state);
    if (FAILED(hr))
        return hr;
    *stop = state == AUTO_DETECT_STOP;
    return S_OK;
}

// Works in a fixed order: a detection first, then line state, interface counters, the wishes, and
// last the channels, so that their status is read after the commands that may change it. The first
// failing step ends the refresh and its result is returned.
HRESULT CQorvBRIInterface::KeepCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target || !root)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    int on = 0, stop = 0;
    // A detection state that cannot be read counts as no detection, and the ordinary refresh goes
    // on.
    if (SUCCEEDED(IsAutoDetectOn(&on)) && on)
        return CheckAutoDetect(request, root, target);
    // While a stop is wished nothing is sent. The state stays AUTO_DETECT_STOP until
    // StopAutoDetect sets it to OFF.
    if (SUCCEEDED(IsAutoDetectStopRequested(&stop)) && stop)
        return S_OK;
    // A line state not read (refused, unanswered) is not taken for a line gone down.
    int ready = 1;
    HRESULT hr = ReadISDNStatus(request, root, target, &ready);
    if (FAILED(hr))
        return hr;

    CString name;
    {
        CConnectionLock hold(target);
        // Asked again because the request may have been shut down while this thread waited for the
        // connection.
        if (request->IsShutdown(0))
            return E_ABORT;
        if (FAILED(hr = BRIName(&name)))
            return hr;
        const std::string show = "show interface " + ChannelName(name, 1) + "\r\n|show interface " +
                                  ChannelName(name, 2) + "\r\n";
        hr = ParseInterfaceStatus(request, root, target, show.c_str(), 2, 0);
        // S_FALSE ends the refresh too: only a plain S_OK goes on to the interface status and the
        // channels.
        if (hr != S_OK)
            return hr;
    }
    CBRILine* line = nullptr;
    int attached = 0;
    if (FAILED(hr = GetBRI(nullptr, &line)) || FAILED(hr = line->GetLineAttached(&attached)))
        return hr;
    // Up or down follows the line's attached flag from the model, not the "show interface" reply.
    m_pInterface->SetInterfaceStatus(attached ? INTERFACE_STATUS_UP : INTERFACE_STATUS_DOWN);

    CChannel* channels[2] = {};
    if (FAILED(hr = line->GetChannel1(&channels[0])) || FAILED(hr = line->GetChannel2(&channels[1])))
        return hr;
    if (!channels[0] || !channels[1])
        return E_FAIL;
    // every wish is carried out: the disconnections, then a call for each connection wish
    std::vector<std::string> commands;
    // Disconnections are gathered in a loop of their own, ahead of all calls, so a channel with
    // both wishes is cleared first and then dialed. With channel 1 to disconnect and channel 2 to
    // connect, the commands are "clear interface bri 0:1" and then the ping.
    for (int ch = 0; ch < 2; ++ch) {
        int wish = 0;
        if (FAILED(hr = channels[ch]->GetDesireDisconnectChannel(&wish)))
            return hr;
        if (wish) {
            // The wish is taken back before its command is sent, so the next refresh does not
            // carry it out a second time.
            channels[ch]->SetDesireDisconnectChannel(0);
            commands.push_back("clear interface " + ChannelName(name, ch + 1) + "\r\n");
        }
    }
    for (int ch = 0; ch < 2; ++ch) {
        int wish = 0;
        if (FAILED(hr = channels[ch]->GetDesireConnectChannel(&wish)))
            return hr;
        if (wish) {
            channels[ch]->SetDesireConnectChannel(0);
            const std::string address = CQorvSettings::ISDNCallAddress();
            if (FAILED(hr = CheckCommandArgument(address.c_str())))
                return hr;
            // The call is placed by traffic: the ping makes the router dial. It names no channel,
            // so two connection wishes send the same command twice.
            commands.push_back("ping " + address + "\r\n");
        }
    }
    for (const auto& command : commands)
        if (FAILED(hr = Exchange(target, command, kShowReply, false)))
            return hr;
    for (int ch = 0; ch < 2; ++ch) {
        std::vector<char> reply;
        if (FAILED(hr = Exchange(target, "show dialer interface " + ChannelName(name, ch + 1) + "\r\n", kShowReply,
                                 false, &reply)))
            return hr;
        UpdateChannelStatus(reply.data(), channels[ch]);
    }
    return S_OK;
}

// Works on changes: the status stored by the previous reading is compared with the new one, so
// repeated readings of a connected channel add no calls. For the readings idle, connected,
// connected, idle, the second starts a record, the third does nothing and the fourth ends it. A
// reply with none of the three states leaves status and calls as they were.
HRESULT CQorvBRIInterface::UpdateChannelStatus(const char* showDialerReply, CChannel* channel)
{
    if (!showDialerReply || !channel)
        return E_POINTER;
    CCallList* calls = nullptr;
    CHANNEL_STATUS before = CHANNEL_STATUS_UNKNOWN;
    HRESULT hr;
    // The old status must be read before any SetChannelStatus below, since it decides whether a
    // call starts or ends.
    if (FAILED(hr = channel->GetCallList(&calls)) || FAILED(hr = channel->GetChannelStatus(&before)))
        return hr;
    if (!calls)
        return E_FAIL;
    const DialerReading state = ReadDialerState(showDialerReply);
    // Ends the last call in the list, the one at count - 1: with three calls that is index 2.
    auto endCall = [&]() -> HRESULT {
        int count = 0;
        CCallDetail* call = nullptr;
        HRESULT rc;
        if (FAILED(rc = calls->GetNumberOfCalls(&count)) || FAILED(rc = calls->GetCall(count - 1, &call)))
            return rc;
        return call ? call->SetEnd(CTime::GetCurrentTime()) : E_FAIL;
    };
    if (state.connected) {
        if (FAILED(hr = channel->SetChannelStatus(CHANNEL_STATUS_CONNECTED)))
            return hr;
        if (before != CHANNEL_STATUS_CONNECTED) {
            CCallDetail* call = nullptr;
            if (FAILED(hr = calls->AddCall(&call, 1)))
                return hr;
            // A null call gives E_FAIL, because hr still holds AddCall's success at that point;
            // otherwise SetStart's own failure is returned.
            if (!call || FAILED(hr = call->SetStart(CTime::GetCurrentTime())))
                return call ? hr : E_FAIL;
        }
    }
    if (state.idle) {
        if (FAILED(hr = channel->SetChannelStatus(CHANNEL_STATUS_IDLE)))
            return hr;
        if (before == CHANNEL_STATUS_CONNECTED && FAILED(hr = endCall()))
            return hr;
    }
    if (state.physicalUp) {
        if (FAILED(hr = channel->SetChannelStatus(CHANNEL_STATUS_PHYSICAL_UP)))
            return hr;
        if (before == CHANNEL_STATUS_CONNECTED && FAILED(hr = endCall()))
            return hr;
    }
    return S_OK;
}

// Brings the interface up with a provisional switch type, enters the directory numbers as SPIDs
// and starts the router's detection, then notes RUNNING or FAILED in the line. It does not wait
// for the detection's result: KeepCurrent follows that through CheckAutoDetect.
HRESULT CQorvBRIInterface::StartAutoDetect(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target || !root)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    CString name;
    CBRILine* line = nullptr;
    HRESULT hr;
    if (FAILED(hr = BRIName(&name)) || FAILED(hr = GetBRI(nullptr, &line)))
        return hr;
    bool running = false;
    {
        // Held across the waits too, so that the interface mode entered by the first command still
        // applies to the later ones. With all four retries the waits add up to 15000 + (15000 +
        // 7500) + 3 * (7500 + 7500) = 82500.
        CConnectionLock hold(target);
        hr = [&]() -> HRESULT {
            HRESULT rc;
            std::vector<char> reply;
            if (FAILED(rc = Exchange(target, "interface " + name.Str() + "\r\n| isdn switch-type basic-ni\r\n| no shutdown\r\n",
                                     kConfigReply, true)))
                return rc;
            // The interface was only just enabled and needs time before the detection can start. A
            // true result means that the request is ending.
            if (WaitOnRequest(request, 15000))
                return E_ABORT;
            CChannel* ch1 = nullptr;
            CChannel* ch2 = nullptr;
            char first[1024] = "", second[1024] = "";
            if (FAILED(rc = line->GetChannel1(&ch1)) || FAILED(rc = line->GetChannel2(&ch2)) || !ch1 || !ch2 ||
                FAILED(rc = ch1->GetLDN(first, sizeof first, 1)))
                return FAILED(rc) ? rc : E_FAIL;
            if (!*first)
                return S_OK;   // no directory number to detect with: the state stays as it is
            if (FAILED(rc = ch2->GetLDN(second, sizeof second, 1)))
                return rc;
            // Both numbers become part of configuration commands, so they are checked before
            // either is sent.
            if (!IsNumberArgument(first) || !IsNumberArgument(second))
                return E_INVALIDARG;
            std::string text = std::string(" isdn spid1 0 ") + first + "\r\n|";
            // Without a second number, any spid2 left on the router is removed, so that it takes
            // no part in the detection.
            text += *second ? std::string(" isdn spid2 0 ") + second + "\r\n|" : std::string(" no isdn spid2\r\n|");
            text += " no isdn twait-disable\r\n| isdn autodetect\r\n";
            if (FAILED(rc = Exchange(target, text, kConfigReply, true, &reply)))
                return rc;
            // Each round takes the command back, waits and enters it again. The reply is replaced
            // at the end of the round, and the loop tests that new one; with the first attempt the
            // command is entered at most five times.
            for (int retry = 0; retry < kDetectRetries && std::strstr(reply.data(), "Interface is not Active"); ++retry) {
                if (WaitOnRequest(request, retry == 0 ? 15000 : 7500))
                    return E_ABORT;
                if (FAILED(rc = Exchange(target, " no isdn autodetect\r\n|", kConfigReply, true)))
                    return rc;
                if (WaitOnRequest(request, 7500))
                    return E_ABORT;
                if (FAILED(rc = Exchange(target, " isdn autodetect\r\n", kConfigReply, true, &reply)))
                    return rc;
            }
            running = !std::strstr(reply.data(), "Interface is not Active");
            // When the line never became active, the detection and the provisional switch type are
            // taken off the interface again. The SPIDs stay.
            if (!running &&
                FAILED(rc = Exchange(target, " no isdn autodetect\r\n| no isdn switch-type\r\n", kConfigReply, true)))
                return rc;
            if (request->IsShutdown(0)) {
                running = false;
                return E_ABORT;
            }
            return line->SetAutoDetect(running ? AUTO_DETECT_RUNNING : AUTO_DETECT_FAILED);
        }();
    }
    // Covers a SetAutoDetect that failed after the router had started: the message below must not
    // announce a detection that the model does not hold.
    if (FAILED(hr))
        running = false;
    // Sent on failures and aborts inside the block as well, and only after the connection has been
    // released.
    Report(running ? MT_QORV_BRI_INTERFACE_AUTO_DETECTING : MT_QORV_BRI_INTERFACE_AUTO_DETECTED,
           reinterpret_cast<LPARAM>(m_pInterface));
    return hr;
}

HRESULT CQorvBRIInterface::StopAutoDetect(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target || !root)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    CString name;
    CBRILine* line = nullptr;
    HRESULT hr;
    if (FAILED(hr = BRIName(&name)) || FAILED(hr = GetBRI(nullptr, &line)))
        return hr;
    {
        CConnectionLock hold(target);
        hr = Exchange(target, "interface " + name.Str() + "\r\n| no isdn autodetect\r\n| no isdn switch-type\r\n",
                      kConfigReply, true);
        // Set even when the router did not take the commands; otherwise the stop wish would remain
        // and KeepCurrent would go on returning early. The router's error still takes precedence
        // in the result.
        const HRESULT set = line->SetAutoDetect(AUTO_DETECT_OFF);
        if (SUCCEEDED(hr))
            hr = set;
    }
    Report(MT_QORV_BRI_INTERFACE_AUTO_DETECTED, reinterpret_cast<LPARAM>(m_pInterface));
    return hr;
}

HRESULT CQorvBRIInterface::CheckAutoDetect(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target || !root)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    CBRILine* line = nullptr;
    int number = 0;
    HRESULT hr;
    if (FAILED(hr = GetBRI(nullptr, &line)) || FAILED(hr = m_pInterface->GetInterfaceNumber(&number)))
        return hr;
    CConnectionLock hold(target);
    if (request->IsShutdown(0))
        return E_ABORT;
    // read whole: a cut listing may lack the interface's block
    std::string reply;
    if (FAILED(hr = target->SendWhole("show running-config\r\n", reply)))
        return hr;
    std::string_view section;
    // Without the interface's block nothing can be said about the detection: the state stays, and
    // the next refresh looks again.
    if (!FindBRISection(reply.c_str(), number, &section))
        return E_FAIL;
    if (AutoDetectRunning(section))
        return S_OK;
    return ReadAutoDetectResult(reply.c_str());
}

// Takes over all or nothing: switch type and both SPIDs are stored only when the detection is
// done, both SPIDs are usable and the model objects exist. Otherwise the line is marked FAILED and
// the stored values stay. When no switch type is found, the state is not touched.
HRESULT CQorvBRIInterface::ReadAutoDetectResult(const char* runningConfig)
{
    if (!runningConfig)
        return E_POINTER;
    CBRILine* line = nullptr;
    int number = 0;
    HRESULT hr;
    if (FAILED(hr = GetBRI(nullptr, &line)) || FAILED(hr = m_pInterface->GetInterfaceNumber(&number)))
        return hr;
    const AutoDetectReading found = ReadAutoDetect(runningConfig, number);
    if (found.switchFound) {
        // the router's SPIDs go into later commands: they must be SPIDs
        auto usable = [](const std::string& spid) { return spid.empty() || CChannel::ValidateSpid(spid.c_str()) == S_OK; };
        CSwitch* sw = nullptr;
        CChannel* ch1 = nullptr;
        CChannel* ch2 = nullptr;
        const bool model = SUCCEEDED(line->GetSwitch(&sw)) && sw && SUCCEEDED(line->GetChannel1(&ch1)) && ch1 &&
                           SUCCEEDED(line->GetChannel2(&ch2)) && ch2;
        // An empty SPID passes as usable: a valid first and an empty second one give DONE, with
        // channel 2's SPID set to empty.
        if (found.done && usable(found.spid1) && usable(found.spid2) && model) {
            line->SetAutoDetect(AUTO_DETECT_DONE);
            sw->SetSwitchType(found.switchType);
            ch1->SetSPID(found.spid1.c_str());
            ch2->SetSPID(found.spid2.c_str());
        } else {
            line->SetAutoDetect(AUTO_DETECT_FAILED);
        }
    }
    Report(MT_QORV_BRI_INTERFACE_AUTO_DETECTED, reinterpret_cast<LPARAM>(m_pInterface));
    return S_OK;
}
