/*
 * Walks an interface's connections and services to send their commands or run their tests, and
 * reads show-interface replies back into the model. Control goes from a connection to its layer-2
 * generator and then to its layer-3 generators, each made by a factory, used for one operation and
 * deleted. SetInterface has to come first, since the connection walks answer E_POINTER without an
 * interface. Destination descriptions make a round trip: ConfigureLayer2Nodes writes them and
 * ParseInterfaceStatus recognises them in a reply. Cancellation is polled between steps, so
 * commands sent before it are not taken back.
 */
#include "Cmdengine/QorvInterface.h"

#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvLayer2.h"
#include "Cmdengine/QorvLayer2Factory.h"
#include "Cmdengine/QorvLayer3.h"
#include "Cmdengine/QorvLayer3Factory.h"
#include "Cmdengine/QorvParser.h"
#include "Cmdengine/QorvService.h"
#include "Cmdengine/QorvServiceFactory.h"
#include "Cmdengine/QorvText.h"
#include "Devstore/BRIInterface.h"
#include "Devstore/BRILine.h"
#include "Devstore/Interface.h"
#include "Devstore/Layer2Node.h"
#include "Devstore/Layer3Node.h"
#include "Devstore/Service.h"
#include "Devstore/Switch.h"
#include "Devstore/routerdata.h"
#include "Parcelo/AsyncObject.h"
#include "Parcelo/MessageTarget.h"

#include <climits>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// One description line needs little room for its answer, while the output of several show commands
// has to fit into a single statistics buffer.
constexpr DWORD kConfigReply = 1024;
constexpr DWORD kStatisticsReply = 32768;

