// Where router commands go: a live router session or a configuration file.
#pragma once

#include "Linkwire/Router.h"
#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace cmdengine {
class LeftAsTheyAre;
}

inline constexpr DWORD DEVICE_TYPE_ROUTER = 1;
inline constexpr DWORD DEVICE_TYPE_FILE = 2;

// Send's answer when the router refused the command (a parser's marker, or a message of its own
// answering a configuration line: cmdengine::HoldsRefusalMarker); GetRefusedCommand names the
// line.
inline constexpr HRESULT CMDTARGET_E_REFUSED = MAKE_HRESULT_VALUE(0x80040301u);

// Whether a failure means the router did not answer (no reply in time, or the link gone), not
// that it refused what was sent.
inline bool IsNoAnswer(HRESULT hr) { return hr == ROUTER_E_TIMEOUT || hr == ROUTER_E_NOT_CONNECTED; }

// Whether a failure means a reply or a line the session could not take whole: nothing of it may
// be used.
inline bool IsTooLong(HRESULT hr) { return hr == ROUTER_E_REPLY_TOO_LONG || hr == ROUTER_E_LINE_TOO_LONG; }

namespace cmdengine {
// Commands the router targets of this process have sent and had answered, over every session.
uint64_t CommandsSentToRouters();

// One piece of a change of what the router holds (its old form taken back right before its new
// form is written; CCommandTarget::SendChange).
struct ChangeStep {
    std::string piece;  // what goes: one line with its line end
    // What takes the piece back once it went, pieces parted by "|" (empty: nothing, or it goes
    // with another step's): the old form's lines for a withdrawal, the "no" form for a new form.
    std::string undo;
    // A withdrawal's: the old form's line the router runs without until undo goes (empty for a
    // new form).
    std::string lacks;
};

// What a withdrawal ("no " and taken) takes back of a router's running configuration (listing):
// each global line that is taken or starts with it and a blank, with the lines indented under it.
struct TakenBack {
    std::string putBack;  // those lines as listed, pieces parted by "|"; empty when one of them
                          // cannot be sent again as it is (CheckListedLine)
    std::string lacks;    // the global lines, one a line
};
TakenBack TakenBackBy(std::string_view taken, std::string_view listing);

// The lines of text (pieces parted by "|") as the steps of a change of what listing holds: a
// "no TAKEN" line is put back as TakenBackBy has it; a later line starting at its first column
// that is TAKEN or starts with it and a blank is taken back by that withdrawal (the first such
// line only: it takes the others with it), any other such line by its "no" form; an indented line
// goes with the line it is under. A line of blanks goes with the step before it. For texts of
// global lines and the lines indented under them.
std::vector<ChangeStep> ChangeSteps(std::string_view text, std::string_view listing);

// The longest router's words a refusal keeps (GetRefusalWords), "..." after a cut.
inline constexpr size_t kLongestRefusalWords = 160;
}  // namespace cmdengine

// Size of the reply buffer MultiSend uses for each piece.
inline constexpr DWORD MULTISEND_REPLY_SIZE = 30000;

class CCommandTarget {
public:
    CCommandTarget();
    CCommandTarget(const CCommandTarget&) = delete;
    CCommandTarget& operator=(const CCommandTarget&) = delete;

    virtual HRESULT Connect(int port) = 0;
    virtual HRESULT Connect(const char* address, int port) = 0;
    virtual HRESULT Disconnect();
    virtual HRESULT Send(const char* command, char* reply, DWORD replySize) = 0;
    // Send with the reply kept whole (a listing): a router's reply longer than
    // CRouter::kLongestReply answers ROUTER_E_REPLY_TOO_LONG. Other targets: their Send's reply
    // (up to 256 KB).
    virtual HRESULT SendWhole(const char* command, std::string& reply);
    virtual HRESULT IsConnected() = 0;
    // Waits for a new session's greeting (up to ms); S_OK at once where there is none to wait for.
    virtual HRESULT WaitForGreeting(DWORD ms);
    // Waits until the router has answered what was sent: its prompt is back and the line has
    // been quiet for settleMs; at most ms. S_OK when it has (at once where there is no router),
    // S_FALSE when ms passed first, E_ABORT when cancelled, ROUTER_E_NOT_CONNECTED.
    virtual HRESULT WaitUntilAnswered(DWORD ms, DWORD settleMs);
    virtual HRESULT GetDeviceType(DWORD* type) = 0;
    virtual HRESULT UseDebugFile(const char* file, const char* file2);
    virtual HRESULT UseDebugFile(int on) = 0;
    virtual HRESULT GetPrompt(CString& prompt);
    virtual HRESULT SetPrompt(const char* prompt);
    virtual HRESULT SetNotifyCallback(ROUTER_NOTIFY_CALLBACK callback, DWORD_PTR context);
    virtual HRESULT SetTimeout(DWORD ms, DWORD* old);
    virtual HRESULT CancelCommand();
    virtual HRESULT UncancelCommand();
    virtual ~CCommandTarget();

