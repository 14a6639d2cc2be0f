#include "Linkwire/Router.h"

#include "Linkwire/ReplyMatcher.h"
#include "Linkwire/RouterHeard.h"
#include "Linkwire/SerialTransport.h"
#include "Linkwire/TelnetTransport.h"
#include "Platform/Clock.h"
#include "Platform/Path.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace linkwire {

namespace {

// A reply that keeps coming is waited for up to this many time-outs.
constexpr ULONGLONG kLongestAnswer = 6;

// What every session of the process has received (HeardFromRouters).
std::atomic<uint64_t> g_heardChars{0};
std::atomic<ULONGLONG> g_heardAtMs{0};

// Texts that may carry a credential: their exchange never reaches the transcript.
bool MayHoldSecret(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* word : {"username", "password", "enable", "secret"}) {
        if (lower.find(word) != std::string::npos)
            return true;
    }
    return false;
}

int OpenPrivateFile(const char* name)
{
    const std::string path = platform::ResolvePath(name);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::fchmod(fd, 0600);
    return fd;
}

void WriteAll(int fd, std::string_view bytes)
{
    while (fd >= 0 && !bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

} // namespace

struct RouterSession {
    // session state, under mu
    std::mutex mu;
    std::condition_variable cv;
    std::unique_ptr<Transport> link;
    bool open = false;
    bool cancelled = false;
    std::string pending;   // received, not yet taken by an exchange
    ShownLine lineSoFar;   // the router's unfinished last line between exchanges
    uint64_t heard = 0;    // characters received since the session opened
    ULONGLONG lastHeardMs = 0; // platform clock when the last of them came (or the session opened)
    uint64_t heardAtSend = 0;  // heard when the last text was sent
    bool promptBack = false;   // a prompt has come since then (or since the session opened)
    // the names of the session's own prompt: learned from the prompt its last answer ended at
    // (none before the first)
    std::vector<std::string> hosts;
    DWORD timeout = ROUTER_DEFAULT_TIMEOUT_MS;
    std::string prompt{ReplyMatcher::kDefaultPrompt};
    ROUTER_NOTIFY_CALLBACK callback = nullptr;
    DWORD_PTR context = 0;

    std::thread reader;
    int wake[2] = {-1, -1};

    // one exchange at a time
    std::mutex exchange;

    // transcript, under logMu
    std::mutex logMu;
    int logSent = -1;
    int logReceived = -1;
    bool paused = false;
    bool tainted = false; // what arrives next may still echo a secret

    ~RouterSession() { Close(); CloseLog(); }

    HRESULT Start(std::unique_ptr<Transport> t);
    void ReaderLoop(Transport* t);
    void Close();
    // Makes the reader thread look at the session and its link.
    void WakeReader();
    void CloseLog();
    void Log(bool sent, std::string_view text);
    bool Paused()
    {
        std::lock_guard<std::mutex> lk(logMu);
        return paused;
    }
};

HRESULT RouterSession::Start(std::unique_ptr<Transport> t)
{
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return E_FAIL;
    Transport* raw = t.get();
    {
        std::lock_guard<std::mutex> lk(mu);
        link = std::move(t);
        open = true;
        pending.clear();
        lineSoFar = ShownLine{};
        heard = 0;
        lastHeardMs = GetTickCount64();
        heardAtSend = 0;
        promptBack = false;
        hosts.clear();
    }
    reader = std::thread([this, raw] { ReaderLoop(raw); });
    return S_OK;
}

void RouterSession::ReaderLoop(Transport* t)
{
    char buf[4096];
    std::string text;
    bool lost = false;
    for (;;) {
        pollfd p[2] = {{t->Fd(), POLLIN, 0}, {wake[0], POLLIN, 0}};
        const int r = ::poll(p, 2, -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            lost = true;
            break;
        }
        if (p[1].revents) {
            // asked to stop, or a send found the link failed
            char drain[16];
            while (::read(wake[0], drain, sizeof drain) > 0) {
            }
            bool stop;
            {
                std::lock_guard<std::mutex> lk(mu);
                stop = !open;
            }
            if (stop)
                break;
            if (t->Failed()) {
                lost = true;
                break;
            }
            continue;
        }
        if (!p[0].revents)
            continue;
        const ssize_t n = ::read(t->Fd(), buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0) {
            lost = true;
            break;
        }
        text.clear();
        t->Decode(buf, static_cast<size_t>(n), text);
        if (!text.empty()) {
            std::lock_guard<std::mutex> lk(mu);
            pending += text;
            heard += text.size();
            lastHeardMs = GetTickCount64();
            g_heardAtMs = lastHeardMs;
            g_heardChars += text.size();
            cv.notify_all();
        }
        // an answer the link did not take (telnet negotiation) failed it
        if (t->Failed()) {
            lost = true;
            break;
        }
    }
    if (!lost)
        return;
    ROUTER_NOTIFY_CALLBACK cb;
    DWORD_PTR ctx;
    {
        std::lock_guard<std::mutex> lk(mu);
        open = false;
        cb = callback;
        ctx = context;
        cv.notify_all();
    }
    if (cb)
        cb(ROUTER_NOTIFY_LINK_LOST, ctx);
}

void RouterSession::Close()
{
    {
        // a send in progress ends at once
        std::lock_guard<std::mutex> lk(mu);
        open = false;
        cv.notify_all();
    }
    if (reader.joinable()) {
        if (std::this_thread::get_id() == reader.get_id())
            return; // from the notify callback: the thread ends on its own, cleaned up later
        WakeReader();
        reader.join();
    }
    for (int& fd : wake) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    std::unique_ptr<Transport> old;
    {
        std::lock_guard<std::mutex> one(exchange); // the link outlives any send using it
        std::lock_guard<std::mutex> lk(mu);
        open = false;
        old = std::move(link);
        pending.clear();
        lineSoFar = ShownLine{};
        cv.notify_all();
    }
}

void RouterSession::WakeReader()
{
    const char c = 1;
    [[maybe_unused]] ssize_t w = ::write(wake[1], &c, 1);
}

void RouterSession::CloseLog()
{
    std::lock_guard<std::mutex> lk(logMu);
    if (logReceived >= 0 && logReceived != logSent)
        ::close(logReceived);
    if (logSent >= 0)
        ::close(logSent);
    logSent = logReceived = -1;
}

void RouterSession::Log(bool sent, std::string_view text)
{
    std::lock_guard<std::mutex> lk(logMu);
    if (paused || text.empty())
        return;
    if (sent) {
        // one file: the router's echo already shows what was typed
        if (logSent != logReceived)
            WriteAll(logSent, text);
    } else {
        WriteAll(logReceived, text);
    }
}

} // namespace linkwire

