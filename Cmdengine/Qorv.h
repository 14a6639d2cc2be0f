// CQorv: the session with one router that is set up or watched. It keeps almost nothing itself:
// what it learns goes into the model (chiefly the root's current connection) and every command
// goes through the command target. Operations run on the model engine's worker threads, several
// at once on one session; the target's connection lock keeps one dialogue together.
//
// Every operation that takes them gets the request, the model root and the command target last
// and answers an HRESULT: E_POINTER for a null argument before anything happens, E_ABORT when
// the request is cancelled (which never closes the session). Progress goes out as MT_QORV_
// messages (QorvMessages.h) to the session's message group.
//
// Secrets: login, enable and set-up exchanges are kept out of the session transcript. A router
// found by discovery is never left open: the HTTP set-up frees VTY lines of their login only
// until the session has logged in, after which the HTTP server is off and every VTY line asks for
// a password again. Nothing of that is saved: until a setup has been applied and saved, the
// router comes back factory-fresh when switched off and on, and discovery finds it again.
//
// Credentials: the current connection always holds what the router asks for now. The setup
// changes the enable secret and, on a live session, moves the VTY lines to the new local user in
// one step (ConfigureBasicRouter), before the session may have to log in again elsewhere. A setup
// stopped while it sent that step may leave the router with the new ones: a login or enable
// password the router refuses is tried once more with those the setup gives the router.
#pragma once

#include "Devstore/ModelTypes.h"
#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <atomic>
#include <set>
#include <string>
#include <vector>

class CAsyncObject;
class CCommandTarget;
class CCurrentConnection;
class CInterface;
class CLayer2Node;
class CLine;
class CQorvInterface;
class CRouterData;
class CService;
namespace cmdengine {
struct HeldLine;
}

// The router's command mode, recognised from its prompt.
enum QORV_STATE : int {
    QORV_STATE_UNKNOWN = 0,
    QORV_STATE_USER = 1,           // "Router>"
    QORV_STATE_PRIVILEGED = 2,     // "Router#"
    QORV_STATE_CONFIG = 3,         // "Router(config)#"
    QORV_STATE_CONFIG_IF = 4,      // "Router(config-if)#"
    QORV_STATE_CONFIG_ROUTER = 5,  // "Router(config-router)#"
    QORV_STATE_CONFIG_LINE = 6,    // "Router(config-line)#"
    QORV_STATE_CONFIG_OTHER = 7,   // "Router(config-<other>)#"
    QORV_STATE_USERNAME = 8,       // "Username:"
    QORV_STATE_PASSWORD = 9,       // "Password:"
};

// ConnectToHTTPServer's answer when a request got no connection or no complete response.
inline constexpr HRESULT QORV_E_HTTP_UNREACHABLE = MAKE_HRESULT_VALUE(0x80040302u);
// The answer of a version query, and of every step that opens the session again, when the router
// that answers is not the one the run opened first (another model, serial number or interfaces):
// the session was closed with nothing sent to that router.
inline constexpr HRESULT QORV_E_OTHER_ROUTER = MAKE_HRESULT_VALUE(0x80040310u);

// A flag that holds only on the thread that set it: one session's pauses and closes run on
// its request's thread while other requests of the same session object run on theirs.
class CThreadFlag {
public:
    CThreadFlag() = default;
    CThreadFlag(const CThreadFlag&) {}
    CThreadFlag& operator=(const CThreadFlag&) { return *this; }
    ~CThreadFlag();
    CThreadFlag& operator=(int on);
    explicit operator bool() const;
};

class CQorv {
public:
    // Registers the display names of the session messages (again).
    explicit CQorv(DWORD group);
    CQorv(const CQorv&) = delete;
    CQorv& operator=(const CQorv&) = delete;
    virtual ~CQorv();

    // The router was opened by a discovery of an earlier run of the program (the wizard started
    // again from its archive) that may have ended before the router was closed again: the next
    // opening closes it as the first one does.
    void TakeOverDiscoveredRouter() { m_bOpenedOverHTTP = 1; }

