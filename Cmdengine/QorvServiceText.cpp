/*
 * Shared helpers that check values, work out router names and send commands for the service
 * generators. Values are tested for their form before they go into command text, and interface and
 * dialer names are derived from a node's place in the model. The parsers pick lines and dialer
 * numbers out of router replies. The senders then probe for a command, send a built run under the
 * connection lock, or save the configuration. No state is kept between calls, so everything comes
 * in through the arguments.
 */
#include "Cmdengine/QorvServiceText.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/CommandValues.h"
#include "Cmdengine/Qorv.h"
#include "Cmdengine/QorvText.h"
#include "Cmdengine/RequestWait.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/routerdata.h"
#include "Parcelo/AsyncObject.h"
#include "Parcelo/MessageTarget.h"
#include "Platform/CString.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace cmdengine {

namespace {

// Both length limits are inclusive, and null fails. With a min of 1 the callers also refuse empty
// text, which would otherwise pass because the loop finds nothing to reject.
bool AllOf(const char* text, size_t min, size_t max, bool (*fits)(int))
{
    if (!text)
        return false;
    const size_t n = std::strlen(text);
    if (n < min || n > max)
        return false;
    // The cast matters because the ctype functions are undefined for negative values, which a
    // plain char above 127 can become.
    for (size_t i = 0; i < n; ++i)
        if (!fits(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// Empty parts are kept, so the callers' count of parts is strict: "1..2" gives "1", "" and "2",
// and empty text gives one empty part.
std::vector<std::string> SplitAt(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

} // namespace

bool IsDottedQuad(const char* text)
{
    if (!text)
        return false;
    const std::vector<std::string> groups = SplitAt(text, '.');
    if (groups.size() != 4)
        return false;
    for (const std::string& g : groups) {
        // The three-digit limit runs first, so atoi sees at most 999 and cannot overflow. It also
        // refuses the empty group in "10..0.1", while "256" passes the digit test and fails the
        // range.
        if (!IsDecimalNumber(g.c_str(), 3) || std::atoi(g.c_str()) > 255)
            return false;
    }
    return true;
}

bool IsIpxNetwork(const char* text) { return SUCCEEDED(CheckHexArgument(text, 8)); }

bool IsIpxAddress(const char* text)
{
    if (!text)
        return false;
    const std::vector<std::string> parts = SplitAt(text, '.');
    if (parts.size() != 4 || !IsIpxNetwork(parts[0].c_str()))
        return false;
    // The hex check takes 4 only as an upper limit, so the exact length is tested separately.
    // "AA.0.0c00.0001" is refused because its second group has one digit.
    for (size_t i = 1; i < 4; ++i)
        if (parts[i].size() != 4 || FAILED(CheckHexArgument(parts[i].c_str(), 4)))
            return false;
    return true;
}

bool IsDecimalNumber(const char* text, size_t maxDigits)
{
    return AllOf(text, 1, maxDigits, [](int c) { return std::isdigit(c) != 0; });
}

bool IsHostName(const char* text)
{
    return AllOf(text, 1, 253, [](int c) { return std::isalnum(c) != 0 || c == '-' || c == '.'; });
}

// The views point into the caller's text, which must outlive them.
std::vector<std::string_view> LinesWith(std::string_view text, std::string_view key, size_t max)
{
    std::vector<std::string_view> lines;
    size_t from = 0;
    while (lines.size() < max) {
        const size_t at = text.find(key, from);
        if (at == std::string_view::npos)
            break;
        // Steps back from the match to the start of its line. In "a\nDi1 x\nb" with key "Di" the
        // match is at 2 and the newline before it at 1, so the line starts at 2; the search then
        // resumes at 8, past the line's end, which is why a second match on the same line is not
        // listed again.
        const size_t start = text.rfind('\n', at);
        lines.push_back(LineFrom(text, start == std::string_view::npos ? 0 : start + 1));
        const size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            break;
        from = end + 1;
    }
    return lines;
}

int DialerOf(std::string_view line)
{
    const size_t di = line.find("Di");
    if (di == std::string_view::npos)
        return -1;
    // Skips the rest of the word up to the first digit: in "Dialer2" the scan starts at 2, stops
    // at 6 and reads 2.
    size_t digit = di + 2;
    while (digit < line.size() && !std::isdigit(static_cast<unsigned char>(line[digit])))
        ++digit;
    return digit < line.size() ? ReadDecimal(line.substr(digit)) : -1;
}

HRESULT CheckAddresses(std::initializer_list<const char*> values)
{
    // The first value that fails decides the code, and an empty list passes.
    for (const char* v : values) {
        const HRESULT hr = CheckCommandArgument(v);
        if (FAILED(hr))
            return hr;
        if (!IsDottedQuad(v))
            return E_INVALIDARG;
    }
    return S_OK;
}

HRESULT InterfaceName(CInterface* itf, std::string* name)
{
    if (!itf || !name)
        return E_POINTER;
    char buffer[255] = "";
    HRESULT hr = CInterface::GetQorvInterfaceString(itf, buffer, sizeof buffer);
    if (FAILED(hr))
        return hr;
    // The name ends up inside commands, so it passes the same argument check as other values. The
    // output is written only after that, so a failure leaves it unchanged.
    if (FAILED(hr = CheckCommandArgument(buffer)))
        return hr;
    *name = buffer;
    return S_OK;
}

HRESULT ConnectionName(CLayer2Node* node, bool frOnAnyInterface, std::string* name)
{
    if (!node || !name)
        return E_POINTER;
    CInterface* itf = nullptr;
    HRESULT hr = node->GetParent(&itf);
    if (FAILED(hr))
        return hr;
    if (!itf)
        return E_FAIL;
    int index = -1;
    INTERFACE_TYPE type = INTERFACE_UNKNOWN;
    LAYER_2_TYPE kind = LAYER_2_UNKNOWN;
    if (FAILED(itf->GetLayer2NodesIndex(node, &index)) || index < 0)
        return E_FAIL;
    if (FAILED(hr = itf->GetType(&type)) || FAILED(hr = node->GetType(&kind)))
        return hr;
    // A basic-rate interface is named by its dialer, whatever the node's layer-2 type: place 0
    // gives "dialer 1".
    if (type == INTERFACE_BRI) {
        *name = platform::FormatString("dialer %d", index + 1);
        return S_OK;
    }
    if (FAILED(hr = InterfaceName(itf, name)))
        return hr;
    // The subinterface number is the place plus one, so a Frame Relay node at place 1 on "serial
    // 0" becomes "serial 0.2". Other nodes get the plain interface name.
    const bool serialKind = type == INTERFACE_SERIAL || type == INTERFACE_CSUDSU || type == INTERFACE_T1;
    if (kind == LAYER_2_FRAME_RELAY && (serialKind || frOnAnyInterface))
        *name += platform::FormatString(".%d", index + 1);
    return S_OK;
}

HRESULT FirstBRIDialers(CRouterData* root, BRIDialers* dialers)
{
    *dialers = {};
    HRESULT hr = root->GetInterface(&dialers->bri, INTERFACE_BRI, -1, -1);
    if (FAILED(hr))
        return hr;
    if (!dialers->bri)
        return E_FAIL;
    int nodes = 0;
    if (FAILED(hr = dialers->bri->GetNumberOfLayer2Nodes(&nodes)))
        return hr;
    // A later node with the same destination replaces an earlier one. The numbers are i + 1 to
    // agree with the "dialer k+1" that ConnectionName builds. A failure midway returns with the
    // structure partly filled.
    for (int i = 0; i < nodes; ++i) {
        CLayer2Node* node = nullptr;
        DEST_TYPE dest = DEST_NONE;
        if (FAILED(hr = dialers->bri->GetLayer2Node(i, &node)) || FAILED(hr = node->GetDestinationType(&dest)))
            return hr;
        if (dest == DEST_ISP) {
            dialers->isp = node;
            dialers->ispDialer = i + 1;
        } else if (dest == DEST_RCN) {
            dialers->corporate = node;
            dialers->corporateDialer = i + 1;
        }
    }
    return S_OK;
}

HRESULT CurrentConnectionOf(CRouterData* root, CCurrentConnection** cc)
{
    *cc = nullptr;
    const HRESULT hr = root->GetCurrentConnection(cc);
    if (FAILED(hr))
        return hr;
    // A successful call that yields no connection becomes E_FAIL, so callers may use the pointer
    // after any success.
    return *cc ? S_OK : E_FAIL;
}

HRESULT CurrentConnectionType(CRouterData* root, CCurrentConnection** cc, CONNECTION_C_TYPE* type)
{
    const HRESULT hr = CurrentConnectionOf(root, cc);
    if (FAILED(hr))
        return hr;
    return (*cc)->GetCurrentConnectionType(type);
}

HRESULT RecordedIdentity(CRouterData* root, CCurrentConnection** cc, std::string* recorded)
{
    HRESULT hr = CurrentConnectionOf(root, cc);
    if (FAILED(hr) || FAILED(hr = (*cc)->GetRouterIdentity(recorded)))
        return hr;
    return S_OK;
}

HRESULT SendIfKnown(CAsyncObject* request, CCommandTarget* target, CONNECTION_C_TYPE connection, const char* question,
                    const char* command)
{
    char reply[1024] = "";
    HRESULT hr;
    // Other connection types skip the question and send the command directly.
    if (connection == CONNECTION_C_TELNET || connection == CONNECTION_C_CONSOLE) {
        bool known = false;
        {
            // The scope covers just the question and the wipe, so this object is gone before the
            // real command is sent.
            CRefusalAllowed probing(target);
            if (FAILED(hr = target->Send(question, reply, sizeof reply)))
                return hr;
            // Must be read before the next send, which reuses the reply buffer.
            known = !std::strstr(reply, "Unrecognized");
            if (FAILED(hr = target->Send("\x15\r\n", reply, sizeof reply)))
                return hr;
        }
        if (WaitForAnswer(request, target, 500))
            return E_ABORT;
        if (!known)
            return S_OK;
    }
    return target->Send(command, reply, sizeof reply);
}

HRESULT IsFileTarget(CCommandTarget* target, bool* file)
{
    if (!target || !file)
        return E_POINTER;
    DWORD type = 0;
    const HRESULT hr = target->GetDeviceType(&type);
    if (FAILED(hr))
        return hr;
    *file = type == DEVICE_TYPE_FILE;
    return S_OK;
}

HRESULT SaveConfiguration(CAsyncObject* request, CRouterData* root, CCommandTarget* target, DWORD group)
{
    if (!request || !root || !target)
        return E_POINTER;
    bool file = false;
    HRESULT hr = IsFileTarget(target, &file);
    if (FAILED(hr))
        return hr;
    if (file) {
        char reply[1024] = "";
        return target->Send("copy running-config startup-config\r\n", reply, sizeof reply);
    }
    CQorv session(group);
    return session.SaveRunningConfig(request, root, target);
}

void Notify(const char* source, DWORD message, LPARAM param, DWORD group, int line)
{
    // The line defaults to that of the code calling Notify, because __builtin_LINE in a default
    // argument is evaluated at the call. A wrapper has to pass its own caller's line on.
    CMessageTarget::SendMessageEx(source, line, message, param, group);
}

HRESULT MultiSendText(CCommandTarget* target, const std::string& text, DWORD size)
{
    // The reply is discarded, and only the send's code reaches the caller. No lock is taken here;
    // SendBuiltText holds one around the call.
    std::vector<char> reply(size, '\0');
    return target->MultiSend(text.c_str(), reply.data(), size);
}

HRESULT SendBuiltText(CCommandTarget* target, const std::function<HRESULT(std::string*)>& build)
{
    std::string text;
    HRESULT hr = build(&text);
    // The text is built before the lock is taken, so a failed or empty build never holds the
    // connection.
    if (FAILED(hr) || text.empty())
        return hr;
    CConnectionLock hold(target);
    return MultiSendText(target, text);
}

void DropLast(std::string& text)
{
    // The guard is needed because pop_back on an empty string is undefined.
    if (!text.empty())
        text.pop_back();
}

} // namespace cmdengine