namespace linkwire {
namespace {

std::atomic<int> g_waits{0};

struct CountedWait {
    CountedWait() { ++g_waits; }
    ~CountedWait() { --g_waits; }
    CountedWait(const CountedWait&) = delete;
    CountedWait& operator=(const CountedWait&) = delete;
};

} // namespace

int WaitsInProgress() { return g_waits.load(); }

Heard HeardFromRouters()
{
    Heard h;
    h.chars = g_heardChars.load();
    h.atMs = g_heardAtMs.load();
    return h;
}

} // namespace linkwire

using linkwire::RouterSession;

CRouter::CRouter() : m(std::make_unique<RouterSession>()) {}

CRouter::~CRouter() = default;

HRESULT CRouter::Connect(int comPort)
{
    const std::string device = linkwire::SerialTransport::DevicePathFor(comPort);
    if (device.empty())
        return E_INVALIDARG;
    m->Close();
    auto t = std::make_unique<linkwire::SerialTransport>();
    const HRESULT hr = t->Open(device);
    if (FAILED(hr))
        return hr;
    return m->Start(std::move(t));
}

HRESULT CRouter::Connect(const char* address, int port)
{
    if (!address)
        return E_POINTER;
    m->Close();
    DWORD timeout;
    {
        std::lock_guard<std::mutex> lk(m->mu);
        timeout = m->timeout;
    }
    auto t = std::make_unique<linkwire::TelnetTransport>();
    const HRESULT hr = t->Open(address, port, timeout);
    if (FAILED(hr))
        return hr;
    return m->Start(std::move(t));
}

HRESULT CRouter::Disconnect()
{
    m->Close();
    return S_OK;
}

HRESULT CRouter::Send(const char* text, char* reply, DWORD size)
{
    if (!text || (!reply && size != 0))
        return E_POINTER;
    if (reply && size != 0)
        reply[0] = '\0';
    std::string kept;
    const HRESULT hr = Exchange(text, size ? size - 1 : 0, &kept);
    if (reply && size != 0) {
        std::memcpy(reply, kept.data(), kept.size());
        reply[kept.size()] = '\0';
    }
    return hr;
}

HRESULT CRouter::Send(const char* text, std::string& reply)
{
    reply.clear();
    if (!text)
        return E_POINTER;
    const HRESULT hr = Exchange(text, kLongestReply + 1, &reply);
    if (reply.size() <= kLongestReply)
        return hr;
    reply.clear();
    return FAILED(hr) ? hr : ROUTER_E_REPLY_TOO_LONG;
}