// The leading blank and the closing CR LF are part of the text, which ConfigureLayer2Nodes sends
// as it stands. ParseInterfaceStatus searches for the same four names, so a name changed here must
// be changed there too, or the destination is no longer recovered from the router.
const char* DescriptionLine(DEST_TYPE destination)
{
    switch (destination) {
    case DEST_ISP: return " description ISP\r\n";
    case DEST_RCN: return " description RCN\r\n";
    case DEST_BACKUP_ISP: return " description Backup ISP\r\n";
    case DEST_BACKUP_RCN: return " description Backup RCN\r\n";
    default: return "";
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number that begins at the first digit of text (up to the next blank), or 0.
long long FirstNumber(std::string_view text)
{
    // Reading ends at the first character that is not a digit, so "1500 bytes" gives 1500. No sign
    // is read, which keeps the result at 0 or more.
    size_t i = 0;
    while (i < text.size() && !IsDigit(text[i]))
        ++i;
    long long v = 0;
    // A digit is taken only while v is below 922337203685477580, so v * 10 + 9 still fits. Further
    // digits are passed over and v keeps what it has.
    for (; i < text.size() && IsDigit(text[i]); ++i)
        if (v < LLONG_MAX / 10)
            v = v * 10 + (text[i] - '0');
    return v;
}

// The first number after key in text; 0 when key is missing.
long long NumberAfter(std::string_view text, std::string_view key)
{
    // The search for digits starts behind the key, so earlier ones do not count: "rate" on "5
    // minute input rate 8000 bits/sec" skips the 5 and gives 8000.
    const size_t at = text.find(key);
    return at == std::string_view::npos ? 0 : FirstNumber(text.substr(at + key.size()));
}

// The text from the first digit after `from` up to the next ","; empty when there is no digit.
std::string_view TimeAfter(std::string_view line, size_t from)
{
    size_t i = from;
    while (i < line.size() && !IsDigit(line[i]))
        ++i;
    if (i >= line.size())
        return {};
    // IsNow depends on this cut: with the comma left on, "00:00:00," would compare greater than
    // "00:00:00" and no longer count as now.
    const size_t end = line.find(',', i);
    return line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
}

// A time of the "Last input" line counts as now when it compares at or below "00:00:00"; a line
// without a time ("never") does not.
bool IsNow(std::string_view time) { return !time.empty() && time <= std::string_view("00:00:00"); }

// Runs call with the generator of each of the root's first count services; the first failing
// answer ends the walk with its code. E_ABORT when cancelled before a service; E_FAIL for a
// service or generator not had.
template <class Call>
HRESULT EachServiceGenerator(DWORD group, const CString& version, CAsyncObject* request, CRouterData* root, int count,
                             Call call)
{
    for (int s = 0; s < count; ++s) {
        if (request->IsShutdown(0))
            return E_ABORT;
        CService* service = nullptr;
        // Codes from the model and the factory become E_FAIL, while the code of call comes through
        // unchanged. A service without a generator is an error here, unlike a connection without a
        // layer-2 generator, which the walks pass over.
        if (FAILED(root->GetService(s, &service)) || !service)
            return E_FAIL;
        CQorvService* g = nullptr;
        if (FAILED(CQorvServiceFactory::Create(group, service, version, &g)) || !g)
            return E_FAIL;
        // The generator is deleted on every way out of this turn, so call must not keep the
        // pointer. The service is not deleted here.
        std::unique_ptr<CQorvService> generator(g);
        if (const HRESULT hr = call(generator.get()); FAILED(hr))
            return hr;
    }
    return S_OK;
}

// sum + v for the counters of router text (both 0 or more), stopping at the top of the range.
long long AddCapped(long long sum, long long v) { return v > LLONG_MAX - sum ? LLONG_MAX : sum + v; }

// The numbers read from router text are 0 or more, so only the upper end needs a bound: 3000000000
// is stored as 2147483647 in an int field but fits an unsigned one.
int ClampInt(long long v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }
unsigned int ClampUnsigned(long long v) { return v > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(v); }

} // namespace

CQorvInterface::CQorvInterface(DWORD group, CQorv* session) : m_dwGroup(group), m_pSession(session) {}

// The interface and the session are plain pointers and are not deleted here, so both must stay
// valid for as long as the generator uses them.
CQorvInterface::~CQorvInterface() = default;

HRESULT CQorvInterface::RestoreAfterTest(CAsyncObject*, CRouterData*, CCommandTarget*) { return S_OK; }

HRESULT CQorvInterface::SetInterface(CInterface* itf)
{
    if (!itf)
        return E_POINTER;
    m_pInterface = itf;
    return S_OK;
}

HRESULT CQorvInterface::SetVersion(const char* version)
{
    if (!version)
        return E_POINTER;
    m_strVersion = version;
    return S_OK;
}

// The default for line in the declaration is evaluated at the call, so the message carries the
// caller's line and not one from this function.
void CQorvInterface::Notify(const char* source, DWORD message, LPARAM param, int line) const
{
    CMessageTarget::SendMessageEx(source, line, message, param, m_dwGroup);
}

HRESULT CQorvInterface::ReadNumbering(int* number, int* slot) const
{
    if (!m_pInterface)
        return E_POINTER;
    HRESULT hr;
    if (FAILED(hr = m_pInterface->GetInterfaceNumber(number)) || FAILED(hr = m_pInterface->GetSlotNumber(slot)))
        return hr;
    // An interface still at number -1, the mark of one not yet numbered, is refused, while slot -1
    // passes as no slot. Both values have been written by now, so the result must be checked
    // before they are used.
    return *number >= 0 && *slot >= -1 ? S_OK : E_INVALIDARG;
}

CString CQorvInterface::Numbered(const char* kind, int number, int slot)
{
    CString text;
    // Number comes first and slot second: "serial " with 0 and 1 gives "serial 0/1", and with slot
    // -1 "serial 0". CQorvInterfaceNumberParser splits the router's text in the same order.
    if (slot >= 0)
        text.Format("%s%d/%d", kind, number, slot);
    else
        text.Format("%s%d", kind, number);
    return text;
}

HRESULT CQorvInterface::RefreshStatus(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                      const CString& show)
{
    // ParseInterfaceStatus takes no lock itself, so it is held here until the reply has been read
    // and stored.
    CConnectionLock hold(target);
    return ParseInterfaceStatus(request, root, target, show, 1, 1);
}

HRESULT CQorvInterface::ConfigureLayer2Nodes(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                             int index)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    if (!m_pInterface)
        return E_POINTER;
    int nodes = 0, services = 0;
    HRESULT hr = m_pInterface->GetNumberOfLayer2Nodes(&nodes);
    if (FAILED(hr) || FAILED(hr = root->GetNumberOfServices(&services, SERVICE_UNKNOWN)))
        return hr;
    // With three connections, index -1 walks 0 to 2 and index 1 walks only 1. With none, last is
    // -1 and the loop does not run, which counts as success. An index that is too high is left for
    // GetLayer2Node to answer.
    const int first = index < 0 ? 0 : index;
    const int last = index < 0 ? nodes - 1 : index;
    for (int i = first; i <= last; ++i) {
        if (request->IsShutdown(0))
            return E_ABORT;
        CLayer2Node* node = nullptr;
        DEST_TYPE destination = DEST_NONE;
        if (FAILED(hr = m_pInterface->GetLayer2Node(i, &node)))
            return hr;
        if (!node)
            return E_FAIL;
        if (FAILED(hr = node->GetDestinationType(&destination)))
            return hr;
        const char* description = DescriptionLine(destination);
        // An empty description sends nothing. The lock covers just this one exchange and ends with
        // the block, before the generators below start theirs.
        if (*description) {
            CConnectionLock hold(target);
            char reply[kConfigReply] = "";
            if (FAILED(hr = target->Send(description, reply, sizeof reply)))
                return hr;
        }

        CQorvLayer2* made = nullptr;
        // The factory's answer is not looked at. When it leaves made null, the walk goes on with
        // the connection's layer-3 nodes and services.
        CQorvLayer2Factory::Create(m_dwGroup, node, m_strVersion, &made);
        std::unique_ptr<CQorvLayer2> layer2(made);
        if (layer2 && FAILED(hr = layer2->Configure(request, root, target)))
            return hr;
        if (request->IsShutdown(0))
            return E_ABORT;
        // This is a virtual call, so a subclass can replace the layer-3 part and keep the rest of
        // the walk.
        if (FAILED(hr = ConfigureLayer3Nodes(request, root, target, node)))
            return hr;

        // A new generator is made for each pair of connection and service, so two connections and
        // three services make six. The lambda may capture by reference because the inner walk is
        // over before the captured variables change.
        if (FAILED(hr = EachServiceGenerator(m_dwGroup, m_strVersion, request, root, services, [&](CQorvService* g) {
                return g->ConfigureLayer2Node(request, root, target, node);
            })))
            return hr;
    }
    // Asked once more because a cancellation during the last step would otherwise be reported as
    // success.
    return request->IsShutdown(0) ? E_ABORT : S_OK;
}

