/*
 * Writes the configuration of a serial-type interface and reads its status back, for whichever
 * generator passes itself in. Configuring checks the interface against its kind, builds one block
 * of text, sends it, then walks the layer 2 nodes and calls the generator back for connections and
 * services. Testing and refreshing both turn the interface's numbers into a show command and give
 * it to the generator's ParseInterfaceStatus. Sends made here happen while a CConnectionLock on
 * the target is held.
 */
#include "Cmdengine/QorvSerialLink.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/QorvInterface.h"
#include "Cmdengine/QorvParser.h"
#include "Devstore/CSUDSUInterface.h"
#include "Devstore/E1Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/PPPNode.h"
#include "Devstore/T1Interface.h"
#include "Parcelo/AsyncObject.h"
#include "Parcelo/MessageTarget.h"

#include <memory>
#include <string_view>

namespace cmdengine {

namespace {

constexpr DWORD kConfigReply = 1024;

// A slot of -1 means the interface has none and passes; a lower slot or a negative number gives
// E_INVALIDARG. A getter's failure code is returned unchanged.
HRESULT ReadNumbering(CInterface* itf, int* number, int* slot)
{
    HRESULT hr;
    if (FAILED(hr = itf->GetInterfaceNumber(number)) || FAILED(hr = itf->GetSlotNumber(slot)))
        return hr;
    return *number >= 0 && *slot >= -1 ? S_OK : E_INVALIDARG;
}

// "<kind>N" or "<kind>N/S" (kind with its blank, "serial ").
CString Name(const char* kind, int number, int slot)
{
    // The number comes before the slash: number 0 with slot 1 gives "serial 0/1", and number 0
    // with slot -1 gives "serial 0".
    CString name;
    if (slot >= 0)
        name.Format("%s%d/%d", kind, number, slot);
    else
        name.Format("%s%d", kind, number);
    return name;
}

// "show interface <kind>N[/S]" of the generator's interface.
HRESULT ShowCommand(const CQorvInterface& generator, const char* kind, CString* show)
{
    CInterface* itf = generator.GetInterface();
    if (!itf)
        return E_POINTER;
    int number = 0, slot = -1;
    const HRESULT hr = ReadNumbering(itf, &number, &slot);
    if (FAILED(hr))
        return hr;
    *show = "show interface " + Name(kind, number, slot) + "\r\n";
    return S_OK;
}

// A failed lookup and an absent node look the same to the caller: both give null.
CLayer2Node* NodeOfType(CInterface* itf, LAYER_2_TYPE type)
{
    CLayer2Node* node = nullptr;
    return SUCCEEDED(itf->GetLayer2Node(&node, type, nullptr)) ? node : nullptr;
}

// The switch-type text of a T1 or E1 line; the line's other values are read as well.
HRESULT LineSwitchText(CInterface* itf, SerialKind kind, CString& text)
{
    CT1E1Line* line = nullptr;
    // The cast results are used without a null check, so the caller must already have matched the
    // interface's class to kind, as ConfigureSerialLink does.
    HRESULT hr = kind == SerialKind::T1 ? dynamic_cast<CT1Interface*>(itf)->GetT1Line(&line)
                                        : dynamic_cast<CE1Interface*>(itf)->GetE1Line(&line);
    if (FAILED(hr))
        return hr;
    if (!line)
        return E_FAIL;
    CSwitch* sw = nullptr;
    T1E1_FRAMING_TYPE framing = 0;
    LINE_CODE code = 0;
    CLOCK_SOURCE clock = CLOCK_SOURCE_UNKNOWN;
    int first = 0, last = 0;
    // Only the switch ends up in the text, yet a failure of any of these reads stops the
    // configuration before the first send.
    if (FAILED(hr = line->GetSwitch(&sw)) || FAILED(hr = line->GetFraming(&framing)) ||
        FAILED(hr = line->GetLineCode(&code)) || FAILED(hr = line->GetClockSource(&clock)) ||
        FAILED(hr = line->GetTimeSlotStart(&first)) || FAILED(hr = line->GetTimeSlotEnd(&last)))
        return hr;
    text = CQorvInterface::GetSwitchTypeText(sw);
    return S_OK;
}

} // namespace

HRESULT ConfigureSerialLink(CQorvInterface& generator, SerialKind kind, const char* source, DWORD message,
                            CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    CInterface* itf = generator.GetInterface();
    if (!itf)
        return E_POINTER;
    // An interface whose class does not fit the kind stops here; the later casts to the T1, E1 and
    // CSU/DSU classes rely on this.
    if ((kind == SerialKind::T1 && !dynamic_cast<CT1Interface*>(itf)) ||
        (kind == SerialKind::E1 && !dynamic_cast<CE1Interface*>(itf)) ||
        (kind == SerialKind::CSUDSU && !dynamic_cast<CCSUDSUInterface*>(itf)))
        return E_FAIL;
    int number = 0, slot = -1, nodes = 0;
    HRESULT hr;
    if (FAILED(hr = ReadNumbering(itf, &number, &slot)) || FAILED(hr = itf->GetNumberOfLayer2Nodes(&nodes)))
        return hr;
    // the plain serial interface holds the lock from here, the others from their first send
    std::unique_ptr<CConnectionLock> hold;
    if (kind == SerialKind::Serial)
        hold = std::make_unique<CConnectionLock>(target);

    CString text;
    if (kind == SerialKind::T1 || kind == SerialKind::E1)
        if (FAILED(hr = LineSwitchText(itf, kind, text)))
            return hr;

    // Every kind but E1 puts "|" between its lines and goes out through MultiSend; E1 text has no
    // bars and goes out in one Send. A line added on a path that E1 shares needs both spellings.
    const bool pipes = kind != SerialKind::E1;
    CLayer2Node* frameRelay = NodeOfType(itf, LAYER_2_FRAME_RELAY);
    auto* ppp = dynamic_cast<CPPPNode*>(NodeOfType(itf, LAYER_2_PPP));
    // for a connection test the far end's name and secret, as the local user it calls in with
    bool secretInText = false;
    // A failed read or an empty name or secret just leaves the user line out; the call goes on.
    if (!generator.GetLayer3Flag() && ppp) {
        char central[65] = "", secret[65] = "";
        if (SUCCEEDED(ppp->GetCentralName(central, sizeof central)) && SUCCEEDED(ppp->GetCHAPSecret(secret, sizeof secret)) &&
            *central && *secret) {
            // Both values are checked before they are pasted into the command text, and a refused
            // one ends the call with nothing sent.
            if (FAILED(CheckWordArgument(central)) || FAILED(CheckTextArgument(secret)))
                return E_INVALIDARG;
            text += CString("username ") + central + " password " + secret + (pipes ? "\r\n|" : "\r\n");
            secretInText = true;
        }
    }
    // The interface line follows the switch and user lines, which are not settings of the
    // interface; what is appended after it is.
    const CString name = Name("serial ", number, slot);
    text += "interface " + name + (pipes ? "\r\n|" : "\r\n");
    // Last place where this function itself looks for a shutdown; once the first text is sent it
    // runs on until it finishes or a call fails.
    if (request->IsShutdown(0))
        return E_ABORT;

    // Each branch has to leave the text without a trailing bar, as no line follows the last one.
    // Serial 0 without nodes becomes "interface serial 0\r\n| shutdown\r\n".
    switch (kind) {
    // With nodes but no Frame Relay, no line follows the interface line, so the bar it ended with
    // is cut off again. Frame Relay is tested first and wins if both node types are present.
    case SerialKind::Serial:
        if (nodes == 0)
            text += " shutdown\r\n";
        else if (frameRelay)
            text += " encapsulation frame-relay\r\n| frame-relay intf-type dte\r\n| no shutdown\r\n";
        else
            text = text.Left(text.GetLength() - 1);
        break;
    case SerialKind::CSUDSU: {
        if (nodes == 0) {
            text += " shutdown\r\n";
            break;
        }
        if (frameRelay)
            text += " encapsulation frame-relay\r\n| frame-relay intf-type dte\r\n|";
        else if (ppp)
            text += " encapsulation ppp\r\n|";
        CLOCK_SOURCE clock = CLOCK_SOURCE_UNKNOWN;
        if (FAILED(hr = dynamic_cast<CCSUDSUInterface*>(itf)->GetClockSource(&clock)))
            return hr;
        // Any other clock source adds no line, so the block then says nothing about the clock.
        if (clock == CLOCK_SOURCE_INTERNAL)
            text += " clock source internal\r\n|";
        else if (clock == CLOCK_SOURCE_LINE_PRIMARY)
            text += " clock source line primary\r\n|";
        else if (clock == CLOCK_SOURCE_LINE_SECONDARY)
            text += " clock source line secondary\r\n|";
        text += " no shutdown\r\n";
        break;
    }
    case SerialKind::T1:
    case SerialKind::E1:
        if (frameRelay)
            text += pipes ? " encapsulation frame-relay\r\n| frame-relay intf-type dte\r\n|"
                          : " encapsulation frame-relay\r\n frame-relay intf-type dte\r\n";
        else if (ppp)
            text += pipes ? " encapsulation ppp\r\n|" : " encapsulation ppp\r\n";
        text += nodes > 0 ? " no shutdown\r\n" : " shutdown\r\n";
        break;
    }

    if (!hold)
        hold = std::make_unique<CConnectionLock>(target);
    char reply[kConfigReply] = "";
    if (pipes) {
        hr = target->MultiSend(text, reply, sizeof reply);
    } else {
        // one command; a user line's secret stays out of the transcript
        if (secretInText)
            target->UseDebugFile(0);
        hr = target->Send(text, reply, sizeof reply);
        if (secretInText)
            target->UseDebugFile(1);
    }
    // The result is looked at only after the transcript is switched back on, so a failed send
    // cannot leave it off.
    if (FAILED(hr))
        return hr;

    // Decides below whether a PPP link gets its " shutdown": a target that is not a router gets "
    // no shutdown" alone.
    DWORD device = 0;
    if (FAILED(hr = target->GetDeviceType(&device)))
        return hr;
    // One pass per layer 2 node; without nodes only the block above is sent. Subinterfaces count
    // from 1, so on "serial 0/1" the first Frame Relay node opens "interface serial 0/1.1
    // point-to-point".
    for (int i = 0; i < nodes; ++i) {
        if (frameRelay) {
            CString subinterface;
            subinterface.Format("\r\ninterface %s.%d point-to-point\r\n", static_cast<const char*>(name), i + 1);
            if (FAILED(hr = target->Send(subinterface, reply, sizeof reply)))
                return hr;
        }
        // Services are configured in every pass, after that node's connection, so three nodes mean
        // three calls of ConfigureServices. The first failure ends the loop and leaves what was
        // already sent in place.
        if (FAILED(hr = generator.ConfigureLayer2Nodes(request, root, target, i)) ||
            FAILED(hr = generator.ConfigureServices(request, root, target)))
            return hr;
        // a PPP link is bounced so that its new settings take effect
        if (ppp && device == DEVICE_TYPE_ROUTER && FAILED(hr = target->Send(" shutdown\r\n", reply, sizeof reply)))
            return hr;
        if (FAILED(hr = target->Send(" no shutdown\r\n", reply, sizeof reply)))
            return hr;
    }
    // The lock is given up before the completion message goes out, so the message is not sent
    // under it. On the earlier returns the unique_ptr releases it.
    hold.reset();
    CMessageTarget::SendMessageEx(source, __LINE__, message, reinterpret_cast<LPARAM>(itf), generator.GetGroup());
    return S_OK;
}

INTERFACE_STATUS ReadLineProtocol(const char* reply)
{
    const CString line = CQorvParser::GetLine(reply, "line protocol", 1);
    const std::string_view l = line.View();
    // "Serial0 is up, line protocol is up" holds "up" twice and counts as up; "Serial0 is up, line
    // protocol is down" holds it once and falls through to down. The second search starts two
    // characters on, past the first hit.
    const size_t up = l.find("up");
    if (up != std::string_view::npos && l.find("up", up + 2) != std::string_view::npos)
        return INTERFACE_STATUS_UP;
    if (l.find("administratively down") != std::string_view::npos)
        return INTERFACE_STATUS_ADMIN_DOWN;
    return INTERFACE_STATUS_DOWN;
}

HRESULT TestByStatus(CQorvInterface& generator, const char* kind, CAsyncObject* request, CRouterData* root,
                     CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    CString show;
    HRESULT hr = ShowCommand(generator, kind, &show);
    if (FAILED(hr))
        return hr;
    {
        // The block limits the lock to the status read; it is released before the connections'
        // tests start.
        CConnectionLock hold(target);
        if (FAILED(hr = generator.ParseInterfaceStatus(request, root, target, show, 1, 1)))
            return hr;
    }
    return generator.TestLayer2Nodes(request, root, target);
}

HRESULT KeepCurrentByStatus(CQorvInterface& generator, const char* kind, CAsyncObject* request, CRouterData* root,
                            CCommandTarget* target)
{
    if (!request || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    CString show;
    const HRESULT hr = ShowCommand(generator, kind, &show);
    if (FAILED(hr))
        return hr;
    // Held until the return, so it covers the whole status read.
    CConnectionLock hold(target);
    return generator.ParseInterfaceStatus(request, root, target, show, 1, 1);
}

} // namespace cmdengine
