#include "Cmdengine/CommandTarget.h"

#include "Cmdengine/CommandArgs.h"
#include "Cmdengine/RouterRefusal.h"
#include "Cmdengine/SetupLines.h"
#include "Platform/Path.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

bool PieceMayHoldSecret(std::string_view piece)
{
    for (const char* word : {"username", "password", "enable", "secret"}) {
        if (piece.find(word) != std::string_view::npos)
            return true;
    }
    return false;
}

// Commands the router targets of this process have had answered (CommandsSentToRouters).
std::atomic<uint64_t> g_commandsSent{0};

} // namespace

uint64_t cmdengine::CommandsSentToRouters() { return g_commandsSent.load(); }

CCommandTarget::CCommandTarget() = default;
CCommandTarget::~CCommandTarget() = default;

HRESULT CCommandTarget::Disconnect() { return E_FAIL; }
HRESULT CCommandTarget::UseDebugFile(const char*, const char*) { return E_FAIL; }
HRESULT CCommandTarget::GetPrompt(CString&) { return S_OK; }
HRESULT CCommandTarget::SetPrompt(const char*) { return S_OK; }

HRESULT CCommandTarget::SetNotifyCallback(ROUTER_NOTIFY_CALLBACK callback, DWORD_PTR)
{
    return callback ? S_OK : E_POINTER;
}

HRESULT CCommandTarget::SendWhole(const char* command, std::string& reply)
{
    constexpr DWORD kOtherReply = 256 * 1024;
    reply.clear();
    std::vector<char> buffer(kOtherReply, '\0');
    const HRESULT hr = Send(command, buffer.data(), kOtherReply);
    reply.assign(buffer.data(), ::strnlen(buffer.data(), kOtherReply));
    return hr;
}

HRESULT CCommandTarget::WaitForGreeting(DWORD)
{
    return S_OK;
}

HRESULT CCommandTarget::WaitUntilAnswered(DWORD, DWORD)
{
    return S_OK;
}

HRESULT CCommandTarget::SetTimeout(DWORD, DWORD* old)
{
    if (old)
        *old = 0;
    return S_OK;
}

HRESULT CCommandTarget::CancelCommand() { return S_OK; }
HRESULT CCommandTarget::UncancelCommand() { return S_OK; }

HRESULT CCommandTarget::LockConnection()
{
    m_connectionLock.lock();
    return S_OK;
}

HRESULT CCommandTarget::UnlockConnection()
{
    m_connectionLock.unlock();
    return S_OK;
}

HRESULT CCommandTarget::MultiSend(const char* commands, char* out, DWORD outSize, const char* delimiters)
{
    if (!commands || !out)
        return E_POINTER;
    if (outSize == 0)
        return E_INVALIDARG;
    out[0] = '\0';
    const std::string_view text(commands);
    const std::string_view cuts = delimiters ? std::string_view(delimiters) : std::string_view("|");
    std::vector<char> reply(MULTISEND_REPLY_SIZE);
    size_t used = 0;
    HRESULT hr = S_OK;

    size_t start = 0;
    while (start <= text.size()) {
        size_t end = cuts.empty() ? std::string_view::npos : text.find_first_of(cuts, start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string piece(text.substr(start, end - start));
        start = end + 1;
        if (piece.empty())
            continue;

        // Pause, send and resume as one step under the lock, so no other thread resumes the
        // transcript while a credential is on the line.
        CConnectionLock hold(this);
        if (PieceMayHoldSecret(piece))
            UseDebugFile(0);
        reply[0] = '\0';
        hr = Send(piece.c_str(), reply.data(), MULTISEND_REPLY_SIZE);
        if (hr == CMDTARGET_E_REFUSED)
            UseDebugFile(1); // the router answered in full: nothing of the piece is still to come
        if (FAILED(hr))
            return hr; // a transcript paused for an unanswered piece stays paused
        UseDebugFile(1);
        const size_t len = ::strnlen(reply.data(), MULTISEND_REPLY_SIZE);
        if (used + len < outSize) {
            std::memcpy(out + used, reply.data(), len);
            used += len;
            out[used] = '\0';
        }
    }
    return hr;
}

HRESULT CCommandTarget::ImportConfigFile(const char* path)
{
    if (!path)
        return E_POINTER;
    const std::string resolved = platform::ResolvePath(path);
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return E_FAIL;
    char block[1025];
    HRESULT hr = S_OK;
    for (;;) {
        size_t got = 0;
        while (got < 1024) {
            const ssize_t n = ::read(fd, block + got, 1024 - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                hr = E_FAIL;
                break;
            }
            if (n == 0)
                break;
            got += static_cast<size_t>(n);
        }
        if (FAILED(hr) || got == 0)
            break;
        block[got] = '\0';
        hr = Send(block, nullptr, 0);
        if (FAILED(hr) || got < 1024)
            break;
    }
    ::close(fd);
    return hr;
}

HRESULT CCommandTarget::GetRefusedCommand(CString& line)
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    line = m_refused ? m_refusedLine.c_str() : "";
    return m_refused ? S_OK : S_FALSE;
}