HRESULT CRouter::Exchange(const char* text, size_t cap, std::string* reply)
{
    const linkwire::CountedWait counted;
    const std::string_view sent(text);
    if (!linkwire::ReplyMatcher::LinesFit(sent))
        return ROUTER_E_LINE_TOO_LONG;

    std::lock_guard<std::mutex> one(m->exchange);
    std::unique_lock<std::mutex> lk(m->mu);
    if (m->cancelled)
        return E_ABORT;
    if (!m->open || !m->link)
        return ROUTER_E_NOT_CONNECTED;

    std::string unsolicited;
    unsolicited.swap(m->pending);
    linkwire::ReplyMatcher::TrackLine(m->lineSoFar, unsolicited);
    // what is typed at a user-name or password prompt is a credential
    const bool secret = linkwire::MayHoldSecret(sent) || m->Paused() ||
                        linkwire::ReplyMatcher::IsLoginPrompt(m->lineSoFar.text);
    linkwire::ReplyMatcher matcher;
    matcher.Begin(sent, m->lineSoFar, cap, m->prompt, m->hosts);
    const DWORD timeout = m->timeout;
    linkwire::Transport* link = m->link.get();
    m->heardAtSend = m->heard;
    m->promptBack = false;
    lk.unlock();

    {
        bool skip;
        {
            std::lock_guard<std::mutex> g(m->logMu);
            skip = m->tainted;
            m->tainted = false;
        }
        if (!skip)
            m->Log(false, unsolicited);
        if (!secret)
            m->Log(true, sent);
    }

    if (!link->Write(sent)) {
        // the reader tells the session that the link failed (the wake-up pipe lives while open)
        std::lock_guard<std::mutex> g(m->mu);
        if (m->open)
            m->WakeReader();
        return ROUTER_E_NOT_CONNECTED;
    }
    if (timeout == 0) {
        if (secret) {
            std::lock_guard<std::mutex> g(m->logMu);
            m->tainted = true; // its answer arrives later, outside this exchange
        }
        return S_OK;
    }

    std::string received;
    lk.lock();
    // the time-out is a silence: while the router keeps sending, the wait goes on, up to
    // kLongestAnswer time-outs in all (a router whose messages never let a prompt through)
    const ULONGLONG longest = GetTickCount64() + static_cast<ULONGLONG>(timeout) * linkwire::kLongestAnswer;
    for (bool heard = true; heard;) {
        heard = false;
        const ULONGLONG now = GetTickCount64();
        if (now >= longest)
            break;
        platform::WaitFor(lk, m->cv, static_cast<DWORD>(std::min<ULONGLONG>(timeout, longest - now)), [&] {
            if (!m->pending.empty()) {
                matcher.Feed(m->pending);
                received += m->pending;
                m->pending.clear();
                heard = true;
            }
            return matcher.Done() || m->cancelled || !m->open || heard;
        });
        if (matcher.Done() || m->cancelled || !m->open)
            break;
    }
    HRESULT hr = S_OK;
    if (!matcher.Done())
        hr = m->cancelled ? E_ABORT : !m->open ? ROUTER_E_NOT_CONNECTED : ROUTER_E_TIMEOUT;
    m->lineSoFar = matcher.Shown();
    m->promptBack = matcher.Done();
    // the session's prompt: the one the answer ended at (none at a login prompt: the next login
    // shows it again), else the names it may carry now (a new name typed, the answer to come)
    if (matcher.Done()) {
        m->hosts.clear();
        if (std::string host = matcher.PromptHost(); !host.empty())
            m->hosts.push_back(std::move(host));
    } else if (!matcher.Hosts().empty()) {
        m->hosts = matcher.Hosts();
    }
    lk.unlock();

    *reply = matcher.Reply();
    if (secret || m->Paused()) {
        if (FAILED(hr)) {
            std::lock_guard<std::mutex> g(m->logMu);
            m->tainted = true;
        }
    } else {
        m->Log(false, received);
    }
    return hr;
}

HRESULT CRouter::WaitForOutput(DWORD ms, DWORD quietMs)
{
    const linkwire::CountedWait counted;
    const ULONGLONG start = GetTickCount64();
    std::unique_lock<std::mutex> lk(m->mu);
    if (m->open && m->heard != 0)
        return S_OK;  // the router has spoken before
    for (;;) {
        if (m->cancelled)
            return E_ABORT;
        if (!m->open)
            return ROUTER_E_NOT_CONNECTED;
        const ULONGLONG spent = GetTickCount64() - start;
        const DWORD left = spent >= ms ? 0 : static_cast<DWORD>(ms - spent);
        if (m->heard == 0) {
            if (left == 0)
                return ROUTER_E_TIMEOUT;
            platform::WaitFor(lk, m->cv, left, [&] { return m->heard != 0 || m->cancelled || !m->open; });
            continue;
        }
        // something came: wait until the router pauses
        const uint64_t seen = m->heard;
        if (left == 0 ||
            !platform::WaitFor(lk, m->cv, std::min(left, quietMs), [&] { return m->heard != seen || m->cancelled || !m->open; }))
            return S_OK;
    }
}

