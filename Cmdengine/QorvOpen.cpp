// Opening a session and the queries it runs: version, hardware, supported services,
// neighbours, the PC's interface and every interface's status.
#include "Cmdengine/Qorv.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/CommandTarget.h"
#include "Cmdengine/QorvGeneratorFrame.h"
#include "Cmdengine/QorvMessages.h"
#include "Cmdengine/QorvParser.h"
#include "Cmdengine/QorvParserFactory.h"
#include "Cmdengine/QorvService.h"
#include "Cmdengine/QorvServiceText.h"
#include "Cmdengine/QorvServiceFactory.h"
#include "Cmdengine/QorvSettings.h"
#include "Cmdengine/QorvText.h"
#include "Cmdengine/QorvVersionParser.h"
#include "Cmdengine/RouterRefusal.h"
#include "Devstore/CurrentConnection.h"
#include "Devstore/Interface.h"
#include "Devstore/RouterNeighborhood.h"
#include "Devstore/routerdata.h"
#include "Localsys/HostPC.h"
#include "Parcelo/AsyncObject.h"
#include "Platform/Registry.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

using cmdengine::RecordedIdentity;

namespace {

// The replies to the lines that close a router found by discovery.
constexpr DWORD kSecureReply = 4096;

// A show command whose reply ends only at the privileged prompt ("#"), read whole (what the
// router prints past where a buffer would end still counts); a failed send, or a reply longer
// than the session keeps, closes the session.
HRESULT ShowPrivileged(CQorv* session, CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                       const char* command, std::string* reply)
{
    // With "#" as the prompt, a ">" inside the printed text does not end the reply early. The
    // usual pair ">#" is put back before the result is looked at, so a failed send leaves no
    // narrowed prompt behind for the next command.
    target->SetPrompt("#");
    const HRESULT hr = target->SendWhole(command, *reply);
    target->SetPrompt(">#");
    // Callers can simply return the failure: the session is already closed when they see it.
    if (FAILED(hr))
        session->Disconnect(request, root, target);
    return hr;
}

// The session transcript is wanted when "D_Options" has the bit of value 2.
bool TranscriptWanted()
{
    // A missing key or value counts as "not wanted", so a plain installation writes no transcript.
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, CHostPC::kProductKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG read = RegQueryValueEx(key, "D_Options", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // The value must be a REG_DWORD; a text value is ignored. 2, 3 and 6 turn the transcript on
    // (bit 2 set), 1 and 4 do not.
    return read == ERROR_SUCCESS && type == REG_DWORD && (value & 2) != 0;
}

// Whether model is one of the package's models (list cut at ",", letter case ignored).
bool ModelListed(const char* list, const char* model)
{
    // Neither text may be null. Entries are compared as they stand, blanks included, and empty
    // ones are skipped: "A1,B2," gives "A1", "B2" and an empty last entry that matches nothing,
    // not even an empty model.
    std::string_view rest(list);
    while (true) {
        const size_t comma = rest.find(',');
        const std::string entry(rest.substr(0, comma));
        if (!entry.empty() && strcasecmp(entry.c_str(), model) == 0)
            return true;
        if (comma == std::string_view::npos)
            return false;
        rest.remove_prefix(comma + 1);
    }
}

// Compares part by part, and a later part counts only when the earlier ones are equal. 11.2.9 is
// older than 11.3.1 because 2 < 3, although 9 > 1; equal versions are not older.
bool OlderThan(DWORD major, DWORD minor, DWORD release, DWORD minMajor, DWORD minMinor, DWORD minRelease)
{
    if (major != minMajor)
        return major < minMajor;
    if (minor != minMinor)
        return minor < minMinor;
    return release < minRelease;
}

// Status of an interface from its "show protocols" line.
INTERFACE_STATUS StatusOfLine(std::string_view line)
{
    // "up" must appear twice, once for the interface and once for its line protocol; the second
    // search starts behind the first hit. "Ethernet0 is up, line protocol is down" has one "up"
    // and no "administratively down", so it ends as DOWN, as does an empty line.
    const size_t up = line.find("up");
    if (up != std::string_view::npos && line.find("up", up + 2) != std::string_view::npos)
        return INTERFACE_STATUS_UP;
    if (line.find("administratively down") != std::string_view::npos)
        return INTERFACE_STATUS_ADMIN_DOWN;
    return INTERFACE_STATUS_DOWN;
}

// The parser factory hands its object over through an out parameter; ParserPtr takes it at once,
// so each early return after a failed parse still frees it.
struct ParserDeleter {
    void operator()(CQorvParser* p) const { delete p; }
};
using ParserPtr = std::unique_ptr<CQorvParser, ParserDeleter>;

} // namespace

// The reason is dropped here because the opening has already sent it with its "not connected"
// message.
HRESULT CQorv::EstablishConnection(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    int reason = 0;
    return OpenAsTheSearchDoes(request, root, target, &reason);
}

// Opens the session at the recorded address and, for a router found by discovery, searches once
// more and opens again if that fails. outReason must not be null: unlike the other pointers it is
// not checked. On success the result is that of the interface status update, so a failure code can
// come back with the session open.
HRESULT CQorv::OpenAsTheSearchDoes(CAsyncObject* request, CRouterData* root, CCommandTarget* target, int* outReason)
{
    if (!request || !root || !target)
        return E_POINTER;
    // Set for the whole opening and cleared below with no return in between. While it is set,
    // ReadVersion leaves the message about another router to this method, and ReopenSession does a
    // plain login instead of starting a second opening inside this one.
    m_bOpening = 1;
    int& reason = *outReason;
    reason = 0;
    HRESULT status = S_OK;
    // Asked before OpenSession runs, so that the answer describes the router as it was recorded
    // before this opening touched anything.
    const bool foundBefore = FoundByDiscovery(root);
    m_dwHeldRefusal = 0;
    m_bRefusalHeld = foundBefore ? 1 : 0;
    HRESULT hr = OpenSession(request, root, target, &reason, &status);
    m_bRefusalHeld = 0;
    // The flag goes down first, then the held refusal is taken and zeroed in one step, so it
    // cannot be told again by a later opening.
    const DWORD refused = m_dwHeldRefusal.exchange(0);
    // A router an earlier discovery found that cannot be opened at its address may be back in its
    // factory state (switched off and on before a setup was saved): discovery finds it again. When
    // it does not, the first failure stands, a refusal of the kept secrets told only now.
    HRESULT found = E_FAIL;
    // Just these three reasons say that the router may no longer be there as recorded. A model or
    // version refusal means it was reached and read, so a search would bring nothing new, and a
    // cancelled request must not start one.
    if (FAILED(hr) && hr != E_ABORT && foundBefore &&
        (reason == NCR_CONNECT_FAILED || reason == NCR_LOGIN_FAILED || reason == NCR_NO_ANSWER))
        found = DiscoverNewDevice(request, root, target);
    // The second opening replaces reason and status with its own. If it fails too, that failure is
    // the answer; there is no third try. A refusal held from the first try is not told on this
    // path. When no search was made, found still has its initial E_FAIL and the other branch runs.
    if (SUCCEEDED(found)) {
        hr = OpenSession(request, root, target, &reason, &status);
    } else {
        // another router found in its place: left as it is, and told as that
        if (found == QORV_E_OTHER_ROUTER) {
            hr = found;
            reason = NCR_OTHER_ROUTER;
        }
        if (refused)
            Notify(refused);
    }
    m_bOpening = 0;
    if (FAILED(hr)) {
        Notify(MT_MODEL_ROUTER_NOT_CONNECTED, reason);
        return hr;
    }
    // the interface status update's result is the answer; the session is open either way
    Notify(MT_MODEL_ROUTER_CONNECTED, 0);
    return status;
}

// Makes sure a session is open. IsConnected has three outcomes here: a failure is passed on, S_OK
// means there is nothing to do, and any other success code means the session must be opened again.
HRESULT CQorv::ReopenSession(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    HRESULT hr = target->IsConnected();
    if (FAILED(hr))
        return hr;
    if (hr == S_OK)
        return S_OK;
    // The full search is meant for routers found by discovery. Within an opening, or when a lost
    // session is to stay closed, a plain login is all that is tried.
    if (m_bOpening || m_bKeepLostClosed || !FoundByDiscovery(root))
        return Login(request, root, target);
    int reason = 0;
    hr = OpenAsTheSearchDoes(request, root, target, &reason);
    // the interface status update's failure leaves the session open
    if (SUCCEEDED(hr) || target->IsConnected() == S_OK)
        return S_OK;
    // found neither at its address nor by discovery: no session, as when one is lost, and told as
    // a router out of reach (it never answered this session)
    if (hr != E_ABORT && (reason == NCR_CONNECT_FAILED || reason == NCR_DISCOVERY_FAILED)) {
        // This follows the message OpenAsTheSearchDoes has already sent with its own reason.
        Notify(MT_MODEL_ROUTER_NOT_CONNECTED, NCR_DISCOVERY_FAILED);
        return ROUTER_E_NOT_CONNECTED;
    }
    // A cancel, a refused login or a failed check goes back unchanged, already reported by the
    // opening.
    return hr;
}

// True for a telnet router with a recorded address and the discovered mark. A failed read of any
// of these counts as "no", so the caller then takes the path without a search.
bool CQorv::FoundByDiscovery(CRouterData* root)
{
    CCurrentConnection* cc = nullptr;
    char address[32] = "";
    CONNECTION_C_TYPE desired = CONNECTION_C_UNKNOWN;
    int discovered = 0;
    return SUCCEEDED(root->GetCurrentConnection(&cc)) && cc &&
           SUCCEEDED(cc->GetDesiredIPAddress(address, sizeof address)) && *address &&
           SUCCEEDED(cc->GetDesiredConnectionType(&desired)) && desired == CONNECTION_C_TELNET &&
           SUCCEEDED(cc->GetDiscovered(&discovered)) && discovered;
}

// The reason is set ahead of each stage, so every early return carries the reason of the stage it
// broke off in. A failure to read the connection record itself leaves it at 0.
HRESULT CQorv::OpenSession(CAsyncObject* request, CRouterData* root, CCommandTarget* target, int* reason,
                           HRESULT* status)
{
    *reason = 0;
    *status = S_OK;
    CCurrentConnection* cc = nullptr;
    HRESULT hr = root->GetCurrentConnection(&cc);
    if (FAILED(hr))
        return hr;
    if (!cc)
        return E_FAIL;
    char desiredAddress[32] = "";
    CONNECTION_C_TYPE desired = CONNECTION_C_UNKNOWN;
    if (FAILED(hr = cc->GetDesiredIPAddress(desiredAddress, sizeof desiredAddress)) ||
        FAILED(hr = cc->GetDesiredConnectionType(&desired)))
        return hr;

    // Console and file connections need no address. For the others an empty address means the
    // router has yet to be found, and Connect below relies on the discovery having done so.
    if (!*desiredAddress && desired != CONNECTION_C_CONSOLE && desired != CONNECTION_C_FILE) {
        *reason = NCR_DISCOVERY_FAILED;
        if (FAILED(hr = DiscoverNewDevice(request, root, target))) {
            if (hr == QORV_E_OTHER_ROUTER)
                *reason = NCR_OTHER_ROUTER;
            return hr;
        }
    }
    // also a router that a discovery of its own opened before this opening
    const bool discovered = m_bOpenedOverHTTP != 0;
    *reason = NCR_CONNECT_FAILED;
    if (FAILED(hr = Connect(request, root, target)))
        return hr;
    // Turned on before QueryConnectedRouter, so the login and all queries run with the transcript
    // on.
    if (TranscriptWanted())
        target->UseDebugFile("router.out", "router.out");
    CONNECTION_C_TYPE current = CONNECTION_C_UNKNOWN;
    if (FAILED(hr = cc->GetCurrentConnectionType(&current)))
        return hr;
    // A file has no router behind it to log in to or query, so the opening is complete here.
    if (desired == CONNECTION_C_FILE || current == CONNECTION_C_FILE)
        return S_OK;

    Notify(MT_QORV_CHECKING_ROUTER_TYPE);
    // from here on the router was reached: one that stops answering refused nothing
    hr = QueryConnectedRouter(request, root, target, reason, status, discovered);
    // Replaces whatever reason the queries had reached. This matters to OpenAsTheSearchDoes:
    // NCR_NO_ANSWER allows a new search, NCR_QUERY_FAILED does not.
    if (FAILED(hr) && IsNoAnswer(hr))
        *reason = NCR_NO_ANSWER;
    return hr;
}

// Runs the stages in a fixed order: login, version, closing a newly discovered router, the model
// and version checks, recording its identity, then the inventory, services, neighbours and
// interface states. Nothing is recorded as the run's router until the checks have passed.
HRESULT CQorv::QueryConnectedRouter(CAsyncObject* request, CRouterData* root, CCommandTarget* target, int* reason,
                                    HRESULT* status, bool discovered)
{
    *reason = NCR_LOGIN_FAILED;
    HRESULT hr = Login(request, root, target);
    if (hr == QORV_E_OTHER_ROUTER)
        *reason = NCR_OTHER_ROUTER;
    if (FAILED(hr))
        return hr;
    // Counted before any query fills the model: 0 means the router was never inventoried. The
    // variable keeps this first count, so after QueryDevice it still tells that the inventory and
    // service search ran in this opening. A failed count is treated as 0.
    int interfaces = 0;
    if (FAILED(root->GetNumberOfInterfaces(&interfaces)))
        interfaces = 0;

    *reason = NCR_QUERY_FAILED;
    DWORD major = 0, minor = 0, release = 0;
    std::string identity;
    // Must come before the package, model and minimum version are read from root, since parsing
    // the version reply writes into root.
    if (FAILED(hr = ReadVersion(request, root, target, &major, &minor, &release, &identity))) {
        if (hr == QORV_E_OTHER_ROUTER)
            *reason = NCR_OTHER_ROUTER;
        return hr;
    }
    // a router found by discovery is closed again before anything else happens
    if (discovered && FAILED(hr = SecureNewRouter(request, root, target)))
        return hr;
    const _PACKAGE_INFO* package = nullptr;
    if (FAILED(hr = root->GetRoutersPackage(&package)))
        return hr;
    if (!package)
        return E_FAIL;
    Notify(MT_QORV_CHECKING_VERSION);
    unsigned long minMajor = 0, minMinor = 0, minRelease = 0;
    if (FAILED(hr = root->get_MinimumQorvVersion(&minMajor, &minMinor, &minRelease)))
        return hr;
    char model[256] = "";
    if (FAILED(hr = root->GetRouterModel(model, sizeof model)))
        return hr;
    // The model is checked before the version, so an unsupported router is reported as that even
    // when its version is too old as well.
    if (!ModelListed(package->szSupportedTypes, model)) {
        *reason = NCR_MODEL_NOT_SUPPORTED;
        return E_FAIL;
    }
    if (OlderThan(major, minor, release, minMajor, minMinor, minRelease)) {
        *reason = NCR_VERSION_TOO_OLD;
        return E_FAIL;
    }
    *reason = NCR_QUERY_FAILED;
    // The model and version checks passed. A discovered router is not saved: until a setup has
    // been applied, switching it off and on brings back the factory-fresh router, which discovery
    // finds again, never one that waits for the passwords this opening made up.
    if (discovered)
        m_bOpenedOverHTTP = 0;
    // the run's first opening: this router is the run's from now on
    CCurrentConnection* cc = nullptr;
    // An empty record marks the run's first opening, and the identity just read is stored. With a
    // record present, ReadVersion has already compared the two and would have returned on a
    // difference.
    std::string recorded;
    if (FAILED(hr = RecordedIdentity(root, &cc, &recorded)) ||
        (recorded.empty() && FAILED(hr = cc->SetRouterIdentity(identity))))
        return hr;
    // Skipped on a reopening with a filled model, which keeps what was read or set there before.
    if (interfaces == 0) {
        if (FAILED(hr = QueryDevice(request, root, target)))
            return hr;
        Notify(MT_QORV_EXAMINING_FEATURES);
        if (FAILED(hr = SearchForSupportedServices(request, root, target)))
            return hr;
    }
    CRouterNeighborhood* neighborhood = nullptr;
    int neighbors = 0;
    if (FAILED(hr = root->GetRouterNeighborhood(&neighborhood)))
        return hr;
    // An empty neighbour list is searched again at each opening. FindNeighborhood goes to
    // privileged mode by itself; when it is skipped after a service search, the other branch has
    // to do that.
    if (neighborhood && SUCCEEDED(neighborhood->GetNumberOfRouters(&neighbors)) && neighbors == 0) {
        if (FAILED(hr = FindNeighborhood(request, root, target)))
            return hr;
    } else if (interfaces == 0 && FAILED(hr = GoToState(request, root, target, QORV_STATE_PRIVILEGED))) {
        // the service search left the router in configuration mode
        return hr;
    }
    // Sends its command without a mode change of its own and relies on the privileged mode reached
    // above or by ReadVersion.
    if (FAILED(hr = FindInterfaceConnectedTo(request, root, target)))
        return hr;
    *status = UpdateInterfaceStatus(request, root, target);
    Notify(MT_QORV_FEATURES_OK);
    return S_OK;
}

// Turns off the router's web server and puts a password on its terminal lines. It expects
// privileged mode, which ReadVersion has reached. A failure ends the opening, so a router that
// stayed open is not set up any further.
HRESULT CQorv::SecureNewRouter(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    CCurrentConnection* cc = nullptr;
    HRESULT hr = root->GetCurrentConnection(&cc);
    if (FAILED(hr))
        return hr;
    if (!cc)
        return E_FAIL;
    char buffer[1024] = "";
    if (FAILED(hr = root->GetPassword(buffer, sizeof buffer)))
        return hr;
    std::string password = buffer;
    std::memset(buffer, 0, sizeof buffer);
    // Without a password of the model's the lines get one made up for this session alone: the
    // model keeps only what the user types.
    if (password.empty() && (password = CQorvSettings::RandomSecret(12)).empty())
        return E_FAIL;
    // The password becomes part of a command line below, so it is checked before anything is sent
    // or stored.
    if (!IsSafeCommandArgument(password.c_str()))
        return E_INVALIDARG;
    // Stored before the send: if the router takes the password and the reply is then lost, the
    // connection record already has the one a new login needs.
    if (FAILED(hr = cc->SetPassword(password.c_str())))
        return hr;
    // "|" separates the commands for MultiSend, each with its own line end. " login" and "
    // password" act within "line vty 0 4", so their order counts, and "end" brings the router back
    // to privileged mode for the queries that follow.
    const std::string commands = "configure terminal\r\n|no ip http server\r\n|line vty 0 4\r\n| login\r\n| password " +
                                 password + "\r\n|end\r\n";
    std::vector<char> reply(kSecureReply, '\0');
    {
        CConnectionLock hold(target);
        hr = target->MultiSend(commands.c_str(), reply.data(), kSecureReply);
    }
    if (FAILED(hr))
        return hr;
    if (cmdengine::HoldsRefusalMarker(reply.data()))
        return E_FAIL;   // the router refused one of the commands (its note on "login" is no refusal)
    // A cancel is reported even though the router has already taken the lines.
    return request->IsShutdown(0) ? E_ABORT : S_OK;
}

// Compares the router now answering with the recorded one. Without a record it succeeds and sends
// nothing. The router must already be in privileged mode, and on a difference the session stays
// open: closing it is left to the caller.
HRESULT CQorv::CheckSameRouter(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    CCurrentConnection* cc = nullptr;
    std::string recorded;
    HRESULT hr = RecordedIdentity(root, &cc, &recorded);
    if (FAILED(hr) || recorded.empty())
        return hr;
    CConnectionLock hold(target);
    std::string reply;
    if (FAILED(hr = ShowPrivileged(this, request, root, target, "show version\r\n", &reply)))
        return hr;
    return CQorvVersionParser::RouterIdentity(reply.c_str()) == recorded ? S_OK : QORV_E_OTHER_ROUTER;
}

HRESULT CQorv::QueryVersion(CAsyncObject* request, CRouterData* root, CCommandTarget* target, DWORD* major,
                            DWORD* minor, DWORD* release)
{
    return ReadVersion(request, root, target, major, minor, release, nullptr);
}

// Reads "show version" into the model and remembers the version text. major, minor and release are
// filled only if all three are given; identity may be null, as from QueryVersion.
HRESULT CQorv::ReadVersion(CAsyncObject* request, CRouterData* root, CCommandTarget* target, DWORD* major,
                           DWORD* minor, DWORD* release, std::string* identity)
{
    if (!request || !root || !target)
        return E_POINTER;
    // Read before anything is sent, so an unreadable record stops the query without touching the
    // router.
    CCurrentConnection* cc = nullptr;
    std::string recorded;
    HRESULT hr = RecordedIdentity(root, &cc, &recorded);
    if (FAILED(hr))
        return hr;
    if (request->IsShutdown(0))
        return E_ABORT;
    if (FAILED(hr = EnsureLoggedIn(request, root, target)) ||
        FAILED(hr = GoToState(request, root, target, QORV_STATE_PRIVILEGED)))
        return hr;
    if (request->IsShutdown(0))
        return E_ABORT;
    {
        CConnectionLock hold(target);
        std::string reply;
        if (FAILED(hr = ShowPrivileged(this, request, root, target, "show version\r\n", &reply)))
            return hr;
        // Another router where the run's router was is left as it is: nothing of it goes into the
        // model and nothing more is sent to it.
        const std::string answered = CQorvVersionParser::RouterIdentity(reply.c_str());
        if (!recorded.empty() && answered != recorded) {
            // During an opening the result travels back as a reason and OpenAsTheSearchDoes sends
            // the one message; outside an opening nobody else would tell it.
            if (!m_bOpening)
                Notify(MT_MODEL_ROUTER_NOT_CONNECTED, NCR_OTHER_ROUTER);
            Disconnect(request, root, target);
            return QORV_E_OTHER_ROUTER;
        }
        if (identity)
            *identity = answered;
        CQorvParser* made = nullptr;
        // The parser is picked by the version known so far, which comes from an earlier read and
        // is replaced further down.
        if (FAILED(hr = CQorvParserFactory::Create(QORV_PARSER_VERSION, m_strVersion, &made)))
            return hr;
        ParserPtr parser(made);
        if (FAILED(hr = parser->Parse(reply.c_str(), root))) {
            char ignored[1024] = "";
            // The reply to "exit" and the result of sending it are dropped, so the caller gets the
            // parse failure.
            target->Send("exit\r\n", ignored, sizeof ignored);
            return hr;
        }
        // The cast holds because the factory was asked for QORV_PARSER_VERSION.
        if (major && minor && release)
            static_cast<CQorvVersionParser*>(parser.get())->GetVersion(major, minor, release);
    }
    char version[64] = "";
    if (FAILED(hr = root->GetQorvVersion(version, sizeof version)))
        return hr;
    // The later parsers and service generators are picked by this text, so ReadVersion has to run
    // before QueryDevice and SearchForSupportedServices.
    m_strVersion = version;
    return request->IsShutdown(0) ? E_ABORT : S_OK;
}

// Fetches both replies under one lock, so no other command comes between them, and parses them
// after the lock is released. If the second parse fails, what the first wrote stays in the model.
HRESULT CQorv::QueryDevice(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    HRESULT hr = EnsureLoggedIn(request, root, target);
    if (FAILED(hr) || FAILED(hr = GoToState(request, root, target, QORV_STATE_PRIVILEGED)))
        return hr;
    if (request->IsShutdown(0))
        return E_ABORT;
    std::string version, protocols;
    {
        CConnectionLock hold(target);
        if (FAILED(hr = ShowPrivileged(this, request, root, target, "show version\r\n", &version)))
            return hr;
        if (request->IsShutdown(0))
            return E_ABORT;
        if (FAILED(hr = target->SendWhole("show protocols\r\n", protocols))) {
            // SendWhole does not go through ShowPrivileged here, so the session is closed by hand.
            Disconnect(request, root, target);
            return hr;
        }
    }
    CQorvParser* made = nullptr;
    if (FAILED(hr = CQorvParserFactory::Create(QORV_PARSER_INVENTORY, m_strVersion, &made)))
        return hr;
    ParserPtr inventory(made);
    if (FAILED(hr = inventory->Parse(version.c_str(), root)))
        return hr;
    if (request->IsShutdown(0))
        return E_ABORT;
    // made can be used again: the first parser already belongs to inventory.
    if (FAILED(hr = CQorvParserFactory::Create(QORV_PARSER_INTERFACE_NUMBERS, m_strVersion, &made)))
        return hr;
    ParserPtr numbers(made);
    if (FAILED(hr = numbers->Parse(protocols.c_str(), root)))
        return hr;
    Notify(MT_QORV_QUERY_SUCCESS);
    return S_OK;
}

// Asks one generator per service type whether the router knows its commands. A generator's failure
// closes the session but does not end the search; just a cancel or a missing generator does. The
// router is left in configuration mode, which QueryConnectedRouter undoes.
HRESULT CQorv::SearchForSupportedServices(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    HRESULT hr = EnsureLoggedIn(request, root, target);
    if (FAILED(hr) || FAILED(hr = GoToState(request, root, target, QORV_STATE_CONFIG)))
        return hr;
    // Walks the enum by value, so a new service type must lie between these two ends to be asked
    // about, and the factory must have a generator for each value in between.
    for (int type = SERVICE_IP_POOL; type <= SERVICE_TIMERANGEACCLIST; ++type) {
        CQorvService* generator = nullptr;
        if (FAILED(hr = CQorvServiceFactory::CreateByType(m_dwGroup, static_cast<SERVICE_TYPE>(type), m_strVersion, &generator)))
            return hr;
        if (!generator)
            return E_FAIL;
        hr = generator->CheckIfSupported(request, root, target);
        // Freed before the result is looked at, so no way out of the loop leaks it.
        delete generator;
        if (hr == E_ABORT)
            return hr;
        if (FAILED(hr))
            Disconnect(request, root, target);
    }
    Notify(MT_QORV_SUPPORTED_SERVICES_SEARCHED);
    return S_OK;
}

// The same check for a single service, run through the common generator frame in configuration
// mode.
HRESULT CQorv::CheckIfServiceSupported(CService* service, CAsyncObject* request, CRouterData* root,
                                       CCommandTarget* target)
{
    return cmdengine::RunGeneratorFrame(this, QORV_STATE_CONFIG, service, &CQorvService::CheckIfSupported, request,
                                        root, target);
}

HRESULT CQorv::FindNeighborhood(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    HRESULT hr = GoToState(request, root, target, QORV_STATE_PRIVILEGED);
    if (FAILED(hr))
        return hr;
    std::string reply;
    {
        CConnectionLock hold(target);
        if (FAILED(hr = target->SendWhole("show nbx neighbor\r\n", reply)))
            return hr;
    }
    CQorvParser* made = nullptr;
    if (FAILED(hr = CQorvParserFactory::Create(QORV_PARSER_NEIGHBORS, m_strVersion, &made)))
        return hr;
    hr = made->Parse(reply.c_str(), root);
    delete made;
    // On a cancel the neighbours are already in the model; the parse result goes back without the
    // completion message.
    if (FAILED(hr) || request->IsShutdown(0))
        return hr;
    Notify(MT_QORV_FIND_NEIGHBORHOOD_COMPLETE);
    return S_OK;
}

// Looks up the connection's current address in the router's ARP table and takes the Ethernet port
// named on that line as the connected interface.
HRESULT CQorv::FindInterfaceConnectedTo(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    std::string reply;
    HRESULT hr;
    {
        CConnectionLock hold(target);
        if (FAILED(hr = target->SendWhole("show ip arp\r\n", reply)))
            return hr;
    }
    CCurrentConnection* cc = nullptr;
    CONNECTION_C_TYPE type = CONNECTION_C_UNKNOWN;
    if (FAILED(hr = cmdengine::CurrentConnectionType(root, &cc, &type)))
        return hr;
    // Other connection kinds have no address to look up; the connected interface stays as it was.
    if (type != CONNECTION_C_TELNET)
        return S_OK;
    char address[20] = "";
    if (FAILED(hr = cc->GetCurrentIPAddress(address, sizeof address)))
        return hr;

    // the first line that holds the address as a whole word ("10.0.0.1" is not "10.0.0.10")
    const std::string_view text(reply.c_str());
    std::string_view line;
    // Returning true goes on to the next line, false stops. Without a match line stays empty,
    // neither port name is found in it, and the method ends with S_OK and nothing changed.
    cmdengine::ForEachLine(text, [&](std::string_view l) {
        if (cmdengine::FindAddressToken(l, address) == std::string_view::npos)
            return true;
        line = l;
        return false;
    });
    int number = -1;
    if (cmdengine::Contains(line, "Ethernet0"))
        number = 0;
    else if (cmdengine::Contains(line, "Ethernet1"))
        number = 1;
    else
        return S_OK;
    CInterface* itf = nullptr;
    if (FAILED(hr = root->GetInterface(&itf, INTERFACE_ETHERNET, number, -1)))
        return hr;
    return cc->SetConnectedInterface(itf);
}

// Pairs model and reply by counting: the n-th interface of a kind in the model gets the n-th line
// of that kind in "show protocols". Both must therefore list a kind in the same order.
HRESULT CQorv::UpdateInterfaceStatus(CAsyncObject* request, CRouterData* root, CCommandTarget* target)
{
    if (!request || !root || !target)
        return E_POINTER;
    if (request->IsShutdown(0))
        return E_ABORT;
    HRESULT hr = EnsureLoggedIn(request, root, target);
    if (FAILED(hr) || FAILED(hr = GoToState(request, root, target, QORV_STATE_PRIVILEGED)))
        return hr;
    std::string reply;
    {
        CConnectionLock hold(target);
        if (FAILED(hr = ShowPrivileged(this, request, root, target, "show protocols\r\n", &reply)))
            return hr;
        if (request->IsShutdown(0))
            return E_ABORT;
    }
    int count = 0;
    if (FAILED(hr = root->GetNumberOfInterfaces(&count)))
        return hr;
    int ethernet = 0, serial = 0, bri = 0;
    for (int i = 0; i < count; ++i) {
        CInterface* itf = nullptr;
        if (FAILED(hr = root->GetInterface(i, &itf)))
            return hr;
        // An empty slot is not counted, so the numbering of the interfaces behind it does not
        // shift.
        if (!itf)
            continue;
        INTERFACE_TYPE type = INTERFACE_NONE;
        if (FAILED(hr = itf->GetType(&type)))
            return hr;
        const char* key = nullptr;
        int occurrence = 0;
        switch (type) {
        case INTERFACE_ETHERNET:
            key = "Ethernet";
            occurrence = ++ethernet;
            break;
        // These four share one counter because their lines are all looked up as "Serial": a T1
        // followed by a serial interface takes occurrences 1 and 2.
        case INTERFACE_CSUDSU:
        case INTERFACE_SERIAL:
        case INTERFACE_E1:
        case INTERFACE_T1:
            key = "Serial";
            occurrence = ++serial;
            break;
        case INTERFACE_BRI:
        case INTERFACE_BRI_LEASED:
            key = "BRI";
            // Each BRI interface is taken to fill three matching lines, and the first of them is
            // read: the first interface gives 3*1-2 = 1, the second 4, the third 7.
            occurrence = 3 * ++bri - 2;
            break;
        default:
            // An unknown kind ends the update; interfaces handled before it keep their new status.
            return E_FAIL;
        }
        const CString line = CQorvParser::GetLine(reply.c_str(), key, occurrence);
        itf->SetInterfaceStatus(StatusOfLine(line.View()));
    }
    return S_OK;
}