namespace {

using Layer3Operation = HRESULT (CQorvLayer3::*)(CAsyncObject*, CRouterData*, CCommandTarget*);

// Runs op of the layer-3 generator of each layer-3 node of node; the first failing answer ends the
// walk with its code.
HRESULT WalkLayer3(DWORD group, const CString& version, CInterface* itf, CAsyncObject* request, CRouterData* root,
                   CCommandTarget* target, CLayer2Node* node, Layer3Operation op)
{
    if (!request || !node)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    int count = 0;
    // A failing model read answers E_FAIL here whatever code it gave, while a generator's own code
    // is passed on.
    if (FAILED(node->GetNumberOfLayer3Nodes(&count)))
        return E_FAIL;
    for (int i = 0; i < count; ++i) {
        if (request->IsShutdown(0))
            return E_ABORT;
        CLayer3Node* leaf = nullptr;
        if (FAILED(node->GetLayer3Node(i, &leaf)) || !leaf)
            return E_FAIL;
        CQorvLayer3* made = nullptr;
        CQorvLayer3Factory::Create(group, leaf, version, &made);
        std::unique_ptr<CQorvLayer3> generator(made);
        // A layer-3 node for which the factory makes nothing is passed over and does not fail the
        // walk.
        if (!generator)
            continue;
        if (itf)
            generator->SetInterface(itf);
        // The pointer to member lets one walk serve both Configure and Test. The interface has to
        // be handed over before this call, since op may need it.
        if (const HRESULT hr = ((*generator).*op)(request, root, target); FAILED(hr))
            return hr;
    }
    return request->IsShutdown(0) ? E_ABORT : S_OK;
}

} // namespace

