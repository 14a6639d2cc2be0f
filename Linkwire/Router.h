// CRouter: the line-by-line session with one router over telnet or a serial console.
//
// Send writes a text unchanged (it carries its own line ends) and gathers the router's echo,
// answer and the prompt that follows. One reader thread per open session takes what the router
// sends; when the link is lost, or a write to it failed (refused, or not taken within its wait), it
// calls the notify callback with ROUTER_NOTIFY_LINK_LOST.
//
// Settings: the serial device of COM port index n (0 = COM1) is the environment variable
// TRELLAN_COM<n+1>, default /dev/ttyS<n>; lines run at 9600 baud 8N1.
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <memory>
#include <string>

// Called from the library's own thread; must not wait for the command target's lock.
using ROUTER_NOTIFY_CALLBACK = void (*)(DWORD code, DWORD_PTR context);

inline constexpr DWORD ROUTER_NOTIFY_LINK_LOST = 10;
// How long Send waits for the router's next characters: a router may work out an answer for some
// seconds; one quiet for longer is not answering.
inline constexpr DWORD ROUTER_DEFAULT_TIMEOUT_MS = 12000;

// Send's answer when no prompt ended the reply within the time-out.
inline constexpr HRESULT ROUTER_E_TIMEOUT = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
// Send's answer when the session is closed or the link was lost.
inline constexpr HRESULT ROUTER_E_NOT_CONNECTED = HRESULT_FROM_WIN32(1167); // device not connected
// Send's answer, before anything is sent, for a text with a line too long to tell answered.
inline constexpr HRESULT ROUTER_E_LINE_TOO_LONG = MAKE_HRESULT_VALUE(0x80040311u);
// Send's answer (std::string form) when the reply went on past kLongestReply: read to its
// prompt, not kept.
inline constexpr HRESULT ROUTER_E_REPLY_TOO_LONG = MAKE_HRESULT_VALUE(0x80040312u);

namespace linkwire {
struct RouterSession;
// How many waits for a router's answer are under way in this process (a test that moves the
// clock on at once lets them end first).
int WaitsInProgress();
}

class CRouter {
public:
    CRouter();
    ~CRouter();
    CRouter(const CRouter&) = delete;
    CRouter& operator=(const CRouter&) = delete;

    // Serial console on COM port index (0 is COM1). A session still open is closed first.
    HRESULT Connect(int comPort);
    // Telnet to a dotted-quad address and TCP port. A session still open is closed first.
    HRESULT Connect(const char* address, int port);
    HRESULT Disconnect();
    // Sends text and gathers the reply up to the prompt (linkwire::ReplyMatcher: the session's own
    // prompt, learned from the prompts its answers ended at; a login prompt only where a login is
    // expected), the router's log messages left out (the transcript keeps them); reply gets at
    // most size-1 characters
    // and a NUL (reply may be null with size 0). S_OK when a prompt ended the reply,
    // ROUTER_E_TIMEOUT when the router sent nothing for the time-out, E_ABORT when cancelled,
    // ROUTER_E_NOT_CONNECTED when the link is gone.
    // With a time-out of 0 the text is sent and S_OK answered without waiting. A text with a line
    // longer than linkwire::ReplyMatcher::kLongestLine is not sent: ROUTER_E_LINE_TOO_LONG.
    HRESULT Send(const char* text, char* reply, DWORD size);
    // The longest reply the std::string form keeps.
    static constexpr size_t kLongestReply = 1u << 20;
    // As above, the reply kept whole in reply; one longer than kLongestReply is read to its
    // prompt and answers ROUTER_E_REPLY_TOO_LONG with reply empty.
    HRESULT Send(const char* text, std::string& reply);
    // Waits for the router's first words on a new session: until it has sent something and then
    // paused for quietMs, at most ms in all (at once when it has spoken before). S_OK when
    // something came, ROUTER_E_TIMEOUT when nothing did, ROUTER_E_NOT_CONNECTED, E_ABORT.
    HRESULT WaitForOutput(DWORD ms, DWORD quietMs);
    // Waits until the router has answered what was sent last: the session's own prompt has come
    // since (log messages alone are no answer), at the end of the line or followed by late console
    // messages, or the line ends at a question (a login prompt too), and nothing more has come for
    // settleMs; at most ms in all. S_OK when it has, S_FALSE when ms passed first, E_ABORT when cancelled,
    // ROUTER_E_NOT_CONNECTED. What came meanwhile stays for the next Send.
    HRESULT WaitUntilAnswered(DWORD ms, DWORD settleMs);
    HRESULT IsConnected();
    HRESULT SetTimeout(DWORD ms, DWORD* old);
    HRESULT CancelCommand();
    HRESULT UncancelCommand();
    HRESULT SetNotifyCallback(ROUTER_NOTIFY_CALLBACK callback, DWORD_PTR context);
    // Starts the transcript: what is sent goes to file, what is received to file2 (one file when
    // both names are the same). Created with owner-only permissions.
    HRESULT UseDebugFile(const char* file, const char* file2);
    // 0 pauses the transcript, 1 resumes it.
    HRESULT UseDebugFile(int on);
    // Writes one line of our own into the transcript ("*** text"), unless it is paused. S_OK,
    // E_POINTER, E_INVALIDARG for a text with a control character.
    HRESULT Note(const char* text);
    // The prompt characters that end a reply (default ">#"); a login prompt ends it where a login
    // is expected.
    HRESULT SetPrompt(const char* prompt);
    HRESULT GetPrompt(CString& prompt);

private:
    // One exchange; at most cap characters of the reply go into *reply.
    HRESULT Exchange(const char* text, size_t cap, std::string* reply);

    std::unique_ptr<linkwire::RouterSession> m;
};