HRESULT CRouter::WaitUntilAnswered(DWORD ms, DWORD settleMs)
{
    const linkwire::CountedWait counted;
    // polled in naps of the platform clock, so a clock whose sleeps cost nothing makes it free
    constexpr DWORD kNapMs = 5;
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        DWORD nap;
        {
            std::lock_guard<std::mutex> lk(m->mu);
            if (m->cancelled)
                return E_ABORT;
            if (!m->open)
                return ROUTER_E_NOT_CONNECTED;
            const ULONGLONG now = GetTickCount64();
            const ULONGLONG spent = now - start;
            if (spent >= ms)
                return S_FALSE;
            nap = std::min<DWORD>(kNapMs, static_cast<DWORD>(ms - spent));
            bool back = m->promptBack;
            if (!back && m->heard != m->heardAtSend) {
                // the session's own prompt at the end of the line, or one late messages have
                // already followed (log messages alone are no answer); a question (a login prompt
                // too) only while the router waits at it: such a line in output ("Username:" in a
                // banner) is followed by more. What is pending stays for the next exchange.
                const auto since = linkwire::ReplyMatcher::LookAt(m->lineSoFar, m->pending, m->prompt, m->hosts);
                back = since.promptBack || since.question;
            }
            // once the prompt is back, what comes after it (a late console message) only has to
            // end: the line must then stay quiet for the settle time
            if (back) {
                const ULONGLONG quiet = now - std::min(now, m->lastHeardMs);
                if (quiet >= settleMs)
                    return S_OK;
                nap = std::min<DWORD>(static_cast<DWORD>(settleMs - quiet), static_cast<DWORD>(ms - spent));
            }
        }
        Sleep(nap);
    }
}

HRESULT CRouter::IsConnected()
{
    std::lock_guard<std::mutex> lk(m->mu);
    return m->open ? S_OK : S_FALSE;
}

HRESULT CRouter::SetTimeout(DWORD ms, DWORD* old)
{
    std::lock_guard<std::mutex> lk(m->mu);
    if (old)
        *old = m->timeout;
    m->timeout = ms;
    return S_OK;
}

HRESULT CRouter::CancelCommand()
{
    std::lock_guard<std::mutex> lk(m->mu);
    m->cancelled = true;
    m->cv.notify_all();
    return S_OK;
}

HRESULT CRouter::UncancelCommand()
{
    std::lock_guard<std::mutex> lk(m->mu);
    m->cancelled = false;
    return S_OK;
}

HRESULT CRouter::SetNotifyCallback(ROUTER_NOTIFY_CALLBACK callback, DWORD_PTR context)
{
    std::lock_guard<std::mutex> lk(m->mu);
    m->callback = callback;
    m->context = context;
    return S_OK;
}

HRESULT CRouter::UseDebugFile(const char* file, const char* file2)
{
    if (!file || !*file)
        return E_POINTER;
    m->CloseLog();
    const int sentFd = linkwire::OpenPrivateFile(file);
    if (sentFd < 0)
        return E_FAIL;
    int receivedFd = sentFd;
    if (file2 && *file2 && platform::ResolvePath(file2) != platform::ResolvePath(file)) {
        receivedFd = linkwire::OpenPrivateFile(file2);
        if (receivedFd < 0) {
            ::close(sentFd);
            return E_FAIL;
        }
    }
    std::lock_guard<std::mutex> lk(m->logMu);
    m->logSent = sentFd;
    m->logReceived = receivedFd;
    return S_OK;
}

HRESULT CRouter::UseDebugFile(int on)
{
    std::lock_guard<std::mutex> lk(m->logMu);
    m->paused = (on == 0);
    return S_OK;
}

HRESULT CRouter::Note(const char* text)
{
    if (!text)
        return E_POINTER;
    for (const char* c = text; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f)
            return E_INVALIDARG;
    m->Log(false, std::string("\r\n*** ") + text + "\r\n");
    return S_OK;
}

HRESULT CRouter::SetPrompt(const char* prompt)
{
    if (!prompt)
        return E_POINTER;
    std::lock_guard<std::mutex> lk(m->mu);
    m->prompt = *prompt ? prompt : std::string(linkwire::ReplyMatcher::kDefaultPrompt);
    return S_OK;
}

HRESULT CRouter::GetPrompt(CString& prompt)
{
    std::lock_guard<std::mutex> lk(m->mu);
    prompt = m->prompt.c_str();
    return S_OK;
}