    // Asks the router about every service type 2..24 (configuration mode) and records the
    // supported ones; a probe that fails closes the session and the search goes on.
    // MT_QORV_SUPPORTED_SERVICES_SEARCHED; S_OK.
    virtual HRESULT SearchForSupportedServices(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Opens the session: discovery of a new router when no address is known (telnet only), or
    // again when a router a discovery found cannot be connected to or logged in to at its
    // address, connect, login, version and model checks, the hardware and services of a model
    // without interfaces, neighbours, the PC's interface, interface status. Ends with
    // MT_MODEL_ROUTER_CONNECTED or MT_MODEL_ROUTER_NOT_CONNECTED with its reason. An open
    // session answers the interface status update's result (E_FAIL for an interface kind that
    // "show protocols" cannot be matched for), the failing step's code otherwise.
    virtual HRESULT EstablishConnection(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Leaves the router's prompt ("exit") and closes the target; MT_QORV_ROUTER_DISCONNECTED.
    // E_FAIL when the target is still open afterwards; a file target's failed close (the file
    // could not be put in place) is answered, without the message.
    virtual HRESULT Disconnect(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Opens the target by the desired connection type (telnet, console ports COM1..COM4, file).
    // MT_QORV_ROUTER_CONNECTED, or E_FAIL/the target's code and MT_QORV_ROUTER_NOT_CONNECTED.
    virtual HRESULT Connect(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Leaves a console session's command line tidy; other sessions: S_OK, nothing sent.
    virtual HRESULT Logout(CRouterData* root, CCommandTarget* target);
    virtual HRESULT Logout(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Connects when needed, answers the login and enable prompts and prepares the line (no
    // paging, no idle time-out). MT_QORV_LOGIN_SUCCESS_ROUTER_READY; a refused login
    // (MT_QORV_LOGIN_INVALID) or enable password (MT_QORV_ENABLE_PASSWORD_NOT_GOOD) closes the
    // session. A router other than the one the run opened first is found before the line is
    // prepared: MT_MODEL_ROUTER_NOT_CONNECTED with NCR_OTHER_ROUTER (outside an opening, which
    // tells its own end), then the session is closed; QORV_E_OTHER_ROUTER. A router that stops answering closes it too, without those messages, and the
    // transport's failure is answered (IsNoAnswer).
    virtual HRESULT Login(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Opens a lost session again the way the search opens it: a router a discovery found goes
    // through EstablishConnection (found again by discovery when it no longer answers, or no
    // longer takes the kept secrets, at its address); any other router, an opening's own steps
    // and a session kept closed once lost (SetReopenLostSession) log in at the address (Login).
    // S_OK once the session is open; ROUTER_E_NOT_CONNECTED when no router was reached, the
    // failing step's code otherwise.
    HRESULT ReopenSession(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Finds a factory-fresh router (ResolveName), tells it apart from the run's router when the
    // run has recorded one (TellFoundRouterApart), and sets it up over HTTP (ConnectToHTTPServer);
    // only then is the router recorded in the current connection (discovered, not to be erased,
    // its address desired over telnet). Another router is sent nothing more: QORV_E_OTHER_ROUTER,
    // told (MT_MODEL_ROUTER_NOT_CONNECTED with NCR_OTHER_ROUTER) outside an opening, which tells its
    // own end. Any other failure sets the connection type to not connected and sends
    // MT_QORV_ROUTER_NOT_CONNECTED; a set-up server that cannot be reached answers E_FAIL without a
    // message.
    virtual HRESULT DiscoverNewDevice(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Reads the hardware ("show version") and the interface numbering ("show protocols") into
    // the model. MT_QORV_QUERY_SUCCESS.
    virtual HRESULT QueryDevice(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Reads "show version" into the model (model, OS version) and the session's version text;
    // the numbers are written when all three places are given. A router other than the one the
    // current connection recorded at the run's first opening is not read: the session is closed,
    // QORV_E_OTHER_ROUTER.
    virtual HRESULT QueryVersion(CAsyncObject* request, CRouterData* root, CCommandTarget* target, DWORD* major,
                                 DWORD* minor, DWORD* release);
    // Asks the router about one service (configuration mode).
    virtual HRESULT CheckIfServiceSupported(CService* service, CAsyncObject* request, CRouterData* root,
                                            CCommandTarget* target);
    // Reads the neighbour routers into the model. MT_QORV_FIND_NEIGHBORHOOD_COMPLETE.
    virtual HRESULT FindNeighborhood(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Brings the router to QORV_STATE_PRIVILEGED or QORV_STATE_CONFIG (QORV_STATE_UNKNOWN only
    // enables a session at the user prompt). S_OK at once on a file target; E_INVALIDARG for
    // another mode; E_FAIL at a login prompt or a prompt it does not know (nothing is typed).
    virtual HRESULT GoToState(CAsyncObject* request, CRouterData* root, CCommandTarget* target, QORV_STATE wanted);
    // Saves the running configuration ("copy running-config startup-config", 45 s). S_OK only
    // when the router confirms with "[OK]"; E_FAIL for any other answer. The caller has the
    // router at the privileged prompt.
    virtual HRESULT SaveRunningConfig(CAsyncObject* request, CRouterData* root, CCommandTarget* target);

    // Tests of what was configured and refreshes of the model (QorvTests.cpp). The frame ones log
    // in when needed, run one generator operation in privileged mode and close the session on a
    // failure other than E_ABORT; no message.
    // Writes the node's interface again in connection-test form, waits for the link, runs the
    // tests and restores the interface, also when cancelled or failed after the interface was
    // written. MT_QORV_TEST_CONNECTION_SUCCESS, or MT_QORV_TEST_CONNECTION_FAIL when the test
    // could not be run; none when cancelled during the wait for the link.
    virtual HRESULT TestConnection(CLayer2Node* node, CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // The interface generator's test and restore under the connection lock.
    // MT_QORV_TEST_INTERFACE_SUCCESS, or MT_QORV_TEST_INTERFACE_FAIL when the test could not be
    // run (a failure other than E_ABORT).
    virtual HRESULT TestInterface(CInterface* itf, CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    virtual HRESULT TestService(CService* service, CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    virtual HRESULT KeepInterfaceCurrent(CInterface* itf, CAsyncObject* request, CRouterData* root,
                                         CCommandTarget* target);
    virtual HRESULT KeepServiceCurrent(CService* service, CAsyncObject* request, CRouterData* root,
                                       CCommandTarget* target);
    virtual HRESULT KeepLineCurrent(CLine* line, CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Every interface, service and line, then the router's load; stops at the first failure.
    virtual HRESULT KeepRouterCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // "shutdown" / "no shutdown" in the interface's section of an open session (no login);
    // MT_QORV_INTERFACE_SHUT_DOWN / MT_QORV_INTERFACE_STARTED on success. The session stays in
    // the interface's mode.
    virtual HRESULT ShutdownInterface(CInterface* itf, CAsyncObject* request, CRouterData* root,
                                      CCommandTarget* target);
    virtual HRESULT StartupInterface(CInterface* itf, CAsyncObject* request, CRouterData* root,
                                     CCommandTarget* target);

    // Erasing, reloading and templates (QorvErase.cpp).
    // With the current connection's erase flag set: erases the saved configuration, reloads,
    // forgets the old router's objects (unless the model came from a configuration file) and
    // opens the session again by discovery; MT_QORV_ERASE_CONFIG_COMPLETE. With the flag clear
    // only opens the session again. An unreadable flag fails with MT_QORV_ERASE_CONFIG_ERROR and
    // erases nothing; so does an erase the router does not confirm ("[OK]"), without a reload.
    virtual HRESULT EraseConfig(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Restarts the router, closes the session quietly and gives it 120 s of the platform clock
    // to come back, then with reconnect logs in again. S_OK once the wait passed (the login's
    // outcome goes out as MT_QORV_RELOAD_ROUTER_COMPLETE / _ERROR); E_ABORT when cancelled.
    virtual HRESULT ReloadRouter(CAsyncObject* request, CRouterData* root, CCommandTarget* target, int reconnect);
    // Sends a generated configuration file line by line (configuration mode; lines that may hold
    // a credential with the transcript paused) and saves it on the router, which must confirm
    // with "[OK]"; the file is deleted after the save. A file target gets the lines and is
    // closed. Nothing is sent when the file cannot be read or one of its lines could change the
    // command it is typed into. A refused line ends the sending: configuration mode is left,
    // nothing is saved, CMDTARGET_E_REFUSED. A router a discovery found first gets the user's
    // secrets (SendUserSecrets), whose failure sends nothing of the file. MT_QORV_ROUTER_CONFIGURED.
    virtual HRESULT SendTemplateFile(const CString& path, CAsyncObject* request, CRouterData* root,
                                     CCommandTarget* target);
    // ---- configuring the whole router (QorvConfigure.cpp) ----
    // Turns the whole model into the router's configuration: basic settings, services,
    // interfaces, the services' after-interface commands, the time range, lines and the
    // additional commands; on a router it saves ("[OK]" required) and then sends
    // MT_QORV_ROUTER_CONFIGURED; a file target gets the ".qorv" header, "end" and is closed.
    // A command the router refuses ends the run at once: configuration mode is left, nothing is
    // saved, CMDTARGET_E_REFUSED is answered and the target's GetRefusedCommand names the line.
    virtual HRESULT ConfigureRouter(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // One object's commands through its generator (configuration mode); a generator failure
    // other than E_ABORT closes the session. A refused command stops the generator at once and
    // answers CMDTARGET_E_REFUSED.
    virtual HRESULT ConfigureService(CService* service, CAsyncObject* request, CRouterData* root,
                                     CCommandTarget* target);
    virtual HRESULT ConfigureInterface(CInterface* itf, CAsyncObject* request, CRouterData* root,
                                       CCommandTarget* target);
    virtual HRESULT ConfigureLine(CLine* line, CAsyncObject* request, CRouterData* root, CCommandTarget* target);

    // Whether the calling thread is inside ConfigureRouter: a session lost there is not opened
    // again by the generators' frames.
    bool ConfiguringWholeRouter() const { return static_cast<bool>(m_bWholeRun); }
    // Whether this session only rehearses a configuration into a draft: a failure there closes
    // nothing.
    bool Rehearsing() const { return m_bRehearsal; }

    // Registers the display names of the session messages; harmless when repeated.
    void RegisterErrors();
    DWORD GetGroup() const { return m_dwGroup; }
    // The router OS version text of the last version query ("12.0 (3)"); empty before.
    const CString& GetVersionText() const { return m_strVersion; }
    // The enable secret the last HTTP set-up made up (no setting gave one) while the session
    // still logs in with it: S_OK with the session's enable password; S_FALSE and the empty text
    // when no secret was made up, or the router has taken the model's since. E_POINTER for a null
    // argument; the model's failure.
    HRESULT GetGeneratedEnableSecret(CRouterData* root, char* buffer, unsigned long size);
    // Off (the default): a request that finds the session lost logs in again. On: it closes the
    // lost session (MT_QORV_ROUTER_DISCONNECTED) and fails with ROUTER_E_NOT_CONNECTED; only
    // EstablishConnection opens a new one.
    void SetReopenLostSession(bool reopen) { m_bKeepLostClosed = !reopen; }

protected:
    // Answers the user-name and password prompts; S_OK when a command prompt follows.
    virtual HRESULT SendUsernameAndPassword(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // From the user prompt to the privileged prompt; MT_QORV_LOGIN_SUCCESSFUL.
    virtual HRESULT SendEnablePassword(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Frees the first two VTY lines of their login and gives the router an enable secret over
    // its HTTP configuration server. A refused request fails with MT_QORV_HTTP_NOT_CONFIGURED; a
    // request without a connection or a whole response answers QORV_E_HTTP_UNREACHABLE and no
    // message.
    virtual HRESULT ConnectToHTTPServer(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // A router discovery found, for a run whose current connection has recorded its router: its
    // "show version" read through the HTTP configuration server, which changes nothing, and its
    // identity compared as the telnet opening compares it. S_OK for the recorded router, or at once
    // (nothing asked) when none is recorded; QORV_E_OTHER_ROUTER for another, told outside an
    // opening. A refused request fails with MT_QORV_HTTP_NOT_CONFIGURED; a request without a
    // connection or a whole response answers QORV_E_HTTP_UNREACHABLE and no message.
    virtual HRESULT TellFoundRouterApart(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // The found router's address on the current connection, for its HTTP configuration server:
    // none usable is told as MT_QORV_HTTP_NOT_CONFIGURED and fails E_FAIL.
    HRESULT FoundRouterAddress(CCurrentConnection* cc, std::string* address);
    // One GET of path from that server: S_OK with the page's body (where body is given); a refusal
    // is told as MT_QORV_HTTP_NOT_CONFIGURED and fails E_FAIL; no connection or whole response
    // answers QORV_E_HTTP_UNREACHABLE, a cancel E_ABORT.
    HRESULT GetFromHTTPServer(CAsyncObject* request, const std::string& address, const std::string& path,
                              std::string* body);
    // Broadcasts the discovery query; the address of the router that answers it becomes the
    // current address (where the set-up goes).
    virtual HRESULT ResolveName(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Sets every interface's status from "show protocols".
    virtual HRESULT UpdateInterfaceStatus(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Closes what the HTTP set-up opened: HTTP server off, login and a line password on every
    // VTY line (the model's password, else a random one the session alone keeps). Nothing is
    // saved.
    virtual HRESULT SecureNewRouter(CAsyncObject* request, CRouterData* root, CCommandTarget* target);

    // The router's CPU load and memory into the root's main board (privileged mode).
    virtual HRESULT KeepMBoardCurrent(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Host name, local user, enable secret, small servers off, source routing off with IP
    // routing, the router's ISDN switch type, the DHCP relay; on a live session VTY lines that
    // the model has log in locally take the local user at once. The current connection then
    // takes the new enable secret, and the new user where the router asks for it.
    virtual HRESULT ConfigureBasicRouter(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // On a telnet session whose interface gets a new address: sends the address, closes the
    // session (MT_QORV_ETHERNET_IP_CHANGING, MT_QORV_ETHERNET_IP_CHANGED), reaches the router at
    // the new address (tried for a while: the router takes it up in its own time) and logs in
    // there. S_OK when nothing changes.
    virtual HRESULT CheckIfConnectionWillBeChanged(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // The service's commands that need the interfaces (configuration mode).
    virtual HRESULT ConfigureServiceAfter(CService* service, CAsyncObject* request, CRouterData* root,
                                          CCommandTarget* target);

    // Probes the prompt with up to three line ends, each waited for probeMs (0: the target's own
    // time-out). A file has no prompt: QORV_STATE_UNKNOWN without writing anything.
    HRESULT GetCurrentState(QORV_STATE* state, CCommandTarget* target, DWORD probeMs = 0);
    // Configuration mode for putting a test back (GoToState; for a cancelled request the prompt
    // probe and "configure terminal" from the privileged prompt). The answer is the exchange's:
    // a router that did not answer (IsNoAnswer) is told as that.
    HRESULT EnterConfigForRestore(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Puts the connection test's changes back, also after a cancel (Stop, Skip All, the wizard
    // left): the router never keeps them. A router that does not answer is closed and told lost.
    // The answer is the putting back's.
    HRESULT PutBackAfterTest(CQorvInterface* generator, CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // What a test could not put back (the router silent, or the wizard left meanwhile), put back
    // now from the privileged prompt and forgotten once the router took it. S_OK when there was
    // nothing to put back.
    HRESULT PutBackLeftTest(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // The putting back itself, from configuration mode only: a cancel that comes before or while
    // it goes out has it go out again (it changes nothing twice).
    HRESULT RestoreTestForm(CQorvInterface* generator, CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Finds the Ethernet interface whose ARP line holds the session's address (telnet only).
    HRESULT FindInterfaceConnectedTo(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // Opens a lost session again (ReopenSession); S_OK on an open one.
    HRESULT EnsureLoggedIn(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // A refused login or enable password (MT_QORV_LOGIN_INVALID, MT_QORV_ENABLE_PASSWORD_NOT_GOOD):
    // told at once, or, on the thread of an opening that may still find the router by discovery,
    // told at its end when discovery did not find it.
    void TellRefusal(DWORD message);
    // One session message to the session's group (group 0 where given).
    void Notify(DWORD message, LPARAM param = 0, int line = __builtin_LINE()) const;
    void NotifyGroup(DWORD message, LPARAM param, DWORD group, int line = __builtin_LINE()) const;

    DWORD m_dwGroup;
    CString m_strVersion;
    // Set on the thread whose EstablishConnection runs: its Disconnect stays quiet; another
    // thread's lost session is still told.
    CThreadFlag m_bOpening;
    CThreadFlag m_bQuietClose;    // set around a closing Disconnect that must stay quiet
    CThreadFlag m_bQuietConnect;  // set around a Connect whose failure is tried again
    CThreadFlag m_bWholeRun;      // set around ConfigureRouter's walk
    CThreadFlag m_bRefusalHeld;   // set around an opening's try at the kept address (TellRefusal)
    std::atomic<DWORD> m_dwHeldRefusal{0};
    int m_bSecretMadeUp = 0;   // the last HTTP set-up made up the enable secret
    // A discovery opened a router over HTTP that no opening has closed again yet.
    std::atomic<int> m_bOpenedOverHTTP{0};
    std::atomic<bool> m_bKeepLostClosed{false};  // see SetReopenLostSession

private:
    HRESULT ConsoleProbe(CAsyncObject* request, CRouterData* root, CCommandTarget* target, int port, bool* answered,
                         bool* firstWakeUp);
    // Whether the desired address is that of a router a discovery found (over telnet).
    static bool FoundByDiscovery(CRouterData* root);
    // A router a discovery found runs the secrets its opening made up; before a template's lines
    // it gets the user's from the model: the router name as a local user with the password, the
    // enable secret, and VTY lines 0-4 that log in with the local users and keep no line password.
    // S_OK with nothing sent for a file or any other router; E_ACCESSDENIED, nothing sent, when
    // the model holds no password or no enable password.
    HRESULT SendUserSecrets(CRouterData* root, CCommandTarget* target);
    // EstablishConnection, with the reason of a failure (NCR_*) in *reason.
    HRESULT OpenAsTheSearchDoes(CAsyncObject* request, CRouterData* root, CCommandTarget* target, int* reason);
    // The opening's steps; status gets the interface status update's result.
    HRESULT OpenSession(CAsyncObject* request, CRouterData* root, CCommandTarget* target, int* reason,
                        HRESULT* status);
    // On a logged-in session at the privileged prompt: S_OK, nothing sent, when the current
    // connection has recorded no router yet; else "show version" tells whether the router is the
    // recorded one (S_OK) or another (QORV_E_OTHER_ROUTER).
    HRESULT CheckSameRouter(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // QueryVersion; identity (when given) gets what identifies the router that answered.
    HRESULT ReadVersion(CAsyncObject* request, CRouterData* root, CCommandTarget* target, DWORD* major, DWORD* minor,
                        DWORD* release, std::string* identity);
    // The opening's steps once the router was reached: the login and the queries. The first
    // opening of a run records the router's identity in the current connection.
    HRESULT QueryConnectedRouter(CAsyncObject* request, CRouterData* root, CCommandTarget* target, int* reason,
                                 HRESULT* status, bool discovered);
    HRESULT ConfigureWholeRouter(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
    // The whole configuration made into a draft that goes nowhere, by a session of its own that
    // changes nothing of the model: every value is checked before a router's first line goes out.
    // E_INVALIDARG or a line too long (what was held back noted on target) when one cannot be
    // sent, E_ABORT when cancelled; S_OK otherwise.
    // The lines the draft took go into *drafted when given.
    HRESULT RehearseWholeRouter(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                                std::vector<std::string>* drafted = nullptr);
    // Takes back the setup lines the router's running configuration holds as the record names them
    // that this setup's commands (sent) did not write, in configuration mode; the user keepUser
    // (the session's login) stays. What the record holds that stays is noted as left
    // (CCommandTarget::NoteLeft) and its setting goes into carried. Without a record nothing is
    // taken back, and what one would have taken back is noted as left. held gets what the router
    // holds before the withdrawal; S_FALSE when its listing was too long to read (no record).
    HRESULT WithdrawLeftLines(CAsyncObject* request, CRouterData* root, CCommandTarget* target,
                              const std::vector<std::string>& sent, const char* keepUser,
                              const std::set<std::string>& record, std::vector<cmdengine::HeldLine>* held,
                              std::set<std::string>* carried);
    // The running configuration, read whole at the privileged prompt (a cut listing is never used).
    HRESULT ReadListing(CAsyncObject* request, CRouterData* root, CCommandTarget* target, std::string* listing);

    bool m_bRehearsal = false;  // a rehearsal's own session (RehearseWholeRouter)
    // What this session sent to the router since the record was last kept, outside a run that
    // kept it: a link test's lines, a run's that stopped before its save. The next run judges the
    // settings it touched as this program's (cmdengine::WithStoppedRun).
    std::vector<std::string> m_unsettledSent;
    // The router's running configuration as this session found it before it first wrote there,
    // where the router has a record (a second setup): what of it the owner changed is judged by it
    // (a link test writes the connection as the model has it before the setup runs).
    std::string m_foundListing;
    // The router holds what this session sent as settled (its record kept anew): clears both.
    void ForgetUnsettled()
    {
        m_unsettledSent.clear();
        m_foundListing.clear();
    }
    // Reads m_foundListing when this session has written nothing on a router that has a record.
    void KeepFoundListing(CAsyncObject* request, CRouterData* root, CCommandTarget* target);
};

class CQorvClassFactory {
public:
    // A new session of that group for the caller to delete. E_POINTER for a null out,
    // E_OUTOFMEMORY.
    static HRESULT GetQorv(DWORD group, CQorv** out);
};