HRESULT CQorvInterface::ConfigureLayer3Nodes(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                             CLayer2Node* node)
{
    // After SkipLayer3Nodes this succeeds before any argument is checked, even with a null
    // request.
    if (!m_bLayer3)
        return S_OK;
    return WalkLayer3(m_dwGroup, m_strVersion, m_pInterface, request, root, target, node, &CQorvLayer3::Configure);
}

HRESULT CQorvInterface::TestLayer3Nodes(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                        CLayer2Node* node)
{
    // The same flag governs tests, so TestLayer2Nodes still runs its layer-2 tests when layer 3 is
    // skipped.
    if (!m_bLayer3)
        return S_OK;
    return WalkLayer3(m_dwGroup, m_strVersion, m_pInterface, request, root, target, node, &CQorvLayer3::Test);
}

HRESULT CQorvInterface::TestLayer2Nodes(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    if (!m_pInterface)
        return E_POINTER;
    int nodes = 0;
    HRESULT hr = m_pInterface->GetNumberOfLayer2Nodes(&nodes);
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < nodes; ++i) {
        if (request->IsShutdown(0))
            return E_ABORT;
        CLayer2Node* node = nullptr;
        if (FAILED(hr = m_pInterface->GetLayer2Node(i, &node)))
            return hr;
        if (!node)
            return E_FAIL;
        CQorvLayer2* made = nullptr;
        CQorvLayer2Factory::Create(m_dwGroup, node, m_strVersion, &made);
        std::unique_ptr<CQorvLayer2> layer2(made);
        // A layer-2 failure returns before the layer-3 tests of the same connection, so the code
        // handed back belongs to the lowest layer that failed.
        if (layer2 && FAILED(hr = layer2->Test(request, root, target)))
            return hr;
        if (request->IsShutdown(0))
            return E_ABORT;
        if (FAILED(hr = TestLayer3Nodes(request, root, target, node)))
            return hr;
    }
    return request->IsShutdown(0) ? E_ABORT : S_OK;
}

HRESULT CQorvInterface::ConfigureServices(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    int services = 0;
    if (FAILED(root->GetNumberOfServices(&services, SERVICE_UNKNOWN)))
        return E_FAIL;
    // Each service is asked once for the whole interface, not once per connection as in
    // ConfigureLayer2Nodes.
    const HRESULT hr = EachServiceGenerator(m_dwGroup, m_strVersion, request, root, services, [&](CQorvService* g) {
        return g->ConfigureInterface(request, root, target, m_pInterface);
    });
    if (FAILED(hr))
        return hr;
    return request->IsShutdown(0) ? E_ABORT : S_OK;
}