    // The connection lock (recursive): serialises one session between threads.
    HRESULT LockConnection();
    HRESULT UnlockConnection();

    // Sends commands cut at every character of delimiters (null: "|"), piece by piece; empty
    // pieces are skipped. A piece that may hold a credential is sent with the transcript paused
    // (resumed after it unless it went unanswered). Stops at the first failing piece and answers
    // its code. Replies are appended to out while
    // they fit in outSize (with the NUL); a reply that does not fit is left out.
    HRESULT MultiSend(const char* commands, char* out, DWORD outSize, const char* delimiters = nullptr);

    // Sends a text file in blocks of up to 1024 bytes (a missing file is created empty).
    HRESULT ImportConfigFile(const char* path);

    // The line of the last refused command, credentials masked: S_OK, or S_FALSE and the empty
    // text when no command was refused since the last configuration run (CRefusalStop) began.
    HRESULT GetRefusedCommand(CString& line);
    // The router's words that refused that line (its message's line, without control characters,
    // credentials masked, at most cmdengine::kLongestRefusalWords): S_OK, or S_FALSE and the empty
    // text when no command was refused or the router's words are not known.
    HRESULT GetRefusalWords(CString& words);
    // What the running router lacks since the last configuration run (CRefusalStop) began: the
    // lines of an old form a change took back (SendChange) and could not put back, one a line,
    // credentials masked. S_OK, or S_FALSE and the empty text when it lacks nothing so.
    HRESULT GetLacking(CString& lines);
    // Sends a change's steps in turn under the connection lock. When a step is not taken (the
    // router refused it, or it was not sent), what went is undone, last first, so that the router
    // runs the old form again; what of the old form could not be put back (a put-back refused, the
    // link lost, a step unanswered) is noted as lacking. The refused step stays the run's refused
    // command, and a run that stopped at it (CRefusalStop) stays stopped. S_OK, or the failing
    // step's code.
    HRESULT SendChange(const std::vector<cmdengine::ChangeStep>& steps);
    // The router's running configuration the configuration run read before it began (what its
    // changes put back is taken from it: cmdengine::ChangeSteps); empty outside a run or where none
    // was read.
    void KeepRunListing(std::string listing);
    std::string RunListing();
    // What the run held back unsent (a value or a line too long to send, or unfit for a command):
    // the setting's name, or a line's start with its credentials masked. S_OK, or S_FALSE and the
    // empty text when nothing was held back since the last configuration run (CRefusalStop) began.
    HRESULT GetUnsent(CString& what);
    // Notes what was held back unsent; the run's first note stays.
    void NoteUnsent(std::string_view what);
    // What the last configuration run left on the router as it stood where the answers would have
    // changed or taken it back, for want of a record that this program wrote it or as its owner's
    // (a list, pool or routing process made or changed by hand): the router's lines or the names
    // of what it left whole, one a line, secrets masked (a user's name shown). S_OK, or S_FALSE and
    // the empty text when it left nothing so.
    HRESULT GetLeft(CString& lines);
    // Notes a line left so (each once); ForgetLeft starts a configuration run's list afresh.
    void NoteLeft(std::string_view line);
    void ForgetLeft();
    // Lets the calling thread send again after its run (CRefusalStop) stopped at a refusal, to
    // leave configuration mode or close the session; the refused line stays recorded.
    void ResumeAfterRefusal();