HRESULT CCommandTarget::GetUnsent(CString& what)
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    what = m_unsent.c_str();
    return m_unsent.empty() ? S_FALSE : S_OK;
}

void CCommandTarget::NoteUnsent(std::string_view what)
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    if (m_unsent.empty())
        m_unsent = what;
}

HRESULT CCommandTarget::GetLeft(CString& lines)
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    std::string text;
    for (const std::string& line : m_leftLines)
        text += (text.empty() ? "" : "\n") + line;
    lines = text.c_str();
    return m_leftLines.empty() ? S_FALSE : S_OK;
}

void CCommandTarget::NoteLeft(std::string_view line)
{
    // a user's name is shown: it tells which account stayed
    std::string masked = cmdengine::MaskSecrets(line);
    std::lock_guard<std::mutex> hold(m_refusalLock);
    if (std::find(m_leftLines.begin(), m_leftLines.end(), masked) == m_leftLines.end())
        m_leftLines.push_back(std::move(masked));
}

void CCommandTarget::ForgetLeft()
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    m_leftLines.clear();
}

void CCommandTarget::ResumeAfterRefusal()
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    if (m_stopDepth > 0 && m_stopOwner == std::this_thread::get_id())
        m_stopped = false;
}

HRESULT CCommandTarget::CheckValues(std::string_view command)
{
    {
        std::lock_guard<std::mutex> hold(m_refusalLock);
        if (m_typed > 0)
            return S_OK;
    }
    const std::string line = LineWithEmptyValue(command);
    if (line.empty())
        return S_OK;
    NoteUnsent(cmdengine::ShownLineStart(line));
    return E_INVALIDARG;
}

HRESULT CCommandTarget::ReadRefusal(std::string_view command, std::string_view reply)
{
    if (!cmdengine::HoldsRefusalMarker(reply))
        return S_OK;
    std::lock_guard<std::mutex> hold(m_refusalLock);
    if (m_allowed > 0)
        return S_OK;
    for (const std::string& line : cmdengine::RefusedLines(command, reply)) {
        if (cmdengine::IsHarmlessRefusal(line))
            continue;
        m_refused = true;
        m_refusedLine = cmdengine::MaskCredentials(line);
        if (m_stopDepth > 0 && m_stopOwner == std::this_thread::get_id())
            m_stopped = true;
        return CMDTARGET_E_REFUSED;
    }
    return S_OK;
}

void CCommandTarget::RecordSent(std::vector<std::string>* into)
{
    std::lock_guard<std::mutex> hold(m_recordLock);
    m_record = into;
}

void CCommandTarget::LeaveAsTheyAre(cmdengine::LeftAsTheyAre* lines)
{
    std::lock_guard<std::mutex> hold(m_recordLock);
    m_left = lines;
}

std::string CCommandTarget::LeftOut(std::string_view command)
{
    std::vector<std::string> heldBack;
    std::string out;
    {
        std::lock_guard<std::mutex> hold(m_recordLock);
        out = m_left ? m_left->Pass(command, &heldBack) : std::string(command);
    }
    // a section of the owner's the run would have removed stays, and is told
    for (const std::string& section : heldBack)
        NoteLeft(section);
    return out;
}

void CCommandTarget::NoteSent(std::string_view command)
{
    g_commandsSent.fetch_add(1);
    std::lock_guard<std::mutex> hold(m_recordLock);
    if (m_record)
        m_record->emplace_back(command);
}

bool CCommandTarget::StoppedByRefusal()
{
    std::lock_guard<std::mutex> hold(m_refusalLock);
    return m_stopped && m_stopDepth > 0 && m_stopOwner == std::this_thread::get_id();
}

CCountedScope::CCountedScope(CCommandTarget* target, int CCommandTarget::*counter)
    : m_target(target), m_counter(counter)
{
    m_target->LockConnection();
    std::lock_guard<std::mutex> hold(m_target->m_refusalLock);
    ++(m_target->*m_counter);
}

CCountedScope::~CCountedScope()
{
    {
        std::lock_guard<std::mutex> hold(m_target->m_refusalLock);
        --(m_target->*m_counter);
    }
    m_target->UnlockConnection();
}

CRefusalStop::CRefusalStop(CCommandTarget* target) : m_target(target)
{
    std::lock_guard<std::mutex> hold(m_target->m_refusalLock);
    const auto self = std::this_thread::get_id();
    if (m_target->m_stopDepth > 0 && m_target->m_stopOwner != self)
        return; // another thread's run: this one does not stop
    m_owner = true;
    if (m_target->m_stopDepth++ == 0) {
        m_target->m_stopOwner = self;
        m_target->m_stopped = false;
        m_target->m_refused = false;
        m_target->m_refusedLine.clear();
        m_target->m_unsent.clear();
    }
}

CRefusalStop::~CRefusalStop()
{
    if (!m_owner)
        return;
    std::lock_guard<std::mutex> hold(m_target->m_refusalLock);
    if (--m_target->m_stopDepth == 0) {
        m_target->m_stopOwner = std::thread::id();
        m_target->m_stopped = false;
    }
}