HRESULT CQorvInterface::ParseInterfaceStatus(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                             const char* commands, int count, int setStatus)
{
    if (!request || !target || !commands)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    if (!m_pInterface)
        return E_POINTER;
    (void)root;
    // The buffer is on the heap because of its size, and zeroed so that it reads as empty text if
    // nothing is written into it.
    std::vector<char> out(kStatisticsReply, '\0');
    HRESULT hr = target->MultiSend(commands, out.data(), kStatisticsReply);
    if (FAILED(hr))
        return hr;
    const char* text = out.data();

    if (setStatus) {
        const CString line = CQorvParser::GetLine(text, "line protocol", 1);
        const std::string_view l = line.View();
        // Up needs the word twice, once for the line and once for the protocol: "Serial0 is up,
        // line protocol is down" has it once and is stored as down. The second search starts two
        // characters on so that it cannot find the first hit again. A reply without such a line
        // also counts as down.
        const size_t up = l.find("up");
        INTERFACE_STATUS status = INTERFACE_STATUS_DOWN;
        if (up != std::string_view::npos && l.find("up", up + 2) != std::string_view::npos)
            status = INTERFACE_STATUS_UP;
        else if (l.find("administratively down") != std::string_view::npos)
            status = INTERFACE_STATUS_ADMIN_DOWN;
        m_pInterface->SetInterfaceStatus(status);
    }

    // Packets and bytes are added over the blocks, but bandwidth and rates are overwritten: blocks
    // with 100 and 50 packets give 150, while two bandwidths of 64 give 64.
    long long packetsIn = 0, bytesIn = 0, packetsOut = 0, bytesOut = 0, bandwidth = 0;
    long long bytesPerSecIn = 0, bytesPerSecOut = 0, packetsPerSecIn = 0, packetsPerSecOut = 0;
    // The k-th line of each kind is taken to belong to block k, counted from 1. A block without a
    // "packets input" line is left out altogether, with its output counters and rates.
    for (int k = 1; k <= count; ++k) {
        const CString input = CQorvParser::GetLine(text, "packets input", k);
        if (input.IsEmpty())
            continue;
        // On "1234 packets input, 56789 bytes" the first number is the packet count and the number
        // after ", " the byte count.
        packetsIn = AddCapped(packetsIn, FirstNumber(input.View()));
        bytesIn = AddCapped(bytesIn, NumberAfter(input.View(), ", "));
        const CString output = CQorvParser::GetLine(text, "packets output", k);
        packetsOut = AddCapped(packetsOut, FirstNumber(output.View()));
        bytesOut = AddCapped(bytesOut, NumberAfter(output.View(), ", "));
        const CString mtu = CQorvParser::GetLine(text, "MTU", k);
        if (!mtu.IsEmpty())
            bandwidth = NumberAfter(mtu.View(), "BW");
        const CString last = CQorvParser::GetLine(text, "Last input", k);
        const std::string_view lv = last.View();
        const std::string_view inTime = TimeAfter(lv, 0);
        const size_t outputAt = lv.find("output");
        const std::string_view outTime = outputAt == std::string_view::npos ? std::string_view() : TimeAfter(lv, outputAt);
        // "Last input 00:00:00, output 00:00:01" lets only the input rate be read. The comparison
        // goes by characters, so "00:00:01" sorts higher at its last digit and "1d02h" at its
        // first.
        if (IsNow(inTime)) {
            const CString rate = CQorvParser::GetLine(text, "5 minute input rate", k);
            if (!rate.IsEmpty()) {
                // The router reports bits and the model keeps bytes: "5 minute input rate 8000
                // bits/sec, 12 packets/sec" stores 1000 and 12. The division rounds down, so 7
                // bits become 0.
                bytesPerSecIn = NumberAfter(rate.View(), "rate") / 8;
                packetsPerSecIn = NumberAfter(rate.View(), ", ");
            }
        }
        if (IsNow(outTime)) {
            const CString rate = CQorvParser::GetLine(text, "5 minute output rate", k);
            if (!rate.IsEmpty()) {
                bytesPerSecOut = NumberAfter(rate.View(), "rate") / 8;
                packetsPerSecOut = NumberAfter(rate.View(), ", ");
            }
        }
    }
    // The chain stops at the first refused value. What was set before it stays in the model, and
    // the destination below is then not read.
    if (FAILED(hr = m_pInterface->SetBytesIn(ClampInt(bytesIn))) ||
        FAILED(hr = m_pInterface->SetBytesOut(ClampInt(bytesOut))) ||
        FAILED(hr = m_pInterface->SetPacketsIn(ClampInt(packetsIn))) ||
        FAILED(hr = m_pInterface->SetPacketsOut(ClampInt(packetsOut))) ||
        FAILED(hr = m_pInterface->SetBandWidth(ClampUnsigned(bandwidth))) ||
        FAILED(hr = m_pInterface->SetBytesPerSecIn(ClampUnsigned(bytesPerSecIn))) ||
        FAILED(hr = m_pInterface->SetBytesPerSecOut(ClampUnsigned(bytesPerSecOut))) ||
        FAILED(hr = m_pInterface->SetPacketsPerSecIn(ClampInt(packetsPerSecIn))) ||
        FAILED(hr = m_pInterface->SetPacketsPerSecOut(ClampInt(packetsPerSecOut))))
        return hr;

    CLayer2Node* first = nullptr;
    // An interface without a first connection is no error; there is just no place to store a
    // destination.
    if (SUCCEEDED(m_pInterface->GetLayer2Node(0, &first)) && first) {
        const CString description = CQorvParser::GetLine(text, "Description", 1);
        const std::string_view d = description.View();
        // "Backup ISP" contains "ISP", so the backup names are tested first; otherwise a backup
        // destination would be read as a main one. A description with none of the names leaves the
        // destination as it was.
        if (d.find("Backup ISP") != std::string_view::npos)
            first->SetDestinationType(DEST_BACKUP_ISP);
        else if (d.find("Backup RCN") != std::string_view::npos)
            first->SetDestinationType(DEST_BACKUP_RCN);
        else if (d.find("ISP") != std::string_view::npos)
            first->SetDestinationType(DEST_ISP);
        else if (d.find("RCN") != std::string_view::npos)
            first->SetDestinationType(DEST_RCN);
    }
    return request->IsShutdown(0) ? E_ABORT : S_OK;
}