    // Keeps each command a router target sends from now on in *into (null: no longer).
    void RecordSent(std::vector<std::string>* into);
    // Leaves the lines *lines holds back out of each command a router target sends from now on
    // (null: none).
    void LeaveAsTheyAre(cmdengine::LeftAsTheyAre* lines);

protected:
    // A router target's command, sent: kept where RecordSent asks.
    void NoteSent(std::string_view command);
    // A router target's command without the lines LeaveAsTheyAre holds back (empty: none of it
    // goes); each section of the owner's whose removal it held back is noted as left (NoteLeft).
    std::string LeftOut(std::string_view command);
    // The one check every target (a router's session, a file, a rehearsal's draft) makes of a
    // command before any of it goes: every line has its values (LineWithEmptyValue), and no line
    // is longer than a session sends whole (linkwire::ReplyMatcher::kLongestLine). S_OK; else
    // E_INVALIDARG or ROUTER_E_LINE_TOO_LONG with the line's start noted unsent (credentials
    // masked), and nothing of command may go. Of what is typed for the router's own prompts
    // (CTypedAnswer) only the length is looked at. Call under the connection lock.
    HRESULT CheckSendable(std::string_view command);
    // Reads a reply to command for the router's refusal markers: S_OK, or CMDTARGET_E_REFUSED
    // with the refused line recorded (a put-back's is not: SendChange) and put in *refused,
    // credentials masked. A refused removal of what may not exist (cmdengine::IsHarmlessRefusal)
    // and any refusal inside CRefusalAllowed answer S_OK. Call under the connection lock.
    HRESULT ReadRefusal(std::string_view command, std::string_view reply, std::string* refused = nullptr);
    // Whether the connection lock's holder is putting an old form back (SendChange): a refusal
    // now is the put-back's, not the run's. Call under the connection lock.
    bool PuttingBack();
    // Whether the calling thread's run (CRefusalStop) has stopped at a refusal: its sends then
    // answer CMDTARGET_E_REFUSED without sending.
    bool StoppedByRefusal();

private:
    friend class CCountedScope;
    friend class CRefusalAllowed;
    friend class CRefusalStop;
    friend class CTypedAnswer;

    std::recursive_mutex m_connectionLock;

    // Notes the old form's line a change could not put back.
    void NoteLacking(std::string_view line);

    std::mutex m_refusalLock;
    std::string m_refusedLine;
    std::string m_refusalWords;
    std::vector<std::string> m_lacking;
    // scopes of the thread that holds the connection lock that put an old form back: a refusal in
    // them is answered, and is not the run's
    int m_puttingBack = 0;
    bool m_refused = false;
    std::string m_unsent;
    std::vector<std::string> m_leftLines;
    // the run that stops at the first refusal: its thread, its nesting and whether it stopped
    std::thread::id m_stopOwner;
    int m_stopDepth = 0;
    bool m_stopped = false;
    // scopes of the thread that holds the connection lock in which every refusal is allowed
    int m_allowed = 0;
    // scopes of the thread that holds the connection lock that answer the router's own prompts
    int m_typed = 0;

    std::string m_runListing;  // under m_recordLock
    std::mutex m_recordLock;
    std::vector<std::string>* m_record = nullptr;
    cmdengine::LeftAsTheyAre* m_left = nullptr;
};

// Holds the connection lock of a target for a scope.
class CConnectionLock {
public:
    explicit CConnectionLock(CCommandTarget* target) : m_target(target) { m_target->LockConnection(); }
    ~CConnectionLock() { m_target->UnlockConnection(); }
    CConnectionLock(const CConnectionLock&) = delete;
    CConnectionLock& operator=(const CConnectionLock&) = delete;

private:
    CCommandTarget* m_target;
};

// Holds the connection lock for a scope and counts the scope in one of the target's counters
// meanwhile (what the calling thread sends in it is read differently).
class CCountedScope {
public:
    CCountedScope(CCommandTarget* target, int CCommandTarget::*counter);
    ~CCountedScope();
    CCountedScope(const CCountedScope&) = delete;
    CCountedScope& operator=(const CCountedScope&) = delete;

private:
    CCommandTarget* m_target;
    int CCommandTarget::*m_counter;
};

// Allows every refusal for a scope and holds the connection lock meanwhile: a support probe,
// whose inline help and half-typed line the router may well refuse.
class CRefusalAllowed : public CCountedScope {
public:
    explicit CRefusalAllowed(CCommandTarget* target) : CCountedScope(target, &CCommandTarget::m_allowed) {}
};

// Holds the connection lock for a scope in which what is sent answers a prompt of the router's
// own (a login's name or password, typed by the user): it goes as it is, never judged as a
// command.
class CTypedAnswer : public CCountedScope {
public:
    explicit CTypedAnswer(CCommandTarget* target) : CCountedScope(target, &CCommandTarget::m_typed) {}
};

// A run of configuration commands on the calling thread that stops at the first refusal: from
// then on the thread's sends answer CMDTARGET_E_REFUSED without sending, until the target's
// ResumeAfterRefusal (to leave configuration mode) or the end of the outermost run. Nested runs share the outer one. The run
// starts by forgetting an earlier refused command.
class CRefusalStop {
public:
    explicit CRefusalStop(CCommandTarget* target);
    ~CRefusalStop();
    CRefusalStop(const CRefusalStop&) = delete;
    CRefusalStop& operator=(const CRefusalStop&) = delete;

private:
    CCommandTarget* m_target;
    bool m_owner = false;
};