CString CQorvInterface::GetSwitchTypeText(CSwitch* sw)
{
    if (!sw)
        return CString();
    SWITCH_TYPE type = SWITCH_UNKNOWN;
    if (FAILED(sw->GetSwitchType(&type)))
        return CString();
    // A null switch, a failed read and a missing keyword give the same empty text, so a caller
    // cannot tell them apart. The keyword "basic-ni" gives "isdn switch-type basic-ni" with CR LF.
    const char* keyword = CSwitch::GetSwitchKeyword(type);
    if (!keyword || !*keyword)
        return CString();
    CString text("isdn switch-type ");
    text += keyword;
    text += "\r\n";
    return text;
}

HRESULT CQorvInterface::GetRouterSwitchTypeCommand(CRouterData* root, CString& command)
{
    if (!root)
        return E_INVALIDARG;
    int wans = 0;
    HRESULT hr = root->get_NumberOfWANInterfaces(&wans);
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < wans; ++i) {
        CInterface* itf = nullptr;
        if (FAILED(hr = root->GetWANInterface(i, &itf)))
            return hr;
        // The cast gives null for another class of interface and for a null pointer, so the next
        // check passes over both.
        auto* bri = dynamic_cast<CBRIInterface*>(itf);
        if (!bri)
            continue;
        INTERFACE_TYPE type = INTERFACE_NONE;
        int nodes = 0;
        if (FAILED(hr = bri->GetType(&type)) || FAILED(hr = bri->GetNumberOfLayer2Nodes(&nodes)))
            return hr;
        if ((type != INTERFACE_BRI && type != INTERFACE_BRI_LEASED) || nodes < 1)
            continue;
        CBRILine* line = nullptr;
        CSwitch* sw = nullptr;
        SWITCH_TYPE switchType = SWITCH_UNKNOWN;
        if (FAILED(hr = bri->GetBRILine(&line)))
            return hr;
        // A basic-rate interface with a connection must have a line and a switch. If either is
        // missing the search ends here, even when a later interface could supply the command.
        if (!line)
            return E_FAIL;
        if (FAILED(hr = line->GetSwitch(&sw)))
            return hr;
        if (!sw)
            return E_FAIL;
        if (FAILED(hr = sw->GetSwitchType(&switchType)))
            return hr;
        // If the first basic-rate interface has no switch type set and the second has one, the
        // second supplies the command for the router.
        if (switchType == SWITCH_UNKNOWN)
            continue;
        // A type that is set but has no keyword also ends the search, with S_OK and an empty
        // command.
        command = GetSwitchTypeText(sw);
        return S_OK;
    }
    return E_FAIL;
}
